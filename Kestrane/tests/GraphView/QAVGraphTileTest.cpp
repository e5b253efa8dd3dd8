// Graph tiles: the geometry of every part in both sizes, theme atoms, sort ranks, where lines meet
// the outline, the label's width, mouse presses and label editing, and the connections a fixture
// project's tiles make from its links.
#include "GraphTestSupport.h"

#include "Runtime/Log.h"

#include <QLineEdit>
#include <QTest>

using namespace graph_test;

namespace {

class GraphTileTest : public GraphFixture {
protected:
    // A track tile at the origin with a 60 wide label.
    QAVGraphTile* trackAtOrigin()
    {
        QAVGraphTile* tile = host->add(p.track, {0, 0});
        tile->setLabelTextWidth(60);
        return tile;
    }
};

QRectF R(double x, double y, double w, double h)
{
    return {x, y, w, h};
}

} // namespace

// Drawing and hit rectangles of every part, regular and small, 4:3 and wide (location 0, 0; label
// text 60 wide).
TEST_F(GraphTileTest, PartRectanglesBySizeAndAspect)
{
    QAVGraphTile* tile = trackAtOrigin();
    struct Row {
        int part;
        bool small, wide;
        QRectF drawing, hit;
    };
    const Row rows[] = {
        {1, false, false, R(-61, -39, 123, 73), R(-56, -32, 113, 65)},
        {2, false, false, R(-52, 30, 32, 20), R(-47, 31, 22, 17)},
        {3, false, false, R(-35, -26, 71, 53), R(-35, -26, 71, 53)},
        {3, false, true, R(-47, -26, 95, 53), R(-47, -26, 95, 53)},
        {4, false, false, R(-44, -57, 89, 25), R(-39.5, -50, 79, 16)},
        {5, false, false, R(-65, -45, 131, 12), R(-30.5, -48, 61, 12)},
        {6, false, false, R(-61, -37, 123, 75), QRectF()},
        {1, true, false, R(-24, -19, 49, 33), R(-19, -11, 39, 24)},
        {2, true, false, R(-18, 10, 13, 10), R(-15, 12, 7, 6)},
        {3, true, false, R(-12, -8, 25, 17), R(-12, -8, 25, 17)},
        {3, true, true, R(-15, -8, 31, 17), R(-15, -8, 31, 17)},
        {4, true, false, R(-44, -36, 89, 25), R(-39.5, -29, 79, 16)},
        {5, true, false, R(-65, -24, 131, 12), R(-30.5, -27, 61, 12)},
        {6, true, false, R(-24, -16, 49, 34), QRectF()},
        {0, false, false, QRectF(), QRectF()},
        {7, true, false, QRectF(), QRectF()},
    };
    for (const Row& row : rows) {
        tile->setTileSize(row.small ? 1 : 0);
        tile->setWideAspectRatio(row.wide);
        EXPECT_EQ(tile->drawingRectForPart(row.part), row.drawing) << "part " << row.part << " small " << row.small;
        EXPECT_EQ(tile->hitRectForPart(row.part), row.hit) << "part " << row.part << " small " << row.small;
    }
    // The bounds do not change with the aspect; they take the flag in when flagged.
    tile->setTileSize(1);
    tile->setWideAspectRatio(false);
    const QRectF bounds = tile->drawingBounds();
    tile->setWideAspectRatio(true);
    EXPECT_EQ(tile->drawingBounds(), bounds);
    EXPECT_EQ(bounds, R(-44, -36, 89, 50));
    tile->setFlagged(true);
    EXPECT_EQ(tile->drawingBounds(), bounds.united(R(-18, 10, 13, 10)));
}

