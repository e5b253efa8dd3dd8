#include "VideoTestSourceFilter.h"

#include "M2VFileSourceFilter.h"
#include "MPLFilterFactory.h"
#include "MPLReferenceClock.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

static MPLFilterRegistration<VideoTestSourceFilter> myVideoTestSourceRegistration("VideoTestSourceFilter");

namespace {

const std::string OutputPinName = "Output";

enum : unsigned long { kRequestStopLoop = 0, kRequestRunLoop = 1, kVideoTestRequestExit = 2 };

constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kWhite = 0xFFFFFFFF;

// 3 x 5 blocks per digit, top row first, bit 2 the left column.
constexpr uint8_t kFont[10][5] = {
    { 7, 5, 5, 5, 7 }, { 6, 2, 2, 2, 7 }, { 7, 1, 7, 4, 7 }, { 7, 1, 7, 1, 7 }, { 5, 5, 7, 1, 1 },
    { 7, 4, 7, 1, 7 }, { 7, 4, 7, 5, 7 }, { 7, 1, 1, 1, 1 }, { 7, 5, 7, 5, 7 }, { 7, 5, 7, 1, 1 },
};
constexpr uint32_t kBlock = 6;

} // namespace

VideoTestSourceOutputPin::~VideoTestSourceOutputPin()
{
    close();
    delete m_allocator;
}

int VideoTestSourceOutputPin::connect(MPLiInputPin* input)
{
    auto* filter = dynamic_cast<MPLFilter*>(getOwningFilter());
    if (!filter)
        return -1;
    const MPLParams& config = filter->getConfig();
    std::string name;
    uint32_t width = 0, height = 0;
    if (!config.getString("formatName", name) || !config.getUInt32("width", width) || !config.getUInt32("height", height))
        return -1;
    uint32_t seconds = 0;
    if (config.getUInt32("durationInSeconds", seconds))
        m_duration = uint64_t(seconds) * 27000000;
    uint32_t bytesPerPixel = 0;
    if (name == "ARGB") {
        m_pixelFormat = kFormatARGB;
        bytesPerPixel = 4;
    } else if (name == "2vuy") {
        m_pixelFormat = kFormat2vuy;
        bytesPerPixel = 2;
    } else {
        return -1;
    }
    // Renderers that hold many frames at once (an output device's ring) ask for a larger pool.
    uint32_t buffers = 12;
    config.getUInt32("totalBuffers", buffers);
    if (buffers == 0 || buffers > 64)
        return -1;
    // A size whose pictures the pool could not hold is refused rather than wrapped.
    const uint64_t rowBytes = uint64_t(width) * bytesPerPixel;
    if (width == 0 || height == 0 || rowBytes * height > 0x7FFFFFFF / buffers)
        return -1;
    m_width = width;
    m_height = height;
    m_rowBytes = static_cast<uint32_t>(rowBytes);
    m_bufferSize = m_rowBytes * height;
    m_format = config;
    m_format.setUInt32("rowBytes", m_rowBytes);
    if (const int result = MPLOutputPin::connect(input))
        return result;
    return MPLConnectWithAllocator(*this, input, m_allocator, buffers, m_bufferSize, 16);
}

int VideoTestSourceOutputPin::activate()
{
    if (const int result = MPLStartSourceWorker(*this, m_allocator))
        return result;
    return callWorker(kRequestRunLoop);
}

int VideoTestSourceOutputPin::deactivate() { return MPLStopSourceWorker(*this, m_allocator, kVideoTestRequestExit); }

int VideoTestSourceOutputPin::threadProc()
{
    return serveRequests(kVideoTestRequestExit, kRequestRunLoop, [this] { process(); });
}

int VideoTestSourceOutputPin::setPositions(int64_t position, EMPLTimeFormat format)
{
    if (format != kMPLTimeFormat27MHz)
        return -1;
    MPLiInputPin* peer = connectedTo();
    const bool paused = getOwningFilter() && getOwningFilter()->getPlayState() == MPLiGraph::Paused;
    if (peer)
        peer->beginFlush();
    if (paused)
        callWorker(kRequestStopLoop);
    const uint64_t target = position > 0 ? uint64_t(position) : 0;
    m_position = (target + kFramePeriod / 2) / kFramePeriod * kFramePeriod;
    if (peer)
        peer->endFlush();
    if (paused)
        callWorker(kRequestRunLoop);
    return 0;
}

