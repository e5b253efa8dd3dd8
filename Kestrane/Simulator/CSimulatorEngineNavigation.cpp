// The moves of the simulated player: jumps to titles, chapters, stories, menus, buttons and
// scripts, display conditions, chapter and title ends, menu time-outs, the streams and settings in
// SPRM 0-3, 8, 14-20, and the remote-control keys.
#include "Simulator/CSimulatorEngine.h"

#include "Compiler/CDVDMapper.h"
#include "Compiler/DVDProjectCompileSource.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDLanguageInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDPreConditionInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/DVDStoryInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Simulator/CNavRegisters.h"
#include "Simulator/CScriptSimulator.h"
#include "Simulator/SimulatorClock.h"
#include "Simulator/SimulatorLog.h"

namespace {
constexpr DVDOID kCSimulatorEngineNavigationStopTarget = 0xFFFFFF00u;
constexpr DVDOID kCSimulatorEngineNavigationReturnTarget = 0xFFFFFF01u;
constexpr DVDOID kSameAsTrack = 0xFFFFFF08u;
// 0.05 s in DVD time: what counts as having reached a point in playback.
constexpr uint64_t kLookAhead = 1350000;
constexpr uint64_t kUnitsPerSecond = 27000000;
constexpr uint64_t kEndOfTitle = ~uint64_t(0);
// A wait of this many seconds or more lasts until the user continues.
constexpr uint32_t kWaitForever = 255;
// A menu's end states ("Still", "Timeout", "Loop").
enum : int32_t { kMenuEndStill = 0, kMenuEndTimeout = 1, kMenuEndLoop = 2 };
// The user-operation bit of button selection and activation.
constexpr uint32_t kUOPButton = 17;
enum : uint32_t {
    kActionTrackEnd = 4,
    kActionTrackStart = 5,
    kActionNextChapter = 6,
    kActionPrevChapter = 7,
    kActionMenu = 10,
    kActionTitle = 11,
    kActionReturn = 12,
    kActionAudioMenu = 13,
    kActionSubtitleMenu = 14,
    kActionAngleMenu = 15,
    kActionEnter = 16,
    kActionChapterMenu = 17,
};
void AssertionAt(const char* function, const char* text)
{
    _TSAssertionToLog(TSAssertionObject(), nullptr, function, __FILE__, 0, QStringLiteral("Assertion failed: %s"), text);
}
#define Assertion(text) AssertionAt(__PRETTY_FUNCTION__, text)
bool valid(DVDOID oid)
{
    return oid && isValidOID(oid) && oid != ~DVDOID(0);
}
} // namespace

int32_t CSimulatorEngine::ClassOf(DVDOID oid) const
{
    return mProject && valid(oid) ? MethodsFromInterfaceLayer(*mProject).getClassID(oid) : -1;
}

bool CSimulatorEngine::IsClass(DVDOID oid, std::initializer_list<int32_t> classes) const
{
    const int32_t c = ClassOf(oid);
    for (int32_t k : classes)
        if (c == k)
            return true;
    return false;
}

uint64_t CSimulatorEngine::Now27() const
{
    return uint64_t(mClock->Seconds() * double(kUnitsPerSecond));
}

// ---- Jumps ----

uint32_t CSimulatorEngine::JumpTo(DVDOID target, bool fromNavigation)
{
    if (!mProject || !mCompileSource)
        return kStatusBadArgument;
    if (target == kCSimulatorEngineNavigationReturnTarget) {
        PlayFromResumeLocation();
        return 0;
    }
    switch (ClassOf(target)) {
    case eDVDTrack_CLASSID:
    case eDVDSlideShow_CLASSID: return JumpToTrack(target);
    case eDVDScript_CLASSID: return JumpToScript(target);
    case eDVDButton_CLASSID: return JumpToButton(target, fromNavigation);
    case eDVDMarker_CLASSID: return JumpToChapter(target);
    case eDVDStory_CLASSID: return JumpToStory(target);
    case eDVDMenu_CLASSID: return JumpToMenu(target);
    case eDVDStoryEntry_CLASSID: return JumpToStoryEntry(target);
    case eDVDTransitionBase_CLASSID: return JumpToTransition(target);
    default:
        // The stop target, 0 and unknown objects: the player stays where it is.
        return kStatusInvalidTarget;
    }
}

bool CSimulatorEngine::IsTargetComplete(DVDOID object)
{
    if (MethodsFromInterfaceLayer(*mProject).isValid(object))
        return true;
    StopPreview();
    if (mDelegate)
        mDelegate->showMissingAssetsAlertPanel();
    return false;
}

bool CSimulatorEngine::EnterPrescript(DVDOID target, DVDOID prescript)
{
    // A target's pre-script runs on every jump to it, as the disc's program chain runs it on every start
    // (a jump to the object that plays already too); only the jump the pre-script itself makes back to
    // its owner goes on to play.
    if (valid(prescript) && !(mPrescriptDone && mPrescriptOwnerID == target)) {
        StopPreview();
        mPrescriptOwnerID = target;
        HandlePrescript(target, prescript);
        return true;
    }
    mPrescriptDone = false;
    return false;
}

uint32_t CSimulatorEngine::JumpToScript(DVDOID script)
{
    StopPreview();
    if (mLog)
        mLog->sendJumpToTarget(script);
    ExecuteScript(script);
    return 0;
}

uint32_t CSimulatorEngine::JumpToTrack(DVDOID track)
{
    if (!valid(track))
        return kStatusInvalidTarget;
    if (!IsTargetComplete(track))
        return kStatusIncompleteTarget;
    const DVDOID prescript = mCompileSource->getTrackPreScriptTarget(track);
    if (EnterPrescript(track, prescript))
        return 0;
    return JumpToChapter(DVDTrackInterface(*mProject).getTrackMarkerID(track, 0), true);
}

uint32_t CSimulatorEngine::JumpToChapter(DVDOID marker, bool entering)
{
    const DVDOID track =
        valid(marker) ? MethodsFromInterfaceLayer(*mProject).getParentIDOfType(marker, {eDVDTrack_CLASSID, eDVDSlideShow_CLASSID})
                      : 0;
    if (!valid(track))
        return kStatusInvalidTarget;
    if (!IsTargetComplete(track))
        return kStatusIncompleteTarget;
    if (IsClass(track, {eDVDTrack_CLASSID}) && !valid(DVDTrackInterface(*mProject).getTrackFirstVideoClip(track))) {
        StopPreview();
        UpdateTrackAngleIntegrity(track);
        return kStatusIncompleteTarget;
    }
    mMenuTimeoutArmed = false;
    if (entering || !IsCurTrack() || mCurrObjectID != track) {
        if (const uint64_t frame = mCompileSource->dvdTimePerFrame(track))
            mFrameDuration = frame;
        if (!mDisplayConditionPending && mCompileSource->isPreConditionEnabled(track)) {
            mDisplayConditionPending = true;
            mDisplayConditionParentID = track;
            mDisplayConditionTargetID = marker;
            return 0;
        }
        mDisplayConditionPending = false;
        UpdateTrackAngleIntegrity(track);
        UpdateButtonSelectionAbility(marker);
    }
    if (mLog)
        mLog->sendJumpToTarget(marker);
    ChangeChapter(marker);
    return 0;
}

uint32_t CSimulatorEngine::JumpToStory(DVDOID story)
{
    if (!valid(story))
        return kStatusInvalidTarget;
    if (!IsTargetComplete(story))
        return kStatusIncompleteTarget;
    const DVDOID entry = mCompileSource->getStoryEntryID(story, 0);
    if (!valid(entry)) {
        StopPreview();
        UpdateTrackAngleIntegrity(MethodsFromInterfaceLayer(*mProject).getParentIDOfType(story, eDVDTrack_CLASSID));
        return kStatusInvalidTarget;
    }
    const DVDOID prescript = DVDStoryInterface(*mProject).getStoryPreScriptTarget(story);
    if (EnterPrescript(story, prescript))
        return 0;
    return JumpToStoryEntry(entry, true);
}

