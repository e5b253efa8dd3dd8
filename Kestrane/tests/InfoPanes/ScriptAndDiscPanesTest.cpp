// The inspector's script-command pane, the register partitioning of the script's "General" tab
// and the disc's "Region/Copyright" tab, shown through the inspector as the selection changes and
// driven with clicks and typing (under Xvfb). Partition maps are checked with plistutil and
// xmllint. With SCRIPT_EDITOR_SCREENSHOT set to a folder, PNGs of the panes are written there.
#include "../ShellTestSupport.h"
#include "InfoPanePaneTestSupport.h"

#include "DVDUI/DVDPopupButton.h"
#include "DataObjects/DVDRegister.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/Scripts/DVDScriptCommand.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDRegisterInterface.h"
#include "DataObjects/adapter/DVDScriptCmdInterface.h"
#include "DataObjects/adapter/DVDScriptInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/Tracks/DVDTrack.h"
#include "Controls/VEZICells.h"
#include "InfoPanes/QAVRegisterPartitioningController.h"
#include "InfoPanes/VEZIInfoPaneControllerModule.h"
#include "InfoPanes/VEZIInfoPaneProjectAdvancedModules.h"
#include "InfoPanes/VEZIInfoPaneScriptEditorViewModule.h"
#include "InfoPanes/VEZIInfoPaneViewModules.h"
#include "Runtime/PropertyList.h"
#include "Runtime/UserDefaults.h"
#include "ScriptEditor/VEZIScriptEditorModule.h"
#include "Utilities/QAVAdditionsObjects.h"
#include "Utilities/VEZIProjectItem.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTreeWidget>

namespace {

using ColorPaneTest::drainTurn;

class ScriptAndDiscPanesTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        Platform::UserDefaults::standard().setBool(false, VEZIScriptEditorHexValuesKey);
        controller().newDocument();
        document = controller().currentDocument();
        ASSERT_NE(document, nullptr);
        project = document->project();
        DVDDiskInterface disc(*project);
        diskID = disc.getDiskID();
        script = disc.newScript(~0u);
        ASSERT_TRUE(isValidOID(script));
        // A new script comes with a command of its own; the tests start from an empty one.
        DVDScriptInterface scripts(*project);
        while (scripts.getNumScriptCommands(script))
            scripts.deleteScriptCommand(script, scripts.getScriptCommandID(script, 0));
        inspector = std::make_unique<VEZIInspectorControllerModule>();
        inspector->setDocument(document);
        inspector->showWindow();
        drainTurn();
    }
    void TearDown() override
    {
        inspector.reset();
        drainTurn();
        Platform::UserDefaults::standard().setBool(false, VEZIScriptEditorHexValuesKey);
        ShellFixture::TearDown();
    }
    void select(DVDOID oid)
    {
        VEZIProjectItem::postProjectSelectionDidChange(oid, 67, *project);
        drainTurn();
    }
    // The shown category's tab of the pane class, brought to the front with its view loaded.
    template <class Pane>
    Pane* pane()
    {
        return InspectorPaneTest::shownPane<Pane>(*inspector);
    }
    DVDOID newCommand(int32_t type)
    {
        const DVDOID c = DVDScriptInterface(*project).newScriptCommand(script, -1);
        DVDScriptCmdInterface(*project).setScriptCmdType(c, type);
        return c;
    }
    KorrelUndoManager* undo() const { return project->getUndoManager()->getKorrelUndoManager(); }
    static void type(QLineEdit* field, const QString& text)
    {
        ASSERT_TRUE(field->isVisible());
        QTest::mouseClick(field, Qt::LeftButton);
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        drainTurn();
    }
    // A click on a check box's square (a check box takes clicks on its square and title only).
    static void clickCheck(QCheckBox* box)
    {
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->isVisible());
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect square = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        QTest::mouseClick(box, Qt::LeftButton, {}, square.center());
        drainTurn();
    }
    void screenshot(const char* name)
    {
        if (const QByteArray dir = qgetenv("SCRIPT_EDITOR_SCREENSHOT"); !dir.isEmpty())
            inspector->mainView()->window()->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name)));
    }

    VEZIProjectDocument* document = nullptr;
    VEZIProject* project = nullptr;
    DVDOID diskID = 0, script = 0;
    std::unique_ptr<VEZIInspectorControllerModule> inspector;
};

// ---- Region/Copyright ----

