// The graph canvas's mouse and keys: a press waits (as a state machine over the widget's own
// events, with a half-second timer for the hold) until it becomes a click, a drag or a hold; then
// the editor mode decides: selecting, moving tiles or a marquee (mode 0), scrolling with the hand
// (1), zooming with the mouse (2 and 4). Moves, drags out and drops reach the project only through
// the delegate.
#include "GraphView/DVDGraphView.h"

#include "CoreUtils/PMR/Extensions/Paneloft/PMRScreenRefreshController.h"
#include "Glaze/Glaze.h"
#include "GraphView/DVDGraphViewDelegate.h"
#include "GraphView/QAVGraphGroupTile.h"
#include "GraphView/QAVGraphTile.h"
#include "Runtime/Bundle.h"
#include "Runtime/UserDefaults.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Utilities/KestraneTheme.h"
#include "Utilities/QAVViewAdditions.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QDropEvent>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// The theme's cursors of the editor modes.
constexpr int kZoomInCursor = 6;
constexpr int kZoomOutCursor = 7;
constexpr int kNoZoomCursor = 8;
constexpr int kOpenHandCursor = 10;
constexpr int kClosedHandCursor = 11;

QRectF gestureUnitRectsUnion(QPointF a, QPointF b)
{
    return QRectF(a, QSizeF(1, 1)).united(QRectF(b, QSizeF(1, 1)));
}

bool gestureIsModifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr || key == Qt::Key_CapsLock;
}

Qt::KeyboardModifiers gestureKeyModifiers(const QKeyEvent* event)
{
    return event->modifiers() & ~Qt::KeypadModifier;
}

QString gestureShortCutKey(const QString& key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(key, key, QStringLiteral("ShortCutKeys"));
}

} // namespace

// The gesture in progress: one press of the left button from its press to its release.
struct DVDGraphView::Gesture {
    GestureKind kind = GestureKind::None;
    // The press: where it went down and where the pointer was last seen (widget units).
    std::unique_ptr<QMouseEvent> press;
    QPointF pressPoint, lastPoint;
    bool held = false;
    // Autoscroll steps of a move or a marquee: the kept drag location (widget units).
    std::optional<QPointF> kept;
    // A move of tiles: the tiles (anchor last), their bounds and the others', the grab offset, the
    // left scroll edge and the last overflow (window units), the last point (canvas units).
    std::vector<QAVGraphTile*> tiles;
    std::vector<QPointF> startLocations;
    QRectF selected, unselected;
    QPointF grab, last;
    double leftEdge = 0, overflow = 0;
    double savedScale = 1;
    bool zoomedOut = false;
    bool mouseUp = false;
    // A marquee: its start, the selection it extends and the tiles in the order they were selected.
    QPointF start;
    std::vector<QAVGraphTile*> base, ordered;
};

// The zoom tracking of modes 2 and 4: a click zooms one step (Shift: all the way) about the
// pointer; a drag draws a marquee (zoom in only) whose area then fills the window.
class DVDGraphViewZoomTarget : public QAVTrackingTarget {
public:
    DVDGraphViewZoomTarget(DVDGraphView& view, bool zoomIn) : _view(view), _zoomIn(zoomIn) {}
    bool continueTracking(QAVTrackingLoop& loop) override
    {
        if (_zoomIn && loop.previousEvent() && loop.previousPoint() != loop.currentPoint())
            _view.setSelectionRect(gestureUnitRectsUnion(loop.initialPoint(), loop.currentPoint()));
        return true;
    }
    bool stopTracking(QAVTrackingLoop& loop) override
    {
        const QPointF initial = loop.initialPoint(), current = loop.currentPoint();
        _view.setSelectionRect({});
        if (initial == current) {
            const bool all = loop.currentEvent() && (loop.currentEvent()->modifiers() & Qt::ShiftModifier);
            const double value = all ? (_zoomIn ? 1.0 : _view.minZoomValue()) : _view.adjustZoomValue(_zoomIn);
            _view.setZoomValueRelativeToPoint(value, current);
        } else {
            _view.setVisibleRect(gestureUnitRectsUnion(initial, current));
        }
        return true;
    }

private:
    DVDGraphView& _view;
    bool _zoomIn;
};

// ---- Life ----

void DVDGraphView::initGestureTimers()
{
    _holdTimer = new QTimer(this);
    _holdTimer->setSingleShot(true);
    connect(_holdTimer, &QTimer::timeout, this, [this] { pressWasHeld(); });
    _periodicTimer = new QTimer(this);
    _periodicTimer->setInterval(kAutoscrollMilliseconds);
    connect(_periodicTimer, &QTimer::timeout, this, [this] { periodicStep(); });
}

