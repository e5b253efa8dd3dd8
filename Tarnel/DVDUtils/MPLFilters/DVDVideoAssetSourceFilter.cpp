#include "DVDVideoAssetSourceFilter.h"

#include "DataObjects/DVDVideoAsset.h"
#include "DVDUtils/MediaPipeline/M2VFileSourceFilter.h"
#include "DVDUtils/MediaPipeline/MPLFilterFactory.h"
#include "DVDUtils/MediaPipeline/MPLInstrumentation.h"
#include "DVDUtils/MediaPipeline/MPLReferenceClock.h"

#include <chrono>
#include <cstdio>
#include <cstring>

static MPLFilterRegistration<DVDVideoAssetSourceFilter> myDVDVideoAssetSourceRegistration("DVDVideoAssetSourceFilter");

DVDVideoAssetSourceOutputPin::DVDVideoAssetSourceOutputPin(MPLiFilter* owner) : MPLOutputPin(owner) {}

DVDVideoAssetSourceOutputPin::~DVDVideoAssetSourceOutputPin()
{
    close();
    delete m_allocator;
}

int DVDVideoAssetSourceOutputPin::setAsset(const std::shared_ptr<DVDVideoAsset>& asset)
{
    if (!asset)
        return -1;
    asset->getVideoAttributes(&m_attributes);
    m_index = 0;
    m_segmentStart = 0;
    m_asset = asset;
    return 0;
}

uint64_t DVDVideoAssetSourceOutputPin::getDuration(EMPLTimeFormat format) const
{
    const uint64_t ticks = m_attributes.duration;
    switch (format) {
    case kMPLTimeFormat27MHz: return ticks;
    case kMPLTimeFormatMicroseconds: return static_cast<uint64_t>(double(ticks) / 27.0 + 0.5);
    case kMPLTimeFormatMilliseconds: return static_cast<uint64_t>(double(ticks) / 27000.0 + 0.5);
    case kMPLTimeFormatFrames: return m_attributes.totalFrames;
    case kMPLTimeFormatBytes: return m_attributes.originalFileSize;
    default: return 0;
    }
}

uint64_t DVDVideoAssetSourceOutputPin::getAUIDForSCR(uint64_t scr) const
{
    _VideoAccessUnitDescriptor d;
    if (!m_asset || m_asset->getVideoAUDescAtScr(scr, &d) != 0)
        return 0;
    return d.auID;
}

uint64_t DVDVideoAssetSourceOutputPin::gopStartFor(uint64_t index) const
{
    _VideoAccessUnitDescriptor wanted;
    if (!m_asset || m_asset->getVideoAUDescAtauID(index, &wanted) != 0)
        return index;
    uint64_t start = wanted.gopInfo.gopHeaderFirstPicID;
    if (wanted.FrameType == 3 && wanted.gopInfo.closed == 0) {
        // A B picture shown before its group's first picture refers to the group before.
        _VideoAccessUnitDescriptor first;
        _VideoAccessUnitDescriptor previous;
        if (m_asset->getVideoAUDescAtauID(start, &first) == 0 && wanted.pts < first.pts
            && wanted.gopInfo.gopHeaderID > 1
            && m_asset->getNthGOPDescriptor(wanted.gopInfo.gopHeaderID - 1, &previous) == 0)
            start = previous.gopInfo.gopHeaderFirstPicID;
    }
    return start;
}

int DVDVideoAssetSourceOutputPin::calculateSegmentStart(uint64_t& index, uint64_t& segmentStart) const
{
    _VideoAccessUnitDescriptor d;
    const int32_t status = m_asset ? m_asset->getVideoAUDescAtauID(index, &d) : -1;
    if (status != 0)
        return status;
    const uint64_t delay = m_asset->getInitialDelay();
    segmentStart = d.pts > delay ? d.pts - delay : 0;
    index = gopStartFor(index);
    return 0;
}

