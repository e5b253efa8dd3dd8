#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDObjectIDs.h"

#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "DataObjects/Tracks/DVDClipArray.h"
#include "DataObjects/Tracks/DVDStream.h"
#include "DataObjects/DVDVirtualAudioAsset.h"
#include "DataObjects/DVDVirtualVideoAsset.h"
#include "DataObjects/adapter/DVDClipInterface.h"

// The stream's own operations do the work; these only resolve ids and answer ids.

namespace {
const char* const kDVDStreamInterfaceSource = "DVDStreamInterface";
constexpr uint64_t kNoLimit = ~uint64_t(0);

} // namespace

#define STREAM_OR(id, fallback)                                                                                        \
    DVDStream* s = streamObj(id);                                                                                      \
    if (!s)                                                                                                            \
        return fallback;

DVDStream* DVDStreamInterface::streamObj(DVDOID stream) const
{
    return objectOfClass<DVDStream>(stream, "streamObj");
}

// ==== Settings ====

uint64_t DVDStreamInterface::getStreamSize(DVDOID stream) const
{
    STREAM_OR(stream, 0);
    return s->getSizeForInterface();
}

QString DVDStreamInterface::getStreamName(DVDOID stream) const
{
    STREAM_OR(stream, QString());
    return s->getNameForInterface();
}

void DVDStreamInterface::setStreamName(DVDOID stream, const QString& name)
{
    STREAM_OR(stream, );
    s->setNameForInterface(name);
}

uint32_t DVDStreamInterface::getStreamLabel(DVDOID stream) const
{
    STREAM_OR(stream, 0);
    return s->getLabel();
}

void DVDStreamInterface::setStreamLabel(DVDOID stream, uint32_t label)
{
    STREAM_OR(stream, );
    s->setLabel(label);
}

uint16_t DVDStreamInterface::getStreamLanguage(DVDOID stream) const
{
    STREAM_OR(stream, 0);
    return s->getLanguage();
}

void DVDStreamInterface::setStreamLanguage(DVDOID stream, uint16_t language)
{
    STREAM_OR(stream, );
    s->setLanguage(language);
}

int32_t DVDStreamInterface::getStreamType(DVDOID stream) const
{
    STREAM_OR(stream, 0);
    return s->getType();
}

uint64_t DVDStreamInterface::getStreamLength(DVDOID stream) const
{
    STREAM_OR(stream, 0);
    return s->getLength();
}

uint64_t DVDStreamInterface::getStreamShortestStillClipDuration(DVDOID stream, bool onlySameAsParent) const
{
    STREAM_OR(stream, 0);
    return s->getShortestStillClipDurationWithOnlySameAsParent(onlySameAsParent);
}

uint8_t DVDStreamInterface::getStreamDecode4x3(DVDOID stream) const
{
    STREAM_OR(stream, 0);
    return uint8_t(s->getDecode4x3());
}

uint8_t DVDStreamInterface::getStreamDecode16x9LB(DVDOID stream) const
{
    STREAM_OR(stream, 0);
    return uint8_t(s->getDecode16x9LB());
}

uint8_t DVDStreamInterface::getStreamDecode16x9PS(DVDOID stream) const
{
    STREAM_OR(stream, 0);
    return uint8_t(s->getDecode16x9PS());
}

uint8_t DVDStreamInterface::getStreamDecodeWide(DVDOID stream) const
{
    STREAM_OR(stream, 0);
    return uint8_t(s->getDecodeWide());
}

void DVDStreamInterface::setStreamDecode4x3(DVDOID stream, uint8_t decode)
{
    STREAM_OR(stream, );
    s->setDecode4x3(decode);
}

void DVDStreamInterface::setStreamDecode16x9LB(DVDOID stream, uint8_t decode)
{
    STREAM_OR(stream, );
    s->setDecode16x9LB(decode);
}

void DVDStreamInterface::setStreamDecode16x9PS(DVDOID stream, uint8_t decode)
{
    STREAM_OR(stream, );
    s->setDecode16x9PS(decode);
}

void DVDStreamInterface::setStreamDecodeWide(DVDOID stream, uint8_t decode)
{
    STREAM_OR(stream, );
    s->setDecodeWide(decode);
}

