// Macroblock-level control of the constrained CBR: a picture that misses its bit target is coded again
// with a base quantiser that every macroblock recomputes from the complexity and the bits still left,
// inside bisection bounds that each failed attempt narrows.
//
// The running totals are kept per macroblock row: every row (one slice) gets its share of the picture's
// bits from the previous attempt's records, so a row's quantisers depend on nothing another slice job does
// and the stream is the same whatever the number of threads and whichever job runs first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace M2V {

// What the latest coding of one macroblock cost (any attempt, any picture).
struct CCBRMacroblockInfo {
    int32_t overhead_bits = 0;  // bits minus coefficient bits
    int32_t bits = 0;
    int32_t complexity = 0;     // coefficient bits x quantiser
    int32_t activity_scale = 0; // activity factor x 256
};

class MacroblockControl {
public:
    // rowLength: macroblocks per row (0: all of them in one row).
    explicit MacroblockControl(int macroblockCount, int rowLength = 0);

    // Activity factor of a macroblock, within 0.875..1.25.
    static double activity_factor(int pictureActivity, int macroblockActivity);

    // Start of an attempt at a picture: target T in bits, the picture quantiser. A first attempt (no
    // retries yet) always starts open loop; an open-loop attempt sets the bounds up afresh.
    void setup(int target, bool intra, int headerBytes, bool nonLinear, float pictureQuant, bool firstAttempt);
    // Clears the running totals of an attempt (also in attempts that are not steered) and, under
    // macroblock control, shares the budget out over the rows.
    void begin_attempt();

    // The slice jobs' hooks; several jobs may call them at once for different rows.
    int begin_macroblock(int mbIndex, float pictureQuant, bool nonLinear, int pictureActivity, int macroblockActivity);
    void end_macroblock(int mbIndex, int bits, int coefficientBits, int quant);

    // After an attempt: true when the picture is to be coded again under macroblock control. Otherwise
    // the attempt counter returns to 0 and the caller's buffer check decides.
    bool decide(long codedBits, float meanQuant, int target, int toleranceMode);

    int attempt() const { return attempt_; }
    void setAttempt(int attempt) { attempt_ = attempt; }
    bool doubleRetryQuant() const { return doubleRetryQuant_; }
    int baseQuant() const { return base_; }
    int lowerBound() const { return lower_; }
    int upperBound() const { return upper_; }
    int lastQuant() const { return lastQuant_; }
    int64_t rowBudget(int row) const { return rows_[size_t(row)].budget; }
    // Sums of the latest attempt: complexity referred to the base quantiser, and overhead bits.
    int64_t pictureComplexity() const;
    int64_t pictureOverhead() const;
    const CCBRMacroblockInfo& info(int mbIndex) const { return infos_[size_t(mbIndex)]; }

private:
    struct RowState {
        int64_t budget = 0, spent = 0;
        int64_t remainingComplexity = 0, remainingOverhead = 0;
        int lastQuant = 0;
    };
    void update_base_mquant(long codedBits);
    static int64_t referred_complexity(const CCBRMacroblockInfo& info);

    std::vector<CCBRMacroblockInfo> infos_;
    std::vector<RowState> rows_;
    int rowLength_;
    int attempt_ = 0;
    int budget_ = 0;
    int base_ = 0, lower_ = 2, upper_ = 62, prevBase_ = 0, firstBase_ = 0;
    int quantMax_ = 62, quantMin_ = 2;
    bool upperFixed_ = false, doubleRetryQuant_ = false;
    int lastQuant_ = 0;
};

} // namespace M2V
