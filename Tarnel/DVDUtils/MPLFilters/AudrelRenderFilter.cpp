#include "AudrelRenderFilter.h"

#include "DVDUtils/MediaPipeline/MPLFilterFactory.h"
#include "Media/MovieFile.h"

#include <algorithm>
#include <cstring>

static MPLFilterRegistration<AudrelRenderFilter> myAudrelRenderRegistration("AudrelRenderFilter");

namespace {

constexpr uint32_t kCodePCM = Platform::fourCC("lpcm");
constexpr uint32_t kCodeAC3 = Platform::fourCC("cac3");
constexpr uint32_t kCodeDTS = Platform::fourCC("dts ");
constexpr uint32_t kCodeOther = Platform::fourCC("xxxx");
// One AC-3 frame period: 1,536 stereo 16-bit frames.
constexpr uint32_t kAC3BurstBytes = 6144;
constexpr uint32_t kDTSBlockBytes = 2048;
// How long a flush waits for the pulling side to hand the samples back before it stops the device.
constexpr int kDiscardWaitMs = 200;

void writePreamble(uint8_t* out, uint8_t byte4, uint8_t dataType, uint32_t lengthBits)
{
    out[0] = 0xF8;
    out[1] = 0x72;
    out[2] = 0x4E;
    out[3] = 0x1F;
    out[4] = byte4;
    out[5] = dataType;
    out[6] = uint8_t(lengthBits >> 8);
    out[7] = uint8_t(lengthBits);
}

bool bigEndian(const AudioStreamBasicDescription& format)
{
    return format.mFormatFlags & Platform::kAudioFormatFlagIsBigEndian;
}

} // namespace

uint32_t writeAC3Burst(const uint8_t* frame, uint32_t length, uint8_t* out)
{
    // Byte 4 carries the bit stream mode, the low 3 bits of the frame's byte 5.
    writePreamble(out, uint8_t(frame[5] & 7), 1, length * 8);
    std::memcpy(out + 8, frame, length);
    return length + 8;
}

uint32_t writeDTSBurst(const uint8_t* frame, uint32_t length, uint8_t* out)
{
    const uint32_t blocks = (frame[4] & 1u) * 64 + (frame[5] >> 2);
    const uint32_t samples = (blocks + 1) * 32;
    const uint32_t frameSize = ((frame[5] & 3u) << 12) | (uint32_t(frame[6]) << 4) | (frame[7] >> 4);
    const uint8_t type = samples == 512 ? 11 : samples == 1024 ? 12 : 13;
    writePreamble(out, 0, type, (frameSize + 1) * 8);
    std::memcpy(out + 8, frame, length);
    return length + 8;
}

void swapBurstWords(uint8_t* data, uint32_t words)
{
    for (uint32_t i = 0; i < words; ++i)
        std::swap(data[2 * i], data[2 * i + 1]);
}

// ---- input pin

AudrelRenderInputPin::AudrelRenderInputPin(AudrelRenderFilter* owner, MPLiReferenceClock* clock)
    : MPLInputPin(owner), m_clock(clock), m_clockAdjust(dynamic_cast<MPLiClockAdjust*>(clock)), m_filter(owner)
{
}

AudrelRenderInputPin::~AudrelRenderInputPin()
{
    deinitOutput();
    releaseQueued();
    for (auto& [sample, element] : m_elements)
        delete element;
}

int AudrelRenderInputPin::connect(MPLiOutputPin* output, const MPLParams& format)
{
    std::string name;
    uint32_t rate = 0, channels = 0, bits = 0, bitRate = 0, bytesPerFrame = 0;
    if (!format.getString("formatName", name) || !format.getUInt32("sampleRate", rate)
        || !format.getUInt32("numChannels", channels) || !format.getUInt32("bitsPerSample", bits)
        || !format.getUInt32("bitRate", bitRate) || !format.getUInt32("bytesPerFrame", bytesPerFrame))
        return -1;
    m_format = format;
    m_sampleRate = rate;
    m_channels = channels;
    m_bitsPerSample = bits;
    m_bitRate = bitRate;
    m_bytesPerFrame = bytesPerFrame;
    m_formatCode = name == "PCM" ? kCodePCM : name == "AC3" ? kCodeAC3 : name == "DTS" ? kCodeDTS : kCodeOther;
    return MPLInputPin::connect(output, format);
}

int AudrelRenderInputPin::activate() { return initOutput(); }

