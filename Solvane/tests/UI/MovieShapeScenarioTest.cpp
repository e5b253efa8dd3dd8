// A movie keeps its shape on the disc, through the calls the window's commands end in: an H.264 .mp4
// with AAC sound made by ffmpeg is imported as a movie asset, put on a track of an NTSC project and
// built by the Build command's compiler entry with the encoder servers running. lsdvd reads the
// title's aspect ratio from the IFO, ffprobe the VOB's display aspect ratio, and a decoded frame
// shows the movie's centred white square as a square (its width in display pixels equals its
// height), with black bars only where the author chose letterbox or pillarbox.
#include "../Compiler/OpenProjectTestSupport.h"
#include "EncoderServersSupport.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"

#include "Compiler/CompilerInterface.h"
#include "Compiler/DVDCompilerInterface.h"
#include "Compiler/DVDProjectCompileSource.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QWidget>

using namespace CompilerTest;

namespace {

struct MovieShapeCase {
    const char* name;
    int width, height;    // stored size
    int sarNum, sarDen;   // the shape of its pixels
    bool chooseOtherShape; // the author picks the other aspect ratio (letterbox or pillarbox)
    bool wideTitle;        // the title the disc should hold
    int barsTopBottom;     // lines of black above (and below) the picture in a 720 × 480 frame
    int barsLeftRight;     // pixels of black left (and right)
};

class MovieShapeScenario : public LogFixture {
protected:
    void SetUp() override
    {
        LogFixture::SetUp();
        for (const char* tool : {"ffmpeg", "ffprobe", "lsdvd"})
            if (!hasTool(tool))
                GTEST_SKIP() << tool << " missing";
        if (!encoderServersBuilt())
            GTEST_SKIP() << "the encoder server programs are not beside the test binary";
        window.show();
    }

    // A grey movie of 2 s at 30 fps with a white square in its middle (half the height tall, as wide
    // as tall when shown), H.264 with AAC sound in an .mp4.
    QString makeMovie(const MovieShapeCase& c)
    {
        const int side = c.height / 2;
        const int storedWidth = int(std::lround(double(side) * c.sarDen / c.sarNum)) & ~1;
        const QString path = media.filePath(QStringLiteral("%1.mp4").arg(QString::fromLatin1(c.name).replace(' ', '_')));
        const QString video = QStringLiteral("color=c=gray:size=%1x%2:rate=30:duration=2,"
                                             "drawbox=x=(iw-%3)/2:y=(ih-%4)/2:w=%3:h=%4:color=white:t=fill,setsar=%5/%6")
                                  .arg(c.width)
                                  .arg(c.height)
                                  .arg(storedWidth)
                                  .arg(side)
                                  .arg(c.sarNum)
                                  .arg(c.sarDen);
        const ToolRun made = runMerged(QStringLiteral("ffmpeg"),
                                       {"-v", "error", "-y", "-f", "lavfi", "-i", video, "-f", "lavfi", "-i",
                                        "sine=frequency=440:sample_rate=48000:duration=2", "-c:v", "libx264", "-preset",
                                        "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "96k", "-shortest",
                                        path});
        EXPECT_EQ(made.exitCode, 0) << made.output.toStdString();
        return path;
    }

    // The project with the movie on a track, built into target; the movie asset's and the track's
    // aspect ratios as the model has them before the build.
    void buildDisc(const MovieShapeCase& c, const QString& movie, const QString& target, int* assetAspect,
                   int* trackAspect)
    {
        DiscFixture f;
        DVDProject& p = *f.project;
        DVDDiskInterface disc(p);
        disc.setNTSC(1);
        endTurn();
        const PlacedMovie placed = placeMovieOnNewTrack(p, movie);
        const DVDOID video = placed.video, track = placed.track;
        auto* asset = dynamic_cast<DVDVimoVideoAsset*>(MethodsFromInterfaceLayer(p).getDataObject(video));
        ASSERT_NE(asset, nullptr) << "the movie is not one the project's encoder encodes";
        DVDTrackInterface trackOf(p);
        if (c.chooseOtherShape) {
            // What OK in the asset's encoder settings does.
            EncodingParams settings;
            asset->getEncodingParamsFromProperties(&settings);
            settings.is4x3 = settings.is4x3 ? 0 : 1;
            EXPECT_TRUE(asset->setEncodingPropertiesWithParams(settings, true));
            endTurn();
            asset = dynamic_cast<DVDVimoVideoAsset*>(MethodsFromInterfaceLayer(p).getDataObject(video));
            ASSERT_NE(asset, nullptr);
        }
        *assetAspect = asset->getVideoAspectRatio();
        *trackAspect = trackOf.getTrackAspectRatio(track);

        RunningEncoderServers servers;
        ASSERT_TRUE(servers.started());
        auto compiler = CompilerInterface::createByClassName(QStringLiteral("DVDCompilerInterface"));
        ASSERT_TRUE(compiler);
        static_cast<DVDCompilerInterface*>(compiler.get())->setParentWindow(&window);
        compiler->initWithParams(std::make_shared<DVDProjectCompileSource>(f.project), target, true, false, nullptr);
        const uint32_t status = checkedBuild(*compiler);
        compiler.reset();
        ASSERT_EQ(status, 0u) << buildLog().toStdString();
    }