TEST_F(ScriptAndDiscPanesTest, ShowingTheRegionPaneChangesNothingAndRegionThreeIsBitTwo)
{
    DVDDiskInterface disc(*project);
    // Settings that the copy-protection rules would bring in line; showing the pane must not.
    disc.setDiskCSSProtection(0);
    disc.setDiskCopyGeneration(2);
    disc.setDiskMacrovisionLevel(3);
    disc.setDiskCopyrightProtection(0);
    const size_t steps = undo()->undoCount();
    select(diskID);
    auto* region = pane<VEZIInspectorProjectRegionCopyrightModule>();
    ASSERT_NE(region, nullptr);
    ASSERT_NE(pane<VEZIInspectorProjectAdvancedModule>(), nullptr) << "the disc has its Advanced tab";
    region = pane<VEZIInspectorProjectRegionCopyrightModule>();
    EXPECT_EQ(undo()->undoCount(), steps) << "no undo step from showing the pane";
    EXPECT_EQ(disc.getDiskCopyGeneration(), 2u);
    EXPECT_EQ(disc.getDiskMacrovisionLevel(), 3u);
    EXPECT_EQ(disc.getDiskCopyrightProtection(), 0u);
    EXPECT_FALSE(region->copyGenerationPopUp()->isEnabled()) << "shown as copyright management off";
    EXPECT_FALSE(region->macrovisionLevelPopUp()->isEnabled());
    EXPECT_FALSE(region->formatCSSButton()->isEnabled());
    EXPECT_FALSE(region->formatCSSButton()->isChecked()) << "a box that cannot be chosen is not shown ticked";

    const std::shared_ptr<DVDBitset> before = disc.getDiskRegionCode();
    ASSERT_TRUE(before);
    const bool wasOn = before->get(2);
    clickCheck(region->regionCheckBox(3));
    const std::shared_ptr<DVDBitset> after = disc.getDiskRegionCode();
    EXPECT_EQ(after->get(2), !wasOn) << "region 3 is bit 2";
    for (uint32_t bit = 0; bit < 8; ++bit) {
        if (bit != 2) {
            EXPECT_EQ(after->get(bit), before->get(bit)) << bit;
        }
    }
    EXPECT_EQ(undo()->undoCount(), steps + 1);
    screenshot("region-copyright.png");
}

TEST_F(ScriptAndDiscPanesTest, CopyrightOffResetsTheDependentSettingsInOneUndoStep)
{
    DVDDiskInterface disc(*project);
    disc.setDiskCSSProtection(1);
    disc.setDiskCopyGeneration(2);
    disc.setDiskMacrovisionLevel(2);
    disc.setDiskCopyrightProtection(0);
    select(diskID);
    auto* region = pane<VEZIInspectorProjectRegionCopyrightModule>();
    ASSERT_NE(region, nullptr);
    EXPECT_TRUE(region->copyrightButton()->isChecked());
    EXPECT_TRUE(region->macrovisionLevelPopUp()->isEnabled()) << "No Copy Permitted allows analog protection";
    EXPECT_TRUE(region->formatCSSButton()->isEnabled());
    EXPECT_TRUE(region->formatCSSButton()->isChecked());
    const size_t steps = undo()->undoCount();
    clickCheck(region->copyrightButton());
    EXPECT_FALSE(disc.getDiskCSSProtection());
    EXPECT_EQ(disc.getDiskCopyGeneration(), 0u);
    EXPECT_EQ(disc.getDiskMacrovisionLevel(), 0u);
    EXPECT_EQ(disc.getDiskCopyrightProtection(), 1u);
    EXPECT_FALSE(region->copyGenerationPopUp()->isEnabled());
    EXPECT_FALSE(region->macrovisionLevelPopUp()->isEnabled());
    EXPECT_FALSE(region->formatCSSButton()->isEnabled());
    EXPECT_EQ(undo()->undoCount(), steps + 1);
    undo()->undo();
    drainTurn();
    EXPECT_TRUE(disc.getDiskCSSProtection());
    EXPECT_EQ(disc.getDiskCopyGeneration(), 2u);
    EXPECT_EQ(disc.getDiskMacrovisionLevel(), 2u);
    EXPECT_EQ(disc.getDiskCopyrightProtection(), 0u);

    // One Copy Permitted: no analog protection, no CSS formatting.
    ASSERT_TRUE(region->copyGenerationPopUp()->chooseItemValue(1));
    drainTurn();
    EXPECT_EQ(disc.getDiskCopyGeneration(), 1u);
    EXPECT_EQ(disc.getDiskMacrovisionLevel(), 0u);
    EXPECT_EQ(disc.getDiskCopyrightProtection(), 1u);
    EXPECT_FALSE(region->macrovisionLevelPopUp()->isEnabled());
    EXPECT_FALSE(region->formatCSSButton()->isEnabled());
    EXPECT_FALSE(region->formatCSSButton()->isChecked());
}

