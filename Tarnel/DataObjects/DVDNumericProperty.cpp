#include "DataObjects/DVDNumericProperty.h"

#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDMessageDispatcher.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/Tarnelobject.h"

#include <cstring>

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

int64_t DVDNumeric::leadingInteger(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    // Accumulated as a negative number, whose range holds every digit string up to INT64_MIN.
    int64_t value = 0;
    bool saturated = false;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        const int digit = text[i].unicode() - '0';
        if (value < (std::numeric_limits<int64_t>::min() + digit) / 10)
            saturated = true;
        if (!saturated)
            value = value * 10 - digit;
    }
    if (saturated)
        return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    if (negative)
        return value;
    return value == std::numeric_limits<int64_t>::min() ? std::numeric_limits<int64_t>::max() : -value;
}

double DVDNumeric::leadingDecimal(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    const qsizetype start = i;
    auto isDigit = [&](qsizetype at) { return at < text.size() && text[at] >= QLatin1Char('0') && text[at] <= QLatin1Char('9'); };
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        ++i;
    bool digits = false;
    for (; isDigit(i); ++i)
        digits = true;
    if (i < text.size() && text[i] == QLatin1Char('.'))
        for (++i; isDigit(i); ++i)
            digits = true;
    if (!digits)
        return 0;
    qsizetype end = i;
    if (i < text.size() && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        qsizetype e = i + 1;
        if (e < text.size() && (text[e] == QLatin1Char('-') || text[e] == QLatin1Char('+')))
            ++e;
        if (isDigit(e)) {
            while (isDigit(e))
                ++e;
            end = e;
        }
    }
    bool ok = false;
    const double v = text.mid(start, end - start).toDouble(&ok);
    if (ok)
        return v;
    // Out of the double's range: the sign decides which end.
    return text[start] == QLatin1Char('-') ? -std::numeric_limits<double>::infinity()
                                           : std::numeric_limits<double>::infinity();
}

