// Macroblock mode decision: intra, skipped or which prediction, from the macroblock's own variance and the
// motion search costs.
#include "M2V/Kernels.h"
#include "M2V/Macroblock.h"
#include "M2V/Picture.h"
#include "M2V/SourceBuffer.h"
#include "M2V/VLC.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdint>

namespace M2V {

namespace {

constexpr int64_t kNone = INT_MAX;
// Field prediction only where it beats frame prediction by more than a third: a field macroblock carries two
// vectors and their field selects, and its lower SAD came from that freedom more often than from the
// picture (with 0.85 interlaced coding lost 0.1-0.16 dB of luma PSNR at the same rate).
constexpr double kFieldGain = 0.65;
// Where the field and frame costs lie this close (field cost 0.5 to 0.85 of the frame cost), the choice goes to
// the rate-distortion step with both candidates: the search's SADs alone chose the cheaper coding in only part
// of them (interlaced one-pass VBR +0.08 dB of luma PSNR at the same rate).
constexpr double kFieldCloseLow = 0.5, kFieldCloseHigh = 0.85;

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

void Macroblock::decide(const MacroblockContext& context, const uint8_t* source, const MacroblockStats& stats, uint8_t* average,
                        bool fieldMotion)
{
    const Kernels& k = kernels();
    const Picture& p = *picture;
    const int P = pitch();
    const int64_t V = stats.variance_sum;
    const bool interlaced = !p.progressiveFrame;
    mb_type = kMBIntra;
    dct_type = p.framePredFrameDct ? 0 : stats.field_dct;
    alt_type = -1;
    // The rate-distortion settings price their own candidate lists.
    const bool offers = !wantsRdopt(p.rdFlags);
    auto offer = [&](int type, int dct) {
        if (offers) {
            alt_type = type;
            alt_dct = dct;
        }
    };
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
        if (skip_available) {
            const int64_t skipError = k.sse_mb(source, P, skip_prediction_fwd, P);
            // The zero vector at no bits against the searched prediction with its header, the bound following
            // the quantiser's weight: the rate-distortion decision skipped where the zero vector's error stays
            // within the searched prediction's plus 16 bits' worth and below 100 bits' worth (97 % of its
            // choices on the goals sources agree; a fixed bound of 767 agreed on 88 %).
            // The bound on the error alone first: the searched prediction's error is needed only within it
            // (and is the skip's own where the searched vector is the zero vector).
            const int64_t lambda = p.lambda;
            if (skipError <= 100 * lambda &&
                skipError <= (fwd_frame_mv->x == 0 && fwd_frame_mv->y == 0 ? skipError : k.sse_mb(source, P, predictors[0], 16)) +
                                 16 * lambda) {
                mb_type = kMBSkipped;
                return;
            }
        }
        // Intra only where the prediction is far worse than the macroblock's own variance. Progressive
        // pictures use the same bound as interlaced ones: their looser bound (C^2/40, B pictures too) coded
        // too many macroblocks intra and cost about 0.9 dB of luma PSNR at the same rate.
        const int64_t Cf = fwd_frame_mv->cost;
        if (!interlaced) {
            if (V < sq(Cf) / 120)
                return;
            mb_type = kMBForward;
            return;
        }
        // In interlaced pictures, near the bound (variance from half to twice it) intra and forward coding are
        // priced against each other in the rate-distortion step: the bound alone missed the cheaper coding
        // there often enough to cost about 0.05 dB of luma PSNR at the same rate. (Progressive pictures
        // gained 0.01-0.07 dB from it for 5 % of the speed, and are left to the bound.)
        const int64_t Ff = fieldMotion ? fieldCost(fwd_field_mv) : kNone;
        if (V < sq(Cf) / 120 && V < sq(Ff) / 120) {
            if (V >= sq(Cf) / 240)
                offer(kMBForward, 0);
            return;
        }
        if (double(Ff) >= kFieldGain * double(Cf)) {
            mb_type = kMBForward;
            dct_type = 0;
        } else {
            mb_type = kMBForward | kMBFieldMotion;
            dct_type = 1;
        }
        if (Ff != kNone && double(Ff) >= kFieldCloseLow * double(Cf) && double(Ff) < kFieldCloseHigh * double(Cf))
            offer(mb_type ^ kMBFieldMotion, dct_type ^ 1);
        else if (V < sq(std::min(Cf, Ff)) / 60)
            offer(kMBIntra, stats.field_dct);
        return;
    }

