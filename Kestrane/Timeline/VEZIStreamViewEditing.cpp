// A stream row under the mouse: a press selects, Shift extends the selection from the previously
// pressed clip, Ctrl toggles; a press on empty space draws a rubber band; dragging a clip moves it
// (Alt copies it) and dragging it off the row starts a drag to another row; the clip edges trim
// the head or tail. Each press is a small state machine (press, moves, release) that asks the
// project for the legal place first and then for the change, so every gesture is one undo step.
// The menu commands (duplicate, delete, move to the play cursor, select all) are here too.
#include "Timeline/VEZIStreamView.h"

#include "CoreUtils/ToolSupport/DVDTimecode.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"
#include "Timeline/VEZITimeBaseHelper.h"
#include "Utilities/VEZIProjectItem.h"
#include "Utilities/VEZITrackDropTargetManager.h"
#include "VEZIDocumentController.h"
#include "VEZIProjectDocument.h"
#include "VEZIShellPanels.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

void streamEditingAssertion(const char* function, int line, const char* text)
{
    _TSAssertionToLog(TSAssertionObject(), function, function, __FILE__, line, QString::fromLatin1(text));
}

VEZIStreamView* gStreamEditingDragSource = nullptr;

bool streamEditingHorizontallyInside(const QRectF& r, QPointF p)
{
    return p.x() >= r.left() && p.x() < r.right();
}

// A trim's shadow from start to end: the viewer follows the moving edge, the inspector hears of it.
void streamEditingShowTrimShadow(VEZIStreamView& row, uint64_t start, uint64_t end, uint64_t edge,
                                 const QString& notification)
{
    const QRectF shadow = row.getMediaClipRectFromStartTime(start, end);
    row.updateViewerWithDVDTime(edge);
    row._updateStartOrEndFieldWithDVDTime(edge, notification);
    if (!shadow.isEmpty())
        row.setSelectionRect(shadow);
}

} // namespace

// ---- Small helpers ----

bool VEZIStreamView::isClipSelected(DVDOID clip) const
{
    return m_Project && isValidOID(clip) && MethodsFromInterfaceLayer(*m_Project).isSelected(clip);
}

uint64_t VEZIStreamView::primaryStreamLength() const
{
    return m_Project ? DVDTrackInterface(*m_Project).getPrimaryStreamLength(m_OwnerTrackOID) : 0;
}

void VEZIStreamView::setProjectNotificationsStopped(bool stopped) const
{
    if (!m_Project)
        return;
    if (VEZIProjectDocument* document =
            VEZIDocumentController::sharedDocumentController().projectDocumentForProject(m_Project))
        stopped ? document->stopProjectNotifications() : document->startProjectNotifications();
}

void VEZIStreamView::beep() const
{
    VEZIShellPanels::shared().beep();
}

DVDOID VEZIStreamView::clipUnderMouse() const
{
    const QPointF p = mapFromGlobal(QCursor::pos().toPointF());
    return rect().contains(p.toPoint()) ? mediaClipOIDAtPoint(p) : 0;
}

// ---- Constraints (the project answers; nothing changes) ----

uint64_t VEZIStreamView::constrainMediaClipToStartTime(DVDOID clip, uint64_t time, bool enforceMinGOP) const
{
    if (m_Project && isValidOID(clip) && enforceMinGOP) {
        DVDClipInterface clips(*m_Project);
        int64_t t = clips.validate_resizeStart(clip, int64_t(time));
        // A video head starts on a GOP of its asset: the in-point that moves with the start is
        // snapped to the nearest GOP start.
        const DVDOID asset = clips.getClipAssetID(clip);
        if (MethodsFromInterfaceLayer(*m_Project).getClassID(clip) == eDVDVideoClip_CLASSID &&
            MethodsFromInterfaceLayer(*m_Project).getClassID(asset) == eDVDVideoAsset_CLASSID) {
            const int64_t start = int64_t(clips.getClipStartTime(clip));
            const int64_t inPoint = int64_t(clips.getClipAssetOffset(clip)) + t - start;
            uint64_t snapped = uint64_t(std::max<int64_t>(inPoint, 0));
            DVDAssetInterface(*m_Project).getAssetGOPAdjustedSCR(asset, &snapped, 0, false);
            t = start + int64_t(snapped) - int64_t(clips.getClipAssetOffset(clip));
        }
        return t < 0 ? 0 : uint64_t(t);
    }
    return constrainMediaClipToStreamTime(clip, time, enforceMinGOP);
}

uint64_t VEZIStreamView::constrainMediaClipToStreamTime(DVDOID clip, uint64_t time, bool enforceMinGOP) const
{
    if (!m_Project)
        return time;
    return DVDStreamInterface(*m_Project).constrainClipInStreamToStreamTime(m_StreamOID, clip, time, enforceMinGOP);
}

uint64_t VEZIStreamView::constrainMediaClipToClipTime(DVDOID clip, uint64_t clipTime) const
{
    if (!m_Project || !isValidOID(clip))
        return clipTime;
    DVDClipInterface clips(*m_Project);
    const uint64_t constrained = constrainMediaClipToStreamTime(clip, clips.getClipStartTime(clip) + clipTime, false);
    const uint64_t start = clips.getClipStartTime(clip);
    return constrained > start ? constrained - start : 0;
}

