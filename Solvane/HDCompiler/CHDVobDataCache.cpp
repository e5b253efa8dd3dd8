#include "HDCompiler/CHDVobDataCache.h"

#include "Compiler/DVDCompileProject.h"

const VobCacheForm CHDVobDataCache::kForm = {CHDVobDataCache::kFileVersion, true, "/HV%03dT%02d.EVO", 99, true};

uint64_t CHDVobDataCache::TrackCheckSum(uint8_t index) const
{
    if (!mProject || index >= mProject->numVideoTitleSets())
        return 0;
    const DVDOID titleSet = mProject->videoTitleSetAtIndex(index);
    if (mProject->numVideoTitleSetTracks(titleSet) == 0)
        return 0;
    const DVDOID track = mProject->videoTitleSetTrackID(titleSet, 0);
    return track ? mProject->getTrackContentCheckSum(track) : 0;
}
