// The workspace's tabs in the program's own window, as an author drags them: the viewer that plays a
// track pauses while its tab is torn off and plays on once the tab is dropped; one that was paused
// stays paused. A torn-off window snaps to the screen's edge and lies wholly on the screen; saved key with
// the project window main, the two come back that way.
#include "ProgramWindowFixture.h"

#include "Application/VEZIAppDelegate.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "Commands/VEZIDocumentCommands.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "InfoPanes/VEZIInfoPaneControllerModule.h"
#include "Utilities/VEZIColorPaletteController.h"
#include "Tabs/QAVTabModule.h"
#include "Tabs/QAVTabView.h"
#include "Timeline/VEZIProjectTimelineEditorModule.h"
#include "Timeline/VEZIVideoStreamView.h"
#include "VEZIDocumentController.h"
#include "VEZIProjectDocument.h"
#include "VEZIProjectWorkspaceModule.h"
#include "Viewer/VEZIProjectPreviewModule.h"

#include "Glaze/Glaze.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMouseEvent>
#include <QScreen>
#include <QStandardPaths>
#include <QTabBar>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

class ProgramEditorTabsTest : public ProgramWindowFixture {
protected:
    void SetUp() override
    {
        panels->savePath = home.filePath(QStringLiteral("Tabs.qavproj"));
        ProgramWindowFixture::SetUp();
    }
    VEZIProjectTimelineEditorModule* trackEditor() const
    {
        return dynamic_cast<VEZIProjectTimelineEditorModule*>(
            workspace->moduleWithClass(VEZIProjectTimelineEditorModuleClassName));
    }
    VEZIProjectPreviewModule* viewer() const
    {
        return dynamic_cast<VEZIProjectPreviewModule*>(
            QAVModule::editorForDocument(VEZIProjectPreviewModuleClassName, document, false));
    }
    // Drags the viewer's tab off its bar and drops it on empty screen: its window of its own.
    QAVFloatingModule* tearOffViewer()
    {
        VEZIProjectPreviewModule* shown = viewer();
        auto* tabs = shown ? dynamic_cast<QAVTabModule*>(shown->supermodule()) : nullptr;
        if (!tabs)
            return nullptr;
        QTabBar* bar = tabs->tabView()->tabBar();
        const int index = tabs->tabView()->indexOfModule(shown);
        if (index < 0)
            return nullptr;
        const QPoint from = bar->mapToGlobal(bar->tabRect(index).center());
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QPoint away(screen.left() + 200, std::min(window->frameGeometry().bottom() + 60, screen.bottom() - 40));
        send(bar, QEvent::MouseButtonPress, from, Qt::LeftButton);
        send(bar, QEvent::MouseMove, from + QPoint(0, 80), Qt::LeftButton);
        send(bar, QEvent::MouseMove, away, Qt::LeftButton);
        send(bar, QEvent::MouseButtonRelease, away, Qt::NoButton);
        auto* floating = dynamic_cast<QAVFloatingModule*>(shown->supermodule());
        if (!floating || !programWaitFor([&] { return floating->moduleWindow()->isVisible(); }))
            return nullptr;
        return floating;
    }
    // The window of the viewer torn off by tearOffViewer; none when it stayed in its tab bar.
    QWidget* tearOffViewerWindow()
    {
        QAVFloatingModule* floating = tearOffViewer();
        return floating ? floating->moduleWindow() : nullptr;
    }
    // The saved project closed with File > Close and opened again from the recent documents, in place of
    // a new project; the one document open.
    void closeAndOpenAgain(const QString& saved)
    {
        VEZIDocumentController& controller = VEZIDocumentController::sharedDocumentController();
        controller.noteNewRecentDocument(saved);
        ASSERT_NO_FATAL_FAILURE(closeWithFileMenu());
        controller.newDocument();
        ASSERT_NO_FATAL_FAILURE(adopt(controller.currentDocument()));
        ASSERT_TRUE(controller._openRecentDocument(saved));
        ASSERT_EQ(controller.documents().size(), 1);
    }
    // A mouse event at a global point, as the hand gives it to the widget under it.
    static void send(QWidget* w, QEvent::Type type, const QPoint& global, Qt::MouseButtons buttons)
    {
        const QPointF local = w->mapFromGlobal(QPointF(global));
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, local, QPointF(global), button, buttons, {});
        QCoreApplication::sendEvent(w, &event);
    }
};

} // namespace

