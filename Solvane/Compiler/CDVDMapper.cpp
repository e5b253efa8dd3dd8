#include "Compiler/CDVDMapper.h"

#include "Compiler/DVDCompileProject.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <algorithm>
#include <cstring>

CDVDMapper::CDVDMapper()
{
    Init();
}

CDVDMapper::~CDVDMapper() = default;

void CDVDMapper::Init()
{
    mSortedMenuIDs.clear();
    mSortedMenuVTS.clear();
    mSortedCmdSeqIDs.clear();
    mSortedCmdSeqVTS.clear();
    for (uint32_t* a : {mNumVTSMPGCs, mNumCmdSeqRouterPGCs, mNumMenuRouterPGCs, mFirstMenuPGC, mFirstMenuRouterPGC,
                        mFirstMenuTransitionPGC, mFirstCmdSeqRouterPGC, mFirstMenuIndex, mFirstCmdSeqIndex, mNumMenus,
                        mNumCmdSeqs, mNumScripts, mNumCrossVTSGoUpPGCs, mNumMenuTransitions, mMenuAspectRatio})
        std::fill(a, a + kMaxVTS, 0u);
    std::fill(std::begin(mNumTitleKeyRouterPGCs), std::end(mNumTitleKeyRouterPGCs), uint16_t(0));
    mNumVTSs = mNumTitles = mTotalCmdSeqs = mNumDiskScripts = mNumDiskMenus = mNumVMGMPGCs = 0;
    mMenuPGC.clear();
    mMenuButtonPGC.clear();
    mMenuGoUpIndex.clear();
}

uint32_t CDVDMapper::BuildMap(const DVDCompileProject* dvdObjects, uint8_t full, uint8_t skipSort)
{
    TSAssert(dvdObjects && "dvdObjects");
    if (!dvdObjects)
        return COMP_NO_CONTENT_ERR;
    mDVDObjects = dvdObjects;
    Init();
    // Every table is rebuilt: nothing of an earlier project may stay behind.
    std::memset(mChapterFirstCell, 0, sizeof mChapterFirstCell);
    std::memset(mCellChapter, 0, sizeof mCellChapter);
    std::memset(mChapterNumCells, 0, sizeof mChapterNumCells);
    std::memset(mCellLength, 0, sizeof mCellLength);
    std::fill(std::begin(mNumPlaylists), std::end(mNumPlaylists), uint16_t(0));
    std::fill(std::begin(mNumChapters), std::end(mNumChapters), uint16_t(0));
    std::fill(std::begin(mNumCells), std::end(mNumCells), uint16_t(0));
    std::fill(std::begin(mFirstCmdSeqPGC), std::end(mFirstCmdSeqPGC), 0u);
    std::fill(std::begin(mFirstGoUpPGC), std::end(mFirstGoUpPGC), 0u);
    mTargetPGCManager.Reset();
    mPreScriptMapper.Init();
    mMenuTransitionMapper.Clear();

    // Every title set is at least one title: more than the tables hold is more than 99 titles.
    if (dvdObjects->numVideoTitleSets() > kMaxVTS)
        return COMP_TOO_MANY_MOVIES_ERR;
    mNumVTSs = dvdObjects->numVideoTitleSets();
    // Each title set's track, read once: the title tables ask for it hundreds of times a build, three
    // questions of the project each.
    for (uint32_t v = 0; v < mNumVTSs; ++v) {
        const DVDOID set = dvdObjects->videoTitleSetAtIndex(v);
        mVTSTrack[v] = dvdObjects->numVideoTitleSetTracks(set) ? dvdObjects->videoTitleSetTrackID(set, 0) : 0;
    }
    mNumDiskScripts = dvdObjects->getNumDiskScripts();
    mNumDiskMenus = dvdObjects->getNumDiskMenus();
    if (mNumDiskMenus) {
        mMenuPGC.assign(mNumDiskMenus, 0);
        mMenuButtonPGC.assign(mNumDiskMenus, 0);
        mMenuGoUpIndex.assign(mNumDiskMenus, 0);
    }

    if (full) {
        if (const uint32_t result = BuildChapterTables())
            return result;
        if (!skipSort) {
            if (const uint32_t result = BuildMenuSpace())
                return result;
            mPreScriptMapper.BuildMap(dvdObjects, this);
            if (const uint32_t result = BuildCmdSeqSpace())
                return result;
            if (const uint32_t result = mMenuTransitionMapper.BuildMap(dvdObjects, this))
                return result;
        }
        BuildVMGMPGCInfo();
        BuildVTSMPGCInfo();
    }

    mNumTitles = 0;
    for (uint32_t v = 0; v < mNumVTSs; ++v)
        mNumTitles += mNumPlaylists[v];
    if (mNumDiskMenus == 0 && mSortedMenuIDs.empty() && mNumTitles == 0)
        return COMP_NO_CONTENT_ERR;
    return 0;
}

