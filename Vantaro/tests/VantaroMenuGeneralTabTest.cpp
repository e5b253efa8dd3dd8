// The menu's General tab in the program's own window: a click on a motion menu in the project outline
// shows the menu in the inspector, General first; the author types a loop point, switches the end
// state to a time-out and types its seconds, drags the end slider with the mouse, adds two AC-3 files
// with the open panel (names typed, Choose clicked) and moves the second above the first. Undo takes
// every edit back and the project saves as it was (plistutil); a picture of the tab goes to the test
// output folder. A loop point typed while the menu is open in the editor retimes the editor's loop.
#include "ProgramTestLoop.h"
#include "ProgramWindowFixture.h"
#include "Application/VEZIAppDelegate.h"

#include "Controls/VEZISmallControls.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUI/DVDTimecodeTextField.h"
#include "DataObjects/DVDProjectBundle.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "InfoPanes/VEZIInfoPaneControllerModule.h"
#include "InfoPanes/VEZIInfoPaneMenuPlaybackModule.h"
#include "InfoPanes/VEZIInfoPaneViewModules.h"
#include "DVDUtils/MenuRenderer/QAVMenuRenderer.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRenderer.h"
#include "MenuEditor/VEZIMenuEditorModule.h"
#include "VEZIProjectWorkspaceModule.h"

#include <QComboBox>
#include <QDir>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <iostream>

namespace {

constexpr uint64_t kGeneralTabFrame = 900900;

QString generalTabObjectData(const QString& project)
{
    QProcess plistutil;
    plistutil.start(QStringLiteral("plistutil"), {QStringLiteral("-i"),
                                                  DVDProjectBundle::resourceItemPath(project, DVDProjectBundle::kObjectDataB),
                                                  QStringLiteral("-f"), QStringLiteral("xml")});
    if (!plistutil.waitForFinished(20000) || plistutil.exitCode() != 0)
        return QString();
    return QString::fromUtf8(plistutil.readAllStandardOutput());
}

QPoint generalTabSliderHandle(QSlider* slider)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
}

class ProgramMenuGeneralTabTest : public ProgramWindowFixture {
protected:
    // The disc's first menu (made when it has none), moving: a clip of 150 frames made now and imported,
    // 120 frames of it looped from the motion start; 0 when the clip could not be made.
    DVDOID motionMenu()
    {
        DVDMenuInterface menus(*document->project());
        const DVDOID menu = menus.getNumDiskMenus() ? menus.getDiskMenuID(0) : menus.newMenu(~0u);
        const DVDOID movie = importMovie(150, false);
        if (!isValidOID(menu) || !isValidOID(movie))
            return 0;
        menus.setMenuVideoAssetID(menu, movie);
        menus.setMenuMotionStart(menu, 0);
        menus.setMenuLoopPoint(menu, 0);
        menus.setMenuMotionDuration(menu, 120 * kGeneralTabFrame);
        return menu;
    }
    // The General tab of the menu the inspector shows, brought to the front; none (after a failure)
    // when the inspector does not come to show the menu.
    VEZIMenuEditorPlaybackTabModule* generalTabOf(VEZIInspectorMainCategoryViewModule* main, DVDOID menu)
    {
        if (!programWaitFor([&] { return main->oid() == menu; })) {
            ADD_FAILURE() << "the inspector shows the menu";
            return nullptr;
        }
        VEZIInspectorTabView* tabs = main->tabView();
        auto* tab = tabs->numberOfTabViewItems() >= 1
                        ? dynamic_cast<VEZIMenuEditorPlaybackTabModule*>(tabs->tabViewItemAtIndex(0).module())
                        : nullptr;
        if (!tab) {
            ADD_FAILURE() << "the General tab comes first";
            return nullptr;
        }
        tabs->selectTabViewItemAtIndex(0);
        if (!programWaitFor([&] { return tab->loopTimecodeText()->isVisible(); }))
            ADD_FAILURE() << "the tab shows its loop point";
        programRunUntilIdle();
        return tab;
    }
    // The time typed over the tab's loop point, ended with Return.
    static void typeLoopPoint(VEZIMenuEditorPlaybackTabModule* tab, uint64_t scr)
    {
        DVDTimecodeTextField* loop = tab->loopTimecodeText();
        DVDTimecodeTextField writer;
        writer.setTimecodeFormat(loop->getTimecodeFormat());
        writer.setFromSCR(scr);
        QTest::mouseDClick(loop, Qt::LeftButton);
        loop->selectAll();
        QTest::keyClicks(loop, writer.text());
        QTest::keyClick(loop, Qt::Key_Return);
        programRunUntilIdle();
    }
};

} // namespace

