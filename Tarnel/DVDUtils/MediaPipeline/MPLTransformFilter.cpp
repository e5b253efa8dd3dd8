#include "MPLTransformFilter.h"

#include <cstdio>

// ---- seeking pass-through

std::vector<MPLiMediaSeeking*> MPLSeekingPassThrough::upstreamSeekers() const
{
    std::vector<MPLiMediaSeeking*> seekers;
    const auto* filter = dynamic_cast<const MPLiFilter*>(this);
    if (!filter)
        return seekers;
    std::vector<std::string> names;
    filter->getInputPinNames(names);
    for (const std::string& name : names) {
        MPLiInputPin* pin = filter->getInputPin(name);
        MPLiOutputPin* peer = pin ? pin->connectedTo() : nullptr;
        if (auto* seeker = peer ? dynamic_cast<MPLiMediaSeeking*>(peer->getOwningFilter()) : nullptr)
            seekers.push_back(seeker);
    }
    return seekers;
}

namespace {

// Asks each seeker in turn: the first real failure ends the loop; otherwise the last answer
// (0 or -3) stands. -3 when there is nobody to ask.
template <typename Call>
int askEach(const std::vector<MPLiMediaSeeking*>& seekers, Call call)
{
    int result = kMPLCannotSeek;
    for (MPLiMediaSeeking* seeker : seekers) {
        result = call(seeker);
        if (result != 0 && result != kMPLCannotSeek)
            return result;
    }
    return result;
}

} // namespace

void MPLSeekingPassThrough::positionInTimeFormat(uint64_t ticks, uint64_t& current) const
{
    switch (getTimeFormat()) {
    case kMPLTimeFormat27MHz: current = ticks; break;
    case kMPLTimeFormatMicroseconds: current = uint64_t(double(ticks) / 27.0 + 0.5); break;
    case kMPLTimeFormatMilliseconds: current = uint64_t(double(ticks) / 27000.0 + 0.5); break;
    default: break;
    }
}

int MPLSeekingPassThrough::setTimeFormat(EMPLTimeFormat format)
{
    const auto seekers = upstreamSeekers();
    if (seekers.empty())
        return kMPLCannotSeek;
    const int result = askEach(seekers, [&](MPLiMediaSeeking* s) { return s->setTimeFormat(format); });
    if (result == 0 || result == kMPLCannotSeek)
        m_timeFormat = format;
    return result;
}

uint64_t MPLSeekingPassThrough::getDuration() const
{
    uint64_t longest = 0;
    for (MPLiMediaSeeking* seeker : upstreamSeekers())
        longest = std::max(longest, seeker->getDuration());
    return longest;
}

int MPLSeekingPassThrough::setPositions(int64_t current, uint32_t currentFlags, int64_t stop, uint32_t stopFlags)
{
    return askEach(upstreamSeekers(),
                   [&](MPLiMediaSeeking* s) { return s->setPositions(current, currentFlags, stop, stopFlags); });
}

void MPLSeekingPassThrough::getPositions(uint64_t& current, uint64_t& stop) const
{
    for (MPLiMediaSeeking* seeker : upstreamSeekers())
        seeker->getPositions(current, stop);
}

int MPLSeekingPassThrough::setPlaybackRate(double rate)
{
    return askEach(upstreamSeekers(), [&](MPLiMediaSeeking* s) { return s->setPlaybackRate(rate); });
}

double MPLSeekingPassThrough::getPlaybackRate() const
{
    const auto seekers = upstreamSeekers();
    return seekers.empty() ? 1.0 : seekers.front()->getPlaybackRate();
}

// ---- input pin

MPLTransformInputPin::MPLTransformInputPin(MPLiFilter* owner)
    : MPLInputPin(owner), m_filter(dynamic_cast<MPLTransformFilter*>(owner))
{
}

int MPLTransformInputPin::connect(MPLiOutputPin* output, const MPLParams& format)
{
    // Checked before the format, so a refused second connection leaves the first one's format.
    if (!m_filter || !output || connectedTo())
        return -1;
    if (const int result = m_filter->checkInputFormat(format))
        return result;
    return MPLInputPin::connect(output, format);
}

int MPLTransformInputPin::doReceive(MPLiMediaSample* sample) { return m_filter->enqueueInputSample(sample); }

int MPLTransformInputPin::endOfStream() { return m_filter->enqueueInputSample(nullptr); }

// A filter without its worker would take samples that nobody ever passes on: the activation fails.
int MPLTransformInputPin::activate() { return m_filter->startWorkerThread(); }

int MPLTransformInputPin::deactivate()
{
    releaseAllMediaSamples();
    waitForReceiveToComplete();
    releaseAllMediaSamples();
    return 0;
}

