// What edits the range list allows (grid, neighbours, minimum length, highlight areas) and the
// points of interest, as tables over small hand-made lists.
#include "DataObjects/Tools/DVDRangeList.h"

#include "../ModelTestSupport.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr uint64_t NONE = kRangeNoTime;

DVDRangeListPtr listOf(int32_t type, uint64_t grid, std::initializer_list<std::pair<uint64_t, uint64_t>> ranges)
{
    auto list = DVDRangeList::createDVDRangeList(0, type);
    uint64_t oid = 1;
    for (auto [start, end] : ranges)
        list->addRange(oid++, start, end - start);
    list->setGrid(grid);
    return list;
}

TEST(DVDRangeListValidation, GridSnapping)
{
    auto g1 = listOf(3, 1, {});
    EXPECT_EQ(g1->_gridRound(7), 7u);
    auto g10 = listOf(3, 10, {});
    struct Case {
        uint64_t t, round, up, down;
    };
    for (const Case& c : {Case{15, 20, 20, 10}, Case{14, 10, 20, 10}, Case{11, 10, 20, 10}, Case{19, 20, 20, 10},
                          Case{20, 20, 20, 20}, Case{0, 0, 0, 0}}) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(g10->_gridRound(c.t), c.round);
        EXPECT_EQ(g10->_gridUp(c.t), c.up);
        EXPECT_EQ(g10->_gridDown(c.t), c.down);
    }
    // No time, and open ends, are not snapped; nothing wraps near the top of the clock.
    const uint64_t openEnd = 0xFFFFFFFF00000005ull;
    EXPECT_EQ(g10->_gridRound(openEnd), openEnd);
    EXPECT_EQ(g10->_gridUp(NONE), NONE);
    EXPECT_EQ(g10->_gridDown(openEnd), openEnd);
    // A frame grid of 25 fps: halves round up.
    auto frame = listOf(2, 1080000, {});
    EXPECT_EQ(frame->_gridRound(1500000), 1080000u);
    EXPECT_EQ(frame->_gridRound(1620000), 2160000u);
}

TEST(DVDRangeListValidation, ResizeAgainstNeighbours)
{
    struct Case {
        int32_t type;
        bool start; // start or end of the second clip
        uint64_t to, expected;
    };
    // Clips [0, 100) and [200, 300), grid 10 (also the minimum length).
    const std::vector<Case> cases = {
        {3, true, 150, 150}, {3, true, 50, 100}, {3, true, 295, 290}, {3, true, 204, 200},
        {1, true, 50, 50},   {1, true, 295, 290},
        {3, false, 1000, 1000}, {3, false, 203, 210}, {3, false, 150, 210},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << (c.start ? " start " : " end ") << c.to);
        auto list = listOf(c.type, 10, {{0, 100}, {200, 300}});
        EXPECT_EQ(c.start ? list->validate_resizeStart(1, c.to) : list->validate_resizeEnd(1, c.to), c.expected);
    }
    // The first clip's end stops at the next start except in the main video, which may overlap.
    EXPECT_EQ(listOf(3, 10, {{0, 100}, {200, 300}})->validate_resizeEnd(0, 250), 200u);
    EXPECT_EQ(listOf(1, 10, {{0, 100}, {200, 300}})->validate_resizeEnd(0, 250), 250u);
    EXPECT_EQ(listOf(3, 10, {{0, 100}, {200, 300}})->validate_resizeDuration(0, 500), 200u);
    EXPECT_FALSE(listOf(3, 10, {{0, 100}})->validate_isResizable(0));
}

TEST(DVDRangeListValidation, SubtitleHighlightAreas)
{
    auto highlight = listOf(0, 1, {{1000, 2000}});
    highlight->addRange(9, 5000, (kRangeNoTime - 15) - 5000); // open-ended last area
    auto subs = listOf(4, 10, {{1200, 1500}});
    for (uint64_t to : {uint64_t(0), uint64_t(1300), uint64_t(1900)})
        EXPECT_EQ(subs->validate_resizeStart(0, to, highlight.get()), 1000u) << to;
    for (uint64_t to : {uint64_t(1300), uint64_t(9000)})
        EXPECT_EQ(subs->validate_resizeEnd(0, to, highlight.get()), 2000u) << to;
    auto open = listOf(4, 10, {{6000, 7000}});
    EXPECT_EQ(open->validate_resizeEnd(0, 123456, highlight.get()), 123460u);
    // A clip in the gap between areas may not grow into the next one.
    auto between = listOf(4, 10, {{3000, 3500}});
    EXPECT_EQ(between->validate_resizeEnd(0, 5500, highlight.get()), 5000u);
    EXPECT_EQ(between->validate_resizeStart(0, 100, highlight.get()), 2000u);
    // Moving into an area makes the clip cover it exactly.
    uint64_t s = 0, d = 0;
    EXPECT_TRUE(between->validate_move(0, 0, 1500, &s, &d, highlight.get()));
    EXPECT_EQ(s, 1000u);
    EXPECT_EQ(d, 1000u);
}

