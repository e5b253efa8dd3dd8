// The menu editor in the program's own window, as an author uses it: a double click on a motion menu
// in the project outline opens it; the mouse drags a button; the display
// states switch; Play loops the menu's motion and Stop leaves it at the loop point; a double click on
// a button that jumps to a chapter opens the track editor at the chapter. On a still menu with the
// author's guides, a dragged button snaps to a guide and to its neighbour's edge (whose guide shows
// while it is snapped), Shift keeps a drag on one axis and undo puts the button back. Pictures of
// the editor go to the test output folder.
#include "ProgramWindowFixture.h"

#include "Application/VEZIAppDelegate.h"
#include "DVDUI/DVDChoiceListMenu.h"
#include "DVDUI/DVDPopupButton.h"
#include "DVDUtils/MenuRenderer/QAVXNSTextView.h"
#include "DataObjects/DVDStyledTextProperty.h"
#include "DataObjects/DVDProjectBundle.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DVDUtils/MenuRenderer/QAVMenuRenderer.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRenderer.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRendererButton.h"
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
#include "CoreUtils/VEZIUserPreferences.h"
#include "MenuEditor/AlignmentRulerView.h"
#include "MenuEditor/ScrollView.h"
#include "Glaze/Glaze.h"
#include "InfoPanes/VEZIInfoPaneButtonModules.h"
#include "InfoPanes/VEZIInfoPaneControllerModule.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "InfoPanes/QAVXUOPList.h"
#include "InfoPanes/VEZIInfoPaneMenuModules.h"
#include "InfoPanes/VEZIInfoPaneMenuUserOpsModule.h"
#include "Utilities/VEZIOutlineViewForPanels.h"
#include "InfoPanes/VEZIInfoPaneViewModules.h"
#include "MenuEditor/VEZIMenuEditorModule.h"
#include "MenuEditor/VEZIMenuEditorView.h"
#include "MenuEditor/VEZIMenuGuideTracker.h"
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
#include <QButtonGroup>
#include <QDial>
#include <QFile>
#include <QFontDialog>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionViewItem>
#include <QTreeView>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QKeySequence>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QRegularExpression>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

namespace {

constexpr uint64_t kMenuEditorFrame = 1080000; // PAL, 27 MHz
constexpr int kMenuEditorFrames = 50;

class ProgramMenuEditorTest : public ProgramWindowFixture {
protected:
    void TearDown() override
    {
        ProgramWindowFixture::TearDown();
        for (const char* key : {"DisplayState", "Rendering"})
            Platform::UserDefaults::standard().removeObjectForKey(QString::fromLatin1(key));
    }
    // A PAL clip of the frames (a moving test pattern), made now, imported and parsed.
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

    // A button of the PAL menu with the text, the menu open in the editor; 0 when either failed.
    DVDOID textButtonInEditor(const QString& text)
    {
        VEZIProject& project = *document->project();
        const DVDOID menu = palMenu();
        const DVDOID button = isValidOID(menu) ? DVDMenuInterface(project).newMenuButton(menu, -1) : 0;
        if (!isValidOID(button))
            return 0;
        DVDButtonInterface buttons(project);
        buttons.setButtonRect(button, QRectF(160, 200, 400, 120));
        buttons.setButtonText(button, text);
        openInEditor(menu);
        return ::testing::Test::HasFatalFailure() ? 0 : button;
    }

    // The disc made PAL and its first menu (a new one when it has none).
    DVDOID palMenu()
    {
        VEZIProject& project = *document->project();
        MethodsFromInterfaceLayer(project).setSingleChoiceProperty(DVDDiskInterface(project).getDiskID(),
                                                                    QStringLiteral("VideoStandard"), 0);
        DVDMenuInterface menus(project);
        return menus.getNumDiskMenus() ? menus.getDiskMenuID(0) : menus.newMenu(~0u);
    }
    // A double click on the menu in the outline opens it in the editor, drawn; the project window is
    // brought to the front as a window manager does on a click. Sets shown.
    void openInEditor(DVDOID menu)
    {
        programRunUntilIdle();
        ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(menu));
        VEZIMenuEditorModule* editor = menuEditor();
        ASSERT_NE(editor, nullptr);
        QWidget* canvas = editor->canvasWidget();
        ASSERT_TRUE(programWaitFor([&] { return canvas->isVisible() && canvas->width() > 100; }));
        ASSERT_TRUE(programWaitFor([&] { return editor->menuRenderer()->menu() == menu; }));
        shown = {editor, canvas, editor->menuRenderer()->menuRenderer()};
        ASSERT_NE(shown.renderer, nullptr);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        programRunUntilIdle();
    }
    // The middle of the button's label as the canvas draws it.
    QPoint labelPoint(DVDOID button)
    {
        for (const auto& drawn : shown.renderer->getContents())
            if (drawn->getOID() == button) {
                const QAVRect r = drawn->textArea();
                return canvasPoint(shown.editor, QPointF(r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2));
            }
        ADD_FAILURE() << "the canvas draws the button";
        return QPoint();
    }
    // A double click on an empty spot of the canvas.
    void doubleClickOnCanvas(QPointF menuPoint)
    {
        const QPoint spot = canvasPoint(shown.editor, menuPoint);
        QTest::mouseClick(shown.canvas, Qt::LeftButton, {}, spot);
        QTest::mouseDClick(shown.canvas, Qt::LeftButton, {}, spot);
        QTest::mouseRelease(shown.canvas, Qt::LeftButton, {}, spot);
        programRunUntilIdle();
    }
    // Clicks the canvas at a point of the menu.
    void clickOnCanvas(QPoint point)
    {
        QTest::mouseClick(shown.canvas, Qt::LeftButton, {}, point);
        programRunUntilIdle();
    }
    // One xdotool command through the window system; then the program takes what it did.
    static void xdotoolStep(const QStringList& arguments)
    {
        ASSERT_TRUE(programXdotool(arguments));
        programRunUntilIdle();
    }
    // Clicks the button's text through the window system until the text opens in place (the first click
    // may only select the button); the user's pause after each click keeps the next from being a double
    // click.
    void clickTextOpenInPlace(DVDOID button)
    {
        const QPoint at = shown.canvas->mapToGlobal(labelPoint(button));
        for (int click = 0; click < 2 && !shown.renderer->currentEditor(); ++click)
            xdotoolStep({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1", "sleep",
                         QString::number((QApplication::doubleClickInterval() + 100) / 1000.0)});
    }

    // The editor that openInEditor opened, its canvas and the renderer behind it.
    struct {
        VEZIMenuEditorModule* editor = nullptr;
        QWidget* canvas = nullptr;
        VEZIMenuRenderer* renderer = nullptr;
    } shown;
};

} // namespace

TEST_F(ProgramMenuEditorTest, AnAuthorMovesAButtonSwitchesDisplayStatesPlaysTheMenuAndFollowsAChapterButton)
{
    VEZIProject& project = *document->project();
    MethodsFromInterfaceLayer(project).setSingleChoiceProperty(DVDDiskInterface(project).getDiskID(),
                                                                QStringLiteral("VideoStandard"), 0);
    const DVDOID clip = importMovie(kMenuEditorFrames, true);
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
    programRunUntilIdle();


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
    programRunUntilIdle();

    // The mouse drags the button 60 menu pixels right and 40 down.
    const QPointF centre = placed.center();
    QTest::mousePress(canvas, Qt::LeftButton, {}, canvasPoint(editor, centre));
    for (int step = 1; step <= 10; ++step) {
        QMouseEvent move(QEvent::MouseMove, canvasPoint(editor, centre + QPointF(6 * step, 4 * step)),
                         canvas->mapToGlobal(canvasPoint(editor, centre + QPointF(6 * step, 4 * step))),
                         Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(canvas, &move);
        programRunUntilIdle();
    }
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, canvasPoint(editor, centre + QPointF(60, 40)));
    programRunUntilIdle();
    const QRectF moved = buttons.getButtonRect(button);
    EXPECT_NEAR(moved.x() - placed.x(), 60, 8) << "the button followed the mouse";
    EXPECT_NEAR(moved.y() - placed.y(), 40, 8);
    EXPECT_EQ(moved.size(), placed.size());

    // The drag is one step: Ctrl+Z puts the button back.
    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
    programRunUntilIdle();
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
    programRunUntilIdle();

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
    // Stopped at the loop point, the canvas shows its still (the decoder's thread draws it).
    EXPECT_TRUE(programWaitFor([&] {
        return renderer->currentTime() == 20 * kMenuEditorFrame && menuEditorPictureShare(renderer->readFrameBuffer()) > 0.5;
    })) << "stopped at the loop point: " << renderer->currentTime();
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
    programRunUntilIdle();
    playMenu->trigger();
    EXPECT_FALSE(editor->isPlaying());
    programRunUntilIdle();

    // A double click on the button opens the track editor at the chapter.
    const QPoint at = canvasPoint(editor, centre);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, at);
    QTest::mouseDClick(canvas, Qt::LeftButton, {}, at);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, at);
    programRunUntilIdle();
    auto* trackEditor = dynamic_cast<VEZIProjectTimelineEditorModule*>(
        workspace->moduleWithClass(VEZIProjectTimelineEditorModuleClassName));
    ASSERT_NE(trackEditor, nullptr) << "the track editor opened";
    EXPECT_EQ(trackEditor->trackOID(), track);
    ASSERT_TRUE(programWaitFor([&] { return trackEditor->view() && trackEditor->view()->isVisible(); }));
    EXPECT_TRUE(programWaitFor([&] { return trackEditor->primaryRow()->playCursorDVDTime() == chapterTime; }))
        << "at the chapter: " << trackEditor->primaryRow()->playCursorDVDTime() << " for " << chapterTime;
}

