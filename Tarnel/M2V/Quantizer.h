// Quantisation and inverse quantisation of 8x8 blocks for one picture.
#pragma once

#include <cstdint>

namespace M2V {

// Non-zero levels in scan order: words[1] holds scan positions 0..31 (position 0 in bit 31), words[0]
// positions 32..63.
struct alignas(16) BlockMask {
    uint32_t words[4] = {0, 0, 0, 0};
    uint64_t bits() const { return uint64_t(words[1]) << 32 | words[0]; }
    void setBits(uint64_t b) { words[1] = uint32_t(b >> 32); words[0] = uint32_t(b); }
};

class Quantizer {
public:
    using QuantFn = int (*)(const int16_t* coefficients, int16_t* levels, int q, BlockMask* mask, const Quantizer& quantizer);
    using QuantEstFn = int (*)(const int16_t* coefficients, int16_t* levels, int q, BlockMask* mask, int* distortion,
                               const Quantizer& quantizer);

    Quantizer(bool mpeg1, const uint8_t* intraMatrix, const uint8_t* nonIntraMatrix, int intraDcPrecision, int alternateScan);

    void set_intra_matrix(const uint8_t* matrix);
    void set_non_intra_matrix(const uint8_t* matrix);

    int quant_intra(const int16_t* c, int16_t* l, int q, BlockMask* m) const { return quantIntra_(c, l, q, m, *this); }
    // (a x T) >> 11 for the per-scale steps T, equal to (16 a x T) >> 15; the levels by the kernel table.
    // One block, as non_intra_pattern codes a macroblock's.
    int quant_non_intra(const int16_t* c, int16_t* l, int q, BlockMask* m) const
    {
        return non_intra_pattern(asBlock(c), asBlock(l), q, m, 0, 1);
    }
    // Intra quantisation that returns the estimated squared error; levels are magnitudes (DC signed).
    int quant_intra_est_distortion(const int16_t* c, int16_t* l, int q, BlockMask* m) const;
    // Non-intra quantisation that adds the estimated squared error to *distortion.
    int quant_non_intra_est_distortion(const int16_t* c, int16_t* l, int q, BlockMask* m, int* distortion) const;

    // Rate-distortion optimised quantisation: the plain quantiser's levels, each kept, lowered by one or
    // zeroed so that squared error + lambda x bits of the run/level codes is least over the block
    // (intraVlc1: intra blocks use the second coefficient table). Outputs and results as quant_intra /
    // quant_non_intra. MPEG-1 levels, or lambda 0, keep the plain quantiser.
    int trellis_intra(const int16_t* c, int16_t* l, int q, BlockMask* m, int lambda, bool intraVlc1) const;
    int trellis_non_intra(const int16_t* c, int16_t* l, int q, BlockMask* m, int lambda) const
    {
        return non_intra_pattern(asBlock(c), asBlock(l), q, m, lambda, 1);
    }
    // trellis_non_intra (lambda > 0) or quant_non_intra (lambda 0) of `count` consecutive blocks: bit
    // count - 1 - b of the result is block b's. One call for a macroblock's blocks keeps the quantiser's
    // step and limit rows, the kernels and the scan masks in registers from block to block.
    int non_intra_pattern(const int16_t (*c)[64], int16_t (*l)[64], int q, BlockMask* m, int lambda, int count) const;
    // The search after the plain quantiser (the kernels' trellis_non_intra and trellis_intra): the block's
    // levels and mask from quant_non_intra or quant_intra, a positive lambda, MPEG-2 levels. Results as
    // trellis_non_intra / trellis_intra.
    using TrellisFn = int (*)(const Quantizer& quantizer, const int16_t* c, int16_t* l, int q, BlockMask* m, int lambda,
                              bool intraVlc1);
    static int trellis_non_intra_search(const Quantizer&, const int16_t*, int16_t*, int, BlockMask*, int, bool);
    static int trellis_intra_search(const Quantizer&, const int16_t*, int16_t*, int, BlockMask*, int, bool);
#if defined(__x86_64__) || defined(__i386__)
    // The same built for processors with lzcnt and popcnt.
    static int trellis_non_intra_search_lzcnt(const Quantizer&, const int16_t*, int16_t*, int, BlockMask*, int, bool);
    static int trellis_intra_search_lzcnt(const Quantizer&, const int16_t*, int16_t*, int, BlockMask*, int, bool);
#endif

