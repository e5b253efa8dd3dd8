#include "DataObjects/DVDVimoAssetUtils.h"

#include "CoreUtils/ToolSupport/QAVFileManager.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUtils/EncodingBridge/OutputFiles.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDProjectBundle.h"
#include "DataObjects/VEZIProject.h"
#include "Runtime/FileAccess.h"
#include "Runtime/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString projectPath(DVDProject* project)
{
    const auto* shell = dynamic_cast<const VEZIProject*>(project);
    return shell ? shell->path() : QString();
}

QString bundleMPEGFolder(const QString& bundle)
{
    return QDir(DVDProjectBundle::resourcePath(bundle)).filePath(QStringLiteral("MPEG"));
}

// Whether the bundle's MPEG folder lies inside the bundle: no folder on the way below the bundle is a
// link (files written there would land where it leads).
bool bundleFolderInside(const QString& bundle)
{
    QString path = bundle;
    for (const char* part : {"Contents", "Resources", "MPEG"}) {
        path = QDir(path).filePath(QLatin1String(part));
        if (QFileInfo(path).isSymLink())
            return false;
    }
    return true;
}

QString sourceFolder(const QString& source) { return QFileInfo(source).absolutePath(); }

bool valid(const QString& folder) { return validateDirectoryPath(folder, true); }

// The longest name in bytes that folder's file system takes (255 where it does not say).
// Whether a file can be made at path: made exclusively and removed again; an existing file is only
// tested for writability, never emptied or removed.
bool canCreateFileAt(const QString& path)
{
    const QByteArray fs = QFile::encodeName(path);
    const int handle = QAVFM_open(fs.constData(), O_RDWR | O_CREAT | O_EXCL, 0777);
    if (handle >= 0) {
        QAVFM_close(handle);
        QAVFM_unlink(fs.constData());
        return true;
    }
    if (errno != EEXIST)
        return false;
    const QFileInfo existing(path);
    return existing.isFile() && ::access(fs.constData(), W_OK) == 0 &&
           ::access(QFile::encodeName(existing.absolutePath()).constData(), W_OK) == 0;
}

} // namespace

bool validateDirectoryPath(const QString& path, bool create)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink())
        return info.isDir() && ::access(QFile::encodeName(path).constData(), W_OK) == 0;
    return create && QDir().mkpath(path);
}

int32_t DVDVimoAssetUtils::getDefaultTempFileLocationPref(int32_t kind)
{
    const VEZIUserPreferences prefs;
    switch (kind) {
    case kEncodedMovie: return prefs.getEncodingLocationType();
    case kEncodedStill: return prefs.getImageEncodingLocationType();
    case kParamFile: return prefs.getMPEGParamFileLocationType();
    default: return kNextToSource;
    }
}

void DVDVimoAssetUtils::setDefaultTempFileLocationPref(int32_t type, int32_t kind)
{
    VEZIUserPreferences prefs;
    switch (kind) {
    case kEncodedMovie: prefs.setEncodingLocationType(type); break;
    case kEncodedStill: prefs.setImageEncodingLocationType(type); break;
    case kParamFile: prefs.setMPEGParamFileLocationType(type); break;
    default: break;
    }
}

QString DVDVimoAssetUtils::getDefaultTempFileFolder(int32_t kind)
{
    const VEZIUserPreferences prefs;
    switch (kind) {
    case kEncodedStill: return prefs.getImageEncodingFolder();
    case kParamFile: return prefs.getMPEGParamFileFolder();
    default: return prefs.getEncodingFolder();
    }
}

void DVDVimoAssetUtils::setDefaultTempFileFolder(const QString& path, int32_t kind)
{
    VEZIUserPreferences prefs;
    switch (kind) {
    case kEncodedMovie: prefs.setEncodingFolder(path); break;
    case kEncodedStill: prefs.setImageEncodingFolder(path); break;
    case kParamFile: prefs.setMPEGParamFileFolder(path); break;
    default: break;
    }
}

