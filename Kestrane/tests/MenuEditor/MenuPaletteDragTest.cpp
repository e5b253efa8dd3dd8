// A movie dragged with the mouse from the bin onto the menu editor's canvas and held still: the drop
// palette opens under the pointer, the drag moves onto "Create Button and Track" and is let go there.
// The platform's drag loop (XDND under X, the simple drag loop offscreen) carries the bin's project
// items; the new button and its track are in the saved project (read by plistutil), and one undo
// takes both away. The screen with the palette is saved as menu-drop-palette.png in test-output.
// Under X: xvfb-run -a -s "-screen 0 1600x1000x24" env QT_QPA_PLATFORM=xcb bin/KestraneTests
//          --gtest_filter='MenuPaletteDragTest.*'
#include "../MovieTestSupport.h"
#include "../WorkspaceTestSupport.h"

#include "Application/VEZIAppDelegate.h"
#include "DataObjects/DVDProjectBundle.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "DVDUtils/ViewingTransform/QAVViewingTransform.h"
#include "MenuEditor/VEZIDropTargetManager.h"
#include "MenuEditor/VEZIMenuEditorModule.h"
#include "MenuEditor/VEZIMenuEditorView.h"
#include "VEZIProjectBinModule.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardPaths>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

namespace {

class MenuPaletteDragTest : public WorkspaceFixture {
protected:
    void SetUp() override
    {
        WorkspaceFixture::SetUp();
        if (HasFatalFailure())
            return;
        VEZIMenuEditorModule::registerModuleClass();
        VEZIProjectWorkspaceModule::setModuleClassDictionary(QVariantMap{
            {VEZIMenuEditorModuleClassName, QVariantMap{{"Tag", 5}, {"Quadrant", "BottomLeftQuadrant"}}}});
        project = document->project();
        DVDMenuInterface menus(*project);
        menu = menus.getNumDiskMenus() ? menus.getDiskMenuID(0) : menus.newMenu(~0u);
        ASSERT_TRUE(isValidOID(menu));
    }
    void TearDown() override
    {
        if (bin) {
            bin->setProjectDocument(nullptr);
            delete bin;
        }
        binHost.reset();
        editor = nullptr;
        WorkspaceFixture::TearDown();
    }
    static void settle()
    {
        auto& queue = Platform::EndOfTurnQueue::instance();
        for (int turn = 0; turn < 8 && queue.pendingCount() > 0; ++turn)
            queue.drain();
    }
    static bool waitUntil(const std::function<bool()>& cond)
    {
        QDeadlineTimer deadline(20000);
        while (!cond() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            settle();
        }
        return cond();
    }
    // The global point that shows a menu point on the canvas.
    QPoint globalPointOf(QPointF menuPoint) const
    {
        VEZIMenuEditorView* view = editor->canvasView();
        const QAVViewingTransform* t = view->viewViewingTransform();
        QPointF local = menuPoint;
        if (t && t->bounds().size.width > 0 && t->bounds().size.height > 0) {
            const QAVRect b = t->bounds();
            local = QPointF((menuPoint.x() - b.origin.x) * view->width() / b.size.width,
                            (menuPoint.y() - b.origin.y) * view->height() / b.size.height);
        }
        return view->mapToGlobal(local.toPoint());
    }
    // The object data of the project saved into a new bundle, as plistutil reads it.
    QString savedObjects(const QString& name)
    {
        const QString bundle = path(name);
        panels->savePaths.push_back(bundle);
        EXPECT_TRUE(document->saveDocumentAs());
        QProcess plistutil;
        plistutil.start("plistutil",
                        {"-i", DVDProjectBundle::resourceItemPath(bundle, DVDProjectBundle::kObjectDataB), "-f", "xml"});
        EXPECT_TRUE(plistutil.waitForFinished(20000));
        return QString::fromUtf8(plistutil.readAllStandardOutput());
    }

