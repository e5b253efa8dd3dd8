// The HD copy's navigation rewrite helper: rows per angle, removals from the front, the
// half-second search steps and the seamless fields.
#include "HDMuxer/HDNavRewriteHelper.h"

#include "../Muxer/MuxerFakeAssets.h"
#include "Muxer/MuxerDefs.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using MuxerTest::codeOf;

void recordVOBU(CHDNavRewriteHelper& helper, uint32_t n, uint16_t angle, uint32_t rlbn, double time,
                uint8_t video = 1, uint8_t unitStart = 0)
{
    helper.Add(time, n, angle, uint8_t(0)); // the time first: it makes the row count for the angle
    helper.Add(uint64_t(rlbn) * 2048 + 1265, n, angle);
    helper.Add(uint32_t(rlbn), n, angle);
    helper.Add(uint8_t(video), n, angle);
    if (unitStart)
        helper.SetUnitStartFlag(1, n, angle, 0);
}

uint32_t be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

} // namespace

TEST(HDNavRewriteHelper, RowsPerAngleAndRemovalFromTheFront)
{
    CHDNavRewriteHelper helper;
    recordVOBU(helper, 0, 0, 0, 0.0);
    recordVOBU(helper, 1, 0, 10, 45045.0);
    recordVOBU(helper, 2, 0, 20, 90090.0);
    recordVOBU(helper, 0, 1, 5, 0.0);
    ASSERT_EQ(helper.size(), 3u);
    EXPECT_EQ(helper.GetNumAngles(0), 2u);
    EXPECT_EQ(helper.Size(0), 3u);
    EXPECT_EQ(helper.Size(1), 1u);
    EXPECT_TRUE(helper.IsILVUExist());

    // Angle 0 is not the last angle of the first row: nothing happens.
    EXPECT_EQ(helper.Pop_front(0), 0u);
    EXPECT_EQ(helper.size(), 3u);
    // Angle 1 is: the row goes, both removed counts rise.
    EXPECT_EQ(helper.Pop_front(1), 2u);
    EXPECT_EQ(helper.size(), 2u);
    EXPECT_EQ(helper.m_nNumPopedInAngle[0], 1u);
    EXPECT_EQ(helper.m_nNumPopedInAngle[1], 1u);
    EXPECT_EQ(helper.m_nLastPoppedVideoRLBN[1], 5u);
    // VOBU number 1 of angle 0 is row 0 now.
    helper.Add(uint32_t(11), 1, 0);
    EXPECT_EQ(helper.ReadRLBNField(0, 0), 11u);
    EXPECT_DOUBLE_EQ(helper.ReadDurationField(0, 0), 45045.0);
    // A number below the removed count names a VOBU that is gone.
    EXPECT_EQ(codeOf([&] { helper.Add(uint32_t(99), 0, 0); }), MUXER_INTERNAL_ERROR);
    EXPECT_EQ(helper.ReadRLBNField(0, 0), 11u);
}

struct SearchCase {
    const char* name;
    double row1Time;
    uint32_t from;
    int32_t k;
    uint32_t expected;
};

class HDNavRewriteSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(HDNavRewriteSearch, RowWhoseSpanHoldsTheTarget)
{
    const SearchCase& c = GetParam();
    CHDNavRewriteHelper helper;
    recordVOBU(helper, 0, 0, 0, 0.0);
    recordVOBU(helper, 1, 0, 10, c.row1Time);
    recordVOBU(helper, 2, 0, 20, 90090.0);
    helper.m_dSRIStepTicks = 45045.0;
    helper.m_dLastVideoEndPTM = 135135.0;
    EXPECT_EQ(helper.GetNthVOBURefIndex(c.from, c.k, 0), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HDNavRewriteSearch,
    ::testing::Values(SearchCase{"TwoStepsForward", 45045.0, 0, 2, 2u},
                      // The target 135135 is not before the end of the last video VOBU.
                      SearchCase{"PastTheEnd", 45045.0, 0, 3, 0xFFFFFFFFu},
                      SearchCase{"BeforeTheFirstRow", 45045.0, 0, -1, 0xFFFFFFFFu},
                      SearchCase{"OneStepBack", 45045.0, 2, -1, 1u},
                      // Row 1 starts before the target: its span holds it.
                      SearchCase{"TargetInsideRow1", 40000.0, 0, 1, 1u},
                      SearchCase{"RowNotHeld", 45045.0, 7, 1, 0xFFFFFFFFu}),
    [](const ::testing::TestParamInfo<SearchCase>& info) { return info.param.name; });

TEST(HDNavRewriteHelper, LastSeamlessAngleFields)
{
    HD_SML_AGLI_STRUCT agli;
    std::fill(std::begin(agli.bytes), std::end(agli.bytes), 0xAB);
    CHDNavRewriteHelper::FillLastSML_AGLI_Fields(&agli, 2);
    const std::vector<uint8_t> angleEntry{0x7F, 0xFF, 0xFF, 0xFF, 0x00, 0x00};
    for (int n = 0; n < 2; ++n)
        EXPECT_EQ(std::vector<uint8_t>(agli.bytes + 6 * n, agli.bytes + 6 * n + 6), angleEntry) << n;
    for (int i = 12; i < 54; ++i)
        EXPECT_EQ(agli.bytes[i], 0) << i;
}

TEST(HDNavRewriteHelper, ILVUEndAddressOfTheLastAngleWithoutAFollowingUnitUsesTheTotal)
{
    CHDNavRewriteHelper helper;
    // Two angles; angle 1 is the last of row 0 and no row after it starts a unit of angle 0.
    recordVOBU(helper, 0, 0, 100, 0.0, 1, 1);
    recordVOBU(helper, 0, 1, 140, 0.0, 1, 1);
    recordVOBU(helper, 1, 0, 180, 45045.0, 1, 0);
    EXPECT_EQ(helper.GetILVUEndAddress(0, 1, 500), 500u - 140u - 1u);
    // Angle 0 of a unit start: the unit ends before angle 1's.
    EXPECT_EQ(helper.GetILVUEndAddress(0, 0, 500), 140u - 100u - 1u);
    // A row that does not exist is a broken invariant.
    EXPECT_EQ(codeOf([&] { helper.GetILVUEndAddress(5, 0, 500); }), MUXER_INTERNAL_ERROR);
}

TEST(HDNavRewriteHelper, ProvisionalSeamlessFieldsAndTheSavedRowFollowRemovals)
{
    CHDNavRewriteHelper helper;
    // Angle 0 only, one unit start at row 0, nothing later held: row 1 has no next unit start.
    recordVOBU(helper, 0, 0, 0, 0.0, 1, 1);
    recordVOBU(helper, 1, 0, 10, 45045.0);
    recordVOBU(helper, 2, 0, 20, 90090.0);
    // Row 3 starts the next unit but its pack is not written yet; row 4 starts another one before
    // the end row, so row 1 is not in the last unit and gets provisional values.
    recordVOBU(helper, 3, 0, 0xFFFFFFFF, 135135.0, 1, 1);
    recordVOBU(helper, 4, 0, 40, 180180.0, 1, 1);
    HD_SML_PBI_STRUCT_A pbi;
    helper.FillSML_PBI_ILVU_Fields(&pbi, 1, 0, 300, 10);
    EXPECT_EQ(helper.m_bRewriteILVUVobuIDSaved, 1);
    EXPECT_EQ(helper.m_nRewriteILVUVobuID, 1u);
    EXPECT_EQ(be32(pbi.bytes + 6), 300u - 10u);
    // Removing a row in front keeps the saved row on the same VOBU.
    EXPECT_EQ(helper.Pop_front(0), 1u);
    EXPECT_EQ(helper.m_nRewriteILVUVobuID, 0u);
}
