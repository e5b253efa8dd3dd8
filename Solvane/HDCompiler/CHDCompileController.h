// The HD DVD build controller: turns a project into an "HVDVD_TS" folder inside a target folder on a
// build thread of its own. It owns what one build needs (the HD mapper, the VMG and title-set
// information tables, the VOB data cache, the encode checksum tables, the progress plan) and runs
// the steps in a fixed order, stopping at the first failure: free-space test, pre-compile, encode
// and parse, compile and multiplex, link, write, layout file, jacket pictures. Every step reports
// into the build log. The thread, its state, the stop request, the done event, the progress plan
// and the end of the build are the DVD-Video controller's (CompileBuildThread, CompileProgress,
// CDVDCompileMessenger::SendBuildEnd).
//
// One HD build runs at a time: the asset encoder's and parser's reports reach the controller whose
// build runs through a class-wide pointer, so a second controller's start is refused while one runs.
//
//     CHDCompileController controller(project, "/path/to/target", nullptr, rebuildAll);
//     controller.StartBuild(0);
//     ...                         // the main thread serves the log while it waits
//     controller.Stop();          // the build's status code
#pragma once

#include "Compiler/CompileBuildThread.h"
#include "Compiler/CompileProgress.h"
#include "HDCompiler/CHDDVDCompileMessenger.h"
#include "HDCompiler/CHDDVDMapper.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

enum _EAssetProcessState : int32_t;
enum E_HDNavDomain : int32_t;
template <class Kind>
class TNavigationPGCs;
struct HDNavKind;
class CHDPGCI;
class CCompileIntegrity;
class CDVDClass;
class CEncodeCheckSumTable;
class CHDDVDMuxer;
class CHDVobuTable;
class DVDResolutionSpec;
class CStdFile;
class DVDVideoAsset;
class CHDVmgi;
class CHDVobDataCache;
class CHDVtsi;
class FormatterDocument;
class ModalProgressDisplay;

class CHDCompileController : public CHDDVDCompileMessenger {
public:
    enum : uint32_t {
        kStatusIdle = CompileBuildThread::kStatusIdle,
        kStatusRunning = CompileBuildThread::kStatusRunning,
        kStatusFinished = CompileBuildThread::kStatusFinished,
        kStatusCancelled = CompileBuildThread::kStatusCancelled,
        kStatusFailed = CompileBuildThread::kStatusFailed
    };

    static constexpr uint32_t COMP_STARTING_BUILD_N_LOG_MSG = 0x41030005u;
    static constexpr uint32_t COMP_BUILD_CANCELLED_LOG_MSG = 0x41030008u;
    static constexpr uint32_t COMP_GENERAL_ERR = 0xC1030002u;
    static constexpr uint32_t COMP_FILE_ERR = 0xC1030005u;
    static constexpr uint32_t COMP_NO_VIDEO_IN_1ST_TRACK_ERR = 0xC1030016u;
    static constexpr uint32_t COMP_ANGLE_CHAPTER_LIMIT = 0xC1030017u;
    static constexpr uint32_t COMP_VIDEO_NOT_CONTIGUOUS = 0xC103001Au;
    static constexpr uint32_t COMP_NO_VIDEO_ASSET_ERR = 0xC1030027u;
    static constexpr uint32_t COMP_NO_ASSET_IN_CLIP = 0xC1030031u;
    static constexpr uint32_t COMP_INVALID_VIDEO_ASSET = 0xC1030032u;
    static constexpr uint32_t COMP_TOO_MANY_MOVIES_ERR = 0xC103000Bu;
    static constexpr uint32_t COMP_TOO_MANY_MENUS_ERR = 0xC103000Cu;
    static constexpr uint32_t COMP_NEEDS_MOVIE = 0xC1030013u;
    static constexpr uint32_t COMP_EMPTY_VTS_LOG_MSG = 0x41030043u;
    static constexpr uint32_t COMP_URLS_BUT_NO_TEXT_INFO_LOG_MSG = 0x4103002Du;
    static constexpr uint32_t PARSING_ERR = 0xC1070003u;
    // The most titles and disc menus a build takes.
    static constexpr uint32_t kMaxTitles = 99;
    static constexpr uint32_t kMaxDiskMenus = 10000;
    static constexpr uint32_t COMP_INVALID_REGION = 0xC1030024u;
    static constexpr uint32_t COMP_TOO_MANY_CMDS = 0xC1030021u;

    // The domains a stand-in EVO can fill.
    enum : uint32_t { kHDVMGMenuDomain = 0, kHDMenuDomain = 1, kHDTitleDomain = 2 };

