#include "MPLThread.h"

#include "MPLTimeValue.h"

#include <sched.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

int64_t mplMonotonicMicroseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

timespec mplMonotonicDeadline(unsigned long ms)
{
    timespec deadline {};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += time_t(ms / 1000);
    deadline.tv_nsec += long(ms % 1000) * 1000000;
    if (deadline.tv_nsec >= 1000000000) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000;
    }
    return deadline;
}

namespace {

class MPLMutexPosixImpl final : public MPLMutex {
public:
    MPLMutexPosixImpl()
    {
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
        pthread_mutex_init(&m_mutex, &attr);
        pthread_mutexattr_destroy(&attr);
    }
    ~MPLMutexPosixImpl() override { pthread_mutex_destroy(&m_mutex); }

    int wait(unsigned long timeout) override
    {
        int rc;
        if (timeout == kMPLInfinite) {
            rc = pthread_mutex_lock(&m_mutex);
        } else if (timeout == 0) {
            rc = pthread_mutex_trylock(&m_mutex);
            if (rc == EBUSY)
                return kMPLWaitTimeout;
        } else {
            const timespec deadline = mplMonotonicDeadline(timeout);
            rc = pthread_mutex_clocklock(&m_mutex, CLOCK_MONOTONIC, &deadline);
            if (rc == ETIMEDOUT)
                return kMPLWaitTimeout;
        }
        return rc == 0 ? kMPLWaitOK : kMPLWaitFailed;
    }

    bool release() override { return pthread_mutex_unlock(&m_mutex) == 0; }

private:
    pthread_mutex_t m_mutex;
};

// Real-time levels need a privilege ordinary users lack; the pipeline then runs at the normal
// policy and says so once per process rather than once per thread.
void noteRealTimeRefused()
{
    static std::atomic<bool> said { false };
    if (!said.exchange(true))
        std::fprintf(stderr, "MPLThread: real-time scheduling refused (%s); threads run at normal priority\n",
                     std::strerror(EPERM));
}

int schedPriorityForLevel(MPLThreadPriority level)
{
    switch (level) {
    case kMPLPriorityRealTime0: return 50;
    case kMPLPriorityRealTime1: return 49;
    case kMPLPriorityRealTime2: return 48;
    default: return 0;
    }
}

bool isRealTime(MPLThreadPriority level) { return level >= kMPLPriorityRealTime0 && level <= kMPLPriorityRealTime2; }

class MPLThreadPosixImpl final : public MPLThread {
public:
    explicit MPLThreadPosixImpl(MPLThreadPriority priority) : m_priority(priority) {}

    ~MPLThreadPosixImpl() override
    {
        if (m_started)
            pthread_join(m_handle, nullptr);
    }

    int run(unsigned long (*entry)(void*), void* argument) override
    {
        MPLMutexLocker locker(m_lock);
        if (m_started || !entry)
            return -1;
        m_entry = entry;
        m_argument = argument;

        int rc = EPERM;
        if (isRealTime(m_priority)) {
            pthread_attr_t attr;
            pthread_attr_init(&attr);
            sched_param param {};
            param.sched_priority = clampedPriority(SCHED_FIFO, schedPriorityForLevel(m_priority));
            pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED);
            pthread_attr_setschedpolicy(&attr, SCHED_FIFO);
            pthread_attr_setschedparam(&attr, &param);
            rc = pthread_create(&m_handle, &attr, &MPLThreadPosixImpl::start, this);
            pthread_attr_destroy(&attr);
            if (rc == EPERM)
                noteRealTimeRefused();
        }
        if (rc == EPERM)
            rc = pthread_create(&m_handle, nullptr, &MPLThreadPosixImpl::start, this);
        if (rc != 0) {
            errno = rc;
            std::perror("pthread_create");
            return -1;
        }
        m_started = true;
        m_state = kMPLThreadRunning;
        return 0;
    }

    int setPriority(MPLThreadPriority priority) override
    {
        MPLMutexLocker locker(m_lock);
        if (!m_started || m_state != kMPLThreadRunning) {
            m_priority = priority;
            return 0;
        }
        int policy = SCHED_OTHER;
        sched_param param {};
        if (pthread_getschedparam(m_handle, &policy, &param) != 0)
            return -1;
        const int wanted = schedPriorityForLevel(priority);
        if (wanted > 0 && policy == SCHED_OTHER)
            policy = SCHED_FIFO;
        param.sched_priority = clampedPriority(policy, wanted);
        int rc = pthread_setschedparam(m_handle, policy, &param);
        if (rc == EPERM && policy != SCHED_OTHER) {
            noteRealTimeRefused();
            param.sched_priority = 0;
            rc = pthread_setschedparam(m_handle, SCHED_OTHER, &param);
        }
        if (rc != 0) {
            errno = rc;
            std::perror("MPLThreadPosixImpl::internalSetPriority");
            return -1;
        }
        m_priority = priority;
        return 0;
    }

