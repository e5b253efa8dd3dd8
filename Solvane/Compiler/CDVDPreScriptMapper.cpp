#include "Compiler/CDVDPreScriptMapper.h"

#include "Compiler/CDVDMapper.h"
#include "Compiler/DVDCompileProject.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

void CDVDPreScriptMapper::Init()
{
    mDVDObjects = nullptr;
    mNumEntries = 0;
}

// Title sets are walked, not title indexes: a title set that holds only menus, and any title set
// past the number of titles, keeps its pre-scripts.
uint32_t CDVDPreScriptMapper::BuildMap(const DVDCompileProject* dvdObjects, CDVDMapper* mapper)
{
    TSAssert(dvdObjects && "dvdObjects");
    mDVDObjects = dvdObjects;
    mNumEntries = 0;
    for (auto& list : mEntries)
        list.clear();
    if (!dvdObjects || !mapper)
        return 0;

    const uint32_t menus = mapper->GetNumMenus() ? mapper->GetNumMenus() : mapper->GetNumDiskMenus();
    for (uint32_t m = 0; m < menus; ++m) {
        const DVDOID menu = mapper->GetSortedMenuID(m);
        TSAssert(menu && "menuID");
        const uint8_t vts = mapper->GetMenuVTSNum(m);
        AddIfPreScript(dvdObjects->getMenuPreScript(menu), menu, vts);
    }
    for (uint32_t v = 0; v < mapper->GetNumVTS() && v < kMaxVTS; ++v) {
        const DVDOID track = mapper->GetTrackIDForVTS(uint8_t(v));
        if (!track)
            continue;
        AddIfPreScript(dvdObjects->getTrackPreScriptTarget(track), track, uint8_t(v));
        for (uint32_t s = 0, n = dvdObjects->getNumTrackStories(track); s < n; ++s) {
            const DVDOID story = dvdObjects->getTrackStoryID(track, s);
            TSAssert(story && "storyID");
            AddIfPreScript(dvdObjects->getStoryPreScriptTarget(story), story, uint8_t(v));
        }
    }
    return 0;
}

bool CDVDPreScriptMapper::AddIfPreScript(DVDOID preScript, DVDOID objectID, uint8_t vts)
{
    if (preScript == 0 || vts >= kMaxVTS)
        return false;
    mEntries[vts].push_back({vts, objectID, preScript});
    ++mNumEntries;
    return true;
}

DVDOID CDVDPreScriptMapper::FindPreScript(DVDOID objectID) const
{
    if (mNumEntries == 0 || objectID == 0)
        return 0;
    for (const auto& list : mEntries)
        for (const PreScriptEntry& entry : list)
            if (entry.owner == objectID)
                return entry.script;
    return 0;
}

const std::vector<PreScriptEntry>& CDVDPreScriptMapper::GetEntries(uint32_t vts) const
{
    static const std::vector<PreScriptEntry> kNone;
    return vts < kMaxVTS ? mEntries[vts] : kNone;
}