std::shared_ptr<DVDBitset> DVDStreamInterface::getStreamAttributes(DVDOID stream) const
{
    STREAM_OR(stream, nullptr);
    return s->getAttributes();
}

void DVDStreamInterface::setStreamAttributes(DVDOID stream, const std::shared_ptr<DVDBitset>& attributes)
{
    STREAM_OR(stream, );
    s->setAttributes(attributes);
}

bool DVDStreamInterface::isStreamDisabled(DVDOID stream) const
{
    STREAM_OR(stream, false);
    return s->isDisabled();
}

bool DVDStreamInterface::isStreamMuted(DVDOID stream) const
{
    STREAM_OR(stream, false);
    return s->isMuted();
}

bool DVDStreamInterface::isStreamLocked(DVDOID stream) const
{
    STREAM_OR(stream, false);
    return s->isLocked();
}

bool DVDStreamInterface::isStreamNormal(DVDOID stream) const
{
    STREAM_OR(stream, false);
    return s->isNormal();
}

void DVDStreamInterface::setStreamDisabled(DVDOID stream, bool setDisabled)
{
    STREAM_OR(stream, );
    s->setDisabled(setDisabled);
}

void DVDStreamInterface::setStreamMuted(DVDOID stream, bool setMuted)
{
    STREAM_OR(stream, );
    s->setMuted(setMuted);
}

void DVDStreamInterface::setStreamLocked(DVDOID stream, bool setLocked)
{
    STREAM_OR(stream, );
    s->setLocked(setLocked);
}

void DVDStreamInterface::setStreamNormal(DVDOID stream, bool setNormal)
{
    STREAM_OR(stream, );
    s->setNormal(setNormal);
}

// ==== Clips ====

uint32_t DVDStreamInterface::getNumStreamClips(DVDOID stream) const
{
    STREAM_OR(stream, 0);
    return s->numberOfClips();
}

DVDOID DVDStreamInterface::getStreamClipID(DVDOID stream, uint32_t clip) const
{
    STREAM_OR(stream, 0);
    return clip < s->numberOfClips() ? idOf(s->getClip(clip)) : 0;
}

int32_t DVDStreamInterface::getStreamClipIndex(DVDOID stream, DVDOID clip) const
{
    STREAM_OR(stream, 0);
    return s->getClipIndex(dynamic_cast<DVDClip*>(getDataObject(clip)));
}

DVDOID DVDStreamInterface::getStreamClipFolderID(DVDOID stream) const
{
    STREAM_OR(stream, 0);
    return idOf(s->getClipFolder());
}

int32_t DVDStreamInterface::getStreamClipIndexAtTime(DVDOID stream, uint64_t time, int32_t searchAttrib) const
{
    STREAM_OR(stream, 0);
    return s->getClipIndexAtTime(time, searchAttrib);
}

int32_t DVDStreamInterface::getStreamClipIndexAtTime(DVDOID stream, uint64_t time, int32_t searchAttrib,
                                                     DVDOID excludedClip) const
{
    STREAM_OR(stream, 0);
    return s->getClipIndexAtTime(time, searchAttrib, dynamic_cast<DVDClip*>(getDataObject(excludedClip)));
}

DVDOID DVDStreamInterface::getClipAtTime(DVDOID stream, uint64_t time) const
{
    STREAM_OR(stream, 0);
    return idOf(s->getClipAtTime(time));
}

DVDOID DVDStreamInterface::newStreamClipAt(DVDOID stream, DVDOID assetID, uint64_t time)
{
    STREAM_OR(stream, 0);
    return idOf(s->newClipAtWithAsset(dynamic_cast<DVDAsset*>(getDataObject(assetID)), time));
}

DVDOID DVDStreamInterface::newStreamClipAt(DVDOID stream, DVDOID assetID, uint64_t time, uint64_t duration)
{
    STREAM_OR(stream, 0);
    return idOf(s->newClipAtWithAsset(dynamic_cast<DVDAsset*>(getDataObject(assetID)), time, duration));
}