// ---- Chapter and cell tables ----

uint32_t CDVDMapper::BuildChapterTables()
{
    const DVDCompileProject& p = *mDVDObjects;
    for (uint32_t v = 0; v < mNumVTSs; ++v) {
        const DVDOID track = GetTrackIDForVTS(uint8_t(v));
        if (!track) {
            mNumPlaylists[v] = 1;
            mNumChapters[v] = 1;
            mNumCells[v] = 1;
            continue;
        }
        const std::vector<DVDOID> markers = p.getTrackMarkerArray(track);
        mChapterFirstCell[v][0] = 0;
        uint32_t c = 0;
        uint32_t k = 0;
        uint32_t count = 1;
        for (size_t i = 0; i < markers.size(); ++i) {
            const DVDOID marker = markers[i];
            if (!p.isMarkerCell(marker))
                continue;
            if (c == kMaxCells)
                return COMP_TOO_MANY_CHAPTERS_ERR;
            const bool last = i + 1 == markers.size();
            const bool closes = last || p.isMarkerChapter(markers[i + 1]);
            if (closes && k == kMaxChapters)
                return COMP_TOO_MANY_CHAPTERS_ERR;
            mCellChapter[v][c] = uint16_t(k);
            mCellLength[v][c] = p.getTrackMarkerLength(track, c);
            if (closes) {
                mChapterNumCells[v][k] = uint16_t(count);
                ++k;
                if (!last)
                    mChapterFirstCell[v][k] = uint16_t(c + 1);
                count = 0;
            }
            ++c;
            ++count;
        }
        mNumChapters[v] = uint16_t(k);
        mNumCells[v] = uint16_t(c);
        mNumPlaylists[v] = uint16_t(p.getNumTrackStories(track) + 1);
    }
    return 0;
}

// ---- Menu and command-sequence spaces ----

uint32_t CDVDMapper::BuildMenuSpace()
{
    if (mNumVTSs == 0)
        return COMP_NEEDS_MOVIE;
    if (!mSortedMenuIDs.empty())
        return 0;
    const DVDCompileProject& p = *mDVDObjects;
    for (uint32_t v = 0; v < mNumVTSs; ++v) {
        const DVDOID set = p.videoTitleSetAtIndex(v);
        mNumMenus[v] = p.numVideoTitleSetMenus(set);
        for (uint32_t m = 0; m < mNumMenus[v]; ++m) {
            mSortedMenuIDs.push_back(p.videoTitleSetMenuID(set, m));
            mSortedMenuVTS.push_back(uint8_t(v));
        }
        mMenuAspectRatio[v] = p.videoTitleSetMenuAspectRatio(set);
    }
    // Menus the title sets hold but the disc list does not know still need their PGC slots.
    if (mSortedMenuIDs.size() > mMenuPGC.size()) {
        mMenuPGC.resize(mSortedMenuIDs.size(), 0);
        mMenuButtonPGC.resize(mSortedMenuIDs.size(), 0);
        mMenuGoUpIndex.resize(mSortedMenuIDs.size(), 0);
    }
    return 0;
}

uint32_t CDVDMapper::BuildCmdSeqSpace()
{
    const DVDCompileProject& p = *mDVDObjects;
    mSortedCmdSeqIDs.clear();
    mSortedCmdSeqVTS.clear();
    for (uint32_t* a : {mNumCmdSeqs, mNumScripts, mNumCrossVTSGoUpPGCs, mNumMenuTransitions})
        std::fill(a, a + kMaxVTS, 0u);
    for (uint32_t v = 0; v < mNumVTSs; ++v) {
        const DVDOID set = p.videoTitleSetAtIndex(v);
        mNumScripts[v] = p.numVideoTitleSetScripts(set);
        for (uint32_t s = 0; s < mNumScripts[v]; ++s) {
            mSortedCmdSeqIDs.push_back(p.videoTitleSetScriptID(set, s));
            mSortedCmdSeqVTS.push_back(uint8_t(v));
        }
        const std::vector<PreScriptEntry>& entries = mPreScriptMapper.GetEntries(v);
        for (const PreScriptEntry& entry : entries) {
            mSortedCmdSeqIDs.push_back(entry.owner);
            mSortedCmdSeqVTS.push_back(uint8_t(v));
        }
        mNumCmdSeqs[v] = mNumScripts[v] + uint32_t(entries.size());
    }
    mTotalCmdSeqs = uint32_t(mSortedCmdSeqIDs.size());
    return 0;
}

// ---- VMGM and VTSM program chains ----

