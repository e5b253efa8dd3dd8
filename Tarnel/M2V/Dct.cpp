#include "M2V/Dct.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace M2V {

namespace {

inline int16_t sat16(int v) { return int16_t(std::clamp(v, -32768, 32767)); }
inline int16_t adds(int16_t a, int16_t b) { return sat16(int(a) + int(b)); }
inline int16_t subs(int16_t a, int16_t b) { return sat16(int(a) - int(b)); }
inline int16_t shl(int16_t a, int n) { return int16_t(uint16_t(uint16_t(a) << n)); }
inline int16_t mulhi(int16_t a, int c) { return int16_t((int(a) * c) >> 16); }

constexpr int tg_1_16 = 13036;
constexpr int tg_2_16 = 27146;
constexpr int tg_3_16 = -21746;
constexpr int ocos_4_16 = 23170;

// Row tables of the forward transform: M_r(k, j) for row groups (0,4), (1,7), (2,6), (3,5).
struct ForwardTables {
    int m[4][8][4];
    ForwardTables()
    {
        const double pi = 3.14159265358979323846;
        const double s[4] = {1.0, std::sqrt(2.0) * std::cos(pi / 16), std::sqrt(2.0) * std::cos(2 * pi / 16),
                             std::sqrt(2.0) * std::cos(3 * pi / 16)};
        for (int g = 0; g < 4; ++g)
            for (int k = 0; k < 8; ++k)
                for (int j = 0; j < 4; ++j) {
                    const double ck = k == 0 ? 1.0 / std::sqrt(2.0) : 1.0;
                    m[g][k][j] = int(std::lround(16384.0 * s[g] * std::sqrt(2.0) * ck * std::cos((2 * j + 1) * k * pi / 16)));
                }
    }
};

const ForwardTables& forwardTables()
{
    static const ForwardTables tables;
    return tables;
}

constexpr int kRowGroup[8] = {0, 1, 2, 3, 0, 3, 2, 1};

} // namespace

const int (*fdct_row_coefficients())[8][4] { return forwardTables().m; }
int fdct_row_group(int row) { return kRowGroup[row & 7]; }

void fdct_vec(int16_t* block)
{
    for (int col = 0; col < 8; ++col) {
        int16_t x[8];
        for (int i = 0; i < 8; ++i)
            x[i] = block[8 * i + col];
        const int16_t tp07 = adds(x[0], x[7]), tp16 = adds(x[1], x[6]), tp25 = adds(x[2], x[5]), tp34 = adds(x[3], x[4]);
        const int16_t tm07 = subs(x[0], x[7]), tm16 = subs(x[1], x[6]), tm25 = subs(x[2], x[5]), tm34 = subs(x[3], x[4]);
        const int16_t a = shl(tp16, 3), b = shl(tp25, 3);
        const int16_t tp12 = adds(a, b), tm12 = subs(a, b);
        const int16_t tp03 = shl(adds(tp07, tp34), 3), tm03 = shl(subs(tp07, tp34), 3);
        int16_t y[8];
        y[0] = adds(tp03, tp12);
        y[4] = subs(tp03, tp12);
        y[2] = int16_t(adds(mulhi(tm12, tg_2_16), tm03) | 1);
        y[6] = int16_t(subs(mulhi(tm03, tg_2_16), tm12) | 1);
        const int16_t c16 = shl(tm16, 4), c25 = shl(tm25, 4), c34 = shl(tm34, 3), c07 = shl(tm07, 3);
        const int16_t tp65 = mulhi(subs(c16, c25), ocos_4_16);
        const int16_t tp56 = int16_t(mulhi(adds(c16, c25), ocos_4_16) | 1);
        const int16_t e = adds(c34, tp65), f = subs(c34, tp65), g = adds(c07, tp56), h = subs(c07, tp56);
        y[1] = int16_t(adds(mulhi(e, tg_1_16), g) | 1);
        y[7] = subs(mulhi(g, tg_1_16), e);
        y[5] = adds(adds(h, mulhi(h, tg_3_16)), f);
        y[3] = subs(h, adds(f, mulhi(f, tg_3_16)));
        for (int i = 0; i < 8; ++i)
            block[8 * i + col] = y[i];
    }
    const ForwardTables& T = forwardTables();
    for (int row = 0; row < 8; ++row) {
        int16_t* x = block + 8 * row;
        const auto& M = T.m[kRowGroup[row]];
        int16_t s[4], d[4];
        for (int j = 0; j < 4; ++j) {
            s[j] = adds(x[j], x[7 - j]);
            d[j] = subs(x[j], x[7 - j]);
        }
        int16_t out[8];
        for (int k = 0; k < 8; ++k) {
            const int16_t* v = (k & 1) ? d : s;
            int sum = 0;
            for (int j = 0; j < 4; ++j)
                sum += M[k][j] * v[j];
            out[k] = sat16((sum + (1 << 19)) >> 20);
        }
        for (int k = 0; k < 8; ++k)
            x[k] = out[k];
    }
}

