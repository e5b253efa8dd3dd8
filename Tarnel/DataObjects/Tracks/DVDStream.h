// A stream is one lane of a track's timeline: a video stream (one angle; stream 0 of the video
// folder is the main angle), an audio stream or a subtitle stream. It owns one clip folder
// ("StreamClipFolder") whose clips place assets at DVD times, and carries a label, a language
// (two ISO 639 letters, the first in the high byte; 0 for none) and a set of attribute bits.
//
// The kinds only differ in how they keep their clips in place when one changes: the main angle
// butts them end to end, the other angles push later clips only on overlap, audio leaves them
// (except the first audio stream of a slideshow that loops or fits its audio), subtitles never
// move. The menus' audio streams always butt.
//
// Property changes travel as typed messages through the adapter layer, so they are undoable.
// Main thread only, except that build threads read streams while no edit runs.
#pragma once

#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/TarnelobjectArray.h"
#include "DataObjects/Tracks/DVDClipRoles.h"

#include <memory>
#include <vector>

class DVDAsset;
class DVDBitset;
class DVDClip;
class DVDClipArray;
class DVDRangeList;
class DVDAudioStretchPlan;
class DVDVideoStretchPlan;
class DVDVideoAsset;
class DVDVirtualAudioAsset;
class DVDVirtualVideoAsset;

class DVDStream : public Tarnelobject, public DVDClipStreamP {
public:
    enum StreamType : int32_t { eST_VideoStream = 0, eST_AudioStream = 1, eST_SubtitleStream = 2 };
    // "StreamAttribute" bits.
    enum AttributeBit : uint32_t {
        kDisabledBit = 0,
        kSelectedBit = 1,
        kMutedBit = 2,
        kLockedBit = 3,
        kNormalBit = 4,
    };
    // getContinuity answers.
    enum Continuity : int32_t { kContinuous = 0, kNoContent = 1, kGap = 2, kOverlap = 3 };

    static constexpr int32_t kLanguageNr = 91;
    static constexpr int32_t kStreamAttributeNr = 208;
    static constexpr int32_t kLabelNr = 85;
    // A time no clip covers in getTapeToAbsSCR.
    static constexpr int32_t kGeneralError = int32_t(0xC10C0003);
    // getShortestStillClipDurationWithOnlySameAsParent when no still qualifies.
    static constexpr uint64_t kNoStill = ~uint64_t(0);

    static std::shared_ptr<DVDStream> createStream(DVDProject* project, const QString& name, Tarnelobject* parent);
    // The base, then the clip folder and the three properties; no change messages meanwhile.
    virtual bool init(DVDProject* project, const QString& name, Tarnelobject* parent);

    int32_t getClassID() const override { return eDVDStream_CLASSID; }
    QString archiveClassName() const override { return QStringLiteral("DVDStream"); }
    QString getBaseName() const override;
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;

    // 0 video, 1 audio (also the menus' audio streams), 2 subtitle; 0 for a plain stream.
    int32_t getType() const;

    // ---- Properties ----
    uint32_t getLabel() const;
    bool setLabel(uint32_t label);
    uint16_t getLanguage() const;
    bool setLanguage(uint16_t code);
    // A copy of the bit set; none (after a logged assertion) without the property.
    std::shared_ptr<DVDBitset> getAttributes() const;
    bool setAttributes(const std::shared_ptr<DVDBitset>& bits);
    bool isDisabled() const { return attributeBit(kDisabledBit); }
    bool setDisabled(bool on) { return setAttributeBit(kDisabledBit, on); }
    bool isMuted() const { return attributeBit(kMutedBit); }
    bool setMuted(bool on) { return setAttributeBit(kMutedBit, on); }
    bool isLocked() const { return attributeBit(kLockedBit); }
    bool setLocked(bool on) { return setAttributeBit(kLockedBit, on); }
    bool isNormal() const { return attributeBit(kNormalBit); }
    bool setNormal(bool on) { return setAttributeBit(kNormalBit, on); }