DVDOID DVDStreamInterface::newStreamClipAtIndex(DVDOID stream, DVDOID assetID, int32_t index)
{
    STREAM_OR(stream, 0);
    return idOf(s->newClipAtWithAsset(dynamic_cast<DVDAsset*>(getDataObject(assetID)), index));
}

DVDOID DVDStreamInterface::insertAndOverwriteNewAudioStreamClipAt(DVDOID stream, DVDOID assetID, uint64_t time,
                                                                  uint64_t duration, uint64_t videoDuration)
{
    STREAM_OR(stream, 0);
    return idOf(s->insertAndOverwriteNewAudioClipAtWithAsset(dynamic_cast<DVDAsset*>(getDataObject(assetID)), time,
                                                             duration, videoDuration));
}

void DVDStreamInterface::moveAudioClip(DVDOID stream, int32_t fromIndex, int32_t toIndex)
{
    STREAM_OR(stream, );
    if (fromIndex >= 0 && toIndex >= 0)
        s->moveAudioClipFromIndex(uint32_t(fromIndex), uint32_t(toIndex));
}

void DVDStreamInterface::moveAudioClips(DVDOID stream, uint64_t afterTime, int64_t byAmount)
{
    STREAM_OR(stream, );
    s->moveAudioClipsAfterTime(afterTime, byAmount);
}

bool DVDStreamInterface::deleteStreamClipAtIndex(DVDOID stream, uint32_t clipIndex)
{
    STREAM_OR(stream, false);
    return s->deleteClipWithClipIndex(clipIndex);
}

bool DVDStreamInterface::deleteStreamClip(DVDOID stream, DVDOID clipID)
{
    STREAM_OR(stream, false);
    return s->deleteClip(dynamic_cast<DVDClip*>(getDataObject(clipID)));
}

bool DVDStreamInterface::deleteAllStreamClips(DVDOID stream)
{
    STREAM_OR(stream, false);
    return s->deleteAllClips();
}

DVDOID DVDStreamInterface::createStreamClip(DVDOID stream, bool setSubtitleDefaults)
{
    STREAM_OR(stream, 0);
    return idOf(s->createClipWithSetSubtitleDefaults(setSubtitleDefaults));
}

void DVDStreamInterface::addCreatedStreamClip(DVDOID stream, DVDOID clipID)
{
    STREAM_OR(stream, );
    if (auto* clip = dynamic_cast<DVDClip*>(getDataObject(clipID)))
        s->addCreatedClip(clip);
}

// ==== Selection ====

bool DVDStreamInterface::isSelectedStreamClips(DVDOID stream) const
{
    STREAM_OR(stream, false);
    return s->isSelectedClips();
}

bool DVDStreamInterface::setSelectedAllStreamClips(DVDOID stream, bool isSelected)
{
    STREAM_OR(stream, false);
    return s->setSelectedAllClipsWithIsSelected(isSelected);
}

bool DVDStreamInterface::setSelectedAllStreamClips(DVDOID stream, bool isSelected, DVDOID except)
{
    STREAM_OR(stream, false);
    return s->setSelectedAllClipsWithIsSelected(isSelected, dynamic_cast<DVDClip*>(getDataObject(except)));
}

uint32_t DVDStreamInterface::numSelectedClips(DVDOID stream) const
{
    STREAM_OR(stream, 0);
    return s->numSelectedClips();
}

bool DVDStreamInterface::getSelectedRangeOfStream(DVDOID stream, uint64_t* start, uint64_t* end) const
{
    STREAM_OR(stream, false);
    return s->getSelectedRangeOfWithStart(start, end);
}

bool DVDStreamInterface::deleteSelectedClips(DVDOID stream)
{
    STREAM_OR(stream, false);
    return deleteSelectedChildren(idOf(s->getClipFolder()));
}

bool DVDStreamInterface::clipIsSelected(DVDOID stream) const
{
    STREAM_OR(stream, false);
    return childIsSelected(idOf(s->getClipFolder()));
}

bool DVDStreamInterface::multiClipsAreSelected(DVDOID stream) const
{
    STREAM_OR(stream, false);
    return multiChildrenAreSelected(idOf(s->getClipFolder()));
}

