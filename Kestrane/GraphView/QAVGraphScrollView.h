// The graph canvas's scroll view. Its two scroll bars are zoom scrollers: besides scrolling, either
// end of a knob can be dragged to make the knob longer or shorter, and the canvas zooms so that the
// visible part of the canvas keeps the knob's proportion, with the opposite edge of the visible area
// (the zoom anchor) kept in place. The canvas is the scroll area's viewport; scrolling copies what
// stays visible (QWidget::scroll) and redraws the strip that comes into view.
//
//   auto* scroll = new QAVGraphScrollView(parent);
//   scroll->graphView()->setItems(tiles);
#pragma once

#include <QAbstractScrollArea>
#include <QPointF>
#include <QScrollBar>

#include <functional>

class DVDGraphView;

// A scroll bar whose knob ends can be dragged (parts 7 and 8); the middle of the knob scrolls as
// usual. A knob-end drag reports zoomStarted, zoomChanged at every step with the new knob
// proportion, and zoomEnded, to the handlers set with setZoomHandlers.
class QAVZoomScroller : public QScrollBar {
public:
    // Parts of a scroller: the knob, its slot, the knob's leading end (left or top) and trailing end.
    enum Part { kNoPart = 0, kKnob = 2, kKnobSlot = 6, kLeadingKnobEnd = 7, kTrailingKnobEnd = 8 };
    // No knob is shorter than this many pixels (or the minimum proportion of the slot, when longer).
    static constexpr double kMinimumKnobLength = 48;
    // How far into the knob its ends can be grabbed.
    static constexpr int kKnobEndGrabLength = 6;

    explicit QAVZoomScroller(Qt::Orientation orientation, QWidget* parent = nullptr);

    bool isHorizontal() const { return orientation() == Qt::Horizontal; }
    // The knob's length over the slot's (during a knob-end drag, the dragged one); the position in
    // [0, 1].
    double knobProportion() const;
    double doubleValue() const;
    void setMinimumKnobProportion(double proportion) { _minimumKnobProportion = proportion; }
    double minimumKnobProportion() const { return _minimumKnobProportion; }
    // Part rectangles (2 knob, 6 slot, 7 and 8 knob ends) and the part under a point.
    QRect rectForPart(int part) const;
    int testPart(QPoint point) const;
    bool isTrackingZoom() const { return _zoomPart != kNoPart; }

    // One step of a knob-end drag along the scroller's axis.
    struct KnobGeometry {
        double slotStart = 0, slotLength = 0; // the slot
        double knobStart = 0, knobLength = 0; // the knob when the drag began
        double minimumLength = kMinimumKnobLength;
    };
    struct KnobPlace {
        double start = 0, length = 0;
    };
    // Where the knob goes when the part's end moved by applied. oneEnded: only the dragged end
    // moves (in the graph's scroll view, or with Shift); else both move, symmetrically.
    static KnobPlace knobForDrag(const KnobGeometry& g, int part, double applied, bool oneEnded);
    // The applied movement for a new pointer delta: with Option (Alt) the change since the last
    // event counts half (a quarter when under 2 pixels).
    static double appliedDelta(double delta, double previousDelta, double previousApplied, bool slow);

    using ZoomHandler = std::function<void(int part)>;
    void setZoomHandlers(ZoomHandler started, ZoomHandler changed, ZoomHandler ended);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void trackZoomStep(QMouseEvent* event);
    bool isInGraphScrollView() const;

    double _minimumKnobProportion = 0;
    int _zoomPart = kNoPart;
    KnobGeometry _zoomStart;
    double _zoomStartPoint = 0;
    double _previousDelta = 0;
    double _previousApplied = 0;
    double _draggedProportion = -1;
    double _draggedValue = 0;
    ZoomHandler _zoomStarted, _zoomChanged, _zoomEnded;
};

class QAVGraphScrollView : public QAbstractScrollArea {
public:
    explicit QAVGraphScrollView(QWidget* parent = nullptr);
    ~QAVGraphScrollView() override;

    DVDGraphView* graphView() const { return _graphView; }
    QAVZoomScroller* horizontalZoomScroller() const;
    QAVZoomScroller* verticalZoomScroller() const;
    // The point of the visible area kept in place while a knob end is dragged (canvas units).
    QPointF zoomAnchor() const { return _zoomAnchor; }

    void startZoomScrollerAction(QAVZoomScroller* scroller, int part);
    void endZoomScrollerAction(QAVZoomScroller* scroller, int part);
    // A knob-end step: the canvas shows the area the knob's proportion gives, around the anchor.
    void zoomScrollerHitPart(QAVZoomScroller* scroller, int part);
    // Puts the scroll bars in line with the canvas's frame, bounds and visible area.
    void reflectScrolledClipView();

protected:
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    DVDGraphView* _graphView;
    QPointF _zoomAnchor;
    bool _reflecting = false;
};
