#include "CoreUtils/ImageUtils/PixelConversions.h"

#include <gtest/gtest.h>

#include <QColor>
#include <cstring>
#include <random>
#include <vector>

namespace {

// One set of row routines: the plain entries or their scalar twins.
struct Routines {
    const char* name;
    decltype(&TwoVUYtoYUV444) twoVuyToYuv444;
    decltype(&ARGBtoYUV422) argbToYuv422;
    decltype(&YUV444toARGB) yuv444ToArgb;
    decltype(&ARGB18to22) gamma18to22;
};

const Routines kForms[] = {
    {"vector", TwoVUYtoYUV444, ARGBtoYUV422, YUV444toARGB, ARGB18to22},
    {"scalar", TwoVUYtoYUV444_Scalar, ARGBtoYUV422_Scalar, YUV444toARGB_Scalar, ARGB18to22_Scalar},
};

class PixelConversionsTest : public ::testing::TestWithParam<Routines> {};

// Width 10 covers a full block of the vector form and a tail handled pair by pair.
constexpr int kWidth = 10;

TEST_P(PixelConversionsTest, ArgbToTwoVuyGivesStudioRange)
{
    struct Case {
        QRgb pixel;
        int y, cb, cr;
    } const cases[] = {
        {qRgba(255, 255, 255, 255), 235, 128, 128},
        {qRgba(0, 0, 0, 255), 16, 128, 128},
        {qRgba(255, 0, 0, 255), 82, 90, 240},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> row(kWidth, c.pixel);
        std::vector<uint8_t> out(kWidth * 2, 0);
        GetParam().argbToYuv422(row.data(), kWidth * 4, out.data(), kWidth * 2, kWidth, 0, 1);
        for (int pair = 0; pair < kWidth / 2; ++pair) {
            SCOPED_TRACE(pair);
            EXPECT_EQ(out[pair * 4], c.cb);
            EXPECT_EQ(out[pair * 4 + 1], c.y);
            EXPECT_EQ(out[pair * 4 + 2], c.cr);
            EXPECT_EQ(out[pair * 4 + 3], c.y);
        }
    }
}

TEST_P(PixelConversionsTest, ChromaComesFromTheFirstPixelOfThePair)
{
    std::vector<uint32_t> row(kWidth);
    for (int x = 0; x < kWidth; ++x)
        row[x] = (x & 1) ? qRgba(0, 0, 0, 255) : qRgba(255, 0, 0, 255);
    std::vector<uint8_t> out(kWidth * 2, 0);
    GetParam().argbToYuv422(row.data(), kWidth * 4, out.data(), kWidth * 2, kWidth, 0, 1);
    for (int pair = 0; pair < kWidth / 2; ++pair) {
        EXPECT_EQ(out[pair * 4], 90);
        EXPECT_EQ(out[pair * 4 + 1], 82);
        EXPECT_EQ(out[pair * 4 + 2], 240);
        EXPECT_EQ(out[pair * 4 + 3], 16);
    }
}

TEST_P(PixelConversionsTest, OnlyTheAskedRowsAreConverted)
{
    const int rows = 4;
    std::vector<uint32_t> in(kWidth * rows, qRgba(255, 255, 255, 255));
    std::vector<uint8_t> out(kWidth * 2 * rows, 0xAA);
    GetParam().argbToYuv422(in.data(), kWidth * 4, out.data(), kWidth * 2, kWidth, 1, 3);
    for (int row = 0; row < rows; ++row) {
        const bool converted = row == 1 || row == 2;
        EXPECT_EQ(out[row * kWidth * 2 + 1], converted ? 235 : 0xAA) << row;
    }
}

TEST_P(PixelConversionsTest, OddWidthPairsTheLastPixelWithItself)
{
    // The row holds exactly three pixels; nothing past them may be read.
    const uint32_t in[3] = {qRgba(0, 0, 0, 255), qRgba(0, 0, 0, 255), qRgba(255, 0, 0, 255)};
    uint8_t out[8] = {};
    GetParam().argbToYuv422(in, 12, out, 8, 3, 0, 1);
    EXPECT_EQ(out[4], 90);
    EXPECT_EQ(out[5], 82);
    EXPECT_EQ(out[7], 82);
}

TEST_P(PixelConversionsTest, Yuv444ToArgbKeepsAlphaAndClamps)
{
    struct Case {
        uint32_t ayuv;
        QRgb argb;
    } const cases[] = {
        {0xFFEB8080u, qRgba(255, 255, 255, 255)},
        {0xFF108080u, qRgba(0, 0, 0, 255)},
        {0x80EB8080u, 0x80FFFFFFu}, // alpha travels untouched
        {0xFF00FF00u, 0xFF0024EDu}, // Y 0, Cb 255, Cr 0: red clamps at 0
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> row(kWidth, c.ayuv);
        GetParam().yuv444ToArgb(row.data(), kWidth * 4, 0, 0, 1);
        for (uint32_t p : row)
            EXPECT_EQ(p, c.argb) << std::hex << c.ayuv;
    }
}

TEST_P(PixelConversionsTest, TwoVuyToYuv444SpreadsThePairChroma)
{
    std::vector<uint8_t> in;
    for (int pair = 0; pair < kWidth / 2; ++pair)
        in.insert(in.end(), {0x80, 0x10, 0x80, 0xEB});
    std::vector<uint32_t> out(kWidth, 0);
    GetParam().twoVuyToYuv444(in.data(), kWidth * 2, out.data(), kWidth * 4, kWidth, 1);
    for (int x = 0; x < kWidth; ++x)
        EXPECT_EQ(out[x], (x & 1) ? 0xFFEB8080u : 0xFF108080u) << x;
}

TEST_P(PixelConversionsTest, GammaKeepsTheEndsAndRaisesTheMiddle)
{
    std::vector<uint32_t> row(kWidth, 0xFF00FF00u);
    row[3] = 0x80808080u;
    GetParam().gamma18to22(row.data(), kWidth * 4, kWidth, 0, 1);
    EXPECT_EQ(row[0], 0xFF00FF00u);
    EXPECT_EQ(row[9], 0xFF00FF00u);
    const uint8_t mid = ARGB18to22Table()[0x80];
    EXPECT_GT(mid, 0x80); // exponent below one brightens the mid tones
    EXPECT_EQ(row[3], uint32_t(mid) * 0x01010101u);
}

INSTANTIATE_TEST_SUITE_P(Forms, PixelConversionsTest, ::testing::ValuesIn(kForms),
                         [](const auto& info) { return std::string(info.param.name); });

// The plain entries and their twins agree byte for byte on random rows of awkward widths.
TEST(PixelConversions, VectorAndScalarFormsAgree)
{
    std::mt19937 random(7);
    for (int width : {1, 2, 7, 8, 9, 17, 33}) {
        SCOPED_TRACE(width);
        const int rows = 3;
        std::vector<uint32_t> argb(width * rows);
        for (uint32_t& p : argb)
            p = random();
        std::vector<uint8_t> a(((width + 1) / 2) * 4 * rows), b(a.size());
        const int vuyRow = ((width + 1) / 2) * 4;
        ARGBtoYUV422(argb.data(), width * 4, a.data(), vuyRow, width, 0, rows);
        ARGBtoYUV422_Scalar(argb.data(), width * 4, b.data(), vuyRow, width, 0, rows);
        EXPECT_EQ(a, b);

        std::vector<uint32_t> ayuvA(width * rows), ayuvB(width * rows);
        TwoVUYtoYUV444(a.data(), vuyRow, ayuvA.data(), width * 4, width, rows);
        TwoVUYtoYUV444_Scalar(a.data(), vuyRow, ayuvB.data(), width * 4, width, rows);
        EXPECT_EQ(ayuvA, ayuvB);

        YUV444toARGB(ayuvA.data(), width * 4, 0, 0, rows);
        YUV444toARGB_Scalar(ayuvB.data(), width * 4, 0, 0, rows);
        EXPECT_EQ(ayuvA, ayuvB);

        std::vector<uint32_t> g1 = argb, g2 = argb;
        ARGB18to22(g1.data(), width * 4, width, 0, rows);
        ARGB18to22_Scalar(g2.data(), width * 4, width, 0, rows);
        EXPECT_EQ(g1, g2);
        ARGB22to18(g1.data(), width * 4, width, 0, rows);
        ARGB22to18_Scalar(g1.data(), width * 4, width, 0, rows);
        EXPECT_EQ(g1, g2);
    }
}

// A round trip through '2vuy' and back stays close to the source colour for greys.
TEST(PixelConversions, GreyRoundTripStaysClose)
{
    for (int v : {0, 64, 128, 200, 255}) {
        uint32_t px[2] = {qRgba(v, v, v, 255), qRgba(v, v, v, 255)};
        uint8_t vuy[4];
        ARGBtoYUV422(px, 8, vuy, 4, 2, 0, 1);
        uint32_t ayuv[2];
        TwoVUYtoYUV444(vuy, 4, ayuv, 8, 2, 1);
        YUV444toARGB(ayuv, 8, 0, 0, 1);
        EXPECT_NEAR(qRed(ayuv[0]), v, 2) << v;
        EXPECT_NEAR(qBlue(ayuv[1]), v, 2) << v;
    }
}

// Frames past 720 columns go to Y'CbCr in BT.709, SD frames in BT.601: the primaries and white
// (studio range, within a step of rounding) of the matrix each frame's stream declares.
TEST(PixelConversions, FramesPast720ColumnsAreInBT709)
{
    EXPECT_FALSE(frameCodedInBT709(720));
    EXPECT_TRUE(frameCodedInBT709(1280));
    struct Case {
        QRgb colour;
        int y601, cb601, cr601, y709, cb709, cr709;
    } cases[] = {
        {qRgb(255, 255, 255), 235, 128, 128, 235, 128, 128},
        {qRgb(0, 0, 0), 16, 128, 128, 16, 128, 128},
        {qRgb(255, 0, 0), 82, 90, 240, 63, 102, 240},
        {qRgb(0, 255, 0), 145, 54, 34, 173, 42, 26},
        {qRgb(0, 0, 255), 41, 240, 110, 32, 240, 118},
    };
    for (const Case& c : cases) {
        const uint32_t px[16] = {c.colour, c.colour, c.colour, c.colour, c.colour, c.colour, c.colour, c.colour,
                                 c.colour, c.colour, c.colour, c.colour, c.colour, c.colour, c.colour, c.colour};
        for (const int frameWidth : {720, 1280, 1920}) {
            SCOPED_TRACE(testing::Message() << std::hex << c.colour << std::dec << " in a frame " << frameWidth << " wide");
            uint8_t vuy[32];
            // 16 pixels: the vectorised blocks; 3: the pair left at the end.
            for (const int width : {16, 3}) {
                ARGBtoYUV422ForFrame(frameWidth, px, 64, vuy, 32, width, 0, 1);
                const bool hd = frameWidth > 720;
                EXPECT_NEAR(vuy[1], hd ? c.y709 : c.y601, 1);
                EXPECT_NEAR(vuy[0], hd ? c.cb709 : c.cb601, 1);
                EXPECT_NEAR(vuy[2], hd ? c.cr709 : c.cr601, 1);
                const int last = width - 1; // the last pixel's luma, in its pair
                EXPECT_NEAR(vuy[last / 2 * 4 + (last % 2 ? 3 : 1)], hd ? c.y709 : c.y601, 1);
            }
        }
    }
}

} // namespace
