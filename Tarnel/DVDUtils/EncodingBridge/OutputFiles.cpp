#include "DVDUtils/EncodingBridge/OutputFiles.h"

#include "Pellador/ResourceFile.h"
#include "Runtime/Log.h"
#include "Runtime/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace EncodingBridge;

namespace {

constexpr uint32_t kAnER = 0x416E4552;  // 'AnER'
constexpr uint32_t kPuPa = 0x50755061;  // 'PuPa'

QByteArray local(const QString& path)
{
    return QFile::encodeName(path);
}

int16_t statusForErrno(int error)
{
    switch (error) {
    case ENOENT:
        return -43;
    case EACCES:
    case EPERM:
        return -54;
    case ENOSPC:
    case EDQUOT:
        return -34;
    case ENOMEM:
        return -108;
    case EEXIST:
        return -48;
    default:
        return -36; // I/O error
    }
}

// Writes all bytes or reports -34 for a short write.
int16_t writeAll(int fd, const void* bytes, int64_t length)
{
    const char* p = static_cast<const char*>(bytes);
    while (length > 0) {
        const ssize_t written = ::write(fd, p, size_t(length));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 && errno != ENOSPC && errno != EDQUOT ? statusForErrno(errno) : int16_t(-34);
        p += written;
        length -= written;
    }
    return 0;
}

} // namespace

COutputFile::COutputFile(const QString& path, uint32_t creator, uint32_t fileType, bool append, int64_t,
                         int64_t* positionOut, int16_t)
    : mCreator(creator), mFileType(fileType), mPath(path), mAppend(append), mPositionOut(positionOut)
{
    mValid = OpenOutputFile(0) == 0;
}

COutputFile::~COutputFile()
{
    if (mValid)
        CloseOutputFile();
}

int16_t COutputFile::Initialize(int64_t position)
{
    CloseOutputFile();
    const int16_t status = OpenOutputFile(position);
    mValid = status == 0;
    return status;
}

int16_t COutputFile::OpenOutputFile(int64_t)
{
    if (!mAppend) {
        if (int16_t status = DeleteOldCreateNewFile(mPath, mCreator, mFileType); status != 0)
            return status;
    }
    mFd = Platform::openRegularFile(local(mPath), O_RDWR);
    if (mFd < 0)
        return statusForErrno(errno);
    if (mAppend && ::lseek(mFd, 0, SEEK_END) < 0)
        return statusForErrno(errno);
    return 0;
}

int16_t COutputFile::WriteToOutputFile(const void* bytes, int64_t length)
{
    if (mFd < 0)
        return -51; // no open file
    if (int16_t status = writeAll(mFd, bytes, length); status != 0)
        return status;
    if (mPositionOut) {
        const off_t position = ::lseek(mFd, 0, SEEK_CUR);
        if (position < 0)
            return statusForErrno(errno);
        *mPositionOut = position;
    }
    return 0;
}

void COutputFile::CloseOutputFile()
{
    if (mFd >= 0) {
        ::fsync(mFd);
        ::close(mFd);
        mFd = -1;
    }
}

mode_t SourceLimitedFileMode(const QString& source)
{
    struct stat st {};
    if (source.isEmpty() || ::stat(local(source).constData(), &st) != 0)
        return 0600;
    return mode_t(0600 | (st.st_mode & 0066));
}

SourceLimitedUmask::SourceLimitedUmask(const QString& source)
{
    mOld = ::umask(0077);
    ::umask(mOld | (0066 & ~SourceLimitedFileMode(source)));
}

SourceLimitedUmask::~SourceLimitedUmask()
{
    ::umask(mOld);
}

int16_t DeleteOldCreateNewFile(const QString& path, uint32_t creator, uint32_t fileType, mode_t mode)
{
    const QByteArray name = local(path);
    // Only a regular file (or a link, which goes as a name: what it leads to is left alone) makes way
    // for the new one: a device, FIFO or socket under the name is never removed or written, a folder
    // never emptied.
    struct stat old {};
    if (::lstat(name.constData(), &old) == 0 && !S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) {
        Platform::systemLog(QStringLiteral("%1 is %2: nothing is written over it")
                                .arg(path, S_ISDIR(old.st_mode) ? QStringLiteral("a folder")
                                                                : QStringLiteral("not a regular file (a device, FIFO or socket)")));
        return -50;
    }
    const bool wasRegular = S_ISREG(old.st_mode) && old.st_nlink > 0;
    if (::unlink(name.constData()) != 0 && errno != ENOENT)
        return statusForErrno(errno);
    ::unlink(local(QAVVimoResourceSidePath(path)).constData());
    // Plain data files, never executable: read and write for whoever the mode and the umask allow, and
    // no one the replaced file kept out.
    mode_t permissions = mode & 0666;
    if (wasRegular)
        permissions &= mode_t(0600 | (old.st_mode & 0066));
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, permissions | 0600);
    if (fd < 0)
        return statusForErrno(errno);
    ::close(fd);
    // The new file is empty and its type alone is recorded: not waited for on the disk. What the file
    // is made for records its finished state with a durable write, which takes this one along.
    return QAVVimoSetFileTypeAndCreator(path, fileType, creator, Platform::WriteSync::None) == 0 ? int16_t(0)
                                                                                                 : int16_t(-36);
}

