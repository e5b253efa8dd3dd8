#include "Support/LFile.h"

#include "Support/LException.h"
#include "Runtime/FileAccess.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

extern const char kFinderInfoAttribute[];

namespace {

int32_t ErrorFromErrno(int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return kFileNotFoundErr;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return kDiskFullErr;
    case EISDIR:
        return kNotAFileErr;
    case EINVAL:
        return kParamErr;
    default:
        return kIOErr;
    }
}

bool PathExists(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

// Splits a location into parent folder and last component; false when it has no parent or no name.
bool SplitURL(const std::string& url, std::string& parent, std::string& name)
{
    std::string path = url;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return false;
    parent = slash == 0 ? std::string("/") : path.substr(0, slash);
    name = path.substr(slash + 1);
    return !name.empty();
}

} // namespace

// ---- LRefFile ----

LRefFile::LRefFile() = default;

LRefFile::LRefFile(const FSRef& ref) : mURL(ref.path) {}

LRefFile::~LRefFile()
{
    try {
        CloseDataFork();
    } catch (const LException&) {
    }
    try {
        CloseResourceFork();
    } catch (const LException&) {
    }
}

void LRefFile::SetReference(const FSRef& ref)
{
    CloseDataFork();
    CloseResourceFork();
    mURL = ref.path;
}

void LRefFile::SetReference(const std::string& url)
{
    CloseDataFork();
    CloseResourceFork();
    mURL = url;
}

bool LRefFile::ReferenceExists() const { return PathExists(mURL); }

