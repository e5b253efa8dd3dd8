// The renderer's processor side without GL: the cached-image plan, premasking, opacity look-ups and the
// conversion of read-back frames.
#include "TexturePlan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace Lumivane;

namespace {

ZPixelMap mapOf(const void* pixels, int32_t rowBytes, int32_t width, int32_t height, int32_t format)
{
    return ZPixelMap {pixels, rowBytes, width, height, format, 1, 0, 0, kZAlphaStraight};
}

} // namespace

TEST(TexturePlan, PowersOfTwo)
{
    EXPECT_EQ(PowerOfTwoAbove(720), 1024u);
    EXPECT_EQ(PowerOfTwoAbove(512), 1024u);
    EXPECT_EQ(PowerOfTwoAbove(480), 512u);
    EXPECT_EQ(PowerOfTwoAbove(0), 1u);
    EXPECT_EQ(PowerOfTwoNotAbove(2048), 2048u);
    EXPECT_EQ(PowerOfTwoNotAbove(2047), 1024u);
    EXPECT_EQ(PowerOfTwoNotAbove(0), 0u);
}

TEST(TexturePlan, KindAndTiles)
{
    struct Case {
        const char* name;
        TextureLimits limits;
        uint32_t width, height;
        int32_t format;
        bool mask, simple, mipMap;
        CachedImagePlan expected;
    };
    using K = CachedImageKind;
    const Case cases[] = {
        {"one tile at 2048", {2048, 0, false}, 720, 480, kZPixelARGB32, false, true, false,
         {K::PowerOfTwoPremasked, 1024, 512, 1, 1}},
        {"two columns at 512", {512, 0, false}, 720, 480, kZPixelARGB32, false, true, false,
         {K::PowerOfTwoPremasked, 512, 512, 2, 1}},
        {"rage128 rotated", {1024, 0, true}, 720, 480, kZPixelARGB32, false, false, false,
         {K::PowerOfTwoPremasked, 1024, 512, 1, 1}},
        {"rage128 simple", {1024, 0, true}, 720, 480, kZPixelARGB32, false, true, false, {K::Rectangle}},
        {"rage128 simple with mask", {1024, 0, true}, 720, 480, kZPixelARGB32, true, true, false,
         {K::PowerOfTwoPremasked, 1024, 512, 1, 1}},
        {"one side above the rectangle maximum", {2048, 2048, false}, 4000, 100, kZPixelARGB32, false, true, false,
         {K::Rectangle}},
        {"both sides above it", {8192, 2048, false}, 4000, 3000, kZPixelARGB32, false, true, false,
         {K::PowerOfTwoPremasked, 4096, 4096, 1, 1}},
        {"mip-maps need 2D textures", {2048, 2048, false}, 720, 480, kZPixelARGB32, false, true, true,
         {K::PowerOfTwoPremasked, 1024, 512, 1, 1}},
        {"4:2:2 with a mask", {2048, 0, false}, 720, 480, kZPixel2vuy, true, true, false,
         {K::PowerOfTwoUnmasked, 1024, 512, 1, 1}},
        {"4:2:2 without", {2048, 0, false}, 720, 480, kZPixelYuvs, false, true, false,
         {K::PowerOfTwoPremasked, 1024, 512, 1, 1}},
        {"no maximum known", {0, 0, false}, 720, 480, kZPixelARGB32, false, true, false, {K::None}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CachedImagePlan plan = PlanCachedImage(c.limits, c.width, c.height, c.format, c.mask, c.simple, c.mipMap);
        EXPECT_EQ(plan.kind, c.expected.kind);
        EXPECT_EQ(plan.tileWidth, c.expected.tileWidth);
        EXPECT_EQ(plan.tileHeight, c.expected.tileHeight);
        EXPECT_EQ(plan.columns, c.expected.columns);
        EXPECT_EQ(plan.rows, c.expected.rows);
    }
}

TEST(TexturePlan, TileRegionsStopAtThePictureEdge)
{
    // A 5 × 3 picture in 4 × 4 tiles: the second column holds one pixel column, the rest stays untouched.
    std::vector<uint32_t> picture(5 * 3);
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = 0xFF000000u | uint32_t(i);
    const ZPixelMap map = mapOf(picture.data(), 20, 5, 3, kZPixelARGB32);
    std::vector<uint32_t> tile(16, 0xDEADBEEFu);
    ASSERT_TRUE(CopyTileRegion(map, 1, 0, {reinterpret_cast<uint8_t*>(tile.data()), 16, 4, 4}));
    EXPECT_EQ(tile[0], 0xFF000004u);
    EXPECT_EQ(tile[4], 0xFF000009u);
    EXPECT_EQ(tile[8], 0xFF00000Eu);
    EXPECT_EQ(tile[1], 0xDEADBEEFu);
    EXPECT_EQ(tile[12], 0xDEADBEEFu);
    // A tile wholly outside copies nothing.
    std::vector<uint32_t> outside(16, 7);
    ASSERT_TRUE(CopyTileRegion(map, 2, 0, {reinterpret_cast<uint8_t*>(outside.data()), 16, 4, 4}));
    EXPECT_EQ(outside, std::vector<uint32_t>(16, 7));
}

TEST(TexturePlan, PremaskingMultipliesTheMaskIn)
{
    // Half-size mask: each mask byte covers 2 × 2 picture pixels.
    const uint8_t mask[2 * 2] = {0, 255, 128, 64};
    std::vector<uint32_t> picture(4 * 4, 0x80336699u);
    const ZPixelMap pictureMap = mapOf(picture.data(), 16, 4, 4, kZPixelARGB32);
    const ZPixelMap maskMap = mapOf(mask, 2, 2, 2, kZPixelMask8);
    std::vector<uint32_t> tile(16);
    const TileBuffer buffer {reinterpret_cast<uint8_t*>(tile.data()), 16, 4, 4};

    // Alpha channel not used: alpha = (m × 255) / 256, colours unchanged.
    ASSERT_TRUE(CopyTileRegionMasked(pictureMap, maskMap, 0, 0, buffer, false, false));
    const uint32_t expected[4] = {0, 254, 127, 63};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const uint32_t m = expected[(y / 2) * 2 + x / 2];
            EXPECT_EQ(tile[y * 4 + x], (m << 24) | 0x336699u) << x << "," << y;
        }
    // With the picture's alpha: (m × a) / 256.
    ASSERT_TRUE(CopyTileRegionMasked(pictureMap, maskMap, 0, 0, buffer, true, false));
    EXPECT_EQ(tile[2] >> 24, (255u * 0x80u) / 256u);
    // Premultiplied: every byte scales.
    ASSERT_TRUE(CopyTileRegionMasked(pictureMap, maskMap, 0, 0, buffer, true, true));
    EXPECT_EQ(tile[8], (((128u * 0x80u) / 256u) << 24) | (((128u * 0x33u) / 256u) << 16) |
                           (((128u * 0x66u) / 256u) << 8) | ((128u * 0x99u) / 256u));
}

