#include "Runtime/PropertyListReader.h"

#include <QDateTime>

#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace Platform::PropertyListReading {

namespace {

// Seconds between the Unix epoch and 1 January 2001, the property lists' reference date.
constexpr qint64 kReferenceSeconds = 978307200;
// Dates further than this from the reference date (about 30,000 years) read as no date.
constexpr double kDateRangeSeconds = 1e12;

QString nestedTooDeeply() { return QStringLiteral("property list nested too deeply"); }

// The first reason a reader meets is the one given.
void setError(QString* error, const QString& text)
{
    if (error->isEmpty())
        *error = text;
}

QDateTime dateFromReferenceSeconds(double seconds)
{
    if (!std::isfinite(seconds) || std::fabs(seconds) > kDateRangeSeconds)
        return QDateTime();
    const qint64 ms = qint64(std::llround(seconds * 1000.0)) + kReferenceSeconds * 1000;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// The archiver's uid, as a dictionary holding it (PropertyList.h).
QVariant uidValue(quint64 v) { return QVariantMap{{QStringLiteral("CF$UID"), qulonglong(v)}}; }

// ---- Binary ----

class BinaryReader {
public:
    explicit BinaryReader(const QByteArray& data)
        : m_bytes(reinterpret_cast<const uchar*>(data.constData())), m_size(quint64(data.size()))
    {
    }

    QString message;

    std::optional<QVariant> read()
    {
        if (!readTrailer())
            return std::nullopt;
        // Shared parts are read once for every reference to them: a file that refers to its parts
        // over and over could otherwise expand to a tree far larger than memory. Files whose
        // containers are not shared expand to at most one node per byte.
        m_budget = 4 * m_size + 1024;
        QVariant out;
        if (!readObject(m_top, 0, out))
            return std::nullopt;
        return out;
    }

private:
    bool malformed()
    {
        setError(&message, QStringLiteral("malformed binary property list"));
        return false;
    }

    quint64 bigEndian(quint64 at, int width) const
    {
        quint64 v = 0;
        for (int i = 0; i < width; ++i)
            v = (v << 8) | m_bytes[at + quint64(i)];
        return v;
    }

    // Whether [at, at + length) lies in the objects' area.
    bool fits(quint64 at, quint64 length) const { return at <= m_objectsEnd && length <= m_objectsEnd - at; }

    bool readTrailer()
    {
        constexpr quint64 kHeader = 8, kTrailer = 32;
        if (m_size < kHeader + kTrailer + 1)
            return malformed();
        const quint64 t = m_size - kTrailer;
        m_offsetSize = m_bytes[t + 6];
        m_refSize = m_bytes[t + 7];
        const quint64 count = bigEndian(t + 8, 8);
        m_top = bigEndian(t + 16, 8);
        const quint64 table = bigEndian(t + 24, 8);
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8 || count == 0 || m_top >= count)
            return malformed();
        if (table < kHeader + 1 || table > t || count > (t - table) / quint64(m_offsetSize))
            return malformed();
        m_count = count;
        m_table = table;
        m_objectsEnd = table;
        return true;
    }

    bool offsetOf(quint64 index, quint64* offset)
    {
        if (index >= m_count)
            return malformed();
        *offset = bigEndian(m_table + index * quint64(m_offsetSize), m_offsetSize);
        if (*offset < 8 || *offset >= m_objectsEnd)
            return malformed();
        return true;
    }

    // The count of an object whose marker is at `at` with low nibble `info`, and where its
    // contents begin.
    bool countOf(quint64 at, int info, quint64* count, quint64* start)
    {
        if (info != 0xF) {
            *count = quint64(info);
            *start = at + 1;
            return true;
        }
        if (!fits(at + 1, 1))
            return malformed();
        const uchar marker = m_bytes[at + 1];
        const int width = 1 << (marker & 0xF);
        if ((marker >> 4) != 0x1 || width > 8 || !fits(at + 2, quint64(width)))
            return malformed();
        *count = bigEndian(at + 2, width);
        *start = at + 2 + quint64(width);
        return true;
    }

    // A string shared by many references (a key of every dictionary of its kind) is decoded once;
    // the copies share its data.
    bool readSharedString(quint64 index, quint64 at, int type, int info, QString& out)
    {
        if (const auto it = m_strings.find(index); it != m_strings.end()) {
            out = it->second;
            return true;
        }
        if (!readString(at, type, info, out))
            return false;
        m_strings.emplace(index, out);
        return true;
    }

    bool readString(quint64 at, int type, int info, QString& out)
    {
        quint64 count = 0, start = 0;
        if (!countOf(at, info, &count, &start))
            return false;
        if (type == 0x5) {
            if (!fits(start, count))
                return malformed();
            out = QString::fromUtf8(reinterpret_cast<const char*>(m_bytes + start), qsizetype(count));
            return true;
        }
        if (count > m_size || !fits(start, count * 2))
            return malformed();
        out.resize(qsizetype(count));
        for (quint64 i = 0; i < count; ++i)
            out[qsizetype(i)] = QChar(char16_t(bigEndian(start + 2 * i, 2)));
        return true;
    }

    bool readRefs(quint64 start, quint64 count, std::vector<quint64>& refs)
    {
        if (count > m_size || !fits(start, count * quint64(m_refSize)))
            return malformed();
        refs.resize(count);
        for (quint64 i = 0; i < count; ++i)
            refs[i] = bigEndian(start + i * quint64(m_refSize), m_refSize);
        return true;
    }

    bool readObject(quint64 index, int depth, QVariant& out)
    {
        if (--m_budget < 0) {
            setError(&message, QStringLiteral("property list repeats its parts too often"));
            return false;
        }
        quint64 at = 0;
        if (!offsetOf(index, &at))
            return false;
        const uchar marker = m_bytes[at];
        const int type = marker >> 4;
        const int info = marker & 0xF;
        switch (type) {
        case 0x0:
            if (info == 0x8 || info == 0x9) {
                out = info == 0x9;
                return true;
            }
            setError(&message, QStringLiteral("unsupported property-list node"));
            return false;
        case 0x1: {
            // 1, 2, 4 and 8 bytes; of a 16-byte integer its low 8 bytes, as the library did.
            if (info > 4 || !fits(at + 1, quint64(1) << info))
                return malformed();
            const int width = 1 << info;
            out = qlonglong(int64_t(bigEndian(at + 1 + quint64(width > 8 ? width - 8 : 0), std::min(width, 8))));
            return true;
        }
        case 0x2:
        case 0x3: {
            if (type == 0x3 && info != 0x3)
                return malformed();
            if ((info != 2 && info != 3) || !fits(at + 1, quint64(1) << info))
                return malformed();
            double d = 0;
            if (info == 2) {
                const uint32_t bits = uint32_t(bigEndian(at + 1, 4));
                float f = 0;
                std::memcpy(&f, &bits, 4);
                d = f;
            } else {
                const uint64_t bits = bigEndian(at + 1, 8);
                std::memcpy(&d, &bits, 8);
            }
            if (type == 0x3)
                out = dateFromReferenceSeconds(d);
            else
                out = d;
            return true;
        }
        case 0x4: {
            quint64 count = 0, start = 0;
            if (!countOf(at, info, &count, &start))
                return false;
            if (!fits(start, count))
                return malformed();
            out = QByteArray(reinterpret_cast<const char*>(m_bytes + start), qsizetype(count));
            return true;
        }
        case 0x5:
        case 0x6: {
            QString s;
            if (!readSharedString(index, at, type, info, s))
                return false;
            out = s;
            return true;
        }
        case 0x8: {
            const int width = info + 1;
            if (!fits(at + 1, quint64(width)))
                return malformed();
            out = uidValue(bigEndian(at + 1 + quint64(width > 8 ? width - 8 : 0), std::min(width, 8)));
            return true;
        }
        case 0xA:
        case 0xC:
        case 0xD: {
            // The level is refused before it is entered.
            if (depth >= kMaxDepth) {
                setError(&message, nestedTooDeeply());
                return false;
            }
            quint64 count = 0, start = 0;
            if (!countOf(at, info, &count, &start))
                return false;
            // Every reference takes a byte at least: a larger count cannot be (nor overflow when doubled).
            if (count > m_size)
                return malformed();
            std::vector<quint64> refs;
            if (!readRefs(start, type == 0xD ? count * 2 : count, refs))
                return false;
            if (type != 0xD) {
                QVariantList list;
                list.reserve(qsizetype(count));
                for (quint64 ref : refs) {
                    QVariant v;
                    if (!readObject(ref, depth + 1, v))
                        return false;
                    list.append(std::move(v));
                }
                out = std::move(list);
                return true;
            }
            QVariantMap map;
            for (quint64 i = 0; i < count; ++i) {
                quint64 keyAt = 0;
                if (!offsetOf(refs[i], &keyAt))
                    return false;
                const int keyType = m_bytes[keyAt] >> 4;
                QString key;
                if ((keyType != 0x5 && keyType != 0x6) ||
                    !readSharedString(refs[i], keyAt, keyType, m_bytes[keyAt] & 0xF, key))
                    return malformed();
                QVariant v;
                if (!readObject(refs[count + i], depth + 1, v))
                    return false;
                map.insert(key, std::move(v));
            }
            out = std::move(map);
            return true;
        }
        default:
            setError(&message, QStringLiteral("unsupported property-list node"));
            return false;
        }
    }

    const uchar* m_bytes;
    quint64 m_size;
    int m_offsetSize = 0;
    int m_refSize = 0;
    quint64 m_count = 0;
    quint64 m_top = 0;
    quint64 m_table = 0;
    quint64 m_objectsEnd = 0;
    qint64 m_budget = 0;
    std::unordered_map<quint64, QString> m_strings; // by object index
};

// ---- XML ----

// A tolerant reader of the property-list subset of XML: elements, text with the five named and the
// numeric character references, CDATA, comments, processing instructions and a document type
// declaration. Attributes are skipped. Bytes are taken as UTF-8.
class XMLReader {
public:
    explicit XMLReader(const QByteArray& data) : m_p(data.constData()), m_end(data.constData() + data.size())
    {
        if (m_end - m_p >= 3 && std::memcmp(m_p, "\xEF\xBB\xBF", 3) == 0)
            m_p += 3;
    }

