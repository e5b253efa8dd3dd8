#include "Runtime/FileAccess.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Platform {

namespace {

void fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

struct Injection {
    std::mutex lock;
    bool armed = false;
    int error = 0;
    qint64 remaining = 0;
};

Injection& injection()
{
    static Injection shared;
    return shared;
}

// Writes all of data to fd, retrying short writes; false with *error set at the first failure.
bool writeAll(int fd, const char* data, qint64 length, int* error)
{
    while (length > 0) {
        int injected = 0;
        const qint64 allowed = writeAllowance(length, &injected);
        if (allowed > 0) {
            const ssize_t n = ::write(fd, data, size_t(allowed));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                *error = errno;
                return false;
            }
            data += n;
            length -= n;
            continue;
        }
        *error = injected ? injected : EIO;
        return false;
    }
    return true;
}

} // namespace

// ---- Reading ----

int openRegularFile(const QByteArray& localPath, int flags, mode_t mode, bool foldersToo)
{
    const auto allowed = [foldersToo](mode_t kind) { return S_ISREG(kind) || (foldersToo && S_ISDIR(kind)); };
    if (localPath.isEmpty()) {
        errno = ENOENT;
        return -1;
    }
    // A name that already stands for something else is not opened at all (opening some devices
    // does something); what the name stands for is checked again on what was opened, as the name
    // could be swapped in between. Non-blocking, so that a FIFO opens at once instead of waiting.
    struct stat st {};
    if (::stat(localPath.constData(), &st) == 0 && !allowed(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    const int fd = ::open(localPath.constData(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &st) != 0 || !allowed(st.st_mode)) {
        const int why = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = why;
        return -1;
    }
    if (!(flags & O_NONBLOCK)) {
        const int now = ::fcntl(fd, F_GETFL);
        if (now >= 0)
            ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK);
    }
    return fd;
}

std::FILE* openRegularFileStream(const QByteArray& localPath, const char* mode)
{
    if (!mode || !*mode) {
        errno = EINVAL;
        return nullptr;
    }
    const bool plus = std::strchr(mode, '+') != nullptr;
    int flags = 0;
    switch (mode[0]) {
    case 'r': flags = plus ? O_RDWR : O_RDONLY; break;
    case 'w': flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
    case 'a': flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    default: errno = EINVAL; return nullptr;
    }
    if (std::strchr(mode, 'x'))
        flags |= O_EXCL;
    const int fd = openRegularFile(localPath, flags, 0666);
    if (fd < 0)
        return nullptr;
    // fdopen takes the mode without the letters that only open understands.
    char streamMode[4] = {mode[0], 0, 0, 0};
    if (plus)
        streamMode[1] = '+';
    std::FILE* stream = ::fdopen(fd, streamMode);
    if (!stream) {
        const int why = errno;
        ::close(fd);
        errno = why;
    }
    return stream;
}

QString openErrorText(int error)
{
    return error == EINVAL ? QStringLiteral("not a regular file") : systemText(error);
}

bool openRegularFileForReading(QFile& file, QString* error)
{
    const QString path = file.fileName();
    if (path.isEmpty()) {
        fail(error, QStringLiteral("no file name"));
        return false;
    }
    const int fd = openRegularFile(QFile::encodeName(path), O_RDONLY);
    if (fd < 0) {
        fail(error, errno == EISDIR ? QStringLiteral("not a regular file") : openErrorText(errno));
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        fail(error, file.errorString());
        return false;
    }
    return true;
}

std::optional<QByteArray> readRegularFile(const QString& path, QString* error, qint64 maxSize)
{
    QFile file(path);
    if (!openRegularFileForReading(file, error))
        return std::nullopt;
    if (maxSize >= 0 && file.size() > maxSize) {
        fail(error, QStringLiteral("the file is larger than %1 bytes").arg(maxSize));
        return std::nullopt;
    }
    QByteArray data = maxSize >= 0 ? file.read(maxSize + 1) : file.readAll();
    if (file.error() != QFileDevice::NoError) {
        fail(error, file.errorString());
        return std::nullopt;
    }
    if (maxSize >= 0 && data.size() > maxSize) {
        fail(error, QStringLiteral("the file is larger than %1 bytes").arg(maxSize));
        return std::nullopt;
    }
    return data;
}

bool isRegularFile(const QString& path)
{
    struct stat st {};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isSameFile(const QString& a, const QString& b)
{
    struct stat first {}, second {};
    return !a.isEmpty() && !b.isEmpty() && ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

bool isSpecialFile(const QString& path)
{
    struct stat st {};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode) &&
           !S_ISDIR(st.st_mode);
}

// ---- Derived names ----

qsizetype fileNameLimit(const QString& folder)
{
    const long limit = folder.isEmpty() ? -1 : ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return limit > 0 && limit < 255 ? qsizetype(limit) : 255;
}

QString fittedFileName(const QString& base, const QString& addition, qsizetype limit)
{
    const qsizetype baseBytes = QFile::encodeName(base).size();
    const qsizetype additionBytes = QFile::encodeName(addition).size();
    if (baseBytes + additionBytes <= limit)
        return base + addition;
    const QString tag = QLatin1Char('~') +
                        QString::fromLatin1(
                            QCryptographicHash::hash(QFile::encodeName(base), QCryptographicHash::Sha1).toHex().left(16));
    const qsizetype keep = std::max<qsizetype>(0, limit - additionBytes - tag.size());
    // Whole characters only: a name never ends in half of one.
    QString prefix;
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < base.size();) {
        const qsizetype width = base.at(i).isHighSurrogate() && i + 1 < base.size() ? 2 : 1;
        const QString character = base.mid(i, width);
        const qsizetype size = QFile::encodeName(character).size();
        if (bytes + size > keep)
            break;
        prefix += character;
        bytes += size;
        i += width;
    }
    return prefix + tag + addition;
}

QString derivedFilePath(const QString& path, const QString& addition)
{
    const QFileInfo named(path);
    const QString name = named.fileName();
    if (name.isEmpty())
        return path + addition;
    const QString folder = named.path();
    const QString fitted = fittedFileName(name, addition, fileNameLimit(folder));
    return fitted == name + addition ? path + addition : QDir(folder).filePath(fitted);
}

// ---- Writing ----

bool isDiskFullError(int error) { return error == ENOSPC || error == EDQUOT; }

QString diskFullText() { return QStringLiteral("the disk is full (not enough free space)"); }

QString writeErrorText(int error) { return isDiskFullError(error) ? diskFullText() : systemText(error); }

namespace {

// A descriptor closed when it goes out of scope.
struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    explicit Descriptor(int f) : fd(f) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

struct WriteFailure {
    int number = 0;
    QString text;
};

WriteFailure failure(int number, const QString& text = QString())
{
    return {number, text.isEmpty() ? writeErrorText(number) : text};
}

QString notRegularText() { return QStringLiteral("not a regular file (a device, FIFO or socket is never written over)"); }
QString folderText() { return QStringLiteral("a folder has that name"); }

// The part of a temporary's name that stands for the final name: the name itself, or, where
// ".<name>.XXXXXXXX.tmp" would pass the folder's limit, the name shortened to fit (fittedFileName).
QByteArray temporaryStem(int folder, const QByteArray& name)
{
    constexpr qsizetype kAdded = 1 + 1 + 8 + 4;
    const long limit = ::fpathconf(folder, _PC_NAME_MAX);
    const qsizetype room = (limit > 0 && limit < 255 ? qsizetype(limit) : 255) - kAdded;
    if (name.size() <= room)
        return name;
    return QFile::encodeName(fittedFileName(QFile::decodeName(name), QString(), room));
}

bool isTemporaryOf(const QByteArray& entry, const QByteArray& name)
{
    // ".<name>.XXXXXXXX.tmp" (name the temporary's stem), the eight characters lower-case hexadecimal.
    const qsizetype fixed = 1 + name.size() + 1 + 8 + 4;
    if (entry.size() != fixed || !entry.startsWith('.') || !entry.endsWith(".tmp") ||
        entry.mid(1, name.size()) != name || entry.at(1 + name.size()) != '.')
        return false;
    const QByteArray digits = entry.mid(2 + name.size(), 8);
    return std::all_of(digits.cbegin(), digits.cend(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Removes the temporaries of name in the folder that no writer holds: a write holds its temporary
// locked from its making to its rename, so one that can be locked was left by a write that ended
// without cleaning up (killed, a power cut).
void removeStaleTemporaries(int folder, const QByteArray& name)
{
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    std::vector<QByteArray> found;
    const QByteArray stem = temporaryStem(folder, name);
    while (const dirent* entry = ::readdir(dir))
        if (isTemporaryOf(QByteArray(entry->d_name), stem))
            found.emplace_back(entry->d_name);
    ::closedir(dir);
    for (const QByteArray& entry : found) {
        Descriptor file(::openat(folder, entry.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened {}, named {};
        if (file.fd < 0 || ::fstat(file.fd, &opened) != 0 || !S_ISREG(opened.st_mode) ||
            ::flock(file.fd, LOCK_EX | LOCK_NB) != 0)
            continue;
        if (::fstatat(folder, entry.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino)
            ::unlinkat(folder, entry.constData(), 0);
    }
}

enum class AtName { WriteThroughNothing, ReplaceAnything };

// Writes data to the entry name of the open folder: a temporary file beside it, every write checked,
// flushed, and renamed over the entry. A regular file there lends the new one its permissions; a
// folder refuses the write. Anything else (a link, a FIFO, a device, a socket) refuses it too, or,
// with ReplaceAnything, is replaced as an entry: never opened, never written through.
std::optional<WriteFailure> writeIntoFolder(int folder, const QByteArray& name, const QByteArray& data, AtName rule,
                                            bool removeStale, WriteSync sync = WriteSync::File)
{
    struct stat old {};
    bool keepMode = false;
    if (::fstatat(folder, name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(old.st_mode))
            return failure(EISDIR, folderText());
        if (S_ISREG(old.st_mode))
            keepMode = true;
        else if (rule != AtName::ReplaceAnything)
            return failure(EINVAL, notRegularText());
    } else if (errno != ENOENT) {
        return failure(errno);
    }

    Descriptor file;
    QByteArray temporary;
    const QByteArray stem = temporaryStem(folder, name);
    for (int attempt = 0; attempt < 100 && file.fd < 0; ++attempt) {
        temporary = '.' + stem + '.' +
                    QByteArray::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, '0') + ".tmp";
        file.fd = ::openat(folder, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (file.fd < 0 && errno != EEXIST)
            return failure(errno);
        if (file.fd < 0)
            continue;
        // Held until the rename. One removed as stale in the instant before it was locked is
        // given up for another.
        struct stat made {};
        if (::flock(file.fd, LOCK_EX) != 0 || ::fstat(file.fd, &made) != 0 || made.st_nlink == 0) {
            ::close(file.fd);
            file.fd = -1;
        }
    }
    if (file.fd < 0)
        return failure(EEXIST);

    int number = 0;
    bool ok = true;
    if (keepMode && ::fchmod(file.fd, old.st_mode & 07777) != 0) {
        number = errno;
        ok = false;
    }
    ok = ok && writeAll(file.fd, data.constData(), data.size(), &number);
    // The data must be on the disk before the name points at it; a file system that can't sync
    // (EINVAL) is taken at its word.
    if (ok && sync != WriteSync::None && ::fsync(file.fd) != 0 && errno != EINVAL) {
        number = errno;
        ok = false;
    }
    // The lock stays with a second descriptor while the first one's close reports what it has to.
    Descriptor lock(ok ? ::dup(file.fd) : -1);
    if (ok && lock.fd < 0) {
        number = errno;
        ok = false;
    }
    const int closing = ::close(file.fd);
    file.fd = -1;
    if (closing != 0 && ok) {
        number = errno;
        ok = false;
    }
    if (ok && ::renameat(folder, temporary.constData(), folder, name.constData()) != 0) {
        number = errno;
        ok = false;
    }
    // The new name on the disk too. The file is in place by now: a failure here is reported, and the
    // file is left as it is, whole.
    if (ok && sync == WriteSync::FileAndFolder && ::fsync(folder) != 0 && errno != EINVAL) {
        number = errno;
        noteWriteFailure(number);
        return failure(number);
    }
    if (!ok) {
        ::unlinkat(folder, temporary.constData(), 0);
        noteWriteFailure(number);
        return failure(number);
    }
    if (removeStale)
        removeStaleTemporaries(folder, name);
    return std::nullopt;
}

bool report(const std::optional<WriteFailure>& failed, QString* error, int* errorNumber)
{
    if (errorNumber)
        *errorNumber = failed ? failed->number : 0;
    if (failed)
        fail(error, failed->text);
    return !failed;
}

} // namespace

bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error, int* errorNumber)
{
    if (path.isEmpty())
        return report(failure(EINVAL, QStringLiteral("no file name")), error, errorNumber);
    // A link to a regular file is written through: the file it leads to is replaced, the link stays.
    // A link that leads nowhere, or to anything but a regular file, is refused.
    const QByteArray local = QFile::encodeName(path);
    QString target = path;
    struct stat named {};
    if (::lstat(local.constData(), &named) == 0 && S_ISLNK(named.st_mode)) {
        char* resolved = ::realpath(local.constData(), nullptr);
        if (!resolved)
            return report(failure(errno, errno == ENOENT ? QStringLiteral("a symbolic link that leads to no file")
                                                         : systemText(errno)),
                          error, errorNumber);
        target = QFile::decodeName(resolved);
        std::free(resolved);
    }
    const QFileInfo targetInfo(target);
    const QString folder = targetInfo.absolutePath();
    if (!QDir().mkpath(folder))
        return report(failure(EIO, QStringLiteral("the folder %1 can't be made").arg(folder)), error, errorNumber);
    Descriptor dir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd < 0)
        return report(failure(errno), error, errorNumber);
    return report(writeIntoFolder(dir.fd, QFile::encodeName(targetInfo.fileName()), data, AtName::WriteThroughNothing,
                                  false),
                  error, errorNumber);
}

namespace {
// Opens the folder `parts` names below `root`, each folder on the way entered without following a
// link and made when missing; the descriptor answered is the caller's (-1 on a failure, reported).
int openFolderInside(const QString& root, const QStringList& parts, QString* error, int* errorNumber)
{
    Descriptor folder(::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd < 0) {
        report(failure(errno, QStringLiteral("%1: %2").arg(root, systemText(errno))), error, errorNumber);
        return -1;
    }
    QString walked;
    for (const QString& name : parts) {
        const QByteArray part = QFile::encodeName(name);
        walked = walked.isEmpty() ? name : walked + QLatin1Char('/') + name;
        int next = ::openat(folder.fd, part.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && ::mkdirat(folder.fd, part.constData(), 0777) == 0)
            next = ::openat(folder.fd, part.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            struct stat st {};
            const int why = errno;
            if (::fstatat(folder.fd, part.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                report(failure(ELOOP, QStringLiteral("%1 is a symbolic link, and files are written only "
                                                     "inside %2, never where a link leads")
                                          .arg(walked, root)),
                       error, errorNumber);
            else
                report(failure(why, QStringLiteral("%1: %2").arg(walked, why == ENOTDIR ? QStringLiteral("not a folder")
                                                                                   : systemText(why))),
                       error, errorNumber);
            return -1;
        }
        ::close(folder.fd);
        folder.fd = next;
    }
    const int fd = folder.fd;
    folder.fd = -1;
    return fd;
}

bool relativeInsideIsValid(const QString& root, const QString& relative, const QStringList& parts)
{
    return !root.isEmpty() && !parts.isEmpty() && !QDir::isAbsolutePath(relative) &&
           !parts.contains(QStringLiteral("..")) && !parts.contains(QStringLiteral("."));
}
} // namespace

bool writeFileInsideFolder(const QString& root, const QString& relative, const QByteArray& data, QString* error,
                           int* errorNumber, WriteSync sync)
{
    const QStringList parts = QDir::cleanPath(relative).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!relativeInsideIsValid(root, relative, parts))
        return report(failure(EINVAL, QStringLiteral("no file name inside %1").arg(root)), error, errorNumber);
    Descriptor folder(openFolderInside(root, parts.mid(0, parts.size() - 1), error, errorNumber));
    if (folder.fd < 0)
        return false;
    return report(writeIntoFolder(folder.fd, QFile::encodeName(parts.last()), data, AtName::ReplaceAnything, true, sync),
                  error, errorNumber);
}

bool makeFolderInsideFolder(const QString& root, const QString& relative, QString* error)
{
    const QStringList parts = QDir::cleanPath(relative).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!relativeInsideIsValid(root, relative, parts))
        return report(failure(EINVAL, QStringLiteral("no folder name inside %1").arg(root)), error, nullptr);
    Descriptor folder(openFolderInside(root, parts, error, nullptr));
    return folder.fd >= 0;
}

namespace {
std::atomic<int> sLastWriteFailure{0};
}

void noteWriteFailure(int error) { sLastWriteFailure.store(error); }

int takeLastWriteFailure() { return sLastWriteFailure.exchange(0); }

// ---- Injected failures ----

WriteFailureInjection::WriteFailureInjection(int error, qint64 allowedBytes)
{
    std::lock_guard guard(injection().lock);
    injection().armed = true;
    injection().error = error;
    injection().remaining = allowedBytes;
}

WriteFailureInjection::~WriteFailureInjection()
{
    std::lock_guard guard(injection().lock);
    injection().armed = false;
}

qint64 writeAllowance(qint64 length, int* error)
{
    Injection& state = injection();
    std::lock_guard guard(state.lock);
    if (!state.armed)
        return length;
    const qint64 allowed = std::min(length, std::max<qint64>(state.remaining, 0));
    state.remaining -= allowed;
    if (allowed < length && error)
        *error = state.error;
    return allowed;
}

} // namespace Platform
