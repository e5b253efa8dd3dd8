// A track of the disc and, with its slideshow flag ("TrackIsSlideshow") set, a slideshow: one class
// for both. It owns its video streams (angles), audio and subtitle streams, its markers and
// stories, a subpicture palette, view information and its slide transition, and carries the
// track-level settings the compilers read. A slideshow answers class id 4 and "SlideShow"; a track
// 3 and "Track"; the flag changes only through the property (a slideshow converted to a track).
//
// Derived values: the duration is the longest stream folder's, the size S + S/33 of the folders'
// sum S (multiplexing overhead). While in a tree a track belongs to a title set and counts the
// register cells its display condition names; its trackers (resolution, register usage) hear
// every property change. Main thread only.
#pragma once

#include "DataObjects/DVDChoiceListSources.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDFileReference.h"
#include "DataObjects/DVDPropertyTracker.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/Tracks/DVDStillAfterPlayback.h"
#include "DataObjects/Tracks/DVDClipRoles.h"
#include "DataObjects/Tracks/DVDStream.h"
#include "Runtime/NotificationCenter.h"

#include <QList>
#include <QSizeF>
#include <QVariantMap>

#include <array>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

class DVDAsset;
class DVDAudioSpec;
class DVDBitset;
class DVDClip;
class DVDColorPalette;
class DVDSlideTransition;
class DVDVirtualAudioAsset;
class DVDVirtualVideoAsset;
class VEZIColorInfo;
namespace Platform {
class Image;
}
class DVDMarker;
class DVDMarkerArray;
class DVDStory;
class DVDStoryArray;

