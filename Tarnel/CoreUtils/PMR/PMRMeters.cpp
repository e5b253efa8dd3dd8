// Timers, counters and resource meters, over the time of day, getrusage and /proc.
#include "CoreUtils/PMR/PMR.h"
#include "CoreUtils/PMR/PMRPrivate.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace pmr_private {

namespace {
std::string& rootStorage()
{
    static std::string root = "/proc";
    return root;
}
} // namespace

std::string procRoot() { return rootStorage(); }

namespace {
std::atomic<Clock> gClock{nullptr};
}
void setClock(Clock clock) { gClock.store(clock); }
void setProcRoot(const std::string& root) { rootStorage() = root.empty() ? std::string("/proc") : root; }

} // namespace pmr_private

namespace {

// The fields of a /proc/<pid>/stat or /proc/<pid>/task/<tid>/stat line that the meters use.
struct ProcStat {
    char state = '?';
    uint64_t utimeTicks = 0;
    uint64_t stimeTicks = 0;
    uint64_t startTicks = 0;
    uint64_t vsizeBytes = 0;
    uint64_t rssPages = 0;
    int64_t policy = 0;
};

// Reads a small file without allocating on the heap beyond the result buffer.
bool readSmallFile(const std::string& path, char* buf, size_t size, size_t* length)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    size_t total = 0;
    while (total + 1 < size) {
        ssize_t n = ::read(fd, buf + total, size - 1 - total);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        total += size_t(n);
    }
    ::close(fd);
    buf[total] = '\0';
    *length = total;
    return total > 0;
}

int readProcStat(const std::string& path, ProcStat* out)
{
    char buf[1024];
    size_t len = 0;
    if (!readSmallFile(path, buf, sizeof buf, &len))
        return errno ? errno : ENOENT;
    // The command name may hold spaces and parentheses: the fields start after the last ')'.
    const char* p = std::strrchr(buf, ')');
    if (!p)
        return EINVAL;
    ++p;
    // Field 3 (state) is the first after the name; collect up to field 41 (policy).
    std::vector<std::string> fields;
    fields.reserve(40);
    const char* s = p;
    while (*s && fields.size() < 40) {
        while (*s == ' ' || *s == '\n')
            ++s;
        if (!*s)
            break;
        const char* e = s;
        while (*e && *e != ' ' && *e != '\n')
            ++e;
        fields.emplace_back(s, size_t(e - s));
        s = e;
    }
    auto field = [&](int number) -> const std::string* {
        size_t index = size_t(number - 3);
        return index < fields.size() ? &fields[index] : nullptr;
    };
    auto number = [&](int n, uint64_t* v) {
        if (const std::string* f = field(n)) {
            *v = std::strtoull(f->c_str(), nullptr, 10);
            return true;
        }
        return false;
    };
    const std::string* state = field(3);
    if (!state || state->empty() || !number(14, &out->utimeTicks) || !number(15, &out->stimeTicks) ||
        !number(22, &out->startTicks) || !number(23, &out->vsizeBytes) || !number(24, &out->rssPages))
        return EINVAL;
    out->state = (*state)[0];
    uint64_t policy = 0;
    out->policy = number(41, &policy) ? int64_t(policy) : int64_t(sched_getscheduler(0));
    return 0;
}

long ticksPerSecond()
{
    long t = sysconf(_SC_CLK_TCK);
    return t > 0 ? t : 100;
}

std::string processPath(pid_t pid)
{
    return pmr_private::procRoot() + "/" + (pid == 0 ? std::string("self") : std::to_string(pid));
}

// A kernel idle thread; user threads are never marked so, but the state is honoured.
bool isIdle(const ProcStat& st) { return st.state == 'I'; }

// Walks the live threads of a process; fn(stat) for each one whose stat could be read.
// Returns 0, or an errno value when the thread list cannot be read.
template <typename Fn>
int forEachThread(pid_t pid, Fn fn)
{
    const std::string taskDir = processPath(pid) + "/task";
    DIR* dir = ::opendir(taskDir.c_str());
    if (!dir)
        return errno ? errno : ENOENT;
    while (dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        ProcStat st;
        if (readProcStat(taskDir + "/" + entry->d_name + "/stat", &st) == 0)
            fn(entry->d_name, st);
    }
    ::closedir(dir);
    return 0;
}

void ticksToSecondsMicro(uint64_t ticks, int32_t* seconds, int32_t* micro)
{
    const long hz = ticksPerSecond();
    *seconds = int32_t(ticks / uint64_t(hz));
    *micro = int32_t((ticks % uint64_t(hz)) * 1000000 / uint64_t(hz));
}

uint32_t clamp32(uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(v); }

