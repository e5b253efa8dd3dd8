// SSE2 variant of the kernel table: one 16-byte row per step.
#include "M2V/x86/X86Kernels.h"

#include <cstring>

#include "M2V/Dct.h"
#include "M2V/Kernels.h"
#include "M2V/Quantizer.h"
#include "M2V/x86/QuantLanes.h"
#include "M2V/x86/Sse2Fdct.h"
#include "M2V/x86/Sse2Rows.h"

namespace M2V {
namespace {

template <int Rows>
int sadBlock(const uint8_t* a, ptrdiff_t strideA, const uint8_t* b, ptrdiff_t strideB)
{
    __m128i acc = _mm_setzero_si128();
    for (int r = 0; r < Rows; ++r)
        acc = _mm_add_epi64(acc, _mm_sad_epu8(load16(a + r * strideA), load16(b + r * strideB)));
    return horizontalSad(acc);
}

template <int Rows>
int sseBlock(const uint8_t* a, ptrdiff_t strideA, const uint8_t* b, ptrdiff_t strideB)
{
    __m128i acc = _mm_setzero_si128();
    for (int r = 0; r < Rows; ++r)
        acc = _mm_add_epi32(acc, sseRow(load16(a + r * strideA), load16(b + r * strideB)));
    return horizontalSum32(acc);
}

int sseMb(const uint8_t* a, int pitchA, const uint8_t* b, int pitchB) { return sseBlock<24>(a, pitchA, b, pitchB); }

void sseMbBidirectional(const uint8_t* source, int pitch, const uint8_t* a, const uint8_t* b, uint8_t* average,
                        int* errors)
{
    __m128i toAverage = _mm_setzero_si128(), toA = toAverage, toB = toAverage;
    for (int line = 0; line < 24; ++line) {
        const __m128i s = load16(source + line * pitch), pa = load16(a + 16 * line), pb = load16(b + 16 * line);
        const __m128i m = _mm_avg_epu8(pa, pb);
        store16(average + 16 * line, m);
        toAverage = _mm_add_epi32(toAverage, sseRow(s, m));
        toA = _mm_add_epi32(toA, sseRow(s, pa));
        toB = _mm_add_epi32(toB, sseRow(s, pb));
    }
    errors[0] = horizontalSum32(toAverage);
    errors[1] = horizontalSum32(toA);
    errors[2] = horizontalSum32(toB);
}

int sadMbLuma(const uint8_t* a, int pitchA, const uint8_t* b, int pitchB)
{
    return sadBlock<8>(a, 3 * ptrdiff_t(pitchA), b, 3 * ptrdiff_t(pitchB)) +
           sadBlock<8>(a + 2 * pitchA, 3 * ptrdiff_t(pitchA), b + 2 * pitchB, 3 * ptrdiff_t(pitchB));
}

int sumSq16x8(const uint8_t* a, ptrdiff_t stride, int* sum)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i s = zero, q = zero;
    for (int r = 0; r < 8; ++r) {
        const __m128i v = load16(a + r * stride);
        s = _mm_add_epi64(s, _mm_sad_epu8(v, zero));
        const __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
        q = _mm_add_epi32(q, _mm_add_epi32(_mm_madd_epi16(lo, lo), _mm_madd_epi16(hi, hi)));
    }
    *sum = horizontalSad(s);
    return horizontalSum32(q);
}

template <int HX, int HY>
void interpolateRows(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* ref, ptrdiff_t refStride, ptrdiff_t below,
                     int rows)
{
    for (int r = 0; r < rows; ++r)
        store16(dst + r * dstStride, predictRow<HX, HY>(ref + r * refStride, below));
}

void interpolate16(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* ref, ptrdiff_t refStride, ptrdiff_t below,
                   int rows, int halfX, int halfY)
{
    switch ((halfX ? 1 : 0) | (halfY ? 2 : 0)) {
    case 0: interpolateRows<0, 0>(dst, dstStride, ref, refStride, below, rows); break;
    case 1: interpolateRows<1, 0>(dst, dstStride, ref, refStride, below, rows); break;
    case 2: interpolateRows<0, 1>(dst, dstStride, ref, refStride, below, rows); break;
    default: interpolateRows<1, 1>(dst, dstStride, ref, refStride, below, rows); break;
    }
}

template <int HX, int HY>
int sadRows(const uint8_t* src, ptrdiff_t srcStride, const uint8_t* ref, ptrdiff_t refStride, ptrdiff_t below, int rows)
{
    __m128i acc = _mm_setzero_si128();
    for (int r = 0; r < rows; ++r)
        acc = _mm_add_epi64(acc, _mm_sad_epu8(load16(src + r * srcStride), predictRow<HX, HY>(ref + r * refStride, below)));
    return horizontalSad(acc);
}

int sadHpel16(const uint8_t* src, ptrdiff_t srcStride, const uint8_t* ref, ptrdiff_t refStride, ptrdiff_t below,
              int rows, int halfX, int halfY)
{
    switch ((halfX ? 1 : 0) | (halfY ? 2 : 0)) {
    case 0: return sadRows<0, 0>(src, srcStride, ref, refStride, below, rows);
    case 1: return sadRows<1, 0>(src, srcStride, ref, refStride, below, rows);
    case 2: return sadRows<0, 1>(src, srcStride, ref, refStride, below, rows);
    default: return sadRows<1, 1>(src, srcStride, ref, refStride, below, rows);
    }
}

// 16 displacements at once: each of the block's 4 x Rows current pixels against 16 consecutive reference
// bytes, the absolute differences summed in 16-bit lanes (at most 16 x 255).
template <int Rows>
void sweepGroup(const uint8_t* cur, ptrdiff_t curStride, const uint8_t* ref, ptrdiff_t refStride, uint16_t* out)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i lo = zero, hi = zero;
    for (int j = 0; j < Rows; ++j)
        for (int i = 0; i < 4; ++i) {
            const __m128i v = _mm_set1_epi8(char(cur[j * curStride + i]));
            const __m128i r = load16(ref + j * refStride + i);
            const __m128i d = _mm_or_si128(_mm_subs_epu8(r, v), _mm_subs_epu8(v, r));
            lo = _mm_add_epi16(lo, _mm_unpacklo_epi8(d, zero));
            hi = _mm_add_epi16(hi, _mm_unpackhi_epi8(d, zero));
        }
    __m128i* o = reinterpret_cast<__m128i*>(out);
    _mm_storeu_si128(o, lo);
    _mm_storeu_si128(o + 1, hi);
}

