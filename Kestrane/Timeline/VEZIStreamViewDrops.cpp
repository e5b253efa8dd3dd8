// A stream row as a drop target: the drag is classified once through the drop manager, the row
// says whether it takes that drag type and the dragged item at the drop time, and a drop adds the
// item as a clip through the row's own addClipForProjectItem.
#include "Timeline/VEZIStreamView.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "ErrorManagement/DVDError.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Utilities/VEZITrackDropTargetManager.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "Runtime/Bundle.h"
#include "Utilities/VEZIDragNDropManager.h"
#include "Utilities/VEZIProjectItem.h"
#include "VEZIProjectDocument.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <optional>

namespace {

QList<VEZIProjectItem> streamDropItems(const QMimeData& drag, VEZIProject& project, int32_t type)
{
    const auto items = VEZIProjectItem::readFromMimeData(drag, project);
    if (!items)
        return {};
    if (type == eDT_VIDEOAUDIOPAIR)
        return VEZIDragNDropManager::convertVideoProjectItemsToVideoAudioPairProjectItems(*items, project);
    return *items;
}

} // namespace

DVDOID VEZIStreamView::addClipForProjectItem(const VEZIProjectItem& item, uint64_t time)
{
    return isValidOID(item.itemOID()) ? addClipForAsset(item.itemOID(), time) : 0;
}

uint32_t VEZIStreamView::openNamedUndoFrame(const QString& timelineKey) const
{
    DVDUndoManager* undo = m_Project ? m_Project->getUndoManager() : nullptr;
    if (!undo)
        return 0;
    return undo->openUndoFrame(
        Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(timelineKey, QString(), QStringLiteral("Timeline")));
}

void VEZIStreamView::closeUndoFrame(uint32_t frame) const
{
    if (DVDUndoManager* undo = m_Project ? m_Project->getUndoManager() : nullptr; undo && frame)
        undo->closeUndoFrame(frame);
}

bool VEZIStreamView::acceptsDrag(const QMimeData& drag, QPointF point)
{
    if (!m_Project || !isEditable())
        return false;
    m_DragType = VEZIDragNDropManager::determineDragTypeFromSender(drag, *m_Project, true, true);
    if (!canHandleDragType(m_DragType))
        return false;
    const QList<VEZIProjectItem> items = streamDropItems(drag, *m_Project, m_DragType);
    if (items.isEmpty())
        return false;
    const VEZIProjectItem& item = items.first();
    m_DropTime = dropTimeForPoint(point);
    if (_isMediaClipOID(item.itemOID()))
        return projectItemHasCompatibleMediaClip(item) && checkIfClipMatchesExistingClips(item.itemOID(), m_DropTime);
    if (!projectItemHasCompatibleAsset(item))
        return false;
    return supportsDroppingAssetOntoMediaClipAtDVDTime(item.itemOID(), m_DropTime) ||
           checkIfClipIsLegal(item.itemOID(), m_DropTime);
}

DVDOID VEZIStreamView::performDrop(const QMimeData& drag, QPointF point, bool obeyTimeStamp)
{
    // Clips dragged between rows are moved by the rows' clip moving, not added here.
    if (!acceptsDrag(drag, point))
        return 0;
    DVDOID first = 0;
    uint64_t time = m_DropTime;
    for (const VEZIProjectItem& item : streamDropItems(drag, *m_Project, m_DragType)) {
        if (_isMediaClipOID(item.itemOID()))
            break;
        if (obeyTimeStamp)
            time = constrainAssetToSMPTETime(item.itemOID(), time);
        m_DropTime = time;
        const DVDOID clip = addClipForProjectItem(item, time);
        if (!isValidOID(clip))
            break;
        if (!first)
            first = clip;
        time = DVDClipInterface(*m_Project).getClipEndTime(clip);
    }
    m_DraggedAssetDuration = 0;
    return first;
}

// ---- The row as a drop target ----

