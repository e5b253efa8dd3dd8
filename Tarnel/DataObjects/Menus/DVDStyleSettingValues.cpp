// Style setting values over data objects: each kind captured from an object's properties into a
// setting value, written back from a setting into the properties (one set-property message per
// property, so that undo and notifications see it), and the text kind read back out of its stored
// forms (styled text, RTF, archived styled text).
#include "CoreUtils/QAVThemes/QAVStyle.h"

#include "DataObjects/AttributedStringExtractor.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/DVDStyledTextProperty.h"
#include "DataObjects/Menus/DVDButton.h"
#include "DataObjects/Menus/DVDButtonTheme.h"
#include "DataObjects/Menus/DVDMenu.h"
#include "DataObjects/Menus/DVDMenuTransition.h"
#include "DataObjects/Menus/DVDStyleSettingSupport.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"

namespace {

const QString kDVDStyleSettingValuesData = QStringLiteral("Data");
const QString kDVDStyleSettingValuesRepLocFormat = QStringLiteral("RepLocFormat");
const QString kRepImage = QStringLiteral("RepImage");

QVariantMap settingValue(const QVariant& data, const QVariant& rep)
{
    return {{kDVDStyleSettingValuesData, data}, {kDVDStyleSettingValuesRepLocFormat, rep}};
}

bool isStyledText(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<DVDStyledText>();
}

} // namespace

// ---- Property access by name number ----

namespace DVDStyleSettingSupport {

DVDProperty* propertyNr(const Tarnelobject* object, int32_t nameNr)
{
    return object ? object->getPropertyByNameNr(Tarnelobject::kInspectList, nameNr) : nullptr;
}

QVariant propertyValue(const Tarnelobject* object, int32_t nameNr)
{
    const DVDProperty* p = propertyNr(object, nameNr);
    return p ? p->currentValueForMessage() : QVariant();
}

bool changeByNr(Tarnelobject* object, int32_t nameNr, const std::function<void(DVDMessage&)>& appendValue)
{
    DVDProperty* p = propertyNr(object, nameNr);
    if (!p)
        return false;
    auto m = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_ID, object->getID(), object->getID());
    m->appendUInt32Value(p->getPropertyID());
    appendValue(*m);
    return object->changeProperty(p, m.get());
}

bool changeUInt64ByNr(Tarnelobject* object, int32_t nameNr, uint64_t value)
{
    return changeByNr(object, nameNr, [value](DVDMessage& m) { m.appendUInt64Value(value); });
}

const DVDAttribStringProperty* textProperty(const Tarnelobject* object, int32_t nameNr)
{
    return dynamic_cast<const DVDAttribStringProperty*>(propertyNr(object, nameNr));
}

bool projectIsNTSC(const Tarnelobject* object)
{
    DVDProject* project = object ? object->getProject() : nullptr;
    return project && project->getDVDDisk() ? DVDDiskInterface(*project).isNTSC() : true;
}

} // namespace DVDStyleSettingSupport

using namespace DVDStyleSettingSupport;

// ---- Text reads ----

QString QAVStyleSetting::getTextSettingsIsRTF(bool isRTF) const
{
    const QVariant data = settingData();
    if (!data.isValid())
        return QString(QLatin1String(""));
    if (isStyledText(data))
        return data.value<DVDStyledText>().string();
    if (data.typeId() == QMetaType::QByteArray) {
        const std::optional<DVDStyledText> text = AttributedStringExtractor::extractFrom(data.toByteArray(), isRTF);
        return text ? text->string() : QString(QLatin1String(""));
    }
    return data.toString();
}

std::optional<DVDStyledText> QAVStyleSetting::getAttributedTextSettingsIsRTF(bool isRTF) const
{
    const QVariant data = settingData();
    if (isStyledText(data))
        return data.value<DVDStyledText>();
    if (data.typeId() == QMetaType::QByteArray)
        return AttributedStringExtractor::extractFrom(data.toByteArray(), isRTF);
    return std::nullopt;
}

bool QAVStyleSetting::isAttributedTextSetting() const
{
    const QVariant data = settingData();
    return isStyledText(data) || data.typeId() == QMetaType::QByteArray;
}

// ---- Captures ----

QVariantMap QAVStyleSetting::getMotionSettingsDictionary(const Tarnelobject* object, int32_t start, int32_t loop,
                                                         int32_t duration, int32_t endState, int32_t timeout)
{
    const uint64_t s = propertyValue(object, start).toULongLong();
    const uint64_t l = propertyValue(object, loop).toULongLong();
    const uint64_t d = propertyValue(object, duration).toULongLong();
    const uint64_t e = propertyValue(object, endState).toULongLong();
    const uint32_t t = uint32_t(propertyValue(object, timeout).toULongLong());
    const QVariantMap data{{QStringLiteral("Start"), qulonglong(s)},
                           {QStringLiteral("Loop"), qulonglong(l)},
                           {QStringLiteral("Duration"), qulonglong(d)},
                           {QStringLiteral("State"), qulonglong(e)},
                           {QStringLiteral("Timeout"), uint(t)}};
    return settingValue(data, createMotionRep(s, l, d, e, t, projectIsNTSC(object)));
}

