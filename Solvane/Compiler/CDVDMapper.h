// The numbering of a project for the compiler, decided before anything is compiled: title sets,
// titles (a title set's track and each of its stories), chapters and cells; the disc's menu space
// and command-sequence space (scripts, then pre-scripts, per title set); the program chain numbers
// of the video manager menu (VMGM), of every title set's menus (VTSM) and titles (VTS); and the jump
// targets, each reduced to a kind with numbers and to a 16-bit value a general register can carry.
//
// Indexes are 0-based everywhere; the disc carries them plus 1.
//
//     CDVDMapper mapper;
//     if (const uint32_t status = mapper.BuildMap(project, 1, 0))
//         return status;
//     const uint16_t value = CDVDMapper::EncodeTarget16Value(kind, number, element);
//
// The simulator builds its own mapper (BuildMap(project, 1, 1): no menu or command-sequence space,
// the disc's own order stands in) and uses the 16-bit values, TranslateLocator, GetVTSIndex and
// GetMenuVTSNum.
#pragma once

#include "Compiler/CDVDMenuTransitionMapper.h"
#include "Compiler/CDVDPreScriptMapper.h"
#include "Compiler/CDVDTargetManager.h"
#include "DataObjects/DVDObjectID.h"
#include "DataObjects/adapter/DVDObjectLocator.h"
#include "DataObjects/adapter/DVDStreamSetting.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class DVDCompileProject;

class CDVDMapper {
public:
    static constexpr uint32_t kMaxVTS = 99;
    static constexpr uint32_t kMaxChapters = 99;
    static constexpr uint32_t kMaxCells = 255;

    // Target kinds.
    enum : uint16_t {
        kTargetMenu = 0,
        kTargetTitle = 1,
        kTargetResume = 2,
        kTargetCmdSeq = 3,
        kTargetRelayedCmdSeq = 4,
        kTargetRelayedMenu = 5,
        kTargetExit = 6,
    };
    // The largest indexes the 16-bit value carries without meeting another kind's values.
    static constexpr uint32_t kT16MaxMenus = 1535;   // menu indexes 0-1534
    static constexpr uint32_t kT16MaxCmdSeqs = 2031; // command-sequence indexes 0-2030

    static constexpr uint32_t COMP_NO_CONTENT_ERR = 0xC1030008u;
    static constexpr uint32_t COMP_TOO_MANY_CHAPTERS_ERR = 0xC1030009u;
    static constexpr uint32_t COMP_TOO_MANY_MOVIES_ERR = 0xC103000Bu;
    static constexpr uint32_t COMP_NEEDS_MOVIE = 0xC1030013u;
    static constexpr uint32_t COMP_TOO_MANY_MENUS_ERR = 0xC103000Cu;
    static constexpr uint32_t COMP_PGC_LIMIT_ERR = 0xC1030010u;

    CDVDMapper();
    virtual ~CDVDMapper();
    CDVDMapper(const CDVDMapper&) = delete;
    CDVDMapper& operator=(const CDVDMapper&) = delete;

    virtual void Init();
    // Numbers the project. full = 0 only counts title sets, menus and scripts; skipSort leaves the
    // menu and command-sequence spaces empty. Answers 0 or the first failure.
    virtual uint32_t BuildMap(const DVDCompileProject* dvdObjects, uint8_t full, uint8_t skipSort);

    const DVDCompileProject* Project() const { return mDVDObjects; }