    void iquant_intra(const int16_t* levels, int16_t* coefficients, int q) const;
    void iquant_non_intra(const int16_t* levels, int16_t* coefficients, int q) const;

    static int quant_intra_zzscan(const int16_t*, int16_t*, int, BlockMask*, const Quantizer&);
    static int quant_intra_altscan(const int16_t*, int16_t*, int, BlockMask*, const Quantizer&);

    static const uint8_t default_intra_quantizer_matrix[64];
    static const uint8_t default_non_intra_quantizer_matrix[64];
    static const uint8_t alternate_non_intra_quantizer_matrix[64];
    static const uint8_t gentle_non_intra_quantizer_matrix[64];

    const uint8_t* scan() const { return scan_; }
    // The scan positions of each row's non-zero coefficients, by the row's zero columns (bit c set where
    // column c is zero), laid out as BlockMask::bits(); zig-zag or alternate scan.
    static const uint64_t (*scan_row_masks(bool alternate))[256];
    // Non-zero levels of a block (raster order) as scan positions, laid out as BlockMask::bits().
    uint64_t nonZeroInScanOrder(const int16_t* levels) const { return maskOf(levels); }
    bool mpeg1Levels() const { return mpeg1_levels; }
    int intraDcPrecision() const { return intra_dc_precision; }
    int intraWeight(int i) const { return intra_matrix[i]; }
    int nonIntraWeight(int i) const { return non_intra_matrix[i]; }

private:
    // A block's 64 coefficients or levels as the macroblock's rows non_intra_pattern takes.
    static const int16_t (*asBlock(const int16_t* p))[64] { return reinterpret_cast<const int16_t(*)[64]>(p); }
    static int16_t (*asBlock(int16_t* p))[64] { return reinterpret_cast<int16_t(*)[64]>(p); }
    template <bool Alt> static int quantIntra(const int16_t*, int16_t*, int, BlockMask*, const Quantizer&);
    template <bool Intra> int trellis(const int16_t*, int16_t*, int, BlockMask*, int, bool) const;
    uint64_t maskOf(const int16_t* levels) const;
    void loadLimits();

    QuantFn quantIntra_;
    int (*nonIntraLevels_)(const int16_t*, int16_t*, const int16_t*, const int16_t*);
    uint64_t (*nonIntraScan_)(const int16_t*, int16_t*, const int16_t*, const int16_t*, const uint64_t (*)[256]);
    TrellisFn nonIntraSearch_;
    TrellisFn intraSearch_;
    struct Factors {
        uint16_t r, d;
    };
    Factors scale_factors[116];
    int16_t intra_matrix[64];
    int16_t intra_reciprocal[64];
    int16_t non_intra_matrix[64];
    int16_t non_intra_reciprocal[64];
    uint16_t non_intra_reciprocal_fine[64];
    uint16_t intra_reciprocal_fine[64];
    Factors estimate_scale_factors[116];
    bool mpeg1_levels;
    int intra_dc_precision;
    bool alternate_;
    const uint8_t* scan_;
    const uint64_t (*scanMask_)[256];
    // Largest level magnitudes whose reconstruction stays inside -2047..2047 (so that every decoder,
    // saturating or not, rebuilds the same coefficient), per quantiser scale and weight position.
    int16_t intraLimit_[116][64];
    int16_t nonIntraLimit_[116][64];
    // Non-intra quantiser step per scale and position: the reciprocal of weight x scale in 1/2^15.
    int16_t nonIntraStep_[116][64];
    // Intra quantiser step per scale and position (the reciprocal of weight x scale in 1/2^15), and whether
    // every intra weight is at least 3 (smaller ones wrap their reciprocal, which only the scalar path follows).
    int16_t intraStep_[116][64];
    bool intraStepsPositive_ = true;
};

// quantiser_scale_code of a quantiser_scale value.
int quantizer_scale_code(int nonLinear, int q);
// quantiser_scale value of a quantiser_scale_code.
int quantizer_scale_value(int nonLinear, int code);
extern const uint8_t nonlinear_mquant_to_q_scale_code[128];

} // namespace M2V
