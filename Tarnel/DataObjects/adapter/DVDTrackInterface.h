// A track or slideshow by its id, for the user interface and the compilers: its settings and link
// targets, streams, clip selection, lengths and time conversions, specs, parent lookups,
// the subtitle look kept in extended properties (DVDTrackInterface.cpp), and its markers, stories,
// angles, content building and slideshow slides and audio (DVDTrackInterfaceContent.cpp).
//
//   DVDTrackInterface tracks(*project);
//   tracks.setTrackEndTarget(trackID, menuID);
//   const DVDOID chapter = tracks.newTrackMarkerAt(trackID, 10 * tracks.getDVDTimePerSecond());
//
// Every operation forwards to the track itself, which changes its properties by message (undoable,
// announced). A track id that names no track answers 0, false or none (index results 0 as well)
// and changes nothing; an object of another class is reported as a failed assertion first. Other
// ids are resolved without a class check; one that names nothing reaches the track as none, which
// for a target clears it. Objects are answered by their ids (0 for none). Main thread only.
#pragma once

#include "DVDStandard/DVDContentProfiles.h"
#include "DataObjects/adapter/DVDDiskInterface.h"

#include <QSizeF>

class DVDAsset;
class DVDAudioSpec;
class DVDClip;
class DVDMarker;
class DVDRangeList;
class DVDStream;
class DVDTrack;
class DVDVirtualAudioAsset;
class DVDVirtualVideoAsset;
class VEZIColorInfo;
namespace Platform {
class Image;
}

class DVDTrackInterface : public DVDDiskInterface {
public:
    using DVDDiskInterface::DVDDiskInterface;

    // ==== Settings (named properties) ====
    QString getTrackName(DVDOID track) const;
    void setTrackName(DVDOID track, const QString& name);
    uint64_t getTrackSize(DVDOID track) const;
    // 255 while the infinite wait is on, the stored time while the wait is on, else 0.
    uint8_t getTrackStillTime(DVDOID track) const;
    void setTrackStillTime(DVDOID track, uint8_t stillTime);
    bool isTrackWaitAfterPlayback(DVDOID track) const;
    void setTrackWaitAfterPlayback(DVDOID track, bool wait);
    bool isTrackWaitAfterPlaybackInfinite(DVDOID track) const;
    void setTrackWaitAfterPlaybackInfinite(DVDOID track, bool waitInfinite);
    DVDOID getTrackEndTarget(DVDOID track) const;
    void setTrackEndTarget(DVDOID track, DVDOID target);
    DVDOID getTrackReturnTarget(DVDOID track) const;
    void setTrackReturnTarget(DVDOID track, DVDOID target);
    DVDOID getTrackNextTarget(DVDOID track) const;
    void setTrackNextTarget(DVDOID track, DVDOID target);
    DVDOID getTrackPrevTarget(DVDOID track) const;
    void setTrackPrevTarget(DVDOID track, DVDOID target);
    DVDOID getTrackPreScriptTarget(DVDOID track) const;
    void setTrackPreScriptTarget(DVDOID track, DVDOID target);
    // With ultimateTarget, a stored "Same as Disc" answers the disc's own target for that key.
    DVDOID getTrackMenuTarget(DVDOID track, bool ultimateTarget) const;
    void setTrackMenuTarget(DVDOID track, DVDOID target);
    DVDOID getTrackAngleMenuTarget(DVDOID track, bool ultimateTarget) const;
    void setTrackAngleMenuTarget(DVDOID track, DVDOID target);
    DVDOID getTrackAudioMenuTarget(DVDOID track, bool ultimateTarget) const;
    void setTrackAudioMenuTarget(DVDOID track, DVDOID target);
    DVDOID getTrackChapterMenuTarget(DVDOID track, bool ultimateTarget) const;
    void setTrackChapterMenuTarget(DVDOID track, DVDOID target);
    DVDOID getTrackSubtitleMenuTarget(DVDOID track, bool ultimateTarget) const;
    void setTrackSubtitleMenuTarget(DVDOID track, DVDOID target);
    uint64_t getTrackTransitionMode(DVDOID track) const;
    void setTrackTransitionMode(DVDOID track, uint64_t mode);
    int32_t getTrackMacrovisionLevel(DVDOID track) const;
    void setTrackMacrovisionLevel(DVDOID track, int32_t level);
    bool isTrackMacrovisionEnabled(DVDOID track) const;
    QString getTrackAccessName(DVDOID track) const;
    void setTrackAccessName(DVDOID track, const QString& name);
    QString getTrackAccessURL(DVDOID track) const;
    void setTrackAccessURL(DVDOID track, const QString& name);
    bool getTrackAccessEnabled(DVDOID track) const;
    void setTrackAccessEnabled(DVDOID track, bool value);
    std::shared_ptr<DVDBitset> getTrackUOPs(DVDOID track) const;
    void setTrackUOPs(DVDOID track, const std::shared_ptr<DVDBitset>& uop);
    std::shared_ptr<DVDBitset> getTrackCompatibilityFlags(DVDOID track) const;
    void setTrackCompatibilityFlags(DVDOID track, const std::shared_ptr<DVDBitset>& flags);
    int32_t getTrackMenuSpaceAspectRatio(DVDOID track) const;
    void setTrackMenuSpaceAspectRatio(DVDOID track, int32_t aspect);
    int32_t getTrackAspectRatio(DVDOID track) const;
    // False when the track refuses (its markers' buttons exceed the new aspect's maximum).
    bool setTrackAspectRatio(DVDOID track, int32_t aspect);
    bool isTrackPreConditionAppliedToStories(DVDOID track) const;
    void setTrackPreConditionAppliedToStories(DVDOID track, bool set);
    bool isTrackSlideshow(DVDOID track) const;
    QString getLine21File(DVDOID track) const;
    void setLine21File(DVDOID track, const QString& comment);
    bool getLine21TopFieldSwitch(DVDOID track) const;
    void setLine21TopFieldSwitch(DVDOID track, bool set);
    bool getLine21BottomFieldSwitch(DVDOID track) const;
    void setLine21BottomFieldSwitch(DVDOID track, bool set);
    uint32_t getTrackRatingLevel(DVDOID track) const;
    void setTrackRatingLevel(DVDOID track, uint32_t level);
    int32_t getTrackOverlayEncoding(DVDOID track) const;
    void setTrackOverlayEncoding(DVDOID track, int32_t overlayEnc);
    bool isTrackSimpleColorMapping(DVDOID track) const;
    void setTrackSimpleColorMapping(DVDOID track, bool enable);
    uint64_t getTrackOffset(DVDOID track) const;
    void setTrackOffset(DVDOID track, uint64_t offset);
    uint64_t getPLayCursorPosition(DVDOID track) const;
    void setPLayCursorPosition(DVDOID track, uint64_t atSCR);

