#include "DVDUtils/EncodingBridge/MovieToYUV.h"
#include "CoreUtils/ImageUtils/PixelConversions.h"
#include "EncodingFixtures.h"
#include "Pellador/ImageCompression.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <mutex>
#include <thread>

using namespace EncodingFixtures;

namespace {

class MovieToYUVTest : public FixtureSuite<MovieToYUVTest> {
public:
    static bool makeFixtures()
    {
        // Frame N is grey with luma 16 + 3N: every delivered frame names its own index.
        return ffmpeg(lavfi("color=c=gray:s=64x48:r=30000/1001,format=yuv420p,geq=lum='16+3*N':cb=128:cr=128") +
                      QStringList{"-frames:v", "40", "-c:v", "libx264", "-qp", "0", "-bf", "2", "-g", "12",
                                  "-x264-params", "open-gop=1", path("idx.mp4")}) &&
               // 486 lines: the top six bright, the rest dark, so a cut shows which lines were kept.
               ffmpeg(lavfi("color=c=black:s=720x486:r=30000/1001,format=yuv420p,"
                            "geq=lum='if(lt(Y,6),235,60)':cb=128:cr=128") +
                      QStringList{"-frames:v", "2", "-c:v", "libx264", "-qp", "0", path("tall.mp4")}) &&
               // 4,800 frames of film (3 min 20 s) in a 90 kHz time scale, where frame starts are not whole
               // ticks: frame N's luma is 16 + 8 × (N mod 25).
               ffmpeg(lavfi("color=c=gray:s=64x48:r=24000/1001,format=yuv420p,geq=lum='16+8*mod(N,25)':cb=128:cr=128") +
                      QStringList{"-frames:v", "4800", "-c:v", "libx264", "-preset", "ultrafast", "-qp", "0",
                                  "-video_track_timescale", "90000", path("film.mp4")}) &&
               ffmpeg(lavfi("testsrc=s=64x48:r=25") +
                      QStringList{"-frames:v", "5", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-qp", "0",
                                  path("testsrc.mp4")}) &&
               // Opaque ARGB frames: no decoder output the '2vuy' world can take.
               ffmpeg(lavfi("testsrc=s=64x48:r=25,format=argb") +
                      QStringList{"-frames:v", "5", "-c:v", "qtrle", path("argb.mov")});
    }

    // ffmpeg's own '2vuy' bytes of the first frame, after the filters given.
    static QByteArray ffmpegUyvy(const QString& file, const QString& filters = QString())
    {
        QStringList arguments{"-hide_banner", "-loglevel", "error", "-i", file, "-frames:v", "1"};
        if (!filters.isEmpty())
            arguments << "-vf" << filters;
        QByteArray reference;
        if (!run("ffmpeg", arguments + QStringList{"-f", "rawvideo", "-pix_fmt", "uyvy422", "-"}, &reference))
            return {};
        return reference;
    }

    // PSNR of the luma and of the chroma bytes of two '2vuy' frames.
    static std::pair<double, double> psnr(const std::vector<uint8_t>& frame, const QByteArray& reference)
    {
        double lumaError = 0, chromaError = 0;
        for (size_t i = 0; i < frame.size(); ++i) {
            const double d = double(frame[i]) - uint8_t(reference[qsizetype(i)]);
            (i % 2 ? lumaError : chromaError) += d * d;
        }
        const double half = frame.size() / 2.0;
        return {10 * std::log10(255.0 * 255.0 / std::max(lumaError / half, 1e-9)),
                10 * std::log10(255.0 * 255.0 / std::max(chromaError / half, 1e-9))};
    }

