#include "CoreUtils/VEZIUserPreferences.h"
#include "CoreUtils/VEZIUserPreferencesServices.h"
#include "Runtime/Log.h"
#include "Runtime/MainThread.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {

// Services over temporary folders, with chosen localisations, counting theme reloads.
class TestServices : public VEZIUserPreferencesServices {
public:
    QString home, documents, caches;
    QStringList localizations{QStringLiteral("en")};
    int reloads = 0;
    QStringList preferredLocalizations() const override { return localizations; }
    QString homeFolder() const override { return home; }
    QString documentsFolder() const override { return documents; }
    QString cachesFolder() const override { return caches; }
    void reloadThemesFromDisk(bool withProgress) override { reloads += withProgress ? 1 : 100; }
};

QString str(int32_t v) { return QString::number(v); }
QString str(uint32_t v) { return QString::number(v); }
QString str(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
QString str(float v) { return QString::number(double(v)); }
QString str(const QString& v) { return v.isNull() ? QStringLiteral("<none>") : v; }
QString str(VEZISize v) { return QStringLiteral("%1x%2").arg(double(v.width)).arg(double(v.height)); }
QString str(VEZIPoint v) { return QStringLiteral("(%1,%2)").arg(double(v.x)).arg(double(v.y)); }
QString str(const std::optional<VEZIColor>& c)
{
    if (!c)
        return QStringLiteral("<none>");
    return QStringLiteral("%1,%2,%3,%4").arg(qRound(c->red * 255)).arg(qRound(c->green * 255)).arg(qRound(c->blue * 255)).arg(c->alpha);
}
QString str(const VEZIColor& c) { return str(std::optional<VEZIColor>(c)); }

QByteArray recordBytes(uint32_t word)
{
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i)
        b[i] = char(uint8_t(word >> (8 * i)));
    return b;
}

struct PrefsFixture : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<Platform::UserDefaults> defaults;
    TestServices services;
    std::unique_ptr<VEZIUserPreferences> prefs;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        services.home = dir.filePath(QStringLiteral("home"));
        services.documents = services.home + QStringLiteral("/Documents");
        services.caches = services.home + QStringLiteral("/.cache");
        QDir().mkpath(services.home);
        defaults = std::make_unique<Platform::UserDefaults>(dir.filePath(QStringLiteral("Vantaro.plist")));
        prefs = std::make_unique<VEZIUserPreferences>(*defaults, &services);
    }
    void TearDown() override { Platform::EndOfTurnQueue::instance().drain(); }

    QString scratch() const { return services.caches + QStringLiteral("/Vantaro Files"); }
    QString projects() const { return services.documents + QStringLiteral("/Vantaro Documents"); }
};

// One row per key: its name, what the getter answers without a value, and (when the key is
// written) a value stored under the key and what the getter then reads.
struct KeyRow {
    const char* key;
    std::function<QString(VEZIUserPreferences&)> get;
    QString whenAbsent;
    QVariant stored;    // invalid: the row only checks the fallback
    QString whenStored; // what the getter reads back
    bool fallbackIsStored = false;
};

#define GET(expr) [](VEZIUserPreferences& p) { return str(p.expr); }

} // namespace

