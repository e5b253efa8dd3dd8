// The application's preferences: one typed accessor pair per key of the user defaults, with the
// kind of value stored, what is answered when the key has no value (neither the user's nor a
// registered one), the clamps and coercions, and the notifications of settings that change what
// is on screen. Keys and defaults are part of the user's stored settings: never rename them.
//
// Every deliverable uses it on the application's shared defaults:
//     VEZIUserPreferences prefs;              // UserDefaults::standard()
//     if (prefs.isNTSC()) …
// Readable from any thread while the main thread writes (the store locks); getters that store
// their fallback then write a single key.
#pragma once

#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <optional>

class VEZIUserPreferencesServices;
struct VEZICodecSpecInfo;
namespace Platform {
class UserDefaults;
}

// A colour in calibrated RGB, components 0…1.
struct VEZIColor {
    double red = 0, green = 0, blue = 0, alpha = 1;
    static VEZIColor fromRGB255(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0, 1.0}; }
    bool operator==(const VEZIColor&) const = default;
};

// A font by family name and point size.
struct VEZIFont {
    QString name;
    double pointSize = 0;
    bool operator==(const VEZIFont&) const = default;
};

struct VEZISize {
    float width = 0, height = 0;
    bool operator==(const VEZISize&) const = default;
};

struct VEZIPoint {
    float x = 0, y = 0;
    bool operator==(const VEZIPoint&) const = default;
};

// The 4-byte subpicture colour-info record: per byte the high nibble then the low nibble hold
// pattern/emphasis1, emphasis2/background colour codes, then the same for the contrast codes.
using VEZIColorInfoRecord = uint8_t[4];

// Notifications posted after a setter stores (sender: the defaults object, unless said otherwise).
namespace VEZIPreferenceNotifications {
extern const QString MenuDefaultBackgroundColorChanged;     // "MenuDefaultBackgroundColorChangedNotification"
extern const QString ButtonOutlineVisibilityPrefChanged;    // "ButtonOutlineVisibilityPrefChangedNotification"
extern const QString AlignmentRulersVisibilityPrefChanged;  // "AlignmentRulersVisibilityPrefChangedNotification"
extern const QString AlignmentGuidesVisibilityPrefChanged;  // "AlignmentGuidesVisibilityPrefChangedNotification"
extern const QString AlignmentRulersOriginPrefChanged;      // "AlignmentRulersOriginPrefChangedNotification"
extern const QString AlignmentRulersUnitPrefChanged;        // "AlignmentRulersUnitPrefChangedNotification"
extern const QString AlignmentGuidesColorPrefChanged;       // "AlignmentGuidesColorPrefChangedNotification"
extern const QString PreviewPrefChanged;                    // "PreviewPrefChangedNotification"
extern const QString VideoStandardPrefChanged;              // "VideoStandardPrefChangedNotification"
extern const QString DVDStandardPrefChanged;                // "DVDStandardPrefChangedNotification"
extern const QString EncodingModeChanged;                   // "EncodingModeChangedNotification"
extern const QString DefaultMarkerRootNamePrefDidChange;    // "VEZIDefaultMarkerRootNamePrefDidChangeNotification", no sender
extern const QString SlideshowThumbnailSizeChanged;         // "SlideshowThumbnailSizeChangedNotification"
extern const QString ThemeStyleLocationChanged;             // "ThemeStyleLocationChangedNotification"
} // namespace VEZIPreferenceNotifications

class VEZIUserPreferences {
public:
    // Over the application's shared defaults and the installed services.
    VEZIUserPreferences();
    // Over another store (tests, tools); services null means the installed ones.
    explicit VEZIUserPreferences(Platform::UserDefaults& defaults, VEZIUserPreferencesServices* services = nullptr);

    Platform::UserDefaults& defaults() const { return *m_defaults; }

    // ---- Menus and colours ----
    int32_t getMenuDefaultColorMapType() const;
    void setMenuDefaultColorMapType(int32_t value);
    int32_t getTrackDefaultColorMapType() const;
    void setTrackDefaultColorMapType(int32_t value);
    bool getMenuDefaultSimpleColorMapMode() const;
    void setMenuDefaultSimpleColorMapMode(bool value);
    int32_t getMenuAutoAssignButtonReading() const;
    void setMenuAutoAssignButtonReading(int32_t value);
    bool getMenuAutoAssignNavigation() const;
    void setMenuAutoAssignNavigation(bool value);
    int32_t getMenuMotionDuration() const;
    void setMenuMotionDuration(int32_t seconds);
    bool getUseHardwareRenderer() const;
    void setUseHardwareRenderer(bool value);

