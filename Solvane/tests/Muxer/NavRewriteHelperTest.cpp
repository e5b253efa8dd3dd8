// The navigation rewrite helper: registering VOBUs by formal id, the searches the patching passes
// make, the seamless-angle fields and the removals.
#include "Muxer/NavRewriteHelper.h"

#include "DVDUtils/RLEncoder/BigEndianBytes.h"
#include "MuxerFakeAssets.h"
#include "Muxer/MuxerDefs.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using MuxerTest::codeOf;

// A VOBU of an angle as the navigation writer registers it, with its start time.
void registerVOBU(CNavRewriteHelper& helper, uint32_t id, uint16_t angle, uint32_t rlbn, double start,
                  uint8_t video = 1, uint8_t unitStart = 0)
{
    helper.Add(uint64_t(rlbn) * 2048 + 1265, id, angle);
    helper.Add(uint32_t(rlbn), id, angle);
    helper.Add(uint8_t(video), id, angle);
    helper.Add(start, id, angle, uint8_t(0));
    if (unitStart)
        helper.SetUnitStartFlag(1, id, angle, 0);
}

} // namespace

TEST(NavRewriteHelper, FormalIdsSurviveRemovalsAndAnIdAlreadyRemovedFailsWithoutChange)
{
    CNavRewriteHelper helper;
    for (uint32_t id = 0; id < 6; ++id)
        registerVOBU(helper, id, 0, id * 10, id * 45045.0);
    EXPECT_EQ(helper.Size(0), 6u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(helper.Pop_front(0), 1u);
    EXPECT_EQ(helper.m_nNumPopedInAngle[0], 5u);
    EXPECT_EQ(helper.m_nLastPoppedVideoRLBN[0], 40u);
    ASSERT_EQ(helper.size(), 1u);

    // Formal id 5 is queue index 0 now.
    helper.Add(uint32_t(77), 5, 0);
    EXPECT_EQ(helper.ReadRLBNField(0, 0), 77u);
    EXPECT_DOUBLE_EQ(helper.ReadDurationField(0, 0), 5 * 45045.0);

    EXPECT_EQ(codeOf([&] { helper.Add(uint32_t(99), 4, 0); }), MUXER_INTERNAL_ERROR);
    EXPECT_EQ(helper.size(), 1u);
    EXPECT_EQ(helper.ReadRLBNField(0, 0), 77u);

    // The direct form takes the queue index as it is.
    helper.SetUnitStartFlag(1, 0, 0, 1);
    EXPECT_TRUE(helper.IsStartUnit(0, 0));
    // Formal ids convert for durations; id 0 stays index 0.
    registerVOBU(helper, 6, 0, 80, 6 * 45045.0);
    EXPECT_DOUBLE_EQ(helper.GetVOBUDuration(6, 5, 0), 45045.0);
}

TEST(NavRewriteHelper, AHigherAngleOnAVOBUMakesZeroedElementsBelowIt)
{
    CNavRewriteHelper helper;
    registerVOBU(helper, 0, 0, 3, 100.0);
    helper.Add(uint32_t(12), 0, 2);
    EXPECT_EQ(helper.GetNumAngles(0), 3u);
    EXPECT_EQ(helper.ReadRLBNField(0, 2), 12u);
    EXPECT_EQ(helper.ReadRLBNField(0, 1), 0u);
    EXPECT_EQ(helper.ReadSRILocField(0, 1), 0u);
    EXPECT_EQ(helper.ReadRLBNField(0, 0), 3u);
    EXPECT_TRUE(helper.IsILVUExist());
    // Readers of what does not exist answer 0.
    EXPECT_EQ(helper.ReadRLBNField(5, 0), 0u);
    EXPECT_EQ(helper.ReadRLBNField(0, 8), 0u);
    EXPECT_FALSE(helper.VideoExist(3, 0));
}

TEST(NavRewriteHelper, NthVOBUHoldsTheTimeThatManyHalfSecondsAway)
{
    CNavRewriteHelper helper;
    const double starts[] = {0.0, 45045.0, 90090.0};
    for (uint32_t i = 0; i < 3; ++i)
        registerVOBU(helper, i, 0, i * 20, starts[i]);
    helper.m_dLastVideoEndPTM = 135135.0; // the last VOBU ends exactly at 135135

    struct Case {
        uint32_t from;
        int64_t n;
        int64_t expected;
    };
    const Case cases[] = {
        {0, 0, 0}, {0, 1, 1}, {0, 2, 2}, {2, -1, 1}, {2, -2, 0}, {1, -2, -1}, {0, 3, -1}, {1, 1, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(helper.GetNthVOBURefIndex(c.from, c.n, 0), c.expected) << c.from << " " << c.n;

    // A time past the newest VOBU's start counts while the angle's last VOBU has not ended.
    helper.m_dLastVideoEndPTM = 140000.0;
    EXPECT_EQ(helper.GetNthVOBURefIndex(0, 3, 0), 2);
    helper.m_dSRIStepTicks = 45000.0;
    EXPECT_EQ(helper.GetNthVOBURefIndex(0, 1, 0), 0); // 45000 lies before VOBU 1's start
    EXPECT_EQ(helper.GetNthVOBURefIndex(0, 1, 3), -1); // no such angle

    // Neighbours with video.
    CNavRewriteHelper mixed;
    const uint8_t video[] = {0, 0, 1, 0};
    for (uint32_t i = 0; i < 4; ++i)
        registerVOBU(mixed, i, 0, i, i * 1000.0, video[i]);
    EXPECT_EQ(mixed.FindNextVideoVOBU(0, 0), 2);
    EXPECT_EQ(mixed.FindNextVideoVOBU(3, 0), -1);
    EXPECT_TRUE(mixed.VideoExistInBackwardRange(3, 0));
    EXPECT_FALSE(mixed.VideoExistInBackwardRange(1, 0));
    EXPECT_FALSE(mixed.VideoExistInRange(0, 1, 0));
    EXPECT_TRUE(mixed.VideoExistInRange(1, 2, 0));
    EXPECT_FALSE(mixed.VideoExistInRange(3, 2, 0));
    EXPECT_EQ(mixed.GetVOBURLBN(1, 3, 0), 2u);
}

// Two angles interleaved in units of two VOBUs: angle 0 at blocks 0 and 5, angle 1 at 10 and 15,
// then angle 0 at 20 and 25, angle 1 at 30 and 35.
class TwoAngleBlock : public ::testing::Test {
protected:
    void SetUp() override
    {
        const uint32_t blocks[2][4] = {{0, 5, 20, 25}, {10, 15, 30, 35}};
        for (uint32_t slot = 0; slot < 4; ++slot)
            for (uint16_t angle = 0; angle < 2; ++angle)
                registerVOBU(helper, slot, angle, blocks[angle][slot], slot * 45045.0, 1, slot % 2 == 0);
    }
    CNavRewriteHelper helper;
};

TEST_F(TwoAngleBlock, UnitEndsAndNextUnitStarts)
{
    // Angle 0's unit ends before angle 1's unit of the same slot; angle 1's before angle 0's next.
    EXPECT_EQ(helper.GetILVUEndAddress(0, 0, 40), 9u);
    EXPECT_EQ(helper.GetILVUEndAddress(1, 0, 40), 4u);
    EXPECT_EQ(helper.GetILVUEndAddress(0, 1, 40), 9u);
    EXPECT_EQ(helper.GetILVUEndAddress(1, 1, 40), 4u);
    EXPECT_EQ(helper.GetILVUEndAddress(3, 1, 40), 4u); // nothing after: the end of the data

    SML_PBI_STRUCT_A pbi;
    helper.FillSML_PBI_ILVU_Fields(&pbi, 0, 0, 40, 4);
    EXPECT_EQ(Get16(pbi.bytes), 0x6000u);
    EXPECT_EQ(Get32(pbi.bytes + 2), 9u);
    EXPECT_EQ(Get32(pbi.bytes + 6), 20u);
    EXPECT_EQ(Get16(pbi.bytes + 10), 10u);
    helper.FillSML_PBI_ILVU_Fields(&pbi, 1, 0, 40, 4);
    EXPECT_EQ(Get16(pbi.bytes), 0x5000u); // the unit ends with VOBU 1
    // The last unit of the block.
    helper.FillLastSML_PBI_ILVU_Fields(&pbi, 3, 1, 40);
    EXPECT_EQ(Get16(pbi.bytes), 0x5000u);
    EXPECT_EQ(Get32(pbi.bytes + 6), 0xFFFFFFFFu);
    EXPECT_EQ(Get16(pbi.bytes + 10), 0xFFFFu);

    SML_AGLI_STRUCT agli;
    helper.FillSML_AGLI_Fields(&agli, 0, 0, 40, 4);
    EXPECT_EQ(Get32(agli.bytes), 20u);      // angle 0's next unit
    EXPECT_EQ(Get16(agli.bytes + 4), 10u);
    EXPECT_EQ(Get32(agli.bytes + 6), 30u);  // angle 1's next unit
    EXPECT_EQ(Get16(agli.bytes + 10), 10u); // 30 to the end of the data at 40
    for (int k = 2; k < 9; ++k)
        EXPECT_EQ(Get32(agli.bytes + 6 * k), 0u);
}

TEST(NavRewriteHelper, NextUnitStartWhenItsPackIsNotWrittenOrItsVOBUNotQueued)
{
    CNavRewriteHelper helper;
    registerVOBU(helper, 0, 0, 0, 0.0, 1, 1);
    registerVOBU(helper, 1, 0, 0, 45045.0, 1, 1); // its navigation pack has no block number yet
    uint32_t id = 0;
    EXPECT_EQ(helper.GetNextILVUStartAddress(0, 0, id), 0xFFFFFFFFu);
    EXPECT_EQ(id, 1u);
    EXPECT_EQ(helper.GetNextILVUStartAddress(1, 0, id), 0u);
    EXPECT_EQ(id, 2u);
}

TEST(NavRewriteHelper, LastAngleFieldsAndRemovals)
{
    SML_AGLI_STRUCT agli;
    std::fill(std::begin(agli.bytes), std::end(agli.bytes), uint8_t(0x55));
    CNavRewriteHelper::FillLastSML_AGLI_Fields(&agli, 3);
    std::vector<uint8_t> expected;
    for (int k = 0; k < 3; ++k)
        expected.insert(expected.end(), {0x7F, 0xFF, 0xFF, 0xFF, 0x00, 0x00});
    expected.resize(54, 0x00);
    EXPECT_EQ(std::vector<uint8_t>(agli.bytes, agli.bytes + 54), expected);

    CNavRewriteHelper helper;
    for (uint32_t i = 0; i < 3; ++i)
        for (uint16_t angle = 0; angle < 2; ++angle)
            registerVOBU(helper, i, angle, i * 10 + angle, i * 1.0);
    EXPECT_EQ(helper.Clear(1, 0), 0u);
    EXPECT_EQ(helper.size(), 3u);
    EXPECT_EQ(helper.Size(1), 3u);
    // The oldest VOBU stays while its last angle is not the one asking.
    EXPECT_EQ(helper.Pop_front(0), 0u);
    EXPECT_EQ(helper.Pop_front(1), 2u);
    EXPECT_EQ(helper.size(), 2u);
    EXPECT_EQ(helper.m_nNumPopedInAngle[0], 1u);
    EXPECT_EQ(helper.m_nNumPopedInAngle[1], 1u);
    EXPECT_EQ(helper.Clear(1, 1), 2u);
    EXPECT_TRUE(helper.empty());
    EXPECT_EQ(helper.m_nNumPopedInAngle[0], 3u);
    EXPECT_EQ(helper.m_nNumPopedInAngle[1], 3u);
    EXPECT_TRUE(helper.IsClearedAll(0));

    // Elements stored for a later chapter are copied back and patched in.
    registerVOBU(helper, 3, 0, 50, 0.0, 1, 1);
    helper.StoreILVURewriteInfo(0, 0, 0x5000, 7);
    registerVOBU(helper, 4, 0, 60, 0.0, 1, 1);
    ILVU_REWRITE_ELEMENT element;
    ASSERT_EQ(helper.GetILVURewriteElement(0, &element), 1);
    EXPECT_EQ(element.nRlbn, 50u);
    EXPECT_EQ(helper.GetILVURewriteElement(1, &element), 0);
    EXPECT_EQ(codeOf([&] { helper.StoreILVURewriteInfo(9, 0, 0, 0); }), MUXER_INTERNAL_ERROR);
}
