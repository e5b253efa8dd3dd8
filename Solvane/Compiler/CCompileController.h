// The build controller: turns a project into a VIDEO_TS folder on a build thread of its own. It owns
// what one build needs (the mapper, the progress items) and runs the steps in a fixed order, stopping
// at the first failure: free-space test, pre-compile (numbering, limits, progress items, parsing,
// folder preparation), encode and parse, compile and multiplex, link, write of the IFO and BUP
// files, layout file, jacket pictures. Every step reports numbered messages into the build log.
//
//     CCompileController controller(project, "/path/to/target", nullptr, 0, rebuildAll);
//     controller.StartBuild(0);
//     ...                         // the main thread serves the log while it waits
//     controller.Stop();          // the build's status code
#pragma once

#include "Compiler/CDVDCompileMessenger.h"
#include "Compiler/CDVDMapper.h"
#include "Compiler/CEncodeCheckSum.h"
#include "Compiler/CompileIntegrity.h"
#include "Compiler/JacketPictures.h"
#include "Compiler/SlideClips.h"
#include "Compiler/DVDCompileProject.h"
#include "Compiler/CompileBuildThread.h"
#include "Compiler/CompileProgress.h"
#include "Support/CDVDProgressManager.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <cstdio>
#include <vector>

class CTxtDtMg;
struct CBuildTables;
class CDVDClass;
class CVmgi;
class CDVDMuxer;
class CCloseCaptionParser;
class CStdFile;
class DVDVideoAsset;
class CVobDataCache;
class CVobuTable;
class DVDAsset;
class DVDVirtualVideoAsset;
class CVtsi;
class CTxtDtTitleUnit;
class FormatterDocument;
class ModalProgressDisplay;

class CCompileController : public CDVDCompileMessenger {
public:
    // mStatus values.
    enum : uint32_t {
        kStatusIdle = CompileBuildThread::kStatusIdle,
        kStatusRunning = CompileBuildThread::kStatusRunning,
        kStatusFinished = CompileBuildThread::kStatusFinished,
        kStatusCancelled = CompileBuildThread::kStatusCancelled,
        kStatusFailed = CompileBuildThread::kStatusFailed
    };

    // Status codes this class produces.
    static constexpr uint32_t COMP_STARTING_BUILD_N_LOG_MSG = 0x41030005u;
    static constexpr uint32_t COMP_BUILD_SUCCESSFUL_LOG_MSG = 0x41030007u;
    static constexpr uint32_t COMP_BUILD_CANCELLED_LOG_MSG = 0x41030008u;
    static constexpr uint32_t COMP_PARSING_LOG_MSG = 0x41030011u;
    static constexpr uint32_t COMP_URLS_BUT_NO_TEXT_INFO_LOG_MSG = 0x4103002Du;
    static constexpr uint32_t COMP_MACROVISION_LOG_MSG = 0x4103003Au;
    static constexpr uint32_t COMP_GENERAL_ERR = 0xC1030002u;
    static constexpr uint32_t COMP_FILE_ERR = 0xC1030005u;
    static constexpr uint32_t COMP_TOO_MANY_MOVIES_ERR = 0xC103000Bu;
    static constexpr uint32_t COMP_TOO_MANY_MENUS_ERR = 0xC103000Cu;
    static constexpr uint32_t COMP_NEEDS_MOVIE = 0xC1030013u;
    static constexpr uint32_t COMP_NO_DISK_SPACE = 0xC1030025u;
    static constexpr uint32_t PARSING_ERR = 0xC1070003u;
    static constexpr uint32_t ENCODER_PROTECTED_ERROR = 0xC10200A8u;
    // Integrity checks.
    static constexpr uint32_t COMP_AUDIO_NOT_COMPATIBLE = CCompileIntegrity::COMP_AUDIO_NOT_COMPATIBLE;
    static constexpr uint32_t COMP_MENU_INCOMPATIBLE_LOG_MSG = CCompileIntegrity::COMP_MENU_INCOMPATIBLE_LOG_MSG;
    static constexpr uint32_t COMP_EMPTY_VTS_LOG_MSG = 0x41030043u;
    static constexpr uint32_t COMP_ANGLE_CHAPTER_LIMIT = CCompileIntegrity::COMP_ANGLE_CHAPTER_LIMIT;
    static constexpr uint32_t COMP_NO_VIDEO_ASSET_ERR = 0xC1030027u;
    static constexpr uint32_t COMP_MENU_VTS_MISMATCH = CCompileIntegrity::COMP_MENU_VTS_MISMATCH;
    static constexpr uint32_t COMP_DUPLICATE_LANGUAGES_ERR = CCompileIntegrity::COMP_DUPLICATE_LANGUAGES_ERR;
    static constexpr uint32_t COMP_NO_ASSET_IN_CLIP = CCompileIntegrity::COMP_NO_ASSET_IN_CLIP;
    static constexpr uint32_t COMP_INVALID_MIXANGLE_MARKER_POS = CCompileIntegrity::COMP_INVALID_MIXANGLE_MARKER_POS;
    static constexpr uint32_t COMP_PGC_LIMIT_ERR = 0xC1030010u;

