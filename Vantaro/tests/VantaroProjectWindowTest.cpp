// The project window as an author meets it: File > Import… reaches the assets bin; a saved project
// reopened counts as unchanged (selecting in the outline changes nothing) and the window's title names
// it with the mark of unsaved changes; the outline opens an editor's tab in front, offers its commands
// on a right click and opens the folder something new was added to; an editor tab restored with the
// workspace edits an object; the viewer that Space floated out of an expanded editor comes back from
// the Window menu, whose items stay answered while the floating viewer is the active window.
#include "ProgramWindowFixture.h"

#include <QDialog> // before the bin's header, whose progress window holds one

#include "Application/VEZIAppDelegate.h"
#include "Commands/VEZIDocumentCommands.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "GraphView/DVDGraphView.h"
#include "GraphView/VEZIProjectGraphModule.h"
#include "Modules/QAVEditorModule.h"
#include "NorvSupport/NorvInterface/NorvExtendedOutlineView.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "OutlineView/QAVProjectOutlineEditor.h"
#include "OutlineView/QAVOutlineModule.h"
#include "Tabs/QAVTabModule.h"
#include "Tabs/QAVTabView.h"
#include "NorvSupport/NorvInterface/NorvWindowController.h"
#include "VEZIDocumentController.h"
#include "VEZIProjectBinModule.h"
#include "VEZIProjectDocument.h"
#include "VEZIProjectHierarchyModule.h"
#include "VEZIProjectWorkspaceModule.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <typeinfo>