    // Movie time of frame n of the 29.97 fixture.
    static int64_t timeOfFrame(const CMovieToYUV& converter, int n)
    {
        return int64_t(converter.GetMovieTimeScale()) * n * 1001 / 30000 + 1;
    }
    static int averageLuma(const std::vector<uint8_t>& frame)
    {
        int64_t sum = 0;
        for (size_t i = 1; i < frame.size(); i += 2)
            sum += frame[i];
        return int(sum / int64_t(frame.size() / 2));
    }

};

TEST_F(MovieToYUVTest, FramesAtRandomAndBackwardTimesMatchTheirIndex)
{
    CMovieToYUV converter(path("idx.mp4"), 64, 48, kGamma22);
    ASSERT_TRUE(converter.IsValid());
    EXPECT_FALSE(converter.VideoIsScaled());
    std::vector<uint8_t> frame(64 * 2 * 48);
    for (int n : {0, 17, 3, 39, 12, 11, 25, 24, 1}) {
        ASSERT_EQ(converter.MovieToYUV(timeOfFrame(converter, n), frame.data()), 0);
        EXPECT_NEAR(averageLuma(frame), 16 + 3 * n, 2) << n;
        EXPECT_NEAR(frame[0], 128, 2);
        EXPECT_NEAR(frame[2], 128, 2);
    }
}

TEST_F(MovieToYUVTest, TimeOutsideTheMovieGivesBlackNotTheLastFrame)
{
    CMovieToYUV converter(path("idx.mp4"), 64, 48, kGamma22);
    ASSERT_TRUE(converter.IsValid());
    std::vector<uint8_t> frame(64 * 2 * 48);
    for (int64_t time : {converter.GetMovieDuration() + 10, int64_t(-5)}) {
        ASSERT_EQ(converter.MovieToYUV(timeOfFrame(converter, 30), frame.data()), 0);
        ASSERT_GT(averageLuma(frame), 90);
        ASSERT_EQ(converter.MovieToYUV(time, frame.data()), 0);
        for (size_t i = 0; i < frame.size(); i += 2) {
            ASSERT_EQ(frame[i], 0x80) << i;
            ASSERT_EQ(frame[i + 1], 0x10) << i;
        }
    }
}

TEST_F(MovieToYUVTest, ExtraLinesOfATallSourceAreCutFromTheTop)
{
    CMovieToYUV converter(path("tall.mp4"), 720, 480, kGamma22);
    ASSERT_TRUE(converter.IsValid());
    EXPECT_FALSE(converter.VideoIsScaled());
    std::vector<uint8_t> frame(720 * 2 * 480);
    ASSERT_EQ(converter.MovieToYUV(1, frame.data()), 0);
    // Rows 6 to 485 of the source: no bright line survives, and ffmpeg's crop agrees.
    EXPECT_TRUE(converter.IsDirectYUV());
    for (int row : {0, 1, 5, 240, 479})
        EXPECT_NEAR(frame[size_t(row) * 1440 + 1], 60, 2) << row;
    const QByteArray reference = ffmpegUyvy(path("tall.mp4"), "crop=720:480:0:6");
    ASSERT_EQ(size_t(reference.size()), frame.size());
    EXPECT_GT(psnr(frame, reference).first, 50);
}

TEST_F(MovieToYUVTest, FramesMatchFfmpegUyvyOnBothWays)
{
    // A Y'CbCr decoder draws straight into the '2vuy' world; an RGB one fails the sentinel test on its
    // first frame, which still arrives, through the RGB world and the 'yuv2' packer.
    struct Case {
        const char* file;
        bool direct;
        double lumaPsnr, chromaPsnr;
    } const cases[] = {
        {"testsrc.mp4", true, 50, 45},
        {"argb.mov", false, 38, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray reference = ffmpegUyvy(path(c.file));
        ASSERT_EQ(reference.size(), 64 * 2 * 48);
        CMovieToYUV converter(path(c.file), 64, 48, kGamma22);
        ASSERT_TRUE(converter.IsValid());
        EXPECT_TRUE(converter.IsDirectYUV());
        std::vector<uint8_t> frame(64 * 2 * 48);
        ASSERT_EQ(converter.MovieToYUV(0, frame.data()), 0);
        EXPECT_EQ(converter.IsDirectYUV(), c.direct);
        EXPECT_EQ(QAVVimoGetGWorldPixMap(converter.GetGWorld())->pixelFormat,
                  c.direct ? kQAVVimo2vuyPixelFormat : kQAVVimo32ARGBPixelFormat);
        const auto [luma, chroma] = psnr(frame, reference);
        EXPECT_GT(luma, c.lumaPsnr);
        EXPECT_GT(chroma, c.chromaPsnr);
    }
}

TEST_F(MovieToYUVTest, FourTwoZeroPlanesOnEveryWay)
{
    // Frames coded progressive come as 4:2:0 planes: drawn straight by a Y'CbCr decoder (a taller source
    // cut as on the '2vuy' way), through the RGB world for others; ffmpeg's yuv420p of the same frame
    // (cropped alike) is the reference.
    struct Case {
        const char* file;
        int width, height;
        const char* filters;
        bool direct;
        double lumaPsnr, chromaPsnr;
    } const cases[] = {
        {"testsrc.mp4", 64, 48, nullptr, true, 50, 45},
        {"tall.mp4", 720, 480, "crop=720:480:0:6", true, 50, 45},
        {"argb.mov", 64, 48, nullptr, false, 38, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QStringList arguments{"-hide_banner", "-loglevel", "error", "-i", path(c.file), "-frames:v", "1"};
        if (c.filters)
            arguments << "-vf" << c.filters;
        QByteArray reference;
        ASSERT_TRUE(run("ffmpeg", arguments + QStringList{"-f", "rawvideo", "-pix_fmt", "yuv420p", "-"}, &reference));
        const size_t luma = size_t(c.width) * c.height;
        ASSERT_EQ(size_t(reference.size()), luma * 3 / 2);
        CMovieToYUV converter(path(c.file), int16_t(c.width), int16_t(c.height), kGamma22, 0.0, kQAVVimoY420PixelFormat);
        ASSERT_TRUE(converter.IsValid());
        EXPECT_EQ(converter.GetPixelFormat(), kQAVVimoY420PixelFormat);
        std::vector<uint8_t> frame(PictureBytes(kQAVVimoY420PixelFormat, c.width, c.height));
        ASSERT_EQ(converter.MovieToYUV(0, frame.data()), 0);
        EXPECT_EQ(converter.IsDirectYUV(), c.direct);
        if (c.direct) {
            // The scaler writes rows that start on 16-byte boundaries in every plane (720 pixels: rows
            // longer than the picture), and the check that the world was drawn looks inside the picture.
            const QAVVimoPixMap& world = *QAVVimoGetGWorldPixMap(converter.GetGWorld());
            EXPECT_EQ(world.pixelFormat, kQAVVimoY420PixelFormat);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(world.baseAddress) % 16, 0u);
            EXPECT_EQ(world.rowBytes % 32, 0);
            EXPECT_GE(world.rowBytes, c.width);
        }
        double lumaError = 0, chromaError = 0;
        for (size_t i = 0; i < frame.size(); ++i) {
            const double d = double(frame[i]) - uint8_t(reference[qsizetype(i)]);
            (i < luma ? lumaError : chromaError) += d * d;
        }
        EXPECT_GT(10 * std::log10(255.0 * 255.0 * luma / std::max(lumaError, 1e-9)), c.lumaPsnr);
        EXPECT_GT(10 * std::log10(255.0 * 255.0 * (luma / 2) / std::max(chromaError, 1e-9)), c.chromaPsnr);
    }

    // Outside the movie: black planes. An odd height has no line pairs: '2vuy' then.
    CMovieToYUV planar(path("idx.mp4"), 64, 48, kGamma22, 0.0, kQAVVimoY420PixelFormat);
    std::vector<uint8_t> frame(PictureBytes(kQAVVimoY420PixelFormat, 64, 48), 0x55);
    ASSERT_EQ(planar.MovieToYUV(planar.GetMovieDuration() + 10, frame.data()), 0);
    EXPECT_EQ(std::count(frame.begin(), frame.begin() + 64 * 48, 0x10), 64 * 48);
    EXPECT_EQ(std::count(frame.begin() + 64 * 48, frame.end(), 0x80), 64 * 48 / 2);
    CMovieToYUV odd(path("idx.mp4"), 64, 47, kGamma22, 0.0, kQAVVimoY420PixelFormat);
    ASSERT_TRUE(odd.IsValid());
    EXPECT_EQ(odd.GetPixelFormat(), kQAVVimo2vuyPixelFormat);
}

TEST_F(MovieToYUVTest, PlanesInTheWorldsRowsAreThePlanesOfTheWidth)
{
    // Delivered in the world's rows, the planes are drawn straight into each destination: row by row
    // they are the planes a converter of rows of the width gives, for frames drawn in place, a frame
    // the world cannot take (the RGB way from then on) and a time outside the movie. A taller world
    // (lines cut from the top) keeps the copy and rows of the width.
    struct Case {
        const char* file;
        int width, height;
        int rowBytes;
        bool direct;
    } const cases[] = {
        {"idx.mp4", 720, 480, 736, true},    // scaled: the world is the picture, its rows longer
        {"idx.mp4", 64, 48, 64, true},       // rows of the width already
        {"argb.mov", 720, 480, 736, false},  // the RGB way, its planes laid out in the same rows
        {"tall.mp4", 720, 480, 720, true},   // 486 lines drawn, 480 taken
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " " << c.width << "x" << c.height);
        CMovieToYUV plain(path(c.file), int16_t(c.width), int16_t(c.height), kGamma22, 0.0, kQAVVimoY420PixelFormat);
        CMovieToYUV rows(path(c.file), int16_t(c.width), int16_t(c.height), kGamma22, 0.0, kQAVVimoY420PixelFormat);
        ASSERT_TRUE(plain.IsValid() && rows.IsValid());
        EXPECT_EQ(plain.GetRowBytes(), c.width);
        ASSERT_EQ(rows.UseWorldRows(), c.rowBytes);
        EXPECT_EQ(rows.GetRowBytes(), c.rowBytes);
        EXPECT_EQ(rows.GetDeliveredBytes(), PictureBytes(kQAVVimoY420PixelFormat, c.rowBytes, c.height));
        const size_t W = size_t(c.width), H = size_t(c.height), R = size_t(c.rowBytes);
        // Two destinations in turn, so that a frame drawn where the one before was shows.
        std::vector<uint8_t> expected(PictureBytes(kQAVVimoY420PixelFormat, c.width, c.height));
        FrameBytes delivered[2] = {FrameBytes(rows.GetDeliveredBytes(), 0x55), FrameBytes(rows.GetDeliveredBytes(), 0x55)};
        const int frames[] = {3, 9, 4, -1, 20};
        for (size_t i = 0; i < std::size(frames); ++i) {
            SCOPED_TRACE(frames[i]);
            const int64_t time = frames[i] < 0 ? plain.GetMovieDuration() + 10 : timeOfFrame(plain, frames[i]);
            FrameBytes& frame = delivered[i % 2];
            ASSERT_EQ(plain.MovieToYUV(time, expected.data()), 0);
            ASSERT_EQ(rows.MovieToYUV(time, frame.data()), 0);
            EXPECT_EQ(rows.IsDirectYUV(), c.direct);
            size_t wrong = 0;
            for (size_t y = 0; y < H; ++y)
                wrong += !std::equal(expected.begin() + y * W, expected.begin() + (y + 1) * W, frame.begin() + y * R);
            for (size_t plane = 0; plane < 2; ++plane) {
                const auto in = expected.begin() + W * H + plane * (W / 2) * (H / 2);
                const auto out = frame.begin() + R * H + plane * (R / 2) * (H / 2);
                for (size_t y = 0; y < H / 2; ++y)
                    wrong += !std::equal(in + y * (W / 2), in + (y + 1) * (W / 2), out + y * (R / 2));
            }
            EXPECT_EQ(wrong, 0u) << "rows unlike the plain converter's";
        }
    }
}

TEST_F(MovieToYUVTest, ThePictureCacheHoldsFramesInTheWorldsRows)
{
    // The cache's buffers hold the longer rows, start on 64-byte boundaries (as the world, for the
    // scaler), and give each frame asked for, read on the encoder's thread or ahead on a thread.
    for (const bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "read ahead" : "read on demand");
        CMovieToYUV converter(path("idx.mp4"), 720, 480, kGamma22, 0.0, kQAVVimoY420PixelFormat);
        ASSERT_EQ(converter.UseWorldRows(), 736);
        CYUVPictureBuffer cache(&converter, 2997, 0, 720, 480, 30, 5);
        ASSERT_TRUE(cache.IsReady());
        EXPECT_GE(cache.GetYUVDataSize(), converter.GetDeliveredBytes());
        if (ahead)
            cache.ReadAheadOnThread(3);
        for (uint32_t n : {0u, 1u, 2u, 7u, 8u, 3u, 24u}) {
            SCOPED_TRACE(n);
            const uint8_t* picture = cache.GetYUVPicture(n);
            ASSERT_TRUE(picture);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(picture) % 64, 0u);
            // The last luma row and chroma row of each plane, where a layout of 720-byte rows differs most.
            EXPECT_NEAR(picture[736 * 479 + 719], 16 + 3 * (5 + int(n)), 2);
            EXPECT_NEAR(picture[736 * 480 + 368 * 239 + 359], 128, 2);
            EXPECT_NEAR(picture[736 * 480 + 368 * 240 + 368 * 239 + 359], 128, 2);
            cache.ReadNewYUVPicture();
            cache.DeleteYUVPicture(n);
        }
    }
}

