#include "DataObjects/Tracks/DVDClipAssetStrategy.h"

#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDObjectID.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "DataObjects/Tracks/DVDStream.h"
#include "DataObjects/Tracks/DVDTrack.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

namespace {
const char* const kDVDClipAssetStrategySource = "DataObjects/DVDClipAssetStrategy";

void report(const char* function, const char* condition)
{
    _TSAssertionToLog(TSAssertionObject(), nullptr, function, kDVDClipAssetStrategySource, __LINE__,
                      QStringLiteral("Assertion failed: %s"), condition);
}

// The asset's own duration (what the media offers), 0 when it is gone.
uint64_t assetDurationOf(const DVDClip& clip, DVDOID assetID)
{
    if (DVDAsset* asset = clip.getAssetObject(); asset && asset->getID() == assetID)
        return asset->getAssetDuration();
    return clip.getAssetDuration(assetID);
}

void matchDuration(DVDClip* clip)
{
    const DVDOID assetID = clip->getActualAsset();
    if (!isValidOID(assetID))
        return;
    if (clip->getAssetType(assetID) != DVDAsset::eASSETTYPE_AUDIO)
        report("-[DVDMenuAudioStrategy _matchAssetDuration]", "[_clip getAssetType:assetID] == eASSETTYPE_AUDIO");
    const uint64_t a = assetDurationOf(*clip, assetID);
    // An asset that reports no duration (not parsed, missing) must not empty the clip.
    if (a != 0 && clip->getClipDuration() != a)
        clip->setClipDuration(a);
}
} // namespace

std::unique_ptr<DVDClipAssetStrategy> DVDClipAssetStrategy::strategyForClip(DVDClip* clip)
{
    if (!clip)
        return nullptr;
    const int32_t kind = clip->getAssetType(clip->getActualAsset());
    if (clip->getParentOfType(eDVDSlideShow_CLASSID))
        return kind == DVDAsset::eASSETTYPE_AUDIO ? std::make_unique<DVDSlideshowAudioStrategy>(clip) : nullptr;
    if (clip->getParentOfType(eDVDTrack_CLASSID)) {
        if (kind == DVDAsset::eASSETTYPE_AUDIO)
            return std::make_unique<DVDTrackAudioStrategy>(clip);
        if (kind == DVDAsset::eASSETTYPE_VIDEO)
            return std::make_unique<DVDTrackVideoStrategy>(clip);
        return nullptr;
    }
    if (clip->getParentOfType(eDVDMenu_CLASSID) && kind == DVDAsset::eASSETTYPE_AUDIO)
        return std::make_unique<DVDMenuAudioStrategy>(clip);
    return nullptr;
}

bool DVDTrackStrategy::validateAssetType(uint64_t) const
{
    return true;
}

bool DVDTrackVideoStrategy::validateAssetType(uint64_t assetID) const
{
    return _clip->getAssetType(assetID) == DVDAsset::eASSETTYPE_VIDEO;
}

void DVDTrackVideoStrategy::handleAssetChanged()
{
    _matchDurationAndOffset();
    _followAssetShape();
}

void DVDTrackVideoStrategy::_followAssetShape()
{
    auto* track = dynamic_cast<DVDTrack*>(_clip->getParentOfType(eDVDTrack_CLASSID));
    const auto* stream = dynamic_cast<const DVDStream*>(_clip->getStream());
    const auto* video = dynamic_cast<const DVDMPEGVideoAsset*>(_clip->getAssetObject());
    if (!track || !stream || !video || track->getFirstVideoStream() != stream)
        return;
    // The other angles' pictures keep the shape and size they have: the track keeps its own.
    for (uint32_t i = 0; i < track->getNumVideoStreams(); ++i)
        if (const DVDStream* angle = track->getVideoStream(i); angle && angle != stream && angle->numberOfClips() > 0)
            return;
    // Only what the build would refuse is followed: an MPEG stream's pictures must have the
    // title's size and shape.
    const int32_t aspect = video->getVideoAspectRatio();
    const bool shapeDiffers = (aspect == 2 && track->getAspectRatio() != 0) || (aspect == 3 && track->getAspectRatio() == 0);
    const DVDResolutionSpecPtr own = video->getResolutionSpec();
    const DVDResolutionSpecPtr stated = track->getResolutionSpec();
    const bool sizeDiffers = own && stated && !own->equals(stated.get());
    if (shapeDiffers || sizeDiffers)
        track->setTrackResolutionAndAspectRatioWithClip(_clip);
}

bool DVDTrackAudioStrategy::validateAssetType(uint64_t assetID) const
{
    return _clip->getAssetType(assetID) == DVDAsset::eASSETTYPE_AUDIO;
}

void DVDTrackStrategy::_matchDurationAndOffset()
{
    if (!_clip->getParentOfType(eDVDTrack_CLASSID))
        report("-[DVDTrackStrategy _matchDurationAndOffset]", "[_clip getParentOfType:eDVDTrack_CLASSID]");
    const DVDOID assetID = _clip->getActualAsset();
    if (!isValidOID(assetID))
        return;
    if (!validateAssetType(assetID))
        report("-[DVDTrackStrategy _matchDurationAndOffset]", "[self validateAssetType:assetID]");
    const uint64_t a = assetDurationOf(*_clip, assetID);
    const uint64_t d = _clip->getClipDuration();
    const uint64_t o = _clip->getClipOffset();
    if (a == 0)
        return;
    // A clip that ran to the asset's end still does when the asset grows (a stream read again
    // after its file was replaced, or a length known once the parse is done).
    if (const uint64_t seen = _clip->assetDurationSeen(); seen != 0 && a > seen && o + d == seen) {
        _clip->setClipDuration(a - o);
        return;
    }
    if (a >= d) {
        if (a - d < o) // the clip would run past the asset's end: end it there
            _clip->setClipOffset(a - d);
        return;
    }
    _clip->setClipOffset(0);
    _clip->setClipDuration(a);
}

void DVDSlideshowAudioStrategy::handleAssetChanged()
{
    if (!_clip->getParentOfType(eDVDSlideShow_CLASSID))
        report("-[DVDSlideshowAudioStrategy handleAssetChanged]", "[_clip getParentOfType:eDVDSlideShow_CLASSID]");
    matchDuration(_clip);
}

void DVDMenuAudioStrategy::_matchAssetDuration()
{
    if (!_clip->getParentOfType(eDVDMenu_CLASSID))
        report("-[DVDMenuAudioStrategy _matchAssetDuration]", "[_clip getParentOfType:eDVDMenu_CLASSID]");
    matchDuration(_clip);
}
