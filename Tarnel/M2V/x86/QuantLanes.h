// The quantisers' kernels written once over 16-bit lane operations, shared by the SSE2 and AVX2 kernel
// files (internal linkage, see Sse2Rows.h): Sse2QuantLanes here holds eight values a register, the AVX2
// file's Avx2QuantLanes sixteen. Every operation works on whole registers; where the wider one keeps its
// 128-bit halves apart (interleaving 32-bit products, packing bytes) the lane type puts the values back in
// order before it stores them.
#pragma once

#include "M2V/Kernels.h"

#include <emmintrin.h>

#include <cstdint>

namespace M2V {
namespace {

struct Sse2QuantLanes {
    using V = __m128i;
    static constexpr int width = 8;
    static V load(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void store(int16_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static V set1(int v) { return _mm_set1_epi16(int16_t(v)); }
    static V zero() { return _mm_setzero_si128(); }
    static V add(V a, V b) { return _mm_add_epi16(a, b); }
    static V sub(V a, V b) { return _mm_sub_epi16(a, b); }
    static V subs(V a, V b) { return _mm_subs_epi16(a, b); }
    static V mullo(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V mulhi(V a, V b) { return _mm_mulhi_epi16(a, b); }
    static V mulhiu(V a, V b) { return _mm_mulhi_epu16(a, b); }
    static V min(V a, V b) { return _mm_min_epi16(a, b); }
    static V bitOr(V a, V b) { return _mm_or_si128(a, b); }
    static V bitAnd(V a, V b) { return _mm_and_si128(a, b); }
    static V bitXor(V a, V b) { return _mm_xor_si128(a, b); }
    static V andNot(V a, V b) { return _mm_andnot_si128(a, b); }
    static V cmpeq(V a, V b) { return _mm_cmpeq_epi16(a, b); }
    static V cmpgt(V a, V b) { return _mm_cmpgt_epi16(a, b); }
    static V srl(V a, __m128i n) { return _mm_srl_epi16(a, n); }
    template <int N> static V srli(V a) { return _mm_srli_epi16(a, N); }
    template <int N> static V slli(V a) { return _mm_slli_epi16(a, N); }
    static V srl32(V a, __m128i n) { return _mm_srl_epi32(a, n); }
    static V signOf(V a) { return _mm_srai_epi16(a, 15); }
    static V abs(V a) { return _mm_sub_epi16(_mm_xor_si128(a, signOf(a)), signOf(a)); }
    // a with the sign of b, 0 where b is 0.
    static V signLike(V a, V b)
    {
        const V s = signOf(b);
        return _mm_andnot_si128(_mm_cmpeq_epi16(b, _mm_setzero_si128()), _mm_sub_epi16(_mm_xor_si128(a, s), s));
    }
    static V packs32(V a, V b) { return _mm_packs_epi32(a, b); }
    static V lo16(V a, V b) { return _mm_unpacklo_epi16(a, b); }
    static V hi16(V a, V b) { return _mm_unpackhi_epi16(a, b); }
    // Whether a comparison's mask has any lane set; whether every lane of a is zero.
    static bool any(V a) { return _mm_movemask_epi8(a) != 0; }
    static bool allZero(V a) { return _mm_movemask_epi8(_mm_cmpeq_epi16(a, _mm_setzero_si128())) == 0xffff; }
    // The 32-bit values of the halves lo, hi (lo16 / hi16 of them) into out, in order.
    static void storeProducts(int32_t* out, V lo, V hi)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(lo, hi));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi16(lo, hi));
    }
    // Two registers of values 0..255 as bytes, in order.
    static void storeBytes(uint8_t* out, V a, V b)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(a, b));
    }
};

// |x| with -32768 taken as 32767.
template <class L> inline typename L::V magnitudeOf(typename L::V x)
{
    const typename L::V s = L::signOf(x);
    return L::subs(L::bitXor(x, s), s);
}

