// The graph overview: frame geometry, resize arithmetic, placement and sizing, forced invisibility,
// the aspect fit of the content and navigation with the mouse, over a scripted source; the theme's
// sliced images and cursors.
#include "GraphView/PlinthMacroView.h"
#include "Runtime/NotificationCenter.h"
#include "Utilities/KestraneTheme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

using namespace PlinthMacro;

namespace {

void expectRect(const QRectF& actual, const QRectF& expected, const char* what)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-6) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-6) << what;
    EXPECT_NEAR(actual.width(), expected.width(), 1e-6) << what;
    EXPECT_NEAR(actual.height(), expected.height(), 1e-6) << what;
}

// A source of 1200 x 800 units (y up) shown 600 x 400 at a time in a host of 600 x 400 pixels.
class ScriptedSource : public PlinthMacroSourceView {
public:
    ScriptedSource() : host(std::make_unique<QWidget>()) { host->resize(600, 400); }
    QRectF bounds() const override { return sourceBounds; }
    QRectF visibleRect() const override { return visible; }
    bool isFlipped() const override { return false; }
    void drawRect(QPainter& painter, const QRectF& dirty) override
    {
        ++draws;
        painter.fillRect(dirty, Qt::darkGreen);
        if (onDraw)
            onDraw();
    }
    void setVisibleRect(const QRectF& rect) override
    {
        visible = rect;
        requested.push_back(rect);
    }
    QWidget* hostView() override { return host.get(); }

    std::unique_ptr<QWidget> host;
    QRectF sourceBounds{0, 0, 1200, 800};
    QRectF visible{0, 0, 600, 400};
    std::vector<QRectF> requested;
    int draws = 0;
    std::function<void()> onDraw;
};

class ForcedCounter {
public:
    ForcedCounter()
    {
        m_observers.add(PlinthMacroViewWindowVisibilityIsForcedToChangeNotification, nullptr,
                        [this](const Platform::Notification&) { ++count; });
    }
    ~ForcedCounter() { m_observers.clear(); }
    int count = 0;
    Platform::ObserverGroup m_observers{this};
};

// A mouse event at a screen point, whatever the widget's place when it arrives (the frame moves
// under the pointer while it is dragged).
void sendMouseAt(QWidget* widget, QEvent::Type type, QPoint global, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, widget->mapFromGlobal(QPointF(global)), QPointF(global), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void sendMouse(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, modifiers);
    QApplication::sendEvent(widget, &event);
}

} // namespace

// ---- Frame geometry ----

TEST(PlinthMacroGeometryTest, TitlebarPiecesAndCloseButtonByWidth)
{
    struct Row {
        double width;
        QRectF left, middle, right;
        bool close;
    };
    const Row rows[] = {
        {7, {0, 0, 7, 16}, {0, 0, 7, 16}, {0, 0, 7, 16}, false},
        {8, {0, 0, 7, 16}, {0, 0, 8, 16}, {1, 0, 7, 16}, false},
        {14, {0, 0, 7, 16}, {0, 0, 14, 16}, {7, 0, 7, 16}, false},
        {15, {0, 0, 7, 16}, {7, 0, 1, 16}, {8, 0, 7, 16}, false},
        {48, {0, 0, 7, 16}, {7, 0, 34, 16}, {41, 0, 7, 16}, false},
        {49, {0, 0, 7, 16}, {7, 0, 35, 16}, {42, 0, 7, 16}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.width);
        const QRectF t = titlebarRect(QRectF(0, 0, row.width, 120), 1);
        expectRect(leftCornerRect(t), row.left, "left");
        expectRect(middleRect(t), row.middle, "middle");
        expectRect(rightCornerRect(t), row.right, "right");
        EXPECT_EQ(!closeButtonRect(t, true).isEmpty(), row.close);
    }
    // Centred, one point lower at the top; at the bottom strip of a 100 x 120 view.
    expectRect(closeButtonRect(titlebarRect(QRectF(0, 0, 100, 120), 1), true), QRectF(43.5, 2.5, 13, 13), "top");
    expectRect(closeButtonRect(titlebarRect(QRectF(0, 0, 100, 120), 2), false), QRectF(43.5, 105.5, 13, 13), "bottom");
    EXPECT_TRUE(titlebarRect(QRectF(0, 0, 100, 120), 0).isEmpty());
    // The border box by title-bar state, and the grips at the ends of a bar.
    expectRect(borderBox(QRectF(0, 0, 100, 120), 0), QRectF(0, 14, 100, 92), "border 0");
    expectRect(borderBox(QRectF(0, 0, 100, 120), 1), QRectF(0, 0, 100, 106), "border 1");
    expectRect(borderBox(QRectF(0, 0, 100, 120), 2), QRectF(0, 14, 100, 106), "border 2");
    expectRect(gripRect(QRectF(0, 104, 100, 16), 1, 1), QRectF(2, 106, 11, 11), "left grip");
    expectRect(gripRect(QRectF(0, 104, 100, 16), 2, 2), QRectF(87, 106, 11, 11), "right grip");
    EXPECT_TRUE(gripRect(QRectF(0, 104, 100, 16), 2, 1).isEmpty());
}

