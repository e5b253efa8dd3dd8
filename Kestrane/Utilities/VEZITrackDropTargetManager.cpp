#include "VEZITrackDropTargetManager.h"
#include "Utilities/VEZITableTexts.h"

#include <QWidget> // before the project document, whose window pointers need it

#include "DataObjects/DVDAsset.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "DataObjects/adapter/DVDSlideshowInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DVDStandard/DVDStandard.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"
#include "Runtime/MainThread.h"
#include "Utilities/QAVAdditionsObjects.h"
#include "VEZIDocumentController.h"
#include "VEZIProjectDocument.h"
#include "VEZIShellPanels.h"
#include "VEZIVideoAudioPair.h"

#include <QMimeData>
#include <QUrl>

namespace {
} // namespace

std::shared_ptr<VEZITrackDropTargetManager>
VEZITrackDropTargetManager::trackDropTargetManagerWithTargetOID(DVDOID target, VEZIProject& project)
{
    return std::shared_ptr<VEZITrackDropTargetManager>(new VEZITrackDropTargetManager(target, project));
}

int32_t VEZITrackDropTargetManager::determineDragTypeFromSender(const QMimeData& drag, VEZIProject& project,
                                                                bool quickCheck)
{
    if (!drag.hasFormat(VEZIDragDropTrackItemsPboardType))
        return VEZIDragNDropManager::determineDragTypeFromSender(drag, project, quickCheck);
    QMimeData items;
    items.setData(VEZIDragDropProjectItemsPboardType, drag.data(VEZIDragDropTrackItemsPboardType));
    uint64_t mask = 0;
    const std::optional<QList<VEZIProjectItem>> clips = VEZIProjectItem::readFromMimeData(items, project, &mask);
    if (!clips || clips->isEmpty() || !dragMaskMatchesItems(mask, *clips))
        return eDT_NONE;
    if (clips->size() > 1) {
        switch (mask) {
        case kDVDVideoClip_ProjectItem: return eDT_VIDEOCLIPS;
        case kDVDAudioClip_ProjectItem: return eDT_AUDIOCLIPS;
        case kDVDSubtitleClip_ProjectItem: return eDT_SUBTITLECLIPS;
        default: return eDT_NONE;
        }
    }
    if (mask & kDVDVideoClip_ProjectItem)
        return eDT_VIDEOCLIP;
    if (mask & kDVDAudioClip_ProjectItem)
        return eDT_AUDIOCLIP;
    if (mask & kDVDSubtitleClip_ProjectItem)
        return eDT_SUBTITLECLIP;
    return eDT_NONE;
}

// ---- Drops on a track ----

bool VEZITrackDropTargetManager::performDefaultDragOperation(const QMimeData& drag, DVDOID subTarget,
                                                             QPointF dropPoint, QAVModule* module)
{
    const int32_t type = VEZIDragNDropManager::determineDragTypeFromSender(drag, *m_Project);
    if (type == eDT_NONE)
        return false;
    m_DragType = type;
    switch (type) {
    case eDT_VIDEO: case eDT_GRAPHIC: case eDT_LAYEREDGRAPHIC: case eDT_AUDIO: case eDT_VIDEOS: case eDT_GRAPHICS:
    case eDT_AUDIOS: case eDT_VIDEOAUDIOPAIR:
        break;
    case eDT_TRACK:
        if (!module)
            break;
        return false;
    default:
        return false;
    }
    setDraggedItemsArrayAndPayloadType(drag);
    m_SubTargetOID = subTarget;
    m_DropPoint = dropPoint;
    if (!hasDraggedItems())
        return false;
    if (m_PayloadType == eFILES) {
        setupDelayedDefaultAction(module ? DragSelector([](VEZIDragNDropManager& self) {
            static_cast<VEZITrackDropTargetManager&>(self)._performDelayedDragOperationForFileDragToModule();
        })
                                         : DragSelector([](VEZIDragNDropManager& self) {
                                               static_cast<VEZITrackDropTargetManager&>(self)
                                                   ._performDelayedDragOperationForFileDragToTrackEditor();
                                           }));
        return true;
    }
    if (m_PayloadType == ePROJECT_ITEMS)
        return module ? setTrackWithAssetsUsingMarkers(false) : _doTrackEditorDrag();
    return false;
}

