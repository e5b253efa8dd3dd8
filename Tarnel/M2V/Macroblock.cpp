#include "M2V/Macroblock.h"

#include "M2V/Dct.h"
#include "M2V/Kernels.h"
#include "M2V/Picture.h"
#include "M2V/ReferenceBuffer.h"
#include "M2V/VLC.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace M2V {

namespace {

inline int lumaLine(int y) { return 3 * (y >> 1) + 2 * (y & 1); }
inline int chromaLine(int k) { return 3 * k + 1; }
[[maybe_unused]] inline uint8_t clamp255(int v) { return uint8_t(std::clamp(v, 0, 255)); }

// Row by row over the macroblock layout (24 lines of 16 samples). toBlocks stores source - prediction into
// the six blocks for the DCT type (luma halves into the left and right blocks, chroma lines split into Cb
// and Cr); fromBlocks writes the blocks plus the prediction, limited to 0..255. prediction(line) gives the
// 16 predicted samples of a line.
#if defined(__SSE2__)
inline __m128i loadRow(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i loadValues(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void storeValues(int16_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
#endif

// The DCT type is a template argument and the loops are unrolled, so that every block position and line
// offset is a constant.
template <int dctType, typename F>
void toBlocksOf(int16_t blocks[6][64], const uint8_t* source, int P, F&& prediction)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
#pragma clang loop unroll(full)
    for (int y = 0; y < 16; ++y) {
        const int line = lumaLine(y);
        const __m128i s = loadRow(source + line * P), p = loadRow(prediction(line));
        const int top = dctType ? (y & 1) : (y >> 3), r = dctType ? (y >> 1) : (y & 7);
        storeValues(blocks[2 * top] + 8 * r, _mm_sub_epi16(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(p, zero)));
        storeValues(blocks[2 * top + 1] + 8 * r, _mm_sub_epi16(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(p, zero)));
    }
    const __m128i low = _mm_set1_epi16(0xFF);
    for (int k = 0; k < 8; ++k) {
        const int line = chromaLine(k);
        const __m128i s = loadRow(source + line * P), p = loadRow(prediction(line));
        // Cb in the even bytes, Cr in the odd ones.
        storeValues(blocks[4] + 8 * k, _mm_sub_epi16(_mm_and_si128(s, low), _mm_and_si128(p, low)));
        storeValues(blocks[5] + 8 * k, _mm_sub_epi16(_mm_srli_epi16(s, 8), _mm_srli_epi16(p, 8)));
    }
#else
    for (int y = 0; y < 16; ++y) {
        const int line = lumaLine(y);
        const uint8_t* s = source + line * P;
        const uint8_t* p = prediction(line);
        const int top = dctType ? (y & 1) : (y >> 3), r = dctType ? (y >> 1) : (y & 7);
        for (int i = 0; i < 8; ++i) {
            blocks[2 * top][8 * r + i] = int16_t(s[i] - p[i]);
            blocks[2 * top + 1][8 * r + i] = int16_t(s[8 + i] - p[8 + i]);
        }
    }
    for (int k = 0; k < 8; ++k) {
        const int line = chromaLine(k);
        const uint8_t* s = source + line * P;
        const uint8_t* p = prediction(line);
        for (int c = 0; c < 8; ++c) {
            blocks[4][8 * k + c] = int16_t(s[2 * c] - p[2 * c]);
            blocks[5][8 * k + c] = int16_t(s[2 * c + 1] - p[2 * c + 1]);
        }
    }
#endif
}

template <int dctType, typename F>
void fromBlocksOf(const int16_t blocks[6][64], uint8_t* destination, int P, F&& prediction)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
#pragma clang loop unroll(full)
    for (int y = 0; y < 16; ++y) {
        const int line = lumaLine(y);
        const __m128i p = loadRow(prediction(line));
        const int top = dctType ? (y & 1) : (y >> 3), r = dctType ? (y >> 1) : (y & 7);
        const __m128i lo = _mm_adds_epi16(loadValues(blocks[2 * top] + 8 * r), _mm_unpacklo_epi8(p, zero));
        const __m128i hi = _mm_adds_epi16(loadValues(blocks[2 * top + 1] + 8 * r), _mm_unpackhi_epi8(p, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + line * P), _mm_packus_epi16(lo, hi));
    }
    const __m128i low = _mm_set1_epi16(0xFF), largest = _mm_set1_epi16(255);
    for (int k = 0; k < 8; ++k) {
        const int line = chromaLine(k);
        const __m128i p = loadRow(prediction(line));
        __m128i cb = _mm_adds_epi16(loadValues(blocks[4] + 8 * k), _mm_and_si128(p, low));
        __m128i cr = _mm_adds_epi16(loadValues(blocks[5] + 8 * k), _mm_srli_epi16(p, 8));
        cb = _mm_min_epi16(_mm_max_epi16(cb, zero), largest);
        cr = _mm_min_epi16(_mm_max_epi16(cr, zero), largest);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + line * P), _mm_or_si128(cb, _mm_slli_epi16(cr, 8)));
    }
#else
    for (int y = 0; y < 16; ++y) {
        const int line = lumaLine(y);
        uint8_t* d = destination + line * P;
        const uint8_t* p = prediction(line);
        const int top = dctType ? (y & 1) : (y >> 3), r = dctType ? (y >> 1) : (y & 7);
        for (int i = 0; i < 8; ++i) {
            d[i] = clamp255(blocks[2 * top][8 * r + i] + p[i]);
            d[8 + i] = clamp255(blocks[2 * top + 1][8 * r + i] + p[8 + i]);
        }
    }
    for (int k = 0; k < 8; ++k) {
        const int line = chromaLine(k);
        uint8_t* d = destination + line * P;
        const uint8_t* p = prediction(line);
        for (int c = 0; c < 8; ++c) {
            d[2 * c] = clamp255(blocks[4][8 * k + c] + p[2 * c]);
            d[2 * c + 1] = clamp255(blocks[5][8 * k + c] + p[2 * c + 1]);
        }
    }
#endif
}

