#include "DVDUtils/EncodingBridge/MovieToYUV.h"
#include "EncodingFixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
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
               ffmpeg(lavfi("testsrc=s=64x48:r=25") +
                      QStringList{"-frames:v", "5", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-qp", "0",
                                  path("testsrc.mp4")});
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
    // Rows 6 to 485 of the source: no bright line survives.
    for (int row : {0, 1, 5, 240, 479})
        EXPECT_NEAR(frame[size_t(row) * 1440 + 1], 60, 2) << row;
}

TEST_F(MovieToYUVTest, FramesMatchFfmpegUyvy)
{
    QByteArray reference;
    ASSERT_TRUE(run("ffmpeg", {"-hide_banner", "-loglevel", "error", "-i", path("testsrc.mp4"), "-frames:v", "1",
                               "-f", "rawvideo", "-pix_fmt", "uyvy422", "-"},
                    &reference));
    ASSERT_EQ(reference.size(), 64 * 2 * 48);
    CMovieToYUV converter(path("testsrc.mp4"), 64, 48, kGamma22);
    ASSERT_TRUE(converter.IsValid());
    std::vector<uint8_t> frame(64 * 2 * 48);
    ASSERT_EQ(converter.MovieToYUV(0, frame.data()), 0);
    double lumaError = 0, chromaError = 0;
    for (size_t i = 0; i < frame.size(); ++i) {
        const double d = double(frame[i]) - uint8_t(reference[int(i)]);
        (i % 2 ? lumaError : chromaError) += d * d;
    }
    const double half = frame.size() / 2.0;
    const double lumaPsnr = 10 * std::log10(255.0 * 255.0 / std::max(lumaError / half, 1e-9));
    const double chromaPsnr = 10 * std::log10(255.0 * 255.0 / std::max(chromaError / half, 1e-9));
    EXPECT_GT(lumaPsnr, 38.0);
    EXPECT_GT(chromaPsnr, 25.0);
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

TEST(CMovieToYUV, GammaCorrectionKeepsAlphaAndEnds)
{
    CMovieToYUV converter(QStringLiteral("/nonexistent/movie.mov"), 4, 2, kGamma22);
    EXPECT_FALSE(converter.IsValid());
    std::vector<uint8_t> frame(16);
    EXPECT_EQ(converter.MovieToYUV(0, frame.data()), kMovieToYUVNotSetUp);

    MovieDrawWorld source{QImage(3, 1, QImage::Format_ARGB32_Premultiplied), kGamma18};
    auto* px = reinterpret_cast<QRgb*>(source.pixels.scanLine(0));
    px[0] = qRgba(0, 255, 0, 255);
    px[1] = qRgba(128, 128, 128, 200);
    px[2] = qRgba(255, 255, 255, 255);
    MovieDrawWorld destination{QImage(3, 1, QImage::Format_ARGB32_Premultiplied), 0};
    converter.CorrectGammaToRequestedGamma(source, destination);
    EXPECT_EQ(destination.gammaLevel, kGamma22);
    const auto* out = reinterpret_cast<const QRgb*>(destination.pixels.constScanLine(0));
    EXPECT_EQ(out[0], qRgba(0, 255, 0, 255));
    EXPECT_EQ(qAlpha(out[1]), 200);
    EXPECT_GT(qRed(out[1]), 128);
    EXPECT_EQ(out[2], qRgba(255, 255, 255, 255));
}

} // namespace
