// The graph tab as the workspace makes it, over the graph fixture project: tiles in folder order,
// following model changes (once per complex change), the selection both ways, groups, flags, first
// play, the settings saved with the project and the user's settings.
#include "../WorkspaceTestSupport.h"
#include "GraphModuleTestSupport.h"
#include "GraphTestSupport.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "Utilities/KestraneTheme.h"
#include "QuadSplit/QAVQuadSplitModule.h"
#include "QuadSplit/VEZIQuadSplitView.h"
#include "Tabs/QAVTabModule.h"

#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/adapter/DVDGroupInterface.h"
#include "DataObjects/adapter/DVDViewInfoInterface.h"
#include "GraphView/DVDGraphView.h"
#include "GraphView/QAVGraphGroupTile.h"
#include "GraphView/QAVGraphUserDefaults.h"
#include "GraphView/VEZIProjectGraphModule.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/UserDefaults.h"
#include "Utilities/VEZIProjectItem.h"

#include <QAction>
#include <QDrag>
#include <QMimeData>
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/PropertyList.h"
#include <map>
#include <functional>
#include <QLineEdit>
#include <QLineF>
#include <QTest>
#include <QToolButton>

namespace {

using graph_test::GraphProject;

// Counts the paint events of the widget it filters.
struct CanvasPaintCounter : QObject {
    int* count;
    explicit CanvasPaintCounter(int* c) : count(c) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        *count += event->type() == QEvent::Paint;
        return false;
    }
};

// Spreads the tiles in rows of four, 220 x 200 units apart.
void spreadGraphTiles(DVDGraphView* canvas, VEZIProject& project)
{
    DVDViewInfoInterface views(project);
    int i = 0;
    for (const auto& t : canvas->items())
        if (!dynamic_cast<QAVGraphGroupTile*>(t.get())) {
            views.setViewScreenPosition(t->oid(), QPointF(220.0 * (i % 4), -200.0 * (i / 4)));
            ++i;
        }
    Platform::EndOfTurnQueue::instance().drain();
}

// A redraw asked for is a posted update request; delivering the posted events paints it then and
// there, however late the window's expose came.
void paintPending()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

class GraphModuleTest : public WorkspaceFixture {
protected:
    void SetUp() override
    {
        WorkspaceFixture::SetUp();
        graph_test::registerGraphModuleForWorkspaces();
        p = graph_test::makeGraphProject(*document->project());
        secondStory = DVDTrackInterface(*document->project()).newTrackStory(p.track);
        MethodsFromInterfaceLayer(*document->project()).setPropertyName(secondStory, QStringLiteral("Long Cut"));
        Platform::EndOfTurnQueue::instance().drain();
        makeWorkspace(fourTabWorkspace({QVariantMap{{"Class", VEZIProjectGraphModuleClassName}}}));
        graph = module<VEZIProjectGraphModule>(VEZIProjectGraphModuleClassName);
        ASSERT_NE(graph, nullptr);
        graph->view();
        canvas = graph->canvas();
        ASSERT_NE(canvas, nullptr);
        document->addProjectObserver(m_observers, VEZISelectionDidChangeNotification,
                                     [this](const Platform::Notification& note) {
                                         postedSelections << VEZIProjectItem::oidsFromPropertyListRepresentation(
                                             note.userInfo.value(VEZISelectionArrayKey), *document->project());
                                     });
    }
    void TearDown() override
    {
        m_observers.clear();
        if (document)
            document->removeProjectObserver(m_observers, VEZISelectionDidChangeNotification);
        WorkspaceFixture::TearDown();
    }
    VEZIProject& proj() const { return *document->project(); }
    DVDUndoManager* undo() const { return proj().getUndoManager(); }
    std::vector<DVDOID> tileOIDs() const
    {
        std::vector<DVDOID> oids;
        for (const auto& tile : canvas->items())
            oids.push_back(tile->oid());
        return oids;
    }
    QAVGraphTile* tile(DVDOID oid) const { return graph->itemWithOID(oid); }
    void select(std::initializer_list<DVDOID> oids)
    {
        canvas->deselectAll();
        for (DVDOID oid : oids)
            canvas->selectItem(tile(oid), true);
        graph->graphViewSelectionDidChange(canvas);
        drain();
    }
    static void drain() { Platform::EndOfTurnQueue::instance().drain(); }
    // The project window shown at 1000 x 800 with the graph's canvas laid out.
    void showWindow()
    {
        QWidget* window = graph->view()->window();
        window->resize(1000, 800);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        for (int i = 0; i < 6000 && !(canvas->isVisible() && canvas->width() > 200); ++i)
            QTest::qWait(5);
        ASSERT_TRUE(canvas->isVisible());
    }
    // The window shown with the story's tile in view, and the canvas's paints counted from when
    // nothing is left to paint.
    void countPaintsOverTheStory(CanvasPaintCounter& counter)
    {
        ASSERT_NO_FATAL_FAILURE(showWindow());
        spreadGraphTiles(canvas, proj());
        QAVGraphTile* story = tile(p.story);
        ASSERT_NE(story, nullptr);
        canvas->scrollRectToVisibleCenter(story->drawingBounds());
        drain();
        paintPending();
        canvas->installEventFilter(&counter);
        paintPending();
        ASSERT_EQ(*counter.count, 0) << "nothing redraws by itself";
    }
    void undoStep()
    {
        drain();
        undo()->getKorrelUndoManager()->undo();
        drain();
    }

    GraphProject p;
    DVDOID secondStory = 0;
    VEZIProjectGraphModule* graph = nullptr;
    DVDGraphView* canvas = nullptr;
    QList<QList<DVDOID>> postedSelections;
    Platform::ObserverGroup m_observers{this};
};

TEST_F(GraphModuleTest, BuildsOneTilePerItemInFolderOrder)
{
    // Groups first, then tracks each followed by its stories, slideshows, menus and scripts.
    const DVDOID group = DVDDiskInterface(proj()).newGroup(~0u);
    drain();
    graph->reloadProject();
    const std::vector<DVDOID> got = tileOIDs();
    ASSERT_GE(got.size(), 9u);
    EXPECT_EQ(std::vector<DVDOID>(got.begin(), got.begin() + 4), (std::vector<DVDOID>{group, p.track, p.story, secondStory}));
    const auto at = [&](DVDOID oid) { return std::find(got.begin(), got.end(), oid) - got.begin(); };
    EXPECT_LT(at(p.slideshow), at(p.mainMenu));
    EXPECT_LT(at(p.mainMenu), at(p.scenesMenu));
    EXPECT_EQ(got.back(), p.script);
    // Every menu of the menu folder has its tile, in the folder's order, between slideshows and scripts.
    for (const auto& t : canvas->items())
        if (t->themeTileIndex() == 0 || t->themeTileIndex() == 1)
            EXPECT_GT(at(t->oid()), at(p.slideshow));
    EXPECT_NE(dynamic_cast<QAVGraphGroupTile*>(tile(group)), nullptr);
    // Links of the fixture become connections: the script's jump reaches the story.
    EXPECT_NE(tile(p.script)->connectionToTile(tile(p.story)), nullptr);
    // The tab shows under the module's label.
    EXPECT_EQ(graph->label(), QStringLiteral("Graphical"));
}