namespace {

constexpr int W1 = 22725, W2 = 21407, W3 = 19266, W4 = 16383, W5 = 12873, W6 = 8867, W7 = 4520;
constexpr int kRowShift = 11, kColShift = 20;

void idctRow(int16_t* row)
{
    if (!(row[1] | row[2] | row[3] | row[4] | row[5] | row[6] | row[7])) {
        // DC only: the row is the DC scaled by 8 (kept to 16 bits).
        const int16_t v = int16_t(uint16_t(row[0] * 8));
        for (int i = 0; i < 8; ++i)
            row[i] = v;
        return;
    }
    int a0 = W4 * row[0] + (1 << (kRowShift - 1));
    int a1 = a0, a2 = a0, a3 = a0;
    a0 += W2 * row[2];
    a1 += W6 * row[2];
    a2 -= W6 * row[2];
    a3 -= W2 * row[2];
    int b0 = W1 * row[1] + W3 * row[3];
    int b1 = W3 * row[1] - W7 * row[3];
    int b2 = W5 * row[1] - W1 * row[3];
    int b3 = W7 * row[1] - W5 * row[3];
    a0 += W4 * row[4] + W6 * row[6];
    a1 += -W4 * row[4] - W2 * row[6];
    a2 += -W4 * row[4] + W2 * row[6];
    a3 += W4 * row[4] - W6 * row[6];
    b0 += W5 * row[5] + W7 * row[7];
    b1 += -W1 * row[5] - W5 * row[7];
    b2 += W7 * row[5] + W3 * row[7];
    b3 += W3 * row[5] - W1 * row[7];
    row[0] = int16_t((a0 + b0) >> kRowShift);
    row[7] = int16_t((a0 - b0) >> kRowShift);
    row[1] = int16_t((a1 + b1) >> kRowShift);
    row[6] = int16_t((a1 - b1) >> kRowShift);
    row[2] = int16_t((a2 + b2) >> kRowShift);
    row[5] = int16_t((a2 - b2) >> kRowShift);
    row[3] = int16_t((a3 + b3) >> kRowShift);
    row[4] = int16_t((a3 - b3) >> kRowShift);
}

void idctCol(int16_t* col)
{
    int a0 = W4 * (col[0] + ((1 << (kColShift - 1)) / W4));
    int a1 = a0, a2 = a0, a3 = a0;
    a0 += W2 * col[16];
    a1 += W6 * col[16];
    a2 -= W6 * col[16];
    a3 -= W2 * col[16];
    int b0 = W1 * col[8] + W3 * col[24];
    int b1 = W3 * col[8] - W7 * col[24];
    int b2 = W5 * col[8] - W1 * col[24];
    int b3 = W7 * col[8] - W5 * col[24];
    a0 += W4 * col[32];
    a1 -= W4 * col[32];
    a2 -= W4 * col[32];
    a3 += W4 * col[32];
    b0 += W5 * col[40];
    b1 -= W1 * col[40];
    b2 += W7 * col[40];
    b3 += W3 * col[40];
    a0 += W6 * col[48];
    a1 -= W2 * col[48];
    a2 += W2 * col[48];
    a3 -= W6 * col[48];
    b0 += W7 * col[56];
    b1 -= W5 * col[56];
    b2 += W3 * col[56];
    b3 -= W1 * col[56];
    col[0] = int16_t((a0 + b0) >> kColShift);
    col[8] = int16_t((a1 + b1) >> kColShift);
    col[16] = int16_t((a2 + b2) >> kColShift);
    col[24] = int16_t((a3 + b3) >> kColShift);
    col[32] = int16_t((a3 - b3) >> kColShift);
    col[40] = int16_t((a2 - b2) >> kColShift);
    col[48] = int16_t((a1 - b1) >> kColShift);
    col[56] = int16_t((a0 - b0) >> kColShift);
}

} // namespace