DVDGraphView::~DVDGraphView()
{
    TSAssert(_editingItem == nullptr);
    abortEditing();
    _gesture.reset();
    for (const auto& item : _items)
        item->setToolTipTag(0);
}

// ---- Editor modes ----

void DVDGraphView::setEditorModeState(int state)
{
    state &= 0xF;
    if (state == _editorModeState)
        return;
    _editorModeState = state;
    updateModeCursor();
}

void DVDGraphView::resetZoomStateForModifierFlags(Qt::KeyboardModifiers flags)
{
    if (flags & Qt::AltModifier)
        setEditorModeState((_editorModeState & ~kZoomInMode) | kZoomOutMode);
    else
        setEditorModeState((_editorModeState & ~kZoomOutMode) | kZoomInMode);
}

int DVDGraphView::cursorIDForEditorMode() const
{
    switch (_editorModeState) {
    case kZoomInMode: return _currentScale < 1.0 ? kZoomInCursor : kNoZoomCursor;
    case kZoomOutMode: return _currentScale > 0.1 ? kZoomOutCursor : kNoZoomCursor;
    case kScrollMode: return kOpenHandCursor;
    default: return 0;
    }
}

void DVDGraphView::updateModeCursor()
{
    if (_gesture && _gesture->kind == GestureKind::HandScroll)
        return;
    if (const int id = cursorIDForEditorMode())
        setCursor(KestraneTheme::cursor(id));
    else
        unsetCursor();
}

void DVDGraphView::toggleLock()
{
    if (!_delegate || !_delegate->graphViewToggleLock(this))
        setLocked(!_isLocked);
}

void DVDGraphView::toggleGrid()
{
    if (!_delegate || !_delegate->graphViewToggleGrid(this))
        setSnapsToGrid(!_snapsToGrid);
}

void DVDGraphView::focusOutEvent(QFocusEvent* event)
{
    // Keys released elsewhere never come back here.
    setEditorModeState(0);
    QWidget::focusOutEvent(event);
}

bool DVDGraphView::eventFilter(QObject* watched, QEvent* event)
{
    if (_editor && watched == _editor && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            abortEditing();
            setFocus(Qt::OtherFocusReason);
            return true;
        }
        // Return, Enter, Tab and Backtab commit; the keys stay with the canvas (and the key does
        // not reach it as a key of its own).
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return || key == Qt::Key_Enter) {
            endEditing();
            setFocus(key == Qt::Key_Tab || key == Qt::Key_Backtab ? Qt::TabFocusReason : Qt::OtherFocusReason);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Presses ----

bool DVDGraphView::isInClickSquare(QPointF press, QPointF point)
{
    // Window units grow upward: "below" the press is a larger widget y.
    const double dx = point.x() - press.x();
    const double up = press.y() - point.y();
    return dx >= -5 && dx < 5 && up >= -5 && up < 5;
}

void DVDGraphView::mousePressEvent(QMouseEvent* event)
{
    const QPointF point = convertPointFromWidget(event->position());
    QAVGraphTile* item = itemAtPoint(point);
    _clickedItem = item;
    if (event->button() != Qt::LeftButton || (_gesture && _gesture->kind != GestureKind::None))
        return;
    setFocus(Qt::MouseFocusReason);
    // The square of a group's corner resizes it at once.
    if (auto* group = dynamic_cast<QAVGraphGroupTile*>(item);
        group && _editorModeState == 0 && !_isLocked && group->pointInGroupResize(point)) {
        group->mouseDown(*event, *this);
        return;
    }
    _gesture = std::make_unique<Gesture>();
    _gesture->kind = GestureKind::Pressing;
    _gesture->press.reset(event->clone());
    _gesture->pressPoint = _gesture->lastPoint = event->position();
    _holdTimer->start(kHoldMilliseconds);
}

void DVDGraphView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || (_gesture && _gesture->kind != GestureKind::None &&
                                               _gesture->kind != GestureKind::Pressing))
        return;
    setFocus(Qt::MouseFocusReason);
    _holdTimer->stop();
    _clickedItem = itemAtPoint(convertPointFromWidget(event->position()));
    _gesture = std::make_unique<Gesture>();
    _gesture->kind = GestureKind::Pressing;
    _gesture->press.reset(event->clone());
    _gesture->pressPoint = _gesture->lastPoint = event->position();
    startTracking(*event, event->position());
}