// The menu selector, used while a motion menu plays, takes the editor to another motion menu: that
// one goes on playing from its own motion start over its own range, and loops at its own loop point.
TEST_F(ProgramMenuEditorTest, AMenuChosenInTheSelectorWhileTheMotionPlaysPlaysOnOverItsOwnRange)
{
    VEZIProject& project = *document->project();
    const DVDOID first = palMenu();
    ASSERT_TRUE(isValidOID(first));
    const DVDOID clip = importMovie(100, true);
    ASSERT_TRUE(isValidOID(clip));
    DVDMenuInterface menus(project);
    const DVDOID second = menus.newMenu(~0u);
    ASSERT_TRUE(isValidOID(second));
    for (const DVDOID menu : {first, second}) {
        menus.setMenuVideoAssetID(menu, clip);
        menus.setMenuMotionStart(menu, 0);
    }
    menus.setMenuMotionDuration(first, 100 * kMenuEditorFrame);
    menus.setMenuLoopPoint(first, 20 * kMenuEditorFrame);
    menus.setMenuMotionDuration(second, 60 * kMenuEditorFrame);
    menus.setMenuLoopPoint(second, 30 * kMenuEditorFrame);
    const uint64_t secondEnd = menus.getMenuMotionDuration(second);
    const uint64_t secondRestart = menus.getMenuLoopPoint(second) - menus.getMenuMotionStart(second);
    ASSERT_GT(secondEnd, secondRestart);
    ASSERT_NO_FATAL_FAILURE(openInEditor(first));
    VEZIMenuEditorModule* editor = shown.editor;
    QAVMenuRenderer* renderer = editor->menuRenderer();

    QTest::mouseClick(editor->startStopButton(), Qt::LeftButton);
    ASSERT_TRUE(editor->isPlaying());
    ASSERT_TRUE(programWaitFor([&] { return renderer->isPlaying() && renderer->currentTime() > 0; }))
        << "the first menu plays";

    // A real click opens the selector; the next menu of the disc is chosen with the keys.
    QComboBox* selector = editor->menuSelector();
    ASSERT_NE(selector, nullptr);
    const QPoint at = selector->mapToGlobal(selector->rect().center());
    ASSERT_TRUE(programXdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"}));
    ASSERT_TRUE(programWaitFor([&] { return selector->view()->isVisible(); })) << "the list popped up";
    const int row = selector->findData(QVariant::fromValue<qulonglong>(second));
    ASSERT_GE(row, 0);
    ASSERT_EQ(row, selector->currentIndex() + 1) << "the second menu is next in the list";
    ASSERT_TRUE(programXdotool({"key", "Down"}));
    ASSERT_TRUE(programXdotool({"key", "Return"}));
    ASSERT_TRUE(programWaitFor([&] { return editor->currentMenu() == second && renderer->menu() == second; }))
        << "the editor shows the second menu";
    programRunUntilIdle();

    VEZIMenuEditorPlaybackController* playback = editor->playbackController();
    ASSERT_NE(playback, nullptr);
    EXPECT_TRUE(editor->isPlaying());
    EXPECT_TRUE(playback->isPlaying());
    EXPECT_TRUE(playback->hasTimer());
    EXPECT_EQ(playback->menuDuration(), secondEnd);
    EXPECT_TRUE(renderer->isPlaying()) << "the switch did not stop the motion";
    EXPECT_EQ(renderer->endTime(), secondEnd) << "the range is the second menu's";
    // It plays on, and at its end starts again at its own loop point.
    uint64_t last = renderer->currentTime();
    bool wrapped = false;
    EXPECT_TRUE(programWaitFor(
        [&] {
            const uint64_t now = renderer->currentTime();
            wrapped = wrapped || now < last;
            last = now;
            return wrapped && now >= secondRestart;
        },
        30000))
        << "the second menu reached its end and looped: " << renderer->currentTime();
    EXPECT_TRUE(playback->isLooping());
    EXPECT_LE(renderer->currentTime(), secondEnd);
    QTest::mouseClick(editor->startStopButton(), Qt::LeftButton);
    EXPECT_FALSE(editor->isPlaying());
}

// The rulers above and left of the canvas in each unit; a guide pulled out of the horizontal ruler
// with the mouse lands in the saved project (plistutil reads it), undo takes it back, and dragged out
// of the menu again it is gone from the next save. Pictures: the rulers in each unit, and the window
// mid-drag with the help tip.
TEST_F(ProgramMenuEditorTest, AGuidePulledFromTheRulerIsSavedAndDraggedOutOfTheMenuIsGone)
{
    if (QStandardPaths::findExecutable(QStringLiteral("plistutil")).isEmpty())
        GTEST_SKIP() << "plistutil is not installed";
    VEZIProject& project = *document->project();
    MethodsFromInterfaceLayer(project).setSingleChoiceProperty(DVDDiskInterface(project).getDiskID(),
                                                                QStringLiteral("VideoStandard"), 0);
    for (const char* key : {"ShowRulers", "RulerUnit", "CenterRulerOrigin", "ShowGuides", "ShowHelpTags"})
        Platform::UserDefaults::standard().removeObjectForKey(QString::fromLatin1(key));
    DVDMenuInterface menus(project);
    const DVDOID menu = menus.getNumDiskMenus() ? menus.getDiskMenuID(0) : menus.newMenu(~0u);
    ASSERT_TRUE(isValidOID(menu));
    ASSERT_TRUE(isValidOID(menus.newMenuButton(menu, -1)));
    programRunUntilIdle();
    ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(menu));
    VEZIMenuEditorModule* editor = menuEditor();
    ASSERT_NE(editor, nullptr);
    QWidget* canvas = editor->canvasWidget();
    ASSERT_TRUE(programWaitFor([&] { return canvas->isVisible() && canvas->width() > 100; }));
    auto* rulers = dynamic_cast<ScrollView*>(editor->scrollArea());
    ASSERT_NE(rulers, nullptr);
    AlignmentRulerView* h = rulers->horizontalRulerView();
    AlignmentRulerView* v = rulers->verticalRulerView();
    ASSERT_TRUE(h->isVisible() && v->isVisible());
    QAVMenuRenderer* renderer = editor->menuRenderer();
    ASSERT_TRUE(programWaitFor([&] { return renderer->menu() == menu; }));
    Aligner* aligner = renderer->getAlignmentController();
    ASSERT_NE(aligner, nullptr);
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../test-output");
    QDir().mkpath(folder);

    // The rulers in each unit; the percentage counts the PAL menu's 720 and 576 pixels.
    VEZIUserPreferences prefs;
    for (const char* unit : {"Pixels", "Centimeters", "Inches", "Percentage"}) {
        prefs.setDefaultRulerUnit(QString::fromLatin1(unit));
        programRunUntilIdle();
        const QString shot = QDir(folder).absoluteFilePath(QStringLiteral("vantaro-menu-rulers-%1.png").arg(QString::fromLatin1(unit).toLower()));
        EXPECT_TRUE(rulers->grab().toImage().save(shot));
        std::cout << "screenshot: " << shot.toStdString() << std::endl;
    }
    EXPECT_EQ(h->measurementUnits(), QStringLiteral("DVDResolution720x576at25iWidth"));
    EXPECT_EQ(v->measurementUnits(), QStringLiteral("DVDResolution720x576at25iHeight"));
    prefs.setDefaultRulerUnit(QStringLiteral("Pixels"));
    programRunUntilIdle();

    // What plistutil reads of a copy saved now: the number of stored guide offsets.
    int saves = 0;
    const auto savedGuideOffsets = [&]() -> int {
        const QString bundle = home.filePath(QStringLiteral("Rulers%1.qavproj").arg(++saves));
        if (!document->saveToFile(bundle, document->fileType(), VEZIProjectDocument::kSaveToOperation))
            return -1;
        QProcess plistutil;
        plistutil.start(QStringLiteral("plistutil"),
                        {"-i", bundle + QStringLiteral("/Contents/Resources/ObjectDataB"), "-f", "xml"});
        if (!plistutil.waitForFinished(30000) || plistutil.exitCode() != 0)
            return -1;
        return int(QString::fromUtf8(plistutil.readAllStandardOutput()).count(QStringLiteral("<key>GuideOffset</key>")));
    };
    const int before = savedGuideOffsets();
    ASSERT_GE(before, 0);

    // Pulled from the horizontal ruler over x 200 down to y 150 of the menu.
    const auto rulerPointOf = [&](QPointF menuPoint) {
        return h->mapFrom(window, canvas->mapTo(window, canvasPoint(editor, menuPoint)));
    };
    const QPoint press(rulerPointOf({200, 0}).x(), h->height() / 2);
    QTest::mousePress(h, Qt::LeftButton, {}, press);
    const auto dragTo = [&](QPoint at) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), h->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(h, &move);
        programRunUntilIdle();
    };
    for (int step = 1; step <= 10; ++step)
        dragTo(press + (rulerPointOf({200, 150}) - press) * step / 10);
    // Mid-drag: the guide's line at the pointer and the help tip beside it.
    QWidget* tip = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (dynamic_cast<VEZIMenuHelpTip*>(w) && w->isVisible())
            tip = w;
    ASSERT_NE(tip, nullptr) << "the help tip shows while dragging";
    const QString tipText = static_cast<VEZIMenuHelpTip*>(tip)->text();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{(199|200|201), (149|150|151)\\}$")).match(tipText).hasMatch())
        << tipText.toStdString();
    EXPECT_EQ(aligner->guideLineCount(), 1u);
    QImage midDrag = window->grab().toImage();
    {
        QPainter painter(&midDrag);
        painter.drawPixmap(window->mapFromGlobal(tip->mapToGlobal(QPoint(0, 0))), tip->grab());
    }
    const QString dragShot = QDir(folder).absoluteFilePath(QStringLiteral("vantaro-menu-guide-pulled.png"));
    EXPECT_TRUE(midDrag.save(dragShot));
    std::cout << "screenshot: " << dragShot.toStdString() << std::endl;
    QTest::mouseRelease(h, Qt::LeftButton, {}, rulerPointOf({200, 150}));
    programRunUntilIdle();
    const auto guides = aligner->persistentGuidesInEditorObject(menu, &project);
    ASSERT_EQ(guides.size(), 1u);
    EXPECT_EQ(guides[0].guideType(), AlignmentGuide::kHorizontal);
    EXPECT_NEAR(guides[0].location(), 150, 1);
    EXPECT_EQ(savedGuideOffsets(), before + 1) << "the guide is in the saved project";

    const double y = guides[0].location();

    // Pressed on the canvas at the guide and dragged below the menu: deleted.
    const QPoint on = canvasPoint(editor, {300, y});
    QTest::mousePress(canvas, Qt::LeftButton, {}, on);
    const QPoint below(on.x(), canvas->height() + 30);
    for (int step = 1; step <= 5; ++step) {
        const QPoint at = on + (below - on) * step / 5;
        QMouseEvent move(QEvent::MouseMove, QPointF(at), canvas->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(canvas, &move);
        programRunUntilIdle();
    }
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, below);
    programRunUntilIdle();
    EXPECT_TRUE(aligner->persistentGuidesInEditorObject(menu, &project).empty());
    EXPECT_EQ(aligner->guideLineCount(), 0u);
    EXPECT_EQ(savedGuideOffsets(), before) << "the guide is gone from the saved project";

    // Undo brings the deleted guide back; undo again takes the pulled guide away.
    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
    programRunUntilIdle();
    EXPECT_EQ(aligner->persistentGuidesInEditorObject(menu, &project).size(), 1u) << "undo brings the guide back";
    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
    programRunUntilIdle();
    EXPECT_TRUE(aligner->persistentGuidesInEditorObject(menu, &project).empty()) << "undo takes the pulled guide away";
    for (const char* key : {"RulerUnit"})
        Platform::UserDefaults::standard().removeObjectForKey(QString::fromLatin1(key));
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
    programRunUntilIdle();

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
    programRunUntilIdle();

    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../test-output");
    QDir().mkpath(folder);
    const auto moveTo = [&](QPointF menuPoint, Qt::KeyboardModifiers modifiers) {
        const QPoint at = canvasPoint(editor, menuPoint);
        QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, modifiers);
        QApplication::sendEvent(canvas, &move);
        programRunUntilIdle();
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
    programRunUntilIdle();
    EXPECT_EQ(buttons.getButtonRect(button), QRectF(140, 200, 160, 80))
        << "its right edge on the author's guide, its top on the neighbour's top";
    EXPECT_TRUE(aligner->renderableGuides().empty()) << "the guide goes with the drag";
    EXPECT_EQ(aligner->guideLineCount(), 2u);
    const QString shot = QDir(folder).absoluteFilePath(QStringLiteral("vantaro-menu-guides.png"));
    EXPECT_TRUE(window->grab().toImage().save(shot));
    std::cout << "screenshot: " << shot.toStdString() << std::endl;

    // Undo puts it back.
    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
    programRunUntilIdle();
    EXPECT_EQ(buttons.getButtonRect(button), placed) << "undo puts the button back";

    // Shift: a drag of (30, 8) stays on the horizontal.
    const QPointF along = centre + QPointF(30, 8);
    QTest::mousePress(canvas, Qt::LeftButton, Qt::ShiftModifier, canvasPoint(editor, centre));
    for (int step = 1; step <= 10; ++step)
        moveTo(centre + (along - centre) * step / 10.0, Qt::ShiftModifier);
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::ShiftModifier, canvasPoint(editor, along));
    programRunUntilIdle();
    const QRectF constrained = buttons.getButtonRect(button);
    EXPECT_EQ(constrained.y(), placed.y()) << "Shift keeps the drag horizontal";
    EXPECT_NEAR(constrained.x() - placed.x(), 30, 3);

    // A guide moved through the project (as undo does) moves its line.
    themes.setGuideOffet(vertical, 360);
    programRunUntilIdle();
    EXPECT_NEAR(aligner->guideLine(vertical)->region().origin.x, 360.0 * canvas->width() / 720.0, 1.0);
    for (const char* key : {"EnableSnap", "SnapType", "ShowGuides"})
        Platform::UserDefaults::standard().removeObjectForKey(QString::fromLatin1(key));
}

