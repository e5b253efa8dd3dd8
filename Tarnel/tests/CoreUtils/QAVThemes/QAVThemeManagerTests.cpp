// The theme manager over element folders inside a temporary folder: listing per kind, system,
// location and standard, saving, importing, deleting and the project's own elements.
#include "QAVThemeFixtures.h"

#include "CoreUtils/QAVThemes/QAVThemeManager.h"

#include <gtest/gtest.h>

using namespace QAVThemeFixtures;

namespace {

class RecordingUI : public QAVThemeManagerUI {
public:
    void startProgressDialogNoCancelButton() override { calls << "start"; }
    void setProgressToBarberPole() override { calls << "barber"; }
    void setProgressText1(const QString& text) override { calls << "1:" + text; }
    void setProgressText2(const QString& text) override { calls << "2:" + text; }
    void stopProgressDialog() override { calls << "stop"; }
    void showErrorDialog(const QString& message) override { calls << "error:" + message; }
    QStringList calls;
};

QVariantMap themeDescription(const QString& name, const QString& standard = QString(), const QString& format = "Both")
{
    QVariantMap dictionary = description(name, {{"StyleName_Menu", QVariantMap{{"MenuStyle_FieldFlag", QVariantMap{{"Data", true}}}}}});
    if (!standard.isNull())
        dictionary.insert("DVDStandard", standard);
    dictionary.insert("Format", format);
    return dictionary;
}

QStringList names(const QAVThemeManager& manager, int32_t type, int32_t location, bool ntsc)
{
    QStringList list;
    for (uint32_t i = 0; i < manager.getNumOfThemeStyle(type, location, ntsc); ++i)
        list << manager.getNthOfThemeStyle(type, location, i, ntsc)->getUserName();
    return list;
}

struct ManagerFixture : ::testing::Test {
    ElementFolders folders;
    std::shared_ptr<RecordingUI> ui = std::make_shared<RecordingUI>();
};

} // namespace

TEST(QAVThemeManagerNames, InvalidCharactersAndLength)
{
    EXPECT_EQ(QAVThemeManager::removeInvalideCharacters("A/B.c~d"), "A!B,c-d");
    EXPECT_EQ(QAVThemeManager::removeInvalideCharacters("x:y"), "x!y");
    const QString sixty(60, QLatin1Char('n'));
    EXPECT_EQ(QAVThemeManager::removeInvalideCharacters(sixty), sixty.left(50));
}

TEST_F(ManagerFixture, ListsByKindSystemAndStandard)
{
    const QString themes = folders.machine("Templates");
    ASSERT_TRUE(writeBundle(themes + "/both.qavtemplate", themeDescription("beta")));
    ASSERT_TRUE(writeBundle(themes + "/pal.qavtemplate", themeDescription("Alpha", QString(), "PAL")));
    ASSERT_TRUE(writeBundle(themes + "/hd.qavtemplate", themeDescription("HD", "DVDStandard_HD_only")));
    ASSERT_TRUE(writeBundle(themes + "/sd.qavtemplate", themeDescription("SD", "DVDStandard_SD_only")));
    ASSERT_TRUE(writeBundle(themes + "/any.qavtemplate", themeDescription("Gamma", "DVDStandard_SD_or_HD")));
    ASSERT_TRUE(writeBundle(themes + "/odd.qavtemplate", themeDescription("Odd", "DVDStandard_3D")));
    ASSERT_TRUE(writeBundle(themes + "/skipped.qavstyle", themeDescription("Wrong extension")));
    ASSERT_TRUE(writeThemeFile(themes + "/broken.qavtemplate/Contents/Resources/English.lproj/Description.plist", "junk"));
    ASSERT_TRUE(writeBundle(folders.machine("Styles") + "/zone.QAVSTYLE",
                            description("Zone", {{"StyleName_DropZone", QVariantMap{{"ButtonZoneStyle_Size", 1}}}}, "Style")));

    QAVThemeManager manager(ui);
    EXPECT_EQ(names(manager, kQAVStyleTheme, kQAVThemeLocationAny, true), (QStringList{"beta", "Gamma", "SD"}));
    EXPECT_EQ(names(manager, kQAVStyleTheme, kQAVThemeLocationAny, false), (QStringList{"Alpha", "beta", "Gamma", "SD"}));
    EXPECT_EQ(names(manager, kQAVStyleDropZone, kQAVThemeLocationShared, true), QStringList{"Zone"});
    EXPECT_EQ(manager.getNthOfThemeStyle(kQAVStyleDropZone, kQAVThemeLocationShared, 0, true)->getPersistentName(),
              "USER/zone.QAVSTYLE");
    EXPECT_EQ(manager.getNumOfThemeStyle(kQAVStyleTheme, kQAVThemeLocationStock, true), 0u);
    EXPECT_EQ(manager.getNumOfThemeStyle(99, kQAVThemeLocationAny, true), 0u);
    EXPECT_EQ(manager.getNthOfThemeStyle(kQAVStyleTheme, kQAVThemeLocationAny, 3, true), nullptr);
    EXPECT_EQ(manager.getNthOfThemeStyle(108, 0), nullptr);

    // An HD project shows HD-only themes instead of SD-only ones; the odd standard suits neither
    // and so joins the general lists on every switch.
    EXPECT_TRUE(manager.setProjectPath(QString(), true));
    EXPECT_EQ(names(manager, kQAVStyleTheme, kQAVThemeLocationAny, true), (QStringList{"beta", "Gamma", "HD", "Odd"}));
    EXPECT_TRUE(manager.setProjectPath(QString(), false));
    EXPECT_EQ(names(manager, kQAVStyleTheme, kQAVThemeLocationAny, true), (QStringList{"beta", "Gamma", "Odd", "SD"}));

    // Deleting a theme of both systems takes it out of both lists and off the disk.
    const QAVThemePtr both = manager.getNthOfThemeStyle(kQAVStyleTheme, kQAVThemeLocationAny, 0, true);
    manager.deleteTheme(both);
    EXPECT_FALSE(QFileInfo::exists(themes + "/both.qavtemplate"));
    EXPECT_FALSE(names(manager, kQAVStyleTheme, kQAVThemeLocationAny, true).contains("beta"));
    EXPECT_FALSE(names(manager, kQAVStyleTheme, kQAVThemeLocationAny, false).contains("beta"));
    EXPECT_EQ(manager.getNumOfAllThemeStyle(true), 5u); // with the stock default button style
    EXPECT_TRUE(ui->calls.isEmpty()); // the first load shows no progress
}

