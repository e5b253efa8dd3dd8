// The script editor in the program's workspace, opened as the author opens a script, and driven
// with its buttons, keys, the clipboard and drops on its table (under Xvfb). Every edit is checked
// against the model and taken back with undo. With SCRIPT_EDITOR_SCREENSHOT set to a folder, a PNG
// of the editor is written there.
#include "../WorkspaceTestSupport.h"

#include "Commands/VEZIDocumentCommands.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/Scripts/DVDScriptCommand.h"
#include "DataObjects/DVDRegister.h"
#include "DataObjects/adapter/DVDRegisterInterface.h"
#include "DataObjects/adapter/DVDScriptCmdInterface.h"
#include "DataObjects/adapter/DVDScriptInterface.h"
#include "Runtime/UserDefaults.h"
#include "ScriptEditor/VEZIScriptEditorModule.h"
#include "Tabs/QAVTabModule.h"
#include "Tabs/QAVTabView.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QFile>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QUrl>

namespace {

void scriptEditorDrain()
{
    QCoreApplication::processEvents();
    for (int i = 0; i < 8 && Platform::EndOfTurnQueue::instance().pendingCount(); ++i)
        Platform::EndOfTurnQueue::instance().drain();
}

class ScriptEditorTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        VEZIRegisterShellModuleClasses();
        VEZIScriptEditorModule::registerModuleClass();
        Platform::UserDefaults::standard().setBool(false, VEZIScriptEditorHexValuesKey);
        controller().newDocument();
        document = controller().currentDocument();
        ASSERT_NE(document, nullptr);
        project = document->project();
        workspace = VEZIProjectWorkspaceModule::makeForDocument(fourTabWorkspace(), *document);
        scriptEditorDrain();
        DVDDiskInterface disc(*project);
        script = disc.newScript(~0u);
        ASSERT_TRUE(isValidOID(script));
        disc.setPropertyName(script, QStringLiteral("Main"));
        // A new script comes with a command of its own; the tests start from an empty one.
        DVDScriptInterface scripts(*project);
        while (scripts.getNumScriptCommands(script))
            scripts.deleteScriptCommand(script, scripts.getScriptCommandID(script, 0));
    }
    void TearDown() override
    {
        workspace.reset();
        scriptEditorDrain();
        Platform::UserDefaults::standard().setBool(false, VEZIScriptEditorHexValuesKey);
        ShellFixture::TearDown();
    }
    // Opens the script the way the program's "edit" command does.
    VEZIScriptEditorModule* open(DVDOID oid)
    {
        auto* editor = dynamic_cast<VEZIScriptEditorModule*>(VEZIDocumentCommands(*document, workspace.get()).editOID(oid));
        scriptEditorDrain();
        if (editor) {
            QWidget* window = editor->view()->window();
            window->resize(760, 420);
            window->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
            scriptEditorDrain();
        }
        return editor;
    }
    // The script's commands, each named by its comment.
    QStringList rows(DVDOID s = 0) const
    {
        DVDScriptInterface scripts(*project);
        DVDScriptCmdInterface commands(*project);
        QStringList names;
        const DVDOID which = s ? s : script;
        for (uint32_t i = 0; i < scripts.getNumScriptCommands(which); ++i)
            names << commands.getScriptCmdComment(scripts.getScriptCommandID(which, i));
        return names;
    }
    void addCommands(const QStringList& names, int32_t type = DVDScriptCommand::kGoto)
    {
        DVDScriptInterface scripts(*project);
        DVDScriptCmdInterface commands(*project);
        for (const QString& name : names) {
            const DVDOID c = scripts.newScriptCommand(script, -1);
            commands.setScriptCmdType(c, type);
            commands.setScriptCmdComment(c, name);
        }
    }
    KorrelUndoManager* undo() const { return project->getUndoManager()->getKorrelUndoManager(); }
    static void select(VEZIScriptEditorModule* editor, const QList<int>& rowsToSelect)
    {
        QTableView* table = editor->commandTableView();
        table->clearSelection();
        for (int r : rowsToSelect)
            table->selectionModel()->select(table->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        scriptEditorDrain();
    }
    // A drag delivered to the table as the window system delivers one; whether the drop was taken.
    static bool dropOnTable(VEZIScriptEditorModule* editor, QMimeData* data, int aboveRow)
    {
        QTableView* table = editor->commandTableView();
        QWidget* viewport = table->viewport();
        // Below the last row: its lower half (the table may be too short to show room under it).
        const int rowCount = table->model()->rowCount();
        const QPoint pos = aboveRow >= 0 ? table->visualRect(table->model()->index(aboveRow, 1)).topLeft() + QPoint(8, 2)
                           : rowCount > 0 ? table->visualRect(table->model()->index(rowCount - 1, 1)).bottomLeft() + QPoint(8, -2)
                                          : QPoint(8, viewport->height() - 3);
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(pos, actions, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        if (!enter.isAccepted())
            return false;
        QDragMoveEvent move(pos, actions, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QDropEvent drop(pos, actions, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        scriptEditorDrain();
        return drop.isAccepted();
    }

    VEZIProjectDocument* document = nullptr;
    VEZIProject* project = nullptr;
    std::unique_ptr<VEZIProjectWorkspaceModule> workspace;
    DVDOID script = 0;
};

TEST_F(ScriptEditorTest, OpeningAScriptShowsItsCommandsAndTheButtonsFollowTheSelection)
{
    addCommands({"a", "b", "c"});
    VEZIScriptEditorModule* editor = open(script);
    ASSERT_NE(editor, nullptr) << "the workspace has an editor for scripts";
    EXPECT_EQ(editor->oid(), script);
    EXPECT_TRUE(editor->view()->isVisible());
    QTableView* table = editor->commandTableView();
    ASSERT_EQ(table->model()->rowCount(), 3);
    DVDScriptCmdInterface commands(*project);
    const DVDOID first = DVDScriptInterface(*project).getScriptCommandID(script, 0);
    EXPECT_EQ(table->model()->index(0, 0).data().toString(), QStringLiteral("1"));
    EXPECT_EQ(table->model()->index(0, 1).data().toString(), commands.getStringForCommand(first, false));
    EXPECT_EQ(table->model()->index(2, 2).data().toString(), QStringLiteral("c"));
    EXPECT_EQ(editor->scriptSelectorPopup()->currentText(), QStringLiteral("Main"));

    struct {
        QList<int> selection;
        bool insert, del, top, up, down;
    } const states[] = {
        {{}, false, false, false, false, false},
        {{0}, true, true, false, false, true},
        {{1}, true, true, true, true, true},
        {{2}, true, true, true, true, false},
        {{0, 2}, true, true, false, false, false},
    };
    for (const auto& s : states) {
        select(editor, s.selection);
        EXPECT_EQ(editor->insertButton()->isEnabled(), s.insert) << s.selection.size();
        EXPECT_EQ(editor->deleteButton()->isEnabled(), s.del);
        EXPECT_EQ(editor->moveTopButton()->isEnabled(), s.top);
        EXPECT_EQ(editor->moveUpButton()->isEnabled(), s.up);
        EXPECT_EQ(editor->moveDownButton()->isEnabled(), s.down);
        EXPECT_EQ(editor->moveBottomButton()->isEnabled(), s.down);
        EXPECT_TRUE(editor->addButton()->isEnabled());
    }

    // The comment column is edited in place and stored on the command.
    table->edit(table->model()->index(1, 2));
    auto* field = table->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("bee"));
    QTest::keyClick(field, Qt::Key_Return);
    scriptEditorDrain();
    EXPECT_EQ(rows(), (QStringList{"a", "bee", "c"}));

    if (const QByteArray dir = qgetenv("SCRIPT_EDITOR_SCREENSHOT"); !dir.isEmpty())
        editor->view()->window()->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath("script-editor.png"));
}

// The script selector and the hexadecimal box sit in the editor's tab header, beside its tab.
TEST_F(ScriptEditorTest, TheSelectorStripSitsInTheTabHeader)
{
    addCommands({"a"});
    VEZIScriptEditorModule* editor = open(script);
    ASSERT_NE(editor, nullptr);
    QWidget* strip = editor->tabAccessoryView();
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->isAncestorOf(editor->scriptSelectorPopup()));
    EXPECT_TRUE(strip->isAncestorOf(editor->hexValueCheckBox()));
    EXPECT_FALSE(editor->view()->isAncestorOf(strip)) << "not laid out in the editor's own view";
    auto* tabs = dynamic_cast<QAVTabModule*>(editor->supermodule());
    ASSERT_NE(tabs, nullptr);
    QAVTabView* header = tabs->tabView();
    ASSERT_TRUE(header->isAncestorOf(strip));
    EXPECT_TRUE(strip->isVisible());
    EXPECT_LT(strip->mapTo(header, QPoint()).y(), editor->view()->mapTo(header, QPoint()).y()) << "above the page";
}

