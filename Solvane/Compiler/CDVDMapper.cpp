#include "Compiler/CDVDMapper.h"

#include "Compiler/DVDCompileProject.h"

uint32_t CDVDMapper::BuildMap(const DVDCompileProject* project, uint8_t, uint8_t)
{
    Reset();
    if (!project)
        return 0;
    const uint32_t count = project->numVideoTitleSets();
    mTitleSets.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const DVDOID vts = project->videoTitleSetAtIndex(i);
        TitleSet& set = mTitleSets[i];
        for (uint32_t t = 0, n = project->numVideoTitleSetTracks(vts); t < n; ++t)
            set.tracks.push_back(project->videoTitleSetTrackID(vts, t));
        for (uint32_t m = 0, n = project->numVideoTitleSetMenus(vts); m < n; ++m)
            set.menus.push_back(project->videoTitleSetMenuID(vts, m));
        set.commandSequences = project->numVideoTitleSetScripts(vts);
    }
    return 0;
}

void CDVDMapper::Reset()
{
    mTitleSets.clear();
}

uint32_t CDVDMapper::GetNumTitles() const
{
    uint32_t n = 0;
    for (const TitleSet& set : mTitleSets)
        n += uint32_t(set.tracks.size());
    return n;
}

uint32_t CDVDMapper::GetNumMenus() const
{
    uint32_t n = 0;
    for (const TitleSet& set : mTitleSets)
        n += uint32_t(set.menus.size());
    return n;
}

DVDOID CDVDMapper::GetTrackIDForVTS(uint32_t vts) const
{
    return vts < mTitleSets.size() && !mTitleSets[vts].tracks.empty() ? mTitleSets[vts].tracks.front() : 0;
}

uint32_t CDVDMapper::GetNumVTSTracks(uint32_t vts) const
{
    return vts < mTitleSets.size() ? uint32_t(mTitleSets[vts].tracks.size()) : 0;
}

uint32_t CDVDMapper::GetNumVTSMenus(uint32_t vts) const
{
    return vts < mTitleSets.size() ? uint32_t(mTitleSets[vts].menus.size()) : 0;
}

DVDOID CDVDMapper::GetSortedMenuID(uint32_t vts, uint32_t index) const
{
    return vts < mTitleSets.size() && index < mTitleSets[vts].menus.size() ? mTitleSets[vts].menus[index] : 0;
}

uint32_t CDVDMapper::GetNumVTSCmdSeqs(uint32_t vts) const
{
    return vts < mTitleSets.size() ? mTitleSets[vts].commandSequences : 0;
}
