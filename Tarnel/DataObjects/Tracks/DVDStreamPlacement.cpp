// Placing clips in a stream: subtitle clips with the user's or the track's defaults and the
// button highlights, audio inserted under new video, the remaining edit validations and the
// constraints on a clip's start, and the angle compatibility of video streams.
#include "CoreUtils/VEZIColorInfo.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDChoiceListSources.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/DVDVirtualVideoAsset.h"
#include "DataObjects/Menus/DVDColorRecords.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "DataObjects/Tracks/DVDClipArray.h"
#include "DataObjects/Tracks/DVDMarker.h"
#include "DataObjects/Tracks/DVDMarkerArray.h"
#include "DataObjects/Tracks/DVDStream.h"
#include "DataObjects/Tracks/DVDSubtitleInfo.h"
#include "DataObjects/Tracks/DVDTrack.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

#include <algorithm>

namespace {
const char* const kDVDStreamPlacementSource = "DataObjects/DVDStream";
// A range list's answer for a time in no range.
constexpr uint32_t kNoRange = 0xFFFFFFF0u;
// An end at or above this marks a highlight range open to the end of the track.
constexpr uint64_t kOpenEnd = 0xFFFFFFFFFFFFFF01ull;
// The track's vertical subtitle alignment when it sets none.
constexpr int32_t kAlignmentNotSet = 3;

uint64_t minus(uint64_t a, uint64_t b)
{
    return a > b ? a - b : 0;
}

uint64_t dvdTimePerSecond(const DVDProject* project)
{
    const DVDDisk* disk = project ? project->getDisk() : nullptr;
    return disk && !disk->isNTSC() ? 27000000 : 27027000;
}
} // namespace

// ---- Subtitle clips ----

uint64_t DVDStream::defaultSubtitleLength() const
{
    const int32_t seconds = VEZIUserPreferences().getSubtitleDefaultLength();
    return uint64_t(seconds > 0 ? seconds : 5) * dvdTimePerSecond(getProject());
}

DVDClip* DVDStream::createClipWithSetSubtitleDefaults(bool setDefaults)
{
    DVDClipArray* folder = getClipFolder();
    if (!folder || !getProject())
        return nullptr;
    const DVDOID id = MethodsFromInterfaceLayer(*this).sendCreateChild(folder->getID());
    auto* clip = isValidOID(id) ? dynamic_cast<DVDClip*>(getProject()->getObjectPtr(id)) : nullptr;
    if (clip && setDefaults && getClassID() == eDVDSubtitleStream_CLASSID)
        _setSubtitleClipDefaults(clip, defaultSubtitleLength());
    return clip;
}

void DVDStream::addCreatedClip(DVDClip* clip)
{
    DVDClipArray* folder = getClipFolder();
    if (!clip || !folder)
        return;
    if (clip->getClassID() == eDVDSubtitleClip_CLASSID)
        _adaptToHighLight(clip, clip->getStartTime(), clip->getDurationForInterface());
    MethodsFromInterfaceLayer(*this).sendAddCreatedChild(clip->getID(), folder->getID());
}

DVDStream::SubtitlePlacement DVDStream::subtitlePlacement()
{
    SubtitlePlacement placement;
    DVDClipArray* folder = getClipFolder();
    DVDClipTrackP* track = folder ? folder->getTrack() : nullptr;
    if (!track || getClassID() != eDVDSubtitleStream_CLASSID)
        return placement;
    placement.frame = track->getFrameSize();
    placement.clips = folder->getRangeList();
    placement.highlights = track->getHighlightRangeList();
    placement.valid = placement.frame != 0;
    return placement;
}

