#include "M2V/SliceEncoder.h"

#include "M2V/Kernels.h"
#include "M2V/Macroblock.h"
#include "M2V/MotionSearch.h"
#include "M2V/Picture.h"
#include "M2V/PictureEncoder.h"
#include "M2V/Quantizer.h"
#include "M2V/RateControl.h"
#include "M2V/ReferenceBuffer.h"
#include "M2V/SourceBuffer.h"
#include "M2V/Sequence.h"
#include "M2V/VLC.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace M2V {

struct SliceEncoder::Scratch {
    Scratch(int mbWidth, int mbHeight, bool progressive)
        : forward(mbWidth, mbHeight, progressive), backward(mbWidth, mbHeight, progressive),
          rdReconstruction(size_t(24) * 16 * mbWidth)
    {
    }
    L0Refine forward, backward;
    Macroblock mb;
    alignas(16) uint8_t skipFwd[384];
    alignas(16) uint8_t skipBwd[384];
    alignas(16) uint8_t average[384];
    // Reconstructions of the rate-distortion trials: one macroblock at the picture's line pitch.
    std::vector<uint8_t> rdReconstruction;
};

SliceEncoder* SliceEncoder::Factory::create(const PictureEncoder& owner) { return new SliceEncoder(owner); }
void SliceEncoder::Factory::destroy(SliceEncoder* encoder) { delete encoder; }


SliceEncoder::SliceEncoder(const PictureEncoder& owner)
    : scratch_(std::make_unique<Scratch>(owner.sequence().mbWidth, owner.sequence().mbHeight,
                                       owner.sequence().extension.progressiveSequence != 0)), owner_(owner)
{
}
SliceEncoder::~SliceEncoder() = default;