uint64_t VEZIStreamView::constrainMediaClipToEndTime(DVDOID clip, uint64_t time, bool enforceMinGOP) const
{
    if (m_Project && isValidOID(clip) && enforceMinGOP)
        return DVDClipInterface(*m_Project).validate_resizeEnd(clip, time);
    return time;
}

uint64_t VEZIStreamView::adjustMediaClipToAvoidOverlappedStartTime(DVDOID clip, uint64_t time) const
{
    if (!m_Project)
        return time;
    uint64_t start = time, duration = 0;
    const bool ok = isValidOID(clip)
                        ? DVDClipInterface(*m_Project).validate_setValues(clip, time, 0, &start, &duration)
                        : DVDStreamInterface(*m_Project).validate_addClip(m_StreamOID, m_DraggedAssetOID, time, 0,
                                                                           &start, &duration);
    return ok ? start : time;
}

uint64_t VEZIStreamView::adjustMediaClipWithDurationIfOverlapAtTime(DVDOID clip, uint64_t duration, uint64_t time) const
{
    if (!m_Project)
        return duration;
    uint64_t start = time, newDuration = duration;
    const bool ok = isValidOID(clip)
                        ? DVDClipInterface(*m_Project).validate_setValues(clip, time, duration, &start, &newDuration)
                        : DVDStreamInterface(*m_Project).validate_addClip(m_StreamOID, m_DraggedAssetOID, time,
                                                                           duration, &start, &newDuration);
    return ok ? newDuration : duration;
}

uint64_t VEZIStreamView::dropTimeForMediaClip(DVDOID clip, QPointF point) const
{
    return constrainMediaClipToStartTime(clip, dropTimeForPoint(point), false);
}

// ---- Edits ----

void VEZIStreamView::moveMediaClip(DVDOID clip, uint64_t time)
{
    const uint64_t t = constrainMediaClipToStartTime(clip, time, false);
    if (!m_Project || !isValidOID(clip))
        return;
    DVDClipInterface clips(*m_Project);
    const uint64_t oldStart = clips.getClipStartTime(clip);
    // Named, so that Edit > Undo and Redo say what they take back or do again.
    const uint32_t frame = openNamedUndoFrame(QStringLiteral("Move Media Clip"));
    clips.moveClip(clip, t);
    closeUndoFrame(frame);
    invalidateMovedStreamClip(clip, oldStart);
}

DVDOID VEZIStreamView::copyMediaClip(DVDOID clip, uint64_t time)
{
    const uint64_t t = constrainMediaClipToStartTime(0, time, false);
    if (!m_Project)
        return 0;
    invalidate(getMediaClipRect(clip));
    return addDuplicateForClip(clip, t);
}

DVDOID VEZIStreamView::addDuplicateForClip(DVDOID clip, uint64_t time, bool keepStart)
{
    if (!m_Project || !isValidOID(clip))
        return 0;
    const uint32_t frame = openNamedUndoFrame(QStringLiteral("Duplicate Media Clip"));
    MethodsFromInterfaceLayer ui(*m_Project);
    if (ui.getObjectPtr(clip))
        time = constrainMediaClipToStartTime(0, time, false);
    else
        streamEditingAssertion(Q_FUNC_INFO, __LINE__, "tryingToDuplicateANonExistingClip");
    DVDClipInterface clips(*m_Project);
    // A clip's parent is its stream's clip folder; the folder's parent is the stream.
    const DVDOID fromStream = ui.getParentID(ui.getParentID(clip));
    DVDOID copy = 0;
    if (fromStream != m_StreamOID)
        copy = keepStart ? clips.duplicateClipIntoStream(clip, m_StreamOID)
                         : clips.duplicateClipIntoStream(clip, m_StreamOID, time);
    else
        copy = clips.duplicateClip(clip, time);
    setSelected(true);
    closeUndoFrame(frame);
    return copy;
}

bool VEZIStreamView::updateClip(DVDOID clip, DVDOID asset)
{
    if (!m_Project)
        return true;
    const uint32_t frame = openNamedUndoFrame(QStringLiteral("Update Media Clip"));
    if (isValidOID(clip) && isValidOID(asset)) {
        DVDClipInterface(*m_Project).setClipAssetID(clip, asset);
        MethodsFromInterfaceLayer ui(*m_Project);
        ui.setPropertyName(clip, ui.getPropertyName(asset));
    }
    closeUndoFrame(frame);
    return true;
}

// ---- Selection ----

void VEZIStreamView::setSelectedStateForIndexes(bool state, int32_t first, int32_t last, Qt::KeyboardModifiers modifiers)
{
    if (!m_Project)
        return;
    const DVDRangeListPtr list = rangeList();
    const int32_t count = list ? int32_t(list->numRanges()) : 0;
    if (last >= count) {
        streamEditingAssertion(Q_FUNC_INFO, __LINE__, "aToIndex < numClips");
        last = count - 1;
    }
    MethodsFromInterfaceLayer ui(*m_Project);
    for (int32_t i = std::max(first, 0); i <= last; ++i) {
        const DVDOID clip = _clipOIDFromIndex(i, list.get());
        if (!isValidOID(clip))
            continue;
        const bool current = ui.isSelected(clip);
        const bool wanted = (modifiers & Qt::ControlModifier) ? !current : state;
        if (wanted != current)
            ui.setSelected(clip, wanted);
    }
}