    VEZIProject* project = nullptr;
    DVDOID menu = 0;
    VEZIMenuEditorModule* editor = nullptr;
    std::unique_ptr<QWidget> binHost;
    VEZIProjectBinModule* bin = nullptr;
};

TEST_F(MenuPaletteDragTest, AMovieHeldOverTheMenuBecomesAButtonAndTrackChosenInThePalette)
{
    if (QStandardPaths::findExecutable(QStringLiteral("plistutil")).isEmpty())
        GTEST_SKIP() << "plistutil is not installed";
    // The first track is taken, so that the drop makes a track of its own.
    ASSERT_NO_FATAL_FAILURE(MovieTestSupport::addMovieToFirstTrack(*project, path("Opening.m2v"), 30));
    ASSERT_TRUE(MovieTestSupport::makeMPEG2(path("Voyage.m2v"), 45));
    DVDTrackInterface tracks(*project);
    DVDMenuInterface menus(*project);
    DVDButtonInterface buttons(*project);
    const uint32_t tracksBefore = tracks.getNumDiskTracks();

    makeWorkspace(fourTabWorkspace());
    editor = dynamic_cast<VEZIMenuEditorModule*>(workspace->editorForID(menu, eDVDMenu_CLASSID, true));
    ASSERT_NE(editor, nullptr);
    QWidget* window = editor->canvasView()->window();
    window->setGeometry(440, 40, 1000, 760);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    binHost = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(binHost.get());
    bin = new VEZIProjectBinModule;
    bin->setProjectDocument(document);
    layout->addWidget(bin->view());
    binHost->setGeometry(20, 40, 400, 500);
    binHost->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(binHost.get()));
    bin->importFiles({path("Voyage.m2v")}, 0);
    bin->runScheduledImport();
    settle();
    DVDOID movie = 0;
    for (DVDOID oid : bin->lastImportedObjects())
        movie = oid;
    ASSERT_TRUE(isValidOID(movie));
    auto* asset = dynamic_cast<DVDAsset*>(MethodsFromInterfaceLayer(*project).getDataObject(movie));
    ASSERT_NE(asset, nullptr);
    ASSERT_TRUE(waitUntil([&] {
        if (asset->getParsingState() != DVDAsset::ePARSESTATE_PARSED)
            asset->doParse();
        return asset->isReadyForUse();
    })) << "the bin drags only assets ready for use";
    VEZIBinOutlineView* rows = bin->outlineView();
    const QModelIndex row = bin->indexForOID(movie);
    ASSERT_TRUE(row.isValid());
    rows->scrollTo(row);

    VEZIAppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    VEZIDropTargetManager* palette = delegate.dropTargetManager();
    ASSERT_NE(palette, nullptr);
    // The synthetic drag holds the button in the drag loop only; the palette's closing check asks too.
    palette->setMouseButtonsProvider([] { return Qt::MouseButtons(Qt::LeftButton); });
    settle();
    project->getUndoManager()->getKorrelUndoManager()->endAutoGroup();
    const QString before = savedObjects(QStringLiteral("Before.qavproj"));
    ASSERT_FALSE(before.isEmpty()) << "plistutil could not read the project";

