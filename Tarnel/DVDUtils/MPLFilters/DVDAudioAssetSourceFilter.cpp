#include "DVDAudioAssetSourceFilter.h"

#include "DataObjects/DVDAudioAsset.h"
#include "DVDUtils/MediaPipeline/M2VFileSourceFilter.h"
#include "DVDUtils/MediaPipeline/MPLFilterFactory.h"
#include "DVDUtils/MediaPipeline/MPLReferenceClock.h"

#include <cstdio>
#include <cstring>

static MPLFilterRegistration<DVDAudioAssetSourceFilter> myDVDAudioAssetSourceRegistration("DVDAudioAssetSourceFilter");

DVDAudioAssetSourceOutputPin::DVDAudioAssetSourceOutputPin(MPLiFilter* owner)
    : MPLOutputPin(owner), m_startSignal(MPLThreadSignal::CreateThreadSignal())
{
    m_startSignal->init(true, false);
}

DVDAudioAssetSourceOutputPin::~DVDAudioAssetSourceOutputPin()
{
    close();
    delete m_allocator;
    delete m_startSignal;
}

int DVDAudioAssetSourceOutputPin::setAsset(const std::shared_ptr<DVDAudioAsset>& asset)
{
    if (!asset)
        return -1;
    asset->getAudioAttributes(&m_attributes);
    m_position = 0;
    m_asset = asset;
    return 0;
}

const char* DVDAudioAssetSourceOutputPin::formatName(int32_t type)
{
    switch (type) {
    case 7: return "AC3";
    case 8: return "MP2";
    case 9: return "DTS";
    case 10: return "M2A";
    case 11: return "SDDS";
    default: return "PCM";
    }
}

uint64_t DVDAudioAssetSourceOutputPin::getDuration(EMPLTimeFormat format) const
{
    const uint64_t ticks = m_attributes.duration;
    switch (format) {
    case kMPLTimeFormat27MHz: return ticks;
    case kMPLTimeFormatMicroseconds: return (ticks + 13) / 27;
    case kMPLTimeFormatMilliseconds: return (ticks + 13500) / 27000;
    case kMPLTimeFormatFrames: return m_attributes.totalFrames;
    case kMPLTimeFormatBytes: return m_attributes.totalFrames * m_attributes.bytesPerFrame;
    default: return 0;
    }
}

bool DVDAudioAssetSourceOutputPin::poolGeometry(const _AudioAttributes& attributes, uint32_t& totalBuffers,
                                                uint32_t& bufferSize)
{
    // An asset without samples or bytes per frame has no frames to carry (and nothing to divide by).
    if (attributes.samplePerFrame == 0 || attributes.bytesPerFrame == 0 || attributes.bytesPerFrame > (1u << 24))
        return false;
    totalBuffers = static_cast<uint32_t>(16384 / attributes.samplePerFrame);
    bufferSize = attributes.bytesPerFrame == 1 ? 4096 : static_cast<uint32_t>((attributes.bytesPerFrame + 15) & ~15ull);
    return totalBuffers > 0;
}

int DVDAudioAssetSourceOutputPin::connect(MPLiInputPin* input)
{
    uint32_t totalBuffers = 0;
    uint32_t bufferSize = 0;
    if (!m_asset || !input || !poolGeometry(m_attributes, totalBuffers, bufferSize))
        return -1;
    m_format.setString("formatName", formatName(m_attributes.type));
    m_format.setUInt32("bitsPerSample", static_cast<uint32_t>(m_attributes.bitsPerSample));
    m_format.setUInt32("numChannels", static_cast<uint32_t>(m_attributes.channels));
    m_format.setUInt32("sampleRate", m_attributes.sampleRate);
    m_format.setUInt32("samplesPerFrame", static_cast<uint32_t>(m_attributes.samplePerFrame));
    m_format.setUInt32("bytesPerFrame", static_cast<uint32_t>(m_attributes.bytesPerFrame));
    m_format.setUInt32("bitRate", static_cast<uint32_t>(m_attributes.bitRate));
    if (const int result = MPLOutputPin::connect(input))
        return result;
    return MPLConnectWithAllocator(*this, input, m_allocator, totalBuffers, bufferSize, 16);
}

int DVDAudioAssetSourceOutputPin::activate()
{
    MPLMutexLocker locker(m_seekLock);
    if (const int result = MPLStartSourceWorker(*this, m_allocator))
        return result;
    m_startSignal->resetSignal();
    callWorker(kRequestStream);
    m_startSignal->wait(kMPLInfinite);
    m_active = true;
    return 0;
}

int DVDAudioAssetSourceOutputPin::deactivate()
{
    MPLMutexLocker locker(m_seekLock);
    m_active = false;
    return MPLStopSourceWorker(*this, m_allocator, kRequestExit);
}