TEST_F(ManagerFixture, SavedThemesReadBackEqualAfterReload)
{
    QAVThemeManager manager(ui);
    const QAVThemePtr theme = QAVTheme::createTempQAVThemeWithDictionary(themeDescription("draft"));
    ASSERT_EQ(manager.saveAndAddThemeToThemeManager(theme, "A/B.c~d", QImage(), true, false), QAVThemeManager::kSaveSucceeded);
    const QAVThemePtr second = QAVTheme::createTempQAVThemeWithDictionary(themeDescription("draft"));
    ASSERT_EQ(manager.saveAndAddThemeToThemeManager(second, "A/B.c~d", QImage(), true, false), QAVThemeManager::kSaveSucceeded);
    const QString folder = folders.machine("Templates");
    EXPECT_EQ(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              (QStringList{"A!B,c-d.qavtemplate", "A!B,c-d_0.qavtemplate"}));
    EXPECT_EQ(theme->getUserName(), "A/B.c~d");
    EXPECT_EQ(manager.getNumOfThemeStyle(kQAVStyleTheme, kQAVThemeLocationShared, true), 2u);
    EXPECT_EQ(manager.getThemeWithID(theme->getThemeID(), true), theme);

    const QAVThemePtr style = QAVTheme::createTempQAVThemeWithDictionary(
        description("s", {{"StyleName_Button", QVariantMap{{"ButtonStyle_Invisible", QVariantMap{{"Data", false}}}}}}, "Style"));
    style->associateTheme(theme->getThemeID());
    ASSERT_EQ(manager.saveAndAddThemeToThemeManager(style, "Matching", QImage(), true, false), QAVThemeManager::kSaveSucceeded);
    EXPECT_EQ(manager.getAssociatedStyles(theme, kQAVStyleButton, true), QList<QAVThemePtr>{style});
    EXPECT_TRUE(manager.getAssociatedStyles(second, kQAVStyleButton, true).isEmpty());
    EXPECT_EQ(manager.getAssociatedStyles(theme, kQAVStyleTheme, true).size(), 2);

    const QVariantMap saved = theme->getDictionary();
    const QString id = theme->getThemeID();
    // A new manager reads the same theme from disk.
    QAVThemeManager again(ui);
    const QAVThemePtr read = again.getThemeWithID(id, false);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->getDictionary(), saved);
    EXPECT_EQ(read->getLocation(), kQAVThemeLocationShared);
    EXPECT_EQ(read->getPersistentName(), "USER/A!B,c-d.qavtemplate");

    // A reload from disk shows progress and finds the same elements.
    again.reloadThemesFromDisk(true);
    EXPECT_EQ(again.getNumOfAllThemeStyle(true), 4u); // with the stock default button style
    ASSERT_GE(ui->calls.size(), 5);
    EXPECT_EQ(ui->calls.mid(0, 3), (QStringList{"start", "barber", "1:Reloading themes and styles"}));
    EXPECT_TRUE(ui->calls.contains("2:A!B,c-d.qavtemplate"));
    EXPECT_EQ(ui->calls.last(), "stop");
}

