#include "M2V/MacroblockControl.h"

#include "M2V/RateControl.h"

#include <algorithm>

namespace M2V {

MacroblockControl::MacroblockControl(int macroblockCount, int rowLength)
    : infos_(size_t(std::max(0, macroblockCount))),
      rowLength_(rowLength > 0 ? rowLength : std::max(1, macroblockCount))
{
    rows_.resize(size_t((std::max(0, macroblockCount) + rowLength_ - 1) / rowLength_));
}

int64_t MacroblockControl::referred_complexity(const CCBRMacroblockInfo& info)
{
    return info.activity_scale > 0 ? int64_t(info.complexity) * 256 / info.activity_scale : info.complexity;
}

int64_t MacroblockControl::pictureComplexity() const
{
    int64_t sum = 0;
    for (const CCBRMacroblockInfo& info : infos_)
        sum += referred_complexity(info);
    return sum;
}

int64_t MacroblockControl::pictureOverhead() const
{
    int64_t sum = 0;
    for (const CCBRMacroblockInfo& info : infos_)
        sum += info.overhead_bits;
    return sum;
}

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
    const size_t n = infos_.size();
    int64_t complexity = 0, overhead = 0;
    for (size_t r = 0; r < rows_.size(); ++r) {
        RowState& row = rows_[r];
        row = {};
        row.lastQuant = lastQuant_;
        if (attempt_ == 0)
            continue;
        for (size_t m = r * size_t(rowLength_); m < std::min(n, (r + 1) * size_t(rowLength_)); ++m) {
            row.remainingComplexity += referred_complexity(infos_[m]);
            row.remainingOverhead += infos_[m].overhead_bits;
        }
        complexity += row.remainingComplexity;
        overhead += row.remainingOverhead;
    }
    if (attempt_ == 0)
        return;
    // Each row keeps its own overhead and takes the rest of the budget in proportion to its complexity
    // (or to its size when nothing was coded), so that every row alone would meet the base quantiser.
    const int64_t room = int64_t(budget_) - overhead;
    for (size_t r = 0; r < rows_.size(); ++r) {
        RowState& row = rows_[r];
        const int64_t mbs = int64_t(std::min(n, (r + 1) * size_t(rowLength_)) - r * size_t(rowLength_));
        const double share = complexity > 0 ? double(row.remainingComplexity) / double(complexity)
                                            : double(mbs) / double(std::max<size_t>(n, 1));
        row.budget = row.remainingOverhead + int64_t(double(room) * share);
    }
}

int MacroblockControl::begin_macroblock(int m, float pictureQuant, bool nonLinear, int pictureActivity, int mbActivity)
{
    const double x = activity_factor(pictureActivity, mbActivity);
    RowState& row = rows_[size_t(m / rowLength_)];
    CCBRMacroblockInfo& info = infos_[size_t(m)];
    int v;
    if (attempt_ == 0) {
        v = int(double(pictureQuant) * x + 0.5);
    } else {
        const int lo = std::max(base_ - 2, quantMin_);
        const int hi = std::min(base_ + 2, std::max(upper_, quantMax_));
        const int64_t a = row.budget - row.spent - row.remainingOverhead;
        int64_t qb = hi;
        if (a >= 1)
            qb = std::clamp<int64_t>(row.remainingComplexity / a, lo, hi);
        v = int(double(qb) * x + 0.5);
        row.remainingComplexity -= referred_complexity(info);
        row.remainingOverhead -= info.overhead_bits;
    }
    int q;
    if (nonLinear) {
        q = map_to_legal_quant(1, float(v));
    } else {
        // One step from the row's previous macroblock is at most 4.
        v = std::clamp(v, row.lastQuant - 4, row.lastQuant + 4);
        q = std::clamp(v, 2, 62) & ~1;
    }
    row.lastQuant = q;
    info.activity_scale = int(x * 256 + 0.5);
    return q;
}

void MacroblockControl::end_macroblock(int m, int bits, int coefficientBits, int quant)
{
    rows_[size_t(m / rowLength_)].spent += bits;
    CCBRMacroblockInfo& info = infos_[size_t(m)];
    info.bits = bits;
    info.overhead_bits = bits - coefficientBits;
    info.complexity = coefficientBits * quant;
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
    const int64_t complexity = pictureComplexity();
    int64_t q;
    const int64_t room = int64_t(budget_) - pictureOverhead();
    if (room == 0)
        q = B > budget_ ? base_ + 4 : base_ - 4;
    else
        q = complexity / room;
    if (B > budget_ && q <= base_)
        q = base_ + 4;
    if (B < budget_ && q >= base_)
        q = base_ - 4;
    if (q < lower_ + 2 || q > upper_ - 2)
        q = (lower_ + upper_ + 1) / 2;
    base_ = int(q);
}

} // namespace M2V