// The inspector as an author uses it with the menu editor: a click on a button of the canvas shows the
// button's Style and Advanced tabs, a click on a drop zone and on a text object their own tabs, a
// click on the empty canvas the menu's; the text is typed, a font picked in the shared font panel,
// an edge typed into its scrubber, a neighbour chosen from its pop-up, the rotation dial dragged,
// an alignment clicked and the button offset typed. Pictures of the tabs go to the test output
// folder; every edit is undone to the saved project, as plistutil reads it.
TEST_F(ProgramMenuEditorTest, TheInspectorEditsAButtonADropZoneATextObjectAndTheMenu)
{
    VEZIProject& project = *document->project();
    DVDMenuInterface menus(project);
    DVDButtonInterface buttons(project);
    const DVDOID menu = palMenu();
    ASSERT_TRUE(isValidOID(menu));
    const DVDOID button = menus.newMenuButton(menu, -1);
    const DVDOID other = menus.newMenuButton(menu, -1);
    const DVDOID zone = menus.newMenuDropZone(menu, -1);
    const DVDOID text = menus.newMenuTextObject(menu, -1);
    ASSERT_TRUE(isValidOID(button) && isValidOID(other) && isValidOID(zone) && isValidOID(text));
    buttons.setButtonRect(button, QRectF(80, 80, 200, 60));
    buttons.setButtonRect(other, QRectF(420, 80, 200, 60));
    buttons.setButtonRect(zone, QRectF(420, 260, 200, 150));
    buttons.setButtonText(text, QStringLiteral("Title"));
    buttons.setButtonRect(text, QRectF(80, 300, 200, 60));
    buttons.setButtonRight(button, 0);
    programRunUntilIdle();
    panels->savePath = home.filePath(QStringLiteral("Inspected.qavproj"));
    ASSERT_TRUE(document->saveDocumentAs());
    // The project's objects as plistutil reads them (the window layout saved beside them is no edit).
    const auto objectData = [&] {
        QProcess plistutil;
        plistutil.start(QStringLiteral("plistutil"),
                        {QStringLiteral("-i"), DVDProjectBundle::resourceItemPath(document->fileName(), DVDProjectBundle::kObjectDataB),
                         QStringLiteral("-f"), QStringLiteral("xml")});
        if (!plistutil.waitForFinished(20000) || plistutil.exitCode() != 0)
            return QString();
        return QString::fromUtf8(plistutil.readAllStandardOutput());
    };
    const QString saved = objectData();
    ASSERT_TRUE(saved.contains(QStringLiteral("ButtonRect"))) << "plistutil reads the saved project";
    KorrelUndoManager* undo = project.getUndoManager()->getKorrelUndoManager();
    const size_t savedSteps = undo->undoCount();
    const QString originalText = buttons.getButtonText(button).string();
    const int32_t originalAlignment = buttons.getTextPosition(text);
    const QRectF originalRect = buttons.getButtonRect(button);
    const DVDOID originalRight = buttons.getButtonRight(button);
    const QString originalName = buttons.getButtonName(text);

    ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(menu));
    VEZIMenuEditorModule* editor = menuEditor();
    ASSERT_NE(editor, nullptr);
    QWidget* canvas = editor->canvasWidget();
    ASSERT_TRUE(programWaitFor([&] { return canvas->isVisible() && canvas->width() > 100; }));
    ASSERT_TRUE(programWaitFor([&] { return editor->menuRenderer()->menu() == menu; }));
    programRunUntilIdle();
    // Window > Inspector.
    VEZIInspectorControllerModule& inspector = VEZIInspectorControllerModule::sharedInstance();
    if (!inspector.isVisible())
        inspector.toggleWindow();
    ASSERT_TRUE(programWaitFor([&] { return inspector.isVisible(); }));
    programRunUntilIdle();
    VEZIInspectorMainCategoryViewModule* main = inspector.mainView();
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../test-output");
    QDir().mkpath(folder);
    const auto shoot = [&](const char* name) {
        // The panel takes the size of the shown category first.
        programWaitFor([&] { return inspector.window()->size() == inspector.window()->sizeHint(); }, 3000);
        programRunUntilIdle();
        const QString shot = QDir(folder).absoluteFilePath(QString::fromLatin1(name));
        EXPECT_TRUE(inspector.window()->grab().toImage().save(shot));
        std::cout << "screenshot: " << shot.toStdString() << std::endl;
    };
    const auto clickOnCanvas = [&](QPointF menuPoint, DVDOID expected) {
        QTest::mouseClick(canvas, Qt::LeftButton, {}, canvasPoint(editor, menuPoint));
        programRunUntilIdle();
        return programWaitFor([&] { return main->oid() == expected; });
    };
    // The tab of the class brought to the front.
    const auto tabOf = [&]<class Pane>(Pane*) -> Pane* {
        VEZIInspectorTabView* tabs = main->tabView();
        for (int i = 0; i < tabs->numberOfTabViewItems(); ++i)
            if (auto* p = dynamic_cast<Pane*>(tabs->tabViewItemAtIndex(i).module())) {
                tabs->selectTabViewItemAtIndex(i);
                programRunUntilIdle();
                return p;
            }
        if (auto* p = dynamic_cast<Pane*>(main->fakeTabRod()->pane())) {
            programRunUntilIdle();
            return p;
        }
        return nullptr;
    };

    // The button: its Style tab first.
    ASSERT_TRUE(clickOnCanvas(buttons.getButtonRect(button).center(), button)) << "the inspector follows the click on the button";
    EXPECT_EQ(main->getCategoryID(), 3);
    auto* style = tabOf(static_cast<VEZIButtonStylePIModule*>(nullptr));
    ASSERT_NE(style, nullptr);
    ASSERT_TRUE(programWaitFor([&] { return style->buttonTextField()->isVisible(); }));
    QTest::mouseClick(style->buttonTextField()->viewport(), Qt::LeftButton);
    QTest::keyClick(style->buttonTextField(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(style->buttonTextField(), QStringLiteral("Play"));
    programRunUntilIdle();
    EXPECT_EQ(buttons.getButtonText(button).string(), originalText + QStringLiteral("Play"));
    // The font panel: a family picked with the pointer goes to the button's text.
    QTest::mouseClick(style->fontButton(), Qt::LeftButton);
    programRunUntilIdle();
    QFontDialog* fonts = QAVXNSTextView::fontPanel();
    ASSERT_NE(fonts, nullptr);
    ASSERT_TRUE(programWaitFor([&] { return fonts->isVisible(); }));
    const QList<QListView*> lists = fonts->findChildren<QListView*>();
    ASSERT_FALSE(lists.isEmpty());
    QListView* families = lists.first();
    const int row = families->model()->rowCount() > 1 ? 1 : 0;
    const QModelIndex family = families->model()->index(row, 0);
    families->scrollTo(family);
    QTest::mouseClick(families->viewport(), Qt::LeftButton, {}, families->visualRect(family).center());
    programRunUntilIdle();
    const QVariant font = buttons.getButtonTextAttributes(button).value(QStringLiteral("Font"));
    ASSERT_TRUE(font.canConvert<QFont>()) << "the panel's font reached the button";
    EXPECT_EQ(font.value<QFont>().family(), family.data().toString());
    fonts->hide();
    shoot("vantaro-inspector-button-style.png");

    // Its Advanced tab: an edge typed, a neighbour chosen from the pop-up's menu.
    auto* advanced = tabOf(static_cast<VEZIButtonAdvancedPIModule*>(nullptr));
    ASSERT_NE(advanced, nullptr);
    QSpinBox* left = advanced->geometryGroup().scrubber(VEZIButtonRectEditing::kLeft);
    ASSERT_TRUE(programWaitFor([&] { return left->isVisible(); }));
    QTest::mouseDClick(left, Qt::LeftButton);
    left->selectAll();
    QTest::keyClicks(left, QStringLiteral("715"));
    QTest::keyClick(left, Qt::Key_Return);
    programRunUntilIdle();
    EXPECT_EQ(buttons.getButtonRect(button), QRectF(272, 80, 8, 60)) << "8 pixels wide, left of its right edge";
    DVDPopupButton* rightPopUp = advanced->navPopUp(3);
    QString offered;
    // Answered once the list is up, from its own loop.
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, qApp, [&] {
        auto* list = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!list || !list->isVisible())
            return;
        answer.stop();
        for (QAction* item : list->actions()) {
            offered += item->text() + QLatin1Char('|');
            if (!item->isSeparator() && item->isEnabled() && item->data().isValid() && DVDChoiceListMenu::valueOfItem(item) != 0 &&
                item->text().contains(buttons.getButtonName(other))) {
                QTest::mouseClick(list, Qt::LeftButton, {}, list->actionGeometry(item).center());
                return;
            }
        }
        list->close();
    });
    answer.start();
    QTest::mouseClick(rightPopUp, Qt::LeftButton);
    EXPECT_TRUE(programAwait("the list is answered", [&] { return !answer.isActive(); }, 5000));
    answer.stop();
    programRunUntilIdle();
    EXPECT_EQ(buttons.getButtonRight(button), other) << "offered: " << offered.toStdString();
    shoot("vantaro-inspector-button-advanced.png");

    // The drop zone: the rotation dial dragged a quarter turn.
    ASSERT_TRUE(clickOnCanvas(buttons.getButtonRect(zone).center(), zone)) << "the inspector follows the click on the drop zone";
    EXPECT_EQ(main->getCategoryID(), 23);
    auto* dropZone = tabOf(static_cast<VEZIDropZonePIModule*>(nullptr));
    ASSERT_NE(dropZone, nullptr);
    QDial* dial = dropZone->rotationGroup().rotationDial();
    ASSERT_TRUE(programWaitFor([&] { return dial->isVisible(); }));
    const float before = buttons.getButtonRotation(zone);
    const QPoint centre = dial->rect().center();
    QTest::mousePress(dial, Qt::LeftButton, {}, QPoint(centre.x(), 2));
    for (int step = 1; step <= 8; ++step) {
        const double a = step * M_PI / 16;
        const QPoint p(centre.x() + int(std::lround(std::sin(a) * centre.x())), centre.y() - int(std::lround(std::cos(a) * centre.y())));
        QMouseEvent move(QEvent::MouseMove, p, dial->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(dial, &move);
        programRunUntilIdle();
    }
    QTest::mouseRelease(dial, Qt::LeftButton, {}, QPoint(dial->width() - 2, centre.y()));
    programRunUntilIdle();
    EXPECT_NE(buttons.getButtonRotation(zone), before) << "the dial turned the drop zone";
    EXPECT_NEAR(dropZone->rotationGroup().rotationStepper()->value(),
                VEZIButtonRotationGroup::degreesForRotation(buttons.getButtonRotation(zone)), 0.01);
    // Its active box, clicked on its square.
    QCheckBox* active = dropZone->activeCheckbox();
    const bool wasActive = buttons.getIsButton(zone);
    EXPECT_EQ(active->isChecked(), wasActive);
    {
        QStyleOptionButton option;
        option.initFrom(active);
        QTest::mouseClick(active, Qt::LeftButton, {},
                          active->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, active).center());
    }
    programRunUntilIdle();
    EXPECT_EQ(buttons.getIsButton(zone), !wasActive);
    shoot("vantaro-inspector-drop-zone.png");

    // The text object: Left clicked.
    ASSERT_TRUE(clickOnCanvas(buttons.getButtonRect(text).center(), text)) << "the inspector follows the click on the text object";
    EXPECT_EQ(main->getCategoryID(), 24);
    auto* textTab = tabOf(static_cast<VEZITextObjectPIModule*>(nullptr));
    ASSERT_NE(textTab, nullptr);
    QAbstractButton* leftCell = textTab->alignmentMatrix()->button(3);
    ASSERT_TRUE(programWaitFor([&] { return leftCell->isVisible(); }));
    QTest::mouseClick(leftCell, Qt::LeftButton, {}, QPoint(6, leftCell->height() / 2));
    programRunUntilIdle();
    EXPECT_EQ(buttons.getTextPosition(text), 3);
    // Renamed in its name field.
    QLineEdit* name = textTab->nameField();
    QTest::mouseDClick(name, Qt::LeftButton);
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Caption"));
    QTest::keyClick(name, Qt::Key_Return);
    programRunUntilIdle();
    EXPECT_EQ(buttons.getButtonName(text), QStringLiteral("Caption"));
    shoot("vantaro-inspector-text-object.png");

    // The menu: a click beside every button; its Advanced tab's button offset typed.
    // A point of the menu that no button, drop zone or text object covers.
    QPointF empty(-1, -1);
    for (int y = 560; y > 0 && empty.x() < 0; y -= 20)
        for (int x = 20; x < 700 && empty.x() < 0; x += 20) {
            bool covered = false;
            for (uint32_t i = 0; i < menus.getNumMenuButtons(menu); ++i)
                covered = covered || buttons.getButtonRect(menus.getMenuButtonID(menu, i)).adjusted(-8, -8, 8, 8).contains(QPointF(x, y));
            for (uint32_t i = 0; i < menus.getNumMenuDropZones(menu); ++i)
                covered = covered || buttons.getButtonRect(menus.getMenuDropZoneID(menu, i)).adjusted(-8, -8, 8, 8).contains(QPointF(x, y));
            for (DVDOID o : {button, other, zone, text})
                covered = covered || buttons.getButtonRect(o).adjusted(-8, -8, 8, 8).contains(QPointF(x, y));
            if (!covered)
                empty = QPointF(x, y);
        }
    ASSERT_GE(empty.x(), 0);
    ASSERT_TRUE(clickOnCanvas(empty, menu)) << "the inspector follows the click on the menu";
    auto* menuTab = tabOf(static_cast<VEZIMenuPIModule*>(nullptr));
    ASSERT_NE(menuTab, nullptr);
    QLineEdit* offset = menuTab->buttonOffset();
    ASSERT_TRUE(programWaitFor([&] { return offset->isVisible(); }));
    QTest::mouseDClick(offset, Qt::LeftButton);
    offset->selectAll();
    QTest::keyClicks(offset, QStringLiteral("300"));
    QTest::keyClick(offset, Qt::Key_Return);
    programRunUntilIdle();
    EXPECT_EQ(menus.getMenuButtonOffset(menu), 255);
    shoot("vantaro-inspector-menu-advanced.png");

    // The menu's user operations: a click on the menu-call header's box prohibits its six keys; the
    // space bar on the stop row prohibits stop.
    auto* userOps = tabOf(static_cast<VEZIMenuUserOpsPIModule*>(nullptr));
    ASSERT_NE(userOps, nullptr);
    QTreeView* outline = userOps->userOpsOutlineView();
    QAVXUOPOutlineModel* uopModel = userOps->userOpsModel();
    ASSERT_TRUE(programWaitFor([&] { return outline->isVisible(); }));
    const std::shared_ptr<DVDBitset> originalUOPs = menus.getMenuUOPs(menu);
    {
        const QModelIndex menuCall = uopModel->index(2, 1);
        outline->scrollTo(menuCall);
        QStyleOptionViewItem box;
        box.initFrom(outline->viewport());
        box.rect = outline->visualRect(menuCall);
        box.features |= QStyleOptionViewItem::HasCheckIndicator;
        QTest::mouseClick(outline->viewport(), Qt::LeftButton, {},
                          outline->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &box, outline->viewport()).center());
    }
    programRunUntilIdle();
    for (uint32_t bit = 10; bit <= 15; ++bit)
        EXPECT_TRUE(menus.getMenuUOPs(menu)->get(bit)) << bit;
    const QModelIndex stopRow = uopModel->index(1, 0, uopModel->index(0, 0));
    outline->scrollTo(stopRow);
    QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, outline->visualRect(stopRow).center());
    QTest::keyClick(outline, Qt::Key_Space);
    programRunUntilIdle();
    EXPECT_TRUE(menus.getMenuUOPs(menu)->get(3)) << "stop prohibited by the space bar";
    shoot("vantaro-inspector-menu-user-operations.png");

    // Undo takes every edit back; the tabs follow; the project saves as it was.
    EXPECT_GE(undo->undoCount(), savedSteps + 11);
    while (undo->undoCount() > savedSteps)
        undo->undo();
    programRunUntilIdle();
    EXPECT_EQ(menus.getMenuButtonOffset(menu), 0);
    ASSERT_EQ(tabOf(static_cast<VEZIMenuPIModule*>(nullptr)), menuTab);
    EXPECT_EQ(offset->text(), QStringLiteral("0")) << "the tab follows the undo";
    EXPECT_TRUE(menus.getMenuUOPs(menu)->isEqual(originalUOPs.get()));
    EXPECT_EQ(buttons.getButtonRect(button), originalRect);
    EXPECT_EQ(buttons.getButtonRight(button), originalRight);
    EXPECT_EQ(buttons.getButtonText(button).string(), originalText);
    EXPECT_EQ(buttons.getTextPosition(text), originalAlignment);
    EXPECT_EQ(buttons.getButtonName(text), originalName);
    ASSERT_TRUE(document->saveDocument());
    const QString undone = objectData();
    EXPECT_EQ(undone, saved) << "undone, the project saves as it was";
    if (undone != saved) {
        QFile a(QDir(folder).absoluteFilePath(QStringLiteral("vantaro-inspector-saved.xml")));
        QFile b(QDir(folder).absoluteFilePath(QStringLiteral("vantaro-inspector-undone.xml")));
        if (a.open(QIODevice::WriteOnly) && b.open(QIODevice::WriteOnly)) {
            a.write(saved.toUtf8());
            b.write(undone.toUtf8());
        }
    }
    inspector.toggleWindow();
    programRunUntilIdle();
}

