#include "MPLVideoRenderFilter.h"

#include "MPLFilterFactory.h"
#include "MPLInstrumentation.h"
#include "MPLReferenceClock.h"

#include <cmath>
#include <unistd.h>

static MPLFilterRegistration<MPLVideoRenderFilter> myVideoRenderRegistration("MPLVideoRenderFilter");

namespace {

struct PixelFormatEntry {
    const char* name;
    uint32_t code;
    uint32_t bytesPerPixel;
};

constexpr PixelFormatEntry kPixelFormats[] = {
    { "ARGB", 32, 4 },
    { "BGRA", mplFourCC('B', 'G', 'R', 'A'), 0 },
    { "RGBA", mplFourCC('R', 'G', 'B', 'A'), 0 },
    { "RGB", 24, 3 },
    { "yuvs", mplFourCC('y', 'u', 'v', 's'), 2 },
    { "2vuy", mplFourCC('2', 'v', 'u', 'y'), 2 },
};

constexpr double kUnitsPerSecond27MHz = 27000000.0;

} // namespace

// ---- input pin ----

MPLVideoRenderInputPin::MPLVideoRenderInputPin(MPLVideoRenderFilter* owner)
    : MPLInputPin(owner), m_filter(owner), m_endFlushDone(MPLThreadSignal::CreateThreadSignal())
{
    m_endFlushDone->init(true, false);
}

MPLVideoRenderInputPin::~MPLVideoRenderInputPin()
{
    releaseAllMediaSamples();
    delete m_endFlushDone;
}

int MPLVideoRenderInputPin::connect(MPLiOutputPin* output, const MPLParams& format)
{
    std::string name;
    format.getString("formatName", name);
    const PixelFormatEntry* entry = nullptr;
    for (const PixelFormatEntry& candidate : kPixelFormats)
        if (name == candidate.name)
            entry = &candidate;
    if (!entry)
        return -1;
    const int result = MPLInputPin::connect(output, format);
    if (result != 0)
        return result;
    m_connectionFormat = format;
    m_rowBytes = m_width = m_height = 0;
    format.getUInt32("rowBytes", m_rowBytes);
    format.getUInt32("width", m_width);
    format.getUInt32("height", m_height);
    m_pixelFormat = entry->code;
    return 0;
}

uint32_t MPLVideoRenderInputPin::getBytesPerPixel() const
{
    for (const PixelFormatEntry& entry : kPixelFormats)
        if (entry.code == m_pixelFormat)
            return entry.bytesPerPixel;
    return 0;
}

int MPLVideoRenderInputPin::activate()
{
    const int result = create();
    if (result == 0)
        callWorker(kRequestActivate);
    return result;
}

int MPLVideoRenderInputPin::run(const MPLTimeValue& startTime)
{
    setStartTime(startTime);
    callWorker(kRequestRun);
    return 0;
}

int MPLVideoRenderInputPin::pauseAfterPlay(const MPLTimeValue& time)
{
    m_pausedAccumulator += time.value - m_startTime.load();
    return callWorker(kRequestInterrupt);
}

int MPLVideoRenderInputPin::doReceive(MPLiMediaSample* sample)
{
    // A closed queue (the pin is being deactivated) refuses it: it goes back at once.
    if (!pushEntry(sample) && sample && getAllocator())
        getAllocator()->releaseMediaSample(sample);
    return 0;
}

int MPLVideoRenderInputPin::endOfStream()
{
    pushEntry(nullptr);
    return 0;
}

bool MPLVideoRenderInputPin::pushEntry(MPLiMediaSample* sample) { return m_queue.push(sample); }

int MPLVideoRenderInputPin::newSegment(uint64_t start, uint64_t stop, double rate)
{
    m_pausedAccumulator = 0;
    return MPLInputPin::newSegment(start, stop, rate);
}

int MPLVideoRenderInputPin::beginFlush()
{
    const int result = MPLInputPin::beginFlush();
    releaseAllMediaSamples();
    waitForReceiveToComplete();
    if (m_filter->getPlayState() == MPLiGraph::Paused) {
        // The marker frees a render thread that waits for a first frame.
        pushEntry(nullptr);
        callWorker(kRequestInterrupt);
    }
    releaseAllMediaSamples();
    m_endOfStream = false;
    return result;
}

