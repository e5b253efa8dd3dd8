#include "DVDUtils/MediaPipeline/MPLReferenceClock.h"
#include "MPLTestWatchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace {

struct Tally {
    std::vector<std::string>* log;
    std::string name;
};

void logCall(void* arg)
{
    auto* t = static_cast<Tally*>(arg);
    t->log->push_back(t->name);
}

MPLAdviseRequest oneShot(int64_t due, Tally* t)
{
    MPLAdviseRequest r;
    r.due = MPLTimeValue(due);
    r.callback = &logCall;
    r.argument = t;
    return r;
}

MPLAdviseRequest periodic(int64_t due, int64_t period, Tally* t)
{
    MPLAdviseRequest r = oneShot(due, t);
    r.period = MPLTimeValue(period);
    r.periodic = true;
    return r;
}

TEST(MPLScheduleTest, OneShotsFireOnceEvenWhenLateOrSimultaneous)
{
    MPLSchedule schedule;
    std::vector<std::string> log;
    Tally a { &log, "a" }, b { &log, "b" }, past { &log, "past" }, later { &log, "later" };
    const unsigned long ca = schedule.addAdviseRequest(oneShot(5000, &a));
    schedule.addAdviseRequest(oneShot(5000, &b));
    schedule.addAdviseRequest(oneShot(-1000000, &past));
    const unsigned long cl = schedule.addAdviseRequest(oneShot(9000, &later));
    EXPECT_EQ(ca, 1u);
    EXPECT_EQ(cl, 4u);
    MPLTimeValue next;
    EXPECT_TRUE(schedule.advise(MPLTimeValue(5000), next));
    EXPECT_EQ(next, MPLTimeValue(9000));
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "past");
    EXPECT_EQ(std::count(log.begin(), log.end(), "a"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "b"), 1);
    EXPECT_TRUE(schedule.advise(MPLTimeValue(6000), next)); // nothing new is due
    EXPECT_EQ(log.size(), 3u);
    EXPECT_EQ(schedule.unadvise(ca), -1); // already fired
    EXPECT_EQ(schedule.unadvise(12345), -1);
    EXPECT_EQ(schedule.unadvise(cl), 0);
    EXPECT_FALSE(schedule.advise(MPLTimeValue(100000), next));
    EXPECT_EQ(schedule.getAdviseCount(), 0u);
}

TEST(MPLScheduleTest, PeriodicRequestSkipsTicksMoreThanTheMarginLate)
{
    MPLSchedule schedule;
    std::vector<std::string> log;
    Tally tick { &log, "tick" };
    const int64_t now = 10000000;
    schedule.addAdviseRequest(periodic(now - 1000000, 40000, &tick));
    MPLTimeValue next;
    ASSERT_TRUE(schedule.advise(MPLTimeValue(now), next));
    EXPECT_EQ(log.size(), 3u); // the ticks at now-80000, now-40000 and now
    EXPECT_EQ(next, MPLTimeValue(now + 40000));
    ASSERT_TRUE(schedule.advise(MPLTimeValue(now + 40000), next));
    EXPECT_EQ(log.size(), 4u);
    EXPECT_EQ(next, MPLTimeValue(now + 80000));
}

struct SelfRemover {
    MPLSchedule* schedule;
    unsigned long cookie = 0;
    int calls = 0;
    int unadviseResult = 1;
};

TEST(MPLScheduleTest, CallbackMayRemoveItsOwnRequest)
{
    MPLSchedule schedule;
    schedule.setAdviseThread();
    SelfRemover remover { &schedule };
    MPLAdviseRequest r;
    r.due = MPLTimeValue(0);
    r.period = MPLTimeValue(1000);
    r.periodic = true;
    r.argument = &remover;
    r.callback = [](void* arg) {
        auto* self = static_cast<SelfRemover*>(arg);
        ++self->calls;
        self->unadviseResult = self->schedule->unadvise(self->cookie);
    };
    remover.cookie = schedule.addAdviseRequest(r);
    MPLTimeValue next;
    EXPECT_FALSE(schedule.advise(MPLTimeValue(5000), next));
    EXPECT_EQ(remover.calls, 1);
    EXPECT_EQ(remover.unadviseResult, 0);
    EXPECT_FALSE(schedule.advise(MPLTimeValue(50000), next));
    EXPECT_EQ(remover.calls, 1);
}

std::atomic<int64_t> fakeNow { 0 };
int fakeSystemTime(MPLTimeValue& now)
{
    now = MPLTimeValue(fakeNow.load());
    return 0;
}

TEST(MPLReferenceClockTest, DeltaShiftsExactlyAndTimeNeverGoesBack)
{
    fakeNow = 1000000;
    MPLReferenceClock clock(&fakeSystemTime);
    MPLTimeValue t;
    clock.getTime(t);
    EXPECT_EQ(t, MPLTimeValue(1000000));
    clock.setClockDelta(MPLTimeValue(250000));
    clock.getTime(t);
    EXPECT_EQ(t, MPLTimeValue(1250000));
    clock.setClockDelta(MPLTimeValue(-500000));
    fakeNow = 1400000;
    clock.getTime(t);
    EXPECT_EQ(t, MPLTimeValue(1250000)); // held until the system time catches up
    fakeNow = 1800000;
    clock.getTime(t);
    EXPECT_EQ(t, MPLTimeValue(1550000));
    auto* adjust = dynamic_cast<MPLiClockAdjust*>(static_cast<MPLiReferenceClock*>(&clock));
    ASSERT_NE(adjust, nullptr);
}

