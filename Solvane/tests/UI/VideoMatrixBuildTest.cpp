// The video matrix: movies of every container, codec, rate, field order and pixel shape a user brings,
// made by ffmpeg at test time (a second each, with a tone where the container takes sound), imported
// the way the window imports them (a new track each) and built into one disc per suite by the Build
// command's compiler entry with the encoder servers running: an NTSC DVD of the 29.97 and 30 Hz
// family's sources, one of the other rates, a PAL DVD and an NTSC HD DVD. Outside tools judge each title:
// ffprobe reads every picture's flags (progressive, or interlaced with its source's dominance), the
// display aspect ratio, the pictures shown at the disc's rate (the repeated fields counted) against the
// source's frames shown at that rate, and the sound's length against the source's; ffmpeg decodes the
// title and the source shown as the disc shows it (scaled to the title's size, its frames taken at the
// disc's rate) to Y4M and compares them frame by frame, paired by index, against a floor per kind
// (docs/media-pipeline.md). A row is one line: a new kind of movie is a new row of its disc's table.
#include "../Compiler/OpenProjectTestSupport.h"
#include "EncodedBuildFixture.h"
#include "EncoderServersSupport.h"
#include "MediaJudgeSupport.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"

#include "Compiler/CompilerInterface.h"
#include "Compiler/DVDCompilerInterface.h"
#include "Compiler/DVDProjectCompileSource.h"
#include "HDCompiler/HDDVDCompilerInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"

#include <QDir>
#include <QFile>
#include <QWidget>

#include <cmath>
#include <cstdio>

using namespace CompilerTest;

namespace {

// The first pictures of a title, judged on their own against the row's luma floor less a margin (an
// encode's first group of pictures may be coded coarser than the rest; a black or a repeated picture
// among them is tens of dB below).
constexpr int kFirstPictures = 3;
constexpr double kFirstPicturesMargin = 4.0;

enum class Scan { Progressive, TopFirst, BottomFirst };

struct VideoRow {
    const char* file;      // the movie's name, its container by its extension
    const char* video;     // ffmpeg's lavfi source (size, rate, fields, pixel shape)
    QStringList coding;    // ffmpeg's options for the video stream (and the container)
    QStringList sound;     // ffmpeg's options for the sound ({} for none)
    Scan title;            // the title's pictures
    const char* aspect;    // the title's display aspect ratio
    const char* shown;     // the source shown as the disc shows it (ffmpeg's filters)
    double floorY, floorU, floorV;
    bool firstPictures = true; // its first pictures judged on their own too (kFirstPictures)
    // A film coded at its own cadence: the source's fields as a player shows the title (ffmpeg's telecine
    // after `shown`'s scaling), paired with the title's pictures through repeatfields. Null for others.
    const char* fields = nullptr;
    int seconds = 1; // the movie's length
    // The rate the import's log line gives the movie ("at 23.976 frames per second"), the one its encode
    // takes it at; null where not judged.
    const char* logRate = nullptr;
    bool everyPicture = false; // the title shows each of the source's frames, none more or fewer
};

const QStringList kAac{"-c:a", "aac", "-b:a", "128k"};
const QStringList kMp3{"-c:a", "libmp3lame", "-b:a", "128k"};
const QStringList kPcm{"-c:a", "pcm_s16le", "-ac", "2"};

// H.264 of each scan: progressive, and MBAFF (libx264's interlaced coding) of each dominance; libx264
// makes no field pictures (PAFF).
QStringList h264(const char* preset = "veryfast")
{
    return {"-c:v", "libx264", "-preset", preset, "-crf", "16", "-pix_fmt", "yuv420p"};
}
QStringList h264Interlaced(bool topFirst)
{
    return h264() + QStringList{"-flags", "+ildct+ilme", "-x264opts", topFirst ? "tff=1" : "bff=1"};
}
const QStringList kMpeg4{"-c:v", "mpeg4", "-q:v", "2"};

// The disc the rows of a suite are built into.
enum class Disc { NtscDvd, PalDvd, NtscHdDvd };

class VideoMatrixBuild : public EncodedBuildFixture {
protected:
    QString sourcePath(const VideoRow& r) const { return media.filePath(QString::fromLatin1(r.file)); }