TEST_F(ScriptAndDiscPanesTest, APALDiscOffersNoType3AndAStoredType3BecomesType1)
{
    DVDDiskInterface disc(*project);
    ASSERT_TRUE(disc.setNTSC(0));
    disc.setDiskCSSProtection(1);
    disc.setDiskCopyGeneration(1);
    disc.setDiskMacrovisionLevel(3);
    select(diskID);
    auto* region = pane<VEZIInspectorProjectRegionCopyrightModule>();
    ASSERT_NE(region, nullptr);
    ASSERT_TRUE(region->copyGenerationPopUp()->chooseItemValue(2)) << "No Copy Permitted";
    drainTurn();
    EXPECT_EQ(disc.getDiskCopyGeneration(), 2u);
    EXPECT_EQ(disc.getDiskMacrovisionLevel(), 1u) << "Type 3 became Type 1";
    EXPECT_FALSE(region->macrovisionLevelPopUp()->offersItemValue(3));
    EXPECT_TRUE(region->macrovisionLevelPopUp()->offersItemValue(2));
    EXPECT_FALSE(region->macrovisionLevelPopUp()->chooseItemValue(3));

    ASSERT_TRUE(disc.setNTSC(1));
    drainTurn();
    EXPECT_TRUE(region->macrovisionLevelPopUp()->offersItemValue(3)) << "NTSC offers all four levels";
}

// ---- Advanced ----

