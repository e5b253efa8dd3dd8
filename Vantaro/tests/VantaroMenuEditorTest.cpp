// The menu editor in the program's own window, as an author uses it: a double click on a motion menu
// in the project outline opens it; the mouse drags a button; the display
// states switch; Play loops the menu's motion and Stop leaves it at the loop point; a double click on
// a button that jumps to a chapter opens the track editor at the chapter. On a still menu with the
// author's guides, a dragged button snaps to a guide and to its neighbour's edge (whose guide shows
// while it is snapped), Shift keeps a drag on one axis and undo puts the button back. Pictures of
// the editor go to the test output folder.
#include "ProgramTestLoop.h"

#include "Application/VEZIAppDelegate.h"
#include "DVDUtils/MenuRenderer/QAVMenuRenderer.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDThemeInterface.h"
#include "DVDUtils/Compositing/VEZICompositeDrawing.h"
#include "DVDUtils/MenuRenderer/VEZIMenuAlignment.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "MenuEditor/VEZIMenuEditorModule.h"
#include "MenuEditor/VEZIMenuEditorPlaybackController.h"
#include "NorvSupport/NorvInterface/NorvExtendedOutlineView.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "OutlineView/QAVOutlineModule.h"
#include "Runtime/UserDefaults.h"
#include "Templates/VEZIWorkspaceTemplate.h"
#include "Timeline/VEZIProjectTimelineEditorModule.h"
#include "Timeline/VEZIVideoStreamView.h"
#include "VEZIDocumentController.h"
#include "VEZIProjectDocument.h"
#include "VEZIProjectHierarchyModule.h"
#include "VEZIProjectWorkspaceModule.h"
#include "VEZIShellPanels.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QMainWindow>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <iostream>

