#include "M2V/RateControl.h"

#include "M2V/Picture.h"
#include "M2V/Sequence.h"

#include <algorithm>
#include <cmath>

namespace M2V {

namespace {

constexpr int kNonLinear[31] = {1,  2,  3,  4,  5,  6,  7,  8,  10, 12, 14, 16, 18, 20, 22, 24,
                                28, 32, 36, 40, 44, 48, 52, 56, 64, 72, 80, 88, 96, 104, 112};

// Codes every picture with the third constant quantiser. A still picture with a byte limit is coded
// again, more coarsely, while it is larger than the limit.
class FixedQuantRateControl : public RateControl {
public:
    explicit FixedQuantRateControl(const Sequence& s) : RateControl(s) {}

    float begin_picture(Picture& picture) override
    {
        if (picture.retries == 0)
            quant_ = float(sequence_.settings.constantQuant3);
        return quant_;
    }

    bool end_picture_check(Picture& picture, int& stuffingBits) override
    {
        const unsigned long limit = sequence_.settings.stillMaxBytes;
        if (limit == 0 || unsigned(picture.codedBytes) <= limit)
            return false;
        const int legal = map_to_legal_quant(picture.qScaleType, quant_);
        const int top = picture.qScaleType ? 112 : 62;
        if (legal >= top)
            return false;
        quant_ = float(map_to_legal_quant(picture.qScaleType, std::max(quant_ * 1.25f, float(legal + 2))));
        return true;
    }

    int begin_macroblock(const Picture& picture, int, int, int) override
    {
        return map_to_legal_quant(picture.qScaleType, picture.quant);
    }

private:
    float quant_ = 2;
};

} // namespace

int map_to_legal_quant(int qScaleType, float quant)
{
    if (!qScaleType) {
        int q = int(std::lround(quant / 2.0f)) * 2;
        return std::clamp(q, 2, 62);
    }
    int best = kNonLinear[0];
    for (int v : kNonLinear)
        if (std::fabs(float(v) - quant) < std::fabs(float(best) - quant))
            best = v;
    return best;
}

double RateControl::calc_vbv_duration(const Picture& picture)
{
    const double fps = frames_per_second(sequence_.settings.frameRate);
    return fps > 0 ? picture.fieldCount / (2.0 * fps) : 0.0;
}

int RateControl::begin_macroblock(const Picture& picture, int, int, int)
{
    return map_to_legal_quant(picture.qScaleType, picture.quant);
}

std::unique_ptr<RateControl> RateControl::create(const Sequence& sequence)
{
    // The bit-rate modes are not built yet: every mode codes at the fixed quantiser.
    return std::make_unique<FixedQuantRateControl>(sequence);
}

} // namespace M2V
