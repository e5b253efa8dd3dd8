// The graph overview over a real graph canvas in a window: thirty tiles, the overview shown in the
// lower-left corner, its frame dragged with the mouse (the graph scrolls), a new rectangle drawn with
// Ctrl held (the graph zooms to it), the window resized (the overview follows). Saves
// test-output/graph-overview-shown.png, graph-overview-dragged.png, graph-overview-zoomed.png and
// graph-overview-resized.png.
#include "GraphCanvasTestSupport.h"

#include "GraphView/PlinthMacroView.h"

#include <QTest>

#include <cmath>

using namespace graph_test;

namespace {

// The module's part in the overview: every invalidation of the canvas reaches the overview.
class OverviewModule : public CanvasModule {
public:
    using CanvasModule::CanvasModule;
    void graphViewNeedsDisplayInRect(const QRectF& rect) override
    {
        CanvasModule::graphViewNeedsDisplayInRect(rect);
        if (overview)
            overview->setNeedsDisplaySourceRect(rect);
    }
    PlinthMacroViewWindow* overview = nullptr;
};

class GraphOverviewWindowTest : public GraphCanvasFixture {
protected:
    GraphOverviewWindowTest() : GraphCanvasFixture({720, 520}) {}
    // The picture once the posted work (layouts, the overview's refit) is done; grab() draws it all.
    QImage shot(const QString& name)
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        const QImage image = scroll->grab().toImage();
        EXPECT_TRUE(image.save(outputPath(name)));
        return image;
    }
    // Pixels of the visible-area frame's red in the picture, inside rect.
    static int redPixels(const QImage& image, const QRect& rect)
    {
        int n = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                n += c.red() > 180 && c.green() < 40 && c.blue() < 40;
            }
        return n;
    }
};

} // namespace

TEST_F(GraphOverviewWindowTest, FollowsTheGraphAndNavigatesIt)
{
    const auto oids = makeManyGraphObjects(*project, p, 30);
    DVDGraphView::TileList tiles;
    for (size_t i = 0; i < oids.size(); ++i) {
        auto tile = module->make(oids[i], QPointF(double(i % 6) * 220, -double(i / 6) * 170));
        ASSERT_NE(tile, nullptr) << i;
        tiles.push_back(tile);
    }
    OverviewModule overviewModule(*project, canvas);
    canvas->setItems(tiles);
    canvas->setConnectionDisplayMode(2);
    canvas->setConnectionMask(0x7);
    overviewModule.updateAllConnections();
    canvas->setZoomValue(1.0);
    canvas->scrollToPoint(canvas->contentBounds().topLeft() + QPointF(100, 100));

    auto* overview = new PlinthMacroViewWindow(canvas, true);
    overviewModule.overview = overview;
    PlinthMacroContentView* content = overview->frameView()->contentView()->contentView();
    // A third of the viewport, 16 in from its left edge, on its bottom edge.
    EXPECT_EQ(overview->geometry().bottom(), canvas->height() - 1);
    EXPECT_EQ(overview->geometry().left(), 16);
    EXPECT_EQ(overview->width(), std::lround(canvas->width() / 3.0));
    const QRect overviewInShot(overview->mapTo(scroll.get(), QPoint(0, 0)), overview->size());
    const QImage shown = shot(QStringLiteral("graph-overview-shown.png"));
    EXPECT_GT(redPixels(shown, overviewInShot), 40) << "the visible area is framed";
    EXPECT_EQ(redPixels(shown, QRect(QPoint(0, 0), shown.size())), redPixels(shown, overviewInShot));

    // The frame dragged 20 pixels right and 10 up: the graph scrolls by the scaled amount.
    const QRectF before = canvas->visibleRect();
    const double unitsPerPixel = canvas->bounds().width() / content->width();
    const QPoint inFrame = content->sourceToWidget().map(before.center()).toPoint();
    QTest::mousePress(content, Qt::LeftButton, {}, inFrame);
    QTest::mouseMove(content, inFrame + QPoint(10, -5));
    QTest::mouseMove(content, inFrame + QPoint(20, -10));
    QTest::mouseRelease(content, Qt::LeftButton, {}, inFrame + QPoint(20, -10));
    const QRectF dragged = canvas->visibleRect();
    EXPECT_NEAR(dragged.x() - before.x(), 20 * unitsPerPixel, 2 * unitsPerPixel);
    EXPECT_NEAR(dragged.y() - before.y(), 10 * unitsPerPixel, 2 * unitsPerPixel);
    EXPECT_NEAR(canvas->zoomValue(), 1.0, 1e-9);
    EXPECT_EQ(overview->geometry().left(), 16) << "the overview stays in place while the graph scrolls";
    shot(QStringLiteral("graph-overview-dragged.png"));

    // A rectangle drawn with Ctrl held: the graph shows (and zooms to) about that area.
    const QRectF b = canvas->bounds();
    const QPointF from(b.x() + b.width() * 0.2, b.y() + b.height() * 0.75);
    const QPointF to(b.x() + b.width() * 0.8, b.y() + b.height() * 0.25);
    const QTransform t = content->sourceToWidget();
    QTest::mousePress(content, Qt::LeftButton, Qt::ControlModifier, t.map(from).toPoint());
    QTest::mouseMove(content, t.map((from + to) / 2).toPoint());
    QTest::mouseMove(content, t.map(to).toPoint());
    EXPECT_TRUE(content->isDrawingInterimVisibleRect());
    QTest::mouseRelease(content, Qt::LeftButton, Qt::ControlModifier, t.map(to).toPoint());
    EXPECT_FALSE(content->isDrawingInterimVisibleRect());
    const QRectF wanted = QRectF(from, to).normalized();
    const QRectF zoomed = canvas->visibleRect();
    EXPECT_LT(canvas->zoomValue(), 0.99) << "zoomed out to show the wider rectangle";
    EXPECT_NEAR(zoomed.center().x(), wanted.center().x(), wanted.width() * 0.1);
    EXPECT_NEAR(zoomed.center().y(), wanted.center().y(), wanted.height() * 0.1);
    shot(QStringLiteral("graph-overview-zoomed.png"));

    // The window grows: the overview grows in proportion and keeps to its corner.
    const QSize small = overview->size();
    scroll->resize(1000, 700);
    ASSERT_TRUE(waitFor([&] { return overview->width() > small.width(); }));
    EXPECT_EQ(overview->geometry().bottom(), canvas->height() - 1);
    EXPECT_EQ(overview->geometry().left(), 16);
    EXPECT_LE(overview->width(), canvas->width() / 2);
    // The pointer near the top: the title bar with its close button and, towards the graph's middle,
    // the grip.
    overview->frameView()->mouseEnteredAt({40, 4});
    ASSERT_EQ(overview->frameView()->titlebarState(), 1u);
    ASSERT_NE(overview->frameView()->closeButton(), nullptr);
    EXPECT_FALSE(overview->frameView()->rightResizeArea().isEmpty());
    const QImage titled = shot(QStringLiteral("graph-overview-resized.png"));
    const QPoint barMiddle = overview->mapTo(scroll.get(), QPoint(30, 8));
    EXPECT_NE(titled.pixelColor(barMiddle), shown.pixelColor(0, 0)) << "the bar covers the strip";
    delete overview;
}