    // Palettes: sixteen colours 0xRRGGBB under root + "0" … root + "15".
    void getMenuDefaultColorPalette(uint32_t palette[16]) const;
    void setMenuDefaultColorPalette(const uint32_t palette[16]);
    void getTrackDefaultColorPalette(uint32_t palette[16]) const;
    void setTrackDefaultColorPalette(const uint32_t palette[16]);
    void getDefaultColorPalette(uint32_t palette[16], const QString& root) const;
    void setDefaultColorPalette(const uint32_t palette[16], const QString& root);

    void getMenuDefaultNormalColorInfo(uint8_t* colorInfo) const;
    void setMenuDefaultNormalColorInfo(const uint8_t* colorInfo);
    void getSubtitleDefaultNormalColorInfo(uint8_t* colorInfo) const;
    void setSubtitleDefaultNormalColorInfo(const uint8_t* colorInfo);
    void getMenuDefaultHighlightColorInfo(uint8_t* colorInfo, int32_t colorSetType) const;
    void setMenuDefaultHighlightColorInfo(const uint8_t* colorInfo, int32_t colorSetType);
    void getMarkerDefaultHighlightColorInfo(uint8_t* colorInfo, int32_t colorSetType) const;
    void setMarkerDefaultHighlightColorInfo(const uint8_t* colorInfo, int32_t colorSetType);
    void getDefaultNormalColorInfo(uint8_t* colorInfo, const QString& key) const;
    void setDefaultNormalColorInfo(const uint8_t* colorInfo, const QString& key);
    void getDefaultHighlightColorInfo(uint8_t* colorInfo, int32_t colorSetType, const QString& root) const;
    void setDefaultHighlightColorInfo(const uint8_t* colorInfo, int32_t colorSetType, const QString& root);

    // ---- Menu editing ----
    std::optional<VEZIColor> getMenuDefaultBackgroundColor() const;
    void setMenuDefaultBackgroundColor(const std::optional<VEZIColor>& color);
    bool getShowButtonOutlinesFlag() const;
    void setShowButtonOutlinesFlag(bool value);
    bool getShowRulersFlag() const;
    void setShowRulersFlag(bool value);
    bool getShowGuidesFlag() const;
    void setShowGuidesFlag(bool value);
    bool getCenterRulerOriginFlag() const;
    void setCenterRulerOriginFlag(bool value);
    QString getDefaultRulerUnit() const;
    void setDefaultRulerUnit(const QString& unit);
    bool getShowHelpTagsFlag() const;
    void setShowHelpTagsFlag(bool value);
    bool getEnableSnapFlag() const;
    void setEnableSnapFlag(bool value);
    int32_t getSnapType() const;
    void setSnapType(int32_t value);
    std::optional<VEZIColor> getGuideColor() const;
    void setGuideColor(const std::optional<VEZIColor>& color);

    QString getMenuButtonDefaultFontName() const;
    float getMenuButtonDefaultFontSize() const;
    VEZIFont getMenuButtonDefaultFont() const;
    void setMenuButtonDefaultFont(const VEZIFont& font);
    VEZIColor getMenuButtonDefaultFontColor() const;
    void setMenuButtonDefaultFontColor(const std::optional<VEZIColor>& color);
    QString getMenuButtonDefaultTextPosition() const;
    void setMenuButtonDefaultTextPosition(const QString& position);
    bool getMenuButtonTextHighlightFlag() const;
    void setMenuButtonTextHighlightFlag(bool value);
    bool getMenuButtonMotionFlag() const;
    void setMenuButtonMotionFlag(bool value);
    int32_t getMenuButtonTextHighlightCode() const;
    void setMenuButtonTextHighlightCode(std::optional<int32_t> code);
    int32_t getMenuButtonShapeHighlightCode() const;
    void setMenuButtonShapeHighlightCode(std::optional<int32_t> code);
    int32_t getMenuButtonHighlightSet() const;
    void setMenuButtonHighlightSet(int32_t value);
    VEZISize getMenuButtonDefaultSize() const;
    void setMenuButtonDefaultSize(VEZISize size);
    VEZIPoint getMenuButtonDefaultTextOffset() const;
    void setMenuButtonDefaultTextOffset(VEZIPoint offset);