TEST_F(GraphModuleTest, ModelChangesAddRemoveAndReconnectTiles)
{
    DVDDiskInterface disc(proj());
    const DVDOID menu = disc.newMenu(~0u);
    drain();
    ASSERT_NE(tile(menu), nullptr);
    EXPECT_EQ(canvas->items().back()->oid(), menu);
    // A new button of the menu linked to the script joins the two tiles.
    const DVDOID button = DVDMenuInterface(proj()).newMenuButton(menu, -1);
    MethodsFromInterfaceLayer(proj()).setSingleChoiceProperty(button, QStringLiteral("JumpWhenActivated"), p.script);
    drain();
    EXPECT_NE(tile(menu)->connectionToTile(tile(p.script)), nullptr);
    // Renaming redraws; deleting the track takes its stories' tiles with it.
    EXPECT_TRUE(disc.deleteTrack(p.track));
    drain();
    EXPECT_EQ(tile(p.track), nullptr);
    EXPECT_EQ(tile(p.story), nullptr);
    EXPECT_EQ(tile(secondStory), nullptr);
    EXPECT_NE(tile(menu), nullptr);
}

// Only a change of a link rebuilds a tile's connections. A tile's own links are taken off it behind
// the module's back, so that only a rebuild brings them back: a selection or a button's name leaves
// them off; a link's new value brings them back.
TEST_F(GraphModuleTest, OnlyAChangeOfALinkRebuildsATilesConnections)
{
    MethodsFromInterfaceLayer ui(proj());
    struct Case {
        const char* what;
        DVDOID item, target;
        std::function<bool()> change;
    };
    const Case notLinks[] = {
        {"a track's selection", p.track, p.script, [&] { return ui.setSelected(p.track, true); }},
        {"a marker button's name", p.track, p.script, [&] { return ui.setPropertyName(p.markerButton, QStringLiteral("Bonus")); }},
        {"a menu button's name", p.scenesMenu, p.mainMenu, [&] { return ui.setPropertyName(p.backButton, QStringLiteral("Up")); }},
    };
    for (const Case& c : notLinks) {
        QAVGraphTile* from = tile(c.item);
        QAVGraphTile* to = tile(c.target);
        ASSERT_NE(from, nullptr) << c.what;
        from->updateConnectionList();
        ASSERT_NE(from->connectionToTile(to), nullptr) << c.what;
        from->removeFromConnections();
        ASSERT_EQ(from->connectionToTile(to), nullptr) << c.what;
        EXPECT_TRUE(c.change()) << c.what;
        drain();
        EXPECT_EQ(from->connectionToTile(to), nullptr) << c.what << " rebuilt the connections";
    }
    // The track's pre-script comes back with a change of its end jump; the menu's link with its button's.
    ASSERT_TRUE(ui.setSingleChoiceProperty(p.track, QStringLiteral("JumpWhenFinished"), p.mainMenu));
    ASSERT_TRUE(ui.setSingleChoiceProperty(p.backButton, QStringLiteral("JumpWhenActivated"), p.script));
    drain();
    EXPECT_NE(tile(p.track)->connectionToTile(tile(p.script)), nullptr) << "a link's change rebuilds";
    EXPECT_NE(tile(p.scenesMenu)->connectionToTile(tile(p.script)), nullptr) << "a button's link rebuilds";
}

// A marker's changes come as its track's. Its type decides whether its end jump is a link: a cell
// marker made a chapter gives its track's tile that connection, and made a cell again takes it away.
TEST_F(GraphModuleTest, AMarkersTypeChangeRebuildsItsTracksConnections)
{
    MethodsFromInterfaceLayer ui(proj());
    DVDMarkerInterface markers(proj());
    ASSERT_TRUE(ui.setSingleChoiceProperty(p.cell, QStringLiteral("EndJump"), p.story));
    drain();
    QAVGraphTile* track = tile(p.track);
    QAVGraphTile* story = tile(p.story);
    ASSERT_NE(track, nullptr);
    ASSERT_NE(story, nullptr);
    ASSERT_EQ(track->connectionToTile(story), nullptr) << "a cell marker's end jump is no link";
    ASSERT_TRUE(markers.setMarkerChapter(p.cell, true));
    drain();
    EXPECT_NE(track->connectionToTile(story), nullptr) << "the chapter's end jump shows";
    ASSERT_TRUE(markers.setMarkerChapter(p.cell, false));
    drain();
    EXPECT_EQ(track->connectionToTile(story), nullptr) << "a cell again, the connection goes";
    // A chapter's own link changes through the same path.
    ASSERT_TRUE(ui.setSingleChoiceProperty(p.chapter, QStringLiteral("EndJump"), p.story));
    drain();
    EXPECT_NE(track->connectionToTile(story), nullptr) << "a chapter's new end jump shows";
}

TEST_F(GraphModuleTest, ComplexChangeOfFiftyEditsUpdatesOnce)
{
    const size_t before = canvas->items().size();
    const int flushes = graph->flushCount();
    MethodsFromInterfaceLayer(proj()).sendComplexChangeNotification();
    DVDDiskInterface disc(proj());
    for (int i = 0; i < 50; ++i)
        disc.newScript(~0u);
    // Nothing is applied during the change.
    EXPECT_EQ(canvas->items().size(), before);
    drain();
    EXPECT_EQ(graph->flushCount(), flushes + 1);
    EXPECT_EQ(canvas->items().size(), before + 50);
}

TEST_F(GraphModuleTest, MovingATileWritesItsPositionAndUndoBringsItBack)
{
    QAVGraphTile* script = tile(p.script);
    const QPointF before = DVDViewInfoInterface(proj()).getViewScreenPosition(p.script);
    canvas->moveItemToLocation(script, QPointF(300, 200));
    drain();
    EXPECT_EQ(script->location(), QPointF(300, 200));
    EXPECT_EQ(DVDViewInfoInterface(proj()).getViewScreenPosition(p.script), QPointF(300, 200));
    // An undo brings the stored position back and the tile follows the model.
    undoStep();
    EXPECT_EQ(DVDViewInfoInterface(proj()).getViewScreenPosition(p.script), before);
    EXPECT_EQ(script->location(), before);
}

