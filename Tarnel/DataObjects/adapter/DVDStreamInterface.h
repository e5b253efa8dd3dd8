// Streams of a track or slideshow by id, for the track editor's stream rows, the inspectors, the
// previews and the compilers: settings and attribute bits, the clips (by index, id and time),
// adding and deleting clips (messages to the clip folder, so undo sees them), selection, snapping,
// continuity, virtual media and angle compatibility; and the stream utility: the gaps around a
// clip and the stream's picture at a time, composed from the clip adapter.
//
//   DVDStreamInterface streams(*project);
//   const DVDOID clip = streams.newStreamClipAt(streamID, assetID, 0);
//   const uint64_t room = streams.getStreamGapAfterClip(clip, 0);
//
// A first id that names no stream answers 0, false or none (indexes too) and changes nothing; an
// object of another class is reported as a failed assertion first. Other ids are resolved without
// a class check. Objects are answered by their ids (0 for none). Main thread only.
#pragma once

#include "DataObjects/Tools/DVDRangeList.h"
#include "DataObjects/adapter/DVDDiskInterface.h"

#include <QSizeF>
#include <vector>

class DVDStream;
class DVDVirtualAudioAsset;
class DVDVirtualVideoAsset;
namespace Platform {
class Image;
}

class DVDStreamInterface : public DVDDiskInterface {
public:
    using DVDDiskInterface::DVDDiskInterface;
    using ImagePtr = std::shared_ptr<Platform::Image>;

    // ==== Settings ====
    uint64_t getStreamSize(DVDOID stream) const;
    QString getStreamName(DVDOID stream) const;
    void setStreamName(DVDOID stream, const QString& name);
    uint32_t getStreamLabel(DVDOID stream) const;
    void setStreamLabel(DVDOID stream, uint32_t label);
    uint16_t getStreamLanguage(DVDOID stream) const;
    void setStreamLanguage(DVDOID stream, uint16_t language);
    // 0 video, 1 audio, 2 subtitle.
    int32_t getStreamType(DVDOID stream) const;
    uint64_t getStreamLength(DVDOID stream) const;
    uint64_t getStreamShortestStillClipDuration(DVDOID stream, bool onlySameAsParent) const;
    uint8_t getStreamDecode4x3(DVDOID stream) const;
    uint8_t getStreamDecode16x9LB(DVDOID stream) const;
    uint8_t getStreamDecode16x9PS(DVDOID stream) const;
    uint8_t getStreamDecodeWide(DVDOID stream) const;
    void setStreamDecode4x3(DVDOID stream, uint8_t decode);
    void setStreamDecode16x9LB(DVDOID stream, uint8_t decode);
    void setStreamDecode16x9PS(DVDOID stream, uint8_t decode);
    void setStreamDecodeWide(DVDOID stream, uint8_t decode);
    // "StreamAttribute": bit 0 disabled, 2 muted, 3 locked, 4 normal.
    std::shared_ptr<DVDBitset> getStreamAttributes(DVDOID stream) const;
    void setStreamAttributes(DVDOID stream, const std::shared_ptr<DVDBitset>& attributes);
    bool isStreamDisabled(DVDOID stream) const;
    bool isStreamMuted(DVDOID stream) const;
    bool isStreamLocked(DVDOID stream) const;
    bool isStreamNormal(DVDOID stream) const;
    // Each changes its one bit and leaves the others.
    void setStreamDisabled(DVDOID stream, bool setDisabled);
    void setStreamMuted(DVDOID stream, bool setMuted);
    void setStreamLocked(DVDOID stream, bool setLocked);
    void setStreamNormal(DVDOID stream, bool setNormal);

    // ==== Clips ====
    uint32_t getNumStreamClips(DVDOID stream) const;
    DVDOID getStreamClipID(DVDOID stream, uint32_t clip) const;
    int32_t getStreamClipIndex(DVDOID stream, DVDOID clip) const;
    DVDOID getStreamClipFolderID(DVDOID stream) const;
    // searchAttrib: 1 insertion index, 2 the clip covering the time, 3 a clip starting exactly
    // there, -1 the previous clip ending before it; -1 for none.
    int32_t getStreamClipIndexAtTime(DVDOID stream, uint64_t time, int32_t searchAttrib) const;
    int32_t getStreamClipIndexAtTime(DVDOID stream, uint64_t time, int32_t searchAttrib, DVDOID excludedClip) const;
    DVDOID getClipAtTime(DVDOID stream, uint64_t time) const;
    DVDOID newStreamClipAt(DVDOID stream, DVDOID assetID, uint64_t time);
    DVDOID newStreamClipAt(DVDOID stream, DVDOID assetID, uint64_t time, uint64_t duration);
    DVDOID newStreamClipAtIndex(DVDOID stream, DVDOID assetID, int32_t index);
    DVDOID insertAndOverwriteNewAudioStreamClipAt(DVDOID stream, DVDOID assetID, uint64_t time, uint64_t duration,
                                                  uint64_t videoDuration);
    void moveAudioClip(DVDOID stream, int32_t fromIndex, int32_t toIndex);
    void moveAudioClips(DVDOID stream, uint64_t afterTime, int64_t byAmount);
    bool deleteStreamClipAtIndex(DVDOID stream, uint32_t clipIndex);
    bool deleteStreamClip(DVDOID stream, DVDOID clipID);
    bool deleteAllStreamClips(DVDOID stream);
    DVDOID createStreamClip(DVDOID stream, bool setSubtitleDefaults);
    void addCreatedStreamClip(DVDOID stream, DVDOID clipID);

