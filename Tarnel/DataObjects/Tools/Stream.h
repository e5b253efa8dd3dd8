// Byte streams with 64-bit size and position: the base reads numbers big-endian through read() and
// searches forward for a pattern of 1 to 4 bytes. Subclasses: BufferStream (caller memory), FileStream
// (buffered standard-library file), FileReadStream (descriptor with a 4 MiB read-ahead window).
// Streams report failure only through the counts they return; nothing here throws.
#pragma once

#include <cstdint>

class Stream {
public:
    Stream() = default;
    virtual ~Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    virtual int64_t getByteSize() const { return mByteSize; }
    virtual int64_t getBytePosition() const { return mBytePosition; }
    int64_t getBytesAvailable() const { return getByteSize() - getBytePosition(); }
    virtual void setBytePosition(int64_t position) { mBytePosition = position; }

    // The number of bytes read or written; the base reads and writes nothing.
    virtual int64_t read(void* destination, int64_t count);
    virtual int64_t write(const void* source, int64_t count);

    // Big-endian numbers; bytes the stream does not deliver count as 0.
    virtual uint8_t getOneByte();
    virtual uint16_t getTwoBytes();
    virtual uint32_t getFourBytes();
    // The next `count` (1 to 4) bytes as a big-endian number, without moving.
    virtual uint32_t quickReadAhead(int count);
    // Searches forward for the `count` (1 to 4) bytes whose big-endian number is `value`; on a match
    // the position ends after it. A match must end before the stream's last byte.
    virtual bool findBytes(int count, uint32_t value);

    virtual bool canPeek() const { return false; }
    virtual const uint8_t* getPeekAddr(int64_t count) { return nullptr; }

    // The bytes from the position on that are in memory already: their address, and their number in
    // `count` (0 and null when none). Bit readers take them without a call per byte.
    virtual const uint8_t* directBytes(int64_t& count)
    {
        count = 0;
        return nullptr;
    }
    // Moves the position past `count` bytes taken from directBytes().
    virtual void skipDirect(int64_t count) { mBytePosition += count; }

protected:
    int64_t mByteSize = 0;
    int64_t mBytePosition = 0;
};

// The big-endian number of the first `count` bytes.
inline uint32_t StreamBigEndian(const uint8_t* bytes, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

// The mask of a pattern of `count` bytes.
inline uint32_t StreamPatternMask(int count) { return count >= 4 ? 0xFFFFFFFFu : ((1u << (8 * count)) - 1); }

// Stops the program: a count outside 1-4 is a programming error.
[[noreturn]] void StreamCountAssertion(const char* file, unsigned line, const char* expression);
#define STREAM_ASSERT_COUNT(count) \
    ((count) >= 1 && (count) <= 4 ? (void)0 : StreamCountAssertion(__FILE__, __LINE__, "count >= 1 && count <= 4"))
