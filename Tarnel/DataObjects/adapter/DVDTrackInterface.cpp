#include "DataObjects/adapter/DVDTrackInterface.h"

#include "CoreUtils/VEZIColorInfo.h"
#include "DVDStandard/DVDStandard.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "DataObjects/Tracks/DVDMarker.h"
#include "DataObjects/Tracks/DVDStream.h"
#include "DataObjects/adapter/DVDTrackInterfacePrivate.h"

namespace {
const char* const kDVDTrackInterfaceSource = "DVDTrackInterface";
} // namespace

// The track's own operations do the work; these only resolve ids and answer ids.

DVDTrack* DVDTrackInterface::trackObj(DVDOID track) const
{
    return objectOfClass<DVDTrack>(track, "trackObj");
}

DVDOID DVDTrackInterface::idOf(const Tarnelobject* object)
{
    return object ? object->getID() : 0;
}

DVDClip* DVDTrackInterface::clipOf(DVDOID clip) const
{
    return dynamic_cast<DVDClip*>(getDataObject(clip));
}

DVDStream* DVDTrackInterface::streamOf(DVDOID stream) const
{
    return dynamic_cast<DVDStream*>(getDataObject(stream));
}

DVDMarker* DVDTrackInterface::markerOf(DVDOID marker) const
{
    return dynamic_cast<DVDMarker*>(getDataObject(marker));
}

DVDAsset* DVDTrackInterface::assetOf(DVDOID asset) const
{
    return dynamic_cast<DVDAsset*>(getDataObject(asset));
}

// ==== Settings ====

QString DVDTrackInterface::getTrackName(DVDOID track) const
{
    TRACK_OR(track, QString());
    return getPropertyName(t->getID());
}

void DVDTrackInterface::setTrackName(DVDOID track, const QString& name)
{
    TRACK_OR(track, );
    setPropertyName(t->getID(), name);
}

uint64_t DVDTrackInterface::getTrackSize(DVDOID track) const
{
    TRACK_OR(track, 0);
    return t->getSizeForInterface();
}

uint8_t DVDTrackInterface::getTrackStillTime(DVDOID track) const
{
    TRACK_OR(track, 0);
    return t->getStillTime();
}

void DVDTrackInterface::setTrackStillTime(DVDOID track, uint8_t stillTime)
{
    TRACK_OR(track, );
    t->setStillTime(stillTime);
}

bool DVDTrackInterface::isTrackWaitAfterPlayback(DVDOID track) const
{
    TRACK_OR(track, false);
    return t->isWaitAfterPlayback();
}

void DVDTrackInterface::setTrackWaitAfterPlayback(DVDOID track, bool wait)
{
    TRACK_OR(track, );
    t->setWaitAfterPlayback(wait);
}

bool DVDTrackInterface::isTrackWaitAfterPlaybackInfinite(DVDOID track) const
{
    TRACK_OR(track, false);
    return t->isWaitAfterPlaybackInfinite();
}

void DVDTrackInterface::setTrackWaitAfterPlaybackInfinite(DVDOID track, bool waitInfinite)
{
    TRACK_OR(track, );
    t->setWaitAfterPlaybackInfinite(waitInfinite);
}

DVDOID DVDTrackInterface::getTrackEndTarget(DVDOID track) const
{
    TRACK_OR(track, 0);
    return idOf(t->getEndTarget());
}

void DVDTrackInterface::setTrackEndTarget(DVDOID track, DVDOID target)
{
    TRACK_OR(track, );
    t->setEndTarget(getDataObject(target));
}

DVDOID DVDTrackInterface::getTrackReturnTarget(DVDOID track) const
{
    TRACK_OR(track, 0);
    return t->getReturnTargetAsInteger();
}

void DVDTrackInterface::setTrackReturnTarget(DVDOID track, DVDOID target)
{
    TRACK_OR(track, );
    t->setReturnTargetAsInteger(target);
}

