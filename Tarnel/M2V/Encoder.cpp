#include "M2V/Encoder.h"

#include "M2V/EncoderImpl.h"
#include "M2V/EncoderParams.h"

#include <cstdarg>
#include <cstdio>

namespace M2V {

void EncoderClient::logMessage(int, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

unsigned GOPIndexInfo::sequenceHdrSize() const
{
    switch ((word() >> 16) & 3) {
    case 1: return 12;
    case 2: return 76;
    case 3: return 140;
    default: return 0;
    }
}

Encoder::Encoder(EncoderClient& client, const EncoderParams& params) : impl_(nullptr)
{
    impl_ = new EncoderImpl(client, params.impl());
}

Encoder::~Encoder() { delete impl_; }

const char* Encoder::version() { return "527"; }

void Encoder::beginPass(WhichPass pass, long frameCount) { impl_->begin_pass(pass, frameCount); }
void Encoder::encodeFrame(const SourceFrame& frame) { impl_->enqueue_frame(frame); }
int Encoder::flushFrames() { return impl_->flush_frames(); }
void Encoder::endPass() { impl_->end_pass(); }
void Encoder::saveState(StateDictionary*) {}
void Encoder::restoreState(const StateDictionary*) {}
int Encoder::encodeSingleProgressiveFrame(const SourceFrame& frame, unsigned long maxBytes)
{
    return impl_->encode_single_progressive_frame(frame, maxBytes);
}

} // namespace M2V