uint32_t CSimulatorEngine::JumpToStoryEntry(DVDOID entry, bool entering)
{
    const MethodsFromInterfaceLayer model(*mProject);
    const DVDOID story = valid(entry) ? model.getParentIDOfType(entry, eDVDStory_CLASSID) : 0;
    if (!valid(story) || !IsTargetComplete(story))
        return kStatusIncompleteTarget;
    const DVDOID storyTrack = model.getParentIDOfType(story, eDVDTrack_CLASSID);
    if (!valid(DVDTrackInterface(*mProject).getTrackFirstVideoClip(storyTrack))) {
        StopPreview();
        UpdateTrackAngleIntegrity(storyTrack);
        return kStatusIncompleteTarget;
    }
    if (entering || !IsCurStory() || mCurrObjectID != story) {
        if (const uint64_t frame = mCompileSource->dvdTimePerFrame(storyTrack))
            mFrameDuration = frame;
        if (mDisplayConditionPending) {
            mDisplayConditionPending = false;
        } else {
            const DVDOID track = model.getParentIDOfType(story, eDVDTrack_CLASSID);
            const DVDOID owner = valid(track) && mCompileSource->isTrackPreConditionAppliedToStories(track) ? track : story;
            if (mCompileSource->isPreConditionEnabled(owner)) {
                mDisplayConditionPending = true;
                mDisplayConditionParentID = story;
                mDisplayConditionTargetID = entry;
                return 0;
            }
        }
        UpdateTrackAngleIntegrity(storyTrack);
    }
    if (mLog)
        mLog->sendJumpToTarget(entry);
    ChangeChapter(entry);
    return 0;
}

uint32_t CSimulatorEngine::JumpToMenu(DVDOID menu)
{
    if (!valid(menu))
        return kStatusInvalidTarget;
    if (!IsTargetComplete(menu))
        return kStatusIncompleteTarget;
    const DVDOID prescript = mCompileSource->getMenuPreScript(menu);
    if (EnterPrescript(menu, prescript))
        return 0;
    const uint32_t n = mCompileSource->getNumMenuDVDButtons(menu);
    if (n > 0) {
        int32_t f = -1;
        switch (mCompileSource->getMenuPreSelectSource(menu)) {
        case 1: {
            const uint16_t a = GetSPRM(1);
            f = a > 7 ? -1 : a;
            break;
        }
        case 2: {
            const uint16_t s = GetSPRM(2);
            f = (s & 32) ? -1 : (s & 0x1F);
            break;
        }
        case 3: {
            const int32_t a = int32_t(GetSPRM(3)) - 1;
            f = a > 8 ? -1 : a;
            break;
        }
        default: break;
        }
        DVDOID button = 0;
        if (f < 0 || uint32_t(f) >= n) {
            button = mCompileSource->getMenuDefaultButton(menu);
            if (!valid(button)) {
                button = mCompileSource->getMenuDVDButtonID(menu, 0);
                if (mLog)
                    mLog->sendUserDefaultButtonSelected(button);
            }
        } else {
            button = mCompileSource->getMenuDVDButtonID(menu, uint32_t(f));
        }
        return JumpToButton(button, true);
    }
    if (!IsCurMenu() || mCurrMenuID != menu) {
        if (!mDisplayConditionPending && mCompileSource->isPreConditionEnabled(menu)) {
            mDisplayConditionPending = true;
            mDisplayConditionParentID = menu;
            mDisplayConditionTargetID = 0;
            return 0;
        }
        mDisplayConditionPending = false;
    }
    if (mLog)
        mLog->sendJumpToTarget(menu);
    ChangeMenu(menu, 0);
    return 0;
}

uint32_t CSimulatorEngine::JumpToButton(DVDOID button, bool fromNavigation)
{
    if (IsCurTransition() && !fromNavigation)
        return 0;
    if (!valid(button))
        Assertion("IS_VALID_OID(button)");
    const DVDOID menu = valid(button) ? MethodsFromInterfaceLayer(*mProject).getParentIDOfType(button, eDVDMenu_CLASSID) : 0;
    if (!valid(menu)) {
        Assertion("IS_VALID_OID(menu)");
        return kStatusInvalidTarget;
    }
    if (!IsTargetComplete(menu))
        return kStatusIncompleteTarget;
    if (!IsCurMenu() || mCurrMenuID != menu) {
        if (mDisplayConditionPending || !mCompileSource->isPreConditionEnabled(menu)) {
            mDisplayConditionPending = false;
            ChangeMenu(menu, button);
            if (mLog)
                mLog->sendJumpToTarget(valid(button) ? button : menu);
        } else {
            mDisplayConditionPending = true;
            mDisplayConditionParentID = menu;
            mDisplayConditionTargetID = button;
        }
        return 0;
    }
    if (mPlaybackStopped) {
        InitMenuRenderer(menu, button);
        InitButtonTracking(menu);
    }
    if (valid(button))
        ChangeButtonSelection(menu, button, true);
    return 0;
}

void CSimulatorEngine::PlayFromResumeLocation()
{
    if (IsCurTransition()) {
        // A transition goes on from where it stopped.
        const uint64_t resumeAt = mLastPlayTime;
        StopPreview();
        if (mDelegate)
            mDelegate->showVideoView();
        if (mVideoView) {
            if (mVideoView->oid() != mCurrTransitionID)
                mVideoView->setOID(mCurrTransitionID, mMenuLanguageIndex);
            mVideoView->setPlaybackRange(resumeAt, mTransitionDuration);
        }
        StartPreview();
        mPlaybackStopped = mSimulationStopped = false;
        return;
    }
    if (!valid(mResumeObjectID))
        return;
    StopPreview();
    if (!valid(mResumeChapterID))
        mResumeChapterID = IsClass(mResumeObjectID, {eDVDStory_CLASSID})
                               ? mCompileSource->getStoryEntryID(mResumeObjectID, 0)
                               : mCompileSource->getTrackChapterID(mResumeObjectID, 0);
    if (!valid(mResumeChapterID))
        return;
    uint64_t resumeAt = mLastPlayTime;
    UpdateCurrentChapterInfo(mResumeChapterID);
    // Not past a pause point: the picture holds there again.
    if (mPauseTime && resumeAt >= mPauseTime)
        resumeAt = mPauseTime > mFrameDuration ? mPauseTime - mFrameDuration : 0;
    if (mVideoView) {
        mVideoView->setOID(mResumeObjectID, mMenuLanguageIndex);
        int32_t angle = 0, audio = 0, subtitle = 0;
        GetSelectedStreamNumbers(&angle, &audio, &subtitle);
        mVideoView->setStreams(angle, audio, subtitle);
        mVideoView->hideSubtitleStream(!IsSubtitleDisplayOn());
    }
    if (mDelegate)
        mDelegate->simulatorSelectionChanged(mResumeChapterID);
    HandleUserOperations(mCurrChapterID);
    SetTrackStoryPlaybackRange(resumeAt > mCurrentTime ? resumeAt : mCurrentTime);
    if (mDelegate) {
        mDelegate->showVideoView();
        mDelegate->simulatorDidStartVideoPlayback();
    }
    if (mVideoView)
        mVideoView->start();
    mPlaybackStopped = mSimulationStopped = false;
    UpdateMarkerButtonHighlight(mResumeMarkerID);
}

// ---- Display conditions ----

void CSimulatorEngine::ExecuteDisplayCondition()
{
    if (!valid(mDisplayConditionParentID))
        Assertion("IS_VALID_OID(mDisplayConditionParentID)");
    const MethodsFromInterfaceLayer model(*mProject);
    DVDOID owner = mDisplayConditionParentID;
    if (IsClass(owner, {eDVDStory_CLASSID})) {
        const DVDOID track = model.getParentIDOfType(owner, eDVDTrack_CLASSID);
        if (valid(track) && mCompileSource->isTrackPreConditionAppliedToStories(track))
            owner = track;
    }
    if (!mCompileSource->isPreConditionEnabled(owner))
        return;
    const DVDPreConditionInterface conditions(*mProject);
    const uint64_t kind = conditions.getPreCondition(owner);
    const int32_t n = mCompileSource->getPreConditionRegisterNumber(owner);
    uint64_t left = 0;
    bool holds = false;
    if (kind > 12 || (kind >> 16)) {
        // A register cell: the whole general register, as the disc's own command compares it.
        const uint8_t reg = uint8_t(n >= 200 ? n - 200 : n);
        left = mRegisters && CNavRegisters::IsValidGPRM(reg) ? (mRegisters->GetGPRMWord(reg) & 0xFFFF) : 0;
    } else if (kind == 5) {
        left = GetSPRM(14);
        holds = (left & 0xC00) == 0xC00;
    } else if (n >= 0 && n < 24) {
        left = GetSPRM(uint8_t(n));
        if (kind == 8)
            left >>= 10;
        else if (kind == 4)
            left &= 0xBF;
    }
    if (kind != 5) {
        const uint16_t right = mCompileSource->getPreConditionRightValue(owner);
        switch (mCompileSource->getPreConditionCompareOperator(owner)) {
        case 0: holds = (left & right) != 0; break;
        case 1: holds = left == right; break;
        case 2: holds = left != right; break;
        case 3: holds = left >= right; break;
        case 4: holds = left > right; break;
        case 5: holds = left <= right; break;
        case 6: holds = left < right; break;
        default: holds = false; break;
        }
    }
    if (mLog)
        mLog->sendDisplayConditionEvaluated(owner, left, holds);
    if (holds) {
        // The flag stays set: the jump skips the condition once and clears it.
        JumpTo(valid(mDisplayConditionTargetID) ? mDisplayConditionTargetID : mDisplayConditionParentID, false);
        mDisplayConditionPending = false;
        return;
    }
    mLastPlayTime = 0;
    mResumeObjectID = mDisplayConditionParentID;
    mResumeChapterID = 0;
    mDisplayConditionPending = false;
    JumpTo(mCompileSource->getPreConditionElseTarget(owner), false);
}

