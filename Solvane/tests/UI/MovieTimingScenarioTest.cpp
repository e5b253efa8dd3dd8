// A movie's times reach the disc whole, through the calls the window's commands end in: three .mp4
// movies made by ffmpeg are imported as movie assets, each put on a track of its own in an NTSC
// project, and built in one build with the encoder servers running; ffprobe and ffmpeg judge the VOBs
// against the sources as ffmpeg plays them.
// - Sound that starts 2 s after the picture (-itsoffset) is on the disc at its place and whole:
//   silence, then the tone from 2 s to its end.
// - A movie whose frames come at varying times (the last fifteen at 15 fps, reordered frames, so
//   the packets carry no durations) keeps its last frame: the title's last picture is the movie's last.
// - A movie cut by stream copy (-ss), whose edit list leaves its first packets out, starts with its
//   first shown frame: no black frame in front, the pictures one for one with the source's.
// - Movies whose frames come at varying times with B-frames, two jittered a few milliseconds about
//   30 fps (one in a track of 600 units a second, whose packets FFmpeg gives one unit each, the last
//   picture's time in the track's duration alone), one of 240 frames at 30, then 24, then 15 fps (groups of 15 pictures), are
//   on the disc as long as they play: the pictures at the disc's rate within one, nothing cut at a
//   group before the end, the title's last picture the movie's last.
#include "../Compiler/OpenProjectTestSupport.h"
#include "EncodedBuildFixture.h"
#include "EncoderServersSupport.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"

#include "Compiler/CompilerInterface.h"
#include "Compiler/DVDCompilerInterface.h"
#include "Compiler/DVDProjectCompileSource.h"
#include "DataObjects/adapter/DVDDiskInterface.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

using namespace CompilerTest;

namespace {

constexpr int kTitleWidth = 720, kTitleHeight = 480; // an NTSC title's pictures
constexpr int kSoundRate = 48000;

class MovieTimingScenario : public EncodedBuildFixture {
protected:
    using EncodedBuildFixture::buildDisc;

    QString makeMovie(const char* name, const QStringList& arguments)
    {
        const QString path = media.filePath(QString::fromLatin1(name));
        const ToolRun made = runMerged(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + arguments + QStringList{path});
        EXPECT_EQ(made.exitCode, 0) << made.output.toStdString();
        return path;
    }

    // The movies on tracks of their own, built into target.
    void buildDisc(const std::vector<QString>& movies, const QString& target)
    {
        DiscFixture f;
        DVDProject& p = *f.project;
        DVDDiskInterface(p).setNTSC(1);
        endTurn();
        for (const QString& movie : movies)
            ASSERT_TRUE(isValidOID(placeMovieOnNewTrack(p, movie).video)) << movie.toStdString();
        ASSERT_EQ(buildDisc(f.project, target), 0u) << buildLog().toStdString();
    }
};

// What a tool printed on its standard output alone.
QByteArray timingToolOutput(const QStringList& arguments, const QString& program = QStringLiteral("ffmpeg"))
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(120000) || tool.exitCode() != 0)
        return {};
    return tool.readAllStandardOutput();
}

// The luma of every picture of the file's first video stream, in display order as ffmpeg plays it,
// at the title's size; each picture kTitleWidth × kTitleHeight bytes.
QByteArray lumaPictures(const QString& file)
{
    return timingToolOutput({"-v", "error", "-i", file, "-map", "0:v:0", "-vsync", "passthrough", "-vf",
                       QStringLiteral("scale=%1:%2").arg(kTitleWidth).arg(kTitleHeight), "-f", "rawvideo", "-pix_fmt", "gray", "-"});
}

int lumaPictureCount(const QByteArray& luma)
{
    return int(luma.size() / (kTitleWidth * kTitleHeight));
}

