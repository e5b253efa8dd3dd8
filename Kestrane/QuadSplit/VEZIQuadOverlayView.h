// A transparent layer over the quad split view that highlights the quadrant under a dragged tab
// and, on drop, moves the dragged module into that quadrant's module. Clicks pass through it. The
// drag calls are plain methods so that the tab views (and tests) can drive them with their own
// drag; points are y-up in the split view's coordinates.
#pragma once

#include <QWidget>
#include <array>

class NorvModule;
class VEZIQuadSplitView;

class VEZIQuadOverlayView : public QWidget {
public:
    explicit VEZIQuadOverlayView(VEZIQuadSplitView* splitView);

    VEZIQuadSplitView* quadSplitView() const;
    void resizeWithSuperview();

    int highlightQuadrant() const { return m_highlightQuadrant; }
    void setHighlightInQuadrant(int q);
    void setDragDestinationRect(const QRectF& rect, int q);
    QRectF dragDestinationRectForQuadrant(int q) const;
    void removeDestinationRects();
    int dragDestinationQuadrantForPoint(const QPointF& point) const;

    // A drag whose source module carries tag (0 when it has none) reaches point: whether the
    // overlay takes it. A tagged source may only go to its own quadrant while that is empty.
    bool acceptsDragAtPoint(const QPointF& point, int sourceTag);
    // The drag enters: every visible quadrant becomes a destination. Answers the move operation (16) or 0.
    int draggingEntered(const QPointF& point);
    int draggingUpdated(const QPointF& point);
    void draggingExited() { removeDestinationRects(); }
    // Moves dragged into the module of the quadrant under point; false outside every destination.
    bool performDrop(const QPointF& point, NorvModule* dragged);

    static constexpr int kDragOperationMove = 16;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<QRectF, 4> m_destinationRect{};
    int m_highlightQuadrant = -1;
};
