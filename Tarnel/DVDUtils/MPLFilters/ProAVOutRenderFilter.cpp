#include "ProAVOutRenderFilter.h"

#include "DVDUtils/MediaPipeline/MPLFilterFactory.h"
#include "VexProAVOut/VexoDevice.h"
#include "VexProAVOut/VexoDevices.h"
#include "VexProAVOut/VexoOutputData.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

static MPLFilterRegistration<ProAVOutRenderFilter> myProAVOutRenderRegistration("ProAVOutRenderFilter");

namespace {

constexpr unsigned long kRequestStartWithDelay = 1;
constexpr unsigned long kRequestExit = 2;
constexpr int64_t kStartAhead = 3000000; // microseconds before the start time at which the delayed start begins
constexpr uint32_t kFlagsBigEndianSignedPacked = 14;

int64_t ticksToMicroseconds(uint64_t ticks) { return int64_t(double(ticks) / 27.0 + 0.5); }

} // namespace

// ---- Video pin ----

ProAVOutRenderVideoInputPin::ProAVOutRenderVideoInputPin(ProAVOutRenderFilter* owner) : MPLInputPin(owner), m_filter(owner) {}

int ProAVOutRenderVideoInputPin::connect(MPLiOutputPin* output, const MPLParams& format)
{
    m_format = format;
    return MPLInputPin::connect(output, format);
}

int ProAVOutRenderVideoInputPin::run(const MPLTimeValue& startTime)
{
    m_startTime = startTime;
    return 0;
}

int ProAVOutRenderVideoInputPin::deactivate()
{
    // A producer blocked on the full queue is let go; what it still delivers goes straight back.
    m_filter->closeVideoQueue();
    releaseAllMediaSamples();
    waitForReceiveToComplete();
    releaseAllMediaSamples();
    m_filter->openQueues();
    return 0;
}

int ProAVOutRenderVideoInputPin::beginFlush()
{
    const int result = MPLInputPin::beginFlush();
    releaseAllMediaSamples();
    waitForReceiveToComplete();
    releaseAllMediaSamples();
    m_filter->beginVideoFlush();
    return result;
}

int ProAVOutRenderVideoInputPin::endOfStream()
{
    m_filter->enqueueVideoSample(nullptr);
    return 0;
}

int ProAVOutRenderVideoInputPin::newSegment(uint64_t start, uint64_t stop, double rate)
{
    return m_filter->newVideoSegment(start, stop, rate);
}

int ProAVOutRenderVideoInputPin::doReceive(MPLiMediaSample* sample)
{
    if (!m_filter->enqueueVideoSample(sample))
        releaseMediaSample(sample);
    return 0;
}

void ProAVOutRenderVideoInputPin::releaseMediaSample(MPLiMediaSample* sample)
{
    if (sample && getAllocator())
        getAllocator()->releaseMediaSample(sample);
}

void ProAVOutRenderVideoInputPin::releaseAllMediaSamples() { m_filter->releaseAllVideoSamples(); }

void ProAVOutRenderVideoInputPin::setLastDrawnMediaSampleProps(const MPLMediaSampleProperties& props)
{
    MPLMutexLocker locker(m_lock);
    m_lastDrawn = props;
}

void ProAVOutRenderVideoInputPin::getLastDrawnMediaSampleProps(MPLMediaSampleProperties& out) const
{
    MPLMutexLocker locker(m_lock);
    out = m_lastDrawn;
}

// ---- Audio pin ----

ProAVOutRenderAudioInputPin::ProAVOutRenderAudioInputPin(ProAVOutRenderFilter* owner, MPLiReferenceClock* clock)
    : MPLInputPin(owner), m_filter(owner), m_clock(clock), m_clockAdjust(dynamic_cast<MPLiClockAdjust*>(clock))
{
}

int ProAVOutRenderAudioInputPin::connect(MPLiOutputPin* output, const MPLParams& format)
{
    m_format = format;
    std::string name;
    if (!format.getString("formatName", name) || name != "PCM")
        return -1;
    return MPLInputPin::connect(output, format);
}