// While another tab is chosen the editor leaves its controls alone; choosing its tab again brings them up to
// date (here the hexadecimal box, whose default another editor changed meanwhile).
TEST_F(ScriptEditorTest, AnEditorOutOfSightCatchesUpWhenItsTabIsChosenAgain)
{
    addCommands({"a"});
    VEZIScriptEditorModule* editor = open(script);
    ASSERT_NE(editor, nullptr);
    auto* tabs = dynamic_cast<QAVTabModule*>(editor->supermodule());
    ASSERT_NE(tabs, nullptr);
    auto* other = new TestEditor(QStringLiteral("Other"));
    tabs->addSubmodule(other);
    scriptEditorDrain();
    QAVTabView* header = tabs->tabView();
    ASSERT_FALSE(editor->hexValueCheckBox()->isChecked());
    header->selectTab(header->indexOfModule(other));
    scriptEditorDrain();
    ASSERT_FALSE(editor->isViewInstalled());
    Platform::UserDefaults::standard().setBool(true, VEZIScriptEditorHexValuesKey);
    addCommands({"b", "c"}); // each a change of the script the editor observes
    scriptEditorDrain();
    EXPECT_FALSE(editor->hexValueCheckBox()->isChecked()) << "no refresh while out of sight";
    header->selectTab(header->indexOfModule(editor));
    scriptEditorDrain();
    ASSERT_TRUE(editor->isViewInstalled());
    EXPECT_TRUE(editor->hexValueCheckBox()->isChecked());
    EXPECT_EQ(editor->commandTableView()->model()->rowCount(), 3);
}