    QString getMenuTextDefaultFontName() const;
    float getMenuTextDefaultFontSize() const;
    VEZIFont getMenuTextDefaultFont() const;
    void setMenuTextDefaultFont(const VEZIFont& font);
    VEZIColor getMenuTextDefaultFontColor() const;
    void setMenuTextDefaultFontColor(const std::optional<VEZIColor>& color);
    float getMenuTextDefaultRotation() const;
    void setMenuTextDefaultRotation(float value);
    bool getShowMenuContentScrollable() const;
    void setShowMenuContentScrollable(bool value);

    // ---- Project standard and language ----
    bool isNTSC() const;
    void setNTSC(bool value);
    int32_t getDefaultDVDStandardVersion() const;
    void setDefaultDVDStandardVersion(int32_t version);
    static QString resolutionStringConformedToVideoStandard(const QString& resolution, bool isNTSC);
    QString getFactoryDefaultResolutionForStandardVersion(int32_t version, bool isNTSC) const;
    QString getDefaultProjectResolutionForStandardVersion(int32_t version, bool isNTSC) const;
    void setDefaultProjectResolution(const QString& resolution, bool isNTSC);
    QString _getDefaultProjectResolution() const;
    void _setDefaultProjectResolution(const QString& resolution);
    int32_t getDefaultDisplayModeForStandardVersion(int32_t version) const;
    void setDefaultDisplayMode(int32_t mode, int32_t version);
    int32_t _getDefaultSDProjectDisplayMode() const;
    void _setDefaultSDProjectDisplayMode(int32_t mode);
    int32_t _getDefaultHDProjectDisplayMode() const;
    void _setDefaultHDProjectDisplayMode(int32_t mode);
    bool getCoerceAssetsToResolutionFlag() const;
    void setCoerceAssetsToResolutionFlag(bool value);
    uint32_t getProjectDefaultLanguageCode() const;
    void setProjectDefaultLanguageCode(uint32_t code);
    uint32_t getStreamDefaultLanguageCode() const;
    void setStreamDefaultLanguageCode(uint32_t code);

    // ---- Build and output ----
    bool getAdd100MBToGeneralDisc() const;
    void setAdd100MBToGeneralDisc(bool value);
    QString getCompilerDirectory() const;
    void setCompilerDirectory(const QString& path);
    QString getSaveTapeFilesDefaultDirectory() const;
    void setSaveTapeFilesDefaultDirectory(const QString& path);
    QString getImageFileDefaultDirectory() const;
    void setImageFileDefaultDirectory(const QString& path);
    bool isSeamlessLayerBreak() const;
    bool useLegacyBurningAPI() const;
    bool showDVDROMFileLayerbreaksInPulldownButton() const;
    bool dumpLayerBreakInfo() const;
    int32_t getEVOFileSizeMultiplier() const;
    bool getRenderFullMenuThumb() const;
    int32_t getCheckForFixMarkersOnBuild() const;
    void setCheckForFixMarkersOnBuild(int32_t value);

    // ---- Encoding ----
    // The movies and sounds to convert are encoded in the background as soon as they are in the project
    // (kEncodeInTheBackground) or when the disc is built (kEncodeWhenBuilt, the default).
    static constexpr int32_t kEncodeInTheBackground = 0;
    static constexpr int32_t kEncodeWhenBuilt = 1;
    int32_t getEncodingMode() const;
    void setEncodingMode(int32_t mode);
    // Whether the encoding mode is kEncodeWhenBuilt: no encoding starts before the build but a forced one.
    bool encodesWhenBuilt() const { return getEncodingMode() == kEncodeWhenBuilt; }
    int32_t getEncodingLocationType() const;
    void setEncodingLocationType(int32_t value);
    QString getEncodingFolder() const;
    void setEncodingFolder(const QString& path);
    int32_t getEncodingBitrate() const;
    void setEncodingBitrate(int32_t bitsPerSecond);
    int32_t getEncodingMaxBitrate() const;
    void setEncodingMaxBitrate(int32_t bitsPerSecond);
    int32_t getEncodingAspectRatio() const;
    void setEncodingAspectRatio(int32_t value);
    int32_t getEncodingFieldOrder() const;
    void setEncodingFieldOrder(int32_t value);
    int32_t getEncodingTimecode() const;
    void setEncodingTimecode(int32_t value);
    int32_t getEncodingPassVBR() const;
    void setEncodingPassVBR(int32_t value);
    bool isEncodingVBR() const;
    bool isEncodingTwoPass() const;
    int32_t getEncodingMotionEstimation() const;
    void setEncodingMotionEstimation(int32_t value);
    bool isEncodingDropFrame() const;
    void setEncodingDropFrame(bool value);

