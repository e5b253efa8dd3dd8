#include "VexoAudioBuffer.h"

#include "VexoLog.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

VexoAudioBuffer::Ptr VexoAudioBuffer::audioBufferForFormat(const VexoAudioFormat& format, uint32_t maxSamples)
{
    Ptr buffer(new (std::nothrow) VexoAudioBuffer);
    if (!buffer)
        return nullptr;
    buffer->format_ = format;
    const uint32_t streams = buffer->numberChannelStreams();
    const uint64_t bytes = buffer->framesToBytes(maxSamples);
    if (bytes > UINT32_MAX) {
        vexoLog(0, "VexoAudioBuffer initAudioBufferForFormat: failed to malloc AudioBuffer data of size %llu.",
                static_cast<unsigned long long>(bytes));
        return nullptr;
    }
    try {
        buffer->list_.buffers.resize(streams);
    } catch (const std::bad_alloc&) {
        vexoLog(0, "VexoAudioBuffer initAudioBufferForFormat: failed to malloc AudioBufferList of size %u.", 4 + 12 * streams);
        return nullptr;
    }
    for (VexoAudioBufferData& data : buffer->list_.buffers) {
        data.numberChannels = buffer->numberInterleavedChannels();
        data.dataByteSize = uint32_t(bytes);
        data.data = std::calloc(std::max<size_t>(bytes, 1), 1);
        if (!data.data) {
            vexoLog(0, "VexoAudioBuffer initAudioBufferForFormat: failed to malloc AudioBuffer data of size %u.", uint32_t(bytes));
            return nullptr; // the destructor frees the blocks already made
        }
    }
    buffer->samplesThisVideoFrame_ = maxSamples;
    return buffer;
}

VexoAudioBuffer::~VexoAudioBuffer()
{
    for (VexoAudioBufferData& data : list_.buffers)
        std::free(data.data);
}

uint32_t VexoAudioBuffer::sampleWordSize() const
{
    const uint32_t channels = numberInterleavedChannels();
    return format_.bytesPerFrame == 0 || channels == 0 ? 0 : format_.bytesPerFrame / channels;
}

void VexoAudioBuffer::prepareForNextVideoFrameWithSampleCount(uint32_t count)
{
    const uint64_t capacity = list_.buffers.empty() ? 0 : bytesToFrames(list_.buffers[0].dataByteSize);
    if (count <= capacity)
        samplesThisVideoFrame_ = count;
    else
        vexoLog(0, "VexoAudioBuffer prepareForNextVideoFrameWithSampleCount: attempted to set samples for this frame to %u, which is larger than the buffer size of %llu samples.",
                count, static_cast<unsigned long long>(capacity));
    bufferIsSilent_ = false;
    nextSampleToOutput_ = 0;
}

void VexoAudioBuffer::copyNextToExternalBufferList(VexoAudioBufferList& target, uint32_t targetStart, uint32_t count,
                                                   uint32_t* copied)
{
    const uint32_t left = samplesThisVideoFrame_ > nextSampleToOutput_ ? samplesThisVideoFrame_ - nextSampleToOutput_ : 0;
    const uint32_t c = std::min(left, count);
    if (copied)
        *copied = c;
    if (c == 0)
        return;
    const uint32_t from = nextSampleToOutput_;
    // Counted before the copy: a refused target must not stall the frame.
    nextSampleToOutput_ += c;
    if (target.buffers.size() != list_.buffers.size()) {
        vexoLog(0, "VexoAudioBuffer copyNextToExternalBufferList: source has %zu buffers while the target has %zu.  They need to match.",
                list_.buffers.size(), target.buffers.size());
        return;
    }
    const uint64_t offset = framesToBytes(targetStart);
    const uint64_t bytes = framesToBytes(c);
    // Every target buffer is checked, not only the first: a shorter later buffer must not be written past.
    for (const VexoAudioBufferData& out : target.buffers) {
        if (offset + bytes > out.dataByteSize || !out.data) {
            vexoLog(0, "VexoAudioBuffer copyNextToExternalBufferList: target buffer too small.  Requested %llu bytes starting at %llu, but only %u long.",
                    static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(offset), out.dataByteSize);
            return;
        }
    }
    if (bufferIsSilent_ && !(format_.formatFlags & (VexoAudioFormat::kFlagIsFloat | VexoAudioFormat::kFlagIsSignedInteger)))
        vexoLog(0, "VexoAudioBuffer copyNextToExternalBufferList: Sending 0 for silence, which isn't right for unsigned format.");
    for (size_t i = 0; i < list_.buffers.size(); ++i) {
        uint8_t* destination = static_cast<uint8_t*>(target.buffers[i].data) + offset;
        if (bufferIsSilent_)
            std::memset(destination, 0, bytes);
        else
            std::memcpy(destination, static_cast<const uint8_t*>(list_.buffers[i].data) + framesToBytes(from), bytes);
    }
}

uint32_t VexoAudioBuffer::skipSamples(uint32_t count)
{
    const uint32_t left = samplesThisVideoFrame_ > nextSampleToOutput_ ? samplesThisVideoFrame_ - nextSampleToOutput_ : 0;
    const uint32_t c = std::min(left, count);
    nextSampleToOutput_ += c;
    return c;
}
