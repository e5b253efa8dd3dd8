// Jump targets: locators to target kinds, the 16-bit register value of a target, relays across title
// sets, and the target queries over the project's connections.
#include "Compiler/CDVDMapper.h"

#include "Compiler/DVDCompileProject.h"
#include "DataObjects/DVDConstantStrings.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

bool CDVDMapper::TranslateLocator(DVDObjectLocator* locator, unsigned short& kind, unsigned short& number,
                                  unsigned short& element, unsigned short) const
{
    TSAssert(locator && "locator");
    if (!locator)
        return false;
    switch (locator->getType()) {
    case DVDObjectLocator::kStop:
        kind = kTargetExit;
        return true;
    case DVDObjectLocator::kReturn:
        kind = kTargetResume;
        return true;
    case DVDObjectLocator::kChapter:
    case DVDObjectLocator::kStoryEntry: {
        uint16_t vts = 0;
        if (mDVDObjects) {
            const DVDOID track = mDVDObjects->getDiskGlobalTrackID(locator->getTitleIndex());
            for (uint32_t v = 0; v < mNumVTSs; ++v)
                if (track && GetTrackIDForVTS(uint8_t(v)) == track) {
                    vts = uint16_t(v);
                    break;
                }
        }
        kind = kTargetTitle;
        number = GetTitleIndex(vts, 0);
        if (locator->getType() == DVDObjectLocator::kStoryEntry)
            number = uint16_t(number + locator->getStoryIndex() + 1);
        element = uint16_t(locator->getChapterIndex());
        return true;
    }
    case DVDObjectLocator::kMenu:
        kind = kTargetMenu;
        number = uint16_t(locator->getMenuIndex());
        element = 0xFFFF;
        return true;
    case DVDObjectLocator::kButton:
        kind = kTargetMenu;
        number = uint16_t(locator->getMenuIndex());
        element = uint16_t(locator->getButtonIndex());
        return true;
    case DVDObjectLocator::kScript:
        kind = kTargetCmdSeq;
        number = uint16_t(locator->getScriptIndex());
        element = 0;
        return true;
    default:
        return false;
    }
}

DVDObjectLocatorPtr CDVDMapper::LocateObjectAndMapScript(DVDOID objectID, uint8_t skipPreScript) const
{
    if (!mDVDObjects)
        return DVDObjectLocator::create();
    if (!skipPreScript) {
        if (const DVDOID preScript = mPreScriptMapper.FindPreScript(objectID)) {
            DVDObjectLocatorPtr locator = mDVDObjects->locateObject(preScript);
            locator->setType(DVDObjectLocator::kScript);
            locator->setScriptIndex(uint32_t(GetSortedCmdSeqIndex(objectID)));
            return locator;
        }
    }
    DVDObjectLocatorPtr locator = mDVDObjects->locateObject(objectID);
    if (!locator)
        return DVDObjectLocator::create();
    switch (locator->getType()) {
    case DVDObjectLocator::kScript: {
        const DVDOID script = mDVDObjects->getDiskScriptID(locator->getScriptIndex());
        TSAssert(script && "scriptID");
        const int32_t index = GetSortedCmdSeqIndex(script);
        TSAssert(index >= 0 && "cmdSeqIndex >= 0");
        locator->setScriptIndex(uint32_t(index));
        break;
    }
    case DVDObjectLocator::kMenu:
    case DVDObjectLocator::kButton:
        locator->setMenuIndex(uint32_t(GetSortedMenuIndex(mDVDObjects->getDiskMenuID(locator->getMenuIndex()))));
        break;
    default: break;
    }
    return locator;
}

bool CDVDMapper::TranslateObject(DVDOID objectID, uint16_t& kind, uint16_t& number, uint16_t& element) const
{
    const DVDObjectLocatorPtr locator = LocateObjectAndMapScript(objectID, 0);
    if (locator->getType() == DVDObjectLocator::kNothing)
        return false;
    // Exit and resume carry number 0 and element 0. The locator leaves both alone for them, so a caller
    // that reuses its variables over a list would otherwise keep the previous target's numbers, and the
    // exit would no longer match its own VMGM end PGC.
    number = 0;
    element = 0;
    return TranslateLocator(locator.get(), kind, number, element, 0);
}

