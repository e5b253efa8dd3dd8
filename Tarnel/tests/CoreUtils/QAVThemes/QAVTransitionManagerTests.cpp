// The transition library: movie-with-matte folders made with ffmpeg, definition files and bundles,
// the order of folders, and what a definition may not ask for.
#include "QAVThemeFixtures.h"

#include "CoreUtils/QAVThemes/QAVTransitionManager.h"
#include "DVDUtils/EncodingBridge/EncodingFixtures.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "Runtime/PropertyList.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace QAVThemeFixtures;
using Errors = DVDErrorContext::ConvenienceClassCovers;

namespace {

struct Chapter {
    int startMs, endMs;
    const char* title;
};

// A small movie of the given rate and length with chapters as markers.
bool makeMovie(const QString& path, const QString& rate, double seconds, const QList<Chapter>& chapters)
{
    QStringList arguments = EncodingFixtures::lavfi(
        QStringLiteral("testsrc=s=64x48:r=%1:d=%2").arg(rate).arg(seconds));
    if (!chapters.isEmpty()) {
        QByteArray meta = ";FFMETADATA1\n";
        for (const Chapter& c : chapters)
            meta += QStringLiteral("[CHAPTER]\nTIMEBASE=1/1000\nSTART=%1\nEND=%2\ntitle=%3\n")
                        .arg(c.startMs).arg(c.endMs).arg(QLatin1String(c.title)).toUtf8();
        const QString metaPath = path + ".txt";
        if (!writeThemeFile(metaPath, meta))
            return false;
        arguments << "-i" << metaPath << "-map_metadata" << "1" << "-map_chapters" << "1";
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    arguments << "-c:v" << "libx264" << path;
    const bool made = EncodingFixtures::ffmpeg(arguments);
    QFile::remove(path + ".txt");
    return made;
}

bool makeStill(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return EncodingFixtures::ffmpeg(EncodingFixtures::lavfi("color=c=white:s=64x48:d=0.1") +
                                    QStringList{"-frames:v", "1", path});
}

QVariantMap durations(const QVariantMap& info)
{
    return info.value("Duration").toMap();
}

} // namespace

class QAVMovieMatteTransitions : public EncodingFixtures::FixtureSuite<QAVMovieMatteTransitions> {
public:
    static bool makeFixtures()
    {
        const QString root = folder();
        return makeMovie(root + "/Swirl/Swirl.mov", "25", 1.5,
                         {{375, 900, "Start"}, {900, 1500, "transitionswitchpoint"}}) &&
               makeStill(root + "/Swirl/Swirl-matte.tif") &&
               makeMovie(root + "/Swirl/Swirl-backgroundmatte.mov", "25", 1.5, {}) &&
               makeMovie(root + "/Start/start.mkv", "24", 4, {{1000, 4000, "Start"}}) &&
               makeMovie(root + "/Back/Back-backgroundmatte.mov", "30000/1001", 2, {}) &&
               makeMovie(root + "/Fifty/Fifty.mp4", "50", 1, {}) && makeStill(root + "/Matte/Matte-matte.tif") &&
               writeThemeFile(root + "/notes.txt", "a plain file") && writeThemeFile(dir->filePath("outside.mov"), "x") &&
               QDir().mkpath(root + "/Sneaky") && QFile::link(dir->filePath("outside.mov"), root + "/Sneaky/Sneaky.mov");
    }
    static QString folder() { return dir->filePath("Transitions"); }
};

TEST_F(QAVMovieMatteTransitions, TimingMarkersAndSystemFromTheMovie)
{
    // The chapters really are in the fixture, as another reader sees them.
    const QJsonArray chapters = EncodingFixtures::probe(folder() + "/Swirl/Swirl.mov").value("chapters").toArray();
    ASSERT_EQ(chapters.size(), 2);
    EXPECT_EQ(chapters[1].toObject().value("tags").toObject().value("title").toString(), "transitionswitchpoint");
    EXPECT_EQ(chapters[1].toObject().value("start_time").toString(), "0.900000");
    // A movie-file chapter list always starts at 0; the other container keeps the marker at 1 s.
    const QJsonArray start = EncodingFixtures::probe(folder() + "/Start/start.mkv").value("chapters").toArray();
    ASSERT_EQ(start.size(), 1);
    EXPECT_EQ(start[0].toObject().value("start_time").toString(), "1.000000");

    Errors::clear();
    const QAVTransitionManager library(QStringList{folder()});
    struct Case {
        const char* key;
        double min, max, length, switchPoint;
        const char* system;
    } cases[] = {
        {"Swirl", 1, 3, 1.5, 0.6, "PAL"},
        {"Start", 2, 8, 4, 0.25, "NTSC"},  // 24 frames a second
        {"Back", 1, 4, 2, 0.5, "NTSC"},    // 29.97, timing from the background matte
        {"Fifty", 1, 2, 1, 0.5, "PAL"},
    };
    for (const Case& c : cases) {
        const QVariantMap info = library.transitionInfoDictionaryForKey(c.key);
        ASSERT_FALSE(info.isEmpty()) << c.key;
        // Encoders round a length to whole frames (1.5 s at 25 frames a second may become 1.52 s).
        EXPECT_NEAR(durations(info).value("Min").toDouble(), c.min, 0.05) << c.key;
        EXPECT_NEAR(durations(info).value("Max").toDouble(), c.max, 0.1) << c.key;
        EXPECT_NEAR(durations(info).value("Default").toDouble(), c.length, 0.05) << c.key;
        EXPECT_NEAR(info.value("ZephroInfo").toMap().value("TransitionSwitchTime").toDouble(), c.switchPoint, 0.02) << c.key;
        EXPECT_EQ(info.value("TVFormat").toString(), c.system) << c.key;
        EXPECT_EQ(info.value("LocalizedName").toString(), c.key);
        EXPECT_EQ(info.value("ClassName").toString(), "VEZIInspectorTransitionParameterView1");
        EXPECT_TRUE(info.value("ActiveParameters").toList().isEmpty());
    }

    const QVariantMap swirl = library.zephroInfoDictionaryForKey("Swirl");
    EXPECT_EQ(swirl.value("InternalName").toString(), "MotionMatte");
    EXPECT_EQ(swirl.value("TransitionAssetMovie").toString(), "Swirl/Swirl.mov");
    EXPECT_EQ(swirl.value("TransitionAssetMatte").toString(), "Swirl/Swirl-matte.tif");
    EXPECT_EQ(swirl.value("TransitionMatte").toString(), "Swirl/Swirl-backgroundmatte.mov");
    const QVariantMap absolute =
        library.zephroDictionaryWithAbsolutePathsFromDictionary(library.transitionInfoDictionaryForKey("Swirl"));
    EXPECT_EQ(absolute.value("TransitionAssetMovie").toString(), folder() + "/Swirl/Swirl.mov");
    EXPECT_TRUE(QFileInfo(absolute.value("TransitionAssetMatte").toString()).isFile());
    EXPECT_EQ(library.zephroInfoDictionaryForKey("Back").value("TransitionAssetMovie").toString(), "");

    // No loadable movie (a matte alone, a link leading out), a plain file: nothing.
    for (const char* key : {"Matte", "Sneaky", "notes"})
        EXPECT_FALSE(library.hasTransition(key)) << key;
    ASSERT_EQ(Errors::errors().size(), 1);
    EXPECT_TRUE(Errors::errors().first()->message().contains("Sneaky.mov"));
    Errors::clear();
    EXPECT_EQ(library.arrayOfTransitionKeys(false), (QStringList{"Fifty", "Swirl"}));
}

TEST(QAVTransitionManager, DefinitionFilesBundlesAndFolderOrder)
{
    QTemporaryDir dir;
    Errors::clear();
    const QString stock = dir.filePath("stock");
    const QString user = dir.filePath("user");
    const QVariantMap stockDefinitions{
        {"Cube", QVariantMap{{"InternalName", "Cube"}, {"LocalizedName", "cube"}, {"TVFormat", "ntsc"},
                             {"Extra", "kept"},
                             {"ZephroInfo", QVariantMap{{"InternalName", "Cube"}, {"TransitionAssetMovie", "media/cube.mov"},
                                                        {"TransitionMatte", "  "}, {"Angle", 90}}}}},
        {"Push", QVariantMap{{"InternalName", "Push"}, {"LocalizedName", "Push"}, {"TVFormat", "PAL"}}},
        {"Zoom", QVariantMap{{"InternalName", "Zoom"}, {"LocalizedName", "Alpha zoom"}}},
        {"Escape", QVariantMap{{"InternalName", "Escape"}, {"LocalizedName", "Escape"},
                               {"ZephroInfo", QVariantMap{{"TransitionAssetMovie", "../../../etc/passwd"},
                                                          {"TransitionAssetMatte", "/etc/hosts"}}}}}};
    ASSERT_TRUE(QDir().mkpath(stock));
    ASSERT_TRUE(Platform::writePropertyListFile(stockDefinitions, stock + "/Stock.PLIST", Platform::PropertyListFormat::XML));
    ASSERT_TRUE(writeThemeFile(stock + "/damaged.plist", "not a list"));

    const QVariantMap override{{"Push", QVariantMap{{"InternalName", "Push"}, {"LocalizedName", "Push again"},
                                                    {"TVFormat", "PAL"}}}};
    ASSERT_TRUE(QDir().mkpath(user));
    ASSERT_TRUE(Platform::writePropertyListFile(override, user + "/override.plist", Platform::PropertyListFormat::Binary));
    const QString bundle = user + "/Fancy.qavtransition";
    const QVariantMap fancy{{"Fancy", QVariantMap{{"InternalName", "Fancy"}, {"LocalizedName", "FancyName"},
                                                  {"ClassName", "SomeoneElsesView"}, {"NibName", "Other"},
                                                  {"ActiveParameters", QVariantList{QVariantMap{{"LocalizedName", "Speed"}}}},
                                                  {"ZephroInfo", QVariantMap{{"InternalName", "Fancy"},
                                                                             {"TransitionAssetMovie", "Fancy.qavtransition/m.mov"}}}}}};
    ASSERT_TRUE(QDir().mkpath(bundle + "/Contents/Resources/English.lproj"));
    ASSERT_TRUE(Platform::writePropertyListFile(fancy, bundle + "/Contents/Resources/Transition.plist",
                                                Platform::PropertyListFormat::XML));
    ASSERT_TRUE(writeThemeFile(bundle + "/Contents/Resources/English.lproj/Transition.strings",
                          "\"FancyName\" = \"Fancy Localised\";\n\"Speed\" = \"Velocity\";\n"));

    const QAVTransitionManager library(QStringList{stock, user});
    EXPECT_EQ(library.transitionInfoDictionaryForKey("Push").value("LocalizedName").toString(), "Push again");
    EXPECT_EQ(library.arrayOfTransitionKeys(true), (QStringList{"Zoom", "Cube", "Escape", "Fancy"}));
    EXPECT_EQ(library.arrayOfTransitionKeys(false), (QStringList{"Zoom", "Escape", "Fancy", "Push"}));
    EXPECT_EQ(library.transitionInfoDictionaryForKey("Cube").value("Extra").toString(), "kept");

    // Entries of plain definition files have no base folder: their paths stay relative.
    const QVariantMap cube = library.zephroDictionaryWithAbsolutePathsFromDictionary(library.transitionInfoDictionaryForKey("Cube"));
    EXPECT_EQ(cube.value("TransitionAssetMovie").toString(), "media/cube.mov");
    EXPECT_EQ(cube.value("TransitionMatte").toString(), "  ");
    EXPECT_EQ(cube.value("Angle").toInt(), 90);

    // A bundle: localised names (nested ones too), a base folder, and no view from outside the registry.
    const QVariantMap fancyInfo = library.transitionInfoDictionaryForKey("Fancy");
    EXPECT_EQ(fancyInfo.value("LocalizedName").toString(), "Fancy Localised");
    EXPECT_EQ(fancyInfo.value("ActiveParameters").toList().first().toMap().value("LocalizedName").toString(), "Velocity");
    EXPECT_FALSE(fancyInfo.contains("ClassName"));
    EXPECT_FALSE(fancyInfo.contains("NibName"));
    EXPECT_EQ(library.zephroDictionaryWithAbsolutePathsFromDictionary(fancyInfo).value("TransitionAssetMovie").toString(),
              user + "/Fancy.qavtransition/m.mov");
    QVariantMap absoluteInfo = fancyInfo;
    absoluteInfo.insert("ZephroInfo", QVariantMap{{"TransitionAssetMovie", "/already/absolute.mov"}});
    EXPECT_EQ(library.zephroDictionaryWithAbsolutePathsFromDictionary(absoluteInfo).value("TransitionAssetMovie").toString(),
              "/already/absolute.mov");

    // Engine paths that leave the definition's folder are dropped with an error each.
    const QVariantMap escape = library.zephroInfoDictionaryForKey("Escape");
    EXPECT_EQ(escape.value("TransitionAssetMovie").toString(), "");
    EXPECT_EQ(escape.value("TransitionAssetMatte").toString(), "");
    ASSERT_EQ(Errors::errors().size(), 2);
    EXPECT_TRUE(Errors::errors()[0]->message().contains(stock + "/Stock.PLIST"));
    Errors::clear();

    EXPECT_TRUE(library.transitionInfoDictionaryForKey("Nothing").isEmpty());
    EXPECT_TRUE(library.zephroInfoDictionaryForKey("Nothing").isEmpty());
    EXPECT_TRUE(library.zephroInfoDictionaryForKey("Push").isEmpty());
    EXPECT_TRUE(QAVTransitionManager::_isAssetPathKey("TransitionMatte"));
    EXPECT_FALSE(QAVTransitionManager::_isAssetPathKey("TransitionSwitchTime"));
}

TEST(QAVTransitionManager, StockDissolveFromTheResources)
{
    ElementFolders folders;
    const QAVTransitionManager library;
    const QVariantMap dissolve = library.transitionInfoDictionaryForKey("Dissolve");
    ASSERT_FALSE(dissolve.isEmpty());
    EXPECT_EQ(dissolve.value("InternalName").toString(), "Dissolve");
    EXPECT_EQ(durations(dissolve).value("Default").toDouble(), 2.0);
    EXPECT_EQ(library.zephroInfoDictionaryForKey("Dissolve").value("InternalName").toString(), "Crossfade");
    EXPECT_TRUE(library.arrayOfTransitionKeys(true).contains("Dissolve"));
    EXPECT_TRUE(library.arrayOfTransitionKeys(false).contains("Dissolve"));
    EXPECT_EQ(library.localizedNameForKey("Dissolve"), "Dissolve");

    // A user's definition of the same key replaces the stock one.
    const QString userTransitions = folders.user("Transitions");
    ASSERT_TRUE(Platform::writePropertyListFile(
        QVariantMap{{"Dissolve", QVariantMap{{"InternalName", "Dissolve"}, {"LocalizedName", "Mine"}}}},
        userTransitions + "/mine.plist", Platform::PropertyListFormat::XML));
    EXPECT_EQ(QAVTransitionManager().localizedNameForKey("Dissolve"), "Mine");
}

TEST(QAVTransitionManager, StockTransitionsNameTheirEngineDrawings)
{
    ElementFolders folders;
    const QAVTransitionManager library;
    struct Case {
        const char* key;
        const char* internalName;
        const char* flag;
    };
    for (const Case& c : {Case {"Fade Through Black", "Crossfade", "FadeThroughBlack"}, Case {"Wipe", "Wipe", nullptr},
                          Case {"Push", "Move", "Push"}}) {
        const QVariantMap engine = library.zephroInfoDictionaryForKey(c.key);
        EXPECT_EQ(engine.value("InternalName").toString(), c.internalName) << c.key;
        if (c.flag) {
            EXPECT_TRUE(engine.value(c.flag).toBool()) << c.key;
        }
        const QVariantMap duration = durations(library.transitionInfoDictionaryForKey(c.key));
        EXPECT_EQ(duration.value("Min").toDouble(), 0.5) << c.key;
        EXPECT_EQ(duration.value("Max").toDouble(), 10.0) << c.key;
        EXPECT_EQ(duration.value("Default").toDouble(), 2.0) << c.key;
    }
}
