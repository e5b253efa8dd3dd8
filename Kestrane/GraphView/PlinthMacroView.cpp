#include "GraphView/PlinthMacroView.h"

#include "Runtime/NotificationCenter.h"
#include "Utilities/KestraneTheme.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace PlinthMacro {

namespace {

bool macroRectHolds(const QRectF& rect, QPointF point)
{
    return point.x() >= rect.x() && point.x() < rect.x() + rect.width() && point.y() >= rect.y() && point.y() < rect.y() + rect.height();
}

} // namespace

unsigned resizeTypeForBounds(const QRectF& b, QPointF point, double t, bool flipped)
{
    const double topY = flipped ? b.y() : b.y() + b.height() - t;
    const double bottomY = flipped ? b.y() + b.height() - t : b.y();
    const double leftX = b.x();
    const double rightX = b.x() + b.width() - t;
    if (macroRectHolds(QRectF(leftX, topY, t, t), point))
        return kResizeTopLeft;
    if (macroRectHolds(QRectF(rightX, topY, t, t), point))
        return kResizeTopRight;
    if (macroRectHolds(QRectF(leftX, bottomY, t, t), point))
        return kResizeBottomLeft;
    if (macroRectHolds(QRectF(rightX, bottomY, t, t), point))
        return kResizeBottomRight;
    return kResizeNone;
}

int cursorForResizeType(unsigned type)
{
    switch (type) {
    case kResizeTop:
    case kResizeBottom:
        return kCursorResizeVertical;
    case kResizeLeft:
    case kResizeRight:
        return kCursorResizeHorizontal;
    case kResizeTopLeft:
    case kResizeBottomRight:
        return kCursorResizeFalling;
    case kResizeTopRight:
    case kResizeBottomLeft:
        return kCursorResizeRising;
    default:
        return -1;
    }
}

QRectF borderBox(const QRectF& b, unsigned state)
{
    switch (state) {
    case 1:
        return QRectF(b.x(), b.y(), b.width(), b.height() - 14);
    case 2:
        return QRectF(b.x(), b.y() + 14, b.width(), b.height() - 14);
    default:
        return QRectF(b.x(), b.y() + 14, b.width(), b.height() - 28);
    }
}

QRectF titlebarRect(const QRectF& b, unsigned state)
{
    if (state == 1)
        return QRectF(b.x(), b.y(), b.width(), kStripHeight);
    if (state == 2)
        return QRectF(b.x(), b.y() + b.height() - kStripHeight, b.width(), kStripHeight);
    return {};
}

QRectF leftCornerRect(const QRectF& t)
{
    if (t.isEmpty() || t.width() <= kEndCapWidth)
        return t;
    return QRectF(t.x(), t.y(), kEndCapWidth, t.height());
}

QRectF rightCornerRect(const QRectF& t)
{
    if (t.isEmpty() || t.width() <= kEndCapWidth)
        return t;
    return QRectF(t.x() + t.width() - kEndCapWidth, t.y(), kEndCapWidth, t.height());
}

QRectF middleRect(const QRectF& t)
{
    if (t.isEmpty() || t.width() <= 2 * kEndCapWidth)
        return t;
    return QRectF(t.x() + kEndCapWidth, t.y(), t.width() - 2 * kEndCapWidth, t.height());
}

QRectF closeButtonRect(const QRectF& t, bool atTheTop)
{
    if (!(t.width() > 3 * t.height()))
        return {};
    const double x = t.x() + (t.width() - kCloseButtonSize) * 0.5;
    const double y = t.y() + (t.height() - kCloseButtonSize) * 0.5 + (atTheTop ? 1 : 0);
    return QRectF(x, y, kCloseButtonSize, kCloseButtonSize);
}

QRectF gripRect(const QRectF& t, int side, int wantedSide)
{
    if (t.isEmpty() || side != wantedSide)
        return {};
    if (side == 1)
        return QRectF(t.x() + 2, t.y() + 2, 11, 11);
    return QRectF(t.x() + t.width() - 13, t.y() + 2, 11, 11);
}

QRectF aspectFit(QSizeF s, const QRectF& b)
{
    if (s.isEmpty() || b.isEmpty())
        return b;
    const float a = float(s.height() / s.width());
    QRectF r = b;
    if (s.width() / b.width() > s.height() / b.height()) {
        const double height = std::rint(a * b.width());
        r.setY(b.y() + std::ceil((b.height() - height) * 0.5));
        r.setHeight(height);
    } else if (s.width() / b.width() < s.height() / b.height()) {
        const double width = std::rint(b.height() / a);
        r.setX(b.x() + std::floor((b.width() - width) * 0.5));
        r.setWidth(width);
    }
    return r;
}

QRectF constrainVisibleRect(QRectF r, const QRectF& b, bool forResize)
{
    if (b.contains(r))
        return r;
    double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    const double bRight = b.x() + b.width(), bTop = b.y() + b.height();
    if (forResize) {
        if (x + w > bRight)
            w -= x + w - bRight;
        if (y + h > bTop)
            h -= y + h - bTop;
        if (b.x() > x) {
            w -= b.x() - x;
            x = b.x();
        }
        if (b.y() > y) {
            h -= b.y() - y;
            y = b.y();
        }
    } else {
        if (x + w > bRight)
            x -= x + w - bRight;
        if (y + h > bTop)
            y -= y + h - bTop;
        x = std::max(x, b.x());
        y = std::max(y, b.y());
    }
    return QRectF(x, y, w, h);
}

