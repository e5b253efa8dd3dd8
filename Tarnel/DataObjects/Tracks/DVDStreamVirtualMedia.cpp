// A stream's stretch as a real virtual asset: the stretch is planned (whole GOPs, whole access
// units, stills encoded or held, gaps from the main angle), then the plan's segments are appended
// to a virtual video or audio asset in order.
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDVirtualAudioAsset.h"
#include "DataObjects/DVDVirtualVideoAsset.h"
#include "DataObjects/Tracks/DVDClipArray.h"
#include "DataObjects/Tracks/DVDStream.h"
#include "DataObjects/Tracks/DVDStreamStretch.h"
#include "DataObjects/Tracks/DVDStretchMedia.h"

#include <algorithm>

namespace {
const char* const kDVDStreamVirtualMediaSource = "DataObjects/DVDStream";
} // namespace

std::shared_ptr<DVDVirtualVideoAsset> DVDVirtualVideoAssetFromPlan(const DVDVideoStretchPlan& plan,
                                                                   bool includeVimoVideo, int32_t tvSystem,
                                                                   const DVDResolutionSpecPtr& resolution)
{
    auto asset = DVDVirtualVideoAsset::createDVDVirtualVideoAsset(includeVimoVideo, tvSystem, resolution);
    for (const DVDVideoStretchPlan::Segment& s : plan.segments()) {
        const bool pictures = s.asset && s.fromGOP < s.toGOP;
        // Always at the asset's end: a hold shorter than a frame is left out there, and the plan
        // never places a segment after its own end.
        if (asset->appendDVDVideoAsset(pictures ? s.asset : nullptr, s.fromGOP, s.toGOP, asset->getDuration(),
                                       s.hold) != 0)
            return nullptr;
    }
    return asset;
}

std::shared_ptr<DVDVirtualAudioAsset> DVDVirtualAudioAssetFromPlan(const DVDAudioStretchPlan& plan,
                                                                   DVDProject* project)
{
    auto asset = DVDVirtualAudioAsset::createDVDVirtualAudioAsset(project);
    for (const DVDAudioStretchPlan::Segment& s : plan.segments()) {
        // Silence comes out in whole frames, so the asset may end a little before the plan's time:
        // a clip starts where it ends, and silence runs from there to the plan's end of it.
        const uint64_t end = asset->getDuration();
        const int32_t status =
            s.asset ? asset->appendDVDAudioAsset(s.asset, s.fromAU, s.toAU, std::max(s.at, end), uint64_t{0})
                    : asset->appendDVDAudioAsset(nullptr, 0, 0, end, s.at + s.length > end ? s.at + s.length - end : 0);
        if (status != 0)
            return nullptr;
    }
    return asset;
}

std::shared_ptr<DVDVirtualVideoAsset> DVDStream::createVirtualVideoAssetWithMainAngleStream(DVDStream* mainAngle,
                                                                                           uint64_t at,
                                                                                           uint64_t duration,
                                                                                           bool includeVimoVideo,
                                                                                           bool encodeStills)
{
    auto plan = planVirtualVideoStretch(mainAngle, at, duration, includeVimoVideo, encodeStills);
    if (!plan)
        return nullptr;
    const DVDClipArray* folder = getClipFolder();
    const DVDClipTrackP* track = folder ? folder->getTrack() : nullptr;
    DVDResolutionSpecPtr resolution = track ? track->getResolutionSpec() : nullptr;
    const DVDDisk* disk = getProject() ? getProject()->getDisk() : nullptr;
    if (!resolution && disk)
        resolution = disk->getDefaultResolutionSpec();
    const int32_t tvSystem = disk && !disk->isNTSC() ? 1 : 2;
    return DVDVirtualVideoAssetFromPlan(*plan, includeVimoVideo, tvSystem, resolution);
}

std::shared_ptr<DVDVirtualAudioAsset> DVDStream::createVirtualAudioAsset(uint64_t at, uint64_t duration)
{
    DVDModelAssert(getType() == eST_AudioStream, kDVDStreamVirtualMediaSource);
    if (numberOfClips() == 0) {
        uint64_t length = duration;
        return DVDVirtualAudioAsset::createDVDSilenceOnlyVirtualAudioAsset(getProject(), &length);
    }
    auto plan = planVirtualAudioStretch(at, duration);
    return plan ? DVDVirtualAudioAssetFromPlan(*plan, getProject()) : nullptr;
}
