// AVX2 variant of the kernel table: two 16-byte rows per 32-byte register, and the coarse search's
// sweep with the multiple-SAD instruction.
#include "M2V/x86/X86Kernels.h"

#include "M2V/Dct.h"
#include "M2V/Kernels.h"
#include "M2V/Quantizer.h"
#include "M2V/x86/QuantLanes.h"
#include "M2V/x86/Sse2Fdct.h"
#include "M2V/x86/Sse2Rows.h"

#include <cstdlib>
#include <cstring>
#include <immintrin.h>
#include <utility>

namespace M2V {
namespace {

// Rows p (low half) and p + second (high half).
inline __m256i load2x16(const uint8_t* p, ptrdiff_t second)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(load16(p)), load16(p + second), 1);
}

inline void store2x16(uint8_t* p, ptrdiff_t second, __m256i v)
{
    store16(p, _mm256_castsi256_si128(v));
    store16(p + second, _mm256_extracti128_si256(v, 1));
}

inline int horizontalSad256(__m256i acc)
{
    const __m128i s = _mm_add_epi64(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
    return horizontalSad(s);
}

inline int horizontalSum256(__m256i acc)
{
    return horizontalSum32(_mm_add_epi32(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1)));
}

inline __m256i average4(__m256i a, __m256i b, __m256i c, __m256i d)
{
    const __m256i ab = _mm256_avg_epu8(a, b), cd = _mm256_avg_epu8(c, d);
    const __m256i dropped = _mm256_or_si256(_mm256_xor_si256(a, b), _mm256_xor_si256(c, d));
    const __m256i fix = _mm256_and_si256(_mm256_and_si256(dropped, _mm256_xor_si256(ab, cd)), _mm256_set1_epi8(1));
    return _mm256_sub_epi8(_mm256_avg_epu8(ab, cd), fix);
}

// Prediction rows r and r + 1 (r + 1 at `stride` from r).
template <int HX, int HY>
inline __m256i predictRows(const uint8_t* a, ptrdiff_t stride, ptrdiff_t below)
{
    if constexpr (!HX && !HY)
        return load2x16(a, stride);
    else if constexpr (HX && !HY)
        return _mm256_avg_epu8(load2x16(a, stride), load2x16(a + 1, stride));
    else if constexpr (!HX && HY)
        return _mm256_avg_epu8(load2x16(a, stride), load2x16(a + below, stride));
    else
        return average4(load2x16(a, stride), load2x16(a + 1, stride), load2x16(a + below, stride),
                        load2x16(a + below + 1, stride));
}

template <int Rows>
int sadBlock(const uint8_t* a, ptrdiff_t strideA, const uint8_t* b, ptrdiff_t strideB)
{
    __m256i acc = _mm256_setzero_si256();
    for (int r = 0; r < Rows; r += 2)
        acc = _mm256_add_epi64(acc, _mm256_sad_epu8(load2x16(a + r * strideA, strideA), load2x16(b + r * strideB, strideB)));
    return horizontalSad256(acc);
}

// Squared differences of 32 pairs of bytes already in registers (a and b: two rows each) as eight 32-bit
// partial sums. The bytes interleaved and multiplied by 1 and -1 give the differences in 16 bits
// (-255 .. 255, never saturated): one shuffle for every 16 pairs instead of widening both sides.
inline __m256i sseOf(__m256i a, __m256i b)
{
    const __m256i plusMinus = _mm256_set1_epi16(int16_t(0xFF01));
    const __m256i lo = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(a, b), plusMinus);
    const __m256i hi = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(a, b), plusMinus);
    return _mm256_add_epi32(_mm256_madd_epi16(lo, lo), _mm256_madd_epi16(hi, hi));
}

// Squared differences of two rows each of a and b, as eight 32-bit partial sums (both sides widened
// straight from memory: fewer instructions than sseOf where the rows need loading in halves).
inline __m256i sseRows(const uint8_t* a, ptrdiff_t strideA, const uint8_t* b, ptrdiff_t strideB)
{
    const __m256i d0 = _mm256_sub_epi16(_mm256_cvtepu8_epi16(load16(a)), _mm256_cvtepu8_epi16(load16(b)));
    const __m256i d1 =
        _mm256_sub_epi16(_mm256_cvtepu8_epi16(load16(a + strideA)), _mm256_cvtepu8_epi16(load16(b + strideB)));
    return _mm256_add_epi32(_mm256_madd_epi16(d0, d0), _mm256_madd_epi16(d1, d1));
}

template <int Rows>
int sseBlock(const uint8_t* a, ptrdiff_t strideA, const uint8_t* b, ptrdiff_t strideB)
{
    __m256i acc = _mm256_setzero_si256();
    for (int r = 0; r < Rows; r += 2)
        acc = _mm256_add_epi32(acc, sseRows(a + r * strideA, strideA, b + r * strideB, strideB));
    return horizontalSum256(acc);
}

int sseMb(const uint8_t* a, int pitchA, const uint8_t* b, int pitchB) { return sseBlock<24>(a, pitchA, b, pitchB); }

// Two lines at a time: the predictions' two lines are one 32-byte load each (lines of 16 bytes), their
// average formed and stored in one register, the source's two lines differenced against all three.
void sseMbBidirectional(const uint8_t* source, int pitch, const uint8_t* a, const uint8_t* b, uint8_t* average,
                        int* errors)
{
    __m256i toAverage = _mm256_setzero_si256(), toA = toAverage, toB = toAverage;
    for (int line = 0; line < 24; line += 2) {
        const __m256i pa = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + 16 * line));
        const __m256i pb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 16 * line));
        const __m256i m = _mm256_avg_epu8(pa, pb);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(average + 16 * line), m);
        const __m256i s = load2x16(source + line * pitch, pitch);
        toAverage = _mm256_add_epi32(toAverage, sseOf(s, m));
        toA = _mm256_add_epi32(toA, sseOf(s, pa));
        toB = _mm256_add_epi32(toB, sseOf(s, pb));
    }
    errors[0] = horizontalSum256(toAverage);
    errors[1] = horizontalSum256(toA);
    errors[2] = horizontalSum256(toB);
}

int sadMbLuma(const uint8_t* a, int pitchA, const uint8_t* b, int pitchB)
{
    return sadBlock<8>(a, 3 * ptrdiff_t(pitchA), b, 3 * ptrdiff_t(pitchB)) +
           sadBlock<8>(a + 2 * pitchA, 3 * ptrdiff_t(pitchA), b + 2 * pitchB, 3 * ptrdiff_t(pitchB));
}

int sumSq16x8(const uint8_t* a, ptrdiff_t stride, int* sum)
{
    const __m256i zero = _mm256_setzero_si256();
    __m256i s = zero, q = zero;
    for (int r = 0; r < 8; r += 2) {
        const __m256i v = load2x16(a + r * stride, stride);
        s = _mm256_add_epi64(s, _mm256_sad_epu8(v, zero));
        const __m256i lo = _mm256_unpacklo_epi8(v, zero), hi = _mm256_unpackhi_epi8(v, zero);
        q = _mm256_add_epi32(q, _mm256_add_epi32(_mm256_madd_epi16(lo, lo), _mm256_madd_epi16(hi, hi)));
    }
    *sum = horizontalSad256(s);
    return horizontalSum256(q);
}

// Rows is 0 for any count (rows), or the count itself, 8 (a field or half a frame block), so that the loop
// unrolls.
template <int HX, int HY, int Rows = 0>
void interpolateRows(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* ref, ptrdiff_t refStride, ptrdiff_t below,
                     int rows)
{
    if constexpr (Rows != 0)
        rows = Rows;
    int r = 0;
    for (; r + 2 <= rows; r += 2)
        store2x16(dst + r * dstStride, dstStride, predictRows<HX, HY>(ref + r * refStride, refStride, below));
    if (r < rows)
        store16(dst + r * dstStride, predictRow<HX, HY>(ref + r * refStride, below));
}