void DVDGraphView::pressWasHeld()
{
    if (!_gesture || _gesture->kind != GestureKind::Pressing || _gesture->held)
        return;
    _gesture->held = true;
    if (_editorModeState != 0)
        return;
    const QPointF press = _gesture->pressPoint;
    endGesture();
    dragOutFromPoint(press);
}

void DVDGraphView::mouseMoveEvent(QMouseEvent* event)
{
    if (!_gesture || !(event->buttons() & Qt::LeftButton))
        return;
    Gesture& g = *_gesture;
    switch (g.kind) {
    case GestureKind::Pressing:
        if (isInClickSquare(g.pressPoint, event->position())) {
            g.lastPoint = event->position();
            if (g.press && event->timestamp() - g.press->timestamp() > quint64(kHoldMilliseconds))
                pressWasHeld();
            return;
        }
        _holdTimer->stop();
        startTracking(*event, g.lastPoint);
        return;
    case GestureKind::Moving:
        if (!g.mouseUp)
            moveTo(event->position());
        return;
    case GestureKind::Marquee: marqueeTo(event->position()); return;
    case GestureKind::HandScroll: {
        const QPointF d = (event->position() - g.lastPoint) / _currentScale;
        g.lastPoint = event->position();
        setVisibleRect(visibleRect().translated(-d.x(), d.y()));
        return;
    }
    default: return;
    }
}

void DVDGraphView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !_gesture)
        return;
    Gesture& g = *_gesture;
    switch (g.kind) {
    case GestureKind::Pressing:
        _holdTimer->stop();
        startTracking(*event, event->position());
        return;
    case GestureKind::Moving:
        g.mouseUp = true;
        if (!g.zoomedOut)
            endMove(event->position());
        return;
    case GestureKind::Marquee: endMarquee(); return;
    case GestureKind::HandScroll:
    case GestureKind::Ignored: endGesture(); return;
    default: return;
    }
}

void DVDGraphView::startTracking(const QMouseEvent& event, QPointF initialWidgetPoint)
{
    setSelectionRect({});
    const bool up = event.type() == QEvent::MouseButtonRelease;
    switch (_editorModeState) {
    case 0: moveOrSelectItems(event, initialWidgetPoint); break;
    case kScrollMode:
        _gesture->kind = GestureKind::HandScroll;
        _gesture->lastPoint = initialWidgetPoint;
        setCursor(KestraneTheme::cursor(kClosedHandCursor));
        if (up)
            endGesture();
        break;
    case kZoomInMode:
    case kZoomOutMode: startZoomTracking(event, initialWidgetPoint); break;
    default:
        // Keys held together: a press does nothing.
        _gesture->kind = GestureKind::Ignored;
        if (up)
            endGesture();
        break;
    }
}

void DVDGraphView::startZoomTracking(const QMouseEvent& event, QPointF initialWidgetPoint)
{
    const bool zoomIn = _editorModeState == kZoomInMode;
    const bool canZoom = zoomIn ? _currentScale < 1.0 : _currentScale > minZoomValue();
    if (!canZoom) {
        _gesture->kind = GestureKind::Ignored;
        if (event.type() == QEvent::MouseButtonRelease)
            endGesture();
        return;
    }
    _gesture->kind = GestureKind::Zooming;
    _zoomTarget = std::make_unique<DVDGraphViewZoomTarget>(*this, zoomIn);
    _zoomLoop = std::make_unique<QAVTrackingLoop>(this, nullptr);
    _zoomLoop->setTarget(_zoomTarget.get());
    _zoomLoop->setAutoscrollsView(true);
    _zoomLoop->setFinishedHandler([this](bool) {
        if (_gesture && _gesture->kind == GestureKind::Zooming)
            endGesture();
        updateModeCursor();
    });
    const bool isDrag = event.type() == QEvent::MouseMove;
    _zoomLoop->trackWithEvent(event, isDrag ? std::optional<QPointF>(initialWidgetPoint) : std::nullopt);
}

void DVDGraphView::endGesture()
{
    if (!_gesture)
        return;
    const bool handScroll = _gesture->kind == GestureKind::HandScroll;
    _holdTimer->stop();
    _periodicTimer->stop();
    _gesture.reset();
    if (handScroll)
        updateModeCursor();
}

void DVDGraphView::gestureForgetItem(QAVGraphTile* item)
{
    if (!_gesture)
        return;
    if (!item) {
        if (_gesture->kind == GestureKind::Moving)
            _isDraggingItems = false;
        endGesture();
        return;
    }
    Gesture& g = *_gesture;
    for (size_t i = g.tiles.size(); i-- > 0;)
        if (g.tiles[i] == item) {
            g.tiles.erase(g.tiles.begin() + long(i));
            g.startLocations.erase(g.startLocations.begin() + long(i));
        }
    std::erase(g.base, item);
    std::erase(g.ordered, item);
}