DVDOID DVDTrackInterface::getTrackNextTarget(DVDOID track) const
{
    TRACK_OR(track, 0);
    return t->getNextTargetAsInteger();
}

void DVDTrackInterface::setTrackNextTarget(DVDOID track, DVDOID target)
{
    TRACK_OR(track, );
    t->setNextTargetAsInteger(target);
}

DVDOID DVDTrackInterface::getTrackPrevTarget(DVDOID track) const
{
    TRACK_OR(track, 0);
    return t->getPrevTargetAsInteger();
}

void DVDTrackInterface::setTrackPrevTarget(DVDOID track, DVDOID target)
{
    TRACK_OR(track, );
    t->setPrevTargetAsInteger(target);
}

DVDOID DVDTrackInterface::getTrackPreScriptTarget(DVDOID track) const
{
    TRACK_OR(track, 0);
    return idOf(t->getPreScriptTarget());
}

void DVDTrackInterface::setTrackPreScriptTarget(DVDOID track, DVDOID target)
{
    TRACK_OR(track, );
    t->setPreScriptTarget(getDataObject(target));
}

DVDOID DVDTrackInterface::getTrackMenuTarget(DVDOID track, bool ultimateTarget) const
{
    TRACK_OR(track, 0);
    return t->getMenuTargetAsIntegerWithUltimateTarget(ultimateTarget);
}

void DVDTrackInterface::setTrackMenuTarget(DVDOID track, DVDOID target)
{
    TRACK_OR(track, );
    t->setMenuTargetAsInteger(target);
}

DVDOID DVDTrackInterface::getTrackAngleMenuTarget(DVDOID track, bool ultimateTarget) const
{
    TRACK_OR(track, 0);
    return t->getAngleMenuTargetAsIntegerWithUltimateTarget(ultimateTarget);
}

void DVDTrackInterface::setTrackAngleMenuTarget(DVDOID track, DVDOID target)
{
    TRACK_OR(track, );
    t->setAngleMenuTargetAsInteger(target);
}

DVDOID DVDTrackInterface::getTrackAudioMenuTarget(DVDOID track, bool ultimateTarget) const
{
    TRACK_OR(track, 0);
    return t->getAudioMenuTargetAsIntegerWithUltimateTarget(ultimateTarget);
}

void DVDTrackInterface::setTrackAudioMenuTarget(DVDOID track, DVDOID target)
{
    TRACK_OR(track, );
    t->setAudioMenuTargetAsInteger(target);
}

DVDOID DVDTrackInterface::getTrackChapterMenuTarget(DVDOID track, bool ultimateTarget) const
{
    TRACK_OR(track, 0);
    return t->getChapterMenuTargetAsIntegerWithUltimateTarget(ultimateTarget);
}

void DVDTrackInterface::setTrackChapterMenuTarget(DVDOID track, DVDOID target)
{
    TRACK_OR(track, );
    t->setChapterMenuTargetAsInteger(target);
}

DVDOID DVDTrackInterface::getTrackSubtitleMenuTarget(DVDOID track, bool ultimateTarget) const
{
    TRACK_OR(track, 0);
    return t->getSubtitleMenuTargetAsIntegerWithUltimateTarget(ultimateTarget);
}

void DVDTrackInterface::setTrackSubtitleMenuTarget(DVDOID track, DVDOID target)
{
    TRACK_OR(track, );
    t->setSubtitleMenuTargetAsInteger(target);
}

uint64_t DVDTrackInterface::getTrackTransitionMode(DVDOID track) const
{
    TRACK_OR(track, 0);
    return t->getTransitionMode();
}

void DVDTrackInterface::setTrackTransitionMode(DVDOID track, uint64_t mode)
{
    TRACK_OR(track, );
    t->setTransitionMode(mode);
}

int32_t DVDTrackInterface::getTrackMacrovisionLevel(DVDOID track) const
{
    TRACK_OR(track, 0);
    return t->getMacrovisionLevel();
}

