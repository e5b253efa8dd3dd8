// The GOVU collector: grouping, per-GOVU values, the precision snap and the end of the stream.
#include "DataObjects/AVC/AVCVideoAUDescCollector.h"

#include <gtest/gtest.h>

namespace {

struct RecordingReceiver : AVCAccessUnitReceiver {
    void addAU(const AVCAccessUnit& au) override { units.push_back(au); }
    std::vector<AVCAccessUnit> units;
};

struct Sample {
    bool startable;
    uint64_t duration, dts, pts;
    uint32_t size;
    uint8_t type = 2;
};

// Feeds the samples as the read stream does: each one closes the one before.
std::vector<AVCAccessUnit> collect(const std::vector<Sample>& samples, AVCVideoAUDescCollector* keep = nullptr)
{
    auto receiver = std::make_shared<RecordingReceiver>();
    AVCVideoAUDescCollector own(receiver);
    AVCVideoAUDescCollector& collector = keep ? *keep : own;
    uint64_t offset = 1000;
    for (uint64_t id = 0; id < samples.size(); ++id) {
        if (id > 0)
            EXPECT_TRUE(collector.auFinished(id - 1, offset));
        const Sample& s = samples[id];
        collector.auStarted(id, offset, s.startable);
        collector.setCurrentAUDuration(s.duration, s.dts, s.pts);
        collector.setCurrentAUNalRefIdc(3, s.type);
        collector.setCurrentAUNumberOfFields(1, false);
        offset += s.size;
    }
    collector.lastAUFinishedAtByteOffset(offset);
    return receiver->units;
}

constexpr uint64_t kCollectorFrame = 900900; // 29.97 frames per second at 27 MHz

} // namespace

TEST(AVCVideoAUDescCollector, EveryStartableUnitMakesItsOwnGOVU)
{
    const auto units = collect({{true, kCollectorFrame, 0, kCollectorFrame, 100}, {true, kCollectorFrame, kCollectorFrame, 2 * kCollectorFrame, 200}, {true, kCollectorFrame, 2 * kCollectorFrame, 3 * kCollectorFrame, 300}});
    ASSERT_EQ(units.size(), 3u);
    for (uint64_t i = 0; i < 3; ++i) {
        EXPECT_EQ(units[i].govuHeaderID(), i + 1);
        EXPECT_EQ(units[i].govuSize(), 1u);
        EXPECT_EQ(units[i].govu1stEncodedAUID(), i);
        EXPECT_EQ(units[i].auSize(), 100u * (i + 1));
        EXPECT_EQ(units[i].isEOSFrame(), i == 2);
    }
    EXPECT_EQ(units[1].govuStartOffset(), 1100u);
}

TEST(AVCVideoAUDescCollector, GOVUValuesFollowDisplayOrder)
{
    // Decode order I P B B, display order I B B P; then the next GOVU.
    const auto units = collect({{true, kCollectorFrame, 0, kCollectorFrame, 400000},
                                {false, kCollectorFrame, kCollectorFrame, 4 * kCollectorFrame, 300000, 0},
                                {false, kCollectorFrame, 2 * kCollectorFrame, 2 * kCollectorFrame, 150000, 1},
                                {false, kCollectorFrame, 3 * kCollectorFrame, 3 * kCollectorFrame, 150000, 1},
                                {true, kCollectorFrame, 4 * kCollectorFrame, 5 * kCollectorFrame, 100, 2}});
    ASSERT_EQ(units.size(), 5u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(units[i].govuSize(), 4u);
        EXPECT_EQ(units[i].govu1stDisplayAUID(), 0u);
        EXPECT_EQ(units[i].govuStartPTS(), kCollectorFrame);
        EXPECT_EQ(units[i].govuEndPTS(), 5 * kCollectorFrame); // the P unit's PTS + duration
        EXPECT_EQ(units[i].govuHeaderID(), 1u);
        // 1000000 bytes over 4 frames
        EXPECT_EQ(units[i].govuBitrate(), uint32_t(1000000ull * 216000000 / (4 * kCollectorFrame)));
    }
    EXPECT_EQ(units[4].govuHeaderID(), 2u);
    EXPECT_EQ(units[4].govuStartOffset(), 1000u + 1000000u);
}