TEST(TexturePlan, PremaskingRefusesWhatItCannotHandle)
{
    std::vector<uint16_t> yuv(4 * 4, 0x8080);
    std::vector<uint32_t> argb(4 * 4, 0xFFFFFFFFu);
    const uint8_t mask[16] = {};
    std::vector<uint32_t> tile(16, 0x12345678u);
    const TileBuffer buffer {reinterpret_cast<uint8_t*>(tile.data()), 16, 4, 4};
    EXPECT_FALSE(CopyTileRegionMasked(mapOf(yuv.data(), 8, 4, 4, kZPixel2vuy), mapOf(mask, 4, 4, 4, kZPixelMask8), 0,
                                      0, buffer, false, false));
    EXPECT_FALSE(CopyTileRegionMasked(mapOf(argb.data(), 16, 4, 4, kZPixelARGB32), mapOf(yuv.data(), 8, 4, 4, kZPixelYuvs),
                                      0, 0, buffer, false, false));
    EXPECT_EQ(tile, std::vector<uint32_t>(16, 0x12345678u)); // nothing written
}

TEST(TexturePlan, SplitKeepsTheMaskBeside4To2To2)
{
    std::vector<uint16_t> yuv(4 * 2, 0x1234);
    std::vector<uint32_t> mask(2 * 1, 0);
    mask[1] = 0xFF000000u;
    std::vector<uint16_t> tile(4 * 2);
    std::vector<uint8_t> maskTile(4 * 2, 9);
    EXPECT_EQ(CopyTileRegionAndMask(mapOf(yuv.data(), 8, 4, 2, kZPixel2vuy), mapOf(mask.data(), 8, 2, 1, kZPixelARGB32),
                                    0, 0, {reinterpret_cast<uint8_t*>(tile.data()), 8, 4, 2}, {maskTile.data(), 4, 4, 2}),
              SplitResult::Done);
    EXPECT_EQ(tile, std::vector<uint16_t>(8, 0x1234));
    EXPECT_EQ(maskTile, (std::vector<uint8_t> {0, 0, 255, 255, 0, 0, 255, 255}));
}

