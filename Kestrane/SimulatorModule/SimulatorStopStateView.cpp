#include "SimulatorModule/SimulatorStopStateView.h"

#include "Utilities/KestraneTheme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

// ---- Tracking rectangles ----

SimulatorTrackingRectManager::~SimulatorTrackingRectManager()
{
    *_alive = false;
}

void SimulatorTrackingRectManager::addTrackingRect(const QRectF& rect, DVDOID button)
{
    _trackingRectArray.append({button, _nextTag++, rect});
    // A button drawn under a resting pointer is entered at once, once the caller's turn is over.
    if (_pointer && rect.contains(*_pointer) && _entered != button) {
        QTimer::singleShot(0, [this, alive = _alive, button] {
            if (!*alive || !_pointer)
                return;
            if (const std::optional<DVDOID> under = buttonAt(*_pointer); under && *under == button)
                enter(button);
        });
    }
}

void SimulatorTrackingRectManager::removeAllTrackingRects()
{
    _trackingRectArray.clear();
    if (_entered)
        exit();
}

std::optional<DVDOID> SimulatorTrackingRectManager::buttonAt(const QPointF& point) const
{
    for (auto it = _trackingRectArray.crbegin(); it != _trackingRectArray.crend(); ++it)
        if (it->rect.contains(point))
            return it->idNumber;
    return std::nullopt;
}

void SimulatorTrackingRectManager::mouseMoved(const QPointF& point)
{
    _pointer = point;
    const std::optional<DVDOID> under = buttonAt(point);
    if (under == _entered)
        return;
    if (_entered)
        exit();
    if (under)
        enter(*under);
}

void SimulatorTrackingRectManager::mouseLeft()
{
    _pointer.reset();
    if (_entered)
        exit();
}

void SimulatorTrackingRectManager::enter(DVDOID button)
{
    _entered = button;
    if (_delegate)
        _delegate->mouseEntered(_view, button);
}

void SimulatorTrackingRectManager::exit()
{
    _entered.reset();
    if (_delegate)
        _delegate->mouseExited(_view);
}

// ---- Stop view ----

SimulatorStopStateView::SimulatorStopStateView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SimulatorStopStateView::setStopImage(const QImage& image)
{
    _stopImage = image;
    update();
}

void SimulatorStopStateView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (!_stopImage.isNull() && !_stopImage.size().isEmpty()) {
        painter.fillRect(rect(), viewColor());
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(rect()), _stopImage);
    } else {
        painter.fillRect(event->rect().intersected(rect()), viewColor());
    }
}

void SimulatorStopStateView::mousePressEvent(QMouseEvent* event)
{
    if (_mouseDownDelegate)
        _mouseDownDelegate->subviewMouseDown(this);
    QWidget::mousePressEvent(event);
}

// ---- Bevel ----

void SimulatorVideoBevel::setBackingImage(const QImage& image, const QPointF& at)
{
    _backing = image;
    _backingAt = at;
    update();
}

void SimulatorVideoBevel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!KestraneTheme::drawNinePart(painter, QRectF(rect()), KestraneTheme::kSimulatorBevel)) {
        // Without the theme's artwork: a sunken two-pixel edge.
        painter.fillRect(rect(), QColor(24, 24, 26));
        painter.setPen(QColor(110, 110, 118));
        painter.drawLine(rect().bottomLeft(), rect().bottomRight());
        painter.drawLine(rect().topRight(), rect().bottomRight());
    }
    if (!_backing.isNull())
        painter.drawImage(_backingAt, _backing);
}
