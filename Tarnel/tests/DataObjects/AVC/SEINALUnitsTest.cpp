// Generated SEI units and the copied PPS: exact bytes, delays, and ffmpeg reading them.
#include "SPSFixture.h"

#include "DataObjects/AVC/SEINALUnits.h"
#include "DataObjects/Tools/BitStream.h"

#include <gtest/gtest.h>

using namespace AVCTest;

namespace {

constexpr int64_t kSEIFrame = 900900; // 29.97 frames per second at 27 MHz

// A rewritten SPS with the 29.97 clock (one tick per field) and the given id.
std::shared_ptr<SPSNALUnit> sps2997(uint32_t id = 0)
{
    SPSFields fields;
    fields.spsID = id;
    const Bytes bytes = makeSPS(fields);
    auto unit = std::make_shared<SPSNALUnit>();
    uint32_t length = 0;
    const int32_t status = unit->init(length, 0, {27000000, 450450}, bytes.data(), uint16_t(bytes.size()), {1920, 1080, 72u << 16, 72u << 16});
    EXPECT_EQ(status, 0);
    return unit;
}

// The unit's RBSP (emulation prevention removed, header dropped).
Bytes rbspOf(const NALUnit& unit)
{
    const Bytes nal = unit.bytes();
    Bytes out;
    for (size_t i = 1; i < nal.size(); ++i) {
        if (i + 2 < nal.size() && nal[i] == 0 && nal[i + 1] == 0 && nal[i + 2] == 3) {
            out.insert(out.end(), {0, 0});
            i += 2;
        } else {
            out.push_back(nal[i]);
        }
    }
    return out;
}

std::unique_ptr<SEIPictureTimingNALUnit> pictureTiming(const _VimoVideoSampleInfo& sample, const _GOVUStartInfo& govu, bool start,
                                                       std::shared_ptr<SPSNALUnit> sps = sps2997())
{
    uint32_t length = 0;
    auto unit = SEIPictureTimingNALUnit::createSEIPictureTimingNALU(length, sample, govu, start, std::move(sps), nullptr);
    if (unit)
        EXPECT_EQ(length, unit->length());
    return unit;
}

} // namespace

TEST(SEINALUnits, BufferingPeriodBytes)
{
    uint32_t length = 0;
    auto unit = SEIBufferingPeriodNALUnit::createSEIBufferingPeriodNALU(length, uint64_t(0), 0u);
    ASSERT_TRUE(unit);
    EXPECT_EQ(hex(rbspOf(*unit)), "00 07 80 00 00 00 00 00 40 06 01 84 80");
    EXPECT_EQ(hex(unit->bytes()), "06 00 07 80 00 00 03 00 00 03 00 40 06 01 84 80");
    EXPECT_EQ(length, 16u);

    // SPS ids up to 14 fit the 9-byte message; 15 needs a tenth byte and the size byte says 8.
    for (uint32_t id = 0; id <= 15; ++id) {
        auto withID = SEIBufferingPeriodNALUnit::createSEIBufferingPeriodNALU(length, uint64_t(0), id);
        ASSERT_TRUE(withID);
        const Bytes rbsp = rbspOf(*withID);
        const size_t message = id < 15 ? 9 : 10;
        ASSERT_EQ(rbsp.size(), message + 3 + 1) << id;
        EXPECT_EQ(rbsp[1], message - 2) << id;
        EXPECT_EQ(rbsp[message], 0x06) << id; // the recovery point follows
    }
    EXPECT_FALSE(SEIBufferingPeriodNALUnit::createSEIBufferingPeriodNALU(length, uint64_t(0), 32u));
}

TEST(SEINALUnits, SourceDelaysCarryTheRewrittenSPSID)
{
    uint32_t length = 0;
    auto unit = SEIBufferingPeriodNALUnit::createSEIBufferingPeriodNALU(length, 90000u, 0u);
    ASSERT_TRUE(unit);
    unit->setSeqParameterSetID(5);
    ASSERT_EQ(unit->status(), 0);
    EXPECT_TRUE(unit->isComplete());

    // Read back through an input unit over the bytes.
    Bytes nal = unit->bytes();
    auto input = NALUnit::initWithInputBitStream(std::make_shared<BitStream>(std::make_shared<BufferStream>(nal.data(), int64_t(nal.size()))));
    input->setLength(uint32_t(nal.size()));
    bool isBuffering = false;
    uint32_t delay = 0, offset = 1;
    ASSERT_EQ(input->parseNALUForBufSEIType(isBuffering, delay, offset), 0);
    EXPECT_TRUE(isBuffering);
    EXPECT_EQ(delay, 90000u);
    EXPECT_EQ(offset, 0u);
    const Bytes rbsp = rbspOf(*unit);
    EXPECT_EQ(rbsp[2] >> 3, 0b00110) << hex(rbsp); // ue(5) = 00110
}

