#include "DataObjects/Tools/Stream.h"

#include <cstdio>
#include <cstdlib>

void StreamCountAssertion(const char* file, unsigned line, const char* expression)
{
    std::fprintf(stderr, "%s:%u: failed assertion `%s'\n", file, line, expression);
    std::abort();
}

int64_t Stream::read(void*, int64_t) { return 0; }

int64_t Stream::write(const void*, int64_t) { return 0; }

uint8_t Stream::getOneByte()
{
    uint8_t bytes[1] = {0};
    read(bytes, 1);
    return bytes[0];
}

uint16_t Stream::getTwoBytes()
{
    uint8_t bytes[2] = {0, 0};
    read(bytes, 2);
    return uint16_t(StreamBigEndian(bytes, 2));
}

uint32_t Stream::getFourBytes()
{
    uint8_t bytes[4] = {0, 0, 0, 0};
    read(bytes, 4);
    return StreamBigEndian(bytes, 4);
}

uint32_t Stream::quickReadAhead(int count)
{
    STREAM_ASSERT_COUNT(count);
    uint8_t bytes[4] = {0, 0, 0, 0};
    int64_t got = read(bytes, 4);
    if (got > 0)
        setBytePosition(getBytePosition() - got);
    return StreamBigEndian(bytes, count);
}

bool Stream::findBytes(int count, uint32_t value)
{
    STREAM_ASSERT_COUNT(count);
    const uint32_t pattern = value & StreamPatternMask(count);
    while (getBytePosition() + count < getByteSize()) {
        if (quickReadAhead(count) == pattern) {
            setBytePosition(getBytePosition() + count);
            return true;
        }
        setBytePosition(getBytePosition() + 1);
    }
    return false;
}
