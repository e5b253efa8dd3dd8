#include "UDFBridge/Utils/OCThreadExecutor.h"

#include "Runtime/NotificationCenter.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

struct Work {
    std::atomic<bool> cancelled{false};
    std::atomic<int> rounds{0};
};

void work(void* refcon)
{
    auto* w = static_cast<Work*>(refcon);
    while (!w->cancelled.load()) {
        ++w->rounds;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void cancel(void* refcon)
{
    static_cast<Work*>(refcon)->cancelled.store(true);
}

} // namespace

TEST(OCThreadExecutor, RunsCancelsAndPostsItsNotifications)
{
    OCThreadExecutor executor;
    executor.stopExecution(); // never started: returns at once
    EXPECT_FALSE(executor._isExecutionRunning());

    std::mutex mutex;
    QStringList seen;
    Platform::ObserverGroup observers(&seen);
    const auto observe = [&](const char* name) {
        observers.add(QString::fromLatin1(name), &executor, [&](const Platform::Notification& n) {
            std::lock_guard lock(mutex);
            seen << n.name;
        });
    };
    observe(SolvaneStartedExecutionNotification);
    observe(SolvaneCanceledExecutionNotification);
    observe(SolvaneFinishedExecutionNotification);

    Work w;
    ASSERT_EQ(executor.startExecution(work, cancel, &w), 0);
    while (w.rounds.load() < 3)
        std::this_thread::yield();
    executor.stopExecution();
    EXPECT_TRUE(w.cancelled.load());
    EXPECT_FALSE(executor._isExecutionRunning());
    EXPECT_FALSE(executor.pleaseCancel()); // cleared after the cancel notification
    observers.clear();
    std::lock_guard lock(mutex);
    EXPECT_EQ(seen, (QStringList{QString::fromLatin1(SolvaneStartedExecutionNotification),
                                 QString::fromLatin1(SolvaneCanceledExecutionNotification),
                                 QString::fromLatin1(SolvaneFinishedExecutionNotification)}));
}

TEST(VarnelThread, StartsOnceAndStops)
{
    VarnelThread_Stop(); // not started: nothing to do
    VarnelThread_Start();
    VarnelThread_Start();
    EXPECT_TRUE(VarnelThread_IsRunning());
    VarnelThread_Stop();
    EXPECT_FALSE(VarnelThread_IsRunning());
    VarnelThread_Start(); // a stopped thread can be started again
    EXPECT_TRUE(VarnelThread_IsRunning());
    VarnelThread_Stop();
}