namespace {

constexpr uint64_t kMenuEditorFrame = 1080000; // PAL, 27 MHz
constexpr int kMenuEditorFrames = 50;

class MenuEditorPanels : public VEZIShellPanels {
public:
    int runAlert(const VEZIAlert& alert) override
    {
        const int dontSave =
            int(alert.buttons.indexOf(VEZIProjectDocument::appGeneral(QStringLiteral("VEZIProjectDocumentDontSave"))));
        return dontSave >= 0 ? dontSave : 0;
    }
};

void menuEditorAcceptFirstLaunchDialog()
{
    QTimer::singleShot(50, qApp, [] {
        auto* dialog = dynamic_cast<VEZITemplateStartupController*>(QApplication::activeModalWidget());
        if (!dialog)
            return menuEditorAcceptFirstLaunchDialog();
        dialog->setSelectedType(VEZIWorkspaceTemplate::kBasicType);
        dialog->ok();
    });
}

class ProgramMenuEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server";
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            GTEST_SKIP() << "ffmpeg is not installed";
        ASSERT_TRUE(home.isValid());
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        qputenv("XDG_DATA_DIRS", home.filePath("machine").toUtf8());
        Platform::UserDefaults::standard().setInteger(0, QStringLiteral("LaunchAction"));
        VEZIShellPanels::setShared(panels);
        VEZIWorkspaceTemplateManager::setSharedInstance(nullptr);
        menuEditorAcceptFirstLaunchDialog();
        delegate = std::make_unique<VEZIAppDelegate>();
        delegate->applicationWillFinishLaunching();
        delegate->openFilesOrUntitled({});
        delegate->applicationDidFinishLaunching();
        programRunLoop();
        document = VEZIDocumentController::sharedDocumentController().currentDocument();
        ASSERT_NE(document, nullptr);
        workspace = dynamic_cast<VEZIProjectWorkspaceModule*>(document->workspace());
        ASSERT_NE(workspace, nullptr);
        window = qobject_cast<QMainWindow*>(workspace->view()->window());
        ASSERT_NE(window, nullptr);
        window->resize(1400, 950);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        programRunLoop();
    }
    void TearDown() override
    {
        if (delegate) {
            if (document)
                document->setDocumentEdited(false);
            EXPECT_TRUE(delegate->applicationShouldTerminate());
            delegate->applicationWillTerminate();
            delegate.reset();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        VEZIShellPanels::setShared(nullptr);
        VEZIShellComponents::setShared(nullptr);
        VEZIWorkspaceTemplateManager::setSharedInstance(nullptr);
        for (const char* key : {"LaunchAction", "DisplayState", "Rendering"})
            Platform::UserDefaults::standard().removeObjectForKey(QString::fromLatin1(key));
    }
    // A PAL clip of the frames (a moving test pattern), made now, imported and parsed.
    DVDOID importClip()
    {
        VEZIProject& project = *document->project();
        const QString movie = home.filePath(QStringLiteral("motion.m2v"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=720x576:rate=25", "-frames:v",
                      QString::number(kMenuEditorFrames), "-c:v", "mpeg2video", "-g", "12", "-bf", "2", "-flags",
                      "+cgop", "-sc_threshold", "1000000000", "-b:v", "4M", "-maxrate", "8M", "-bufsize", "1835k", "-aspect", "4:3", movie});
        EXPECT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0)
            << ffmpeg.readAllStandardError().toStdString();
        DVDOID assetID = 0, unused = 0;
        DVDAssetFolderInterface(project).newAssetInMainFolder(movie, &assetID, &unused, 0, 0, false);
        auto* asset = dynamic_cast<DVDAsset*>(MethodsFromInterfaceLayer(project).getDataObject(assetID));
        EXPECT_NE(asset, nullptr);
        if (!asset)
            return 0;
        for (int i = 0; i < 4 && asset->getParsingState() != DVDAsset::ePARSESTATE_PARSED; ++i)
            asset->doParse();
        return assetID;
    }
    // Double-clicks the object's line in the project outline of the window.
    void doubleClickInOutline(DVDOID oid)
    {
        auto* outline = dynamic_cast<QAVOutlineModule*>(workspace->moduleWithClass(QStringLiteral("QAVOutlineModule")));
        ASSERT_NE(outline, nullptr);
        VEZIProjectHierarchyModule* hierarchy = outline->hierarchyModule();
        ASSERT_NE(hierarchy, nullptr);
        NorvExtendedOutlineView* view = hierarchy->outlineView();
        ASSERT_TRUE(programWaitFor([&] { return view->isVisible(); }));
        view->expandAll();
        const QModelIndex found = hierarchy->outlineModel()->indexForOID(oid);
        ASSERT_TRUE(found.isValid());
        view->scrollTo(found);
        const QPoint at = view->visualRect(found).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
        programRunLoop();
    }
    VEZIMenuEditorModule* menuEditor() const
    {
        return dynamic_cast<VEZIMenuEditorModule*>(workspace->moduleWithClass(VEZIMenuEditorModuleClassName));
    }
    // The share of the picture's pixels that differ from its most common colour: an empty canvas is its
// background colour almost everywhere (the button's outline and label aside); the test pattern of
// the menu's motion covers all of it.
double menuEditorPictureShare(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return 0;
    QHash<QRgb, qint64> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    qint64 most = 0;
    for (qint64 n : std::as_const(counts))
        most = std::max(most, n);
    const qint64 all = qint64(image.width()) * image.height();
    return all ? double(all - most) / double(all) : 0;
}

// The canvas point of a point of the menu (720 × 576 menu pixels).
    QPoint canvasPoint(VEZIMenuEditorModule* editor, QPointF menuPoint) const
    {
        QWidget* canvas = editor->canvasWidget();
        return QPoint(int(menuPoint.x() * canvas->width() / 720.0), int(menuPoint.y() * canvas->height() / 576.0));
    }

    QTemporaryDir home;
    std::shared_ptr<MenuEditorPanels> panels = std::make_shared<MenuEditorPanels>();
    std::unique_ptr<VEZIAppDelegate> delegate;
    VEZIProjectDocument* document = nullptr;
    VEZIProjectWorkspaceModule* workspace = nullptr;
    QMainWindow* window = nullptr;
};

} // namespace