// The picture cache reads a film (23.976, the rate 2397) frame by frame at its exact rate: after
// three minutes the frame asked for is still the frame given, at the start as at the end (a rate of
// 23.97 a second would be two frames late by then).
TEST_F(MovieToYUVTest, ThePictureCacheReadsAFilmAtItsExactRate)
{
    CMovieToYUV converter(path("film.mp4"), 720, 480, kGamma22, 0.0, kQAVVimoY420PixelFormat);
    ASSERT_TRUE(converter.IsValid());
    ASSERT_EQ(converter.UseWorldRows(), 736);
    for (const uint32_t first : {0u, 4780u}) {
        // Frames counted from the first one read.
        CYUVPictureBuffer cache(&converter, 2397, 0, 720, 480, 20, first);
        ASSERT_TRUE(cache.IsReady());
        for (uint32_t n = 0; n < 20; ++n) {
            const uint8_t* picture = cache.GetYUVPicture(n);
            ASSERT_TRUE(picture) << n;
            EXPECT_NEAR(picture[736 * 240 + 360], 16 + 8 * int((first + n) % 25), 2) << "frame " << first + n;
            cache.ReadNewYUVPicture();
            cache.DeleteYUVPicture(n);
        }
    }
}

TEST_F(MovieToYUVTest, AWorldAtAnotherGammaIsCorrectedOnTheRGBWay)
{
    CMovieToYUV converter(path("idx.mp4"), 64, 48, kGamma22);
    const int64_t time = timeOfFrame(converter, 30); // grey, luma 106
    std::vector<uint8_t> plain(64 * 2 * 48), corrected(plain.size());
    ASSERT_EQ(converter.MovieToYUV(time, plain.data()), 0);
    // A world that reports another gamma fails the direct test; from then on frames take the RGB way.
    QAVVimoGetGWorldPixMap(converter.GetGWorld())->gammaLevel = kGamma18;
    ASSERT_EQ(converter.MovieToYUV(time, corrected.data()), 0);
    EXPECT_FALSE(converter.IsDirectYUV());
    EXPECT_NEAR(averageLuma(corrected), averageLuma(plain), 2);
    // An RGB world at 1.8 is mapped to 2.2: grey 105 becomes 123.
    QAVVimoGetGWorldPixMap(converter.GetGWorld())->gammaLevel = kGamma18;
    ASSERT_EQ(converter.MovieToYUV(time, corrected.data()), 0);
    EXPECT_NEAR(averageLuma(corrected), 16 + 123 * 219 / 255, 2);
}