// A button's text typed in the inspector's Text box (all of it replaced; Tab leaves the box), then a
// click on the same, still selected button of the canvas: the click opens the text in place over the
// canvas with what the inspector typed, the keyboard goes to it, and what is typed there reaches the
// button; the keypad's Enter ends it.
TEST_F(ProgramMenuEditorTest, TextTypedInTheInspectorThenAClickOnTheSelectedButtonEditsItInPlace)
{
    DVDButtonInterface buttons(*document->project());
    const DVDOID button = textButtonInEditor(QStringLiteral("Button 4"));
    ASSERT_TRUE(isValidOID(button));
    VEZIInspectorMainCategoryViewModule* main = showInspector();
    ASSERT_NE(main, nullptr);
    QWidget* inspectorWindow = VEZIInspectorControllerModule::sharedInstance().window();

    clickOnCanvas(labelPoint(button));
    ASSERT_TRUE(programWaitFor([&] { return main->oid() == button; })) << "the inspector follows the click";
    VEZIButtonStylePIModule* style = selectButtonStyleTab(main);
    ASSERT_NE(style, nullptr);
    QPlainTextEdit* field = style->buttonTextField();
    ASSERT_TRUE(programWaitFor([&] { return field->isVisible(); }));
    inspectorWindow->activateWindow();
    QTest::mouseClick(field->viewport(), Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, QStringLiteral("Play"));
    programRunUntilIdle();
    ASSERT_EQ(buttons.getButtonText(button).string(), QStringLiteral("Play"));
    // Tab goes on to the next control and types nothing into the label.
    QTest::keyClick(field, Qt::Key_Tab);
    programRunUntilIdle();
    EXPECT_EQ(buttons.getButtonText(button).string(), QStringLiteral("Play"));
    EXPECT_FALSE(field->hasFocus());

    // The same button again, on its text: the click brings the project window to the front, as a window
    // manager does, and gives the canvas the keyboard.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    clickOnCanvas(labelPoint(button));
    QWidget* inPlace = shown.renderer->currentEditor();
    ASSERT_NE(inPlace, nullptr) << "the click opens the text in place";
    auto* inPlaceText = qobject_cast<QTextEdit*>(inPlace);
    ASSERT_NE(inPlaceText, nullptr);
    EXPECT_EQ(inPlaceText->toPlainText(), QStringLiteral("Play"));
    EXPECT_TRUE(inPlace->isVisible());
    EXPECT_TRUE(programWaitFor([&] { return inPlace->hasFocus(); })) << "the keyboard goes to the text";
    QTest::keyClick(inPlace, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(inPlace, QStringLiteral(" Movie"));
    programRunUntilIdle();
    EXPECT_EQ(buttons.getButtonText(button).string(), QStringLiteral("Play Movie"));
    QTest::keyClick(inPlace, Qt::Key_Enter, Qt::KeypadModifier);
    programRunUntilIdle();
    EXPECT_EQ(shown.renderer->currentEditor(), nullptr) << "Enter ends the edit";
    EXPECT_EQ(buttons.getButtonText(button).string(), QStringLiteral("Play Movie"));
    EXPECT_TRUE(programWaitFor([&] { return shown.canvas->hasFocus(); })) << "the keyboard goes back to the canvas";
    VEZIInspectorControllerModule::sharedInstance().toggleWindow();
    programRunUntilIdle();
}

// A word typed into a button's text on the canvas, each key through the window system in a turn of its
// own: the edit session is one undo step, "Typing", which Ctrl+Z takes back whole and Ctrl+Shift+Z
// brings back; a second session is a step of its own.
TEST_F(ProgramMenuEditorTest, TextTypedInPlaceUndoesAsOneTypingStep)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    VEZIProject& project = *document->project();
    DVDButtonInterface buttons(project);
    const DVDOID button = textButtonInEditor(QStringLiteral("Button 4"));
    ASSERT_TRUE(isValidOID(button));
    KorrelUndoManager* undo = project.getUndoManager()->getKorrelUndoManager();
    const auto text = [&] { return buttons.getButtonText(button).string(); };
    // A click on the text of the button, once it is selected, opens the text in place; the keys select
    // it all and type a word.
    const auto typeInPlace = [&](const QString& word) {
        clickTextOpenInPlace(button);
        ASSERT_TRUE(programWaitFor([&] { return shown.renderer->currentEditor() && shown.renderer->currentEditor()->hasFocus(); }))
            << "the click opens the text in place";
        xdotoolStep({"key", "ctrl+a"});
        xdotoolStep({"type", "--delay", "60", word});
        ASSERT_TRUE(programWaitFor([&] { return text() == word; })) << text().toStdString();
        xdotoolStep({"key", "KP_Enter"});
        ASSERT_TRUE(programWaitFor([&] { return shown.renderer->currentEditor() == nullptr; })) << "Enter ends the edit";
    };
    programRunUntilIdle();
    const size_t before = undo->undoCount();
    ASSERT_NO_FATAL_FAILURE(typeInPlace(QStringLiteral("Play")));
    EXPECT_EQ(undo->undoCount(), before + 1) << "the session's keys are one step";
    EXPECT_EQ(undo->undoActionName().toStdString(), "Typing");
    ASSERT_NO_FATAL_FAILURE(typeInPlace(QStringLiteral("Go")));
    EXPECT_EQ(undo->undoCount(), before + 2) << "a second session is a step of its own";

    ASSERT_TRUE(programWaitFor([&] { return shown.canvas->hasFocus(); }));
    xdotoolStep({"key", "ctrl+z"});
    EXPECT_TRUE(programWaitFor([&] { return text() == QStringLiteral("Play"); })) << text().toStdString();
    xdotoolStep({"key", "ctrl+z"});
    EXPECT_TRUE(programWaitFor([&] { return text() == QStringLiteral("Button 4"); })) << "one Undo takes the word back: "
                                                                                      << text().toStdString();
    xdotoolStep({"key", "ctrl+shift+z"});
    EXPECT_TRUE(programWaitFor([&] { return text() == QStringLiteral("Play"); })) << "and Redo brings it back: "
                                                                                  << text().toStdString();
}