bool CDVDMapper::MapObjectToIndex(DVDOID objectID, uint16_t& kind, uint16_t& number, uint16_t& element,
                                  uint8_t skipPreScript) const
{
    const DVDObjectLocatorPtr locator = LocateObjectAndMapScript(objectID, skipPreScript);
    if (locator->getType() == DVDObjectLocator::kNothing)
        return false;
    TranslateLocator(locator.get(), kind, number, element, 0);
    return true;
}

bool CDVDMapper::MapObjectToTarget16(DVDOID objectID, uint16_t& value, uint8_t skipPreScript) const
{
    uint16_t kind = 0, number = 0, element = 0;
    value = 0;
    if (!MapObjectToIndex(objectID, kind, number, element, skipPreScript))
        return false;
    value = EncodeTarget16Value(kind, number, element);
    return true;
}

unsigned short CDVDMapper::EncodeTarget16Value(unsigned short kind, unsigned short number, unsigned short element)
{
    switch (kind) {
    case kTargetMenu:
        if (number >= 3071)
            number = 0;
        if (element >= 32)
            element = 0;
        return uint16_t(((number + 1u) * 32u) | element);
    case kTargetTitle: return uint16_t((((number + 1u) & 0x7Fu) * 128u) | (element & 0x7Fu) | 0xC000u);
    case kTargetResume: return 0xFFF0;
    case kTargetExit: return 0xFFF8;
    case kTargetCmdSeq:
        TSAssert(number <= 2046 && "titleOrMenuIndex < kT16MaxCmdSeqs");
        return uint16_t(((number + 1u) & 0x7FFu) | 0xF800u);
    default: return 0;
    }
}

void CDVDMapper::DecodeTarget16Value(unsigned short value, unsigned short& kind, unsigned short& number,
                                     unsigned short& element)
{
    kind = number = element = 0;
    if ((value & 0xFFF8) == 0xFFF8) {
        kind = kTargetExit;
    } else if ((value & 0xFFF0) == 0xFFF0) {
        kind = kTargetResume;
    } else if ((value & 0xF800) == 0xF800) {
        kind = kTargetCmdSeq;
        number = uint16_t((value & 0x7FF) - 1);
    } else if ((value & 0xC000) == 0xC000) {
        kind = kTargetTitle;
        number = uint16_t(((value >> 7) & 0x7F) - 1);
        element = uint16_t(value & 0x7F);
    } else {
        kind = kTargetMenu;
        number = uint16_t((value >> 5) - 1);
        element = uint16_t(value & 0x1F);
    }
}

bool CDVDMapper::TranslateCrossVTSMTarget(uint16_t vts, uint16_t& relayPGC, uint16_t& kind, uint16_t& number,
                                          uint16_t&, uint16_t&) const
{
    relayPGC = 0;
    switch (kind) {
    case kTargetMenu: {
        const uint8_t t = GetMenuVTSNum(number);
        if (t != uint8_t(vts)) {
            kind = kTargetRelayedMenu;
            relayPGC = uint16_t(3 + t / 50);
            return true;
        }
        number = uint16_t(GetVTSMenuPGC(number));
        return false;
    }
    case kTargetTitle: relayPGC = 1; return false;
    case kTargetResume: number = uint16_t(GetVTSResumePGC(vts)); return false;
    case kTargetCmdSeq: {
        const uint8_t t = GetCmdSeqVTSNum(number);
        if (t != uint8_t(vts)) {
            kind = kTargetRelayedCmdSeq;
            relayPGC = uint16_t(5 + t / 50);
            return true;
        }
        number = uint16_t(GetVTSCmdSeqPGC(number));
        return false;
    }
    default: return false;
    }
}

bool CDVDMapper::TranslateVMGMToVTSMTarget(uint8_t& vts, uint16_t& kind, uint16_t& number, uint16_t&) const
{
    vts = 0;
    if (kind == kTargetMenu)
        vts = GetMenuVTSNum(number);
    else if (kind == kTargetCmdSeq)
        vts = GetCmdSeqVTSNum(number);
    return true;
}

bool CDVDMapper::ResolveVTSMTargetID(uint16_t vts, DVDOID objectID, uint16_t* relayPGC, uint16_t& kind,
                                     uint16_t& number, uint16_t& element, uint16_t& other) const
{
    if (!TranslateObject(objectID, kind, number, element))
        return false;
    if (relayPGC)
        TranslateCrossVTSMTarget(vts, *relayPGC, kind, number, element, other);
    return true;
}