// ---- Titles ----

void CSimulatorEngine::ChangeChapter(DVDOID chapter)
{
    mCurrChapterID = chapter;
    if (mVideoView)
        mVideoView->removeTrackingRects();
    if (mMenuView)
        mMenuView->removeTrackingRects();
    if (IsCurMenu())
        StopPreview();
    mCurrMenuID = mCurrButtonID = 0;
    if (mDelegate)
        mDelegate->showVideoView();
    HandleLintrel(chapter);
    UpdateCurrentChapterInfo(chapter);
    int32_t angle = 0, audio = 0, subtitle = 0;
    GetCurrentStreamNumbers(mCurrTrackID, &angle, &audio, &subtitle);
    if (mVideoView)
        mVideoView->hideSubtitleStream(!IsSubtitleDisplayOn());
    // Only a title plays: what is no chapter of one leaves the player as it is.
    if (!IsCurStory() && !IsCurTrack())
        return;
    if (mVideoView)
        mVideoView->setOID(IsCurStory() ? mCurrStoryID : mCurrTrackID, mMenuLanguageIndex);
    if (IsCurStory()) {
        // A story plays only the streams it enables: another one gives way to the highest it enables.
        const DVDStoryInterface stories(*mProject);
        const auto enabled = [&](const std::shared_ptr<DVDBitset>& flags, uint32_t count, int32_t* number, int32_t type) {
            if (!flags || *number < 0 || flags->get(uint32_t(*number)))
                return;
            *number = -1;
            for (int32_t i = int32_t(count) - 1; i >= 0 && *number < 0; --i)
                if (flags->get(uint32_t(i)))
                    *number = i;
            if (*number >= 0)
                ChangeStreamSelection(type, *number);
        };
        enabled(stories.getStoryAudioFlags(mCurrStoryID), mCompileSource->getNumTrackAudioStreams(mCurrTrackID, true),
                &audio, kStreamAudio);
        enabled(stories.getStorySubtitleFlags(mCurrStoryID),
                mCompileSource->getNumTrackSubtitleStreams(mCurrTrackID, true), &subtitle, kStreamSubtitle);
    }
    if (mDelegate) {
        mDelegate->setTimecodeFormat(DVDTrackInterface(*mProject).getTrackTimeCodeFormat(mCurrTrackID));
        mDelegate->simulatorSelectionChanged(chapter);
    }
    HandleUserOperations(chapter);
    if (mVideoView) {
        mVideoView->stop();
        mVideoView->setStreams(angle, audio, subtitle);
    }
    SetTrackStoryPlaybackRange(mCurrentTime);
    UpdateMarkerButtonHighlight(mCurrMarkerID);
    if (mDelegate) {
        mDelegate->showVideoView();
        mDelegate->simulatorDidStartVideoPlayback();
    }
    if (mVideoView)
        mVideoView->start();
    mPlaybackStopped = mSimulationStopped = false;
}

void CSimulatorEngine::UpdateCurrentChapterInfo(DVDOID chapter)
{
    const DVDObjectLocatorPtr locator = mCompileSource->locateObject(chapter);
    if (!locator || (locator->getType() != DVDObjectLocator::kChapter && locator->getType() != DVDObjectLocator::kStoryEntry)) {
        Assertion("locatorTargetType == eTT_StoryChapter || locatorTargetType == eTT_Chapter");
        return;
    }
    unsigned short kind = 0, title = 0, element = 0;
    mMapper->TranslateLocator(locator.get(), kind, title, element, 0);
    uint16_t titleInVTS = 0;
    mMapper->GetVTSIndex(title, &titleInVTS);
    const MethodsFromInterfaceLayer model(*mProject);
    const DVDTrackInterface tracks(*mProject);
    mCurrEntryIndex = int16_t(element);
    mNumChapters = int16_t(locator->getNumChapters());
    mCurrChapterID = chapter;
    DVDOID marker = chapter;
    if (locator->getType() == DVDObjectLocator::kStoryEntry) {
        const DVDStoryInterface stories(*mProject);
        mCurrStoryID = model.getParentIDOfType(chapter, eDVDStory_CLASSID);
        mCurrTrackID = model.getParentIDOfType(mCurrStoryID, eDVDTrack_CLASSID);
        mCurrObjectID = mResumeObjectID = mCurrStoryID;
        mCurrentTime = stories.getEntryMarkerPosition(chapter);
        marker = stories.getEntryMarkerRef(chapter);
    } else {
        mCurrStoryID = 0;
        mCurrTrackID = model.getParentIDOfType(chapter, {eDVDTrack_CLASSID, eDVDSlideShow_CLASSID});
        mCurrObjectID = mResumeObjectID = mCurrTrackID;
        mCurrentTime = mCompileSource->getMarkerPos(chapter);
    }
    mCurrChapterIndex = int16_t(mCompileSource->getTrackChapterIndex(mCurrTrackID, marker));
    const int32_t index = mCurrChapterIndex < 0 ? 0 : mCurrChapterIndex;
    mChapterEndTime = mCurrentTime + tracks.getTrackChapterLength(mCurrTrackID, uint32_t(index));
    if (locator->getType() == DVDObjectLocator::kStoryEntry)
        mEntryMarkerTime = mCurrentTime;
    UpdateCurrentMarkerInfo(marker);
    if (mVideoView && valid(mVideoView->oid()) && valid(GetCurChapterEndTarget()))
        mVideoView->setFinishTime(mChapterEndTime);
    mResumeChapterID = chapter;
    SetSPRMValue(6, uint16_t(titleInVTS + 1));
    SetSPRMValue(4, uint16_t(title + 1));
    SetSPRMValue(5, uint16_t(titleInVTS + 1));
    // The chapter number within the title, as the disc counts it: a story's own order, not the
    // number of the entry's chapter in its track.
    SetSPRMValue(7, uint16_t(mCurrEntryIndex + 1));
    if (mRegisters)
        mRegisters->mCurrentItemID = mRegisters->mLastItemID = mRegisters->mLastTrackID = mCurrObjectID;
}

void CSimulatorEngine::SetTrackStoryPlaybackRange(uint64_t start)
{
    if (!mVideoView || !(IsCurTrack() || IsCurStory()))
        return;
    mVideoView->setPlaybackRange(start, mPauseTime ? mPauseTime : GetCurChapterEndTarget() ? mChapterEndTime : kEndOfTitle);
}

DVDOID CSimulatorEngine::GetCurChapterEndTarget() const
{
    if (IsCurStory()) {
        const DVDStoryInterface stories(*mProject);
        if (mCurrEntryIndex + 1 >= mNumChapters) {
            const DVDOID t = stories.getStoryEndTarget(mCurrStoryID, true);
            if (t)
                return t;
        }
        return stories.getEntryEndTarget(mCurrChapterID);
    }
    if (IsCurTrack()) {
        if (mCurrChapterIndex + 1 >= mNumChapters) {
            const DVDOID t = mCompileSource->getTrackEndTarget(mCurrTrackID);
            if (t)
                return t;
        }
        return mCompileSource->getMarkerEndTarget(mCompileSource->getTrackChapterID(mCurrTrackID, uint32_t(mCurrChapterIndex)));
    }
    return 0;
}

bool CSimulatorEngine::IsNextChapterSeamless() const
{
    if (IsCurStory())
        return mCurrEntryIndex + 1 < int32_t(DVDStoryInterface(*mProject).getNumStoryEntries(mCurrObjectID));
    if (IsCurTrack())
        return mCurrChapterIndex + 1 < int32_t(DVDTrackInterface(*mProject).getNumTrackChapters(mCurrObjectID));
    return false;
}

