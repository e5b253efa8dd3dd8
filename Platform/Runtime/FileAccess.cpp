#include "Runtime/FileAccess.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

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

// ---- Writing ----

bool isDiskFullError(int error) { return error == ENOSPC || error == EDQUOT; }

QString diskFullText() { return QStringLiteral("the disk is full (not enough free space)"); }

QString writeErrorText(int error) { return isDiskFullError(error) ? diskFullText() : systemText(error); }

bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error, int* errorNumber)
{
    const auto failWith = [&](int number, const QString& text) {
        if (errorNumber)
            *errorNumber = number;
        fail(error, text);
        return false;
    };
    if (path.isEmpty())
        return failWith(EINVAL, QStringLiteral("no file name"));
    // A link is written through: its target is what gets replaced.
    QFileInfo info(path);
    QString target = path;
    if (info.isSymLink()) {
        const QString resolved = info.symLinkTarget();
        if (!resolved.isEmpty())
            target = resolved;
    }
    const QFileInfo targetInfo(target);
    const QString folder = targetInfo.absolutePath();
    if (!QDir().mkpath(folder))
        return failWith(EIO, QStringLiteral("the folder %1 can't be made").arg(folder));

    struct stat old {};
    const bool replacing = ::stat(QFile::encodeName(target).constData(), &old) == 0;
    int fd = -1;
    QByteArray temporary;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = QFile::encodeName(QDir(folder).filePath(
            QStringLiteral(".%1.%2.tmp").arg(targetInfo.fileName()).arg(QRandomGenerator::global()->generate(), 8, 16,
                                                                        QLatin1Char('0'))));
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const int number = errno;
        return failWith(number, writeErrorText(number));
    }
    int number = 0;
    bool ok = true;
    if (replacing && ::fchmod(fd, old.st_mode & 07777) != 0) {
        number = errno;
        ok = false;
    }
    ok = ok && writeAll(fd, data.constData(), data.size(), &number);
    // The data must be on the disk before the name points at it; a file system that can't sync
    // (EINVAL) is taken at its word.
    if (ok && ::fsync(fd) != 0 && errno != EINVAL) {
        number = errno;
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        number = errno;
        ok = false;
    }
    if (ok && ::rename(temporary.constData(), QFile::encodeName(target).constData()) != 0) {
        number = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(temporary.constData());
        noteWriteFailure(number);
        return failWith(number, writeErrorText(number));
    }
    if (errorNumber)
        *errorNumber = 0;
    return true;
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
