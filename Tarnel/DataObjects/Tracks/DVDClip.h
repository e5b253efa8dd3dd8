// A clip places one asset on one stream of a track, a slideshow or a menu's audio: where on the
// stream's time line it starts ("ClipPosition"), how long it plays ("ClipLength") and from which
// point of the asset ("ClipOffset"), all in DVD time (27 MHz, unsigned 64-bit).
//
// Clips are the children of their stream's clip folder (DVDClipArray), which keeps them in start
// order with a cached range list. Edits that editors make (trims, moves, pans, set-all) travel as
// messages 1431-1435 to the clip, are validated against that range list and the asset, snapped to
// the clip's grid and applied as ordinary property changes, so undo and observers see them.
//
// Kinds: DVDAudioClip (audio streams), DVDVideoClip (video streams), DVDSubtitleClip (subtitle
// streams; owns a DVDSubtitleInfo). Everything here belongs to the main thread.
#pragma once

#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/Tools/DVDRangeList.h"
#include "Runtime/NotificationCenter.h"

class DVDAsset;
class DVDClipArray;
class DVDClipTrackP;
class DVDSubtitleInfo;

// Edit messages of a clip (sent to the clip; answered with its position, offset and duration).
enum DVDClipMessage : int32_t {
    eMESSAGE_CLIP_SET_ALL = 1431,
    eMESSAGE_CLIP_TRIM_START = 1432,
    eMESSAGE_CLIP_TRIM_END = 1433,
    eMESSAGE_CLIP_PAN = 1434,
    eMESSAGE_CLIP_MOVE = 1435,
};

// Clip type codes (what the range list keeps per clip).
enum DVDClipType : int32_t {
    eCLIPTYPE_NONE = 0,
    eCLIPTYPE_MPEG_VIDEO = 1,
    eCLIPTYPE_MOVIE_VIDEO = 2,
    eCLIPTYPE_STILL = 3,
    eCLIPTYPE_COMPRESSED_AUDIO = 4,
    eCLIPTYPE_PCM_AUDIO = 5,
    eCLIPTYPE_MPEG_AUDIO = 6,
    eCLIPTYPE_SUBTITLE_TEXT = 7,
    eCLIPTYPE_SUBTITLE_GRAPHIC = 8,
};

extern const QString QAVAssociatedAssetWasModifiedNotification;
// Posted when a still's new length made its track's transition fit (object: the change message).
extern const QString QAVClipDurationChangedNotification;
// Posted after a video clip's transition mode changed (object: the clip).
extern const QString QAVSlideTransitionModeDidChangeNotification;

// The "TransitionMode" of a track, slideshow or clip; off when it has none.
uint64_t DVDTransitionModeOf(const Tarnelobject& owner);

class DVDClip : public Tarnelobject {
public:
    // Property-name numbers of the clip's own properties.
    static constexpr int32_t kAssetNr = 7;
    static constexpr int32_t kClipPositionNr = 201;
    static constexpr int32_t kClipLengthNr = 202;
    static constexpr int32_t kClipOffsetNr = 203;
    static constexpr int32_t kClipHoldLengthNr = 204;
    static constexpr int32_t kClipAttributeNr = 206;
    static constexpr int32_t kClipIsFabricatedNr = 207;
    // "ClipAttribute" bits.
    static constexpr uint32_t kClipNormalBit = 4;
    // Size of a subtitle clip, and what editors show for subtitle and still clips (bytes).
    static constexpr uint64_t kSubtitleClipSize = 8500;

    DVDClip();
    ~DVDClip() override;

