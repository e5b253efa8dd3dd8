// NAL units: the fixed units, Exp-Golomb codes, emulation prevention and the readers over the RBSP.
#include "AVCTestSupport.h"

#include "DataObjects/AVC/NALUnit.h"
#include "DataObjects/Tools/BitStream.h"

#include <gtest/gtest.h>

#include <random>

using namespace AVCTest;

namespace {

// A bit stream writing into a fresh block; bits() renders what was written as '0'/'1'.
struct BitWriter {
    std::shared_ptr<GrowableBufferStream> block = std::make_shared<GrowableBufferStream>(64);
    BitStream bs{block};
    std::string bits(uint32_t count)
    {
        NALUnit::_writeRBSPTrailingBits(bs); // completes the byte being written
        std::string out;
        for (uint32_t i = 0; i < count; ++i)
            out += (block->getBuffer()[i / 8] >> (7 - i % 8)) & 1 ? '1' : '0';
        return out;
    }
};

// A bit stream reading the given bytes.
struct BitReader {
    explicit BitReader(Bytes data) : bytes(std::move(data)), stream(std::make_shared<BufferStream>(bytes.data(), int64_t(bytes.size()))), bs(stream) {}
    Bytes bytes;
    std::shared_ptr<BufferStream> stream;
    BitStream bs;
};

Bytes pack(const Bytes& rbsp, const Bytes& prior = {})
{
    Bytes source = rbsp;
    BufferStream in(source.data(), int64_t(source.size()));
    GrowableBufferStream out;
    const int64_t n = NALUnit::packRBSPDataInBufferStream(in, uint32_t(source.size()), out, prior.data(), uint8_t(prior.size()));
    EXPECT_GE(n, 0);
    return Bytes(out.block().begin(), out.block().begin() + std::max<int64_t>(n, 0));
}

Bytes unpack(const Bytes& nal)
{
    auto unit = NALUnit::initWithInputBitStream(std::make_shared<BitStream>(std::make_shared<BufferStream>(const_cast<uint8_t*>(nal.data()), int64_t(nal.size()))));
    unit->setLength(uint32_t(nal.size()));
    GrowableBufferStream out(uint32_t(nal.size()));
    const int64_t n = unit->unpackRBSPDataIntoBufferStream(out);
    return Bytes(out.block().begin(), out.block().begin() + n);
}

} // namespace

TEST(NALUnit, FixedUnitsAreByteExact)
{
    uint32_t length = 0;
    auto filler = NALUnit::createFillerDataNALU(length);
    ASSERT_TRUE(filler);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(hex(filler->bytes()), "0C FF 80");
    EXPECT_EQ(filler->type(), 12);
    EXPECT_TRUE(filler->isComplete());

    for (int type = 0; type < 8; ++type) {
        auto delimiter = NALUnit::createAUDelimiterNALU(length, type);
        ASSERT_TRUE(delimiter);
        EXPECT_EQ(length, 2u);
        EXPECT_EQ(delimiter->bytes(), (Bytes{0x09, uint8_t(type * 32 + 0x10)}));
    }
    EXPECT_EQ(hex(NALUnit::createAUDelimiterNALU(length, 2)->bytes()), "09 50");
    EXPECT_FALSE(NALUnit::createAUDelimiterNALU(length, 8));
    EXPECT_FALSE(NALUnit::createAUDelimiterNALU(length, -1));
}