// Choosing a row brings every control up to date: a base chosen meanwhile in another editor (the shared
// default) shows in the rows and the box.
TEST_F(ScriptEditorTest, ChoosingARowRefreshesTheRowsAndTheHexadecimalBox)
{
    addCommands({"a", "b"}, DVDScriptCommand::kSetGPRM);
    DVDScriptCmdInterface commands(*project);
    const DVDOID second = DVDScriptInterface(*project).getScriptCommandID(script, 1);
    commands.setScriptCmdArg2Type(second, DVDScriptCommand::kArgImmediate);
    commands.setScriptCmdArg2ImmediateValue(second, 300);
    VEZIScriptEditorModule* editor = open(script);
    ASSERT_NE(editor, nullptr);
    select(editor, {0});
    QTableView* table = editor->commandTableView();
    ASSERT_FALSE(editor->hexValueCheckBox()->isChecked());
    const QString decimal = table->model()->index(1, 1).data().toString();
    Platform::UserDefaults::standard().setBool(true, VEZIScriptEditorHexValuesKey);
    const QString hex = commands.getStringForCommand(second, true);
    ASSERT_NE(hex, decimal) << "the command reads differently in hexadecimal";
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(1, 1)).center());
    scriptEditorDrain();
    EXPECT_EQ(editor->selectedRows(), QList<int>{1});
    EXPECT_TRUE(editor->hexValueCheckBox()->isChecked());
    EXPECT_EQ(table->model()->index(1, 1).data().toString(), hex);
    EXPECT_EQ(table->currentIndex().row(), 1) << "the click's row stays current";
}