    // ==== Related objects ====
    DVDOID getTrackTransitionID(DVDOID track) const;
    DVDOID getTrackPreConditionID(DVDOID track) const;
    DVDOID getTrackColorPaletteID(DVDOID track) const;
    DVDOID getVideoStreamFolderID(DVDOID track) const;
    DVDOID getAudioStreamFolderID(DVDOID track) const;
    DVDOID getSubtitleStreamFolderID(DVDOID track) const;
    DVDOID getTrackFirstVideoClip(DVDOID track) const;
    DVDOID getTrackFirstAudioClip(DVDOID track) const;
    DVDOID getTrackFirstSubtitleClip(DVDOID track) const;
    DVDOID getTrackFirstVideoAsset(DVDOID track) const;
    DVDOID getTrackFirstAudioAsset(DVDOID track) const;
    DVDOID getTrackFirstSubtitleAsset(DVDOID track) const;

    // ==== Streams (video streams are the angles) ====
    uint32_t getNumTrackVideoStreams(DVDOID track, bool onlyUsed) const;
    uint32_t getNumTrackAudioStreams(DVDOID track, bool onlyUsed) const;
    uint32_t getNumTrackSubtitleStreams(DVDOID track, bool onlyUsed) const;
    int32_t getTrackVideoStreamByUsedIndex(DVDOID track, uint32_t usedIndex) const;
    int32_t getTrackAudioStreamByUsedIndex(DVDOID track, uint32_t usedIndex) const;
    int32_t getTrackSubtitleStreamByUsedIndex(DVDOID track, uint32_t usedIndex) const;
    DVDOID newTrackVideoStream(DVDOID track);
    DVDOID newTrackAudioStream(DVDOID track);
    DVDOID newTrackSubtitleStream(DVDOID track);
    bool deleteTrackVideoStream(DVDOID track, DVDOID streamID);
    bool deleteTrackAudioStream(DVDOID track, DVDOID streamID);
    bool deleteTrackSubtitleStream(DVDOID track, DVDOID streamID);
    DVDOID getTrackVideoStreamID(DVDOID track, uint32_t stream) const;
    DVDOID getTrackAudioStreamID(DVDOID track, uint32_t stream) const;
    DVDOID getTrackSubtitleStreamID(DVDOID track, uint32_t stream) const;
    int32_t getTrackVideoStreamIndex(DVDOID track, DVDOID stream) const;
    int32_t getTrackAudioStreamIndex(DVDOID track, DVDOID stream) const;
    int32_t getTrackSubtitleStreamIndex(DVDOID track, DVDOID stream) const;
    int32_t getTrackSelectedVideoStreamIndex(DVDOID track) const;
    int32_t getTrackSelectedAudioStreamIndex(DVDOID track) const;
    int32_t getTrackSelectedSubtitleStreamIndex(DVDOID track) const;