void VEZIStreamView::setSelectedState(bool state, DVDOID fromClip, DVDOID toClip, Qt::KeyboardModifiers modifiers)
{
    if (!m_Project)
        return;
    DVDStreamInterface streams(*m_Project);
    int32_t a = streams.getStreamClipIndex(m_StreamOID, fromClip);
    int32_t b = streams.getStreamClipIndex(m_StreamOID, toClip);
    if (a < 0)
        a = b;
    if (b < 0)
        return;
    setSelectedStateForIndexes(state, std::min(a, b), std::max(a, b), modifiers);
}

void VEZIStreamView::_rubberBandSelection(bool select, const QRectF& r, Qt::KeyboardModifiers modifiers)
{
    if (!m_Project || !r.intersects(visibleRect().adjusted(0, 0, 0, 1)))
        return;
    const DVDRangeListPtr list = rangeList();
    if (!list || list->numRanges() == 0)
        return;
    const uint64_t t0 = convertPixelToDVDTime(r.left());
    const uint64_t t1 = convertPixelToDVDTime(r.right());
    const int32_t count = int32_t(list->numRanges());
    int32_t first = -1;
    for (int32_t i = 0; i < count; ++i) {
        const uint64_t start = list->startposOfNthRange(uint32_t(i)), end = list->endOfNthRange(uint32_t(i));
        if ((start <= t0 && t0 < end) || start >= t0) {
            first = i;
            break;
        }
    }
    // A clip containing t0 starts before t1 too; one starting after t1 is outside the band.
    if (first < 0 || list->startposOfNthRange(uint32_t(first)) > t1)
        return;
    int32_t last = first;
    while (last + 1 < count && list->startposOfNthRange(uint32_t(last + 1)) <= t1)
        ++last;
    setSelectedStateForIndexes(select, first, last, modifiers);
}

void VEZIStreamView::selectClipsFromPoint(QPointF from, QPointF to, Qt::KeyboardModifiers modifiers)
{
    const bool rightward = from.x() <= to.x();
    const QRectF band(std::min(from.x(), to.x()), 0, std::abs(to.x() - from.x()), height());
    const QRectF old = m_CurSelectionRectangle;
    if (band == old)
        return;
    const double h = height();
    if (!old.isEmpty() && rightward != m_press.bandRightward) {
        // The band crossed its start: what the old band covered is left behind, the new side is
        // taken.
        _rubberBandSelection(false, old, modifiers);
        if (band.width() > 0)
            _rubberBandSelection(true, band, modifiers);
    } else if (old.width() > band.width()) {
        const double w = old.width() - band.width();
        const QRectF strip = rightward ? QRectF(old.left() + band.width(), 0, w, h) : QRectF(old.left(), 0, w, h);
        _rubberBandSelection(false, strip, modifiers);
    } else if (old.width() < band.width()) {
        const double w = band.width() - old.width();
        const QRectF strip = rightward ? QRectF(band.left() + old.width(), 0, w, h) : QRectF(band.left(), 0, w, h);
        _rubberBandSelection(true, strip, modifiers);
    }
    m_press.bandRightward = rightward;
    setSelectionRect(band);
}

// ---- Trim handles ----

VEZIStreamView::ResizeHandles VEZIStreamView::resizeHandlesForClipRect(const QRectF& r) const
{
    ResizeHandles handles;
    if (r.width() <= 6)
        return handles;
    const double w = r.width() > 12 ? 6 : 3;
    const QRectF visible = visibleRect();
    handles.head = QRectF(r.x() + 1, r.y(), w, r.height()) & visible;
    handles.tail = QRectF(r.x() + r.width() - w, r.y(), w, r.height()) & visible;
    return handles;
}

int VEZIStreamView::resizeEdgeAtPoint(QPointF point, DVDOID* clip) const
{
    const DVDRangeListPtr list = rangeList();
    if (!list || list->numRanges() == 0)
        return 0;
    const QRectF visible = visibleRect();
    int32_t i = std::max(clipIndexAtOrAfterPixel(float(visible.x()), list.get()) - 1, 0);
    for (; uint32_t(i) < list->numRanges(); ++i) {
        const QRectF r = _clipRectFromIndex(i, list.get());
        if (r.left() >= visible.right())
            break;
        const ResizeHandles handles = resizeHandlesForClipRect(r);
        const int edge = handles.head.contains(point) ? -1 : handles.tail.contains(point) ? 1 : 0;
        if (edge) {
            if (clip)
                *clip = _clipOIDFromIndex(i, list.get());
            return edge;
        }
    }
    return 0;
}

void VEZIStreamView::updateHoverCursor(QPointF point)
{
    if (m_press.mode != PressMode::None)
        return;
    const int edge = isEditable() ? resizeEdgeAtPoint(point, nullptr) : 0;
    if (edge < 0)
        setCursor(resizeLeftCursor());
    else if (edge > 0)
        setCursor(resizeRightCursor());
    else
        unsetCursor();
}

// ---- Autoscrolling while the pointer is outside the visible area ----