// A menu given a text style (a turned text with a shadow, taken from another menu's text object):
// the text object the author types on its canvas comes in that style.
TEST_F(ProgramMenuEditorTest, TextTypedOnTheCanvasOfAStyledMenuComesInTheMenusTextStyle)
{
    VEZIProject& project = *document->project();
    DVDMenuInterface menus(project);
    DVDButtonInterface buttons(project);
    DVDThemeInterface looks(project);
    const DVDOID menu = palMenu();
    ASSERT_TRUE(isValidOID(menu));
    const DVDOID other = menus.newMenu(~0u);
    const DVDOID sample = menus.newMenuTextObject(other, -1);
    ASSERT_TRUE(isValidOID(sample));
    buttons.setButtonText(sample, QStringLiteral("Sample"));
    buttons.setButtonRotation(sample, 0.125f);
    buttons.setButtonHasTextShadow(sample, true);
    const QAVThemePtr style = looks.getTheme(sample, 102);
    ASSERT_TRUE(style);
    looks.applyTheme(menu, *style);
    ASSERT_NO_FATAL_FAILURE(openInEditor(menu));

    const uint32_t before = menus.getNumMenuButtons(menu);
    doubleClickOnCanvas(QPointF(300, 250));
    QWidget* field = shown.renderer->currentEditor();
    ASSERT_NE(field, nullptr) << "the double click opens a text in place";
    ASSERT_TRUE(programWaitFor([&] { return field->hasFocus(); }));
    QTest::keyClicks(field, QStringLiteral("Hi"));
    programRunUntilIdle();
    ASSERT_EQ(menus.getNumMenuButtons(menu), before + 1);
    const DVDOID text = menus.getMenuButtonID(menu, before);
    ASSERT_TRUE(buttons.getButtonIsTextOnly(text));
    EXPECT_EQ(buttons.getButtonText(text).string(), QStringLiteral("Hi"));
    EXPECT_NEAR(buttons.getButtonRotation(text), 0.125f, 1e-6);
    EXPECT_TRUE(buttons.getButtonHasTextShadow(text));
    QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
    programRunUntilIdle();
    EXPECT_EQ(shown.renderer->currentEditor(), nullptr);
}