TEST_F(MovieToYUVTest, ACallersMovieIsLeftWithoutTheConvertersWorld)
{
    QAVVimoMovie movie = nullptr;
    ASSERT_EQ(QAVVimoNewMovieFromFile(path("tall.mp4"), &movie), 0);
    {
        CMovieToYUV converter(movie, 720, 480, kGamma22);
        ASSERT_TRUE(converter.IsValid());
        EXPECT_EQ(QAVVimoGetMovieGWorld(movie), converter.GetGWorld());
        int16_t width = 0, height = 0;
        converter.GetMovieSize(&width, &height);
        EXPECT_EQ(height, 486);
        EXPECT_EQ(QAVVimoGetMovieBox(movie).bottom, 486);
    }
    EXPECT_EQ(QAVVimoGetMovieGWorld(movie), nullptr);
    QAVVimoDisposeMovie(movie);
}

TEST_F(MovieToYUVTest, TwoConvertersOnTwoThreadsKeepTheirOwnFrames)
{
    auto work = [](int offset, int* mismatches) {
        CMovieToYUV converter(path("idx.mp4"), 64, 48, kGamma22);
        std::vector<uint8_t> frame(64 * 2 * 48);
        for (int i = 0; i < 15; ++i) {
            const int n = (offset + i * 7) % 40;
            if (converter.MovieToYUV(timeOfFrame(converter, n), frame.data()) != 0 ||
                std::abs(averageLuma(frame) - (16 + 3 * n)) > 2)
                ++*mismatches;
        }
    };
    int a = 0, b = 0;
    std::thread first(work, 0, &a), second(work, 3, &b);
    first.join();
    second.join();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
}

