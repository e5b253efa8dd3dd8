#include "Graphics/TentBlur.h"

#include <algorithm>
#include <vector>

namespace Platform {

namespace {

// One pass over `count` samples `stride` bytes apart. The tent is two running box sums: the box of
// width radius + 1 summed over radius + 1 positions gives the weights radius + 1 − |d|.
void tentLine(uint8_t* line, int count, ptrdiff_t stride, int radius, std::vector<uint32_t>& in, std::vector<uint32_t>& box)
{
    const int r = radius;
    const int padded = count + 2 * r;
    in.resize(size_t(padded));
    for (int i = 0; i < padded; ++i) {
        const int src = std::clamp(i - r, 0, count - 1);
        in[size_t(i)] = line[ptrdiff_t(src) * stride];
    }
    // box[i] = sum of in[i .. i + r], for i in 0 .. padded - r - 1
    const int boxCount = padded - r;
    box.resize(size_t(boxCount));
    uint32_t sum = 0;
    for (int i = 0; i <= r; ++i)
        sum += in[size_t(i)];
    box[0] = sum;
    for (int i = 1; i < boxCount; ++i) {
        sum += in[size_t(i + r)];
        sum -= in[size_t(i - 1)];
        box[size_t(i)] = sum;
    }
    // out[x] = sum over k = 0 .. r of box[x + k]: input x + d (|d| <= r) counted r + 1 - |d| times.
    const uint32_t total = uint32_t(r + 1) * uint32_t(r + 1);
    uint32_t acc = 0;
    for (int k = 0; k <= r; ++k)
        acc += box[size_t(k)];
    for (int x = 0; x < count; ++x) {
        line[ptrdiff_t(x) * stride] = uint8_t((acc + total / 2) / total);
        if (x + 1 < count) {
            acc += box[size_t(x + 1 + r)];
            acc -= box[size_t(x)];
        }
    }
}

} // namespace

void tentBlurPlanar8(uint8_t* plane, int width, int height, size_t rowBytes, int radius)
{
    if (!plane || width <= 0 || height <= 0 || radius <= 0)
        return;
    // Wider than the plane adds nothing but edge repeats; keep the sums small.
    radius = std::min({radius, std::max(width, height), 2000});
    std::vector<uint32_t> in, box;
    for (int y = 0; y < height; ++y)
        tentLine(plane + size_t(y) * rowBytes, width, 1, radius, in, box);
    for (int x = 0; x < width; ++x)
        tentLine(plane + x, height, ptrdiff_t(rowBytes), radius, in, box);
}

} // namespace Platform
