// A track of the disc and, with its slideshow flag ("TrackIsSlideshow") set, a slideshow: one class
// for both. It owns its video streams (angles), audio and subtitle streams, its markers and
// stories, a subpicture palette, view information and its slide transition, and carries the
// track-level settings the compilers read. A slideshow answers class id 4 and "SlideShow"; a track
// 3 and "Track"; the flag changes only through the property (a slideshow converted to a track).
//
// Derived values: the duration is the longest stream folder's, the size S + S/33 of the folders'
// sum S (multiplexing overhead). The palette and transition are stand-ins until the menus' colour
// and transition classes exist; the precondition and the title-set and register trackers come
// with the title sets and scripts. Main thread only.
#pragma once

#include "DataObjects/DVDChoiceListSources.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/Tracks/DVDStillAfterPlayback.h"
#include "DataObjects/Tracks/DVDClipRoles.h"
#include "DataObjects/Tracks/DVDStream.h"

#include <array>
#include <utility>

class DVDMarker;
class DVDMarkerArray;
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
    Tarnelobject* getColorPalette() const;
    Tarnelobject* getTransition() const;
    Tarnelobject* getMarkerFolder() const override;
    Tarnelobject* getStoryFolder() const override;
    DVDMarker* markerAtIndex(uint32_t index) const;
    uint32_t getNumMarkers() const;
    uint32_t getNumOfStories() const;
    DVDStream* getFirstVideoStream() const;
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
    // 0 4:3, 1 16:9 letterbox, 2 16:9 pan-scan, 3 both.
    int32_t getAspectRatio() const;
    bool setAspectRatio(int32_t code);
    // True when "TransitionMode" is set or (lookAtClips) a slide has a transition of its own.
    bool hasTransition(bool lookAtClips) const;
    // Deletes a child of one of the track's folders by message, so undo sees it.
    bool deleteChild(DVDOID folder, uint32_t index);
    void invalidateAllClipCache();

    // ---- Clip role ----
    uint64_t getFrameSize() const override;
    DVDRangeListPtr getHighlightRangeList() const override;
    bool isHDTrack() const override;
    uint64_t minDurationForVideoClip() const override;
    uint64_t getPrimaryStreamLength() const override;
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

private:
    class MethodsFromInterfaceLayer adapter() const;
    Tarnelobject* childNamed(const QString& name) const;
    // Video, audio and subtitle stream folders (none where one is missing).
    std::array<DVDStreamArray*, 3> streamFolders() const;
    void initMembers();
    uint64_t singleChoice(const char* pname) const;
    bool setSingleChoice(const char* pname, uint64_t value);
    const class DVDStandard* standard() const;

    bool mIsSlideshow = false;
};