TEST_F(MovieToYUVTest, CacheReadsAheadAndReloadsOnDemand)
{
    CMovieToYUV converter(path("idx.mp4"), 64, 48, kGamma22);
    CYUVPictureBuffer cache(&converter, 2997, 0, 64, 48, 20, 10);
    ASSERT_TRUE(cache.IsReady());
    EXPECT_EQ(cache.GetYUVDataSize(), 64u * 48 * 2);
    EXPECT_EQ(cache.GetItemCount(), 5);
    EXPECT_EQ(cache.ReadNewYUVPicture(), kYUVNothingToRead); // all slots full
    ASSERT_TRUE(cache.PictureInStock(0));
    // Caller frame 0 is movie frame 10.
    std::vector<uint8_t> frame(cache.GetYUVPicture(0), cache.GetYUVPicture(0) + cache.GetYUVDataSize());
    EXPECT_NEAR(averageLuma(frame), 16 + 30, 2);

    EXPECT_TRUE(cache.DeleteYUVPicture(0));
    EXPECT_FALSE(cache.DeleteYUVPicture(0));
    EXPECT_EQ(cache.ReadNewYUVPicture(), 0);
    EXPECT_TRUE(cache.PictureInStock(5));

    // Asking for a frame already passed reloads five from it.
    uint8_t* again = cache.GetYUVPicture(0);
    ASSERT_TRUE(again);
    EXPECT_EQ(cache.GetItemCount(), 5);
    EXPECT_TRUE(cache.PictureInStock(4));
    EXPECT_FALSE(cache.PictureInStock(5));

    // Near the end only the frames left are loaded and reading ahead stops.
    ASSERT_TRUE(cache.GetYUVPicture(18));
    EXPECT_EQ(cache.GetItemCount(), 2);
    EXPECT_EQ(cache.ReadNewYUVPicture(), kYUVNothingToRead);
}