TEST_F(PrefsFixture, EveryKeyHasItsNameAndDefault)
{
    const VEZIColor grey = VEZIColor::fromRGB255(230, 230, 230);
    const QByteArray red = VEZIUserPreferences::archivedColor(VEZIColor{1, 0, 0, 1});
    const QString home = services.home;
    const QString userFont = VEZIUserPreferences::userFontName();
    const std::vector<KeyRow> rows = {
        // Menus and colours
        {"DefaultMenuColorMapType", GET(getMenuDefaultColorMapType()), "0", 2, "2"},
        {"DefaultTrackColorMapType", GET(getTrackDefaultColorMapType()), "0", 3, "3"},
        {"MenuDefaultSimpleColorMapModeString", GET(getMenuDefaultSimpleColorMapMode()), "true", false, "false"},
        {"DefaultMenuAutoAssignButtonReading", GET(getMenuAutoAssignButtonReading()), "0", 1, "1"},
        {"DefaultMenuAutoAssignNavigation", GET(getMenuAutoAssignNavigation()), "true", false, "false"},
        {"VEZIMenuMotionDuration", GET(getMenuMotionDuration()), "30", 12, "12"},
        {"VEZIDefaultMenuHardwareRenderer", GET(getUseHardwareRenderer()), "true", false, "false"},
        {"DefaultMenuCanvasBGColor", GET(getMenuDefaultBackgroundColor()), "51,54,59,1", red, "255,0,0,1"},
        {"ShowButtonOutlines", GET(getShowButtonOutlinesFlag()), "true", false, "false"},
        {"ShowRulers", GET(getShowRulersFlag()), "true", false, "false"},
        {"ShowGuides", GET(getShowGuidesFlag()), "true", false, "false"},
        {"CenterRulerOrigin", GET(getCenterRulerOriginFlag()), "false", true, "true"},
        {"RulerUnit", GET(getDefaultRulerUnit()), "Pixels", "Inches", "Inches"},
        {"ShowHelpTags", GET(getShowHelpTagsFlag()), "true", false, "false"},
        {"EnableSnap", GET(getEnableSnapFlag()), "true", false, "false"},
        {"SnapType", GET(getSnapType()), "0", 2, "2"},
        {"GuideColor", GET(getGuideColor()), "238,240,5,1", red, "255,0,0,1"},
        {"DefaultMenuButtonFontName", GET(getMenuButtonDefaultFontName()), userFont, "Serif", "Serif"},
        {"DefaultMenuButtonFontSize", GET(getMenuButtonDefaultFontSize()), "24", "18.5", "18.5"},
        {"DefaultMenuButtonFontColor", GET(getMenuButtonDefaultFontColor()), str(grey), red, "255,0,0,1"},
        {"DefaultMenuButtonTextPosition", GET(getMenuButtonDefaultTextPosition()), "Bottom", "Left", "Left"},
        {"MenuButtonHighlightText", GET(getMenuButtonTextHighlightFlag()), "false", true, "true"},
        {"MenuButtonMotion", GET(getMenuButtonMotionFlag()), "true", false, "false"},
        {"DefaultMenuButtonTextHighlightCode", GET(getMenuButtonTextHighlightCode()), "0", 3, "3"},
        {"DefaultMenuButtonShapeHighlightCode", GET(getMenuButtonShapeHighlightCode()), "0", 2, "2"},
        {"DefaultMenuButtonShapeHighlightSet", GET(getMenuButtonHighlightSet()), "0", 2, "2"},
        {"DefaultMenuButtonWidth", GET(getMenuButtonDefaultSize()), "180x120", 200, "180x120"}, // both sides needed
        {"DefaultMenuButtonHeight", GET(getMenuButtonDefaultSize()), "180x120", 90, "180x120"},
        {"DefaultMenuButtonXOffset", GET(getMenuButtonDefaultTextOffset()), "(0,0)", 7, "(7,0)", true},
        {"DefaultMenuTextFontName", GET(getMenuTextDefaultFontName()), userFont, "Mono", "Mono"},
        {"DefaultMenuTextFontSize", GET(getMenuTextDefaultFontSize()), "24", 30.0, "30"},
        {"DefaultMenuTextColor", GET(getMenuTextDefaultFontColor()), str(grey), red, "255,0,0,1"},
        {"DefaultMenuTextRotation", GET(getMenuTextDefaultRotation()), "0", 0.5, "0.5"},
        {"ShowMenuContentScrollable", GET(getShowMenuContentScrollable()), "false", true, "true"},
        // Project standard and language
        {"DefaultIsNTSC", GET(isNTSC()), "true", false, "false"}, // factory setting: NTSC
        {"DefaultDVDStandardVersion", GET(getDefaultDVDStandardVersion()), "1", 2, "2"},
        {"ProjectResolution", GET(getDefaultProjectResolutionForStandardVersion(2, true)), "DVDResolution1280x720at5994p",
         "DVDResolution1920x1080at2997i", "DVDResolution1920x1080at2997i"},
        {"SDProjectDisplayMode", GET(getDefaultDisplayModeForStandardVersion(1)), "0", 1, "1"},
        {"HDProjectDisplayMode", GET(getDefaultDisplayModeForStandardVersion(2)), "2", 1, "1"},
        {"CoerceAssetsToResolution", GET(getCoerceAssetsToResolutionFlag()), "true", false, "false"},
        {"VEZIProjectDefaultLanguageCodePref", GET(getProjectDefaultLanguageCode()), "25966", 0x6672, "26226", true},
        {"VEZIStreamDefaultLanguageCodePref", GET(getStreamDefaultLanguageCode()), "0", 0x6465, "25701"},
        // Build and output
        {"Add100MBtoGeneralDisc", GET(getAdd100MBToGeneralDisc()), "false", true, "true"},
        {"CompilerDirectory", GET(getCompilerDirectory()), scratch(), "/tmp/c", "/tmp/c"},
        {"SaveTapeFilesDefaultDirectory", GET(getSaveTapeFilesDefaultDirectory()), "<none>", "/tmp/t", "/tmp/t"},
        {"ImageFileDefaultDirectory", GET(getImageFileDefaultDirectory()), "<none>", "/tmp/i", "/tmp/i"},
        {"SeamlessLayerBreak", GET(isSeamlessLayerBreak()), "false", true, "true"},
        {"UseLegacyBurningAPI", GET(useLegacyBurningAPI()), "false", true, "true"},
        {"ShowDVDROMFileLayerbreaksInPulldownButton", GET(showDVDROMFileLayerbreaksInPulldownButton()), "false", true, "true"},
        {"VEZIDumpLayerBreakInfo", GET(dumpLayerBreakInfo()), "false", true, "true"},
        {"EVOFileSizeMultiplier", GET(getEVOFileSizeMultiplier()), "1", 7, "7"},
        {"VEZIRenderFullMenuThumb", GET(getRenderFullMenuThumb()), "false", true, "true"},
        {"FixMarkersOnBuild", GET(getCheckForFixMarkersOnBuild()), "0", 1, "1"},
        // Encoding
        {"EncodingMode", GET(getEncodingMode()), "1", 0, "0"},
        {"EncodingLocation", GET(getEncodingLocationType()), "0", 1, "1"},
        {"EncodingFolder", GET(getEncodingFolder()), scratch(), "/tmp/e", "/tmp/e"},
        {"EncodingBitrate", GET(getEncodingBitrate()), "4000000", 6000000, "6000000"},
        {"EncodingMaxBitrate", GET(getEncodingMaxBitrate()), "7000000", 8000000, "8000000"},
        {"EncodingAspectRatio", GET(getEncodingAspectRatio()), "2", 1, "1"},
        {"EncodingFieldOrder", GET(getEncodingFieldOrder()), "0", 1, "1"},
        {"EncodingTimecode", GET(getEncodingTimecode()), "0", 1, "1"},
        {"EncodingPassVBR", GET(getEncodingPassVBR()), "1", 2, "2"},
        {"EncodingMotionEstimation", GET(getEncodingMotionEstimation()), "1", 0, "0"},
        {"EncodingDropFrame", GET(isEncodingDropFrame()), "false", true, "true"},
        {"TransitionBitrate", GET(getTransitionBitrate()), "5000000", "6000000", "6000000"},
        {"ImageEncodingLocation", GET(getImageEncodingLocationType()), "0", 1, "1"},
        {"ImageEncodingFolder", GET(getImageEncodingFolder()), scratch(), "/tmp/ie", "/tmp/ie"},
        {"MPEGParamFileLocation", GET(getMPEGParamFileLocationType()), "0", 1, "1"},
        {"MPEGParamFileFolder", GET(getMPEGParamFileFolder()), scratch(), "/tmp/p", "/tmp/p"},
        // Folders
        {"AssetImportFolder", GET(getDefaultAssetImportFolder()), home, "~/Movies", home + "/Movies"},
        {"CCFileImportFolder", GET(getDefaultCCFileImportFolder()), home, "~/cc", home + "/cc"},
        {"MarkerFileImportFolder", GET(getDefaultMarkerFileImportFolder()), home, "~/m", home + "/m"},
        {"SubtitleImportFolder", GET(getDefaultSubtitleImportFolder()), home, "~/s", home + "/s"},
        {"ProjectFolder", GET(getDefaultProjectFolder()), projects(), "/srv/p", "/srv/p"},
        {"VideoMediaFolder", GET(getDefaultVideoMediaFolder()), home, "~/v", home + "/v"},
        {"AudioMediaFolder", GET(getDefaultAudioMediaFolder()), home, "~/a", home + "/a"},
        {"StillMediaFolder", GET(getDefaultStillMediaFolder()), home, "~/st", home + "/st"},
        {"DVDScriptFolder", GET(getDefaultDVDScriptFolder()), home, "~/d", home + "/d"},
        {"ItemDescriptionFolder", GET(getDefaultItemDescriptionFolder()), home, "~", home},
        {"AlternatePathForStockElements", GET(getAlternatePathForStockElements()), "<none>", home, home},
        {"AlternatePathForCustomElements", GET(getAlternatePathForCustomElements()), "<none>", home, home},
        // Subtitles
        {"DefaultSubtitleFontName", GET(getSubtitleDefaultFontName()), userFont, "Serif", "Serif"},
        {"DefaultSubtitleFontSize", GET(getSubtitleDefaultFontSize()), "36", 20.0, "20"},
        {"SubtitleLength", GET(getSubtitleDefaultLength()), "5", 0, "0"},
        {"SubtitleFadeIn", GET(getSubtitleDefaultFadeInFrames()), "0", 4, "4", true},
        {"SubtitleFadeOut", GET(getSubtitleDefaultFadeOutFrames()), "0", 6, "6", true},
        {"SubtitleXPosition", GET(getSubtitleDefaultPosition()), "(0,0)", 10, "(10,0)", true},
        {"DefaultSubtitleHorizAlignment", GET(getSubtitleDefaultHorizAlignment()), "2", 0, "0"},
        {"DefaultSubtitleVertAlignment", GET(getSubtitleDefaultVertAlignment()), "2", 1, "1"},
        {"DefaultSubtitleXOffset", GET(getSubtitleDefaultXOffset()), "0", 5, "5"},
        {"DefaultSubtitleYOffset", GET(getSubtitleDefaultYOffset()), "0", -5, "-5"},
        // Markers and tracks
        {"MarkerSnapDirection", GET(getSnapDirection()), "0", 1, "1"},
        {"MarkerAutoName", GET(getMarkerAutoName()), "0", 1, "1"},
        {"MarkerUpdateTimeCodeBasedName", GET(getCheckForUpdateTimeCodeBasedMarkerName()), "0", 1, "1"},
        {"MarkerRootName", GET(getMarkerRootName()), "Chapter", "Scene", "Scene"},
        {"MarkerUniqueName", GET(getCheckForUniqueMarkerName()), "0", 1, "1"},
        {"MarkerAutoAdvancePlayCursor", GET(getCheckForAutoAdvancePlayCursor()), "false", true, "true"},
        {"VEZITrackShouldObeyAssetTimeStampPref", GET(obeyAssetTimeStamp()), "false", true, "true"},
        {"FindMatchingAudio", GET(getFindMatchingAudio()), "true", false, "false"},
        {"VideoThumbnailOffset", GET(getVideoThumbnailOffset()), "4", 1.5, "1.5"},
        // Slideshows and palettes
        {"SlideLength", GET(getSlideLength()), "5", 8, "8"},
        {"SlideShowManualAdvance", GET(getSlideShowManualAdvanceFlag()), "false", true, "true"},
        {"SlideThumbnailSizeSmall", GET(getSlideSmallThumbnailSizeFlag()), "true", false, "false"},
        {"SlideShowBackgroundColor", GET(getSlideShowDefaultBackgroundColor()), "0,0,0,1", red, "255,0,0,1"},
        {"DropTargetPaletteDelay", GET(getDropTargetPaletteDelay()), "250000", 1000, "1000"},
        {"DefaultContentPaletteImageSize", GET(getContentPaletteImageSize()), "0", 1, "1", true},
        {"DefaultSlideshowThumbnailImageSize", GET(getSlideshowThumbnailImageSize()), "0", 1, "1"},
        // Transitions
        {"TransitionDefaultType", GET(getTransitionDefaultType()), "Dissolve", "Cube", "Cube", true},
        {"TransitionDefaultDuration", GET(getTransitionDefaultDuration()), "2", "0.5", "0.5"},
        // Simulator
        {"SimulationResolution", GET(getDefaultSimulationResolution()), "SimulatorResolution_SD", "SimulatorResolution_HD",
         "SimulatorResolution_HD"},
        {"SimulationVideoDevice", GET(getDefaultSimulationVideoDevice()), "<none>", "Screen 2", "Screen 2"},
        {"SimulationAudioDevice", GET(getDefaultSimulationAudioDevice()), "<none>", "HDMI", "HDMI"},
        {"SimulatorRegionCode", GET(getSimulatorRegionCode()), "0", 2, "2"},
        {"SimulatorDisplayMode", GET(getSimulatorDisplayMode()), "0", 1, "1"},
        {"SimulatorExternalDisplayMode", GET(getSimulatorExternalDisplayMode()), "0", 1, "1"},
        {"SimulatorMenuLanguage", GET(getSimulatorMenuLanguage()), "0", 25966, "25966"},
        {"SimulatorAudioLanguage", GET(getSimulatorAudioLanguage()), "0", 25966, "25966"},
        {"SimulatorSubtitleLanguage", GET(getSimulatorSubtitleLanguage()), "0", 25966, "25966"},
        {"SimulatorUseDiskDefaultForMenuLanguage", GET(useSimulatorDiskDefaultForMenuLanguage()), "false", true, "true"},
        {"SimulatorUseDiskDefaultForAudioLanguage", GET(useSimulatorDiskDefaultForAudioLanguage()), "false", true, "true"},
        {"SimulatorUseDiskDefaultForSubtitleLanguage", GET(useSimulatorDiskDefaultForSubtitleLanguage()), "false", true, "true"},
        {"SimulatorDVDWebAccess", GET(getSimulatorEnableDVDWebAccess()), "false", true, "true"},
        // Preview
        {"ShowSingleFieldPreview", GET(getShowSingleFieldPreview()), "false", true, "true"},
        {"ShowActionSafeArea", GET(getShowActionSafeArea()), "false", true, "true"},
        {"ShowTVSafeArea", GET(getShowTVSafeArea()), "false", true, "true"},
        {"DisplayState", GET(getDisplayState()), "0", 2, "2"},
        {"Rendering", GET(getRenderingState()), "1", 0, "0"},
    };
    QSet<QString> seen;
    for (const KeyRow& row : rows) {
        const QString key = QString::fromLatin1(row.key);
        SCOPED_TRACE(row.key);
        EXPECT_FALSE(seen.contains(key));
        seen.insert(key);
        defaults->removeObjectForKey(key);
        EXPECT_EQ(row.get(*prefs), row.whenAbsent);
        EXPECT_EQ(defaults->hasUserValue(key), row.fallbackIsStored);
        if (row.stored.isValid()) {
            defaults->setObject(row.stored, key);
            EXPECT_EQ(row.get(*prefs), row.whenStored);
        }
        defaults->removeObjectForKey(key);
    }
}