// Alt held over the canvas (the window system's own key, the pointer resting on a button): the
// buttons offer their navigation links, and the cursor over the button says so at once; Alt let go
// (the menu bar takes the keyboard as an Alt pressed alone comes up) gives the hand back.
TEST_F(ProgramMenuEditorTest, AltHeldOverTheCanvasShowsTheNavigationCursorAndLetGoHidesIt)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    const DVDOID button = textButtonInEditor(QStringLiteral("Links"));
    ASSERT_TRUE(isValidOID(button));
    const QPoint at = shown.canvas->mapToGlobal(canvasPoint(shown.editor, QPointF(360, 300)));
    xdotoolStep({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1", "sleep",
                 QString::number((QApplication::doubleClickInterval() + 100) / 1000.0)});
    ASSERT_TRUE(programWaitFor([&] { return shown.canvas->hasFocus(); })) << "the click gave the canvas the keyboard";
    ASSERT_TRUE(programWaitFor([&] { return shown.canvas->cursor().shape() == Qt::OpenHandCursor; }))
        << "the hand over the button: " << int(shown.canvas->cursor().shape());
    ASSERT_FALSE(shown.renderer->showNavigationCursor());

    xdotoolStep({"keydown", "alt"});
    EXPECT_TRUE(programWaitFor([&] { return shown.renderer->showNavigationCursor(); })) << "Alt down is kept";
    EXPECT_TRUE(programWaitFor([&] { return shown.canvas->cursor().shape() == Qt::DragCopyCursor; }))
        << "the cursor over the button follows without a move: " << int(shown.canvas->cursor().shape());
    xdotoolStep({"keyup", "alt"});
    EXPECT_TRUE(programWaitFor([&] { return !shown.renderer->showNavigationCursor(); })) << "Alt up is kept";
    EXPECT_TRUE(programWaitFor([&] { return shown.canvas->cursor().shape() == Qt::OpenHandCursor; }))
        << int(shown.canvas->cursor().shape());
}

// A selected button's label is part of the button: the pointer resting on it shows the hand that
// moves the button, as over the rest of it, not a text cursor.
TEST_F(ProgramMenuEditorTest, ThePointerOverASelectedButtonsLabelShowsTheMoveHand)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    const DVDOID button = textButtonInEditor(QStringLiteral("Label"));
    ASSERT_TRUE(isValidOID(button));
    // The label centred on the button's shape, inside the button.
    DVDButtonInterface(*document->project()).setTextPosition(button, 4);
    const auto drawnButton = [&]() -> const VEZIMenuRendererButton* {
        for (const auto& object : shown.renderer->getContents())
            if (object->getOID() == button)
                return object.get();
        return nullptr;
    };
    const auto toRectF = [](const QAVRect& r) { return QRectF(r.origin.x, r.origin.y, r.size.width, r.size.height); };
    ASSERT_TRUE(programWaitFor([&] {
        const VEZIMenuRendererButton* drawn = drawnButton();
        return drawn && drawn->textArea().size.width > 0 && toRectF(drawn->rect()).contains(toRectF(drawn->textArea()));
    })) << "the label lies on the button";
    const QRectF body = toRectF(drawnButton()->rect());
    const QRectF label = toRectF(drawnButton()->textArea());
    // A click on the button's body away from the label selects it.
    const QPointF onBody = label.top() - body.top() > 20 ? body.topLeft() + QPointF(10, 10) : body.bottomLeft() + QPointF(10, -10);
    ASSERT_FALSE(label.contains(onBody));
    const QPoint press = shown.canvas->mapToGlobal(canvasPoint(shown.editor, onBody));
    xdotoolStep({"mousemove", QString::number(press.x()), QString::number(press.y()), "click", "1"});
    ASSERT_TRUE(programWaitFor([&] { return drawnButton() && drawnButton()->isSelected(); }))
        << "the click selects the button";
    ASSERT_EQ(shown.renderer->currentEditor(), nullptr);

    const QPoint over = shown.canvas->mapToGlobal(canvasPoint(shown.editor, label.center()));
    xdotoolStep({"mousemove", QString::number(over.x()), QString::number(over.y())});
    xdotoolStep({"mousemove_relative", "--", "2", "1"});
    ASSERT_TRUE(programWaitFor([&] { return shown.canvas->underMouse(); }));
    EXPECT_TRUE(programWaitFor([&] { return shown.canvas->cursor().shape() == Qt::OpenHandCursor; }))
        << "the hand over the selected button's label: " << int(shown.canvas->cursor().shape());
}