    // ==== Selection ====
    bool isSelectedStreamClips(DVDOID stream) const;
    bool setSelectedAllStreamClips(DVDOID stream, bool isSelected);
    bool setSelectedAllStreamClips(DVDOID stream, bool isSelected, DVDOID except);
    uint32_t numSelectedClips(DVDOID stream) const;
    bool getSelectedRangeOfStream(DVDOID stream, uint64_t* start, uint64_t* end) const;
    // Through the clip folder's selection.
    bool deleteSelectedClips(DVDOID stream);
    bool clipIsSelected(DVDOID stream) const;
    bool multiClipsAreSelected(DVDOID stream) const;
    std::vector<DVDOID> getOidListOfSelectedClips(DVDOID stream) const;
    std::shared_ptr<DVDBitset> getBitsetOfSelectedClips(DVDOID stream) const;

    // ==== Validation of edits (positions are clip indexes; nothing changes) ====
    int64_t validate_resizeStart(DVDOID stream, uint32_t pos, int64_t to) const;
    uint64_t validate_resizeEnd(DVDOID stream, uint32_t pos, uint64_t to) const;
    uint64_t validate_resizeDuration(DVDOID stream, uint32_t pos, uint64_t to) const;
    bool validate_move(DVDOID stream, uint32_t pos, uint64_t hotspotOffset, uint64_t to, uint64_t* newStart,
                       uint64_t* newDuration) const;
    bool validate_addClip(DVDOID stream, DVDOID usingAssetID, uint64_t insertPoint, uint64_t maxDuration,
                          uint64_t* newStart, uint64_t* newDuration) const;
    bool validate_dropAsset(DVDOID stream, uint64_t to, DVDOID asset, uint64_t* newStart, uint64_t* newDuration) const;
    bool validate_setValues(DVDOID stream, uint32_t pos, uint64_t start, uint64_t duration, uint64_t* newStart,
                            uint64_t* newDuration) const;
    // A refusal records its error ("ErrorMessages") and answers false.
    bool checkIfVideoAssetIsLegalForStream(DVDOID stream, DVDOID assetID, uint64_t time);
    bool checkIfAudioAssetIsLegalForStream(DVDOID stream, DVDOID assetID, uint64_t time, DVDOID ignoring = 0);
    uint64_t constrainClipInStreamToStartTime(DVDOID stream, DVDOID mediaClip, uint64_t toStartTime,
                                              bool enforceMinGOP);
    uint64_t constrainClipInStreamToStreamTime(DVDOID stream, DVDOID mediaClip, uint64_t toStreamTime,
                                               bool enforceMinGOP);

    // ==== Derived values ====
    DVDRangeListPtr getRangeListOfStream(DVDOID stream) const;
    bool isStreamUsed(DVDOID stream) const;
    bool getStreamGOPAdjustedSCR(DVDOID stream, uint64_t* time, int32_t snap, bool forceMove,
                                 bool includeClipEnd = false) const;
    // The same for a marker: see DVDStream::getMarkerAdjustedSCRWithTime.
    bool getStreamMarkerAdjustedSCR(DVDOID stream, uint64_t* time, int32_t snap, bool forceMove,
                                    bool includeClipEnd = false) const;
    int32_t getStreamContinuity(DVDOID stream) const;
    int32_t getStreamContinuityInRange(DVDOID stream, uint64_t at, uint64_t duration) const;
    bool setClipPositionUpdateAllowed(DVDOID stream, bool allowed);
    void updateClipPosition(DVDOID stream, DVDOID forClip);
    int32_t getStreamTapeToAbsSCR(DVDOID stream, uint64_t* scr) const;
    bool isStreamReadyForMpegExport(DVDOID stream) const;
    std::shared_ptr<DVDVirtualVideoAsset> createStreamVirtualVideoAsset(DVDOID stream, DVDOID mainAngleStream,
                                                                       uint64_t at, uint64_t duration,
                                                                       bool includeVimoVideo = false,
                                                                       bool encodeStills = false);
    std::shared_ptr<DVDVirtualVideoAsset> createStreamVirtualAsset(DVDOID stream, uint64_t at, uint64_t duration);
    std::shared_ptr<DVDVirtualAudioAsset> createStreamVirtualAudioAsset(DVDOID stream, uint64_t at,
                                                                       uint64_t duration);
    bool isStreamCompatibleWithAngleAsset(DVDOID stream, DVDOID assetID, uint64_t assetOffset, uint64_t at,
                                          uint64_t duration, bool allowGaps = false,
                                          uint64_t* lastValidSCRofAngle = nullptr);
    bool isStreamCompatibleToAngleStream(DVDOID stream, DVDOID angleStreamID, uint64_t at, uint64_t duration,
                                         bool allowGaps = false, uint64_t* lastValidSCRofAngle = nullptr);
    // The track or slideshow above the stream.
    DVDOID getStreamParentTrack(DVDOID stream) const;

    // ==== Stream utility ====
    // From the end of the clip before (the excluded one skipped) to the clip's start; the clip's
    // start when none is before it; 0 when the clip is in no stream.
    uint64_t getStreamGapBeforeClip(DVDOID clip, DVDOID excludingClip) const;
    // From the clip's end to the start of the next clip (the excluded one skipped); all ones when
    // none follows; 0 when the clip is in no stream.
    uint64_t getStreamGapAfterClip(DVDOID clip, DVDOID excludingClip) const;
    ImagePtr getStreamThumbnail(DVDOID stream, uint64_t at, QSizeF size) const;
    // The picture of the clip covering the time; none where no clip is.
    ImagePtr getStreamThumbnail(DVDOID stream, uint64_t at, QSizeF size, bool displayField,
                                bool canProcessAsynch) const;

protected:
    DVDStream* streamObj(DVDOID stream) const;
};