int DVDAudioAssetSourceOutputPin::setPositions(int64_t position, EMPLTimeFormat format)
{
    if (format != kMPLTimeFormat27MHz || position < 0 || !m_asset)
        return -1;
    // Looked up first: a time the asset cannot place leaves the stream as it was.
    _AudioAccessUnitDescriptor descriptor;
    if (m_asset->getAudioAUDescAtScr(static_cast<uint64_t>(position), &descriptor) != 0)
        return -1;
    // The worker reads the position: it is stopped through its handshake around the change whenever
    // it runs, paused or playing, and streams again from the new access unit.
    MPLMutexLocker locker(m_seekLock);
    return MPLSeekSourceWorker(*this, *this, m_active, kRequestStop, kRequestStream, [&] {
        m_position = descriptor.auID;
        return 0;
    });
}

int DVDAudioAssetSourceOutputPin::threadProc()
{
    // Whatever ended the streaming, activation is no longer waiting for it.
    return serveRequests(kRequestExit, kRequestStream, [this] { process(); }, [this] { m_startSignal->setSignal(); });
}

void DVDAudioAssetSourceOutputPin::endStream(bool sequentialReadOpen)
{
    if (MPLiInputPin* peer = connectedTo())
        peer->endOfStream();
    if (sequentialReadOpen)
        m_asset->stopSequentialRead();
}

void DVDAudioAssetSourceOutputPin::process()
{
    MPLiInputPin* peer = connectedTo();
    if (!peer || !m_asset)
        return;
    bool firstPass = true;
    for (;;) {
        unsigned long code = 0;
        if (checkRequest(code, 0))
            return;
        if (m_position >= m_attributes.totalFrames) {
            peer->endOfStream();
            return;
        }
        _AudioAccessUnitDescriptor descriptor;
        if (m_asset->getAudioAUDescAtauID(m_position, &descriptor) != 0 || descriptor.size == 0
            || descriptor.size > UINT32_MAX) {
            endStream(false);
            return;
        }
        if (firstPass) {
            uint64_t at = descriptor.pts;
            if (m_asset->startSequentialReadAtSCRTime(at) != 0) {
                endStream(false);
                return;
            }
        }
        MPLiMediaSample* sample = nullptr;
        if (m_allocator->getMediaSample(sample, static_cast<unsigned long>(descriptor.size)) != 0) {
            endStream(true);
            return;
        }
        sample->lockData();
        uint64_t bytesRead = 0;
        const int32_t status = m_asset->read(sample->getBaseAddress(), descriptor.size, descriptor.offset, &bytesRead, true);
        if (bytesRead > descriptor.size)
            bytesRead = descriptor.size;
        if (bytesRead > 0 && bytesRead < descriptor.size)
            std::memset(sample->getBaseAddress() + bytesRead, 0, descriptor.size - bytesRead);
        sample->unlockData();
        if (firstPass)
            m_startSignal->setSignal();
        if (status != 0 && bytesRead == 0) {
            // The file named is the one whose bytes these are (a track's stream reads its clips' files).
            std::fprintf(stderr, "DVDAudioAssetSourceOutputPin: read of access unit %llu failed (%s, offset %llu)\n",
                         static_cast<unsigned long long>(m_position), qPrintable(m_asset->sourceFileAt(descriptor.offset)),
                         static_cast<unsigned long long>(descriptor.offset));
            m_allocator->releaseMediaSample(sample);
            endStream(true);
            return;
        }
        const bool empty = bytesRead == 0;
        if (empty) {
            std::fputs("bytesRead == 0, releasing sample\n", stdout);
            m_allocator->releaseMediaSample(sample);
        } else {
            sample->setLength(static_cast<uint32_t>(descriptor.size));
            MPLMediaSampleProperties properties;
            MPLTimerManager::getSystemTime(properties.timeStamp);
            properties.timeScale = 27000000;
            properties.dts = descriptor.prevPTS;
            properties.cts = descriptor.pts;
            properties.duration = static_cast<uint32_t>(descriptor.duration);
            properties.mediaCurrentTime = static_cast<double>(descriptor.pts) / 27000000.0;
            properties.discontinuity = descriptor.auID == 0;
            properties.incomplete = false;
            sample->setProperties(properties);
        }
        if (firstPass) {
            firstPass = false;
            uint64_t duration = 0;
            double rate = 1.0;
            if (auto* seeking = dynamic_cast<MPLiMediaSeeking*>(getOwningFilter())) {
                duration = seeking->getDuration();
                rate = seeking->getPlaybackRate();
            }
            peer->newSegment(empty ? 0 : descriptor.pts, duration, rate);
        }
        if (empty) {
            endStream(true);
            return;
        }
        if (peer->receive(sample) != 0) {
            m_allocator->releaseMediaSample(sample);
            m_asset->stopSequentialRead();
            return;
        }
        ++m_position;
    }
}

// ---- filter

template class MPLAssetSourceFilter<DVDAudioAssetSourceOutputPin, DVDAudioAsset>;

DVDAudioAssetSourceFilter::DVDAudioAssetSourceFilter() : MPLAssetSourceFilter("DVDAudioAsset") {}

DVDAudioAssetSourceFilter::~DVDAudioAssetSourceFilter() = default;