void DVDTrackInterface::setTrackMacrovisionLevel(DVDOID track, int32_t level)
{
    TRACK_OR(track, );
    t->setMacrovisionLevel(level);
}

bool DVDTrackInterface::isTrackMacrovisionEnabled(DVDOID track) const
{
    TRACK_OR(track, false);
    return t->isMacrovisionEnabled();
}

QString DVDTrackInterface::getTrackAccessName(DVDOID track) const
{
    TRACK_OR(track, QString());
    return t->getAccessName();
}

void DVDTrackInterface::setTrackAccessName(DVDOID track, const QString& name)
{
    TRACK_OR(track, );
    t->setAccessName(name);
}

QString DVDTrackInterface::getTrackAccessURL(DVDOID track) const
{
    TRACK_OR(track, QString());
    return t->getAccessURL();
}

void DVDTrackInterface::setTrackAccessURL(DVDOID track, const QString& name)
{
    TRACK_OR(track, );
    t->setAccessURLWithName(name);
}

bool DVDTrackInterface::getTrackAccessEnabled(DVDOID track) const
{
    TRACK_OR(track, false);
    return t->getAccessEnabled();
}

void DVDTrackInterface::setTrackAccessEnabled(DVDOID track, bool value)
{
    TRACK_OR(track, );
    t->setAccessEnabledWithValue(value);
}

std::shared_ptr<DVDBitset> DVDTrackInterface::getTrackUOPs(DVDOID track) const
{
    TRACK_OR(track, nullptr);
    return t->getUOPs();
}

void DVDTrackInterface::setTrackUOPs(DVDOID track, const std::shared_ptr<DVDBitset>& uop)
{
    TRACK_OR(track, );
    t->setUOPs(uop);
}

std::shared_ptr<DVDBitset> DVDTrackInterface::getTrackCompatibilityFlags(DVDOID track) const
{
    TRACK_OR(track, nullptr);
    return t->getCompatibilityFlags();
}

void DVDTrackInterface::setTrackCompatibilityFlags(DVDOID track, const std::shared_ptr<DVDBitset>& flags)
{
    TRACK_OR(track, );
    t->setCompatibilityFlags(flags);
}

int32_t DVDTrackInterface::getTrackMenuSpaceAspectRatio(DVDOID track) const
{
    TRACK_OR(track, 0);
    return t->getMenuSpaceAspectRatio();
}

void DVDTrackInterface::setTrackMenuSpaceAspectRatio(DVDOID track, int32_t aspect)
{
    TRACK_OR(track, );
    t->setMenuSpaceAspectRatio(aspect);
}

int32_t DVDTrackInterface::getTrackAspectRatio(DVDOID track) const
{
    TRACK_OR(track, 0);
    return t->getAspectRatio();
}

bool DVDTrackInterface::setTrackAspectRatio(DVDOID track, int32_t aspect)
{
    TRACK_OR(track, false);
    return t->setAspectRatio(aspect);
}

bool DVDTrackInterface::isTrackPreConditionAppliedToStories(DVDOID track) const
{
    TRACK_OR(track, false);
    return t->isPreConditionAppliedToStories();
}

void DVDTrackInterface::setTrackPreConditionAppliedToStories(DVDOID track, bool set)
{
    TRACK_OR(track, );
    t->setPreConditionAppliedToStories(set);
}

bool DVDTrackInterface::isTrackSlideshow(DVDOID track) const
{
    TRACK_OR(track, false);
    return t->isSlideshowForInterface();
}

QString DVDTrackInterface::getLine21File(DVDOID track) const
{
    TRACK_OR(track, QString());
    return t->getLine21File();
}

void DVDTrackInterface::setLine21File(DVDOID track, const QString& comment)
{
    TRACK_OR(track, );
    t->setLine21FileWithComment(comment);
}

