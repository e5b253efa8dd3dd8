#include "VEZIMenuRendererMotionSegments.h"

#include "QAVVirtualVideoAssetHelper.h"

#include "DataObjects/DVDVirtualVideoAsset.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/adapter/DVDAssetInterface.h"

std::optional<std::vector<VEZIMenuMotionSpan>> VEZIMenuMotionSpansOf(const DVDVideoAsset* asset)
{
    const auto* virtualAsset = dynamic_cast<const DVDVirtualVideoAsset*>(asset);
    if (!virtualAsset)
        return std::nullopt;
    std::vector<VEZIMenuMotionSpan> spans;
    for (size_t i = 0; i < virtualAsset->segmentCount(); ++i) {
        _VirtualVideoSegment segment;
        if (virtualAsset->getVideoSegmentAtIndex(i, &segment) != 0 || !segment.asset)
            continue;
        spans.push_back({segment.asset, segment.srcStartSCR, segment.srcEndSCR, segment.startSCR, segment.endSCR});
    }
    return spans;
}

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