int AudrelRenderInputPin::initOutput()
{
    const MPLParams& config = m_filter->getConfig();
    std::string wanted;
    const bool spdif = config.getString("outputDevice", wanted) && wanted == "SPDIF";
    MPLAudioOutputDevice* device = nullptr;
    if (m_formatCode == kCodePCM)
        device = new DefaultAudioOutputDevice(this, m_format);
    else if (spdif && (m_formatCode == kCodeAC3 || m_formatCode == kCodeDTS))
        device = new SPDIFAudioOutputDevice(this, m_formatCode);
    if (device) {
        m_device = device;
        if (device->open() == 0)
            return 0;
        m_device = nullptr;
        delete device;
    }
    m_device = new NullAudioOutputDevice(this, m_format, m_nullNow, m_nullSleep);
    return m_device->open();
}

void AudrelRenderInputPin::deinitOutput()
{
    if (!m_device)
        return;
    m_device->close();
    delete m_device;
    m_device = nullptr;
    m_deviceStarted = false;
}

void AudrelRenderInputPin::setNullDevicePacing(MPLSystemTimeSource now, NullAudioOutputDevice::Sleeper sleep)
{
    m_nullNow = now;
    m_nullSleep = sleep;
}

int AudrelRenderInputPin::run(const MPLTimeValue& startTime)
{
    MPLTimeValue offset;
    m_filter->getSyncOffset(offset);
    m_startTime = startTime + offset;
    MPLiGraph* graph = m_filter->getGraph();
    m_clockMaster = graph && graph->getReferenceClock() == static_cast<MPLiReferenceClock*>(m_filter);
    if (m_clockMaster)
        m_firstAdjustment = true;
    m_endOfStreamReached = false;
    if (m_device)
        m_deviceStarted = m_device->start() == 0;
    return 0;
}

void AudrelRenderInputPin::pauseAfterPlay() { pauseOutput(); }

void AudrelRenderInputPin::pauseOutput()
{
    if (m_device)
        m_device->stop();
    m_deviceStarted = false;
}

void AudrelRenderInputPin::resumeOutput()
{
    m_endOfStreamReached = false;
    if (m_device)
        m_deviceStarted = m_device->start() == 0;
}

MPLiReferenceClock* AudrelRenderInputPin::getGraphClock() const
{
    MPLiGraph* graph = m_filter->getGraph();
    return graph ? graph->getReferenceClock() : nullptr;
}

const AudioStreamBasicDescription& AudrelRenderInputPin::outputFormat() const
{
    static const AudioStreamBasicDescription none;
    return m_device ? m_device->outputFormat() : none;
}

void AudrelRenderInputPin::push(Element* element)
{
    Element* head = m_incoming.load(std::memory_order_relaxed);
    do
        element->next = head;
    while (!m_incoming.compare_exchange_weak(head, element, std::memory_order_release, std::memory_order_relaxed));
}

int AudrelRenderInputPin::doReceive(MPLiMediaSample* sample)
{
    if (!sample)
        return endOfStream();
    Element*& element = m_elements[sample];
    if (!element)
        element = new Element { nullptr, sample };
    push(element);
    return 0;
}

int AudrelRenderInputPin::endOfStream()
{
    if (!m_endOfStreamQueued.exchange(true))
        push(&m_endOfStreamElement);
    return 0;
}

int AudrelRenderInputPin::newSegment(uint64_t start, uint64_t stop, double rate)
{
    const int result = MPLInputPin::newSegment(start, stop, rate);
    if (result == 0)
        m_lastRenderedCts = start;
    return result;
}

void AudrelRenderInputPin::drainIncoming()
{
    Element* taken = m_incoming.exchange(nullptr, std::memory_order_acquire);
    // The stack holds the newest first: reverse it into arrival order.
    Element* ordered = nullptr;
    Element* last = taken;
    while (taken) {
        Element* next = taken->next;
        taken->next = ordered;
        ordered = taken;
        taken = next;
    }
    if (!ordered)
        return;
    if (m_queueTail)
        m_queueTail->next = ordered;
    else
        m_queueHead = ordered;
    m_queueTail = last;
}

void AudrelRenderInputPin::releaseQueued()
{
    MPLiMediaSampleAllocator* allocator = getAllocator();
    auto release = [&](Element* element) {
        if (element == &m_endOfStreamElement) {
            m_endOfStreamQueued = false;
            return;
        }
        if (allocator && element->data) {
            MPLiMediaSample* sample = element->data;
            allocator->releaseMediaSample(sample);
        }
    };
    if (m_current) {
        release(m_current);
        m_current = nullptr;
    }
    m_readOffset = 0;
    drainIncoming();
    for (Element* element = m_queueHead; element;) {
        Element* next = element->next;
        element->next = nullptr;
        release(element);
        element = next;
    }
    m_queueHead = m_queueTail = nullptr;
}

