// The asset adapter's virtual assets: an asset or a stretch of it on a time line of its own, and the
// empty ones a caller fills itself.
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAssetVirtualMedia.h"
#include "DataObjects/DVDVirtualAudioAsset.h"
#include "DataObjects/DVDVirtualVideoAsset.h"
#include "DataObjects/adapter/DVDAssetInterface.h"

std::shared_ptr<DVDVirtualAudioAsset> DVDAssetInterface::createAssetVirtualAudioAsset(DVDOID oid) const
{
    DVDAsset* asset = assetObj(oid);
    return asset ? DVDCreateVirtualAudioAsset(*asset) : nullptr;
}

std::shared_ptr<DVDVirtualVideoAsset> DVDAssetInterface::createAssetVirtualVideoAsset(DVDOID oid,
                                                                                     bool includeVimoVideo) const
{
    DVDAsset* asset = assetObj(oid);
    return asset ? DVDCreateVirtualVideoAssetWithVimoVideo(*asset, includeVimoVideo) : nullptr;
}

std::shared_ptr<DVDVirtualVideoAsset> DVDAssetInterface::createAssetVirtualVideoAsset(DVDOID oid, uint64_t offset,
                                                                                     uint64_t duration,
                                                                                     bool includeVimoVideo) const
{
    DVDAsset* asset = assetObj(oid);
    return asset ? DVDCreateVirtualVideoAssetWithOffset(*asset, offset, duration, includeVimoVideo) : nullptr;
}

std::shared_ptr<DVDVirtualVideoAsset> DVDAssetInterface::createEmptyVirtualVideoAsset(bool includeVimoVideo) const
{
    return DVDVirtualVideoAsset::createDVDVirtualVideoAsset(includeVimoVideo, isNTSC() ? 2 : 1);
}

std::shared_ptr<DVDVirtualAudioAsset> DVDAssetInterface::createEmptyVirtualAudioAsset() const
{
    return DVDVirtualAudioAsset::createDVDVirtualAudioAsset(getProjectObject());
}
