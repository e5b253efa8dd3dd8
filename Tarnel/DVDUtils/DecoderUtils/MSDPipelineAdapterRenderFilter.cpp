#include "MSDPipelineAdapterRenderFilter.h"

#include "DVDUtils/MediaPipeline/MPLFilterFactory.h"
#include "DVDUtils/MediaPipeline/MPLInstrumentation.h"
#include "DVDUtils/MediaPipeline/MPLParams.h"

#include <algorithm>
#include <chrono>
#include <cstring>

static MPLFilterRegistration<MSDPipelineAdapterRenderFilter> myMSDRenderRegistration("MSDPipelineAdapterRenderFilter");

namespace {

constexpr uint32_t kFormat2vuy = mplFourCC('2', 'v', 'u', 'y');

uint64_t ctsOf(const MPLiMediaSample* sample)
{
    MPLMediaSampleProperties props;
    sample->getProperties(props);
    return props.cts;
}

} // namespace

// ---- input pin

MSDPipelineAdapterRenderInputPin::MSDPipelineAdapterRenderInputPin(MSDPipelineAdapterRenderFilter* owner,
                                                                   MSDRenderConfigPtr config)
    : MPLVideoRenderInputPin(owner), m_config(std::move(config))
{
}

MSDPipelineAdapterRenderInputPin::~MSDPipelineAdapterRenderInputPin() { releaseLookAhead(); }

int MSDPipelineAdapterRenderInputPin::beginFlush()
{
    const int result = MPLVideoRenderInputPin::beginFlush();
    if (m_config)
        m_config->m_endOfStream = false;
    return result;
}

void MSDPipelineAdapterRenderInputPin::processEnter() { m_bytesPerPixel = getBytesPerPixel(); }

void MSDPipelineAdapterRenderInputPin::releaseLookAhead()
{
    MPLMutexLocker locker(currentSampleLock());
    if (m_lookAhead) {
        releaseSample(m_lookAhead);
        m_lookAhead = nullptr;
    }
}

void MSDPipelineAdapterRenderInputPin::releaseAllMediaSamples()
{
    MPLVideoRenderInputPin::releaseAllMediaSamples();
    releaseLookAhead();
}

bool MSDPipelineAdapterRenderInputPin::segmentStartInClipRange() const
{
    return m_config && !m_config->m_clipRange.empty() && MSDClipRangeContains(m_config->m_clipRange, segmentStart());
}

void MSDPipelineAdapterRenderInputPin::fillBlack()
{
    if (!m_config || !m_config->m_outputBuffer)
        return;
    const uint8_t pattern[4] = { 255, 0, 0, 0 };
    const uint8_t pattern2vuy[4] = { 128, 16, 128, 16 };
    const uint8_t* fill = pixelFormat() == kFormat2vuy ? pattern2vuy : pattern;
    const uint64_t total = std::min<uint64_t>(uint64_t(height()) * m_config->m_outputRowBytes, m_config->m_outputBufferSize);
    MPLMutexLocker locker(*m_config->m_drawingMutex);
    for (uint64_t i = 0; i + 4 <= total; i += 4)
        std::memcpy(m_config->m_outputBuffer + i, fill, 4);
}

void MSDPipelineAdapterRenderInputPin::process(int command)
{
    if (!m_config || !m_config->m_nextFrameSignal) {
        if (!m_priorityRaised && m_config && m_config->m_streamMonitor) {
            bool single = false;
            {
                MPLMutexLocker locker(m_config->m_streamMonitor->mutex);
                single = m_config->m_streamMonitor->callbackThread != nullptr;
            }
            // The render thread of single-stream real time runs above ordinary threads where the
            // system lets it (the pipeline's levels fall back to the normal policy otherwise).
            if (single)
                m_priorityRaised = setWorkerPriority(kMPLPriorityRealTime0) == 0;
        }
        MPLVideoRenderInputPin::process(command);
        return;
    }
    if (command == kRenderOneFrame)
        return;
    processEnter();
    if (!endOfStreamSeen())
        stepFrames(command);
    processExit();
}