// Each button press, clipboard command and key is one change of the script that undo takes back.
TEST_F(ScriptEditorTest, ButtonsClipboardAndKeysEditTheScriptAndUndoTakesEachBack)
{
    VEZIScriptEditorModule* editor = open(script);
    ASSERT_NE(editor, nullptr);
    auto press = [](QPushButton* b) {
        ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
        scriptEditorDrain();
    };
    using Action = std::function<void()>;
    struct Case {
        const char* name;
        QStringList before;
        QList<int> selection;
        Action act;
        QStringList after; // "" is a new command
        QList<int> selected;
    };
    const Case cases[] = {
        {"add to an empty script", {}, {}, [&] { press(editor->addButton()); }, {""}, {0}},
        {"add at the end", {"a", "b"}, {0}, [&] { press(editor->addButton()); }, {"a", "b", ""}, {2}},
        {"insert after the last selected", {"a", "b", "c"}, {0, 1}, [&] { press(editor->insertButton()); }, {"a", "b", "", "c"}, {2}},
        {"delete a middle row", {"a", "b", "c"}, {1}, [&] { press(editor->deleteButton()); }, {"a", "c"}, {1}},
        {"delete the last row", {"a", "b", "c"}, {2}, [&] { press(editor->deleteButton()); }, {"a", "b"}, {1}},
        {"delete every row", {"a", "b"}, {0, 1}, [&] { press(editor->deleteButton()); }, {}, {}},
        {"top", {"a", "b", "c"}, {2}, [&] { press(editor->moveTopButton()); }, {"c", "a", "b"}, {0}},
        {"up", {"a", "b", "c"}, {2}, [&] { press(editor->moveUpButton()); }, {"a", "c", "b"}, {1}},
        {"down", {"a", "b", "c"}, {0}, [&] { press(editor->moveDownButton()); }, {"b", "a", "c"}, {1}},
        {"bottom", {"a", "b", "c"}, {0}, [&] { press(editor->moveBottomButton()); }, {"b", "c", "a"}, {2}},
        {"copy and paste after the selection", {"a", "b", "c"}, {0, 1},
         [&] {
             editor->copy();
             select(editor, {2});
             editor->paste();
         },
         {"a", "b", "c", "a", "b"}, {3, 4}},
        {"cut", {"a", "b", "c"}, {0, 2}, [&] { editor->cut(); }, {"b"}, {}},
        {"the delete key", {"a", "b"}, {0},
         [&] { QTest::keyClick(editor->commandTableView(), Qt::Key_Delete); }, {"b"}, {0}},
        {"the add shortcut", {"a"}, {0},
         [&] { QTest::keyClick(editor->commandTableView(), Qt::Key_Equal, Qt::ControlModifier); }, {"a", ""}, {1}},
        {"the down arrow moves the command", {"a", "b"}, {0},
         [&] { QTest::keyClick(editor->commandTableView(), Qt::Key_Down); }, {"b", "a"}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DVDScriptInterface scripts(*project);
        while (scripts.getNumScriptCommands(script))
            scripts.deleteScriptCommand(script, scripts.getScriptCommandID(script, 0));
        addCommands(c.before);
        scriptEditorDrain();
        select(editor, c.selection);
        // The undo stack is limited in depth: each case starts with an empty one.
        undo()->removeAllActions();
        const size_t steps = undo()->undoCount();
        c.act();
        scriptEditorDrain(); // a complex change ends with the turn
        EXPECT_EQ(rows(), c.after);
        EXPECT_EQ(editor->selectedRows(), c.selected);
        EXPECT_EQ(editor->commandTableView()->model()->rowCount(), c.after.size()) << "the table follows the model";
        if (c.after != c.before) {
            EXPECT_EQ(undo()->undoCount(), steps + 1) << "one undo step";
            undo()->undo();
            scriptEditorDrain();
            EXPECT_EQ(rows(), c.before) << "undone";
            EXPECT_EQ(editor->commandTableView()->model()->rowCount(), c.before.size());
        }
    }
}

TEST_F(ScriptEditorTest, CopyAsTextWritesOneNumberedLinePerCommandInTheChosenBase)
{
    addCommands({"a", "b"}, DVDScriptCommand::kSetGPRM);
    DVDScriptInterface scripts(*project);
    DVDScriptCmdInterface commands(*project);
    const DVDOID second = scripts.getScriptCommandID(script, 1);
    commands.setScriptCmdArg2Type(second, 2);
    commands.setScriptCmdArg2ImmediateValue(second, 300);
    VEZIScriptEditorModule* editor = open(script);
    ASSERT_NE(editor, nullptr);
    QTest::mouseClick(editor->clipboardButton(), Qt::LeftButton);
    const QString text = QApplication::clipboard()->text();
    const QString expected = QStringLiteral("1\t") + commands.getStringForCommand(scripts.getScriptCommandID(script, 0), false) +
                             QStringLiteral("\n2\t") + commands.getStringForCommand(second, false) + QStringLiteral("\n");
    EXPECT_EQ(text, expected);
    EXPECT_TRUE(text.contains(QStringLiteral("300")));

    // The check box switches every row, and the text, to hexadecimal.
    QTest::mouseClick(editor->hexValueCheckBox(), Qt::LeftButton);
    scriptEditorDrain();
    EXPECT_TRUE(Platform::UserDefaults::standard().boolForKey(VEZIScriptEditorHexValuesKey));
    EXPECT_TRUE(editor->commandTableView()->model()->index(1, 1).data().toString().contains(QStringLiteral("$12c")));
    QTest::mouseClick(editor->clipboardButton(), Qt::LeftButton);
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("2\t")));
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("$12c")));
}