// The rate-distortion quantiser's errors (Kernels::trellis_errors): the reconstruction's product stays in
// 16 bits (unsigned) for levels within the limits, r (r - 2a) from the halves of the signed product. A level
// of 1 has no lower choice: its lower error is 2^26 (the high half 2^10, the low one 0), more than any choice
// at any code costs, so that the search never prefers it. Registers of zero levels are left out (their
// entries are not read), their level bytes zero.
template <class L, bool Intra>
void trellisErrorsOf(const int16_t* c, const int16_t* l, const int16_t* W, int q, int, int32_t* keep, int32_t* lower,
                     uint8_t* levels)
{
    using V = typename L::V;
    const V qq = L::set1(q), one = L::set1(1), most = L::set1(4095), top = L::set1(42), never = L::set1(1 << 10);
    const __m128i shift = _mm_cvtsi32_si128(Intra ? 4 : 5);
    V packed[2];
    for (int i = 0; i < 64; i += L::width) {
        const int k = (i / L::width) & 1;
        const V level = L::abs(L::load(l + i));
        packed[k] = L::min(level, top);
        if (!L::allZero(level)) {
            const V a = L::min(magnitudeOf<L>(L::load(c + i)), most);
            const V a2 = L::add(a, a);
            const V wq = L::mullo(L::load(W + i), qq);
            const V step = Intra ? wq : L::add(wq, wq);
            const V p = L::mullo(Intra ? level : L::add(L::add(level, level), one), wq);
            const V r = L::srl(p, shift);
            const V rLower = L::srl(L::sub(p, step), shift);
            const V dr = L::sub(r, a2), dl = L::sub(rLower, a2);
            const V single = L::cmpeq(level, one);
            const V lowerHigh = L::bitOr(L::andNot(single, L::mulhi(rLower, dl)), L::bitAnd(single, never));
            L::storeProducts(keep + i, L::mullo(r, dr), L::mulhi(r, dr));
            L::storeProducts(lower + i, L::andNot(single, L::mullo(rLower, dl)), lowerHigh);
        }
        if (k)
            L::storeBytes(levels + i - L::width, packed[0], packed[1]);
    }
}

template <class L>
void trellisErrorsLanes(const int16_t* c, const int16_t* l, const int16_t* W, int q, int intra, int32_t* keep,
                        int32_t* lower, uint8_t* levels)
{
    // (The same arguments, so that either is a jump.)
    if (intra)
        trellisErrorsOf<L, true>(c, l, W, q, intra, keep, lower, levels);
    else
        trellisErrorsOf<L, false>(c, l, W, q, intra, keep, lower, levels);
}

// Inverse quantisation (Kernels::inverse_quant) in 32 bits from the 16-bit halves of the product (W q stays
// below 2^15); the halves interleave and pack back within the same lanes, so the order holds.
template <class L> void inverseQuantLanes(const int16_t* levels, int16_t* out, const int16_t* W, int q, int nonIntra)
{
    using V = typename L::V;
    const V scale = L::set1(q), one = L::set1(nonIntra ? 1 : 0), most = L::set1(2047);
    const __m128i shift = _mm_cvtsi32_si128(nonIntra ? 5 : 4);
    for (int i = 0; i < 64; i += L::width) {
        const V level = L::load(levels + i);
        V m = L::abs(level);
        if (nonIntra)
            m = L::add(L::add(m, m), one);
        const V wq = L::mullo(L::load(W + i), scale);
        const V lo = L::mullo(m, wq), hi = L::mulhiu(m, wq);
        const V F = L::packs32(L::srl32(L::lo16(lo, hi), shift), L::srl32(L::hi16(lo, hi), shift));
        // At most 2047 for positive levels, 2048 for negative ones; the level's sign, 0 for a zero level.
        L::store(out + i, L::signLike(L::min(F, L::sub(most, L::signOf(level))), level));
    }
}

// Intra quantisation (Kernels::quant_intra) when every magnitude is below 2048 (nearly always): N < 2^16 and
// L < 2^15, so 16-bit halves of the products suffice; (P + 2^14) >> 15 of the product P = hi:lo is
// 2 hi + ((lo >> 14) + 1) >> 1, and L is one less where L W q exceeds N (its high half not zero, or its low
// half above N). Other blocks take the portable arithmetic.
template <class L>
void quantIntraLanes(const int16_t* c, int16_t* l, const int16_t* W, const int16_t* T, const int16_t* limit, int q,
                     int d)
{
    using V = typename L::V;
    V past = L::zero();
    for (int i = 0; i < 64; i += L::width)
        past = L::bitOr(past, L::cmpgt(magnitudeOf<L>(L::load(c + i)), L::set1(2047)));
    if (L::any(past)) {
        reference_kernels().quant_intra(c, l, W, T, limit, q, d);
        return;
    }
    const V zero = L::zero(), ones = L::cmpeq(zero, zero);
    const V dd = L::set1(d), qq = L::set1(q), flip = L::set1(0x8000);
    for (int i = 0; i < 64; i += L::width) {
        const V x = L::load(c + i);
        const V a = L::abs(x);
        const V w = L::load(W + i);
        const V wd = L::mullo(w, dd), wq = L::mullo(w, qq);
        const V t = L::load(T + i);
        const V n = L::add(L::template slli<4>(a), wd);
        const V lo = L::mullo(n, t), hi = L::mulhiu(n, t);
        V level = L::add(L::template slli<1>(hi), L::template srli<1>(L::add(L::template srli<14>(lo), L::set1(1))));
        const V plo = L::mullo(level, wq), phi = L::mulhiu(level, wq);
        const V over = L::bitOr(L::andNot(L::cmpeq(phi, zero), ones), L::cmpgt(L::bitXor(plo, flip), L::bitXor(n, flip)));
        level = L::min(L::add(level, over), L::load(limit + i));
        const V s = L::signOf(x);
        L::store(l + i, L::sub(L::bitXor(level, s), s));
    }
}

} // namespace
} // namespace M2V