void MSDPipelineAdapterRenderInputPin::stepFrames(int command)
{
    MSDPipelineAdapterRenderFilterConfig& config = *m_config;
    const auto takeEntry = [this]() -> MPLiMediaSample* {
        MPLiMediaSample* entry = takeQueueEntry();
        if (!entry)
            setEndOfStreamSeen(true);
        return entry;
    };
    for (;;) {
        if (config.shouldExit() || waitForRequest(0))
            return;
        // Waited for in short slices, so that deactivation (a pending request) is never held up by
        // a master thread that no longer steps.
        bool stepped = false;
        while (!(stepped = config.m_nextFrameSignal->wait(10) == kMPLWaitOK))
            if (config.shouldExit() || waitForRequest(0))
                return;
        config.m_nextFrameSignal->resetSignal();
        if (config.shouldExit())
            return;
        const uint64_t snapshot = config.nextSnapshotTime();

        if (!currentSample()) {
            MPLiMediaSample* next = nullptr;
            {
                MPLMutexLocker locker(currentSampleLock());
                std::swap(next, m_lookAhead);
            }
            if (!next && !endOfStreamSeen())
                next = takeEntry();
            setCurrentSample(next);
        }
        if (currentSample()) {
            if (!m_lookAhead && !endOfStreamSeen()) {
                MPLiMediaSample* next = takeEntry();
                MPLMutexLocker locker(currentSampleLock());
                m_lookAhead = next;
            }
            MPLMediaSampleProperties props;
            currentSample()->getProperties(props);
            if (props.cts <= snapshot) {
                while (m_lookAhead && ctsOf(m_lookAhead) <= snapshot && props.cts < snapshot) {
                    mplInstrumentation_incrementCount(QStringLiteral("MSDPipelineAdapterRenderFilter Dropped Frame"));
                    MPLiMediaSample* next = nullptr;
                    {
                        MPLMutexLocker locker(currentSampleLock());
                        std::swap(next, m_lookAhead);
                    }
                    setCurrentSample(next);
                    currentSample()->getProperties(props);
                    if (endOfStreamSeen())
                        break;
                    MPLiMediaSample* after = takeEntry();
                    MPLMutexLocker locker(currentSampleLock());
                    m_lookAhead = after;
                }
                {
                    MPLMutexLocker locker(currentSampleLock());
                    beginRender(command, props.cts);
                    render(command);
                }
                setLastDrawnProps(props);
                MPLiMediaSample* next = nullptr;
                {
                    MPLMutexLocker locker(currentSampleLock());
                    std::swap(next, m_lookAhead);
                }
                releaseCurrentSample();
                setCurrentSample(next);
            }
        }
        endRender(command);
        if (!currentSample())
            setEndOfStreamSeen(true);
        MPLThread::sleep(1);
    }
}