template <typename F> void toBlocks(int dctType, int16_t blocks[6][64], const uint8_t* source, int P, F&& prediction)
{
    if (dctType)
        toBlocksOf<1>(blocks, source, P, prediction);
    else
        toBlocksOf<0>(blocks, source, P, prediction);
}

template <typename F>
void fromBlocks(int dctType, const int16_t blocks[6][64], uint8_t* destination, int P, F&& prediction)
{
    if (dctType)
        fromBlocksOf<1>(blocks, destination, P, prediction);
    else
        fromBlocksOf<0>(blocks, destination, P, prediction);
}

// Rows of 16 equal samples: the intra "prediction" (the level shift) and the one of reconstructed intra
// blocks, which carry the shift in their DC coefficient.
alignas(16) constexpr uint8_t kLevelShiftRow[16] = {128, 128, 128, 128, 128, 128, 128, 128,
                                                   128, 128, 128, 128, 128, 128, 128, 128};
alignas(16) constexpr uint8_t kZeroRow[16] = {};

// The rounded mean of two predictions' line, in `row`.
inline void averageInto(const uint8_t* a, const uint8_t* b, uint8_t* row)
{
#if defined(__SSE2__)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row), _mm_avg_epu8(loadRow(a), loadRow(b)));
#else
    for (int i = 0; i < 16; ++i)
        row[i] = uint8_t((a[i] + b[i] + 1) >> 1);
#endif
}

inline const uint8_t* averageRow(const uint8_t* a, const uint8_t* b, int line, uint8_t* row)
{
    averageInto(a + 16 * line, b + 16 * line, row);
    return row;
}

} // namespace

int trellis_lambda(const Picture& picture, int quant)
{
    // The picture's weight where the rate control masks by activity (see masked_trellis_lambda), else the
    // mode decision's weight (q^2 / 3) at the macroblock's own quantiser; MPEG-1 streams keep the plain
    // quantiser (their escape codes and level limits differ). The first of two passes codes with these
    // levels too: its statistics then speak of the levels the second pass will code, and the second pass
    // comes out better than from plain levels.
    if (picture.isMpeg1)
        return 0;
    return picture.trellisLambda > 0 ? picture.trellisLambda : get_lambda(quant);
}

