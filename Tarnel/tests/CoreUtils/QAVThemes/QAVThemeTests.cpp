// Theme and style bundles: reading descriptions, writing bundles that outside tools accept, media
// copies, refused paths, and saves that fail without leaving anything changed.
#include "QAVThemeFixtures.h"

#include "ErrorManagement/DVDErrorContext.h"
#include "Runtime/Exception.h"
#include "Runtime/PropertyList.h"
#include "Runtime/SequentialArchive.h"

#include <QDirIterator>
#include <QImage>

#include <gtest/gtest.h>

using namespace QAVThemeFixtures;
using Errors = DVDErrorContext::ConvenienceClassCovers;

namespace {

QVariantMap data(const QVariant& value)
{
    return {{"Data", value}};
}

QVariantMap themePathValue(const QString& path)
{
    return {{"Path", path}};
}

QStringList styleNames(const QAVTheme& theme)
{
    QStringList names;
    for (const QAVStylePtr& style : theme.getStyleEnumerator())
        names << style->getPersistentName();
    return names;
}

// A dictionary read by plistutil from a file we wrote (converted to XML by the tool, then parsed).
QVariant readWithPlistutil(const QString& path)
{
    const QByteArray xml = runTool("plistutil", {"-i", path, "-f", "xml"});
    if (xml.isEmpty())
        return QVariant();
    return Platform::propertyListFromData(xml).value_or(QVariant());
}

QString settingPath(const QAVTheme& theme, int32_t type, const QString& key)
{
    const QAVStylePtr style = theme.getStyleOfType(type);
    const QAVStyleSettingPtr setting = style ? style->findSettingByPersistentName(key) : nullptr;
    return setting ? setting->getSettingDictionaryRep().toMap().value("Path").toString() : QString();
}

} // namespace

TEST(QAVTheme, DescriptionsAreReadLeniently)
{
    const QVariantMap button{{"ButtonStyle_Invisible", data(false)}};
    const QVariantMap zone{{"ButtonZoneStyle_Size", data(1)}};

    const QAVThemePtr untyped = QAVTheme::createTempQAVThemeWithDictionary({{"Styles", QVariantMap{{"Button", button}}}});
    EXPECT_TRUE(untyped->isTheme());
    EXPECT_EQ(untyped->getStyleType(), kQAVStyleTheme);
    EXPECT_FLOAT_EQ(untyped->version(), 0.8f);
    // Short keys give the same styles, named by their persistent names.
    EXPECT_EQ(styleNames(*untyped), QStringList{"StyleName_Button"});

    const QVariantMap styles{{"StyleName_Button", button}, {"StyleName_DropZone", zone}};
    EXPECT_EQ(styleNames(*QAVTheme::createTempQAVThemeWithDictionary({{"Type", "Theme"}, {"Styles", styles}})),
              QStringList{"StyleName_Button"});
    const QAVThemePtr style = QAVTheme::createTempQAVThemeWithDictionary({{"Type", "style"}, {"Styles", styles}});
    EXPECT_FALSE(style->isTheme());
    EXPECT_EQ(styleNames(*style), (QStringList{"StyleName_Button", "StyleName_DropZone"}));
    EXPECT_EQ(style->getStyleType(), kQAVStyleButton);
    EXPECT_EQ(QAVTheme::createTempQAVThemeWithDictionary({{"Type", "Style"}})->getStyleType(), kQAVStyleNone);

    // Resolution: the top level wins over the styles; else the last of button, text, menu, layout.
    const QVariantMap layout{{"MenuStyle_Resolution", "layout"}};
    const QVariantMap menu{{"MenuStyle_Resolution", "menu"}};
    EXPECT_EQ(QAVTheme::createTempQAVThemeWithDictionary({{"Styles", QVariantMap{{"StyleName_Layout", layout}, {"StyleName_Menu", menu}}}})
                  ->getResolution(),
              "layout");
    EXPECT_EQ(QAVTheme::createTempQAVThemeWithDictionary(
                  {{"MenuStyle_Resolution", "top"}, {"Styles", QVariantMap{{"StyleName_Layout", layout}}}})
                  ->getResolution(),
              "top");

    struct FormatCase {
        QVariant format;
        bool ntsc, pal;
        const char* written;
    } formats[] = {{QVariant(), true, true, "Both"},      {"Both", true, true, "Both"}, {"ntsc", true, false, "NTSC"},
                   {"PAL", false, true, "PAL"},           {"SECAM", true, true, "Both"}};
    for (const FormatCase& c : formats) {
        QVariantMap dictionary;
        if (c.format.isValid())
            dictionary.insert("Format", c.format);
        const QAVThemePtr theme = QAVTheme::createTempQAVThemeWithDictionary(dictionary);
        EXPECT_EQ(theme->hasNTSCContent(), c.ntsc) << c.written;
        EXPECT_EQ(theme->hasPALContent(), c.pal) << c.written;
        EXPECT_EQ(theme->getDictionary().value("Format").toString(), c.written);
    }

    // Wrong value types are no errors.
    const QAVThemePtr odd = std::make_shared<QAVTheme>(
        QVariantMap{{"Version", "new"}, {"DVDStandard", 3}, {"ThemeID", 7}}, "USER/odd.qavtemplate", 3);
    EXPECT_FLOAT_EQ(odd->version(), 0.8f);
    EXPECT_TRUE(odd->getDVDStandardCompatibilityString().isNull());
    EXPECT_EQ(odd->getThemeID(), "USER/odd.qavtemplate");
    EXPECT_EQ(QAVTheme::createTempQAVThemeWithDictionary({{"Type", "Style"}, {"ThemeIDList", "x"}})->getAssociatedThemes(),
              QStringList());

    EXPECT_EQ(QAVTheme::dvdStandardFlag(3, "DVDStandard_SD_only"), 1u);
    EXPECT_EQ(QAVTheme::dvdStandardFlag(1, "DVDStandard_HD_only"), 0u);
    EXPECT_EQ(QAVTheme::dvdStandardFlag(3, "DVDStandard_SD_or_HD"), 3u);
    EXPECT_EQ(QAVTheme::dvdStandardFlag(3, "other"), 0u);

    const QAVThemePtr empty = QAVTheme::createTempQAVThemeWithDictionary({});
    EXPECT_EQ(empty->addEmptyStyle(101), nullptr);
    EXPECT_EQ(empty->addEmptyStyle(108), nullptr);
    EXPECT_EQ(empty->getNumOfStyles(), 0u);
    ASSERT_TRUE(empty->addEmptyStyle(kQAVStyleGuide));
    EXPECT_EQ(empty->getGuideStyle()->getType(), kQAVStyleGuide);
}

