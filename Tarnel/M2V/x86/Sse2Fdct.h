// The forward DCT with SSE2, shared by the SSE2 and AVX2 kernel files (internal linkage, see Sse2Rows.h).
// Same arithmetic as fdct_vec step for step: the column stage runs on whole rows (eight columns a
// register) with the same saturating 16-bit operations, the row stage on the transposed block with
// 32-bit multiply-adds, the same rounding and the same saturation to 16 bits.
#pragma once

#include "M2V/Dct.h"

#include <emmintrin.h>

#include <cstdint>

namespace M2V {
namespace {

struct FdctRowCoefficients;

// 16-bit lane operations on one register type: Sse2Lanes for one block, and (in the AVX2 file) a 256-bit
// type whose two halves hold two blocks; every operation used here works within 128-bit halves.
struct Sse2Lanes {
    using V = __m128i;
    static V adds(V a, V b) { return _mm_adds_epi16(a, b); }
    static V subs(V a, V b) { return _mm_subs_epi16(a, b); }
    template <int N> static V shl(V a) { return _mm_slli_epi16(a, N); }
    static V mulhi(V a, V b) { return _mm_mulhi_epi16(a, b); }
    static V bitOr(V a, V b) { return _mm_or_si128(a, b); }
    static V set1(int16_t v) { return _mm_set1_epi16(v); }
    static V set1x32(int v) { return _mm_set1_epi32(v); }
    static V madd(V a, V b) { return _mm_madd_epi16(a, b); }
    static V add32(V a, V b) { return _mm_add_epi32(a, b); }
    template <int N> static V sar32(V a) { return _mm_srai_epi32(a, N); }
    static V packs32(V a, V b) { return _mm_packs_epi32(a, b); }
    static V lo16(V a, V b) { return _mm_unpacklo_epi16(a, b); }
    static V hi16(V a, V b) { return _mm_unpackhi_epi16(a, b); }
    static V lo32(V a, V b) { return _mm_unpacklo_epi32(a, b); }
    static V hi32(V a, V b) { return _mm_unpackhi_epi32(a, b); }
    static V lo64(V a, V b) { return _mm_unpacklo_epi64(a, b); }
    static V hi64(V a, V b) { return _mm_unpackhi_epi64(a, b); }
    static const FdctRowCoefficients& rowCoefficients();
};

template <class L>
inline void transpose8x8(typename L::V r[8])
{
    using V = typename L::V;
    const V a0 = L::lo16(r[0], r[1]), a1 = L::hi16(r[0], r[1]);
    const V a2 = L::lo16(r[2], r[3]), a3 = L::hi16(r[2], r[3]);
    const V a4 = L::lo16(r[4], r[5]), a5 = L::hi16(r[4], r[5]);
    const V a6 = L::lo16(r[6], r[7]), a7 = L::hi16(r[6], r[7]);
    const V b0 = L::lo32(a0, a2), b1 = L::hi32(a0, a2);
    const V b2 = L::lo32(a1, a3), b3 = L::hi32(a1, a3);
    const V b4 = L::lo32(a4, a6), b5 = L::hi32(a4, a6);
    const V b6 = L::lo32(a5, a7), b7 = L::hi32(a5, a7);
    r[0] = L::lo64(b0, b4);
    r[1] = L::hi64(b0, b4);
    r[2] = L::lo64(b1, b5);
    r[3] = L::hi64(b1, b5);
    r[4] = L::lo64(b2, b6);
    r[5] = L::hi64(b2, b6);
    r[6] = L::lo64(b3, b7);
    r[7] = L::hi64(b3, b7);
}

// Row-stage coefficients laid out for _mm_madd_epi16: [output k][input pair p][rows 0-3 / 4-7], each
// register four (M[k][2p], M[k][2p + 1]) pairs of the rows' groups.
struct FdctRowCoefficients {
    __m128i c[8][2][2];
    FdctRowCoefficients()
    {
        const int (*m)[8][4] = fdct_row_coefficients();
        for (int k = 0; k < 8; ++k)
            for (int p = 0; p < 2; ++p)
                for (int h = 0; h < 2; ++h) {
                    alignas(16) int16_t v[8];
                    for (int r = 0; r < 4; ++r) {
                        const int g = fdct_row_group(4 * h + r);
                        v[2 * r] = int16_t(m[g][k][2 * p]);
                        v[2 * r + 1] = int16_t(m[g][k][2 * p + 1]);
                    }
                    c[k][p][h] = _mm_load_si128(reinterpret_cast<const __m128i*>(v));
                }
    }
};

inline const FdctRowCoefficients& fdctRowCoefficients()
{
    static const FdctRowCoefficients rows;
    return rows;
}

inline const FdctRowCoefficients& Sse2Lanes::rowCoefficients() { return fdctRowCoefficients(); }

// The transform of the rows in x (eight columns a lane group), in place.
template <class L>
[[gnu::always_inline]] inline void fdctLanes(typename L::V x[8])
{
    using V = typename L::V;
    const auto& rows = L::rowCoefficients(); // c[k][p][h]: registers of L's width
    const V tg1 = L::set1(13036), tg2 = L::set1(27146), tg3 = L::set1(-21746);
    const V ocos4 = L::set1(23170), one = L::set1(1);
    const V tp07 = L::adds(x[0], x[7]), tp16 = L::adds(x[1], x[6]);
    const V tp25 = L::adds(x[2], x[5]), tp34 = L::adds(x[3], x[4]);
    const V tm07 = L::subs(x[0], x[7]), tm16 = L::subs(x[1], x[6]);
    const V tm25 = L::subs(x[2], x[5]), tm34 = L::subs(x[3], x[4]);
    const V a = L::template shl<3>(tp16), b = L::template shl<3>(tp25);
    const V tp12 = L::adds(a, b), tm12 = L::subs(a, b);
    const V tp03 = L::template shl<3>(L::adds(tp07, tp34));
    const V tm03 = L::template shl<3>(L::subs(tp07, tp34));
    V y[8];
    y[0] = L::adds(tp03, tp12);
    y[4] = L::subs(tp03, tp12);
    y[2] = L::bitOr(L::adds(L::mulhi(tm12, tg2), tm03), one);
    y[6] = L::bitOr(L::subs(L::mulhi(tm03, tg2), tm12), one);
    const V c16 = L::template shl<4>(tm16), c25 = L::template shl<4>(tm25);
    const V c34 = L::template shl<3>(tm34), c07 = L::template shl<3>(tm07);
    const V tp65 = L::mulhi(L::subs(c16, c25), ocos4);
    const V tp56 = L::bitOr(L::mulhi(L::adds(c16, c25), ocos4), one);
    const V e = L::adds(c34, tp65), f = L::subs(c34, tp65);
    const V g = L::adds(c07, tp56), h = L::subs(c07, tp56);
    y[1] = L::bitOr(L::adds(L::mulhi(e, tg1), g), one);
    y[7] = L::subs(L::mulhi(g, tg1), e);
    y[5] = L::adds(L::adds(h, L::mulhi(h, tg3)), f);
    y[3] = L::subs(h, L::adds(f, L::mulhi(f, tg3)));

    // Row stage: after the transpose y[j] holds column j of every row.
    transpose8x8<L>(y);
    V s[4], d[4];
    for (int j = 0; j < 4; ++j) {
        s[j] = L::adds(y[j], y[7 - j]);
        d[j] = L::subs(y[j], y[7 - j]);
    }
    // Pairs (v0, v1) and (v2, v3) of rows 0-3 and 4-7.
    const V s01[2] = {L::lo16(s[0], s[1]), L::hi16(s[0], s[1])};
    const V s23[2] = {L::lo16(s[2], s[3]), L::hi16(s[2], s[3])};
    const V d01[2] = {L::lo16(d[0], d[1]), L::hi16(d[0], d[1])};
    const V d23[2] = {L::lo16(d[2], d[3]), L::hi16(d[2], d[3])};
    const V round = L::set1x32(1 << 19);
    for (int k = 0; k < 8; ++k) {
        const V* v01 = (k & 1) ? d01 : s01;
        const V* v23 = (k & 1) ? d23 : s23;
        V half[2];
        for (int hh = 0; hh < 2; ++hh) {
            const V sum = L::add32(L::madd(v01[hh], rows.c[k][0][hh]), L::madd(v23[hh], rows.c[k][1][hh]));
            half[hh] = L::template sar32<20>(L::add32(sum, round));
        }
        x[k] = L::packs32(half[0], half[1]);
    }
    transpose8x8<L>(x);
}

inline void fdctSse2(int16_t* block)
{
    __m128i x[8];
    for (int i = 0; i < 8; ++i)
        x[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * i));
    fdctLanes<Sse2Lanes>(x);
    for (int i = 0; i < 8; ++i)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 8 * i), x[i]);
}

inline void fdctPairSse2(int16_t* a, int16_t* b)
{
    fdctSse2(a);
    fdctSse2(b);
}

} // namespace
} // namespace M2V
