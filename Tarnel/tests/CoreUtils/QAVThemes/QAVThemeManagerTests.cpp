// The theme manager over element folders inside a temporary folder: listing per kind, system,
// location and standard, saving, importing, deleting and the project's own elements.
#include "QAVThemeFixtures.h"
#include "support/RecordingProgressReporter.h"

#include "CoreUtils/QAVThemes/QAVThemeManager.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/OZRContext.h"
#include "DataObjects/adapter/DVDPathInterface.h"
#include "Graphics/LayeredPicture.h"
#include "Runtime/MainThread.h"
#include "Runtime/UserDefaults.h"

#include <QDirIterator>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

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

// The factory themes and styles that come with the program (the default button style among them).
constexpr uint32_t kFactoryElements = 8;
constexpr uint32_t kFactoryThemes = 3;

// The names of the elements in order, the factory ones left out.
QStringList names(const QAVThemeManager& manager, int32_t type, int32_t location, bool ntsc)
{
    QStringList list;
    for (uint32_t i = 0; i < manager.getNumOfThemeStyle(type, location, ntsc); ++i)
        if (const QAVThemePtr element = manager.getNthOfThemeStyle(type, location, i, ntsc);
            element->getLocation() != kQAVThemeLocationStock)
            list << element->getUserName();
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
    EXPECT_EQ(manager.getNumOfThemeStyle(kQAVStyleTheme, kQAVThemeLocationStock, true), kFactoryThemes);
    EXPECT_EQ(manager.getNumOfThemeStyle(99, kQAVThemeLocationAny, true), 0u);
    EXPECT_EQ(manager.getNthOfThemeStyle(kQAVStyleTheme, kQAVThemeLocationAny, 3 + kFactoryThemes, true), nullptr);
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
    EXPECT_EQ(manager.getNumOfAllThemeStyle(true), 4u + kFactoryElements);
    EXPECT_TRUE(ui->calls.isEmpty()); // the first load shows no progress
}

// A theme goes by its name: one swapped for a link (to another of the user's folders) once it was
// listed goes as a link, and what the link leads to keeps its files.
TEST_F(ManagerFixture, DeletingAThemeSwappedForALinkRemovesOnlyTheLink)
{
    const QString themes = folders.machine("Templates");
    ASSERT_TRUE(writeBundle(themes + "/both.qavtemplate", themeDescription("beta")));
    QAVThemeManager manager(ui);
    const QAVThemePtr both = manager.getNthOfThemeStyle(kQAVStyleTheme, kQAVThemeLocationShared, 0, true);
    ASSERT_NE(both, nullptr);
    ASSERT_EQ(both->getUserName(), "beta");

    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath("Documents");
    ASSERT_TRUE(QDir().mkpath(victim + "/Letters"));
    for (const QString& file : {victim + "/thesis.txt", victim + "/Letters/mother.txt"})
        ASSERT_TRUE(writeThemeFile(file, "the user's own"));
    ASSERT_TRUE(QDir().rename(themes + "/both.qavtemplate", elsewhere.filePath("moved.qavtemplate")));
    ASSERT_TRUE(QFile::link(victim, themes + "/both.qavtemplate"));

    manager.deleteTheme(both);
    for (const QString& file : {victim + "/thesis.txt", victim + "/Letters/mother.txt"}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        EXPECT_EQ(f.readAll(), "the user's own");
    }
    EXPECT_FALSE(QFileInfo(themes + "/both.qavtemplate").isSymLink());
    EXPECT_FALSE(QFileInfo::exists(themes + "/both.qavtemplate"));
}

