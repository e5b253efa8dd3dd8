// Codes one picture into the bit writer: headers, slice jobs on the worker pool, re-codes on request.
#pragma once

#include "M2V/Bitstream.h"
#include "M2V/BandRunner.h"

#include <memory>
#include <vector>

namespace M2V {

class Sequence;
class Picture;
class SliceEncoder;
class MotionEstimator;
class Quantizer;

// Also runs other work in bands on its worker threads (the source import).
class PictureEncoder final : public BandRunner {
public:
    explicit PictureEncoder(const Sequence& sequence);
    ~PictureEncoder();
    PictureEncoder(const PictureEncoder&) = delete;
    PictureEncoder& operator=(const PictureEncoder&) = delete;

    void encode(Picture& picture, Bitstream<WriteBits>& bitstream);
    // A pass starts without the coding history that the automatic scan follows (see scanFollowsCoding).
    void beginPass();
    void run_bands(int count, void (*body)(void* context, int k), void* context) override;

    const Sequence& sequence() const { return sequence_; }
    int threadCount() const;

private:
    struct Pool;
    const Sequence& sequence_;
    std::unique_ptr<SliceEncoder> ownSliceEncoder_;
    std::unique_ptr<Pool> pool_;
    std::vector<std::unique_ptr<Bitstream<WriteBits>>> extraWriters_;
    std::unique_ptr<MotionEstimator> motionEstimator_;
    // The quantiser of the last picture and what it was made from (its tables take a while to fill).
    const Quantizer& quantizerFor(const Picture& picture);
    std::unique_ptr<Quantizer> quantizer_;
    std::vector<uint8_t> quantizerKey_;
    // With the rate-distortion DCT decision in interlaced pictures and the automatic scan, the scan follows the
    // share of field DCT among the macroblocks coded recently (with coded blocks; each earlier picture counts
    // half as much as the one after it, so that a picture of a few coded macroblocks moves the share little),
    // not the source's interlace measure: that measure (about half the macroblocks of progressive and of
    // interlaced material alike "prefer" field blocks) chose the alternate scan for progressive material
    // coded as interlaced, where the decision itself codes 13-18 % of the macroblocks in field DCT (zigzag
    // gained 0.11 dB there before B pictures tried the skipped macroblock, 0.03 dB at the same rate after);
    // on interlaced material it codes 29-66 % in field DCT and keeps the alternate scan. Until a picture of
    // the pass is coded, the source's measure decides.
    bool scanFollowsCoding(const Picture& picture) const;
    double fieldDctRecent_ = 0, codedRecent_ = 0;
};

} // namespace M2V
