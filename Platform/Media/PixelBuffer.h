// A reference-counted picture buffer: the memory of a decoded frame shared without copying. Each
// PixelBuffer object is one reference; the memory goes when the last reference is released. The
// memory is touched only between lockBaseAddress and unlockBaseAddress.
#pragma once

#include <atomic>
#include <cstddef>

struct AVBufferRef;

namespace Platform {

class PixelBuffer {
public:
    // A zero-filled buffer of `size` bytes; none when the memory cannot be had.
    static PixelBuffer* create(size_t size);
    // Takes over one reference of an FFmpeg buffer (a decoder's frame plane); none for none.
    static PixelBuffer* adopt(AVBufferRef* reference);
    // Another reference to the same memory; none when it cannot be made.
    PixelBuffer* retain() const;
    // Gives up this reference and clears the pointer.
    static void release(PixelBuffer*& buffer);

    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;

    // 0 when locked; -1 for an unlock without a lock.
    int lockBaseAddress();
    int unlockBaseAddress();
    unsigned char* baseAddress() const;
    size_t dataSize() const;
    // How many references the memory has.
    int referenceCount() const;

private:
    explicit PixelBuffer(AVBufferRef* reference) : m_reference(reference) {}
    ~PixelBuffer();

    AVBufferRef* m_reference;
    std::atomic<int> m_locks { 0 };
};

} // namespace Platform