// The label text is measured once, capped at 131 and rounded up; the plate is at most 159 wide.
// Each change redraws the plate's old and new area (grown by 11) and updates the tooltip area.
TEST_F(GraphTileTest, LabelWidthIsCappedAndRedrawn)
{
    QAVGraphTile* tile = host->add(p.track, {0, 0});
    const float measured = tile->labelTextWidth();
    EXPECT_GT(measured, 0);
    EXPECT_EQ(measured, tile->calculateLabelTextWidth());
    host->dirty.clear();
    host->toolTipUpdates.clear();
    tile->setLabelTextWidth(60.2f);
    EXPECT_EQ(tile->labelTextWidth(), 61);
    ASSERT_EQ(host->dirty.size(), 2u);
    EXPECT_EQ(host->dirty[1], tile->drawingRectForPart(4).adjusted(-11, -11, 11, 11));
    EXPECT_EQ(host->toolTipUpdates.size(), 1u);
    tile->setLabelTextWidth(500);
    EXPECT_EQ(tile->labelTextWidth(), 131);
    EXPECT_EQ(tile->drawingRectForPart(4).width(), 159);
    // Placing by the bounds' top-left corner.
    tile->setDrawingBoundsTopLeftPoint({100, 300});
    const QRectF b = tile->drawingBounds();
    EXPECT_EQ(b.x(), 100);
    EXPECT_EQ(b.y() + b.height(), 300);
    EXPECT_EQ(tile->drawingBoundsForLocation({0, 0}), tile->drawingBoundsForLocation({0, 0}).translated(0, 0));
    EXPECT_EQ(tile->drawingBoundsForLocation({10, 0}), tile->drawingBoundsForLocation({0, 0}).translated(10, 0));
}

// Theme atoms: bits 8-15 = 6 and bit 28, part code in bits 16-23, the locked, small and wide bits
// where they apply, and the selected state on the screen only.
TEST_F(GraphTileTest, ThemeAtomsByPartAndState)
{
    QAVGraphTile* tile = trackAtOrigin();
    struct Row {
        bool small, wide, locked, selected, screen;
        uint32_t body, flag, plate, badge;
    };
    const Row rows[] = {
        {false, false, false, false, true, 0x10090600, 0x100A0600, 0x100B0600, 0x10160600},
        {true, false, false, false, true, 0x10090608, 0x100A0608, 0x100B0600, 0x10160608},
        {false, true, false, false, true, 0x10090620, 0x100A0600, 0x100B0600, 0x10160600},
        {false, false, true, false, true, 0x10090601, 0x100A0601, 0x100B0601, 0x10160600},
        {false, false, false, true, true, 0x12090600, 0x120A0600, 0x120B0600, 0x12160600},
        {false, false, false, true, false, 0x10090600, 0x100A0600, 0x100B0600, 0x10160600},
        {true, true, true, true, true, 0x12090629, 0x120A0609, 0x120B0601, 0x12160608},
    };
    for (const Row& row : rows) {
        tile->setTileSize(row.small);
        tile->setWideAspectRatio(row.wide);
        tile->setLocked(row.locked);
        tile->setSelected(row.selected);
        host->screen = row.screen;
        EXPECT_EQ(tile->themeAtomForPart(1, host.get()), row.body);
        EXPECT_EQ(tile->themeAtomForPart(2, host.get()), row.flag);
        EXPECT_EQ(tile->themeAtomForPart(4, host.get()), row.plate);
        EXPECT_EQ(tile->badgeAtom(host.get()), row.badge);
        EXPECT_EQ(tile->themeAtomForPart(3, host.get()), 0u);
        EXPECT_EQ(tile->themeAtomForPart(5, host.get()), 0u);
    }
}

