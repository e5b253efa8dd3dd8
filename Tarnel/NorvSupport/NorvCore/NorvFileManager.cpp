#include "NorvSupport/NorvCore/NorvFileManager.h"

#include "NorvSupport/NorvCore/NorvPathUtilities.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/FileAccess.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<bool> g_logsFileSystemChanges{false};

QByteArray fsPath(const QString& path)
{
    return QFile::encodeName(path);
}

QString userName(uid_t uid)
{
    passwd pwd;
    passwd* result = nullptr;
    char buffer[4096];
    if (getpwuid_r(uid, &pwd, buffer, sizeof buffer, &result) == 0 && result)
        return QString::fromUtf8(result->pw_name);
    return QString::number(uid);
}

QString groupName(gid_t gid)
{
    group grp;
    group* result = nullptr;
    char buffer[8192];
    if (getgrgid_r(gid, &grp, buffer, sizeof buffer, &result) == 0 && result)
        return QString::fromUtf8(result->gr_name);
    return QString::number(gid);
}

bool uidForName(const QString& name, uid_t* uid)
{
    passwd pwd;
    passwd* result = nullptr;
    char buffer[4096];
    const QByteArray n = name.toUtf8();
    if (getpwnam_r(n.constData(), &pwd, buffer, sizeof buffer, &result) == 0 && result) {
        *uid = result->pw_uid;
        return true;
    }
    bool ok = false;
    const uint v = name.toUInt(&ok);
    if (ok)
        *uid = uid_t(v);
    return ok;
}

bool gidForName(const QString& name, gid_t* gid)
{
    group grp;
    group* result = nullptr;
    char buffer[8192];
    const QByteArray n = name.toUtf8();
    if (getgrnam_r(n.constData(), &grp, buffer, sizeof buffer, &result) == 0 && result) {
        *gid = result->gr_gid;
        return true;
    }
    bool ok = false;
    const uint v = name.toUInt(&ok);
    if (ok)
        *gid = gid_t(v);
    return ok;
}

QString typeForMode(mode_t mode)
{
    if (S_ISDIR(mode))
        return NorvFileTypeDirectory;
    if (S_ISREG(mode))
        return NorvFileTypeRegular;
    if (S_ISLNK(mode))
        return NorvFileTypeSymbolicLink;
    return NorvFileTypeOther;
}

// ---- chmod strings (the BSD setmode/getmode pair, which glibc lacks) ----

constexpr uint32_t kUserBits = S_ISUID | S_IRWXU;
constexpr uint32_t kGroupBits = S_ISGID | S_IRWXG;
constexpr uint32_t kOtherBits = S_IRWXO;
constexpr uint32_t kStandardBits = S_ISUID | S_ISGID | S_IRWXU | S_IRWXG | S_IRWXO | S_ISVTX;

bool applyChmod(const QString& text, uint32_t bits, bool isDirectory, uint32_t umaskBits, uint32_t* result)
{
    const QByteArray s = text.toLatin1();
    if (s.isEmpty())
        return false;
    if (s[0] >= '0' && s[0] <= '7') {
        uint32_t v = 0;
        for (char c : s) {
            if (c < '0' || c > '7')
                return false;
            v = v * 8 + uint32_t(c - '0');
            if (v > 07777)
                return false;
        }
        *result = v;
        return true;
    }
    const uint32_t allowedByMask = ~umaskBits & 0777;
    qsizetype i = 0;
    const qsizetype n = s.size();
    for (;;) {
        uint32_t who = 0;
        for (; i < n; ++i) {
            const char c = s[i];
            if (c == 'u')
                who |= kUserBits;
            else if (c == 'g')
                who |= kGroupBits;
            else if (c == 'o')
                who |= kOtherBits;
            else if (c == 'a')
                who |= kUserBits | kGroupBits | kOtherBits;
            else
                break;
        }
        if (i >= n || (s[i] != '+' && s[i] != '-' && s[i] != '='))
            return false;
        while (i < n && (s[i] == '+' || s[i] == '-' || s[i] == '=')) {
            const char op = s[i++];
            uint32_t perm = 0;
            bool conditionalX = false;
            if (i < n && (s[i] == 'u' || s[i] == 'g' || s[i] == 'o')) {
                // Copy the bits of one class.
                const char from = s[i++];
                const uint32_t v = from == 'u' ? (bits >> 6) & 7 : from == 'g' ? (bits >> 3) & 7 : bits & 7;
                perm = v * 0111;
            } else {
                for (; i < n; ++i) {
                    const char c = s[i];
                    if (c == 'r')
                        perm |= 0444;
                    else if (c == 'w')
                        perm |= 0222;
                    else if (c == 'x')
                        perm |= 0111;
                    else if (c == 'X')
                        conditionalX = true;
                    else if (c == 's') {
                        if (!who || (who & ~uint32_t(kOtherBits)))
                            perm |= S_ISUID | S_ISGID;
                    } else if (c == 't') {
                        if (!who || (who & ~uint32_t(kOtherBits)))
                            perm |= S_ISVTX;
                    } else
                        break;
                }
            }
            if (conditionalX && (isDirectory || (bits & 0111)))
                perm |= 0111;
            const uint32_t target = who ? (who | S_ISVTX) : (allowedByMask | S_ISUID | S_ISGID | S_ISVTX);
            switch (op) {
            case '+': bits |= perm & target; break;
            case '-': bits &= ~(perm & target); break;
            case '=':
                bits &= ~(who ? who : kStandardBits);
                bits |= perm & target;
                break;
            }
        }
        if (i == n)
            break;
        if (s[i] != ',')
            return false;
        ++i;
    }
    *result = bits & 07777;
    return true;
}

} // namespace