TEST(NALUnit, ExpGolombCodes)
{
    const struct {
        uint32_t value;
        const char* bits;
    } ue[] = {{0, "1"}, {1, "010"}, {2, "011"}, {3, "00100"}, {7, "0001000"}};
    for (const auto& c : ue) {
        BitWriter w;
        const uint32_t n = NALUnit::put_uevValueInRBSP(c.value, w.bs);
        EXPECT_EQ(w.bits(n), c.bits) << c.value;
    }
    // se(v) 1, -1, 2, -2, 3, -3 use the ue codes 1 to 6.
    const int32_t se[] = {1, -1, 2, -2, 3, -3};
    for (uint32_t i = 0; i < 6; ++i) {
        BitWriter signedCode, plainCode;
        const uint32_t n = NALUnit::put_sevValueInRBSP(se[i], signedCode.bs);
        NALUnit::put_uevValueInRBSP(i + 1, plainCode.bs);
        EXPECT_EQ(signedCode.bits(n), plainCode.bits(n)) << se[i];
    }

    // Round trips up to the largest code of 32-bit values, each followed by a stop bit.
    const uint32_t values[] = {0, 1, 254, 255, 65535, 1146504242u, 0x7FFFFFFFu, 0xFFFFFFFEu};
    BitWriter w;
    for (uint32_t v : values)
        NALUnit::put_uevValueInRBSP(v, w.bs);
    for (int32_t v : {0, 1, -1, 1000, -1000, 0x7FFFFFFF, -0x7FFFFFFF})
        NALUnit::put_sevValueInRBSP(v, w.bs);
    NALUnit::_writeRBSPTrailingBits(w.bs);
    BitReader r(Bytes(w.block->getBuffer(), w.block->getBuffer() + w.bs.getBytePosition()));
    for (uint32_t v : values) {
        uint32_t read = 0;
        ASSERT_TRUE(NALUnit::next_uevValueInRBSP(read, r.bs));
        EXPECT_EQ(read, v);
    }
    for (int32_t v : {0, 1, -1, 1000, -1000, 0x7FFFFFFF, -0x7FFFFFFF}) {
        int32_t read = 0;
        ASSERT_TRUE(NALUnit::next_sevValueInRBSP(read, r.bs));
        EXPECT_EQ(read, v);
    }
    EXPECT_TRUE(NALUnit::_consumeRBSPTrailingBits(r.bs));
}

TEST(NALUnit, ExpGolombReadersStopAtTheEndOfTheUnit)
{
    const struct {
        Bytes bytes;
        const char* why;
    } bad[] = {
        {{0x00, 0x00, 0x00, 0x00, 0x80, 0x00}, "32 leading zeros: no 32-bit value"},
        {{0x00, 0x00}, "only zeros"},
        {{0x00, 0x40}, "suffix runs past the end"},
        {{0x01}, "code ends with the last bit"},
        {{}, "nothing"},
    };
    for (const auto& c : bad) {
        BitReader r(c.bytes);
        uint32_t value = 99;
        EXPECT_FALSE(NALUnit::next_uevValueInRBSP(value, r.bs)) << c.why;
        EXPECT_EQ(value, 0u) << c.why;
    }
    // Trailing bits: the stop bit must be 1 and the alignment bits 0.
    for (const auto& [byte, ok] : std::vector<std::pair<uint8_t, bool>>{{0x80, true}, {0x00, false}, {0x81, false}, {0xC0, false}}) {
        BitReader r({byte});
        EXPECT_EQ(NALUnit::_consumeRBSPTrailingBits(r.bs), ok) << int(byte);
    }
}