TEST(DVDRangeListValidation, MoveAddSetLandInGaps)
{
    auto list = listOf(3, 10, {{0, 100}, {200, 300}, {500, 600}});
    uint64_t s = 1, d = 1;
    // Index past the list: no, outputs untouched.
    EXPECT_FALSE(list->validate_move(3, 0, 0, &s, &d));
    EXPECT_EQ(s, 1u);
    EXPECT_EQ(d, 1u);
    // Into the gap [300, 500): the grabbed point lands where asked, snapped.
    ASSERT_TRUE(list->validate_move(0, 20, 352, &s, &d));
    EXPECT_EQ(s, 340u);
    EXPECT_EQ(d, 100u);
    // Too far right in the gap: pushed back so the clip ends at the next clip.
    ASSERT_TRUE(list->validate_move(0, 0, 450, &s, &d));
    EXPECT_EQ(s, 400u);
    EXPECT_EQ(d, 100u);
    // A gap shorter than the clip squeezes it.
    auto tight = listOf(3, 10, {{0, 100}, {200, 300}, {350, 400}});
    ASSERT_TRUE(tight->validate_move(0, 0, 310, &s, &d));
    EXPECT_EQ(s, 300u);
    EXPECT_EQ(d, 50u);
    // Add: the wanted duration fits, or ends at the next clip.
    ASSERT_TRUE(list->validate_addClip(303, 80, &s, &d));
    EXPECT_EQ(s, 300u);
    EXPECT_EQ(d, 80u);
    ASSERT_TRUE(list->validate_addClip(420, 500, &s, &d));
    EXPECT_EQ(s, 420u);
    EXPECT_EQ(d, 80u);
    // Set values: duration raised to the minimum and snapped.
    ASSERT_TRUE(list->validate_setValues(1, 333, 2, &s, &d));
    EXPECT_EQ(s, 330u);
    EXPECT_EQ(d, 10u);
    // The main video ignores the neighbours' ends: the clip keeps its length.
    auto main = listOf(1, 10, {{0, 100}, {100, 200}});
    ASSERT_TRUE(main->validate_setValues(1, 150, 100, &s, &d));
    EXPECT_EQ(d, 100u);
}

TEST(DVDRangeListValidation, DropFormatsByListType)
{
    struct Case {
        int32_t type, format;
        bool accepted;
    };
    for (const Case& c : {Case{3, 2, false}, Case{3, 14, true}, Case{3, 7, true}, Case{3, 0, true}, Case{0, 0, false},
                          Case{0, 2, false}, Case{1, 2, true}, Case{2, 16, true}, Case{1, 7, false}, Case{4, 18, true},
                          Case{4, 7, false}}) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " format " << c.format);
        auto list = listOf(c.type, 1, {{0, 100}});
        uint64_t s = 0, d = 0;
        EXPECT_EQ(list->validate_dropAsset(200, 50, c.format, &s, &d), c.accepted);
    }
    // A drop onto a subtitle clip is refused and names that clip.
    auto subs = listOf(4, 1, {{100, 300}});
    uint64_t s = 0, d = 0;
    EXPECT_FALSE(subs->validate_dropAsset(150, 20, 18, &s, &d));
    EXPECT_EQ(s, 100u);
    EXPECT_EQ(d, 200u);
}

TEST(DVDRangeListValidation, AdjustIfInHighlight)
{
    auto areas = listOf(0, 1, {{100, 200}, {300, 400}});
    struct Case {
        uint64_t start, end;
        bool useStart, changed;
        uint64_t newStart, newEnd;
    };
    for (const Case& c : {Case{150, 250, false, true, 200, 250}, Case{120, 180, false, true, 100, 200},
                          Case{100, 200, false, false, 100, 200}, Case{220, 280, false, false, 220, 280},
                          Case{0, 50, false, false, 0, 50}, Case{20, 120, false, true, 20, 100},
                          Case{50, 150, false, true, 100, 200}, Case{180, 350, false, true, 200, 350}, Case{180, 350, true, true, 100, 200}}) {
        SCOPED_TRACE(testing::Message() << "[" << c.start << ", " << c.end << ")" << (c.useStart ? " by start" : ""));
        uint64_t s = 0, d = 0;
        EXPECT_EQ(areas->adjustIfInHighLight(c.start, c.end - c.start, &s, &d, c.useStart), c.changed);
        EXPECT_EQ(s, c.newStart);
        EXPECT_EQ(s + d, c.newEnd);
    }
}

TEST(DVDRangeListValidation, PointsOfInterest)
{
    auto list = listOf(0, 1, {{10, 20}, {30, 40}});
    struct Case {
        uint64_t t;
        bool incl;
        uint64_t prev, next, nearest;
    };
    for (const Case& c : {Case{20, false, 10, 30, 10}, Case{30, false, 10, 40, 40}, Case{25, false, 20, 30, 20},
                          Case{40, false, 30, NONE, 30}, Case{5, false, NONE, 10, 10}, Case{45, false, 40, NONE, 40},
                          Case{20, true, 20, 20, 20}, Case{25, true, 20, 30, 20}, Case{10, true, 10, 10, 10},
                          Case{40, true, 40, 40, 40}, Case{NONE, true, NONE, NONE, NONE}}) {
        SCOPED_TRACE(testing::Message() << c.t << (c.incl ? " inclusive" : " exclusive"));
        EXPECT_EQ(list->getPreviousPOI(c.t, c.incl), c.prev);
        EXPECT_EQ(list->getNextPOI(c.t, c.incl), c.next);
        EXPECT_EQ(list->getNearestPOI(c.t, c.incl), c.nearest);
    }
    // Across lists: the closest answer wins, the earlier list on a tie, none is skipped.
    auto other = listOf(0, 1, {{26, 28}});
    auto empty = listOf(0, 1, {});
    const std::vector<const DVDRangeList*> lists{list.get(), empty.get(), other.get()};
    EXPECT_EQ(DVDRangeList::getNextPOI(21, false, lists), 26u);
    EXPECT_EQ(DVDRangeList::getPreviousPOI(29, false, lists), 28u);
    EXPECT_EQ(DVDRangeList::getNearestPOI(23, false, lists), 20u);
    EXPECT_EQ(DVDRangeList::getNextPOI(50, false, {empty.get()}), NONE);
}

} // namespace