bool DVDNumeric::readNumber(const DVDMessage& msg, uint16_t index, bool (*takesKind)(int32_t), long double& out)
{
    switch (msg.getValueType(index)) {
    case eDATATYPE_UINT16: out = msg.getUInt16Value(index); return true;
    case eDATATYPE_UINT32: out = msg.getUInt32Value(index); return true;
    case eDATATYPE_UINT64: out = (long double)msg.getUInt64Value(index); return true;
    case eDATATYPE_SINT16: out = msg.getSInt16Value(index); return true;
    case eDATATYPE_SINT32: out = msg.getSInt32Value(index); return true;
    case eDATATYPE_SINT64: out = (long double)msg.getSInt64Value(index); return true;
    case eDATATYPE_FLOAT: out = msg.getFloatValue(index); return true;
    case eDATATYPE_PROPERTY: {
        const auto p = msg.getPropertyValue(index);
        if (!p || !takesKind(p->getPropertyType()))
            return false;
        const QVariant v = p->currentValueForMessage();
        switch (v.typeId()) {
        case QMetaType::UInt: out = v.toUInt(); return true;
        case QMetaType::Int: out = v.toInt(); return true;
        case QMetaType::ULong: // uint64_t on LP64
        case QMetaType::ULongLong: out = (long double)v.toULongLong(); return true;
        case QMetaType::Long:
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
    long double incoming = 0;
    if (!DVDNumeric::readNumber(*msg, index, &takesPropertyKind, incoming))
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

// ---- Saved forms ----

template <class T, int32_t Kind>
QString DVDNumericProperty<T, Kind>::getStringRepresentation() const
{
    if constexpr (std::is_floating_point_v<T>)
        return QString::number(double(m_value), 'g', 9);
    else if constexpr (sizeof(T) == 4)
        return QString::number(int32_t(m_value));
    else
        return QString::number(int64_t(m_value));
}

template <class T, int32_t Kind>
bool DVDNumericProperty<T, Kind>::setWithStringRepresentation(const QString& text)
{
    if constexpr (std::is_floating_point_v<T>)
        setValue(DVDNumeric::saturate<T>(DVDNumeric::leadingDecimal(text)));
    else if constexpr (sizeof(T) == 4)
        setValue(T(DVDNumeric::saturate<int32_t>(DVDNumeric::leadingInteger(text))));
    else
        setValue(T(DVDNumeric::leadingInteger(text)));
    return true;
}

template <class T, int32_t Kind>
bool DVDNumericProperty<T, Kind>::setWithDictValueRepresentation(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString)
        return false;
    return setWithStringRepresentation(value.toString());
}

template <class T, int32_t Kind>
DVDDataRepresentation DVDNumericProperty<T, Kind>::getDataRepresentation() const
{
    return {dataTag(), QByteArray(reinterpret_cast<const char*>(&m_value), sizeof(T))};
}

template <class T, int32_t Kind>
bool DVDNumericProperty<T, Kind>::setWithDataRepresentation(const DVDDataRepresentation& rep)
{
    if (rep.kind != dataTag() || rep.data.size() != qsizetype(sizeof(T)))
        return false;
    T v;
    std::memcpy(&v, rep.data.constData(), sizeof(T));
    if constexpr (std::is_floating_point_v<T>)
        if (v != v)
            v = T(0);
    setValue(v);
    return true;
}

// ---- Moving a bound ----
// The bodies calling the other constrained members are guarded by `if constexpr` as well: Clang 14 instantiates
// a constrained member in an explicit instantiation even where its constraint fails.

template <class T, int32_t Kind>
void DVDNumericProperty<T, Kind>::setMin(T min, Tarnelobject* context)
    requires DVDNumeric::kMovableBounds<Kind>
{
    if constexpr (DVDNumeric::kMovableBounds<Kind>) {
        if (min > m_max)
            return;
        _undoBoundsAtomically(context);
        m_min = min;
        _validateValueWithContext(context);
    }
}

template <class T, int32_t Kind>
void DVDNumericProperty<T, Kind>::setMax(T max, Tarnelobject* context)
    requires DVDNumeric::kMovableBounds<Kind>
{
    if constexpr (DVDNumeric::kMovableBounds<Kind>) {
        if (max < m_min)
            return;
        _undoBoundsAtomically(context);
        m_max = max;
        _validateValueWithContext(context);
    }
}

template <class T, int32_t Kind>
void DVDNumericProperty<T, Kind>::_undoBoundsAtomically(Tarnelobject* context)
    requires DVDNumeric::kMovableBounds<Kind>
{
    DVDProject* project = context ? context->getProject() : nullptr;
    DVDUndoManager* undo = project ? project->getUndoManager() : nullptr;
    if (!undo || !undo->getKorrelUndoManager() || !undo->isRecording())
        return;
    const std::weak_ptr<DVDMessageDispatcher> dispatcher = context->getDispatcher();
    undo->addAction([dispatcher, pid = getPropertyID(), oid = getObjectID(), min = m_min, value = m_value,
                     max = m_max] {
        if constexpr (DVDNumeric::kMovableBounds<Kind>) {
            if (const auto d = dispatcher.lock())
                setBoundsAtomicallyForUndo(pid, oid, d.get(), min, value, max);
        }
    });
}

template <class T, int32_t Kind>
void DVDNumericProperty<T, Kind>::_validateValueWithContext(Tarnelobject* context)
    requires DVDNumeric::kMovableBounds<Kind>
{
    if (m_value >= m_min && m_value <= m_max)
        return;
    if (context && isUserChangeable()) {
        const T bound = m_value < m_min ? m_min : m_max;
        auto m = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_PERSNAME, getObjectID(), getObjectID());
        m->appendStringValue(nullptr); // the property is handed over directly, not named
        if constexpr (std::is_signed_v<T>)
            m->appendSInt32Value(bound);
        else
            m->appendUInt32Value(bound);
        context->changeProperty(this, m.get());
    }
    // A property that refuses requests (and one without context) still keeps its value inside
    // its bounds.
    m_value = clamp(m_value);
}

template <class T, int32_t Kind>
void DVDNumericProperty<T, Kind>::setBoundsAtomicallyForUndo(uint32_t pid, DVDOID oid,
                                                             DVDMessageDispatcher* dispatcher, T min, T value, T max)
    requires DVDNumeric::kMovableBounds<Kind>
{
    auto* owner = dispatcher ? dynamic_cast<Tarnelobject*>(dispatcher->getObjectPtr(oid)) : nullptr;
    auto* property = owner ? dynamic_cast<DVDNumericProperty*>(owner->getProperty(Tarnelobject::kInspectList, pid))
                           : nullptr;
    if (!property)
        return;
    // Registered while undoing, this is the redo step, and the other way round.
    DVDProject* project = owner->getProject();
    if constexpr (DVDNumeric::kMovableBounds<Kind>) {
        if (project && project->getUndoManager() && project->getUndoManager()->isUndoingOrRedoing())
            property->_undoBoundsAtomically(owner);
    }
    property->setBounds(min, max);
    property->setIntegerValue(value);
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
