// Source filters over elementary video files: an MPEG-2 video stream cut into one sample per coded
// picture (with the headers in front of it), and a file of raw 4:2:0 frames, one frame per sample.
#pragma once

#include "MPLFile.h"
#include "MPLFilter.h"
#include "MPLMediaSample.h"

#include <functional>

// Gives a connected source pin its pool: a new allocator of (totalBuffers, bufferSize, prefixSize,
// align) handed to the input pin. On failure the connection is undone and no allocator is left.
int MPLConnectWithAllocator(MPLOutputPin& pin, MPLiInputPin* input, MPLMediaSampleAllocator*& allocator,
                            uint32_t totalBuffers, uint32_t bufferSize, uint32_t align);
// Begins a source pin's streaming: commits the pool and starts the worker. When either cannot be
// done the pool is decommitted again, so that the pin is left as it was, and -1 is returned.
int MPLStartSourceWorker(MPLWorkerThread& worker, MPLMediaSampleAllocator* allocator);
// Ends a source pin's streaming: the pool refuses first, so a worker waiting for a free sample
// wakes and takes the exit request; then the thread is closed and the pool freed once every
// sample is back. The worker's reply is returned.
int MPLStopSourceWorker(MPLWorkerThread& worker, MPLMediaSampleAllocator* allocator, unsigned long exitCode);
// Moves a source pin while it may stream: the input pin behind it flushes, a streaming worker
// (`streaming`) is stopped through its handshake around `move` and asked to stream again after the
// flush. Returns what `move` returned.
int MPLSeekSourceWorker(MPLOutputPin& pin, MPLWorkerThread& worker, bool streaming, unsigned long stopCode,
                        unsigned long streamCode, const std::function<int()>& move);
// Completes a source filter's configuration: when the pin's set-up gave 0 it is added through
// `add`; on any failure the pin is deleted and the error returned, otherwise `slot` takes it.
template <class Pin, class Add>
int MPLAdoptSourcePin(Pin* pin, int setupResult, Add add, Pin*& slot)
{
    const int result = setupResult != 0 ? setupResult : add(pin);
    if (result != 0) {
        delete pin;
        return result;
    }
    slot = pin;
    return 0;
}

class M2VFileSourceOutputPin : public MPLOutputPin, public MPLWorkerThread {
public:
    static constexpr uint32_t kBufferSize = 1048576;

    explicit M2VFileSourceOutputPin(MPLiFilter* owner) : MPLOutputPin(owner) {}
    ~M2VFileSourceOutputPin() override;

    int setFileName(const std::string& name);
    int connect(MPLiInputPin* input) override;
    int activate() override;
    int deactivate() override;
    int run(const MPLTimeValue&) override { return 0; }

    double getFrameRate() const { return frameRate(m_frameRateCode); }
    static double frameRate(uint8_t frameRateCode);
    // The start code (0x100 to 0x1FF) at or after `from` and its offset, or 0.
    static uint32_t findStartCode(const MPLiMediaSample* sample, uint32_t& position, uint32_t from);

    uint16_t width() const { return m_width; }
    uint16_t height() const { return m_height; }

protected:
    int threadProc() override;

private:
    int readMpegParamsFromFile(MPLFile* file);
    int fillMediaSample(MPLiMediaSample* sample);
    void process();

    MPLFile* m_file = nullptr;
    MPLMediaSampleAllocator* m_allocator = nullptr;
    std::string m_fileName;
    uint16_t m_width = 0;
    uint16_t m_height = 0;
    uint8_t m_frameRateCode = 0;
    uint64_t m_resumePosition = 0;
};

class M2VFileSourceFilter : public MPLFilter, public MPLiMediaSeeking {
public:
    M2VFileSourceFilter() = default;
    ~M2VFileSourceFilter() override;

    int onConfigure(const MPLParams& params) override;

    int setTimeFormat(EMPLTimeFormat format) override;
    EMPLTimeFormat getTimeFormat() const override { return m_timeFormat; }
    uint64_t getDuration() const override { return 0; }
    int setPositions(int64_t, uint32_t, int64_t, uint32_t) override { return -1; }
    void getPositions(uint64_t& current, uint64_t& stop) const override;
    int setPlaybackRate(double rate) override { return rate == 1.0 ? 0 : -1; }
    double getPlaybackRate() const override { return 1.0; }

private:
    M2VFileSourceOutputPin* m_outputPin = nullptr;
    EMPLTimeFormat m_timeFormat = kMPLTimeFormat27MHz;
};
