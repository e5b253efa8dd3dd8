#include "VEZISlideShowDropTargetManager.h"
#include "Utilities/VEZITableTexts.h"

#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DVDStandard/DVDStandard.h"
#include "Utilities/QAVAdditionsObjects.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"
#include "VEZIShellPanels.h"

namespace {
} // namespace

std::shared_ptr<VEZISlideShowDropTargetManager>
VEZISlideShowDropTargetManager::slideShowDropTargetManagerWithTargetOID(DVDOID target, VEZIProject& project)
{
    return std::shared_ptr<VEZISlideShowDropTargetManager>(new VEZISlideShowDropTargetManager(target, project));
}

bool VEZISlideShowDropTargetManager::performDefaultDragOperation(const QMimeData& drag, DVDOID subTarget,
                                                                 QPointF dropPoint, QAVModule*)
{
    TSAssert(m_Project);
    m_DragType = determineDragTypeFromSender(drag, *m_Project);
    if (m_DragType == eDT_AUDIO)
        return false;
    postWillAddItems();
    bool result = false;
    if (m_DragType == eDT_GRAPHIC || m_DragType == eDT_LAYEREDGRAPHIC || m_DragType == eDT_GRAPHICS ||
        m_DragType == eDT_DIRECTORY) {
        setDraggedItemsArrayAndPayloadType(drag);
        m_SubTargetOID = subTarget;
        m_DropPoint = dropPoint;
        // The folder's asset folder and pictures belong to the drop's undo step.
        const uint32_t frame = openUndoFrame(QStringLiteral("Add Images to Slide Show"));
        if (hasDraggedItems() && (m_DragType != eDT_DIRECTORY || _makeGraphicsArrayFromDirectory() > 0))
            result = addSlides();
        closeUndoFrame(frame);
    }
    postDidAddItems();
    return result;
}

bool VEZISlideShowDropTargetManager::runTooManySlidesAlertPanel()
{
    const int answer = VEZIShellPanels::shared().runAlert(
        VEZIAlert{tableText("DropTarget", "TooManySlides"), tableText("DropTarget", "GoAheadAndMakeSlides"),
                  {tableText("DropTarget", "ContinueKey"), tableText("AppGeneral", "Cancel")}});
    return answer == 0;
}

bool VEZISlideShowDropTargetManager::addSlides()
{
    DVDTrackInterface tracks(*m_Project);
    const DVDOID stream = isValidOID(m_TargetOID) ? tracks.getTrackVideoStreamID(m_TargetOID, 0) : DVDOID(0);
    const uint32_t existing = isValidOID(stream) ? DVDStreamInterface(*m_Project).getNumStreamClips(stream) : 0;
    const uint32_t count = uint32_t(draggedItemCount());
    if (!hasDraggedItems() || count == 0)
        return false;
    // A new slideshow needs a place among the disc's tracks, stories and slideshows.
    if (!isValidOID(m_TargetOID)) {
        const DVDStandard* standard = DVDDiskInterface(*m_Project).getDVDStandard();
        if (!standard || DVDDiskInterface(*m_Project).getNumDiskTracksStoriesAndSlideshows() >=
                             standard->maxTrackStorySlideshowCount())
            return false;
    }
    if (existing + count > kMaxSlides) {
        if (!runTooManySlidesAlertPanel())
            return false;
        const uint32_t room = existing < kMaxSlides ? kMaxSlides - existing : 0;
        if (room == 0)
            return false;
        keepFirstDraggedItems(int(room));
    }
    const uint32_t frame = openUndoFrame(QStringLiteral("Add Images to Slide Show"));
    const QList<DVDOID> pictures = heldPictureAssets();
    bool added = false;
    if (!pictures.isEmpty() && (isValidOID(m_TargetOID) || makeSlideShow())) {
        const DVDOID slides = tracks.getTrackVideoStreamID(m_TargetOID, 0);
        const uint64_t duration = defaultSlideDuration(*m_Project);
        DVDStreamInterface streams(*m_Project);
        DVDClipInterface clips(*m_Project);
        for (DVDOID picture : pictures) {
            const DVDOID clip =
                tracks.newSlideshowClip(m_TargetOID, picture, isValidOID(slides) ? streams.getStreamLength(slides) : 0,
                                        false, true);
            if (!isValidOID(clip))
                continue;
            clips.setClipDuration(clip, duration);
            added = true;
        }
        tracks.updateSlideshowAudioMode(m_TargetOID, 0);
    }
    closeUndoFrame(frame);
    return added;
}

QList<DVDOID> VEZISlideShowDropTargetManager::heldPictureAssets()
{
    QList<DVDOID> pictures;
    if (m_PayloadType == eFILES) {
        // Dropped files become picture assets first; the ones that do not import are named in one alert.
        m_DragType = eDT_GRAPHICS;
        if (!_importDraggedFilesAndReportErrors())
            return pictures;
    }
    if (m_PayloadType != ePROJECT_ITEMS)
        return pictures;
    MethodsFromInterfaceLayer ui(*m_Project);
    for (const VEZIProjectItem& item : draggedProjectItems())
        if (ui.getClassID(item.itemOID()) == eDVDPictureAsset_CLASSID)
            pictures << item.itemOID();
    return pictures;
}

bool VEZISlideShowDropTargetManager::makeSlideShow()
{
    DVDTrackInterface tracks(*m_Project);
    const DVDOID slideshow = tracks.createSlideShow();
    if (!isValidOID(slideshow)) {
        DVDErrorContext& errors = DVDErrorContext::currentErrorContext();
        if (const DVDErrorPtr error = errors.currentError()) {
            DVDDialogManagerInterface::showError(error->message(), tableText("ErrorMessages", "ErrorAddSlideshow"));
            errors.clear();
        }
        return false;
    }
    m_TargetOID = slideshow;
    tracks.createEmptyStreamsForTrack(slideshow);
    tracks.addCreatedSlideShow(slideshow, ~0u);
    oidWasAdded(slideshow);
    return true;
}
