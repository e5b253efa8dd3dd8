// The rules of the four-area split, without widgets: divider coordinates, the quadrant frames they
// give, the draggable parts, drag limits with snap and collapse, maximising and proportional
// resizing. Coordinates grow upwards from the bottom-left of the bounds (the view flips them).
// Quadrant q: bit 0 the column (0 left), bit 1 the row (0 bottom); so 0 bottom-left, 1 bottom-right,
// 2 top-left, 3 top-right. x and y are the left and bottom edges of the dividers beside quadrant 0;
// x2 and y2 those beside quadrant 3. Always x == x2 or y == y2.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <array>

inline constexpr int VEZINoQuadrant = -1;

// What a quadrant's owner allows: its minimum size and whether it may collapse sideways (by the
// vertical divider) or up or down (by the horizontal divider).
struct VEZIQuadLimits {
    QSizeF minSize;
    bool collapseSideways = false;
    bool collapseVertically = false;
};
using VEZIQuadLimitSet = std::array<VEZIQuadLimits, 4>;

// Tracking modes: bit masks of the coordinates a drag moves.
enum VEZIQuadTrackMode : int { kTrackY = 1, kTrackY2 = 2, kTrackX = 4, kTrackX2 = 8 };

// Drag limits, indexed 0 upper x, 1 upper y, 2 lower x, 3 lower y, relative to the bounds origin.
struct VEZIQuadDragLimits {
    std::array<double, 4> limit{};  // where the neighbour reaches its minimum size
    std::array<double, 4> value{};  // where the neighbour is collapsed (or the limit again)
    std::array<int, 4> action{};    // 1 stop at the minimum, 2 snap closed
};

struct VEZIQuadPart {
    int code = 0;
    QRectF rect;
};

class VEZIQuadSplitGeometry {
public:
    QRectF bounds;
    QSizeF dividerSize{1, 1};
    QPointF position{-1, -1};  // (x, y)
    QPointF position2{-1, -1}; // (x2, y2)

    // 0: one crossing; -1: whole horizontal divider, vertical split in halves; 1: the other way round.
    int howSplit() const;
    bool validate(const QPointF& p, const QPointF& p2) const;
    // The frame of quadrant q for a quadrant of that minimum size: too small a quadrant keeps its
    // minimum and slides out past the edge.
    QRectF frameForQuadrant(int q, const QSizeF& minSize) const;
    bool isCollapsedFrame(const QRectF& frame) const { return !frame.intersects(bounds); }

    // The draggable parts in slot order (codes 1 to 8, see partTrackingMode).
    std::array<VEZIQuadPart, 5> parts() const;
    // The first part containing the point; with gravity 1-point parts are widened by 4 on each side.
    int partForPoint(const QPointF& point, bool gravity) const;
    int partTrackingMode(int code) const;
    // The theme cursor of a part: 30 vertical divider, 31 horizontal, 32 to 36 crossings; 0 none.
    int partCursorId(int code) const;

    VEZIQuadDragLimits dragLimits(int mode, const VEZIQuadLimitSet& limits, int collapseAction) const;
    // One coordinate p checked against one side: d the pointer's movement since the last event,
    // collapsePos (value) and minimumPos (limit) from dragLimits.
    static double adjustValue(double p, double d, double collapsePos, double minimumPos, int action, bool upperSide);
    // A divider half dropped this close to its partner snaps into line.
    static constexpr double kSnapDistance = 8;

    // Both pieces of a neighbour of that extent split for a new quadrant: lower piece first.
    std::pair<double, double> splitExtent(double extent, double dividerThickness) const;

    // Maximised: the available area is at most 5 points larger than the quadrant each way.
    bool isMaximizedSize(const QSizeF& quadrantSize) const;
    static constexpr double kMaximizedSlack = 5;

    // The positions after the view changed from oldSize to the current bounds: proportional,
    // keeping visible quadrants at their minimum and collapsed ones collapsed. False when the
    // result breaks x == x2 || y == y2 (the positions are still the best ones found).
    bool resizedPositions(const QSizeF& oldSize, const VEZIQuadLimitSet& limits, QPointF& p, QPointF& p2) const;

    // The positions that collapse quadrant q; hasView and the neighbours' visibility as the view knows them.
    void collapsedPositions(int q, bool hasView, bool horizontalNeighbourVisible, bool verticalNeighbourVisible,
                            QPointF& p, QPointF& p2) const;
};
