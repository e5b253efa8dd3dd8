#include "DataObjects/DVDMessage.h"

#include "DataObjects/DVDMessageClient.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDPropertyP.h"

#include <algorithm>

namespace {
constexpr const char* kDVDMessageSource = "DataObjects/DVDMessage";
}

DVDMessage::DVDMessage(Passkey, int32_t type, DVDOID source, DVDOID target, DVDMessagePtr cause)
    : m_MessageType(type), m_MessageSource(source), m_MessageTarget(target), m_ResponseToMessage(std::move(cause))
{
}

DVDMessage::~DVDMessage()
{
    freeValues();
    // Long answer chains are released one by one rather than by nested destructors.
    DVDMessagePtr cause = std::move(m_ResponseToMessage);
    while (cause && cause.use_count() == 1) {
        DVDMessagePtr next = std::move(cause->m_ResponseToMessage);
        cause.reset();
        cause = std::move(next);
    }
}

DVDMessagePtr DVDMessage::createDVDMessage(int32_t type, DVDOID source, DVDOID target, DVDMessagePtr refMessage)
{
    return std::make_shared<DVDMessage>(Passkey{}, type, source, target, std::move(refMessage));
}

DVDMessagePtr DVDMessage::createResponseDVDMessage(int32_t type, DVDOID source)
{
    return createDVDMessage(type, source, m_MessageSource, weak_from_this().lock());
}

int32_t DVDMessage::getValueType(uint16_t index) const
{
    const _MessgValue* v = findValue(index);
    if (!v) {
        DVDModelAssertText("value", kDVDMessageSource);
        return eDATATYPE_NONE;
    }
    return v->type;
}

void DVDMessage::reset()
{
    m_MessageType = 0;
    m_MessageSource = 0;
    m_MessageTarget = 0;
    m_ResponseToMessage.reset();
    m_received = false;
    m_processed = false;
    freeValues();
}

void DVDMessage::clear()
{
    m_received = false;
    m_processed = false;
}

DVDMessagePtr DVDMessage::cloneAlloc() const
{
    DVDMessagePtr copy = createDVDMessage(m_MessageType, m_MessageSource, m_MessageTarget, m_ResponseToMessage);
    copy->m_received = m_received;
    copy->m_processed = m_processed;
    for (uint16_t i = 0; i < m_countValues; ++i)
        copy->appendValueFromMessage(*this, i);
    return copy;
}

void DVDMessage::appendValueFromMessage(const DVDMessage& other, uint16_t index)
{
    const _MessgValue* v = other.findValue(index);
    if (!v) {
        DVDModelAssertText("value", kDVDMessageSource);
        return;
    }
    const _MessgValue copy = {nullptr, v->type, v->value, v->idValue, v->retained};
    _MessgValue& r = appendRecord(copy.type);
    r.value = copy.value;
    r.idValue = copy.idValue;
    r.retained = copy.retained;
}

void DVDMessage::freeDVDMessageAndRelease(DVDMessagePtr& msg)
{
    for (DVDMessage* m = msg.get(); m; m = m->m_ResponseToMessage.get())
        m->freeValues();
    msg.reset();
}

// ---- Value chain ----

const _MessgValue* DVDMessage::findValue(uint16_t index) const
{
    if (index >= m_countValues)
        return nullptr;
    if (index < kInlineValues)
        return &m_firstValues[index];
    const _MessgValue* v = m_firstValues[kInlineValues - 1].next;
    for (uint16_t i = kInlineValues; v && i < index; ++i)
        v = v->next;
    return v;
}

const _MessgValue* DVDMessage::valueOfType(uint16_t index, int32_t typeLow, int32_t typeHigh) const
{
    const _MessgValue* v = findValue(index);
    if (!v) {
        DVDModelAssertText("value", kDVDMessageSource);
        return nullptr;
    }
    if (v->type < typeLow || v->type > typeHigh) {
        DVDModelAssertText("value->type", kDVDMessageSource);
        return nullptr;
    }
    return v;
}

