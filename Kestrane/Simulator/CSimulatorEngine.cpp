#include "Simulator/CSimulatorEngine.h"

#include "Compiler/CDVDMapper.h"
#include "Compiler/DVDProjectCompileSource.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DVDStandard/DVDStandard.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDRegisterInterface.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Simulator/CNavRegisters.h"
#include "Simulator/CScriptSimulator.h"
#include "Simulator/SimulatorActivity.h"
#include "Simulator/SimulatorClock.h"
#include "Simulator/SimulatorLog.h"
#include "Simulator/SimulatorRegisterCell.h"

#include <cmath>

namespace {
constexpr DVDOID kStopTarget = 0xFFFFFF00u;
const QString kValueKey = QStringLiteral("value");
// The remote-control action codes the log knows.
constexpr uint32_t kUserActionStop = 2;
constexpr uint32_t kUserActionSystemInit = 3;
} // namespace

CSimulatorEngine::CSimulatorEngine(std::shared_ptr<DVDProject> project, std::shared_ptr<SimulatorClock> clock,
                                   std::unique_ptr<SimulatorActivity> activity)
    : mProject(std::move(project)), mClock(clock ? std::move(clock) : SimulatorClock::steadyClock()),
      mActivity(activity ? std::move(activity) : SimulatorActivity::createScreenSaverInhibitor())
{
    CommonInit();
}

void CSimulatorEngine::CommonInit()
{
    mCurrObjectID = mCurrTrackID = mCurrStoryID = mCurrChapterID = 0;
    mCurrMenuID = mCurrButtonID = mCurrTransitionID = mPrescriptOwnerID = 0;
    mCurrChapterIndex = -1;
    mCurrEntryIndex = -1;
    mInPrescript = mPrescriptDone = mStartAtLoopPoint = false;
    mPlaybackStopped = true;
    mSimulationStopped = false;
    mLastActivityTime = mLastCounterTime = mClock->Seconds();
}

CSimulatorEngine::~CSimulatorEngine()
{
    // The views belong to the window, which may already be gone.
    mVideoView = nullptr;
    mMenuView = nullptr;
    StopPreview();
    mScriptSimulator.reset();
    mMapper.reset();
    mCompileSource.reset();
    if (mActivity)
        mActivity->Release();
    if (mLog)
        mLog->sendEndSimulation();
    mLog.reset();
    // Rows may outlive the engine in a table: they must not reach it any more.
    for (const auto& row : std::as_const(mSPRMInfos))
        row->setSimulator(nullptr);
    for (const auto& row : std::as_const(mGPRMInfosByCell))
        row->setSimulator(nullptr);
    mSPRMInfos.clear();
    mGPRMInfosByCell.clear();
    mRegisters.reset();
}

void CSimulatorEngine::InitWithDelegate(CSimulatorEngineDelegate* delegate)
{
    if (!mProject)
        return;
    mMapper = std::make_unique<CDVDMapper>();
    mCompileSource = std::make_unique<DVDProjectCompileSource>(mProject);
    mMapper->BuildMap(mCompileSource.get(), 1, 1);
    mLog = std::make_shared<SimulatorLog>(mProject.get());
    mRegisters = std::make_unique<CNavRegisters>();
    mScriptSimulator = std::make_unique<CScriptSimulator>(this, mProject.get());
    mDelegate = delegate;
    mWebAccessEnabled = VEZIUserPreferences().getSimulatorEnableDVDWebAccess();
    const DVDStandard* standard = DVDDiskInterface(*mProject).getDVDStandard();
    const DVDResolutionSpecPtr spec = standard ? standard->resolutionSpecDefault() : nullptr;
    mFrameDuration = spec ? spec->dvdTimePerFrame() : 0;
}

void CSimulatorEngine::SetRegisterInfoArray(const RegisterRows& rows)
{
    mSPRMInfos.clear();
    mGPRMInfosByCell.clear();
    for (const auto& row : rows) {
        if (!row)
            continue;
        if (row->isGPRM())
            mGPRMInfosByCell.insert(row->cellOID(), row);
        else
            mSPRMInfos.append(row);
    }
    if (mLog)
        mLog->setRegisterArray(rows);
}

// ---- Register operations ----

void CSimulatorEngine::SetSPRMValue(uint8_t index, uint16_t value)
{
    if (!mRegisters || !CNavRegisters::IsValidSPRM(index)) {
        TSLog(QStringLiteral("VEZI_Simulator"), 0, QStringLiteral("SPRM %d does not exist; not set"), uint32_t(index));
        return;
    }
    const std::shared_ptr<SimulatorRegisterCell> row = index < mSPRMInfos.size() ? mSPRMInfos[index] : nullptr;
    if (row)
        row->willChangeValueForKey(kValueKey);
    mRegisters->SetSPRMValueRaw(index, value);
    if (row)
        row->didChangeValueForKey(kValueKey);
    if (mLog)
        mLog->sendSPRMRegisterChange(index, value);
}