    // The project outlives the controller. The fourth argument is not read.
    CCompileController(DVDCompileProject* project, const QString& targetDir, const GeneralCallStruct* call,
                       uint8_t unused, uint8_t rebuildAll);
    ~CCompileController() override;

    // ---- Life cycle ----
    // Starts the build thread; 0 also when a build ran or runs already (nothing starts then),
    // 0xC1030002 when no thread could be made.
    uint32_t StartBuild(uint32_t buildOption);
    uint32_t BuildThread();
    // The same steps on the calling thread, without stop tests.
    uint32_t DoBuild(uint8_t writeLayoutFile);
    // Asks a running build to stop; answers whether it had finished already.
    bool SignalStop();
    // Whether a stop would still be taken (not once the build's output is in place).
    bool Stoppable() const { return mRun.Stoppable(); }
    // Stops and waits for the build thread; answers the build's status code.
    uint32_t Stop();
    void StopThread();
    uint32_t Reset();

    // ---- Steps ----
    uint32_t PreCompile();
    uint32_t DoEncodeAndParse();
    uint32_t DoCompileAndMux();
    uint32_t DoLink();
    uint32_t DoWrite();
    uint32_t WriteLayoutInfoFile(const char* path);
    uint32_t CreateJacketPictures();
    uint32_t RemoveUnusedDataFromProject() { return 0; }

    // ---- Integrity checks (before anything is compiled; the per-track ones take a title-set index) ----
    uint32_t CheckPlayerIntegrity();
    // Refuses menus and command sequences whose indexes the 16-bit jump-target value cannot carry:
    // logs the first one by name, then answers 0xC103000C (menus) or 0xC1030010 (command sequences).
    uint32_t CheckJumpTargetIntegrity();
    uint32_t CheckLanguageIntegrity();
    uint32_t CheckMenuCompileIntegrity();
    uint32_t CheckMovieClipAssets(unsigned long vts);
    // Moves chapter markers to GOP starts and deletes illegal ones when fixing; else reports them.
    uint32_t AdjustMovieCompileIntegrity(unsigned long vts);
    uint32_t CheckMovieCompileIntegrity(unsigned long vts);
    uint32_t CheckMovieMinimumMarkerDistance(unsigned long vts);
    uint32_t CheckMovieAudioIntegrity(unsigned long vts);
    // The track checks of every title set, or the empty-title-set warning.
    uint32_t CheckTitleSetIntegrity();
    // Refuses a title whose subtitles cannot reach the player in time beside its video and audio at
    // the rates the encode is set to (Compiler/TitleRateCheck.h): logs what is due by when, what it
    // needs and the video rate that would fit, then answers MCA_MUX_BITRATE_TOO_HIGH (angles) or
    // MUX_BITRATE_TOO_HIGH. Before anything is encoded.
    uint32_t CheckTitleDataRates();