bool DVDTrackInterface::getLine21TopFieldSwitch(DVDOID track) const
{
    TRACK_OR(track, false);
    return t->getLine21TopFieldSwitch();
}

void DVDTrackInterface::setLine21TopFieldSwitch(DVDOID track, bool set)
{
    TRACK_OR(track, );
    t->setLine21TopFieldSwitch(set);
}

bool DVDTrackInterface::getLine21BottomFieldSwitch(DVDOID track) const
{
    TRACK_OR(track, false);
    return t->getLine21BottomFieldSwitch();
}

void DVDTrackInterface::setLine21BottomFieldSwitch(DVDOID track, bool set)
{
    TRACK_OR(track, );
    t->setLine21BottomFieldSwitch(set);
}

uint32_t DVDTrackInterface::getTrackRatingLevel(DVDOID track) const
{
    TRACK_OR(track, 0);
    return t->getRatingLevel();
}

void DVDTrackInterface::setTrackRatingLevel(DVDOID track, uint32_t level)
{
    TRACK_OR(track, );
    t->setRatingLevel(level);
}

int32_t DVDTrackInterface::getTrackOverlayEncoding(DVDOID track) const
{
    TRACK_OR(track, 0);
    return t->getOverlayEncoding();
}

void DVDTrackInterface::setTrackOverlayEncoding(DVDOID track, int32_t overlayEnc)
{
    TRACK_OR(track, );
    t->setOverlayEncoding(overlayEnc);
}

bool DVDTrackInterface::isTrackSimpleColorMapping(DVDOID track) const
{
    TRACK_OR(track, false);
    return t->isSimpleColorMapping();
}

void DVDTrackInterface::setTrackSimpleColorMapping(DVDOID track, bool enable)
{
    TRACK_OR(track, );
    t->setSimpleColorMappingWithEnable(enable);
}

uint64_t DVDTrackInterface::getTrackOffset(DVDOID track) const
{
    TRACK_OR(track, 0);
    return t->getOffset();
}

void DVDTrackInterface::setTrackOffset(DVDOID track, uint64_t offset)
{
    TRACK_OR(track, );
    t->setOffset(offset);
}

uint64_t DVDTrackInterface::getPLayCursorPosition(DVDOID track) const
{
    TRACK_OR(track, 0);
    return t->getPLayCursorPosition();
}

void DVDTrackInterface::setPLayCursorPosition(DVDOID track, uint64_t atSCR)
{
    TRACK_OR(track, );
    t->setPLayCursorPositionAtSCR(atSCR);
}

// ==== Related objects ====

DVDOID DVDTrackInterface::getTrackTransitionID(DVDOID track) const
{
    TRACK_OR(track, 0);
    return idOf(t->getTransitionForInterface());
}

DVDOID DVDTrackInterface::getTrackPreConditionID(DVDOID track) const
{
    TRACK_OR(track, 0);
    return idOf(t->getPreCondition());
}

DVDOID DVDTrackInterface::getTrackColorPaletteID(DVDOID track) const
{
    TRACK_OR(track, 0);
    return idOf(t->getColorPaletteForInterface());
}

DVDOID DVDTrackInterface::getVideoStreamFolderID(DVDOID track) const
{
    TRACK_OR(track, 0);
    return idOf(t->getVideoStreamFolder());
}

DVDOID DVDTrackInterface::getAudioStreamFolderID(DVDOID track) const
{
    TRACK_OR(track, 0);
    return idOf(t->getAudioStreamFolder());
}

DVDOID DVDTrackInterface::getSubtitleStreamFolderID(DVDOID track) const
{
    TRACK_OR(track, 0);
    return idOf(t->getSubtitleStreamFolder());
}

DVDOID DVDTrackInterface::getTrackFirstVideoClip(DVDOID track) const
{
    TRACK_OR(track, 0);
    return idOf(t->getFirstVideoClip());
}