QVariantMap QAVStyleSetting::getShadowSettingsDictionary(const Tarnelobject* object, int32_t angle, int32_t alpha,
                                                         int32_t diffusion, int32_t distance, int32_t color)
{
    const float a = propertyValue(object, angle).toFloat();
    const float o = propertyValue(object, alpha).toFloat();
    const float r = propertyValue(object, diffusion).toFloat();
    const float f = propertyValue(object, distance).toFloat();
    const uint32_t c = uint32_t(propertyValue(object, color).toULongLong());
    const QVariantMap data{{QStringLiteral("Angle"), a},
                           {QStringLiteral("Alpha"), o},
                           {QStringLiteral("Diffusion"), r},
                           {QStringLiteral("Distance"), f},
                           {QStringLiteral("Color"), uint(c)}};
    QVariantMap value = settingValue(data, createShadowRep(a, o, r, f, c));
    value.insert(kRepImage, createColorRep(c));
    return value;
}

QVariantMap QAVStyleSetting::getSizeSettingsDictionary(const DVDButton* button)
{
    const QRectF rect = button ? button->getRect() : QRectF();
    const QVariantMap data{{QStringLiteral("Width"), rect.width()}, {QStringLiteral("Height"), rect.height()}};
    return settingValue(data, createSizeRep(float(rect.width()), float(rect.height())));
}

QVariantMap QAVStyleSetting::getOffsetSettingsDictionary(const DVDButton* button, int32_t nameNr)
{
    QPointF offset;
    if (button && nameNr == 503)
        offset = button->getContentAssetOffset();
    else if (button && nameNr == 354)
        offset = button->getTextPositionAsPoint();
    const QVariantMap data{{QStringLiteral("X"), offset.x()}, {QStringLiteral("Y"), offset.y()}};
    return settingValue(data, createOffsetRep(float(offset.x()), float(offset.y())));
}

QVariantMap QAVStyleSetting::getMapTypeSettingsDictionary(const Tarnelobject* object, int32_t nameNr)
{
    const uint64_t type = propertyValue(object, nameNr).toULongLong();
    return settingValue(qulonglong(type), createMapTypeRep(type));
}

QVariantMap QAVStyleSetting::getYesNoSettingsDictionary(const Tarnelobject* object, int32_t nameNr)
{
    const bool yes = propertyValue(object, nameNr).toULongLong() == 1;
    return settingValue(yes, createYesNoRep(yes));
}

QVariantMap QAVStyleSetting::getTextPosSettingsDictionary(const Tarnelobject* object, int32_t nameNr)
{
    const uint64_t position = propertyValue(object, nameNr).toULongLong();
    return settingValue(qulonglong(position), createTextPosRep(position));
}

namespace {

// The attribute at index 0 of the text when it is not empty and has one, else the default format's.
QVariant leadingAttribute(const Tarnelobject* object, int32_t nameNr, const QString& attribute)
{
    const DVDAttribStringProperty* text = textProperty(object, nameNr);
    if (!text)
        return QVariant();
    const DVDStyledText& value = text->getNSAttributedStringValue();
    if (!value.isEmpty()) {
        const QVariant first = value.attributesAt(0).value(attribute);
        if (first.isValid())
            return first;
    }
    return text->getDefaultFormat().value(attribute);
}

} // namespace

QVariantMap QAVStyleSetting::getFontSettingsDictionary(const Tarnelobject* object, int32_t nameNr)
{
    const QVariant attribute = leadingAttribute(object, nameNr, kDVDFontAttribute);
    if (attribute.typeId() != QMetaType::QFont)
        return settingValue(QVariantMap(), createFontRep(std::nullopt));
    const QFont font = attribute.value<QFont>();
    const QVariantMap data{{QStringLiteral("Name"), font.family()}, {QStringLiteral("Size"), font.pointSizeF()}};
    return settingValue(data, createFontRep(font));
}

QVariantMap QAVStyleSetting::getColorSetSettingsDictionary(const Tarnelobject* object, int32_t nameNr)
{
    const uint32_t set = uint32_t(propertyValue(object, nameNr).toULongLong());
    return settingValue(uint(set), createIntRep(int32_t(set + 1)));
}