namespace {

class ProgramProjectWindow : public ProgramWindowFixture {
protected:
    VEZIProjectHierarchyModule* hierarchy()
    {
        auto* outline = dynamic_cast<QAVOutlineModule*>(workspace->moduleWithClass(QStringLiteral("QAVOutlineModule")));
        return outline ? outline->hierarchyModule() : nullptr;
    }
    DVDOID discChild(int32_t classID)
    {
        MethodsFromInterfaceLayer ui(*document->project());
        const DVDOID disc = DVDDiskInterface(*document->project()).getDiskID();
        for (uint32_t i = 0; i < ui.getNumChildren(disc); ++i)
            if (ui.getClassID(ui.getNthChildID(disc, i)) == classID)
                return ui.getNthChildID(disc, i);
        return 0;
    }
    QAction* fileMenuItem(const QString& action)
    {
        for (QAction* item : delegate->menuWithTag(kFileMenuTag)->actions())
            if (NorvActionName(item) == action)
                return item;
        return nullptr;
    }
};

TEST_F(ProgramProjectWindow, FileImportBringsTheChosenFilesIntoTheAssetsBin)
{
    for (const char* name : {"one.png", "two.png"}) {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        ASSERT_TRUE(picture.save(home.filePath(QString::fromLatin1(name))));
    }
    QAction* item = fileMenuItem(QStringLiteral("importAsset:"));
    ASSERT_NE(item, nullptr) << "File > Import…";
    EXPECT_EQ(item->text(), QStringLiteral("Import…"));
    emit delegate->menuWithTag(kFileMenuTag)->aboutToShow();
    EXPECT_TRUE(item->isEnabled());
    panels->chosenFiles = {home.filePath("one.png"), home.filePath("two.png")};
    item->trigger();
    ASSERT_EQ(panels->filePanels.size(), 1u) << "the bin's import panel";
    EXPECT_TRUE(panels->filePanels[0].allowsFolders);
    auto* bin = dynamic_cast<VEZIProjectBinModule*>(workspace->moduleWithClass(QStringLiteral("VEZIProjectBinModule")));
    ASSERT_NE(bin, nullptr);
    const DVDOID assets = DVDAssetFolderInterface(*document->project()).getMainAssetFolderID();
    EXPECT_TRUE(programWaitFor([&] { return MethodsFromInterfaceLayer(*document->project()).getNumChildren(assets) == 2; }));
    EXPECT_TRUE(panels->alerts.empty());
}

// Saved, closed and opened again: unchanged, also after a track is selected in the outline; the
// title is the project's name and shows the mark once something changes.
TEST_F(ProgramProjectWindow, AReopenedProjectIsUnchangedAndTheTitleNamesIt)
{
    ASSERT_TRUE(isValidOID(movieTrack(30, false)));
    QDir().mkpath(home.filePath("Projects"));
    panels->savePath = home.filePath("Projects/Walk.qavproj");
    ASSERT_TRUE(document->saveDocumentAs());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Walk[*]"));
    EXPECT_FALSE(window->isWindowModified());

    auto& controller = VEZIDocumentController::sharedDocumentController();
    ASSERT_TRUE(controller.closeAllQAVDocuments());
    VEZIProjectDocument* opened = controller.openDocumentWithContentsOfFile(panels->savePath, true);
    ASSERT_NE(opened, nullptr);
    ASSERT_NO_FATAL_FAILURE(adopt(opened));
    // The reopened window shown and drawn, what its opening set off done.
    ASSERT_TRUE(programAwait("the reopened window holds still", [&] { return programWaitForStillPicture(window, {}, 1000); }));
    EXPECT_FALSE(document->isDocumentEdited()) << "nothing was changed";
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Walk[*]"));
    EXPECT_FALSE(window->isWindowModified());

    const DVDOID track = DVDDiskInterface(*document->project()).getNthChildID(discChild(eDVDTrackFolder_CLASSID), 0);
    ASSERT_TRUE(isValidOID(track));
    ASSERT_NO_FATAL_FAILURE(clickInOutline(track, false));
    EXPECT_FALSE(document->isDocumentEdited()) << "selecting is no change";

    // The editors restored with the workspace show an object, not "Nothing to edit".
    for (const char* cls : {"VEZIMenuEditorModule", "VEZIProjectTimelineEditorModule"})
        if (auto* editor = dynamic_cast<QAVEditorModule*>(workspace->moduleWithClass(QString::fromLatin1(cls)));
            editor && editor->isViewInstalled())
            EXPECT_TRUE(isValidOID(editor->oid())) << cls;

    MethodsFromInterfaceLayer(*document->project()).setPropertyName(track, QStringLiteral("Renamed"));
    programRunUntilIdle();
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_TRUE(window->isWindowModified()) << "the title shows the mark";
    // A label changing in the workspace names the window from the document again: the mark keeps its place.
    workspace->moduleDidChangeLabel(workspace);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Walk[*]"));
    EXPECT_TRUE(window->isWindowModified());
}

// A new slideshow opens its folder; a double click on a track brings its editor's tab in front of
// the others in its quadrant (the Log's among them); a right click on a row offers the commands.
TEST_F(ProgramProjectWindow, TheOutlineOpensWhatItShowsAndOffersItsCommands)
{
    const DVDOID track = movieTrack(30, false);
    ASSERT_TRUE(isValidOID(track));
    VEZIProjectHierarchyModule* outline = hierarchy();
    ASSERT_NE(outline, nullptr);
    NorvExtendedOutlineView* view = outline->outlineView();
    const DVDOID slideshows = discChild(eDVDSlideShowFolder_CLASSID);
    ASSERT_TRUE(isValidOID(slideshows));
    programRunUntilIdle();
    EXPECT_FALSE(view->isExpanded(outline->outlineModel()->indexForOID(slideshows))) << "empty: closed";
    VEZIDocumentCommands(*document, workspace).addSlideshow();
    programRunUntilIdle();
    EXPECT_TRUE(view->isExpanded(outline->outlineModel()->indexForOID(slideshows))) << "the new slideshow shows";

    // The Log's tab in front of the track editor's, as after a build.
    auto* log = dynamic_cast<QAVModule*>(workspace->moduleWithClass(QStringLiteral("VEZIProjectLogModule"), true));
    ASSERT_NE(log, nullptr);
    log->makeVisible();
    programRunUntilIdle();
    ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(track));
    auto* editor = dynamic_cast<QAVEditorModule*>(workspace->moduleWithClass(QStringLiteral("VEZIProjectTimelineEditorModule")));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->oid(), track);
    auto* tabs = dynamic_cast<QAVTabModule*>(editor->supermodule());
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->visibleSubmodule(), editor) << "the editor's tab is in front";

    // The row's context menu.
    const QModelIndex row = outline->outlineModel()->indexForOID(track);
    ASSERT_TRUE(row.isValid());
    const QPoint at = view->visualRect(row).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &click);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "a right click shows a menu";
    QStringList titles;
    for (QAction* item : menu->actions())
        if (!item->isSeparator()) {
            titles << item->text();
            if (item->text() == "Rename" || item->text() == "First Play")
                EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
        }
    EXPECT_EQ(titles, (QStringList{"Open in Editor", "Rename", "Duplicate", "Delete", "First Play", "Expand All Tracks"}));
    menu->close();
    programRunUntilIdle();
}

