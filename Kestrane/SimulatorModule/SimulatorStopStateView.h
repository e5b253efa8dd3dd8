// The plain pieces of the simulator window's video area: the bevelled frame, the stop view (black,
// or the stop picture scaled over it) that also serves as the black background of the video and
// menu views, and the hit list that turns the pointer over a button's area into the selection of
// that button, as a remote control's arrows would.
//
// A view registers a tracking rectangle (in its own coordinates) for every button it shows; when
// the pointer moves into one the delegate hears mouseEntered with the button, when it leaves,
// mouseExited. A rectangle added under a resting pointer is entered at once (posted, after the
// caller's turn). Main thread only.
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <memory>
#include <optional>

class QMouseEvent;

// The owner of the views' tracking rectangles and of their clicks: the simulator window.
class SimulatorTrackingDelegate {
public:
    virtual ~SimulatorTrackingDelegate() = default;
    virtual void mouseEntered(QWidget* view, DVDOID button) = 0;
    virtual void mouseExited(QWidget* view) = 0;
    // A press on one of the video area's views (the window takes the keyboard focus).
    virtual void subviewMouseDown(QWidget* view) = 0;
    // A click on a button over the video.
    virtual void buttonClicked(DVDOID button) { (void)button; }
};

struct TrackingRect {
    DVDOID idNumber = 0;
    int tag = 0;
    QRectF rect;
};

class SimulatorTrackingRectManager {
public:
    explicit SimulatorTrackingRectManager(QWidget* view) : _view(view) {}
    ~SimulatorTrackingRectManager();
    void setDelegate(SimulatorTrackingDelegate* delegate) { _delegate = delegate; }
    SimulatorTrackingDelegate* delegate() const { return _delegate; }

    void addTrackingRect(const QRectF& rect, DVDOID button);
    // Leaving the button the pointer is over, when there is one.
    void removeAllTrackingRects();
    const QList<TrackingRect>& trackingRects() const { return _trackingRectArray; }
    // The button under the point (the last added wins where areas overlap); none outside them all.
    std::optional<DVDOID> buttonAt(const QPointF& point) const;
    std::optional<DVDOID> enteredButton() const { return _entered; }

    // The view's pointer events.
    void mouseMoved(const QPointF& point);
    void mouseLeft();

private:
    void enter(DVDOID button);
    void exit();

    SimulatorTrackingDelegate* _delegate = nullptr;
    QWidget* _view = nullptr;
    QList<TrackingRect> _trackingRectArray;
    int _nextTag = 1;
    std::optional<DVDOID> _entered;
    // Where the pointer rests inside the view (none while it is outside).
    std::optional<QPointF> _pointer;
    // Dropped with the manager: a posted entry never reaches a gone manager.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// Black, or the stop picture scaled into the bounds.
class SimulatorStopStateView : public QWidget {
public:
    explicit SimulatorStopStateView(QWidget* parent = nullptr);
    void setStopImage(const QImage& image);
    QImage stopImage() const { return _stopImage; }
    QColor viewColor() const { return Qt::black; }
    void setMouseDownDelegate(SimulatorTrackingDelegate* delegate) { _mouseDownDelegate = delegate; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QImage _stopImage;
    SimulatorTrackingDelegate* _mouseDownDelegate = nullptr;
};

// The bevelled frame around the video area (the theme's element 0x1B0900). Before the shown view
// changes it holds the last frame of the view going away, so the change shows no flash.
class SimulatorVideoBevel : public QWidget {
public:
    explicit SimulatorVideoBevel(QWidget* parent = nullptr) : QWidget(parent) {}
    void setBackingImage(const QImage& image, const QPointF& at);
    QImage backingImage() const { return _backing; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage _backing;
    QPointF _backingAt;
};