QRectF resizedFrame(const QRectF& f, unsigned type, double dx, double dy)
{
    const double fx = f.x(), fy = f.y(), fw = f.width(), fh = f.height();
    switch (type) {
    case kResizeTop: return QRectF(fx, fy, fw, fh + dy);
    case kResizeLeft: return QRectF(fx + dx, fy, fw - dx, fh);
    case kResizeBottom: return QRectF(fx, fy + dy, fw, fh - dy);
    case kResizeRight: return QRectF(fx, fy, fw + dx, fh);
    case kResizeTopLeft: return QRectF(fx + dx, fy, fw - dx, fh + dy);
    case kResizeTopRight: return QRectF(fx, fy, fw + dx, fh + dy);
    case kResizeBottomLeft: return QRectF(fx + dx, fy + dy, fw - dx, fh - dy);
    case kResizeBottomRight: return QRectF(fx, fy + dy, fw + dx, fh - dy);
    default: return f;
    }
}

QRectF cornerDraggedRect(const QRectF& r, unsigned type, double dx, double dy, bool flipped, const QRectF& otherwise)
{
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    switch (type) {
    case kResizeTopLeft:
        return flipped ? QRectF(x + dx, y + dy, w - dx, h - dy) : QRectF(x + dx, y, w - dx, h + dy);
    case kResizeTopRight:
        return flipped ? QRectF(x, y + dy, w + dx, h - dy) : QRectF(x, y, w + dx, h + dy);
    case kResizeBottomLeft:
        return flipped ? QRectF(x + dx, y, w - dx, h + dy) : QRectF(x + dx, y + dy, w - dx, h - dy);
    case kResizeBottomRight:
        return flipped ? QRectF(x, y, w + dx, h + dy) : QRectF(x, y + dy, w + dx, h - dy);
    default:
        return otherwise;
    }
}

} // namespace PlinthMacro

using namespace PlinthMacro;

// ---- Placement ----

QPointF PlinthMacroPlacement::constrainNewOriginToPreferredQuadrant(QPointF p) const
{
    const QPointF o = origin(), d = diagonal();
    const double ow = offset.width(), oh = offset.height();
    switch (quadrant) {
    case 1: return {o.x() + ow, o.y() + oh};
    case 2: return {o.x() + ow, d.y() + oh - frame.height()};
    case 3: return {d.x() + ow - frame.width(), d.y() + oh - frame.height()};
    case 4: return {d.x() + ow - frame.width(), o.y() + oh};
    default: return p;
    }
}

QPointF PlinthMacroPlacement::constrainWindowFrameOrigin(QPointF p) const
{
    const QPointF o = origin();
    p = constrainNewOriginToPreferredQuadrant(p);
    if (o.x() + kSideMargin - p.x() > 0)
        p.setX(o.x() + kSideMargin);
    if (o.y() - p.y() > 0)
        p.setY(o.y());
    const double right = (o.x() + visible.width()) - kSideMargin - (p.x() + frame.width());
    if (right < 0)
        p.rx() += right;
    const double top = (o.y() + visible.height()) - (p.y() + frame.height());
    if (top < 0)
        p.ry() += top;
    return p;
}

QRectF PlinthMacroPlacement::constrainWindowFrame(QRectF r, unsigned t) const
{
    if (t > 8)
        return r;
    double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    const QPointF o = origin();
    const bool leftMoves = t == kResizeLeft || t == kResizeTopLeft || t == kResizeBottomLeft;
    const bool rightMoves = t == kResizeRight || t == kResizeTopRight || t == kResizeBottomRight;
    const bool topMoves = t == kResizeTop || t == kResizeTopLeft || t == kResizeTopRight;
    const bool bottomMoves = t == kResizeBottom || t == kResizeBottomLeft || t == kResizeBottomRight;
    const double m = minSize.width(), n = minSize.height();
    if (m > w) {
        if (leftMoves) {
            x -= m - w;
            w = m;
        } else if (rightMoves) {
            w = m;
        }
    }
    if (n > h) {
        if (topMoves) {
            h = n;
        } else if (bottomMoves) {
            y -= n - h;
            h = n;
        }
    }
    const double ew = w - (visible.width() - kWidthAllowance) * 0.5;
    if (leftMoves) {
        if (ew > 0) {
            w -= ew;
            x += ew;
        }
        if (o.x() + kSideMargin - x > 0) {
            w -= o.x() + kSideMargin - x;
            x = o.x() + kSideMargin;
        }
    } else if (rightMoves) {
        if (ew > 0)
            w -= ew;
        const double over = (o.x() + visible.width() - kSideMargin) - (x + w);
        if (over < 0)
            w += over;
    }
    const double eh = h - visible.height() * 0.5;
    if (topMoves) {
        if (eh > 0)
            h -= eh;
        const double over = (o.y() + visible.height()) - (y + h);
        if (over < 0)
            h += over;
    } else if (bottomMoves) {
        if (eh > 0) {
            h -= eh;
            y += eh;
        }
        if (o.y() - y > 0) {
            h -= o.y() - y;
            y = o.y();
        }
    }
    return QRectF(x, y, w, h);
}

int PlinthMacroPlacement::calculatePreferredQuadrant() const
{
    const QPointF o = origin(), d = diagonal();
    const double right = d.x() - (frame.x() + frame.width());
    const double left = frame.x() - o.x();
    const double top = d.y() - (frame.y() + frame.height());
    const double bottom = frame.y() - o.y();
    if (right > left)
        return top > bottom ? 1 : 2;
    return top > bottom ? 4 : 3;
}