TEST_F(PrefsFixture, PalettesAndColourInfosStoreTheirFactoryValues)
{
    const uint32_t factory[16] = {0xE60000, 0x000000, 0x0000E6, 0xE6E6E6, 0xE6B9DB, 0xB6DDE1, 0xB8E6BD, 0xE6E600,
                                  0xE600DA, 0xE67C00, 0x8E00E6, 0x00E684, 0x000080, 0x9B67A7, 0x92AC69, 0x7A2539};
    defaults->setInteger(0x123456, QStringLiteral("DefaultMenuPaletteColor5"));
    uint32_t palette[16] = {};
    prefs->getMenuDefaultColorPalette(palette);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(palette[i], i == 5 ? 0x123456u : factory[i]) << i;
        EXPECT_TRUE(defaults->hasUserValue(QStringLiteral("DefaultMenuPaletteColor%1").arg(i)));
    }
    prefs->getTrackDefaultColorPalette(palette);
    EXPECT_EQ(std::memcmp(palette, factory, sizeof factory), 0);
    palette[15] = 0xABCDEF;
    prefs->setTrackDefaultColorPalette(palette);
    EXPECT_EQ(defaults->integerForKey(QStringLiteral("DefaultTrackPaletteColor15")), 0xABCDEF);

    struct Case {
        const char* root;
        int set; // -1: the normal colour info under the root itself
        uint32_t word;
    } cases[] = {
        {"DefaultMenuNormalColorInfo", -1, 0x00002310},      {"DefaultSubtitleNormalColorInfo", -1, 0xA0FF1331},
        {"DefaultMenuHighlightColorInfo", 0, 0x40F83133},    {"DefaultMenuHighlightColorInfo", 1, 0x40F87177},
        {"DefaultMenuHighlightColorInfo", 2, 0x40F87177},    {"DefaultMenuHighlightColorInfo", 3, 0x40F85155},
        {"DefaultMenuHighlightColorInfo", 4, 0x40F85155},    {"DefaultMenuHighlightColorInfo", 5, 0x40F80100},
        {"DefaultMarkerHighlightColorInfo", 0, 0x40F87177},  {"DefaultMarkerHighlightColorInfo", 1, 0x40F87177},
        {"DefaultMarkerHighlightColorInfo", 2, 0x40F83133},  {"DefaultMarkerHighlightColorInfo", 3, 0x40F85155},
        {"DefaultMarkerHighlightColorInfo", 4, 0x40F85155},  {"DefaultMarkerHighlightColorInfo", 5, 0x40F80100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.root) + std::to_string(c.set));
        uint8_t record[4] = {};
        const QString root = QString::fromLatin1(c.root);
        QString key = root;
        if (c.set < 0) {
            prefs->getDefaultNormalColorInfo(record, root);
        } else {
            prefs->getDefaultHighlightColorInfo(record, c.set, root);
            key += QString::number(c.set);
        }
        EXPECT_EQ(QByteArray(reinterpret_cast<char*>(record), 4), recordBytes(c.word));
        // Stored as the eight-number array: per byte the high nibble, then the low one.
        QVariantList expected;
        for (int i = 0; i < 4; ++i)
            expected << qlonglong((c.word >> (8 * i + 4)) & 0xF) << qlonglong((c.word >> (8 * i)) & 0xF);
        EXPECT_EQ(defaults->objectForKey(key).toList(), expected);
    }

    // The typed accessors use the same keys; a stored array reads back as its record.
    const uint8_t mine[4] = {0x12, 0x34, 0x56, 0x78};
    prefs->setSubtitleDefaultNormalColorInfo(mine);
    EXPECT_EQ(defaults->objectForKey(QStringLiteral("DefaultSubtitleNormalColorInfo")).toList(),
              (QVariantList{1, 2, 3, 4, 5, 6, 7, 8}));
    uint8_t back[4] = {};
    prefs->getSubtitleDefaultNormalColorInfo(back);
    EXPECT_EQ(std::memcmp(back, mine, 4), 0);
    prefs->setMarkerDefaultHighlightColorInfo(mine, 3);
    prefs->getMarkerDefaultHighlightColorInfo(back, 3);
    EXPECT_EQ(std::memcmp(back, mine, 4), 0);
    prefs->getMenuDefaultHighlightColorInfo(back, 3);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(back), 4), recordBytes(0x40F85155));
}

