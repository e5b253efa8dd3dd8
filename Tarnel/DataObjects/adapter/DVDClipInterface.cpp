#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDObjectIDs.h"

#include "CoreUtils/ImageUtils/QAVImageRep.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDStandard/DVDStandard.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "DataObjects/Tracks/DVDSubtitleInfo.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDTransitionInterface.h"
#include "DataObjects/adapter/DVDVisualContentInterface.h"

#include <algorithm>

// The clip's own operations do the work; these only resolve ids and answer ids.

namespace {
const char* const kDVDClipInterfaceSource = "DVDClipInterface";

uint64_t notNegative(int64_t time)
{
    return time < 0 ? 0 : uint64_t(time);
}
} // namespace

#define CLIP_OR(id, fallback)                                                                                          \
    DVDClip* c = clipObj(id);                                                                                          \
    if (!c)                                                                                                            \
        return fallback;

DVDClip* DVDClipInterface::clipObj(DVDOID clip) const
{
    return objectOfClass<DVDClip>(clip, "clipObj");
}

// ==== Placement and asset ====

uint64_t DVDClipInterface::getClipSize(DVDOID clip) const
{
    CLIP_OR(clip, 0);
    return c->getSizeForInterface();
}

int32_t DVDClipInterface::getClipType(DVDOID clip) const
{
    CLIP_OR(clip, 0);
    return c->getType();
}

uint64_t DVDClipInterface::getClipStartTime(DVDOID clip) const
{
    CLIP_OR(clip, 0);
    return c->getStartTime();
}

void DVDClipInterface::setClipStartTime(DVDOID clip, uint64_t startTime)
{
    CLIP_OR(clip, );
    c->moveWithNewStart(startTime);
}

uint64_t DVDClipInterface::getClipEndTime(DVDOID clip) const
{
    CLIP_OR(clip, 0);
    return c->getEndTime();
}

void DVDClipInterface::setClipEndTime(DVDOID, uint64_t) {}

uint64_t DVDClipInterface::getClipDuration(DVDOID clip) const
{
    CLIP_OR(clip, 0);
    return c->getDurationForInterface();
}

void DVDClipInterface::setClipDuration(DVDOID clip, uint64_t duration)
{
    CLIP_OR(clip, );
    c->setDurationForInterface(duration);
}

uint64_t DVDClipInterface::getClipAssetOffset(DVDOID clip) const
{
    CLIP_OR(clip, 0);
    return c->getAssetOffset();
}

void DVDClipInterface::setClipAssetOffset(DVDOID, uint64_t) {}

DVDOID DVDClipInterface::getClipAssetID(DVDOID clip) const
{
    CLIP_OR(clip, 0);
    return c->getActualAsset();
}

void DVDClipInterface::setClipAssetID(DVDOID clip, DVDOID assetID)
{
    CLIP_OR(clip, );
    c->setAsset(dynamic_cast<DVDAsset*>(getDataObject(assetID)));
}

DVDOID DVDClipInterface::getClipSubtitlePropID(DVDOID clip) const
{
    CLIP_OR(clip, 0);
    const auto* subtitle = dynamic_cast<const DVDSubtitleClip*>(c);
    return subtitle ? idOf(subtitle->getSubtitleProp()) : 0;
}

DVDOID DVDClipInterface::getClipParentMarker(DVDOID clip) const
{
    CLIP_OR(clip, 0);
    return idOf(c->getParentMarker());
}

uint64_t DVDClipInterface::getClipAssetDuration(DVDOID clip) const
{
    CLIP_OR(clip, 0);
    return c->getAssetDuration();
}

uint64_t DVDClipInterface::getClipExpansionDuration(DVDOID clip) const
{
    CLIP_OR(clip, 0);
    return c->getExpansionDuration();
}

uint64_t DVDClipInterface::getClipAssetStartGopID(DVDOID clip) const
{
    CLIP_OR(clip, 0);
    return c->getAssetStartGop();
}

uint64_t DVDClipInterface::getClipAssetEndGopID(DVDOID clip) const
{
    CLIP_OR(clip, 0);
    return c->getAssetEndGop();
}

uint64_t DVDClipInterface::getClipAssetAdjustedEndGopID(DVDOID clip) const
{
    CLIP_OR(clip, 0);
    return c->getAssetAdjustedEndGop();
}

uint64_t DVDClipInterface::minDurationForMediaClip(DVDOID clip) const
{
    CLIP_OR(clip, 0);
    return c->minDurationForMedia();
}

uint64_t DVDClipInterface::maxDurationForMediaClip(DVDOID clip) const
{
    CLIP_OR(clip, 0);
    return c->maxDurationForMedia();
}

// ==== GOP snapping ====

