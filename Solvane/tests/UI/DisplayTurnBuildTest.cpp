// A phone's movie stored landscape with a display matrix that turns it (-90 degrees for the usual portrait
// recording; also 90, 180, 270) becomes a title shown as its source is. ffmpeg makes each movie: H.264 of
// testsrc2 at 1280 x 720 with AAC sound, one second, the matrix written by a stream copy with the rotate
// tag (ffprobe reads the angle back). Each is imported and put on a track of its own; the Build command's
// compiler entry builds the disc with the encoder servers running. ffprobe reads each title (display
// aspect, pictures), and its pictures are compared, paired by index, with ffmpeg's own decoding of the
// source (which turns the pictures by the matrix) fitted into the disc's frame as the program fits a
// picture of that shape: scaled into the box that keeps its shape, black bars around (a portrait picture
// is pillarboxed). A wrong turn gives a third of the floor's decibels. An HD DVD title of a 720p H.264
// movie turned upside down, which the disc would otherwise take as it is, is encoded upright. The asset's
// size is the picture as shown, and its thumbnail shows it upright.
#include "../Compiler/OpenProjectTestSupport.h"
#include "EncodedBuildFixture.h"
#include "EncoderServersSupport.h"
#include "MediaJudgeSupport.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"

#include "Compiler/CompilerInterface.h"
#include "Compiler/DVDCompilerInterface.h"
#include "Compiler/DVDProjectCompileSource.h"
#include "DataObjects/DVDThumbnailImages.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Graphics/ImageRep.h"
#include "HDCompiler/HDDVDCompilerInterface.h"
#include "VimoAccess/VimoDisplayShape.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QWidget>

#include <cmath>

using namespace CompilerTest;