TEST(QAVTheme, SavedBundlesReadBackAndPassOutsideTools)
{
    if (!haveTool("plistutil") || !haveTool("xxd") || !haveTool("file"))
        GTEST_SKIP() << "plistutil, xxd or file missing";
    QTemporaryDir dir;
    const QVariantMap styles{
        {"StyleName_Button", QVariantMap{{"ButtonStyle_Invisible", data(false)}, {"MenuStyle_Resolution", "720x480"}}},
        {"StyleName_Menu", QVariantMap{{"MenuStyle_FieldFlag", data(true)}, {"DVDStandard", "DVDStandard_SD_only"}}},
        {"StyleName_Text", QVariantMap{{"ButtonTextStyle_Font", data(QVariantMap{{"Name", "Sans"}, {"Size", 20.0}})}}}};
    QVariantMap themeDescription = description("Blue Theme", styles);
    themeDescription.insert("DVDStandard", "DVDStandard_SD_only");
    themeDescription.insert("Format", "NTSC");
    const QAVThemePtr theme = QAVTheme::createTempQAVThemeWithDictionary(themeDescription);
    QImage thumbnail(32, 24, QImage::Format_RGB32);
    thumbnail.fill(Qt::blue);

    ASSERT_TRUE(theme->saveAs(dir.filePath("Blue"), "Blue Theme", thumbnail, kQAVThemeLocationShared, false));
    const QString bundle = dir.filePath("Blue.qavtemplate");
    EXPECT_EQ(theme->getBundlePath(), bundle);
    EXPECT_EQ(theme->getLocation(), kQAVThemeLocationShared);
    EXPECT_EQ(theme->getThemeID().size(), 36);

    EXPECT_EQ(runTool("xxd", {"-p", bundle + "/Contents/PkgInfo"}).trimmed(), "7161765471617658"); // qavTqavX
    EXPECT_EQ(QFileInfo(bundle + "/Contents/PkgInfo").size(), 8);
    const QString descriptionPath = bundle + "/Contents/Resources/English.lproj/Description.plist";
    EXPECT_TRUE(QFile(descriptionPath).open(QIODevice::ReadOnly) && QFile(descriptionPath).size() > 8);
    {
        QFile file(descriptionPath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.read(6), "bplist"); // written binary
    }
    const QVariantMap written = readWithPlistutil(descriptionPath).toMap();
    EXPECT_EQ(written.value("Name").toString(), "Blue Theme");
    EXPECT_EQ(written.value("Type").toString(), "Theme");
    EXPECT_EQ(written.value("Styles").toMap().keys(), (QStringList{"StyleName_Button", "StyleName_Menu", "StyleName_Text"}));
    EXPECT_DOUBLE_EQ(written.value("Version").toDouble(), 0.8);
    EXPECT_EQ(written.value("MenuStyle_Resolution").toString(), "720x480");
    EXPECT_EQ(written.value("DVDStandard").toString(), "DVDStandard_SD_only");
    EXPECT_EQ(written.value("ThemeID").toString(), theme->getThemeID());
    EXPECT_EQ(written.value("Format").toString(), "NTSC");
    EXPECT_EQ(readWithPlistutil(bundle + "/Contents/Resources/themeInfo.plist").toMap(),
              (QVariantMap{{"ThemeID", theme->getThemeID()}}));
    EXPECT_TRUE(runTool("file", {"-b", bundle + "/Contents/Resources/thumbnail.tif"}).startsWith("TIFF image data"));
    EXPECT_EQ(theme->getThumbnail().size(), QSize(32, 24));

    const QAVThemePtr read = QAVTheme::createQAVThemeFromFile(bundle, "USER/Blue.qavtemplate", kQAVThemeLocationShared, nullptr);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->getDictionary(), theme->getDictionary());
    EXPECT_EQ(read->getThemeID(), theme->getThemeID());
    EXPECT_EQ(read->getThumbnail().pixel(0, 0), qRgb(0, 0, 255));

    // A single style keeps its associations in Connections.plist; the description's list is not read.
    const QAVThemePtr style = QAVTheme::createTempQAVThemeWithDictionary(
        description("Round", {{"StyleName_Button", QVariantMap{{"ButtonStyle_AutoAction", data(true)}}}}, "Style"));
    style->associateTheme(theme->getThemeID());
    style->associateTheme(theme->getThemeID());
    style->associateTheme("OTHER");
    style->removeThemeAssociation("OTHER");
    ASSERT_TRUE(style->saveAs(dir.filePath("Round.qavstyle"), "Round", QImage(), kQAVThemeLocationShared, false));
    const QString styleBundle = dir.filePath("Round.qavstyle");
    EXPECT_EQ(runTool("xxd", {"-p", styleBundle + "/Contents/PkgInfo"}).trimmed(), "7161765371617658"); // qavSqavX
    EXPECT_EQ(readWithPlistutil(styleBundle + "/Contents/Resources/Connections.plist").toStringList(),
              QStringList{theme->getThemeID()});
    const QVariantMap styleWritten = readWithPlistutil(styleBundle + "/Contents/Resources/English.lproj/Description.plist").toMap();
    EXPECT_EQ(styleWritten.value("Type").toString(), "Style");
    EXPECT_EQ(styleWritten.value("ThemeID").toStringList(), QStringList{theme->getThemeID()});
    EXPECT_FALSE(QFile::exists(styleBundle + "/Contents/Resources/thumbnail.tif"));

    const QAVThemePtr styleRead = QAVTheme::createQAVThemeFromFile(styleBundle, "USER/Round.qavstyle", 3, nullptr);
    ASSERT_TRUE(styleRead);
    EXPECT_EQ(styleRead->getDictionary(), style->getDictionary());
    EXPECT_TRUE(styleRead->isAssociatedWithThemeID(theme->getThemeID()));
    EXPECT_TRUE(styleRead->getThemeID().isNull());

    // Ids belong to themes and associations to styles; the wrong kind changes nothing.
    theme->associateTheme("X");
    EXPECT_FALSE(theme->isAssociatedWithThemeID("X"));
    EXPECT_FALSE(theme->saveThemeAssociations());
    EXPECT_FALSE(style->saveThemeId());
}

