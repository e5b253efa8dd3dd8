// The graph tab in the program's own window, as an author uses it: a project of a track, two
// menus, a slideshow and a script shows one tile each; clicks and Shift-clicks on tiles select the
// items in the project (and the outline's selection selects tiles); two tiles are grouped, the group
// is resized by its square; a picture dropped on the slideshow's tile becomes a slide and a movie
// dropped on the empty canvas a new track whose tile stands at the drop point (each undone), a movie
// over a script is refused; the new track is simulated from its tile's menu; the contextual menu
// makes a menu the first play. With small tiles and locked, the project is saved, plistutil reads
// the graph's four saved settings, and opened again the graph has the same zoom, centre, tile size,
// lock, tile positions and group. An author also arranges the graph by mouse, keys and the automatic
// layout (below), and finds the tiles of a project whose graph was never shown laid out apart, in
// sight, with the project unchanged. Pictures of the window go to the test output folder.
#include "ProgramWindowFixture.h"
#include "ProgramTestLoop.h"

#include "Application/VEZIAppDelegate.h"
#include "Commands/VEZIDocumentCommands.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDSlideshowInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDViewInfoInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "GraphView/DVDGraphView.h"
#include "GraphView/QAVGraphGroupTile.h"
#include "GraphView/QAVGraphTile.h"
#include "GraphView/VEZIProjectGraphModule.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "SimulatorModule/SimulatorModule.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "Runtime/PropertyList.h"
#include "Utilities/VEZIProjectItem.h"
#include "VEZIProjectDocument.h"
#include "VEZIProjectWorkspaceModule.h"

#include <QApplication>
#include <QDirIterator>
#include <QDrag>
#include <QLineEdit>
#include <QDropEvent>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <optional>
#include <map>
#include <gtest/gtest.h>

#include <iostream>

