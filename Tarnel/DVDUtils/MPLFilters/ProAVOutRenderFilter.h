// The renderer for a professional video-output device: it buffers the decoded frames and PCM that
// reach its pins "VideoInput" and "AudioInput" and, once it leaves the stopped state, configures and
// starts the device named by "videoOutDeviceName". From then on the device's data-pull thread asks the
// filter for each output frame (the pull callback), which answers from its queues by the samples'
// times against its own running position; frames are handed over in place (a wrapper per sample,
// kept for reuse) and go back to their allocator when the device reports them done. The filter is
// also a reference clock that follows the device while the graph uses it.
#pragma once

#include "DVDUtils/MediaPipeline/MPLBufferQueue.h"
#include "DVDUtils/MediaPipeline/MPLFilter.h"
#include "DVDUtils/MediaPipeline/MPLMediaSample.h"
#include "DVDUtils/MediaPipeline/MPLReferenceClock.h"
#include "DVDUtils/MediaPipeline/MPLTransformFilter.h"
#include "VexProAVOut/VexoImageDescription.h"
#include "VexProAVOut/VexoVideoBuffer.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>

class ProAVOutRenderFilter;
class VexoDevice;
class VexoOutputData;

class ProAVOutRenderVideoInputPin : public MPLInputPin {
public:
    explicit ProAVOutRenderVideoInputPin(ProAVOutRenderFilter* owner);

    int connect(MPLiOutputPin* output, const MPLParams& format) override;
    int run(const MPLTimeValue& startTime) override;
    int deactivate() override;
    int beginFlush() override;
    int endOfStream() override;
    int newSegment(uint64_t start, uint64_t stop, double rate) override;
    int doReceive(MPLiMediaSample* sample) override;

    void releaseMediaSample(MPLiMediaSample* sample);
    void releaseAllMediaSamples();
    void setLastDrawnMediaSampleProps(const MPLMediaSampleProperties& props);
    void getLastDrawnMediaSampleProps(MPLMediaSampleProperties& out) const;
    const MPLParams& connectionFormat() const { return m_format; }

private:
    ProAVOutRenderFilter* m_filter;
    MPLParams m_format;
    MPLTimeValue m_startTime;
    mutable MPLMutexObj m_lock;
    MPLMediaSampleProperties m_lastDrawn;
};

class ProAVOutRenderAudioInputPin : public MPLInputPin {
public:
    ProAVOutRenderAudioInputPin(ProAVOutRenderFilter* owner, MPLiReferenceClock* clock);

    int connect(MPLiOutputPin* output, const MPLParams& format) override;
    int run(const MPLTimeValue& startTime) override;
    int activate() override;
    int deactivate() override;
    int beginFlush() override;
    int endOfStream() override;
    int newSegment(uint64_t start, uint64_t stop, double rate) override;
    int doReceive(MPLiMediaSample* sample) override;

    void releaseMediaSample(MPLiMediaSample* sample);
    void releaseAllMediaSamples();
    void saveLastRenderedMediaSampleProps(const MPLMediaSampleProperties& props);
    void getLastRenderedMediaSampleProps(MPLMediaSampleProperties& out) const;
    MPLiReferenceClock* getGraphClock() const;
    const MPLParams& connectionFormat() const { return m_format; }
    uint32_t bytesPerSampleFrame() const { return m_bytesPerSampleFrame; }

private:
    ProAVOutRenderFilter* m_filter;
    MPLParams m_format;
    mutable MPLMutexObj m_lock;
    MPLMediaSampleProperties m_lastRendered;
    MPLiReferenceClock* m_clock;
    MPLiClockAdjust* m_clockAdjust;
    MPLTimeValue m_startTime;
    uint32_t m_bitsPerSample = 0, m_numChannels = 0, m_sampleRate = 0;
    std::string m_formatName;
    uint32_t m_bytesPerSampleFrame = 0;
    bool m_clockIsFilterClock = false;
    bool m_running = false;
};

