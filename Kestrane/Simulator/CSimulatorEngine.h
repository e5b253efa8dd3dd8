// CSimulatorEngine: the simulated DVD player. It keeps the register file and its rows, runs the
// project's navigation scripts one command per tick on the script interpreter, reports every step
// to the simulator log and tells its delegate (the simulator window) what it does.
//
//   CSimulatorEngine engine(project);
//   engine.InitWithDelegate(&window);
//   engine.SetRegisterInfoArray(rows);           // SPRM rows in order, then one row per GPRM cell
//   engine.OnStartAtObject(scriptID);             // or OnFirstPlay()
//   every 0.03 s: engine.OnTimer();
//
// Time comes from a SimulatorClock (the steady clock unless one is given); the keep-awake call goes
// to a SimulatorActivity (the session's screen saver unless one is given). The owner (the simulator
// interface) creates, ticks and deletes it; main thread only.
#pragma once

#include "DataObjects/DVDObjectID.h"
#include "Simulator/CSimulatorEngineDelegate.h"
#include "Simulator/SimulatorViews.h"

#include <QHash>
#include <QList>
#include <QString>
#include <cstdint>
#include <initializer_list>
#include <memory>

class CDVDMapper;
class CNavRegisters;
class CScriptSimulator;
class DVDProject;
class DVDCompileProject;
class DVDProjectCompileSource;
class SimulatorActivity;
class SimulatorClock;
class SimulatorLog;
class SimulatorRegisterCell;

class CSimulatorEngine {
public:
    // Status codes of the engine's operations (no caller acts on them).
    static constexpr uint32_t kStatusBadArgument = 0xC10C0004u;
    static constexpr uint32_t kStatusNoCommands = 0xC1010001u;
    static constexpr uint32_t kStatusInvalidTarget = 0xC10C0006u;
    static constexpr uint32_t kStatusIncompleteTarget = 0xC1030023u;
    // Seconds of playback between two keep-awake calls.
    static constexpr double kActivityInterval = 29.0;

    using RegisterRows = QList<std::shared_ptr<SimulatorRegisterCell>>;

    explicit CSimulatorEngine(std::shared_ptr<DVDProject> project, std::shared_ptr<SimulatorClock> clock = nullptr,
                              std::unique_ptr<SimulatorActivity> activity = nullptr);
    ~CSimulatorEngine();
    CSimulatorEngine(const CSimulatorEngine&) = delete;
    CSimulatorEngine& operator=(const CSimulatorEngine&) = delete;

    // ---- Binding ----
    void InitWithDelegate(CSimulatorEngineDelegate* delegate);
    void SetDelegate(CSimulatorEngineDelegate* delegate) { mDelegate = delegate; }
    CSimulatorEngineDelegate* GetDelegate() const { return mDelegate; }
    void SetRegisterInfoArray(const RegisterRows& rows);

    // ---- Register operations ----
    void SetSPRMValue(uint8_t index, uint16_t value);
    uint16_t GetSPRM(uint8_t index) const;
    void SetGPRMCellValue(DVDOID cellOID, uint16_t value, int8_t clamp);
    uint16_t GetGPRMCellValue(DVDOID cellOID) const;
    void SetGPRMValue(uint8_t reg, uint16_t value);
    uint32_t GetVirtualRegIDFromOID(DVDOID cellOID) const;
    uint16_t GetGPRMBitDepth(DVDOID cellOID) const;
    void SetGPRMCellName(DVDOID cellOID, const QString& name);
    QString GetGPRMCellName(DVDOID cellOID) const;
    uint8_t IsGPRMCounterMode(uint8_t reg) const;

    // ---- Starting and stopping ----
    // The first-play key: the running simulation starts again from the disc's first-play target;
    // without one it stops.
    void OnFirstPlay();
    // A simulation from an object; 0 starts from the disc's first-play target (and without one the
    // simulation stops at once).
    void OnStartAtObject(DVDOID oid);
    void OnStop();
    // Stops what plays before something else is shown.
    void StopPreview();