// Tile types, sort ranks, the shown-item mask and ordering by type then title (numbers by value).
TEST_F(GraphTileTest, TypesSortRanksAndOrdering)
{
    struct Row {
        DVDOID oid;
        int type, rank;
    };
    const Row rows[] = {{p.mainMenu, 0, 1}, {p.slideshow, 2, 5}, {p.track, 3, 3}, {p.story, 4, 4}, {p.script, 5, 6}};
    for (const Row& row : rows) {
        QAVGraphTile* tile = host->add(row.oid, {0, 0});
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->themeTileIndex(), row.type);
        EXPECT_EQ(QAVSortOrderForTileType(row.type), row.rank);
        EXPECT_EQ(tile->displayedItemMask(), 1u << row.type);
    }
    EXPECT_EQ(QAVSortOrderForTileType(1), 2) << "layered menus sort after menus";
    DVDMenuInterface(*project).setLayeredMenu(p.scenesMenu, true);
    drain();
    QAVGraphTile* layered = host->add(p.scenesMenu, {0, 0});
    EXPECT_EQ(layered->themeTileIndex(), 1);
    EXPECT_EQ(QAVGraphTile::tileWithOID(p.playButton, *project, host.get()), nullptr) << "buttons have no tiles";

    // Ordering: menus first; equal ranks by title, "Menu 2" before "Menu 10".
    MethodsFromInterfaceLayer ui(*project);
    const DVDOID menu10 = DVDDiskInterface(*project).newMenu(~0u);
    const DVDOID menu2 = DVDDiskInterface(*project).newMenu(~0u);
    ui.setPropertyName(menu10, QStringLiteral("Menu 10"));
    ui.setPropertyName(menu2, QStringLiteral("Menu 2"));
    QAVGraphTile* ten = host->add(menu10, {0, 0});
    QAVGraphTile* two = host->add(menu2, {0, 0});
    QAVGraphTile* track = host->itemWithOID(p.track);
    EXPECT_TRUE(two->orderByTypeAndName(ten));
    EXPECT_FALSE(ten->orderByTypeAndName(two));
    EXPECT_TRUE(ten->orderByTypeAndName(track));
    EXPECT_TRUE(layered->orderByTypeAndName(track)) << "layered menus come before tracks";
    EXPECT_FALSE(track->orderByTypeAndName(nullptr));
}

// Where a line from a point towards the location meets the outline.
TEST_F(GraphTileTest, LinesMeetTheOutline)
{
    QAVGraphTile* tile = trackAtOrigin();
    struct Row {
        QPointF from, expected;
        const char* what;
    };
    const Row rows[] = {
        {{200, 0}, {60, 0}, "level, right: the body's right edge at the location's height"},
        {{-200, 0}, {-59, 0}, "level, left: the body's left edge"},
        {{0, 300}, {0, 36}, "straight above: the body's top edge"},
        {{0, -300}, {0, -53}, "straight below: the label plate's bottom edge"},
        {{300, 300}, {35.5, 36}, "diagonal: through the top"},
        {{300, -30}, {60, -5.95}, "shallow from below right: through the body's side"},
        {{0, 0}, {0, 0}, "the location itself"},
    };
    for (const Row& row : rows) {
        const QPointF at = tile->intersectionPointForLineFromPoint(row.from);
        EXPECT_NEAR(at.x(), row.expected.x(), 1e-6) << row.what;
        EXPECT_NEAR(at.y(), row.expected.y(), 1e-6) << row.what;
    }
    // A flagged tile: a line from above left stops at the flag.
    tile->setFlagged(true);
    const QPointF atFlag = tile->intersectionPointForLineFromPoint({-180, 200});
    const QRectF flag = tile->hitRectForPart(2).adjusted(-3, -3, 3, 3);
    EXPECT_NEAR(atFlag.y(), flag.y() + flag.height(), 1e-6);
    EXPECT_NEAR(atFlag.x(), -45.9, 1e-6);
    // A line that passes beside the flag meets the body.
    EXPECT_NEAR(tile->intersectionPointForLineFromPoint({-40, 400}).y(), 36, 1e-6);
}

// Parts under points, the bridge between body and plate, and rectangles meeting the tile.
TEST_F(GraphTileTest, HitTesting)
{
    QAVGraphTile* tile = trackAtOrigin();
    EXPECT_EQ(tile->partUnderPoint({0, 0}), 3);
    EXPECT_EQ(tile->partUnderPoint({-50, 0}), 1);
    EXPECT_EQ(tile->partUnderPoint({-35, -45}), 4);
    EXPECT_EQ(tile->partUnderPoint({0, -45}), 4) << "the plate is tried before the text";
    EXPECT_EQ(tile->partUnderPoint({-40, 40}), 0) << "an unflagged tile's flag is not a part";
    tile->setFlagged(true);
    EXPECT_EQ(tile->partUnderPoint({-40, 40}), 2);
    EXPECT_TRUE(tile->pointInItem({-40, 40}));
    EXPECT_TRUE(tile->pointInItem({0, -33})) << "the bridge between plate and body";
    EXPECT_FALSE(tile->pointInItem({55, -40}));
    EXPECT_FALSE(tile->pointInItem({200, 0}));
    EXPECT_TRUE(tile->intersectsRect(R(50, -10, 100, 20)));
    EXPECT_FALSE(tile->intersectsRect(R(100, -10, 100, 20)));
    EXPECT_TRUE(tile->intersectsRect(R(-45, 40, 5, 5)));
}

