// Single bits and bit fields (up to 32 bits, most significant first) over any byte stream, and the
// search for MPEG start codes. mBitPos 7..0 names the next bit of mByte, 7 also meaning that the next
// byte must be fetched; a negative mBitPos means the end of the stream was reached, after which reads
// give 0. Writes are read-modify-write, a byte at a time.
//
// Reads take bytes straight from the stream's memory (its read window) where it has some, and tell
// the stream how far they got only when anything else is asked of the bit stream, or its stream is.
#pragma once

#include <cstdint>
#include <memory>

class Stream;

class BitStream {
public:
    BitStream() = default;
    explicit BitStream(std::shared_ptr<Stream> stream) { setStream(std::move(stream)); }
    ~BitStream();
    BitStream(const BitStream&) = delete;
    BitStream& operator=(const BitStream&) = delete;
    static std::shared_ptr<BitStream> bitStreamWithStream(std::shared_ptr<Stream> stream);

    void setStream(std::shared_ptr<Stream> stream);
    Stream* getStream() const;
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

    uint32_t getOneBit() { return getBits(1); }
    uint32_t getBits(int count)
    {
        if (mDirectLeft >= 5 && mBitPos >= 0 && count > 0 && count <= 32)
            return getBitsDirect(count);
        return getBitsSlow(count);
    }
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
    // The same answer and state as bit-by-bit reading: the field is cut out of a 40-bit word that
    // starts at the byte holding the next bit.
    uint32_t getBitsDirect(int count)
    {
        const uint8_t* p = mDirect;
        const bool fresh = mBitPos == 7;
        const int firstBit = fresh ? 0 : 7 - mBitPos;
        const uint64_t word = fresh ? (uint64_t(p[0]) << 32) | (uint64_t(p[1]) << 24) | (uint64_t(p[2]) << 16) |
                                          (uint64_t(p[3]) << 8) | p[4]
                                    : (uint64_t(mByte) << 32) | (uint64_t(p[0]) << 24) | (uint64_t(p[1]) << 16) |
                                          (uint64_t(p[2]) << 8) | p[3];
        const uint32_t value = uint32_t((word >> (40 - firstBit - count)) & ((uint64_t(1) << count) - 1));
        const int end = firstBit + count;
        const int whole = end / 8, rest = end % 8;
        const int taken = (rest ? whole + 1 : whole) - (fresh ? 0 : 1); // bytes newly taken from the stream
        if (rest && (fresh || whole > 0)) {
            mByte = fresh ? p[whole] : p[whole - 1]; // else the field ended inside the byte already held
            mByteFromStream = true;
        }
        mDirect += taken;
        mDirectLeft -= taken;
        mPending += taken;
        if (rest)
            mBitPos = int8_t(7 - rest);
        else
            mBitPos = (mDirectLeft > 0 || bytesLeftAfterSync() > 0) ? 7 : -1;
        return value;
    }
    uint32_t getBitsSlow(int count);
    // Tells the stream how far direct reads got and forgets the direct bytes.
    void sync() const;
    int64_t bytesLeftAfterSync() const;

    std::shared_ptr<Stream> mStream;
    uint8_t mByte = 0;
    int8_t mBitPos = 7;
    bool mByteFromStream = false; // the byte being written was read from the stream
    mutable const uint8_t* mDirect = nullptr;
    mutable int64_t mDirectLeft = 0;
    mutable int64_t mPending = 0;
};
