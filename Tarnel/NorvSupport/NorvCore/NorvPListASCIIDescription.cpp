#include "NorvSupport/NorvCore/NorvPListASCIIDescription.h"

#include "NorvSupport/NorvCore/NorvPListTextReader.h"
#include "NorvSupport/ToolSupport/NorvTSStringAdditions.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Exception.h"
#include "Runtime/Format.h"

#include <QLocale>
#include <QVariantList>

namespace {

const char kTabs[] = "\t\t\t\t\t\t\t\t";
const char kHex[] = "0123456789abcdef";

bool isBareChar(char16_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '$' || c == '.' ||
           c == '_' || c == '/';
}

bool canBeBare(const char16_t* chars, uint32_t length)
{
    if (length == 0)
        return false;
    for (uint32_t i = 0; i < length; ++i) {
        if (!isBareChar(chars[i]))
            return false;
        if (chars[i] == '/' && i + 1 < length && chars[i + 1] == '/')
            return false; // two in a row would start a comment
    }
    return true;
}

// The escape of one character in a quoted string, or nothing when it is written as it is.
const char* escapeFor(char16_t c, bool quoteTabsAndEOLs)
{
    switch (c) {
    case 7: return "\\a";
    case 8: return "\\b";
    case 9: return quoteTabsAndEOLs ? "\\t" : nullptr;
    case 10:
    case 13: return quoteTabsAndEOLs ? "\\n" : nullptr;
    case 11: return "\\v";
    case 12: return "\\f";
    case '"': return "\\\"";
    case '\\': return "\\\\";
    default: return nullptr;
    }
}

bool needsUEscape(char16_t c)
{
    return c < 0x20 && c != 9 && c != 10 && c != 13;
}

bool isScalarKind(const QVariant& v)
{
    const int t = v.typeId();
    return t != QMetaType::QString && t != QMetaType::QByteArray && t != QMetaType::QVariantList &&
           t != QMetaType::QVariantMap;
}

// The plain description of a value that has no text-property-list form of its own.
QString plainDescription(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return Platform::FormatArg(v).asString();
    }
}

void appendString(QByteArray& data, const QString& s, uint32_t level)
{
    if (s.isEmpty()) {
        data.append("\"\"");
        return;
    }
    const bool escape = s.size() > 5 && !s.startsWith(QLatin1String("<?xml"));
    appendUnicodeCharactersAsQuotedUTF8(data, reinterpret_cast<const char16_t*>(s.utf16()), uint32_t(s.size()), true,
                                        escape);
}

void writeGroupLines(const QString& previousKey, const QString& key, const std::function<void(QChar, QChar, int)>& line)
{
    if (previousKey.isNull() || previousKey.size() < 2 || key.size() < 2)
        return;
    if (previousKey.at(0) == key.at(0) && previousKey.at(1) == key.at(1))
        return;
    for (int d = 0; d <= 4; ++d)
        line(previousKey.at(0), previousKey.at(1), d);
    for (int d = 0; d <= 4; ++d)
        line(key.at(0), key.at(1), d);
}

void appendDictionaryToString(const QVariantMap& dict, QString& out, uint32_t level, const QString& hookSubKey,
                              bool hooked);

QString indentation(uint32_t n)
{
    return QString(qsizetype(n), u'\t');
}

void appendValueToString(const QVariant& value, QString& out, uint32_t level, const QString& hookSubKey)
{
    switch (value.typeId()) {
    case QMetaType::QString: {
        const QString s = value.toString();
        _appendStringRepresentationToString(s, out, true, !s.startsWith(QLatin1String("<?xml")));
        return;
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        out += u'<';
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            if (i && i % 4 == 0)
                out += u' ';
            out += QLatin1Char(kHex[uchar(bytes[i]) >> 4]);
            out += QLatin1Char(kHex[uchar(bytes[i]) & 15]);
        }
        out += u'>';
        return;
    }
    case QMetaType::QVariantList: {
        out += QLatin1String("(\n");
        for (const QVariant& e : value.toList()) {
            out += indentation(level + 1);
            appendValueToString(e, out, level + 1, QString());
            out += QLatin1String(",\n");
        }
        out += indentation(level);
        out += u')';
        return;
    }
    case QMetaType::QVariantMap:
        appendDictionaryToString(value.toMap(), out, level, hookSubKey, false);
        return;
    default:
        out += plainDescription(value);
        return;
    }
}

