// Real units with random damage: the readers and the SPS rewrite either refuse them or give sound
// units, and never read outside the unit (the sanitizers watch every byte).
#include "AVCTestSupport.h"

#include "DataObjects/AVC/SEINALUnits.h"
#include "DataObjects/Tools/BitStream.h"

#include <gtest/gtest.h>

#include <random>

using namespace AVCTest;

namespace {

Bytes damage(Bytes unit, std::mt19937& random)
{
    switch (random() % 4) {
    case 0: // flipped bits
        for (int i = 1 + random() % 8; i > 0 && unit.size() > 1; --i)
            unit[1 + random() % (unit.size() - 1)] ^= uint8_t(1u << (random() % 8));
        break;
    case 1: // cut short
        unit.resize(1 + random() % unit.size());
        break;
    case 2: // random bytes over a stretch
        for (size_t i = random() % unit.size(), n = 1 + random() % 6; n > 0 && i < unit.size(); --n, ++i)
            unit[i == 0 ? 1 % unit.size() : i] = uint8_t(random());
        break;
    default: // emulation-prevention patterns and runs of 0xFF
        for (int i = 1 + random() % 3; i > 0; --i) {
            const size_t at = 1 + random() % unit.size();
            const Bytes insert = random() % 2 ? Bytes{0, 0, 3} : Bytes{0xFF, 0xFF, 0xFF};
            unit.insert(unit.begin() + long(std::min(at, unit.size())), insert.begin(), insert.end());
        }
        break;
    }
    return unit;
}

// No 00 00 00, 00 00 01, 00 00 02 may appear inside a written unit.
bool emulationFree(const Bytes& unit)
{
    for (size_t i = 2; i < unit.size(); ++i)
        if (unit[i - 2] == 0 && unit[i - 1] == 0 && unit[i] <= 2)
            return false;
    return true;
}

} // namespace

TEST(NALCorruption, DamagedUnitsAreRefusedOrRewrittenSoundly)
{
    TempDir dir;
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    std::vector<Bytes> units;
    const char* options[] = {"-pix_fmt yuv420p -profile:v main", "-pix_fmt yuv420p -profile:v high -x264-params nal-hrd=vbr:vbv-maxrate=8000:vbv-bufsize=8000",
                             "-pix_fmt yuv420p -profile:v baseline", "-pix_fmt yuv422p -profile:v high422 -flags +ildct"};
    for (const char* o : options)
        for (const Bytes& unit : splitAnnexB(x264Stream(dir, "720x480", "30000/1001", o, 4)))
            if (!unit.empty())
                units.push_back(unit.size() > 600 ? Bytes(unit.begin(), unit.begin() + 600) : unit);
    uint32_t length = 0;
    units.push_back(SEIBufferingPeriodNALUnit::createSEIBufferingPeriodNALU(length, 90000u, 12u)->bytes());
    ASSERT_GT(units.size(), 10u);

    std::mt19937 random(4343);
    int rewritten = 0, refused = 0;
    for (int round = 0; round < 6000; ++round) {
        const Bytes& source = units[random() % units.size()];
        Bytes unit = damage(source, random);
        // Every reader over the damaged bytes, with lengths inside and beyond the buffer. The buffer
        // is exactly the unit, so any read outside it is caught.
        auto stream = std::make_shared<BufferStream>(unit.data(), int64_t(unit.size()));
        for (uint32_t length : {uint32_t(unit.size()), uint32_t(1 + random() % unit.size()), uint32_t(unit.size() + 1 + random() % 64)}) {
            auto input = NALUnit::initWithInputBitStream(std::make_shared<BitStream>(stream));
            ASSERT_TRUE(input);
            input->setLength(length);
            int32_t sliceType = -1;
            uint8_t refIdc = 0;
            if (input->parseNALUForSliceType(sliceType, refIdc) == 0)
                EXPECT_TRUE(sliceType >= 0 && sliceType <= 9);
            bool isBuffering = false;
            uint32_t delay = 0, offset = 0;
            if (input->parseNALUForBufSEIType(isBuffering, delay, offset) == 0 && isBuffering)
                EXPECT_LT(delay | offset, 1u << 24);
        }

        // The SPS rewrite over damaged parameter sets (and any unit made to look like one).
        unit[0] = uint8_t((unit[0] & 0xE0) | 7);
        const Bytes copy(unit); // exactly sized for the sanitizer
        SPSNALUnit sps;
        const int32_t status = sps.init(length, 0, {27000000, 450450}, copy.data(), uint16_t(copy.size()), {720, 480, 72u << 16, 72u << 16});
        if (status == 0) {
            ++rewritten;
            ASSERT_TRUE(sps._verifyReadWrite()) << hex(copy);
            ASSERT_TRUE(emulationFree(sps.bytes())) << hex(copy);
            EXPECT_GE(sps.profileIdc(), 100);
            EXPECT_TRUE(sps.levelIdc() == 32 || sps.levelIdc() == 41);
        } else {
            ++refused;
            EXPECT_EQ(status, kNALStatusFailed);
            EXPECT_FALSE(sps.refusedField().empty());
            EXPECT_TRUE(sps.bytes().empty());
        }
    }
    // Both outcomes were met often enough for the test to mean something.
    EXPECT_GT(rewritten, 50);
    EXPECT_GT(refused, 500);
}