TEST_F(ScriptEditorTest, TheLongScriptWarningComesOncePerCrossingOf124Commands)
{
    QStringList many;
    for (int i = 0; i < 124; ++i)
        many << QString::number(i);
    addCommands(many);
    VEZIScriptEditorModule* editor = open(script);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(panels->alerts.empty()) << "124 commands fit";
    auto warnings = [&] { return int(panels->alerts.size()); };
    select(editor, {123});
    QTest::mouseClick(editor->addButton(), Qt::LeftButton);
    scriptEditorDrain();
    ASSERT_EQ(warnings(), 1) << "125 crosses the limit";
    EXPECT_EQ(panels->alerts.back().title, QStringLiteral("The script is too long"));
    QTest::mouseClick(editor->addButton(), Qt::LeftButton);
    scriptEditorDrain();
    EXPECT_EQ(warnings(), 1) << "126: no second warning";
    select(editor, {124, 125});
    QTest::mouseClick(editor->deleteButton(), Qt::LeftButton);
    scriptEditorDrain();
    EXPECT_EQ(warnings(), 1);
    QTest::mouseClick(editor->addButton(), Qt::LeftButton);
    scriptEditorDrain();
    EXPECT_EQ(warnings(), 2) << "crossing again warns again";
    EXPECT_EQ(DVDScriptInterface(*project).getNumScriptCommands(script), 125u) << "nothing is refused";
}

// The count seen last goes with the editor from script to script: going from one long script to another
// crosses nothing, going to a long one from a short one does.
TEST_F(ScriptEditorTest, SwitchingBetweenLongScriptsWarnsOnlyOnACrossing)
{
    DVDDiskInterface disc(*project);
    const auto fill = [&](DVDOID s, int n) {
        DVDScriptInterface scripts(*project);
        DVDScriptCmdInterface commands(*project);
        while (scripts.getNumScriptCommands(s))
            scripts.deleteScriptCommand(s, scripts.getScriptCommandID(s, 0));
        for (int i = 0; i < n; ++i)
            commands.setScriptCmdType(scripts.newScriptCommand(s, -1), DVDScriptCommand::kGoto);
    };
    const DVDOID longer = disc.newScript(~0u);
    const DVDOID shorter = disc.newScript(~0u);
    disc.setPropertyName(longer, QStringLiteral("Longer"));
    disc.setPropertyName(shorter, QStringLiteral("Shorter"));
    fill(script, 130);
    fill(longer, 128);
    fill(shorter, 3);
    VEZIScriptEditorModule* editor = open(script);
    ASSERT_NE(editor, nullptr);
    auto warnings = [&] { return int(panels->alerts.size()); };
    EXPECT_EQ(warnings(), 1) << "opening a long script crosses the limit";
    struct {
        const char* to;
        int warned;
        const char* why;
    } const steps[] = {
        {"Longer", 1, "long to long: no crossing"},
        {"Main", 1, "and back"},
        {"Shorter", 1, "long to short"},
        {"Longer", 2, "short to long crosses again"},
    };
    QComboBox* popup = editor->scriptSelectorPopup();
    for (const auto& step : steps) {
        editor->rebuildScriptSelector();
        const int index = popup->findText(QString::fromLatin1(step.to));
        ASSERT_GE(index, 0) << step.to;
        editor->changeScript(index);
        scriptEditorDrain();
        ASSERT_EQ(DVDDiskInterface(*project).getPropertyName(editor->oid()), QString::fromLatin1(step.to));
        EXPECT_EQ(warnings(), step.warned) << step.why;
    }
}