void VEZITrackDropTargetManager::createDropTargetWindow(const QMimeData& drag, const QPoint& screenPoint,
                                                        DVDOID subTarget, QPointF dropPoint)
{
    TSAssert(m_TargetOID);
    m_SubTargetOID = subTarget;
    m_DropPoint = dropPoint;
    const int32_t type = VEZIDragNDropManager::determineDragTypeFromSender(drag, *m_Project);
    switch (type) {
    case eDT_NONE: return;
    case eDT_VIDEO: case eDT_GRAPHIC: case eDT_SHAPE: case eDT_LAYEREDGRAPHIC: case eDT_TRACK: case eDT_MENU:
    case eDT_SLIDESHOW:
        if (subTarget) {
            setupMarkerDropTargetWindow(type, screenPoint);
            return;
        }
        break;
    default: break;
    }
    setupTrackDropTargetWindow(type, screenPoint);
}

void VEZITrackDropTargetManager::setupTrackDropTargetWindow(int32_t, const QPoint&)
{
}

void VEZITrackDropTargetManager::setupMarkerDropTargetWindow(int32_t, const QPoint&)
{
}

void VEZITrackDropTargetManager::_performDelayedDragOperationForFileDragToTrackEditor()
{
    // The import and the clips it gives are one undo step.
    const uint32_t frame = openUndoFrame(QStringLiteral("Auto Generate Track with Attributes"));
    if (_importDraggedFilesAndReportErrors())
        _doTrackEditorDrag();
    closeUndoFrame(frame);
}

void VEZITrackDropTargetManager::_performDelayedDragOperationForFileDragToModule()
{
    const uint32_t frame = openUndoFrame(QStringLiteral("Auto Generate Track with Attributes"));
    if (_importDraggedFilesAndReportErrors()) {
        DVDErrorContext& errors = DVDErrorContext::currentErrorContext();
        const DVDErrorPtr noted = errors.currentError();
        if (!setTrackWithAssetsUsingMarkers(false)) {
            const QString title = tableText("ErrorMessages", "DragOperationError");
            errors.coalesceErrorsSinceError(noted.get(), DVDError::errorWithFormat(QStringLiteral("%@"), title));
            if (const DVDErrorPtr combined = errors.currentError()) {
                const auto& each = combined->coalescedErrors();
                if (each.size() > 2) {
                    QStringList lines{combined->message()};
                    for (const DVDErrorPtr& error : each)
                        if (error)
                            lines << error->message();
                    DVDDialogManagerInterface::showError(lines.join(u'\n'));
                } else if (!each.empty() && each.front()) {
                    DVDDialogManagerInterface::showError(each.front()->message(), title);
                }
            }
            errors.clear();
        }
    }
    closeUndoFrame(frame);
}

bool VEZITrackDropTargetManager::_doTrackEditorDrag()
{
    TSAssert(m_PayloadType == ePROJECT_ITEMS);
    switch (m_DragType) {
    case eDT_VIDEO: case eDT_GRAPHIC: case eDT_LAYEREDGRAPHIC: case eDT_TRACK: case eDT_AUDIO: case eDT_VIDEOS:
    case eDT_GRAPHICS: case eDT_AUDIOS: case eDT_VIDEOAUDIOPAIR:
        return setTrackWithAssetsUsingMarkers(false);
    default:
        return false;
    }
}

std::optional<QList<VEZIProjectItem>> VEZITrackDropTargetManager::arrayOfProjectItemsForPathArray(const QStringList& paths)
{
    if (paths.isEmpty())
        return std::nullopt;
    QMimeData drag;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    drag.setUrls(urls);
    setDraggedItemsArrayAndPayloadType(drag);
    if (!hasDraggedItems())
        return std::nullopt;
    m_DragType = VEZIDragNDropManager::determineDragTypeFromPathArray(draggedPaths(), *m_Project, true);
    if (!_importDraggedFilesAndReportErrors())
        return std::nullopt;
    TSAssert(m_PayloadType == ePROJECT_ITEMS);
    return draggedProjectItems();
}

