// Rate-control interface of the encoder. The fixed-quantiser control lives here; the bit-rate modes plug in
// through create().
#pragma once

#include <memory>

namespace M2V {

class Sequence;
class Picture;
class Gop;

// The nearest quantiser_scale value the stream can carry: even 2..62 (linear) or a value of the
// non-linear table 1..112.
int map_to_legal_quant(int qScaleType, float quant);

class RateControl {
public:
    static std::unique_ptr<RateControl> create(const Sequence& sequence);
    virtual ~RateControl() = default;

    virtual void begin_gop(Gop& gop) {}
    // True when the GOP must be coded again.
    virtual bool end_gop(Gop& gop) { return false; }
    // Seconds from this picture's decode to the next one's: a reference picture is decoded one reference
    // interval early, so it takes the display time of the previous reference picture.
    double calc_vbv_duration(const Picture& picture);
    virtual int calc_vbv_delay(const Picture& picture) { return 0xFFFF; }
    virtual float begin_picture(Picture& picture) = 0;
    // True when the picture must be coded again; stuffingBits may ask for stuffing after it.
    virtual bool end_picture_check(Picture& picture, int& stuffingBits) { return false; }
    virtual void end_picture_commit(Picture& picture) {}
    // Called from every slice job at once.
    virtual int begin_macroblock(const Picture& picture, int mbIndex, int meanActivity, int activity);
    virtual void end_macroblock(const Picture& picture, int mbIndex, int bits, int coefficientBits, int quant) {}

    double vbvStartFullness() const { return vbvStart_; }
    double vbvEndFullness() const { return vbvEnd_; }

protected:
    explicit RateControl(const Sequence& sequence) : sequence_(sequence) {}
    const Sequence& sequence_;
    double vbvStart_ = 0, vbvEnd_ = 0;
    double lastRefDuration_ = 0;
};

} // namespace M2V