void PlinthMacroPlacement::noteOriginOffsetForQuadrant(int q)
{
    const QPointF o = origin(), d = diagonal();
    const QRectF& f = frame;
    switch (q) {
    case 1: offset = QSizeF(f.x() - o.x(), f.y() - o.y()); break;
    case 2: offset = QSizeF(f.x() - o.x(), f.y() + f.height() - d.y()); break;
    case 3: offset = QSizeF(f.x() + f.width() - d.x(), f.y() + f.height() - d.y()); break;
    case 4: offset = QSizeF(f.x() + f.width() - d.x(), f.y() - o.y()); break;
    default: break;
    }
}

QSizeF PlinthMacroPlacement::refittedSize(QSizeF ratio) const
{
    const double height = std::floor(float(visible.height()) * float(ratio.height()));
    const double width = std::floor((visible.width() - kWidthAllowance) * ratio.width());
    return {width, height};
}

// ---- The overview window ----

PlinthMacroViewWindow::PlinthMacroViewWindow(PlinthMacroSourceView* source, bool visible)
    : PlinthMacroViewWindow(source,
                            QRectF(kSideMargin, 0, source && source->hostView() ? source->hostView()->width() / 3.0 : 0,
                                   source && source->hostView() ? source->hostView()->height() / 3.0 : 0),
                            visible)
{
}

PlinthMacroViewWindow::PlinthMacroViewWindow(PlinthMacroSourceView* source, const QRectF& frame, bool visible)
    : QWidget(source ? source->hostView() : nullptr)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setProperty(kOverlayProperty, true);
    QWidget::setVisible(false);
    _frameView = new PlinthMacroView(this, source);
    setBaseFrame(frame);
    _frameView->noteSelfToSourceRatio();
    setOverviewVisible(visible);
}

PlinthMacroViewWindow::~PlinthMacroViewWindow() = default;

PlinthMacroSourceView* PlinthMacroViewWindow::sourceView() const
{
    return _frameView->sourceView();
}

void PlinthMacroViewWindow::setSourceView(PlinthMacroSourceView* source)
{
    _frameView->setSourceView(source);
}

void PlinthMacroViewWindow::setNeedsDisplaySourceRect(const QRectF& rect)
{
    _frameView->setNeedsDisplaySourceRect(rect);
}

QRectF PlinthMacroViewWindow::baseFrame() const
{
    const QRect g = geometry();
    const int hostHeight = host() ? host()->height() : 0;
    return QRectF(g.x(), hostHeight - g.y() - g.height(), g.width(), g.height());
}

void PlinthMacroViewWindow::setBaseFrame(const QRectF& frame)
{
    const int hostHeight = host() ? host()->height() : 0;
    const int w = int(std::rint(frame.width())), h = int(std::rint(frame.height()));
    setGeometry(int(std::rint(frame.x())), hostHeight - int(std::rint(frame.y())) - h, w, h);
    // Laid out at once: a hidden widget hears of its new size only when shown.
    _frameView->setGeometry(0, 0, w, h);
    _frameView->layoutContent();
}

void PlinthMacroViewWindow::setBaseOrigin(QPointF origin)
{
    const QRectF f = baseFrame();
    setBaseFrame(QRectF(origin, f.size()));
}

void PlinthMacroViewWindow::setOverviewVisible(bool visible, bool prefersVisible)
{
    if (visible) {
        _frameView->setTitlebarState(0);
        setBaseOrigin(_frameView->constrainWindowFrameOrigin(baseFrame().topLeft()));
        QWidget::setVisible(true);
        raise();
        update();
        _frameView->update();
    } else {
        QWidget::setVisible(false);
    }
    _prefersVisible = prefersVisible;
}

void PlinthMacroViewWindow::setForcedInvisibility(bool forced, bool shouldUpdate)
{
    if (forced == _hasForcedInvisibility)
        return;
    if (shouldUpdate) {
        const bool visible = isOverviewVisible();
        if ((visible && forced) || (!visible && _prefersVisible && !forced))
            setOverviewVisible(!forced, _prefersVisible);
    }
    _hasForcedInvisibility = forced;
    Platform::NotificationCenter::defaultCenter().postNotification(PlinthMacroViewWindowVisibilityIsForcedToChangeNotification, this);
}

void PlinthMacroViewWindow::closeOverview()
{
    setOverviewVisible(false);
    QWidget::close();
}

// ---- The close button ----

PlinthMacroCloseButton::PlinthMacroCloseButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void PlinthMacroCloseButton::setMouseInside(bool inside)
{
    if (inside == _mouseInside)
        return;
    _mouseInside = inside;
    update();
}

void PlinthMacroCloseButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPixmap image = KestraneTheme::slicedImage(kCloseButtonAtom, 0);
    if (image.isNull())
        return;
    painter.setOpacity(_mouseInside || isDown() ? 1.0 : 0.75);
    painter.drawPixmap(rect(), image);
}

// ---- The frame view ----

PlinthMacroView::PlinthMacroView(PlinthMacroViewWindow* window, PlinthMacroSourceView* source)
    : QWidget(window), _window(window)
{
    setAttribute(Qt::WA_NoSystemBackground);
    const QRectF b(0, 0, window->width(), window->height());
    _contentView = new PlinthMacroViewBackdrop(this, source);
    _contentView->setGeometry(int(b.x() + kBorderWidth), int(b.y() + kStripHeight), std::max(0, int(b.width() - 4)),
                              std::max(0, int(b.height() - 32)));
    _observedSource = source;
    setupConstrainer();
}

