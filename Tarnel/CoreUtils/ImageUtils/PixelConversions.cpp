#include "PixelConversions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

// Pixels handled per step by the plain entries; fixed-count inner loops the compiler can vectorise.
constexpr int kBlock = 8;

inline const uint8_t* rowAt(const void* base, int rowBytes, int row)
{
    return static_cast<const uint8_t*>(base) + static_cast<std::ptrdiff_t>(rowBytes) * row;
}

inline uint8_t* rowAt(void* base, int rowBytes, int row)
{
    return static_cast<uint8_t*>(base) + static_cast<std::ptrdiff_t>(rowBytes) * row;
}

inline uint32_t loadWord(const uint8_t* p)
{
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

inline void storeWord(uint8_t* p, uint32_t w) { std::memcpy(p, &w, 4); }

inline uint32_t makeWord(int a, int b, int c, int d)
{
    return (uint32_t(a & 0xFF) << 24) | (uint32_t(b & 0xFF) << 16) | (uint32_t(c & 0xFF) << 8) | uint32_t(d & 0xFF);
}

inline int w1(uint32_t w) { return int((w >> 16) & 0xFF); } // red / Y
inline int w2(uint32_t w) { return int((w >> 8) & 0xFF); }  // green / Cb
inline int w3(uint32_t w) { return int(w & 0xFF); }         // blue / Cr

// Studio-range R'G'B' to Y'CbCr in 1/256ths: BT.601 and BT.709.
struct YCbCrMatrix {
    int yr, yg, yb, cbr, cbg, cbb, crr, crg, crb;
};
constexpr YCbCrMatrix kBT601{66, 129, 25, -38, -74, 112, 112, -94, -18};
constexpr YCbCrMatrix kBT709{47, 157, 16, -26, -86, 112, 112, -102, -10};

inline int lumaOf(int r, int g, int b, const YCbCrMatrix& m = kBT601)
{
    return ((m.yr * r + m.yg * g + m.yb * b + 128) >> 8) + 16;
}
inline int cbOf(int r, int g, int b, const YCbCrMatrix& m = kBT601)
{
    return ((m.cbb * b + m.cbr * r + m.cbg * g + 128) >> 8) + 128;
}
inline int crOf(int r, int g, int b, const YCbCrMatrix& m = kBT601)
{
    return ((m.crr * r + m.crg * g + m.crb * b + 128) >> 8) + 128;
}

inline void packPair(uint32_t first, uint32_t second, uint8_t* out, const YCbCrMatrix& m = kBT601)
{
    const int r = w1(first), g = w2(first), b = w3(first);
    out[0] = uint8_t(cbOf(r, g, b, m));
    out[1] = uint8_t(lumaOf(r, g, b, m));
    out[2] = uint8_t(crOf(r, g, b, m));
    out[3] = uint8_t(lumaOf(w1(second), w2(second), w3(second), m));
}

inline uint32_t yuvToArgb(uint32_t p)
{
    const int y = w1(p), cb = w2(p), cr = w3(p);
    const int r = clip0To255((298 * y + 409 * cr - 56992) >> 8);
    const int g = clip0To255((298 * y - 100 * cb - 208 * cr + 34784) >> 8);
    const int b = clip0To255((298 * y + 516 * (cb - 128) - 4640) >> 8);
    return (p & 0xFF000000u) | makeWord(0, r, g, b);
}

inline uint32_t gammaWord(const uint8_t* table, uint32_t p)
{
    return makeWord(table[p >> 24], table[(p >> 16) & 0xFF], table[(p >> 8) & 0xFF], table[p & 0xFF]);
}

} // namespace

int clip0To255(int value) { return std::clamp(value, 0, 255); }