TEST_F(ProgramMenuEditorTest, AnAuthorMovesAButtonSwitchesDisplayStatesPlaysTheMenuAndFollowsAChapterButton)
{
    VEZIProject& project = *document->project();
    MethodsFromInterfaceLayer(project).setSingleChoiceProperty(DVDDiskInterface(project).getDiskID(),
                                                                QStringLiteral("VideoStandard"), 0);
    const DVDOID clip = importClip();
    ASSERT_TRUE(isValidOID(clip));
    // The first track plays the clip and has a chapter at one second.
    DVDTrackInterface tracks(project);
    const DVDOID track = tracks.getDiskTrackID(0);
    if (tracks.getNumTrackVideoStreams(track, false) == 0)
        tracks.createEmptyStreamsForTrack(track);
    tracks.PopulateTrackWithVideoAsset(track, clip, true, false);
    const DVDOID chapter = tracks.newTrackMarkerAt(track, 25 * kMenuEditorFrame);
    ASSERT_TRUE(isValidOID(chapter));
    const uint64_t chapterTime = DVDMarkerInterface(project).getMarkerPos(chapter);
    ASSERT_GT(chapterTime, 0u);
    // The first menu moves: the clip as its background, looping from frame 20; one button jumps to
    // the chapter.
    DVDMenuInterface menus(project);
    const DVDOID menu = menus.getNumDiskMenus() ? menus.getDiskMenuID(0) : menus.newMenu(~0u);
    ASSERT_TRUE(isValidOID(menu));
    menus.setMenuVideoAssetID(menu, clip);
    menus.setMenuMotionStart(menu, 0);
    menus.setMenuMotionDuration(menu, kMenuEditorFrames * kMenuEditorFrame);
    menus.setMenuLoopPoint(menu, 20 * kMenuEditorFrame);
    const DVDOID button = menus.newMenuButton(menu, -1);
    ASSERT_TRUE(isValidOID(button));
    DVDButtonInterface buttons(project);
    buttons.setButtonRect(button, QRectF(200, 200, 240, 120));
    buttons.setButtonTarget(button, chapter);
    const QRectF placed = buttons.getButtonRect(button);
    programRunLoop();


    // A double click on the menu opens it in the menu editor, in sight.
    ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(menu));
    VEZIMenuEditorModule* editor = menuEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->currentMenu(), menu);
    QWidget* canvas = editor->canvasWidget();
    ASSERT_TRUE(programWaitFor([&] { return canvas->isVisible() && canvas->width() > 100; }))
        << "the canvas shows";
    QAVMenuRenderer* renderer = editor->menuRenderer();
    ASSERT_TRUE(programWaitFor([&] { return renderer->menu() == menu; }));
    EXPECT_NEAR(double(canvas->width()) / canvas->height(), 4.0 / 3.0, 0.02) << "a 4:3 menu keeps its shape";
    programRunLoop(500);

    // The mouse drags the button 60 menu pixels right and 40 down.
    const QPointF centre = placed.center();
    QTest::mousePress(canvas, Qt::LeftButton, {}, canvasPoint(editor, centre));
    for (int step = 1; step <= 10; ++step) {
        QMouseEvent move(QEvent::MouseMove, canvasPoint(editor, centre + QPointF(6 * step, 4 * step)),
                         canvas->mapToGlobal(canvasPoint(editor, centre + QPointF(6 * step, 4 * step))),
                         Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(canvas, &move);
        programRunLoop(20);
    }
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, canvasPoint(editor, centre + QPointF(60, 40)));
    programRunLoop();
    const QRectF moved = buttons.getButtonRect(button);
    EXPECT_NEAR(moved.x() - placed.x(), 60, 8) << "the button followed the mouse";
    EXPECT_NEAR(moved.y() - placed.y(), 40, 8);
    EXPECT_EQ(moved.size(), placed.size());

    // The drag is one step: Ctrl+Z puts the button back.
    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
    programRunLoop();
    EXPECT_EQ(buttons.getButtonRect(button), placed) << "undo puts the button back";

    // The display states: background only, then the overlay with activated buttons, then back.
    VEZIMenuEditorModule::setMenuDisplayState(1);
    EXPECT_EQ(renderer->getDisplayState(), 1);
    QTest::mouseClick(editor->buttonStateButton(2), Qt::LeftButton);
    EXPECT_EQ(renderer->getRenderingState(), 2) << "the Activated cell";
    VEZIMenuEditorModule::setMenuDisplayState(2);
    EXPECT_FALSE(editor->startStopButton()->isEnabled()) << "the overlay alone does not play";
    VEZIMenuEditorModule::setMenuDisplayState(0);
    QTest::mouseClick(editor->buttonStateButton(1), Qt::LeftButton);
    EXPECT_EQ(renderer->getRenderingState(), 1);
    ASSERT_TRUE(editor->startStopButton()->isEnabled());
    programRunLoop(300);

    // Play runs the motion and loops it at the loop point; Stop leaves it there.
    QTest::mouseClick(editor->startStopButton(), Qt::LeftButton);
    EXPECT_TRUE(editor->isPlaying());
    VEZIMenuEditorPlaybackController* playback = editor->playbackController();
    ASSERT_NE(playback, nullptr);
    EXPECT_TRUE(playback->hasTimer());
    EXPECT_TRUE(programWaitFor([&] { return playback->isLooping(); }, 30000)) << "the motion reached its end";
    // The canvas shows the motion (read under the renderer's lock: the decoder's thread draws it).
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../test-output");
    QDir().mkpath(folder);
    const QImage playing = renderer->readFrameBuffer();
    EXPECT_TRUE(playing.save(QDir(folder).absoluteFilePath(QStringLiteral("vantaro-menu-editor-playing.png"))));
    EXPECT_GT(menuEditorPictureShare(playing), 0.5) << "the motion is drawn on the canvas";
    QTest::mouseClick(editor->startStopButton(), Qt::LeftButton);
    EXPECT_FALSE(editor->isPlaying());
    EXPECT_FALSE(playback->hasTimer());
    programRunLoop(300);
    EXPECT_EQ(renderer->currentTime(), 20 * kMenuEditorFrame) << "stopped at the loop point";
    // Stopped, the canvas shows the still of the loop point.
    const QImage still = renderer->readFrameBuffer();
    EXPECT_GT(menuEditorPictureShare(still), 0.5) << "the still is drawn on the canvas";
    const QString shot = QDir(folder).absoluteFilePath(QStringLiteral("vantaro-menu-editor.png"));
    EXPECT_TRUE(window->grab().toImage().save(shot));
    std::cout << "screenshot: " << shot.toStdString() << std::endl;

    // View > Playback > Play Menu plays and stops the window's menu editor too.
    QAction* playMenu = nullptr;
    for (QAction* item : delegate->allMenuItems())
        if (NorvActionName(item) == QLatin1String("toggleMenuPlayback:"))
            playMenu = item;
    ASSERT_NE(playMenu, nullptr);
    playMenu->trigger();
    EXPECT_TRUE(editor->isPlaying());
    programRunLoop();
    playMenu->trigger();
    EXPECT_FALSE(editor->isPlaying());
    programRunLoop();

    // A double click on the button opens the track editor at the chapter.
    const QPoint at = canvasPoint(editor, centre);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, at);
    QTest::mouseDClick(canvas, Qt::LeftButton, {}, at);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, at);
    programRunLoop();
    auto* trackEditor = dynamic_cast<VEZIProjectTimelineEditorModule*>(
        workspace->moduleWithClass(VEZIProjectTimelineEditorModuleClassName));
    ASSERT_NE(trackEditor, nullptr) << "the track editor opened";
    EXPECT_EQ(trackEditor->trackOID(), track);
    ASSERT_TRUE(programWaitFor([&] { return trackEditor->view() && trackEditor->view()->isVisible(); }));
    EXPECT_TRUE(programWaitFor([&] { return trackEditor->primaryRow()->playCursorDVDTime() == chapterTime; }))
        << "at the chapter: " << trackEditor->primaryRow()->playCursorDVDTime() << " for " << chapterTime;
}