void interpolate16(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* ref, ptrdiff_t refStride, ptrdiff_t below,
                   int rows, int halfX, int halfY)
{
    const int mode = (halfX ? 1 : 0) | (halfY ? 2 : 0);
    if (rows == 8) {
        switch (mode) {
        case 0: interpolateRows<0, 0, 8>(dst, dstStride, ref, refStride, below, rows); break;
        case 1: interpolateRows<1, 0, 8>(dst, dstStride, ref, refStride, below, rows); break;
        case 2: interpolateRows<0, 1, 8>(dst, dstStride, ref, refStride, below, rows); break;
        default: interpolateRows<1, 1, 8>(dst, dstStride, ref, refStride, below, rows); break;
        }
        return;
    }
    switch (mode) {
    case 0: interpolateRows<0, 0>(dst, dstStride, ref, refStride, below, rows); break;
    case 1: interpolateRows<1, 0>(dst, dstStride, ref, refStride, below, rows); break;
    case 2: interpolateRows<0, 1>(dst, dstStride, ref, refStride, below, rows); break;
    default: interpolateRows<1, 1>(dst, dstStride, ref, refStride, below, rows); break;
    }
}

template <int HX, int HY, int Rows = 0>
int sadRows(const uint8_t* src, ptrdiff_t srcStride, const uint8_t* ref, ptrdiff_t refStride, ptrdiff_t below, int rows)
{
    if constexpr (Rows != 0)
        rows = Rows;
    __m256i acc = _mm256_setzero_si256();
    int r = 0;
    for (; r + 2 <= rows; r += 2)
        acc = _mm256_add_epi64(acc, _mm256_sad_epu8(load2x16(src + r * srcStride, srcStride),
                                                    predictRows<HX, HY>(ref + r * refStride, refStride, below)));
    int sum = horizontalSad256(acc);
    if (r < rows)
        sum += horizontalSad(_mm_sad_epu8(load16(src + r * srcStride), predictRow<HX, HY>(ref + r * refStride, below)));
    return sum;
}

int sadHpel16(const uint8_t* src, ptrdiff_t srcStride, const uint8_t* ref, ptrdiff_t refStride, ptrdiff_t below,
              int rows, int halfX, int halfY)
{
    const int mode = (halfX ? 1 : 0) | (halfY ? 2 : 0);
    if (rows == 8) {
        switch (mode) {
        case 0: return sadRows<0, 0, 8>(src, srcStride, ref, refStride, below, rows);
        case 1: return sadRows<1, 0, 8>(src, srcStride, ref, refStride, below, rows);
        case 2: return sadRows<0, 1, 8>(src, srcStride, ref, refStride, below, rows);
        default: return sadRows<1, 1, 8>(src, srcStride, ref, refStride, below, rows);
        }
    }
    switch (mode) {
    case 0: return sadRows<0, 0>(src, srcStride, ref, refStride, below, rows);
    case 1: return sadRows<1, 0>(src, srcStride, ref, refStride, below, rows);
    case 2: return sadRows<0, 1>(src, srcStride, ref, refStride, below, rows);
    default: return sadRows<1, 1>(src, srcStride, ref, refStride, below, rows);
    }
}

// 16 displacements of a 4-wide block of Rows rows: per block row, one multiple-SAD instruction compares
// the row's 4 bytes with the 8 windows starting at bytes 0..7 (low half) and, from a load 4 bytes further
// on with the window offset 4, at bytes 8..15 (high half). Reads reference bytes 0..19 of each row.
template <int Rows>
inline void sweepGroup(const __m256i curRows[4], const uint8_t* ref, ptrdiff_t refStride, uint16_t* out)
{
    __m256i acc = _mm256_setzero_si256();
    for (int j = 0; j < Rows; ++j) {
        const __m256i r = load2x16(ref + j * refStride, 4);
        acc = _mm256_add_epi16(acc, _mm256_mpsadbw_epu8(r, curRows[j], 0x20));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), acc);
}

template <int Rows>
void sweep(const uint8_t* cur, ptrdiff_t curStride, const uint8_t* ref, ptrdiff_t refStride, int count, uint16_t* out)
{
    __m256i curRows[4];
    for (int j = 0; j < Rows; ++j) {
        int32_t v;
        __builtin_memcpy(&v, cur + j * curStride, 4);
        curRows[j] = _mm256_set1_epi32(v);
    }
    // Whole groups of 16 displacements (the caller pads the reference rows and the output).
    for (int k = 0; k < count; k += 16)
        sweepGroup<Rows>(curRows, ref + k, refStride, out + k);
}

// Rows at p and q in one register (p low, q high).
inline __m256i loadPair(const uint8_t* p, const uint8_t* q)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(load16(p)), load16(q), 1);
}

// Sum of the four 64-bit lanes of a psadbw accumulator.
inline int horizontalSadPair(__m256i acc)
{
    return horizontalSad(_mm_add_epi64(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1)));
}

// The window SADs with the multiple-SAD instruction: for a reference row and a source row it gives, per
// 4-byte group of the source row, the SADs at eight successive offsets, of which the window uses five.
// Two instructions cover a row's four groups (groups 0 and 1 from the reference bytes -2..13, group 2 from
// bytes 2..17, group 3 from bytes 10..17 shifted down); each reference row is prepared once and met by
// every source row it pairs with. Sums stay in 16 bits: at most 16 rows x 16 bytes x 255 = 65280.
// acc[dy] holds in its two halves the 16-bit partial sums of the SADs at dx = -2..2 (words 0..4).
template <int Rows, int Heights>
[[gnu::always_inline]] inline void sadWindowSums(const uint8_t* const* src, const uint8_t* const* ref, ptrdiff_t col, __m256i* acc)
{
    __m256i s[Rows];
    for (int r = 0; r < Rows; ++r)
        s[r] = _mm256_broadcastsi128_si256(load16(src[r]));
    for (int dy = 0; dy < Heights; ++dy)
        acc[dy] = _mm256_setzero_si256();
#pragma clang loop unroll(full)
    for (int j = 0; j < Rows + Heights - 1; ++j) {
        const __m128i low = load16(ref[j] + col - 2), high = load16(ref[j] + col + 2);
        const __m256i x = _mm256_broadcastsi128_si256(low);
        const __m256i y = _mm256_inserti128_si256(_mm256_castsi128_si256(high), _mm_srli_si128(high, 8), 1);
#pragma clang loop unroll(full)
        for (int dy = 0; dy < Heights; ++dy) {
            const int r = j - dy;
            if (r < 0 || r >= Rows)
                continue;
            // Low lane group 0 at offset 0, high lane group 1 at offset 4; then group 2 at offset 4 of
            // bytes 2..17 and group 3 at offset 0 of bytes 10..17.
            acc[dy] = _mm256_add_epi16(acc[dy], _mm256_add_epi16(_mm256_mpsadbw_epu8(x, s[r], 0x28),
                                                                 _mm256_mpsadbw_epu8(y, s[r], 0x1E)));
        }
    }
}

template <int Rows, int Heights>
void sadWindowMultiple(const uint8_t* const* src, const uint8_t* const* ref, ptrdiff_t col, int* out)
{
    __m256i acc[Heights];
    sadWindowSums<Rows, Heights>(src, ref, col, acc);
    for (int dy = 0; dy < Heights; ++dy) {
        const __m128i sum = _mm_add_epi16(_mm256_castsi256_si128(acc[dy]), _mm256_extracti128_si256(acc[dy], 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 5 * dy), _mm_cvtepu16_epi32(sum));
        out[5 * dy + 4] = _mm_extract_epi16(sum, 4);
    }
}