    QString message;

    std::optional<QVariant> read()
    {
        Tag tag;
        if (!nextTag(tag) || tag.closing)
            return fail();
        QVariant out;
        if (tag.name == "plist") {
            if (tag.empty)
                return fail();
            Tag value;
            if (!nextTag(value) || value.closing || !readValue(value, 0, out))
                return fail();
            Tag close;
            if (!nextTag(close) || !close.closing || close.name != "plist")
                return fail();
            return out;
        }
        if (!readValue(tag, 0, out))
            return fail();
        return out;
    }

private:
    struct Tag {
        QByteArray name;
        bool closing = false;
        bool empty = false;
    };

    std::nullopt_t fail()
    {
        setError(&message, QStringLiteral("malformed XML property list"));
        return std::nullopt;
    }

    bool startsWith(const char* text) const
    {
        const size_t n = std::strlen(text);
        return size_t(m_end - m_p) >= n && std::memcmp(m_p, text, n) == 0;
    }

    // Moves past the next `text`; false (at the end) when there is none.
    bool skipPast(const char* text)
    {
        const size_t n = std::strlen(text);
        for (; size_t(m_end - m_p) >= n; ++m_p)
            if (std::memcmp(m_p, text, n) == 0) {
                m_p += n;
                return true;
            }
        m_p = m_end;
        return false;
    }

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    // A comment, processing instruction or declaration at m_p, skipped; false when m_p holds none or it
    // is not closed.
    bool skipMarkup(bool* skipped)
    {
        *skipped = true;
        if (startsWith("<!--"))
            return skipPast("-->");
        if (startsWith("<?"))
            return skipPast("?>");
        if (startsWith("<!") && !startsWith("<![CDATA[")) {
            // A document type declaration, its internal subset in brackets.
            int brackets = 0;
            for (m_p += 2; m_p < m_end; ++m_p) {
                if (*m_p == '[')
                    ++brackets;
                else if (*m_p == ']')
                    --brackets;
                else if (*m_p == '>' && brackets <= 0) {
                    ++m_p;
                    return true;
                }
            }
            return false;
        }
        *skipped = false;
        return true;
    }

