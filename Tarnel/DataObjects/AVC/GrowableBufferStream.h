// A buffer stream that owns its block and can grow it. The H.264 units write their RBSPs and NAL
// bytes into these; a block that cannot be grown is reported (-108) and the stream is left as it was.
#pragma once

#include "DataObjects/Tools/BufferStream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class GrowableBufferStream : public BufferStream {
public:
    // A zero-filled block of `size` bytes (empty when it cannot be had: check getByteSize()).
    explicit GrowableBufferStream(uint32_t size = 0);

    // Reallocates the block to exactly `size` bytes (new bytes are zero), keeps the byte position.
    // 0, or -108 when the memory cannot be had.
    int32_t increaseBufferSizeTo(uint32_t size);

    const std::vector<uint8_t>& block() const { return mBlock; }

    // Blocks larger than this many bytes cannot be had (0: no limit). Lets tests exhaust memory.
    static void setAllocationLimitForTesting(size_t bytes);

private:
    std::vector<uint8_t> mBlock;
};