TEST(PlinthMacroGeometryTest, ResizeTypesMoveTheirEdgesAndCorners)
{
    // Base coordinates, y up: "top" grows the height, "bottom" moves the origin.
    const QRectF f(100, 50, 200, 150);
    const double dx = 10, dy = 20;
    const QRectF expected[9] = {
        f,
        {100, 50, 200, 170}, // 1 top
        {110, 50, 190, 150}, // 2 left
        {100, 70, 200, 130}, // 3 bottom
        {100, 50, 210, 150}, // 4 right
        {110, 50, 190, 170}, // 5 top-left
        {100, 50, 210, 170}, // 6 top-right
        {110, 70, 190, 130}, // 7 bottom-left
        {100, 70, 210, 130}, // 8 bottom-right
    };
    for (unsigned t = 0; t <= 8; ++t) {
        SCOPED_TRACE(t);
        expectRect(resizedFrame(f, t, dx, dy), expected[t], "frame");
    }
    expectRect(resizedFrame(f, 9, dx, dy), f, "unknown type");
}

TEST(PlinthMacroGeometryTest, CornerHitsAreScreenCornersInBothSystems)
{
    const QRectF b(0, 0, 100, 80);
    struct Row {
        QPointF point;
        bool flipped;
        unsigned type;
    };
    const Row rows[] = {
        {{1, 1}, true, kResizeTopLeft},     {{99, 1}, true, kResizeTopRight},     {{1, 79}, true, kResizeBottomLeft},
        {{99, 79}, true, kResizeBottomRight}, {{1, 79}, false, kResizeTopLeft},  {{99, 79}, false, kResizeTopRight},
        {{1, 1}, false, kResizeBottomLeft}, {{99, 1}, false, kResizeBottomRight}, {{50, 1}, true, kResizeNone},
        {{2, 2}, true, kResizeNone},
    };
    for (const Row& row : rows)
        EXPECT_EQ(resizeTypeForBounds(b, row.point, 2, row.flipped), row.type)
            << row.point.x() << "," << row.point.y() << " flipped " << row.flipped;
    // Unflipped (y up), the top-left corner drag moves the upper-left corner on the screen.
    expectRect(cornerDraggedRect(QRectF(10, 10, 100, 50), kResizeTopLeft, -5, 7, false, {}), QRectF(5, 10, 105, 57), "5 up");
    expectRect(cornerDraggedRect(QRectF(10, 10, 100, 50), kResizeTopLeft, -5, -7, true, {}), QRectF(5, 3, 105, 57), "5 flipped");
    expectRect(cornerDraggedRect(QRectF(10, 10, 100, 50), kResizeBottomRight, 5, -7, false, {}), QRectF(10, 3, 105, 57), "8 up");
    expectRect(cornerDraggedRect(QRectF(10, 10, 100, 50), kResizeNone, 5, 5, false, QRectF(1, 2, 3, 4)), QRectF(1, 2, 3, 4), "none");
}

TEST(PlinthMacroGeometryTest, ContentFitsTheSourceAspect)
{
    // Wider: full width, the odd point above (offset rounded up); higher: full height, offset down.
    expectRect(aspectFit({200, 100}, {0, 0, 100, 100}), {0, 25, 100, 50}, "wide");
    expectRect(aspectFit({200, 100}, {0, 0, 100, 101}), {0, 26, 100, 50}, "wide odd");
    expectRect(aspectFit({100, 200}, {0, 0, 101, 100}), {25, 0, 50, 100}, "high odd");
    expectRect(aspectFit({300, 300}, {0, 0, 80, 80}), {0, 0, 80, 80}, "same");
    expectRect(aspectFit({}, {0, 0, 80, 60}), {0, 0, 80, 60}, "no source");
}