PlinthMacroView::~PlinthMacroView()
{
    removeConstrainer();
}

PlinthMacroSourceView* PlinthMacroView::sourceView() const
{
    return _contentView->sourceView();
}

void PlinthMacroView::setSourceView(PlinthMacroSourceView* source)
{
    _contentView->setSourceView(source);
}

QWidget* PlinthMacroView::hostView() const
{
    PlinthMacroSourceView* source = sourceView();
    return source ? source->hostView() : nullptr;
}

void PlinthMacroView::setNeedsDisplaySourceRect(const QRectF& rect)
{
    _contentView->setNeedsDisplaySourceRect(rect);
}

void PlinthMacroView::setupConstrainer()
{
    // The host's size changes arrive as resize events; the source's scrolling and zooming and its moves
    // between windows as notifications.
    _observedHost = _observedSource ? _observedSource->hostView() : nullptr;
    if (_observedHost)
        _observedHost->installEventFilter(this);
    if (!_observedSource)
        return;
    m_observers.add(PlinthMacroViewSourceWillMoveToWindowNotification, _observedSource,
                    [this](const Platform::Notification&) { handleSourceViewWindowWillChange(); });
    m_observers.add(PlinthMacroViewSourceDidMoveToWindowNotification, _observedSource,
                    [this](const Platform::Notification&) { handleSourceViewWindowDidChange(); });
    m_observers.add(kPlinthMacroSourceBoundsDidChangeNotification, _observedSource,
                    [this](const Platform::Notification&) {
                        _contentView->update();
                        _contentView->contentView()->update();
                    });
}

void PlinthMacroView::removeConstrainer()
{
    if (_observedHost)
        _observedHost->removeEventFilter(this);
    m_observers.clear();
}

bool PlinthMacroView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _observedHost && event->type() == QEvent::Resize) {
        adjustVisibilityForSourceFrameChanged(true);
        _contentView->update();
        _contentView->contentView()->update();
    }
    return QWidget::eventFilter(watched, event);
}

void PlinthMacroView::setTitlebarState(unsigned state)
{
    if (state == _titlebarState)
        return;
    if (displaysTitlebar())
        update(currentTitlebarRect().toAlignedRect());
    _titlebarState = state;
    if (displaysTitlebar())
        update(currentTitlebarRect().toAlignedRect());
    addOrRemoveCloseButton();
}

int PlinthMacroView::resizeIndicatorLocation() const
{
    const QRectF v = baseVisibleSourceRect();
    const QRectF w = _window->baseFrame();
    const float sourceCentre = float(v.x() + v.width() * 0.5);
    const float windowCentre = float(w.x() + w.width() * 0.5);
    return sourceCentre > windowCentre ? 2 : 1;
}

QRectF PlinthMacroView::leftResizeArea() const
{
    return displaysTitlebar() ? gripRect(currentTitlebarRect(), 1, resizeIndicatorLocation()) : QRectF();
}

QRectF PlinthMacroView::rightResizeArea() const
{
    return displaysTitlebar() ? gripRect(currentTitlebarRect(), 2, resizeIndicatorLocation()) : QRectF();
}

void PlinthMacroView::adjustCloseButtonLocation()
{
    addOrRemoveCloseButton();
}

void PlinthMacroView::addOrRemoveCloseButton()
{
    const QRectF c = closeButtonRect(currentTitlebarRect(), titlebarIsAtTheTop());
    if (c.isEmpty()) {
        if (_closeButton)
            _closeButton->hide();
        return;
    }
    if (!_closeButton) {
        _closeButton = new PlinthMacroCloseButton(this);
        QObject::connect(_closeButton, &QAbstractButton::clicked, this, [this] { _window->closeOverview(); });
    } else {
        update(_closeButton->geometry());
    }
    _closeButton->setGeometry(c.toRect());
    _closeButton->show();
    _closeButton->update();
}

unsigned PlinthMacroView::resizeTypeForPoint(QPointF p, bool* insideExtended) const
{
    if (insideExtended)
        *insideExtended = false;
    unsigned t = resizeTypeForBounds(currentBorderBounds(), p, kBorderWidth, true);
    if (t != 0 || !displaysTitlebar())
        return t;
    if (leftResizeArea().contains(p))
        t = kResizeTopLeft;
    else if (rightResizeArea().contains(p))
        t = kResizeTopRight;
    else
        return 0;
    if (titlebarIsAtTheBottom())
        t += 2;
    if (insideExtended)
        *insideExtended = true;
    return t;
}

bool PlinthMacroView::quickBorderHitTestForPoint(QPointF p) const
{
    const QRectF box = currentBorderBounds();
    return box.contains(p) && !box.adjusted(2, 2, -2, -2).contains(p);
}

void PlinthMacroView::setAcceptsMouseMoved(bool accepts)
{
    setMouseTracking(accepts);
    _contentView->setMouseTracking(accepts);
    _contentView->contentView()->setMouseTracking(accepts);
}

void PlinthMacroView::setCursorNumber(int number)
{
    _cursorNumber = number;
    if (number < 0)
        unsetCursor();
    else
        setCursor(KestraneTheme::cursor(number));
}

