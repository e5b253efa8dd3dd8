// The audio render filter: the last filter of every audio chain that plays during preview. Its input
// pin queues samples without locks and hands their bytes to an output device that pulls from a
// real-time thread: PCM to the default output, AC-3 and DTS as IEC 61937 bursts to an exclusive S/PDIF
// output, everything else (or whatever cannot open) to the null device, which consumes in real time.
// The filter is also a reference clock: when the graph uses it, output waits for the start time and
// the clock is kept in step with the audio actually played.
#pragma once

#include "DVDUtils/MPLFilters/MPLAudioOutputDevice.h"
#include "DVDUtils/MediaPipeline/MPLTransformFilter.h"

#include <atomic>
#include <map>

template <typename T>
struct MPLListElement {
    MPLListElement* next = nullptr;
    T* data = nullptr;
};

class AudrelRenderFilter;

class AudrelRenderInputPin : public MPLInputPin {
public:
    using Element = MPLListElement<MPLiMediaSample>;

    AudrelRenderInputPin(AudrelRenderFilter* owner, MPLiReferenceClock* clock);
    ~AudrelRenderInputPin() override;

    int connect(MPLiOutputPin* output, const MPLParams& format) override;
    int activate() override;
    int deactivate() override;
    int run(const MPLTimeValue& startTime) override;
    int beginFlush() override;
    int endOfStream() override;
    int newSegment(uint64_t start, uint64_t stop, double rate) override;
    int doReceive(MPLiMediaSample* sample) override;

    // Data pulls of the devices, on their real-time or worker thread.
    bool prepareAudioData(bool adjust);
    bool fillOutputBuffer(uint32_t bytes, Platform::AudioBufferList* buffers, bool adjust);
    int AC3InputProc(Platform::AudioBufferList* output);
    bool fillDTSBuffer(uint8_t* block, uint32_t size);
    void adjustReferenceClock(uint64_t units);
    const AudioStreamBasicDescription& outputFormat() const;

    uint64_t getLastRenderedCts() const { return m_lastRenderedCts.load(); }
    void pauseAfterPlay();
    void pauseOutput();
    void resumeOutput();
    int initOutput();
    void deinitOutput();
    MPLiReferenceClock* getGraphClock() const;

    uint32_t formatCode() const { return m_formatCode; }
    const MPLParams& format() const { return m_format; }
    MPLAudioOutputDevice* device() const { return m_device; }
    // The null device's pacing, for tests (the system's by default).
    void setNullDevicePacing(MPLSystemTimeSource now, NullAudioOutputDevice::Sleeper sleep);

private:
    void push(Element* element);
    // Takes the whole incoming stack and appends it, in arrival order, to the private queue.
    void drainIncoming();
    // Releases the current sample and every queued one; only from the thread that owns the queues.
    void releaseQueued();
    // Empties the queues while the device may be pulling: the pulling side releases the samples.
    void discardWhilePulling();

    Element* m_current = nullptr;
    uint32_t m_readOffset = 0;
    MPLParams m_format;
    uint32_t m_sampleRate = 0;
    uint32_t m_bitsPerSample = 0;
    uint32_t m_channels = 0;
    uint32_t m_formatCode = 0;
    uint32_t m_bitRate = 0;
    uint32_t m_bytesPerFrame = 0;
    std::atomic<uint64_t> m_lastRenderedCts { 0 };
    uint64_t m_lastDuration = 0;
    uint64_t m_renderedSamples = 0;
    MPLiReferenceClock* m_clock;
    MPLiClockAdjust* m_clockAdjust;
    MPLTimeValue m_startTime;
    std::atomic<bool> m_clockMaster { false };
    bool m_firstAdjustment = false;
    std::atomic<bool> m_endOfStreamReached { false };
    MPLAudioOutputDevice* m_device = nullptr;
    bool m_deviceStarted = false;
    std::atomic<Element*> m_incoming { nullptr };
    Element* m_queueHead = nullptr;
    Element* m_queueTail = nullptr;
    std::map<MPLiMediaSample*, Element*> m_elements;
    Element m_endOfStreamElement;
    // Set while the end-of-stream element sits in a queue, so that it is never linked in twice.
    std::atomic<bool> m_endOfStreamQueued { false };
    // 1: the pulling side is asked to release everything; 2: it has.
    std::atomic<int> m_discard { 0 };
    AudrelRenderFilter* m_filter;
    MPLSystemTimeSource m_nullNow = nullptr;
    NullAudioOutputDevice::Sleeper m_nullSleep = nullptr;
};

class AudrelRenderFilter : public MPLFilter, public MPLSeekingPassThrough, public MPLiReferenceClock, public MPLiLatency {
public:
    // The clock counts on the system time unless a test gives its own source.
    explicit AudrelRenderFilter(MPLSystemTimeSource clockSource = nullptr);
    ~AudrelRenderFilter() override;

    int beginChangePlayState(MPLiGraph::PlayState from, MPLiGraph::PlayState to, const MPLTimeValue& time) override;
    int onConfigure(const MPLParams& params) override;
    int getTime(MPLTimeValue& now) override;
    unsigned long adviseTime(const MPLTimeValue& base, const MPLTimeValue& offset, void (*callback)(void*),
                             void* argument) override;
    unsigned long advisePeriodic(const MPLTimeValue& start, const MPLTimeValue& period, void (*callback)(void*),
                                 void* argument) override;
    int unadvise(unsigned long cookie) override;
    void getPositions(uint64_t& current, uint64_t& stop) const override;
    int getLatency(MPLTimeValue& latency) override;
    int setSyncOffset(const MPLTimeValue& offset) override;
    int getSyncOffset(MPLTimeValue& offset) override;

    AudrelRenderInputPin* inputPin() const { return m_inputPin; }
    MPLReferenceClock* clock() const { return m_clock; }

private:
    MPLReferenceClock* m_clock;
    AudrelRenderInputPin* m_inputPin;
    MPLTimeValue m_latency;
    MPLTimeValue m_syncOffset;
};

// IEC 61937 bursts of one coded frame into `out` (room for at least 8 + the frame's bytes): the
// preamble and the frame; the number of bytes written. Bursts are big-endian words as built.
uint32_t writeAC3Burst(const uint8_t* frame, uint32_t length, uint8_t* out);
uint32_t writeDTSBurst(const uint8_t* frame, uint32_t length, uint8_t* out);
// Swaps the two bytes of each of the first `words` 16-bit words.
void swapBurstWords(uint8_t* data, uint32_t words);