bool CDVDMapper::ResolveVTSTargetID(DVDOID objectID, uint16_t* relayPGC, uint16_t& kind, uint16_t& number,
                                    uint16_t& element, uint16_t& other) const
{
    return ResolveVTSMTargetID(1000, objectID, relayPGC, kind, number, element, other);
}

// ---- Queries over the project's connections ----

bool CDVDMapper::GetTitleTarget(uint16_t& kind, uint16_t& number, uint16_t& element, uint16_t& other) const
{
    number = element = other = 0;
    if (mDVDObjects && TranslateObject(mDVDObjects->getDiskTitleTarget(), kind, number, element))
        return true;
    if (!GetNumMenus() && !mNumDiskMenus && !mNumTitles)
        return false;
    kind = (GetNumMenus() || mNumDiskMenus) ? kTargetMenu : kTargetTitle;
    return true;
}

bool CDVDMapper::GetButtonTarget(DVDOID buttonID, uint16_t& kind, uint16_t& number, uint16_t& element,
                                 DVDStreamSettingWord& streams) const
{
    if (!mDVDObjects)
        return false;
    streams = mDVDObjects->getButtonSystemSetting(buttonID);
    return TranslateObject(mDVDObjects->getButtonTarget(buttonID), kind, number, element);
}

bool CDVDMapper::GetMenuTimeoutTarget(uint32_t menuIndex, uint16_t& kind, uint16_t& number, uint16_t& element,
                                      uint16_t& other) const
{
    other = 0;
    return mDVDObjects &&
           TranslateObject(mDVDObjects->getMenuTimeoutTarget(GetSortedMenuID(menuIndex)), kind, number, element);
}

bool CDVDMapper::GetMenuGoUpTarget(uint32_t menuIndex, uint16_t& kind, uint16_t& number, uint16_t& element,
                                   uint16_t& other) const
{
    other = 0;
    return mDVDObjects &&
           TranslateObject(mDVDObjects->getMenuGoUpTarget(GetSortedMenuID(menuIndex)), kind, number, element);
}

bool CDVDMapper::GetTitleEndTarget(uint16_t title, uint16_t* relayPGC, uint16_t& kind, uint16_t& number,
                                   uint16_t& element, uint16_t& other) const
{
    uint16_t pl = 0;
    DVDOID track = 0, story = 0;
    if (!TitleObjects(title, nullptr, &pl, &track, &story) || !track)
        return false;
    const DVDOID target = pl == 0 ? mDVDObjects->getTrackEndTarget(track) : mDVDObjects->getStoryEndTarget(story, true);
    if (!TranslateObject(target, kind, number, element))
        return false;
    if (relayPGC)
        TranslateCrossVTSMTarget(1000, *relayPGC, kind, number, element, other);
    return true;
}

bool CDVDMapper::GetTitleNextTarget(uint16_t title, uint16_t& kind, uint16_t& number, uint16_t& element,
                                    uint16_t&) const
{
    uint16_t pl = 0;
    DVDOID track = 0, story = 0;
    if (!TitleObjects(title, nullptr, &pl, &track, &story) || !track)
        return false;
    const DVDOID target = pl == 0 ? mDVDObjects->getTrackNextTarget(track) : mDVDObjects->getStoryNextTarget(story);
    return TranslateObject(target, kind, number, element);
}

bool CDVDMapper::GetTitlePrevTarget(uint16_t title, uint16_t& kind, uint16_t& number, uint16_t& element,
                                    uint16_t&) const
{
    uint16_t pl = 0;
    DVDOID track = 0, story = 0;
    if (!TitleObjects(title, nullptr, &pl, &track, &story) || !track)
        return false;
    const DVDOID target = pl == 0 ? mDVDObjects->getTrackPrevTarget(track) : mDVDObjects->getStoryPrevTarget(story);
    return TranslateObject(target, kind, number, element);
}

bool CDVDMapper::IsTitleNextOrPrevTarget(uint16_t title) const
{
    uint16_t kind = 0, number = 0, element = 0, other = 0;
    return GetTitleNextTarget(title, kind, number, element, other) ||
           GetTitlePrevTarget(title, kind, number, element, other);
}