bool DVDVimoAssetUtils::tempFilesShouldBeSavedInProjectBundle(int32_t kind)
{
    return getDefaultTempFileLocationPref(kind) == kProjectBundle;
}

QString DVDVimoAssetUtils::getTempDirectoryForFile(const QString& source, int32_t kind, DVDProject* project)
{
    auto nextToSource = [&]() -> QString {
        if (source.isEmpty())
            return QString();
        const QString folder =
            QDir(sourceFolder(source)).filePath(kind == kParamFile ? QStringLiteral("PAR") : QStringLiteral("MPEG"));
        // Made only beside a source that is there: a stored name of a missing file makes nothing.
        return shouldWriteAssetFolder(folder) && isOwnFolder(folder, Platform::isRegularFile(source)) ? folder : QString();
    };
    const QString chosen = getDefaultTempFileFolder(kind);
    const QString factory = VEZIUserPreferences().getFactoryDefaultProjectFolder();
    const int32_t type = kind >= kEncodedMovie && kind <= kParamFile ? getDefaultTempFileLocationPref(kind) : 0;
    switch (type) {
    case kProjectBundle: {
        const QString bundle = projectPath(project);
        if (validateDirectoryPath(bundle, false) && bundleFolderInside(bundle) && valid(bundleMPEGFolder(bundle)))
            return bundleMPEGFolder(bundle);
        [[fallthrough]];
    }
    case kChosenFolder: {
        if (valid(chosen))
            return chosen;
        if (const QString folder = nextToSource(); !folder.isEmpty())
            return folder;
        return valid(factory) ? factory : QString();
    }
    case kNextToSource:
        if (const QString folder = nextToSource(); !folder.isEmpty())
            return folder;
        [[fallthrough]];
    default:
        if (valid(chosen))
            return chosen;
        return valid(factory) ? factory : QString();
    }
}

QString DVDVimoAssetUtils::getAssetTempDirectoryForProject(DVDProject* project, int32_t kind)
{
    return getTempDirectoryForFile(QString(), kind, project);
}

QStringList DVDVimoAssetUtils::listOfSearchFoldersToMatchAssetPath(const QString& source, int32_t kind,
                                                                   DVDProject* project)
{
    QStringList folders;
    auto add = [&](const QString& folder) {
        if (!folder.isEmpty() && (folders.isEmpty() || folder != folders.first()))
            folders << folder;
    };
    add(getTempDirectoryForFile(source, kind, project));
    if (!source.isEmpty())
        add(sourceFolder(source));
    add(getDefaultTempFileFolder(kind));
    if (const QString bundle = projectPath(project); !bundle.isEmpty())
        add(bundleMPEGFolder(bundle));
    return folders;
}

QString DVDVimoAssetUtils::fittingStem(const QString& folder, const QString& stem, const QString& extension)
{
    // Room for the extension and for a counter "_NNNNNN" that obtainUniqueFilePath may add.
    const qsizetype room =
        Platform::fileNameLimit(folder) - 7 - (extension.isEmpty() ? 0 : 1 + QFile::encodeName(extension).size());
    return Platform::fittedFileName(stem, QString(), room);
}

QString DVDVimoAssetUtils::obtainUniqueFilePath(const QString& pathWithoutExtension, const QString& extension)
{
    const QFileInfo named(pathWithoutExtension);
    const QString stem = fittingStem(named.path(), named.fileName(), extension);
    const QString path = stem == named.fileName() ? pathWithoutExtension : QDir(named.path()).filePath(stem);
    auto withExtension = [&](const QString& p) { return extension.isEmpty() ? p : p + QLatin1Char('.') + extension; };
    auto isFree = [](const QString& p) {
        const QFileInfo info(p);
        return !(info.exists() || info.isSymLink()) || info.isDir();
    };
    if (isFree(withExtension(path)))
        return withExtension(path);
    for (int counter = 1;; ++counter) {
        const QString candidate = withExtension(path + QStringLiteral("_%1").arg(counter));
        if (isFree(candidate))
            return candidate;
    }
}

