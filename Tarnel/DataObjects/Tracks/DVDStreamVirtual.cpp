// The stream's stretches as one medium and the GOP snapping built on them.
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDModelTexts.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DataObjects/Menus/DVDTransition.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "DataObjects/Tracks/DVDClipArray.h"
#include "DataObjects/Tracks/DVDSlideTransitionPlayed.h"
#include "DataObjects/Tracks/DVDStream.h"
#include "DataObjects/Tracks/DVDStreamStretch.h"

#include <algorithm>
#include <typeinfo>

namespace {
const char* const kDVDStreamVirtualSource = "DataObjects/DVDStream";

uint64_t minusOrZero(uint64_t a, uint64_t b)
{
    return a > b ? a - b : 0;
}

bool isStill(const DVDAsset* asset)
{
    return asset && asset->getAssetType() == DVDAsset::eASSETTYPE_PICTURE;
}

// An encoded still, parsed in place within a bounded time.
std::shared_ptr<DVDVideoAsset> encodeStill(DVDStream& stream, DVDAsset* picture)
{
    auto encoder = DVDStillEncoderP::shared();
    if (!encoder) {
        DVDRecordModelError("NoStillEncoderError");
        return nullptr;
    }
    DVDStillEncoderP::Request r;
    r.project = stream.getProject();
    r.picture = picture;
    r.background = VEZIUserPreferences().getSlideShowDefaultBackgroundColor().value_or(VEZIColor{});
    if (const DVDClipTrackP* track = stream.getClipFolder() ? stream.getClipFolder()->getTrack() : nullptr) {
        r.timeCodeFormat = track->getTrackTimeCodeFormat();
        r.resolution = track->getResolutionSpec();
        r.is16x9 = track->getDisplayAspectRatio() != 0;
        r.isPanScan = track->getDisplayAspectRatio() == 2;
    }
    auto still = encoder->encodeStill(r);
    if (!still)
        return nullptr;
    DVDVideoAsset* a = still.get();
    if (DVDWaitUntilParsed([a] { return a->getParsingState(); }, [a] { a->doParse(); }, encoder->parseTimeout()) != 0)
        return nullptr;
    return still;
}
} // namespace

uint64_t DVDStream::frameTime() const
{
    const DVDClipArray* folder = getClipFolder();
    const DVDClipTrackP* track = folder ? folder->getTrack() : nullptr;
    DVDResolutionSpecPtr spec = track ? track->getResolutionSpec() : nullptr;
    if (!spec && getProject() && getProject()->getDisk())
        spec = getProject()->getDisk()->getDefaultResolutionSpec();
    if (spec)
        return spec->dvdTimePerFrame();
    return track ? track->getFrameSize() : 0;
}