    // The project outlives the controller.
    CHDCompileController(DVDCompileProject* project, const QString& targetDir, const GeneralCallStruct* call,
                         uint8_t rebuildAll);
    ~CHDCompileController() override;

    // ---- Life cycle ----
    // Starts the build thread; 0 also when a build ran or runs already on this controller (nothing
    // starts then). 0xC1030002 when no thread could be made, or when another controller's HD build
    // runs (logged).
    uint32_t StartBuild(uint32_t muxRefCon);
    uint32_t BuildThread();
    // Asks a running build to stop; answers whether it had finished already.
    bool SignalStop();
    // Whether a stop would still be taken (not once the build's output is in place).
    bool Stoppable() const { return mRun.Stoppable(); }
    // Stops and waits for the build thread; answers the build's status code.
    uint32_t Stop();
    // Stops and waits; unless the build still runs, back to a controller that has not built.
    uint32_t Reset();

    // ---- Steps (the build thread's, in this order) ----
    uint32_t CheckDiskFreeSpace();
    virtual uint32_t PreCompile();
    virtual uint32_t DoEncodeAndParse();
    virtual uint32_t DoCompileAndMux();
    virtual uint32_t DoLink();
    virtual uint32_t DoWrite();
    virtual uint32_t WriteLayoutInfoFile();
    virtual uint32_t CreateJacketPictures();
    // Prepares HVDVD_TS: removed whole when everything is rebuilt; else emptied but for the title EVOs
    // and title-set menu EVOs while the VOB data cache holds records, and then the title EVOs of every
    // title set the cache does not vouch for go. The folder exists afterwards; 0xC1030005 when not.
    uint32_t CleanVideoTS();
    // mode: -2 everything (and the folder), -1 all but the title and title-set menu EVOs, n (0-98) the
    // title EVOs of title set n+1 and everything that is not an EVO. 0 when the folder is gone;
    // 0xC1030005 when it stays (always for modes other than -2) or an entry cannot be removed.
    uint32_t CleanDirectory(const QString& folder, int8_t mode);
    // The menus of one title set (in sorted order, each through its menu compiler) into the title set's
    // menu EVO, then its menu cell address table, menu VOBU map and menu sector count; a title set
    // without menus gets the stand-in menu EVO and one menu cell. The routers of every title set are
    // installed first; title set 0 also makes the manager's stand-in menu video. 0x41030008 when a stop
    // was asked for between two menus; a compiler's status; a stand-in EVO's failure.
    uint32_t CompileVTSMenus(uint8_t vtsIndex);
    // The manager menu's stand-in EVO "HV000M02.EVO" and the VMG tables that describe it.
    uint32_t GenerateDummyVMGMVideo();

    // ---- Navigation PGCs (the compile step's, CHDCompileControllerNavigation.cpp) ----
    // The first-play PGC: a jump to the first-play target, or through title set 0's setup PGC in every
    // language when the target sets streams. 0 (a project without target only warns).
    uint32_t CompileFirstPlay();
    // The VMGM title PGC's jump and the relays; 0.
    uint32_t CompileTitlePGC();
    uint32_t InstallVMGMRelayPGCs();
    // The assembled scripts of title set v's command-sequence PGCs in every language; 0 or
    // COMP_TOO_MANY_CMDS (logged by the script's name) for a script past a command area's 128 slots.
    uint32_t CompileCmdSeqPGCs(uint8_t vtsIndex);
    // The commands of one script in the PGC's pre (preCommands set) or post area; the number of
    // commands assembled (0 when nothing was installed, above 128 when they do not fit).
    uint32_t InstallNavCmdSequence(CHDPGCI* pgc, uint8_t vtsIndex, uint64_t scriptID, E_HDNavDomain domain,
                                   uint8_t preCommands, uint64_t preScriptTarget);
    // The menu and command-sequence routers of every title set in every language; 0.
    uint32_t InstallVTSRouterPGCs();
    uint32_t CompileTmpParentalPGCs();
    uint32_t CompileVMGMTargetPGCs();
    // The write phase's clearing out of the render folders: the rendered-menu and transition encodes
    // this project's builds wrote that no record of this build's tables names.
    void RemoveUnusedIntermediateFiles();

    // ---- Integrity checks (the pre-compile step's; the per-track ones take a 0-based title-set index) ----
    // The shared checks (Compiler/CompileIntegrity.h) over the HD map; their status codes are
    // CCompileIntegrity's.
    uint32_t CheckPlayerIntegrity();
    uint32_t CheckLanguageIntegrity();
    uint32_t CheckMenuCompileIntegrity();
    uint32_t CheckMovieClipAssets(unsigned long vts);
    uint32_t AdjustMovieCompileIntegrity(unsigned long vts);
    uint32_t CheckMovieCompileIntegrity(unsigned long vts);
    uint32_t CheckMovieMinimumMarkerDistance(unsigned long vts);
    uint32_t CheckMovieAudioIntegrity(unsigned long vts);
    // Keeps the encoded slide transitions of the title set's movie from the write phase's clearing out.
    uint32_t ExemptTransitionEncodedFiles(unsigned long vts);

