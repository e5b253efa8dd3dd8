// The movie calls the pipeline's movie sources rely on: files by reference, movies bound to threads,
// track ids and media types, the rate, and the next sample times, checked against ffprobe.
#include "../Media/MediaFixtures.h"

#include "Pellador/Vimo.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

using Platform::fourCC;

namespace {

// Packet presentation times of the video stream as ffprobe reads them (those of key frames alone with
// keysOnly), sorted.
std::vector<int64_t> probedVideoTimes(const QString& path, bool keysOnly = false)
{
    QProcess probe;
    probe.start("ffprobe",
                { "-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts,flags", "-of", "csv=p=0", path });
    probe.waitForFinished(60000);
    std::vector<int64_t> times;
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        if (fields.size() >= 2 && (!keysOnly || fields[1].contains('K')))
            times.push_back(fields[0].toLongLong());
    }
    std::sort(times.begin(), times.end());
    return times;
}

} // namespace

TEST(PelladorVimo, MovieSourceCallsOverAFileWithReorderedFrames)
{
    ASSERT_TRUE(TestFixtures::haveFfmpeg());
    QTemporaryDir dir;
    const QString path = dir.filePath("clip.mov");
    // B-frames: decode order differs from display order, which the sample times must follow.
    ASSERT_TRUE(TestFixtures::runFfmpeg({ "-f", "lavfi", "-i", "testsrc=s=32x32:r=25:d=0.4", "-f", "lavfi", "-i",
                                          "sine=r=48000:d=0.4", "-c:v", "mpeg4", "-bf", "2", "-g", "4", "-c:a", "pcm_s16le",
                                          path }));
    EXPECT_EQ(QAVVimoEnterMoviesOnThread(0), 0);

    QAVVimoMovieFileRef reference = nullptr;
    EXPECT_EQ(QAVVimoOpenMovieFile(dir.filePath("none.mov"), &reference, kQAVVimoReadPermission), -43);
    EXPECT_EQ(QAVVimoOpenMovieFile(path, &reference, 3), -50);
    ASSERT_EQ(QAVVimoOpenMovieFile(path, &reference, kQAVVimoReadPermission), 0);
    QAVVimoMovie movie = nullptr;
    ASSERT_EQ(QAVVimoNewMovieFromFile(&movie, reference, nullptr, nullptr, 0x801, nullptr), 0);
    EXPECT_EQ(QAVVimoCloseMovieFile(reference), 0);

    // Bound to this thread; another thread cannot take it until it is let go.
    bool here = false, any = false;
    ASSERT_EQ(QAVVimoGetMovieThreadAttachState(movie, &here, &any), 0);
    EXPECT_TRUE(here && any);
    int16_t elsewhere = 0;
    std::thread([&] {
        bool h = true, a = false;
        QAVVimoGetMovieThreadAttachState(movie, &h, &a);
        EXPECT_FALSE(h);
        EXPECT_TRUE(a);
        elsewhere = QAVVimoAttachMovieToCurrentThread(movie);
    }).join();
    EXPECT_EQ(elsewhere, -50);
    ASSERT_EQ(QAVVimoDetachMovieFromCurrentThread(movie), 0);
    std::thread([&] {
        EXPECT_EQ(QAVVimoEnterMoviesOnThread(1), 0);
        elsewhere = QAVVimoAttachMovieToCurrentThread(movie);
        QAVVimoDetachMovieFromCurrentThread(movie);
        EXPECT_EQ(QAVVimoExitMoviesOnThread(), 0);
        EXPECT_EQ(QAVVimoExitMoviesOnThread(), -50); // calls balance
    }).join();
    EXPECT_EQ(elsewhere, 0);
    ASSERT_EQ(QAVVimoAttachMovieToCurrentThread(movie), 0);

    // Tracks: ids from the file, media types.
    ASSERT_EQ(QAVVimoGetMovieTrackCount(movie), 2);
    QAVVimoTrack video = QAVVimoGetMovieIndTrack(movie, 1), sound = QAVVimoGetMovieIndTrack(movie, 2);
    EXPECT_EQ(QAVVimoGetTrackID(video), 1);
    EXPECT_EQ(QAVVimoGetTrackID(sound), 2);
    uint32_t type = 0;
    ASSERT_EQ(QAVVimoGetMediaHandlerDescription(QAVVimoGetTrackMedia(video), &type), 0);
    EXPECT_EQ(type, fourCC("vide"));
    ASSERT_EQ(QAVVimoGetMediaHandlerDescription(QAVVimoGetTrackMedia(sound), &type), 0);
    EXPECT_EQ(type, fourCC("soun"));
    EXPECT_EQ(QAVVimoGetMediaHandlerDescription(nullptr, &type), -50);

    QAVVimoSetMovieRate(movie, 0);
    EXPECT_EQ(QAVVimoGetMovieRate(movie), 0);
    QAVVimoSetMoviePlayHints(movie, 0x100100, 0x100100);
    EXPECT_EQ(QAVVimoLoadMovieIntoRam(movie, 0, QAVVimoGetMovieDuration(movie), kQAVVimoLoadForcesLoad), 0);

    // Next sample times against ffprobe's packet times (the movie's scale is the video's here).
    std::vector<int64_t> probed = probedVideoTimes(path);
    ASSERT_EQ(probed.size(), 10u);
    for (int64_t& t : probed)
        t -= probed.front();
    const std::vector<uint32_t> visual = { fourCC("vide") };
    QAVVimoMedia media = QAVVimoGetTrackMedia(video);
    ASSERT_EQ(QAVVimoGetMediaTimeScale(media), QAVVimoGetMovieTimeScale(movie));
    for (size_t i = 0; i + 1 < probed.size(); ++i) {
        EXPECT_EQ(QAVVimoGetMovieNextInterestingTime(movie, kQAVVimoNextTimeMediaSample, visual, probed[i], 1), probed[i + 1]);
        EXPECT_EQ(QAVVimoGetMediaNextInterestingTime(media, kQAVVimoNextTimeMediaSample, probed[i + 1], -1), probed[i]);
    }
    EXPECT_EQ(QAVVimoGetMovieNextInterestingTime(movie, kQAVVimoNextTimeMediaSample, visual, probed.back(), 1), -1);
    EXPECT_EQ(QAVVimoGetMediaNextInterestingTime(media, kQAVVimoNextTimeMediaSample, 0, -1), -1);
    EXPECT_EQ(QAVVimoGetMediaNextInterestingTime(media, kQAVVimoNextTimeMediaSample | kQAVVimoNextTimeEdgeOK,
                                                 probed[3], 1),
              probed[3]);
    EXPECT_EQ(QAVVimoGetMovieNextInterestingTime(movie, kQAVVimoNextTimeMediaSample, visual, probed[1] + 1, 1), probed[2]);
    // Key frames alone, at their display times (a key frame shown after the frames decoded before it).
    std::vector<int64_t> keys = probedVideoTimes(path, true);
    ASSERT_EQ(keys.size(), 3u);
    const int64_t first = probedVideoTimes(path).front();
    for (int64_t& t : keys)
        t -= first;
    const uint32_t sync = kQAVVimoNextTimeSyncSample;
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        EXPECT_EQ(QAVVimoGetMovieNextInterestingTime(movie, sync, visual, keys[i], 1), keys[i + 1]);
        EXPECT_EQ(QAVVimoGetMovieNextInterestingTime(movie, sync | kQAVVimoNextTimeEdgeOK, visual, keys[i + 1] - 1, -1),
                  keys[i]);
        EXPECT_EQ(QAVVimoGetMediaNextInterestingTime(media, sync | kQAVVimoNextTimeEdgeOK, keys[i + 1], 1),
                  keys[i + 1]);
    }
    EXPECT_EQ(QAVVimoGetMovieNextInterestingTime(movie, sync, visual, keys.back(), 1), -1);
    // A disabled track is no longer interesting to the movie.
    QAVVimoSetTrackEnabled(movie, video, false);
    EXPECT_EQ(QAVVimoGetMovieNextInterestingTime(movie, kQAVVimoNextTimeMediaSample, visual, 0, 1), -1);

    QAVVimoDisposeMovie(movie);
    EXPECT_EQ(QAVVimoExitMoviesOnThread(), 0);
}