bool VEZITrackDropTargetManager::setTrackWithAssetsUsingMarkers(bool)
{
    if (!hasDraggedItems())
        return true;
    TSAssert(m_PayloadType == ePROJECT_ITEMS);
    const uint32_t frame = openUndoFrame(QStringLiteral("Auto Generate Track with Attributes"));
    postWillAddItems();
    const bool result = addDraggedItemsToTrack();
    postDidAddItems();
    closeUndoFrame(frame);
    return result;
}

// The dragged items into the track's streams. A failure to add what was dragged is recorded as
// "TrackAddAssetsError" (not shown here); a track that could not be made was shown already.
bool VEZITrackDropTargetManager::addDraggedItemsToTrack()
{
    const auto failed = [] {
        DVDErrorContext::currentErrorContext().recordError(
            DVDError::errorWithFormat(QStringLiteral("%@"), tableText("DropTarget", "TrackAddAssetsError")));
        return false;
    };
    if (m_PayloadType != ePROJECT_ITEMS)
        return failed();
    const QList<VEZIProjectItem>& items = draggedProjectItems();
    if (items.isEmpty())
        return true;
    DVDTrackInterface tracks(*m_Project);
    if (!isValidOID(m_TargetOID))
        m_TargetOID = _dropMakesNewTrack();
    else
        tracks.createEmptyStreamsForTrack(m_TargetOID);
    if (!isValidOID(m_TargetOID))
        return false;

    if (m_DragType == eDT_VIDEO || m_DragType == eDT_AUDIO || m_DragType == eDT_VIDEOAUDIOPAIR) {
        const VEZIProjectItem& first = items.first();
        std::optional<VEZIVideoAudioPair> pair;
        if (first.dataTypeMask() == kDVDVideoAudioPair_ProjectItem)
            pair = VEZIVideoAudioPair(first.itemOID(), first.audioOID());
        else if (first.dataTypeMask() == kDVDVideoAsset_ProjectItem || first.dataTypeMask() == kDVDAudioAsset_ProjectItem)
            pair = VEZIVideoAudioPair::pairWithProjectItemArray(items, *m_Project);
        if (!pair)
            return failed();
        const bool hasVideo = isValidOID(pair->videoID());
        if (!isValidOID(m_SubTargetOID))
            m_SubTargetOID = hasVideo ? tracks.getTrackVideoStreamID(m_TargetOID, 0)
                                      : tracks.getTrackAudioStreamID(m_TargetOID, 0);
        if (!isValidOID(m_SubTargetOID))
            return failed();
        const int32_t classID = tracks.getClassID(m_SubTargetOID);
        bool added = false;
        if (classID == eDVDVideoStream_CLASSID)
            added = _dropAddsVideoAssetOID(pair->videoID(), pair->audioID(), false);
        else if (classID == eDVDAudioStream_CLASSID && !hasVideo && isValidOID(pair->audioID()))
            added = _dropAddsAudioAssetOID(pair->audioID(), false);
        else if (hasVideo && (classID == eDVDClip_CLASSID || classID == eDVDVideoClip_CLASSID ||
                               classID == eDVDSubtitleStream_CLASSID))
            added = _dropAddsVideoAssetOID(pair->videoID(), false);
        // A video on an audio stream, or audio on a clip, adds nothing.
        return added || failed();
    }

    bool result = true, tried = false;
    {
        // The selection changes of the items added are not announced one by one.
        const VEZIProjectDocument::NotificationsPause pause(m_Project);
        for (const VEZIProjectItem& item : items) {
            const auto streamOf = [&](bool video) {
                if (!isValidOID(m_SubTargetOID))
                    m_SubTargetOID = video ? tracks.getTrackVideoStreamID(m_TargetOID, 0)
                                           : tracks.getTrackAudioStreamID(m_TargetOID, 0);
                return m_SubTargetOID;
            };
            if (item.dataTypeMask() == kDVDVideoAudioPair_ProjectItem) {
                const DVDOID stream = streamOf(true);
                if (!isValidOID(stream) || tracks.getClassID(stream) != eDVDVideoStream_CLASSID)
                    continue;
                tried = true;
                result = _dropAddsVideoAssetOID(item.itemOID(), item.audioOID(), false) && result;
                continue;
            }
            switch (tracks.getClassID(item.itemOID())) {
            case eDVDPictureAsset_CLASSID:
            case eDVDVideoAsset_CLASSID:
                streamOf(true);
                tried = true;
                result = _dropAddsVideoAssetOID(item.itemOID(), false) && result;
                break;
            case eDVDAudioAsset_CLASSID:
                streamOf(false);
                tried = true;
                result = _dropAddsAudioAssetOID(item.itemOID(), false) && result;
                break;
            default:
                break;
            }
        }
    }
    // Nothing usable among the items added nothing.
    return (result && tried) || failed();
}