std::vector<DVDOID> CDVDMapper::TitleChapters(uint16_t title) const
{
    uint16_t pl = 0;
    DVDOID track = 0, story = 0;
    if (!TitleObjects(title, nullptr, &pl, &track, &story) || !track)
        return {};
    if (pl == 0)
        return mDVDObjects->getTrackChapterMarkerArray(track);
    std::vector<DVDOID> entries;
    for (uint32_t e = 0, n = mDVDObjects->getNumStoryEntries(story); e < n; ++e)
        entries.push_back(mDVDObjects->getStoryEntryID(story, e));
    return entries;
}

DVDOID CDVDMapper::ChapterEndTargetID(DVDOID chapter, bool isEntry) const
{
    return isEntry ? mDVDObjects->getEntryEndTarget(chapter) : mDVDObjects->getMarkerEndTarget(chapter);
}

bool CDVDMapper::GetChapterEndTarget(uint16_t title, uint16_t chapter, uint16_t& kind, uint16_t& number,
                                     uint16_t& element, uint16_t&) const
{
    uint16_t pl = 0;
    if (!TitleObjects(title, nullptr, &pl, nullptr, nullptr))
        return false;
    const std::vector<DVDOID> chapters = TitleChapters(title);
    if (chapter >= chapters.size())
        return false;
    return TranslateObject(ChapterEndTargetID(chapters[chapter], pl != 0), kind, number, element);
}

uint16_t CDVDMapper::GetNumTitleEndCmds(uint16_t title) const
{
    uint16_t pl = 0;
    if (!TitleObjects(title, nullptr, &pl, nullptr, nullptr))
        return 0;
    uint16_t n = 0;
    for (const DVDOID chapter : TitleChapters(title))
        if (ChapterEndTargetID(chapter, pl != 0))
            ++n;
    return n;
}

bool CDVDMapper::IsLastChapterEndAction(uint16_t title) const
{
    uint16_t pl = 0;
    if (!TitleObjects(title, nullptr, &pl, nullptr, nullptr))
        return false;
    const std::vector<DVDOID> chapters = TitleChapters(title);
    return !chapters.empty() && ChapterEndTargetID(chapters.back(), pl != 0) != 0;
}

bool CDVDMapper::IsTitleOnlyLastEndAction(uint16_t title) const
{
    uint16_t pl = 0;
    if (!TitleObjects(title, nullptr, &pl, nullptr, nullptr))
        return false;
    const std::vector<DVDOID> chapters = TitleChapters(title);
    for (size_t j = 0; j < chapters.size(); ++j)
        if (ChapterEndTargetID(chapters[j], pl != 0))
            return j + 1 == chapters.size();
    return false;
}

int32_t CDVDMapper::GetEndChapterIndexFromCmdNum(uint16_t title, uint16_t n) const
{
    uint16_t pl = 0;
    if (!TitleObjects(title, nullptr, &pl, nullptr, nullptr))
        return -1;
    const std::vector<DVDOID> chapters = TitleChapters(title);
    uint16_t seen = 0;
    for (size_t j = 0; j < chapters.size(); ++j)
        if (ChapterEndTargetID(chapters[j], pl != 0) && seen++ == n)
            return int32_t(j);
    return -1;
}

// ---- More target queries ----

bool CDVDMapper::GetFirstPlayTarget(uint16_t& kind, uint16_t& number, uint16_t& element,
                                    DVDStreamSettingWord& streams) const
{
    number = element = 0;
    if (!mDVDObjects)
        return false;
    streams = mDVDObjects->getDiskInitialStreamSettings();
    return TranslateObject(mDVDObjects->getDiskStartupAction(), kind, number, element);
}

bool CDVDMapper::GetMenuButtonTarget(uint32_t menuIndex, uint32_t buttonIndex, uint16_t& kind, uint16_t& number,
                                     uint16_t& element, DVDStreamSettingWord& streams) const
{
    if (!mDVDObjects)
        return false;
    const DVDOID button = mDVDObjects->getMenuDVDButtonID(GetSortedMenuID(menuIndex), buttonIndex);
    TSAssert(button && "buttonID");
    return button && GetButtonTarget(button, kind, number, element, streams);
}