    // ---- Titles, chapters and cells (title arguments are global title indexes) ----
    uint32_t GetNumVTS() const { return mNumVTSs; }
    uint32_t GetNumTitles() const { return mNumTitles; }
    uint32_t GetNumMenus() const { return uint32_t(mSortedMenuIDs.size()); }
    uint32_t GetNumDiskMenus() const { return mNumDiskMenus; }
    uint32_t GetTotalCmdSeqs() const { return mTotalCmdSeqs; }
    int16_t GetVTSIndex(uint16_t title, uint16_t* titleInVTS) const;
    uint16_t GetTitleIndex(uint16_t vts, uint16_t playlist) const;
    uint16_t GetNumPlaylistsInMovie(uint16_t vts) const { return vts < kMaxVTS ? mNumPlaylists[vts] : 0; }
    DVDOID GetTrackIDForVTS(uint8_t vts) const;
    uint16_t GetNumChaptersInVTS(uint16_t vts) const { return vts < kMaxVTS ? mNumChapters[vts] : 0; }
    uint16_t GetNumCellsInVTS(uint16_t vts) const { return vts < kMaxVTS ? mNumCells[vts] : 0; }
    int16_t GetNumChaptersInTitle(uint16_t title) const;
    uint16_t MapChapterIndex(uint16_t title, uint16_t chapter) const;
    uint16_t GetCellFromChapterIndex(uint16_t title, uint16_t chapter) const;
    uint16_t NumCellsInChapter(uint16_t title, uint16_t chapter) const;
    uint64_t GetCellLength(uint16_t vts, uint16_t cell) const;
    uint64_t GetChapterLengthAtCellIndex(uint16_t vts, uint16_t cell) const;
    uint32_t GetVTSNumPTTs(uint16_t vts) const;
    uint32_t GetNumButtonsInTitle(uint16_t title) const;
    // Whether any marker of the title set's track shows buttons.
    bool HasMarkerButtonHighlight(uint16_t vts) const;
    // The title set whose track is the disc's n-th track; 0 when none is.
    uint16_t VTSIndexByTrackIndex(uint16_t trackIndex) const;
    // The title set whose track is the object, or holds it as a story; 0 when none does.
    uint16_t GetTitleIndex(DVDOID trackOrStoryID) const;

    // ---- Menu space ----
    uint32_t GetNumVTSMenus(uint32_t vts) const { return vts < kMaxVTS ? mNumMenus[vts] : 0; }
    uint32_t GetVTSFirstMenuIndex(uint32_t vts) const { return vts < kMaxVTS ? mFirstMenuIndex[vts] : 0; }
    DVDOID GetSortedMenuID(unsigned long index) const;
    uint8_t GetMenuVTSNum(unsigned long index) const;
    int32_t GetSortedMenuIndex(DVDOID menuID) const;
    // Whether the menu space is sorted (else the disc's own order stands in).
    bool CheckMenuSpaceSortOrder() const { return !mSortedMenuIDs.empty(); }
    uint32_t GetVTSMenuIndex(uint32_t index) const;
    uint32_t GetVTSMenuPGC(uint32_t index) const;
    uint32_t GetMenuButtonPGC(uint32_t menuIndex, uint32_t buttonIndex) const;
    bool IsMenu16x9(uint32_t index) const;
    bool IsMenu4x3(uint32_t index) const;
    bool IsMenuLayered(uint32_t index) const;
    uint32_t GetNumButtons(uint32_t index) const;
    bool IsValidTimeoutMenu(uint32_t index) const;
    uint32_t GetVMGMAspecRatio() const;

    // ---- Command-sequence space (scripts, then pre-scripts by their owner's id) ----
    uint32_t GetNumVTSCmdSeqs(uint32_t vts) const { return vts < kMaxVTS ? mNumCmdSeqs[vts] : 0; }
    uint32_t GetNumVTSScripts(uint32_t vts) const { return vts < kMaxVTS ? mNumScripts[vts] : 0; }
    DVDOID GetSortedScriptID(unsigned long index) const;
    int32_t GetSortedCmdSeqIndex(DVDOID objectID) const;
    // The command-sequence index of the disc's n-th script.
    int32_t ScriptIndexToCmdSeqIndex(uint16_t scriptIndex) const;
    uint8_t GetCmdSeqVTSNum(unsigned long index) const;
    uint32_t GetVTSCmdSeqIndex(uint32_t index) const;
    uint32_t GetVTSCmdSeqPGC(uint32_t index) const;
    const CDVDPreScriptMapper& PreScriptMapper() const { return mPreScriptMapper; }

    // ---- VMGM program chains ----
    static uint16_t GetVMGMTitlePGC() { return 0; }
    static uint16_t GetVMGMMovieRelay1PGC() { return 1; }
    static uint16_t GetVMGMMovieRelay2PGC() { return 2; }
    static uint16_t GetVMGMMenuRelay1PGC() { return 3; }
    static uint16_t GetVMGMCmdSeqRelay1PGC() { return 5; }
    static uint16_t GetVMGMT16RouterPGC() { return 7; }
    static uint16_t GetVMGMFirstEndPGC() { return 8; }
    uint32_t GetNumVMGMPGCs() const { return mNumVMGMPGCs; }
    uint16_t GetNumVMGMTargetPGCs() const { return mTargetPGCManager.GetNumTargetPGCs(); }
    void GetVMGMTargetPGC(uint16_t index, uint16_t& kind, uint16_t& number, uint16_t& element) const;
    uint16_t GetVMGMPGCOffset(uint16_t title, uint16_t kind, uint16_t number, uint16_t element,
                              uint16_t systemSetting) const;
    const CDVDTargetManager& TargetManager() const { return mTargetPGCManager; }

