#include "CoreUtils/QAVThemes/QAVStyle.h"

#include "Runtime/Bundle.h"
#include "Runtime/Format.h"
#include "Runtime/PropertyList.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>

#include <array>
#include <optional>

namespace {

const QString kStyleNamesTable = QStringLiteral("StyleNames");
const QString kDefaultMarker = QStringLiteral("--default--");
const QString kNotSet = QStringLiteral("notset");

QString styleNamesText(const QString& key)
{
    return Platform::Bundle::named(QStringLiteral("Tarnel")).localizedString(key, QString(), kStyleNamesTable);
}

struct KindNames {
    int32_t type;
    const char* persistent;
    const char* shortName;
};

constexpr std::array<KindNames, 6> kKinds{{
    {kQAVStyleText, "StyleName_Text", "Text"},
    {kQAVStyleButton, "StyleName_Button", "Button"},
    {kQAVStyleDropZone, "StyleName_DropZone", "DropZone"},
    {kQAVStyleMenu, "StyleName_Menu", "Menu"},
    {kQAVStyleGuide, "StyleName_Guide", "Guide"},
    {kQAVStyleLayout, "StyleName_Layout", "Layout"},
}};

// Button-style settings in the order of their numbers (1 to 17).
const QStringList& buttonSettingKeys()
{
    static const QStringList keys{
        QStringLiteral("ButtonZoneStyle_Size"),          QStringLiteral("ButtonZoneStyle_Asset"),
        QStringLiteral("ButtonZoneStyle_Motion"),        QStringLiteral("ButtonZoneStyle_Shape"),
        QStringLiteral("ButtonZoneStyle_ContentOffset"), QStringLiteral("ButtonZoneStyle_Shadow"),
        QStringLiteral("ButtonStyle_HighlightSet"),      QStringLiteral("ButtonStyle_AutoAction"),
        QStringLiteral("ButtonStyle_Invisible"),         QStringLiteral("ButtonTextStyle_AutoFillText"),
        QStringLiteral("ButtonTextStyle_AutoFillTextArchived"), QStringLiteral("ButtonTextStyle_Font"),
        QStringLiteral("ButtonTextStyle_Color"),         QStringLiteral("ButtonStyle_TextPosition"),
        QStringLiteral("ButtonStyle_TextOffset"),        QStringLiteral("ButtonTextStyle_TextShadow"),
        QStringLiteral("ButtonStyle_TextInHighlight"),
    };
    return keys;
}

QString valueDescription(const QVariant& value)
{
    return Platform::FormatArg(value).asString();
}

// Fills a format with up to five arguments.
QString filledFormat(const QString& format, const QVariantList& arguments)
{
    Platform::FormatArgList args;
    for (qsizetype i = 0; i < arguments.size() && i < 5; ++i)
        args.emplace_back(arguments[i]);
    return Platform::formatString(format, args);
}

QString formattedRep(const QVariant& rep, bool localize)
{
    if (rep.typeId() != QMetaType::QVariantList) {
        const QString text = rep.toString();
        return localize ? styleNamesText(text) : text;
    }
    const QVariantList list = rep.toList();
    if (list.isEmpty())
        return QString();
    QString format = list.first().toString();
    if (localize)
        format = styleNamesText(format);
    return list.size() == 1 ? format : filledFormat(format, list.mid(1));
}

} // namespace

QString getSettingNameForEnum(uint32_t number)
{
    const QStringList& keys = buttonSettingKeys();
    if (number >= 1 && number <= uint32_t(keys.size()))
        return keys[qsizetype(number) - 1];
    return QStringLiteral("unknown");
}

QString QAVStylePersistentNameForType(int32_t type)
{
    for (const KindNames& kind : kKinds)
        if (kind.type == type)
            return QString::fromLatin1(kind.persistent);
    return QStringLiteral("Unknown Style");
}

QString QAVStyleShortNameForType(int32_t type)
{
    for (const KindNames& kind : kKinds)
        if (kind.type == type)
            return QString::fromLatin1(kind.shortName);
    return QString();
}

// ---- QAVStyleSetting ----

QAVStyleSetting::QAVStyleSetting(const QVariant& value, const QString& name, bool checked)
    : mSettingPName(name), mCheckStatus(checked), mValue(value)
{
}