DVDOID CSimulatorEngine::GetNextProgramTarget() const
{
    if (IsCurStory())
        return DVDStoryInterface(*mProject).getStoryNextTarget(mCurrStoryID);
    if (!IsCurTrack())
        return 0;
    const DVDOID end = mCompileSource->getTrackEndTarget(mCurrTrackID);
    return end ? end : mCompileSource->getTrackNextTarget(mCurrTrackID);
}

void CSimulatorEngine::TitleOver()
{
    if (mVideoView) {
        mVideoView->stop();
        mVideoView->removeTrackingRects();
    }
    if (mMenuView)
        mMenuView->removeTrackingRects();
    mLastPlayTime = 0;
    mResumeChapterID = 0;
    if (mDelegate) {
        mDelegate->simulatorDidStop(false);
        mDelegate->jacketPictureImage();
    }
}

void CSimulatorEngine::UpdateCurrentMarkerInfo(DVDOID marker)
{
    const MethodsFromInterfaceLayer model(*mProject);
    const DVDMarkerInterface markers(*mProject);
    mMarkerButtonID = 0;
    mCurrMarkerID = mResumeMarkerID = marker;
    mMarkerButtonsActive = mMarkerWaitPending = mMarkerWaitStarted = false;
    mMarkerWaitSeconds = 0;
    mPauseTime = 0;
    uint32_t position = 0;
    const uint32_t count = model.getNumAndPosOfSiblings(marker, &position);
    mCurrMarkerIndex = int16_t(position);
    if (markers.isMarkerWaitAfterPlaybackInfinite(marker))
        mMarkerWaitSeconds = kWaitForever;
    else if (markers.isMarkerWaitAfterPlayback(marker))
        mMarkerWaitSeconds = markers.getMarkerStillTime(marker);
    const uint64_t length = mCompileSource->getTrackMarkerLength(mCurrTrackID, position);
    if (IsCurStory()) {
        const DVDStoryInterface stories(*mProject);
        const uint64_t entryMarker = mCompileSource->getMarkerPos(stories.getEntryMarkerRef(mCurrChapterID));
        mNextMarkerTime = mCompileSource->getMarkerPos(marker) - entryMarker + mEntryMarkerTime + length;
        uint32_t entryPosition = 0;
        const uint32_t entries = model.getNumAndPosOfSiblings(mCurrChapterID, &entryPosition);
        if (entryPosition + 1 == entries) {
            if (stories.isStoryWaitAfterPlaybackInfinite(mCurrStoryID))
                mMarkerWaitSeconds = kWaitForever;
            else if (mCompileSource->isStoryWaitAfterPlayback(mCurrStoryID))
                mMarkerWaitSeconds += mCompileSource->getStoryStillTime(mCurrStoryID);
        }
    } else {
        mNextMarkerTime = mCompileSource->getMarkerPos(marker) + length;
        if (position + 1 == count) {
            if (DVDTrackInterface(*mProject).isTrackWaitAfterPlaybackInfinite(mCurrTrackID))
                mMarkerWaitSeconds = kWaitForever;
            else if (mCompileSource->isTrackWaitAfterPlayback(mCurrTrackID))
                mMarkerWaitSeconds += mCompileSource->getTrackStillTime(mCurrTrackID);
        }
    }
    if (mMarkerWaitSeconds) {
        // The picture holds one frame before the next marker.
        mMarkerWaitPending = true;
        mPauseTime = mNextMarkerTime > mFrameDuration ? mNextMarkerTime - mFrameDuration : 0;
        if (mVideoView && (IsCurStory() || valid(mVideoView->oid())))
            mVideoView->setFinishTime(mPauseTime);
    }
    UpdatePauseAfterVobu();
}

DVDOID CSimulatorEngine::GetNextMarker() const
{
    const DVDOID next = DVDTrackInterface(*mProject).getTrackMarkerID(mCurrTrackID, uint32_t(mCurrMarkerIndex + 1));
    if (!valid(next))
        return 0;
    if (IsCurStory())
        return mCompileSource->isMarkerChapter(next) ? 0 : next;
    return next == mCompileSource->getTrackChapterID(mCurrTrackID, uint32_t(mCurrChapterIndex + 1)) ? 0 : next;
}

void CSimulatorEngine::MarkerChanged()
{
    UpdateMarkerButtonHighlight(mCurrMarkerID);
    HandleLintrel(mCurrMarkerID);
    if (mDelegate)
        mDelegate->simulatorSelectionChanged(mCurrMarkerID);
    HandleUserOperations(mCurrMarkerID);
}

void CSimulatorEngine::VideoTick()
{
    if (!mVideoView)
        return;
    if (mVideoView->isPaused()) {
        WaitTick();
        return;
    }
    if (!mVideoView->isPlaying())
        return;
    const uint64_t t = mVideoView->currentTime();
    mLastPlayTime = mCurrentTime = t;
    if (mDelegate)
        mDelegate->setTimecodeSCR(t);
    if (mPauseTime && t + kLookAhead >= mPauseTime) {
        // A marker's wait: the picture holds one frame before the next marker.
        mVideoView->pause();
        mVideoView->setCurrentTime(mPauseTime);
        if (mDelegate)
            mDelegate->simulatorDidPause();
        mVideoView->setFinishTime(kEndOfTitle);
        mPauseTime = 0;
        if (mMarkerWaitPending && !mMarkerWaitStarted) {
            mMarkerWaitStarted = true;
            mMarkerWaitDeadline =
                mMarkerWaitSeconds >= kWaitForever ? 0 : Now27() + uint64_t(mMarkerWaitSeconds) * kUnitsPerSecond;
        }
        return;
    }
    if (t + kLookAhead < mChapterEndTime || (mChapterEndTime != mNextMarkerTime && t > mNextMarkerTime)) {
        // Within the chapter the cells' markers follow one another; its end comes with its last one.
        const DVDOID next = t > mNextMarkerTime ? GetNextMarker() : 0;
        if (next) {
            UpdateCurrentMarkerInfo(next);
            MarkerChanged();
        } else if (mPauseAfterVobuPending && t > mVobuStillTime) {
            UpdatePauseAfterVobu();
        }
        if (next || t + kLookAhead < mChapterEndTime)
            return;
    }
    const DVDOID e = GetCurChapterEndTarget();
    const bool storyNow = IsCurStory();
    const int16_t index = storyNow ? mCurrEntryIndex : mCurrChapterIndex;
    if (e == kCSimulatorEngineNavigationStopTarget) {
        StopSimulation();
        mLastPlayTime = 0;
        mResumeChapterID = 0;
    } else if (e) {
        mVideoView->pause();
        if (mDelegate)
            mDelegate->simulatorDidPause();
        if (mLog)
            mLog->sendMarkerEndAction(e);
        mLastPlayTime = 0;
        mResumeChapterID = 0;
        JumpTo(e, false);
    } else if (index + 1 < mNumChapters) {
        const DVDOID next = storyNow ? mCompileSource->getStoryEntryID(mCurrStoryID, uint32_t(index + 1))
                                     : mCompileSource->getTrackChapterID(mCurrTrackID, uint32_t(index + 1));
        if (!IsNextChapterSeamless()) {
            // The title's own chapters are over but the numbering goes on: playback starts again there.
            mVideoView->pause();
            if (mDelegate)
                mDelegate->simulatorDidPause();
            ChangeChapter(next);
        } else {
            // A story plays on in its own time: its next entry follows as a track's next chapter does.
            UpdateCurrentChapterInfo(next);
            UpdateMarkerButtonHighlight(mCurrMarkerID);
            HandleLintrel(mCurrChapterID);
            if (mDelegate)
                mDelegate->simulatorSelectionChanged(mCurrChapterID);
            HandleUserOperations(mCurrChapterID);
        }
    } else {
        const DVDOID p = GetNextProgramTarget();
        if (p)
            JumpTo(p, false);
        else
            TitleOver();
    }
}