DVDOID DVDTrackInterface::getTrackFirstAudioClip(DVDOID track) const
{
    TRACK_OR(track, 0);
    return idOf(t->getFirstAudioClip());
}

DVDOID DVDTrackInterface::getTrackFirstSubtitleClip(DVDOID track) const
{
    TRACK_OR(track, 0);
    return idOf(t->getFirstSubtitleClip());
}

DVDOID DVDTrackInterface::getTrackFirstVideoAsset(DVDOID track) const
{
    TRACK_OR(track, 0);
    return idOf(t->getFirstVideoAsset());
}

DVDOID DVDTrackInterface::getTrackFirstAudioAsset(DVDOID track) const
{
    TRACK_OR(track, 0);
    return idOf(t->getFirstAudioAsset());
}

DVDOID DVDTrackInterface::getTrackFirstSubtitleAsset(DVDOID track) const
{
    TRACK_OR(track, 0);
    return idOf(t->getFirstSubtitleAsset());
}

// ==== Streams ====

uint32_t DVDTrackInterface::getNumTrackVideoStreams(DVDOID track, bool onlyUsed) const
{
    TRACK_OR(track, 0);
    return t->getNumVideoStreamsWithOnlyUsed(onlyUsed);
}

uint32_t DVDTrackInterface::getNumTrackAudioStreams(DVDOID track, bool onlyUsed) const
{
    TRACK_OR(track, 0);
    return t->getNumAudioStreamsWithOnlyUsed(onlyUsed);
}

uint32_t DVDTrackInterface::getNumTrackSubtitleStreams(DVDOID track, bool onlyUsed) const
{
    TRACK_OR(track, 0);
    return t->getNumSubtitleStreamsWithOnlyUsed(onlyUsed);
}

int32_t DVDTrackInterface::getTrackVideoStreamByUsedIndex(DVDOID track, uint32_t usedIndex) const
{
    TRACK_OR(track, 0);
    return t->getVideoStreamByUsedIndex(usedIndex);
}

int32_t DVDTrackInterface::getTrackAudioStreamByUsedIndex(DVDOID track, uint32_t usedIndex) const
{
    TRACK_OR(track, 0);
    return t->getAudioStreamByUsedIndex(usedIndex);
}

int32_t DVDTrackInterface::getTrackSubtitleStreamByUsedIndex(DVDOID track, uint32_t usedIndex) const
{
    TRACK_OR(track, 0);
    return t->getSubtitleStreamByUsedIndex(usedIndex);
}

DVDOID DVDTrackInterface::newTrackVideoStream(DVDOID track)
{
    TRACK_OR(track, 0);
    return idOf(t->newVideoStream());
}

DVDOID DVDTrackInterface::newTrackAudioStream(DVDOID track)
{
    TRACK_OR(track, 0);
    return idOf(t->newAudioStream());
}

DVDOID DVDTrackInterface::newTrackSubtitleStream(DVDOID track)
{
    TRACK_OR(track, 0);
    return idOf(t->newSubtitleStream());
}

bool DVDTrackInterface::deleteTrackVideoStream(DVDOID track, DVDOID streamID)
{
    TRACK_OR(track, false);
    return t->deleteVideoStreamWithStream(streamOf(streamID));
}

bool DVDTrackInterface::deleteTrackAudioStream(DVDOID track, DVDOID streamID)
{
    TRACK_OR(track, false);
    return t->deleteAudioStreamWithStream(streamOf(streamID));
}

bool DVDTrackInterface::deleteTrackSubtitleStream(DVDOID track, DVDOID streamID)
{
    TRACK_OR(track, false);
    return t->deleteSubtitleStreamWithStream(streamOf(streamID));
}

DVDOID DVDTrackInterface::getTrackVideoStreamID(DVDOID track, uint32_t stream) const
{
    TRACK_OR(track, 0);
    return idOf(t->getVideoStream(stream));
}

