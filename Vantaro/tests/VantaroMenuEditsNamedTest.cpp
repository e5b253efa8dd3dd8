// Edits of a themed menu in the program's window through the window system's own events (xdotool),
// each an undo step with its name: a picture dragged from the assets bin onto the menu replaces the
// theme's background and says so; Ctrl+D on a button makes a copy named after its own number, drawn
// above the original and offset as a duplicate is; and after one Undo the next Undo still names its step.
// A button's Target chosen in the inspector with a click is a named step as well, and the project window's
// Edit menu names it while the inspector is the key window (as it stays without a window manager).
#include "ProgramWindowFixture.h"

#include "Application/VEZIAppDelegate.h"
#include "DVDUtils/MenuRenderer/QAVMenuRenderer.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRenderer.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRendererButton.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "DataObjects/adapter/VEZIButtonDuplicationHandler.h"
#include "DVDUI/DVDChoiceListMenu.h"
#include "DVDUI/DVDPopupButton.h"
#include "InfoPanes/VEZIInfoPaneControllerModule.h"
#include "MenuEditor/VEZIMenuEditorModule.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "VEZIProjectBinModule.h"
#include "VEZIProjectDocument.h"
#include "VEZIProjectWorkspaceModule.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDialog>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace {

class ProgramMenuEditsNamed : public ProgramWindowFixture {
protected:
    bool needsXdotool() const override { return true; }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ProgramWindowFixture::SetUp());
        if (IsSkipped())
            return;
        ASSERT_TRUE(isValidOID(movieTrack(30, true)));
        DVDDiskInterface disc(*document->project());
        while (disc.getNumDiskMenus() > 0)
            ASSERT_TRUE(disc.deleteMenu(disc.getDiskMenuID(0)));
        menu = disc.newMenu(~0u);
        programRunUntilIdle();
        editor = openMenuEditor(menu);
        ASSERT_NE(editor, nullptr);
        ASSERT_NO_FATAL_FAILURE(clickTheme(QStringLiteral("Ember")));
        ASSERT_TRUE(programWaitFor([&] { return buttonsOf().size() >= 3; })) << "the theme's buttons came";
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    std::vector<DVDOID> buttonsOf() const
    {
        DVDMenuInterface menus(*document->project());
        std::vector<DVDOID> all;
        for (uint32_t i = 0; i < menus.getNumMenuDVDButtons(menu); ++i)
            all.push_back(menus.getMenuDVDButtonID(menu, i));
        return all;
    }
    // The button's number: its place among the menu's buttons, from 1.
    int numberOf(DVDOID button) const
    {
        const std::vector<DVDOID> all = buttonsOf();
        const auto it = std::find(all.begin(), all.end(), button);
        return it == all.end() ? 0 : int(it - all.begin()) + 1;
    }
    // The button's place in the editor's drawing, from the bottom (-1 when it is not drawn).
    int drawnAt(DVDOID button) const
    {
        const auto& contents = editor->menuRenderer()->menuRenderer()->getContents();
        for (size_t i = 0; i < contents.size(); ++i)
            if (contents[i]->getOID() == button)
                return int(i);
        return -1;
    }
    // The screen point of a point of the editor's menu.
    QPoint onCanvas(QPointF menuPoint) const
    {
        QWidget* canvas = editor->canvasWidget();
        const DVDMenuSpecPtr format = DVDMenuInterface(*document->project()).getMenuSpec(menu);
        const double w = format ? format->width() : 720, h = format ? format->height() : 576;
        return canvas->mapToGlobal(QPoint(int(menuPoint.x() * canvas->width() / w), int(menuPoint.y() * canvas->height() / h)));
    }
    KorrelUndoManager& undo() const { return *document->project()->getUndoManager()->getKorrelUndoManager(); }
    // The author's own "Button" added to the menu below the theme's, once it is drawn.
    DVDOID ownButton()
    {
        const DVDOID own = DVDMenuInterface(*document->project()).newMenuButton(menu, -1);
        EXPECT_TRUE(isValidOID(own));
        DVDButtonInterface(*document->project()).setButtonRect(own, QRectF(420, 420, 160, 60));
        EXPECT_TRUE(programWaitFor([&] { return drawnAt(own) >= 0; })) << "the new button is drawn";
        return own;
    }
    // A click on the button in the editor, which selects it.
    void clickButton(DVDOID button)
    {
        const QPoint at = onCanvas(DVDButtonInterface(*document->project()).getButtonRect(button).center());
        ASSERT_TRUE(programXdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"}));
        ASSERT_TRUE(programWaitFor([&] { return MethodsFromInterfaceLayer(*document->project()).isSelected(button); }))
            << "the click selects it";
    }
    // The Edit menu's Undo item as the menu shows it when it opens.
    QString undoItemText() const
    {
        QMenu* edit = delegate->menuWithTag(kEditMenuTag);
        if (!edit)
            return QString();
        emit edit->aboutToShow();
        for (QAction* item : edit->actions())
            if (NorvActionName(item) == QLatin1String("undo:"))
                return item->text().remove(u'&');
        return QString();
    }

    DVDOID menu = 0;
    VEZIMenuEditorModule* editor = nullptr;
};

