// The base of every video renderer: one input pin that queues decoded frames and presents them on
// a thread of its own against the graph's reference clock. Early frames are waited for, late ones
// dropped while a newer one waits, and one frame is drawn on pause and after a seek. Sub-classes
// draw through the pin's hooks (processEnter, beginRender, render, endRender, processExit).
#pragma once

#include "MPLBufferQueue.h"
#include "MPLFilter.h"
#include "MPLMediaSample.h"
#include "MPLTransformFilter.h"

#include <atomic>

class MPLVideoRenderFilter;

class MPLVideoRenderInputPin : public MPLInputPin, public MPLWorkerThread {
public:
    enum Command { kRenderOneFrame = 2, kRun = 3 };
    enum Request { kRequestActivate = 0, kRequestEndFlush = 1, kRequestRun = 3, kRequestInterrupt = 4, kRequestExit = 5 };
    static constexpr size_t kQueueCapacity = 16;

    explicit MPLVideoRenderInputPin(MPLVideoRenderFilter* owner);
    ~MPLVideoRenderInputPin() override;

    int connect(MPLiOutputPin* output, const MPLParams& format) override;
    int activate() override;
    int run(const MPLTimeValue& startTime) override;
    int deactivate() override;
    int beginFlush() override;
    int endFlush() override;
    int endOfStream() override;
    int newSegment(uint64_t start, uint64_t stop, double rate) override;
    int doReceive(MPLiMediaSample* sample) override;

    int pauseAfterPlay(const MPLTimeValue& time);
    void waitForEndFlushComplete();
    uint32_t getBytesPerPixel() const;
    void getLastDrawnMediaSampleProps(MPLMediaSampleProperties& out) const;

    uint32_t width() const { return m_width; }
    uint32_t height() const { return m_height; }
    uint32_t rowBytes() const { return m_rowBytes; }
    uint32_t pixelFormat() const { return m_pixelFormat; }
    const MPLParams& connectionFormat() const { return m_connectionFormat; }

protected:
    int threadProc() override;
    virtual void process(int command);
    virtual void releaseAllMediaSamples();
    // Prepares the drawing context; non-zero means no frame is drawn for that request.
    virtual int initConfiguration() { return 0; }
    virtual void processEnter() {}
    virtual void beginRender(int /*command*/, uint64_t /*compositionTime*/) {}
    virtual void render(int /*command*/) {}
    virtual void endRender(int /*command*/) {}
    virtual void processExit() {}
    // Waits up to `ms` for a request to the render thread; true when one arrived.
    virtual bool waitForRequest(unsigned long ms);

    // The sample being presented; valid inside the render hooks.
    MPLiMediaSample* currentSample() const { return m_current; }
    // True for a sample, false at the end marker (or a closed queue).
    bool getNextMediaSample();
    void setStartTime(const MPLTimeValue& startTime) { m_startTime = startTime.value; }

    // For renderers that walk the queue themselves (frame stepping): the next entry, waiting for one;
    // null for the end marker or a closed queue.
    MPLiMediaSample* takeQueueEntry();
    // Makes a sample taken from the queue the current one (after the previous was released).
    void setCurrentSample(MPLiMediaSample* sample);
    // Gives a sample back to the pool of the connection.
    void releaseSample(MPLiMediaSample* sample);
    void releaseCurrentSample();
    void setLastDrawnProps(const MPLMediaSampleProperties& props);
    bool endOfStreamSeen() const { return m_endOfStream; }
    void setEndOfStreamSeen(bool seen) { m_endOfStream = seen; }
    uint64_t segmentStart() const { return m_segmentStart; }
    MPLMutex& currentSampleLock() { return m_currentLock; }

private:
    void releaseQueuedSamples();
    bool pushEntry(MPLiMediaSample* sample);

    MPLVideoRenderFilter* m_filter;
    MPLParams m_connectionFormat;
    std::atomic<int64_t> m_startTime { 0 };
    std::atomic<int64_t> m_pausedAccumulator { 0 };
    MPLBufferQueueTemplate<MPLiMediaSample> m_queue { kQueueCapacity };
    // Guards the current sample: the render thread holds it while drawing, so a flush from the
    // control thread never gives back a frame that is being drawn.
    mutable MPLMutexObj m_currentLock;
    MPLiMediaSample* m_current = nullptr;
    mutable MPLMutexObj m_drawnLock;
    MPLMediaSampleProperties m_lastDrawn;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_rowBytes = 0;
    uint32_t m_pixelFormat = 0;
    std::atomic<bool> m_endOfStream { false };
    MPLThreadSignal* m_endFlushDone;
};

class MPLVideoRenderFilter : public MPLFilter, public MPLSeekingPassThrough, public MPLiLatency {
public:
    MPLVideoRenderFilter() = default;
    ~MPLVideoRenderFilter() override;

    virtual MPLVideoRenderInputPin* createInputPin();
    int onConfigure(const MPLParams& params) override;
    int setPositions(int64_t current, uint32_t currentFlags, int64_t stop, uint32_t stopFlags) override;
    void getPositions(uint64_t& current, uint64_t& stop) const override;
    int getLatency(MPLTimeValue& latency) override;
    int setSyncOffset(const MPLTimeValue& offset) override;
    int getSyncOffset(MPLTimeValue& offset) override;
    int beginChangePlayState(MPLiGraph::PlayState from, MPLiGraph::PlayState to, const MPLTimeValue& time) override;
    int endChangePlayState(MPLiGraph::PlayState from, MPLiGraph::PlayState to) override;

    void doneWithActivate();
    MPLVideoRenderInputPin* inputPin() const { return m_pin; }

protected:
    MPLTimeValue m_latency;
    MPLTimeValue m_syncOffset;

private:
    MPLVideoRenderInputPin* m_pin = nullptr;
};

constexpr uint32_t mplFourCC(char a, char b, char c, char d)
{
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) | uint32_t(uint8_t(d));
}