DVDOID DVDTrackInterface::getTrackAudioStreamID(DVDOID track, uint32_t stream) const
{
    TRACK_OR(track, 0);
    return idOf(t->getAudioStream(stream));
}

DVDOID DVDTrackInterface::getTrackSubtitleStreamID(DVDOID track, uint32_t stream) const
{
    TRACK_OR(track, 0);
    return idOf(t->getSubtitleStream(stream));
}

int32_t DVDTrackInterface::getTrackVideoStreamIndex(DVDOID track, DVDOID stream) const
{
    TRACK_OR(track, 0);
    return t->getVideoStreamIndex(streamOf(stream));
}

int32_t DVDTrackInterface::getTrackAudioStreamIndex(DVDOID track, DVDOID stream) const
{
    TRACK_OR(track, 0);
    return t->getAudioStreamIndex(streamOf(stream));
}

int32_t DVDTrackInterface::getTrackSubtitleStreamIndex(DVDOID track, DVDOID stream) const
{
    TRACK_OR(track, 0);
    return t->getSubtitleStreamIndex(streamOf(stream));
}

int32_t DVDTrackInterface::getTrackSelectedVideoStreamIndex(DVDOID track) const
{
    TRACK_OR(track, 0);
    return t->getSelectedVideoStreamIndex();
}

int32_t DVDTrackInterface::getTrackSelectedAudioStreamIndex(DVDOID track) const
{
    TRACK_OR(track, 0);
    return t->getSelectedAudioStreamIndex();
}

int32_t DVDTrackInterface::getTrackSelectedSubtitleStreamIndex(DVDOID track) const
{
    TRACK_OR(track, 0);
    return t->getSelectedSubtitleStreamIndex();
}

// ==== Clip selection ====

bool DVDTrackInterface::isSelectedTrackClips(DVDOID track) const
{
    TRACK_OR(track, false);
    return t->isSelectedClips();
}

bool DVDTrackInterface::setSelectedAllTrackClips(DVDOID track, bool isSelected)
{
    TRACK_OR(track, false);
    return t->setSelectedAllClipsWithIsSelected(isSelected);
}

bool DVDTrackInterface::setSelectedAllTrackClips(DVDOID track, bool isSelected, DVDOID except)
{
    TRACK_OR(track, false);
    return t->setSelectedAllClipsWithIsSelected(isSelected, clipOf(except));
}

bool DVDTrackInterface::getSelectedRangeOfTrack(DVDOID track, uint64_t* start, uint64_t* end) const
{
    TRACK_OR(track, false);
    return t->getSelectedRangeOfWithStart(start, end);
}

// ==== Lengths and times ====

uint64_t DVDTrackInterface::getTrackLength(DVDOID track) const
{
    TRACK_OR(track, 0);
    return t->getLength();
}

uint64_t DVDTrackInterface::getTrackLengthIncludingMarkers(DVDOID track) const
{
    TRACK_OR(track, 0);
    return t->getLengthIncludingMarkers();
}

uint64_t DVDTrackInterface::getPrimaryStreamLength(DVDOID track) const
{
    TRACK_OR(track, 0);
    return t->getPrimaryStreamLength();
}

uint64_t DVDTrackInterface::getTrackMarkerLength(DVDOID track, uint32_t markerIndex) const
{
    TRACK_OR(track, 0);
    return t->getMarkerLengthWithMarkerIndex(markerIndex);
}

uint64_t DVDTrackInterface::getTrackCellLength(DVDOID track, uint32_t cellIndex) const
{
    TRACK_OR(track, 0);
    return t->getCellLengthWithCellIndex(cellIndex);
}

uint64_t DVDTrackInterface::getTrackChapterLength(DVDOID track, uint32_t chapterIndex) const
{
    TRACK_OR(track, 0);
    return t->getChapterLengthWithChapterIndex(chapterIndex);
}