QAVStyleSettingPtr QAVStyleSetting::copy() const
{
    return std::make_shared<QAVStyleSetting>(*this);
}

QString QAVStyleSetting::getUserName() const
{
    return styleNamesText(mSettingPName);
}

bool QAVStyleSetting::setSettingDictionaryRep(const QVariant& value)
{
    mValue = value;
    mColorArray = QString();
    return true;
}

QString QAVStyleSetting::_createColorSwatches(const QVariantList& colors, const QString& text)
{
    QStringList pieces;
    if (!text.isEmpty())
        pieces << text;
    for (const QVariant& color : colors) {
        const uint32_t rgb = uint32_t(color.toULongLong());
        pieces << QStringLiteral("(%1, %2, %3)").arg((rgb >> 16) & 0xFF).arg((rgb >> 8) & 0xFF).arg(rgb & 0xFF);
    }
    return pieces.join(QLatin1Char(' '));
}

QString QAVStyleSetting::getSettingStringRep() const
{
    if (mValue.typeId() == QMetaType::QString) {
        const QString text = mValue.toString();
        return text == kDefaultMarker ? styleNamesText(kDefaultMarker) : text;
    }
    if (mValue.typeId() != QMetaType::QVariantMap)
        return valueDescription(mValue);

    const QVariantMap dict = mValue.toMap();
    QString text;
    if (dict.contains(QStringLiteral("Rep"))) {
        text = dict.value(QStringLiteral("Rep")).toString();
    } else if (dict.contains(QStringLiteral("RepLoc"))) {
        text = styleNamesText(dict.value(QStringLiteral("RepLoc")).toString());
    } else if (dict.contains(QStringLiteral("RepFormat"))) {
        const QVariant rep = dict.value(QStringLiteral("RepFormat"));
        // A format that is no list (or an empty one) is shown as it stands, without swatches.
        if (rep.typeId() != QMetaType::QVariantList || rep.toList().isEmpty())
            return valueDescription(rep);
        text = formattedRep(rep, false);
    } else if (dict.contains(QStringLiteral("RepLocFormat"))) {
        text = formattedRep(dict.value(QStringLiteral("RepLocFormat")), true);
    }

    const QVariant image = dict.value(QStringLiteral("RepImage"));
    if (image.typeId() == QMetaType::QVariantList) {
        if (mColorArray.isNull())
            mColorArray = _createColorSwatches(image.toList(), text);
        text = mColorArray;
    }
    // Nothing to show (an empty swatch list included): the value's keys and values as they stand.
    if (text.isEmpty()) {
        for (auto it = dict.cbegin(); it != dict.cend(); ++it)
            text += Platform::stringWithFormat(QStringLiteral("%@:%@  "), it.key(), valueDescription(it.value()));
    }
    return text;
}

QAVStyleSettingPtr QAVColorSetting::copy() const
{
    return std::make_shared<QAVColorSetting>(*this);
}

QAVDefaultSetting::QAVDefaultSetting(const QVariant& value, const QString& name, bool checked, Describer describer,
                                     const QVariant& param)
    : QAVStyleSetting(value, name, checked), mDefaultReprSelector(std::move(describer)), mParam(param)
{
}

QAVStyleSettingPtr QAVDefaultSetting::copy() const
{
    return std::make_shared<QAVDefaultSetting>(*this);
}

QString QAVDefaultSetting::getSettingStringRep() const
{
    if (mValue.typeId() == QMetaType::QString && mValue.toString() == kDefaultMarker && mDefaultReprSelector)
        return mDefaultReprSelector(mParam);
    return QAVStyleSetting::getSettingStringRep();
}

// ---- QAVStyle ----

struct QAVStyleFactory {
    static QAVStylePtr make(int32_t type, float version)
    {
        switch (type) {
        case kQAVStyleText: return QAVStylePtr(new QAVTextStyle(version));
        case kQAVStyleButton: return QAVStylePtr(new QAVButtonStyle(version));
        case kQAVStyleDropZone: return QAVStylePtr(new QAVDropZoneStyle(version));
        case kQAVStyleMenu: return QAVStylePtr(new QAVMenuStyle(version));
        case kQAVStyleGuide: return QAVStylePtr(new QAVGuideStyle(version));
        case kQAVStyleLayout: return QAVStylePtr(new QAVLayoutStyle(version));
        default: return nullptr;
        }
    }
};