void CDVDMapper::BuildVMGMPGCInfo()
{
    const DVDCompileProject& p = *mDVDObjects;
    CreateVMGParentalPGCList();
    mTargetPGCManager.Reset();
    uint16_t kind = 0, number = 0, element = 0;
    for (uint32_t v = 0; v < mNumVTSs; ++v) {
        const DVDOID track = GetTrackIDForVTS(uint8_t(v));
        if (!track)
            continue;
        const uint16_t title = GetTitleIndex(uint16_t(v), 0);
        for (const DVDOID marker : p.getTrackChapterMarkerArray(track))
            if (TranslateObject(p.getMarkerEndTarget(marker), kind, number, element))
                mTargetPGCManager.AddTarget(0, title, kind, number, element, 0);
        for (uint32_t s = 0, n = p.getNumTrackStories(track); s < n; ++s) {
            const DVDOID story = p.getTrackStoryID(track, s);
            for (uint32_t e = 0, entries = p.getNumStoryEntries(story); e < entries; ++e)
                if (TranslateObject(p.getEntryEndTarget(p.getStoryEntryID(story, e)), kind, number, element))
                    mTargetPGCManager.AddTarget(0, uint16_t(title + s + 1), kind, number, element, 0);
        }
    }
    for (uint32_t v = 0; v < mNumVTSs; ++v) {
        const DVDOID track = GetTrackIDForVTS(uint8_t(v));
        if (!track)
            continue;
        const uint16_t title = GetTitleIndex(uint16_t(v), 0);
        for (const DVDOID marker : p.getTrackMarkerArray(track)) {
            if (!p.isMarkerButtonHighlight(marker))
                continue;
            for (uint32_t b = 0, n = p.getNumMarkerButtons(marker); b < n; ++b) {
                const DVDOID button = p.getMarkerButtonID(marker, b);
                if (TranslateObject(p.getButtonTarget(button), kind, number, element))
                    mTargetPGCManager.AddTarget(1, title, kind, number, element,
                                                p.getButtonSystemSetting(button).bits());
            }
        }
    }
    mNumVMGMPGCs = uint16_t(mTargetPGCManager.GetNumTargetPGCs() + 8);
}

static uint32_t routerCount(uint32_t items)
{
    uint32_t n = std::max<uint32_t>((items + 99) / 100, 1);
    return items >= 1000 ? n + 1 : n;
}

void CDVDMapper::BuildVTSMPGCInfo()
{
    uint32_t menuSum = 0;
    uint32_t cmdSeqSum = 0;
    for (uint32_t v = 0; v < mNumVTSs; ++v) {
        mFirstMenuIndex[v] = uint16_t(menuSum);
        mFirstCmdSeqIndex[v] = uint16_t(cmdSeqSum);
        menuSum += mNumMenus[v];
        cmdSeqSum += mNumCmdSeqs[v];

        uint32_t keys = 0;
        for (uint16_t pl = 0; pl < mNumPlaylists[v]; ++pl)
            keys += GetNumTitleKeyCmds(GetTitleIndex(uint16_t(v), pl), nullptr, nullptr);
        mNumTitleKeyRouterPGCs[v] = uint16_t(keys == 0 || mNumPlaylists[v] == 0 ? 1 : (keys - 1) / 25 + 1);

        const uint32_t M = mNumMenus[v];
        const uint32_t C = mNumCmdSeqs[v];
        mNumMenuRouterPGCs[v] = routerCount(M);
        mNumCmdSeqRouterPGCs[v] = routerCount(C);

        const uint32_t R = GetRootMenuPGC(v);
        const uint32_t S = mNumTitleKeyRouterPGCs[v];
        const uint32_t H = GetNumVTSHelperPGCs(v);
        mFirstCmdSeqRouterPGC[v] = uint16_t(R + S + H + mNumMenuRouterPGCs[v]);
        mFirstMenuRouterPGC[v] = uint16_t(mFirstCmdSeqRouterPGC[v] + mNumCmdSeqRouterPGCs[v]);
        mFirstMenuPGC[v] = uint16_t(mFirstMenuRouterPGC[v] + mNumMenuRouterPGCs[v]);
        uint32_t next = mFirstMenuPGC[v] + M;

        for (uint32_t j = mFirstMenuIndex[v]; j < mFirstMenuIndex[v] + M && j < mMenuPGC.size(); ++j) {
            const DVDOID menu = GetSortedMenuID(j);
            mMenuPGC[j] = uint16_t(GetVTSMenuPGC(j));
            const bool timeout = mDVDObjects->getMenuTimeoutTarget(menu) != 0 &&
                                 mDVDObjects->getMenuPlaybackEndState(menu) == 1;
            if (timeout || mDVDObjects->isLayeredMenu(menu))
                mMenuPGC[j] = uint16_t(next++);
            if (mDVDObjects->getNumMenuDVDButtons(menu) > 25)
                mMenuButtonPGC[j] = uint16_t(next++);
            else
                mMenuButtonPGC[j] = mMenuPGC[j];
            if (IsCrossVTSGoUpPGC(j))
                mMenuGoUpIndex[j] = uint16_t(mNumCrossVTSGoUpPGCs[v]++);
        }

        mFirstMenuTransitionPGC[v] = uint16_t(next);
        mNumMenuTransitions[v] = mMenuTransitionMapper.GetNumEntries(v);
        mFirstCmdSeqPGC[v] = uint16_t(next + mNumMenuTransitions[v]);
        mFirstGoUpPGC[v] = uint16_t(mFirstCmdSeqPGC[v] + C);
        mNumVTSMPGCs[v] = uint16_t(mFirstGoUpPGC[v] + mNumCrossVTSGoUpPGCs[v]);
    }
}

