// A VCD-style movie (MPEG-1 video with MPEG-1 layer II sound in an .avi, made by ffmpeg) becomes a
// title of its own pictures: imported through the asset folder, put on a track of an NTSC project and
// built by the Build command's compiler entry with the encoder servers running, encoded when built and
// encoded in the background. ffmpeg decodes the title and the source, both at 720 × 480, to Y4M; the
// frames are paired by index: as many frames as the source, none black, each close to its source frame.
// A movie whose video packets are damaged all through gives no pictures: its encode fails, and the build
// log names the file and says why, instead of the disc holding a black title.
#include "../Compiler/OpenProjectTestSupport.h"
#include "EncoderServersSupport.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"

#include "Compiler/CompilerInterface.h"
#include "Compiler/DVDCompilerInterface.h"
#include "Compiler/DVDProjectCompileSource.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <cmath>

using namespace CompilerTest;

namespace {

constexpr int kSourceFrames = 60; // 2 s at 29.97

// The luma planes of a Y4M stream of 4:2:0 frames of width × height.
std::vector<QByteArray> y4mLumaFrames(const QByteArray& y4m, int width, int height)
{
    std::vector<QByteArray> frames;
    const qsizetype headerEnd = y4m.indexOf('\n');
    if (headerEnd < 0)
        return frames;
    const qsizetype frameBytes = qsizetype(width) * height * 3 / 2;
    qsizetype at = headerEnd + 1;
    while (at < y4m.size()) {
        const qsizetype line = y4m.indexOf('\n', at);
        if (line < 0 || !y4m.mid(at, 5).startsWith("FRAME") || line + 1 + frameBytes > y4m.size())
            break;
        frames.push_back(y4m.mid(line + 1, qsizetype(width) * height));
        at = line + 1 + frameBytes;
    }
    return frames;
}

// Every frame of the file's first video stream at 720 × 480 (bicubic), as luma planes: the frames the
// stream holds, none repeated or dropped to a constant rate.
std::vector<QByteArray> decodedLuma(const QString& file)
{
    QProcess decoder;
    decoder.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", file, "-map", "0:v:0", "-fps_mode", "passthrough", "-vf",
                                             "scale=720:480:flags=bicubic", "-pix_fmt", "yuv420p", "-f",
                                             "yuv4mpegpipe", "-"});
    if (!decoder.waitForFinished(120000) || decoder.exitCode() != 0)
        return {};
    return y4mLumaFrames(decoder.readAllStandardOutput(), 720, 480);
}

double lumaPsnr(const QByteArray& a, const QByteArray& b)
{
    double sum = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const double d = double(uchar(a[i])) - double(uchar(b[i]));
        sum += d * d;
    }
    const double mse = sum / double(a.size());
    return mse <= 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

double lumaMean(const QByteArray& a)
{
    double sum = 0;
    for (const char c : a)
        sum += uchar(c);
    return sum / double(a.size());
}

class Mpeg1MovieBuild : public LogFixture {
protected:
    void SetUp() override
    {
        LogFixture::SetUp();
        for (const char* tool : {"ffmpeg", "ffprobe"})
            if (!hasTool(tool))
                GTEST_SKIP() << tool << " missing";
        if (!encoderServersBuilt())
            GTEST_SKIP() << "the encoder server programs are not beside the test binary";
        mode = VEZIUserPreferences().getEncodingMode();
        window.show();
    }
    void TearDown() override
    {
        VEZIUserPreferences().setEncodingMode(mode);
        LogFixture::TearDown();
    }

    // VCD content: 352 × 240 at 29.97, MPEG-1 video at 1150 kbit/s, MPEG-1 layer II sound, in an .avi.
    QString makeMovie(const QString& name)
    {
        const QString path = media.filePath(name);
        const ToolRun made = runMerged(QStringLiteral("ffmpeg"),
                                       {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=352x240:rate=30000/1001",
                                        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", "2", "-c:v",
                                        "mpeg1video", "-b:v", "1150k", "-c:a", "mp2", "-b:a", "224k", path});
        EXPECT_EQ(made.exitCode, 0) << made.output.toStdString();
        return path;
    }

