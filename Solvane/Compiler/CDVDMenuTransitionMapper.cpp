#include "Compiler/CDVDMenuTransitionMapper.h"

#include "Compiler/CDVDMapper.h"
#include "Compiler/DVDCompileProject.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <algorithm>

namespace {
const std::vector<MenuTransitionEntry> kNoEntries;
const std::vector<MenuTransitionVOBEntry> kNoVOBEntries;

// The index of the first item of the list that matches, -1 when none does.
template <typename Item, typename Match>
int32_t CDVDMenuTransitionMapperFirstIndex(const std::vector<Item>& list, Match match)
{
    const auto it = std::find_if(list.begin(), list.end(), match);
    return it == list.end() ? -1 : int32_t(it - list.begin());
}
} // namespace

void CDVDMenuTransitionMapper::Init()
{
    mDVDObjects = nullptr;
}

void CDVDMenuTransitionMapper::Clear()
{
    for (uint32_t v = 0; v < kMaxVTS; ++v) {
        mEntries[v].clear();
        mVOBEntries[v].clear();
    }
}

uint32_t CDVDMenuTransitionMapper::BuildMap(const DVDCompileProject* dvdObjects, const CDVDMapper* mapper)
{
    TSAssert(dvdObjects && "dvdObjects");
    mDVDObjects = dvdObjects;
    Clear();
    if (!dvdObjects || !mapper)
        return 0;

    const uint32_t languages = dvdObjects->getNumDiskLanguages();
    // A language or title set past the tables: left out, or the whole map refused.
    const auto add = [&](DVDOID transition, uint32_t language, uint32_t vts, DVDOID source) {
        const bool fits = language < MenuTransitionEntry::kMaxLanguages && vts < kMaxVTS;
        if (fits)
            AddTransition(transition, uint8_t(language), vts, source);
        return fits || !mRefuseBeyondTables;
    };
    const uint32_t menus = std::min<uint32_t>(dvdObjects->getNumDiskMenus(), mapper->GetNumMenus());
    for (uint32_t i = 0; i < languages; ++i) {
        for (uint32_t j = 0; j < menus; ++j) {
            const uint32_t vts = mapper->GetMenuVTSNum(j);
            const DVDOID menu = mapper->GetSortedMenuID(j);
            TSAssert(isValidOID(menu) && "IS_VALID_OID(menuID)");
            if (!isValidOID(menu))
                continue;
            for (uint32_t k = 0, n = dvdObjects->getNumMenuDVDButtons(menu); k < n; ++k) {
                const DVDOID button = dvdObjects->getMenuDVDButtonID(menu, k);
                TSAssert(isValidOID(button) && "IS_VALID_OID(buttonID)");
                if (!isValidOID(button))
                    continue;
                const DVDOID transition = dvdObjects->getButtonTransitionID(button);
                const DVDOID target = dvdObjects->getButtonTarget(button);
                if (isValidOID(transition) && isValidOID(target) &&
                    dvdObjects->isActualTransitionActive(transition) && !add(transition, i, vts, button))
                    return COMP_TRANSITION_ERR;
            }
            if (dvdObjects->isMenuValidTimeout(menu)) {
                const DVDOID transition = dvdObjects->getMenuTransitionID(menu);
                if (isValidOID(transition) && dvdObjects->isActualTransitionActive(transition) &&
                    !add(transition, i, vts, menu))
                    return COMP_TRANSITION_ERR;
            }
        }
    }
    return 0;
}

uint32_t CDVDMenuTransitionMapper::AddTransition(DVDOID transition, uint8_t languageIndex, uint32_t vts, DVDOID source)
{
    TSAssert(isValidOID(transition) && "IS_VALID_OID(transitionID)");
    // An entry has a slot for each of the first 16 languages (the DVD-Video build plays the 16th's
    // video in the later ones); nothing past the tables is written.
    if (vts >= kMaxVTS || languageIndex >= MenuTransitionEntry::kMaxLanguages || !mDVDObjects)
        return 0;
    std::vector<MenuTransitionEntry>& entries = mEntries[vts];
    const int32_t found = FindEntryIndexByObjectID(source, vts);
    if (found < 0) {
        MenuTransitionEntry entry;
        entry.transitionID = transition;
        entry.sourceID = source;
        entries.push_back(entry);
    }
    MenuTransitionEntry& entry = found < 0 ? entries.back() : entries[size_t(found)];

    const uint64_t checkSum = mDVDObjects->generateTransitionCheckSum(transition, languageIndex);
    entry.checkSum[languageIndex] = checkSum;
    std::vector<MenuTransitionVOBEntry>& vobs = mVOBEntries[vts];
    if (const int32_t same = FindMenuTransitionByChecksum(checkSum, vts); same >= 0) {
        entry.vobEntryIndex[languageIndex] = uint16_t(same);
    } else {
        entry.vobEntryIndex[languageIndex] = uint16_t(vobs.size());
        MenuTransitionVOBEntry vob;
        vob.checkSum = checkSum;
        vob.transitionID = transition;
        vob.languageIndex = languageIndex;
        vobs.push_back(vob);
    }
    return 1;
}

int32_t CDVDMenuTransitionMapper::FindEntryIndexByObjectID(DVDOID source, uint32_t vts) const
{
    if (source == 0 || vts >= kMaxVTS)
        return -1;
    return CDVDMenuTransitionMapperFirstIndex(mEntries[vts],
                                              [&](const MenuTransitionEntry& e) { return e.sourceID == source; });
}

int32_t CDVDMenuTransitionMapper::FindMenuTransition(DVDOID transition, uint32_t vts) const
{
    if (transition == 0 || vts >= kMaxVTS)
        return -1;
    return CDVDMenuTransitionMapperFirstIndex(
        mEntries[vts], [&](const MenuTransitionEntry& e) { return e.transitionID == transition; });
}

int32_t CDVDMenuTransitionMapper::FindMenuTransitionByChecksum(uint64_t checkSum, uint32_t vts) const
{
    if (vts >= kMaxVTS)
        return -1;
    return CDVDMenuTransitionMapperFirstIndex(
        mVOBEntries[vts], [&](const MenuTransitionVOBEntry& v) { return v.checkSum == checkSum; });
}

const std::vector<MenuTransitionEntry>& CDVDMenuTransitionMapper::GetEntries(uint32_t vts) const
{
    return vts < kMaxVTS ? mEntries[vts] : kNoEntries;
}

const std::vector<MenuTransitionVOBEntry>& CDVDMenuTransitionMapper::GetVOBEntries(uint32_t vts) const
{
    return vts < kMaxVTS ? mVOBEntries[vts] : kNoVOBEntries;
}

std::vector<MenuTransitionVOBEntry>& CDVDMenuTransitionMapper::GetVOBEntries(uint32_t vts)
{
    static std::vector<MenuTransitionVOBEntry> none;
    none.clear();
    return vts < kMaxVTS ? mVOBEntries[vts] : none;
}
