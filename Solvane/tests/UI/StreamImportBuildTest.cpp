// The MPEG files a user has become titles of their own pictures and sound: DVD program streams (.mpg of
// MPEG-2 video with AC-3 and with MPEG-1 layer II sound), a VCD's program stream (MPEG-1 video and
// sound), a demuxed MPEG-1 stream whose header gives the variable-rate marker (.m1v), and a camcorder's
// transport stream (H.264 with AC-3 sound in 192-byte packets, .m2ts), all made by ffmpeg. Each is
// imported through the asset folder's entry the import panel calls and put on a track of its own of one
// NTSC project, which the Build command's compiler entry builds with the encoder servers running. Outside
// tools judge each title: ffprobe counts its pictures against the source's and reads its sound and the
// sound's length, and its decoded pictures are compared with the source's shown at 720 × 480, paired by
// index, against PSNR floors. Two suites of discs, so that their entries run side by side.
#include "../Compiler/OpenProjectTestSupport.h"
#include "EncodedBuildFixture.h"
#include "EncoderServersSupport.h"
#include "MediaJudgeSupport.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"

#include "Compiler/CompilerInterface.h"
#include "Compiler/DVDCompilerInterface.h"
#include "Compiler/DVDProjectCompileSource.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

#include <QDir>
#include <QFile>
#include <QWidget>

#include <cstdio>

using namespace CompilerTest;

namespace {

constexpr int kFrames = 60; // 2 s at 29.97

struct StreamCase {
    const char* file;
    QStringList making; // ffmpeg's arguments after its two lavfi inputs (picture, then sound)
    const char* picture; // the lavfi picture source
    bool sound;
    const char* shown; // the source shown at the title's size
    double floorY, floorU, floorV;
    int frames = kFrames;          // the source's pictures, each one on the title
    const char* seconds = "2.002"; // the sources' length
    double rate = 0;               // the movie's rate and length (frames over it) the import gives; 0: not judged
    const char* aspect = "4:3";    // the title's display aspect ratio
};

class StreamImportBuild : public EncodedBuildFixture {
protected:
    QString make(const StreamCase& c)
    {
        const QString path = media.filePath(QString::fromLatin1(c.file));
        // Both sources end after 2.002 s (a frame count would end the sound with the last picture the
        // muxer took, before the encoder's delayed pictures).
        const QString seconds = QString::fromLatin1(c.seconds);
        QStringList arguments{"-v", "error", "-y", "-f", "lavfi", "-i", QString::fromLatin1(c.picture) + ":duration=" + seconds,
                              "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=" + seconds};
        arguments << c.making << path;
        const ToolRun made = runMerged(QStringLiteral("ffmpeg"), arguments);
        EXPECT_EQ(made.exitCode, 0) << made.output.toStdString();
        EXPECT_EQ(pictureFlagsOf(path).pictures, c.frames);
        return path;
    }

