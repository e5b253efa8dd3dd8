#include "CoreUtils/VEZIGraphicUtilities.h"

#include "Graphics/TentBlur.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

uint32_t to255(double value)
{
    return uint32_t(int32_t(value * 255.0)) & 0xFF;
}

} // namespace

void VEZIGraphicUtilities::renderShadow(void* pixels, int32_t width, int32_t height, uint32_t bytesPerRow,
                                        int32_t radius, double opacity, const QColor& color)
{
    if (!pixels || width <= 0 || height <= 0 || bytesPerRow < uint32_t(width) * 4)
        return;
    // Coverage copy with rows padded to 16 bytes, so that the blur runs over whole words.
    const size_t rowBytes = (size_t(width) + 15) & ~size_t(15);
    std::vector<uint8_t> coverage(rowBytes * size_t(height), 0);
    auto* base = static_cast<uint8_t*>(pixels);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = base + size_t(y) * bytesPerRow;
        uint8_t* out = coverage.data() + size_t(y) * rowBytes;
        for (int32_t x = 0; x < width; ++x) {
            uint32_t word;
            std::memcpy(&word, row + size_t(x) * 4, 4); // rows need not be word-aligned
            out[x] = uint8_t(word >> 24);
        }
    }
    if (radius > 0)
        Platform::tentBlurPlanar8(coverage.data(), width, height, rowBytes, radius);

    const double red = color.isValid() ? color.redF() : 0.0;
    const double green = color.isValid() ? color.greenF() : 0.0;
    const double blue = color.isValid() ? color.blueF() : 0.0;
    const uint32_t r255 = to255(red), g255 = to255(green), b255 = to255(blue);
    // Opacity beyond 0…1 would wrap in the low byte: keep it in range.
    const uint32_t opacity255 = to255(std::clamp(opacity, 0.0, 1.0));
    // Coverage to pixel; >> 8 as the shadow has always been drawn (full coverage gives alpha 254).
    std::array<uint32_t, 256> table;
    for (uint32_t k = 0; k < 256; ++k) {
        const uint32_t a = (k * opacity255) >> 8;
        table[k] = a << 24 | ((a * r255) >> 8) << 16 | ((a * g255) >> 8) << 8 | ((a * b255) >> 8);
    }
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = base + size_t(y) * bytesPerRow;
        const uint8_t* in = coverage.data() + size_t(y) * rowBytes;
        for (int32_t x = 0; x < width; ++x)
            std::memcpy(row + size_t(x) * 4, &table[in[x]], 4);
    }
}
