// The track adapter's markers, stories, angles, content building and slideshow operations.
#include "DataObjects/adapter/DVDTrackInterface.h"

#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDVirtualAudioAsset.h"
#include "DataObjects/DVDVirtualVideoAsset.h"
#include "DataObjects/Tools/DVDRangeList.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "DataObjects/Tracks/DVDMarker.h"
#include "DataObjects/Tracks/DVDStory.h"
#include "DataObjects/Tracks/DVDStream.h"
#include "DataObjects/adapter/DVDTrackInterfacePrivate.h"

namespace {
constexpr uint32_t kChapterAndCell = 3;
} // namespace

// ==== Markers ====

DVDOID DVDTrackInterface::getMarkerFolderID(DVDOID track) const
{
    TRACK_OR(track, 0);
    return idOf(t->getMarkerFolderForInterface());
}

DVDOID DVDTrackInterface::newTrackMarkerAt(DVDOID track, uint64_t time)
{
    return newTrackMarkerAt(track, time, kChapterAndCell);
}

DVDOID DVDTrackInterface::newTrackMarkerAt(DVDOID track, uint64_t time, uint32_t typeBits)
{
    TRACK_OR(track, 0);
    return idOf(t->newMarkerAtWithTime(time, typeBits));
}

bool DVDTrackInterface::deleteTrackMarker(DVDOID track, DVDOID markerID)
{
    TRACK_OR(track, false);
    return t->deleteMarker(markerOf(markerID));
}

void DVDTrackInterface::deleteAllTrackMarkers(DVDOID track, bool exceptMarker0)
{
    TRACK_OR(track, );
    t->deleteAllMarkersExceptMarker0(exceptMarker0);
}

void DVDTrackInterface::deleteCellMarkerArray(DVDOID track, const std::vector<DVDOID>& array)
{
    TRACK_OR(track, );
    t->deleteCellMarkerArray(array);
}

void DVDTrackInterface::deleteAllTrackCellMarkers(DVDOID track)
{
    TRACK_OR(track, );
    t->deleteAllCellMarkers();
}

uint32_t DVDTrackInterface::getNumTrackMarkers(DVDOID track) const
{
    TRACK_OR(track, 0);
    return t->getNumMarkers();
}

uint32_t DVDTrackInterface::getNumTrackChapters(DVDOID track) const
{
    TRACK_OR(track, 0);
    return t->getNumChapters();
}

uint32_t DVDTrackInterface::getNumTrackCells(DVDOID track) const
{
    TRACK_OR(track, 0);
    return t->getNumCells();
}

DVDOID DVDTrackInterface::getTrackMarkerID(DVDOID track, uint32_t marker) const
{
    TRACK_OR(track, 0);
    return idOf(t->getMarker(marker));
}

int32_t DVDTrackInterface::getTrackMarkerIndex(DVDOID track, DVDOID marker) const
{
    TRACK_OR(track, 0);
    return t->getMarkerIndex(getDataObject(marker));
}

int32_t DVDTrackInterface::getTrackChapterIndex(DVDOID track, DVDOID marker) const
{
    TRACK_OR(track, 0);
    return t->getChapterIndexWithMarker(markerOf(marker));
}

int32_t DVDTrackInterface::getTrackCellIndex(DVDOID track, DVDOID marker) const
{
    TRACK_OR(track, 0);
    return t->getCellIndexWithMarker(markerOf(marker));
}

DVDOID DVDTrackInterface::getTrackChapterID(DVDOID track, int32_t chapterIndex) const
{
    TRACK_OR(track, 0);
    return idOf(t->getChapterWithChapterIndex(chapterIndex));
}

DVDOID DVDTrackInterface::getTrackCellID(DVDOID track, int32_t cellIndex) const
{
    TRACK_OR(track, 0);
    return idOf(t->getCellWithCellIndex(cellIndex));
}

std::vector<DVDOID> DVDTrackInterface::getTrackMarkerArray(DVDOID track) const
{
    TRACK_OR(track, {});
    return t->getMarkerArray();
}