DVDClip* DVDStream::createPlacedSubtitleClip(const SubtitlePlacement& placement, uint64_t start, uint64_t duration)
{
    DVDClipArray* folder = getClipFolder();
    DVDProject* project = getProject();
    if (!folder || !project)
        return nullptr;
    // A new clip starts at 0 with a length of 1 and is not in the folder's list yet, so its edits
    // check it as a drop on the folder's clips: the move to start with its length of 1, then the
    // new end, which must keep that start. Worked out here the same way, without the messages.
    auto plus = [](uint64_t a, uint64_t b) { return b > ~uint64_t(0) - a ? ~uint64_t(0) : a + b; };
    auto drop = [&](uint64_t& s, uint64_t& d) {
        return !placement.clips ||
               placement.clips->validate_dropAsset(s, d, 0, &s, &d, placement.highlights.get());
    };
    uint64_t s = start, d = 1;
    bool placed = placement.valid && drop(s, d) && d != 0;
    if (placed) {
        const uint64_t length = std::max(duration, placement.frame);
        const uint64_t end = std::max(plus(s, length), plus(s, placement.frame));
        if (end != plus(s, d)) {
            uint64_t p = s, newDuration = end > s ? end - s : 0;
            placed = newDuration != 0 && drop(p, newDuration) && p == s && newDuration != 0;
            d = newDuration;
        }
    }
    if (!placed) {
        // Refused or moved by a check: the edits themselves place it (and record why).
        DVDClip* clip = createClipWithSetSubtitleDefaults(false);
        if (clip) {
            clip->setStartTime(start);
            clip->setDurationForInterface(duration);
        }
        return clip;
    }
    // The folder's request 219 with the asset (none), start and length; it answers with the id.
    const DVDMessagePtr m = DVDMessage::createDVDMessage(eMESSAGE_CREATE_CHILD, getID(), folder->getID());
    m->appendUInt64Value(0);
    m->appendUInt64Value(s);
    m->appendUInt64Value(d);
    sendMessage(m.get());
    const DVDOID id = m->getCountValues() > 3 && m->getValueType(3) == eDATATYPE_UINT64 ? m->getUInt64Value(3) : 0;
    return isValidOID(id) ? dynamic_cast<DVDClip*>(project->getObjectPtr(id)) : nullptr;
}

void DVDStream::addCreatedSubtitleClips(const std::vector<DVDClip*>& clips)
{
    DVDClipArray* folder = getClipFolder();
    if (!folder)
        return;
    DVDClipTrackP* track = folder->getTrack();
    const DVDRangeListPtr highlights = track ? track->getHighlightRangeList() : nullptr;
    MethodsFromInterfaceLayer methods(*this);
    for (DVDClip* clip : clips) {
        if (!clip)
            continue;
        if (highlights && clip->getClassID() == eDVDSubtitleClip_CLASSID)
            _adaptToHighLight(clip, clip->getStartTime(), clip->getDurationForInterface(), *track, *highlights);
        methods.sendAddCreatedChild(clip->getID(), folder->getID());
    }
}