int masked_trellis_lambda(RateControlMode mode, unsigned featureFlags, int pictureLambda)
{
    // The visual masking of the VBR and CBR controls moves each macroblock's quantiser around the picture's
    // by its activity. Levels chosen at each macroblock's own weight follow the modulation a second time
    // (flat macroblocks, finer already, also keep levels worth less than their bits, busy ones drop more):
    // one weight for the whole picture keeps the masking's quantisers and spends each bit where it buys the
    // most. One-pass VBR, the movie road's, takes 1.5 x the picture's weight (q^2 / 2), the best there;
    // two-pass VBR and CBR the picture's own (1.5 x left the second pass 17 % under its rate on a short
    // clip, and CBR's gentler modulation gained nothing from it). docs/m2v.md, "Visual masking and the
    // levels".
    if (featureFlags & kFeatureNoVisualMasking)
        return 0;
    if (mode == kRC1PassVBR)
        return (3 * pictureLambda + 1) / 2;
    return mode == kRC2PassVBR || mode == kRCCBR ? pictureLambda : 0;
}

void Macroblock::get_intra_mb(const uint8_t* source, int16_t blocks[6][64], int dctType) const
{
    toBlocks(dctType, blocks, source, pitch(), [](int) { return kLevelShiftRow; });
}

void Macroblock::sub_prediction(const uint8_t* source, const uint8_t* prediction, int predictionPitch,
                                int16_t blocks[6][64], int dctType) const
{
    toBlocks(dctType, blocks, source, pitch(), [&](int line) { return prediction + line * predictionPitch; });
}

void Macroblock::sub_b_predictor(const uint8_t* source, const uint8_t* a, const uint8_t* b_, int16_t blocks[6][64],
                                 int dctType) const
{
    alignas(16) uint8_t row[16];
    toBlocks(dctType, blocks, source, pitch(), [&](int line) { return averageRow(a, b_, line, row); });
}

void Macroblock::put_intra_mb(const int16_t blocks[6][64], uint8_t* destination, int dctType) const
{
    // The blocks already carry the level shift in their DC coefficient (as a decoder rebuilds them).
    fromBlocks(dctType, blocks, destination, pitch(), [](int) { return kZeroRow; });
}

void Macroblock::add_prediction(const int16_t blocks[6][64], const uint8_t* prediction, int predictionPitch,
                                uint8_t* destination, int dctType) const
{
    fromBlocks(dctType, blocks, destination, pitch(), [&](int line) { return prediction + line * predictionPitch; });
}

void Macroblock::add_b_predictor(const int16_t blocks[6][64], const uint8_t* a, const uint8_t* b_, uint8_t* destination,
                                 int dctType) const
{
    alignas(16) uint8_t row[16];
    fromBlocks(dctType, blocks, destination, pitch(), [&](int line) { return averageRow(a, b_, line, row); });
}

void Macroblock::copy_prediction(const uint8_t* prediction, int predictionPitch, uint8_t* destination) const
{
    const int P = pitch();
    for (int line = 0; line < 24; ++line)
        std::memcpy(destination + line * P, prediction + line * predictionPitch, 16);
}

void Macroblock::copy_b_predictor(const uint8_t* a, const uint8_t* b, uint8_t* destination) const
{
    const int P = pitch();
    for (int line = 0; line < 24; ++line)
        averageInto(a + 16 * line, b + 16 * line, destination + line * P);
}

Macroblock::Prediction Macroblock::prediction() const
{
    Prediction p;
    const bool field = mb_type & kMBFieldMotion;
    if (mb_type & kMBForward)
        p.a = predictors[field ? 2 : 0];
    if (mb_type & kMBBackward) {
        const uint8_t* bwd = predictors[field ? 3 : 1];
        if (p.a)
            p.b = bwd;
        else
            p.a = bwd;
    }
    if (!p.a) {
        p.a = skip_prediction_fwd;
        p.pitch = pitch();
    }
    return p;
}

void Macroblock::compute_residual(const uint8_t* source, int16_t blocks[6][64])
{
    if (mb_type & kMBIntra) {
        get_intra_mb(source, blocks, dct_type);
        return;
    }
    const Prediction p = prediction();
    if (p.b)
        sub_b_predictor(source, p.a, p.b, blocks, dct_type);
    else
        sub_prediction(source, p.a, p.pitch, blocks, dct_type);
}

