// Undo in the program's own window, one action at a time. An author edits a menu (drags a button, types
// into the inspector's text field and on the canvas, clicks a theme), marks a chapter in the track
// editor and sets a track in the inspector; then Edit > Undo, once for each action, takes back exactly
// that action: the model is as it was before it, never two actions at once. A press on the canvas whose
// release never comes (the mouse taken by another window) keeps no step open for what the author does
// next. While a text is typed on the canvas the viewer's Square Pixels item shows the setting as it is.
#include "ProgramWindowFixture.h"
#include "ColourSlideshow.h"

#include "Application/VEZIAppDelegate.h"
#include "Modules/QAVPreviewableModule.h"
#include "DVDUtils/MenuRenderer/QAVMenuRenderer.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRenderer.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRendererButton.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "InfoPanes/VEZIInfoPaneButtonModules.h"
#include "InfoPanes/VEZIInfoPaneControllerModule.h"
#include "InfoPanes/VEZIInfoPaneMenuPlaybackModule.h"
#include "InfoPanes/VEZIInfoPaneViewModules.h"
#include "MenuEditor/VEZIMenuEditorModule.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "Palettes/VEZIThemePaletteController.h"
#include "Runtime/UserDefaults.h"
#include "SlideShow/DVDSlideShowTableView.h"
#include "SlideShow/VEZIProjectSlideShowEditorModule.h"
#include "SimulatorModule/SimulatorModule.h"
#include "Tabs/QAVTabModule.h"
#include "Tabs/QAVTabView.h"
#include "Timeline/VEZIProjectTimelineEditorModule.h"
#include "Timeline/VEZIVideoStreamView.h"
#include "VEZIProjectDocument.h"
#include "VEZIProjectWorkspaceModule.h"

#include <QAction>
#include <QComboBox>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <QTabBar>
#include <QElapsedTimer>
#include <QTimer>
#include <QToolButton>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Every object under the root with the values of its undoable properties (what undo puts back; the
// selection and other view state are not among them, nor the sizes and durations worked out from the
// children), one line an object, indented by depth.
void undoableStateInto(const Tarnelobject* o, QStringList& out, int depth)
{
    QString line = QString(depth, QLatin1Char(' ')) + o->getClassName();
    for (uint32_t i = 0; i < o->getMaxCountOfInspectProperties(); ++i)
        if (const DVDProperty* p = o->getProperty(0, i); p && p->isUndoable() &&
                                                         p->getPropertyType() != PROPERTYTYPE_SIZE &&
                                                         p->getPropertyType() != PROPERTYTYPE_DURATION)
            line += QStringLiteral(" | ") + p->getStringRepresentation();
    out << line;
    for (uint32_t i = 0; i < o->getNumChildren(); ++i)
        if (const Tarnelobject* child = o->getChildObj(i))
            undoableStateInto(child, out, depth + 1);
}

// The first line where the states differ, for the message; empty when they are equal.
std::string stateDifference(const QStringList& a, const QStringList& b)
{
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const QString x = i < a.size() ? a[i] : QStringLiteral("(none)");
        const QString y = i < b.size() ? b[i] : QStringLiteral("(none)");
        if (x != y)
            return QStringLiteral("line %1: %2\n  instead of: %3").arg(i).arg(x, y).toStdString();
    }
    return std::string();
}

class ProgramUndoSteps : public ProgramWindowFixture {
protected:
    void TearDown() override
    {
        ProgramWindowFixture::TearDown();
        Platform::UserDefaults::standard().removeObjectForKey(QAVDisplaySquarePixelsKey);
    }

