#include "M2V/Quantizer.h"

#include "M2V/Kernels.h"
#include "M2V/ScanTables.h"

#include <algorithm>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace M2V {

const uint8_t Quantizer::default_intra_quantizer_matrix[64] = {
    8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37, 19, 22, 26, 27, 29, 34, 34, 38,
    22, 22, 26, 27, 29, 34, 37, 40, 22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32, 35, 40, 48, 58,
    26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83};

const uint8_t Quantizer::default_non_intra_quantizer_matrix[64] = {
    16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,
    16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,
    16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16};

const uint8_t Quantizer::alternate_non_intra_quantizer_matrix[64] = {
    16, 17, 18, 19, 20, 21, 22, 23, 17, 18, 19, 20, 21, 22, 23, 24, 18, 19, 20, 21, 22, 23, 24, 25,
    19, 20, 21, 22, 23, 24, 26, 27, 20, 21, 22, 23, 24, 25, 26, 28, 21, 22, 23, 24, 26, 27, 28, 30,
    22, 23, 24, 26, 27, 28, 30, 31, 23, 24, 25, 27, 28, 30, 31, 33};

// Half the rising matrix's slope (16 + (w - 16) / 2, rounded up): the movie road's. docs/m2v.md, "The movie
// road on a noisy .avi".
const uint8_t Quantizer::gentle_non_intra_quantizer_matrix[64] = {
    16, 17, 17, 18, 18, 19, 19, 20, 17, 17, 18, 18, 19, 19, 20, 20, 17, 18, 18, 19, 19, 20, 20, 21,
    18, 18, 19, 19, 20, 20, 21, 22, 18, 19, 19, 20, 20, 21, 21, 22, 19, 19, 20, 20, 21, 22, 22, 23,
    19, 20, 20, 21, 22, 22, 23, 24, 20, 20, 21, 22, 22, 23, 24, 25};

const uint8_t nonlinear_mquant_to_q_scale_code[128] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  8,  9,  9,  10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15,
    16, 16, 16, 17, 17, 17, 18, 18, 18, 18, 19, 19, 19, 19, 20, 20, 20, 20, 21, 21, 21, 21, 22, 22,
    22, 22, 23, 23, 23, 23, 24, 24, 24, 24, 24, 24, 24, 25, 25, 25, 25, 25, 25, 25, 26, 26, 26, 26,
    26, 26, 26, 26, 27, 27, 27, 27, 27, 27, 27, 27, 28, 28, 28, 28, 28, 28, 28, 29, 29, 29, 29, 29,
    29, 29, 29, 29, 29, 30, 30, 30, 30, 30, 30, 30, 31, 31, 31, 31, 31, 0,  0,  0,  0,  0,  0,  0,
    0,  0,  0,  0,  0,  0,  0,  0};