namespace {

struct TurnedMovie {
    const char* name;   // the file's name (its container by the extension)
    const char* size;   // as stored
    const char* rate;
    int rotateTag;      // ffmpeg's rotate tag for the muxer
    int matrixAngle;    // the matrix's angle as ffprobe reads it (counterclockwise)
    bool portrait;      // shown taller than wide
    int frames;         // pictures of the movie
    double floorY, floorU, floorV;
    bool sound = true;  // AAC sound beside the pictures; without, a disc may take H.264 pictures as they are
};

// ffmpeg's pictures (turned as shown) turned a half more: what a reader that left them as stored (180) or
// turned them the wrong way a quarter (90, 270) would give.
const QString kTurnedWrongly = QStringLiteral("hflip,vflip");

class TurnedMovieBuild : public EncodedBuildFixture {
protected:
    // The movie with its matrix: the pictures and sound first, then the matrix written by a copy (an
    // encode leaves the tag out).
    QString makeMovie(const TurnedMovie& m)
    {
        const QString name = QString::fromLatin1(m.name);
        const QString plain = media.filePath(QStringLiteral("plain_") + name);
        const QString path = media.filePath(name);
        QStringList arguments{"-v", "error", "-y", "-f", "lavfi", "-i",
                              QStringLiteral("testsrc2=size=%1:rate=%2").arg(QString::fromLatin1(m.size), QString::fromLatin1(m.rate))};
        if (m.sound)
            arguments << QStringList{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-c:a", "aac", "-b:a",
                                     "128k"};
        // The movie's length in time, its sound as long as its pictures: ended by a count of pictures
        // (-frames:v), ffmpeg ends the output with libx264's first pictures and keeps a single sound
        // frame (21 ms). A quarter picture short of the last picture's end, so that no rounding adds one.
        const QStringList rate = QString::fromLatin1(m.rate).split('/');
        const double seconds = (m.frames - 0.25) * rate.value(1, QStringLiteral("1")).toDouble() / rate[0].toDouble();
        // Closed groups of 12 pictures, as a disc takes H.264.
        arguments << QStringList{"-t", QString::number(seconds, 'f', 6), "-c:v", "libx264", "-pix_fmt", "yuv420p", "-crf",
                                 "16", "-x264-params", "keyint=12:min-keyint=12:scenecut=0", plain};
        const ToolRun made = runMerged(QStringLiteral("ffmpeg"), arguments);
        EXPECT_EQ(made.exitCode, 0) << made.output.toStdString();
        EXPECT_EQ(pictureFlagsOf(plain).pictures, m.frames);
        if (m.sound)
            EXPECT_NEAR(decodedSeconds(plain, "a:0"), seconds, 0.03) << "the movie's sound as long as its pictures";
        const ToolRun tagged = runMerged(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-i", plain, "-map", "0", "-c",
                                                                    "copy", "-metadata:s:v:0",
                                                                    QStringLiteral("rotate=%1").arg(m.rotateTag), path});
        EXPECT_EQ(tagged.exitCode, 0) << tagged.output.toStdString();
        const ToolRun probed = runMerged(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0",
                                                                      "-show_entries", "stream_side_data=rotation", "-of",
                                                                      "csv=p=0", path});
        EXPECT_EQ(probed.output.trimmed().toInt(), m.matrixAngle) << probed.output.toStdString();
        return path;
    }

    // Builds the project into target through the entry the Build command ends in.
    uint32_t build(const std::shared_ptr<DVDProject>& project, const QString& target, bool hd)
    {
        return buildDisc(project, target, hd);
    }

    // The filter that fits the source's shown pictures into the title's frame (width x height shown at
    // frameAspect) as the program does: scaled into the box that keeps their shape, black around it.
    static QString fitting(const TurnedMovie& m, int width, int height, double frameAspect)
    {
        const QStringList stored = QString::fromLatin1(m.size).split('x');
        const int w = stored[0].toInt(), h = stored[1].toInt();
        const double shown = m.portrait ? double(std::min(w, h)) / std::max(w, h) : double(std::max(w, h)) / std::min(w, h);
        const QAVVimoRect box = VimoShapeKeepingBox(shown, width, height, frameAspect);
        const int boxWidth = box.right - box.left, boxHeight = box.bottom - box.top;
        // The box keeps the picture's shape: its own shape, shown at the frame's, within two pixels.
        const double ideal = std::min(double(width), width * shown / frameAspect);
        EXPECT_NEAR(boxWidth, ideal, 2.0) << "the box's width";
        if (boxWidth == width && boxHeight == height)
            return QStringLiteral("scale=%1:%2:flags=bicubic").arg(width).arg(height);
        return QStringLiteral("scale=%1:%2:flags=bicubic,pad=%3:%4:%5:%6:black")
            .arg(boxWidth)
            .arg(boxHeight)
            .arg(width)
            .arg(height)
            .arg(box.left)
            .arg(box.top);
    }

    // The title against its source: its shape and pictures, and the PSNR against the source as shown,
    // and far above the source turned wrongly.
    void judgeTitle(const TurnedMovie& m, const QString& title, int width, int height, const char* aspect)
    {
        SCOPED_TRACE(m.name);
        const QMap<QString, QString> video = streamEntries(title, "v:0", "width,height,display_aspect_ratio");
        EXPECT_EQ(video.value(QStringLiteral("width")).toInt(), width);
        EXPECT_EQ(video.value(QStringLiteral("height")).toInt(), height);
        EXPECT_EQ(video.value(QStringLiteral("display_aspect_ratio")), QString::fromLatin1(aspect));
        const PictureFlags flags = pictureFlagsOf(title);
        EXPECT_EQ(flags.pictures, m.frames) << "pictures of the title against the source's";
        // The sources are progressive and no film: so is every picture, none repeating a field.
        EXPECT_EQ(flags.interlaced, 0) << "interlaced pictures of " << flags.pictures;
        EXPECT_EQ(flags.repeatFirst, 0) << "repeated first fields";
        SoundLengths sound;
        if (m.sound) {
            const QStringList rate = streamEntries(title, "v:0", "r_frame_rate").value(QStringLiteral("r_frame_rate")).split('/');
            ASSERT_EQ(rate.size(), 2);
            ASSERT_GT(rate[1].toDouble(), 0);
            sound = expectSoundToTheTitlesEnd(title, media.filePath(QString::fromLatin1(m.name)),
                                              flags.pictures * rate[1].toDouble() / rate[0].toDouble());
        }
        const QStringList parts = QString::fromLatin1(aspect).split(':');
        const double frameAspect = parts[0].toDouble() / parts[1].toDouble();
        const QString fit = fitting(m, width, height, frameAspect);
        const QString source = media.filePath(QString::fromLatin1(m.name));
        QTemporaryDir work;
        const Psnr psnr = titlePsnr(work.path(), title, source, fit);
        EXPECT_EQ(psnr.frames, std::min(flags.pictures, m.frames));
        EXPECT_GE(psnr.y, m.floorY);
        EXPECT_GE(psnr.u, m.floorU);
        EXPECT_GE(psnr.v, m.floorV);
        // The same pictures turned wrongly (of the same shape), fitted the same way.
        const QString wrongFit = kTurnedWrongly + QLatin1Char(',') + fit;
        const Psnr turnedWrongly = titlePsnr(work.path(), title, source, wrongFit);
        EXPECT_LT(turnedWrongly.y, m.floorY / 1.5) << "the title matches the source turned wrongly";
        std::printf("%s: Y/U/V %.2f/%.2f/%.2f dB over %d pictures (turned wrongly: Y %.2f); sound %.3f s of %.3f\n",
                    m.name, psnr.y, psnr.u, psnr.v, psnr.frames, turnedWrongly.y, sound.title, sound.source);
    }

    // Each movie on a track of its own of an NTSC DVD, built, each title judged.
    void buildAndJudgeDVD(const std::vector<TurnedMovie>& movies)
    {
        DiscFixture f;
        DVDProject& p = *f.project;
        DVDDiskInterface(p).setNTSC(1);
        endTurn();
        for (const TurnedMovie& m : movies) {
            const QString movie = makeMovie(m);
            ASSERT_FALSE(HasFatalFailure());
            placeMovieOnNewTrack(p, movie);
        }
        QTemporaryDir target;
        ASSERT_EQ(build(f.project, target.path(), false), 0u) << buildLog().toStdString();
        const QStringList vobs = QDir(target.filePath(QStringLiteral("VIDEO_TS")))
                                     .entryList({QStringLiteral("VTS_*_1.VOB")}, QDir::Files, QDir::Name);
        ASSERT_EQ(vobs.size(), qsizetype(movies.size())) << vobs.join(' ').toStdString();
        for (size_t i = 0; i < movies.size(); ++i)
            judgeTitle(movies[i], target.filePath(QStringLiteral("VIDEO_TS/") + vobs[int(i)]), 720, 480,
                       movies[i].portrait ? "4:3" : "16:9");
    }

};