// ---- Selecting and moving ----

// The keys held with a gesture's event: a drag's own, else those of the press it began with (a
// drag event may come without them).
Qt::KeyboardModifiers DVDGraphView::gestureModifiers(const QMouseEvent& event) const
{
    Qt::KeyboardModifiers modifiers = event.modifiers();
    if (event.type() == QEvent::MouseMove && _gesture && _gesture->press)
        modifiers |= _gesture->press->modifiers();
    return modifiers;
}

void DVDGraphView::moveOrSelectItems(const QMouseEvent& event, QPointF initialWidgetPoint)
{
    const QPointF p = convertPointFromWidget(initialWidgetPoint);
    QAVGraphTile* hit = itemAtPoint(p);
    if (!hit) {
        beginMarquee(event, initialWidgetPoint);
        return;
    }
    const Qt::KeyboardModifiers modifiers = gestureModifiers(event);
    const bool extend = modifiers & (Qt::ShiftModifier | Qt::ControlModifier);
    if (extend && hit->isSelected()) {
        deselectItem(hit);
        if (_delegate)
            _delegate->graphViewSelectionDidChange(this);
        endGesture();
        return;
    }
    selectItem(hit, extend || hit->isSelected());
    if (_delegate)
        _delegate->graphViewSelectionDidChange(this);
    // A double click (or a click on the flag) may be the tile's own.
    if (event.type() != QEvent::MouseMove &&
        hit->mouseDown(p, event.type() == QEvent::MouseButtonDblClick ? 2 : 1, modifiers, *this)) {
        endGesture();
        return;
    }
    // The selection moves, with the members of the groups in it.
    std::vector<QAVGraphTile*> tiles;
    for (QAVGraphTile* selected : selectedItems()) {
        if (auto* group = dynamic_cast<QAVGraphGroupTile*>(selected))
            for (QAVGraphTile* member : group->getChildren())
                if (std::find(tiles.begin(), tiles.end(), member) == tiles.end() && isItemDisplayed(member))
                    tiles.insert(tiles.begin(), member);
        if (std::find(tiles.begin(), tiles.end(), selected) == tiles.end())
            tiles.push_back(selected);
    }
    orderFrontItems(tiles);
    // Alt lifts the lock for a move, and turns a move into a drag out when unlocked.
    if (_isLocked != bool(modifiers & Qt::AltModifier)) {
        const bool onLabel = hit->partUnderPoint(p) == QAVGraphTile::kLabelPlate;
        endGesture();
        if (event.type() == QEvent::MouseMove && !onLabel)
            dragOutFromPoint(initialWidgetPoint);
        return;
    }
    beginMove(std::move(tiles), initialWidgetPoint);
    if (!_gesture)
        return;
    if (event.type() == QEvent::MouseButtonRelease)
        endMove(event.position());
    else if (event.type() == QEvent::MouseMove)
        moveTo(event.position());
}

void DVDGraphView::beginMove(std::vector<QAVGraphTile*> tiles, QPointF initialWidgetPoint)
{
    Gesture& g = *_gesture;
    g.kind = GestureKind::Moving;
    g.tiles = std::move(tiles);
    g.selected = g.unselected = QRectF();
    for (const auto& held : _items) {
        QAVGraphTile* item = held.get();
        QRectF& bounds = std::find(g.tiles.begin(), g.tiles.end(), item) != g.tiles.end() ? g.selected : g.unselected;
        bounds = bounds.isEmpty() ? item->drawingBounds() : bounds.united(item->drawingBounds());
    }
    const QPointF start = snappedOrRounded(convertPointFromWidget(initialWidgetPoint));
    g.grab = start - g.selected.topLeft();
    g.last = start;
    g.leftEdge = leftAutoscrollEdge();
    _isDraggingItems = true;
    for (QAVGraphTile* tile : g.tiles) {
        g.startLocations.push_back(tile->location());
        tile->beginDrag();
    }
}

void DVDGraphView::moveTo(QPointF widgetPoint)
{
    Gesture& g = *_gesture;
    _periodicTimer->stop();
    g.kept.reset();
    QWidget* top = window();
    g.overflow = g.leftEdge - (top ? mapTo(top, widgetPoint).x() : widgetPoint.x());
    const QPointF p = convertPointFromWidget(widgetPoint);
    if (!visibleRect().contains(p) || g.overflow > 0) {
        if (g.overflow > 0)
            scrollLeftEdgeBy(g.overflow);
        else
            autoscroll(p);
        g.kept = widgetPoint;
        _periodicTimer->start();
    }
    moveStep(widgetPoint);
}

