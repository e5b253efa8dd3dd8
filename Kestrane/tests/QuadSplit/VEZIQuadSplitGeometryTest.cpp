#include "QuadSplit/VEZIQuadSplitGeometry.h"

#include <gtest/gtest.h>

namespace {

VEZIQuadSplitGeometry cross(double w, double h, double x, double y)
{
    VEZIQuadSplitGeometry g;
    g.bounds = QRectF(0, 0, w, h);
    g.position = g.position2 = QPointF(x, y);
    return g;
}

} // namespace

TEST(QuadSplitGeometryTest, FramesFromPositionsAndSplitting)
{
    VEZIQuadSplitGeometry g = cross(500, 400, 250, 200);
    EXPECT_EQ(g.frameForQuadrant(0, {}), QRectF(0, 0, 250, 200));
    EXPECT_EQ(g.frameForQuadrant(1, {}), QRectF(251, 0, 249, 200));
    EXPECT_EQ(g.frameForQuadrant(2, {}), QRectF(0, 201, 250, 199));
    EXPECT_EQ(g.frameForQuadrant(3, {}), QRectF(251, 201, 249, 199));
    // Smaller than its minimum: the quadrant keeps the minimum and slides out past the left edge.
    g.position = g.position2 = QPointF(40, 200);
    EXPECT_EQ(g.frameForQuadrant(0, QSizeF(100, 0)), QRectF(-60, 0, 100, 200));
    g.position = g.position2 = QPointF(-1, 200);
    EXPECT_TRUE(g.isCollapsedFrame(g.frameForQuadrant(0, {})));

    const auto [lower, upper] = g.splitExtent(500, 1);
    EXPECT_EQ(lower, 250);
    EXPECT_EQ(upper, 249);
}