int ProAVOutRenderAudioInputPin::run(const MPLTimeValue& startTime)
{
    m_startTime = startTime;
    MPLiReferenceClock* graphClock = getGraphClock();
    m_clockIsFilterClock = graphClock && graphClock == static_cast<MPLiReferenceClock*>(m_filter);
    if (m_clockIsFilterClock) {
        MPLMutexLocker locker(m_lock);
        m_running = true;
    }
    return 0;
}

int ProAVOutRenderAudioInputPin::activate()
{
    m_format.getUInt32("bitsPerSample", m_bitsPerSample);
    m_format.getUInt32("numChannels", m_numChannels);
    m_format.getUInt32("sampleRate", m_sampleRate);
    m_format.getString("formatName", m_formatName);
    MPLParams properties;
    uint32_t bufferSize = 0;
    if (!getAllocator() || getAllocator()->getProperties(properties) != 0 || !properties.getUInt32("bufferSize", bufferSize))
        return -1;
    m_bytesPerSampleFrame = m_bitsPerSample * m_numChannels / 8;
    return 0;
}

int ProAVOutRenderAudioInputPin::deactivate()
{
    m_filter->closeAudioQueue();
    releaseAllMediaSamples();
    waitForReceiveToComplete();
    releaseAllMediaSamples();
    m_filter->openQueues();
    MPLMutexLocker locker(m_lock);
    m_running = false;
    return 0;
}

int ProAVOutRenderAudioInputPin::beginFlush()
{
    const int result = MPLInputPin::beginFlush();
    releaseAllMediaSamples();
    waitForReceiveToComplete();
    releaseAllMediaSamples();
    m_filter->beginAudioFlush();
    return result;
}

int ProAVOutRenderAudioInputPin::endOfStream()
{
    m_filter->enqueueAudioSample(nullptr);
    return 0;
}

int ProAVOutRenderAudioInputPin::newSegment(uint64_t start, uint64_t stop, double rate)
{
    return m_filter->newAudioSegment(start, stop, rate);
}

int ProAVOutRenderAudioInputPin::doReceive(MPLiMediaSample* sample)
{
    if (!m_filter->enqueueAudioSample(sample))
        releaseMediaSample(sample);
    return 0;
}

void ProAVOutRenderAudioInputPin::releaseMediaSample(MPLiMediaSample* sample)
{
    if (sample && getAllocator())
        getAllocator()->releaseMediaSample(sample);
}

void ProAVOutRenderAudioInputPin::releaseAllMediaSamples() { m_filter->releaseAllAudioSamples(); }

void ProAVOutRenderAudioInputPin::saveLastRenderedMediaSampleProps(const MPLMediaSampleProperties& props)
{
    MPLMutexLocker locker(m_lock);
    m_lastRendered = props;
}

void ProAVOutRenderAudioInputPin::getLastRenderedMediaSampleProps(MPLMediaSampleProperties& out) const
{
    MPLMutexLocker locker(m_lock);
    out = m_lastRendered;
}

MPLiReferenceClock* ProAVOutRenderAudioInputPin::getGraphClock() const
{
    MPLiGraph* graph = m_filter->getGraph();
    return graph ? graph->getReferenceClock() : nullptr;
}

// ---- Filter ----

ProAVOutRenderFilter::ProAVOutRenderFilter(MPLSystemTimeSource clockSource)
    : m_clock(new MPLReferenceClock(clockSource)), m_started(MPLThreadSignal::CreateThreadSignal())
{
    m_started->init(true, false);
    m_videoPin = new ProAVOutRenderVideoInputPin(this);
    m_audioPin = new ProAVOutRenderAudioInputPin(this, m_clock);
    addInputPin(m_videoPin, "VideoInput");
    addInputPin(m_audioPin, "AudioInput");
    create();
}

ProAVOutRenderFilter::~ProAVOutRenderFilter()
{
    callWorker(kRequestExit);
    close();
    // A filter let go while its device still runs stops it first: the device calls into this filter.
    stopProAVOutDevice();
    releaseAllVideoSamples();
    releaseAllAudioSamples();
    releaseInFlight();
    clearVideoBufferPool();
    removeInputPin("VideoInput");
    removeInputPin("AudioInput");
    delete m_videoPin;
    delete m_audioPin;
    delete m_clock;
    delete m_started;
}