bool DVDClipInterface::getClipGOPAdjustedSCR(DVDOID clip, uint64_t* time, int32_t snap, bool forceMove) const
{
    CLIP_OR(clip, false);
    return time && c->getGOPAdjustedSCRWithTime(time, snap, forceMove);
}

bool DVDClipInterface::getClipGOPAdjustedSCRForPan(DVDOID clip, uint64_t* time, int32_t snap, bool forceMove,
                                                   bool forPan) const
{
    CLIP_OR(clip, false);
    return time && c->getGOPAdjustedSCRForPan(time, snap, forceMove, forPan);
}

bool DVDClipInterface::getClipGOPAdjustedSCRIncludeEndSCR(DVDOID clip, uint64_t* time, int32_t snap, bool forceMove,
                                                          bool includeEndSCR) const
{
    CLIP_OR(clip, false);
    return time && c->getGOPAdjustedSCRIncludeEndSCR(time, snap, forceMove, includeEndSCR);
}

bool DVDClipInterface::getClipGOPAdjustedSCRWithResize(DVDOID clip, uint64_t* time, int32_t snap, bool forceMove,
                                                       bool forResize) const
{
    CLIP_OR(clip, false);
    return time && c->getGOPAdjustedSCRWithResizeWithTime(time, snap, forceMove, forResize);
}

// ==== Copies ====

DVDOID DVDClipInterface::duplicateClip(DVDOID clip, uint64_t newStart)
{
    CLIP_OR(clip, 0);
    return idOf(c->duplicateWithNewStart(newStart));
}

DVDOID DVDClipInterface::duplicateClipIntoStream(DVDOID clip, DVDOID intoStream)
{
    CLIP_OR(clip, 0);
    return idOf(c->duplicateIntoStream(getDataObject(intoStream)));
}

DVDOID DVDClipInterface::duplicateClipIntoStream(DVDOID clip, DVDOID intoStream, uint64_t newStart)
{
    CLIP_OR(clip, 0);
    return idOf(c->duplicateIntoStream(getDataObject(intoStream), newStart));
}

// ==== Edits ====

void DVDClipInterface::trimClipStart(DVDOID clip, int64_t newStart, bool preserveOffset)
{
    CLIP_OR(clip, );
    c->trimStartWithNewStart(notNegative(newStart), preserveOffset);
}

void DVDClipInterface::trimClipStart(DVDOID clip, int64_t newStart)
{
    CLIP_OR(clip, );
    c->trimStartWithNewStart(notNegative(newStart));
}

void DVDClipInterface::trimClipEnd(DVDOID clip, uint64_t newEnd, bool preserveOffset)
{
    CLIP_OR(clip, );
    c->trimEndWithNewEnd(newEnd, preserveOffset);
}

void DVDClipInterface::trimClipEnd(DVDOID clip, uint64_t newEnd)
{
    CLIP_OR(clip, );
    c->trimEndWithNewEnd(newEnd);
}

void DVDClipInterface::moveClip(DVDOID clip, uint64_t newStart)
{
    CLIP_OR(clip, );
    c->moveWithNewStart(newStart);
}

void DVDClipInterface::moveClip(DVDOID clip, uint64_t hotSpot, uint64_t hotSpotOffset)
{
    CLIP_OR(clip, );
    c->moveWithHotSpot(hotSpot, hotSpotOffset);
}

void DVDClipInterface::panClip(DVDOID clip, uint64_t newOffset)
{
    CLIP_OR(clip, );
    c->panWithNewOffset(newOffset);
}

void DVDClipInterface::setAllClipValues(DVDOID clip, uint64_t newStart, uint64_t newOffset, uint64_t newDuration)
{
    CLIP_OR(clip, );
    c->setAllValuesWithNewStart(newStart, newOffset, newDuration);
}

// ==== Slide transition ====

DVDOID DVDClipInterface::getSlideTransitionID(DVDOID clip) const
{
    CLIP_OR(clip, 0);
    return idOf(c->getSlideTransition());
}

uint64_t DVDClipInterface::getSlideTransitionMode(DVDOID clip) const
{
    CLIP_OR(clip, 0);
    return c->getSlideTransitionMode();
}

void DVDClipInterface::setSlideTransitionMode(DVDOID clip, uint64_t mode)
{
    CLIP_OR(clip, );
    c->setSlideTransitionMode(mode);
}

bool DVDClipInterface::clipHasTransition(DVDOID clip) const
{
    CLIP_OR(clip, false);
    return c->clipHasTransition();
}

// ==== Validation ====

uint64_t DVDClipInterface::validate_setDurationForClip(DVDOID clip, uint64_t duration) const
{
    CLIP_OR(clip, 0);
    return c->validate_setDurationFor(duration);
}