    // ==== Clip selection over all streams ====
    bool isSelectedTrackClips(DVDOID track) const;
    bool setSelectedAllTrackClips(DVDOID track, bool isSelected);
    bool setSelectedAllTrackClips(DVDOID track, bool isSelected, DVDOID except);
    bool getSelectedRangeOfTrack(DVDOID track, uint64_t* start, uint64_t* end) const;

    // ==== Lengths, positions and time conversions (27 MHz) ====
    uint64_t getTrackLength(DVDOID track) const;
    uint64_t getTrackLengthIncludingMarkers(DVDOID track) const;
    uint64_t getPrimaryStreamLength(DVDOID track) const;
    uint64_t getTrackMarkerLength(DVDOID track, uint32_t markerIndex) const;
    uint64_t getTrackCellLength(DVDOID track, uint32_t cellIndex) const;
    uint64_t getTrackChapterLength(DVDOID track, uint32_t chapterIndex) const;
    uint64_t getTrackTapeOffsetSCR(DVDOID track) const;
    // In place; 0 on success, 0xC10C0003 without a video stream, a value or a track.
    int32_t getTrackTapeToAbsSCR(DVDOID track, uint64_t* scr) const;
    int32_t getTrackAbsToTapeSCR(DVDOID track, uint64_t* scr) const;
    uint64_t getTrackRelativeStartSCR(DVDOID track) const;
    int32_t getTrackTimeCodeFormat(DVDOID track) const;
    std::shared_ptr<Platform::Image> getTrackThumbnail(DVDOID track, uint64_t at, QSizeF size) const;
    int32_t getNumTrackClips(DVDOID track, const QString& tooShortForTransitionType,
                             bool onlySameAsParent = false) const;
    int32_t getNumTrackClips(DVDOID track, const QList<uint32_t>& inClipIndexArray,
                             const QString& tooShortForTransitionType, bool onlySameAsParent = false) const;

    // ==== Specs (resolved without the class check) ====
    // Without an object: the standard's NTSC or PAL 720-pixel record.
    DVDTrackSpecPtr getTrackSpec(DVDOID track) const;
    DVDResolutionSpecPtr getTrackResolutionSpec(DVDOID track) const;
    std::shared_ptr<DVDAudioSpec> getTrackAudioSpec(DVDOID track, uint8_t streamIndex) const;
    DVDVideoCodecSpecPtr getTrackVideoCodecSpec(DVDOID track) const;
    QString getTrackResolutionString(DVDOID track) const;
    void setTrackResolution(DVDOID track, const QString& string);

    // ==== Parents (of any object inside a track: stream, clip, marker, story, entry); 0 when none ====
    DVDOID getParentTrackOrSlideShowID(DVDOID oid) const;
    DVDOID getParentTrackID(DVDOID oid) const;
    DVDOID getParentSlideShowID(DVDOID oid) const;

    // ==== Subtitle look and timescale (extended properties) ====
    // The font (QFont under kDVDFontAttribute) and paragraph alignment; empty when nothing is stored.
    void setTrackExtSubtitleTextAttributes(DVDOID track, const QVariantMap& attributes);
    QVariantMap getTrackExtSubtitleTextAttributes(DVDOID track) const;
    void setTrackExtSubtitleNormalColors(DVDOID track, const VEZIColorInfo& colorInfo);
    // False (colorInfo untouched) when nothing is stored.
    bool getTrackExtSubtitleNormalColors(DVDOID track, VEZIColorInfo* colorInfo) const;
    void setTrackExtSubtitleVertAlignment(DVDOID track, int32_t align);
    // 3 when nothing is stored.
    int32_t getTrackExtSubtitleVertAlignment(DVDOID track) const;
    void setTrackExtSubtitleXOffset(DVDOID track, int16_t offset);
    // False (offset untouched) when nothing is stored.
    bool getTrackExtSubtitleXOffset(DVDOID track, int16_t* offset) const;
    void setTrackExtSubtitleYOffset(DVDOID track, int16_t offset);
    bool getTrackExtSubtitleYOffset(DVDOID track, int16_t* offset) const;
    void setTrackTimescaleType(DVDOID track, int32_t type);
    int32_t getTrackTimescaleType(DVDOID track) const;