int ProAVOutRenderFilter::onConfigure(const MPLParams&)
{
    const MPLParams& config = getConfig();
    if (!config.getString("videoOutDeviceName", m_outputDeviceName))
        return -1;
    uint32_t frameBase = 30, ntsc = 1;
    config.getUInt32("frameBase", frameBase);
    config.getUInt32("ntscRate", ntsc);
    m_frameBase = int32_t(frameBase);
    m_ntsc = ntsc != 0;
    // Every frame base gets its real frame period (27 MHz ticks), with 1000/1001 for NTSC rates.
    if (frameBase > 0 && frameBase <= 120)
        m_frameDuration = uint64_t(std::llround(27000000.0 * (m_ntsc ? 1001.0 : 1000.0) / (1000.0 * frameBase)));
    m_latencySpan = 10 * m_frameDuration;
    m_latency = MPLTimeValue(ticksToMicroseconds(m_latencySpan));
    return 0;
}

int ProAVOutRenderFilter::setReferenceClock(MPLiReferenceClock* clock)
{
    m_clockIsGraphClock = clock == static_cast<MPLiReferenceClock*>(this);
    return MPLFilter::setReferenceClock(clock);
}

int ProAVOutRenderFilter::getTime(MPLTimeValue& now) { return m_clock->getTime(now); }

unsigned long ProAVOutRenderFilter::adviseTime(const MPLTimeValue& base, const MPLTimeValue& offset, void (*callback)(void*),
                                               void* argument)
{
    return m_clock->adviseTime(base, offset, callback, argument);
}

unsigned long ProAVOutRenderFilter::advisePeriodic(const MPLTimeValue& start, const MPLTimeValue& period,
                                                   void (*callback)(void*), void* argument)
{
    return m_clock->advisePeriodic(start, period, callback, argument);
}

int ProAVOutRenderFilter::unadvise(unsigned long cookie) { return m_clock->unadvise(cookie); }

int ProAVOutRenderFilter::getLatency(MPLTimeValue& latency)
{
    latency = m_latency;
    return 0;
}

int ProAVOutRenderFilter::setSyncOffset(const MPLTimeValue& offset)
{
    m_syncOffset = offset;
    return 0;
}

int ProAVOutRenderFilter::getSyncOffset(MPLTimeValue& offset)
{
    offset = m_syncOffset;
    return 0;
}

void ProAVOutRenderFilter::getPositions(uint64_t& current, uint64_t&) const
{
    positionInTimeFormat(m_videoEnd && m_audioEnd ? m_endPosition.load() : m_currentPosition.load(), current);
}

int ProAVOutRenderFilter::setPositions(int64_t current, uint32_t currentFlags, int64_t stop, uint32_t stopFlags)
{
    m_currentPosition = uint64_t(current);
    return MPLSeekingPassThrough::setPositions(current, currentFlags, stop, stopFlags);
}

int ProAVOutRenderFilter::newVideoSegment(uint64_t start, uint64_t stop, double)
{
    m_videoEnd = false;
    m_currentPosition = start;
    m_endPosition = stop;
    return 0;
}

int ProAVOutRenderFilter::newAudioSegment(uint64_t, uint64_t, double)
{
    m_audioEnd = false;
    return 0;
}

int ProAVOutRenderFilter::beginVideoFlush()
{
    m_videoEnd = false;
    return 0;
}

int ProAVOutRenderFilter::beginAudioFlush()
{
    m_audioEnd = false;
    return 0;
}

// ---- Queues ----

bool ProAVOutRenderFilter::enqueueVideoSample(MPLiMediaSample* sample) { return m_videoQueue.push(sample); }

bool ProAVOutRenderFilter::enqueueAudioSample(MPLiMediaSample* sample) { return m_audioQueue.push(sample); }

void ProAVOutRenderFilter::openQueues()
{
    m_videoQueue.open();
    m_audioQueue.open();
}