bool CDVDMapper::GetMenuCondJumpTarget(uint32_t menuIndex, uint16_t& kind, uint16_t& number, uint16_t& element) const
{
    number = element = 0;
    if (!mDVDObjects)
        return false;
    const DVDOID condition = mDVDObjects->getMenuPreConditionID(GetSortedMenuID(menuIndex));
    return TranslateObject(mDVDObjects->getPreConditionElseTarget(condition), kind, number, element);
}

DVDOID CDVDMapper::TitlePreCondition(uint16_t title) const
{
    uint16_t pl = 0;
    DVDOID track = 0, story = 0;
    if (!TitleObjects(title, nullptr, &pl, &track, &story) || !track)
        return 0;
    return pl == 0 ? mDVDObjects->getTrackPreConditionID(track) : mDVDObjects->getStoryPreConditionID(story);
}

bool CDVDMapper::GetTitleCondJumpTarget(uint16_t title, uint16_t& kind, uint16_t& number, uint16_t& element) const
{
    number = element = 0;
    const DVDOID condition = TitlePreCondition(title);
    return condition && TranslateObject(mDVDObjects->getPreConditionElseTarget(condition), kind, number, element);
}

bool CDVDMapper::IsTitleCondJumpTargetMissing(uint16_t title) const
{
    const DVDOID condition = TitlePreCondition(title);
    return condition && mDVDObjects->isPreConditionEnabled(condition) &&
           mDVDObjects->getPreConditionElseTarget(condition) == 0;
}

bool CDVDMapper::IsMenuCondJumpTargetMissing(uint32_t menuIndex) const
{
    if (!mDVDObjects)
        return false;
    const DVDOID condition = mDVDObjects->getMenuPreConditionID(GetSortedMenuID(menuIndex));
    return condition && mDVDObjects->isPreConditionEnabled(condition) &&
           mDVDObjects->getPreConditionElseTarget(condition) == 0;
}

bool CDVDMapper::GetTitleKeyTarget(uint16_t title, uint16_t chapter, uint16_t& kind, uint16_t& number,
                                   uint16_t& element, uint16_t&) const
{
    uint16_t pl = 0;
    DVDOID track = 0, story = 0;
    if (!TitleObjects(title, nullptr, &pl, &track, &story) || !track)
        return false;
    const std::vector<DVDOID> chapters = TitleChapters(title);
    DVDOID target = 0;
    if (chapter < chapters.size())
        target = pl == 0 ? mDVDObjects->getMarkerMenuKeyTarget(chapters[chapter])
                         : mDVDObjects->getEntryMenuKeyTarget(chapters[chapter]);
    if (target == 0 || target == DVDCompileProject::kSameAsParentTarget)
        target = pl == 0 ? mDVDObjects->getTrackMenuTarget(track, true) : mDVDObjects->getStoryMenuTarget(story, true);
    if (TranslateObject(target, kind, number, element))
        return true;
    if (GetNumMenus() == 0 && mNumDiskMenus == 0)
        return false;
    kind = kTargetMenu;
    number = element = 0;
    return true;
}

bool CDVDMapper::GetMenuKeyTarget(int which, uint16_t vts, uint16_t* relayPGC, uint16_t& kind, uint16_t& number,
                                  uint16_t& element, uint16_t& other) const
{
    if (!TranslateObject(MenuKeyConnection(vts, which), kind, number, element))
        return false;
    if (relayPGC)
        TranslateCrossVTSMTarget(vts, *relayPGC, kind, number, element, other);
    return true;
}

bool CDVDMapper::GetSubtitleMenuTarget(uint16_t vts, uint16_t* relayPGC, uint16_t& kind, uint16_t& number,
                                       uint16_t& element, uint16_t& other) const
{
    return GetMenuKeyTarget(0, vts, relayPGC, kind, number, element, other);
}

bool CDVDMapper::GetAudioMenuTarget(uint16_t vts, uint16_t* relayPGC, uint16_t& kind, uint16_t& number,
                                    uint16_t& element, uint16_t& other) const
{
    return GetMenuKeyTarget(1, vts, relayPGC, kind, number, element, other);
}

bool CDVDMapper::GetAngleMenuTarget(uint16_t vts, uint16_t* relayPGC, uint16_t& kind, uint16_t& number,
                                    uint16_t& element, uint16_t& other) const
{
    return GetMenuKeyTarget(2, vts, relayPGC, kind, number, element, other);
}