void TwoVUYtoYUV444_Scalar(const void* source, int sourceRowBytes, void* destination, int destinationRowBytes,
                           int width, int rows)
{
    for (int row = 0; row < rows; ++row) {
        const uint8_t* in = rowAt(source, sourceRowBytes, row);
        uint8_t* out = rowAt(destination, destinationRowBytes, row);
        for (int x = 0; x < width; ++x) {
            const uint8_t* pair = in + (x / 2) * 4;
            storeWord(out + x * 4, makeWord(255, pair[(x & 1) ? 3 : 1], pair[0], pair[2]));
        }
    }
}

void TwoVUYtoYUV444(const void* source, int sourceRowBytes, void* destination, int destinationRowBytes, int width,
                    int rows)
{
    for (int row = 0; row < rows; ++row) {
        const uint8_t* in = rowAt(source, sourceRowBytes, row);
        uint8_t* out = rowAt(destination, destinationRowBytes, row);
        int x = 0;
        for (; x + kBlock <= width; x += kBlock) {
            uint32_t words[kBlock];
            const uint8_t* pairs = in + (x / 2) * 4;
            for (int i = 0; i < kBlock / 2; ++i) {
                const uint32_t chroma = 0xFF000000u | (uint32_t(pairs[i * 4]) << 8) | pairs[i * 4 + 2];
                words[2 * i] = chroma | (uint32_t(pairs[i * 4 + 1]) << 16);
                words[2 * i + 1] = chroma | (uint32_t(pairs[i * 4 + 3]) << 16);
            }
            std::memcpy(out + x * 4, words, sizeof words);
        }
        if (x < width)
            TwoVUYtoYUV444_Scalar(in + (x / 2) * 4, sourceRowBytes, out + x * 4, destinationRowBytes, width - x, 1);
    }
}

namespace {

void argbToYuv422Scalar(const void* source, int sourceRowBytes, void* destination, int destinationRowBytes,
                        int width, int firstRow, int endRow, const YCbCrMatrix& m)
{
    for (int row = firstRow; row < endRow; ++row) {
        const uint8_t* in = rowAt(source, sourceRowBytes, row);
        uint8_t* out = rowAt(destination, destinationRowBytes, row);
        for (int x = 0; x < width; x += 2) {
            const uint32_t first = loadWord(in + x * 4);
            const uint32_t second = x + 1 < width ? loadWord(in + (x + 1) * 4) : first;
            packPair(first, second, out + x * 2, m);
        }
    }
}

void argbToYuv422(const void* source, int sourceRowBytes, void* destination, int destinationRowBytes, int width,
                  int firstRow, int endRow, const YCbCrMatrix& m)
{
    for (int row = firstRow; row < endRow; ++row) {
        const uint8_t* in = rowAt(source, sourceRowBytes, row);
        uint8_t* out = rowAt(destination, destinationRowBytes, row);
        int x = 0;
        for (; x + kBlock <= width; x += kBlock) {
            int r[kBlock], g[kBlock], b[kBlock], y[kBlock];
            for (int i = 0; i < kBlock; ++i) {
                const uint32_t p = loadWord(in + (x + i) * 4);
                r[i] = w1(p);
                g[i] = w2(p);
                b[i] = w3(p);
            }
            for (int i = 0; i < kBlock; ++i)
                y[i] = lumaOf(r[i], g[i], b[i], m);
            uint8_t bytes[kBlock * 2];
            for (int i = 0; i < kBlock / 2; ++i) {
                bytes[i * 4] = uint8_t(cbOf(r[2 * i], g[2 * i], b[2 * i], m));
                bytes[i * 4 + 1] = uint8_t(y[2 * i]);
                bytes[i * 4 + 2] = uint8_t(crOf(r[2 * i], g[2 * i], b[2 * i], m));
                bytes[i * 4 + 3] = uint8_t(y[2 * i + 1]);
            }
            std::memcpy(out + x * 2, bytes, sizeof bytes);
        }
        if (x < width)
            argbToYuv422Scalar(in + x * 4, sourceRowBytes, out + x * 2, destinationRowBytes, width - x, 0, 1, m);
    }
}

} // namespace

