// The base of filters with one input and one output that turn each input sample into one output
// sample (decoders, colour conversion), and the seeking pass-through of filters that cannot seek
// themselves. The input pin queues what arrives, so the upstream thread is not held while a sample
// is transformed; the filter's worker takes the queue in order.
#pragma once

#include "MPLBufferQueue.h"
#include "MPLFilter.h"

#include <atomic>

// Hands every seeking call to the seekable filters directly upstream of the filter it is part of.
class MPLSeekingPassThrough : public MPLiMediaSeeking {
public:
    int setTimeFormat(EMPLTimeFormat format) override;
    EMPLTimeFormat getTimeFormat() const override { return m_timeFormat; }
    uint64_t getDuration() const override;
    int setPositions(int64_t current, uint32_t currentFlags, int64_t stop, uint32_t stopFlags) override;
    void getPositions(uint64_t& current, uint64_t& stop) const override;
    int setPlaybackRate(double rate) override;
    double getPlaybackRate() const override;

protected:
    // A 27 MHz position in this filter's time format, into current (left as it was for a format
    // without a conversion); for renderers that answer their own position.
    void positionInTimeFormat(uint64_t ticks, uint64_t& current) const;

private:
    std::vector<MPLiMediaSeeking*> upstreamSeekers() const;

    EMPLTimeFormat m_timeFormat = kMPLTimeFormat27MHz;
};

class MPLTransformFilter;

class MPLTransformInputPin : public MPLInputPin {
public:
    explicit MPLTransformInputPin(MPLiFilter* owner);

    int connect(MPLiOutputPin* output, const MPLParams& format) override;
    int doReceive(MPLiMediaSample* sample) override;
    int endOfStream() override;
    int activate() override;
    int deactivate() override;
    int beginFlush() override;
    int endFlush() override;
    int newSegment(uint64_t start, uint64_t stop, double rate) override;

    void releaseMediaSample(MPLiMediaSample*& sample);
    int getAllocatorProperties(MPLParams& properties) const;
    void releaseAllMediaSamples();

private:
    MPLTransformFilter* m_filter;
};

class MPLTransformOutputPin : public MPLOutputPin {
public:
    explicit MPLTransformOutputPin(MPLiFilter* owner);
    ~MPLTransformOutputPin() override;

    int connect(MPLiInputPin* input) override;
    int activate() override;
    int run(const MPLTimeValue& startTime) override;
    int deactivate() override;

    // Waits until the pool has a sample; none when the pin has no pool.
    MPLiMediaSample* getMediaSample();
    int sendMediaSample(MPLiMediaSample* sample);
    int releaseMediaSample(MPLiMediaSample*& sample);
    int sendEndOfStream();
    MPLMediaSampleAllocator* getAllocator() const { return m_allocator; }

private:
    MPLMediaSampleAllocator* m_allocator = nullptr;
    MPLTransformFilter* m_filter;
};

class MPLTransformFilter : public MPLFilter, public MPLSeekingPassThrough, public MPLWorkerThread {
public:
    enum { kRequestRun = 0, kRequestPause = 1, kRequestStop = 2 };
    static constexpr size_t kInputQueueCapacity = 16;

    MPLTransformFilter();
    ~MPLTransformFilter() override;

    int onConfigure(const MPLParams& params) override;
    // Once stopped, no worker runs, also when the output pin that normally ends it is unconnected.
    int changePlayState(const MPLiGraph::PlayState& state, const MPLTimeValue& time) override;

    // The output pool: by default the geometry of the upstream pool; -1 without one.
    virtual int getOutputAllocatorProperties(MPLParams& properties) const;
    // The base accepts every format and keeps a copy; sub-classes check it and fill the output format.
    virtual int checkInputFormat(const MPLParams& format);
    // Empties the input queue, handing the samples back upstream.
    virtual void clearInputQueue();
    // `destinationLength` is the capacity on entry and the bytes produced on return. The base copies.
    virtual int transform(const unsigned char* source, unsigned long sourceLength, unsigned char* destination,
                          unsigned long& destinationLength);
    int threadProc() override;
    virtual void process();

    MPLParams& getOutputFormat() { return m_outputFormat; }
    const MPLParams& getInputFormat() const { return m_inputFormat; }
    void newSegment(uint64_t start, uint64_t stop, double rate);
    void saveGraphStartTime(const MPLTimeValue& time) { m_graphStartTime = time; }
    // 0 when queued; -1 (the sample stays with the caller) while the filter is stopped.
    int enqueueInputSample(MPLiMediaSample* sample);
    // Waits for the next input (none is the end of the stream); false when the filter is stopping.
    bool takeInputSample(MPLiMediaSample*& sample);
    size_t queuedInputCount() const { return m_inputQueue.count(); }

    int startWorkerThread();
    int pauseWorkerThread();
    int resumeWorkerThread();
    int stopWorkerThread();

    MPLTransformInputPin* inputPin() const { return m_inputPin; }
    MPLTransformOutputPin* outputPin() const { return m_outputPin; }

protected:
    MPLTransformInputPin* m_inputPin;
    MPLTransformOutputPin* m_outputPin;
    MPLBufferQueueTemplate<MPLiMediaSample> m_inputQueue { kInputQueueCapacity };
    MPLParams m_inputFormat;
    MPLParams m_outputFormat;
    uint64_t m_segmentStart = 0;
    uint64_t m_segmentStop = 0;
    double m_segmentRate = 1.0;
    MPLTimeValue m_graphStartTime;

private:
    MPLMutexObj m_workerLock;
    bool m_workerStarted = false;
};
