// Cells cut from synthetic VOBU tables: units, angle blocks, interleaved units, the cell address
// table and the cell entries of a program chain.
#include "Compiler/CAddressTables.h"
#include "Compiler/CCellManager.h"
#include "Compiler/CPGCI.h"
#include "Compiler/CVobuTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Vobu {
    uint32_t block;
    uint64_t scr;
    uint16_t vob;
    uint16_t cell;
    uint16_t program;
};

void fill(CVobuTable& table, const std::vector<Vobu>& vobus, uint32_t totalBlocks, uint64_t endSCR)
{
    for (const Vobu& v : vobus)
        ASSERT_EQ(table.AppendVobu(v.block, v.scr, v.vob, v.cell, v.program), 0u);
    table.SetTotalBlocks(totalBlocks);
    table.SetEndSCR(endSCR);
}

struct CAdtEntry {
    uint16_t vob;
    uint8_t cell;
    uint32_t start, last;
    bool operator==(const CAdtEntry&) const = default;
};

std::vector<CAdtEntry> entries(const CCAdtBase& cAdt)
{
    std::vector<CAdtEntry> out;
    for (uint16_t i = 0; i < cAdt.GetNumEntries(); ++i)
        out.push_back({cAdt.EntryVobID(i), cAdt.EntryCellID(i), cAdt.EntryStart(i), cAdt.EntryLast(i)});
    return out;
}

} // namespace

TEST(CellManager, ProgramChangesCutUnits)
{
    CVobuTable table(kTimeCode2997);
    fill(table, {{0, 0, 1, 1, 1}, {10, 900900, 1, 1, 1}, {20, 1801800, 1, 1, 1}, {30, 2702700, 1, 2, 2},
                 {40, 3603600, 1, 2, 2}},
         50, 4504500);
    CCellManager manager(table);
    ASSERT_EQ(manager.size(), 2u);
    EXPECT_EQ(manager.GetMaxVobID(), 1);
    const CCellUnit& a = *manager[0];
    const CCellUnit& b = *manager[1];
    EXPECT_EQ(a.mFirstVobu, 0u);
    EXPECT_EQ(a.mEndVobu, 3u);
    EXPECT_EQ(b.mFirstVobu, 3u);
    EXPECT_EQ(b.mEndVobu, 5u);
    EXPECT_TRUE(a.mStartsNewVob);
    EXPECT_FALSE(b.mStartsNewVob);
    for (const CCellUnit* unit : manager) {
        EXPECT_EQ(unit->mNumAngles, 1);
        EXPECT_EQ(unit->mAngles[0].mBlockPosition, 0);
        EXPECT_EQ(unit->mAngles[0].mFirstIlvuEnd, 0u);
    }
    EXPECT_EQ(a.mAngles[0].mFirstVobuStart, 0u);
    EXPECT_EQ(a.mAngles[0].mLastVobuStart, 20u);
    EXPECT_EQ(a.mAngles[0].mLastVobuEnd, 29u);
    EXPECT_EQ(b.mAngles[0].mLastVobuStart, 40u);
    EXPECT_EQ(b.mAngles[0].mLastVobuEnd, 49u);
    EXPECT_EQ(a.mDuration, 2702700u);
    EXPECT_EQ(b.mDuration, 4504500u - 2702700u) << "the last unit ends at the table's end";

    CVtsCAdt cAdt;
    EXPECT_EQ(manager.FillCellAddressTable(cAdt), 0u);
    EXPECT_EQ(cAdt.GetNumVobIDs(), 1);
    EXPECT_EQ(entries(cAdt), (std::vector<CAdtEntry>{{1, 1, 0, 29}, {1, 2, 30, 49}}));
}