// A saved theme's folder has the mode of a folder made in place: 0777 less the umask.
TEST_F(ManagerFixture, SavedThemeFoldersFollowTheUmask)
{
    for (const mode_t mask : {mode_t(077), mode_t(027), mode_t(002)}) {
        SCOPED_TRACE(mask);
        const mode_t old = ::umask(mask);
        QAVThemeManager manager(ui);
        const QAVThemePtr theme = QAVTheme::createTempQAVThemeWithDictionary(themeDescription("draft"));
        const QString name = QStringLiteral("Mask%1").arg(mask, 0, 8);
        const int32_t saved = manager.saveAndAddThemeToThemeManager(theme, name, QImage(), true, false);
        ::umask(old);
        ASSERT_EQ(saved, QAVThemeManager::kSaveSucceeded);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(folders.machine("Templates") + "/" + name + ".qavtemplate").constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0777 & ~mask);
    }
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
    EXPECT_EQ(manager.getAssociatedStyles(theme, kQAVStyleTheme, true).size(), 2 + int(kFactoryThemes)); // every theme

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
    EXPECT_EQ(again.getNumOfAllThemeStyle(true), 3u + kFactoryElements);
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
    EXPECT_EQ(manager.getNumOfThemeStyle(kQAVStyleTheme, true, true, true, true), 3u + kFactoryThemes);
    EXPECT_EQ(manager.getNthOfThemeStyle(kQAVStyleTheme, true, true, true, 0, true)->getLocation(), kQAVThemeLocationProject);
    EXPECT_EQ(manager.getNthOfThemeStyle(kQAVStyleTheme, true, true, true, 2, true)->getPersistentName(),
              "USER/Imported.qavtemplate");
    EXPECT_EQ(manager.importThemeToThemeManager(outside.filePath("None.qavtemplate"), true), QAVThemeManager::kSaveFailed);

    manager.clearProjectPath();
    EXPECT_EQ(manager.getNumOfThemeStyle(kQAVStyleTheme, kQAVThemeLocationProject, true), 0u);
    EXPECT_TRUE(manager.projectPath().isNull());
}

// A project bundle from someone else whose resources folder is a link elsewhere: the manager makes
// no element folder where the link leads, lists nothing from there and refuses to save there.
TEST_F(ManagerFixture, AProjectWhoseResourcesAreALinkGetsNoFoldersWhereItLeads)
{
    QTemporaryDir project, elsewhere;
    ASSERT_TRUE(QDir().mkpath(project.path() + "/Contents"));
    ASSERT_TRUE(writeBundle(elsewhere.filePath("Templates/there.qavtemplate"), themeDescription("There")));
    ASSERT_TRUE(QFile::link(elsewhere.path(), project.path() + "/Contents/Resources"));

    QAVThemeManager manager(ui);
    EXPECT_TRUE(manager.setProjectPath(project.path(), false));
    EXPECT_FALSE(QFileInfo::exists(elsewhere.filePath("Styles")));
    EXPECT_EQ(manager.getNumOfThemeStyle(kQAVStyleTheme, kQAVThemeLocationProject, true), 0u);
    EXPECT_EQ(manager.saveAndAddThemeToThemeManager(QAVTheme::createTempQAVThemeWithDictionary(themeDescription("p")), "p",
                                                    QImage(), false, false),
              QAVThemeManager::kSaveFailed);
    EXPECT_EQ(QDir(elsewhere.filePath("Templates")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"there.qavtemplate"});
}

