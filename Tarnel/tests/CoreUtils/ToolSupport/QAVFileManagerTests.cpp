#include "CoreUtils/ToolSupport/QAVFileManager.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>

#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <type_traits>
#include <unistd.h>
#include <vector>

// Stand-ins that only a call with no better match reaches: they tell whether the header hands out
// the record lock.
struct QAVFMRecordLockNotPublic {};
QAVFMRecordLockNotPublic QAVFM_lockFileInfo(...);
QAVFMRecordLockNotPublic QAVFM_unlockFileInfo(...);

namespace {

// Holding a record's lock and then reading the file waits for ever, so callers never get the lock.
static_assert(std::is_same_v<decltype(QAVFM_lockFileInfo(static_cast<QAVFileInfo*>(nullptr))),
                             QAVFMRecordLockNotPublic>);
static_assert(std::is_same_v<decltype(QAVFM_unlockFileInfo(static_cast<QAVFileInfo*>(nullptr))),
                             QAVFMRecordLockNotPublic>);

class QAVFileManagerTest : public ::testing::Test {
protected:
    std::string pathFor(const std::string& name) const { return dir.path().toStdString() + "/" + name; }

    // A file of `size` bytes whose byte i is i mod 251.
    std::string makeFile(const std::string& name, size_t size)
    {
        std::string path = pathFor(name);
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = uint8_t(i % 251);
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_EQ(::write(fd, bytes.data(), size), ssize_t(size));
        ::close(fd);
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(QAVFileManagerTest, HandsOutHandlesInOrderAndReusesTheLastClosed)
{
    const bool fresh = QAVFM_createFileManagerInfo(kQAVFMDefaultBudget) == 0;
    std::string path = makeFile("a", 16);
    int h0 = QAVFM_open(path.c_str(), O_RDONLY, 0);
    int h1 = QAVFM_open(path.c_str(), O_RDONLY, 0);
    int h2 = QAVFM_open(path.c_str(), O_RDONLY, 0);
    if (fresh) {
        EXPECT_EQ(h0, 0);
        EXPECT_EQ(h1, 1);
        EXPECT_EQ(h2, 2);
    }
    EXPECT_EQ(QAVFM_close(h1), 0);
    EXPECT_EQ(QAVFM_getFileInfoFromFileDes(h1), nullptr);
    EXPECT_EQ(QAVFM_open(path.c_str(), O_RDONLY, 0), h1);
    EXPECT_EQ(QAVFM_close(h1), 0);
    EXPECT_EQ(QAVFM_close(h1), 0) << "closing twice answers 0 both times";
    EXPECT_EQ(QAVFM_close(h0), 0);
    EXPECT_EQ(QAVFM_close(h2), 0);
    EXPECT_EQ(QAVFM_close(-1), -1);
    EXPECT_EQ(QAVFM_close(1 << 20), -1);
}

TEST_F(QAVFileManagerTest, ParksTheLeastRecentlyUsedFileAndResumesWhereItWas)
{
    const int budget = kQAVFMDefaultBudget;
    std::vector<int> handles;
    std::vector<std::string> paths;
    for (int i = 0; i < budget + 1; ++i) {
        paths.push_back(makeFile("f" + std::to_string(i), 64));
        handles.push_back(QAVFM_open(paths.back().c_str(), O_RDONLY, 0));
        ASSERT_GE(handles.back(), 0);
    }
    // One byte from each file in turn: byte i of file i is read at its position 0.
    for (int h : handles) {
        uint8_t byte = 0xFF;
        ASSERT_EQ(QAVFM_read(h, &byte, 1), 1);
        EXPECT_EQ(byte, 0);
        EXPECT_LE(QAVFM_openDescriptorCount(), budget);
    }
    EXPECT_EQ(QAVFM_getFileInfoFromFileDes(handles[0])->descriptor, -1) << "the first file was parked";
    uint8_t bytes[3] = {};
    ASSERT_EQ(QAVFM_read(handles[0], bytes, 3), 3);
    EXPECT_EQ(bytes[0], 1) << "a reopened file continues after its last read";
    EXPECT_EQ(bytes[2], 3);
    EXPECT_GE(QAVFM_getFileInfoFromFileDes(handles[0])->descriptor, 0);
    EXPECT_EQ(QAVFM_getFileInfoFromFileDes(handles[1])->descriptor, -1) << "the next least recently used went";
    for (int h : handles)
        EXPECT_EQ(QAVFM_close(h), 0);
}

TEST_F(QAVFileManagerTest, ReopeningAfterParkingNeverTruncatesOrCreates)
{
    std::string path = pathFor("t");
    int h = QAVFM_open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(h, 0);
    ASSERT_EQ(QAVFM_write(h, "abcdef", 6), 6);
    ASSERT_EQ(QAVFM_deactivateFile(h), 0);
    ASSERT_EQ(QAVFM_write(h, "gh", 2), 2) << "a parked file reopens and goes on writing";
    EXPECT_EQ(QAVFM_lseek(h, 0, SEEK_END), 8);
    ASSERT_EQ(QAVFM_deactivateFile(h), 0);
    ::unlink(path.c_str());
    char c;
    EXPECT_EQ(QAVFM_read(h, &c, 1), -1) << "a file removed while parked is not created again";
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path)));
    EXPECT_EQ(QAVFM_close(h), 0);

    // An appending file still appends after it was parked.
    const std::string log = pathFor("log");
    int a = QAVFM_open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ASSERT_EQ(QAVFM_write(a, "one", 3), 3);
    ASSERT_EQ(QAVFM_deactivateFile(a), 0);
    ASSERT_EQ(QAVFM_lseek(a, 0, SEEK_SET), 0);
    ASSERT_EQ(QAVFM_write(a, "two", 3), 3);
    EXPECT_EQ(QAVFM_close(a), 0);
    QFile written(QString::fromStdString(log));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("onetwo"));
}

