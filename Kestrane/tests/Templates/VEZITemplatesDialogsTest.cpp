// The templates dialog and the create-template dialog over scratch template folders: selection and
// buttons, removing rows, renaming and saving under refused names, replacing a user template.
#include "ShellTestSupport.h"
#include "Templates/VEZITemplatesDialogs.h"

#include "Runtime/PropertyList.h"

namespace {

class TemplateDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        panels = std::make_shared<ScriptedPanels>();
        VEZIShellPanels::setShared(panels);
        for (const char* f : {"user", "shared", "factory"})
            QDir().mkpath(dir.filePath(f));
        write("factory", "1 - Basic", {{"Type", 2}});
    }
    void TearDown() override { VEZIShellPanels::setShared(nullptr); }
    void write(const QString& folder, const QString& name, QVariantMap d)
    {
        d.insert("Configurations", QVariantList{QVariantMap{{"WindowFrame", "{{0, 0}, {400, 300}}"}}});
        ASSERT_TRUE(Platform::writePropertyListFile(d, dir.filePath(folder + "/" + name + ".qavconfig"),
                                                    Platform::PropertyListFormat::XML));
    }
    std::unique_ptr<VEZIWorkspaceTemplateManager> makeManager()
    {
        return std::make_unique<VEZIWorkspaceTemplateManager>(
            VEZIWorkspaceTemplateManager::Folders{dir.filePath("user"), dir.filePath("shared"), dir.filePath("factory")});
    }
    static QVariantList layout() { return {QVariantMap{{"Class", "VEZIProjectWorkspaceModule"}, {"WindowFrame", "{{0, 0}, {640, 480}}"}}}; }

    QTemporaryDir dir;
    std::shared_ptr<ScriptedPanels> panels;
};

} // namespace

TEST_F(TemplateDialogsTest, ButtonsFollowTheSelectionAndRemovingTheLastRowsSelectsTheNewLast)
{
    for (const char* n : {"a", "b", "c", "d"})
        write("user", n, {{"Type", 1}});
    auto manager = makeManager();
    TemplatesDialogController dialog(*manager, layout);
    dialog.reloadTable();
    ASSERT_EQ(dialog.table()->rowCount(), 5);
    EXPECT_FALSE(dialog.removeEnabled());
    EXPECT_FALSE(dialog.applyEnabled());
    dialog.selectRows({4}); // the factory template
    EXPECT_FALSE(dialog.removeEnabled());
    EXPECT_TRUE(dialog.applyEnabled());
    EXPECT_TRUE(dialog.duplicateEnabled());
    dialog.selectRows({2, 3});
    EXPECT_TRUE(dialog.removeEnabled());
    EXPECT_FALSE(dialog.modifyEnabled());
    dialog.removeTemplate();
    ASSERT_EQ(dialog.table()->rowCount(), 3);
    EXPECT_EQ(dialog.selectedRows(), QList<int>{2});
    // Cancel forgets the removal; OK would have deleted the files.
    dialog.cancel();
    EXPECT_EQ(manager->workspaceTemplates().size(), 5u);
    dialog.reloadTable();
    dialog.selectRows({0});
    dialog.removeTemplate();
    dialog.ok();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("user/a.qavconfig")));
}

TEST_F(TemplateDialogsTest, RenamingToATakenNameOrTheDefaultNameIsRefused)
{
    write("user", "mine", {{"Type", 1}});
    write("user", "other", {{"Type", 1}});
    auto manager = makeManager();
    TemplatesDialogController dialog(*manager, layout);
    dialog.reloadTable();
    EXPECT_FALSE(dialog.renameTemplate(0, "other"));
    EXPECT_FALSE(dialog.renameTemplate(0, "Default"));
    EXPECT_FALSE(dialog.renameTemplate(2, "Factory Renamed")); // the factory template
    EXPECT_EQ(panels->alerts.size(), 3u);
    EXPECT_TRUE(dialog.renameTemplate(0, "renamed"));
    dialog.ok();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("user/renamed.qavconfig")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("user/mine.qavconfig")));
}

TEST_F(TemplateDialogsTest, AShortcutUsedByAnotherTemplateCannotBeChosen)
{
    write("user", "mine", {{"Type", 1}, {"Key Equivalent", QString(QChar(0xF706))}});
    write("user", "other", {{"Type", 1}});
    auto manager = makeManager();
    TemplatesDialogController dialog(*manager, layout);
    dialog.reloadTable();
    dialog.setShortcut(1, 3); // F3 is taken by "mine"
    EXPECT_EQ(dialog.templateAtRow(1)->keyEquivalent(), "");
    dialog.setShortcut(1, 4);
    EXPECT_EQ(dialog.templateAtRow(1)->keyEquivalent(), QString(QChar(0xF707)));
}

TEST_F(TemplateDialogsTest, SavingALayoutUnderRefusedAndExistingNames)
{
    write("user", "mine", {{"Type", 1}, {"Key Equivalent", QString(QChar(0xF705))}});
    auto manager = makeManager();
    CreateTemplateDialogController dialog(*manager, layout);
    EXPECT_EQ(dialog.nameField()->text(), "Untitled");
    dialog.nameField()->setText("");
    EXPECT_FALSE(dialog.saveEnabled());
    EXPECT_FALSE(dialog.save());
    EXPECT_EQ(dialog.nameField()->text(), "Untitled");
    for (const char* refused : {"Default", "1 - Basic", "Basic", "../../escape", ".."}) {
        dialog.nameField()->setText(refused);
        EXPECT_FALSE(dialog.save()) << refused;
    }
    EXPECT_EQ(panels->alerts.size(), 5u);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("escape.qavconfig")));
    // Replacing a user template keeps its shortcut; the new layout is written.
    panels->answers = {0};
    dialog.nameField()->setText("mine");
    ASSERT_TRUE(dialog.save());
    const auto reread = makeManager();
    const auto saved = reread->workspaceTemplateWithName("mine");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->keyEquivalent(), QString(QChar(0xF705)));
    EXPECT_EQ(saved->configurationArray(), layout());
}
