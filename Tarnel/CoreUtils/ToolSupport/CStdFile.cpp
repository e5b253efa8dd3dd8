#include "CoreUtils/ToolSupport/CStdFile.h"

#include "CoreUtils/ToolSupport/QAVFileManager.h"
#include "Runtime/FileAccess.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Data files are never executable; the process's umask narrows this further.
constexpr uint16_t kCreateMode = 0666;

// A file whose inode is shared with other names (a hard link, as a staged build keeps the
// previous build's files) is not truncated in place: its name is unlinked first, so that the
// other names keep their content and the write makes a new file.
void unshareBeforeTruncate(const char* path)
{
    struct stat info {};
    if (::lstat(path, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink > 1)
        ::unlink(path);
}

} // namespace

CStdFile::CStdFile() = default;

CStdFile::CStdFile(const char* path, uint8_t openMode)
{
    Open(path, openMode);
}

CStdFile::~CStdFile()
{
    if (m_Handle >= 0)
        Close();
}

int32_t CStdFile::GetLastError() { return m_LastError; }

void CStdFile::SetLastError(long error) { m_LastError = int32_t(error); }

int32_t CStdFile::Open(const char* path, uint8_t openMode)
{
    if (!path) {
        m_Path.clear();
        return kNoPath;
    }
    std::string newPath(path); // path may point into m_Path
    m_Writable = openMode != 0;
    m_Path = newPath;
    if (m_Handle >= 0)
        Close();
    int flags = O_RDONLY;
    if (openMode == kModeReadWrite)
        flags = O_RDWR | O_CREAT;
    else if (openMode != kModeRead)
        flags = O_RDWR | O_CREAT | O_TRUNC;
    if (flags & O_TRUNC)
        unshareBeforeTruncate(m_Path.c_str());
    m_Handle = QAVFM_open(m_Path.c_str(), flags, kCreateMode);
    SetLastError(m_Handle == -1 ? kOpenError : kNoError);
    return m_LastError;
}

int32_t CStdFile::Close()
{
    if (m_Handle < 0)
        return -1;
    int handle = m_Handle;
    m_Handle = -1; // the table has let go of the handle either way
    if (QAVFM_close(handle) != 0) {
        SetLastError(kNotOpen);
        return kNotOpen;
    }
    return kNoError;
}

int32_t CStdFile::Read(void* buffer, uint32_t count, uint32_t* outCount)
{
    if (m_Handle < 0)
        return kNotOpen;
    ssize_t n = QAVFM_read(m_Handle, buffer, count);
    if (n == -1) {
        if (outCount)
            *outCount = 0;
        SetLastError(kReadError);
        return kReadError;
    }
    if (outCount)
        *outCount = uint32_t(n);
    return kNoError;
}

int32_t CStdFile::Write(const void* data, uint32_t count, uint32_t* outCount)
{
    if (m_Handle < 0)
        return kNotOpen;
    errno = 0;
    ssize_t n = QAVFM_write(m_Handle, data, count);
    if (outCount)
        *outCount = n > 0 ? uint32_t(n) : 0;
    if (n == -1 || uint64_t(n) < count) {
        Platform::noteWriteFailure(errno != 0 ? errno : ENOSPC);
        SetLastError(kWriteError);
        return kWriteError;
    }
    return kNoError;
}

void CStdFile::StartWriteBack(uint64_t position, uint64_t length)
{
    if (m_Handle >= 0 && position <= uint64_t(INT64_MAX) && length <= uint64_t(INT64_MAX))
        QAVFM_startWriteBack(m_Handle, int64_t(position), int64_t(length));
}

int32_t CStdFile::Seek(uint64_t position)
{
    if (m_Handle < 0)
        return kNotOpen;
    if (position > uint64_t(INT64_MAX) || QAVFM_lseek(m_Handle, int64_t(position), SEEK_SET) < 0) {
        SetLastError(kPositionError);
        return kPositionError;
    }
    return kNoError;
}

int32_t CStdFile::GetPos(uint64_t* outPosition)
{
    if (m_Handle < 0)
        return kNotOpen;
    int64_t position = QAVFM_lseek(m_Handle, 0, SEEK_CUR);
    if (position < 0) {
        SetLastError(kPositionError);
        return kPositionError;
    }
    if (outPosition)
        *outPosition = uint64_t(position);
    return kNoError;
}

uint64_t CStdFile::GetPos()
{
    uint64_t position = 0;
    return GetPos(&position) == kNoError ? position : 0;
}

int32_t CStdFile::Advance(uint32_t count)
{
    if (m_Handle < 0)
        return kNotOpen;
    if (QAVFM_lseek(m_Handle, int64_t(count), SEEK_CUR) < 0) {
        SetLastError(kPositionError);
        return kPositionError;
    }
    return kNoError;
}

int32_t CStdFile::Size(uint64_t* outSize)
{
    if (m_Handle < 0)
        return kNotOpen;
    int64_t here = QAVFM_lseek(m_Handle, 0, SEEK_CUR);
    int64_t end = here < 0 ? -1 : QAVFM_lseek(m_Handle, 0, SEEK_END);
    int64_t back = end < 0 ? -1 : QAVFM_lseek(m_Handle, here, SEEK_SET);
    if (back < 0) {
        SetLastError(kPositionError);
        return kPositionError;
    }
    if (outSize)
        *outSize = uint64_t(end);
    return kNoError;
}