TEST(PlinthMacroGeometryTest, VisibleRectKeptInsideTheSource)
{
    const QRectF b(0, 0, 1000, 500);
    // Moving: shifted in; larger than the source: at its origin.
    expectRect(constrainVisibleRect({950, 480, 100, 50}, b, false), {900, 450, 100, 50}, "past far edges");
    expectRect(constrainVisibleRect({-30, -10, 100, 50}, b, false), {0, 0, 100, 50}, "past near edges");
    expectRect(constrainVisibleRect({-30, -10, 1200, 600}, b, false), {0, 0, 1200, 600}, "larger");
    // Resizing: clipped at the edge.
    expectRect(constrainVisibleRect({950, 480, 100, 50}, b, true), {950, 480, 50, 20}, "clip far");
    expectRect(constrainVisibleRect({-30, -10, 100, 50}, b, true), {0, 0, 70, 40}, "clip near");
    expectRect(constrainVisibleRect({10, 10, 100, 50}, b, true), {10, 10, 100, 50}, "inside");
}

// ---- Placement and sizing ----

TEST(PlinthMacroPlacementTest, OriginLimitsAndQuadrantSnap)
{
    PlinthMacroPlacement p;
    p.visible = QRectF(0, 0, 600, 400);
    p.frame = QRectF(100, 100, 150, 120);
    p.quadrant = 0;
    // Beyond the left edge: 16 inside; beyond the bottom: at the edge; right/top limits.
    EXPECT_EQ(p.constrainWindowFrameOrigin({-50, -40}), QPointF(16, 0));
    EXPECT_EQ(p.constrainWindowFrameOrigin({500, 350}), QPointF(600 - 16 - 150, 400 - 120));
    // Larger than the area: pushed out over the left and bottom edges.
    p.frame = QRectF(0, 0, 700, 500);
    EXPECT_EQ(p.constrainWindowFrameOrigin({20, 20}), QPointF(600 - 16 - 700, 400 - 500));

    // Each quadrant: the offset noted from its corner brings the frame back to the same place,
    // wherever the origin is asked to go.
    p.frame = QRectF(40, 30, 150, 120);
    for (int q = 1; q <= 4; ++q) {
        SCOPED_TRACE(q);
        PlinthMacroPlacement s = p;
        s.quadrant = q;
        s.noteOriginOffsetForQuadrant(q);
        EXPECT_EQ(s.constrainNewOriginToPreferredQuadrant({999, 999}), QPointF(40, 30));
    }
    PlinthMacroPlacement s = p;
    s.noteOriginOffsetForQuadrant(0);
    EXPECT_EQ(s.offset, QSizeF());
}

TEST(PlinthMacroPlacementTest, NearestCornerBecomesTheQuadrant)
{
    struct Row {
        QPointF origin;
        int quadrant;
    };
    // A 100 x 100 frame in a 600 x 400 area.
    const Row rows[] = {
        {{20, 20}, 1}, {{20, 280}, 2}, {{480, 280}, 3}, {{480, 20}, 4},
        {{250, 150}, 3}, // equal gaps: the right-hand and upper corner
    };
    for (const Row& row : rows) {
        PlinthMacroPlacement p;
        p.visible = QRectF(0, 0, 600, 400);
        p.frame = QRectF(row.origin, QSizeF(100, 100));
        EXPECT_EQ(p.calculatePreferredQuadrant(), row.quadrant) << row.origin.x() << "," << row.origin.y();
    }
}