// Space in an expanded editor floats the viewer out of its hidden quadrant. With the floating viewer
// the active window, the Window menu still answers every Show item; Show Viewer shows it whole on the
// screen, and once the editor is restored Show Viewer docks it back in its quadrant.
TEST_F(ProgramProjectWindow, TheViewerFloatedFromAnExpandedEditorComesBackFromTheWindowMenu)
{
    const DVDOID track = movieTrack(30, false);
    ASSERT_TRUE(isValidOID(track));
    ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(track));
    auto* editor = dynamic_cast<QAVEditorModule*>(workspace->moduleWithClass(QStringLiteral("VEZIProjectTimelineEditorModule")));
    ASSERT_NE(editor, nullptr);
    auto* viewer = dynamic_cast<QAVModule*>(workspace->moduleWithClass(QStringLiteral("VEZIProjectPreviewModule")));
    ASSERT_NE(viewer, nullptr);
    NorvModule* home = viewer->supermodule();
    ASSERT_TRUE(dynamic_cast<QAVTabModule*>(home)) << "the viewer starts in a quadrant's tabs";
    QWidget* keyView = editor->firstKeyView() ? editor->firstKeyView() : editor->view();
    keyView->setFocus(Qt::MouseFocusReason);
    programRunUntilIdle();
    ASSERT_EQ(workspace->windowController()->activeModule(), editor);

    QTest::keyClick(window->focusWidget(), Qt::Key_Space, Qt::ShiftModifier);
    programRunUntilIdle();
    ASSERT_TRUE(workspace->isMaximized(editor)) << "Shift+Space expanded the editor";
    QTest::keyClick(window->focusWidget(), Qt::Key_Space);
    programRunUntilIdle();
    QWidget* floating = viewer->view()->window();
    ASSERT_NE(floating, window) << "Space floated the viewer out of its hidden quadrant";
    ASSERT_TRUE(floating->isVisible());
    floating->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(floating));
    QTest::keyClick(floating, Qt::Key_Space); // pauses again
    programRunUntilIdle();

    QMenu* windowMenu = delegate->menuWithTag(kWindowMenuTag);
    emit windowMenu->aboutToShow();
    QAction* showViewer = nullptr;
    int showItems = 0;
    for (QAction* item : windowMenu->actions())
        if (NorvActionName(item) == QLatin1String("showModule:")) {
            ++showItems;
            EXPECT_TRUE(item->isEnabled()) << item->text().toStdString() << " while the floating viewer is active";
            if (item->text() == QLatin1String("Show Viewer"))
                showViewer = item;
        }
    EXPECT_GT(showItems, 5);
    ASSERT_NE(showViewer, nullptr);

    // Still expanded: the viewer's window comes forward whole on the screen.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    emit windowMenu->aboutToShow();
    showViewer->trigger();
    programRunUntilIdle();
    EXPECT_TRUE(workspace->isMaximized(editor));
    EXPECT_TRUE(floating->isVisible());
    const QRect screen = floating->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(floating->frameGeometry())) << "the viewer's window lies on the screen";

    // Restored: Show Viewer docks it in its quadrant again, where it shows.
    QTest::keyClick(editor->view(), Qt::Key_Space, Qt::ShiftModifier);
    programRunUntilIdle();
    ASSERT_FALSE(workspace->isMaximized(editor));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    emit windowMenu->aboutToShow();
    ASSERT_TRUE(showViewer->isEnabled());
    showViewer->trigger();
    programRunUntilIdle();
    EXPECT_EQ(viewer->supermodule(), home) << "back in its quadrant's tabs";
    EXPECT_EQ(viewer->view()->window(), window);
    EXPECT_TRUE(viewer->view()->isVisible());
    EXPECT_TRUE(viewer->isVisible());
    window->grab().save(programTestOutputFolder() + QStringLiteral("/vantaro-viewer-docked.png"));
}