TEST_F(PrefsFixture, HighlightColourSetOutOfRangeAndMissingRecord)
{
    uint8_t record[4] = {9, 9, 9, 9};
    prefs->getDefaultHighlightColorInfo(record, 6, QStringLiteral("DefaultMenuHighlightColorInfo"));
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(record), 4), QByteArray(4, 9));
    EXPECT_FALSE(defaults->hasValue(QStringLiteral("DefaultMenuHighlightColorInfo6")));

    QStringList log;
    Platform::setLogSink([&](const QString& text) { log << text; });
    prefs->getDefaultHighlightColorInfo(nullptr, 0, QStringLiteral("DefaultMenuHighlightColorInfo"));
    prefs->setDefaultHighlightColorInfo(nullptr, 0, QStringLiteral("DefaultMenuHighlightColorInfo"));
    prefs->setSimulatorRegionCode(9);
    Platform::setLogSink({});
    EXPECT_FALSE(defaults->hasValue(QStringLiteral("DefaultMenuHighlightColorInfo0")));
    // Each failed check is reported with its function, and the caller carries on.
    const QString all = log.join(QString());
    EXPECT_EQ(all.count(QStringLiteral("TSAssert:")), 3) << all.toStdString();
    EXPECT_EQ(all.count(QStringLiteral("HighlightColorInfo")), 2);
    EXPECT_EQ(all.count(QStringLiteral("setSimulatorRegionCode")), 1);
    EXPECT_EQ(prefs->getSimulatorRegionCode(), 9); // stored all the same

    // A stored value that is not an eight-number array reads as the factory colours.
    defaults->setObject(QVariantList{1, 2, 3}, QStringLiteral("DefaultMenuNormalColorInfo"));
    Platform::setLogSink([](const QString&) {});
    prefs->getMenuDefaultNormalColorInfo(record);
    Platform::setLogSink({});
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(record), 4), recordBytes(0x00002310));
    defaults->setObject(QStringLiteral("garbage"), QStringLiteral("DefaultMenuNormalColorInfo"));
    prefs->getMenuDefaultNormalColorInfo(record);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(record), 4), recordBytes(0x00002310));
}

TEST_F(PrefsFixture, RegisteredDefaultsCountAsValues)
{
    defaults->registerDefaults({{QStringLiteral("VEZIMenuMotionDuration"), 45},
                                {QStringLiteral("ShowRulers"), false},
                                {QStringLiteral("RulerUnit"), QStringLiteral("Centimeters")},
                                {QStringLiteral("SlideLength"), 9}});
    EXPECT_EQ(prefs->getMenuMotionDuration(), 45);
    EXPECT_FALSE(prefs->getShowRulersFlag());
    EXPECT_EQ(prefs->getDefaultRulerUnit(), QStringLiteral("Centimeters"));
    EXPECT_EQ(prefs->getSlideLength(), 9);
    prefs->setMenuMotionDuration(60); // the user's value wins
    EXPECT_EQ(prefs->getMenuMotionDuration(), 60);
}