void DVDStream::_setSubtitleClipDefaults(DVDClip* clip, uint64_t duration)
{
    DVDModelAssert(clip && clip->getClassID() == eDVDSubtitleClip_CLASSID, kDVDStreamPlacementSource);
    auto* subtitle = dynamic_cast<DVDSubtitleClip*>(clip);
    if (!subtitle)
        return;
    const DVDTrack* track = nullptr;
    for (const Tarnelobject* p = clip->getParent(); p && !track; p = p->getParent())
        if (p->getClassID() == eDVDTrack_CLASSID)
            track = dynamic_cast<const DVDTrack*>(p);
    const VEZIUserPreferences preferences;

    clip->setDurationForInterface(duration);
    DVDSubtitleInfo* info = subtitle->getSubtitleProp();
    if (!info)
        return;
    info->setSubPropFadeIn(uint32_t(std::max(0, preferences.getSubtitleDefaultFadeInFrames())));
    info->setSubPropFadeOut(uint32_t(std::max(0, preferences.getSubtitleDefaultFadeOutFrames())));

    // The track's own normal colours, else the user's.
    VEZIColorInfo trackColors;
    uint8_t colorBytes[4] = {};
    if (track && track->getExtSubtitleNormalColorsWithColorInfo(&trackColors))
        std::copy(std::begin(trackColors.m_ColorInfo), std::end(trackColors.m_ColorInfo), colorBytes);
    else
        preferences.getSubtitleDefaultNormalColorInfo(colorBytes);
    const BColorInfo colors = DVDColorInfoFromBytes(colorBytes);
    info->setSubPropColorInfo(&colors);

    const QVariantMap trackAttributes = track ? track->getExtSubtitleTextAttributes() : QVariantMap();
    if (!trackAttributes.isEmpty()) {
        info->setSubPropTextAttributes(trackAttributes);
    } else {
        const VEZIFont font = preferences.getSubtitleDefaultFont();
        QFont qfont(font.name);
        if (font.pointSize > 0)
            qfont.setPointSizeF(font.pointSize);
        info->setSubPropNSFontWithoutScalingSize(qfont);
        info->setSubPropTextAlignment(preferences.getSubtitleDefaultHorizAlignment());
    }

    int32_t vertical = track ? track->getExtSubtitleVertAlignment() : kAlignmentNotSet;
    if (vertical == kAlignmentNotSet)
        vertical = preferences.getSubtitleDefaultVertAlignment();
    info->setSubPropVertTextAlignment(uint32_t(std::max(0, vertical)));

    int16_t x = 0, y = 0;
    const double px = track && track->getExtSubtitleXOffset(&x) ? x : preferences.getSubtitleDefaultXOffset();
    const double py = track && track->getExtSubtitleYOffset(&y) ? y : preferences.getSubtitleDefaultYOffset();
    info->setSubPropTextOffset(QPointF(px, py));
}

void DVDStream::_adaptToHighLight(DVDClip* clip, uint64_t start, uint64_t duration)
{
    const DVDClipArray* folder = getClipFolder();
    DVDClipTrackP* track = folder ? folder->getTrack() : nullptr;
    DVDRangeListPtr highlights = track ? track->getHighlightRangeList() : nullptr;
    if (!clip || !highlights)
        return;
    _adaptToHighLight(clip, start, duration, *track, *highlights);
}

void DVDStream::_adaptToHighLight(DVDClip* clip, uint64_t start, uint64_t duration, DVDClipTrackP& track,
                                  const DVDRangeList& highlights)
{
    uint64_t newStart = start, newDuration = duration;
    if (highlights.adjustIfInHighLight(start, duration, &newStart, &newDuration, true)) {
        if (newStart != start) {
            clip->setStartTime(newStart);
            start = newStart;
        }
        if (newDuration != duration) {
            clip->setDurationForInterface(newDuration);
            duration = newDuration;
        }
    }
    const uint32_t range = highlights.findRange(start + duration / 2);
    if (range >= kNoRange || highlights.endOfNthRange(range) < kOpenEnd)
        return;
    // The last area runs to the end of the track: so does the subtitle.
    const uint64_t length = track.getPrimaryStreamLength();
    if (length > start)
        clip->setDurationForInterface(length - start);
}

// ---- Audio under new video ----

