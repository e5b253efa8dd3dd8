// The virtual video assets the track preview hands to the decoder, as the decoder takes them. Kept
// apart because the asset's header and the decoder's name the same segment record differently.
#pragma once

#include <memory>

class DVDVideoAsset;
class DVDVirtualVideoAsset;

namespace QAVPreviewVirtualAssets {

std::shared_ptr<DVDVideoAsset> asVideoAsset(std::shared_ptr<DVDVirtualVideoAsset> asset);
// Whether the object of an encoded-asset notification (the video asset whose encoding changes) is
// one of the originals the virtual asset plays.
bool containsPostedOriginalAsset(const DVDVirtualVideoAsset* asset, const void* postedObject);

} // namespace QAVPreviewVirtualAssets