std::vector<DVDOID> DVDStreamInterface::getOidListOfSelectedClips(DVDOID stream) const
{
    STREAM_OR(stream, {});
    return getOidListOfSelectedChildren(idOf(s->getClipFolder()));
}

std::shared_ptr<DVDBitset> DVDStreamInterface::getBitsetOfSelectedClips(DVDOID stream) const
{
    STREAM_OR(stream, nullptr);
    return getBitsetOfSelectedChildren(idOf(s->getClipFolder()));
}

// ==== Validation of edits ====

int64_t DVDStreamInterface::validate_resizeStart(DVDOID stream, uint32_t pos, int64_t to) const
{
    STREAM_OR(stream, 0);
    return int64_t(s->validate_resizeStartWithPos(pos, to));
}

uint64_t DVDStreamInterface::validate_resizeEnd(DVDOID stream, uint32_t pos, uint64_t to) const
{
    STREAM_OR(stream, 0);
    return s->validate_resizeEndWithPos(pos, to);
}

uint64_t DVDStreamInterface::validate_resizeDuration(DVDOID stream, uint32_t pos, uint64_t to) const
{
    STREAM_OR(stream, 0);
    return s->validate_resizeDurationWithPos(pos, to);
}

bool DVDStreamInterface::validate_move(DVDOID stream, uint32_t pos, uint64_t hotspotOffset, uint64_t to,
                                       uint64_t* newStart, uint64_t* newDuration) const
{
    STREAM_OR(stream, false);
    uint64_t start = 0, duration = 0;
    const bool ok = s->validate_moveWithPos(pos, hotspotOffset, to, &start, &duration);
    if (newStart)
        *newStart = start;
    if (newDuration)
        *newDuration = duration;
    return ok;
}

bool DVDStreamInterface::validate_addClip(DVDOID stream, DVDOID usingAssetID, uint64_t insertPoint,
                                          uint64_t maxDuration, uint64_t* newStart, uint64_t* newDuration) const
{
    STREAM_OR(stream, false);
    uint64_t start = 0, duration = 0;
    const bool ok = s->validate_addClipWithUsingAsset(dynamic_cast<DVDAsset*>(getDataObject(usingAssetID)),
                                                      insertPoint, maxDuration, &start, &duration);
    if (newStart)
        *newStart = start;
    if (newDuration)
        *newDuration = duration;
    return ok;
}

bool DVDStreamInterface::validate_dropAsset(DVDOID stream, uint64_t to, DVDOID asset, uint64_t* newStart,
                                            uint64_t* newDuration) const
{
    STREAM_OR(stream, false);
    uint64_t start = 0, duration = 0;
    const bool ok = s->validate_dropAssetWithTo(to, dynamic_cast<DVDAsset*>(getDataObject(asset)), &start, &duration);
    if (newStart)
        *newStart = start;
    if (newDuration)
        *newDuration = duration;
    return ok;
}

bool DVDStreamInterface::validate_setValues(DVDOID stream, uint32_t pos, uint64_t start, uint64_t duration,
                                            uint64_t* newStart, uint64_t* newDuration) const
{
    STREAM_OR(stream, false);
    uint64_t st = 0, d = 0;
    const bool ok = s->validate_setValuesWithPos(pos, start, duration, &st, &d);
    if (newStart)
        *newStart = st;
    if (newDuration)
        *newDuration = d;
    return ok;
}

bool DVDStreamInterface::checkIfVideoAssetIsLegalForStream(DVDOID stream, DVDOID assetID, uint64_t time)
{
    STREAM_OR(stream, false);
    return s->checkIfVideoAssetIsLegalForWithAsset(dynamic_cast<DVDAsset*>(getDataObject(assetID)), time);
}

bool DVDStreamInterface::checkIfAudioAssetIsLegalForStream(DVDOID stream, DVDOID assetID, uint64_t time,
                                                           DVDOID ignoring)
{
    STREAM_OR(stream, false);
    return s->checkIfAudioAssetIsLegalForWithAsset(dynamic_cast<DVDAsset*>(getDataObject(assetID)), time,
                                                   dynamic_cast<DVDClip*>(getDataObject(ignoring)));
}