    // Subpicture stream numbers of subtitle streams (low 8 bits); 0 after a logged assertion on
    // other streams.
    uint32_t getDecode4x3() const { return decodeValue("Decode4x3"); }
    bool setDecode4x3(uint32_t v) { return setDecodeValue("Decode4x3", v); }
    uint32_t getDecode16x9LB() const { return decodeValue("Decode16x9LB"); }
    bool setDecode16x9LB(uint32_t v) { return setDecodeValue("Decode16x9LB", v); }
    uint32_t getDecode16x9PS() const { return decodeValue("Decode16x9PS"); }
    bool setDecode16x9PS(uint32_t v) { return setDecodeValue("Decode16x9PS", v); }
    uint32_t getDecodeWide() const { return decodeValue("DecodeWide"); }
    bool setDecodeWide(uint32_t v) { return setDecodeValue("DecodeWide", v); }

    // ---- Clips ----
    DVDClipArray* getClipFolder() const;
    uint32_t numberOfClips() const;
    DVDClip* getClip(uint32_t index) const;
    // -1 when absent.
    int32_t getClipIndex(const DVDClip* clip) const;
    int32_t getClipIndexAtTime(uint64_t time, int32_t searchAttrib) const;
    // Only when the clip covering the time is the excluded one (and not the first): the clip before
    // it when the time lies inside that one (both ends included), else the excluded one's index;
    // -1 otherwise. The attribute is not used.
    int32_t getClipIndexAtTime(uint64_t time, int32_t searchAttrib, const DVDClip* excludedClip) const;
    // The clip covering the time, or none.
    DVDClip* getClipAtTime(uint64_t time) const;
    DVDAsset* getFirstClipAsset() const;
    // The nearest track or slideshow above the stream.
    Tarnelobject* getParentTrack() const;
    bool isUsed() const { return numberOfClips() > 0; }
    bool setClipPositionUpdateAllowed(bool allowed);

    // ---- Creating, deleting and moving clips (each a message, so undo sees it) ----
    // A clip for the asset (none: a clip without asset) at the time; the track's markers after it
    // are checked again when it lands in the main angle. None when the folder made none.
    DVDClip* newClipAtWithAsset(const DVDAsset* asset, uint64_t time);
    // The same with the clip's length.
    DVDClip* newClipAtWithAsset(const DVDAsset* asset, uint64_t time, uint64_t duration);
    // At the clip of that index's start; at the end for a negative index or one past the last.
    DVDClip* newClipAtWithAsset(const DVDAsset* asset, int32_t index);
    bool deleteClipWithClipIndex(uint32_t index);
    bool deleteClip(const DVDClip* clip);
    // From the last clip to the first; false at the first that fails.
    bool deleteAllClips();
    // Audio streams: every clip that starts at or after the time moves by amount (a clip across the
    // time stays).
    void moveAudioClipsAfterTime(uint64_t time, int64_t amount);

    // ---- Derived values ----
    // The last clip's start plus its interface duration; 0 without clips.
    uint64_t getLength() const;
    void recalcDuration_recalcParent(bool recalcParent) override;
    void recalcSize_recalcParent(bool recalcParent) override;
    uint64_t getSizeForInterface() const;
    int32_t getContinuity() const { return getContinuityInRangeWithAt(0, getLength()); }
    int32_t getContinuityInRangeWithAt(uint64_t start, uint64_t duration) const;
    uint64_t getShortestStillClipDurationWithOnlySameAsParent(bool onlySameAsParent) const;
    // A tape time of the clips' sources to the stream's time; kGeneralError for none.
    int32_t getTapeToAbsSCR(uint64_t* time) const;
    bool isReadyForMpegExport() const;

    // ---- Keeping clips in place ----
    // The kinds' rule; the plain stream keeps its clips where they are.
    void updateTimePositions(uint32_t index) override { (void)index; }
    // No gaps and no overlaps from the clip before index on (the first clip at 0 for index 0).
    void buttTimePositions(uint32_t index);
    // Later clips move (never earlier) when they overlap the clip at index.
    void updateTimePositionsToFitChild(uint32_t index);

    // ---- Asset legality (a refusal records one error and answers false) ----
    bool checkIfVideoAssetIsLegalForWithAsset(DVDAsset* asset, uint64_t time);
    bool checkIfAudioAssetIsLegalForWithAsset(DVDAsset* asset, uint64_t time, const DVDClip* ignoring = nullptr);