    QStringList modelState() const
    {
        QStringList out;
        undoableStateInto(document->project()->getDVDDisk(), out, 0);
        return out;
    }
    KorrelUndoManager* undoManager() const { return document->project()->getUndoManager()->getKorrelUndoManager(); }
    VEZIMenuEditorModule* menuEditor() const
    {
        return dynamic_cast<VEZIMenuEditorModule*>(workspace->moduleWithClass(VEZIMenuEditorModuleClassName));
    }
    VEZIProjectTimelineEditorModule* trackEditor() const
    {
        return dynamic_cast<VEZIProjectTimelineEditorModule*>(
            workspace->moduleWithClass(VEZIProjectTimelineEditorModuleClassName));
    }
    // The menu's two buttons, placed apart, with texts.
    void giveMenuButtons(DVDOID menu)
    {
        DVDMenuInterface menus(*document->project());
        DVDButtonInterface buttons(*document->project());
        for (const auto& [rect, text] : {std::pair{QRectF(100, 100, 240, 80), "Play"}, std::pair{QRectF(100, 300, 240, 80), "Extras"}}) {
            const DVDOID button = menus.newMenuButton(menu, -1);
            ASSERT_TRUE(isValidOID(button));
            buttons.setButtonRect(button, rect);
            buttons.setButtonText(button, QString::fromLatin1(text));
        }
        programRunUntilIdle();
    }
    // A double click on the menu in the outline opens it in the editor, drawn, with the window in front.
    void openMenu(DVDOID menu)
    {
        programRunUntilIdle();
        ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(menu));
        VEZIMenuEditorModule* editor = menuEditor();
        ASSERT_NE(editor, nullptr);
        canvas = editor->canvasWidget();
        ASSERT_TRUE(programWaitFor([&] { return canvas->isVisible() && canvas->width() > 100; }));
        ASSERT_TRUE(programWaitFor([&] { return editor->menuRenderer()->menu() == menu; }));
        renderer = editor->menuRenderer()->menuRenderer();
        ASSERT_NE(renderer, nullptr);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        programRunUntilIdle();
    }
    // The canvas point of a point of the (NTSC, 720 × 480) menu.
    QPoint canvasPoint(QPointF menuPoint) const
    {
        return QPoint(int(menuPoint.x() * canvas->width() / 720.0), int(menuPoint.y() * canvas->height() / 480.0));
    }
    QPoint buttonCentre(DVDOID button) const
    {
        return canvasPoint(DVDButtonInterface(*document->project()).getButtonRect(button).center());
    }
    // The middle of the button's label as the canvas draws it.
    QPoint labelPoint(DVDOID button) const
    {
        for (const auto& drawn : renderer->getContents())
            if (drawn->getOID() == button) {
                const QAVRect r = drawn->textArea();
                return canvasPoint(QPointF(r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2));
            }
        ADD_FAILURE() << "the canvas draws the button";
        return QPoint();
    }
    // A press at from and moves to by, with the left button held; released there unless told not to.
    void dragOnCanvas(QPoint from, QPoint by, bool release = true)
    {
        QTest::mousePress(canvas, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 8; ++step) {
            const QPoint at = from + by * step / 8;
            QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(canvas, &move);
            programRunUntilIdle();
        }
        if (release)
            QTest::mouseRelease(canvas, Qt::LeftButton, {}, from + by);
        programRunUntilIdle();
    }
    void hideInspector()
    {
        VEZIInspectorControllerModule& inspector = VEZIInspectorControllerModule::sharedInstance();
        if (inspector.isVisible())
            inspector.toggleWindow();
        programRunUntilIdle();
    }
    // The theme's row clicked in Window > Themes, the palette put away after.
    void clickTheme(const QString& name)
    {
        ASSERT_NO_FATAL_FAILURE(ProgramWindowFixture::clickTheme(name));
        VEZIThemePaletteController::sharedThemePaletteController().window()->hide();
        programRunUntilIdle();
    }
    // The item of the main menu with the tag, validated as when the menu opens.
    QAction* menuItem(int menuTag, const QString& prefix)
    {
        QMenu* menu = delegate->menuWithTag(menuTag);
        if (!menu)
            return nullptr;
        emit menu->aboutToShow();
        for (QAction* item : menu->actions())
            if (!item->isSeparator() && item->text().remove(u'&').startsWith(prefix))
                return item;
        return nullptr;
    }
    // Edit > Undo, chosen as the user chooses it, with the project window in front.
    void chooseUndo()
    {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QAction* undo = menuItem(kEditMenuTag, QStringLiteral("Undo"));
        ASSERT_NE(undo, nullptr);
        ASSERT_TRUE(undo->isEnabled()) << "there is a step to undo";
        undo->trigger();
        programRunUntilIdle();
    }

    QWidget* canvas = nullptr;
    VEZIMenuRenderer* renderer = nullptr;
};

} // namespace

