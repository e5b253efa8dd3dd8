// An asset, or a stretch of it, as a virtual asset: what previews, motion menus and the compilers
// read when they want one asset's media on a time line of its own.
#include "DataObjects/DVDAssetVirtualMedia.h"

#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/DVDVirtualAudioAsset.h"
#include "DataObjects/DVDVirtualVideoAsset.h"

#include <algorithm>

std::shared_ptr<DVDVirtualVideoAsset> DVDCreateVirtualVideoAssetWithVimoVideo(DVDAsset& asset, bool includeVimoVideo)
{
    return DVDCreateVirtualVideoAssetWithOffset(asset, 0, asset.getAssetDuration(), includeVimoVideo);
}

std::shared_ptr<DVDVirtualVideoAsset> DVDCreateVirtualVideoAssetWithOffset(DVDAsset& asset, uint64_t offset,
                                                                           uint64_t duration, bool includeVimoVideo)
{
    auto* video = dynamic_cast<DVDVideoAsset*>(&asset);
    DVDModelAssert(video != nullptr, "DVDAsset");
    if (!video)
        return nullptr;
    const DVDDisk* disk = asset.getProject() ? asset.getProject()->getDisk() : nullptr;
    auto made = DVDVirtualVideoAsset::createDVDVirtualVideoAsset(includeVimoVideo, disk && !disk->isNTSC() ? 1 : 2);
    const uint64_t end = std::min(offset + duration, video->getAssetDuration());
    const uint64_t from = video->getVideoGopIDAtScr(offset, true), to = video->getVideoGopIDAtScr(end, true);
    if (made->appendDVDVideoAsset(video, from, to, 0, 0) != 0)
        return nullptr;
    return made;
}

std::shared_ptr<DVDVirtualAudioAsset> DVDCreateVirtualAudioAsset(DVDAsset& asset)
{
    auto* audio = dynamic_cast<DVDAudioAsset*>(&asset);
    DVDModelAssert(audio != nullptr, "DVDAsset");
    if (!audio)
        return nullptr;
    auto made = DVDVirtualAudioAsset::createDVDVirtualAudioAsset(asset.getProject());
    const uint64_t duration = audio->getAssetDuration();
    _AudioAccessUnitDescriptor first, last;
    if (duration == 0 || audio->getAudioAUDescAtScr(0, &first) != 0 ||
        audio->getAudioAUDescAtScr(duration - 1, &last) != 0)
        return nullptr;
    if (made->appendDVDAudioAsset(audio, first.auID, last.auID, uint64_t{0}, uint64_t{0}) != 0)
        return nullptr;
    return made;
}
