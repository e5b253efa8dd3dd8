// The script editor in the program's window with the inspector beside it, clicked and typed at with the
// real mouse and keyboard (xdotool): a click on the row already selected brings the inspector back to
// its command, and a change of the script made while the outline has the keyboard (an Undo there) leaves
// the inspector with what the user chose in the outline; made from the editor, the inspector follows it.
#include "ProgramWindowFixture.h"

#include "Application/VEZIAppDelegate.h"
#include "Commands/VEZIDocumentCommands.h"
#include "DataObjects/Scripts/DVDScriptCommand.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDScriptCmdInterface.h"
#include "DataObjects/adapter/DVDScriptInterface.h"
#include "InfoPanes/VEZIInfoPaneControllerModule.h"
#include "InfoPanes/VEZIInfoPaneViewModules.h"
#include "NorvSupport/NorvInterface/NorvExtendedOutlineView.h"
#include "OutlineView/QAVOutlineModule.h"
#include "ScriptEditor/VEZIScriptEditorModule.h"
#include "VEZIProjectDocument.h"
#include "VEZIProjectHierarchyModule.h"
#include "VEZIProjectWorkspaceModule.h"

#include <QMainWindow>
#include <QPushButton>
#include <QTableView>

namespace {

class ProgramScriptEditor : public ProgramWindowFixture {
protected:
    bool needsFfmpeg() const override { return false; }
    bool needsXdotool() const override { return true; }

