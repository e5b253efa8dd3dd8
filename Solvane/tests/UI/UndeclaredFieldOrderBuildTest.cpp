// A movie whose file declares no field order becomes a title of what its pictures are. ffmpeg makes
// three MPEG-4 part 2 .avi movies with MP3 sound (AVI has no place for a field order: ffprobe says
// "unknown" for each): a progressive 640 × 480 one at 29.97, and a 720 × 480 interlaced one of each
// field dominance, coded with interlaced pictures. Each is imported and put on a track of its own of
// one NTSC project, which the Build command's compiler entry builds with the encoder servers running.
// ffprobe reads every picture of each title: the progressive movie's are progressive frames, the
// interlaced movies' interlaced with their source's top_field_first; and each title's decoded
// pictures are compared with the source's, paired by index, against PSNR floors.
#include "../Compiler/OpenProjectTestSupport.h"
#include "EncodedBuildFixture.h"
#include "EncoderServersSupport.h"
#include "MediaJudgeSupport.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"

#include "Compiler/CompilerInterface.h"
#include "Compiler/DVDCompilerInterface.h"
#include "Compiler/DVDProjectCompileSource.h"

#include <QDir>
#include <QFile>
#include <QWidget>

using namespace CompilerTest;

namespace {

struct FieldCase {
    const char* name;
    const char* video;  // the lavfi source
    QStringList coding; // ffmpeg's options for the MPEG-4 part 2 stream
    int frames;         // pictures of the movie
    bool interlaced;    // the title's pictures
    bool topFirst;      // their dominance, where interlaced
    const char* scale;  // the source shown at the title's size (720 × 480)
    double floorY, floorU, floorV;
};

class UndeclaredFieldOrderBuild : public EncodedBuildFixture {
protected:
    QString makeMovie(const FieldCase& c)
    {
        const QString path = media.filePath(QStringLiteral("%1.avi").arg(QString::fromLatin1(c.name)));
        QStringList arguments{"-v", "error", "-y", "-f", "lavfi", "-i", QString::fromLatin1(c.video), "-f", "lavfi",
                              "-i", "sine=frequency=440:sample_rate=48000", "-frames:v", QString::number(c.frames)};
        arguments << c.coding << QStringList{"-c:a", "libmp3lame", "-b:a", "128k", "-shortest", path};
        const ToolRun made = runMerged(QStringLiteral("ffmpeg"), arguments);
        EXPECT_EQ(made.exitCode, 0) << made.output.toStdString();
        // The container says nothing of the order.
        const ToolRun probed = runMerged(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0",
                                                                      "-show_entries", "stream=field_order", "-of",
                                                                      "default=nw=1", path});
        EXPECT_TRUE(probed.output.contains(QStringLiteral("field_order=unknown"))) << probed.output.toStdString();
        return path;
    }

};

} // namespace

TEST_F(UndeclaredFieldOrderBuild, EachTitleIsCodedAsItsPicturesAre)
{
    // The floors sit about 3 dB under what the road gives these movies (docs/media-pipeline.md): the
    // progressive movie coded as fields loses them in chroma.
    const FieldCase cases[] = {
        {"progressive_640x480", "testsrc2=size=640x480:rate=30000/1001", {"-c:v", "mpeg4", "-q:v", "2"}, 60, false,
         false, "scale=720:480", 39.0, 39.0, 35.0},
        {"interlaced_top_first", "testsrc2=size=720x480:rate=60000/1001,interlace=scan=tff",
         {"-c:v", "mpeg4", "-q:v", "2", "-flags", "+ildct+ilme", "-top", "1"}, 45, true, true, "null", 38.0, 34.0,
         30.0},
        {"interlaced_bottom_first", "testsrc2=size=720x480:rate=60000/1001,interlace=scan=bff",
         {"-c:v", "mpeg4", "-q:v", "2", "-flags", "+ildct+ilme", "-top", "0"}, 30, true, false, "null", 37.0, 32.0,
         28.0},
    };

    DiscFixture f;
    DVDProject& p = *f.project;
    DVDDiskInterface(p).setNTSC(1);
    endTurn();
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString movie = makeMovie(c);
        ASSERT_FALSE(HasFatalFailure());
        placeMovieOnNewTrack(p, movie);
    }
    QTemporaryDir target;
    ASSERT_EQ(buildDisc(f.project, target.path()), 0u) << buildLog().toStdString();

    // The tracks' titles, in the order of the tracks.
    const QStringList vobs = QDir(target.filePath(QStringLiteral("VIDEO_TS")))
                                 .entryList({QStringLiteral("VTS_*_1.VOB")}, QDir::Files, QDir::Name);
    ASSERT_EQ(vobs.size(), std::size(cases)) << vobs.join(' ').toStdString();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const FieldCase& c = cases[i];
        SCOPED_TRACE(c.name);
        const QString vob = target.filePath(QStringLiteral("VIDEO_TS/") + vobs[int(i)]);
        const PictureFlags flags = pictureFlagsOf(vob);
        // Every frame is on the disc: ffmpeg's .avi gives the first frame two frame times (its second
        // packet comes in the third), and the title shows it as long.
        EXPECT_GE(flags.pictures, c.frames);
        ASSERT_LE(flags.pictures, c.frames + 1);
        EXPECT_EQ(flags.interlaced, c.interlaced ? flags.pictures : 0) << "interlaced pictures of " << flags.pictures;
        if (c.interlaced)
            EXPECT_EQ(flags.topFirst, c.topFirst ? flags.pictures : 0) << "top-first pictures of " << flags.pictures;
        EXPECT_EQ(flags.repeatFirst, 0) << "repeated first fields";
        EXPECT_EQ(streamEntries(vob, "v:0", "display_aspect_ratio").value(QStringLiteral("display_aspect_ratio")),
                  QStringLiteral("4:3"));
        // The MP3 ends with the pictures (-shortest): heard to the title's last picture.
        const SoundLengths sound = expectSoundToTheTitlesEnd(vob, media.filePath(QString::fromLatin1(c.name) + ".avi"),
                                                             flags.pictures * 1001 / 30000.0);

        QTemporaryDir work;
        const Psnr psnr = titlePsnr(work.path(), vob, media.filePath(QString::fromLatin1(c.name) + ".avi"),
                                    QString::fromLatin1(c.scale));
        EXPECT_EQ(psnr.frames, flags.pictures);
        EXPECT_GE(psnr.y, c.floorY);
        EXPECT_GE(psnr.u, c.floorU);
        EXPECT_GE(psnr.v, c.floorV);
        std::printf("%s: Y/U/V %.2f/%.2f/%.2f dB over %d pictures; sound %.3f s of %.3f\n", c.name, psnr.y, psnr.u,
                    psnr.v, psnr.frames, sound.title, sound.source);
    }
}