void DVDGraphView::periodicStep()
{
    if (!_gesture || !_gesture->kept)
        return;
    Gesture& g = *_gesture;
    const QPointF at = *g.kept;
    if (g.kind == GestureKind::Moving) {
        if (g.overflow > 0)
            scrollLeftEdgeBy(g.overflow);
        else
            autoscroll(convertPointFromWidget(at));
        moveStep(at);
    } else if (g.kind == GestureKind::Marquee) {
        autoscroll(convertPointFromWidget(at));
        marqueeTo(at);
    }
}

void DVDGraphView::moveStep(QPointF widgetPoint)
{
    Gesture& g = *_gesture;
    const QRectF visible = visibleRect();
    QPointF p = convertPointFromWidget(widgetPoint);
    p = QPointF(std::clamp(p.x(), visible.left(), visible.right()), std::clamp(p.y(), visible.top(), visible.bottom()));
    p = snappedOrRounded(p);
    if (p == g.last)
        return;
    QPointF origin = p - g.grab;
    if (origin != g.selected.topLeft()) {
        const QRectF limited = constrainRect(QRectF(origin, g.selected.size()).adjusted(-10, -10, 10, 10), false);
        origin = limited.topLeft() + QPointF(10, 10);
        const QPointF delta(std::rint(origin.x() - g.selected.x()), std::rint(origin.y() - g.selected.y()));
        g.selected.translate(delta);
        for (auto it = g.tiles.rbegin(); it != g.tiles.rend(); ++it)
            moveItemToLocation(*it, (*it)->location() + delta);
        setContentBounds(g.unselected.isEmpty() ? g.selected : g.selected.united(g.unselected));
    }
    g.last = p;
}

bool DVDGraphView::moveKey(QKeyEvent* event, bool down)
{
    Gesture& g = *_gesture;
    if (event->key() != Qt::Key_Z)
        return false;
    if (event->isAutoRepeat())
        return true;
    if (down && !g.zoomedOut) {
        g.savedScale = _currentScale;
        g.zoomedOut = true;
        setZoomValueRelativeToPoint(fitToWindowZoomValue(), g.last);
    } else if (!down && g.zoomedOut) {
        g.zoomedOut = false;
        setZoomValueRelativeToPoint(g.savedScale, g.last);
        if (g.mouseUp)
            endMove(mapFromGlobal(QCursor::pos()));
    }
    return true;
}

void DVDGraphView::endMove(QPointF widgetPoint)
{
    Gesture& g = *_gesture;
    _periodicTimer->stop();
    _isDraggingItems = false;
    const std::vector<QAVGraphTile*> tiles = g.tiles;
    const std::vector<QPointF> from = g.startLocations;
    for (QAVGraphTile* tile : tiles)
        tile->endDrag();
    setProposedContentBounds({});
    updateContentBounds();
    std::vector<const QAVGraphTile*> exclude(tiles.begin(), tiles.end());
    QAVGraphTile* target = itemAtPoint(convertPointFromWidget(widgetPoint), exclude);
    endGesture();
    for (QAVGraphTile* tile : tiles) {
        removeToolTipForItem(tile);
        addToolTipForItem(tile);
    }
    if (!_delegate)
        return;
    // Tiles let go over a group that takes them join it, their places with them, as one step.
    if (target && !target->canBeGrouped() && _delegate->graphViewCanSelectionBeGrouped(this) &&
        _delegate->graphViewDroppedTilesOnGroup(this, tiles, target))
        return;
    // Only what moved reaches the project: a click changes nothing.
    for (size_t i = tiles.size(); i-- > 0;)
        if (tiles[i]->location() != from[i])
            _delegate->graphViewDidMoveItem(this, tiles[i], tiles[i]->location());
}

double DVDGraphView::leftAutoscrollEdge() const
{
    QWidget* top = window();
    QScreen* screen = top ? top->screen() : nullptr;
    if (!screen)
        return 0;
    const QRect here = screen->geometry();
    for (QScreen* other : QGuiApplication::screens()) {
        const QRect g = other->geometry();
        if (other != screen && g.right() + 1 == here.left() && g.top() <= here.top() && g.bottom() >= here.bottom())
            return 0;
    }
    return top->mapFromGlobal(QPoint(here.left(), here.top())).x() + 15;
}

