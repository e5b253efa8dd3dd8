// The graph canvas: zoom steps and limits, the grid, where new tiles go, the canvas limits, the
// selection rules, what each change marks for redraw (and that the delegate hears each), tooltips
// per tile, printing's frame and the debug background.
#include "GraphCanvasTestSupport.h"

#include "Glaze/Glaze.h"
#include "Runtime/UserDefaults.h"

#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include <cmath>
#include <functional>

using namespace graph_test;

namespace {

class DVDGraphViewTest : public GraphCanvasFixture {
protected:
    DVDGraphViewTest() : GraphCanvasFixture({520, 420}) {}
    bool waitForDrawing()
    {
        return waitFor([this] { return !module->drawn.empty(); });
    }
    // Adds a tile of oid from the visible area's corner and checks that it stopped at the first place
    // of its cascade where no earlier tile answers, walking the cascade again from its start (the
    // drawing bounds 10 in from the visible corner, y up) with the view's own tile by tile lookup.
    void addFromTheCornerAndCheck(DVDOID oid)
    {
        auto tile = module->make(oid);
        QAVGraphTile* added = tile.get();
        canvas->addItemRelativeTo(tile, nullptr);
        const QPointF placed = added->location();
        ASSERT_EQ(module->moves.back().second, placed);
        const QRectF visible = canvas->constrainRect(canvas->visibleRect());
        const QRectF bounds = added->drawingBounds();
        const QPointF start = QPointF(std::rint(visible.x()) + 10, std::rint(visible.bottom()) - 10) +
                              (placed - QPointF(bounds.left(), bounds.bottom()));
        QPointF point = canvas->constrainLocationForItem(start, added);
        int steps = 0;
        while (point != placed && steps < 2000) {
            ASSERT_NE(canvas->itemAtPoint(point, {added}), nullptr) << "passed a free place, step " << steps;
            point = canvas->constrainLocationForItem(point + QPointF(bounds.width() - 30, -20), added);
            ++steps;
        }
        ASSERT_EQ(point, placed);
        EXPECT_EQ(canvas->itemAtPoint(placed, {added}), nullptr) << "on an earlier tile";
    }
};

bool sameRect(const QRectF& a, const QRectF& b)
{
    return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6 &&
           std::abs(a.width() - b.width()) < 1e-6 && std::abs(a.height() - b.height()) < 1e-6;
}

} // namespace

// The zoom commands step by tenths from the rounded scale, never past 1.0 nor below the minimum.
TEST_F(DVDGraphViewTest, ZoomStepsAndLimits)
{
    module->add(p.mainMenu, {0, 0});
    module->add(p.track, {300, -200});
    ASSERT_DOUBLE_EQ(canvas->minZoomValue(), 0.1);
    enum Op { Set, In, Out };
    struct Row {
        double start;
        Op op;
        double value;
        double expected;
    } rows[] = {
        {1.0, Set, 0.05, 0.1}, {0.93, In, 0, 1.0}, {0.15, Out, 0, 0.1}, {0.5, In, 0, 0.6},
        {0.5, Out, 0, 0.4},    {1.0, In, 0, 1.0},  {0.3, Set, 3.0, 1.0}, {0.24, Out, 0, 0.1},
    };
    for (const Row& row : rows) {
        canvas->setZoomValue(row.start);
        ASSERT_NEAR(canvas->zoomValue(), row.start, 1e-9);
        if (row.op == Set)
            canvas->setZoomValue(row.value);
        else if (row.op == In)
            canvas->zoomIn();
        else
            canvas->zoomOut();
        EXPECT_NEAR(canvas->zoomValue(), row.expected, 1e-9) << row.start << " op " << row.op;
        // The visible area is the viewport's size in canvas units at that scale.
        EXPECT_NEAR(canvas->visibleRect().width(), canvas->clipSize().width() / row.expected, 1e-6);
    }
}

// The commands of menu items and buttons.
TEST_F(DVDGraphViewTest, ZoomCommands)
{
    module->add(p.mainMenu, {0, 0});
    module->add(p.track, {900, -600});
    canvas->zoom(50, 0.9);
    EXPECT_NEAR(canvas->zoomValue(), 0.5, 1e-9);
    canvas->zoom(0, 0.8);
    EXPECT_NEAR(canvas->zoomValue(), 0.8, 1e-9);
    EXPECT_FALSE(canvas->toggleZoom(true));
    EXPECT_NEAR(canvas->zoomValue(), canvas->minZoomValue(), 1e-9);
    EXPECT_TRUE(canvas->toggleZoom(false));
    EXPECT_NEAR(canvas->zoomValue(), 1.0, 1e-9);
    // Zooming to the selection shows it; with nothing selected it beeps.
    const uint64_t beeps = Glaze::beepCount();
    canvas->zoomToSelection();
    EXPECT_EQ(Glaze::beepCount(), beeps + 1);
    canvas->selectAll();
    canvas->zoomToSelection();
    // (To within a pixel: the visible area starts on a whole one.)
    const double pixel = 1.0 / canvas->zoomValue();
    EXPECT_TRUE(canvas->visibleRect().adjusted(-pixel, -pixel, pixel, pixel).contains(canvas->selectedBounds()));
    EXPECT_LT(canvas->zoomValue(), 1.0);
}

