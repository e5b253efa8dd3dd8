#include "DataObjects/Tools/DVDString.h"

#include "NorvSupport/ToolSupport/TSDebug.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <cstring>
#include <iconv.h>
#include <strings.h>

// Reports a failed condition with the text the model's checks use, whatever the C++ spelling.
#define DVDStringReport(text)                                                                             \
    _TSAssertionToLog(TSAssertionObject(this), nullptr, __PRETTY_FUNCTION__, __FILE__, __LINE__,           \
                      QStringLiteral("Assertion failed: %s"), text)

namespace {

struct EightBitTables {
    std::array<char16_t, 256> toUnicode{};
    QHash<char16_t, char> fromUnicode;
};

// Mac OS Roman, from the C library's converter; the lower half is ASCII.
const EightBitTables& eightBitTables()
{
    static const EightBitTables tables = [] {
        EightBitTables t;
        for (int i = 0; i < 128; ++i)
            t.toUnicode[size_t(i)] = char16_t(i);
        iconv_t cd = iconv_open("UTF-16LE", "MACINTOSH");
        for (int i = 128; i < 256; ++i) {
            char16_t unit = u'?';
            if (cd != iconv_t(-1)) {
                char in = char(i);
                unsigned char out[4] = {};
                char* inp = &in;
                size_t inLeft = 1;
                char* outp = reinterpret_cast<char*>(out);
                size_t outLeft = sizeof out;
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != size_t(-1) && sizeof out - outLeft == 2)
                    unit = char16_t(out[0] | (out[1] << 8));
            }
            t.toUnicode[size_t(i)] = unit;
        }
        if (cd != iconv_t(-1))
            iconv_close(cd);
        for (int i = 255; i >= 0; --i)
            t.fromUnicode.insert(t.toUnicode[size_t(i)], char(i));
        return t;
    }();
    return tables;
}

uint16_t clampLength(size_t length) { return uint16_t(std::min<size_t>(length, DVDString::kMaxLength)); }

} // namespace

QByteArray DVDEightBitFromString(const QString& text)
{
    const EightBitTables& t = eightBitTables();
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text) {
        if (c.unicode() < 128)
            bytes.append(char(c.unicode()));
        else
            bytes.append(t.fromUnicode.value(c.unicode(), '?'));
    }
    return bytes;
}

QString DVDStringFromEightBit(const char* bytes, qsizetype length)
{
    if (!bytes)
        return QString();
    if (length < 0)
        length = qsizetype(std::strlen(bytes));
    const EightBitTables& t = eightBitTables();
    QString text(length, Qt::Uninitialized);
    for (qsizetype i = 0; i < length; ++i)
        text[i] = QChar(t.toUnicode[uint8_t(bytes[i])]);
    return text;
}

// ---- DVDString ----

std::shared_ptr<DVDString> DVDString::createDVDStringNS(const QString& text, uint16_t capacity, bool constant)
{
    if (constant)
        return std::make_shared<DVDStringNS>(text);
    return std::make_shared<DVDStringNSmutable>(text, capacity);
}

std::shared_ptr<DVDString> DVDString::createDVDStringC(const char* bytes, uint16_t capacity, bool literal, bool constant)
{
    return std::make_shared<DVDStringC>(bytes, capacity, literal, constant);
}

std::shared_ptr<DVDString> DVDString::createDVDString(const DVDString* text, bool constant)
{
    return text ? text->createCopy(constant) : nullptr;
}

void DVDString::reportAbstract(const char* function) const
{
    _TSAssertionToLog(TSAssertionObject(this), nullptr, function, __FILE__, __LINE__,
                      QStringLiteral("Assertion failed: %s"), "false");
}