_MessgValue& DVDMessage::appendRecord(int32_t type)
{
    static _MessgValue overflow; // the count is 16 bits wide; values past it are dropped
    if (m_countValues == UINT16_MAX) {
        DVDModelAssertText("m_countValues < 0xFFFF", kDVDMessageSource);
        overflow = _MessgValue{};
        return overflow;
    }
    _MessgValue* r;
    if (m_countValues < kInlineValues) {
        r = &m_firstValues[m_countValues];
        *r = _MessgValue{};
    } else {
        m_moreValues.push_back(std::make_unique<_MessgValue>());
        r = m_moreValues.back().get();
    }
    if (m_lastValue)
        m_lastValue->next = r;
    m_lastValue = r;
    r->next = nullptr;
    r->type = type;
    ++m_countValues;
    return *r;
}

void DVDMessage::appendObject(int32_t type, QVariant object)
{
    _MessgValue& r = appendRecord(type);
    r.retained = object.isValid();
    r.idValue = std::move(object);
}

void DVDMessage::freeValues()
{
    // Records past the count are already empty (appendRecord is their only writer): a message that
    // is reset for every property of a copy clears only what it used.
    const int used = std::min<int>(m_countValues, kInlineValues);
    for (int i = 0; i < used; ++i)
        m_firstValues[size_t(i)] = _MessgValue{};
    if (!m_moreValues.empty())
        m_moreValues.clear();
    m_countValues = 0;
    m_lastValue = nullptr;
}

// ---- Appending ----

void DVDMessage::appendIDValue(const QVariant& object) { appendObject(eDATATYPE_ANYOBJECT, object); }
void DVDMessage::appendIDValue(const std::shared_ptr<DVDMessageClient>& object)
{
    appendObject(eDATATYPE_ANYOBJECT, object ? QVariant::fromValue(object) : QVariant());
}
void DVDMessage::appendPropertyValue(const std::shared_ptr<DVDPropertyP>& property)
{
    appendObject(eDATATYPE_PROPERTY, property ? QVariant::fromValue(property) : QVariant());
}
void DVDMessage::appendStringValue(const std::shared_ptr<DVDString>& string)
{
    appendObject(eDATATYPE_STRING, string ? QVariant::fromValue(string) : QVariant());
}
void DVDMessage::appendNSStringValue(const QString& string) { appendObject(eDATATYPE_NSSTRING, QVariant(string)); }
void DVDMessage::appendChoiceListValue(const std::shared_ptr<DVDChoiceList>& list)
{
    appendObject(eDATATYPE_CHOICELIST, list ? QVariant::fromValue(list) : QVariant());
}
void DVDMessage::appendBitsetValue(const std::shared_ptr<DVDBitset>& bitset)
{
    appendObject(eDATATYPE_BITSET, bitset ? QVariant::fromValue(bitset) : QVariant());
}
void DVDMessage::appendNSDataValue(const QByteArray& data) { appendObject(eDATATYPE_NSDATA, QVariant(data)); }
void DVDMessage::appendNSAttributedStringValue(const QVariant& styledText)
{
    appendObject(eDATATYPE_NSATTRIBSTRING, styledText);
}
void DVDMessage::appendNSDictionaryValue(const QVariantMap& dictionary)
{
    appendObject(eDATATYPE_NSDICTIONARY, QVariant(dictionary));
}
void DVDMessage::appendNSArrayValue(const QVariantList& array) { appendObject(eDATATYPE_NSARRAY, QVariant(array)); }

void DVDMessage::appendNSRectValue(const QRectF& rect)
{
    _MessgValue& r = appendRecord(eDATATYPE_NSRECT);
    r.value.NSRectValue[0] = float(rect.x());
    r.value.NSRectValue[1] = float(rect.y());
    r.value.NSRectValue[2] = float(rect.width());
    r.value.NSRectValue[3] = float(rect.height());
}

