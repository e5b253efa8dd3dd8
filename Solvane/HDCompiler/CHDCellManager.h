// The cells of an HD DVD title set, cut from the VOBU table of its title EVOs. They are the DVD-Video
// cells (Compiler/CCellManager.h): one cell unit per program, an angle block where the VOB id rises
// within a program, interleaved units per angle, the cell address entries and the cell playback and
// position entries of a program chain. The HD DVD sizes are what differ: the VOBU table
// (CHDVobuTable), the playback time (HD_PB_TIME_STRUCT), the 28-byte playback entries, 16-bit cell
// ids and 511 cells of a CHDPGCI.
//
//     CHDCellManager cells(vobuTable, titleSet);
//     if (cells.GetStatus()) ... GetStatusText() names the title set and program
//     cells.FillCellAddressTable(vtsi.mCAdt);
//     CHDCellPlayInfo info(*cells[0]);
//     info.FillPGCCellPlaybackInfo(pgc, cellNumber);
#pragma once

#include "Compiler/CCellManager.h"
#include "HDCompiler/CHDAddressTables.h"
#include "HDCompiler/CHDPGCI.h"

using CHDCellAngleInfo = CCellAngleInfo;
using CHDCellUnit = CCellUnit;

class CHDCellManager : public CCellManager {
public:
    // titleSet (1-based, 0 unknown) names the title set in the status text.
    explicit CHDCellManager(const CHDVobuTable& table, uint32_t titleSet = 0);
};

class CHDCellPlayInfo : public CCellPlayInfo {
public:
    using CCellPlayInfo::CCellPlayInfo;
    // The unit's playback time, in the HD DVD form.
    static HD_PB_TIME_STRUCT PlaybackTime(const CHDCellUnit& unit);
};