    // ---- A stretch as one medium (video streams; audio for the audio builder) ----
    // [at, at + duration) of the stream (duration 0: to the stream's end) as segments of its clips'
    // GOPs; a gap is filled from the main angle when one is given (it must be continuous), else
    // held. Stills are held after the first segment unless encodeStills; an unencoded movie-file
    // clip counts only with includeVimoVideo. None when a segment, a still or the main angle fails.
    // The plan answers the snapping's questions; the virtual asset is the medium itself.
    std::shared_ptr<DVDVideoStretchPlan> planVirtualVideoStretch(DVDStream* mainAngle, uint64_t at, uint64_t duration,
                                                                 bool includeVimoVideo = false,
                                                                 bool encodeStills = false);
    std::shared_ptr<DVDVirtualVideoAsset> createVirtualVideoAssetWithMainAngleStream(DVDStream* mainAngle, uint64_t at,
                                                                                    uint64_t duration,
                                                                                    bool includeVimoVideo = false,
                                                                                    bool encodeStills = false);
    std::shared_ptr<DVDVirtualVideoAsset> createVirtualAsset(uint64_t at, uint64_t duration)
    {
        return createVirtualVideoAssetWithMainAngleStream(nullptr, at, duration);
    }
    // The audio of [at, at + duration) in whole access units, silence where no clip plays.
    std::shared_ptr<DVDAudioStretchPlan> planVirtualAudioStretch(uint64_t at, uint64_t duration);
    std::shared_ptr<DVDVirtualAudioAsset> createVirtualAudioAsset(uint64_t at, uint64_t duration);
    // Snaps a stream time to a GOP boundary or a still's snap points: snap 1 forward, 0 nearest,
    // -1 backward; with forceMove the time moves at least a frame when it can; includeClipEnd
    // counts the stream's end as a boundary. True when the time changed.
    bool getGOPAdjustedSCRWithTime(uint64_t* time, int snap, bool forceMove, bool includeClipEnd = false);
    // Where a marker asked for at the time lands, with the same arguments: on a movie the build
    // encodes, the frame shown at the time (the encoder starts a closed GOP at every chapter, and a
    // stream encoded before without one is encoded again); on MPEG video, which has its GOPs
    // already, a GOP boundary as above. True when the time changed.
    bool getMarkerAdjustedSCRWithTime(uint64_t* time, int snap, bool forceMove, bool includeClipEnd = false);
    // DVD time of one frame of the track's (or the disc's) video; 0 when neither has one.
    uint64_t frameTime() const;

    // ---- Clip selection (DVDStreamSelection.cpp); changes are "SelectedState" messages ----
    bool isSelectedClips() const;
    uint32_t numSelectedClips() const;
    bool setSelectedAllClipsWithIsSelected(bool selected) { return setSelectedAllClipsWithIsSelected(selected, nullptr); }
    // Every clip but except; deselecting leaves a sole selected except alone.
    bool setSelectedAllClipsWithIsSelected(bool selected, const DVDClip* except);
    // Start of the first and end of the last selected clip; false (outputs untouched) for none.
    bool getSelectedRangeOfWithStart(uint64_t* start, uint64_t* end) const;

