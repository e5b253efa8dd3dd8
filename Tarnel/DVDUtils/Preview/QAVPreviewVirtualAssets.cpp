#include "QAVPreviewVirtualAssets.h"

#include "DVDUtils/DecoderUtils/MSDStreamConfig.h"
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

std::optional<std::vector<MSDVirtualVideoSegment>> decoderSegmentsOf(const DVDVideoAsset* asset)
{
    const auto* virtualAsset = dynamic_cast<const DVDVirtualVideoAsset*>(asset);
    if (!virtualAsset)
        return std::nullopt;
    std::vector<MSDVirtualVideoSegment> segments;
    _VirtualVideoSegment segment;
    for (size_t i = 0; virtualAsset->getVideoSegmentAtIndex(i, &segment) == 0; ++i) {
        if (!segment.asset)
            continue;
        MSDVirtualVideoSegment s;
        s.original = segment.asset;
        if (segment.previewAsset && segment.previewAsset != segment.asset.get())
            s.encoded = std::dynamic_pointer_cast<DVDVideoAsset>(segment.previewAsset->weak_from_this().lock());
        s.inPoint = segment.srcStartSCR;
        s.outPoint = segment.srcEndSCR;
        s.start = segment.startSCR;
        s.end = segment.endSCR;
        segments.push_back(std::move(s));
    }
    return segments;
}

} // namespace QAVPreviewVirtualAssets
