// The records of the multi-stream decoder adapter: one `_StreamConfig` per attached video stream (handed
// to the renderers as a flat array), the per-renderer configuration that a render filter reads, the
// position record shared by the adapter and its renderers, and the collection that keeps which filters
// belong to which stream. Times are 27 MHz ticks.
#pragma once

#include "DVDUtils/MPLFilters/MPLMultiClipVideoStream.h"
#include "DVDUtils/MediaPipeline/MPLThread.h"
#include "DVDUtils/MediaPipeline/MPLTimeValue.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class DVDAudioAsset;
class DVDVideoAsset;
struct QAVMPLAdviseCookie_t;

// One attached video stream as the renderers see it (36 bytes on the 32-bit layout; a pointer wider here).
struct _StreamConfig {
    int32_t streamIndex = 0;
    int32_t bufferSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pixelFormat = 0;
    int32_t aspectRatio = 0;
    int32_t originalWidth = 0;
    int32_t originalHeight = 0;
    uint8_t* buffer = nullptr;
};

// Whether t lies inside a range of the clip range: the last entry at or before t starts one.
bool MSDClipRangeContains(const MPLClipRange& range, uint64_t t);
// Marks [start, end) as covered; touching ranges merge.
void MSDClipRangeAdd(MPLClipRange& range, uint64_t start, uint64_t end);

// Where the adapter's renderers reach it in single-stream real time (its callback thread).
class MSDSingleStreamClock {
public:
    virtual ~MSDSingleStreamClock() = default;
    // A rendered frame's time; the caller holds the monitor's mutex.
    virtual void singleStreamClockCallback(uint64_t scr) = 0;
    // The stream's last clip has ended: from now on the position advances at the frame rate.
    virtual void startTicking() = 0;
};

// The adapter's position record, shared with its renderers. Every field but the mutex is used only
// under the mutex, which is also the renderers' drawing mutex (recursive).
struct MSDPAStreamMonitor {
    uint64_t streamDuration = ~uint64_t(0);
    uint64_t startPosition = 0;
    uint64_t currentPosition = 0;
    MPLTimeValue lastUpdate;
    uint64_t playbackDuration = 0;
    uint64_t timePerFrame = 0;
    bool endOfStream = false;
    bool progressive = false;
    MPLMutexObj mutex;
    MSDSingleStreamClock* callbackThread = nullptr;
};

// The configuration of one adapter render filter. Shared: the adapter's collection and the render
// pin hold it, so it lives as long as either needs it.
class MSDPipelineAdapterRenderFilterConfig : public std::enable_shared_from_this<MSDPipelineAdapterRenderFilterConfig> {
public:
    enum { kModeStillFrame = 1, kModeRealTime = 2, kModeFrameStepping = 3 };

    MSDPipelineAdapterRenderFilterConfig(MPLMutex* drawingMutex, uint8_t* outputBuffer, uint32_t outputRowBytes,
                                         uint32_t outputBufferSize, double latency, int32_t playbackMode, const std::atomic<uint64_t>* nextSnapshotTime,
                                         const MPLClipRange& clipRange, uint64_t streamDuration,
                                         const std::atomic<bool>* rendererShouldExit, bool singleField,
                                         MSDPAStreamMonitor* streamMonitor);
    ~MSDPipelineAdapterRenderFilterConfig();
    MSDPipelineAdapterRenderFilterConfig(const MSDPipelineAdapterRenderFilterConfig&) = delete;
    MSDPipelineAdapterRenderFilterConfig& operator=(const MSDPipelineAdapterRenderFilterConfig&) = delete;

    double latency() const { return m_latency; }
    uint64_t nextSnapshotTime() const { return m_pNextSnapshotTime ? m_pNextSnapshotTime->load() : 0; }
    bool shouldExit() const { return m_pRendererShouldExit && m_pRendererShouldExit->load(); }
    // Clears the four signals (those the mode has).
    void resetSignals();

