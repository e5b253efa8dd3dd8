#include "MPLQvPixelBuffer.h"

#include "Media/PixelBuffer.h"

MPLQvPixelBuffer::MPLQvPixelBuffer(Platform::PixelBuffer* buffer) : m_buffer(buffer) {}

MPLQvPixelBuffer::~MPLQvPixelBuffer() { detach(); }

int MPLQvPixelBuffer::lockData() const
{
    ++m_lockCount;
    return m_buffer && m_buffer->lockBaseAddress() == 0 ? 0 : -1;
}

int MPLQvPixelBuffer::unlockData() const
{
    --m_lockCount;
    return m_buffer && m_buffer->unlockBaseAddress() == 0 ? 0 : -1;
}

unsigned char* MPLQvPixelBuffer::getDataPtr() const { return m_buffer ? m_buffer->baseAddress() : nullptr; }

int MPLQvPixelBuffer::setLength(uint32_t length)
{
    if (length > getCapacity())
        return -1;
    m_length = length;
    return 0;
}

uint32_t MPLQvPixelBuffer::getCapacity() const { return m_buffer ? uint32_t(m_buffer->dataSize()) : 0; }

void MPLQvPixelBuffer::attach(Platform::PixelBuffer* buffer)
{
    detach();
    m_buffer = buffer;
}

void MPLQvPixelBuffer::detach()
{
    if (m_buffer)
        Platform::PixelBuffer::release(m_buffer);
    m_length = 0;
}

MPLBaseMediaSample* MPLQvBufferAllocator::newMediaSample(void*, unsigned long, unsigned long)
{
    return new MPLQvPixelBuffer(nullptr);
}

int MPLQvBufferAllocator::getPBMediaSample(Platform::PixelBuffer* buffer, MPLQvPixelBuffer*& sample)
{
    MPLiMediaSample* taken = nullptr;
    const int result = getMediaSample(taken, 0);
    if (result != 0)
        return result;
    auto* own = dynamic_cast<MPLQvPixelBuffer*>(taken);
    if (!own) {
        // Not one of ours: it goes back unused and nothing is handed out.
        if (taken)
            MPLMediaSampleAllocator::releaseMediaSample(taken);
        return -1;
    }
    own->attach(buffer);
    sample = own;
    return 0;
}

int MPLQvBufferAllocator::releaseMediaSample(MPLiMediaSample*& sample)
{
    auto* own = dynamic_cast<MPLQvPixelBuffer*>(sample);
    if (!own)
        return -1;
    if (own->pixelBuffer()) {
        MPLMutexLocker locker(m_lock);
        own->detach();
    }
    return MPLMediaSampleAllocator::releaseMediaSample(sample);
}