uint64_t CStdFile::Size()
{
    uint64_t size = 0;
    return Size(&size) == kNoError ? size : 0;
}

int32_t CStdFile::ReopenAsReadOnly()
{
    if (m_Handle < 0)
        return kNotOpen;
    if (!m_Writable)
        return kNoError;
    Close();
    std::string path = m_Path;
    return Open(path.c_str(), kModeRead);
}

int32_t CStdFile::ReopenAsReadWrite()
{
    if (m_Handle < 0)
        return kNotOpen;
    if (m_Writable)
        return kNoError;
    Close();
    std::string path = m_Path;
    return Open(path.c_str(), kModeReadWrite);
}

int32_t CStdFile::FileExists(const char* path)
{
    if (!path)
        return 0;
    int handle = QAVFM_open(path, O_RDONLY, 0);
    if (handle == -1)
        return 0;
    QAVFM_close(handle);
    return 1;
}

int32_t CStdFile::DirExists(const char* path)
{
    return (path && ::access(path, R_OK) == 0) ? 1 : 0;
}

int32_t CStdFile::FileInUse(const char* path)
{
    if (!path)
        return 1;
    int handle = QAVFM_open(path, O_RDONLY, 0);
    if (handle == -1)
        return 1;
    QAVFM_close(handle);
    return 0;
}

int32_t CStdFile::FileDelete(const char* path)
{
    if (!FileExists(path))
        return kNoPath;
    return QAVFM_remove(path) == 0 ? kNoError : kDeleteFailed;
}

int32_t CStdFile::DeleteFolder(const char* path, uint8_t)
{
    if (!path)
        return kFolderError;
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return kFolderError;
    ::close(fd);
    std::error_code error;
    std::filesystem::remove_all(path, error); // does not follow links out of the folder
    return error ? kFolderError : kNoError;
}

uint64_t CStdFile::GetDiskFree(const char* path)
{
    if (!path || !*path)
        return 0;
    struct statvfs info;
    if (::statvfs(path, &info) == 0)
        return uint64_t(info.f_bavail) * uint64_t(info.f_frsize);
    if (errno != ENOENT && errno != ENOTDIR)
        return 0;
    // A folder a build is about to make does not exist yet: the space it will have is the space of
    // the file system of its nearest existing ancestor (asking the missing folder itself fails, and a
    // failure must not read as a full disk).
    std::filesystem::path folder = std::filesystem::path(path).lexically_normal();
    if (folder.is_relative()) {
        std::error_code error;
        folder = std::filesystem::absolute(folder, error);
        if (error)
            return 0;
    }
    if (folder.filename().empty() && folder.has_relative_path()) // "a/b/" names "a/b"
        folder = folder.parent_path();
    for (;;) {
        if (::statvfs(folder.c_str(), &info) == 0)
            return uint64_t(info.f_bavail) * uint64_t(info.f_frsize);
        if (errno != ENOENT && errno != ENOTDIR)
            return 0;
        const std::filesystem::path parent = folder.parent_path();
        if (parent == folder || parent.empty())
            return 0;
        folder = parent;
    }
}

int32_t CStdFile::GetCurrFolderSize(const char* path, uint64_t* outSize)
{
    uint64_t total = 0;
    std::error_code error;
    if (path) {
        std::filesystem::recursive_directory_iterator it(
            path, std::filesystem::directory_options::skip_permission_denied, error);
        for (; !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            struct stat st;
            if (::lstat(it->path().c_str(), &st) == 0)
                total += uint64_t(st.st_size);
        }
    }
    if (outSize)
        *outSize = total;
    return 1;
}

uint64_t CStdFile::GetFolderSize(const char* path)
{
    uint64_t size = 0;
    GetCurrFolderSize(path, &size);
    return size;
}

int32_t CStdFile::SplitPath(const char* path, std::string& outFolder, std::string& outName)
{
    outFolder.clear();
    outName.clear();
    if (!path)
        return 0;
    const char* slash = std::strrchr(path, '/');
    if (slash) {
        outFolder.assign(path, size_t(slash - path) + 1);
        outName.assign(slash + 1);
    }
    return 0;
}

int32_t CStdFile::SplitPath(const char* path, std::string& outFolder, std::string& outName, std::string& outExtension)
{
    outExtension.clear();
    SplitPath(path, outFolder, outName);
    size_t dot = outName.rfind('.');
    if (dot != std::string::npos) {
        outExtension = outName.substr(dot + 1);
        outName.resize(dot);
    }
    return 0;
}

int32_t CStdFile::MakePath(std::string& outPath, const char* folder, const char* name, const char* extension)
{
    std::string result = folder ? folder : "";
    if (result.empty() || result.back() != '/')
        result += '/';
    result += name ? name : "";
    if (extension) {
        if (extension[0] != '.')
            result += '.';
        result += extension;
    }
    outPath = std::move(result);
    return 0;
}

int32_t CStdFile::FullPath(std::string& outPath, const char* folder, const char* path)
{
    if (!path)
        path = "";
    if (std::strchr(path, '/')) {
        outPath = path;
        return 0;
    }
    std::string base;
    if (folder) {
        base = folder;
    } else {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd))
            base = cwd;
    }
    return MakePath(outPath, base.c_str(), path, nullptr);
}