void ARGBtoYUV422_Scalar(const void* source, int sourceRowBytes, void* destination, int destinationRowBytes,
                         int width, int firstRow, int endRow)
{
    argbToYuv422Scalar(source, sourceRowBytes, destination, destinationRowBytes, width, firstRow, endRow, kBT601);
}

void ARGBtoYUV422(const void* source, int sourceRowBytes, void* destination, int destinationRowBytes, int width,
                  int firstRow, int endRow)
{
    argbToYuv422(source, sourceRowBytes, destination, destinationRowBytes, width, firstRow, endRow, kBT601);
}

void ARGBtoYUV422_BT709(const void* source, int sourceRowBytes, void* destination, int destinationRowBytes, int width,
                        int firstRow, int endRow)
{
    argbToYuv422(source, sourceRowBytes, destination, destinationRowBytes, width, firstRow, endRow, kBT709);
}

void ARGBtoYUV422ForFrame(int frameWidth, const void* source, int sourceRowBytes, void* destination,
                          int destinationRowBytes, int width, int firstRow, int endRow)
{
    argbToYuv422(source, sourceRowBytes, destination, destinationRowBytes, width, firstRow, endRow,
                 frameCodedInBT709(frameWidth) ? kBT709 : kBT601);
}

void YUV444toARGB_Scalar(void* buffer, int rowBytes, int, int firstRow, int endRow)
{
    const int pixels = rowBytes / 4;
    for (int row = firstRow; row < endRow; ++row) {
        uint8_t* line = rowAt(buffer, rowBytes, row);
        for (int x = 0; x < pixels; ++x)
            storeWord(line + x * 4, yuvToArgb(loadWord(line + x * 4)));
    }
}

void YUV444toARGB(void* buffer, int rowBytes, int unused, int firstRow, int endRow)
{
    const int pixels = rowBytes / 4;
    for (int row = firstRow; row < endRow; ++row) {
        uint8_t* line = rowAt(buffer, rowBytes, row);
        int x = 0;
        for (; x + kBlock <= pixels; x += kBlock) {
            uint32_t words[kBlock];
            std::memcpy(words, line + x * 4, sizeof words);
            for (uint32_t& w : words)
                w = yuvToArgb(w);
            std::memcpy(line + x * 4, words, sizeof words);
        }
        if (x < pixels)
            YUV444toARGB_Scalar(line + x * 4, (pixels - x) * 4, unused, 0, 1);
    }
}

const uint8_t* ARGB18to22Table()
{
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> t{};
        const float exponent = float((double(0x1CCCC) / 65536.0) / (double(0x23333) / 65536.0));
        for (int i = 0; i < 256; ++i) {
            const float base = float(i) / 255.0f;
            t[i] = uint8_t(int(255.0 * std::pow(double(base), double(exponent))));
        }
        return t;
    }();
    return table.data();
}

void ARGB18to22_Scalar(void* buffer, int rowBytes, int width, int firstRow, int endRow)
{
    const uint8_t* table = ARGB18to22Table();
    for (int row = firstRow; row < endRow; ++row) {
        uint8_t* line = rowAt(buffer, rowBytes, row);
        for (int x = 0; x < width * 4; ++x)
            line[x] = table[line[x]];
    }
}

void ARGB18to22(void* buffer, int rowBytes, int width, int firstRow, int endRow)
{
    const uint8_t* table = ARGB18to22Table();
    for (int row = firstRow; row < endRow; ++row) {
        uint8_t* line = rowAt(buffer, rowBytes, row);
        for (int x = 0; x < width; ++x)
            storeWord(line + x * 4, gammaWord(table, loadWord(line + x * 4)));
    }
}

void ARGB22to18(void*, int, int, int, int) {}
void ARGB22to18_Scalar(void*, int, int, int, int) {}
