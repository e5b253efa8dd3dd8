// The formatter thread's run, driven synchronously with a job that records what it is asked to do:
// copies, the failed-record path, the cancel marker and the abort.
#include "Burning/Devices/COutputJob.h"
#include "UDFBuilder/Formatter/CFormatterRecord.h"
#include "UDFBuilder/Formatter/CRingBufferTM.h"
#include "UDFBuilder/Formatter/CUDFDVDFormatter.h"
#include "UDFBuilder/Formatter/CUDFDVDFormatterThread.h"
#include "UDFBuilder/Utilities/NimbrelErrorHandler.h"

#include "DiscTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class RecordingJob : public COutputJob {
public:
    explicit RecordingJob(CRingBufferTM* ring) : COutputJob(ring, nullptr, nullptr) {}
    int32_t BrennGetBSDName(unsigned long, char*) override { return 0; }
    void open() override
    {
        calls.push_back("open");
        if (onOpen)
            onOpen();
    }
    void close(int16_t code) override { calls.push_back("close " + std::to_string(code)); }
    void end() override
    {
        calls.push_back("end");
        COutputJob::end();
    }
    bool askForMedia(int, int) override
    {
        calls.push_back("ask");
        return copiesLeft-- > 0;
    }
    void SetTapeReelID(std::string id) override { reel = id; }
    void AddVIDEO_TSFile(uint32_t sector) override { vmgSectors.push_back(sector); }
    std::vector<std::string> calls;
    std::string reel;
    std::vector<uint32_t> vmgSectors;
    int copiesLeft = 0;
    std::function<void()> onOpen;
};

struct ThreadFixture {
    ThreadFixture() : formatter(nullptr), job(formatter.GetRingBuffer())
    {
        NimbrelError_Reset();
        DiscTest::WriteFile(dir / "DATA/README.TXT", std::string(5000, 'r'));
        formatter.SetDiscName("ABCDEFGH");
        formatter.ClearDirectoryStructure();
        formatter.AddContentOfFSRef(dir / "DATA", false, true, false);
        formatter.Prepare();
    }
    ~ThreadFixture() { NimbrelError_Reset(); }
    long Run()
    {
        CUDFDVDFormatterThread thread(formatter.GetThreadManager(), nullptr, &formatter, formatter.GetRecord(), &job,
                                      formatter.GetBuilder());
        return thread.Run();
    }
    DiscTest::TempDir dir;
    CUDFDVDFormatter formatter;
    RecordingJob job;
};

} // namespace

TEST(FormatterThread, OneCopyIsSetUpWrittenClosedAndEnded)
{
    ThreadFixture f;
    ASSERT_EQ(f.formatter.GetRecord()->GetStatus(), CFormatterRecord::kStatusPrepared);
    EXPECT_EQ(f.Run(), 0);
    EXPECT_EQ(f.job.calls, (std::vector<std::string>{"open", "close 0", "end"}));
    EXPECT_EQ(f.job.reel, "BCDEFG");
    EXPECT_EQ(f.formatter.GetRecord()->GetStatus(), CFormatterRecord::kStatusWritten);
    // The whole image went into the ring buffer, then the end-of-data mark.
    EXPECT_EQ(f.formatter.GetRingBuffer()->getBytesWritten(), uint64_t(f.formatter.GetDiscBlockCount()) * 2048);
    EXPECT_EQ(f.formatter.GetCopyCounter(), 1);
}

TEST(FormatterThread, FurtherCopiesUntilNoMediumComes)
{
    ThreadFixture f;
    f.formatter.SetMultiCopy(true);
    f.job.copiesLeft = 1;
    EXPECT_EQ(f.Run(), 0);
    EXPECT_EQ(f.job.calls,
              (std::vector<std::string>{"open", "close 0", "ask", "open", "close 0", "ask", "end"}));
    EXPECT_EQ(f.formatter.GetCopyCounter(), 2);
    EXPECT_EQ(f.formatter.GetRingBuffer()->getBytesWritten(), uint64_t(f.formatter.GetDiscBlockCount()) * 2048)
        << "each copy starts from an empty ring";
}

TEST(FormatterThread, FailedRecordOpensAndClosesWithoutWriting)
{
    ThreadFixture f;
    // The formatter fails the run while the job is being opened.
    f.job.onOpen = [&] { f.formatter.GetRecord()->SetStatus(CFormatterRecord::kStatusFailed); };
    EXPECT_EQ(f.Run(), 0);
    EXPECT_EQ(f.job.calls, (std::vector<std::string>{"open", "close 0", "end"}));
    EXPECT_EQ(f.formatter.GetRingBuffer()->getBytesWritten(), 0u);
    EXPECT_EQ(NimbrelError_GetError(), 0);
}

TEST(FormatterThread, AbortBeforeWritingClosesTheCopyWithTheAbortCode)
{
    ThreadFixture f;
    // The user aborts while the job is being opened: the job is closed with -27 and ended at once.
    f.job.onOpen = [&] {
        NimbrelError_SetError(-27);
        f.formatter.GetRecord()->SetStatus(CFormatterRecord::kStatusAborted);
    };
    EXPECT_EQ(f.Run(), 0);
    EXPECT_EQ(f.job.calls, (std::vector<std::string>{"open", "close -27", "end"}));
    EXPECT_EQ(NimbrelError_GetError(), -27);
}

TEST(FormatterThread, NoJobReturnsAtOnce)
{
    ThreadFixture f;
    CUDFDVDFormatterThread thread(f.formatter.GetThreadManager(), nullptr, &f.formatter, f.formatter.GetRecord(),
                                  nullptr, f.formatter.GetBuilder());
    EXPECT_EQ(thread.Run(), 0);
}


TEST(FormatterThread, WriterFailureEndsTheRunWithItsErrorAndNoFurtherCopy)
{
    ThreadFixture f;
    f.formatter.SetMultiCopy(true);
    f.job.copiesLeft = 1;
    // What the file job's writer does when the disk is full: record the error, abort the ring.
    f.job.onOpen = [&] {
        NimbrelError_SetError(-34);
        f.formatter.GetRingBuffer()->DieYoung();
    };
    EXPECT_EQ(f.Run(), -34);
    EXPECT_EQ(f.job.calls, (std::vector<std::string>{"open", "close -34", "end"}));
    EXPECT_EQ(f.formatter.GetCopyCounter(), 1);
    EXPECT_EQ(NimbrelError_GetError(), -34);
}
