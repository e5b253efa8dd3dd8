#include "NorvSupport/NorvCore/NorvPListTextReader.h"

#include <QVariantList>
#include <QVariantMap>

namespace {

constexpr int kMaxNesting = 512;

class Parser {
public:
    explicit Parser(const QString& text) : m_s(reinterpret_cast<const char16_t*>(text.utf16())), m_n(text.size()) {}

    std::optional<QVariant> parseDocument()
    {
        if (!skipSpace())
            return std::nullopt;
        if (m_i >= m_n)
            return QVariant();
        auto value = parseValue();
        if (!value)
            return std::nullopt;
        if (!skipSpace())
            return std::nullopt;
        if (m_i < m_n)
            return fail(QStringLiteral("unexpected text after the property list"));
        return value;
    }

    QString error;

private:
    std::nullopt_t fail(const QString& message)
    {
        if (error.isEmpty())
            error = QStringLiteral("line %1: %2").arg(m_line).arg(message);
        return std::nullopt;
    }

    static bool isSpace(char16_t c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == 0x85 ||
               c == 0xA0 || c == 0x2028 || c == 0x2029 || c == 0xFEFF;
    }

    static bool isBare(char16_t c)
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
               c == '+' || c == '/' || c == ':' || c == '.' || c == '-';
    }