void DVDGraphView::scrollLeftEdgeBy(double x)
{
    static const double multiplier = [] {
        const double m = Platform::UserDefaults::standard().doubleForKey(QStringLiteral("NSAutoscrollResponseMultiplier"));
        return m == 0 ? 1.0 : m;
    }();
    const QRectF visible = visibleRect();
    setVisibleRect(adjustScroll(visible.translated(-x / _currentScale * multiplier, 0)));
}

// ---- Marquee ----

void DVDGraphView::beginMarquee(const QMouseEvent& event, QPointF initialWidgetPoint)
{
    Gesture& g = *_gesture;
    if (!hasDisplayedItems()) {
        g.kind = GestureKind::Ignored;
        if (event.type() == QEvent::MouseButtonRelease)
            endGesture();
        return;
    }
    g.kind = GestureKind::Marquee;
    if (gestureModifiers(event) & (Qt::ShiftModifier | Qt::ControlModifier))
        g.base = selectedItems();
    else
        deselectAll();
    if (_lastSelectedItem)
        g.ordered.push_back(_lastSelectedItem);
    g.start = g.last = convertPointFromWidget(initialWidgetPoint);
    if (event.type() == QEvent::MouseButtonRelease)
        endMarquee();
    else if (event.type() == QEvent::MouseMove)
        marqueeTo(event.position());
}

void DVDGraphView::marqueeTo(QPointF widgetPoint)
{
    Gesture& g = *_gesture;
    const QPointF p = convertPointFromWidget(widgetPoint);
    if (!visibleRect().contains(p)) {
        g.kept = widgetPoint;
        if (!_periodicTimer->isActive())
            _periodicTimer->start();
    } else {
        g.kept.reset();
        _periodicTimer->stop();
    }
    if (p == g.last)
        return;
    g.last = p;
    const QRectF marquee = gestureUnitRectsUnion(g.start, p);
    setSelectionRect(marquee);
    const TileList shown = displayedItems();
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        QAVGraphTile* tile = it->get();
        const bool select = tile->intersectsRect(marquee) || std::find(g.base.begin(), g.base.end(), tile) != g.base.end();
        if (select == tile->isSelected())
            continue;
        setItemSelected(tile, select);
        std::erase(g.ordered, tile);
        if (select)
            g.ordered.push_back(tile);
        _lastSelectedItem = g.ordered.empty() ? nullptr : g.ordered.back();
    }
}

void DVDGraphView::endMarquee()
{
    endGesture();
    setSelectionRect({});
    if (_delegate)
        _delegate->graphViewSelectionDidChange(this);
}

// ---- Dragging tiles out ----

QString DVDGraphView::badgeNameForCount(int count)
{
    if (count < 2)
        return {};
    if (count <= 99)
        return QStringLiteral("badge1&2");
    if (count <= 999)
        return QStringLiteral("badge3");
    if (count <= 9999)
        return QStringLiteral("badge4");
    return QStringLiteral("badge5");
}

QImage DVDGraphView::dragImageForItem(QAVGraphTile* item, int count, QPointF widgetPoint, QPoint* hotSpot)
{
    const QRectF d = item->drawingBounds();
    QImage badge;
    QRectF badgeRect;
    if (const QString name = badgeNameForCount(count); !name.isEmpty()) {
        const QString path =
            Platform::Bundle::named(QStringLiteral("Kestrane")).pathForResource(name, QStringLiteral("png"), QStringLiteral("Theme"));
        badge = QImage(path);
        if (!badge.isNull()) {
            const QRectF h = item->hitRectForPart(QAVGraphTile::kBody);
            const double w = badge.width(), v = badge.height();
            badgeRect = QRectF(h.right() - std::rint(w * 0.5), h.bottom() - std::floor(0.5 * v) - 2, w, v);
        }
    }
    // From d's origin to the badge's far corner (canvas units, y up).
    QRectF extent = d;
    if (!badgeRect.isNull())
        extent.setBottomRight(QPointF(std::max(d.right(), badgeRect.right()), std::max(d.bottom(), badgeRect.bottom())));
    const QSize size(int(std::ceil(extent.width())), int(std::ceil(extent.height())));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Canvas rectangles in the picture's pixels (y down).
    const double top = extent.y() + size.height();
    const auto toImage = [&](const QRectF& r) { return QRectF(r.x() - extent.x(), top - r.bottom(), r.width(), r.height()); };
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setTransform(QTransform(1, 0, 0, -1, -extent.x(), top));
        const bool wasSelected = item->isSelected();
        item->setSelected(true);
        item->drawInView(painter, *this);
        item->setSelected(wasSelected);
        painter.resetTransform();
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.fillRect(toImage(d), QColor(255, 255, 255, 153));
        if (!badge.isNull()) {
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            const QRectF b = toImage(badgeRect);
            painter.drawImage(b.topLeft(), badge);
            QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
            font.setPointSizeF(9);
            font.setBold(true);
            const double lineHeight = QFontMetricsF(font).height();
            const QRectF text(badgeRect.x(), badgeRect.y() + std::ceil((badgeRect.height() - lineHeight) * 0.5) + 1,
                              badgeRect.width(), lineHeight);
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(toImage(text), Qt::AlignCenter, QString::number(count));
        }
    }
    if (hotSpot) {
        // The unzoomed picture under the pointer, moved by 3 right and 3 down.
        const QPointF at = convertPointFromWidget(widgetPoint);
        *hotSpot = QPoint(int(std::rint(at.x() - extent.x())) - 3, int(std::rint(top - at.y())) - 3);
    }
    return image;
}

