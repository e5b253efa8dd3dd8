#include "CoreUtils/VEZIUserPreferences.h"

#include "CoreUtils/VEZIUserPreferencesServices.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/MainThread.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/PropertyList.h"
#include "Runtime/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace VEZIPreferenceNotifications {
const QString MenuDefaultBackgroundColorChanged = QStringLiteral("MenuDefaultBackgroundColorChangedNotification");
const QString ButtonOutlineVisibilityPrefChanged = QStringLiteral("ButtonOutlineVisibilityPrefChangedNotification");
const QString AlignmentRulersVisibilityPrefChanged = QStringLiteral("AlignmentRulersVisibilityPrefChangedNotification");
const QString AlignmentGuidesVisibilityPrefChanged = QStringLiteral("AlignmentGuidesVisibilityPrefChangedNotification");
const QString AlignmentRulersOriginPrefChanged = QStringLiteral("AlignmentRulersOriginPrefChangedNotification");
const QString AlignmentRulersUnitPrefChanged = QStringLiteral("AlignmentRulersUnitPrefChangedNotification");
const QString AlignmentGuidesColorPrefChanged = QStringLiteral("AlignmentGuidesColorPrefChangedNotification");
const QString PreviewPrefChanged = QStringLiteral("PreviewPrefChangedNotification");
const QString VideoStandardPrefChanged = QStringLiteral("VideoStandardPrefChangedNotification");
const QString DVDStandardPrefChanged = QStringLiteral("DVDStandardPrefChangedNotification");
const QString EncodingModeChanged = QStringLiteral("EncodingModeChangedNotification");
const QString DefaultMarkerRootNamePrefDidChange = QStringLiteral("VEZIDefaultMarkerRootNamePrefDidChangeNotification");
const QString SlideshowThumbnailSizeChanged = QStringLiteral("SlideshowThumbnailSizeChangedNotification");
const QString ThemeStyleLocationChanged = QStringLiteral("ThemeStyleLocationChangedNotification");
} // namespace VEZIPreferenceNotifications

namespace N = VEZIPreferenceNotifications;

namespace {

// Factory palette of menus and tracks, 0xRRGGBB.
const uint32_t kFactoryPalette[16] = {0xE60000, 0x000000, 0x0000E6, 0xE6E6E6, 0xE6B9DB, 0xB6DDE1, 0xB8E6BD, 0xE6E600,
                                      0xE600DA, 0xE67C00, 0x8E00E6, 0x00E684, 0x000080, 0x9B67A7, 0x92AC69, 0x7A2539};

// Factory colour infos as record words (byte 0 in the low bits).
const uint32_t kMenuNormalWord = 0x00002310;
const uint32_t kSubtitleNormalWord = 0xA0FF1331;
const uint32_t kMenuHighlightWords[6] = {0x40F83133, 0x40F87177, 0x40F87177, 0x40F85155, 0x40F85155, 0x40F80100};
const uint32_t kMarkerHighlightWords[6] = {0x40F87177, 0x40F87177, 0x40F83133, 0x40F85155, 0x40F85155, 0x40F80100};

// The button-text positions, in choice-list order; the first is the default.
const char* const kTextPositions[] = {"Bottom", "Top", "Right", "Left", "Center"};
const char* const kRulerUnits[] = {"Pixels", "Centimeters", "Inches", "Percentage"};

const QString kCodecHD = QStringLiteral("MPEG2HD");
const QString kCodecSD = QStringLiteral("MPEG2SD");

void wordToRecord(uint32_t word, uint8_t* record)
{
    for (int i = 0; i < 4; ++i)
        record[i] = uint8_t(word >> (8 * i));
}

QVariantList recordToArray(const uint8_t* record)
{
    QVariantList array;
    for (int i = 0; i < 4; ++i) {
        array << qlonglong(record[i] >> 4);
        array << qlonglong(record[i] & 0x0F);
    }
    return array;
}

// The inverse of recordToArray; each element is taken modulo 16. False for an unusable array.
bool arrayToRecord(const QVariant& value, uint8_t* record)
{
    if (value.typeId() != QMetaType::QVariantList)
        return false;
    const QVariantList array = value.toList();
    if (array.size() < 8) {
        TSAssert(array.size() >= 8);
        return false;
    }
    uint8_t out[4];
    for (int i = 0; i < 4; ++i) {
        bool okHigh = false, okLow = false;
        const qlonglong high = array[2 * i].toLongLong(&okHigh);
        const qlonglong low = array[2 * i + 1].toLongLong(&okLow);
        if (!okHigh || !okLow)
            return false;
        out[i] = uint8_t(((uint64_t(high) & 0xF) << 4) | (uint64_t(low) & 0xF));
    }
    std::copy(out, out + 4, record);
    return true;
}

bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

} // namespace

// ---- Construction and small helpers ----

VEZIUserPreferences::VEZIUserPreferences() : VEZIUserPreferences(Platform::UserDefaults::standard()) {}

VEZIUserPreferences::VEZIUserPreferences(Platform::UserDefaults& defaults, VEZIUserPreferencesServices* services)
    : m_defaults(&defaults), m_services(services ? services : VEZIUserPreferencesServices::current())
{
}

bool VEZIUserPreferences::hasValue(const QString& key) const { return m_defaults->hasValue(key); }

bool VEZIUserPreferences::hasTextOrNumber(const QString& key) const
{
    const QVariant v = m_defaults->objectForKey(key);
    return v.typeId() == QMetaType::QString || isNumber(v);
}

int32_t VEZIUserPreferences::intOr(const QString& key, int32_t fallback) const
{
    return hasValue(key) ? int32_t(m_defaults->integerForKey(key)) : fallback;
}

int32_t VEZIUserPreferences::intTextOr(const QString& key, int32_t fallback) const
{
    return hasTextOrNumber(key) ? int32_t(m_defaults->integerForKey(key)) : fallback;
}

bool VEZIUserPreferences::boolOr(const QString& key, bool fallback) const
{
    return hasValue(key) ? m_defaults->boolForKey(key) : fallback;
}

float VEZIUserPreferences::floatOr(const QString& key, float fallback) const
{
    if (!hasTextOrNumber(key))
        return fallback;
    const QVariant v = m_defaults->objectForKey(key);
    return v.typeId() == QMetaType::QString ? v.toString().trimmed().toFloat() : float(v.toDouble());
}

QString VEZIUserPreferences::stringOr(const QString& key, const QString& fallback) const
{
    const QVariant v = m_defaults->objectForKey(key);
    return v.typeId() == QMetaType::QString ? v.toString() : fallback;
}

void VEZIUserPreferences::setInt(const QString& key, int64_t value) { m_defaults->setInteger(value, key); }
void VEZIUserPreferences::setBool(const QString& key, bool value) { m_defaults->setBool(value, key); }
void VEZIUserPreferences::setFloat(const QString& key, float value) { m_defaults->setDouble(double(value), key); }

void VEZIUserPreferences::setStringOrRemove(const QString& key, const QString& value)
{
    if (value.isNull())
        m_defaults->removeObjectForKey(key);
    else
        m_defaults->setString(value, key);
}

void VEZIUserPreferences::post(const QString& name) const
{
    Platform::NotificationCenter::defaultCenter().postNotification(name, m_defaults);
}

// ---- Plain accessors ----

#define VEZI_INT_PREF(getter, setter, key, fallback)                                                          \
    int32_t VEZIUserPreferences::getter() const { return intOr(QStringLiteral(key), fallback); }             \
    void VEZIUserPreferences::setter(int32_t value) { setInt(QStringLiteral(key), value); }
#define VEZI_INT_PREF_POST(getter, setter, key, fallback, note)                                               \
    int32_t VEZIUserPreferences::getter() const { return intOr(QStringLiteral(key), fallback); }             \
    void VEZIUserPreferences::setter(int32_t value)                                                          \
    {                                                                                                        \
        setInt(QStringLiteral(key), value);                                                                  \
        post(note);                                                                                          \
    }
#define VEZI_BOOL_PREF(getter, setter, key, fallback)                                                         \
    bool VEZIUserPreferences::getter() const { return boolOr(QStringLiteral(key), fallback); }               \
    void VEZIUserPreferences::setter(bool value) { setBool(QStringLiteral(key), value); }
#define VEZI_BOOL_PREF_POST(getter, setter, key, fallback, note)                                              \
    bool VEZIUserPreferences::getter() const { return boolOr(QStringLiteral(key), fallback); }               \
    void VEZIUserPreferences::setter(bool value)                                                             \
    {                                                                                                        \
        setBool(QStringLiteral(key), value);                                                                 \
        post(note);                                                                                          \
    }