    // The row's movie (a second unless it says), with tone as long where it has sound.
    void makeMovie(const VideoRow& r)
    {
        QStringList arguments{"-v", "error", "-y", "-f", "lavfi", "-i", QString::fromLatin1(r.video)};
        if (!r.sound.isEmpty())
            arguments << QStringList{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000"};
        arguments << QStringList{"-t", QString::number(r.seconds)} << r.coding;
        arguments << (r.sound.isEmpty() ? QStringList{"-an"} : r.sound);
        arguments << sourcePath(r);
        const ToolRun made = runMerged(QStringLiteral("ffmpeg"), arguments);
        ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
    }

    // The frames the file's first video stream shows after `filter`.
    static int shownFrames(const QString& file, const QString& filter)
    {
        const ToolRun counted = runMerged(QStringLiteral("ffmpeg"), {"-nostdin", "-i", file, "-an", "-vf", filter,
                                                                      "-f", "null", "-"});
        EXPECT_EQ(counted.exitCode, 0) << counted.output.toStdString();
        int frames = 0;
        QRegularExpressionMatchIterator n = QRegularExpression(QStringLiteral("frame= *(\\d+)")).globalMatch(counted.output);
        while (n.hasNext())
            frames = n.next().captured(1).toInt();
        return frames;
    }

    // The title files of the disc built into target, in the order of its tracks.
    QStringList titles(Disc disc) const
    {
        const bool hd = disc == Disc::NtscHdDvd;
        const QDir folder(target.filePath(hd ? QStringLiteral("HVDVD_TS") : QStringLiteral("VIDEO_TS")));
        QStringList out;
        for (const QString& name : folder.entryList({hd ? QStringLiteral("HV*T01.EVO") : QStringLiteral("VTS_*_1.VOB")},
                                                    QDir::Files, QDir::Name))
            out << folder.filePath(name);
        return out;
    }

    // Every row's movie imported on a track of its own of a new project of `disc`, built into target;
    // then each title judged against its source.
    void buildAndJudge(Disc disc, const std::vector<VideoRow>& rows)
    {
        for (const VideoRow& r : rows) {
            SCOPED_TRACE(r.file);
            makeMovie(r);
            ASSERT_FALSE(HasFatalFailure());
        }
        DiscFixture f;
        DVDProject& p = *f.project;
        DVDDiskInterface discOf(p);
        discOf.setNTSC(disc == Disc::PalDvd ? 0 : 1);
        if (disc == Disc::NtscHdDvd)
            ASSERT_TRUE(discOf.setDVDStandardVersion(2));
        endTurn();
        for (const VideoRow& r : rows) {
            SCOPED_TRACE(r.file);
            ASSERT_TRUE(isValidOID(placeMovieOnNewTrack(p, sourcePath(r)).video)) << buildLog().toStdString();
            if (r.logRate) {
                const QStringList lines = buildLog().split('\n').filter(QStringLiteral("\"%1\" (").arg(QString::fromLatin1(r.file)));
                ASSERT_EQ(lines.size(), 1) << buildLog().toStdString();
                EXPECT_TRUE(lines[0].contains(QStringLiteral(" at %1 frames per second)").arg(QString::fromLatin1(r.logRate))))
                    << lines[0].toStdString();
            }
        }
        {
            // The clips are laid out on the title from where each asset's stream starts.
            const FailedChecksOf checks(QStringLiteral("DVDVirtualVideoAsset.cpp"));
            ASSERT_EQ(buildDisc(f.project, target.path(), disc == Disc::NtscHdDvd), 0u) << buildLog().toStdString();
            EXPECT_EQ(checks.lines(), QStringList()) << "checks failed while the titles were laid out";
        }
        const QStringList built = titles(disc);
        ASSERT_EQ(built.size(), qsizetype(rows.size())) << built.join(' ').toStdString();
        for (size_t i = 0; i < rows.size(); ++i)
            judge(rows[i], built[qsizetype(i)]);
    }

    void judge(const VideoRow& r, const QString& title)
    {
        SCOPED_TRACE(r.file);
        const QString source = sourcePath(r);
        const PictureFlags flags = pictureFlagsOf(title);
        ASSERT_GT(flags.pictures, 0);
        switch (r.title) {
        case Scan::Progressive:
            EXPECT_EQ(flags.interlaced, 0) << "interlaced pictures of " << flags.pictures;
            if (r.fields) {
                // A film at its cadence: every other picture repeats its first field, from the first, which
                // is shown top field first for three fields.
                EXPECT_NEAR(flags.repeatFirst, flags.pictures / 2.0, 1.0) << "repeated first fields";
                EXPECT_EQ(flags.repeatFirst % 2, 0) << "the title ends on a whole frame";
                const ToolRun first = runMerged(QStringLiteral("ffprobe"),
                                                {"-v", "error", "-select_streams", "v:0", "-read_intervals", "%+#1",
                                                 "-show_entries", "frame=top_field_first,repeat_pict", "-of", "csv=p=0",
                                                 title});
                EXPECT_EQ(first.output.trimmed().split(',').mid(0, 2), QStringList({"1", "1"}))
                    << "the first picture's fields: " << first.output.toStdString();
            } else {
                EXPECT_EQ(flags.repeatFirst, 0) << "a source that is no film repeats no field";
            }
            break;
        case Scan::TopFirst:
        case Scan::BottomFirst:
            EXPECT_EQ(flags.repeatFirst, 0) << "interlaced pictures repeat no field";
            EXPECT_EQ(flags.interlaced, flags.pictures) << "interlaced pictures of " << flags.pictures;
            EXPECT_EQ(flags.topFirst, r.title == Scan::TopFirst ? flags.pictures : 0)
                << "top-first pictures of " << flags.pictures;
            break;
        }
        // A picture with its first field repeated shows for three fields.
        const double shown = flags.pictures + flags.repeatFirst / 2.0;
        const int sourceShown = shownFrames(source, QString::fromLatin1(r.shown));
        EXPECT_NEAR(shown, sourceShown, r.everyPicture ? 0.0 : 1.0) << "pictures shown against the source's at the disc's rate";
        EXPECT_EQ(streamEntries(title, "v:0", "display_aspect_ratio").value(QStringLiteral("display_aspect_ratio")),
                  QString::fromLatin1(r.aspect));
        double sound = -1, sourceSound = -1;
        if (!r.sound.isEmpty()) {
            // The title ends with its last picture: sound that runs on past the pictures is not on it.
            // The pictures' span at the title's rate (its packets' times leave out the reordered last ones);
            // a film's pictures counted as the NTSC frames they are shown for.
            const QStringList rate = streamEntries(title, "v:0", "r_frame_rate").value(QStringLiteral("r_frame_rate")).split('/');
            const double fps = r.fields ? 30000.0 / 1001
                               : rate.size() == 2 && rate[1].toDouble() > 0 ? rate[0].toDouble() / rate[1].toDouble()
                                                                            : 30000.0 / 1001;
            const SoundLengths lengths = expectSoundToTheTitlesEnd(title, source, shown / fps);
            sound = lengths.title;
            sourceSound = lengths.source;
        }
        const QString reference = QString::fromLatin1(r.fields ? r.fields : r.shown);
        const QString titleShown = r.fields ? QStringLiteral("repeatfields") : QStringLiteral("null");
        QTemporaryDir work;
        const Psnr psnr = titlePsnr(work.path(), title, source, reference, titleShown);
        EXPECT_GE(psnr.frames, sourceShown - (r.everyPicture ? 0 : 1));
        EXPECT_GE(psnr.y, r.floorY);
        EXPECT_GE(psnr.u, r.floorU);
        EXPECT_GE(psnr.v, r.floorV);
        // The first pictures on their own: a title that starts on a black or repeated picture can still
        // reach the floor over all its pictures.
        if (!r.firstPictures) {
            std::printf("%-28s Y/U/V %.2f/%.2f/%.2f dB (first pictures not judged)\n", r.file, psnr.y, psnr.u, psnr.v);
            return;
        }
        QTemporaryDir firstWork;
        const Psnr first = titlePsnr(firstWork.path(), title, source,
                                     reference + QStringLiteral(",trim=end_frame=%1").arg(kFirstPictures),
                                     titleShown + QStringLiteral(",trim=end_frame=%1").arg(kFirstPictures));
        EXPECT_EQ(first.frames, kFirstPictures);
        EXPECT_GE(first.y, r.floorY - kFirstPicturesMargin) << "the first " << kFirstPictures << " pictures";
        std::printf("%-28s %3d pictures (%d repeated first fields, %d interlaced, %d top first) for %d shown; "
                    "sound %.3f s of %.3f; Y/U/V %.2f/%.2f/%.2f dB\n",
                    r.file, flags.pictures, flags.repeatFirst, flags.interlaced, flags.topFirst, sourceShown, sound,
                    sourceSound, psnr.y, psnr.u, psnr.v);
    }

    QTemporaryDir target;
};

} // namespace

// Sources at NTSC's rate onto an NTSC DVD: every container and the codecs of most movies.
class NtscContainerMatrixBuild : public VideoMatrixBuild {};
TEST_F(NtscContainerMatrixBuild, EachMovieBecomesATitleAsItsSourceShowsIt)
{
    const char* ntsc = "scale=720:480:flags=bicubic";
    const char* atStamps = "fps=30000/1001,scale=720:480:flags=bicubic";
    // A video in an .avi that gives its packets no display times: its frames one after the other.
    const char* counted = "setpts=N/FRAME_RATE/TB,scale=720:480:flags=bicubic";
    buildAndJudge(Disc::NtscDvd, {
        {"h264_progressive.mp4", "testsrc2=size=640x480:rate=30000/1001", h264(), kAac, Scan::Progressive, "4:3", ntsc, 43, 41, 41},
        {"h264_top_first.mov", "testsrc2=size=720x480:rate=60000/1001,interlace=scan=tff", h264Interlaced(true), kAac, Scan::TopFirst, "4:3", "null", 43, 35, 31},
        // Matroska stamps its frames to the millisecond; its muxer declares libx264's bottom-first stream
        // progressive unless told the order.
        {"h264_bottom_first.mkv", "testsrc2=size=720x480:rate=60000/1001,interlace=scan=bff", h264Interlaced(false) + QStringList{"-field_order", "bb"}, kPcm, Scan::BottomFirst, "4:3", "null", 43, 33, 29},
        {"h264_top_first_undeclared.avi", "testsrc2=size=720x480:rate=60000/1001,interlace=scan=tff", h264Interlaced(true), kMp3, Scan::TopFirst, "4:3", "setpts=N/FRAME_RATE/TB", 43, 35, 31},
        // Its sound runs on 0.5 s past its 20 frames (21 frame times: ffmpeg's .avi with MP3 holds an empty
        // chunk, a dropped frame, in the second place, so the first frame is shown for two). The source is
        // shown at its stamps (the frame on screen at each frame time): ffmpeg's constant-rate output
        // fills the gap with the frame after it, a frame before its time.
        {"mpeg4_sound_longer.avi", "testsrc2=size=640x480:rate=30000/1001", kMpeg4 + QStringList{"-frames:v", "20", "-t", "1.2"}, kMp3, Scan::Progressive, "4:3", atStamps, 43, 41, 41},
        {"mpeg1.avi", "testsrc2=size=352x240:rate=30000/1001", {"-c:v", "mpeg1video", "-b:v", "1150k"}, {"-c:a", "mp2", "-b:a", "224k"}, Scan::Progressive, "4:3", counted, 44, 42, 42},
        // Matroska keeps no record of an AAC or MP3 encoder's delay: the pictures start that long after
        // the sound (21 and 23 ms), and the title still starts on the first picture. (ffmpeg's own
        // decode repeats the first picture to fill the lead: the source is shown picture after picture.)
        {"h264_aac.mkv", "testsrc2=size=640x480:rate=30000/1001", h264(), kAac, Scan::Progressive, "4:3", counted, 43, 41, 41},
        {"h264_mp3.mkv", "testsrc2=size=640x480:rate=30000/1001", h264(), kMp3, Scan::Progressive, "4:3", counted, 43, 41, 41},
    });
}

// Sources of NTSC's family onto an NTSC DVD: MPEG-2 used as it is, DV of both shapes, anamorphic pixels,
// MJPEG at 30 Hz, HEVC and VP9.
class NtscShapeMatrixBuild : public VideoMatrixBuild {};
TEST_F(NtscShapeMatrixBuild, EachMovieBecomesATitleAsItsSourceShowsIt)
{
    const char* ntsc = "scale=720:480:flags=bicubic";
    buildAndJudge(Disc::NtscDvd, {
        {"mpeg2_top_first.m2v", "testsrc2=size=720x480:rate=60000/1001,interlace=scan=tff", {"-c:v", "mpeg2video", "-b:v", "6M", "-maxrate", "8M", "-bufsize", "1835k", "-flags", "+ildct+ilme", "-top", "1", "-aspect", "4:3", "-f", "mpeg2video"}, {}, Scan::TopFirst, "4:3", "null", 50, 50, 50},
        {"mpeg2_bottom_first.m2v", "testsrc2=size=720x480:rate=60000/1001,interlace=scan=bff", {"-c:v", "mpeg2video", "-b:v", "6M", "-maxrate", "8M", "-bufsize", "1835k", "-flags", "+ildct+ilme", "-top", "0", "-aspect", "4:3", "-f", "mpeg2video"}, {}, Scan::BottomFirst, "4:3", "null", 50, 50, 50},
        {"dv_4x3.dv", "testsrc2=size=720x480:rate=60000/1001,interlace=scan=bff", {"-c:v", "dvvideo", "-pix_fmt", "yuv411p", "-aspect", "4:3"}, kPcm, Scan::BottomFirst, "4:3", "null", 43, 37, 33},
        {"dv_16x9.dv", "testsrc2=size=720x480:rate=60000/1001,interlace=scan=bff", {"-c:v", "dvvideo", "-pix_fmt", "yuv411p", "-aspect", "16:9"}, kPcm, Scan::BottomFirst, "16:9", "null", 43, 37, 33},
        {"h264_anamorphic_16x9.mp4", "testsrc2=size=720x480:rate=30000/1001,setsar=32/27", h264(), kAac, Scan::Progressive, "16:9", "null", 43, 41, 41},
        {"mjpeg_30.avi", "testsrc2=size=640x480:rate=30", {"-c:v", "mjpeg", "-q:v", "3", "-pix_fmt", "yuvj420p"}, kPcm, Scan::Progressive, "4:3", "fps=30000/1001:round=up,scale=720:480:flags=bicubic", 43, 41, 41},
        {"hevc.mp4", "testsrc2=size=640x480:rate=30000/1001", {"-c:v", "libx265", "-preset", "ultrafast", "-crf", "18", "-pix_fmt", "yuv420p", "-tag:v", "hvc1"}, kAac, Scan::Progressive, "4:3", ntsc, 43, 41, 41},
        {"vp9.mkv", "testsrc2=size=640x480:rate=30000/1001", {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-crf", "20", "-b:v", "0"}, kPcm, Scan::Progressive, "4:3", ntsc, 43, 41, 41},
    });
}

// Sources at rates other than the disc's, onto an NTSC DVD.
class NtscRateMatrixBuild : public VideoMatrixBuild {};
TEST_F(NtscRateMatrixBuild, EachRateIsShownAtTheDiscsRate)
{
    const char* at2997 = "fps=30000/1001:round=up,scale=720:480:flags=bicubic";
    const char* filmFields = "fps=24000/1001,scale=720:480:flags=bicubic,telecine=first_field=top:pattern=32";
    buildAndJudge(Disc::NtscDvd, {
        {"h264_24.mp4", "testsrc2=size=640x480:rate=24", h264(), kAac, Scan::Progressive, "4:3", at2997, 43, 41, 41},
        {"h264_30.mov", "testsrc2=size=640x480:rate=30", h264(), kAac, Scan::Progressive, "4:3", at2997, 43, 41, 41},
        {"h264_5994.mp4", "testsrc2=size=640x480:rate=60000/1001", h264(), kAac, Scan::Progressive, "4:3", at2997, 43, 41, 41},
        // Matroska stamps the frames to the millisecond: they are 1/60 s apart.
        {"h264_60.mkv", "testsrc2=size=640x480:rate=60", h264(), kPcm, Scan::Progressive, "4:3", "setpts=N/60/TB,fps=30000/1001:round=up,scale=720:480:flags=bicubic", 43, 41, 41},
        // The sound's lead (an AAC encoder's delay) longer than half a picture of the source.
        {"h264_60_aac.mkv", "testsrc2=size=640x480:rate=60", h264(), kAac, Scan::Progressive, "4:3", "setpts=N/60/TB,fps=30000/1001:round=up,scale=720:480:flags=bicubic", 43, 41, 41},
        {"h264_25.mp4", "testsrc2=size=640x480:rate=25", h264(), kAac, Scan::Progressive, "4:3", at2997, 43, 41, 41},
        // A film coded at its own cadence: an MPEG-4 part 2 .avi with MP3, its first frame shown for two
        // film frames by the .avi's empty second chunk (24 frames over 25 ticks of its film clock). Shown
        // against the source's frames at their stamps in the 3:2 field sequence.
        {"mpeg4_film.avi", "testsrc2=size=640x480:rate=24000/1001", kMpeg4, kMp3, Scan::Progressive, "4:3", at2997, 43, 41, 41, true, filmFields},
    });
}

// Films in Matroska onto an NTSC DVD, coded at their own cadence. Matroska stamps the frames to the
// millisecond: a second of film is 24 frames over 1.000 s, two seconds 48
// over 2.001 s, and their rate is the one the stream declares. The source's frames are shown one after
// the other in the 3:2 field sequence.
class NtscFilmMatrixBuild : public VideoMatrixBuild {};
TEST_F(NtscFilmMatrixBuild, EachMatroskaFilmIsCodedAtItsCadence)
{
    const char* at2997 = "fps=30000/1001:round=up,scale=720:480:flags=bicubic";
    const char* filmFields = "setpts=N*1001/24000/TB,scale=720:480:flags=bicubic,telecine=first_field=top:pattern=32";
    const char* film = "testsrc2=size=640x480:rate=24000/1001";
    buildAndJudge(Disc::NtscDvd, {
        {"h264_film.mkv", film, h264(), {}, Scan::Progressive, "4:3", at2997, 43, 41, 41, true, filmFields, 1, "23.976"},
        {"h264_film_aac.mkv", film, h264(), kAac, Scan::Progressive, "4:3", at2997, 43, 41, 41, true, filmFields, 1, "23.976"},
        {"h264_film_2s.mkv", film, h264(), {}, Scan::Progressive, "4:3", at2997, 43, 41, 41, true, filmFields, 2, "23.976"},
        {"h264_film_aac_2s.mkv", film, h264(), kAac, Scan::Progressive, "4:3", at2997, 43, 41, 41, true, filmFields, 2, "23.976"},
        // A stream of 24.000 declares it (24.02 by its length): it stays on the 29.97 road, frames
        // repeated, and its line says 24. Its frames are 1/24 s apart.
        {"h264_24.mkv", "testsrc2=size=640x480:rate=24", h264(), kAac, Scan::Progressive, "4:3",
         "setpts=N/24/TB,fps=30000/1001:round=up,scale=720:480:flags=bicubic", 43, 41, 41, true, nullptr, 1, "24"},
    });
}

// A PAL DVD of PAL's rates: progressive and interlaced H.264, MPEG-2 used as it is.
class PalVideoMatrixBuild : public VideoMatrixBuild {};
TEST_F(PalVideoMatrixBuild, EachMovieBecomesATitleAsItsSourceShowsIt)
{
    const char* pal = "scale=720:576:flags=bicubic";
    const char* at25 = "fps=25:round=up,scale=720:576:flags=bicubic";
    buildAndJudge(Disc::PalDvd, {
        {"h264_25.mp4", "testsrc2=size=768x576:rate=25", h264(), kAac, Scan::Progressive, "4:3", pal, 43, 41, 41},
        {"h264_50.mov", "testsrc2=size=768x576:rate=50", h264(), kAac, Scan::Progressive, "4:3", at25, 43, 41, 41},
        {"h264_top_first_pal.mp4", "testsrc2=size=720x576:rate=50,interlace=scan=tff", h264Interlaced(true), kAac, Scan::TopFirst, "4:3", "null", 43, 33, 29},
        {"mpeg2_top_first_pal.m2v", "testsrc2=size=720x576:rate=50,interlace=scan=tff", {"-c:v", "mpeg2video", "-b:v", "6M", "-maxrate", "8M", "-bufsize", "1835k", "-flags", "+ildct+ilme", "-top", "1", "-aspect", "16:9", "-f", "mpeg2video"}, {}, Scan::TopFirst, "16:9", "null", 50, 50, 50},
    });
}

// A PAL DVD of DV of both shapes, MPEG-4 part 2 and an NTSC-rate movie.
class PalDvAndRateMatrixBuild : public VideoMatrixBuild {};
TEST_F(PalDvAndRateMatrixBuild, EachMovieBecomesATitleAsItsSourceShowsIt)
{
    const char* at25 = "fps=25:round=up,scale=720:576:flags=bicubic";
    buildAndJudge(Disc::PalDvd, {
        {"dv_pal_4x3.dv", "testsrc2=size=720x576:rate=50,interlace=scan=bff", {"-c:v", "dvvideo", "-pix_fmt", "yuv420p", "-aspect", "4:3"}, kPcm, Scan::BottomFirst, "4:3", "null", 43, 32, 28},
        {"dv_pal_16x9.dv", "testsrc2=size=720x576:rate=50,interlace=scan=bff", {"-c:v", "dvvideo", "-pix_fmt", "yuv420p", "-aspect", "16:9"}, kPcm, Scan::BottomFirst, "16:9", "null", 43, 32, 28},
        // Its first frame shown for two frame times (the .avi's empty second chunk), as its stamps say.
        {"mpeg4_25.avi", "testsrc2=size=640x480:rate=25", kMpeg4, kMp3, Scan::Progressive, "4:3", at25, 43, 41, 41},
        // A film onto a PAL disc: frames repeated at 25, not coded as film.
        {"h264_23976_pal.mp4", "testsrc2=size=640x480:rate=24000/1001", h264(), kAac, Scan::Progressive, "4:3", at25, 43, 41, 41},
        {"h264_2997_pal.mp4", "testsrc2=size=640x480:rate=30000/1001", h264(), kAac, Scan::Progressive, "4:3", at25, 42, 41, 40},
    });
}

// An NTSC HD DVD: high-definition sources, square and non-square pixels.
class HdVideoMatrixBuild : public VideoMatrixBuild {};
TEST_F(HdVideoMatrixBuild, EachMovieBecomesATitleAsItsSourceShowsIt)
{
    buildAndJudge(Disc::NtscHdDvd, {
        {"h264_1920x1080_progressive.mp4", "testsrc2=size=1920x1080:rate=30000/1001", h264("ultrafast"), kAac, Scan::Progressive, "16:9", "null", 40, 39, 39},
        {"h264_1440x1080_top_first.mov", "testsrc2=size=1440x1080:rate=60000/1001,interlace=scan=tff,setsar=4/3", h264Interlaced(true), kAac, Scan::TopFirst, "16:9", "null", 45, 34, 29},
        {"h264_1280x720_5994.mp4", "testsrc2=size=1280x720:rate=60000/1001", h264("ultrafast"), kAac, Scan::Progressive, "16:9", "null", 40, 39, 39},
        // Standard-definition movies on the HD DVD, coded as I and P pictures as on a DVD: 29.97 with sound,
        // and 59.94 without (480p, which the disc takes only as 16:9: the 4:3 picture pillarboxed). Every
        // picture is on the title.
        {"h264_640x480_sd.mp4", "testsrc2=size=640x480:rate=30000/1001", h264(), kAac, Scan::Progressive, "4:3", "scale=720:480:flags=bicubic", 43, 41, 41, true, nullptr, 1, nullptr, true},
        {"h264_640x480_5994_sd.mp4", "testsrc2=size=640x480:rate=60000/1001", h264(), {}, Scan::Progressive, "16:9", "scale=540:480:flags=bicubic,pad=720:480:90:0", 50, 44, 42, true, nullptr, 1, nullptr, true},
    });
}