std::vector<DVDOID> DVDTrackInterface::getTrackChapterMarkerArray(DVDOID track) const
{
    TRACK_OR(track, {});
    return t->getChapterMarkerArray();
}

std::vector<DVDOID> DVDTrackInterface::getTrackCellMarkerArray(DVDOID track) const
{
    TRACK_OR(track, {});
    return t->getCellMarkerArray();
}

std::vector<DVDOID> DVDTrackInterface::getTrackCellMarkerArray(DVDOID track, bool omitChapters) const
{
    TRACK_OR(track, {});
    return t->getCellMarkerArrayWithOmitChapters(omitChapters);
}

int32_t DVDTrackInterface::getTrackMarkerIndexAtTime(DVDOID track, uint64_t time, int32_t searchAttrib) const
{
    TRACK_OR(track, 0);
    return t->getMarkerIndexAtTime(time, searchAttrib);
}

int32_t DVDTrackInterface::getTrackMarkerIndexAtExactTime(DVDOID track, uint64_t time) const
{
    TRACK_OR(track, 0);
    return t->getMarkerIndexAtExactTime(time);
}

int32_t DVDTrackInterface::getTrackChapterIndexAtTime(DVDOID track, uint64_t time) const
{
    TRACK_OR(track, 0);
    return t->getChapterIndexAtTime(time);
}

int32_t DVDTrackInterface::adjacentTrackChapter(DVDOID track, uint64_t atTime, bool direction) const
{
    TRACK_OR(track, 0);
    return t->adjacentChapterAtTime(atTime, direction);
}

DVDOID DVDTrackInterface::getTrackMarkerAtExactTime(DVDOID track, uint64_t time, bool createIfNeeded)
{
    return getTrackMarkerAtExactTime(track, time, createIfNeeded, kChapterAndCell);
}

DVDOID DVDTrackInterface::getTrackMarkerAtExactTime(DVDOID track, uint64_t time, bool createIfNeeded,
                                                    uint32_t createType)
{
    TRACK_OR(track, 0);
    return idOf(t->getMarkerAtExactTime(time, createIfNeeded, createType));
}

int32_t DVDTrackInterface::previousMarkerIndexForTrack(DVDOID track, uint64_t beforeTime) const
{
    TRACK_OR(track, 0);
    return t->previousMarkerIndexForBeforeTime(beforeTime);
}

int32_t DVDTrackInterface::nextMarkerIndexForTrack(DVDOID track, uint64_t afterTime) const
{
    TRACK_OR(track, 0);
    return t->nextMarkerIndexForAfterTime(afterTime);
}

DVDOID DVDTrackInterface::previousMarkerForTrack(DVDOID track, uint64_t beforeTime) const
{
    TRACK_OR(track, 0);
    return idOf(t->previousMarkerForBeforeTime(beforeTime));
}

DVDOID DVDTrackInterface::nextMarkerForTrack(DVDOID track, uint64_t afterTime) const
{
    TRACK_OR(track, 0);
    return idOf(t->nextMarkerForAfterTime(afterTime));
}

bool DVDTrackInterface::markerForTrack(DVDOID track, DVDOID ignoring, uint64_t existsAtTime) const
{
    TRACK_OR(track, false);
    return t->markerForWithIgnoring(markerOf(ignoring), existsAtTime);
}

uint64_t DVDTrackInterface::validate_Marker(DVDOID track, DVDOID marker, uint64_t atTime)
{
    TRACK_OR(track, 0);
    return t->validate_Marker(markerOf(marker), atTime);
}

void DVDTrackInterface::revalidateTrackMarkers(DVDOID track, uint64_t afterTime)
{
    TRACK_OR(track, );
    t->revalidateMarkersAfterTime(afterTime);
}

void DVDTrackInterface::revalidateTransitionMarkerForClip(DVDOID track, DVDOID clip)
{
    TRACK_OR(track, );
    t->revalidateTransitionMarkerForClip(clipOf(clip));
}

void DVDTrackInterface::revalidateTransitionMarkersForTrack(DVDOID track)
{
    TRACK_OR(track, );
    t->revalidateTransitionMarkers();
}