// The 5 x 5 window's choice while its sums are in registers: each SAD widened to 32 bits, shifted up by 5 and
// joined with its place in the choice's order (5 dx + dy, dx and dy from 0), words 5..7 of each half made the
// largest key; the least key over the rows and lanes is the answer.
int sadWindowLeast(const uint8_t* const* src, const uint8_t* const* ref, ptrdiff_t col, int* centre)
{
    __m256i acc[5];
    sadWindowSums<16, 5>(src, ref, col, acc);
    __m256i least = _mm256_set1_epi32(-1);
    for (int dy = 0; dy < 5; ++dy) {
        const __m128i sum = _mm_add_epi16(_mm256_castsi256_si128(acc[dy]), _mm256_extracti128_si256(acc[dy], 1));
        if (dy == 2)
            *centre = _mm_extract_epi16(sum, 2);
        const __m256i place = _mm256_setr_epi32(dy, 5 + dy, 10 + dy, 15 + dy, 20 + dy, -1, -1, -1);
        least = _mm256_min_epu32(least, _mm256_or_si256(_mm256_slli_epi32(_mm256_cvtepu16_epi32(sum), 5), place));
    }
    __m128i m = _mm_min_epu32(_mm256_castsi256_si128(least), _mm256_extracti128_si256(least, 1));
    m = _mm_min_epu32(m, _mm_shuffle_epi32(m, 0x4E));
    m = _mm_min_epu32(m, _mm_shuffle_epi32(m, 0xB1));
    return _mm_cvtsi128_si32(m);
}

// Prediction rows two a register, each row loaded once: pair j holds rows 2j (at ref + j refPair) and
// 2j + 1 (refSecond bytes after it), and its rows' vertical partners are the high half of pair j and the low
// half of pair j + 1 (its first row the row after the last); out pair j at dst + j dstPair, its second row
// dstSecond bytes on; a sample's horizontal partner H bytes on.
template <int HX, int HY, int H, int Pairs>
inline void predictPairs(uint8_t* dst, ptrdiff_t dstPair, ptrdiff_t dstSecond, const uint8_t* ref, ptrdiff_t refPair,
                         ptrdiff_t refSecond)
{
    __m256i p = loadPair(ref, ref + refSecond), p1 = HX ? loadPair(ref + H, ref + refSecond + H) : p;
#pragma clang loop unroll(full)
    for (int j = 0; j < Pairs; ++j) {
        const uint8_t* n = ref + (j + 1) * refPair;
        __m256i np = p, np1 = p1, v;
        if constexpr (HY) {
            if (j + 1 < Pairs) {
                np = loadPair(n, n + refSecond);
                if constexpr (HX)
                    np1 = loadPair(n + H, n + refSecond + H);
            } else {
                np = _mm256_castsi128_si256(load16(n));
                if constexpr (HX)
                    np1 = _mm256_castsi128_si256(load16(n + H));
            }
            // Rows 2j + 1 and 2j + 2.
            const __m256i q = _mm256_permute2x128_si256(p, np, 0x21);
            if constexpr (HX)
                v = average4(p, p1, q, _mm256_permute2x128_si256(p1, np1, 0x21));
            else
                v = _mm256_avg_epu8(p, q);
        } else {
            v = HX ? _mm256_avg_epu8(p, p1) : p;
            if (j + 1 < Pairs) {
                np = loadPair(n, n + refSecond);
                if constexpr (HX)
                    np1 = loadPair(n + H, n + refSecond + H);
            }
        }
        store2x16(dst + j * dstPair, dstSecond, v);
        p = np;
        p1 = np1;
    }
}

void predictFrameMbAvx2(uint8_t* dst, const uint8_t* luma, ptrdiff_t next, const uint8_t* chroma, ptrdiff_t pitch,
                        int lumaMode, int chromaMode)
{
    withHalfPelMode(lumaMode, [&]<int HX, int HY>() {
        predictPairs<HX, HY, 1, 8>(dst, 48, 32, luma, 3 * pitch, next);
    });
    withHalfPelMode(chromaMode, [&]<int HX, int HY>() {
        predictPairs<HX, HY, 2, 4>(dst + 16, 96, 48, chroma, 6 * pitch, 3 * pitch);
    });
}

// The import with a row's 16 columns as 16-bit lanes: the low half the left block's eight, the high half the
// right block's, so that each row's squares and the sums of four rows fall into their blocks' halves.
void importPlanarRowAvx2(uint8_t* layout, ptrdiff_t pitch, const uint8_t* y, ptrdiff_t yStride, const uint8_t* cb,
                         const uint8_t* cr, ptrdiff_t cStride, int mbWidth, int32_t* measures, uint8_t* reduced,
                         ptrdiff_t reducedStride)
{
    const __m256i ones = _mm256_set1_epi16(1), round = _mm256_set1_epi32(8);
    for (int m = 0; m < mbWidth; ++m) {
        uint8_t* mb = layout + 16 * m;
        const uint8_t* luma = y + 16 * m;
        for (int k = 0; k < 8; ++k) {
            const __m128i u = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb + k * cStride + 8 * m));
            const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr + k * cStride + 8 * m));
            store16(mb + (3 * k + 1) * pitch, _mm_unpacklo_epi8(u, v));
        }
        __m256i columns[4], squares[2];
#pragma clang loop unroll(full)
        for (int g = 0; g < 4; ++g) {
            __m256i c = _mm256_setzero_si256(), sq = _mm256_setzero_si256();
#pragma clang loop unroll(full)
            for (int r = 4 * g; r < 4 * g + 4; ++r) {
                const __m128i a = load16(luma + r * yStride);
                store16(mb + (3 * (r >> 1) + 2 * (r & 1)) * pitch, a);
                const __m256i w = _mm256_cvtepu8_epi16(a);
                c = _mm256_add_epi16(c, w);
                sq = _mm256_add_epi32(sq, _mm256_madd_epi16(w, w));
            }
            columns[g] = c;
            squares[g >> 1] = (g & 1) ? _mm256_add_epi32(squares[g >> 1], sq) : sq;
        }
        // The reduced copy: pairs of columns, then pairs of pairs (each half its block's four samples), the
        // rounded means of groups 0 and 1 in h01, 2 and 3 in h23.
        const __m256i h01 = _mm256_hadd_epi32(_mm256_madd_epi16(columns[0], ones), _mm256_madd_epi16(columns[1], ones));
        const __m256i h23 = _mm256_hadd_epi32(_mm256_madd_epi16(columns[2], ones), _mm256_madd_epi16(columns[3], ones));
        const __m256i words = _mm256_packs_epi32(_mm256_srli_epi32(_mm256_add_epi32(h01, round), 4),
                                                 _mm256_srli_epi32(_mm256_add_epi32(h23, round), 4));
        // Low half: the left samples (0, 1) of groups 0..3 in turn; high half the right ones (2, 3).
        const __m128i wl = _mm256_castsi256_si128(words), wh = _mm256_extracti128_si256(words, 1);
        const __m128i bytes = _mm_packus_epi16(_mm_unpacklo_epi32(wl, wh), _mm_unpackhi_epi32(wl, wh));
        const int32_t four[4] = {_mm_cvtsi128_si32(bytes), _mm_extract_epi32(bytes, 1), _mm_extract_epi32(bytes, 2),
                                 _mm_extract_epi32(bytes, 3)};
        for (int g = 0; g < 4; ++g)
            std::memcpy(reduced + g * reducedStride + 4 * m, &four[g], 4);
        // The blocks' sums and squares: per half [sum top, squares top, sum bottom, squares bottom], then in
        // the order top left, top right, bottom left, bottom right.
        const __m256i sumTop = _mm256_madd_epi16(_mm256_add_epi16(columns[0], columns[1]), ones);
        const __m256i sumBottom = _mm256_madd_epi16(_mm256_add_epi16(columns[2], columns[3]), ones);
        const __m256i t = _mm256_hadd_epi32(sumTop, squares[0]), b = _mm256_hadd_epi32(sumBottom, squares[1]);
        const __m256i all = _mm256_permute4x64_epi64(_mm256_hadd_epi32(t, b), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(measures + 8 * m), all);
    }
}

