// The driver behind the facade: passes, GOP decisions, headers, retries and the hand-over to the client.
#pragma once

#include "M2V/Bitstream.h"
#include "M2V/Encoder.h"
#include "M2V/Gop.h"
#include "M2V/Sequence.h"
#include "M2V/SourceBuffer.h"

#include <memory>

namespace M2V {

class SourceQueue;
class PictureEncoder;
class IndexInfoCollector;

class EncoderImpl {
public:
    EncoderImpl(EncoderClient& client, const EncoderParamsImpl& settings);
    ~EncoderImpl();

    void begin_pass(WhichPass pass, long expectedFrames);
    void enqueue_frame(const SourceFrame& frame);
    int flush_frames();
    void end_pass();
    int encode_single_progressive_frame(const SourceFrame& frame, unsigned long maxBytes);

    GopPattern decide_gop_pattern(bool& markerHit);

    const Sequence& sequence() const { return sequence_; }
    // The last reference picture's reconstruction, for tools and tests that compare with a decoder.
    // Called from writeEncodedData, it is the GOP just handed over.
    const Gop* currentGop() const { return currentGop_; }
    // The GOP whose pictures are being coded (every attempt at it), for tests that follow the attempts.
    const Gop* codingGop() const { return codingGop_; }
    int threadCount() const;

private:
    void encode_gop();
    void gop_retry_loop(Gop& gop);

    EncoderClient& client_;
    Sequence sequence_;
    Bitstream<WriteBits> bitstream_;
    std::unique_ptr<SourceQueue> queue_;
    std::unique_ptr<PictureEncoder> pictureEncoder_;
    size_t markerCursor_ = 0;
    std::unique_ptr<IndexInfoCollector> collector_;
    int fadeCarry_ = 0;
    FrameStats statsCarry_;
    const Gop* currentGop_ = nullptr;
    const Gop* codingGop_ = nullptr;
};

} // namespace M2V
