#include "../Media/MediaFixtures.h"
#include "Pellador/ImageCompression.h"
#include "Pellador/Vimo.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace TestFixtures;
using Platform::fourCC;

namespace {

class DrawingWorldTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(haveFfmpeg()) << "ffmpeg is needed to make the test movies";
        dir = new QTemporaryDir;
        ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "testsrc=s=64x48:r=25", "-frames:v", "3", "-pix_fmt", "yuv420p",
                               "-c:v", "libx264", "-qp", "0", path("testsrc.mp4")}));
        // Opaque ARGB frames: the decoder gives RGB with alpha, no 8-bit Y'CbCr.
        ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "testsrc=s=64x48:r=25,format=argb", "-frames:v", "3", "-c:v",
                               "qtrle", path("argb.mov")}));
        // Even lines dark, odd lines bright: the field drawn shows which lines were taken.
        ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i",
                               "color=c=black:s=64x48:r=25,format=yuv420p,geq=lum='if(mod(Y,2),200,50)':cb=128:cr=128",
                               "-frames:v", "2", "-c:v", "libx264", "-qp", "0", path("lines.mp4")}));
        // The same lines as an interlaced stream, top field first.
        ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i",
                               "color=c=black:s=64x48:r=25,format=yuv420p,geq=lum='if(mod(Y,2),200,50)':cb=128:cr=128",
                               "-frames:v", "2", "-c:v", "mpeg2video", "-q:v", "1", "-flags", "+ildct+ilme",
                               "-top", "1", path("lines-tff.mov")}));
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    static QString path(const char* name) { return dir->filePath(QString::fromLatin1(name)); }

    // ffmpeg's own conversion of the first frame of the file into a raw pixel format.
    static QByteArray ffmpegFrame(const QString& file, const char* pixelFormat)
    {
        const QString out = dir->filePath(QStringLiteral("reference-%1.raw").arg(QLatin1String(pixelFormat)));
        // The world's scaler settings: bicubic, accurate rounding, full chroma for RGB.
        if (!runFfmpeg({"-i", file, "-frames:v", "1", "-sws_flags", "bicubic+accurate_rnd+full_chroma_int", "-f",
                        "rawvideo", "-pix_fmt", pixelFormat, out}))
            return {};
        return readFile(out);
    }

    static int largestDifference(const uint8_t* a, const uint8_t* b, size_t size)
    {
        int largest = 0;
        for (size_t i = 0; i < size; ++i)
            largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
        return largest;
    }

    static QTemporaryDir* dir;
};

QTemporaryDir* DrawingWorldTest::dir = nullptr;

struct Movie {
    QAVVimoMovie handle = nullptr;
    explicit Movie(const QString& path) { EXPECT_EQ(QAVVimoNewMovieFromFile(path, &handle), 0); }
    ~Movie() { QAVVimoDisposeMovie(handle); }
};

struct World {
    std::vector<uint8_t> memory;
    QAVVimoGWorld handle = nullptr;
    World(uint32_t format, int width, int height, int rowBytes, uint8_t fill = 0x5A)
        : memory(size_t(rowBytes) * height, fill)
    {
        QAVVimoRect bounds;
        bounds.right = int16_t(width);
        bounds.bottom = int16_t(height);
        EXPECT_EQ(QAVVimoNewGWorldFromPtr(&handle, format, bounds, memory.data(), rowBytes, 0x23333), 0);
    }
    ~World() { QAVVimoDisposeGWorld(handle); }
};

} // namespace

TEST_F(DrawingWorldTest, EveryFormatDrawsWhatFfmpegConvertsTo)
{
    // Words 0xAARRGGBB in host order are the bytes B G R A on this little-endian host. One step of
    // difference is left to the scaler's rounding, which depends on how the rows are aligned.
    struct Case {
        uint32_t format;
        const char* ffmpegFormat;
        int bytesPerPixel;
        int tolerance;
    } const cases[] = {
        {kQAVVimo2vuyPixelFormat, "uyvy422", 2, 1},
        {kQAVVimoYUVSPixelFormat, "yuyv422", 2, 1},
        {kQAVVimo24RGBPixelFormat, "rgb24", 3, 1},
        {kQAVVimo32ARGBPixelFormat, "bgra", 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ffmpegFormat);
        Movie movie(path("testsrc.mp4"));
        World world(c.format, 64, 48, 64 * c.bytesPerPixel);
        QAVVimoSetMovieGWorld(movie.handle, world.handle);
        EXPECT_EQ(QAVVimoGetGWorldPixMap(world.handle)->gammaLevel, 0x23333);
        ASSERT_EQ(QAVVimoSetMovieTimeValue(movie.handle, 0), 0);
        ASSERT_EQ(QAVVimoMoviesTask(movie.handle, 0), 0);
        const QByteArray reference = ffmpegFrame(path("testsrc.mp4"), c.ffmpegFormat);
        ASSERT_EQ(size_t(reference.size()), world.memory.size());
        EXPECT_LE(largestDifference(world.memory.data(), reinterpret_cast<const uint8_t*>(reference.constData()),
                                    world.memory.size()),
                  c.tolerance);
        QAVVimoSetMovieGWorld(movie.handle, nullptr);
    }
}