namespace {

// The clips of a drag between rows travel in the same property list as project items.
std::optional<QList<VEZIProjectItem>> streamDropCarriedItems(const QMimeData& drag, VEZIProject& project)
{
    if (drag.hasFormat(VEZIDragDropTrackItemsPboardType)) {
        QMimeData items;
        items.setData(VEZIDragDropProjectItemsPboardType, drag.data(VEZIDragDropTrackItemsPboardType));
        return VEZIProjectItem::readFromMimeData(items, project);
    }
    if (VEZIProjectItem::mimeDataHasProjectItems(drag))
        return VEZIProjectItem::readFromMimeData(drag, project);
    return std::nullopt;
}

bool streamDropIsOneClipType(int32_t type)
{
    return type == eDT_VIDEOCLIP || type == eDT_AUDIOCLIP || type == eDT_SUBTITLECLIP;
}

bool streamDropModalWindowShows()
{
    return QApplication::activeModalWidget() != nullptr;
}

QString streamDropText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString(), QStringLiteral("Timeline"));
}

} // namespace

Qt::DropAction VEZIStreamView::dropOperationForDragType(int32_t type, Qt::KeyboardModifiers modifiers) const
{
    if (!isEditable() || !canHandleDragType(type))
        return Qt::IgnoreAction;
    const bool option = (modifiers & Qt::AltModifier) != 0;
    if (streamDropIsOneClipType(type))
        return option ? Qt::CopyAction : Qt::MoveAction;
    return isValidOID(m_DraggedAssetOID) && option ? Qt::MoveAction : Qt::LinkAction;
}

void VEZIStreamView::measureDrag(const QList<VEZIProjectItem>& items)
{
    MethodsFromInterfaceLayer ui(*m_Project);
    DVDAssetInterface assets(*m_Project);
    DVDClipInterface clips(*m_Project);
    bool clipsFromNow = false;
    for (const VEZIProjectItem& item : items) {
        const DVDOID oid = item.itemOID();
        const int32_t c = ui.getClassID(oid);
        if (c >= eDVDClip_CLASSID && c <= eDVDSubtitleClip_CLASSID)
            clipsFromNow = true;
        if (clipsFromNow) {
            if (!isValidOID(m_DraggedClipOID))
                m_DraggedClipOID = oid;
            m_DraggedAssetDuration += clips.getClipDuration(oid);
            continue;
        }
        if (c == eDVDAudioAsset_CLASSID || c == eDVDVideoAsset_CLASSID) {
            if (!isValidOID(m_DraggedAssetOID))
                m_DraggedAssetOID = oid;
            m_DraggedAssetDuration += assets.getAssetDuration(oid);
        } else if (c == eDVDPictureAsset_CLASSID) {
            const uint64_t slide = uint64_t(std::max(VEZIUserPreferences().getSlideLength(), 0)) *
                                   DVDDiskInterface(*m_Project).getDVDTimePerSecond();
            if (slide == 0)
                _TSAssertionToLog(TSAssertionObject(), __func__, __func__, __FILE__, __LINE__,
                                  QStringLiteral("aDefaultSlideDuration"));
            m_DraggedAssetDuration += slide;
            if (!isValidOID(m_DraggedAssetOID))
                m_DraggedAssetOID = oid;
        }
    }
}

DVDOID VEZIStreamView::_oidFromDraggingInfo(const QDropEvent& event) const
{
    if (auto* row = dynamic_cast<VEZIStreamView*>(event.source()))
        return row->capturedMediaClipOID();
    // A drag from a row of another window (or made by hand) names its clip in the track items.
    if (!m_Project || !event.mimeData() || !event.mimeData()->hasFormat(VEZIDragDropTrackItemsPboardType))
        return 0;
    const auto items = streamDropCarriedItems(*event.mimeData(), *m_Project);
    return items && !items->isEmpty() && _isMediaClipOID(items->first().itemOID()) ? items->first().itemOID() : 0;
}