TEST_F(QAVFileManagerTest, PreadAndSeekKeepTheSavedPosition)
{
    std::string path = makeFile("p", 2000);
    int h = QAVFM_open(path.c_str(), O_RDONLY, 0);
    uint8_t bytes[10];
    ASSERT_EQ(QAVFM_pread(h, bytes, 10, 1000), 10);
    EXPECT_EQ(bytes[0], 1000 % 251);
    EXPECT_EQ(QAVFM_getFileInfoFromFileDes(h)->savedPosition, 1010u);
    uint8_t next = 0;
    ASSERT_EQ(QAVFM_read(h, &next, 1), 1);
    EXPECT_EQ(next, 1010 % 251) << "a read goes on after the pread, parked or not";
    EXPECT_EQ(QAVFM_lseek(h, -5, SEEK_SET), -1) << "a failed seek is reported, not answered with the old position";
    EXPECT_EQ(QAVFM_lseek(h, 0, SEEK_CUR), 1011);
    EXPECT_EQ(QAVFM_read(12345, bytes, 1), -1);
    EXPECT_EQ(QAVFM_close(h), 0);
    EXPECT_EQ(QAVFM_read(h, bytes, 1), -1) << "a closed handle reads nothing";
}

TEST_F(QAVFileManagerTest, GrowsTheTableAndStopsAtTheMaximum)
{
    std::string path = makeFile("m", 4);
    std::vector<int> handles;
    for (;;) {
        int h = QAVFM_open(path.c_str(), O_RDONLY, 0);
        if (h < 0)
            break;
        handles.push_back(h);
        ASSERT_LT(handles.size(), size_t(kQAVFMMaximumRecords + 1));
    }
    ASSERT_GT(handles.size(), size_t(kQAVFMCapacityStep)) << "the 129th handle grows the table";
    int highest = 0;
    for (int h : handles)
        highest = std::max(highest, h);
    EXPECT_EQ(highest, kQAVFMMaximumRecords - 1) << "handle 65536 is never handed out";
    EXPECT_LE(QAVFM_openDescriptorCount(), kQAVFMDefaultBudget);
    uint8_t byte = 0xFF;
    EXPECT_EQ(QAVFM_pread(handles.front(), &byte, 1, 2), 1);
    EXPECT_EQ(byte, 2);
    for (int h : handles)
        QAVFM_close(h);
    int again = QAVFM_open(path.c_str(), O_RDONLY, 0);
    EXPECT_GE(again, 0);
    QAVFM_close(again);
}

TEST_F(QAVFileManagerTest, ThreadsReadTheirOwnFilesWhileOthersAreParked)
{
    // More files than descriptors, read in parallel: every read sees its own file's bytes in order.
    const int files = kQAVFMDefaultBudget * 2;
    std::vector<std::string> paths;
    for (int i = 0; i < files; ++i) {
        std::string path = pathFor("c" + std::to_string(i));
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<uint8_t> bytes(512, uint8_t(i));
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), 512);
        ::close(fd);
        paths.push_back(path);
    }
    std::vector<int> handles;
    for (auto& p : paths)
        handles.push_back(QAVFM_open(p.c_str(), O_RDONLY, 0));
    std::atomic<int> errors{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int step = 0; step < 64; ++step)
                for (int i = t; i < files; i += 8) {
                    uint8_t b[8];
                    if (QAVFM_read(handles[size_t(i)], b, 8) != 8 || b[0] != uint8_t(i) || b[7] != uint8_t(i))
                        errors++;
                }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(errors.load(), 0);
    EXPECT_LE(QAVFM_openDescriptorCount(), kQAVFMDefaultBudget);
    for (int h : handles)
        QAVFM_close(h);
}

TEST_F(QAVFileManagerTest, ALowDescriptorLimitStillServesEveryFile)
{
    // Fewer descriptors than the budget: the table parks files to make room instead of failing.
    std::vector<std::string> paths;
    for (int i = 0; i < kQAVFMDefaultBudget; ++i)
        paths.push_back(makeFile("l" + std::to_string(i), 8));
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct rlimit limit = {20, 20};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
            ::_exit(3);
        std::vector<int> handles;
        for (auto& p : paths) {
            int h = QAVFM_open(p.c_str(), O_RDONLY, 0);
            if (h < 0)
                ::_exit(1);
            handles.push_back(h);
        }
        for (int round = 0; round < 8; ++round)
            for (int h : handles) {
                uint8_t b = 0xFF;
                if (QAVFM_read(h, &b, 1) != 1 || b != round)
                    ::_exit(2);
            }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(QAVFileManagerStubs, AnswerAsTheOldInterfaceDid)
{
    EXPECT_EQ(QAVFM_touchFile(0), -1);
    EXPECT_EQ(QAVFM_getFileInfoFromPath("/"), nullptr);
    EXPECT_EQ(QAVFM_fcntl(0, 0, 0), -1);
    EXPECT_EQ(QAVFM_makeFileStatic(0), -1);
    EXPECT_EQ(QAVFM_makeFileDynamic(0), -1);
    EXPECT_EQ(QAVFM_pwrite(0, "x", 1, 0), -1);
    EXPECT_EQ(QAVFM_createFileManagerInfo(40), -1) << "the table is ready by now";
    EXPECT_EQ(QAVFM_open("/nonexistent/dir/file", O_RDONLY, 0), -1);
}

} // namespace