class DVDTrack : public Tarnelobject,
                 public DVDTrackP,
                 public DVDHasStillAfterPlayback<DVDTrack>,
                 public DVDClipTrackP,
                 public DVDSlideshowAudioModeP {
public:
    static constexpr int32_t kTransitionModeNr = 544;
    static constexpr int32_t kTrackIsSlideshowNr = 152;
    static constexpr int32_t kResolutionNr = 555;
    static constexpr int32_t kSlideshowAudioModeNr = 370;
    static constexpr uint64_t kSameAsDisc = 0xFFFFFF03;
    static constexpr uint64_t kSameAsTrack = 0xFFFFFF08;
    static constexpr uint64_t kStillTransition = 0xFFFFFF0B;
    // Direct message: convert a slideshow into a track.
    static constexpr int32_t kConvertSlideshowMessage = 3006;
    static const QString kSlideshowWillBeConvertedNotification; // "DVDSlideshowWillBeConvertedNotification"

    // Child names, which are also their keys in project files.
    static const QString kVideoFolderName;    // "VideoStreamArray"
    static const QString kAudioFolderName;    // "AudioStreamArray"
    static const QString kSubtitleFolderName; // "SubtitleStream"
    static const QString kMarkerFolderName;   // "MarkerArray"
    static const QString kStoryFolderName;    // "StoryArray"

    // A track with a first marker at 0.
    static std::shared_ptr<DVDTrack> createTrack(DVDProject* project, const QString& name, Tarnelobject* parent);
    static std::shared_ptr<DVDTrack> createTrackNoDefMarker(DVDProject* project, const QString& name,
                                                            Tarnelobject* parent);
    static std::shared_ptr<DVDTrack> createSlideshowTrack(DVDProject* project, const QString& name,
                                                          Tarnelobject* parent);
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent, bool defMarker, bool isSlideshow);

    int32_t getClassID() const override { return mIsSlideshow ? eDVDSlideShow_CLASSID : eDVDTrack_CLASSID; }
    QString archiveClassName() const override { return QStringLiteral("DVDTrack"); }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;
    QString getBaseName() const override;
    // After a rename: the links that show the names of its markers (entries) follow.
    void namesOfChildrenFollow();
    bool postProcess() override;

    // ---- Children ----
    DVDVideoStreamArray* getVideoFolder() const;
    DVDAudioStreamArray* getAudioFolder() const;
    DVDSubtitleStreamArray* getSubtitleFolder() const;
    DVDMarkerArray* getMarkers() const;
    DVDStoryArray* getStories() const;
    DVDColorPalette* getColorPalette() const;
    DVDSlideTransition* getTransition() const;
    Tarnelobject* getMarkerFolder() const override;
    Tarnelobject* getStoryFolder() const override;
    DVDMarker* markerAtIndex(uint32_t index) const;
    uint32_t getNumMarkers() const;
    uint32_t getNumOfStories() const;
    DVDStream* getFirstVideoStream() const;
    // The times, within the asset, of the chapter and cell markers of every track of the project that
    // lie on a clip of the asset in the track's first video stream (in order, without repeats): the
    // points where a movie the build encodes has to start a GOP.
    static std::vector<uint64_t> markerTimesInAsset(const DVDProject& project, DVDOID asset);
    DVDStream* getFirstAudioStream() const;

    // ---- Kind ----
    // Reads the property, not the field.
    bool isSlideshow() const override;
    int32_t getSlideshowAudioMode() const override;
    // Clips of the first audio stream that the user placed (not made by the loop layout).
    uint32_t getNumSlideshowAudioClips() const;
    // Takes the slideshow out of its folder, makes it a track in the disc's track folder, gives it
    // a first marker when it has none and cuts its audio to the video's length. Nothing for a track.
    void convertSlideshowToTrack();

    // ---- Streams in use ----
    bool isAudioStreamSet(uint32_t index) const;
    bool isSubtitleStreamSet(uint32_t index) const;
    bool isAngleSet(uint32_t index) const;
    uint32_t getMaxAudioStream() const;
    uint32_t getMaxSubtitleStream() const;
    uint32_t getMaxAngle() const;

    // ---- Markers ----
    // (start, length) of the marker's stretch up to the next marker (or the main video's end).
    std::pair<uint64_t, uint64_t> rangeOfMarker(uint32_t index) const;
    // (start, length) of the chapter of that chapter index, up to the next chapter.
    std::pair<uint64_t, uint64_t> rangeOfChapter(uint32_t chapter) const;
    uint64_t durationIncludingMarkers() const;

    // ---- Settings ----
    bool isLockedToVideoTitleSet() const;
    bool setLockedToVideoTitleSet(bool on);
    bool getExtCompatibilityWithVideoTitleSet() const;
    bool setExtCompatibilityWithVideoTitleSet(bool on);
    // The selected resolution's name; a name not in the list changes nothing.
    QString getResolution() const;
    bool setResolution(const QString& name);
    // The standard's valid resolution nearest to the record's size and rate; an invalid one changes nothing.
    bool setResolutionSpec(const DVDResolutionSpec* spec);
    // 0 4:3, 1 16:9 letterbox, 2 16:9 pan-scan, 3 both.
    int32_t getAspectRatio() const;
    bool setAspectRatio(int32_t code);
    // True when "TransitionMode" is set or (lookAtClips) a slide has a transition of its own.
    bool hasTransition(bool lookAtClips) const;
    // Deletes a child of one of the track's folders by message, so undo sees it.
    bool deleteChild(DVDOID folder, uint32_t index);
    void invalidateAllClipCache();
    // The used assets whose files are missing; none when no asset is missing.
    std::optional<DVDFileReferenceSet> usedAndMissingAssetsSet() const;
    // Tells the folder that a clip cache of the track was made.
    void clipChacheCreated();

    // ---- Clip role ----
    uint64_t getFrameSize() const override;
    DVDRangeListPtr getHighlightRangeList() const override;
    bool isHDTrack() const override;
    uint64_t minDurationForVideoClip() const override;
    uint64_t getPrimaryStreamLength() const override;
    // A clip of the main video moved or changed: the markers from the time on snap again.
    void revalidateTrackMarkers(uint64_t afterTime) override { revalidateMarkersAfterTime(afterTime); }
    DVDResolutionSpecPtr getResolutionSpec() const override;
    int32_t getDisplayAspectRatio() const override { return getAspectRatio(); }
    int32_t getTrackOverlayEncoding() const override;

    // ---- Derived values and changes ----
    void recalcDuration_recalcParent(bool recalcParent) override;
    void recalcSize_recalcParent(bool recalcParent) override;
    bool changeProperty(DVDProperty* property, DVDMessage* message) override;
    bool handleDirectMessages(DVDMessage* message) override;
    // NTSC/PAL switch: the video clips are re-timed.
    void handleVideoStandardChange();
    // Every still slide whose transition follows the track gets the track's list of modes.
    void updateTransitionModeChoiceList();

    // ==== Interface layer: reads and changes by the track's id through the adapter, so every change
    // is a message that undo and observers see. Sources: DVDTrackInterfaceLayer.cpp (settings,
    // targets, stories, extended properties), DVDTrackMarkerOps.cpp, DVDTrackStreamOps.cpp,
    // DVDTrackSlideshow.cpp (slides, slideshow audio, messages 3000-3009 and their layout) and
    // DVDTrackNotifications.cpp (the "QAV..." handlers and the slideshow audio observers). ====
    static constexpr int32_t kAddSlideMessage = 3000;
    static constexpr int32_t kDeleteSlidesMessage = 3001;
    static constexpr int32_t kMoveSlideMessage = 3003;
    static constexpr int32_t kChangeSlideDurationsMessage = 3004;
    static constexpr int32_t kAssociateSlideAudioMessage = 3005;
    static constexpr int32_t kAddSlideshowAudioMessage = 3007;
    static constexpr int32_t kDeleteSlideshowAudioMessage = 3008;
    static constexpr int32_t kMoveSlideshowAudioMessage = 3009;
    static constexpr int32_t kGeneralErr = int32_t(0xC10C0003);
    static constexpr int32_t kCompNoVideoErr = int32_t(0xC103000D);
    static constexpr int32_t kCompVideoNotContiguous = int32_t(0xC103001A);
    static constexpr int32_t kCompAngleAllSame = int32_t(0xC103001B);
    static constexpr int32_t kCompAngleMissingMarker = int32_t(0xC103001C);
    static constexpr int32_t kCompTooManyAngles = int32_t(0xC103003C);
    static constexpr int32_t kMcaGopStructureDiff = int32_t(0xC1070029);
    enum SlideshowAudioMode : int32_t { kNormalAudio = 0, kLoopAudio = 1, kFitToAudio = 2, kAudioClipPerSlide = 3 };
    enum MenuKeyTargetKind : int32_t { kMenuKey = 0, kAngleKey, kAudioKey, kChapterKey, kSubtitleKey };

    // -- Settings (DVDTrackInterfaceLayer.cpp) --
    uint64_t getSizeForInterface() const;
    Tarnelobject* getEndTarget() const;
    bool setEndTarget(const Tarnelobject* target);
    uint64_t getReturnTargetAsInteger() const;
    bool setReturnTargetAsInteger(uint64_t target);
    Tarnelobject* getReturnTarget() const;
    bool setReturnTarget(const Tarnelobject* target);
    int32_t getMacrovisionLevel() const;
    bool setMacrovisionLevel(int32_t level);
    QString getAccessName() const;
    bool setAccessName(const QString& name);
    QString getAccessURL() const;
    bool setAccessURLWithName(const QString& url);
    bool getAccessEnabled() const;
    bool setAccessEnabledWithValue(bool on);
    std::shared_ptr<DVDBitset> getUOPs() const;
    bool setUOPs(const std::shared_ptr<DVDBitset>& uops);
    std::shared_ptr<DVDBitset> getCompatibilityFlags() const;
    bool setCompatibilityFlags(const std::shared_ptr<DVDBitset>& flags);
    int32_t getMenuSpaceAspectRatio() const;
    bool setMenuSpaceAspectRatio(int32_t mode);
    uint64_t getNextTargetAsInteger() const;
    bool setNextTargetAsInteger(uint64_t target);
    Tarnelobject* getNextTarget() const;
    bool setNextTarget(const Tarnelobject* target);
    uint64_t getPrevTargetAsInteger() const;
    bool setPrevTargetAsInteger(uint64_t target);
    Tarnelobject* getPrevTarget() const;
    bool setPrevTarget(const Tarnelobject* target);
    bool isSlideshowForInterface() const;
    bool setTrackSlideshow(DVDOID track, bool on);
    bool isPreConditionAppliedToStories() const;
    bool setPreConditionAppliedToStories(bool on);
    Tarnelobject* getPreScriptTarget() const;
    bool setPreScriptTarget(const Tarnelobject* script);
    QString getLine21File() const;
    // A non-empty file turns the top field on and the bottom field off; clearing leaves both.
    bool setLine21FileWithComment(const QString& path);
    bool getLine21TopFieldSwitch() const;
    bool setLine21TopFieldSwitch(bool on);
    bool getLine21BottomFieldSwitch() const;
    bool setLine21BottomFieldSwitch(bool on);
    Tarnelobject* getColorPaletteForInterface() const;
    uint32_t getRatingLevel() const;
    bool setRatingLevel(uint32_t level);
    int32_t getOverlayEncoding() const;
    bool setOverlayEncoding(int32_t encoding);
    bool isSimpleColorMapping() const;
    bool setSimpleColorMappingWithEnable(bool on);
    uint64_t getOffset() const;
    bool setOffset(uint64_t offset);
    uint64_t getPLayCursorPosition() const;
    bool setPLayCursorPositionAtSCR(uint64_t time);
    Tarnelobject* getTransitionForInterface() const;
    uint64_t getTransitionMode() const;
    bool setTransitionMode(uint64_t mode);
    int32_t getDisplayMode() const;
    bool setDisplayMode(int32_t mode);
    // Menu-key targets; with ultimate, "Same as Disc" answers the disc's target of that kind (0 without).
    uint64_t getMenuKeyTargetAsInteger(MenuKeyTargetKind kind, bool ultimate) const;
    Tarnelobject* getMenuKeyTarget(MenuKeyTargetKind kind, bool ultimate) const;
    bool setMenuKeyTargetAsInteger(MenuKeyTargetKind kind, uint64_t target);
    bool setMenuKeyTarget(MenuKeyTargetKind kind, const Tarnelobject* target);
    uint64_t getMenuTargetAsIntegerWithUltimateTarget(bool u) const { return getMenuKeyTargetAsInteger(kMenuKey, u); }
    uint64_t getAngleMenuTargetAsIntegerWithUltimateTarget(bool u) const { return getMenuKeyTargetAsInteger(kAngleKey, u); }
    uint64_t getAudioMenuTargetAsIntegerWithUltimateTarget(bool u) const { return getMenuKeyTargetAsInteger(kAudioKey, u); }
    uint64_t getChapterMenuTargetAsIntegerWithUltimateTarget(bool u) const { return getMenuKeyTargetAsInteger(kChapterKey, u); }
    uint64_t getSubtitleMenuTargetAsIntegerWithUltimateTarget(bool u) const { return getMenuKeyTargetAsInteger(kSubtitleKey, u); }
    bool setMenuTargetAsInteger(uint64_t t) { return setMenuKeyTargetAsInteger(kMenuKey, t); }
    bool setAngleMenuTargetAsInteger(uint64_t t) { return setMenuKeyTargetAsInteger(kAngleKey, t); }
    bool setAudioMenuTargetAsInteger(uint64_t t) { return setMenuKeyTargetAsInteger(kAudioKey, t); }
    bool setChapterMenuTargetAsInteger(uint64_t t) { return setMenuKeyTargetAsInteger(kChapterKey, t); }
    bool setSubtitleMenuTargetAsInteger(uint64_t t) { return setMenuKeyTargetAsInteger(kSubtitleKey, t); }
    Tarnelobject* getMenuTargetWithUltimateTarget(bool u) const { return getMenuKeyTarget(kMenuKey, u); }
    Tarnelobject* getAngleMenuTargetWithUltimateTarget(bool u) const { return getMenuKeyTarget(kAngleKey, u); }
    Tarnelobject* getAudioMenuTargetWithUltimateTarget(bool u) const { return getMenuKeyTarget(kAudioKey, u); }
    Tarnelobject* getChapterMenuTargetWithUltimateTarget(bool u) const { return getMenuKeyTarget(kChapterKey, u); }
    Tarnelobject* getSubtitleMenuTargetWithUltimateTarget(bool u) const { return getMenuKeyTarget(kSubtitleKey, u); }
    bool setMenuTarget(const Tarnelobject* t) { return setMenuKeyTarget(kMenuKey, t); }
    bool setAngleMenuTarget(const Tarnelobject* t) { return setMenuKeyTarget(kAngleKey, t); }
    bool setAudioMenuTarget(const Tarnelobject* t) { return setMenuKeyTarget(kAudioKey, t); }
    bool setChapterMenuTarget(const Tarnelobject* t) { return setMenuKeyTarget(kChapterKey, t); }
    bool setSubtitleMenuTarget(const Tarnelobject* t) { return setMenuKeyTarget(kSubtitleKey, t); }

    // -- Derived settings --
    bool isMacrovisionEnabled() const;
    // 0-10 as the timecode formats, 11 for a frame rate that matches none.
    int32_t getTimeCodeFormat() const;
    // The rule behind it: compared exactly; 29.97 answers 1 only with a drop-frame first clip.
    static int32_t timeCodeFormatForFrameRate(double rate, bool dropFrameFirstClip);
    int32_t getTrackTimeCodeFormat() const override { return getTimeCodeFormat(); }
    uint64_t getLength() const { return getDuration(); }
    uint64_t getLengthIncludingMarkers() const { return durationIncludingMarkers(); }
    uint64_t getTapeOffsetSCR() const;
    int32_t getTapeToAbsSCR(uint64_t* time) const;
    int32_t getAbsToTapeSCR(uint64_t* time) const;
    uint64_t getRelativeStartSCR() const;
    bool canChangeTrackResolutionAndAspectRatioWithClip(const DVDClip* clip) const;
    // True only when a video asset's resolution was set; a picture's is set with false.
    bool setTrackResolutionAndAspectRatioWithClip(const DVDClip* clip);
    bool hasOtherVideoAssetsBesides(const DVDAsset* asset) const;
    bool hasLine21Asset() const;
    const DVDTrack* getPreCondition() const { return this; }
    // The disc standard's spec for the track's resolution, display aspect, audio and video codec.
    DVDTrackSpecPtr getTrackSpec() const;
    // Of every audio stream with a clip, in index order.
    std::vector<std::shared_ptr<DVDAudioSpec>> getAudioSpecArray() const;
    std::shared_ptr<DVDAudioSpec> getAudioSpec(uint8_t stream) const;
    // Of video stream 0's first video asset; the user's default codec for the disc's version without.
    DVDVideoCodecSpecPtr getVideoCodecSpec() const;
    // The subtree's assets and the Line 21 file.
    bool getUsedAssets(DVDFileReferenceSet* references) const override;
    // Valid while none of the used assets is missing.
    void updateLocalValidity() override;

    // -- Stories --
    Tarnelobject* getStoryFolderForInterface() const { return getStoryFolder(); }
    uint32_t getNumStories() const { return getNumOfStories(); }
    DVDStory* getStory(uint32_t index) const;
    int32_t getStoryIndex(const Tarnelobject* story) const;
    DVDStory* newStory();
    bool deleteStory(const Tarnelobject* story);

    // -- Extended properties (persistent, not undoable) --
    // Font (QFont) and paragraph alignment of a text-attribute dictionary; empty answers nothing stored.
    bool setExtSubtitleTextAttributes(const QVariantMap& attributes);
    QVariantMap getExtSubtitleTextAttributes() const;
    bool setExtSubtitleVertAlignment(int32_t alignment);
    int32_t getExtSubtitleVertAlignment() const;
    bool setExtSubtitleXOffset(int16_t offset);
    bool getExtSubtitleXOffset(int16_t* offset) const;
    bool setExtSubtitleYOffset(int16_t offset);
    bool getExtSubtitleYOffset(int16_t* offset) const;
    bool setTimescaleType(int32_t type);
    int32_t getTimescaleType() const;
    bool setExtSubtitleNormalColorsWithColorInfo(const VEZIColorInfo* info);
    // False (and info untouched) when nothing is stored.
    bool getExtSubtitleNormalColorsWithColorInfo(VEZIColorInfo* info) const;

    // -- Markers, chapters and cells (DVDTrackMarkerOps.cpp) --
    Tarnelobject* getMarkerFolderForInterface() const { return getMarkerFolder(); }
    uint32_t getNumChapters() const;
    uint32_t getNumCells() const;
    DVDMarker* getMarker(uint32_t index) const { return markerAtIndex(index); }
    int32_t getMarkerIndex(const Tarnelobject* marker) const;
    std::vector<DVDOID> getMarkerArray() const;
    std::vector<DVDOID> getCellMarkerArrayWithOmitChapters(bool omitChapters) const;
    std::vector<DVDOID> getCellMarkerArray() const { return getCellMarkerArrayWithOmitChapters(false); }
    std::vector<DVDOID> getChapterMarkerArray() const;
    int32_t getChapterIndexWithMarker(const DVDMarker* marker) const;
    DVDMarker* getChapterWithChapterIndex(int32_t chapter) const;
    DVDMarker* getCellWithCellIndex(int32_t cell) const;
    int32_t getCellIndexWithMarker(const DVDMarker* marker) const;
    int32_t getMarkerIndexAtTime(uint64_t time, int32_t searchAttrib) const;
    int32_t getMarkerIndexAtExactTime(uint64_t time) const;
    int32_t getChapterIndexAtTime(uint64_t time) const;
    int32_t adjacentChapterAtTime(uint64_t time, bool forward) const;
    int32_t previousMarkerIndexForBeforeTime(uint64_t time) const;
    int32_t nextMarkerIndexForAfterTime(uint64_t time) const;
    DVDMarker* previousMarkerForBeforeTime(uint64_t time) const;
    DVDMarker* nextMarkerForAfterTime(uint64_t time) const;
    bool markerForWithIgnoring(const DVDMarker* ignoring, uint64_t time) const;
    uint64_t getMarkerLengthWithMarkerIndex(uint32_t index) const;
    uint64_t getChapterLengthWithChapterIndex(uint32_t chapter) const;
    uint64_t getCellLengthWithCellIndex(uint32_t cell) const;
    DVDAsset* GetMarkerClipAssetIDAndOffsetWithMarker(const DVDMarker* marker, uint64_t* offset) const;
    int32_t _getTrackMarkerClipIndex(DVDOID marker) const;
    // The nearest time at or after time at which the marker keeps 0.4 s from its neighbours.
    uint64_t validate_Marker(const DVDMarker* marker, uint64_t time);
    DVDMarker* newMarkerAtWithTime(uint64_t time, uint32_t typeBits = 3);
    // True, with "MarkerPastMovieEnd" recorded, when a chapter or cell marker of these type bits
    // would stand at or past the end of the main video.
    bool refusesMarkerPastMovieEnd(uint64_t time, uint32_t typeBits) const;
    // The same for a new marker asked for at a time less than the least marker distance (0.4 s)
    // before the end ("MarkerNearMovieEnd"); the track's start is always taken.
    bool refusesMarkerNearMovieEnd(uint64_t time, uint32_t typeBits);
    DVDMarker* getMarkerAtExactTime(uint64_t time, bool createIfNeeded, uint32_t createType = 3);
    bool deleteMarker(const DVDMarker* marker);
    void deleteAllMarkersExceptMarker0(bool keepFirst);
    void deleteCellMarkerArray(const std::vector<DVDOID>& markers);
    void deleteAllCellMarkers();
    void revalidateMarkersAfterTime(uint64_t time);
    void addEmbeddedMarkersForClip(const DVDClip* clip);
    // A clip of the asset after the last of video stream 0 (clear: the markers but the first and
    // the clips go first), with the asset's chapters when importing; the first marker is made
    // when the track has none.
    DVDClip* PopulateWithVideoAsset(DVDAsset* asset, bool clearStream, bool importMarkers);
    int32_t getIndexOfMarkerWithType(uint32_t typeBits, uint64_t time, int32_t direction) const;
    // A copy of the highlight stretches; the stretches of every cell marker.
    DVDRangeListPtr getHighLightRangeList() const;
    DVDRangeListPtr getAllMarkerRangeList() const;

    // -- Streams, selection and angles (DVDTrackStreamOps.cpp) --
    DVDStream* getVideoStream(uint32_t index) const;
    DVDStream* getAudioStream(uint32_t index) const;
    DVDStream* getSubtitleStream(uint32_t index) const;
    DVDVideoStreamArray* getVideoStreamFolder() const { return getVideoFolder(); }
    DVDAudioStreamArray* getAudioStreamFolder() const { return getAudioFolder(); }
    DVDSubtitleStreamArray* getSubtitleStreamFolder() const { return getSubtitleFolder(); }
    // Streams in the audio or subtitle folder of the track with that id (0 for none).
    uint32_t getNumTrackAudioStreams(DVDOID track) const;
    uint32_t getNumTrackSubtitleStreams(DVDOID track) const;
    int32_t getVideoStreamIndex(const DVDStream* stream) const;
    int32_t getAudioStreamIndex(const DVDStream* stream) const;
    int32_t getSubtitleStreamIndex(const DVDStream* stream) const;
    uint32_t getNumVideoStreamsWithOnlyUsed(bool onlyUsed) const;
    uint32_t getNumAudioStreamsWithOnlyUsed(bool onlyUsed) const;
    uint32_t getNumSubtitleStreamsWithOnlyUsed(bool onlyUsed) const;
    int32_t getVideoStreamByUsedIndex(uint32_t used) const;
    int32_t getAudioStreamByUsedIndex(uint32_t used) const;
    int32_t getSubtitleStreamByUsedIndex(uint32_t used) const;
    DVDStream* newVideoStream();
    DVDStream* newAudioStream();
    DVDStream* newSubtitleStream();
    bool deleteVideoStreamWithStream(const DVDStream* stream);
    bool deleteAudioStreamWithStream(const DVDStream* stream);
    bool deleteSubtitleStreamWithStream(const DVDStream* stream);
    // 9 video, 8 audio and 32 subtitle streams, unless a video stream is already used.
    void createEmptyStreamsFor();
    int32_t getSelectedVideoStreamIndex() const;
    int32_t getSelectedAudioStreamIndex() const;
    int32_t getSelectedSubtitleStreamIndex() const;
    DVDClip* getFirstVideoClip() const;
    DVDClip* getFirstAudioClip() const;
    DVDClip* getFirstSubtitleClip() const;
    DVDAsset* getFirstVideoAsset() const;
    DVDAsset* getFirstAudioAsset() const;
    DVDAsset* getFirstSubtitleAsset() const;
    DVDClip* getFirstVideoClipOfType(int32_t clipType) const;
    int32_t CheckAngleIntegrity() const;
    bool IsMixedAngle() const;
    bool IsContinuousAngle() const;
    std::vector<DVDRangeListPtr> _getAllRangeLists() const;
    uint64_t getPreviousPOIAtSCR(uint64_t time, bool inclusive) const;
    uint64_t getNextPOIAtSCR(uint64_t time, bool inclusive) const;
    uint64_t getNearestPOIAtSCR(uint64_t time, bool inclusive) const;
    DVDAsset* getFirstAudioAssetInStream(uint8_t index) const;
    // -1 without a first video clip or asset; 0 for a picture.
    int32_t getFrameNumAtTime(uint64_t time) const;
    using ImagePtr = std::shared_ptr<Platform::Image>;
    // Video stream 0's picture at the time; none while no thumbnail source exists.
    ImagePtr getThumbnailWithAt(uint64_t time, QSizeF size) const;
    // Selection across the used streams of all kinds (DVDStreamSelection.cpp).
    bool isSelectedClips() const;
    bool setSelectedAllClipsWithIsSelected(bool selected);
    bool setSelectedAllClipsWithIsSelected(bool selected, const DVDClip* except);
    // Earliest start and latest end of the selected clips; false (outputs untouched) for none.
    bool getSelectedRangeOfWithStart(uint64_t* start, uint64_t* end) const;
    // A stream stretch as one medium; duration 0 is the track's length, fill takes gaps from
    // video stream 0.
    std::shared_ptr<DVDVirtualVideoAsset> createVirtualVideoAssetWithStream(DVDStream* stream, bool fillGapsWithMainAngle,
                                                                            uint64_t at, uint64_t duration,
                                                                            bool includeVimoVideo = false);
    std::shared_ptr<DVDVirtualAudioAsset> createVirtualAudioAssetWithStream(DVDStream* stream, uint64_t at,
                                                                            uint64_t duration);

    // -- Slideshow (DVDTrackSlideshow.cpp); on a track each logs an assertion and answers its default --
    DVDClip* newSlideshowClipWithAsset(const DVDAsset* asset, uint64_t time, const bool* manualAdvance = nullptr,
                                       bool delayedUpdate = false);
    // The new slide's id, all ones when refused.
    DVDOID _newSlideshowClip(DVDOID slideshow, DVDOID asset, uint64_t time, const bool* manualAdvance,
                             bool delayedUpdate);
    bool deleteSlideshowClipWithClipIndex(uint32_t index);
    bool deleteSlideshowClipsWithClipArray(const QList<uint32_t>& indexes);
    bool moveSlideshowClipWithClip(const DVDClip* slide, uint64_t time);
    bool changeSlideshowClipDurationWithClip(const DVDClip* slide, uint64_t duration);
    bool changeSlideshowClipDurationsWithClipArray(const std::vector<DVDOID>& slides, uint64_t duration);
    DVDClip* newSlideshowAudioClipWithAudioAsset(const DVDAsset* asset, int32_t index);
    bool deleteSlideshowAudioClipWithClipIndex(uint32_t index);
    bool deleteSlideshowAudioClipsWithClipArray(const QList<uint32_t>& indexes);
    bool moveSlideshowAudioClipWithClip(const DVDClip* clip, uint32_t index);
    bool associateAudioClipWithSlideshowClipWithVideoClip(const DVDClip* slide, const DVDAsset* asset,
                                                          DVDOID* audioClip = nullptr);
    int32_t _getAudioClipIndexAtSlideshowClip(DVDOID slideshow, DVDOID slide, DVDOID* audioStream) const;
    bool hasAudioAtSlideshowClipWithVideoClip(const DVDClip* slide) const;
    bool hasAudioAssetAtSlideshowClipWithVideoClip(const DVDClip* slide) const;
    DVDClip* getSlideshowAudioClipWithClipIndex(uint32_t index) const;
    int32_t getSlideshowAudioClipIndexWithClip(const DVDClip* clip) const;
    bool removeAudioClipFromSlideshowClipWithVideoClip(const DVDClip* slide);
    int32_t getAudioMode() const { return getSlideshowAudioMode(); }
    uint32_t numSlideshowAudioClips() const { return getNumSlideshowAudioClips(); }
    int32_t getAudioClipIndexAtSlideshowClipWithVideoClip(const DVDClip* slide, DVDOID* audioStream) const;
    uint32_t getNumVideoStreams() const { return getNumVideoStreamsWithOnlyUsed(false); }
    uint32_t getNumAudioStreams() const { return getNumAudioStreamsWithOnlyUsed(false); }
    DVDStream* getSlideshowVideoStream(uint32_t index) const { return getVideoStream(index); }
    DVDStream* getSlideshowAudioStream(uint32_t index) const { return getAudioStream(index); }
    int32_t getSlideshowVideoStreamIndex(const DVDStream* stream) const { return getVideoStreamIndex(stream); }
    int32_t getSlideshowAudioStreamIndex(const DVDStream* stream) const { return getAudioStreamIndex(stream); }
    void setPause(bool pause, const DVDClip* slide) { setPauseForSlide(pause, slide); }
    // revalidateTransitionMarkerForClip for every clip of video stream 0, in order.
    void revalidateTransitionMarkers();
    bool setAudioMode(int32_t mode);
    void setSlideshowAudioModeFromDurationOptions(int32_t mode, const QString* overallAudioFile);
    void updateSlideshowAudioModeForClip(const DVDClip* slide);
    bool getPauseForSlide(const DVDClip* slide) const;
    void setPauseForSlide(bool pause, const DVDClip* slide);
    void newMarkersForSlide(const DVDClip* slide);
    void deleteCellMarkersForSlide(const DVDClip* slide);
    void refreshMarkerForSlide(const DVDClip* slide);
    DVDMarker* cellMarkerAtTransitionForSlide(const DVDClip* slide, bool createIfNeeded = false);
    void setCellMarkerAtTransitionForSlide(const DVDClip* slide);
    void updateStartTimeInSlideshowForMarker(const DVDMarker* marker);
    void removeRedundantCellMarkersInSlideshow();
    void revalidateTransitionMarkerForClip(const DVDClip* clip);
    void reassignMarkersFor();
    void _recreateSlideshowMarkers();
    bool preProcessTransitionsForSlideShow();
    void transformSlideshowTo();
    // Handlers of the slideshow messages; true when handled.
    bool addSlideshowClip(DVDMessage* message);
    bool deleteSlideshowClipsWithMessage(DVDMessage* message);
    bool moveSlideshowClip(DVDMessage* message);
    bool changeSlideshowClipDuration(DVDMessage* message);
    bool associateSlideshowAudioClip(DVDMessage* message);
    bool addSlideshowAudioClip(DVDMessage* message);
    bool deleteSlideshowAudioClips(DVDMessage* message);
    bool moveSlideshowAudioClip(DVDMessage* message);
    // Layouts.
    bool fitSlideshowVideoStreamToAudio();
    bool layoutSlideshowAudioToLoop();
    void updateAudioClipPositions(uint32_t start, const uint64_t* endTime, int64_t offset);
    void updateMarkerPositions(uint32_t firstChangedSlide);
    bool _tryMarkersRelayoutBeforeRecreation();
    // Slides of video stream 0 (or those at the indexes) shorter than the transition type needs
    // (its minimum plus the minimum VOBU time); with onlySameAsParent only slides that follow the
    // slideshow's transition count.
    int32_t getNumClipsWithTooShortForTransitionType(const QString& type, bool onlySameAsParent = false) const;
    int32_t getNumClipsInClipIndexArray(const QList<uint32_t>& indexes, const QString& type,
                                        bool onlySameAsParent = false) const;
    bool _isClip(DVDOID slide, uint64_t shorterThan, bool onlySameAsParent) const;

    // -- Notifications (DVDTrackNotifications.cpp): registered while the track is in a tree --
    ~DVDTrack() override;
    void _postAttach(Tarnelobject* parent) override;
    void _preDetach(Tarnelobject* parent) override;
    void unRegister() override;
    void registerTrackNotificationHandlers();
    void unregisterTrackNotificationHandlers();
    // A slide's new length (a change message naming the clip): the track's still transition fits
    // within it.
    void clipDurationChanged(const DVDMessage* message);
    // The track's transition becomes another type: slides that follow it and are too short for the
    // new type are lengthened, longer ones fit it to themselves.
    void trackTransitionWillChange(const DVDMessage* message);

    // -- Title sets and register cells (DVDTrack.cpp) --
    void _addToVTS();
    void _removeFromVTS();
    void _lockGPRMUsage();
    void _releaseGPRMUsage();
    // The resolution and register-usage trackers, made once.
    void _initPropertyChangeDelegates();
    const DVDPropertyChangeDelegates* propertyChangeDelegates() const { return mPropertyChangeDelegates.get(); }