    // B pictures take intra only where the prediction is far worse still: an intra macroblock with the
    // intra matrix at a B picture's coarse quantiser is visibly worse than its prediction error coded
    // (C^2/100 cost 0.1-0.15 dB of luma PSNR at the same rate against C^2/200; C^2/400 gained nothing more).
    const int64_t divisor = 200;
    const int64_t Cb = bwd_frame_mv->cost;
    const int64_t Fb = interlaced && fieldMotion ? fieldCost(bwd_field_mv) : kNone;
    if (!p.forwardReference) {
        if (V < sq(Cb) / divisor && (!interlaced || V < sq(Fb) / divisor))
            return;
        if (interlaced && double(Fb) < kFieldGain * double(Cb)) {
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
        if (V < sq(Cf) / divisor && V < sq(Cb) / divisor)
            return;
    } else if (V < sq(Cf) / divisor && V < sq(Cb) / divisor && V < sq(Ff) / divisor && V < sq(Fb) / divisor) {
        return;
    }
    // The frame direction by squared error, the bidirectional prediction charged 8 bits' worth for its second
    // vector: the SADs of the search chose another direction than the rate-distortion decision for a third of
    // the coded B macroblocks (luma PSNR 0.04-0.06 dB lower at the same rate). The field choice keeps the
    // search's costs.
    int errors[3];
    k.sse_mb_bidirectional(source, P, predictors[0], predictors[1], average, errors);
    // The bidirectional prediction's SAD is the cost the field choice compares; progressive pictures have
    // no field choice.
    const int64_t biCost = interlaced ? int64_t(k.sad_mb_luma(source, P, average, 16)) : 0;
    const int64_t lambda = p.lambda;
    const int64_t biError = errors[0], fwdError = errors[1], bwdError = errors[2];
    int64_t frameError;
    const int frameType = bestOfThree(biError + 8 * lambda, fwdError, bwdError, kMBForward | kMBBackward, kMBForward,
                                      kMBBackward, frameError);
    if (frameType == (kMBForward | kMBBackward))
        frameError = biError;
    const int64_t frameCost = frameType == kMBForward ? Cf : frameType == kMBBackward ? Cb : biCost;
    mb_type = frameType;
    if (interlaced) {
        dct_type = 0;
        if (fieldMotion && Ff != kNone && Fb != kNone) {
            int64_t fieldCostBest;
            const int fieldType = bestOfThree(averageOf(predictors[2], predictors[3]), Ff, Fb,
                                              kMBForward | kMBBackward | kMBFieldMotion, kMBForward | kMBFieldMotion,
                                              kMBBackward | kMBFieldMotion, fieldCostBest);
            if (double(fieldCostBest) < kFieldGain * double(frameCost)) {
                mb_type = fieldType;
                dct_type = 1;
                if (double(fieldCostBest) >= kFieldCloseLow * double(frameCost))
                    offer(frameType, 0);
            } else if (double(fieldCostBest) < kFieldCloseHigh * double(frameCost)) {
                offer(fieldType, 1);
            }
        }
    }
    if (skip_available && !wantsRdopt(p.rdFlags)) {
        // The previous macroblock's prediction at no bits against the chosen prediction with its header and
        // residual. Otherwise a macroblock would be skipped only where its searched vectors repeat the
        // predicted ones, which the noise of a source seldom lets them do. The bounds come from the
        // rate-distortion decision's own choices (goals sources, one-pass VBR): it skipped where the skip's
        // error stays within 0.9 of the chosen prediction's plus 24 bits' worth, and seldom where it is above
        // 300 bits' worth (a residual then pays for itself); 97 % of its choices agree.
        // Where the skip repeats the searched vectors its prediction is one of the three just priced.
        const int dirs = context.prev_mb_type & (kMBForward | kMBBackward);
        const bool sameFwd = skip_prediction_fwd == predictors[0], sameBwd = skip_prediction_bwd == predictors[1];
        const int64_t skipError = dirs == (kMBForward | kMBBackward) && sameFwd && sameBwd ? biError
                                  : dirs == kMBForward && sameFwd                         ? fwdError
                                  : dirs == kMBBackward && sameBwd                        ? bwdError
                                                                                          : estimate_skip_distortion(context, source);
        const Prediction pr = prediction();
        int64_t chosenError = frameError;
        if (mb_type != frameType && pr.b) {
            for (int i = 0; i < 384; ++i)
                average[i] = uint8_t((pr.a[i] + pr.b[i] + 1) >> 1);
            chosenError = k.sse_mb(source, P, average, 16);
        } else if (mb_type != frameType) {
            chosenError = k.sse_mb(source, P, pr.a, pr.pitch);
        }
        if (10 * skipError <= 9 * chosenError + 240 * lambda && skipError <= 300 * lambda)
            mb_type = kMBSkipped;
    }
}

} // namespace M2V

namespace M2V {

void Macroblock::rdopt(const Quantizer& quantizer, const MacroblockContext& context, const uint8_t* source,
                       uint8_t* scratch, int intraDct, bool fieldMotion)
{
    const Picture& p = *picture;
    const int P = pitch();
    const unsigned flags = p.rdFlags;
    const bool interlaced = !p.progressiveFrame && !p.framePredFrameDct;

    struct Candidate {
        int type;
        int dct;
    };
    Candidate list[8]; // at most: B skipped, three frame modes, intra, three field modes
    int count = 0;
    auto searched = [](const FieldMVInfo* f) { return f && !(f->top_cost == 32767 && f->bottom_cost == 32767); };
    if ((flags & kRDFullSearch) && p.codingType != kPictureI) {
        if (p.codingType == kPictureP) {
            if (skip_available) {
                list[count++] = {kMBSkipped, 0};
                list[count++] = {0, 0};
            }
            list[count++] = {kMBForward, 0};
            list[count++] = {kMBIntra, intraDct};
            if (interlaced && fieldMotion && searched(fwd_field_mv))
                list[count++] = {kMBForward | kMBFieldMotion, 1};
        } else {
            // Skipped first, as in P pictures: the previous macroblock's prediction at no bits. Without it
            // a B macroblock skipped only where a coded candidate happened to repeat that prediction with no
            // coefficients, and the decision paid for residuals that bought less than their bits (luma PSNR
            // 0.08-0.21 dB lower at the same rate).
            if (skip_available)
                list[count++] = {kMBSkipped, 0};
            const bool fwd = p.forwardReference;
            if (fwd)
                list[count++] = {kMBForward | kMBBackward, 0};
            if (fwd)
                list[count++] = {kMBForward, 0};
            list[count++] = {kMBBackward, 0};
            list[count++] = {kMBIntra, intraDct};
            if (interlaced && fieldMotion) {
                const bool f = fwd && searched(fwd_field_mv), b = searched(bwd_field_mv);
                if (f)
                    list[count++] = {kMBForward | kMBFieldMotion, 1};
                if (b)
                    list[count++] = {kMBBackward | kMBFieldMotion, 1};
                if (f && b)
                    list[count++] = {kMBForward | kMBBackward | kMBFieldMotion, 1};
            }
        }
    } else {
        list[count++] = {mb_type, dct_type};
        if (alt_type >= 0)
            list[count++] = {alt_type, alt_dct};
    }

    // Quantisers to try: only values the picture's quantiser scale can code.
    int quants[3];
    int quantCount = 0;
    if (flags & kRDQuant) {
        const int nonLinear = p.qScaleType;
        for (int q = std::max(quant - 2, 2); q <= std::min(quant + 2, 62); q += 2) {
            const int legal = quantizer_scale_value(nonLinear, quantizer_scale_code(nonLinear, q));
            if (std::find(quants, quants + quantCount, legal) == quants + quantCount)
                quants[quantCount++] = legal;
        }
    }
    if (quantCount == 0)
        quants[quantCount++] = quant;

    int bits = 0;
    VLC<CountBits> counter(bits, p);
    MacroblockContext ctx = context;
    const FrameMVInfo savedForward = fwd_frame_mv ? *fwd_frame_mv : FrameMVInfo{};
    // Coding "no motion compensation" without coded blocks replaces the forward prediction.
    alignas(16) uint8_t savedPrediction[384];
    std::memcpy(savedPrediction, predictors[0], sizeof(savedPrediction));

    int64_t best = INT64_MAX;
    int bestType = mb_type, bestDct = dct_type, bestQuant = quant;
    for (int i = 0; i < count; ++i) {
        const Candidate& cand = list[i];
        const bool skipped = cand.type & kMBSkipped;
        const int dctCount = !skipped && interlaced && (flags & kRDDct) ? 2 : 1;
        for (int d = 0; d < dctCount; ++d) {
            for (int qi = 0; qi < (skipped ? 1 : quantCount); ++qi) {
                mb_type = cand.type;
                dct_type = d ? cand.dct ^ 1 : cand.dct;
                quant = quants[qi];
                bits = 0;
                int64_t J;
                if (flags & kRDEstimate) {
                    J = estimate_rd(quantizer, ctx, source, counter, best) + int64_t(bits) * p.lambda;
                } else {
                    // A trial whose bits alone cost at least the best so far cannot win: its reconstruction is
                    // left out (the same choice; 7-8 % of the instructions of setting 2 in CBR).
                    const int64_t limit = p.lambda > 0 && best != INT64_MAX ? (best + p.lambda - 1) / p.lambda : INT_MAX;
                    if (encode(quantizer, ctx, source, counter, scratch, &bits, int(std::min<int64_t>(limit, INT_MAX))))
                        J = kernels().sse_mb(source, P, scratch, P) + int64_t(bits) * p.lambda;
                    else
                        J = best;
                }
                // A macroblock without motion and coded blocks was coded with a zero forward vector:
                // keep the candidate itself, whose coding repeats that.
                int kept = mb_type & ~(kMBPattern | kMBQuant);
                if (!(mb_type & kMBSkipped) && !(cand.type & kMBForward) && (mb_type & kMBForward))
                    kept = cand.type;
                ctx = context;
                if (fwd_frame_mv && (fwd_frame_mv->x != savedForward.x || fwd_frame_mv->y != savedForward.y)) {
                    *fwd_frame_mv = savedForward;
                    std::memcpy(predictors[0], savedPrediction, sizeof(savedPrediction));
                }
                if (J < best) {
                    best = J;
                    bestType = kept;
                    bestDct = dct_type;
                    bestQuant = quant;
                }
            }
        }
    }
    mb_type = bestType;
    dct_type = bestDct;
    quant = bestQuant;
}

int64_t Macroblock::estimate_skip_distortion(const MacroblockContext& context, const uint8_t* source) const
{
    const Kernels& k = kernels();
    const int P = pitch();
    if (picture->codingType == kPictureP)
        return k.sse_mb(source, P, skip_prediction_fwd, P);
    const int dirs = context.prev_mb_type & (kMBForward | kMBBackward);
    if (dirs == (kMBForward | kMBBackward)) {
        alignas(16) uint8_t average[384];
        for (int i = 0; i < 384; ++i)
            average[i] = uint8_t((skip_prediction_fwd[i] + skip_prediction_bwd[i] + 1) >> 1);
        return k.sse_mb(source, P, average, 16);
    }
    if (dirs == kMBForward)
        return k.sse_mb(source, P, skip_prediction_fwd, 16);
    if (dirs == kMBBackward)
        return k.sse_mb(source, P, skip_prediction_bwd, 16);
    return 0;
}

int64_t Macroblock::estimate_rd(const Quantizer& quantizer, MacroblockContext& context, const uint8_t* source,
                                MacroblockWriter& counter, int64_t bestCost)
{
    if (mb_type & kMBSkipped)
        return estimate_skip_distortion(context, source);
    const unsigned key = unsigned(mb_type * 2) | (4u << 16) | unsigned(dct_type);
    if (key != residual_key) {
        compute_residual(source, residual);
        for (int b = 0; b < 4; b += 2)
            kernels().fdct_pair(residual[b], residual[b + 1]);
        residual_key = key;
    }
    alignas(16) int16_t levels[6][64];
    BlockMask masks[6] = {};
    int64_t distortion = 0;
    if (mb_type & kMBIntra) {
        for (int b = 0; b < 4; ++b)
            distortion += quantizer.quant_intra_est_distortion(residual[b], levels[b], quant, &masks[b]);
        if (distortion > bestCost)
            return distortion;
        cbp = 63;
        if (quant != context.quant)
            mb_type |= kMBQuant;
    } else {
        int error = 0, pattern = 0;
        for (int b = 0; b < 4; ++b)
            pattern = pattern * 2 | quantizer.quant_non_intra_est_distortion(residual[b], levels[b], quant, &masks[b], &error);
        distortion = error;
        if (distortion > bestCost)
            return distortion;
        cbp = pattern * 4;
        if (pattern == 0 && skip_available && check_for_skip(context)) {
            // Luma alone would skip: the chroma blocks decide.
            int chromaError = 0, chroma = 0;
            for (int b = 4; b < 6; ++b) {
                kernels().fdct(residual[b]);
                chroma = chroma * 2 | quantizer.quant_non_intra_est_distortion(residual[b], levels[b], quant, &masks[b], &chromaError);
            }
            // The cached residual now holds transformed chroma: only the luma key stays valid.
            residual_key = ~0u;
            if (chroma == 0) {
                mb_type |= kMBSkipped;
                return estimate_skip_distortion(context, source);
            }
            distortion += chromaError;
            cbp = chroma;
        }
        if (cbp != 0)
            mb_type |= kMBPattern;
        else if (picture->codingType == kPictureP && !(mb_type & kMBForward))
            mb_type |= kMBForward; // counted as the zero-vector macroblock encode makes of it
        if (cbp != 0 && quant != context.quant)
            mb_type |= kMBQuant;
    }
    counter.put_macroblock(context, *this, levels, masks, 4);
    return distortion;
}

} // namespace M2V