// Turning off what a track uses asks first: embedded text data while a track's web link is on
// (Advanced), copyright management while a track uses analog protection (Region/Copyright). Cancel
// puts the check box back and changes nothing; continue turns it off in one undo step; without such a
// track nothing is asked.
TEST_F(ScriptAndDiscPanesTest, TurningOffWhatATrackUsesAsksFirstAndCancelKeepsIt)
{
    DVDDiskInterface disc(*project);
    DVDTrackInterface tracks(*project);
    const DVDOID trackID = tracks.getDiskTrackID(0);
    auto* track = dynamic_cast<DVDTrack*>(project->getObjectByID(trackID));
    ASSERT_NE(track, nullptr) << "a new document has a track";
    select(diskID);

    struct Case {
        const char* name;
        bool advanced; // else Region/Copyright
        bool trackUsesIt;
        std::deque<int> answers;
        const char* title; // "" when nothing is asked
        bool staysOn;
    } const cases[] = {
        {"web link, cancel", true, true, {1}, "Web links are in use", true},
        {"web link, continue", true, true, {0}, "Web links are in use", false},
        {"no web link", true, false, {}, "", false},
        {"analog protection, cancel", false, true, {1}, "Analog protection is on in a track", true},
        {"analog protection, continue", false, true, {0}, "Analog protection is on in a track", false},
        {"no analog protection", false, false, {}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QCheckBox* box = nullptr;
        std::function<bool()> isOn;
        if (c.advanced) {
            disc.setDiskTextInfo(1);
            track->setAccessEnabledWithValue(c.trackUsesIt);
            drainTurn();
            auto* advanced = pane<VEZIInspectorProjectAdvancedModule>();
            ASSERT_NE(advanced, nullptr);
            box = advanced->embedTextDataButton();
            isOn = [&] { return disc.isDiskTextInfo(); };
        } else {
            disc.setDiskCSSProtection(1);
            tracks.setTrackMacrovisionLevel(trackID, c.trackUsesIt ? 1 : 0);
            drainTurn();
            ASSERT_EQ(tracks.isTrackMacrovisionEnabled(trackID), c.trackUsesIt);
            auto* region = pane<VEZIInspectorProjectRegionCopyrightModule>();
            ASSERT_NE(region, nullptr);
            box = region->copyrightButton();
            isOn = [&] { return disc.getDiskCSSProtection() != 0; };
        }
        ASSERT_TRUE(box->isChecked());
        panels->alerts.clear();
        panels->answers.assign(c.answers.begin(), c.answers.end());
        const size_t steps = undo()->undoCount();
        clickCheck(box);
        if (*c.title) {
            ASSERT_EQ(panels->alerts.size(), 1u);
            EXPECT_EQ(panels->alerts.back().title, QString::fromLatin1(c.title));
            EXPECT_FALSE(panels->alerts.back().message.isEmpty());
            EXPECT_EQ(panels->alerts.back().buttons, (QStringList{"Continue", "Cancel"})) << "continue is the default";
        } else {
            EXPECT_TRUE(panels->alerts.empty());
        }
        EXPECT_EQ(isOn(), c.staysOn);
        EXPECT_EQ(box->isChecked(), c.staysOn) << "the check box shows the disc";
        EXPECT_EQ(undo()->undoCount(), steps + (c.staysOn ? 0 : 1));
        if (c.advanced) {
            auto* advanced = pane<VEZIInspectorProjectAdvancedModule>();
            EXPECT_EQ(advanced->textDataLanguagePopUp()->isEnabled(), c.staysOn) << "the language follows";
        }
    }
}

// The remote control's keys (chapter, angle, audio, subtitle) and the jacket picture are pop-ups
// bound to the disc's properties; a choice writes the disc's target in one undo step and the pop-up
// shows it.
TEST_F(ScriptAndDiscPanesTest, TheRemoteKeyPopUpsSetTheDiscsTargets)
{
    DVDDiskInterface disc(*project);
    const DVDOID menu = disc.getDiskMenuID(0);
    const DVDOID track = DVDTrackInterface(*project).getDiskTrackID(0);
    ASSERT_TRUE(isValidOID(menu) && isValidOID(track)) << "a new document has a menu and a track";
    select(diskID);
    auto* advanced = pane<VEZIInspectorProjectAdvancedModule>();
    ASSERT_NE(advanced, nullptr);
    EXPECT_EQ(advanced->jacketPicturePopUp()->parentID(), diskID);
    EXPECT_EQ(advanced->jacketPicturePopUp()->propertyID(), 548u);

    struct Key {
        const char* name;
        DVDPopupButton* popup;
        uint32_t property;
        std::function<DVDOID()> target;
    } const keys[] = {
        {"chapter", advanced->chapterPopUp(), 129, [&] { return disc.getDiskChapterTarget(); }},
        {"angle", advanced->anglePopUp(), 151, [&] { return disc.getDiskAngleTarget(); }},
        {"audio", advanced->audioPopUp(), 9, [&] { return disc.getDiskAudioTarget(); }},
        {"subtitle", advanced->subtitlePopUp(), 126, [&] { return disc.getDiskSubtitleTarget(); }},
    };
    for (const Key& k : keys) {
        SCOPED_TRACE(k.name);
        ASSERT_NE(k.popup, nullptr);
        EXPECT_EQ(k.popup->parentID(), diskID);
        EXPECT_EQ(k.popup->propertyID(), k.property);
        const DVDOID before = k.target();
        int made = 0;
        for (const DVDOID choice : {menu, track}) {
            if (choice == k.target())
                continue;
            ++made;
            const size_t steps = undo()->undoCount();
            ASSERT_TRUE(k.popup->chooseItemValue(choice)) << "offers the disc's menus and tracks";
            drainTurn();
            EXPECT_EQ(k.target(), choice);
            EXPECT_EQ(k.popup->itemValue(), choice) << "the pop-up shows the new target";
            EXPECT_EQ(k.popup->title(), MethodsFromInterfaceLayer(*project).getPropertyName(choice));
            EXPECT_EQ(undo()->undoCount(), steps + 1);
            EXPECT_EQ(undo()->undoActionName(), QStringLiteral("Disc Change"));
        }
        for (int i = 0; i < made; ++i) {
            undo()->undo();
            drainTurn();
        }
        EXPECT_EQ(k.target(), before) << "undone";
    }
    screenshot("advanced.png");
}

// ---- Register partitioning ----

TEST_F(ScriptAndDiscPanesTest, APartitionMapExportedAndImportedBackKeepsWidthsAndNames)
{
    select(script);
    auto* general = pane<VEZIInspectorScriptViewModule>();
    ASSERT_NE(general, nullptr);
    QAVRegisterPartitioningController* partitioning = general->partitioningController();
    ASSERT_NE(partitioning, nullptr);
    QTreeWidget* outline = partitioning->registerOutlineView();
    DVDRegisterInterface registers(*project);
    ASSERT_EQ(outline->topLevelItemCount(), int(registers.getNumOfRegisters()));
    EXPECT_EQ(outline->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(outline->topLevelItem(0)->child(0)->text(0), QStringLiteral("1"));

    // 4-bit cells for register 2 from its pop-up; a cell renamed by typing.
    auto* widths = qobject_cast<QComboBox*>(outline->itemWidget(outline->topLevelItem(2), 1));
    ASSERT_NE(widths, nullptr);
    ColorPaneTest::choose(widths, widths->findData(4));
    drainTurn();
    ASSERT_EQ(registers.getNumOfRegistersCells(2), 4u);
    QTreeWidgetItem* reg2 = outline->topLevelItem(2);
    ASSERT_EQ(reg2->childCount(), 4);
    EXPECT_EQ(reg2->child(3)->text(0), QStringLiteral("4"));
    outline->editItem(reg2->child(1), 1);
    drainTurn();
    auto* editor = outline->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // The partition column edits in the borderless nine-point text cell.
    EXPECT_FALSE(editor->hasFrame());
    EXPECT_EQ(editor->font(), QAVTextFieldCell::cellFont());
    EXPECT_NE(dynamic_cast<QAVTextFieldCell*>(outline->itemDelegateForColumn(1)), nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("lives"));
    QTest::keyClick(editor, Qt::Key_Return);
    drainTurn();
    EXPECT_EQ(registers.getRegisterCellName_OID(registers.getOIDofRegisterCell(2, 1)), QStringLiteral("lives"));
    partitioning->chooseCellWidth(7, 1);
    drainTurn();
    EXPECT_EQ(registers.getNumOfRegistersCells(7), 16u);
    screenshot("partitioning.png");

    // Export: an XML property list with "Version" 1.0 and one name array per register.
    const QString file = path(QStringLiteral("map.qavPartition"));
    panels->filePanelResults.push_back({{file}, dir.path()});
    general->view()->findChild<QPushButton*>(QStringLiteral("Export"))->click();
    drainTurn();
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(Platform::UserDefaults::standard().stringForKey(QAVRegisterPartitioningController::kImportFolderKey), dir.path());
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), QStringLiteral("string(/plist/dict/key[.='Version']/following-sibling::real[1])"), file});
    ASSERT_TRUE(lint.waitForFinished(10000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(lint.readAllStandardOutput()).trimmed().toDouble(), 1.0);
    QProcess plistutil;
    plistutil.start(QStringLiteral("plistutil"), {QStringLiteral("-i"), file, QStringLiteral("-f"), QStringLiteral("bin"), QStringLiteral("-o"), path("map.bin")});
    ASSERT_TRUE(plistutil.waitForFinished(10000));
    ASSERT_EQ(plistutil.exitCode(), 0) << "plistutil reads the map";
    const std::optional<QVariant> converted = Platform::readPropertyListFile(path("map.bin"));
    ASSERT_TRUE(converted && converted->typeId() == QMetaType::QVariantMap);
    const QVariantList listed = converted->toMap().value(QStringLiteral("Registers")).toList();
    ASSERT_EQ(listed.size(), int(registers.getNumOfRegisters()));
    EXPECT_EQ(listed.at(2).toList().size(), 4);
    EXPECT_EQ(listed.at(2).toList().at(1).toString(), QStringLiteral("lives"));
    EXPECT_EQ(listed.at(7).toList().size(), 16);
    EXPECT_EQ(listed.at(0).toList().size(), 1);

    // Reset, then import the file back.
    general->view()->findChild<QPushButton*>(QStringLiteral("Reset"))->click();
    drainTurn();
    EXPECT_EQ(registers.getNumOfRegistersCells(2), 1u);
    EXPECT_EQ(registers.getNumOfRegistersCells(7), 1u);
    panels->filePanelResults.push_back({{file}, dir.path()});
    general->view()->findChild<QPushButton*>(QStringLiteral("Import"))->click();
    drainTurn();
    EXPECT_TRUE(panels->alerts.empty());
    EXPECT_EQ(registers.getNumOfRegistersCells(2), 4u);
    EXPECT_EQ(registers.getNumOfRegistersCells(7), 16u);
    EXPECT_EQ(registers.getRegisterCellName_OID(registers.getOIDofRegisterCell(2, 1)), QStringLiteral("lives"));
    EXPECT_EQ(outline->topLevelItem(7)->childCount(), 16);
    EXPECT_EQ(undo()->undoActionName(), QStringLiteral("Import Register Partitioning"));
    undo()->undo();
    drainTurn();
    EXPECT_EQ(registers.getNumOfRegistersCells(2), 1u) << "the import is one undo step";
    EXPECT_EQ(registers.getNumOfRegistersCells(7), 1u);
}

