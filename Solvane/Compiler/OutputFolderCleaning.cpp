#include "Compiler/OutputFolderCleaning.h"

#include "CoreUtils/ToolSupport/CStdFile.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kMaxEntryPath = 1023;

bool entryExists(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

int removeTreeEntry(const char* path, const struct stat*, int type, struct FTW*)
{
    return (type == FTW_DP ? ::rmdir(path) : ::unlink(path)) == 0 ? 0 : -1;
}

bool startsWith(const std::string& text, const char* start)
{
    return text.compare(0, std::char_traits<char>::length(start), start) == 0;
}

OutputFolder::Kind classifyDVD(const std::string& base, const std::string& extension)
{
    using OutputFolder::Kind;
    if (extension != "VOB")
        return Kind::Other;
    if (base.size() == 8 && startsWith(base, "VTS_"))
        return base[7] == '0' ? Kind::TitleSetMenuVideo : Kind::TitleVideo;
    if (startsWith(base, "VIDEO_TS"))
        return Kind::ManagerMenuVideo;
    return Kind::Other;
}

OutputFolder::Kind classifyHD(const std::string& base, const std::string& extension)
{
    using OutputFolder::Kind;
    if (extension != "EVO")
        return Kind::Other;
    if (base.size() == 8 && startsWith(base, "HV") && base[5] == 'T')
        return Kind::TitleVideo;
    if (startsWith(base, "HV000M"))
        return Kind::ManagerMenuVideo;
    if (base.size() == 8 && startsWith(base, "HV") && base[5] == 'M')
        return Kind::TitleSetMenuVideo;
    return Kind::Other;
}

bool entryGoes(const std::string& path, int8_t mode, const OutputFolder::Names& names, const std::string& titlePrefix)
{
    using OutputFolder::Kind;
    if (mode == OutputFolder::kCleanAll)
        return true;
    std::string folder, base, extension;
    CStdFile::SplitPath(path.c_str(), folder, base, extension);
    const Kind kind = names.classify(base, extension);
    if (mode == OutputFolder::kCleanAllButTitleFiles)
        return !(kind == Kind::TitleVideo || (kind == Kind::TitleSetMenuVideo && names.selectiveKeepsTitleSetMenus));
    if (kind == Kind::TitleVideo)
        return base.compare(0, titlePrefix.size(), titlePrefix) == 0;
    return kind == Kind::Other;
}

} // namespace

namespace OutputFolder {

const Names kDVDNames{classifyDVD, "VTS_%02d", false};
const Names kHDNames{classifyHD, "HV%03dT", true};

bool RemoveTree(const QString& folder)
{
    const std::string path = QFile::encodeName(folder).toStdString();
    if (!entryExists(path))
        return true;
    return ::nftw(path.c_str(), removeTreeEntry, 16, FTW_DEPTH | FTW_PHYS) == 0 && !entryExists(path);
}

uint32_t CleanDirectory(const QString& folder, int8_t mode, const Names& names)
{
    const std::string path = QFile::encodeName(folder).toStdString();
    if (::rmdir(path.c_str()) == 0)
        return 0;
    if (errno == ENOENT)
        return 0;
    if (errno != ENOTEMPTY && errno != EEXIST)
        return kFileError;

    // The whole listing first: removing entries while reading the folder may hide others.
    struct Entry {
        std::string name;
        bool directory;
    };
    std::vector<Entry> entries;
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return kFileError;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        bool directory = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN) {
            struct stat info;
            directory = ::lstat((path + "/" + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        }
        entries.push_back({name, directory});
    }
    ::closedir(dir);
    if (entries.empty())
        return kFileError;

    std::string titlePrefix;
    if (mode >= 0) {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, names.titleSetPrefix, mode + 1);
        titlePrefix = prefix;
    }
    for (const Entry& entry : entries) {
        const std::string full = path + "/" + entry.name;
        if (full.size() > kMaxEntryPath)
            return kFileError;
        if (!entryGoes(full, mode, names, titlePrefix))
            continue;
        if (entry.directory)
            ::rmdir(full.c_str()); // only an empty folder goes
        else if (::unlink(full.c_str()) != 0)
            return kFileError;
    }

    if (mode != kCleanAll)
        return kFileError; // the folder stays: the caller goes on per title set
    if (::rmdir(path.c_str()) == 0 || errno == ENOENT)
        return 0;
    return kFileError;
}

uint32_t Clean(const QString& folder, bool rebuildAll, bool selective, const Names& names,
               const std::function<bool(int titleSet)>& titleSetStays)
{
    const std::string path = QFile::encodeName(folder).toStdString();
    struct stat info;
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        // A link at the folder's place goes as a link, as a full rebuild removes it: the build
        // never writes into (or cleans) a folder somebody's link leads to.
        if (::unlink(path.c_str()) != 0)
            return kFileError;
    }
    if (entryExists(path)) {
        if (rebuildAll) {
            if (!RemoveTree(folder))
                return kFileError;
        } else if (CleanDirectory(folder, selective ? kCleanAllButTitleFiles : kCleanAll, names) != 0) {
            // The folder is still there: the title files of every title set that does not keep its
            // own go one title set at a time (what these calls answer is not needed).
            for (int n = 0; n < kMaxTitleSets; ++n)
                if (!titleSetStays(n))
                    CleanDirectory(folder, int8_t(n), names);
        }
    }
    if (!entryExists(path) && ::mkdir(path.c_str(), 0777) != 0)
        return kFileError;
    return 0;
}

} // namespace OutputFolder

namespace OutputFolder {

BuildLock::Result BuildLock::acquire(const QString& folder, QString* error)
{
    release();
    const QByteArray path = QFile::encodeName(folder) + '/' + kLockFileName;
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (error)
                *error = QString::fromLocal8Bit(std::strerror(errno));
            return Result::Failed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int why = errno;
            ::close(fd);
            if (why == EWOULDBLOCK)
                return Result::HeldByAnother;
            if (error)
                *error = QString::fromLocal8Bit(std::strerror(why));
            return Result::Failed;
        }
        // The holder before may have removed the file between our open and our lock: the lock is
        // only worth something on the file that has the name now.
        struct stat opened {}, named {};
        if (::fstat(fd, &opened) != 0 || ::lstat(path.constData(), &named) != 0 || opened.st_dev != named.st_dev ||
            opened.st_ino != named.st_ino || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            continue;
        }
        const QByteArray pid = QByteArray::number(qlonglong(::getpid())) + '\n';
        if (::ftruncate(fd, 0) == 0)
            (void)!::pwrite(fd, pid.constData(), size_t(pid.size()), 0);
        m_fd = fd;
        m_path = path;
        return Result::Taken;
    }
    if (error)
        *error = QStringLiteral("the lock file keeps changing");
    return Result::Failed;
}

void BuildLock::release()
{
    if (m_fd < 0)
        return;
    // Removed while still held, so that nobody takes a file that is about to go.
    ::unlink(m_path.constData());
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

} // namespace OutputFolder