namespace {

// The item's path once its folder is known to exist.
int16_t itemOfURL(const QUrl& url, QString* path)
{
    if (url.isEmpty())
        return -50;
    if (!url.isLocalFile())
        return -108;
    const QFileInfo info(url.toLocalFile());
    if (info.fileName().isEmpty())
        return -108;
    if (!QFileInfo(info.absolutePath()).isDir())
        return -43;
    *path = info.absoluteFilePath();
    return 0;
}

} // namespace

int16_t FURLCreateFileWithCFURL(const QUrl& url, uint32_t fileType, uint32_t creator, QString* ref)
{
    QString path;
    if (const int16_t status = itemOfURL(url, &path))
        return status;
    const int fd = ::open(local(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return statusForErrno(errno);
    ::close(fd);
    if ((fileType || creator) && QAVVimoSetFileTypeAndCreator(path, fileType, creator) != 0)
        return -36;
    if (ref)
        *ref = path;
    return 0;
}

int16_t FURLCreateDirectoryWithCFURL(const QUrl& url, QString* ref)
{
    QString path;
    if (const int16_t status = itemOfURL(url, &path))
        return status;
    if (::mkdir(local(path).constData(), 0777) != 0)
        return statusForErrno(errno);
    if (ref)
        *ref = path;
    return 0;
}

int16_t FURLMakeFSRefWithCFURL(const QUrl& url, QString* ref)
{
    QString path;
    if (const int16_t status = itemOfURL(url, &path))
        return status;
    struct stat item {};
    if (::lstat(local(path).constData(), &item) != 0)
        return statusForErrno(errno);
    if (ref)
        *ref = path;
    return 0;
}

int16_t SetNewDataForkSize(const QString& path, int64_t size)
{
    if (size < 0)
        return -50;
    return ::truncate(local(path).constData(), off_t(size)) == 0 ? int16_t(0) : statusForErrno(errno);
}

int16_t WriteEndOfSequence(const QString& path)
{
    const int fd = Platform::openRegularFile(local(path), O_WRONLY | O_APPEND);
    if (fd < 0)
        return statusForErrno(errno);
    static const uint8_t code[4] = {0x00, 0x00, 0x01, 0xB7};
    int16_t status = writeAll(fd, code, 4);
    if (::close(fd) != 0 && status == 0)
        status = statusForErrno(errno);
    return status;
}

int16_t FindLastSequenceEndInMPEGStream(const QString& path, int64_t* endPosition, bool* found, int64_t end,
                                        int64_t* distance)
{
    const int fd = Platform::openRegularFile(local(path), O_RDONLY);
    if (fd < 0)
        return statusForErrno(errno);
    struct stat info {};
    ::fstat(fd, &info);
    const int64_t size = info.st_size;
    const int64_t e = end ? end : size;
    int64_t position = e;
    int64_t gap = end ? e - size : 0;
    bool hit = false;
    int16_t status = 0;
    if (size > 0) {
        // Scan backwards in blocks for the last 0xB7 byte; only that byte is examined.
        uint8_t buffer[4096];
        int64_t cursor = std::min(e, size);
        int64_t at = -1;
        while (cursor > 0 && at < 0) {
            const int64_t from = std::max<int64_t>(0, cursor - int64_t(sizeof buffer));
            const ssize_t got = ::pread(fd, buffer, size_t(cursor - from), from);
            if (got != ssize_t(cursor - from)) {
                status = -36;
                break;
            }
            for (int64_t i = got - 1; i >= 0; --i)
                if (buffer[i] == 0xB7) {
                    at = from + i;
                    break;
                }
            cursor = from;
        }
        if (status == 0 && at >= 3) {
            uint8_t code[4];
            if (::pread(fd, code, 4, at - 3) == 4 && code[0] == 0 && code[1] == 0 && code[2] == 1) {
                hit = true;
                position = at - 3;
                gap = position - size;
            }
        }
    }
    ::close(fd);
    if (endPosition)
        *endPosition = position;
    if (found)
        *found = hit;
    if (distance)
        *distance = gap;
    return status;
}

int16_t CutOffZerosAfterEndSequence(const QString& path, int64_t end)
{
    int64_t position = 0, distance = 0;
    bool found = false;
    if (int16_t status = FindLastSequenceEndInMPEGStream(path, &position, &found, end, &distance); status != 0)
        return status;
    if (!found || distance >= -4)
        return 0;
    return SetNewDataForkSize(path, position + 4);
}

int16_t GetFreeDiscSpace(const QString& path, uint64_t* freeBytes)
{
    if (freeBytes)
        *freeBytes = 0;
    // The volume of the file, or of its folder when the file is not there yet: nothing is created.
    const QFileInfo info(path);
    const QString where = info.exists() ? path : info.absolutePath();
    struct statvfs volume {};
    if (::statvfs(local(where).constData(), &volume) != 0)
        return statusForErrno(errno);
    if (freeBytes)
        *freeBytes = uint64_t(volume.f_bavail) * uint64_t(volume.f_frsize);
    return 0;
}

bool MovieHasSound(QAVVimoMovie movie)
{
    for (int32_t i = 1; i <= QAVVimoGetMovieTrackCount(movie); ++i) {
        QAVVimoTrack track = QAVVimoGetMovieIndTrack(movie, i);
        if (QAVVimoGetTrackEnabled(movie, track) && QAVVimoGetMediaHandlerType(track) == Platform::fourCC("soun"))
            return true;
    }
    return false;
}

bool MovieHasVideo(QAVVimoMovie movie)
{
    for (int32_t i = 1; i <= QAVVimoGetMovieTrackCount(movie); ++i) {
        QAVVimoTrack track = QAVVimoGetMovieIndTrack(movie, i);
        const uint32_t type = QAVVimoGetMediaHandlerType(track);
        if (QAVVimoGetTrackEnabled(movie, track) &&
            (type == Platform::fourCC("vide") || type == Platform::fourCC("m1v ") || type == Platform::fourCC("m2v ") ||
             type == Platform::fourCC("flsh")))
            return true;
    }
    return false;
}

uint64_t GetMaxMPEG2FileSize(QAVVimoMovie movie, int64_t duration, int64_t bitRate)
{
    if (!movie || !MovieHasVideo(movie) || duration <= 0)
        return 0;
    const uint64_t bits = uint64_t(duration * bitRate) / uint64_t(QAVVimoGetMovieTimeScale(movie));
    return bits < 8 ? 1 : bits / 8;
}

uint64_t GetAIFFFileSize(QAVVimoMovie movie, int64_t duration)
{
    if (!movie || !MovieHasSound(movie) || duration <= 0)
        return 0;
    const uint64_t bytes = uint64_t(duration) * 192000u / uint64_t(QAVVimoGetMovieTimeScale(movie));
    return bytes ? bytes : 1;
}

int16_t MyMovieProgressProc(QAVVimoMovie, int16_t, int16_t, int32_t, intptr_t)
{
    return 0;
}

bool MovieIsDV(QAVVimoMovie movie)
{
    for (int32_t i = 1; i <= QAVVimoGetMovieTrackCount(movie); ++i) {
        QAVVimoTrack track = QAVVimoGetMovieIndTrack(movie, i);
        if (QAVVimoGetMediaHandlerType(track) != Platform::fourCC("vide"))
            continue;
        uint32_t format = 0;
        if (QAVVimoGetMediaSampleDescription(QAVVimoGetTrackMedia(track), &format, nullptr) != 0)
            continue;
        if (format == Platform::fourCC("dvc ") || format == Platform::fourCC("dvcp") ||
            format == Platform::fourCC("dvpn") || format == Platform::fourCC("dvpp"))
            return true;
    }
    return false;
}

bool IsMovieRendered(QAVVimoMovie movie)
{
    // Every track of a movie here refers to its media in the movie's own file, the way an alias does,
    // and movies carry no effect-render tracks: so an enabled visual track is all it takes.
    return MovieHasVideo(movie);
}

QAVVimoMovie MakeMovieCopy(QAVVimoMovie movie, int64_t start, int64_t duration)
{
    if (!movie)
        return nullptr;
    const int64_t whole = QAVVimoGetMovieDuration(movie);
    if (duration >= 1 && (start > 0 || start + duration < whole)) {
        // Movies are whole files here: a part of one cannot be cut out as a movie of its own.
        Platform::systemLog(QStringLiteral("%1: no copy of the span %2 + %3 (movie units); only whole copies are made")
                          .arg(QAVVimoGetMoviePath(movie))
                          .arg(start)
                          .arg(duration));
        return nullptr;
    }
    return QAVVimoCopyMovie(movie);
}

int16_t DisableMarkerTracks(QAVVimoMovie movie)
{
    for (int32_t i = 1; i <= QAVVimoGetMovieTrackCount(movie); ++i) {
        QAVVimoTrack track = QAVVimoGetMovieIndTrack(movie, i);
        if (QAVVimoGetMediaHandlerType(track) == Platform::fourCC("text"))
            QAVVimoSetTrackEnabled(movie, track, false);
    }
    return 0;
}

CAIFFExportToFile::CAIFFExportToFile(QAVVimoMovie movie, const QString& target, bool replaceExtension)
    : mMovie(movie), mTarget(target), mReplaceExtension(replaceExtension)
{
    mPrepareStatus = PrepareOutputFile();
}

int16_t CAIFFExportToFile::PrepareOutputFile()
{
    if (!mMovie)
        return -2048;
    if (!MovieHasSound(mMovie))
        return -2055;
    const QByteArray target = local(mTarget);
    // The target is made when missing, so that its folder is known to exist; with the extension
    // replaced it only names the output and goes again at the end.
    bool madeTarget = false;
    if (!QFileInfo::exists(mTarget)) {
        const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0)
            return errno == ENOENT || errno == ENOTDIR ? int16_t(-43) : errno == EACCES ? int16_t(-54) : int16_t(-36);
        ::close(fd);
        madeTarget = true;
    }
    mOutput = mTarget;
    bool madeOutput = madeTarget;
    if (mReplaceExtension) {
        const QFileInfo info(mTarget);
        mOutput = info.dir().filePath(info.completeBaseName() + QStringLiteral(".aif"));
        madeOutput = !QFileInfo::exists(mOutput);
    }
    const int16_t status = DeleteOldCreateNewFile(mOutput, kCreatorZIDO, kTypeAIFF);
    if (status != 0 && madeOutput)
        ::unlink(local(mOutput).constData());
    if (madeTarget && mOutput != mTarget)
        ::unlink(target.constData());
    return status;
}

QAVVimoMovieExporter CAIFFExportToFile::OpenExportComp()
{
    return QAVVimoOpenMovieExporter(kTypeAIFF, Platform::fourCC("soun"));
}

int16_t CAIFFExportToFile::Convert(int64_t start, int64_t duration, bool flag, const MovieProgressProc& progress)
{
    if (mPrepareStatus != 0)
        return mPrepareStatus;
    if (!mMovie)
        return -2010;
    QAVVimoMovie movie = mMovie;
    QAVVimoSetMoviePlayHints(movie, kQAVVimoHintHighQuality, kQAVVimoHintHighQuality);
    QAVVimoMovieExporter exporter = OpenExportComp();
    if (!exporter)
        return -2071;
    int16_t status = QAVVimoMovieExporterSetSoundDescription(exporter, Platform::fourCC("twos"), 2, 16, 48000);
    if (status == 0) {
        bool valid = false;
        status = QAVVimoMovieExporterValidate(exporter, movie, &valid);
        if (status == 0 && !valid)
            status = -2010;
    }
    if (status == 0) {
        const MovieProgressProc proc = progress ? progress : MovieProgressProc(MyMovieProgressProc);
        status = QAVVimoConvertMovieToFile(movie, start, duration, mOutput, kTypeAIFF, kCreatorZIDO,
                                           flag ? 0u : kConvertFlag, exporter,
                                           [&](int32_t fraction) { return proc(movie, 1, 0, fraction, 0); });
    }
    QAVVimoCloseMovieExporter(exporter);
    if (status != 0) {
        ::unlink(local(mOutput).constData());
        ::unlink(local(QAVVimoResourceSidePath(mOutput)).constData());
    }
    return status;
}

int16_t MPEGVimo2AIFF(QString& outPath, QAVVimoMovie movie, int64_t start, int64_t duration, bool appendAifExtension,
                      const MovieProgressProc& progress, bool exporterFlag)
{
    // The export decodes and converts the sound in buffers of its own: when not even 1 MB can be had,
    // it is refused before a file is touched rather than failing part-way.
    {
        char* probe = new (std::nothrow) char[1048576];
        if (!probe)
            return -108;
        delete[] probe;
    }
    uint64_t freeBytes = 0;
    if (int16_t status = GetFreeDiscSpace(outPath, &freeBytes); status != 0)
        return status;
    if (GetAIFFFileSize(movie, duration) > freeBytes)
        return -34;
    CAIFFExportToFile exporter(movie, outPath, appendAifExtension);
    const int16_t status = exporter.Convert(start, duration, exporterFlag, progress);
    if (status == 0)
        outPath = exporter.GetSpec();
    return status;
}

QByteArray CAiffFileWrapper::sourceRecord(const QString& inPath)
{
    struct statx info {};
    if (::statx(AT_FDCWD, local(inPath).constData(), 0, STATX_BTIME | STATX_MTIME | STATX_SIZE, &info) != 0)
        return QByteArray();
    // Dates as the platform's: seconds since 1904 (48 bits) and a 16-bit fraction; host byte order.
    constexpr int64_t k1904 = 2082844800;
    QByteArray record(28, '\0');
    char* p = record.data();
    auto put = [&p](const void* value, size_t size) {
        std::memcpy(p, value, size);
        p += size;
    };
    const uint32_t magic = kPuPa;
    put(&magic, 4);
    for (const statx_timestamp& stamp : {(info.stx_mask & STATX_BTIME) ? info.stx_btime : statx_timestamp{}, info.stx_mtime}) {
        const int64_t seconds = stamp.tv_sec ? stamp.tv_sec + k1904 : 0;
        const uint16_t high = uint16_t(uint64_t(seconds) >> 32);
        const uint32_t low = uint32_t(seconds);
        const uint16_t fraction = uint16_t(uint64_t(stamp.tv_nsec) * 65536u / 1000000000u);
        put(&high, 2);
        put(&low, 4);
        put(&fraction, 2);
    }
    const int64_t size = int64_t(info.stx_size);
    put(&size, 8);
    return record;
}

bool CAiffFileWrapper::movieNeedsEncoding(const QString& inPath, const QString& outPath)
{
    if (inPath.isEmpty() || outPath.isEmpty())
        return true;
    const QByteArray source = sourceRecord(inPath);
    if (source.isEmpty() || !QFileInfo::exists(outPath))
        return true;
    QAVVimoLockGlobalMutex();
    QByteArray stamp;
    const int16_t status = QAVVimoGet1Resource(outPath, kAnER, &stamp);
    QAVVimoUnlockGlobalMutex();
    return status != 0 || stamp != source;
}

int16_t CAiffFileWrapper::encodeAiff(const MovieProgressProc& progress)
{
    if (!QFileInfo::exists(mInPath)) {
        Platform::systemLog(QStringLiteral("%1: the sound source is missing").arg(mInPath));
        return -43;
    }
    if (Platform::isSameFile(mInPath, mOutPath) || Platform::isSameFile(mInPath, QAVVimoResourceSidePath(mOutPath))) {
        Platform::systemLog(QStringLiteral("%1: the sound would be written over the movie itself; refused").arg(mInPath));
        return -54;
    }
    if (QFileInfo::exists(mOutPath) && !movieNeedsEncoding(mInPath, mOutPath))
        return 0;
    // The copy of the sound is no more readable than the movie or sound file it comes from.
    if (int16_t status = DeleteOldCreateNewFile(mOutPath, kCreatorZIDO, kTypeAIFF, SourceLimitedFileMode(mInPath));
        status != 0)
        return status;
    // Only the sound is taken from the movie: its video's frames need not be decoded to describe it.
    QAVVimoMovie movie = nullptr;
    int16_t status = QAVVimoNewMovieFromFileForSound(mInPath, &movie);
    if (status == 0) {
        QString output = mOutPath;
        status = MPEGVimo2AIFF(output, movie, 0, QAVVimoGetMovieDuration(movie), false, progress, false);
        QAVVimoDisposeMovie(movie);
    }
    if (status == 0) {
        const QByteArray record = sourceRecord(mInPath);
        QAVVimoLockGlobalMutex();
        status = record.isEmpty() ? int16_t(-43) : QAVVimoAddResource(mOutPath, kAnER, record, kCreatorZIDO, kTypeAIFF);
        QAVVimoUnlockGlobalMutex();
    } else {
        Platform::systemLog(QStringLiteral("%1: sound export to %2 failed (status %3)").arg(mInPath, mOutPath).arg(status));
        // Leave nothing half made behind.
        ::unlink(local(mOutPath).constData());
        ::unlink(local(QAVVimoResourceSidePath(mOutPath)).constData());
    }
    return status;
}