TEST_F(ScriptAndDiscPanesTest, BadPartitionMapsAreReportedAndRegistersInUseAreKept)
{
    select(script);
    auto* general = pane<VEZIInspectorScriptViewModule>();
    ASSERT_NE(general, nullptr);
    QAVRegisterPartitioningController* partitioning = general->partitioningController();
    DVDRegisterInterface registers(*project);
    const int n = int(registers.getNumOfRegisters());
    auto map = [&](const QVariantList& entries) {
        const QString file = path(QStringLiteral("bad.qavPartition"));
        QFile::remove(file);
        EXPECT_TRUE(Platform::writePropertyListFile(QVariantMap{{"Version", 1.0}, {"Registers", entries}}, file,
                                                    Platform::PropertyListFormat::XML));
        return file;
    };
    auto names = [](int count, const QString& stem) {
        QVariantList l;
        for (int i = 0; i < count; ++i)
            l << stem + QString::number(i);
        return QVariant(l);
    };
    struct {
        const char* name;
        std::function<QVariantList()> entries;
        const char* message;
        uint32_t reg0Cells;
    } const cases[] = {
        {"a register with three names", [&] {
             QVariantList e{names(2, "x"), names(3, "y")};
             while (e.size() < n)
                 e << names(1, "z");
             return e;
         }, "A register of the file has a number of cells", 2},
        {"fewer registers than the disc", [&] { return QVariantList{names(2, "x")}; }, "fewer registers", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        registers.resetRegisterPartitioning();
        panels->alerts.clear();
        partitioning->importFromPath(map(c.entries()));
        drainTurn();
        ASSERT_EQ(panels->alerts.size(), 1u);
        EXPECT_EQ(panels->alerts.back().title, QStringLiteral("The register partitioning could not be imported."));
        EXPECT_TRUE(panels->alerts.back().message.contains(QLatin1String(c.message))) << panels->alerts.back().message.toStdString();
        EXPECT_EQ(registers.getNumOfRegistersCells(0), c.reg0Cells) << "registers before the bad entry keep the import";
        EXPECT_EQ(registers.getNumOfRegistersCells(1), 1u);
    }

    // A register that a command uses is never repartitioned: the in-use alert counts it.
    registers.resetRegisterPartitioning();
    ASSERT_TRUE(registers.canPartitionRegisterWithNumber(5) && registers.canPartitionRegisterWithNumber(4));
    const DVDOID command = newCommand(DVDScriptCommand::kSetGPRM);
    DVDScriptCmdInterface(*project).setScriptCmdArg1(command, registers.getOIDofRegisterCell(5, 0));
    drainTurn();
    // The register set keeps one whole register for itself, and a new command's other operands may
    // name registers too: every register in use is counted.
    int used = 0;
    for (int r = 0; r < n; ++r)
        used += registers.canPartitionRegisterWithNumber(uint32_t(r)) ? 0 : 1;
    ASSERT_FALSE(registers.canPartitionRegisterWithNumber(5));
    auto* widths = qobject_cast<QComboBox*>(partitioning->registerOutlineView()->itemWidget(
        partitioning->registerOutlineView()->topLevelItem(5), 1));
    ASSERT_NE(widths, nullptr);
    EXPECT_FALSE(widths->isEnabled()) << "the width of a used register cannot be chosen";
    QVariantList all;
    for (int i = 0; i < n; ++i)
        all << names(2, QStringLiteral("r%1-").arg(i));
    panels->alerts.clear();
    partitioning->importFromPath(map(all));
    drainTurn();
    ASSERT_EQ(panels->alerts.size(), 1u);
    const QString expected = used == 1 ? QStringLiteral("GPRM 5 is used by a script and was not repartitioned.")
                                       : QStringLiteral("%1 registers are used by scripts and were not repartitioned.").arg(used);
    EXPECT_EQ(panels->alerts.back().title, expected) << panels->alerts.back().message.toStdString();
    EXPECT_EQ(registers.getNumOfRegistersCells(5), 1u);
    EXPECT_EQ(registers.getNumOfRegistersCells(4), 2u);
}

// ---- The script-command pane ----

TEST_F(ScriptAndDiscPanesTest, TheCommandPaneShowsTheKindAndRestrictsOperandsByCellWidth)
{
    const DVDOID nop = newCommand(DVDScriptCommand::kNop);
    select(nop);
    auto* pane = this->pane<VEZIInspectorScriptEditorViewModule>();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->currentCompareTab(), QStringLiteral("CompareNotApplicable"));
    EXPECT_EQ(pane->currentKindTab(), QStringLiteral("0"));

    DVDRegisterInterface registers(*project);
    DVDScriptCmdInterface commands(*project);
    auto* reg3 = dynamic_cast<DVDRegister*>(registers.getDataObject(registers.getOIDOfRegisterWithNumber(3)));
    ASSERT_NE(reg3, nullptr);
    ASSERT_TRUE(reg3->setRegisterCellWidth(4));
    const QString narrow = registers.getRegisterCellName_OID(registers.getOIDofRegisterCell(3, 0));
    const QString whole = registers.getRegisterCellName_OID(registers.getOIDofRegisterCell(1, 0));

    const DVDOID set = newCommand(DVDScriptCommand::kSetGPRM);
    commands.setScriptCmdIsCompare(set, true);
    select(set);
    pane = this->pane<VEZIInspectorScriptEditorViewModule>();
    EXPECT_EQ(pane->currentKindTab(), QStringLiteral("2"));
    EXPECT_EQ(pane->currentCompareTab(), QStringLiteral("CompareSettings"));
    EXPECT_TRUE(pane->namesForBox(pane->setTargetComboBox()).contains(narrow)) << "a set target may be a cell";
    EXPECT_FALSE(pane->namesForBox(pane->jumpIndirectComboBox()).contains(narrow)) << "an indirect jump needs a whole register";

    // A 4-bit first operand, typed into its box: only registers and immediate values to compare with.
    type(pane->compareArgument1ComboBox()->lineEdit(), narrow);
    EXPECT_EQ(commands.getScriptCmdCompArg1(set), registers.getOIDofRegisterCell(3, 0));
    for (uint64_t t : {0, 1, 2})
        EXPECT_TRUE(pane->compareTypePopup()->offersItemValue(t)) << t;
    EXPECT_FALSE(pane->compareTypePopup()->offersItemValue(3));
    EXPECT_FALSE(pane->compareTypePopup()->offersItemValue(4));
    type(pane->compareArgument1ComboBox()->lineEdit(), whole);
    for (uint64_t t : {0, 1, 2, 3, 4})
        EXPECT_TRUE(pane->compareTypePopup()->offersItemValue(t)) << "a whole register: all five, " << t;

    // A name that is not in the list is refused.
    const DVDOID target = commands.getScriptCmdArg1(set);
    type(pane->setTargetComboBox()->lineEdit(), QStringLiteral("no such cell"));
    EXPECT_EQ(commands.getScriptCmdArg1(set), target);
    EXPECT_NE(pane->setTargetComboBox()->currentText(), QStringLiteral("no such cell")) << "the box shows the command's value again";

    // Operators correct a source type they exclude.
    struct {
        int32_t sourceType, op, expected;
    } const operators[] = {{2, 1, 0}, {1, 2, 0}, {2, 0, 2}, {1, 8, 1}, {0, 1, 0}};
    for (const auto& o : operators) {
        commands.setScriptCmdOPType(set, 0);
        commands.setScriptCmdArg2Type(set, o.sourceType);
        drainTurn();
        ASSERT_TRUE(pane->setOperatorPopup()->chooseItemValue(uint64_t(o.op))) << o.op;
        drainTurn();
        EXPECT_EQ(commands.getScriptCmdOPType(set), o.op);
        EXPECT_EQ(commands.getScriptCmdArg2Type(set), o.expected) << "operator " << o.op << " source " << o.sourceType;
    }
    screenshot("command-pane.png");
}