uint64_t VEZIStreamView::dropTimeFromDraggingInfo(const QDropEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event ? event->modifiers() : QGuiApplication::keyboardModifiers();
    const bool option = (modifiers & Qt::AltModifier) != 0;
    if (const DVDOID clip = event ? _oidFromDraggingInfo(*event) : 0; isValidOID(clip)) {
        uint64_t t = 0;
        if (modifiers & Qt::ShiftModifier) {
            // A clip dropped on another row keeps its time.
            t = DVDClipInterface(*m_Project).getClipStartTime(clip);
        } else {
            const VEZIStreamView* source = currentDragSource();
            const double hotspot = source ? source->m_dragOutHotspotX : 0;
            t = dropTimeForMediaClip(option ? 0 : clip, QPointF(event->position().x() - hotspot, event->position().y()));
        }
        return option ? adjustMediaClipToAvoidOverlappedStartTime(0, t) : t;
    }
    const QPointF point = event ? event->position() : mapFromGlobal(QCursor::pos().toPointF());
    const uint64_t t = dropTimeForMediaClip(0, point);
    if (isValidOID(m_DraggedAssetOID) && (option || VEZIUserPreferences().obeyAssetTimeStamp()))
        return constrainAssetToSMPTETime(m_DraggedAssetOID, t);
    return t;
}

Qt::DropAction VEZIStreamView::updateDropShadow(const QDropEvent& event, Qt::DropAction operation)
{
    const uint64_t t = dropTimeFromDraggingInfo(&event);
    bool shadowed = m_DraggedAssetDuration != 0;
    uint64_t start = t, duration = m_DraggedAssetDuration;
    if (shadowed) {
        DVDStreamInterface streams(*m_Project);
        DVDClipInterface clips(*m_Project);
        const DVDOID clip = _oidFromDraggingInfo(event);
        if (!isValidOID(clip) || event.source() != this || (event.modifiers() & Qt::AltModifier)) {
            m_CapturedMediaClipOID = clip;
            const DVDOID onClip = mediaClipOIDAtDVDTime(t);
            if (isValidOID(m_DraggedAssetOID) && supportsDroppingAssetOntoMediaClipAtDVDTime(m_DraggedAssetOID, t) &&
                isValidOID(onClip)) {
                start = clips.getClipStartTime(onClip);
                duration = clips.getClipDuration(onClip);
                operation = Qt::CopyAction;
            } else {
                const DVDOID asset = isValidOID(m_DraggedAssetOID) ? m_DraggedAssetOID : clips.getClipAssetID(clip);
                shadowed = streams.validate_addClip(m_StreamOID, asset, t, m_DraggedAssetDuration, &start, &duration);
            }
        } else {
            shadowed = clips.validate_move(clip, 0, t, &start, &duration);
        }
    }
    setSelectionRect(shadowed ? getMediaClipRectFromStartTime(start, start + duration) : QRectF());
    if (shadowed && start < primaryStreamLength())
        setInsertionIndicatorTime(start);
    else
        hideInsertionIndicator();
    return operation;
}