void idct_vec(int16_t* block)
{
    for (int r = 0; r < 8; ++r)
        idctRow(block + 8 * r);
    for (int c = 0; c < 8; ++c)
        idctCol(block + c);
}

namespace {

// The column pass's terms of a 1 at position 63: its row pass leaves row 7 as R = idctRow(0, .., 0, 1),
// and column c of the column pass then adds W x R[c] (W by output row) to every output's W4 (DC + 32).
struct LastOneTerms {
    alignas(16) int32_t t[64];
    LastOneTerms()
    {
        int16_t row[8] = {0, 0, 0, 0, 0, 0, 0, 1};
        idctRow(row);
        const int w[8] = {W7, -W5, W3, -W1, W1, -W3, W5, -W7};
        for (int k = 0; k < 8; ++k)
            for (int c = 0; c < 8; ++c)
                t[8 * k + c] = w[k] * row[c];
    }
};

} // namespace

void idct_dc(int16_t* block, int dc, bool lastOne)
{
    // The row pass keeps the DC row's 8 x DC to 16 bits; every column then starts from W4 (that + 32).
    const int a = W4 * (int(int16_t(uint16_t(dc * 8))) + ((1 << (kColShift - 1)) / W4));
    if (!lastOne) {
        const int16_t v = int16_t(a >> kColShift);
        for (int i = 0; i < 64; ++i)
            block[i] = v;
        return;
    }
    static const LastOneTerms terms;
#if defined(__SSE2__)
    const __m128i base = _mm_set1_epi32(a);
    for (int i = 0; i < 64; i += 8) {
        const __m128i lo = _mm_add_epi32(base, _mm_load_si128(reinterpret_cast<const __m128i*>(terms.t + i)));
        const __m128i hi = _mm_add_epi32(base, _mm_load_si128(reinterpret_cast<const __m128i*>(terms.t + i + 4)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(block + i),
                         _mm_packs_epi32(_mm_srai_epi32(lo, kColShift), _mm_srai_epi32(hi, kColShift)));
    }
#else
    for (int i = 0; i < 64; ++i)
        block[i] = int16_t((a + terms.t[i]) >> kColShift);
#endif
}

void fdct_reference(const double in[64], double out[64])
{
    const double pi = 3.14159265358979323846;
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) {
            double sum = 0;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    sum += in[8 * y + x] * std::cos((2 * x + 1) * u * pi / 16) * std::cos((2 * y + 1) * v * pi / 16);
            const double cu = u ? 1.0 : 1.0 / std::sqrt(2.0), cv = v ? 1.0 : 1.0 / std::sqrt(2.0);
            out[8 * v + u] = 0.25 * cu * cv * sum;
        }
}

void idct_reference(const double in[64], double out[64])
{
    const double pi = 3.14159265358979323846;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            double sum = 0;
            for (int v = 0; v < 8; ++v)
                for (int u = 0; u < 8; ++u) {
                    const double cu = u ? 1.0 : 1.0 / std::sqrt(2.0), cv = v ? 1.0 : 1.0 / std::sqrt(2.0);
                    sum += cu * cv * in[8 * v + u] * std::cos((2 * x + 1) * u * pi / 16) * std::cos((2 * y + 1) * v * pi / 16);
                }
            out[8 * y + x] = 0.25 * sum;
        }
}

} // namespace M2V
