// Macroblock mode decision: intra, skipped or which prediction, from the macroblock's own variance and the
// motion search costs.
#include "M2V/Kernels.h"
#include "M2V/Macroblock.h"
#include "M2V/Picture.h"
#include "M2V/SourceBuffer.h"

#include <climits>
#include <cstdint>

namespace M2V {

namespace {

constexpr int64_t kNone = INT_MAX;

// Chooses among bidirectional, forward and backward by cost; returns the type and its cost.
int bestOfThree(int64_t bi, int64_t fwd, int64_t bwd, int biType, int fwdType, int bwdType, int64_t& cost)
{
    if (bi < fwd && bi < bwd) {
        cost = bi;
        return biType;
    }
    if (fwd < bwd) {
        cost = fwd;
        return fwdType;
    }
    cost = bwd;
    return bwdType;
}

} // namespace

void Macroblock::decide(const MacroblockContext&, const uint8_t* source, const MacroblockStats& stats, uint8_t* average,
                        bool fieldMotion)
{
    const Kernels& k = kernels();
    const Picture& p = *picture;
    const int P = pitch();
    const int64_t V = stats.variance_sum;
    const bool interlaced = !p.progressiveFrame;
    mb_type = kMBIntra;
    dct_type = p.framePredFrameDct ? 0 : stats.field_dct;
    if (p.codingType == kPictureI)
        return;
    // Costs can reach 65280; their squares need 64 bits.
    auto sq = [](int64_t c) { return c * c; };
    auto averageOf = [&](const uint8_t* a, const uint8_t* b) {
        for (int i = 0; i < 384; ++i)
            average[i] = uint8_t((a[i] + b[i] + 1) >> 1);
        return int64_t(k.sad_mb_luma(source, P, average, 16));
    };
    // Field vectors that were not searched carry the cost 32767 for both fields.
    auto fieldCost = [](const FieldMVInfo* f) {
        return f->top_cost == 32767 && f->bottom_cost == 32767 ? kNone : int64_t(f->top_cost) + f->bottom_cost;
    };

    if (p.codingType == kPictureP) {
        if (skip_available && k.sse_mb(source, P, skip_prediction_fwd, P) <= 767) {
            mb_type = kMBSkipped;
            return;
        }
        const int64_t Cf = fwd_frame_mv->cost;
        if (!interlaced) {
            if (V < sq(Cf) / 40)
                return;
            mb_type = kMBForward;
            return;
        }
        const int64_t Ff = fieldMotion ? fieldCost(fwd_field_mv) : kNone;
        if (V < sq(Cf) / 120 && V < sq(Ff) / 120)
            return;
        if (double(Ff) >= 0.85 * double(Cf)) {
            mb_type = kMBForward;
            dct_type = 0;
        } else {
            mb_type = kMBForward | kMBFieldMotion;
            dct_type = 1;
        }
        return;
    }

    const int64_t divisor = interlaced ? 100 : 40;
    const int64_t Cb = bwd_frame_mv->cost;
    const int64_t Fb = interlaced && fieldMotion ? fieldCost(bwd_field_mv) : kNone;
    if (!p.forwardReference) {
        if (V < sq(Cb) / divisor && (!interlaced || V < sq(Fb) / divisor))
            return;
        if (interlaced && double(Fb) < 0.85 * double(Cb)) {
            mb_type = kMBBackward | kMBFieldMotion;
            dct_type = 1;
        } else {
            mb_type = kMBBackward;
            dct_type = 0;
        }
        return;
    }
    const int64_t Cf = fwd_frame_mv->cost;
    const int64_t Ff = interlaced && fieldMotion ? fieldCost(fwd_field_mv) : kNone;
    if (!interlaced) {
        if (V < sq(Cf) / 40 && V < sq(Cb) / 40)
            return;
    } else if (V < sq(Cf) / 100 && V < sq(Cb) / 100 && V < sq(Ff) / 100 && V < sq(Fb) / 100) {
        return;
    }
    int64_t frameCost;
    const int frameType = bestOfThree(averageOf(predictors[0], predictors[1]), Cf, Cb, kMBForward | kMBBackward,
                                      kMBForward, kMBBackward, frameCost);
    mb_type = frameType;
    if (!interlaced)
        return;
    dct_type = 0;
    if (!fieldMotion || Ff == kNone || Fb == kNone)
        return;
    int64_t fieldCostBest;
    const int fieldType = bestOfThree(averageOf(predictors[2], predictors[3]), Ff, Fb,
                                      kMBForward | kMBBackward | kMBFieldMotion, kMBForward | kMBFieldMotion,
                                      kMBBackward | kMBFieldMotion, fieldCostBest);
    if (double(fieldCostBest) < 0.85 * double(frameCost)) {
        mb_type = fieldType;
        dct_type = 1;
    }
}

} // namespace M2V