// Double clicks open the editor (with the Alt key the connections), a click on the flag asks the
// module to turn it over, a double click on the plate edits the label; the label editor follows the typing.
TEST_F(GraphTileTest, MousePressesAndLabelEditing)
{
    QAVGraphTile* tile = trackAtOrigin();
    EXPECT_FALSE(tile->mouseDown({0, 0}, 1, Qt::NoModifier, *host));
    EXPECT_TRUE(tile->mouseDown({0, 0}, 2, Qt::NoModifier, *host));
    EXPECT_TRUE(tile->mouseDown({-50, 0}, 2, Qt::AltModifier, *host));
    EXPECT_EQ(host->editors, std::vector<QAVGraphTile*>{tile});
    EXPECT_EQ(host->connectionViews, std::vector<QAVGraphTile*>{tile});

    tile->setFlagged(true);
    EXPECT_TRUE(tile->mouseDown({-40, 40}, 1, Qt::NoModifier, *host));
    EXPECT_EQ(host->flagToggles, std::vector<QAVGraphTile*>{tile});
    EXPECT_EQ(panels->beeps, 0);

    EXPECT_FALSE(tile->mouseDown({-35, -45}, 1, Qt::NoModifier, *host));
    EXPECT_TRUE(tile->mouseDown({-35, -45}, 2, Qt::NoModifier, *host));
    EXPECT_EQ(host->edited, tile);
    EXPECT_FALSE(host->editSelects);

    QWidget canvas;
    canvas.resize(400, 300);
    host->canvasWidget = &canvas;
    host->origin = {200, 150};
    std::unique_ptr<QLineEdit> editor(tile->editInView(*host, true));
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(tile->isEditing());
    EXPECT_EQ(editor->text(), QStringLiteral("Main"));
    EXPECT_EQ(editor->selectedText(), QStringLiteral("Main"));
    EXPECT_EQ(editor->parentWidget(), &canvas);
    EXPECT_GT(editor->geometry().y(), 150) << "below the location, where the label is";
    const float before = tile->labelTextWidth();
    QTest::keyClicks(editor.get(), QStringLiteral("A much longer feature title"));
    EXPECT_GT(tile->labelTextWidth(), before);
    tile->endEditing(editor.get());
    EXPECT_FALSE(tile->isEditing());
    EXPECT_EQ(tile->labelTextWidth(), std::min(131.0f, tile->calculateLabelTextWidth()));
    tile->setTitle(QString());
    EXPECT_EQ(tile->title(), QStringLiteral("Main")) << "an empty title is ignored";
    tile->setTitle(QStringLiteral("Feature"));
    EXPECT_EQ(tile->title(), QStringLiteral("Feature"));
}

// Tiles read their state from the model: flag, transition, aspect; a track passes a change of
// aspect to its stories' tiles.
TEST_F(GraphTileTest, StateReadFromTheModel)
{
    DVDViewInfoInterface views(*project);
    views.setViewScreenPosition(p.track, QPointF(40, 80));
    views.setViewAttentionLevel(p.track, 1);
    drain();
    host->tileSize = 1;
    host->locked = true;
    QAVGraphTile* track = host->add(p.track, {40, 80});
    track->setLocation(views.getViewScreenPosition(p.track));
    EXPECT_EQ(track->location(), QPointF(40, 80));
    EXPECT_TRUE(track->isFlagged());
    EXPECT_TRUE(track->isSmall());
    EXPECT_TRUE(track->isLocked());
    EXPECT_FALSE(track->hasTransition());
    QAVGraphTile* story = host->add(p.story, {0, 0});
    EXPECT_FALSE(story->isWideAspect());
    ASSERT_TRUE(DVDTrackInterface(*project).setTrackAspectRatio(p.track, 1));
    drain();
    track->updateAspectRatio();
    EXPECT_TRUE(track->isWideAspect());
    EXPECT_TRUE(story->isWideAspect());
    EXPECT_NE(std::find(host->redrawnItems.begin(), host->redrawnItems.end(), story), host->redrawnItems.end());
    views.setViewAttentionLevel(p.track, 0);
    drain();
    track->updateIsFlagged();
    EXPECT_FALSE(track->isFlagged());
}