TEST_F(PrefsFixture, ClampsAndCoercions)
{
    struct IntCase {
        const char* key;
        QVariant stored;
        std::function<int32_t()> get;
        int32_t expected;
    };
    const std::vector<IntCase> cases = {
        {"SlideLength", 0, [&] { return prefs->getSlideLength(); }, 5},
        {"SlideLength", -3, [&] { return prefs->getSlideLength(); }, 5},
        {"SubtitleLength", 0, [&] { return prefs->getSubtitleDefaultLength(); }, 0},
        {"SubtitleLength", "7", [&] { return prefs->getSubtitleDefaultLength(); }, 7}, // text counts
        {"EVOFileSizeMultiplier", 0, [&] { return prefs->getEVOFileSizeMultiplier(); }, 1},
        {"EVOFileSizeMultiplier", 30, [&] { return prefs->getEVOFileSizeMultiplier(); }, 29},
        {"EVOFileSizeMultiplier", 65536, [&] { return prefs->getEVOFileSizeMultiplier(); }, 1},
        {"EVOFileSizeMultiplier", 65536 + 3, [&] { return prefs->getEVOFileSizeMultiplier(); }, 3},
        {"DefaultMenuButtonTextHighlightCode", 4, [&] { return prefs->getMenuButtonTextHighlightCode(); }, 0},
        {"DefaultMenuButtonTextHighlightCode", -1, [&] { return prefs->getMenuButtonTextHighlightCode(); }, 0},
        {"DefaultMenuButtonShapeHighlightCode", 4, [&] { return prefs->getMenuButtonShapeHighlightCode(); }, 0},
        {"DefaultMenuButtonShapeHighlightSet", 3, [&] { return prefs->getMenuButtonHighlightSet(); }, 0},
        {"EncodingBitrate", 12000000, [&] { return prefs->getEncodingBitrate(); }, 9000000},
        {"EncodingBitrate", 1000, [&] { return prefs->getEncodingBitrate(); }, 2000000},
    };
    for (const IntCase& c : cases) {
        defaults->setObject(c.stored, QString::fromLatin1(c.key));
        EXPECT_EQ(c.get(), c.expected) << c.key << " " << c.stored.toString().toStdString();
        defaults->removeObjectForKey(QString::fromLatin1(c.key));
    }

    defaults->setObject(1.5, QStringLiteral("DefaultMenuTextRotation"));
    EXPECT_EQ(prefs->getMenuTextDefaultRotation(), 0.0f);
    defaults->setObject(-0.1, QStringLiteral("DefaultMenuTextRotation"));
    EXPECT_EQ(prefs->getMenuTextDefaultRotation(), 0.0f);
    defaults->setString(QStringLiteral("Furlongs"), QStringLiteral("RulerUnit"));
    EXPECT_EQ(prefs->getDefaultRulerUnit(), QStringLiteral("Pixels"));
    defaults->setString(QStringLiteral("left"), QStringLiteral("DefaultMenuButtonTextPosition")); // compared with case
    EXPECT_EQ(prefs->getMenuButtonDefaultTextPosition(), QStringLiteral("Bottom"));

    // Button size: both sides needed, each at least 8; setters truncate toward zero.
    defaults->setInteger(3, QStringLiteral("DefaultMenuButtonWidth"));
    EXPECT_EQ(prefs->getMenuButtonDefaultSize(), (VEZISize{180, 120}));
    defaults->setInteger(50, QStringLiteral("DefaultMenuButtonHeight"));
    EXPECT_EQ(prefs->getMenuButtonDefaultSize(), (VEZISize{8, 50}));
    prefs->setMenuButtonDefaultSize({99.9f, -7.8f});
    EXPECT_EQ(defaults->integerForKey(QStringLiteral("DefaultMenuButtonWidth")), 99);
    EXPECT_EQ(defaults->integerForKey(QStringLiteral("DefaultMenuButtonHeight")), -7);
    EXPECT_EQ(prefs->getMenuButtonDefaultTextOffset(), (VEZIPoint{0, 0}));
    EXPECT_TRUE(defaults->hasUserValue(QStringLiteral("DefaultMenuButtonYOffset")));
    prefs->setMenuButtonDefaultTextOffset({-2.7f, 4.2f});
    EXPECT_EQ(prefs->getMenuButtonDefaultTextOffset(), (VEZIPoint{-2, 4}));

    // Setters that ignore a missing value.
    defaults->removeObjectForKey(QStringLiteral("RulerUnit"));
    prefs->setMenuButtonTextHighlightCode(std::nullopt);
    prefs->setDefaultRulerUnit(QString());
    prefs->setCompilerDirectory(QString());
    prefs->setMenuDefaultBackgroundColor(std::nullopt);
    EXPECT_FALSE(defaults->hasValue(QStringLiteral("DefaultMenuButtonTextHighlightCode")));
    EXPECT_FALSE(defaults->hasValue(QStringLiteral("RulerUnit")));
    EXPECT_FALSE(defaults->hasValue(QStringLiteral("CompilerDirectory")));
    EXPECT_FALSE(defaults->hasValue(QStringLiteral("DefaultMenuCanvasBGColor")));
    // Setters that remove the key when given nothing, so the fallback applies again.
    prefs->setTransitionDefaultType(QStringLiteral("Cube"));
    prefs->setTransitionDefaultType(QString());
    EXPECT_FALSE(defaults->hasValue(QStringLiteral("TransitionDefaultType")));
    EXPECT_EQ(prefs->getTransitionDefaultType(), QStringLiteral("Dissolve"));
    prefs->setEncodingFolder(QStringLiteral("/tmp/x"));
    prefs->setEncodingFolder(QString());
    EXPECT_EQ(prefs->getEncodingFolder(), scratch());

    prefs->setEncodingBitrate(12000000);
    EXPECT_EQ(defaults->integerForKey(QStringLiteral("EncodingBitrate")), 9000000);
    prefs->setEncodingBitrate(8000000);
    prefs->setEncodingMaxBitrate(6000000); // raised to the bit rate
    EXPECT_EQ(defaults->integerForKey(QStringLiteral("EncodingMaxBitrate")), 8000000);
    prefs->setTransitionDefaultDuration(1.25f);
    EXPECT_EQ(defaults->objectForKey(QStringLiteral("TransitionDefaultDuration")).toString(), QStringLiteral("1.25"));
    EXPECT_EQ(prefs->getTransitionDefaultDuration(), 1.25f);
    EXPECT_EQ(prefs->contentPaletteImageSize(), (VEZISize{60, 45}));
    prefs->setContentPaletteImageSize(1);
    EXPECT_EQ(prefs->contentPaletteImageSize(), (VEZISize{100, 75}));
}