namespace {

constexpr int kNonLinearScale[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10, 12, 14, 16, 18,  20,  22,
                                     24, 28, 32, 36, 40, 44, 48, 52, 56, 64, 72, 80, 88, 96, 104, 112};

struct ScanMasks {
    uint64_t zigzag[8][256];
    uint64_t alternate[8][256];
    ScanMasks()
    {
        int zzPos[64], altPos[64];
        for (int i = 0; i < 64; ++i) {
            zzPos[zig_zag_scan_table[i]] = i;
            altPos[alternate_scan_table[i]] = i;
        }
        for (int row = 0; row < 8; ++row)
            for (int pattern = 0; pattern < 256; ++pattern) {
                uint64_t z = 0, a = 0;
                for (int col = 0; col < 8; ++col)
                    if (!(pattern & (1 << col))) {
                        z |= uint64_t(1) << (63 - zzPos[row * 8 + col]);
                        a |= uint64_t(1) << (63 - altPos[row * 8 + col]);
                    }
                zigzag[row][pattern] = z;
                alternate[row][pattern] = a;
            }
    }
};

const ScanMasks& scanMasks()
{
    static const ScanMasks masks;
    return masks;
}

inline int magnitude(int16_t x) { return x == -32768 ? 32767 : std::abs(int(x)); }

#if defined(__SSE2__)
inline __m128i load8(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
#endif

} // namespace

const uint64_t (*Quantizer::scan_row_masks(bool alternate))[256]
{
    return alternate ? scanMasks().alternate : scanMasks().zigzag;
}

int quantizer_scale_code(int nonLinear, int q)
{
    if (nonLinear)
        return q >= 0 && q < 128 ? nonlinear_mquant_to_q_scale_code[q] : 31;
    return q >> 1;
}

int quantizer_scale_value(int nonLinear, int code)
{
    return nonLinear ? kNonLinearScale[code & 31] : 2 * (code & 31);
}

Quantizer::Quantizer(bool mpeg1, const uint8_t* intraMatrix, const uint8_t* nonIntraMatrix, int intraDcPrecision,
                     int alternateScan)
    : mpeg1_levels(mpeg1), intra_dc_precision(intraDcPrecision), alternate_(alternateScan != 0)
{
    for (int q = 0; q < 116; ++q) {
        if (q == 0) {
            scale_factors[q] = {0, 0};
            estimate_scale_factors[q] = {0, 0};
            continue;
        }
        scale_factors[q] = {uint16_t((32768 + q) / (2 * q)), uint16_t((3 * q + 4) / 8)};
        estimate_scale_factors[q] = {uint16_t(q == 1 ? 32768 : (65536 + q) / (2 * q)), uint16_t((3 * q + 4) / 8)};
    }
    quantIntra_ = alternate_ ? quant_intra_altscan : quant_intra_zzscan;
    nonIntraLevels_ = kernels().quant_non_intra;
    nonIntraScan_ = kernels().quant_non_intra_scan;
    nonIntraSearch_ = kernels().trellis_non_intra;
    intraSearch_ = kernels().trellis_intra;
    scan_ = alternate_ ? alternate_scan_table : zig_zag_scan_table;
    scanMask_ = alternate_ ? scanMasks().alternate : scanMasks().zigzag;
    set_intra_matrix(intraMatrix);
    set_non_intra_matrix(nonIntraMatrix);
}

void Quantizer::set_intra_matrix(const uint8_t* matrix)
{
    if (!matrix)
        matrix = default_intra_quantizer_matrix;
    for (int i = 0; i < 64; ++i) {
        const int W = matrix[i];
        intra_matrix[i] = int16_t(W);
        intra_reciprocal[i] = int16_t((65536 + W) / W);
        intra_reciprocal_fine[i] = uint16_t((131072 + W) / W);
    }
    loadLimits();
}

void Quantizer::set_non_intra_matrix(const uint8_t* matrix)
{
    if (!matrix)
        matrix = default_non_intra_quantizer_matrix;
    for (int i = 0; i < 64; ++i) {
        const int W = matrix[i];
        non_intra_matrix[i] = int16_t(W);
        non_intra_reciprocal[i] = int16_t((65536 + W) / W);
        non_intra_reciprocal_fine[i] = uint16_t((131072 + W) / W);
    }
    loadLimits();
}

void Quantizer::loadLimits()
{
    for (int q = 1; q < 116; ++q)
        for (int i = 0; i < 64; ++i) {
            const int wi = std::max<int>(1, intra_matrix[i]) * q;
            const int wn = std::max<int>(1, non_intra_matrix[i]) * q;
            int li = std::min(2047, (2047 * 16 + 15) / wi);
            int ln = std::min(2047, ((2047 * 32 + 31) / wn - 1) / 2);
            if (mpeg1_levels) {
                li = std::min(li, 255);
                ln = std::min(ln, 255);
            }
            intraLimit_[q][i] = int16_t(li);
            nonIntraLimit_[q][i] = int16_t(ln);
            nonIntraStep_[q][i] = int16_t(std::min(32767, (non_intra_reciprocal[i] * scale_factors[q].r + 16384) >> 15));
            intraStep_[q][i] = int16_t(std::min(32767, (intra_reciprocal[i] * scale_factors[q].r + 16384) >> 15));
        }
    intraStepsPositive_ = true;
    for (int i = 0; i < 64; ++i)
        intraStepsPositive_ = intraStepsPositive_ && intra_matrix[i] >= 3;
}

uint64_t Quantizer::maskOf(const int16_t* levels) const
{
    uint64_t mask = 0;
#if defined(__SSE2__)
    // Two rows' zero patterns at a time: bytes of the packed comparisons, one bit each.
    const __m128i zero = _mm_setzero_si128();
    for (int row = 0; row < 8; row += 2) {
        const __m128i a = _mm_cmpeq_epi16(load8(levels + 8 * row), zero);
        const __m128i b = _mm_cmpeq_epi16(load8(levels + 8 * row + 8), zero);
        const unsigned pattern = unsigned(_mm_movemask_epi8(_mm_packs_epi16(a, b)));
        mask |= scanMask_[row][pattern & 255] | scanMask_[row + 1][pattern >> 8];
    }
#else
    for (int row = 0; row < 8; ++row) {
        unsigned pattern = 0;
        for (int col = 0; col < 8; ++col)
            pattern |= unsigned(levels[row * 8 + col] == 0) << col;
        mask |= scanMask_[row][pattern];
    }
#endif
    return mask;
}

int Quantizer::non_intra_pattern(const int16_t (*c)[64], int16_t (*l)[64], int q, BlockMask* m, int lambda,
                                 int count) const
{
    const int16_t* const step = nonIntraStep_[q];
    const int16_t* const limit = nonIntraLimit_[q];
    const auto levelsOf = nonIntraLevels_;
    const auto scanLevelsOf = nonIntraScan_;
    const uint64_t (*const rowMasks)[256] = scanMask_;
    const TrellisFn search = mpeg1_levels || lambda <= 0 ? nullptr : nonIntraSearch_;
    int pattern = 0;
    for (int b = 0; b < count; ++b) {
        // The positions with the levels where the kernels give them (none where every level is zero).
        const uint64_t mask = scanLevelsOf ? scanLevelsOf(c[b], l[b], step, limit, rowMasks)
                              : levelsOf(c[b], l[b], step, limit) ? maskOf(l[b])
                                                                  : 0;
        m[b].setBits(mask);
        int coded = mask != 0;
        if (coded && search)
            coded = search(*this, c[b], l[b], q, &m[b], lambda, false);
        pattern = pattern * 2 | coded;
    }
    return pattern;
}

template <bool Alt>
int Quantizer::quantIntra(const int16_t* c, int16_t* l, int q, BlockMask* mask, const Quantizer& Q)
{
    // The SIMD kernels need every weight at least 3; other matrices take the portable arithmetic.
    (Q.intraStepsPositive_ ? kernels() : reference_kernels())
        .quant_intra(c, l, Q.intra_matrix, Q.intraStep_[q], Q.intraLimit_[q], q, Q.scale_factors[q].d);
    mask->setBits(Q.maskOf(l));
    const int p = Q.intra_dc_precision;
    const int dc = c[0];
    const int m = (std::abs(dc) + (4 >> p)) >> (3 - p);
    l[0] = int16_t(dc < 0 ? -m : m);
    return 1;
}

int Quantizer::quant_intra_zzscan(const int16_t* c, int16_t* l, int q, BlockMask* m, const Quantizer& Q) { return quantIntra<false>(c, l, q, m, Q); }
int Quantizer::quant_intra_altscan(const int16_t* c, int16_t* l, int q, BlockMask* m, const Quantizer& Q) { return quantIntra<true>(c, l, q, m, Q); }

int Quantizer::quant_intra_est_distortion(const int16_t* c, int16_t* l, int q, BlockMask* mask) const
{
    const unsigned r2 = estimate_scale_factors[q].r, d = estimate_scale_factors[q].d;
    int error = 0;
    for (int i = 1; i < 64; ++i) {
        const int a = magnitude(c[i]);
        const int W = intra_matrix[i];
        const int N = 16 * a + W * int(d);
        const unsigned T = (unsigned(intra_reciprocal_fine[i]) * r2) >> 16;
        int L = int((uint64_t(N) * T) >> 16);
        if (L * q * W > N)
            --L;
        l[i] = int16_t(std::min(L, 32767));
        const int e = ((L * q * W) >> 4) - a;
        error += e * e;
    }
    const int p = intra_dc_precision;
    const int dc = c[0];
    const int m = (std::abs(dc) + (4 >> p)) >> (3 - p);
    l[0] = int16_t(dc < 0 ? -m : m);
    const int e = l[0] * (1 << (3 - p)) - dc;
    error += e * e;
    mask->setBits(maskOf(l));
    return error;
}

int Quantizer::quant_non_intra_est_distortion(const int16_t* c, int16_t* l, int q, BlockMask* mask, int* distortion) const
{
    const unsigned r2 = estimate_scale_factors[q].r;
    int any = 0, error = 0;
    for (int i = 0; i < 64; ++i) {
        const int a = magnitude(c[i]);
        const int W = non_intra_matrix[i];
        const unsigned T = (unsigned(non_intra_reciprocal_fine[i]) * r2) >> 16;
        const int L = int((uint64_t(16 * a) * T) >> 16);
        l[i] = int16_t(std::min(L, 32767));
        const int F = L ? ((2 * L + 1) * W * q) >> 5 : 0;
        error += (F - a) * (F - a);
        any |= L;
    }
    *distortion += error;
    mask->setBits(any ? maskOf(l) : 0);
    return any != 0;
}

void Quantizer::iquant_intra(const int16_t* levels, int16_t* out, int q) const
{
    const int dcLevel = levels[0];
    if (!mpeg1_levels) {
        kernels().inverse_quant(levels, out, intra_matrix, q, 0);
        out[0] = int16_t(dcLevel * (1 << (3 - intra_dc_precision)));
        return;
    }
    for (int i = 0; i < 64; ++i) {
        const int L = levels[i];
        const int m = std::abs(L);
        int F = (m * intra_matrix[i] * q) >> 4;
        if (F != 0 && !(F & 1))
            F -= 1; // MPEG-1 keeps reconstructed coefficients odd
        F = L < 0 ? -std::min(F, 2048) : std::min(F, 2047);
        out[i] = int16_t(F);
    }
    out[0] = int16_t(dcLevel * 8);
}

void Quantizer::iquant_non_intra(const int16_t* levels, int16_t* out, int q) const
{
    if (!mpeg1_levels) {
        kernels().inverse_quant(levels, out, non_intra_matrix, q, 1);
        return;
    }
    for (int i = 0; i < 64; ++i) {
        const int L = levels[i];
        if (L == 0) {
            out[i] = 0;
            continue;
        }
        const int m = std::abs(L);
        int F = ((2 * m + 1) * non_intra_matrix[i] * q) >> 5;
        if (F != 0 && !(F & 1))
            F -= 1; // kept odd, as for intra blocks
        F = L < 0 ? -std::min(F, 2048) : std::min(F, 2047);
        out[i] = int16_t(F);
    }
}

} // namespace M2V
