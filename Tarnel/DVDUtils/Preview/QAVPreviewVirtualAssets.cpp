#include "QAVPreviewVirtualAssets.h"

#include "DataObjects/DVDVimoVideoAsset.h"
#include "DataObjects/DVDVirtualVideoAsset.h"

namespace QAVPreviewVirtualAssets {

std::shared_ptr<DVDVideoAsset> asVideoAsset(std::shared_ptr<DVDVirtualVideoAsset> asset)
{
    return asset;
}

bool containsPostedOriginalAsset(const DVDVirtualVideoAsset* asset, const void* postedObject)
{
    // Only the video asset's encoding posts these notifications, with the asset itself as the object.
    const auto* posted = static_cast<const DVDVimoVideoAsset*>(postedObject);
    return asset && posted && asset->containsOriginalAsset(posted);
}

} // namespace QAVPreviewVirtualAssets
