#include "DataObjects/DVDSavedForms.h"

#include "DataObjects/Tools/DVDString.h"
#include "Runtime/PropertyList.h"

#include <QDateTime>
#include <QStringList>

QString DVDStringEscapedWithQuotes(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '"': out += QStringLiteral("\\\""); break;
        default: out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

QString DVDStringUnescapedWithoutQuotes(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar n = text[++i];
            out += n == QLatin1Char('n') ? QChar('\n') : n == QLatin1Char('r') ? QChar('\r') : n;
        } else {
            out += c;
        }
    }
    if (out.size() >= 2 && out.startsWith(QLatin1Char('"')) && out.endsWith(QLatin1Char('"')))
        return out.mid(1, out.size() - 2);
    return out;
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

class Parser {
public:
    explicit Parser(const QString& t) : m_t(t) {}
    std::optional<QVariant> parseDocument()
    {
        auto v = value();
        skip();
        if (!v || m_i != m_t.size())
            return std::nullopt;
        return v;
    }

private:
    void skip()
    {
        for (;;) {
            while (m_i < m_t.size() && m_t[m_i].isSpace())
                ++m_i;
            if (m_t.mid(m_i, 2) == QStringLiteral("//")) {
                while (m_i < m_t.size() && m_t[m_i] != QLatin1Char('\n'))
                    ++m_i;
            } else if (m_t.mid(m_i, 2) == QStringLiteral("/*")) {
                const qsizetype end = m_t.indexOf(QStringLiteral("*/"), m_i + 2);
                m_i = end < 0 ? m_t.size() : end + 2;
            } else {
                return;
            }
        }
    }
    bool take(QChar c)
    {
        skip();
        if (m_i < m_t.size() && m_t[m_i] == c) {
            ++m_i;
            return true;
        }
        return false;
    }
    std::optional<QString> string()
    {
        skip();
        if (m_i >= m_t.size())
            return std::nullopt;
        if (m_t[m_i] == QLatin1Char('"')) {
            const qsizetype start = m_i++;
            while (m_i < m_t.size() && m_t[m_i] != QLatin1Char('"'))
                m_i += m_t[m_i] == QLatin1Char('\\') ? 2 : 1;
            if (m_i >= m_t.size())
                return std::nullopt;
            ++m_i;
            return DVDStringUnescapedWithoutQuotes(m_t.mid(start, m_i - start));
        }
        const qsizetype start = m_i;
        while (m_i < m_t.size() && isPlainChar(m_t[m_i]))
            ++m_i;
        if (m_i == start)
            return std::nullopt;
        return m_t.mid(start, m_i - start);
    }
    std::optional<QVariant> value()
    {
        if (++m_depth > 512) // hostile nesting
            return std::nullopt;
        struct Leave {
            int& d;
            ~Leave() { --d; }
        } leave{m_depth};
        skip();
        if (take(QLatin1Char('{'))) {
            QVariantMap m;
            while (!take(QLatin1Char('}'))) {
                auto k = string();
                if (!k || !take(QLatin1Char('=')))
                    return std::nullopt;
                auto v = value();
                if (!v || !take(QLatin1Char(';')))
                    return std::nullopt;
                m.insert(*k, *v);
            }
            return QVariant(m);
        }
        if (take(QLatin1Char('('))) {
            QVariantList l;
            if (take(QLatin1Char(')')))
                return QVariant(l);
            do {
                auto v = value();
                if (!v)
                    return std::nullopt;
                l << *v;
            } while (take(QLatin1Char(',')));
            if (!take(QLatin1Char(')')))
                return std::nullopt;
            return QVariant(l);
        }
        if (take(QLatin1Char('<'))) {
            const qsizetype end = m_t.indexOf(QLatin1Char('>'), m_i);
            if (end < 0)
                return std::nullopt;
            QString hex = m_t.mid(m_i, end - m_i);
            hex.remove(QLatin1Char(' '));
            m_i = end + 1;
            for (const QChar c : hex)
                if (!isxdigit(c.toLatin1()))
                    return std::nullopt;
            return QVariant(QByteArray::fromHex(hex.toLatin1()));
        }
        auto s = string();
        if (!s)
            return std::nullopt;
        return QVariant(*s);
    }

    const QString& m_t;
    qsizetype m_i = 0;
    int m_depth = 0;
};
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
    return Parser(text).parseDocument();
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