    // ==== Markers (DVDTrackInterfaceContent.cpp) ====
    DVDOID getMarkerFolderID(DVDOID track) const;
    // A chapter-and-cell marker; 0 when refused or when one already stands there.
    DVDOID newTrackMarkerAt(DVDOID track, uint64_t time);
    // typeBits: bit 0 chapter, bit 1 cell, bit 2 button highlight.
    DVDOID newTrackMarkerAt(DVDOID track, uint64_t time, uint32_t typeBits);
    bool deleteTrackMarker(DVDOID track, DVDOID markerID);
    void deleteAllTrackMarkers(DVDOID track, bool exceptMarker0);
    void deleteCellMarkerArray(DVDOID track, const std::vector<DVDOID>& array);
    void deleteAllTrackCellMarkers(DVDOID track);
    uint32_t getNumTrackMarkers(DVDOID track) const;
    uint32_t getNumTrackChapters(DVDOID track) const;
    uint32_t getNumTrackCells(DVDOID track) const;
    DVDOID getTrackMarkerID(DVDOID track, uint32_t marker) const;
    int32_t getTrackMarkerIndex(DVDOID track, DVDOID marker) const;
    int32_t getTrackChapterIndex(DVDOID track, DVDOID marker) const;
    int32_t getTrackCellIndex(DVDOID track, DVDOID marker) const;
    DVDOID getTrackChapterID(DVDOID track, int32_t chapterIndex) const;
    DVDOID getTrackCellID(DVDOID track, int32_t cellIndex) const;
    std::vector<DVDOID> getTrackMarkerArray(DVDOID track) const;
    std::vector<DVDOID> getTrackChapterMarkerArray(DVDOID track) const;
    std::vector<DVDOID> getTrackCellMarkerArray(DVDOID track) const;
    std::vector<DVDOID> getTrackCellMarkerArray(DVDOID track, bool omitChapters) const;
    // searchAttrib: -1 last before, 0 nearest, 1 first after, 2 exact else last before.
    int32_t getTrackMarkerIndexAtTime(DVDOID track, uint64_t time, int32_t searchAttrib) const;
    int32_t getTrackMarkerIndexAtExactTime(DVDOID track, uint64_t time) const;
    int32_t getTrackChapterIndexAtTime(DVDOID track, uint64_t time) const;
    int32_t adjacentTrackChapter(DVDOID track, uint64_t atTime, bool direction) const;
    DVDOID getTrackMarkerAtExactTime(DVDOID track, uint64_t time, bool createIfNeeded);
    DVDOID getTrackMarkerAtExactTime(DVDOID track, uint64_t time, bool createIfNeeded, uint32_t createType);
    int32_t previousMarkerIndexForTrack(DVDOID track, uint64_t beforeTime) const;
    int32_t nextMarkerIndexForTrack(DVDOID track, uint64_t afterTime) const;
    DVDOID previousMarkerForTrack(DVDOID track, uint64_t beforeTime) const;
    DVDOID nextMarkerForTrack(DVDOID track, uint64_t afterTime) const;
    bool markerForTrack(DVDOID track, DVDOID ignoring, uint64_t existsAtTime) const;
    uint64_t validate_Marker(DVDOID track, DVDOID marker, uint64_t atTime);
    void revalidateTrackMarkers(DVDOID track, uint64_t afterTime);
    void revalidateTransitionMarkerForClip(DVDOID track, DVDOID clip);
    void revalidateTransitionMarkersForTrack(DVDOID track);
    void updateStartTimeInSlideshow(DVDOID track, DVDOID forMarkerID);
    // The asset of the video-stream-0 clip under the marker and the marker's position in it.
    DVDOID GetTrackMarkerClipAssetIDAndOffset(DVDOID track, DVDOID markerID, uint64_t* offset) const;
    std::shared_ptr<DVDRangeList> getHighLightRangeList(DVDOID track) const;
    std::shared_ptr<DVDRangeList> getAllMarkerRangeList(DVDOID track) const;
    uint64_t getPreviousPOI(DVDOID track, uint64_t atSCR, bool incl) const;
    uint64_t getNextPOI(DVDOID track, uint64_t atSCR, bool incl) const;
    uint64_t getNearestPOI(DVDOID track, uint64_t atSCR, bool incl) const;

