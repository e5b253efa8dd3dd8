// Runs that fail: the image file's writer failing while more than the ring buffer's worth of image is
// still to come (a full disk, a missing folder), and a file name that stops the preparation. Each must
// end with its error and a message, leave nothing waiting and no file behind; callers only poll.
#include "Burning/Devices/COutputDevice.h"
#include "UDFBuilder/Formatter/CFormatterDevice.h"
#include "UDFBuilder/Formatter/CFormatterRecord.h"
#include "UDFBuilder/Formatter/CRingBufferTM.h"
#include "UDFBuilder/Formatter/CUDFDVDFormatter.h"
#include "UDFBuilder/Utilities/NimbrelErrorHandler.h"

#include "DiscTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kRingBytes = 16u << 20;

struct Outcome {
    bool finished = false; // writingIsFinished turned true by itself
    int32_t status = 0;
    std::string message;
    int recordStatus = 0;
    long recordedError = 0;
};

// A file of the given size whose blocks need no disk (read back as zeros).
void MakeSparseFile(const std::string& path, uint64_t size)
{
    fs::create_directories(fs::path(path).parent_path());
    int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    ASSERT_EQ(::ftruncate(fd, off_t(size)), 0);
    ::close(fd);
}

// A file of that size with no block of zeros (the image file keeps zeros as holes, which take no room).
void MakeFilledFile(const std::string& path, uint64_t size)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    std::vector<char> block(1u << 20);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = char(i * 7 + 1);
    for (uint64_t done = 0; done < size; done += block.size())
        out.write(block.data(), std::streamsize(std::min<uint64_t>(block.size(), size - done)));
    ASSERT_TRUE(out.good());
}

// Formats folder (as DVD-ROM data, or as a built DVD folder) into image and polls only, as the
// formatter bench does. A run that has not finished after a few minutes is aborted, so that a fault
// fails the test instead of hanging it.
Outcome formatOutcome(const std::string& folder, const std::string& image, bool dvdFolder = false)
{
    NimbrelError_Reset();
    Outcome o;
    CUDFDVDFormatter formatter(nullptr);
    CFormatterFileDevice device(new CFileOutputDevice, 0);
    device.SetCFURL(image);
    formatter.GetRecord()->SetDVDStandard(FourCC("SD  "));
    formatter.ClearDirectoryStructure();
    formatter.AddContentOfFSRef(folder, dvdFolder, !dvdFolder, false);
    formatter.Prepare();
    formatter.SetDevice(&device);
    if (formatter.InsertMedia(1) && formatter.Start()) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (!formatter.writingIsFinished() && std::chrono::steady_clock::now() < deadline)
            ::usleep(20000);
        o.finished = formatter.writingIsFinished();
        if (!o.finished)
            formatter.Abort();
    } else {
        o.finished = formatter.writingIsFinished();
    }
    int part, total, state;
    std::string text;
    int32_t polled = formatter.GetStatus(part, total, text, state);
    o.status = formatter.FinishAndCopyMessage(o.message);
    EXPECT_EQ(polled, o.status) << "polling and the final status agree";
    o.recordStatus = formatter.GetRecord()->GetStatus();
    o.recordedError = NimbrelError_GetError();
    formatter.SetDevice(nullptr);
    NimbrelError_Reset();
    return o;
}

// A small tmpfs, mounted for the test and unmounted after it.
class SmallDisk {
public:
    explicit SmallDisk(const std::string& where) : mPath(where)
    {
        fs::create_directories(where);
        if (::mount("tmpfs", where.c_str(), "tmpfs", 0, "size=4m") == 0)
            mMounted = true;
        else
            mWhy = std::strerror(errno);
    }
    ~SmallDisk()
    {
        if (mMounted)
            ::umount2(mPath.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mMounted; }
    const std::string& why() const { return mWhy; }

private:
    std::string mPath;
    std::string mWhy;
    bool mMounted = false;
};

} // namespace

TEST(FormatterFailure, FullDiskBehindAFullRingEndsTheRunWithTheDiskError)
{
    DiscTest::TempDir dir;
    SmallDisk disk(dir / "disk");
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << disk.why() << ")";
    // 40 MiB of data: the 4 MiB disk fills while more than the ring's 16 MiB are still to come.
    MakeFilledFile(dir / "DATA/BIG.BIN", 40u << 20);
    std::string image = dir / "disk/DVD.img";
    Outcome o = formatOutcome(dir / "DATA", image);
    EXPECT_TRUE(o.finished) << "the run never ended";
    EXPECT_EQ(o.status, -34) << o.message;
    EXPECT_EQ(o.recordedError, -34);
    EXPECT_EQ(o.recordStatus, CFormatterRecord::kStatusFailed);
    EXPECT_FALSE(o.message.empty());
    EXPECT_TRUE(fs::is_empty(dir / "disk")) << "neither the image nor a partial file remains";
}

TEST(FormatterFailure, MissingFolderEndsTheRunWithItsError)
{
    DiscTest::TempDir dir;
    MakeSparseFile(dir / "DATA/BIG.BIN", 24u << 20);
    ASSERT_GT(uint64_t(24u << 20), kRingBytes);
    Outcome o = formatOutcome(dir / "DATA", dir / "gone/DVD.img");
    EXPECT_TRUE(o.finished) << "the run never ended";
    EXPECT_EQ(o.status, -43) << o.message;
    EXPECT_EQ(o.recordStatus, CFormatterRecord::kStatusFailed);
    EXPECT_FALSE(o.message.empty());
    EXPECT_FALSE(fs::exists(dir / "gone"));
}

TEST(FormatterFailure, IllegalFileNameIsAFailureThatNamesTheFile)
{
    DiscTest::TempDir dir;
    DiscTest::WriteFile(dir / "BUILT/HVDVD_TS/HV000I01.IFO", std::string(2048, 'i'));
    DiscTest::WriteFile(dir / "BUILT/HVDVD_TS/HVI12345.EVO", std::string(2048, 'e'));
    std::string image = dir / "DVD.img";
    Outcome o = formatOutcome(dir / "BUILT", image, true);
    EXPECT_TRUE(o.finished);
    EXPECT_LT(o.status, 0) << "a failure, never a positive status";
    EXPECT_EQ(o.status, -67);
    EXPECT_EQ(o.recordedError, 82) << "the device layer's number stays for the document";
    EXPECT_EQ(o.recordStatus, CFormatterRecord::kStatusFailed);
    EXPECT_NE(o.message.find("HVI12345.EVO"), std::string::npos) << o.message;
    EXPECT_NE(o.message.find("HVDVD_TS"), std::string::npos) << o.message;
    EXPECT_FALSE(fs::exists(image));
}
