// The tables of the HD DVD video manager information ("HV000I01.IFO") besides its management table and
// text data: the title search pointers (CHDTTSrpt), the VMGM menu PGC units (CHDVmgmPgciUT with its
// CHDVmgmLu), the parental table (CHDPtlMait), the title-set attributes (CHDVtsAtrt) and the VMGM
// cell address table and VOBU map (CHDVmgmCAdt, CHDVmgmVobuAdmap).
//
// Each is the DVD-Video table of VIDEO_TS.IFO where the layouts agree: the same headers, end
// addresses, sector sizes and search-pointer walk. What differs is kept here: the 16-byte title
// search pointer with 16-bit title-set and title numbers, the 926-byte attribute record copied from
// HD_VTSI_MAT, the 12-byte menu PGC pointers over CHDPGCI chains and the 16-bit cell ids. The
// parental table is the DVD-Video one unchanged (one country, "US", a row per level).
//
//     CHDTTSrpt titles;  titles.SetNumSRPs(n);  titles.AllocSRPs();
//     titles.SetSRP(0, 1, 1, startSector, chapters, 1, CHDPtlMait::GetIDFld(level, false), false, 0, false, true);
#pragma once

#include "Compiler/CAddressTables.h"
#include "Compiler/CTitleSearchTables.h"
#include "Compiler/CVmgi.h"
#include "HDCompiler/CHDPGCITables.h"
#include "HDCompiler/CHDVtsiMat.h"

class CHDVobuTable;

using CHDPtlMait = CPtlMait;

class CHDTTSrpt : public CTTSrpt {
public:
    static constexpr uint32_t kEntrySize = 16;

    CHDTTSrpt() : CTTSrpt(kEntrySize) {}

    // Title srpNum + 1: its title set (1-based), its number in the set, the set's start sector from
    // the VMG set's first sector, the chapter and angle counts, the parental ID field and the
    // title-type flags. Nothing for a pointer past the allocated count.
    void SetSRP(uint16_t srpNum, uint16_t vtsNum, uint16_t vtsTitleNum, uint32_t startSector, uint16_t chapters,
                uint8_t angles, uint16_t ptlIdFld, bool multiPGC, uint8_t buttons, bool shortTitle, bool noCellJumps);
};

class CHDVtsAtrt : public CVtsAtrt {
public:
    static constexpr uint32_t kRecordSize = 926;
    // Until a title set's attributes are copied: the menu marker and the default video attribute.
    static constexpr VtsAtrtLayout kHDLayout = {kRecordSize, CHDVtsiMat::kCategory, CHDVtsiMat::kAttributesStart,
                                                CHDVtsiMat::kAttributesSize, {0x00, 0x01, 0x20, 0x0C, 0x50}, 5};

    CHDVtsAtrt() : CVtsAtrt(kHDLayout) {}
    void CopyFromVTS(uint16_t index, const CHDVtsiMat* vtsiMat) { CopyFromMat(index, vtsiMat ? vtsiMat->mMat : nullptr); }
};

class CHDVmgmPgciUT : public CPgciUnitTable<CHDVmgmLu> {
public:
    // Every PGC's playback time: the time (27 MHz) in frames of the time-code format, rounded as
    // the title-set times are.
    void SetTimeCodeFormat(uint64_t time, ETimeCodeFormat format);
};

class CHDVmgmCAdt : public CVmgmCAdt {
public:
    CHDVmgmCAdt() { UseWideCellIds(); }
};

class CHDVmgmVobuAdmap : public CVmgmVobuAdmap {
public:
    using CVmgmVobuAdmap::SetVobuMap;
    // One entry per VOBU of the table: its start sector. 8 (no entries) for an empty table.
    uint32_t SetVobuMap(const CHDVobuTable& table);
};
