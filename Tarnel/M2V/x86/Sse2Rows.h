// 16-byte row operations shared by the SSE2 and AVX2 kernel files. Everything here has internal linkage
// on purpose: each file compiles its own copy with its own instruction set, and no copy built for AVX2
// can stand in for a caller on a processor without it.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace M2V {
namespace {

inline __m128i load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store16(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Sum of the two 64-bit halves of a psadbw accumulator.
inline int horizontalSad(__m128i acc) { return _mm_cvtsi128_si32(acc) + _mm_cvtsi128_si32(_mm_srli_si128(acc, 8)); }

inline int horizontalSum32(__m128i acc)
{
    acc = _mm_add_epi32(acc, _mm_srli_si128(acc, 8));
    acc = _mm_add_epi32(acc, _mm_srli_si128(acc, 4));
    return _mm_cvtsi128_si32(acc);
}

// Squared differences of 16 bytes, as four 32-bit partial sums.
inline __m128i sseRow(__m128i a, __m128i b)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = _mm_sub_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
    const __m128i hi = _mm_sub_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
    return _mm_add_epi32(_mm_madd_epi16(lo, lo), _mm_madd_epi16(hi, hi));
}

// (a + b + c + d + 2) >> 2 exactly, from byte averages: the average of the averages rounds up once too
// often exactly when a low bit was dropped in a first average and the second one rounded up.
inline __m128i average4(__m128i a, __m128i b, __m128i c, __m128i d)
{
    const __m128i ab = _mm_avg_epu8(a, b), cd = _mm_avg_epu8(c, d);
    const __m128i dropped = _mm_or_si128(_mm_xor_si128(a, b), _mm_xor_si128(c, d));
    const __m128i fix = _mm_and_si128(_mm_and_si128(dropped, _mm_xor_si128(ab, cd)), _mm_set1_epi8(1));
    return _mm_sub_epi8(_mm_avg_epu8(ab, cd), fix);
}

// The kernel table's sad_diagonal_16: SAD against the search's diagonal half-pel approximation.
inline int sadDiagonal(const uint8_t* src, ptrdiff_t srcStride, const uint8_t* ref, ptrdiff_t refStride,
                       ptrdiff_t other, int rows)
{
    const __m128i one = _mm_set1_epi8(1);
    __m128i acc = _mm_setzero_si128();
    for (int r = 0; r < rows; ++r) {
        const uint8_t* F = ref + r * refStride;
        const uint8_t* G = F + other;
        const __m128i hf = _mm_avg_epu8(load16(F), load16(F + 1));
        const __m128i hg = _mm_avg_epu8(load16(G), load16(G + 1));
        acc = _mm_add_epi64(acc, _mm_sad_epu8(load16(src + r * srcStride), _mm_avg_epu8(_mm_subs_epu8(hg, one), hf)));
    }
    return horizontalSad(acc);
}

// Byte-row operations of one register type, for kernels written once for 16-byte rows (Sse2RowLanes: a
// register holds one row) and, in the AVX2 file, for two rows a register. `rows(p, r, off)` loads the
// row(s) from p[r] (and p[r + 1]) at byte offset off; `step` rows go in one register.
struct Sse2RowLanes {
    using V = __m128i;
    static constexpr int step = 1;
    static V rows(const uint8_t* const* p, int r, ptrdiff_t off) { return load16(p[r] + off); }
    static V zero() { return _mm_setzero_si128(); }
    static V ones() { return _mm_set1_epi8(1); }
    static V avg(V a, V b) { return _mm_avg_epu8(a, b); }
    static V subsu(V a, V b) { return _mm_subs_epu8(a, b); }
    static V sadAdd(V acc, V a, V b) { return _mm_add_epi64(acc, _mm_sad_epu8(a, b)); }
    static int total(V acc) { return horizontalSad(acc); }
};

// The kernel table's sad_half_pel_8: the eight half-pel neighbours' SADs from one pass over the rows
// (`rows` a multiple of L::step). Rows (8 or 16, else 0 for any count) unrolls the pass, so that the
// reference rows and their horizontal means, each used by two or three steps, are loaded and formed once.
template <class L, int Rows = 0>
inline void sadHalfPel8Lanes(const uint8_t* const* src, const uint8_t* const* ref, ptrdiff_t col, int rows, int* out)
{
    using V = typename L::V;
    const V one = L::ones();
    V acc[8];
    for (auto& a : acc)
        a = L::zero();
    auto step = [&](int r) __attribute__((always_inline)) {
        // Lines A (above), F (the block's row) and B (below) of the reference.
        const V s = L::rows(src, r, 0);
        const V a = L::rows(ref, r, col), f = L::rows(ref, r + 1, col), b = L::rows(ref, r + 2, col);
        const V fl = L::avg(L::rows(ref, r + 1, col - 1), f), fr = L::avg(f, L::rows(ref, r + 1, col + 1));
        const V al = L::avg(L::rows(ref, r, col - 1), a), ar = L::avg(a, L::rows(ref, r, col + 1));
        const V bl = L::avg(L::rows(ref, r + 2, col - 1), b), br = L::avg(b, L::rows(ref, r + 2, col + 1));
        const V p[8] = {L::avg(L::subsu(al, one), fl), L::avg(a, f), L::avg(L::subsu(ar, one), fr), fl, fr,
                        L::avg(L::subsu(bl, one), fl), L::avg(f, b), L::avg(L::subsu(br, one), fr)};
        for (int k = 0; k < 8; ++k)
            acc[k] = L::sadAdd(acc[k], s, p[k]);
    };
    if constexpr (Rows != 0) {
#pragma clang loop unroll(full)
        for (int r = 0; r < Rows; r += L::step)
            step(r);
    } else {
        for (int r = 0; r < rows; r += L::step)
            step(r);
    }
    for (int k = 0; k < 8; ++k)
        out[k] = L::total(acc[k]);
}

inline void sadHalfPel8(const uint8_t* const* src, const uint8_t* const* ref, ptrdiff_t col, int rows, int* out)
{
    sadHalfPel8Lanes<Sse2RowLanes>(src, ref, col, rows, out);
}

// The full-pel SADs of a block of Rows rows around a centre, Heights vertical by five horizontal
// displacements (the kernel table's sad_window_5x5 and sad_window_5x3): per source row, the reference rows
// at five column offsets each.
template <int Rows, int Heights>
void sadWindow(const uint8_t* const* src, const uint8_t* const* ref, ptrdiff_t col, int* out)
{
    __m128i acc[5 * Heights];
    for (auto& a : acc)
        a = _mm_setzero_si128();
    for (int r = 0; r < Rows; ++r) {
        const __m128i s = load16(src[r]);
        for (int dy = 0; dy < Heights; ++dy) {
            const uint8_t* row = ref[r + dy] + col - 2;
            for (int dx = 0; dx < 5; ++dx)
                acc[5 * dy + dx] = _mm_add_epi64(acc[5 * dy + dx], _mm_sad_epu8(s, load16(row + dx)));
        }
    }
    for (int k = 0; k < 5 * Heights; ++k)
        out[k] = horizontalSad(acc[k]);
}

// Row r of the half-pel prediction (halfX, halfY as template flags).
template <int HX, int HY>
inline __m128i predictRow(const uint8_t* a, ptrdiff_t below)
{
    if constexpr (!HX && !HY)
        return load16(a);
    else if constexpr (HX && !HY)
        return _mm_avg_epu8(load16(a), load16(a + 1));
    else if constexpr (!HX && HY)
        return _mm_avg_epu8(load16(a), load16(a + below));
    else
        return average4(load16(a), load16(a + 1), load16(a + below), load16(a + below + 1));
}

// `Rows` prediction rows, one a register, each row loaded once: row 2j at ref + j refPair and row 2j + 1
// refSecond bytes after it (the row after the last one is the vertical partner of the last), out row 2j at
// dst + j dstPair and row 2j + 1 dstSecond bytes after it; a sample's horizontal partner H bytes on.
template <int HX, int HY, int H, int Rows>
inline void predictRowsOnce(uint8_t* dst, ptrdiff_t dstPair, ptrdiff_t dstSecond, const uint8_t* ref, ptrdiff_t refPair,
                            ptrdiff_t refSecond)
{
    __m128i a = load16(ref), a1 = HX ? load16(ref + H) : a;
#pragma clang loop unroll(full)
    for (int y = 0; y < Rows; ++y) {
        const int n = y + 1;
        const uint8_t* next = ref + (n >> 1) * refPair + ((n & 1) ? refSecond : 0);
        uint8_t* out = dst + (y >> 1) * dstPair + ((y & 1) ? dstSecond : 0);
        if constexpr (HY) {
            const __m128i b = load16(next), b1 = HX ? load16(next + H) : b;
            store16(out, HX ? average4(a, a1, b, b1) : _mm_avg_epu8(a, b));
            a = b;
            a1 = b1;
        } else {
            store16(out, HX ? _mm_avg_epu8(a, a1) : a);
            if (n < Rows) {
                a = load16(next);
                if constexpr (HX)
                    a1 = load16(next + H);
            }
        }
    }
}

// Calls fn.template operator()<HX, HY>() for a prediction's mode (bit 0 half x, bit 1 half y), so that each
// mode runs its own instance of a kernel.
template <typename F>
inline void withHalfPelMode(int mode, F&& fn)
{
    switch (mode) {
    case 0: fn.template operator()<0, 0>(); break;
    case 1: fn.template operator()<1, 0>(); break;
    case 2: fn.template operator()<0, 1>(); break;
    default: fn.template operator()<1, 1>(); break;
    }
}

} // namespace
} // namespace M2V