    // ==== Stories and angles ====
    DVDOID newTrackStory(DVDOID track);
    bool deleteTrackStory(DVDOID track, DVDOID story);
    DVDOID getStoryFolderID(DVDOID track) const;
    uint32_t getNumTrackStories(DVDOID track) const;
    DVDOID getTrackStoryID(DVDOID track, uint32_t story) const;
    int32_t getTrackStoryIndex(DVDOID track, DVDOID story) const;
    int32_t CheckTrackAngleIntegrity(DVDOID track) const;
    bool isMixedAngle(DVDOID track) const;
    bool isContinuousAngle(DVDOID track) const;

    // ==== Building content ====
    DVDOID PopulateTrackWithVideoAsset(DVDOID track, DVDOID videoAssetID, bool clearStream, bool importMarkers);
    void addEmbeddedMarkersForClip(DVDOID track, DVDOID clip);
    std::shared_ptr<DVDVirtualVideoAsset> createTrackVirtualVideoAsset(DVDOID track, DVDOID streamID,
                                                                      bool fillGapsWithMainAngle, uint64_t at,
                                                                      uint64_t duration, bool includeVimoVideo = false);
    std::shared_ptr<DVDVirtualAudioAsset> createTrackVirtualAudioAsset(DVDOID track, DVDOID streamID, uint64_t at,
                                                                      uint64_t duration);
    void createEmptyStreamsForTrack(DVDOID track);
    int32_t getTrackFrameNumAtTime(DVDOID track, uint64_t time) const;
    bool trackHasOtherVideoAssetsBesides(DVDOID track, const DVDAsset* asset) const;
    bool canChangeResolutionOfTrack(DVDOID track, DVDOID withClip) const;

    // ==== Slideshows (messages 3000-3009 to the track) ====
    DVDOID newSlideshowClip(DVDOID track, DVDOID assetID, uint64_t time);
    DVDOID newSlideshowClip(DVDOID track, DVDOID assetID, uint64_t time, bool manualAdvance);
    DVDOID newSlideshowClip(DVDOID track, DVDOID assetID, uint64_t time, bool manualAdvance, bool delayedUpdate);
    bool deleteSlideshowClip(DVDOID track, uint32_t clipIndex);
    bool deleteSlideshowClips(DVDOID track, const QList<uint32_t>& clipArray);
    bool moveSlideshowClip(DVDOID track, DVDOID clipID, uint64_t to);
    bool changeSlideshowClipDuration(DVDOID track, DVDOID clipID, uint64_t duration);
    bool changeSlideshowClipDurations(DVDOID track, const std::vector<DVDOID>& clipArray, uint64_t duration);
    bool associateAudioClipWithSlideshowClip(DVDOID track, DVDOID videoClipID, DVDOID audioAssetID,
                                             DVDOID* associatedAudioClipID = nullptr);
    int32_t getAudioClipIndexAtSlideshowClip(DVDOID track, DVDOID videoClipID, DVDOID* audioStreamOID) const;
    bool hasAudioAtSlideshowClip(DVDOID track, DVDOID videoClipID) const;
    bool hasAudioAssetAtSlideshowClip(DVDOID track, DVDOID videoClipID) const;
    bool removeAudioClipFromSlideshowClip(DVDOID track, DVDOID videoClipID);
    DVDOID newSlideshowAudioClip(DVDOID track, DVDOID audioAssetID, int32_t atIndex);
    bool deleteSlideshowAudioClip(DVDOID track, uint32_t clipIndex);
    bool deleteSlideshowAudioClips(DVDOID track, const QList<uint32_t>& clipArray);
    uint32_t numSlideshowAudioClips(DVDOID track) const;
    DVDOID getSlideshowAudioClipID(DVDOID track, uint32_t clipIndex) const;
    uint32_t getSlideshowAudioClipIndex(DVDOID track, DVDOID clipID) const;
    bool moveSlideshowAudioClip(DVDOID track, DVDOID clipID, uint32_t toIndex);
    void newMarkersForSlide(DVDOID track, DVDOID slide);
    void deleteCellMarkersForSlide(DVDOID track, DVDOID slide);
    void removeRedundantCellMarkersInSlideshow(DVDOID track);
    bool preProcessTransitionsForSlideShow(DVDOID track);
    void transformSlideshowToTrack(DVDOID track);
    // A clip id that is not a valid id passes no clip.
    void updateSlideshowAudioMode(DVDOID track, DVDOID forClip);

protected:
    DVDTrack* trackObj(DVDOID track) const;
    static DVDOID idOf(const Tarnelobject* object);
    DVDClip* clipOf(DVDOID clip) const;
    DVDStream* streamOf(DVDOID stream) const;
    DVDMarker* markerOf(DVDOID marker) const;
    DVDAsset* assetOf(DVDOID asset) const;
};