TEST_F(PrefsFixture, PerCodecEncodingSettings)
{
    const VEZICodecSpecInfo sd = VEZICodecSpecInfo::forKind(VEZICodecKind::MPEG2SD);
    const VEZICodecSpecInfo hd = VEZICodecSpecInfo::forKind(VEZICodecKind::MPEG2HD);
    const VEZICodecSpecInfo h264hd = VEZICodecSpecInfo::forKind(VEZICodecKind::H264HD);
    const VEZICodecSpecInfo h264sd = VEZICodecSpecInfo::forKind(VEZICodecKind::H264SD);

    EXPECT_EQ(VEZIUserPreferences::keyStringFromRootString(QStringLiteral("EncodingBitrate"), hd), QStringLiteral("MPEG2HDEncodingBitrate"));
    EXPECT_EQ(VEZIUserPreferences::keyStringFromRootString(QStringLiteral("EncodingBitrate"), h264hd), QStringLiteral("EncodingBitrate"));
    EXPECT_EQ(VEZIUserPreferences::subKeyStringForCodec(hd), QStringLiteral("MPEG2HD"));
    EXPECT_EQ(VEZIUserPreferences::subKeyStringForCodec(h264sd), QStringLiteral("MPEG2SD"));

    // Without values: HD its own defaults, the others the legacy settings.
    EXPECT_EQ(prefs->getEncodingBitrateForCodec(hd), 18000000u);
    EXPECT_EQ(prefs->getEncodingBitrateForCodec(sd), 4000000u);
    EXPECT_EQ(prefs->getEncodingMaxBitrateForCodec(hd), 27000000u);
    EXPECT_EQ(prefs->getEncodingMaxBitrateForCodec(sd), 7000000u);
    EXPECT_EQ(prefs->getEncodingPassVBRForCodec(hd), 1);
    EXPECT_EQ(prefs->getEncodingFieldOrderForCodec(hd), 0);
    EXPECT_FALSE(prefs->isEncodingDropFrameForCodec(hd));
    prefs->setEncodingDropFrame(true);
    EXPECT_TRUE(prefs->isEncodingDropFrameForCodec(sd));
    EXPECT_FALSE(prefs->isEncodingDropFrameForCodec(hd));

    // A shared stored bit rate of 12 Mbit/s: 9 through the legacy getter, the codec's maximum per codec.
    defaults->setInteger(12000000, QStringLiteral("EncodingBitrate"));
    EXPECT_EQ(prefs->getEncodingBitrate(), 9000000);
    EXPECT_EQ(prefs->getEncodingBitrateForCodec(sd), 9800000u);
    EXPECT_EQ(prefs->getEncodingBitrateForCodec(h264sd), 12000000u);

    // Constant bit rate: fixed maxima whatever is stored.
    defaults->setInteger(8500000, QStringLiteral("EncodingMaxBitrate"));
    defaults->setInteger(0, QStringLiteral("EncodingPassVBR"));
    EXPECT_EQ(prefs->getEncodingMaxBitrate(), 9000000);
    EXPECT_EQ(prefs->getEncodingMaxBitrateForCodec(sd), 7000000u);
    EXPECT_EQ(prefs->getEncodingMaxBitrateForCodec(hd), 27000000u);
    defaults->setInteger(1, QStringLiteral("EncodingPassVBR"));
    EXPECT_EQ(prefs->getEncodingMaxBitrate(), 9000000); // raised to the (clamped) bit rate
    EXPECT_EQ(prefs->getEncodingMaxBitrateForCodec(sd), 9800000u);

    // 16:9-only codecs always answer 1.
    defaults->setInteger(0, QStringLiteral("MPEG2HDEncodingAspectRatio"));
    defaults->setInteger(0, QStringLiteral("EncodingAspectRatio"));
    EXPECT_EQ(prefs->getEncodingAspectRatioForCodec(hd), 1);
    EXPECT_EQ(prefs->getEncodingAspectRatioForCodec(h264hd), 1);
    EXPECT_EQ(prefs->getEncodingAspectRatioForCodec(sd), 0);

    prefs->setEncodingBitrate(50000000u, hd);
    EXPECT_EQ(defaults->integerForKey(QStringLiteral("MPEG2HDEncodingBitrate")), 29400000);
    prefs->setEncodingMaxBitrate(1u, sd);
    EXPECT_EQ(defaults->integerForKey(QStringLiteral("EncodingMaxBitrate")), 2000000);

    const QVariantMap factory = prefs->dictionaryWithFactoryDefaultEncodingKeysForCodec(hd);
    EXPECT_EQ(factory.size(), 8);
    EXPECT_EQ(factory.value(QStringLiteral("MPEG2HDEncodingBitrate")).toLongLong(), 18000000);
    EXPECT_EQ(factory.value(QStringLiteral("MPEG2HDEncodingMaxBitrate")).toLongLong(), 27000000);
    EXPECT_EQ(factory.value(QStringLiteral("MPEG2HDEncodingAspectRatio")).toLongLong(), 1);
    EXPECT_EQ(factory.value(QStringLiteral("MPEG2HDEncodingMotionEstimation")).toLongLong(), 1);
    const QVariantMap current = prefs->dictionaryWithDefaultEncodingKeysForCodec(hd);
    EXPECT_EQ(current.value(QStringLiteral("MPEG2HDEncodingBitrate")).toLongLong(), 29400000);

    prefs->setDefaultVideoCodec(hd, 2);
    prefs->setDefaultVideoCodec(sd, 1);
    prefs->setDefaultVideoCodec(sd, 3);
    EXPECT_EQ(defaults->stringForKey(QStringLiteral("HDEncodingVideoCodec")), QStringLiteral("MPEG2HD"));
    EXPECT_EQ(defaults->stringForKey(QStringLiteral("SDEncodingVideoCodec")), QStringLiteral("MPEG2SD"));
    EXPECT_FALSE(prefs->getDefaultVideoCodecSpecForStandardVersion(3).has_value());
}

TEST_F(PrefsFixture, ResolutionsAndDisplayModes)
{
    using P = VEZIUserPreferences;
    EXPECT_EQ(P::resolutionStringConformedToVideoStandard(QStringLiteral("DVDResolution720x576at50p"), true),
              QStringLiteral("DVDResolution720x480at5994p"));
    EXPECT_EQ(P::resolutionStringConformedToVideoStandard(QStringLiteral("DVDResolution1440x1080at2997i"), false),
              QStringLiteral("DVDResolution1440x1080at25i"));
    EXPECT_EQ(P::resolutionStringConformedToVideoStandard(QStringLiteral("DVDResolution1280x720at50p"), false),
              QStringLiteral("DVDResolution1280x720at50p"));
    EXPECT_EQ(P::resolutionStringConformedToVideoStandard(QStringLiteral("SimulatorResolution_SD"), true),
              QStringLiteral("SimulatorResolution_SD"));

    EXPECT_EQ(prefs->getFactoryDefaultResolutionForStandardVersion(2, true), QStringLiteral("DVDResolution1280x720at5994p"));
    EXPECT_EQ(prefs->getFactoryDefaultResolutionForStandardVersion(2, false), QStringLiteral("DVDResolution1280x720at50p"));
    EXPECT_EQ(prefs->getFactoryDefaultResolutionForStandardVersion(1, false), QStringLiteral("DVDResolution720x576at25i"));
    EXPECT_TRUE(prefs->getFactoryDefaultResolutionForStandardVersion(3, true).isEmpty());

    defaults->setString(QStringLiteral("DVDResolution1920x1080at2997i"), QStringLiteral("ProjectResolution"));
    EXPECT_EQ(prefs->getDefaultProjectResolutionForStandardVersion(2, false), QStringLiteral("DVDResolution1920x1080at25i"));
    EXPECT_EQ(prefs->getDefaultProjectResolutionForStandardVersion(1, true), QStringLiteral("DVDResolution720x480at2997i"));
    EXPECT_EQ(prefs->getDefaultProjectResolutionForStandardVersion(1, false), QStringLiteral("DVDResolution720x576at25i"));
    prefs->setDefaultProjectResolution(QStringLiteral("DVDResolution1440x1080at2997i"), false);
    EXPECT_EQ(defaults->stringForKey(QStringLiteral("ProjectResolution")), QStringLiteral("DVDResolution1440x1080at25i"));

    // HD display mode 0 with a 1440-wide default resolution reads 2 and is rewritten.
    prefs->setNTSC(false);
    defaults->setInteger(0, QStringLiteral("HDProjectDisplayMode"));
    EXPECT_EQ(prefs->getDefaultDisplayModeForStandardVersion(2), 2);
    EXPECT_EQ(defaults->integerForKey(QStringLiteral("HDProjectDisplayMode")), 2);
    prefs->setDefaultProjectResolution(QStringLiteral("DVDResolution1280x720at50p"), false);
    prefs->setDefaultDisplayMode(0, 2);
    EXPECT_EQ(prefs->getDefaultDisplayModeForStandardVersion(2), 0);
    prefs->setDefaultDisplayMode(1, 7); // any other version is SD
    EXPECT_EQ(defaults->integerForKey(QStringLiteral("SDProjectDisplayMode")), 1);

    defaults->setString(QStringLiteral("DVDResolution720x576at25i"), QStringLiteral("SimulationResolution"));
    EXPECT_EQ(prefs->getDefaultSimulationResolution(true), QStringLiteral("DVDResolution720x480at2997i"));
    prefs->setDefaultSimulationResolution(QStringLiteral("DVDResolution1280x720at5994p"), false);
    EXPECT_EQ(prefs->getDefaultSimulationResolution(), QStringLiteral("DVDResolution1280x720at50p"));
}