// While a label is typed in place, the font panel shows the font at the insertion point and, for a
// selection over two sizes, the first one marked as more than one.
TEST_F(ProgramMenuEditorTest, TheFontPanelFollowsWhereTheAuthorTypesInPlace)
{
    DVDButtonInterface buttons(*document->project());
    const DVDOID menu = palMenu();
    ASSERT_TRUE(isValidOID(menu));
    const DVDOID button = DVDMenuInterface(*document->project()).newMenuButton(menu, -1);
    ASSERT_TRUE(isValidOID(button));
    buttons.setButtonRect(button, QRectF(120, 200, 480, 160));
    const QString family = QApplication::font().family();
    DVDStyledText label(QStringLiteral("Small Big"), {{kDVDFontAttribute, QFont(family, 20)}});
    label.setAttributes(6, 3, {{kDVDFontAttribute, QFont(family, 36)}});
    buttons.setButtonText(button, label);
    ASSERT_NO_FATAL_FAILURE(openInEditor(menu));

    // The panel comes from the inspector's font button, as an author opens it.
    VEZIInspectorMainCategoryViewModule* main = showInspector();
    ASSERT_NE(main, nullptr);
    clickOnCanvas(labelPoint(button));
    ASSERT_TRUE(programWaitFor([&] { return main->oid() == button; }));
    VEZIButtonStylePIModule* style = selectButtonStyleTab(main);
    ASSERT_NE(style, nullptr);
    ASSERT_TRUE(programWaitFor([&] { return style->fontButton()->isVisible(); }));
    QTest::mouseClick(style->fontButton(), Qt::LeftButton);
    QFontDialog* fonts = QAVXNSTextView::fontPanel();
    ASSERT_NE(fonts, nullptr);
    ASSERT_TRUE(programWaitFor([&] { return fonts->isVisible(); }));

    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    clickOnCanvas(labelPoint(button));
    auto* inPlace = qobject_cast<QTextEdit*>(shown.renderer->currentEditor());
    ASSERT_NE(inPlace, nullptr) << "the click on the selected button opens its label in place";
    ASSERT_TRUE(programWaitFor([&] { return inPlace->hasFocus(); }));
    struct Step {
        QKeyCombination key;
        int pointSize;
        bool multiple;
    };
    for (const Step& step : {Step{Qt::ControlModifier | Qt::Key_End, 36, false},
                             Step{Qt::ControlModifier | Qt::Key_Home, 20, false},
                             Step{Qt::ShiftModifier | Qt::Key_End, 20, true},
                             Step{Qt::ShiftModifier | Qt::Key_Left, 20, true},
                             Step{Qt::Key_End, 36, false}}) {
        QTest::keyClick(inPlace, step.key.key(), step.key.keyboardModifiers());
        programRunUntilIdle();
        EXPECT_EQ(fonts->currentFont().pointSize(), step.pointSize) << QKeySequence(step.key).toString().toStdString();
        EXPECT_EQ(fonts->property("isMultiple").toBool(), step.multiple) << QKeySequence(step.key).toString().toStdString();
    }
    // Showing the font chose nothing: the label keeps both sizes.
    EXPECT_EQ(buttons.getButtonText(button).runs().size(), 2u);
    QTest::keyClick(inPlace, Qt::Key_Enter, Qt::KeypadModifier);
    fonts->hide();
    VEZIInspectorControllerModule::sharedInstance().toggleWindow();
    programRunUntilIdle();
}

// A double click on an empty spot of the canvas makes a text object there and opens it in place with the
// keyboard; what is typed is its text. Emptied and ended with the keypad's Enter, the text object leaves
// the menu (its own key press deletes it) and the canvas has the keyboard again. A text object deleted
// while it is typed in place (from the outline, by an undo) takes its field with it, and the next click
// on the canvas starts afresh.
TEST_F(ProgramMenuEditorTest, ATextObjectMadeOnTheCanvasLeavesTheMenuEmptiedOrDeletedWithItsField)
{
    DVDMenuInterface menus(*document->project());
    DVDButtonInterface buttons(*document->project());
    const DVDOID menu = palMenu();
    ASSERT_TRUE(isValidOID(menu));
    ASSERT_NO_FATAL_FAILURE(openInEditor(menu));
    const uint32_t before = menus.getNumMenuButtons(menu);
    // A text object typed in place; its field, which has the keyboard.
    const auto typedInPlace = [&](const QString& typed) -> QWidget* {
        doubleClickOnCanvas(QPointF(300, 250));
        EXPECT_EQ(menus.getNumMenuButtons(menu), before + 1) << "the double click made a text object";
        QWidget* field = shown.renderer->currentEditor();
        EXPECT_NE(field, nullptr) << "the text object opens in place";
        if (!field)
            return nullptr;
        EXPECT_TRUE(programWaitFor([&] { return field->hasFocus(); })) << "the keyboard goes to it";
        QTest::keyClicks(field, typed);
        programRunUntilIdle();
        return field;
    };

    QWidget* field = typedInPlace(QStringLiteral("Hi"));
    ASSERT_NE(field, nullptr);
    const DVDOID text = menus.getMenuButtonID(menu, before);
    EXPECT_TRUE(buttons.getButtonIsTextOnly(text));
    EXPECT_EQ(buttons.getButtonText(text).string(), QStringLiteral("Hi"));
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
    programRunUntilIdle();
    EXPECT_EQ(shown.renderer->currentEditor(), nullptr);
    EXPECT_EQ(menus.getNumMenuButtons(menu), before) << "the emptied text object left the menu";
    EXPECT_EQ(shown.renderer->getContents().size(), size_t(before));
    EXPECT_TRUE(programWaitFor([&] { return shown.canvas->hasFocus(); }));

    ASSERT_NE(typedInPlace(QStringLiteral("Gone")), nullptr);
    ASSERT_TRUE(menus.deleteMenuButton(menus.getMenuButtonID(menu, before)));
    programRunUntilIdle();
    EXPECT_EQ(shown.renderer->currentEditor(), nullptr) << "the field went with its text object";
    EXPECT_EQ(shown.renderer->getContents().size(), size_t(before));
    clickOnCanvas(canvasPoint(shown.editor, QPointF(600, 500)));
    EXPECT_EQ(shown.renderer->currentEditor(), nullptr);
    EXPECT_EQ(menus.getNumMenuButtons(menu), before);
}

// A name typed in the inspector (no Return yet) belongs to the object it was typed for: a click on another
// text object of the canvas, and then the keyboard leaving the inspector as the window manager brings the
// project window to the front, stores it on the first object and leaves the second one's name alone.
TEST_F(ProgramMenuEditorTest, ANameTypedInTheInspectorStaysWithItsObjectWhenTheCanvasSelectsAnother)
{
    DVDMenuInterface menus(*document->project());
    DVDButtonInterface buttons(*document->project());
    const DVDOID menu = palMenu();
    ASSERT_TRUE(isValidOID(menu));
    const DVDOID first = menus.newMenuTextObject(menu, -1);
    const DVDOID second = menus.newMenuTextObject(menu, -1);
    ASSERT_TRUE(isValidOID(first) && isValidOID(second));
    buttons.setButtonText(first, QStringLiteral("First"));
    buttons.setButtonRect(first, QRectF(80, 100, 200, 60));
    buttons.setButtonText(second, QStringLiteral("Second"));
    buttons.setButtonRect(second, QRectF(400, 300, 200, 60));
    const QString secondName = buttons.getButtonName(second);
    ASSERT_NO_FATAL_FAILURE(openInEditor(menu));
    VEZIInspectorMainCategoryViewModule* main = showInspector();
    ASSERT_NE(main, nullptr);
    QWidget* inspectorWindow = VEZIInspectorControllerModule::sharedInstance().window();
    const auto textTab = [&]() -> VEZITextObjectPIModule* {
        VEZIInspectorTabView* tabs = main->tabView();
        for (int i = 0; i < tabs->numberOfTabViewItems(); ++i)
            if (auto* pane = dynamic_cast<VEZITextObjectPIModule*>(tabs->tabViewItemAtIndex(i).module())) {
                tabs->selectTabViewItemAtIndex(i);
                return pane;
            }
        return dynamic_cast<VEZITextObjectPIModule*>(main->fakeTabRod()->pane());
    };

    clickOnCanvas(canvasPoint(shown.editor, buttons.getButtonRect(first).center()));
    ASSERT_TRUE(programWaitFor([&] { return main->oid() == first; }));
    programRunUntilIdle();
    VEZITextObjectPIModule* pane = textTab();
    ASSERT_NE(pane, nullptr);
    QLineEdit* name = pane->nameField();
    ASSERT_TRUE(programWaitFor([&] { return name->isVisible(); }));
    // The inspector is a tool window of the project window, which the toolkit counts as active while
    // its project window is: the window system's own activation is waited for.
    inspectorWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(inspectorWindow->windowHandle()));
    QTest::mouseDClick(name, Qt::LeftButton);
    name->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(programWaitFor([&] { return name->hasFocus(); }))
        << "focus: " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none")
        << ", active window: "
        << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none");
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Caption"));
    ASSERT_TRUE(name->hasFocus());

    clickOnCanvas(canvasPoint(shown.editor, buttons.getButtonRect(second).center()));
    ASSERT_TRUE(programWaitFor([&] { return main->oid() == second; }));
    programRunUntilIdle();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    programRunUntilIdle();
    EXPECT_EQ(buttons.getButtonName(first), QStringLiteral("Caption")) << "the typed name went to its object";
    EXPECT_EQ(buttons.getButtonName(second), secondName) << "the object selected next kept its name";
    VEZIInspectorControllerModule::sharedInstance().toggleWindow();
    programRunUntilIdle();
}