void VEZIStreamView::startAutoscroll(QPointF point)
{
    m_press.autoscrollPoint = point;
    if (!m_autoscrollTimer) {
        m_autoscrollTimer = new QTimer(this);
        m_autoscrollTimer->setInterval(kAutoscrollMilliseconds);
        QObject::connect(m_autoscrollTimer, &QTimer::timeout, this, [this] { autoscrollStep(); });
    }
    if (!m_autoscrollTimer->isActive())
        m_autoscrollTimer->start();
}

void VEZIStreamView::stopAutoscroll()
{
    if (m_autoscrollTimer)
        m_autoscrollTimer->stop();
}

void VEZIStreamView::autoscrollStep()
{
    if (m_press.mode == PressMode::None) {
        stopAutoscroll();
        return;
    }
    const QRectF visible = visibleRect();
    const QPointF p = m_press.autoscrollPoint;
    const double step = p.x() < visible.left() ? p.x() - visible.left() : p.x() - visible.right();
    scrollToLocation(float(std::max(0.0, visible.left() + step)));
    if (m_press.mode == PressMode::RubberBand)
        selectClipsFromPoint(m_press.point, p, m_press.modifiers);
}

// ---- The press ----

void VEZIStreamView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (VEZITimelineEditorHost* editor = timelineEditor(); editor && editor->isPlaying())
        editor->stop();
    if (!isEditable() || m_press.mode != PressMode::None)
        return;
    setFocus(Qt::MouseFocusReason);
    if (!isValidOID(capturedMediaClipOID())) {
        m_DraggedClipOID = 0;
        m_DraggedAssetOID = 0;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const QPointF p = event->position();
    DVDOID trimmed = 0;
    if (const int edge = resizeEdgeAtPoint(p, &trimmed); edge && isValidOID(trimmed)) {
        m_DraggedClipOID = trimmed;
        beginTrim(trimmed, edge, p);
        return;
    }
    m_DraggingClip = false;
    const DVDOID clip = mediaClipOIDAtPoint(p);
    if (isValidOID(clip))
        beginMove(clip, p, modifiers);
    else
        beginRubberBand(p, modifiers);
}

void VEZIStreamView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isEditable()) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    if (VEZITimelineEditorHost* editor = timelineEditor(); editor && editor->isPlaying())
        editor->stop();
    if (const DVDOID clip = mediaClipOIDAtPoint(event->position()); isValidOID(clip))
        showClipInViewer(clip);
}

void VEZIStreamView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_press.mode == PressMode::None) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    endPress(event->position(), event->modifiers());
}

void VEZIStreamView::beginRubberBand(QPointF point, Qt::KeyboardModifiers modifiers)
{
    if (!(modifiers & (Qt::ShiftModifier | Qt::ControlModifier)))
        DVDTrackInterface(*m_Project).setSelectedAllTrackClips(m_OwnerTrackOID, false);
    m_press = Press();
    m_press.mode = PressMode::RubberBand;
    m_press.point = m_press.last = point;
    m_press.modifiers = modifiers;
    m_press.selectedBefore = DVDStreamInterface(*m_Project).numSelectedClips(m_StreamOID);
    // The selection changes of the band do not each reach the other editors.
    setProjectNotificationsStopped(true);
}

void VEZIStreamView::trackRubberBand(QPointF point)
{
    if (point == m_press.last)
        return;
    m_press.last = point;
    selectClipsFromPoint(m_press.point, point, m_press.modifiers);
    if (!streamEditingHorizontallyInside(visibleRect(), point))
        startAutoscroll(point);
    else
        stopAutoscroll();
}

void VEZIStreamView::beginMove(DVDOID clip, QPointF point, Qt::KeyboardModifiers modifiers)
{
    const DVDOID previous = capturedMediaClipOID();
    if (!(modifiers & (Qt::ShiftModifier | Qt::ControlModifier))) {
        if (isValidOID(previous) && previous != clip && isClipSelected(previous))
            MethodsFromInterfaceLayer(*m_Project).setSelected(previous, false);
        DVDTrackInterface(*m_Project).setSelectedAllTrackClips(m_OwnerTrackOID, false, clip);
    }
    m_press = Press();
    m_press.mode = PressMode::Move;
    m_press.point = m_press.last = point;
    m_press.modifiers = modifiers;
    m_press.clip = clip;
    m_press.previous = previous;
    m_CapturedMediaClipOID = m_DraggedClipOID = clip;
    m_press.clipRect = getMediaClipRect(clip);
    m_DraggingClip = true;
    invalidate(m_press.clipRect);
    m_press.hotspot = point - m_press.clipRect.topLeft();
    setCursor((modifiers & Qt::AltModifier) ? Qt::DragCopyCursor : Qt::ArrowCursor);
    trackMove(point, modifiers, false);
}