// Zooming keeps the point it zooms about under the same pixel.
TEST_F(DVDGraphViewTest, ZoomAboutAPointKeepsItInPlace)
{
    module->add(p.mainMenu, {0, 0});
    const QPointF point(120, -80);
    const QPointF before = canvas->canvasToWidget().map(point);
    canvas->setZoomValueRelativeToPoint(0.4, point);
    EXPECT_NEAR(canvas->zoomValue(), 0.4, 1e-9);
    // (The visible area starts on a whole pixel.)
    const QPointF after = canvas->canvasToWidget().map(point);
    EXPECT_NEAR(after.x(), before.x(), 0.5 + 1e-6);
    EXPECT_NEAR(after.y(), before.y(), 0.5 + 1e-6);
}

// Content wider than ten windows: fitting goes below 0.1, which becomes the minimum; zooming out
// there changes nothing, and the frame covers the content at that scale.
TEST_F(DVDGraphViewTest, FitToWindowBelowTheTenthBecomesTheMinimum)
{
    module->add(p.mainMenu, {0, 0});
    module->add(p.track, {40000, -30000});
    canvas->zoomToFit();
    const double fit = canvas->fitToWindowZoomValue();
    EXPECT_LT(fit, 0.1);
    EXPECT_DOUBLE_EQ(canvas->zoomValue(), fit);
    EXPECT_DOUBLE_EQ(canvas->minZoomValue(), fit);
    const double fitPixel = 1.0 / fit;
    EXPECT_TRUE(
        canvas->visibleRect().adjusted(-fitPixel, -fitPixel, fitPixel, fitPixel).contains(canvas->contentBounds()));
    canvas->zoomOut();
    EXPECT_DOUBLE_EQ(canvas->zoomValue(), fit);
    canvas->zoomIn();
    EXPECT_NEAR(canvas->zoomValue(), 0.1, 1e-9);
    // Frame = bounds × scale, whole pixels; the bounds hold the content to within a pixel.
    const QRectF frame = canvas->frameRect(), bounds = canvas->bounds();
    const double pixel = 1.0 / canvas->zoomValue();
    EXPECT_EQ(frame.x(), std::rint(frame.x()));
    EXPECT_NEAR(bounds.width() * canvas->zoomValue(), frame.width(), 1e-6);
    EXPECT_TRUE(bounds.adjusted(-pixel, -pixel, pixel, pixel).contains(canvas->contentBounds()));
    // An empty canvas fits at 1.0.
    canvas->setItems({});
    EXPECT_DOUBLE_EQ(canvas->fitToWindowZoomValue(), 1.0);
}

TEST(DVDGraphViewGridTest, SnapsToTheNearestTenWithHalvesToEven)
{
    const std::pair<QPointF, QPointF> points[] = {
        {{15, 25}, {20, 20}},   {{5, -5}, {0, -0.0}}, {{14.9, 35}, {10, 40}},
        {{-15, -25}, {-20, -20}}, {{44, 46}, {40, 50}}, {{0, 100}, {0, 100}},
    };
    for (const auto& [in, out] : points)
        EXPECT_EQ(DVDGraphView::constrainPointToGrid(in), out) << in.x() << "," << in.y();
    EXPECT_EQ(DVDGraphView::constrainSizeToGrid({93, -20}), QSizeF(90, -20));
    EXPECT_EQ(DVDGraphView::constrainSizeToGrid({95, -15}), QSizeF(100, -20));
    // Rectangles grow outward: origin floored, far corner ceiled.
    EXPECT_EQ(DVDGraphView::constrainRectToGrid({3, -7, 14, 20}), QRectF(0, -10, 20, 30));
    EXPECT_EQ(DVDGraphView::constrainRectToGrid({10, 10, 10, 10}), QRectF(10, 10, 10, 10));
    EXPECT_EQ(DVDGraphView::constrainRectToGrid({-0.5, 0.5, 1, 1}), QRectF(-10, 0, 20, 10));
}