TEST(QuadSplitGeometryTest, ValidationAndSplitKinds)
{
    VEZIQuadSplitGeometry g = cross(500, 400, 250, 200);
    struct Case {
        QPointF p, p2;
        bool valid;
        const char* why;
    } cases[] = {
        {{-1, 200}, {-1, 200}, true, "left - divider width"},
        {{500, 200}, {500, 200}, true, "right edge"},
        {{501, 200}, {501, 200}, false, "right + 1"},
        {{-2, 200}, {-2, 200}, false, "left of the accepted area"},
        {{250, 399}, {250, 401}, false, "top + 1"},
        {{100, 100}, {300, 300}, false, "neither x nor y shared"},
        {{100, 200}, {300, 200}, true, "vertical divider in halves"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(g.validate(c.p, c.p2), c.valid) << c.why;

    EXPECT_EQ(g.howSplit(), 0);
    g.position2 = QPointF(300, 200);
    EXPECT_EQ(g.howSplit(), -1);
    g.position2 = QPointF(250, 150);
    EXPECT_EQ(g.howSplit(), 1);
}

TEST(QuadSplitGeometryTest, PartsAndHits)
{
    VEZIQuadSplitGeometry g = cross(500, 400, 250, 200);
    EXPECT_EQ(g.partForPoint({250, 200}, false), 1) << "the crossing comes first";
    EXPECT_EQ(g.partTrackingMode(1), 15);
    EXPECT_EQ(g.partForPoint({250, 50}, false), 3);
    EXPECT_EQ(g.partForPoint({253, 50}, false), 0);
    EXPECT_EQ(g.partForPoint({253, 50}, true), 3) << "gravity widens a 1-point divider by 4";
    EXPECT_EQ(g.partForPoint({255, 50}, true), 0);
    EXPECT_EQ(g.partCursorId(3), 30);

    g.position2 = QPointF(300, 200); // vertical divider in halves: parts 1, 2, 4, 5, 6
    const auto list = g.parts();
    EXPECT_EQ(list[0].code, 1);
    EXPECT_EQ(list[1].code, 2);
    EXPECT_EQ(list[2].code, 4);
    EXPECT_EQ(list[3].code, 5);
    EXPECT_EQ(list[4].code, 6);
    EXPECT_EQ(list[2].rect, QRectF(300, 201, 1, 199));
    EXPECT_EQ(g.partForPoint({300, 300}, false), 4);
    EXPECT_EQ(g.partTrackingMode(4), kTrackX2);
    EXPECT_EQ(g.partTrackingMode(1), 7);
}

TEST(QuadSplitGeometryTest, DragSnapsAndStopsAtMinimumSizes)
{
    // Lower side: collapse position 0, minimum position 100, snap threshold rint(66).
    struct Case {
        double p, d;
        int action;
        double expected;
    } lower[] = {
        {150, -1, 2, 150}, {100, -1, 2, 100}, {80, -1, 2, 100}, {66, -1, 2, 100},
        {65, -1, 2, 0},    {65, 1, 2, 100},   {-5, -1, 2, 0},   {30, -1, 1, 100}, {-30, -1, 1, 100},
    };
    for (const Case& c : lower)
        EXPECT_EQ(VEZIQuadSplitGeometry::adjustValue(c.p, c.d, 0, 100, c.action, false), c.expected)
            << "lower p " << c.p << " d " << c.d << " action " << c.action;
    // Upper side of a 500-wide view: collapse at 499, minimum at 399, threshold 499 - 66 = 433.
    Case upper[] = {{300, 1, 2, 300}, {420, 1, 2, 399}, {434, 1, 2, 499}, {434, -1, 2, 399},
                    {520, 1, 2, 499}, {450, 1, 1, 399}};
    for (const Case& c : upper)
        EXPECT_EQ(VEZIQuadSplitGeometry::adjustValue(c.p, c.d, 499, 399, c.action, true), c.expected)
            << "upper p " << c.p << " d " << c.d << " action " << c.action;

    VEZIQuadSplitGeometry g = cross(500, 400, 250, 200);
    VEZIQuadLimitSet limits{};
    limits[0] = {QSizeF(100, 50), true, false};
    limits[1] = {QSizeF(80, 0), false, false};
    const VEZIQuadDragLimits l = g.dragLimits(kTrackX, limits, 2);
    EXPECT_EQ(l.limit[2], 100);
    EXPECT_EQ(l.value[2], 0);
    EXPECT_EQ(l.action[2], 2);
    EXPECT_EQ(l.limit[0], 500 - 80 - 1);
    EXPECT_EQ(l.value[0], l.limit[0]) << "quadrant 1 may not collapse";
    EXPECT_EQ(l.action[0], 1);
    // No limits at all: the divider moves freely between the edges.
    const VEZIQuadDragLimits free = g.dragLimits(kTrackX | kTrackX2 | kTrackY | kTrackY2, VEZIQuadLimitSet{}, 2);
    EXPECT_EQ(VEZIQuadSplitGeometry::adjustValue(3, -1, free.value[2], free.limit[2], free.action[2], false), 3);
    EXPECT_EQ(VEZIQuadSplitGeometry::adjustValue(498, 1, free.value[0], free.limit[0], free.action[0], true), 498);
}

TEST(QuadSplitGeometryTest, MaximisedWithinFivePoints)
{
    const VEZIQuadSplitGeometry g = cross(500, 400, 250, 200);
    EXPECT_TRUE(g.isMaximizedSize(QSizeF(499, 399)));
    EXPECT_TRUE(g.isMaximizedSize(QSizeF(494, 394)));
    EXPECT_FALSE(g.isMaximizedSize(QSizeF(493, 399)));
    EXPECT_FALSE(g.isMaximizedSize(QSizeF(499, 393)));
}

TEST(QuadSplitGeometryTest, ResizingScalesAndKeepsCollapsedDividersAtTheEdge)
{
    VEZIQuadSplitGeometry g = cross(500, 400, 400, 200);
    const QSizeF oldSize(1000, 400);
    QPointF p, p2;
    EXPECT_TRUE(g.resizedPositions(oldSize, VEZIQuadLimitSet{}, p, p2));
    EXPECT_EQ(p, QPointF(std::rint(400 * 500 / 999.0), std::rint(200 * 400 / 399.0)));
    EXPECT_EQ(p.x(), 200) << "half the width halves x";

    // A minimum width of 350 on the left clamps the halved position.
    VEZIQuadLimitSet limits{};
    limits[0].minSize = QSizeF(350, 0);
    g.resizedPositions(oldSize, limits, p, p2);
    EXPECT_EQ(p.x(), 350);

    // A divider at the right edge of the old view (collapsed right column) stays at the new right edge.
    g.position = g.position2 = QPointF(999, 200);
    g.resizedPositions(oldSize, VEZIQuadLimitSet{}, p, p2);
    EXPECT_EQ(p.x(), 500);

    // The minimums no longer fit: the divider goes to the edge of the side that may collapse.
    limits[0] = {QSizeF(300, 0), false, false};
    limits[1] = {QSizeF(300, 0), true, false};
    g.position = g.position2 = QPointF(500, 200);
    g.resizedPositions(oldSize, limits, p, p2);
    EXPECT_EQ(p.x(), 500);
}

TEST(QuadSplitGeometryTest, CollapsingMovesTheRightDivider)
{
    const VEZIQuadSplitGeometry g = cross(500, 400, 250, 200);
    QPointF p, p2;
    // Quadrant 3 collapses while quadrant 2 beside it is visible: only the top half of the vertical
    // divider moves, to just inside the right edge.
    g.collapsedPositions(3, true, true, true, p, p2);
    EXPECT_EQ(p, QPointF(250, 200));
    EXPECT_EQ(p2, QPointF(499, 200));
    // Without a horizontal neighbour the whole horizontal divider goes to the bottom; a removed
    // quadrant's divider goes just outside the view.
    g.collapsedPositions(0, false, false, true, p, p2);
    EXPECT_EQ(p, QPointF(250, -1));
    EXPECT_EQ(p2, QPointF(250, -1));
}