TEST_F(ProgramEditorTabsTest, TheViewerPausesWhileItsTabIsDraggedAndPlaysOnWhereItIsDropped)
{
    const DVDOID track = movieTrack(250, true);
    ASSERT_TRUE(isValidOID(track));
    ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(track));
    VEZIProjectTimelineEditorModule* editor = trackEditor();
    ASSERT_NE(editor, nullptr);
    VEZIVideoStreamView* row = editor->primaryRow();
    ASSERT_TRUE(programWaitFor([&] { return row->isVisible() && row->hasFocus(); }));
    VEZIProjectPreviewModule* shown = viewer();
    ASSERT_NE(shown, nullptr);

    // Space plays the track in the viewer.
    QTest::keyClick(window->windowHandle(), Qt::Key_Space);
    ASSERT_TRUE(programWaitFor([&] { return shown->isPlaying(); })) << "Space plays";

    auto* tabs = dynamic_cast<QAVTabModule*>(shown->supermodule());
    ASSERT_NE(tabs, nullptr) << "the viewer is a tab of the workspace";
    QTabBar* bar = tabs->tabView()->tabBar();
    const int index = tabs->tabView()->indexOfModule(shown);
    ASSERT_GE(index, 0);
    const QPoint from = bar->mapToGlobal(bar->tabRect(index).center());
    // Below the project window, so close to the screen's left edge that the window's frame (which
    // follows 15 pixels left of the mouse) comes 6 pixels from it.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint away(screen.left() + 21, window->frameGeometry().bottom() + 60);
    ASSERT_LT(away.y(), screen.bottom()) << "room below the project window";

    // Pressed and pulled off the bar: the tab leaves, and the viewer stops where it is.
    send(bar, QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(bar, QEvent::MouseMove, from + QPoint(0, 80), Qt::LeftButton);
    EXPECT_TRUE(programWaitFor([&] { return !shown->isPlaying(); }, 5000)) << "paused while dragged";
    // The window the tab now rides in shows, and a window manager frames it a moment later; a user's
    // drag gives it that moment before the window comes near the edge (where its frame is what snaps).
    auto* riding = dynamic_cast<QAVFloatingModule*>(shown->supermodule());
    ASSERT_NE(riding, nullptr) << "the torn tab rides in a window of its own";
    QWindow* rider = riding->moduleWindow()->windowHandle();
    ASSERT_TRUE(programWaitFor([&] { return rider->isExposed() && (!programUnderWindowManager() || !rider->frameMargins().isNull()); }))
        << "the torn tab's window shows";
    send(bar, QEvent::MouseMove, away, Qt::LeftButton);
    programRunUntilIdle();
    EXPECT_FALSE(shown->isPlaying()) << "still paused over empty space";
    send(bar, QEvent::MouseButtonRelease, away, Qt::NoButton);
    auto* floating = dynamic_cast<QAVFloatingModule*>(shown->supermodule());
    ASSERT_NE(floating, nullptr) << "dropped on no tab bar: a window of its own";
    EXPECT_TRUE(programWaitFor([&] { return shown->isPlaying(); })) << "plays on once dropped";
    // The window's left edge came within a few pixels of the screen's: it sits on it.
    QWidget* torn = floating->moduleWindow();
    ASSERT_NE(torn, nullptr);
    EXPECT_EQ(torn->frameGeometry().left(), screen.left());

    // A drag that begins while the viewer is paused leaves it paused.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window->windowHandle(), Qt::Key_Space);
    ASSERT_TRUE(programWaitFor([&] { return !shown->isPlaying(); })) << "Space pauses";
    QTabBar* own = floating->tabView()->tabBar();
    const QPoint grip = own->mapToGlobal(own->tabRect(0).center());
    const QPoint tornAt = torn->frameGeometry().topLeft();
    // Dropped right of the project window, where no tab bar or quadrant takes it (the torn window, moved
    // up onto the screen, lies over the project window).
    const QPoint clear(window->frameGeometry().right() + 40, std::min(grip.y() + 120, screen.bottom() - 20));
    ASSERT_LT(clear.x(), screen.right()) << "room right of the project window";
    send(own, QEvent::MouseButtonPress, grip, Qt::LeftButton);
    send(own, QEvent::MouseMove, grip + QPoint(0, 80), Qt::LeftButton);
    send(own, QEvent::MouseMove, clear, Qt::LeftButton);
    send(own, QEvent::MouseButtonRelease, clear, Qt::NoButton);
    EXPECT_TRUE(programAwait("the dragged tab's window moves", [&] {
        return shown->supermodule() != floating || floating->moduleWindow()->frameGeometry().topLeft() != tornAt;
    }));
    EXPECT_FALSE(shown->isPlaying()) << "a paused viewer stays paused";
    EXPECT_EQ(shown->supermodule(), floating) << "the only tab carries its window along";
}