// New menus' tiles go where no tile stands, however the tiles changed between two additions: a
// tile moved onto the next free place, an addition undone, a menu renamed to a long name (its
// label's plate widens) and the project's tiles made again. The canvas keeps the grid its
// placements look tiles up in from one addition to the next; each of these changes must reach it.
TEST_F(GraphModuleTest, AddedMenusTilesAvoidTilesThatChangedSinceTheLastAddition)
{
    DVDDiskInterface disc(proj());
    std::vector<DVDOID> menus;
    const auto addMenu = [&](const char* after) {
        canvas->deselectAll();
        drain();
        const DVDOID menu = disc.newMenu(~0u);
        drain();
        QAVGraphTile* added = tile(menu);
        ASSERT_NE(added, nullptr) << after;
        EXPECT_EQ(canvas->itemAtPoint(added->location(), {added}), nullptr) << "placed on a tile after " << after;
        menus.push_back(menu);
    };
    for (int i = 0; i < 8; ++i)
        ASSERT_NO_FATAL_FAILURE(addMenu("an addition"));
    // The script's tile moved far off, then onto the next place of the cascade: the next tile must
    // step past it.
    canvas->moveItemToLocation(tile(p.script), QPointF(3000, -3000));
    drain();
    ASSERT_NO_FATAL_FAILURE(addMenu("a tile moved off"));
    ASSERT_NO_FATAL_FAILURE(addMenu("a tile moved off"));
    QAVGraphTile* last = tile(menus.back());
    canvas->moveItemToLocation(tile(p.script), last->location() + QPointF(last->drawingBounds().width() - 30, -20));
    drain();
    ASSERT_NO_FATAL_FAILURE(addMenu("a tile moved onto the next place"));
    undoStep();
    ASSERT_EQ(tile(menus.back()), nullptr);
    menus.pop_back();
    ASSERT_NO_FATAL_FAILURE(addMenu("an addition undone"));
    MethodsFromInterfaceLayer(proj()).setPropertyName(menus[5], QStringLiteral("A menu with a name long enough to fill its plate"));
    drain();
    ASSERT_NO_FATAL_FAILURE(addMenu("a rename"));
    graph->reloadProject();
    ASSERT_NO_FATAL_FAILURE(addMenu("the tiles made again"));
}

TEST_F(GraphModuleTest, SelectionIsMirroredBothWaysOncePerTurnWithoutALoop)
{
    postedSelections.clear();
    canvas->selectItem(tile(p.mainMenu), false);
    graph->graphViewSelectionDidChange(canvas);
    canvas->selectItem(tile(p.script), true);
    graph->graphViewSelectionDidChange(canvas);
    EXPECT_TRUE(postedSelections.isEmpty()); // not before the end of the turn
    drain();
    ASSERT_EQ(postedSelections.size(), 1);
    EXPECT_EQ(QSet<DVDOID>(postedSelections[0].begin(), postedSelections[0].end()),
              (QSet<DVDOID>{p.mainMenu, p.script}));

    // The outline's selection selects the tiles and posts nothing back.
    postedSelections.clear();
    VEZIProjectItem::postProjectSelectionDidChangeList({p.track, p.slideshow}, proj());
    drain();
    std::vector<DVDOID> selected;
    for (QAVGraphTile* t : canvas->selectedItems())
        selected.push_back(t->oid());
    std::sort(selected.begin(), selected.end());
    std::vector<DVDOID> expected{p.track, p.slideshow};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(selected, expected);
    EXPECT_EQ(postedSelections.size(), 1); // the outline's own post only
    // A selection of only assets leaves the tiles selected as they were.
    VEZIProjectItem::postProjectSelectionDidChangeList({p.disc}, proj());
    drain();
    EXPECT_EQ(canvas->selectedItemCount(), 2u);
}

TEST_F(GraphModuleTest, GroupUngroupAndDeleteEachUndo)
{
    select({p.mainMenu, p.script});
    graph->group();
    drain();
    const std::vector<QAVGraphTile*> groups = graph->tilesInGroup(0);
    QAVGraphGroupTile* group = nullptr;
    for (const auto& t : canvas->items())
        if (auto* g = dynamic_cast<QAVGraphGroupTile*>(t.get()))
            group = g;
    ASSERT_NE(group, nullptr);
    const DVDOID groupID = group->oid();
    EXPECT_EQ(DVDGroupInterface(proj()).getNumGroupObjects(groupID), 2u);
    EXPECT_EQ(tile(p.mainMenu)->groupOID(), groupID);
    EXPECT_EQ(group->getChildren().size(), 2u);
    // The area holds its members and is never below 128 x 128.
    const QRectF area = group->calcGroupRect();
    EXPECT_GE(area.width(), 128);
    EXPECT_GE(area.height(), 128);
    EXPECT_TRUE(area.contains(tile(p.mainMenu)->drawingBounds()));
    EXPECT_TRUE(area.contains(tile(p.script)->drawingBounds()));

    // A group cannot join a group: the selection holding one is refused (the alert is answered).
    select({groupID});
    EXPECT_FALSE(graph->canSelectionBeGrouped());

    // Ungroup frees the members and deletes the group; undo restores both.
    graph->resolveGroup();
    drain();
    EXPECT_EQ(tile(groupID), nullptr);
    EXPECT_EQ(tile(p.mainMenu)->groupOID(), 0u);
    undoStep();
    ASSERT_NE(tile(groupID), nullptr);
    EXPECT_EQ(tile(p.mainMenu)->groupOID(), groupID);

    // Delete of a tile, then its undo.
    select({p.scenesMenu});
    graph->deleteSelection();
    drain();
    EXPECT_EQ(tile(p.scenesMenu), nullptr);
    undoStep();
    EXPECT_NE(tile(p.scenesMenu), nullptr);

    // Grouping undoes as one step.
    undoStep();
    EXPECT_EQ(tile(groupID), nullptr);
    EXPECT_EQ(tile(p.mainMenu)->groupOID(), 0u);
}

TEST_F(GraphModuleTest, MovingAGroupMovesItsMembersStoredPositions)
{
    select({p.mainMenu});
    graph->group();
    drain();
    QAVGraphGroupTile* group = nullptr;
    for (const auto& t : canvas->items())
        if (auto* g = dynamic_cast<QAVGraphGroupTile*>(t.get()))
            group = g;
    ASSERT_NE(group, nullptr);
    DVDViewInfoInterface views(proj());
    const QPointF member = views.getViewScreenPosition(p.mainMenu);
    // A change of the group's stored position (an undo, another window) moves its members by as much.
    views.setViewScreenPosition(group->oid(), group->location() + QPointF(40, -30));
    drain();
    EXPECT_EQ(views.getViewScreenPosition(p.mainMenu), member + QPointF(40, -30));
    EXPECT_EQ(tile(p.mainMenu)->location(), member + QPointF(40, -30));
}

