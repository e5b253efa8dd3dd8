#include "CoreUtils/PMR/PMR.h"
#include "CoreUtils/PMR/PMRPrivate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

void writeMeterFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// A stat line with the fields the meters read; the name holds a space and a parenthesis on purpose.
QByteArray statLine(char state, int utime, int stime, unsigned long long vsize, unsigned long long rss, int policy = 0)
{
    QByteArray fields[39]; // fields 3..41
    for (auto& f : fields)
        f = "0";
    fields[0] = QByteArray(1, state);
    fields[14 - 3] = QByteArray::number(utime);
    fields[15 - 3] = QByteArray::number(stime);
    fields[23 - 3] = QByteArray::number(vsize);
    fields[24 - 3] = QByteArray::number(rss);
    fields[41 - 3] = QByteArray::number(policy);
    QByteArray line = "4242 (odd) name) ";
    for (int i = 0; i < 39; ++i)
        line += fields[i] + (i < 38 ? " " : "\n");
    return line;
}

struct ProcRoot {
    QTemporaryDir dir;
    ProcRoot() { pmr_private::setProcRoot(dir.path().toStdString()); }
    ~ProcRoot() { pmr_private::setProcRoot(std::string()); }
};

} // namespace

TEST(PMRTimer, BeginPauseResumeSumsTheRunningIntervalsOnly)
{
    PMRTimer t;
    pmrTimer_init(&t);
    EXPECT_EQ(pmrTimer_delta(&t), 0.0);
    pmrTimer_begin(&t);
    t.mBeginTime -= 1.0; // as if one second had passed
    pmrTimer_pause(&t);
    const double afterFirst = pmrTimer_delta(&t);
    EXPECT_GE(afterFirst, 1.0);
    EXPECT_LT(afterFirst, 1.5);
    t.mBeginTime -= 5.0; // five idle seconds while paused do not count
    pmrTimer_resume(&t);
    t.mBeginTime -= 1.0;
    pmrTimer_pause(&t);
    EXPECT_GE(pmrTimer_delta(&t), 2.0);
    EXPECT_LT(pmrTimer_delta(&t), 2.5);

    // end adds the interval and keeps the begin time.
    pmrTimer_begin(&t);
    const double begin = t.mBeginTime;
    t.mBeginTime = begin - 0.5;
    pmrTimer_end(&t);
    EXPECT_EQ(t.mBeginTime, begin - 0.5);
    EXPECT_GE(pmrTimer_delta(&t), 0.5);
}

TEST(PMRCounter, SetIncrementAndWrap)
{
    PMRCounter c;
    pmrCounter_set(&c, 0xFFFFFFFEu);
    pmrCounter_increment(&c);
    EXPECT_EQ(pmrCounter_count(&c), 0xFFFFFFFFu);
    pmrCounter_increment(&c);
    EXPECT_EQ(pmrCounter_count(&c), 0u);
}

TEST(PMRMemoryMeter, ResidentDeltaFollowsTouchedAndReleasedPages)
{
    const size_t size = 64u << 20;
    PMRMemoryMeter grow{};
    const int64_t virtualBefore = pmrMemoryMeter_virtualSize();
    pmrMemoryMeter_begin(&grow);
    void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(block, MAP_FAILED);
    std::memset(block, 1, size);
    pmrMemoryMeter_end(&grow);
    EXPECT_GT(pmrMemoryMeter_residentSizeDelta(&grow), int64_t(size / 2));
    EXPECT_GE(pmrMemoryMeter_virtualSize() - virtualBefore, int64_t(size / 2));
    if (grow.endTaskInfo.virtualSize < 0xFFFFFFFFu) {
        EXPECT_GT(pmrMemoryMeter_virtualSizeDelta(&grow), 0);
    } else { // a process beyond 4 GiB (a sanitizer's shadow memory) holds the 32-bit word at its maximum
        EXPECT_EQ(grow.beginTaskInfo.virtualSize, 0xFFFFFFFFu);
    }
    EXPECT_GE(pmrMemoryMeter_residentSize(), size);
    EXPECT_GE(pmrMemoryMeter_virtualSize(), int64_t(size));

    PMRMemoryMeter shrink{};
    pmrMemoryMeter_begin(&shrink);
    munmap(block, size);
    pmrMemoryMeter_end(&shrink);
    EXPECT_LT(pmrMemoryMeter_residentSizeDelta(&shrink), -int64_t(size / 2));
    EXPECT_FALSE(sharedVirtualMemoryRegionInCurrentTask());
}