    static int hexValue(char16_t c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    void advance()
    {
        if (m_s[m_i] == '\n')
            ++m_line;
        ++m_i;
    }

    // Skips white space and comments; false on an unterminated comment.
    bool skipSpace()
    {
        while (m_i < m_n) {
            const char16_t c = m_s[m_i];
            if (isSpace(c)) {
                advance();
            } else if (c == '/' && m_i + 1 < m_n && m_s[m_i + 1] == '/') {
                while (m_i < m_n && m_s[m_i] != '\n' && m_s[m_i] != '\r')
                    ++m_i;
            } else if (c == '/' && m_i + 1 < m_n && m_s[m_i + 1] == '*') {
                m_i += 2;
                while (m_i + 1 < m_n && !(m_s[m_i] == '*' && m_s[m_i + 1] == '/'))
                    advance();
                if (m_i + 1 >= m_n) {
                    fail(QStringLiteral("unterminated comment"));
                    return false;
                }
                m_i += 2;
            } else {
                break;
            }
        }
        return true;
    }

    std::optional<QVariant> parseValue()
    {
        if (m_i >= m_n)
            return fail(QStringLiteral("unexpected end of text"));
        const char16_t c = m_s[m_i];
        if (c == '{' || c == '(') {
            if (++m_depth > kMaxNesting)
                return fail(QStringLiteral("nested too deeply"));
            auto v = c == '{' ? parseDictionary() : parseArray();
            --m_depth;
            return v;
        }
        if (c == '<')
            return parseData();
        if (c == '"')
            return parseQuoted();
        if (isBare(c))
            return QVariant(parseBare());
        return fail(QStringLiteral("unexpected character '%1'").arg(QChar(c)));
    }

    QString parseBare()
    {
        const qsizetype start = m_i;
        while (m_i < m_n && isBare(m_s[m_i]))
            ++m_i;
        return QString::fromUtf16(m_s + start, m_i - start);
    }

    std::optional<QVariant> parseQuoted()
    {
        ++m_i; // opening quote
        QString out;
        while (m_i < m_n && m_s[m_i] != '"') {
            char16_t c = m_s[m_i];
            if (c != '\\') {
                out += QChar(c);
                advance();
                continue;
            }
            ++m_i;
            if (m_i >= m_n)
                break;
            c = m_s[m_i++];
            switch (c) {
            case 'a': out += QChar(7); break;
            case 'b': out += QChar(8); break;
            case 't': out += QChar(9); break;
            case 'n': out += QChar(10); break;
            case 'v': out += QChar(11); break;
            case 'f': out += QChar(12); break;
            case 'r': out += QChar(13); break;
            case 'U':
            case 'u': {
                uint32_t v = 0;
                int digits = 0;
                while (digits < 4 && m_i < m_n && hexValue(m_s[m_i]) >= 0) {
                    v = v * 16 + uint32_t(hexValue(m_s[m_i++]));
                    ++digits;
                }
                if (digits == 0)
                    return fail(QStringLiteral("\\U without hexadecimal digits"));
                out += QChar(char16_t(v));
                break;
            }
            default:
                if (c >= '0' && c <= '7') {
                    uint32_t v = uint32_t(c - '0');
                    for (int k = 0; k < 2 && m_i < m_n && m_s[m_i] >= '0' && m_s[m_i] <= '7'; ++k)
                        v = v * 8 + uint32_t(m_s[m_i++] - '0');
                    out += QChar(char16_t(v & 0xFF));
                } else {
                    if (c == '\n')
                        ++m_line;
                    out += QChar(c);
                }
                break;
            }
        }
        if (m_i >= m_n)
            return fail(QStringLiteral("unterminated quoted string"));
        ++m_i; // closing quote
        return QVariant(out);
    }

    std::optional<QVariant> parseData()
    {
        ++m_i;
        QByteArray bytes;
        int high = -1;
        while (m_i < m_n && m_s[m_i] != '>') {
            const char16_t c = m_s[m_i];
            if (isSpace(c)) {
                advance();
                continue;
            }
            const int v = hexValue(c);
            if (v < 0)
                return fail(QStringLiteral("invalid character in data"));
            if (high < 0) {
                high = v;
            } else {
                bytes.append(char((high << 4) | v));
                high = -1;
            }
            ++m_i;
        }
        if (m_i >= m_n)
            return fail(QStringLiteral("unterminated data"));
        if (high >= 0)
            return fail(QStringLiteral("odd number of hexadecimal digits in data"));
        ++m_i;
        return QVariant(bytes);
    }

    std::optional<QVariant> parseArray()
    {
        ++m_i;
        QVariantList list;
        for (;;) {
            if (!skipSpace())
                return std::nullopt;
            if (m_i >= m_n)
                return fail(QStringLiteral("unterminated array"));
            if (m_s[m_i] == ')') {
                ++m_i;
                return QVariant(list);
            }
            auto v = parseValue();
            if (!v)
                return std::nullopt;
            list.append(*v);
            if (!skipSpace())
                return std::nullopt;
            if (m_i < m_n && m_s[m_i] == ',')
                ++m_i;
            else if (m_i < m_n && m_s[m_i] != ')')
                return fail(QStringLiteral("expected ',' or ')' in array"));
        }
    }

    std::optional<QVariant> parseDictionary()
    {
        ++m_i;
        QVariantMap map;
        for (;;) {
            if (!skipSpace())
                return std::nullopt;
            if (m_i >= m_n)
                return fail(QStringLiteral("unterminated dictionary"));
            if (m_s[m_i] == '}') {
                ++m_i;
                return QVariant(map);
            }
            QString key;
            if (m_s[m_i] == '"') {
                auto k = parseQuoted();
                if (!k)
                    return std::nullopt;
                key = k->toString();
            } else if (isBare(m_s[m_i])) {
                key = parseBare();
            } else {
                return fail(QStringLiteral("expected a key in dictionary"));
            }
            if (!skipSpace())
                return std::nullopt;
            if (m_i >= m_n || m_s[m_i] != '=')
                return fail(QStringLiteral("expected '=' after key '%1'").arg(key));
            ++m_i;
            if (!skipSpace())
                return std::nullopt;
            auto v = parseValue();
            if (!v)
                return std::nullopt;
            map.insert(key, *v);
            if (!skipSpace())
                return std::nullopt;
            if (m_i < m_n && m_s[m_i] == ';')
                ++m_i;
            else if (m_i < m_n && m_s[m_i] != '}')
                return fail(QStringLiteral("expected ';' after the value of '%1'").arg(key));
        }
    }

    const char16_t* m_s;
    qsizetype m_n;
    qsizetype m_i = 0;
    int m_line = 1;
    int m_depth = 0;
};

} // namespace

std::optional<QVariant> NorvParseTextPropertyList(const QString& text, QString* error)
{
    Parser parser(text);
    auto result = parser.parseDocument();
    if (!result && error)
        *error = parser.error;
    return result;
}

std::optional<QString> NorvDecodeUTF8AllowingEncodedSurrogates(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const uint8_t b = s[i];
        if (b < 0x80) {
            out += QChar(char16_t(b));
            ++i;
            continue;
        }
        int extra;
        uint32_t cp;
        if ((b & 0xE0) == 0xC0) {
            extra = 1;
            cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            cp = b & 0x07;
        } else {
            return std::nullopt;
        }
        if (i + extra >= n)
            return std::nullopt;
        for (int k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return std::nullopt;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        static const uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        if (cp < minimum[extra] || cp > 0x10FFFF)
            return std::nullopt;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += QChar(char16_t(0xD800 + (cp >> 10)));
            out += QChar(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out += QChar(char16_t(cp)); // a surrogate encoded on its own is kept as that code unit
        }
        i += extra + 1;
    }
    return out;
}