    // Every case imported and placed on a track of its own of an NTSC (or a PAL) disc, the disc built,
    // each title judged.
    void buildAndJudge(const std::vector<StreamCase>& cases, bool pal = false)
    {
        DiscFixture f;
        DVDProject& p = *f.project;
        DVDDiskInterface(p).setNTSC(pal ? 0 : 1);
        endTurn();
        for (const StreamCase& c : cases) {
            SCOPED_TRACE(c.file);
            const QString movie = make(c);
            ASSERT_FALSE(HasFatalFailure());
            const PlacedMovie placed = placeMovieOnNewTrack(p, movie);
            auto* video = dynamic_cast<DVDVimoVideoAsset*>(MethodsFromInterfaceLayer(p).getDataObject(placed.video));
            ASSERT_NE(video, nullptr) << "imported as a movie to encode";
            EXPECT_EQ(isValidOID(placed.sound) && placed.sound != placed.video, c.sound) << "its sound imported with it";
            if (c.rate > 0) {
                EXPECT_NEAR(video->getVideoAttributes()->originalFrameRate, c.rate, 0.001) << "the movie's rate";
                int32_t length = 0, scale = 0;
                ASSERT_EQ(video->getMovieDuration(&length, &scale), 0);
                ASSERT_GT(scale, 0);
                EXPECT_NEAR(double(length) / scale, c.frames / c.rate, 0.002) << "the movie's length";
            }
        }
        QTemporaryDir target;
        ASSERT_EQ(buildDisc(f.project, target.path()), 0u) << buildLog().toStdString();
        const QStringList vobs = QDir(target.filePath(QStringLiteral("VIDEO_TS")))
                                     .entryList({QStringLiteral("VTS_*_1.VOB")}, QDir::Files, QDir::Name);
        ASSERT_EQ(vobs.size(), int(cases.size())) << vobs.join(' ').toStdString();
        for (size_t i = 0; i < cases.size(); ++i) {
            const StreamCase& c = cases[i];
            SCOPED_TRACE(c.file);
            const QString vob = target.filePath(QStringLiteral("VIDEO_TS/") + vobs[int(i)]);
            const PictureFlags flags = pictureFlagsOf(vob);
            EXPECT_EQ(flags.pictures, c.frames) << "pictures of the title against the source's";
            // Progressive pictures where the source's are, else interlaced in the source's field order;
            // no field repeated (none of these is film).
            const PictureFlags source = pictureFlagsOf(media.filePath(QString::fromLatin1(c.file)));
            if (source.interlaced == 0) {
                EXPECT_EQ(flags.interlaced, 0) << "interlaced pictures of " << flags.pictures;
            } else {
                EXPECT_EQ(flags.interlaced, flags.pictures) << "interlaced pictures of " << flags.pictures;
                EXPECT_EQ(flags.topFirst, source.topFirst == source.interlaced ? flags.pictures : 0)
                    << "top-first pictures of " << flags.pictures;
            }
            EXPECT_EQ(flags.repeatFirst, 0) << "repeated first fields";
            EXPECT_EQ(streamEntries(vob, "v:0", "display_aspect_ratio").value(QStringLiteral("display_aspect_ratio")),
                      QString::fromLatin1(c.aspect));
            const QMap<QString, QString> shape = streamEntries(vob, "v:0", "width,height");
            EXPECT_EQ(shape.value("width"), "720");
            EXPECT_EQ(shape.value("height"), pal ? "576" : "480");
            if (c.sound) {
                const QMap<QString, QString> sound = streamEntries(vob, "a:0", "codec_name,channels");
                EXPECT_FALSE(sound.value("codec_name").isEmpty()) << "the title has sound";
                // The sound's length, to the title's last picture.
                expectSoundToTheTitlesEnd(vob, media.filePath(QString::fromLatin1(c.file)),
                                          flags.pictures / (pal ? 25.0 : 30000.0 / 1001));
            }
            QTemporaryDir work;
            const Psnr psnr = titlePsnr(work.path(), vob, media.filePath(QString::fromLatin1(c.file)),
                                        QString::fromLatin1(c.shown));
            EXPECT_EQ(psnr.frames, c.frames);
            EXPECT_GE(psnr.y, c.floorY);
            EXPECT_GE(psnr.u, c.floorU);
            EXPECT_GE(psnr.v, c.floorV);
            if (c.rate > 0) {
                // The last picture on its own: the source's last, not the one before it shown again.
                QTemporaryDir lastWork;
                const QString last = QStringLiteral("trim=start_frame=%1,setpts=PTS-STARTPTS").arg(c.frames - 1);
                const Psnr end = titlePsnr(lastWork.path(), vob, media.filePath(QString::fromLatin1(c.file)),
                                           QString::fromLatin1(c.shown) + ',' + last, last);
                EXPECT_EQ(end.frames, 1);
                EXPECT_GE(end.y, c.floorY - 4) << "the title's last picture against the source's";
                std::printf("%s: the last picture Y %.2f dB\n", c.file, end.y);
            }
            std::printf("%s: %d pictures (%d interlaced, %d top first; source %d, %d), sound %.2f s, Y/U/V %.2f/%.2f/%.2f dB\n",
                        c.file, flags.pictures, flags.interlaced, flags.topFirst, source.interlaced, source.topFirst,
                        c.sound ? decodedSeconds(vob, "a:0") : 0.0, psnr.y, psnr.u, psnr.v);
        }
    }

};

// The program streams: a DVD's (MPEG-2 720 × 480 with AC-3, and with MPEG-1 layer II) and a VCD's.
class ProgramStreamBuild : public StreamImportBuild {};
// A demuxed MPEG-1 stream and a camcorder's transport stream.
class ElementaryAndTransportStreamBuild : public StreamImportBuild {};
// Program streams whose last picture's packet carries no display time, on a PAL and an NTSC disc.
class ProgramStreamLengthPalBuild : public StreamImportBuild {};
class ProgramStreamLengthNtscBuild : public StreamImportBuild {};

} // namespace