namespace {

class ProgramGraphViewTest : public ProgramWindowFixture {
protected:
    void SetUp() override
    {
        panels->savePath = home.filePath(QStringLiteral("Graph.qavproj"));
        ProgramWindowFixture::SetUp();
    }
    VEZIProjectGraphModule* graph() const
    {
        return dynamic_cast<VEZIProjectGraphModule*>(workspace->moduleWithClass(VEZIProjectGraphModuleClassName));
    }
    // Brings the graph tab forward and waits until its canvas shows.
    DVDGraphView* showGraph()
    {
        workspace->showModule(VEZIProjectWorkspaceModule::moduleTagForModuleClass(VEZIProjectGraphModuleClassName));
        VEZIProjectGraphModule* g = graph();
        EXPECT_NE(g, nullptr) << "the workspace has the graph tab";
        if (!g)
            return nullptr;
        EXPECT_TRUE(programWaitFor([&] { return g->isViewLoaded() && g->canvas() && g->canvas()->isVisible(); }));
        programRunUntilIdle();
        return g->canvas();
    }
    QPoint centreOf(DVDOID oid)
    {
        QAVGraphTile* tile = graph()->itemWithOID(oid);
        EXPECT_NE(tile, nullptr);
        if (!tile)
            return {};
        DVDGraphView* canvas = graph()->canvas();
        canvas->scrollRectToVisibleCenter(tile->drawingBounds());
        programRunUntilIdle();
        return canvas->canvasToWidget().map(tile->hitRectForPart(QAVGraphTile::kBody).center()).toPoint();
    }
    void clickTile(DVDOID oid, Qt::KeyboardModifiers modifiers = {})
    {
        const QPoint at = centreOf(oid);
        QTest::mouseClick(graph()->canvas(), Qt::LeftButton, modifiers, at);
        programRunUntilIdle();
    }
    QSet<DVDOID> documentSelection() const
    {
        const QList<DVDOID> items = document->selectedItems();
        return QSet<DVDOID>(items.begin(), items.end());
    }
    QSet<DVDOID> canvasSelection() const
    {
        QSet<DVDOID> oids;
        for (QAVGraphTile* tile : graph()->canvas()->selectedItems())
            oids.insert(tile->oid());
        return oids;
    }
    // A drag of files as the file manager hands it over, entered and moved at the widget point, then
    // dropped there (drop) or left: whether the canvas would take it (dropped: whether it took it).
    bool dragFiles(const QStringList& files, QPoint at, bool drop)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& file : files)
            urls << QUrl::fromLocalFile(file);
        data.setUrls(urls);
        DVDGraphView* canvas = graph()->canvas();
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(canvas, &enter);
        QDragMoveEvent move(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(canvas, &move);
        const bool takes = move.isAccepted() && move.dropAction() == Qt::LinkAction;
        if (!drop || !takes) {
            QDragLeaveEvent leave;
            QApplication::sendEvent(canvas, &leave);
            return takes;
        }
        QDropEvent dropped(QPointF(at), move.dropAction(), &data, Qt::LeftButton, {});
        QApplication::sendEvent(canvas, &dropped);
        return dropped.isAccepted();
    }
    bool dragIsAccepted(const QStringList& files, QPoint at) { return dragFiles(files, at, false); }
    bool dropFiles(const QStringList& files, QPoint at) { return dragFiles(files, at, true); }
    QString alertTitles() const
    {
        QStringList titles;
        for (const VEZIAlert& alert : panels->alerts)
            titles << alert.title + QStringLiteral(": ") + alert.message;
        return titles.join(QStringLiteral(" | "));
    }
    void undo()
    {
        programRunUntilIdle();
        document->project()->getUndoManager()->getKorrelUndoManager()->undo();
        programRunUntilIdle();
    }
    void shot(const char* name)
    {
        const QString png = QDir(programTestOutputFolder()).absoluteFilePath(QString::fromLatin1(name));
        EXPECT_TRUE(window->grab().toImage().save(png));
        std::cout << "screenshot: " << png.toStdString() << std::endl;
    }
    QString makeMovie()
    {
        const QString movie = home.filePath(QStringLiteral("dropped.m2v"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i",
                                                "testsrc=size=720x480:rate=30000/1001", "-frames:v", "30", "-c:v",
                                                "mpeg2video", "-g", "15", "-bf", "2", "-flags", "+cgop", "-sc_threshold",
                                                "1000000000", "-b:v", "4M", "-maxrate", "8M", "-bufsize", "1835k",
                                                "-aspect", "4:3", movie});
        EXPECT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0) << ffmpeg.readAllStandardError().toStdString();
        return movie;
    }

    // A track, a slideshow (as the program's Add Slideshow makes it), two menus whose buttons link
    // the items, and a script.
    void makeProject()
    {
        VEZIProject& project = *document->project();
        DVDDiskInterface disc(project);
        MethodsFromInterfaceLayer ui(project);
        track = disc.getDiskTrackID(0);
        ui.setPropertyName(track, QStringLiteral("Feature"));
        // The slideshow as the program's Add Slideshow command makes it (with its empty streams).
        VEZIDocumentCommands(*document, workspace).addSlideshow();
        ASSERT_EQ(disc.getNumDiskSlideShows(), 1u);
        slideshow = disc.getDiskSlideShowID(0);
        ui.setPropertyName(slideshow, QStringLiteral("Holiday"));
        mainMenu = disc.newMenu(~0u);
        ui.setPropertyName(mainMenu, QStringLiteral("Main Menu"));
        scenesMenu = disc.newMenu(~0u);
        ui.setPropertyName(scenesMenu, QStringLiteral("Scenes"));
        script = disc.newScript(~0u);
        ui.setPropertyName(script, QStringLiteral("Start"));
        DVDMenuInterface menus(project);
        const DVDOID play = menus.newMenuButton(mainMenu, -1);
        ui.setSingleChoiceProperty(play, QStringLiteral("JumpWhenActivated"), track);
        const DVDOID slides = menus.newMenuButton(mainMenu, -1);
        ui.setSingleChoiceProperty(slides, QStringLiteral("JumpWhenActivated"), slideshow);
        const DVDOID back = menus.newMenuButton(scenesMenu, -1);
        ui.setSingleChoiceProperty(back, QStringLiteral("JumpWhenActivated"), mainMenu);
        programRunUntilIdle();
    }
    // Spreads the tiles in rows of three as an author would have them, and fits them in.
    void spreadTiles()
    {
        DVDGraphView* canvas = graph()->canvas();
        std::vector<DVDOID> order;
        for (const auto& tile : canvas->items())
            order.push_back(tile->oid());
        for (size_t i = 0; i < order.size(); ++i)
            DVDViewInfoInterface(*document->project())
                .setViewScreenPosition(order[i], QPointF(80 + 200.0 * (i % 3), -80 - 180.0 * (i / 3)));
        programRunUntilIdle();
        canvas->zoomToFit();
        programRunUntilIdle();
    }

    DVDOID track = 0, mainMenu = 0, scenesMenu = 0, slideshow = 0, script = 0;
};

} // namespace

