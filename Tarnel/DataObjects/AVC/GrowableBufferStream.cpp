#include "DataObjects/AVC/GrowableBufferStream.h"

#include "DataObjects/AVC/NALUnit.h"

#include <atomic>
#include <new>

namespace {
std::atomic<size_t> gAllocationLimit{0};
}

void GrowableBufferStream::setAllocationLimitForTesting(size_t bytes) { gAllocationLimit = bytes; }

GrowableBufferStream::GrowableBufferStream(uint32_t size)
{
    if (size)
        increaseBufferSizeTo(size);
}

int32_t GrowableBufferStream::increaseBufferSizeTo(uint32_t size)
{
    const size_t limit = gAllocationLimit;
    if (limit && size > limit)
        return kNALStatusNoMemory;
    const int64_t position = getBytePosition();
    try {
        mBlock.resize(size, 0);
    } catch (const std::bad_alloc&) {
        return kNALStatusNoMemory;
    }
    setBuffer(mBlock.empty() ? nullptr : mBlock.data(), int64_t(mBlock.size()));
    setBytePosition(position);
    return 0;
}