TEST_F(GraphModuleTest, FlagAndFirstPlay)
{
    select({p.mainMenu, p.script});
    graph->toggleTileFlag(false);
    drain();
    EXPECT_EQ(DVDViewInfoInterface(proj()).getViewAttentionLevel(p.mainMenu), 1u);
    EXPECT_EQ(VEZIProjectGraphModule::flaggedStateForItems(canvas->selectedItems()), 1);
    EXPECT_EQ(undo()->getKorrelUndoManager()->undoActionName(), QStringLiteral("Flag Items"));
    tile(p.script)->setFlagged(false);
    EXPECT_EQ(VEZIProjectGraphModule::flaggedStateForItems(canvas->selectedItems()), -1);

    graph->makeFirstPlay(tile(p.scenesMenu));
    drain();
    EXPECT_EQ(DVDDiskInterface(proj()).getDiskStartupAction(), p.scenesMenu);
    EXPECT_TRUE(tile(p.scenesMenu)->isStartupItem());
    // A button as the first play resolves to its menu's tile.
    DVDDiskInterface(proj()).setDiskStartupAction(p.playButton);
    drain();
    EXPECT_EQ(graph->startupOID(), p.mainMenu);
    EXPECT_FALSE(tile(p.scenesMenu)->isStartupItem());
    EXPECT_TRUE(tile(p.mainMenu)->isStartupItem());
}

TEST_F(GraphModuleTest, ViewSettingsAreSavedWithTheProjectAndOnlyTheTileSizeUndoes)
{
    // A project without graph settings reads zoom 1, centre zero, unlocked, large tiles.
    EXPECT_EQ(graph->getGraphViewZoomLevel(), 1.0);
    EXPECT_EQ(graph->getGraphViewVisibleCenterPoint(), QPointF());
    EXPECT_FALSE(graph->isGraphViewLocked());
    EXPECT_EQ(graph->getGraphViewTileSize(), 0);
    drain();
    const size_t steps = undo()->getKorrelUndoManager()->undoCount();
    graph->setGraphViewZoomLevel(0.5);
    graph->setGraphViewVisibleCenterPoint(QPointF(120, -45.5));
    graph->setGraphViewLocked(true);
    drain();
    EXPECT_EQ(undo()->getKorrelUndoManager()->undoCount(), steps);
    MethodsFromInterfaceLayer ui(proj());
    EXPECT_EQ(ui.getExtendedProperty(p.disc, VEZIProjectGraphModule::kCenterPointProperty, {}),
              (QVariantMap{{"CenterPoint", "{120, -45.5}"}}));
    EXPECT_EQ(graph->getGraphViewVisibleCenterPoint(), QPointF(120, -45.5));
    EXPECT_EQ(graph->getGraphViewZoomLevel(), 0.5);
    graph->setGraphViewLocked(false);

    // Malformed stored values read as the defaults.
    ui.setExtendedProperty(p.disc, VEZIProjectGraphModule::kTileSizeProperty, {{"TileSize", 7}}, true, false);
    ui.setExtendedProperty(p.disc, VEZIProjectGraphModule::kCenterPointProperty, {{"CenterPoint", "{a, 2}"}}, true, false);
    EXPECT_EQ(graph->getGraphViewTileSize(), 0);
    EXPECT_EQ(graph->getGraphViewVisibleCenterPoint(), QPointF());

    // The tile size is the one setting on the undo stack; its step holds the tiles' new places too.
    const QPointF location = tile(p.script)->location();
    graph->toggleTileSize();
    drain();
    EXPECT_EQ(graph->getGraphViewTileSize(), 1);
    EXPECT_EQ(canvas->tileSize(), 1);
    EXPECT_EQ(undo()->getKorrelUndoManager()->undoActionName(), QStringLiteral("Small Tiles"));
    const QPointF smallLocation = tile(p.script)->location();
    EXPECT_NE(smallLocation, location);
    undoStep();
    EXPECT_EQ(graph->getGraphViewTileSize(), 0);
    EXPECT_EQ(canvas->tileSize(), 0);
    EXPECT_EQ(tile(p.script)->location(), location);
    undo()->getKorrelUndoManager()->redo();
    drain();
    EXPECT_EQ(graph->getGraphViewTileSize(), 1);
    EXPECT_EQ(tile(p.script)->location(), smallLocation);

    // Locked, the size cannot change (a beep).
    graph->lockSelection();
    EXPECT_TRUE(graph->isGraphViewLocked());
    EXPECT_TRUE(canvas->isLocked());
    graph->toggleTileSize();
    EXPECT_EQ(graph->getGraphViewTileSize(), 1);
    undoStep();
    EXPECT_FALSE(canvas->isLocked());
}

TEST_F(GraphModuleTest, UserDefaultsReadInRangeAndBroadcastTheirChanges)
{
    Platform::UserDefaults& defaults = Platform::UserDefaults::standard();
    struct Case {
        const char* key;
        qint64 stored;
        uint32_t read;
    };
    const Case cases[] = {
        {"GraphViewConnectionDisplayMode", 2, 2}, {"GraphViewConnectionDisplayMode", 3, 1},
        {"GraphViewConnectionDisplayMode", 7, 1}, {"GraphViewConnectionDisplayMode", -1, 1},
        {"GraphViewConnectionMask", 7, 7},        {"GraphViewConnectionMask", 8, 3},
        {"GraphViewConnectionMask", 9, 3},        {"GraphViewConnectionMask", -2, 3},
    };
    for (const Case& c : cases) {
        defaults.setInteger(c.stored, QString::fromLatin1(c.key));
        const uint32_t read = QString::fromLatin1(c.key) == VEZIGraphViewConnectionMask
                                  ? QAVGraphUserDefaults::graphViewConnectionMask()
                                  : QAVGraphUserDefaults::graphViewConnectionDisplayMode();
        EXPECT_EQ(read, c.read) << c.key << " " << c.stored;
    }
    // Menus and layered menus are one choice.
    EXPECT_EQ(QAVGraphUserDefaults::joinMenuBits(0b10), 0b11u);
    EXPECT_EQ(QAVGraphUserDefaults::joinMenuBits(0b100), 0b100u);

    // Each setter stores, then tells every module; the canvas follows.
    QStringList heard;
    Platform::ObserverGroup heardObservers(&heard);
    for (const QString& name : {GraphViewTileDisplayFlagsChangedNotification, GraphViewConnectionMaskChangedNotification,
                                GraphViewConnectionDisplayModeChangedNotification})
        heardObservers.add(name, nullptr, [&heard](const Platform::Notification& note) { heard << note.name; });
    QAVGraphUserDefaults::setGraphViewConnectionDisplayMode(2);
    QAVGraphUserDefaults::setGraphViewConnectionMask(5);
    graph->changeDisplayedTiles(0, true); // hides menus (and layered menus)
    QAVGraphUserDefaults::setGraphViewSnapsToGrid(true);
    heardObservers.clear();
    EXPECT_EQ(heard, (QStringList{GraphViewConnectionDisplayModeChangedNotification, GraphViewConnectionMaskChangedNotification,
                                  GraphViewTileDisplayFlagsChangedNotification}));
    EXPECT_EQ(canvas->connectionDisplayMode(), 2);
    EXPECT_EQ(canvas->connectionMask(), 5u);
    EXPECT_FALSE(canvas->isItemDisplayed(tile(p.mainMenu)));
    EXPECT_TRUE(canvas->isItemDisplayed(tile(p.script)));
    EXPECT_EQ(QAVGraphUserDefaults::getGraphViewTileDisplayFlags() & 3u, 0u);
    graph->changeDisplayedTiles(VEZIProjectGraphModule::kShowAllTilesTag, false);
    EXPECT_TRUE(canvas->isItemDisplayed(tile(p.mainMenu)));
    for (const char* key : {"GraphViewConnectionDisplayMode", "GraphViewConnectionMask", "GraphViewItemMask",
                            "GraphViewSnapToGridFlag"})
        defaults.removeObjectForKey(QString::fromLatin1(key));
}