double threadCPUTime(bool* ok)
{
    rusage usage{};
    if (getrusage(RUSAGE_THREAD, &usage) != 0) {
        *ok = false;
        return 0;
    }
    *ok = true;
    return double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6 + double(usage.ru_stime.tv_sec) +
           double(usage.ru_stime.tv_usec) / 1e6;
}

// Seconds since boot, from /proc/uptime.
bool uptimeSeconds(double* seconds)
{
    char buf[128];
    size_t len = 0;
    if (!readSmallFile(pmr_private::procRoot() + "/uptime", buf, sizeof buf, &len))
        return false;
    *seconds = std::strtod(buf, nullptr);
    return *seconds > 0;
}

// Lifetime usage of a thread in tenths of a percent (0..1000 per processor), the kernel's
// equivalent of a scheduler's usage figure on this platform.
bool threadUsagePermille(const ProcStat& st, double uptime, double* permille)
{
    const double hz = double(ticksPerSecond());
    const double alive = uptime - double(st.startTicks) / hz;
    if (alive <= 0)
        return false;
    *permille = (double(st.utimeTicks + st.stimeTicks) / hz) / alive * 1000.0;
    return true;
}

} // namespace

double pmr_getCurrentTime()
{
    if (pmr_private::Clock clock = pmr_private::gClock.load())
        return clock();
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return double(tv.tv_sec) + double(tv.tv_usec) / 1e6;
}

// ---- Timers and counters ----

void pmrTimer_init(PMRTimer* timer)
{
    timer->mBeginTime = 0;
    timer->mDeltaTime = 0;
}

void pmrTimer_begin(PMRTimer* timer)
{
    timer->mBeginTime = pmr_getCurrentTime();
    timer->mDeltaTime = 0;
}

void pmrTimer_end(PMRTimer* timer) { timer->mDeltaTime += pmr_getCurrentTime() - timer->mBeginTime; }

void pmrTimer_pause(PMRTimer* timer)
{
    const double now = pmr_getCurrentTime();
    timer->mDeltaTime += now - timer->mBeginTime;
    timer->mBeginTime = now;
}

void pmrTimer_resume(PMRTimer* timer) { timer->mBeginTime = pmr_getCurrentTime(); }

double pmrTimer_delta(const PMRTimer* timer) { return timer->mDeltaTime; }

void pmrCounter_set(PMRCounter* counter, uint32_t value) { counter->mCount = value; }
void pmrCounter_increment(PMRCounter* counter) { counter->mCount = counter->mCount + 1u; }
uint32_t pmrCounter_count(const PMRCounter* counter) { return counter->mCount; }

// ---- Memory meters ----

int32_t pmr_getTaskInfo(PMRTaskInfo* info)
{
    if (!info)
        return 5;
    ProcStat process;
    if (int err = readProcStat(processPath(0) + "/stat", &process))
        return err;
    // The process's figures cover live and finished threads; the finished ones are what is left
    // after taking away the live ones.
    uint64_t liveUser = 0, liveSystem = 0;
    forEachThread(0, [&](const char*, const ProcStat& st) {
        liveUser += st.utimeTicks;
        liveSystem += st.stimeTicks;
    });
    const uint64_t finishedUser = process.utimeTicks > liveUser ? process.utimeTicks - liveUser : 0;
    const uint64_t finishedSystem = process.stimeTicks > liveSystem ? process.stimeTicks - liveSystem : 0;

    PMRTaskInfo out{};
    out.suspendCount = process.state == 'T' ? 1 : 0;
    out.virtualSize = clamp32(process.vsizeBytes);
    out.residentSize = clamp32(process.rssPages * uint64_t(sysconf(_SC_PAGESIZE)));
    ticksToSecondsMicro(finishedUser, &out.userTimeSeconds, &out.userTimeMicroseconds);
    ticksToSecondsMicro(finishedSystem, &out.systemTimeSeconds, &out.systemTimeMicroseconds);
    out.policy = int32_t(process.policy);
    *info = out;
    return 0;
}

static void takeSnapshot(PMRTaskInfo* into)
{
    PMRTaskInfo info;
    if (pmr_getTaskInfo(&info) != 0) {
        std::fputs("pmr_getTaskInfo failed!", stdout);
        std::fflush(stdout);
        return;
    }
    *into = info;
}

void pmrMemoryMeter_begin(PMRMemoryMeter* meter)
{
    if (meter)
        takeSnapshot(&meter->beginTaskInfo);
}

void pmrMemoryMeter_end(PMRMemoryMeter* meter)
{
    if (meter)
        takeSnapshot(&meter->endTaskInfo);
}

int64_t pmrMemoryMeter_residentSizeDelta(const PMRMemoryMeter* meter)
{
    return int64_t(meter->endTaskInfo.residentSize) - int64_t(meter->beginTaskInfo.residentSize);
}