// Every link of the fixture project appears once, as a connection of its graph type and direction;
// links to markers and buttons land on their track's and menu's tiles; the cell marker's jump and
// links inside one tile make none.
TEST_F(GraphTileTest, FixtureLinksBecomeTypedConnections)
{
    QAVGraphTile* track = host->add(p.track, {0, 0});
    QAVGraphTile* story = host->add(p.story, {0, -200});
    QAVGraphTile* slides = host->add(p.slideshow, {300, -200});
    QAVGraphTile* mainMenu = host->add(p.mainMenu, {300, 0});
    QAVGraphTile* scenes = host->add(p.scenesMenu, {0, 200});
    QAVGraphTile* script = host->add(p.script, {300, 200});
    host->updateAllConnections();

    struct Row {
        QAVGraphTile *from, *to;
        unsigned type0, type1, type2;
    };
    const Row rows[] = {
        {mainMenu, track, 1, 0, 0},  // Play → chapter of the track (button jump, model type 1)
        {mainMenu, slides, 1, 0, 0}, // Slides
        {scenes, mainMenu, 1, 0, 0}, // Back
        {track, scenes, 1, 0, 0},    // JumpWhenFinished
        {track, script, 0, 1, 0},    // PreScript (model type 2)
        {track, mainMenu, 0, 1, 0},  // the chapter marker's EndJump (the cell marker's is no link)
        {story, scenes, 0, 1, 0},    // the entry's EndJump
        {slides, mainMenu, 1, 0, 0}, // JumpWhenFinished
        {script, story, 1, 0, 0},    // the script's jump (graph type 0)
    };
    for (const Row& row : rows) {
        QAVGraphConnection* c = row.from->connectionToTile(row.to);
        ASSERT_NE(c, nullptr) << row.from->title().toStdString() << " -> " << row.to->title().toStdString();
        EXPECT_EQ(c->numConnectionsOfType(0x1, row.from), row.type0) << row.from->title().toStdString();
        EXPECT_EQ(c->numConnectionsOfType(0x2, row.from), row.type1) << row.from->title().toStdString();
        EXPECT_EQ(c->numConnectionsOfType(0x4, row.from), row.type2) << row.from->title().toStdString();
        EXPECT_EQ(c, row.to->connectionToTile(row.from)) << "one connection for both tiles";
    }
    // The marker button's jump to the slideshow: a link of the track.
    QAVGraphConnection* trackToSlides = track->connectionToTile(slides);
    ASSERT_NE(trackToSlides, nullptr);
    EXPECT_EQ(trackToSlides->numConnectionsOfType(0x7, track), 1u);
    EXPECT_EQ(trackToSlides->numConnectionsOfType(0x7, slides), 0u);

    // Every link once: ten links over eight connections (the main menu and the track, and the main
    // menu and the slideshow, link each other both ways).
    unsigned links = 0;
    for (QAVGraphConnection* c : host->allConnections())
        links += c->numConnectionsOfType(0x7, c->itemOne()) + c->numConnectionsOfType(0x7, c->itemTwo());
    EXPECT_EQ(links, 10u);
    EXPECT_EQ(host->allConnections().size(), 8u);
    QAVGraphConnection* menuTrack = mainMenu->connectionToTile(track);
    ASSERT_NE(menuTrack, nullptr);
    EXPECT_EQ(menuTrack->connectionMask(), 0x3u);

    // Rebuilding keeps the count; a removed link goes away.
    host->updateAllConnections();
    drain();
    unsigned again = 0;
    for (QAVGraphConnection* c : host->allConnections())
        again += c->numConnectionsOfType(0x7, c->itemOne()) + c->numConnectionsOfType(0x7, c->itemTwo());
    EXPECT_EQ(again, 10u);
    MethodsFromInterfaceLayer(*project).setSingleChoiceProperty(p.backButton, QStringLiteral("JumpWhenActivated"), 0);
    drain();
    scenes->updateConnectionList();
    EXPECT_EQ(scenes->connectionToTile(mainMenu), nullptr);
    EXPECT_NE(scenes->connectionToTile(track), nullptr) << "the track's link to the scenes menu stays";
}