namespace {

// The window as a new user first sees it: the Basic layout at its saved frame.
class ProgramMenuEditorFirstLook : public ProgramMenuEditorTest {
protected:
    bool resizesWindow() const override { return false; }
    bool needsFfmpeg() const override { return false; }
};

} // namespace

// The bar under the canvas shows its labels whole: no state button, Play or check box is narrower
// than its text asks for.
TEST_F(ProgramMenuEditorFirstLook, TheBarUnderTheCanvasShowsItsLabelsWhole)
{
    DVDMenuInterface menus(*document->project());
    const DVDOID menu = menus.getNumDiskMenus() ? menus.getDiskMenuID(0) : menus.newMenu(~0u);
    ASSERT_TRUE(isValidOID(menu));
    ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(menu));
    VEZIMenuEditorModule* editor = menuEditor();
    ASSERT_NE(editor, nullptr);
    QWidget* canvas = editor->canvasWidget();
    ASSERT_TRUE(programWaitFor([&] { return canvas->isVisible() && canvas->width() > 100; }));
    programRunUntilIdle();
    QWidget* bar = editor->buttonStateButton(0)->parentWidget();
    for (QWidget* control : bar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!control->isVisible())
            continue;
        QString label = control->property("text").toString();
        EXPECT_GE(control->width(), control->sizeHint().width()) << label.toStdString();
        EXPECT_TRUE(bar->rect().contains(control->geometry())) << label.toStdString() << " lies inside the bar";
    }
    const QString shot = programTestOutputFolder() + QStringLiteral("/menu-editor-first-look.png");
    EXPECT_TRUE(window->grab().save(shot));
    std::cout << "menu editor: " << shot.toStdString() << std::endl;
}

// Window > Show Menu brings the menu editor forward in a window of its own (640 x 480) when its place in
// the layout is hidden: the window holds the editor whole (its header, its bar) and the canvas is fitted
// to it at the menu's shape, so the whole menu shows, in either television system and either shape.
TEST_F(ProgramMenuEditorFirstLook, ShowMenuInAWindowOfItsOwnShowsTheWholeMenu)
{
    VEZIProject& project = *document->project();
    DVDMenuInterface menus(project);
    const DVDOID menu = menus.getNumDiskMenus() ? menus.getDiskMenuID(0) : menus.newMenu(~0u);
    ASSERT_TRUE(isValidOID(menu));
    const struct {
        const char* what;
        int videoStandard; // 0 PAL, 1 NTSC
        int aspect;        // 0 4:3, 1 16:9
        double shape;
    } cases[] = {{"PAL 16:9", 0, 1, 16.0 / 9.0}, {"PAL 4:3", 0, 0, 4.0 / 3.0}, {"NTSC 16:9", 1, 1, 16.0 / 9.0},
                 {"NTSC 4:3", 1, 0, 4.0 / 3.0}};
    // The menu opens in the editor's quadrant, and the outline is made to fill the window, which hides it.
    ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(menu));
    ASSERT_TRUE(programWaitFor([&] { return menuEditor() && menuEditor()->canvasWidget()->isVisible(); }));
    NorvModule* outline = nullptr;
    for (const char* name : {"QAVOutlineModule", "VEZIProjectBinModule", "VEZIProjectPreviewModule", "VEZIProjectLogModule"})
        if (NorvModule* m = workspace->moduleWithClass(QString::fromLatin1(name));
            !outline && m && m->supermodule() && m->supermodule() != menuEditor()->supermodule())
            outline = m;
    ASSERT_NE(outline, nullptr) << "a module of another quadrant";
    workspace->toggleMaximization(outline);
    ASSERT_TRUE(workspace->isMaximized(outline));
    programRunUntilIdle();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MethodsFromInterfaceLayer(project).setSingleChoiceProperty(DVDDiskInterface(project).getDiskID(),
                                                                    QStringLiteral("VideoStandard"), c.videoStandard);
        ASSERT_TRUE(menus.setMenuAspectRatio(menu, c.aspect));
        ASSERT_EQ(DVDDiskInterface(project).isNTSC(), c.videoStandard == 1);
        ASSERT_EQ(menus.isMenuAspectRatio16x9(menu), c.aspect == 1);
        programRunUntilIdle();
        QMenu* windowMenu = delegate->menuWithTag(kWindowMenuTag);
        ASSERT_NE(windowMenu, nullptr);
        emit windowMenu->aboutToShow();
        QAction* show = nullptr;
        for (QAction* item : windowMenu->actions())
            if (item->property("moduleClass").toString() == VEZIMenuEditorModuleClassName)
                show = item;
        ASSERT_NE(show, nullptr) << "Window > Show Menu";
        show->trigger();
        VEZIMenuEditorModule* editor = menuEditor();
        ASSERT_NE(editor, nullptr);
        QWidget* canvas = editor->canvasWidget();
        ASSERT_TRUE(programWaitFor([&] { return canvas->isVisible() && canvas->width() > 100; }));
        ASSERT_TRUE(programWaitFor([&] { return editor->menuRenderer()->menu() == menu; }));
        programRunUntilIdle();
        QWidget* shown = canvas->window();
        EXPECT_NE(shown, static_cast<QWidget*>(window)) << "a window of its own";
        // The whole canvas lies inside the window (the canvas's room reaches one pixel past the edges of
        // the area it sits in, so that no seam shows), and so does every control of the editor.
        const QRect inWindow(canvas->mapTo(shown, QPoint()), canvas->size());
        EXPECT_TRUE(shown->rect().adjusted(-1, -1, 1, 1).contains(inWindow))
            << "canvas at " << inWindow.x() << "," << inWindow.y() << " " << inWindow.width() << " x "
            << inWindow.height() << " in a window " << shown->width() << " x " << shown->height();
        // The canvas draws the whole menu: its far corner is the menu's.
        auto* view = dynamic_cast<VEZIMenuEditorView*>(canvas);
        ASSERT_NE(view, nullptr);
        const QPointF corner = view->menuPointFromViewPoint(QPointF(canvas->width(), canvas->height()));
        EXPECT_NEAR(corner.x(), 720.0, 1.0);
        EXPECT_NEAR(corner.y(), c.videoStandard == 1 ? 480.0 : 576.0, 1.0);
        QList<QAbstractButton*> controls = editor->view()->findChildren<QAbstractButton*>();
        if (QWidget* header = editor->tabAccessoryView())
            controls += header->findChildren<QAbstractButton*>();
        ASSERT_FALSE(controls.isEmpty());
        for (QAbstractButton* control : controls) {
            if (!control->isVisible())
                continue;
            const QRect r(control->mapTo(shown, QPoint()), control->size());
            EXPECT_TRUE(shown->rect().contains(r)) << control->text().toStdString() << " at " << r.x() << "," << r.y()
                                                   << " " << r.width() << " x " << r.height() << " wants "
                                                   << control->sizeHint().width();
        }
        // At the menu's shape (whole pixels either way).
        EXPECT_NEAR(double(canvas->width()) / canvas->height(), c.shape, 2.0 / canvas->height())
            << canvas->width() << " x " << canvas->height();
        const QString name = QString::fromLatin1(c.what).replace(u' ', u'-').replace(u':', u'x');
        shown->grab().save(programTestOutputFolder() + QStringLiteral("/show-menu-%1.png").arg(name));
    }
}

// While a button's text is open in place, the field has the keyboard: its Undo and Redo keys, pressed
// through the window system, take back and bring back what was typed there (the project's step), and
// the field shows the text they leave.
TEST_F(ProgramMenuEditorTest, UndoKeysPressedInTheTextOpenInPlaceStepTheProjectsUndo)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    VEZIProject& project = *document->project();
    DVDButtonInterface buttons(project);
    const DVDOID button = textButtonInEditor(QStringLiteral("Button 4"));
    ASSERT_TRUE(isValidOID(button));
    const auto text = [&] { return buttons.getButtonText(button).string(); };
    clickTextOpenInPlace(button);
    auto* field = qobject_cast<QTextEdit*>(shown.renderer->currentEditor());
    ASSERT_NE(field, nullptr) << "the click opens the text in place";
    ASSERT_TRUE(programWaitFor([&] { return field->hasFocus(); }));
    xdotoolStep({"key", "ctrl+a"});
    xdotoolStep({"type", "--delay", "60", "Go"});
    ASSERT_TRUE(programWaitFor([&] { return text() == QStringLiteral("Go"); })) << text().toStdString();

    xdotoolStep({"key", "ctrl+z"});
    EXPECT_TRUE(programWaitFor([&] { return text() == QStringLiteral("Button 4"); })) << "Undo in the field: "
                                                                                      << text().toStdString();
    EXPECT_EQ(field->toPlainText().toStdString(), "Button 4");
    xdotoolStep({"key", "ctrl+shift+z"});
    EXPECT_TRUE(programWaitFor([&] { return text() == QStringLiteral("Go"); })) << "Redo in the field: "
                                                                                << text().toStdString();
    EXPECT_EQ(field->toPlainText().toStdString(), "Go");
    EXPECT_TRUE(field->hasFocus()) << "the keys leave the text open";
    xdotoolStep({"key", "KP_Enter"});
    EXPECT_TRUE(programWaitFor([&] { return shown.renderer->currentEditor() == nullptr; }));
    EXPECT_EQ(text().toStdString(), "Go");
}