void DVDMessage::appendPointerValue(void* pointer) { appendRecord(eDATATYPE_VOIDP).value.PointerValue = pointer; }
void DVDMessage::appendCharPointerValue(const char* pointer)
{
    appendRecord(eDATATYPE_CHARP).value.PointerValue = const_cast<char*>(pointer);
}
void DVDMessage::appendVoidPointerValue(void* pointer) { appendRecord(eDATATYPE_CHARP).value.PointerValue = pointer; }
void DVDMessage::appendUInt16Value(uint16_t v) { appendRecord(eDATATYPE_UINT16).value.UInt16Value = v; }
void DVDMessage::appendUInt32Value(uint32_t v) { appendRecord(eDATATYPE_UINT32).value.UInt32Value = v; }
void DVDMessage::appendUInt64Value(uint64_t v) { appendRecord(eDATATYPE_UINT64).value.UInt64Value = v; }
void DVDMessage::appendSInt16Value(int16_t v) { appendRecord(eDATATYPE_SINT16).value.SInt16Value = v; }
void DVDMessage::appendSInt32Value(int32_t v) { appendRecord(eDATATYPE_SINT32).value.SInt32Value = v; }
void DVDMessage::appendSInt64Value(int64_t v) { appendRecord(eDATATYPE_SINT64).value.SInt64Value = v; }
void DVDMessage::appendBoolValue(bool v) { appendRecord(eDATATYPE_BOOLEAN).value.BOOLValue = v ? 1 : 0; }
void DVDMessage::appendFloatValue(float v) { appendRecord(eDATATYPE_FLOAT).value.FloatValue = v; }

// ---- Reading ----

QVariant DVDMessage::getIDValue(uint16_t index) const
{
    const _MessgValue* v = valueOfType(index, 1, 255);
    if (!v)
        return QVariant();
    if (v->type == eDATATYPE_NSRECT)
        return QVariant(getNSRectValue(index));
    return v->idValue;
}

std::shared_ptr<DVDMessageClient> DVDMessage::getIDObject(uint16_t index) const
{
    const _MessgValue* v = valueOfType(index, eDATATYPE_ANYOBJECT, eDATATYPE_ANYOBJECT);
    return v ? v->idValue.value<std::shared_ptr<DVDMessageClient>>() : nullptr;
}

#define DVD_OBJECT_GETTER(Result, name, typeCode)                                                           \
    Result DVDMessage::name(uint16_t index) const                                                          \
    {                                                                                                       \
        const _MessgValue* v = valueOfType(index, typeCode, typeCode);                                     \
        return v ? v->idValue.value<Result>() : Result();                                                   \
    }

DVD_OBJECT_GETTER(std::shared_ptr<DVDPropertyP>, getPropertyValue, eDATATYPE_PROPERTY)
DVD_OBJECT_GETTER(std::shared_ptr<DVDString>, getStringValue, eDATATYPE_STRING)
DVD_OBJECT_GETTER(QString, getNSStringValue, eDATATYPE_NSSTRING)
DVD_OBJECT_GETTER(std::shared_ptr<DVDChoiceList>, getChoiceListValue, eDATATYPE_CHOICELIST)
DVD_OBJECT_GETTER(std::shared_ptr<DVDBitset>, getBitsetValue, eDATATYPE_BITSET)
DVD_OBJECT_GETTER(QByteArray, getNSDataValue, eDATATYPE_NSDATA)
DVD_OBJECT_GETTER(QVariantMap, getNSDictionaryValue, eDATATYPE_NSDICTIONARY)
DVD_OBJECT_GETTER(QVariantList, getNSArrayValue, eDATATYPE_NSARRAY)
#undef DVD_OBJECT_GETTER

QVariant DVDMessage::getNSAttributedStringValue(uint16_t index) const
{
    const _MessgValue* v = valueOfType(index, eDATATYPE_NSATTRIBSTRING, eDATATYPE_NSATTRIBSTRING);
    return v ? v->idValue : QVariant();
}