std::shared_ptr<DVDVideoStretchPlan> DVDStream::planVirtualVideoStretch(DVDStream* mainAngle, uint64_t at,
                                                                      uint64_t duration, bool includeVimoVideo,
                                                                      bool encodeStills)
{
    DVDModelAssert(getType() == eST_VideoStream, kDVDStreamVirtualSource);
    const uint64_t length = getLength();
    const uint64_t end = duration ? at + duration : length;
    const uint64_t total = minusOrZero(end, at);
    DVDModelAssert(getParentTrack(), kDVDStreamVirtualSource);

    std::shared_ptr<DVDVideoStretchPlan> filler;
    if (mainAngle && mainAngle != this) {
        if (mainAngle->getContinuity() != kContinuous)
            return nullptr;
        filler = mainAngle->planVirtualVideoStretch(nullptr, at, duration, includeVimoVideo);
        if (!filler)
            return nullptr;
    }
    auto plan = std::make_shared<DVDVideoStretchPlan>();
    const auto fill = [&](uint64_t from, uint64_t to) {
        return plan->appendGOPsOf(*filler, filler->gopIndexAt(minusOrZero(from, at)), filler->gopIndexAt(minusOrZero(to, at)),
                                  plan->getDuration());
    };

    uint64_t cursor = at;
    bool appended = false;
    uint64_t pendingHold = 0;
    for (uint32_t i = 0, n = numberOfClips(); i < n && plan->getDuration() < total; ++i) {
        DVDClip* clip = getClip(i);
        if (!clip)
            continue;
        DVDAsset* asset = clip->getAssetObject();
        const uint64_t s = clip->getStartTime(), v = clip->getDurationForInterface(), e = s + v;
        if (s >= end)
            break;
        // A gap before the clip, from the main angle.
        if (filler && s > cursor) {
            if (fill(cursor, s) != 0)
                return nullptr;
            appended = true;
        }
        if (e > at)
            cursor = e;

        auto* video = dynamic_cast<DVDVideoAsset*>(asset);
        if (video && DVDAsset::isVimoVideoOnlyAssetFormat(video->getAssetFormat()) && !includeVimoVideo &&
            !video->getAssetIsEncoded())
            video = nullptr;
        const bool still = isStill(asset);
        uint64_t encodedDuration = 0, lastGOP = 0;
        if (still && e > at) {
            if (appended && !encodeStills) {
                // The picture before is held for the still's time.
                if (plan->appendDVDVideoAsset(nullptr, 0, 0, plan->getDuration() + pendingHold,
                                              std::min(end, e) - std::max(s, at)) != 0)
                    return nullptr;
                pendingHold = 0;
                continue;
            }
            auto encoded = encodeStill(*this, asset);
            if (!encoded)
                return nullptr;
            _VideoParamHeader header;
            encoded->getVideoParamHeader(&header);
            lastGOP = header.numGOPHeaders;
            encodedDuration = encoded->getAssetDuration();
            video = encoded.get();
            plan->adopt(std::move(encoded));
        }

        uint64_t from = 0, to = 0, hold = 0;
        if (appended) {
            if (e <= end) {
                if (still) {
                    from = 1, to = lastGOP + 1, hold = minusOrZero(v, encodedDuration);
                } else if (video) {
                    from = clip->getAssetStartGop();
                    to = clip->getAssetEndGop();
                    hold = clip->getExpansionDuration();
                }
            } else {
                const uint64_t w = end - s;
                if (w == 0)
                    return plan;
                if (still) {
                    from = 1, to = lastGOP + 1, hold = minusOrZero(w, encodedDuration);
                } else if (video) {
                    const uint64_t o = clip->getAssetOffset();
                    const uint64_t taken = std::min(minusOrZero(video->getAssetDuration(), o), w);
                    from = video->getVideoGopIDAtScr(o, true);
                    to = video->getVideoGopIDAtScr(o + taken, true);
                    hold = w - taken;
                }
            }
        } else {
            if (e <= at)
                continue;
            const uint64_t skip = minusOrZero(at, s);
            if (s > at && plan->appendDVDVideoAsset(nullptr, 0, 0, plan->getDuration(), s - at) != 0)
                return nullptr;
            const uint64_t part = std::min(end, e) - (s + skip);
            if (still) {
                from = 1, to = lastGOP + 1, hold = minusOrZero(part, encodedDuration);
            } else if (video) {
                const uint64_t first = clip->getAssetOffset() + skip;
                const uint64_t taken = std::min(part, minusOrZero(video->getAssetDuration(), first));
                from = video->getVideoGopIDAtScr(first, true);
                to = video->getVideoGopIDAtScr(first + taken, true);
                hold = part - taken;
            } else {
                hold = part; // nothing to show: the stretch holds
            }
            appended = true;
        }
        if (!video) {
            // No pictures of its own (no asset, or movie-file video left out): held.
            if (hold && plan->appendDVDVideoAsset(nullptr, 0, 0, plan->getDuration() + pendingHold, hold) != 0)
                return nullptr;
            pendingHold = 0;
            continue;
        }
        if (from < to) {
            if (plan->appendDVDVideoAsset(video, from, to, plan->getDuration() + pendingHold, hold) != 0)
                return nullptr;
            pendingHold = 0;
        }
    }
    // The rest of the stretch after the stream's end.
    if (length < end) {
        const uint64_t restFrom = std::max(length, at);
        if (filler) {
            if (fill(restFrom, end) != 0)
                return nullptr;
        } else if (plan->appendDVDVideoAsset(nullptr, 0, 0, plan->getDuration(), end - restFrom) != 0) {
            return nullptr;
        }
    }
    return plan;
}