TEST(NALUnit, EmulationPrevention)
{
    // Unpacking: the header byte is not part of the RBSP.
    const struct {
        Bytes nal, rbsp;
    } unpacked[] = {
        {{0x06, 0x00, 0x00, 0x03, 0x01, 0x05}, {0x00, 0x00, 0x01, 0x05}},
        {{0x06, 0x11, 0x00, 0x00, 0x03}, {0x11, 0x00, 0x00}},
        {{0x06, 0x00, 0x00, 0x03, 0x00, 0x00, 0x03, 0x03}, {0x00, 0x00, 0x00, 0x00, 0x03}},
        {{0x06, 0x00, 0x03}, {0x00, 0x03}},
    };
    for (const auto& c : unpacked)
        EXPECT_EQ(hex(unpack(c.nal)), hex(c.rbsp));

    const struct {
        Bytes rbsp, prior, nal;
    } packed[] = {
        {{0x00, 0x00, 0x00}, {}, {0x00, 0x00, 0x03, 0x00}},
        {{0x00, 0x00, 0x04}, {}, {0x00, 0x00, 0x04}},
        {{0x00, 0x01}, {0x00}, {0x00, 0x03, 0x01}},
        {{0x00, 0x01}, {0x00, 0x07}, {0x00, 0x01}},
        {{0x00, 0x00, 0x03, 0x00, 0x00, 0x02}, {}, {0x00, 0x00, 0x03, 0x03, 0x00, 0x00, 0x03, 0x02}},
    };
    for (const auto& c : packed)
        EXPECT_EQ(hex(pack(c.rbsp, c.prior)), hex(c.nal));

    // Random RBSPs rich in zeros: the packed bytes never hold 00 00 0x (x <= 3) and unpack to the RBSP.
    std::mt19937 random(43);
    for (int round = 0; round < 200; ++round) {
        Bytes rbsp(1 + random() % 300);
        for (uint8_t& b : rbsp)
            b = random() % 3 ? 0 : uint8_t(random() % 5);
        const Bytes payload = pack(rbsp);
        for (size_t i = 2; i < payload.size(); ++i)
            ASSERT_FALSE(payload[i - 2] == 0 && payload[i - 1] == 0 && payload[i] <= 2) << round;
        Bytes nal{0x06};
        nal.insert(nal.end(), payload.begin(), payload.end());
        ASSERT_EQ(unpack(nal), rbsp) << round;
    }
}

TEST(NALUnit, PackingThatCannotGrowIsReportedNotTruncated)
{
    Bytes rbsp(64, 0); // needs 31 inserted bytes beyond the first room of length + 8
    BufferStream in(rbsp.data(), int64_t(rbsp.size()));
    GrowableBufferStream out;
    GrowableBufferStream::setAllocationLimitForTesting(80);
    const int64_t n = NALUnit::packRBSPDataInBufferStream(in, uint32_t(rbsp.size()), out, nullptr, 0);
    GrowableBufferStream::setAllocationLimitForTesting(0);
    EXPECT_EQ(n, kNALStatusNoMemory);

    GrowableBufferStream small(8);
    GrowableBufferStream::setAllocationLimitForTesting(8);
    EXPECT_EQ(NALUnit::increaseBufferSizeTo(16, small), kNALStatusNoMemory);
    GrowableBufferStream::setAllocationLimitForTesting(0);
    EXPECT_EQ(small.getByteSize(), 8); // unchanged
}

TEST(NALUnit, ReadersRunOverWindowsOfTheRBSP)
{
    // A slice of 400 bytes: first_mb_in_slice 0, slice_type 7 ("1", "0001000"), then filler bits.
    Bytes slice(400, 0xAA);
    slice[0] = 0x65;
    slice[1] = 0x88;
    slice[2] = 0x80 | 0x2A; // "1" + rest
    auto stream = std::make_shared<BufferStream>(slice.data(), int64_t(slice.size()));
    auto input = std::make_shared<BitStream>(stream);
    auto unit = NALUnit::initWithInputBitStream(input);
    ASSERT_TRUE(unit);
    unit->setLength(uint32_t(slice.size()));
    int32_t sliceType = -1;
    uint8_t refIdc = 0;
    EXPECT_EQ(unit->parseNALUForSliceType(sliceType, refIdc), 0);
    EXPECT_EQ(sliceType, 7);
    EXPECT_EQ(refIdc, 3);
    EXPECT_EQ(input->getBytePosition(), 0); // the input stream is left where it was

    // A reader that needs 300 RBSP bytes gets windows of 128, 256 and then the whole unit.
    std::vector<int64_t> windows;
    int32_t type = 0;
    auto needs300 = [&](BitStream& rbsp) {
        windows.push_back(rbsp.getByteSize());
        return rbsp.getByteSize() >= 300;
    };
    auto fresh = NALUnit::initWithInputBitStream(std::make_shared<BitStream>(stream));
    fresh->setLength(uint32_t(slice.size()));
    EXPECT_EQ(fresh->parseNALUUsingInvocation(needs300, refIdc, type), 0);
    EXPECT_EQ(windows, (std::vector<int64_t>{128, 256, 384}));
    EXPECT_EQ(type, 5);

    // A reader that never succeeds fails once the whole unit (399 RBSP bytes) was offered.
    windows.clear();
    auto never = [&](BitStream& rbsp) {
        windows.push_back(rbsp.getByteSize());
        return false;
    };
    auto third = NALUnit::initWithInputBitStream(std::make_shared<BitStream>(stream));
    third->setLength(uint32_t(slice.size()));
    EXPECT_EQ(third->parseNALUUsingInvocation(never, refIdc, type), kNALStatusFailed);
    EXPECT_EQ(windows, (std::vector<int64_t>{128, 256, 384, 399}));

    // A length that runs past the input buffer is never read.
    auto beyond = NALUnit::initWithInputBitStream(std::make_shared<BitStream>(stream));
    beyond->setLength(uint32_t(slice.size() + 1));
    EXPECT_EQ(beyond->pData(), nullptr);
    EXPECT_EQ(beyond->parseNALUForSliceType(sliceType, refIdc), kNALStatusFailed);

    // Only bit streams over memory make input units.
    EXPECT_FALSE(NALUnit::initWithInputBitStream(std::make_shared<BitStream>(std::make_shared<Stream>())));
    EXPECT_FALSE(NALUnit::initWithInputBitStream(nullptr));
}

