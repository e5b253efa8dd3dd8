// Single bits and bit fields (up to 32 bits, most significant first) over any byte stream, and the
// search for MPEG start codes. mBitPos 7..0 names the next bit of mByte, 7 also meaning that the next
// byte must be fetched; a negative mBitPos means the end of the stream was reached, after which reads
// give 0. Writes are read-modify-write, a byte at a time.
#pragma once

#include <cstdint>
#include <memory>

class Stream;

class BitStream {
public:
    BitStream() = default;
    explicit BitStream(std::shared_ptr<Stream> stream) { setStream(std::move(stream)); }
    static std::shared_ptr<BitStream> bitStreamWithStream(std::shared_ptr<Stream> stream);

    void setStream(std::shared_ptr<Stream> stream);
    Stream* getStream() const { return mStream.get(); }
    int64_t getByteSize() const;
    int64_t getBytePosition() const;
    int64_t getBytesAvailable() const;
    bool canPeek() const;
    const uint8_t* getPeekAddr(int64_t count) const;

    void setBytePosition(int64_t position);
    void skipBytes(int64_t count);
    // Drops the rest of the current byte, then skips to the next multiple of n bytes (n >= 2).
    void align(int n);
    int getBitPos() const { return mBitPos; }

    uint32_t getOneBit();
    uint32_t getBits(int count);
    uint32_t nextBits(int count);
    void putOneBit(bool flag);
    void putBits(int count, uint32_t value);

    int64_t read(void* destination, int64_t count);
    int64_t write(const void* source, int64_t count);
    uint16_t getInt16();
    uint32_t getInt32();

    // Moves past the next `nBits`-bit pattern (byte-aligned search when nBits is a multiple of 8).
    bool scanToNextStartCode(uint32_t pattern, int nBits);

private:
    uint32_t getBitsDirect(int count, const uint8_t* bytes, int64_t available);

    std::shared_ptr<Stream> mStream;
    uint8_t mByte = 0;
    int8_t mBitPos = 7;
    bool mByteFromStream = false; // the byte being written was read from the stream
};