TEST(PlinthMacroPlacementTest, ResizeLimitsKeepTheFixedEdge)
{
    PlinthMacroPlacement p;
    p.visible = QRectF(0, 0, 600, 400);
    // Lower-left corner pulled past the minimum: the upper-right corner (x + w, y + h) stays.
    const QRectF small = p.constrainWindowFrame(QRectF(200, 220, 40, 50), kResizeBottomLeft);
    expectRect(small, QRectF(180, 192, 60, 78), "minimum");
    EXPECT_DOUBLE_EQ(small.x() + small.width(), 240);
    EXPECT_DOUBLE_EQ(small.y() + small.height(), 270);
    // Right edge pulled past half the visible width (less 32): stops there, the left edge stays.
    expectRect(p.constrainWindowFrame(QRectF(100, 100, 400, 100), kResizeRight), QRectF(100, 100, 284, 100), "half width");
    // Left edge pulled past half: the right edge stays; past the margin it stops 16 in.
    expectRect(p.constrainWindowFrame(QRectF(0, 100, 400, 100), kResizeLeft), QRectF(116, 100, 284, 100), "half from the left");
    expectRect(p.constrainWindowFrame(QRectF(5, 100, 200, 100), kResizeTopLeft), QRectF(16, 100, 189, 100), "left margin");
    // Top pulled past half the height; bottom pulled below the area.
    expectRect(p.constrainWindowFrame(QRectF(100, 100, 100, 300), kResizeTop), QRectF(100, 100, 100, 200), "half height");
    expectRect(p.constrainWindowFrame(QRectF(100, -30, 100, 150), kResizeBottom), QRectF(100, 0, 100, 120), "bottom edge");
    expectRect(p.constrainWindowFrame(QRectF(1, 2, 3, 4), 9), QRectF(1, 2, 3, 4), "unknown type");
    // A refit at an unchanged area narrows the width once (the 32-point allowance).
    p.frame = QRectF(16, 0, 200, 133);
    const QSizeF refit = p.refittedSize(QSizeF(200 / 600.0, 133 / 400.0));
    EXPECT_DOUBLE_EQ(refit.width(), std::floor(568 * (200 / 600.0)));
    EXPECT_DOUBLE_EQ(refit.height(), 133);
}

// ---- The overview over a scripted source ----

class PlinthMacroWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        source.host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(source.host.get()));
    }
    ScriptedSource source;
};

TEST_F(PlinthMacroWindowTest, ShownInTheLowerLeftCornerAndForcedInvisibility)
{
    ForcedCounter forced;
    auto* window = new PlinthMacroViewWindow(&source, true);
    // A third of the host, 16 in from the left edge, on the bottom edge.
    EXPECT_EQ(window->baseFrame(), QRectF(16, 0, 200, 133));
    EXPECT_EQ(window->geometry(), QRect(16, 400 - 133, 200, 133));
    EXPECT_TRUE(window->isOverviewVisible());
    EXPECT_EQ(window->frameView()->preferredQuadrant(), 1);

    window->setForcedInvisibility(false);
    EXPECT_EQ(forced.count, 0) << "no change, no notification";
    window->setForcedInvisibility(true);
    EXPECT_EQ(forced.count, 1);
    EXPECT_FALSE(window->isOverviewVisible());
    EXPECT_TRUE(window->prefersToBeVisible());
    window->setForcedInvisibility(false);
    EXPECT_EQ(forced.count, 2);
    EXPECT_TRUE(window->isOverviewVisible());
    // Hidden by the owner: clearing the forced invisibility keeps it hidden.
    window->setOverviewVisible(false);
    window->setForcedInvisibility(true);
    window->setForcedInvisibility(false);
    EXPECT_FALSE(window->isOverviewVisible());
    // Without update: the state and the notification change, the screen does not.
    window->setOverviewVisible(true);
    window->setForcedInvisibility(true, false);
    EXPECT_EQ(forced.count, 5);
    EXPECT_TRUE(window->isOverviewVisible());
    delete window;
}

TEST_F(PlinthMacroWindowTest, FollowsTheHostAreaAndHidesWhileTooSmall)
{
    ForcedCounter forced;
    auto* window = new PlinthMacroViewWindow(&source, QRectF(16, 0, 180, 120), true);
    window->frameView()->noteSelfToSourceRatio();
    // The area doubles: the overview grows in proportion (less the width allowance) and stays in
    // the lower-left corner.
    source.host->resize(1200, 800);
    EXPECT_EQ(window->baseFrame(), QRectF(16, 0, std::floor(1168 * 0.3), 240));
    EXPECT_TRUE(window->isOverviewVisible());
    // Too small: hidden and forced; the notification says so.
    source.host->resize(200, 150);
    EXPECT_TRUE(window->hasForcedInvisibility());
    EXPECT_FALSE(window->isOverviewVisible());
    EXPECT_EQ(forced.count, 1);
    // Growing back to at least twice its last size (plus 32 wide) shows it again.
    source.host->resize(1200, 800);
    EXPECT_FALSE(window->hasForcedInvisibility());
    EXPECT_TRUE(window->isOverviewVisible());
    EXPECT_EQ(forced.count, 2);
    delete window;
}

