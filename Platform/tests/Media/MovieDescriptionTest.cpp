// Descriptions of movie files kept for the process: an unchanged file is read once, whatever path
// names it; a changed one is read again, even when its size and modification time were put back; a
// reader of a kept file starts from its probe and shows the frames a probing reader shows.
#include "MediaFolderSuite.h"

#include "Media/MovieFile.h"
#include "Media/VideoFrameReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

#include <gtest/gtest.h>

using namespace TestFixtures;

namespace {

constexpr int64_t kDescribedFrame = 900900; // one frame at 29.97 in 27 MHz units

// A mono 16-bit WAV tone without encoder tags: 1 s at 48 kHz and 2 s at 24 kHz are the same size.
bool makeDescribedTone(const QString& path, int rate, int seconds)
{
    return runFfmpeg({"-f", "lavfi", "-i", QStringLiteral("sine=f=440:r=%1:d=%2").arg(rate).arg(seconds), "-c:a",
                      "pcm_s16le", "-ac", "1", "-bitexact", "-fflags", "+bitexact", path});
}

struct timespec describedModifiedAt(const QString& path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mtim;
}

int32_t describedSoundRate(const Platform::MovieDescription& d)
{
    for (const Platform::MovieTrack& t : d.tracks)
        if (t.mediaType == Platform::fourCC("soun"))
            return t.sampleRate;
    return 0;
}

// A 2 s film (48 frames) in an MPEG-2 program stream, soft-telecined to 29.97 as a DVD's film is: the
// stream's header says 29.97 and interlaced, its pictures are progressive and repeat a field in the 3:2
// pattern (top first and repeated, bottom first, bottom first and repeated, top first), so that its
// frames last two fields or three.
bool makeSoftTelecinedFilm(const QString& path)
{
    const QString stream = path + QStringLiteral(".m2v");
    if (!runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=24000/1001:duration=2", "-c:v", "mpeg2video",
                    "-q:v", "3", "-bf", "0", "-g", "12", "-f", "mpeg2video", stream}))
        return false;
    QFile file(stream);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    auto* b = reinterpret_cast<uint8_t*>(bytes.data());
    int pictures = 0;
    for (qsizetype i = 0; i + 8 < bytes.size(); ++i) {
        if (b[i] != 0 || b[i + 1] != 0 || b[i + 2] != 1)
            continue;
        if (b[i + 3] == 0xB3) {
            b[i + 7] = uint8_t((b[i + 7] & 0xF0) | 4); // frame_rate_code 29.97
        } else if (b[i + 3] == 0xB5 && b[i + 4] >> 4 == 1) {
            b[i + 5] &= uint8_t(~0x08); // progressive_sequence 0
        } else if (b[i + 3] == 0xB5 && b[i + 4] >> 4 == 8) {
            // top_field_first, frame_pred_frame_dct, repeat_first_field, chroma_420_type; progressive_frame
            static constexpr bool kTopFirst[4] = {true, false, false, true}, kRepeated[4] = {true, false, true, false};
            const int k = pictures++ % 4;
            b[i + 7] = uint8_t((b[i + 7] & ~0x82) | (kTopFirst[k] ? 0x80 : 0) | (kRepeated[k] ? 0x02 : 0) | 0x41);
            b[i + 8] |= 0x80;
        }
    }
    if (pictures != 48 || !file.seek(0) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return runFfmpeg({"-fflags", "+genpts", "-f", "mpegvideo", "-i", stream, "-c", "copy", "-f", "vob", path});
}

// The file described, and its first track that is not sound (none when the file is not described).
const Platform::MovieTrack* describedPictures(const QString& path, Platform::MovieDescription& description)
{
    if (Platform::describeMovieFile(path, description) != 0)
        return nullptr;
    for (const Platform::MovieTrack& t : description.tracks)
        if (t.mediaType != Platform::fourCC("soun"))
            return &t;
    return nullptr;
}

// The files are written once and left to settle.
class MovieDescriptions : public MediaFolderSuite<MovieDescriptions, true> {
public:
    static void makeFiles()
    {
        ASSERT_TRUE(makeDescribedTone(path("tone.wav"), 48000, 1));
        ASSERT_TRUE(makeDescribedTone(path("other.wav"), 24000, 2));
        ASSERT_TRUE(makeIndexMovie(path("idx.mp4")));
    }

protected:
    void SetUp() override { Platform::forgetMovieDescriptions(); }
};

} // namespace