// Two rows a register for the kernels written over row lanes (Sse2Rows.h).
struct Avx2RowLanes {
    using V = __m256i;
    static constexpr int step = 2;
    static V rows(const uint8_t* const* p, int r, ptrdiff_t off) { return loadPair(p[r] + off, p[r + 1] + off); }
    static V zero() { return _mm256_setzero_si256(); }
    static V ones() { return _mm256_set1_epi8(1); }
    static V avg(V a, V b) { return _mm256_avg_epu8(a, b); }
    static V subsu(V a, V b) { return _mm256_subs_epu8(a, b); }
    static V sadAdd(V acc, V a, V b) { return _mm256_add_epi64(acc, _mm256_sad_epu8(a, b)); }
    static int total(V acc) { return horizontalSadPair(acc); }
};

// The sums of the four 64-bit lanes of the psadbw accumulators acc[0..7] as eight 32-bit words, reduced
// together: each lane's sum is below 2^16 (at most 16 rows x 16 bytes x 255), so two accumulators share one
// register (the second shifted into the high 32 bits of each lane), the lanes are added pairwise across four
// such registers, and the two halves of the last two meet in one register.
inline __m256i eightSads(const __m256i acc[8])
{
    __m256i t[4];
    for (int k = 0; k < 4; ++k)
        t[k] = _mm256_or_si256(acc[2 * k], _mm256_slli_epi64(acc[2 * k + 1], 32));
    // Per half: the sums of its two lanes for k = 0..3 (low) and 4..7 (high).
    const __m256i low = _mm256_add_epi32(_mm256_unpacklo_epi64(t[0], t[1]), _mm256_unpackhi_epi64(t[0], t[1]));
    const __m256i high = _mm256_add_epi32(_mm256_unpacklo_epi64(t[2], t[3]), _mm256_unpackhi_epi64(t[2], t[3]));
    return _mm256_add_epi32(_mm256_permute2x128_si256(low, high, 0x20), _mm256_permute2x128_si256(low, high, 0x31));
}

// sadHalfPel8Lanes with two rows a register, each pair of reference rows loaded once: the pair of rows
// (r, r + 1) above a pair of block rows, the pair (r + 2, r + 3) below it, and the block's own pair
// (r + 1, r + 2) formed from the high half of the one and the low half of the other, its horizontal means too.
template <int Rows>
[[gnu::always_inline]] inline __m256i sadHalfPel8SharedSums(const uint8_t* const* src, const uint8_t* const* ref,
                                                            ptrdiff_t col)
{
    const __m256i one = _mm256_set1_epi8(1);
    __m256i acc[8];
    for (auto& a : acc)
        a = _mm256_setzero_si256();
    // Rows r and r + 1 at the column and their means with the left and right neighbours.
    auto pairAt = [&](int r, __m256i& c, __m256i& l, __m256i& rt) __attribute__((always_inline)) {
        c = loadPair(ref[r] + col, ref[r + 1] + col);
        l = _mm256_avg_epu8(loadPair(ref[r] + col - 1, ref[r + 1] + col - 1), c);
        rt = _mm256_avg_epu8(c, loadPair(ref[r] + col + 1, ref[r + 1] + col + 1));
    };
    __m256i a, al, ar;
    pairAt(0, a, al, ar);
#pragma clang loop unroll(full)
    for (int r = 0; r < Rows; r += 2) {
        __m256i b, bl, br;
        pairAt(r + 2, b, bl, br);
        const __m256i f = _mm256_permute2x128_si256(a, b, 0x21), fl = _mm256_permute2x128_si256(al, bl, 0x21),
                      fr = _mm256_permute2x128_si256(ar, br, 0x21);
        const __m256i s = loadPair(src[r], src[r + 1]);
        const __m256i p[8] = {_mm256_avg_epu8(_mm256_subs_epu8(al, one), fl), _mm256_avg_epu8(a, f),
                              _mm256_avg_epu8(_mm256_subs_epu8(ar, one), fr), fl, fr,
                              _mm256_avg_epu8(_mm256_subs_epu8(bl, one), fl), _mm256_avg_epu8(f, b),
                              _mm256_avg_epu8(_mm256_subs_epu8(br, one), fr)};
        for (int k = 0; k < 8; ++k)
            acc[k] = _mm256_add_epi64(acc[k], _mm256_sad_epu8(s, p[k]));
        a = b;
        al = bl;
        ar = br;
    }
    return eightSads(acc);
}

template <int Rows>
void sadHalfPel8Shared(const uint8_t* const* src, const uint8_t* const* ref, ptrdiff_t col, int* out)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), sadHalfPel8SharedSums<Rows>(src, ref, col));
}

// The frame block's choice among its eight half-pel neighbours: each sum keyed with its neighbour's number
// (8 sum + k) and the least key kept by unsigned minimums.
int sadHalfPel8Least(const uint8_t* const* src, const uint8_t* const* ref, ptrdiff_t col)
{
    const __m256i sums = sadHalfPel8SharedSums<16>(src, ref, col);
    const __m256i keys = _mm256_or_si256(_mm256_slli_epi32(sums, 3), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    __m128i m = _mm_min_epu32(_mm256_castsi256_si128(keys), _mm256_extracti128_si256(keys, 1));
    m = _mm_min_epu32(m, _mm_shuffle_epi32(m, 0x4E));
    m = _mm_min_epu32(m, _mm_shuffle_epi32(m, 0xB1));
    return _mm_cvtsi128_si32(m);
}

// The eight half-pel neighbours' SADs with two block rows per register (odd row counts a row at a time).
void sadHalfPel8Pairs(const uint8_t* const* src, const uint8_t* const* ref, ptrdiff_t col, int rows, int* out)
{
    if (rows == 16)
        sadHalfPel8Shared<16>(src, ref, col, out);
    else if (rows == 8)
        sadHalfPel8Shared<8>(src, ref, col, out);
    else if (rows & 1)
        sadHalfPel8(src, ref, col, rows, out);
    else
        sadHalfPel8Lanes<Avx2RowLanes>(src, ref, col, rows, out);
}

// Two blocks' forward transforms side by side: block a in the low halves, block b in the high ones.
struct Avx2Lanes {
    using V = __m256i;
    static V adds(V a, V b) { return _mm256_adds_epi16(a, b); }
    static V subs(V a, V b) { return _mm256_subs_epi16(a, b); }
    template <int N> static V shl(V a) { return _mm256_slli_epi16(a, N); }
    static V mulhi(V a, V b) { return _mm256_mulhi_epi16(a, b); }
    static V bitOr(V a, V b) { return _mm256_or_si256(a, b); }
    static V set1(int16_t v) { return _mm256_set1_epi16(v); }
    static V set1x32(int v) { return _mm256_set1_epi32(v); }
    static V madd(V a, V b) { return _mm256_madd_epi16(a, b); }
    static V add32(V a, V b) { return _mm256_add_epi32(a, b); }
    template <int N> static V sar32(V a) { return _mm256_srai_epi32(a, N); }
    static V packs32(V a, V b) { return _mm256_packs_epi32(a, b); }
    static V lo16(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
    static V hi16(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
    static V lo32(V a, V b) { return _mm256_unpacklo_epi32(a, b); }
    static V hi32(V a, V b) { return _mm256_unpackhi_epi32(a, b); }
    static V lo64(V a, V b) { return _mm256_unpacklo_epi64(a, b); }
    static V hi64(V a, V b) { return _mm256_unpackhi_epi64(a, b); }
    // The row stage's coefficients in both halves, so that each multiply-add reads its own from memory.
    struct RowCoefficients {
        __m256i c[8][2][2];
    };
    static const RowCoefficients& rowCoefficients()
    {
        static const RowCoefficients rows = [] {
            RowCoefficients r;
            const FdctRowCoefficients& narrow = fdctRowCoefficients();
            for (int k = 0; k < 8; ++k)
                for (int p = 0; p < 2; ++p)
                    for (int h = 0; h < 2; ++h)
                        r.c[k][p][h] = _mm256_broadcastsi128_si256(narrow.c[k][p][h]);
            return r;
        }();
        return rows;
    }
};

// A pair's transform from registers into its two blocks. One copy serves the pair kernel and every form of
// the residual below: the macroblock's coding runs through many kernels a macroblock, and a transform inlined
// into each form and each pair made the residual's kernel the largest of them and pushed the others out of
// the instruction cache.
[[gnu::noinline]] void fdctPairInto(__m256i x[8], int16_t* left, int16_t* right)
{
    fdctLanes<Avx2Lanes>(x);
    for (int i = 0; i < 8; ++i) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(left + 8 * i), _mm256_castsi256_si128(x[i]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(right + 8 * i), _mm256_extracti128_si256(x[i], 1));
    }
}

void fdctPairAvx2(int16_t* a, int16_t* b)
{
    __m256i x[8];
    for (int i = 0; i < 8; ++i)
        x[i] = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 8 * i))),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 8 * i)), 1);
    fdctPairInto(x, a, b);
}