// ---- Titles, chapters, cells ----

int16_t CDVDMapper::GetVTSIndex(uint16_t title, uint16_t* titleInVTS) const
{
    uint32_t first = 0;
    for (uint32_t v = 0; v < mNumVTSs; ++v) {
        if (title < first + mNumPlaylists[v]) {
            if (titleInVTS)
                *titleInVTS = uint16_t(title - first);
            return int16_t(v);
        }
        first += mNumPlaylists[v];
    }
    return -1;
}

uint16_t CDVDMapper::GetTitleIndex(uint16_t vts, uint16_t playlist) const
{
    uint32_t index = playlist;
    for (uint32_t v = 0; v < vts && v < kMaxVTS; ++v)
        index += mNumPlaylists[v];
    return uint16_t(index);
}

DVDOID CDVDMapper::GetTrackIDForVTS(uint8_t vts) const
{
    TSAssert(vts < mNumVTSs && "vtsNum < mNumVTSs");
    if (vts >= mNumVTSs || !mDVDObjects)
        return 0;
    return mVTSTrack[vts];
}

bool CDVDMapper::TitleObjects(uint16_t title, uint16_t* vts, uint16_t* playlist, DVDOID* track, DVDOID* story) const
{
    uint16_t pl = 0;
    const int16_t v = GetVTSIndex(title, &pl);
    if (v < 0)
        return false;
    const DVDOID t = GetTrackIDForVTS(uint8_t(v));
    if (vts)
        *vts = uint16_t(v);
    if (playlist)
        *playlist = pl;
    if (track)
        *track = t;
    if (story)
        *story = (t && pl > 0) ? mDVDObjects->getTrackStoryID(t, pl - 1u) : 0;
    return true;
}

int16_t CDVDMapper::GetNumChaptersInTitle(uint16_t title) const
{
    uint16_t v = 0, pl = 0;
    DVDOID track = 0, story = 0;
    if (!TitleObjects(title, &v, &pl, &track, &story))
        return 0;
    if (pl == 0)
        return int16_t(mNumChapters[v]);
    return track ? int16_t(mDVDObjects->getNumStoryEntries(story)) : 0;
}

uint16_t CDVDMapper::MapChapterIndex(uint16_t title, uint16_t chapter) const
{
    uint16_t pl = 0;
    DVDOID track = 0, story = 0;
    if (!TitleObjects(title, nullptr, &pl, &track, &story))
        return 0;
    if (pl == 0 || !track)
        return chapter;
    const DVDOID entry = mDVDObjects->getStoryEntryID(story, chapter);
    const int32_t index = mDVDObjects->getTrackChapterIndex(track, mDVDObjects->getEntryMarkerRef(entry));
    return index < 0 ? 0 : uint16_t(index);
}

uint16_t CDVDMapper::GetCellFromChapterIndex(uint16_t title, uint16_t chapter) const
{
    uint16_t v = 0;
    if (!TitleObjects(title, &v, nullptr, nullptr, nullptr))
        return 0;
    const uint16_t k = MapChapterIndex(title, chapter);
    return k < kMaxChapters ? mChapterFirstCell[v][k] : 0;
}

uint16_t CDVDMapper::NumCellsInChapter(uint16_t title, uint16_t chapter) const
{
    uint16_t v = 0;
    if (!TitleObjects(title, &v, nullptr, nullptr, nullptr))
        return 0;
    const uint16_t k = MapChapterIndex(title, chapter);
    return k < kMaxChapters ? mChapterNumCells[v][k] : 0;
}

uint64_t CDVDMapper::GetCellLength(uint16_t vts, uint16_t cell) const
{
    return vts < kMaxVTS && cell < kMaxCells ? mCellLength[vts][cell] : 0;
}