QAVStylePtr QAVStyle::createQAVStyleWithDictionary(const QVariantMap& dictionary, int32_t type, float version)
{
    QAVStylePtr style = QAVStyleFactory::make(type, version);
    if (style)
        style->loadDictionary(dictionary);
    return style;
}

int32_t QAVStyle::typeForName(const QString& name, float version)
{
    if (name.isEmpty())
        return 0;
    if (version < 0.5f)
        for (const KindNames& kind : kKinds)
            if (name.compare(QLatin1String(kind.shortName), Qt::CaseInsensitive) == 0)
                return kind.type;
    for (const KindNames& kind : kKinds)
        if (name.compare(QLatin1String(kind.persistent), Qt::CaseInsensitive) == 0)
            return kind.type;
    return 0;
}

QAVStylePtr QAVStyle::createQAVStyleWithDictionary(const QVariantMap& dictionary, const QString& name, float version)
{
    const int32_t type = typeForName(name, version);
    return type ? createQAVStyleWithDictionary(dictionary, type, version) : nullptr;
}

QString QAVStyle::getUserName() const
{
    return styleNamesText(getPersistentName());
}

void QAVStyle::loadDictionary(const QVariantMap& dictionary)
{
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it)
        addSetting(it.key(), it.value());
}

void QAVStyle::addKeys(const QVariantMap& dictionary, const QStringList& keys)
{
    for (const QString& key : keys) {
        auto it = dictionary.constFind(key);
        if (it != dictionary.cend())
            addSetting(key, it.value());
    }
}

QAVStyleSettingPtr QAVStyle::getSetting(uint32_t index) const
{
    return index < uint32_t(mSettings.size()) ? mSettings[qsizetype(index)] : nullptr;
}

QAVStyleSettingPtr QAVStyle::findSettingByPersistentName(const QString& name) const
{
    if (name.isNull())
        return nullptr;
    for (const QAVStyleSettingPtr& setting : mSettings)
        if (setting->getPersistentName() == name)
            return setting;
    return nullptr;
}

QAVStyleSettingPtr QAVStyle::findSettingByUserName(const QString& name) const
{
    if (name.isNull())
        return nullptr;
    for (const QAVStyleSettingPtr& setting : mSettings)
        if (setting->getUserName() == name)
            return setting;
    return nullptr;
}

QString QAVStyle::getSettingUserName(uint32_t index) const
{
    const QAVStyleSettingPtr setting = getSetting(index);
    return setting ? setting->getUserName() : QString();
}

QString QAVStyle::getSettingStringRep(uint32_t index) const
{
    const QAVStyleSettingPtr setting = getSetting(index);
    return setting ? setting->getSettingStringRep() : QString();
}

int QAVStyle::getCheckState() const
{
    bool sawChecked = false;
    bool sawUnchecked = false;
    for (const QAVStyleSettingPtr& setting : mSettings) {
        (setting->getCheckStateOfSetting() ? sawChecked : sawUnchecked) = true;
        if (sawChecked && sawUnchecked)
            return -1;
    }
    return sawChecked ? 1 : 0;
}

void QAVStyle::setCheckState(bool checked)
{
    for (const QAVStyleSettingPtr& setting : mSettings)
        setting->setCheckStateOfSetting(checked);
}

bool QAVStyle::getCheckStateOfSetting(uint32_t index) const
{
    const QAVStyleSettingPtr setting = getSetting(index);
    return setting && setting->getCheckStateOfSetting();
}

void QAVStyle::setCheckStateOfSetting(uint32_t index, bool checked)
{
    if (const QAVStyleSettingPtr setting = getSetting(index))
        setting->setCheckStateOfSetting(checked);
}

QVariantMap QAVStyle::getDictionary() const
{
    QVariantMap dictionary;
    for (const QAVStyleSettingPtr& setting : mSettings)
        if (setting->getCheckStateOfSetting())
            dictionary.insert(setting->getPersistentName(), setting->getSettingDictionaryRep());
    return dictionary;
}

void QAVStyle::addSetting(const QString& name, const QVariant& value)
{
    mSettings.append(std::make_shared<QAVStyleSetting>(value, name, true));
}

