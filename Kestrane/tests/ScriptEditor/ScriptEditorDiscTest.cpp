// A navigation script written in the script editor, end to end. The navigation disc of the
// simulator's walk, with register 1 divided into 4-bit cells and an empty start-up script, is saved
// and opened as the author opens a project; the script is opened in the editor, its commands are
// added with the editor's button and filled in through the inspector (the kind chosen in the
// category's header, operands typed and chosen in the command pane), under Xvfb. The disc is then
// built: dvdunauthor prints its navigation commands, among them the editor's rows compiled, and
// the libdvdnav player and the simulator walk it with the same keys and land in the same places,
// which show what the script left in its registers.
#include "../InfoPanes/InfoPanePaneTestSupport.h"
#include "../ShellTestSupport.h"
#include "../Simulator/SimWalkSupport.h"
#include "../WorkspaceTestSupport.h"

#include "../../../Solvane/tests/Compiler/NavMenuDisc.h"

#include "Commands/VEZIDocumentCommands.h"
#include "DVDUI/DVDPopupButton.h"
#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/DVDRegister.h"
#include "DataObjects/Scripts/DVDRegisterSet.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDPreConditionInterface.h"
#include "InfoPanes/VEZIInfoPaneHeaderModules.h"
#include "InfoPanes/VEZIInfoPaneScriptEditorViewModule.h"
#include "Runtime/UserDefaults.h"
#include "ScriptEditor/VEZIScriptEditorModule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTest>

#ifdef SOLVANE_DVDNAV_PLAY
namespace {

using ColorPaneTest::drain;
using ColorPaneTest::typeInto;
using Cmd = DVDScriptCommand;

// Every command area (first play, pre and post commands) of the disc in the folder as dvdunauthor
// prints it, each a list of trimmed lines; none when dvdunauthor failed.
QList<QStringList> commandAreasByDvdunauthor(const QString& folder, const QString& workDir, QString* xmlText)
{
    QDir().mkpath(workDir);
    const CompilerTest::ToolRun run = CompilerTest::runMerged(QStringLiteral("dvdunauthor"), {folder}, workDir);
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    QFile xml(QDir(workDir).filePath(QStringLiteral("dvdauthor.xml")));
    if (!xml.open(QIODevice::ReadOnly))
        return {};
    *xmlText = QString::fromUtf8(xml.readAll());
    QList<QStringList> areas;
    bool inside = false;
    for (const QString& raw : xmlText->split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line == QLatin1String("<fpc>") || line == QLatin1String("<pre>") || line == QLatin1String("<post>")) {
            inside = true;
            areas.append(QStringList());
        } else if (line == QLatin1String("</fpc>") || line == QLatin1String("</pre>") || line == QLatin1String("</post>")) {
            inside = false;
        } else if (inside && !line.isEmpty()) {
            areas.last() << line;
        }
    }
    return areas;
}

class ScriptEditorDiscTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        for (const char* tool : {"ffmpeg", "dvdunauthor"})
            if (!CompilerTest::hasTool(tool))
                GTEST_SKIP() << tool << " missing";
        VEZIRegisterShellModuleClasses();
        VEZIScriptEditorModule::registerModuleClass();
        Platform::UserDefaults::standard().setBool(false, VEZIScriptEditorHexValuesKey);
    }
    void TearDown() override
    {
        inspector.reset();
        workspace.reset();
        drain();
        ShellFixture::TearDown();
    }
    // A click on a check box's square.
    static void clickCheck(QCheckBox* box)
    {
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->isVisible());
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect square = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        QTest::mouseClick(box, Qt::LeftButton, {}, square.center());
        drain();
    }
    // A command added with the editor's button and given its kind in the inspector's header; the
    // inspector's command pane, which shows it.
    VEZIInspectorScriptEditorViewModule* addCommand(int32_t kind)
    {
        const int rows = editor->numberOfRows();
        ColorPaneTest::click(editor->addButton());
        EXPECT_EQ(editor->numberOfRows(), rows + 1);
        EXPECT_EQ(editor->selectedRows(), QList<int>{rows}) << "the new command is selected";
        return choose(rows, kind);
    }
    // The row selected in the editor and its kind chosen in the inspector's header.
    VEZIInspectorScriptEditorViewModule* choose(int row, int32_t kind)
    {
        editor->selectRow(row);
        drain();
        auto* header = dynamic_cast<VEZIInspectorScriptEditorHeaderModule*>(inspector->mainView()->headerSubModule());
        EXPECT_NE(header, nullptr) << "the inspector shows the selected command";
        if (!header)
            return nullptr;
        if (header->commandPopup()->itemValue() != uint64_t(kind)) {
            EXPECT_TRUE(header->commandPopup()->chooseItemValue(uint64_t(kind))) << kind;
            drain();
        }
        auto* pane = InspectorPaneTest::shownPane<VEZIInspectorScriptEditorViewModule>(*inspector);
        EXPECT_NE(pane, nullptr);
        if (pane) {
            EXPECT_EQ(pane->oid(), editor->commandAtRow(row));
            EXPECT_EQ(pane->currentKindTab(), QString::number(kind));
        }
        return pane;
    }
    static void choosePopup(DVDPopupButton* popup, uint64_t value)
    {
        ASSERT_TRUE(popup->isVisible());
        ASSERT_TRUE(popup->chooseItemValue(value)) << popup->objectName().toStdString() << " " << value;
        drain();
    }

    std::unique_ptr<VEZIProjectWorkspaceModule> workspace;
    std::unique_ptr<VEZIInspectorControllerModule> inspector;
    VEZIScriptEditorModule* editor = nullptr;
};

} // namespace