TEST_F(GraphModuleTest, GroupResizeSquareFollowsTheMouseDownToItsMinimum)
{
    ASSERT_NO_FATAL_FAILURE(showWindow());
    // The script's tile apart from the others, so that its group's growing corner stays clear of them.
    DVDViewInfoInterface(proj()).setViewScreenPosition(p.script, QPointF(1200, -900));
    drain();
    select({p.script});
    graph->group();
    drain();
    QAVGraphGroupTile* group = nullptr;
    for (const auto& t : canvas->items())
        if (auto* g = dynamic_cast<QAVGraphGroupTile*>(t.get()))
            group = g;
    ASSERT_NE(group, nullptr);
    canvas->scrollRectToVisibleCenter(group->calcGroupRect());
    drain();
    const QSizeF minimum = group->calcMinGroupSize();
    const QRectF area = group->calcGroupRect();
    const QTransform toWidget = canvas->canvasToWidget();
    const QPoint corner = toWidget.map(QPointF(area.right() - 4, area.bottom() - 4)).toPoint();
    // Grow by 60 x 40 (canvas y grows upward, widget y downward).
    QTest::mousePress(canvas, Qt::LeftButton, {}, corner);
    QTest::mouseMove(canvas, corner + QPoint(30, -20));
    QTest::mouseMove(canvas, corner + QPoint(60, -40));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, corner + QPoint(60, -40));
    drain();
    const double zoom = canvas->zoomValue();
    EXPECT_NEAR(group->groupSize().width(), area.width() + 60 / zoom, 1.5);
    EXPECT_NEAR(group->groupSize().height(), area.height() + 40 / zoom, 1.5);
    const QPointF stored = DVDViewInfoInterface(proj()).getViewSize(group->oid());
    EXPECT_EQ(QSizeF(stored.x(), stored.y()), group->groupSize());
    // Dragging far down-left stops at the minimum.
    const QRectF grown = group->calcGroupRect();
    const QPoint corner2 = canvas->canvasToWidget().map(QPointF(grown.right() - 4, grown.bottom() - 4)).toPoint();
    QTest::mousePress(canvas, Qt::LeftButton, {}, corner2);
    QTest::mouseMove(canvas, corner2 + QPoint(-300, 300));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, corner2 + QPoint(-300, 300));
    drain();
    EXPECT_EQ(group->groupSize(), minimum);
}

TEST_F(GraphModuleTest, OverviewFollowsTheTabAndTheQuadrantAndPreferencesRedrawTheTiles)
{
    ASSERT_NO_FATAL_FAILURE(showWindow());
    graph->macroViewButton()->click();
    ASSERT_NE(graph->macroView(), nullptr);
    EXPECT_TRUE(graph->macroView()->isOverviewVisible());

    // Another tab comes forward: the overview goes; the graph's tab again: it shows once the
    // activation is over.
    auto* tabs = dynamic_cast<QAVTabModule*>(graph->supermodule());
    ASSERT_NE(tabs, nullptr);
    tabs->tabViewWillSelect(graph);
    EXPECT_FALSE(graph->macroView()->isOverviewVisible());
    tabs->tabViewDidSelect(graph);
    EXPECT_FALSE(graph->macroView()->isOverviewVisible()) << "not inside the activation";
    QCoreApplication::processEvents();
    EXPECT_TRUE(graph->macroView()->isOverviewVisible());

    // The graph's quadrant closed: the overview is forced out of sight and its button disabled;
    // the quadrant opened again: both come back.
    VEZIQuadSplitView* split = workspace->quadSplitModule()->quadSplitView();
    int quadrant = -1;
    for (int q = 0; q < 4; ++q)
        if (split->subviewInQuadrant(q) && split->subviewInQuadrant(q)->isAncestorOf(canvas))
            quadrant = q;
    ASSERT_GE(quadrant, 0);
    QPointF p, p2;
    split->getDividerPositions(&p, &p2);
    split->collapseQuadrant(quadrant);
    EXPECT_TRUE(graph->macroView()->hasForcedInvisibility());
    EXPECT_FALSE(graph->macroView()->isOverviewVisible());
    EXPECT_FALSE(graph->macroViewButton()->isEnabled());
    split->setDividerPositions(p, p2);
    EXPECT_FALSE(graph->macroView()->hasForcedInvisibility());
    EXPECT_TRUE(graph->macroView()->isOverviewVisible());
    EXPECT_TRUE(graph->macroViewButton()->isEnabled());

    // The thumbnail offset and the background colours of the preferences redraw the canvas.
    int paints = 0;
    CanvasPaintCounter counter(&paints);
    paintPending();
    canvas->installEventFilter(&counter);
    paintPending();
    EXPECT_EQ(paints, 0) << "nothing redraws by itself";
    VEZIUserPreferences().setVideoThumbnailOffset(2.5f);
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints > 0; }, 20000));
    paintPending();
    paints = 0;
    Platform::UserDefaults::standard().setBool(true, QStringLiteral("GraphViewUnrelatedKey"));
    paintPending();
    EXPECT_EQ(paints, 0) << "other preferences leave the canvas alone";
    canvas->removeEventFilter(&counter);
    Platform::UserDefaults::standard().removeObjectForKey(QStringLiteral("GraphViewUnrelatedKey"));
    Platform::UserDefaults::standard().removeObjectForKey(QStringLiteral("VideoThumbnailOffset"));
}