void DVDTrackInterface::updateStartTimeInSlideshow(DVDOID track, DVDOID forMarkerID)
{
    TRACK_OR(track, );
    t->updateStartTimeInSlideshowForMarker(markerOf(forMarkerID));
}

DVDOID DVDTrackInterface::GetTrackMarkerClipAssetIDAndOffset(DVDOID track, DVDOID markerID, uint64_t* offset) const
{
    TRACK_OR(track, 0);
    return idOf(t->GetMarkerClipAssetIDAndOffsetWithMarker(markerOf(markerID), offset));
}

std::shared_ptr<DVDRangeList> DVDTrackInterface::getHighLightRangeList(DVDOID track) const
{
    TRACK_OR(track, nullptr);
    return t->getHighLightRangeList();
}

std::shared_ptr<DVDRangeList> DVDTrackInterface::getAllMarkerRangeList(DVDOID track) const
{
    TRACK_OR(track, nullptr);
    return t->getAllMarkerRangeList();
}

uint64_t DVDTrackInterface::getPreviousPOI(DVDOID track, uint64_t atSCR, bool incl) const
{
    TRACK_OR(track, 0);
    return t->getPreviousPOIAtSCR(atSCR, incl);
}

uint64_t DVDTrackInterface::getNextPOI(DVDOID track, uint64_t atSCR, bool incl) const
{
    TRACK_OR(track, 0);
    return t->getNextPOIAtSCR(atSCR, incl);
}

uint64_t DVDTrackInterface::getNearestPOI(DVDOID track, uint64_t atSCR, bool incl) const
{
    TRACK_OR(track, 0);
    return t->getNearestPOIAtSCR(atSCR, incl);
}

// ==== Stories and angles ====

DVDOID DVDTrackInterface::newTrackStory(DVDOID track)
{
    TRACK_OR(track, 0);
    return idOf(t->newStory());
}

bool DVDTrackInterface::deleteTrackStory(DVDOID track, DVDOID story)
{
    TRACK_OR(track, false);
    return t->deleteStory(getDataObject(story));
}

DVDOID DVDTrackInterface::getStoryFolderID(DVDOID track) const
{
    TRACK_OR(track, 0);
    return idOf(t->getStoryFolderForInterface());
}

uint32_t DVDTrackInterface::getNumTrackStories(DVDOID track) const
{
    TRACK_OR(track, 0);
    return t->getNumStories();
}

DVDOID DVDTrackInterface::getTrackStoryID(DVDOID track, uint32_t story) const
{
    TRACK_OR(track, 0);
    return idOf(t->getStory(story));
}

int32_t DVDTrackInterface::getTrackStoryIndex(DVDOID track, DVDOID story) const
{
    TRACK_OR(track, 0);
    return t->getStoryIndex(getDataObject(story));
}

int32_t DVDTrackInterface::CheckTrackAngleIntegrity(DVDOID track) const
{
    TRACK_OR(track, 0);
    return t->CheckAngleIntegrity();
}

bool DVDTrackInterface::isMixedAngle(DVDOID track) const
{
    TRACK_OR(track, false);
    return t->IsMixedAngle();
}

bool DVDTrackInterface::isContinuousAngle(DVDOID track) const
{
    TRACK_OR(track, false);
    return t->IsContinuousAngle();
}

// ==== Building content ====

DVDOID DVDTrackInterface::PopulateTrackWithVideoAsset(DVDOID track, DVDOID videoAssetID, bool clearStream,
                                                      bool importMarkers)
{
    TRACK_OR(track, 0);
    return idOf(t->PopulateWithVideoAsset(assetOf(videoAssetID), clearStream, importMarkers));
}

void DVDTrackInterface::addEmbeddedMarkersForClip(DVDOID track, DVDOID clip)
{
    TRACK_OR(track, );
    t->addEmbeddedMarkersForClip(clipOf(clip));
}

