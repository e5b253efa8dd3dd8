// Workspace templates in three scratch folders: loading with shortcut clashes, stale factory copies,
// the default template's choice, the cache (checked with plistutil), edits and the Templates menu.
#include "CoreUtils/VEZIUserPreferences.h"
#include "Runtime/PropertyList.h"
#include "Templates/VEZIWorkspaceTemplate.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include "CoreUtils/VEZIUserPreferences.h"

#include <QComboBox>
#include <gtest/gtest.h>

namespace {

const QString F3 = QString(QChar(0xF706));

class TemplatesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char* f : {"user", "shared", "factory"})
            QDir().mkpath(dir.filePath(f));
        VEZIWorkspaceTemplateManager::setScreenSizeProvider([this] { return screen; });
    }
    void TearDown() override { VEZIWorkspaceTemplateManager::setScreenSizeProvider(nullptr); }

    // A template file with a window of the size (its bounds) in the folder.
    void write(const QString& folder, const QString& name, int type, QSize size, const QString& key = QString())
    {
        const QString frame = QStringLiteral("{{0, 0}, {%1, %2}}").arg(size.width()).arg(size.height());
        const QVariantMap d{{"Type", type},
                            {"Key Equivalent", key},
                            {"Bounds", frame},
                            {"Auto Layout", true},
                            {"Configurations", QVariantList{QVariantMap{{"Class", "VEZIProjectWorkspaceModule"},
                                                                        {"WindowFrame", frame}}}},
                            {"Kept", "an unknown key"}};
        ASSERT_TRUE(Platform::writePropertyListFile(d, dir.filePath(folder + "/" + name + ".qavconfig"),
                                                    Platform::PropertyListFormat::XML));
    }
    std::unique_ptr<VEZIWorkspaceTemplateManager> manager()
    {
        return std::make_unique<VEZIWorkspaceTemplateManager>(
            VEZIWorkspaceTemplateManager::Folders{dir.filePath("user"), dir.filePath("shared"), dir.filePath("factory")});
    }
    static QStringList names(const std::vector<VEZIWorkspaceTemplateRef>& list)
    {
        QStringList n;
        for (const auto& t : list)
            n << t->name();
        return n;
    }

    QTemporaryDir dir;
    QSizeF screen{1300, 800};
};

// plistutil's XML form of a property-list file; empty when it cannot read it.
QString templatePlistutilXml(const QString& path)
{
    if (QStandardPaths::findExecutable("plistutil").isEmpty())
        return QStringLiteral("<no plistutil>");
    QProcess p;
    p.start("plistutil", {"-i", path, "-f", "xml"});
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST_F(TemplatesTest, ListsByCategoryAndALaterSecondShortcutIsDropped)
{
    write("user", "b mine", 1, {800, 600}, F3);
    write("user", "A mine", 1, {800, 600});
    write("shared", "House", 1, {800, 600}, F3);
    write("factory", "1 - Basic", 2, {1000, 700}, F3);
    auto m = manager();
    EXPECT_EQ(names(m->workspaceTemplates()), (QStringList{"A mine", "b mine", "House", "1 - Basic"}));
    EXPECT_EQ(m->workspaceTemplateWithName("b mine")->keyEquivalent(), F3);
    EXPECT_EQ(m->workspaceTemplateWithName("House")->keyEquivalent(), "");
    EXPECT_EQ(m->workspaceTemplateWithName("1 - Basic")->keyEquivalent(), "");
    EXPECT_EQ(m->workspaceTemplateWithName("1 - Basic")->category(), VEZIWorkspaceTemplate::kFactoryCategory);
    EXPECT_EQ(menuItemIndexForKeyEquivalent(F3), 3);
    EXPECT_EQ(menuItemIndexForKeyEquivalent(""), 0);
    // Names are taken by name or display name; a free name gets a count.
    EXPECT_EQ(m->uniqueTemplateName("A mine"), "A mine 1");
    EXPECT_EQ(m->uniqueTemplateName("Fresh"), "Fresh");
}

TEST_F(TemplatesTest, StaleFactoryCopiesInTheUserFolderAreMovedAside)
{
    write("user", "1 - Basic", 2, {800, 600});
    write("factory", "1 - Basic", 2, {800, 600});
    QFile taken(dir.filePath("user/1 - Basic"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    auto m = manager();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("user/1 - Basic.qavconfig")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("user/1 - Basic 1")));
    EXPECT_TRUE(m->templatesInCategory(VEZIWorkspaceTemplate::kUserCategory).empty());
}

TEST_F(TemplatesTest, DefaultTemplateTakesTheWidestFittingFactoryLayout)
{
    write("factory", "1 - Basic", 2, {3000, 3000});
    write("factory", "2 - Extended", 3, {1024, 768});
    write("factory", "3 - Advanced", 3, {1280, 700});
    write("factory", "4 - Advanced Large Display", 4, {2000, 1500});
    auto m = manager();
    EXPECT_TRUE(m->hasFactoryTemplatesOfType(3));
    EXPECT_FALSE(m->hasFactoryTemplatesOfType(4));
    EXPECT_FALSE(m->hasFactoryTemplatesOfType(2)); // too large for the screen, yet kind 2 is always offered

    auto made = m->makeDefaultTemplateOfType(3, screen);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->bounds().size(), QSizeF(1280, 700));
    EXPECT_EQ(made->type(), VEZIWorkspaceTemplate::kDefaultType);
    EXPECT_EQ(made->name(), "Default");
    // Kind 2 takes a factory layout whatever its size; kind 4 has none that fits.
    EXPECT_EQ(m->makeDefaultTemplateOfType(2, screen)->bounds().size(), QSizeF(3000, 3000));
    EXPECT_EQ(m->makeDefaultTemplateOfType(4, screen), nullptr);

    auto def = m->defaultWorkspaceTemplateCreateIfNeeded(false);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->type(), VEZIWorkspaceTemplate::kDefaultType);
    EXPECT_EQ(def->configurationArray().size(), 1);
    // The default file is never listed, and unknown keys of a file survive.
    EXPECT_EQ(manager()->workspaceTemplateWithName("Default"), nullptr);
    EXPECT_EQ(def->dictionary().value("Kept").toString(), "an unknown key");
    EXPECT_TRUE(templatePlistutilXml(m->defaultTemplatePath()).contains("<key>Configurations</key>"));
}

