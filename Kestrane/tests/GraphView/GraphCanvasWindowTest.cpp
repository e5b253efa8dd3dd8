// The graph canvas in a window: thirty tiles of a project with their connections, fitted, zoomed
// with the knob ends and scrolled by dragging the scroll bars' knobs with the mouse, autoscrolled by
// a tracking loop while the pointer is held outside, with every invalidation reported. Saves
// test-output/graph-canvas-fit.png and graph-canvas-zoomed.png.
#include "GraphCanvasTestSupport.h"

#include <QTest>

#include <cmath>

using namespace graph_test;

namespace {

class GraphCanvasWindowTest : public GraphCanvasFixture {
protected:
    GraphCanvasWindowTest() : GraphCanvasFixture({720, 520}) {}
    QImage shot(const QString& name)
    {
        module->drawn.clear();
        canvas->update();
        EXPECT_TRUE(waitFor([this] { return !module->drawn.empty(); }));
        const QImage image = scroll->grab().toImage();
        EXPECT_TRUE(image.save(outputPath(name)));
        return image;
    }
};

class HoldTarget : public QAVTrackingTarget {
public:
    int steps = 0;
    bool continueTracking(QAVTrackingLoop&) override
    {
        ++steps;
        return true;
    }
};

} // namespace

TEST_F(GraphCanvasWindowTest, ThirtyTilesZoomScrollAndAutoscroll)
{
    const auto oids = makeManyGraphObjects(*project, p, 30);
    ASSERT_EQ(oids.size(), 30u);
    DVDGraphView::TileList tiles;
    for (size_t i = 0; i < oids.size(); ++i) {
        auto tile = module->make(oids[i], QPointF(double(i % 6) * 220, -double(i / 6) * 170));
        ASSERT_NE(tile, nullptr) << i;
        tiles.push_back(tile);
    }
    canvas->setItems(tiles);
    canvas->setConnectionDisplayMode(2);
    canvas->setConnectionMask(0x7);
    module->updateAllConnections();
    canvas->selectItem(tiles[7].get(), false);

    // Fitted: everything shows, at a scale below 1.
    canvas->zoomToFit();
    const double fitted = canvas->zoomValue();
    EXPECT_LT(fitted, 0.6);
    EXPECT_TRUE(canvas->visibleRect().adjusted(-1, -1, 1, 1).contains(canvas->contentBounds()));
    const QImage fit = shot(QStringLiteral("graph-canvas-fit.png"));
    // Every tile's body shows where the transform puts it.
    const QColor background = canvas->backgroundColor();
    const QPoint viewportOrigin = canvas->mapTo(scroll.get(), QPoint(0, 0));
    for (const auto& tile : tiles) {
        const QPoint at = canvas->canvasToWidget().map(tile->hitRectForPart(QAVGraphTile::kBody).center()).toPoint();
        EXPECT_NE(fit.pixelColor(at + viewportOrigin), background) << tile->title().toStdString();
    }

    // Zoomed in with the mouse on the horizontal knob's right end: the left edge stays.
    QAVZoomScroller* h = scroll->horizontalZoomScroller();
    const QRectF before = canvas->visibleRect();
    QPoint end = h->rectForPart(QAVZoomScroller::kTrailingKnobEnd).center();
    QTest::mousePress(h, Qt::LeftButton, {}, end);
    ASSERT_TRUE(h->isTrackingZoom());
    for (int dx = 40; dx <= 280; dx += 40)
        QTest::mouseMove(h, end - QPoint(dx, 0));
    QTest::mouseRelease(h, Qt::LeftButton, {}, end - QPoint(280, 0));
    EXPECT_FALSE(h->isTrackingZoom());
    const double zoomed = canvas->zoomValue();
    EXPECT_GT(zoomed, fitted * 1.5);
    EXPECT_NEAR(canvas->visibleRect().left(), before.left(), 1.0 / zoomed);

    // Scrolled by dragging the vertical knob's middle down: the view moves down the canvas.
    QAVZoomScroller* v = scroll->verticalZoomScroller();
    const QRectF high = canvas->visibleRect();
    const QPoint knob = v->rectForPart(QAVZoomScroller::kKnob).center();
    ASSERT_EQ(v->testPart(knob), int(QAVZoomScroller::kKnob));
    QTest::mousePress(v, Qt::LeftButton, {}, knob);
    QTest::mouseMove(v, knob + QPoint(0, 30));
    QTest::mouseRelease(v, Qt::LeftButton, {}, knob + QPoint(0, 30));
    EXPECT_LT(canvas->visibleRect().y(), high.y() - 1);
    EXPECT_NEAR(canvas->zoomValue(), zoomed, 1e-9);

    // Invalidations reach the delegate as they are made, and drawing passes are reported.
    module->clearRecords();
    canvas->moveItemToLocation(tiles[0].get(), tiles[0]->location() + QPointF(10, 0));
    EXPECT_FALSE(module->invalidated.empty());
    EXPECT_EQ(module->moves.size(), 1u);
    const QImage zoomedShot = shot(QStringLiteral("graph-canvas-zoomed.png"));
    EXPECT_FALSE(zoomedShot.isNull());

    // Autoscroll: pressed inside, held beyond the right edge; the view moves right, ten times a
    // second, until the pointer comes back.
    HoldTarget target;
    QAVTrackingLoop loop(canvas, nullptr);
    loop.setTarget(&target);
    loop.setAutoscrollsView(true);
    const QPoint inside(canvas->width() / 2, canvas->height() / 2);
    QTest::mousePress(canvas, Qt::LeftButton, {}, inside);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(inside), canvas->mapToGlobal(QPointF(inside)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    ASSERT_TRUE(loop.trackWithEvent(press));
    const double startX = canvas->visibleRect().x();
    QTest::mouseMove(canvas, QPoint(canvas->width() + 40, inside.y()));
    EXPECT_TRUE(loop.isAutoscrolling());
    ASSERT_TRUE(waitFor([&] { return canvas->visibleRect().x() > startX + 100; }));
    EXPECT_GE(target.steps, 3);
    QTest::mouseMove(canvas, inside);
    EXPECT_FALSE(loop.isAutoscrolling());
    const double stoppedX = canvas->visibleRect().x();
    QTest::qWait(250);
    EXPECT_EQ(canvas->visibleRect().x(), stoppedX);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, inside);
    EXPECT_FALSE(loop.isTracking());
    EXPECT_TRUE(loop.lastResult());
}