bool Macroblock::check_for_skip(const MacroblockContext& ctx) const
{
    if (mb_type & kMBIntra)
        return false;
    if (picture->codingType == kPictureP) {
        if (!(mb_type & kMBForward))
            return true;
        return !(mb_type & kMBFieldMotion) && fwd_frame_mv->x == 0 && fwd_frame_mv->y == 0;
    }
    if (picture->codingType == kPictureB) {
        if ((mb_type & (kMBForward | kMBBackward)) != (ctx.prev_mb_type & (kMBForward | kMBBackward)))
            return false;
        // After a field-predicted macroblock decoders disagree on how a skipped one is predicted (frame
        // prediction from the predictors, or the previous macroblock's field prediction): never skip there.
        if ((mb_type & kMBFieldMotion) || (ctx.prev_mb_type & (kMBIntra | kMBFieldMotion)))
            return false;
        if ((mb_type & (kMBForward | kMBBackward)) == 0)
            return false;
        if ((mb_type & kMBForward) && (fwd_frame_mv->x != ctx.pmv[0] || fwd_frame_mv->y != ctx.pmv[1]))
            return false;
        if ((mb_type & kMBBackward) && (bwd_frame_mv->x != ctx.pmv[4] || bwd_frame_mv->y != ctx.pmv[5]))
            return false;
        return true;
    }
    return false;
}

bool Macroblock::encode(const Quantizer& quantizer, MacroblockContext& ctx, const uint8_t* source,
                        MacroblockWriter& writer, uint8_t* reconstruction, const int* countedBits, int bitLimit)
{
    if (mb_type & kMBSkipped) {
        if (reconstruction)
            reconstruct_skipped(ctx, reconstruction);
        return true;
    }
    const unsigned key = unsigned(mb_type * 2) | (6u << 16) | unsigned(dct_type);
    if (key != residual_key) {
        const Kernels& k = kernels();
        if (k.residual_fdct) {
            if (mb_type & kMBIntra) {
                k.residual_fdct(residual, source, pitch(), kLevelShiftRow, nullptr, 0, dct_type);
            } else {
                const Prediction p = prediction();
                k.residual_fdct(residual, source, pitch(), p.a, p.b, p.b ? 16 : p.pitch, dct_type);
            }
        } else {
            compute_residual(source, residual);
            for (int b = 0; b < 6; b += 2)
                k.fdct_pair(residual[b], residual[b + 1]);
        }
        residual_key = key;
    }
    alignas(16) int16_t levels[6][64];
    BlockMask masks[6];
    const int trellisLambda = trellis_lambda(*picture, quant);
    if (mb_type & kMBIntra) {
        // Intra macroblocks of P pictures (where the prediction failed: new detail, a cut) may take the
        // plain quantiser's levels; I pictures keep the search, their levels are every later picture's base.
        const bool plainPIntra = picture->codingType == kPictureP && (picture->featureFlags & kFeaturePlainIntraInP);
        for (int b = 0; b < 6; ++b) {
            if (trellisLambda && !plainPIntra)
                quantizer.trellis_intra(residual[b], levels[b], quant, &masks[b], trellisLambda, picture->intraVlcFormat);
            else
                quantizer.quant_intra(residual[b], levels[b], quant, &masks[b]);
        }
        cbp = 63;
    } else {
        cbp = quantizer.non_intra_pattern(residual, levels, quant, masks, trellisLambda, 6);
        if (cbp != 0) {
            mb_type |= kMBPattern;
        } else if (skip_available && check_for_skip(ctx)) {
            mb_type |= kMBSkipped;
            if (reconstruction)
                reconstruct_skipped(ctx, reconstruction);
            return true;
        }
        if (cbp == 0 && picture->codingType == kPictureP && !(mb_type & kMBForward)) {
            // A P macroblock needs either motion or coded blocks: code it with a zero forward vector.
            // The zero-vector prediction is the co-located block, which the residual was taken from.
            if (fwd_frame_mv->x != 0 || fwd_frame_mv->y != 0) {
                const int P = pitch();
                for (int row = 0; row < 24; ++row)
                    std::memcpy(predictors[0] + 16 * row, skip_prediction_fwd + size_t(row) * P, 16);
            }
            mb_type |= kMBForward;
            mb_type &= ~kMBFieldMotion;
            fwd_frame_mv->x = fwd_frame_mv->y = 0;
        }
    }
    if (cbp != 0 && quant != ctx.quant)
        mb_type |= kMBQuant;
    writer.put_macroblock(ctx, *this, levels, masks, 6);
    if (countedBits && *countedBits >= bitLimit)
        return false;
    if (reconstruction)
        reconstruct(levels, masks, quantizer, reconstruction);
    return true;
}

