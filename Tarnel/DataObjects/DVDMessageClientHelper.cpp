// DVDMessageClient's helpers: reading properties out of messages and sending property changes.
#include "DataObjects/DVDMessageClient.h"

#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDPropertyP.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr const char* kDVDMessageClientHelperSource = "DataObjects/DVDMessageClient";

// The property's current value when it is of kind; else a failed assertion and an invalid value.
QVariant valueOfKind(const DVDPropertyP* property, int32_t kind)
{
    if (!property || property->getPropertyType() != kind) {
        DVDModelAssertText("property kind", kDVDMessageClientHelperSource);
        return QVariant();
    }
    return property->currentValueForMessage();
}

// Toward zero, saturated at the 32-bit range (NaN gives 0).
int32_t truncated(double v)
{
    if (!(v == v))
        return 0;
    return int32_t(std::clamp(std::trunc(v), double(INT32_MIN), double(INT32_MAX)));
}

} // namespace

std::shared_ptr<DVDPropertyP> DVDMessageClient::getPropertyFromMessage(const DVDMessage* message)
{
    if (!message)
        return nullptr;
    const uint16_t n = std::min<uint16_t>(message->getCountValues(), 4);
    for (uint16_t i = 0; i < n; ++i)
        if (message->getValueType(i) == eDATATYPE_PROPERTY)
            return message->getPropertyValue(i);
    return nullptr;
}

uint64_t DVDMessageClient::getValueFromChoiceListProperty(const DVDPropertyP* property)
{
    const QVariant v = valueOfKind(property, kDVDPropertyKindSingleChoice);
    return v.isValid() ? v.toULongLong() : 0;
}

uint64_t DVDMessageClient::getValueFromULIntegerProperty(const DVDPropertyP* property)
{
    const QVariant v = valueOfKind(property, kDVDPropertyKindULInteger);
    return v.isValid() ? v.toULongLong() : 0;
}

DVDOID DVDMessageClient::getOIDFromChildProperty(const DVDPropertyP* property)
{
    const QVariant v = valueOfKind(property, kDVDPropertyKindChild);
    return v.isValid() ? v.toULongLong() : kDVDInvalidChildOID;
}

namespace {

DVDMessagePtr changeByName(DVDOID source, DVDOID target, const QString& persistentName)
{
    DVDMessagePtr m = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_PERSNAME, source, target);
    m->appendNSStringValue(persistentName);
    return m;
}

} // namespace

bool DVDMessageClient::sendValueToChoiceListProperty(const QString& persistentName, DVDOID target, uint64_t value)
{
    DVDMessagePtr m = changeByName(m_oid, target, persistentName);
    m->appendUInt64Value(value);
    return sendMessage(m.get());
}

bool DVDMessageClient::sendValueToStringProperty(const QString& persistentName, DVDOID target, const QString& value)
{
    DVDMessagePtr m = changeByName(m_oid, target, persistentName);
    m->appendNSStringValue(value);
    return sendMessage(m.get());
}

bool DVDMessageClient::sendValueToUIntegerProperty(const QString& persistentName, DVDOID target, uint32_t value)
{
    DVDMessagePtr m = changeByName(m_oid, target, persistentName);
    m->appendUInt32Value(value);
    return sendMessage(m.get());
}

bool DVDMessageClient::sendValueToULIntegerProperty(const QString& persistentName, DVDOID target, uint64_t value)
{
    return sendValueToChoiceListProperty(persistentName, target, value);
}

bool DVDMessageClient::sendBOOLValueToChoiceListProperty(const QString& persistentName, DVDOID target, bool value)
{
    return sendValueToChoiceListProperty(persistentName, target, value ? 1 : 0);
}

bool DVDMessageClient::sendValueToRectProperty(const QString& persistentName, DVDOID target, const QRectF& value)
{
    DVDMessagePtr m = changeByName(m_oid, target, persistentName);
    m->appendSInt32Value(truncated(value.y()));
    m->appendSInt32Value(truncated(value.x()));
    m->appendSInt32Value(truncated(value.y() + value.height()));
    m->appendSInt32Value(truncated(value.x() + value.width()));
    return sendMessage(m.get());
}