    // ---- Edit validation (positions are indexes in the clip folder) ----
    // A start for the clip's start edge: snapped to the asset's GOPs, not before the asset's first
    // picture; on the main angle an earlier start lengthens the clip instead of moving it.
    uint64_t validate_resizeStartWithPos(uint32_t position, int64_t start);
    // An end: snapped to the asset's GOPs (its end included), not past the asset's end but for stills.
    uint64_t validate_resizeEndWithPos(uint32_t position, uint64_t end);
    // Whether a clip of the asset may be added at the time (maxDuration 0: the asset's length); the
    // first audio clip of a stream sets the stream's grid to its audio frame, kept only on success.
    bool validate_addClipWithUsingAsset(DVDAsset* asset, uint64_t insertPoint, uint64_t maxDuration,
                                        uint64_t* newStart, uint64_t* newDuration);
    // A duration: its end snapped to the asset's GOPs, no longer than the asset after the offset.
    uint64_t validate_resizeDurationWithPos(uint32_t position, uint64_t duration);
    // Start (snapped to the clip's GOPs) and duration (within the asset) together; false when the
    // range list refuses them.
    bool validate_setValuesWithPos(uint32_t position, uint64_t start, uint64_t duration, uint64_t* newStart,
                                   uint64_t* newDuration);
    bool validate_moveWithPos(uint32_t position, uint64_t hotspotOffset, uint64_t to, uint64_t* newStart,
                              uint64_t* newDuration);
    // A drop of the asset (its length and format) at the time.
    bool validate_dropAssetWithTo(uint64_t time, DVDAsset* asset, uint64_t* newStart, uint64_t* newDuration);
    // A stream time inside the clip snapped to the nearest GOP of its video (nothing for other media).
    void _adjustToGOPForClip(const DVDClip* clip, uint64_t* time);
    // The same with the clip of this stream that covers the time.
    void _adjustToPrimaryVideoGOPDVDTime(uint64_t* time);
    // Where a clip (none: a new clip of no asset) may start near the time. Video angles other than
    // the main one lean on the track's markers; audio and subtitles take the time as it is.
    uint64_t constrainClipInWithMediaClip(DVDClip* clip, uint64_t time, bool enforceMinGOP);
    uint64_t constrainClipInWithMediaClipToStartTime(DVDClip* clip, uint64_t time, bool enforceMinGOP);
    uint64_t _constrainClipInStream(DVDClip* clip, uint64_t time, bool enforceMinGOP);
    uint64_t _constrainVideoClipInStream(DVDClip* clip, uint64_t time, bool enforceMinGOP);
    // Whether this is the track's video stream 0.
    bool _isPrimaryVideoStreamView() const;

    // ---- Angles ----
    // Whether [assetOffset, assetOffset + duration) of the asset can play as an angle beside
    // [at, at + duration) of this video stream (built with stills encoded and movie-file video).
    // lastValidSCRofAngle, when given, learns how far the two agree.
    bool isCompatibleWithAngleAsset(DVDVideoAsset* asset, uint64_t assetOffset, uint64_t at, uint64_t duration,
                                    bool allowGaps = false, uint64_t* lastValidSCRofAngle = nullptr);
    // The same for [at, at + duration) of both streams.
    bool isCompatibleToAngleStreamWithAngleStream(DVDStream* other, uint64_t at, uint64_t duration,
                                                  bool allowGaps = false, uint64_t* lastValidSCRofAngle = nullptr);

