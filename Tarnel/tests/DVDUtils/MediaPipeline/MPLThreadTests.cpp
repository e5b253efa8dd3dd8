#include "DVDUtils/MediaPipeline/MPLBufferQueue.h"
#include "DVDUtils/MediaPipeline/MPLMessageQueue.h"
#include "DVDUtils/MediaPipeline/MPLThread.h"
#include "MPLTestWatchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Generous bound for "this does happen": only a hang reaches it.
constexpr unsigned long kLongWait = 20000;

std::unique_ptr<MPLThreadSignal> makeSignal(bool manualReset, bool initiallySet)
{
    std::unique_ptr<MPLThreadSignal> signal(MPLThreadSignal::CreateThreadSignal());
    signal->init(manualReset, initiallySet);
    return signal;
}

// Spins (yielding) until the condition holds; false after a long bound instead of hanging.
template <typename F>
bool eventually(F condition)
{
    for (int i = 0; i < 20000; ++i) {
        if (condition())
            return true;
        MPLThread::sleep(1);
    }
    return condition();
}

TEST(MPLMutexTest, RecursiveLockAndTimeoutsAreHonoured)
{
    std::unique_ptr<MPLMutex> mutex(MPLMutex::CreateMutex("m"));
    ASSERT_EQ(mutex->wait(kMPLInfinite), kMPLWaitOK);
    ASSERT_EQ(mutex->wait(kMPLInfinite), kMPLWaitOK);

    int fromOther = -1, tryOther = -1;
    std::thread([&] {
        tryOther = mutex->wait(0);
        fromOther = mutex->wait(20); // held throughout: must come back with a time-out, not block
    }).join();
    EXPECT_EQ(tryOther, kMPLWaitTimeout);
    EXPECT_EQ(fromOther, kMPLWaitTimeout);

    EXPECT_TRUE(mutex->release());
    std::thread([&] { fromOther = mutex->wait(0); }).join();
    EXPECT_EQ(fromOther, kMPLWaitTimeout); // still held once
    EXPECT_TRUE(mutex->release());
    std::thread([&] {
        fromOther = mutex->wait(kMPLInfinite);
        mutex->release();
    }).join();
    EXPECT_EQ(fromOther, kMPLWaitOK);
}

TEST(MPLThreadSignalTest, WaitWithoutWaitersTable)
{
    struct Case {
        const char* name;
        bool manual, initiallySet;
        bool pulseFirst;
        int firstWait, secondWait;
    };
    const Case cases[] = {
        { "cleared", true, false, false, kMPLWaitTimeout, kMPLWaitTimeout },
        { "manual set stays set", true, true, false, kMPLWaitOK, kMPLWaitOK },
        { "automatic set is consumed", false, true, false, kMPLWaitOK, kMPLWaitTimeout },
        { "pulse without waiter changes nothing", false, false, true, kMPLWaitTimeout, kMPLWaitTimeout },
        { "pulse keeps a set flag", true, true, true, kMPLWaitOK, kMPLWaitOK },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto signal = makeSignal(c.manual, c.initiallySet);
        if (c.pulseFirst) {
            EXPECT_EQ(signal->pulse(), 0);
        }
        EXPECT_EQ(signal->wait(0), c.firstWait);
        EXPECT_EQ(signal->wait(0), c.secondWait);
    }
    auto signal = makeSignal(true, true);
    EXPECT_EQ(signal->resetSignal(), 0);
    EXPECT_EQ(signal->wait(0), kMPLWaitTimeout);
    EXPECT_EQ(signal->wait(10), kMPLWaitTimeout);
}