TEST_F(PrefsFixture, ProjectLanguageFromThePreferredLocalisations)
{
    struct Case {
        QStringList localizations;
        uint32_t expected;
    } cases[] = {
        {{"Italian", "German"}, 0x6465},  {{"Italian"}, 0x656E},     {{}, 0x656E},
        {{"French", "English"}, 0x6672},  {{"ja", "en"}, 0x6A61},    {{"English"}, 25966},
    };
    for (const Case& c : cases) {
        services.localizations = c.localizations;
        defaults->removeObjectForKey(QStringLiteral("VEZIProjectDefaultLanguageCodePref"));
        EXPECT_EQ(prefs->getProjectDefaultLanguageCode(), c.expected) << c.localizations.join(",").toStdString();
        EXPECT_EQ(uint32_t(defaults->integerForKey(QStringLiteral("VEZIProjectDefaultLanguageCodePref"))), c.expected);
    }
    // 0 counts as absent; a stored code is kept.
    services.localizations = {QStringLiteral("German")};
    prefs->setProjectDefaultLanguageCode(0);
    EXPECT_EQ(prefs->getProjectDefaultLanguageCode(), 0x6465u);
    prefs->setProjectDefaultLanguageCode(0x6A61);
    EXPECT_EQ(prefs->getProjectDefaultLanguageCode(), 0x6A61u);
    EXPECT_EQ(VEZIUserPreferences::_getSimulatorDefaultLanguage(), 25966u);
}

