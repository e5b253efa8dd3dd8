// Variable-bit-rate controls: the one-pass control, the statistics profile of a first pass with the bit
// allocation made from it, and the second pass that codes to that allocation.
#pragma once

#include "M2V/RateControl.h"

#include <cstdint>
#include <vector>

namespace M2V {

struct RCStateFrameRec {
    int vbv_fullness = 0;
    double last_ref_duration = 0;
    double bank[3] = {};
    double carry = 0;
};

struct RCStateGOPRec {
    RCStateFrameRec frame;
    int vbv_retries = 0;
    float x_class[3] = {}, q_ref_class[3] = {}, q_last[3] = {}, bits_last[3] = {}, bits_lim[3] = {};
};

class SequenceRC_VBR1 : public RateControl {
public:
    explicit SequenceRC_VBR1(const Sequence& sequence);

    void begin_gop(Gop& gop) override;
    bool end_gop(Gop& gop) override;
    float begin_picture(Picture& picture) override;
    bool end_picture_check(Picture& picture, int& stuffingBits) override;
    void end_picture_commit(Picture& picture) override;

    // Takes a picture's bits out of the model and refills it for the picture's duration at the maximum
    // rate; true when the picture drained the buffer below its floor.
    virtual bool vbv_check_buffer(unsigned long bits, double duration);
    virtual void save_state_frame(RCStateFrameRec& r) const;
    virtual void restore_state_frame(const RCStateFrameRec& r);
    virtual void save_state_gop(RCStateGOPRec& r) const;
    virtual void restore_state_gop(const RCStateGOPRec& r);

    int fullness() const { return vbv_fullness; }
    int vbvRetries() const { return vbv_retries; }

protected:
    static int cls(const Picture& picture);
    int gopPosition(const Picture& picture) const;
    bool autoScale() const;

    bool gop_rate_check;
    int vbv_buffer_size;
    double avg_bit_rate, max_bit_rate, picture_rate;
    int frame_count;
    RCStateFrameRec frame_save;
    RCStateGOPRec gop_save;
    int vbv_fullness, vbv_lower, vbv_retries = 0;
    float x_init[3], x_class[3], x_cur = 0;
    int t_class[3] = {};
    double t_cur = 0;
    double bank[3] = {-1, -1, -1}, bank_cur = 0;
    double hist[3][8] = {}, hist_cur[8] = {};
    double carry = 0, carry_saved = 0;
    float q_ref_class[3], q_ref = 0, react[3] = {}, q_last[3], bits_last[3] = {}, bits_lim[3] = {};
    double bank_cur_saved = 0, hist_saved[8] = {};
    float q_retry = 2, q_ref_saved = 2, bank_size = 0, bank_cap[3] = {1, 1, 1}, bank_cap_cur = 1;
    int fade_run = 0, gop_attempt = 0, n_p = 0, n_b = 0;
    float k_p = 1, k_b = 1.4f, q_cur = 2, q_min = 2, q_max = 62; // k_b 1.4 (TM5's; 2 starved B pictures)
    bool retrying = false, q_from_vbv = false;
    int class_ = 0;
    unsigned gopFirst_ = 0;
    // Per picture of the current GOP (coding order): the target and quantiser a repeated attempt uses.
    std::vector<double> storedTarget_;
    std::vector<float> storedQuant_;
};

struct VBRFrameInfo {
    int tref = 0, ptype = 0;
    float quant = 0;
    double duration = 0;
    bool is_i = false;
    int8_t fade = 0, scene_change = 0, still = 0;
    float activity = 0, act_factor = 1, bits = 0, overhead = 0, complexity = 0;
    int violation = 0;
    float target = 0, target_q = 0;
    int fullness = 0;
    float error = 0;
};

struct VBRClipInfo {
    int kind = 0, first = 0, last = 0;
    float budget = 0, weighted_x = 0, overhead = 0;
    int start_mode = 0, end_mode = 2;
};

// Per-frame statistics of the first pass of two-pass VBR and the bit allocation made from them.
class RCProfile {
public:
    explicit RCProfile(const Sequence& sequence);
    // For tests and tools: a profile of a given shape without a sequence.
    RCProfile(int frameCount, float picRate, int avgRate, int maxRate, int vbvSize, int scaleMode);
    virtual ~RCProfile() = default;