void PlinthMacroView::mouseEnteredAt(QPointF p)
{
    const QRectF b = viewBounds();
    const QRectF upper(b.x(), b.y(), b.width(), kStripHeight);
    const QRectF lower(b.x(), b.y() + b.height() - kStripHeight, b.width(), kStripHeight);
    unsigned wanted;
    if (upper.contains(p))
        wanted = 1;
    else if (lower.contains(p))
        wanted = 2;
    else if (_titlebarState != 0)
        wanted = _titlebarState;
    else {
        const double mainTop = upper.y() + kStripHeight;
        const float middle = std::rint(float((lower.y() - mainTop) * 0.5));
        wanted = middle <= p.y() - mainTop ? 2 : 1;
    }
    if (displaysTitlebar() && _titlebarState != wanted)
        return;
    setTitlebarState(wanted);
    setAcceptsMouseMoved(true);
}

void PlinthMacroView::mouseExitedAt(QPointF p)
{
    if (viewBounds().contains(p))
        return;
    setTitlebarState(0);
    setAcceptsMouseMoved(false);
    setCursorNumber(-1);
}

void PlinthMacroView::mouseMovedAt(QPointF p)
{
    if (!viewBounds().contains(p))
        return;
    if (_contentView->geometry().contains(p.toPoint())) {
        if (_closeButton)
            _closeButton->setMouseInside(false);
        return;
    }
    const unsigned t = resizeTypeForPoint(p);
    if (t == kResizeTop || t == kResizeBottom || t == kResizeLeft || t == kResizeRight) {
        setCursorNumber(cursorForResizeType(t));
    } else if (t == 0) {
        setCursorNumber(-1);
        const QRectF c = closeButtonRect(currentTitlebarRect(), titlebarIsAtTheTop());
        if (_closeButton && !currentTitlebarRect().isEmpty() && !c.isEmpty())
            _closeButton->setMouseInside(c.contains(p));
    }
}

void PlinthMacroView::enterEvent(QEnterEvent* event)
{
    mouseEnteredAt(event->position());
}

void PlinthMacroView::leaveEvent(QEvent*)
{
    mouseExitedAt(mapFromGlobal(QCursor::pos()));
}

QPointF PlinthMacroView::baseMouseLocation(const QMouseEvent* event) const
{
    QWidget* host = _window->host();
    if (!host)
        return event->globalPosition();
    const QPointF p = host->mapFromGlobal(event->globalPosition());
    return {p.x(), host->height() - p.y()};
}

void PlinthMacroView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF p = event->position();
    const unsigned t = resizeTypeForPoint(p);
    if (t == 0 && !quickBorderHitTestForPoint(p) && !currentTitlebarRect().contains(p))
        return;
    _gesture = Gesture();
    _gesture.active = true;
    _gesture.type = t;
    _gesture.start = baseMouseLocation(event);
    _gesture.startFrame = _window->baseFrame();
    _gesture.grab = _gesture.start - _gesture.startFrame.topLeft();
    _gesture.gripSide = resizeIndicatorLocation();
    _gesture.gripArea = leftResizeArea().united(rightResizeArea());
    _preferredQuadrant = 0;
    event->accept();
}

void PlinthMacroView::dragTo(QPointF s)
{
    if (_gesture.type == 0) {
        _window->setBaseOrigin(constrainWindowFrameOrigin(s - _gesture.grab));
        return;
    }
    const QPointF d = s - _gesture.start;
    _window->setBaseFrame(constrainWindowFrame(resizedFrame(_gesture.startFrame, _gesture.type, d.x(), d.y()), _gesture.type));
    adjustCloseButtonLocation();
    update(currentTitlebarRect().toAlignedRect());
}

void PlinthMacroView::mouseMoveEvent(QMouseEvent* event)
{
    if (_gesture.active && (event->buttons() & Qt::LeftButton)) {
        dragTo(baseMouseLocation(event));
        return;
    }
    if (!_gesture.active)
        mouseMovedAt(event->position());
}

void PlinthMacroView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!_gesture.active || event->button() != Qt::LeftButton)
        return;
    dragTo(baseMouseLocation(event));
    _gesture.active = false;
    if (resizeIndicatorLocation() != _gesture.gripSide)
        update(_gesture.gripArea.united(leftResizeArea()).united(rightResizeArea()).toAlignedRect());
    _preferredQuadrant = calculatePreferredQuadrant();
    noteOriginOffsetForQuadrant(_preferredQuadrant);
    noteSelfToSourceRatio();
}

void PlinthMacroView::resizeEvent(QResizeEvent*)
{
    layoutContent();
}

void PlinthMacroView::layoutContent()
{
    _contentView->setGeometry(int(kBorderWidth), int(kStripHeight), std::max(0, width() - 4), std::max(0, height() - 32));
    _contentView->adjustContentViewGeometry();
}