#define VEZI_BOOL_READONLY(getter, key)                                                                       \
    bool VEZIUserPreferences::getter() const { return m_defaults->boolForKey(QStringLiteral(key)); }
#define VEZI_LANGUAGE_PREF(getter, setter, key)                                                               \
    uint32_t VEZIUserPreferences::getter() const { return uint32_t(m_defaults->integerForKey(QStringLiteral(key))); } \
    void VEZIUserPreferences::setter(uint32_t code) { setInt(QStringLiteral(key), code); }
#define VEZI_FOLDER_PREF(getter, setter, key)                                                                 \
    QString VEZIUserPreferences::getter() const { return folderOr(QStringLiteral(key), m_services->homeFolder()); } \
    void VEZIUserPreferences::setter(const QString& path) { setFolder(QStringLiteral(key), path); }
#define VEZI_SCRATCH_PATH_PREF(getter, setter, key)                                                           \
    QString VEZIUserPreferences::getter() const                                                              \
    {                                                                                                        \
        const QString stored = stringOr(QStringLiteral(key), QString());                                     \
        return stored.isNull() ? getFactoryDefaultScratchFolder() : stored;                                  \
    }                                                                                                        \
    void VEZIUserPreferences::setter(const QString& path) { setStringOrRemove(QStringLiteral(key), path); }

VEZI_INT_PREF(getMenuDefaultColorMapType, setMenuDefaultColorMapType, "DefaultMenuColorMapType", 0)
VEZI_INT_PREF(getTrackDefaultColorMapType, setTrackDefaultColorMapType, "DefaultTrackColorMapType", 0)
VEZI_BOOL_PREF(getMenuDefaultSimpleColorMapMode, setMenuDefaultSimpleColorMapMode, "MenuDefaultSimpleColorMapModeString", true)
VEZI_INT_PREF(getMenuAutoAssignButtonReading, setMenuAutoAssignButtonReading, "DefaultMenuAutoAssignButtonReading", 0)
VEZI_BOOL_PREF(getMenuAutoAssignNavigation, setMenuAutoAssignNavigation, "DefaultMenuAutoAssignNavigation", true)
VEZI_INT_PREF(getMenuMotionDuration, setMenuMotionDuration, "VEZIMenuMotionDuration", 30)
VEZI_BOOL_PREF(getUseHardwareRenderer, setUseHardwareRenderer, "VEZIDefaultMenuHardwareRenderer", true)

VEZI_BOOL_PREF_POST(getShowButtonOutlinesFlag, setShowButtonOutlinesFlag, "ShowButtonOutlines", true, N::ButtonOutlineVisibilityPrefChanged)
VEZI_BOOL_PREF_POST(getShowRulersFlag, setShowRulersFlag, "ShowRulers", true, N::AlignmentRulersVisibilityPrefChanged)
VEZI_BOOL_PREF_POST(getShowGuidesFlag, setShowGuidesFlag, "ShowGuides", true, N::AlignmentGuidesVisibilityPrefChanged)
VEZI_BOOL_PREF_POST(getCenterRulerOriginFlag, setCenterRulerOriginFlag, "CenterRulerOrigin", false, N::AlignmentRulersOriginPrefChanged)
VEZI_BOOL_PREF(getShowHelpTagsFlag, setShowHelpTagsFlag, "ShowHelpTags", true)
VEZI_BOOL_PREF(getEnableSnapFlag, setEnableSnapFlag, "EnableSnap", true)
VEZI_INT_PREF(getSnapType, setSnapType, "SnapType", 0)
VEZI_BOOL_PREF(getMenuButtonTextHighlightFlag, setMenuButtonTextHighlightFlag, "MenuButtonHighlightText", false)
VEZI_BOOL_PREF(getMenuButtonMotionFlag, setMenuButtonMotionFlag, "MenuButtonMotion", true)
VEZI_BOOL_PREF_POST(getShowMenuContentScrollable, setShowMenuContentScrollable, "ShowMenuContentScrollable", false, N::PreviewPrefChanged)

VEZI_INT_PREF_POST(getDefaultDVDStandardVersion, setDefaultDVDStandardVersion, "DefaultDVDStandardVersion", 1, N::DVDStandardPrefChanged)
VEZI_INT_PREF(_getDefaultSDProjectDisplayMode, _setDefaultSDProjectDisplayMode, "SDProjectDisplayMode", 0)
VEZI_BOOL_PREF(getCoerceAssetsToResolutionFlag, setCoerceAssetsToResolutionFlag, "CoerceAssetsToResolution", true)
VEZI_LANGUAGE_PREF(getStreamDefaultLanguageCode, setStreamDefaultLanguageCode, "VEZIStreamDefaultLanguageCodePref")

VEZI_BOOL_PREF(getAdd100MBToGeneralDisc, setAdd100MBToGeneralDisc, "Add100MBtoGeneralDisc", false)
VEZI_BOOL_READONLY(isSeamlessLayerBreak, "SeamlessLayerBreak")
VEZI_BOOL_READONLY(useLegacyBurningAPI, "UseLegacyBurningAPI")
VEZI_BOOL_READONLY(showDVDROMFileLayerbreaksInPulldownButton, "ShowDVDROMFileLayerbreaksInPulldownButton")
VEZI_BOOL_READONLY(dumpLayerBreakInfo, "VEZIDumpLayerBreakInfo")
VEZI_BOOL_READONLY(getRenderFullMenuThumb, "VEZIRenderFullMenuThumb")
VEZI_INT_PREF(getCheckForFixMarkersOnBuild, setCheckForFixMarkersOnBuild, "FixMarkersOnBuild", 0)

VEZI_INT_PREF_POST(getEncodingMode, setEncodingMode, "EncodingMode", 1, N::EncodingModeChanged)
VEZI_INT_PREF(getEncodingLocationType, setEncodingLocationType, "EncodingLocation", 0)
VEZI_SCRATCH_PATH_PREF(getEncodingFolder, setEncodingFolder, "EncodingFolder")
VEZI_INT_PREF(getEncodingAspectRatio, setEncodingAspectRatio, "EncodingAspectRatio", 2)
VEZI_INT_PREF(getEncodingFieldOrder, setEncodingFieldOrder, "EncodingFieldOrder", 0)
VEZI_INT_PREF(getEncodingTimecode, setEncodingTimecode, "EncodingTimecode", 0)
VEZI_INT_PREF(getEncodingPassVBR, setEncodingPassVBR, "EncodingPassVBR", 1)
VEZI_INT_PREF(getEncodingMotionEstimation, setEncodingMotionEstimation, "EncodingMotionEstimation", 1)
VEZI_BOOL_PREF(isEncodingDropFrame, setEncodingDropFrame, "EncodingDropFrame", false)
VEZI_INT_PREF(getImageEncodingLocationType, setImageEncodingLocationType, "ImageEncodingLocation", 0)
VEZI_SCRATCH_PATH_PREF(getImageEncodingFolder, setImageEncodingFolder, "ImageEncodingFolder")
VEZI_INT_PREF(getMPEGParamFileLocationType, setMPEGParamFileLocationType, "MPEGParamFileLocation", 0)
VEZI_SCRATCH_PATH_PREF(getMPEGParamFileFolder, setMPEGParamFileFolder, "MPEGParamFileFolder")

VEZI_FOLDER_PREF(getDefaultAssetImportFolder, setDefaultAssetImportFolder, "AssetImportFolder")
VEZI_FOLDER_PREF(getDefaultCCFileImportFolder, setDefaultCCFileImportFolder, "CCFileImportFolder")
VEZI_FOLDER_PREF(getDefaultMarkerFileImportFolder, setDefaultMarkerFileImportFolder, "MarkerFileImportFolder")
VEZI_FOLDER_PREF(getDefaultSubtitleImportFolder, setDefaultSubtitleImportFolder, "SubtitleImportFolder")
VEZI_FOLDER_PREF(getDefaultVideoMediaFolder, setDefaultVideoMediaFolder, "VideoMediaFolder")
VEZI_FOLDER_PREF(getDefaultAudioMediaFolder, setDefaultAudioMediaFolder, "AudioMediaFolder")
VEZI_FOLDER_PREF(getDefaultStillMediaFolder, setDefaultStillMediaFolder, "StillMediaFolder")
VEZI_FOLDER_PREF(getDefaultDVDScriptFolder, setDefaultDVDScriptFolder, "DVDScriptFolder")
VEZI_FOLDER_PREF(getDefaultItemDescriptionFolder, setDefaultItemDescriptionFolder, "ItemDescriptionFolder")

