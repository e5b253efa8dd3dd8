#include "QuadSplit/VEZIQuadSplitView.h"

#include "Glaze/GlazeRegion.h"

#include "QuadSplit/VEZIQuadOverlayView.h"

#include "Runtime/Log.h"
#include "Runtime/NotificationCenter.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <cmath>

namespace {

bool validQuadrant(int q)
{
    return q >= 0 && q < 4;
}

} // namespace

VEZIQuadSplitView::VEZIQuadSplitView(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    QObject::connect(qApp, &QApplication::focusChanged, this, [this] { updateKeyQuadrant(); });
    m_geometry.bounds = QRectF(0, 0, width(), height());
    m_geometry.position = m_geometry.position2 = QPointF(-1, -1);
}

void VEZIQuadSplitView::setDividerSize(const QSizeF& size)
{
    m_geometry.dividerSize = size;
    update();
    adjustSubviews();
}

// ---- Coordinates ----

QRect VEZIQuadSplitView::toWidgetRect(const QRectF& r) const
{
    const QRectF flipped(r.x(), height() - (r.y() + r.height()), r.width(), r.height());
    return QRect(qRound(flipped.x()), qRound(flipped.y()), qRound(flipped.width()), qRound(flipped.height()));
}

// A pixel row r covers the y-up line height - r - 1 (a 1-point divider at y sits on that row).
QPointF VEZIQuadSplitView::fromWidgetPoint(const QPointF& p) const
{
    return QPointF(p.x(), height() - 1 - p.y());
}

QPointF VEZIQuadSplitView::toWidgetPoint(const QPointF& p) const
{
    return QPointF(p.x(), height() - 1 - p.y());
}

// ---- Quadrants ----

QWidget* VEZIQuadSplitView::subviewInQuadrant(int q) const
{
    return validQuadrant(q) ? m_views[q].data() : nullptr;
}

int VEZIQuadSplitView::quadrantOfSubview(const QWidget* view) const
{
    for (int q = 0; q < 4; ++q)
        if (view && m_views[q] == view)
            return q;
    return VEZINoQuadrant;
}

QRectF VEZIQuadSplitView::frameOfQuadrant(int q) const
{
    const QWidget* view = subviewInQuadrant(q);
    if (!view)
        return QRectF();
    const QRect g = view->geometry();
    return QRectF(g.x(), height() - (g.y() + g.height()), g.width(), g.height());
}

int VEZIQuadSplitView::quadrantUnderPoint(const QPointF& point) const
{
    for (int q = 3; q >= 0; --q) {
        const QRectF f = frameOfQuadrant(q);
        if (m_views[q] && point.x() >= f.left() && point.x() < f.right() && point.y() >= f.top()
            && point.y() < f.bottom())
            return q;
    }
    return VEZINoQuadrant;
}

QRectF VEZIQuadSplitView::calculateFrameForQuadrant(int q)
{
    switch (stateOfQuadrant(q)) {
    case 1:
        return frameForAddedQuadrant(q, false);
    case 2:
        return frameOfQuadrant(q);
    default:
        return QRectF();
    }
}

VEZIQuadOverlayView* VEZIQuadSplitView::attachOverlayView()
{
    if (!m_overlay)
        m_overlay = new VEZIQuadOverlayView(this);
    return m_overlay;
}

int VEZIQuadSplitView::stateOfQuadrant(int q) const
{
    if (!subviewInQuadrant(q))
        return 0;
    return frameOfQuadrant(q).intersects(m_geometry.bounds) ? 2 : 1;
}

QWidget* VEZIQuadSplitView::replaceViewInQuadrant(int q, QWidget* view)
{
    syncBounds();
    if (!validQuadrant(q) || m_views[q] == view)
        return nullptr;
    QWidget* old = m_views[q];
    m_views[q] = view;
    if (view && !old) {
        view->setParent(this);
        view->show();
        if (m_overlay)
            view->stackUnder(m_overlay);
        frameForAddedQuadrant(q, true);
    } else if (view && old) {
        view->setParent(this);
        view->setGeometry(old->geometry());
        view->show();
        if (m_overlay)
            view->stackUnder(m_overlay);
        old->hide();
        old->setParent(nullptr);
    } else if (old) {
        old->hide();
        old->setParent(nullptr);
        collapse(q, false);
    }
    update();
    return old;
}

