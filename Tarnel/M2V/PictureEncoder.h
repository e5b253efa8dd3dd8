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
};

} // namespace M2V