VEZI_INT_PREF(getSubtitleDefaultHorizAlignment, setSubtitleDefaultHorizAlignment, "DefaultSubtitleHorizAlignment", 2)
VEZI_INT_PREF(getSubtitleDefaultVertAlignment, setSubtitleDefaultVertAlignment, "DefaultSubtitleVertAlignment", 2)
VEZI_INT_PREF(getSubtitleDefaultXOffset, setSubtitleDefaultXOffset, "DefaultSubtitleXOffset", 0)
VEZI_INT_PREF(getSubtitleDefaultYOffset, setSubtitleDefaultYOffset, "DefaultSubtitleYOffset", 0)

VEZI_INT_PREF(getSnapDirection, setSnapDirection, "MarkerSnapDirection", 0)
VEZI_INT_PREF(getMarkerAutoName, setMarkerAutoName, "MarkerAutoName", 0)
VEZI_INT_PREF(getCheckForUpdateTimeCodeBasedMarkerName, setCheckForUpdateTimeCodeBasedMarkerName, "MarkerUpdateTimeCodeBasedName", 0)
VEZI_INT_PREF(getCheckForUniqueMarkerName, setCheckForUniqueMarkerName, "MarkerUniqueName", 0)
VEZI_BOOL_PREF(getCheckForAutoAdvancePlayCursor, setCheckForAutoAdvancePlayCursor, "MarkerAutoAdvancePlayCursor", false)
VEZI_BOOL_PREF(obeyAssetTimeStamp, setObeyAssetTimeStamp, "VEZITrackShouldObeyAssetTimeStampPref", false)
VEZI_BOOL_PREF(getFindMatchingAudio, setFindMatchingAudio, "FindMatchingAudio", true)

VEZI_BOOL_PREF(getSlideShowManualAdvanceFlag, setSlideShowManualAdvanceFlag, "SlideShowManualAdvance", false)
VEZI_BOOL_PREF(getSlideSmallThumbnailSizeFlag, setSlideSmallThumbnailSizeFlag, "SlideThumbnailSizeSmall", true)

VEZI_INT_PREF(getSimulatorDisplayMode, setSimulatorDisplayMode, "SimulatorDisplayMode", 0)
VEZI_INT_PREF(getSimulatorExternalDisplayMode, setSimulatorExternalDisplayMode, "SimulatorExternalDisplayMode", 0)
VEZI_LANGUAGE_PREF(getSimulatorMenuLanguage, setSimulatorMenuLanguage, "SimulatorMenuLanguage")
VEZI_LANGUAGE_PREF(getSimulatorAudioLanguage, setSimulatorAudioLanguage, "SimulatorAudioLanguage")
VEZI_LANGUAGE_PREF(getSimulatorSubtitleLanguage, setSimulatorSubtitleLanguage, "SimulatorSubtitleLanguage")
VEZI_BOOL_PREF(useSimulatorDiskDefaultForMenuLanguage, setSimulatorUseDiskDefaultForMenuLanguage, "SimulatorUseDiskDefaultForMenuLanguage", false)
VEZI_BOOL_PREF(useSimulatorDiskDefaultForAudioLanguage, setSimulatorUseDiskDefaultForAudioLanguage, "SimulatorUseDiskDefaultForAudioLanguage", false)
VEZI_BOOL_PREF(useSimulatorDiskDefaultForSubtitleLanguage, setSimulatorUseDiskDefaultForSubtitleLanguage, "SimulatorUseDiskDefaultForSubtitleLanguage", false)
VEZI_BOOL_PREF(getSimulatorEnableDVDWebAccess, setSimulatorEnableDVDWebAccess, "SimulatorDVDWebAccess", false)

VEZI_BOOL_PREF_POST(getShowSingleFieldPreview, setShowSingleFieldPreview, "ShowSingleFieldPreview", false, N::PreviewPrefChanged)
VEZI_BOOL_PREF_POST(getShowActionSafeArea, setShowActionSafeArea, "ShowActionSafeArea", false, N::PreviewPrefChanged)
VEZI_BOOL_PREF_POST(getShowTVSafeArea, setShowTVSafeArea, "ShowTVSafeArea", false, N::PreviewPrefChanged)
VEZI_INT_PREF_POST(getDisplayState, setDisplayState, "DisplayState", 0, N::PreviewPrefChanged)
VEZI_INT_PREF_POST(getRenderingState, setRenderingState, "Rendering", 1, N::PreviewPrefChanged)

// ---- Palettes and colour infos ----

void VEZIUserPreferences::getMenuDefaultColorPalette(uint32_t palette[16]) const
{
    getDefaultColorPalette(palette, QStringLiteral("DefaultMenuPaletteColor"));
}
void VEZIUserPreferences::setMenuDefaultColorPalette(const uint32_t palette[16])
{
    setDefaultColorPalette(palette, QStringLiteral("DefaultMenuPaletteColor"));
}
void VEZIUserPreferences::getTrackDefaultColorPalette(uint32_t palette[16]) const
{
    getDefaultColorPalette(palette, QStringLiteral("DefaultTrackPaletteColor"));
}
void VEZIUserPreferences::setTrackDefaultColorPalette(const uint32_t palette[16])
{
    setDefaultColorPalette(palette, QStringLiteral("DefaultTrackPaletteColor"));
}

void VEZIUserPreferences::getDefaultColorPalette(uint32_t palette[16], const QString& root) const
{
    for (int i = 0; i < 16; ++i) {
        const QString key = root + QString::number(i);
        if (!hasValue(key))
            m_defaults->setInteger(kFactoryPalette[i], key);
        palette[i] = uint32_t(m_defaults->integerForKey(key));
    }
}

void VEZIUserPreferences::setDefaultColorPalette(const uint32_t palette[16], const QString& root)
{
    for (int i = 0; i < 16; ++i)
        m_defaults->setInteger(palette[i], root + QString::number(i));
}

void VEZIUserPreferences::getMenuDefaultNormalColorInfo(uint8_t* c) const
{
    getDefaultNormalColorInfo(c, QStringLiteral("DefaultMenuNormalColorInfo"));
}
void VEZIUserPreferences::setMenuDefaultNormalColorInfo(const uint8_t* c)
{
    setDefaultNormalColorInfo(c, QStringLiteral("DefaultMenuNormalColorInfo"));
}
void VEZIUserPreferences::getSubtitleDefaultNormalColorInfo(uint8_t* c) const
{
    getDefaultNormalColorInfo(c, QStringLiteral("DefaultSubtitleNormalColorInfo"));
}
void VEZIUserPreferences::setSubtitleDefaultNormalColorInfo(const uint8_t* c)
{
    setDefaultNormalColorInfo(c, QStringLiteral("DefaultSubtitleNormalColorInfo"));
}
void VEZIUserPreferences::getMenuDefaultHighlightColorInfo(uint8_t* c, int32_t set) const
{
    getDefaultHighlightColorInfo(c, set, QStringLiteral("DefaultMenuHighlightColorInfo"));
}
void VEZIUserPreferences::setMenuDefaultHighlightColorInfo(const uint8_t* c, int32_t set)
{
    setDefaultHighlightColorInfo(c, set, QStringLiteral("DefaultMenuHighlightColorInfo"));
}
void VEZIUserPreferences::getMarkerDefaultHighlightColorInfo(uint8_t* c, int32_t set) const
{
    getDefaultHighlightColorInfo(c, set, QStringLiteral("DefaultMarkerHighlightColorInfo"));
}
void VEZIUserPreferences::setMarkerDefaultHighlightColorInfo(const uint8_t* c, int32_t set)
{
    setDefaultHighlightColorInfo(c, set, QStringLiteral("DefaultMarkerHighlightColorInfo"));
}

void VEZIUserPreferences::getDefaultNormalColorInfo(uint8_t* colorInfo, const QString& key) const
{
    TSAssert(colorInfo);
    if (!colorInfo)
        return;
    // A stored value that is not a usable array reads as the factory colours (and is replaced).
    if (hasValue(key) && arrayToRecord(m_defaults->objectForKey(key), colorInfo))
        return;
    wordToRecord(key == QLatin1String("DefaultMenuNormalColorInfo") ? kMenuNormalWord : kSubtitleNormalWord, colorInfo);
    m_defaults->setObject(recordToArray(colorInfo), key);
}

void VEZIUserPreferences::setDefaultNormalColorInfo(const uint8_t* colorInfo, const QString& key)
{
    TSAssert(colorInfo);
    if (colorInfo)
        m_defaults->setObject(recordToArray(colorInfo), key);
}

