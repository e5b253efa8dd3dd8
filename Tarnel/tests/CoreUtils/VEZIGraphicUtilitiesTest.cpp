#include "CoreUtils/VEZIGraphicUtilities.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

QRgb word(const QImage& image, int x, int y)
{
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
}

} // namespace

TEST(VEZIGraphicUtilities, CoverageMapsThroughTheShadowTable)
{
    // Radius 0: no blur, so each pixel's own coverage decides. Colours are read from the alpha only.
    QImage image(4, 1, QImage::Format_ARGB32_Premultiplied);
    const QRgb source[4] = {0xFF123456u, 0x00000000u, 0x80402010u, 0x01010101u};
    for (int x = 0; x < 4; ++x)
        reinterpret_cast<QRgb*>(image.scanLine(0))[x] = source[x];
    QImage copy = image.copy();

    VEZIGraphicUtilities::renderShadow(image.bits(), 4, 1, uint32_t(image.bytesPerLine()), 0, 1.0);
    EXPECT_EQ(word(image, 0, 0), 0xFE000000u); // full coverage at full opacity: alpha 254, black
    EXPECT_EQ(word(image, 1, 0), 0x00000000u);
    EXPECT_EQ(word(image, 2, 0), 0x7F000000u); // 128 × 255 >> 8
    EXPECT_EQ(word(image, 3, 0), 0x00000000u);

    // A colour at half opacity: a = 255 × 127 >> 8 = 126; red 126 × 255 >> 8 = 125; blue 0.5 → 127.
    VEZIGraphicUtilities::renderShadow(copy.bits(), 4, 1, uint32_t(copy.bytesPerLine()), 0, 0.5,
                                       QColor::fromRgbF(1.0, 0.0, 0.5, 0.1));
    EXPECT_EQ(word(copy, 0, 0), (126u << 24) | (125u << 16) | (0u << 8) | ((126u * 127u) >> 8));
    // Premultiplied: no channel above alpha.
    for (int x = 0; x < 4; ++x) {
        const QRgb w = word(copy, x, 0);
        EXPECT_LE(qRed(w), qAlpha(w));
        EXPECT_LE(qBlue(w), qAlpha(w));
    }
}

TEST(VEZIGraphicUtilities, BlurSpreadsCoverageInsideTheBuffer)
{
    // 9 × 9 with one opaque pixel in the middle; rows padded beyond the width must stay untouched.
    const int width = 9, height = 9, bytesPerRow = 48;
    std::vector<uint32_t> pixels(size_t(bytesPerRow / 4 * height), 0xDEADBEEFu);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[size_t(y * 12 + x)] = (x == 4 && y == 4) ? 0xFFFFFFFFu : 0x00000000u;
    VEZIGraphicUtilities::renderShadow(pixels.data(), width, height, bytesPerRow, 2, 1.0, QColor(Qt::white));
    auto at = [&](int x, int y) { return pixels[size_t(y * 12 + x)]; };
    // Tent weights 1 2 3 2 1 each way: centre 9/81 of 255 = 28, neighbours less, beyond the radius none.
    EXPECT_NEAR(qAlpha(at(4, 4)), (28 * 255) >> 8, 1);
    EXPECT_GT(qAlpha(at(4, 4)), qAlpha(at(5, 4)));
    EXPECT_GT(qAlpha(at(5, 4)), qAlpha(at(6, 4)));
    EXPECT_GT(qAlpha(at(6, 6)), 0);
    EXPECT_EQ(at(7, 4), 0u);
    EXPECT_EQ(at(0, 0), 0u);
    EXPECT_EQ(qRed(at(4, 4)), (qAlpha(at(4, 4)) * 255) >> 8); // white, premultiplied
    for (int y = 0; y < height; ++y)
        EXPECT_EQ(pixels[size_t(y * 12 + 10)], 0xDEADBEEFu) << "padding of row " << y;
}