    // The designated initialiser: the asset (its id, 0 for none) over the project's choice list
    // `list`, the position and duration; then size and duration are computed.
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent, bool nameEditable, DVDOID assetID,
              int32_t list, uint64_t timePosition, uint64_t duration);
    // The asset's duration, or 1 when the asset reports none.
    static uint64_t durationOfAsset(DVDProject* project, DVDOID assetID);
    // No asset (choice list 1), position 0.
    bool initEmpty(DVDProject* project, const QString& name, Tarnelobject* parent, bool nameEditable);

    int32_t getClassID() const override { return eDVDClip_CLASSID; }
    QString archiveClassName() const override { return QStringLiteral("DVDClip"); }

    // ---- The three values, read and written directly (no validation) ----
    uint64_t getClipTimePosition() const;
    uint64_t getClipOffset() const;
    uint64_t getClipDuration() const;
    // Each is a change by index (message type 2 from the clip to itself) through changeProperty.
    bool setClipTimePosition(uint64_t value);
    bool setClipOffset(uint64_t value);
    bool setClipDuration(uint64_t value);
    // The asset's id; 0 for none.
    DVDOID getActualAsset() const;
    DVDAsset* getAssetObject() const;
    // The duration of the object with that id; 0 when there is none.
    uint64_t getAssetDuration(DVDOID assetID) const;
    // The asset's length when the clip last followed a change of it (0: not known yet).
    uint64_t assetDurationSeen() const { return m_assetDurationSeen; }
    // The asset kind of the object with that id (0 for none).
    int32_t getAssetType(DVDOID assetID) const;

    // ---- Kind-dependent answers ----
    // Cached once computed (0 is "not yet").
    int32_t getClipType();
    // The unit edits snap to.
    virtual uint64_t getClipGrid() const { return 1; }
    // How long offset + duration may be: the asset's length (all ones when it has no valid id).
    virtual uint64_t getClipMaxDuration() const;
    void recalcSize_recalcParent(bool recalcParent) override;
    void recalcDuration_recalcParent(bool recalcParent) override;

    // ---- Surroundings ----
    DVDClipArray* getClipFolder() const;
    Tarnelobject* getStream() const;
    DVDClipTrackP* getTrackRole() const;
    // The marker of the clip's track at or before the clip's start; none outside a track with
    // markers (logged when the track has markers but none there).
    Tarnelobject* getParentMarker() const;
    // 0 video (or unknown), 1 audio, 2 subtitle: by the class of the clip's stream.
    int32_t getType() const;
    // Whether the clip lies in its track's main video stream (range-list type 1).
    bool isInMainVideoStream() const;

    // ---- Interface layer ----
    uint64_t getStartTime() const { return getClipTimePosition(); }
    void setStartTime(uint64_t start) { moveWithNewStart(start); }
    uint64_t getDurationForInterface() const { return getClipDuration(); }
    void setDurationForInterface(uint64_t duration);
    uint64_t getEndTime() const { return getClipTimePosition() + getClipDuration(); }
    // Trims the end to the time, keeping start and offset (a validated edit).
    void setEndTime(uint64_t end);
    uint64_t getAssetOffset() const { return getClipOffset(); }
    // Pans the media under the clip (a validated edit).
    void setAssetOffset(uint64_t offset) { panWithNewOffset(offset); }
    DVDAsset* getAsset() const { return getAssetObject(); }
    bool setAsset(const DVDAsset* asset);
    // The part of the clip covered by media, and the rest.
    uint64_t getAssetDuration() const;
    uint64_t getExpansionDuration() const;
    uint64_t getSizeForInterface();
    uint64_t minDurationForMedia() const;
    uint64_t maxDurationForMedia() const;
    uint64_t validate_setDurationFor(uint64_t duration) const { return std::max(duration, minDurationForMedia()); }

    // ---- GOPs of the video under the clip (0 for anything but a video asset) ----
    // The GOP at the clip's offset, at the end of its media, and at that end plus half a frame.
    uint64_t getAssetStartGop() const;
    uint64_t getAssetEndGop() const;
    uint64_t getAssetAdjustedEndGop() const;
    // A clip-relative time snapped to the asset's GOPs (snap 1 forward, 0 nearest, -1 backward);
    // true when it changed. The pan form takes an offset into the asset; the resize form, with
    // forResize, a new duration kept within the clip's shortest and longest; the include-end form
    // counts the asset's end as a boundary. Without video only a resize is bounded (and any other
    // time becomes 0).
    bool getGOPAdjustedSCRWithTime(uint64_t* time, int snap, bool forceMove);
    bool getGOPAdjustedSCRForPan(uint64_t* time, int snap, bool forceMove, bool forPan);
    bool getGOPAdjustedSCRWithResizeWithTime(uint64_t* time, int snap, bool forceMove, bool forResize);
    bool getGOPAdjustedSCRIncludeEndSCR(uint64_t* time, int snap, bool forceMove, bool includeEndSCR);
    bool _getClipGOPAdjustedSCRWithResizeWithTime(uint64_t* time, int snap, bool forceMove, bool forResize, bool forPan,
                                                  bool includeEndSCR);

    // ---- Copies ----
    // A copy at the start the stream proposes for this clip's asset and duration there; none when
    // the stream refuses it.
    DVDClip* duplicateWithNewStart(uint64_t start);
    // A copy in the other stream's folder, moved to the start (the clip's own by default); none when
    // the stream is no stream or the copy was not made.
    DVDClip* duplicateIntoStream(Tarnelobject* stream, uint64_t newStart);
    DVDClip* duplicateIntoStream(Tarnelobject* stream) { return duplicateIntoStream(stream, getClipTimePosition()); }

    // ---- Slide transition (video clips of stills; none for anything else) ----
    Tarnelobject* getSlideTransition() const;
    // "TransitionMode"; 0 (and nothing written) without a slide transition.
    uint64_t getSlideTransitionMode() const;
    bool setSlideTransitionMode(uint64_t mode);
    // The slide transition exists and plays.
    bool clipHasTransition() const;
    // How long the transition that plays over the clip is at least (0 without one).
    uint64_t _minTransitionDurationForClip() const;

    // ---- Edit requests (each a message to the clip) ----
    bool trimStartWithNewStart(uint64_t start, bool preserveOffset);
    bool trimStartWithNewStart(uint64_t start);
    bool trimEndWithNewEnd(uint64_t end, bool preserveOffset);
    bool trimEndWithNewEnd(uint64_t end) { return trimEndWithNewEnd(end, true); }
    bool panWithNewOffset(uint64_t offset);
    bool setAllValuesWithNewStart(uint64_t start, uint64_t offset, uint64_t duration);
    bool moveWithHotSpot(uint64_t hotSpot, uint64_t hotSpotOffset);
    bool moveWithNewStart(uint64_t start) { return moveWithHotSpot(start, 0); }

    // ---- Validation queries (nothing changes) ----
    uint64_t validate_resizeStartWithTo(uint64_t start);
    uint64_t validate_resizeEndWithTo(uint64_t end);
    uint64_t validate_resizeDurationWithTo(uint64_t duration);
    bool validate_moveWithHotspotOffset(uint64_t hotspotOffset, uint64_t to, uint64_t* newStart, uint64_t* newDuration);
    bool validate_setValuesWithStart(uint64_t start, uint64_t duration, uint64_t* newStart, uint64_t* newDuration);

    // ---- The validated edits behind the messages; false when nothing could change ----
    bool validated_setAllClipValues(uint64_t start, uint64_t offset, uint64_t duration);
    bool validated_trimClipStart(uint64_t start, bool preserveOffset);
    bool validated_trimClipEnd(uint64_t end, bool preserveOffset);
    bool validated_panClip(uint64_t offset);
    bool validated_moveClip(uint64_t hotSpot, uint64_t hotSpotOffset);

    // ---- Messages, changes, life cycle ----
    bool handleDirectMessages(DVDMessage* message) override;
    bool changeProperty(DVDProperty* property, DVDMessage* message) override;
    void _postAttach(Tarnelobject* parent) override;
    void _preDetach(Tarnelobject* parent) override;
    bool postProcess() override;
    void deleteRecursive() override;
    void unRegister() override;
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;
    // The asset's "Duration", "OrgFileSize" or "OrgFileModDate" changed (message 4 from the asset).
    void handleAssetPropertyChanged(const DVDMessage* message);
    // The asset's validity changed (message 602 with a boolean).
    void handleAssetValidityChanged(const DVDMessage* message);