TEST(TexturePlan, OpacityLookUps)
{
    std::vector<uint32_t> picture(100 * 50, 0);
    picture[25 * 100 + 50] = 0xFF000000u;
    const ZPixelMap map = mapOf(picture.data(), 400, 100, 50, kZPixelARGB32);
    EXPECT_FLOAT_EQ(PixelOpacity(map, 0.5f * 100, 0.5f * 50), 1.0f);
    EXPECT_FLOAT_EQ(PixelOpacity(map, 49.9f, 25.5f), 0.0f);
    EXPECT_FLOAT_EQ(PixelOpacity(map, 100, 0), 0.0f); // outside
    EXPECT_FLOAT_EQ(PixelOpacity(map, -0.5f, 0), 0.0f);
    std::vector<uint16_t> yuv(4, 0);
    EXPECT_FLOAT_EQ(PixelOpacity(mapOf(yuv.data(), 4, 2, 2, kZPixel2vuy), 1, 1), 1.0f); // no alpha
    const uint8_t bytes[2] = {51, 255};
    EXPECT_FLOAT_EQ(PixelOpacity(mapOf(bytes, 2, 2, 1, kZPixelMask8), 0, 0), 0.2f);
}

TEST(TexturePlan, ReadBackConversion)
{
    EXPECT_EQ(ReadBackPitch(721), 728u);
    EXPECT_EQ(ReadBackPitch(720), 720u);

    // Two rows of a 4-pixel frame, bottom row first as GL reads it: white, red, green, blue; then black.
    const uint32_t frame[8] = {0xFFFFFFFFu, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF000000u, 0xFF000000u,
                               0xFF000000u, 0xFF000000u};
    uint8_t yuv[2][8];
    ConvertReadBack(frame, 4, 2, 4, 4, 2, 8, &yuv[0][0], true);
    // The bottom GL row ends up last. Cb from even pixels' blue, Cr from odd pixels' red.
    EXPECT_EQ(std::vector<uint8_t>(yuv[1], yuv[1] + 8), (std::vector<uint8_t> {128, 254, 217, 76, 53, 149, 113, 29}));
    EXPECT_EQ(std::vector<uint8_t>(yuv[0], yuv[0] + 4), (std::vector<uint8_t> {128, 0, 128, 0}));

    // ARGB words as read; half size takes every second pixel of every second row.
    uint32_t half[2] = {};
    ConvertReadBack(frame, 4, 2, 4, 2, 1, 8, reinterpret_cast<uint8_t*>(half), false);
    EXPECT_EQ(half[0], 0xFFFFFFFFu);
    EXPECT_EQ(half[1], 0xFF00FF00u);
}