    // The drag: pressed on the bin's row and moved until the bin starts its drag. Inside the drag
    // loop the pointer goes onto the menu and rests there; once the palette is up it goes onto the
    // choice and is let go. An Escape ends a drag that went wrong.
    const QString out = QCoreApplication::applicationDirPath() + QStringLiteral("/../test-output");
    QDir().mkpath(out);
    const QPoint onMenu = globalPointOf(QPointF(200, 150));
    QObject loop;
    QStringList shown;
    bool shot = false;
    const auto post = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QCursor::setPos(at);
        QCoreApplication::postEvent(&loop, new QMouseEvent(type, QPointF(), QPointF(at), button, held, Qt::NoModifier));
    };
    post(QEvent::MouseMove, onMenu + QPoint(1, 1), Qt::NoButton, Qt::LeftButton);
    post(QEvent::MouseMove, onMenu, Qt::NoButton, Qt::LeftButton);
    QTimer watch;
    QDeadlineTimer opened;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!palette->windowIsShowing()) {
                    return;
        }
        if (opened.isForever()) {
            opened = QDeadlineTimer(300); // drawn and shown on the screen first
            return;
        }
        if (!opened.hasExpired() || shot)
            return;
        shot = true;
        for (VEZIDropTargetView* target : palette->targets())
            shown << target->choice().mainText;
        QScreen* screen = QGuiApplication::primaryScreen();
        QImage screenshot = screen->grabWindow(0).toImage();
        if (screenshot.isNull() || QGuiApplication::platformName() == QLatin1String("offscreen")) {
            // Offscreen there is no screen to grab: the canvas's window with the palette drawn on it.
            screenshot = window->grab().toImage();
            QPainter painter(&screenshot);
            painter.drawPixmap(palette->window()->geometry().topLeft() - window->geometry().topLeft(),
                               palette->window()->grab());
        }
        screenshot.save(out + QStringLiteral("/menu-drop-palette.png"));
        const int choice = int(shown.indexOf(QStringLiteral("Create Button and Track")));
        if (choice < 0) {
            QCoreApplication::postEvent(&loop, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            return;
        }
        VEZIDropTargetView* target = palette->targets()[size_t(choice)];
        const QPoint on = target->mapToGlobal(target->rect().center());
        post(QEvent::MouseMove, on + QPoint(0, 2), Qt::NoButton, Qt::LeftButton);
        post(QEvent::MouseMove, on, Qt::NoButton, Qt::LeftButton);
        QCoreApplication::postEvent(&loop, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(), QPointF(on),
                                                          Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    });
    watch.start(50);
    QTimer::singleShot(15000, &loop, [&] {
        QCoreApplication::postEvent(&loop, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    });
    QWidget* viewport = rows->viewport();
    const QPoint from = rows->visualRect(row).center();
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, from);
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    const int step = QApplication::startDragDistance() + 1;
    QTest::mouseMove(viewport, from + QPoint(step, 0));
    QTest::mouseMove(viewport, from + QPoint(2 * step, 0));
    watch.stop();
    QCoreApplication::removePostedEvents(&loop);

    ASSERT_TRUE(shot) << "the palette opened while the drag rested on the menu";
    EXPECT_EQ(shown, (QStringList{"Set Background", "Create Button and Track", "Create Button", "Create Drop Zone",
                                  "Create Chapter Index"}));
    ASSERT_TRUE(waitUntil([&] { return menus.getNumMenuButtons(menu) == 1; })) << "the chosen action ran";
    EXPECT_FALSE(palette->windowIsShowing());
    ASSERT_EQ(tracks.getNumDiskTracks(), tracksBefore + 1);
    const DVDOID track = tracks.getDiskTrackID(tracksBefore);
    const DVDOID button = menus.getMenuButtonID(menu, 0);
    EXPECT_EQ(buttons.getButtonTarget(button), track);
    EXPECT_EQ(tracks.getTrackName(track), QStringLiteral("Voyage"));
    EXPECT_EQ(buttons.getButtonName(button), QStringLiteral("Voyage"));
    EXPECT_EQ(tracks.getTrackEndTarget(track), menu);

    // Saved: the track and the button named after it, as another program reads the file.
    settle();
    const QString after = savedObjects(QStringLiteral("After.qavproj"));
    const QString named = QStringLiteral("<string>Voyage</string>");
    EXPECT_EQ(after.count(named), before.count(named) + 2) << "the track's and the button's names";
    EXPECT_GT(after.count(QStringLiteral("JumpWhenActivated")), before.count(QStringLiteral("JumpWhenActivated")));

    KorrelUndoManager* undo = project->getUndoManager()->getKorrelUndoManager();
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Create Button"));
    undo->undo();
    settle();
    EXPECT_EQ(menus.getNumMenuButtons(menu), 0u);
    EXPECT_EQ(tracks.getNumDiskTracks(), tracksBefore);
    const QString undone = savedObjects(QStringLiteral("Undone.qavproj"));
    EXPECT_EQ(undone.count(named), before.count(named));
}

} // namespace
