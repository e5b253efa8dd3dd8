#include "VEZITrackDropTargetManager.h"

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
#include "VEZIShellPanels.h"
#include "VEZIVideoAudioPair.h"

namespace {
QString text(const char* table, const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QLatin1String(key), QLatin1String(key), QLatin1String(table));
}
} // namespace

std::shared_ptr<VEZITrackDropTargetManager>
VEZITrackDropTargetManager::trackDropTargetManagerWithTargetOID(DVDOID target, VEZIProject& project)
{
    return std::shared_ptr<VEZITrackDropTargetManager>(new VEZITrackDropTargetManager(target, project));
}

bool VEZITrackDropTargetManager::makeMultipleTracks(const QMimeData& drag)
{
    setDraggedItemsArrayAndPayloadType(drag);
    m_DragType = determineDragTypeFromSender(drag, *m_Project);
    const DVDStandard* standard = DVDDiskInterface(*m_Project).getDVDStandard();
    const uint32_t max = standard ? standard->maxTrackStorySlideshowCount() : 0;
    const uint32_t existing = QAVAdditions::numberOfDiscTracksStoriesAndSlideshows(*m_Project);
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
        VEZIAlert{text("DropTarget", "TooManyTracks"), text("DropTarget", "GoAheadAndMakeTracks"),
                  {text("DropTarget", "ContinueKey"), text("AppGeneral", "Cancel")}});
    return answer == 0;
}

void VEZITrackDropTargetManager::_performDelayedMakeMultipleTracks()
{
    if (projectIsAlive() && _importDraggedFilesAndReportErrors())
        _makeMultipleTracks();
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
        DVDDialogManagerInterface::showError(error->message(), text("ErrorMessages", "ErrorAddTrack"));
        errors.clear();
    }
    return track;
}

bool VEZITrackDropTargetManager::_dropAddsVideoAssetOID(DVDOID video, DVDOID audio, bool clearStream)
{
    if (!isValidOID(m_TargetOID) || !m_Project)
        return false;
    DVDStreamInterface streams(*m_Project);
    DVDAssetInterface assets(*m_Project);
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
    const uint64_t defaultDuration = DVDSlideshowInterface(*m_Project).defaultSlideDuration();
    TSAssert(defaultDuration != 0);
    const auto durationOf = [&](DVDOID asset) {
        const uint64_t duration = assets.getAssetDuration(asset);
        return duration ? duration : defaultDuration;
    };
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
