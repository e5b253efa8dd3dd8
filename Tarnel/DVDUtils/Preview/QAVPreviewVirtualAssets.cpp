#include "QAVPreviewVirtualAssets.h"

#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/DVDVirtualVideoAsset.h"

namespace QAVPreviewVirtualAssets {

std::shared_ptr<DVDVideoAsset> asVideoAsset(std::shared_ptr<DVDVirtualVideoAsset> asset)
{
    return asset;
}

std::shared_ptr<DVDVideoAsset> postedOriginalAsset(const DVDVirtualVideoAsset* asset, const void* postedObject)
{
    if (!asset || !postedObject)
        return nullptr;
    _VirtualVideoSegment segment;
    for (size_t i = 0; asset->getVideoSegmentAtIndex(i, &segment) == 0; ++i)
        if (segment.asset && static_cast<const void*>(segment.asset.get()) == postedObject)
            return segment.asset;
    return nullptr;
}

bool containsPostedOriginalAsset(const DVDVirtualVideoAsset* asset, const void* postedObject)
{
    return postedOriginalAsset(asset, postedObject) != nullptr;
}

} // namespace QAVPreviewVirtualAssets