void SliceEncoder::runJob(Job* job)
{
    if (job->task) {
        job->task(job->taskContext, job->firstRow);
        return;
    }
    Picture& picture = *job->picture;
    Bitstream<WriteBits>& bs = *job->bitstream;
    VLC<WriteBits> writer(bs, picture);
    writer.block_bits = 0;
    job->results = {};
    Scratch& s = *scratch_;
    Macroblock& mb = s.mb;
    const SourceBuffer& source = *picture.source;
    const ReferenceBuffer* fwdRef = picture.forwardReference ? picture.forwardReference->reconstruction.get() : nullptr;
    const ReferenceBuffer* bwdRef = picture.backwardReference ? picture.backwardReference->reconstruction.get() : nullptr;
    const bool nonLinear = picture.qScaleType != 0;
    MacroblockContext ctx;
    // Read once for the whole job: after every call below the compiler would load them again.
    const int mbWidth = picture.mbWidth, mbHeight = picture.mbHeight;
    const int codingType = picture.codingType;
    FrameMVInfo* const forwardFrameMV = picture.forwardFrameMV.data();
    FrameMVInfo* const backwardFrameMV = picture.backwardFrameMV.data();
    FieldMVInfo* const forwardFieldMV = picture.forwardFieldMV.data();
    FieldMVInfo* const backwardFieldMV = picture.backwardFieldMV.data();

    // Field motion is considered in interlaced frames unless the flags switch it off for the picture type.
    const bool fieldMotion = field_vectors_in_use(picture);
    const unsigned flags = picture.motionFlags;

    // Motion search on the first attempt only; re-codes of the picture or of its GOP reuse the vectors.
    const bool search = !picture.vectorsSearched && picture.codingType != kPictureI;
    if (search) {
        // The coarse search runs here when the references' sources are searched and no picture-level
        // full-pel search follows it; otherwise the picture encoder ran it for the whole picture.
        const bool coarseHere = (flags & kMEL2Orig) && (flags & kMEL0MBLoop);
        auto prepare = [&](L0Refine& refiner, const Picture* reference, const ReferenceBuffer* reconstruction,
                           int rangeX, int rangeY, int fCodeX, int fCodeY, std::vector<FrameMVInfo>& frames,
                           std::vector<FieldMVInfo>& fields, const std::vector<FrameMVInfo>& frameCopy,
                           const std::vector<FieldMVInfo>& fieldCopy) {
            if (!reconstruction)
                return;
            if (coarseHere) {
                const SourceBuffer& refSource = *reference->source;
                for (int r = job->firstRow; r < job->firstRow + job->rowCount; ++r) {
                    if (source.l2_frame && refSource.l2_frame)
                        L2Search::search(*source.l2_frame, *refSource.l2_frame, rangeX, rangeY, frames.data(), r);
                    if (fieldMotion && source.l2_field && refSource.l2_field)
                        L2Search::search(*source.l2_field, *refSource.l2_field, rangeX, rangeY, fields.data(), r);
                }
            }
            refiner.init_search(job->firstRow, job->rowCount, *reconstruction, rangeX, rangeY, fCodeX, fCodeY,
                                picture.lambda, flags);
            refiner.neighbour_window_skip = picture.codingType == kPictureB;
            refiner.set_picture_records(frames.data(), frameCopy.empty() ? nullptr : frameCopy.data(), fields.data(),
                                        fieldCopy.empty() ? nullptr : fieldCopy.data());
        };
        prepare(s.forward, picture.forwardReference, fwdRef, picture.forwardRangeX, picture.forwardRangeY,
                picture.fCode[0], picture.fCode[1], picture.forwardFrameMV, picture.forwardFieldMV,
                picture.forwardFrameMVStart, picture.forwardFieldMVStart);
        prepare(s.backward, picture.backwardReference, bwdRef, picture.backwardRangeX, picture.backwardRangeY,
                picture.fCode[2], picture.fCode[3], picture.backwardFrameMV, picture.backwardFieldMV,
                picture.backwardFrameMVStart, picture.backwardFieldMVStart);
    }

    // Every fourth macroblock the source's lines of the macroblocks four columns on start loading: a cache
    // line holds four macroblocks' columns of a line, and a row's 24 lines are more streams than the
    // processor's own prefetching follows (the picture was imported a GOP or two ago and left the cache).
    const int sourcePitch = source.pitch();
    auto prefetchSource = [&](int c, int r) {
        if (c % 4 == 0 && c + 4 < mbWidth) {
            const uint8_t* line = source.macroblock(c + 4, r);
            for (int k = 0; k < 24; ++k, line += sourcePitch)
                __builtin_prefetch(line);
        }
    };
    // A macroblock's search: the next macroblock's reference blocks start loading while this one is searched.
    auto searchMacroblock = [&](int c, int r) {
        const int m = r * mbWidth + c;
        const uint8_t* const src = source.macroblock(c, r);
        if (c + 1 < mbWidth) {
            if (fwdRef)
                s.forward.prefetch_frame(c + 1, r, forwardFrameMV[m + 1]);
            if (bwdRef)
                s.backward.prefetch_frame(c + 1, r, backwardFrameMV[m + 1]);
        }
        if (fwdRef) {
            if (fieldMotion)
                s.forward.search_mb(c, r, src, ctx.pmv, forwardFrameMV + m, forwardFieldMV + m);
            else
                s.forward.search_mb(c, r, src, ctx.pmv, forwardFrameMV + m);
        }
        if (bwdRef) {
            if (fieldMotion)
                s.backward.search_mb(c, r, src, ctx.pmv + 4, backwardFrameMV + m, backwardFieldMV + m);
            else
                s.backward.search_mb(c, r, src, ctx.pmv + 4, backwardFrameMV + m);
        }
    };
    // A row is searched before it is coded. Searching and coding each keep their own kernels in the
    // instruction cache for a whole row instead of taking turns every macroblock: the two together are
    // about 50 KiB of code. Where the search prices vectors against the coded neighbours' (kMERdopt) it
    // needs each neighbour coded first. A B picture's coding never changes a searched vector, so its
    // vectors are the same either way; a P picture's may (a macroblock left without motion or coefficients
    // is coded with a zero vector), and its right neighbour's search then starts from the vector searched
    // for it instead of the zero one: an equally good start, and rare enough that none of the road's
    // sources codes a different byte.
    const bool searchRowFirst = search && !(flags & kMERdopt);

    for (int r = job->firstRow; r < job->firstRow + job->rowCount; ++r) {
        if (searchRowFirst)
            for (int c = 0; c < mbWidth; ++c) {
                prefetchSource(c, r);
                searchMacroblock(c, r);
            }
        for (int c = 0; c < mbWidth; ++c) {
            const int m = r * mbWidth + c;
            const uint8_t* const src = source.macroblock(c, r);
            if (!searchRowFirst) // else the row's search loaded them
                prefetchSource(c, r);
            const MacroblockStats& stats = source.mb_stats[size_t(m)];
            const int q = job->rateControl->begin_macroblock(picture, m, source.stats.mean_activity, stats.activity);
            if (c == 0) {
                ctx.beginSlice(q);
                bs.align();
                bs.put(0x000001, 24);
                bs.put(uint32_t(r + 1), 8);
                bs.put(uint32_t(quantizer_scale_code(nonLinear, q)) << 1, 6);
            }
            const size_t bitsBefore = bs.bitPosition();
            const int coefficientBitsBefore = writer.block_bits;

            mb.mb_type = 0;
            mb.dct_type = 0;
            mb.quant = q;
            mb.cbp = 0;
            mb.picture = &picture;
            mb.residual_key = ~0u;
            mb.fwd_frame_mv = forwardFrameMV + m;
            mb.bwd_frame_mv = backwardFrameMV + m;
            mb.fwd_field_mv = forwardFieldMV + m;
            mb.bwd_field_mv = backwardFieldMV + m;
            mb.skip_available = false;
            mb.skip_prediction_fwd = mb.skip_prediction_bwd = nullptr;
            if (search && !searchRowFirst)
                searchMacroblock(c, r);
            if (fwdRef) {
                fwdRef->get_frame_predictor(mb.predictors[0], c, r, mb.fwd_frame_mv->x, mb.fwd_frame_mv->y);
                if (fieldMotion && !(mb.fwd_field_mv->top_cost == 32767 && mb.fwd_field_mv->bottom_cost == 32767)) {
                    const FieldMVInfo& f = *mb.fwd_field_mv;
                    fwdRef->get_field_predictor(mb.predictors[2], c, r, f.top_x, f.top_y, f.bottom_x, f.bottom_y);
                }
            }
            if (bwdRef) {
                bwdRef->get_frame_predictor(mb.predictors[1], c, r, mb.bwd_frame_mv->x, mb.bwd_frame_mv->y);
                if (fieldMotion && !(mb.bwd_field_mv->top_cost == 32767 && mb.bwd_field_mv->bottom_cost == 32767)) {
                    const FieldMVInfo& f = *mb.bwd_field_mv;
                    bwdRef->get_field_predictor(mb.predictors[3], c, r, f.top_x, f.top_y, f.bottom_x, f.bottom_y);
                }
            }

            if (c > 0 && c < mbWidth - 1) {
                if (codingType == kPictureP && fwdRef) {
                    mb.skip_prediction_fwd = fwdRef->macroblock(c, r);
                    mb.skip_available = true;
                } else if (codingType == kPictureB) {
                    const int dirs = ctx.prev_mb_type & (kMBForward | kMBBackward);
                    auto inside = [&](int x, int y) {
                        const int maxY = 32 * (mbHeight - 1) + (picture.progressiveFrame ? 0 : 2);
                        return 32 * c + x >= 0 && 32 * c + x <= 32 * (mbWidth - 1) && 32 * r + y >= 0 &&
                               32 * r + y <= maxY;
                    };
                    bool ok = dirs != 0 && !(ctx.prev_mb_type & (kMBIntra | kMBFieldMotion));
                    if (ok && (dirs & kMBForward))
                        ok = fwdRef && inside(ctx.pmv[0], ctx.pmv[1]);
                    if (ok && (dirs & kMBBackward))
                        ok = bwdRef && inside(ctx.pmv[4], ctx.pmv[5]);
                    if (ok) {
                        // A skip repeats the previous macroblock's vectors: its prediction is the searched
                        // one's where they are equal, fetched otherwise (both decisions price the skip).
                        if (dirs & kMBForward) {
                            const bool same = mb.fwd_frame_mv->x == ctx.pmv[0] && mb.fwd_frame_mv->y == ctx.pmv[1];
                            if (!same)
                                fwdRef->get_frame_predictor(s.skipFwd, c, r, ctx.pmv[0], ctx.pmv[1]);
                            mb.skip_prediction_fwd = same ? mb.predictors[0] : s.skipFwd;
                        }
                        if (dirs & kMBBackward) {
                            const bool same = mb.bwd_frame_mv->x == ctx.pmv[4] && mb.bwd_frame_mv->y == ctx.pmv[5];
                            if (!same)
                                bwdRef->get_frame_predictor(s.skipBwd, c, r, ctx.pmv[4], ctx.pmv[5]);
                            mb.skip_prediction_bwd = same ? mb.predictors[1] : s.skipBwd;
                        }
                        mb.skip_available = true;
                    }
                }
            }
            if (codingType == kPictureP && !mb.skip_prediction_fwd && fwdRef)
                mb.skip_prediction_fwd = fwdRef->macroblock(c, r); // prediction of "no motion compensation"

            mb.decide(ctx, src, stats, s.average, fieldMotion);
            if (Macroblock::wantsRdopt(picture.rdFlags) || mb.alt_type >= 0)
                mb.rdopt(*job->quantizer, ctx, src, s.rdReconstruction.data(),
                         picture.framePredFrameDct ? 0 : stats.field_dct, fieldMotion);
            uint8_t* recon = picture.reconstruction ? picture.reconstruction->macroblock(c, r) : nullptr;
            mb.encode(*job->quantizer, ctx, src, writer, recon);

            if (codingType != kPictureI) {
                const bool skipped = mb.mb_type & kMBSkipped;
                if (!(mb.mb_type & kMBIntra) || skipped)
                    ctx.dc_pred[0] = ctx.dc_pred[1] = ctx.dc_pred[2] = 0;
                if ((mb.mb_type & kMBIntra) ||
                    (codingType == kPictureP && (!(mb.mb_type & kMBForward) || skipped)))
                    std::fill(std::begin(ctx.pmv), std::end(ctx.pmv), 0);
                if (skipped) {
                    ++ctx.address_increment;
                } else {
                    ctx.address_increment = 1;
                    ctx.prev_mb_type = mb.mb_type;
                }
            }
            job->results.sumQuant += mb.quant;
            if ((mb.mb_type & kMBFieldMotion) && !(mb.mb_type & (kMBSkipped | kMBIntra)))
                ++job->results.fieldMotionMacroblocks;
            job->results.intraMacroblocks += (mb.mb_type & kMBIntra) ? 1 : 0;
            job->results.skippedMacroblocks += (mb.mb_type & kMBSkipped) ? 1 : 0;
            if (!(mb.mb_type & kMBSkipped) && ((mb.mb_type & kMBIntra) || mb.cbp != 0)) {
                ++job->results.codedMacroblocks;
                job->results.fieldDctMacroblocks += mb.dct_type != 0;
            }
            job->rateControl->end_macroblock(picture, m, int(bs.bitPosition() - bitsBefore),
                                             writer.block_bits - coefficientBitsBefore, mb.quant);
        }
    }
    bs.align();
    bs.flush();
    job->results.coefficientBits = writer.block_bits;
}

} // namespace M2V
