#include "QAVPreviewVirtualAssets.h"

#include "DataObjects/DVDVirtualVideoAsset.h"

namespace QAVPreviewVirtualAssets {

std::shared_ptr<DVDVideoAsset> asVideoAsset(std::shared_ptr<DVDVirtualVideoAsset> asset)
{
    return asset;
}

} // namespace QAVPreviewVirtualAssets
