#include "CoreUtils/ToolSupport/CStdFile.h"
#include "Runtime/FileAccess.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <QTemporaryDir>

#include <fcntl.h>
#include <string>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace {

class CStdFileTest : public ::testing::Test {
protected:
    std::string pathFor(const std::string& name) const { return dir.path().toStdString() + "/" + name; }
    QTemporaryDir dir;
};

TEST_F(CStdFileTest, WritesReadsAndReportsPositions)
{
    std::string path = pathFor("data.bin");
    CStdFile file(path.c_str(), CStdFile::kModeCreateTruncate);
    ASSERT_EQ(file.GetLastError(), 0);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Write("0123456789", 10), 0);
    EXPECT_EQ(file.GetPos(), 10u);
    EXPECT_EQ(file.Size(), 10u);
    EXPECT_EQ(file.Seek(2), 0);
    EXPECT_EQ(file.Advance(3), 0);
    char buffer[8] = {};
    uint32_t got = 99;
    EXPECT_EQ(file.Read(buffer, 8, &got), 0);
    EXPECT_EQ(got, 5u) << "a short read is success with the count";
    EXPECT_EQ(std::string(buffer, got), "56789");
    EXPECT_EQ(file.Read(buffer, 8, &got), 0);
    EXPECT_EQ(got, 0u) << "reading at the end gives 0 bytes";
    EXPECT_EQ(file.Close(), 0);
    EXPECT_EQ(file.Close(), -1);

    uint32_t untouched = 77;
    EXPECT_EQ(file.Read(buffer, 1, &untouched), CStdFile::kNotOpen);
    EXPECT_EQ(untouched, 77u);
    EXPECT_EQ(file.Write("x", 1), CStdFile::kNotOpen);
    EXPECT_EQ(file.Seek(0), CStdFile::kNotOpen);
    EXPECT_EQ(file.GetPos(), 0u);
    EXPECT_EQ(file.Size(), 0u);
    EXPECT_EQ(file.ReopenAsReadOnly(), CStdFile::kNotOpen);

    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0111, 0u) << "data files are not created executable";
}

TEST_F(CStdFileTest, OpenModesKeepOrTruncateContents)
{
    std::string path = pathFor("modes");
    { CStdFile f(path.c_str(), 1); f.Write("abcdef", 6); }
    { CStdFile f(path.c_str(), CStdFile::kModeReadWrite); EXPECT_EQ(f.Size(), 6u) << "mode 3 keeps the contents"; }
    { CStdFile f(path.c_str(), CStdFile::kModeRead); EXPECT_EQ(f.Write("x", 1), CStdFile::kWriteError); }
    { CStdFile f(path.c_str(), 7); EXPECT_EQ(f.Size(), 0u) << "any other non-zero mode truncates"; }

    CStdFile f(path.c_str(), CStdFile::kModeRead);
    EXPECT_FALSE(f.IsWritable());
    EXPECT_EQ(f.ReopenAsReadOnly(), 0);
    EXPECT_EQ(f.ReopenAsReadWrite(), 0);
    EXPECT_TRUE(f.IsWritable());
    EXPECT_EQ(f.Write("zz", 2), 0);
    EXPECT_EQ(f.ReopenAsReadOnly(), 0);
    EXPECT_FALSE(f.IsWritable());
    EXPECT_EQ(f.Size(), 2u);
}

TEST_F(CStdFileTest, PositionsBeyondFourGigabytes)
{
    std::string path = pathFor("sparse");
    CStdFile f(path.c_str(), 1);
    const uint64_t far = (5ull << 30) + 7;
    ASSERT_EQ(f.Seek(far), 0);
    ASSERT_EQ(f.Write("!", 1), 0);
    EXPECT_EQ(f.Size(), far + 1);
    EXPECT_EQ(f.GetPos(), far + 1);
    ASSERT_EQ(f.Seek(far), 0);
    char c = 0;
    ASSERT_EQ(f.Read(&c, 1), 0);
    EXPECT_EQ(c, '!');
}