// The viewer's tab dragged with the mouse (xdotool) off its bar and dropped low in the empty space
// right of the project window: its window followed the mouse there with the size of the tabs it came
// from, which reaches past the screen's right and bottom edges. Once dropped it lies wholly on the
// screen's available area.
TEST_F(ProgramEditorTabsTest, ATornOffViewerWindowLiesWhollyOnTheScreen)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    VEZIProjectPreviewModule* shown = viewer();
    ASSERT_NE(shown, nullptr);
    auto* tabs = dynamic_cast<QAVTabModule*>(shown->supermodule());
    ASSERT_NE(tabs, nullptr) << "the viewer is a tab of the workspace";
    QAVTabView* view = tabs->tabView();
    QTabBar* bar = view->tabBar();
    const int index = view->indexOfModule(shown);
    ASSERT_GE(index, 0);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect project = window->frameGeometry();
    ASSERT_GT(screen.right() - project.right(), 40) << "room right of the project window";
    const QPoint from = bar->mapToGlobal(bar->tabRect(index).center());
    const QPoint away((project.right() + screen.right()) / 2, screen.bottom() - 30);
    ASSERT_GT(away.x() + view->width(), screen.right()) << "the tabs' width reaches past the screen's edge from there";
    ASSERT_GT(away.y() + view->height(), screen.bottom()) << "and their height past its bottom";

    ASSERT_TRUE(programXdotoolDrag(from, {from + QPoint(0, 80), away}, 12, 0.03));
    auto* floating = dynamic_cast<QAVFloatingModule*>(shown->supermodule());
    ASSERT_NE(floating, nullptr) << "dropped on no tab bar: a window of its own";
    QWidget* torn = floating->moduleWindow();
    ASSERT_NE(torn, nullptr);
    QWindow* handle = torn->windowHandle();
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(programAwait("the torn-off window lies wholly on the screen", [&] {
        return handle->isExposed() && (!programUnderWindowManager() || !handle->frameMargins().isNull()) &&
               screen.contains(torn->frameGeometry());
    })) << "frame " << torn->frameGeometry().x() << "," << torn->frameGeometry().y() << " "
        << torn->frameGeometry().width() << "x" << torn->frameGeometry().height() << " on " << screen.width() << "x"
        << screen.height();
}

// A viewer torn off into a window of its own and saved with the project comes back in its window, shown,
// when the project is opened again.
TEST_F(ProgramEditorTabsTest, ATornOffViewerComesBackShownWhenTheProjectIsOpenedAgain)
{
    ASSERT_NE(tearOffViewer(), nullptr) << "dropped on no tab bar: a window of its own";

    VEZIDocumentController& controller = VEZIDocumentController::sharedDocumentController();
    const QString saved = panels->savePath;
    ASSERT_TRUE(document->saveDocumentAs());
    ASSERT_NO_FATAL_FAILURE(closeAndOpenAgain(saved));
    ASSERT_NO_FATAL_FAILURE(adopt(controller.currentDocument()));

    VEZIProjectPreviewModule* again = viewer();
    ASSERT_NE(again, nullptr);
    auto* reopened = dynamic_cast<QAVFloatingModule*>(again->supermodule());
    ASSERT_NE(reopened, nullptr) << "the viewer is in a window of its own again";
    EXPECT_TRUE(programWaitFor([&] { return reopened->moduleWindow()->isVisible() && again->isVisible(); }))
        << "and its window shows";
}