TEST_F(ScriptAndDiscPanesTest, AJumpShowsItsRegisterBoxOnlyWhileItIsRegisterBased)
{
    // A jump to a title: the register page stays empty until the author makes the jump register
    // based, and goes again when the flag is cleared (here by undo) or the target cannot take one.
    const DVDOID title = DVDDiskInterface(*project).newTrack(~0u, false);
    ASSERT_TRUE(isValidOID(title));
    const DVDOID jump = newCommand(DVDScriptCommand::kJump);
    DVDScriptCmdInterface commands(*project);
    commands.setScriptCmdJumpTarget(jump, title);
    drainTurn();
    select(jump);
    auto* pane = this->pane<VEZIInspectorScriptEditorViewModule>();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->currentKindTab(), QStringLiteral("1"));
    ASSERT_NE(pane->jumpGPRMTabView(), nullptr);
    EXPECT_EQ(pane->jumpGPRMTabView()->currentIndex(), 0);
    EXPECT_FALSE(pane->jumpGPRMComboBox()->isVisible());
    EXPECT_TRUE(pane->jumpTargetPopup()->isVisible());

    clickCheck(pane->jumpGPRMCheck());
    ASSERT_TRUE(commands.getScriptCmdTargetGPRMBased(jump));
    EXPECT_EQ(pane->jumpGPRMTabView()->currentIndex(), 1);
    EXPECT_TRUE(pane->jumpGPRMComboBox()->isVisible());
    EXPECT_TRUE(pane->jumpGPRMComboBox()->isEnabled());
    EXPECT_TRUE(pane->jumpTargetPopup()->isVisible()) << "the register picks inside the target";

    undo()->undo();
    drainTurn();
    ASSERT_FALSE(commands.getScriptCmdTargetGPRMBased(jump));
    EXPECT_EQ(pane->jumpGPRMTabView()->currentIndex(), 0);
    EXPECT_FALSE(pane->jumpGPRMComboBox()->isVisible());
}