uint32_t NorvApplyChmodString(const QString& chmodString, uint32_t permissions, bool isDirectory, bool* ok)
{
    uint32_t result = permissions;
    const bool parsed = applyChmod(chmodString, permissions, isDirectory, NorvFileManager::currentUmask(), &result);
    if (ok)
        *ok = parsed;
    return parsed ? (result & 0xFFFF) : permissions;
}

NorvFileManager& NorvFileManager::defaultManager()
{
    static NorvFileManager* manager = new NorvFileManager;
    return *manager;
}

void NorvFileManager::setLogsFileSystemChanges(bool flag)
{
    g_logsFileSystemChanges = flag;
}

bool NorvFileManager::logsFileSystemChanges()
{
    return g_logsFileSystemChanges;
}

uint32_t NorvFileManager::currentUmask()
{
    // The kernel reports the mask in /proc: reading it there never changes it, so other threads
    // cannot create world-writable files meanwhile.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint v = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return v & 0777;
            }
        }
    }
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    const mode_t mask = umask(0077); // the most restrictive value while it is briefly changed
    umask(mask);
    return mask & 0777;
}

QString NorvFileManager::chmodStringByAppendingUmask(const QString& chmodString)
{
    const uint32_t mask = currentUmask();
    QString group, other;
    if (mask & 040) group += u'r';
    if (mask & 020) group += u'w';
    if (mask & 010) group += u'x';
    if (mask & 04) other += u'r';
    if (mask & 02) other += u'w';
    if (mask & 01) other += u'x';
    QString out = chmodString;
    for (const QString& part : {group.isEmpty() ? QString() : QStringLiteral("g-") + group,
                                other.isEmpty() ? QString() : QStringLiteral("o-") + other}) {
        if (part.isEmpty())
            continue;
        if (!out.isEmpty())
            out += u',';
        out += part;
    }
    return out;
}

uint32_t NorvFileManager::permissionsByApplyingUmask(uint32_t permissions, bool addUserPrivileges)
{
    if (addUserPrivileges)
        permissions |= 0600;
    return permissions & ~currentUmask();
}

QVariantMap NorvFileManager::fileAttributesAtPath(const QString& path, bool traverseLink) const
{
    struct stat st;
    const QByteArray p = fsPath(path);
    if ((traverseLink ? stat(p.constData(), &st) : lstat(p.constData(), &st)) != 0)
        return {};
    QVariantMap attrs;
    attrs.insert(NorvFileOwnerAccountName, userName(st.st_uid));
    attrs.insert(NorvFileGroupOwnerAccountName, groupName(st.st_gid));
    attrs.insert(NorvFilePosixPermissions, uint32_t(st.st_mode & 07777));
    attrs.insert(NorvFileModificationDate,
                 QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000,
                                                Qt::UTC));
    attrs.insert(NorvFileType, typeForMode(st.st_mode));
    attrs.insert(NorvFileSize, qulonglong(st.st_size));
    return attrs;
}