TEST(SEINALUnits, PictureTimingBytes)
{
    // cpb_removal_delay 2 (one frame after the GOVU start), dpb_output_delay 4 (two frames later shown).
    auto unit = pictureTiming({1, 0, kSEIFrame, kSEIFrame, 2 * kSEIFrame}, {0, 0}, false);
    ASSERT_TRUE(unit);
    EXPECT_EQ(hex(rbspOf(*unit)), "01 07 00 00 02 00 00 04 04 02 09 00 00 00 02 22 B2 21 9B F8 80");
    EXPECT_EQ(unit->length(), 1u + 21u + 2u); // two emulation-prevention bytes
}

TEST(SEINALUnits, PictureTimingDelays)
{
    const struct {
        const char* name;
        _VimoVideoSampleInfo sample;
        _GOVUStartInfo govu;
        bool start;
        uint32_t cpb, dpb;
    } cases[] = {
        {"first access unit", {0, 0, 5 * kSEIFrame, kSEIFrame, 3 * kSEIFrame}, {0, 0}, true, 0, 0},
        {"GOVU start half a second after the previous", {15, 0, 13513500 + 1000, kSEIFrame, 0}, {1000, 13513500 + 1000}, true, 30, 0},
        {"inside a GOVU", {16, 0, 13513500 + 1000 + kSEIFrame, kSEIFrame, 0}, {1000, 13513500 + 1000}, false, 2, 0},
        {"B picture shown one frame later", {3, 0, 3 * kSEIFrame, kSEIFrame, kSEIFrame}, {0, 0}, false, 6, 2},
        {"negative display offset", {3, 0, 3 * kSEIFrame, kSEIFrame, -kSEIFrame}, {0, 0}, false, 6, 0},
        {"half a tick rounds away from zero", {1, 0, 225225, kSEIFrame, 225225}, {0, 0}, false, 1, 1},
    };
    for (const auto& c : cases) {
        auto unit = pictureTiming(c.sample, c.govu, c.start);
        ASSERT_TRUE(unit) << c.name;
        uint32_t cpb = 0, dpb = 0;
        unit->_calculateCpbRemovalDelay(cpb, dpb);
        EXPECT_EQ(cpb, c.cpb) << c.name;
        EXPECT_EQ(dpb, c.dpb) << c.name;
        const Bytes rbsp = rbspOf(*unit);
        EXPECT_EQ((uint32_t(rbsp[2]) << 16) | (rbsp[3] << 8) | rbsp[4], c.cpb) << c.name;
        EXPECT_EQ((uint32_t(rbsp[5]) << 16) | (rbsp[6] << 8) | rbsp[7], c.dpb) << c.name;
    }
    // Without an SPS there is no clock tick.
    uint32_t length = 0;
    EXPECT_FALSE(SEIPictureTimingNALUnit::createSEIPictureTimingNALU(length, {}, {}, true, nullptr, nullptr));
}

TEST(SEINALUnits, PPSCopy)
{
    const Bytes source{0x08, 0xEE, 0x3C, 0x80};
    uint32_t length = 0;
    auto unit = PPSNALUnit::createPPSNALU(length, {}, {}, source.data(), uint16_t(source.size()));
    ASSERT_TRUE(unit);
    EXPECT_EQ(hex(unit->bytes()), "68 EE 3C 80"); // nal_ref_idc 0 becomes 3
    const Bytes kept{0x28, 0xEE, 0x3C, 0x80};
    EXPECT_EQ(hex(PPSNALUnit::createPPSNALU(length, {}, {}, kept.data(), 4)->bytes()), "28 EE 3C 80");
    const Bytes notPPS{0x67, 0x42};
    EXPECT_FALSE(PPSNALUnit::createPPSNALU(length, {}, {}, notPPS.data(), 2));
}