// The usual session's actions, each through the window as the author does it; then one Undo for each.
// After each Undo the model is what it was before that action: had two actions joined one step (a frame
// left open on some path, a drag or a text session that swallowed the next action), one Undo would take
// both back and the states would not match.
TEST_F(ProgramUndoSteps, EachUndoTakesBackOneActionOfTheSession)
{
    VEZIProject& project = *document->project();
    const DVDOID track = movieTrack(60, false);
    ASSERT_TRUE(isValidOID(track));
    DVDMenuInterface menus(project);
    const DVDOID menu = menus.getNumDiskMenus() ? menus.getDiskMenuID(0) : menus.newMenu(~0u);
    ASSERT_TRUE(isValidOID(menu));
    ASSERT_NO_FATAL_FAILURE(giveMenuButtons(menu));
    const DVDOID play = menus.getMenuDVDButtonID(menu, 0);
    const ColourSlideshow slideshow = makeColourSlideshow(project, home, {Qt::red, Qt::blue}, 2);
    QImage green(720, 480, QImage::Format_RGB32);
    green.fill(Qt::green);
    const QString picture = home.filePath(QStringLiteral("green.png"));
    ASSERT_TRUE(green.save(picture));
    programRunUntilIdle();
    ASSERT_NO_FATAL_FAILURE(openMenu(menu));
    VEZIInspectorMainCategoryViewModule* inspector = showInspector();
    ASSERT_NE(inspector, nullptr);
    window->activateWindow();
    programRunUntilIdle();
    DVDButtonInterface buttons(project);
    DVDTrackInterface tracks(project);
    const uint64_t strayBefore = DVDUndoManager::strayFramesClosed();

    struct Action {
        const char* name;
        std::function<void()> perform;
        std::function<bool()> done; // that it changed what it should
    };
    const QRectF placed = buttons.getButtonRect(play);
    const uint32_t markers = tracks.getNumTrackMarkers(track);
    const std::vector<Action> actions = {
        {"a button dragged on the canvas",
         [&] { dragOnCanvas(buttonCentre(play), canvasPoint(QPointF(120, 40)) - canvasPoint(QPointF(0, 0))); },
         [&] { return buttons.getButtonRect(play).x() > placed.x() + 60; }},
        {"a letter typed into the inspector's button text",
         [&] {
             ASSERT_TRUE(programWaitFor([&] { return inspector->oid() == play; })) << "the inspector shows the button";
             VEZIButtonStylePIModule* style = selectButtonStyleTab(inspector);
             ASSERT_NE(style, nullptr);
             QPlainTextEdit* field = style->buttonTextField();
             ASSERT_TRUE(programWaitFor([&] { return field->isVisible(); }));
             VEZIInspectorControllerModule::sharedInstance().window()->activateWindow();
             QTest::mouseClick(field->viewport(), Qt::LeftButton);
             QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
             QTest::keyClick(field, Qt::Key_S);
             programRunUntilIdle();
         },
         [&] { return buttons.getButtonText(play).string() == QStringLiteral("Plays"); }},
        {"a word typed on the canvas",
         [&] {
             window->activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(window));
             QTest::mouseClick(canvas, Qt::LeftButton, {}, labelPoint(play));
             programUserPause(QApplication::doubleClickInterval() + 200);
             if (!renderer->currentEditor()) {
                 QTest::mouseClick(canvas, Qt::LeftButton, {}, labelPoint(play));
                 programRunUntilIdle();
             }
             QWidget* field = renderer->currentEditor();
             ASSERT_NE(field, nullptr) << "a click on the selected button's text opens it in place";
             ASSERT_TRUE(programWaitFor([&] { return field->hasFocus(); }));
             QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClicks(field, QStringLiteral("Go"));
             programRunUntilIdle();
             QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
             programRunUntilIdle();
             ASSERT_EQ(renderer->currentEditor(), nullptr) << "Enter ends the edit";
         },
         [&] { return buttons.getButtonText(play).string() == QStringLiteral("Go"); }},
        {"a theme clicked in the themes window",
         [&] { ASSERT_NO_FATAL_FAILURE(clickTheme(QStringLiteral("Meadow"))); },
         [&] { return menus.getNumMenuDVDButtons(menu) > 0; }},
        {"a chapter marker added in the track editor",
         [&] {
             ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(track));
             VEZIProjectTimelineEditorModule* editor = trackEditor();
             ASSERT_NE(editor, nullptr);
             ASSERT_TRUE(programWaitFor([&] { return editor->isViewLoaded() && editor->view()->isVisible(); }));
             VEZIVideoStreamView* row = editor->primaryRow();
             ASSERT_TRUE(programWaitFor([&] { return row->visibleRect().width() > 100; }));
             editor->_acquireAndUpdateTimelineAndPreviewWithPlayCursorDVDTime(27000000);
             window->activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(window));
             row->setFocus();
             QTest::keyClick(row->window()->windowHandle(), Qt::Key_M);
             programRunUntilIdle();
         },
         [&] { return tracks.getNumTrackMarkers(track) == markers + 1; }},
        {"a picture dropped on the slideshow's table",
         [&] {
             ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(slideshow.track));
             auto* editor = dynamic_cast<VEZIProjectSlideShowEditorModule*>(
                 workspace->moduleWithClass(VEZIProjectSlideShowEditorModuleClassName));
             ASSERT_NE(editor, nullptr);
             DVDSlideShowTableView* table = editor->tableView();
             ASSERT_TRUE(programWaitFor([&] { return table->viewport()->isVisible() && table->model()->rowCount() == 2; }));
             QMimeData drag;
             drag.setUrls({QUrl::fromLocalFile(picture)});
             const QPoint at(20, table->viewport()->height() - 5);
             QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &drag, Qt::LeftButton, {});
             QApplication::sendEvent(table->viewport(), &enter);
             ASSERT_TRUE(enter.isAccepted()) << "the table takes a picture";
             QDragMoveEvent move(at, Qt::CopyAction | Qt::LinkAction, &drag, Qt::LeftButton, {});
             QApplication::sendEvent(table->viewport(), &move);
             QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::LinkAction, &drag, Qt::LeftButton, {});
             QApplication::sendEvent(table->viewport(), &drop);
             programRunUntilIdle();
         },
         [&] {
             auto* editor = dynamic_cast<VEZIProjectSlideShowEditorModule*>(
                 workspace->moduleWithClass(VEZIProjectSlideShowEditorModuleClassName));
             return editor && editor->numberOfRows() == 3;
         }},
        {"the menu's end state chosen in the inspector",
         [&] {
             ASSERT_NO_FATAL_FAILURE(clickInOutline(menu, false));
             ASSERT_TRUE(programWaitFor([&] { return inspector->oid() == menu; }));
             VEZIInspectorTabView* tabs = inspector->tabView();
             auto* general = dynamic_cast<VEZIMenuEditorPlaybackTabModule*>(tabs->tabViewItemAtIndex(0).module());
             ASSERT_NE(general, nullptr);
             tabs->selectTabViewItemAtIndex(0);
             QComboBox* endState = general->endStatePopUp();
             ASSERT_TRUE(programWaitFor([&] { return endState->isVisible() && endState->isEnabled(); }));
             VEZIInspectorControllerModule::sharedInstance().window()->activateWindow();
             endState->setFocus();
             QTest::keyClick(endState, endState->currentIndex() > 0 ? Qt::Key_Up : Qt::Key_Down);
             programRunUntilIdle();
         },
         [&, endState = menus.getMenuPlaybackEndState(menu)] { return menus.getMenuPlaybackEndState(menu) != endState; }},
        {"the menu opened again and a button dragged",
         [&] {
             ASSERT_NO_FATAL_FAILURE(openMenu(menu));
             const DVDOID first = menus.getMenuDVDButtonID(menu, 0);
             dragOnCanvas(buttonCentre(first), canvasPoint(QPointF(40, 60)) - canvasPoint(QPointF(0, 0)));
         },
         [&] { return true; }},
    };

    KorrelUndoManager* undo = undoManager();
    programRunUntilIdle();
    std::vector<QStringList> states{modelState()};
    for (const Action& action : actions) {
        SCOPED_TRACE(action.name);
        const size_t steps = undo->undoCount();
        ASSERT_NO_FATAL_FAILURE(action.perform());
        programRunUntilIdle();
        ASSERT_TRUE(action.done()) << action.name;
        EXPECT_EQ(undo->undoCount(), steps + 1) << action.name << " is one step";
        states.push_back(modelState());
        ASSERT_FALSE(stateDifference(states.back(), states[states.size() - 2]).empty()) << action.name << " changed the model";
    }
    EXPECT_EQ(DVDUndoManager::strayFramesClosed(), strayBefore) << "no action left a frame open";

    for (size_t i = actions.size(); i-- > 0;) {
        SCOPED_TRACE(actions[i].name);
        ASSERT_NO_FATAL_FAILURE(chooseUndo());
        const QStringList now = modelState();
        const std::string difference = stateDifference(now, states[i]);
        EXPECT_TRUE(difference.empty()) << "one Undo takes back " << actions[i].name << " and nothing before it: " << difference;
        if (!difference.empty()) {
            for (size_t j = 0; j < i; ++j)
                if (now == states[j])
                    ADD_FAILURE() << "one Undo took back " << i + 1 - j << " actions";
            break;
        }
    }
    hideInspector();
}