// Saved with the torn-off viewer's window key and the project window main (the viewer's window serves the
// project window and never becomes main itself), the project comes back the same way: the project window
// main, the viewer's window key.
TEST_F(ProgramEditorTabsTest, TheProjectWindowComesBackMainWithTheTornOffViewerKey)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    QWidget* torn = tearOffViewerWindow();
    ASSERT_NE(torn, nullptr) << "dropped on no tab bar: a window of its own";
    window->activateWindow();
    ASSERT_TRUE(programAwait("the project window is key", [&] { return window->isActiveWindow(); }));
    torn->activateWindow();
    ASSERT_TRUE(programAwait("the viewer's window is key", [&] { return torn->isActiveWindow(); }));
    ASSERT_EQ(Glaze::mainWindow(), static_cast<QWidget*>(window)) << "and the project window stays main";

    // File > Save typed in the viewer's window.
    VEZIDocumentController& controller = VEZIDocumentController::sharedDocumentController();
    const QString saved = panels->savePath;
    ASSERT_TRUE(programXdotool({QStringLiteral("key"), QStringLiteral("ctrl+s")}));
    ASSERT_TRUE(programAwait("the project is saved", [&] { return QFileInfo::exists(saved) && !document->isDocumentEdited(); }));
    programRunUntilIdle();
    // The states the project keeps: the project window's, the viewer's window's among its submodules.
    const std::optional<QVariantList> kept = document->configurationArray();
    ASSERT_TRUE(kept && !kept->isEmpty());
    const QVariantMap projectState = kept->first().toMap();
    EXPECT_EQ(projectState.value(QStringLiteral("WindowState")).toString().toStdString(), "QAVMainWindow");
    QStringList shownStates; // of the submodules' windows that show (the closed ones are hidden)
    for (const QVariant& sub : projectState.value(QStringLiteral("Submodules")).toList())
        if (const QString state = sub.toMap().value(QStringLiteral("WindowState")).toString();
            !state.isEmpty() && state != QLatin1String("QAVHiddenWindow"))
            shownStates << state;
    EXPECT_EQ(shownStates.join(u' ').toStdString(), "QAVKeyWindow");
    ASSERT_NO_FATAL_FAILURE(closeAndOpenAgain(saved));

    VEZIProjectDocument* reopened = controller.currentDocument();
    ASSERT_NE(reopened, nullptr);
    auto* reopenedWorkspace = dynamic_cast<VEZIProjectWorkspaceModule*>(reopened->workspace());
    ASSERT_NE(reopenedWorkspace, nullptr);
    QWidget* projectWindow = reopenedWorkspace->view()->window();
    auto* shown = dynamic_cast<VEZIProjectPreviewModule*>(
        QAVModule::editorForDocument(VEZIProjectPreviewModuleClassName, reopened, false));
    ASSERT_NE(shown, nullptr);
    auto* again = dynamic_cast<QAVFloatingModule*>(shown->supermodule());
    ASSERT_NE(again, nullptr) << "the viewer is in a window of its own again";
    QWidget* viewerWindow = again->moduleWindow();
    EXPECT_TRUE(programAwait("the viewer's window is key again", [&] { return viewerWindow->isActiveWindow(); }));
    EXPECT_TRUE(programAwait("the project window shows and is main",
                             [&] { return projectWindow->isVisible() && Glaze::mainWindow() == projectWindow; }));
    programRunUntilIdle();
    EXPECT_TRUE(viewerWindow->isActiveWindow());
    EXPECT_EQ(Glaze::mainWindow(), projectWindow);
    ASSERT_NO_FATAL_FAILURE(adopt(reopened));
}