    MPLThreadPriority getPriority() const override
    {
        MPLMutexLocker locker(m_lock);
        return m_priority;
    }

    MPLThreadState getState() override
    {
        MPLMutexLocker locker(m_lock);
        return m_state;
    }

    pthread_t getID() const override
    {
        MPLMutexLocker locker(m_lock);
        return m_started ? m_handle : pthread_t {};
    }

private:
    static int clampedPriority(int policy, int wanted)
    {
        const int low = sched_get_priority_min(policy), high = sched_get_priority_max(policy);
        return wanted < low ? low : wanted > high ? high : wanted;
    }

    static void* start(void* self)
    {
        auto* thread = static_cast<MPLThreadPosixImpl*>(self);
        unsigned long (*entry)(void*);
        void* argument;
        {
            MPLMutexLocker locker(thread->m_lock);
            entry = thread->m_entry;
            argument = thread->m_argument;
        }
        entry(argument);
        MPLMutexLocker locker(thread->m_lock);
        thread->m_state = kMPLThreadNotRunning;
        return nullptr;
    }

    pthread_t m_handle {};
    bool m_started = false;
    MPLThreadPriority m_priority;
    MPLThreadState m_state = kMPLThreadNotRunning;
    mutable MPLMutexObj m_lock;
    unsigned long (*m_entry)(void*) = nullptr;
    void* m_argument = nullptr;
};

class MPLThreadSignalPosixImpl final : public MPLThreadSignal {
public:
    ~MPLThreadSignalPosixImpl() override { kill(); }

    int init(bool manualReset, bool initiallySet) override
    {
        if (m_live)
            kill();
        pthread_condattr_t attr;
        pthread_condattr_init(&attr);
        pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
        pthread_cond_init(&m_condition, &attr);
        pthread_condattr_destroy(&attr);
        pthread_mutex_init(&m_mutex, nullptr);
        m_manualReset = manualReset;
        m_set = initiallySet;
        m_waiting = 0;
        m_pulses = 0;
        m_live = true;
        return 0;
    }

    int kill() override
    {
        if (!m_live)
            return 0;
        m_live = false;
        const int a = pthread_cond_destroy(&m_condition);
        const int b = pthread_mutex_destroy(&m_mutex);
        return a == 0 && b == 0 ? 0 : -1;
    }

    int setSignal() override
    {
        if (!m_live || pthread_mutex_lock(&m_mutex) != 0)
            return -1;
        m_set = true;
        int rc = 0;
        if (m_waiting > 0)
            rc = m_manualReset ? pthread_cond_broadcast(&m_condition) : pthread_cond_signal(&m_condition);
        pthread_mutex_unlock(&m_mutex);
        return rc == 0 ? 0 : -1;
    }

    int resetSignal() override
    {
        if (!m_live || pthread_mutex_lock(&m_mutex) != 0)
            return -1;
        m_set = false;
        pthread_mutex_unlock(&m_mutex);
        return 0;
    }

    int wait(unsigned long timeout) override
    {
        if (!m_live || pthread_mutex_lock(&m_mutex) != 0)
            return kMPLWaitFailed;
        int result = kMPLWaitOK;
        if (!m_set) {
            if (timeout == 0) {
                pthread_mutex_unlock(&m_mutex);
                return kMPLWaitTimeout;
            }
            const timespec deadline = timeout == kMPLInfinite ? timespec {} : mplMonotonicDeadline(timeout);
            ++m_waiting;
            bool pulsed = false;
            while (!m_set) {
                if (m_pulses > 0) {
                    --m_pulses;
                    pulsed = true;
                    break;
                }
                const int rc = timeout == kMPLInfinite ? pthread_cond_wait(&m_condition, &m_mutex)
                                                       : pthread_cond_timedwait(&m_condition, &m_mutex, &deadline);
                if (rc == ETIMEDOUT && !m_set && m_pulses == 0) {
                    result = kMPLWaitTimeout;
                    break;
                }
                if (rc != 0 && rc != ETIMEDOUT) {
                    result = kMPLWaitFailed;
                    break;
                }
            }
            --m_waiting;
            if (m_pulses > m_waiting)
                m_pulses = m_waiting; // a pulse is for threads that waited when it came
            if (pulsed || result != kMPLWaitOK) {
                pthread_mutex_unlock(&m_mutex);
                return result;
            }
        }
        if (!m_manualReset)
            m_set = false;
        pthread_mutex_unlock(&m_mutex);
        return kMPLWaitOK;
    }