void QAVStyle::applyStyle(const QAVStyle& other)
{
    if (other.getType() != getType())
        return;
    for (const QAVStyleSettingPtr& theirs : other.mSettings) {
        if (!theirs->getCheckStateOfSetting())
            continue;
        if (const QAVStyleSettingPtr mine = findSettingByPersistentName(theirs->getPersistentName()))
            mine->setSettingDictionaryRep(theirs->getSettingDictionaryRep());
        else
            addSetting(theirs->getPersistentName(), theirs->getSettingDictionaryRep());
    }
}

void QAVStyle::applyDictionary(const QVariantMap& dictionary)
{
    if (const QAVStylePtr other = createQAVStyleWithDictionary(dictionary, getType()))
        applyStyle(*other);
}

void QAVStyle::collectUsedAssetsInto(QSet<QString>&) const {}

bool QAVStyle::replaceAssets(const QHash<QString, QString>&)
{
    return false;
}

void QAVStyle::localizeWithBundle(const QString&) {}

QImage QAVStyle::createStyleThumbnail() const
{
    return QImage();
}

QString QAVStyle::usedPath(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return QString();
    const QString path = value.toMap().value(QStringLiteral("Path")).toString();
    return path.isEmpty() || path.compare(kNotSet, Qt::CaseInsensitive) == 0 ? QString() : path;
}

bool QAVStyle::replacePathOfSetting(const QString& key, const QHash<QString, QString>& map)
{
    const QAVStyleSettingPtr setting = findSettingByPersistentName(key);
    if (!setting || setting->getSettingDictionaryRep().typeId() != QMetaType::QVariantMap)
        return false;
    QVariantMap value = setting->getSettingDictionaryRep().toMap();
    auto it = map.constFind(value.value(QStringLiteral("Path")).toString());
    if (it == map.cend())
        return false;
    value.insert(QStringLiteral("Path"), it.value());
    setting->setSettingDictionaryRep(value);
    return true;
}

// ---- kinds ----

void QAVTextStyle::loadDictionary(const QVariantMap& dictionary)
{
    const QString archived = QStringLiteral("ButtonTextStyle_AutoFillTextArchived");
    addKeys(dictionary, {dictionary.contains(archived) ? archived : QStringLiteral("ButtonTextStyle_AutoFillText"),
                         QStringLiteral("ButtonTextStyle_Font"), QStringLiteral("ButtonTextStyle_Color"),
                         QStringLiteral("ButtonTextStyle_TextShadow"), QStringLiteral("TextZoneStyle_Rotation"),
                         QStringLiteral("ButtonStyle_TextPosition"), QStringLiteral("MenuStyle_Resolution")});
}