TEST_F(ProgramGraphViewTest, AnAuthorNavigatesRegroupsDropsAndReopensTheGraph)
{
    ASSERT_NO_FATAL_FAILURE(makeProject());
    VEZIProject& project = *document->project();
    DVDDiskInterface disc(project);
    programRunUntilIdle();

    DVDGraphView* canvas = showGraph();
    ASSERT_NE(canvas, nullptr);
    VEZIProjectGraphModule* g = graph();
    EXPECT_EQ(g->view()->window(), window) << "in the project's window";
    // One tile per item, tracks first, menus after them, the script last.
    std::vector<DVDOID> order;
    for (const auto& tile : canvas->items())
        order.push_back(tile->oid());
    for (DVDOID oid : {track, slideshow, mainMenu, scenesMenu, script})
        EXPECT_NE(std::find(order.begin(), order.end(), oid), order.end()) << "a tile for each item";
    EXPECT_EQ(order.front(), track);
    EXPECT_EQ(order.back(), script);
    EXPECT_LT(std::find(order.begin(), order.end(), slideshow) - order.begin(),
              std::find(order.begin(), order.end(), mainMenu) - order.begin());
    EXPECT_NE(g->itemWithOID(mainMenu)->connectionToTile(g->itemWithOID(track)), nullptr);

    // Spread the tiles out as an author would have them.
    for (size_t i = 0; i < order.size(); ++i)
        DVDViewInfoInterface(project).setViewScreenPosition(order[i], QPointF(80 + 200.0 * (i % 3), -80 - 180.0 * (i / 3)));
    programRunUntilIdle();
    canvas->zoomToFit();
    programRunUntilIdle();

    // A click selects in the project; Shift-click adds.
    clickTile(mainMenu);
    EXPECT_EQ(documentSelection(), QSet<DVDOID>{mainMenu});
    clickTile(scenesMenu, Qt::ShiftModifier);
    EXPECT_EQ(canvasSelection(), (QSet<DVDOID>{mainMenu, scenesMenu}));
    EXPECT_EQ(documentSelection(), (QSet<DVDOID>{mainMenu, scenesMenu}));
    // The outline's click selects the tile.
    ASSERT_NO_FATAL_FAILURE(clickInOutline(script, false));
    EXPECT_EQ(canvasSelection(), QSet<DVDOID>{script});
    shot("vantaro-graph-view.png");

    // The two menus grouped, the group resized by its square.
    clickTile(mainMenu);
    clickTile(scenesMenu, Qt::ShiftModifier);
    g->runGraphAction(QStringLiteral("group:"));
    programRunUntilIdle();
    QAVGraphGroupTile* group = nullptr;
    for (const auto& tile : canvas->items())
        if (auto* each = dynamic_cast<QAVGraphGroupTile*>(tile.get()))
            group = each;
    ASSERT_NE(group, nullptr);
    const DVDOID groupID = group->oid();
    EXPECT_EQ(group->getChildren().size(), 2u);
    canvas->scrollRectToVisibleCenter(group->calcGroupRect());
    programRunUntilIdle();
    const QRectF area = group->calcGroupRect();
    const QPoint square = canvas->canvasToWidget().map(QPointF(area.right() - 4, area.bottom() - 4)).toPoint();
    QTest::mousePress(canvas, Qt::LeftButton, {}, square);
    QTest::mouseMove(canvas, square + QPoint(20, -10));
    QTest::mouseMove(canvas, square + QPoint(40, -25));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, square + QPoint(40, -25));
    programRunUntilIdle();
    EXPECT_GT(group->groupSize().width(), area.width() + 10);
    const QPointF storedSize = DVDViewInfoInterface(project).getViewSize(groupID);
    EXPECT_EQ(QSizeF(storedSize.x(), storedSize.y()), group->groupSize());
    shot("vantaro-graph-group.png");

    // A picture dropped on the slideshow's tile becomes its slide; undo takes it out again.
    VEZIProject& proj = *document->project();
    const DVDOID slideStream = DVDSlideshowInterface(proj).getSlideShowVideoStreamID(slideshow, 0);
    const uint32_t slidesBefore = DVDStreamInterface(proj).getNumStreamClips(slideStream);
    const QString picture = home.filePath(QStringLiteral("beach.png"));
    QImage image(720, 480, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    ASSERT_TRUE(image.save(picture));
    EXPECT_TRUE(dropFiles({picture}, centreOf(slideshow))) << alertTitles().toStdString();
    EXPECT_TRUE(programWaitFor([&] { return DVDStreamInterface(proj).getNumStreamClips(slideStream) == slidesBefore + 1; }))
        << alertTitles().toStdString();
    EXPECT_TRUE(panels->alerts.empty()) << alertTitles().toStdString();
    undo();
    EXPECT_EQ(DVDStreamInterface(proj).getNumStreamClips(slideStream), slidesBefore);

    // A movie dropped on the empty canvas becomes a new track whose tile stands at the drop point;
    // undo takes track and tile away, redo brings them back.
    const QString movie = makeMovie();
    // A movie over a script's tile is refused.
    EXPECT_FALSE(dragIsAccepted({movie}, centreOf(script)));
    // A place in sight with no tile within 150 units of it, right of the tiles.
    canvas->setZoomValue(1.0);
    const QRectF content = canvas->contentBounds();
    canvas->scrollRectToVisibleCenter(QRectF(content.right() + 200, content.center().y(), 10, 10));
    programRunUntilIdle();
    const QRectF visible = canvas->visibleRect().adjusted(150, 150, -150, -150);
    std::optional<QPointF> empty;
    for (double x = visible.left(); !empty && x <= visible.right(); x += 20)
        for (double y = visible.top(); !empty && y <= visible.bottom(); y += 20) {
            bool clear = true;
            for (const auto& tile : canvas->items())
                clear = clear && !tile->drawingBounds().adjusted(-150, -150, 150, 150).contains(QPointF(x, y));
            if (clear && !canvas->itemAtPoint(QPointF(x, y)))
                empty = QPointF(x, y);
        }
    ASSERT_TRUE(empty.has_value()) << "the window shows empty canvas";
    const QPointF emptyPoint = *empty;
    const uint32_t tracksBefore = disc.getNumDiskTracks();
    const size_t tilesBefore = canvas->items().size();
    EXPECT_TRUE(dropFiles({movie}, canvas->canvasToWidget().map(emptyPoint).toPoint())) << alertTitles().toStdString();
    EXPECT_TRUE(programWaitFor([&] { return disc.getNumDiskTracks() == tracksBefore + 1; })) << alertTitles().toStdString();
    EXPECT_TRUE(panels->alerts.empty()) << alertTitles().toStdString();
    ASSERT_EQ(disc.getNumDiskTracks(), tracksBefore + 1);
    const DVDOID dropped = disc.getDiskTrackID(tracksBefore);
    QAVGraphTile* droppedTile = g->itemWithOID(dropped);
    ASSERT_NE(droppedTile, nullptr);
    EXPECT_EQ(droppedTile->title(), QStringLiteral("dropped"));
    EXPECT_EQ(droppedTile->location(), canvas->constrainLocationForItem(emptyPoint, droppedTile));
    EXPECT_EQ(DVDViewInfoInterface(proj).getViewScreenPosition(dropped), droppedTile->location());
    const QPointF droppedAt = droppedTile->location();
    shot("vantaro-graph-dropped.png");
    undo();
    EXPECT_EQ(disc.getNumDiskTracks(), tracksBefore);
    EXPECT_EQ(g->itemWithOID(dropped), nullptr);
    EXPECT_EQ(canvas->items().size(), tilesBefore);
    document->project()->getUndoManager()->getKorrelUndoManager()->redo();
    programRunUntilIdle();
    ASSERT_EQ(disc.getNumDiskTracks(), tracksBefore + 1);
    ASSERT_NE(g->itemWithOID(dropped), nullptr);
    EXPECT_EQ(g->itemWithOID(dropped)->location(), droppedAt);

    // The dropped track simulated from its tile's contextual menu: the simulator opens on it.
    DVDOID simulated = 0;
    std::function<void()> closeSimulator = [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !SimulatorModule::runningModule()) {
            QTimer::singleShot(100, qApp, closeSimulator);
            return;
        }
        simulated = SimulatorModule::runningModule()->startObject();
        // Closed at once: the run is proven by the window on the track, not by its playing.
        QTimer::singleShot(0, modal, [modal] { modal->close(); });
    };
    clickTile(dropped);
    QAction* simulate = nullptr;
    std::function<void()> pickSimulate = [&] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!popup) {
            QTimer::singleShot(50, qApp, pickSimulate);
            return;
        }
        for (QAction* item : popup->actions())
            if (item->objectName() == QStringLiteral("simulate:"))
                simulate = item;
        popup->close();
        if (simulate && simulate->isEnabled()) {
            QTimer::singleShot(100, qApp, closeSimulator);
            simulate->trigger();
        }
    };
    QTimer::singleShot(50, qApp, pickSimulate);
    const QPoint onDropped = centreOf(dropped);
    QContextMenuEvent droppedMenu(QContextMenuEvent::Mouse, onDropped, canvas->mapToGlobal(onDropped));
    QApplication::sendEvent(canvas, &droppedMenu);
    programRunUntilIdle();
    ASSERT_NE(simulate, nullptr) << "the tile's menu offers Simulate";
    EXPECT_TRUE(programWaitFor([&] { return simulated != 0 && !SimulatorModule::runningModule(); }));
    EXPECT_EQ(simulated, dropped) << "the simulator played the dropped track";

    // The contextual menu on the scenes menu makes it the first play.
    QString menuTexts;
    const QPoint onScenes = centreOf(scenesMenu);
    std::function<void()> answerMenu = [&] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!popup) {
            QTimer::singleShot(50, qApp, answerMenu);
            return;
        }
        programRunUntilIdle();
        const QString png = QDir(programTestOutputFolder()).absoluteFilePath(QStringLiteral("vantaro-graph-menu.png"));
        popup->grab().toImage().save(png);
        QAction* firstPlay = nullptr;
        for (QAction* item : popup->actions()) {
            menuTexts += item->text() + QStringLiteral("|");
            if (item->objectName() == QStringLiteral("makeFirstPlay:"))
                firstPlay = item;
        }
        popup->close();
        if (firstPlay)
            firstPlay->trigger();
    };
    QTimer::singleShot(50, qApp, answerMenu);
    QContextMenuEvent context(QContextMenuEvent::Mouse, onScenes, canvas->mapToGlobal(onScenes));
    QApplication::sendEvent(canvas, &context);
    programRunUntilIdle();
    EXPECT_TRUE(menuTexts.contains(QStringLiteral("First Play"))) << menuTexts.toStdString();
    EXPECT_TRUE(menuTexts.contains(QStringLiteral("Simulate"))) << menuTexts.toStdString();
    EXPECT_EQ(disc.getDiskStartupAction(), scenesMenu);
    EXPECT_TRUE(g->itemWithOID(scenesMenu)->isStartupItem());

    // Small tiles (one undo step of its own), locked, zoomed and scrolled as left, then saved:
    // plistutil reads the graph's settings.
    g->runGraphAction(QStringLiteral("toggleTileSize:"));
    programRunUntilIdle();
    EXPECT_EQ(canvas->tileSize(), 1);
    EXPECT_EQ(document->project()->getUndoManager()->getKorrelUndoManager()->undoActionName(), QStringLiteral("Small Tiles"));
    g->runGraphAction(QStringLiteral("lockSelection:"));
    programRunUntilIdle();
    EXPECT_TRUE(canvas->isLocked());
    canvas->setZoomValue(0.8);
    programRunUntilIdle();
    canvas->scrollRectToVisibleCenter(g->itemWithOID(track)->drawingBounds());
    programRunUntilIdle();
    const double zoom = canvas->zoomValue();
    const QPointF centre = canvas->visibleRect().center();
    // Ids are the project's own for each opening: the tiles are compared by their place in the list.
    std::map<QString, QPointF> locations;
    for (const auto& tile : canvas->items())
        locations[tile->title()] = tile->location();
    ASSERT_TRUE(document->saveDocumentAs());
    const QString bundle = document->fileName();
    // Each setting is a one-entry dictionary of the disc's extended properties.
    std::map<QString, QString> saved;
    const std::map<QString, QString> entries{{"VEZI:GraphicalView:ZoomLevel", "ZoomLevel"},
                                             {"VEZI:GraphicalView:CenterPoint", "CenterPoint"},
                                             {"VEZI:GraphicalView:Locked", "Locked"},
                                             {"VEZI:GraphicalView:TileSize", "TileSize"}};
    QDirIterator files(bundle, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QProcess plistutil;
        plistutil.start(QStringLiteral("plistutil"), {QStringLiteral("-i"), files.next(), QStringLiteral("-f"), QStringLiteral("xml")});
        if (!plistutil.waitForFinished(20000) || plistutil.exitCode() != 0)
            continue;
        const QString xml = QString::fromUtf8(plistutil.readAllStandardOutput());
        for (const auto& [property, key] : entries) {
            // <key>property</key> <dict> <key>data</key> <dict> <key>key</key> <value/> </dict> ...
            const QRegularExpression entry(QStringLiteral("<key>%1</key>\\s*<dict>\\s*<key>data</key>\\s*<dict>\\s*<key>%2</key>"
                                                          "\\s*(<[^>]*/>|<[^>]*>[^<]*</[^>]*>)\\s*</dict>")
                                               .arg(QRegularExpression::escape(property), key));
            const QRegularExpressionMatch match = entry.match(xml);
            if (match.hasMatch())
                saved[property] = match.captured(1);
        }
    }
    const QString zoomEntry = saved["VEZI:GraphicalView:ZoomLevel"];
    ASSERT_TRUE(zoomEntry.startsWith(QStringLiteral("<real>"))) << zoomEntry.toStdString();
    EXPECT_NEAR(zoomEntry.mid(6).section(QLatin1Char('<'), 0, 0).toDouble(), zoom, 1e-4);
    EXPECT_TRUE(saved["VEZI:GraphicalView:CenterPoint"].startsWith(QStringLiteral("<string>{")))
        << saved["VEZI:GraphicalView:CenterPoint"].toStdString();
    EXPECT_EQ(saved["VEZI:GraphicalView:Locked"], QStringLiteral("<true/>"));
    EXPECT_EQ(saved["VEZI:GraphicalView:TileSize"], QStringLiteral("<integer>1</integer>"));

    // Opened again: the same graph.
    ASSERT_NO_FATAL_FAILURE(quit());
    ASSERT_NO_FATAL_FAILURE(launch({bundle}));
    canvas = showGraph();
    ASSERT_NE(canvas, nullptr);
    programRunUntilIdle();
    EXPECT_NEAR(canvas->zoomValue(), zoom, 0.001);
    EXPECT_EQ(canvas->tileSize(), 1) << "small tiles as left";
    EXPECT_TRUE(canvas->isLocked()) << "locked as left";
    EXPECT_LT(QLineF(canvas->visibleRect().center(), centre).length(), 2.0);
    ASSERT_EQ(canvas->items().size(), locations.size());
    QAVGraphGroupTile* reopenedGroup = nullptr;
    for (const auto& tile : canvas->items()) {
        ASSERT_TRUE(locations.count(tile->title())) << tile->title().toStdString();
        EXPECT_EQ(tile->location(), locations[tile->title()]) << tile->title().toStdString();
        if (auto* each = dynamic_cast<QAVGraphGroupTile*>(tile.get()))
            reopenedGroup = each;
    }
    ASSERT_NE(reopenedGroup, nullptr);
    EXPECT_EQ(reopenedGroup->getChildren().size(), 2u);
    shot("vantaro-graph-reopened.png");
}