TEST_F(ProgramMenuGeneralTabTest, AnAuthorEditsTheMenusTimingTimeOutAndAudioAndUndoesEachChange)
{
    VEZIProject& project = *document->project();
    DVDMenuInterface menus(project);
    const DVDOID menu = motionMenu();
    ASSERT_TRUE(isValidOID(menu));
    const uint64_t F = kGeneralTabFrame;
    menus.setMenuPlaybackEndState(menu, 2);
    programRunUntilIdle();
    QStringList tones;
    for (int i = 1; i <= 2; ++i) {
        const QString file = home.filePath(QStringLiteral("tone%1.ac3").arg(i));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", QStringLiteral("sine=frequency=%1:duration=%2").arg(400 * i).arg(i),
                                                "-ar", "48000", "-ac", "2", "-c:a", "ac3", "-b:a", "192k", file});
        ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
        tones << file;
    }
    panels->savePath = home.filePath(QStringLiteral("General.qavproj"));
    ASSERT_TRUE(document->saveDocumentAs());
    const QString saved = generalTabObjectData(document->fileName());
    ASSERT_TRUE(saved.contains(QStringLiteral("LoopPoint"))) << "plistutil reads the saved project";
    KorrelUndoManager* undo = project.getUndoManager()->getKorrelUndoManager();
    const size_t savedSteps = undo->undoCount();

    // Window > Inspector, then a click on the menu in the outline.
    VEZIInspectorControllerModule& inspector = VEZIInspectorControllerModule::sharedInstance();
    if (!inspector.isVisible())
        inspector.toggleWindow();
    ASSERT_TRUE(programWaitFor([&] { return inspector.isVisible(); }));
    ASSERT_NO_FATAL_FAILURE(clickInOutline(menu, false));
    VEZIMenuEditorPlaybackTabModule* tab = generalTabOf(inspector.mainView(), menu);
    ASSERT_NE(tab, nullptr);

    // The loop point typed: the last GOP start at least the minimum VOBU time before the end.
    DVDTimecodeTextField* loop = tab->loopTimecodeText();
    typeLoopPoint(tab, 110 * F);
    const uint64_t loopPoint = menus.getMenuLoopPoint(menu);
    EXPECT_GT(loopPoint, 0u);
    EXPECT_LE(loopPoint, 120 * F - DVDDiskInterface(project).getDVDMinVOBUTime());
    EXPECT_EQ(loop->scrTime(), loopPoint) << "the field shows the stored loop point";

    // The end state: one step up from Loop is Time Out; its seconds typed (300 is stored as 254).
    QComboBox* endState = tab->endStatePopUp();
    endState->setFocus();
    QTest::keyClick(endState, Qt::Key_Up);
    programRunUntilIdle();
    EXPECT_EQ(menus.getMenuPlaybackEndState(menu), 1);
    ASSERT_TRUE(programWaitFor([&] { return tab->secondsText()->isEnabled(); }));
    QTest::mouseDClick(tab->secondsText(), Qt::LeftButton);
    tab->secondsText()->selectAll();
    QTest::keyClicks(tab->secondsText(), QStringLiteral("300"));
    QTest::keyClick(tab->secondsText(), Qt::Key_Return);
    programRunUntilIdle();
    EXPECT_EQ(menus.getMenuTimeoutValue(menu), 254);

    // The end slider dragged to the left by the mouse: a shorter motion range, still V after the loop point.
    QSlider* endSlider = tab->endSlider();
    ASSERT_TRUE(endSlider->isEnabled());
    const uint64_t endBefore = tab->endSCR();
    const QPoint handle = generalTabSliderHandle(endSlider);
    const int knob = std::max(1, endSlider->style()->pixelMetric(QStyle::PM_SliderLength, nullptr, endSlider));
    const QPoint further = handle + QPoint(endSlider->width() - handle.x() - knob, 0);
    QTest::mousePress(endSlider, Qt::LeftButton, {}, handle);
    for (int step = 1; step <= 5; ++step)
        QTest::mouseMove(endSlider, handle + (further - handle) * step / 5);
    QTest::mouseRelease(endSlider, Qt::LeftButton, {}, further);
    programRunUntilIdle();
    EXPECT_NE(tab->endSCR(), endBefore) << "the drag moved the end";
    EXPECT_GE(tab->endSCR(), loopPoint + DVDDiskInterface(project).getDVDMinVOBUTime());

    // Two AC-3 files added with the open panel.
    QTest::mouseClick(tab->addAudioButton(), Qt::LeftButton);
    ASSERT_TRUE(programWaitFor([&] { return tab->openPanel() && tab->openPanel()->isVisible(); }));
    QFileDialog* panel = tab->openPanel();
    panel->setDirectory(home.path());
    auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(QStringLiteral("\"tone1.ac3\" \"tone2.ac3\""));
    programRunUntilIdle();
    QPushButton* choose = nullptr;
    if (auto* box = panel->findChild<QDialogButtonBox*>())
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QDialogButtonBox::AcceptRole)
                choose = qobject_cast<QPushButton*>(b);
    ASSERT_NE(choose, nullptr);
    EXPECT_EQ(choose->text(), QStringLiteral("Choose"));
    QTest::mouseClick(choose, Qt::LeftButton);
    ASSERT_TRUE(programWaitFor([&] { return menus.getNumMenuAudioAssets(menu) == 2; }));
    QAbstractItemModel* audio = tab->audioTable()->model();
    EXPECT_EQ(audio->index(0, 0).data().toString(), QStringLiteral("tone1.ac3"));
    // The second row moved above the first, through the list's own drag data and drop (a mouse drag
    // needs the window under the pointer, which the offscreen platform of the suite does not track).
    std::unique_ptr<QMimeData> dragged(audio->mimeData({audio->index(1, 0)}));
    ASSERT_TRUE(audio->dropMimeData(dragged.get(), Qt::MoveAction, 0, 0, QModelIndex()));
    programRunUntilIdle();
    EXPECT_EQ(audio->index(0, 0).data().toString(), QStringLiteral("tone2.ac3"));
    EXPECT_EQ(audio->index(1, 0).data().toString(), QStringLiteral("tone1.ac3"));

    const QString folder = programTestOutputFolder();
    QDir().mkpath(folder);
    programRunUntilIdle();
    const QString shot = QDir(folder).absoluteFilePath(QStringLiteral("vantaro-inspector-menu-general.png"));
    EXPECT_TRUE(inspector.window()->grab().toImage().save(shot));
    std::cout << "screenshot: " << shot.toStdString() << std::endl;

    // Loop point, end state, seconds, end, audio added, audio moved: one step each; undone, the
    // project saves as it was.
    EXPECT_EQ(undo->undoCount(), savedSteps + 6);
    while (undo->undoCount() > savedSteps)
        undo->undo();
    programRunUntilIdle();
    EXPECT_EQ(menus.getMenuLoopPoint(menu), 0u);
    EXPECT_EQ(loop->scrTime(), 0u) << "the tab follows the undo";
    EXPECT_EQ(menus.getNumMenuAudioAssets(menu), 0u);
    EXPECT_EQ(audio->rowCount(), 0);
    ASSERT_TRUE(document->saveDocument());
    EXPECT_EQ(generalTabObjectData(document->fileName()), saved) << "undone, the project saves as it was";
    inspector.toggleWindow();
    programRunUntilIdle();
}