// A press on a button whose release never reaches the canvas (another window took the mouse): what
// the author does next in other places is each a step of its own, not joined to the press's step
// when the canvas at last sees a click again.
TEST_F(ProgramUndoSteps, APressWhoseReleaseIsLostKeepsNoStepOpen)
{
    VEZIProject& project = *document->project();
    DVDMenuInterface menus(project);
    DVDDiskInterface disc(project);
    const DVDOID menu = menus.getNumDiskMenus() ? menus.getDiskMenuID(0) : menus.newMenu(~0u);
    ASSERT_TRUE(isValidOID(menu));
    ASSERT_NO_FATAL_FAILURE(giveMenuButtons(menu));
    const DVDOID play = menus.getMenuDVDButtonID(menu, 0);
    ASSERT_NO_FATAL_FAILURE(openMenu(menu));
    const uint32_t tracksBefore = disc.getNumDiskTracks();
    KorrelUndoManager* undo = undoManager();
    const QRectF placed = DVDButtonInterface(project).getButtonRect(play);

    // The button is dragged, and the release is lost.
    dragOnCanvas(buttonCentre(play), canvasPoint(QPointF(80, 0)) - canvasPoint(QPointF(0, 0)), false);
    const QRectF dragged = DVDButtonInterface(project).getButtonRect(play);
    ASSERT_NE(dragged, placed) << "the button follows the mouse";
    // Project > Add Track, twice.
    for (int i = 0; i < 2; ++i) {
        QAction* add = menuItem(kProjectMenuTag, QStringLiteral("Add Track"));
        ASSERT_NE(add, nullptr);
        ASSERT_TRUE(add->isEnabled());
        add->trigger();
        programRunUntilIdle();
    }
    ASSERT_EQ(disc.getNumDiskTracks(), tracksBefore + 2);
    EXPECT_TRUE(undo->canUndo());
    // The author clicks on an empty spot of the canvas.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, canvasPoint(QPointF(600, 440)));
    programRunUntilIdle();

    ASSERT_NO_FATAL_FAILURE(chooseUndo());
    EXPECT_EQ(disc.getNumDiskTracks(), tracksBefore + 1) << "one Undo takes back the last track only";
    EXPECT_EQ(DVDButtonInterface(project).getButtonRect(play), dragged) << "and not the drag before it";
    ASSERT_NO_FATAL_FAILURE(chooseUndo());
    EXPECT_EQ(disc.getNumDiskTracks(), tracksBefore);
    EXPECT_EQ(DVDButtonInterface(project).getButtonRect(play), dragged);
    ASSERT_NO_FATAL_FAILURE(chooseUndo());
    EXPECT_EQ(DVDButtonInterface(project).getButtonRect(play), placed) << "the drag is a step of its own";
}