int DVDVideoAssetSourceOutputPin::connect(MPLiInputPin* input)
{
    if (!m_asset || !input || m_attributes.originalFrameWidth <= 0 || m_attributes.originalFrameHeight <= 0)
        return -1;
    m_format.setString("formatName", m_attributes.type == 1 ? "M1V" : "M2V");
    m_format.setUInt32("width", static_cast<uint32_t>(m_attributes.originalFrameWidth));
    m_format.setUInt32("height", static_cast<uint32_t>(m_attributes.originalFrameHeight));
    if (const int result = MPLOutputPin::connect(input))
        return result;
    const uint64_t bufferSize = uint64_t(m_attributes.originalFrameWidth) * uint64_t(m_attributes.originalFrameHeight) * 4;
    if (bufferSize > UINT32_MAX) {
        disconnect();
        return -1;
    }
    return MPLConnectWithAllocator(*this, input, m_allocator, kTotalBuffers, static_cast<uint32_t>(bufferSize), 1);
}

int DVDVideoAssetSourceOutputPin::activate()
{
    MPLMutexLocker locker(m_seekLock);
    if (const int result = MPLStartSourceWorker(*this, m_allocator))
        return result;
    if (!m_positioned)
        calculateSegmentStart(m_index, m_segmentStart);
    m_active = true;
    return callWorker(kRequestStream);
}

int DVDVideoAssetSourceOutputPin::deactivate()
{
    MPLMutexLocker locker(m_seekLock);
    m_active = false;
    m_positioned = false;
    return MPLStopSourceWorker(*this, m_allocator, kRequestExit);
}

int DVDVideoAssetSourceOutputPin::setPositions(int64_t position, EMPLTimeFormat format)
{
    if (format != kMPLTimeFormat27MHz || position < 0 || !m_asset)
        return -1;
    // The worker reads the index: it is stopped through its handshake around the change whenever it
    // streams, paused or running, and reads again from the new group.
    MPLMutexLocker locker(m_seekLock);
    return MPLSeekSourceWorker(*this, *this, m_active, kRequestStop, kRequestStream, [&] {
        m_segmentStart = static_cast<uint64_t>(position);
        m_positioned = true;
        m_index = gopStartFor(getAUIDForSCR(static_cast<uint64_t>(position)));
        return 0;
    });
}

int DVDVideoAssetSourceOutputPin::threadProc()
{
    return serveRequests(kRequestExit, kRequestStream, [this] { process(); });
}