    // ---- Scripts ----
    void ExecuteScript(DVDOID script);
    void HandlePrescript(DVDOID owner, DVDOID prescript);
    // Runs the target's pre-script first when it is due (true: the jump waits for it).
    bool EnterPrescript(DVDOID target, DVDOID prescript);
    void HandleScriptFinished();
    void HandlePrescriptFinished();
    // Every move to another object: tracks, chapters, stories, menus, buttons, scripts; the stop
    // target, 0 and unknown objects leave the player where it is.
    uint32_t JumpTo(DVDOID target, bool fromUser);
    uint32_t JumpToTrack(DVDOID track);
    // entering: the jump starts the title over (a jump to the title itself, as its program chain starts
    // again), so its display condition is asked even when the title plays already.
    uint32_t JumpToChapter(DVDOID marker, bool entering = false);
    uint32_t JumpToStory(DVDOID story);
    uint32_t JumpToStoryEntry(DVDOID entry, bool entering = false);
    uint32_t JumpToMenu(DVDOID menu);
    uint32_t JumpToButton(DVDOID button, bool fromNavigation);
    uint32_t JumpToScript(DVDOID script);
    // A menu's time-out transition or the selected button's: it plays, then its destination follows.
    uint32_t JumpToTransition(DVDOID transition);
    void PlayFromResumeLocation();

    // ---- Views ----
    void SetViews(SimulatorVideoOutput* video, SimulatorMenuOutput* menu)
    {
        mVideoView = video;
        mMenuView = menu;
    }
    // With output to an external device: its screen, which shows the jacket picture at a full stop.
    void SetDeviceCanvas(SimulatorDeviceCanvas* canvas) { mDeviceCanvas = canvas; }

    // ---- Titles ----
    void ChangeChapter(DVDOID chapter);
    void UpdateCurrentChapterInfo(DVDOID chapter);
    DVDOID GetCurChapterEndTarget() const;
    // Whether the title's own next chapter (or entry) follows the current one without a restart.
    bool IsNextChapterSeamless() const;
    DVDOID GetNextProgramTarget() const;
    // A still cell: a marker whose cell ends with a picture clip holds that picture one frame before
    // the clip's end (until the user continues).
    void UpdatePauseAfterVobu();
    bool IsPauseAfterVobuPending() const { return mPauseAfterVobuPending; }
    // A marker's or menu's web link, opened when web access is on in the preferences.
    void HandleLintrel(DVDOID object);

    // ---- Menus and buttons ----
    void ChangeMenu(DVDOID menu, DVDOID button);
    void ChangeButtonSelection(DVDOID menu, DVDOID button, bool autoAction);
    void ButtonSelected(DVDOID button);
    void ButtonActivated(DVDOID button);
    bool IsButtonSelected(DVDOID button) const;
    // The buttons of a marker over the video, or of the menu shown, become the view's tracking areas.
    void InitButtonTracking(DVDOID object);
    // Whether buttons show over the playing video, and which one is selected.
    bool IsCurMarkerButtonHighlight() const;
    DVDOID GetMarkerButton() const { return mMarkerButtonID; }
    DVDOID GetCurMarker() const { return mCurrMarkerID; }
    // Seconds the activated highlight shows before the button's jump.
    static constexpr double kActivationDelay = 0.07;

    // ---- Display conditions ----
    void ExecuteDisplayCondition();
    bool IsDisplayConditionPending() const { return mDisplayConditionPending; }

    // ---- Streams and settings ----
    void InitSystemRegisters();
    void SetSystemSetting(uint32_t word);
    void ApplySystemSetting();
    void GetSelectedStreamNumbers(int32_t* angle, int32_t* audio, int32_t* subtitle) const;
    bool IsSubtitleDisplayOn() const;
    // False once the playing title's angles were found not to line up.
    bool CurrentTrackAnglesAreValid() const { return mAnglesValid; }
    void SetSubtitleOnOff(bool on);
    void GetCurrentStreamNumbers(DVDOID track, int32_t* angle, int32_t* audio, int32_t* subtitle);
    enum EStreamType : int32_t { kStreamAngle = 0, kStreamAudio = 1, kStreamSubtitle = 2 };
    void ChangeStreamSelection(int32_t type, int32_t number);
    void UserChangeStreamSelection(int32_t type, int32_t number);
    uint32_t GetMenuLanguageIndex() const { return mMenuLanguageIndex; }