bool AudrelRenderInputPin::prepareAudioData(bool adjust)
{
    if (m_discard.load(std::memory_order_acquire) == 1) {
        releaseQueued();
        m_discard.store(2, std::memory_order_release);
        return false;
    }
    if (m_clockMaster.load(std::memory_order_relaxed)) {
        MPLTimeValue now;
        m_clock->getTime(now);
        if (now < m_startTime)
            return false;
    }
    drainIncoming();
    if (m_current && m_readOffset < m_current->data->getLength())
        return true;
    if (m_current) {
        MPLiMediaSample* sample = m_current->data;
        m_lastRenderedCts = sample->getCts();
        m_lastDuration = sample->getDuration();
        if (adjust && m_bitsPerSample)
            adjustReferenceClock(uint64_t(sample->getLength()) * 8 / m_bitsPerSample);
        if (MPLiMediaSampleAllocator* allocator = getAllocator())
            allocator->releaseMediaSample(sample);
        m_current = nullptr;
    }
    if (!m_endOfStreamReached.load(std::memory_order_relaxed)) {
        Element* head = m_queueHead;
        if (!head)
            return false;
        m_queueHead = head->next;
        if (!m_queueHead)
            m_queueTail = nullptr;
        head->next = nullptr;
        if (head == &m_endOfStreamElement) {
            m_endOfStreamQueued = false;
            m_current = nullptr;
            m_lastRenderedCts = m_lastRenderedCts.load() + m_lastDuration;
            m_endOfStreamReached = true;
        } else {
            m_current = head;
        }
    }
    m_readOffset = 0;
    return true;
}

bool AudrelRenderInputPin::fillOutputBuffer(uint32_t bytes, Platform::AudioBufferList* buffers, bool adjust)
{
    if (bytes == 0 || !buffers || buffers->mNumberBuffers == 0)
        return true;
    auto* out = static_cast<uint8_t*>(buffers->mBuffers[0].mData);
    // Never past the buffer the device gave.
    uint32_t wanted = std::min(bytes, buffers->mBuffers[0].mDataByteSize);
    while (wanted > 0) {
        if (!prepareAudioData(adjust) || m_endOfStreamReached.load(std::memory_order_relaxed) || !m_current) {
            std::memset(out, 0, wanted);
            break;
        }
        MPLiMediaSample* sample = m_current->data;
        const uint32_t n = std::min(wanted, sample->getLength() - m_readOffset);
        sample->lockData();
        std::memcpy(out, sample->getDataPtr() + m_readOffset, n);
        sample->unlockData();
        m_readOffset += n;
        out += n;
        wanted -= n;
    }
    return true;
}

int AudrelRenderInputPin::AC3InputProc(Platform::AudioBufferList* output)
{
    if (!output || output->mNumberBuffers == 0)
        return 0;
    auto* out = static_cast<uint8_t*>(output->mBuffers[0].mData);
    uint32_t left = output->mBuffers[0].mDataByteSize;
    const bool swap = !bigEndian(outputFormat());
    while (left > 0) {
        if (prepareAudioData(m_clockMaster.load(std::memory_order_relaxed))
            && !m_endOfStreamReached.load(std::memory_order_relaxed) && m_current) {
            MPLiMediaSample* sample = m_current->data;
            const uint32_t n = sample->getLength() - m_readOffset;
            m_readOffset += n;
            // A frame that cannot be a syncframe, or that does not fit, is dropped, never overrun.
            if (n < 6 || n > kAC3BurstBytes - 8 || n + 8 > left)
                continue;
            sample->lockData();
            writeAC3Burst(sample->getDataPtr() + (m_readOffset - n), n, out);
            sample->unlockData();
            if (swap)
                swapBurstWords(out, (n + 8) / 2);
            out += n + 8;
            left -= n + 8;
            const uint32_t pad = std::min(left, kAC3BurstBytes - 8 - n);
            std::memset(out, 0, pad);
            out += pad;
            left -= pad;
        } else {
            std::memset(out, 0, left);
            left = 0;
        }
    }
    return 0;
}

bool AudrelRenderInputPin::fillDTSBuffer(uint8_t* block, uint32_t size)
{
    if (!prepareAudioData(m_clockMaster.load(std::memory_order_relaxed))
        || m_endOfStreamReached.load(std::memory_order_relaxed) || !m_current)
        return false;
    MPLiMediaSample* sample = m_current->data;
    const uint32_t n = sample->getLength() - m_readOffset;
    m_readOffset += n;
    // A frame without a whole header, or too long for the block, is dropped (the block stays FF).
    if (n < 8 || n + 8 > size)
        return false;
    sample->lockData();
    writeDTSBurst(sample->getDataPtr() + (m_readOffset - n), n, block);
    sample->unlockData();
    std::memset(block + 8 + n, 0xFF, size - n - 8);
    if (!bigEndian(outputFormat()))
        swapBurstWords(block, std::min((n + 9) / 2, size / 2));
    return true;
}