void DVDVideoAssetSourceOutputPin::process()
{
    MPLiInputPin* peer = connectedTo();
    if (!peer || !m_asset)
        return;
    const uint64_t initialDelay = m_asset->getInitialDelay();
    bool first = true;
    bool firstISeen = false;
    uint64_t firstIPTS = 0;
    bool sequentialRead = false;
    const auto finish = [&](bool ended) {
        if (ended)
            peer->endOfStream();
        if (sequentialRead)
            m_asset->stopSequentialRead();
    };
    for (;;) {
        unsigned long code = 0;
        if (checkRequest(code, 0))
            return finish(false);
        if (m_index >= m_attributes.totalFrames)
            return finish(true);
        const auto started = std::chrono::steady_clock::now();
        _VideoAccessUnitDescriptor d;
        if (m_asset->getVideoAUDescAtauID(m_index, &d) != 0 || d.picHeaderOffset + d.size < d.offset)
            return finish(true);
        const uint64_t length = d.picHeaderOffset + d.size - d.offset;
        if (length == 0) {
            ++m_index;
            continue;
        }
        const uint64_t prefixSize =
            first && d.gopInfo.seqHeaderOffset < d.offset ? d.gopInfo.seqHeadersFullSize : 0;
        MPLiMediaSample* sample = nullptr;
        if (length + prefixSize > UINT32_MAX
            || m_allocator->getMediaSample(sample, static_cast<unsigned long>(length + prefixSize)) != 0 || !sample) {
            std::fputs("getMediaSample failed\n", stdout);
            return finish(false);
        }
        sample->lockData();
        uint8_t* base = sample->getBaseAddress();
        uint64_t prefix = 0;
        if (first) {
            if (prefixSize > 0) {
                uint64_t size = prefixSize;
                if (m_asset->getSequenceHeaderForAUDesc(&d, base, &size) == 0 && size <= prefixSize)
                    prefix = size;
            }
            if (m_asset->startSequentialReadAtSCRTime(d.pts) == 0)
                sequentialRead = true;
        }
        uint64_t bytesRead = 0;
        const int32_t status = m_asset->readStream(base + prefix, length, d.offset, &bytesRead);
        if (bytesRead > length)
            bytesRead = length;
        // A read error ends the stream, whatever part of the unit arrived: a picture padded with
        // zeros would decode to garbage and hide the damage.
        if (status != 0) {
            std::fprintf(stderr, "DVDVideoAssetSourceOutputPin: read of access unit %llu failed (%s, offset %llu, status %d)\n",
                         static_cast<unsigned long long>(m_index), qPrintable(m_asset->getAssetFileName()),
                         static_cast<unsigned long long>(d.offset), int(status));
            sample->unlockData();
            m_allocator->releaseMediaSample(sample);
            return finish(true);
        }
        if (first) {
            const uint32_t code32 = prefix + bytesRead >= 4
                ? (uint32_t(base[0]) << 24 | uint32_t(base[1]) << 16 | uint32_t(base[2]) << 8 | base[3])
                : 0;
            if (code32 != 0x1B3) {
                std::fprintf(stderr, "DVDVideoAssetSourceOutputPin::process expected sequence header, got 0x%08x\n", code32);
                sample->unlockData();
                m_allocator->releaseMediaSample(sample);
                return finish(true);
            }
        }
        if (bytesRead == 0) {
            std::fputs("bytesRead == 0, releasing sample\n", stdout);
            sample->unlockData();
            m_allocator->releaseMediaSample(sample);
            return finish(true);
        }
        if (bytesRead < length)
            std::memset(base + prefix + bytesRead, 0, length - bytesRead);
        sample->unlockData();
        sample->setLength(static_cast<uint32_t>(prefix + length));

        if (!firstISeen && d.FrameType == 1) {
            firstISeen = true;
            firstIPTS = d.pts;
        }
        const uint64_t time = d.pts > initialDelay ? d.pts - initialDelay : 0;
        MPLMediaSampleProperties properties;
        MPLTimerManager::getSystemTime(properties.timeStamp);
        properties.timeScale = 27000000;
        properties.duration = static_cast<uint32_t>(d.duration);
        properties.dts = time;
        properties.cts = time;
        properties.mediaCurrentTime = double(time) / 27000000.0;
        properties.discontinuity = first;
        properties.incomplete = !(firstISeen && (d.pts >= firstIPTS || d.gopInfo.closed != 0));
        properties.typeSpecificFlags = ((uint32_t(d.FrameType) & 3) << 2) | (d.pictureStructure & 3);
        sample->setProperties(properties);

        if (first) {
            first = false;
            uint64_t duration = 0;
            double rate = 1.0;
            if (auto* seeking = dynamic_cast<MPLiMediaSeeking*>(getOwningFilter())) {
                duration = seeking->getDuration();
                rate = seeking->getPlaybackRate();
            }
            peer->newSegment(m_segmentStart, duration, rate);
        }
        mplInstrumentation_recordTime(QStringLiteral("DVDVideoAssetSourceFilter (process) AU Grab"),
                                      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        if (peer->receive(sample) != 0) {
            m_allocator->releaseMediaSample(sample);
            return finish(false);
        }
        ++m_index;
    }
}

// ---- filter

template class MPLAssetSourceFilter<DVDVideoAssetSourceOutputPin, DVDVideoAsset>;

DVDVideoAssetSourceFilter::DVDVideoAssetSourceFilter() : MPLAssetSourceFilter("DVDVideoAsset") {}

DVDVideoAssetSourceFilter::~DVDVideoAssetSourceFilter() = default;
