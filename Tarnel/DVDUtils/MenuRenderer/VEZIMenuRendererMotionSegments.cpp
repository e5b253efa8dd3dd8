#include "VEZIMenuRendererMotionSegments.h"

#include "QAVVirtualVideoAssetHelper.h"

#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDVirtualVideoAsset.h"
#include "DataObjects/adapter/DVDAssetInterface.h"

std::shared_ptr<DVDVideoAsset> VEZIMenuMotionAsset(DVDProject* project, uint64_t assetOID, uint64_t start,
                                                   uint64_t duration)
{
    if (!project || duration == 0)
        return nullptr;
    std::shared_ptr<DVDVirtualVideoAsset> asset = DVDAssetInterface(*project).createEmptyVirtualVideoAsset(true);
    if (!asset || !QAVVirtualVideoAssetHelper(asset.get()).fillWithAsset(assetOID, project, start, duration))
        return nullptr;
    return asset;
}
