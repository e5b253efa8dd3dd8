#include "QAVMenuPixelFormat.h"

#include "DataObjects/DVDProject.h"
#include "DataObjects/adapter/DVDAssetInterface.h"

int32_t QAVMenuPixelFormat::getPixelFormat(bool patchBased, uint64_t assetOID, DVDProject* project) const
{
    if (patchBased && mUseARGBForPatch)
        return kARGB32;
    if (!project)
        return kARGB32;
    const DVDAssetInterface assets(*project);
    switch (assets.getAssetFormat(assetOID)) {
    case 1: // MPEG-1 video
    case 2: // MPEG-2 video
        return k2vuy;
    case 3: // movie-file video
    case 4: // HDV
    case 5: // H.264
    case 14: // movie file with video and audio
        return assets.videoHasAlpha(assetOID) ? kARGB32 : k2vuy;
    default:
        return kARGB32;
    }
}