protected:
    // The kind's clip type from the asset (0 for the plain clip).
    virtual int32_t _getClipType() { return eCLIPTYPE_NONE; }
    // The four indexes, looked up by persistent name.
    void initMembers();
    bool setValueByIndex(uint32_t index, uint64_t value);
    uint64_t valueByIndex(uint32_t index) const;
    // Snaps to the clip's grid (halves up) when the grid is above 1.
    uint64_t snapToGrid(uint64_t time) const;
    // The range list of the folder and this clip's index in it, when the clip is in a tree and
    // the list knows it; none otherwise (edits then validate as a drop). Held, since an edit may
    // drop the folder's cache while it runs.
    DVDRangeListPtr rangeListAndIndex(uint32_t* index) const;
    DVDRangeListPtr highlightList() const;
    // Validates a drop of this clip's asset at start with duration (outside a tree).
    bool validateAsDrop(uint64_t* start, uint64_t* duration) const;
    // Records one refusal ("ErrorMessages") and answers false.
    static bool refuse(const char* key);
    // Sets a validated start and duration (and the offset, when given) in an order that never
    // lets the clip pass over a neighbour; a length of 0 is refused.
    bool applyPlacement(uint64_t newStart, uint64_t newDuration, std::optional<uint64_t> offset);
    // Appends position, offset and duration to an edit message.
    void appendValues(DVDMessage* message) const;
    bool sendEdit(int32_t type, const std::function<void(DVDMessage&)>& fill);
    void observeAsset();
    void unobserveAsset();

    uint32_t m_ActualAssetPropertyID = kNotFound;
    uint32_t m_TimePositionPropID = kNotFound;
    uint32_t m_OffsetPropID = kNotFound;
    uint32_t m_DurationPropID = kNotFound;
    int32_t m_clipType = 0;
    // The clip's own registrations (the asset's are apart: they change with the asset).
    Platform::ObserverGroup m_observers{this};

