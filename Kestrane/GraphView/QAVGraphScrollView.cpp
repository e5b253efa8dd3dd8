#include "GraphView/QAVGraphScrollView.h"

#include "GraphView/DVDGraphView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

#include <cmath>

// ---- Zoom scroller ----

QAVZoomScroller::QAVZoomScroller(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {}

void QAVZoomScroller::setZoomHandlers(ZoomHandler started, ZoomHandler changed, ZoomHandler ended)
{
    _zoomStarted = std::move(started);
    _zoomChanged = std::move(changed);
    _zoomEnded = std::move(ended);
}

double QAVZoomScroller::knobProportion() const
{
    if (_zoomPart != kNoPart && _draggedProportion >= 0)
        return _draggedProportion;
    const double whole = double(maximum() - minimum()) + double(pageStep());
    return whole > 0 ? double(pageStep()) / whole : 1.0;
}

double QAVZoomScroller::doubleValue() const
{
    if (_zoomPart != kNoPart && _draggedProportion >= 0)
        return _draggedValue;
    const int range = maximum() - minimum();
    return range > 0 ? double(value() - minimum()) / double(range) : 0.0;
}

QRect QAVZoomScroller::rectForPart(int part) const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect knob = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    const int grab = std::min(kKnobEndGrabLength, (isHorizontal() ? knob.width() : knob.height()) / 3);
    switch (part) {
    case kKnob:
        return knob;
    case kKnobSlot:
        return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, this);
    case kLeadingKnobEnd:
        return isHorizontal() ? QRect(knob.left(), knob.top(), grab, knob.height())
                              : QRect(knob.left(), knob.top(), knob.width(), grab);
    case kTrailingKnobEnd:
        return isHorizontal() ? QRect(knob.right() + 1 - grab, knob.top(), grab, knob.height())
                              : QRect(knob.left(), knob.bottom() + 1 - grab, knob.width(), grab);
    default:
        return {};
    }
}

int QAVZoomScroller::testPart(QPoint point) const
{
    for (int part : {kLeadingKnobEnd, kTrailingKnobEnd, kKnob, kKnobSlot})
        if (rectForPart(part).contains(point))
            return part;
    return kNoPart;
}

QAVZoomScroller::KnobPlace QAVZoomScroller::knobForDrag(const KnobGeometry& g, int part, double applied, bool oneEnded)
{
    const double s0 = g.slotStart, slotEnd = g.slotStart + g.slotLength;
    const double k0 = g.knobStart, kl = g.knobLength, m = g.minimumLength;
    double L = applied, N = k0, M = kl;
    if (part == kLeadingKnobEnd) {
        if (oneEnded) {
            if (kl - L < m)
                L = kl - m;
            N = k0 + L;
            if (N < s0) {
                L = s0 - k0;
                N = s0;
            }
            M = kl - L;
        } else {
            if (kl - 2 * L < m)
                L = (kl - m) / 2;
            N = k0 + L;
            if (N < s0) {
                L = s0 - k0;
                N = s0;
            }
            M = kl - 2 * L;
        }
        if (N + M > slotEnd)
            M = slotEnd - N;
    } else if (part == kTrailingKnobEnd) {
        if (oneEnded) {
            if (kl + L < m)
                L = m - kl;
            if (k0 + kl + L > slotEnd)
                L = slotEnd - (k0 + kl);
            N = k0;
            M = kl + L;
        } else {
            if (kl + 2 * L < m)
                L = (m - kl) / 2;
            if (k0 + kl + L > slotEnd)
                L = slotEnd - (k0 + kl);
            N = k0 - L;
            M = kl + 2 * L;
        }
        if (N < s0) {
            M -= s0 - N;
            N = s0;
        }
    }
    return {N, M};
}

double QAVZoomScroller::appliedDelta(double delta, double previousDelta, double previousApplied, bool slow)
{
    if (!slow)
        return delta;
    const double change = delta - previousDelta;
    return previousApplied + std::rint(change * (std::abs(change) >= 2 ? 0.5 : 0.25));
}

bool QAVZoomScroller::isInGraphScrollView() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
            return dynamic_cast<QAVGraphScrollView*>(area) != nullptr;
    return false;
}