// A picture dragged from the bin onto an empty place of the Ember menu replaces the theme's background
// in a step named "Set Background"; a click on the author's own "Button" (button 4) and Ctrl+D make
// "Button 5", button 5, drawn above it and offset as a duplicate is, in a step named "Duplicate"; Ctrl+Z
// takes the copy back, and the next Undo names the background's step, which a second Ctrl+Z takes back.
TEST_F(ProgramMenuEditsNamed, ADroppedPictureAndACopyAreNamedStepsAndTheCopyIsNamedAfterItsNumber)
{
    VEZIProject& project = *document->project();
    DVDMenuInterface menus(project);
    DVDButtonInterface buttons(project);
    const DVDOID own = ownButton();
    ASSERT_EQ(numberOf(own), 4);
    ASSERT_EQ(buttons.getButtonName(own), QStringLiteral("Button"));

    // The picture from the bin onto the menu, away from its buttons.
    QImage picture(720, 576, QImage::Format_RGB32);
    picture.fill(QColor(40, 160, 90));
    ASSERT_TRUE(picture.save(home.filePath(QStringLiteral("Meadow.png"))));
    const DVDOID meadow = importFile(home.filePath(QStringLiteral("Meadow.png")));
    ASSERT_TRUE(isValidOID(meadow));
    auto* bin = dynamic_cast<VEZIProjectBinModule*>(workspace->moduleWithClass(QStringLiteral("VEZIProjectBinModule")));
    ASSERT_NE(bin, nullptr);
    QAbstractItemView* rows = bin->outlineView();
    ASSERT_TRUE(programWaitFor([&] { return rows->isVisible() && bin->indexForOID(meadow).isValid(); }));
    const QRect row = rows->visualRect(bin->indexForOID(meadow));
    const DVDOID themeBackground = menus.getMenuVideoAssetID(menu);
    ASSERT_NE(themeBackground, meadow);
    ASSERT_TRUE(programXdotoolDrag(rows->viewport()->mapToGlobal(QPoint(row.left() + 30, row.center().y())),
                                   {onCanvas(QPointF(620, 60))}, 8, 0.05));
    ASSERT_TRUE(programWaitFor([&] { return menus.getMenuVideoAssetID(menu) == meadow; })) << "the picture is the background";
    EXPECT_EQ(undo().undoActionName().toStdString(), "Set Background");
    EXPECT_EQ(undoItemText().toStdString(), "Undo Set Background");

    // Ctrl+D on the author's button.
    const QRectF rect = buttons.getButtonRect(own);
    ASSERT_NO_FATAL_FAILURE(clickButton(own));
    const std::vector<DVDOID> before = buttonsOf();
    ASSERT_TRUE(programXdotool({"key", "ctrl+d"}));
    ASSERT_TRUE(programWaitFor([&] { return buttonsOf().size() == before.size() + 1; })) << "Ctrl+D made a copy";
    const DVDOID copy = buttonsOf().back();
    ASSERT_TRUE(programWaitFor([&] { return drawnAt(copy) >= 0; })) << "the copy is drawn";
    // The copy's undo step is named once the command's turn has ended.
    programRunUntilIdle();
    EXPECT_EQ(numberOf(copy), 5);
    EXPECT_EQ(buttons.getButtonName(copy).toStdString(), "Button 5") << "the copy's name follows its number";
    EXPECT_EQ(buttons.getButtonName(own).toStdString(), "Button");
    EXPECT_GT(drawnAt(copy), drawnAt(own)) << "the copy is drawn above its original";
    const QPointF offset = buttons.getButtonRect(copy).topLeft() - rect.topLeft();
    EXPECT_EQ(offset, VEZIButtonDuplicationHandler().duplicationOffset());
    EXPECT_NE(offset, QPointF()) << "offset as a duplicate is";
    EXPECT_EQ(undo().undoActionName().toStdString(), "Duplicate");
    EXPECT_EQ(undoItemText().toStdString(), "Undo Duplicate");

    // One Undo: the copy goes, and the next Undo still names its step.
    ASSERT_TRUE(programXdotool({"key", "ctrl+z"}));
    ASSERT_TRUE(programWaitFor([&] { return buttonsOf().size() == before.size(); })) << "Ctrl+Z took the copy back";
    EXPECT_EQ(undo().redoActionName().toStdString(), "Duplicate");
    EXPECT_EQ(undo().undoActionName().toStdString(), "Set Background") << "the next Undo names its step";
    EXPECT_EQ(undoItemText().toStdString(), "Undo Set Background");
    ASSERT_TRUE(programXdotool({"key", "ctrl+z"}));
    EXPECT_TRUE(programWaitFor([&] { return menus.getMenuVideoAssetID(menu) == themeBackground; }))
        << "the theme's background is back";
}