void PlinthMacroView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRectF dirty = event->rect();
    // The strips stay transparent where nothing is drawn: the graph shows through.
    const QRectF f = viewBounds();
    const QColor border = QColor::fromRgbF(247 / 255.0, 250 / 255.0, 1.0);
    std::vector<QRectF> lines;
    if (!titlebarIsAtTheTop())
        lines.emplace_back(f.x(), f.y() + 14, f.width(), 2);
    if (!titlebarIsAtTheBottom())
        lines.emplace_back(f.x(), f.y() + f.height() - 16, f.width(), 2);
    lines.emplace_back(f.x(), f.y() + 16, 2, f.height() - 32);
    lines.emplace_back(f.x() + f.width() - 2, f.y() + 16, 2, f.height() - 32);
    for (const QRectF& line : lines)
        if (line.intersects(dirty))
            painter.fillRect(line.intersected(dirty), border);
    const QRectF t = currentTitlebarRect();
    if (!displaysTitlebar() || !t.intersects(dirty))
        return;
    const uint32_t* atoms = titlebarIsAtTheTop() ? kTitlebarTopAtoms : kTitlebarBottomAtoms;
    const QRectF pieces[3] = {leftCornerRect(t), middleRect(t), rightCornerRect(t)};
    const QRectF clip = t.intersected(dirty);
    for (int i = 0; i < 3; ++i) {
        if (!pieces[i].intersects(clip))
            continue;
        const QPixmap tile = KestraneTheme::slicedImage(atoms[i], 0);
        if (tile.isNull())
            continue;
        painter.save();
        painter.setBrushOrigin(pieces[i].topLeft());
        painter.fillRect(pieces[i].intersected(clip), QBrush(tile));
        painter.restore();
    }
    const int leftIndex = titlebarIsAtTheTop() ? 3 : 2;
    const int rightIndex = titlebarIsAtTheTop() ? 0 : 1;
    const QRectF grips[2] = {leftResizeArea(), rightResizeArea()};
    const int indices[2] = {leftIndex, rightIndex};
    for (int i = 0; i < 2; ++i) {
        const QRectF g = grips[i].adjusted(1, 1, -1, -1);
        if (!g.isEmpty() && g.intersects(clip))
            painter.drawPixmap(g, KestraneTheme::slicedImage(kGripAtom, indices[i]), QRectF());
    }
}

// ---- Placement of the frame view ----

QRectF PlinthMacroView::baseVisibleSourceRect() const
{
    QWidget* host = _window->host();
    return host ? QRectF(0, 0, host->width(), host->height()) : QRectF();
}

PlinthMacroPlacement PlinthMacroView::placement() const
{
    PlinthMacroPlacement placement;
    placement.visible = baseVisibleSourceRect();
    placement.frame = _window->baseFrame();
    placement.quadrant = _preferredQuadrant;
    placement.offset = _absoluteOriginOffset;
    return placement;
}

void PlinthMacroView::noteOriginOffsetForQuadrant(int quadrant)
{
    PlinthMacroPlacement p = placement();
    p.noteOriginOffsetForQuadrant(quadrant);
    _absoluteOriginOffset = p.offset;
}

void PlinthMacroView::noteSelfToSourceRatio()
{
    const QRectF v = baseVisibleSourceRect();
    const QRectF f = _window->baseFrame();
    if (v.width() > 0 && v.height() > 0)
        _selfToSourceRatio = QSizeF(f.width() / v.width(), f.height() / v.height());
}

void PlinthMacroView::adjustVisibilityForSourceFrameChanged(bool recordOffset)
{
    QRectF f = _window->baseFrame();
    const QRectF v = baseVisibleSourceRect();
    const QSizeF minSize = kMinimumSize;
    bool fits = true;
    if (!_window->hasForcedInvisibility()) {
        const QSizeF size = placement().refittedSize(_selfToSourceRatio);
        if (size.width() < minSize.width() || size.height() < minSize.height()) {
            fits = false;
        } else {
            _window->setBaseFrame(QRectF(f.topLeft(), size));
            f = _window->baseFrame();
            doPostFrameChangeTasks();
        }
    }
    if (fits && v.width() >= 2 * f.width() + kWidthAllowance && v.height() >= 2 * f.height()) {
        _window->setBaseOrigin(constrainWindowFrameOrigin(f.topLeft()));
        if (recordOffset && !_window->hasForcedInvisibility())
            noteOriginOffsetForQuadrant(_preferredQuadrant);
        if (_window->hasForcedInvisibility())
            _window->setForcedInvisibility(false);
        return;
    }
    _window->setForcedInvisibility(true);
}

bool PlinthMacroView::sourceIsInWindow() const
{
    // Inside another widget, or a shown window of its own.
    QWidget* host = hostView();
    return host && (host->parentWidget() || host->isVisible());
}

void PlinthMacroView::handleSourceViewWindowWillChange()
{
    if (sourceIsInWindow())
        _window->setForcedInvisibility(true);
}

void PlinthMacroView::handleSourceViewWindowDidChange()
{
    if (!sourceIsInWindow() || !_window->hasForcedInvisibility())
        return;
    _window->setForcedInvisibility(false, false);
    QMetaObject::invokeMethod(this, [this] { adjustLocationAfterSourceWindowChange(); }, Qt::QueuedConnection);
}

void PlinthMacroView::adjustLocationAfterSourceWindowChange()
{
    if (!sourceIsInWindow())
        return;
    const bool forced = _window->hasForcedInvisibility();
    const QRectF f = _window->baseFrame();
    const QRectF v = baseVisibleSourceRect();
    QSizeF size = placement().refittedSize(_selfToSourceRatio);
    if (size.width() < kMinimumSize.width() || size.height() < kMinimumSize.height())
        size = kMinimumSize;
    _window->setBaseFrame(QRectF(f.topLeft(), size));
    _window->setBaseOrigin(constrainWindowFrameOrigin(v.topLeft()));
    noteOriginOffsetForQuadrant(_preferredQuadrant);
    noteSelfToSourceRatio();
    if (forced && v.width() >= 2 * size.width() + kWidthAllowance && v.height() >= 2 * size.height())
        _window->setForcedInvisibility(false);
    doPostFrameChangeTasks();
}

void PlinthMacroView::doPostFrameChangeTasks()
{
    if (!displaysTitlebar())
        return;
    adjustCloseButtonLocation();
    update(currentTitlebarRect().toAlignedRect());
}

// ---- The backdrop ----