    // A click of the real mouse at the point of the widget.
    static ::testing::AssertionResult clickAt(QWidget* widget, QPoint local)
    {
        const QPoint at = widget->mapToGlobal(local);
        if (!programXdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"}))
            return ::testing::AssertionFailure() << "xdotool failed";
        programRunUntilIdle();
        return ::testing::AssertionSuccess();
    }
    static ::testing::AssertionResult clickRow(QTableView* table, int row)
    {
        table->scrollTo(table->model()->index(row, 1));
        return clickAt(table->viewport(), table->visualRect(table->model()->index(row, 1)).center());
    }
    static ::testing::AssertionResult clickButton(QPushButton* button)
    {
        return clickAt(button, button->rect().center());
    }
    // The object's line in the project outline clicked with the real mouse: the outline has the keyboard.
    ::testing::AssertionResult clickInOutlineWithMouse(DVDOID oid)
    {
        auto* outline = dynamic_cast<QAVOutlineModule*>(workspace->moduleWithClass(QStringLiteral("QAVOutlineModule")));
        VEZIProjectHierarchyModule* hierarchy = outline ? outline->hierarchyModule() : nullptr;
        if (!hierarchy)
            return ::testing::AssertionFailure() << "no outline";
        NorvExtendedOutlineView* view = hierarchy->outlineView();
        view->expandAll();
        programRunUntilIdle();
        const QModelIndex found = hierarchy->outlineModel()->indexForOID(oid);
        if (!found.isValid())
            return ::testing::AssertionFailure() << "not in the outline";
        view->scrollTo(found);
        programRunUntilIdle();
        const ::testing::AssertionResult clicked = clickAt(view->viewport(), view->visualRect(found).center());
        if (!clicked)
            return clicked;
        if (!programWaitFor([&] { return view->hasFocus(); }))
            return ::testing::AssertionFailure() << "the outline has no keyboard";
        return ::testing::AssertionSuccess();
    }
    static ::testing::AssertionResult typeKeys(const char* keys)
    {
        if (!programXdotool({QStringLiteral("key"), QString::fromLatin1(keys)}))
            return ::testing::AssertionFailure() << "xdotool failed";
        programRunUntilIdle();
        return ::testing::AssertionSuccess();
    }
};

TEST_F(ProgramScriptEditor, TheInspectorFollowsAClickOnTheSelectedRowAndTheEditorOnlyWhileItHasTheKeyboard)
{
    VEZIProject* project = document->project();
    DVDDiskInterface disc(*project);
    const DVDOID script = disc.newScript(~0u);
    ASSERT_TRUE(isValidOID(script));
    disc.setPropertyName(script, QStringLiteral("Main"));
    DVDScriptInterface scripts(*project);
    DVDScriptCmdInterface commandInterface(*project);
    while (scripts.getNumScriptCommands(script))
        scripts.deleteScriptCommand(script, scripts.getScriptCommandID(script, 0));
    for (const char* name : {"a", "b", "c"}) {
        const DVDOID c = scripts.newScriptCommand(script, -1);
        commandInterface.setScriptCmdType(c, DVDScriptCommand::kGoto);
        commandInterface.setScriptCmdComment(c, QString::fromLatin1(name));
    }
    const auto command = [&](const char* name) {
        for (uint32_t i = 0; i < scripts.getNumScriptCommands(script); ++i)
            if (commandInterface.getScriptCmdComment(scripts.getScriptCommandID(script, i)) == QLatin1String(name))
                return scripts.getScriptCommandID(script, i);
        return DVDOID(0);
    };
    programRunUntilIdle();

    VEZIInspectorMainCategoryViewModule* inspector = showInspector();
    ASSERT_NE(inspector, nullptr);
    auto* editor = dynamic_cast<VEZIScriptEditorModule*>(VEZIDocumentCommands(*document, workspace).editOID(script));
    ASSERT_NE(editor, nullptr);
    QTableView* table = editor->commandTableView();
    ASSERT_TRUE(programAwait("the editor shows its rows", [&] {
        return table->isVisible() && table->model()->rowCount() == 3 && table->visualRect(table->model()->index(2, 1)).height() > 0;
    }));
    window->activateWindow();
    ASSERT_TRUE(programAwait("the window has the keyboard", [&] { return window->isActiveWindow(); }));

    // A click on a row: the inspector shows its command.
    ASSERT_TRUE(clickRow(table, 1));
    ASSERT_TRUE(programAwait("the inspector shows the row's command", [&] { return inspector->oid() == command("b"); }));
    // The script chosen in the outline, then its selected row clicked again: the inspector comes back.
    ASSERT_TRUE(clickInOutlineWithMouse(script));
    ASSERT_TRUE(programAwait("the inspector shows the script", [&] { return inspector->oid() == script; }));
    ASSERT_EQ(editor->selectedRows(), QList<int>{1}) << "the row stays selected";
    ASSERT_TRUE(clickRow(table, 1));
    EXPECT_TRUE(programAwait("a click on the selected row shows its command again",
                             [&] { return inspector->oid() == command("b"); }));

    // Row a moved down with the editor's button: [b, a, c], a selected.
    ASSERT_TRUE(clickRow(table, 0));
    ASSERT_TRUE(clickButton(editor->moveDownButton()));
    ASSERT_TRUE(programAwait("a moved down", [&] { return scripts.getScriptCommandID(script, 1) == command("a"); }));
    ASSERT_TRUE(programAwait("the inspector shows a", [&] { return inspector->oid() == command("a"); }));

    // The disc's menu chosen in the outline, which has the keyboard, and Undo there takes the move back:
    // row 1 (still selected) is b now, and the inspector stays with the menu the user chose.
    const DVDOID menu = DVDMenuInterface(*project).getDiskMenuID(0);
    ASSERT_TRUE(isValidOID(menu));
    ASSERT_TRUE(clickInOutlineWithMouse(menu));
    ASSERT_TRUE(programAwait("the inspector shows the menu", [&] { return inspector->oid() == menu; }));
    ASSERT_TRUE(typeKeys("ctrl+z"));
    ASSERT_TRUE(programAwait("the move is undone", [&] { return scripts.getScriptCommandID(script, 0) == command("a"); }));
    ASSERT_EQ(editor->selectedRows(), QList<int>{1});
    programRunUntilIdle();
    EXPECT_EQ(inspector->oid(), menu) << "the inspector stayed with the outline's choice";

    // With the keyboard in the editor, Redo moves a back under the selected row: the inspector follows.
    ASSERT_TRUE(clickRow(table, 1));
    ASSERT_TRUE(programAwait("the inspector shows b", [&] { return inspector->oid() == command("b"); }));
    ASSERT_TRUE(typeKeys("ctrl+shift+z"));
    ASSERT_TRUE(programAwait("the move is redone", [&] { return scripts.getScriptCommandID(script, 1) == command("a"); }));
    EXPECT_TRUE(programAwait("the inspector follows the editor's row", [&] { return inspector->oid() == command("a"); }));
}

} // namespace