void CSimulatorEngine::WaitTick()
{
    const uint64_t t = mVideoView->currentTime();
    mLastPlayTime = mCurrentTime = t;
    if (mDelegate)
        mDelegate->setTimecodeSCR(t);
    // A wait for ever lasts until the user continues.
    if (!mMarkerWaitPending || !mMarkerWaitStarted || !mMarkerWaitDeadline || Now27() < mMarkerWaitDeadline)
        return;
    mMarkerWaitPending = false;
    if (const DVDOID e = GetCurChapterEndTarget()) {
        if (mLog)
            mLog->sendMarkerEndAction(e);
        JumpTo(e, false);
        return;
    }
    if (mDelegate) {
        mDelegate->showVideoView();
        mDelegate->simulatorDidStartVideoPlayback();
    }
    mVideoView->start();
    const bool story = IsCurStory();
    const int16_t index = story ? mCurrEntryIndex : mCurrChapterIndex;
    if (const DVDOID next = GetNextMarker()) {
        UpdateCurrentMarkerInfo(next);
    } else if (index + 1 < mNumChapters) {
        UpdateCurrentChapterInfo(story ? mCompileSource->getStoryEntryID(mCurrStoryID, uint32_t(index + 1))
                                       : mCompileSource->getTrackChapterID(mCurrTrackID, uint32_t(index + 1)));
    }
    MarkerChanged();
}

// ---- Menus and buttons ----

void CSimulatorEngine::InitMenuRenderer(DVDOID menu, DVDOID button)
{
    if (mDelegate)
        mDelegate->showMenuView();
    if (mMenuView)
        mMenuView->setMenu(menu, mMenuLanguageIndex, button);
    mMenuMotionDuration = mCompileSource->getMenuMotionDuration(menu);
    mMenuTimeoutArmed = false;
    if (mMenuMotionDuration) {
        // Renderer time counts from the motion start.
        const uint64_t start = mCompileSource->getMenuMotionStart(menu);
        const uint64_t loop = mCompileSource->getMenuLoopPoint(menu);
        mMenuMotionEnd = mMenuMotionDuration;
        mMenuLoopPoint = loop > start ? loop - start : 0;
        mMenuMotionStop = start + mMenuMotionDuration;
    } else if (mCompileSource->getMenuPlaybackEndState(menu) == kMenuEndTimeout) {
        mMenuTimeoutArmed = true;
        mMenuTimeoutDeadline = Now27() + uint64_t(mCompileSource->getMenuTimeoutValue(menu)) * kUnitsPerSecond;
    }
    mPlaybackStopped = mSimulationStopped = false;
    if (mDelegate)
        mDelegate->simulatorWillStartMenuPlayback();
    // A jump that asks for the loop starts the motion at the menu's loop point.
    if (mMenuView)
        mMenuView->startPlayback(mStartAtLoopPoint && mMenuMotionDuration ? mMenuLoopPoint : 0);
    mStartAtLoopPoint = false;
}

void CSimulatorEngine::ChangeMenu(DVDOID menu, DVDOID button)
{
    if (!menu)
        return;
    StopPreview();
    HandleLintrel(menu);
    InitMenuRenderer(menu, button);
    mCurrMenuID = mCurrObjectID = menu;
    mCurrTrackID = mCurrStoryID = mCurrChapterID = 0;
    mPlaybackStopped = mSimulationStopped = false;
    InitButtonTracking(menu);
    ChangeButtonSelection(menu, button, false);
    if (mDelegate)
        mDelegate->simulatorSelectionChanged(valid(button) ? button : menu);
    HandleUserOperations(menu);
}

void CSimulatorEngine::ChangeButtonSelection(DVDOID menu, DVDOID button, bool autoAction)
{
    if (!menu)
        Assertion("menuID");
    if (!valid(button)) {
        mCurrButtonID = 0;
        return;
    }
    mCurrButtonID = button;
    if (mMenuView)
        mMenuView->setButtonSelect(button);
    if (mDelegate)
        mDelegate->simulatorSelectionChanged(button);
    const int32_t i = mCompileSource->getMenuDVDButtonIndex(menu, button);
    if (i >= 0)
        SetSPRMValue(8, uint16_t(((i + 1) << 10) & 0xFC00));
    UpdateButtonSelectionAbility(menu);
    if (!mButtonOpsForbidden && autoAction && mCompileSource->isButtonAutoAction(button)) {
        if (mLog)
            mLog->sendAutoActionButtonActivated(button);
        ButtonActivated(button);
    }
}

void CSimulatorEngine::ButtonSelected(DVDOID button)
{
    if (!valid(button))
        return;
    if (IsCurMenu()) {
        if (!mButtonOpsForbidden)
            ChangeButtonSelection(mCurrMenuID, button, false);
    } else if ((IsCurTrack() || IsCurStory()) && mMarkerButtonsActive) {
        mMarkerButtonID = button;
        if (mLog)
            mLog->sendUserButtonSelection(button);
        if (mVideoView)
            mVideoView->setButtonSelect(button);
    }
}

bool CSimulatorEngine::IsButtonSelected(DVDOID button) const
{
    if (!valid(button))
        return false;
    if (IsCurMenu())
        return button == mCurrButtonID;
    if ((IsCurTrack() || IsCurStory()) && mMarkerButtonsActive)
        return button == mMarkerButtonID;
    return false;
}

void CSimulatorEngine::ButtonActivated(DVDOID button)
{
    if (!IsClass(button, {eDVDButton_CLASSID}))
        return;
    const DVDOID target = mCompileSource->getButtonTarget(button);
    SetSystemSetting(mCompileSource->getButtonSystemSetting(button).bits());
    if (!IsButtonSelected(button))
        ButtonSelected(button);
    if (IsCurMenu()) {
        UpdateButtonSelectionAbility(mCurrMenuID);
        if (mButtonOpsForbidden)
            return;
        if (mMenuView)
            mMenuView->setButtonActive(button);
        if (mLog)
            mLog->sendUserButtonActivation(button);
        if (!valid(target)) {
            if (mMenuView)
                mMenuView->setButtonSelect(button);
            return;
        }
        // The activated highlight shows for a moment; the jump (or the button's transition) follows
        // from the tick.
        mPendingActivationTarget = target;
        mPendingActivationButton = button;
        ArmActivation();
        return;
    }
    if (IsCurTrack() || IsCurStory()) {
        if (mButtonOpsForbidden)
            return;
        if (mVideoView)
            mVideoView->setButtonActive(button);
        if (mLog)
            mLog->sendUserButtonActivation(button);
        if (valid(target)) {
            mPendingActivationTarget = target;
            mPendingActivationButton = 0;
            ArmActivation();
        } else {
            ApplySystemSetting();
            if (mVideoView)
                mVideoView->setButtonSelect(button);
            if (mDelegate)
                mDelegate->simulatorSelectionChanged(mCurrMarkerID);
        }
        mLastPlayTime = 0;
    }
}

void CSimulatorEngine::ArmActivation()
{
    mActivationPending = true;
    mActivationDeadline = Now27() + uint64_t(kActivationDelay * double(kUnitsPerSecond) + 0.5);
}

void CSimulatorEngine::ActivationTick()
{
    if (!mActivationPending || Now27() < mActivationDeadline)
        return;
    const DVDOID target = mPendingActivationTarget;
    const DVDOID button = mPendingActivationButton;
    mPendingActivationTarget = mPendingActivationButton = 0;
    mActivationPending = false;
    if (button && IsCurMenu()) {
        const DVDOID transition = mCompileSource->getButtonTransitionID(button);
        if (valid(transition) && mCompileSource->isActualTransitionActive(transition)) {
            JumpToTransition(transition);
            return;
        }
        if (valid(transition) && mCompileSource->isActualIncompleteTransition(transition) && mLog)
            mLog->sendIllegalTransitionIgnored();
    }
    JumpTo(target, false);
}

void CSimulatorEngine::MenuTick()
{
    const uint64_t now = Now27();
    if (!mMenuTimeoutArmed) {
        MenuMotionTick(now);
        return;
    }
    if (now < mMenuTimeoutDeadline)
        return;
    mMenuTimeoutDeadline = 0;
    mMenuMotionDuration = 0;
    mMenuTimeoutArmed = false;
    if (mLog)
        mLog->sendMenuTimerExpired();
    const DVDOID transition = mCompileSource->getMenuTransitionID(mCurrMenuID);
    if (valid(transition)) {
        if (mCompileSource->isMenuValidTimeout(mCurrMenuID) && mCompileSource->isActualTransitionActive(transition)) {
            JumpToTransition(transition);
            return;
        }
        if (mCompileSource->isActualIncompleteTransition(transition) && mLog)
            mLog->sendIllegalTransitionIgnored();
    }
    JumpTo(mCompileSource->getMenuTimeoutTarget(mCurrMenuID), false);
}