DVDClip* DVDStream::insertAndOverwriteNewAudioClipAtWithAsset(DVDAsset* asset, uint64_t time, uint64_t duration,
                                                              uint64_t videoDuration)
{
    DVDModelAssert(getClassID() == eDVDAudioStream_CLASSID, kDVDStreamPlacementSource);
    DVDModelAssert(duration != 0, kDVDStreamPlacementSource);
    const DVDClipArray* folder = getClipFolder();
    const DVDClipTrackP* track = folder ? folder->getTrack() : nullptr;
    if (track && track->getPrimaryStreamLength() <= time + videoDuration) {
        // No picture follows the new video: the sound after it keeps step with nothing, and the new sound
        // takes the place of what lies under it (the sound of a movie whose picture was deleted).
        overwriteClipsBetween(time, time + duration);
        uint64_t start = time, length = duration;
        if (!validate_addClipWithUsingAsset(asset, time, duration, &start, &length))
            return nullptr;
        return newClipAtWithAsset(asset, start, length);
    }
    int32_t index = getClipIndexAtTime(time, DVDClipArray::kClipCovering);
    if (index < 0) {
        index = getClipIndexAtTime(time, DVDClipArray::kInsertionIndex);
    } else {
        uint64_t gapStart = 0, gapLength = 0;
        DVDRangeListPtr ranges = getRangeListOf();
        const bool gap = ranges && ranges->findGAP_Nearest(time, 0, &gapStart, &gapLength);
        if (gap && time < gapStart) {
            // The clip across the time ends there (as far as its own trim rules allow).
            DVDClip* across = getClip(uint32_t(index));
            across->trimEndWithNewEnd(time);
            if (across->getEndTime() > time)
                time = across->getEndTime();
            ++index;
        }
    }
    if (index >= 0) {
        for (int32_t i = int32_t(numberOfClips()) - 1; i >= index; --i)
            if (DVDClip* c = getClip(uint32_t(i)))
                c->moveWithNewStart(c->getStartTime() + videoDuration);
        if (DVDClip* next = getClip(uint32_t(index))) {
            if (time + videoDuration > next->getStartTime())
                next->trimStartWithNewStart(time + videoDuration);
            if (time + duration > next->getStartTime())
                duration = minus(next->getStartTime(), time);
        }
    }
    uint64_t start = time, length = duration;
    if (!validate_addClipWithUsingAsset(asset, time, duration, &start, &length))
        return nullptr;
    return newClipAtWithAsset(asset, start, length);
}

void DVDStream::overwriteClipsBetween(uint64_t start, uint64_t end)
{
    for (int32_t i = int32_t(numberOfClips()) - 1; i >= 0; --i) {
        DVDClip* c = getClip(uint32_t(i));
        if (!c || c->getEndTime() <= start || c->getStartTime() >= end)
            continue;
        if (c->getStartTime() >= start && c->getEndTime() <= end)
            deleteClip(c);
        else if (c->getStartTime() < start)
            c->trimEndWithNewEnd(start);
        else
            c->trimStartWithNewStart(end);
    }
}

int32_t DVDStream::getClipIndexAtTime(uint64_t time, int32_t searchAttrib, const DVDClip* excludedClip) const
{
    (void)searchAttrib;
    const DVDClipArray* folder = getClipFolder();
    return folder ? folder->getClipIndexAtTime(time, DVDOID(excludedClip ? excludedClip->getID() : 0)) : -1;
}

bool DVDStream::moveAudioClipFromIndex(uint32_t from, uint32_t to)
{
    DVDClipArray* folder = getClipFolder();
    if (from == to)
        return true;
    return folder && folder->moveClipFrom(from, to);
}

void DVDStream::updateClipPositionForClip(const DVDClip* clip)
{
    if (DVDClipArray* folder = getClipFolder(); folder && clip)
        folder->updateClipPosition(clip->getID());
}

DVDRangeListPtr DVDStream::getRangeListOf() const
{
    DVDClipArray* folder = getClipFolder();
    DVDRangeListPtr list = folder ? folder->getRangeList() : nullptr;
    return list ? DVDRangeList::createDVDRangeListWithDVDRangeList(list.get()) : nullptr;
}

// ---- Edit validation ----

void DVDStream::_adjustToGOPForClip(const DVDClip* clip, uint64_t* time)
{
    // Only video with GOPs snaps.
    const DVDAsset* asset = clip ? clip->getAssetObject() : nullptr;
    if (!time || !asset || asset->getAssetType() != DVDAsset::eASSETTYPE_VIDEO || !dynamic_cast<const DVDVideoAsset*>(asset))
        return;
    const uint64_t start = clip->getStartTime();
    uint64_t relative = minus(*time, start);
    if (const_cast<DVDClip*>(clip)->getGOPAdjustedSCRWithTime(&relative, 0, false))
        *time = start + relative;
}