    int pulse() override
    {
        if (!m_live || pthread_mutex_lock(&m_mutex) != 0)
            return -1;
        // Only threads that wait now can be released, one per pulse.
        if (m_waiting > m_pulses) {
            ++m_pulses;
            pthread_cond_broadcast(&m_condition);
        }
        pthread_mutex_unlock(&m_mutex);
        return 0;
    }

private:
    int m_waiting = 0;
    int m_pulses = 0;
    bool m_set = false;
    pthread_cond_t m_condition;
    pthread_mutex_t m_mutex;
    bool m_manualReset = false;
    bool m_live = false;
};

} // namespace

MPLMutex* MPLMutex::CreateMutex(const char*) { return new MPLMutexPosixImpl; }

MPLMutexObj::MPLMutexObj() : m_mutex(MPLMutex::CreateMutex(nullptr)) {}
MPLMutexObj::~MPLMutexObj() { delete m_mutex; }
int MPLMutexObj::wait(unsigned long timeout) { return m_mutex->wait(timeout); }
bool MPLMutexObj::release() { return m_mutex->release(); }

MPLThread* MPLThread::CreateThread(MPLThreadPriority priority) { return new MPLThreadPosixImpl(priority); }

void MPLThread::sleep(unsigned long ms)
{
    if (ms == 0) {
        sched_yield();
        return;
    }
    timespec rest { time_t(ms / 1000), long(ms % 1000) * 1000000 };
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &rest, &rest) == EINTR) {
    }
}

void MPLThread::setThreadName(const char*) {}

MPLThreadSignal* MPLThreadSignal::CreateThreadSignal() { return new MPLThreadSignalPosixImpl; }

void MPLThreadSignal::getTimespecForTimeout(unsigned long ms, timespec& deadline) { deadline = mplMonotonicDeadline(ms); }

MPLWorkerThread::MPLWorkerThread()
    : m_request(MPLThreadSignal::CreateThreadSignal()), m_reply(MPLThreadSignal::CreateThreadSignal())
{
    m_request->init(true, false);
    m_reply->init(false, false);
}

MPLWorkerThread::~MPLWorkerThread()
{
    delete m_thread; // joins a thread that still runs
    delete m_reply;
    delete m_request;
}

unsigned long MPLWorkerThread::entry(void* self)
{
    return static_cast<unsigned long>(static_cast<MPLWorkerThread*>(self)->threadProc());
}

namespace {

std::mutex& startCheckLock()
{
    static std::mutex lock;
    return lock;
}

MPLWorkerThread::StartCheck& startCheck()
{
    static MPLWorkerThread::StartCheck check;
    return check;
}

} // namespace

void MPLWorkerThread::setStartCheck(StartCheck check)
{
    std::lock_guard lock(startCheckLock());
    startCheck() = std::move(check);
}

int MPLWorkerThread::create()
{
    MPLMutexLocker locker(m_lock);
    if (m_thread)
        return -1;
    {
        std::lock_guard lock(startCheckLock());
        if (startCheck() && startCheck()(*this) != 0)
            return -1;
    }
    m_thread = MPLThread::CreateThread(kMPLPriorityNormal);
    if (m_thread->run(&MPLWorkerThread::entry, this) != 0) {
        delete m_thread;
        m_thread = nullptr;
        return -1;
    }
    return 0;
}

int MPLWorkerThread::setWorkerPriority(MPLThreadPriority priority)
{
    // The thread object is set before the worker starts and cleared after it ended.
    return m_thread ? m_thread->setPriority(priority) : -1;
}

int MPLWorkerThread::close()
{
    MPLMutexLocker locker(m_lock);
    if (m_thread) {
        closeHook();
        delete m_thread;
        m_thread = nullptr;
    }
    return 0;
}

int MPLWorkerThread::callWorker(unsigned long code)
{
    MPLMutexLocker locker(m_lock);
    if (!m_thread)
        return -1;
    m_requestCode = code;
    m_request->setSignal();
    m_reply->wait(kMPLInfinite);
    return m_replyValue;
}

unsigned long MPLWorkerThread::getRequest()
{
    m_request->wait(kMPLInfinite);
    return m_requestCode;
}

int MPLWorkerThread::serveRequests(unsigned long exitCode, unsigned long workCode, const std::function<void()>& work,
                                   const std::function<void()>& afterEach)
{
    for (;;) {
        const unsigned long code = getRequest();
        reply(0);
        if (code == exitCode)
            return 0;
        if (code == workCode)
            work();
        if (afterEach)
            afterEach();
    }
}

bool MPLWorkerThread::getRequest(unsigned long& code)
{
    if (m_request->wait(kMPLInfinite) != kMPLWaitOK)
        return false;
    code = m_requestCode;
    return true;
}

bool MPLWorkerThread::checkRequest(unsigned long& code, unsigned long timeout)
{
    if (m_request->wait(timeout) != kMPLWaitOK)
        return false;
    code = m_requestCode;
    return true;
}

void MPLWorkerThread::reply(int value)
{
    m_replyValue = value;
    m_request->resetSignal();
    m_reply->setSignal();
}
