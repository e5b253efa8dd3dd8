// The rate check of a title's subtitles before the encode: the packs a unit takes, and for titles of
// one angle and of nine, with their units in a later cell or the first, that the video rate it names
// fits when judged again while one 100 kbit/s step above the named rate and its margin does not, and
// that a first cell's units are due by the time the multiplexer would show them, not by their cue.
#include "Compiler/TitleRateCheck.h"

#include <gtest/gtest.h>

namespace {

using namespace TitleRateCheck;

TEST(TitleRateCheck, AUnitTakesWholePacksOfItsBytes)
{
    const struct {
        uint32_t bytes, packs;
    } cases[] = {{0, 0}, {1, 1}, {2016, 1}, {2017, 2}, {2016 + 2024, 2}, {2016 + 2024 + 1, 3}, {20966, 11}, {53220, 27}};
    for (const auto& c : cases)
        EXPECT_EQ(UnitPacks(c.bytes), c.packs) << c.bytes;
}

// 32 streams with a unit of `bytes` at each of the times (90 kHz).
Title titleWith(uint32_t angles, double video, std::initializer_list<uint64_t> times, bool firstCell, uint32_t bytes = 20966)
{
    Title t;
    t.angles = angles;
    t.videoBitRate = video;
    t.audioBitRates.assign(8, 192000.0);
    for (const uint64_t time : times)
        for (uint32_t s = 0; s < 32; ++s)
            t.units.push_back({s, time, bytes, firstCell});
    return t;
}

TEST(TitleRateCheck, TheRateNamedFitsAndOneStepAboveItsMarginDoesNot)
{
    const struct {
        const char* name;
        Title title;
    } cases[] = {
        {"nine angles, cues at 10.0 and 11.5 s", titleWith(9, 6e6, {900900, 1035000}, false)},
        {"nine angles, the same cues in the first cell", titleWith(9, 6e6, {900900, 1035000}, true)},
        {"one angle, cues at 2.0 and 3.1 s", titleWith(1, 9e6, {180000, 279000}, false)},
        {"one angle, three batches 0.3 s apart", titleWith(1, 8e6, {288000, 315000, 342000}, false)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Verdict refused = Judge(c.title);
        ASSERT_FALSE(refused.fits);
        EXPECT_GT(refused.neededBitRate, refused.muxBitRate);
        EXPECT_EQ(refused.muxBitRate, c.title.angles > 1 ? kAngleBlockRate : kTitleRate);
        EXPECT_EQ(refused.streams, 32u);
        EXPECT_EQ(refused.subtitleBytes % (11 * 2048), 0u);
        ASSERT_GT(refused.fittingVideoBitRate, 0.0);
        Title named = c.title;
        named.videoBitRate = refused.fittingVideoBitRate;
        EXPECT_TRUE(Judge(named).fits);
        named.videoBitRate = refused.fittingVideoBitRate + kNamedRateMargin + 100000.0;
        EXPECT_FALSE(Judge(named).fits) << named.videoBitRate;
    }
}

// A batch of 32 units 0.2 s into the title: due by 0.2 s they would need some 29 Mbit/s; the first
// cell's units are due by the time their lead from the title's start ends (about 1.2 s at 10.08
// Mbit/s), which 3 Mbit/s of video leaves room for. The same batch in a later cell is refused.
TEST(TitleRateCheck, AFirstCellsUnitsAreDueByTheTimeTheirLeadEnds)
{
    EXPECT_TRUE(Judge(titleWith(1, 3e6, {18000}, true)).fits);
    const Verdict later = Judge(titleWith(1, 3e6, {18000}, false));
    EXPECT_FALSE(later.fits);
    EXPECT_EQ(later.time90, 18000u);
    EXPECT_EQ(later.units, 32u);
    EXPECT_EQ(later.fittingVideoBitRate, 0.0);
}

TEST(TitleRateCheck, ATitleWithoutSubtitlesFitsAtTheMultiplexersOwnLimit)
{
    const Verdict v = Judge(titleWith(9, 6e6, {}, false));
    EXPECT_TRUE(v.fits);
    EXPECT_EQ(v.fittingVideoBitRate, 6200000.0); // 8 − 1.536 − 0.2, in whole 100 kbit/s
}

} // namespace