    // Every video packet of the file overwritten from its fifth byte on with bytes no decoder makes a
    // picture of (its start code and the container around it kept).
    void damageVideoPackets(const QString& path)
    {
        const ToolRun listed = runMerged(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                                      "packet=pos,size", "-of", "csv=p=0", path});
        ASSERT_EQ(listed.exitCode, 0) << listed.output.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        int damaged = 0;
        for (const QString& line : listed.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList fields = line.split(QLatin1Char(','));
            ASSERT_EQ(fields.size(), 2) << line.toStdString();
            // ffprobe names the size first, then the place.
            const qint64 size = fields[0].toLongLong(), pos = fields[1].toLongLong();
            if (size <= 4)
                continue;
            ASSERT_TRUE(file.seek(pos + 4));
            ASSERT_EQ(file.write(QByteArray(size - 4, char(0xFF))), size - 4);
            ++damaged;
        }
        ASSERT_EQ(damaged, kSourceFrames);
    }

    // The movie placed on a track of a new NTSC project, encoded in the background first when asked,
    // and the project built into target: the build's answer.
    uint32_t buildDisc(const QString& movie, const QString& target, bool inTheBackground)
    {
        DiscFixture f;
        DVDProject& p = *f.project;
        DVDDiskInterface(p).setNTSC(1);
        endTurn();
        const PlacedMovie placed = placeMovieOnNewTrack(p, movie);
        auto* asset = dynamic_cast<DVDVimoVideoAsset*>(MethodsFromInterfaceLayer(p).getDataObject(placed.video));
        EXPECT_NE(asset, nullptr) << "the movie is not one the project's encoder encodes";
        if (!asset)
            return ~0u;
        RunningEncoderServers servers;
        EXPECT_TRUE(servers.started());
        if (inTheBackground) {
            VEZIUserPreferences().setEncodingMode(VEZIUserPreferences::kEncodeInTheBackground);
            asset->startBackEncoding();
            QElapsedTimer waited;
            waited.start();
            while (asset->getIsAssetEncodingInProgress() && waited.elapsed() < 240000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                endTurn();
            }
            VEZIUserPreferences().setEncodingMode(mode);
            backgroundEncoded = asset->getAssetIsEncoded() && asset->getEncodedAsset();
        }
        auto compiler = CompilerInterface::createByClassName(QStringLiteral("DVDCompilerInterface"));
        if (!compiler)
            return ~0u;
        static_cast<DVDCompilerInterface*>(compiler.get())->setParentWindow(&window);
        compiler->initWithParams(std::make_shared<DVDProjectCompileSource>(f.project), target, true, false, nullptr);
        return checkedBuild(*compiler);
    }

    // The built title against its source, frame by frame.
    void expectTitleOfTheSource(const QString& movie, const QString& target)
    {
        const QString vob = target + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB");
        ASSERT_TRUE(QFile::exists(vob)) << buildLog().toStdString();
        const std::vector<QByteArray> source = decodedLuma(movie);
        const std::vector<QByteArray> title = decodedLuma(vob);
        ASSERT_EQ(int(source.size()), kSourceFrames);
        ASSERT_EQ(title.size(), source.size()) << "frames of the title against the source's";
        double worst = 99;
        int black = 0;
        for (size_t i = 0; i < title.size(); ++i) {
            if (lumaMean(title[i]) < 20)
                ++black;
            worst = std::min(worst, lumaPsnr(title[i], source[i]));
        }
        EXPECT_EQ(black, 0) << "black frames in the title";
        // The source's own pictures, scaled up and coded again at the DVD's rate (about 43 dB; a frame late
        // throughout, 26 dB).
        EXPECT_GE(worst, 35.0) << "the worst frame's Y PSNR against its source frame";
    }

    QTemporaryDir media;
    QWidget window;
    int32_t mode = 0;
    bool backgroundEncoded = false;
};

} // namespace

TEST_F(Mpeg1MovieBuild, AVCDMovieBecomesATitleOfItsPictures)
{
    const QString movie = makeMovie(QStringLiteral("vcd.avi"));
    ASSERT_FALSE(HasFatalFailure());
    for (const bool background : {false, true}) {
        SCOPED_TRACE(background ? "encoded in the background" : "encoded when built");
        QTemporaryDir target;
        backgroundEncoded = false;
        const uint32_t status = buildDisc(movie, target.path(), background);
        ASSERT_EQ(status, 0u) << buildLog().toStdString();
        if (background)
            EXPECT_TRUE(backgroundEncoded) << buildLog().toStdString();
        expectTitleOfTheSource(movie, target.path());
        log->clear();
    }
}

TEST_F(Mpeg1MovieBuild, AMovieWithoutDecodablePicturesFailsItsEncodeNamingTheFile)
{
    const QString movie = makeMovie(QStringLiteral("damaged pictures.avi"));
    ASSERT_FALSE(HasFatalFailure());
    damageVideoPackets(movie);
    ASSERT_FALSE(HasFatalFailure());
    QTemporaryDir target;
    const uint32_t status = buildDisc(movie, target.path(), false);
    const QString text = buildLog();
    EXPECT_NE(status, 0u) << "a disc was built of a movie without pictures";
    EXPECT_TRUE(text.contains(QStringLiteral("damaged pictures.avi"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("could not be decoded"))) << text.toStdString();
}