TEST_F(CStdFileTest, FailuresAreCodes)
{
    CStdFile missing(pathFor("nothing/here").c_str(), CStdFile::kModeRead);
    EXPECT_EQ(missing.GetLastError(), CStdFile::kOpenError);
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(missing.Open(nullptr, 0), CStdFile::kNoPath);

    // A full disk takes nothing.
    {
        Platform::WriteFailureInjection diskFull(ENOSPC, 0);
        CStdFile full(pathFor("full").c_str(), CStdFile::kModeReadWrite);
        ASSERT_TRUE(full.IsOpen());
        uint32_t written = 99;
        EXPECT_EQ(full.Write("data", 4, &written), CStdFile::kWriteError);
        EXPECT_EQ(written, 0u);
        EXPECT_EQ(full.GetLastError(), CStdFile::kWriteError);
    }
    // A device under the file's name is never opened: reading one may never end.
    CStdFile device("/dev/zero", CStdFile::kModeRead);
    EXPECT_FALSE(device.IsOpen());

    // A directory opens read-only but cannot be read.
    CStdFile folder(dir.path().toStdString().c_str(), CStdFile::kModeRead);
    ASSERT_TRUE(folder.IsOpen());
    char c;
    EXPECT_EQ(folder.Read(&c, 1), CStdFile::kReadError);
    EXPECT_EQ(folder.GetLastError(), CStdFile::kReadError);
}

TEST_F(CStdFileTest, AFileSizeLimitIsAWriteError)
{
    // The disk fills up in the middle of a write: the part written is counted, the write fails.
    const std::string path = pathFor("limited");
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {1000, 1000};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(3);
        CStdFile f(path.c_str(), 1);
        std::vector<char> data(4000, 'x');
        uint32_t written = 0;
        const int32_t result = f.Write(data.data(), 4000, &written);
        const int32_t again = f.Write(data.data(), 10, &written);
        ::_exit(result == CStdFile::kWriteError && again == CStdFile::kWriteError &&
                        f.GetLastError() == CStdFile::kWriteError ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 1000);
}