namespace {

// The "Data" of a setting's dictionary value (or the value itself when it is no dictionary).
QVariant settingData(const QAVStyle& style, const QString& key)
{
    const QAVStyleSettingPtr setting = style.findSettingByPersistentName(key);
    if (!setting)
        return QVariant();
    const QVariant value = setting->getSettingDictionaryRep();
    return value.typeId() == QMetaType::QVariantMap ? value.toMap().value(QStringLiteral("Data")) : value;
}

// A colour from a packed 0xAARRGGBB number, a "#rrggbb" name or a list of 3 or 4 components (0 to 1).
std::optional<QColor> colorFromData(const QVariant& data)
{
    if (Platform::isNumberValue(data)) {
        const uint32_t argb = uint32_t(data.toULongLong());
        return QColor::fromRgb((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
    }
    if (data.typeId() == QMetaType::QString) {
        const QColor color = QColor::fromString(data.toString());
        return color.isValid() ? std::optional<QColor>(color) : std::nullopt;
    }
    if (data.typeId() == QMetaType::QVariantList) {
        const QVariantList parts = data.toList();
        if (parts.size() >= 3)
            return QColor::fromRgbF(float(parts[0].toDouble()), float(parts[1].toDouble()), float(parts[2].toDouble()));
    }
    return std::nullopt;
}

} // namespace

QImage QAVTextStyle::createStyleThumbnail() const
{
    // Text needs a font database; without a GUI application there is no thumbnail to draw.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QImage();
    QImage image(120, 80, QImage::Format_ARGB32_Premultiplied);

    QFont font;
    const QVariant fontData = settingData(*this, QStringLiteral("ButtonTextStyle_Font"));
    const QString family = fontData.typeId() == QMetaType::QVariantMap
                               ? fontData.toMap().value(QStringLiteral("Name")).toString()
                               : fontData.toString();
    if (!family.isEmpty())
        font.setFamily(family);
    font.setPointSizeF(36);

    const QColor textColor = colorFromData(settingData(*this, QStringLiteral("ButtonTextStyle_Color"))).value_or(Qt::black);
    const double brightness = 0.299 * textColor.redF() + 0.587 * textColor.greenF() + 0.114 * textColor.blueF();
    image.fill(brightness > 0.75 ? Qt::black : Qt::white);

    QVariant textData = settingData(*this, QStringLiteral("ButtonTextStyle_AutoFillTextArchived"));
    if (!textData.isValid())
        textData = settingData(*this, QStringLiteral("ButtonTextStyle_AutoFillText"));
    QString text = textData.typeId() == QMetaType::QString ? textData.toString() : QString();
    text = text.isEmpty() ? styleNamesText(QStringLiteral("Abc")) : text.left(3);

    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(textColor);
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(text);
    const double height = metrics.height();
    // Placed from the bottom-left corner: a third of the free height below the text.
    const double bottom = 80 - (80 - height) / 3;
    painter.drawText(QPointF((120 - width) * 0.5, bottom - metrics.descent()), text);
    return image;
}

void QAVButtonStyle::loadDictionary(const QVariantMap& dictionary)
{
    QStringList keys = buttonSettingKeys();
    keys << QStringLiteral("MenuStyle_Resolution") << QStringLiteral("DVDStandard");
    addKeys(dictionary, keys);
}

void QAVButtonStyle::addSetting(const QString& name, const QVariant& value)
{
    if (name.compare(QLatin1String("ButtonTextStyle_Color"), Qt::CaseInsensitive) == 0)
        mSettings.append(std::make_shared<QAVColorSetting>(value, name, true));
    else
        QAVStyle::addSetting(name, value);
}

namespace {

bool isShapeWithFile(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return false;
    const QString type = value.toMap().value(QStringLiteral("ShapeType")).toString();
    return type.compare(QLatin1String("ShapeTypeShape"), Qt::CaseInsensitive) == 0 ||
           type.compare(QLatin1String("ShapeTypePatch"), Qt::CaseInsensitive) == 0;
}

// Content asset and shape file of a button or drop-zone style.
void collectZoneAssets(const QAVStyle& style, QSet<QString>& paths)
{
    if (const QAVStyleSettingPtr asset = style.findSettingByPersistentName(QStringLiteral("ButtonZoneStyle_Asset"))) {
        const QVariant value = asset->getSettingDictionaryRep();
        const QString used = value.typeId() == QMetaType::QVariantMap
                                 ? value.toMap().value(QStringLiteral("Path")).toString()
                                 : QString();
        if (!used.isEmpty() && used.compare(kNotSet, Qt::CaseInsensitive) != 0)
            paths.insert(used);
    }
    if (const QAVStyleSettingPtr shape = style.findSettingByPersistentName(QStringLiteral("ButtonZoneStyle_Shape"))) {
        const QVariant value = shape->getSettingDictionaryRep();
        const QString used = value.toMap().value(QStringLiteral("Path")).toString();
        if (isShapeWithFile(value) && !used.isEmpty() && used.compare(kNotSet, Qt::CaseInsensitive) != 0)
            paths.insert(used);
    }
}

} // namespace

void QAVButtonStyle::collectUsedAssetsInto(QSet<QString>& paths) const
{
    collectZoneAssets(*this, paths);
}

bool QAVButtonStyle::replaceAssets(const QHash<QString, QString>& map)
{
    bool replaced = replacePathOfSetting(QStringLiteral("ButtonZoneStyle_Asset"), map);
    const QAVStyleSettingPtr shape = findSettingByPersistentName(QStringLiteral("ButtonZoneStyle_Shape"));
    if (shape && isShapeWithFile(shape->getSettingDictionaryRep()))
        replaced = replacePathOfSetting(QStringLiteral("ButtonZoneStyle_Shape"), map) || replaced;
    return replaced;
}

void QAVDropZoneStyle::loadDictionary(const QVariantMap& dictionary)
{
    addKeys(dictionary, {QStringLiteral("ButtonZoneStyle_Size"), QStringLiteral("ButtonZoneStyle_Asset"),
                         QStringLiteral("ButtonZoneStyle_Motion"), QStringLiteral("ButtonZoneStyle_Shape"),
                         QStringLiteral("ButtonZoneStyle_ContentOffset"), QStringLiteral("ButtonZoneStyle_Shadow"),
                         QStringLiteral("TextZoneStyle_Rotation"), QStringLiteral("MenuStyle_Resolution")});
}

void QAVDropZoneStyle::collectUsedAssetsInto(QSet<QString>& paths) const
{
    collectZoneAssets(*this, paths);
}

bool QAVDropZoneStyle::replaceAssets(const QHash<QString, QString>& map)
{
    bool replaced = replacePathOfSetting(QStringLiteral("ButtonZoneStyle_Asset"), map);
    const QAVStyleSettingPtr shape = findSettingByPersistentName(QStringLiteral("ButtonZoneStyle_Shape"));
    if (shape && isShapeWithFile(shape->getSettingDictionaryRep()))
        replaced = replacePathOfSetting(QStringLiteral("ButtonZoneStyle_Shape"), map) || replaced;
    return replaced;
}

void QAVMenuStyle::loadDictionary(const QVariantMap& dictionary)
{
    addKeys(dictionary,
            {QStringLiteral("MenuStyle_BackgroundAsset"), QStringLiteral("MenuStyle_Overlay"),
             QStringLiteral("MenuStyle_AudioAsset"), QStringLiteral("MenuStyle_MultipleAudioAsset"),
             QStringLiteral("MenuStyle_DropZones"), QStringLiteral("MenuStyle_TextFields"),
             QStringLiteral("MenuStyle_ColorSettings"), QStringLiteral("MenuStyle_MappingType"),
             QStringLiteral("MenuStyle_MotionSettings"), QStringLiteral("MenuStyle_ShadowSettings"),
             QStringLiteral("MenuStyle_AspectRatio"), QStringLiteral("MenuStyle_Resolution"),
             QStringLiteral("MenuStyle_FieldFlag"), QStringLiteral("MenuStyle_Transition"),
             QStringLiteral("DVDStandard")});
}

void QAVLayoutStyle::loadDictionary(const QVariantMap& dictionary)
{
    addKeys(dictionary, {QStringLiteral("LayoutStyle_ButtonPlacement"), QStringLiteral("LayoutStyle_ButtonAssets"),
                         QStringLiteral("LayoutStyle_AutoFillText"), QStringLiteral("LayoutStyle_DefaultButton"),
                         QStringLiteral("GuideStyle_GuideSetting"), QStringLiteral("LayoutStyle_Transition"),
                         QStringLiteral("MenuStyle_Resolution"), QStringLiteral("DVDStandard")});
}

QVariantList QAVLayoutStyle::placementEntries() const
{
    const QString key = QStringLiteral("LayoutStyle_ButtonPlacement");
    const QAVStyleSettingPtr setting = findSettingByPersistentName(key);
    if (!setting)
        return {};
    const QVariant entries = setting->getSettingDictionaryRep().toMap().value(key);
    return entries.typeId() == QMetaType::QVariantList ? entries.toList() : QVariantList();
}

bool QAVLayoutStyle::isSpecialButtonName(const QString& name)
{
    return name.startsWith(QLatin1Char('_')) && name.endsWith(QLatin1Char('_'));
}

bool QAVLayoutStyle::isActiveButton(const QVariant&)
{
    return true;
}

// 0 all, 1 normal, 2 special, 3 not active.
QStringList QAVLayoutStyle::buttonNames(int filter) const
{
    QStringList names;
    for (const QVariant& entry : placementEntries()) {
        const QVariantMap map = entry.toMap();
        const QString name = map.value(QStringLiteral("Name")).toString();
        const bool active = isActiveButton(map.value(QStringLiteral("ButtonStyle")));
        const bool special = isSpecialButtonName(name);
        if (filter == 0 || (filter == 1 && active && !special) || (filter == 2 && active && special) ||
            (filter == 3 && !active))
            names << name;
    }
    return names;
}

QStringList QAVLayoutStyle::getAllButtonNames() const
{
    return buttonNames(0);
}

QStringList QAVLayoutStyle::getNormalButtonNames() const
{
    return buttonNames(1);
}

QStringList QAVLayoutStyle::getSpecialButtonNames() const
{
    return buttonNames(2);
}

QStringList QAVLayoutStyle::getNonActiveButtonNames() const
{
    return buttonNames(3);
}