private:
    class MethodsFromInterfaceLayer adapter() const;
    Tarnelobject* childNamed(const QString& name) const;
    // Video, audio and subtitle stream folders (none where one is missing).
    std::array<DVDStreamArray*, 3> streamFolders() const;
    void initMembers();
    uint64_t singleChoice(const char* pname) const;
    bool setSingleChoice(const char* pname, uint64_t value);
    const class DVDStandard* standard() const;
    // The resolution property, found by its number (its place in the list is remembered).
    const class DVDSingleChoiceProperty* resolutionProperty() const;

    bool mIsSlideshow = false;

    // The resolution record last asked for: a track's subtitles and clips ask for it many times
    // an edit. It is the standard's record for the name at that place of that choice list, so those
    // three decide whether it still holds.
    struct ResolutionMemo {
        const void* standard = nullptr;
        std::shared_ptr<class DVDChoiceList> list; // held, so another list is never taken for it
        uint32_t selection = ~0u;
        DVDResolutionSpecPtr spec;
    };
    mutable std::mutex mResolutionMemoLock;
    mutable ResolutionMemo mResolutionMemo;
    mutable uint32_t mResolutionPropertyIndex = ~0u;

    // Interface-layer state: whether the notification handlers are registered, and a guard so
    // that the audio observer does not answer the changes its own layout makes.
    bool mNotificationsRegistered = false;
    bool mInSlideshowAudioChange = false;
    std::unique_ptr<DVDPropertyChangeDelegates> mPropertyChangeDelegates;
    Platform::ObserverGroup m_trackObservers{this};
};