int MPLVideoRenderInputPin::endFlush()
{
    const int result = MPLInputPin::endFlush();
    if (result != 0)
        return result;
    if (m_filter->getPlayState() == MPLiGraph::Paused) {
        m_endFlushDone->resetSignal();
        callWorker(kRequestEndFlush);
    }
    return 0;
}

int MPLVideoRenderInputPin::deactivate()
{
    // Closing the queue rather than pushing a marker: a full queue would block the push, and a
    // producer blocked on the full queue is woken too.
    m_queue.close();
    const int result = callWorker(kRequestExit);
    close();
    releaseAllMediaSamples();
    waitForReceiveToComplete();
    releaseAllMediaSamples();
    m_queue.open();
    m_endOfStream = false;
    return result;
}

void MPLVideoRenderInputPin::waitForEndFlushComplete() { m_endFlushDone->wait(kMPLInfinite); }

void MPLVideoRenderInputPin::getLastDrawnMediaSampleProps(MPLMediaSampleProperties& out) const
{
    MPLMutexLocker locker(m_drawnLock);
    out = m_lastDrawn;
}

void MPLVideoRenderInputPin::releaseCurrentSample()
{
    MPLMutexLocker locker(m_currentLock);
    if (m_current) {
        if (getAllocator())
            getAllocator()->releaseMediaSample(m_current);
        m_current = nullptr;
    }
}

MPLiMediaSample* MPLVideoRenderInputPin::takeQueueEntry()
{
    MPLiMediaSample* next = nullptr;
    if (!m_queue.take(next))
        return nullptr;
    return next;
}

void MPLVideoRenderInputPin::setCurrentSample(MPLiMediaSample* sample)
{
    MPLMutexLocker locker(m_currentLock);
    if (m_current && m_current != sample && getAllocator())
        getAllocator()->releaseMediaSample(m_current);
    m_current = sample;
}

void MPLVideoRenderInputPin::releaseSample(MPLiMediaSample* sample)
{
    if (sample && getAllocator())
        getAllocator()->releaseMediaSample(sample);
}

void MPLVideoRenderInputPin::setLastDrawnProps(const MPLMediaSampleProperties& props)
{
    MPLMutexLocker locker(m_drawnLock);
    m_lastDrawn = props;
}

void MPLVideoRenderInputPin::releaseQueuedSamples()
{
    m_queue.drain([this](MPLiMediaSample* sample) {
        if (sample && getAllocator())
            getAllocator()->releaseMediaSample(sample);
    });
}

void MPLVideoRenderInputPin::releaseAllMediaSamples()
{
    releaseCurrentSample();
    releaseQueuedSamples();
}

bool MPLVideoRenderInputPin::getNextMediaSample()
{
    releaseCurrentSample();
    MPLiMediaSample* next = nullptr;
    if (!m_queue.take(next) || !next)
        return false;
    MPLMutexLocker locker(m_currentLock);
    m_current = next;
    return true;
}

bool MPLVideoRenderInputPin::waitForRequest(unsigned long ms)
{
    unsigned long code = 0;
    return checkRequest(code, ms);
}

void MPLVideoRenderInputPin::process(int command)
{
    MPLiReferenceClock* clock = m_filter->getReferenceClock();
    processEnter();
    if (m_endOfStream) {
        processExit();
        return;
    }
    bool firstFrame = true;
    double segmentStart = 0;
    for (;;) {
        if (waitForRequest(0))
            break;
        if (!getNextMediaSample()) {
            m_endOfStream = true;
            break;
        }
        MPLMediaSampleProperties props;
        m_current->getProperties(props);
        if (clock && command != kRenderOneFrame) {
            MPLTimeValue now;
            clock->getTime(now);
            bool interrupted = false;
            while (now.value < m_startTime.load()) {
                if (waitForRequest(static_cast<unsigned long>((m_startTime.load() - now.value + 500) / 1000))) {
                    interrupted = true;
                    break;
                }
                clock->getTime(now);
            }
            if (interrupted)
                break;
            const double streamTime = double(now.value - m_startTime.load() + m_pausedAccumulator.load()) * 0.000001;
            if (firstFrame)
                segmentStart = double(m_segmentStart) * (1.0 / kUnitsPerSecond27MHz);
            firstFrame = false;
            double due = props.mediaCurrentTime - segmentStart;
            if (streamTime < due) {
                if (waitForRequest(static_cast<unsigned long>((due - streamTime) * 1000)))
                    break;
            } else {
                const double limit = streamTime + 0.005;
                bool ended = false;
                while (m_queue.count() > 0 && due < limit) {
                    mplInstrumentation_incrementCount(QStringLiteral("MPLVideoRenderFilter Dropped Frame"));
                    if (!getNextMediaSample()) {
                        ended = true;
                        break;
                    }
                    m_current->getProperties(props);
                    due = props.mediaCurrentTime - segmentStart;
                }
                if (ended) {
                    m_endOfStream = true;
                    break;
                }
            }
        }
        {
            MPLMutexLocker locker(m_currentLock);
            beginRender(command, props.cts);
            render(command);
            endRender(command);
        }
        setLastDrawnProps(props);
        if (command == kRenderOneFrame)
            break;
        usleep(1);
    }
    processExit();
}