TEST_F(CStdFileTest, PermissionDeniedIsAnOpenError)
{
    std::string path = pathFor("private");
    { CStdFile f(path.c_str(), 1); f.Write("secret", 6); }
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    ASSERT_EQ(::chmod(dir.path().toStdString().c_str(), 0755), 0);
    auto attempt = [&] {
        CStdFile f(path.c_str(), CStdFile::kModeRead);
        return f.GetLastError();
    };
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(path.c_str(), 0000), 0);
        EXPECT_EQ(attempt(), CStdFile::kOpenError);
        return;
    }
    // As root, try it as nobody in a child process.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        ::_exit(attempt() == CStdFile::kOpenError ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(CStdFileTest, FileAndFolderQueries)
{
    std::string path = pathFor("exists");
    { CStdFile f(path.c_str(), 1); f.Write("1234567890", 10); }
    EXPECT_EQ(CStdFile::FileExists(path.c_str()), 1);
    EXPECT_EQ(CStdFile::FileExists(pathFor("no").c_str()), 0);
    EXPECT_EQ(CStdFile::FileInUse(path.c_str()), 0);
    EXPECT_EQ(CStdFile::FileInUse(pathFor("no").c_str()), 1);
    EXPECT_EQ(CStdFile::DirExists(dir.path().toStdString().c_str()), 1);
    EXPECT_EQ(CStdFile::DirExists(pathFor("no").c_str()), 0);

    std::string sub = pathFor("sub");
    ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((sub + "/deeper").c_str(), 0755), 0);
    { CStdFile f((sub + "/a").c_str(), 1); f.Write("12345678901234567890", 20); }
    { CStdFile f((sub + "/deeper/b").c_str(), 1); f.Write("123", 3); }
    ASSERT_EQ(::symlink("/usr", (sub + "/link").c_str()), 0);
    struct stat deeper, link;
    ::lstat((sub + "/deeper").c_str(), &deeper);
    ::lstat((sub + "/link").c_str(), &link);
    uint64_t size = 0;
    EXPECT_EQ(CStdFile::GetCurrFolderSize(sub.c_str(), &size), 1);
    EXPECT_EQ(size, 23u + uint64_t(deeper.st_size) + uint64_t(link.st_size)) << "links are not followed";
    EXPECT_EQ(CStdFile::GetFolderSize(pathFor("no").c_str()), 0u);

    struct statvfs vfs;
    ASSERT_EQ(::statvfs(sub.c_str(), &vfs), 0);
    const uint64_t free = CStdFile::GetDiskFree(sub.c_str());
    EXPECT_GT(free, 0u);
    EXPECT_EQ(free % vfs.f_frsize, 0u);
    // A folder not made yet (nor its parent) has the space of the nearest folder that exists: a
    // failed query must not read as a full disk.
    for (const std::string& missing : {pathFor("no"), sub + "/not/made/yet", sub + "/not/made/yet/"}) {
        SCOPED_TRACE(missing);
        const uint64_t there = CStdFile::GetDiskFree(missing.c_str());
        EXPECT_GT(there, 0u);
        EXPECT_EQ(there % vfs.f_frsize, 0u);
    }
    EXPECT_EQ(CStdFile::GetDiskFree(""), 0u);
    EXPECT_EQ(CStdFile::GetDiskFree(nullptr), 0u);

    EXPECT_EQ(CStdFile::FileDelete(path.c_str()), 0);
    EXPECT_EQ(CStdFile::FileExists(path.c_str()), 0);
    EXPECT_EQ(CStdFile::FileDelete(path.c_str()), CStdFile::kNoPath);
    EXPECT_EQ(CStdFile::DeleteFolder(sub.c_str(), 0), 0);
    EXPECT_EQ(CStdFile::DirExists(sub.c_str()), 0);
    EXPECT_EQ(CStdFile::DirExists("/usr"), 1) << "the link's target survives";
    EXPECT_EQ(CStdFile::DeleteFolder(sub.c_str(), 0), CStdFile::kFolderError);
}

TEST(CStdFilePaths, SplitMakeAndFullPath)
{
    struct Split {
        const char* path;
        const char* folder;
        const char* name;
        const char* base;
        const char* extension;
    } splits[] = {
        {"movie.m2v", "", "", "", ""},
        {"/a/b/movie.m2v", "/a/b/", "movie.m2v", "movie", "m2v"},
        {"/a/b/", "/a/b/", "", "", ""},
        {"rel/x.tar.gz", "rel/", "x.tar.gz", "x.tar", "gz"},
        {"/noext", "/", "noext", "noext", ""},
    };
    for (const auto& s : splits) {
        std::string folder = "junk", name = "junk", extension = "junk";
        EXPECT_EQ(CStdFile::SplitPath(s.path, folder, name), 0);
        EXPECT_EQ(folder, s.folder) << s.path;
        EXPECT_EQ(name, s.name) << s.path;
        CStdFile::SplitPath(s.path, folder, name, extension);
        EXPECT_EQ(name, s.base) << s.path;
        EXPECT_EQ(extension, s.extension) << s.path;
    }

    struct Make {
        const char* folder;
        const char* name;
        const char* extension;
        const char* result;
    } makes[] = {
        {"/a", "b", "vob", "/a/b.vob"}, {"/a/", "b", ".vob", "/a/b.vob"}, {"", "b", nullptr, "/b"}, {"/a", "b", nullptr, "/a/b"},
    };
    for (const auto& m : makes) {
        std::string out;
        EXPECT_EQ(CStdFile::MakePath(out, m.folder, m.name, m.extension), 0);
        EXPECT_EQ(out, m.result);
    }
    std::string out;
    CStdFile::FullPath(out, "/x", "a/b");
    EXPECT_EQ(out, "a/b");
    CStdFile::FullPath(out, "/x", "file");
    EXPECT_EQ(out, "/x/file");
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    CStdFile::FullPath(out, nullptr, "file");
    EXPECT_EQ(out, std::string(cwd) + "/file");
}

} // namespace