    // ---- Subtitle and audio clip placement ----
    // A new clip of the folder, not yet inserted (subtitle streams give it the user's defaults when
    // asked, for the default subtitle length).
    DVDClip* createClipWithSetSubtitleDefaults(bool setDefaults);
    // Inserts a created clip (a subtitle clip first fitted to the button highlights).
    void addCreatedClip(DVDClip* clip);
    // What placing many new subtitle clips reads once: the track's frame duration, its highlight
    // areas and the clips already in the folder (which the new clips are checked against as each
    // single one is).
    struct SubtitlePlacement {
        uint64_t frame = 0;
        std::shared_ptr<DVDRangeList> clips;
        std::shared_ptr<DVDRangeList> highlights;
        bool valid = false;
    };
    SubtitlePlacement subtitlePlacement();
    // A new subtitle clip of the folder, not yet inserted, where moving a new clip to start and
    // giving it the length duration (setStartTime, then setDurationForInterface) puts it; made at
    // once with its start and length when those edits pass their checks, else made and edited.
    DVDClip* createPlacedSubtitleClip(const SubtitlePlacement& placement, uint64_t start, uint64_t duration);
    // Inserts created subtitle clips in their order, as addCreatedClip does one by one; the
    // highlight areas are read once.
    void addCreatedSubtitleClips(const std::vector<DVDClip*>& clips);
    // "SubtitleLength" seconds (5 when unset) in DVD time.
    uint64_t defaultSubtitleLength() const;
    // Duration, fades, colours, text look, alignment and offset of a new subtitle clip: the track's
    // own subtitle settings where it has them, else the user's defaults.
    void _setSubtitleClipDefaults(DVDClip* clip, uint64_t duration);
    // Keeps a subtitle clip inside the highlight area it starts in; one in the last, open area
    // reaches the end of the track's main video.
    void _adaptToHighLight(DVDClip* clip, uint64_t start, uint64_t duration);
    void _adaptToHighLight(DVDClip* clip, uint64_t start, uint64_t duration, DVDClipTrackP& track,
                           const DVDRangeList& highlights);
    // After a new clip on the track's main angle: the markers after it are revalidated, and a track
    // that takes its resolution and aspect from the clip while holding others records
    // "TrackResolutionChanging" (the clip stays).
    void _validateTrackElementsWithClip(const DVDClip* clip, uint64_t time);
    // Places the audio of a video clip inserted at time with videoDuration: a clip across the time
    // is cut there, later clips move by videoDuration, and the new clip takes at most duration. When
    // no picture of the track follows the new video, nothing moves: the new clip takes the place of
    // what lies under it. None when the stream refuses the asset there.
    DVDClip* insertAndOverwriteNewAudioClipAtWithAsset(DVDAsset* asset, uint64_t time, uint64_t duration,
                                                       uint64_t videoDuration);
    // Clips wholly between start and end are deleted, those across either end trimmed to it.
    void overwriteClipsBetween(uint64_t start, uint64_t end);
    bool moveAudioClipFromIndex(uint32_t from, uint32_t to);
    void updateClipPositionForClip(const DVDClip* clip);
    // A copy of the stream's range list.
    DVDRangeListPtr getRangeListOf() const;

protected:
    bool attributeBit(uint32_t bit) const;
    bool setAttributeBit(uint32_t bit, bool on);
    uint32_t decodeValue(const char* name) const;
    bool setDecodeValue(const char* name, uint32_t value);
    // Changes from the stream to itself, so that they travel as typed messages.
    class MethodsFromInterfaceLayer adapter() const;
    // The video stream 0 of the track above, or none.
    DVDStream* mainAngleOfTrack() const;
    // With position updates off, so that the moves do not call back.
    void withoutPositionUpdates(const std::function<void(DVDClipArray&)>& moves);

    uint32_t m_ClipFolderChildID = kNotFound;
};

class DVDVideoStream : public DVDStream {
public:
    static std::shared_ptr<DVDVideoStream> createVideoStream(DVDProject* project, const QString& name,
                                                             Tarnelobject* parent);
    int32_t getClassID() const override { return eDVDVideoStream_CLASSID; }
    QString archiveClassName() const override { return QStringLiteral("DVDVideoStream"); }
    QString getBaseName() const override;
    // Main angle: butt; other angles: push on overlap.
    void updateTimePositions(uint32_t index) override;
    // Whether this is stream 0 of its folder.
    bool isMainAngle() const;
    // The asset of the first clip whose asset is video, or none.
    DVDAsset* firstVideoAsset() const;
    // Re-times the still clips after an NTSC/PAL change.
    void handleVideoStandardChange();
};

class DVDAudioStream : public DVDStream {
public:
    static std::shared_ptr<DVDAudioStream> createAudioStream(DVDProject* project, const QString& name,
                                                             Tarnelobject* parent);
    int32_t getClassID() const override { return eDVDAudioStream_CLASSID; }
    QString archiveClassName() const override { return QStringLiteral("DVDAudioStream"); }
    QString getBaseName() const override;
    // Only the first audio stream of a slideshow whose audio mode is not "Audio Clip Per Slide"
    // butts its clips.
    void updateTimePositions(uint32_t index) override;
    // Every clip after index moves by offset.
    void updateSlideshowAudioClipsFromIndex(uint32_t index, int64_t offset);
};

// The audio of a menu (one per menu language): its clips always lie end to end, and the folder
// above learns every new duration.
class DVDMenuAudioStream : public DVDAudioStream {
public:
    static std::shared_ptr<DVDMenuAudioStream> createMenuAudioStream(DVDProject* project, const QString& name,
                                                                     Tarnelobject* parent);
    int32_t getClassID() const override { return eDVDMenuAudioStream_CLASSID; }
    QString archiveClassName() const override { return QStringLiteral("DVDMenuAudioStream"); }
    void updateTimePositions(uint32_t index) override;
    void recalcDuration_recalcParent(bool recalcParent) override;
};