QRectF VEZIQuadSplitView::frameForAddedQuadrant(int q, bool updateFrames)
{
    const QRectF bounds = m_geometry.bounds;
    const double dw = m_geometry.dividerSize.width(), dh = m_geometry.dividerSize.height();
    const bool leftColumn = !(q & 1), bottomRow = !(q & 2);
    QRectF mine = bounds, theirs;
    int neighbour = VEZINoQuadrant;
    auto splitVertically = [&](int n) {
        const QRectF f = frameOfQuadrant(n);
        const auto [lower, upper] = m_geometry.splitExtent(f.height(), dh);
        const QRectF bottom(f.x(), f.y(), f.width(), lower), top(f.x(), f.y() + lower + dh, f.width(), upper);
        mine = bottomRow ? bottom : top;
        theirs = bottomRow ? top : bottom;
        neighbour = n;
    };
    const int h = q ^ 1, v = q ^ 2, d = q ^ 3;
    if (m_views[h] && frameOfQuadrant(h).width() == bounds.width()) {
        const QRectF f = frameOfQuadrant(h);
        const auto [lower, upper] = m_geometry.splitExtent(f.width(), dw);
        const QRectF left(f.x(), f.y(), lower, f.height()), right(f.x() + lower + dw, f.y(), upper, f.height());
        mine = leftColumn ? left : right;
        theirs = leftColumn ? right : left;
        neighbour = h;
    } else if (m_views[v] && frameOfQuadrant(v).height() == bounds.height()) {
        splitVertically(v);
    } else if (m_views[d] && frameOfQuadrant(d).height() == bounds.height()) {
        splitVertically(d);
    }
    if (updateFrames) {
        m_views[q]->setGeometry(toWidgetRect(mine));
        if (neighbour != VEZINoQuadrant)
            m_views[neighbour]->setGeometry(toWidgetRect(theirs));
        update();
        updateDividerPositions();
    }
    return mine;
}

void VEZIQuadSplitView::updateDividerPositions()
{
    const QRectF b = m_geometry.bounds;
    const double dw = m_geometry.dividerSize.width(), dh = m_geometry.dividerSize.height();
    QPointF p, p2;
    if (m_views[0]) {
        const QRectF f = frameOfQuadrant(0);
        p = QPointF(f.x() + f.width(), f.y() + f.height());
    } else {
        p = QPointF((m_views[1] ? frameOfQuadrant(1).x() : b.x()) - dw, (m_views[2] ? frameOfQuadrant(2).y() : b.y()) - dh);
    }
    if (m_views[3]) {
        p2 = frameOfQuadrant(3).topLeft() - QPointF(dw, dh);
    } else {
        const QRectF f2 = frameOfQuadrant(2), f1 = frameOfQuadrant(1);
        p2 = QPointF(m_views[2] ? f2.x() + f2.width() : b.x() + b.width(),
                     m_views[1] ? f1.y() + f1.height() : b.y() + b.height());
    }
    m_geometry.position = p;
    m_geometry.position2 = p2;
}

// ---- Dividers ----

void VEZIQuadSplitView::getDividerPositions(QPointF* p, QPointF* p2) const
{
    if (p)
        *p = m_geometry.position;
    if (p2)
        *p2 = m_geometry.position2;
}

void VEZIQuadSplitView::setDividerPositions(const QPointF& p, const QPointF& p2)
{
    syncBounds();
    if (!m_geometry.validate(p, p2))
        return;
    m_geometry.position = p;
    m_geometry.position2 = p2;
    adjustSubviews();
}