TEST(QAVTheme, ArchiveCarriesNameBundleLocationAndDescription)
{
    QAVTheme::registerArchiveClass();
    const QVariantMap styles{
        {"StyleName_Button", QVariantMap{{"ButtonStyle_Invisible", data(false)}, {"MenuStyle_Resolution", "720x576"}}},
        {"StyleName_Text", QVariantMap{{"ButtonTextStyle_Font", data(QVariantMap{{"Name", "Sans"}, {"Size", 20.0}})}}}};
    QVariantMap themeDescription = description("Archived", styles);
    themeDescription.insert("Format", "PAL");
    QAVTheme theme(themeDescription, "USER/Archived.qavtemplate", kQAVThemeLocationShared);

    const QByteArray bytes = Platform::SequentialArchiver::archivedDataWithRootObject(&theme);
    const auto read = std::dynamic_pointer_cast<QAVTheme>(Platform::SequentialUnarchiver::unarchiveObjectWithData(bytes));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->getPersistentName(), "USER/Archived.qavtemplate");
    EXPECT_EQ(read->getLocation(), kQAVThemeLocationShared);
    EXPECT_EQ(read->getBundlePath(), theme.getBundlePath());
    EXPECT_EQ(read->getDictionary(), theme.getDictionary());
    EXPECT_FALSE(read->hasNTSCContent());

    // A description that is no property list is a damaged archive, not an empty theme.
    Platform::SequentialArchiver coder;
    coder.encodeString("USER/Broken.qavtemplate");
    coder.encodeString(QString());
    coder.encodeUnsignedInt(3);
    coder.encodeBytes("not a property list");
    Platform::SequentialUnarchiver decoder(coder.archiverData());
    EXPECT_THROW(QAVTheme::initWithCoder(decoder), Platform::Exception);
}