TEST_F(PlinthMacroWindowTest, HiddenWhileTheSourceMovesToAnotherWindow)
{
    auto* window = new PlinthMacroViewWindow(&source, QRectF(16, 0, 180, 120), true);
    window->frameView()->noteSelfToSourceRatio();
    auto& center = Platform::NotificationCenter::defaultCenter();
    const PlinthMacroSourceView* object = &source;
    center.postNotification(PlinthMacroViewSourceWillMoveToWindowNotification, object);
    EXPECT_TRUE(window->hasForcedInvisibility());
    EXPECT_FALSE(window->isOverviewVisible());
    // Another source's move means nothing to this overview.
    ScriptedSource other;
    center.postNotification(PlinthMacroViewSourceDidMoveToWindowNotification, static_cast<PlinthMacroSourceView*>(&other));
    EXPECT_TRUE(window->hasForcedInvisibility());
    // After the move: no longer forced, still hidden, refitted in a later turn; the owner shows it.
    center.postNotification(PlinthMacroViewSourceDidMoveToWindowNotification, object);
    EXPECT_FALSE(window->hasForcedInvisibility());
    EXPECT_FALSE(window->isOverviewVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(window->baseFrame(), QRectF(16, 0, std::floor(568 * 0.3), 120));
    window->setOverviewVisible(true);
    EXPECT_TRUE(window->isOverviewVisible());
    delete window;
}

TEST_F(PlinthMacroWindowTest, RedrawRequestsOfTheSourceWhileItDrawsAreIgnored)
{
    auto* window = new PlinthMacroViewWindow(&source, QRectF(16, 0, 180, 120), true);
    PlinthMacroContentView* content = window->frameView()->contentView()->contentView();
    // A redraw asked for is a posted update request: delivering the posted events draws it at once.
    const auto drawPending = [] {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    };
    drawPending();
    // A source that asks to be redrawn while it draws (tiles measuring their labels do) would keep
    // the overview drawing for ever.
    source.onDraw = [window] { window->setNeedsDisplaySourceRect(QRectF(0, 0, 1200, 800)); };
    source.draws = 0;
    content->repaint();
    ASSERT_EQ(source.draws, 1);
    drawPending();
    EXPECT_EQ(source.draws, 1);
    // Outside the drawing, a request is a redraw of its area.
    source.onDraw = nullptr;
    window->setNeedsDisplaySourceRect(QRectF(0, 0, 100, 100));
    EXPECT_TRUE(QTest::qWaitFor([&] { return source.draws == 2; }, 20000)) << source.draws;
    drawPending();
    EXPECT_EQ(source.draws, 2);
    delete window;
}

TEST_F(PlinthMacroWindowTest, MovedByItsTitlebarSticksToTheNearestCorner)
{
    auto* window = new PlinthMacroViewWindow(&source, QRectF(16, 0, 180, 120), true);
    PlinthMacroView* frame = window->frameView();
    frame->noteSelfToSourceRatio();
    // The pointer enters the upper strip: a title bar at the top; dragged up and right.
    frame->mouseEnteredAt({90, 5});
    ASSERT_EQ(frame->titlebarState(), 1u);
    const QPoint start = frame->mapToGlobal(QPoint(90, 5));
    sendMouseAt(frame, QEvent::MouseButtonPress, start, Qt::LeftButton);
    EXPECT_EQ(frame->preferredQuadrant(), 0);
    sendMouseAt(frame, QEvent::MouseMove, start + QPoint(410, -305), Qt::LeftButton);
    sendMouseAt(frame, QEvent::MouseButtonRelease, start + QPoint(410, -305), Qt::NoButton);
    // Stopped by the right margin and the top edge; the upper-right corner is the new quadrant.
    EXPECT_EQ(window->baseFrame(), QRectF(600 - 16 - 180, 400 - 120, 180, 120));
    EXPECT_EQ(frame->preferredQuadrant(), 3);
    // The host grows: the overview keeps to the upper-right corner at its offset.
    source.host->resize(900, 600);
    const QRectF after = window->baseFrame();
    EXPECT_DOUBLE_EQ(after.x() + after.width(), 900 - 16);
    EXPECT_DOUBLE_EQ(after.y() + after.height(), 600);
    EXPECT_LT(after.width(), 900 / 2.0);
    delete window;
}

TEST_F(PlinthMacroWindowTest, ResizedByItsGripWithinHalfTheArea)
{
    auto* window = new PlinthMacroViewWindow(&source, QRectF(16, 0, 180, 120), true);
    PlinthMacroView* frame = window->frameView();
    // Entered through the lower strip: the bar at the bottom; the grip faces the source's middle
    // (right), so it resizes the bottom-right corner.
    frame->mouseEnteredAt({90, 115});
    ASSERT_EQ(frame->titlebarState(), 2u);
    EXPECT_EQ(frame->resizeIndicatorLocation(), 2);
    bool inGrip = false;
    const QPointF grip = frame->rightResizeArea().center();
    EXPECT_EQ(frame->resizeTypeForPoint(grip, &inGrip), unsigned(kResizeBottomRight));
    EXPECT_TRUE(inGrip);
    EXPECT_EQ(frame->resizeTypeForPoint({1, 15}, &inGrip), unsigned(kResizeTopLeft));
    EXPECT_FALSE(inGrip);
    // Dragged far up-left: the minimum size wins; far down-right: half the width, the top fixed.
    const QPoint start = frame->mapToGlobal(grip.toPoint());
    sendMouseAt(frame, QEvent::MouseButtonPress, start, Qt::LeftButton);
    sendMouseAt(frame, QEvent::MouseMove, start + QPoint(-300, -300), Qt::LeftButton);
    EXPECT_EQ(window->baseFrame(), QRectF(16, 42, 60, 78)) << "the top edge stays";
    sendMouseAt(frame, QEvent::MouseMove, start + QPoint(400, 20), Qt::LeftButton);
    sendMouseAt(frame, QEvent::MouseButtonRelease, start + QPoint(400, 20), Qt::NoButton);
    EXPECT_EQ(window->baseFrame(), QRectF(16, 0, (600 - 32) / 2.0, 120));
    // The close button shows on the wide bar, and closes the overview.
    ASSERT_NE(frame->closeButton(), nullptr);
    EXPECT_TRUE(frame->closeButton()->isVisibleTo(frame));
    frame->closeButton()->click();
    EXPECT_FALSE(window->isOverviewVisible());
    EXPECT_FALSE(window->prefersToBeVisible());
    delete window;
}

TEST_F(PlinthMacroWindowTest, TitlebarComesAndGoesWithThePointer)
{
    auto* window = new PlinthMacroViewWindow(&source, QRectF(16, 0, 180, 120), true);
    PlinthMacroView* frame = window->frameView();
    // Main area 16..104: its middle (44 below its top) chooses the bottom, above it the top.
    frame->mouseEnteredAt({50, 16 + 44});
    EXPECT_EQ(frame->titlebarState(), 2u);
    frame->mouseExitedAt({50, 60});
    EXPECT_EQ(frame->titlebarState(), 2u) << "inside the bounds: not an exit";
    frame->mouseExitedAt({50, 200});
    EXPECT_EQ(frame->titlebarState(), 0u);
    frame->mouseEnteredAt({50, 16 + 43});
    EXPECT_EQ(frame->titlebarState(), 1u);
    // Entering through the lower strip while the bar is at the top keeps it there.
    frame->mouseEnteredAt({50, 110});
    EXPECT_EQ(frame->titlebarState(), 1u);
    // Edge cursors over the border, the arrow over the bar.
    frame->mouseMovedAt({50, 105});
    EXPECT_EQ(frame->currentCursorNumber(), -1);
    // Narrow bars have no close button: at 48 wide none, at 49 one.
    window->setBaseFrame(QRectF(16, 0, 48, 120));
    frame->adjustCloseButtonLocation();
    EXPECT_TRUE(!frame->closeButton() || !frame->closeButton()->isVisibleTo(frame));
    window->setBaseFrame(QRectF(16, 0, 49, 120));
    frame->adjustCloseButtonLocation();
    ASSERT_NE(frame->closeButton(), nullptr);
    EXPECT_EQ(frame->closeButton()->geometry(), QRect(18, 3, 13, 13));
    delete window;
}

TEST_F(PlinthMacroWindowTest, ContentNavigation)
{
    // 2:1 source in a 176 x 88 backdrop (180 x 120 frame): the content fills it, 0.1466 px a unit.
    source.sourceBounds = QRectF(0, 0, 1200, 600);
    auto* window = new PlinthMacroViewWindow(&source, QRectF(16, 0, 180, 120), true);
    PlinthMacroContentView* content = window->frameView()->contentView()->contentView();
    ASSERT_EQ(content->geometry(), QRect(0, 0, 176, 88));
    const QTransform t = content->sourceToWidget();
    auto at = [&](QPointF sourcePoint) { return t.map(sourcePoint); };

    // A drag inside the frame scrolls the source by the scaled amount.
    source.visible = QRectF(100, 100, 300, 200);
    sendMouse(content, QEvent::MouseButtonPress, at({250, 200}), Qt::LeftButton);
    sendMouse(content, QEvent::MouseMove, at({250, 200}) + QPointF(22, 0), Qt::LeftButton);
    sendMouse(content, QEvent::MouseButtonRelease, at({250, 200}) + QPointF(22, 0), Qt::NoButton);
    EXPECT_NEAR(source.visible.x(), 100 + 22 * 1200.0 / 176, 1e-6);
    EXPECT_NEAR(source.visible.y(), 100, 1e-6);
    // Dragged past the far edge, it stops there.
    sendMouse(content, QEvent::MouseButtonPress, at(source.visible.center()), Qt::LeftButton);
    sendMouse(content, QEvent::MouseMove, at(source.visible.center()) + QPointF(170, 0), Qt::LeftButton);
    sendMouse(content, QEvent::MouseButtonRelease, at(source.visible.center()) + QPointF(170, 0), Qt::NoButton);
    EXPECT_NEAR(source.visible.x(), 1200 - 300, 1e-6);

    // A click beside the frame centres the source there (kept inside).
    source.visible = QRectF(0, 0, 300, 200);
    sendMouse(content, QEvent::MouseButtonPress, at({700, 300}), Qt::LeftButton);
    sendMouse(content, QEvent::MouseButtonRelease, at({700, 300}), Qt::NoButton);
    EXPECT_NEAR(source.visible.center().x(), 700, 1e-6);
    EXPECT_NEAR(source.visible.center().y(), 300, 1e-6);
    sendMouse(content, QEvent::MouseButtonPress, at({1190, 590}), Qt::LeftButton);
    sendMouse(content, QEvent::MouseButtonRelease, at({1190, 590}), Qt::NoButton);
    EXPECT_EQ(source.visible, QRectF(900, 400, 300, 200));

    // A corner drag ends in the source showing the drawn rectangle; the source is unchanged meanwhile.
    source.visible = QRectF(300, 200, 300, 200);
    source.requested.clear();
    const QPointF corner = at({600, 200}); // bottom-right on the screen (y up)
    EXPECT_EQ(resizeTypeForBounds(content->boundsRectForResizeCursors(), QPointF(600, 200),
                                  content->hitZoneThicknessForResizeCursors(), false),
              unsigned(kResizeBottomRight));
    sendMouse(content, QEvent::MouseButtonPress, corner, Qt::LeftButton);
    sendMouse(content, QEvent::MouseMove, at({900, 100}), Qt::LeftButton);
    EXPECT_TRUE(content->isDrawingInterimVisibleRect());
    EXPECT_TRUE(source.requested.empty());
    sendMouse(content, QEvent::MouseButtonRelease, at({900, 100}), Qt::NoButton);
    ASSERT_EQ(source.requested.size(), 1u);
    const QRectF drawn = source.requested.back();
    EXPECT_NEAR(drawn.x(), 300, 1e-6);
    EXPECT_NEAR(drawn.y(), 100, 1e-6);
    EXPECT_NEAR(drawn.width(), 600, 1e-6);
    EXPECT_NEAR(drawn.height(), 300, 1e-6);
    EXPECT_FALSE(content->isDrawingInterimVisibleRect());

    // Ctrl-drag draws a new rectangle; ten units or less changes nothing.
    source.requested.clear();
    sendMouse(content, QEvent::MouseButtonPress, at({100, 500}), Qt::LeftButton, Qt::ControlModifier);
    sendMouse(content, QEvent::MouseMove, at({108, 490}), Qt::LeftButton, Qt::ControlModifier);
    sendMouse(content, QEvent::MouseButtonRelease, at({108, 490}), Qt::NoButton, Qt::ControlModifier);
    EXPECT_TRUE(source.requested.empty());
    sendMouse(content, QEvent::MouseButtonPress, at({100, 500}), Qt::LeftButton, Qt::ControlModifier);
    sendMouse(content, QEvent::MouseMove, at({500, 250}), Qt::LeftButton, Qt::ControlModifier);
    sendMouse(content, QEvent::MouseButtonRelease, at({500, 250}), Qt::NoButton, Qt::ControlModifier);
    ASSERT_EQ(source.requested.size(), 1u);
    EXPECT_NEAR(source.requested.back().x(), 100, 1e-6);
    EXPECT_NEAR(source.requested.back().y(), 250, 1e-6);
    EXPECT_NEAR(source.requested.back().width(), 400, 1e-6);
    EXPECT_NEAR(source.requested.back().height(), 250, 1e-6);

    // Cursors over the frame, its corners and beside it.
    source.visible = QRectF(300, 200, 300, 200);
    content->mouseMovedAt({450, 300});
    EXPECT_EQ(content->currentCursorNumber(), int(kCursorOverFrame));
    content->mouseMovedAt({300, 400});
    EXPECT_EQ(content->currentCursorNumber(), int(kCursorResizeFalling));
    content->mouseMovedAt({600, 400});
    EXPECT_EQ(content->currentCursorNumber(), int(kCursorResizeRising));
    content->mouseMovedAt({1000, 550});
    EXPECT_EQ(content->currentCursorNumber(), int(kCursorOutside));
    delete window;
}

// ---- The theme's sliced images and cursors ----

TEST(KestraneThemeSlicesTest, AtomsSelectSlicesOfTheirSheets)
{
    struct Row {
        uint32_t atom;
        int index;
        int slice;
    };
    const Row rows[] = {
        {0x100C1200, 0, 0}, {0x200C1200, 0, 1}, {0x400C1200, 0, 2}, {0x500C1200, 0, 3}, {0x600C1200, 0, 4},
        {0x800C1200, 0, 5}, {0x10161200, 0, 0}, {0x10161200, 3, 3}, {0x10161200, 4, -1}, {0x10111200, 0, 0},
        {0x10041200, 0, 0}, {0x100C12C0, 0, 0}, // bits 6 and 7 do not count
        {0x10991200, 0, -1},                    // not in the table
        {0x000C1200, 0, -1},                    // no part nibble
    };
    for (const Row& row : rows)
        EXPECT_EQ(KestraneTheme::sliceNumberForAtom(row.atom, row.index), row.slice) << std::hex << row.atom << " " << row.index;
    EXPECT_EQ(KestraneTheme::slicedImage(0x100C1200, 0).size(), QSize(7, 16));
    EXPECT_EQ(KestraneTheme::slicedImage(0x800C1200, 0).size(), QSize(7, 16));
    EXPECT_EQ(KestraneTheme::slicedImage(0x10161200, 2).size(), QSize(9, 9));
    EXPECT_EQ(KestraneTheme::slicedImage(0x10111200, 0).size(), QSize(13, 13));
    EXPECT_FALSE(KestraneTheme::slicedImage(0x10041200, 0).isNull());
    EXPECT_TRUE(KestraneTheme::slicedImage(0x10991200, 0).isNull());
    // The top and bottom bars differ (their rounded corners), and so do the four grips.
    EXPECT_NE(KestraneTheme::slicedImage(0x100C1200, 0).toImage(), KestraneTheme::slicedImage(0x500C1200, 0).toImage());
    EXPECT_NE(KestraneTheme::slicedImage(0x10161200, 0).toImage(), KestraneTheme::slicedImage(0x10161200, 1).toImage());
    for (int id : KestraneTheme::kOverviewCursors)
        EXPECT_EQ(KestraneTheme::cursor(id).shape(), Qt::BitmapCursor) << id;
}