    // ---- Target folder ----
    // Settles the disc's size (recomputed from its parts) before comparing it with the space the
    // target volume has, so that the same disc on the same volume gets the same answer every time.
    uint32_t CheckDiskFreeSpace();
    // Removes JACKET_P (not while staging: the earlier build's pictures stay until the new build
    // replaces it), recreates an empty AUDIO_TS, then cleans VIDEO_TS.
    uint32_t PrepareTargetFolders();
    uint32_t CleanVideoTS();
    uint32_t CleanDirectory(const QString& path, int8_t mode);

    // ---- Staged output ----
    // A build writes its VIDEO_TS beside the earlier one, in "VIDEO_TS.building", which starts with
    // links to the earlier build's files (what the build may reuse; a file it rewrites gets a new
    // inode, see CStdFile). Only a build whose information files are all written replaces the
    // earlier VIDEO_TS (and its JACKET_P); a failed or cancelled build removes what it wrote and
    // leaves the earlier build as it was. While staging, VideoTSPath() is the staging folder.
    // The output folder's build lock, taken after the free-space test (which may make the folder)
    // and before anything is written; released once the build has ended.
    uint32_t LockTargetFolder();
    uint32_t BeginStagedOutput();
    uint32_t CommitStagedOutput();
    void DiscardStagedOutput();
    bool IsStaging() const { return mStaging; }
    const QString& FinalVideoTSPath() const { return mFinalVideoTSPath; }

    // ---- Progress ----
    uint32_t SetupProgressManager();
    uint32_t UpdateProgessDlg(EProgressPhaseType phase, DVDOID objectID, uint32_t progress, uint32_t index);
    static uint32_t ExtProgessUpdate(GeneralCallStruct* call);
    static int16_t ExtEncodeProgressUpdate(_EAssetProcessState state, float percent);
    // A call record that reports to this controller (for the menu compilers and generators).
    GeneralCallStruct ProgressCallStruct();

    // ---- State ----
    uint32_t Status() const { return mRun.Status(); }
    uint32_t ErrorCode() const { return mErrorCode; }
    bool IsFinished() const { return mRun.IsFinished(); }
    bool WaitFinished(double seconds) { return mRun.WaitFinished(seconds); }
    void SetEndNotice(std::function<void()> notice) { mRun.SetEndNotice(std::move(notice)); }
    bool StopRequested() const { return mRun.StopRequested(); }
    bool IsPrecompiled() const { return mIsPrecompiled; }
    const QString& TargetDir() const { return mTargetDir; }
    const QString& VideoTSPath() const { return mVideoTSPath; }
    const char* TargetDirPath() const { return mTargetDirPath; }
    const CDVDMapper& Mapper() const { return mDVDMapper; }
    CDVDProgressManager& ProgressManager() { return mProgress->Manager(); }

    void SetProgressSheet(ModalProgressDisplay* sheet) { mProgress->SetDisplay(sheet); }
    void SetFormatterDoc(FormatterDocument* doc) { mFormatterDoc = doc; }
    void SetFixMarkers(bool fix) { mFixMarkers = fix; }

    // The controller constructed last; the encode and parse callback reports to it.
    static CCompileController* compileControllerPtr();

    // ---- Text data ----
    // Fills the disc's text data: names per language and the web links. Fails only with 0xC1030002,
    // after logging the item or the language unit that the 16-bit text addresses cannot carry.
    uint32_t SetupDVDTextData(CTxtDtMg& txtDtMg);
    // Appends one web-link item (a: title set, b: title or menu PGC number, c: chapter); nothing when
    // b is 0 or there is no URL.
    uint32_t AddLintrelItemURL(CTxtDtTitleUnit* unit, const char* url, bool isMenu, unsigned short a,
                               unsigned short b, unsigned short c);

