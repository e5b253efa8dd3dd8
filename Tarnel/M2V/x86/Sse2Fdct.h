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

inline void transpose8x8(__m128i r[8])
{
    const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
    const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
    const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
    const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    r[0] = _mm_unpacklo_epi64(b0, b4);
    r[1] = _mm_unpackhi_epi64(b0, b4);
    r[2] = _mm_unpacklo_epi64(b1, b5);
    r[3] = _mm_unpackhi_epi64(b1, b5);
    r[4] = _mm_unpacklo_epi64(b2, b6);
    r[5] = _mm_unpackhi_epi64(b2, b6);
    r[6] = _mm_unpacklo_epi64(b3, b7);
    r[7] = _mm_unpackhi_epi64(b3, b7);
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

inline void fdctSse2(int16_t* block)
{
    static const FdctRowCoefficients rows;
    __m128i x[8];
    for (int i = 0; i < 8; ++i)
        x[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * i));
    const __m128i tg1 = _mm_set1_epi16(13036), tg2 = _mm_set1_epi16(27146), tg3 = _mm_set1_epi16(-21746);
    const __m128i ocos4 = _mm_set1_epi16(23170), one = _mm_set1_epi16(1);
    const __m128i tp07 = _mm_adds_epi16(x[0], x[7]), tp16 = _mm_adds_epi16(x[1], x[6]);
    const __m128i tp25 = _mm_adds_epi16(x[2], x[5]), tp34 = _mm_adds_epi16(x[3], x[4]);
    const __m128i tm07 = _mm_subs_epi16(x[0], x[7]), tm16 = _mm_subs_epi16(x[1], x[6]);
    const __m128i tm25 = _mm_subs_epi16(x[2], x[5]), tm34 = _mm_subs_epi16(x[3], x[4]);
    const __m128i a = _mm_slli_epi16(tp16, 3), b = _mm_slli_epi16(tp25, 3);
    const __m128i tp12 = _mm_adds_epi16(a, b), tm12 = _mm_subs_epi16(a, b);
    const __m128i tp03 = _mm_slli_epi16(_mm_adds_epi16(tp07, tp34), 3);
    const __m128i tm03 = _mm_slli_epi16(_mm_subs_epi16(tp07, tp34), 3);
    __m128i y[8];
    y[0] = _mm_adds_epi16(tp03, tp12);
    y[4] = _mm_subs_epi16(tp03, tp12);
    y[2] = _mm_or_si128(_mm_adds_epi16(_mm_mulhi_epi16(tm12, tg2), tm03), one);
    y[6] = _mm_or_si128(_mm_subs_epi16(_mm_mulhi_epi16(tm03, tg2), tm12), one);
    const __m128i c16 = _mm_slli_epi16(tm16, 4), c25 = _mm_slli_epi16(tm25, 4);
    const __m128i c34 = _mm_slli_epi16(tm34, 3), c07 = _mm_slli_epi16(tm07, 3);
    const __m128i tp65 = _mm_mulhi_epi16(_mm_subs_epi16(c16, c25), ocos4);
    const __m128i tp56 = _mm_or_si128(_mm_mulhi_epi16(_mm_adds_epi16(c16, c25), ocos4), one);
    const __m128i e = _mm_adds_epi16(c34, tp65), f = _mm_subs_epi16(c34, tp65);
    const __m128i g = _mm_adds_epi16(c07, tp56), h = _mm_subs_epi16(c07, tp56);
    y[1] = _mm_or_si128(_mm_adds_epi16(_mm_mulhi_epi16(e, tg1), g), one);
    y[7] = _mm_subs_epi16(_mm_mulhi_epi16(g, tg1), e);
    y[5] = _mm_adds_epi16(_mm_adds_epi16(h, _mm_mulhi_epi16(h, tg3)), f);
    y[3] = _mm_subs_epi16(h, _mm_adds_epi16(f, _mm_mulhi_epi16(f, tg3)));

    // Row stage: after the transpose y[j] holds column j of every row.
    transpose8x8(y);
    __m128i s[4], d[4];
    for (int j = 0; j < 4; ++j) {
        s[j] = _mm_adds_epi16(y[j], y[7 - j]);
        d[j] = _mm_subs_epi16(y[j], y[7 - j]);
    }
    // Pairs (v0, v1) and (v2, v3) of rows 0-3 and 4-7.
    const __m128i s01[2] = {_mm_unpacklo_epi16(s[0], s[1]), _mm_unpackhi_epi16(s[0], s[1])};
    const __m128i s23[2] = {_mm_unpacklo_epi16(s[2], s[3]), _mm_unpackhi_epi16(s[2], s[3])};
    const __m128i d01[2] = {_mm_unpacklo_epi16(d[0], d[1]), _mm_unpackhi_epi16(d[0], d[1])};
    const __m128i d23[2] = {_mm_unpacklo_epi16(d[2], d[3]), _mm_unpackhi_epi16(d[2], d[3])};
    const __m128i round = _mm_set1_epi32(1 << 19);
    __m128i out[8];
    for (int k = 0; k < 8; ++k) {
        const __m128i* v01 = (k & 1) ? d01 : s01;
        const __m128i* v23 = (k & 1) ? d23 : s23;
        __m128i half[2];
        for (int hh = 0; hh < 2; ++hh) {
            const __m128i sum = _mm_add_epi32(_mm_madd_epi16(v01[hh], rows.c[k][0][hh]), _mm_madd_epi16(v23[hh], rows.c[k][1][hh]));
            half[hh] = _mm_srai_epi32(_mm_add_epi32(sum, round), 20);
        }
        out[k] = _mm_packs_epi32(half[0], half[1]);
    }
    transpose8x8(out);
    for (int i = 0; i < 8; ++i)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 8 * i), out[i]);
}

} // namespace
} // namespace M2V