TEST_F(ManagerFixture, ProjectElementsAndImports)
{
    QAVThemeManager manager(ui);
    // Without a project, project saves are refused with the error dialog.
    EXPECT_EQ(manager.saveAndAddThemeToThemeManager(QAVTheme::createTempQAVThemeWithDictionary(themeDescription("p")), "p",
                                                    QImage(), false, false),
              QAVThemeManager::kSaveFailed);
    ASSERT_EQ(ui->calls.size(), 1);
    EXPECT_TRUE(ui->calls.first().startsWith("error:"));

    QTemporaryDir project;
    const QString projectThemes = project.path() + "/Contents/Resources/Templates";
    ASSERT_TRUE(writeBundle(projectThemes + "/hd.qavtemplate", themeDescription("Project HD", "DVDStandard_HD_only")));
    ASSERT_TRUE(writeThemeFile(projectThemes + "/notes.txt", "not a bundle"));

    EXPECT_TRUE(manager.setProjectPath(project.path(), false));
    EXPECT_FALSE(manager.setProjectPath(project.path(), false));
    EXPECT_EQ(manager.getNumOfThemeStyle(kQAVStyleTheme, kQAVThemeLocationProject, true), 0u);
    // The HD project re-reads its folder for the new standard.
    EXPECT_TRUE(manager.setProjectPath(project.path(), true));
    EXPECT_EQ(names(manager, kQAVStyleTheme, kQAVThemeLocationProject, true), QStringList{"Project HD"});
    EXPECT_EQ(manager.getNthOfThemeStyle(kQAVStyleTheme, true, false, false, 0, true)->getPersistentName(),
              "PROJECT/hd.qavtemplate");
    EXPECT_TRUE(QFileInfo(project.path() + "/Contents/Resources/Styles").isDir());

    // Import into the shared folder and into the project; project elements come first.
    QTemporaryDir outside;
    ASSERT_TRUE(writeBundle(outside.filePath("In.qavtemplate"), themeDescription("Imported")));
    ASSERT_TRUE(writeThemeFile(outside.filePath("secret"), "secret"));
    ASSERT_TRUE(QFile::link(outside.filePath("secret"), outside.filePath("In.qavtemplate/Contents/Resources/link")));
    EXPECT_EQ(manager.importThemeToThemeManager(outside.filePath("In.qavtemplate"), true), QAVThemeManager::kSaveSucceeded);
    EXPECT_EQ(manager.importThemeToThemeManager(outside.filePath("In.qavtemplate"), false), QAVThemeManager::kSaveSucceeded);
    EXPECT_TRUE(QFileInfo(folders.machine("Templates") + "/Imported.qavtemplate").isDir());
    EXPECT_FALSE(QFileInfo::exists(folders.machine("Templates") + "/Imported.qavtemplate/Contents/Resources/link"));
    EXPECT_EQ(manager.getNumOfThemeStyle(kQAVStyleTheme, true, true, true, true), 3u);
    EXPECT_EQ(manager.getNthOfThemeStyle(kQAVStyleTheme, true, true, true, 0, true)->getLocation(), kQAVThemeLocationProject);
    EXPECT_EQ(manager.getNthOfThemeStyle(kQAVStyleTheme, true, true, true, 2, true)->getPersistentName(),
              "USER/Imported.qavtemplate");
    EXPECT_EQ(manager.importThemeToThemeManager(outside.filePath("None.qavtemplate"), true), QAVThemeManager::kSaveFailed);

    manager.clearProjectPath();
    EXPECT_EQ(manager.getNumOfThemeStyle(kQAVStyleTheme, kQAVThemeLocationProject, true), 0u);
    EXPECT_TRUE(manager.projectPath().isNull());
}

TEST_F(ManagerFixture, DefaultButtonStyleFromTheStockResources)
{
    QAVThemeManager manager(ui);
    for (const bool ntsc : {true, false}) {
        const QAVThemePtr style = manager.getDefaultButtonStyle(ntsc);
        ASSERT_TRUE(style) << ntsc;
        EXPECT_EQ(style->getStyleType(), kQAVStyleButton);
        EXPECT_EQ(style->getPersistentName(), "STOCK/DefaultButtonStyle.qavstyle");
        EXPECT_EQ(style->getLocation(), kQAVThemeLocationStock);
        EXPECT_TRUE(style->getButtonStyle()->findSettingByPersistentName("ButtonTextStyle_Font"));
    }
    EXPECT_EQ(manager.getNumOfThemeStyle(kQAVStyleButton, kQAVThemeLocationStock, true), 1u);

    // A stock styles folder with its own default wins over the resources.
    const QString stock = folders.home.filePath("stock");
    ASSERT_TRUE(writeBundle(stock + "/Styles/DefaultButtonStyle.qavstyle",
                            description("Own default", {{"StyleName_Button", QVariantMap{{"ButtonStyle_Invisible", 1}}}}, "Style")));
    ASSERT_TRUE(writeThemeFile(folders.machine("") + "/InstalledContent.plist",
                          "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Pack</key><dict>"
                          "<key>ContentTimeStamp</key><integer>1</integer><key>ContentURL</key><string>" +
                              stock.toUtf8() + "</string></dict></dict></plist>"));
    QAVThemeManager withStock(ui);
    ASSERT_TRUE(withStock.getDefaultButtonStyle(true));
    EXPECT_EQ(withStock.getDefaultButtonStyle(true)->getUserName(), "Own default");
}