TEST_F(MovieToYUVTest, FramesReadAheadOnAThreadArriveInAnyOrderAsked)
{
    // Frames read ahead on the reading thread are the frames asked for: in order, after a step back, a
    // jump forward and at the end, as the encoding loop asks (five at a time from the frame it waits for).
    CMovieToYUV converter(path("idx.mp4"), 64, 48, kGamma22, 0.0, kQAVVimoY420PixelFormat);
    CYUVPictureBuffer cache(&converter, 2997, 0, 64, 48, 28, 10);
    ASSERT_TRUE(cache.IsReady());
    cache.ReadAheadOnThread(3);
    for (uint32_t n : {0u, 1u, 4u, 5u, 6u, 7u, 12u, 2u, 3u, 19u, 20u, 27u, 26u}) {
        SCOPED_TRACE(n);
        const uint8_t* picture = cache.GetYUVPicture(n);
        ASSERT_TRUE(picture);
        int64_t sum = 0;
        for (int i = 0; i < 64 * 48; ++i)
            sum += picture[i];
        EXPECT_NEAR(sum / (64 * 48), 16 + 3 * (10 + int(n)), 2);
        EXPECT_NEAR(picture[64 * 48], 128, 2);
    }
    EXPECT_FALSE(cache.GetYUVPicture(28)) << "past the encode's frames";
}

// A converter that counts the frames it converts, each a little slowly, so that the encoding side asks
// for frames while the reading thread is still converting them.
class CountingConverter : public CMovieToYUV {
public:
    using CMovieToYUV::CMovieToYUV;
    int16_t MovieToYUV(int64_t movieTime, uint8_t* destination, bool unused) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        {
            std::lock_guard lock(m_Mutex);
            ++m_Reads[movieTime];
            m_Order.push_back(movieTime);
        }
        return CMovieToYUV::MovieToYUV(movieTime, destination, unused);
    }
    std::map<int64_t, int> reads()
    {
        std::lock_guard lock(m_Mutex);
        return m_Reads;
    }
    // The times converted, in the order converted.
    std::vector<int64_t> order()
    {
        std::lock_guard lock(m_Mutex);
        return m_Order;
    }

private:
    std::mutex m_Mutex;
    std::map<int64_t, int> m_Reads;
    std::vector<int64_t> m_Order;
};

TEST_F(MovieToYUVTest, FramesReadAheadInOrderAreEachConvertedOnce)
{
    // As the encoding loop takes them: the frame waited for, then it goes and the next is read. A frame
    // the thread is still converting when it is asked for is waited for, never converted a second time.
    CountingConverter converter(path("idx.mp4"), 64, 48, kGamma22, 0.0, kQAVVimoY420PixelFormat);
    constexpr uint32_t kFrames = 24;
    CYUVPictureBuffer cache(&converter, 2997, 0, 64, 48, kFrames, 0);
    ASSERT_TRUE(cache.IsReady());
    cache.ReadAheadOnThread(4);
    for (uint32_t n = 0; n < kFrames; ++n) {
        SCOPED_TRACE(n);
        if (!cache.PictureInStock(n))
            ASSERT_TRUE(cache.GetYUVPicture(n));
        cache.ReadNewYUVPicture();
        const uint8_t* picture = cache.GetYUVPicture(n);
        ASSERT_TRUE(picture);
        int64_t sum = 0;
        for (int i = 0; i < 64 * 48; ++i)
            sum += picture[i];
        EXPECT_NEAR(sum / (64 * 48), 16 + 3 * int(n), 2);
        EXPECT_TRUE(cache.DeleteYUVPicture(n));
    }
    const std::map<int64_t, int> reads = converter.reads();
    EXPECT_EQ(reads.size(), size_t(kFrames));
    for (const auto& [time, count] : reads)
        EXPECT_EQ(count, 1) << "frame at " << time;
}