TEST_F(MovieDescriptions, AnUnchangedFileIsReadOnceAndAChangedOneAgain)
{
    const QString movie = path("tone.wav");
    const QByteArray replacement = readFile(path("other.wav"));
    ASSERT_EQ(QFileInfo(movie).size(), replacement.size());
    ASSERT_NE(readFile(movie), replacement);

    // Settled: read once, then kept, under any path naming the file.
    Platform::MovieDescription first;
    uint64_t reads = Platform::movieDescriptionsRead();
    ASSERT_EQ(Platform::describeMovieFile(movie, first), 0);
    EXPECT_EQ(Platform::movieDescriptionsRead(), reads + 1);
    EXPECT_EQ(describedSoundRate(first), 48000);
    reads = Platform::movieDescriptionsRead();
    const QString link = path("link.wav");
    ASSERT_TRUE(QFile::link(movie, link));
    const QString spelled = dir->path() + "/./tone.wav";
    for (const QString& name : {movie, link, spelled}) {
        SCOPED_TRACE(name.toStdString());
        Platform::MovieDescription again;
        ASSERT_EQ(Platform::describeMovieFile(name, again), 0);
        EXPECT_EQ(again.path, name);
        EXPECT_EQ(again.duration, first.duration);
        EXPECT_EQ(describedSoundRate(again), 48000);
    }
    EXPECT_EQ(Platform::movieDescriptionsRead(), reads);

    // Rewritten in place with a file of the same size, its modification time put back (as a copy that
    // keeps times makes it): the same inode, size and time, only its change time tells.
    const struct timespec before = describedModifiedAt(movie);
    ASSERT_TRUE(writeFile(movie, replacement));
    const struct timespec times[2] = {before, before};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(movie).constData(), times, 0), 0);
    ASSERT_EQ(QFileInfo(movie).size(), replacement.size());
    Platform::MovieDescription changed;
    ASSERT_EQ(Platform::describeMovieFile(link, changed), 0);
    EXPECT_EQ(Platform::movieDescriptionsRead(), reads + 1);
    EXPECT_EQ(describedSoundRate(changed), 24000);
    EXPECT_EQ(changed.duration, 2 * changed.timeScale);

    // Just written, it may change again within the timestamps' granularity: read every time.
    ASSERT_EQ(Platform::describeMovieFile(movie, changed), 0);
    EXPECT_EQ(Platform::movieDescriptionsRead(), reads + 2);
    EXPECT_EQ(describedSoundRate(changed), 24000);

    // A file that went is no movie, whatever was kept of it.
    ASSERT_TRUE(QFile::remove(movie));
    Platform::MovieDescription gone;
    EXPECT_EQ(Platform::describeMovieFile(movie, gone), Platform::kMovieFileNotFound);
}

TEST_F(MovieDescriptions, AReaderOfAKeptFileStartsFromItsProbeAndShowsTheSameFrames)
{
    // The index movie has B frames and open GOPs: a reader that took the decoder's delay or the
    // stream's times from anything but the probe would show frames out of their places.
    const QString movie = path("idx.mp4");
    auto planes = [](Platform::VideoFrameReader& reader, int64_t time) {
        std::vector<uint8_t> bytes(64 * 48 * 3 / 2);
        EXPECT_TRUE(reader.frameAt(uint64_t(time), Platform::VideoFrameReader::PixelLayout::Y420, bytes.data(), 64,
                                   64, 48, false, nullptr));
        return bytes;
    };
    const uint64_t reused = Platform::movieProbesReused();
    auto probed = Platform::VideoFrameReader::open(movie, nullptr, 0);
    ASSERT_TRUE(probed);
    EXPECT_EQ(Platform::movieProbesReused(), reused);

    Platform::MovieDescription description;
    ASSERT_EQ(Platform::describeMovieFile(movie, description), 0);
    auto kept = Platform::VideoFrameReader::open(movie, nullptr, 0);
    ASSERT_TRUE(kept);
    EXPECT_EQ(Platform::movieProbesReused(), reused + 1);
    EXPECT_EQ(kept->width(), probed->width());
    EXPECT_EQ(kept->height(), probed->height());
    EXPECT_EQ(kept->duration(), probed->duration());
    EXPECT_EQ(kept->frameDuration(), probed->frameDuration());
    EXPECT_EQ(kept->fieldOrder(), probed->fieldOrder());
    EXPECT_EQ(kept->hasAlpha(), probed->hasAlpha());
    for (const int frame : {0, 1, 2, 13, 11, 39, 24, 0}) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(planes(*kept, frame * kDescribedFrame), planes(*probed, frame * kDescribedFrame));
    }

    // A reader that asks for the best stream probes: the choice counts the frames a probe decoded.
    auto best = Platform::VideoFrameReader::open(movie, nullptr);
    ASSERT_TRUE(best);
    EXPECT_EQ(Platform::movieProbesReused(), reused + 1);
}