// The author arranges the graph by hand: a click, a Shift-click, a marquee, a tile dragged to a new
// place, the selection held and dragged out to another part of the window, the arrow keys, a title
// typed in place and the automatic layout; each change undoes. The project saved and opened again
// has the tiles where they were left. Pictures go to the test output folder.
// The tiles of items that have no place on the graph yet (a new project's, or those of a project
// saved before its graph was shown) are laid out apart and in sight when the tab first shows; a
// layout made for showing them is no edit: the title shows no unsaved mark and Undo stays grey.
TEST_F(ProgramGraphViewTest, TilesWithoutAPlaceAreLaidOutApartInSightWithoutChangingTheProject)
{
    const auto undoItem = [&]() -> QAction* {
        QMenu* edit = delegate->menuWithTag(kEditMenuTag);
        emit edit->aboutToShow();
        for (QAction* item : edit->actions())
            if (NorvActionName(item) == QLatin1String("undo:"))
                return item;
        return nullptr;
    };
    const auto expectLaidOutAndUnchanged = [&](size_t tiles, const char* shotName) {
        DVDGraphView* canvas = showGraph();
        ASSERT_NE(canvas, nullptr);
        programRunUntilIdle();
        std::vector<QAVGraphTile*> shown;
        for (const auto& tile : canvas->items())
            if (!dynamic_cast<QAVGraphGroupTile*>(tile.get()))
                shown.push_back(tile.get());
        ASSERT_EQ(shown.size(), tiles);
        const QRectF visible = canvas->visibleRect();
        for (size_t i = 0; i < shown.size(); ++i) {
            const QRectF body = shown[i]->drawingBounds();
            EXPECT_TRUE(visible.contains(body)) << shown[i]->title().toStdString() << " lies in sight";
            for (size_t j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(body.intersects(shown[j]->drawingBounds()))
                    << shown[i]->title().toStdString() << " and " << shown[j]->title().toStdString() << " overlap";
        }
        EXPECT_FALSE(document->isDocumentEdited());
        EXPECT_FALSE(window->isWindowModified()) << "no unsaved mark in the title";
        QAction* undo = undoItem();
        ASSERT_NE(undo, nullptr);
        EXPECT_FALSE(undo->isEnabled()) << undo->text().toStdString();
        shot(shotName);
    };

    // A project of six items saved before its graph was shown, opened again.
    ASSERT_NO_FATAL_FAILURE(makeProject());
    ASSERT_TRUE(document->saveDocumentAs());
    const QString bundle = panels->savePath;
    ASSERT_NO_FATAL_FAILURE(quit());
    ASSERT_NO_FATAL_FAILURE(launch({bundle}));
    ASSERT_NO_FATAL_FAILURE(expectLaidOutAndUnchanged(6, "vantaro-graph-reopened-laid-out.png"));

    // A new project: its menu and its track.
    ASSERT_NO_FATAL_FAILURE(quit());
    ASSERT_NO_FATAL_FAILURE(launch({}));
    ASSERT_NO_FATAL_FAILURE(expectLaidOutAndUnchanged(2, "vantaro-graph-new-project.png"));
}

TEST_F(ProgramGraphViewTest, AnAuthorArrangesTheGraphByMouseKeysAndLayoutAndReopensIt)
{
    ASSERT_NO_FATAL_FAILURE(makeProject());
    DVDGraphView* canvas = showGraph();
    ASSERT_NE(canvas, nullptr);
    VEZIProjectGraphModule* g = graph();
    spreadTiles();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    canvas->setFocus();
    VEZIProject& project = *document->project();
    DVDViewInfoInterface views(project);
    const auto stored = [&](DVDOID oid) { return views.getViewScreenPosition(oid); };
    const auto widgetPoint = [&](QPointF p) { return canvas->canvasToWidget().map(p).toPoint(); };

    // Click, then Shift-click.
    clickTile(mainMenu);
    EXPECT_EQ(canvasSelection(), QSet<DVDOID>{mainMenu});
    clickTile(script, Qt::ShiftModifier);
    EXPECT_EQ(canvasSelection(), (QSet<DVDOID>{mainMenu, script}));
    EXPECT_EQ(documentSelection(), (QSet<DVDOID>{mainMenu, script}));

    // A marquee from the empty canvas above the track down over it and across to the slideshow.
    QAVGraphTile* trackTile = g->itemWithOID(track);
    QAVGraphTile* slidesTile = g->itemWithOID(slideshow);
    const QRectF both = trackTile->drawingBounds().united(slidesTile->drawingBounds());
    canvas->scrollRectToVisibleCenter(both);
    programRunUntilIdle();
    const QPoint from = widgetPoint(QPointF(both.left() - 15, both.bottom() + 15));
    ASSERT_EQ(canvas->itemAtPoint(canvas->convertPointFromWidget(from)), nullptr) << "the marquee starts on empty canvas";
    const QPoint to = widgetPoint(QPointF(both.right() - 10, both.center().y()));
    QTest::mousePress(canvas, Qt::LeftButton, {}, from);
    QTest::mouseMove(canvas, from + (to - from) / 2);
    QTest::mouseMove(canvas, to);
    programRunUntilIdle();
    shot("vantaro-graph-marquee.png");
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
    programRunUntilIdle();
    // What the marquee met: the top row of the spread tiles, the track, the new project's first menu
    // and the slideshow; the second row (the two menus made here and the script) is below it.
    const DVDOID firstMenu = DVDDiskInterface(project).getDiskMenuID(0);
    ASSERT_EQ(MethodsFromInterfaceLayer(project).getPropertyName(firstMenu), QStringLiteral("Untitled Menu"));
    const QSet<DVDOID> met{track, firstMenu, slideshow};
    EXPECT_EQ(canvasSelection(), met);
    EXPECT_EQ(documentSelection(), met);

    // The selection dragged by the track 60 pixels right and 40 down: the project has their new places;
    // one undo puts both back.
    const QPointF trackAt = stored(track), slidesAt = stored(slideshow);
    const QPoint grab = centreOf(track);
    QTest::mousePress(canvas, Qt::LeftButton, {}, grab);
    QTest::mouseMove(canvas, grab + QPoint(30, 20));
    QTest::mouseMove(canvas, grab + QPoint(60, 40));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, grab + QPoint(60, 40));
    programRunUntilIdle();
    const double z = canvas->zoomValue();
    EXPECT_NEAR(stored(track).x() - trackAt.x(), 60 / z, 1.0);
    EXPECT_NEAR(stored(track).y() - trackAt.y(), -40 / z, 1.0);
    EXPECT_EQ(stored(slideshow) - slidesAt, stored(track) - trackAt) << "the selection moves together";
    shot("vantaro-graph-moved.png");
    undo();
    EXPECT_EQ(stored(track), trackAt);
    EXPECT_EQ(stored(slideshow), slidesAt);
    EXPECT_EQ(trackTile->location(), trackAt);

    // Held still for half a second, the selection is dragged out as project items.
    QByteArray dragged;
    QSize picture;
    canvas->setDragRunner([&](QDrag& drag) {
        dragged = drag.mimeData()->data(VEZIDragDropProjectItemsPboardType);
        picture = drag.pixmap().size();
        drag.pixmap().toImage().save(QDir(programTestOutputFolder()).absoluteFilePath(QStringLiteral("vantaro-graph-drag.png")));
        return Qt::CopyAction;
    });
    const QPoint held = centreOf(slideshow);
    QTest::mousePress(canvas, Qt::LeftButton, {}, held);
    EXPECT_TRUE(programWaitFor([&] { return !dragged.isEmpty(); }));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, held);
    canvas->setDragRunner({});
    ASSERT_FALSE(dragged.isEmpty());
    const std::optional<QVariant> plist = Platform::propertyListFromData(dragged);
    ASSERT_TRUE(plist.has_value());
    const QList<DVDOID> items = VEZIProjectItem::oidsFromPropertyListRepresentation(*plist, project);
    EXPECT_EQ(QSet<DVDOID>(items.begin(), items.end()), met);
    EXPECT_GT(picture.width(), int(slidesTile->drawingBounds().width())) << "with its count badge";
    EXPECT_EQ(stored(slideshow), slidesAt) << "a drag out moves nothing";

    // The arrow keys nudge the script right; one undo takes the nudges of the turn back.
    clickTile(script);
    const QPointF scriptAt = stored(script);
    const double step = std::rint(1.0 / canvas->zoomValue());
    QTest::keyClick(canvas, Qt::Key_Right);
    QTest::keyClick(canvas, Qt::Key_Right);
    programRunUntilIdle();
    EXPECT_EQ(stored(script), scriptAt + QPointF(2 * step, 0));
    undo();
    EXPECT_EQ(stored(script), scriptAt);

    // Return edits the scenes menu's title in place; Return commits; undo brings the old name back.
    clickTile(scenesMenu);
    QTest::keyClick(canvas, Qt::Key_Return);
    ASSERT_NE(canvas->currentEditor(), nullptr);
    QTest::keyClicks(canvas->currentEditor(), QStringLiteral("Chapters"));
    programRunUntilIdle();
    shot("vantaro-graph-rename.png");
    QTest::keyClick(canvas->currentEditor(), Qt::Key_Return);
    programRunUntilIdle();
    EXPECT_EQ(MethodsFromInterfaceLayer(project).getPropertyName(scenesMenu), QStringLiteral("Chapters"));
    EXPECT_EQ(g->itemWithOID(scenesMenu)->title(), QStringLiteral("Chapters"));
    undo();
    EXPECT_EQ(MethodsFromInterfaceLayer(project).getPropertyName(scenesMenu), QStringLiteral("Scenes"));

    // The automatic layout moves the tiles around the first tile; undo restores every place; run
    // again, it is what is saved.
    canvas->deselectAll();
    std::map<DVDOID, QPointF> before;
    for (const auto& tile : canvas->items())
        before[tile->oid()] = stored(tile->oid());
    g->runGraphAction(QStringLiteral("autoLayout:"));
    programRunUntilIdle();
    int moved = 0;
    for (const auto& tile : canvas->items()) {
        EXPECT_EQ(stored(tile->oid()), tile->location()) << tile->title().toStdString();
        moved += tile->location() != before[tile->oid()];
    }
    EXPECT_GE(moved, 3);
    shot("vantaro-graph-layout.png");
    undo();
    for (const auto& tile : canvas->items())
        EXPECT_EQ(stored(tile->oid()), before[tile->oid()]) << tile->title().toStdString();
    g->runGraphAction(QStringLiteral("autoLayout:"));
    programRunUntilIdle();

    // Saved and opened again: every tile where it was left.
    std::map<QString, QPointF> locations;
    for (const auto& tile : canvas->items())
        locations[tile->title()] = tile->location();
    ASSERT_TRUE(document->saveDocumentAs());
    const QString bundle = document->fileName();
    ASSERT_NO_FATAL_FAILURE(quit());
    ASSERT_NO_FATAL_FAILURE(launch({bundle}));
    canvas = showGraph();
    ASSERT_NE(canvas, nullptr);
    programRunUntilIdle();
    ASSERT_EQ(canvas->items().size(), locations.size());
    for (const auto& tile : canvas->items()) {
        ASSERT_TRUE(locations.count(tile->title())) << tile->title().toStdString();
        EXPECT_EQ(tile->location(), locations[tile->title()]) << tile->title().toStdString();
    }
    shot("vantaro-graph-arranged-reopened.png");
}
