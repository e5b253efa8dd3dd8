#include "GraphView/QAVTrackingLoop.h"

#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

QAVTrackingLoop::QAVTrackingLoop(QAVTrackingView* view, QObject* delegate) : _view(view), _delegate(delegate) {}

QAVTrackingLoop::~QAVTrackingLoop()
{
    if (_tracking && _view && _view->trackingWidget())
        _view->trackingWidget()->removeEventFilter(this);
}

QPointF QAVTrackingLoop::constrainedPointForEvent(const QMouseEvent* event) const
{
    if (!event || !_view)
        return {};
    const bool isDrag = event->type() == QEvent::MouseMove && event->buttons() != Qt::NoButton;
    const QPointF inWidget =
        event == _initialEvent.get() && isDrag && _dragOrigin ? *_dragOrigin : event->position();
    return _view->convertPointFromWidget(inWidget);
}

QPointF QAVTrackingLoop::initialPoint() const
{
    return constrainedPointForEvent(_initialEvent.get());
}

QPointF QAVTrackingLoop::previousPoint() const
{
    return constrainedPointForEvent(_previousEvent.get());
}

QPointF QAVTrackingLoop::currentPoint() const
{
    return constrainedPointForEvent(_currentEvent.get());
}

bool QAVTrackingLoop::trackWithEvent(const QMouseEvent& event, std::optional<QPointF> dragOrigin)
{
    if (!_view || !_target || _tracking)
        return false;
    _dragOrigin = dragOrigin;
    _initialEvent.reset(event.clone());
    _currentEvent.reset(event.clone());
    _previousEvent.reset();
    if (!_target->startTracking(*this)) {
        _initialEvent.reset();
        _currentEvent.reset();
        _lastResult = false;
        return false;
    }
    _tracking = true;
    if (QWidget* widget = _view->trackingWidget())
        widget->installEventFilter(this);
    handleEventInHand(_currentEvent.get(), false);
    return true;
}

void QAVTrackingLoop::handleEventInHand(const QMouseEvent* event, bool periodic)
{
    if (!periodic && event->type() == QEvent::MouseButtonRelease && event->button() == Qt::LeftButton) {
        finish();
        return;
    }
    if (!periodic && event->type() == QEvent::MouseMove) {
        const QPointF point = constrainedPointForEvent(event);
        stopAutoscroll();
        if (_autoscrollsView && !_view->visibleRect().contains(point)) {
            _autoscrollEvent.reset(event->clone());
            startPeriodicEvents(kAutoscrollIntervalMs, kAutoscrollIntervalMs);
        }
    } else if (periodic && _autoscrollEvent) {
        _view->autoscroll(constrainedPointForEvent(_autoscrollEvent.get()));
    }
    if (!_target->continueTracking(*this))
        finish();
}

void QAVTrackingLoop::periodicEvent()
{
    if (_tracking && (_eventMask & kPeriodicMask))
        handleEventInHand(_currentEvent.get(), true);
}

bool QAVTrackingLoop::eventFilter(QObject* watched, QEvent* event)
{
    if (!_tracking || !_view || watched != _view->trackingWidget())
        return QObject::eventFilter(watched, event);
    auto* mouse = event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonRelease
                      ? static_cast<QMouseEvent*>(event)
                      : nullptr;
    if (!mouse)
        return QObject::eventFilter(watched, event);
    const bool isDrag = mouse->type() == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton);
    const bool isUp = mouse->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton;
    if ((isDrag && (_eventMask & kLeftMouseDraggedMask)) || (isUp && (_eventMask & kLeftMouseUpMask))) {
        _previousEvent = std::move(_currentEvent);
        _currentEvent.reset(mouse->clone());
        handleEventInHand(_currentEvent.get(), false);
        return true;
    }
    // Other mouse events do not reach the view while it is tracked.
    return true;
}

void QAVTrackingLoop::stopAutoscroll()
{
    stopPeriodicEvents();
    _autoscrollEvent.reset();
}

void QAVTrackingLoop::finish()
{
    if (!_tracking)
        return;
    stopAutoscroll();
    if (_view && _view->trackingWidget())
        _view->trackingWidget()->removeEventFilter(this);
    _lastResult = _target->stopTracking(*this);
    _tracking = false;
    _initialEvent.reset();
    _previousEvent.reset();
    _currentEvent.reset();
    if (_finished)
        _finished(_lastResult);
}

void QAVTrackingLoop::startPeriodicEvents(int delayMs, int periodMs)
{
    if (!_timer) {
        _timer = new QTimer(this);
        connect(_timer, &QTimer::timeout, this, [this] {
            if (_timer->interval() != _periodMs)
                _timer->setInterval(_periodMs);
            periodicEvent();
        });
    }
    _periodMs = periodMs;
    _timer->start(delayMs);
}

void QAVTrackingLoop::stopPeriodicEvents()
{
    if (_timer)
        _timer->stop();
}
