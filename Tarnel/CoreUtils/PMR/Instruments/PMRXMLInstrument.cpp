#include "CoreUtils/PMR/Instruments/PMRXMLInstrument.h"

#include "CoreUtils/PMR/PMR.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QXmlStreamWriter>
#include <cctype>
#include <charconv>
#include <ctime>
#include <pwd.h>
#include <unistd.h>

namespace {

QString expandTilde(const QString& path)
{
    if (path == QLatin1String("~"))
        return QDir::homePath();
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

// Characters that XML 1.0 does not allow anywhere, even escaped, become U+FFFD so that a
// stray control character in a key never makes the whole log unreadable.
QString xmlSafe(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        const bool allowed = u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) ||
                             (u >= 0xE000 && u <= 0xFFFD);
        out += allowed ? c : QChar(0xFFFD);
    }
    return out;
}

QString xmlOrNull(const QString& s) { return s.isNull() ? QStringLiteral("(null)") : s; }

// An empty element serialised by the XML writer, attributes in the given order.
QString emptyElement(const QString& name, const std::initializer_list<std::pair<QString, QString>>& attributes)
{
    QString text;
    QXmlStreamWriter writer(&text);
    writer.writeEmptyElement(name);
    for (const auto& [attr, value] : attributes)
        writer.writeAttribute(attr, xmlSafe(value));
    writer.writeEndDocument();
    return text.trimmed();
}

QString userFullName()
{
    if (const passwd* pw = ::getpwuid(::getuid())) {
        QString gecos = QString::fromLocal8Bit(pw->pw_gecos ? pw->pw_gecos : "");
        gecos = gecos.section(QLatin1Char(','), 0, 0).trimmed();
        if (!gecos.isEmpty())
            return gecos;
        if (pw->pw_name)
            return QString::fromLocal8Bit(pw->pw_name);
    }
    return qEnvironmentVariable("USER");
}

QString nowText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[96];
    const size_t n = std::strftime(buf, sizeof buf, "%m/%d/%Y %H:%M:%S %Z", &local);
    return QString::fromLocal8Bit(buf, qsizetype(n));
}

// The file's last whitespace-delimited word starting 7 bytes before its end is "</Run>" when
// the previous run was closed.
bool needsRepair(const QString& path, bool* endsWithNewline)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size <= 6)
        return false;
    file.seek(size - 7);
    const QByteArray tail = file.read(7);
    *endsWithNewline = tail.endsWith('\n');
    // The word that starts there: skip leading whitespace, stop at the next.
    qsizetype begin = 0;
    while (begin < tail.size() && std::isspace(static_cast<unsigned char>(tail[begin])))
        ++begin;
    qsizetype end = begin;
    while (end < tail.size() && !std::isspace(static_cast<unsigned char>(tail[end])))
        ++end;
    return tail.mid(begin, end - begin) != "</Run>";
}

} // namespace

PMRXMLInstrument::PMRXMLInstrument(const QString& name) : PMRInstrument(name)
{
    open(pmrContext_logPath() + QLatin1Char('/') + pmrContext_applicationName());
}

PMRXMLInstrument::PMRXMLInstrument(const QString& name, const QString& folder) : PMRInstrument(name)
{
    open(folder);
}

void PMRXMLInstrument::open(const QString& folderIn)
{
    const QString folder = expandTilde(folderIn);
    QDir().mkpath(folder); // failures surface as a stream that drops every write
    mPath = folder + QLatin1Char('/') + name() + QStringLiteral(".log");

    bool endsWithNewline = true;
    const bool repair = QFileInfo::exists(mPath) && needsRepair(mPath, &endsWithNewline);

    mStream.open(QFile::encodeName(mPath).toStdString(), std::ios::out | std::ios::app | std::ios::binary);
    mStream << std::boolalpha << std::fixed;
    if (repair) {
        // A run that ended without closing (a crash) is closed before the next one starts.
        if (!endsWithNewline)
            mStream << '\n';
        writeLine(QStringLiteral("</Run>"));
    }
    QString start = emptyElement(QStringLiteral("Run"), {{QStringLiteral("instrument"), xmlOrNull(name())},
                                                         {QStringLiteral("machine"), QSysInfo::machineHostName()},
                                                         {QStringLiteral("user"), userFullName()},
                                                         {QStringLiteral("date"), nowText()}});
    start.chop(2); // the "/>" of the empty element
    writeLine(start + QLatin1Char('>'));
}

PMRXMLInstrument::~PMRXMLInstrument()
{
    writeLine(QStringLiteral("</Run>"));
    mStream.close();
}

void PMRXMLInstrument::writeLine(const QString& line)
{
    const QByteArray utf8 = line.toUtf8();
    mStream.write(utf8.constData(), utf8.size());
    mStream.put('\n');
    mStream.flush(); // a crash keeps every finished line
}

QString PMRXMLInstrument::measurementElement(const QString& key, const QString& value, const QString& comment)
{
    // An absent comment is an empty attribute; absent keys and values read "(null)".
    return emptyElement(QStringLiteral("Measurement"), {{QStringLiteral("key"), xmlOrNull(key)},
                                                        {QStringLiteral("value"), xmlOrNull(value)},
                                                        {QStringLiteral("comment"), comment}});
}

void PMRXMLInstrument::writeMeasurement(const QString& key, const QString& value, const QString& comment)
{
    writeLine(QLatin1Char('\t') + measurementElement(key, value, comment));
}

QString PMRXMLInstrument::floatValueText(double value)
{
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf, float(value));
    return QString::fromLatin1(buf, qsizetype(result.ptr - buf));
}

void PMRXMLInstrument::doLog(const QString& k, const QString& v, const QString& c) { writeMeasurement(k, v, c); }
void PMRXMLInstrument::doLog(const QString& k, double v, const QString& c) { writeMeasurement(k, floatValueText(v), c); }
void PMRXMLInstrument::doLog(const QString& k, uint32_t v, const QString& c) { writeMeasurement(k, QString::number(v), c); }
void PMRXMLInstrument::doLog(const QString& k, int32_t v, const QString& c) { writeMeasurement(k, QString::number(v), c); }
void PMRXMLInstrument::doLog(const QString& k, uint64_t v, const QString& c) { writeMeasurement(k, QString::number(v), c); }
void PMRXMLInstrument::doLog(const QString& k, int64_t v, const QString& c) { writeMeasurement(k, QString::number(v), c); }
void PMRXMLInstrument::doLog(const QString& k, signed char v, const QString& c)
{
    writeMeasurement(k, v ? QStringLiteral("1") : QStringLiteral("0"), c);
}