void QAVZoomScroller::mousePressEvent(QMouseEvent* event)
{
    const int part = event->button() == Qt::LeftButton ? testPart(event->position().toPoint()) : kNoPart;
    if (part != kLeadingKnobEnd && part != kTrailingKnobEnd) {
        QScrollBar::mousePressEvent(event);
        return;
    }
    const QRect slot = rectForPart(kKnobSlot);
    const QRect knob = rectForPart(kKnob);
    KnobGeometry g;
    if (isHorizontal()) {
        g.slotStart = slot.x() + 1;
        g.slotLength = slot.width() - 1;
        g.knobStart = knob.x();
        g.knobLength = knob.width();
    } else {
        g.slotStart = slot.y();
        g.slotLength = slot.height();
        g.knobStart = knob.y();
        g.knobLength = knob.height();
    }
    g.minimumLength = std::max(kMinimumKnobLength, g.slotLength * _minimumKnobProportion);
    _zoomStart = g;
    _zoomStartPoint = isHorizontal() ? event->position().x() : event->position().y();
    _previousDelta = 0;
    _previousApplied = 0;
    _draggedProportion = -1;
    _zoomPart = part;
    event->accept();
    if (_zoomStarted)
        _zoomStarted(part);
}

void QAVZoomScroller::trackZoomStep(QMouseEvent* event)
{
    const double delta = (isHorizontal() ? event->position().x() : event->position().y()) - _zoomStartPoint;
    const double applied =
        appliedDelta(delta, _previousDelta, _previousApplied, event->modifiers().testFlag(Qt::AltModifier));
    const bool oneEnded = isInGraphScrollView() || event->modifiers().testFlag(Qt::ShiftModifier);
    const KnobPlace place = knobForDrag(_zoomStart, _zoomPart, applied, oneEnded);
    const double sl = _zoomStart.slotLength;
    _draggedProportion = sl > 0 ? place.length / sl : 0.0;
    _draggedValue = sl > place.length ? (place.start - _zoomStart.slotStart) / (sl - place.length) : 0.0;
    _previousDelta = delta;
    _previousApplied = applied;
    if (_zoomChanged)
        _zoomChanged(_zoomPart);
}

void QAVZoomScroller::mouseMoveEvent(QMouseEvent* event)
{
    if (_zoomPart == kNoPart) {
        QScrollBar::mouseMoveEvent(event);
        return;
    }
    trackZoomStep(event);
    event->accept();
}

void QAVZoomScroller::mouseReleaseEvent(QMouseEvent* event)
{
    if (_zoomPart == kNoPart || event->button() != Qt::LeftButton) {
        QScrollBar::mouseReleaseEvent(event);
        return;
    }
    trackZoomStep(event);
    const int part = _zoomPart;
    _zoomPart = kNoPart;
    _draggedProportion = -1;
    event->accept();
    if (_zoomEnded)
        _zoomEnded(part);
}

void QAVZoomScroller::paintEvent(QPaintEvent* event)
{
    QScrollBar::paintEvent(event);
    // Two short grip lines at each end of the knob show where it can be stretched.
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    for (int part : {kLeadingKnobEnd, kTrailingKnobEnd}) {
        const QRect end = rectForPart(part);
        if (end.isEmpty())
            continue;
        const QPoint c = end.center();
        if (isHorizontal()) {
            painter.drawLine(c.x() - 1, end.top() + 3, c.x() - 1, end.bottom() - 3);
            painter.drawLine(c.x() + 1, end.top() + 3, c.x() + 1, end.bottom() - 3);
        } else {
            painter.drawLine(end.left() + 3, c.y() - 1, end.right() - 3, c.y() - 1);
            painter.drawLine(end.left() + 3, c.y() + 1, end.right() - 3, c.y() + 1);
        }
    }
}

// ---- Scroll view ----

QAVGraphScrollView::QAVGraphScrollView(QWidget* parent) : QAbstractScrollArea(parent), _graphView(new DVDGraphView)
{
    for (Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
        auto* scroller = new QAVZoomScroller(orientation);
        scroller->setZoomHandlers([this, scroller](int part) { startZoomScrollerAction(scroller, part); },
                                  [this, scroller](int part) { zoomScrollerHitPart(scroller, part); },
                                  [this, scroller](int part) { endZoomScrollerAction(scroller, part); });
        if (orientation == Qt::Horizontal)
            setHorizontalScrollBar(scroller);
        else
            setVerticalScrollBar(scroller);
    }
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setViewport(_graphView);
    QPalette shade = palette();
    shade.setColor(QPalette::Window, _graphView->backgroundColor());
    setPalette(shade);
}

QAVGraphScrollView::~QAVGraphScrollView() = default;

QAVZoomScroller* QAVGraphScrollView::horizontalZoomScroller() const
{
    return static_cast<QAVZoomScroller*>(horizontalScrollBar());
}

QAVZoomScroller* QAVGraphScrollView::verticalZoomScroller() const
{
    return static_cast<QAVZoomScroller*>(verticalScrollBar());
}