    // Per codec: the high-definition MPEG-2 codec keeps its own keys ("MPEG2HD" + root); every
    // other codec shares the legacy keys.
    static bool isHDCodec(const VEZICodecSpecInfo& codec);
    static bool is16x9OnlyCodec(const VEZICodecSpecInfo& codec);
    static QString subKeyStringForCodec(const VEZICodecSpecInfo& codec);
    static QString keyStringFromRootString(const QString& root, const VEZICodecSpecInfo& codec);
    std::optional<VEZICodecSpecInfo> getDefaultVideoCodecSpecForStandardVersion(int32_t version) const;
    void setDefaultVideoCodec(const VEZICodecSpecInfo& codec, int32_t version);
    uint32_t getEncodingBitrateForCodec(const VEZICodecSpecInfo& codec) const;
    void setEncodingBitrate(uint32_t bitsPerSecond, const VEZICodecSpecInfo& codec);
    uint32_t getEncodingMaxBitrateForCodec(const VEZICodecSpecInfo& codec) const;
    void setEncodingMaxBitrate(uint32_t bitsPerSecond, const VEZICodecSpecInfo& codec);
    // 0 4:3, 1 16:9, kEncodingAspectRatioOfSource (the default) the shape of each movie.
    static constexpr int32_t kEncodingAspectRatioOfSource = 2;
    int32_t getEncodingAspectRatioForCodec(const VEZICodecSpecInfo& codec) const;
    void setEncodingAspectRatio(int32_t value, const VEZICodecSpecInfo& codec);
    int32_t getEncodingFieldOrderForCodec(const VEZICodecSpecInfo& codec) const;
    void setEncodingFieldOrder(int32_t value, const VEZICodecSpecInfo& codec);
    int32_t getEncodingTimecodeForCodec(const VEZICodecSpecInfo& codec) const;
    void setEncodingTimecode(int32_t value, const VEZICodecSpecInfo& codec);
    int32_t getEncodingPassVBRForCodec(const VEZICodecSpecInfo& codec) const;
    void setEncodingPassVBR(int32_t value, const VEZICodecSpecInfo& codec);
    bool isEncodingVBRForCodec(const VEZICodecSpecInfo& codec) const;
    bool isEncodingTwoPassForCodec(const VEZICodecSpecInfo& codec) const;
    int32_t getEncodingMotionEstimationForCodec(const VEZICodecSpecInfo& codec) const;
    void setEncodingMotionEstimation(int32_t value, const VEZICodecSpecInfo& codec);
    bool isEncodingDropFrameForCodec(const VEZICodecSpecInfo& codec) const;
    void setEncodingDropFrame(bool value, const VEZICodecSpecInfo& codec);
    QVariantMap dictionaryWithFactoryDefaultEncodingKeysForCodec(const VEZICodecSpecInfo& codec) const;
    QVariantMap dictionaryWithDefaultEncodingKeysForCodec(const VEZICodecSpecInfo& codec) const;

    int32_t getTransitionBitrate() const;
    int32_t getImageEncodingLocationType() const;
    void setImageEncodingLocationType(int32_t value);
    QString getImageEncodingFolder() const;
    void setImageEncodingFolder(const QString& path);
    int32_t getMPEGParamFileLocationType() const;
    void setMPEGParamFileLocationType(int32_t value);
    QString getMPEGParamFileFolder() const;
    void setMPEGParamFileFolder(const QString& path);

    // ---- Folders (stored with the home folder as "~") ----
    QString getDefaultAssetImportFolder() const;
    void setDefaultAssetImportFolder(const QString& path);
    QString getDefaultCCFileImportFolder() const;
    void setDefaultCCFileImportFolder(const QString& path);
    QString getDefaultMarkerFileImportFolder() const;
    void setDefaultMarkerFileImportFolder(const QString& path);
    QString getDefaultSubtitleImportFolder() const;
    void setDefaultSubtitleImportFolder(const QString& path);
    QString getDefaultProjectFolder() const;
    void setDefaultProjectFolder(const QString& path);
    QString getDefaultVideoMediaFolder() const;
    void setDefaultVideoMediaFolder(const QString& path);
    QString getDefaultAudioMediaFolder() const;
    void setDefaultAudioMediaFolder(const QString& path);
    QString getDefaultStillMediaFolder() const;
    void setDefaultStillMediaFolder(const QString& path);
    QString getDefaultDVDScriptFolder() const;
    void setDefaultDVDScriptFolder(const QString& path);
    QString getDefaultItemDescriptionFolder() const;
    void setDefaultItemDescriptionFolder(const QString& path);

