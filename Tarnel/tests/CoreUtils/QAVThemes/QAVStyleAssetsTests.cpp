// The references of menu and layout styles when a theme moves: the files they use (embedded button,
// drop-zone and transition styles included), a self-contained save that copies each file once and
// rewrites the paths, and names and texts translated through the bundle's "Label" table.
#include "QAVThemeFixtures.h"

#include "DataObjects/DVDStyledTextProperty.h"
#include "Runtime/PropertyList.h"

#include <QDirIterator>

#include <gtest/gtest.h>

using namespace QAVThemeFixtures;

namespace {

QVariantMap pathValue(const QString& path)
{
    return {{"Path", path}};
}

QVariantMap buttonStyleWithAsset(const QString& path)
{
    return {{"ButtonZoneStyle_Asset", pathValue(path)}};
}

// A layout style and a menu style that use the files a (twice), b, c, d and e, "notset" and a
// colour transition.
QVariantMap stylesUsing(const QString& a, const QString& b, const QString& c, const QString& d, const QString& e)
{
    const QVariantMap layout{
        {"LayoutStyle_ButtonPlacement",
         QVariantMap{{"LayoutStyle_ButtonPlacement",
                      QVariantList{QVariantMap{{"Name", "Play"}, {"ButtonStyle", buttonStyleWithAsset(a)}},
                                   QVariantMap{{"Name", "Scenes"}, {"ButtonStyle", buttonStyleWithAsset("notset")}}}}}},
        {"LayoutStyle_ButtonAssets",
         QVariantMap{{"LayoutStyle_ButtonAssets",
                      QVariantList{QVariantMap{{"Name", "Play"}, {"LayoutStyle_ButtonAssets", buttonStyleWithAsset(b)}}}}}},
        {"LayoutStyle_Transition",
         QVariantMap{{"LayoutStyle_Transition",
                      QVariantList{QVariantMap{{"TransitionStyle_VideoAsset", pathValue(c)}},
                                   QVariantMap{{"TransitionStyle_VideoAsset", pathValue("transAssetColor")}}}}}}};
    const QVariantMap menu{
        {"MenuStyle_BackgroundAsset", pathValue(a)},
        {"MenuStyle_MultipleAudioAsset", QVariantMap{{"Data", QVariantList{d, "notset"}}}},
        {"MenuStyle_DropZones",
         QVariantMap{{"MenuStyle_DropZones",
                      QVariantList{QVariantMap{{"Name", "Zone"}, {"Style", buttonStyleWithAsset(e)}}}}}}};
    return {{"StyleName_Layout", layout}, {"StyleName_Menu", menu}};
}

} // namespace

TEST(QAVStyleAssets, EmbeddedStylesAndListsAreCollectedWithoutNotSet)
{
    const QAVThemePtr theme =
        QAVTheme::createTempQAVThemeWithDictionary(description("T", stylesUsing("/m/a.mov", "/m/b.png", "/m/c.mov",
                                                                                "/m/d.aiff", "/m/e.png")));
    EXPECT_EQ(theme->collectAllUsedAssets(),
              (QStringList{"/m/a.mov", "/m/b.png", "/m/c.mov", "/m/d.aiff", "/m/e.png"}));

    // Paths not in the map stay; the report says whether anything changed.
    EXPECT_FALSE(theme->replaceAssets({{"/elsewhere.mov", "/x.mov"}}));
    EXPECT_TRUE(theme->replaceAssets({{"/m/a.mov", "/n/a.mov"}, {"/m/d.aiff", "/n/d.aiff"}, {"/m/e.png", "/n/e.png"},
                                      {"/m/c.mov", "/n/c.mov"}, {"/m/b.png", "/n/b.png"}}));
    EXPECT_EQ(theme->collectAllUsedAssets(),
              (QStringList{"/n/a.mov", "/n/b.png", "/n/c.mov", "/n/d.aiff", "/n/e.png"}));
    // The audio list keeps its order and its "notset" element.
    const QAVStyleSettingPtr audio = theme->getMenuStyle()->findSettingByPersistentName("MenuStyle_MultipleAudioAsset");
    EXPECT_EQ(audio->getSettingDictionaryRep().toMap().value("Data").toList(), (QVariantList{"/n/d.aiff", "notset"}));
}