// The residual of a macroblock straight into the transform's registers: a luma line's 16 differences are
// the rows of a left and a right block side by side, as fdctLanes<Avx2Lanes> takes a pair; a chroma line's
// interleaved Cb and Cr differences are split into the two halves.
// The macroblock layout's lines of the three pairs (blocks 0 and 1, 2 and 3, Cb and Cr), eight rows each,
// for frame and field DCT: luma row y is line 3 (y / 2) + 2 (y % 2), chroma row k line 3k + 1.
constexpr int8_t kResidualLines[2][24] = {
    {0, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18, 20, 21, 23, 1, 4, 7, 10, 13, 16, 19, 22},
    {0, 3, 6, 9, 12, 15, 18, 21, 2, 5, 8, 11, 14, 17, 20, 23, 1, 4, 7, 10, 13, 16, 19, 22}};

template <bool Average, int DctType>
void residualFdctOf(int16_t (*blocks)[64], const uint8_t* source, ptrdiff_t pitch, const uint8_t* a, const uint8_t* b,
                    ptrdiff_t predictionPitch)
{
    constexpr const int8_t* lines = kResidualLines[DctType];
    // Cb Cr pairs of each 128-bit half to Cb Cb Cb Cb Cr Cr Cr Cr; the halves' Cb quarters then go together.
    const __m256i split = _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15,
                                           0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15);
    // Unrolled, so that every line's offset is a constant multiple of the pitches.
#pragma clang loop unroll(full)
    for (int pair = 0; pair < 3; ++pair) {
        __m256i x[8];
        for (int r = 0; r < 8; ++r) {
            const ptrdiff_t line = lines[8 * pair + r];
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + line * pitch));
            __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + line * predictionPitch));
            if constexpr (Average)
                p = _mm_avg_epu8(p, _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + line * predictionPitch)));
            x[r] = _mm256_sub_epi16(_mm256_cvtepu8_epi16(s), _mm256_cvtepu8_epi16(p));
            if (pair == 2)
                x[r] = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(x[r], split), 0xD8);
        }
        fdctPairInto(x, blocks[2 * pair], blocks[2 * pair + 1]);
    }
}

// The residual of a macroblock straight into the transform's registers: a luma line's 16 differences are
// the rows of a left and a right block side by side, as fdctLanes<Avx2Lanes> takes a pair; a chroma line's
// interleaved Cb and Cr differences are split into the two halves.
void residualFdctAvx2(int16_t (*blocks)[64], const uint8_t* source, int pitch, const uint8_t* a, const uint8_t* b,
                      int predictionPitch, int dctType)
{
    if (b)
        dctType ? residualFdctOf<true, 1>(blocks, source, pitch, a, b, predictionPitch)
                : residualFdctOf<true, 0>(blocks, source, pitch, a, b, predictionPitch);
    else
        dctType ? residualFdctOf<false, 1>(blocks, source, pitch, a, b, predictionPitch)
                : residualFdctOf<false, 0>(blocks, source, pitch, a, b, predictionPitch);
}

// The coarse search's choice with the sweep's groups of 16 costed while they are in a register: saturating
// sums of the SADs and the distance terms (32767 past the last displacement), each cost joined with its
// candidate's place into a 32-bit key (cost in the upper half; then 31 - p and 255 - i), and the least
// key kept: the least cost, of those the largest p, then the largest i. Blocks current blocks (one, or the
// two of coarse_best_4x2_pair) are costed against the same reference rows, each with its own centre.
//
// Candidate rows are the block's rows apart, so each reference row is loaded once for the Rows candidate
// rows it meets (one or two groups of 16 displacements): reference row t adds to candidate rows
// t - Rows + 1 .. t, whose sums stay in registers, and candidate row t - Rows + 1 is then complete.
// Unrolled by Rows so every sum keeps its register.
template <int Rows, int Groups, int Blocks>
void coarseBestShared(const __m256i (*curRows)[4], const uint8_t* ref, ptrdiff_t refStride, int count, int rows,
                      int qStep, const int* ax, const int* ay, int* cost, int* bestP, int* bestI)
{
    __m256i acc[Blocks][Rows][Groups], h[Blocks][Groups], place[Groups], least[Blocks], q[Blocks];
    const __m256i lanes = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    for (int g = 0; g < Groups; ++g) {
        const __m256i p = _mm256_add_epi16(lanes, _mm256_set1_epi16(int16_t(16 * g)));
        const __m256i past = _mm256_and_si256(_mm256_cmpgt_epi16(p, _mm256_set1_epi16(int16_t(count - 1))),
                                              _mm256_set1_epi16(32767));
        for (int b = 0; b < Blocks; ++b)
            h[b][g] = _mm256_or_si256(
                _mm256_slli_epi16(_mm256_abs_epi16(_mm256_sub_epi16(p, _mm256_set1_epi16(int16_t(ax[b])))), 2), past);
        // (31 - p) << 8.
        place[g] = _mm256_slli_epi16(_mm256_sub_epi16(_mm256_set1_epi16(31), p), 8);
    }
    for (int b = 0; b < Blocks; ++b) {
        least[b] = _mm256_set1_epi32(-1);
        // Row o's vertical distance qStep o - ay, for the next row to complete.
        q[b] = _mm256_set1_epi16(int16_t(-ay[b]));
    }
    __m256i row = _mm256_set1_epi16(255); // 255 - o
    const __m256i step = _mm256_set1_epi16(int16_t(qStep)), one = _mm256_set1_epi16(1);
    // Reference row t (slot U = t mod Rows): candidate row t - j meets it as its row j, its sums in slot
    // (t - j) mod Rows; row t starts here (its slot held the row finished at t - 1).
    auto take = [&]<int U, bool Completes>(int t) __attribute__((always_inline)) {
        const uint8_t* r = ref + t * refStride;
        for (int g = 0; g < Groups; ++g) {
            const __m256i source = load2x16(r + 16 * g, 4);
            for (int b = 0; b < Blocks; ++b) {
                acc[b][U][g] = _mm256_mpsadbw_epu8(source, curRows[b][0], 0x20);
                for (int j = 1; j < Rows; ++j) {
                    __m256i& a = acc[b][(U - j + Rows) % Rows][g];
                    a = _mm256_add_epi16(a, _mm256_mpsadbw_epu8(source, curRows[b][j], 0x20));
                }
            }
        }
        // Slot (U + 1) mod Rows holds candidate row t - Rows + 1, complete from t = Rows - 1 on.
        if constexpr (!Completes)
            return;
        for (int b = 0; b < Blocks; ++b) {
            const __m256i v = _mm256_slli_epi16(_mm256_abs_epi16(q[b]), 2);
            for (int g = 0; g < Groups; ++g) {
                const __m256i c = _mm256_adds_epu16(_mm256_adds_epu16(acc[b][(U + 1) % Rows][g], h[b][g]), v);
                const __m256i at = _mm256_or_si256(place[g], row);
                least[b] = _mm256_min_epu32(least[b], _mm256_unpacklo_epi16(at, c));
                least[b] = _mm256_min_epu32(least[b], _mm256_unpackhi_epi16(at, c));
            }
            q[b] = _mm256_add_epi16(q[b], step);
        }
        row = _mm256_sub_epi16(row, one);
    };
    // The first Rows - 1 reference rows only start candidate rows; from there every reference row completes
    // one, Rows rows a step (t = Rows - 1 mod Rows at each step's start), then the rest one by one.
    [&]<int... U>(std::integer_sequence<int, U...>) {
        (take.template operator()<U, false>(U), ...);
    }(std::make_integer_sequence<int, Rows - 1>{});
    const int total = rows + Rows - 1;
    int t = Rows - 1;
    for (; t + Rows <= total; t += Rows)
        [&]<int... U>(std::integer_sequence<int, U...>) {
            (take.template operator()<(Rows - 1 + U) % Rows, true>(t + U), ...);
        }(std::make_integer_sequence<int, Rows>{});
    [&]<int... U>(std::integer_sequence<int, U...>) {
        ((t + U < total ? take.template operator()<(Rows - 1 + U) % Rows, true>(t + U) : void()), ...);
    }(std::make_integer_sequence<int, Rows - 1>{});
    for (int b = 0; b < Blocks; ++b) {
        __m128i m = _mm_min_epu32(_mm256_castsi256_si128(least[b]), _mm256_extracti128_si256(least[b], 1));
        m = _mm_min_epu32(m, _mm_shuffle_epi32(m, 0x4E));
        m = _mm_min_epu32(m, _mm_shuffle_epi32(m, 0xB1));
        const uint32_t key = uint32_t(_mm_cvtsi128_si32(m));
        bestP[b] = 31 - int((key >> 8) & 31);
        bestI[b] = 255 - int(key & 255);
        cost[b] = int(key >> 16);
    }
}