void ProAVOutRenderFilter::releaseAllVideoSamples()
{
    MPLiMediaSample* pending = nullptr;
    {
        MPLMutexLocker locker(m_samplesLock);
        pending = std::exchange(m_pendingVideoSample, nullptr);
    }
    m_videoPin->releaseMediaSample(pending);
    m_videoQueue.drain([this](MPLiMediaSample* sample) { m_videoPin->releaseMediaSample(sample); });
}

void ProAVOutRenderFilter::releaseAllAudioSamples()
{
    MPLiMediaSample* current = nullptr;
    {
        MPLMutexLocker locker(m_samplesLock);
        current = std::exchange(m_currentAudioSample, nullptr);
        m_audioOffset = 0;
    }
    m_audioPin->releaseMediaSample(current);
    m_audioQueue.drain([this](MPLiMediaSample* sample) { m_audioPin->releaseMediaSample(sample); });
}

void ProAVOutRenderFilter::releaseInFlight()
{
    std::vector<MPLiMediaSample*> samples;
    {
        MPLMutexLocker locker(m_samplesLock);
        for (const auto& [base, sample] : m_inFlight)
            samples.push_back(sample);
        m_inFlight.clear();
    }
    for (MPLiMediaSample* sample : samples)
        m_videoPin->releaseMediaSample(sample);
}

void ProAVOutRenderFilter::clearVideoBufferPool()
{
    MPLMutexLocker locker(m_samplesLock);
    m_bufferPool.clear();
}

size_t ProAVOutRenderFilter::framesInFlight() const
{
    MPLMutexLocker locker(m_samplesLock);
    return m_inFlight.size();
}

size_t ProAVOutRenderFilter::bufferPoolSize() const
{
    MPLMutexLocker locker(m_samplesLock);
    return m_bufferPool.size();
}

// ---- Start and stop of the device ----

uint32_t ProAVOutRenderFilter::formatNameToCodecType(const std::string& name)
{
    if (name == "2vuy")
        return 0x32767579;
    if (name == "ARGB" || name == "RGB")
        return 0x72617720; // 'raw '
    if (name.size() < 4)
        return 0;
    return (uint32_t(uint8_t(name[0])) << 24) | (uint32_t(uint8_t(name[1])) << 16) | (uint32_t(uint8_t(name[2])) << 8)
        | uint32_t(uint8_t(name[3]));
}

int16_t ProAVOutRenderFilter::bitsPerPixel(const std::string& name)
{
    if (name == "2vuy")
        return 16;
    if (name == "ARGB")
        return 32;
    if (name == "RGB")
        return 24;
    return 0;
}