void AudrelRenderInputPin::adjustReferenceClock(uint64_t units)
{
    if (!m_clockMaster.load(std::memory_order_relaxed) || !m_clockAdjust || m_bitRate == 0)
        return;
    if (m_firstAdjustment) {
        m_firstAdjustment = false;
        m_renderedSamples = units;
    } else {
        m_renderedSamples += units;
    }
    MPLTimeValue now;
    m_clock->getTime(now);
    while (now < m_startTime) {
        MPLThread::sleep(static_cast<unsigned long>((m_startTime.value - now.value + 500) / 1000));
        m_clock->getTime(now);
    }
    const int64_t played = int64_t(double(m_renderedSamples) * m_bitsPerSample / m_bitRate * 1000000.0 + 0.5);
    const int64_t drift = m_startTime.value + played - now.value;
    if (drift >= -15000 && drift <= 15000)
        return;
    m_clockAdjust->setClockDelta(MPLTimeValue(int64_t(double(drift) * 0.5 + 0.5)));
}

void AudrelRenderInputPin::discardWhilePulling()
{
    m_discard.store(1, std::memory_order_release);
    for (int waited = 0; waited < kDiscardWaitMs && m_discard.load(std::memory_order_acquire) != 2; ++waited)
        MPLThread::sleep(1);
    if (m_discard.load(std::memory_order_acquire) != 2 && m_device) {
        // The device does not pull (its start failed, or it starves): once stopped, its thread is out
        // of the pin and the queues are this thread's.
        m_device->stop();
        releaseQueued();
        m_deviceStarted = m_device->start() == 0;
    }
    m_discard.store(0, std::memory_order_release);
}

int AudrelRenderInputPin::beginFlush()
{
    const int result = MPLInputPin::beginFlush();
    const bool paused = m_filter->getPlayState() == MPLiGraph::Paused;
    const bool pulling = m_device && m_deviceStarted && !paused;
    if (paused)
        deinitOutput();
    if (pulling) {
        discardWhilePulling();
        waitForReceiveToComplete();
        discardWhilePulling();
    } else {
        releaseQueued();
        waitForReceiveToComplete();
        releaseQueued();
    }
    if (paused)
        initOutput();
    return result;
}

int AudrelRenderInputPin::deactivate()
{
    deinitOutput();
    releaseQueued();
    waitForReceiveToComplete();
    releaseQueued();
    for (auto& [sample, element] : m_elements)
        delete element;
    m_elements.clear();
    return 0;
}

// ---- filter

AudrelRenderFilter::AudrelRenderFilter(MPLSystemTimeSource clockSource)
    : m_clock(new MPLReferenceClock(clockSource)), m_inputPin(new AudrelRenderInputPin(this, m_clock))
{
    addInputPin(m_inputPin, "Input");
}

AudrelRenderFilter::~AudrelRenderFilter()
{
    removeInputPin("Input");
    delete m_inputPin;
    delete m_clock;
}

int AudrelRenderFilter::beginChangePlayState(MPLiGraph::PlayState from, MPLiGraph::PlayState to,
                                             const MPLTimeValue& time)
{
    const int result = MPLFilter::beginChangePlayState(from, to, time);
    if (from == MPLiGraph::Running && to == MPLiGraph::Paused)
        m_inputPin->pauseAfterPlay();
    return result;
}

int AudrelRenderFilter::onConfigure(const MPLParams&) { return 0; }

int AudrelRenderFilter::getTime(MPLTimeValue& now) { return m_clock->getTime(now); }

unsigned long AudrelRenderFilter::adviseTime(const MPLTimeValue& base, const MPLTimeValue& offset,
                                             void (*callback)(void*), void* argument)
{
    return m_clock->adviseTime(base, offset, callback, argument);
}

unsigned long AudrelRenderFilter::advisePeriodic(const MPLTimeValue& start, const MPLTimeValue& period,
                                                 void (*callback)(void*), void* argument)
{
    return m_clock->advisePeriodic(start, period, callback, argument);
}

int AudrelRenderFilter::unadvise(unsigned long cookie) { return m_clock->unadvise(cookie); }

void AudrelRenderFilter::getPositions(uint64_t& current, uint64_t&) const
{
    positionInTimeFormat(m_inputPin->getLastRenderedCts(), current);
}

int AudrelRenderFilter::getLatency(MPLTimeValue& latency)
{
    latency = m_latency;
    return 0;
}

int AudrelRenderFilter::setSyncOffset(const MPLTimeValue& offset)
{
    m_syncOffset = offset;
    return 0;
}

int AudrelRenderFilter::getSyncOffset(MPLTimeValue& offset)
{
    offset = m_syncOffset;
    return 0;
}