namespace {

// Accepts the event with the row's operation when the drag allows it, else with what it proposes.
void streamDropAnswer(QDropEvent* event, Qt::DropAction operation)
{
    if (operation == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    if (event->possibleActions() & operation)
        event->setDropAction(operation);
    event->accept();
}

} // namespace

void VEZIStreamView::dragEnterEvent(QDragEnterEvent* event)
{
    m_DraggedAssetOID = m_DraggedClipOID = 0;
    m_DraggedAssetDuration = 0;
    if (streamDropModalWindowShows() || !event->mimeData() || !m_Project || !isEnabled()) {
        event->ignore();
        return;
    }
    if (!isEditable()) {
        m_DragType = 0;
        event->ignore();
        return;
    }
    m_DragType = VEZITrackDropTargetManager::determineDragTypeFromSender(*event->mimeData(), *m_Project, true);
    Qt::DropAction operation = m_DragType ? dropOperationForDragType(m_DragType, event->modifiers()) : Qt::IgnoreAction;
    if (operation != Qt::IgnoreAction)
        if (const auto items = streamDropCarriedItems(*event->mimeData(), *m_Project))
            measureDrag(*items);
    // The operation may change with the asset now known.
    if (operation != Qt::IgnoreAction)
        operation = updateDropShadow(*event, dropOperationForDragType(m_DragType, event->modifiers()));
    streamDropAnswer(event, operation);
}

void VEZIStreamView::dragMoveEvent(QDragMoveEvent* event)
{
    if (streamDropModalWindowShows() || !event->mimeData() || !m_Project) {
        event->ignore();
        return;
    }
    Qt::DropAction operation = dropOperationForDragType(m_DragType, event->modifiers());
    if (operation != Qt::IgnoreAction)
        operation = updateDropShadow(*event, operation);
    streamDropAnswer(event, operation);
}

void VEZIStreamView::dragLeaveEvent(QDragLeaveEvent* event)
{
    if (currentDragSource() != this)
        m_CapturedMediaClipOID = 0;
    setSelectionRect(QRectF());
    hideInsertionIndicator();
    event->accept();
}

void VEZIStreamView::dropEvent(QDropEvent* event)
{
    hideInsertionIndicator();
    if (!event->mimeData() || !m_Project || streamDropModalWindowShows()) {
        setSelectionRect(QRectF());
        event->ignore();
        return;
    }
    const Qt::DropAction operation = dropOperationForDragType(m_DragType, event->modifiers());
    m_DropTime = dropTimeFromDraggingInfo(event);
    if (currentDragSource() != this)
        m_CapturedMediaClipOID = 0;
    const QMimeData& drag = *event->mimeData();
    const auto manager = VEZITrackDropTargetManager::trackDropTargetManagerWithTargetOID(m_OwnerTrackOID, *m_Project);
    bool done = false;
    if (const auto carried = streamDropCarriedItems(drag, *m_Project)) {
        QList<VEZIProjectItem> items = *carried;
        const int32_t type = VEZITrackDropTargetManager::determineDragTypeFromSender(drag, *m_Project, true);
        if (type == eDT_VIDEO || type == eDT_VIDEOS || type == eDT_VIDEOAUDIOPAIR) {
            const QList<VEZIProjectItem> pairs =
                VEZIDragNDropManager::convertVideoProjectItemsToVideoAudioPairProjectItems(items, *m_Project);
            if (!pairs.isEmpty())
                items = pairs;
        }
        done = _performDragOperationForProjectItemArray(items, event->modifiers());
    } else if (drag.hasUrls() && manager &&
               canHandleDragType(VEZITrackDropTargetManager::determineDragTypeFromSender(drag, *m_Project, true))) {
        // Files are imported after the drop has returned.
        const QStringList paths = VEZIDragNDropManager::pathsFromDrag(drag);
        QPointer<VEZIStreamView> self(this);
        QTimer::singleShot(VEZIDragNDropManager::kDelayedActionMilliseconds, this, [self, paths] {
            if (self)
                self->_performDelayedSelectorForFileDrag(paths);
        });
        streamDropAnswer(event, operation == Qt::IgnoreAction ? Qt::LinkAction : operation);
        return;
    }
    setSelectionRect(QRectF());
    m_DraggedAssetDuration = 0;
    if (done)
        streamDropAnswer(event, operation);
    else
        event->ignore();
}

void VEZIStreamView::_performDelayedSelectorForFileDrag(const QStringList& paths)
{
    if (paths.isEmpty() || !m_Project)
        return;
    const auto manager = VEZITrackDropTargetManager::trackDropTargetManagerWithTargetOID(m_OwnerTrackOID, *m_Project);
    if (!manager)
        return;
    if (const auto items = manager->arrayOfProjectItemsForPathArray(paths))
        _performDragOperationForProjectItemArray(*items, Qt::NoModifier);
}

DVDOID VEZIStreamView::checkIfClipIsLegalByCopying(DVDOID clip, bool copying, uint64_t time)
{
    if (!m_Project || !isValidOID(clip))
        return 0;
    MethodsFromInterfaceLayer ui(*m_Project);
    const DVDOID fromStream = ui.getParentID(ui.getParentID(clip));
    if (!isValidOID(fromStream))
        return 0;
    // The row asks whether the clip's asset may lie at the time; the model is not touched, so a
    // refused move loses nothing.
    return checkIfClipMatchesExistingClips(clip, time) ? clip : 0;
}

bool VEZIStreamView::_performDragOperationForProjectItemArray(const QList<VEZIProjectItem>& items,
                                                              Qt::KeyboardModifiers modifiers)
{
    if (items.isEmpty() || !m_Project)
        return false;
    DVDErrorContext& errors = DVDErrorContext::currentErrorContext();
    const DVDErrorPtr marker = errors.currentError();
    const qsizetype errorsBefore = errors.errors().size();
    uint64_t t = m_DropTime;
    // The clips' selection changes are not announced one by one; the moved-in clip's is, at the end.
    std::optional<VEZIProjectDocument::NotificationsPause> pause(std::in_place, m_Project);
    const uint32_t frame = openNamedUndoFrame(QStringLiteral("Add Media Clips"));
    const bool option = (modifiers & Qt::AltModifier) != 0;
    bool added = false, noted = false, reportAdded = false;
    DVDOID movedIn = 0;
    MethodsFromInterfaceLayer ui(*m_Project);
    DVDStreamInterface streams(*m_Project);
    DVDTrackInterface tracks(*m_Project);
    const auto note = [&](const QString& message) {
        errors.recordError(DVDError::errorWithFormat(QStringLiteral("%@"), message));
        noted = true;
    };
    for (VEZIProjectItem item : items) {
        if (projectItemHasCompatibleAsset(item)) {
            const DVDOID asset = item.itemOID();
            if (!checkIfClipIsLegal(asset, m_DropTime)) {
                beep();
                noted = true;
                continue;
            }
            if (item.dataTypeBitMask() == kDVDVideoAudioPair_ProjectItem &&
                m_StreamOID == tracks.getTrackVideoStreamID(m_OwnerTrackOID, 0) && isValidOID(item.audioOID()) &&
                !streams.checkIfAudioAssetIsLegalForStream(tracks.getTrackAudioStreamID(m_OwnerTrackOID, 0),
                                                           item.audioOID(), m_DropTime)) {
                item.setAudioOID(0);
                noted = true;
            }
            const qsizetype before = errors.errors().size();
            const DVDOID clip = addClipForProjectItem(item, t);
            if (isValidOID(clip)) {
                t = DVDClipInterface(*m_Project).getClipEndTime(clip);
                added = true;
                reportAdded = reportAdded || errors.errors().size() > before;
            }
        } else if (projectItemHasCompatibleMediaClip(item)) {
            const DVDOID clip = checkIfClipIsLegalByCopying(item.itemOID(), option, m_DropTime);
            if (!isValidOID(clip)) {
                note(streamDropText("DragOperationClipRefused"));
                continue;
            }
            const DVDOID fromStream = ui.getParentID(ui.getParentID(clip));
            if (option) {
                const DVDOID copy = copyMediaClip(clip, m_DropTime);
                if (isValidOID(copy)) {
                    ui.setSelected(copy, true);
                    added = true;
                }
            } else if (fromStream != m_StreamOID) {
                const bool keepStart = (modifiers & Qt::ShiftModifier) != 0;
                const DVDOID copy = keepStart ? addDuplicateForClip(clip, m_DropTime, true) : copyMediaClip(clip, m_DropTime);
                if (isValidOID(copy)) {
                    streams.deleteStreamClip(fromStream, clip);
                    ui.setSelected(copy, true);
                    movedIn = copy;
                    added = true;
                }
            } else {
                moveMediaClip(clip, m_DropTime);
                added = true;
            }
        }
    }
    closeUndoFrame(frame);
    pause.reset();
    if (isValidOID(movedIn))
        postProjectSelectionNotificationForOID(movedIn);
    if (noted || (reportAdded && errors.errors().size() > errorsBefore)) {
        if (noted) {
            const QString title = streamDropText("DragOperationError");
            errors.coalesceErrorsSinceError(marker.get(), DVDError::errorWithFormat(QStringLiteral("%@"), title));
            if (const DVDErrorPtr combined = errors.currentError()) {
                const auto& each = combined->coalescedErrors();
                if (each.size() == 1 && each.front())
                    DVDDialogManagerInterface::showError(each.front()->message(), title);
                else
                    DVDDialogManagerInterface::showError(combined->message());
            }
        } else if (const DVDErrorPtr current = errors.currentError()) {
            DVDDialogManagerInterface::showError(current->message());
        }
        errors.clear();
    }
    return added;
}