VEZIQuadLimitSet VEZIQuadSplitView::gatherLimits() const
{
    VEZIQuadLimitSet limits{};
    if (m_delegate)
        for (int q = 0; q < 4; ++q)
            if (m_views[q])
                limits[q] = m_delegate->quadSplitViewLimitsOfQuadrant(const_cast<VEZIQuadSplitView*>(this), q);
    return limits;
}

void VEZIQuadSplitView::adjustSubviews()
{
    Platform::NotificationCenter& center = Platform::NotificationCenter::defaultCenter();
    center.postNotification(VEZIQuadSplitViewWillResizeSubviewsNotification, this);
    const VEZIQuadLimitSet limits = gatherLimits();
    for (int q = 0; q < 4; ++q) {
        if (!m_views[q])
            continue;
        const QRect frame = toWidgetRect(m_geometry.frameForQuadrant(q, limits[q].minSize));
        if (m_views[q]->geometry() != frame)
            m_views[q]->setGeometry(frame);
    }
    if (m_overlay)
        m_overlay->resizeWithSuperview();
    update();
    center.postNotification(VEZIQuadSplitViewDidResizeSubviewsNotification, this);
}

void VEZIQuadSplitView::resizeSubviewsWithOldSize(const QSizeF& oldSize)
{
    QPointF p, p2;
    if (!m_geometry.resizedPositions(oldSize, gatherLimits(), p, p2))
        Platform::systemLog(QStringLiteral("Assertion failed in VEZIQuadSplitView resize: the dividers share neither x "
                                           "nor y (%1, %2) (%3, %4)")
                                .arg(p.x())
                                .arg(p.y())
                                .arg(p2.x())
                                .arg(p2.y()));
    m_geometry.position = p;
    m_geometry.position2 = p2;
    adjustSubviews();
}

// A hidden widget hears of its resizes only when shown: every operation catches up first.
void VEZIQuadSplitView::syncBounds()
{
    const QSizeF old = m_geometry.bounds.size();
    if (old == QSizeF(size()))
        return;
    m_geometry.bounds = QRectF(0, 0, width(), height());
    if (!old.isEmpty())
        resizeSubviewsWithOldSize(old);
    else
        adjustSubviews();
}

void VEZIQuadSplitView::resizeEvent(QResizeEvent*)
{
    syncBounds();
}

// ---- Maximising and collapsing ----

void VEZIQuadSplitView::collapse(int q, bool hasView)
{
    QPointF p, p2;
    m_geometry.collapsedPositions(q, hasView, stateOfQuadrant(q ^ 1) == 2, stateOfQuadrant(q ^ 2) == 2, p, p2);
    setDividerPositions(p, p2);
}

void VEZIQuadSplitView::collapseQuadrant(int q)
{
    syncBounds();
    if (stateOfQuadrant(q) == 2)
        collapse(q, true);
}

bool VEZIQuadSplitView::isQuadrantMaximized(int q) const
{
    if (!validQuadrant(q))
        return false;
    const QSizeF size = stateOfQuadrant(q) == 2 ? frameOfQuadrant(q).size() : QSizeF(0, 0);
    return m_geometry.isMaximizedSize(size);
}

void VEZIQuadSplitView::maximizeQuadrant(int q)
{
    syncBounds();
    if (!validQuadrant(q))
        return;
    if (isQuadrantMaximized(q)) {
        if (m_hasZoomed)
            setDividerPositions(m_zoom, m_zoom2);
        return;
    }
    setZoomPositions(m_geometry.position, m_geometry.position2);
    for (int other = 3; other >= 0; --other)
        if (other != q)
            collapseQuadrant(other);
}

void VEZIQuadSplitView::setZoomPositions(const QPointF& p, const QPointF& p2)
{
    m_zoom = p;
    m_zoom2 = p2;
    m_hasZoomed = true;
}

void VEZIQuadSplitView::getZoomPositions(QPointF* p, QPointF* p2, bool* hasZoomed) const
{
    if (p)
        *p = m_zoom;
    if (p2)
        *p2 = m_zoom2;
    if (hasZoomed)
        *hasZoomed = m_hasZoomed;
}