    QTemporaryDir media;
    QWidget window;
};

// Luma of one decoded 720 × 480 frame of the title, one second in.
QByteArray shapeDecodedLuma(const QString& vob)
{
    QProcess decoder;
    decoder.start(QStringLiteral("ffmpeg"), {"-v", "error", "-ss", "1", "-i", vob, "-frames:v", "1", "-f", "rawvideo",
                                             "-pix_fmt", "gray", "-"});
    if (!decoder.waitForFinished(120000) || decoder.exitCode() != 0)
        return {};
    return decoder.readAllStandardOutput();
}

int shapeBrightRun(const QByteArray& luma, int x0, int y0, int dx, int dy, int count)
{
    int n = 0;
    for (int i = 0; i < count; ++i)
        if (uchar(luma.at((y0 + i * dy) * 720 + x0 + i * dx)) > 200)
            ++n;
    return n;
}

bool shapeIsBlack(const QByteArray& luma, int x, int y)
{
    return uchar(luma.at(y * 720 + x)) < 40;
}

} // namespace

TEST_F(MovieShapeScenario, EachMovieBecomesATitleOfItsShape)
{
    const MovieShapeCase cases[] = {
        {"square pixels 16x9", 640, 360, 1, 1, false, true, 0, 0},
        {"anamorphic 720x480", 720, 480, 32, 27, false, true, 0, 0},
        {"anamorphic 1440x1080", 1440, 1080, 4, 3, false, true, 0, 0},
        {"16x9 letterboxed into 4x3", 640, 360, 1, 1, true, false, 60, 0},
        {"4x3 pillarboxed into 16x9", 640, 480, 1, 1, true, true, 0, 90},
    };
    for (const MovieShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString movie = makeMovie(c);
        ASSERT_FALSE(HasFatalFailure());
        QTemporaryDir target;
        int assetAspect = 0, trackAspect = -1;
        buildDisc(c, movie, target.path(), &assetAspect, &trackAspect);
        ASSERT_FALSE(HasFatalFailure()) << buildLog().toStdString();
        // The model: the asset's video 3 (16:9) or 2 (4:3); the track 1 (16:9 letterbox) or 0 (4:3).
        EXPECT_EQ(assetAspect, c.wideTitle ? 3 : 2);
        EXPECT_EQ(trackAspect, c.wideTitle ? 1 : 0);

        // The IFO, as libdvdread reads it.
        const ToolRun listed = runMerged(QStringLiteral("lsdvd"), {"-v", target.path()});
        ASSERT_EQ(listed.exitCode, 0) << listed.output.toStdString();
        const QRegularExpressionMatch aspect =
            QRegularExpression(QStringLiteral("Aspect ratio: (\\d+/\\d+)")).match(listed.output);
        ASSERT_TRUE(aspect.hasMatch()) << listed.output.toStdString();
        EXPECT_EQ(aspect.captured(1), c.wideTitle ? QStringLiteral("16/9") : QStringLiteral("4/3")) << listed.output.toStdString();

        // The stream's sequence header.
        const QString vob = target.filePath(QStringLiteral("VIDEO_TS/VTS_01_1.VOB"));
        const ToolRun probed = runMerged(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                                      "stream=width,height,display_aspect_ratio", "-of",
                                                                      "default=nw=1", vob});
        ASSERT_EQ(probed.exitCode, 0) << probed.output.toStdString();
        EXPECT_TRUE(probed.output.contains(QStringLiteral("width=720"))) << probed.output.toStdString();
        EXPECT_TRUE(probed.output.contains(QStringLiteral("height=480"))) << probed.output.toStdString();
        EXPECT_TRUE(probed.output.contains(c.wideTitle ? QStringLiteral("display_aspect_ratio=16:9")
                                                       : QStringLiteral("display_aspect_ratio=4:3")))
            << probed.output.toStdString();

        // The decoded picture: the square is square when shown, the bars black, the rest grey.
        const QByteArray luma = shapeDecodedLuma(vob);
        ASSERT_EQ(luma.size(), 720 * 480);
        const double pixelShape = c.wideTitle ? (16.0 / 9.0) * 480 / 720 : (4.0 / 3.0) * 480 / 720;
        const int across = shapeBrightRun(luma, 0, 240, 1, 0, 720);
        const int down = shapeBrightRun(luma, 360, 0, 0, 1, 480);
        ASSERT_GT(down, 0);
        EXPECT_NEAR(across * pixelShape / down, 1.0, 0.06) << across << " pixels across, " << down << " lines down";
        if (c.barsTopBottom > 0) {
            EXPECT_TRUE(shapeIsBlack(luma, 360, c.barsTopBottom - 4) && shapeIsBlack(luma, 360, 480 - c.barsTopBottom + 3));
            EXPECT_FALSE(shapeIsBlack(luma, 360, c.barsTopBottom + 4) || shapeIsBlack(luma, 360, 480 - c.barsTopBottom - 5));
        } else {
            EXPECT_FALSE(shapeIsBlack(luma, 360, 2) || shapeIsBlack(luma, 360, 477)) << "bars above or below";
        }
        if (c.barsLeftRight > 0) {
            EXPECT_TRUE(shapeIsBlack(luma, c.barsLeftRight - 4, 240) && shapeIsBlack(luma, 720 - c.barsLeftRight + 3, 240));
            EXPECT_FALSE(shapeIsBlack(luma, c.barsLeftRight + 4, 240) || shapeIsBlack(luma, 720 - c.barsLeftRight - 5, 240));
        } else {
            EXPECT_FALSE(shapeIsBlack(luma, 2, 100) || shapeIsBlack(luma, 717, 100)) << "bars at the sides";
        }
        log->clear();
    }
}