// The two usual portrait recordings: -90 degrees (.mov, a quarter clockwise) and 90 (.mp4, a quarter the
// other way). 1280 x 720 shown 720 x 1280: a 4:3 title with the picture in a pillarbox.
class TurnedMovieBuildPortrait : public TurnedMovieBuild {};
// Upside down (.mp4, 180 degrees: the shape unchanged, a 16:9 title) and 270 degrees (.mp4).
class TurnedMovieBuildOthers : public TurnedMovieBuild {};
class TurnedMovieBuildHD : public TurnedMovieBuild {};
class TurnedMovieAsset : public TurnedMovieBuild {};

} // namespace

// The floors sit about 3 dB under what the road gives these movies (docs/media-pipeline.md).
TEST_F(TurnedMovieBuildPortrait, EachTitleIsUprightInAPillarbox)
{
    buildAndJudgeDVD({
        {"portrait_minus90.mov", "1280x720", "30000/1001", -90, -90, true, 30, 46.0, 42.0, 41.0},
        {"portrait_90.mp4", "1280x720", "30000/1001", 90, 90, true, 30, 46.0, 42.0, 41.0},
    });
}

TEST_F(TurnedMovieBuildOthers, EachTitleIsUpright)
{
    buildAndJudgeDVD({
        {"upside_down_180.mp4", "1280x720", "30000/1001", 180, -180, false, 30, 43.0, 42.0, 41.0},
        {"portrait_270.mp4", "1280x720", "30000/1001", 270, -90, true, 30, 46.0, 42.0, 41.0},
    });
}

// 720p at 59.94 without sound is H.264 an HD DVD takes as it is; turned, it is encoded upright instead.
TEST_F(TurnedMovieBuildHD, AnUpsideDownHDMovieIsEncodedUpright)
{
    const TurnedMovie m{"hd_upside_down_180.mp4", "1280x720", "60000/1001", 180, -180, false, 30, 40.0, 39.0, 39.0, false};
    DiscFixture f;
    DVDProject& p = *f.project;
    DVDDiskInterface disc(p);
    disc.setNTSC(1);
    ASSERT_TRUE(disc.setDVDStandardVersion(2));
    endTurn();
    const QString movie = makeMovie(m);
    ASSERT_FALSE(HasFatalFailure());
    const PlacedMovie placed = placeMovieOnNewTrack(p, movie);
    EXPECT_TRUE(dynamic_cast<DVDVimoVideoAsset*>(MethodsFromInterfaceLayer(p).getDataObject(placed.video)))
        << "the turned movie is not encoded";
    QTemporaryDir target;
    ASSERT_EQ(build(f.project, target.path(), true), 0u) << buildLog().toStdString();
    const QString evo = target.filePath(QStringLiteral("HVDVD_TS/HV001T01.EVO"));
    ASSERT_TRUE(QFile::exists(evo)) << QDir(target.filePath(QStringLiteral("HVDVD_TS"))).entryList().join(' ').toStdString();
    const QMap<QString, QString> video = streamEntries(evo, "v:0", "width,height");
    judgeTitle(m, evo, video.value(QStringLiteral("width")).toInt(), video.value(QStringLiteral("height")).toInt(), "16:9");
}