    // ---- Stand-in VOBs and jacket pictures (CCompileControllerJacket.cpp) ----
    static constexpr uint32_t COMP_WRITING_N_LOG_MSG = 0x41030016u;
    static constexpr uint32_t COMP_JACKET_FOLDER = JacketPictures::COMP_JACKET_FOLDER;
    static constexpr uint32_t COMP_JACKET_SMALL = JacketPictures::COMP_JACKET_SMALL;
    static constexpr uint32_t COMP_JACKET_MEDIUM = JacketPictures::COMP_JACKET_MEDIUM;
    static constexpr uint32_t COMP_JACKET_LARGE = JacketPictures::COMP_JACKET_LARGE;
    static constexpr uint32_t COMP_MENU_STILL_ERR = JacketPictures::COMP_MENU_STILL_ERR;
    // Copies the still resource of the project's TV system into folder as the VOB of the domain
    // (0 manager menus, 1 title-set menus, 2 titles) of title set index + 1; 0 or COMP_FILE_ERR.
    uint32_t GenerateDummyVOB(const QString& folder, unsigned long titleSetIndex, uint32_t domain);
    // Writes "VIDEO_TS.VOB" from the still resource and describes it in the manager's tables.
    uint32_t GenerateDummyVMGMVideo(CVmgi& vmgi);
    // One jacket picture size as a one-picture program stream in "JACKET_P".
    uint32_t MuxJacketPicture(DVDOID picture, const QString& fileName, unsigned short width, unsigned short height);
    // The engine run of one jacket picture's parsed still into the open file.
    uint32_t MuxJacketStill(const std::shared_ptr<DVDVideoAsset>& still, CStdFile& file, bool& stopped);
    JacketPictures::Host JacketHost();
    // ---- Buttons over a track's video (CCompileControllerMovieHighlight.cpp) ----
    // Feeds the multiplexer the highlight record of cell cellIndex of title set vts's track when its
    // marker carries buttons shown by a subtitle; 1 when a button calls a manager menu PGC, else 0.
    uint32_t InsertMovieHighlightInfo(CDVDMuxer* muxer, unsigned short vts, unsigned short cellIndex);

protected:
    // Hooks for tests: the build thread has started (before its first stop test); the volume's
    // free bytes.
    virtual void BuildThreadStarted() {}
    virtual uint64_t DiskFreeBytes(const char* path) const;
    // The end of a build: logs the outcome and answers the final status.
    uint32_t FinishBuild();
    // Logs the named text-data limit and answers the build's failure.
    uint32_t RefuseTextData(const char* key, const QString& name);

private:
    void InitMembers();
    // The shared checks over this build's project, map and marker repair choice.
    CCompileIntegrity Integrity();

    CDVDMapper mDVDMapper;
    QString mTargetDir;
    QString mVideoTSPath;
    QString mFinalVideoTSPath;
    bool mStaging = false;
    bool mMadeTarget = false;
    OutputFolder::BuildLock mFolderLock;
    bool mMadeAudioTS = false;
    char mTargetDirPath[256] = {};
    bool mIsPrecompiled = false;
    uint8_t mRebuildAll = 0;
    bool mFixMarkers = false;
    bool mNeedsEncode = false;
    bool mNeedsParse = false;
    uint32_t mBuildOption = 0;
    CompileBuildThread mRun; // the build state, the stop request and the done event
    FormatterDocument* mFormatterDoc = nullptr;
    std::unique_ptr<CompileProgress> mProgress; // the plan and the reports to the progress sheet

    static std::atomic<CCompileController*> sCompileControllerPtr;

