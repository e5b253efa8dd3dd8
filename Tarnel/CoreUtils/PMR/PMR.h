// The exported performance-measurement functions: the shared context and its instruments,
// and the small measuring records (timers, counters, memory and processor meters) that callers
// embed in their own objects. Usable from any code; none of the record functions allocates or locks.
#pragma once

#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <sys/types.h>

class PMRInstrument;

// ---- Context and instruments ----

// Configures the shared context: with parameters as given, without them from the user default "PMR".
void pmrInit(const QVariantMap* parameters = nullptr);
void pmrFini();
void pmrContext_setParameters(const QVariantMap* parameters);
// The instrument of that name, made on first request (a no-op one unless configured otherwise).
PMRInstrument* pmrContext_instrument(const QString& name);
// As pmrContext_instrument, but never null.
PMRInstrument* pmrContext_cppInstrument(const QString& name);
QString pmrContext_applicationName();
QString pmrContext_logPath();

void pmrInstrument_logString(PMRInstrument* instrument, const QString& key, const QString& value, const QString& comment);
void pmrInstrument_logDouble(PMRInstrument* instrument, const QString& key, double value, const QString& comment);
void pmrInstrument_logUInt32(PMRInstrument* instrument, const QString& key, uint32_t value, const QString& comment);
void pmrInstrument_logSInt32(PMRInstrument* instrument, const QString& key, int32_t value, const QString& comment);
void pmrInstrument_logUInt64(PMRInstrument* instrument, const QString& key, uint64_t value, const QString& comment);
void pmrInstrument_logSInt64(PMRInstrument* instrument, const QString& key, int64_t value, const QString& comment);
void pmrInstrument_logBool(PMRInstrument* instrument, const QString& key, bool value, const QString& comment);

// Plain-class code that calls doLog directly brackets each call with these. Nothing needs
// collecting in this runtime, so the pool is a token only.
void* PMRInstrument_private_createPool();
void PMRInstrument_private_deletePool(void* pool);

// ---- Timers and counters ----

struct PMRTimer {
    double mBeginTime; // seconds
    double mDeltaTime; // accumulated seconds
};

struct PMRCounter {
    uint32_t mCount;
};

// Wall-clock now: time of day in seconds (microsecond resolution).
double pmr_getCurrentTime();

void pmrTimer_init(PMRTimer* timer);
void pmrTimer_begin(PMRTimer* timer);
void pmrTimer_end(PMRTimer* timer);
void pmrTimer_pause(PMRTimer* timer);
void pmrTimer_resume(PMRTimer* timer);
double pmrTimer_delta(const PMRTimer* timer);

void pmrCounter_set(PMRCounter* counter, uint32_t value);
void pmrCounter_increment(PMRCounter* counter);
uint32_t pmrCounter_count(const PMRCounter* counter);

// ---- Memory meters ----

// A snapshot of the process's basic figures, eight 32-bit words. Sizes that do not fit 32 bits
// are held at 0xFFFFFFFF; the size functions below give the full figures.
struct PMRTaskInfo {
    int32_t suspendCount;
    uint32_t virtualSize;  // bytes
    uint32_t residentSize; // bytes
    int32_t userTimeSeconds;   // CPU time of the process's finished threads
    int32_t userTimeMicroseconds;
    int32_t systemTimeSeconds;
    int32_t systemTimeMicroseconds;
    int32_t policy; // scheduling policy
};
static_assert(sizeof(PMRTaskInfo) == 32, "eight 32-bit words");

struct PMRMemoryMeter {
    PMRTaskInfo beginTaskInfo;
    PMRTaskInfo endTaskInfo;
};

void pmrMemoryMeter_begin(PMRMemoryMeter* meter);
void pmrMemoryMeter_end(PMRMemoryMeter* meter);
int64_t pmrMemoryMeter_residentSizeDelta(const PMRMemoryMeter* meter);
int64_t pmrMemoryMeter_virtualSizeDelta(const PMRMemoryMeter* meter);
uint64_t pmrMemoryMeter_residentSize();
int64_t pmrMemoryMeter_virtualSize();
bool sharedVirtualMemoryRegionInCurrentTask();
// Fills the snapshot of the calling process. Returns 0, an errno value, or 5 for a null buffer.
int32_t pmr_getTaskInfo(PMRTaskInfo* info);

// ---- Processor meters ----

struct PMRCPUMeter {
    double mBeginTime; // wall clock, seconds
    double mEndTime;
    double mTaskBeginTime; // CPU seconds of the whole process
    double mTaskEndTime;
    double mThreadBeginTime; // CPU seconds of the calling thread
    double mThreadEndTime;
};

void pmrCPUMeter_beginThreadMeter(PMRCPUMeter* meter);
void pmrCPUMeter_endThreadMeter(PMRCPUMeter* meter);
void pmrCPUMeter_beginTaskMeter(PMRCPUMeter* meter);
void pmrCPUMeter_endTaskMeter(PMRCPUMeter* meter);
double pmrCPUMeter_taskCPUPercentage(const PMRCPUMeter* meter);
double pmrCPUMeter_threadCPUPercentage(const PMRCPUMeter* meter);
// Usage of the calling thread, and the sum over the process's threads, in percent of one processor.
double pmrCPUMeter_immediateThreadCpuPercentage();
double pmrCPUMeter_immediateTaskCpuPercentage();
// CPU seconds used by a process (0 = this process). Returns 0 or an errno value; the sum found
// so far is stored even on failure.
int32_t pmr_getTotalThreadTime(pid_t task, double* seconds);