    int32_t m_playbackMode;
    MPLMutex* m_drawingMutex;
    uint8_t* m_outputBuffer;
    uint32_t m_outputRowBytes;
    // What the buffer holds: no copy or fill goes beyond it, whatever the connection says.
    uint32_t m_outputBufferSize;
    double m_latency;
    MPLThreadSignal* m_renderDoneSignal = nullptr;
    MPLThreadSignal* m_renderErrorSignal = nullptr;
    MPLThreadSignal* m_nextFrameSignal = nullptr;
    MPLThreadSignal* m_renderThreadExited = nullptr;
    const std::atomic<uint64_t>* m_pNextSnapshotTime;
    MPLClipRange m_clipRange;
    uint64_t m_streamDuration;
    const std::atomic<bool>* m_pRendererShouldExit;
    bool m_singleField;
    std::atomic<bool> m_endOfStream { false };
    MSDPAStreamMonitor* m_streamMonitor;
};

using MSDRenderConfigPtr = std::shared_ptr<MSDPipelineAdapterRenderFilterConfig>;

// A segment of a virtual (edited) video asset: the original asset and its encoded form (or null),
// the source window [inPoint, outPoint) and where it lies on the virtual asset's timeline.
struct MSDVirtualVideoSegment {
    std::shared_ptr<DVDVideoAsset> original;
    std::shared_ptr<DVDVideoAsset> encoded;
    uint64_t inPoint = 0;
    uint64_t outPoint = 0;
    uint64_t start = 0;
    uint64_t end = 0;

    // The asset shown: the original when asked for, else the encoded one when there is one.
    const std::shared_ptr<DVDVideoAsset>& chosen(bool useOriginal) const
    {
        return useOriginal || !encoded ? original : encoded;
    }
};

// The segments of an asset when it is a virtual asset; nothing for a plain one.
using MSDVirtualSegmentsOf = std::function<std::optional<std::vector<MSDVirtualVideoSegment>>(const DVDVideoAsset*)>;

class MSDStreamConfigCollection {
public:
    MSDStreamConfigCollection() = default;
    ~MSDStreamConfigCollection();
    MSDStreamConfigCollection(const MSDStreamConfigCollection&) = delete;
    MSDStreamConfigCollection& operator=(const MSDStreamConfigCollection&) = delete;

    // Registers a stream: its asset, its record (whose buffer the collection now owns) and an empty
    // list of filter names; the flat array is rebuilt.
    void addVideoStream(uint32_t index, const std::shared_ptr<DVDVideoAsset>& asset, const _StreamConfig& config);
    // Appends a filter name to the stream's list (only for a registered stream) and, when given, the
    // render configuration of that filter.
    void addVideoFilterName(uint32_t index, const QString& name, const MSDRenderConfigPtr& config = nullptr);
    // Frees the stream's buffer and forgets everything under the index; the flat array is rebuilt.
    void removeVideoStream(uint32_t index);
    // The segments of a virtual video asset of the model (nothing for any other asset): each span with a
    // source, its original and, when the span's bytes come from another asset (a movie's parsed encoded
    // stream), that asset as the encoded one. The decoder's reader unless it is given another.
    static std::optional<std::vector<MSDVirtualVideoSegment>> segmentsOfVirtualAsset(const DVDVideoAsset* asset);
    // Appends the asset's segments with nested virtual assets laid out end to end in their place.
    static void flattenVirtualVideoAsset(const std::vector<MSDVirtualVideoSegment>& segments,
                                         std::vector<MSDVirtualVideoSegment>& out, bool useOriginal,
                                         const MSDVirtualSegmentsOf& segmentsOf);

    const _StreamConfig* flatArray() const { return m_flat.empty() ? nullptr : m_flat.data(); }
    size_t streamCount() const { return m_streamConfigs.size(); }
    std::optional<uint32_t> highestIndex() const;

    std::map<uint32_t, std::shared_ptr<DVDVideoAsset>> m_videoAssets;
    std::map<uint32_t, _StreamConfig> m_streamConfigs;
    std::multimap<uint32_t, MSDRenderConfigPtr> m_renderConfigs;
    QStringList m_audioFilterNames;
    std::map<uint32_t, QStringList> m_videoFilterNames;
    std::shared_ptr<DVDAudioAsset> m_audioAsset;
    QAVMPLAdviseCookie_t* m_adviseCookie = nullptr;

private:
    void rebuildFlatArray();
    std::vector<_StreamConfig> m_flat;
};