uint16_t DVDString::getLength() const { reportAbstract(__PRETTY_FUNCTION__); return 0; }
QString DVDString::getStringValueNS() const { reportAbstract(__PRETTY_FUNCTION__); return QString(); }
QByteArray DVDString::getStringValueC() const { reportAbstract(__PRETTY_FUNCTION__); return QByteArray(); }
void DVDString::getStringValueC(char*, uint16_t) const { reportAbstract(__PRETTY_FUNCTION__); }
uint16_t DVDString::findCharacter(char, uint16_t) const { reportAbstract(__PRETTY_FUNCTION__); return 0; }
uint16_t DVDString::findString(const DVDString*, uint16_t) const { reportAbstract(__PRETTY_FUNCTION__); return 0; }
std::shared_ptr<DVDString> DVDString::createCopy() const { reportAbstract(__PRETTY_FUNCTION__); return nullptr; }
std::shared_ptr<DVDString> DVDString::createCopy(bool) const { reportAbstract(__PRETTY_FUNCTION__); return nullptr; }
std::shared_ptr<DVDString> DVDString::createCopyPartFrom(uint16_t, uint16_t, bool) const
{
    reportAbstract(__PRETTY_FUNCTION__);
    return nullptr;
}
int DVDString::compare(const DVDString*) const { reportAbstract(__PRETTY_FUNCTION__); return 0; }
int DVDString::compareIgnoreCase(const DVDString*) const { reportAbstract(__PRETTY_FUNCTION__); return 0; }
void DVDString::setStringValueNS(const QString&) { reportAbstract(__PRETTY_FUNCTION__); }
void DVDString::setStringValueC(const char*) { reportAbstract(__PRETTY_FUNCTION__); }
void DVDString::setStringValue(const DVDString*) { reportAbstract(__PRETTY_FUNCTION__); }
void DVDString::append(const DVDString*) { reportAbstract(__PRETTY_FUNCTION__); }
void DVDString::insert(const DVDString*, uint16_t) { reportAbstract(__PRETTY_FUNCTION__); }
void DVDString::cutAtEnd(uint16_t) { reportAbstract(__PRETTY_FUNCTION__); }
void DVDString::cutAtBegin(uint16_t) { reportAbstract(__PRETTY_FUNCTION__); }
void DVDString::deleteFrom(uint16_t, uint16_t) { reportAbstract(__PRETTY_FUNCTION__); }

// ---- DVDStringC ----

DVDStringC::DVDStringC(const char* text, uint16_t capacity, bool literal, bool constant) : DVDString(constant)
{
    if (!text) {
        text = "";
        literal = true;
    }
    size_t length = strnlen(text, size_t(kMaxLength) + 1);
    if (length > kMaxLength) {
        DVDStringReport("length<=65534"); // the 16-bit lengths cannot hold more
        length = kMaxLength;
    }
    if (constant && literal) {
        m_literal = text;
        return;
    }
    if (constant || capacity == 0 || capacity == 0xFFFF)
        m_value.assign(text, length);
    else
        m_value.assign(text, std::min<size_t>(length, capacity));
}

bool DVDStringC::refuseChange() const
{
    if (m_isConstant) {
        DVDStringReport("!m_isConstant");
        return true;
    }
    return false;
}

void DVDStringC::assign(std::string text)
{
    if (text.size() > kMaxLength) {
        DVDStringReport("length<=65534");
        text.resize(kMaxLength); // the 16-bit lengths cannot hold more
    }
    m_literal = nullptr;
    m_value = std::move(text);
}

uint16_t DVDStringC::getLength() const { return m_literal ? clampLength(strnlen(m_literal, kMaxLength)) : uint16_t(m_value.size()); }

QString DVDStringC::getStringValueNS() const { return DVDStringFromEightBit(bytes(), getLength()); }

QByteArray DVDStringC::getStringValueC() const { return QByteArray(bytes(), getLength()); }

void DVDStringC::getStringValueC(char* buffer, uint16_t size) const
{
    if (!buffer) {
        DVDStringReport("buffer!=NULL");
        return;
    }
    if (size == 0)
        return;
    const size_t n = std::min<size_t>(getLength(), size_t(size) - 1);
    std::memcpy(buffer, bytes(), n);
    buffer[n] = 0;
}

uint16_t DVDStringC::findCharacter(char character, uint16_t startPos) const
{
    const uint16_t length = getLength();
    if (startPos > length)
        return kNotFound;
    const void* found = std::memchr(bytes() + startPos, character, length - startPos);
    return found ? uint16_t(static_cast<const char*>(found) - bytes()) : kNotFound;
}

uint16_t DVDStringC::findString(const DVDString* text, uint16_t startPos) const
{
    if (!text) {
        DVDStringReport("str!=nil");
        return kNotFound;
    }
    const uint16_t length = getLength();
    if (startPos > length)
        return kNotFound;
    const QByteArray needle = text->getStringValueC();
    const std::string_view hay(bytes(), length);
    const size_t at = hay.find(std::string_view(needle.constData(), size_t(needle.size())), startPos);
    return at == std::string_view::npos ? kNotFound : uint16_t(at);
}

std::shared_ptr<DVDString> DVDStringC::createCopy() const
{
    if (m_literal)
        return std::make_shared<DVDStringC>(m_literal, 0, true, m_isConstant);
    return std::make_shared<DVDStringC>(m_value.c_str(), 0, false, m_isConstant);
}