void appendDictionaryToString(const QVariantMap& dict, QString& out, uint32_t level, const QString& hookSubKey,
                              bool hooked)
{
    out += QLatin1String("{\n");
    QString context; // the key written before, handed from one hook call to the next
    for (auto it = dict.constBegin(); it != dict.constEnd(); ++it) {
        if (hooked)
            context = recordWillBeWrittenToString(out, it.key(), context);
        out += indentation(level + 1);
        _appendStringRepresentationToString(it.key(), out, true, true);
        out += QLatin1String(" = ");
        if (!hookSubKey.isNull() && it.key() == hookSubKey && it.value().typeId() == QMetaType::QVariantMap)
            appendDictionaryToString(it.value().toMap(), out, level + 1, QString(), true);
        else
            appendValueToString(it.value(), out, level + 1, QString());
        out += QLatin1String(";\n");
    }
    out += indentation(level);
    out += u'}';
}

} // namespace

void appendIndentation(QByteArray& data, uint32_t n)
{
    while (n > 0) {
        const uint32_t chunk = std::min<uint32_t>(n, 8);
        data.append(kTabs, chunk);
        n -= chunk;
    }
}

void appendUTF8String(QByteArray& data, const char* utf8String)
{
    if (!utf8String) {
        _TSAssertionFailureHandler(TSAssertionObject(), nullptr, __PRETTY_FUNCTION__, __FILE__, __LINE__,
                                   QStringLiteral("Assertion failed: %s"), "utf8String != NULL");
        return;
    }
    data.append(utf8String);
}

void appendUnicodeCharactersAsUTF8(QByteArray& data, const char16_t* characters, uint32_t length)
{
    for (uint32_t i = 0; i < length; ++i) {
        const char16_t c = characters[i];
        if (c < 0x80) {
            data.append(char(c));
        } else if (c < 0x800) {
            data.append(char(0xC0 | (c >> 6)));
            data.append(char(0x80 | (c & 0x3F)));
        } else {
            data.append(char(0xE0 | (c >> 12)));
            data.append(char(0x80 | ((c >> 6) & 0x3F)));
            data.append(char(0x80 | (c & 0x3F)));
        }
    }
}

void appendStringAsUTF8(QByteArray& data, const QString& string)
{
    appendUnicodeCharactersAsUTF8(data, reinterpret_cast<const char16_t*>(string.utf16()), uint32_t(string.size()));
}

void appendHexadecimalRepresentationOfBytes(QByteArray& data, const uint8_t* bytes, uint32_t length)
{
    char chunk[128];
    uint32_t i = 0;
    while (i < length) {
        const uint32_t n = std::min<uint32_t>(length - i, 64);
        for (uint32_t k = 0; k < n; ++k) {
            chunk[2 * k] = kHex[bytes[i + k] >> 4];
            chunk[2 * k + 1] = kHex[bytes[i + k] & 15];
        }
        data.append(chunk, qsizetype(2 * n));
        i += n;
    }
}

void appendUnicodeCharactersAsQuotedUTF8(QByteArray& data, const char16_t* characters, uint32_t length,
                                         bool quoteOnlyIfNeeded, bool quoteTabsAndEOLs)
{
    if (quoteOnlyIfNeeded && canBeBare(characters, length)) {
        appendUnicodeCharactersAsUTF8(data, characters, length);
        return;
    }
    data.reserve(data.size() + length + 2);
    data.append('"');
    for (uint32_t i = 0; i < length; ++i) {
        const char16_t c = characters[i];
        if (const char* esc = escapeFor(c, quoteTabsAndEOLs)) {
            data.append(esc);
        } else if (needsUEscape(c)) {
            data.append("\\U");
            data.append(kHex[(c >> 12) & 15]);
            data.append(kHex[(c >> 8) & 15]);
            data.append(kHex[(c >> 4) & 15]);
            data.append(kHex[c & 15]);
        } else {
            appendUnicodeCharactersAsUTF8(data, &c, 1);
        }
    }
    data.append('"');
}

void _appendStringRepresentationToString(const QString& self, QString& string, bool quoteOnlyIfNeeded,
                                         bool quoteTabsAndEOLs)
{
    const char16_t* chars = reinterpret_cast<const char16_t*>(self.utf16());
    const uint32_t length = uint32_t(self.size());
    if (quoteOnlyIfNeeded && canBeBare(chars, length)) {
        string += self;
        return;
    }
    string += u'"';
    for (uint32_t i = 0; i < length; ++i) {
        const char16_t c = chars[i];
        if (const char* esc = escapeFor(c, quoteTabsAndEOLs)) {
            string += QLatin1String(esc);
        } else if (needsUEscape(c) || c == 0xFFFF) {
            string += QLatin1String("\\U");
            for (int shift = 12; shift >= 0; shift -= 4)
                string += QLatin1Char(kHex[(c >> shift) & 15]);
        } else {
            string += QChar(c);
        }
    }
    string += u'"';
}