// Tiles added at one spot cascade right and down by (tile width - 30, -20), on the grid when
// snapping, and the delegate hears each place.
TEST_F(DVDGraphViewTest, NewTilesAtTheSameSpotCascade)
{
    for (bool grid : {false, true}) {
        SCOPED_TRACE(grid);
        canvas->setItems({});
        canvas->setSnapsToGrid(grid);
        module->clearRecords();
        std::vector<QAVGraphTile*> added;
        for (DVDOID oid : {p.mainMenu, p.scenesMenu, p.track}) {
            auto tile = module->make(oid);
            added.push_back(tile.get());
            canvas->addItemRelativeTo(tile, nullptr);
        }
        ASSERT_EQ(module->moves.size(), 3u);
        const QRectF visible = canvas->visibleRect();
        // The first tile's drawing bounds start 10 in from the visible top-left corner.
        const QRectF first = added[0]->drawingBounds();
        if (!grid) {
            EXPECT_EQ(first.x(), std::rint(visible.x()) + 10);
            EXPECT_EQ(first.bottom(), std::rint(visible.bottom()) - 10);
        }
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(module->moves[i].second, added[i]->location());
        for (size_t i = 1; i < 3; ++i) {
            QSizeF step(added[i - 1]->drawingBounds().width() - 30, -20);
            if (grid)
                step = DVDGraphView::constrainSizeToGrid(step);
            EXPECT_EQ(added[i]->location() - added[i - 1]->location(), QPointF(step.width(), step.height()));
            if (grid) {
                EXPECT_EQ(std::fmod(added[i]->location().x(), 10.0), 0.0);
                EXPECT_EQ(std::fmod(added[i]->location().y(), 10.0), 0.0);
            }
        }
        EXPECT_EQ(canvas->lastAddedItem(), added[2]);
    }
    // Relative to a tile: it starts on that tile and steps off it.
    QAVGraphTile* reference = canvas->items().front().get();
    auto story = module->make(p.story);
    canvas->setSnapsToGrid(false);
    canvas->addItemRelativeTo(story, reference);
    EXPECT_EQ(canvas->itemAtPoint(story->location(), {story.get()}), nullptr);
    EXPECT_GT(story->location().x(), reference->location().x());
}

// A hundred tiles and more from one spot, among tiles scattered over the canvas and pinned to its corner: each
// new tile stops at the first place of its cascade where no earlier tile answers, as the view's own
// tile by tile lookup finds it, and every place before it is covered.
TEST_F(DVDGraphViewTest, ManyTilesFromOneSpotStopAtTheFirstFreePlace)
{
    for (bool pinned : {false, true}) {
        SCOPED_TRACE(pinned);
        canvas->setItems({});
        canvas->setSnapsToGrid(false);
        if (pinned)
            canvas->setTopLeftCorner({0, 0});
        // Scattered tiles first, some on the cascade's path.
        for (int i = 0; i < 40; ++i)
            module->add(i % 2 ? p.track : p.scenesMenu, {double((i * 137) % 2400), -double((i * 89) % 1600) - 100});
        for (int i = 0; i < 120; ++i)
            ASSERT_NO_FATAL_FAILURE(addFromTheCornerAndCheck(i % 3 ? p.mainMenu : p.story)) << "tile " << i;
    }
}

// The grid a placement looks tiles up in is kept from one placement to the next; every change of
// the tiles since (a move, a removal, a label or a flag that grew, the tile size, a list made again,
// more changes than the tiles' log keeps) reaches it, so each new tile still stops at the first
// free place of its cascade. Without the grid taking in the tiles' changes, the moved tiles' old
// places stay taken and the new places land on them.
TEST_F(DVDGraphViewTest, KeptPlacementGridFollowsEveryChangeOfTheTiles)
{
    canvas->setSnapsToGrid(false);
    canvas->setTopLeftCorner({0, 0});
    for (int i = 0; i < 12; ++i)
        ASSERT_NO_FATAL_FAILURE(addFromTheCornerAndCheck(p.mainMenu)) << "tile " << i;
    const auto nth = [this](size_t i) { return canvas->items()[i].get(); };
    // The first free place of the cascade, where the next tile goes unless a change takes it.
    const auto nextPlace = [this] {
        auto probe = module->make(p.mainMenu);
        const QRectF visible = canvas->constrainRect(canvas->visibleRect());
        probe->setDrawingBoundsTopLeftPoint(QPointF(std::rint(visible.x()) + 10, std::rint(visible.bottom()) - 10));
        QPointF point = canvas->constrainLocationForItem(probe->location(), probe.get());
        for (int steps = 0; canvas->itemAtPoint(point) && steps < 2000; ++steps)
            point = canvas->constrainLocationForItem(point + QPointF(probe->drawingBounds().width() - 30, -20), probe.get());
        return point;
    };
    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"a tile of the cascade moved away", [&] { canvas->moveItemToLocation(nth(2), QPointF(3000, -3000)); }},
        {"a tile moved onto the next free place", [&] { canvas->moveItemToLocation(nth(5), nextPlace()); }},
        {"a tile of the cascade removed", [&] { canvas->removeItem(nth(3)); }},
        {"a flag over the next free place",
         [&] {
             QAVGraphTile* flagged = nth(7);
             // Off the place until its flag, above its body's left, is shown.
             canvas->moveItemToLocation(flagged, nextPlace() + QPointF(36, -40));
             flagged->setFlagged(true);
         }},
        {"a label widened over the next free place",
         [&] {
             QAVGraphTile* labelled = nth(8);
             // Its plate, under its body, reaches the place only once it is wide.
             labelled->setLabelTextWidth(20);
             canvas->moveItemToLocation(labelled, nextPlace() + QPointF(60, 42));
             labelled->setLabelTextWidth(QAVGraphTile::kMaxLabelTextWidth);
         }},
        {"the tile size", [&] { canvas->setTileSize(1); }},
        {"more changes than the log keeps",
         [&] {
             for (uint64_t i = 0; i <= QAVGraphTile::kGeometryLogSize; ++i)
                 canvas->moveItemToLocation(nth(i % 4), QPointF(4000 + double(i), -4000));
             canvas->moveItemToLocation(nth(4), nextPlace());
         }},
        {"the list made again",
         [&] {
             DVDGraphView::TileList kept(canvas->items().begin() + 2, canvas->items().end());
             canvas->setItems(kept);
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        ASSERT_NO_FATAL_FAILURE(change.make());
        ASSERT_NO_FATAL_FAILURE(addFromTheCornerAndCheck(p.mainMenu));
        ASSERT_NO_FATAL_FAILURE(addFromTheCornerAndCheck(p.mainMenu));
    }
}