TEST_F(MovieDescriptions, AnMpegVideoInAnAviLastsAllItsFrames)
{
    // The .avi gives display times to the first packet only: the track still runs to its last frame's
    // end (it lasted one frame, and the rest of the movie drew nothing).
    const QString movie = path("mpeg1.avi");
    ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=352x240:rate=30000/1001", "-f", "lavfi", "-i",
                           "sine=sample_rate=44100", "-t", "2", "-c:v", "mpeg1video", "-b:v", "1150k", "-c:a", "mp2",
                           movie}));
    Platform::MovieDescription description;
    const Platform::MovieTrack* video = describedPictures(movie, description);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->sampleCount, 60);
    ASSERT_GT(video->mediaTimeScale, 0);
    EXPECT_NEAR(double(video->mediaDuration) / video->mediaTimeScale, 60 * 1001 / 30000.0, 1e-6);
    EXPECT_NEAR(double(video->duration) / description.timeScale, 60 * 1001 / 30000.0, 1e-3);
}

TEST_F(MovieDescriptions, AStreamsDeclaredRateIsKept)
{
    // ffmpeg's .avi of MPEG-4 part 2 with MP3 holds an empty chunk in its second place (a dropped frame):
    // 24 frames over 25 ticks, its clock 24000/1001 all the same. Matroska stamps a film to the
    // millisecond (a second of it is 24 frames over 1.000 s, two 48 over
    // 2.001 s): its rate is the one it declares, as the QuickTime family's is. Frames at varying times,
    // whose average is not the rate their stamps are counted in, declare none.
    const QString varying = QStringLiteral("setpts='N/30/TB+gte(N\\,10)*0.2/TB+gte(N\\,20)*0.33/TB'");
    const struct {
        const char* file;
        const char* rate;
        QStringList coding;
        int64_t samples;
        int num, den; // the declared rate, 0/0 for none
        int seconds = 1;
        QString filter = {};
    } movies[] = {
        {"film mp3.avi", "24000/1001", {"-c:v", "mpeg4", "-c:a", "libmp3lame"}, 24, 24000, 1001},
        {"film pcm.avi", "24000/1001", {"-c:v", "mpeg4", "-c:a", "pcm_s16le"}, 24, 24000, 1001},
        {"pal.avi", "25", {"-c:v", "mpeg4", "-c:a", "libmp3lame"}, 25, 25, 1},
        {"film.mp4", "24000/1001", {"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"}, 24, 24000, 1001},
        {"film.mkv", "24000/1001", {"-c:v", "libx264", "-preset", "ultrafast", "-an"}, 24, 24000, 1001},
        {"film aac.mkv", "24000/1001", {"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"}, 48, 24000, 1001, 2},
        {"film.webm", "24000/1001", {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-an"}, 24, 24000, 1001},
        {"24.mkv", "24", {"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"}, 24, 24, 1},
        {"varying.mp4", "30", {"-c:v", "libx264", "-preset", "ultrafast", "-fps_mode", "passthrough", "-an"}, 20, 0, 0, 1, varying},
    };
    for (const auto& m : movies) {
        SCOPED_TRACE(m.file);
        const QString movie = path(m.file);
        const QString source = QStringLiteral("testsrc2=size=160x120:rate=") + m.rate
                               + (m.filter.isEmpty() ? QString() : QStringLiteral(",") + m.filter);
        ASSERT_TRUE(runFfmpeg(QStringList{"-f", "lavfi", "-i", source, "-f", "lavfi", "-i", "sine=sample_rate=48000",
                                          "-t", QString::number(m.seconds)} +
                              m.coding + QStringList{movie}));
        Platform::MovieDescription description;
        ASSERT_EQ(Platform::describeMovieFile(movie, description), 0);
        const Platform::MovieTrack* video = nullptr;
        for (const Platform::MovieTrack& t : description.tracks)
            if (t.mediaType == Platform::fourCC("vide"))
                video = &t;
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(video->sampleCount, m.samples);
        EXPECT_EQ(video->declaredRateNum, m.num);
        EXPECT_EQ(video->declaredRateDen, m.den);
    }
}

TEST_F(MovieDescriptions, AMatroskaMoviesPicturesStartItAfterItsSoundsEncoderDelay)
{
    // Matroska keeps no record of an AAC or MP3 encoder's priming: FFmpeg's muxer starts the sound at 0
    // and the pictures that long later (21 ms, 23 ms). The pictures start the movie, at 29.97 and at 60
    // (a lead longer than half a picture); pictures that start later than that, or after PCM sound by
    // more than half a picture, keep their start.
    const struct {
        const char* file;
        const char* rate;
        const char* videoLate; // the pictures' own delay (ffmpeg's -itsoffset)
        QStringList sound;
        double offset; // the video track's start in the movie, in seconds (0 or at least this)
    } movies[] = {
        {"aac 2997.mkv", "30000/1001", "0", {"-c:a", "aac"}, 0},
        {"mp3 2997.mkv", "30000/1001", "0", {"-c:a", "libmp3lame"}, 0},
        {"aac 60.mkv", "60", "0", {"-c:a", "aac"}, 0},
        {"aac late.mkv", "30000/1001", "0.1", {"-c:a", "aac"}, 0.1},
        {"pcm late.mkv", "30000/1001", "0.03", {"-c:a", "pcm_s16le"}, 0.025},
    };
    for (const auto& m : movies) {
        SCOPED_TRACE(m.file);
        const QString movie = path(m.file);
        QStringList arguments{"-itsoffset", m.videoLate, "-f", "lavfi", "-i",
                              QStringLiteral("testsrc2=size=64x48:rate=%1").arg(m.rate), "-f", "lavfi", "-i",
                              "sine=sample_rate=48000", "-t", "1", "-c:v", "libx264", "-pix_fmt", "yuv420p"};
        ASSERT_TRUE(runFfmpeg(arguments + m.sound + QStringList{movie}));
        Platform::MovieDescription description;
        ASSERT_EQ(Platform::describeMovieFile(movie, description), 0);
        ASSERT_GT(description.timeScale, 0);
        const Platform::MovieTrack* video = nullptr;
        for (const Platform::MovieTrack& t : description.tracks)
            if (t.mediaType == Platform::fourCC("vide"))
                video = &t;
        ASSERT_NE(video, nullptr);
        const double start = double(video->offset) / description.timeScale;
        if (m.offset == 0)
            EXPECT_EQ(video->offset, 0);
        else
            EXPECT_GE(start, m.offset);
    }
}

TEST_F(MovieDescriptions, TheFramesOfAStreamWithoutACountAreTheFramesItsTimesSpan)
{
    // 2 s at 29.97 (60 frames). A Matroska file's header gives the segment's length, which a file cut
    // short keeps; a program or transport stream gives each picture its stamp, so its first and last
    // (the last from the file's end, as far as it goes) span its frames, whatever lies between them.
    // Sound that lasts longer than the pictures is not the pictures' length. Nothing is declared by an
    // elementary stream (its later stamps are guesses), a Matroska file written as it was made, nor a
    // stream joined to one whose stamps run 30 s later, nor a Matroska stream whose frames come at
    // varying times. A soft-telecined film's frames are counted at
    // their own lengths, not at its stream's rate.
    enum class Spoil { None, CutAt60, ZeroedMiddle, JoinedLater };
    const QStringList h264{"-c:v", "libx264", "-preset", "ultrafast", "-g", "15", "-pix_fmt", "yuv420p"};
    const struct {
        const char* file;
        QStringList coding;
        Spoil spoil;
        int64_t declared;
        bool longerSound = false;
        bool varying = false; // frames at varying times
    } movies[] = {
        {"whole.mkv", h264, Spoil::None, 60},
        {"cut.mkv", h264, Spoil::CutAt60, 60},
        {"sound longer.mkv", h264 + QStringList{"-c:a", "aac"}, Spoil::None, 60, true},
        {"sound longer cut.mkv", h264 + QStringList{"-c:a", "aac"}, Spoil::CutAt60, 90, true},
        {"live.mkv", h264 + QStringList{"-live", "1"}, Spoil::CutAt60, 0},
        {"varying.mkv", h264 + QStringList{"-fps_mode", "passthrough"}, Spoil::None, 0, false, true},
        {"whole.mpg", {"-c:v", "mpeg2video", "-q:v", "3", "-g", "15", "-f", "vob"}, Spoil::None, 60},
        {"zeroed.mpg", {"-c:v", "mpeg2video", "-q:v", "3", "-g", "15", "-f", "vob"}, Spoil::ZeroedMiddle, 60},
        {"whole.m2ts", h264 + QStringList{"-mpegts_m2ts_mode", "1"}, Spoil::None, 60},
        {"zeroed.ts", h264, Spoil::ZeroedMiddle, 60},
        {"joined.ts", h264, Spoil::JoinedLater, 0},
        {"elementary.m1v", {"-c:v", "mpeg1video", "-q:v", "3"}, Spoil::None, 0},
        {"elementary.h264", h264, Spoil::None, 0},
    };
    for (const auto& m : movies) {
        SCOPED_TRACE(m.file);
        const QString movie = path(m.file);
        QStringList arguments{"-f", "lavfi", "-i",
                              QStringLiteral("testsrc2=size=160x120:rate=30000/1001:duration=2") +
                                  (m.varying ? QStringLiteral(",setpts='N/30/TB+gte(N\\,10)*0.2/TB+gte(N\\,20)*0.33/TB'")
                                             : QString())};
        if (m.longerSound)
            arguments << "-f" << "lavfi" << "-i" << "sine=sample_rate=48000:duration=3";
        ASSERT_TRUE(runFfmpeg(arguments + m.coding + QStringList{movie}));
        QFile file(movie);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const qint64 size = file.size();
        if (m.spoil == Spoil::CutAt60)
            ASSERT_TRUE(file.resize(size * 60 / 100));
        if (m.spoil == Spoil::ZeroedMiddle) {
            ASSERT_TRUE(file.seek(size * 40 / 100));
            ASSERT_EQ(file.write(QByteArray(int(size * 30 / 100), '\0')), size * 30 / 100);
        }
        if (m.spoil == Spoil::JoinedLater) {
            const QString later = path("later.ts");
            ASSERT_TRUE(runFfmpeg(arguments + m.coding + QStringList{"-output_ts_offset", "30", later}));
            QFile second(later);
            ASSERT_TRUE(second.open(QIODevice::ReadOnly));
            ASSERT_TRUE(file.seek(size));
            ASSERT_EQ(file.write(second.readAll()), second.size());
        }
        file.close();
        Platform::MovieDescription description;
        const Platform::MovieTrack* video = describedPictures(movie, description);
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(video->declaredFrameCount, m.declared);
        if (m.spoil == Spoil::CutAt60 || m.spoil == Spoil::ZeroedMiddle)
            EXPECT_LT(video->sampleCount, 60) << "the spoiled file holds fewer frames than it declares";
    }
    // A film soft-telecined to 29.97 spans 2 s of a stream of 29.97 with its 48 frames.
    const QString film = path("film.mpg");
    ASSERT_TRUE(makeSoftTelecinedFilm(film));
    Platform::MovieDescription description;
    const Platform::MovieTrack* video = describedPictures(film, description);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->sampleCount, 48);
    EXPECT_EQ(video->declaredFrameCount, 48);
}