TEST(CellManager, AngleBlockOfInterleavedUnits)
{
    CVobuTable table(kTimeCode2997);
    fill(table, {{10, 0, 2, 1, 1}, {20, 0, 3, 1, 1}, {30, 900900, 2, 1, 1}, {40, 900900, 3, 1, 1},
                 {50, 1801800, 2, 1, 1}, {60, 1801800, 3, 1, 1}},
         70, 2702700);
    CCellManager manager(table);
    ASSERT_EQ(manager.size(), 1u);
    CCellUnit& unit = *manager[0];
    ASSERT_EQ(unit.mNumAngles, 2);
    EXPECT_EQ(unit.mAngles[0].mNumIlus, 3u);
    EXPECT_EQ(unit.mAngles[1].mNumIlus, 3u);
    EXPECT_EQ(unit.mAngles[0].mVobID, 2);
    EXPECT_EQ(unit.mAngles[1].mVobID, 3);
    EXPECT_EQ(unit.mAngles[0].mBlockPosition, 1);
    EXPECT_EQ(unit.mAngles[1].mBlockPosition, 3);
    EXPECT_EQ(unit.mAngles[0].mFirstVobuStart, 10u);
    EXPECT_EQ(unit.mAngles[0].mFirstIlvuEnd, 19u);
    EXPECT_EQ(unit.mAngles[0].mLastVobuStart, 50u);
    EXPECT_EQ(unit.mAngles[0].mLastVobuEnd, 59u);
    EXPECT_EQ(unit.mAngles[1].mFirstIlvuEnd, 29u);
    EXPECT_EQ(unit.mAngles[1].mLastVobuEnd, 69u);
    EXPECT_EQ(unit.mDuration, 2702700u);

    CVtsCAdt cAdt;
    manager.FillCellAddressTable(cAdt);
    EXPECT_EQ(cAdt.GetNumVobIDs(), 3);
    EXPECT_EQ(entries(cAdt), (std::vector<CAdtEntry>{{2, 1, 10, 19}, {2, 1, 30, 39}, {2, 1, 50, 59},
                                                     {3, 1, 20, 29}, {3, 1, 40, 49}, {3, 1, 60, 69}}));

    CPGCI pgc;
    CCellPlayInfo play(unit);
    EXPECT_EQ(play.mBlockType, 1);
    EXPECT_EQ(play.mInterleaved, 1);
    EXPECT_EQ(play.mSeamlessAngle, 1);
    unsigned short cell = 0;
    ASSERT_EQ(play.FillPGCCellPlaybackInfo(pgc, cell), 0u);
    EXPECT_EQ(cell, 2);
    ASSERT_EQ(pgc.NumCells(), 2);
    // Block position, block type 1, interleaved, STC discontinuity (a new VOB), seamless angle change.
    EXPECT_EQ(pgc.mCPbit.Record(0)[0], 0x57);
    EXPECT_EQ(pgc.mCPbit.Record(1)[0], 0xD7);
    EXPECT_EQ(IfoBytes::Get32(pgc.mCPbit.Record(1) + 8), 20u);
    EXPECT_EQ(IfoBytes::Get32(pgc.mCPbit.Record(1) + 12), 29u);
    EXPECT_EQ(IfoBytes::Get32(pgc.mCPbit.Record(1) + 16), 60u);
    EXPECT_EQ(IfoBytes::Get32(pgc.mCPbit.Record(1) + 20), 69u);
    EXPECT_EQ(IfoBytes::Get16(pgc.mCPosit.Record(0)), 2);
    EXPECT_EQ(IfoBytes::Get16(pgc.mCPosit.Record(1)), 3);
    EXPECT_EQ(pgc.mCPosit.Record(1)[3], 1);
}

TEST(CellManager, CellAddressTableKeepsVobOrderAcrossGroups)
{
    // Two cells of VOB 1, an angle block of VOBs 2 and 3, a cell of VOB 4.
    CVobuTable table(kTimeCode25);
    fill(table, {{0, 0, 1, 1, 1}, {5, 1080000, 1, 2, 2}, {10, 2160000, 2, 3, 3}, {15, 2160000, 3, 3, 3},
                 {20, 3240000, 2, 3, 3}, {25, 3240000, 3, 3, 3}, {30, 4320000, 4, 4, 4}},
         40, 4320000 + 43200000);
    CCellManager manager(table);
    ASSERT_EQ(manager.size(), 4u);
    EXPECT_FALSE(manager[1]->mStartsNewVob);
    EXPECT_TRUE(manager[2]->mStartsNewVob);
    EXPECT_TRUE(manager[3]->mStartsNewVob);
    CVtsCAdt cAdt;
    manager.FillCellAddressTable(cAdt);
    EXPECT_EQ(cAdt.GetNumVobIDs(), 4);
    EXPECT_EQ(entries(cAdt), (std::vector<CAdtEntry>{{1, 1, 0, 4}, {1, 2, 5, 9}, {2, 3, 10, 14}, {2, 3, 20, 24},
                                                     {3, 3, 15, 19}, {3, 3, 25, 29}, {4, 4, 30, 39}}));

    // A cell continuing its VOB keeps the STC bit clear unless the compile asks for it.
    CPGCI pgc;
    unsigned short cell = 0;
    for (CCellUnit* unit : manager) {
        CCellPlayInfo play(*unit);
        ASSERT_EQ(play.FillPGCCellPlaybackInfo(pgc, cell), 0u);
    }
    EXPECT_EQ(cell, 5);
    EXPECT_EQ(pgc.mCPbit.Record(0)[0] & 0x02, 0x02);
    EXPECT_EQ(pgc.mCPbit.Record(1)[0] & 0x02, 0x00);
    EXPECT_EQ(pgc.mCPbit.Record(4)[0] & 0x02, 0x02);
    // 1.6 s at 25 fps: 00:00:01, frame 15 (BCD), rate code 01.
    EXPECT_EQ(pgc.mCPbit.Record(4)[6], 0x01);
    EXPECT_EQ(pgc.mCPbit.Record(4)[7], 0x55);
}