void Macroblock::reconstruct(int16_t levels[6][64], const BlockMask masks[6], const Quantizer& quantizer,
                             uint8_t* destination) const
{
    const bool mpeg2 = !picture->isMpeg1;
    const Kernels& k = kernels();
    auto mismatch = [&](int16_t* coefficients) {
        // Mismatch control as every MPEG-2 decoder applies it: the sum's parity is that of the low bits'
        // exclusive or.
#if defined(__SSE2__)
        __m128i x = loadValues(coefficients);
        for (int i = 8; i < 64; i += 8)
            x = _mm_xor_si128(x, loadValues(coefficients + i));
        x = _mm_xor_si128(x, _mm_srli_si128(x, 8));
        x = _mm_xor_si128(x, _mm_srli_si128(x, 4));
        x = _mm_xor_si128(x, _mm_srli_si128(x, 2));
        const int sum = _mm_cvtsi128_si32(x);
#else
        int sum = 0;
        for (int i = 0; i < 64; ++i)
            sum += coefficients[i];
#endif
        if (!(sum & 1))
            coefficients[63] ^= 1;
    };
    // A block with its DC level alone: the inverse quantiser's DC as Quantizer::iquant_* gives it, and the
    // 1 the mismatch control puts at position 63 where that DC is even.
    auto dcOnly = [&](int16_t* block, int16_t dc) {
        idct_dc(block, dc, mpeg2 && !(dc & 1));
    };
    // The blocks that need the whole inverse transform, transformed two at a time where the kernels can.
    int pending[6];
    int pendingCount = 0;
    auto transformPending = [&] {
        int i = 0;
        if (k.idct_pair)
            for (; i + 1 < pendingCount; i += 2)
                k.idct_pair(levels[pending[i]], levels[pending[i + 1]]);
        for (; i < pendingCount; ++i)
            k.idct(levels[pending[i]]);
    };
    if (mb_type & kMBIntra) {
        const int dcShift = mpeg2 ? 3 - quantizer.intraDcPrecision() : 3;
        for (int b = 0; b < 6; ++b) {
            if (!(masks[b].bits() << 1)) {
                dcOnly(levels[b], int16_t(int16_t(levels[b][0] * (1 << dcShift)) + 1024));
                continue;
            }
            quantizer.iquant_intra(levels[b], levels[b], quant);
            levels[b][0] = int16_t(levels[b][0] + 1024);
            if (mpeg2)
                mismatch(levels[b]);
            pending[pendingCount++] = b;
        }
        transformPending();
        put_intra_mb(levels, destination, dct_type);
        return;
    }
    if (cbp == 0) {
        // Nothing coded: the prediction itself.
        const Prediction p = prediction();
        if (p.b)
            copy_b_predictor(p.a, p.b, destination);
        else
            copy_prediction(p.a, p.pitch, destination);
        return;
    }
    const int dcWeight = quantizer.nonIntraWeight(0) * quant;
    for (int b = 0; b < 6; ++b) {
        if (cbp & (1 << (5 - b))) {
            if (masks[b].bits() == uint64_t(1) << 63) {
                const int L = levels[b][0], m = std::abs(L);
                int F = ((2 * m + 1) * dcWeight) >> 5;
                if (!mpeg2 && F != 0 && !(F & 1))
                    F -= 1; // MPEG-1 keeps reconstructed coefficients odd
                dcOnly(levels[b], int16_t(L < 0 ? -std::min(F, 2048) : std::min(F, 2047)));
                continue;
            }
            quantizer.iquant_non_intra(levels[b], levels[b], quant);
            if (mpeg2)
                mismatch(levels[b]);
            pending[pendingCount++] = b;
        } else {
            std::memset(levels[b], 0, sizeof(levels[b]));
        }
    }
    transformPending();
    const Prediction p = prediction();
    if (p.b)
        add_b_predictor(levels, p.a, p.b, destination, dct_type);
    else
        add_prediction(levels, p.a, p.pitch, destination, dct_type);
}

void Macroblock::reconstruct_skipped(const MacroblockContext& ctx, uint8_t* destination) const
{
    if (picture->codingType == kPictureP) {
        copy_prediction(skip_prediction_fwd, pitch(), destination);
        return;
    }
    const int dirs = ctx.prev_mb_type & (kMBForward | kMBBackward);
    if (dirs == (kMBForward | kMBBackward))
        copy_b_predictor(skip_prediction_fwd, skip_prediction_bwd, destination);
    else if (dirs == kMBForward)
        copy_prediction(skip_prediction_fwd, 16, destination);
    else if (dirs == kMBBackward)
        copy_prediction(skip_prediction_bwd, 16, destination);
}

} // namespace M2V
