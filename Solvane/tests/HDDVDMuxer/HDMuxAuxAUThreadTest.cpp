// The queue of fed units between a feeding thread and the engine's worker. Plain C++ (no test support
// of the suite), so that it also runs in the ThreadSanitizer build (HDMuxerThreadTests).
#include "HDDVDMuxer/AuxAUDesc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The feeding thread appends while the worker drains: every unit arrives once, in order, whole.
TEST(HDMuxAuxAUSequenceTest, FeederAndWorkerShareTheQueue)
{
    constexpr uint32_t kUnits = 2000;
    CAuxAUSequence queue;
    std::atomic<bool> fed{false};
    std::thread feeder([&] {
        for (uint32_t i = 0; i < kUnits; ++i) {
            // A record and payload on the feeder's stack, reused for every unit.
            uint8_t payload[8];
            std::memcpy(payload, &i, sizeof i);
            std::memcpy(payload + 4, &i, sizeof i);
            HDAUX_DATA_FEED_STRUCT feed;
            feed.dataSize = sizeof payload;
            feed.dataPtr = payload;
            feed.startPTS = i;
            queue.AddAUDesc(new CAuxAUDesc(&feed));
        }
        fed = true;
    });
    std::vector<uint32_t> seen;
    uint64_t peeks = 0;
    while (seen.size() < kUnits) {
        if (queue.PeekFirstAUDesc())
            ++peeks;
        queue.GetTotalSizeInBytes();
        std::unique_ptr<CAuxAUDesc> unit(queue.GetFirstAUDesc());
        if (!unit) {
            if (fed && queue.GetLengthInAUs() == 0)
                break;
            std::this_thread::yield();
            continue;
        }
        uint8_t bytes[8];
        uint32_t got = 0;
        ASSERT_EQ(unit->Read(bytes, 8, got), 0);
        ASSERT_EQ(got, 8u);
        uint32_t first = 0, second = 0;
        std::memcpy(&first, bytes, 4);
        std::memcpy(&second, bytes + 4, 4);
        ASSERT_EQ(first, second);
        ASSERT_EQ(unit->GetPTS(), first);
        seen.push_back(first);
    }
    feeder.join();
    ASSERT_EQ(seen.size(), kUnits);
    for (uint32_t i = 0; i < kUnits; ++i)
        ASSERT_EQ(seen[i], i);
    EXPECT_EQ(queue.GetLengthInAUs(), 0u);
}

} // namespace