TEST_F(GraphModuleTest, FilterCellsAndButtonsCarryTheThemeIconsAndTheirStateInTheTooltip)
{
    QWidget* strip = graph->tabAccessoryView();
    ASSERT_NE(strip, nullptr);
    const auto cell = [strip](int type) { return strip->findChild<QToolButton*>(QStringLiteral("GraphTileFilter%1").arg(type)); };
    // Each kind shows the outline's icon of it; both kinds of menu are the one menu cell.
    const int outlineIcon[] = {2, 2, 24, 4, 5, 9};
    for (int type = 0; type < 6; ++type) {
        ASSERT_NE(cell(type), nullptr) << type;
        EXPECT_EQ(cell(type)->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32),
                  KestraneTheme::image(KestraneTheme::kOutlineImages, outlineIcon[type]).toImage().convertToFormat(QImage::Format_ARGB32))
            << type;
    }
    EXPECT_FALSE(cell(1)->isVisibleTo(strip));
    EXPECT_EQ(cell(3)->toolTip(), QStringLiteral("Hide ") + cell(3)->text());
    graph->changeDisplayedTiles(3, true); // tracks hidden
    EXPECT_FALSE(cell(3)->isChecked());
    EXPECT_EQ(cell(3)->toolTip(), QStringLiteral("Show ") + cell(3)->text());
    graph->changeDisplayedTiles(VEZIProjectGraphModule::kShowAllTilesTag, false);
    // Fit, overview and lock: three different pictures, no titles.
    QSet<qint64> pictures;
    for (QToolButton* button : {graph->fitButton(), graph->macroViewButton(), graph->lockButton()}) {
        ASSERT_FALSE(button->icon().isNull()) << button->objectName().toStdString();
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
        pictures.insert(button->icon().pixmap(16, 16).cacheKey());
    }
    EXPECT_EQ(pictures.size(), 3);
    EXPECT_EQ(graph->lockButton()->toolTip(), QStringLiteral("Lock the locations of the items"));
    graph->lockSelection();
    EXPECT_EQ(graph->lockButton()->toolTip(), QStringLiteral("Unlock the locations of the items"));
    graph->lockSelection();
    Platform::UserDefaults::standard().removeObjectForKey(QStringLiteral("GraphViewItemMask"));
}

TEST_F(GraphModuleTest, AutomaticLayoutReachesTheProjectAsOneUndoStep)
{
    DVDViewInfoInterface views(proj());
    std::map<DVDOID, QPointF> before;
    for (const auto& t : canvas->items())
        before[t->oid()] = views.getViewScreenPosition(t->oid());
    // The first play is the start: it goes to the middle of the view.
    DVDDiskInterface(proj()).setDiskStartupAction(p.script);
    drain();
    const QPointF middle = canvas->visibleRect().center();
    graph->runGraphAction(QStringLiteral("autoLayout:"));
    drain();
    EXPECT_EQ(tile(p.script)->location(), QPointF(std::round(float(middle.x())), std::round(float(middle.y()))));
    int moved = 0;
    for (const auto& t : canvas->items()) {
        EXPECT_EQ(views.getViewScreenPosition(t->oid()), t->location()) << t->title().toStdString();
        moved += t->location() != before[t->oid()];
    }
    EXPECT_GE(moved, 5);
    undoStep();
    for (const auto& t : canvas->items()) {
        EXPECT_EQ(views.getViewScreenPosition(t->oid()), before[t->oid()]) << t->title().toStdString();
        EXPECT_EQ(t->location(), before[t->oid()]) << t->title().toStdString();
    }
    // Locked, the command is not offered.
    QAction item;
    item.setObjectName(QStringLiteral("autoLayout:"));
    EXPECT_TRUE(graph->validateLocalUserInterfaceItem(&item));
    graph->lockSelection();
    EXPECT_FALSE(graph->validateLocalUserInterfaceItem(&item));
    graph->lockSelection();
}

TEST_F(GraphModuleTest, ArrangeCommandsMoveTheSelectionAndEachUndoes)
{
    const std::vector<DVDOID> three{p.mainMenu, p.scenesMenu, p.script};
    const auto place = [&](std::vector<QPointF> at) {
        for (size_t i = 0; i < three.size(); ++i)
            DVDViewInfoInterface(proj()).setViewScreenPosition(three[i], at[i]);
        drain();
        select({p.mainMenu, p.scenesMenu, p.script});
    };
    const auto body = [&](DVDOID oid) { return tile(oid)->hitRectForPart(QAVGraphTile::kBody); };
    const double w = tile(p.script)->drawingBounds().width(), h = tile(p.script)->drawingBounds().height();
    struct Case {
        const char* action;
        int tag;
        std::vector<QPointF> from;
        std::function<void()> check;
    };
    const std::vector<QPointF> scattered{{0, 0}, {37, 210}, {410, -95}};
    const Case cases[] = {
        {"changeAlignment:", 1, scattered, [&] {
             for (DVDOID oid : three)
                 EXPECT_EQ(body(oid).left(), body(p.mainMenu).left());
             EXPECT_EQ(tile(p.scenesMenu)->location().y(), 210) << "the other axis stays";
         }},
        {"changeAlignment:", 32, scattered, [&] { // top edges (y grows upward)
             for (DVDOID oid : three)
                 EXPECT_EQ(body(oid).bottom(), body(p.scenesMenu).bottom());
         }},
        {"changeAlignment:", 2 | 16, scattered, [&] {
             for (DVDOID oid : three)
                 EXPECT_NEAR(QLineF(body(oid).center(), body(p.mainMenu).center()).length(), 0, 1.0);
         }},
        {"distributeHorizontally:", 0, {{0, 0}, {10, 50}, {600, 20}}, [&] {
             EXPECT_EQ(tile(p.mainMenu)->location(), QPointF(0, 0));
             EXPECT_EQ(tile(p.scenesMenu)->location(), QPointF(300, 50));
             EXPECT_EQ(tile(p.script)->location(), QPointF(600, 20));
         }},
        {"distributeHorizontally:", 0, {{0, 0}, {10, 50}, {20, 20}}, [&] { // too close: a tile's width apart
             EXPECT_EQ(tile(p.scenesMenu)->location().x(), std::round(w));
             EXPECT_EQ(tile(p.script)->location().x(), 2 * std::round(w));
         }},
        {"distributeVertically:", 0, {{0, 0}, {10, 5}, {20, 10}}, [&] { // the topmost keeps its place
             EXPECT_EQ(tile(p.script)->location(), QPointF(20, 10));
             EXPECT_EQ(tile(p.scenesMenu)->location(), QPointF(10, 10 - std::round(h)));
             EXPECT_EQ(tile(p.mainMenu)->location(), QPointF(0, 10 - 2 * std::round(h)));
         }},
        {"alignSelectionWithGrid:", 0, {{3, 4}, {17, -26}, {401, 95}}, [&] {
             for (DVDOID oid : three)
                 EXPECT_EQ(tile(oid)->location(), DVDGraphView::constrainPointToGrid(tile(oid)->location()));
             EXPECT_NE(tile(p.mainMenu)->location(), QPointF(3, 4));
         }},
    };
    for (const Case& c : cases) {
        place(c.from);
        drain();
        QAction sender;
        sender.setObjectName(QString::fromLatin1(c.action));
        sender.setData(c.tag);
        EXPECT_TRUE(graph->validateLocalUserInterfaceItem(&sender)) << c.action;
        graph->runGraphAction(QString::fromLatin1(c.action), &sender);
        drain();
        SCOPED_TRACE(std::string(c.action) + " " + std::to_string(c.tag));
        c.check();
        for (DVDOID oid : three)
            EXPECT_EQ(DVDViewInfoInterface(proj()).getViewScreenPosition(oid), tile(oid)->location());
        undoStep();
        for (size_t i = 0; i < three.size(); ++i)
            EXPECT_EQ(tile(three[i])->location(), c.from[i]) << "undone";
    }
    // One tile selected: aligning and distributing are not offered; aligning it to the grid is.
    select({p.script});
    for (const char* action : {"changeAlignment:", "distributeHorizontally:", "distributeVertically:"}) {
        QAction item;
        item.setObjectName(QString::fromLatin1(action));
        EXPECT_FALSE(graph->validateLocalUserInterfaceItem(&item)) << action;
    }
    QAction grid;
    grid.setObjectName(QStringLiteral("alignSelectionWithGrid:"));
    EXPECT_TRUE(graph->validateLocalUserInterfaceItem(&grid));
    // Arranged by type: menus first, then the script, in rows from the bodies' top-left.
    select({});
    graph->runGraphAction(QStringLiteral("distributeByType:"));
    drain();
    std::vector<QAVGraphTile*> ordered;
    for (const auto& t : canvas->items())
        ordered.push_back(t.get());
    std::stable_sort(ordered.begin(), ordered.end(), [](const QAVGraphTile* a, const QAVGraphTile* b) { return a->orderByTypeAndName(b); });
    // Row by row downwards, left to right: each next tile is right of the one before or on a lower row.
    for (size_t i = 1; i < ordered.size(); ++i) {
        const QPointF a = ordered[i - 1]->location(), b = ordered[i]->location();
        EXPECT_TRUE((b.y() == a.y() && b.x() > a.x()) || b.y() < a.y()) << ordered[i]->title().toStdString();
    }
}

