#include "MPLPushSourceFilter.h"

#include <cstring>

MPLPushSourcePin::MPLPushSourcePin(MPLiFilter* owner, const MPLParams& format, uint32_t bufferSize, uint32_t buffers)
    : MPLOutputPin(owner), m_bufferSize(bufferSize)
{
    m_format = format;
    MPLParams properties;
    properties.setUInt32("totalBuffers", buffers);
    properties.setUInt32("bufferSize", bufferSize);
    properties.setUInt32("prefixSize", 0);
    properties.setUInt32("align", 16);
    m_allocator.setProperties(properties);
}

int MPLPushSourcePin::connect(MPLiInputPin* input)
{
    if (const int result = MPLOutputPin::connect(input))
        return result;
    return input->notifyAllocator(&m_allocator, false);
}

int MPLPushSourcePin::send(const uint8_t* bytes, uint32_t length, uint64_t cts, uint32_t duration)
{
    MPLiMediaSample* sample = nullptr;
    if (length > m_bufferSize || !connectedTo() || m_allocator.getMediaSample(sample, 0) != 0)
        return -1;
    std::memcpy(sample->getDataPtr(), bytes, length);
    sample->setLength(length);
    sample->setCts(cts);
    sample->setDuration(duration);
    const int result = connectedTo()->receive(sample);
    if (result != 0)
        m_allocator.releaseMediaSample(sample);
    return result;
}

MPLPushSourceFilter::MPLPushSourceFilter(const MPLParams& format, uint32_t bufferSize, uint32_t buffers)
    : m_pin(new MPLPushSourcePin(this, format, bufferSize, buffers))
{
    addOutputPin(m_pin, "Output");
}

MPLPushSourceFilter::~MPLPushSourceFilter()
{
    removeOutputPin("Output");
    delete m_pin;
}
