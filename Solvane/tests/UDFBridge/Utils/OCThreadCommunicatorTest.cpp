// Plain C++: also built on its own under ThreadSanitizer.
#include "UDFBridge/Utils/OCThreadCommunicator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class CountingClient : public OCThreadCommunicatorClient {
public:
    int32_t threadCommunicatorClient(uint32_t selector, void* param) override
    {
        EXPECT_TRUE(OCThreadCommunicator::isMainThread());
        ++calls; // only ever on the main thread
        return int32_t(selector) + *static_cast<int32_t*>(param);
    }
    int calls = 0;
};

struct Started {
    Started() { OCThreadCommunicator::start(); }
    ~Started() { OCThreadCommunicator::stop(); }
};

} // namespace

TEST(OCThreadCommunicator, ThreeWorkersCallTheMainThreadOneAtATime)
{
    Started started;
    CountingClient client;
    constexpr int kWorkers = 3;
    constexpr int kCallsEach = 200;
    std::atomic<int> finished{0};
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&, w] {
            for (int i = 0; i < kCallsEach; ++i) {
                int32_t param = w * 1000;
                if (OCThreadCommunicator::callClient(&client, uint32_t(i), &param) != w * 1000 + i)
                    ++wrong;
            }
            ++finished;
        });
    while (finished.load() < kWorkers)
        OCThreadCommunicator::idle();
    for (std::thread& t : workers)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(client.calls, kWorkers * kCallsEach);
}

TEST(OCThreadCommunicator, MainThreadCallsDirectlyAndStartsAreCounted)
{
    const int32_t before = OCThreadCommunicator::startCount();
    OCThreadCommunicator::start();
    OCThreadCommunicator::start();
    EXPECT_EQ(OCThreadCommunicator::startCount(), before + 2);
    CountingClient client;
    int32_t param = 5;
    EXPECT_EQ(OCThreadCommunicator::callClient(&client, 2, &param), 7); // no idle needed
    EXPECT_EQ(OCThreadCommunicator::callClient(nullptr, 2, &param), 0);
    OCThreadCommunicator::idle(); // nothing parked: returns at once
    OCThreadCommunicator::stop();
    OCThreadCommunicator::stop();
    OCThreadCommunicator::stop(); // one too many is ignored
    EXPECT_EQ(OCThreadCommunicator::startCount(), std::max(before - 1, 0));
    while (OCThreadCommunicator::startCount() < before)
        OCThreadCommunicator::start();
}