void _willAppendPListDescriptionOfEntryForKey(const QString& key, const QString& previousKey, QByteArray& data)
{
    writeGroupLines(previousKey, key, [&data](QChar a, QChar b, int d) {
        data.append("//");
        data.append(char(a.unicode() & 0x7F));
        data.append(char(b.unicode() & 0x7F));
        data.append(char('0' + d));
        data.append('\n');
    });
}

QString recordWillBeWrittenToString(QString& string, const QString& guid, const QString& context)
{
    writeGroupLines(context, guid, [&string](QChar a, QChar b, int d) {
        string += Platform::stringWithFormat(QStringLiteral("//%@%u\n"), QString(a) + b, uint32_t(d));
    });
    return guid;
}

void _appendPListDescriptionToUTF8Data(const QVariant& value, QByteArray& data, uint32_t level,
                                       const QVariantMap* hookDictionary)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        appendString(data, value.toString(), level);
        return;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        data.append('<');
        appendHexadecimalRepresentationOfBytes(data, reinterpret_cast<const uint8_t*>(bytes.constData()),
                                               uint32_t(bytes.size()));
        data.append('>');
        return;
    }
    case QMetaType::QVariantList: {
        data.append("(\n");
        const QVariantList* list = static_cast<const QVariantList*>(value.constData());
        for (const QVariant& e : *list) {
            appendIndentation(data, level + 1);
            if (isScalarKind(e))
                _TSAssertionFailureHandler(TSAssertionObject(), nullptr, __PRETTY_FUNCTION__, __FILE__, __LINE__,
                                           QStringLiteral("%s should respond to '%@', but %@ doesn't"), "object",
                                           "_appendPListDescriptionToUTF8Data:withIndentLevel:", plainDescription(e));
            _appendPListDescriptionToUTF8Data(isScalarKind(e) ? QVariant(plainDescription(e)) : e, data, level + 1,
                                              nullptr);
            data.append(",\n");
        }
        appendIndentation(data, level);
        data.append(')');
        return;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap* dict = static_cast<const QVariantMap*>(value.constData());
        const bool hooked = hookDictionary && dict == hookDictionary;
        data.append("{\n");
        QString previousKey;
        for (auto it = dict->constBegin(); it != dict->constEnd(); ++it) {
            if (hooked)
                _willAppendPListDescriptionOfEntryForKey(it.key(), previousKey, data);
            previousKey = it.key();
            appendIndentation(data, level + 1);
            appendString(data, it.key(), level + 1);
            data.append(" = ");
            if (isScalarKind(it.value()))
                appendString(data, plainDescription(it.value()), level + 1);
            else
                _appendPListDescriptionToUTF8Data(it.value(), data, level + 1, hookDictionary);
            data.append(";\n");
        }
        appendIndentation(data, level);
        data.append('}');
        return;
    }
    default:
        appendString(data, plainDescription(value), level);
        return;
    }
}

void _appendPListDescriptionToString(const QVariant& value, QString& string, uint32_t level,
                                     const QString& hookSubKey)
{
    appendValueToString(value, string, level, hookSubKey);
}

QByteArray plistDescriptionUTF8Data(const QVariantMap& self)
{
    QByteArray data;
    data.reserve(65536);
    data.append(kNorvPListUTF8Header);
    data.append('\n');
    const QVariant top(self);
    const QVariantMap* topMap = static_cast<const QVariantMap*>(top.constData());
    const QVariantMap* hook = nullptr;
    const auto it = topMap->constFind(QStringLiteral("objects"));
    if (it != topMap->constEnd() && it->typeId() == QMetaType::QVariantMap)
        hook = static_cast<const QVariantMap*>(it->constData());
    _appendPListDescriptionToUTF8Data(top, data, 0, hook);
    data.append('\n');
    return data;
}

QString plistDescription(const QVariantMap& self)
{
    QString out;
    appendDictionaryToString(self, out, 0, QStringLiteral("objects"), false);
    if (!out.endsWith(u'\n'))
        out += u'\n';
    return out;
}

QByteArray plistDescriptionData(const QVariantMap& self)
{
    QByteArray data = kNorvPListUTF8Header;
    data.append('\n');
    data.append(plistDescription(self).toUtf8());
    return data;
}

QVariant plistWithDescriptionData(const QByteArray& data)
{
    if (data.isNull())
        return QVariant();
    QString text;
    if (data.startsWith(kNorvPListUTF8Header)) {
        const auto decoded = NorvDecodeUTF8AllowingEncodedSurrogates(data);
        if (!decoded)
            throw Platform::Exception(kNorvPListParseException,
                                      QStringLiteral("text property list is not valid UTF-8"));
        text = *decoded;
    } else {
        text = NorvStringFromMacRomanBytes(data);
    }
    QString error;
    const auto plist = NorvParseTextPropertyList(text, &error);
    if (!plist)
        throw Platform::Exception(kNorvPListParseException, error);
    return *plist;
}