    // Factory folders, made on demand: type 0 "Vantaro Documents" in the documents folder, any
    // other type "Vantaro Files" in the caches folder; the home folder when they cannot be used.
    QString getFactoryDefaultFolderForType(int32_t type) const;
    QString getFactoryDefaultScratchFolder() const;
    QString getFactoryDefaultProjectFolder() const;

    QString getAlternatePathForStockElements() const;
    bool setAlternatePathForStockElements(const QString& path);
    QString getAlternatePathForCustomElements() const;
    bool setAlternatePathForCustomElements(const QString& path);
    // Reloads the themes from their (new) places and tells the user interface.
    void _endApplyQAVThemeLocationChange();

    // ---- Subtitles ----
    QString getSubtitleDefaultFontName() const;
    float getSubtitleDefaultFontSize() const;
    VEZIFont getSubtitleDefaultFont() const;
    void setSubtitleDefaultFont(const VEZIFont& font);
    int32_t getSubtitleDefaultLength() const;
    void setSubtitleDefaultLength(int32_t seconds);
    int32_t getSubtitleDefaultFadeInFrames() const;
    void setSubtitleDefaultFadeInFrames(int32_t frames);
    int32_t getSubtitleDefaultFadeOutFrames() const;
    void setSubtitleDefaultFadeOutFrames(int32_t frames);
    VEZIPoint getSubtitleDefaultPosition() const;
    void setSubtitleDefaultPosition(VEZIPoint position);
    int32_t getSubtitleDefaultHorizAlignment() const;
    void setSubtitleDefaultHorizAlignment(int32_t value);
    int32_t getSubtitleDefaultVertAlignment() const;
    void setSubtitleDefaultVertAlignment(int32_t value);
    int32_t getSubtitleDefaultXOffset() const;
    void setSubtitleDefaultXOffset(int32_t value);
    int32_t getSubtitleDefaultYOffset() const;
    void setSubtitleDefaultYOffset(int32_t value);

    // ---- Markers and tracks ----
    int32_t getSnapDirection() const;
    void setSnapDirection(int32_t value);
    int32_t getMarkerAutoName() const;
    void setMarkerAutoName(int32_t value);
    int32_t getCheckForUpdateTimeCodeBasedMarkerName() const;
    void setCheckForUpdateTimeCodeBasedMarkerName(int32_t value);
    QString getMarkerRootName() const;
    void setMarkerRootName(const QString& name);
    int32_t getCheckForUniqueMarkerName() const;
    void setCheckForUniqueMarkerName(int32_t value);
    bool getCheckForAutoAdvancePlayCursor() const;
    void setCheckForAutoAdvancePlayCursor(bool value);
    bool obeyAssetTimeStamp() const;
    void setObeyAssetTimeStamp(bool value);
    bool getFindMatchingAudio() const;
    void setFindMatchingAudio(bool value);
    float getVideoThumbnailOffset() const;
    void setVideoThumbnailOffset(float seconds);

    // ---- Slideshows and palettes ----
    int32_t getSlideLength() const;
    void setSlideLength(int32_t seconds);
    bool getSlideShowManualAdvanceFlag() const;
    void setSlideShowManualAdvanceFlag(bool value);
    bool getSlideSmallThumbnailSizeFlag() const;
    void setSlideSmallThumbnailSizeFlag(bool value);
    std::optional<VEZIColor> getSlideShowDefaultBackgroundColor() const;
    void setSlideShowDefaultBackgroundColor(const std::optional<VEZIColor>& color);
    int32_t getDropTargetPaletteDelay() const;
    void setDropTargetPaletteDelay(int32_t value);
    int32_t getContentPaletteImageSize() const;
    void setContentPaletteImageSize(int32_t value);
    VEZISize contentPaletteImageSize() const;
    int32_t getSlideshowThumbnailImageSize() const;
    void setSlideshowThumbnailImageSize(int32_t value);

    // ---- Transitions ----
    QString getTransitionDefaultType() const;
    void setTransitionDefaultType(const QString& type);
    float getTransitionDefaultDuration() const;
    void setTransitionDefaultDuration(float seconds);