TEST_F(ScriptAndDiscPanesTest, TypedValuesAreClampedAndShownInTheChosenBase)
{
    for (int i = 0; i < 11; ++i)
        newCommand(DVDScriptCommand::kNop);
    const DVDOID go = newCommand(DVDScriptCommand::kGoto);
    select(go);
    auto* pane = this->pane<VEZIInspectorScriptEditorViewModule>();
    ASSERT_NE(pane, nullptr);
    DVDScriptCmdInterface commands(*project);
    type(pane->gotoField(), QStringLiteral("300"));
    EXPECT_EQ(pane->gotoField()->text(), QStringLiteral("12"));
    EXPECT_EQ(commands.getScriptCmdGotoTarget(go), 12);

    commands.setScriptCmdType(go, DVDScriptCommand::kSetGPRM);
    commands.setScriptCmdArg2Type(go, 2);
    commands.setScriptCmdIsCompare(go, true);
    commands.setScriptCmdCompArg2Type(go, 2);
    drainTurn();
    const struct {
        const char* typed;
        uint16_t stored;
    } sets[] = {{"70000", 65535}, {"-5", 0}, {"1234", 1234}, {"65536", 65535}};
    for (const auto& s : sets) {
        type(pane->setImmediateField(), QString::fromLatin1(s.typed));
        EXPECT_EQ(commands.getScriptCmdArg2ImmediateValue(go), s.stored) << s.typed;
    }
    const struct {
        const char* typed;
        uint16_t stored;
    } compares[] = {{"65535", 65535}, {"70000", 65535}, {"-1", 65535}, {"7", 7}};
    for (const auto& c : compares) {
        type(pane->compareImmediateField(), QString::fromLatin1(c.typed));
        EXPECT_EQ(commands.getScriptCmdCompArg2ImmediateValue(go), c.stored) << c.typed;
    }

    // Hexadecimal: "$" and lowercase digits, in both fields, typed back the same way.
    commands.setScriptCmdArg2ImmediateValue(go, 0xABC);
    Platform::UserDefaults::standard().setBool(true, VEZIScriptEditorHexValuesKey);
    drainTurn();
    EXPECT_EQ(pane->setImmediateField()->text(), QStringLiteral("$abc"));
    EXPECT_EQ(pane->compareImmediateField()->text(), QStringLiteral("$7"));
    type(pane->setImmediateField(), QStringLiteral("$ff"));
    EXPECT_EQ(commands.getScriptCmdArg2ImmediateValue(go), 255);
}