TEST(NALUnit, BufferingPeriodReader)
{
    const struct {
        Bytes nal;
        int32_t status;
        bool isBuffering;
        uint32_t delay, offset;
    } cases[] = {
        // SPS id 0, delays 90000 (0x015F90) and 0x123456.
        {{0x06, 0x00, 0x07, 0x80, 0xAF, 0xC8, 0x09, 0x1A, 0x2B, 0x40, 0x80}, 0, true, 90000, 0x123456},
        // The payload size coded with a 0xFF byte (255 + 7) is read past.
        {{0x06, 0x00, 0xFF, 0x07, 0x80, 0xAF, 0xC8, 0x09, 0x1A, 0x2B, 0x40, 0x80}, 0, true, 90000, 0x123456},
        // A picture-timing message first: no buffering period.
        {{0x06, 0x01, 0x07, 0x00, 0x00, 0x02, 0x00, 0x00, 0x04, 0x04, 0x80}, 0, false, 0, 0},
        // The declared payload (2 bytes) is shorter than the fields.
        {{0x06, 0x00, 0x02, 0x80, 0xAF, 0xC8, 0x09, 0x1A, 0x2B, 0x40, 0x80}, kNALStatusFailed, true, 0, 0},
        // Cut inside the delays.
        {{0x06, 0x00, 0x07, 0x80, 0xAF}, kNALStatusFailed, true, 0, 0},
        // SPS id 40 is out of range.
        {{0x06, 0x00, 0x07, 0x05, 0x24, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80}, kNALStatusFailed, true, 0, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        Bytes nal = cases[i].nal;
        auto unit = NALUnit::initWithInputBitStream(std::make_shared<BitStream>(std::make_shared<BufferStream>(nal.data(), int64_t(nal.size()))));
        unit->setLength(uint32_t(nal.size()));
        bool isBuffering = false;
        uint32_t delay = 1, offset = 1;
        EXPECT_EQ(unit->parseNALUForBufSEIType(isBuffering, delay, offset), cases[i].status) << i;
        EXPECT_EQ(isBuffering, cases[i].isBuffering) << i;
        EXPECT_EQ(delay, cases[i].delay) << i;
        EXPECT_EQ(offset, cases[i].offset) << i;
    }
}

TEST(NALUnit, TicksPerFrameRate)
{
    const std::pair<double, uint32_t> rates[] = {{kFrameRate_2997i, 450450}, {kFrameRate_30i, 450450}, {kFrameRate_25i, 540000},
                                                 {kFrameRate_5994p, 225225}, {kFrameRate_60p, 225225}, {kFrameRate_50p, 270000},
                                                 {kFrameRate_23976p, 225225}, {29.9, 450450}};
    for (const auto& [rate, ticks] : rates)
        EXPECT_EQ(NALUnit::numUnitsInTickFromFrameRate(rate), ticks) << rate;
}