// View > Preview > Square Pixels ticks the author's setting, also while a text is typed on the menu
// editor's canvas (the typing field has the keyboard then), for the setting on and off.
TEST_F(ProgramUndoSteps, SquarePixelsShowsTheSettingWhileATextIsTypedOnTheCanvas)
{
    VEZIProject& project = *document->project();
    DVDMenuInterface menus(project);
    const DVDOID menu = menus.getNumDiskMenus() ? menus.getDiskMenuID(0) : menus.newMenu(~0u);
    ASSERT_TRUE(isValidOID(menu));
    ASSERT_NO_FATAL_FAILURE(giveMenuButtons(menu));
    const DVDOID play = menus.getMenuDVDButtonID(menu, 0);
    ASSERT_NO_FATAL_FAILURE(openMenu(menu));
    // Every "Square Pixels" item of the main menus (View > Preview's, the Pixels submenu's), with its menu.
    std::vector<std::pair<QMenu*, QAction*>> squares;
    std::function<void(QMenu*)> collect = [&](QMenu* menu) {
        for (QAction* item : menu->actions()) {
            if (item->menu())
                collect(item->menu());
            else if (item->text() == QLatin1String("Square Pixels"))
                squares.emplace_back(menu, item);
        }
    };
    for (QMenu* menu : delegate->mainMenus())
        collect(menu);
    ASSERT_GE(squares.size(), 2u);
    // Each item's menu opens (and validates it) as the user opens it from the menu bar down.
    const auto shown = [&] {
        std::vector<std::pair<bool, bool>> states;
        for (const auto& [menu, item] : squares) {
            emit menu->aboutToShow();
            states.emplace_back(item->isEnabled(), item->isChecked());
        }
        return states;
    };
    const auto expected = [&](bool on) { return std::vector<std::pair<bool, bool>>(squares.size(), std::pair{true, on}); };
    auto& defaults = Platform::UserDefaults::standard();

    // The button selected, then its text opened in place.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, labelPoint(play));
    programUserPause(QApplication::doubleClickInterval() + 200);
    for (const bool on : {false, true}) {
        defaults.setBool(on, QAVDisplaySquarePixelsKey);
        programRunUntilIdle();
        EXPECT_EQ(shown(), expected(on)) << "without an edit, the setting " << on;
    }
    if (!renderer->currentEditor())
        QTest::mouseClick(canvas, Qt::LeftButton, {}, labelPoint(play));
    programRunUntilIdle();
    QWidget* field = renderer->currentEditor();
    ASSERT_NE(field, nullptr) << "the text opens in place";
    ASSERT_TRUE(programWaitFor([&] { return field->hasFocus(); }));
    // Typed as the window system delivers the keys (the window's shortcuts and filters see them first).
    if (!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), {"type", "--delay", "60", "ox"});
        ASSERT_TRUE(xdotool.waitForFinished(10000));
    } else {
        for (const Qt::Key key : {Qt::Key_O, Qt::Key_X})
            QTest::keyClick(window->windowHandle(), key);
    }
    programRunUntilIdle();
    // Keys the field leaves alone (with Alt or Ctrl held) reach the canvas behind it: the canvas's
    // letter keys are not taken from them while the text is edited.
    defaults.setBool(false, QAVDisplaySquarePixelsKey);
    programRunUntilIdle();
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_X, Qt::KeyboardModifiers(Qt::AltModifier)},
                                         std::pair{Qt::Key_X, Qt::KeyboardModifiers(Qt::AltModifier | Qt::ShiftModifier)},
                                         std::pair{Qt::Key_Space, Qt::KeyboardModifiers(Qt::AltModifier)}}) {
        QTest::keyClick(window->windowHandle(), key, modifiers);
        programRunUntilIdle();
        EXPECT_FALSE(defaults.boolForKey(QAVDisplaySquarePixelsKey)) << "key " << key << " with " << modifiers;
        EXPECT_EQ(shown(), expected(false));
    }
    for (const bool on : {false, true, false}) {
        defaults.setBool(on, QAVDisplaySquarePixelsKey);
        programRunUntilIdle();
        EXPECT_EQ(shown(), expected(on)) << "while typing, the setting " << on;
        EXPECT_NE(renderer->currentEditor(), nullptr) << "the edit goes on";
    }
    // What was typed is text, not the pixel shortcut.
    EXPECT_TRUE(DVDButtonInterface(project).getButtonText(play).string().startsWith(QStringLiteral("ox")))
        << DVDButtonInterface(project).getButtonText(play).string().toStdString();
    EXPECT_FALSE(defaults.boolForKey(QAVDisplaySquarePixelsKey));
}