uint64_t CDVDMapper::GetChapterLengthAtCellIndex(uint16_t vts, uint16_t cell) const
{
    if (vts >= kMaxVTS || cell >= mNumCells[vts])
        return 0;
    const uint16_t chapter = mCellChapter[vts][cell];
    uint64_t length = 0;
    for (uint16_t c = cell; c < mNumCells[vts] && mCellChapter[vts][c] == chapter; ++c)
        length += mCellLength[vts][c];
    return length;
}

uint32_t CDVDMapper::GetVTSNumPTTs(uint16_t vts) const
{
    if (vts >= mNumVTSs)
        return 0;
    const DVDOID track = GetTrackIDForVTS(uint8_t(vts));
    if (!track)
        return 0;
    uint32_t n = mNumChapters[vts];
    for (uint32_t s = 0, stories = mDVDObjects->getNumTrackStories(track); s < stories; ++s)
        n += mDVDObjects->getNumStoryEntries(mDVDObjects->getTrackStoryID(track, s));
    return n;
}

uint32_t CDVDMapper::GetNumButtonsInTitle(uint16_t title) const
{
    uint16_t v = 0;
    DVDOID track = 0;
    if (!TitleObjects(title, &v, nullptr, &track, nullptr) || !track)
        return 0;
    const int16_t chapters = GetNumChaptersInTitle(title);
    const std::vector<DVDOID> cells = mDVDObjects->getTrackCellMarkerArray(track);
    uint32_t buttons = 0;
    for (int16_t ch = 0; ch < chapters; ++ch) {
        const uint16_t first = GetCellFromChapterIndex(title, uint16_t(ch));
        const uint16_t count = NumCellsInChapter(title, uint16_t(ch));
        for (uint32_t c = first; c < uint32_t(first) + count && c < cells.size(); ++c)
            if (mDVDObjects->isMarkerButtonHighlight(cells[c]))
                buttons += mDVDObjects->getNumMarkerButtons(cells[c]);
    }
    return buttons;
}

bool CDVDMapper::HasMarkerButtonHighlight(uint16_t vts) const
{
    const DVDOID track = vts < mNumVTSs ? GetTrackIDForVTS(uint8_t(vts)) : 0;
    if (!track)
        return false;
    for (const DVDOID marker : mDVDObjects->getTrackMarkerArray(track))
        if (mDVDObjects->isMarkerButtonHighlight(marker))
            return true;
    return false;
}

uint16_t CDVDMapper::VTSIndexByTrackIndex(uint16_t trackIndex) const
{
    const DVDOID track = mDVDObjects ? mDVDObjects->getDiskGlobalTrackID(trackIndex) : 0;
    for (uint32_t v = 0; track && v < mNumVTSs; ++v)
        if (GetTrackIDForVTS(uint8_t(v)) == track)
            return uint16_t(v);
    return 0;
}

uint16_t CDVDMapper::GetTitleIndex(DVDOID trackOrStoryID) const
{
    for (uint32_t v = 0; trackOrStoryID && v < mNumVTSs; ++v) {
        const DVDOID track = GetTrackIDForVTS(uint8_t(v));
        if (!track)
            continue;
        if (track == trackOrStoryID)
            return uint16_t(v);
        for (uint32_t s = 0, n = mDVDObjects->getNumTrackStories(track); s < n; ++s)
            if (mDVDObjects->getTrackStoryID(track, s) == trackOrStoryID)
                return uint16_t(v);
    }
    return 0;
}

// ---- Menu space ----

DVDOID CDVDMapper::GetSortedMenuID(unsigned long index) const
{
    if (mSortedMenuIDs.empty())
        return mDVDObjects ? mDVDObjects->getDiskMenuID(uint32_t(index)) : 0;
    return index < mSortedMenuIDs.size() ? mSortedMenuIDs[index] : 0;
}

uint8_t CDVDMapper::GetMenuVTSNum(unsigned long index) const
{
    if (index < mSortedMenuVTS.size())
        return mSortedMenuVTS[index];
    return mDVDObjects ? uint8_t(mDVDObjects->getMenuTitleSetID(GetSortedMenuID(index))) : 0;
}

int32_t CDVDMapper::GetSortedMenuIndex(DVDOID menuID) const
{
    if (mSortedMenuIDs.empty())
        return mDVDObjects ? mDVDObjects->getDiskMenuIndex(menuID) : -1;
    const auto it = std::find(mSortedMenuIDs.begin(), mSortedMenuIDs.end(), menuID);
    return it == mSortedMenuIDs.end() ? -1 : int32_t(it - mSortedMenuIDs.begin());
}