    // ---- Movies ----
    // Every title set's title EVO (multiplexed, reused from the build cache, or the stand-in still), its
    // information tables from the VOBU table, then the title search pointers. 0 also after a stop (the
    // build ends as cancelled); a title set whose tables fail to compile ends the step with that failure
    // once every title set has been through.
    uint32_t CompileMovieStreams();
    // One title set's track: the stand-in menu EVO for a set without menus, then the title EVO reused
    // when the cache vouches for it, else its old title EVOs removed and the track multiplexed.
    uint32_t MuxEntireMovie(const QString& folder, CHDVobuTable& table, unsigned long vts, uint16_t& firstVOBID);
    // Multiplexes the track into "HVnnnT01.EVO" (nnn from evoNumber, or vts when it is negative) on the
    // engine's thread while this thread polls every 100 ms, reports progress and feeds the subtitles. A
    // stop request stops the engine and answers 0 once it has ended.
    uint32_t MuxMovie(const QString& folder, CHDVobuTable& table, unsigned long vts, uint16_t& firstVOBID,
                      uint64_t startOffset, uint8_t spOffset, int16_t evoNumber);
    // The angles as virtual video assets and per chapter its first frame, second-angle presence,
    // highlights and user operations. Failures are thrown (CStdException); the caption parser is unused.
    uint32_t AttachMovieVideoToMuxer(CHDDVDMuxer* muxer, uint16_t vts, class CHDCloseCaptionParser* ccParser);
    // Copies the stand-in still of title set v's resolution into folder as the domain's EVO and fills the
    // table to match it. COMP_FILE_ERR, naming the resource, when the resource is missing or not of the
    // length the table describes; the EVO is then not written.
    uint32_t GenerateDummyVOB(const QString& folder, uint32_t v, uint32_t domain, const DVDResolutionSpec* spec,
                              CHDVobuTable* table);
    // "HV000M02.EVO" for the manager menus, else "HVnnnM01.EVO" or "HVnnnT01.EVO" (nnn = titleSet + 1).
    static QString DummyEVOName(uint32_t domain, uint32_t titleSet);
    // Feeds the highlight record of cell cellIndex of title set vts's track (with an empty PCI and GCI
    // record, keyed by the cell's number) when its marker shows buttons over a subtitle clip; usesVMGMJump
    // is set when a button's command calls the manager menus. 0, or 0xC103000A (nothing fed) for more
    // buttons than the track's aspect leaves room for.
    uint32_t InsertMovieHighlightInfo(CHDDVDMuxer* muxer, uint16_t vts, uint16_t cellIndex, uint8_t& usesVMGMJump);
    // One colour set in HD order (HDMovieHighlight::ConvertColorSet); 1.
    static uint32_t ConvertToHDColorSet(const uint8_t* colorSet, uint8_t* hdColorSet);

    // ---- The layout file (CHDCompileControllerLayout.cpp) ----
    static constexpr uint32_t COMP_WRITING_LAYOUT_INFO_LOG_MSG = 0x4103001Du;
    static constexpr uint32_t COMP_PROJ_TOO_LARGE_LOG_MSG = 0x4103003Fu;
    static constexpr uint32_t GENERAL_ERR = 0xC10C0003u;
    // Warns (0x4103003F) when the built volume does not fit the disc or the recordable medium.
    void CheckLayoutVolumeFits(FormatterDocument& document);
    // The layer-break candidates with the bytes at each ("VEZIDumpLayerBreakInfo").
    void DumpLayerBreakInfo(FormatterDocument* document, FILE* out = stdout);

    // One jacket picture size as a one-picture program stream in "JACKET_P" (see CreateJacketPictures).
    uint32_t MuxJacketPicture(DVDOID picture, const QString& fileName, uint16_t width, uint16_t height);

    // ---- Progress ----
    // The weighted plan of the build; called once, by the pre-compile step. Returns 0.
    uint32_t SetupProgressManager();
    // Moves the progress display; 0x41030008 while a stop is pending, else 0.
    uint32_t UpdateProgessDlg(EProgressPhaseType phase, DVDOID objectID, uint32_t progress, uint32_t index);
    static uint32_t ExtProgessUpdate(GeneralCallStruct* call);
    static int16_t ExtEncodeProgressUpdate(_EAssetProcessState state, float percent);
    // A call record that reports to this controller (for the menu compilers and the multiplexer).
    GeneralCallStruct ProgressCallStruct();