TEST_F(PrefsFixture, FactoryFoldersAreMadeOnDemand)
{
    EXPECT_FALSE(QFileInfo::exists(projects()));
    EXPECT_EQ(prefs->getFactoryDefaultProjectFolder(), projects());
    EXPECT_TRUE(QFileInfo(projects()).isDir());
    EXPECT_EQ(prefs->getFactoryDefaultFolderForType(7), scratch());
    EXPECT_TRUE(QFileInfo(scratch()).isDir());
    EXPECT_EQ(prefs->getFactoryDefaultFolderForType(0), projects()); // existing and writable

    // A plain file in the way: the home folder.
    QDir(scratch()).removeRecursively();
    QFile blocker(scratch());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(prefs->getFactoryDefaultScratchFolder(), services.home);
    EXPECT_EQ(prefs->getCompilerDirectory(), services.home);

    if (geteuid() != 0) { // root may write anywhere
        QFile::setPermissions(projects(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        EXPECT_EQ(prefs->getFactoryDefaultProjectFolder(), services.home);
        QFile::setPermissions(projects(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

TEST_F(PrefsFixture, FoldersAreStoredWithTheHomeAbbreviated)
{
    prefs->setDefaultVideoMediaFolder(services.home + QStringLiteral("/Movies/Raw"));
    EXPECT_EQ(defaults->stringForKey(QStringLiteral("VideoMediaFolder")), QStringLiteral("~/Movies/Raw"));
    EXPECT_EQ(prefs->getDefaultVideoMediaFolder(), services.home + QStringLiteral("/Movies/Raw"));
    prefs->setDefaultVideoMediaFolder(services.home + QStringLiteral("Other")); // not inside home
    EXPECT_EQ(defaults->stringForKey(QStringLiteral("VideoMediaFolder")), services.home + QStringLiteral("Other"));
    prefs->setDefaultVideoMediaFolder(QString());
    EXPECT_EQ(prefs->getDefaultVideoMediaFolder(), services.home + QStringLiteral("Other"));
}

TEST_F(PrefsFixture, AlternateElementPathsReloadTheThemesAtTheEndOfTheTurn)
{
    const QString folder = dir.filePath(QStringLiteral("stock"));
    QDir().mkpath(folder);
    const QString file = dir.filePath(QStringLiteral("plain.txt"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    int notes = 0;
    auto token = Platform::NotificationCenter::defaultCenter().addObserver(
        this, VEZIPreferenceNotifications::ThemeStyleLocationChanged, nullptr, [&](const Platform::Notification&) { ++notes; });

    EXPECT_TRUE(prefs->setAlternatePathForStockElements(folder));
    EXPECT_EQ(prefs->getAlternatePathForStockElements(), folder);
    EXPECT_EQ(services.reloads, 0); // not before the end of the turn
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(services.reloads, 1);
    EXPECT_EQ(notes, 1);

    EXPECT_FALSE(prefs->setAlternatePathForStockElements(folder)); // unchanged
    EXPECT_FALSE(prefs->setAlternatePathForStockElements(file));   // a plain file
    EXPECT_EQ(prefs->getAlternatePathForStockElements(), folder);
    EXPECT_TRUE(prefs->setAlternatePathForStockElements(dir.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(defaults->hasValue(QStringLiteral("AlternatePathForStockElements")));
    EXPECT_FALSE(prefs->setAlternatePathForStockElements(QString())); // nothing left to clear
    EXPECT_FALSE(prefs->setAlternatePathForCustomElements(QString()));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(services.reloads, 2);

    // A stored folder that has gone away is not handed out.
    defaults->setString(dir.filePath(QStringLiteral("gone")), QStringLiteral("AlternatePathForCustomElements"));
    EXPECT_TRUE(prefs->getAlternatePathForCustomElements().isNull());
    token.reset();
}

TEST_F(PrefsFixture, SettersPostTheirNotifications)
{
    namespace N = VEZIPreferenceNotifications;
    QList<std::pair<QString, const void*>> posted;
    auto& center = Platform::NotificationCenter::defaultCenter();
    auto token = center.addObserver(this, QString(), nullptr, [&](const Platform::Notification& n) {
        if (n.name != Platform::kUserDefaultsDidChangeNotification)
            posted.append({n.name, n.object});
    });
    struct Case {
        std::function<void()> set;
        QString name;
        bool withSender;
    };
    const VEZIColor blue{0, 0, 1, 1};
    const std::vector<Case> cases = {
        {[&] { prefs->setMenuDefaultBackgroundColor(blue); }, N::MenuDefaultBackgroundColorChanged, true},
        {[&] { prefs->setShowButtonOutlinesFlag(false); }, N::ButtonOutlineVisibilityPrefChanged, true},
        {[&] { prefs->setShowRulersFlag(false); }, N::AlignmentRulersVisibilityPrefChanged, true},
        {[&] { prefs->setShowGuidesFlag(false); }, N::AlignmentGuidesVisibilityPrefChanged, true},
        {[&] { prefs->setCenterRulerOriginFlag(true); }, N::AlignmentRulersOriginPrefChanged, true},
        {[&] { prefs->setDefaultRulerUnit(QStringLiteral("Inches")); }, N::AlignmentRulersUnitPrefChanged, true},
        {[&] { prefs->setGuideColor(blue); }, N::AlignmentGuidesColorPrefChanged, true},
        {[&] { prefs->setShowMenuContentScrollable(true); }, N::PreviewPrefChanged, true},
        {[&] { prefs->setNTSC(false); }, N::VideoStandardPrefChanged, true},
        {[&] { prefs->setDefaultDVDStandardVersion(2); }, N::DVDStandardPrefChanged, true},
        {[&] { prefs->setEncodingMode(0); }, N::EncodingModeChanged, true},
        {[&] { prefs->setMarkerRootName(QStringLiteral("Scene")); }, N::DefaultMarkerRootNamePrefDidChange, false},
        {[&] { prefs->setSlideshowThumbnailImageSize(1); }, N::SlideshowThumbnailSizeChanged, true},
        {[&] { prefs->setShowSingleFieldPreview(true); }, N::PreviewPrefChanged, true},
        {[&] { prefs->setShowActionSafeArea(true); }, N::PreviewPrefChanged, true},
        {[&] { prefs->setShowTVSafeArea(true); }, N::PreviewPrefChanged, true},
        {[&] { prefs->setDisplayState(1); }, N::PreviewPrefChanged, true},
        {[&] { prefs->setRenderingState(0); }, N::PreviewPrefChanged, true},
        {[&] { prefs->setSnapType(1); }, QString(), false}, // no notification
    };
    for (const Case& c : cases) {
        posted.clear();
        c.set();
        if (c.name.isNull()) {
            EXPECT_TRUE(posted.isEmpty());
            continue;
        }
        ASSERT_EQ(posted.size(), 1) << c.name.toStdString();
        EXPECT_EQ(posted[0].first, c.name);
        EXPECT_EQ(posted[0].second, c.withSender ? static_cast<const void*>(defaults.get()) : nullptr) << c.name.toStdString();
    }
    token.reset();
}

TEST_F(PrefsFixture, ColoursAndFonts)
{
    const VEZIColor c{0.25, 0.5, 0.75, 0.5};
    EXPECT_EQ(VEZIUserPreferences::unarchivedColor(VEZIUserPreferences::archivedColor(c)), c);
    EXPECT_FALSE(VEZIUserPreferences::unarchivedColor(QByteArray("not a colour")).has_value());

    // Data that is not a colour: no colour for the background, the grey for the menu font colours.
    defaults->setObject(QByteArray("junk"), QStringLiteral("DefaultMenuCanvasBGColor"));
    EXPECT_FALSE(prefs->getMenuDefaultBackgroundColor().has_value());
    defaults->setObject(QByteArray("junk"), QStringLiteral("DefaultMenuButtonFontColor"));
    EXPECT_EQ(prefs->getMenuButtonDefaultFontColor(), VEZIColor::fromRGB255(230, 230, 230));
    defaults->setString(QStringLiteral("red"), QStringLiteral("SlideShowBackgroundColor")); // not data: fallback
    EXPECT_EQ(prefs->getSlideShowDefaultBackgroundColor(), (VEZIColor{0, 0, 0, 1}));

    EXPECT_EQ(prefs->getFontColorForDefaultsKey(QStringLiteral("SomeFontColor")), VEZIColor::fromRGB255(230, 230, 230));
    EXPECT_TRUE(defaults->hasUserValue(QStringLiteral("SomeFontColor")));
    prefs->setColorForDefaultsKey(QStringLiteral("SomeFontColor"), c);
    EXPECT_EQ(prefs->getFontColorForDefaultsKey(QStringLiteral("SomeFontColor")), c);

    prefs->setMenuButtonDefaultFont({QStringLiteral("Serif"), 18.26});
    EXPECT_EQ(defaults->objectForKey(QStringLiteral("DefaultMenuButtonFontSize")).toString(), QStringLiteral("18.3"));
    EXPECT_EQ(prefs->getMenuButtonDefaultFont(), (VEZIFont{QStringLiteral("Serif"), double(18.3f)}));
    prefs->setSubtitleDefaultFont({QStringLiteral("Mono"), 28});
    EXPECT_EQ(defaults->objectForKey(QStringLiteral("DefaultSubtitleFontSize")).typeId(), QMetaType::Double);
    EXPECT_EQ(prefs->getSubtitleDefaultFont(), (VEZIFont{QStringLiteral("Mono"), 28}));

    EXPECT_EQ(prefs->getFontForDefaultsNameKey(QStringLiteral("NoName"), QStringLiteral("NoSize"), 30),
              (VEZIFont{VEZIUserPreferences::userFontName(), 10}));
    defaults->setString(QStringLiteral("Serif"), QStringLiteral("NameKey"));
    EXPECT_EQ(prefs->getFontForDefaultsNameKey(QStringLiteral("NameKey"), QStringLiteral("NoSize"), 30),
              (VEZIFont{QStringLiteral("Serif"), 30}));
    prefs->setFontForDefaultsNameKey(QStringLiteral("NameKey"), QStringLiteral("SizeKey"), {QStringLiteral("Sans"), 11});
    EXPECT_EQ(prefs->getFontForDefaultsNameKey(QStringLiteral("NameKey"), QStringLiteral("SizeKey"), 30),
              (VEZIFont{QStringLiteral("Sans"), 11}));
    EXPECT_EQ(VEZIUserPreferences::getSubtitleDefaultFontPreferencesName(), QStringLiteral("SubtitleFontName"));
    EXPECT_EQ(VEZIUserPreferences::getMenuButtonDefaultFontPreferencesName(), QStringLiteral("MenuButtonFontName"));
    EXPECT_EQ(VEZIUserPreferences::getMenuTextDefaultFontPreferencesName(), QStringLiteral("MenuTextFontName"));
}

TEST_F(PrefsFixture, SettingsSurviveTheStoreFile)
{
    prefs->setSlideLength(12);
    prefs->setDefaultRulerUnit(QStringLiteral("Percentage"));
    prefs->setGuideColor(VEZIColor{0, 1, 0, 1});
    ASSERT_TRUE(defaults->synchronize());
    Platform::UserDefaults reopened(defaults->filePath());
    VEZIUserPreferences again(reopened, &services);
    EXPECT_EQ(again.getSlideLength(), 12);
    EXPECT_EQ(again.getDefaultRulerUnit(), QStringLiteral("Percentage"));
    EXPECT_EQ(again.getGuideColor(), (VEZIColor{0, 1, 0, 1}));
}

TEST(VEZIUserPreferencesBuiltIn, FactorySettingsAndDesktopFolders)
{
    // The built-in services read the string table and the desktop's folders.
    QTemporaryDir dir;
    Platform::UserDefaults store(dir.filePath(QStringLiteral("d.plist")));
    VEZIUserPreferences prefs(store);
    EXPECT_TRUE(prefs.isNTSC()); // "FactoryDefaultVideoStandard" = "NTSC"
    EXPECT_EQ(prefs.getMarkerRootName(), QStringLiteral("Chapter"));

    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("cache"))));
    EXPECT_EQ(prefs.getFactoryDefaultScratchFolder(), dir.filePath(QStringLiteral("cache/Vantaro Files")));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("cache/Vantaro Files"))).isDir());
    qputenv("XDG_CACHE_HOME", oldCache);
    EXPECT_TRUE(prefs.getFactoryDefaultProjectFolder().endsWith(QStringLiteral("/Vantaro Documents")) ||
                prefs.getFactoryDefaultProjectFolder() == QDir::homePath());
}