// The script, over register 0 (whole) and the two low 4-bit cells of register 1:
//   1  R1 low  = 2             4  R0 += R1 low        (R0 = 5)
//   2  R1 next = 1             5  if (R1 next == 1) goto 7
//   3  R0      = 3             6  jump to title 3     7  jump to the menu
// Title 2 shows only when R0 holds 5, else title 3 plays in its place. So the start-up lands in the
// menu only when the cell compare holds, and the menu's second button plays title 2 only when the
// sum over a cell came out right.
TEST_F(ScriptEditorDiscTest, AScriptWrittenInTheEditorCompilesToItsRowsAndRunsAsLibdvdnavPlaysIt)
{
    NavMenuFixture::NavMenuDisc disc;
    {
        DVDProject& p = *disc.f.project;
        auto* registers = dynamic_cast<DVDRegisterSet*>(disc.f.disk->getDVDRegisterSet());
        ASSERT_TRUE(registers && registers->getRegister(1)->setRegisterCellWidth(4));
        CompilerTest::endTurn();
        DVDDiskInterface discOf(p);
        const DVDOID script = discOf.newScript(~0u);
        discOf.setPropertyName(script, QStringLiteral("Start"));
        DVDScriptInterface scripts(p);
        while (scripts.getNumScriptCommands(script))
            scripts.deleteScriptCommand(script, scripts.getScriptCommandID(script, 0));
        discOf.setDiskStartupAction(script);
        DVDPreConditionInterface conditions(p);
        conditions.setPreCondition(disc.tracks[1], DVDRegisterInterface(p).getOIDofRegisterCell(0, 0));
        conditions.setPreConditionCompareOperator(disc.tracks[1], kCompOpEqual);
        conditions.setPreConditionRightValue(disc.tracks[1], 5);
        conditions.setPreConditionElseTarget(disc.tracks[1], disc.tracks[2]);
        conditions.setPreConditionEnabled(disc.tracks[1], true);
        CompilerTest::endTurn();
    }

    // Saved, and opened as a document; the script opened in the editor of a workspace, the
    // inspector beside it.
    DVDProjectStore store(*disc.f.project);
    ASSERT_TRUE(store.saveProjectData(path(QStringLiteral("Scripted"))));
    VEZIProjectDocument* document = controller().openDocumentWithContentsOfFile(store.getPath(), true);
    ASSERT_NE(document, nullptr) << panels->titles().join(" / ").toStdString();
    VEZIProject& project = *document->project();
    DVDDiskInterface discOf(project);
    ASSERT_EQ(discOf.getNumDiskScripts(), 1u);
    const DVDOID script = discOf.getDiskScriptID(0);
    const DVDOID menu = discOf.getDiskMenuID(0);
    const DVDOID title3 = DVDTrackInterface(project).getDiskTrackID(2);
    DVDRegisterInterface registers(project);
    const QString r0 = registers.getRegisterCellName_OID(registers.getOIDofRegisterCell(0, 0));
    const QString low = registers.getRegisterCellName_OID(registers.getOIDofRegisterCell(1, 0));
    const QString next = registers.getRegisterCellName_OID(registers.getOIDofRegisterCell(1, 1));
    ASSERT_EQ(registers.getNumOfRegistersCells(1), 4u) << "the partitioning was saved";

    workspace = VEZIProjectWorkspaceModule::makeForDocument(fourTabWorkspace(), *document);
    inspector = std::make_unique<VEZIInspectorControllerModule>();
    inspector->setDocument(document);
    inspector->showWindow();
    drain();
    editor = dynamic_cast<VEZIScriptEditorModule*>(VEZIDocumentCommands(*document, workspace.get()).editOID(script));
    ASSERT_NE(editor, nullptr);
    drain();
    QWidget* window = editor->view()->window();
    window->resize(760, 420);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    drain();
    ASSERT_EQ(editor->numberOfRows(), 0);

    // The seven commands, written as the author writes them.
    const auto setImmediate = [&](const QString& target, int32_t op, const QString& value) {
        VEZIInspectorScriptEditorViewModule* pane = addCommand(Cmd::kSetGPRM);
        ASSERT_NE(pane, nullptr);
        typeInto(pane->setTargetComboBox()->lineEdit(), target);
        if (op != kOpSetMov)
            choosePopup(pane->setOperatorPopup(), uint64_t(op));
        choosePopup(pane->setSourceTypePopup(), Cmd::kArgImmediate);
        typeInto(pane->setImmediateField(), value);
    };
    ASSERT_NO_FATAL_FAILURE(setImmediate(low, kOpSetMov, QStringLiteral("2")));
    ASSERT_NO_FATAL_FAILURE(setImmediate(next, kOpSetMov, QStringLiteral("1")));
    ASSERT_NO_FATAL_FAILURE(setImmediate(r0, kOpSetMov, QStringLiteral("3")));
    {
        VEZIInspectorScriptEditorViewModule* pane = addCommand(Cmd::kSetGPRM);
        ASSERT_NE(pane, nullptr);
        typeInto(pane->setTargetComboBox()->lineEdit(), r0);
        choosePopup(pane->setOperatorPopup(), kOpSetAdd);
        choosePopup(pane->setSourceTypePopup(), Cmd::kArgGPRM);
        typeInto(pane->setSourceComboBox()->lineEdit(), low);
    }
    ASSERT_NE(addCommand(Cmd::kGoto), nullptr); // its line once the script has it
    {
        VEZIInspectorScriptEditorViewModule* pane = addCommand(Cmd::kJump);
        ASSERT_NE(pane, nullptr);
        choosePopup(pane->jumpTargetPopup(), title3);
        pane = addCommand(Cmd::kJump);
        ASSERT_NE(pane, nullptr);
        choosePopup(pane->jumpTargetPopup(), menu);
    }
    {
        VEZIInspectorScriptEditorViewModule* pane = choose(4, Cmd::kGoto);
        ASSERT_NE(pane, nullptr);
        typeInto(pane->gotoField(), QStringLiteral("7"));
        clickCheck(pane->compareCheckbox());
        typeInto(pane->compareArgument1ComboBox()->lineEdit(), next);
        choosePopup(pane->compareOperatorPopup(), kCompOpEqual);
        choosePopup(pane->compareTypePopup(), Cmd::kArgImmediate);
        typeInto(pane->compareImmediateField(), QStringLiteral("1"));
    }

    // The model holds what was written, and the editor lists it.
    DVDScriptCmdInterface commands(project);
    ASSERT_EQ(editor->numberOfRows(), 7);
    const auto cell = [&](int row) { return commands.getScriptCmdArg1(editor->commandAtRow(row)); };
    EXPECT_EQ(cell(0), registers.getOIDofRegisterCell(1, 0));
    EXPECT_EQ(cell(1), registers.getOIDofRegisterCell(1, 1));
    EXPECT_EQ(cell(2), registers.getOIDofRegisterCell(0, 0));
    EXPECT_EQ(commands.getScriptCmdArg2ImmediateValue(editor->commandAtRow(1)), 1);
    EXPECT_EQ(commands.getScriptCmdOPType(editor->commandAtRow(3)), kOpSetAdd);
    EXPECT_EQ(commands.getScriptCmdArg2GPRMValue(editor->commandAtRow(3)), registers.getOIDofRegisterCell(1, 0));
    const DVDOID go = editor->commandAtRow(4);
    EXPECT_EQ(commands.getScriptCmdGotoTarget(go), 7);
    EXPECT_TRUE(commands.getScriptCmdIsCompare(go));
    EXPECT_EQ(commands.getScriptCmdCompArg1(go), registers.getOIDofRegisterCell(1, 1));
    EXPECT_EQ(commands.getScriptCmdCompOPType(go), kCompOpEqual);
    EXPECT_EQ(commands.getScriptCmdCompArg2ImmediateValue(go), 1);
    EXPECT_EQ(commands.getScriptCmdJumpTarget(editor->commandAtRow(5)), title3);
    EXPECT_EQ(commands.getScriptCmdJumpTarget(editor->commandAtRow(6)), menu);
    QStringList listed;
    for (int row = 0; row < editor->numberOfRows(); ++row)
        listed << editor->commandTableView()->model()->index(row, 1).data().toString();
    if (const QByteArray dir = qgetenv("SCRIPT_EDITOR_SCREENSHOT"); !dir.isEmpty())
        window->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath("script-editor-disc.png"));

    // Built. The build's messages, for a failure.
    auto log = std::make_shared<CompilerTest::RecordingLog>();
    OZR::theContext()->setTextReporter(log);
    const QString folder = path(QStringLiteral("disc"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const uint32_t status = sim_walk::buildDisc(document->sharedProject(), folder);
    OZR::theContext()->setTextReporter(manager);
    ASSERT_EQ(status, 0u) << log->texts().join('\n').toStdString();

    // dvdunauthor's print of the disc holds the editor's rows compiled, as one command area (the
    // start-up script runs from a menu of the first title set, reached from first play): the author's
    // register r is the player's g(8 + r), a 4-bit cell is written through g0 into its bits of g9
    // and read through g3; a jump to a title goes through the manager's menu with the title in g3,
    // the jump to the menu is one to its program chain.
    QString xml;
    const QList<QStringList> areas = commandAreasByDvdunauthor(folder, path(QStringLiteral("un")), &xml);
    const QStringList expected = {
        // mov GPRM 1 Cell 1, 2
        "g0 = 2;", "g0 = g0 and 15;", "g9 = g9 and 65520;", "g9 = g9 or g0;",
        // mov GPRM 1 Cell 2, 1
        "g0 = 1;", "g0 = g0 and 15;", "g9 = g9 and 65295;", "g0 = g0 * 16;", "g9 = g9 or g0;",
        // mov GPRM 0, 3
        "g8 = 3;",
        // add GPRM 0, GPRM 1 Cell 1
        "g3 = g9;", "g3 = g3 and 15;", "g8 = g8 + g3;",
        // Goto 7 if (GPRM 1 Cell 2 = 1)
        "g3 = g9;", "g3 = g3 / 16;", "g3 = g3 and 15;", "if (g3 == 1) {", "goto l21;", "}",
        // Jump Title 3
        "g5 = 1;", "g3 = 3;", "jump vmgm menu 2;",
        // Jump to the menu
        "l21:", "g4 = 0;", "jump pgc 7;"};
    EXPECT_TRUE(areas.contains(expected)) << "the editor lists:\n"
                                          << listed.join('\n').toStdString() << "\ndvdunauthor prints:\n"
                                          << xml.toStdString();
    EXPECT_EQ(listed, (QStringList{"mov GPRM 1 Cell 1, 2", "mov GPRM 1 Cell 2, 1", "mov GPRM 0, 3",
                                   "add GPRM 0, GPRM 1 Cell 1", "Goto 7 if (GPRM 1 Cell 2 = 1)", "Jump Title 3",
                                   "Jump Untitled Menu"}));

    // The start-up lands in the menu (the cell compare held); the second button plays title 2 (R0 is
    // 5); the third plays title 3 after the menu key. libdvdnav and the simulator agree key by key.
    const QList<QStringList> walks =
        sim_walk::compareWalks(document->sharedProject(), folder, {QStringLiteral("activate:2,menu,activate:3")});
    ASSERT_EQ(walks.size(), 1);
    const QStringList& real = walks[0];
    ASSERT_FALSE(real.isEmpty());
    EXPECT_TRUE(real[0].startsWith(QLatin1String("landed domain=VMGM")) || real[0].startsWith(QLatin1String("landed domain=VTSM")))
        << "start-up in the menu:\n"
        << real.join('\n').toStdString();
    const qsizetype afterSecond = real.indexOf(QStringLiteral("key activate:2"));
    ASSERT_GE(afterSecond, 0);
    ASSERT_LT(afterSecond + 1, real.size());
    EXPECT_TRUE(real[afterSecond + 1].startsWith(QLatin1String("landed domain=VTS title=2 ")))
        << "R0 holds 5:\n"
        << real.join('\n').toStdString();
    window->hide();
}
#endif