TEST(AVCVideoAUDescCollector, EdgeCases)
{
    // A tie on the smallest PTS keeps the earlier unit as first displayed.
    auto units = collect({{true, kCollectorFrame, 0, kCollectorFrame, 10}, {false, kCollectorFrame, kCollectorFrame, kCollectorFrame, 10}});
    EXPECT_EQ(units[1].govu1stDisplayAUID(), 0u);

    // Half a second of 1000000 bytes: just under 16 Mbit/s (rounded down).
    units = collect({{true, 13513500, 0, 0, 1000000}});
    EXPECT_EQ(units[0].govuBitrate(), uint32_t(1000000ull * 216000000 / 13513500));
    EXPECT_EQ(units[0].govuBitrate(), 15984015u);

    // A GOVU of zero duration has rate 0.
    units = collect({{true, 0, 0, 0, 500}});
    EXPECT_EQ(units[0].govuBitrate(), 0u);
}

TEST(AVCVideoAUDescCollector, PrecisionSnapAgainstThePreviousGOVUEnd)
{
    const struct {
        int64_t shift;
        uint64_t pts, duration;
    } cases[] = {
        {2, kCollectorFrame, kCollectorFrame + 2},  // moved back by 2, duration grows by 2
        {-1, kCollectorFrame, kCollectorFrame - 1}, // moved on by 1, duration shrinks by 1
        {3, kCollectorFrame + 3, kCollectorFrame},  // left alone
        {0, kCollectorFrame, kCollectorFrame},
    };
    for (const auto& c : cases) {
        const auto units = collect({{true, kCollectorFrame, 0, 0, 10}, {true, kCollectorFrame, kCollectorFrame, uint64_t(int64_t(kCollectorFrame) + c.shift), 10}});
        ASSERT_EQ(units.size(), 2u);
        EXPECT_EQ(units[1].auPTS(), c.pts) << c.shift;
        EXPECT_EQ(units[1].auDuration(), c.duration) << c.shift;
        EXPECT_EQ(units[1].auPTS() + units[1].auDuration(), uint64_t(int64_t(2 * kCollectorFrame) + c.shift)) << "the end stays";
    }
}

TEST(AVCVideoAUDescCollector, StateBetweenCalls)
{
    AVCVideoAUDescCollector collector;
    // Closing a unit that is not open changes nothing.
    EXPECT_FALSE(collector.auFinished(0, 10));
    collector.auStarted(0, 0, true);
    collector.setCurrentAUDuration(kCollectorFrame, 0, kCollectorFrame);
    EXPECT_FALSE(collector.auFinished(1, 10));
    EXPECT_EQ(collector.currentAUID(), 0u);
    EXPECT_TRUE(collector.auFinished(0, 10));
    EXPECT_EQ(collector.currentAU(), nullptr);
    collector.auStarted(1, 10, true);
    collector.setCurrentAUDuration(kCollectorFrame, kCollectorFrame, 2 * kCollectorFrame);
    EXPECT_EQ(collector.currentGOVUStartDTS(), kCollectorFrame);
    EXPECT_EQ(collector.previousGOVUStartDTS(), 0u);
    EXPECT_EQ(collector.currentGOVUStartPTS(), 2 * kCollectorFrame);
    EXPECT_EQ(collector.previousGOVUStartPTS(), kCollectorFrame);
    EXPECT_TRUE(collector.auFinished(1, 20));
    EXPECT_EQ(collector.currentGOVUHeaderID(), 1u); // the first GOVU was flushed (no receiver: dropped)
    EXPECT_EQ(collector.auArray().size(), 1u);

    collector.setError(0x80001108);
    collector.setError(5);
    EXPECT_EQ(collector.getError(), 0x80001108u);

    // Closing a stream with no open unit flushes what was collected.
    collector.lastAUFinishedAtByteOffset(20);
    EXPECT_TRUE(collector.auArray().empty());
    EXPECT_EQ(collector.currentGOVUHeaderID(), 2u);
}

TEST(AVCAccessUnit, GenericDescriptorValues)
{
    const std::pair<uint8_t, int32_t> types[] = {{2, 1}, {4, 1}, {7, 1}, {9, 1}, {0, 2}, {3, 2}, {5, 2}, {8, 2}, {1, 3}, {6, 3}, {10, 0}, {255, 0}};
    for (const auto& [auType, frameType] : types)
        EXPECT_EQ(AVCAccessUnit::frameTypeForAUType(auType), frameType) << int(auType);

    AVCAccessUnit au;
    au.setisEOSFrame(true);
    au.setisGOVUStartableAU(true);
    au.setnal_ref_idc_value(3);
    EXPECT_EQ(au.genericUserData(), 0x30101u);
}