bool CDVDMapper::GetChapterMenuTarget(uint16_t vts, uint16_t* relayPGC, uint16_t& kind, uint16_t& number,
                                      uint16_t& element, uint16_t& other) const
{
    return GetMenuKeyTarget(3, vts, relayPGC, kind, number, element, other);
}

bool CDVDMapper::HasCellJumpCmds(uint16_t title) const
{
    uint16_t pl = 0;
    if (!TitleObjects(title, nullptr, &pl, nullptr, nullptr) || IsTitleOnlyLastEndAction(title))
        return false;
    const std::vector<DVDOID> chapters = TitleChapters(title);
    if (chapters.size() <= 1)
        return false;
    for (size_t j = 0; j + 1 < chapters.size(); ++j) {
        const DVDOID end = ChapterEndTargetID(chapters[j], pl != 0);
        if (!end)
            continue;
        uint16_t kind = 0, number = 0, element = 0;
        // Playing on into the next chapter needs no jump.
        if (TranslateObject(end, kind, number, element) && kind == kTargetTitle && element == j + 1)
            continue;
        return true;
    }
    return false;
}

uint16_t CDVDMapper::GetVMGMMovieButtonPGC(uint16_t vts, uint16_t cellMarkerIndex, uint16_t buttonIndex) const
{
    const DVDOID track = vts < mNumVTSs ? GetTrackIDForVTS(uint8_t(vts)) : 0;
    if (!track)
        return 0;
    const std::vector<DVDOID> cells = mDVDObjects->getTrackCellMarkerArray(track);
    if (cellMarkerIndex >= cells.size())
        return 0;
    const DVDOID button = mDVDObjects->getMarkerButtonID(cells[cellMarkerIndex], buttonIndex);
    uint16_t kind = 0, number = 0, element = 0;
    if (!TranslateObject(mDVDObjects->getButtonTarget(button), kind, number, element))
        return 0;
    return uint16_t(GetVMGMFirstEndPGC() +
                    mTargetPGCManager.GetTargetPGCOffset(GetTitleIndex(vts, 0), kind, number, element,
                                                         mDVDObjects->getButtonSystemSetting(button).bits()));
}

// ---- Limits of the 16-bit value ----

int32_t CDVDMapper::FirstUnreachableMenuIndex() const
{
    const uint32_t count = mSortedMenuIDs.empty() ? mNumDiskMenus : uint32_t(mSortedMenuIDs.size());
    return count > kT16MaxMenus ? int32_t(kT16MaxMenus) : -1;
}

int32_t CDVDMapper::FirstUnreachableCmdSeqIndex() const
{
    const uint32_t count = mSortedCmdSeqIDs.empty() ? mNumDiskScripts : uint32_t(mSortedCmdSeqIDs.size());
    return count > kT16MaxCmdSeqs ? int32_t(kT16MaxCmdSeqs) : -1;
}

QString CDVDMapper::GetCmdSeqName(unsigned long index) const
{
    if (!mDVDObjects)
        return QString();
    const DVDOID oid = GetSortedScriptID(index);
    switch (mDVDObjects->getClassID(oid)) {
    case eDVDMenu_CLASSID: return mDVDObjects->getMenuName(oid);
    case eDVDTrack_CLASSID:
    case eDVDSlideShow_CLASSID: return mDVDObjects->getTrackName(oid);
    case eDVDStory_CLASSID: return mDVDObjects->getStoryName(oid);
    default: return mDVDObjects->getScriptName(oid);
    }
}

CDVDMapper::JumpReachRefusal CDVDMapper::CheckJumpReach() const
{
    JumpReachRefusal refusal;
    if (const int32_t index = FirstUnreachableMenuIndex(); index >= 0) {
        refusal.code = COMP_TOO_MANY_MENUS_ERR;
        refusal.messageKey = "Menu_Beyond_Jump_Reach";
        refusal.name = mDVDObjects ? mDVDObjects->getMenuName(GetSortedMenuID(uint32_t(index))) : QString();
        refusal.index = index;
    } else if (const int32_t cmdSeq = FirstUnreachableCmdSeqIndex(); cmdSeq >= 0) {
        refusal.code = COMP_PGC_LIMIT_ERR;
        refusal.messageKey = "Command_Sequence_Beyond_Jump_Reach";
        refusal.name = GetCmdSeqName(uint32_t(cmdSeq));
        refusal.index = cmdSeq;
    }
    return refusal;
}