// Unbounded, a location stays as it is; pinned at (0, 0) a tile stops with its drawing bounds 10
// inside the left and top edges (on the grid when snapping), and content outside moves in.
TEST_F(DVDGraphViewTest, CanvasLimitsKeepTilesInside)
{
    QAVGraphTile* tile = module->add(p.mainMenu, {0, 0});
    EXPECT_EQ(canvas->constrainLocationForItem({-500000, 3.5}, tile), QPointF(-500000, 3.5));
    EXPECT_FALSE(canvas->isPinnedToTopLeftCorner());
    canvas->setTopLeftCorner({0, 0});
    EXPECT_TRUE(canvas->isPinnedToTopLeftCorner());
    EXPECT_EQ(canvas->topLeftCorner(), QPointF(0, 0));
    const QPointF kept = canvas->constrainLocationForItem({-400, 50}, tile);
    const QRectF bounds = tile->drawingBoundsForLocation(kept);
    EXPECT_EQ(bounds.left(), 10);
    EXPECT_EQ(bounds.bottom(), -10);
    // Inside the limits nothing changes.
    EXPECT_EQ(canvas->constrainLocationForItem({300, -300}, tile), QPointF(300, -300));
    canvas->setSnapsToGrid(true);
    const QRectF snapped = tile->drawingBoundsForLocation(canvas->constrainLocationForItem({-403, 57}, tile));
    EXPECT_GE(snapped.left(), 10);
    EXPECT_LE(snapped.bottom(), -10);
    canvas->setSnapsToGrid(false);
    // Points and rectangles: far edges win, the margin is 10.
    EXPECT_EQ(canvas->constrainPoint({-5, 5}, true), QPointF(10, -10));
    EXPECT_EQ(canvas->constrainRect({-50, -20, 30, 40}), QRectF(0, -40, 30, 40));
    // Content left of the pinned corner is moved in, the delegate hearing each tile.
    canvas->moveItemToLocation(tile, {-300, 100});
    module->clearRecords();
    canvas->updateContentBounds();
    canvas->moveContentIntoCanvas();
    EXPECT_GE(canvas->contentBounds().left(), 0);
    EXPECT_LE(canvas->contentBounds().bottom(), 0);
    EXPECT_EQ(module->moves.size(), 1u);
    // A pinned canvas's frame always holds the corner.
    EXPECT_TRUE(canvas->bounds().contains(QPointF(0.5, -0.5)));
}