bool DVDVimoAssetUtils::shouldWriteAssetFolder(const QString& folder)
{
    return !folder.contains(QLatin1String("CadmorProject"), Qt::CaseInsensitive);
}

bool DVDVimoAssetUtils::pathHasMpegExtension(const QString& path)
{
    return DVDAsset::mpegFileExtensions().contains(QFileInfo(path).suffix().toUpper());
}

bool DVDVimoAssetUtils::isProgramStreamFile(const QString& path)
{
    QFile file(path);
    return Platform::openRegularFileForReading(file) && file.read(4) == QByteArray("\x00\x00\x01\xBA", 4);
}

bool DVDVimoAssetUtils::isMpegElementaryStreamPath(const QString& path)
{
    return pathHasMpegExtension(path) && !isProgramStreamFile(path);
}

bool DVDVimoAssetUtils::isOwnFolder(const QString& folder, bool create)
{
    if (folder.isEmpty())
        return false;
    const QByteArray local = QFile::encodeName(folder);
    struct stat st {};
    if (::lstat(local.constData(), &st) != 0) {
        if (errno != ENOENT || !create || ::mkdir(local.constData(), 0755) != 0)
            return false;
        if (::lstat(local.constData(), &st) != 0)
            return false;
    }
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 &&
           ::access(local.constData(), W_OK | X_OK) == 0;
}

mode_t DVDVimoAssetUtils::derivedFileMode(const QString& source)
{
    return SourceLimitedFileMode(source);
}

QStringList DVDVimoAssetUtils::ownEncodedFolders(const QString& source, int32_t kind, DVDProject* project)
{
    QStringList folders;
    auto add = [&](const QString& folder) {
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            return;
        const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
        if (!folders.contains(clean))
            folders << clean;
    };
    if (!source.isEmpty()) {
        const QString beside =
            QDir(sourceFolder(source)).filePath(kind == kParamFile ? QStringLiteral("PAR") : QStringLiteral("MPEG"));
        if (shouldWriteAssetFolder(beside) && isOwnFolder(beside, false))
            add(beside);
    }
    if (const QString bundle = projectPath(project); !bundle.isEmpty() && bundleFolderInside(bundle))
        add(bundleMPEGFolder(bundle));
    add(getDefaultTempFileFolder(kind));
    // The cache folder, not the home folder the preferences fall back to when it cannot be used.
    if (const QString cache = VEZIUserPreferences().getFactoryDefaultScratchFolder();
        QFileInfo(cache).fileName() == QLatin1String("Vantaro Files"))
        add(cache);
    return folders;
}

bool DVDVimoAssetUtils::isDerivedFileName(const QString& sourceName, const QString& name, const QString& extension)
{
    if (sourceName.isEmpty())
        return false;
    QString stem = name;
    if (!extension.isEmpty()) {
        const QString suffix = QLatin1Char('.') + extension;
        if (!name.endsWith(suffix))
            return false;
        stem.chop(suffix.size());
    }
    if (stem.startsWith(sourceName))
        return true;
    static const QRegularExpression shortened(QStringLiteral("^(.+)~[0-9a-f]{16}(_[0-9]+)?$"));
    const QRegularExpressionMatch match = shortened.match(stem);
    return match.hasMatch() && (sourceName.startsWith(match.captured(1)) || match.captured(1).startsWith(sourceName));
}

bool DVDVimoAssetUtils::isInOwnEncodedFolder(const QString& path, const QString& source, int32_t kind,
                                             DVDProject* project)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || QDir::cleanPath(path) != path)
        return false;
    const QFileInfo file(path);
    if (file.fileName().isEmpty() || file.fileName() == QLatin1String(".."))
        return false;
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return false; // a link, folder, FIFO or device: never the program's encoded file
    return ownEncodedFolders(source, kind, project).contains(file.path());
}