std::shared_ptr<DVDVirtualVideoAsset> DVDTrackInterface::createTrackVirtualVideoAsset(DVDOID track, DVDOID streamID,
                                                                                     bool fillGapsWithMainAngle,
                                                                                     uint64_t at, uint64_t duration,
                                                                                     bool includeVimoVideo)
{
    TRACK_OR(track, nullptr);
    return t->createVirtualVideoAssetWithStream(streamOf(streamID), fillGapsWithMainAngle, at, duration,
                                                includeVimoVideo);
}

std::shared_ptr<DVDVirtualAudioAsset> DVDTrackInterface::createTrackVirtualAudioAsset(DVDOID track, DVDOID streamID,
                                                                                     uint64_t at, uint64_t duration)
{
    TRACK_OR(track, nullptr);
    return t->createVirtualAudioAssetWithStream(streamOf(streamID), at, duration);
}

void DVDTrackInterface::createEmptyStreamsForTrack(DVDOID track)
{
    TRACK_OR(track, );
    t->createEmptyStreamsFor();
}

int32_t DVDTrackInterface::getTrackFrameNumAtTime(DVDOID track, uint64_t time) const
{
    TRACK_OR(track, 0);
    return t->getFrameNumAtTime(time);
}

bool DVDTrackInterface::trackHasOtherVideoAssetsBesides(DVDOID track, const DVDAsset* asset) const
{
    TRACK_OR(track, false);
    return t->hasOtherVideoAssetsBesides(asset);
}

bool DVDTrackInterface::canChangeResolutionOfTrack(DVDOID track, DVDOID withClip) const
{
    TRACK_OR(track, false);
    return t->canChangeTrackResolutionAndAspectRatioWithClip(clipOf(withClip));
}

// ==== Slideshows ====

DVDOID DVDTrackInterface::newSlideshowClip(DVDOID track, DVDOID assetID, uint64_t time)
{
    TRACK_OR(track, 0);
    return idOf(t->newSlideshowClipWithAsset(assetOf(assetID), time));
}

DVDOID DVDTrackInterface::newSlideshowClip(DVDOID track, DVDOID assetID, uint64_t time, bool manualAdvance)
{
    // Never delays the audio-mode update.
    return newSlideshowClip(track, assetID, time, manualAdvance, false);
}

DVDOID DVDTrackInterface::newSlideshowClip(DVDOID track, DVDOID assetID, uint64_t time, bool manualAdvance,
                                           bool delayedUpdate)
{
    TRACK_OR(track, 0);
    return idOf(t->newSlideshowClipWithAsset(assetOf(assetID), time, &manualAdvance, delayedUpdate));
}

bool DVDTrackInterface::deleteSlideshowClip(DVDOID track, uint32_t clipIndex)
{
    TRACK_OR(track, false);
    return t->deleteSlideshowClipWithClipIndex(clipIndex);
}

bool DVDTrackInterface::deleteSlideshowClips(DVDOID track, const QList<uint32_t>& clipArray)
{
    TRACK_OR(track, false);
    return t->deleteSlideshowClipsWithClipArray(clipArray);
}

bool DVDTrackInterface::moveSlideshowClip(DVDOID track, DVDOID clipID, uint64_t to)
{
    TRACK_OR(track, false);
    return t->moveSlideshowClipWithClip(clipOf(clipID), to);
}

bool DVDTrackInterface::changeSlideshowClipDuration(DVDOID track, DVDOID clipID, uint64_t duration)
{
    TRACK_OR(track, false);
    return t->changeSlideshowClipDurationWithClip(clipOf(clipID), duration);
}

bool DVDTrackInterface::changeSlideshowClipDurations(DVDOID track, const std::vector<DVDOID>& clipArray,
                                                     uint64_t duration)
{
    TRACK_OR(track, false);
    return t->changeSlideshowClipDurationsWithClipArray(clipArray, duration);
}

bool DVDTrackInterface::associateAudioClipWithSlideshowClip(DVDOID track, DVDOID videoClipID, DVDOID audioAssetID,
                                                            DVDOID* associatedAudioClipID)
{
    TRACK_OR(track, false);
    return t->associateAudioClipWithSlideshowClipWithVideoClip(clipOf(videoClipID), assetOf(audioAssetID),
                                                               associatedAudioClipID);
}