    // ---- VTSM program chains of title set v ----
    uint32_t GetNumVTSMPGCs(uint32_t v) const { return v < kMaxVTS ? mNumVTSMPGCs[v] : 0; }
    uint32_t GetVTSFirstMenuPGC(uint32_t v) const { return v < kMaxVTS ? mFirstMenuPGC[v] : 0; }
    uint32_t GetVTSFirstCmdSeqPGC(uint32_t v) const { return v < kMaxVTS ? mFirstCmdSeqPGC[v] : 0; }
    uint32_t GetVTSFirstGoUpPGC(uint32_t v) const { return v < kMaxVTS ? mFirstGoUpPGC[v] : 0; }
    uint32_t GetVTSFirstMenuTransitionPGC(uint32_t v) const { return v < kMaxVTS ? mFirstMenuTransitionPGC[v] : 0; }
    uint32_t GetVTSNumMenuRouterPGCs(uint32_t v) const { return v < kMaxVTS ? mNumMenuRouterPGCs[v] : 0; }
    uint32_t GetVTSNumCmdSeqRouterPGCs(uint32_t v) const { return v < kMaxVTS ? mNumCmdSeqRouterPGCs[v] : 0; }
    uint32_t GetVTSMenuRouterPGC(uint32_t v, uint32_t k) const { return v < kMaxVTS ? mFirstMenuRouterPGC[v] + k : 0; }
    uint32_t GetVTSCmdSeqRouterPGC(uint32_t v, uint32_t k) const
    {
        return v < kMaxVTS ? mFirstCmdSeqRouterPGC[v] + k : 0;
    }
    uint16_t GetNumTitleKeyRouterPGCs(uint32_t v) const { return v < kMaxVTS ? mNumTitleKeyRouterPGCs[v] : 0; }
    uint32_t GetNumVTSHelperPGCs(uint32_t v) const { return v == 0 ? 2 : 1; }
    uint32_t GetVTSResumePGC(uint32_t v) const { return GetRootMenuPGC(v) + GetNumTitleKeyRouterPGCs(v); }
    uint32_t GetVTSFPSetupPGC(uint32_t v) const { return v == 0 ? GetVTSResumePGC(0) + 1 : 0; }
    uint32_t GetRootMenuPGC(uint32_t v) const;
    bool IsSubtitleMenu(uint32_t v) const;
    bool IsAudioMenu(uint32_t v) const;
    bool IsAngleMenu(uint32_t v) const;
    bool IsChapterMenu(uint32_t v) const;
    uint32_t GetSubtitleMenuPGC(uint32_t) const { return 0; }
    uint32_t GetAudioMenuPGC(uint32_t v) const;
    uint32_t GetAngleMenuPGC(uint32_t v) const;
    uint32_t GetChapterMenuPGC(uint32_t v) const;
    // The menu's go-up PGC in its title set's menu domain (0-based); none when the menu has no go-up
    // target (its PGC then links nowhere on the return key).
    std::optional<uint32_t> GetVTSGoUpPGC(uint32_t menuIndex) const;
    bool IsCrossVTSGoUpPGC(uint32_t menuIndex) const;
    uint32_t GetNumMenuTransitions(uint32_t v) const { return v < kMaxVTS ? mNumMenuTransitions[v] : 0; }
    // The PGC of the menu transition of a button, or of a menu's time-out, of title set v; 0 when the
    // source has none.
    uint32_t GetTransitionPGC(DVDOID objectID, uint32_t v) const;
    const CDVDMenuTransitionMapper& TransitionMapper() const { return mMenuTransitionMapper; }
    CDVDMenuTransitionMapper& TransitionMapper() { return mMenuTransitionMapper; }