bool VEZIStreamView::trackMove(QPointF point, Qt::KeyboardModifiers modifiers, bool released)
{
    const DVDOID clip = m_press.clip;
    const bool copying = (modifiers & Qt::AltModifier) != 0;
    DVDClipInterface clips(*m_Project);
    const uint64_t t = dropTimeForMediaClip(copying ? 0 : clip, QPointF(point.x() - m_press.hotspot.x(), m_press.hotspot.y()));
    uint64_t newStart = 0, newDuration = 0;
    const bool legal =
        copying ? DVDStreamInterface(*m_Project).validate_addClip(m_StreamOID, clips.getClipAssetID(clip), t,
                                                                  clips.getClipDuration(clip), &newStart, &newDuration)
                : clips.validate_move(clip, 0, t, &newStart, &newDuration);
    QRectF shadow;
    if (legal) {
        shadow = getMediaClipRectFromStartTime(newStart, newStart + newDuration);
        m_press.shadowX = shadow.left();
    } else {
        shadow = m_press.clipRect;
        shadow.moveLeft(point.x());
        m_press.shadowX = point.x();
    }
    if (released)
        return true;
    const QRectF visible = visibleRect();
    if (!m_press.moveBegun) {
        if (std::abs(point.x() - m_press.point.x()) < kMoveStartDistance && streamEditingHorizontallyInside(visible, point))
            return true;
        m_press.moveBegun = true;
        DVDStreamInterface(*m_Project).setSelectedAllStreamClips(m_StreamOID, false, clip);
        setSelected(true);
    }
    if (!streamEditingHorizontallyInside(visible, point)) {
        startAutoscroll(point);
        return true;
    }
    if (!visible.adjusted(-kDragOutMargin, 0, kDragOutMargin, 0).contains(point)) {
        setSelectionRect(QRectF());
        hideInsertionIndicator();
        stopAutoscroll();
        m_DraggingClip = false;
        invalidate(m_press.clipRect);
        const QPointF origin(point.x() - m_press.hotspot.x(), point.y() - m_press.hotspot.y());
        m_dragOutHotspotX = m_press.hotspot.x();
        m_press = Press();
        unsetCursor();
        dragClipFromStream(clip, origin);
        m_CapturedMediaClipOID = 0;
        m_DraggedClipOID = 0;
        m_DraggedAssetOID = 0;
        return false;
    }
    stopAutoscroll();
    if (modifiers != m_press.modifiers) {
        setCursor(copying ? Qt::DragCopyCursor : Qt::ArrowCursor);
        if (modifiers & Qt::ShiftModifier)
            m_press.lastShadow = QRectF();
        m_press.modifiers = modifiers;
    }
    if (!shadow.isEmpty() && shadow != m_press.lastShadow) {
        setSelectionRect(shadow);
        if (!legal || newStart == clips.getClipStartTime(clip) || newStart >= primaryStreamLength())
            hideInsertionIndicator();
        else
            setInsertionIndicatorTime(newStart);
        m_press.lastShadow = shadow;
    }
    return true;
}

void VEZIStreamView::finishMove(Qt::KeyboardModifiers modifiers)
{
    const DVDOID clip = m_press.clip;
    const DVDOID previous = m_press.previous;
    MethodsFromInterfaceLayer ui(*m_Project);
    if (modifiers & Qt::ShiftModifier) {
        setSelectedState(true, isValidOID(previous) ? previous : clip, clip, modifiers);
    } else {
        const bool was = ui.isSelected(clip);
        const bool wanted = (modifiers & Qt::ControlModifier) ? !was : true;
        if (wanted != was)
            ui.setSelected(clip, wanted);
        if (wanted && was)
            postProjectSelectionNotificationForOID(clip);
    }
    if (m_press.moveBegun) {
        m_DraggingClip = false;
        const bool copying = (modifiers & Qt::AltModifier) != 0;
        const uint64_t t = dropTimeForMediaClip(copying ? 0 : clip, QPointF(m_press.shadowX, m_press.clipRect.y()));
        if (copying) {
            if (checkIfClipIsLegal(DVDClipInterface(*m_Project).getClipAssetID(clip), t)) {
                const DVDOID copy = copyMediaClip(clip, t);
                if (isValidOID(copy)) {
                    // The copy becomes the selection; the dragged clip stays where it was.
                    DVDTrackInterface(*m_Project).setSelectedAllTrackClips(m_OwnerTrackOID, false, copy);
                    ui.setSelected(copy, true);
                    m_CapturedMediaClipOID = copy;
                    postProjectSelectionNotificationForOID(copy);
                } else {
                    beep();
                }
            } else {
                beep();
            }
        } else {
            moveMediaClip(clip, t);
        }
    } else {
        invalidate(m_press.clipRect);
    }
    setSelectionRect(QRectF());
    hideInsertionIndicator();
    if (!isClipSelected(m_CapturedMediaClipOID))
        m_CapturedMediaClipOID = 0;
}

void VEZIStreamView::endPress(QPointF point, Qt::KeyboardModifiers modifiers)
{
    stopAutoscroll();
    switch (m_press.mode) {
    case PressMode::RubberBand: {
        trackRubberBand(point);
        setSelectionRect(QRectF());
        setProjectNotificationsStopped(false);
        m_CapturedMediaClipOID = m_DraggedClipOID = m_DraggedAssetOID = 0;
        postProjectSelectionNotificationForOID((m_press.modifiers & Qt::AltModifier) ? m_StreamOID : m_OwnerTrackOID);
        break;
    }
    case PressMode::Move:
        trackMove(point, modifiers, true);
        finishMove(modifiers);
        break;
    case PressMode::TrimHead:
    case PressMode::TrimTail:
        // The release itself proposes nothing: the trim is what the last drag showed.
        finishTrim();
        break;
    case PressMode::None:
        break;
    }
    m_press = Press();
    m_DraggedClipOID = 0;
    m_DraggedAssetOID = 0;
    m_DraggingClip = false;
    unsetCursor();
    updateHoverCursor(point);
}

