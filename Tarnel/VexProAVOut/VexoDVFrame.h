// DV frame output: the program's own picture and sound put into each outgoing DV frame at the last
// moment. `VexoDVFrameMinder` reads the type of one DV frame (consumer DV, DVCPRO 25/50/HD; 525/60 or
// 625/50) and writes or reads its audio: the audio DIF blocks with the IEC 61834 sample shuffle, the
// AAUX source and source-control packs, 16-bit words and the 12-bit non-linear code. `VexoDVOutput`
// is the one process-wide frame filler behind the C entry points; a frame writer hands each outgoing
// frame to `VexoDVHandleWrite` before it transmits it.
#pragma once

#include "VexoAudioBuffer.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

enum DVSampleRate { kDVSampleRate32k = 0, kDVSampleRate44k = 1, kDVSampleRate48k = 2 };

class VexoDVFrameMinder {
public:
    enum DVType { kConsumerDV = 0, kDVCPRO25 = 1, kDVCPRO50 = 2, kDVCPROHD = 3 };
    static constexpr size_t kBlockSizeNTSC = 120000;
    static constexpr size_t kBlockSizePAL = 144000;

    // `length` is the bytes the caller's frame holds: every operation that would reach past it is
    // refused with the assertion message. A frame too short to carry its header reads as consumer NTSC
    // and refuses every access.
    VexoDVFrameMinder(uint8_t* frame, size_t length);

    static size_t InferFrameInfo(const uint8_t* frame, DVType& type, bool& isNTSC);
    static size_t InferFrameSize(const uint8_t* frame);

    DVType type() const { return type_; }
    bool isNTSC() const { return isNTSC_; }
    size_t frameSize() const { return frameSize_; }

    // Samples for this frame; advances the NTSC sequence position.
    uint32_t GetNumSampleFrames(DVSampleRate rate, uint16_t& position) const;
    static uint32_t GetMaxSampleFrames(DVSampleRate rate, bool isNTSC);
    void SetupAudioParameters(DVSampleRate rate, int bits, int channels, uint32_t samples);
    // Samples are interleaved 16-bit words, most significant byte first, `channels` words per sample frame.
    void PackAudio(const void* samples, int bits, int channels, uint32_t count);
    void PackSilentAudio(int bits, int channels, uint32_t count);
    void PackSilentAudioSingleFrame2Channel16Bit(uint8_t* blockStart, uint32_t count);
    // The reverse of packing, into `channels` words per sample frame; false when refused.
    bool ExtractAudio(void* samples, int bits, int channels, uint32_t count);
    bool GetAudioParameters(DVSampleRate& rate, int& bits, int& channels, uint32_t& samples) const;
    int32_t GetFrameNumber();
    const uint8_t* FindFirstTimeCodePack() const;
    static int32_t SubtractDropFrameAdjustment(int32_t count);

    static int16_t ConvertTo12Bit(int16_t sample);
    static int16_t ConvertFrom12Bit(int16_t code);
    static void ConvertSamplesTo12BitCombined(int16_t a, int16_t b, uint8_t out[3]);
    static void ExtractSamplesFrom12BitCombined(int16_t& a, int16_t& b, const uint8_t in[3]);

    // Byte offset of sample n within one block (16-bit or 12-bit positions), and how many there are.
    static uint32_t samplePosition(bool isNTSC, bool twelveBit, uint32_t n);
    static uint32_t samplePositions(bool isNTSC, bool twelveBit);

private:
    size_t blockSize() const { return isNTSC_ ? kBlockSizeNTSC : kBlockSizePAL; }
    int blockCount() const { return type_ == kDVCPROHD ? 4 : type_ == kDVCPRO50 ? 2 : 1; }
    bool blocksFit(int blocks, const char* what) const;
    uint32_t positionsFor(uint32_t count, bool twelveBit) const;

    uint8_t* frame_;
    size_t length_;
    DVType type_ = kConsumerDV;
    bool isNTSC_ = true;
    size_t frameSize_ = 0;
    int32_t frameNumber_ = -1;
};

// A recursive lock with a condition; waits run on the monotonic clock.
class VexoSynchronizable {
public:
    virtual ~VexoSynchronizable() = default;
    void Lock();
    void Unlock();
    bool Wait();
    // False at once for a negative duration, false when the wait timed out.
    bool Wait(int64_t nanoseconds);
    bool WaitUntil(uint64_t absoluteNanoseconds);
    void Notify() { condition_.notify_one(); }
    void NotifyAll() { condition_.notify_all(); }

private:
    std::mutex mutex_;
    std::condition_variable condition_;
    // Read without the mutex by the recursion test, so atomic.
    std::atomic<std::thread::id> owner_;
    int count_ = 0;
};

using VexoDVPullCallback = long (*)(void* frame, unsigned long frameLength, VexoAudioBufferList* audio,
                                    unsigned long sampleCount);

class VexoDVOutput {
public:
    VexoDVOutput(size_t audioBufferSize, VexoDVPullCallback callback);
    ~VexoDVOutput();
    VexoDVOutput(const VexoDVOutput&) = delete;
    VexoDVOutput& operator=(const VexoDVOutput&) = delete;

    static int SetAudioFormat(uint32_t rate, int bits, int channels);
    // The byte size of the registered pull's audio buffer; 0 while no pull is registered.
    static size_t AudioBufferSize();
    long ReplaceFrame(uint8_t* frame, size_t length);
    static long FillFrame(uint8_t* frame, size_t length);

private:
    VexoDVPullCallback callback_;
    VexoAudioBufferList audio_;
    uint16_t sequencePosition_ = 0;
};

extern "C" {
int VexoDVSetAudioFormat(uint32_t rate, int bits, int channels);
int VexoDVSetPullCallback(VexoDVPullCallback callback, unsigned long audioBufferSize);
unsigned long VexoDVFramesProcessed();
int IDHLoad();
// The write hook: a frame of one of the six DV frame sizes is filled (and counted) before it goes out;
// any other byte count passes untouched. A non-zero result refuses the write with that status.
long VexoDVHandleWrite(void* buffer, unsigned long byteCount);
}
