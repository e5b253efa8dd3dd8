// The pipeline's small threading layer: a recursive mutex, a thread, an event object and, on top of
// them, the worker-thread base with its request/reply handshake. Waits take milliseconds, with
// kMPLInfinite meaning no limit; they answer kMPLWaitOK, kMPLWaitTimeout or kMPLWaitFailed.
// Everything runs on POSIX threads, and timed waits count on the monotonic clock.
#pragma once

#include <functional>

#include <pthread.h>

#include <ctime>

constexpr unsigned long kMPLInfinite = 4294967295UL;
constexpr int kMPLWaitOK = 0;
constexpr int kMPLWaitTimeout = 2;
constexpr int kMPLWaitFailed = 3;

class MPLMutex {
public:
    virtual ~MPLMutex() = default;
    // Locks, waiting at most `timeout` ms (0 only tries); the owner may lock again and must release
    // as often.
    virtual int wait(unsigned long timeout) = 0;
    virtual bool release() = 0;

    static MPLMutex* CreateMutex(const char* name);
};

// A lock that lives and dies with the object that holds it as a member.
class MPLMutexObj : public MPLMutex {
public:
    MPLMutexObj();
    ~MPLMutexObj() override;
    MPLMutexObj(const MPLMutexObj&) = delete;
    MPLMutexObj& operator=(const MPLMutexObj&) = delete;

    int wait(unsigned long timeout) override;
    bool release() override;

private:
    MPLMutex* m_mutex;
};

// Holds an MPLMutex for one scope, so that every path releases it.
class MPLMutexLocker {
public:
    explicit MPLMutexLocker(MPLMutex& mutex) : m_mutex(mutex) { m_mutex.wait(kMPLInfinite); }
    ~MPLMutexLocker() { m_mutex.release(); }
    MPLMutexLocker(const MPLMutexLocker&) = delete;
    MPLMutexLocker& operator=(const MPLMutexLocker&) = delete;

private:
    MPLMutex& m_mutex;
};

// 0, 1 and 2 are the real-time levels (highest first); 3 is the normal level.
enum MPLThreadPriority { kMPLPriorityRealTime0 = 0, kMPLPriorityRealTime1 = 1, kMPLPriorityRealTime2 = 2, kMPLPriorityNormal = 3 };
enum MPLThreadState { kMPLThreadNotRunning = 0, kMPLThreadRunning = 1 };

class MPLThread {
public:
    virtual ~MPLThread() = default;
    // Starts the thread in entry(argument); -1 when it was started before or cannot start.
    virtual int run(unsigned long (*entry)(void*), void* argument) = 0;
    virtual int setPriority(MPLThreadPriority priority) = 0;
    virtual MPLThreadPriority getPriority() const = 0;
    virtual MPLThreadState getState() = 0;
    virtual pthread_t getID() const = 0;

    static MPLThread* CreateThread(MPLThreadPriority priority);
    // Yields the processor for 0, otherwise sleeps.
    static void sleep(unsigned long ms);
    static void setThreadName(const char* name);
};

// An event: set, cleared, waited for. A manual-reset signal stays set until resetSignal; an
// automatic-reset one is consumed by the wait it ends. pulse releases one current waiter and
// leaves the flag as it is.
class MPLThreadSignal {
public:
    virtual ~MPLThreadSignal() = default;
    virtual int init(bool manualReset, bool initiallySet) = 0;
    virtual int kill() = 0;
    virtual int setSignal() = 0;
    virtual int resetSignal() = 0;
    virtual int wait(unsigned long timeout) = 0;
    virtual int pulse() = 0;

    static MPLThreadSignal* CreateThreadSignal();
    // The absolute monotonic time `ms` from now.
    static void getTimespecForTimeout(unsigned long ms, timespec& deadline);
};

// An active object: threadProc runs on the object's own thread and serves requests that owners
// send with callWorker. One request is outstanding at a time; callWorker returns what the worker
// passes to reply. The owner makes threadProc return (its stop code, or closeHook) and calls close
// before destroying the object.
class MPLWorkerThread {
public:
    MPLWorkerThread();
    virtual ~MPLWorkerThread();
    MPLWorkerThread(const MPLWorkerThread&) = delete;
    MPLWorkerThread& operator=(const MPLWorkerThread&) = delete;

    // Starts the worker's thread; -1 when it runs already or no thread can be started.
    int create();
    int close();
    // -1 at once for a worker without a thread: nobody would ever answer.
    int callWorker(unsigned long code);
    // Sets the worker's priority; called on the worker itself (without the handshake's lock, which a
    // waiting caller holds). -1 when the level is refused.
    int setWorkerPriority(MPLThreadPriority priority);

    // Asked by every create before the thread is made; a non-zero answer refuses the start, as a
    // system without a thread to give would. Empty (the default) lets every start go ahead. Tests
    // stand in for such a system with it; it must not change while workers start.
    using StartCheck = std::function<int(const MPLWorkerThread& worker)>;
    static void setStartCheck(StartCheck check);

protected:
    virtual int threadProc() = 0;
    // Runs on the closing thread before the join; for workers that do not wait for requests.
    virtual void closeHook() {}

    unsigned long getRequest();
    bool getRequest(unsigned long& code);
    // Looks for a pending request, waiting at most `timeout` ms; the request stays pending (and
    // visible to later looks) until reply.
    bool checkRequest(unsigned long& code, unsigned long timeout);
    void reply(int value);
    // The loop of a worker that streams on one request and ends on another: every request is answered
    // with 0 at once; workCode runs work, and afterEach follows every request but the exit.
    int serveRequests(unsigned long exitCode, unsigned long workCode, const std::function<void()>& work,
                      const std::function<void()>& afterEach = {});

private:
    static unsigned long entry(void* self);

    MPLThread* m_thread = nullptr;
    MPLMutexObj m_lock;
    MPLThreadSignal* m_request;
    MPLThreadSignal* m_reply;
    unsigned long m_requestCode = 0;
    int m_replyValue = 0;
};