void VEZIUserPreferences::getDefaultHighlightColorInfo(uint8_t* colorInfo, int32_t colorSetType, const QString& root) const
{
    TSAssert(colorInfo);
    if (!colorInfo || colorSetType < 0 || colorSetType > 5)
        return;
    const QString key = root + QString::number(colorSetType);
    if (hasValue(key) && arrayToRecord(m_defaults->objectForKey(key), colorInfo))
        return;
    const uint32_t* words = root == QLatin1String("DefaultMarkerHighlightColorInfo") ? kMarkerHighlightWords : kMenuHighlightWords;
    wordToRecord(words[colorSetType], colorInfo);
    m_defaults->setObject(recordToArray(colorInfo), key);
}

void VEZIUserPreferences::setDefaultHighlightColorInfo(const uint8_t* colorInfo, int32_t colorSetType, const QString& root)
{
    TSAssert(colorInfo);
    if (colorInfo)
        m_defaults->setObject(recordToArray(colorInfo), root + QString::number(colorSetType));
}

// ---- Colours ----

QString VEZIUserPreferences::userFontName() { return QStringLiteral("Sans Serif"); }

QByteArray VEZIUserPreferences::archivedColor(const VEZIColor& color)
{
    const QVariantMap archive{{QStringLiteral("VEZIColorSpace"), QStringLiteral("CalibratedRGB")},
                              {QStringLiteral("Components"), QVariantList{color.red, color.green, color.blue, color.alpha}}};
    return Platform::dataFromPropertyList(archive, Platform::PropertyListFormat::Binary).value_or(QByteArray());
}