    // Menu-key commands of a title, and the key routers of a title set.
    uint32_t GetNumTitleKeyCmds(uint16_t title, uint16_t* playlistOut, uint16_t* chapterOut) const;
    uint32_t GetMovieKeyPGCs(uint16_t v, uint32_t* total, uint16_t* playlists, uint16_t* chapters) const;
    // Key routers of one title: 25 commands each, none for a title without key commands.
    uint16_t GetNumTitleKeyRouterPGCsOfTitle(uint16_t title) const
    {
        return uint16_t((GetNumTitleKeyCmds(title, nullptr, nullptr) + 24) / 25);
    }
    // The PGCs in front of title set v's resume PGC, counted afresh from the track's type-menu targets
    // and its titles' key commands (at least one key router), whatever the stored plan says.
    uint32_t GetNumVTSMPGCsBeforeResume(uint32_t v) const
    {
        return GetRootMenuPGC(v) + (v < kMaxVTS ? GetMovieKeyPGCs(uint16_t(v), nullptr, nullptr, nullptr) : 1);
    }

    // ---- VTS domain ----
    uint32_t GetNumPGCsInVTS(uint16_t v) const;
    uint32_t GetTitlePrevPGC(uint16_t v, uint16_t playlist) const;
    uint32_t GetTitleNextPGC(uint16_t v, uint16_t playlist) const;
    bool IsTitlePrevPGC(uint16_t v, uint16_t playlist) const;
    bool IsTitleNextPGC(uint16_t v, uint16_t playlist) const;
    bool IsMultiPGCTitle(uint16_t v, uint16_t playlist) const;

    // ---- Temporary parental PGCs (the list stays empty) ----
    void CreateVMGParentalPGCList() { mVMGParentalPGCList.clear(); }
    uint16_t FindVMGParentalPGC(DVDOID objectID) const;
    uint16_t GetVMGMTmpParentalPGC(uint16_t i) const { return uint16_t(i + mTmpParentalBasePGC); }

    // ---- Targets ----
    // Locator type to target kind and numbers; false for nothing (type 0) or an unknown type.
    bool TranslateLocator(DVDObjectLocator* locator, unsigned short& kind, unsigned short& number,
                          unsigned short& element, unsigned short unused) const;
    // The locator of an object id, sent to its pre-script unless skipPreScript, and renumbered
    // into the mapper's menu and command-sequence spaces.
    DVDObjectLocatorPtr LocateObjectAndMapScript(DVDOID objectID, uint8_t skipPreScript) const;
    bool MapObjectToIndex(DVDOID objectID, uint16_t& kind, uint16_t& number, uint16_t& element,
                          uint8_t skipPreScript) const;
    bool MapObjectToTarget16(DVDOID objectID, uint16_t& value, uint8_t skipPreScript) const;
    static unsigned short EncodeTarget16Value(unsigned short kind, unsigned short number, unsigned short element);
    static void DecodeTarget16Value(unsigned short value, unsigned short& kind, unsigned short& number,
                                    unsigned short& element);
    bool TranslateCrossVTSMTarget(uint16_t vts, uint16_t& relayPGC, uint16_t& kind, uint16_t& number,
                                  uint16_t& element, uint16_t& other) const;
    bool TranslateVMGMToVTSMTarget(uint8_t& vts, uint16_t& kind, uint16_t& number, uint16_t& element) const;
    bool ResolveVTSMTargetID(uint16_t vts, DVDOID objectID, uint16_t* relayPGC, uint16_t& kind, uint16_t& number,
                             uint16_t& element, uint16_t& other) const;
    bool ResolveVTSTargetID(DVDOID objectID, uint16_t* relayPGC, uint16_t& kind, uint16_t& number,
                            uint16_t& element, uint16_t& other) const;