// The Window menu names an editor by its object: renaming the track that the Timeline edits renames
// its item ("Show Timeline — Feature") the next time the menu opens, and undoing the rename names it
// as before.
TEST_F(ProgramProjectWindow, TheWindowMenuNamesTheTimelineByItsTrackAsTheTrackIsRenamed)
{
    const DVDOID track = movieTrack(30, false);
    ASSERT_TRUE(isValidOID(track));
    ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(track));
    auto* editor = dynamic_cast<QAVEditorModule*>(workspace->moduleWithClass(QStringLiteral("VEZIProjectTimelineEditorModule")));
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->oid(), track);
    QMenu* windowMenu = delegate->menuWithTag(kWindowMenuTag);
    const auto timelineItem = [&] {
        emit windowMenu->aboutToShow();
        for (QAction* item : windowMenu->actions())
            if (item->property("moduleClass").toString() == QLatin1String("VEZIProjectTimelineEditorModule"))
                return item->text().toStdString();
        return std::string("(no item)");
    };
    MethodsFromInterfaceLayer ui(*document->project());
    const QString before = ui.getPropertyName(track);
    const QString dash(QChar(0x2014));
    EXPECT_EQ(timelineItem(), QStringLiteral("Show Timeline %1 %2").arg(dash, before).toStdString());

    // Renamed in the outline, as the user does: the row's editor takes the typed name.
    VEZIProjectHierarchyModule* outline = hierarchy();
    ASSERT_NE(outline, nullptr);
    ASSERT_NO_FATAL_FAILURE(clickInOutline(track, false));
    outline->renameItem();
    ASSERT_TRUE(outline->outlineView()->isEditing());
    QWidget* field = QApplication::focusWidget();
    ASSERT_NE(field, nullptr);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, QStringLiteral("Feature"));
    QTest::keyClick(field, Qt::Key_Return);
    programRunUntilIdle();
    ASSERT_EQ(ui.getPropertyName(track), QStringLiteral("Feature"));
    EXPECT_EQ(timelineItem(), QStringLiteral("Show Timeline %1 Feature").arg(dash).toStdString());
    EXPECT_EQ(editor->label().toStdString(), QStringLiteral("Timeline %1 Feature").arg(dash).toStdString());

    document->project()->getUndoManager()->getKorrelUndoManager()->undo();
    programRunUntilIdle();
    ASSERT_EQ(ui.getPropertyName(track), before);
    EXPECT_EQ(timelineItem(), QStringLiteral("Show Timeline %1 %2").arg(dash, before).toStdString());
}