bool LRefFile::EqualFileRef(const FSRef& a, const FSRef& b)
{
    struct stat sa, sb;
    if (::stat(a.path.c_str(), &sa) != 0 || ::stat(b.path.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void LRefFile::CreateNewDataFile(uint32_t catalogInfoBitmap, const FSCatalogInfo* info)
{
    FSRef ref;
    int32_t err = CreateFileUsingCFURL(ref, mURL, catalogInfoBitmap, info);
    if (err != 0)
        throw LException(err);
}

int16_t LRefFile::OpenDataFork(int16_t permission)
{
    if (!PathExists(mURL))
        throw LException(kFileNotFoundErr);
    int flags = permission == fsRdPerm ? O_RDONLY : permission == fsWrPerm ? O_WRONLY : O_RDWR;
    CloseDataFork();
    int fd = Platform::openRegularFile(QByteArray(mURL.c_str()), flags);
    if (fd < 0) {
        mDataForkRefNum = -1;
        throw LException(ErrorFromErrno(errno));
    }
    mDataForkRefNum = fd;
    if (permission == fsWrPerm || permission == fsRdWrPerm) {
        if (::ftruncate(fd, 0) != 0)
            throw LException(ErrorFromErrno(errno));
    }
    return int16_t(fd);
}

int16_t LRefFile::OpenResourceFork(int16_t permission)
{
    if (!PathExists(mURL))
        throw LException(kFileNotFoundErr);
    // No resource forks here: the fork is always there and always empty.
    mResourceForkRefNum = kEmptyForkRefNum;
    return int16_t(kEmptyForkRefNum);
}

void LRefFile::CloseFork(int& fork)
{
    if (fork == -1)
        return;
    int fd = fork;
    fork = -1;
    if (fd >= 0 && ::close(fd) != 0)
        throw LException(kIOErr);
}

void LRefFile::CloseDataFork() { CloseFork(mDataForkRefNum); }

void LRefFile::CloseResourceFork() { CloseFork(mResourceForkRefNum); }

// ---- LRealFile ----

void LRealFile::ThrowOut()
{
    CloseResourceFork();
    CloseDataFork();
    if (!PathExists(mURL))
        throw LException(kFileNotFoundErr);
    struct stat st;
    ::stat(mURL.c_str(), &st);
    int r = S_ISDIR(st.st_mode) ? ::rmdir(mURL.c_str()) : ::unlink(mURL.c_str());
    if (r != 0)
        throw LException(ErrorFromErrno(errno));
}

void LRealFile::SetDataLength(int64_t length)
{
    if (mDataForkRefNum == kEmptyForkRefNum)
        throw LException(kIOErr);
    if (mDataForkRefNum < 0)
        throw LException(kParamErr);
    if (::ftruncate(mDataForkRefNum, off_t(length)) != 0)
        throw LException(ErrorFromErrno(errno));
}

int64_t LRealFile::GetDataLength()
{
    if (mDataForkRefNum == kEmptyForkRefNum)
        return 0;
    struct stat st;
    if (mDataForkRefNum < 0 || ::fstat(mDataForkRefNum, &st) != 0)
        throw LException(kParamErr);
    return int64_t(st.st_size);
}

void LRealFile::SetDataMark(int64_t offset, uint16_t mode)
{
    if (mDataForkRefNum == kEmptyForkRefNum) {
        if (offset != 0)
            throw LException(kEOFErr);
        return;
    }
    if (mDataForkRefNum < 0)
        throw LException(kParamErr);
    int whence = mode == fsFromLEOF ? SEEK_END : (mode == fsFromMark || mode == fsAtMark) ? SEEK_CUR : SEEK_SET;
    if (::lseek(mDataForkRefNum, off_t(offset), whence) < 0)
        throw LException(ErrorFromErrno(errno));
}

int64_t LRealFile::GetDataMark()
{
    if (mDataForkRefNum == kEmptyForkRefNum)
        return 0;
    off_t pos = mDataForkRefNum < 0 ? -1 : ::lseek(mDataForkRefNum, 0, SEEK_CUR);
    if (pos < 0)
        throw LException(kParamErr);
    return int64_t(pos);
}

int32_t LRealFile::ReadSomeDataOSErr(void* buffer, uint32_t& count)
{
    uint32_t wanted = count;
    count = 0;
    if (mDataForkRefNum == kEmptyForkRefNum)
        return wanted ? kEOFErr : 0;
    if (mDataForkRefNum < 0)
        return kParamErr;
    auto* out = static_cast<uint8_t*>(buffer);
    while (count < wanted) {
        ssize_t n = ::read(mDataForkRefNum, out + count, wanted - count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return ErrorFromErrno(errno);
        }
        if (n == 0)
            return kEOFErr;
        count += uint32_t(n);
    }
    return 0;
}

void LRealFile::ReadSomeData(void* buffer, uint32_t& count)
{
    int32_t err = ReadSomeDataOSErr(buffer, count);
    if (err != 0)
        throw LException(err);
}

int32_t LRealFile::WriteSomeDataOSErr(const void* buffer, uint32_t count)
{
    if (mDataForkRefNum == kEmptyForkRefNum)
        return kIOErr;
    if (mDataForkRefNum < 0)
        return kParamErr;
    auto* in = static_cast<const uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        ssize_t n = ::write(mDataForkRefNum, in + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return ErrorFromErrno(errno);
        }
        done += uint32_t(n);
    }
    return 0;
}

void LRealFile::WriteSomeData(const void* buffer, uint32_t count)
{
    int32_t err = WriteSomeDataOSErr(buffer, count);
    if (err != 0)
        throw LException(err);
}

void LRealFile::Flush()
{
    if (mDataForkRefNum >= 0 && ::fsync(mDataForkRefNum) != 0 && errno != EINVAL)
        throw LException(ErrorFromErrno(errno));
}

void LRealFile::FSChangeCreatorType(uint32_t creator, uint32_t type)
{
    struct stat st;
    if (::stat(mURL.c_str(), &st) != 0)
        throw LException(kFileNotFoundErr);
    if (S_ISDIR(st.st_mode))
        throw LException(kNotAFileErr);
    uint8_t info[32] = {};
    ::getxattr(mURL.c_str(), kFinderInfoAttribute, info, sizeof info);
    auto put = [&](int at, uint32_t v) {
        info[at] = uint8_t(v >> 24);
        info[at + 1] = uint8_t(v >> 16);
        info[at + 2] = uint8_t(v >> 8);
        info[at + 3] = uint8_t(v);
    };
    if (type != 0)
        put(0, type);
    if (creator != 0)
        put(4, creator);
    if (::setxattr(mURL.c_str(), kFinderInfoAttribute, info, sizeof info, 0) != 0)
        throw LException(ErrorFromErrno(errno));
}

// ---- LResourceFile ----

int16_t LResourceFile::OpenDataFork(int16_t) { throw LException(-1); }

void LResourceFile::CloseDataFork() {}

int16_t LResourceFile::OpenResourceFork(int16_t permission)
{
    int16_t ref = LRefFile::OpenResourceFork(permission);
    mDataForkRefNum = mResourceForkRefNum;
    mResourceForkRefNum = -1;
    return ref;
}

void LResourceFile::CloseResourceFork() { CloseFork(mDataForkRefNum); }

// ---- creation ----

int32_t CreateFileUsingCFURL(FSRef& ref, const std::string& url, uint32_t, const FSCatalogInfo*)
{
    std::string parent, name;
    if (!SplitURL(url, parent, name) || !PathExists(parent))
        return kURLUnresolvedErr;
    std::string path = parent == "/" ? "/" + name : parent + "/" + name;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno == EEXIST ? int32_t(-48) /* duplicate name */ : ErrorFromErrno(errno);
    ::close(fd);
    ref.path = path;
    return 0;
}
