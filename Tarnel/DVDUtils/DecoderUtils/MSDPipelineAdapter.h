// The multi-stream decoder adapter: the one object through which the rendering core decodes project
// media (menus, track preview, thumbnails, export). For every attached video stream it builds a chain
// (asset source → MPEG-2 decoder → adapter render filter, or movie-clip source → render filter) that
// copies each decoded frame into the stream's own memory buffer, plus at most one audio chain into the
// audio render filter, which is then the graph's clock. It plays in real time, steps frame by frame
// or extracts still frames, and tells its target through `processFrame` (on a pipeline thread, with
// the monitor mutex held) when the buffers hold a new frame time. Times are 27 MHz ticks.
#pragma once

#include "MSDStreamConfig.h"

#include "DVDUtils/MediaPipeline/MPLThread.h"

#include <QSize>
#include <QString>

#include <atomic>
#include <memory>

class DVDAudioAsset;
class DVDResolutionSpec;
class DVDVideoAsset;
class QAVMediaPipeline;
namespace Platform {
class Image;
}

// Whoever draws from the adapter's buffers. processFrame runs on a pipeline thread while the monitor
// mutex is held: it may read the buffers but must not wait for the thread that drives the adapter.
class MSDFrameTarget {
public:
    virtual ~MSDFrameTarget() = default;
    virtual void processFrame(uint64_t scr) = 0;
};

class MSDPipelineAdapter;

// Single-stream real time: reports rendered frame times and, after the stream's last clip, ticks at
// the frame rate.
class MSDRealtimeSingleStreamCallbackThread : public MPLWorkerThread, public MSDSingleStreamClock {
public:
    enum : unsigned long { kRequestCallback = 1, kRequestTick = 2, kRequestExit = 3 };
    explicit MSDRealtimeSingleStreamCallbackThread(MSDPipelineAdapter* adapter) : m_adapter(adapter) {}
    ~MSDRealtimeSingleStreamCallbackThread() override;

    void singleStreamClockCallback(uint64_t scr) override;
    void startTicking() override;
    // A position callback run on this thread.
    void postCallback(uint64_t scr);

protected:
    int threadProc() override;

private:
    // Handles one request found pending; false when the thread is to end.
    bool handle(unsigned long code);
    void tick();

    MSDPipelineAdapter* m_adapter;
    std::atomic<uint64_t> m_argument { 0 };
};

// Frame stepping: runs the master loop on request 1.
class MSDMasterThread : public MPLWorkerThread {
public:
    enum : unsigned long { kRequestRun = 1, kRequestExit = 2 };
    explicit MSDMasterThread(MSDPipelineAdapter* adapter) : m_adapter(adapter) {}
    ~MSDMasterThread() override;

protected:
    int threadProc() override;

private:
    MSDPipelineAdapter* m_adapter;
};

class MSDPipelineAdapter {
public:
    enum { kModeStillFrame = 1, kModeRealTime = 2, kModeFrameStepping = 3, kModeNone = 9999 };
    enum { kStateRunning = 1, kStateStopped = 2, kStatePaused = 3 };
    static constexpr uint32_t kPixelFormatARGB = 32;
    static constexpr uint32_t kPixelFormat2vuy = 0x32767579;
    static constexpr uint32_t kPixelFormatYuvs = 0x79757673;
    // A position older than this (µs) is computed afresh from the clock.
    static constexpr int64_t kClockIsStaleTime = 59000;

    static std::shared_ptr<MSDPipelineAdapter> createMultiStreamDecoder(int32_t objectID, MSDFrameTarget* target,
                                                                        int32_t playbackMode, int32_t bufferMode);
    static std::shared_ptr<MSDPipelineAdapter> createThumbnailDecoder();
    static const char* getPixelFormatString(int32_t pixelFormat);
    static uint32_t getBytesPerPixel(uint32_t pixelFormat);
    static uint64_t getDVDTimePerFrameFromAsset(const DVDVideoAsset* asset);
    // Whether an output can pass AC-3 through (an entry of the device list whose "audioFormat" is 'cac3').
    static bool hasSPDIF();

    MSDPipelineAdapter();
    MSDPipelineAdapter(MSDFrameTarget* target, int32_t playbackMode, int32_t bufferMode);
    ~MSDPipelineAdapter();
    MSDPipelineAdapter(const MSDPipelineAdapter&) = delete;
    MSDPipelineAdapter& operator=(const MSDPipelineAdapter&) = delete;

    void setCallbackTarget(MSDFrameTarget* target);
    // A pipeline to share (a new one when null) and the name of its audio render filter (or none).
    void setMediaPipeline(std::shared_ptr<QAVMediaPipeline> pipeline, const QString& audioRenderFilterName);
    // Which segments a virtual video asset has (none for plain assets); the model's virtual video assets
    // are read unless another reader is given.
    void setVirtualSegmentsOf(MSDVirtualSegmentsOf segmentsOf) { m_virtualSegmentsOf = std::move(segmentsOf); }