double picturePsnr(const QByteArray& a, int i, const QByteArray& b, int j)
{
    const int size = kTitleWidth * kTitleHeight;
    double sum = 0;
    for (int k = 0; k < size; ++k) {
        const double d = double(uchar(a[i * size + k])) - double(uchar(b[j * size + k]));
        sum += d * d;
    }
    return sum == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * size / sum);
}

double pictureMeanLuma(const QByteArray& luma, int i)
{
    const int size = kTitleWidth * kTitleHeight;
    double sum = 0;
    for (int k = 0; k < size; ++k)
        sum += uchar(luma[i * size + k]);
    return sum / size;
}

// ffprobe's start time of the file's first stream of that kind ("v" or "a"), in seconds.
double streamStartTime(const QString& file, const char* kind)
{
    const QByteArray out = timingToolOutput({"-v", "error", "-select_streams", QStringLiteral("%1:0").arg(QLatin1String(kind)),
                                       "-show_entries", "stream=start_time", "-of", "csv=p=0", file},
                                      QStringLiteral("ffprobe"));
    // The first cell of the first line: a video stream's side data may follow.
    return out.trimmed().split('\n').value(0).split(',').value(0).trimmed().toDouble();
}

// The shown times of the file's first video stream's frames as ffprobe gives them, in seconds, sorted.
std::vector<double> shownTimes(const QString& file)
{
    const QByteArray out = timingToolOutput({"-v", "error", "-select_streams", "v:0", "-show_entries", "frame=pts_time",
                                       "-of", "csv=p=0", file},
                                      QStringLiteral("ffprobe"));
    std::vector<double> times;
    for (const QByteArray& line : out.split('\n'))
        if (!line.trimmed().isEmpty())
            times.push_back(line.trimmed().split(',').value(0).toDouble());
    std::sort(times.begin(), times.end());
    return times;
}

// How long the frames play: from the first shown time to the last, and the last frame as long as the
// one before it. Seconds; 0 when fewer than two frames are read.
double shownSpan(const std::vector<double>& times)
{
    if (times.size() < 2)
        return 0;
    return times.back() + (times.back() - times[times.size() - 2]) - times.front();
}

} // namespace

