#include "CoreUtils/VEZIGraphicUtilities.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// 0.0 … 1.0 to 0 … 255; out-of-range values are clamped rather than wrapped.
uint32_t to255(double v)
{
    if (!(v > 0))
        return 0;
    if (v >= 1)
        return 255;
    return uint32_t(v * 255.0);
}

// Rounded a × b ÷ 255: full coverage at full opacity stays fully opaque.
uint32_t mul255(uint32_t a, uint32_t b) { return (a * b + 127) / 255; }

// One dimension of the tent: a box over [i − r, i] followed by a box over [i, i + r] gives the
// weights r + 1 − |d| over [i − r, i + r], (r + 1)² in all.
void tent1D(const uint8_t* in, size_t inStride, uint8_t* out, size_t outStride, uint32_t n, uint32_t r,
            std::vector<uint32_t>& first)
{
    first.assign(n, 0);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < n; ++i) {
        sum += in[i * inStride];
        if (i > r)
            sum -= in[(i - r - 1) * inStride];
        first[i] = sum;
    }
    const uint64_t total = uint64_t(r + 1) * (r + 1);
    uint64_t sum2 = 0;
    for (uint32_t i = 0; i <= r && i < n; ++i)
        sum2 += first[i];
    for (uint32_t i = 0; i < n; ++i) {
        out[i * outStride] = uint8_t((sum2 + total / 2) / total);
        sum2 -= first[i];
        if (i + r + 1 < n)
            sum2 += first[i + r + 1];
    }
}

} // namespace

void VEZIGraphicUtilities::tentBlur(uint8_t* coverage, uint32_t width, uint32_t height, uint32_t rowBytes, int radius)
{
    if (radius <= 0 || width == 0 || height == 0)
        return;
    // A radius beyond the image spreads no further than the image itself.
    const uint32_t r = uint32_t(std::min<int64_t>(radius, std::max(width, height)));
    std::vector<uint32_t> first;
    std::vector<uint8_t> line(std::max(width, height));
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = coverage + size_t(y) * rowBytes;
        std::copy(row, row + width, line.begin());
        tent1D(line.data(), 1, row, 1, width, r, first);
    }
    for (uint32_t x = 0; x < width; ++x) {
        for (uint32_t y = 0; y < height; ++y)
            line[y] = coverage[size_t(y) * rowBytes + x];
        tent1D(line.data(), 1, coverage + x, rowBytes, height, r, first);
    }
}

void VEZIGraphicUtilities::renderShadow(uint32_t* pixels, uint32_t width, uint32_t height, uint32_t bytesPerRow,
                                        int radius, double opacity, const VEZIShadowColor* color)
{
    if (!pixels || width == 0 || height == 0 || bytesPerRow < width * 4)
        return;
    // Rows of the coverage copy are 16-byte aligned so that the blur runs over whole words.
    const uint32_t rowBytes = (width + 15) & ~15u;
    std::vector<uint8_t> coverage(size_t(rowBytes) * height, 0);
    auto rowOf = [&](uint32_t y) {
        return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + size_t(y) * bytesPerRow);
    };
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t* row = rowOf(y);
        uint8_t* out = coverage.data() + size_t(y) * rowBytes;
        for (uint32_t x = 0; x < width; ++x)
            out[x] = uint8_t(row[x] >> 24);
    }
    tentBlur(coverage.data(), width, height, rowBytes, radius);

    const uint32_t red = color ? to255(color->red) : 0;
    const uint32_t green = color ? to255(color->green) : 0;
    const uint32_t blue = color ? to255(color->blue) : 0;
    const uint32_t alpha = to255(opacity);
    std::array<uint32_t, 256> table;
    for (uint32_t k = 0; k < 256; ++k) {
        const uint32_t a = mul255(k, alpha);
        table[k] = a << 24 | mul255(a, red) << 16 | mul255(a, green) << 8 | mul255(a, blue);
    }
    for (uint32_t y = 0; y < height; ++y) {
        uint32_t* row = rowOf(y);
        const uint8_t* in = coverage.data() + size_t(y) * rowBytes;
        for (uint32_t x = 0; x < width; ++x)
            row[x] = table[in[x]];
    }
}