void VideoTestSourceOutputPin::process()
{
    MPLiInputPin* peer = connectedTo();
    if (!peer)
        return;
    uint64_t previous = m_position;
    bool first = true;
    for (;;) {
        unsigned long code = 0;
        if (checkRequest(code, 0))
            return;
        if (m_position.load() >= m_duration) {
            peer->endOfStream();
            return;
        }
        MPLiMediaSample* sample = nullptr;
        if (m_allocator->getMediaSample(sample, m_bufferSize) != 0) {
            std::printf("getMediaSample failed\n");
            std::fflush(stdout);
            return;
        }
        sample->setLength(m_bufferSize);
        MPLMediaSampleProperties properties;
        MPLTimerManager::getSystemTime(properties.timeStamp);
        properties.timeScale = 27000000;
        const uint64_t position = m_position;
        properties.cts = position;
        properties.dts = previous;
        properties.mediaCurrentTime = double(position) / 27000000.0;
        properties.discontinuity = position == 0;
        sample->setProperties(properties);
        fillMediaSample(sample);
        previous = position;
        // Advanced only if no seek moved it meanwhile: a seek wins.
        uint64_t expected = position;
        m_position.compare_exchange_strong(expected, position + kFramePeriod);
        if (first) {
            peer->newSegment(properties.cts, m_duration, 1.0);
            first = false;
        }
        if (peer->receive(sample) != 0) {
            m_allocator->releaseMediaSample(sample);
            return;
        }
    }
}

void VideoTestSourceOutputPin::fillMediaSample(MPLiMediaSample* sample)
{
    if (m_pixelFormat != kFormatARGB)
        return;
    fillRect(0, 0, m_width, m_height, 0xFF7F7F7F, sample);
    drawNumberAt(sample->getCts(), 200, 300, kBlue, sample);
    const uint32_t colours[] = { kBlack, kRed, kGreen, kBlue, kWhite };
    for (uint32_t i = 0; i < 5; ++i)
        fillRect(100 + 100 * i, 100, 100, 100, colours[i], sample);
}

void VideoTestSourceOutputPin::drawNumberAt(uint64_t value, uint32_t x, uint32_t y, uint32_t colour,
                                            MPLiMediaSample* sample)
{
    char digits[24];
    const int count = std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(value));
    for (int i = 0; i < count; ++i)
        drawDigitAt(uint32_t(digits[i] - '0'), x + 24 * uint32_t(i), y, colour, sample);
}

void VideoTestSourceOutputPin::drawDigitAt(uint32_t digit, uint32_t x, uint32_t y, uint32_t colour,
                                           MPLiMediaSample* sample)
{
    if (digit > 9)
        return;
    for (uint32_t row = 0; row < 5; ++row)
        for (uint32_t column = 0; column < 3; ++column)
            if (kFont[digit][row] & (4 >> column))
                fillRect(x + column * kBlock, y + row * kBlock, kBlock, kBlock, colour, sample);
}

void VideoTestSourceOutputPin::fillRect(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t colour,
                                        MPLiMediaSample* sample)
{
    // Clipped to the picture: a small frame is never written past.
    const uint32_t right = std::min<uint64_t>(uint64_t(x) + w, m_width);
    const uint32_t bottom = std::min<uint64_t>(uint64_t(y) + h, m_height);
    if (x >= right || y >= bottom)
        return;
    // The pipeline's ARGB pixels are host-order words 0xAARRGGBB, as the converters and the decoder
    // read and write them.
    const uint32_t word = static_cast<uint32_t>(colour);
    sample->lockData();
    uint8_t* data = sample->getBaseAddress();
    for (uint32_t row = y; row < bottom; ++row)
        for (uint32_t column = x; column < right; ++column)
            std::memcpy(data + getPixelOffset(column, row), &word, 4);
    sample->unlockData();
}

VideoTestSourceFilter::~VideoTestSourceFilter()
{
    if (m_outputPin) {
        removeOutputPin(OutputPinName);
        delete m_outputPin;
    }
}

int VideoTestSourceFilter::onConfigure(const MPLParams&)
{
    if (m_outputPin)
        return 0;
    m_outputPin = new VideoTestSourceOutputPin(this);
    addOutputPin(m_outputPin, OutputPinName);
    return 0;
}

int VideoTestSourceFilter::setTimeFormat(EMPLTimeFormat format)
{
    m_timeFormat = format;
    return 0;
}

uint64_t VideoTestSourceFilter::getDuration() const
{
    return m_outputPin ? m_outputPin->getDuration(m_timeFormat) : 0;
}

int VideoTestSourceFilter::setPositions(int64_t current, uint32_t, int64_t, uint32_t)
{
    return m_outputPin ? m_outputPin->setPositions(current, m_timeFormat) : -1;
}

void VideoTestSourceFilter::getPositions(uint64_t& current, uint64_t& stop) const
{
    current = 0;
    stop = 0;
}