TEST_F(ProgramMenuEditorTest, AButtonDraggedNearTheGuidesSnapsShowsTheGuideItMetAndShiftKeepsItOnOneAxis)
{
    VEZIProject& project = *document->project();
    MethodsFromInterfaceLayer(project).setSingleChoiceProperty(DVDDiskInterface(project).getDiskID(),
                                                                QStringLiteral("VideoStandard"), 0);
    Platform::UserDefaults::standard().removeObjectForKey(QStringLiteral("EnableSnap"));
    Platform::UserDefaults::standard().removeObjectForKey(QStringLiteral("SnapType"));
    Platform::UserDefaults::standard().removeObjectForKey(QStringLiteral("ShowGuides"));
    // A still menu with two buttons, an author's vertical guide at x 300 and a horizontal one at y 420.
    DVDMenuInterface menus(project);
    const DVDOID menu = menus.getNumDiskMenus() ? menus.getDiskMenuID(0) : menus.newMenu(~0u);
    ASSERT_TRUE(isValidOID(menu));
    DVDButtonInterface buttons(project);
    const DVDOID button = menus.newMenuButton(menu, -1);
    const DVDOID neighbour = menus.newMenuButton(menu, -1);
    ASSERT_TRUE(isValidOID(button) && isValidOID(neighbour));
    buttons.setButtonRect(button, QRectF(100, 100, 160, 80));
    buttons.setButtonRect(neighbour, QRectF(400, 200, 120, 60));
    DVDThemeInterface themes(project);
    const DVDOID vertical = menus.newMenuGuide(menu, -1);
    const DVDOID horizontal = menus.newMenuGuide(menu, -1);
    ASSERT_TRUE(isValidOID(vertical) && isValidOID(horizontal));
    themes.setGuideType(vertical, 0);
    themes.setGuideOffet(vertical, 300);
    themes.setGuideType(horizontal, 1);
    themes.setGuideOffet(horizontal, 420);
    const QRectF placed = buttons.getButtonRect(button);
    ASSERT_EQ(placed, QRectF(100, 100, 160, 80));
    programRunLoop();

    ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(menu));
    VEZIMenuEditorModule* editor = menuEditor();
    ASSERT_NE(editor, nullptr);
    QWidget* canvas = editor->canvasWidget();
    ASSERT_TRUE(programWaitFor([&] { return canvas->isVisible() && canvas->width() > 100; }));
    QAVMenuRenderer* renderer = editor->menuRenderer();
    ASSERT_TRUE(programWaitFor([&] { return renderer->menu() == menu; }));
    // The canvas's alignment controller, which the renderer was handed.
    Aligner* aligner = renderer->getAlignmentController();
    ASSERT_NE(aligner, nullptr);
    // The knobs show the program theme's pictures: one shared layer per selection type.
    for (int32_t type : {1, 2, 3})
        EXPECT_NE(aligner->knobLayerOfType(type), nullptr) << type;
    EXPECT_EQ(aligner->knobLayerOfType(4), nullptr);
    // The author's guides are drawn across the canvas at its zoom.
    ASSERT_TRUE(programWaitFor([&] { return aligner->guideLineCount() == 2; })) << aligner->guideLineCount();
    const QAVRect line = aligner->guideLine(vertical)->region();
    EXPECT_NEAR(line.origin.x, 300.0 * canvas->width() / 720.0, 1.0);
    EXPECT_NEAR(line.size.height, canvas->height(), 1.0);
    programRunLoop(300);

    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../test-output");
    QDir().mkpath(folder);
    const auto moveTo = [&](QPointF menuPoint, Qt::KeyboardModifiers modifiers) {
        const QPoint at = canvasPoint(editor, menuPoint);
        QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, modifiers);
        QApplication::sendEvent(canvas, &move);
        programRunLoop(20);
    };
    // The button's right edge to 4 menu pixels before the vertical guide and its top edge to 3 above
    // the neighbour's top: within the 5 screen pixels of both.
    const QPointF centre = placed.center();
    const QPointF target = centre + QPointF(36, 97);
    QTest::mousePress(canvas, Qt::LeftButton, {}, canvasPoint(editor, centre));
    for (int step = 1; step <= 10; ++step)
        moveTo(centre + (target - centre) * step / 10.0, {});
    // While it is snapped, the neighbour's edge shows as a line from the neighbour to the button.
    ASSERT_EQ(aligner->renderableGuides().size(), 1u);
    const AlignmentGuide& shown = aligner->renderableGuides()[0];
    EXPECT_EQ(shown.guideType(), AlignmentGuide::kHorizontal);
    EXPECT_NEAR(shown.location(), 200, 1e-6);
    EXPECT_NEAR(shown.startPoint().x(), 140, 1e-6);
    EXPECT_NEAR(shown.endPoint().x(), 520, 1e-6);
    const QImage snapped = renderer->readFrameBuffer();
    EXPECT_TRUE(snapped.save(QDir(folder).absoluteFilePath(QStringLiteral("vantaro-menu-guides-snapped.png"))));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, canvasPoint(editor, target));
    programRunLoop();
    EXPECT_EQ(buttons.getButtonRect(button), QRectF(140, 200, 160, 80))
        << "its right edge on the author's guide, its top on the neighbour's top";
    EXPECT_TRUE(aligner->renderableGuides().empty()) << "the guide goes with the drag";
    EXPECT_EQ(aligner->guideLineCount(), 2u);
    const QString shot = QDir(folder).absoluteFilePath(QStringLiteral("vantaro-menu-guides.png"));
    EXPECT_TRUE(window->grab().toImage().save(shot));
    std::cout << "screenshot: " << shot.toStdString() << std::endl;

    // Undo puts it back.
    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
    programRunLoop();
    EXPECT_EQ(buttons.getButtonRect(button), placed) << "undo puts the button back";

    // Shift: a drag of (30, 8) stays on the horizontal.
    const QPointF along = centre + QPointF(30, 8);
    QTest::mousePress(canvas, Qt::LeftButton, Qt::ShiftModifier, canvasPoint(editor, centre));
    for (int step = 1; step <= 10; ++step)
        moveTo(centre + (along - centre) * step / 10.0, Qt::ShiftModifier);
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::ShiftModifier, canvasPoint(editor, along));
    programRunLoop();
    const QRectF constrained = buttons.getButtonRect(button);
    EXPECT_EQ(constrained.y(), placed.y()) << "Shift keeps the drag horizontal";
    EXPECT_NEAR(constrained.x() - placed.x(), 30, 3);

    // A guide moved through the project (as undo does) moves its line.
    themes.setGuideOffet(vertical, 360);
    programRunLoop();
    EXPECT_NEAR(aligner->guideLine(vertical)->region().origin.x, 360.0 * canvas->width() / 720.0, 1.0);
    for (const char* key : {"EnableSnap", "SnapType", "ShowGuides"})
        Platform::UserDefaults::standard().removeObjectForKey(QString::fromLatin1(key));
}