TEST_F(DVDGraphViewTest, SelectionRules)
{
    QAVGraphTile* menu = module->add(p.mainMenu, {0, 0});
    QAVGraphTile* scenes = module->add(p.scenesMenu, {300, 0});
    QAVGraphTile* track = module->add(p.track, {600, 0});
    module->clearRecords();

    canvas->selectItem(menu, false);
    canvas->selectItem(track, true);
    canvas->selectItem(scenes, true);
    EXPECT_EQ(canvas->selectedItem(), scenes);
    EXPECT_EQ(canvas->selectedItems(), (std::vector<QAVGraphTile*>{menu, track, scenes}));
    EXPECT_EQ(module->selectionChanges, 0); // selecting one tile does not tell the delegate
    // The anchor comes last even when it lies behind.
    canvas->selectItem(menu, true);
    EXPECT_EQ(canvas->selectedItems(), (std::vector<QAVGraphTile*>{scenes, track, menu}));
    // Without extending, the others go (the delegate hears the deselection).
    canvas->selectItem(track, false);
    EXPECT_EQ(canvas->selectedItems(), (std::vector<QAVGraphTile*>{track}));
    EXPECT_EQ(module->selectionChanges, 1);
    // Deselecting the anchor makes the nearest earlier selected tile the anchor, else a later one.
    canvas->selectItem(menu, true);
    canvas->selectItem(scenes, true);
    canvas->deselectItem(scenes);
    EXPECT_EQ(canvas->selectedItem(), menu);
    canvas->deselectItem(menu);
    EXPECT_EQ(canvas->selectedItem(), track);
    EXPECT_FALSE(menu->isSelected());

    // Hiding the anchor clears it but leaves the tile marked; showing it again shows it selected.
    canvas->selectItem(menu, true);
    EXPECT_EQ(canvas->selectedItem(), menu);
    canvas->setDisplayedItemMask(~menu->displayedItemMask());
    EXPECT_EQ(canvas->selectedItem(), nullptr);
    EXPECT_TRUE(menu->isSelected());
    EXPECT_EQ(canvas->selectedItems(), (std::vector<QAVGraphTile*>{track}));
    canvas->selectItem(menu, true); // hidden: nothing
    EXPECT_EQ(canvas->selectedItem(), nullptr);
    canvas->setDisplayedItemMask(0xFFFFFFFFu);
    EXPECT_EQ(canvas->selectedItems(), (std::vector<QAVGraphTile*>{menu, track}));
    EXPECT_EQ(canvas->selectedItemCount(), 2u);

    // Marquee selection: tiles meeting the rectangle; extending keeps the others.
    canvas->selectItemsInRect(scenes->drawingBounds(), false);
    EXPECT_EQ(canvas->selectedItemCount(), 1u);
    EXPECT_TRUE(scenes->isSelected());
    canvas->selectItemsInRect(menu->drawingBounds(), true);
    EXPECT_TRUE(menu->isSelected() && scenes->isSelected() && !track->isSelected());

    // Select all / deselect all; with nothing shown, select all beeps.
    module->selectionChanges = 0;
    canvas->deselectAll();
    canvas->deselectAll();
    EXPECT_EQ(module->selectionChanges, 1);
    canvas->selectAll();
    EXPECT_EQ(canvas->selectedItemCount(), 3u);
    EXPECT_EQ(canvas->selectedItem(), track);
    canvas->setDisplayedItemMask(0);
    const uint64_t beeps = Glaze::beepCount();
    canvas->selectAll();
    EXPECT_EQ(Glaze::beepCount(), beeps + 1);
    EXPECT_FALSE(canvas->hasSelectedItems());
    canvas->setDisplayedItemMask(0xFFFFFFFFu);

    // Ordering: every tile at once changes nothing; one goes to the front.
    const auto order = [this] {
        std::vector<QAVGraphTile*> list;
        for (const auto& item : canvas->items())
            list.push_back(item.get());
        return list;
    };
    canvas->orderFrontItems({track, scenes, menu});
    EXPECT_EQ(order(), (std::vector<QAVGraphTile*>{menu, scenes, track}));
    canvas->orderItemToFront(menu);
    EXPECT_EQ(order(), (std::vector<QAVGraphTile*>{scenes, track, menu}));
    // Removing the anchor clears it; the tile lives to the end of the turn.
    canvas->selectItem(menu, false);
    canvas->removeItem(menu);
    EXPECT_EQ(canvas->selectedItem(), nullptr);
    EXPECT_EQ(menu->oid(), p.mainMenu);
    EXPECT_EQ(canvas->items().size(), 2u);
}