    // Model-reading target queries: 1 with the translated target, 0 when the connection is empty.
    bool GetTitleTarget(uint16_t& kind, uint16_t& number, uint16_t& element, uint16_t& other) const;
    // streams: what the button sets when it runs (read also when it has no target).
    bool GetButtonTarget(DVDOID buttonID, uint16_t& kind, uint16_t& number, uint16_t& element,
                         DVDStreamSettingWord& streams) const;
    bool GetMenuTimeoutTarget(uint32_t menuIndex, uint16_t& kind, uint16_t& number, uint16_t& element,
                              uint16_t& other) const;
    bool GetMenuGoUpTarget(uint32_t menuIndex, uint16_t& kind, uint16_t& number, uint16_t& element,
                           uint16_t& other) const;
    bool GetTitleEndTarget(uint16_t title, uint16_t* relayPGC, uint16_t& kind, uint16_t& number,
                           uint16_t& element, uint16_t& other) const;
    bool GetTitleNextTarget(uint16_t title, uint16_t& kind, uint16_t& number, uint16_t& element,
                            uint16_t& other) const;
    bool GetTitlePrevTarget(uint16_t title, uint16_t& kind, uint16_t& number, uint16_t& element,
                            uint16_t& other) const;
    bool GetChapterEndTarget(uint16_t title, uint16_t chapter, uint16_t& kind, uint16_t& number, uint16_t& element,
                             uint16_t& other) const;
    bool GetFirstPlayTarget(uint16_t& kind, uint16_t& number, uint16_t& element,
                            DVDStreamSettingWord& streams) const;
    bool GetMenuButtonTarget(uint32_t menuIndex, uint32_t buttonIndex, uint16_t& kind, uint16_t& number,
                             uint16_t& element, DVDStreamSettingWord& streams) const;
    bool GetMenuCondJumpTarget(uint32_t menuIndex, uint16_t& kind, uint16_t& number, uint16_t& element) const;
    bool GetTitleCondJumpTarget(uint16_t title, uint16_t& kind, uint16_t& number, uint16_t& element) const;
    // The menu key of a chapter, else of its title; menu 0 when neither has one and the disc has menus.
    bool GetTitleKeyTarget(uint16_t title, uint16_t chapter, uint16_t& kind, uint16_t& number, uint16_t& element,
                           uint16_t& other) const;
    // The track's menu-key targets, with the relay to take from title set vts when relayPGC is given.
    bool GetSubtitleMenuTarget(uint16_t vts, uint16_t* relayPGC, uint16_t& kind, uint16_t& number,
                               uint16_t& element, uint16_t& other) const;
    bool GetAudioMenuTarget(uint16_t vts, uint16_t* relayPGC, uint16_t& kind, uint16_t& number, uint16_t& element,
                            uint16_t& other) const;
    bool GetAngleMenuTarget(uint16_t vts, uint16_t* relayPGC, uint16_t& kind, uint16_t& number, uint16_t& element,
                            uint16_t& other) const;
    bool GetChapterMenuTarget(uint16_t vts, uint16_t* relayPGC, uint16_t& kind, uint16_t& number,
                              uint16_t& element, uint16_t& other) const;
    bool IsTitleCondJumpTargetMissing(uint16_t title) const;
    bool IsMenuCondJumpTargetMissing(uint32_t menuIndex) const;
    // Whether a chapter other than the last ends with a jump other than into the next chapter.
    bool HasCellJumpCmds(uint16_t title) const;
    // The VMGM PGC of the target of a button shown during the movie (0 for a button without target).
    uint16_t GetVMGMMovieButtonPGC(uint16_t vts, uint16_t cellMarkerIndex, uint16_t buttonIndex) const;
    uint16_t GetNumTitleEndCmds(uint16_t title) const;
    uint16_t GetNumTitleEndRouterPGCs(uint16_t title) const { return GetNumTitleEndCmds(title); }
    // Whether the title's next target, or else its previous target, resolves.
    bool IsTitleNextOrPrevTarget(uint16_t title) const;
    bool IsLastChapterEndAction(uint16_t title) const;
    bool IsTitleOnlyLastEndAction(uint16_t title) const;
    int32_t GetEndChapterIndexFromCmdNum(uint16_t title, uint16_t n) const;

    // The index of the first menu or command sequence that the 16-bit value cannot carry (its value
    // would read as another kind), -1 when every one fits.
    int32_t FirstUnreachableMenuIndex() const;
    int32_t FirstUnreachableCmdSeqIndex() const;