std::shared_ptr<DVDAudioStretchPlan> DVDStream::planVirtualAudioStretch(uint64_t at, uint64_t duration)
{
    DVDModelAssert(getType() == eST_AudioStream, kDVDStreamVirtualSource);
    const uint64_t end = duration ? at + duration : getLength();
    auto plan = std::make_shared<DVDAudioStretchPlan>();
    if (numberOfClips() == 0) {
        if (duration && plan->appendDVDAudioAsset(nullptr, 0, 0, 0, duration) != 0)
            return nullptr;
        return plan;
    }
    for (uint32_t i = 0, n = numberOfClips(); i < n; ++i) {
        DVDClip* clip = getClip(i);
        if (!clip)
            continue;
        const uint64_t s = clip->getStartTime(), e = s + clip->getDurationForInterface();
        if (s >= end)
            break;
        auto* audio = dynamic_cast<DVDAudioAsset*>(clip->getAssetObject());
        DVDModelAssert(!clip->getAssetObject() || audio, kDVDStreamVirtualSource);
        if (!audio || e <= at)
            continue;
        const uint64_t place = std::max(std::max(s, at) - at, plan->getDuration());
        const uint64_t skip = minusOrZero(at, s);
        const uint64_t position = clip->getAssetOffset() + skip;
        const uint64_t take = std::min(std::min(end, e) - (s + skip), minusOrZero(audio->getAssetDuration(), position));
        if (take == 0)
            continue;
        _AudioAccessUnitDescriptor first, last;
        if (audio->getAudioAUDescAtScr(position, &first) != 0 ||
            audio->getAudioAUDescAtScr(position + minusOrZero(take, 2), &last) != 0)
            return nullptr;
        if (plan->appendDVDAudioAsset(audio, first.auID, last.auID, place, 0) != 0)
            return nullptr;
        if (e >= end)
            break;
    }
    const uint64_t total = minusOrZero(end, at);
    if (plan->getDuration() < total &&
        plan->appendDVDAudioAsset(nullptr, 0, 0, plan->getDuration(), total - plan->getDuration()) != 0)
        return nullptr;
    return plan;
}

namespace {
// The retry from before the end runs once per call chain, and build threads snap on their own.
thread_local bool t_retryingFromEnd = false;

// A still's snap points: start, end and the start of the transition it plays (its own or the
// one it follows), where the build puts the transition's first picture.
uint64_t snapInStill(const DVDClip& clip, uint64_t t, int snap, bool force, bool includeEnd, bool isLast)
{
    const uint64_t s = clip.getStartTime(), e = clip.getEndTime();
    const std::optional<uint64_t> ts = DVDPlayedSlideTransitionStart(&clip);
    const uint64_t pointAfter = ts && t <= *ts ? *ts : e;
    switch (snap) {
    case 1:
        if (!isLast) {
            if (force)
                return t < s ? s : pointAfter;
            return t == s ? s : pointAfter;
        }
        if (includeEnd)
            return t == s ? s : pointAfter;
        return s;
    case -1:
        return ts && *ts < s ? *ts : s;
    default: {
        uint64_t a = s, b = pointAfter;
        if (ts && t > *ts)
            a = *ts, b = e;
        const uint64_t da = t > a ? t - a : a - t, db = t > b ? t - b : b - t;
        return da < db ? a : b; // the later one on a tie
    }
    }
}
} // namespace