    // ---- Remote control ----
    void OnUp();
    void OnDown();
    void OnLeft();
    void OnRight();
    void OnEnter();
    void OnMenu();
    void OnTitle();
    void OnReturn();
    void OnSkipPrev();
    void OnSkipNext();
    void OnPlayPause();
    // The track's chapter, audio, subtitle and angle menu keys.
    void OnChapter();
    void OnAudio();
    void OnSubtitle();
    void OnAngle();
    // The start of the title again (its pre-script runs again), and its end.
    void OnTrackStart();
    void OnTrackEnd();
    // Operations the window has no control for.
    void OnPlay();
    void OnPause();
    // One frame on or back (paused).
    void OnStep(bool forward);
    // The simulated output changed its resolution: the buttons' areas and the stop picture follow.
    void OnResolutionChange();
    // The disc's jacket picture, fitted to the menu canvas and the display mode, for the window's stop
    // picture.
    void SetJacketPictureImage();
    void OnRtz();
    void OnPrevProgram();
    void OnNextProgram();
    bool IsPrevProgram() const { return GetPrevProgramTarget() != 0; }
    void StartPreview();
    DVDOID GetPrevProgramTarget() const;
    bool AreButtonOpsForbidden() const { return mButtonOpsForbidden; }
    bool IsActivationPending() const { return mActivationPending; }

    // One 0.03-second tick; answers whether a counting register changed.
    bool OnTimer();

    // ---- Queries ----
    bool IsCurScript() const;
    bool IsCurTrack() const;
    bool IsCurStory() const;
    bool IsCurMenu() const;
    bool IsCurTransition() const;
    bool IsPlaybackStopped() const { return mPlaybackStopped; }
    bool IsSimulationStopped() const { return mSimulationStopped; }
    DVDOID GetCurObject() const { return mCurrObjectID; }
    DVDOID GetCurMenu() const { return mCurrMenuID; }
    DVDOID GetCurButton() const { return mCurrButtonID; }
    DVDOID GetCurTrack() const { return mCurrTrackID; }
    DVDOID GetCurChapter() const { return mCurrChapterID; }
    int16_t GetCurChapterIndex() const { return mCurrChapterIndex; }

    // ---- Collaborators (for the register rows, the log and the interpreter) ----
    DVDProject* GetProject() const { return mProject.get(); }
    CNavRegisters* GetRegisters() const { return mRegisters.get(); }
    SimulatorLog* GetLog() const { return mLog.get(); }
    CDVDMapper* GetMapper() const { return mMapper.get(); }
    CScriptSimulator* GetScriptSimulator() const { return mScriptSimulator.get(); }
    SimulatorClock& GetClock() const { return *mClock; }
    const RegisterRows& GetSPRMInfos() const { return mSPRMInfos; }
    std::shared_ptr<SimulatorRegisterCell> GetGPRMInfo(DVDOID cellOID) const { return mGPRMInfosByCell.value(cellOID); }

private:
    void CommonInit();
    void UpdateUIForStop(bool simulationStopped);
    void StopSimulation();
    void EndOfScriptStop();
    // The registers and position of a fresh simulation.
    void InitSimulationState();
    bool UpdateCounters();
    void UpdateActivity();
    bool IsClass(DVDOID oid, std::initializer_list<int32_t> classes) const;
    int32_t ClassOf(DVDOID oid) const;
    uint64_t Now27() const;
    void OnArrow(DVDOID (DVDCompileProject::*neighbour)(DVDOID) const);
    void OnTrackMenuKey(uint32_t action, DVDOID (DVDCompileProject::*target)(DVDOID, bool) const);
    void MenuTick();
    void TransitionTick();
    void MenuMotionTick(uint64_t now);
    void VideoTick();
    void WaitTick();
    void UpdateCurrentMarkerInfo(DVDOID marker);
    DVDOID GetNextMarker() const;
    void MarkerChanged();
    void ArmActivation();
    void ActivationTick();
    void UpdateButtonSelectionAbility(DVDOID object);
    void HandleUserOperations(DVDOID object);
    void UpdateMarkerButtonHighlight(DVDOID marker);
    // The angle check of a title (the window is told when the angles do not line up).
    void UpdateTrackAngleIntegrity(DVDOID track);
    // False, after stopping and showing the missing-assets alert, for an object whose media are missing.
    bool IsTargetComplete(DVDOID object);
    void SetTrackStoryPlaybackRange(uint64_t start);
    void InitMenuRenderer(DVDOID menu, DVDOID button);
    void TitleOver();