    // 0 on success, 1 on failure. The stream index is written before the chain is built: a failed
    // attach leaves the stream registered for the caller to detach.
    int32_t AttachVideoStreamWithAttributes(const std::shared_ptr<DVDVideoAsset>& asset, QSize imageSize,
                                            bool useOriginal, uint32_t pixelFormat, int32_t displayMode,
                                            int32_t* index);
    int32_t DetachVideoStream(int32_t index);
    // 0 on success, 1 on failure (nothing of the failed chain stays in the graph).
    int32_t AttachAudioStream(const std::shared_ptr<DVDAudioAsset>& asset);
    int32_t DetachAudioStream();
    // The number of attached video streams; *array the flat records (null when none), valid until the
    // next attach or detach.
    int32_t getStreamConfigArray(const _StreamConfig** array) const;
    static void getClipRange(MPLClipRange& range, const MPLMultiClipVideoStreamWrapper& wrapper);

    // ---- playback
    void setPlaybackResolution(const DVDResolutionSpec* resolution, uint64_t duration);
    int32_t startDecoderAtSCR(uint64_t scr);
    // Starts decoding in the adapter's mode; -1 when frame stepping has no frame period to step by,
    // or when the pipeline (or a thread that drives it) cannot start: nothing then runs.
    int32_t configInitDone();
    // -1 when the pipeline cannot be paused at the start position.
    int32_t configInitDonePlaceInPause();
    bool setCurrentPosition(uint64_t scr);
    bool setCurrentPosition(int64_t current, uint32_t currentFlags, int64_t stop, uint32_t stopFlags);
    uint64_t getProgressInSCR();
    bool isEndOfStream();
    int32_t getState();
    void StopDecoder();
    void singleStreamClockCallback(uint64_t scr);
    void clockCallback();
    void masterThreadProc();
    // 0 with an image (ARGB at the requested size's scale), 1 on failure.
    int32_t getDisplayedImage(const std::shared_ptr<DVDVideoAsset>& asset, uint64_t scr, QSize thumbnailSize,
                              std::shared_ptr<Platform::Image>* image, int32_t displayMode, bool useOriginal);
    int32_t getFirstDisplayedImage(const std::shared_ptr<DVDVideoAsset>& asset, uint64_t gop, QSize thumbnailSize,
                                   std::shared_ptr<Platform::Image>* image, int32_t displayMode, bool useOriginal);

    // The rate the callback thread ticks at, found when decoding starts (the highest among the
    // streams, else the standard's).
    double tickingFrameRate() const { return m_tickRate.load(); }
    MSDPAStreamMonitor& monitor() { return m_streamMonitor; }
    QAVMediaPipeline& pipeline() { return *m_pipeline; }
    int32_t playbackMode() const { return m_playbackMode; }
    const MSDStreamConfigCollection& collection() const { return m_streamConfigCollection; }

private:
    static QString videoFilterName(uint32_t index, bool isVimoreel, const DVDVideoAsset* asset, const QString& role);
    void updatePosition(uint64_t candidate);
    uint64_t clockPosition() const;
    bool takesMpegPath(const DVDVideoAsset& asset, bool useOriginal) const;
    bool createVimoreelSegmentFromAsset(const std::shared_ptr<DVDVideoAsset>& asset, uint32_t index,
                                        const _StreamConfig& config, const MSDPipelineAdapterRenderFilterConfig& mpeg,
                                        int32_t displayMode, bool useOriginal);
    std::shared_ptr<MPLMultiClipVideoStreamWrapper> createMultiClipStreamFromAsset(
        const std::shared_ptr<DVDVideoAsset>& asset, bool useOriginal, bool singleField, const _StreamConfig& config);
    std::vector<MSDVirtualVideoSegment> segmentsOf(const std::shared_ptr<DVDVideoAsset>& asset, bool useOriginal) const;
    double findFrameRate() const;
    uint64_t frameStep() const;
    void holdWake(bool hold);
    void deleteCallbackThread();
    void deleteMasterThread();
    bool anyStreamAttached() const;

    MSDStreamConfigCollection m_streamConfigCollection;
    std::shared_ptr<QAVMediaPipeline> m_pipeline;
    mutable MPLMutexObj m_interfaceMutex;
    QString m_audioRenderFilterName;
    MSDFrameTarget* m_callbackTarget = nullptr;
    int32_t m_playbackMode = kModeNone;
    int32_t m_bufferMode = 0;
    QSize m_thumbnailImageSize;
    int32_t m_thumbnailDisplayMode = 0;
    std::atomic<uint64_t> m_nextSnapshotTime { 0 };
    uint64_t m_duration = 0;
    std::atomic<bool> m_renderersShouldExit { false };
    std::atomic<bool> m_masterThreadShouldExit { false };
    MSDMasterThread* m_masterThread = nullptr;
    mutable MSDPAStreamMonitor m_streamMonitor;
    MSDVirtualSegmentsOf m_virtualSegmentsOf = MSDStreamConfigCollection::segmentsOfVirtualAsset;
    bool m_holdingWake = false;
    // Taken when decoding starts, so that the threads it starts never need the interface mutex
    // (which the control thread holds while it waits for them to end).
    std::atomic<double> m_tickRate { 0 };
    std::atomic<uint64_t> m_step { 0 };
    std::atomic<size_t> m_videoStreamCount { 0 };
    struct SteppedRenderer {
        MSDRenderConfigPtr config;
        uint64_t assetDuration;
    };
    std::vector<SteppedRenderer> m_steppedRenderers;
    uint64_t m_longestVideo = 0;
};