int ProAVOutRenderFilter::configureAndStartProAVOutDevice()
{
    uint32_t width = 720, height = 480;
    std::string videoFormat = "2vuy";
    if (m_videoPin->connectedTo()) {
        const MPLParams& format = m_videoPin->connectionFormat();
        if (!format.getUInt32("width", width) || !format.getUInt32("height", height) || !format.getUInt32("rowBytes", m_rowBytes)
            || !format.getString("formatName", videoFormat))
            return -1;
    } else {
        m_videoEnd = true;
        m_rowBytes = width * 2;
    }
    if (m_audioPin->connectedTo()) {
        const MPLParams& format = m_audioPin->connectionFormat();
        if (!format.getUInt32("bitsPerSample", m_bitsPerSample) || !format.getUInt32("numChannels", m_numChannels)
            || !format.getUInt32("sampleRate", m_sampleRate) || !format.getString("formatName", m_audioFormatName))
            return -1;
    } else {
        m_audioEnd = true;
        m_audioFormatName = "PCM";
        m_sampleRate = 48000;
        m_bitsPerSample = 16;
        m_numChannels = 2;
    }
    // Picture sizes beyond the record's signed 16-bit fields, or channel counts past any device, are refused.
    if (width == 0 || height == 0 || width > 32767 || height > 32767 || m_numChannels == 0 || m_numChannels > 64
        || m_bitsPerSample == 0 || m_bitsPerSample > 32)
        return -1;

    VexoDevices& devices = VexoDevices::sharedVexoDevices();
    if (!devices.deviceList())
        devices.buildList();
    const VexoDevice::Ptr device = devices.deviceForUnlocalizedName(QString::fromStdString(m_outputDeviceName));
    if (!device)
        return -1;
    devices.setActiveDevice(device);

    m_imageDescription = VexoImageDescription {};
    m_imageDescription.idSize = VexoImageDescription::kRecordSize;
    m_imageDescription.cType = formatNameToCodecType(videoFormat);
    m_imageDescription.width = int16_t(width);
    m_imageDescription.height = int16_t(height);
    m_imageDescription.dataSize = int32_t(uint64_t(m_rowBytes) * height);
    m_imageDescription.depth = bitsPerPixel(videoFormat);
    m_imageDescription.clutID = -1;

    poDeviceSetupInfo setup;
    setup.pullCallback = [this](VexoOutputData& data) { proAVOutPullCallback(data); };
    setup.videoBufferDoneCallback = [this](const VexoVideoBuffer::Ptr& buffer) { proAVOutVideoBufferDoneCallback(buffer); };
    setup.imageDescriptionHandle = m_imageDescription;
    setup.framebase = m_frameBase;
    setup.ntscrate = m_ntsc;
    VexoAudioFormat& audio = setup.desiredAudioFormat;
    audio.sampleRate = m_sampleRate;
    audio.formatID = m_audioFormatName == "PCM" ? VexoAudioFormat::kFormatLinearPCM : 0;
    audio.formatFlags = kFlagsBigEndianSignedPacked;
    audio.bytesPerPacket = audio.bytesPerFrame = m_numChannels * m_bitsPerSample / 8;
    audio.framesPerPacket = 1;
    audio.channelsPerFrame = m_numChannels;
    audio.bitsPerChannel = m_bitsPerSample;
    std::vector<int32_t> channelMap(m_numChannels);
    for (uint32_t i = 0; i < m_numChannels; ++i)
        channelMap[i] = int32_t(i);
    setup.channelMap = channelMap.data();
    device->useDevice(&setup);
    if (!device->inUse())
        return -1;
    m_device = device;
    return 0;
}

void ProAVOutRenderFilter::configureAndStartProAVOutDeviceWithDelay()
{
    MPLiReferenceClock* clock = getReferenceClock();
    if (clock) {
        for (;;) {
            MPLTimeValue now;
            clock->getTime(now);
            const int64_t due = m_startTime.load() + m_syncOffset.value - kStartAhead;
            if (now.value >= due)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds((due - now.value) / 1000 + 1));
        }
    }
    configureAndStartProAVOutDevice();
}

void ProAVOutRenderFilter::stopProAVOutDevice()
{
    const VexoDevice::Ptr device = m_device.lock();
    m_device.reset();
    if (device && device->inUse())
        device->useDevice(nullptr);
}

int ProAVOutRenderFilter::beginChangePlayState(MPLiGraph::PlayState from, MPLiGraph::PlayState to, const MPLTimeValue& time)
{
    const int result = MPLFilter::beginChangePlayState(from, to, time);
    if (from == MPLiGraph::Stopped && to == MPLiGraph::Paused) {
        m_started->resetSignal();
        if (configureAndStartProAVOutDevice() == 0 && m_started->wait(m_startTimeout) != kMPLWaitOK) {
            // A device that never asks for its first frame is not left running behind a stopped graph.
            stopProAVOutDevice();
            return -1;
        }
    } else if (from == MPLiGraph::Paused && to == MPLiGraph::Running) {
        m_startTime = time.value;
    } else if (from != MPLiGraph::Stopped && to == MPLiGraph::Stopped) {
        // Also straight from running: the device never outlives the filter's output.
        stopProAVOutDevice();
    }
    return result;
}

int ProAVOutRenderFilter::endChangePlayState(MPLiGraph::PlayState from, MPLiGraph::PlayState to)
{
    if (to == MPLiGraph::Stopped) {
        // The device is stopped: frames it still held come back here rather than being lost.
        releaseInFlight();
        clearVideoBufferPool();
    }
    return MPLFilter::endChangePlayState(from, to);
}