QVariantMap QAVStyleSetting::getTextSettingsDictionary(const Tarnelobject* object, int32_t nameNr)
{
    const DVDAttribStringProperty* text = textProperty(object, nameNr);
    const DVDStyledText value = text ? text->getNSAttributedStringValue() : DVDStyledText();
    return settingValue(value.archivedData(), createTextRep(value.string()));
}

QVariantMap QAVStyleSetting::getAngleSettingsDictionary(const Tarnelobject* object, int32_t nameNr)
{
    const float angle = propertyValue(object, nameNr).toFloat();
    return settingValue(angle, createAngleRep(angle));
}

QVariantMap QAVStyleSetting::getColorSettingsDictionary(const Tarnelobject* object, int32_t nameNr)
{
    const QVariant attribute = leadingAttribute(object, nameNr, kDVDForegroundColorAttribute);
    const uint32_t color = attribute.typeId() == QMetaType::QColor ? packedColor(attribute.value<QColor>()) : 0;
    return {{kDVDStyleSettingValuesData, uint(color)}, {kRepImage, createColorRep(color)}};
}

QVariantMap QAVStyleSetting::getTransitionSettingDictionary(const DVDMenuTransition* transition)
{
    return transition ? transition->createTransitionStyleSettingDictionary() : QVariantMap();
}

// ---- Writes ----

void QAVStyleSetting::applyMotionSettings(Tarnelobject* object, int32_t start, int32_t loop, int32_t duration,
                                          int32_t endState, int32_t timeout) const
{
    // Parts the value does not hold leave their property as it is.
    const QVariantMap data = settingData().toMap();
    const auto set64 = [&](const char* key, int32_t nr) {
        const QVariant v = data.value(QLatin1String(key));
        if (v.isValid())
            changeUInt64ByNr(object, nr, v.toULongLong());
    };
    set64("Start", start);
    set64("Loop", loop);
    set64("Duration", duration);
    set64("State", endState);
    const QVariant t = data.value(QStringLiteral("Timeout"));
    if (t.isValid())
        changeByNr(object, timeout, [t](DVDMessage& m) { m.appendUInt32Value(uint32_t(t.toULongLong())); });
}

void QAVStyleSetting::applyShadowSettings(Tarnelobject* object, int32_t angle, int32_t alpha, int32_t diffusion,
                                          int32_t distance, int32_t color) const
{
    const QVariantMap data = settingData().toMap();
    const auto setFloat = [&](const char* key, int32_t nr) {
        const QVariant v = data.value(QLatin1String(key));
        if (v.isValid())
            changeByNr(object, nr, [f = v.toFloat()](DVDMessage& m) { m.appendFloatValue(f); });
    };
    setFloat("Angle", angle);
    setFloat("Alpha", alpha);
    setFloat("Diffusion", diffusion);
    setFloat("Distance", distance);
    const QVariant c = data.value(QStringLiteral("Color"));
    if (c.isValid())
        changeByNr(object, color, [c](DVDMessage& m) { m.appendUInt32Value(uint32_t(c.toULongLong())); });
}

void QAVStyleSetting::applySizeSettings(DVDButton* button, const QAVStyleSetting* resolution) const
{
    if (!button)
        return;
    const QSizeF size = getSizeSettings();
    const QString name = resolution ? resolution->getSettingDictionaryRep().toString() : QString();
    DVDButtonTheme::resizeToWidth(*button, int32_t(size.width()), int32_t(size.height()), name);
}

void QAVStyleSetting::applyMapTypeSettings(Tarnelobject* object, int32_t nameNr) const
{
    changeUInt64ByNr(object, nameNr, getMapTypeSettings());
}

void QAVStyleSetting::applyYesNoSettings(Tarnelobject* object, int32_t nameNr) const
{
    changeUInt64ByNr(object, nameNr, getYesNoSettings() ? 1 : 0);
}

void QAVStyleSetting::applyTextPosSettings(Tarnelobject* object, int32_t nameNr) const
{
    changeUInt64ByNr(object, nameNr, getTextPosSettings());
}

void QAVStyleSetting::applyColorSetSettings(Tarnelobject* object, int32_t nameNr) const
{
    changeByNr(object, nameNr, [v = getColorSetSettings()](DVDMessage& m) { m.appendUInt32Value(v); });
}

void QAVStyleSetting::applyAngleSettings(Tarnelobject* object, int32_t nameNr) const
{
    changeByNr(object, nameNr, [v = getAngleSettings()](DVDMessage& m) { m.appendFloatValue(v); });
}

void QAVStyleSetting::applyTransitionSetting(DVDMenu* menu) const
{
    if (DVDMenuTransition* transition = menu ? menu->getTransition() : nullptr)
        transition->applyTransitionStyleSettingDictionary(mValue.toMap());
}