// Window > Expand names the active module by its zoom name where it has one: the project outline and
// the graph view, each active after a click in it; and the Timeline, which has none, by its label.
TEST_F(ProgramProjectWindow, TheWindowMenusExpandItemNamesTheActiveModuleByItsZoomName)
{
    const DVDOID track = movieTrack(30, false);
    ASSERT_TRUE(isValidOID(track));
    QMenu* windowMenu = delegate->menuWithTag(kWindowMenuTag);
    const auto expandItem = [&] {
        emit windowMenu->aboutToShow();
        for (QAction* item : windowMenu->actions())
            if (NorvActionName(item) == QLatin1String("maximizeKeyEditor:"))
                return item->text().toStdString();
        return std::string("(no item)");
    };
    ASSERT_NO_FATAL_FAILURE(clickInOutline(track, false));
    ASSERT_NE(dynamic_cast<QAVProjectOutlineEditor*>(workspace->windowController()->activeModule()), nullptr);
    EXPECT_EQ(expandItem(), "Expand Project Outline");

    workspace->showModule(VEZIProjectWorkspaceModule::moduleTagForModuleClass(VEZIProjectGraphModuleClassName));
    auto* graph = dynamic_cast<VEZIProjectGraphModule*>(workspace->moduleWithClass(VEZIProjectGraphModuleClassName));
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(programWaitFor([&] { return graph->isViewLoaded() && graph->canvas() && graph->canvas()->isVisible(); }));
    programRunUntilIdle();
    DVDGraphView* canvas = graph->canvas();
    // A click on the canvas away from the tiles (its lower right corner).
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(canvas->width() - 5, canvas->height() - 5));
    programRunUntilIdle();
    ASSERT_EQ(workspace->windowController()->activeModule(), graph);
    EXPECT_EQ(expandItem(), "Expand Graphical View");

    ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(track));
    auto* editor = dynamic_cast<QAVEditorModule*>(workspace->moduleWithClass(QStringLiteral("VEZIProjectTimelineEditorModule")));
    ASSERT_NE(editor, nullptr);
    QWidget* keyView = editor->firstKeyView() ? editor->firstKeyView() : editor->view();
    keyView->setFocus(Qt::MouseFocusReason);
    programRunUntilIdle();
    ASSERT_EQ(workspace->windowController()->activeModule(), editor);
    EXPECT_EQ(expandItem(), ("Expand " + editor->label()).toStdString());
}

} // namespace

// The first double click on a track of a new project, as a hand makes it (the event loop runs
// between its two clicks, and the first click's selection is acted on), opens the track editor with
// its tab in front of the Log's.
TEST_F(ProgramProjectWindow, TheFirstTrackOpenedShowsItsTabInFrontOfTheLog)
{
    const DVDOID track = movieTrack(30, false);
    ASSERT_TRUE(isValidOID(track));
    VEZIProjectHierarchyModule* outline = hierarchy();
    ASSERT_NE(outline, nullptr);
    NorvExtendedOutlineView* view = outline->outlineView();
    view->expandAll();
    programRunUntilIdle();
    const QModelIndex found = outline->outlineModel()->indexForOID(track);
    ASSERT_TRUE(found.isValid());
    const QPoint at = view->visualRect(found).center();
    const QPersistentModelIndex row = found;
    int resets = 0;
    QObject::connect(outline->outlineModel(), &QAbstractItemModel::modelReset, view, [&resets] { ++resets; });
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    programUserPause(80); // well inside the double-click interval
    ASSERT_LT(80, QApplication::doubleClickInterval());
    // What the click set off reloads the outline: the same rows stay the rows the view holds (a
    // reset would forget the row under the mouse, and a drag begun on it would sweep a selection).
    EXPECT_EQ(resets, 0);
    EXPECT_TRUE(row.isValid());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
    QAVEditorModule* editor = nullptr;
    ASSERT_TRUE(programWaitFor([&] {
        editor = dynamic_cast<QAVEditorModule*>(workspace->moduleWithClass(QStringLiteral("VEZIProjectTimelineEditorModule")));
        return editor && editor->view() && editor->view()->isVisible();
    })) << "the double click opens the track's editor";
    auto* tabs = dynamic_cast<QAVTabModule*>(editor->supermodule());
    ASSERT_NE(tabs, nullptr);
    ASSERT_NE(tabs->tabView(), nullptr);
    QStringList shown;
    for (int i = 0; i < tabs->tabView()->count(); ++i)
        shown << QString::fromLatin1(typeid(*tabs->tabView()->moduleAt(i)).name());
    EXPECT_EQ(tabs->tabView()->selectedModule(), editor) << shown.join(u' ').toStdString();
    EXPECT_TRUE(editor->view() && editor->view()->isVisible()) << "the editor's page shows";
    window->grab().save(programTestOutputFolder() + QStringLiteral("/vantaro-first-track-opened.png"));
}
