#include "CoreUtils/MSEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

TEST(MSEvent, StatesAndTimedWaits)
{
    MSEvent event;
    EXPECT_FALSE(event.isSet());
    EXPECT_FALSE(event.wait(0)) << "a time-out of 0 does not wait";
    EXPECT_FALSE(event.wait(-1));
    const auto start = Clock::now();
    EXPECT_FALSE(event.wait(0.25));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(240)) << "a timed wait lasts its time-out";

    event.set();
    EXPECT_TRUE(event.isSet());
    EXPECT_TRUE(event.waitInfinite()) << "a set event returns at once";
    EXPECT_TRUE(event.wait(0));
    event.set();
    EXPECT_TRUE(event.isSet());
    event.reset();
    EXPECT_FALSE(event.isSet());
    EXPECT_TRUE(MSEvent(true).isSet());
}

TEST(MSEvent, SetWakesEveryWaiter)
{
    MSEvent event;
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            if (event.wait(60.0))
                woken++;
        });
    std::thread infinite([&] {
        if (event.waitInfinite())
            woken++;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto start = Clock::now();
    event.set();
    for (auto& t : waiters)
        t.join();
    infinite.join();
    EXPECT_EQ(woken.load(), 5);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(30)) << "no waiter slept on after the set";
}

} // namespace