// Whether the fused form holds the window: the keys' places, and distances within the 16-bit terms.
inline bool coarseFused(int count, int rows, int qStep, int ax, int ay)
{
    return count <= 32 && rows <= 255 && std::abs(ax) <= 1024 && std::abs(ay) <= 1024 && qStep * rows <= 1024;
}

template <int Rows, int Blocks>
void coarseBestFused(const uint8_t* const* cur, ptrdiff_t curStride, const uint8_t* ref, ptrdiff_t refStride, int count,
                     int rows, int qStep, const int* ax, const int* ay, int* cost, int* bestP, int* bestI)
{
    __m256i curRows[Blocks][4];
    for (int b = 0; b < Blocks; ++b)
        for (int j = 0; j < Rows; ++j) {
            int32_t v;
            __builtin_memcpy(&v, cur[b] + j * curStride, 4);
            curRows[b][j] = _mm256_set1_epi32(v);
        }
    if (count <= 16)
        coarseBestShared<Rows, 1, Blocks>(curRows, ref, refStride, count, rows, qStep, ax, ay, cost, bestP, bestI);
    else
        coarseBestShared<Rows, 2, Blocks>(curRows, ref, refStride, count, rows, qStep, ax, ay, cost, bestP, bestI);
}

template <int Rows>
int coarseBest(const uint8_t* cur, ptrdiff_t curStride, const uint8_t* ref, ptrdiff_t refStride, int count, int rows,
               int qStep, int ax, int ay, int* bestP, int* bestI)
{
    if (!coarseFused(count, rows, qStep, ax, ay)) // row by row
        return coarse_best_by_sweep<sweep<Rows>>(cur, curStride, ref, refStride, count, rows, qStep, ax, ay, bestP,
                                                 bestI);
    int cost;
    coarseBestFused<Rows, 1>(&cur, curStride, ref, refStride, count, rows, qStep, &ax, &ay, &cost, bestP, bestI);
    return cost;
}

void coarseBestPair(const uint8_t* curA, const uint8_t* curB, ptrdiff_t curStride, const uint8_t* ref,
                    ptrdiff_t refStride, int count, int rows, int qStep, const int* ax, const int* ay, int* cost,
                    int* bestP, int* bestI)
{
    if (!coarseFused(count, rows, qStep, ax[0], ay[0]) || !coarseFused(count, rows, qStep, ax[1], ay[1])) {
        coarse_best_pair_by<coarseBest<2>>(curA, curB, curStride, ref, refStride, count, rows, qStep, ax, ay, cost,
                                           bestP, bestI);
        return;
    }
    const uint8_t* const cur[2] = {curA, curB};
    coarseBestFused<2, 2>(cur, curStride, ref, refStride, count, rows, qStep, ax, ay, cost, bestP, bestI);
}

// The SSE2 variant's arithmetic sixteen coefficients at a time: stores the levels of coefficients i .. i + 15
// and returns their magnitudes.
[[gnu::always_inline]] inline __m256i quantNonIntra16(const int16_t* c, int16_t* l, const int16_t* step,
                                                      const int16_t* limit, int i)
{
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + i));
    // |x|, with -32768 (whose absolute value reads as 32768 unsigned) taken as 32767.
    const __m256i a = _mm256_min_epu16(_mm256_abs_epi16(x), _mm256_set1_epi16(32767));
    const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(step + i));
    const __m256i high = _mm256_min_epi16(_mm256_mulhi_epu16(a, t), _mm256_set1_epi16(64));
    __m256i L = _mm256_or_si256(_mm256_slli_epi16(high, 5), _mm256_srli_epi16(_mm256_mullo_epi16(a, t), 11));
    L = _mm256_min_epi16(L, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(limit + i)));
    // x's sign on L (where x is 0, so is L).
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(l + i), _mm256_sign_epi16(L, x));
    return L;
}

int quantNonIntra(const int16_t* c, int16_t* l, const int16_t* step, const int16_t* limit)
{
    __m256i nonZero = _mm256_setzero_si256();
    for (int i = 0; i < 64; i += 16)
        nonZero = _mm256_or_si256(nonZero, quantNonIntra16(c, l, step, limit, i));
    return !_mm256_testz_si256(nonZero, nonZero);
}

// The zero levels of each row from the magnitudes in registers (one bit a column, as the row tables take
// them), then the rows' scan positions.
uint64_t quantNonIntraScan(const int16_t* c, int16_t* l, const int16_t* step, const int16_t* limit,
                           const uint64_t (*rowMasks)[256])
{
    const __m256i zero = _mm256_setzero_si256();
    // Magnitudes stay within 0 .. 2047, so the saturating pack keeps every non-zero one non-zero. The pack
    // takes the registers' halves in turn: the bytes of rows 0, 2, 1, 3 (and 4, 6, 5, 7).
    const __m256i top = _mm256_packs_epi16(quantNonIntra16(c, l, step, limit, 0), quantNonIntra16(c, l, step, limit, 16));
    const __m256i bottom =
        _mm256_packs_epi16(quantNonIntra16(c, l, step, limit, 32), quantNonIntra16(c, l, step, limit, 48));
    const uint32_t t = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(top, zero)));
    const uint32_t b = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bottom, zero)));
    if ((t & b) == 0xFFFFFFFFu)
        return 0;
    return rowMasks[0][t & 255] | rowMasks[2][(t >> 8) & 255] | rowMasks[1][(t >> 16) & 255] | rowMasks[3][t >> 24] |
           rowMasks[4][b & 255] | rowMasks[6][(b >> 8) & 255] | rowMasks[5][(b >> 16) & 255] | rowMasks[7][b >> 24];
}