std::shared_ptr<DVDString> DVDStringC::createCopy(bool constant) const
{
    if (constant && m_literal)
        return std::make_shared<DVDStringC>(m_literal, 0, true, true);
    return std::make_shared<DVDStringC>(bytes(), 0, false, constant);
}

std::shared_ptr<DVDString> DVDStringC::createCopyPartFrom(uint16_t from, uint16_t to, bool constant) const
{
    const uint16_t length = getLength();
    std::string part;
    if (to >= from && from < length) {
        const size_t last = std::min<size_t>(to, size_t(length) - 1);
        part.assign(bytes() + from, last - from + 1);
    }
    return std::make_shared<DVDStringC>(part.c_str(), 0, false, constant);
}

int DVDStringC::compare(const DVDString* other) const
{
    if (!other) {
        DVDStringReport("withString!=nil");
        return 0;
    }
    return std::strcmp(bytes(), other->getStringValueC().constData());
}

int DVDStringC::compareIgnoreCase(const DVDString* other) const
{
    if (!other) {
        DVDStringReport("withString!=nil");
        return 0;
    }
    return strcasecmp(bytes(), other->getStringValueC().constData());
}

void DVDStringC::setStringValueNS(const QString& text)
{
    if (refuseChange())
        return;
    if (text.isNull()) {
        DVDStringReport("stringValue!=nil");
        return;
    }
    const QByteArray eightBit = DVDEightBitFromString(text);
    assign(std::string(eightBit.constData(), size_t(eightBit.size())));
}

void DVDStringC::setStringValueC(const char* text)
{
    if (refuseChange())
        return;
    if (!text) {
        DVDStringReport("stringValue!=NULL");
        return;
    }
    assign(std::string(text, strnlen(text, size_t(kMaxLength) + 1)));
}

void DVDStringC::setStringValue(const DVDString* text)
{
    if (refuseChange())
        return;
    if (!text) {
        DVDStringReport("stringValue!=nil");
        return;
    }
    const QByteArray eightBit = text->getStringValueC();
    assign(std::string(eightBit.constData(), size_t(eightBit.size())));
}

void DVDStringC::append(const DVDString* text)
{
    if (refuseChange())
        return;
    if (!text) {
        DVDStringReport("string!=nil");
        return;
    }
    const QByteArray eightBit = text->getStringValueC();
    std::string joined(bytes(), getLength());
    joined.append(eightBit.constData(), size_t(eightBit.size()));
    assign(std::move(joined));
}

void DVDStringC::insert(const DVDString* text, uint16_t position)
{
    if (refuseChange())
        return;
    if (!text) {
        DVDStringReport("string!=nil");
        return;
    }
    const QByteArray eightBit = text->getStringValueC();
    std::string joined(bytes(), getLength());
    joined.insert(std::min<size_t>(position, joined.size()), eightBit.constData(), size_t(eightBit.size()));
    assign(std::move(joined));
}

void DVDStringC::cutAtEnd(uint16_t length)
{
    if (refuseChange())
        return;
    if (length < getLength())
        assign(std::string(bytes(), length));
}

void DVDStringC::cutAtBegin(uint16_t count)
{
    if (refuseChange())
        return;
    const uint16_t length = getLength();
    // Removing more than there is leaves the empty string.
    assign(count >= length ? std::string() : std::string(bytes() + count, size_t(length - count)));
}

void DVDStringC::deleteFrom(uint16_t from, uint16_t to)
{
    if (refuseChange())
        return;
    const uint16_t length = getLength();
    if (from >= length || to < from)
        return;
    const size_t last = std::min<size_t>(to, size_t(length) - 1);
    std::string text(bytes(), length);
    text.erase(from, last - from + 1);
    assign(std::move(text));
}

// ---- DVDStringNS ----

DVDStringNS::DVDStringNS(const QString& text) : DVDStringNS(text, true) {}

DVDStringNS::DVDStringNS(const QString& text, bool constant) : DVDString(constant), m_Value(text)
{
    if (m_Value.size() > kMaxLength) {
        DVDStringReport("length<=65534");
        m_Value.truncate(kMaxLength);
    }
}

void DVDStringNS::refuse() const { DVDStringReport("FALSE"); }

uint16_t DVDStringNS::getLength() const { return clampLength(size_t(value().size())); }

QByteArray DVDStringNS::getStringValueC() const { return DVDEightBitFromString(value()); }