TEST_F(ProgramStreamBuild, EachProgramStreamBecomesATitleOfItsPicturesAndSound)
{
    const char* ntsc = "testsrc2=size=720x480:rate=30000/1001";
    buildAndJudge({
        {"dvd ac3.mpg", {"-target", "ntsc-dvd", "-aspect", "4:3"}, ntsc, true, "null", 44.0, 42.0, 42.0},
        {"dvd mp2.mpg", {"-c:v", "mpeg2video", "-b:v", "6M", "-aspect", "4:3", "-c:a", "mp2", "-b:a", "192k", "-f", "vob"},
         ntsc, true, "null", 44.0, 42.0, 42.0},
        {"vcd.mpg", {"-target", "ntsc-vcd"}, "testsrc2=size=352x240:rate=30000/1001", true, "scale=720:480", 45.0, 43.0,
         43.0},
        // A DVD's interlaced pictures, top field first, of a wide film.
        {"dvd interlaced.mpg", {"-vf", "interlace=scan=tff", "-c:v", "mpeg2video", "-b:v", "6M", "-flags", "+ildct+ilme",
                                "-top", "1", "-aspect", "16:9", "-c:a", "ac3", "-f", "vob"},
         "testsrc2=size=720x480:rate=60000/1001", true, "null", 46.0, 33.0, 30.0, kFrames, "2.002", 0,
         "16:9"},
    });
}

// A raw stream's times are the parser's guesses, each picture's a picture late but the first's: its
// pictures are shown one after the other, the first at the title's start and none twice. Of P pictures
// only, and with B pictures (reordered).
TEST_F(ElementaryAndTransportStreamBuild, ADemuxedMPEG1StreamBecomesATitle)
{
    buildAndJudge({
        {"demuxed.m1v", {"-map", "0:v", "-c:v", "mpeg1video", "-f", "mpeg1video"},
         "testsrc2=size=352x240:rate=30000/1001", false, "setpts=N*1001/30000/TB,scale=720:480", 45.0, 43.0, 43.0},
        {"demuxed reordered.m1v", {"-map", "0:v", "-c:v", "mpeg1video", "-bf", "2", "-f", "mpeg1video"},
         "testsrc2=size=352x240:rate=30000/1001", false, "setpts=N*1001/30000/TB,scale=720:480", 45.0, 43.0, 43.0},
    });
}

TEST_F(ElementaryAndTransportStreamBuild, ACamcorderStreamBecomesATitle)
{
    buildAndJudge({
        {"camcorder.m2ts", {"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "ac3", "-f", "mpegts",
                            "-mpegts_m2ts_mode", "1"},
         "testsrc2=size=1920x1080:rate=30000/1001", true, "scale=720:480", 45.0, 44.0, 44.0, kFrames, "2.002", 0, "16:9"},
    });
}

// ffmpeg's program stream muxer, at its own rates, leaves the last picture of these streams (5 s of P
// pictures) without a display time, its decoding time alone given: that picture is shown a picture after
// its decoding, as every other picture of the stream is. The movie keeps the stream's rate and length,
// and the title every picture. (With layer II sound the last picture is timed: the same rule holds.)
TEST_F(ProgramStreamLengthPalBuild, TheLastPictureWithoutADisplayTimeIsOnTheTitle)
{
    const char* pal = "testsrc2=size=720x576:rate=25";
    const QStringList mpeg2{"-c:v", "mpeg2video", "-aspect", "4:3", "-f", "mpeg"};
    buildAndJudge({
        {"pal.mpg", QStringList{"-map", "0:v"} + mpeg2, pal, false, "null", 52.0, 47.0, 47.0, 125, "5", 25.0},
        {"pal mp2.mpg", mpeg2 + QStringList{"-c:a", "mp2"}, pal, true, "null", 52.0, 47.0, 47.0, 125, "5", 25.0},
        {"pal mpeg1.mpg", {"-map", "0:v", "-c:v", "mpeg1video", "-f", "mpeg"}, "testsrc2=size=352x288:rate=25", false,
         "scale=720:576", 47.0, 44.0, 44.0, 125, "5", 25.0},
    }, true);
}

TEST_F(ProgramStreamLengthNtscBuild, TheLastPictureWithoutADisplayTimeIsOnTheTitle)
{
    buildAndJudge({
        {"ntsc.mpg", {"-map", "0:v", "-c:v", "mpeg2video", "-aspect", "4:3", "-f", "mpeg"},
         "testsrc2=size=720x480:rate=30000/1001", false, "null", 51.0, 47.0, 47.0, 150, "5", 30000.0 / 1001},
        {"ntsc mpeg1.mpg", {"-map", "0:v", "-c:v", "mpeg1video", "-f", "mpeg"}, "testsrc2=size=352x240:rate=30000/1001",
         false, "scale=720:480", 47.0, 44.0, 43.0, 150, "5", 30000.0 / 1001},
    });
}
