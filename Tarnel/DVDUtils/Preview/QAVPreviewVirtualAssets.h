// The virtual video assets the track preview hands to the decoder, as the decoder takes them. Kept
// apart because the asset's header and the decoder's name the same segment record differently.
#pragma once

#include <memory>

class DVDVideoAsset;
class DVDVirtualVideoAsset;

namespace QAVPreviewVirtualAssets {

std::shared_ptr<DVDVideoAsset> asVideoAsset(std::shared_ptr<DVDVirtualVideoAsset> asset);
// The original the virtual asset plays that an encoded-asset notification names (its object is the
// video asset whose encoding changes, as a DVDVideoAsset), or none. The object is only compared with
// the originals, never taken for one: an object of another class, or a video asset that the virtual
// asset does not play, answers none.
std::shared_ptr<DVDVideoAsset> postedOriginalAsset(const DVDVirtualVideoAsset* asset, const void* postedObject);
bool containsPostedOriginalAsset(const DVDVirtualVideoAsset* asset, const void* postedObject);

} // namespace QAVPreviewVirtualAssets
