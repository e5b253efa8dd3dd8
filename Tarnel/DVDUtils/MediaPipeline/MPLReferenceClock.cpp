#include "MPLReferenceClock.h"

MPLTimeValue MPLTimerManager::lateMargin(100000);

int MPLTimerManager::getSystemTime(MPLTimeValue& now)
{
    now = MPLTimeValue(mplMonotonicMicroseconds());
    return 0;
}

bool MPLTimerManager::mediaSampleIsLate(MPLiReferenceClock* clock, uint64_t sampleTime, const MPLTimeValue& graphStart,
                                        uint64_t segmentStart)
{
    if (!clock)
        return false;
    MPLTimeValue now;
    clock->getTime(now);
    const int64_t elapsed = now.value + lateMargin.value - graphStart.value; // microseconds
    if (elapsed <= 0)
        return false;
    const uint64_t position = sampleTime > segmentStart ? sampleTime - segmentStart : 0; // 27 MHz ticks
    // 27 ticks make a microsecond: compared exactly, so a sample is not late at exactly its due time.
    return __int128(elapsed) * 27 > __int128(position);
}

MPLSchedule::MPLSchedule() : m_timeChange(MPLThreadSignal::CreateThreadSignal()) { m_timeChange->init(false, false); }

MPLSchedule::~MPLSchedule() { delete m_timeChange; }

void MPLSchedule::setAdviseThread()
{
    std::lock_guard lock(m_lock);
    m_adviseThread = pthread_self();
    m_hasAdviseThread = true;
}

void MPLSchedule::signalAdviseTimeChange() { m_timeChange->setSignal(); }

int MPLSchedule::waitForAdviseTimeChange(unsigned long ms) { return m_timeChange->wait(ms); }

unsigned long MPLSchedule::getAdviseCount()
{
    std::lock_guard lock(m_lock);
    return m_requests.size();
}

bool MPLSchedule::getNextAdviseTime(MPLTimeValue& due)
{
    std::lock_guard lock(m_lock);
    if (m_due.empty())
        return false;
    due = MPLTimeValue(m_due.begin()->first);
    return true;
}

unsigned long MPLSchedule::addAdviseRequest(const MPLAdviseRequest& request)
{
    std::lock_guard lock(m_lock);
    const uint32_t cookie = m_nextCookie;
    if (cookie == 0 || m_requests.count(cookie))
        return 0;
    MPLAdviseRequest& stored = m_requests[cookie] = request;
    stored.cookie = cookie;
    m_due.insert({ stored.due.value, cookie });
    if (m_due.begin()->second == cookie)
        m_timeChange->setSignal();
    ++m_nextCookie;
    if (m_nextCookie == 0)
        m_nextCookie = 1; // 0 is never a cookie
    return cookie;
}

bool MPLSchedule::advise(const MPLTimeValue& now, MPLTimeValue& next)
{
    std::unique_lock lock(m_lock);
    while (!m_due.empty() && m_due.begin()->first <= now.value) {
        const auto [due, cookie] = *m_due.begin();
        MPLAdviseRequest& request = m_requests[cookie];
        if (request.periodic && due + kLateMargin < now.value) {
            m_due.erase(m_due.begin());
            request.due.value += request.period.value;
            m_due.insert({ request.due.value, cookie });
            continue;
        }
        const MPLAdviseRequest call = request;
        m_inCallback = true;
        lock.unlock();
        call.callback(call.argument);
        lock.lock();
        m_inCallback = false;
        m_callbackDone.notify_all();
        auto it = m_requests.find(cookie);
        if (it == m_requests.end())
            continue; // removed by its own callback
        m_due.erase({ it->second.due.value, cookie });
        if (it->second.periodic) {
            it->second.due.value += it->second.period.value;
            m_due.insert({ it->second.due.value, cookie });
        } else {
            m_requests.erase(it);
        }
    }
    if (m_due.empty())
        return false;
    next = MPLTimeValue(m_due.begin()->first);
    return true;
}

int MPLSchedule::unadvise(unsigned long cookie)
{
    std::unique_lock lock(m_lock);
    if (!(m_hasAdviseThread && pthread_equal(m_adviseThread, pthread_self())))
        m_callbackDone.wait(lock, [this] { return !m_inCallback; });
    if (cookie > UINT32_MAX)
        return -1;
    auto it = m_requests.find(uint32_t(cookie));
    if (it == m_requests.end())
        return -1;
    m_due.erase({ it->second.due.value, it->first });
    m_requests.erase(it);
    return 0;
}

MPLReferenceClock::MPLReferenceClock(MPLSystemTimeSource systemTime)
    : m_lock(MPLMutex::CreateMutex("MPLReferenceClock")), m_schedule(new MPLSchedule),
      m_systemTime(systemTime ? systemTime : &MPLTimerManager::getSystemTime)
{
    m_systemTime(m_lastTime);
    m_threadStarted = create() == 0;
}

MPLReferenceClock::~MPLReferenceClock()
{
    close();
    delete m_schedule;
    delete m_lock;
}

int MPLReferenceClock::getTime(MPLTimeValue& now)
{
    MPLMutexLocker locker(*m_lock);
    MPLTimeValue system;
    m_systemTime(system);
    const MPLTimeValue t = system + m_delta;
    if (t < m_lastTime) {
        now = m_lastTime;
    } else {
        m_lastTime = t;
        now = t;
    }
    return 0;
}

unsigned long MPLReferenceClock::adviseTime(const MPLTimeValue& base, const MPLTimeValue& offset,
                                            void (*callback)(void*), void* argument)
{
    if (!callback || !m_threadStarted)
        return 0;
    MPLAdviseRequest request;
    request.due = base + offset;
    request.callback = callback;
    request.argument = argument;
    return m_schedule->addAdviseRequest(request);
}

unsigned long MPLReferenceClock::advisePeriodic(const MPLTimeValue& start, const MPLTimeValue& period,
                                                void (*callback)(void*), void* argument)
{
    // A period that does not move forward would keep the clock thread calling forever.
    if (!callback || period.value <= 0 || !m_threadStarted)
        return 0;
    MPLAdviseRequest request;
    request.due = start;
    request.period = period;
    request.callback = callback;
    request.argument = argument;
    request.periodic = true;
    return m_schedule->addAdviseRequest(request);
}

int MPLReferenceClock::unadvise(unsigned long cookie) { return m_schedule->unadvise(cookie); }

int MPLReferenceClock::setClockDelta(const MPLTimeValue& delta)
{
    MPLMutexLocker locker(*m_lock);
    m_delta = m_delta + delta;
    if (m_schedule->getAdviseCount() > 0)
        m_schedule->signalAdviseTimeChange();
    return 0;
}

int MPLReferenceClock::threadProc()
{
    m_schedule->setAdviseThread();
    while (!m_closing.load()) {
        MPLTimeValue now;
        getTime(now);
        MPLTimeValue next;
        if (m_schedule->advise(now + MPLTimeValue(1000), next)) {
            const int64_t rest = next.value - now.value;
            const int64_t ms = rest <= 0 ? 0 : (rest + 500) / 1000;
            m_schedule->waitForAdviseTimeChange(ms >= int64_t(kMPLInfinite) ? kMPLInfinite - 1 : (unsigned long)ms);
        } else {
            m_schedule->waitForAdviseTimeChange(kMPLInfinite);
        }
    }
    return 0;
}

void MPLReferenceClock::closeHook()
{
    m_closing = true;
    m_schedule->signalAdviseTimeChange();
}