void DVDStream::_adjustToPrimaryVideoGOPDVDTime(uint64_t* time)
{
    if (!time || !mainAngleOfTrack())
        return;
    if (const DVDClip* clip = getClipAtTime(*time))
        _adjustToGOPForClip(clip, time);
}

uint64_t DVDStream::validate_resizeDurationWithPos(uint32_t position, uint64_t duration)
{
    DVDClipArray* folder = getClipFolder();
    if (!folder)
        return duration;
    DVDRangeListPtr list = folder->getRangeList();
    const DVDClip* clip = getClip(position);
    if (folder->_getStreamType() == 4 || !clip)
        return list->validate_resizeDuration(position, duration);
    const uint64_t s = clip->getStartTime(), o = clip->getAssetOffset();
    uint64_t end = s + duration;
    _adjustToGOPForClip(clip, &end);
    duration = minus(end, s);
    if (const DVDAsset* asset = clip->getAssetObject())
        duration = std::min(duration, minus(asset->getDuration(), o));
    return list->validate_resizeDuration(position, duration);
}

bool DVDStream::validate_setValuesWithPos(uint32_t position, uint64_t start, uint64_t duration, uint64_t* newStart,
                                          uint64_t* newDuration)
{
    DVDClipArray* folder = getClipFolder();
    if (!folder)
        return false;
    DVDRangeListPtr list = folder->getRangeList();
    const DVDClip* clip = getClip(position);
    if (folder->_getStreamType() != 4 && clip) {
        _adjustToGOPForClip(clip, &start);
        if (const DVDAsset* asset = clip->getAssetObject())
            duration = std::min(duration, minus(asset->getDuration(), clip->getAssetOffset()));
    }
    return list->validate_setValues(position, start, duration, newStart, newDuration);
}

bool DVDStream::validate_moveWithPos(uint32_t position, uint64_t hotspotOffset, uint64_t to, uint64_t* newStart,
                                     uint64_t* newDuration)
{
    DVDClipArray* folder = getClipFolder();
    return folder && folder->getRangeList()->validate_move(position, hotspotOffset, to, newStart, newDuration);
}

bool DVDStream::validate_dropAssetWithTo(uint64_t time, DVDAsset* asset, uint64_t* newStart, uint64_t* newDuration)
{
    DVDClipArray* folder = getClipFolder();
    if (!folder)
        return false;
    const uint64_t duration = asset ? asset->getDuration() : 0;
    const int32_t format = asset ? asset->getAssetFormat() : 0;
    return folder->getRangeList()->validate_dropAsset(time, duration, format, newStart, newDuration);
}

// ---- Constraints on a clip's start ----

bool DVDStream::_isPrimaryVideoStreamView() const
{
    return getClassID() == eDVDVideoStream_CLASSID && mainAngleOfTrack() == this;
}

uint64_t DVDStream::constrainClipInWithMediaClip(DVDClip* clip, uint64_t time, bool enforceMinGOP)
{
    switch (getType()) {
    case eST_AudioStream:
    case eST_SubtitleStream:
        return time;
    default:
        return _constrainVideoClipInStream(clip, time, enforceMinGOP);
    }
}