uint32_t CDVDMapper::GetVTSMenuIndex(uint32_t index) const
{
    const uint8_t v = GetMenuVTSNum(index);
    return v < kMaxVTS ? index - mFirstMenuIndex[v] : 0;
}

uint32_t CDVDMapper::GetVTSMenuPGC(uint32_t index) const
{
    const uint8_t v = GetMenuVTSNum(index);
    return v < kMaxVTS ? mFirstMenuPGC[v] + index - mFirstMenuIndex[v] : 0;
}

uint32_t CDVDMapper::GetMenuButtonPGC(uint32_t menuIndex, uint32_t buttonIndex) const
{
    if (menuIndex >= mMenuPGC.size())
        return 0;
    return buttonIndex < 25 ? mMenuPGC[menuIndex] : mMenuButtonPGC[menuIndex];
}

bool CDVDMapper::IsMenu16x9(uint32_t index) const
{
    const uint8_t v = GetMenuVTSNum(index);
    return v < mNumVTSs && mMenuAspectRatio[v] != 0;
}

bool CDVDMapper::IsMenu4x3(uint32_t index) const
{
    const uint8_t v = GetMenuVTSNum(index);
    return v < mNumVTSs && mMenuAspectRatio[v] == 0;
}

bool CDVDMapper::IsMenuLayered(uint32_t index) const
{
    return mDVDObjects && mDVDObjects->isLayeredMenu(GetSortedMenuID(index));
}

uint32_t CDVDMapper::GetNumButtons(uint32_t index) const
{
    return mDVDObjects ? mDVDObjects->getNumMenuDVDButtons(GetSortedMenuID(index)) : 0;
}

bool CDVDMapper::IsValidTimeoutMenu(uint32_t index) const
{
    if (!mDVDObjects)
        return false;
    const DVDOID menu = GetSortedMenuID(index);
    return mDVDObjects->getMenuTimeoutTarget(menu) != 0 && mDVDObjects->getMenuPlaybackEndState(menu) == 1;
}

uint32_t CDVDMapper::GetVMGMAspecRatio() const
{
    return mDVDObjects && mDVDObjects->numVideoTitleSets()
               ? mDVDObjects->videoTitleSetMenuAspectRatio(mDVDObjects->videoTitleSetAtIndex(0))
               : 0;
}

// ---- Command-sequence space ----

DVDOID CDVDMapper::GetSortedScriptID(unsigned long index) const
{
    if (mSortedCmdSeqIDs.empty())
        return mDVDObjects ? mDVDObjects->getDiskScriptID(uint32_t(index)) : 0;
    return index < mSortedCmdSeqIDs.size() ? mSortedCmdSeqIDs[index] : 0;
}

int32_t CDVDMapper::GetSortedCmdSeqIndex(DVDOID objectID) const
{
    if (mSortedCmdSeqIDs.empty())
        return mDVDObjects ? mDVDObjects->getDiskScriptIndex(objectID) : -1;
    const auto it = std::find(mSortedCmdSeqIDs.begin(), mSortedCmdSeqIDs.end(), objectID);
    return it == mSortedCmdSeqIDs.end() ? -1 : int32_t(it - mSortedCmdSeqIDs.begin());
}

int32_t CDVDMapper::ScriptIndexToCmdSeqIndex(uint16_t scriptIndex) const
{
    const DVDOID script = mDVDObjects ? mDVDObjects->getDiskScriptID(scriptIndex) : 0;
    TSAssert(script && "scriptID");
    const int32_t index = GetSortedCmdSeqIndex(script);
    TSAssert(index >= 0 && "cmdSeqIndex>=0");
    return index;
}

uint8_t CDVDMapper::GetCmdSeqVTSNum(unsigned long index) const
{
    if (index < mSortedCmdSeqVTS.size())
        return mSortedCmdSeqVTS[index];
    return mDVDObjects ? uint8_t(mDVDObjects->getScriptTitleSetID(GetSortedScriptID(index))) : 0;
}

uint32_t CDVDMapper::GetVTSCmdSeqIndex(uint32_t index) const
{
    const uint8_t v = GetCmdSeqVTSNum(index);
    return v < kMaxVTS ? index - mFirstCmdSeqIndex[v] : 0;
}

uint32_t CDVDMapper::GetVTSCmdSeqPGC(uint32_t index) const
{
    const uint8_t v = GetCmdSeqVTSNum(index);
    return v < kMaxVTS ? mFirstCmdSeqPGC[v] + index - mFirstCmdSeqIndex[v] : 0;
}

// ---- VMGM ----

void CDVDMapper::GetVMGMTargetPGC(uint16_t index, uint16_t& kind, uint16_t& number, uint16_t& element) const
{
    const CDVDTargetManager::Target* t = mTargetPGCManager.GetTarget(index);
    TSAssert(t && "index < GetNumVMGMTargetPGCs()");
    if (!t)
        return;
    kind = t->kind;
    number = t->number;
    element = t->element;
}