// The register set keeps its last whole register; with every other register divided, the boxes that
// need whole registers list that one alone and refuse a cell typed in.
TEST_F(ScriptAndDiscPanesTest, WithTheOtherRegistersDividedTheWholeRegisterBoxesListOneName)
{
    DVDRegisterInterface registers(*project);
    for (uint32_t r = 0; r < registers.getNumOfRegisters(); ++r)
        if (registers.canPartitionRegisterWithNumber(r))
            dynamic_cast<DVDRegister*>(registers.getDataObject(registers.getOIDOfRegisterWithNumber(r)))->setRegisterCellWidth(8);
    const QStringList whole = QAVAdditions::sixteenBitRegisterCellDisplayNames(*project);
    ASSERT_EQ(whole.size(), 1);
    const DVDOID indirect = newCommand(DVDScriptCommand::kJumpIndirect);
    select(indirect);
    auto* pane = this->pane<VEZIInspectorScriptEditorViewModule>();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->currentKindTab(), QStringLiteral("9"));
    EXPECT_EQ(pane->jumpIndirectComboBox()->count(), 1);
    EXPECT_EQ(pane->jumpIndirectComboBox()->itemText(0), whole.first());
    const DVDOID before = DVDScriptCmdInterface(*project).getScriptCmdArg1(indirect);
    type(pane->jumpIndirectComboBox()->lineEdit(), registers.getRegisterCellName_OID(registers.getOIDofRegisterCell(0, 1)));
    EXPECT_EQ(DVDScriptCmdInterface(*project).getScriptCmdArg1(indirect), before) << "a cell is not a whole register";
    type(pane->jumpIndirectComboBox()->lineEdit(), whole.first());
    EXPECT_EQ(registers.getRegisterCellName_OID(DVDScriptCmdInterface(*project).getScriptCmdArg1(indirect)), whole.first());
}

} // namespace
