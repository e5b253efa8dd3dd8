// Constant bit rate (rate-control mode 4), and the core the constrained mode builds on: an exact model of
// the decoder's buffer (it fills at the bit rate, each picture leaves it at its decode time), vbv_delay for
// every picture, re-coding of a picture that would drain the buffer below 10 %, zero stuffing where it would
// leave it above 90 %, and per-class complexity records that turn a bit target into a quantiser. Pictures
// fall in four classes: I, P, B and the leading B pictures of a GOP that starts with them (predicted
// backward only).
#pragma once

#include "M2V/RateControl.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace M2V {

// One picture in the record table, as begun, committed and (constrained mode) planned.
struct CBRFrameInfo {
    int index = -1; // coded-order index; -1 until a picture has begun on the record
    int8_t pclass = 0; // 1 I, 2 P, 3 B, 4 leading B
    float quant = 0, duration = 0;
    int8_t fade = 0, scene_change = 0, still = 0;
    float activity = 0, activity_done = 0;
    int bits = 0, overhead_bits = 0;
    float complexity = 0;
    bool vbv_retry = false;
    float planned_bits = 0; // constrained mode only
    float alloc_error = 0;
    int planned_fullness = 0; // constrained mode only: simulated fullness before the picture
};

class SequenceRC_CBR : public RateControl {
public:
    // records: size of the picture-record table, indexed by coded-order index modulo its size.
    explicit SequenceRC_CBR(const Sequence& sequence, size_t records = 32);

    void begin_gop(Gop& gop) override;
    bool end_gop(Gop& gop) override;
    int calc_vbv_delay(const Picture& picture) override;
    float begin_picture(Picture& picture) override;
    int begin_macroblock(const Picture& picture, int mbIndex, int meanActivity, int activity) override;
    bool end_picture_check(Picture& picture, int& stuffingBits) override;
    void end_picture_commit(Picture& picture) override;

    int fullness() const { return int(vbv_fullness); }
    int bufferSize() const { return int(size_); }
    int lowBound() const { return int(vbv_low); }
    int highBound() const { return int(vbv_high); }
    double targetBits() const { return target_bits; }
    // The complexity model of class 1..4 (I, P, B, leading B): the weight of a new picture's complexity,
    // that of the running estimate, the estimate, and the class's last committed record (index -1: none).
    float newComplexityWeight(int pclass) const { return weights[pclass - 1][0]; }
    float estimateWeight(int pclass) const { return weights[pclass - 1][1]; }
    float complexityEstimate(int pclass) const { return complexity_est[pclass - 1]; }
    const CBRFrameInfo& lastRecord(int pclass) const { return last_[pclass - 1]; }
    int currentClass() const { return picture_class; }

protected:
    // Class of the picture and the record fields known when it begins; makes the record current.
    CBRFrameInfo& init_pict(Picture& picture);
    double alloc_frame_bits(const CBRFrameInfo& rec, float activity, const Picture& picture);
    // Quantiser for a bit target from the last records of each class.
    double predict_quant(const CBRFrameInfo& rec, double target);
    double init_pict_first(const CBRFrameInfo& rec, double target);
    double init_pict_still(const CBRFrameInfo& rec, double b, double c, double d, double e) const;
    double init_pict_normal(const CBRFrameInfo& rec, double target, double b, double c, double d, double e);
    double init_pict_fade(const CBRFrameInfo& rec, double target, double b, double c, double d, double e);
    // A whole quantiser in 1..112, pulled towards the class's last one when it would fall to half of it.
    float finish_quant(double q) const;
    void set_scale(Picture& picture, float q) const;
    bool autoScale() const;
    bool allClasses() const;
    static bool usable(const CBRFrameInfo& r);
    bool scene_change_in_range(int from, int to) const;
    double model_x(int k) const;
    double model_q(int k, double target) const;
    // What the prediction rules ask of the class's last record: a scene change since it, a model too
    // dominated by overhead to use, its overhead bits, and the model quantiser for the target.
    struct ClassModel {
        bool sceneChange, unusable;
        double overhead, quant;
    };
    ClassModel class_model(const CBRFrameInfo& rec, double target) const;
    // Activity of an I picture against the last one, within 0.8..1.5.
    double activity_ratio(const CBRFrameInfo& rec) const;
    CBRFrameInfo& record(int64_t codedNumber) { return frame_infos[size_t(codedNumber) % frame_infos.size()]; }

    double size_;
    int gop_length, ref_distance;
    double bit_rate, pic_rate, bits_per_picture, min_target, vbv_low, vbv_high, vbv_fullness;
    int vbv_state = 0;
    int64_t bits_spent = 0, bits_targeted = 0;
    std::vector<CBRFrameInfo> frame_infos;
    CBRFrameInfo last_[4]; // copies of the last committed record of each class; index -1 when none
    CBRFrameInfo* cur_ = nullptr;
    float weights[4][2];
    float complexity_est[4];
    float avg_quant[4] = {};
    bool has_leading_b = false;
    int gop_pictures, p_left = 0, b_left = 0, leading_b_left = 0, gop_pic_counter = 0;
    int stuffing_bits = 0;
    bool fallback_quant = false;
    int picture_class = 1;
    double target_bits = 0;
    float retry_quant = 8;
    // Running sum of buffer violations (underflow subtracts, overflow adds); the constrained mode keeps
    // the picture's bit target in it.
    int vbv_violation = 0;
    int prev_header_bytes = 0, prev_bytes = 0, prev_prev_bytes = 0;
    double exactDelay_ = 0, prevDuration_ = 0;
    bool havePrevious_ = false, hdv_ = false;
};

} // namespace M2V