uint16_t CDVDMapper::GetVMGMPGCOffset(uint16_t title, uint16_t kind, uint16_t number, uint16_t element,
                                      uint16_t systemSetting) const
{
    return mTargetPGCManager.GetTargetPGCOffset(title, kind, number, element, systemSetting);
}

uint16_t CDVDMapper::FindVMGParentalPGC(DVDOID objectID) const
{
    const auto it = std::find(mVMGParentalPGCList.begin(), mVMGParentalPGCList.end(), objectID);
    return it == mVMGParentalPGCList.end() ? 0 : uint16_t((it - mVMGParentalPGCList.begin()) + mTmpParentalBasePGC);
}

// ---- VTSM ----

DVDOID CDVDMapper::MenuKeyConnection(uint32_t v, int which) const
{
    const DVDOID track = v < mNumVTSs ? GetTrackIDForVTS(uint8_t(v)) : 0;
    if (!track)
        return 0;
    switch (which) {
    case 0: return mDVDObjects->getTrackSubtitleMenuTarget(track, true);
    case 1: return mDVDObjects->getTrackAudioMenuTarget(track, true);
    case 2: return mDVDObjects->getTrackAngleMenuTarget(track, true);
    default: return mDVDObjects->getTrackChapterMenuTarget(track, true);
    }
}

bool CDVDMapper::MenuKeyTargetExists(uint32_t v, int which) const
{
    const DVDOID target = MenuKeyConnection(v, which);
    return target && LocateObjectAndMapScript(target, 0)->getType() != DVDObjectLocator::kNothing;
}

bool CDVDMapper::IsSubtitleMenu(uint32_t v) const { return MenuKeyTargetExists(v, 0); }
bool CDVDMapper::IsAudioMenu(uint32_t v) const { return MenuKeyTargetExists(v, 1); }
bool CDVDMapper::IsAngleMenu(uint32_t v) const { return MenuKeyTargetExists(v, 2); }
bool CDVDMapper::IsChapterMenu(uint32_t v) const { return MenuKeyTargetExists(v, 3); }

uint32_t CDVDMapper::GetRootMenuPGC(uint32_t v) const
{
    if (v >= mNumVTSs)
        return 0;
    return uint32_t(IsSubtitleMenu(v)) + IsAudioMenu(v) + IsAngleMenu(v) + IsChapterMenu(v);
}

uint32_t CDVDMapper::GetAudioMenuPGC(uint32_t v) const
{
    return IsAudioMenu(v) ? uint32_t(IsSubtitleMenu(v)) : 0;
}

uint32_t CDVDMapper::GetAngleMenuPGC(uint32_t v) const
{
    return IsAngleMenu(v) ? uint32_t(IsSubtitleMenu(v)) + IsAudioMenu(v) : 0;
}

uint32_t CDVDMapper::GetChapterMenuPGC(uint32_t v) const
{
    return IsChapterMenu(v) ? uint32_t(IsSubtitleMenu(v)) + IsAudioMenu(v) + IsAngleMenu(v) : 0;
}

bool CDVDMapper::IsCrossVTSGoUpPGC(uint32_t menuIndex) const
{
    if (!mDVDObjects)
        return false;
    uint16_t kind = 0, number = 0, element = 0;
    if (!TranslateObject(mDVDObjects->getMenuGoUpTarget(GetSortedMenuID(menuIndex)), kind, number, element))
        return false;
    const uint8_t own = GetMenuVTSNum(menuIndex);
    switch (kind) {
    case kTargetTitle:
    case kTargetResume: return true;
    case kTargetMenu: return GetMenuVTSNum(number) != own;
    case kTargetCmdSeq: return GetCmdSeqVTSNum(number) != own;
    default: return own != 0;
    }
}

std::optional<uint32_t> CDVDMapper::GetVTSGoUpPGC(uint32_t menuIndex) const
{
    if (!mDVDObjects)
        return std::nullopt;
    uint16_t kind = 0, number = 0, element = 0;
    if (!TranslateObject(mDVDObjects->getMenuGoUpTarget(GetSortedMenuID(menuIndex)), kind, number, element))
        return std::nullopt;
    if (IsCrossVTSGoUpPGC(menuIndex)) {
        const uint8_t v = GetMenuVTSNum(menuIndex);
        if (menuIndex < mMenuGoUpIndex.size() && v < kMaxVTS)
            return mMenuGoUpIndex[menuIndex] + mFirstGoUpPGC[v];
        return std::nullopt;
    }
    if (kind == kTargetMenu)
        return GetVTSMenuPGC(number);
    if (kind == kTargetCmdSeq)
        return GetVTSCmdSeqPGC(number);
    return std::nullopt;
}