// ---- Pulls ----

void ProAVOutRenderFilter::adjustReferenceClock(uint64_t position)
{
    if (!m_clockIsGraphClock)
        return;
    MPLTimeValue now;
    m_clock->getTime(now);
    const int64_t start = m_startTime.load() + m_syncOffset.value;
    if (now.value < start)
        return;
    m_clock->setClockDelta(MPLTimeValue(ticksToMicroseconds(position) - (now.value - start)));
}

MPLiMediaSample* ProAVOutRenderFilter::chooseVideoSample()
{
    const uint64_t half = m_frameDuration / 2;
    const uint64_t position = m_currentPosition;
    for (;;) {
        MPLiMediaSample* sample = nullptr;
        {
            MPLMutexLocker locker(m_samplesLock);
            sample = std::exchange(m_pendingVideoSample, nullptr);
        }
        if (!sample) {
            // Looked at and taken under the queue's lock, so a flush emptying it meanwhile cannot
            // leave the device thread waiting in take.
            MPLMutexLocker queueLocker(m_videoQueue.lock());
            if (m_videoQueue.count() == 0 || !m_videoQueue.take(sample))
                return nullptr;
            if (!sample) {
                m_videoEnd = true;
                return nullptr;
            }
        }
        const uint64_t cts = sample->getCts();
        if (position > cts + half) {
            m_videoPin->releaseMediaSample(sample);
            continue;
        }
        if (cts > position + half) {
            MPLMutexLocker locker(m_samplesLock);
            m_pendingVideoSample = sample;
            return nullptr;
        }
        return sample;
    }
}

