// The PGC tables of an HD DVD title set ("HV%03dI01.IFO"): the title-domain PGCIT (CHDVtsPgcit)
// and the menu PGCI unit table (CHDVtsmPgciUT) with its language units (CHDVtsmLu), and the chapter
// search table (CHDPTTSrpt). They are the DVD-Video tables (Compiler/CPGCITables.h,
// Compiler/CTitleSearchTables.h) with the HD DVD layout: 12-byte PGC search pointers (bit 1 of the
// first byte set on every PGC, the PGC's offset in the last four bytes) over CHDPGCI program chains.
// A chapter entry is the PGC number and a 16-bit program number, which is the DVD-Video entry's
// byte form for every program a title can have (at most 99).
//
//     CHDVtsPgcit titles;
//     titles.SetNumPGCs(3, 0, 0);
//     titles.SetTitleNumber(2, 256, true);
//     titles.GetPGCI(2)->InstallVtsChapterRouterCmds(12, 0, 0, word);
#pragma once

#include "Compiler/CPGCITables.h"
#include "Compiler/CTitleSearchTables.h"
#include "HDCompiler/CHDPGCI.h"

using CHDPTTSrpt = CPTTSrpt;

class CHDPgcit : public CPgcitBase {
public:
    static constexpr uint32_t kSrpSize = 12;
    // Replaces the PGCs; kBadArgument (nothing changed) when the entry PGC is not below the count.
    uint32_t SetNumPGCs(uint16_t count, uint16_t entryPGC, uint16_t parentalMask);
    CHDPGCI* GetPGCI(uint16_t index) { return static_cast<CHDPGCI*>(PGC(index)); }

protected:
    explicit CHDPgcit(const PgcitLayout& layout) : CPgcitBase(layout) {}
};

// The title-domain PGCs: every PGC belongs to title 1 until the title compile numbers them.
class CHDVtsPgcit : public CHDPgcit {
public:
    CHDVtsPgcit();
    // Title numbers are 9 bits: bit 8 goes to bit 0 of the pointer's first byte. kBadArgument for
    // a PGC past the count or a title above 511.
    uint32_t SetTitleNumber(uint16_t pgc, uint16_t title, bool entry);
};

// A menu language unit: the root menu PGC is the entry (menu type 3).
class CHDVtsmLu : public CHDPgcit {
public:
    CHDVtsmLu();
};

// A VMGM language unit (the VMGI's menu PGCI unit table, HDCompiler/CHDVmgiTables.h): the title
// menu is the entry PGC (menu type 2).
class CHDVmgmLu : public CHDPgcit {
public:
    CHDVmgmLu();
};

class CHDVtsmPgciUT : public CPgciUnitTable<CHDVtsmLu> {
public:
    // The unit's PGC count, 0 for a unit past the end.
    uint16_t GetNumPGCs(uint16_t unit);
    // Every PGC of the unit gets the stream count with all streams present.
    uint32_t SetNumAudioTracks(uint16_t unit, uint8_t count);
    uint32_t SetNumSubTitleTracks(uint16_t unit, uint8_t count, uint8_t hd);
};
