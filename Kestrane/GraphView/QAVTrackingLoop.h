// Follows one press-drag-release of the left mouse button on a view: tells its target when the
// tracking starts, at every step and at the end, keeps the initial, previous and current events
// with their points in the view's own coordinates, and scrolls the view ten times a second while
// the pointer is held outside the visible area. The loop is a state machine over the widget's own
// events (it watches the widget with an event filter while tracking); nothing waits inside it.
//
//   QAVTrackingLoop loop(canvas, nullptr);
//   loop.setTarget(&marquee);                  // start / continue / stop answer whether to go on
//   loop.setAutoscrollsView(true);
//   loop.trackWithEvent(*pressEvent);         // from the widget's mousePressEvent
#pragma once

#include <QObject>
#include <QPointF>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

class QMouseEvent;
class QWidget;
class QAVTrackingLoop;

// The view a loop tracks: its widget, how widget points become view points, what is visible and
// how it scrolls towards a point.
class QAVTrackingView {
public:
    virtual ~QAVTrackingView() = default;
    virtual QWidget* trackingWidget() = 0;
    virtual QPointF convertPointFromWidget(QPointF widgetPoint) const = 0;
    virtual QRectF visibleRect() const = 0;
    // Scrolls so that point (view coordinates) comes nearer; answers whether anything moved.
    virtual bool autoscroll(QPointF point) = 0;
};

// Receives the three tracking actions; each answers whether the tracking goes on (the stop
// action's answer is the tracking's result). Not overridden, an action answers yes.
class QAVTrackingTarget {
public:
    virtual ~QAVTrackingTarget() = default;
    virtual bool startTracking(QAVTrackingLoop&) { return true; }
    virtual bool continueTracking(QAVTrackingLoop&) { return true; }
    virtual bool stopTracking(QAVTrackingLoop&) { return true; }
};

class QAVTrackingLoop : public QObject {
public:
    // Bits of the events the loop follows: left mouse up, left mouse dragged, periodic.
    static constexpr uint32_t kLeftMouseUpMask = 1u << 2;
    static constexpr uint32_t kLeftMouseDraggedMask = 1u << 6;
    static constexpr uint32_t kPeriodicMask = 1u << 16;
    // Delay and period of the autoscroll steps.
    static constexpr int kAutoscrollIntervalMs = 100;

    QAVTrackingLoop(QAVTrackingView* view, QObject* delegate);
    ~QAVTrackingLoop() override;

    void setTarget(QAVTrackingTarget* target) { _target = target; }
    QAVTrackingTarget* target() const { return _target; }
    void setAutoscrollsView(bool on) { _autoscrollsView = on; }
    bool autoscrollsView() const { return _autoscrollsView; }
    void setEventMask(uint32_t mask) { _eventMask = mask; }
    uint32_t eventMask() const { return _eventMask; }
    void setView(QAVTrackingView* view) { _view = view; }
    QAVTrackingView* view() const { return _view; }
    void setDelegate(QObject* delegate) { _delegate = delegate; }
    QObject* delegate() const { return _delegate; }
    void setUserData(std::shared_ptr<void> data) { _userData = std::move(data); }
    const std::shared_ptr<void>& userData() const { return _userData; }

    // The events of the tracking in progress (none between trackings).
    const QMouseEvent* initialEvent() const { return _initialEvent.get(); }
    const QMouseEvent* previousEvent() const { return _previousEvent.get(); }
    const QMouseEvent* currentEvent() const { return _currentEvent.get(); }
    // Their points in the view; the initial point of a tracking started by a drag is where the
    // drag began.
    QPointF initialPoint() const;
    QPointF previousPoint() const;
    QPointF currentPoint() const;

    // Starts following from a press (or a drag) on the view's widget. False without a view or a
    // target, or when the start action says no; the tracking then does not start. Otherwise the
    // continue action has seen the event and the tracking goes on until the button is released
    // (or the continue action says no); the stop action's answer is then lastResult(). For a
    // tracking started by a drag, dragOrigin is where the drag began (widget coordinates): Qt's
    // mouse events do not carry their movement.
    bool trackWithEvent(const QMouseEvent& event, std::optional<QPointF> dragOrigin = std::nullopt);
    bool isTracking() const { return _tracking; }
    bool lastResult() const { return _lastResult; }
    bool isAutoscrolling() const { return _autoscrollEvent != nullptr; }
    // Called with the result when a tracking ends.
    void setFinishedHandler(std::function<void(bool result)> handler) { _finished = std::move(handler); }

    // One periodic step (the timer's; tests send it themselves).
    void periodicEvent();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The autoscroll timer: first step after delayMs, then every periodMs. Subclasses may replace it.
    virtual void startPeriodicEvents(int delayMs, int periodMs);
    virtual void stopPeriodicEvents();

private:
    QPointF constrainedPointForEvent(const QMouseEvent* event) const;
    void handleEventInHand(const QMouseEvent* event, bool periodic);
    void finish();
    void stopAutoscroll();

    std::unique_ptr<QMouseEvent> _initialEvent, _previousEvent, _currentEvent, _autoscrollEvent;
    uint32_t _eventMask = kLeftMouseUpMask | kLeftMouseDraggedMask | kPeriodicMask;
    QAVTrackingView* _view;
    QObject* _delegate;
    std::shared_ptr<void> _userData;
    QAVTrackingTarget* _target = nullptr;
    class QTimer* _timer = nullptr;
    int _periodMs = kAutoscrollIntervalMs;
    bool _autoscrollsView = false;
    bool _tracking = false;
    bool _lastResult = false;
    std::optional<QPointF> _dragOrigin;
    std::function<void(bool)> _finished;
};