bool DVDGraphView::dragOutFromPoint(QPointF widgetPoint)
{
    QAVGraphTile* item = itemAtPoint(convertPointFromWidget(widgetPoint));
    if (!item || !_delegate)
        return false;
    const std::vector<QAVGraphTile*> tiles = item->isSelected() ? selectedItems() : std::vector<QAVGraphTile*>{item};
    auto data = std::make_unique<QMimeData>();
    if (!_delegate->graphViewWriteItems(this, tiles, *data))
        return false;
    QPoint hotSpot;
    const QImage image = dragImageForItem(item, int(tiles.size()), widgetPoint, &hotSpot);
    // Qt deletes a drag it ran; one answered by a runner goes with the canvas's next turn.
    auto* drag = new QDrag(this);
    drag->setMimeData(data.release());
    drag->setPixmap(QPixmap::fromImage(image));
    drag->setHotSpot(hotSpot);
    if (_dragRunner) {
        _dragRunner(*drag);
        drag->deleteLater();
    } else {
        drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
    }
    return true;
}

// ---- Keys ----

void DVDGraphView::keyPressEvent(QKeyEvent* event)
{
    QAVGraphTile* under = itemAtPoint(convertPointFromWidget(mapFromGlobal(QCursor::pos())));
    if (_delegate && _delegate->graphViewKeyWasPressed(this, *event, under))
        return;
    if (_gesture && _gesture->kind == GestureKind::Moving && moveKey(event, true))
        return;
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = gestureKeyModifiers(event);
    if (gestureIsModifierKey(key)) {
        if (testEditorModeState(kZoomInMode | kZoomOutMode))
            resetZoomStateForModifierFlags(key == Qt::Key_Alt ? modifiers | Qt::AltModifier : modifiers);
        return;
    }
    if (modifiers & Qt::ControlModifier) {
        // The zoom shortcuts.
        const QString c = QAVAdditions::charactersIgnoringModifiers(*event);
        const QString zoomInKey = gestureShortCutKey(QStringLiteral("ZoomInShortCutKey"));
        const QString zoomOutKey = gestureShortCutKey(QStringLiteral("ZoomOutShortCutKey"));
        const bool zoomIn = (!zoomInKey.isEmpty() && c.startsWith(zoomInKey)) || c.startsWith(QLatin1Char('+')) ||
                            key == Qt::Key_Plus;
        const bool zoomOut = !zoomIn && !zoomOutKey.isEmpty() && c.startsWith(zoomOutKey);
        if (zoomIn || zoomOut) {
            const bool can = zoomIn ? _currentScale < 1.0 : minZoomValue() < _currentScale;
            if (!can) {
                Glaze::beep();
                return;
            }
            if (PMRScreenRefreshController* pmr = PMRScreenRefreshController::sharedInstance())
                pmr->startWatchingForInstrument(QStringLiteral("CrestaCommon"), QStringLiteral("Zoom Graphical View"),
                                                zoomIn ? QStringLiteral("seconds to zoom in graphical view one step")
                                                       : QStringLiteral("seconds to zoom out graphical view one step"));
            setZoomValue(adjustZoomValue(zoomIn));
            return;
        }
    }
    if (key == Qt::Key_Space && modifiers == Qt::NoModifier) {
        resetEditorModeState(kScrollMode);
        return;
    }
    if (key == Qt::Key_Z) {
        if (modifiers & Qt::ShiftModifier) {
            if (!event->isAutoRepeat())
                zoomToFit();
        } else {
            resetZoomStateForModifierFlags(modifiers);
        }
        return;
    }
    if (key == Qt::Key_L && modifiers == Qt::NoModifier) {
        if (!event->isAutoRepeat())
            toggleLock();
        return;
    }
    switch (key) {
    case Qt::Key_Up: nudgeSelectionInDirection(0); return;
    case Qt::Key_Down: nudgeSelectionInDirection(1); return;
    case Qt::Key_Left: nudgeSelectionInDirection(2); return;
    case Qt::Key_Right: nudgeSelectionInDirection(3); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: insertNewline(); return;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        if (_delegate)
            _delegate->graphViewDelete(this);
        return;
    default: break;
    }
    QWidget::keyPressEvent(event);
}