template <int Rows>
void sweep(const uint8_t* cur, ptrdiff_t curStride, const uint8_t* ref, ptrdiff_t refStride, int count, uint16_t* out)
{
    // Whole groups of 16 displacements (the caller pads the reference rows and the output).
    for (int k = 0; k < count; k += 16)
        sweepGroup<Rows>(cur, curStride, ref + k, refStride, out + k);
}

// Eight coefficients at a time in 16 bits: the product a x step split into its high and low halves;
// (a x step) >> 11 is at least 2048, above every limit, once the high half reaches 64.
int quantNonIntra(const int16_t* c, int16_t* l, const int16_t* step, const int16_t* limit)
{
    __m128i nonZero = _mm_setzero_si128();
    for (int i = 0; i < 64; i += 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i));
        const __m128i sign = _mm_srai_epi16(x, 15);
        const __m128i a = _mm_subs_epi16(_mm_xor_si128(x, sign), sign); // -32768 gives 32767
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(step + i));
        const __m128i high = _mm_min_epi16(_mm_mulhi_epu16(a, t), _mm_set1_epi16(64));
        __m128i L = _mm_or_si128(_mm_slli_epi16(high, 5), _mm_srli_epi16(_mm_mullo_epi16(a, t), 11));
        L = _mm_min_epi16(L, _mm_loadu_si128(reinterpret_cast<const __m128i*>(limit + i)));
        nonZero = _mm_or_si128(nonZero, L);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(l + i), _mm_sub_epi16(_mm_xor_si128(L, sign), sign));
    }
    return _mm_movemask_epi8(_mm_cmpeq_epi16(nonZero, _mm_setzero_si128())) != 0xFFFF;
}

void predictFrameMb(uint8_t* dst, const uint8_t* luma, ptrdiff_t next, const uint8_t* chroma, ptrdiff_t pitch,
                    int lumaMode, int chromaMode)
{
    withHalfPelMode(lumaMode, [&]<int HX, int HY>() {
        predictRowsOnce<HX, HY, 1, 16>(dst, 48, 32, luma, 3 * pitch, next);
    });
    withHalfPelMode(chromaMode, [&]<int HX, int HY>() {
        predictRowsOnce<HX, HY, 2, 8>(dst + 16, 96, 48, chroma, 6 * pitch, 3 * pitch);
    });
}

