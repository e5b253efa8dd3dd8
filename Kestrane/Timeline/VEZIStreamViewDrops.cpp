// A stream row as a drop target: the drag is classified once through the drop manager, the row
// says whether it takes that drag type and the dragged item at the drop time, and a drop adds the
// item as a clip through the row's own addClipForProjectItem.
#include "Timeline/VEZIStreamView.h"

#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "Runtime/Bundle.h"
#include "Utilities/VEZIDragNDropManager.h"
#include "Utilities/VEZIProjectItem.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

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

void VEZIStreamView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData() && acceptsDrag(*event->mimeData(), event->position()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void VEZIStreamView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData() && acceptsDrag(*event->mimeData(), event->position()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void VEZIStreamView::dropEvent(QDropEvent* event)
{
    const bool obey = (event->modifiers() & Qt::AltModifier) != 0;
    if (event->mimeData() && isValidOID(performDrop(*event->mimeData(), event->position(), obey)))
        event->acceptProposedAction();
    else
        event->ignore();
}