uint64_t DVDTrackInterface::getTrackTapeOffsetSCR(DVDOID track) const
{
    TRACK_OR(track, 0);
    return t->getTapeOffsetSCR();
}

int32_t DVDTrackInterface::getTrackTapeToAbsSCR(DVDOID track, uint64_t* scr) const
{
    TRACK_OR(track, DVDTrack::kGeneralErr);
    return t->getTapeToAbsSCR(scr);
}

int32_t DVDTrackInterface::getTrackAbsToTapeSCR(DVDOID track, uint64_t* scr) const
{
    TRACK_OR(track, DVDTrack::kGeneralErr);
    return t->getAbsToTapeSCR(scr);
}

uint64_t DVDTrackInterface::getTrackRelativeStartSCR(DVDOID track) const
{
    TRACK_OR(track, 0);
    return t->getRelativeStartSCR();
}

int32_t DVDTrackInterface::getTrackTimeCodeFormat(DVDOID track) const
{
    TRACK_OR(track, 0);
    return t->getTimeCodeFormat();
}

std::shared_ptr<Platform::Image> DVDTrackInterface::getTrackThumbnail(DVDOID track, uint64_t at, QSizeF size) const
{
    TRACK_OR(track, nullptr);
    return t->getThumbnailWithAt(at, size);
}

int32_t DVDTrackInterface::getNumTrackClips(DVDOID track, const QString& tooShortForTransitionType,
                                            bool onlySameAsParent) const
{
    TRACK_OR(track, 0);
    return t->getNumClipsWithTooShortForTransitionType(tooShortForTransitionType, onlySameAsParent);
}

int32_t DVDTrackInterface::getNumTrackClips(DVDOID track, const QList<uint32_t>& inClipIndexArray,
                                            const QString& tooShortForTransitionType, bool onlySameAsParent) const
{
    TRACK_OR(track, 0);
    return t->getNumClipsInClipIndexArray(inClipIndexArray, tooShortForTransitionType, onlySameAsParent);
}

// ==== Specs ====

DVDTrackSpecPtr DVDTrackInterface::getTrackSpec(DVDOID track) const
{
    DVDTrackSpecPtr spec;
    if (const Tarnelobject* object = getDataObject(track)) {
        // An object that is no track has no spec; it does not get the default either.
        if (const auto* t = dynamic_cast<const DVDTrack*>(object))
            spec = t->getTrackSpec();
    } else if (const DVDStandard* standard = getDVDStandard()) {
        // No track: the disc's plain 720-pixel record, so callers can still lay out.
        spec = standard->trackSpecWithResolution(isNTSC() ? QStringLiteral("DVDResolution720x480at2997i")
                                                          : QStringLiteral("DVDResolution720x576at25i"),
                                                 0, {}, nullptr);
    }
    DVDModelAssert(spec, kDVDTrackInterfaceSource);
    return spec;
}

DVDResolutionSpecPtr DVDTrackInterface::getTrackResolutionSpec(DVDOID track) const
{
    const auto* object = dynamic_cast<const DVDTrack*>(getDataObject(track));
    DVDModelAssert(object, kDVDTrackInterfaceSource);
    return object ? object->getResolutionSpec() : nullptr;
}

std::shared_ptr<DVDAudioSpec> DVDTrackInterface::getTrackAudioSpec(DVDOID track, uint8_t streamIndex) const
{
    const auto* object = dynamic_cast<const DVDTrack*>(getDataObject(track));
    DVDModelAssert(object, kDVDTrackInterfaceSource);
    return object ? object->getAudioSpec(streamIndex) : nullptr;
}

DVDVideoCodecSpecPtr DVDTrackInterface::getTrackVideoCodecSpec(DVDOID track) const
{
    const auto* object = dynamic_cast<const DVDTrack*>(getDataObject(track));
    DVDModelAssert(object, kDVDTrackInterfaceSource);
    return object ? object->getVideoCodecSpec() : nullptr;
}

