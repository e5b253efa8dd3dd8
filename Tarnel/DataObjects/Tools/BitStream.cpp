#include "DataObjects/Tools/BitStream.h"

#include "DataObjects/Tools/Stream.h"

std::shared_ptr<BitStream> BitStream::bitStreamWithStream(std::shared_ptr<Stream> stream)
{
    return std::make_shared<BitStream>(std::move(stream));
}

BitStream::~BitStream() { sync(); }

void BitStream::sync() const
{
    if (mPending && mStream)
        mStream->skipDirect(mPending);
    mPending = 0;
    mDirect = nullptr;
    mDirectLeft = 0;
}

int64_t BitStream::bytesLeftAfterSync() const
{
    sync();
    return mStream ? mStream->getBytesAvailable() : 0;
}

Stream* BitStream::getStream() const
{
    sync();
    return mStream.get();
}

void BitStream::setStream(std::shared_ptr<Stream> stream)
{
    sync();
    mStream = std::move(stream);
    mBitPos = 7;
    align(1);
}

int64_t BitStream::getByteSize() const { return mStream ? mStream->getByteSize() : 0; }

int64_t BitStream::getBytePosition() const
{
    sync();
    return mStream ? mStream->getBytePosition() : 0;
}

int64_t BitStream::getBytesAvailable() const
{
    sync();
    return mStream ? mStream->getBytesAvailable() : 0;
}

bool BitStream::canPeek() const { return mStream && mStream->canPeek(); }

const uint8_t* BitStream::getPeekAddr(int64_t count) const
{
    sync();
    return mStream ? mStream->getPeekAddr(count) : nullptr;
}

void BitStream::setBytePosition(int64_t position)
{
    sync();
    if (mStream)
        mStream->setBytePosition(position);
    mBitPos = 7;
}

void BitStream::skipBytes(int64_t count)
{
    sync();
    if (mStream && count > 0)
        mStream->setBytePosition(mStream->getBytePosition() + count);
}

void BitStream::align(int n)
{
    if (!mStream)
        return;
    while (mBitPos != 7 && mBitPos >= 0)
        getOneBit();
    sync();
    if (n >= 2) {
        const int64_t position = mStream->getBytePosition();
        if (position % n != 0)
            skipBytes(n - position % n);
    }
}

uint32_t BitStream::getBitsSlow(int count)
{
    if (mBitPos < 0 || count <= 0 || !mStream)
        return 0;
    if (count > 32)
        count = 32;
    sync();
    mDirect = mStream->directBytes(mDirectLeft);
    if (mDirect && mDirectLeft >= 5)
        return getBitsDirect(count);
    mDirect = nullptr;
    mDirectLeft = 0;
    if (mBitPos == 7 && count % 8 == 0) {
        uint8_t bytes[4] = {0, 0, 0, 0};
        mStream->read(bytes, count / 8);
        if (mStream->getBytesAvailable() <= 0)
            mBitPos = -1;
        return StreamBigEndian(bytes, count / 8);
    }
    // Whole runs of the current byte at a time; the same result as count single bits.
    uint64_t value = 0;
    int left = count;
    while (left > 0) {
        if (mBitPos == 7) {
            mByte = 0;
            if (mStream->getBytesAvailable() <= 0) {
                mBitPos = -1;
            } else {
                mByte = mStream->getOneByte();
                mByteFromStream = true; // a put finishing this byte writes it back over itself
            }
        }
        if (mBitPos < 0) {
            value <<= left; // bits past the end read as 0
            break;
        }
        const int take = left < mBitPos + 1 ? left : mBitPos + 1;
        const uint32_t bits = (uint32_t(mByte) >> (mBitPos + 1 - take)) & ((1u << take) - 1);
        value = (value << take) | bits;
        left -= take;
        mBitPos = int8_t(mBitPos - take);
        if (mBitPos < 0)
            mBitPos = mStream->getBytesAvailable() <= 0 ? -1 : 7;
    }
    return uint32_t(value);
}

uint32_t BitStream::nextBits(int count)
{
    sync();
    if (!mStream)
        return 0;
    const int64_t position = mStream->getBytePosition();
    const uint8_t byte = mByte;
    const int8_t bitPos = mBitPos;
    const uint32_t value = getBits(count);
    sync();
    mStream->setBytePosition(position);
    mByte = byte;
    mBitPos = bitPos;
    return value;
}

void BitStream::putOneBit(bool flag)
{
    sync();
    if (!mStream)
        return;
    if (mBitPos < 0)
        mBitPos = 7;
    if (mBitPos == 7) {
        mByteFromStream = false;
        mByte = 0;
        if (mStream->getBytesAvailable() > 0) {
            uint8_t byte = 0;
            if (mStream->read(&byte, 1) == 1) {
                mByte = byte;
                mByteFromStream = true;
            }
        }
    }
    if (flag)
        mByte = uint8_t(mByte | (1u << mBitPos));
    else
        mByte = uint8_t(mByte & ~(1u << mBitPos));
    mBitPos = int8_t(mBitPos - 1);
    if (mBitPos < 0) {
        if (mByteFromStream)
            mStream->setBytePosition(mStream->getBytePosition() - 1);
        mStream->write(&mByte, 1);
        mBitPos = 7;
        mByteFromStream = false;
    }
}

void BitStream::putBits(int count, uint32_t value)
{
    sync();
    if (!mStream || count < 1)
        return;
    if (count > 32)
        count = 32;
    if (mBitPos == 7 && count % 8 == 0) {
        uint8_t bytes[4];
        const int n = count / 8;
        for (int i = 0; i < n; ++i)
            bytes[i] = uint8_t(value >> (8 * (n - 1 - i)));
        mStream->write(bytes, n);
        return;
    }
    for (int bit = count - 1; bit >= 0; --bit)
        putOneBit((value >> bit) & 1);
}

int64_t BitStream::read(void* destination, int64_t count)
{
    align(1);
    sync();
    return mStream ? mStream->read(destination, count) : 0;
}

int64_t BitStream::write(const void* source, int64_t count)
{
    align(1);
    sync();
    return mStream ? mStream->write(source, count) : 0;
}

uint16_t BitStream::getInt16()
{
    uint8_t bytes[2] = {0, 0};
    read(bytes, 2);
    return uint16_t(StreamBigEndian(bytes, 2));
}

uint32_t BitStream::getInt32()
{
    uint8_t bytes[4] = {0, 0, 0, 0};
    read(bytes, 4);
    return StreamBigEndian(bytes, 4);
}

bool BitStream::scanToNextStartCode(uint32_t pattern, int nBits)
{
    if (!mStream || nBits <= 0 || nBits > 32)
        return false;
    align(1);
    sync();
    if (nBits % 8 == 0) {
        if (mBitPos < 0 && mStream->getBytesAvailable() > 0)
            mBitPos = 7;
        return mStream->findBytes(nBits / 8, pattern);
    }
    const uint32_t mask = nBits >= 32 ? 0xFFFFFFFFu : ((1u << nBits) - 1);
    const uint32_t target = pattern & mask;
    uint32_t shift = ~target & mask; // cannot match before nBits bits are read
    while (mBitPos >= 0) {
        if (mBitPos == 7 && mDirectLeft <= 0 && bytesLeftAfterSync() <= 0)
            break; // no real bit left to read
        shift = ((shift << 1) | getOneBit()) & mask;
        if (shift == target)
            return true;
    }
    return false;
}