int32_t DVDTrackInterface::getAudioClipIndexAtSlideshowClip(DVDOID track, DVDOID videoClipID,
                                                            DVDOID* audioStreamOID) const
{
    TRACK_OR(track, 0);
    return t->getAudioClipIndexAtSlideshowClipWithVideoClip(clipOf(videoClipID), audioStreamOID);
}

bool DVDTrackInterface::hasAudioAtSlideshowClip(DVDOID track, DVDOID videoClipID) const
{
    TRACK_OR(track, false);
    return t->hasAudioAtSlideshowClipWithVideoClip(clipOf(videoClipID));
}

bool DVDTrackInterface::hasAudioAssetAtSlideshowClip(DVDOID track, DVDOID videoClipID) const
{
    TRACK_OR(track, false);
    return t->hasAudioAssetAtSlideshowClipWithVideoClip(clipOf(videoClipID));
}

bool DVDTrackInterface::removeAudioClipFromSlideshowClip(DVDOID track, DVDOID videoClipID)
{
    TRACK_OR(track, false);
    return t->removeAudioClipFromSlideshowClipWithVideoClip(clipOf(videoClipID));
}

DVDOID DVDTrackInterface::newSlideshowAudioClip(DVDOID track, DVDOID audioAssetID, int32_t atIndex)
{
    TRACK_OR(track, 0);
    return idOf(t->newSlideshowAudioClipWithAudioAsset(assetOf(audioAssetID), atIndex));
}

bool DVDTrackInterface::deleteSlideshowAudioClip(DVDOID track, uint32_t clipIndex)
{
    TRACK_OR(track, false);
    return t->deleteSlideshowAudioClipWithClipIndex(clipIndex);
}

bool DVDTrackInterface::deleteSlideshowAudioClips(DVDOID track, const QList<uint32_t>& clipArray)
{
    TRACK_OR(track, false);
    return t->deleteSlideshowAudioClipsWithClipArray(clipArray);
}

uint32_t DVDTrackInterface::numSlideshowAudioClips(DVDOID track) const
{
    TRACK_OR(track, 0);
    return t->numSlideshowAudioClips();
}

DVDOID DVDTrackInterface::getSlideshowAudioClipID(DVDOID track, uint32_t clipIndex) const
{
    TRACK_OR(track, 0);
    return idOf(t->getSlideshowAudioClipWithClipIndex(clipIndex));
}

uint32_t DVDTrackInterface::getSlideshowAudioClipIndex(DVDOID track, DVDOID clipID) const
{
    TRACK_OR(track, 0);
    return uint32_t(t->getSlideshowAudioClipIndexWithClip(clipOf(clipID)));
}

bool DVDTrackInterface::moveSlideshowAudioClip(DVDOID track, DVDOID clipID, uint32_t toIndex)
{
    TRACK_OR(track, false);
    return t->moveSlideshowAudioClipWithClip(clipOf(clipID), toIndex);
}

void DVDTrackInterface::newMarkersForSlide(DVDOID track, DVDOID slide)
{
    TRACK_OR(track, );
    t->newMarkersForSlide(clipOf(slide));
}

void DVDTrackInterface::deleteCellMarkersForSlide(DVDOID track, DVDOID slide)
{
    TRACK_OR(track, );
    t->deleteCellMarkersForSlide(clipOf(slide));
}

void DVDTrackInterface::removeRedundantCellMarkersInSlideshow(DVDOID track)
{
    TRACK_OR(track, );
    t->removeRedundantCellMarkersInSlideshow();
}

bool DVDTrackInterface::preProcessTransitionsForSlideShow(DVDOID track)
{
    TRACK_OR(track, false);
    return t->preProcessTransitionsForSlideShow();
}

void DVDTrackInterface::transformSlideshowToTrack(DVDOID track)
{
    TRACK_OR(track, );
    t->transformSlideshowTo();
}

void DVDTrackInterface::updateSlideshowAudioMode(DVDOID track, DVDOID forClip)
{
    TRACK_OR(track, );
    t->updateSlideshowAudioModeForClip(isValidOID(forClip) ? clipOf(forClip) : nullptr);
}