TEST_F(GraphModuleTest, ArrowKeysNudgeTheSelection)
{
    select({p.mainMenu, p.script});
    const QPointF menu = tile(p.mainMenu)->location(), script = tile(p.script)->location();
    const QPointF scenes = tile(p.scenesMenu)->location();
    canvas->setZoomValue(1.0);
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Up, Qt::Key_Left})
        QTest::keyClick(canvas, key);
    drain();
    EXPECT_EQ(tile(p.mainMenu)->location(), menu + QPointF(2, 1));
    EXPECT_EQ(tile(p.script)->location(), script + QPointF(2, 1));
    EXPECT_EQ(tile(p.scenesMenu)->location(), scenes) << "not selected";
    EXPECT_EQ(DVDViewInfoInterface(proj()).getViewScreenPosition(p.script), script + QPointF(2, 1));
    // Ten units a step with snapping; one screen point is two units at half size.
    canvas->setSnapsToGrid(true);
    QTest::keyClick(canvas, Qt::Key_Down);
    EXPECT_EQ(tile(p.script)->location(), script + QPointF(2, -9));
    canvas->setSnapsToGrid(false);
    canvas->setZoomValue(0.5);
    QTest::keyClick(canvas, Qt::Key_Left);
    EXPECT_EQ(tile(p.script)->location(), script + QPointF(0, -9));
    drain();
    // The nudges of one turn undo together.
    undoStep();
    EXPECT_EQ(tile(p.script)->location(), script + QPointF(2, 1));
    undoStep();
    EXPECT_EQ(tile(p.script)->location(), script);
    // Locked, nothing moves.
    graph->lockSelection();
    EXPECT_FALSE(canvas->nudgeSelectionInDirection(3));
    EXPECT_EQ(tile(p.script)->location(), script);
    graph->lockSelection();
}

// A story's thumbnail shows the media it starts in: the track's word that this media changed
// (the story as the object) redraws the story's tile; the same word about a menu leaves the canvas alone.
TEST_F(GraphModuleTest, AStorysTileRedrawsWhenTheMediaItStartsInChanged)
{
    int paints = 0;
    CanvasPaintCounter counter(&paints);
    ASSERT_NO_FATAL_FAILURE(countPaintsOverTheStory(counter));
    const MethodsFromInterfaceLayer ui(proj());
    const auto assetModified = [&](DVDOID oid) {
        Platform::NotificationCenter::defaultCenter().postNotification(
            QStringLiteral("QAVAssociatedAssetWasModifiedNotification"), static_cast<const DVDMessageClient*>(ui.getObjectPtr(oid)));
    };
    assetModified(p.mainMenu);
    paintPending();
    EXPECT_EQ(paints, 0) << "a menu's media is no story's";
    assetModified(p.story);
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints > 0; }, 20000));
    canvas->removeEventFilter(&counter);
}

// A story's tile shows its first entry: an entry added or deleted after the first leaves it, one put
// first or the first deleted redraws it.
TEST_F(GraphModuleTest, AStorysTileRedrawsWhenItsFirstEntryChanges)
{
    int paints = 0;
    CanvasPaintCounter counter(&paints);
    ASSERT_NO_FATAL_FAILURE(countPaintsOverTheStory(counter));
    DVDStoryInterface stories(proj());
    const DVDOID last = stories.newStoryEntry(p.story, -1);
    ASSERT_TRUE(isValidOID(last));
    drain();
    paintPending();
    EXPECT_EQ(paints, 0) << "a second entry is not the first";
    const DVDOID first = stories.newStoryEntry(p.story, 0);
    ASSERT_TRUE(isValidOID(first));
    drain();
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints > 0; }, 20000)) << "a new first entry";
    paintPending();
    paints = 0;
    ASSERT_TRUE(stories.deleteStoryEntry(p.story, last));
    drain();
    paintPending();
    EXPECT_EQ(paints, 0) << "the last entry deleted";
    ASSERT_TRUE(stories.deleteStoryEntry(p.story, first));
    drain();
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints > 0; }, 20000)) << "the first entry deleted";
    canvas->removeEventFilter(&counter);
}

