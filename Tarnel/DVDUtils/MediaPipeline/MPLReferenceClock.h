// The pipeline's reference clock: tells the time on the pipeline's time line (monotonic system time
// plus the shifts render filters apply to follow their device), never going backwards, and calls
// advise requests back on its own thread, once at a time or periodically.
#pragma once

#include "MPLThread.h"
#include "MPLTimeValue.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <utility>

class MPLiReferenceClock {
public:
    virtual int getTime(MPLTimeValue& now) = 0;
    // Cookies start at 1; 0 means the request was refused.
    virtual unsigned long adviseTime(const MPLTimeValue& base, const MPLTimeValue& offset, void (*callback)(void*),
                                     void* argument) = 0;
    virtual unsigned long advisePeriodic(const MPLTimeValue& start, const MPLTimeValue& period,
                                         void (*callback)(void*), void* argument) = 0;
    virtual int unadvise(unsigned long cookie) = 0;
    virtual ~MPLiReferenceClock() = default;
};

class MPLiClockAdjust {
public:
    virtual int setClockDelta(const MPLTimeValue& delta) = 0;
    virtual ~MPLiClockAdjust() = default;
};

struct MPLAdviseRequest {
    MPLTimeValue due;
    MPLTimeValue period;
    void (*callback)(void*) = nullptr;
    void* argument = nullptr;
    bool periodic = false;
    uint32_t cookie = 0;
};

// The advise requests of one clock, served by one thread (the advise thread).
class MPLSchedule {
public:
    MPLSchedule();
    virtual ~MPLSchedule();
    MPLSchedule(const MPLSchedule&) = delete;
    MPLSchedule& operator=(const MPLSchedule&) = delete;

    void setAdviseThread();
    void signalAdviseTimeChange();
    int waitForAdviseTimeChange(unsigned long ms);
    unsigned long getAdviseCount();
    bool getNextAdviseTime(MPLTimeValue& due);

    unsigned long addAdviseRequest(const MPLAdviseRequest& request);
    // Calls every request due at or before `now` (callbacks run without the lock); a periodic
    // request more than the late margin behind skips its missed ticks. False when no request is
    // left, otherwise the earliest due time in `next`.
    bool advise(const MPLTimeValue& now, MPLTimeValue& next);
    // From any thread but the advise thread, waits for a running callback to return first.
    int unadvise(unsigned long cookie);

    // How late a periodic tick may be and still be called.
    static constexpr int64_t kLateMargin = 100000;

private:
    MPLThreadSignal* m_timeChange;
    std::map<uint32_t, MPLAdviseRequest> m_requests;
    std::set<std::pair<int64_t, uint32_t>> m_due; // (due time, cookie)
    uint32_t m_nextCookie = 1;
    std::recursive_mutex m_lock;
    std::condition_variable_any m_callbackDone;
    pthread_t m_adviseThread {};
    bool m_hasAdviseThread = false;
    bool m_inCallback = false;
};

using MPLSystemTimeSource = int (*)(MPLTimeValue& now);

class MPLReferenceClock : public MPLiReferenceClock, public MPLiClockAdjust, public MPLWorkerThread {
public:
    // The time source is the system time unless a test gives its own.
    explicit MPLReferenceClock(MPLSystemTimeSource systemTime = nullptr);
    ~MPLReferenceClock() override;

    int getTime(MPLTimeValue& now) override;
    // Both refuse (0) on a clock whose thread could not start: nothing would ever deliver them.
    unsigned long adviseTime(const MPLTimeValue& base, const MPLTimeValue& offset, void (*callback)(void*),
                             void* argument) override;
    unsigned long advisePeriodic(const MPLTimeValue& start, const MPLTimeValue& period, void (*callback)(void*),
                                 void* argument) override;
    int unadvise(unsigned long cookie) override;
    int setClockDelta(const MPLTimeValue& delta) override;

protected:
    int threadProc() override;
    void closeHook() override;

private:
    std::atomic<bool> m_closing { false };
    bool m_threadStarted = false;
    MPLMutex* m_lock;
    MPLTimeValue m_lastTime;
    MPLTimeValue m_delta;
    MPLSchedule* m_schedule;
    MPLSystemTimeSource m_systemTime;
};

class MPLTimerManager {
public:
    // Microseconds since the system started; 0.
    static int getSystemTime(MPLTimeValue& now);
    // Whether a sample (27 MHz units, like the segment start) would be shown within the lateness
    // margin or is overdue, for a stream whose segment start is shown at graph time `graphStart`.
    static bool mediaSampleIsLate(MPLiReferenceClock* clock, uint64_t sampleTime, const MPLTimeValue& graphStart,
                                  uint64_t segmentStart);

    static MPLTimeValue lateMargin;
};