TEST_F(MovieTimingScenario, LateSoundVaryingFrameTimesAndAnEditListReachTheDiscWhole)
{
    // 3.5 s of picture; 1 s of a 1 kHz tone starting 2 s in.
    const QString late = makeMovie("late.mp4", {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30:duration=3.5",
                                                "-itsoffset", "2", "-f", "lavfi", "-i",
                                                "sine=frequency=1000:sample_rate=48000:duration=1", "-c:v", "libx264",
                                                "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"});
    // 45 frames at 30 fps, then 15 at 15 fps: 2.5 s.
    const QString varying = makeMovie(
        "varying.mp4", {"-f", "lavfi", "-i",
                        "testsrc2=size=320x240:rate=30,settb=1/90000,setpts='if(lt(N,45),N/30,1.5+(N-45)/15)/TB'",
                        "-frames:v", "60", "-fps_mode", "passthrough", "-enc_time_base", "1/90000", "-c:v", "libx264",
                        "-preset", "veryfast", "-pix_fmt", "yuv420p", "-video_track_timescale", "90000"});
    // 2 s with sound, a key frame each second, cut at 0.5 s by stream copy.
    const QString whole = makeMovie("whole.mp4", {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30:duration=2", "-f",
                                                  "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=2",
                                                  "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-g",
                                                  "30", "-c:a", "aac"});
    const QString cut = makeMovie("cut.mp4", {"-ss", "0.5", "-i", whole, "-c", "copy"});
    // 2 s of frames a few milliseconds off 30 fps, two B-frames between references, in tracks of 90,000
    // units a second (the packets carry no durations) and of 600 (FFmpeg gives each packet one unit).
    const auto jitteredMovie = [&](const char* name, const QString& units) {
        return makeMovie(name, {"-f", "lavfi", "-i",
                                QStringLiteral("testsrc2=size=320x240:rate=30,settb=1/%1,setpts='(N/30+0.004*sin(7*N))/TB'").arg(units),
                                "-frames:v", "60", "-fps_mode", "vfr", "-enc_time_base", "1/" + units, "-c:v", "libx264",
                                "-preset", "veryfast", "-bf", "2", "-g", "15", "-pix_fmt", "yuv420p",
                                "-video_track_timescale", units});
    };
    const QString jittered = jitteredMovie("jittered.mp4", QStringLiteral("90000"));
    const QString jittered600 = jitteredMovie("jittered600.mp4", QStringLiteral("600"));
    // 240 frames: 90 at 30 fps, 90 at 24, 60 at 15; 10.75 s.
    const QString stepped = makeMovie(
        "stepped.mp4", {"-f", "lavfi", "-i",
                        "testsrc2=size=320x240:rate=30,settb=1/90000,"
                        "setpts='if(lt(N,90),N/30,if(lt(N,180),3+(N-90)/24,6.75+(N-180)/15))/TB'",
                        "-frames:v", "240", "-fps_mode", "passthrough", "-enc_time_base", "1/90000", "-c:v", "libx264",
                        "-preset", "veryfast", "-bf", "2", "-g", "15", "-pix_fmt", "yuv420p", "-video_track_timescale", "90000"});
    ASSERT_FALSE(HasFatalFailure());

    // The fixtures hold what the cases need: the sound starts late; the varying movie's packets carry
    // no durations; the cut movie holds packets its edit list leaves out.
    EXPECT_NEAR(streamStartTime(late, "a") - streamStartTime(late, "v"), 2.0, 0.05);
    const QByteArray durations = timingToolOutput({"-v", "error", "-select_streams", "v:0", "-show_entries",
                                             "packet=duration", "-of", "csv=p=0", varying},
                                            QStringLiteral("ffprobe"));
    EXPECT_TRUE(durations.contains("N/A")) << durations.left(200).toStdString();
    const QByteArray counts = timingToolOutput({"-v", "error", "-count_frames", "-count_packets", "-select_streams", "v:0",
                                          "-show_entries", "stream=nb_read_frames,nb_read_packets", "-of", "csv=p=0", cut},
                                         QStringLiteral("ffprobe"));
    const QList<QByteArray> cells = counts.trimmed().split(',');
    ASSERT_EQ(cells.size(), 2) << counts.toStdString();
    EXPECT_LT(cells[0].toInt(), cells[1].toInt()) << "frames, packets: " << counts.toStdString();
    // The jitter is in the file (a time base of whole frames would round it away): frame 1 is
    // 0.004 sin 7 s, about 2.6 ms, late.
    const std::vector<double> jitteredTimes = shownTimes(jittered);
    ASSERT_GE(jitteredTimes.size(), 2u);
    EXPECT_NEAR(jitteredTimes[1] - jitteredTimes[0], 1.0 / 30 + 0.004 * std::sin(7.0), 0.0005);
    const QByteArray units = timingToolOutput({"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=duration",
                                         "-of", "csv=p=0", jittered600},
                                        QStringLiteral("ffprobe"));
    EXPECT_TRUE(units.startsWith("1\n")) << units.left(40).toStdString();

    QTemporaryDir target;
    buildDisc({late, varying, cut, jittered, stepped, jittered600}, target.path());
    ASSERT_FALSE(HasFatalFailure());
    const auto vob = [&](int titleSet) { return target.filePath(QStringLiteral("VIDEO_TS/VTS_%1_1.VOB").arg(titleSet, 2, 10, QLatin1Char('0'))); };

    {
        SCOPED_TRACE("the late sound");
        const QString disc = vob(1);
        const QByteArray sound = timingToolOutput({"-v", "error", "-i", disc, "-map", "0:a:0", "-f", "s16le", "-ac", "1", "-ar",
                                             QString::number(kSoundRate), "-"});
        ASSERT_FALSE(sound.isEmpty());
        const auto* samples = reinterpret_cast<const int16_t*>(sound.constData());
        const int64_t count = sound.size() / 2;
        // Times from the title's first picture.
        const double lead = streamStartTime(disc, "a") - streamStartTime(disc, "v");
        const auto rms = [&](double from, double to) {
            const int64_t a = std::max<int64_t>(0, std::llround((from - lead) * kSoundRate));
            const int64_t b = std::min<int64_t>(count, std::llround((to - lead) * kSoundRate));
            double sum = 0;
            for (int64_t i = a; i < b; ++i)
                sum += double(samples[i]) * samples[i];
            return b > a ? std::sqrt(sum / double(b - a)) : -1.0;
        };
        EXPECT_GE(lead + double(count) / kSoundRate, 2.95) << "the sound on the disc ends at " << lead + double(count) / kSoundRate << " s";
        EXPECT_LT(rms(0.05, 1.9), 30.0) << "silence before the sound";
        // The tone (an eighth of full scale as ffmpeg's sine source makes it: an RMS of about 2,000
        // once mixed to one channel) in every tenth of a second from 2.05 s to 2.95 s.
        for (double t = 2.05; t < 2.9; t += 0.1)
            EXPECT_GT(rms(t, t + 0.05), 1000.0) << "at " << t << " s";
    }
    {
        SCOPED_TRACE("the varying frame times");
        const QByteArray source = lumaPictures(varying);
        const QByteArray disc = lumaPictures(vob(2));
        ASSERT_EQ(lumaPictureCount(source), 60);
        // 2.5 s of pictures at 30000/1001 is 75 pictures.
        EXPECT_GE(lumaPictureCount(disc), 74);
        ASSERT_GE(lumaPictureCount(disc), 2);
        const int last = lumaPictureCount(disc) - 1;
        const double same = picturePsnr(disc, last, source, 59), before = picturePsnr(disc, last, source, 58);
        EXPECT_GT(same, before + 3.0) << "the title's last picture against the movie's last (" << same
                                      << " dB) and the one before it (" << before << " dB)";
    }
    {
        SCOPED_TRACE("the edit list");
        const QByteArray source = lumaPictures(cut);
        const QByteArray disc = lumaPictures(vob(3));
        ASSERT_GE(lumaPictureCount(source), 40);
        ASSERT_GE(lumaPictureCount(disc), 5);
        EXPECT_EQ(lumaPictureCount(disc), lumaPictureCount(source)) << "pictures on the disc and in the movie as it plays";
        EXPECT_GT(pictureMeanLuma(disc, 0), 40.0) << "the title starts with a black picture";
        for (int i = 0; i < 5; ++i)
            EXPECT_GT(picturePsnr(disc, i, source, i), 35.0) << "picture " << i;
    }
    for (const auto& [titleSet, movie, frames] : {std::tuple{4, jittered, 60}, std::tuple{5, stepped, 240}, std::tuple{6, jittered600, 60}}) {
        SCOPED_TRACE(movie.toStdString());
        const QByteArray source = lumaPictures(movie);
        const QByteArray disc = lumaPictures(vob(titleSet));
        ASSERT_EQ(lumaPictureCount(source), frames);
        const double span = shownSpan(shownTimes(movie));
        ASSERT_GT(span, 1.5);
        EXPECT_NEAR(lumaPictureCount(disc), span * 30000.0 / 1001.0, 1.0) << "the movie plays " << span << " s";
        ASSERT_GE(lumaPictureCount(disc), 2);
        const int last = lumaPictureCount(disc) - 1;
        const double same = picturePsnr(disc, last, source, frames - 1), before = picturePsnr(disc, last, source, frames - 2);
        EXPECT_GT(same, before + 3.0) << "the title's last picture against the movie's last (" << same
                                      << " dB) and the one before it (" << before << " dB)";
    }
}
