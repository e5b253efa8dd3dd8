// Macroblock mode decision: intra, skipped or which prediction, from the macroblock's own variance and the
// motion search costs.
#include "M2V/Kernels.h"
#include "M2V/Macroblock.h"
#include "M2V/Picture.h"
#include "M2V/SourceBuffer.h"

#include <climits>
#include <cstdint>

namespace M2V {

void Macroblock::decide(const MacroblockContext&, const uint8_t* source, const MacroblockStats& stats, uint8_t* average)
{
    const Kernels& k = kernels();
    const Picture& p = *picture;
    const int P = pitch();
    const int64_t V = stats.variance_sum;
    const bool interlaced = !p.progressiveFrame;
    // Squares of costs need 64 bits; the divisors weigh intra against prediction.
    const int64_t divisor = p.codingType == kPictureP ? (interlaced ? 120 : 40) : (interlaced ? 100 : 40);
    auto below = [&](int64_t cost) { return cost == INT_MAX || V < cost * cost / divisor; };
    mb_type = kMBIntra;
    dct_type = p.framePredFrameDct ? 0 : stats.field_dct;
    if (p.codingType == kPictureI)
        return;

    if (p.codingType == kPictureP) {
        if (skip_available && k.sse_mb(source, P, skip_prediction_fwd, P) <= 767) {
            mb_type = kMBSkipped;
            return;
        }
        const int64_t Cf = fwd_frame_mv->cost;
        if (V < Cf * Cf / divisor)
            return;
        mb_type = kMBForward;
        if (interlaced)
            dct_type = 0;
        return;
    }

    const int64_t Cb = bwd_frame_mv->cost;
    if (!p.forwardReference) {
        if (below(Cb))
            return;
        mb_type = kMBBackward;
        if (interlaced)
            dct_type = 0;
        return;
    }
    const int64_t Cf = fwd_frame_mv->cost;
    if (V < Cf * Cf / divisor && V < Cb * Cb / divisor)
        return;
    for (int i = 0; i < 384; ++i)
        average[i] = uint8_t((predictors[0][i] + predictors[1][i] + 1) >> 1);
    const int64_t Bi = k.sad_mb_luma(source, P, average, 16);
    if (Bi < Cf && Bi < Cb)
        mb_type = kMBForward | kMBBackward;
    else
        mb_type = Cf < Cb ? kMBForward : kMBBackward;
    if (interlaced)
        dct_type = 0;
}

} // namespace M2V