TEST(QAVStyleAssets, SelfContainedSaveCopiesEveryUsedFileOnceAndRewritesThePaths)
{
    QTemporaryDir dir;
    const QStringList names{"a.mov", "b.png", "c.mov", "d.aiff", "e.png"};
    for (const QString& name : names)
        ASSERT_TRUE(writeThemeFile(dir.filePath("media/" + name), name.toUtf8()));
    const QAVThemePtr theme = QAVTheme::createTempQAVThemeWithDictionary(
        description("Packed", stylesUsing(dir.filePath("media/a.mov"), dir.filePath("media/b.png"),
                                          dir.filePath("media/c.mov"), dir.filePath("media/d.aiff"),
                                          dir.filePath("media/e.png"))));
    ASSERT_TRUE(theme->saveAs(dir.filePath("Packed"), "Packed", QImage(), kQAVThemeLocationShared, true));
    const QString bundle = dir.filePath("Packed.qavtemplate");

    QStringList copies;
    QDirIterator it(bundle + "/Contents/Resources", QDir::Files);
    while (it.hasNext()) {
        const QString file = it.next();
        if (!file.endsWith(".plist"))
            copies << QFileInfo(file).fileName();
    }
    copies.sort();
    EXPECT_EQ(copies, names); // a.mov used twice, copied once; "notset" copied never

    // Every path of the saved description points into the bundle, and each copy holds its file.
    const QAVThemePtr onDisk = QAVTheme::createTempQAVThemeWithDictionary(
        Platform::readPropertyListFile(bundle + "/Contents/Resources/English.lproj/Description.plist")->toMap());
    QStringList expected;
    for (const QString& name : names)
        expected << "Contents/Resources/" + name;
    EXPECT_EQ(onDisk->collectAllUsedAssets(), expected);
    for (const QString& path : theme->collectAllUsedAssets()) {
        ASSERT_TRUE(path.startsWith(bundle + "/Contents/Resources/")) << path.toStdString();
        QFile copy(path);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), QFileInfo(path).fileName().toUtf8());
    }
}

