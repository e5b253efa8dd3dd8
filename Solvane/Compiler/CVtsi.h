// One title set's information, the content of VTS_nn_0.IFO and its BUP: the VTSI_MAT and the title
// set's tables in their file order (VTS_PTT_SRPT, VTS_PGCIT, VTSM_PGCI_UT, VTS_TMAPT, VTSM_C_ADT,
// VTSM_VOBU_ADMAP, VTS_C_ADT, VTS_VOBU_ADMAP). The compile steps fill the tables, PreCompile lays them
// out on sectors and fills the MAT's addresses, WriteTo writes the file (once for the IFO, once for
// the BUP).
//
// On the volume a title set is its IFO, its menu VOB, its title VOB and its BUP, in that order. The
// layout, writing and reading are the HD DVD title set's as well (Compiler/TitleSetFile.h).
#pragma once

#include "Compiler/CAddressTables.h"
#include "Compiler/CDVDClass.h"
#include "Compiler/CIfoMat.h"
#include "Compiler/CPGCITables.h"
#include "Compiler/CTitleSearchTables.h"
#include "Compiler/CVtsTmapt.h"
#include "Compiler/TitleSetFile.h"
#include "CoreUtils/ToolSupport/CTimeCode.h"
#include "DataObjects/DVDObjectID.h"

#include <cstdint>
#include <memory>
#include <vector>

class CCellManager;
class CDVDMapper;
class CTimeCode;
class CDVDCompileMessenger;
class CVobuTable;
class DVDAudioSpec;
class DVDCompileProject;
class DVDMenuSpec;

class CVtsi : public TTitleSetFile<CVtsiMat> {
public:
    // The placeholder menu of a title set without menus: one still cell of this many sectors.
    static constexpr uint32_t kPlaceholderMenuSectorsNTSC = 57, kPlaceholderMenuSectorsPAL = 77;

    CVtsPgcit& TitlePGCs() { return mVtsPgcit; }
    CVtsmPgciUT& MenuPGCs() { return mVtsmPgciUT; }
    CVtsTmapt& TimeMaps() { return mVtsTmapt; }

    // Whether a menu VOB of the set carries audio: without, the menu attributes count no audio stream.
    void SetMenuVOBAudio(bool hasAudio) { mMenuVOBAudio = hasAudio; }
    // The audio of a menu transition. The menu domain has one audio stream: the menus' when they have
    // audio, else the one the transitions bring (CompileVTSM describes it). False, and nothing kept,
    // when the audio differs from that stream.
    bool AddMenuTransitionAudio(const std::shared_ptr<DVDAudioSpec>& audio, const DVDMenuSpec* menus);

    // VTS_VOBU_ADMAP from the start sector of every VOBU of the table.
    uint32_t SetupVobuAdmap(const CVobuTable* vobuTable);
    // The one-cell still menu of a title set without menus: its VOB length, VOBU map and cell
    // table, and in every language unit's PGC 1 a still cell over those sectors.
    void SetupPlaceholderMenu(bool pal, const PGC_SP_PLTSET_STRUCT& palette);

    // Appends, for every PGC and every cell entry whose first VOBU lies on the other side of the
    // first VOBU of PGC 1's cell cellIndex than the entry before it, the bit address of that entry's
    // seamless flag in the IFO and then in the BUP, each plus base. Nothing for cell index 0. Call
    // after PreCompile.
    void FillSeamBits(uint8_t cellIndex, std::vector<unsigned long long>& bits, unsigned long long base);
    // The two addresses for PGC 1's cell entry cellIndex, PGC 1 taken to follow the search pointers
    // directly; 0 and 0 for cell index 0.
    void GetSeamBit(uint8_t cellIndex, unsigned long long& ifoBit, unsigned long long& bupBit);

    // ---- The title set's compile (CVtsiCompile.cpp, CVtsiCompileMenus.cpp) ----
    // A playlist cell without a track marker; two subtitle streams shown under one subpicture
    // stream number in one display mode. A key pair without a key target fails as a bad connection.
    static constexpr uint32_t COMP_CELL_WITHOUT_MARKER_ERR = 0xC103003Au;
    static constexpr uint32_t COMP_SUBPICTURE_NUMBER_CLASH_ERR = 0xC103003Bu;
    static constexpr uint32_t COMP_CONNECTION_ERR = 0xC1030003u;

