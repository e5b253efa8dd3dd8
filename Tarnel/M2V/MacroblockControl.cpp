#include "M2V/MacroblockControl.h"

#include "M2V/RateControl.h"

#include <algorithm>

namespace M2V {

MacroblockControl::MacroblockControl(int macroblockCount) : infos_(size_t(std::max(0, macroblockCount))) {}

double MacroblockControl::activity_factor(int pictureActivity, int macroblockActivity)
{
    const double A = macroblockActivity, P = pictureActivity;
    const double d = A + 2.0 * 16.0 * P;
    return d > 0 ? (1.25 * A + 1.75 * 16.0 * P) / d : 1.0;
}

void MacroblockControl::setup(int target, bool intra, int headerBytes, bool nonLinear, float q, bool firstAttempt)
{
    if (firstAttempt)
        attempt_ = 0;
    if (attempt_ == 0) {
        // The picture header and its extensions come out of the target before the slices share it.
        budget_ = intra ? target - (8 * headerBytes + 136) : target - 144;
        quantMax_ = upper_ = nonLinear ? 112 : 62;
        quantMin_ = lower_ = nonLinear ? 1 : 2;
        upperFixed_ = false;
        base_ = lastQuant_ = firstBase_ = int(q + 0.5f);
        prevBase_ = 0;
        doubleRetryQuant_ = false;
    }
    begin_attempt();
}

void MacroblockControl::begin_attempt()
{
    std::lock_guard<std::mutex> lock(mutex_);
    bitsSpent_ = 0;
    pictureComplexity_ = pictureOverhead_ = 0;
}

int MacroblockControl::begin_macroblock(int m, float pictureQuant, bool nonLinear, int pictureActivity, int mbActivity)
{
    const double x = activity_factor(pictureActivity, mbActivity);
    std::lock_guard<std::mutex> lock(mutex_);
    int v;
    if (attempt_ == 0) {
        v = int(double(pictureQuant) * x + 0.5);
    } else {
        const int lo = std::max(base_ - 2, quantMin_);
        const int hi = std::min(base_ + 2, std::max(upper_, quantMax_));
        const int64_t a = int64_t(budget_) - bitsSpent_ - remainingOverhead_;
        int64_t qb = hi;
        if (a >= 1)
            qb = std::clamp<int64_t>(remainingComplexity_ / a, lo, hi);
        v = int(double(qb) * x + 0.5);
    }
    int q;
    if (nonLinear) {
        q = map_to_legal_quant(1, float(v));
    } else {
        // One step from the latest macroblock is at most 4 (whichever slice job coded it).
        v = std::clamp(v, lastQuant_ - 4, lastQuant_ + 4);
        q = std::clamp(v, 2, 62) & ~1;
    }
    lastQuant_ = q;
    CCBRMacroblockInfo& info = infos_[size_t(m)];
    remainingComplexity_ -= info.complexity;
    remainingOverhead_ -= info.overhead_bits;
    info.activity_scale = int(x * 256 + 0.5);
    return q;
}

void MacroblockControl::end_macroblock(int m, int bits, int coefficientBits, int quant)
{
    std::lock_guard<std::mutex> lock(mutex_);
    bitsSpent_ += bits;
    CCBRMacroblockInfo& info = infos_[size_t(m)];
    info.bits = bits;
    info.overhead_bits = bits - coefficientBits;
    info.complexity = coefficientBits * quant;
    pictureComplexity_ += info.activity_scale > 0 ? int64_t(info.complexity) * 256 / info.activity_scale : info.complexity;
    pictureOverhead_ += info.overhead_bits;
}

bool MacroblockControl::decide(long B, float meanQuant, int T, int toleranceMode)
{
    double c = 1;
    if (!upperFixed_) {
        c = base_ > 0 ? double(meanQuant) / base_ : 1.0;
        upper_ = c > 1 ? quantMax_ : int(quantMax_ / c);
    }
    // A target of no bits at all is always missed from above.
    const double over = T > 0 ? double(B) / T : 1e9;
    const double under = B > 0 ? double(T) / double(B) : 1e9;
    bool missed;
    if (toleranceMode < 0)
        missed = over > 1 || under > 1.05;
    else if (toleranceMode == 0)
        missed = over > 1.05 || under > 1.05;
    else
        missed = over > 1.05 || under > 1;
    const int rounded = int(meanQuant + 0.5f);
    const bool movable = base_ != prevBase_ && !(rounded == quantMin_ && B < T) && !(rounded == quantMax_ && B > T);
    const bool sane = !(base_ > 2 * firstBase_ && over > 1.05);
    if (missed && attempt_ <= 9 && movable && sane) {
        ++attempt_;
        prevBase_ = base_;
        update_base_mquant(B);
        int last = int(c * base_ + 0.5);
        if (quantMin_ == 2)
            last &= ~1;
        lastQuant_ = std::clamp(last, quantMin_, quantMax_);
        return true;
    }
    attempt_ = 0;
    if (!sane)
        doubleRetryQuant_ = true;
    return false;
}

void MacroblockControl::update_base_mquant(long B)
{
    if (B > budget_) {
        lower_ = base_;
    } else {
        upper_ = base_;
        upperFixed_ = true;
    }
    remainingComplexity_ = pictureComplexity_;
    remainingOverhead_ = pictureOverhead_;
    int64_t q;
    const int64_t room = int64_t(budget_) - pictureOverhead_;
    if (room == 0)
        q = B > budget_ ? base_ + 4 : base_ - 4;
    else
        q = pictureComplexity_ / room;
    if (B > budget_ && q <= base_)
        q = base_ + 4;
    if (B < budget_ && q >= base_)
        q = base_ - 4;
    if (q < lower_ + 2 || q > upper_ - 2)
        q = (lower_ + upper_ + 1) / 2;
    base_ = int(q);
}

} // namespace M2V