TEST_F(DrawingWorldTest, BoxPlacementTimesAndFormatsTheDecoderCannotDraw)
{
    Movie movie(path("testsrc.mp4"));
    // A 2vuy world larger than the box, rows padded: only the box is drawn.
    World world(kQAVVimo2vuyPixelFormat, 80, 60, 200);
    QAVVimoSetMovieGWorld(movie.handle, world.handle);
    EXPECT_EQ(QAVVimoGetMovieBox(movie.handle).right, 64); // natural until set
    QAVVimoSetMovieBox(movie.handle, QAVVimoRect{4, 8, 28, 40});
    EXPECT_EQ(QAVVimoGetMovieNaturalBoundsRect(movie.handle).bottom, 48);

    // Outside the movie nothing is drawn, and an inactive movie draws nothing at all.
    EXPECT_TRUE(QAVVimoGetMovieActive(movie.handle));
    const struct {
        int64_t time;
        bool active;
    } quiet[] = {{-1, true}, {QAVVimoGetMovieDuration(movie.handle), true}, {0, false}};
    for (const auto& q : quiet) {
        QAVVimoSetMovieActive(movie.handle, q.active);
        ASSERT_EQ(QAVVimoSetMovieTimeValue(movie.handle, q.time), 0);
        ASSERT_EQ(QAVVimoMoviesTask(movie.handle, 0), 0);
        EXPECT_TRUE(std::all_of(world.memory.begin(), world.memory.end(), [](uint8_t b) { return b == 0x5A; }))
            << q.time << " " << q.active;
    }
    QAVVimoSetMovieActive(movie.handle, true);
    ASSERT_EQ(QAVVimoSetMovieTimeValue(movie.handle, 0), 0);
    ASSERT_EQ(QAVVimoMoviesTask(movie.handle, 0), 0);
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 200; ++x) {
            const bool inBox = y >= 4 && y < 28 && x >= 8 * 2 && x < 40 * 2;
            if (!inBox)
                ASSERT_EQ(world.memory[size_t(y) * 200 + x], 0x5A) << y << "," << x;
        }
    }
    int changed = 0;
    for (int x = 16; x < 80; ++x)
        changed += world.memory[size_t(10) * 200 + x] != 0x5A;
    EXPECT_GT(changed, 32);

    // A box reaching past the world is clipped to it.
    QAVVimoSetMovieBox(movie.handle, QAVVimoRect{50, 70, 98, 134});
    EXPECT_EQ(QAVVimoMoviesTask(movie.handle, 0), 0);
    EXPECT_NE(world.memory[size_t(59) * 200 + 159], 0x5A);
    EXPECT_EQ(world.memory[size_t(59) * 200 + 160], 0x5A);
    QAVVimoSetMovieGWorld(movie.handle, nullptr);

    // An RGB-with-alpha decoder cannot draw Y'CbCr: the world keeps its pixels. A 32-bit world works.
    Movie argb(path("argb.mov"));
    World yuv(kQAVVimo2vuyPixelFormat, 64, 48, 128);
    QAVVimoSetMovieGWorld(argb.handle, yuv.handle);
    EXPECT_EQ(QAVVimoMoviesTask(argb.handle, 0), kQAVVimoCannotDrawFormat);
    EXPECT_TRUE(std::all_of(yuv.memory.begin(), yuv.memory.end(), [](uint8_t b) { return b == 0x5A; }));
    World words(kQAVVimo32ARGBPixelFormat, 64, 48, 256);
    QAVVimoSetMovieGWorld(argb.handle, words.handle);
    EXPECT_EQ(QAVVimoMoviesTask(argb.handle, 0), 0);
    const QByteArray reference = ffmpegFrame(path("argb.mov"), "bgra");
    ASSERT_EQ(size_t(reference.size()), words.memory.size());
    EXPECT_EQ(std::memcmp(words.memory.data(), reference.constData(), words.memory.size()), 0);
    QAVVimoSetMovieGWorld(argb.handle, nullptr);
    EXPECT_EQ(QAVVimoMoviesTask(argb.handle, 0), -50);
}