TEST(PMRMemoryMeter, NullMeterAndFailedQuery)
{
    testing::internal::CaptureStdout();
    pmrMemoryMeter_begin(nullptr);
    pmrMemoryMeter_end(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(pmr_getTaskInfo(nullptr), 5);

    ProcRoot empty; // no process figures at all
    PMRMemoryMeter meter;
    std::memset(&meter, 0xAB, sizeof meter);
    testing::internal::CaptureStdout();
    pmrMemoryMeter_begin(&meter);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "pmr_getTaskInfo failed!");
    EXPECT_EQ(meter.beginTaskInfo.residentSize, 0xABABABABu); // unchanged
    EXPECT_EQ(pmrMemoryMeter_residentSize(), 0u);
    EXPECT_EQ(pmrMemoryMeter_virtualSize(), 0);
}

TEST(PMRTaskInfo, FinishedThreadTimesAndSaturatedSizes)
{
    ProcRoot proc;
    const QString root = proc.dir.path();
    const long hz = sysconf(_SC_CLK_TCK);
    // Process: 5 s user, 1 s system in all; live threads: 1.5 s and 0.5 s user (the second idle).
    writeMeterFile(root + "/self/stat", statLine('S', 5 * hz, 1 * hz, 6ull << 30, 1000, 2));
    writeMeterFile(root + "/self/task/100/stat", statLine('R', hz + hz / 2, hz / 2, 0, 0));
    writeMeterFile(root + "/self/task/101/stat", statLine('I', hz / 2, 0, 0, 0));
    writeMeterFile(root + "/uptime", "100.0 50.0\n");

    PMRTaskInfo info{};
    ASSERT_EQ(pmr_getTaskInfo(&info), 0);
    EXPECT_EQ(info.virtualSize, 0xFFFFFFFFu); // 6 GiB does not fit the 32-bit word
    EXPECT_EQ(info.residentSize, uint32_t(1000 * sysconf(_SC_PAGESIZE)));
    EXPECT_EQ(info.userTimeSeconds, 3); // 5 - 1.5 - 0.5
    EXPECT_EQ(info.userTimeMicroseconds, 0);
    EXPECT_EQ(info.systemTimeSeconds, 0); // 1 - 0.5
    EXPECT_EQ(info.systemTimeMicroseconds, 500000);
    EXPECT_EQ(info.policy, 2);
    EXPECT_EQ(pmrMemoryMeter_virtualSize(), int64_t(6ull << 30));

    // Finished threads (3.5 s) plus the live thread that is not idle (2 s).
    double seconds = -1;
    EXPECT_EQ(pmr_getTotalThreadTime(0, &seconds), 0);
    EXPECT_DOUBLE_EQ(seconds, 5.5);
}

TEST(PMRCPUMeter, TaskMeterFailurePrintsOnceAndLeavesZero)
{
    ProcRoot empty;
    PMRCPUMeter meter;
    std::memset(&meter, 0, sizeof meter);
    meter.mTaskBeginTime = 42;
    testing::internal::CaptureStdout();
    pmrCPUMeter_beginTaskMeter(&meter);
    pmrCPUMeter_beginTaskMeter(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "pmrCPUMeter_beginProcessMeter() failed!");
    EXPECT_EQ(meter.mTaskBeginTime, 0.0);
    EXPECT_GT(meter.mBeginTime, 0.0);
    testing::internal::CaptureStdout();
    pmrCPUMeter_endTaskMeter(&meter);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "pmrCPUMeter_endProcessMeter() failed!");
    EXPECT_EQ(pmrCPUMeter_immediateTaskCpuPercentage(), 0.0);
    EXPECT_EQ(pmrCPUMeter_immediateThreadCpuPercentage(), 0.0);
}

TEST(PMRCPUMeter, BusyThreadShowsProcessorUse)
{
    PMRCPUMeter meter{};
    pmrCPUMeter_beginThreadMeter(&meter);
    pmrCPUMeter_beginTaskMeter(&meter);
    // Spin until the thread itself has used 50 ms of processor time.
    volatile double sink = 0;
    PMRCPUMeter probe{};
    do {
        for (int i = 0; i < 100000; ++i)
            sink = sink + i * 0.5;
        pmrCPUMeter_endThreadMeter(&probe);
    } while (probe.mThreadEndTime - meter.mThreadBeginTime < 0.05);
    pmrCPUMeter_endTaskMeter(&meter);
    pmrCPUMeter_endThreadMeter(&meter);
    EXPECT_GE(meter.mThreadEndTime - meter.mThreadBeginTime, 0.05);
    EXPECT_GT(pmrCPUMeter_threadCPUPercentage(&meter), 0.0);
    EXPECT_GT(meter.mTaskEndTime, meter.mTaskBeginTime);
    EXPECT_GT(pmrCPUMeter_taskCPUPercentage(&meter), 0.0);
    EXPECT_GE(pmrCPUMeter_immediateTaskCpuPercentage(), pmrCPUMeter_immediateThreadCpuPercentage());
}
