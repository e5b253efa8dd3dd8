// The value kinds of style settings: reading a setting's value, the display forms the style palette
// shows, and the button and text styles' typed getters with the user's defaults. Capturing values from
// data objects and writing them back lives beside the buttons (DataObjects/Menus/DVDStyleSettingValues.cpp).
#include "CoreUtils/QAVThemes/QAVStyle.h"

#include "CoreUtils/ToolSupport/DVDTimecode.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "Runtime/Format.h"
#include "Runtime/PropertyList.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

const QString kData = QStringLiteral("Data");
const QString kQAVStyleSettingValuesDefaultMarker = QStringLiteral("--default--");

const char* const kTextPositionKeys[] = {"SettingFormat_Bottom", "SettingFormat_Top", "SettingFormat_Right",
                                         "SettingFormat_Left", "SettingFormat_Center"};
const char* const kTextPositionNames[] = {"Bottom", "Top", "Right", "Left", "Center"};

// The value's "Data", or an invalid variant when the value is no dictionary or has none.
QVariant dataOf(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return QVariant();
    return value.toMap().value(kData);
}

QFont fontFrom(const VEZIFont& font)
{
    QFont result(font.name);
    if (font.pointSize > 0)
        result.setPointSizeF(font.pointSize);
    return result;
}

QColor colorFrom(const VEZIColor& color)
{
    return QColor::fromRgbF(float(color.red), float(color.green), float(color.blue), float(color.alpha));
}

} // namespace

// ---- Reading helpers ----

int64_t QAVStyleSetting::scanDecimal(const QString& text)
{
    // Leading blanks, an optional sign and the digits that follow; anything after them is ignored.
    static const QRegularExpression leading(QStringLiteral("^\\s*([+-]?\\d+)"));
    const QRegularExpressionMatch match = leading.match(text);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const qlonglong value = match.captured(1).toLongLong(&ok);
    if (ok)
        return value;
    return match.captured(1).startsWith(QLatin1Char('-')) ? std::numeric_limits<int64_t>::min()
                                                          : std::numeric_limits<int64_t>::max();
}

uint64_t QAVStyleSetting::unsignedFromNumberOrString(const QVariant& value)
{
    if (Platform::isNumberValue(value)) {
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
            const double d = value.toDouble();
            return d > 0 ? uint64_t(d) : 0;
        }
        return value.toULongLong();
    }
    if (value.typeId() == QMetaType::QString) {
        const int64_t scanned = scanDecimal(value.toString());
        return scanned < 0 ? 0 : uint64_t(scanned);
    }
    return 0;
}

bool QAVStyleSetting::isDefaultMarker() const
{
    return mValue.typeId() == QMetaType::QString && mValue.toString() == kQAVStyleSettingValuesDefaultMarker;
}

QVariant QAVStyleSetting::settingData() const
{
    return dataOf(mValue);
}

// ---- Reads ----

void QAVStyleSetting::getMotionSettings(uint64_t* start, uint64_t* loop, uint64_t* duration, uint64_t* endState,
                                        uint32_t* timeout) const
{
    const QVariantMap data = settingData().toMap();
    const auto fill = [&data](const char* key, auto* out) {
        const QVariant v = data.value(QLatin1String(key));
        if (out && v.isValid())
            *out = decltype(+*out)(v.toULongLong());
    };
    fill("Start", start);
    fill("Loop", loop);
    fill("Duration", duration);
    fill("State", endState);
    fill("Timeout", timeout);
}

void QAVStyleSetting::getShadowSettings(float* angle, float* alpha, float* diffusion, float* distance,
                                        uint32_t* color) const
{
    const QVariantMap data = settingData().toMap();
    const auto fill = [&data](const char* key, float* out) {
        const QVariant v = data.value(QLatin1String(key));
        if (out && v.isValid())
            *out = v.toFloat();
    };
    fill("Angle", angle);
    fill("Alpha", alpha);
    fill("Diffusion", diffusion);
    fill("Distance", distance);
    const QVariant c = data.value(QStringLiteral("Color"));
    if (color && c.isValid())
        *color = uint32_t(c.toULongLong());
}

