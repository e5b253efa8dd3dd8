#include "DataObjects/Tools/BitStream.h"
#include "DataObjects/Tools/BufferStream.h"
#include "DataObjects/Tools/FileReadStream.h"
#include "DataObjects/Tools/FileStream.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fcntl.h>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

std::shared_ptr<BitStream> bitsOver(Bytes& bytes)
{
    return BitStream::bitStreamWithStream(BufferStream::bufferStreamWithBuffer(bytes.data(), int64_t(bytes.size())));
}

// The reference: bit i of the data, most significant first.
uint32_t referenceBits(const Bytes& data, uint64_t bit, int count)
{
    uint64_t value = 0;
    for (int i = 0; i < count; ++i, ++bit) {
        const uint32_t b = bit / 8 < data.size() ? (data[bit / 8] >> (7 - bit % 8)) & 1 : 0;
        value = (value << 1) | b;
    }
    return uint32_t(value);
}

TEST(BitStream, FieldsAlignmentAndLookAhead)
{
    Bytes data = {0xAB, 0xCD, 0x12, 0x34, 0x56, 0x78, 0x9A};
    auto bits = bitsOver(data);
    EXPECT_EQ(bits->getBits(12), 0xABCu);
    EXPECT_EQ(bits->getBitPos(), 3) << "four bits of the second byte are left";
    EXPECT_EQ(bits->getStream()->getBytePosition(), 2) << "the byte stream knows what the bit reads took";
    bits->align(1);
    EXPECT_EQ(bits->getBitPos(), 7);
    EXPECT_EQ(bits->getBytePosition(), 2);
    EXPECT_EQ(bits->nextBits(32), 0x12345678u);
    EXPECT_EQ(bits->getBits(32), 0x12345678u) << "a look-ahead consumes nothing";
    EXPECT_EQ(bits->getOneBit(), 1u);
    EXPECT_EQ(bits->nextBits(3), 1u);
    EXPECT_EQ(bits->getBits(7), 0x1Au);
    EXPECT_EQ(bits->getBitPos(), -1) << "the last bit read ends the stream";
    EXPECT_EQ(bits->getBits(5), 0u);
    EXPECT_EQ(bits->getOneBit(), 0u);

    bits->setBytePosition(1);
    EXPECT_EQ(bits->getBits(4), 0xCu);
    bits->align(4);
    EXPECT_EQ(bits->getBytePosition(), 4);
    EXPECT_EQ(bits->getInt16(), 0x5678);
    bits->setBytePosition(0);
    EXPECT_EQ(bits->getBits(3), 0x5u);
    EXPECT_EQ(bits->getInt32(), 0xCD123456u) << "byte reads align first";
    bits->skipBytes(-4);
    EXPECT_EQ(bits->getBytePosition(), 5) << "only forward skips";
    bits->skipBytes(1);
    EXPECT_EQ(bits->getBits(16), 0x9A00u) << "bits past the end read as 0";
}

TEST(BitStream, RandomFieldWidthsMatchTheReference)
{
    std::mt19937 rng(11);
    Bytes data(4096);
    for (auto& b : data)
        b = uint8_t(rng());
    auto bits = bitsOver(data);
    uint64_t bit = 0;
    while (bit < data.size() * 8 + 40) {
        const int width = int(rng() % 33);
        const bool peek = rng() % 5 == 0;
        const uint32_t expected = bit < data.size() * 8 ? referenceBits(data, bit, width) : 0;
        const uint32_t got = peek ? bits->nextBits(width) : bits->getBits(width);
        ASSERT_EQ(got, expected) << "bit " << bit << " width " << width;
        if (!peek)
            bit += uint64_t(width);
    }
}