class DVDSubtitleStream : public DVDStream {
public:
    static constexpr int32_t kDecode4x3Nr = 281;
    static constexpr int32_t kDecode16x9LBNr = 282;
    static constexpr int32_t kDecode16x9PSNr = 283;
    static constexpr int32_t kDecodeWideNr = 284;

    static std::shared_ptr<DVDSubtitleStream> createSubtitleStream(DVDProject* project, const QString& name,
                                                                   Tarnelobject* parent, uint32_t initval = 0);
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent) override;
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent, uint32_t initval);
    int32_t getClassID() const override { return eDVDSubtitleStream_CLASSID; }
    QString archiveClassName() const override { return QStringLiteral("DVDSubtitleStream"); }
    QString getBaseName() const override;
};

// ---- Stream folders ----

class DVDStreamArray : public TarnelobjectArray {
public:
    static std::shared_ptr<DVDStreamArray> createStreamFolder(DVDProject* project, const QString& name,
                                                              Tarnelobject* parent);
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent);
    int32_t getClassID() const override { return eDVDStreamFolder_CLASSID; }
    QString archiveClassName() const override { return QStringLiteral("DVDStreamArray"); }
    std::shared_ptr<Tarnelobject> createChild(DVDMessage* request) override;
    // The longest duration of the streams.
    void recalcDuration_recalcParent(bool recalcParent) override;
    // Every clip folder drops its cached range list.
    void invalidateAllClipCache();
    DVDStream* streamAt(uint32_t index) const;

protected:
    bool initWithChildType(DVDProject* project, const QString& name, Tarnelobject* parent, int32_t childClassID);
    virtual std::shared_ptr<DVDStream> makeStream();
    // How many streams of this kind a title holds (0: no limit) and the refusal's text.
    struct StreamLimit {
        uint32_t count = 0;
        const char* errorKey = nullptr;
    };
    virtual StreamLimit streamLimit() const { return {}; }
};

class DVDVideoStreamArray : public DVDStreamArray {
public:
    static std::shared_ptr<DVDVideoStreamArray> createVideoStreamFolder(DVDProject* project, const QString& name,
                                                                        Tarnelobject* parent);
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent)
    {
        return initWithChildType(project, name, parent, eDVDVideoStream_CLASSID);
    }
    int32_t getClassID() const override { return eDVDVideoStreamFolder_CLASSID; }
    QString archiveClassName() const override { return QStringLiteral("DVDVideoStreamArray"); }
    void handleVideoStandardChange();

protected:
    StreamLimit streamLimit() const override;
    std::shared_ptr<DVDStream> makeStream() override;
};

class DVDAudioStreamArray : public DVDStreamArray {
public:
    static std::shared_ptr<DVDAudioStreamArray> createAudioStreamFolder(DVDProject* project, const QString& name,
                                                                        Tarnelobject* parent);
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent)
    {
        return initWithChildType(project, name, parent, eDVDAudioStream_CLASSID);
    }
    int32_t getClassID() const override { return eDVDAudioStreamFolder_CLASSID; }
    QString archiveClassName() const override { return QStringLiteral("DVDAudioStreamArray"); }

protected:
    StreamLimit streamLimit() const override;
    std::shared_ptr<DVDStream> makeStream() override;
};

class DVDSubtitleStreamArray : public DVDStreamArray {
public:
    static std::shared_ptr<DVDSubtitleStreamArray> createSubtitleStreamFolder(DVDProject* project,
                                                                              const QString& name,
                                                                              Tarnelobject* parent);
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent)
    {
        return initWithChildType(project, name, parent, eDVDSubtitleStream_CLASSID);
    }
    int32_t getClassID() const override { return eDVDSubtitleStreamFolder_CLASSID; }
    QString archiveClassName() const override { return QStringLiteral("DVDSubtitleStreamArray"); }

protected:
    StreamLimit streamLimit() const override;
    // Numbered by its position when appended (the first subtitle stream 1).
    std::shared_ptr<DVDStream> makeStream() override;
};

// What a slideshow tells its first audio stream (0 normal, 1 loop, 2 fit to audio, 3 a clip per
// slide); a track answers nothing.
class DVDSlideshowAudioModeP {
public:
    virtual ~DVDSlideshowAudioModeP() = default;
    virtual int32_t getSlideshowAudioMode() const = 0;
};