    // ---- Simulator ----
    QString getDefaultSimulationResolution() const;
    void setDefaultSimulationResolution(const QString& resolution);
    QString getDefaultSimulationResolution(bool isNTSC) const;
    void setDefaultSimulationResolution(const QString& resolution, bool isNTSC);
    QString getDefaultSimulationVideoDevice() const;
    void setDefaultSimulationVideoDevice(const QString& device);
    QString getDefaultSimulationAudioDevice() const;
    void setDefaultSimulationAudioDevice(const QString& device);
    int32_t getSimulatorRegionCode() const;
    void setSimulatorRegionCode(int32_t regionCode);
    int32_t getSimulatorDisplayMode() const;
    void setSimulatorDisplayMode(int32_t value);
    int32_t getSimulatorExternalDisplayMode() const;
    void setSimulatorExternalDisplayMode(int32_t value);
    uint32_t getSimulatorMenuLanguage() const;
    void setSimulatorMenuLanguage(uint32_t code);
    uint32_t getSimulatorAudioLanguage() const;
    void setSimulatorAudioLanguage(uint32_t code);
    uint32_t getSimulatorSubtitleLanguage() const;
    void setSimulatorSubtitleLanguage(uint32_t code);
    bool useSimulatorDiskDefaultForMenuLanguage() const;
    void setSimulatorUseDiskDefaultForMenuLanguage(bool value);
    bool useSimulatorDiskDefaultForAudioLanguage() const;
    void setSimulatorUseDiskDefaultForAudioLanguage(bool value);
    bool useSimulatorDiskDefaultForSubtitleLanguage() const;
    void setSimulatorUseDiskDefaultForSubtitleLanguage(bool value);
    bool getSimulatorEnableDVDWebAccess() const;
    void setSimulatorEnableDVDWebAccess(bool value);
    static uint32_t _getSimulatorDefaultLanguage();

    // ---- Preview ----
    bool getShowSingleFieldPreview() const;
    void setShowSingleFieldPreview(bool value);
    bool getShowActionSafeArea() const;
    void setShowActionSafeArea(bool value);
    bool getShowTVSafeArea() const;
    void setShowTVSafeArea(bool value);
    int32_t getDisplayState() const;
    void setDisplayState(int32_t value);
    int32_t getRenderingState() const;
    void setRenderingState(int32_t value);

    // ---- Fonts and colours by key ----
    VEZIFont getFontForDefaultsNameKey(const QString& nameKey, const QString& sizeKey, double defaultSize) const;
    void setFontForDefaultsNameKey(const QString& nameKey, const QString& sizeKey, const VEZIFont& font);
    std::optional<VEZIColor> getFontColorForDefaultsKey(const QString& key) const;
    void setColorForDefaultsKey(const QString& key, const VEZIColor& color);
    static QString getSubtitleDefaultFontPreferencesName();
    static QString getMenuButtonDefaultFontPreferencesName();
    static QString getMenuTextDefaultFontPreferencesName();

    // The font used when none is named, and the stored form of colours (see docs/formats.md).
    static QString userFontName();
    static QByteArray archivedColor(const VEZIColor& color);
    static std::optional<VEZIColor> unarchivedColor(const QByteArray& data);
    // Two lower-case letters packed into an integer, the first in the high byte ("en" = 0x656E).
    static uint32_t languageCode(char first, char second) { return (uint32_t(uint8_t(first)) << 8) | uint8_t(second); }

private:
    bool hasValue(const QString& key) const;
    bool hasTextOrNumber(const QString& key) const;
    int32_t intOr(const QString& key, int32_t fallback) const;
    int32_t intTextOr(const QString& key, int32_t fallback) const;
    bool boolOr(const QString& key, bool fallback) const;
    float floatOr(const QString& key, float fallback) const;
    QString stringOr(const QString& key, const QString& fallback) const;
    void setInt(const QString& key, int64_t value);
    void setBool(const QString& key, bool value);
    void setFloat(const QString& key, float value);
    void setStringOrRemove(const QString& key, const QString& value);
    void post(const QString& name) const;
    QString folderOr(const QString& key, const QString& fallback) const;
    void setFolder(const QString& key, const QString& path);
    std::optional<VEZIColor> archivedColorOr(const QString& key, const VEZIColor& fallback) const;
    VEZIColor menuFontColor(const QString& key) const;
    bool setAlternatePath(const QString& key, const QString& path, const QString& current);

    Platform::UserDefaults* m_defaults;
    VEZIUserPreferencesServices* m_services;
};
