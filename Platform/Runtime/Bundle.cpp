#include "Runtime/Bundle.h"

#include "Runtime/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMutexLocker>
#include <map>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace Platform {

namespace {

QString executableFolder()
{
    char path[4096];
    const ssize_t len = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (len <= 0)
        return QDir::currentPath();
    path[len] = 0;
    return QFileInfo(QString::fromLocal8Bit(path)).absolutePath();
}

// Reads one quoted string starting at text[i] == '"'; handles the usual escapes.
bool readQuoted(const QString& text, qsizetype& i, QString& out)
{
    out.clear();
    ++i;
    while (i < text.size()) {
        const QChar c = text.at(i++);
        if (c == QLatin1Char('"'))
            return true;
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        if (i >= text.size())
            return false;
        const QChar e = text.at(i++);
        switch (e.unicode()) {
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case 'U':
        case 'u': {
            const QString hex = text.mid(i, 4);
            bool ok = false;
            const ushort code = hex.toUShort(&ok, 16);
            if (!ok)
                return false;
            out += QChar(code);
            i += 4;
            break;
        }
        default: out += e; break;
        }
    }
    return false;
}

void skipSpaceAndComments(const QString& text, qsizetype& i)
{
    while (i < text.size()) {
        if (text.at(i).isSpace()) {
            ++i;
        } else if (text.mid(i, 2) == QLatin1String("//")) {
            while (i < text.size() && text.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (text.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? text.size() : end + 2;
        } else
            break;
    }
}

} // namespace

Bundle& Bundle::named(const QString& name)
{
    static std::mutex mutex;
    static std::map<QString, std::unique_ptr<Bundle>> bundles;
    std::lock_guard lock(mutex);
    auto& slot = bundles[name];
    if (!slot)
        slot.reset(new Bundle(name));
    return *slot;
}

QString Bundle::resourceRoot()
{
    const QString env = qEnvironmentVariable("VANTARO_RESOURCE_DIR");
    if (!env.isEmpty())
        return env;
    return QDir::cleanPath(executableFolder() + QStringLiteral("/../share/Vantaro/Resources"));
}

QString Bundle::resourcePath() const
{
    return resourceRoot() + QLatin1Char('/') + m_name;
}

QStringList Bundle::preferredLanguages()
{
    QStringList langs;
    const QString user = QLocale::system().name().section(QLatin1Char('_'), 0, 0);
    if (!user.isEmpty() && user != QLatin1String("C"))
        langs << user;
    if (!langs.contains(QStringLiteral("en")))
        langs << QStringLiteral("en");
    return langs;
}

QString Bundle::pathForResource(const QString& name, const QString& type, const QString& subdirectory) const
{
    const QString file = type.isEmpty() ? name : name + QLatin1Char('.') + type;
    QStringList folders;
    folders << (subdirectory.isEmpty() ? resourcePath() : resourcePath() + QLatin1Char('/') + subdirectory);
    for (const QString& lang : preferredLanguages())
        folders << resourcePath() + QLatin1Char('/') + lang + QStringLiteral(".lproj") +
                       (subdirectory.isEmpty() ? QString() : QLatin1Char('/') + subdirectory);
    for (const QString& folder : folders) {
        const QString candidate = folder + QLatin1Char('/') + file;
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return QString();
}

bool Bundle::parseStrings(const QString& text, QHash<QString, QString>& out, QString* error)
{
    qsizetype i = 0;
    auto fail = [&](const char* what) {
        if (error)
            *error = QStringLiteral("%1 at offset %2").arg(QLatin1String(what)).arg(i);
        return false;
    };
    for (;;) {
        skipSpaceAndComments(text, i);
        if (i >= text.size())
            return true;
        if (text.at(i) != QLatin1Char('"'))
            return fail("expected a quoted key");
        QString key, value;
        if (!readQuoted(text, i, key))
            return fail("unterminated key");
        skipSpaceAndComments(text, i);
        if (i < text.size() && text.at(i) == QLatin1Char(';')) { // "key"; means key = key
            ++i;
            out.insert(key, key);
            continue;
        }
        if (i >= text.size() || text.at(i) != QLatin1Char('='))
            return fail("expected '='");
        ++i;
        skipSpaceAndComments(text, i);
        if (i >= text.size() || text.at(i) != QLatin1Char('"'))
            return fail("expected a quoted value");
        if (!readQuoted(text, i, value))
            return fail("unterminated value");
        skipSpaceAndComments(text, i);
        if (i >= text.size() || text.at(i) != QLatin1Char(';'))
            return fail("expected ';'");
        ++i;
        out.insert(key, value);
    }
}

QHash<QString, QString> Bundle::table(const QString& tableName) const
{
    QMutexLocker lock(&m_mutex);
    auto it = m_tables.find(tableName);
    if (it != m_tables.end())
        return *it;
    QHash<QString, QString> merged;
    // The fallback language first, so the preferred language's entries win.
    QStringList langs = preferredLanguages();
    std::reverse(langs.begin(), langs.end());
    for (const QString& lang : langs) {
        QFile f(resourcePath() + QLatin1Char('/') + lang + QStringLiteral(".lproj/") + tableName + QStringLiteral(".strings"));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        QString error;
        if (!parseStrings(QString::fromUtf8(f.readAll()), merged, &error))
            systemLog(QStringLiteral("String table %1: %2").arg(f.fileName(), error));
    }
    m_tables.insert(tableName, merged);
    return merged;
}

bool Bundle::hasLocalizedString(const QString& key, const QString& tableName) const
{
    return table(tableName.isEmpty() ? QStringLiteral("Localizable") : tableName).contains(key);
}

QString Bundle::localizedString(const QString& key, const QString& value, const QString& tableName) const
{
    const auto t = table(tableName.isEmpty() ? QStringLiteral("Localizable") : tableName);
    auto it = t.constFind(key);
    if (it != t.constEnd())
        return *it;
    return value.isNull() ? key : value;
}

} // namespace Platform
