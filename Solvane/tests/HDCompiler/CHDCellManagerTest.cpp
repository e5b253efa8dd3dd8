#include "HDCompiler/CHDCellManager.h"

#include "HDDVDMuxer/HDVobuTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct VobuRow {
    uint16_t vob, cell, program;
};

// VOBUs of 10 blocks and 15 frames (29.97) each.
std::unique_ptr<CHDVobuTable> HDCellTable(const std::vector<VobuRow>& rows)
{
    auto table = std::make_unique<CHDVobuTable>(kTimeCode2997);
    for (size_t i = 0; i < rows.size(); ++i)
        table->AppendVobu(uint32_t(10 * i), uint32_t(15 * i), rows[i].vob, rows[i].cell, rows[i].program);
    table->SetTotalBlocks(uint32_t(10 * rows.size()));
    table->SetTotalFrames(uint32_t(15 * rows.size()));
    return table;
}

HD_PB_TIME_STRUCT HDTimeOf(uint32_t frames)
{
    CTimeCode time(kTimeCode2997);
    time.SetFromTotalFrames(frames);
    HD_PB_TIME_STRUCT out{};
    time.FillHDPBTimeStruct(&out);
    return out;
}

bool SameTime(const HD_PB_TIME_STRUCT& a, const HD_PB_TIME_STRUCT& b)
{
    return a.hours == b.hours && a.minutes == b.minutes && a.seconds == b.seconds && a.frames == b.frames;
}

} // namespace

TEST(HDCells, UnitsAndRunsByVobID)
{
    const auto table = HDCellTable({{1, 1, 1}, {1, 2, 2}, {2, 1, 3}});
    CHDCellManager cells(*table, 1);
    EXPECT_EQ(cells.GetStatus(), 0u);
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_TRUE(cells[0]->mStartsNewVob);
    EXPECT_FALSE(cells[1]->mStartsNewVob);
    EXPECT_TRUE(cells[2]->mStartsNewVob);
    EXPECT_EQ(cells.GetMaxVobID(), 2);
    for (const CHDCellUnit* unit : cells) {
        EXPECT_EQ(unit->mNumAngles, 1);
        EXPECT_EQ(unit->mAngles[0].mBlockPosition, 0);
        EXPECT_EQ(unit->mAngles[0].mFirstIlvuEnd, 0u);
    }

    CHDVtsCAdt cadt;
    ASSERT_EQ(cells.FillCellAddressTable(cadt), 0u);
    EXPECT_EQ(cadt.GetNumVobIDs(), 2);
    ASSERT_EQ(cadt.GetNumEntries(), 3);
    const uint16_t vobs[3] = {1, 1, 2}, ids[3] = {1, 2, 1};
    for (uint16_t i = 0; i < 3; ++i) {
        EXPECT_EQ(cadt.EntryVobID(i), vobs[i]) << i;
        EXPECT_EQ(cadt.EntryCellID(i), ids[i]) << i;
        EXPECT_EQ(cadt.EntryStart(i), 10u * i) << i;
        EXPECT_EQ(cadt.EntryLast(i), 10u * i + 9) << i;
    }
}