uint16_t CSimulatorEngine::GetSPRM(uint8_t index) const
{
    return mRegisters ? mRegisters->GetSPRMValue(index) : 0;
}

uint32_t CSimulatorEngine::GetVirtualRegIDFromOID(DVDOID cellOID) const
{
    if (!mProject || !cellOID)
        return 0;
    const DVDRegisterInterface registers(*mProject);
    return MakeVirtualRegIDFromParts(registers.getRegisterCellRegNr_OID(cellOID),
                                     registers.getRegisterCellCellBits_OID(cellOID),
                                     registers.getRegisterCellCellPos_OID(cellOID));
}

uint16_t CSimulatorEngine::GetGPRMBitDepth(DVDOID cellOID) const
{
    return uint16_t(VirtualRegWidth(GetVirtualRegIDFromOID(cellOID)));
}

void CSimulatorEngine::SetGPRMCellValue(DVDOID cellOID, uint16_t value, int8_t clamp)
{
    if (!mRegisters)
        return;
    const VirtualRegID reg = GetVirtualRegIDFromOID(cellOID);
    if (!CNavRegisters::IsValidCell(reg)) {
        TSLog(QStringLiteral("VEZI_Simulator"), 0, QStringLiteral("Register cell %qu is not in the register file"),
              cellOID);
        return;
    }
    const std::shared_ptr<SimulatorRegisterCell> row = mGPRMInfosByCell.value(cellOID);
    const uint32_t width = VirtualRegWidth(reg);
    if (clamp && width < 16) {
        const uint16_t largest = uint16_t((1u << width) - 1);
        if (value > largest)
            value = largest;
    }
    if (row)
        row->willChangeValueForKey(kValueKey);
    mRegisters->SetGPRM(reg, value);
    if (row)
        row->didChangeValueForKey(kValueKey);
    if (mLog)
        mLog->sendGPRMRegisterDidChange(cellOID, value);
}

uint16_t CSimulatorEngine::GetGPRMCellValue(DVDOID cellOID) const
{
    return mRegisters ? uint16_t(mRegisters->GetGPRM(GetVirtualRegIDFromOID(cellOID))) : 0;
}

void CSimulatorEngine::SetGPRMValue(uint8_t reg, uint16_t value)
{
    if (!mRegisters || !CNavRegisters::IsValidGPRM(reg) || !mProject)
        return;
    const DVDOID cell = DVDRegisterInterface(*mProject).getOIDofRegisterCell(reg, 0);
    const std::shared_ptr<SimulatorRegisterCell> row = mGPRMInfosByCell.value(cell);
    if (row)
        row->willChangeValueForKey(kValueKey);
    mRegisters->SetGPRMWord(reg, (mRegisters->GetGPRMWord(reg) & 0xFFFF0000u) | value);
    if (row)
        row->didChangeValueForKey(kValueKey);
    if (mLog)
        mLog->sendGPRMRegisterDidChange(cell, value);
}

void CSimulatorEngine::SetGPRMCellName(DVDOID cellOID, const QString& name)
{
    if (mProject)
        DVDRegisterInterface(*mProject).setRegisterCellName_OID(cellOID, name);
}

QString CSimulatorEngine::GetGPRMCellName(DVDOID cellOID) const
{
    return mProject ? DVDRegisterInterface(*mProject).getRegisterCellName_OID(cellOID) : QString();
}

uint8_t CSimulatorEngine::IsGPRMCounterMode(uint8_t reg) const
{
    return mRegisters ? mRegisters->GetCounterMode(reg) : 0;
}

// ---- Queries ----

bool CSimulatorEngine::IsCurScript() const
{
    return mProject && mCurrObjectID && MethodsFromInterfaceLayer(*mProject).getClassID(mCurrObjectID) == eDVDScript_CLASSID;
}

bool CSimulatorEngine::IsCurTrack() const
{
    if (!mProject || !mCurrObjectID)
        return false;
    const int32_t c = MethodsFromInterfaceLayer(*mProject).getClassID(mCurrObjectID);
    return c == eDVDTrack_CLASSID || c == eDVDSlideShow_CLASSID;
}

bool CSimulatorEngine::IsCurStory() const
{
    return mProject && mCurrObjectID && MethodsFromInterfaceLayer(*mProject).getClassID(mCurrObjectID) == eDVDStory_CLASSID;
}

bool CSimulatorEngine::IsCurMenu() const
{
    return mProject && mCurrObjectID && MethodsFromInterfaceLayer(*mProject).getClassID(mCurrObjectID) == eDVDMenu_CLASSID;
}