int64_t DVDClipInterface::validate_resizeStart(DVDOID clip, int64_t to) const
{
    CLIP_OR(clip, 0);
    return int64_t(c->validate_resizeStartWithTo(notNegative(to)));
}

uint64_t DVDClipInterface::validate_resizeEnd(DVDOID clip, uint64_t to) const
{
    CLIP_OR(clip, 0);
    return c->validate_resizeEndWithTo(to);
}

uint64_t DVDClipInterface::validate_resizeDuration(DVDOID clip, uint64_t to) const
{
    CLIP_OR(clip, 0);
    return c->validate_resizeDurationWithTo(to);
}

bool DVDClipInterface::validate_move(DVDOID clip, uint64_t hotspotOffset, uint64_t to, uint64_t* newStart,
                                     uint64_t* newDuration) const
{
    CLIP_OR(clip, false);
    uint64_t start = 0, duration = 0;
    const bool ok = c->validate_moveWithHotspotOffset(hotspotOffset, to, &start, &duration);
    if (newStart)
        *newStart = start;
    if (newDuration)
        *newDuration = duration;
    return ok;
}

bool DVDClipInterface::validate_setValues(DVDOID clip, uint64_t start, uint64_t duration, uint64_t* newStart,
                                          uint64_t* newDuration) const
{
    CLIP_OR(clip, false);
    uint64_t s = 0, d = 0;
    const bool ok = c->validate_setValuesWithStart(start, duration, &s, &d);
    if (newStart)
        *newStart = s;
    if (newDuration)
        *newDuration = d;
    return ok;
}

// ==== Clip utility ====

uint64_t DVDClipInterface::minDurationForVideoClip() const
{
    return getDVDMinVOBUTime();
}

uint64_t DVDClipInterface::minDurationForVideoClips(const std::vector<DVDOID>& clips) const
{
    uint64_t longest = 0;
    for (DVDOID clip : clips)
        longest = std::max(longest, minDurationForMediaClip(clip));
    return longest;
}

DVDClipInterface::ImagePtr DVDClipInterface::getClipThumbnail(DVDOID clip, uint64_t at, QSizeF size) const
{
    return getClipThumbnail(clip, at, size, false, false);
}

DVDClipInterface::ImagePtr DVDClipInterface::getClipThumbnail(DVDOID clip, uint64_t at, QSizeF size,
                                                              bool displayField, bool canProcessAsynch) const
{
    const DVDOID asset = getClipAssetID(clip);
    if (clipHasTransition(clip)) {
        const DVDTransitionInterface transitions(client());
        const DVDOID transition = getSlideTransitionID(clip);
        if (isValidOID(transition) && transitions.isActualTransitionActive(transition)) {
            const uint64_t duration = getClipDuration(clip);
            const uint64_t length = transitions.getActualEffectiveTransitionDuration(transition);
            const uint64_t boundary = duration > length ? duration - length : 0;
            if (at > boundary)
                return transitions.getTransitionThumbnail(transition, uint8_t(getCurrentLanguageIndex()),
                                                          at - boundary, size, true);
        }
    }
    const DVDAssetInterface assets(client());
    if (assets.getAssetType(asset) == DVDAsset::eASSETTYPE_PICTURE)
        return getSlidePicture(clip, asset, size, canProcessAsynch);
    const ImagePtr frame =
        assets.getAssetThumbnail(asset, at + getClipAssetOffset(clip), displayField, size, true);
    if (!frame)
        return nullptr;
    return QAVImageRepExtensions::resizedImageWithQAVImageRepWithSize(*frame, size, QColor(Qt::black));
}

DVDClipInterface::ImagePtr DVDClipInterface::getSlidePicture(DVDOID inside, DVDOID picture, QSizeF size,
                                                             bool canProcessAsynch) const
{
    const DVDVisualContentInterface visuals(client());
    const DVDOID visual = visuals.visualObjectIDFor(inside);
    DVDResolutionSpecPtr frame;
    bool aspect = false;
    if (isValidOID(visual)) {
        frame = visuals.getResolutionSpec(visual);
        aspect = visuals.getAspectRatio(visual) != 0;
    } else {
        frame = visuals.getDefaultResolutionSpec();
    }
    DVDModelAssert(frame, kDVDClipInterfaceSource);
    const bool squarePixels = !frame || size != QSizeF(frame->width(), frame->height());
    const auto background = VEZIUserPreferences().getSlideShowDefaultBackgroundColor();
    const QColor color = background ? QColor::fromRgbF(float(background->red), float(background->green),
                                                       float(background->blue), float(background->alpha))
                                    : QColor(Qt::black);
    return DVDAssetInterface(client()).getPictureAssetScaleImage(picture, size, color, squarePixels, aspect, frame.get(),
                                                                 canProcessAsynch);
}