QSizeF QAVStyleSetting::getSizeSettings() const
{
    const VEZISize fallback = VEZIUserPreferences().getMenuButtonDefaultSize();
    QSizeF size(fallback.width, fallback.height);
    const QVariant data = settingData();
    if (data.typeId() != QMetaType::QVariantMap)
        return size;
    const QVariantMap d = data.toMap();
    if (d.contains(QStringLiteral("Width")))
        size.setWidth(d.value(QStringLiteral("Width")).toDouble());
    if (d.contains(QStringLiteral("Height")))
        size.setHeight(d.value(QStringLiteral("Height")).toDouble());
    return size;
}

QPointF QAVStyleSetting::getOffsetSettings() const
{
    const QVariantMap data = settingData().toMap();
    // A number or a string gives its value; any other object 0.
    const auto component = [&data](const char* key) {
        const QVariant v = data.value(QLatin1String(key));
        return Platform::isNumberValue(v) || v.typeId() == QMetaType::QString ? v.toDouble() : 0.0;
    };
    return QPointF(component("X"), component("Y"));
}

uint64_t QAVStyleSetting::getMapTypeSettings() const
{
    return settingData().toULongLong();
}

bool QAVStyleSetting::getYesNoSettings() const
{
    return settingData().toBool();
}

uint64_t QAVStyleSetting::getTextPosSettings() const
{
    return unsignedFromNumberOrString(settingData());
}