// A viewer in a window of its own that the author closed comes back, behind the project window, when
// a track's editor is opened: the editor has its viewer at hand.
TEST_F(ProgramEditorTabsTest, OpeningATracksEditorBringsBackTheClosedViewerWindowBehindIt)
{
    QAVFloatingModule* floating = tearOffViewer();
    ASSERT_NE(floating, nullptr);
    QWidget* viewerWindow = floating->moduleWindow();
    viewerWindow->close();
    ASSERT_TRUE(programWaitFor([&] { return !viewerWindow->isVisible(); })) << "the author closes the viewer's window";
    ASSERT_EQ(viewer()->supermodule(), floating);

    const DVDOID track = DVDTrackInterface(*document->project()).getDiskTrackID(0);
    ASSERT_TRUE(isValidOID(track));
    ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(track));
    ASSERT_NE(trackEditor(), nullptr);
    EXPECT_TRUE(programAwait("the viewer's window shows again", [&] { return viewerWindow->isVisible() && viewer()->isVisible(); }));
    EXPECT_TRUE(programAwait("the project window stays in front", [&] { return window->isActiveWindow(); }));
    EXPECT_EQ(trackEditor()->view()->window(), window);
}

// The editors' tabs of one quadrant, the menu's, the slideshow's and the track's beside the Log's and
// the graphical view's, each selected in turn with its own accessory: every tab shows its whole label
// (the bar has the width it asks for), and the accessory, at no less than its least width, stands
// beside the bar where it fits there and under it where it does not, never over it.
TEST_F(ProgramEditorTabsTest, EachTabShowsItsWholeLabelBesideTheSelectedEditorsAccessory)
{
    VEZIProject& project = *document->project();
    const DVDOID menu = DVDMenuInterface(project).getDiskMenuID(0);
    const DVDOID track = DVDTrackInterface(project).getDiskTrackID(0);
    ASSERT_TRUE(isValidOID(menu) && isValidOID(track));
    VEZIDocumentCommands(*document, workspace).addSlideshow();
    programRunUntilIdle();
    const DVDOID slideshow = DVDDiskInterface(project).getDiskSlideShowID(0);
    ASSERT_TRUE(isValidOID(slideshow));
    for (const char* module : {"VEZIProjectLogModule", "VEZIProjectGraphModule"})
        if (auto* m = dynamic_cast<QAVModule*>(workspace->moduleWithClass(QString::fromLatin1(module), true)))
            m->makeVisible();
    for (const DVDOID opened : {menu, slideshow, track})
        ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(opened));
    auto* tabs = dynamic_cast<QAVTabModule*>(trackEditor()->supermodule());
    ASSERT_NE(tabs, nullptr);
    QAVTabView* view = tabs->tabView();
    QTabBar* bar = view->tabBar();
    ASSERT_GE(bar->count(), 5) << "the editors share the quadrant with the Log and the graphical view";
    ASSERT_GE(view->width(), bar->sizeHint().width()) << "the test's window has room for the tabs";
    for (int i = 0; i < bar->count(); ++i) {
        view->selectTab(i);
        QWidget* accessory = view->selectedAccessoryView();
        ASSERT_TRUE(programWaitFor([&] { return !accessory || accessory->isVisible(); }));
        programRunUntilIdle();
        SCOPED_TRACE(testing::Message() << "tab " << bar->tabText(i).toStdString() << ", header " << view->width()
                                        << " wide, bar " << bar->width() << " of " << bar->sizeHint().width());
        EXPECT_GE(bar->width(), bar->sizeHint().width()) << "the tabs' whole labels";
        EXPECT_LE(bar->tabRect(bar->count() - 1).right(), bar->width()) << "every tab on the bar";
        if (!accessory)
            continue;
        const QRect at = accessory->geometry();
        const QRect tabsAt = bar->geometry();
        EXPECT_GE(at.width(), accessory->minimumSizeHint().width()) << "the accessory's own least width";
        EXPECT_TRUE(at.left() > tabsAt.right() || at.top() > tabsAt.bottom())
            << "beside or under the bar: accessory " << at.x() << "," << at.y() << " " << at.width() << "x" << at.height();
        EXPECT_LE(at.right(), view->width() - 1) << "inside the header";
    }
}