uint64_t DVDStreamInterface::constrainClipInStreamToStartTime(DVDOID stream, DVDOID mediaClip, uint64_t toStartTime,
                                                              bool enforceMinGOP)
{
    STREAM_OR(stream, 0);
    return s->constrainClipInWithMediaClipToStartTime(dynamic_cast<DVDClip*>(getDataObject(mediaClip)), toStartTime,
                                                      enforceMinGOP);
}

uint64_t DVDStreamInterface::constrainClipInStreamToStreamTime(DVDOID stream, DVDOID mediaClip, uint64_t toStreamTime,
                                                               bool enforceMinGOP)
{
    STREAM_OR(stream, 0);
    return s->constrainClipInWithMediaClip(dynamic_cast<DVDClip*>(getDataObject(mediaClip)), toStreamTime,
                                           enforceMinGOP);
}

// ==== Derived values ====

DVDRangeListPtr DVDStreamInterface::getRangeListOfStream(DVDOID stream) const
{
    STREAM_OR(stream, nullptr);
    return s->getRangeListOf();
}

bool DVDStreamInterface::isStreamUsed(DVDOID stream) const
{
    STREAM_OR(stream, false);
    return s->isUsed();
}

bool DVDStreamInterface::getStreamGOPAdjustedSCR(DVDOID stream, uint64_t* time, int32_t snap, bool forceMove,
                                                 bool includeClipEnd) const
{
    STREAM_OR(stream, false);
    return time && s->getGOPAdjustedSCRWithTime(time, snap, forceMove, includeClipEnd);
}

bool DVDStreamInterface::getStreamMarkerAdjustedSCR(DVDOID stream, uint64_t* time, int32_t snap, bool forceMove,
                                                    bool includeClipEnd) const
{
    STREAM_OR(stream, false);
    return time && s->getMarkerAdjustedSCRWithTime(time, snap, forceMove, includeClipEnd);
}

int32_t DVDStreamInterface::getStreamContinuity(DVDOID stream) const
{
    STREAM_OR(stream, 0);
    return s->getContinuity();
}

int32_t DVDStreamInterface::getStreamContinuityInRange(DVDOID stream, uint64_t at, uint64_t duration) const
{
    STREAM_OR(stream, 0);
    return s->getContinuityInRangeWithAt(at, duration);
}

bool DVDStreamInterface::setClipPositionUpdateAllowed(DVDOID stream, bool allowed)
{
    STREAM_OR(stream, false);
    return s->setClipPositionUpdateAllowed(allowed);
}

void DVDStreamInterface::updateClipPosition(DVDOID stream, DVDOID forClip)
{
    STREAM_OR(stream, );
    s->updateClipPositionForClip(dynamic_cast<DVDClip*>(getDataObject(forClip)));
}

int32_t DVDStreamInterface::getStreamTapeToAbsSCR(DVDOID stream, uint64_t* scr) const
{
    STREAM_OR(stream, DVDStream::kGeneralError);
    return scr ? s->getTapeToAbsSCR(scr) : DVDStream::kGeneralError;
}

bool DVDStreamInterface::isStreamReadyForMpegExport(DVDOID stream) const
{
    STREAM_OR(stream, false);
    return s->isReadyForMpegExport();
}

std::shared_ptr<DVDVirtualVideoAsset> DVDStreamInterface::createStreamVirtualVideoAsset(
    DVDOID stream, DVDOID mainAngleStream, uint64_t at, uint64_t duration, bool includeVimoVideo, bool encodeStills)
{
    STREAM_OR(stream, nullptr);
    return s->createVirtualVideoAssetWithMainAngleStream(dynamic_cast<DVDStream*>(getDataObject(mainAngleStream)), at,
                                                         duration, includeVimoVideo, encodeStills);
}

std::shared_ptr<DVDVirtualVideoAsset> DVDStreamInterface::createStreamVirtualAsset(DVDOID stream, uint64_t at,
                                                                                  uint64_t duration)
{
    STREAM_OR(stream, nullptr);
    return s->createVirtualAsset(at, duration);
}