class ProAVOutRenderFilter : public MPLFilter,
                             public MPLSeekingPassThrough,
                             public MPLiReferenceClock,
                             public MPLiLatency,
                             public MPLWorkerThread {
public:
    static constexpr size_t kVideoQueueCapacity = 12;
    static constexpr size_t kAudioQueueCapacity = 64;
    static constexpr uint64_t kFrameDurationNTSC = 900900;
    static constexpr uint64_t kFrameDurationPAL = 1080000;
    static constexpr uint64_t kFrameDuration24NTSC = 1126125;
    static constexpr uint64_t kFrameDuration30 = 900000;
    static constexpr uint64_t kFrameDuration24 = 1125000;

    // The clock counts on the system time unless a test gives its own source.
    explicit ProAVOutRenderFilter(MPLSystemTimeSource clockSource = nullptr);
    ~ProAVOutRenderFilter() override;

    int setReferenceClock(MPLiReferenceClock* clock) override;
    int beginChangePlayState(MPLiGraph::PlayState from, MPLiGraph::PlayState to, const MPLTimeValue& time) override;
    int endChangePlayState(MPLiGraph::PlayState from, MPLiGraph::PlayState to) override;
    int onConfigure(const MPLParams& params) override;

    int getTime(MPLTimeValue& now) override;
    unsigned long adviseTime(const MPLTimeValue& base, const MPLTimeValue& offset, void (*callback)(void*),
                             void* argument) override;
    unsigned long advisePeriodic(const MPLTimeValue& start, const MPLTimeValue& period, void (*callback)(void*),
                                 void* argument) override;
    int unadvise(unsigned long cookie) override;
    int getLatency(MPLTimeValue& latency) override;
    int setSyncOffset(const MPLTimeValue& offset) override;
    int getSyncOffset(MPLTimeValue& offset) override;
    void getPositions(uint64_t& current, uint64_t& stop) const override;
    int setPositions(int64_t current, uint32_t currentFlags, int64_t stop, uint32_t stopFlags) override;

    int newVideoSegment(uint64_t start, uint64_t stop, double rate);
    int newAudioSegment(uint64_t start, uint64_t stop, double rate);
    int beginVideoFlush();
    int beginAudioFlush();

    // Device callbacks, on the device's data-pull thread.
    void proAVOutPullCallback(VexoOutputData& data);
    void proAVOutVideoBufferDoneCallback(const VexoVideoBuffer::Ptr& buffer);

    // The queues; a full one blocks the producer. False when the queue is closed (the pin stops).
    bool enqueueVideoSample(MPLiMediaSample* sample);
    bool enqueueAudioSample(MPLiMediaSample* sample);
    void releaseAllVideoSamples();
    void releaseAllAudioSamples();
    void openQueues();
    void closeVideoQueue() { m_videoQueue.close(); }
    void closeAudioQueue() { m_audioQueue.close(); }

    int configureAndStartProAVOutDevice();
    void stopProAVOutDevice();
    void adjustReferenceClock(uint64_t position);

    static uint32_t formatNameToCodecType(const std::string& name);
    static int16_t bitsPerPixel(const std::string& name);

    ProAVOutRenderVideoInputPin* videoPin() const { return m_videoPin; }
    ProAVOutRenderAudioInputPin* audioPin() const { return m_audioPin; }
    MPLReferenceClock* ownClock() const { return m_clock; }
    uint64_t frameDuration() const { return m_frameDuration; }
    uint64_t currentPosition() const { return m_currentPosition.load(); }
    const VexoImageDescription& imageDescription() const { return m_imageDescription; }
    bool clockIsGraphClock() const { return m_clockIsGraphClock.load(); }
    // Audio sample frames sent as silence because the audio input had nothing in time.
    uint64_t audioSamplesMissed() const { return m_audioSamplesMissed.load(); }
    size_t framesInFlight() const;
    size_t bufferPoolSize() const;
    // Called at the end of every pull with what the device got, for watching the output.
    void setPullObserver(std::function<void(const VexoOutputData&)> observer) { m_pullObserver = std::move(observer); }
    // How long a state change waits for the device's first pull, and a pull for audio that has not
    // arrived yet (milliseconds).
    void setStartTimeout(unsigned long ms) { m_startTimeout = ms; }
    void setAudioWait(unsigned long ms) { m_audioWait = ms; }

protected:
    int threadProc() override;

private:
    void releaseInFlight();
    void clearVideoBufferPool();
    MPLiMediaSample* chooseVideoSample();
    void copyAudio(VexoOutputData& data);
    bool takeAudioSample(MPLiMediaSample*& sample);
    void configureAndStartProAVOutDeviceWithDelay();

    ProAVOutRenderVideoInputPin* m_videoPin = nullptr;
    ProAVOutRenderAudioInputPin* m_audioPin = nullptr;
    MPLReferenceClock* m_clock;
    std::string m_outputDeviceName;
    uint32_t m_rowBytes = 0;
    int32_t m_frameBase = 30;
    bool m_ntsc = true;
    VexoImageDescription m_imageDescription;
    MPLBufferQueueTemplate<MPLiMediaSample> m_videoQueue { kVideoQueueCapacity };
    MPLBufferQueueTemplate<MPLiMediaSample> m_audioQueue { kAudioQueueCapacity };
    // The pull and the buffer-done callbacks and the stop touch these; the lock keeps them whole.
    mutable MPLMutexObj m_samplesLock;
    std::map<uint8_t*, MPLiMediaSample*> m_inFlight;
    std::map<MPLiMediaSample*, VexoVideoBuffer::Ptr> m_bufferPool;
    MPLiMediaSample* m_pendingVideoSample = nullptr;
    MPLiMediaSample* m_currentAudioSample = nullptr;
    uint32_t m_audioOffset = 0;
    std::string m_audioFormatName = "PCM";
    uint32_t m_bitsPerSample = 16, m_numChannels = 2, m_sampleRate = 48000;
    MPLTimeValue m_latency;
    MPLTimeValue m_syncOffset;
    std::atomic<int64_t> m_startTime { 0 };
    uint64_t m_latencySpan = 0;
    std::atomic<uint64_t> m_currentPosition { 0 };
    uint64_t m_frameDuration = 0;
    std::atomic<bool> m_clockIsGraphClock { false };
    std::atomic<bool> m_videoEnd { false }, m_audioEnd { false };
    std::atomic<uint64_t> m_endPosition { 0 };
    MPLThreadSignal* m_started;
    // The device this filter started; only that one is stopped by it.
    std::weak_ptr<VexoDevice> m_device;
    std::atomic<uint64_t> m_audioSamplesMissed { 0 };
    std::function<void(const VexoOutputData&)> m_pullObserver;
    unsigned long m_startTimeout = 5000;
    unsigned long m_audioWait = 0; // 0: one frame
};