TEST(QAVStyleAssets, LabelTableLocalisesNamesAndTexts)
{
    QTemporaryDir dir;
    const QString bundle = dir.filePath("Labels.qavtemplate");
    const QVariantMap archived{{"Data", DVDStyledText("Play Movie", {{kDVDFontAttribute, QFont("Helvetica", 20)}}).archivedData()}};
    const QVariantMap styles{
        {"StyleName_Layout",
         QVariantMap{{"LayoutStyle_ButtonPlacement",
                      QVariantMap{{"LayoutStyle_ButtonPlacement",
                                   QVariantList{QVariantMap{{"Name", "Play"}}, QVariantMap{{"Name", "Extras"}}}}}},
                     {"LayoutStyle_AutoFillText",
                      QVariantMap{{"LayoutStyle_AutoFillText",
                                   QVariantList{QVariantMap{
                                       {"Name", "Play"},
                                       {"LayoutStyle_AutoFillText",
                                        QVariantMap{{"ButtonTextStyle_AutoFillTextArchived", archived}}}}}}}}}},
        {"StyleName_Menu",
         QVariantMap{{"MenuStyle_TextFields",
                      QVariantMap{{"MenuStyle_TextFields",
                                   QVariantList{QVariantMap{
                                       {"Name", "Title"},
                                       {"Style", QVariantMap{{"ButtonTextStyle_AutoFillText",
                                                              QVariantMap{{"Data", "Main Menu"}}}}}}}}}},
                     {"MenuStyle_DropZones",
                      QVariantMap{{"MenuStyle_DropZones", QVariantList{QVariantMap{{"Name", "Zone"}}}}}}}},
        {"StyleName_Text", QVariantMap{{"ButtonTextStyle_AutoFillText", QVariantMap{{"Data", "Main Menu"}}}}}};
    ASSERT_TRUE(writeBundle(bundle, description("Labels", styles)));
    ASSERT_TRUE(writeThemeFile(bundle + "/Contents/Resources/English.lproj/Label.strings",
                          "\"Play\" = \"Abspielen\";\n\"Play Movie\" = \"Film abspielen\";\n"
                          "\"Main Menu\" = \"Hauptmenü\";\n\"Zone\" = \"Bereich\";\n"));

    QString hint;
    const QAVThemePtr theme = QAVTheme::createQAVThemeFromFile(bundle, "", 3, &hint);
    ASSERT_TRUE(theme);
    const auto list = [&](int32_t type, const QString& key) {
        return theme->getStyleOfType(type)->findSettingByPersistentName(key)->getSettingDictionaryRep().toMap().value(key).toList();
    };
    const QVariantList placement = list(kQAVStyleLayout, "LayoutStyle_ButtonPlacement");
    ASSERT_EQ(placement.size(), 2);
    EXPECT_EQ(placement[0].toMap().value("LocalName"), "Abspielen");
    EXPECT_EQ(placement[0].toMap().value("Name"), "Play"); // names are never overwritten
    EXPECT_EQ(placement[1].toMap().value("LocalName"), "Extras"); // no translation: the name itself

    // The archived styled text becomes the translated plain string.
    const QVariant autoFill = list(kQAVStyleLayout, "LayoutStyle_AutoFillText")[0]
                                  .toMap().value("LayoutStyle_AutoFillText").toMap()
                                  .value("ButtonTextStyle_AutoFillTextArchived").toMap().value("Data");
    EXPECT_EQ(autoFill, QVariant(QString("Film abspielen")));

    const QVariantMap field = list(kQAVStyleMenu, "MenuStyle_TextFields")[0].toMap();
    EXPECT_EQ(field.value("LocalName"), "Title");
    EXPECT_EQ(field.value("Style").toMap().value("ButtonTextStyle_AutoFillText").toMap().value("Data"), "Hauptmenü");
    EXPECT_EQ(list(kQAVStyleMenu, "MenuStyle_DropZones")[0].toMap().value("LocalName"), "Bereich");
    EXPECT_EQ(theme->getTextStyle()
                  ->findSettingByPersistentName("ButtonTextStyle_AutoFillText")
                  ->getTextSettingsIsRTF(true),
              "Hauptmenü");
}

TEST(QAVStyleAssets, ArchivedAutoFillTextIsABinaryPropertyListInsideTheDescription)
{
    if (!haveTool("plistutil"))
        GTEST_SKIP() << "plistutil is not installed";
    QTemporaryDir dir;
    const DVDStyledText text("Play Movie", {{kDVDFontAttribute, QFont("Helvetica", 20)}});
    const QVariantMap styles{
        {"StyleName_Text", QVariantMap{{"ButtonTextStyle_AutoFillTextArchived", QVariantMap{{"Data", text.archivedData()}}}}}};
    const QAVThemePtr theme = QAVTheme::createTempQAVThemeWithDictionary(description("Archived", styles));
    ASSERT_TRUE(theme->saveAs(dir.filePath("Archived"), "Archived", QImage(), kQAVThemeLocationShared, false));

    // The description as plistutil reads it, then the text's bytes as plistutil reads them.
    const QByteArray xml = runTool("plistutil", {"-i", dir.filePath("Archived.qavtemplate/Contents/Resources/English.lproj/Description.plist"),
                                                 "-f", "xml"});
    const QVariantMap read = Platform::propertyListFromData(xml).value_or(QVariant()).toMap();
    const QByteArray bytes = read.value("Styles").toMap().value("StyleName_Text").toMap()
                                 .value("ButtonTextStyle_AutoFillTextArchived").toMap().value("Data").toByteArray();
    ASSERT_TRUE(bytes.startsWith("bplist00"));
    ASSERT_TRUE(writeThemeFile(dir.filePath("text.plist"), bytes));
    const QVariantMap archived =
        Platform::propertyListFromData(runTool("plistutil", {"-i", dir.filePath("text.plist"), "-f", "xml"}))
            .value_or(QVariant())
            .toMap();
    EXPECT_EQ(archived.value("Text"), "Play Movie");
    const QVariantList runs = archived.value("Runs").toList();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].toMap().value("FontName"), "Helvetica");
    EXPECT_EQ(runs[0].toMap().value("Length").toInt(), 10);
}