int MPLTransformInputPin::beginFlush()
{
    const int result = MPLInputPin::beginFlush();
    if (m_filter->getPlayState() == MPLiGraph::Paused) {
        // The marker wakes a worker that waits for input, so that it can take the pause request.
        m_filter->enqueueInputSample(nullptr);
        m_filter->pauseWorkerThread();
    }
    releaseAllMediaSamples();
    waitForReceiveToComplete();
    releaseAllMediaSamples();
    return result;
}

int MPLTransformInputPin::endFlush()
{
    if (const int result = MPLInputPin::endFlush())
        return result;
    if (m_filter->getPlayState() == MPLiGraph::Paused)
        m_filter->resumeWorkerThread();
    return 0;
}

int MPLTransformInputPin::newSegment(uint64_t start, uint64_t stop, double rate)
{
    const int result = MPLInputPin::newSegment(start, stop, rate);
    if (result == 0)
        m_filter->newSegment(start, stop, rate);
    return result;
}

void MPLTransformInputPin::releaseMediaSample(MPLiMediaSample*& sample)
{
    if (MPLiMediaSampleAllocator* allocator = getAllocator())
        allocator->releaseMediaSample(sample);
}

int MPLTransformInputPin::getAllocatorProperties(MPLParams& properties) const
{
    MPLiMediaSampleAllocator* allocator = getAllocator();
    return allocator ? allocator->getProperties(properties) : -1;
}

void MPLTransformInputPin::releaseAllMediaSamples() { m_filter->clearInputQueue(); }

// ---- output pin

MPLTransformOutputPin::MPLTransformOutputPin(MPLiFilter* owner)
    : MPLOutputPin(owner), m_filter(dynamic_cast<MPLTransformFilter*>(owner))
{
}

MPLTransformOutputPin::~MPLTransformOutputPin() { delete m_allocator; }

int MPLTransformOutputPin::connect(MPLiInputPin* input)
{
    if (!m_filter)
        return -1;
    m_format = m_filter->getOutputFormat();
    if (const int result = MPLOutputPin::connect(input))
        return result;
    delete m_allocator;
    m_allocator = new MPLMediaSampleAllocator;
    MPLParams properties;
    m_filter->getOutputAllocatorProperties(properties);
    int result = m_allocator->setProperties(properties);
    if (result == 0)
        result = input->notifyAllocator(m_allocator, false);
    if (result != 0) {
        // A connection without a pool could carry nothing: undo it rather than leave it half made.
        disconnect();
        delete m_allocator;
        m_allocator = nullptr;
    }
    return result;
}

int MPLTransformOutputPin::activate() { return m_allocator ? m_allocator->commit() : -1; }

int MPLTransformOutputPin::run(const MPLTimeValue& startTime)
{
    m_filter->saveGraphStartTime(startTime);
    return 0;
}

int MPLTransformOutputPin::deactivate()
{
    // A worker waiting for an output sample would never take the stop request.
    if (m_allocator)
        m_allocator->beginDecommit();
    m_filter->stopWorkerThread();
    return m_allocator ? m_allocator->decommit() : 0;
}

MPLiMediaSample* MPLTransformOutputPin::getMediaSample()
{
    MPLiMediaSample* sample = nullptr;
    if (!m_allocator || m_allocator->getMediaSample(sample, 0) != 0)
        return nullptr;
    return sample;
}

int MPLTransformOutputPin::sendMediaSample(MPLiMediaSample* sample)
{
    MPLiInputPin* peer = connectedTo();
    return peer ? peer->receive(sample) : -1;
}

int MPLTransformOutputPin::releaseMediaSample(MPLiMediaSample*& sample)
{
    return m_allocator ? m_allocator->releaseMediaSample(sample) : -1;
}

int MPLTransformOutputPin::sendEndOfStream()
{
    MPLiInputPin* peer = connectedTo();
    return peer ? peer->endOfStream() : -1;
}

// ---- filter

MPLTransformFilter::MPLTransformFilter()
    : m_inputPin(new MPLTransformInputPin(this)), m_outputPin(new MPLTransformOutputPin(this))
{
    addInputPin(m_inputPin, "Input");
    addOutputPin(m_outputPin, "Output");
}

MPLTransformFilter::~MPLTransformFilter()
{
    // The worker calls into this object: it ends before anything it uses goes away.
    stopWorkerThread();
    clearInputQueue();
    removeInputPin("Input");
    removeOutputPin("Output");
    delete m_inputPin;
    delete m_outputPin;
}

int MPLTransformFilter::onConfigure(const MPLParams&) { return 0; }