uint64_t DVDStream::_constrainVideoClipInStream(DVDClip* clip, uint64_t time, bool enforceMinGOP)
{
    DVDModelAssert(getType() == eST_VideoStream, kDVDStreamPlacementSource);
    if (!_isPrimaryVideoStreamView() && !enforceMinGOP) {
        // Angles start at the track's chapters and cells.
        const auto* track = dynamic_cast<const DVDTrackP*>(getClipFolder() ? getClipFolder()->getTrack() : nullptr);
        const auto* markers = track ? dynamic_cast<const DVDMarkerArray*>(track->getMarkerFolder()) : nullptr;
        const uint32_t n = markers ? markers->numMarkers() : 0;
        int32_t m = -1;
        if (n) {
            const uint32_t exact = markers->findInsertPos(time, 0, n);
            if (exact < n && markers->getMarkerTimePosition(exact) == time)
                m = int32_t(exact);
            else
                m = markers->getMarkerIndexAtTime(time, DVDMarkerArray::kBefore);
        }
        if (m >= 0 && markers->markerAt(uint32_t(m))) {
            const uint64_t p = markers->getMarkerTimePosition(uint32_t(m));
            DVDClip* covering = getClipAtTime(p);
            if (!covering) {
                if (!clip)
                    time = p;
            } else if (covering == clip) {
                time = p;
            } else if (clip) {
                _adjustToPrimaryVideoGOPDVDTime(&time);
            } else {
                time = covering->getStartTime() + covering->getDurationForInterface();
            }
        }
    }
    return _constrainClipInStream(clip, time, enforceMinGOP);
}

uint64_t DVDStream::_constrainClipInStream(DVDClip* clip, uint64_t time, bool enforceMinGOP)
{
    uint64_t newStart = time, newDuration = 0;
    if (clip && enforceMinGOP) {
        return clip->validate_setValuesWithStart(time, clip->getClipDuration(), &newStart, &newDuration) ? newStart
                                                                                                        : time;
    }
    if (clip && clip->getStream() == this) {
        clip->validate_moveWithHotspotOffset(0, time, &newStart, &newDuration);
        return newStart;
    }
    return validate_addClipWithUsingAsset(clip ? clip->getAssetObject() : nullptr, time, 0, &newStart, &newDuration)
               ? newStart
               : time;
}

uint64_t DVDStream::constrainClipInWithMediaClipToStartTime(DVDClip* clip, uint64_t time, bool enforceMinGOP)
{
    const uint64_t t = constrainClipInWithMediaClip(clip, time, false);
    if (clip && enforceMinGOP)
        return clip->validate_resizeStartWithTo(t);
    return constrainClipInWithMediaClip(clip, t, enforceMinGOP);
}

// ---- Angles ----

bool DVDStream::isCompatibleWithAngleAsset(DVDVideoAsset* asset, uint64_t assetOffset, uint64_t at,
                                           uint64_t duration, bool allowGaps, uint64_t* lastValidSCRofAngle)
{
    DVDModelAssert(getType() == eST_VideoStream, kDVDStreamPlacementSource);
    auto own = createVirtualVideoAssetWithMainAngleStream(nullptr, at, duration, true, true);
    DVDModelAssert(own, kDVDStreamPlacementSource);
    DVDModelAssert(asset, kDVDStreamPlacementSource);
    if (!own || !asset)
        return false;
    // A duration of 0 stands for the rest of the stream.
    const uint64_t d = duration ? duration : own->getDuration();
    uint64_t last = 0;
    return own->isAngleCompatible(asset, 0, d, assetOffset, assetOffset + d, allowGaps,
                                  lastValidSCRofAngle ? lastValidSCRofAngle : &last) == 0;
}

bool DVDStream::isCompatibleToAngleStreamWithAngleStream(DVDStream* other, uint64_t at, uint64_t duration,
                                                         bool allowGaps, uint64_t* lastValidSCRofAngle)
{
    DVDModelAssert(getType() == eST_VideoStream, kDVDStreamPlacementSource);
    auto own = createVirtualVideoAssetWithMainAngleStream(nullptr, at, duration, true, true);
    DVDModelAssert(own, kDVDStreamPlacementSource);
    auto theirs = other ? other->createVirtualVideoAssetWithMainAngleStream(nullptr, at, duration, true, true) : nullptr;
    if (!own || !theirs)
        return false;
    const uint64_t d = duration ? duration : own->getDuration();
    uint64_t last = 0;
    return own->isAngleCompatible(theirs.get(), 0, d, 0, d, allowGaps,
                                  lastValidSCRofAngle ? lastValidSCRofAngle : &last) == 0;
}