void DVDGraphView::keyReleaseEvent(QKeyEvent* event)
{
    if (_gesture && _gesture->kind == GestureKind::Moving && moveKey(event, false))
        return;
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = gestureKeyModifiers(event);
    if (!event->isAutoRepeat()) {
        if (gestureIsModifierKey(key)) {
            if (testEditorModeState(kZoomInMode | kZoomOutMode))
                resetZoomStateForModifierFlags(key == Qt::Key_Alt ? modifiers & ~Qt::AltModifier : modifiers);
            return;
        }
        if (key == Qt::Key_Space && modifiers == Qt::NoModifier) {
            clearEditorModeState(kScrollMode);
            return;
        }
        // With Shift held the key is still z.
        if (key == Qt::Key_Z) {
            clearEditorModeState(kZoomInMode | kZoomOutMode);
            return;
        }
    }
    if (_delegate)
        _delegate->graphViewKeyWasReleased(this, *event);
    QWidget::keyReleaseEvent(event);
}

// ---- The contextual menu ----

void DVDGraphView::contextMenuEvent(QContextMenuEvent* event)
{
    QAVGraphTile* item = itemAtPoint(convertPointFromWidget(event->pos()));
    _clickedItem = item;
    if (item) {
        const bool extend = (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) || item->isSelected();
        selectItem(item, extend);
        if (_delegate)
            _delegate->graphViewSelectionDidChange(this);
    }
    if (!_delegate)
        return;
    QMenu menu(this);
    if (QMenu* shown = _delegate->graphViewWillDisplayMenu(this, &menu, item); shown && !shown->isEmpty())
        shown->exec(event->globalPos());
}

// ---- Drags from outside ----

void DVDGraphView::setDropTargetItem(QAVGraphTile* item)
{
    if (_dropTarget == item)
        return;
    if (_dropTarget) {
        _dropTarget->setIsDropTarget(false);
        setNeedsDisplayInRect(_dropTarget->drawingBounds().united(_dropTarget->drawingRectForPart(QAVGraphTile::kFocusArea)));
    }
    _dropTarget = item;
    if (item) {
        item->setIsDropTarget(true);
        setNeedsDisplayInRect(item->drawingBounds().united(item->drawingRectForPart(QAVGraphTile::kFocusArea)));
    }
}

void DVDGraphView::dragEnterEvent(QDragEnterEvent* event)
{
    _lastDragPoint.reset();
    _lastDragAction = Qt::IgnoreAction;
    dragMoveEvent(event);
}

void DVDGraphView::dragMoveEvent(QDragMoveEvent* event)
{
    const QPointF point = convertPointFromWidget(event->position());
    // A drag that hovers without moving asks once.
    if (!_lastDragPoint || *_lastDragPoint != point) {
        QAVGraphTile* item = itemAtPoint(point);
        const Qt::DropAction action =
            _delegate ? _delegate->graphViewValidateDrop(this, *event->mimeData(), item) : Qt::IgnoreAction;
        if (item != _dropTarget)
            setDropTargetItem(nullptr);
        if (action != Qt::IgnoreAction && !_dropTarget)
            setDropTargetItem(item);
        _lastDragPoint = point;
        _lastDragAction = action;
    }
    if (_lastDragAction == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(_lastDragAction);
    event->accept();
}

void DVDGraphView::dragLeaveEvent(QDragLeaveEvent*)
{
    setDropTargetItem(nullptr);
}

void DVDGraphView::dropEvent(QDropEvent* event)
{
    const QPointF point = convertPointFromWidget(event->position());
    QAVGraphTile* item = itemAtPoint(point);
    const bool taken = _delegate && _delegate->graphViewAcceptDrop(this, *event->mimeData(), point, item);
    setDropTargetItem(nullptr);
    _lastDragPoint.reset();
    if (taken) {
        event->setDropAction(Qt::LinkAction);
        event->accept();
    } else {
        event->ignore();
    }
}
