#include "M2V/Macroblock.h"

#include "M2V/Kernels.h"
#include "M2V/Picture.h"
#include "M2V/ReferenceBuffer.h"
#include "M2V/VLC.h"

#include <algorithm>
#include <cstring>

namespace M2V {

namespace {

inline int lumaLine(int y) { return 3 * (y >> 1) + 2 * (y & 1); }
inline int chromaLine(int k) { return 3 * k + 1; }
// Luma row of block b, row r for the DCT type.
inline int blockRow(int b, int r, int dctType) { return dctType ? 2 * r + (b >> 1) : 8 * (b >> 1) + r; }
inline uint8_t clamp255(int v) { return uint8_t(std::clamp(v, 0, 255)); }
inline int16_t sat16(int v) { return int16_t(std::clamp(v, -32768, 32767)); }

// Calls f(block, index, line, column) for every sample of the six blocks; line and column address the
// macroblock layout (24 lines of 16 bytes).
template <typename F> void forEachSample(int dctType, F&& f)
{
    for (int b = 0; b < 4; ++b)
        for (int r = 0; r < 8; ++r) {
            const int line = lumaLine(blockRow(b, r, dctType));
            const int col0 = 8 * (b & 1);
            for (int c = 0; c < 8; ++c)
                f(b, 8 * r + c, line, col0 + c);
        }
    for (int k = 0; k < 8; ++k) {
        const int line = chromaLine(k);
        for (int c = 0; c < 8; ++c) {
            f(4, 8 * k + c, line, 2 * c);
            f(5, 8 * k + c, line, 2 * c + 1);
        }
    }
}

} // namespace

int Macroblock::pitch() const { return 16 * picture->mbWidth; }

void Macroblock::get_intra_mb(const uint8_t* source, int16_t blocks[6][64], int dctType) const
{
    const int P = pitch();
    forEachSample(dctType, [&](int b, int i, int line, int col) { blocks[b][i] = int16_t(source[line * P + col] - 128); });
}

void Macroblock::sub_prediction(const uint8_t* source, const uint8_t* prediction, int predictionPitch,
                                int16_t blocks[6][64], int dctType) const
{
    const int P = pitch();
    forEachSample(dctType, [&](int b, int i, int line, int col) {
        blocks[b][i] = int16_t(source[line * P + col] - prediction[line * predictionPitch + col]);
    });
}

void Macroblock::sub_b_predictor(const uint8_t* source, const uint8_t* a, const uint8_t* b_, int16_t blocks[6][64],
                                 int dctType) const
{
    const int P = pitch();
    forEachSample(dctType, [&](int b, int i, int line, int col) {
        const int p = (a[16 * line + col] + b_[16 * line + col] + 1) >> 1;
        blocks[b][i] = int16_t(source[line * P + col] - p);
    });
}

void Macroblock::put_intra_mb(const int16_t blocks[6][64], uint8_t* destination, int dctType) const
{
    // The blocks already carry the level shift in their DC coefficient (as a decoder rebuilds them).
    const int P = pitch();
    forEachSample(dctType, [&](int b, int i, int line, int col) { destination[line * P + col] = clamp255(blocks[b][i]); });
}

void Macroblock::add_prediction(const int16_t blocks[6][64], const uint8_t* prediction, int predictionPitch,
                                uint8_t* destination, int dctType) const
{
    const int P = pitch();
    forEachSample(dctType, [&](int b, int i, int line, int col) {
        destination[line * P + col] = clamp255(sat16(blocks[b][i] + prediction[line * predictionPitch + col]));
    });
}

void Macroblock::add_b_predictor(const int16_t blocks[6][64], const uint8_t* a, const uint8_t* b_, uint8_t* destination,
                                 int dctType) const
{
    const int P = pitch();
    forEachSample(dctType, [&](int b, int i, int line, int col) {
        const int p = (a[16 * line + col] + b_[16 * line + col] + 1) >> 1;
        destination[line * P + col] = clamp255(sat16(blocks[b][i] + p));
    });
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
        for (int i = 0; i < 16; ++i)
            destination[line * P + i] = uint8_t((a[16 * line + i] + b[16 * line + i] + 1) >> 1);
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

void Macroblock::encode(const Quantizer& quantizer, MacroblockContext& ctx, const uint8_t* source,
                        MacroblockWriter& writer, uint8_t* reconstruction)
{
    if (mb_type & kMBSkipped) {
        if (reconstruction)
            reconstruct_skipped(ctx, reconstruction);
        return;
    }
    const unsigned key = unsigned(mb_type * 2) | (6u << 16) | unsigned(dct_type);
    if (key != residual_key) {
        compute_residual(source, residual);
        for (auto& block : residual)
            kernels().fdct(block);
        residual_key = key;
    }
    alignas(16) int16_t levels[6][64];
    BlockMask masks[6];
    if (mb_type & kMBIntra) {
        for (int b = 0; b < 6; ++b)
            quantizer.quant_intra(residual[b], levels[b], quant, &masks[b]);
        cbp = 63;
    } else {
        cbp = 0;
        for (int b = 0; b < 6; ++b)
            cbp = cbp * 2 | quantizer.quant_non_intra(residual[b], levels[b], quant, &masks[b]);
        if (cbp != 0) {
            mb_type |= kMBPattern;
        } else if (skip_available && check_for_skip(ctx)) {
            mb_type |= kMBSkipped;
            if (reconstruction)
                reconstruct_skipped(ctx, reconstruction);
            return;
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
    if (reconstruction)
        reconstruct(levels, quantizer, reconstruction);
}

void Macroblock::reconstruct(int16_t levels[6][64], const Quantizer& quantizer, uint8_t* destination) const
{
    const bool mpeg2 = !picture->isMpeg1;
    const Kernels& k = kernels();
    auto mismatch = [&](int16_t* coefficients) {
        // Mismatch control as every MPEG-2 decoder applies it.
        int sum = 0;
        for (int i = 0; i < 64; ++i)
            sum += coefficients[i];
        if (!(sum & 1))
            coefficients[63] ^= 1;
    };
    if (mb_type & kMBIntra) {
        for (int b = 0; b < 6; ++b) {
            quantizer.iquant_intra(levels[b], levels[b], quant);
            levels[b][0] = int16_t(levels[b][0] + 1024);
            if (mpeg2)
                mismatch(levels[b]);
            k.idct(levels[b]);
        }
        put_intra_mb(levels, destination, dct_type);
        return;
    }
    for (int b = 0; b < 6; ++b) {
        if (cbp & (1 << (5 - b))) {
            quantizer.iquant_non_intra(levels[b], levels[b], quant);
            if (mpeg2)
                mismatch(levels[b]);
            k.idct(levels[b]);
        } else {
            std::memset(levels[b], 0, sizeof(levels[b]));
        }
    }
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
