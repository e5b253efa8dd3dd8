#include "DataObjects/DVDNumericProperty.h"

#include "DataObjects/DVDMessage.h"

QString DVDNumeric::sizeText(uint64_t v)
{
    struct Unit {
        uint64_t scale;
        const char* name;
    };
    static const Unit units[] = {{1000000000ull, "GBytes"}, {1000000ull, "MBytes"}, {1000ull, "kBytes"}};
    for (const Unit& u : units) {
        if (v < u.scale)
            continue;
        const uint64_t whole = v / u.scale;
        if (whole < 10)
            return QStringLiteral("%1.%2 %3").arg(whole).arg((v / (u.scale / 10)) % 10).arg(QLatin1String(u.name));
        return QStringLiteral("%1 %2").arg(whole).arg(QLatin1String(u.name));
    }
    return QStringLiteral("%1 Bytes").arg(v);
}

bool DVDNumeric::readNumber(const DVDMessage& msg, uint16_t index, int32_t ownKind, long double& out)
{
    switch (msg.getValueType(index)) {
    case eDATATYPE_UINT16: out = msg.getUInt16Value(index); return true;
    case eDATATYPE_UINT32: out = msg.getUInt32Value(index); return true;
    case eDATATYPE_UINT64: out = (long double)msg.getUInt64Value(index); return true;
    case eDATATYPE_SINT16: out = msg.getSInt16Value(index); return true;
    case eDATATYPE_SINT32: out = msg.getSInt32Value(index); return true;
    case eDATATYPE_SINT64: out = (long double)msg.getSInt64Value(index); return true;
    case eDATATYPE_BOOLEAN: out = msg.getBoolValue(index) ? 1 : 0; return true;
    case eDATATYPE_FLOAT: out = msg.getFloatValue(index); return true;
    case eDATATYPE_PROPERTY: {
        const auto p = msg.getPropertyValue(index);
        if (!p || p->getPropertyType() != ownKind)
            return false;
        const QVariant v = p->currentValueForMessage();
        switch (v.typeId()) {
        case QMetaType::UInt: out = v.toUInt(); return true;
        case QMetaType::Int: out = v.toInt(); return true;
        case QMetaType::ULongLong: out = (long double)v.toULongLong(); return true;
        case QMetaType::LongLong: out = (long double)v.toLongLong(); return true;
        case QMetaType::Float: out = v.toFloat(); return true;
        case QMetaType::Double: out = v.toDouble(); return true;
        default: return false;
        }
    }
    default: return false;
    }
}

template <class T, int32_t Kind>
void DVDNumericProperty<T, Kind>::appendValueToMessage(DVDMessage& msg) const
{
    if constexpr (std::is_same_v<T, uint32_t>)
        msg.appendUInt32Value(m_value);
    else if constexpr (std::is_same_v<T, int32_t>)
        msg.appendSInt32Value(m_value);
    else if constexpr (std::is_same_v<T, uint64_t>)
        msg.appendUInt64Value(m_value);
    else if constexpr (std::is_same_v<T, int64_t>)
        msg.appendSInt64Value(m_value);
    else
        msg.appendFloatValue(m_value);
}

template <class T, int32_t Kind>
uint32_t DVDNumericProperty<T, Kind>::setValueByMessage(DVDMessage* msg, DVDMessage* ret)
{
    if (ret)
        ret->appendPropertyValue(shared_from_this());
    if constexpr (Kind == PROPERTYTYPE_SIZE)
        return kDVDPropertyRefused; // an object's size follows its content, never a request
    if (!isUserChangeable())
        return kDVDPropertyRefused;
    if (!checkChangeMessage(msg, "DVDNumericProperty::setValueByMessage"))
        return kDVDPropertyRefused;
    const uint16_t index = getMessageDataOffset(msg->getMessageType());
    if (msg->getValueType(index) == eDATATYPE_NONE)
        return kDVDPropertyUnchanged; // nothing carried: the value stays
    if constexpr (std::is_floating_point_v<T>)
        if (msg->getValueType(index) == eDATATYPE_BOOLEAN)
            return kDVDPropertyRefused;
    long double incoming = 0;
    if (!DVDNumeric::readNumber(*msg, index, getPropertyType(), incoming))
        return kDVDPropertyRefused;
    const T next = clamp(DVDNumeric::saturate<T>(incoming));
    if (next == m_value)
        return kDVDPropertyUnchanged;
    if (ret) {
        appendValueToMessage(*ret);
        const T old = m_value;
        m_value = next;
        appendValueToMessage(*ret);
        m_value = old;
    }
    m_value = next;
    return kDVDPropertyChanged;
}

template class DVDNumericProperty<uint32_t, PROPERTYTYPE_UINTEGER>;
template class DVDNumericProperty<int32_t, PROPERTYTYPE_SINTEGER>;
template class DVDNumericProperty<uint64_t, PROPERTYTYPE_ULINTEGER>;
template class DVDNumericProperty<int64_t, PROPERTYTYPE_SLINTEGER>;
template class DVDNumericProperty<float, PROPERTYTYPE_FLOAT>;
template class DVDNumericProperty<uint64_t, PROPERTYTYPE_SIZE>;
template class DVDNumericProperty<uint64_t, PROPERTYTYPE_DURATION>;

QString DVDNumeric::archiveClassName(int32_t kind)
{
    switch (kind) {
    case PROPERTYTYPE_UINTEGER: return QStringLiteral("DVDUIntegerProperty");
    case PROPERTYTYPE_SINTEGER: return QStringLiteral("DVDSIntegerProperty");
    case PROPERTYTYPE_ULINTEGER: return QStringLiteral("DVDULIntegerProperty");
    case PROPERTYTYPE_SLINTEGER: return QStringLiteral("DVDSLIntegerProperty");
    case PROPERTYTYPE_FLOAT: return QStringLiteral("DVDFloatProperty");
    case PROPERTYTYPE_SIZE: return QStringLiteral("DVDSizeProperty");
    case PROPERTYTYPE_DURATION: return QStringLiteral("DVDDurationProperty");
    default: return QStringLiteral("DVDProperty");
    }
}