// ---- Trimming ----

void VEZIStreamView::beginTrim(DVDOID clip, int edge, QPointF point)
{
    setSelected(true);
    DVDTrackInterface(*m_Project).setSelectedAllTrackClips(m_OwnerTrackOID, false, clip);
    MethodsFromInterfaceLayer(*m_Project).setSelected(clip, true);
    m_press = Press();
    m_press.mode = edge < 0 ? PressMode::TrimHead : PressMode::TrimTail;
    m_press.point = m_press.last = point;
    m_press.clip = clip;
    m_press.clipRect = getMediaClipRect(clip);
    setCursor(edge < 0 ? resizeLeftCursor() : resizeRightCursor());
}

void VEZIStreamView::trackTrim(QPointF point)
{
    if (point == m_press.last && !m_ResizingClip)
        return;
    m_press.last = point;
    m_ResizingClip = true;
    const QRectF visible = visibleRect();
    double x = point.x();
    if (!streamEditingHorizontallyInside(visible, point)) {
        if (!(x < 0 && visible.left() <= 0)) {
            startAutoscroll(point);
            return;
        }
    } else {
        stopAutoscroll();
    }
    if (m_press.mode == PressMode::TrimHead) {
        const int64_t t = x >= 0 ? int64_t(convertPixelToDVDTime(x)) : -int64_t(convertPixelToDVDTime(-x));
        m_press.shadowHead = resizeShadowRectHeadForMediaClip(m_press.clip, t);
        m_press.haveHead = true;
    } else {
        const uint64_t t = x < 0 ? 0 : convertPixelToDVDTime(x);
        m_press.shadowTail = resizeShadowRectTailForMediaClip(m_press.clip, t);
    }
}

void VEZIStreamView::finishTrim()
{
    const DVDOID clip = m_press.clip;
    setSelectionRect(QRectF());
    const bool head = m_press.mode == PressMode::TrimHead;
    // The trim and the markers it moves are one undo step.
    const uint32_t frame = openNamedUndoFrame(QStringLiteral("Trim Media Clip"));
    if (m_ResizingClip) {
        // A head drag that never produced a place commits nothing.
        if (head && m_press.haveHead)
            resizeMediaClipHead(clip, m_press.shadowHead);
        else if (!head && m_press.shadowTail != 0)
            resizeMediaClipTail(clip, m_press.shadowTail);
    }
    m_ResizingClip = false;
    m_DraggedAssetDuration = 0;
    if (head)
        updateTimePositionsForClip(clip);
    DVDTrackInterface tracks(*m_Project);
    if (m_StreamOID == tracks.getTrackVideoStreamID(m_OwnerTrackOID, 0))
        tracks.revalidateTrackMarkers(m_OwnerTrackOID, DVDClipInterface(*m_Project).getClipStartTime(clip));
    closeUndoFrame(frame);
    invalidate(rect());
    updateViewerWithDVDTime(playCursorDVDTime());
}

int64_t VEZIStreamView::resizeShadowRectHeadForMediaClip(DVDOID clip, int64_t t)
{
    if (!m_Project)
        return 0;
    if (!isValidOID(clip))
        return t;
    DVDClipInterface clips(*m_Project);
    const uint64_t offset = clips.getClipAssetOffset(clip);
    const uint64_t start = clips.getClipStartTime(clip);
    const uint64_t end = clips.getClipEndTime(clip);
    const uint64_t minimum = clips.minDurationForMediaClip(clip);
    t = std::min<int64_t>(t, int64_t(end) - int64_t(minimum));
    const int64_t c = int64_t(constrainMediaClipToStartTime(clip, uint64_t(std::max<int64_t>(t, 0)), true));
    const int64_t v = clips.validate_resizeStart(clip, t);
    int64_t answer = c;
    uint64_t shadowEnd = end;
    if (!(c < v)) {
        answer = v;
        if (offset != 0 && int64_t(start) >= c) {
            const int64_t moved = int64_t(offset) + v - int64_t(start);
            const uint64_t newOffset = uint64_t(std::max<int64_t>(moved, 0));
            const uint64_t e = constrainMediaClipToClipTime(clip, newOffset);
            uint64_t d = clips.getClipDuration(clip) + offset > e ? clips.getClipDuration(clip) + offset - e : 0;
            if (d == 0)
                d = minimum;
            const uint64_t adjusted = adjustMediaClipWithDurationIfOverlapAtTime(clip, d, uint64_t(std::max<int64_t>(c, 0)));
            if (adjusted > clips.maxDurationForMediaClip(clip))
                streamEditingAssertion(Q_FUNC_INFO, __LINE__,
                                       "newClipDuration <= [m_Project maxDurationForMediaClip:aMediaClipOID]");
            if (adjusted != clips.getClipDuration(clip)) {
                m_DraggedAssetDuration = adjusted;
                shadowEnd = uint64_t(std::max<int64_t>(c, 0)) + adjusted;
            }
        }
    }
    const uint64_t shadowStart = uint64_t(std::max<int64_t>(c, 0));
    if (shadowStart >= shadowEnd)
        streamEditingAssertion(Q_FUNC_INFO, __LINE__, "newStartSCR < clipEndSCR");
    streamEditingShowTrimShadow(*this, shadowStart, std::max(shadowStart, shadowEnd), shadowStart,
                                VEZIResizedClipStartNotification);
    return answer;
}