TEST(MPLReferenceClockTest, RealClockServesAdviseRequestsOnItsThread)
{
    Watchdog watchdog("reference clock", 120);
    MPLReferenceClock clock;
    MPLTimeValue t1, t2;
    clock.getTime(t1);
    clock.getTime(t2);
    EXPECT_LE(t1, t2);

    static std::atomic<int> oneShotCalls, periodicCalls;
    oneShotCalls = periodicCalls = 0;
    EXPECT_EQ(clock.adviseTime(t2, MPLTimeValue(20000), nullptr, nullptr), 0u); // nothing to call
    EXPECT_EQ(clock.advisePeriodic(t2, MPLTimeValue(0), [](void*) {}, nullptr), 0u);
    ASSERT_NE(clock.adviseTime(t2, MPLTimeValue(20000), [](void*) { ++oneShotCalls; }, nullptr), 0u);
    const unsigned long cookie = clock.advisePeriodic(t2, MPLTimeValue(5000), [](void*) { ++periodicCalls; }, nullptr);
    ASSERT_NE(cookie, 0u);
    while (oneShotCalls == 0 || periodicCalls < 3)
        MPLThread::sleep(1);
    EXPECT_EQ(clock.unadvise(cookie), 0);
    const int after = periodicCalls; // no call runs once unadvise has returned
    MPLThread::sleep(30);
    EXPECT_EQ(periodicCalls.load(), after);
    EXPECT_EQ(oneShotCalls.load(), 1);

    // A shift forward brings a far request due now.
    static std::atomic<bool> farCalled;
    farCalled = false;
    MPLTimeValue now;
    clock.getTime(now);
    clock.adviseTime(now, MPLTimeValue(3600LL * 1000000), [](void*) { farCalled = true; }, nullptr);
    clock.setClockDelta(MPLTimeValue(3600LL * 1000000));
    while (!farCalled)
        MPLThread::sleep(1);
}

class FixedClock : public MPLiReferenceClock {
public:
    MPLTimeValue time;
    int getTime(MPLTimeValue& now) override
    {
        now = time;
        return 0;
    }
    unsigned long adviseTime(const MPLTimeValue&, const MPLTimeValue&, void (*)(void*), void*) override { return 0; }
    unsigned long advisePeriodic(const MPLTimeValue&, const MPLTimeValue&, void (*)(void*), void*) override { return 0; }
    int unadvise(unsigned long) override { return -1; }
};

TEST(MPLTimerManagerTest, LatenessTable)
{
    const int64_t G = 50000000;
    const struct {
        int64_t clock;
        uint64_t sample, segment;
        bool late;
    } cases[] = {
        { G + 900000, 27000000, 0, false },        // due at 1 s: not late up to exactly 0.9 s
        { G + 900001, 27000000, 0, true },         // one microsecond later it is
        { G - 100000, 0, 0, false },               // below the segment start: position 0 ...
        { G - 99999, 0, 27000000, true },          // ... late once the clock passes G - 0.1 s
        { G + 900000, 27000000 + 2700, 2700, false },
        { G - 5000000, 27000000, 0, false },
    };
    FixedClock clock;
    for (const auto& c : cases) {
        clock.time = MPLTimeValue(c.clock);
        EXPECT_EQ(MPLTimerManager::mediaSampleIsLate(&clock, c.sample, MPLTimeValue(G), c.segment), c.late)
            << c.clock - G << " " << c.sample;
    }
    EXPECT_FALSE(MPLTimerManager::mediaSampleIsLate(nullptr, 0, MPLTimeValue(0), 0));
    MPLTimeValue a, b;
    MPLTimerManager::getSystemTime(a);
    MPLTimerManager::getSystemTime(b);
    EXPECT_LE(a, b);
}

} // namespace

TEST(MPLReferenceClockStart, AClockWithoutItsThreadRefusesAdviseRequests)
{
    struct Reset {
        ~Reset() { MPLWorkerThread::setStartCheck({}); }
    } reset;
    MPLWorkerThread::setStartCheck([](const MPLWorkerThread&) { return -1; });
    MPLReferenceClock clock;
    const auto callback = [](void*) {};
    // A request nobody would ever deliver is refused rather than left for its caller to wait on.
    EXPECT_EQ(0u, clock.adviseTime(MPLTimeValue(0), MPLTimeValue(0), callback, nullptr));
    EXPECT_EQ(0u, clock.advisePeriodic(MPLTimeValue(0), MPLTimeValue(1000), callback, nullptr));
    MPLWorkerThread::setStartCheck({});
    MPLReferenceClock running;
    const unsigned long cookie = running.advisePeriodic(MPLTimeValue(0), MPLTimeValue(1000000), callback, nullptr);
    EXPECT_NE(0u, cookie);
    EXPECT_EQ(0, running.unadvise(cookie));
}