// The inverse transform of idct_vec (the same integer arithmetic, so the same results for every input),
// eight rows or columns at a time in 32-bit lanes: each pair of inputs with its two weights is one
// multiply-add. The row pass works on the transposed block (a lane a row), the column pass on the rows
// of its transposed result (a lane a column); every result is cut to 16 bits as the scalar stores do.
inline void transpose8x8(const __m128i in[8], __m128i out[8])
{
    __m128i t[8], u[8];
    for (int k = 0; k < 4; ++k) {
        t[2 * k] = _mm_unpacklo_epi16(in[2 * k], in[2 * k + 1]);
        t[2 * k + 1] = _mm_unpackhi_epi16(in[2 * k], in[2 * k + 1]);
    }
    for (int h = 0; h < 2; ++h) {
        u[4 * h] = _mm_unpacklo_epi32(t[4 * h], t[4 * h + 2]);
        u[4 * h + 1] = _mm_unpackhi_epi32(t[4 * h], t[4 * h + 2]);
        u[4 * h + 2] = _mm_unpacklo_epi32(t[4 * h + 1], t[4 * h + 3]);
        u[4 * h + 3] = _mm_unpackhi_epi32(t[4 * h + 1], t[4 * h + 3]);
    }
    for (int k = 0; k < 4; ++k) {
        out[2 * k] = _mm_unpacklo_epi64(u[k], u[k + 4]);
        out[2 * k + 1] = _mm_unpackhi_epi64(u[k], u[k + 4]);
    }
}

// The pair (x, y) of each lane, interleaved for a multiply-add.
inline __m256i interleave(__m128i x, __m128i y)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi16(x, y)), _mm_unpackhi_epi16(x, y), 1);
}

inline __m256i weights(int a, int b) { return _mm256_set1_epi32(int(uint32_t(uint16_t(a)) | uint32_t(b) << 16)); }

// The low 16 bits of each 32-bit lane of v, in order.
inline __m128i cut16(__m256i v)
{
    const __m256i t = _mm256_srai_epi32(_mm256_slli_epi32(v, 16), 16);
    return _mm_packs_epi32(_mm256_castsi256_si128(t), _mm256_extracti128_si256(t, 1));
}

// One pass over eight lanes: x[k] holds input k of every lane; out[k] = output k cut to 16 bits.
template <int Shift>
inline void idctPass(const __m128i x[8], int rounding, __m128i out[8])
{
    constexpr int W1 = 22725, W2 = 21407, W3 = 19266, W4 = 16383, W5 = 12873, W6 = 8867, W7 = 4520;
    const __m256i p04 = interleave(x[0], x[4]), p26 = interleave(x[2], x[6]);
    const __m256i p13 = interleave(x[1], x[3]), p57 = interleave(x[5], x[7]);
    const __m256i r = _mm256_set1_epi32(rounding);
    const __m256i sum04 = _mm256_add_epi32(_mm256_madd_epi16(p04, weights(W4, W4)), r);
    const __m256i dif04 = _mm256_add_epi32(_mm256_madd_epi16(p04, weights(W4, -W4)), r);
    const __m256i e26 = _mm256_madd_epi16(p26, weights(W2, W6)), o26 = _mm256_madd_epi16(p26, weights(W6, -W2));
    const __m256i a0 = _mm256_add_epi32(sum04, e26), a3 = _mm256_sub_epi32(sum04, e26);
    const __m256i a1 = _mm256_add_epi32(dif04, o26), a2 = _mm256_sub_epi32(dif04, o26);
    const __m256i b0 = _mm256_add_epi32(_mm256_madd_epi16(p13, weights(W1, W3)), _mm256_madd_epi16(p57, weights(W5, W7)));
    const __m256i b1 = _mm256_add_epi32(_mm256_madd_epi16(p13, weights(W3, -W7)), _mm256_madd_epi16(p57, weights(-W1, -W5)));
    const __m256i b2 = _mm256_add_epi32(_mm256_madd_epi16(p13, weights(W5, -W1)), _mm256_madd_epi16(p57, weights(W7, W3)));
    const __m256i b3 = _mm256_add_epi32(_mm256_madd_epi16(p13, weights(W7, -W5)), _mm256_madd_epi16(p57, weights(W3, -W1)));
    out[0] = cut16(_mm256_srai_epi32(_mm256_add_epi32(a0, b0), Shift));
    out[7] = cut16(_mm256_srai_epi32(_mm256_sub_epi32(a0, b0), Shift));
    out[1] = cut16(_mm256_srai_epi32(_mm256_add_epi32(a1, b1), Shift));
    out[6] = cut16(_mm256_srai_epi32(_mm256_sub_epi32(a1, b1), Shift));
    out[2] = cut16(_mm256_srai_epi32(_mm256_add_epi32(a2, b2), Shift));
    out[5] = cut16(_mm256_srai_epi32(_mm256_sub_epi32(a2, b2), Shift));
    out[3] = cut16(_mm256_srai_epi32(_mm256_add_epi32(a3, b3), Shift));
    out[4] = cut16(_mm256_srai_epi32(_mm256_sub_epi32(a3, b3), Shift));
}

void idctAvx2(int16_t* block)
{
    __m128i rows[8], x[8], y[8];
    for (int k = 0; k < 8; ++k)
        rows[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * k));
    transpose8x8(rows, x); // x[k]: coefficient k of every row
    // Rows without AC coefficients become their DC scaled by 8, kept to 16 bits.
    __m128i ac = x[1];
    for (int k = 2; k < 8; ++k)
        ac = _mm_or_si128(ac, x[k]);
    const __m128i dcOnly = _mm_cmpeq_epi16(ac, _mm_setzero_si128());
    const __m128i dc = _mm_slli_epi16(x[0], 3);
    idctPass<11>(x, 1 << 10, y);
    for (int k = 0; k < 8; ++k)
        y[k] = _mm_blendv_epi8(y[k], dc, dcOnly);
    transpose8x8(y, x); // x[k]: row k of the row pass's result
    // The column pass's rounding: W4 x (c + (2^19) / W4) = W4 c + W4 x 32.
    idctPass<20>(x, 16383 * ((1 << 19) / 16383), y);
    for (int k = 0; k < 8; ++k)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 8 * k), y[k]);
}

// Two blocks' inverse transforms side by side: block a in the low and block b in the high half of every
// register. The in-lane unpacks transpose both blocks at once, the multiply-adds take a block's lanes 0-3
// and 4-7 from the low and high unpacks, and the saturating pack of the two cut results puts each half's
// eight lanes back in order, so neither the interleave nor the cut crosses halves (idctAvx2's do).
inline void transpose8x8Pair(const __m256i in[8], __m256i out[8])
{
    __m256i t[8], u[8];
    for (int k = 0; k < 4; ++k) {
        t[2 * k] = _mm256_unpacklo_epi16(in[2 * k], in[2 * k + 1]);
        t[2 * k + 1] = _mm256_unpackhi_epi16(in[2 * k], in[2 * k + 1]);
    }
    for (int h = 0; h < 2; ++h) {
        u[4 * h] = _mm256_unpacklo_epi32(t[4 * h], t[4 * h + 2]);
        u[4 * h + 1] = _mm256_unpackhi_epi32(t[4 * h], t[4 * h + 2]);
        u[4 * h + 2] = _mm256_unpacklo_epi32(t[4 * h + 1], t[4 * h + 3]);
        u[4 * h + 3] = _mm256_unpackhi_epi32(t[4 * h + 1], t[4 * h + 3]);
    }
    for (int k = 0; k < 4; ++k) {
        out[2 * k] = _mm256_unpacklo_epi64(u[k], u[k + 4]);
        out[2 * k + 1] = _mm256_unpackhi_epi64(u[k], u[k + 4]);
    }
}

// idctPass's outputs for one set of four lanes a half (the low or the high unpack of the inputs), before
// the shift and the cut.
struct IdctHalf {
    __m256i sum[4], dif[4]; // a_k + b_k and a_k - b_k
};

