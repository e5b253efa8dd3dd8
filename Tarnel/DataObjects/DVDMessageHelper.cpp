// The property helpers of DVDMessage and the reader of model notifications.
#include "DataObjects/DVDMessageHelper.h"

#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDMessageClient.h"
#include "DataObjects/DVDMessageDispatcher.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDPropertyP.h"
#include "Runtime/NotificationCenter.h"

const char* const kDVDMessageKey = "DVDMessage";
const char* const kDVDMessageTypeKey = "MessageTypeKey";
const char* const kDVDNotificationSrcKey = "NotificationSrcKey";
const char* const kDVDCountValuesKey = "CountValuesKey";
const char* const kDVDTypesKey = "TypesKey";
const char* const kDVDPropertyKey = "PropertyKey";

namespace {

constexpr const char* kMessageSource = "DataObjects/DVDMessage";
constexpr const char* kHelperSource = "DataObjects/DVDMessageHelper";

QVariant valueOfKind(const DVDPropertyP* property, int32_t kind, const char* sourceName)
{
    if (!property || property->getPropertyType() != kind) {
        DVDModelAssertText("property kind", sourceName);
        return QVariant();
    }
    return property->currentValueForMessage();
}

QString indexKey(uint16_t index)
{
    return QString::number(index);
}

std::shared_ptr<DVDPropertyP> propertyOf(const Platform::Notification& note)
{
    return note.userInfo.value(QLatin1String(kDVDPropertyKey)).value<std::shared_ptr<DVDPropertyP>>();
}

int32_t recordedType(const Platform::Notification& note, uint16_t index)
{
    return DVDMessageHelper::valueTypeForNSNumberWithTypeDict(
        note.userInfo.value(QLatin1String(kDVDTypesKey)).toMap(), index);
}

template <typename T>
bool holds(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<T>();
}

bool isNumber(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Bool:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

} // namespace

// ---- DVDMessage's property helpers ----

std::shared_ptr<DVDPropertyP> DVDMessage::getPropertyFromMessage() const
{
    for (uint16_t i = 0; i < m_countValues; ++i)
        if (findValue(i)->type == eDATATYPE_PROPERTY)
            return findValue(i)->idValue.value<std::shared_ptr<DVDPropertyP>>();
    return nullptr;
}

int32_t DVDMessage::getPropertyNameNr() const
{
    const auto property = getPropertyFromMessage();
    return property ? property->getPropertyNameNumber() : 0;
}

uint64_t DVDMessage::getValueFromChoiceListProperty() const
{
    const QVariant v = valueOfKind(getPropertyFromMessage().get(), kDVDPropertyKindSingleChoice, kMessageSource);
    return v.isValid() ? v.toULongLong() : 0;
}

bool DVDMessage::getBOOLValueFromChoiceListProperty() const
{
    return getValueFromChoiceListProperty() != 0;
}

float DVDMessage::getValueFromFloatProperty() const
{
    const QVariant v = valueOfKind(getPropertyFromMessage().get(), kDVDPropertyKindFloat, kMessageSource);
    return v.isValid() ? v.toFloat() : 0.0f;
}

uint32_t DVDMessage::getValueFromUIntegerProperty() const
{
    const QVariant v = valueOfKind(getPropertyFromMessage().get(), kDVDPropertyKindUInteger, kMessageSource);
    return v.isValid() ? v.toUInt() : 0;
}

QRectF DVDMessage::getValueFromRectProperty() const
{
    const QVariant v = valueOfKind(getPropertyFromMessage().get(), kDVDPropertyKindRect, kMessageSource);
    return v.isValid() ? v.toRectF() : QRectF(0, 0, 0, 0);
}

QPointF DVDMessage::getValueFromPointProperty() const
{
    const QVariant v = valueOfKind(getPropertyFromMessage().get(), kDVDPropertyKindPoint, kMessageSource);
    return v.isValid() ? v.toPointF() : QPointF(0, 0);
}

QSizeF DVDMessage::getNSSizeFromPointProperty() const
{
    const QPointF p = getValueFromPointProperty();
    return QSizeF(p.x(), p.y());
}

DVDOID DVDMessage::getOIDFromChildProperty() const
{
    const QVariant v = valueOfKind(getPropertyFromMessage().get(), kDVDPropertyKindChild, kMessageSource);
    return v.isValid() ? v.toULongLong() : kDVDInvalidChildOID;
}

uint64_t DVDMessage::getOldValueFromULIntegerProperty() const
{
    if (getValueType(1) != eDATATYPE_UINT64) {
        DVDModelAssertText("[self getValueType:1] == eDATATYPE_UINT64", kMessageSource);
        return 0;
    }
    return getUInt64Value(1);
}

bool DVDMessage::hasChildPropertyType() const
{
    const auto property = getPropertyFromMessage();
    return property && property->getPropertyType() == kDVDPropertyKindChild;
}

// ---- Notifications ----

QVariantMap DVDMessageHelper::userInfoForMessage(const DVDMessage& message)
{
    QVariantMap info;
    info.insert(QLatin1String(kDVDMessageKey),
                QVariant::fromValue(std::const_pointer_cast<DVDMessage>(message.shared_from_this())));
    info.insert(QLatin1String(kDVDMessageTypeKey), QVariant::fromValue(int(message.getMessageType())));
    info.insert(QLatin1String(kDVDNotificationSrcKey), QVariant::fromValue(qulonglong(message.getMessageSource())));
    info.insert(QLatin1String(kDVDCountValuesKey), QVariant::fromValue(ushort(message.getCountValues())));
    QVariantMap types;
    bool havePropertyKey = false;
    for (uint16_t i = 0; i < message.getCountValues(); ++i) {
        const int32_t type = message.getValueType(i);
        types.insert(indexKey(i), QVariant::fromValue(int(type)));
        const QVariant value = message.notificationValue(i);
        if (!value.isValid())
            continue; // a value without an object leaves its index out
        info.insert(indexKey(i), value);
        if (type == eDATATYPE_PROPERTY && !havePropertyKey) {
            info.insert(QLatin1String(kDVDPropertyKey), value);
            havePropertyKey = true;
        }
    }
    info.insert(QLatin1String(kDVDTypesKey), types);
    return info;
}

int32_t DVDMessageHelper::getMessageTypeInNotification(const Platform::Notification& note)
{
    return note.userInfo.value(QLatin1String(kDVDMessageTypeKey)).toInt();
}

DVDOID DVDMessageHelper::getSourceInNotification(const Platform::Notification& note)
{
    return note.userInfo.value(QLatin1String(kDVDNotificationSrcKey)).toULongLong();
}

uint16_t DVDMessageHelper::countValuesInNotification(const Platform::Notification& note)
{
    return uint16_t(note.userInfo.value(QLatin1String(kDVDCountValuesKey)).toUInt());
}

std::shared_ptr<DVDPropertyP> DVDMessageHelper::getPropertyInNotification(const Platform::Notification& note)
{
    return propertyOf(note);
}

int32_t DVDMessageHelper::getPropertyNameNrInNotification(const Platform::Notification& note)
{
    const auto property = propertyOf(note);
    return property ? property->getPropertyNameNumber() : 0;
}

namespace {

QVariant numberWithRecordedType(uint16_t index, const Platform::Notification& note, int32_t type)
{
    const QVariant v = note.userInfo.value(indexKey(index));
    if (!v.isValid() || !isNumber(v) || recordedType(note, index) != type) {
        DVDModelAssertText("number of the expected type", kHelperSource);
        return QVariant();
    }
    return v;
}

} // namespace

uint32_t DVDMessageHelper::getUInt32Value(uint16_t index, const Platform::Notification& note)
{
    return numberWithRecordedType(index, note, eDATATYPE_UINT32).toUInt();
}

int32_t DVDMessageHelper::getSInt32Value(uint16_t index, const Platform::Notification& note)
{
    return numberWithRecordedType(index, note, eDATATYPE_SINT32).toInt();
}

uint64_t DVDMessageHelper::getUInt64Value(uint16_t index, const Platform::Notification& note)
{
    return numberWithRecordedType(index, note, eDATATYPE_UINT64).toULongLong();
}

void* DVDMessageHelper::getPointerValue(uint16_t index, const Platform::Notification& note)
{
    const QVariant v = note.userInfo.value(indexKey(index));
    if (!holds<void*>(v)) {
        DVDModelAssertText("wrapped pointer", kHelperSource);
        return nullptr;
    }
    return v.value<void*>();
}

int32_t DVDMessageHelper::valueTypeForNSNumberWithTypeDict(const QVariantMap& types, uint16_t index)
{
    return types.value(indexKey(index)).toInt();
}

int32_t DVDMessageHelper::getValueType(uint16_t index, const Platform::Notification& note)
{
    const QVariant v = note.userInfo.value(indexKey(index));
    if (!v.isValid())
        return 0;
    if (holds<std::shared_ptr<DVDPropertyP>>(v))
        return eDATATYPE_PROPERTY;
    if (holds<std::shared_ptr<DVDString>>(v))
        return eDATATYPE_STRING;
    if (holds<QString>(v))
        return eDATATYPE_NSSTRING;
    if (holds<std::shared_ptr<DVDChoiceList>>(v))
        return eDATATYPE_CHOICELIST;
    if (holds<std::shared_ptr<DVDBitset>>(v))
        return eDATATYPE_BITSET;
    if (holds<QByteArray>(v))
        return eDATATYPE_NSDATA;
    // Styled text has no class of its own at this level: trust the recorded type.
    if (recordedType(note, index) == eDATATYPE_NSATTRIBSTRING)
        return eDATATYPE_NSATTRIBSTRING;
    if (holds<QVariantMap>(v))
        return eDATATYPE_NSDICTIONARY;
    if (holds<QVariantList>(v))
        return eDATATYPE_NSARRAY;
    if (isNumber(v))
        return recordedType(note, index);
    if (holds<void*>(v))
        return eDATATYPE_CHARP;
    return eDATATYPE_ANYOBJECT;
}

uint64_t DVDMessageHelper::getValueFromChoiceListPropertyInNotification(const Platform::Notification& note)
{
    const QVariant v = valueOfKind(propertyOf(note).get(), kDVDPropertyKindSingleChoice, kHelperSource);
    return v.isValid() ? v.toULongLong() : 0;
}

bool DVDMessageHelper::getBOOLValueFromChoiceListPropertyInNotification(const Platform::Notification& note)
{
    return getValueFromChoiceListPropertyInNotification(note) != 0;
}

uint64_t DVDMessageHelper::getValueFromULIntegerPropertyInNotification(const Platform::Notification& note)
{
    const QVariant v = valueOfKind(propertyOf(note).get(), kDVDPropertyKindULInteger, kHelperSource);
    return v.isValid() ? v.toULongLong() : 0;
}

DVDOID DVDMessageHelper::getOIDFromChildPropertyInNotification(const Platform::Notification& note)
{
    const QVariant v = valueOfKind(propertyOf(note).get(), kDVDPropertyKindChild, kHelperSource);
    return v.isValid() ? v.toULongLong() : kDVDInvalidChildOID;
}

int32_t DVDMessageHelper::getClassIDFromChildPropertyInNotification(const Platform::Notification& note)
{
    const DVDOID child = getOIDFromChildPropertyInNotification(note);
    if (!isValidOID(child))
        return -1;
    return DVDMessageDispatcher::sharedInstance()->getClassID(child);
}

bool DVDMessageHelper::notificationHasChildPropertyType(const Platform::Notification& note)
{
    const auto property = propertyOf(note);
    return property && property->getPropertyType() == kDVDPropertyKindChild;
}

QPointF DVDMessageHelper::getValueFromPointPropertyInNotification(const Platform::Notification& note)
{
    const QVariant v = valueOfKind(propertyOf(note).get(), kDVDPropertyKindPoint, kHelperSource);
    return v.isValid() ? v.toPointF() : QPointF(0, 0);
}

QSizeF DVDMessageHelper::getNSSizeFromPointPropertyInNotification(const Platform::Notification& note)
{
    const QPointF p = getValueFromPointPropertyInNotification(note);
    return QSizeF(p.x(), p.y());
}

uint64_t DVDMessageHelper::getOldValueFromULIntegerPropertyInNotification(const Platform::Notification& note)
{
    return numberWithRecordedType(1, note, eDATATYPE_UINT64).toULongLong();
}

QPointF DVDMessageHelper::getOldValueFromPointPropertyInNotification(const Platform::Notification& note)
{
    const QVariant x = note.userInfo.value(indexKey(1));
    const QVariant y = note.userInfo.value(indexKey(2));
    if (!isNumber(x) || !isNumber(y) || recordedType(note, 1) != eDATATYPE_SINT32 ||
        recordedType(note, 2) != eDATATYPE_SINT32) {
        DVDModelAssertText("two SINT32 values", kHelperSource);
        return QPointF(0, 0);
    }
    return QPointF(x.toInt(), y.toInt());
}