// A click on a flagged tile's flag takes the flag off the item, as one undo step; the undo puts it back.
TEST_F(GraphModuleTest, AClickOnATilesFlagTakesItOffAsOneUndoStep)
{
    ASSERT_NO_FATAL_FAILURE(showWindow());
    spreadGraphTiles(canvas, proj());
    DVDViewInfoInterface views(proj());
    views.setViewAttentionLevel(p.scenesMenu, 1);
    drain();
    QAVGraphTile* scenes = tile(p.scenesMenu);
    ASSERT_TRUE(scenes->isFlagged());
    canvas->scrollRectToVisibleCenter(scenes->drawingBounds());
    drain();
    const QPoint at = canvas->canvasToWidget().map(scenes->hitRectForPart(QAVGraphTile::kFlag).center()).toPoint();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, at);
    drain();
    EXPECT_FALSE(scenes->isFlagged());
    EXPECT_EQ(views.getViewAttentionLevel(p.scenesMenu), 0u);
    EXPECT_EQ(undo()->getKorrelUndoManager()->undoActionName(), QString::fromUtf8("Flag \u201CScenes\u201D"));
    undoStep();
    EXPECT_EQ(views.getViewAttentionLevel(p.scenesMenu), 1u);
    EXPECT_TRUE(scenes->isFlagged());
}

TEST_F(GraphModuleTest, TilesLetGoOverAGroupJoinItWithTheirPlacesAsOneUndoStep)
{
    ASSERT_NO_FATAL_FAILURE(showWindow());
    spreadGraphTiles(canvas, proj());
    select({p.script});
    graph->group();
    drain();
    QAVGraphGroupTile* group = dynamic_cast<QAVGraphGroupTile*>(tile(tile(p.script)->groupOID()));
    ASSERT_NE(group, nullptr);
    DVDViewInfoInterface views(proj());
    QAVGraphTile* scenes = tile(p.scenesMenu);
    const QPointF scenesBefore = scenes->location();
    canvas->setZoomValue(0.5);
    canvas->scrollRectToVisibleCenter(group->calcGroupRect().united(scenes->drawingBounds()));
    drain();
    select({p.scenesMenu});
    const QTransform toWidget = canvas->canvasToWidget();
    const QRectF area = group->calcGroupRect();
    const QPoint from = toWidget.map(scenes->hitRectForPart(QAVGraphTile::kBody).center()).toPoint();
    // Let go over the group's area, clear of its member.
    QPointF inside(area.right() - 20, area.bottom() - 20);
    for (double y = area.bottom() - 20; y > area.top() + 10; y -= 10)
        if (!tile(p.script)->drawingBounds().adjusted(-5, -5, 5, 5).contains(QPointF(area.right() - 20, y))) {
            inside = QPointF(area.right() - 20, y);
            break;
        }
    const QPoint to = toWidget.map(inside).toPoint();
    QTest::mousePress(canvas, Qt::LeftButton, {}, from);
    QTest::mouseMove(canvas, from + (to - from) / 2);
    QTest::mouseMove(canvas, to);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
    drain();
    EXPECT_NE(scenes->location(), scenesBefore);
    EXPECT_EQ(scenes->groupOID(), group->oid()) << "the tile joined the group it was let go over";
    EXPECT_EQ(views.getViewGroupID(p.scenesMenu), group->oid());
    EXPECT_EQ(views.getViewScreenPosition(p.scenesMenu), scenes->location()) << "its place reached the project";
    EXPECT_EQ(undo()->getKorrelUndoManager()->undoActionName(), graph->graphString(QStringLiteral("GroupMenuTitle")));
    // One undo takes it out of the group and back to where it was.
    undoStep();
    EXPECT_EQ(views.getViewGroupID(p.scenesMenu), 0u);
    EXPECT_EQ(views.getViewScreenPosition(p.scenesMenu), scenesBefore);
    EXPECT_EQ(scenes->location(), scenesBefore);
    EXPECT_EQ(scenes->groupOID(), 0u);
}

TEST_F(GraphModuleTest, TitlesEditedOnTheCanvasRenameAsOneUndoStepAndDragsCarryProjectItems)
{
    ASSERT_NO_FATAL_FAILURE(showWindow());
    spreadGraphTiles(canvas, proj());
    QWidget* window = canvas->window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    select({p.track});
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_Return);
    ASSERT_NE(canvas->currentEditor(), nullptr);
    QTest::keyClicks(canvas->currentEditor(), QStringLiteral("Feature"));
    QTest::keyClick(canvas->currentEditor(), Qt::Key_Return);
    drain();
    EXPECT_EQ(canvas->currentEditor(), nullptr);
    EXPECT_EQ(MethodsFromInterfaceLayer(proj()).getPropertyName(p.track), QStringLiteral("Feature"));
    EXPECT_EQ(tile(p.track)->title(), QStringLiteral("Feature"));
    EXPECT_TRUE(canvas->hasFocus()) << "Return leaves the keys with the canvas";
    EXPECT_EQ(undo()->getKorrelUndoManager()->undoActionName(), graph->graphString(QStringLiteral("RenameTileActionName")));
    undoStep();
    EXPECT_NE(MethodsFromInterfaceLayer(proj()).getPropertyName(p.track), QStringLiteral("Feature"));

    // A press held on a selected tile drags the selection out as project items.
    select({p.mainMenu, p.scenesMenu});
    QByteArray items;
    canvas->setDragRunner([&](QDrag& drag) {
        items = drag.mimeData()->data(VEZIDragDropProjectItemsPboardType);
        return Qt::CopyAction;
    });
    canvas->scrollRectToVisibleCenter(tile(p.mainMenu)->drawingBounds());
    drain();
    const QPoint at = canvas->canvasToWidget().map(tile(p.mainMenu)->hitRectForPart(QAVGraphTile::kBody).center()).toPoint();
    QTest::mousePress(canvas, Qt::LeftButton, {}, at);
    for (int i = 0; i < 6000 && items.isEmpty(); ++i)
        QTest::qWait(5);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, at);
    canvas->setDragRunner({});
    ASSERT_FALSE(items.isEmpty());
    const std::optional<QVariant> plist = Platform::propertyListFromData(items);
    ASSERT_TRUE(plist.has_value());
    QList<DVDOID> oids = VEZIProjectItem::oidsFromPropertyListRepresentation(*plist, proj());
    std::sort(oids.begin(), oids.end());
    QList<DVDOID> expected{p.mainMenu, p.scenesMenu};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(oids, expected);

    // "l" locks through the module (undoable), and unlocks.
    QTest::keyClick(canvas, Qt::Key_L);
    EXPECT_TRUE(canvas->isLocked());
    EXPECT_TRUE(graph->isGraphViewLocked());
    undoStep();
    EXPECT_FALSE(canvas->isLocked());
}

} // namespace
