#include "CoreUtils/QAVThemes/QAVBundlePaths.h"

#include "ErrorManagement/DVDError.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace QAVBundlePaths {

namespace {

// The canonical form of the longest existing leading part of path, with the rest appended.
QString canonicalPrefix(const QString& path)
{
    QString existing = QDir::cleanPath(path);
    QString rest;
    while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            return QString();
        rest = existing.mid(slash) + rest;
        existing = existing.left(slash);
    }
    const QString canonical = QFileInfo(existing.isEmpty() ? QStringLiteral("/") : existing).canonicalFilePath();
    return canonical.isEmpty() ? QString() : canonical + rest;
}

} // namespace

QString resolveInside(const QString& folder, const QString& entry)
{
    if (folder.isEmpty() || entry.isEmpty() || QDir::isAbsolutePath(entry))
        return QString();
    for (const QString& component : entry.split(QLatin1Char('/')))
        if (component == QLatin1String(".."))
            return QString();
    const QString joined = QDir::cleanPath(folder + QLatin1Char('/') + entry);
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString resolved = canonicalPrefix(joined);
    if (root.isEmpty() || resolved.isEmpty() || !resolved.startsWith(root + QLatin1Char('/')))
        return QString();
    return joined;
}

void reportRefusedPath(const QString& folder, const QString& entry)
{
    const QString format = Platform::Bundle::named(QStringLiteral("Tarnel"))
                               .localizedString(QStringLiteral("ElementPathOutsideBundle"), QString(),
                                                QStringLiteral("ErrorMessages"));
    DVDErrorPtr error = DVDError::errorWithFormat(format, folder, entry);
    TSLog(QStringLiteral("QAVThemes"), 0, QStringLiteral("%@"), error->message());
    DVDErrorContext::ConvenienceClassCovers::recordError(std::move(error));
}

QString localizedResourceFolder(const QString& bundlePath, const QString& fileName)
{
    const QString resources = QStringLiteral("/Contents/Resources/");
    const QString english = resources + QStringLiteral("English.lproj/");
    QStringList candidates{resources};
    for (const QString& language : Platform::Bundle::preferredLanguages()) {
        candidates << resources + language + QStringLiteral(".lproj/");
        if (language == QLatin1String("en"))
            candidates << english;
    }
    candidates << english;
    for (const QString& other : QDir(bundlePath + resources).entryList({QStringLiteral("*.lproj")}, QDir::Dirs, QDir::Name))
        candidates << resources + other + QLatin1Char('/');
    for (const QString& folder : candidates)
        if (QFileInfo(bundlePath + folder + fileName).isFile())
            return folder;
    return QString();
}

bool copyItem(const QString& source, const QString& target, bool skipLinks)
{
    const QFileInfo info(source);
    if (!info.isDir()) {
        // Only files are copied: a pipe, a device or a socket (in someone else's theme) would keep the
        // copy waiting for ever or read what is not the theme's.
        if (info.exists() && !info.isFile()) {
            TSLog(QStringLiteral("QAVThemes"), 0, QStringLiteral("Not copying %@: it is not a file"), source);
            return true;
        }
        return QFile::copy(source, target);
    }
    if (!QDir().mkdir(target))
        return false;
    const QDir dir(source);
    for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                              QDir::Name)) {
        const QString from = dir.filePath(entry);
        if (skipLinks && QFileInfo(from).isSymLink()) {
            TSLog(QStringLiteral("QAVThemes"), 0, QStringLiteral("Not copying the link %@"), from);
            continue;
        }
        if (!copyItem(from, target + QLatin1Char('/') + entry, skipLinks))
            return false;
    }
    return true;
}

} // namespace QAVBundlePaths