QString DVDTrackInterface::getTrackResolutionString(DVDOID track) const
{
    const auto* object = dynamic_cast<const DVDTrack*>(getDataObject(track));
    DVDModelAssert(object, kDVDTrackInterfaceSource);
    return object ? object->getResolution() : QString();
}

void DVDTrackInterface::setTrackResolution(DVDOID track, const QString& string)
{
    auto* object = dynamic_cast<DVDTrack*>(getDataObject(track));
    DVDModelAssert(object, kDVDTrackInterfaceSource);
    if (object)
        object->setResolution(string);
}

// ==== Parents ====

DVDOID DVDTrackInterface::getParentTrackOrSlideShowID(DVDOID oid) const
{
    const DVDOID parent = getParentIDOfType(oid, {eDVDTrack_CLASSID, eDVDSlideShow_CLASSID});
    return isValidOID(parent) ? parent : 0;
}

DVDOID DVDTrackInterface::getParentTrackID(DVDOID oid) const
{
    const DVDOID parent = getParentIDOfType(oid, eDVDTrack_CLASSID);
    return isValidOID(parent) ? parent : 0;
}

DVDOID DVDTrackInterface::getParentSlideShowID(DVDOID oid) const
{
    const DVDOID parent = getParentIDOfType(oid, eDVDSlideShow_CLASSID);
    return isValidOID(parent) ? parent : 0;
}

// ==== Extended properties ====

void DVDTrackInterface::setTrackExtSubtitleTextAttributes(DVDOID track, const QVariantMap& attributes)
{
    TRACK_OR(track, );
    t->setExtSubtitleTextAttributes(attributes);
}

QVariantMap DVDTrackInterface::getTrackExtSubtitleTextAttributes(DVDOID track) const
{
    TRACK_OR(track, {});
    return t->getExtSubtitleTextAttributes();
}

void DVDTrackInterface::setTrackExtSubtitleNormalColors(DVDOID track, const VEZIColorInfo& colorInfo)
{
    TRACK_OR(track, );
    t->setExtSubtitleNormalColorsWithColorInfo(&colorInfo);
}

bool DVDTrackInterface::getTrackExtSubtitleNormalColors(DVDOID track, VEZIColorInfo* colorInfo) const
{
    TRACK_OR(track, false);
    return t->getExtSubtitleNormalColorsWithColorInfo(colorInfo);
}

void DVDTrackInterface::setTrackExtSubtitleVertAlignment(DVDOID track, int32_t align)
{
    TRACK_OR(track, );
    t->setExtSubtitleVertAlignment(align);
}

int32_t DVDTrackInterface::getTrackExtSubtitleVertAlignment(DVDOID track) const
{
    TRACK_OR(track, 0);
    return t->getExtSubtitleVertAlignment();
}

void DVDTrackInterface::setTrackExtSubtitleXOffset(DVDOID track, int16_t offset)
{
    TRACK_OR(track, );
    t->setExtSubtitleXOffset(offset);
}

bool DVDTrackInterface::getTrackExtSubtitleXOffset(DVDOID track, int16_t* offset) const
{
    TRACK_OR(track, false);
    return t->getExtSubtitleXOffset(offset);
}

void DVDTrackInterface::setTrackExtSubtitleYOffset(DVDOID track, int16_t offset)
{
    TRACK_OR(track, );
    t->setExtSubtitleYOffset(offset);
}

bool DVDTrackInterface::getTrackExtSubtitleYOffset(DVDOID track, int16_t* offset) const
{
    TRACK_OR(track, false);
    return t->getExtSubtitleYOffset(offset);
}

void DVDTrackInterface::setTrackTimescaleType(DVDOID track, int32_t type)
{
    TRACK_OR(track, );
    t->setTimescaleType(type);
}

int32_t DVDTrackInterface::getTrackTimescaleType(DVDOID track) const
{
    TRACK_OR(track, 0);
    return t->getTimescaleType();
}