bool CSimulatorEngine::IsCurTransition() const
{
    if (!mProject || !mCurrTransitionID)
        return false;
    const int32_t c = MethodsFromInterfaceLayer(*mProject).getClassID(mCurrTransitionID);
    return c == eDVDMenuTransition_CLASSID || c == eDVDSlideTransition_CLASSID;
}

// ---- Stopping ----

void CSimulatorEngine::StopPreview()
{
    // The video and menu views of the simulator window join here when they exist; without them
    // only the state and the window's notices remain.
    // The old buttons go with what showed them: no hover highlights a button that is gone.
    if (mVideoView)
        mVideoView->removeTrackingRects();
    if (mMenuView)
        mMenuView->removeTrackingRects();
    if (IsCurTrack() || IsCurStory() || IsCurTransition()) {
        if (mVideoView && !mVideoView->isStopped())
            mVideoView->stop();
        mMarkerWaitPending = false;
        mPauseTime = 0;
    } else if (IsCurMenu()) {
        // A motion menu's playback would run on behind whatever shows next.
        if (mMenuView)
            mMenuView->pause();
    }
    mPlaybackStopped = true;
    mPendingActivationTarget = 0;
    mActivationPending = false;
    mMenuTimeoutArmed = false;
    if (mDelegate) {
        mDelegate->simulatorDidStop(false);
        mDelegate->jacketPictureImage();
        mDelegate->setTimecodeSCR(0);
    }
}

void CSimulatorEngine::UpdateUIForStop(bool simulationStopped)
{
    if (mDelegate) {
        mDelegate->simulatorDidStop(simulationStopped);
        const QImage jacket = mDelegate->jacketPictureImage();
        // The device's screen would keep the last frame played: it shows the jacket picture instead.
        if (simulationStopped && mDeviceCanvas)
            mDeviceCanvas->writeFrameBuffer(jacket);
    }
}

void CSimulatorEngine::StopSimulation()
{
    if (mPlaybackStopped) {
        if (mLog)
            mLog->sendUserAction(kUserActionSystemInit);
        mCurrObjectID = 0;
    } else {
        StopPreview();
        if (mLog)
            mLog->sendUserAction(kUserActionStop);
    }
    UpdateUIForStop(true);
    mSimulationStopped = true;
    mPlaybackStopped = true;
}

void CSimulatorEngine::EndOfScriptStop()
{
    StopPreview();
    UpdateUIForStop(true);
    mSimulationStopped = true;
    mPlaybackStopped = true;
}

void CSimulatorEngine::OnStop()
{
    StopSimulation();
}

// ---- Starting ----

void CSimulatorEngine::InitSimulationState()
{
    InitSystemRegisters();
    mRegisters->ResetGPRMs();
    if (mCompileSource)
        SetSystemSetting(mCompileSource->getDiskInitialStreamSettings().bits());
    mSimulationStopped = false;
    mCurrObjectID = mCurrMenuID = mCurrButtonID = mCurrTrackID = mCurrStoryID = mCurrChapterID = 0;
    mResumeObjectID = mResumeChapterID = 0;
    mDisplayConditionPending = false;
    mInPrescript = mPrescriptDone = false;
}

void CSimulatorEngine::OnFirstPlay()
{
    // The first-play key: the player starts again from the disc's startup action, without a new
    // begin line in the log.
    if (!mRegisters || !mProject)
        return;
    InitSimulationState();
    const DVDOID startup = DVDDiskInterface(*mProject).getDiskStartupAction();
    if (startup)
        JumpTo(startup, false);
    else
        StopSimulation();
    mCurrTransitionID = 0;
}

void CSimulatorEngine::OnStartAtObject(DVDOID oid)
{
    if (!mRegisters || !mProject)
        return;
    InitSimulationState();
    // The stop picture is ready before anything plays.
    SetJacketPictureImage();
    // Without an object the disc's startup action is first played; without that either, the
    // simulation stops at once.
    const DVDOID startup = DVDDiskInterface(*mProject).getDiskStartupAction();
    bool firstPlay = false;
    if (!oid || !isValidOID(oid) || oid == ~DVDOID(0)) {
        if (!startup || !isValidOID(startup) || startup == ~DVDOID(0)) {
            StopSimulation();
            return;
        }
        oid = startup;
        firstPlay = true;
    }
    if (mLog)
        mLog->sendBeginSimulationFrom(oid, firstPlay);
    JumpTo(oid, false);
}

// ---- Scripts ----

