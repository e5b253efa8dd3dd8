#include "Compiler/CDVDMenuTransitionMapper.h"

#include "Compiler/CDVDMapper.h"
#include "Compiler/DVDCompileProject.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <algorithm>

namespace {
const std::vector<MenuTransitionEntry> kNoEntries;
const std::vector<MenuTransitionVOBEntry> kNoVOBEntries;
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
                if (isValidOID(transition) && isValidOID(target) && dvdObjects->isActualTransitionActive(transition))
                    AddTransition(transition, uint8_t(i), vts, button);
            }
            if (dvdObjects->isMenuValidTimeout(menu)) {
                const DVDOID transition = dvdObjects->getMenuTransitionID(menu);
                if (isValidOID(transition) && dvdObjects->isActualTransitionActive(transition))
                    AddTransition(transition, uint8_t(i), vts, menu);
            }
        }
    }
    return 0;
}

uint32_t CDVDMenuTransitionMapper::AddTransition(DVDOID transition, uint8_t languageIndex, uint32_t vts, DVDOID source)
{
    TSAssert(isValidOID(transition) && "IS_VALID_OID(transitionID)");
    // An entry has a slot for each of the first 16 languages; the later ones play the 16th's video.
    if (vts >= kMaxVTS || languageIndex >= MenuTransitionEntry::kMaxLanguages || !mDVDObjects)
        return 1;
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
    const auto same = std::find_if(vobs.begin(), vobs.end(),
                                   [&](const MenuTransitionVOBEntry& v) { return v.checkSum == checkSum; });
    if (same != vobs.end()) {
        entry.vobEntryIndex[languageIndex] = uint16_t(same - vobs.begin());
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
    const std::vector<MenuTransitionEntry>& entries = mEntries[vts];
    for (size_t k = 0; k < entries.size(); ++k)
        if (entries[k].sourceID == source)
            return int32_t(k);
    return -1;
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
