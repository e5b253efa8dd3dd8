// The small widgets of the simulator's remote control:
//
// NavigationButton: the round navigation wheel, four wedges (left, up, right, down) around an
// Enter key in the middle. A click is hit-tested against the five regions (the middle first),
// tracked while the button is held, and its region's action goes to the target on release inside
// the region. The window drives the same wheel from the keyboard with performAction, which shows
// the region pressed while the action runs. Disabled (state 0) it beeps on a click.
//
//   NavigationButton wheel;
//   wheel.setTarget([&](NavigationButton::Action a) { ... });
//   wheel.performAction(NavigationButton::kUpAction);
//
// LabelImage: a picture that labels a control, fetched once from an image provider.
// SimulatorPlayPauseButton: the play/pause key, state 0 showing the pause glyph, 1 the play glyph.
// SimulatorRemoteBox: the remote's panel; draws the theme's panel picture and tells the module of
// clicks so that keys go to the window again. Main thread only.
#pragma once

#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>

class SimulatorTrackingDelegate;

class NavigationButton : public QWidget {
public:
    enum Action { kLeftAction, kUpAction, kRightAction, kDownAction, kEnterAction };
    using Target = std::function<void(Action)>;
    // The diameter of the Enter key.
    static constexpr qreal kCentreDiameter = 32;

    struct Region {
        QPainterPath path;
        int32_t sliceIndex = 0; // 1-5: the picture of the wheel with this region pressed
        Action action = kEnterAction;
    };

    explicit NavigationButton(QWidget* parent = nullptr);

    // 1 enabled (the initial state), 0 disabled.
    void setState(int32_t state);
    int32_t state() const { return _state; }
    void setTarget(Target target) { _target = std::move(target); }

    // The region under a point in the widget's coordinates: its index (0 left, 1 up, 2 right,
    // 3 down, 4 centre), the centre tried first; -1 for none.
    int regionAtPoint(const QPointF& point) const;
    const Region& region(int index) const { return _region[size_t(index)]; }
    const QPainterPath& boundingPath() const { return _boundingPath; }
    // The region shown pressed, -1 for none.
    int pressedRegion() const { return _pressedRegion; }
    // The theme picture that the wheel draws now.
    QPixmap currentImage() const;

    // Shows the region of the action pressed, sends the action and lets the region go; nothing when
    // no region has that action.
    void performAction(Action action);

    QSize sizeHint() const override { return {120, 120}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void _buildRegions();
    void _performActionForRegion(int index);

    std::array<Region, 5> _region;
    QPainterPath _boundingPath;
    int _pressedRegion = -1;
    bool _tracking = false;
    int32_t _state = 1;
    Target _target;
};

class LabelImage : public QWidget {
public:
    using ImageProvider = std::function<QPixmap(const LabelImage*)>;
    LabelImage(QWidget* labeledControl, QWidget* parent = nullptr);
    void setImageProvider(ImageProvider provider) { _imageProvider = std::move(provider); }
    QWidget* labeledControl() const { return _labeledControl; }
    // The labelled control's tag (the control's "tag" property; 0 without one).
    int labeledTag() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QPixmap& _imageOnce() const;

    ImageProvider _imageProvider;
    QPointer<QWidget> _labeledControl;
    mutable QPixmap _image;
    mutable bool _fetched = false;
};

class SimulatorPlayPauseButton : public QToolButton {
public:
    explicit SimulatorPlayPauseButton(QWidget* parent = nullptr);
    // State 0 for the pause glyph, 1 for the play glyph.
    void showPauseGlyph(bool pause);
    void toggleGlyph();
    int state() const { return _state; }

private:
    void _update();
    int _state = 1;
};

// A transport key (stop, previous, next) with its glyph drawn here.
enum class SimulatorTransportGlyph { kPlay, kPause, kStop, kPrevious, kNext };
QIcon simulatorTransportIcon(SimulatorTransportGlyph glyph);

class SimulatorRemoteBox : public QWidget {
public:
    SimulatorRemoteBox(SimulatorTrackingDelegate* module, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    SimulatorTrackingDelegate* _module;
};
