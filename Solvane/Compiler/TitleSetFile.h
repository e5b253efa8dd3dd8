// The file of a title set's information, shared by the DVD-Video "VTS_nn_0.IFO" (CVtsi) and the HD DVD
// "HV%03dI01.IFO" (CHDVtsi): the management table in sector 0, then the eight tables in their file
// order (chapter search, title PGCs, menu PGC units, time maps, menu cell addresses, menu VOBU map,
// title cell addresses, title VOBU map), each from a sector boundary, an empty one taking no sector
// and keeping start sector 0. Both management tables hold the eight start sectors and the set's
// sector fields at the same offsets.
//
// On the volume a title set is its IFO, its menu VOB set, its title VOB set and its BUP, in that
// order; PreCompile fills the management table's sector fields from that.
//
// The seamless-playback flags of the title PGCs' cell entries have bit addresses in the IFO and in
// the BUP; FillTitleSetSeamBits and TitleSetSeamBit find them for the layout file's layer break.
#pragma once

#include "Compiler/CDVDClass.h"

#include <cstdint>
#include <vector>

template <class Mat>
class TTitleSetFile : public CDVDClass {
public:
    static constexpr uint32_t kLastSectorOfVTS = 0x00C, kLastSectorOfIFO = 0x01C, kMenuVobs = 0x0C0,
                              kTitleVobs = 0x0C4;
    // The tables' start-sector fields, in file order.
    static constexpr uint32_t kPointerOffsets[8] = {0x0C8, 0x0CC, 0x0D0, 0x0D4, 0x0D8, 0x0DC, 0x0E0, 0x0E4};

    // Reads the management table and every table with a start sector; the VOB set lengths follow from
    // the sector fields, so that a title set read back lays out and writes the same file again.
    uint32_t ReadFrom(CStdFile& file) override;
    uint32_t WriteTo(CStdFile& file) override;
    // Lays out the file; the first failure of a table's PreCompile (the layout is made all the same).
    uint32_t PreCompile() override;
    uint32_t Size() override;

    // The title set's sectors on the volume: IFO and BUP, menu VOB set and title VOB set.
    uint32_t VTSSize() { return 2 * Size() / kSectorSize + mMenuVOBLength + mTitleVOBLength; }
    void SetMenuVOBLength(uint32_t sectors) { mMenuVOBLength = sectors; }
    uint32_t GetMenuVOBLength() const { return mMenuVOBLength; }
    void SetTitleVOBLength(uint32_t sectors) { mTitleVOBLength = sectors; }
    uint32_t GetTitleVOBLength() const { return mTitleVOBLength; }
    bool HasMenu() const { return mHasMenu; }
    void SetHasMenu(bool hasMenu) { mHasMenu = hasMenu; }

    Mat mVtsiMat;

protected:
    // The eight tables after the management table, in file order.
    virtual std::vector<CDVDClass*> Tables() = 0;
    // The menu PGC unit table among them: one read back gives the set a menu domain.
    virtual const CDVDClass* MenuUnitTable() const = 0;
    // Whether the management table names a menu VOB set start.
    virtual bool MenuVobsPresent() const = 0;
    // The bit distance from a byte of the IFO to the same byte of the BUP.
    unsigned long long BupDistanceBits() const;

    uint32_t mMenuVOBLength = 0;
    uint32_t mTitleVOBLength = 0;
    bool mHasMenu = false;
};

// Appends, for every title PGC and every cell entry j >= 1 whose first VOBU lies on the other side of
// the first VOBU of PGC 1's cell breakCell than entry j - 1's, the bit address of entry j's seamless
// flag in the IFO and then in the BUP, each plus base. Nothing for cell 0 or a cell PGC 1 does not
// have. srpSize is the PGC search pointer's size (its last four bytes the PGC's offset), cellTableField
// the PGC's field holding the offset of its cell playback table.
template <class Pgcit>
void FillTitleSetSeamBits(Pgcit& pgcit, uint32_t pgcitSector, uint32_t srpSize, uint32_t cellTableField,
                          uint32_t recordSize, unsigned long long bupDistance, uint8_t breakCell,
                          std::vector<unsigned long long>& bits, unsigned long long base)
{
    constexpr uint32_t kFirstVobuOffset = 8;
    constexpr unsigned kSeamlessBit = 3; // 0x08 of the entry's first byte
    auto* first = pgcit.GetPGCI(0);
    const uint8_t* breakRecord = breakCell && first ? first->mCPbit.Record(breakCell) : nullptr;
    if (!breakRecord)
        return;
    const uint32_t breakSector = IfoBytes::Get32(breakRecord + kFirstVobuOffset);
    for (uint16_t p = 0; p < pgcit.GetNumPGCs(); ++p) {
        auto* pgc = pgcit.GetPGCI(p);
        const uint8_t* pointer = pgcit.SearchPointer(p);
        if (!pgc || !pointer)
            continue;
        const unsigned long long pgcStart = IfoBytes::Get32(pointer + srpSize - 4);
        const unsigned long long cellTable = IfoBytes::Get16(pgc->mGI.bytes + cellTableField);
        for (uint16_t j = 1; j < pgc->mCPbit.GetNumCells(); ++j) {
            const bool before = IfoBytes::Get32(pgc->mCPbit.Record(uint16_t(j - 1)) + kFirstVobuOffset) < breakSector;
            const bool here = IfoBytes::Get32(pgc->mCPbit.Record(j) + kFirstVobuOffset) < breakSector;
            if (before == here)
                continue;
            const unsigned long long byte =
                static_cast<unsigned long long>(pgcitSector) * CDVDClass::kSectorSize + pgcStart + cellTable +
                static_cast<unsigned long long>(recordSize) * j;
            const unsigned long long ifoBit = base + byte * 8 + kSeamlessBit;
            bits.push_back(ifoBit);
            bits.push_back(ifoBit + bupDistance);
        }
    }
}

// The IFO and BUP bit addresses of PGC 1's cell entry `cell`, PGC 1 taken to follow the search
// pointers directly; both 0 for cell 0.
template <class Pgcit>
void TitleSetSeamBit(Pgcit& pgcit, uint32_t pgcitSector, uint32_t srpSize, uint32_t cellTableField,
                     uint32_t recordSize, unsigned long long bupDistance, uint8_t cell, unsigned long long& ifoBit,
                     unsigned long long& bupBit)
{
    ifoBit = bupBit = 0;
    auto* first = pgcit.GetPGCI(0);
    if (cell == 0 || !first)
        return;
    const unsigned long long byte = static_cast<unsigned long long>(pgcitSector) * CDVDClass::kSectorSize + 8 +
                                    static_cast<unsigned long long>(srpSize) * pgcit.GetNumPGCs() +
                                    IfoBytes::Get16(first->mGI.bytes + cellTableField) +
                                    static_cast<unsigned long long>(recordSize) * cell;
    ifoBit = byte * 8 + 3;
    bupBit = ifoBit + bupDistance;
}