PlinthMacroViewBackdrop::PlinthMacroViewBackdrop(QWidget* parent, PlinthMacroSourceView* source) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    _contentView = new PlinthMacroContentView(this, source);
    _contentView->setGeometry(rect());
}

PlinthMacroSourceView* PlinthMacroViewBackdrop::sourceView() const
{
    return _contentView->sourceView();
}

void PlinthMacroViewBackdrop::setSourceView(PlinthMacroSourceView* source)
{
    _contentView->setSourceView(source);
    adjustContentViewGeometry();
}

void PlinthMacroViewBackdrop::setNeedsDisplaySourceRect(const QRectF& rect)
{
    _contentView->setNeedsDisplaySourceRect(rect);
}

void PlinthMacroViewBackdrop::adjustContentViewGeometry()
{
    const QSizeF s = _contentView->sourceBounds().size();
    const QRect fitted = aspectFit(s, QRectF(rect())).toRect();
    if (_contentView->geometry() != fitted)
        _contentView->setGeometry(fitted);
}

void PlinthMacroViewBackdrop::resizeEvent(QResizeEvent*)
{
    adjustContentViewGeometry();
}

void PlinthMacroViewBackdrop::paintEvent(QPaintEvent* event)
{
    adjustContentViewGeometry();
    QPainter painter(this);
    painter.fillRect(event->rect(), KestraneTheme::color(QStringLiteral("pane")));
    const QPixmap pattern = KestraneTheme::slicedImage(kBackdropAtom, 0);
    if (!pattern.isNull()) {
        painter.setOpacity(0.9);
        painter.fillRect(event->rect(), QBrush(pattern));
        painter.setOpacity(1.0);
    }
    painter.setPen(QPen(QColor(136, 141, 150), 1));
    painter.setBrush(Qt::NoBrush);
    const QRectF outline = QRectF(_contentView->geometry()).adjusted(-0.5, -0.5, 0.5, 0.5);
    painter.drawRect(outline);
}

void PlinthMacroViewBackdrop::mouseMoveEvent(QMouseEvent* event)
{
    if (rect().contains(event->position().toPoint()) && !_contentView->geometry().contains(event->position().toPoint()))
        unsetCursor();
    QWidget::mouseMoveEvent(event);
}

// ---- The content view ----

PlinthMacroContentView::PlinthMacroContentView(QWidget* parent, PlinthMacroSourceView* source) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSourceView(source);
}

void PlinthMacroContentView::setSourceView(PlinthMacroSourceView* source)
{
    if (source == _sourceView)
        return;
    _sourceView = source;
    update();
}

QRectF PlinthMacroContentView::sourceBounds() const
{
    return _sourceView ? _sourceView->bounds() : QRectF();
}

QTransform PlinthMacroContentView::sourceToWidget() const
{
    const QRectF b = sourceBounds();
    if (b.isEmpty() || width() <= 0 || height() <= 0)
        return {};
    const double sx = width() / b.width(), sy = height() / b.height();
    if (isFlipped())
        return QTransform(sx, 0, 0, sy, -b.x() * sx, -b.y() * sy);
    return QTransform(sx, 0, 0, -sy, -b.x() * sx, height() + b.y() * sy);
}

QPointF PlinthMacroContentView::sourcePointForWidgetPoint(QPointF widgetPoint) const
{
    return sourceToWidget().inverted().map(widgetPoint);
}

QRect PlinthMacroContentView::widgetRectForSourceRect(const QRectF& rect) const
{
    // Whole pixels around the rectangle (and one more for antialiased edges).
    return sourceToWidget().mapRect(rect).toAlignedRect().adjusted(-1, -1, 1, 1);
}

QSizeF PlinthMacroContentView::visibleRectPenSize() const
{
    const QRectF b = sourceBounds();
    if (b.isEmpty() || width() <= 0 || height() <= 0)
        return {2, 2};
    return {2 * b.width() / width(), 2 * b.height() / height()};
}

QRectF PlinthMacroContentView::boundsRectForResizeCursors() const
{
    if (!_sourceView)
        return {};
    const double half = hitZoneThicknessForResizeCursors() * 0.5;
    return _sourceView->visibleRect().adjusted(-half, -half, half, half);
}

bool PlinthMacroContentView::mouseInsideVisibleRect(QPointF p) const
{
    return boundsRectForResizeCursors().contains(p);
}

void PlinthMacroContentView::setNeedsDisplaySourceRect(const QRectF& rect)
{
    if (_insideDrawRect || rect.isEmpty())
        return;
    update(widgetRectForSourceRect(rect));
}

QRectF PlinthMacroContentView::centerVisibleRectForMouseLocation(QPointF p)
{
    if (!_sourceView)
        return {};
    const QRectF v = _sourceView->visibleRect();
    const QRectF r(p.x() - v.width() * 0.5, p.y() - v.height() * 0.5, v.width(), v.height());
    _sourceView->setVisibleRect(constrainVisibleRect(r));
    return _sourceView->visibleRect();
}

void PlinthMacroContentView::setCursorNumber(int number)
{
    _cursorNumber = number;
    setCursor(KestraneTheme::cursor(number));
}

void PlinthMacroContentView::setCursorForPoint(QPointF p)
{
    setCursorNumber(mouseInsideVisibleRect(p) ? kCursorOverFrame : kCursorOutside);
}

void PlinthMacroContentView::mouseMovedAt(QPointF p)
{
    if (!sourceBounds().contains(p))
        return;
    const unsigned t = resizeTypeForBounds(boundsRectForResizeCursors(), p, hitZoneThicknessForResizeCursors(), isFlipped());
    const int cursor = cursorForResizeType(t);
    if (cursor >= 0)
        setCursorNumber(cursor);
    else
        setCursorForPoint(p);
}

