// The audio of one video frame for the professional video output, kept in buffer-list form (one
// interleaved buffer, or one buffer per channel) and handed out in pieces to the real-time audio
// callback. Filled by the device's data-pull thread, drained by the callback; no lock, no allocation
// after creation.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct VexoAudioFormat {
    static constexpr uint32_t kFormatLinearPCM = 0x6C70636D; // 'lpcm'
    static constexpr uint32_t kFlagIsFloat = 0x1;
    static constexpr uint32_t kFlagIsSignedInteger = 0x4;
    static constexpr uint32_t kFlagIsNonInterleaved = 0x20;

    double sampleRate = 0;
    uint32_t formatID = 0;
    uint32_t formatFlags = 0;
    uint32_t bytesPerPacket = 0;
    uint32_t framesPerPacket = 0;
    uint32_t bytesPerFrame = 0;
    uint32_t channelsPerFrame = 0;
    uint32_t bitsPerChannel = 0;
    uint32_t reserved = 0;
};

struct VexoAudioBufferData {
    uint32_t numberChannels = 0;
    uint32_t dataByteSize = 0;
    void* data = nullptr;
};

struct VexoAudioBufferList {
    std::vector<VexoAudioBufferData> buffers;
};

class VexoAudioBuffer {
public:
    using Ptr = std::shared_ptr<VexoAudioBuffer>;

    // None when the memory cannot be had.
    static Ptr audioBufferForFormat(const VexoAudioFormat& format, uint32_t maxSamples);
    ~VexoAudioBuffer();
    VexoAudioBuffer(const VexoAudioBuffer&) = delete;
    VexoAudioBuffer& operator=(const VexoAudioBuffer&) = delete;

    void prepareForNextVideoFrameWithSampleCount(uint32_t count);
    // Copies up to `count` of this frame's samples not yet handed out to sample `targetStart` of every
    // buffer of `target`; *copied is how many were counted as handed out (also when the copy is refused).
    void copyNextToExternalBufferList(VexoAudioBufferList& target, uint32_t targetStart, uint32_t count, uint32_t* copied);
    uint32_t skipSamples(uint32_t count);

    bool isPCM() const { return format_.formatID == VexoAudioFormat::kFormatLinearPCM; }
    bool isInterleaved() const { return !(isPCM() && (format_.formatFlags & VexoAudioFormat::kFlagIsNonInterleaved)); }
    uint32_t numberInterleavedChannels() const { return isInterleaved() ? format_.channelsPerFrame : 1; }
    uint32_t numberChannelStreams() const { return isInterleaved() ? 1 : format_.channelsPerFrame; }
    uint32_t numberChannels() const { return format_.channelsPerFrame; }
    uint32_t sampleWordSize() const;
    uint64_t framesToBytes(uint64_t frames) const { return frames * format_.bytesPerFrame; }
    uint64_t bytesToFrames(uint64_t bytes) const { return format_.bytesPerFrame ? bytes / format_.bytesPerFrame : 0; }

    VexoAudioBufferList& bufferList() { return list_; }
    const VexoAudioFormat& audioFormat() const { return format_; }
    uint32_t nextSampleToOutput() const { return nextSampleToOutput_; }
    uint32_t samplesThisVideoFrame() const { return samplesThisVideoFrame_; }
    bool bufferIsSilent() const { return bufferIsSilent_; }
    void setBufferIsSilent(bool silent) { bufferIsSilent_ = silent; }

private:
    VexoAudioBuffer() = default;

    VexoAudioFormat format_;
    VexoAudioBufferList list_;
    uint32_t nextSampleToOutput_ = 0;
    uint32_t samplesThisVideoFrame_ = 0;
    bool bufferIsSilent_ = false;
};
