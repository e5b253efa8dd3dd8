// Numeric property kinds: signed and unsigned 32- and 64-bit integers, floats, and the size and
// duration of an object (unsigned 64-bit). Each has a value and bounds; an incoming value of any
// integer or float message type is converted into the kind's type with saturation at the type's
// limits and then clamped to the bounds.
#pragma once

#include <typeinfo>

#include "DataObjects/DVDProperty.h"

#include <cstdint>
#include <limits>
#include <type_traits>

class DVDMessage;
class DVDMessageDispatcher;
class Tarnelobject;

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

// Reads the number at index of msg as long double; false for a boolean, for a property whose kind
// takesKind refuses, and for values that are not numbers.
bool readNumber(const DVDMessage& msg, uint16_t index, bool (*takesKind)(int32_t), long double& out);

// The leading decimal integer of a saved text (white space skipped, an optional sign), saturated
// at the limits of int64; 0 when the text does not begin with one.
int64_t leadingInteger(const QString& text);
// The leading decimal number of a saved text (digits, a point, an exponent); 0 when there is none.
double leadingDecimal(const QString& text);

// Tags of the data forms of the numeric kinds.
enum : uint16_t {
    kDataTagUInt32 = 5,
    kDataTagSInt32 = 6,
    kDataTagUInt64 = 7,
    kDataTagSInt64 = 8,
    kDataTagFloat = 16,
};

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
// The 32-bit integer kinds may move their bounds later, with undo. (A namespace-scope constant, so that the
// member functions constrained by it match their out-of-line definitions with every compiler we build with.)
template <int32_t Kind>
inline constexpr bool kMovableBounds = Kind == PROPERTYTYPE_UINTEGER || Kind == PROPERTYTYPE_SINTEGER;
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

    static constexpr bool kMovableBounds = DVDNumeric::kMovableBounds<Kind>;

    T getValue() const { return m_value; }
    T getMin() const { return m_min; }
    T getMax() const { return m_max; }
    // Stores the value clamped to the bounds; no message.
    void setValue(T v) { m_value = clamp(v); }
    T getIntegerValue() const { return m_value; }
    void setIntegerValue(T v) { setValue(v); }
    void setBounds(T min, T max)
    {
        m_min = min <= max ? min : max;
        m_max = min <= max ? max : min;
        m_value = clamp(m_value);
    }
    T clamp(T v) const { return v < m_min ? m_min : (v > m_max ? m_max : v); }

    // ---- Moving a bound (32-bit integer kinds) ----
    // A bound that would cross the other one is ignored. With an owner as context the move is one
    // undo step (the old bounds and value come back together) and a value left outside the new
    // bounds is moved onto the bound by an ordinary change request, so that observers and undo see
    // it; without a context only the bound is stored (and the value kept inside it).
    void setMin(T min, Tarnelobject* context)
        requires DVDNumeric::kMovableBounds<Kind>;
    void setMax(T max, Tarnelobject* context)
        requires DVDNumeric::kMovableBounds<Kind>;
    // The undo step of a bounds move: the owner's inspect property pid gets minimum, maximum and
    // value back, without a message. While undoing or redoing, the bounds it replaces become the
    // opposite step.
    static void setBoundsAtomicallyForUndo(uint32_t pid, DVDOID oid, DVDMessageDispatcher* dispatcher, T min,
                                           T value, T max)
        requires DVDNumeric::kMovableBounds<Kind>;
    void _undoBoundsAtomically(Tarnelobject* context)
        requires DVDNumeric::kMovableBounds<Kind>;
    void _validateValueWithContext(Tarnelobject* context)
        requires DVDNumeric::kMovableBounds<Kind>;

    QString getNSStringValue() const override
    {
        if constexpr (Kind == PROPERTYTYPE_SIZE)
            return DVDNumeric::sizeText(m_value);
        else if constexpr (std::is_floating_point_v<T>)
            return QString::asprintf("%f", double(m_value));
        else
            return QString::number(m_value);
    }
    // ---- Saved forms ----
    // Integers as signed decimal text of their bits ("-1" for 4294967295 and for 2^64 - 1);
    // floats in a form that reads back to the same float.
    QString getStringRepresentation() const override;
    // The leading number of the text (0 when there is none), saturated at the limits of the signed
    // type of the kind's width, its bits stored clamped: always YES.
    bool setWithStringRepresentation(const QString& text) override;
    bool setNSStringValue(const QString& text) override { return setWithStringRepresentation(text); }
    // The saved text as a string; only a string is read back.
    QVariant getDictValueRepresentation() const override { return getStringRepresentation(); }
    bool setWithDictValueRepresentation(const QVariant& value) override;
    // The value's bytes in the machine's order under the kind's tag (5-8, 16).
    DVDDataRepresentation getDataRepresentation() const override;
    bool setWithDataRepresentation(const DVDDataRepresentation& rep) override;
    static constexpr uint16_t dataTag()
    {
        if constexpr (std::is_same_v<T, uint32_t>)
            return DVDNumeric::kDataTagUInt32;
        else if constexpr (std::is_same_v<T, int32_t>)
            return DVDNumeric::kDataTagSInt32;
        else if constexpr (std::is_same_v<T, uint64_t>)
            return DVDNumeric::kDataTagUInt64;
        else if constexpr (std::is_same_v<T, int64_t>)
            return DVDNumeric::kDataTagSInt64;
        else
            return DVDNumeric::kDataTagFloat;
    }
    // The property kinds whose value a change message may carry: the own kind; the unsigned 64-bit
    // kind and the duration take each other's.
    static bool takesPropertyKind(int32_t kind)
    {
        if constexpr (Kind == PROPERTYTYPE_ULINTEGER || Kind == PROPERTYTYPE_DURATION)
            return kind == PROPERTYTYPE_ULINTEGER || kind == PROPERTYTYPE_DURATION;
        else
            return kind == Kind;
    }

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
#define DVD_NUMERIC_KIND(Name, T, Kind, ...)                                                                  \
    class Name : public DVDNumericProperty<T, Kind> {                                                       \
    public:                                                                                                 \
        using DVDNumericProperty::DVDNumericProperty;                                                       \
        std::shared_ptr<DVDProperty> clone() const override                                                 \
        {                                                                                                   \
            return std::make_shared<Name>(getObjectID(), getPropertyID(), isUserChangeable(), keptPropertyName(), \
                                          keptPersistenceName(), m_value, m_min, m_max, getPropertyType());  \
        }                                                                                                   \
        bool canBeShared() const override { return typeid(*this) == typeid(Name); }                        \
        bool holdsTheSameAs(const DVDProperty& other) const override                                        \
        {                                                                                                   \
            const auto* o = dynamic_cast<const Name*>(&other);                                              \
            return o && sameBaseAs(other) && m_value == o->m_value && m_min == o->m_min && m_max == o->m_max; \
        }                                                                                                   \
        __VA_ARGS__                                                                                         \
    };
DVD_NUMERIC_KIND(DVDUIntegerProperty, uint32_t, PROPERTYTYPE_UINTEGER,
                 static void setUIntegerPropertyBoundsAtomicallyForUndo(uint32_t pid, DVDOID oid,
                                                                        DVDMessageDispatcher* dispatcher, uint32_t min,
                                                                        uint32_t value, uint32_t max) {
                     setBoundsAtomicallyForUndo(pid, oid, dispatcher, min, value, max);
                 })
DVD_NUMERIC_KIND(DVDSIntegerProperty, int32_t, PROPERTYTYPE_SINTEGER,
                 static void setSIntegerPropertyBoundsAtomicallyForUndo(uint32_t pid, DVDOID oid,
                                                                        DVDMessageDispatcher* dispatcher, int32_t min,
                                                                        int32_t value, int32_t max) {
                     setBoundsAtomicallyForUndo(pid, oid, dispatcher, min, value, max);
                 })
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
