// Constrained constant bit rate (rate-control mode 5): CBR with the buffer fullness pinned at both ends of
// the pass, so that separately coded segments can follow each other in one decoder buffer. The pictures
// of the pass (or of its last two seconds) get planned bits, the plan is adjusted as pictures begin, and a
// picture that misses its bits is steered at macroblock level.
#pragma once

#include "M2V/MacroblockControl.h"
#include "M2V/RateControlCBR.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace M2V {

// A run of planned pictures from one I picture up to the next.
struct CBRClipInfo {
    int32_t first = 0, last = 0;
    float budget = 0;
    int32_t start_fullness = 0;
};

class SequenceRC_CCBR : public SequenceRC_CBR {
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
    const std::vector<CBRClipInfo>& clips() const { return clips_; }
    const CBRFrameInfo& frameInfo(int codedNumber) const { return frame_infos[size_t(codedNumber) % frame_infos.size()]; }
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
    std::vector<CBRClipInfo> clips_;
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