    // ---- Information tables of the build (CCompileControllerLink.cpp) ----
public:
    // The video manager and title-set tables of this build; made on first use.
    CBuildTables& BuildTables();
    // The video manager information and the navigation PGCs: the VMGI_MAT fields, the parental table,
    // the menu language units of the video manager and of every title set, the first-play, title,
    // relay, router, target and command-sequence PGCs. Runs once; the link step runs it when the
    // compile step has not.
    uint32_t CompileNavigationTables();

private:
    struct BuildTablesDeleter {
        void operator()(CBuildTables* tables) const;
    };
    // Title sets whose compile did not run get the one-cell still title of a title set without a
    // track and its stand-in VOB, so that every IFO is complete and every address it gives is on the
    // disc; the title search pointers follow the title sets' sizes.
    uint32_t SetupStandInTitles();
    uint32_t SetupTitleSearchPointers();
    // Writes one table through "<name>.tmp" and a rename into VIDEO_TS.
    uint32_t WriteInformationFile(const QString& name, CDVDClass& table);
    std::unique_ptr<CBuildTables, BuildTablesDeleter> mBuildTables;
public:
    // ---- The layout file ----
    static constexpr uint32_t COMP_WRITING_LAYOUT_INFO_LOG_MSG = 0x4103001Du;
    static constexpr uint32_t COMP_PROJ_TOO_LARGE_LOG_MSG = 0x4103003Fu;
    static constexpr uint32_t GENERAL_ERR = 0xC10C0003u;
    // One title set as the layout step sees it: its information and the track it plays (0: menus only).
    struct LayoutTitleSet {
        CVtsi* vtsi = nullptr;
        DVDOID track = 0;
    };
    // Adds every cell start of every title as a layer-break candidate, the first flagged marker as
    // the default, each with the seamless flags to clear. Block numbers count from VIDEO_TS.IFO's
    // first sector; vmgLastSector is the VMG's last sector.
    static void AddLayerbreakCandidates(FormatterDocument& document, const DVDCompileProject& project,
                                        uint32_t vmgLastSector, const std::vector<LayoutTitleSet>& titleSets);
    // Warns (0x4103003F) when the built volume does not fit the disc or the recordable medium.
    void CheckLayoutVolumeFits(FormatterDocument& document);
    void DumpLayerBreakInfo(FormatterDocument* document, FILE* out = stdout);
public:
    // ---- The menus of a title set (CDVDMenuCompilerVTS.cpp) ----
    // Compiles every menu of title set vtsIndex into its menu PGCs and menu VOB and finishes the
    // set's menu cell and VOBU address tables. Call once per title set, index 0 first, after the
    // navigation tables; 0 or the first failure.
    uint32_t CompileVTSMenus(unsigned char vtsIndex);

