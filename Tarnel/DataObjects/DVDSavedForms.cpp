#include "DataObjects/DVDSavedForms.h"

#include "DataObjects/Tools/DVDString.h"
#include "NorvSupport/NorvCore/NorvPListTextReader.h"
#include "Runtime/PropertyList.h"

#include <QDateTime>
#include <QStringList>

namespace {

// How many characters of text are written with a backslash before them.
qsizetype escapesIn(const QString& text)
{
    qsizetype changes = 0;
    for (const QChar c : text)
        changes += c == QLatin1Char('\\') || c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('"');
    return changes;
}

// Writes text escaped from `to` on (text.size() + escapesIn(text) characters) and answers where it ended.
QChar* writeEscaped(const QString& text, QChar* to)
{
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': *to++ = QLatin1Char('\\'); *to++ = QLatin1Char('\\'); break;
        case '\n': *to++ = QLatin1Char('\\'); *to++ = QLatin1Char('n'); break;
        case '\r': *to++ = QLatin1Char('\\'); *to++ = QLatin1Char('r'); break;
        case '"': *to++ = QLatin1Char('\\'); *to++ = QLatin1Char('"'); break;
        default: *to++ = c;
        }
    }
    return to;
}

} // namespace

int DVDEscapeString(QString& text)
{
    const qsizetype changes = escapesIn(text);
    if (changes == 0)
        return 0;
    QString out(text.size() + changes, Qt::Uninitialized);
    writeEscaped(text, out.data());
    text = out;
    return int(changes);
}

int DVDUnescapeString(QString& text)
{
    if (!text.contains(QLatin1Char('\\')))
        return 0;
    int handled = 0;
    // Written into place: the result is never longer than the text.
    const qsizetype size = text.size();
    const QChar* in = text.constData();
    QString out(size, Qt::Uninitialized);
    QChar* to = out.data();
    qsizetype length = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = in[i];
        if (c == QLatin1Char('\\') && i + 1 < size) {
            const QChar n = in[++i];
            to[length++] = n == QLatin1Char('n') ? QChar('\n') : n == QLatin1Char('r') ? QChar('\r') : n;
            ++handled;
        } else {
            to[length++] = c;
        }
    }
    if (handled) {
        out.truncate(length);
        text = out;
    }
    return handled;
}

int DVDAddQuotes(QString& text)
{
    text.prepend(QLatin1Char('"'));
    text.append(QLatin1Char('"'));
    return 2;
}

int DVDRemoveQuotes(QString& text)
{
    if (text.size() < 2 || !text.startsWith(QLatin1Char('"')) || !text.endsWith(QLatin1Char('"')))
        return 0;
    text = text.mid(1, text.size() - 2);
    return 2;
}

QString DVDStringEscapedWithQuotes(const QString& text)
{
    // Made in one piece: most of a project's saved values are texts, and escaping into a copy and
    // then putting the quotes before and after took three blocks and two moves of the characters.
    QString out(text.size() + escapesIn(text) + 2, Qt::Uninitialized);
    QChar* to = out.data();
    *to = QLatin1Char('"');
    to = writeEscaped(text, to + 1);
    *to = QLatin1Char('"');
    return out;
}

QString DVDStringUnescapedWithoutQuotes(const QString& text)
{
    QString out = text;
    const int changes = DVDUnescapeString(out) + DVDRemoveQuotes(out);
    return changes ? out : text;
}

QString DVDStringWithQuotes(const QString& text)
{
    QString out = text;
    DVDAddQuotes(out);
    return out;
}

QString DVDStringWithoutQuotes(const QString& text)
{
    QString out = text;
    return DVDRemoveQuotes(out) ? out : text;
}

std::optional<QString> DVDStringInsideQuotes(const QString& text)
{
    qsizetype start = text.indexOf(QLatin1Char('"'));
    if (start < 0)
        return std::nullopt;
    ++start;
    while (start < text.size() && text[start].isSpace())
        ++start;
    qsizetype end = text.indexOf(QLatin1Char('"'), start);
    if (end < 0)
        end = text.size();
    if (end <= start)
        return std::nullopt;
    return text.mid(start, end - start);
}

std::optional<QString> DVDTextFromDataRepresentation(const DVDDataRepresentation& rep)
{
    if (rep.kind == kDVDDataKindUTF8)
        return QString::fromUtf8(rep.data);
    if (rep.kind == kDVDDataKindCString)
        return DVDStringFromEightBit(rep.data.constData(), rep.data.size());
    return std::nullopt;
}

// ---- Old-style property-list text ----

namespace {
bool isPlainChar(QChar c)
{
    return (c.unicode() < 128 && c.isLetterOrNumber()) || QStringLiteral("_$+/:.-").contains(c);
}

QString quoted(const QString& s)
{
    bool plain = !s.isEmpty();
    for (const QChar c : s)
        plain = plain && isPlainChar(c);
    return plain ? s : DVDStringEscapedWithQuotes(s);
}

void write(const QVariant& v, QString& out)
{
    switch (v.typeId()) {
    case QMetaType::QVariantMap: {
        const QVariantMap m = v.toMap();
        out += QLatin1Char('{');
        for (auto it = m.cbegin(); it != m.cend(); ++it) {
            out += quoted(it.key()) + QStringLiteral(" = ");
            write(it.value(), out);
            out += QStringLiteral("; ");
        }
        out += QLatin1Char('}');
        break;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        const QVariantList l = v.toList();
        out += QLatin1Char('(');
        for (qsizetype i = 0; i < l.size(); ++i) {
            if (i)
                out += QStringLiteral(", ");
            write(l[i], out);
        }
        out += QLatin1Char(')');
        break;
    }
    case QMetaType::QByteArray: out += QLatin1Char('<') + QString::fromLatin1(v.toByteArray().toHex()) + QLatin1Char('>'); break;
    case QMetaType::QDateTime: out += quoted(v.toDateTime().toUTC().toString(Qt::ISODate)); break;
    case QMetaType::Bool: out += v.toBool() ? QStringLiteral("1") : QStringLiteral("0"); break;
    default: out += quoted(v.toString());
    }
}

} // namespace

QString DVDOldStylePropertyListText(const QVariant& plist)
{
    QString out;
    write(plist, out);
    return out;
}

std::optional<QVariant> DVDPropertyListFromText(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QStringLiteral("<?xml")) || trimmed.startsWith(QStringLiteral("<!DOCTYPE")) ||
        trimmed.startsWith(QStringLiteral("<plist")))
        return Platform::propertyListFromData(trimmed.toUtf8());
    auto parsed = NorvParseTextPropertyList(text);
    if (!parsed || !parsed->isValid())
        return std::nullopt;
    return parsed;
}

bool DVDIsValidPropertyList(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QVariantMap: {
        const QVariantMap m = v.toMap();
        for (auto it = m.cbegin(); it != m.cend(); ++it)
            if (!DVDIsValidPropertyList(it.value()))
                return false;
        return true;
    }
    case QMetaType::QVariantList: {
        for (const QVariant& e : v.toList())
            if (!DVDIsValidPropertyList(e))
                return false;
        return true;
    }
    case QMetaType::QStringList:
    case QMetaType::QString: case QMetaType::QByteArray: case QMetaType::QDateTime: case QMetaType::Bool:
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
        return true;
    default: return false;
    }
}