inline void idctHalf(__m256i p04, __m256i p26, __m256i p13, __m256i p57, __m256i r, IdctHalf& h)
{
    constexpr int W1 = 22725, W2 = 21407, W3 = 19266, W4 = 16383, W5 = 12873, W6 = 8867, W7 = 4520;
    const __m256i sum04 = _mm256_add_epi32(_mm256_madd_epi16(p04, weights(W4, W4)), r);
    const __m256i dif04 = _mm256_add_epi32(_mm256_madd_epi16(p04, weights(W4, -W4)), r);
    const __m256i e26 = _mm256_madd_epi16(p26, weights(W2, W6)), o26 = _mm256_madd_epi16(p26, weights(W6, -W2));
    const __m256i a[4] = {_mm256_add_epi32(sum04, e26), _mm256_add_epi32(dif04, o26), _mm256_sub_epi32(dif04, o26),
                          _mm256_sub_epi32(sum04, e26)};
    const __m256i b[4] = {
        _mm256_add_epi32(_mm256_madd_epi16(p13, weights(W1, W3)), _mm256_madd_epi16(p57, weights(W5, W7))),
        _mm256_add_epi32(_mm256_madd_epi16(p13, weights(W3, -W7)), _mm256_madd_epi16(p57, weights(-W1, -W5))),
        _mm256_add_epi32(_mm256_madd_epi16(p13, weights(W5, -W1)), _mm256_madd_epi16(p57, weights(W7, W3))),
        _mm256_add_epi32(_mm256_madd_epi16(p13, weights(W7, -W5)), _mm256_madd_epi16(p57, weights(W3, -W1)))};
    for (int k = 0; k < 4; ++k) {
        h.sum[k] = _mm256_add_epi32(a[k], b[k]);
        h.dif[k] = _mm256_sub_epi32(a[k], b[k]);
    }
}

// The low 16 bits of each 32-bit lane of lo (lanes 0-3 of a half) and hi (lanes 4-7), in order.
template <int Shift> inline __m256i cut16Pair(__m256i lo, __m256i hi)
{
    lo = _mm256_srai_epi32(_mm256_slli_epi32(_mm256_srai_epi32(lo, Shift), 16), 16);
    hi = _mm256_srai_epi32(_mm256_slli_epi32(_mm256_srai_epi32(hi, Shift), 16), 16);
    return _mm256_packs_epi32(lo, hi);
}

template <int Shift> inline void idctPassPair(const __m256i x[8], int rounding, __m256i out[8])
{
    const __m256i r = _mm256_set1_epi32(rounding);
    IdctHalf lo, hi;
    idctHalf(_mm256_unpacklo_epi16(x[0], x[4]), _mm256_unpacklo_epi16(x[2], x[6]), _mm256_unpacklo_epi16(x[1], x[3]),
             _mm256_unpacklo_epi16(x[5], x[7]), r, lo);
    idctHalf(_mm256_unpackhi_epi16(x[0], x[4]), _mm256_unpackhi_epi16(x[2], x[6]), _mm256_unpackhi_epi16(x[1], x[3]),
             _mm256_unpackhi_epi16(x[5], x[7]), r, hi);
    for (int k = 0; k < 4; ++k) {
        out[k] = cut16Pair<Shift>(lo.sum[k], hi.sum[k]);
        out[7 - k] = cut16Pair<Shift>(lo.dif[k], hi.dif[k]);
    }
}

void idctPairAvx2(int16_t* a, int16_t* b)
{
    __m256i rows[8], x[8], y[8];
    for (int k = 0; k < 8; ++k)
        rows[k] = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 8 * k))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 8 * k)), 1);
    transpose8x8Pair(rows, x);
    __m256i ac = x[1];
    for (int k = 2; k < 8; ++k)
        ac = _mm256_or_si256(ac, x[k]);
    const __m256i dcOnly = _mm256_cmpeq_epi16(ac, _mm256_setzero_si256());
    const __m256i dc = _mm256_slli_epi16(x[0], 3);
    idctPassPair<11>(x, 1 << 10, y);
    for (int k = 0; k < 8; ++k)
        y[k] = _mm256_blendv_epi8(y[k], dc, dcOnly);
    transpose8x8Pair(y, x);
    idctPassPair<20>(x, 16383 * ((1 << 19) / 16383), y);
    for (int k = 0; k < 8; ++k) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(a + 8 * k), _mm256_castsi256_si128(y[k]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(b + 8 * k), _mm256_extracti128_si256(y[k], 1));
    }
}

// The quantisers' lane operations sixteen values a register (QuantLanes.h).
struct Avx2QuantLanes {
    using V = __m256i;
    static constexpr int width = 16;
    static V load(const int16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void store(int16_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static V set1(int v) { return _mm256_set1_epi16(int16_t(v)); }
    static V zero() { return _mm256_setzero_si256(); }
    static V add(V a, V b) { return _mm256_add_epi16(a, b); }
    static V sub(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V subs(V a, V b) { return _mm256_subs_epi16(a, b); }
    static V mullo(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V mulhi(V a, V b) { return _mm256_mulhi_epi16(a, b); }
    static V mulhiu(V a, V b) { return _mm256_mulhi_epu16(a, b); }
    static V min(V a, V b) { return _mm256_min_epi16(a, b); }
    static V bitOr(V a, V b) { return _mm256_or_si256(a, b); }
    static V bitAnd(V a, V b) { return _mm256_and_si256(a, b); }
    static V bitXor(V a, V b) { return _mm256_xor_si256(a, b); }
    static V andNot(V a, V b) { return _mm256_andnot_si256(a, b); }
    static V cmpeq(V a, V b) { return _mm256_cmpeq_epi16(a, b); }
    static V cmpgt(V a, V b) { return _mm256_cmpgt_epi16(a, b); }
    static V srl(V a, __m128i n) { return _mm256_srl_epi16(a, n); }
    template <int N> static V srli(V a) { return _mm256_srli_epi16(a, N); }
    template <int N> static V slli(V a) { return _mm256_slli_epi16(a, N); }
    static V srl32(V a, __m128i n) { return _mm256_srl_epi32(a, n); }
    static V signOf(V a) { return _mm256_srai_epi16(a, 15); }
    static V abs(V a) { return _mm256_abs_epi16(a); }
    static V signLike(V a, V b) { return _mm256_sign_epi16(a, b); }
    static V packs32(V a, V b) { return _mm256_packs_epi32(a, b); }
    static V lo16(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
    static V hi16(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
    static bool any(V a) { return !_mm256_testz_si256(a, a); }
    static bool allZero(V a) { return _mm256_testz_si256(a, a); }
    static void storeProducts(int32_t* out, V lo, V hi)
    {
        const V a = _mm256_unpacklo_epi16(lo, hi), b = _mm256_unpackhi_epi16(lo, hi); // 0-3 8-11 / 4-7 12-15
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute2x128_si256(a, b, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8), _mm256_permute2x128_si256(a, b, 0x31));
    }
    static void storeBytes(uint8_t* out, V a, V b)
    {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8));
    }
};

const Kernels kAvx2 = {
    "avx2",       fdctSse2,        idctAvx2,      sseMb,        sadMbLuma, sadBlock<16>, sadBlock<8>, sseBlock<16>,
    sseBlock<8>,  sumSq16x8,       interpolate16, sadHpel16,    sweep<4>,
    sweep<2>,     sadDiagonal,  sadHalfPel8Pairs,  sadWindowMultiple<16, 5>, sadWindowMultiple<8, 3>, fdctPairAvx2,
    coarseBest<4>, coarseBestPair, quantNonIntra,
    trellisErrorsLanes<Avx2QuantLanes>, inverseQuantLanes<Avx2QuantLanes>, quantIntraLanes<Avx2QuantLanes>,
    sseMbBidirectional, predictFrameMbAvx2, importPlanarRowAvx2, residualFdctAvx2,
    sadWindowLeast, sadHalfPel8Least,
    idctPairAvx2,
    Quantizer::trellis_non_intra_search_lzcnt, Quantizer::trellis_intra_search_lzcnt,
    quantNonIntraScan,
};

} // namespace

const Kernels& avx2_kernels() { return kAvx2; }

} // namespace M2V