TEST_F(DrawingWorldTest, DeinterlaceHintDrawsTheFirstFieldOfInterlacedFramesOnly)
{
    // An interlaced frame gives its top field (the even lines); a progressive one has no fields to take
    // apart and is scaled whole.
    struct Case {
        const char* file;
        double hinted;
    } const cases[] = {{"lines-tff.mov", 50}, {"lines.mp4", 125}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Movie movie(path(c.file));
        World world(kQAVVimo2vuyPixelFormat, 64, 24, 128);
        QAVVimoSetMovieGWorld(movie.handle, world.handle);
        QAVVimoSetMovieBox(movie.handle, QAVVimoRect{0, 0, 24, 64});
        auto meanLuma = [&] {
            double sum = 0;
            for (size_t i = 1; i < world.memory.size(); i += 2)
                sum += world.memory[i];
            return sum / double(world.memory.size() / 2);
        };
        QAVVimoSetMoviePlayHints(movie.handle, kQAVVimoHintHighQuality, kQAVVimoHintHighQuality);
        ASSERT_EQ(QAVVimoMoviesTask(movie.handle, 0), 0);
        EXPECT_NEAR(meanLuma(), 125, 10); // both fields scaled together
        QAVVimoSetMoviePlayHints(movie.handle, kQAVVimoHintDeinterlaceFields, kQAVVimoHintDeinterlaceFields);
        ASSERT_EQ(QAVVimoMoviesTask(movie.handle, 0), 0);
        EXPECT_NEAR(meanLuma(), c.hinted, c.hinted == 50 ? 2 : 10);
        QAVVimoSetMovieGWorld(movie.handle, nullptr);
    }
}

TEST(DrawingWorld, WorldsAreRefusedWhenTheirMemoryCannotHoldThem)
{
    uint8_t memory[64 * 4];
    struct Case {
        uint32_t format;
        int16_t right, bottom;
        int32_t rowBytes;
        bool accepted;
    } const cases[] = {
        {kQAVVimo2vuyPixelFormat, 8, 2, 16, true},
        {kQAVVimo2vuyPixelFormat, 7, 2, 14, false}, // an odd width needs a whole last pair
        {kQAVVimo2vuyPixelFormat, 7, 2, 16, true},
        {kQAVVimo32ARGBPixelFormat, 8, 2, 31, false},
        {kQAVVimo24RGBPixelFormat, 8, 2, 24, true},
        {fourCC("r408"), 8, 2, 32, false},
        {kQAVVimo32ARGBPixelFormat, 0, 2, 32, false},
    };
    for (const Case& c : cases) {
        QAVVimoGWorld world = nullptr;
        const int16_t status =
            QAVVimoNewGWorldFromPtr(&world, c.format, QAVVimoRect{0, 0, c.bottom, c.right}, memory, c.rowBytes, 0);
        EXPECT_EQ(status == 0, c.accepted) << c.right << " " << c.rowBytes;
        EXPECT_EQ(world != nullptr, c.accepted);
        QAVVimoDisposeGWorld(world);
    }
}

TEST(DrawingWorld, YUV2PacksLumaFullRangeAndPairChromaSigned)
{
    // Black, white, red, and an odd last pixel (green) paired with itself.
    const uint32_t pixels[5] = {0xFF000000u, 0xFFFFFFFFu, 0xFFFF0000u, 0xFFFF0000u, 0xFF00FF00u};
    QAVVimoPixMap source;
    source.pixelFormat = kQAVVimo32ARGBPixelFormat;
    source.bounds.right = 5;
    source.bounds.bottom = 1;
    source.baseAddress = reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(pixels));
    source.rowBytes = sizeof pixels;
    uint8_t out[12] = {};
    size_t size = 0;
    ASSERT_EQ(QAVVimoCompressImage(source, source.bounds, kQAVVimoYUV2CodecType, kQAVVimoLosslessQuality, out,
                                   sizeof out, &size),
              0);
    ASSERT_EQ(size, 12u);
    // Black and white average to mid grey: no chroma.
    const uint8_t expected[12] = {0, 0, 255, 0, 77, uint8_t(-38), 77, 112, 149, uint8_t(-74), 149, uint8_t(-94)};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(out[i], expected[i]) << i;

    EXPECT_EQ(QAVVimoCompressImage(source, source.bounds, kQAVVimoYUV2CodecType, 0, out, 11, &size), -50);
    EXPECT_EQ(QAVVimoCompressImage(source, source.bounds, fourCC("jpeg"), 0, out, 12, &size), kQAVVimoNoCodec);
    source.pixelFormat = kQAVVimo2vuyPixelFormat;
    EXPECT_EQ(QAVVimoCompressImage(source, source.bounds, kQAVVimoYUV2CodecType, 0, out, 12, &size), kQAVVimoNoCodec);
}