    // Turns the title set's track, stories, chapters and markers into its title PGCs, chapter search
    // pointers, cell tables and VOBU map over the multiplexed title VOB's VOBU table, fills the title
    // attributes and finishes with CompileVTSM. A title set without a track gets one title of one
    // cell over the whole table. 0 or the first failure.
    uint32_t Compile(DVDCompileProject* client, unsigned long vtsIndex, CVobuTable* vobuTable, CDVDMapper* mapper);
    // The menu side: menu attributes, the other menu sources, the key routers and, for a title set
    // without menus, the placeholder menu.
    uint32_t CompileVTSM(DVDCompileProject* client, unsigned long vtsIndex, CDVDMapper* mapper);
    // Titles 1 to `titles`, each one chapter of one program and one cell over the whole VOBU table
    // with the black palette: the titles of a title set without a track, and the stand-in titles of
    // one whose track was not multiplexed. Also the title VOB's TV system bits.
    uint32_t SetupStillTitles(uint16_t titles, const CVobuTable& vobuTable, bool pal);
    // The track's subpicture streams as the player numbers them: the largest decode number of a used
    // subtitle stream in the display modes of the track's aspect ratio (0 without streams) ...
    static uint32_t GetNumVirtSubtitleTracks(const DVDCompileProject* client, DVDOID trackID);
    // ... and for virtual stream k the position among the used streams of the stream shown as k + 1
    // in each mode (0 for none and for modes that do not apply), and that stream's language.
    static uint32_t GetVirtSubtitleTrackProps(const DVDCompileProject* client, DVDOID trackID, uint32_t k,
                                              uint16_t& language, uint8_t& pos4x3, uint8_t& posWide,
                                              uint8_t& posLetterbox, uint8_t& posPanScan);
    // The same for every virtual stream k whose bit is set in `which` (the others stay 0), with one
    // read of the track's streams: one stream at a time read them all again for each k (five
    // questions of the project per stream, 5,000 for a title of 32 streams).
    struct VirtSubtitleTrack {
        uint16_t language = 0;
        uint8_t positions[4] = {}; // 4:3, wide, letterbox, pan-scan
    };
    static std::vector<VirtSubtitleTrack> GetVirtSubtitleTracks(const DVDCompileProject* client, DVDOID trackID,
                                                                uint32_t which);
    // COMP_SUBPICTURE_NUMBER_CLASH_ERR with the decode number when two used streams claim one number in
    // one applicable mode, else 0.
    static uint32_t CheckVirtSubtitleTracks(const DVDCompileProject* client, DVDOID trackID, uint32_t* number);
    // The palette's 16 colours as PGC palette entries (0, Y, Cr, Cb); black without a palette.
    static void TranslatePalette(const DVDCompileProject* client, DVDOID paletteID, PGC_SP_PLTSET_STRUCT& palette);
    uint32_t SetupTitleDisplayCondition(DVDCompileProject* client, CDVDMapper* mapper, uint16_t titleIndex,
                                        CPGCI* pgc);
    uint32_t SetupNextPrevPGCs(DVDCompileProject* client, CDVDMapper* mapper, unsigned long vtsIndex);
    uint32_t InstallOtherMenuSources(DVDCompileProject* client, unsigned long vtsIndex, CDVDMapper* mapper);
    uint32_t InstallKeyRouters(DVDCompileProject* client, unsigned long vtsIndex, CDVDMapper* mapper);
    // Where the compile reports a failure by name; none, the status alone.
    CDVDCompileMessenger* mMessenger = nullptr;

    CPTTSrpt mPTTSrpt;
    CVtsPgcit mVtsPgcit;
    CVtsmPgciUT mVtsmPgciUT;
    CVtsTmapt mVtsTmapt;
    CVtsmCAdt mVtsmCAdt;
    CVtsmVobuAdmap mVtsmVobuAdmap;
    CVtsCAdt mVtsCAdt;
    CVtsVobuAdmap mVtsVobuAdmap;

protected:
    std::vector<CDVDClass*> Tables() override;
    const CDVDClass* MenuUnitTable() const override { return &mVtsmPgciUT; }
    // The menu VOB's start is given when the set has menu sectors.
    bool MenuVobsPresent() const override { return mMenuVOBLength != 0; }

private:
    bool mMenuVOBAudio = true;
    std::shared_ptr<DVDAudioSpec> mTransitionAudio;

public:
    // ---- Time maps (CVtsiTimeMaps.cpp) ----
    // One VTS_TMAPT map per playlist of the title set: entry j points at the VOBU that plays
    // U x (j + 1) seconds into the playlist (U the map's time unit); an entry whose successor lies in
    // another cell, and the last entry, carry the discontinuity flag. secondsFormat says what a second
    // is: kTimeCode30 for NTSC projects, kTimeCode25 for PAL. The first failure stops the maps.
    uint32_t SetupPlaylistTMap(const DVDCompileProject* client, CCellManager& cells, unsigned long vtsIndex,
                               const CDVDMapper* mapper, ETimeCodeFormat secondsFormat, const CVobuTable* vobuTable);
    // The summed duration of the cells of the playlist's chapters, in frames of the VOBU table's format.
    void GetPlaylistDuration(const DVDCompileProject* client, const CDVDMapper* mapper, CCellManager& cells,
                             unsigned long vtsIndex, uint16_t playlist, CTimeCode* duration,
                             const CVobuTable* vobuTable);
    // The VOBU (and the title set's cell) that plays at entryTime into the playlist; a time past the
    // title's end lands in the title set's last cell. 0xC1030002 for a title without chapters or a
    // story entry whose marker is not a cell of the track.
    uint32_t GetTmapVobuEntry(const DVDCompileProject* client, const CDVDMapper* mapper, CCellManager& cells,
                              unsigned long vtsIndex, const CTimeCode* entryTime, const CVobuTable* vobuTable,
                              uint16_t playlist, unsigned long& vobuIndex, unsigned long& cellIndex);
    // Time map 1 alone over the whole VOBU table (the per-playlist maps are what a build writes).
    uint32_t SetupTMap(CCellManager* cells, const DVDCompileProject* client, DVDOID trackID, ETimeCodeFormat format,
                       const CVobuTable* vobuTable);
    // A coarse VOBU table from a title set read back: one VOBU per VTS_VOBU_ADMAP entry, 15 frames apart;
    // 0, or 8 when the table refuses an entry (TitleSetTimeMaps::GenerateVobuTable).
    uint32_t GenerateVobuTable(CVobuTable& table);
};