bool NorvFileManager::applyAttributes(const QVariantMap& attributes, const QString& path, bool ownershipRequired)
{
    const QByteArray p = fsPath(path);
    struct stat st;
    if (lstat(p.constData(), &st) != 0)
        return false;
    const bool isLink = S_ISLNK(st.st_mode);
    uid_t uid = uid_t(-1);
    gid_t gid = gid_t(-1);
    bool ok = true;
    if (attributes.contains(NorvFileOwnerAccountName) &&
        !uidForName(attributes.value(NorvFileOwnerAccountName).toString(), &uid))
        ok = false;
    if (attributes.contains(NorvFileGroupOwnerAccountName) &&
        !gidForName(attributes.value(NorvFileGroupOwnerAccountName).toString(), &gid))
        ok = false;
    if (!ok && ownershipRequired)
        return false;
    if (uid == st.st_uid)
        uid = uid_t(-1);
    if (gid == st.st_gid)
        gid = gid_t(-1);
    if ((uid != uid_t(-1) || gid != gid_t(-1)) && lchown(p.constData(), uid, gid) != 0 && ownershipRequired)
        return false;
    if (attributes.contains(NorvFilePosixPermissions) && !isLink &&
        chmod(p.constData(), mode_t(attributes.value(NorvFilePosixPermissions).toUInt() & 07777)) != 0)
        return false;
    if (attributes.contains(NorvFileModificationDate)) {
        const qint64 ms = attributes.value(NorvFileModificationDate).toDateTime().toMSecsSinceEpoch();
        struct timespec times[2];
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = time_t(ms / 1000);
        times[1].tv_nsec = long((ms % 1000) * 1000000);
        if (utimensat(AT_FDCWD, p.constData(), times, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
    }
    return true;
}

bool NorvFileManager::changeFileAttributes(const QVariantMap& attributes, const QString& path)
{
    return applyAttributes(attributes, path, true);
}

bool NorvFileManager::linkPath(const QString& source, const QString& destination)
{
    return ::link(fsPath(source).constData(), fsPath(destination).constData()) == 0;
}

bool NorvFileManager::copyPath(const QString& source, const QString& destination)
{
    return _copyPath(source, destination, nullptr, QString(), QString(), QString(), true, true);
}

bool NorvFileManager::movePath(const QString& source, const QString& destination)
{
    if (fileExistsAtPath(destination))
        return false;
    if (::rename(fsPath(source).constData(), fsPath(destination).constData()) == 0)
        return true;
    if (errno != EXDEV)
        return false;
    // Across file systems: copy first, remove only after the copy succeeded.
    return copyPath(source, destination) && removeFileAtPath(source);
}

bool NorvFileManager::removeFileAtPath(const QString& path)
{
    const QByteArray p = fsPath(path);
    struct stat st;
    if (lstat(p.constData(), &st) != 0)
        return false;
    if (S_ISDIR(st.st_mode)) {
        for (const QString& name : directoryContentsAtPath(path))
            if (!removeFileAtPath(path + u'/' + name))
                return false;
        return ::rmdir(p.constData()) == 0;
    }
    return ::unlink(p.constData()) == 0;
}

bool NorvFileManager::createDirectoryAtPath(const QString& path, const QVariantMap& attributes)
{
    if (::mkdir(fsPath(path).constData(), 0777) != 0)
        return false;
    return attributes.isEmpty() || changeFileAttributes(attributes, path);
}

bool NorvFileManager::createFileAtPath(const QString& path, const QByteArray& contents, const QVariantMap& attributes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    if (file.write(contents) != contents.size() || !file.flush()) {
        file.close();
        return false;
    }
    file.close();
    if (file.error() != QFileDevice::NoError)
        return false;
    return attributes.isEmpty() || changeFileAttributes(attributes, path);
}

bool NorvFileManager::createSymbolicLinkAtPath(const QString& path, const QString& pathContent)
{
    return ::symlink(fsPath(pathContent).constData(), fsPath(path).constData()) == 0;
}

QString NorvFileManager::pathContentOfSymbolicLinkAtPath(const QString& path) const
{
    char buffer[4097];
    const ssize_t got = ::readlink(fsPath(path).constData(), buffer, sizeof buffer - 1);
    if (got < 0)
        return QString();
    return QFile::decodeName(QByteArray(buffer, qsizetype(got)));
}

bool NorvFileManager::fileExistsAtPath(const QString& path, bool* isDirectory) const
{
    struct stat st;
    const QByteArray p = fsPath(path);
    if (::stat(p.constData(), &st) != 0 && ::lstat(p.constData(), &st) != 0)
        return false;
    if (isDirectory)
        *isDirectory = S_ISDIR(st.st_mode);
    return true;
}

QStringList NorvFileManager::directoryContentsAtPath(const QString& path) const
{
    QDir dir(path);
    QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    std::sort(names.begin(), names.end()); // plain code-unit order
    return names;
}

bool NorvFileManager::createDirectoryAtPath(const QString& path, const QVariantMap& attributes, bool recurse)
{
    const QString standard = Norv_stringByStandardizingPath(path);
    if (recurse) {
        QString parent = standard;
        const qsizetype slash = parent.lastIndexOf(u'/');
        parent = slash > 0 ? parent.left(slash) : (slash == 0 ? QStringLiteral("/") : QString());
        if (!parent.isEmpty() && parent != standard) {
            bool isDir = false;
            if (fileExistsAtPath(parent, &isDir)) {
                if (!isDir)
                    return false;
            } else if (!createDirectoryAtPath(parent, attributes, true)) {
                return false;
            }
        }
    }
    bool isDir = false;
    if (fileExistsAtPath(standard, &isDir))
        return isDir;
    return createDirectoryAtPath(standard, attributes);
}

bool NorvFileManager::isDirectoryAtPath(const QString& path, bool traverseLink) const
{
    return fileAttributesAtPath(path, traverseLink).value(NorvFileType).toString() == NorvFileTypeDirectory;
}

uint32_t NorvFileManager::posixPermissionsByApplyingChmodString(const QString& chmodString, uint32_t permissions) const
{
    return NorvApplyChmodString(chmodString, permissions, false, nullptr);
}

bool NorvFileManager::copyOwnerGroupAndPermissionsFromPath(const QString& source, const QString& destination)
{
    const QVariantMap attrs = fileAttributesAtPath(source, false);
    if (attrs.isEmpty())
        return false;
    QVariantMap collected;
    for (const QString& key : {NorvFileOwnerAccountName, NorvFileGroupOwnerAccountName, NorvFilePosixPermissions})
        if (attrs.contains(key))
            collected.insert(key, attrs.value(key));
    if (collected.isEmpty())
        return true;
    return changeFileAttributes(collected, destination);
}

bool NorvFileManager::copyVistrelInfoFromPath(const QString& source, const QString& destination)
{
    // Linux file systems keep no browser information: nothing to copy.
    return fileExistsAtPath(source) && fileExistsAtPath(destination);
}

bool NorvFileManager::copyResourceForkFromPath(const QString& source, const QString& destination)
{
    // Linux file systems have no resource forks: nothing to copy.
    return fileExistsAtPath(source) && fileExistsAtPath(destination);
}

bool NorvFileManager::copyPath(const QString& source, const QString& destination,
                               NorvFileManagerCopyDelegate* delegate, const QString& ownerName,
                               const QString& groupName, const QString& chmodString, bool preserveVistrelInfo,
                               bool preserveResourceForks)
{
    return _copyPath(source, destination, delegate, ownerName, groupName, chmodString, preserveVistrelInfo,
                     preserveResourceForks);
}

bool NorvFileManager::copyPath(const QString& source, const QString& destination,
                               NorvFileManagerCopyDelegate* delegate, const QString& ownerName,
                               const QString& groupName, const QString& chmodString)
{
    return copyPath(source, destination, delegate, ownerName, groupName, chmodString, true, true);
}

bool NorvFileManager::copyPath(const QString& source, const QString& destination,
                               NorvFileManagerCopyDelegate* delegate)
{
    return copyPath(source, destination, delegate, QString(), QString(), QString(), true, true);
}

bool NorvFileManager::movePath(const QString& source, const QString& destination,
                               NorvFileManagerCopyDelegate* delegate, const QString& ownerName,
                               const QString& groupName, const QString& chmodString, bool preserveVistrelInfo,
                               bool preserveResourceForks)
{
    // The source goes only after every item was copied.
    if (!_copyPath(source, destination, delegate, ownerName, groupName, chmodString, preserveVistrelInfo,
                   preserveResourceForks))
        return false;
    return removeFileAtPath(source);
}

bool NorvFileManager::movePath(const QString& source, const QString& destination,
                               NorvFileManagerCopyDelegate* delegate, const QString& ownerName,
                               const QString& groupName, const QString& chmodString)
{
    return movePath(source, destination, delegate, ownerName, groupName, chmodString, true, true);
}

bool NorvFileManager::movePath(const QString& source, const QString& destination,
                               NorvFileManagerCopyDelegate* delegate)
{
    return movePath(source, destination, delegate, QString(), QString(), QString(), true, true);
}

bool NorvFileManager::_copyPath(const QString& source, const QString& destination,
                                NorvFileManagerCopyDelegate* delegate, const QString& ownerName,
                                const QString& groupName, const QString& chmodString, bool preserveVistrelInfo,
                                bool preserveResourceForks)
{
    if (source.isNull() || destination.isNull())
        return true;
    const QVariantMap sourceAttrs = fileAttributesAtPath(source, false);
    if (sourceAttrs.isEmpty())
        return false;
    const QString type = sourceAttrs.value(NorvFileType).toString();

    QString dest = destination;
    if (delegate) {
        dest = delegate->destinationPath(destination, source, type, *this);
        if (dest.isNull())
            return true;
    }

    QVariantMap attrs;
    attrs.insert(NorvFileOwnerAccountName,
                 ownerName.isEmpty() ? sourceAttrs.value(NorvFileOwnerAccountName) : QVariant(ownerName));
    attrs.insert(NorvFileGroupOwnerAccountName,
                 groupName.isEmpty() ? sourceAttrs.value(NorvFileGroupOwnerAccountName) : QVariant(groupName));
    const uint32_t perms = sourceAttrs.value(NorvFilePosixPermissions).toUInt();
    attrs.insert(NorvFilePosixPermissions,
                 chmodString.isEmpty()
                     ? perms
                     : NorvApplyChmodString(chmodString, perms, type == NorvFileTypeDirectory, nullptr));
    attrs.insert(NorvFileModificationDate, sourceAttrs.value(NorvFileModificationDate));
    if (delegate)
        attrs = delegate->fileAttributes(attrs, dest, source, type, *this);
    // Ownership the caller asked for must be given; the source's own owner is kept where the
    // process may set it (only the superuser can give files away).
    const bool ownershipRequired = !ownerName.isEmpty() || !groupName.isEmpty();

    bool ok = true;
    if (type == NorvFileTypeSymbolicLink) {
        const QString content = pathContentOfSymbolicLinkAtPath(source);
        ok = !content.isNull() && createSymbolicLinkAtPath(dest, content);
    } else if (type == NorvFileTypeDirectory) {
        ok = ::mkdir(fsPath(dest).constData(), 0700) == 0;
        if (ok)
            for (const QString& name : directoryContentsAtPath(source)) {
                if (!_copyPath(source + u'/' + name, dest + u'/' + name, delegate, ownerName, groupName, chmodString,
                               preserveVistrelInfo, preserveResourceForks)) {
                    ok = false;
                    break;
                }
            }
        // The attributes go on after the contents, so that the folder keeps its modification date.
        ok = ok && applyAttributes(attrs, dest, ownershipRequired);
        ok = ok && (!preserveVistrelInfo || copyVistrelInfoFromPath(source, dest));
    } else if (type == NorvFileTypeRegular) {
        QFile in(source);
        if (!Platform::openRegularFileForReading(in)) {
            ok = false;
        } else {
            const QByteArray contents = in.readAll();
            // A copy never replaces a file that is already there.
            QFile out(dest);
            ok = in.error() == QFileDevice::NoError && out.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
                 out.write(contents) == contents.size() && out.flush();
            out.close();
            ok = ok && out.error() == QFileDevice::NoError;
        }
        ok = ok && (!preserveResourceForks || copyResourceForkFromPath(source, dest));
        ok = ok && applyAttributes(attrs, dest, ownershipRequired);
        ok = ok && (!preserveVistrelInfo || copyVistrelInfoFromPath(source, dest));
    }
    // Devices, pipes and sockets are not recreated.
    if (!ok) {
        TSLog(QStringLiteral("NorvFileManager"), 0, QStringLiteral("copying '%@' to '%@' failed"), source, dest);
        return false;
    }
    if (delegate)
        delegate->didCopyFile(*this, type, source, dest);
    return true;
}

bool NorvFileManager::changeOwnerName(const QString& ownerName, const QString& groupName, const QString& chmodString,
                                      const QString& path)
{
    QVariantMap attrs = fileAttributesAtPath(path, false);
    if (attrs.isEmpty())
        return false;
    if (ownerName.isEmpty() && groupName.isEmpty() && chmodString.isEmpty())
        return true;
    QVariantMap change;
    if (!ownerName.isEmpty())
        change.insert(NorvFileOwnerAccountName, ownerName);
    if (!groupName.isEmpty())
        change.insert(NorvFileGroupOwnerAccountName, groupName);
    if (!chmodString.isEmpty())
        change.insert(NorvFilePosixPermissions,
                      NorvApplyChmodString(chmodString, attrs.value(NorvFilePosixPermissions).toUInt(),
                                           attrs.value(NorvFileType).toString() == NorvFileTypeDirectory, nullptr));
    return changeFileAttributes(change, path);
}

bool NorvFileManager::isAliasFileAtPath(const QString& path) const
{
    return false; // Linux file systems have no alias files
}

QString NorvFileManager::pathContentOfAliasAtPath(const QString& path) const
{
    return QString();
}