void MSDPipelineAdapterRenderInputPin::render(int command)
{
    MPLiMediaSample* sample = currentSample();
    if (!sample || !m_config || !m_config->m_outputBuffer)
        return;
    if (command == kRenderOneFrame && !segmentStartInClipRange())
        return;
    MSDPipelineAdapterRenderFilterConfig& config = *m_config;
    const auto started = std::chrono::steady_clock::now();
    MPLMediaSampleProperties props;
    sample->getProperties(props);
    {
        MPLMutexLocker locker(*config.m_drawingMutex);
        sample->lockData();
        const uint8_t* source = sample->getBaseAddress();
        const uint64_t length = sample->getLength();
        const uint64_t sourceRow = rowBytes();
        const uint64_t outputRow = config.m_outputRowBytes;
        const uint64_t capacity = config.m_outputBufferSize;
        if (sourceRow != outputRow || config.m_singleField) {
            const uint64_t count = std::min(sourceRow, outputRow);
            for (uint64_t line = 0; line < height(); ++line) {
                const uint64_t from = (config.m_singleField ? line & ~uint64_t(1) : line) * sourceRow;
                const uint64_t to = line * outputRow;
                if (from + count > length || to + count > capacity)
                    break;
                std::memcpy(config.m_outputBuffer + to, source + from, count);
            }
        } else {
            std::memcpy(config.m_outputBuffer, source, std::min(length, capacity));
        }
        sample->unlockData();
    }
    if (MSDPAStreamMonitor* monitor = config.m_streamMonitor) {
        MPLMutexLocker locker(monitor->mutex);
        if (monitor->callbackThread)
            monitor->callbackThread->singleStreamClockCallback(props.cts);
    }
    mplInstrumentation_recordTime(QStringLiteral("MSDPipelineAdapterRenderFilter Rendered Frame"),
                                  std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}

void MSDPipelineAdapterRenderInputPin::endRender(int command)
{
    if (!m_config || !m_config->m_renderDoneSignal)
        return;
    if (command == kRenderOneFrame && !segmentStartInClipRange())
        return;
    m_config->m_renderDoneSignal->setSignal();
}

void MSDPipelineAdapterRenderInputPin::processExit()
{
    if (!m_config)
        return;
    MSDPipelineAdapterRenderFilterConfig& config = *m_config;
    if (endOfStreamSeen()) {
        config.m_endOfStream = true;
        MSDSingleStreamClock* clock = nullptr;
        if (MSDPAStreamMonitor* monitor = config.m_streamMonitor) {
            MPLMutexLocker locker(monitor->mutex);
            clock = monitor->callbackThread;
        }
        uint64_t lastEnd = 0;
        if (!config.m_clipRange.empty() && !config.m_clipRange.rbegin()->second)
            lastEnd = config.m_clipRange.rbegin()->first;
        // Asked without the monitor mutex: the ticking thread takes it for every tick.
        if (clock && lastEnd == config.m_streamDuration)
            clock->startTicking();
    }
    if (config.m_renderDoneSignal && config.m_renderDoneSignal->wait(0) != kMPLWaitOK) {
        config.m_renderErrorSignal->setSignal();
        config.m_renderDoneSignal->setSignal();
    }
    if (config.m_renderThreadExited)
        config.m_renderThreadExited->setSignal();
}

// ---- filter

MSDPipelineAdapterRenderFilter::~MSDPipelineAdapterRenderFilter() = default;

int MSDPipelineAdapterRenderFilter::onConfigure(const MPLParams& params)
{
    void* pointer = nullptr;
    if (params.getPointer("config", pointer) && pointer)
        m_config = static_cast<MSDPipelineAdapterRenderFilterConfig*>(pointer)->weak_from_this().lock();
    // A configuration that no shared pointer owns cannot be held for the pin's life.
    if (!m_config)
        return -1;
    const int result = MPLVideoRenderFilter::onConfigure(params);
    m_latency = MPLTimeValue(static_cast<int64_t>(m_config->latency() * 1000000.0 + 0.5));
    return result;
}

MPLVideoRenderInputPin* MSDPipelineAdapterRenderFilter::createInputPin()
{
    return new MSDPipelineAdapterRenderInputPin(this, m_config);
}

int MSDPipelineAdapterRenderFilter::setPositions(int64_t current, uint32_t currentFlags, int64_t stop, uint32_t stopFlags)
{
    if (!m_config || current < 0 || uint64_t(current) < m_config->m_streamDuration)
        return MPLVideoRenderFilter::setPositions(current, currentFlags, stop, stopFlags);
    // Past the end of this stream: its picture goes black and stays so.
    auto* pin = static_cast<MSDPipelineAdapterRenderInputPin*>(inputPin());
    if (pin)
        pin->fillBlack();
    MPLVideoRenderFilter::setPositions(current, currentFlags, stop, stopFlags);
    if (pin)
        pin->setSegmentStart(uint64_t(current));
    return 0;
}