void QAVGraphScrollView::startZoomScrollerAction(QAVZoomScroller* scroller, int part)
{
    const QRectF v = _graphView->visibleRect();
    if (scroller->isHorizontal())
        _zoomAnchor = QPointF(part == QAVZoomScroller::kLeadingKnobEnd ? v.right() : v.x(), v.center().y());
    else
        _zoomAnchor = QPointF(v.center().x(), part == QAVZoomScroller::kLeadingKnobEnd ? v.y() : v.bottom());
    _graphView->setProposedContentBounds(_graphView->bounds());
}

void QAVGraphScrollView::endZoomScrollerAction(QAVZoomScroller*, int)
{
    _graphView->setProposedContentBounds(QRectF());
}

void QAVGraphScrollView::zoomScrollerHitPart(QAVZoomScroller* scroller, int part)
{
    if (part != QAVZoomScroller::kLeadingKnobEnd && part != QAVZoomScroller::kTrailingKnobEnd)
        return;
    const QRectF v = _graphView->visibleRect();
    if (v.isEmpty())
        return;
    const double a = v.height() / v.width();
    const QRectF d = _graphView->bounds();
    const double p = scroller->knobProportion();
    double w = 0, h = 0;
    if (scroller->isHorizontal()) {
        w = p * d.width();
        h = a * w;
    } else {
        h = p * d.height();
        w = h / a;
    }
    if (std::rint(w) == std::rint(v.width()) && std::rint(h) == std::rint(v.height()))
        return;
    const bool leading = part == QAVZoomScroller::kLeadingKnobEnd;
    QPointF origin;
    if (scroller->isHorizontal())
        origin = QPointF(leading ? _zoomAnchor.x() - w : _zoomAnchor.x(), _zoomAnchor.y() - h / 2);
    else
        origin = QPointF(_zoomAnchor.x() - w / 2, leading ? _zoomAnchor.y() : _zoomAnchor.y() - h);
    _graphView->setVisibleRect(QRectF(origin, QSizeF(w, h)));
}

void QAVGraphScrollView::reflectScrolledClipView()
{
    if (_reflecting)
        return;
    _reflecting = true;
    const QRectF bounds = _graphView->bounds();
    const QRectF frame = _graphView->frameRect();
    const QSizeF clip = _graphView->clipSize();
    const QRectF v = _graphView->visibleRect();
    const double z = _graphView->zoomValue();
    if (bounds.width() > 0)
        horizontalZoomScroller()->setMinimumKnobProportion(clip.width() / bounds.width());
    if (bounds.height() > 0)
        verticalZoomScroller()->setMinimumKnobProportion(clip.height() / bounds.height());

    QScrollBar* h = horizontalScrollBar();
    h->setPageStep(std::max(1, int(clip.width())));
    h->setSingleStep(10);
    h->setRange(0, std::max(0, int(std::rint(frame.width() - clip.width()))));
    h->setValue(int(std::rint(v.x() * z - frame.x())));
    QScrollBar* vert = verticalScrollBar();
    vert->setPageStep(std::max(1, int(clip.height())));
    vert->setSingleStep(10);
    vert->setRange(0, std::max(0, int(std::rint(frame.height() - clip.height()))));
    vert->setValue(int(std::rint(frame.bottom() - v.bottom() * z)));
    // The scrollers stay usable even when the whole canvas shows.
    h->setEnabled(true);
    vert->setEnabled(true);
    _reflecting = false;
}

void QAVGraphScrollView::scrollContentsBy(int, int)
{
    if (_reflecting)
        return;
    const QRectF frame = _graphView->frameRect();
    const double z = _graphView->zoomValue();
    const QRectF v = _graphView->visibleRect();
    const double x = (frame.x() + horizontalScrollBar()->value()) / z;
    const double top = (frame.bottom() - verticalScrollBar()->value()) / z;
    const QRectF proposed = _graphView->adjustScroll(QRectF(x, top - v.height(), v.width(), v.height()));
    _graphView->scrollToPoint(proposed.topLeft());
}

bool QAVGraphScrollView::viewportEvent(QEvent* event)
{
    // The canvas handles its own events; the wheel scrolls through the scroll bars.
    if (event->type() == QEvent::Wheel)
        return QAbstractScrollArea::viewportEvent(event);
    return false;
}

bool QAVGraphScrollView::event(QEvent* event)
{
    if (event->type() == QEvent::ParentAboutToChange)
        _graphView->viewWillMoveToWindow(nullptr);
    const bool handled = QAbstractScrollArea::event(event);
    if (event->type() == QEvent::ParentChange)
        _graphView->viewDidMoveToWindow();
    return handled;
}
