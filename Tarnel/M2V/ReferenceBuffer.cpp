#include "M2V/ReferenceBuffer.h"

#include "M2V/Kernels.h"
#include "M2V/MotionSearch.h"

#if defined(__SSE2__)
#include "M2V/x86/Sse2Rows.h"
#endif

namespace M2V {

ReferenceBuffer::ReferenceBuffer(int mbWidth, int mbHeight, bool progressive_)
    : PictureBuffer(mbWidth, mbHeight), progressive(progressive_)
{
}

ReferenceBuffer::~ReferenceBuffer() = default;

// plane -1 is luma, 0 Cb, 1 Cr. fieldParity -1 for frame prediction, else 0 top / 1 bottom field of the
// reference (then y and the vertical vector count field lines). dst receives h lines of w samples, lines
// dstLineStep bytes apart.
void ReferenceBuffer::predictBlock(uint8_t* dst, int dstLineStep, int plane, int x, int y, int w, int h,
                                   int mvx, int mvy, int fieldParity) const
{
    {
        // Fast path: every sample inside the picture, no edge handling.
        const int lines = plane < 0 ? 16 * mbHeight() : 8 * mbHeight();
        const int width = plane < 0 ? 16 * mbWidth() : 8 * mbWidth();
        const int sx = x + (mvx >> 1), sy = y + (mvy >> 1);
        const int hx = mvx & 1, hy = mvy & 1;
        const int lastLine = fieldParity < 0 ? sy + h - 1 + hy : 2 * (sy + h - 1 + hy) + fieldParity;
        const int firstLine = fieldParity < 0 ? sy : 2 * sy + fieldParity;
        if (sx >= 0 && sx + w - 1 + hx < width && firstLine >= 0 && lastLine < lines) {
            const int step = plane < 0 ? 1 : 2;
            for (int j = 0; j < h; ++j) {
                const int l0 = fieldParity < 0 ? sy + j : 2 * (sy + j) + fieldParity;
                const int l1 = fieldParity < 0 ? l0 + 1 : l0 + 2;
                const uint8_t* a = plane < 0 ? lumaAt(sx, l0) : chromaAt(plane, sx, l0);
                uint8_t* out = dst + j * dstLineStep;
                if (!hx && !hy) {
                    for (int i = 0; i < w; ++i)
                        out[i * step] = a[i * step];
                } else if (hx && !hy) {
                    for (int i = 0; i < w; ++i)
                        out[i * step] = uint8_t((a[i * step] + a[(i + 1) * step] + 1) >> 1);
                } else {
                    const uint8_t* b = plane < 0 ? lumaAt(sx, l1) : chromaAt(plane, sx, l1);
                    if (!hx) {
                        for (int i = 0; i < w; ++i)
                            out[i * step] = uint8_t((a[i * step] + b[i * step] + 1) >> 1);
                    } else {
                        for (int i = 0; i < w; ++i)
                            out[i * step] = uint8_t((a[i * step] + a[(i + 1) * step] + b[i * step] + b[(i + 1) * step] + 2) >> 2);
                    }
                }
            }
            return;
        }
    }
    const int maxX = plane < 0 ? 16 * mbWidth() - 1 : 8 * mbWidth() - 1;
    const int lines = plane < 0 ? 16 * mbHeight() : 8 * mbHeight();
    auto sample = [&](int sx, int sy) -> int {
        int line = fieldParity < 0 ? sy : 2 * sy + fieldParity;
        if (sx < 0) sx = 0;
        if (sx > maxX) sx = maxX;
        if (line < 0) line = fieldParity < 0 ? 0 : fieldParity;
        if (line >= lines) line = fieldParity < 0 ? lines - 1 : lines - 2 + fieldParity;
        return plane < 0 ? *lumaAt(sx, line) : *chromaAt(plane, sx, line);
    };
    const int ix = x + (mvx >> 1), iy = y + (mvy >> 1);
    const int hx = mvx & 1, hy = mvy & 1;
    for (int j = 0; j < h; ++j) {
        uint8_t* out = dst + j * dstLineStep;
        for (int i = 0; i < w; ++i) {
            int a = sample(ix + i, iy + j);
            int v;
            if (!hx && !hy)
                v = a;
            else if (hx && !hy)
                v = (a + sample(ix + i + 1, iy + j) + 1) >> 1;
            else if (!hx && hy)
                v = (a + sample(ix + i, iy + j + 1) + 1) >> 1;
            else
                v = (a + sample(ix + i + 1, iy + j) + sample(ix + i, iy + j + 1) + sample(ix + i + 1, iy + j + 1) + 2) >> 2;
            out[plane < 0 ? i : 2 * i] = uint8_t(v);
        }
    }
}

namespace {
// `rows` rows of both chroma planes at once: a row is 16 bytes, Cb and Cr alternating, so a sample's
// horizontal partner is 2 bytes on and its vertical partner `below` bytes on.
template <int HX, int HY>
[[gnu::always_inline]] inline void chromaRows(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* ref,
                                              ptrdiff_t refStride, ptrdiff_t below, int rows)
{
    for (int r = 0; r < rows; ++r) {
        const uint8_t* a = ref + r * refStride;
        const uint8_t* b = a + below;
        uint8_t* out = dst + r * dstStride;
#if defined(__SSE2__)
        if constexpr (!HX && !HY)
            store16(out, load16(a));
        else if constexpr (HX && !HY)
            store16(out, _mm_avg_epu8(load16(a), load16(a + 2)));
        else if constexpr (!HX && HY)
            store16(out, _mm_avg_epu8(load16(a), load16(b)));
        else
            store16(out, average4(load16(a), load16(a + 2), load16(b), load16(b + 2)));
#else
        for (int i = 0; i < 16; ++i) {
            if constexpr (!HX && !HY)
                out[i] = a[i];
            else if constexpr (HX && !HY)
                out[i] = uint8_t((a[i] + a[i + 2] + 1) >> 1);
            else if constexpr (!HX && HY)
                out[i] = uint8_t((a[i] + b[i] + 1) >> 1);
            else
                out[i] = uint8_t((a[i] + a[i + 2] + b[i] + b[i + 2] + 2) >> 2);
        }
#endif
    }
}

// The rows of a frame block (8) and of a field block (4) unrolled.
template <int HX, int HY>
void chromaBlock(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* ref, ptrdiff_t step, int rows)
{
    if (rows == 8)
        chromaRows<HX, HY>(dst, dstStride, ref, step, step, 8);
    else if (rows == 4)
        chromaRows<HX, HY>(dst, dstStride, ref, step, step, 4);
    else
        chromaRows<HX, HY>(dst, dstStride, ref, step, step, rows);
}

// Chroma vector of a 4:2:0 luma vector: halved, truncated toward zero.
inline int chromaVector(int v) { return v / 2; }
// Offset in a 384-byte macroblock buffer (pitch 16) of luma row y / chroma row k.
inline int lumaLine(int y) { return 16 * (3 * (y >> 1) + 2 * (y & 1)); }
inline int chromaLine(int k) { return 16 * (3 * k + 1); }
} // namespace

void ReferenceBuffer::predictFrameAtEdges(uint8_t* prediction, int mbx, int mby, int mvx, int mvy) const
{
    const int x = 16 * mbx + (mvx >> 1), y = 16 * mby + (mvy >> 1);
    const int cvx = chromaVector(mvx), cvy = chromaVector(mvy);
    if (lumaInside(x, y, 16, mvx & 1, mvy & 1, 1)) {
        const Kernels& k = kernels();
        const ptrdiff_t P = pitch(), next = (y & 1) ? P : 2 * P;
        const uint8_t* ref = lumaAt(x, y);
        k.interpolate_16(prediction, 48, ref, 3 * P, next, 8, mvx & 1, mvy & 1);
        k.interpolate_16(prediction + 32, 48, ref + next, 3 * P, 3 * P - next, 8, mvx & 1, mvy & 1);
    } else {
        for (int row = 0; row < 16; ++row)
            predictBlock(prediction + lumaLine(row), 0, -1, 16 * mbx, 16 * mby + row, 16, 1, mvx, mvy, -1);
    }
    // The eight chroma rows (48 bytes apart in the buffer).
    predictChroma(prediction + chromaLine(0), chromaLine(1) - chromaLine(0), 8 * mbx, 8 * mby, 8, cvx, cvy, -1);
}

void ReferenceBuffer::predictChroma(uint8_t* dst, int dstLineStep, int x, int y, int rows, int mvx, int mvy,
                                    int fieldParity) const
{
    const int sx = x + (mvx >> 1), sy = y + (mvy >> 1);
    const int hx = mvx & 1, hy = mvy & 1;
    const int firstLine = fieldParity < 0 ? sy : 2 * sy + fieldParity;
    const int lastLine = fieldParity < 0 ? sy + rows - 1 + hy : 2 * (sy + rows - 1 + hy) + fieldParity;
    if (sx < 0 || sx + 8 + hx > 8 * mbWidth() || firstLine < 0 || lastLine >= 8 * mbHeight()) {
        for (int plane = 0; plane < 2; ++plane)
            predictBlock(dst + plane, dstLineStep, plane, x, y, 8, rows, mvx, mvy, fieldParity);
        return;
    }
    // Chroma rows are three lines apart in the layout; a field's rows six.
    const ptrdiff_t step = ptrdiff_t(fieldParity < 0 ? 3 : 6) * pitch();
    const uint8_t* ref = chromaAt(0, sx, firstLine);
    switch (hx | (hy << 1)) {
    case 0: chromaBlock<0, 0>(dst, dstLineStep, ref, step, rows); break;
    case 1: chromaBlock<1, 0>(dst, dstLineStep, ref, step, rows); break;
    case 2: chromaBlock<0, 1>(dst, dstLineStep, ref, step, rows); break;
    default: chromaBlock<1, 1>(dst, dstLineStep, ref, step, rows); break;
    }
}

void ReferenceBuffer::get_field_predictor(uint8_t* prediction, int mbx, int mby, int topX, int topY,
                                          int bottomX, int bottomY) const
{
    const int xs[2] = {topX, bottomX};
    const int ys[2] = {topY, bottomY};
    for (int f = 0; f < 2; ++f) {
        const int select = (ys[f] >> 1) & 1;
        const int vy = (ys[f] >> 2) * 2 + (ys[f] & 1);
        const int x = 16 * mbx + (xs[f] >> 1), y = 8 * mby + (vy >> 1); // y in field rows
        if (lumaInside(x, 2 * y + select, 8, xs[f] & 1, vy & 1, 2)) {
            const ptrdiff_t P = pitch();
            kernels().interpolate_16(prediction + lumaLine(f), 48, lumaAt(x, 2 * y + select), 3 * P, 3 * P, 8,
                                     xs[f] & 1, vy & 1);
        } else {
            for (int j = 0; j < 8; ++j)
                predictBlock(prediction + lumaLine(2 * j + f), 0, -1, 16 * mbx, 8 * mby + j, 16, 1, xs[f], vy, select);
        }
        predictChroma(prediction + chromaLine(f), chromaLine(2) - chromaLine(0), 8 * mbx, 4 * mby, 4,
                      chromaVector(xs[f]), chromaVector(vy), select);
    }
}

} // namespace M2V
