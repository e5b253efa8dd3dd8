// One HD DVD title set's information: "HV%03dI01.IFO" and its backup "HV%03dI01.BUP" (the 1-based
// title-set number, three digits), the same bytes twice. The management table (CHDVtsiMat) and the
// tables in their file order (CHDPTTSrpt, CHDVtsPgcit, CHDVtsmPgciUT, CHDVtsTmapt, CHDVtsmCAdt,
// CHDVtsmVobuAdmap, CHDVtsCAdt, CHDVtsVobuAdmap) are laid out, written and read back as the DVD-Video
// title set's (Compiler/TitleSetFile.h); the time maps are the DVD-Video VTS_TMAPT and its arithmetic
// (Compiler/TitleSetTimeMaps.h), the title and menu compile share the DVD-Video steps
// (Compiler/TitleSetCompile.h). The menu VOB set's start sector is given whenever the set has a menu
// domain (its own menus or the dummy still menu).
//
//     CHDVtsi vtsi;
//     vtsi.Compile(project, v, &vobuTable, &mapper);   // after the title EVOs are multiplexed
//     ...the controller fills the menu tables and the menu sector count...
//     vtsi.PreCompile();
//     if (const uint32_t status = vtsi.WriteFiles(hvdvdTsPath, v + 1)) ...   // IFO, then BUP
#pragma once

#include "Compiler/CVtsTmapt.h"
#include "Compiler/TitleSetFile.h"
#include "CoreUtils/ToolSupport/CTimeCode.h"
#include "DataObjects/DVDObjectID.h"
#include "HDCompiler/CHDAddressTables.h"
#include "HDCompiler/CHDPGCITables.h"
#include "HDCompiler/CHDVtsiMat.h"

#include <QString>

#include <cstdint>
#include <vector>

class CCellManager;
class CDVDCompileMessenger;
class CHDDVDMapper;
class CHDVobuTable;
class DVDCompileProject;

using CHDVtsTmapt = CVtsTmapt;
using CHDVtsTmap = CVtsTmap;

class CHDVtsi : public TTitleSetFile<CHDVtsiMat> {
public:
    static constexpr const char* kIfoNameFormat = "HV%03dI01.IFO";
    static constexpr const char* kBupNameFormat = "HV%03dI01.BUP";
    static constexpr uint32_t COMP_GENERAL_ERR = 0xC1030002u;
    static constexpr uint32_t COMP_INTERNAL_ERR = 0xC1030006u;

    // "HV001I01.IFO" ... for the 1-based title-set number.
    static QString IfoName(uint32_t titleSetNumber);
    static QString BupName(uint32_t titleSetNumber);
    // Writes the IFO and then the BUP into the directory, each through a temporary file renamed into
    // place when complete; the first failure (kFileWriteError). Call after PreCompile.
    uint32_t WriteFiles(const QString& directory, uint32_t titleSetNumber);

    // Fills the title VOBU address map with the start sector of every VOBU of the table; 8 (the map
    // left empty) for a table without VOBUs.
    uint32_t SetupVobuAdmap(const CHDVobuTable& vobuTable);
    // The seamless-flag bit addresses around the layer break (Compiler/TitleSetFile.h).
    void FillSeamBits(uint8_t cellIndex, std::vector<unsigned long long>& bits, unsigned long long base);
    void GetSeamBit(uint8_t cellIndex, unsigned long long& ifoBit, unsigned long long& bupBit);
    // A coarse VOBU table from a title set read back: one VOBU per VOBU-map entry, 15 frames apart;
    // 0, or 8 when the table refuses an entry (TitleSetTimeMaps::GenerateVobuTable).
    uint32_t GenerateVobuTable(CHDVobuTable& table);

    // ---- Time maps ----
    // The HD timecode format of a frame rate: 24 → 5, 25 → 4, 29.97 or 30 → 2, 50 → 10, 59.94 or
    // 60 → 8, any other → 2.
    static ETimeCodeFormat HDTimeCodeFormatForRate(double frameRate);
    // One map per playlist; a second is a frame count of hdFormat's nominal rate.
    uint32_t SetupPlaylistTMap(const DVDCompileProject* client, CCellManager& cells, unsigned long vtsIndex,
                               const CHDDVDMapper* mapper, ETimeCodeFormat hdFormat, const CHDVobuTable* vobuTable);
    void GetPlaylistDuration(const DVDCompileProject* client, const CHDDVDMapper* mapper, CCellManager& cells,
                             unsigned long vtsIndex, uint16_t playlist, CTimeCode* duration,
                             const CHDVobuTable* vobuTable);
    uint32_t GetTmapVobuEntry(const DVDCompileProject* client, const CHDDVDMapper* mapper, CCellManager& cells,
                              unsigned long vtsIndex, const CTimeCode* entryTime, const CHDVobuTable* vobuTable,
                              uint16_t playlist, unsigned long& vobuIndex, unsigned long& cellIndex);

    // ---- Compile ----
    // The title set's title PGCs, chapter search, title cells, time maps and VOBU map over the title
    // EVOs' VOBU table, the title attributes, the relay PGCs and the menu side (CompileVTSM); a title
    // set without a track gets one dummy title of one cell over the whole table. 0 or the first failure.
    uint32_t Compile(DVDCompileProject* client, unsigned long vtsIndex, CHDVobuTable* vobuTable, CHDDVDMapper* mapper);
    // The menu side: the menu domain and its attributes, the other menu sources, the key routers and,
    // for a title set without menus, a still over the dummy menu EVO in every language unit.
    uint32_t CompileVTSM(DVDCompileProject* client, unsigned long vtsIndex, CHDDVDMapper* mapper);
    uint32_t InstallOtherMenuSources(DVDCompileProject* client, unsigned long vtsIndex, CHDDVDMapper* mapper);
    uint32_t InstallKeyRouters(DVDCompileProject* client, unsigned long vtsIndex, CHDDVDMapper* mapper);
    uint32_t SetupTitleDisplayCondition(DVDCompileProject* client, CHDDVDMapper* mapper, uint16_t titleIndex,
                                        CHDPGCI* pgc);
    uint32_t SetupNextPrevPGCs(DVDCompileProject* client, CHDDVDMapper* mapper, unsigned long vtsIndex);
    // The palette's 16 colours as PGC palette entries (0, Y, Cr, Cb); black (16, 128, 128) without one.
    static void TranslatePalette(const DVDCompileProject* client, DVDOID paletteID, HD_PGC_SP_PLTSET_STRUCT& palette);

    // Where the compile reports a failure by name; none, the status alone.
    CDVDCompileMessenger* mMessenger = nullptr;

    // The title PGC table, by the name the DVD-Video title set gives it.
    CHDVtsPgcit& TitlePGCs() { return mVtsPgcit; }

    CHDPTTSrpt mPTTSrpt;
    CHDVtsPgcit mVtsPgcit;
    CHDVtsmPgciUT mVtsmPgciUT;
    CHDVtsTmapt mVtsTmapt;
    CHDVtsmCAdt mVtsmCAdt;
    CHDVtsmVobuAdmap mVtsmVobuAdmap;
    CHDVtsCAdt mVtsCAdt;
    CHDVtsVobuAdmap mVtsVobuAdmap;

protected:
    std::vector<CDVDClass*> Tables() override;
    const CDVDClass* MenuUnitTable() const override { return &mVtsmPgciUT; }
    bool MenuVobsPresent() const override { return mHasMenu; }

private:
    uint32_t SetupDummyTitle(const CHDVobuTable& vobuTable, CHDDVDMapper* mapper, uint32_t vts);
};
