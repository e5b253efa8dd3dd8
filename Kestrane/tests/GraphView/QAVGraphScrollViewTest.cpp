// The zoom scrollers: where a dragged knob end puts the knob (one end or both, the minimum length,
// the slot's ends), the slowed movement with Option, and the scroll view zooming about its anchor
// when a knob end is dragged with the mouse.
#include "GraphCanvasTestSupport.h"

#include <QScrollBar>
#include <QTest>

#include <cmath>

using namespace graph_test;

namespace {

using Knob = QAVZoomScroller::KnobGeometry;
constexpr int kLeading = QAVZoomScroller::kLeadingKnobEnd;
constexpr int kTrailing = QAVZoomScroller::kTrailingKnobEnd;

void sendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button, held, modifiers);
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace

TEST(QAVZoomScrollerTest, KnobEndDragPlacesTheKnob)
{
    // Slot 0-300, knob 100-200, no knob under 48.
    const Knob g{0, 300, 100, 100, 48};
    struct Row {
        int part;
        bool oneEnded;
        double applied;
        double start, length;
    } rows[] = {
        // The trailing end alone: longer, shorter, the minimum, the slot's end.
        {kTrailing, true, 50, 100, 150},
        {kTrailing, true, -30, 100, 70},
        {kTrailing, true, -80, 100, 48},
        {kTrailing, true, 150, 100, 200},
        // The leading end alone: the far end stays.
        {kLeading, true, 30, 130, 70},
        {kLeading, true, 80, 152, 48},
        {kLeading, true, -150, 0, 200},
        // Both ends, symmetrically (other scroll views).
        {kLeading, false, 20, 120, 60},
        {kLeading, false, 40, 126, 48},
        {kLeading, false, -60, 40, 220},
        {kTrailing, false, 20, 80, 140},
        {kTrailing, false, -40, 126, 48},
        {kTrailing, false, 120, 0, 300},
    };
    for (const Row& row : rows) {
        const auto place = QAVZoomScroller::knobForDrag(g, row.part, row.applied, row.oneEnded);
        EXPECT_DOUBLE_EQ(place.start, row.start) << row.part << " " << row.oneEnded << " " << row.applied;
        EXPECT_DOUBLE_EQ(place.length, row.length) << row.part << " " << row.oneEnded << " " << row.applied;
    }
    // A knob already at the slot's start cannot pass it: what would go past is cut off.
    const auto atStart = QAVZoomScroller::knobForDrag({0, 300, 0, 100, 48}, kTrailing, 120, false);
    EXPECT_DOUBLE_EQ(atStart.start, 0);
    EXPECT_DOUBLE_EQ(atStart.length, 220);
}

TEST(QAVZoomScrollerTest, OptionSlowsTheDrag)
{
    struct Row {
        double delta, previousDelta, previousApplied;
        bool slow;
        double applied;
    } rows[] = {
        {10, 0, 0, false, 10}, {10, 0, 0, true, 5},    {11, 10, 5, true, 5},  {13, 10, 5, true, 7},
        {6, 10, 5, true, 3},   {-1, 0, 0, true, -0.0}, {-3, 0, 0, true, -2},
    };
    for (const Row& row : rows)
        EXPECT_EQ(QAVZoomScroller::appliedDelta(row.delta, row.previousDelta, row.previousApplied, row.slow),
                  row.applied)
            << row.delta << " after " << row.previousDelta;
}

class QAVGraphScrollViewTest : public GraphCanvasFixture {
protected:
    QAVGraphScrollViewTest() : GraphCanvasFixture({600, 450}) {}
    void SetUp() override
    {
        GraphCanvasFixture::SetUp();
        const auto oids = makeManyGraphObjects(*project, p, 12);
        for (size_t i = 0; i < oids.size(); ++i)
            module->add(oids[i], QPointF(double(i % 4) * 260, -double(i / 4) * 180));
        canvas->zoomToFit();
    }
    // Drags a knob end by `by` pixels along the scroller.
    void dragKnobEnd(QAVZoomScroller* scroller, int part, int by, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPoint from = scroller->rectForPart(part).center();
        const QPoint step = scroller->isHorizontal() ? QPoint(by / 2, 0) : QPoint(0, by / 2);
        const QPoint to = scroller->isHorizontal() ? from + QPoint(by, 0) : from + QPoint(0, by);
        ASSERT_EQ(scroller->testPart(from), part);
        sendMouse(scroller, QEvent::MouseButtonPress, from, modifiers);
        EXPECT_TRUE(scroller->isTrackingZoom());
        sendMouse(scroller, QEvent::MouseMove, from + step, modifiers);
        sendMouse(scroller, QEvent::MouseMove, to, modifiers);
        sendMouse(scroller, QEvent::MouseButtonRelease, to, modifiers);
        EXPECT_FALSE(scroller->isTrackingZoom());
    }
};

