#include "DataObjects/DVDNumericProperty.h"

#include "DataObjects/DVDMessage.h"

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
    if (!isUserChangeable())
        return kDVDPropertyRefused;
    if (!checkChangeMessage(msg, "DVDNumericProperty::setValueByMessage"))
        return kDVDPropertyRefused;
    const uint16_t index = getMessageDataOffset(msg->getMessageType());
    if (msg->getValueType(index) == eDATATYPE_NONE)
        return kDVDPropertyUnchanged; // nothing carried: the value stays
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