TEST_F(TemplatesTest, SavedTemplatesAndTheCacheAreReadBackByPlistutilAndByTheNextManager)
{
    write("factory", "1 - Basic", 2, {1000, 700}, F3);
    auto m = manager();
    auto mine = std::make_shared<VEZIWorkspaceTemplate>(QStringLiteral("Mine"));
    mine->setConfigurationArray({QVariantMap{{"Class", "VEZIProjectWorkspaceModule"},
                                             {"WindowFrame", "{{10, 20}, {300, 200}}"},
                                             {"Submodules", QVariantList{QVariantMap{{"WindowFrame", "{{0, 0}, {50, 400}}"}}}}}});
    EXPECT_EQ(mine->bounds(), QRectF(0, 0, 310, 400));
    mine->setKeyEquivalent(F3); // taken by the factory template: dropped on the next load
    ASSERT_TRUE(m->addWorkspaceTemplate(mine));
    EXPECT_FALSE(m->addWorkspaceTemplate(std::make_shared<VEZIWorkspaceTemplate>(QStringLiteral("Mine"))));
    m->saveChangedTemplates();

    const QString file = templatePlistutilXml(dir.filePath("user/Mine.qavconfig"));
    EXPECT_TRUE(file.contains("<key>Bounds</key>")) << file.toStdString();
    const QString cache = templatePlistutilXml(m->templateCachePath());
    EXPECT_TRUE(cache.contains("<key>Category Dictionary</key>")) << cache.toStdString();
    EXPECT_TRUE(cache.contains("<key>Version</key>\n\t<real>1") || cache.contains("<key>Version</key>\n  <real>1"))
        << cache.toStdString();
    EXPECT_FALSE(cache.contains("<key>Configurations</key>"));

    auto next = manager();
    const auto again = next->workspaceTemplateWithName("Mine");
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->wasInitFromCache());
    EXPECT_EQ(again->keyEquivalent(), F3); // the user's template comes first
    EXPECT_EQ(next->workspaceTemplateWithName("1 - Basic")->keyEquivalent(), "");
    EXPECT_EQ(again->configurationArray().size(), 1);

    // Removing deletes the file on save.
    next->removeWorkspaceTemplate(again);
    next->saveChangedTemplates();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("user/Mine.qavconfig")));
}

// Writing the cache dates the user folder it lives in; folder dates and the cache's stamp are whole seconds. A
// save begun just before a second ends must still leave a cache the next load takes.
TEST_F(TemplatesTest, ACacheWrittenAsASecondEndsIsStillTaken)
{
    write("factory", "1 - Basic", 2, {1000, 700});
    auto m = manager();
    // Saves begun ever closer to the end of a second, each in a second of its own.
    const int late[] = {994, 996, 997, 998, 999};
    for (int round = 0; round < 5; ++round) {
        const QString name = QStringLiteral("Mine %1").arg(round);
        ASSERT_TRUE(m->addWorkspaceTemplate(std::make_shared<VEZIWorkspaceTemplate>(name)));
        while (QDateTime::currentMSecsSinceEpoch() % 1000 >= late[round])
            QThread::usleep(100);
        while (QDateTime::currentMSecsSinceEpoch() % 1000 < late[round])
            QThread::usleep(50);
        m->saveChangedTemplates();
        const auto again = manager()->workspaceTemplateWithName(name);
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(again->wasInitFromCache()) << "saved " << late[round] << " ms into a second";
    }
}