std::optional<QFont> QAVStyleSetting::getFontSettings() const
{
    const QVariant data = settingData();
    if (data.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap d = data.toMap();
    const QString name = d.value(QStringLiteral("Name")).toString();
    if (name.isEmpty())
        return std::nullopt;
    QFont font(name);
    const double size = d.value(QStringLiteral("Size")).toDouble();
    if (size > 0)
        font.setPointSizeF(size);
    return font;
}

uint32_t QAVStyleSetting::getColorSetSettings() const
{
    if (!mValue.isValid())
        return 1;
    return uint32_t(unsignedFromNumberOrString(settingData()));
}

float QAVStyleSetting::getAngleSettings() const
{
    return settingData().toFloat();
}

QColor QAVStyleSetting::getColorSettings() const
{
    const uint32_t rgb = uint32_t(unsignedFromNumberOrString(settingData()));
    return QColor::fromRgbF(float(((rgb >> 16) & 0xFF) / 255.0), float(((rgb >> 8) & 0xFF) / 255.0),
                            float((rgb & 0xFF) / 255.0), 1.0f);
}

uint32_t QAVStyleSetting::packedColor(const QColor& color)
{
    if (!color.isValid())
        return 0;
    const QColor rgb = color.toRgb();
    // QColor keeps 16-bit components, so 0.75 comes back as 0.749996: half a 16-bit step is added
    // before truncating, so that a component gives the byte its exact value would.
    constexpr double kHalfStep = 256.0 / 65535.0 / 2.0;
    const auto byte = [](double c) -> uint32_t {
        if (c < 0)
            return 0;
        const int64_t v = int64_t(c * 256.0 + kHalfStep);
        return v >= 256 ? 255u : uint32_t(v);
    };
    return (byte(rgb.redF()) << 16) + (byte(rgb.greenF()) << 8) + byte(rgb.blueF());
}

// ---- Display forms ----

QString QAVStyleSetting::_formatTC(uint64_t time, bool ntsc)
{
    const std::unique_ptr<DVDTimecode> timecode = DVDTimecode::createTimecode(ntsc ? 0 : 4, time);
    return timecode ? timecode->stringValue() : QString();
}

QVariantList QAVStyleSetting::createMotionRep(uint64_t start, uint64_t loop, uint64_t duration, uint64_t endState,
                                              uint32_t timeout, bool ntsc)
{
    const QString state = endState == 0   ? QStringLiteral("SettingFormat_MotionStill")
                          : endState == 1 ? QStringLiteral("SettingFormat_MotionTimeout")
                                          : QStringLiteral("SettingFormat_MotionLoop");
    return {state, _formatTC(start, ntsc), _formatTC(loop, ntsc), _formatTC(duration, ntsc),
            Platform::stringWithFormat(QStringLiteral("%u"), timeout)};
}

QVariantList QAVStyleSetting::createShadowRep(float angle, float alpha, float diffusion, float distance, uint32_t color)
{
    return {QStringLiteral("SettingFormat_Shadow"), QString::number(double(angle) * 360.0, 'f', 1),
            QString::number(double(alpha), 'f', 1), QString::number(double(diffusion), 'f', 2),
            QString::number(double(distance), 'f', 2),
            QStringLiteral("(%1, %2, %3)").arg((color >> 16) & 0xFF).arg((color >> 8) & 0xFF).arg(color & 0xFF)};
}

QVariantList QAVStyleSetting::createSizeRep(float width, float height)
{
    return {QStringLiteral("SettingFormat_Size"), int32_t(width), int32_t(height)};
}

QVariantList QAVStyleSetting::createOffsetRep(float horizontal, float vertical)
{
    return {QStringLiteral("SettingFormat_Offset"), double(horizontal), double(vertical)};
}

QString QAVStyleSetting::createMapTypeRep(uint64_t type)
{
    return type == 0 ? QStringLiteral("SettingFormat_Grayscale")
           : type == 1 ? QStringLiteral("SettingFormat_Chroma")
                       : QString(QLatin1String(""));
}

QString QAVStyleSetting::createYesNoRep(bool yes)
{
    return yes ? QStringLiteral("SettingFormat_Yes") : QStringLiteral("SettingFormat_No");
}

QString QAVStyleSetting::createTextPosRep(uint64_t position)
{
    return position < 5 ? QString::fromLatin1(kTextPositionKeys[position]) : QString(QLatin1String(""));
}

QString QAVStyleSetting::textPositionName(uint64_t position)
{
    return position < 5 ? QString::fromLatin1(kTextPositionNames[position]) : QString();
}

QVariantList QAVStyleSetting::createFontRep(const std::optional<QFont>& font)
{
    if (!font)
        return {QStringLiteral("SettingFormat_Font"), QString::number(0.0, 'f', 1), QString()};
    return {QStringLiteral("SettingFormat_Font"), QString::number(font->pointSizeF(), 'f', 1), font->family()};
}

QVariantList QAVStyleSetting::createTextRep(const QString& text)
{
    return {QStringLiteral("SettingFormat_Text"), text.isNull() ? QString(QLatin1String("")) : text};
}

QVariantList QAVStyleSetting::createAngleRep(float angle)
{
    return {QStringLiteral("SettingFormat_Degrees"), QString::number(double(angle) * 360.0, 'f', 1)};
}

QString QAVStyleSetting::createIntRep(int32_t number)
{
    return Platform::stringWithFormat(QStringLiteral("%d"), number);
}

QVariantList QAVStyleSetting::createColorRep(uint32_t color)
{
    return {qulonglong(color)};
}

QVariantList QAVStyleSetting::create3ColorRep(uint32_t color1, uint32_t color2, uint32_t color3)
{
    return {qulonglong(color1), qulonglong(color2), qulonglong(color3)};
}

QVariantList QAVStyleSetting::createAssetRefRep(const QString& path)
{
    if (path.isEmpty())
        return {QStringLiteral("SettingFormat_NotSet")};
    return {QStringLiteral("SettingFormat_Asset"), path.section(QLatin1Char('/'), -1)};
}

QVariantList QAVStyleSetting::createAssetArrayRefRep(const QStringList& paths)
{
    if (paths.isEmpty())
        return {QStringLiteral("SettingFormat_NotSet")};
    return {QStringLiteral("SettingFormat_Asset"), paths};
}

QVariantList QAVStyleSetting::createAssetRefRep(const QString& path, uint64_t position, bool ntsc)
{
    if (path.isEmpty())
        return {QStringLiteral("SettingFormat_NotSet")};
    return {QStringLiteral("SettingFormat_AssetWithPos"), path.section(QLatin1Char('/'), -1), _formatTC(position, ntsc)};
}

QVariantList QAVStyleSetting::createNButtonRep(uint32_t count)
{
    return {QStringLiteral("SettingFormat_Buttons"), Platform::stringWithFormat(QStringLiteral("%u"), count)};
}

QVariantList QAVStyleSetting::createNTextObjctRep(uint32_t count)
{
    return {QStringLiteral("SettingFormat_TextObjects"), Platform::stringWithFormat(QStringLiteral("%u"), count)};
}

QVariantList QAVStyleSetting::createNDropZoneRep(uint32_t count)
{
    return {QStringLiteral("SettingFormat_DropZone"), Platform::stringWithFormat(QStringLiteral("%u"), count)};
}

QVariantList QAVStyleSetting::createNGuidesRep(uint32_t count)
{
    return {QStringLiteral("SettingFormat_Guides"), Platform::stringWithFormat(QStringLiteral("%u"), count)};
}

QString QAVStyleSetting::createListRep(const QStringList& list)
{
    return list.join(QStringLiteral(", "));
}

QString QAVStyleSetting::createQuotedListRep(const QStringList& list)
{
    return QLatin1Char('"') + list.join(QStringLiteral("\", \"")) + QLatin1Char('"');
}

// ---- Typed getters of the button and text styles ----

namespace {

// The setting of that name, its value read by the kind, or the default when the value is the marker.
template <typename T, typename Read, typename Default>
T styleValue(const QAVStyle& style, const QString& name, Read read, Default fallback)
{
    const QAVStyleSettingPtr setting = style.findSettingByPersistentName(name);
    if (setting && setting->isDefaultMarker())
        return fallback();
    static const QAVStyleSetting empty{QVariant(), QString()};
    return read(setting ? *setting : empty);
}

} // namespace

QSizeF QAVButtonStyle::getSize() const
{
    const QAVStyleSettingPtr setting = findSettingByPersistentName(QStringLiteral("ButtonZoneStyle_Size"));
    if (setting && setting->isDefaultMarker()) {
        const VEZISize size = VEZIUserPreferences().getMenuButtonDefaultSize();
        return QSizeF(size.width, size.height);
    }
    if (setting && setting->getSettingDictionaryRep().typeId() == QMetaType::QVariantMap)
        return setting->getSizeSettings();
    return QSizeF(8, 8);
}

bool QAVButtonStyle::getMotionFlag() const
{
    return styleValue<bool>(*this, QStringLiteral("ButtonZoneStyle_Motion"),
                            [](const QAVStyleSetting& s) { return s.getYesNoSettings(); },
                            [] { return VEZIUserPreferences().getMenuButtonMotionFlag(); });
}

bool QAVButtonStyle::getShadowFlag() const
{
    return styleValue<bool>(*this, QStringLiteral("ButtonZoneStyle_Shadow"),
                            [](const QAVStyleSetting& s) { return s.getYesNoSettings(); }, [] { return false; });
}

bool QAVButtonStyle::getTextShadowFlag() const
{
    return styleValue<bool>(*this, QStringLiteral("ButtonTextStyle_TextShadow"),
                            [](const QAVStyleSetting& s) { return s.getYesNoSettings(); }, [] { return false; });
}

namespace {

// The style's font, else (also for "--default--") the given default.
QFont fontOf(const QAVStyle& style, const VEZIFont& defaultFont)
{
    const auto fallback = [&] { return fontFrom(defaultFont); };
    return styleValue<QFont>(
        style, QStringLiteral("ButtonTextStyle_Font"),
        [&](const QAVStyleSetting& s) { return s.getFontSettings().value_or(fallback()); }, fallback);
}

QColor colorOf(const QAVStyle& style, const VEZIColor& defaultColor)
{
    const auto fallback = [&] { return colorFrom(defaultColor); };
    return styleValue<QColor>(
        style, QStringLiteral("ButtonTextStyle_Color"),
        [&](const QAVStyleSetting& s) { return s.getSettingDictionaryRep().isValid() ? s.getColorSettings() : fallback(); },
        fallback);
}

} // namespace

QFont QAVButtonStyle::getFont() const
{
    return fontOf(*this, VEZIUserPreferences().getMenuButtonDefaultFont());
}

QColor QAVButtonStyle::getFontColor() const
{
    return colorOf(*this, VEZIUserPreferences().getMenuButtonDefaultFontColor());
}

namespace {

QString textPositionOf(const QAVStyle& style)
{
    const auto fallback = [] { return VEZIUserPreferences().getMenuButtonDefaultTextPosition(); };
    return styleValue<QString>(
        style, QStringLiteral("ButtonStyle_TextPosition"),
        [&](const QAVStyleSetting& s) {
            const QString name = QAVStyleSetting::textPositionName(s.getTextPosSettings());
            return name.isNull() ? fallback() : name;
        },
        fallback);
}

} // namespace

QString QAVButtonStyle::getTextPosition() const
{
    return textPositionOf(*this);
}

bool QAVButtonStyle::getTextHighlightFlag() const
{
    return styleValue<bool>(*this, QStringLiteral("ButtonStyle_TextInHighlight"),
                            [](const QAVStyleSetting& s) { return s.getYesNoSettings(); },
                            [] { return VEZIUserPreferences().getMenuButtonTextHighlightFlag(); });
}

QPointF QAVButtonStyle::getTextOffset() const
{
    return styleValue<QPointF>(*this, QStringLiteral("ButtonStyle_TextOffset"),
                               [](const QAVStyleSetting& s) { return s.getOffsetSettings(); },
                               [] {
                                   const VEZIPoint p = VEZIUserPreferences().getMenuButtonDefaultTextOffset();
                                   return QPointF(p.x, p.y);
                               });
}

namespace {

int64_t integerValueOf(const QAVStyleSetting& setting)
{
    const QVariant value = setting.getSettingDictionaryRep();
    if (value.typeId() == QMetaType::QString)
        return int64_t(int32_t(QAVStyleSetting::scanDecimal(value.toString())));
    return int64_t(int32_t(value.toLongLong()));
}

} // namespace

int64_t QAVButtonStyle::getHighlightCode() const
{
    return styleValue<int64_t>(*this, QStringLiteral("HighlightCode"), integerValueOf,
                               [] { return int64_t(VEZIUserPreferences().getMenuButtonTextHighlightCode()); });
}

int64_t QAVButtonStyle::getShapeHighlightCode() const
{
    return styleValue<int64_t>(*this, QStringLiteral("ShapeHighlightCode"), integerValueOf,
                               [] { return int64_t(VEZIUserPreferences().getMenuButtonShapeHighlightCode()); });
}

uint32_t QAVButtonStyle::getHighlightSet() const
{
    return styleValue<uint32_t>(*this, QStringLiteral("ButtonStyle_HighlightSet"),
                                [](const QAVStyleSetting& s) { return s.getColorSetSettings(); },
                                [] { return uint32_t(VEZIUserPreferences().getMenuButtonHighlightSet()); });
}

QFont QAVTextStyle::getFont() const
{
    return fontOf(*this, VEZIUserPreferences().getMenuTextDefaultFont());
}

QColor QAVTextStyle::getFontColor() const
{
    return colorOf(*this, VEZIUserPreferences().getMenuTextDefaultFontColor());
}

QString QAVTextStyle::getTextPosition() const
{
    return textPositionOf(*this);
}

float QAVTextStyle::getRotation() const
{
    return styleValue<float>(*this, QStringLiteral("TextZoneStyle_Rotation"),
                             [](const QAVStyleSetting& s) { return s.getAngleSettings(); },
                             [] { return VEZIUserPreferences().getMenuTextDefaultRotation(); });
}

QSizeF QAVTextStyle::getSize() const
{
    const QAVStyleSettingPtr setting = findSettingByPersistentName(QStringLiteral("Size"));
    if (!setting || !setting->getSettingDictionaryRep().isValid())
        return QSizeF(0, 0);
    if (setting->getSettingDictionaryRep().typeId() != QMetaType::QVariantMap)
        return QSizeF(10, 10);
    const QVariantMap value = setting->getSettingDictionaryRep().toMap();
    return QSizeF(float(uint32_t(value.value(QStringLiteral("Width")).toLongLong())),
                  float(uint32_t(value.value(QStringLiteral("Height")).toLongLong())));
}