void PlinthMacroContentView::redrawSourceRect(const QRectF& rect)
{
    if (!rect.isEmpty())
        update(widgetRectForSourceRect(rect));
}

void PlinthMacroContentView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !_sourceView)
        return;
    const QPointF p0 = sourcePointForWidgetPoint(event->position());
    const QRectF v0 = _sourceView->visibleRect();
    _gesture = Gesture();
    _gesture.start = p0;
    _gesture.base = v0;
    _gesture.drawn = v0;
    if (!rect().contains(event->position().toPoint())) {
        _gesture.mode = Mode::None;
        return;
    }
    if (event->modifiers() & Qt::ControlModifier) {
        _gesture.mode = Mode::Marquee;
        _drawInterimVisibleRect = true;
        _newVisibleRect = QRectF();
        redrawSourceRect(v0);
        setCursorNumber(kCursorDraw);
        return;
    }
    const unsigned t = resizeTypeForBounds(boundsRectForResizeCursors(), p0, hitZoneThicknessForResizeCursors(), isFlipped());
    if (t != 0) {
        _gesture.mode = Mode::Corner;
        _gesture.corner = t;
        _drawInterimVisibleRect = true;
        _newVisibleRect = QRectF();
        _gesture.isDrawn = true;
        return;
    }
    _gesture.mode = Mode::Drag;
    if (!mouseInsideVisibleRect(p0))
        _gesture.base = centerVisibleRectForMouseLocation(p0);
    setCursorNumber(kCursorDragFrame);
}

void PlinthMacroContentView::interimStep(QRectF l)
{
    l = constrainVisibleRect(l, true);
    _gesture.last = l;
    if (l.width() > 10 && l.height() > 10) {
        _newVisibleRect = l;
        redrawSourceRect(_gesture.isDrawn ? _gesture.drawn.united(l) : l);
        _gesture.drawn = l;
        _gesture.isDrawn = true;
    }
}

void PlinthMacroContentView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || _gesture.mode == Mode::None) {
        if (_gesture.mode == Mode::None && event->buttons() == Qt::NoButton)
            mouseMovedAt(sourcePointForWidgetPoint(event->position()));
        return;
    }
    const QPointF p = sourcePointForWidgetPoint(event->position());
    const QPointF d = p - _gesture.start;
    switch (_gesture.mode) {
    case Mode::Drag:
        _sourceView->setVisibleRect(constrainVisibleRect(_gesture.base.translated(d)));
        break;
    case Mode::Marquee:
        interimStep(QRectF(std::min(_gesture.start.x(), p.x()), std::min(_gesture.start.y(), p.y()), std::abs(d.x()), std::abs(d.y())));
        break;
    case Mode::Corner:
        interimStep(cornerDraggedRect(_gesture.base, _gesture.corner, d.x(), d.y(), isFlipped(), _gesture.drawn));
        break;
    case Mode::None:
        break;
    }
}

void PlinthMacroContentView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (_gesture.mode != Mode::None && _gesture.mode != Mode::Drag && _sourceView) {
        mouseMoveEvent(event);
        _drawInterimVisibleRect = false;
        const QRectF l = _gesture.last;
        if (l.width() > 10 && l.height() > 10)
            _sourceView->setVisibleRect(l);
        update();
    } else if (_gesture.mode == Mode::Drag && _sourceView) {
        const QPointF d = sourcePointForWidgetPoint(event->position()) - _gesture.start;
        _sourceView->setVisibleRect(constrainVisibleRect(_gesture.base.translated(d)));
    }
    _gesture = Gesture();
    if (_sourceView)
        setCursorForPoint(sourcePointForWidgetPoint(event->position()));
}

void PlinthMacroContentView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), KestraneTheme::color(QStringLiteral("pane")));
    if (!_sourceView || sourceBounds().isEmpty())
        return;
    _insideDrawRect = true;
    const QTransform transform = sourceToWidget();
    const QRectF c = transform.inverted().mapRect(QRectF(event->rect()));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(transform);
    painter.setClipRect(c);
    _sourceView->drawRect(painter, c);
    painter.restore();
    QRectF frame;
    if (!_drawInterimVisibleRect)
        frame = _sourceView->visibleRect();
    else if (_newVisibleRect.width() > 10 && _newVisibleRect.height() > 10)
        frame = _newVisibleRect;
    if (!frame.isEmpty() && frame.intersects(c)) {
        // Whole device pixels for the frame's corners, the 2-pixel line drawn inwards.
        const QRectF mapped = transform.mapRect(frame);
        const QPointF a(std::floor(mapped.x() + 0.5), std::floor(mapped.y() + 0.5));
        const QPointF b(std::floor(mapped.x() + mapped.width() + 0.5), std::floor(mapped.y() + mapped.height() + 0.5));
        const QRectF r(a, b);
        const double lw = 2;
        const QColor red = QColor::fromRgbF(0.8, 0, 0);
        painter.fillRect(QRectF(r.x(), r.y(), r.width(), lw), red);
        painter.fillRect(QRectF(r.x(), r.y() + r.height() - lw, r.width(), lw), red);
        painter.fillRect(QRectF(r.x(), r.y() + lw, lw, r.height() - 2 * lw), red);
        painter.fillRect(QRectF(r.x() + r.width() - lw, r.y() + lw, lw, r.height() - 2 * lw), red);
    }
    _insideDrawRect = false;
}
