#include "MSDStreamConfig.h"

#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/DVDVirtualVideoAsset.h"

#include <cstdlib>

bool MSDClipRangeContains(const MPLClipRange& range, uint64_t t)
{
    auto it = range.upper_bound(t);
    if (it == range.begin())
        return false;
    return std::prev(it)->second;
}

void MSDClipRangeAdd(MPLClipRange& range, uint64_t start, uint64_t end)
{
    if (end <= start)
        return;
    // An end already at `start` (the previous range) gives way to the start, so touching ranges join;
    // a start already at `end` stays a start.
    range[start] = true;
    auto at = range.find(end);
    if (at == range.end())
        range[end] = false;
}

// ---- render configuration

MSDPipelineAdapterRenderFilterConfig::MSDPipelineAdapterRenderFilterConfig(
    MPLMutex* drawingMutex, uint8_t* outputBuffer, uint32_t outputRowBytes, uint32_t outputBufferSize, double latency,
    int32_t playbackMode,
    const std::atomic<uint64_t>* nextSnapshotTime, const MPLClipRange& clipRange, uint64_t streamDuration,
    const std::atomic<bool>* rendererShouldExit, bool singleField, MSDPAStreamMonitor* streamMonitor)
    : m_playbackMode(playbackMode), m_drawingMutex(drawingMutex), m_outputBuffer(outputBuffer),
      m_outputRowBytes(outputRowBytes), m_outputBufferSize(outputBufferSize), m_latency(latency), m_pNextSnapshotTime(nextSnapshotTime),
      m_clipRange(clipRange), m_streamDuration(streamDuration), m_pRendererShouldExit(rendererShouldExit),
      m_singleField(singleField), m_streamMonitor(streamMonitor)
{
    const auto makeSignal = [] {
        MPLThreadSignal* signal = MPLThreadSignal::CreateThreadSignal();
        signal->init(true, false);
        return signal;
    };
    if (playbackMode == kModeStillFrame || playbackMode == kModeFrameStepping) {
        m_renderDoneSignal = makeSignal();
        m_renderErrorSignal = makeSignal();
    }
    if (playbackMode == kModeFrameStepping) {
        m_nextFrameSignal = makeSignal();
        m_renderThreadExited = makeSignal();
    }
}

MSDPipelineAdapterRenderFilterConfig::~MSDPipelineAdapterRenderFilterConfig()
{
    delete m_renderDoneSignal;
    delete m_renderErrorSignal;
    delete m_nextFrameSignal;
    delete m_renderThreadExited;
}

void MSDPipelineAdapterRenderFilterConfig::resetSignals()
{
    for (MPLThreadSignal* signal : { m_nextFrameSignal, m_renderDoneSignal, m_renderErrorSignal, m_renderThreadExited })
        if (signal)
            signal->resetSignal();
}

// ---- collection

MSDStreamConfigCollection::~MSDStreamConfigCollection()
{
    while (!m_streamConfigs.empty())
        removeVideoStream(m_streamConfigs.begin()->first);
}

std::optional<uint32_t> MSDStreamConfigCollection::highestIndex() const
{
    if (m_streamConfigs.empty())
        return std::nullopt;
    return m_streamConfigs.rbegin()->first;
}

void MSDStreamConfigCollection::addVideoStream(uint32_t index, const std::shared_ptr<DVDVideoAsset>& asset,
                                               const _StreamConfig& config)
{
    removeVideoStream(index);
    m_videoAssets[index] = asset;
    m_streamConfigs[index] = config;
    m_videoFilterNames[index] = QStringList();
    rebuildFlatArray();
}

void MSDStreamConfigCollection::addVideoFilterName(uint32_t index, const QString& name, const MSDRenderConfigPtr& config)
{
    auto names = m_videoFilterNames.find(index);
    if (names == m_videoFilterNames.end())
        return;
    names->second.append(name);
    if (config)
        m_renderConfigs.emplace(index, config);
}

void MSDStreamConfigCollection::removeVideoStream(uint32_t index)
{
    auto config = m_streamConfigs.find(index);
    if (config != m_streamConfigs.end()) {
        std::free(config->second.buffer);
        m_streamConfigs.erase(config);
    }
    m_videoAssets.erase(index);
    m_videoFilterNames.erase(index);
    m_renderConfigs.erase(index);
    rebuildFlatArray();
}

void MSDStreamConfigCollection::rebuildFlatArray()
{
    m_flat.clear();
    for (const auto& [index, config] : m_streamConfigs)
        m_flat.push_back(config);
}

std::optional<std::vector<MSDVirtualVideoSegment>>
MSDStreamConfigCollection::segmentsOfVirtualAsset(const DVDVideoAsset* asset)
{
    const auto* virtualAsset = dynamic_cast<const DVDVirtualVideoAsset*>(asset);
    if (!virtualAsset)
        return std::nullopt;
    std::vector<MSDVirtualVideoSegment> segments;
    _VirtualVideoSegment span;
    for (size_t i = 0; virtualAsset->getVideoSegmentAtIndex(i, &span) == 0; ++i) {
        if (!span.asset)
            continue;
        MSDVirtualVideoSegment s;
        s.original = span.asset;
        if (span.previewAsset && span.previewAsset != span.asset.get())
            s.encoded = std::dynamic_pointer_cast<DVDVideoAsset>(span.previewAsset->weak_from_this().lock());
        s.inPoint = span.srcStartSCR;
        s.outPoint = span.srcEndSCR;
        s.start = span.startSCR;
        s.end = span.endSCR;
        segments.push_back(std::move(s));
    }
    return segments;
}

void MSDStreamConfigCollection::flattenVirtualVideoAsset(const std::vector<MSDVirtualVideoSegment>& segments,
                                                         std::vector<MSDVirtualVideoSegment>& out, bool useOriginal,
                                                         const MSDVirtualSegmentsOf& segmentsOf)
{
    for (const MSDVirtualVideoSegment& outer : segments) {
        const auto& asset = outer.chosen(useOriginal);
        std::optional<std::vector<MSDVirtualVideoSegment>> nested;
        if (asset && segmentsOf)
            nested = segmentsOf(asset.get());
        if (!nested) {
            out.push_back(outer);
            continue;
        }
        std::vector<MSDVirtualVideoSegment> inner;
        flattenVirtualVideoAsset(*nested, inner, useOriginal, segmentsOf);
        uint64_t position = outer.start;
        for (MSDVirtualVideoSegment s : inner) {
            if (!(s.start < outer.outPoint && outer.inPoint < s.end))
                continue;
            if (s.start < outer.inPoint)
                s.inPoint += outer.inPoint - s.start;
            if (s.end > outer.outPoint)
                s.outPoint -= s.end - outer.outPoint;
            s.start = position;
            s.end = position + (s.outPoint - s.inPoint);
            out.push_back(s);
            position = s.end;
        }
    }
}