// The asset reports the picture as shown, and its thumbnail is the picture upright in its pillarbox.
TEST_F(TurnedMovieAsset, TheAssetsSizeAndThumbnailAreThePictureAsShown)
{
    const TurnedMovie m{"portrait_minus90.mov", "1280x720", "30000/1001", -90, -90, true, 30, 0, 0, 0};
    DiscFixture f;
    DVDProject& p = *f.project;
    DVDDiskInterface(p).setNTSC(1);
    endTurn();
    const QString movie = makeMovie(m);
    ASSERT_FALSE(HasFatalFailure());
    const PlacedMovie placed = placeMovieOnNewTrack(p, movie);
    auto* asset = dynamic_cast<DVDVideoAsset*>(MethodsFromInterfaceLayer(p).getDataObject(placed.video));
    ASSERT_TRUE(asset);
    _VideoAttributes a;
    asset->getVideoAttributes(&a);
    EXPECT_EQ(a.originalFrameWidth, 720);
    EXPECT_EQ(a.originalFrameHeight, 1280);
    EXPECT_EQ(a.aspectRatio, 2) << "a portrait picture makes a 4:3 title";

    // The thumbnail of the picture at 0.5 s, at the frame's size, against ffmpeg's picture there fitted
    // the same way.
    const auto thumbnail = asset->getThumbnailWithAt(15 * 900900ull, QSizeF(720, 480));
    ASSERT_TRUE(thumbnail);
    const QImage shown = DVDThumbnailImages::toQImage(*thumbnail).convertToFormat(QImage::Format_RGB888);
    ASSERT_FALSE(shown.isNull());
    const int w = shown.width(), h = shown.height();
    QTemporaryDir work;
    const QString reference = work.filePath(QStringLiteral("reference.rgb"));
    const QString wrong = work.filePath(QStringLiteral("wrong.rgb"));
    for (const auto& [file, turn] : {std::pair{reference, QStringLiteral("null")}, std::pair{wrong, kTurnedWrongly}}) {
        const ToolRun made = runMerged(QStringLiteral("ffmpeg"),
                                       {"-v", "error", "-y", "-i", movie, "-vf",
                                        QStringLiteral("select=eq(n\\,15),%1,%2,format=rgb24")
                                            .arg(turn, fitting(m, w, h, 4.0 / 3.0)),
                                        "-frames:v", "1", "-f", "rawvideo", file});
        ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
    }
    auto psnrAgainst = [&](const QString& file) {
        QFile in(file);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        EXPECT_EQ(bytes.size(), qsizetype(w) * h * 3);
        double sum = 0;
        qsizetype count = 0;
        for (int y = 0; y < h && bytes.size() == qsizetype(w) * h * 3; ++y) {
            const uchar* line = shown.constScanLine(y);
            for (int x = 0; x < w * 3; ++x, ++count) {
                const double d = double(line[x]) - double(uchar(bytes[qsizetype(y) * w * 3 + x]));
                sum += d * d;
            }
        }
        return count ? 10.0 * std::log10(255.0 * 255.0 / std::max(sum / double(count), 1e-9)) : 0.0;
    };
    const double upright = psnrAgainst(reference), turnedWrongly = psnrAgainst(wrong);
    std::printf("thumbnail %dx%d: %.2f dB upright, %.2f dB turned wrongly\n", w, h, upright, turnedWrongly);
    // About 27 dB (the thumbnail decoder's own scaling and conversion to RGB); turned wrongly, 4 dB.
    EXPECT_GE(upright, 24.0);
    EXPECT_LT(turnedWrongly, 15.0);
}