bool DVDVimoAssetUtils::removeEncodedFile(const QString& path)
{
    auto regular = [](const QString& p, struct stat* st) {
        return ::lstat(QFile::encodeName(p).constData(), st) == 0 && S_ISREG(st->st_mode);
    };
    struct stat st {}, side {};
    if (path.isEmpty() || !regular(path, &st))
        return false;
    if (st.st_size != 0 && !regular(path + QStringLiteral(".rsrc"), &side) && !regular(path + QStringLiteral("Info"), &side)) {
        Platform::systemLog(QStringLiteral("%1 bears no mark of an encode of this program: it is left as it is").arg(path));
        return false;
    }
    return QFile::remove(path);
}

QString DVDVimoAssetUtils::createTempPathForFile(const QString& source, int32_t kind, const QString& nameAppendix,
                                                 const QString& extension, DVDProject* project)
{
    const QString fileName = QFileInfo(source).fileName();
    if (source.isEmpty() || fileName.isEmpty())
        return QString();
    const QString name = fileName + nameAppendix;
    const QStringList folders = listOfSearchFoldersToMatchAssetPath(source, kind, project);
    if (folders.isEmpty())
        return QString();
    for (const QString& folder : folders) {
        const QString base = QDir(folder).filePath(fittingStem(folder, name, extension));
        const QString candidate =
            (kind == kEncodedStill || kind == kParamFile) && folder == sourceFolder(source)
                ? (extension.isEmpty() ? base : base + QLatin1Char('.') + extension)
                : obtainUniqueFilePath(base, extension);
        if (canCreateFileAt(candidate))
            return candidate;
    }
    return QStringLiteral("");
}

QString DVDVimoAssetUtils::createTempPathForAsset(DVDAsset* asset, int32_t kind, const QString& nameAppendix,
                                                  const QString& extension, DVDProject* project)
{
    return asset ? createTempPathForFile(asset->getAssetFileName(), kind, nameAppendix, extension, project) : QString();
}

QString DVDVimoAssetUtils::checkMatchingTempFilesForAsset(DVDAsset* asset, int32_t kind, const QString& nameAppendix,
                                                          const QString& extension, DVDProject* project,
                                                          bool* fullyProcessed)
{
    if (!asset)
        return QString();
    const QString source = asset->getAssetFileName();
    const QString fullName = QFileInfo(source).fileName() + nameAppendix;
    if (fullName.isEmpty())
        return QString();
    for (const QString& folder : listOfSearchFoldersToMatchAssetPath(source, kind, project)) {
        const QString name = fittingStem(folder, fullName, extension);
        const QString exactName = extension.isEmpty() ? name : name + QLatin1Char('.') + extension;
        const QDir dir(folder);
        const QString exact = dir.filePath(exactName);
        if (QFileInfo(exact).isFile() && asset->matchesTempFile(exact, fullyProcessed))
            return exact;
        const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const QString& entry : entries) {
            const qsizetype dot = entry.lastIndexOf(QLatin1Char('.'));
            const QString stem = dot < 0 ? entry : entry.left(dot);
            const QString suffix = dot < 0 ? QString() : entry.mid(dot + 1);
            if (suffix == extension && stem.startsWith(name) && entry != exactName &&
                asset->matchesTempFile(dir.filePath(entry), fullyProcessed))
                return dir.filePath(entry);
        }
    }
    return QString();
}

QString DVDVimoAssetUtils::tempFileForAsset(DVDAsset* asset, int32_t kind, const QString& nameAppendix,
                                            const QString& extension, DVDProject* project)
{
    bool fullyProcessed = false;
    const QString match = checkMatchingTempFilesForAsset(asset, kind, nameAppendix, extension, project, &fullyProcessed);
    return match.isNull() ? createTempPathForAsset(asset, kind, nameAppendix, extension, project) : match;
}