void DVDStringNS::getStringValueC(char* buffer, uint16_t size) const
{
    if (!buffer || size == 0)
        return;
    const QByteArray eightBit = DVDEightBitFromString(value());
    const size_t n = std::min<size_t>(size_t(eightBit.size()), size_t(size) - 1);
    std::memcpy(buffer, eightBit.constData(), n);
    buffer[n] = 0;
}

uint16_t DVDStringNS::findCharacter(char character, uint16_t startPos) const
{
    const QString needle = DVDStringFromEightBit(&character, 1);
    const qsizetype from = startPos < value().size() ? startPos : 0;
    const qsizetype at = value().indexOf(needle, from);
    return at < 0 ? kNotFound : uint16_t(at);
}

uint16_t DVDStringNS::findString(const DVDString* text, uint16_t startPos) const
{
    if (!text)
        return kNotFound;
    const qsizetype from = startPos < value().size() ? startPos : 0;
    const qsizetype at = value().indexOf(text->getStringValueNS(), from);
    return at < 0 ? kNotFound : uint16_t(at);
}

std::shared_ptr<DVDString> DVDStringNS::createCopy() const { return std::make_shared<DVDStringNS>(value()); }

std::shared_ptr<DVDString> DVDStringNS::createCopy(bool constant) const
{
    if (constant)
        return createCopy();
    return std::make_shared<DVDStringNSmutable>(value(), 0);
}

std::shared_ptr<DVDString> DVDStringNS::createCopyPartFrom(uint16_t from, uint16_t to, bool constant) const
{
    if (!(from < to && to < value().size()))
        return nullptr;
    const QString part = value().mid(from, to - from);
    if (constant)
        return std::make_shared<DVDStringNS>(part);
    return std::make_shared<DVDStringNSmutable>(part, 0);
}

int DVDStringNS::compare(const DVDString* other) const
{
    const int c = value().compare(other ? other->getStringValueNS() : QString());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int DVDStringNS::compareIgnoreCase(const DVDString* other) const
{
    const int c = value().compare(other ? other->getStringValueNS() : QString(), Qt::CaseInsensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void DVDStringNS::setStringValueNS(const QString&) { refuse(); }
void DVDStringNS::setStringValueC(const char*) { refuse(); }
void DVDStringNS::setStringValue(const DVDString*) { refuse(); }
void DVDStringNS::append(const DVDString*) { refuse(); }
void DVDStringNS::insert(const DVDString*, uint16_t) { refuse(); }
void DVDStringNS::cutAtEnd(uint16_t) { refuse(); }
void DVDStringNS::cutAtBegin(uint16_t) { refuse(); }
void DVDStringNS::deleteFrom(uint16_t, uint16_t) { refuse(); }

// ---- DVDStringNSmutable ----

DVDStringNSmutable::DVDStringNSmutable(const QString& text, uint16_t capacity) : DVDStringNS(text, false)
{
    m_Value.reserve(capacity == 0 || capacity == 0xFFFF ? m_Value.size() : capacity);
}

void DVDStringNSmutable::assign(const QString& text)
{
    m_Value = text;
    if (m_Value.size() > kMaxLength) {
        DVDStringReport("length<=65534");
        m_Value.truncate(kMaxLength);
    }
}

void DVDStringNSmutable::setStringValueNS(const QString& text) { assign(text.isNull() ? QStringLiteral("") : text); }

void DVDStringNSmutable::setStringValueC(const char* bytes) { assign(bytes ? DVDStringFromEightBit(bytes) : QString()); }

void DVDStringNSmutable::setStringValue(const DVDString* text) { assign(text ? text->getStringValueNS() : QString()); }

void DVDStringNSmutable::append(const DVDString* text)
{
    if (text)
        assign(m_Value + text->getStringValueNS());
}

void DVDStringNSmutable::insert(const DVDString* text, uint16_t position)
{
    if (text && position < m_Value.size()) {
        QString joined = m_Value;
        joined.insert(position, text->getStringValueNS());
        assign(joined);
    }
}

void DVDStringNSmutable::cutAtEnd(uint16_t length)
{
    if (length < m_Value.size())
        m_Value.truncate(length);
}

void DVDStringNSmutable::cutAtBegin(uint16_t count)
{
    if (count > 0 && count < m_Value.size())
        m_Value.remove(0, count);
}

void DVDStringNSmutable::deleteFrom(uint16_t from, uint16_t to)
{
    if (from < to && to < m_Value.size())
        m_Value.remove(from, to - from);
}