uint64_t VEZIStreamView::resizeShadowRectTailForMediaClip(DVDOID clip, uint64_t t)
{
    if (!m_Project)
        return 0;
    DVDClipInterface clips(*m_Project);
    const uint64_t start = clips.getClipStartTime(clip);
    const uint64_t minimum = clips.minDurationForMediaClip(clip);
    const uint64_t e = std::max(t, start + minimum);
    const uint64_t constrained = constrainMediaClipToEndTime(clip, e, true);
    if (constrained <= start)
        streamEditingAssertion(Q_FUNC_INFO, __LINE__, "endSCR > startSCR");
    const uint64_t current = clips.getClipDuration(clip);
    // A legal end closer to the start than the minimum (the grid rounds below a frame) proposes the
    // minimum itself, so a tail dragged past the start gives the shortest clip, not the old one.
    const uint64_t proposed = constrained > start && constrained - start >= minimum ? constrained - start : minimum;
    uint64_t newStart = start, newDuration = current;
    uint64_t duration = proposed;
    if (!clips.validate_setValues(clip, start, proposed, &newStart, &newDuration))
        duration = newDuration ? newDuration : current;
    const uint64_t end = start + duration;
    streamEditingShowTrimShadow(*this, start, end, end, VEZIResizedClipEndNotification);
    return end;
}

void VEZIStreamView::resizeMediaClipHead(DVDOID clip, int64_t t)
{
    if (!m_Project || !isValidOID(clip))
        return;
    DVDClipInterface clips(*m_Project);
    const uint64_t end = clips.getClipEndTime(clip);
    const uint64_t minimum = clips.minDurationForMediaClip(clip);
    if (t >= 0) {
        t = std::min<int64_t>(t, int64_t(end) - int64_t(minimum));
        t = int64_t(constrainMediaClipToStartTime(clip, uint64_t(std::max<int64_t>(t, 0)), true));
    }
    if (t >= int64_t(end))
        streamEditingAssertion(Q_FUNC_INFO, __LINE__, "endSCR > startSCR");
    invalidate(invalidClipRectForOID(clip));
    clips.trimClipStart(clip, t, false);
    invalidate(invalidClipRectForOID(clip));
}

void VEZIStreamView::resizeMediaClipTail(DVDOID clip, uint64_t t)
{
    if (!m_Project || !isValidOID(clip))
        return;
    DVDClipInterface clips(*m_Project);
    const uint64_t start = clips.getClipStartTime(clip);
    const uint64_t e = std::max(t, start + clips.minDurationForMediaClip(clip));
    const uint64_t end = constrainMediaClipToEndTime(clip, e, true);
    if (end <= start)
        streamEditingAssertion(Q_FUNC_INFO, __LINE__, "endSCR > startSCR");
    invalidate(invalidClipRectForOID(clip));
    clips.trimClipEnd(clip, end);
    invalidate(invalidClipRectForOID(clip));
    // The viewer shows the trimmed clip's last frame.
    DVDTimecode last(DVDTrackInterface(*m_Project).getTrackTimeCodeFormat(m_OwnerTrackOID), clips.getClipEndTime(clip));
    last.subtractFromFrames(1);
    updateViewerWithDVDTime(last.getSCR());
}

// ---- Commands ----

bool VEZIStreamView::validateClipCommand(ClipCommand command, DVDOID clip) const
{
    if (!m_Project)
        return false;
    DVDStreamInterface streams(*m_Project);
    switch (command) {
    case ClipCommand::Duplicate:
    case ClipCommand::Delete:
        if (!isEditable())
            return false;
        return isValidOID(clip) || streams.numSelectedClips(m_StreamOID) > 0;
    case ClipCommand::MoveToPlayCursor: {
        if (!isEditable() || !isValidOID(clip))
            return false;
        const DVDOID covering = mediaClipOIDAtDVDTime(playCursorDVDTime());
        if (!isValidOID(covering))
            return true;
        if (covering != clip)
            return false;
        return DVDClipInterface(*m_Project).getClipStartTime(clip) != playCursorDVDTime();
    }
    case ClipCommand::SelectAll:
        return isEnabled() && streams.getNumStreamClips(m_StreamOID) > 0;
    }
    return false;
}

void VEZIStreamView::performClipCommand(ClipCommand command, DVDOID clip, Qt::KeyboardModifiers modifiers)
{
    if (!validateClipCommand(command, clip))
        return;
    DVDStreamInterface streams(*m_Project);
    switch (command) {
    case ClipCommand::Duplicate: {
        if (!isValidOID(clip))
            clip = capturedMediaClipOID();
        if (!isValidOID(clip)) {
            const std::vector<DVDOID> selected = streams.getOidListOfSelectedClips(m_StreamOID);
            clip = selected.empty() ? 0 : selected.front();
        }
        if (!isValidOID(clip))
            return;
        const uint64_t time = (modifiers & Qt::ShiftModifier) ? DVDClipInterface(*m_Project).getClipEndTime(clip)
                                                              : streams.getStreamLength(m_StreamOID);
        addDuplicateForClip(clip, time);
        break;
    }
    case ClipCommand::Delete:
        if (isValidOID(clip)) {
            const uint32_t frame = openNamedUndoFrame(QStringLiteral("Delete Media Clip"));
            streams.deleteStreamClip(m_StreamOID, clip);
            closeUndoFrame(frame);
        }
        break;
    case ClipCommand::MoveToPlayCursor:
        moveMediaClip(clip, playCursorDVDTime());
        break;
    case ClipCommand::SelectAll:
        if (const int32_t n = int32_t(streams.getNumStreamClips(m_StreamOID)); n > 0)
            setSelectedStateForIndexes(true, 0, n - 1, modifiers);
        break;
    }
}