// Shortening the knob from its right end zooms in with the left edge fixed; from its left end,
// the right edge stays. The visible area keeps its aspect, and the knob follows the zoom.
TEST_F(QAVGraphScrollViewTest, KnobEndDragZoomsAboutTheAnchor)
{
    QAVZoomScroller* h = scroll->horizontalZoomScroller();
    const double fitted = canvas->zoomValue();
    ASSERT_LT(fitted, 1.0);
    const QRectF before = canvas->visibleRect();
    const double aspect = before.height() / before.width();
    const double knobBefore = h->knobProportion();
    dragKnobEnd(h, kTrailing, -80);
    const QRectF after = canvas->visibleRect();
    EXPECT_GT(canvas->zoomValue(), fitted);
    EXPECT_NEAR(after.left(), before.left(), 1.0 / canvas->zoomValue());
    EXPECT_NEAR(after.height() / after.width(), aspect, 1e-6);
    EXPECT_LT(h->knobProportion(), knobBefore);
    EXPECT_EQ(canvas->proposedContentBounds(), QRectF());

    const double zoomed = canvas->zoomValue();
    const QRectF middle = canvas->visibleRect();
    dragKnobEnd(h, kLeading, 30);
    EXPECT_GT(canvas->zoomValue(), zoomed);
    EXPECT_NEAR(canvas->visibleRect().right(), middle.right(), 2.0 / canvas->zoomValue());

    // Shortening the vertical knob from its bottom end keeps the top edge (the largest y).
    QAVZoomScroller* v = scroll->verticalZoomScroller();
    const QRectF high = canvas->visibleRect();
    const double z = canvas->zoomValue();
    dragKnobEnd(v, kTrailing, -30);
    EXPECT_GT(canvas->zoomValue(), z);
    EXPECT_NEAR(canvas->visibleRect().bottom(), high.bottom(), 2.0 / canvas->zoomValue());
}

// The knob cannot get shorter than zoom 1.0 allows: a long drag inwards stops at 1.0.
TEST_F(QAVGraphScrollViewTest, KnobEndDragStopsAtFullSize)
{
    QAVZoomScroller* h = scroll->horizontalZoomScroller();
    EXPECT_NEAR(h->minimumKnobProportion(), canvas->clipSize().width() / canvas->bounds().width(), 1e-9);
    dragKnobEnd(h, kTrailing, -2000);
    EXPECT_LE(canvas->zoomValue(), 1.0);
    EXPECT_GT(canvas->zoomValue(), 0.5);
}

// Scrolling with the bar moves the visible area by the bar's pixels over the scale, and copies what
// stays visible; the bars stay usable when everything shows.
TEST_F(QAVGraphScrollViewTest, ScrollBarsMoveTheVisibleArea)
{
    canvas->setZoomValue(1.0);
    QScrollBar* h = scroll->horizontalScrollBar();
    QScrollBar* v = scroll->verticalScrollBar();
    ASSERT_GT(h->maximum(), 40);
    ASSERT_GT(v->maximum(), 10);
    const QRectF before = canvas->visibleRect();
    h->setValue(h->value() + 40);
    EXPECT_NEAR(canvas->visibleRect().x(), before.x() + 40, 1e-6);
    EXPECT_EQ(canvas->visibleRect().y(), before.y()); // scrolling across leaves the height alone
    // Down the bar is down the canvas (y grows upward).
    const int target = v->value() == v->maximum() ? 0 : v->maximum();
    const int down = target - v->value();
    v->setValue(target);
    EXPECT_NEAR(canvas->visibleRect().y(), before.y() - down, 1e-6);
    canvas->zoomToFit();
    EXPECT_TRUE(h->isEnabled());
    EXPECT_TRUE(v->isEnabled());
}
