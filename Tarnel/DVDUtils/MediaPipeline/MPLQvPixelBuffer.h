// Samples whose picture lives in a platform pixel buffer rather than in the allocator's pool: a
// decoder that makes pixel buffers borrows a sample, attaches its buffer and sends it downstream
// without copying; the allocator gives the buffer's reference up when the sample comes back.
#pragma once

#include "MPLMediaSample.h"
#include "MPLThread.h"

#include <atomic>

namespace Platform {
class PixelBuffer;
}

class MPLQvPixelBuffer : public MPLBaseMediaSample {
public:
    // Keeps `buffer` without taking a reference of its own.
    explicit MPLQvPixelBuffer(Platform::PixelBuffer* buffer);
    // A buffer still attached is released with the sample.
    ~MPLQvPixelBuffer() override;
    MPLQvPixelBuffer(const MPLQvPixelBuffer&) = delete;
    MPLQvPixelBuffer& operator=(const MPLQvPixelBuffer&) = delete;

    int lockData() const override;
    int unlockData() const override;
    unsigned char* getDataPtr() const override;
    uint32_t getLength() const override { return m_length; }
    int setLength(uint32_t length) override;
    uint32_t getCapacity() const override;

    Platform::PixelBuffer* pixelBuffer() const { return m_buffer; }
    // Takes over the caller's reference; the previous buffer, if any, is released.
    void attach(Platform::PixelBuffer* buffer);
    // Releases the attached buffer's reference.
    void detach();
    int lockCount() const { return m_lockCount.load(); }

private:
    Platform::PixelBuffer* m_buffer;
    uint32_t m_length = 0;
    mutable std::atomic<int> m_lockCount { 0 };
};

class MPLQvBufferAllocator : public MPLMediaSampleAllocator {
public:
    MPLQvBufferAllocator() = default;

    // Lends a free sample with `buffer` attached; the caller's reference goes to the sample. A
    // failure of the pool is returned and `sample` left alone (the buffer stays the caller's).
    int getPBMediaSample(Platform::PixelBuffer* buffer, MPLQvPixelBuffer*& sample);
    // Only samples of this allocator come back here; their buffer is released first.
    int releaseMediaSample(MPLiMediaSample*& sample) override;

protected:
    int allocatePool() override { return 0; }
    void deallocatePool() override {}
    void* getMediaSampleRawPtr(unsigned long) override { return nullptr; }
    MPLBaseMediaSample* newMediaSample(void* data, unsigned long length, unsigned long capacity) override;

private:
    // Serialises the release of buffers coming back from any thread.
    MPLMutexObj m_lock;
};