TEST(QAVTheme, SavePathsAndLocations)
{
    QTemporaryDir dir;
    struct Case {
        const char* requested;
        const char* made;
    } cases[] = {{"Plain", "Plain.qavtemplate"},
                 {"Given.qavtemplate", "Given.qavtemplate"},
                 {"Caps.QAVTEMPLATE", "Caps.QAVTEMPLATE.qavtemplate"}};
    for (const Case& c : cases) {
        const QAVThemePtr theme = QAVTheme::createTempQAVThemeWithDictionary(description("T", {}));
        ASSERT_TRUE(theme->saveAs(dir.filePath(c.requested), "T", QImage(), kQAVThemeLocationShared, false)) << c.requested;
        EXPECT_TRUE(QFileInfo(dir.filePath(c.made)).isDir()) << c.made;
        // Saved objects are no longer temporary and cannot be saved again.
        EXPECT_FALSE(theme->saveAs(dir.filePath("Again"), "T", QImage(), kQAVThemeLocationShared, false));
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("Again.qavtemplate")));
    }

    // An existing folder is neither replaced nor removed.
    QDir().mkpath(dir.filePath("Taken.qavtemplate/keep"));
    const QAVThemePtr theme = QAVTheme::createTempQAVThemeWithDictionary(description("T", {}));
    EXPECT_FALSE(theme->saveAs(dir.filePath("Taken"), "New Name", QImage(), kQAVThemeLocationShared, false));
    EXPECT_TRUE(QFileInfo(dir.filePath("Taken.qavtemplate/keep")).isDir());
    EXPECT_EQ(theme->getUserName(), "T");
    EXPECT_EQ(theme->getLocation(), kQAVThemeLocationTemporary);

    // Deleting returns the object to a temporary one.
    const QAVThemePtr saved = QAVTheme::createTempQAVThemeWithDictionary(description("D", {}));
    ASSERT_TRUE(saved->saveAs(dir.filePath("D"), "D", QImage(), kQAVThemeLocationShared, false));
    saved->deleteFromDisk();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("D.qavtemplate")));
    EXPECT_TRUE(saved->getBundlePath().isEmpty());
    EXPECT_EQ(saved->getLocation(), kQAVThemeLocationTemporary);
}

