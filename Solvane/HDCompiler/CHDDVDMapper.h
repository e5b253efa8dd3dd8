// The HD DVD build's numbering of a project. It is the DVD-Video mapper (Compiler/CDVDMapper.h):
// the same walk over title sets, titles, chapters and cells, the same menu and command-sequence
// spaces, the same VMGM, VTSM and title-domain PGC plans, the same target kinds and 16-bit target
// words, the same pre-script mapper, target manager and menu-transition mapper. What the HD build
// adds is set here:
//
//  - the menu-transition mapper refuses what its tables cannot hold (a transition in a disc
//    language past the 16th, or in a title set past the 99th) with COMP_TRANSITION_ERR, where the
//    DVD-Video build leaves it out;
//  - the dummy-VOB defaults: the still EVO that stands in for a title set's empty menu or title
//    domain, its data file, length, frames, timecode format and VOBU table.
//
//     CHDDVDMapper mapper;
//     if (const uint32_t status = mapper.BuildMap(project, 1, 0))
//         return status;
//     CHDVobuTable table(mapper.GetDummyVOBDefaultTimecodeFormat(v));
//     mapper.FillUpVobuTableForDummyVOB(v, &table);
#pragma once

#include "Compiler/CDVDMapper.h"
#include "CoreUtils/ToolSupport/CTimeCode.h"
#include "DVDStandard/DVDContentProfiles.h"

#include <QString>
#include <cstdint>

class CHDVobuTable;

// The HD build's names for the shared classes and records.
using CHDDVDPreScriptMapper = CDVDPreScriptMapper;
using HDPreScriptEntry = PreScriptEntry;
using CHDDVDTargetManager = CDVDTargetManager;
using CHDTargetInfo = CDVDTargetManager::Target;
using CHDDVDMenuTransitionMapper = CDVDMenuTransitionMapper;
using HDMenuTransitionEntry = MenuTransitionEntry;
using HDMenuTransitionVOBEntry = MenuTransitionVOBEntry;

class CHDDVDMapper : public CDVDMapper {
public:
    // One form of dummy VOB: VOBU size in blocks and frames, the VOB's blocks and frames.
    struct DummyVobRow {
        uint32_t blocksPerVobu;
        uint32_t framesPerVobu;
        uint32_t vobBlocks;
        uint32_t totalFrames;
    };
    // NTSC first, then PAL. The HD rows have 4 VOBUs, the SD rows 6.
    static constexpr DummyVobRow kHDInterlacedDummyVobFixedValue[2] = {{23, 15, 92, 60}, {22, 12, 88, 48}};
    static constexpr DummyVobRow kHDProgressiveDummyVobFixedValue[2] = {{22, 30, 88, 120}, {21, 24, 84, 96}};
    // PAL steps 12 frames a VOBU: six VOBUs of 12 frames fill its 72 frames.
    static constexpr DummyVobRow kSDDummyVobFixedValue[2] = {{11, 15, 66, 90}, {11, 12, 72, 72}};
    static constexpr uint32_t kHDDummyVobus = 4;
    static constexpr uint32_t kSDDummyVobus = 6;
    // What the length and frame questions answer for a title set without any resolution spec.
    static constexpr uint32_t kNoDummySpec = 87;

    CHDDVDMapper();

    // ---- Dummy-VOB defaults of title set v ----
    // The menu spec's resolution when the title set has menus, else the track's; a title set with
    // neither a track spec nor menus falls back on its menu spec. None when there is no spec at all.
    DVDResolutionSpecPtr GetResolutionSpecForDummyVOB(uint32_t v) const;
    // 0 NTSC, 1 PAL, plus 2 for HD (CDVDSpecConverter::ResolutionSpecToTVSystem).
    uint8_t GetDummyVOBDefaultTVSystem(uint32_t v) const;
    // The picture of the title-domain dummy: 1280 x 720 at 59.94 or 50 for a progressive spec,
    // else 1920 x 1080 at 29.97 or 25; none without a spec.
    DVDResolutionSpecPtr GetTitleResolutionSpecForDummyVOB(uint32_t v) const;
    // "HD_still_ntsc.dat", "HD_still_pal_1080i.dat", "HD_still_ntsc_720p.dat" ...; empty without a spec.
    QString GetDummyVOBDefaultFileName(uint32_t v) const;
    uint32_t GetDummyVOBDefaultLength(uint32_t v) const;
    uint32_t GetDummyVOBDefaultNumFrames(uint32_t v) const;
    // HD progressive: 60 (NTSC) or 50; otherwise 29.97 or 25; 30 without a spec.
    ETimeCodeFormat GetDummyVOBDefaultTimecodeFormat(uint32_t v) const;
    // Appends the row's VOBUs (VOB 1, cell 1, program 1) and sets the totals; 0, or kNoDummySpec
    // (table untouched) without a spec or a table.
    uint32_t FillUpVobuTableForDummyVOB(uint32_t v, CHDVobuTable* table) const;

    static void FillUpSDDummyVobuTable(int8_t ntsc, CHDVobuTable* table);
    static void FillUpHDInterlacedDummyVobuTable(int8_t ntsc, CHDVobuTable* table);
    static void FillUpHDProgressiveDummyVobuTable(int8_t ntsc, CHDVobuTable* table);

    // The row that describes the dummy VOB of a resolution (SD, HD interlaced or HD progressive,
    // NTSC or PAL), with its VOBU count and data file.
    static const DummyVobRow& DummyVobRowFor(const DVDResolutionSpec& spec, uint32_t* vobus = nullptr);
    static QString DummyVobFileNameFor(const DVDResolutionSpec& spec);
};