    // ---- The movies (CCompileControllerMovie.cpp) ----
    static constexpr uint32_t COMP_VTS_N_LOG_MSG = 0x4103000Du;
    static constexpr uint32_t COMP_MUXING_N_LOG_MSG = 0x41030014u;
    static constexpr uint32_t COMP_DONE_LOG_MSG = 0x41030015u;
    static constexpr uint32_t COMP_MOVIE_NON_EXISTENT_LOG_MSG = 0x41030022u;
    static constexpr uint32_t COMP_PREPARING_SUBTITLES = 0x4103002Cu;
    static constexpr uint32_t COMP_FIELD_REVERSAL_LOG_MSG = 0x4103003Bu;
    static constexpr uint32_t COMP_MUXING_SKIPPED_LOG_MSG = 0x4103003Cu;
    static constexpr uint32_t COMP_CC_PARTIAL_OB_LOG_MSG = 0x4103003Du;
    static constexpr uint32_t COMP_NO_ALT_PRECON_TARGET_LOG_MSG = 0x41030042u;
    static constexpr uint32_t COMP_NO_VIDEO_IN_1ST_TRACK_ERR = 0xC1030016u;
    static constexpr uint32_t COMP_VIDEO_NOT_CONTIGUOUS = 0xC103001Au;
    static constexpr uint32_t COMP_INVALID_VIDEO_ASSET = 0xC1030032u;
    static constexpr uint32_t COMP_VIDEO_FORMAT_MISMATCH = 0xC1030020u;
    // MPEG video whose aspect ratio is not its track's (a source replaced by one of the other shape).
    static constexpr uint32_t COMP_VIDEO_SHAPE_MISMATCH = 0xC1030050u;
    // Every title set's title VOBs (multiplexed, reused from the cache, or the stand-in still), its
    // information tables from the VOBU table, and the title search pointers. 0 also after a cancel.
    uint32_t CompileMovieStreams();
    // One title set's track: reused when the cache vouches for its VOBs, else cleaned and multiplexed.
    uint32_t MuxEntireMovie(const QString& videoTSPath, CVobuTable& vobuTable, unsigned long vts,
                            unsigned short& firstVOBID);
    // Multiplexes the track into "VTS_nn_1.VOB" (nn from fileNumber, or vts when it is negative) on
    // the multiplexer's thread while this thread polls, reports progress and feeds subtitles; the
    // parts of checksumBeside are folded while the multiplexer runs (some may be left for the caller).
    uint32_t MuxMovie(const QString& videoTSPath, CVobuTable& vobuTable, unsigned long vts, unsigned short& firstVOBID,
                      unsigned long long startOffset, unsigned char cellNumberOffset, short fileNumber,
                      DVDCompileProject::TrackCheckSumSteps* checksumBeside = nullptr);
    // The angles as virtual video assets, the captions, and per cell its boundary, second-angle
    // presence, highlights, copy protection and user operations. Failures are thrown (CStdException).
    uint32_t AttachMovieVideoToMuxer(CDVDMuxer* muxer, unsigned short vts, CCloseCaptionParser* ccParser);
    // The build cache of title VOBs in VIDEO_TS, read on first use.
    CVobDataCache& VobDataCache();

protected:
    // The menus of title set vts: the menu compiler's CompileVTSMenus is called from here.
    virtual uint32_t CompileTitleSetMenus(unsigned long vts);

private:
    // Waits until the asset is parsed; the stop flag or the wait limit ends the wait with a status.
    uint32_t WaitForAssetParse(DVDAsset& asset);
    struct VobDataCacheDeleter {
        void operator()(CVobDataCache* cache) const;
    };
    std::unique_ptr<CVobDataCache, VobDataCacheDeleter> mVobDataCache;
    // How long the build waits for one asset's parse before it gives up.
    static constexpr std::chrono::milliseconds kParseWaitLimit = std::chrono::minutes(10);
    // The angles of the movie being multiplexed; they outlive its multiplexer.
    std::vector<std::shared_ptr<DVDVirtualVideoAsset>> mMovieVideoAssets;
public:
    // ---- Slides in a track: pictures placed as stills ----
    // The project, the stop request, the parse-wait limit, the multiplexer and the transition generator
    // of this controller, for the shared slide code (SlideClips::Append); made once per movie.
    SlideClips::Host SlideHost(CDVDMuxer* muxer);

public:
    // ---- Encodes of rendered menus and transitions ----
    // The render files this build uses; what they do not name goes from the render folders after the
    // tables are written. Made with the controller, kept for its life.
    class CEncodeCheckSumTable& MenuCheckSums() const { return *mMenuCheckSums; }
    class CEncodeCheckSumTable& TransitionCheckSums() const { return *mTransitionCheckSums; }
    // A title set whose title VOB comes from the build cache still uses its slides' transition files:
    // they are recorded in the table without rendering. 0, or COMP_NO_ASSET_IN_CLIP.
    uint32_t ExemptTransitionEncodedFiles(unsigned long vts);

private:
    std::unique_ptr<class CEncodeCheckSumTable> mMenuCheckSums;
    std::unique_ptr<class CEncodeCheckSumTable> mTransitionCheckSums;
    // The render folders lose the encodes no table names.
    void RemoveUnusedIntermediateFiles();
};