void CSimulatorEngine::MenuMotionTick(uint64_t now)
{
    if (!mMenuMotionDuration || !mMenuView)
        return;
    const uint64_t t = mMenuView->currentTime();
    if (mDelegate)
        mDelegate->setTimecodeSCR(t);
    if (t + kLookAhead < mMenuMotionEnd)
        return;
    switch (mCompileSource->getMenuPlaybackEndState(mCurrMenuID)) {
    case kMenuEndStill:
        mMenuView->pause();
        mMenuView->setCurrentTime(mMenuMotionStop);
        break;
    case kMenuEndTimeout:
        mMenuView->pause();
        mMenuView->setCurrentTime(mMenuMotionStop);
        mMenuView->pausePlayback(mMenuMotionStop);
        mMenuTimeoutArmed = true;
        mMenuTimeoutDeadline = now + uint64_t(mCompileSource->getMenuTimeoutValue(mCurrMenuID)) * kUnitsPerSecond;
        break;
    case kMenuEndLoop: mMenuView->setCurrentTime(mMenuLoopPoint); break;
    default: break;
    }
}

// ---- User operations ----

void CSimulatorEngine::HandleUserOperations(DVDOID object)
{
    // The window enables its keys from the sets; the engine checks button operations itself.
    if (!mDelegate)
        return;
    if (IsClass(object, {eDVDMarker_CLASSID})) {
        const uint32_t uops = mCompileSource->isMarkerUserOperationsSameAsTrack(object)
                                  ? mCompileSource->getTrackUOPs(mCurrTrackID)
                                  : mCompileSource->getMarkerUOPs(object);
        mDelegate->handleUserOperations(uops, true);
    } else if (IsClass(object, {eDVDMenu_CLASSID})) {
        mDelegate->handleUserOperations(mCompileSource->getMenuUOPs(mCurrMenuID), false);
    } else if (IsClass(object, {eDVDStoryEntry_CLASSID})) {
        mDelegate->handleUserOperations(mCompileSource->getStoryUOPs(mCurrStoryID), true);
    }
}

void CSimulatorEngine::UpdateButtonSelectionAbility(DVDOID object)
{
    uint32_t uops = 0;
    if (IsClass(object, {eDVDMenu_CLASSID}))
        uops = mCompileSource->getMenuUOPs(object);
    else if (IsClass(object, {eDVDMarker_CLASSID}) && mCompileSource->isMarkerUserOperationsSameAsTrack(object))
        uops = mCompileSource->getTrackUOPs(
            MethodsFromInterfaceLayer(*mProject).getParentIDOfType(object, {eDVDTrack_CLASSID, eDVDSlideShow_CLASSID}));
    mButtonOpsForbidden = (uops >> kUOPButton) & 1;
}

// ---- Streams and settings ----

void CSimulatorEngine::InitSystemRegisters()
{
    const VEZIUserPreferences prefs;
    const int32_t mode = prefs.getSimulatorDisplayMode();
    const DVDDiskInterface disc(*mProject);
    const DVDLanguageInterface languages(*mProject);
    const uint16_t c = uint16_t(languages.getLanguageCode(disc.getCurrentLanguage()));
    const uint16_t menu = prefs.useSimulatorDiskDefaultForMenuLanguage() ? c : uint16_t(prefs.getSimulatorMenuLanguage());
    const uint16_t audio = prefs.useSimulatorDiskDefaultForAudioLanguage() ? c : uint16_t(prefs.getSimulatorAudioLanguage());
    const uint16_t subtitle =
        prefs.useSimulatorDiskDefaultForSubtitleLanguage() ? c : uint16_t(prefs.getSimulatorSubtitleLanguage());
    if (mode == 0)
        SetSPRMValue(14, 0x100);
    else if (mode == 1)
        SetSPRMValue(14, 0x200);
    else if (mode == 2)
        SetSPRMValue(14, 0xC00);
    SetSPRMValue(0, menu);
    SetSPRMValue(16, audio);
    SetSPRMValue(18, subtitle);
    SetSPRMValue(20, uint16_t(prefs.getSimulatorRegionCode()));
    mMenuLanguageIndex = 0;
    if (menu)
        for (uint32_t i = 0, n = disc.getNumDiskLanguages(); i < n; ++i)
            if (uint16_t(languages.getLanguageCode(disc.getDiskLanguageID(i))) == menu) {
                mMenuLanguageIndex = i;
                break;
            }
}

void CSimulatorEngine::SetSystemSetting(uint32_t word)
{
    const uint16_t s = uint16_t(word);
    if (!s)
        return;
    if (s & 0x4000)
        SetSPRMValue(1, uint16_t((s >> 6) & 7));
    if (s & 0x2000) {
        const bool on = s & 0x20;
        SetSPRMValue(2, uint16_t((s & 0x1F) | (on ? 64 : 0)));
        if (mDelegate)
            mDelegate->setSubtitleState(on);
        if (mVideoView)
            mVideoView->hideSubtitleStream(!on);
    }
    if (s & 0x8000) {
        const uint16_t a = (s >> 9) & 0xF;
        if (a > 8)
            return;
        SetSPRMValue(3, uint16_t(a + 1));
    }
}

void CSimulatorEngine::ApplySystemSetting()
{
    if (!mVideoView)
        return;
    const uint16_t s1 = GetSPRM(1), s2 = GetSPRM(2);
    mVideoView->setStreams(int32_t(GetSPRM(3) & 0xF) - 1, (s1 & 0xF) == 15 ? SimulatorVideoOutput::kKeepStream : (s1 & 7),
                           (s2 & 0x3F) > 31 ? SimulatorVideoOutput::kKeepStream : (s2 & 0x1F));
    mVideoView->hideSubtitleStream(!(s2 & 64));
}

void CSimulatorEngine::GetSelectedStreamNumbers(int32_t* angle, int32_t* audio, int32_t* subtitle) const
{
    const uint16_t a = GetSPRM(1) & 0xF, s = GetSPRM(2) & 0x3F;
    if (angle)
        *angle = int32_t(GetSPRM(3) & 0xF) - 1;
    if (audio)
        *audio = a == 15 ? -1 : a;
    if (subtitle)
        *subtitle = s >= 62 ? -1 : s;
}

bool CSimulatorEngine::IsSubtitleDisplayOn() const
{
    return GetSPRM(2) & 64;
}

void CSimulatorEngine::SetSubtitleOnOff(bool on)
{
    SetSPRMValue(2, uint16_t((GetSPRM(2) & 0x1F) | (on ? 64 : 0)));
    if (mVideoView && (IsCurTrack() || IsCurStory()))
        mVideoView->hideSubtitleStream(!on);
}

void CSimulatorEngine::GetCurrentStreamNumbers(DVDOID track, int32_t* angle, int32_t* audio, int32_t* subtitle)
{
    if (!valid(track))
        Assertion("IS_VALID_OID(trackID)");
    const uint16_t a = GetSPRM(3) & 0xF;
    const uint32_t videos = mCompileSource->getNumTrackVideoStreams(track, true);
    const int32_t ang = a > 0 && a <= videos ? a - 1 : 0;
    SetSPRMValue(3, uint16_t(ang + 1));
    *angle = ang;
    const uint32_t audios = mCompileSource->getNumTrackAudioStreams(track, true);
    *audio = -1;
    if (audios) {
        const uint16_t s = GetSPRM(1) & 0xF;
        int32_t answer = s;
        if (s == 15) {
            answer = 0;
            for (uint32_t i = 0; i < audios; ++i)
                if (mCompileSource->getStreamLanguage(mCompileSource->getTrackAudioStreamID(track, i)) == GetSPRM(16)) {
                    answer = int32_t(i);
                    break;
                }
        } else if (s >= audios) {
            answer = 0;
        }
        SetSPRMValue(1, uint16_t(answer));
        *audio = answer;
    }
    const uint32_t subtitles = mCompileSource->getNumTrackSubtitleStreams(track, true);
    *subtitle = -1;
    if (subtitles) {
        const uint16_t s = GetSPRM(2) & 0x3F;
        int32_t answer = s;
        if (s >= 62) {
            answer = 0;
            for (uint32_t i = 0; i < subtitles; ++i)
                if (mCompileSource->getStreamLanguage(mCompileSource->getTrackSubtitleStreamID(track, i)) == GetSPRM(18)) {
                    answer = int32_t(i);
                    break;
                }
        } else if (s >= subtitles) {
            answer = 0;
        }
        SetSPRMValue(2, uint16_t(answer | (GetSPRM(2) & 64)));
        *subtitle = answer;
    }
}

