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

bool openRegularFileForReading(QFile& file, QString* error)
{
    const QString path = file.fileName();
    if (path.isEmpty()) {
        fail(error, QStringLiteral("no file name"));
        return false;
    }
    // Non-blocking, so that a FIFO without a writer opens at once instead of waiting; the mode
    // is checked on what was opened, not on a name that could be swapped in between.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        fail(error, systemText(errno));
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        fail(error, QStringLiteral("not a regular file"));
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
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