int64_t pmrMemoryMeter_virtualSizeDelta(const PMRMemoryMeter* meter)
{
    return int64_t(meter->endTaskInfo.virtualSize) - int64_t(meter->beginTaskInfo.virtualSize);
}

uint64_t pmrMemoryMeter_residentSize()
{
    ProcStat st;
    if (readProcStat(processPath(0) + "/stat", &st) != 0)
        return 0;
    return st.rssPages * uint64_t(sysconf(_SC_PAGESIZE));
}

int64_t pmrMemoryMeter_virtualSize()
{
    ProcStat st;
    if (readProcStat(processPath(0) + "/stat", &st) != 0)
        return 0;
    // Linux has no global shared-library region to take away: the size is the kernel's.
    return int64_t(st.vsizeBytes);
}

bool sharedVirtualMemoryRegionInCurrentTask() { return false; }

// ---- Processor meters ----

int32_t pmr_getTotalThreadTime(pid_t task, double* seconds)
{
    ProcStat process;
    if (int err = readProcStat(processPath(task) + "/stat", &process)) {
        if (seconds)
            *seconds = 0;
        return err;
    }
    // Start from the process's total, which includes every live thread; take away the live
    // threads and add back each one that is readable and not idle.
    uint64_t liveTicks = 0, countedTicks = 0;
    int err = forEachThread(task, [&](const char*, const ProcStat& st) {
        liveTicks += st.utimeTicks + st.stimeTicks;
        if (!isIdle(st))
            countedTicks += st.utimeTicks + st.stimeTicks;
    });
    const uint64_t total = process.utimeTicks + process.stimeTicks;
    const uint64_t finished = total > liveTicks ? total - liveTicks : 0;
    if (seconds)
        *seconds = double(finished + countedTicks) / double(ticksPerSecond());
    return err;
}

void pmrCPUMeter_beginThreadMeter(PMRCPUMeter* meter)
{
    meter->mThreadBeginTime = 0;
    meter->mBeginTime = pmr_getCurrentTime();
    bool ok = false;
    const double t = threadCPUTime(&ok);
    if (ok)
        meter->mThreadBeginTime = t;
}

void pmrCPUMeter_endThreadMeter(PMRCPUMeter* meter)
{
    meter->mThreadEndTime = 0;
    meter->mEndTime = pmr_getCurrentTime();
    bool ok = false;
    const double t = threadCPUTime(&ok);
    if (ok)
        meter->mThreadEndTime = t;
}

static void taskMeter(double* wall, double* field, const char* failure)
{
    *field = 0;
    *wall = pmr_getCurrentTime();
    double seconds = 0;
    if (pmr_getTotalThreadTime(0, &seconds) != 0) {
        std::fputs(failure, stdout);
        std::fflush(stdout);
        return;
    }
    *field = seconds;
}

void pmrCPUMeter_beginTaskMeter(PMRCPUMeter* meter)
{
    if (meter)
        taskMeter(&meter->mBeginTime, &meter->mTaskBeginTime, "pmrCPUMeter_beginProcessMeter() failed!");
}

void pmrCPUMeter_endTaskMeter(PMRCPUMeter* meter)
{
    if (meter)
        taskMeter(&meter->mEndTime, &meter->mTaskEndTime, "pmrCPUMeter_endProcessMeter() failed!");
}

double pmrCPUMeter_taskCPUPercentage(const PMRCPUMeter* meter)
{
    return (meter->mTaskEndTime - meter->mTaskBeginTime) / (meter->mEndTime - meter->mBeginTime) * 100.0;
}

double pmrCPUMeter_threadCPUPercentage(const PMRCPUMeter* meter)
{
    return (meter->mThreadEndTime - meter->mThreadBeginTime) / (meter->mEndTime - meter->mBeginTime) * 100.0;
}

double pmrCPUMeter_immediateThreadCpuPercentage()
{
    ProcStat st;
    double uptime = 0, permille = 0;
    const std::string path = processPath(0) + "/task/" + std::to_string(gettid()) + "/stat";
    if (readProcStat(path, &st) != 0 || !uptimeSeconds(&uptime) || !threadUsagePermille(st, uptime, &permille))
        return 0;
    return permille / 10.0;
}

double pmrCPUMeter_immediateTaskCpuPercentage()
{
    double uptime = 0;
    if (!uptimeSeconds(&uptime))
        return 0;
    double sum = 0;
    if (forEachThread(0, [&](const char*, const ProcStat& st) {
            double permille = 0;
            if (!isIdle(st) && threadUsagePermille(st, uptime, &permille))
                sum += permille / 10.0;
        }) != 0)
        return 0;
    return sum;
}