void CSimulatorEngine::ChangeStreamSelection(int32_t type, int32_t n)
{
    int32_t angle = 0, audio = 0, subtitle = 0;
    GetSelectedStreamNumbers(&angle, &audio, &subtitle);
    constexpr int32_t keep = SimulatorVideoOutput::kKeepStream;
    switch (type) {
    case kStreamAudio:
        if (n == audio)
            return;
        SetSPRMValue(1, uint16_t(n));
        if (mVideoView)
            mVideoView->setStreams(keep, n, keep);
        break;
    case kStreamSubtitle:
        if (n == subtitle)
            return;
        SetSPRMValue(2, uint16_t((n & 0x3F) | (GetSPRM(2) & 64)));
        if (mVideoView)
            mVideoView->setStreams(keep, keep, n);
        break;
    case kStreamAngle:
        if ((GetSPRM(3) & 0xF) == n + 1)
            return;
        SetSPRMValue(3, uint16_t(n + 1));
        UpdatePauseAfterVobu();
        if (mVideoView)
            mVideoView->setStreams(n, keep, keep);
        break;
    default: return;
    }
    if (mLog)
        mLog->sendStreamChanged(type, n);
}

void CSimulatorEngine::UserChangeStreamSelection(int32_t type, int32_t n)
{
    if ((IsCurTrack() || IsCurStory()) && mVideoView && !mVideoView->isStopped())
        ChangeStreamSelection(type, n);
}

// ---- Remote control ----

void CSimulatorEngine::OnArrow(DVDOID (DVDCompileProject::*neighbour)(DVDOID) const)
{
    if (IsCurMenu()) {
        const DVDOID n = (mCompileSource.get()->*neighbour)(mCurrButtonID);
        if (n) {
            if (mLog)
                mLog->sendUserButtonSelection(n);
            JumpTo(n, false);
        }
    } else if ((IsCurTrack() || IsCurStory()) && mMarkerButtonsActive) {
        const DVDOID n = (mCompileSource.get()->*neighbour)(mMarkerButtonID);
        if (n) {
            mMarkerButtonID = n;
            if (mLog)
                mLog->sendUserButtonSelection(n);
            if (mVideoView)
                mVideoView->setButtonSelect(n);
            if (mCompileSource->isButtonAutoAction(n))
                ButtonActivated(n);
        }
    }
}

void CSimulatorEngine::OnUp() { OnArrow(&DVDCompileProject::getButtonUp); }
void CSimulatorEngine::OnDown() { OnArrow(&DVDCompileProject::getButtonDown); }
void CSimulatorEngine::OnLeft() { OnArrow(&DVDCompileProject::getButtonLeft); }
void CSimulatorEngine::OnRight() { OnArrow(&DVDCompileProject::getButtonRight); }

void CSimulatorEngine::OnEnter()
{
    if (mLog)
        mLog->sendUserAction(kActionEnter);
    DVDOID button = 0;
    if (IsCurMenu())
        button = mCurrButtonID;
    else if ((IsCurTrack() || IsCurStory()) && mMarkerButtonID)
        button = mMarkerButtonID;
    if (!button)
        return;
    if (mLog)
        mLog->sendUserButtonActivation(button);
    ButtonActivated(button);
}

void CSimulatorEngine::OnMenu()
{
    if (mLog)
        mLog->sendUserAction(kActionMenu);
    if (IsCurMenu()) {
        PlayFromResumeLocation();
        return;
    }
    DVDOID t = 0;
    if (IsCurTrack() && !mPlaybackStopped) {
        t = DVDMarkerInterface(*mProject).getMarkerMenuKeyTarget(mCurrChapterID);
        if (!t || t == kSameAsTrack)
            t = mCompileSource->getTrackMenuTarget(mCurrTrackID, true);
    } else if (IsCurStory() && !mPlaybackStopped) {
        const DVDStoryInterface stories(*mProject);
        t = stories.getEntryMenuKeyTarget(mCurrChapterID);
        if (!t)
            t = stories.getStoryMenuTarget(mCurrStoryID, true);
    }
    if (!t)
        t = DVDDiskInterface(*mProject).getDiskMenuTarget();
    // With no menu key set anywhere, a title or slideshow goes to the disc's first menu, as the built
    // disc's menu-key commands do.
    if (!valid(t) && (IsCurTrack() || IsCurStory()) && mCompileSource->getNumDiskMenus())
        t = mCompileSource->getDiskMenuID(0);
    if (!valid(t))
        return;
    JumpTo(t, false);
    mCurrTransitionID = 0;
}

void CSimulatorEngine::OnTitle()
{
    DVDOID t = mCompileSource->getDiskTitleTarget();
    if (mLog)
        mLog->sendUserAction(kActionTitle);
    if (!valid(t) && mCompileSource->getNumDiskMenus())
        t = mCompileSource->getDiskMenuID(0);
    if (valid(t)) {
        JumpTo(t, false);
        mCurrTransitionID = 0;
    }
}

void CSimulatorEngine::OnReturn()
{
    DVDOID t = 0;
    if (IsCurMenu())
        t = mCompileSource->getMenuGoUpTarget(mCurrObjectID);
    else if (IsCurTrack() || IsCurStory())
        t = DVDTrackInterface(*mProject).getTrackReturnTarget(mCurrTrackID);
    if (!t)
        t = DVDDiskInterface(*mProject).getDiskReturnTarget();
    if (mLog)
        mLog->sendUserAction(kActionReturn);
    if (t) {
        JumpTo(t, false);
        mCurrTransitionID = 0;
    }
}

void CSimulatorEngine::OnSkipPrev()
{
    const bool story = IsCurStory();
    if (!IsCurTrack() && !story)
        return;
    if (mLog)
        mLog->sendUserAction(kActionPrevChapter);
    DVDOID t = 0;
    if (!story && mCurrChapterIndex > 0)
        t = mCompileSource->getTrackChapterID(mCurrTrackID, uint32_t(mCurrChapterIndex - 1));
    else if (story && mCurrEntryIndex > 0)
        t = mCompileSource->getStoryEntryID(mCurrStoryID, uint32_t(mCurrEntryIndex - 1));
    if (!t)
        t = GetPrevProgramTarget();
    if (!t && valid(mCurrChapterID))
        t = mCurrChapterID;
    if (t)
        JumpTo(t, false);
}

void CSimulatorEngine::OnSkipNext()
{
    const bool story = IsCurStory();
    if (!IsCurTrack() && !story)
        return;
    if (mLog)
        mLog->sendUserAction(kActionNextChapter);
    const int16_t index = story ? mCurrEntryIndex : mCurrChapterIndex;
    if (index < int16_t(mNumChapters - 1)) {
        JumpTo(story ? mCompileSource->getStoryEntryID(mCurrStoryID, uint32_t(index + 1))
                     : mCompileSource->getTrackChapterID(mCurrTrackID, uint32_t(index + 1)),
               false);
        return;
    }
    // Not during a marker's wait.
    if (!mVideoView || !(mVideoView->isPlaying() || (mVideoView->isPaused() && !mMarkerWaitStarted)))
        return;
    if (!story && !valid(mCompileSource->getTrackNextTarget(mCurrTrackID)))
        return;
    const DVDOID t = GetNextProgramTarget();
    if (t)
        JumpTo(t, false);
}

void CSimulatorEngine::OnPlayPause()
{
    if ((IsCurTrack() || IsCurStory() || IsCurTransition()) && mVideoView) {
        if (mVideoView->isPaused()) {
            // The user continues a marker's wait.
            mMarkerWaitPending = false;
            if (mDelegate) {
                mDelegate->showVideoView();
                mDelegate->simulatorDidStartVideoPlayback();
            }
            mVideoView->start();
        } else if (mVideoView->isPlaying()) {
            mVideoView->pause();
            if (mDelegate)
                mDelegate->simulatorDidPause();
        } else {
            PlayFromResumeLocation();
        }
    } else if (IsCurMenu() && mPlaybackStopped) {
        JumpTo(mCurrButtonID ? mCurrButtonID : mCurrMenuID, false);
    } else if (mPlaybackStopped) {
        JumpToTrack(DVDDiskInterface(*mProject).getDiskTrackID(0));
    }
}

void CSimulatorEngine::OnTrackMenuKey(uint32_t action, DVDOID (DVDCompileProject::*target)(DVDOID, bool) const)
{
    DVDOID track = 0;
    if (IsCurTrack() || IsCurStory()) {
        track = mCurrTrackID;
    } else if (IsCurMenu()) {
        // The track of the title set whose menus hold this one.
        uint32_t position = 0;
        MethodsFromInterfaceLayer(*mProject).getNumAndPosOfSiblings(mCurrMenuID, &position);
        if (mMapper)
            track = mCompileSource->getDiskGlobalTrackID(mMapper->GetMenuVTSNum(position));
    }
    const DVDOID t = valid(track) ? (mCompileSource.get()->*target)(track, true) : 0;
    if (mLog)
        mLog->sendUserAction(action);
    if (valid(t))
        JumpTo(t, false);
}