    // The first menu or command sequence out of the 16-bit value's reach, by name, for the build's
    // refusal: code 0 when everything is in reach, else COMP_TOO_MANY_MENUS_ERR with the message key
    // "Menu_Beyond_Jump_Reach" or COMP_PGC_LIMIT_ERR with "Command_Sequence_Beyond_Jump_Reach".
    struct JumpReachRefusal {
        uint32_t code = 0;
        const char* messageKey = "";
        QString name;       // the menu's, the script's, or a pre-script slot's owner's
        int32_t index = -1; // its sorted index
    };
    JumpReachRefusal CheckJumpReach() const;
    // The name a message shows for a command sequence: a script's own, or its pre-script's owner's.
    QString GetCmdSeqName(unsigned long index) const;

private:
    uint32_t BuildChapterTables();
    uint32_t BuildMenuSpace();
    uint32_t BuildCmdSeqSpace();
    void BuildVMGMPGCInfo();
    void BuildVTSMPGCInfo();
    // The title's set, its track and its story (0 for playlist 0); false for an unknown title.
    bool TitleObjects(uint16_t title, uint16_t* vts, uint16_t* playlist, DVDOID* track, DVDOID* story) const;
    // The chapters of a title: the story's entries or the track's chapter markers.
    std::vector<DVDOID> TitleChapters(uint16_t title) const;
    DVDOID ChapterEndTargetID(DVDOID chapter, bool isEntry) const;
    bool TranslateObject(DVDOID objectID, uint16_t& kind, uint16_t& number, uint16_t& element) const;
    // The track's subtitle (0), audio (1), angle (2) or chapter (3) menu connection.
    DVDOID MenuKeyConnection(uint32_t v, int which) const;
    bool MenuKeyTargetExists(uint32_t v, int which) const;
    bool GetMenuKeyTarget(int which, uint16_t vts, uint16_t* relayPGC, uint16_t& kind, uint16_t& number,
                          uint16_t& element, uint16_t& other) const;
    DVDOID TitlePreCondition(uint16_t title) const;
    bool TitleHasPrev(uint16_t v) const;
    bool TitleHasNext(uint16_t v) const;

    const DVDCompileProject* mDVDObjects = nullptr;
    uint32_t mNumVTSs = 0;
    DVDOID mVTSTrack[kMaxVTS] = {}; // each title set's track, as BuildMap found it
    uint32_t mNumTitles = 0;
    uint32_t mTotalCmdSeqs = 0;
    uint32_t mNumDiskScripts = 0;
    uint32_t mNumDiskMenus = 0;
    uint32_t mNumVMGMPGCs = 0;

    uint32_t mNumVTSMPGCs[kMaxVTS] = {};
    uint32_t mNumCmdSeqRouterPGCs[kMaxVTS] = {};
    uint32_t mNumMenuRouterPGCs[kMaxVTS] = {};
    uint32_t mFirstMenuPGC[kMaxVTS] = {};
    uint32_t mFirstMenuRouterPGC[kMaxVTS] = {};
    uint32_t mFirstCmdSeqPGC[kMaxVTS] = {};
    uint32_t mFirstGoUpPGC[kMaxVTS] = {};
    uint32_t mFirstMenuTransitionPGC[kMaxVTS] = {};
    uint32_t mFirstCmdSeqRouterPGC[kMaxVTS] = {};
    uint16_t mNumTitleKeyRouterPGCs[kMaxVTS] = {};
    uint32_t mFirstMenuIndex[kMaxVTS] = {};
    uint32_t mFirstCmdSeqIndex[kMaxVTS] = {};
    uint32_t mNumMenus[kMaxVTS] = {};
    uint32_t mNumCmdSeqs[kMaxVTS] = {};
    uint32_t mNumScripts[kMaxVTS] = {};
    uint32_t mNumCrossVTSGoUpPGCs[kMaxVTS] = {};
    uint32_t mNumMenuTransitions[kMaxVTS] = {};
    uint32_t mMenuAspectRatio[kMaxVTS] = {};

    // One more chapter slot than chapters: the first cell of the chapter after the last is noted too.
    uint16_t mChapterFirstCell[kMaxVTS][kMaxChapters + 1] = {};
    uint16_t mCellChapter[kMaxVTS][kMaxCells] = {};
    uint16_t mChapterNumCells[kMaxVTS][kMaxChapters] = {};
    uint64_t mCellLength[kMaxVTS][kMaxCells] = {};
    uint16_t mNumPlaylists[kMaxVTS] = {};
    uint16_t mNumChapters[kMaxVTS] = {};
    uint16_t mNumCells[kMaxVTS] = {};

    std::vector<uint16_t> mMenuPGC;
    std::vector<uint16_t> mMenuButtonPGC;
    std::vector<uint16_t> mMenuGoUpIndex;

    uint16_t mTmpParentalBasePGC = 0;
    std::vector<DVDOID> mVMGParentalPGCList;

    std::vector<DVDOID> mSortedMenuIDs;
    std::vector<uint8_t> mSortedMenuVTS;
    std::vector<DVDOID> mSortedCmdSeqIDs;
    std::vector<uint8_t> mSortedCmdSeqVTS;

    CDVDTargetManager mTargetPGCManager;
    CDVDPreScriptMapper mPreScriptMapper;
    CDVDMenuTransitionMapper mMenuTransitionMapper;
};
