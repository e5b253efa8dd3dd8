// Constrained constant bit rate (rate-control mode 5): CBR with the buffer fullness pinned at both ends of
// the pass, so that separately coded segments can follow each other in one decoder buffer. The pictures
// of the pass (or of its last two seconds) get planned bits, the plan is adjusted as pictures begin, and a
// picture that misses its bits is steered at macroblock level.
#pragma once

#include "M2V/MacroblockControl.h"
#include "M2V/RateControl.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace M2V {

namespace ccbr {

// One picture of the pass, as planned and as committed.
struct CBRFrameInfo {
    int32_t index = 0;
    int8_t pclass = 0; // 1 I, 2 P, 3 B, 4 leading B (backward-only B of a closed BBI GOP)
    float quant = 0;
    float duration = 0;
    int8_t fade = 0, scene_change = 0, still = 0;
    float activity = 0, activity_done = 0;
    int32_t bits = 0, overhead_bits = 0;
    float complexity = 0;
    bool vbv_retry = false;
    float planned_bits = 0;
    float alloc_error = 0;
    int32_t planned_fullness = 0;
};

// The constant-bit-rate control the constrained mode builds on: an exact model of the decoder's buffer,
// vbv_delay for every picture, re-coding of a picture that would drain the buffer, zero stuffing where it
// would overflow, and per-class complexity records that turn a bit target into a quantiser.
class CBRModel : public RateControl {
public:
    CBRModel(const Sequence& sequence, size_t records);

    void begin_gop(Gop& gop) override;
    bool end_gop(Gop& gop) override;
    int calc_vbv_delay(const Picture& picture) override;
    float begin_picture(Picture& picture) override;
    int begin_macroblock(const Picture& picture, int mbIndex, int meanActivity, int activity) override;
    bool end_picture_check(Picture& picture, int& stuffingBits) override;
    void end_picture_commit(Picture& picture) override;

    int32_t fullness() const { return vbv_fullness; }
    int32_t bufferSize() const { return vbv_buffer_size; }
    int32_t lowBound() const { return vbv_low; }
    int32_t highBound() const { return vbv_high; }
    float targetBits() const { return target_bits; }

protected:
    // Class and record fields of the picture (steps 2 and 3 of begin_picture).
    CBRFrameInfo& init_pict(Picture& picture);
    float alloc_frame_bits(CBRFrameInfo& record, float activity);
    // Quantiser predictions from the last records of each class (b, c, d, e: I, B, P, leading-B quant).
    float predict_quant(const CBRFrameInfo& record, float target);
    float init_pict_first(const CBRFrameInfo& record, float target);
    float init_pict_still(const CBRFrameInfo& record, float b, float c, float d, float e);
    float init_pict_normal(const CBRFrameInfo& record, float target, float b, float c, float d, float e);
    float init_pict_fade(const CBRFrameInfo& record, float target, float b, float c, float d, float e);
    float round_quant(float q) const;
    bool scene_change_in_range(const CBRFrameInfo* last, const CBRFrameInfo* current) const;
    bool all_classes() const;
    float model_quant(int pclass, const CBRFrameInfo& current, float target, bool& usable) const;
    void set_scale(Picture& picture, float q) const;
    CBRFrameInfo& record(uint32_t codedNumber) { return frame_infos[codedNumber % frame_infos.size()]; }
    size_t slot(const CBRFrameInfo* r) const { return size_t(r - frame_infos.data()); }

    int32_t vbv_buffer_size, vbv_start;
    int32_t gop_length, ref_distance, bit_rate;
    float pic_rate, bits_per_picture, min_target;
    int32_t vbv_low, vbv_high, vbv_fullness;
    int32_t vbv_state = 0;
    int64_t bits_spent = 0, bits_targeted = 0;
    std::vector<CBRFrameInfo> frame_infos;
    CBRFrameInfo* last_info[4] = {};
    float weights[4][2];
    float complexity_est[4];
    float avg_quant[4] = {};
    bool has_leading_b = false;
    int32_t gop_pictures, p_left = 0, b_left = 0, leading_b_left = 0, gop_pic_counter = 0;
    int32_t stuffing_bits = 0;
    bool fallback_quant = false;
    int32_t picture_class = 1;
    float target_bits = 0, retry_quant = 0;
    int32_t vbv_violation = 0;
    int32_t prev_header_bytes = 0, prev_bytes = 0, prev_prev_bytes = 0, prev_vbv_delay = 0;
    // The vbv_delay carried unrounded between pictures: chaining the truncated field values would drift
    // by up to a tick per picture from the real decode times.
    double exact_delay = 0;
    bool first_delay = true;
};

struct CBRClipInfo {
    int32_t first = 0, last = 0;
    float budget = 0;
    int32_t start_fullness = 0;
};

} // namespace ccbr

class SequenceRC_CCBR : public ccbr::CBRModel {
public:
    explicit SequenceRC_CCBR(const Sequence& sequence);
    ~SequenceRC_CCBR() override;

    void begin_gop(Gop& gop) override;
    float begin_picture(Picture& picture) override;
    int begin_macroblock(const Picture& picture, int mbIndex, int meanActivity, int activity) override;
    void end_macroblock(const Picture& picture, int mbIndex, int bits, int coefficientBits, int quant) override;
    bool end_picture_check(Picture& picture, int& stuffingBits) override;
    void end_picture_commit(Picture& picture) override;

    bool longSequence() const { return long_sequence; }
    bool endConstrained() const { return end_constrained; }
    int32_t endFullness() const { return end_fullness; }
    const std::vector<ccbr::CBRClipInfo>& clips() const { return clips_; }
    const ccbr::CBRFrameInfo& frameInfo(int codedNumber) const { return frame_infos[size_t(codedNumber) % frame_infos.size()]; }
    const MacroblockControl& macroblockControl() const { return *mbControl_; }

private:
    void ccbr_init();
    void seq_frame_info_init();
    void seq_frame_info_init_one_gop(int count, int spacing, int type, int first);
    void bit_alloc();
    bool clip_vbv_simulation(size_t clip);
    void set_pict(Picture& picture);
    bool online_alloc(int codedNumber, float change);
    long start_check_vbv(long bits, float duration) const;
    float init_pict_get_quant(Picture& picture);

    int32_t planned_frames;
    bool long_sequence;
    int32_t gop_first = 0;
    std::vector<ccbr::CBRClipInfo> clips_;
    bool end_constrained = false;
    int32_t end_fullness;
    int32_t plan_low = 0, plan_high = 0;
    int32_t planned_count[4] = {}; // I, P, B, leading B
    float remaining_budget = 0;
    int32_t tolerance_mode = 0;
    float class_weights[4];
    bool standard_ratios;
    std::unique_ptr<MacroblockControl> mbControl_;
};

// Bytes written before the first picture's data: sequence header (with its matrices), extensions, GOP
// header and picture start code.
int estimate_bytes_through_first_picture_start_code(const Sequence& sequence);

} // namespace M2V
