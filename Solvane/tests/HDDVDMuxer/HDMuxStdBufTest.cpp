// The decoder-buffer model: fills, drains at removal times, clamps instead of failing.
#include "HDDVDMuxer/StdBuf.h"
#include "HDMuxTestSupport.h"

#include <gtest/gtest.h>

namespace {

using HDMuxTest::AssertionCount;

TEST(HDMuxStdBufTest, UnitsLeaveAtTheirRemovalTime)
{
    CStdBuf buf;
    buf.SetMaxBufSize(1000);
    buf.Add(600);
    buf.AddFrameUnitInfo(600, 10.0);
    buf.AddFrameUnitInfo(999, 10.0); // equal removal time: the first unit stays
    ASSERT_EQ(buf.FrameOrderMap().size(), 1u);
    EXPECT_EQ(buf.FrameOrderMap().at(10.0), 600u);
    EXPECT_EQ(buf.UpdateFullness(9.9), 400u);
    EXPECT_EQ(buf.UpdateFullness(10.0), 1000u);
    EXPECT_TRUE(buf.FrameOrderMap().empty());
}

TEST(HDMuxStdBufTest, DrainsEarliestFirstAndStopsAtTheFirstUnitDueLater)
{
    CStdBuf buf;
    buf.SetMaxBufSize(5000);
    buf.Add(3000);
    buf.AddFrameUnitInfo(1000, 30.0);
    buf.AddFrameUnitInfo(1000, 10.0);
    buf.AddFrameUnitInfo(1000, 20.0);
    EXPECT_EQ(buf.UpdateFullness(25.0), 4000u);
    EXPECT_EQ(buf.FrameOrderMap().begin()->first, 30.0);
}

TEST(HDMuxStdBufTest, OverAndUnderflowAreLoggedAndClamped)
{
    struct Case {
        const char* name;
        uint32_t add;
        uint32_t unit; // due at time 1.0; 0 for none
        uint32_t subtract;
        uint32_t fullness;
        int asserts;
    } cases[] = {
        {"overflow", 1200, 0, 0, 1000, 1},
        {"unit larger than the fullness", 200, 500, 0, 0, 1},
        {"subtract below zero", 100, 0, 300, 0, 1},
        {"exact", 600, 600, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CStdBuf buf;
        buf.SetMaxBufSize(1000);
        AssertionCount asserts;
        if (c.add == 1200) {
            buf.Add(600);
            buf.Add(600);
        } else {
            buf.Add(c.add);
        }
        if (c.unit)
            buf.AddFrameUnitInfo(c.unit, 1.0);
        if (c.subtract)
            buf.Subtract(c.subtract);
        const uint32_t free = buf.UpdateFullness(2.0);
        EXPECT_EQ(buf.GetBufFullness(), c.fullness) << c.name;
        EXPECT_EQ(free, 1000 - c.fullness) << c.name;
        EXPECT_EQ(asserts.count, c.asserts) << c.name;
        EXPECT_TRUE(buf.FrameOrderMap().empty()) << c.name;
    }
}

TEST(HDMuxStdBufTest, LastUpdatedFrameTime)
{
    CStdBuf buf;
    EXPECT_EQ(buf.GetLastUpdatedFrameTime(), 0.0);
    buf.SetLastUpdatedFrameTime(5.0);
    buf.SetLastUpdatedFrameTime(3.0);
    EXPECT_EQ(buf.GetLastUpdatedFrameTime(), 3.0);
    buf.RemoveOutdatedFrameTime(4.0);
    EXPECT_EQ(buf.GetLastUpdatedFrameTime(), 5.0);
    buf.RemoveOutdatedFrameTime(5.0);
    EXPECT_TRUE(buf.LastUpdatedFrameTimeMap().empty());
    EXPECT_EQ(buf.GetLastUpdatedFrameTime(), 5.0);
}

TEST(HDMuxStdBufTest, AssignmentTakesTheStateButKeepsTheOwnLastAnswer)
{
    CStdBuf main;
    main.SetMaxBufSize(2000);
    main.SetVideoFlag(1);
    main.Add(700);
    main.AddFrameUnitInfo(300, 4.0);
    main.SetLastUpdatedFrameTime(8.0);
    main.GetLastUpdatedFrameTime();

    CStdBuf secondary;
    secondary.SetLastUpdatedFrameTime(1.0);
    secondary.GetLastUpdatedFrameTime();
    secondary.RemoveOutdatedFrameTime(1.0);
    secondary.AddFrameUnitInfo(5, 99.0);
    secondary = main;
    EXPECT_EQ(secondary.GetMaxBufSize(), 2000u);
    EXPECT_EQ(secondary.GetBufFullness(), 700u);
    EXPECT_EQ(secondary.GetVideoFlag(), 1);
    EXPECT_EQ(secondary.FrameOrderMap(), main.FrameOrderMap());
    EXPECT_EQ(secondary.LastUpdatedFrameTimeMap(), main.LastUpdatedFrameTimeMap());
    secondary.RemoveOutdatedFrameTime(10.0);
    EXPECT_EQ(secondary.GetLastUpdatedFrameTime(), 1.0);
    // The two are independent from then on.
    EXPECT_EQ(secondary.UpdateFullness(4.0), 1600u);
    EXPECT_EQ(main.FrameOrderMap().size(), 1u);
}

TEST(HDMuxStdBufTest, StatisticsHook)
{
    CCompileStatistics::mIntervalOfCallback = eCallbackNever;
    CCompileStatistics statistics;
    EXPECT_EQ(CCompileStatistics::mIntervalOfCallback.load(), eCallbackEveryCell);
    EXPECT_EQ(CCompileStatistics::BufferFullnessUpdate(nullptr), 0);
    CBufferFullnessStates states;
    EXPECT_EQ(states.buffers.audio[7], 0u);
    EXPECT_EQ(states.buffers.subPicture[31], 0u);
}

} // namespace