// Each change marks exactly the rectangles it touches, and the delegate hears every one; an empty
// one reaches nobody. A marked rectangle is drawn on the next pass.
TEST_F(DVDGraphViewTest, InvalidationsReachTheDelegate)
{
    const std::vector<std::shared_ptr<QAVGraphTile>> tiles{module->make(p.mainMenu, {0, 0}),
                                                           module->make(p.scenesMenu, {300, -150}),
                                                           module->make(p.slideshow, {0, 300})};
    canvas->setItems(tiles);
    module->updateAllConnections();
    QAVGraphTile* main = tiles[0].get();
    QAVGraphTile* scenes = tiles[1].get();
    ASSERT_NE(main->connectionToTile(scenes), nullptr);
    module->clearRecords();

    canvas->setNeedsDisplayInRect(QRectF(5, 5, 0, 10));
    EXPECT_TRUE(module->invalidated.empty());

    const auto connectionRects = [](QAVGraphTile* tile) {
        std::vector<QRectF> rects;
        for (const auto& c : tile->connections())
            rects.push_back(c->drawingBounds());
        return rects;
    };
    const auto expectRects = [this](const std::vector<QRectF>& want, const char* what) {
        ASSERT_EQ(module->invalidated.size(), want.size()) << what;
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_TRUE(sameRect(module->invalidated[i], want[i])) << what << " " << i;
        module->invalidated.clear();
    };
    auto withConnections = [&](QAVGraphTile* tile) {
        std::vector<QRectF> rects{tile->drawingBounds()};
        for (const QRectF& r : connectionRects(tile))
            rects.push_back(r);
        return rects;
    };
    ASSERT_FALSE(main->connections().empty());

    struct Row {
        int mode;
        bool selected;
        bool withLines;
    } rows[] = {{2, false, true}, {1, false, false}, {1, true, true}, {0, true, false}, {3, true, false}};
    for (const Row& row : rows) {
        canvas->setConnectionDisplayMode(row.mode);
        main->setSelected(row.selected);
        module->invalidated.clear();
        canvas->setNeedsDisplayForItem(main, true);
        expectRects(row.withLines ? withConnections(main) : std::vector<QRectF>{main->drawingBounds()}, "mode");
    }
    main->setSelected(false);
    canvas->setConnectionDisplayMode(2);
    module->invalidated.clear();
    // Without connections a tile marks only its own bounds.
    auto bare = module->make(p.story, {-500, 0});
    canvas->addItem(bare);
    module->invalidated.clear();
    canvas->setNeedsDisplayForItem(bare.get(), true);
    expectRects({bare->drawingBounds()}, "bare");
    // A hidden tile marks nothing.
    canvas->setDisplayedItemMask(~bare->displayedItemMask());
    module->invalidated.clear();
    canvas->setNeedsDisplayForItem(bare.get(), true);
    expectRects({}, "hidden");
    canvas->setDisplayedItemMask(0xFFFFFFFFu);
    module->invalidated.clear();

    // A move marks the old place and the new one, each with the lines, and tells the delegate.
    std::vector<QRectF> expected = withConnections(scenes);
    canvas->moveItemToLocation(scenes, {320, -160});
    for (const QRectF& r : withConnections(scenes))
        expected.push_back(r);
    expectRects(expected, "move");
    ASSERT_EQ(module->moves.size(), 1u);
    EXPECT_EQ(module->moves[0].second, QPointF(320, -160));
    canvas->moveItemToLocation(scenes, {320, -160});
    expectRects({}, "same place");

    // The marquee: cut to the bounds and made whole; the old one and the new one are marked.
    canvas->setSelectionRect(QRectF(10.5, -40.2, 50, 30));
    EXPECT_EQ(canvas->selectionRect(), QRectF(10, -41, 51, 31));
    expectRects({QRectF(10, -41, 51, 31)}, "marquee");
    canvas->setSelectionRect(QRectF(20, -40, 10, 10));
    expectRects({QRectF(10, -41, 51, 31), QRectF(20, -40, 10, 10)}, "marquee moved");
    canvas->setSelectionRect(QRectF(20, -40, 10, 10));
    expectRects({}, "same marquee");
    canvas->setSelectionRect(QRectF());
    module->invalidated.clear();

    // What is marked gets drawn: the next pass covers the tile's bounds.
    canvas->scrollItemToVisibleCenter(main);
    QCoreApplication::processEvents();
    module->drawn.clear();
    canvas->setNeedsDisplayForItem(main, false);
    ASSERT_TRUE(waitForDrawing());
    EXPECT_TRUE(module->drawn.back().adjusted(-1, -1, 1, 1).contains(main->drawingBounds()));
}

// A new tile size moves every tile so that its offset from the content's top-left corner scales
// with the body, telling the delegate; centring a far rectangle puts it in the middle.
TEST_F(DVDGraphViewTest, TileSizeScalesPlacesAndCentring)
{
    QAVGraphTile* a = module->add(p.mainMenu, {0, 0});
    QAVGraphTile* b = module->add(p.track, {400, -300});
    const QPointF anchor(canvas->contentBounds().x(), canvas->contentBounds().bottom());
    const QPointF offsetB = b->location() - anchor;
    module->clearRecords();
    canvas->setTileSize(1);
    EXPECT_TRUE(a->isSmall() && b->isSmall());
    const double sx = 49.0 / 123.0, sy = 33.0 / 73.0;
    const QPointF expectedB = b->location();
    EXPECT_EQ(expectedB, anchor + QPointF(offsetB.x() + std::rint(offsetB.x() * sx - offsetB.x()),
                                          offsetB.y() + std::rint(offsetB.y() * sy - offsetB.y())));
    EXPECT_EQ(module->moves.size(), 2u);
    EXPECT_EQ(canvas->contentBounds(), a->drawingBounds().united(b->drawingBounds()));
    // Without adjusting, only the size changes.
    module->clearRecords();
    canvas->setTileSizeAdjustLocation(0, false);
    EXPECT_FALSE(a->isSmall());
    EXPECT_EQ(b->location(), expectedB);
    EXPECT_TRUE(module->moves.empty());

    const QRectF far(5000, 4000, 100, 60);
    canvas->scrollRectToVisibleCenter(far);
    const QRectF visible = canvas->visibleRect();
    EXPECT_TRUE(visible.contains(far));
    EXPECT_NEAR(visible.center().x(), far.center().x(), 1.0);
    EXPECT_NEAR(visible.center().y(), far.center().y(), 1.0);
    // A rectangle partly in view is scrolled in by the least amount.
    const QRectF edge(visible.right() - 20, visible.y() + 10, 60, 20);
    canvas->scrollRectToVisibleCenter(edge);
    EXPECT_NEAR(canvas->visibleRect().right(), edge.right(), 1.0);
    EXPECT_NEAR(canvas->visibleRect().y(), visible.y(), 1e-6);
}