bool ProAVOutRenderFilter::takeAudioSample(MPLiMediaSample*& sample)
{
    // The device thread is not held for audio that is late: it waits at most a frame, then the
    // missing part goes out as silence.
    const unsigned long waitMs = m_audioWait ? m_audioWait : static_cast<unsigned long>(std::max<uint64_t>(m_frameDuration / 27000, 1));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        {
            MPLMutexLocker queueLocker(m_audioQueue.lock());
            if (m_audioQueue.count() > 0)
                return m_audioQueue.take(sample);
        }
        if (m_audioQueue.isClosed() || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

void ProAVOutRenderFilter::copyAudio(VexoOutputData& data)
{
    const VexoAudioBuffer::Ptr& audio = data.audioBuffer();
    if (!audio)
        return;
    if (!m_audioPin->connectedTo()) {
        audio->setBufferIsSilent(true);
        return;
    }
    VexoAudioBufferList& list = audio->bufferList();
    if (list.buffers.empty() || !list.buffers[0].data)
        return;
    const uint64_t bytesPerFrame = uint64_t(m_numChannels) * m_bitsPerSample / 8;
    const uint64_t needed = std::min<uint64_t>(uint64_t(audio->samplesThisVideoFrame()) * bytesPerFrame, list.buffers[0].dataByteSize);
    auto* out = static_cast<uint8_t*>(list.buffers[0].data);
    uint64_t copied = 0;
    while (copied < needed) {
        MPLiMediaSample* current = nullptr;
        {
            MPLMutexLocker locker(m_samplesLock);
            current = m_currentAudioSample;
        }
        if (!current) {
            if (m_audioEnd) {
                // After the end the frame is silent rather than what the buffer held before.
                std::memset(out + copied, 0, size_t(needed - copied));
                break;
            }
            MPLiMediaSample* next = nullptr;
            if (!takeAudioSample(next)) {
                // Nothing in time: the rest of this frame is silence.
                std::memset(out + copied, 0, size_t(needed - copied));
                m_audioSamplesMissed += (needed - copied) / std::max<uint64_t>(bytesPerFrame, 1);
                break;
            }
            if (!next) {
                m_audioEnd = true;
                std::memset(out + copied, 0, size_t(needed - copied));
                break;
            }
            MPLMediaSampleProperties props;
            next->getProperties(props);
            m_audioPin->saveLastRenderedMediaSampleProps(props);
            MPLMutexLocker locker(m_samplesLock);
            m_currentAudioSample = current = next;
            m_audioOffset = 0;
        }
        MPLiMediaSample* used = nullptr;
        {
            MPLMutexLocker locker(m_samplesLock);
            if (m_currentAudioSample != current)
                continue; // released by a flush meanwhile
            const uint32_t length = current->getLength();
            const uint64_t n = std::min<uint64_t>(needed - copied, length > m_audioOffset ? length - m_audioOffset : 0);
            current->lockData();
            std::memcpy(out + copied, current->getDataPtr() + m_audioOffset, size_t(n));
            current->unlockData();
            copied += n;
            m_audioOffset += uint32_t(n);
            if (m_audioOffset >= length) {
                used = std::exchange(m_currentAudioSample, nullptr);
                m_audioOffset = 0;
            }
        }
        m_audioPin->releaseMediaSample(used);
    }
}

void ProAVOutRenderFilter::proAVOutPullCallback(VexoOutputData& data)
{
    const auto blank = [&] {
        data.setVideoBuffer(nullptr);
        if (const VexoAudioBuffer::Ptr& audio = data.audioBuffer())
            audio->setBufferIsSilent(true);
        if (m_pullObserver)
            m_pullObserver(data);
    };
    switch (getPlayState()) {
    case MPLiGraph::Paused: blank(); return;
    case MPLiGraph::Stopped:
        m_started->setSignal();
        blank();
        return;
    case MPLiGraph::Running: {
        MPLTimeValue now;
        m_clock->getTime(now);
        if (now.value < m_startTime.load() + m_syncOffset.value) {
            blank();
            return;
        }
        break;
    }
    default: break;
    }
    adjustReferenceClock(m_currentPosition);

    if (MPLiMediaSample* sample = chooseVideoSample()) {
        MPLMediaSampleProperties props;
        sample->getProperties(props);
        m_videoPin->setLastDrawnMediaSampleProps(props);
        sample->lockData();
        uint8_t* base = sample->getBaseAddress();
        sample->unlockData();
        VexoVideoBuffer::Ptr wrapper;
        {
            MPLMutexLocker locker(m_samplesLock);
            if (auto it = m_bufferPool.find(sample); it != m_bufferPool.end()) {
                wrapper = it->second;
                m_bufferPool.erase(it);
            }
        }
        if (!wrapper)
            wrapper = VexoVideoBuffer::bufferWrapperForImageDescription(m_imageDescription, int32_t(m_rowBytes), base);
        if (wrapper) {
            {
                MPLMutexLocker locker(m_samplesLock);
                m_inFlight[base] = sample;
            }
            data.setVideoBuffer(wrapper);
        } else {
            m_videoPin->releaseMediaSample(sample);
            data.setVideoBuffer(nullptr);
        }
    } else {
        data.setVideoBuffer(nullptr);
    }

    copyAudio(data);

    if (m_videoEnd && m_audioEnd)
        m_endPosition = m_currentPosition + m_frameDuration;
    else
        m_currentPosition += m_frameDuration;
    if (m_pullObserver)
        m_pullObserver(data);
}

void ProAVOutRenderFilter::proAVOutVideoBufferDoneCallback(const VexoVideoBuffer::Ptr& buffer)
{
    if (!buffer)
        return;
    MPLiMediaSample* sample = nullptr;
    {
        MPLMutexLocker locker(m_samplesLock);
        auto it = m_inFlight.find(buffer->baseAddress());
        if (it == m_inFlight.end())
            return;
        sample = it->second;
        m_inFlight.erase(it);
        m_bufferPool[sample] = buffer;
    }
    m_videoPin->releaseMediaSample(sample);
}

// ---- Worker ----

int ProAVOutRenderFilter::threadProc()
{
    for (;;) {
        const unsigned long code = getRequest();
        reply(0);
        if (code == kRequestStartWithDelay)
            configureAndStartProAVOutDeviceWithDelay();
        else if (code == kRequestExit)
            return 0;
    }
}