TEST_F(MovieToYUVTest, FramesReadOneAtATimeAreTheLastConverted)
{
    // Read one at a time, the frame asked for is the one converted last when the encoder gets it (its
    // planes just written), each converted once in order, and a step back or forward reads that frame
    // alone; the cache's first five are read as before.
    CountingConverter converter(path("idx.mp4"), 64, 48, kGamma22, 0.0, kQAVVimoY420PixelFormat);
    constexpr uint32_t kFrames = 20;
    CYUVPictureBuffer cache(&converter, 2997, 0, 64, 48, kFrames, 0);
    ASSERT_TRUE(cache.IsReady());
    cache.ReadOneAtATime();
    EXPECT_EQ(converter.order().size(), size_t(CYUVPictureBuffer::kSlots));
    const uint32_t asked[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 3, 12, 17, 18, 19};
    for (uint32_t n : asked) {
        SCOPED_TRACE(n);
        const size_t before = converter.order().size();
        const uint8_t* picture = cache.GetYUVPicture(n);
        ASSERT_TRUE(picture);
        EXPECT_NEAR(picture[64 * 47 + 63], 16 + 3 * int(n), 2);
        const std::vector<int64_t> order = converter.order();
        if (n < uint32_t(CYUVPictureBuffer::kSlots) && before == size_t(CYUVPictureBuffer::kSlots)) {
            EXPECT_EQ(order.size(), before) << "one of the first five, read with the cache";
            continue;
        }
        ASSERT_EQ(order.size(), before + 1) << "the frame alone";
        EXPECT_EQ(order.back(), int64_t(converter.GetMovieTimeScale()) * n * 100 / 2997);
        EXPECT_EQ(cache.GetItemCount(), 1);
        EXPECT_TRUE(cache.DeleteYUVPicture(n));
    }
}

// A converter whose frames at the chosen times cannot be read (as a frame the decoder cannot give).
class FailingConverter : public CMovieToYUV {
public:
    using CMovieToYUV::CMovieToYUV;
    int16_t MovieToYUV(int64_t movieTime, uint8_t* destination, bool unused) override
    {
        if (failing.count(movieTime))
            return -2010;
        return CMovieToYUV::MovieToYUV(movieTime, destination, unused);
    }
    std::set<int64_t> failing;
};

TEST_F(MovieToYUVTest, FramesThatCouldNotBeReadAreCountedOnceEach)
{
    // Read ahead on the thread and one at a time: each frame whose reading failed counts once, however
    // often it is asked for, and the first failure's status is kept; a failed frame read again with
    // success no longer counts.
    for (const bool ahead : {true, false}) {
        SCOPED_TRACE(ahead ? "read ahead" : "one at a time");
        FailingConverter converter(path("idx.mp4"), 64, 48, kGamma22, 0.0, kQAVVimoY420PixelFormat);
        auto timeOf = [&](uint32_t n) { return int64_t(converter.GetMovieTimeScale()) * n * 100 / 2997; };
        converter.failing = {timeOf(3), timeOf(7), timeOf(8)};
        constexpr uint32_t kFrames = 12;
        CYUVPictureBuffer cache(&converter, 2997, 0, 64, 48, kFrames, 0);
        if (ahead)
            cache.ReadAheadOnThread(4);
        else
            cache.ReadOneAtATime();
        for (uint32_t n = 0; n < kFrames; ++n) {
            if (!cache.PictureInStock(n))
                cache.GetYUVPicture(n);
            cache.ReadNewYUVPicture();
            cache.DeleteYUVPicture(n);
        }
        // Frame 7 asked for again: still unreadable, still one frame.
        cache.GetYUVPicture(7);
        cache.DeleteYUVPicture(7);
        EXPECT_EQ(cache.GetUnreadFrameCount(), 3u);
        EXPECT_EQ(cache.GetFirstReadFailure(), -2010);
        // Frame 3 readable now, and asked for again (out of order, so read afresh).
        converter.failing.erase(timeOf(3));
        cache.GetYUVPicture(3);
        EXPECT_EQ(cache.GetUnreadFrameCount(), 2u);
    }
}

struct CallbackSource {
    std::vector<uint8_t> pixels;
    uint32_t rowBytes;
    int calls = 0;
};

int16_t giveFrame(uint32_t frame, YUVFrameWorld* world, void* context)
{
    auto* source = static_cast<CallbackSource*>(context);
    ++source->calls;
    std::fill(source->pixels.begin(), source->pixels.end(), uint8_t(frame));
    world->baseAddress = source->pixels.data();
    world->rowBytes = source->rowBytes;
    world->rows = 4;
    return 0;
}

TEST(CYUVPictureBuffer, CallbackFramesAreCopiedAndWrongRowSizesRefused)
{
    CallbackSource good{std::vector<uint8_t>(16 * 4), 16};
    CYUVPictureBuffer cache(giveFrame, &good, 2500, 8, 4, 3);
    ASSERT_TRUE(cache.IsReady());
    EXPECT_EQ(cache.GetItemCount(), 3);
    EXPECT_EQ(cache.GetYUVPicture(2)[63], 2);

    // Rows wider than the frame's: refused, nothing read past the frame, the cache is not ready.
    CallbackSource wide{std::vector<uint8_t>(20 * 4), 20};
    CYUVPictureBuffer refused(giveFrame, &wide, 2500, 8, 4, 3);
    EXPECT_FALSE(refused.IsReady());
    EXPECT_EQ(refused.InitBuffer(0), kYUVWrongRowBytes);
    EXPECT_EQ(refused.GetItemCount(), 0);
}