    // The next tag, past white space and markup; any other text there fails.
    bool nextTag(Tag& tag)
    {
        for (;;) {
            while (m_p < m_end && isSpace(*m_p))
                ++m_p;
            if (m_p >= m_end || *m_p != '<')
                return false;
            bool skipped = false;
            if (!skipMarkup(&skipped))
                return false;
            if (!skipped)
                break;
        }
        ++m_p;
        tag = Tag();
        if (m_p < m_end && *m_p == '/') {
            tag.closing = true;
            ++m_p;
        }
        const char* name = m_p;
        while (m_p < m_end && !isSpace(*m_p) && *m_p != '/' && *m_p != '>')
            ++m_p;
        tag.name = QByteArray(name, m_p - name);
        if (tag.name.isEmpty())
            return false;
        char quote = 0;
        char last = 0;
        for (; m_p < m_end; ++m_p) {
            const char c = *m_p;
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                ++m_p;
                tag.empty = last == '/';
                return !(tag.empty && tag.closing);
            }
            if (!isSpace(c))
                last = c;
        }
        return false;
    }

    static void appendUtf8(QByteArray& out, char32_t c)
    {
        out += QString::fromUcs4(&c, 1).toUtf8();
    }

    // A character reference or named entity at m_p (on the '&'), appended decoded.
    bool readReference(QByteArray& out)
    {
        const char* semicolon = static_cast<const char*>(std::memchr(m_p, ';', size_t(std::min<qsizetype>(m_end - m_p, 12))));
        if (!semicolon) {
            out += '&';
            ++m_p;
            return true;
        }
        const QByteArray name(m_p + 1, semicolon - m_p - 1);
        static const std::pair<const char*, char> kNamed[] = {
            {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
        for (const auto& [text, c] : kNamed)
            if (name == text) {
                out += c;
                m_p = semicolon + 1;
                return true;
            }
        if (name.startsWith('#')) {
            bool ok = false;
            const uint code = name.startsWith("#x") || name.startsWith("#X") ? name.mid(2).toUInt(&ok, 16)
                                                                              : name.mid(1).toUInt(&ok, 10);
            if (!ok || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                return false;
            appendUtf8(out, char32_t(code));
            m_p = semicolon + 1;
            return true;
        }
        // Not a reference we know: the text as it stands.
        out += '&';
        ++m_p;
        return true;
    }

    // The text up to the closing tag of `name` (consumed); no element may stand in it.
    bool readText(const QByteArray& name, QByteArray& out)
    {
        while (m_p < m_end) {
            const char c = *m_p;
            if (c == '&') {
                if (!readReference(out))
                    return false;
                continue;
            }
            if (c != '<') {
                const char* from = m_p;
                while (m_p < m_end && *m_p != '<' && *m_p != '&')
                    ++m_p;
                out.append(from, m_p - from);
                continue;
            }
            if (startsWith("<![CDATA[")) {
                const char* from = m_p + 9;
                if (!skipPast("]]>"))
                    return false;
                out.append(from, m_p - 3 - from);
                continue;
            }
            bool skipped = false;
            if (!skipMarkup(&skipped))
                return false;
            if (skipped)
                continue;
            Tag tag;
            return nextTag(tag) && tag.closing && tag.name == name;
        }
        return false;
    }

    bool readText(const Tag& tag, QByteArray& out) { return tag.empty || readText(tag.name, out); }

    bool readValue(const Tag& tag, int depth, QVariant& out)
    {
        const QByteArray& name = tag.name;
        if (name == "dict" || name == "array") {
            // The level is refused before it is entered.
            if (depth >= kMaxDepth) {
                setError(&message, nestedTooDeeply());
                return false;
            }
            if (name == "array") {
                QVariantList list;
                while (!tag.empty) {
                    Tag item;
                    if (!nextTag(item))
                        return false;
                    if (item.closing) {
                        if (item.name != name)
                            return false;
                        break;
                    }
                    QVariant v;
                    if (!readValue(item, depth + 1, v))
                        return false;
                    list.append(std::move(v));
                }
                out = std::move(list);
                return true;
            }
            QVariantMap map;
            while (!tag.empty) {
                Tag key;
                if (!nextTag(key))
                    return false;
                if (key.closing) {
                    if (key.name != name)
                        return false;
                    break;
                }
                QByteArray keyText;
                Tag value;
                if (key.name != "key" || !readText(key, keyText) || !nextTag(value) || value.closing)
                    return false;
                QVariant v;
                if (!readValue(value, depth + 1, v))
                    return false;
                map.insert(QString::fromUtf8(keyText), std::move(v));
            }
            // The archiver's uid, written as a dictionary of its one key.
            static const QString kUIDKey = QStringLiteral("CF$UID");
            if (map.size() == 1 && map.contains(kUIDKey) && map.value(kUIDKey).typeId() == QMetaType::LongLong)
                out = uidValue(quint64(map.value(kUIDKey).toLongLong()));
            else
                out = std::move(map);
            return true;
        }
        if (name == "true" || name == "false") {
            QByteArray text;
            if (!readText(tag, text) || !text.trimmed().isEmpty())
                return false;
            out = name == "true";
            return true;
        }
        QByteArray text;
        if (!readText(tag, text))
            return false;
        if (name == "string") {
            out = QString::fromUtf8(text);
            return true;
        }
        if (name == "data") {
            out = QByteArray::fromBase64(text);
            return true;
        }
        text = text.trimmed();
        if (name == "integer") {
            // Decimal, or hexadecimal after "0x"; above the signed range as the unsigned bits.
            const bool negative = text.startsWith('-');
            QByteArray digits = negative || text.startsWith('+') ? text.mid(1) : text;
            int base = 10;
            if (digits.startsWith("0x") || digits.startsWith("0X")) {
                digits = digits.mid(2);
                base = 16;
            }
            bool ok = !digits.isEmpty() && digits.front() != '-' && digits.front() != '+';
            const qulonglong magnitude = ok ? digits.toULongLong(&ok, base) : 0;
            if (negative && magnitude > qulonglong(std::numeric_limits<qlonglong>::max()) + 1)
                ok = false;
            out = qlonglong(negative ? int64_t(0 - magnitude) : int64_t(magnitude));
            return ok;
        }
        if (name == "real") {
            const QByteArray lower = text.toLower();
            constexpr double inf = std::numeric_limits<double>::infinity();
            bool ok = true;
            double d = 0;
            if (lower == "nan")
                d = std::numeric_limits<double>::quiet_NaN();
            else if (lower == "inf" || lower == "+inf" || lower == "infinity" || lower == "+infinity")
                d = inf;
            else if (lower == "-inf" || lower == "-infinity")
                d = -inf;
            else
                d = text.toDouble(&ok);
            out = d;
            return ok;
        }
        if (name == "date") {
            QDateTime date = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
            if (date.isValid())
                date = date.toUTC();
            out = date;
            return true;
        }
        return false;
    }

    const char* m_p;
    const char* m_end;
};

} // namespace

bool looksBinary(const QByteArray& data) { return data.startsWith("bplist00"); }

template <class Reader>
std::optional<QVariant> readWith(const QByteArray& data, QString* error)
{
    Reader reader(data);
    auto out = reader.read();
    if (!out && error)
        *error = reader.message;
    return out;
}

std::optional<QVariant> readBinary(const QByteArray& data, QString* error)
{
    return readWith<BinaryReader>(data, error);
}

std::optional<QVariant> readXML(const QByteArray& data, QString* error)
{
    return readWith<XMLReader>(data, error);
}

} // namespace Platform::PropertyListReading
