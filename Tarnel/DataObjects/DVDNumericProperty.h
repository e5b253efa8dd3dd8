// Numeric property kinds: signed and unsigned 32- and 64-bit integers, floats, and the size and
// duration of an object (unsigned 64-bit). Each has a value and bounds; an incoming value of any
// integer or float message type is converted into the kind's type with saturation at the type's
// limits and then clamped to the bounds.
#pragma once

#include "DataObjects/DVDProperty.h"

#include <cstdint>
#include <limits>
#include <type_traits>

class DVDMessage;

// Bounds of a float property made without bounds.
constexpr float kDVDFloatPropertyDefaultMin = -3.4e10f;
constexpr float kDVDFloatPropertyDefaultMax = 3.4e10f;

namespace DVDNumeric {
// value brought into T: saturated at T's limits, NaN as 0, fractions truncated toward zero.
template <class T>
T saturate(long double v)
{
    if (v != v)
        return T(0);
    const long double lo = (long double)std::numeric_limits<T>::lowest();
    const long double hi = (long double)std::numeric_limits<T>::max();
    if (v <= lo)
        return std::numeric_limits<T>::lowest();
    if (v >= hi)
        return std::numeric_limits<T>::max();
    return T(v);
}

// "999 Bytes", "1.2 kBytes", "10 kBytes", "1.9 MBytes", ... (units of 1000, the decimal cut).
QString sizeText(uint64_t bytes);

// Reads the number at index of msg as long double; false when the value is not a number (or a
// property of kind ownKind) of a type this reader takes.
bool readNumber(const DVDMessage& msg, uint16_t index, int32_t ownKind, long double& out);

// Archive class name of a numeric kind ("DVDUIntegerProperty", ...).
QString archiveClassName(int32_t kind);
// Archive values in the kind's own width and signedness.
inline void encodeValue(Platform::SequentialArchiver& c, uint32_t v) { c.encodeUnsignedInt(v); }
inline void encodeValue(Platform::SequentialArchiver& c, int32_t v) { c.encodeInt(v); }
inline void encodeValue(Platform::SequentialArchiver& c, uint64_t v) { c.encodeUnsignedLongLong(v); }
inline void encodeValue(Platform::SequentialArchiver& c, int64_t v) { c.encodeLongLong(v); }
inline void encodeValue(Platform::SequentialArchiver& c, float v) { c.encodeFloat(v); }
template <class T>
T decodeValue(Platform::SequentialUnarchiver& c)
{
    if constexpr (std::is_same_v<T, uint32_t>)
        return c.decodeUnsignedInt();
    else if constexpr (std::is_same_v<T, int32_t>)
        return c.decodeInt();
    else if constexpr (std::is_same_v<T, uint64_t>)
        return c.decodeUnsignedLongLong();
    else if constexpr (std::is_same_v<T, int64_t>)
        return c.decodeLongLong();
    else
        return c.decodeFloat();
}
} // namespace DVDNumeric

template <class T, int32_t Kind>
class DVDNumericProperty : public DVDProperty {
public:
    using ValueType = T;

    DVDNumericProperty(DVDOID oid, uint32_t pid, bool userChange, const QString& propName, const QString& persName,
                       T value, T min = std::numeric_limits<T>::lowest(), T max = std::numeric_limits<T>::max(),
                       int32_t typeCode = Kind)
        : DVDProperty(typeCode, oid, pid, userChange, propName, persName), m_min(min), m_max(max)
    {
        if (m_min > m_max)
            std::swap(m_min, m_max);
        m_value = clamp(value);
    }

    T getValue() const { return m_value; }
    T getMin() const { return m_min; }
    T getMax() const { return m_max; }
    // Stores the value clamped to the bounds; no message.
    void setValue(T v) { m_value = clamp(v); }
    void setBounds(T min, T max)
    {
        m_min = min <= max ? min : max;
        m_max = min <= max ? max : min;
        m_value = clamp(m_value);
    }
    T clamp(T v) const { return v < m_min ? m_min : (v > m_max ? m_max : v); }