// A saved project with a motion menu (its buttons to a track and a slideshow), opened again and only
// looked at: the menu shown and played in its editor, the slideshow and the track shown in theirs,
// every editor tab selected, the inspector on the menu, the menu simulated. After each the project is
// unchanged, with no undo step.
TEST_F(ProgramUndoSteps, AReopenedProjectOnlyLookedAtStaysUnchanged)
{
    VEZIProject& project = *document->project();
    // One movie plays in the track and moves in the menu.
    const DVDOID movie = importMovie(90, false);
    ASSERT_TRUE(isValidOID(movie));
    DVDTrackInterface tracks(project);
    const DVDOID track = tracks.getDiskTrackID(0);
    if (tracks.getNumTrackVideoStreams(track, false) == 0)
        tracks.createEmptyStreamsForTrack(track);
    tracks.PopulateTrackWithVideoAsset(track, movie, true, false);
    ASSERT_TRUE(isValidOID(tracks.newTrackMarkerAt(track, 27000000)));
    DVDMenuInterface menus(project);
    const DVDOID menu = menus.getNumDiskMenus() ? menus.getDiskMenuID(0) : menus.newMenu(~0u);
    ASSERT_TRUE(isValidOID(menu));
    menus.setMenuVideoAssetID(menu, movie);
    menus.setMenuMotionStart(menu, 0);
    menus.setMenuMotionDuration(menu, 60 * 900900);
    ASSERT_NO_FATAL_FAILURE(giveMenuButtons(menu));
    const ColourSlideshow slideshow = makeColourSlideshow(project, home, {Qt::red, Qt::blue}, 2);
    DVDButtonInterface buttons(project);
    buttons.setButtonTarget(menus.getMenuDVDButtonID(menu, 0), track);
    buttons.setButtonTarget(menus.getMenuDVDButtonID(menu, 1), slideshow.track);
    DVDDiskInterface(project).setDiskStartupAction(menu);
    programRunUntilIdle();
    panels->savePath = home.filePath(QStringLiteral("Looked At.qavproj"));
    ASSERT_TRUE(document->saveDocumentAs());
    programRunUntilIdle();
    ASSERT_FALSE(document->isDocumentEdited());
    const QString bundle = document->fileName();
    const QStringList before = modelState();
    ASSERT_NO_FATAL_FAILURE(quit());

    ASSERT_NO_FATAL_FAILURE(launch({bundle}));
    programRunUntilIdle();
    ASSERT_FALSE(document->isDocumentEdited()) << "just opened: " << stateDifference(modelState(), before);
    VEZIProject& reopened = *document->project();
    const DVDOID shownMenu = DVDDiskInterface(reopened).getDiskMenuID(0);
    const DVDOID shownTrack = DVDTrackInterface(reopened).getDiskTrackID(0);
    const DVDOID shownSlideshow = DVDDiskInterface(reopened).getDiskSlideShowID(0);
    ASSERT_TRUE(isValidOID(shownMenu) && isValidOID(shownTrack) && isValidOID(shownSlideshow));
    KorrelUndoManager* undo = undoManager();
    const size_t steps = undo->undoCount();
    const QStringList saved = modelState();

    const std::vector<std::pair<const char*, std::function<void()>>> looks = {
        {"the motion menu shown in its editor", [&] { ASSERT_NO_FATAL_FAILURE(openMenu(shownMenu)); }},
        {"the menu played and stopped",
         [&] {
             VEZIMenuEditorModule* editor = menuEditor();
             QToolButton* play = editor->startStopButton();
             if (!play->isEnabled())
                 return;
             QTest::mouseClick(play, Qt::LeftButton);
             programUserPause(800); // the menu let play a moment
             QTest::mouseClick(play, Qt::LeftButton);
             programRunUntilIdle();
         }},
        {"a button of the menu clicked", [&] {
             QTest::mouseClick(canvas, Qt::LeftButton, {}, buttonCentre(DVDMenuInterface(reopened).getMenuDVDButtonID(shownMenu, 0)));
             programUserPause(QApplication::doubleClickInterval() + 200);
         }},
        {"the slideshow shown in its editor", [&] { ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(shownSlideshow)); programRunUntilIdle(); }},
        {"the track shown in its editor", [&] { ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(shownTrack)); programRunUntilIdle(); }},
        {"every editor tab selected",
         [&] {
             VEZIProjectTimelineEditorModule* editor = trackEditor();
             ASSERT_NE(editor, nullptr);
             auto* tabs = dynamic_cast<QAVTabModule*>(editor->supermodule());
             ASSERT_NE(tabs, nullptr);
             QAVTabView* view = tabs->tabView();
             for (int i = 0; i < view->tabBar()->count(); ++i) {
                 view->selectTab(i);
                 programRunUntilIdle();
             }
         }},
        {"the inspector on the menu",
         [&] {
             ASSERT_NE(showInspector(), nullptr);
             ASSERT_NO_FATAL_FAILURE(clickInOutline(shownMenu, false));
             programRunUntilIdle();
             hideInspector();
         }},
        {"the menu simulated",
         [&] {
             // Looked for from the simulator's own event loop, however long its start takes (a wait
             // nested in an event its start handles would hold that start up).
             QTimer closer;
             QElapsedTimer shown;
             QObject::connect(&closer, &QTimer::timeout, &closer, [&] {
                 SimulatorModule* module = SimulatorModule::runningModule();
                 if (!module || !module->window()->isVisible()) {
                     shown.invalidate();
                     return;
                 }
                 if (!shown.isValid())
                     shown.start();
                 else if (shown.elapsed() >= 800) {
                     closer.stop();
                     module->window()->close();
                 }
             });
             closer.start(50);
             EXPECT_TRUE(SimulatorModule::simulateItemWithOID(shownMenu, document));
             closer.stop();
             programRunUntilIdle();
         }},
    };
    for (const auto& [name, look] : looks) {
        SCOPED_TRACE(name);
        ASSERT_NO_FATAL_FAILURE(look());
        programRunUntilIdle();
        EXPECT_FALSE(document->isDocumentEdited()) << name << " marked the project changed";
        EXPECT_EQ(undo->undoCount(), steps) << name << " made a step: " << undo->undoActionName().toStdString();
        // The graphical view lays out its tiles when it first shows: their places are the view's, not the
        // disc's (it writes them without a step, and they do not make the project changed).
        const auto withoutViewInfo = [](QStringList state) {
            state.removeIf([](const QString& line) { return line.trimmed().startsWith(QLatin1String("View Info")); });
            return state;
        };
        const std::string difference = stateDifference(withoutViewInfo(modelState()), withoutViewInfo(saved));
        EXPECT_TRUE(difference.empty()) << name << " changed " << difference;
        if (document->isDocumentEdited() || undo->undoCount() != steps)
            break;
    }
}