    // Collaborators
    CSimulatorEngineDelegate* mDelegate = nullptr;
    std::shared_ptr<DVDProject> mProject;
    std::shared_ptr<SimulatorClock> mClock;
    std::unique_ptr<SimulatorActivity> mActivity;
    // The mapper reads the project through the compile source it was built from.
    std::unique_ptr<DVDProjectCompileSource> mCompileSource;
    std::unique_ptr<CDVDMapper> mMapper;
    std::unique_ptr<CNavRegisters> mRegisters;
    RegisterRows mSPRMInfos;
    QHash<DVDOID, std::shared_ptr<SimulatorRegisterCell>> mGPRMInfosByCell;
    std::shared_ptr<SimulatorLog> mLog;
    std::unique_ptr<CScriptSimulator> mScriptSimulator;

    // Navigation position
    DVDOID mCurrObjectID = 0;
    DVDOID mCurrTrackID = 0;
    DVDOID mCurrStoryID = 0;
    DVDOID mCurrChapterID = 0;
    int16_t mCurrChapterIndex = -1;
    int16_t mCurrEntryIndex = -1;
    DVDOID mCurrMenuID = 0;
    DVDOID mCurrButtonID = 0;
    DVDOID mCurrTransitionID = 0;
    DVDOID mPrescriptOwnerID = 0;
    bool mInPrescript = false;
    bool mPrescriptDone = false;
    bool mStartAtLoopPoint = false;

    // Flags and settings
    bool mPlaybackStopped = true;
    bool mSimulationStopped = false;
    bool mWebAccessEnabled = false;
    uint64_t mFrameDuration = 0;
    double mLastActivityTime = 0;
    double mLastCounterTime = 0;
    bool mActivityHeld = false;

    // Views
    SimulatorVideoOutput* mVideoView = nullptr;
    SimulatorMenuOutput* mMenuView = nullptr;
    SimulatorDeviceCanvas* mDeviceCanvas = nullptr;

    // Titles
    DVDOID mCurrMarkerID = 0;
    DVDOID mResumeObjectID = 0;
    DVDOID mResumeChapterID = 0;
    DVDOID mResumeMarkerID = 0;
    int16_t mNumChapters = 0;
    uint64_t mCurrentTime = 0;
    uint64_t mLastPlayTime = 0;
    uint64_t mChapterEndTime = 0;
    DVDOID mMarkerButtonID = 0;
    bool mMarkerButtonsActive = false;
    int16_t mCurrMarkerIndex = 0;
    uint64_t mEntryMarkerTime = 0;
    uint64_t mNextMarkerTime = 0;
    // A marker's wait: the pause point one frame before the next marker, the seconds (255: until the
    // user continues) and, once paused there, the deadline in 27 MHz units (0: none).
    uint64_t mPauseTime = 0;
    bool mMarkerWaitPending = false;
    bool mMarkerWaitStarted = false;
    uint32_t mMarkerWaitSeconds = 0;
    uint64_t mMarkerWaitDeadline = 0;
    // A still cell: the picture clip's end in title time.
    bool mPauseAfterVobuPending = false;
    uint64_t mVobuStillTime = 0;
    bool mAnglesValid = true;

    // Menus
    bool mMenuTimeoutArmed = false;
    uint64_t mMenuTimeoutDeadline = 0;
    uint64_t mMenuMotionDuration = 0;
    // A motion menu's end, loop point and the time its end state holds, in renderer time.
    uint64_t mMenuMotionEnd = 0;
    uint64_t mMenuLoopPoint = 0;
    uint64_t mMenuMotionStop = 0;
    bool mButtonOpsForbidden = false;
    uint32_t mMenuLanguageIndex = 0;
    // The jump of an activated button, made once its highlight has shown.
    DVDOID mPendingActivationTarget = 0;
    DVDOID mPendingActivationButton = 0;
    // The transition that plays: where it leads and how long it is.
    DVDOID mTransitionDestID = 0;
    uint64_t mTransitionDuration = 0;
    bool mActivationPending = false;
    // In 27 MHz units of the simulator clock.
    uint64_t mActivationDeadline = 0;

    // Display conditions
    bool mDisplayConditionPending = false;
    DVDOID mDisplayConditionParentID = 0;
    DVDOID mDisplayConditionTargetID = 0;
};
