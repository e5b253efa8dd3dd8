#include "Media/PixelBuffer.h"

extern "C" {
#include <libavutil/buffer.h>
}

namespace Platform {

PixelBuffer* PixelBuffer::create(size_t size) { return adopt(av_buffer_allocz(size)); }

PixelBuffer* PixelBuffer::adopt(AVBufferRef* reference) { return reference ? new PixelBuffer(reference) : nullptr; }

PixelBuffer* PixelBuffer::retain() const { return adopt(av_buffer_ref(m_reference)); }

void PixelBuffer::release(PixelBuffer*& buffer)
{
    delete buffer;
    buffer = nullptr;
}

PixelBuffer::~PixelBuffer() { av_buffer_unref(&m_reference); }

int PixelBuffer::lockBaseAddress()
{
    ++m_locks;
    return 0;
}

int PixelBuffer::unlockBaseAddress()
{
    int locks = m_locks.load();
    do {
        if (locks <= 0)
            return -1;
    } while (!m_locks.compare_exchange_weak(locks, locks - 1));
    return 0;
}

unsigned char* PixelBuffer::baseAddress() const { return m_reference->data; }

size_t PixelBuffer::dataSize() const { return m_reference->size; }

int PixelBuffer::referenceCount() const { return av_buffer_get_ref_count(m_reference); }

} // namespace Platform