// The menu's shortcuts typed (xdotool) while the torn-off viewer's window has the keyboard: Window >
// Inspector shows the inspector, Edit > Undo and Redo take one step back and forth, each as the menu item
// would (the inspector's keys, once). A window with a key of its own keeps it: the palette sheet's Undo takes one step, not two.
TEST_F(ProgramEditorTabsTest, TheMenusShortcutsActFromATornOffViewersWindow)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    QWidget* torn = tearOffViewerWindow();
    ASSERT_NE(torn, nullptr) << "dropped on no tab bar: a window of its own";
    const auto typeInto = [&](QWidget* target, const char* keys) {
        target->activateWindow();
        ASSERT_TRUE(programAwait("the window has the keyboard", [&] { return target->isActiveWindow(); }));
        ASSERT_TRUE(programXdotool({QStringLiteral("key"), QString::fromLatin1(keys)}));
        programRunUntilIdle();
    };

    VEZIInspectorControllerModule& inspector = VEZIInspectorControllerModule::sharedInstance();
    ASSERT_FALSE(inspector.isVisible());
    ASSERT_NO_FATAL_FAILURE(typeInto(torn, "ctrl+alt+i"));
    EXPECT_TRUE(programAwait("Window > Inspector shows the inspector", [&] { return inspector.isVisible(); }));

    KorrelUndoManager* undo = document->project()->getUndoManager()->getKorrelUndoManager();
    VEZIDocumentCommands commands(*document, workspace);
    commands.addSlideshow();
    commands.addSlideshow();
    programRunUntilIdle();
    const size_t steps = undo->undoCount();
    ASSERT_GE(steps, 2u);
    DVDDiskInterface disc(*document->project());
    const auto slideshows = [&] {
        int n = 0;
        while (isValidOID(disc.getDiskSlideShowID(n)))
            ++n;
        return n;
    };
    const int made = slideshows();
    ASSERT_NO_FATAL_FAILURE(typeInto(torn, "ctrl+z"));
    EXPECT_EQ(undo->undoCount(), steps - 1) << "Edit > Undo takes one step back";
    EXPECT_EQ(slideshows(), made - 1);
    ASSERT_NO_FATAL_FAILURE(typeInto(torn, "ctrl+shift+z"));
    EXPECT_EQ(undo->undoCount(), steps) << "Edit > Redo takes it again";
    EXPECT_EQ(slideshows(), made);

    // From the inspector (a tool window of the project window, where the menu's keys come by the toolkit's
    // own rule) Project > Add Track acts once, not again from the window.
    if (!inspector.isVisible())
        VEZIAppDelegate::toggleInspectorPanel();
    ASSERT_TRUE(programAwait("the inspector shows", [&] { return inspector.isVisible(); }));
    const DVDTrackInterface trackList(*document->project());
    const auto tracks = [&] {
        int n = 0;
        while (isValidOID(trackList.getDiskTrackID(n)))
            ++n;
        return n;
    };
    const int tracksBefore = tracks();
    ASSERT_NO_FATAL_FAILURE(typeInto(inspector.window(), "ctrl+t"));
    EXPECT_TRUE(programAwait("Project > Add Track from the inspector", [&] { return tracks() == tracksBefore + 1; }));
    programRunUntilIdle();
    EXPECT_EQ(tracks(), tracksBefore + 1) << "one track";
    const size_t made2 = undo->undoCount();

    // The palette sheet's own Undo acts on the project once; the menu's does not come after it.
    const DVDMenuInterface menus(*document->project());
    const DVDOID palette = menus.getMenuColorPaletteID(menus.getDiskMenuID(0));
    ASSERT_TRUE(isValidOID(palette));
    VEZIColorPaletteController sheet(document->project(), palette, 0);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    ASSERT_NO_FATAL_FAILURE(typeInto(&sheet, "ctrl+z"));
    EXPECT_EQ(undo->undoCount(), made2 - 1) << "the sheet's Undo, one step";
    sheet.close();
}