    // pass: 1 or 2; the first pass also records the picture's type, duration and marks.
    void record_frame_info(const Picture& picture, int pass);
    void VBRBitAllocation();

    void VBRCollectStat();
    int GetModelR(VBRFrameInfo* f);
    int BoundQuant(VBRFrameInfo* f);
    int VBRSimulateVBV(VBRClipInfo* clip, VBRFrameInfo** frames);
    int VBRClassifyClip(VBRClipInfo** clips, VBRFrameInfo** frames, int parent, int firstNew);
    void VBRAllocFixedQuant(int firstClip, int endClip, float q);
    float VBRAllocFixedBudget(int firstClip, int endClip, float budget, float q);
    float VBRMoveBitsAround(int firstClip, int endClip);
    float VBRAllocOverflowBits(int firstClip, int endClip, float extra);
    void ScaleBitAllocation();

    std::vector<VBRFrameInfo> frames;
    std::vector<VBRClipInfo> clips;
    int frame_count;
    float pic_rate;
    int avg_rate, max_rate, scale_mode, vbv_size, vbv_start, vbv_floor = 18350;
    float overhead_total = 0, weighted_x = 0, cur_quant = 2, bytes_per_frame;
    float k_p = 1.1f, k_b = 1.2f; // B pictures: 1.2 (1.5 starved them against I and P)
    int rounds = 0; // allocation rounds of the last VBRBitAllocation

private:
    double freeTargetSum(int firstClip, int endClip) const;
    void rescaleFree(int firstClip, int endClip, double budget);
    float budgetSearch(int firstClip, int endClip, double budget, float q);
};

class SequenceRC_VBR2_Pass1 : public SequenceRC_VBR1 {
public:
    explicit SequenceRC_VBR2_Pass1(const Sequence& sequence);
    void end_picture_commit(Picture& picture) override;

private:
    RCProfile* profile;
};

class SequenceRC_VBR2_Pass2 : public RateControl {
public:
    explicit SequenceRC_VBR2_Pass2(const Sequence& sequence);

    void begin_gop(Gop& gop) override;
    bool end_gop(Gop& gop) override;
    float begin_picture(Picture& picture) override;
    bool end_picture_check(Picture& picture, int& stuffingBits) override;
    void end_picture_commit(Picture& picture) override;

    int fullness() const { return vbv_fullness; }

private:
    // Buffer state at a picture's first attempt; every re-code of the picture starts from it again.
    struct P2FrameRec {
        int vbv_fullness = 0;
        double last_ref_duration = 0;
    };
    void save_p2state_frame(P2FrameRec& r) const;
    void restore_p2state_frame(const P2FrameRec& r);
    struct P2GOPRec {
        int vbv_fullness = 0;
        double last_ref_duration = 0, planned_sum = 0, bits_sum = 0, bank[4] = {};
        float w_a[3][2] = {}, w_b[3][2] = {}, x_est[3] = {}, x_est2[3] = {}, q_avg[3] = {};
        int last_idx[3] = {};
        bool have_last[3] = {};
        int below_floor = 0, vbv_rising = 1;
    };
    void save_p2state_gop(P2GOPRec& r) const;
    void restore_p2state_gop(const P2GOPRec& r);
    bool VBRModelTest(const VBRFrameInfo& f) const;
    bool VBRSceneChange(int c, int index) const;
    float VBRGetModelQ(float X, double T, float O, int c) const;
    int gopPosition(const Picture& picture) const;

    bool gop_rate_check;
    RCProfile* profile;
    int vbv_buffer_size;
    double avg_bit_rate, max_bit_rate, picture_rate;
    int vbv_fullness, gop_attempt = 0;
    P2FrameRec frame_save;
    P2GOPRec gop_save;
    float gop_ratio = 0.1f;
    int n_p, n_b;
    float q_cur = 8;
    double planned_sum = 0, bits_sum = 0;
    int vbv_retries = 0;
    double bank[4] = {}, bank_cap[4] = {};
    float q_avg[3] = {8, 8, 12};
    int vbv_rising = 1, vbv_floor = 18350, below_floor = 0, underflow = 0;
    float w_a[3][2], w_b[3][2], x_est[3] = {}, x_est2[3] = {};
    int last_idx[3] = {};
    bool have_last[3] = {};
    double stored_target_cur = 0;
    unsigned gopFirst_ = 0;
    std::vector<double> storedTarget_;
    std::vector<float> storedQuant_;
};

} // namespace M2V