TEST(CellManager, PlaybackTimeRoundsWithPointFortyNine)
{
    struct Row {
        ETimeCodeFormat format;
        uint64_t duration;
        uint8_t seconds, frames; // BCD, frames without the rate bits
    };
    const Row rows[] = {
        {kTimeCode2997, 900900, 0x00, 0x01},   // exactly one frame
        {kTimeCode2997, 1350, 0x00, 0x00},     // 0.0015 frames + 0.49 stays below 1
        {kTimeCode2997, 468468, 0x00, 0x01},   // 0.52 frames + 0.49 reaches 1
        {kTimeCode2997, 445445, 0x00, 0x00},   // 0.4945 frames: + 0.49 stays below 1
        {kTimeCode25, 27000000, 0x01, 0x00},
        {kTimeCode30, 27000000 + 900000, 0x01, 0x01},
    };
    for (const Row& row : rows) {
        CVobuTable table(row.format);
        fill(table, {{0, 0, 1, 1, 1}}, 10, row.duration);
        CCellManager manager(table);
        ASSERT_EQ(manager.size(), 1u);
        const PB_TIME_STRUCT& t = manager[0]->mPlaybackTime;
        EXPECT_EQ(t.hours, 0) << row.duration;
        EXPECT_EQ(t.minutes, 0) << row.duration;
        EXPECT_EQ(t.seconds, row.seconds) << row.duration;
        EXPECT_EQ(t.frames & 0x3F, row.frames) << row.duration;
    }
}

TEST(CellManager, UnitListOperations)
{
    CVobuTable empty(kTimeCode2997);
    CCellManager manager(empty);
    EXPECT_TRUE(manager.empty());
    EXPECT_EQ(manager.GetMaxVobID(), 0);

    auto* a = new CCellUnit(1);
    auto* b = new CCellUnit(2);
    auto* c = new CCellUnit(3);
    EXPECT_EQ(manager.AddCellUnit(nullptr), CCellManager::INVALID_PTR_ERR);
    EXPECT_EQ(manager.AddCellUnit(a), 0u);
    EXPECT_EQ(manager.AddCellUnit(a), 0u);
    EXPECT_EQ(manager.size(), 1u) << "a contained unit is not added twice";
    EXPECT_EQ(manager.InsertCellUnitAt(b, -1), 0u);
    EXPECT_EQ(manager.InsertCellUnitAt(c, 0), 0u);
    EXPECT_EQ(manager.GetCellUnitIndex(c), 0);
    EXPECT_EQ(manager.GetCellUnitIndex(b), 2);
    EXPECT_EQ(manager.GetCellUnitIndex(nullptr), -1);
    EXPECT_EQ(manager.InsertCellUnitAt(nullptr, 0), CCellManager::INVALID_PTR_ERR);
    EXPECT_EQ(manager.RemoveCellUnit(c), 0u);
    EXPECT_FALSE(manager.ContainsCellUnit(c));
    EXPECT_EQ(manager.RemoveCellUnit(c), CCellManager::OBJECT_NOT_FOUND_ERR);
    EXPECT_EQ(manager.RemoveCellUnit(nullptr), CCellManager::INVALID_PTR_ERR);
    EXPECT_EQ(manager.GetCellUnitIndex(c), -1);
    delete c;
    manager.EraseContents();
    EXPECT_TRUE(manager.empty());

    // Interleaved-unit records grow past their first allocation.
    CCellAngleInfo angle;
    for (uint32_t i = 0; i < 300; ++i)
        ASSERT_EQ(angle.AppendIluInfo(i * 10, i * 10 + 9, i * 10), 0u);
    EXPECT_EQ(angle.mNumIlus, 300u);
    EXPECT_EQ(angle.mAllocIlus, 512u);
    angle.AssembleAngleInfo(2);
    EXPECT_EQ(angle.mFirstIlvuEnd, 9u);
    EXPECT_EQ(angle.mLastVobuEnd, 2999u);
}
