// Clips by id, for the track and slideshow editors, the inspectors, the previews and the compilers:
// placement, the asset under the clip, its GOPs, copies, the validated edits (trims, moves, pans,
// set-all: messages 1431-1435 that the clip sends to itself, so each is one undo step), the slide
// transition, and the clip utility: minimum durations and thumbnails composed from the disc,
// transition, asset and view adapters.
//
//   DVDClipInterface clips(*project);
//   clips.trimClipEnd(clipID, 10 * clips.getDVDTimePerSecond());
//   const auto picture = clips.getClipThumbnail(clipID, 0, QSizeF(160, 120));
//
// A first id that names no clip answers 0, false or none and changes nothing; an object of another
// class is reported as a failed assertion first. Other ids are resolved without a class check.
// Objects are answered by their ids (0 for none). Main thread only.
#pragma once

#include "DataObjects/adapter/DVDDiskInterface.h"

#include <QSizeF>
#include <vector>

class DVDClip;
namespace Platform {
class Image;
}

class DVDClipInterface : public DVDDiskInterface {
public:
    using DVDDiskInterface::DVDDiskInterface;
    using ImagePtr = std::shared_ptr<Platform::Image>;

    // ==== Placement and asset ====
    uint64_t getClipSize(DVDOID clip) const;
    // 0 video, 1 audio, 2 subtitle (by the clip's stream).
    int32_t getClipType(DVDOID clip) const;
    uint64_t getClipStartTime(DVDOID clip) const;
    // A move to the new start (hot-spot offset 0).
    void setClipStartTime(DVDOID clip, uint64_t startTime);
    uint64_t getClipEndTime(DVDOID clip) const;
    // Does nothing: the end changes through trimClipEnd.
    void setClipEndTime(DVDOID clip, uint64_t endTime);
    uint64_t getClipDuration(DVDOID clip) const;
    void setClipDuration(DVDOID clip, uint64_t duration);
    uint64_t getClipAssetOffset(DVDOID clip) const;
    // Does nothing: the offset changes through panClip.
    void setClipAssetOffset(DVDOID clip, uint64_t offset);
    DVDOID getClipAssetID(DVDOID clip) const;
    void setClipAssetID(DVDOID clip, DVDOID assetID);
    // The "SubtitleClipInfo" of a subtitle clip; 0 for other clips.
    DVDOID getClipSubtitlePropID(DVDOID clip) const;
    DVDOID getClipParentMarker(DVDOID clip) const;
    uint64_t getClipAssetDuration(DVDOID clip) const;
    uint64_t getClipExpansionDuration(DVDOID clip) const;
    uint64_t getClipAssetStartGopID(DVDOID clip) const;
    uint64_t getClipAssetEndGopID(DVDOID clip) const;
    uint64_t getClipAssetAdjustedEndGopID(DVDOID clip) const;
    uint64_t minDurationForMediaClip(DVDOID clip) const;
    uint64_t maxDurationForMediaClip(DVDOID clip) const;

    // ==== GOP snapping (the time in place; true when it changed) ====
    bool getClipGOPAdjustedSCR(DVDOID clip, uint64_t* time, int32_t snap, bool forceMove) const;
    bool getClipGOPAdjustedSCRForPan(DVDOID clip, uint64_t* time, int32_t snap, bool forceMove, bool forPan) const;
    bool getClipGOPAdjustedSCRIncludeEndSCR(DVDOID clip, uint64_t* time, int32_t snap, bool forceMove,
                                            bool includeEndSCR) const;
    bool getClipGOPAdjustedSCRWithResize(DVDOID clip, uint64_t* time, int32_t snap, bool forceMove,
                                         bool forResize) const;

    // ==== Copies (the new clip's id; 0 when none was made) ====
    DVDOID duplicateClip(DVDOID clip, uint64_t newStart);
    DVDOID duplicateClipIntoStream(DVDOID clip, DVDOID intoStream);
    DVDOID duplicateClipIntoStream(DVDOID clip, DVDOID intoStream, uint64_t newStart);

    // ==== Edits (each a message to the clip) ====
    void trimClipStart(DVDOID clip, int64_t newStart, bool preserveOffset);
    void trimClipStart(DVDOID clip, int64_t newStart);
    void trimClipEnd(DVDOID clip, uint64_t newEnd, bool preserveOffset);
    void trimClipEnd(DVDOID clip, uint64_t newEnd);
    void moveClip(DVDOID clip, uint64_t newStart);
    void moveClip(DVDOID clip, uint64_t hotSpot, uint64_t hotSpotOffset);
    void panClip(DVDOID clip, uint64_t newOffset);
    void setAllClipValues(DVDOID clip, uint64_t newStart, uint64_t newOffset, uint64_t newDuration);

    // ==== Slide transition ====
    DVDOID getSlideTransitionID(DVDOID clip) const;
    uint64_t getSlideTransitionMode(DVDOID clip) const;
    void setSlideTransitionMode(DVDOID clip, uint64_t mode);
    bool clipHasTransition(DVDOID clip) const;

    // ==== Validation (nothing changes) ====
    uint64_t validate_setDurationForClip(DVDOID clip, uint64_t duration) const;
    int64_t validate_resizeStart(DVDOID clip, int64_t to) const;
    uint64_t validate_resizeEnd(DVDOID clip, uint64_t to) const;
    uint64_t validate_resizeDuration(DVDOID clip, uint64_t to) const;
    bool validate_move(DVDOID clip, uint64_t hotspotOffset, uint64_t to, uint64_t* newStart,
                       uint64_t* newDuration) const;
    bool validate_setValues(DVDOID clip, uint64_t start, uint64_t duration, uint64_t* newStart,
                            uint64_t* newDuration) const;

    // ==== Clip utility ====
    // The disc's minimum VOBU time.
    uint64_t minDurationForVideoClip() const;
    // The largest minDurationForMediaClip of the clips; 0 for none.
    uint64_t minDurationForVideoClips(const std::vector<DVDOID>& clips) const;
    ImagePtr getClipThumbnail(DVDOID clip, uint64_t at, QSizeF size) const;
    // The picture at a time relative to the clip's start: the frame of its active transition when
    // the time lies after the clip's end minus the transition, a picture asset scaled onto the
    // slideshow background, else the asset's frame at the time plus the clip's offset on black.
    ImagePtr getClipThumbnail(DVDOID clip, uint64_t at, QSizeF size, bool displayField, bool canProcessAsynch) const;
    // The picture asset as a slide of the track or slideshow that holds `inside` (a clip, the track
    // or the slideshow) shows it at the size: fitted at its own shape for the track's display shape
    // and pixel shape onto the slideshow background, as the still the build encodes.
    ImagePtr getSlidePicture(DVDOID inside, DVDOID picture, QSizeF size, bool canProcessAsynch) const;

protected:
    DVDClip* clipObj(DVDOID clip) const;
};