TEST_F(ScriptEditorTest, AnHDProjectsScriptIsCountedWithItsOwnCommandForms)
{
    // An indirect jump through the upper byte of a register takes five HD DVD commands (the cell is
    // read out of its register) and two DVD-Video ones: 24 of them and 4 gotos are 124 in HD DVD.
    ASSERT_TRUE(DVDDiskInterface(*project).setDVDStandardVersion(2));
    DVDRegisterInterface registers(*project);
    auto* reg6 = dynamic_cast<DVDRegister*>(registers.getDataObject(registers.getOIDOfRegisterWithNumber(6)));
    ASSERT_NE(reg6, nullptr);
    ASSERT_TRUE(reg6->setRegisterCellWidth(8));
    DVDScriptInterface scripts(*project);
    DVDScriptCmdInterface commands(*project);
    for (int i = 0; i < 24; ++i) {
        const DVDOID c = scripts.newScriptCommand(script, -1);
        commands.setScriptCmdType(c, DVDScriptCommand::kJumpIndirect);
        commands.setScriptCmdArg1(c, registers.getOIDofRegisterCell(6, 1));
    }
    addCommands({"a", "b", "c", "d"});
    VEZIScriptEditorModule* editor = open(script);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(panels->alerts.empty()) << "124 HD DVD commands fit";
    select(editor, {27});
    QTest::mouseClick(editor->addButton(), Qt::LeftButton);
    scriptEditorDrain();
    EXPECT_EQ(panels->alerts.size(), 1u) << "the 125th HD DVD command warns, where the DVD-Video count is 53";

    // The same script on a DVD-Video disc is far from the limit.
    ASSERT_TRUE(DVDDiskInterface(*project).setDVDStandardVersion(1));
    QTest::mouseClick(editor->addButton(), Qt::LeftButton);
    scriptEditorDrain();
    ASSERT_TRUE(DVDDiskInterface(*project).setDVDStandardVersion(2));
    QTest::mouseClick(editor->addButton(), Qt::LeftButton);
    scriptEditorDrain();
    EXPECT_EQ(panels->alerts.size(), 2u) << "back under the limit in DVD-Video, crossing it in HD DVD warns again";
}

TEST_F(ScriptEditorTest, AnExportedScriptDroppedBackInEitherCaseEqualsTheOriginal)
{
    addCommands({"first", "second", "third"});
    DVDScriptCmdInterface commands(*project);
    DVDScriptInterface scripts(*project);
    commands.setScriptCmdType(scripts.getScriptCommandID(script, 1), DVDScriptCommand::kSetGPRM);
    VEZIScriptEditorModule* editor = open(script);
    ASSERT_NE(editor, nullptr);
    QStringList texts;
    for (uint32_t i = 0; i < 3; ++i)
        texts << commands.getStringForCommand(scripts.getScriptCommandID(script, i), false);

    const QString exported = path(QStringLiteral("Main.qavScript"));
    panels->filePanelResults.push_back({{exported}, dir.path()});
    QTest::mouseClick(editor->exportButton(), Qt::LeftButton);
    ASSERT_TRUE(QFile::exists(exported));
    ASSERT_FALSE(panels->filePanels.empty());
    EXPECT_EQ(panels->filePanels.back().types, QStringList{QStringLiteral("qavScript")});
    const QString upper = path(QStringLiteral("Copy.QAVSCRIPT"));
    ASSERT_TRUE(QFile::copy(exported, upper));
    const QString other = path(QStringLiteral("Main.txt"));
    ASSERT_TRUE(QFile::copy(exported, other));

    DVDDiskInterface disc(*project);
    const uint32_t scriptsBefore = disc.getNumDiskScripts();
    {
        QMimeData refused;
        refused.setUrls({QUrl::fromLocalFile(other)});
        EXPECT_FALSE(dropOnTable(editor, &refused, 0)) << "not a script file";
        EXPECT_EQ(disc.getNumDiskScripts(), scriptsBefore);
    }
    for (const QString& file : {exported, upper}) {
        SCOPED_TRACE(file.toStdString());
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file)});
        ASSERT_TRUE(dropOnTable(editor, &data, -1));
        const DVDOID imported = editor->oid();
        EXPECT_NE(imported, script) << "the editor shows the imported script";
        EXPECT_EQ(rows(imported), (QStringList{"first", "second", "third"}));
        QStringList importedTexts;
        for (uint32_t i = 0; i < 3; ++i)
            importedTexts << commands.getStringForCommand(scripts.getScriptCommandID(imported, i), false);
        EXPECT_EQ(importedTexts, texts);
    }
    EXPECT_EQ(disc.getNumDiskScripts(), scriptsBefore + 2);
    EXPECT_EQ(editor->scriptSelectorPopup()->count(), int(disc.getNumDiskScripts()));
}