QSize VEZIQuadSplitView::minimumSizeHint() const
{
    if (!m_delegate)
        return QSize(0, 0);
    VEZIQuadLimitSet limits = gatherLimits();
    for (int q = 0; q < 4; ++q)
        if (stateOfQuadrant(q) != 2)
            limits[q] = VEZIQuadLimits{};
    auto w = [&](int q) { return limits[q].minSize.width(); };
    auto h = [&](int q) { return limits[q].minSize.height(); };
    const int split = howSplit();
    const double width = split == -1 ? std::max(w(0) + w(1), w(2) + w(3))
                                     : std::max(w(0), w(2)) + std::max(w(1), w(3));
    const double height = split == 1 ? std::max(h(0) + h(2), h(1) + h(3))
                                     : std::max(h(0), h(1)) + std::max(h(2), h(3));
    return QSize(qRound(width + dividerSize().width()), qRound(height + dividerSize().height()));
}

// ---- Mouse ----

void VEZIQuadSplitView::updateCursor(const QPointF& point)
{
    switch (m_geometry.partCursorId(m_geometry.partForPoint(point, true))) {
    case 30:
        setCursor(Qt::SplitHCursor);
        break;
    case 31:
        setCursor(Qt::SplitVCursor);
        break;
    case 0:
        unsetCursor();
        break;
    default:
        setCursor(Qt::SizeAllCursor);
        break;
    }
}

void VEZIQuadSplitView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const QPointF point = fromWidgetPoint(event->position());
    const int part = m_geometry.partForPoint(point, true);
    if (!part)
        return QWidget::mousePressEvent(event);
    Tracking t;
    QRectF partRect;
    for (const VEZIQuadPart& entry : m_geometry.parts())
        if (entry.code == part) {
            partRect = entry.rect;
            break;
        }
    t.grab = point - partRect.topLeft();
    t.mode = m_geometry.partTrackingMode(part);
    // With Alt, only the half of a whole divider on the pointer's side of the crossing moves.
    if (m_geometry.howSplit() == 0 && t.mode != 15 && (event->modifiers() & Qt::AltModifier)) {
        if (t.mode == (kTrackX | kTrackX2))
            t.mode = m_geometry.position.y() > point.y() ? kTrackX : kTrackX2;
        else
            t.mode = m_geometry.position.x() > point.x() ? kTrackY : kTrackY2;
    }
    t.limits = m_geometry.dragLimits(t.mode, gatherLimits(), m_collapseAction);
    t.last = point;
    m_tracking = t;
    event->accept();
}

void VEZIQuadSplitView::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF point = fromWidgetPoint(event->position());
    if (!m_tracking) {
        updateCursor(point);
        return QWidget::mouseMoveEvent(event);
    }
    const Tracking& t = *m_tracking;
    const QRectF b = m_geometry.bounds;
    QPointF p = m_geometry.position, p2 = m_geometry.position2;
    auto along = [&](double pos, double d, int lowerIndex, int upperIndex) {
        pos = VEZIQuadSplitGeometry::adjustValue(pos, d, t.limits.value[lowerIndex], t.limits.limit[lowerIndex],
                                                 t.limits.action[lowerIndex], false);
        return VEZIQuadSplitGeometry::adjustValue(pos, d, t.limits.value[upperIndex], t.limits.limit[upperIndex],
                                                  t.limits.action[upperIndex], true);
    };
    const int xMode = t.mode & (kTrackX | kTrackX2), yMode = t.mode & (kTrackY | kTrackY2);
    double newX = p.x(), newY = p.y();
    if (xMode) {
        newX = along(point.x() - t.grab.x() - b.x(), point.x() - t.last.x(), 2, 0) + b.x();
        if (xMode != (kTrackX | kTrackX2)) {
            const double partner = xMode == kTrackX ? p2.x() : p.x();
            if (std::abs(newX - partner) < VEZIQuadSplitGeometry::kSnapDistance)
                newX = partner;
        }
    }
    if (yMode) {
        newY = along(point.y() - t.grab.y() - b.y(), point.y() - t.last.y(), 3, 1) + b.y();
        if (yMode != (kTrackY | kTrackY2)) {
            const double partner = yMode == kTrackY ? p2.y() : p.y();
            if (std::abs(newY - partner) < VEZIQuadSplitGeometry::kSnapDistance)
                newY = partner;
        }
    }
    if (t.mode & kTrackX)
        p.setX(newX);
    if (t.mode & kTrackX2)
        p2.setX(newX);
    if (t.mode & kTrackY)
        p.setY(newY);
    if (t.mode & kTrackY2)
        p2.setY(newY);
    m_tracking->last = point;
    if (p != m_geometry.position || p2 != m_geometry.position2)
        setDividerPositions(p, p2);
    event->accept();
}