int MPLTransformFilter::changePlayState(const MPLiGraph::PlayState& state, const MPLTimeValue& time)
{
    const int result = MPLFilter::changePlayState(state, time);
    if (getPlayState() == MPLiGraph::Stopped)
        stopWorkerThread();
    return result;
}

int MPLTransformFilter::getOutputAllocatorProperties(MPLParams& properties) const
{
    return m_inputPin->getAllocatorProperties(properties);
}

int MPLTransformFilter::checkInputFormat(const MPLParams& format)
{
    m_inputFormat = format;
    return 0;
}

void MPLTransformFilter::clearInputQueue()
{
    m_inputQueue.drain([this](MPLiMediaSample* sample) {
        if (sample)
            m_inputPin->releaseMediaSample(sample);
    });
}

int MPLTransformFilter::transform(const unsigned char* source, unsigned long sourceLength, unsigned char* destination,
                                  unsigned long& destinationLength)
{
    if (destinationLength < sourceLength)
        return -1;
    if (sourceLength)
        std::copy(source, source + sourceLength, destination);
    destinationLength = sourceLength;
    return 0;
}

int MPLTransformFilter::threadProc()
{
    for (;;) {
        unsigned long code = 0;
        if (!getRequest(code))
            return -1;
        switch (code) {
        case kRequestRun:
            reply(0);
            process();
            break;
        case kRequestPause:
            reply(0);
            break;
        case kRequestStop:
            reply(0);
            return 0;
        default:
            // Answered all the same: an unanswered request would leave its caller waiting for ever.
            reply(-1);
            break;
        }
    }
}

void MPLTransformFilter::process()
{
    for (;;) {
        unsigned long code = 0;
        if (checkRequest(code, 0))
            return;
        MPLiMediaSample* input = nullptr;
        if (!takeInputSample(input))
            return;
        if (!input) {
            m_outputPin->sendEndOfStream();
            return;
        }
        MPLiMediaSample* output = m_outputPin->getMediaSample();
        if (!output) {
            m_inputPin->releaseMediaSample(input);
            return;
        }
        MPLMediaSampleProperties properties;
        input->getProperties(properties);
        output->setProperties(properties);

        input->lockData();
        const unsigned char* source = input->getBaseAddress();
        const unsigned long sourceLength = input->getLength();
        output->lockData();
        unsigned char* destination = output->getBaseAddress();
        unsigned long destinationLength = output->getCapacity();
        const int result = transform(source, sourceLength, destination, destinationLength);
        output->unlockData();
        input->unlockData();
        m_inputPin->releaseMediaSample(input);

        if (result != 0) {
            std::printf("releasing outSample: %p\n", static_cast<void*>(output));
            std::fflush(stdout);
            m_outputPin->releaseMediaSample(output);
            return;
        }
        output->setLength(static_cast<uint32_t>(destinationLength));
        if (m_outputPin->sendMediaSample(output) != 0)
            m_outputPin->releaseMediaSample(output);
    }
}

void MPLTransformFilter::newSegment(uint64_t start, uint64_t stop, double rate)
{
    m_segmentStart = start;
    m_segmentStop = stop;
    m_segmentRate = rate;
}

int MPLTransformFilter::enqueueInputSample(MPLiMediaSample* sample)
{
    // Refused once the filter stops: the sample stays with the caller, which is no longer held.
    return m_inputQueue.push(sample) ? 0 : -1;
}

bool MPLTransformFilter::takeInputSample(MPLiMediaSample*& sample) { return m_inputQueue.take(sample); }

int MPLTransformFilter::startWorkerThread()
{
    MPLMutexLocker locker(m_workerLock);
    if (m_workerStarted)
        return 0;
    m_inputQueue.open();
    if (create() != 0) {
        // Input is refused again, so an upstream that pushes is told at once rather than left to
        // fill a queue that nobody empties.
        m_inputQueue.close();
        return -1;
    }
    m_workerStarted = true;
    return callWorker(kRequestRun);
}

// A worker that was never started cannot answer: pausing or resuming it is a no-op.
int MPLTransformFilter::pauseWorkerThread()
{
    MPLMutexLocker locker(m_workerLock);
    return m_workerStarted ? callWorker(kRequestPause) : 0;
}

int MPLTransformFilter::resumeWorkerThread()
{
    MPLMutexLocker locker(m_workerLock);
    return m_workerStarted ? callWorker(kRequestRun) : 0;
}

int MPLTransformFilter::stopWorkerThread()
{
    MPLMutexLocker locker(m_workerLock);
    // Closing wakes a worker waiting for input and a producer waiting for room, and refuses input
    // until the next start; what is still queued goes back when the input pin deactivates.
    m_inputQueue.close();
    if (!m_workerStarted)
        return 0;
    callWorker(kRequestStop);
    close();
    m_workerStarted = false;
    return 0;
}