TEST(QAVTheme, SelfContainedSaveCopiesMediaUnderFreeNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeThemeFile(dir.filePath("one/a.jpg"), "first"));
    ASSERT_TRUE(writeThemeFile(dir.filePath("two/a.jpg"), "second"));
    ASSERT_TRUE(writeThemeFile(dir.filePath("one/b"), "plain"));
    ASSERT_TRUE(writeThemeFile(dir.filePath("two/b"), "plain too"));
    const QVariantMap styles{
        {"StyleName_Button", QVariantMap{{"ButtonZoneStyle_Asset", themePathValue(dir.filePath("one/a.jpg"))},
                                         {"ButtonZoneStyle_Shape", QVariantMap{{"ShapeType", "ShapeTypeShape"},
                                                                               {"Path", dir.filePath("one/b")}}}}},
        {"StyleName_Menu", QVariantMap{{"MenuStyle_BackgroundAsset", themePathValue(dir.filePath("two/a.jpg"))},
                                       {"MenuStyle_Overlay", themePathValue(dir.filePath("two/b"))},
                                       {"MenuStyle_AudioAsset", data("notset")},
                                       {"MenuStyle_FieldFlag", data(true)}}}};
    const QAVThemePtr theme = QAVTheme::createTempQAVThemeWithDictionary(description("Media", styles));
    theme->getMenuStyle()->setCheckStateOfSetting(theme->getMenuStyle()->getNumOfSettings() - 1, false);
    ASSERT_TRUE(theme->saveAs(dir.filePath("Media"), "Media", QImage(), kQAVThemeLocationShared, true));
    const QString bundle = dir.filePath("Media.qavtemplate");

    QStringList copies;
    QDirIterator it(bundle + "/Contents/Resources", QDir::Files);
    while (it.hasNext())
        copies << it.next().mid(bundle.size() + 1);
    copies.sort();
    EXPECT_EQ(copies, (QStringList{"Contents/Resources/a.jpg", "Contents/Resources/a0.jpg", "Contents/Resources/b",
                                   "Contents/Resources/b0.", "Contents/Resources/themeInfo.plist"}));

    // The description holds bundle-relative paths, the object absolute ones inside the bundle.
    const QAVThemePtr onDisk = QAVTheme::createTempQAVThemeWithDictionary(
        Platform::readPropertyListFile(bundle + "/Contents/Resources/English.lproj/Description.plist")->toMap());
    const QStringList relative = onDisk->collectAllUsedAssets();
    EXPECT_EQ(relative, (QStringList{"Contents/Resources/a.jpg", "Contents/Resources/a0.jpg", "Contents/Resources/b",
                                     "Contents/Resources/b0."}));
    for (const QString& path : theme->collectAllUsedAssets())
        EXPECT_TRUE(path.startsWith(bundle + "/Contents/Resources/")) << path.toStdString();
    QFile copied(settingPath(*theme, kQAVStyleMenu, "MenuStyle_BackgroundAsset"));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), "second");
    // The unchecked setting did not survive the save.
    EXPECT_EQ(theme->getMenuStyle()->findSettingByPersistentName("MenuStyle_FieldFlag"), nullptr);
    EXPECT_EQ(theme->getMenuStyle()->getCheckState(), 1);

    const QAVThemePtr read = QAVTheme::createQAVThemeFromFile(bundle, "USER/Media.qavtemplate", 3, nullptr);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->collectAllUsedAssets(), theme->collectAllUsedAssets());
}

TEST(QAVTheme, FailedSaveLeavesObjectAndFolderAsTheyWere)
{
    QTemporaryDir dir;
    Errors::clear();
    const QVariantMap styles{
        {"StyleName_Menu", QVariantMap{{"MenuStyle_BackgroundAsset", themePathValue(dir.filePath("gone.jpg"))},
                                       {"MenuStyle_FieldFlag", data(true)}}}};
    const QAVThemePtr theme = QAVTheme::createTempQAVThemeWithDictionary(description("Before", styles));
    theme->getMenuStyle()->setCheckStateOfSetting(1, false);
    QImage thumbnail(8, 8, QImage::Format_RGB32);
    thumbnail.fill(Qt::red);

    EXPECT_FALSE(theme->saveAs(dir.filePath("After"), "After", thumbnail, kQAVThemeLocationShared, true));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(theme->getUserName(), "Before");
    EXPECT_EQ(theme->getLocation(), kQAVThemeLocationTemporary);
    EXPECT_TRUE(theme->getBundlePath().isEmpty());
    EXPECT_TRUE(theme->getThumbnail().isNull());
    EXPECT_EQ(theme->getMenuStyle()->getNumOfSettings(), 2u); // the unchecked setting is still there
    ASSERT_EQ(Errors::errors().size(), 1);
    EXPECT_TRUE(Errors::errors().first()->message().contains(dir.filePath("gone.jpg")));
    Errors::clear();
}