// ---- One new track per item ----

bool VEZITrackDropTargetManager::makeMultipleTracks(const QMimeData& drag)
{
    setDraggedItemsArrayAndPayloadType(drag);
    m_DragType = VEZIDragNDropManager::determineDragTypeFromSender(drag, *m_Project);
    // Files of no usable kind make nothing: the delayed import would find nothing to import.
    if (m_PayloadType == eFILES && m_DragType == eDT_NONE)
        return false;
    const DVDStandard* standard = DVDDiskInterface(*m_Project).getDVDStandard();
    const uint32_t max = standard ? standard->maxTrackStorySlideshowCount() : 0;
    const uint32_t existing = DVDDiskInterface(*m_Project).getNumDiskTracksStoriesAndSlideshows();
    const uint32_t count = uint32_t(draggedItemCount());
    if (existing >= max)
        return false;
    if (existing + count > max) {
        if (!_runTooManyTracksAlertPanel())
            return false;
        keepFirstDraggedItems(int(max - existing));
        TSAssert(uint32_t(draggedItemCount()) == max - existing);
    }
    if (!hasDraggedItems())
        return false;
    if (m_PayloadType == eFILES) {
        Platform::EndOfTurnQueue::instance().perform(
            [self = std::static_pointer_cast<VEZITrackDropTargetManager>(shared_from_this())] {
                self->_performDelayedMakeMultipleTracks();
            },
            kDelayedMakeOrder);
        return true;
    }
    return m_PayloadType == ePROJECT_ITEMS && _makeMultipleTracks();
}

bool VEZITrackDropTargetManager::_runTooManyTracksAlertPanel()
{
    const int answer = VEZIShellPanels::shared().runAlert(
        VEZIAlert{tableText("DropTarget", "TooManyTracks"), tableText("DropTarget", "GoAheadAndMakeTracks"),
                  {tableText("DropTarget", "ContinueKey"), tableText("AppGeneral", "Cancel")}});
    return answer == 0;
}

void VEZITrackDropTargetManager::_performDelayedMakeMultipleTracks()
{
    if (!projectIsAlive())
        return;
    // The import and the tracks are one undo step.
    const uint32_t frame = openUndoFrame(QStringLiteral("Create Tracks"));
    if (_importDraggedFilesAndReportErrors())
        _makeMultipleTracks();
    closeUndoFrame(frame);
}

bool VEZITrackDropTargetManager::_makeMultipleTracks()
{
    TSAssert(m_PayloadType == ePROJECT_ITEMS);
    postWillAddItems();
    const QList<VEZIProjectItem>& items = draggedProjectItems();
    TSAssert(items.size() >= 1);
    bool made = true;
    for (const VEZIProjectItem& item : items)
        if (!(made = createTrackFromProjectItem(item)))
            break;
    postDidAddItems();
    return made;
}