void CSimulatorEngine::ExecuteScript(DVDOID script)
{
    if (!isValidOID(script) || !script || !mRegisters || !mScriptSimulator)
        return;
    mRegisters->mLastItemID = mCurrObjectID;
    mRegisters->mLastTrackID = mCurrTrackID;
    mRegisters->mCurrentItemID = script;
    mCurrObjectID = script;
    mInPrescript = false;
    const uint32_t status = mScriptSimulator->InitSimulation(script, mRegisters.get());
    if (mLog)
        mLog->sendScriptExecution(script, false);
    if (status) {
        // Nothing to run (no commands, or refused): end as a script that ran past its end.
        mCurrObjectID = 0;
        EndOfScriptStop();
    }
}

void CSimulatorEngine::HandlePrescript(DVDOID owner, DVDOID prescript)
{
    if (!prescript || !mRegisters || !mScriptSimulator)
        return;
    mRegisters->mLastItemID = mCurrObjectID;
    mRegisters->mLastTrackID = mCurrTrackID;
    mRegisters->mCurrentItemID = owner;
    mCurrObjectID = prescript;
    mPrescriptOwnerID = owner;
    mInPrescript = true;
    mPrescriptDone = true;
    const uint32_t status = mScriptSimulator->InitSimulation(prescript, mRegisters.get());
    if (mLog)
        mLog->sendScriptExecution(prescript, true);
    if (status) {
        mCurrObjectID = 0;
        JumpTo(owner, false);
    }
}

void CSimulatorEngine::HandleScriptFinished()
{
    mCurrObjectID = 0;
    switch (mScriptSimulator->mState) {
    case CScriptSimulator::kJump:
        mStartAtLoopPoint = mScriptSimulator->mJumpIsLoop != 0;
        JumpTo(mScriptSimulator->mJumpTargetID, false);
        break;
    case CScriptSimulator::kResume: PlayFromResumeLocation(); break;
    case CScriptSimulator::kExit:
    case CScriptSimulator::kRunning: EndOfScriptStop(); break;
    default: break; // exit pre-script: nothing further
    }
}

void CSimulatorEngine::HandlePrescriptFinished()
{
    mCurrObjectID = 0;
    mInPrescript = false;
    switch (mScriptSimulator->mState) {
    case CScriptSimulator::kResume:
        mPrescriptDone = false;
        PlayFromResumeLocation();
        break;
    case CScriptSimulator::kJump:
        mPrescriptDone = mScriptSimulator->mJumpTargetID == mPrescriptOwnerID;
        mStartAtLoopPoint = mScriptSimulator->mJumpIsLoop != 0;
        JumpTo(mScriptSimulator->mJumpTargetID, false);
        break;
    case CScriptSimulator::kExit: mPrescriptDone = false; break;
    default: JumpTo(mPrescriptOwnerID, false); break;
    }
}

// ---- The tick ----

bool CSimulatorEngine::OnTimer()
{
    if (IsCurScript() && mScriptSimulator) {
        const uint32_t result = mScriptSimulator->StepSimulation();
        if (result == CScriptSimulator::kStepEnded || result == CScriptSimulator::kStepRanPastEnd) {
            if (mInPrescript)
                HandlePrescriptFinished();
            else
                HandleScriptFinished();
        }
    } else if (mDisplayConditionPending) {
        ExecuteDisplayCondition();
    } else if (mActivationPending) {
        ActivationTick();
    } else if (IsCurTransition()) {
        TransitionTick();
    } else if (IsCurMenu() && !mPlaybackStopped) {
        MenuTick();
    } else if ((IsCurTrack() || IsCurStory()) && !mPlaybackStopped) {
        VideoTick();
    }
    UpdateActivity();
    return UpdateCounters();
}

void CSimulatorEngine::UpdateActivity()
{
    if (!mActivity)
        return;
    const double now = mClock->Seconds();
    if (mPlaybackStopped) {
        if (mActivityHeld)
            mActivity->Release();
        mActivityHeld = false;
        return;
    }
    if (now - mLastActivityTime > kActivityInterval) {
        mActivity->UpdateSystemActivity();
        mActivityHeld = true;
        mLastActivityTime = now;
    }
}

bool CSimulatorEngine::UpdateCounters()
{
    if (!mRegisters)
        return false;
    const double now = mClock->Seconds();
    const double elapsed = std::floor(now - mLastCounterTime);
    const uint16_t seconds = elapsed > 0 ? uint16_t(uint64_t(elapsed)) : 0;
    if (seconds == 0)
        return false;
    bool counted = false;
    for (uint8_t r = 0; r < CNavRegisters::kNumCountedGPRMs; ++r)
        if (mRegisters->GetCounterMode(r)) {
            SetGPRMValue(r, uint16_t((mRegisters->GetGPRMWord(r) & 0xFFFF) + seconds));
            counted = true;
        }
    mLastCounterTime = now;
    return counted;
}