// The author's button clicked on the canvas, its Target pop-up in the inspector clicked open and another
// row of it clicked: the target changes in one undo step named "Button Change", which the Edit menu's
// Undo names and Ctrl+Z takes back.
TEST_F(ProgramMenuEditsNamed, AButtonsTargetChosenInTheInspectorIsANamedStep)
{
    const DVDOID own = ownButton();
    ASSERT_NO_FATAL_FAILURE(clickButton(own));
    ASSERT_NE(showInspector(), nullptr);
    QWidget* panel = VEZIInspectorControllerModule::sharedInstance().window();
    DVDPopupButton* picker = nullptr;
    ASSERT_TRUE(programWaitFor([&] {
        picker = panel->findChild<DVDPopupButton*>(QStringLiteral("JumpTarget"));
        return picker && picker->isVisible() && picker->parentID() == own;
    })) << "the inspector shows the button's Target";
    const QString before = picker->currentText();
    const size_t steps = undo().undoCount();

    // Opened with a click, and another plain row of its top level clicked.
    QString clicked;
    QTimer chooser;
    QObject::connect(&chooser, &QTimer::timeout, window, [&] {
        QMenu* top = picker->menu();
        if (!clicked.isEmpty() || !top || !top->isVisible())
            return;
        for (QAction* row : top->actions())
            if (clicked.isEmpty() && !row->menu() && !row->isSeparator() && row->isEnabled() && !row->isChecked()) {
                clicked = row->text();
                const QPoint point = top->mapToGlobal(top->actionGeometry(row).center());
                programXdotool({"mousemove", QString::number(point.x()), QString::number(point.y()), "click", "1"});
            }
    });
    chooser.start(20);
    panel->raise();
    panel->activateWindow();
    programWaitFor([&] { return panel->isActiveWindow(); });
    const QPoint open = picker->mapToGlobal(picker->rect().center());
    ASSERT_TRUE(programXdotool({"mousemove", QString::number(open.x()), QString::number(open.y()), "click", "1"}));
    ASSERT_TRUE(programWaitFor([&] { return !clicked.isEmpty() && !picker->menu()->isVisible(); })) << "the pop-up opened";
    chooser.stop();
    ASSERT_TRUE(programWaitFor([&] { return picker->currentText() == clicked; }))
        << "the click on \"" << clicked.toStdString() << "\" chose it; the pop-up shows " << picker->currentText().toStdString();
    programRunUntilIdle();
    EXPECT_EQ(undo().undoCount(), steps + 1) << "one step";
    EXPECT_EQ(undo().undoActionName().toStdString(), "Button Change");

    // The project window's Edit menu, clicked open, names the step.
    QMenu* edit = delegate->menuWithTag(kEditMenuTag);
    ASSERT_NE(edit, nullptr);
    QMenuBar* bar = window->menuBar();
    const QPoint title = bar->mapToGlobal(bar->actionGeometry(edit->menuAction()).center());
    ASSERT_TRUE(programXdotool({"mousemove", QString::number(title.x()), QString::number(title.y()), "click", "1"}));
    ASSERT_TRUE(programWaitFor([&] { return edit->isVisible(); })) << "the Edit menu opened";
    QString shown;
    for (QAction* item : edit->actions())
        if (NorvActionName(item) == QLatin1String("undo:"))
            shown = item->text().remove(u'&');
    EXPECT_EQ(shown.toStdString(), "Undo Button Change");
    ASSERT_TRUE(programXdotool({"key", "Escape"}));
    ASSERT_TRUE(programWaitFor([&] { return !edit->isVisible(); }));
    ASSERT_TRUE(programXdotool({"key", "ctrl+z"}));
    EXPECT_TRUE(programWaitFor([&] { return picker->currentText() == before; })) << "Ctrl+Z took the target back";
    document->setDocumentEdited(false);
}

} // namespace