QRectF DVDMessage::getNSRectValue(uint16_t index) const
{
    const _MessgValue* v = valueOfType(index, eDATATYPE_NSRECT, eDATATYPE_NSRECT);
    if (!v)
        return QRectF(0, 0, 0, 0);
    const float* r = v->value.NSRectValue;
    return QRectF(r[0], r[1], r[2], r[3]);
}

void* DVDMessage::getPointerValue(uint16_t index) const
{
    const _MessgValue* v = valueOfType(index, 256, 511);
    return v ? v->value.PointerValue : nullptr;
}
const char* DVDMessage::getCharPointerValue(uint16_t index) const
{
    const _MessgValue* v = valueOfType(index, eDATATYPE_CHARP, eDATATYPE_CHARP);
    return v ? static_cast<const char*>(v->value.PointerValue) : nullptr;
}
void* DVDMessage::getVoidPointerValue(uint16_t index) const
{
    const _MessgValue* v = valueOfType(index, eDATATYPE_CHARP, eDATATYPE_CHARP);
    return v ? v->value.PointerValue : nullptr;
}

#define DVD_SCALAR_GETTER(Result, name, typeCode, field)                                                    \
    Result DVDMessage::name(uint16_t index) const                                                          \
    {                                                                                                       \
        const _MessgValue* v = valueOfType(index, typeCode, typeCode);                                     \
        return v ? Result(v->value.field) : Result(0);                                                     \
    }
DVD_SCALAR_GETTER(uint16_t, getUInt16Value, eDATATYPE_UINT16, UInt16Value)
DVD_SCALAR_GETTER(uint32_t, getUInt32Value, eDATATYPE_UINT32, UInt32Value)
DVD_SCALAR_GETTER(uint64_t, getUInt64Value, eDATATYPE_UINT64, UInt64Value)
DVD_SCALAR_GETTER(int16_t, getSInt16Value, eDATATYPE_SINT16, SInt16Value)
DVD_SCALAR_GETTER(int32_t, getSInt32Value, eDATATYPE_SINT32, SInt32Value)
DVD_SCALAR_GETTER(int64_t, getSInt64Value, eDATATYPE_SINT64, SInt64Value)
DVD_SCALAR_GETTER(bool, getBoolValue, eDATATYPE_BOOLEAN, BOOLValue)
DVD_SCALAR_GETTER(float, getFloatValue, eDATATYPE_FLOAT, FloatValue)
#undef DVD_SCALAR_GETTER

QVariant DVDMessage::notificationValue(uint16_t index) const
{
    const _MessgValue* v = findValue(index);
    if (!v)
        return QVariant();
    switch (v->type) {
    case eDATATYPE_NSRECT: {
        const float* r = v->value.NSRectValue;
        return QString::asprintf("(x:%f y:%f width:%f height:%f)", double(r[0]), double(r[1]), double(r[2]),
                                 double(r[3]));
    }
    case eDATATYPE_VOIDP:
    case eDATATYPE_CHARP:
        return QVariant::fromValue(v->value.PointerValue);
    case eDATATYPE_UINT16: return QVariant::fromValue(ushort(v->value.UInt16Value));
    case eDATATYPE_UINT32: return QVariant::fromValue(uint(v->value.UInt32Value));
    case eDATATYPE_UINT64: return QVariant::fromValue(qulonglong(v->value.UInt64Value));
    case eDATATYPE_SINT16: return QVariant::fromValue(short(v->value.SInt16Value));
    case eDATATYPE_SINT32: return QVariant::fromValue(int(v->value.SInt32Value));
    case eDATATYPE_SINT64: return QVariant::fromValue(qlonglong(v->value.SInt64Value));
    case eDATATYPE_BOOLEAN: return QVariant::fromValue(bool(v->value.BOOLValue));
    case eDATATYPE_FLOAT: return QVariant::fromValue(v->value.FloatValue);
    default:
        return DVDIsObjectValueType(v->type) ? v->idValue : QVariant();
    }
}