TEST(HDCells, InterleavedAngles)
{
    const auto table = HDCellTable({{2, 1, 1}, {3, 1, 1}, {4, 1, 1}, {2, 1, 1}, {3, 1, 1}, {4, 1, 1}});
    CHDCellManager cells(*table, 1);
    EXPECT_EQ(cells.GetStatus(), 0u);
    ASSERT_EQ(cells.size(), 1u);
    const CHDCellUnit& unit = *cells[0];
    ASSERT_EQ(unit.mNumAngles, 3);
    for (uint8_t a = 0; a < 3; ++a) {
        const CHDCellAngleInfo& angle = unit.mAngles[a];
        EXPECT_EQ(angle.mBlockPosition, a + 1) << int(a);
        EXPECT_EQ(angle.mNumIlus, 2u) << int(a);
        EXPECT_EQ(angle.mVobID, a + 2) << int(a);
        EXPECT_EQ(angle.mFirstVobuStart, 10u * a) << int(a);
        EXPECT_EQ(angle.mFirstIlvuEnd, 10u * a + 9) << int(a);
        EXPECT_EQ(angle.mLastVobuStart, 30u + 10 * a) << int(a);
        EXPECT_EQ(angle.mLastVobuEnd, 39u + 10 * a) << int(a);
    }

    CHDVtsCAdt cadt;
    ASSERT_EQ(cells.FillCellAddressTable(cadt), 0u);
    ASSERT_EQ(cadt.GetNumEntries(), 6);
    const uint16_t vobs[6] = {2, 2, 3, 3, 4, 4};
    const uint32_t starts[6] = {0, 30, 10, 40, 20, 50};
    for (uint16_t i = 0; i < 6; ++i) {
        EXPECT_EQ(cadt.EntryVobID(i), vobs[i]) << i;
        EXPECT_EQ(cadt.EntryStart(i), starts[i]) << i;
    }

    // Three PGC cells, angle 0 first, in the 28-byte HD DVD entries.
    CHDPGCI pgc;
    CHDCellPlayInfo info(*cells[0]);
    unsigned short cell = 0;
    ASSERT_EQ(info.FillPGCCellPlaybackInfo(pgc, cell), 0u);
    EXPECT_EQ(cell, 3);
    ASSERT_EQ(pgc.NumCells(), 3);
    for (uint16_t a = 0; a < 3; ++a) {
        const uint8_t* pbi = pgc.mCPbit.Record(a);
        EXPECT_EQ(pbi[0], uint8_t((a + 1) << 6 | 1 << 4 | 0x04 | 0x02 | 0x01)) << a;
        EXPECT_EQ(IfoBytes::Get32(pbi + 12), 10u * a + 9) << a;
        const uint8_t* posi = pgc.mCPosit.Record(a);
        EXPECT_EQ(IfoBytes::Get16(posi), a + 2) << a;
        EXPECT_EQ(IfoBytes::Get16(posi + 2), 1) << a;
    }
    // A PGC holds 511 cells: three more past 509 do not fit.
    unsigned short late = 509;
    EXPECT_EQ(info.FillPGCCellPlaybackInfo(pgc, late), CHDPGCI::kBadArgument);
    unsigned short last = 508;
    EXPECT_EQ(info.FillPGCCellPlaybackInfo(pgc, last), 0u);
    EXPECT_EQ(pgc.NumCells(), 511);
}

TEST(HDCells, PlaybackTimeRoundsWithTheTable)
{
    struct Row {
        uint64_t ticks;
        uint32_t frames;
    } rows[] = {{900900, 1}, {27027000, 30}, {450450, 0}};
    for (const Row& r : rows) {
        CHDVobuTable table(kTimeCode2997);
        table.AppendVobu(0, uint64_t(0), 1, 1, 1);
        table.SetTotalBlocks(10);
        table.SetEndSCR(r.ticks);
        CHDCellManager cells(table);
        ASSERT_EQ(cells.size(), 1u);
        EXPECT_EQ(cells[0]->mDuration, r.ticks);
        EXPECT_TRUE(SameTime(CHDCellPlayInfo::PlaybackTime(*cells[0]), HDTimeOf(r.frames))) << r.ticks;
        // The HD DVD form: bit 7 of byte 3 is always set.
        EXPECT_EQ(CHDCellPlayInfo::PlaybackTime(*cells[0]).frames & 0x80, 0x80) << r.ticks;
    }
}

// The VOB id of a program changes more often than its angle count allows (2, 3, then 1: two angles
// by the rises, three runs after the first): an error naming the title set and program, and no run
// stored outside the unit's angles.
TEST(HDCells, OddVobIdsAreAnErrorNotAWriteOutside)
{
    const auto table = HDCellTable({{1, 1, 1}, {2, 1, 2}, {3, 1, 2}, {1, 1, 2}});
    CHDCellManager cells(*table, 4);
    EXPECT_EQ(cells.GetStatus(), CHDCellUnit::kTooManyVobChanges);
    EXPECT_EQ(cells.GetStatusText(), "title set 4, program 2: the VOB id changes more often than its 2 angles allow");
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[1]->mNumAngles, 2);
    EXPECT_EQ(cells[1]->mAngles[2].mNumIlus, 0u);

    // An angle with fewer runs than the first gets exactly its own entries.
    const auto uneven = HDCellTable({{2, 1, 1}, {3, 1, 1}, {2, 1, 1}});
    CHDCellManager unevenCells(*uneven);
    EXPECT_EQ(unevenCells.GetStatus(), 0u);
    CHDVtsCAdt cadt;
    ASSERT_EQ(unevenCells.FillCellAddressTable(cadt), 0u);
    ASSERT_EQ(cadt.GetNumEntries(), 3);
    EXPECT_EQ(cadt.EntryVobID(2), 3);
    EXPECT_EQ(cadt.EntryStart(2), 10u);
}