    QString getNSStringValue() const override
    {
        if constexpr (Kind == PROPERTYTYPE_SIZE)
            return DVDNumeric::sizeText(m_value);
        else if constexpr (std::is_floating_point_v<T>)
            return QString::asprintf("%f", double(m_value));
        else
            return QString::number(m_value);
    }
    // The saved text: decimal digits; floats in a form that reads back to the same float.
    QString getStringRepresentation() const override
    {
        if constexpr (std::is_floating_point_v<T>)
            return QString::number(double(m_value), 'g', 9);
        else
            return QString::number(m_value);
    }
    bool setWithStringRepresentation(const QString& text) override
    {
        bool ok = false;
        if constexpr (std::is_floating_point_v<T>) {
            const double v = text.trimmed().toDouble(&ok);
            if (ok)
                setValue(DVDNumeric::saturate<T>(v));
        } else if constexpr (std::is_signed_v<T>) {
            const qlonglong v = text.trimmed().toLongLong(&ok);
            if (ok)
                setValue(DVDNumeric::saturate<T>(v));
        } else {
            const qulonglong v = text.trimmed().toULongLong(&ok);
            if (ok)
                setValue(DVDNumeric::saturate<T>(v));
        }
        return ok;
    }
    bool setNSStringValue(const QString& text) override { return setWithStringRepresentation(text); }

    QVariant currentValueForMessage() const override { return QVariant::fromValue(m_value); }

    void appendValueToMessage(DVDMessage& msg) const override;

    using DVDProperty::setValueByMessage;
    uint32_t setValueByMessage(DVDMessage* msg, DVDMessage* ret) override;

    // ---- Undo and clipboard archives: value, minimum, maximum ----
    QString archiveClassName() const override { return DVDNumeric::archiveClassName(Kind); }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override
    {
        DVDProperty::encodeWithCoder(coder);
        DVDNumeric::encodeValue(coder, m_value);
        DVDNumeric::encodeValue(coder, m_min);
        DVDNumeric::encodeValue(coder, m_max);
    }
    void initWithCoder(Platform::SequentialUnarchiver& coder) override
    {
        DVDProperty::initWithCoder(coder);
        if (!hasArchivedRecord(coder))
            return;
        const T value = DVDNumeric::decodeValue<T>(coder);
        const T min = DVDNumeric::decodeValue<T>(coder);
        const T max = DVDNumeric::decodeValue<T>(coder);
        // The writer kept value within its bounds; setBounds keeps that true for damaged data too.
        m_value = value;
        setBounds(min, max);
    }

protected:
    T m_value{};
    T m_min;
    T m_max;
};

// The named kinds. Size and duration are unsigned 64-bit values with their own codes. A copy
// (clone) has the copied kind, value, bounds and kept names, and the default flags.
#define DVD_NUMERIC_KIND(Name, T, Kind)                                                                       \
    class Name : public DVDNumericProperty<T, Kind> {                                                       \
    public:                                                                                                 \
        using DVDNumericProperty::DVDNumericProperty;                                                       \
        std::shared_ptr<DVDProperty> clone() const override                                                 \
        {                                                                                                   \
            return std::make_shared<Name>(getObjectID(), getPropertyID(), isUserChangeable(), keptPropertyName(), \
                                          keptPersistenceName(), m_value, m_min, m_max, getPropertyType());  \
        }                                                                                                   \
    };
DVD_NUMERIC_KIND(DVDUIntegerProperty, uint32_t, PROPERTYTYPE_UINTEGER)
DVD_NUMERIC_KIND(DVDSIntegerProperty, int32_t, PROPERTYTYPE_SINTEGER)
DVD_NUMERIC_KIND(DVDULIntegerProperty, uint64_t, PROPERTYTYPE_ULINTEGER)
DVD_NUMERIC_KIND(DVDSLIntegerProperty, int64_t, PROPERTYTYPE_SLINTEGER)
DVD_NUMERIC_KIND(DVDFloatProperty, float, PROPERTYTYPE_FLOAT)
DVD_NUMERIC_KIND(DVDSizeProperty, uint64_t, PROPERTYTYPE_SIZE)
DVD_NUMERIC_KIND(DVDDurationProperty, uint64_t, PROPERTYTYPE_DURATION)
#undef DVD_NUMERIC_KIND

extern template class DVDNumericProperty<uint32_t, PROPERTYTYPE_UINTEGER>;
extern template class DVDNumericProperty<int32_t, PROPERTYTYPE_SINTEGER>;
extern template class DVDNumericProperty<uint64_t, PROPERTYTYPE_ULINTEGER>;
extern template class DVDNumericProperty<int64_t, PROPERTYTYPE_SLINTEGER>;
extern template class DVDNumericProperty<float, PROPERTYTYPE_FLOAT>;
extern template class DVDNumericProperty<uint64_t, PROPERTYTYPE_SIZE>;
extern template class DVDNumericProperty<uint64_t, PROPERTYTYPE_DURATION>;