void VEZIQuadSplitView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_tracking)
        return QWidget::mouseReleaseEvent(event);
    m_tracking.reset();
    updateCursor(fromWidgetPoint(event->position()));
    event->accept();
}

QSize VEZIQuadSplitView::maxSize() const
{
    if (!m_delegate)
        return QSize(10000, 10000);
    QSizeF maxima[4];
    for (int q = 0; q < 4; ++q)
        maxima[q] = stateOfQuadrant(q) == 2
                        ? m_delegate->quadSplitViewMaximumSizeOfQuadrant(const_cast<VEZIQuadSplitView*>(this), q)
                        : QSizeF(10000, 10000);
    const double left = std::min({10000.0, maxima[0].width(), maxima[2].width()});
    const double right = std::min({10000.0, maxima[1].width(), maxima[3].width()});
    const double bottom = std::min({10000.0, maxima[0].height(), maxima[1].height()});
    const double top = std::min({10000.0, maxima[2].height(), maxima[3].height()});
    const QSizeF d = dividerSize();
    return QSize(int(left + d.width() + right), int(bottom + d.height() + top));
}

void VEZIQuadSplitView::setKeyQuadrant(int q)
{
    if (q == m_keyQuadrant)
        return;
    m_keyQuadrant = q;
    update();
}

void VEZIQuadSplitView::updateKeyQuadrant()
{
    int key = -1;
    for (QWidget* w = QApplication::focusWidget(); w && key < 0; w = w->parentWidget())
        if (w->parentWidget() == this)
            key = quadrantOfSubview(w);
    setKeyQuadrant(key);
}

void VEZIQuadSplitView::paintEvent(QPaintEvent* event)
{
    // Only the dividers and frames that meet the part to redraw are drawn.
    const Glaze::Region dirty(event->region());
    const auto needsDrawing = [&](const QRectF& r) {
        return dirty.intersectsRect(QRectF(r.x(), height() - (r.y() + r.height()), r.width(), r.height()));
    };
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    const QSizeF d = dividerSize();
    if (d == QSizeF(1, 1) && howSplit() == 0) {
        for (const QRectF& divider : {QRectF(0, m_geometry.position.y(), width(), 1),
                                      QRectF(m_geometry.position.x(), 0, 1, height())})
            if (needsDrawing(divider))
                painter.drawRect(toWidgetRect(divider));
        return;
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(Qt::black);
    for (int q = 0; q < 4; ++q) {
        const QRectF frame = frameOfQuadrant(q).adjusted(-1, -1, 1, 1);
        if (stateOfQuadrant(q) == 2 && q != m_keyQuadrant && needsDrawing(frame))
            painter.drawRect(toWidgetRect(frame).adjusted(0, 0, -1, -1));
    }
    if (m_keyQuadrant >= 0 && stateOfQuadrant(m_keyQuadrant) == 2 && isActiveWindow()) {
        const QRectF frame = frameOfQuadrant(m_keyQuadrant).adjusted(-1, -1, 1, 1);
        if (needsDrawing(frame)) {
            painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
            painter.drawRect(toWidgetRect(frame).adjusted(0, 0, -1, -1));
        }
    }
}