bool VEZITrackDropTargetManager::createTrackFromProjectItem(const VEZIProjectItem& item)
{
    m_TargetOID = _dropMakesNewTrack();
    TSAssert(isValidOID(m_TargetOID));
    DVDOID video = kDVDInvalidChildOID, audio = kDVDInvalidChildOID;
    if (item.dataTypeMask() == kDVDVideoAudioPair_ProjectItem) {
        video = item.itemOID();
        audio = item.audioOID();
    } else if (item.dataTypeMask() == kDVDVideoAsset_ProjectItem) {
        video = item.itemOID();
    } else if (item.dataTypeMask() == kDVDAudioAsset_ProjectItem) {
        audio = item.itemOID();
    } else {
        return false;
    }
    DVDTrackInterface tracks(*m_Project);
    m_SubTargetOID = isValidOID(m_TargetOID) ? tracks.getTrackVideoStreamID(m_TargetOID, 0) : 0;
    if (!isValidOID(m_SubTargetOID) || tracks.getClassID(m_SubTargetOID) != eDVDVideoStream_CLASSID)
        return false;
    return _dropAddsVideoAssetOID(video, audio, false);
}

DVDOID VEZITrackDropTargetManager::_dropMakesNewTrack()
{
    DVDTrackInterface tracks(*m_Project);
    const DVDOID track = tracks.createTrack();
    if (isValidOID(track)) {
        tracks.createEmptyStreamsForTrack(track);
        tracks.addCreatedTrack(track, ~0u);
        oidWasAdded(track);
        return track;
    }
    DVDErrorContext& errors = DVDErrorContext::currentErrorContext();
    if (const DVDErrorPtr error = errors.currentError()) {
        DVDDialogManagerInterface::showError(error->message(), tableText("ErrorMessages", "ErrorAddTrack"));
        errors.clear();
    }
    return track;
}

uint64_t VEZITrackDropTargetManager::durationOf(DVDOID asset) const
{
    const uint64_t duration = DVDAssetInterface(*m_Project).getAssetDuration(asset);
    return duration ? duration : defaultSlideDuration(*m_Project);
}

bool VEZITrackDropTargetManager::_dropAddsVideoAssetOID(DVDOID video, bool clearStream)
{
    if (!isValidOID(m_TargetOID) || !m_Project)
        return false;
    DVDStreamInterface streams(*m_Project);
    const int32_t classID = isValidOID(m_SubTargetOID) ? streams.getClassID(m_SubTargetOID) : 0;
    TSAssert(VEZIDroppedFile::isAssetOfType(video, *m_Project, DVDAsset::eASSETTYPE_VIDEO) ||
             VEZIDroppedFile::isAssetOfType(video, *m_Project, DVDAsset::eASSETTYPE_PICTURE));
    if (classID == eDVDClip_CLASSID || classID == eDVDVideoClip_CLASSID) {
        // A video dropped on a clip takes the clip's place in its stream: the clip shows the asset.
        const DVDOID stream = streams.getParentID(streams.getParentID(m_SubTargetOID));
        if (!isValidOID(stream) || streams.isStreamLocked(stream))
            return false;
        DVDClipInterface(*m_Project).setClipAssetID(m_SubTargetOID, video);
        return DVDClipInterface(*m_Project).getClipAssetID(m_SubTargetOID) == video;
    }
    if (classID != eDVDVideoStream_CLASSID && classID != eDVDSubtitleStream_CLASSID)
        return false;
    const DVDOID stream = m_SubTargetOID;
    if (streams.isStreamLocked(stream))
        return false;
    if (clearStream)
        streams.deleteAllStreamClips(stream);
    const uint64_t time = streams.getStreamLength(stream);
    if (!streams.checkIfVideoAssetIsLegalForStream(stream, video, time))
        return false;
    const DVDOID clip = streams.newStreamClipAt(stream, video, time, durationOf(video));
    if (!isValidOID(clip))
        return false;
    takeNewClip(stream, clip, video, true);
    return true;
}