// Drawing order: lines under the tiles (none in mode 0), a later tile over an earlier one, the tile
// whose title is edited over everything; the marquee is a translucent dark fill; each pass is
// reported with its rectangle.
TEST_F(DVDGraphViewTest, DrawingOrder)
{
    const std::vector<std::shared_ptr<QAVGraphTile>> tiles{module->make(p.mainMenu, {0, 0}),
                                                           module->make(p.scenesMenu, {400, 0}),
                                                           module->make(p.track, {40, 0})};
    canvas->setItems(tiles);
    canvas->setConnectionMask(0x7);
    module->updateAllConnections();
    ASSERT_NE(tiles[0]->connectionToTile(tiles[1].get()), nullptr);
    canvas->setVisibleRect(QRectF(-100, -150, canvas->clipSize().width(), canvas->clipSize().height()));
    ASSERT_DOUBLE_EQ(canvas->zoomValue(), 1.0);
    const auto render = [this] {
        QImage image(canvas->size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        painter.setTransform(canvas->canvasToWidget());
        canvas->drawRect(painter, canvas->visibleRect());
        return image;
    };
    const QRgb background = canvas->backgroundColor().rgb();
    // Halfway between the two menus, across their line.
    const QPoint onLine = canvas->canvasToWidget().map(QPointF(240, 0)).toPoint();
    const auto lineDrawn = [&](const QImage& image) {
        for (int dy = -3; dy <= 3; ++dy)
            if (image.pixel(onLine + QPoint(0, dy)) != background)
                return true;
        return false;
    };
    canvas->setConnectionDisplayMode(2);
    EXPECT_TRUE(lineDrawn(render()));
    canvas->setConnectionDisplayMode(0);
    tiles[0]->setSelected(true);
    EXPECT_FALSE(lineDrawn(render()));

    // The track lies over the main menu where they overlap, until the menu's title is edited.
    const QPoint overlap = canvas->canvasToWidget().map(QPointF(-10, 25)).toPoint();
    canvas->setDisplayedItemMask(~tiles[2]->displayedItemMask());
    const QRgb menuPixel = render().pixel(overlap);
    canvas->setDisplayedItemMask(0xFFFFFFFFu);
    EXPECT_NE(render().pixel(overlap), menuPixel);
    canvas->editItem(tiles[0].get(), true);
    ASSERT_EQ(canvas->editingItem(), tiles[0].get());
    EXPECT_EQ(render().pixel(overlap), menuPixel);
    canvas->abortEditing();
    EXPECT_EQ(canvas->editingItem(), nullptr);

    // The marquee darkens what it covers.
    module->drawn.clear();
    const QPointF empty(150, 100);
    const QRgb before = render().pixel(canvas->canvasToWidget().map(empty).toPoint());
    canvas->setSelectionRect(QRectF(130, 80, 40, 40));
    const QRgb under = render().pixel(canvas->canvasToWidget().map(empty).toPoint());
    EXPECT_LT(qRed(under), qRed(before));
    EXPECT_NEAR(qRed(under), qRed(before) * 0.88, 2);
    ASSERT_EQ(module->drawn.size(), 2u);
    EXPECT_EQ(module->drawn.back(), canvas->visibleRect());
}

// One tooltip rectangle per tile, following moves and removals; the text is the delegate's for
// the tile under the point.
TEST_F(DVDGraphViewTest, TooltipsPerTile)
{
    QAVGraphTile* menu = module->add(p.mainMenu, {0, 0});
    QAVGraphTile* track = module->add(p.track, {300, -100});
    EXPECT_EQ(canvas->toolTipRectCount(), 2u);
    EXPECT_NE(menu->toolTipTag(), 0);
    EXPECT_EQ(canvas->toolTipAtPoint(menu->location()), QStringLiteral("Main Menu"));
    EXPECT_EQ(canvas->toolTipAtPoint(track->location()), QStringLiteral("Main"));
    EXPECT_EQ(canvas->toolTipAtPoint({2000, 2000}), QString());
    canvas->moveItemToLocation(track, {900, -100});
    EXPECT_EQ(canvas->toolTipAtPoint({300, -100}), QString());
    EXPECT_EQ(canvas->toolTipAtPoint({900, -100}), QStringLiteral("Main"));
    EXPECT_EQ(canvas->toolTipRectCount(), 2u);
    canvas->removeItem(track);
    EXPECT_EQ(canvas->toolTipRectCount(), 1u);
    EXPECT_EQ(track->toolTipTag(), 0);

    // Through the widget's tooltip event.
    canvas->scrollItemToVisibleCenter(menu);
    const QPoint at = canvas->canvasToWidget().map(menu->location()).toPoint();
    QHelpEvent help(QEvent::ToolTip, at, canvas->mapToGlobal(at));
    QCoreApplication::sendEvent(canvas, &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Main Menu"));
    QToolTip::hideText();
    canvas->setItems({});
    EXPECT_EQ(canvas->toolTipRectCount(), 0u);
}

// Printing: frame and bounds are the tiles' extent (stretched to a pinned corner) between the two
// calls, nothing is filled, and the view shows what it showed before afterwards.
TEST_F(DVDGraphViewTest, PrintingResizesToTheTilesAndBack)
{
    canvas->setTopLeftCorner({0, 0});
    canvas->updateFrameAndBounds();
    const QRectF visible = canvas->visibleRect(), frame = canvas->frameRect(), bounds = canvas->bounds();
    canvas->beginDocument();
    EXPECT_FALSE(canvas->isDrawingToScreen());
    EXPECT_EQ(canvas->bounds(), QRectF(0, -1, 1, 1));
    EXPECT_EQ(canvas->frameRect(), QRectF(0, -1, 1, 1));
    canvas->endDocument();
    EXPECT_TRUE(canvas->isDrawingToScreen());
    EXPECT_EQ(canvas->visibleRect(), visible);
    EXPECT_EQ(canvas->frameRect(), frame);
    EXPECT_EQ(canvas->bounds(), bounds);

    QAVGraphTile* tile = module->add(p.mainMenu, {100, -100});
    canvas->beginDocument();
    EXPECT_EQ(canvas->bounds(), canvas->contentBounds().united(QRectF(0, -1, 1, 1)));
    // Printed pages get no background.
    QImage page(200, 200, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::transparent);
    QPainter painter(&page);
    painter.setTransform(QTransform(1, 0, 0, -1, 0, 0));
    canvas->drawRect(painter, canvas->bounds());
    painter.end();
    EXPECT_EQ(qAlpha(page.pixel(199, 199)), 0);
    EXPECT_NE(qAlpha(page.pixel(int(tile->location().x()), int(-tile->location().y()))), 0);
    canvas->endDocument();
}

// The redraw-rate log: the first pass only starts the count; the first line comes with the first
// pass 2 or more seconds later, with the passes counted in between over the seconds elapsed.
TEST(DVDGraphViewPassCounterTest, FirstReportOnlyStartsTheCount)
{
    DVDGraphViewPassCounter counter;
    EXPECT_EQ(counter.countPass(1000), std::nullopt);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(counter.countPass(1001), std::nullopt);
    EXPECT_EQ(counter.countPass(1004), QStringLiteral("Graph view FPS: 2.25"));
    EXPECT_EQ(counter.countPass(1005), std::nullopt);
    EXPECT_EQ(counter.countPass(1006), QStringLiteral("Graph view FPS: 0.50"));
}

// The debug default that cycles the background through 16 greys.
TEST_F(DVDGraphViewTest, CyclingBackgroundDebugDefault)
{
    auto& defaults = Platform::UserDefaults::standard();
    defaults.setBool(true, QStringLiteral("DVDGraphViewCycleBackgroundColor"));
    DVDGraphView::readDebugDefaults();
    const QColor first = canvas->backgroundColor();
    int step = int(std::lround(first.redF() * 16));
    for (int i = 1; i <= 16; ++i) {
        const QColor next = canvas->backgroundColor();
        step = (step + 1) % 16;
        EXPECT_NEAR(next.redF(), step * 16 / 256.0, 1e-3) << i;
        EXPECT_EQ(next.red(), next.blue());
        EXPECT_EQ(next.alpha(), 255);
    }
    defaults.removeObjectForKey(QStringLiteral("DVDGraphViewCycleBackgroundColor"));
    DVDGraphView::readDebugDefaults();
    EXPECT_EQ(canvas->backgroundColor(), Glaze::darkWindowBackgroundColor());
}