TEST_F(ScriptEditorTest, DraggingOneRowMovesItAndOtherDragsAreRefused)
{
    addCommands({"a", "b", "c", "d"});
    VEZIScriptEditorModule* editor = open(script);
    ASSERT_NE(editor, nullptr);
    struct {
        int from, aboveRow;
        QStringList after;
        int selected;
    } const drags[] = {
        {0, 2, {"b", "a", "c", "d"}, 1},
        {3, 0, {"d", "a", "b", "c"}, 0},
        {1, -1, {"a", "c", "d", "b"}, 3},
    };
    for (const auto& d : drags) {
        SCOPED_TRACE(d.from);
        DVDScriptInterface scripts(*project);
        while (scripts.getNumScriptCommands(script))
            scripts.deleteScriptCommand(script, scripts.getScriptCommandID(script, 0));
        addCommands({"a", "b", "c", "d"});
        scriptEditorDrain();
        select(editor, {d.from});
        const size_t steps = undo()->undoCount();
        std::unique_ptr<QMimeData> data(editor->mimeDataForRows({d.from}));
        ASSERT_TRUE(dropOnTable(editor, data.get(), d.aboveRow));
        EXPECT_EQ(rows(), d.after);
        EXPECT_EQ(editor->selectedRows(), QList<int>{d.selected});
        EXPECT_EQ(undo()->undoCount(), steps + 1);
    }
    // Two rows at once, or rows of another editor, are not taken.
    select(editor, {0, 1});
    std::unique_ptr<QMimeData> two(editor->mimeDataForRows({0, 1}));
    EXPECT_FALSE(dropOnTable(editor, two.get(), 3));
    VEZIScriptEditorModule stranger;
    select(editor, {0});
    std::unique_ptr<QMimeData> foreign(stranger.mimeDataForRows({0}));
    EXPECT_FALSE(dropOnTable(editor, foreign.get(), 3));
}

TEST_F(ScriptEditorTest, ThePopUpSwitchesScriptsAndANewScriptIsEditedFirst)
{
    DVDDiskInterface disc(*project);
    const DVDOID second = disc.newScript(~0u);
    disc.setPropertyName(second, QStringLiteral("Other"));
    VEZIScriptEditorModule* editor = open(script);
    ASSERT_NE(editor, nullptr);
    QComboBox* popup = editor->scriptSelectorPopup();
    // The pop-up lists the disc's scripts when it opens.
    popup->showPopup();
    scriptEditorDrain();
    popup->hidePopup();
    ASSERT_EQ(popup->count(), 2);
    const int index = popup->findText(QStringLiteral("Other"));
    ASSERT_GE(index, 0);
    editor->changeScript(index);
    scriptEditorDrain();
    EXPECT_EQ(editor->oid(), second);
    EXPECT_EQ(popup->currentText(), QStringLiteral("Other"));
    disc.newScript(~0u);
    scriptEditorDrain();
    EXPECT_EQ(editor->oid(), disc.getDiskScriptID(0)) << "a script added anywhere: the disc's first script";

    // Export without a script beeps.
    VEZIScriptEditorModule empty;
    empty.exportScript();
    EXPECT_EQ(panels->beeps, 1);
}

} // namespace