// ---- Menu-key commands ----

uint32_t CDVDMapper::GetNumTitleKeyCmds(uint16_t title, uint16_t* playlistOut, uint16_t* chapterOut) const
{
    uint16_t v = 0, pl = 0;
    DVDOID track = 0, story = 0;
    if (!TitleObjects(title, &v, &pl, &track, &story) || !track)
        return 0;
    const DVDCompileProject& p = *mDVDObjects;
    const std::vector<DVDOID> chapters = TitleChapters(title);
    const bool prevOrNext = pl == 0 ? (p.getTrackNextTarget(track) || p.getTrackPrevTarget(track))
                                    : (p.getStoryNextTarget(story) || p.getStoryPrevTarget(story));
    const size_t examined = prevOrNext ? std::min<size_t>(chapters.size(), 1) : chapters.size();
    const DVDOID titleMenu = pl == 0 ? p.getTrackMenuTarget(track, true) : p.getStoryMenuTarget(story, true);
    uint32_t count = 0;
    bool inRun = false;
    for (size_t j = 0; j < examined; ++j) {
        const DVDOID key = pl == 0 ? p.getMarkerMenuKeyTarget(chapters[j]) : p.getEntryMenuKeyTarget(chapters[j]);
        bool counts = false;
        if (key != 0 && key != DVDCompileProject::kSameAsParentTarget) {
            counts = true;
            inRun = false;
        } else if (!inRun) {
            inRun = true;
            counts = titleMenu != 0;
        }
        if (counts) {
            if (playlistOut && chapterOut) {
                playlistOut[count] = pl;
                chapterOut[count] = uint16_t(j);
            }
            ++count;
        }
    }
    return count;
}

uint32_t CDVDMapper::GetMovieKeyPGCs(uint16_t v, uint32_t* total, uint16_t* playlists, uint16_t* chapters) const
{
    uint32_t keys = 0;
    for (uint16_t pl = 0; v < kMaxVTS && pl < mNumPlaylists[v]; ++pl)
        keys += GetNumTitleKeyCmds(GetTitleIndex(v, pl), playlists ? playlists + keys : nullptr,
                                   chapters ? chapters + keys : nullptr);
    if (total)
        *total = keys;
    return keys == 0 ? 1 : (keys - 1) / 25 + 1;
}

// ---- VTS domain ----

bool CDVDMapper::TitleHasPrev(uint16_t v) const
{
    const DVDOID track = v < mNumVTSs ? GetTrackIDForVTS(uint8_t(v)) : 0;
    return track && mDVDObjects->getTrackPrevTarget(track) != 0;
}

bool CDVDMapper::TitleHasNext(uint16_t v) const
{
    const DVDOID track = v < mNumVTSs ? GetTrackIDForVTS(uint8_t(v)) : 0;
    return track && mDVDObjects->getTrackNextTarget(track) != 0;
}

uint32_t CDVDMapper::GetNumPGCsInVTS(uint16_t v) const
{
    if (v >= kMaxVTS || mNumPlaylists[v] == 0)
        return 0;
    return mNumPlaylists[v] + uint32_t(TitleHasPrev(v)) + uint32_t(TitleHasNext(v));
}

bool CDVDMapper::IsTitlePrevPGC(uint16_t v, uint16_t playlist) const { return playlist == 0 && TitleHasPrev(v); }
bool CDVDMapper::IsTitleNextPGC(uint16_t v, uint16_t playlist) const { return playlist == 0 && TitleHasNext(v); }
bool CDVDMapper::IsMultiPGCTitle(uint16_t v, uint16_t playlist) const
{
    return IsTitlePrevPGC(v, playlist) || IsTitleNextPGC(v, playlist);
}

uint32_t CDVDMapper::GetTitlePrevPGC(uint16_t v, uint16_t) const
{
    return v < kMaxVTS ? mNumPlaylists[v] : 0;
}

uint32_t CDVDMapper::GetTitleNextPGC(uint16_t v, uint16_t playlist) const
{
    if (v >= kMaxVTS)
        return 0;
    return playlist == 0 && TitleHasPrev(v) ? mNumPlaylists[v] + 1u : mNumPlaylists[v];
}

// ---- Menu transitions ----

uint32_t CDVDMapper::GetTransitionPGC(DVDOID objectID, uint32_t v) const
{
    const int32_t entry = mMenuTransitionMapper.FindEntryIndexByObjectID(objectID, v);
    return entry < 0 ? 0 : GetVTSFirstMenuTransitionPGC(v) + uint32_t(entry);
}