bool DVDStream::getMarkerAdjustedSCRWithTime(uint64_t* time, int snap, bool forceMove, bool includeClipEnd)
{
    if (!time || getType() != eST_VideoStream)
        return false;
    const uint64_t frame = frameTime();
    const int32_t k = getClipIndexAtTime(*time, DVDClipArray::kClipCovering);
    const DVDClip* clip = k >= 0 ? getClip(uint32_t(k)) : nullptr;
    // The H.264 and HDV kinds are carried over as they are: their GOPs are the movie's own. A movie
    // encoded already is encoded again by the build when its stream has no GOP at a chapter.
    const auto* movie = clip ? dynamic_cast<const DVDVimoVideoAsset*>(clip->getAssetObject()) : nullptr;
    if (!movie || typeid(*movie) != typeid(DVDVimoVideoAsset) || frame == 0)
        return getGOPAdjustedSCRWithTime(time, snap, forceMove, includeClipEnd);
    // Frames are counted in the movie's own time, so a clip that starts within the movie keeps them.
    const uint64_t start = clip->getStartTime(), offset = clip->getAssetOffset();
    const uint64_t entry = *time;
    const uint64_t assetTime = entry - start + offset;
    uint64_t n = assetTime / frame;
    const bool onFrame = assetTime % frame == 0;
    if (snap == 0 && !onFrame && assetTime % frame >= frame - frame / 2)
        ++n;
    else if (snap == 1 && (!onFrame || forceMove))
        ++n;
    else if (snap == -1 && onFrame && forceMove && n > 0)
        --n;
    uint64_t snapped = n * frame;
    snapped = snapped >= offset ? snapped - offset + start : start;
    const uint64_t end = clip->getEndTime();
    if (snapped > end || (snapped == end && !includeClipEnd && uint32_t(k) + 1 == numberOfClips()))
        snapped = snapped >= start + frame ? snapped - frame : start;
    *time = snapped;
    return *time != entry;
}

bool DVDStream::getGOPAdjustedSCRWithTime(uint64_t* time, int snap, bool forceMove, bool includeClipEnd)
{
    DVDModelAssert(time, kDVDStreamVirtualSource);
    if (!time || getType() != eST_VideoStream)
        return false;
    const uint64_t entry = *time;
    const uint64_t length = getLength();
    if (length == 0) {
        *time = 0;
        return entry != 0;
    }
    const uint64_t frame = frameTime();
    uint64_t t = *time;
    if (forceMove && snap == 1 && *time + frame < length)
        t = *time + frame;
    else if (forceMove && snap == -1 && *time >= frame)
        t = *time - frame;

    const int32_t k = getClipIndexAtTime(t, DVDClipArray::kClipCovering);
    if (k < 0) {
        const bool beyond = includeClipEnd ? t > length : t >= length;
        if (beyond && !t_retryingFromEnd) {
            t_retryingFromEnd = true;
            *time = length - std::min(length, kDVDTimeUnitsPerSecond / 2);
            getGOPAdjustedSCRWithTime(time, snap, forceMove);
            t_retryingFromEnd = false;
        }
        return *time != entry;
    }
    const DVDClip* clip = getClip(uint32_t(k));
    if (isStill(clip->getAssetObject())) {
        *time = snapInStill(*clip, *time, snap, forceMove, includeClipEnd, uint32_t(k) + 1 == numberOfClips());
        return *time != entry;
    }

    // Video: snapped in the stretch of the clip and its video neighbours.
    uint64_t from = clip->getStartTime(), to = clip->getEndTime();
    if (k > 0)
        if (const DVDClip* before = getClip(uint32_t(k - 1)); before && !isStill(before->getAssetObject()))
            from = before->getStartTime();
    if (uint32_t(k) + 1 < numberOfClips())
        if (const DVDClip* after = getClip(uint32_t(k + 1)); after && !isStill(after->getAssetObject()))
            to = after->getEndTime();
    auto plan = to > from ? planVirtualVideoStretch(nullptr, from, to - from, true) : nullptr;
    uint64_t relative = minusOrZero(*time, from);
    if (plan && plan->adjustSCRToGOP(&relative, snap, forceMove)) {
        *time = from + relative;
    } else {
        const bool toEnd = forceMove && snap == 1 ? (includeClipEnd || to < length) : (includeClipEnd && to == length);
        *time = toEnd ? to : entry;
    }
    return *time != entry;
}