void CSimulatorEngine::OnChapter() { OnTrackMenuKey(kActionChapterMenu, &DVDCompileProject::getTrackChapterMenuTarget); }
void CSimulatorEngine::OnAudio()
{
    // On a title without an audio menu to go to, the key steps to its next audio stream as a player's
    // remote does, after the last back to the first; a story steps among the streams it enables. The
    // video view follows through the stream selection, as it does for the stream pop-up.
    if ((IsCurTrack() || IsCurStory()) && valid(mCurrTrackID) &&
        !valid(mCompileSource->getTrackAudioMenuTarget(mCurrTrackID, true))) {
        if (mLog)
            mLog->sendUserAction(kActionAudioMenu);
        const int32_t count = int32_t(mCompileSource->getNumTrackAudioStreams(mCurrTrackID, true));
        const std::shared_ptr<DVDBitset> flags =
            IsCurStory() ? DVDStoryInterface(*mProject).getStoryAudioFlags(mCurrStoryID) : nullptr;
        int32_t angle = 0, audio = 0, subtitle = 0;
        GetSelectedStreamNumbers(&angle, &audio, &subtitle);
        for (int32_t step = 1; step < count; ++step) {
            const int32_t next = (std::max(audio, 0) + step) % count;
            if (!flags || flags->get(uint32_t(next))) {
                UserChangeStreamSelection(kStreamAudio, next);
                break;
            }
        }
        return;
    }
    OnTrackMenuKey(kActionAudioMenu, &DVDCompileProject::getTrackAudioMenuTarget);
}
void CSimulatorEngine::OnSubtitle() { OnTrackMenuKey(kActionSubtitleMenu, &DVDCompileProject::getTrackSubtitleMenuTarget); }
void CSimulatorEngine::OnAngle() { OnTrackMenuKey(kActionAngleMenu, &DVDCompileProject::getTrackAngleMenuTarget); }

void CSimulatorEngine::OnTrackStart()
{
    if (mLog)
        mLog->sendUserAction(kActionTrackStart);
    // With no current object the title's pre-script runs again, unless it has just run.
    if (IsCurTrack()) {
        const DVDOID track = mCurrTrackID;
        mCurrObjectID = 0;
        JumpToTrack(track);
    } else if (IsCurStory()) {
        const DVDOID story = mCurrStoryID;
        mCurrObjectID = 0;
        JumpToStory(story);
    }
}

void CSimulatorEngine::OnTrackEnd()
{
    const bool story = IsCurStory();
    if (!IsCurTrack() && !story)
        return;
    if (mLog)
        mLog->sendUserAction(kActionTrackEnd);
    DVDOID t = 0;
    uint64_t length = 0;
    if (story) {
        const DVDStoryInterface stories(*mProject);
        const uint32_t n = mCompileSource->getNumStoryEntries(mCurrStoryID);
        t = n ? mCompileSource->getEntryEndTarget(mCompileSource->getStoryEntryID(mCurrStoryID, n - 1)) : 0;
        if (!valid(t))
            t = stories.getStoryEndTarget(mCurrStoryID, true);
        if (!valid(t))
            length = stories.getStoryLength(mCurrStoryID);
    } else {
        const uint32_t n = DVDTrackInterface(*mProject).getNumTrackChapters(mCurrTrackID);
        t = n ? mCompileSource->getMarkerEndTarget(mCompileSource->getTrackChapterID(mCurrTrackID, n - 1)) : 0;
        if (!valid(t))
            t = mCompileSource->getTrackEndTarget(mCurrTrackID);
        if (!valid(t))
            length = mCompileSource->getTrackLength(mCurrTrackID);
    }
    mLastPlayTime = 0;
    mResumeChapterID = 0;
    if (valid(t)) {
        JumpTo(t, false);
        return;
    }
    // The last picture stays, stopped; the simulation goes on.
    if (mVideoView) {
        mVideoView->stop();
        mVideoView->setCurrentTime(length ? length - 1 : 0);
        mVideoView->removeTrackingRects();
    }
    if (mMenuView)
        mMenuView->removeTrackingRects();
    if (mDelegate) {
        mDelegate->setTimecodeSCR(length > kLookAhead ? length - kLookAhead : 0);
        mDelegate->simulatorDidStop(false);
        mDelegate->jacketPictureImage();
    }
}

DVDOID CSimulatorEngine::GetPrevProgramTarget() const
{
    if (IsCurStory())
        return DVDStoryInterface(*mProject).getStoryPrevTarget(mCurrStoryID);
    return IsCurTrack() ? mCompileSource->getTrackPrevTarget(mCurrTrackID) : 0;
}

void CSimulatorEngine::StartPreview()
{
    if (mDelegate) {
        mDelegate->showVideoView();
        mDelegate->simulatorDidStartVideoPlayback();
    }
    if (mVideoView)
        mVideoView->start();
}

void CSimulatorEngine::OnPlay()
{
    if (IsCurMenu()) {
        InitMenuRenderer(mCurrMenuID, 0);
    } else if (!IsCurTrack()) {
        OnFirstPlay();
    } else if (mVideoView && mVideoView->isPaused()) {
        StartPreview();
    } else if (mVideoView && mVideoView->isStopped()) {
        PlayFromResumeLocation();
    }
    mPlaybackStopped = mSimulationStopped = false;
}

void CSimulatorEngine::OnPause()
{
    if (!IsCurTrack() || !mVideoView || !mVideoView->isPlaying())
        return;
    if (mDelegate)
        mDelegate->simulatorDidPause();
    mVideoView->pause();
}

void CSimulatorEngine::OnRtz()
{
    if (IsCurTrack())
        JumpTo(mCurrObjectID, false);
}

void CSimulatorEngine::OnPrevProgram()
{
    if (const DVDOID t = GetPrevProgramTarget())
        JumpTo(t, false);
}

void CSimulatorEngine::OnNextProgram()
{
    if (const DVDOID t = GetNextProgramTarget())
        JumpTo(t, false);
}

// ---- Transitions ----

uint32_t CSimulatorEngine::JumpToTransition(DVDOID transition)
{
    if (!valid(transition))
        return kStatusInvalidTarget;
    if (mVideoView)
        mVideoView->removeTrackingRects();
    if (mMenuView)
        mMenuView->removeTrackingRects();
    const DVDOID menu = IsCurMenu() ? mCurrMenuID : 0;
    if (menu)
        StopPreview();
    mResumeObjectID = 0;
    mCurrTransitionID = transition;
    DVDOID destination = 0;
    if (menu && transition == mCompileSource->getMenuTransitionID(menu)) {
        // The menu's time-out transition.
        if (!mCompileSource->isMenuValidTimeout(menu))
            Assertion("IS_VALID_OID(parentMenu) && [mProject isMenuValidTimeout:parentMenu]");
        destination = mCompileSource->getMenuTimeoutTarget(menu);
    } else {
        destination = mCompileSource->getButtonTarget(mCurrButtonID);
    }
    mTransitionDestID = destination;
    mTransitionDuration = mCompileSource->getActualEffectiveTransitionDuration(transition);
    if (mDelegate)
        mDelegate->showVideoView();
    if (mVideoView) {
        if (mVideoView->oid() != transition)
            mVideoView->setOID(transition, mMenuLanguageIndex);
        mVideoView->setPlaybackRange(0, mTransitionDuration);
    }
    StartPreview();
    mPlaybackStopped = mSimulationStopped = false;
    return 0;
}

void CSimulatorEngine::TransitionTick()
{
    if (!mVideoView)
        return;
    const uint64_t t = mVideoView->currentTime();
    mLastPlayTime = mCurrentTime = t;
    const bool reached = t + kLookAhead >= mTransitionDuration;
    if (mVideoView->isPlaying()) {
        if (mDelegate)
            mDelegate->setTimecodeSCR(t);
        if (reached)
            mVideoView->pause();
    } else if (mVideoView->isPaused() && !mSimulationStopped) {
        if (mDelegate)
            mDelegate->setTimecodeSCR(t);
        if (reached) {
            const DVDOID destination = mTransitionDestID;
            mCurrTransitionID = 0;
            JumpTo(destination, false);
        }
    }
}

#undef Assertion
