#include "Runtime/Format.h"

#include <QDateTime>
#include <QStringList>
#include <cstdio>

namespace Platform {

FormatArg::FormatArg(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) {
        m_kind = Kind::Null;
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
        m_kind = Kind::Signed;
        m_int = v.toLongLong();
        return;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong:
        m_kind = Kind::Unsigned;
        m_uint = v.toULongLong();
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        m_kind = Kind::Double;
        m_double = v.toDouble();
        return;
    default:
        break;
    }
    m_kind = Kind::String;
    if (v.canConvert<QString>() && v.typeId() != QMetaType::QVariantList && v.typeId() != QMetaType::QVariantMap)
        m_string = v.toString();
    else if (v.typeId() == QMetaType::QVariantList) {
        QStringList parts;
        for (const QVariant& e : v.toList())
            parts << FormatArg(e).asString();
        m_string = QStringLiteral("(") + parts.join(QStringLiteral(", ")) + QStringLiteral(")");
    } else if (v.typeId() == QMetaType::QVariantMap) {
        QStringList parts;
        const QVariantMap m = v.toMap();
        for (auto it = m.begin(); it != m.end(); ++it)
            parts << it.key() + QStringLiteral(" = ") + FormatArg(it.value()).asString() + QStringLiteral(";");
        m_string = QStringLiteral("{") + parts.join(QStringLiteral(" ")) + QStringLiteral("}");
    } else
        m_string = QString::fromUtf8(v.typeName());
}

int64_t FormatArg::asSigned() const
{
    switch (m_kind) {
    case Kind::Signed: return m_int;
    case Kind::Unsigned:
    case Kind::Pointer: return static_cast<int64_t>(m_uint);
    case Kind::Double: return static_cast<int64_t>(m_double);
    case Kind::String: return m_string.toLongLong();
    case Kind::Null: return 0;
    }
    return 0;
}

uint64_t FormatArg::asUnsigned() const
{
    switch (m_kind) {
    case Kind::Signed: return static_cast<uint64_t>(m_int);
    case Kind::Unsigned:
    case Kind::Pointer: return m_uint;
    case Kind::Double: return static_cast<uint64_t>(static_cast<int64_t>(m_double));
    case Kind::String: return m_string.toULongLong();
    case Kind::Null: return 0;
    }
    return 0;
}

double FormatArg::asDouble() const
{
    switch (m_kind) {
    case Kind::Signed: return double(m_int);
    case Kind::Unsigned:
    case Kind::Pointer: return double(m_uint);
    case Kind::Double: return m_double;
    case Kind::String: return m_string.toDouble();
    case Kind::Null: return 0;
    }
    return 0;
}

QString FormatArg::asString() const
{
    switch (m_kind) {
    case Kind::Signed: return QString::number(m_int);
    case Kind::Unsigned: return QString::number(m_uint);
    case Kind::Double: return QString::number(m_double, 'g', 15);
    case Kind::String: return m_string;
    case Kind::Pointer: return QStringLiteral("0x") + QString::number(m_uint, 16);
    case Kind::Null: return QStringLiteral("(null)");
    }
    return {};
}

namespace {

QString pad(QString s, int width, bool left)
{
    if (width > 0 && s.size() < width) {
        const QString fill(width - int(s.size()), QLatin1Char(' '));
        s = left ? s + fill : fill + s;
    }
    return s;
}

} // namespace