private:
    DVDOID m_observedAsset = 0;
    uint64_t m_assetDurationSeen = 0; // the asset's length when the clip last looked (0: unknown)
    bool m_observing = false;
    Platform::ObserverGroup m_assetObservers{this};
};

class DVDAudioClip : public DVDClip {
public:
    // Duration 0: the asset's (or 1 when it reports none).
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent, DVDOID assetID, uint64_t timePosition,
              uint64_t duration = 0);
    int32_t getClassID() const override { return eDVDAudioClip_CLASSID; }
    QString archiveClassName() const override { return QStringLiteral("DVDAudioClip"); }
    uint64_t getClipGrid() const override;
    void recalcSize_recalcParent(bool recalcParent) override;

protected:
    int32_t _getClipType() override;
};

class DVDVideoClip : public DVDClip {
public:
    // Duration 0: the asset's (or 1 when it reports none).
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent, DVDOID assetID, uint64_t timePosition,
              uint64_t duration = 0);
    static constexpr int32_t kTransitionModeNr = 544;
    // "TransitionMode": no transition, the clip's own, or the one of its track or slideshow.
    static constexpr uint64_t kTransitionOff = 0;
    static constexpr uint64_t kOwnTransition = 0xFFFFFF0B;
    static constexpr uint64_t kSameAsParentTransition = 0xFFFFFF08;
    // Size of a still on an SD and an HD track, before its transition (bytes).
    static constexpr uint64_t kStillSizeSD = 153600;
    static constexpr uint64_t kStillSizeHD = 307200;

    int32_t getClassID() const override { return eDVDVideoClip_CLASSID; }
    QString archiveClassName() const override { return QStringLiteral("DVDVideoClip"); }
    uint64_t getClipGrid() const override;
    // The asset's duration for MPEG video; no limit for anything else (stills above all).
    uint64_t getClipMaxDuration() const override;
    uint64_t getTransitionMode() const;
    // Video: bit rate x duration; stills: a fixed picture size plus the transition's.
    void recalcSize_recalcParent(bool recalcParent) override;
    // After an NTSC/PAL change a still lasts the nearest whole number of the new frames. False
    // (with one recorded error, the duration kept) when no frame time can be found.
    bool handleVideoStandardChange();

    // ---- The still's transition ----
    // Shortens the transition when it leaves the clip less than the disc's minimum VOBU time; when
    // even its shortest does not fit, the message (if any) is answered as refused (type 5).
    void adjustTransitionDuration(DVDOID transitionID, uint64_t clipDuration, DVDMessage* message);
    // A still's new length fits the transition that plays over it; a new transition mode makes the
    // still long enough for that transition.
    bool changeProperty(DVDProperty* property, DVDMessage* message) override;
    bool postProcess() override;
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;
    // A new kind of transition for the clip's own: the still grows to its shortest length.
    void clipTransitionWillChange(const DVDMessage* message);

protected:
    int32_t _getClipType() override;

private:
    // The owning slideshow or track.
    Tarnelobject* transitionOwner() const;
    uint64_t minVOBUTime() const;
    void observeTransitionChanges();
    // After the still grew: markers that follow transitions move with it.
    void lengthenedForTransition();
};

class DVDSubtitleClip : public DVDClip {
public:
    static constexpr int32_t kSubtitleClipInfoNr = 127;

    // No asset, position 0.
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent);
    // Duration 0: one unit.
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent, DVDOID assetID, uint64_t timePosition,
              uint64_t duration = 0);
    int32_t getClassID() const override { return eDVDSubtitleClip_CLASSID; }
    QString archiveClassName() const override { return QStringLiteral("DVDSubtitleClip"); }
    uint64_t getClipGrid() const override;
    uint64_t getClipMaxDuration() const override { return ~uint64_t(0); }
    void recalcSize_recalcParent(bool recalcParent) override;
    // The owned subtitle info (the child "SubtitleClipInfo").
    DVDSubtitleInfo* getSubtitleProp() const;
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;

protected:
    int32_t _getClipType() override;

private:
    bool createSubtitleInfo();
};

using DVDClipPtr = std::shared_ptr<DVDClip>;
