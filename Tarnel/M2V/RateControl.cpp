#include "M2V/RateControl.h"
#include "M2V/RateControlVBR.h"
#include "M2V/RateControlCBR.h"
#include "M2V/RateControlCCBR.h"

#include "M2V/Picture.h"
#include "M2V/Sequence.h"

#include "M2V/Encoder.h"
#include "M2V/Gop.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace M2V {

namespace {

constexpr int kNonLinear[31] = {1,  2,  3,  4,  5,  6,  7,  8,  10, 12, 14, 16, 18, 20, 22, 24,
                                28, 32, 36, 40, 44, 48, 52, 56, 64, 72, 80, 88, 96, 104, 112};

// The nearest entry of kNonLinear to each rounded value 1..112; halfway goes to the smaller entry. Every
// macroblock asks for its quantiser, so the search is made once, here.
constexpr std::array<uint8_t, 113> kNearestNonLinear = [] {
    std::array<uint8_t, 113> nearest{};
    for (int v = 1; v <= 112; ++v) {
        int best = kNonLinear[0];
        for (int e : kNonLinear)
            if ((e > v ? e - v : v - e) < (best > v ? best - v : v - best))
                best = e;
        nearest[size_t(v)] = uint8_t(best);
    }
    return nearest;
}();

// Codes every picture with the third constant quantiser. A still picture with a byte limit is coded
// again, more coarsely, while it is larger than the limit.
class FixedQuantRateControl : public RateControl {
public:
    explicit FixedQuantRateControl(const Sequence& s) : RateControl(s) {}

    float begin_picture(Picture& picture) override
    {
        float q = float(sequence_.settings.constantQuant3);
        if (sequence_.settings.stillMaxBytes != 0)
            q += 2.0f * float(picture.retries);
        return q;
    }

    bool end_picture_check(Picture& picture, int& stuffingBits) override
    {
        stuffingBits = 0;
        const unsigned long limit = sequence_.settings.stillMaxBytes;
        if (limit == 0 || unsigned(picture.codedBytes) <= limit)
            return false;
        // Past the coarsest quantiser another attempt would give the same picture.
        const int top = picture.qScaleType ? 112 : 62;
        return map_to_legal_quant(picture.qScaleType, picture.quant) < top;
    }

    int begin_macroblock(const Picture& picture, int, int, int) override
    {
        return map_to_legal_quant(picture.qScaleType, picture.quant);
    }

};


} // namespace

int map_to_legal_quant(int qScaleType, float quant)
{
    if (!qScaleType) {
        const int q = int(std::clamp(quant, 0.0f, 1000.0f) + 0.5f) & ~1;
        return std::clamp(q, 2, 62);
    }
    // Nearest table entry to the rounded value; halfway goes to the smaller entry.
    return kNearestNonLinear[size_t(std::clamp(int(std::clamp(quant, 0.0f, 1000.0f) + 0.5f), 1, 112))];
}

double RateControl::calc_vbv_duration(const Picture& picture)
{
    const double fps = frames_per_second(sequence_.settings.frameRate);
    const double d = fps > 0 ? 0.5 / fps * picture.fieldCount : 0.0;
    if (picture.codedNumber == 0) {
        lastRefDuration_ = d;
        return d;
    }
    if (picture.codingType == kPictureB)
        return d;
    const double previous = lastRefDuration_;
    lastRefDuration_ = d;
    return previous;
}

int RateControl::begin_macroblock(const Picture& picture, int, int meanActivity, int activity)
{
    // Busy macroblocks hide coarser quantisation than flat ones.
    if ((picture.featureFlags & kFeatureNoVisualMasking))
        return map_to_legal_quant(picture.qScaleType, picture.quant);
    const double A = activity, P = meanActivity;
    const double d = A + 32.0 * P;
    const double f = d > 0 ? (2.0 * A + 16.0 * P) / d : 1.0;
    return map_to_legal_quant(picture.qScaleType, float(f * picture.quant));
}

std::unique_ptr<RateControl> RateControl::create(const Sequence& sequence)
{
    switch (sequence.settings.rateControlMode) {
    case kRCFixedQuant:
        return std::make_unique<FixedQuantRateControl>(sequence);
    case kRCCBR:
        return std::make_unique<SequenceRC_CBR>(sequence);
    case kRCCCBR:
        return std::make_unique<SequenceRC_CCBR>(sequence);
    case kRC1PassVBR:
        return std::make_unique<SequenceRC_VBR1>(sequence);
    case kRC2PassVBR:
        if (sequence.pass == kFirstPass)
            return std::make_unique<SequenceRC_VBR2_Pass1>(sequence);
        if (sequence.pass == kSecondPass && sequence.profile)
            return std::make_unique<SequenceRC_VBR2_Pass2>(sequence);
        throw Exception("Unsupported VBR pass");
    default:
        throw Exception("Unsupported rate control mode");
    }
}

} // namespace M2V