// The menu open in the editor while its loop point is typed in the General tab: the editor's renderer
// loops the motion from the new point (its loop lasts from there to the motion's end), and undo gives
// the old loop back.
TEST_F(ProgramMenuGeneralTabTest, ALoopPointTypedInTheGeneralTabRetimesTheMenuOpenInTheEditor)
{
    VEZIProject& project = *document->project();
    DVDMenuInterface menus(project);
    const DVDOID menu = motionMenu();
    ASSERT_TRUE(isValidOID(menu));
    const uint64_t F = kGeneralTabFrame;
    programRunUntilIdle();
    const uint64_t duration = menus.getMenuMotionDuration(menu);
    ASSERT_GT(duration, 0u);

    ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(menu));
    auto* editor = dynamic_cast<VEZIMenuEditorModule*>(workspace->moduleWithClass(VEZIMenuEditorModuleClassName));
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(programWaitFor([&] { return editor->menuRenderer()->menu() == menu; }));
    VEZIMenuRenderer* renderer = editor->menuRenderer()->menuRenderer();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->loopDuration(), duration) << "looping from the motion start: the whole motion";

    VEZIInspectorControllerModule& inspector = VEZIInspectorControllerModule::sharedInstance();
    if (!inspector.isVisible())
        inspector.toggleWindow();
    ASSERT_TRUE(programWaitFor([&] { return inspector.isVisible(); }));
    VEZIMenuEditorPlaybackTabModule* tab = generalTabOf(inspector.mainView(), menu);
    ASSERT_NE(tab, nullptr);
    typeLoopPoint(tab, 60 * F);
    const uint64_t loopPoint = menus.getMenuLoopPoint(menu);
    ASSERT_GT(loopPoint, 0u);
    EXPECT_EQ(renderer->loopDuration(), duration + menus.getMenuMotionStart(menu) - loopPoint);

    project.getUndoManager()->getKorrelUndoManager()->undo();
    programRunUntilIdle();
    ASSERT_EQ(menus.getMenuLoopPoint(menu), 0u);
    EXPECT_EQ(renderer->loopDuration(), duration);
    inspector.toggleWindow();
    programRunUntilIdle();
}