// A theme someone else made with a pipe in it: the import copies the theme and leaves the pipe out
// instead of waiting for ever for somebody to write into it.
TEST_F(ManagerFixture, ImportLeavesOutWhatIsNeitherFileNorFolder)
{
    QAVThemeManager manager(ui);
    QTemporaryDir outside;
    ASSERT_TRUE(writeBundle(outside.filePath("Piped.qavtemplate"), themeDescription("Piped")));
    const QString pipe = outside.filePath("Piped.qavtemplate/Contents/Resources/pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_EQ(manager.importThemeToThemeManager(outside.filePath("Piped.qavtemplate"), true), QAVThemeManager::kSaveSucceeded);
    const QString imported = folders.machine("Templates") + "/Piped.qavtemplate";
    EXPECT_TRUE(QFileInfo(imported + "/Contents/Resources").isDir());
    EXPECT_FALSE(QFileInfo::exists(imported + "/Contents/Resources/pipe"));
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
    EXPECT_EQ(manager.getNumOfThemeStyle(kQAVStyleButton, kQAVThemeLocationStock, true), 4u); // with the factory's own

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

// ---- The factory elements ----
// Read as a user with a fresh home reads them: the manager lists the factory themes and styles for
// both television systems; every theme has a background, a button shape and a layout of linked
// buttons that the chapter-index window offers; every media file a theme or style names exists inside
// its bundle; the descriptions are property lists plistutil reads; the core shapes are layered
// pictures with a mask, a shape and a two-level highlight.

namespace {

class QuietThemeUI : public QAVThemeManagerUI {
public:
    void startProgressDialogNoCancelButton() override {}
    void setProgressToBarberPole() override {}
    void setProgressText1(const QString&) override {}
    void setProgressText2(const QString&) override {}
    void stopProgressDialog() override {}
    void showErrorDialog(const QString& message) override { errors << message; }
    QStringList errors;
};

QStringList factoryStockNames(const QAVThemeManager& manager, int32_t type, bool ntsc)
{
    QStringList list;
    for (uint32_t i = 0; i < manager.getNumOfThemeStyle(type, kQAVThemeLocationStock, ntsc); ++i)
        list << manager.getNthOfThemeStyle(type, kQAVThemeLocationStock, i, ntsc)->getUserName();
    return list;
}

// Checks a button shape: four layers over the whole picture, a mask and a shape with something in
// them, a highlight whose pixels are all fully opaque or fully clear.
void expectFactoryShape(const QString& path)
{
    SCOPED_TRACE(path.toStdString());
    QString error;
    const std::unique_ptr<Platform::LayeredPicture> picture = Platform::LayeredPicture::read(path, &error);
    ASSERT_TRUE(picture) << error.toStdString();
    ASSERT_EQ(picture->layers().size(), 4u);
    const QImage& mask = picture->layers()[0].pixels;
    const QImage& shape = picture->layers()[1].pixels;
    const QImage& highlight = picture->layers()[2].pixels;
    ASSERT_EQ(mask.size(), QSize(picture->width(), picture->height()));
    int masked = 0, drawn = 0, lit = 0, between = 0;
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x) {
            masked += qAlpha(mask.pixel(x, y)) > 0;
            drawn += qAlpha(shape.pixel(x, y)) > 0;
            const int a = qAlpha(highlight.pixel(x, y));
            lit += a == 255;
            between += a != 0 && a != 255;
        }
    EXPECT_GT(masked, mask.width() * mask.height() / 10);
    EXPECT_GT(drawn, mask.width() * mask.height() / 10);
    EXPECT_GT(lit, 20);
    EXPECT_EQ(between, 0) << "antialiasing would not reach a subpicture";
}

} // namespace

TEST(FactoryElements, AFreshHomeListsTheFactoryThemesAndStylesForBothSystems)
{
    ElementFolders folders;
    QAVThemeManager manager(std::make_shared<QuietThemeUI>());
    for (const bool ntsc : {true, false}) {
        SCOPED_TRACE(ntsc);
        EXPECT_EQ(factoryStockNames(manager, kQAVStyleTheme, ntsc), (QStringList{"Ember", "Meadow", "Slate"}));
        EXPECT_EQ(factoryStockNames(manager, kQAVStyleButton, ntsc),
                  (QStringList{"Arrow Button", "Default Button", "Oval Button", "Panel Button"}));
        EXPECT_EQ(factoryStockNames(manager, kQAVStyleText, ntsc), QStringList{"Caption Text"});
        // The default of new menus is still the library's own.
        ASSERT_TRUE(manager.getDefaultButtonStyle(ntsc));
        EXPECT_EQ(manager.getDefaultButtonStyle(ntsc)->getUserName(), "Default Button");
    }

    for (uint32_t i = 0; i < manager.getNumOfThemeStyle(kQAVStyleTheme, kQAVThemeLocationStock, true); ++i) {
        const QAVThemePtr theme = manager.getNthOfThemeStyle(kQAVStyleTheme, kQAVThemeLocationStock, i, true);
        SCOPED_TRACE(theme->getUserName().toStdString());
        EXPECT_EQ(manager.getThemeWithID(theme->getThemeID(), true), theme) << "found again by its id";
        EXPECT_EQ(theme->getThemeID().size(), 36);
        ASSERT_TRUE(theme->getMenuStyle());
        ASSERT_TRUE(theme->getButtonStyle());
        ASSERT_TRUE(theme->getTextStyle());
        const auto layout = std::dynamic_pointer_cast<QAVLayoutStyle>(theme->getLayoutStyle());
        ASSERT_TRUE(layout);
        EXPECT_GE(layout->getNumOfNormalButtons(), 2u) << "the chapter-index layout window offers it";
        // A background picture and a shape, each inside the bundle.
        const QStringList media = theme->collectAllUsedAssets();
        EXPECT_TRUE(media.contains(theme->getBundlePath() + "/Contents/Resources/Background.bmp")) << media.join(", ").toStdString();
        EXPECT_TRUE(std::any_of(media.begin(), media.end(), [](const QString& p) { return p.endsWith(".psd"); }));
        for (const QString& path : media) {
            EXPECT_TRUE(path.startsWith(theme->getBundlePath() + "/")) << path.toStdString();
            EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
            if (path.endsWith(".psd"))
                expectFactoryShape(path);
        }
        EXPECT_EQ(QImage(theme->getBundlePath() + "/Contents/Resources/Background.bmp").size(), QSize(720, 480));
    }
    for (uint32_t i = 0; i < manager.getNumOfThemeStyle(kQAVStyleButton, kQAVThemeLocationStock, true); ++i) {
        const QAVThemePtr style = manager.getNthOfThemeStyle(kQAVStyleButton, kQAVThemeLocationStock, i, true);
        for (const QString& path : style->collectAllUsedAssets())
            EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
    }
}

TEST(FactoryElements, DescriptionsAreReadablePropertyListsAndTheCoreShapesParse)
{
    const QString resources = DVDPathInterface::applicationResourcePath(0);
    ASSERT_FALSE(resources.isEmpty());
    int descriptions = 0;
    if (haveTool("plistutil")) {
        for (QDirIterator it(resources, {"*.plist"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QString path = it.next();
            if (!path.contains(".qavtemplate/") && !path.contains(".qavstyle/"))
                continue;
            ++descriptions;
            EXPECT_FALSE(runTool("plistutil", {"-i", path, "-f", "xml"}).isEmpty()) << path.toStdString();
        }
        EXPECT_GE(descriptions, 7 + 3); // seven descriptions and the themes' id files
    }
    const QStringList shapes = QDir(DVDPathInterface::applicationResourcePath(DVDPathInterface::kShapes))
                                   .entryList({"*.psd"}, QDir::Files, QDir::Name);
    EXPECT_EQ(shapes, (QStringList{"Arrow.psd", "Badge.psd", "Oval.psd", "Rounded Panel.psd", "Underline.psd"}));
    for (const QString& shape : shapes)
        expectFactoryShape(DVDPathInterface::applicationResourcePath(DVDPathInterface::kShapes) + "/" + shape);
}

// ---- Moving the element folders in the preferences ----

namespace {

// The user's choice of custom elements folder, put back as it was.
struct ScopedCustomElementsPath {
    static constexpr const char* kKey = "AlternatePathForCustomElements";
    ScopedCustomElementsPath() : before(Platform::UserDefaults::standard().objectForKey(kKey)) {}
    ~ScopedCustomElementsPath()
    {
        if (before.isValid())
            Platform::UserDefaults::standard().setObject(before, kKey);
        else
            Platform::UserDefaults::standard().removeObjectForKey(kKey);
    }
    QVariant before;
};

} // namespace

TEST_F(ManagerFixture, ChangingTheCustomElementsFolderReloadsTheSharedManagerWithProgress)
{
    ScopedCustomElementsPath keep;
    const QString custom = folders.home.filePath("custom");
    ASSERT_TRUE(writeBundle(custom + "/Templates/moved.qavtemplate", themeDescription("Moved Theme")));
    auto progress = std::make_shared<RecordingProgressReporter>();
    OZR::start();
    OZR::theContext()->setProgressReporter(progress);

    QAVThemeManager& shared = QAVThemeManager::getSharedThemeManager();
    VEZIUserPreferences prefs;
    prefs.setAlternatePathForCustomElements(QString());
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_FALSE(names(shared, kQAVStyleTheme, kQAVThemeLocationShared, true).contains("Moved Theme"));
    progress->lines.clear();

    ASSERT_TRUE(prefs.setAlternatePathForCustomElements(custom));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_TRUE(names(shared, kQAVStyleTheme, kQAVThemeLocationShared, true).contains("Moved Theme"));
    EXPECT_TRUE(names(shared, kQAVStyleTheme, kQAVThemeLocationShared, false).contains("Moved Theme"));
    ASSERT_FALSE(progress->lines.isEmpty());
    EXPECT_EQ(progress->lines.mid(0, 3),
              (QStringList{"start without cancel", "barber pole", "text1 Reloading themes and styles"}));
    EXPECT_TRUE(progress->lines.contains("text2 moved.qavtemplate"));
    EXPECT_EQ(progress->lines.last(), "stop");

    // Leaving the folder again drops its theme.
    ASSERT_TRUE(prefs.setAlternatePathForCustomElements(QString()));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_FALSE(names(shared, kQAVStyleTheme, kQAVThemeLocationShared, true).contains("Moved Theme"));
    OZR::stop();
}