TEST(MPLThreadSignalTest, WakingWaitersTable)
{
    struct Case {
        const char* name;
        bool manual;
        bool pulse; // else setSignal
        int woken; // of three waiters
        bool flagAfter;
    };
    const Case cases[] = {
        { "manual set wakes all", true, false, 3, true },
        { "automatic set wakes one and is consumed", false, false, 1, false },
        { "pulse wakes one, flag untouched", true, true, 1, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto signal = makeSignal(c.manual, false);
        std::atomic<int> woken { 0 }, entered { 0 };
        std::vector<std::thread> waiters;
        for (int i = 0; i < 3; ++i)
            waiters.emplace_back([&] {
                ++entered;
                if (signal->wait(kMPLInfinite) == kMPLWaitOK)
                    ++woken;
            });
        ASSERT_TRUE(eventually([&] { return entered == 3; }));
        MPLThread::sleep(50); // let them reach the wait; a late one only makes the test weaker
        if (c.pulse) {
            // A pulse releases only a thread that is already waiting: repeat until one is.
            for (int round = 0; round < 20 && woken == 0; ++round) {
                signal->pulse();
                for (int i = 0; i < 2000 && woken == 0; ++i)
                    MPLThread::sleep(1);
            }
            ASSERT_EQ(woken.load(), 1);
        } else {
            signal->setSignal();
            ASSERT_TRUE(eventually([&] { return woken >= c.woken; }));
        }
        MPLThread::sleep(50);
        EXPECT_EQ(woken.load(), c.woken);
        EXPECT_EQ(signal->wait(0), c.flagAfter ? kMPLWaitOK : kMPLWaitTimeout);
        // Free the rest.
        EXPECT_TRUE(eventually([&] {
            signal->setSignal();
            return woken == 3;
        }));
        for (auto& t : waiters)
            t.join();
    }
}

TEST(MPLThreadSignalTest, TimedWaitEndsWhenSetFromAnotherThread)
{
    auto signal = makeSignal(false, false);
    std::thread setter([&] {
        MPLThread::sleep(20);
        signal->setSignal();
    });
    EXPECT_EQ(signal->wait(kLongWait), kMPLWaitOK);
    setter.join();
}

TEST(MPLThreadSignalTest, DeadlineCarriesIntoTheNextSecond)
{
    for (unsigned long ms : { 0UL, 1UL, 999UL, 1000UL, 1500UL, 4294967UL }) {
        timespec before {};
        clock_gettime(CLOCK_MONOTONIC, &before);
        timespec deadline {};
        MPLThreadSignal::getTimespecForTimeout(ms, deadline);
        EXPECT_GE(deadline.tv_nsec, 0);
        EXPECT_LT(deadline.tv_nsec, 1000000000);
        const long double spanMs = (deadline.tv_sec - before.tv_sec) * 1000.0L + (deadline.tv_nsec - before.tv_nsec) / 1e6L;
        EXPECT_GE(spanMs, (long double)ms);
        EXPECT_LT(spanMs, ms + 5000.0L); // generous: only the carry can be wrong by a second
    }
}

TEST(MPLThreadTest, RunsOnceJoinsAndTracksState)
{
    std::unique_ptr<MPLThread> thread(MPLThread::CreateThread(kMPLPriorityNormal));
    EXPECT_EQ(thread->getState(), kMPLThreadNotRunning);
    auto release = makeSignal(true, false);
    static std::atomic<int> calls;
    calls = 0;
    auto entry = [](void* arg) -> unsigned long {
        ++calls;
        static_cast<MPLThreadSignal*>(arg)->wait(kMPLInfinite);
        return 7;
    };
    ASSERT_EQ(thread->run(entry, release.get()), 0);
    EXPECT_EQ(thread->getState(), kMPLThreadRunning);
    EXPECT_EQ(thread->run(entry, release.get()), -1);
    EXPECT_EQ(thread->setPriority(kMPLPriorityNormal), 0);
    EXPECT_EQ(thread->getPriority(), kMPLPriorityNormal);
    release->setSignal();
    EXPECT_TRUE(eventually([&] { return thread->getState() == kMPLThreadNotRunning; }));
    thread.reset();
    EXPECT_EQ(calls.load(), 1);
}

TEST(MPLThreadTest, RealTimeLevelStartsEvenWithoutPrivilege)
{
    std::unique_ptr<MPLThread> thread(MPLThread::CreateThread(kMPLPriorityRealTime0));
    static std::atomic<bool> ran;
    ran = false;
    ASSERT_EQ(thread->run([](void*) -> unsigned long { ran = true; return 0; }, nullptr), 0);
    thread.reset();
    EXPECT_TRUE(ran);
    MPLThread::sleep(0);
}

// Codes: 1 run (busy loop that polls), 2 stop; anything else is answered with code * 10.
class TestWorker : public MPLWorkerThread {
public:
    std::atomic<int> pollsSeeingRun { 0 };

protected:
    int threadProc() override
    {
        for (;;) {
            unsigned long code = getRequest();
            if (code == 2) {
                reply(0);
                return 0;
            }
            if (code == 1) {
                // Busy: the pending request stays visible to every look until answered.
                unsigned long seen = 0;
                for (int i = 0; i < 3; ++i) {
                    if (checkRequest(seen, 0) && seen == 1)
                        ++pollsSeeingRun;
                }
                reply(11);
                continue;
            }
            reply(int(code) * 10);
        }
    }
};

TEST(MPLWorkerThreadTest, HandshakeTable)
{
    TestWorker worker;
    EXPECT_EQ(worker.close(), 0); // idle
    ASSERT_EQ(worker.create(), 0);
    EXPECT_EQ(worker.create(), -1);
    const struct {
        unsigned long code;
        int reply;
    } rounds[] = { { 1, 11 }, { 3, 30 }, { 0, 0 }, { 7, 70 }, { 1, 11 } };
    for (const auto& r : rounds)
        EXPECT_EQ(worker.callWorker(r.code), r.reply) << r.code;
    EXPECT_EQ(worker.pollsSeeingRun.load(), 6);
    EXPECT_EQ(worker.callWorker(2), 0);
    EXPECT_EQ(worker.close(), 0);
    // May be started again after close.
    ASSERT_EQ(worker.create(), 0);
    EXPECT_EQ(worker.callWorker(4), 40);
    EXPECT_EQ(worker.callWorker(2), 0);
    EXPECT_EQ(worker.close(), 0);
}

TEST(MPLWorkerThreadTest, TenThousandRoundsFromTwoCallers)
{
    TestWorker worker;
    ASSERT_EQ(worker.create(), 0);
    Watchdog watchdog("worker handshake rounds", 120);
    std::atomic<int> wrong { 0 };
    auto caller = [&](unsigned long base) {
        for (unsigned long i = 0; i < 5000; ++i) {
            const unsigned long code = base + (i % 50);
            if (worker.callWorker(code) != int(code) * 10)
                ++wrong;
        }
    };
    std::thread a(caller, 100), b(caller, 200);
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(worker.callWorker(2), 0);
    worker.close();
}

TEST(MPLBufferQueueTest, FullQueueBlocksUntilTakeAndCarriesNull)
{
    MPLBufferQueueTemplate<int> queue(16);
    int values[17];
    for (int i = 0; i < 16; ++i)
        queue.push(&values[i]);
    EXPECT_EQ(queue.count(), 16u);

    std::atomic<bool> seventeenthIn { false };
    std::thread producer([&] {
        queue.push(&values[16]);
        seventeenthIn = true;
        queue.push(nullptr);
    });
    MPLThread::sleep(50);
    EXPECT_FALSE(seventeenthIn); // the order of events, not a timing: nothing was taken yet
    EXPECT_EQ(queue.take(), &values[0]);
    for (int i = 1; i < 17; ++i)
        EXPECT_EQ(queue.take(), &values[i]);
    EXPECT_EQ(queue.take(), nullptr);
    producer.join();
    EXPECT_TRUE(seventeenthIn);
    EXPECT_EQ(queue.count(), 0u);
}

TEST(MPLBufferQueueTest, EmptyingUnderTheLock)
{
    MPLBufferQueueTemplate<int> queue(4);
    int a = 1, b = 2;
    queue.push(&a);
    queue.push(&b);
    int taken = 0;
    {
        MPLMutexLocker locker(queue.lock());
        while (queue.count() > 0)
            taken += *queue.take();
    }
    EXPECT_EQ(taken, 3);
}

// Closing lets go of a consumer waiting on an empty queue and of a producer waiting on a full one;
// the closed queue refuses both ends, keeps its elements for drain, and works again once opened.
TEST(MPLBufferQueueTest, CloseWakesBothEndsAndRefusesUntilOpened)
{
    MPLBufferQueueTemplate<int> empty(2);
    std::atomic<int> took { -1 };
    std::thread consumer([&] {
        int* element = nullptr;
        took = empty.take(element) ? 1 : 0;
    });
    MPLBufferQueueTemplate<int> full(2);
    int a = 1, b = 2, c = 3;
    ASSERT_TRUE(full.push(&a));
    ASSERT_TRUE(full.push(&b));
    std::atomic<int> pushed { -1 };
    std::thread producer([&] { pushed = full.push(&c) ? 1 : 0; });
    MPLThread::sleep(20);
    EXPECT_EQ(-1, took.load());
    EXPECT_EQ(-1, pushed.load());
    empty.close();
    full.close();
    consumer.join();
    producer.join();
    EXPECT_EQ(0, took.load());
    EXPECT_EQ(0, pushed.load());

    int* element = nullptr;
    EXPECT_FALSE(full.take(element));
    std::vector<int*> drained;
    full.drain([&](int* e) { drained.push_back(e); });
    EXPECT_EQ((std::vector<int*> { &a, &b }), drained);
    EXPECT_FALSE(full.take(element)) << "drained and still closed: no wait";
    full.open();
    ASSERT_TRUE(full.push(nullptr));
    ASSERT_TRUE(full.take(element));
    EXPECT_EQ(nullptr, element);
    EXPECT_EQ(0u, full.count());
}

TEST(MPLMessageQueueTest, WaterMarksAndDeadlines)
{
    MPLMessageQueue queue;
    EXPECT_TRUE(queue.isEmpty());
    MPLMessageBlock* out = nullptr;
    MPLTimeValue past(mplMonotonicMicroseconds() - 1000);
    EXPECT_EQ(queue.dequeue_head(&out, &past), -1);
    MPLTimeValue soon(mplMonotonicMicroseconds() + 20000);
    EXPECT_EQ(queue.dequeue_head(&out, &soon), -1);

    for (int i = 0; i < 64; ++i) {
        auto* block = new MPLMessageBlock(4);
        block->rd_ptr()[0] = char(i);
        block->wr_ptr(1);
        queue.enqueue_prio(block);
    }
    std::atomic<bool> sixtyFifthIn { false };
    std::thread producer([&] {
        queue.enqueue_prio(new MPLMessageBlock(4));
        sixtyFifthIn = true;
    });
    MPLThread::sleep(50);
    EXPECT_FALSE(sixtyFifthIn);
    ASSERT_EQ(queue.dequeue_head(&out), 0);
    EXPECT_EQ(out->rd_ptr()[0], 0);
    EXPECT_EQ(out->wr_ptr() - out->rd_ptr(), 1);
    delete out;
    producer.join();
    EXPECT_TRUE(sixtyFifthIn);
    EXPECT_EQ(queue.getNumElements(), 64u);
    // The rest is deleted with the queue.

    const char text[] = "abc";
    MPLMessageBlock borrowed(text, 3);
    EXPECT_EQ(borrowed.rd_ptr(), text);
}

TEST(MPLMessageQueueTest, DequeueWakesWhenABlockArrives)
{
    MPLMessageQueue queue;
    std::thread producer([&] {
        MPLThread::sleep(20);
        queue.enqueue_prio(new MPLMessageBlock(1));
    });
    MPLMessageBlock* out = nullptr;
    MPLTimeValue deadline(mplMonotonicMicroseconds() + int64_t(kLongWait) * 1000);
    EXPECT_EQ(queue.dequeue_head(&out, &deadline), 0);
    delete out;
    producer.join();
}

// Lets every worker start again when the test ends, also when it fails.
struct WorkerStartCheckReset {
    ~WorkerStartCheckReset() { MPLWorkerThread::setStartCheck({}); }
};

TEST(MPLWorkerStart, AWorkerWithoutAThreadAnswersAtOnce)
{
    struct Idle : MPLWorkerThread {
        int threadProc() override { return serveRequests(1, 0, [] {}); }
    };
    WorkerStartCheckReset reset;
    MPLWorkerThread::setStartCheck([](const MPLWorkerThread&) { return -1; });
    Watchdog watchdog("a call to a worker that never started", 60);
    Idle worker;
    EXPECT_EQ(-1, worker.create());
    // Before the mend this waited for ever for a reply nobody could give.
    EXPECT_EQ(-1, worker.callWorker(0));
    MPLWorkerThread::setStartCheck({});
    ASSERT_EQ(0, worker.create());
    EXPECT_EQ(0, worker.callWorker(0));
    EXPECT_EQ(0, worker.callWorker(1));
    worker.close();
}

} // namespace