std::optional<VEZIColor> VEZIUserPreferences::unarchivedColor(const QByteArray& data)
{
    const auto plist = Platform::propertyListFromData(data);
    if (!plist || plist->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap archive = plist->toMap();
    const QString space = archive.value(QStringLiteral("VEZIColorSpace")).toString();
    const QVariantList c = archive.value(QStringLiteral("Components")).toList();
    for (const QVariant& v : c)
        if (!isNumber(v))
            return std::nullopt;
    auto unit = [](double v) { return std::clamp(v, 0.0, 1.0); };
    if (space == QLatin1String("CalibratedRGB") && c.size() == 4)
        return VEZIColor{unit(c[0].toDouble()), unit(c[1].toDouble()), unit(c[2].toDouble()), unit(c[3].toDouble())};
    if (space == QLatin1String("CalibratedWhite") && c.size() == 2) // a grey converts to RGB
        return VEZIColor{unit(c[0].toDouble()), unit(c[0].toDouble()), unit(c[0].toDouble()), unit(c[1].toDouble())};
    return std::nullopt;
}

std::optional<VEZIColor> VEZIUserPreferences::archivedColorOr(const QString& key, const VEZIColor& fallback) const
{
    const QVariant v = m_defaults->objectForKey(key);
    if (v.typeId() != QMetaType::QByteArray)
        return fallback;
    return unarchivedColor(v.toByteArray());
}

void VEZIUserPreferences::setColorForDefaultsKey(const QString& key, const VEZIColor& color)
{
    m_defaults->setObject(archivedColor(color), key);
}

std::optional<VEZIColor> VEZIUserPreferences::getFontColorForDefaultsKey(const QString& key) const
{
    const QVariant v = m_defaults->objectForKey(key);
    if (v.typeId() != QMetaType::QByteArray) {
        const VEZIColor grey = VEZIColor::fromRGB255(230, 230, 230);
        const_cast<VEZIUserPreferences*>(this)->setColorForDefaultsKey(key, grey);
        return grey;
    }
    return unarchivedColor(v.toByteArray());
}

VEZIColor VEZIUserPreferences::menuFontColor(const QString& key) const
{
    const QVariant v = m_defaults->objectForKey(key);
    if (v.typeId() == QMetaType::QByteArray)
        if (auto color = unarchivedColor(v.toByteArray()))
            return *color;
    return VEZIColor::fromRGB255(230, 230, 230);
}

std::optional<VEZIColor> VEZIUserPreferences::getMenuDefaultBackgroundColor() const
{
    return archivedColorOr(QStringLiteral("DefaultMenuCanvasBGColor"), VEZIColor::fromRGB255(51, 54, 59));
}

void VEZIUserPreferences::setMenuDefaultBackgroundColor(const std::optional<VEZIColor>& color)
{
    if (!color)
        return;
    setColorForDefaultsKey(QStringLiteral("DefaultMenuCanvasBGColor"), *color);
    post(N::MenuDefaultBackgroundColorChanged);
}

std::optional<VEZIColor> VEZIUserPreferences::getGuideColor() const
{
    return archivedColorOr(QStringLiteral("GuideColor"), VEZIColor::fromRGB255(238, 240, 5));
}

void VEZIUserPreferences::setGuideColor(const std::optional<VEZIColor>& color)
{
    if (!color)
        return;
    setColorForDefaultsKey(QStringLiteral("GuideColor"), *color);
    post(N::AlignmentGuidesColorPrefChanged);
}

VEZIColor VEZIUserPreferences::getMenuButtonDefaultFontColor() const { return menuFontColor(QStringLiteral("DefaultMenuButtonFontColor")); }

void VEZIUserPreferences::setMenuButtonDefaultFontColor(const std::optional<VEZIColor>& color)
{
    if (color)
        setColorForDefaultsKey(QStringLiteral("DefaultMenuButtonFontColor"), *color);
}

VEZIColor VEZIUserPreferences::getMenuTextDefaultFontColor() const { return menuFontColor(QStringLiteral("DefaultMenuTextColor")); }

void VEZIUserPreferences::setMenuTextDefaultFontColor(const std::optional<VEZIColor>& color)
{
    if (color)
        setColorForDefaultsKey(QStringLiteral("DefaultMenuTextColor"), *color);
}

std::optional<VEZIColor> VEZIUserPreferences::getSlideShowDefaultBackgroundColor() const
{
    return archivedColorOr(QStringLiteral("SlideShowBackgroundColor"), VEZIColor{0, 0, 0, 1});
}

void VEZIUserPreferences::setSlideShowDefaultBackgroundColor(const std::optional<VEZIColor>& color)
{
    if (color)
        setColorForDefaultsKey(QStringLiteral("SlideShowBackgroundColor"), *color);
}

// ---- Menu editing ----

QString VEZIUserPreferences::getDefaultRulerUnit() const
{
    const QString unit = stringOr(QStringLiteral("RulerUnit"), QString());
    for (const char* known : kRulerUnits)
        if (unit == QLatin1String(known))
            return unit;
    return QStringLiteral("Pixels");
}

void VEZIUserPreferences::setDefaultRulerUnit(const QString& unit)
{
    if (unit.isNull())
        return;
    m_defaults->setString(unit, QStringLiteral("RulerUnit"));
    post(N::AlignmentRulersUnitPrefChanged);
}

QString VEZIUserPreferences::getMenuButtonDefaultFontName() const
{
    return stringOr(QStringLiteral("DefaultMenuButtonFontName"), userFontName());
}
float VEZIUserPreferences::getMenuButtonDefaultFontSize() const { return floatOr(QStringLiteral("DefaultMenuButtonFontSize"), 24.0f); }
VEZIFont VEZIUserPreferences::getMenuButtonDefaultFont() const
{
    return {getMenuButtonDefaultFontName(), double(getMenuButtonDefaultFontSize())};
}
void VEZIUserPreferences::setMenuButtonDefaultFont(const VEZIFont& font)
{
    setFontForDefaultsNameKey(QStringLiteral("DefaultMenuButtonFontName"), QStringLiteral("DefaultMenuButtonFontSize"), font);
}

QString VEZIUserPreferences::getMenuTextDefaultFontName() const
{
    return stringOr(QStringLiteral("DefaultMenuTextFontName"), userFontName());
}
float VEZIUserPreferences::getMenuTextDefaultFontSize() const { return floatOr(QStringLiteral("DefaultMenuTextFontSize"), 24.0f); }
VEZIFont VEZIUserPreferences::getMenuTextDefaultFont() const
{
    return {getMenuTextDefaultFontName(), double(getMenuTextDefaultFontSize())};
}
void VEZIUserPreferences::setMenuTextDefaultFont(const VEZIFont& font)
{
    setFontForDefaultsNameKey(QStringLiteral("DefaultMenuTextFontName"), QStringLiteral("DefaultMenuTextFontSize"), font);
}

QString VEZIUserPreferences::getMenuButtonDefaultTextPosition() const
{
    const QString position = stringOr(QStringLiteral("DefaultMenuButtonTextPosition"), QString());
    for (const char* known : kTextPositions)
        if (position == QLatin1String(known))
            return position;
    return QString::fromLatin1(kTextPositions[0]);
}

void VEZIUserPreferences::setMenuButtonDefaultTextPosition(const QString& position)
{
    if (!position.isNull())
        m_defaults->setString(position, QStringLiteral("DefaultMenuButtonTextPosition"));
}

int32_t VEZIUserPreferences::getMenuButtonTextHighlightCode() const
{
    const int64_t code = m_defaults->integerForKey(QStringLiteral("DefaultMenuButtonTextHighlightCode"));
    return code >= 0 && code <= 3 ? int32_t(code) : 0;
}
void VEZIUserPreferences::setMenuButtonTextHighlightCode(std::optional<int32_t> code)
{
    if (code)
        setInt(QStringLiteral("DefaultMenuButtonTextHighlightCode"), *code);
}
int32_t VEZIUserPreferences::getMenuButtonShapeHighlightCode() const
{
    const int64_t code = m_defaults->integerForKey(QStringLiteral("DefaultMenuButtonShapeHighlightCode"));
    return code >= 0 && code <= 3 ? int32_t(code) : 0;
}
void VEZIUserPreferences::setMenuButtonShapeHighlightCode(std::optional<int32_t> code)
{
    if (code)
        setInt(QStringLiteral("DefaultMenuButtonShapeHighlightCode"), *code);
}
int32_t VEZIUserPreferences::getMenuButtonHighlightSet() const
{
    const int64_t set = m_defaults->integerForKey(QStringLiteral("DefaultMenuButtonShapeHighlightSet"));
    return set >= 0 && set <= 2 ? int32_t(set) : 0;
}
void VEZIUserPreferences::setMenuButtonHighlightSet(int32_t value) { setInt(QStringLiteral("DefaultMenuButtonShapeHighlightSet"), value); }

VEZISize VEZIUserPreferences::getMenuButtonDefaultSize() const
{
    const QString w = QStringLiteral("DefaultMenuButtonWidth"), h = QStringLiteral("DefaultMenuButtonHeight");
    if (!hasTextOrNumber(w) || !hasTextOrNumber(h))
        return {180, 120};
    return {std::max(float(m_defaults->integerForKey(w)), 8.0f), std::max(float(m_defaults->integerForKey(h)), 8.0f)};
}

void VEZIUserPreferences::setMenuButtonDefaultSize(VEZISize size)
{
    setInt(QStringLiteral("DefaultMenuButtonWidth"), int64_t(std::trunc(size.width)));
    setInt(QStringLiteral("DefaultMenuButtonHeight"), int64_t(std::trunc(size.height)));
}

VEZIPoint VEZIUserPreferences::getMenuButtonDefaultTextOffset() const
{
    const QString x = QStringLiteral("DefaultMenuButtonXOffset"), y = QStringLiteral("DefaultMenuButtonYOffset");
    if (!hasTextOrNumber(x) || !hasTextOrNumber(y)) {
        const_cast<VEZIUserPreferences*>(this)->setMenuButtonDefaultTextOffset({0, 0});
        return {0, 0};
    }
    return {float(m_defaults->integerForKey(x)), float(m_defaults->integerForKey(y))};
}

void VEZIUserPreferences::setMenuButtonDefaultTextOffset(VEZIPoint offset)
{
    setInt(QStringLiteral("DefaultMenuButtonXOffset"), int64_t(std::trunc(offset.x)));
    setInt(QStringLiteral("DefaultMenuButtonYOffset"), int64_t(std::trunc(offset.y)));
}

float VEZIUserPreferences::getMenuTextDefaultRotation() const
{
    const float r = floatOr(QStringLiteral("DefaultMenuTextRotation"), 0.0f);
    return r < 0.0f || r > 1.0f ? 0.0f : r;
}
void VEZIUserPreferences::setMenuTextDefaultRotation(float value) { setFloat(QStringLiteral("DefaultMenuTextRotation"), value); }

// ---- Project standard, resolutions and language ----

bool VEZIUserPreferences::isNTSC() const
{
    if (hasValue(QStringLiteral("DefaultIsNTSC")))
        return m_defaults->boolForKey(QStringLiteral("DefaultIsNTSC"));
    return m_services->factorySetting(QStringLiteral("FactoryDefaultVideoStandard"), QStringLiteral("")) == QLatin1String("NTSC");
}

void VEZIUserPreferences::setNTSC(bool value)
{
    setBool(QStringLiteral("DefaultIsNTSC"), value);
    post(N::VideoStandardPrefChanged);
}

QString VEZIUserPreferences::resolutionStringConformedToVideoStandard(const QString& resolution, bool isNTSC)
{
    static const std::pair<const QString*, const QString*> twins[] = {
        {&DVDResolution720x576at50p, &DVDResolution720x480at5994p},
        {&DVDResolution720x576at25i, &DVDResolution720x480at2997i},
        {&DVDResolution1280x720at50p, &DVDResolution1280x720at5994p},
        {&DVDResolution1440x1080at25i, &DVDResolution1440x1080at2997i},
        {&DVDResolution1920x1080at25i, &DVDResolution1920x1080at2997i},
    };
    for (const auto& [pal, ntsc] : twins) {
        if (isNTSC && resolution == *pal)
            return *ntsc;
        if (!isNTSC && resolution == *ntsc)
            return *pal;
    }
    return resolution;
}

QString VEZIUserPreferences::getFactoryDefaultResolutionForStandardVersion(int32_t version, bool isNTSC) const
{
    return m_services->factoryDefaultResolution(version, isNTSC);
}

QString VEZIUserPreferences::getDefaultProjectResolutionForStandardVersion(int32_t version, bool isNTSC) const
{
    if (version == 1)
        return isNTSC ? DVDResolution720x480at2997i : DVDResolution720x576at25i;
    QString resolution = getFactoryDefaultResolutionForStandardVersion(version, isNTSC);
    const QString stored = _getDefaultProjectResolution();
    if (!stored.isNull())
        resolution = stored;
    return resolutionStringConformedToVideoStandard(resolution, isNTSC);
}

void VEZIUserPreferences::setDefaultProjectResolution(const QString& resolution, bool isNTSC)
{
    _setDefaultProjectResolution(resolution.isNull() ? resolution : resolutionStringConformedToVideoStandard(resolution, isNTSC));
}

QString VEZIUserPreferences::_getDefaultProjectResolution() const { return stringOr(QStringLiteral("ProjectResolution"), QString()); }
void VEZIUserPreferences::_setDefaultProjectResolution(const QString& resolution)
{
    setStringOrRemove(QStringLiteral("ProjectResolution"), resolution);
}

int32_t VEZIUserPreferences::getDefaultDisplayModeForStandardVersion(int32_t version) const
{
    return version == 2 ? _getDefaultHDProjectDisplayMode() : _getDefaultSDProjectDisplayMode();
}

void VEZIUserPreferences::setDefaultDisplayMode(int32_t mode, int32_t version)
{
    if (version == 2)
        _setDefaultHDProjectDisplayMode(mode);
    else
        _setDefaultSDProjectDisplayMode(mode);
}

int32_t VEZIUserPreferences::_getDefaultHDProjectDisplayMode() const
{
    const QString key = QStringLiteral("HDProjectDisplayMode");
    if (!hasValue(key))
        return 2;
    const int32_t mode = int32_t(m_defaults->integerForKey(key));
    if (mode == 0) {
        const QString resolution = getDefaultProjectResolutionForStandardVersion(2, isNTSC());
        if (resolution == DVDResolution1440x1080at2997i || resolution == DVDResolution1440x1080at25i) {
            const_cast<VEZIUserPreferences*>(this)->setDefaultDisplayMode(2, 2);
            return 2;
        }
    }
    return mode;
}

void VEZIUserPreferences::_setDefaultHDProjectDisplayMode(int32_t mode) { setInt(QStringLiteral("HDProjectDisplayMode"), mode); }

uint32_t VEZIUserPreferences::getProjectDefaultLanguageCode() const
{
    const QString key = QStringLiteral("VEZIProjectDefaultLanguageCodePref");
    const uint32_t stored = uint32_t(m_defaults->integerForKey(key));
    if (hasValue(key) && stored != 0)
        return stored;
    uint32_t code = languageCode('e', 'n');
    struct Known {
        const char* name;
        const char* iso;
        char a, b;
    } known[] = {{"English", "en", 'e', 'n'}, {"French", "fr", 'f', 'r'}, {"German", "de", 'd', 'e'}, {"Japanese", "ja", 'j', 'a'}};
    bool found = false;
    for (const QString& localization : m_services->preferredLocalizations()) {
        for (const Known& k : known) {
            if (localization == QLatin1String(k.name) || localization == QLatin1String(k.iso)) {
                code = languageCode(k.a, k.b);
                found = true;
                break;
            }
        }
        if (found)
            break;
    }
    const_cast<VEZIUserPreferences*>(this)->setProjectDefaultLanguageCode(code);
    return code;
}

void VEZIUserPreferences::setProjectDefaultLanguageCode(uint32_t code) { setInt(QStringLiteral("VEZIProjectDefaultLanguageCodePref"), code); }

// ---- Build and output ----

QString VEZIUserPreferences::getCompilerDirectory() const
{
    const QString stored = stringOr(QStringLiteral("CompilerDirectory"), QString());
    return stored.isNull() ? getFactoryDefaultScratchFolder() : stored;
}
void VEZIUserPreferences::setCompilerDirectory(const QString& path)
{
    if (!path.isNull())
        m_defaults->setString(path, QStringLiteral("CompilerDirectory"));
}
QString VEZIUserPreferences::getSaveTapeFilesDefaultDirectory() const
{
    return stringOr(QStringLiteral("SaveTapeFilesDefaultDirectory"), QString());
}
void VEZIUserPreferences::setSaveTapeFilesDefaultDirectory(const QString& path)
{
    if (!path.isNull())
        m_defaults->setString(path, QStringLiteral("SaveTapeFilesDefaultDirectory"));
}
QString VEZIUserPreferences::getImageFileDefaultDirectory() const
{
    return stringOr(QStringLiteral("ImageFileDefaultDirectory"), QString());
}
void VEZIUserPreferences::setImageFileDefaultDirectory(const QString& path)
{
    if (!path.isNull())
        m_defaults->setString(path, QStringLiteral("ImageFileDefaultDirectory"));
}

int32_t VEZIUserPreferences::getEVOFileSizeMultiplier() const
{
    const QString key = QStringLiteral("EVOFileSizeMultiplier");
    if (!hasValue(key))
        return 1;
    const uint32_t low = uint32_t(m_defaults->integerForKey(key)) & 0xFFFF;
    if (low == 0)
        return 1;
    return int32_t(std::min<uint32_t>(low, 29));
}

// ---- Encoding ----

int32_t VEZIUserPreferences::getEncodingBitrate() const
{
    const QString key = QStringLiteral("EncodingBitrate");
    if (!hasValue(key)) {
        const auto codec = getDefaultVideoCodecSpecForStandardVersion(1);
        return codec ? int32_t(codec->bitrateDefault) : 0;
    }
    return int32_t(std::clamp<int64_t>(int32_t(m_defaults->integerForKey(key)), 2000000, 9000000));
}

void VEZIUserPreferences::setEncodingBitrate(int32_t bitsPerSecond)
{
    setInt(QStringLiteral("EncodingBitrate"), std::clamp<int32_t>(bitsPerSecond, 2000000, 9000000));
}

int32_t VEZIUserPreferences::getEncodingMaxBitrate() const
{
    if (!isEncodingVBR())
        return 9000000;
    const QString key = QStringLiteral("EncodingMaxBitrate");
    int32_t max = hasValue(key) ? std::clamp<int32_t>(int32_t(m_defaults->integerForKey(key)), 5000000, 9000000) : 7000000;
    return std::max(max, getEncodingBitrate());
}

void VEZIUserPreferences::setEncodingMaxBitrate(int32_t bitsPerSecond)
{
    const int32_t value = std::max(std::clamp<int32_t>(bitsPerSecond, 5000000, 9000000), getEncodingBitrate());
    setInt(QStringLiteral("EncodingMaxBitrate"), value);
}

bool VEZIUserPreferences::isEncodingVBR() const { return getEncodingPassVBR() != 0; }
bool VEZIUserPreferences::isEncodingTwoPass() const { return getEncodingPassVBR() == 2; }

bool VEZIUserPreferences::isHDCodec(const VEZICodecSpecInfo& codec) { return codec.kind == VEZICodecKind::MPEG2HD; }

bool VEZIUserPreferences::is16x9OnlyCodec(const VEZICodecSpecInfo& codec)
{
    return codec.kind == VEZICodecKind::MPEG2HD || codec.kind == VEZICodecKind::H264HD;
}

QString VEZIUserPreferences::subKeyStringForCodec(const VEZICodecSpecInfo& codec) { return isHDCodec(codec) ? kCodecHD : kCodecSD; }

QString VEZIUserPreferences::keyStringFromRootString(const QString& root, const VEZICodecSpecInfo& codec)
{
    return isHDCodec(codec) ? kCodecHD + root : root;
}

std::optional<VEZICodecSpecInfo> VEZIUserPreferences::getDefaultVideoCodecSpecForStandardVersion(int32_t version) const
{
    return m_services->mpeg2CodecSpec(version);
}

void VEZIUserPreferences::setDefaultVideoCodec(const VEZICodecSpecInfo& codec, int32_t version)
{
    if (version == 1)
        m_defaults->setString(subKeyStringForCodec(codec), QStringLiteral("SDEncodingVideoCodec"));
    else if (version == 2)
        m_defaults->setString(subKeyStringForCodec(codec), QStringLiteral("HDEncodingVideoCodec"));
}

uint32_t VEZIUserPreferences::getEncodingBitrateForCodec(const VEZICodecSpecInfo& codec) const
{
    const QString key = keyStringFromRootString(QStringLiteral("EncodingBitrate"), codec);
    if (hasValue(key)) {
        uint32_t value = uint32_t(m_defaults->integerForKey(key));
        value = std::min(value, codec.maxBitrate);
        return std::max(value, codec.minBitrate);
    }
    return isHDCodec(codec) ? codec.bitrateDefault : uint32_t(getEncodingBitrate());
}

void VEZIUserPreferences::setEncodingBitrate(uint32_t bitsPerSecond, const VEZICodecSpecInfo& codec)
{
    const uint32_t value = std::max(std::min(bitsPerSecond, codec.maxBitrate), codec.minBitrate);
    setInt(keyStringFromRootString(QStringLiteral("EncodingBitrate"), codec), value);
}

uint32_t VEZIUserPreferences::getEncodingMaxBitrateForCodec(const VEZICodecSpecInfo& codec) const
{
    const uint32_t bitrate = getEncodingBitrateForCodec(codec);
    if (!isEncodingVBR())
        return codec.maxBitrateDefault;
    const QString key = keyStringFromRootString(QStringLiteral("EncodingMaxBitrate"), codec);
    uint32_t max;
    if (hasValue(key))
        max = std::max(uint32_t(m_defaults->integerForKey(key)), codec.minBitrate);
    else
        max = isHDCodec(codec) ? codec.maxBitrateDefault : uint32_t(getEncodingMaxBitrate());
    return uint32_t(std::max(int32_t(max), int32_t(bitrate)));
}

void VEZIUserPreferences::setEncodingMaxBitrate(uint32_t bitsPerSecond, const VEZICodecSpecInfo& codec)
{
    const uint32_t value = std::max(std::min(bitsPerSecond, codec.maxBitrate), codec.minBitrate);
    setInt(keyStringFromRootString(QStringLiteral("EncodingMaxBitrate"), codec), value);
}

int32_t VEZIUserPreferences::getEncodingAspectRatioForCodec(const VEZICodecSpecInfo& codec) const
{
    if (is16x9OnlyCodec(codec))
        return 1;
    const QString key = keyStringFromRootString(QStringLiteral("EncodingAspectRatio"), codec);
    if (hasValue(key))
        return int32_t(m_defaults->integerForKey(key));
    return isHDCodec(codec) ? codec.encodingAspectRatioDefault : getEncodingAspectRatio();
}

void VEZIUserPreferences::setEncodingAspectRatio(int32_t value, const VEZICodecSpecInfo& codec)
{
    setInt(keyStringFromRootString(QStringLiteral("EncodingAspectRatio"), codec), value);
}

#define VEZI_CODEC_INT_PREF(getter, setter, root, hdFallback, legacyGetter)                                   \
    int32_t VEZIUserPreferences::getter(const VEZICodecSpecInfo& codec) const                                \
    {                                                                                                        \
        const QString key = keyStringFromRootString(QStringLiteral(root), codec);                           \
        if (hasValue(key))                                                                                   \
            return int32_t(m_defaults->integerForKey(key));                                                  \
        return isHDCodec(codec) ? hdFallback : legacyGetter();                                               \
    }                                                                                                        \
    void VEZIUserPreferences::setter(int32_t value, const VEZICodecSpecInfo& codec)                          \
    {                                                                                                        \
        setInt(keyStringFromRootString(QStringLiteral(root), codec), value);                                \
    }

VEZI_CODEC_INT_PREF(getEncodingFieldOrderForCodec, setEncodingFieldOrder, "EncodingFieldOrder", 0, getEncodingFieldOrder)
VEZI_CODEC_INT_PREF(getEncodingTimecodeForCodec, setEncodingTimecode, "EncodingTimecode", 0, getEncodingTimecode)
VEZI_CODEC_INT_PREF(getEncodingPassVBRForCodec, setEncodingPassVBR, "EncodingPassVBR", 1, getEncodingPassVBR)
VEZI_CODEC_INT_PREF(getEncodingMotionEstimationForCodec, setEncodingMotionEstimation, "EncodingMotionEstimation", 1,
                    getEncodingMotionEstimation)

bool VEZIUserPreferences::isEncodingVBRForCodec(const VEZICodecSpecInfo& codec) const { return getEncodingPassVBRForCodec(codec) != 0; }
bool VEZIUserPreferences::isEncodingTwoPassForCodec(const VEZICodecSpecInfo& codec) const
{
    return getEncodingPassVBRForCodec(codec) == 2;
}

bool VEZIUserPreferences::isEncodingDropFrameForCodec(const VEZICodecSpecInfo& codec) const
{
    const QString key = keyStringFromRootString(QStringLiteral("EncodingDropFrame"), codec);
    if (hasValue(key))
        return m_defaults->boolForKey(key);
    return isHDCodec(codec) ? false : isEncodingDropFrame();
}

void VEZIUserPreferences::setEncodingDropFrame(bool value, const VEZICodecSpecInfo& codec)
{
    setBool(keyStringFromRootString(QStringLiteral("EncodingDropFrame"), codec), value);
}

QVariantMap VEZIUserPreferences::dictionaryWithFactoryDefaultEncodingKeysForCodec(const VEZICodecSpecInfo& codec) const
{
    auto key = [&](const char* root) { return keyStringFromRootString(QString::fromLatin1(root), codec); };
    return {{key("EncodingDropFrame"), 0},
            {key("EncodingMotionEstimation"), 1},
            {key("EncodingTimecode"), 0},
            {key("EncodingPassVBR"), 1},
            {key("EncodingFieldOrder"), 0},
            {key("EncodingAspectRatio"), codec.encodingAspectRatioDefault},
            {key("EncodingMaxBitrate"), codec.maxBitrateDefault},
            {key("EncodingBitrate"), codec.bitrateDefault}};
}

QVariantMap VEZIUserPreferences::dictionaryWithDefaultEncodingKeysForCodec(const VEZICodecSpecInfo& codec) const
{
    auto key = [&](const char* root) { return keyStringFromRootString(QString::fromLatin1(root), codec); };
    return {{key("EncodingDropFrame"), isEncodingDropFrameForCodec(codec) ? 1 : 0},
            {key("EncodingMotionEstimation"), getEncodingMotionEstimationForCodec(codec)},
            {key("EncodingTimecode"), getEncodingTimecodeForCodec(codec)},
            {key("EncodingPassVBR"), getEncodingPassVBRForCodec(codec)},
            {key("EncodingFieldOrder"), getEncodingFieldOrderForCodec(codec)},
            {key("EncodingAspectRatio"), getEncodingAspectRatioForCodec(codec)},
            {key("EncodingMaxBitrate"), getEncodingMaxBitrateForCodec(codec)},
            {key("EncodingBitrate"), getEncodingBitrateForCodec(codec)}};
}

int32_t VEZIUserPreferences::getTransitionBitrate() const { return intTextOr(QStringLiteral("TransitionBitrate"), 5000000); }

// ---- Folders ----

QString VEZIUserPreferences::folderOr(const QString& key, const QString& fallback) const
{
    const QString stored = stringOr(key, QString());
    if (stored.isEmpty())
        return fallback;
    if (stored == QLatin1String("~"))
        return m_services->homeFolder();
    if (stored.startsWith(QLatin1String("~/")))
        return m_services->homeFolder() + stored.mid(1);
    return stored;
}

void VEZIUserPreferences::setFolder(const QString& key, const QString& path)
{
    if (path.isNull())
        return;
    const QString home = m_services->homeFolder();
    QString stored = path;
    if (path == home)
        stored = QStringLiteral("~");
    else if (!home.isEmpty() && path.startsWith(home + QLatin1Char('/')))
        stored = QLatin1Char('~') + path.mid(home.size());
    m_defaults->setString(stored, key);
}

QString VEZIUserPreferences::getDefaultProjectFolder() const
{
    return folderOr(QStringLiteral("ProjectFolder"), getFactoryDefaultProjectFolder());
}
void VEZIUserPreferences::setDefaultProjectFolder(const QString& path) { setFolder(QStringLiteral("ProjectFolder"), path); }

QString VEZIUserPreferences::getFactoryDefaultFolderForType(int32_t type) const
{
    const QString home = m_services->homeFolder();
    const QString path = type == 0 ? m_services->documentsFolder() + QStringLiteral("/Vantaro Documents")
                                   : m_services->cachesFolder() + QStringLiteral("/Vantaro Files");
    const QFileInfo info(path);
    if (info.isDir())
        return info.isWritable() ? path : home;
    if (info.exists()) // something else stands in the way
        return home;
    return QDir().mkpath(path) ? path : home;
}

QString VEZIUserPreferences::getFactoryDefaultScratchFolder() const { return getFactoryDefaultFolderForType(1); }
QString VEZIUserPreferences::getFactoryDefaultProjectFolder() const { return getFactoryDefaultFolderForType(0); }

QString VEZIUserPreferences::getAlternatePathForStockElements() const
{
    const QString path = stringOr(QStringLiteral("AlternatePathForStockElements"), QString());
    return !path.isEmpty() && QFileInfo(path).isDir() ? path : QString();
}

QString VEZIUserPreferences::getAlternatePathForCustomElements() const
{
    const QString path = stringOr(QStringLiteral("AlternatePathForCustomElements"), QString());
    return !path.isEmpty() && QFileInfo(path).isDir() ? path : QString();
}

bool VEZIUserPreferences::setAlternatePathForStockElements(const QString& path)
{
    return setAlternatePath(QStringLiteral("AlternatePathForStockElements"), path, getAlternatePathForStockElements());
}

bool VEZIUserPreferences::setAlternatePathForCustomElements(const QString& path)
{
    return setAlternatePath(QStringLiteral("AlternatePathForCustomElements"), path, getAlternatePathForCustomElements());
}

bool VEZIUserPreferences::setAlternatePath(const QString& key, const QString& path, const QString& current)
{
    const QFileInfo info(path);
    if (!path.isEmpty() && info.exists()) {
        if (!info.isDir() || path == current)
            return false;
        m_defaults->setString(path, key);
    } else {
        if (m_defaults->objectForKey(key).typeId() != QMetaType::QString)
            return false;
        m_defaults->removeObjectForKey(key);
    }
    // The themes reload once the current event-loop turn has finished its work.
    Platform::UserDefaults* defaults = m_defaults;
    VEZIUserPreferencesServices* services = m_services;
    Platform::EndOfTurnQueue::instance().perform(
        [defaults, services] { VEZIUserPreferences(*defaults, services)._endApplyQAVThemeLocationChange(); }, 0, defaults,
        QStringLiteral("_endApplyQAVThemeLocationChange"));
    return true;
}

void VEZIUserPreferences::_endApplyQAVThemeLocationChange()
{
    m_services->reloadThemesFromDisk(true);
    post(N::ThemeStyleLocationChanged);
}

// ---- Subtitles ----

QString VEZIUserPreferences::getSubtitleDefaultFontName() const
{
    return stringOr(QStringLiteral("DefaultSubtitleFontName"), userFontName());
}
float VEZIUserPreferences::getSubtitleDefaultFontSize() const { return floatOr(QStringLiteral("DefaultSubtitleFontSize"), 36.0f); }
VEZIFont VEZIUserPreferences::getSubtitleDefaultFont() const
{
    return {getSubtitleDefaultFontName(), double(getSubtitleDefaultFontSize())};
}
void VEZIUserPreferences::setSubtitleDefaultFont(const VEZIFont& font)
{
    m_defaults->setString(font.name, QStringLiteral("DefaultSubtitleFontName"));
    setFloat(QStringLiteral("DefaultSubtitleFontSize"), float(font.pointSize));
}

int32_t VEZIUserPreferences::getSubtitleDefaultLength() const { return intTextOr(QStringLiteral("SubtitleLength"), 5); }
void VEZIUserPreferences::setSubtitleDefaultLength(int32_t seconds) { setInt(QStringLiteral("SubtitleLength"), seconds); }

int32_t VEZIUserPreferences::getSubtitleDefaultFadeInFrames() const
{
    if (!hasTextOrNumber(QStringLiteral("SubtitleFadeIn")))
        m_defaults->setInteger(0, QStringLiteral("SubtitleFadeIn"));
    return int32_t(m_defaults->integerForKey(QStringLiteral("SubtitleFadeIn")));
}
void VEZIUserPreferences::setSubtitleDefaultFadeInFrames(int32_t frames) { setInt(QStringLiteral("SubtitleFadeIn"), frames); }

int32_t VEZIUserPreferences::getSubtitleDefaultFadeOutFrames() const
{
    if (!hasTextOrNumber(QStringLiteral("SubtitleFadeOut")))
        m_defaults->setInteger(0, QStringLiteral("SubtitleFadeOut"));
    return int32_t(m_defaults->integerForKey(QStringLiteral("SubtitleFadeOut")));
}
void VEZIUserPreferences::setSubtitleDefaultFadeOutFrames(int32_t frames) { setInt(QStringLiteral("SubtitleFadeOut"), frames); }

VEZIPoint VEZIUserPreferences::getSubtitleDefaultPosition() const
{
    if (!hasTextOrNumber(QStringLiteral("SubtitleXPosition"))) {
        const_cast<VEZIUserPreferences*>(this)->setSubtitleDefaultPosition({0, 0});
        return {0, 0};
    }
    return {float(m_defaults->integerForKey(QStringLiteral("SubtitleXPosition"))),
            float(m_defaults->integerForKey(QStringLiteral("SubtitleYPosition")))};
}

void VEZIUserPreferences::setSubtitleDefaultPosition(VEZIPoint position)
{
    setInt(QStringLiteral("SubtitleXPosition"), int64_t(std::trunc(position.x)));
    setInt(QStringLiteral("SubtitleYPosition"), int64_t(std::trunc(position.y)));
}

// ---- Markers and tracks ----

QString VEZIUserPreferences::getMarkerRootName() const
{
    const QString stored = stringOr(QStringLiteral("MarkerRootName"), QString());
    if (!stored.isNull())
        return stored;
    return m_services->factorySetting(QStringLiteral("FactoryDefaultMarkerRootName"), QStringLiteral(""));
}

void VEZIUserPreferences::setMarkerRootName(const QString& name)
{
    setStringOrRemove(QStringLiteral("MarkerRootName"), name);
    Platform::NotificationCenter::defaultCenter().postNotification(N::DefaultMarkerRootNamePrefDidChange, nullptr);
}

float VEZIUserPreferences::getVideoThumbnailOffset() const { return floatOr(QStringLiteral("VideoThumbnailOffset"), 4.0f); }
void VEZIUserPreferences::setVideoThumbnailOffset(float seconds) { setFloat(QStringLiteral("VideoThumbnailOffset"), seconds); }

// ---- Slideshows and palettes ----

int32_t VEZIUserPreferences::getSlideLength() const
{
    const int32_t length = intTextOr(QStringLiteral("SlideLength"), 5);
    return length <= 0 ? 5 : length;
}
void VEZIUserPreferences::setSlideLength(int32_t seconds) { setInt(QStringLiteral("SlideLength"), seconds); }

int32_t VEZIUserPreferences::getDropTargetPaletteDelay() const { return intTextOr(QStringLiteral("DropTargetPaletteDelay"), 250000); }
void VEZIUserPreferences::setDropTargetPaletteDelay(int32_t value) { setInt(QStringLiteral("DropTargetPaletteDelay"), value); }

int32_t VEZIUserPreferences::getContentPaletteImageSize() const
{
    if (!hasTextOrNumber(QStringLiteral("DefaultContentPaletteImageSize")))
        m_defaults->setInteger(0, QStringLiteral("DefaultContentPaletteImageSize"));
    return int32_t(m_defaults->integerForKey(QStringLiteral("DefaultContentPaletteImageSize")));
}
void VEZIUserPreferences::setContentPaletteImageSize(int32_t value)
{
    setInt(QStringLiteral("DefaultContentPaletteImageSize"), value);
}
VEZISize VEZIUserPreferences::contentPaletteImageSize() const
{
    return getContentPaletteImageSize() == 0 ? VEZISize{60, 45} : VEZISize{100, 75};
}

int32_t VEZIUserPreferences::getSlideshowThumbnailImageSize() const
{
    return intTextOr(QStringLiteral("DefaultSlideshowThumbnailImageSize"), 0);
}
void VEZIUserPreferences::setSlideshowThumbnailImageSize(int32_t value)
{
    setInt(QStringLiteral("DefaultSlideshowThumbnailImageSize"), value);
    post(N::SlideshowThumbnailSizeChanged);
}

// ---- Transitions ----

QString VEZIUserPreferences::getTransitionDefaultType() const
{
    const QString key = QStringLiteral("TransitionDefaultType");
    const QString stored = stringOr(key, QString());
    if (!stored.isNull())
        return stored;
    m_defaults->setString(QStringLiteral("Dissolve"), key);
    return QStringLiteral("Dissolve");
}
void VEZIUserPreferences::setTransitionDefaultType(const QString& type) { setStringOrRemove(QStringLiteral("TransitionDefaultType"), type); }

float VEZIUserPreferences::getTransitionDefaultDuration() const { return floatOr(QStringLiteral("TransitionDefaultDuration"), 2.0f); }
void VEZIUserPreferences::setTransitionDefaultDuration(float seconds)
{
    m_defaults->setString(QString::number(double(seconds)), QStringLiteral("TransitionDefaultDuration"));
}

// ---- Simulator ----

QString VEZIUserPreferences::getDefaultSimulationResolution() const
{
    return stringOr(QStringLiteral("SimulationResolution"), QStringLiteral("SimulatorResolution_SD"));
}
void VEZIUserPreferences::setDefaultSimulationResolution(const QString& resolution)
{
    setStringOrRemove(QStringLiteral("SimulationResolution"), resolution);
}
QString VEZIUserPreferences::getDefaultSimulationResolution(bool isNTSC) const
{
    return resolutionStringConformedToVideoStandard(getDefaultSimulationResolution(), isNTSC);
}
void VEZIUserPreferences::setDefaultSimulationResolution(const QString& resolution, bool isNTSC)
{
    setDefaultSimulationResolution(resolution.isNull() ? resolution : resolutionStringConformedToVideoStandard(resolution, isNTSC));
}

QString VEZIUserPreferences::getDefaultSimulationVideoDevice() const { return stringOr(QStringLiteral("SimulationVideoDevice"), QString()); }
void VEZIUserPreferences::setDefaultSimulationVideoDevice(const QString& device)
{
    setStringOrRemove(QStringLiteral("SimulationVideoDevice"), device);
}
QString VEZIUserPreferences::getDefaultSimulationAudioDevice() const { return stringOr(QStringLiteral("SimulationAudioDevice"), QString()); }
void VEZIUserPreferences::setDefaultSimulationAudioDevice(const QString& device)
{
    setStringOrRemove(QStringLiteral("SimulationAudioDevice"), device);
}

int32_t VEZIUserPreferences::getSimulatorRegionCode() const { return intOr(QStringLiteral("SimulatorRegionCode"), 0); }
void VEZIUserPreferences::setSimulatorRegionCode(int32_t regionCode)
{
    TSAssert(regionCode >= 0 && regionCode <= 8);
    setInt(QStringLiteral("SimulatorRegionCode"), regionCode);
}

uint32_t VEZIUserPreferences::_getSimulatorDefaultLanguage() { return languageCode('e', 'n'); }

// ---- Fonts by key ----

VEZIFont VEZIUserPreferences::getFontForDefaultsNameKey(const QString& nameKey, const QString& sizeKey, double defaultSize) const
{
    const QVariant name = m_defaults->objectForKey(nameKey);
    if (name.typeId() != QMetaType::QString)
        return {userFontName(), 10.0};
    double size = defaultSize;
    const QVariant stored = m_defaults->objectForKey(sizeKey);
    if (stored.typeId() == QMetaType::QString) {
        bool ok = false;
        const double v = stored.toString().trimmed().toDouble(&ok);
        if (ok)
            size = v;
    } else if (isNumber(stored)) {
        size = stored.toDouble();
    }
    return {name.toString(), size};
}

void VEZIUserPreferences::setFontForDefaultsNameKey(const QString& nameKey, const QString& sizeKey, const VEZIFont& font)
{
    m_defaults->setString(font.name, nameKey);
    char size[64];
    std::snprintf(size, sizeof size, "%.1f", font.pointSize);
    m_defaults->setString(QString::fromLatin1(size), sizeKey);
}

QString VEZIUserPreferences::getSubtitleDefaultFontPreferencesName() { return QStringLiteral("SubtitleFontName"); }
QString VEZIUserPreferences::getMenuButtonDefaultFontPreferencesName() { return QStringLiteral("MenuButtonFontName"); }
QString VEZIUserPreferences::getMenuTextDefaultFontPreferencesName() { return QStringLiteral("MenuTextFontName"); }
