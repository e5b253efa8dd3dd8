// Source filters that play audio files straight from disk, each streaming on its pin's worker
// thread into "Output": a raw AC-3 elementary stream (one sample per syncframe, in stream byte
// order), an AIFF file (PCM in chunks of 1,024 sample frames, with seeking in 27 MHz ticks) and
// headerless PCM (chunks of 1,024 sample frames, described by the configuration).
#pragma once

#include "DVDUtils/MediaPipeline/MPLFile.h"
#include "DVDUtils/MediaPipeline/MPLFilter.h"
#include "DVDUtils/MediaPipeline/MPLMediaSample.h"

#include <functional>
#include <memory>
#include <string>

// What the three pins share: the open file, the pool, and the worker that streams from activation on
// (request 1 streams, 0 stops streaming, 2 ends the thread).
class MPLAudioFileSourcePin : public MPLOutputPin, public MPLWorkerThread {
public:
    enum : unsigned long { kRequestStop = 0, kRequestStream = 1, kRequestExit = 2 };

    explicit MPLAudioFileSourcePin(MPLiFilter* owner) : MPLOutputPin(owner) {}
    ~MPLAudioFileSourcePin() override;

    // Opens the file for reading; 0 or the open error.
    virtual int setFileName(const std::string& name);
    int activate() override;
    int deactivate() override;
    int run(const MPLTimeValue&) override { return 0; }
    const std::string& fileName() const { return m_fileName; }

protected:
    int threadProc() override;
    // Streams until the file ends, a sample is refused or a request is pending.
    virtual void process() = 0;
    // Connects with a pool of (16, bufferSize, 0, align) for `format`.
    int connectWithPool(MPLiInputPin* input, const MPLParams& format, uint32_t bufferSize, uint32_t align);
    // Fills `sample` with up to `size` bytes from the file, zeroing what the file does not give;
    // the number of bytes read.
    uint32_t readInto(MPLiMediaSample* sample, uint32_t size);
    // Streams the file in samples of `size` bytes (the last one padded with silence): true when the
    // file ended, false for a pending request, a refused sample or a pool that gives none. `stamp`
    // sets each sample's properties from the bytes read and the file offset they came from.
    using ChunkStamp = std::function<void(MPLiMediaSample* sample, uint32_t count, uint64_t offset)>;
    bool streamChunks(uint32_t size, const ChunkStamp& stamp);
    // One line on the standard error stream that names the file and the byte offset.
    void report(const char* what, uint64_t offset) const;

    std::unique_ptr<MPLFile> m_file;
    MPLMediaSampleAllocator* m_allocator = nullptr;
    std::string m_fileName;
    MPLTimeValue m_startTime;
    uint32_t m_bitsPerSample = 0;
    uint32_t m_channels = 0;
};

class AIFFFileSourceOutputPin : public MPLAudioFileSourcePin {
public:
    explicit AIFFFileSourceOutputPin(MPLiFilter* owner) : MPLAudioFileSourcePin(owner) {}

    // Opens the file and reads its header; -1 (file closed) for a header that breaks a rule.
    int setFileName(const std::string& name) override;
    int connect(MPLiInputPin* input) override;
    int activate() override;
    int deactivate() override;
    uint64_t getDuration(EMPLTimeFormat format) const;
    // Only 27 MHz ticks; -1 otherwise.
    int setPositions(int64_t position, EMPLTimeFormat format);

    double sampleRate() const { return m_sampleRate; }
    uint32_t frameCount() const { return m_frames; }
    uint64_t dataStart() const { return m_dataStart; }
    uint64_t positionInFrames() const { return m_position; }
    uint32_t chunkBytes() const { return 1024 * m_channels * m_bitsPerSample / 8; }

    // The IEEE 754 80-bit extended number at `bytes` (big-endian) as a double.
    static double extendedToDouble(const uint8_t bytes[10]);

protected:
    void process() override;

private:
    int parseHeader();

    double m_sampleRate = 0;
    uint32_t m_frames = 0;
    uint64_t m_dataStart = 0;
    uint64_t m_position = 0;
    bool m_discontinuity = true;
    MPLMutexObj m_seekLock; // one seek at a time, and none against activation
    bool m_active = false;
};

class AC3FileSourceOutputPin : public MPLAudioFileSourcePin {
public:
    explicit AC3FileSourceOutputPin(MPLiFilter* owner) : MPLAudioFileSourcePin(owner) {}
    int connect(MPLiInputPin* input) override;

protected:
    void process() override;

private:
    uint64_t m_framesRead = 0;
};

class PCMFileSourceOutputPin : public MPLAudioFileSourcePin {
public:
    explicit PCMFileSourceOutputPin(MPLiFilter* owner) : MPLAudioFileSourcePin(owner) {}
    int connect(MPLiInputPin* input) override;

protected:
    void process() override;
};

// The filter part the three share: "fileName" (and what a subclass requires), one pin as "Output".
class MPLAudioFileSourceFilter : public MPLFilter {
public:
    ~MPLAudioFileSourceFilter() override;
    int onConfigure(const MPLParams& params) override;
    MPLAudioFileSourcePin* outputPin() const { return m_outputPin; }

protected:
    virtual MPLAudioFileSourcePin* makePin() = 0;
    virtual bool hasRequiredKeys(const MPLParams&) const { return true; }

    MPLAudioFileSourcePin* m_outputPin = nullptr;
};

class AC3FileSourceFilter : public MPLAudioFileSourceFilter {
protected:
    MPLAudioFileSourcePin* makePin() override { return new AC3FileSourceOutputPin(this); }
};

class PCMFileSourceFilter : public MPLAudioFileSourceFilter {
protected:
    MPLAudioFileSourcePin* makePin() override { return new PCMFileSourceOutputPin(this); }
    bool hasRequiredKeys(const MPLParams& params) const override;
};

class AIFFFileSourceFilter : public MPLAudioFileSourceFilter, public MPLiMediaSeeking {
public:
    int setTimeFormat(EMPLTimeFormat format) override;
    EMPLTimeFormat getTimeFormat() const override { return m_timeFormat; }
    uint64_t getDuration() const override;
    int setPositions(int64_t current, uint32_t currentFlags, int64_t stop, uint32_t stopFlags) override;
    void getPositions(uint64_t& current, uint64_t& stop) const override;
    int setPlaybackRate(double rate) override { return rate == 1.0 ? 0 : -1; }
    double getPlaybackRate() const override { return 1.0; }

protected:
    MPLAudioFileSourcePin* makePin() override { return new AIFFFileSourceOutputPin(this); }

private:
    AIFFFileSourceOutputPin* pin() const { return static_cast<AIFFFileSourceOutputPin*>(m_outputPin); }
    EMPLTimeFormat m_timeFormat = kMPLTimeFormat27MHz;
};