void importPlanarRow(uint8_t* layout, ptrdiff_t pitch, const uint8_t* y, ptrdiff_t yStride, const uint8_t* cb,
                     const uint8_t* cr, ptrdiff_t cStride, int mbWidth, int32_t* measures, uint8_t* reduced,
                     ptrdiff_t reducedStride)
{
    const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi16(1), round = _mm_set1_epi32(8);
    for (int m = 0; m < mbWidth; ++m) {
        uint8_t* mb = layout + 16 * m;
        const uint8_t* luma = y + 16 * m;
        for (int k = 0; k < 8; ++k) {
            const __m128i u = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb + k * cStride + 8 * m));
            const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr + k * cStride + 8 * m));
            store16(mb + (3 * k + 1) * pitch, _mm_unpacklo_epi8(u, v));
        }
        for (int half = 0; half < 2; ++half) {
            // Sums of the left and right blocks in the halves of `sums`, squares per block.
            __m128i sums = zero, left = zero, right = zero;
            for (int g = 2 * half; g < 2 * half + 2; ++g) {
                // Four rows: their columns' sums in 16 bits give the reduced copy's four samples.
                __m128i lo = zero, hi = zero;
                for (int r = 4 * g; r < 4 * g + 4; ++r) {
                    const __m128i a = load16(luma + r * yStride);
                    store16(mb + (3 * (r >> 1) + 2 * (r & 1)) * pitch, a);
                    const __m128i al = _mm_unpacklo_epi8(a, zero), ah = _mm_unpackhi_epi8(a, zero);
                    sums = _mm_add_epi64(sums, _mm_sad_epu8(a, zero));
                    left = _mm_add_epi32(left, _mm_madd_epi16(al, al));
                    right = _mm_add_epi32(right, _mm_madd_epi16(ah, ah));
                    lo = _mm_add_epi16(lo, al);
                    hi = _mm_add_epi16(hi, ah);
                }
                const __m128i q = _mm_madd_epi16(_mm_packs_epi32(_mm_madd_epi16(lo, ones), _mm_madd_epi16(hi, ones)), ones);
                const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(_mm_srli_epi32(_mm_add_epi32(q, round), 4), zero), zero);
                const int32_t four = _mm_cvtsi128_si32(bytes);
                std::memcpy(reduced + g * reducedStride + 4 * m, &four, 4);
            }
            __m128i sq = _mm_add_epi32(_mm_unpacklo_epi64(left, right), _mm_unpackhi_epi64(left, right));
            sq = _mm_add_epi32(sq, _mm_srli_epi64(sq, 32));
            int32_t* out = measures + 8 * m + 4 * half;
            out[0] = _mm_cvtsi128_si32(sums);
            out[1] = _mm_cvtsi128_si32(sq);
            out[2] = _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
            out[3] = _mm_cvtsi128_si32(_mm_srli_si128(sq, 8));
        }
    }
}

const Kernels kSse2 = {
    "sse2",       fdctSse2,        idct_vec,      sseMb,        sadMbLuma, sadBlock<16>, sadBlock<8>, sseBlock<16>,
    sseBlock<8>,  sumSq16x8,       interpolate16, sadHpel16,    sweep<4>,
    sweep<2>,     sadDiagonal,  sadHalfPel8,  sadWindow<16, 5>, sadWindow<8, 3>, fdctPairSse2,
    coarse_best_by_sweep<sweep<4>>, coarse_best_pair_by<coarse_best_by_sweep<sweep<2>>>,
    quantNonIntra,
    trellisErrorsLanes<Sse2QuantLanes>, inverseQuantLanes<Sse2QuantLanes>, quantIntraLanes<Sse2QuantLanes>,
    sseMbBidirectional, predictFrameMb, importPlanarRow, nullptr,
    window_least_by<sadWindow<16, 5>>, half_pel_least_by<sadHalfPel8>,
    nullptr,
    Quantizer::trellis_non_intra_search, Quantizer::trellis_intra_search,
    nullptr,
};

} // namespace

const Kernels& sse2_kernels() { return kSse2; }

} // namespace M2V