TEST_F(TemplatesTest, TemplatesMenuSeparatesUserTemplatesOnly)
{
    write("factory", "1 - Basic", 2, {1000, 700});
    write("factory", "3 - Advanced", 4, {2000, 1500});
    write("shared", "House", 1, {800, 600});
    QMenu menu;
    menu.addAction("Save Layout…");
    auto m = manager();
    m->setWorkspaceTemplateMenu(&menu);
    m->menuNeedsUpdate(&menu);
    auto separators = [&] {
        int n = 0;
        for (QAction* a : menu.actions())
            n += a->isSeparator();
        return n;
    };
    EXPECT_EQ(menu.actions().size(), 4);
    EXPECT_EQ(separators(), 0);
    // An auto-layout template larger than the screen is offered disabled.
    EXPECT_FALSE(menu.actions().last()->isEnabled());

    write("user", "Mine", 1, {800, 600});
    m->discardChanges();
    m->menuNeedsUpdate(&menu);
    EXPECT_EQ(menu.actions().size(), 6);
    EXPECT_EQ(separators(), 1);
    EXPECT_TRUE(menu.actions().at(2)->isSeparator());
}

TEST_F(TemplatesTest, FirstLaunchDialogOffersTheKindsThatFitTheScreen)
{
    write("factory", "1 - Basic", 2, {3000, 3000});
    write("factory", "2 - Extended", 3, {1200, 700});
    write("factory", "3 - Advanced", 4, {1900, 1100});
    auto m = manager();
    m->setAlwaysShowFirstLaunchDialogOnStartupWithType(4);
    VEZITemplateStartupController dialog(*m);
    EXPECT_TRUE(dialog.isTypeEnabled(2));
    EXPECT_TRUE(dialog.isTypeEnabled(3));
    EXPECT_FALSE(dialog.isTypeEnabled(4));
    // The kind asked to be offered again does not fit: the basic kind is selected.
    EXPECT_EQ(dialog.selectedType(), 2);
    screen = QSizeF(1920, 1200);
    dialog.validateTypeMatrix();
    EXPECT_TRUE(dialog.isTypeEnabled(4));
    dialog.setSelectedType(4);
    EXPECT_EQ(dialog.selectedType(), 4);
}

TEST_F(TemplatesTest, FirstLaunchDialogOffersTheModelsLanguagesAndKeepsTheChosenCode)
{
    write("factory", "1 - Basic", 2, {800, 600});
    auto m = manager();
    VEZIUserPreferences prefs;
    prefs.setProjectDefaultLanguageCode(0x6465); // "de"
    VEZITemplateStartupController dialog(*m);
    QComboBox* languages = dialog.languagePopup();
    ASSERT_NE(languages, nullptr);
    EXPECT_GT(languages->count(), 100) << "every language a disc may name";
    EXPECT_EQ(languages->currentData().toUInt(), 0x6465u) << "the preference is selected";
    const int french = languages->findData(QVariant::fromValue(uint32_t(0x6672)));
    ASSERT_GE(french, 0);
    EXPECT_EQ(languages->itemText(french), QStringLiteral("French"));
    languages->setCurrentIndex(french);
    dialog.ok();
    EXPECT_EQ(VEZIUserPreferences().getProjectDefaultLanguageCode(), 0x6672u);
}

TEST_F(TemplatesTest, ACacheEntryWhoseNameLeadsOutOfItsFolderIsNotListed)
{
    auto m = manager();
    const QVariantMap entry{{"Name", "../../outside"}, {"Type", 1}};
    const QVariantMap cache{{"Category Dictionary",
                             QVariantMap{{"User", QVariantMap{{"Name", "User"}, {"Cache List", QVariantList{entry}}}}}},
                            {"Version", 1.0},
                            {"Timestamp", QDateTime::currentDateTimeUtc().addSecs(3600)}};
    ASSERT_TRUE(Platform::writePropertyListFile(cache, m->templateCachePath(), Platform::PropertyListFormat::XML));
    auto next = manager();
    EXPECT_TRUE(next->workspaceTemplates().empty());
    auto t = VEZIWorkspaceTemplate::fromCache(entry, 0);
    EXPECT_TRUE(next->pathForTemplate(*t).isEmpty());
    EXPECT_FALSE(next->saveTemplate(*t));
}

// The first-launch dialog's picture shape: 4:3 until chosen; 16:9 makes new menus, tracks and
// slideshows of a DVD 16:9 letterbox (display mode 2), and the next dialog shows the choice.
TEST_F(TemplatesTest, FirstLaunchDialogOffersTheWidescreenShape)
{
    write("factory", "1 - Basic", 2, {800, 600});
    auto m = manager();
    {
        VEZITemplateStartupController dialog(*m);
        ASSERT_NE(dialog.pictureShapeMatrix(), nullptr);
        EXPECT_EQ(dialog.pictureShapeMatrix()->checkedId(), 0);
        dialog.pictureShapeMatrix()->button(1)->click();
        dialog.ok();
    }
    EXPECT_EQ(VEZIUserPreferences().getDefaultDisplayModeForStandardVersion(1), 2);
    VEZITemplateStartupController again(*m);
    EXPECT_EQ(again.pictureShapeMatrix()->checkedId(), 1);
    again.pictureShapeMatrix()->button(0)->click();
    again.ok();
    EXPECT_EQ(VEZIUserPreferences().getDefaultDisplayModeForStandardVersion(1), 0);
}