    // The controller whose build runs, else the one constructed last.
    static CHDCompileController* compileControllerPtr();

    // ---- State ----
    uint32_t Status() const { return mRun.Status(); }
    uint32_t ErrorCode() const { return mErrorCode; }
    bool IsFinished() const { return mRun.IsFinished(); }
    bool WaitFinished(double seconds) { return mRun.WaitFinished(seconds); }
    void SetEndNotice(std::function<void()> notice) { mRun.SetEndNotice(std::move(notice)); }
    bool StopRequested() const { return mRun.StopRequested(); }
    bool IsPrecompiled() const { return mIsPrecompiled; }
    const QString& TargetDir() const { return mTargetDir; }
    const QString& HDVideoFolder() const { return mHDVideoFolder; }
    const char* TargetDirPath() const { return mTargetPath; }
    uint32_t MuxRefCon() const { return mMuxRefCon; }
    bool RebuildAll() const { return mRebuildAll; }
    bool FixMarkers() const { return mFixMarkers; }
    FormatterDocument* FormatterDoc() const { return mFormatterDocument; }
    CHDDVDMapper& Mapper() { return mMapper; }
    CHDVmgi& Vmgi() { return *mVmgi; }
    CHDVobDataCache& VobDataCache() { return *mVobDataCache; }
    CEncodeCheckSumTable& MenuCheckSums() { return *mMenuCheckSums; }
    CEncodeCheckSumTable& TransitionCheckSums() { return *mTransitionCheckSums; }
    CDVDProgressManager& ProgressManager() { return mProgress->Manager(); }

    void SetProgressSheet(ModalProgressDisplay* sheet) { mProgress->SetDisplay(sheet); }
    void SetFormatterDoc(FormatterDocument* doc) { mFormatterDocument = doc; }
    void SetFixMarkers(bool fix) { mFixMarkers = fix; }

protected:
    // Hooks for tests: the build thread has started (before its first stop test); the volume's
    // free bytes.
    virtual void BuildThreadStarted() {}
    virtual uint64_t DiskFreeBytes(const char* path) const;
    // Where the stand-in still EVOs are read from: the Solvane bundle's resources.
    virtual QString DummyResourceFolder() const;
    // Writes the table into HVDVD_TS under both names, each through a temporary file; the first
    // failure names its file.
    uint32_t WriteInformationFiles(const QString& ifoName, const QString& bupName, CDVDClass& table);

    CHDDVDMapper mMapper;
    std::unique_ptr<CHDVmgi> mVmgi;
    std::vector<std::unique_ptr<CHDVtsi>> mVtsi; // one per title set, made by the pre-compile step
    std::unique_ptr<CHDVobDataCache> mVobDataCache;
    std::unique_ptr<CEncodeCheckSumTable> mMenuCheckSums;
    std::unique_ptr<CEncodeCheckSumTable> mTransitionCheckSums;
    bool mIsPrecompiled = false;
    bool mNeedsEncode = false;
    bool mNeedsParse = false;

private:
    CCompileIntegrity Integrity();
    // The navigation PGC builder over this build's VMG and title-set tables.
    TNavigationPGCs<HDNavKind> Navigation();
    // One title-set table per title set of the map, reporting to this controller: the pre-compile step
    // makes them; the later steps make only those missing (the tables made before are kept).
    void MakeTitleSetTables();
    // The engine run of one jacket picture's parsed still into the open file.
    uint32_t MuxJacketStill(const std::shared_ptr<DVDVideoAsset>& still, CStdFile& file, bool& stopped);
    // Claims the one HD build slot for this controller; false when another controller's build holds it.
    bool ClaimBuildSlot();
    void ReleaseBuildSlot();

    QString mTargetDir;
    QString mHDVideoFolder;
    char mTargetPath[256] = {};
    bool mRebuildAll = false;
    bool mFixMarkers = false;
    bool mMadeTarget = false;
    // Held from after the free-space test to the build's end: one build at a time per output folder.
    OutputFolder::BuildLock mFolderLock;
    uint32_t mMuxRefCon = 0;
    // How long the movie compile waits for an asset another thread still parses.
    static constexpr std::chrono::milliseconds kParseWaitLimit = std::chrono::minutes(10);
    FormatterDocument* mFormatterDocument = nullptr;
    std::unique_ptr<CompileProgress> mProgress; // the plan and the reports to the progress display
    CompileBuildThread mRun;                    // the build state, the stop request and the done event

    static std::atomic<CHDCompileController*> sNewestController;
    static std::atomic<CHDCompileController*> sBuildingController;
};