TEST(QAVTheme, PathsLeavingTheBundleAreRefused)
{
    QTemporaryDir dir;
    Errors::clear();
    const QString bundle = dir.filePath("Sly.qavtemplate");
    ASSERT_TRUE(writeThemeFile(dir.filePath("secret.txt"), "secret"));
    ASSERT_TRUE(writeThemeFile(bundle + "/Contents/Resources/ok.jpg", "ok"));
    ASSERT_TRUE(QFile::link(dir.filePath("secret.txt"), bundle + "/Contents/Resources/link.jpg"));
    ASSERT_TRUE(writeThemeFile(dir.filePath("own.jpg"), "own"));
    const QVariantMap styles{
        {"StyleName_Button", QVariantMap{{"ButtonZoneStyle_Asset", themePathValue("Contents/Resources/../../secret.txt")}}},
        {"StyleName_Menu", QVariantMap{{"MenuStyle_BackgroundAsset", themePathValue("Contents/Resources/link.jpg")},
                                       {"MenuStyle_Overlay", themePathValue("Contents/Resources/ok.jpg")},
                                       {"MenuStyle_AudioAsset", data(dir.filePath("own.jpg"))}}}};
    ASSERT_TRUE(writeBundle(bundle, description("Sly", styles)));

    const QAVThemePtr theme = QAVTheme::createQAVThemeFromFile(bundle, "USER/Sly.qavtemplate", 3, nullptr);
    ASSERT_TRUE(theme);
    EXPECT_EQ(settingPath(*theme, kQAVStyleButton, "ButtonZoneStyle_Asset"), "notset");
    EXPECT_EQ(settingPath(*theme, kQAVStyleMenu, "MenuStyle_BackgroundAsset"), "notset");
    EXPECT_EQ(settingPath(*theme, kQAVStyleMenu, "MenuStyle_Overlay"), bundle + "/Contents/Resources/ok.jpg");
    // Absolute paths are the form of bundles saved without their media, and stay as they are.
    EXPECT_TRUE(theme->collectAllUsedAssets().contains(dir.filePath("own.jpg")));
    ASSERT_EQ(Errors::errors().size(), 2);
    for (const DVDErrorPtr& error : Errors::errors())
        EXPECT_TRUE(error->message().contains(bundle)) << error->message().toStdString();
    EXPECT_TRUE(Errors::errors()[0]->message().contains("../../secret.txt") ||
                Errors::errors()[1]->message().contains("../../secret.txt"));

    // Nothing outside is copied by a later self-contained save.
    const QAVThemePtr copy = QAVTheme::createTempQAVThemeWithDictionary(theme->getDictionary());
    ASSERT_TRUE(copy->saveAs(dir.filePath("Copy"), "Copy", QImage(), 3, true));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("Copy.qavtemplate/Contents/Resources/secret.txt")));
    Errors::clear();
}

TEST(QAVTheme, DescriptionSearchHintAndLabels)
{
    QTemporaryDir dir;
    const QString first = dir.filePath("First.qavtemplate");
    ASSERT_TRUE(writeBundle(first, description("First", {})));
    ASSERT_TRUE(writeThemeFile(first + "/Contents/Resources/English.lproj/Label.strings",
                          "\"Theme_Name_Localized\" = \"Erstes\";\n"));
    const QString second = dir.filePath("Second.qavtemplate");
    ASSERT_TRUE(QDir().mkpath(second + "/Contents/Resources"));
    ASSERT_TRUE(Platform::writePropertyListFile(description("Second", {}), second + "/Contents/Resources/Description.plist",
                                                Platform::PropertyListFormat::Binary));

    // Without a hint object the label table is not used.
    EXPECT_EQ(QAVTheme::createQAVThemeFromFile(first, "", 3, nullptr)->getUserName(), "First");
    QString hint;
    EXPECT_EQ(QAVTheme::createQAVThemeFromFile(first, "", 3, &hint)->getUserName(), "Erstes");
    EXPECT_EQ(hint, "/Contents/Resources/English.lproj/");
    EXPECT_EQ(QAVTheme::createQAVThemeFromFile(second, "", 3, &hint)->getUserName(), "Second");
    EXPECT_EQ(hint, "/Contents/Resources/");

    const QString damaged = dir.filePath("Damaged.qavtemplate");
    ASSERT_TRUE(writeThemeFile(damaged + "/Contents/Resources/English.lproj/Description.plist", "bplist00 broken"));
    EXPECT_EQ(QAVTheme::createQAVThemeFromFile(damaged, "", 3, nullptr), nullptr);
    ASSERT_TRUE(QDir().mkpath(dir.filePath("Empty.qavtemplate/Contents")));
    EXPECT_EQ(QAVTheme::createQAVThemeFromFile(dir.filePath("Empty.qavtemplate"), "", 3, nullptr), nullptr);
    EXPECT_EQ(QAVTheme::createQAVThemeFromFile(dir.filePath("Missing.qavtemplate"), "", 3, nullptr), nullptr);
}