TEST(CMovieToYUV, MovieBoxRules)
{
    struct Case {
        int naturalWidth, naturalHeight, width, height;
        bool aic;
        int right, bottom;
        bool scaled, deinterlace;
    } const cases[] = {
        {720, 486, 720, 480, false, 720, 486, false, false},
        {640, 480, 720, 480, false, 720, 480, false, false},
        {720, 497, 720, 480, false, 720, 480, true, true}, // 17 extra lines: scaled
        {320, 240, 720, 480, false, 720, 480, true, true},
        {1920, 1080, 720, 480, true, 720, 540, true, false},
        {1280, 720, 720, 480, true, 1280, 720, true, false},
        {1440, 480, 720, 480, true, 720, 480, false, false},
    };
    for (const Case& c : cases) {
        const MovieBoxChoice choice = ChooseMovieBox(c.naturalWidth, c.naturalHeight, c.width, c.height, c.aic);
        SCOPED_TRACE(testing::Message() << c.naturalWidth << "x" << c.naturalHeight << (c.aic ? " icod" : ""));
        EXPECT_EQ(choice.box.right, c.right);
        EXPECT_EQ(choice.box.bottom, c.bottom);
        EXPECT_EQ(choice.scaled, c.scaled);
        EXPECT_EQ(choice.deinterlace, c.deinterlace);
    }
}

TEST(CMovieToYUV, YUV2RepackGivesWhatTheRowConverterGives)
{
    uint8_t edge[4] = {0, 0, 255, 0x7F};
    RepackYUV2To2vuy(edge, 4);
    EXPECT_EQ(std::vector<uint8_t>(edge, edge + 4), (std::vector<uint8_t>{0x80, 16, 0xFF, 235}));

    // Pairs of one colour through the 'yuv2' packer and the repack give the row converter's bytes.
    for (uint32_t colour : {0xFFFFFFFFu, 0xFF000000u, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF808080u,
                            0xFF3C7AD2u}) {
        const uint32_t pair[2] = {colour, colour};
        QAVVimoPixMap source;
        source.pixelFormat = kQAVVimo32ARGBPixelFormat;
        source.bounds.right = 2;
        source.bounds.bottom = 1;
        source.baseAddress = reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(pair));
        source.rowBytes = 8;
        uint8_t packed[4], converted[4];
        size_t size = 0;
        ASSERT_EQ(QAVVimoCompressImage(source, source.bounds, kQAVVimoYUV2CodecType, 0, packed, 4, &size), 0);
        RepackYUV2To2vuy(packed, size);
        ARGBtoYUV422(pair, 8, converted, 4, 2, 0, 1);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(packed[i], converted[i], i % 2 ? 1 : 0) << std::hex << colour << " byte " << i;
    }
}

TEST(CMovieToYUV, GammaCorrectionKeepsAlphaAndEnds)
{
    CMovieToYUV converter(QStringLiteral("/nonexistent/movie.mov"), 4, 2, kGamma22);
    EXPECT_FALSE(converter.IsValid());
    std::vector<uint8_t> frame(16);
    EXPECT_EQ(converter.MovieToYUV(0, frame.data()), kMovieToYUVNotSetUp);

    int16_t status = -1;
    auto source = MovieDrawWorld::Create(kQAVVimo32ARGBPixelFormat, QAVVimoRect{0, 0, 1, 3}, kGamma18, 0, &status);
    auto destination = MovieDrawWorld::Create(kQAVVimo32ARGBPixelFormat, QAVVimoRect{0, 0, 1, 3}, 0, 0, &status);
    ASSERT_TRUE(source && destination);
    const QRgb in[3] = {qRgba(0, 255, 0, 255), qRgba(128, 128, 128, 200), qRgba(255, 255, 255, 255)};
    std::memcpy(source->PixMap().baseAddress, in, sizeof in);
    converter.CorrectGammaToRequestedGamma(source->PixMap(), destination->PixMap());
    EXPECT_EQ(destination->PixMap().gammaLevel, kGamma22);
    QRgb out[3];
    std::memcpy(out, destination->PixMap().baseAddress, sizeof out);
    EXPECT_EQ(out[0], qRgba(0, 255, 0, 255));
    EXPECT_EQ(qAlpha(out[1]), 200);
    EXPECT_EQ(qRed(out[1]), int(255 * std::pow(128 / 255.0, double(kGamma18) / kGamma22)));
    EXPECT_EQ(out[2], qRgba(255, 255, 255, 255));
}

} // namespace