TEST(SEINALUnits, MessagesThatCannotBeBuiltAreNeverHandedOut)
{
    auto sps = sps2997();
    GrowableBufferStream::setAllocationLimitForTesting(64); // the 128-byte blocks cannot be had
    uint32_t length = 7;
    auto buffering = SEIBufferingPeriodNALUnit::createSEIBufferingPeriodNALU(length, uint64_t(0), 0u);
    EXPECT_FALSE(buffering);
    EXPECT_EQ(length, 0u);
    auto timing = SEIPictureTimingNALUnit::createSEIPictureTimingNALU(length, {1, 0, kSEIFrame, kSEIFrame, 0}, {}, false, sps, nullptr);
    EXPECT_FALSE(timing);
    SEIBufferingPeriodNALUnit unit;
    EXPECT_EQ(unit.init(length, uint64_t(0), 0u), kNALStatusNoMemory);
    EXPECT_TRUE(unit.bytes().empty());
    GrowableBufferStream::setAllocationLimitForTesting(0);

    // A changed SPS id that cannot be built again leaves no stale bytes behind.
    ASSERT_EQ(unit.init(length, uint64_t(0), 0u), 0);
    GrowableBufferStream::setAllocationLimitForTesting(64);
    unit.setSeqParameterSetID(3);
    GrowableBufferStream::setAllocationLimitForTesting(0);
    EXPECT_EQ(unit.status(), kNALStatusNoMemory);
    EXPECT_TRUE(unit.bytes().empty());
    EXPECT_FALSE(unit.isComplete());
}

// The generated units in a stream with a rewritten SPS and a libx264 picture, as ffmpeg reads them.
TEST(SEINALUnits, FFmpegReadsTheGeneratedUnits)
{
    TempDir dir;
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    const auto x264 = splitAnnexB(x264Stream(dir, "1920x1080", "30000/1001", "-pix_fmt yuv420p -profile:v high -level 4.1", 1));
    const Bytes sourceSPS = firstUnitOfType(x264, 7);
    ASSERT_FALSE(sourceSPS.empty());
    auto sps = std::make_shared<SPSNALUnit>();
    uint32_t length = 0;
    ASSERT_EQ(sps->init(length, 0, {27000000, 450450}, sourceSPS.data(), uint16_t(sourceSPS.size()), {1920, 1080, 72u << 16, 72u << 16}), 0);
    const Bytes sourcePPS = firstUnitOfType(x264, 8);
    auto pps = PPSNALUnit::createPPSNALU(length, {}, {}, sourcePPS.data(), uint16_t(sourcePPS.size()));
    std::shared_ptr<SEIBufferingPeriodNALUnit> buffering = SEIBufferingPeriodNALUnit::createSEIBufferingPeriodNALU(length, 123456u, 7u);
    ASSERT_TRUE(pps && buffering);
    buffering->setSeqParameterSetID(sps->seqParameterSetID());
    auto timing = SEIPictureTimingNALUnit::createSEIPictureTimingNALU(length, {4, 0, 2 * kSEIFrame, kSEIFrame, 2 * kSEIFrame}, {0, 0}, false, sps, buffering);
    ASSERT_TRUE(timing);

    uint32_t n = 0;
    auto delimiter = NALUnit::createAUDelimiterNALU(n, 0);
    auto filler = NALUnit::createFillerDataNALU(n);
    const Bytes stream = annexB({delimiter->bytes(), sps->bytes(), buffering->bytes(), pps->bytes(), timing->bytes(),
                                 firstUnitOfType(x264, 5), filler->bytes()});
    std::string log;
    const Trace trace = traceHeaders(dir, stream, &log);
    EXPECT_FALSE(ffmpegComplained(log)) << log;
    EXPECT_EQ(trace.value("primary_pic_type"), 0) << log;
    EXPECT_EQ(trace.value("initial_cpb_removal_delay[0]"), 123456);
    EXPECT_EQ(trace.value("initial_cpb_removal_delay_offset[0]"), 7);
    EXPECT_EQ(trace.value("recovery_frame_cnt"), 0);
    EXPECT_EQ(trace.value("exact_match_flag"), 0);
    EXPECT_EQ(trace.value("broken_link_flag"), 0);
    EXPECT_EQ(trace.value("cpb_removal_delay"), 4);
    EXPECT_EQ(trace.value("dpb_output_delay"), 4);
    EXPECT_EQ(trace.value("pic_struct"), 0);
    EXPECT_EQ(trace.value("pan_scan_rect_id"), 0x44564432);
    EXPECT_EQ(trace.value("pan_scan_rect_cancel_flag"), 0);
    EXPECT_EQ(trace.value("pan_scan_cnt_minus1"), 0);
    EXPECT_EQ(trace.value("pan_scan_rect_left_offset[0]"), 0);
    EXPECT_EQ(trace.value("pan_scan_rect_repetition_period"), 0);
    EXPECT_EQ(trace.value("seq_parameter_set_id", 1), int64_t(sps->seqParameterSetID())); // the buffering period's
}