void VEZIStreamView::prepareSelectionForContextMenu(QPointF point)
{
    if (!isEditable())
        return;
    const DVDOID clip = mediaClipOIDAtPoint(point);
    DVDTrackInterface tracks(*m_Project);
    if (!isValidOID(clip)) {
        tracks.setSelectedAllTrackClips(m_OwnerTrackOID, false);
    } else if (!isClipSelected(clip)) {
        tracks.setSelectedAllTrackClips(m_OwnerTrackOID, false);
        MethodsFromInterfaceLayer(*m_Project).setSelected(clip, true);
    }
    invalidate(rect());
}

void VEZIStreamView::addClipCommandsToMenu(QMenu& menu, QPointF point)
{
    const DVDOID clip = mediaClipOIDAtPoint(point);
    const struct {
        ClipCommand command;
        const char* key;
    } entries[] = {{ClipCommand::Duplicate, "Duplicate"},
                   {ClipCommand::Delete, "Delete"},
                   {ClipCommand::MoveToPlayCursor, "Move to Play Cursor"},
                   {ClipCommand::SelectAll, "Select All"}};
    for (const auto& entry : entries) {
        QAction* action = menu.addAction(Platform::Bundle::named(QStringLiteral("Kestrane"))
                                             .localizedString(QString::fromLatin1(entry.key), QString(), QStringLiteral("Timeline")));
        action->setEnabled(validateClipCommand(entry.command, clip));
        const ClipCommand command = entry.command;
        QObject::connect(action, &QAction::triggered, this, [this, command, clip] {
            performClipCommand(command, clip, QGuiApplication::keyboardModifiers());
        });
    }
}

void VEZIStreamView::contextMenuEvent(QContextMenuEvent* event)
{
    if (!isEditable())
        return;
    prepareSelectionForContextMenu(event->pos());
    QMenu menu(this);
    addClipCommandsToMenu(menu, event->pos());
    menu.exec(event->globalPos());
}

void VEZIStreamView::keyPressEvent(QKeyEvent* event)
{
    if (!isEditable()) {
        QWidget::keyPressEvent(event);
        return;
    }
    const DVDOID clip = clipUnderMouse();
    if (event->matches(QKeySequence::SelectAll)) {
        performClipCommand(ClipCommand::SelectAll, clip, Qt::NoModifier);
    } else if (event->key() == Qt::Key_D && (event->modifiers() & Qt::ControlModifier)) {
        performClipCommand(ClipCommand::Duplicate, clip, event->modifiers() & Qt::ShiftModifier);
    } else if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && isValidOID(clip)) {
        performClipCommand(ClipCommand::Delete, clip, Qt::NoModifier);
    } else {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

// ---- Dragging a clip off the row ----

Qt::DropActions VEZIStreamView::draggingSourceOperationMaskForLocal(bool local)
{
    return local ? Qt::CopyAction : Qt::LinkAction;
}

VEZIStreamView* VEZIStreamView::currentDragSource()
{
    return gStreamEditingDragSource;
}

void VEZIStreamView::dragClipFromStream(DVDOID clip, QPointF origin)
{
    if (!m_Project)
        return;
    const std::optional<VEZIProjectItem> item = VEZIProjectItem::projectItemFromOID(clip, *m_Project);
    if (!item)
        return;
    const QVariantMap plist = VEZIProjectItem::propertyListRepresentationFromArray({*item});
    QMimeData items;
    VEZIProjectItem::writeToMimeData(items, {*item});
    if (!items.hasFormat(VEZIDragDropProjectItemsPboardType))
        return;
    auto* data = new QMimeData;
    data->setData(VEZIDragDropTrackItemsPboardType, items.data(VEZIDragDropProjectItemsPboardType));
    m_savedDragItems = plist;
    m_CapturedMediaClipOID = clip;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // An invisible image: the row under the drag draws its own shadow.
    QPixmap invisible(1, 1);
    invisible.fill(Qt::transparent);
    drag->setPixmap(invisible);
    drag->setHotSpot(QPoint(0, 0));
    Q_UNUSED(origin); // the pointer carries the clip; the rows place it by the hotspot kept above
    gStreamEditingDragSource = this;
    // The rows of the program choose copy or move themselves; anything outside the program gets
    // the proposed link.
    const Qt::DropActions allowed = draggingSourceOperationMaskForLocal(true) | draggingSourceOperationMaskForLocal(false) |
                                    Qt::MoveAction;
    drag->exec(allowed, Qt::LinkAction);
    gStreamEditingDragSource = nullptr;
}
