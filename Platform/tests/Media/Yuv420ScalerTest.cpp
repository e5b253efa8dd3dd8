#include "Media/Yuv420Scaler.h"
#include "MediaFixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using namespace TestFixtures;
using Platform::Yuv420Scaler;

namespace {

struct Size {
    int sourceWidth, sourceHeight, width, height;
};

std::ostream& operator<<(std::ostream& out, const Size& s)
{
    return out << s.sourceWidth << "x" << s.sourceHeight << " to " << s.width << "x" << s.height;
}

// A 4:2:0 picture with detail at every frequency (rings whose spacing shrinks outwards, bars, noise),
// its planes one after another, each row `padding` samples longer than the plane.
struct Picture {
    int width, height, padding;
    std::vector<uint8_t> bytes;

    Picture(int w, int h, int pad) : width(w), height(h), padding(pad)
    {
        bytes.assign(std::size_t(stride(0)) * std::size_t(h) + 2 * std::size_t(stride(1)) * std::size_t(rows(1)), 0x5A);
        uint32_t seed = 12345;
        for (int p = 0; p < 3; ++p) {
            for (int y = 0; y < rows(p); ++y) {
                for (int x = 0; x < columns(p); ++x) {
                    const double dx = x - columns(p) / 2.0, dy = y - rows(p) / 2.0;
                    const double rings = 0.5 + 0.5 * std::cos((dx * dx + dy * dy) * 3.14159 / (columns(p) * 1.5));
                    seed = seed * 1664525u + 1013904223u;
                    const int noise = int(seed >> 28) - 8;
                    const int bars = (x / 7 + y / 5 + p) % 3 == 0 ? 40 : 0;
                    plane(p)[std::size_t(y) * std::size_t(stride(p)) + std::size_t(x)] =
                        uint8_t(std::clamp(int(16 + 180 * rings) + bars + noise, 0, 255));
                }
            }
        }
    }
    int columns(int p) const { return p ? (width + 1) / 2 : width; }
    int rows(int p) const { return p ? (height + 1) / 2 : height; }
    std::ptrdiff_t stride(int p) const { return columns(p) + padding; }
    uint8_t* plane(int p)
    {
        uint8_t* at = bytes.data();
        for (int q = 0; q < p; ++q)
            at += std::size_t(stride(q)) * std::size_t(rows(q));
        return at;
    }
    // The planes without their padding, as ffmpeg reads raw yuv420p.
    QByteArray packed()
    {
        QByteArray out;
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < rows(p); ++y)
                out.append(reinterpret_cast<const char*>(plane(p) + std::ptrdiff_t(y) * stride(p)), columns(p));
        return out;
    }
};

} // namespace

TEST(Yuv420Scaler, PicturesAreFfmpegsBicubicScaleSampleForSample)
{
#if defined(__x86_64__)
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "no vector kernels on this processor: libswscale scales instead";
#else
    GTEST_SKIP() << "no vector kernels on this processor: libswscale scales instead";
#endif
    ASSERT_TRUE(haveFfmpeg());
    QTemporaryDir dir;
    // The movie sizes discs are made from, shrunk and enlarged to the discs' sizes, odd sources among them.
    const Size sizes[] = {
        {1280, 720, 720, 480},  {1920, 1080, 720, 480}, {1440, 1080, 720, 576}, {352, 240, 720, 480},
        {720, 480, 720, 576},   {1280, 720, 704, 480},  {1279, 717, 720, 480},  {1920, 1080, 720, 576},
        {1920, 1080, 704, 480}, {3840, 2160, 720, 480}, {2560, 1440, 720, 576}, {640, 480, 720, 480},
        {704, 480, 720, 480},
    };
    for (const Size& s : sizes) {
        SCOPED_TRACE(testing::Message() << s);
        Picture picture(s.sourceWidth, s.sourceHeight, 13);
        const QString in = dir.filePath(QStringLiteral("in.yuv")), out = dir.filePath(QStringLiteral("out.yuv"));
        ASSERT_TRUE(writeFile(in, picture.packed()));
        ASSERT_TRUE(runFfmpeg({"-f", "rawvideo", "-pix_fmt", "yuv420p", "-s",
                               QStringLiteral("%1x%2").arg(s.sourceWidth).arg(s.sourceHeight), "-i", in, "-vf",
                               QStringLiteral("scale=%1:%2").arg(s.width).arg(s.height), "-f", "rawvideo", "-pix_fmt",
                               "yuv420p", out}));
        const QByteArray reference = readFile(out);
        const std::size_t luma = std::size_t(s.width) * std::size_t(s.height);
        ASSERT_EQ(std::size_t(reference.size()), luma * 3 / 2);

        const auto scaler = Yuv420Scaler::make(s.sourceWidth, s.sourceHeight, s.width, s.height);
        ASSERT_TRUE(scaler);
        // Rows longer than the planes on both sides.
        const std::ptrdiff_t outStride[3] = {s.width + 32, s.width / 2 + 16, s.width / 2 + 16};
        std::vector<uint8_t> scaled(std::size_t(outStride[0]) * std::size_t(s.height) * 2, 0);
        uint8_t* planes[3] = {scaled.data(), scaled.data() + outStride[0] * s.height, nullptr};
        planes[2] = planes[1] + outStride[1] * (s.height / 2);
        const uint8_t* from[3] = {picture.plane(0), picture.plane(1), picture.plane(2)};
        const std::ptrdiff_t fromStride[3] = {picture.stride(0), picture.stride(1), picture.stride(2)};
        for (int frame = 0; frame < 2; ++frame) { // the second through the scaler's kept rows
            scaler->scale(from, fromStride, planes, outStride);
            const char* expected = reference.constData();
            std::size_t differing = 0;
            for (int p = 0; p < 3; ++p) {
                const int w = p ? s.width / 2 : s.width, h = p ? s.height / 2 : s.height;
                for (int y = 0; y < h; ++y, expected += w)
                    differing += std::size_t(std::mismatch(planes[p] + outStride[p] * y,
                                                           planes[p] + outStride[p] * y + w,
                                                           reinterpret_cast<const uint8_t*>(expected))
                                                 .first
                                             != planes[p] + outStride[p] * y + w);
            }
            EXPECT_EQ(differing, 0u) << "rows differing from ffmpeg's in frame " << frame;
        }
    }
}

TEST(Yuv420Scaler, SizesBeyondTheKernelsAreLeftToLibswscale)
{
    // Shrunk to under about a tenth across, too narrow, odd: none (the caller uses libswscale).
    const Size sizes[] = {{7680, 4320, 720, 480}, {1280, 720, 32, 24}, {1280, 720, 721, 480}, {1280, 720, 720, 3},
                          {8, 8, 720, 480}};
    for (const Size& s : sizes)
        EXPECT_FALSE(Yuv420Scaler::make(s.sourceWidth, s.sourceHeight, s.width, s.height)) << s;
}