int MPLVideoRenderInputPin::threadProc()
{
    for (;;) {
        unsigned long code = 0;
        if (!getRequest(code))
            return 0;
        switch (code) {
        case kRequestActivate: {
            const int result = initConfiguration();
            reply(result);
            if (result == 0)
                process(kRenderOneFrame);
            m_filter->doneWithActivate();
            break;
        }
        case kRequestEndFlush: {
            const int result = initConfiguration();
            reply(result);
            if (result == 0)
                process(kRenderOneFrame);
            m_endFlushDone->setSignal();
            break;
        }
        case kRequestRun:
            reply(0);
            process(kRun);
            break;
        case kRequestInterrupt:
            reply(0);
            break;
        case kRequestExit:
            reply(0);
            return 0;
        default:
            break;
        }
    }
}

// ---- filter ----

MPLVideoRenderFilter::~MPLVideoRenderFilter()
{
    if (m_pin) {
        removeInputPin("Input");
        delete m_pin;
    }
}

MPLVideoRenderInputPin* MPLVideoRenderFilter::createInputPin() { return new MPLVideoRenderInputPin(this); }

int MPLVideoRenderFilter::onConfigure(const MPLParams&)
{
    if (!m_pin) {
        m_pin = createInputPin();
        addInputPin(m_pin, "Input");
    }
    return 0;
}

int MPLVideoRenderFilter::setPositions(int64_t current, uint32_t currentFlags, int64_t stop, uint32_t stopFlags)
{
    const MPLiGraph::PlayState state = getPlayState();
    const int result = MPLSeekingPassThrough::setPositions(current, currentFlags, stop, stopFlags);
    if (state == MPLiGraph::Paused && m_pin)
        m_pin->waitForEndFlushComplete();
    return result;
}

void MPLVideoRenderFilter::getPositions(uint64_t& current, uint64_t&) const
{
    if (!m_pin)
        return;
    double factor = 0;
    switch (getTimeFormat()) {
    case kMPLTimeFormat27MHz: factor = kUnitsPerSecond27MHz; break;
    case kMPLTimeFormatMicroseconds: factor = 1000000.0; break;
    case kMPLTimeFormatMilliseconds: factor = 1000.0; break;
    default: return;
    }
    MPLMediaSampleProperties props;
    m_pin->getLastDrawnMediaSampleProps(props);
    current = static_cast<uint64_t>(props.mediaCurrentTime * factor + 0.5);
}

int MPLVideoRenderFilter::getLatency(MPLTimeValue& latency)
{
    latency = m_latency;
    return 0;
}

int MPLVideoRenderFilter::setSyncOffset(const MPLTimeValue& offset)
{
    m_syncOffset = offset;
    return 0;
}

int MPLVideoRenderFilter::getSyncOffset(MPLTimeValue& offset)
{
    offset = m_syncOffset;
    return 0;
}

int MPLVideoRenderFilter::beginChangePlayState(MPLiGraph::PlayState from, MPLiGraph::PlayState to, const MPLTimeValue& time)
{
    const int result = MPLFilter::beginChangePlayState(from, to, time);
    if (from == MPLiGraph::Running && to == MPLiGraph::Paused && m_pin)
        m_pin->pauseAfterPlay(time);
    return result;
}

int MPLVideoRenderFilter::endChangePlayState(MPLiGraph::PlayState from, MPLiGraph::PlayState to)
{
    // The render thread completes this one once the first frame is handled; a filter that could
    // not activate has no render thread, and is done at once.
    if (from == MPLiGraph::Stopped && to == MPLiGraph::Paused && getPlayState() == MPLiGraph::Paused)
        return 0;
    return MPLFilter::endChangePlayState(from, to);
}

void MPLVideoRenderFilter::doneWithActivate() { signalStateChangeComplete(); }