bool DVDStreamInterface::isStreamCompatibleWithAngleAsset(DVDOID stream, DVDOID assetID, uint64_t assetOffset,
                                                          uint64_t at, uint64_t duration, bool allowGaps,
                                                          uint64_t* lastValidSCRofAngle)
{
    STREAM_OR(stream, false);
    auto* asset = dynamic_cast<DVDVideoAsset*>(getDataObject(assetID));
    return asset && s->isCompatibleWithAngleAsset(asset, assetOffset, at, duration, allowGaps, lastValidSCRofAngle);
}

std::shared_ptr<DVDVirtualAudioAsset> DVDStreamInterface::createStreamVirtualAudioAsset(DVDOID stream, uint64_t at,
                                                                                       uint64_t duration)
{
    STREAM_OR(stream, nullptr);
    return s->createVirtualAudioAsset(at, duration);
}

bool DVDStreamInterface::isStreamCompatibleToAngleStream(DVDOID stream, DVDOID angleStreamID, uint64_t at,
                                                         uint64_t duration, bool allowGaps,
                                                         uint64_t* lastValidSCRofAngle)
{
    STREAM_OR(stream, false);
    auto* other = dynamic_cast<DVDStream*>(getDataObject(angleStreamID));
    return other && s->isCompatibleToAngleStreamWithAngleStream(other, at, duration, allowGaps, lastValidSCRofAngle);
}

DVDOID DVDStreamInterface::getStreamParentTrack(DVDOID stream) const
{
    STREAM_OR(stream, 0);
    return idOf(s->getParentTrack());
}

// ==== Stream utility ====

uint64_t DVDStreamInterface::getStreamGapBeforeClip(DVDOID clip, DVDOID excludingClip) const
{
    DVDModelAssert(isValidOID(clip), kDVDStreamInterfaceSource);
    const DVDClipInterface clips(client());
    const uint64_t start = clips.getClipStartTime(clip);
    const DVDOID stream = getParentID(getParentID(clip));
    const int32_t index = getStreamClipIndex(stream, clip);
    if (index < 0 || !streamObj(stream))
        return 0;
    if (index == 0)
        return start;
    DVDOID before = getStreamClipID(stream, uint32_t(index - 1));
    if (before == excludingClip) {
        if (index < 2)
            return start;
        before = getStreamClipID(stream, uint32_t(index - 2));
    }
    const uint64_t end = clips.getClipEndTime(before);
    return start > end ? start - end : 0;
}

uint64_t DVDStreamInterface::getStreamGapAfterClip(DVDOID clip, DVDOID excludingClip) const
{
    DVDModelAssert(isValidOID(clip), kDVDStreamInterfaceSource);
    const DVDClipInterface clips(client());
    const uint64_t end = clips.getClipEndTime(clip);
    const DVDOID stream = getParentID(getParentID(clip));
    const uint32_t count = getNumStreamClips(stream);
    const int32_t index = getStreamClipIndex(stream, clip);
    if (index < 0 || !streamObj(stream))
        return 0;
    if (uint32_t(index) + 1 >= count)
        return kNoLimit;
    DVDOID next = getStreamClipID(stream, uint32_t(index + 1));
    if (next == excludingClip) {
        if (uint32_t(index) + 2 >= count)
            return kNoLimit;
        next = getStreamClipID(stream, uint32_t(index + 2));
    }
    const uint64_t start = clips.getClipStartTime(next);
    return start > end ? start - end : 0;
}

DVDStreamInterface::ImagePtr DVDStreamInterface::getStreamThumbnail(DVDOID stream, uint64_t at, QSizeF size) const
{
    return getStreamThumbnail(stream, at, size, false, false);
}

DVDStreamInterface::ImagePtr DVDStreamInterface::getStreamThumbnail(DVDOID stream, uint64_t at, QSizeF size,
                                                                    bool displayField, bool canProcessAsynch) const
{
    const int32_t index = getStreamClipIndexAtTime(stream, at, 2);
    if (index < 0 || !streamObj(stream))
        return nullptr;
    const DVDOID clip = getStreamClipID(stream, uint32_t(index));
    if (!isValidOID(clip))
        return nullptr;
    const DVDClipInterface clips(client());
    const uint64_t start = clips.getClipStartTime(clip);
    return clips.getClipThumbnail(clip, at > start ? at - start : 0, size, displayField, canProcessAsynch);
}