bool VEZITrackDropTargetManager::_dropAddsAudioAssetOID(DVDOID audio, bool clearStream)
{
    if (!isValidOID(m_TargetOID) || !m_Project)
        return false;
    const DVDOID stream =
        isValidOID(m_SubTargetOID) ? m_SubTargetOID : DVDTrackInterface(*m_Project).getTrackAudioStreamID(m_TargetOID, 0);
    TSAssert(isValidOID(stream));
    TSAssert(VEZIDroppedFile::isAssetOfType(audio, *m_Project, DVDAsset::eASSETTYPE_AUDIO));
    DVDStreamInterface streams(*m_Project);
    if (!isValidOID(stream) || streams.isStreamLocked(stream))
        return false;
    if (clearStream)
        streams.deleteAllStreamClips(stream);
    const uint64_t time = streams.getStreamLength(stream);
    if (!streams.checkIfAudioAssetIsLegalForStream(stream, audio, time))
        return false;
    const DVDOID clip = streams.newStreamClipAt(stream, audio, time, durationOf(audio));
    if (!isValidOID(clip))
        return false;
    takeNewClip(stream, clip, audio, false);
    return true;
}

bool VEZITrackDropTargetManager::_dropAddsVideoAssetOID(DVDOID video, DVDOID audio, bool clearStream)
{
    if (!isValidOID(m_TargetOID) || !m_Project)
        return false;
    DVDStreamInterface streams(*m_Project);
    const DVDOID videoStream =
        isValidOID(m_SubTargetOID) && streams.getClassID(m_SubTargetOID) == eDVDVideoStream_CLASSID ? m_SubTargetOID : 0;
    const DVDOID audioStream = DVDTrackInterface(*m_Project).getTrackAudioStreamID(m_TargetOID, 0);
    TSAssert(!isValidOID(video) || VEZIDroppedFile::isAssetOfType(video, *m_Project, DVDAsset::eASSETTYPE_VIDEO));
    TSAssert(!isValidOID(audio) || VEZIDroppedFile::isAssetOfType(audio, *m_Project, DVDAsset::eASSETTYPE_AUDIO));
    if (!isValidOID(videoStream) || !isValidOID(audioStream) || streams.isStreamLocked(videoStream))
        return false;
    if (clearStream) {
        streams.deleteAllStreamClips(videoStream);
        if (isValidOID(audio))
            streams.deleteAllStreamClips(audioStream);
    }
    const uint64_t time = streams.getStreamLength(videoStream);
    bool result = false;
    bool videoLegal = false;
    DVDOID videoClip = 0;
    if (isValidOID(video) && (videoLegal = streams.checkIfVideoAssetIsLegalForStream(videoStream, video, time))) {
        result = true;
        videoClip = streams.newStreamClipAt(videoStream, video, time, durationOf(video));
        if (isValidOID(videoClip))
            takeNewClip(videoStream, videoClip, video, true);
    }
    if (!isValidOID(audio) || (isValidOID(video) && !videoLegal) || streams.isStreamLocked(audioStream))
        return result;
    DVDOID audioClip = 0;
    if (isValidOID(videoClip)) {
        if (streams.checkIfAudioAssetIsLegalForStream(audioStream, audio, time))
            audioClip = streams.insertAndOverwriteNewAudioStreamClipAt(
                audioStream, audio, time, durationOf(audio), DVDClipInterface(*m_Project).getClipDuration(videoClip));
    } else {
        const uint64_t end = streams.getStreamLength(audioStream);
        if (streams.checkIfAudioAssetIsLegalForStream(audioStream, audio, end))
            audioClip = streams.newStreamClipAt(audioStream, audio, end, durationOf(audio));
    }
    if (!isValidOID(audioClip))
        return false;
    takeNewClip(audioStream, audioClip, audio, false);
    return true;
}

void VEZITrackDropTargetManager::takeNewClip(DVDOID stream, DVDOID clip, DVDOID asset, bool video)
{
    DVDTrackInterface tracks(*m_Project);
    DVDStreamInterface streams(*m_Project);
    tracks.setPropertyName(clip, tracks.getPropertyName(asset));
    if (!tracks.isSelected(stream))
        tracks.setSelected(stream, true);
    if (!video)
        return;
    const DVDOID track = streams.getStreamParentTrack(stream);
    if (tracks.getNumTrackMarkers(track) < 2)
        tracks.addEmbeddedMarkersForClip(track, clip);
    if (stream == tracks.getTrackVideoStreamID(track, 0) && streams.getNumStreamClips(stream) == 1)
        tracks.setPropertyName(track, VEZIVideoAudioPair::shortNameForAssetID(asset, *m_Project));
}