QString formatString(const QString& format, const FormatArgList& args)
{
    QString out;
    out.reserve(format.size() + 16);
    size_t nextArg = 0;
    const qsizetype n = format.size();
    qsizetype i = 0;
    auto argAt = [&](size_t index) -> FormatArg { return index < args.size() ? args[index] : FormatArg(); };

    while (i < n) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            ++i;
            continue;
        }
        const qsizetype start = i++;
        if (i >= n) {
            out += QLatin1Char('%');
            break;
        }
        if (format.at(i) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        // Positional index "N$".
        size_t argIndex = nextArg;
        bool positional = false;
        {
            qsizetype j = i;
            int num = 0;
            while (j < n && format.at(j).isDigit())
                num = num * 10 + format.at(j++).digitValue();
            if (j < n && j > i && format.at(j) == QLatin1Char('$') && num > 0) {
                argIndex = size_t(num - 1);
                positional = true;
                i = j + 1;
            }
        }
        QString flags;
        while (i < n && QStringLiteral("-+ #0'").contains(format.at(i)))
            flags += format.at(i++);
        int width = -1;
        if (i < n && format.at(i) == QLatin1Char('*')) {
            width = int(argAt(nextArg++).asSigned());
            ++i;
            if (!positional)
                argIndex = nextArg;
        } else {
            int w = 0;
            bool any = false;
            while (i < n && format.at(i).isDigit()) {
                w = w * 10 + format.at(i++).digitValue();
                any = true;
            }
            if (any)
                width = w;
        }
        int precision = -1;
        if (i < n && format.at(i) == QLatin1Char('.')) {
            ++i;
            if (i < n && format.at(i) == QLatin1Char('*')) {
                precision = int(argAt(nextArg++).asSigned());
                ++i;
                if (!positional)
                    argIndex = nextArg;
            } else {
                int p = 0;
                while (i < n && format.at(i).isDigit())
                    p = p * 10 + format.at(i++).digitValue();
                precision = p;
            }
        }
        // Length modifier.
        int bits = 32;
        while (i < n) {
            const QChar m = format.at(i);
            if (m == QLatin1Char('h')) {
                bits = (bits == 16) ? 8 : 16;
                ++i;
            } else if (m == QLatin1Char('l')) {
                // "l" is 32 bits (the program's long), "ll" is 64.
                bits = (i + 1 < n && format.at(i + 1) == QLatin1Char('l')) ? 64 : 32;
                i += (bits == 64) ? 2 : 1;
            } else if (m == QLatin1Char('q') || m == QLatin1Char('j') || m == QLatin1Char('z') || m == QLatin1Char('t')) {
                bits = 64;
                ++i;
            } else if (m == QLatin1Char('L')) {
                ++i;
            } else
                break;
        }
        if (i >= n) {
            out += format.mid(start);
            break;
        }
        const QChar conv = format.at(i++);
        if (!positional)
            nextArg = argIndex + 1;
        const FormatArg arg = argAt(argIndex);
        const bool leftAlign = flags.contains(QLatin1Char('-'));

        auto cspec = [&](const char* lengthAndConv) {
            QByteArray spec = "%" + flags.toLatin1();
            if (width >= 0)
                spec += QByteArray::number(width);
            if (precision >= 0)
                spec += "." + QByteArray::number(precision);
            spec += lengthAndConv;
            return spec;
        };
        char buf[512];
        switch (conv.unicode()) {
        case 'd':
        case 'i': {
            int64_t v = arg.asSigned();
            if (bits == 32)
                v = int32_t(v);
            else if (bits == 16)
                v = int16_t(v);
            else if (bits == 8)
                v = int8_t(v);
            std::snprintf(buf, sizeof buf, cspec("lld").constData(), static_cast<long long>(v));
            out += QString::fromLatin1(buf);
            break;
        }
        case 'u':
        case 'x':
        case 'X':
        case 'o': {
            uint64_t v = arg.asUnsigned();
            if (bits == 32)
                v = uint32_t(v);
            else if (bits == 16)
                v = uint16_t(v);
            else if (bits == 8)
                v = uint8_t(v);
            const char conv2[4] = {'l', 'l', char(conv.unicode()), 0};
            std::snprintf(buf, sizeof buf, cspec(conv2).constData(), static_cast<unsigned long long>(v));
            out += QString::fromLatin1(buf);
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A': {
            const char conv2[2] = {char(conv.unicode()), 0};
            std::snprintf(buf, sizeof buf, cspec(conv2).constData(), arg.asDouble());
            out += QString::fromLatin1(buf);
            break;
        }
        case 'c':
        case 'C': {
            out += pad(QString(QChar(char32_t(arg.asUnsigned() & 0xFFFF))), width, leftAlign);
            break;
        }
        case 'p': {
            out += pad(QStringLiteral("0x") + QString::number(arg.asUnsigned(), 16), width, leftAlign);
            break;
        }
        case 's':
        case 'S':
        case '@': {
            QString s = arg.asString();
            if (precision >= 0 && conv != QLatin1Char('@'))
                s.truncate(precision);
            out += pad(s, width, leftAlign);
            break;
        }
        default:
            // Unknown conversion: keep it as written.
            out += format.mid(start, i - start);
            break;
        }
    }
    return out;
}

} // namespace Platform
