#include "DataObjects/Tools/BufferStream.h"

#include <algorithm>
#include <cstring>

std::shared_ptr<BufferStream> BufferStream::bufferStreamWithBuffer(void* buffer, int64_t size)
{
    return std::make_shared<BufferStream>(buffer, size);
}

void BufferStream::setBuffer(void* buffer, int64_t size)
{
    mBuffer = static_cast<uint8_t*>(buffer);
    mByteSize = buffer && size > 0 ? size : 0;
    mBytePosition = 0;
}

void BufferStream::setByteSize(int64_t size)
{
    mByteSize = size > 0 ? size : 0;
    mBytePosition = 0;
}

int64_t BufferStream::read(void* destination, int64_t count)
{
    if (count <= 0 || mBytePosition < 0 || mBytePosition >= mByteSize)
        return 0;
    const int64_t n = std::min(count, mByteSize - mBytePosition);
    std::memcpy(destination, mBuffer + mBytePosition, size_t(n));
    mBytePosition += n;
    return n;
}

int64_t BufferStream::write(const void* source, int64_t count)
{
    if (count <= 0 || mBytePosition < 0 || mBytePosition >= mByteSize)
        return 0;
    const int64_t n = std::min(count, mByteSize - mBytePosition);
    std::memcpy(mBuffer + mBytePosition, source, size_t(n));
    mBytePosition += n;
    return n;
}

uint8_t BufferStream::getOneByte()
{
    if (mBytePosition >= 0 && mBytePosition + 1 <= mByteSize)
        return mBuffer[mBytePosition++];
    return Stream::getOneByte();
}

uint16_t BufferStream::getTwoBytes()
{
    if (mBytePosition >= 0 && mBytePosition + 2 <= mByteSize) {
        const uint8_t* p = mBuffer + mBytePosition;
        mBytePosition += 2;
        return uint16_t((p[0] << 8) | p[1]);
    }
    return Stream::getTwoBytes();
}

uint32_t BufferStream::getFourBytes()
{
    if (mBytePosition >= 0 && mBytePosition + 4 <= mByteSize) {
        const uint8_t* p = mBuffer + mBytePosition;
        mBytePosition += 4;
        return StreamBigEndian(p, 4);
    }
    return Stream::getFourBytes();
}

bool BufferStream::findBytes(int count, uint32_t value)
{
    STREAM_ASSERT_COUNT(count);
    // The same answers as the byte-by-byte search of the base, found with memchr.
    const int64_t start = std::max<int64_t>(mBytePosition, 0);
    const int64_t lastStart = mByteSize - count - 1; // a match must end before the last byte
    if (start > lastStart) {
        return false;
    }
    uint8_t pattern[4];
    for (int i = 0; i < count; ++i)
        pattern[i] = uint8_t(value >> (8 * (count - 1 - i)));
    const uint8_t* p = mBuffer + start;
    const uint8_t* last = mBuffer + lastStart;
    while (p <= last) {
        p = static_cast<const uint8_t*>(std::memchr(p, pattern[0], size_t(last - p + 1)));
        if (!p)
            break;
        if (std::memcmp(p, pattern, size_t(count)) == 0) {
            mBytePosition = (p - mBuffer) + count;
            return true;
        }
        ++p;
    }
    mBytePosition = lastStart + 1;
    return false;
}

const uint8_t* BufferStream::directBytes(int64_t& count)
{
    if (!mBuffer || mBytePosition < 0 || mBytePosition >= mByteSize) {
        count = 0;
        return nullptr;
    }
    count = mByteSize - mBytePosition;
    return mBuffer + mBytePosition;
}