TEST(BitStream, PuttingBits)
{
    Bytes zeroed = {0x00, 0x00};
    auto bits = bitsOver(zeroed);
    bits->putBits(4, 0xF);
    bits->putBits(12, 0x123);
    EXPECT_EQ(zeroed, (Bytes{0xF1, 0x23}));

    Bytes existing = {0xFF, 0xFF, 0xFF};
    bits = bitsOver(existing);
    bits->getBits(3);
    bits->putBits(3, 0b010);
    bits->putBits(2, 0b00);
    EXPECT_EQ(existing[0], 0xE8) << "written bits replace just their own places";
    bits->putBits(16, 0x0102);
    EXPECT_EQ(existing, (Bytes{0xE8, 0x01, 0x02}));
    bits->putBits(8, 0x55);
    EXPECT_EQ(existing[2], 0x02) << "nothing is written past the end";

    Bytes wide(4, 0);
    bits = bitsOver(wide);
    bits->putBits(1, 1);
    bits->putBits(31, 0x12345678);
    EXPECT_EQ(wide, (Bytes{0x92, 0x34, 0x56, 0x78}));
}

TEST(BitStream, StartCodeScans)
{
    Bytes data = {0xFF, 0x00, 0x00, 0x01, 0xB3, 0x00, 0x00, 0x01, 0xB8, 0x47, 0x00};
    auto bits = bitsOver(data);
    bits->getBits(3);
    EXPECT_TRUE(bits->scanToNextStartCode(0x000001, 24));
    EXPECT_EQ(bits->getBytePosition(), 4) << "like findBytes with count 3";
    EXPECT_TRUE(bits->scanToNextStartCode(0x000001B8, 32));
    EXPECT_EQ(bits->getBytePosition(), 9);
    EXPECT_EQ(bits->getBits(8), 0x47u);
    EXPECT_FALSE(bits->scanToNextStartCode(0x000001B3, 32));

    // A pattern that is not whole bytes: the stream stands right after its last bit.
    std::mt19937 rng(5);
    Bytes random(512);
    for (auto& b : random)
        b = uint8_t(rng());
    for (int nBits : {5, 11, 13, 23}) {
        for (uint32_t pattern : {0x5u, 0x3FFu, 0x1A2Bu}) {
            pattern &= (1u << nBits) - 1;
            auto s = bitsOver(random);
            uint64_t expectedEnd = 0;
            for (uint64_t b = nBits; b <= random.size() * 8; ++b)
                if (referenceBits(random, b - uint64_t(nBits), nBits) == pattern) {
                    expectedEnd = b;
                    break;
                }
            const bool found = s->scanToNextStartCode(pattern, nBits);
            ASSERT_EQ(found, expectedEnd != 0) << nBits << " " << pattern;
            if (found) {
                const uint64_t position = s->getBitPos() < 0
                                              ? random.size() * 8
                                              : uint64_t(s->getBytePosition()) * 8 - (s->getBitPos() == 7 ? 0 : uint64_t(s->getBitPos() + 1));
                EXPECT_EQ(position, expectedEnd) << nBits << " " << pattern;
            }
        }
    }
}

TEST(BitStream, OverFileStreams)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/bits";
    Bytes data(FileReadStream::kWindowSize + 64);
    std::mt19937 rng(9);
    for (auto& b : data)
        b = uint8_t(rng());
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_EQ(::write(fd, data.data(), data.size()), ssize_t(data.size()));
    ::close(fd);

    auto reader = BitStream::bitStreamWithStream(FileReadStream::fileReadStreamWithFilePath(path.c_str(), 0));
    auto buffered = BitStream::bitStreamWithStream(FileStream::fileStreamWithFilePath(path.c_str(), 0, 1000));
    uint64_t bit = 0;
    while (bit + 32 <= data.size() * 8) {
        const int width = 1 + int(rng() % 32);
        const uint32_t expected = referenceBits(data, bit, width);
        ASSERT_EQ(reader->getBits(width), expected) << bit;
        ASSERT_EQ(buffered->getBits(width), expected) << bit;
        bit += uint64_t(width);
        // After a while, jump to just before the end of the first read-ahead window.
        if (bit >= 4096 && bit < 8192) {
            reader->setBytePosition(int64_t(FileReadStream::kWindowSize) - 8);
            buffered->setBytePosition(int64_t(FileReadStream::kWindowSize) - 8);
            bit = uint64_t(FileReadStream::kWindowSize - 8) * 8;
        }
    }
}

} // namespace
