#include "CoreUtils/FileUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <dirent.h>
#include <vector>

namespace {

// Enough to find a renamed file in a folder without reading arbitrarily large folders.
constexpr int kMaxFolderEntries = 100000;

int64_t mtimeNs(const struct stat& st) { return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec; }

} // namespace

int16_t FileUtils::statusForErrno(int error)
{
    switch (error) {
    case 0: return noErr;
    case ENOENT: return fnfErr;
    case ENOTDIR: return dirNFErr;
    case EACCES:
    case EPERM: return permErr;
    default: return ioErr;
    }
}

int16_t FileUtils::fillSpec(FSSpec* spec, const QString& path)
{
    FSSpec result;
    result.path = QFileInfo(path).absoluteFilePath();
    struct stat st;
    if (::lstat(QFile::encodeName(result.path).constData(), &st) != 0) {
        const int error = errno;
        // A spec may name a file that does not exist yet, as long as its folder does.
        if (error == ENOENT) {
            struct stat folder;
            const QString parent = QFileInfo(result.path).absolutePath();
            if (::stat(QFile::encodeName(parent).constData(), &folder) != 0 || !S_ISDIR(folder.st_mode))
                return dirNFErr;
            *spec = result;
        }
        return statusForErrno(error);
    }
    result.device = uint64_t(st.st_dev);
    result.inode = uint64_t(st.st_ino);
    result.size = int64_t(st.st_size);
    result.modificationTimeNs = mtimeNs(st);
    result.exists = true;
    result.isAlias = S_ISLNK(st.st_mode);
    *spec = result;
    return noErr;
}

int16_t FileUtils::getFSSpec(FSSpec* spec, const QString& path, bool resolveAliasFlag)
{
    if (!spec || path.isEmpty())
        return paramErr;
    FSSpec made;
    const int16_t status = fillSpec(&made, path);
    if (status != noErr) {
        if (status == fnfErr)
            *spec = made;
        return status;
    }
    *spec = made;
    if (resolveAliasFlag)
        return resolveAlias(*spec, spec);
    return noErr;
}

int16_t FileUtils::getFSRef(FSRef* ref, const QString& path, bool resolveAliasFlag)
{
    if (!ref)
        return paramErr;
    FSSpec spec;
    const int16_t status = getFSSpec(&spec, path, resolveAliasFlag);
    if (status != noErr)
        return status;
    if (!spec.exists)
        return fnfErr;
    // A reference names the file by its resolved path; a dangling link has nothing to refer to.
    const QString canonical = QFileInfo(spec.path).canonicalFilePath();
    if (canonical.isEmpty())
        return fnfErr;
    FSRef made;
    const int16_t refStatus = fillSpec(&made, canonical);
    if (refStatus == noErr)
        *ref = made;
    return refStatus;
}

int16_t FileUtils::resolveAlias(const FSSpec& in, FSSpec* out)
{
    if (!out)
        return paramErr;
    if (!in.exists || !in.isAlias) {
        if (out != &in)
            *out = in;
        return noErr;
    }
    const QByteArray linkPath = QFile::encodeName(in.path);
    std::vector<char> target(4096);
    const ssize_t n = ::readlink(linkPath.constData(), target.data(), target.size() - 1);
    if (n < 0) {
        if (out != &in)
            *out = in;
        return noErr;
    }
    const QString targetText = QFile::decodeName(QByteArray(target.data(), int(n)));
    // A relative target is relative to the folder that holds the link.
    const QString resolved = QDir(QFileInfo(in.path).absolutePath()).absoluteFilePath(targetText);
    FSSpec targetSpec;
    const int16_t status = fillSpec(&targetSpec, QDir::cleanPath(resolved));
    if (status != noErr || !targetSpec.exists)
        return status != noErr ? status : fnfErr;
    *out = targetSpec;
    return noErr;
}

QString FileUtils::resolveAliasPath(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QString linkResolved = canonical.isEmpty() ? path : canonical;
    FSSpec spec;
    if (getFSSpec(&spec, linkResolved, true) != noErr)
        return linkResolved;
    if (resolveAlias(spec, &spec) != noErr)
        return linkResolved;
    FSRef ref;
    if (getFSRef(&ref, spec.path, false) != noErr)
        return linkResolved;
    const QString final = QFileInfo(ref.path).canonicalFilePath();
    return final.isEmpty() ? linkResolved : final;
}

int16_t FileUtils::locateFile(const FSRef& ref, QString* foundPath)
{
    if (ref.path.isEmpty())
        return paramErr;
    struct stat st;
    if (::stat(QFile::encodeName(ref.path).constData(), &st) == 0) {
        if (foundPath)
            *foundPath = ref.path;
        return noErr;
    }
    const QFileInfo original(ref.path);
    const QString folder = original.absolutePath();
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return fnfErr;
    QString byIdentity, bySizeAndDate;
    int seen = 0;
    while (struct dirent* entry = ::readdir(dir)) {
        if (++seen > kMaxFolderEntries)
            break;
        const QString name = QFile::decodeName(entry->d_name);
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        const QString candidate = folder + QLatin1Char('/') + name;
        struct stat cs;
        if (::stat(QFile::encodeName(candidate).constData(), &cs) != 0 || !S_ISREG(cs.st_mode))
            continue;
        if (ref.exists && uint64_t(cs.st_dev) == ref.device && uint64_t(cs.st_ino) == ref.inode) {
            byIdentity = candidate;
            break;
        }
        // A file moved here from another device keeps its size and modification time.
        if (bySizeAndDate.isEmpty() && int64_t(cs.st_size) == ref.size && mtimeNs(cs) == ref.modificationTimeNs)
            bySizeAndDate = candidate;
    }
    ::closedir(dir);
    const QString found = !byIdentity.isEmpty() ? byIdentity : bySizeAndDate;
    if (found.isEmpty())
        return fnfErr;
    if (foundPath)
        *foundPath = found;
    return noErr;
}
