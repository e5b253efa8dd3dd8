// Subpicture inputs and highlight records fed from another thread while the engine's worker uses the
// subpicture list. Plain C++ (no test support of the suite), so that it also runs in the
// ThreadSanitizer build (HDMuxerThreadTests); the I/O manager's own attach path is run the same way
// in the suite (HDMuxIOManagerTest).
#include "HDDVDMuxer/DVDInputStreamList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr double kFeedThreadSecond = 27000000.0;

// The feeding thread makes a new input per stream number (appending it to the list under the shared
// lock, as the I/O manager does), queues units and highlight records into the inputs it made, while
// the worker walks the list, places units into VOBUs and reads their bytes.
TEST(HDMuxSubPicFeedThreadTest, InputsAndHighlightsArriveWhileTheWorkerRuns)
{
    constexpr int kStreams = 8;
    constexpr int kUnitsPerStream = 40;
    auto lock = std::make_shared<HDMuxFeedLock>();
    CDVDSubPicInputList list;
    list.SetFeedLock(lock);
    std::atomic<int> fedUnits{0};
    const uint64_t step = uint64_t(kFeedThreadSecond / 10);

    std::thread feeder([&] {
        std::vector<uint8_t> hli(9780, 0);
        for (int u = 0; u < kUnitsPerStream; ++u) {
            for (int s = 0; s < kStreams; ++s) {
                uint8_t payload[64];
                for (uint8_t& b : payload)
                    b = uint8_t(s * 16 + u);
                HDAUX_DATA_FEED_STRUCT feed;
                feed.streamID = uint8_t(s);
                feed.startPTS = uint64_t(u) * step;
                feed.dataSize = sizeof payload;
                feed.dataPtr = payload;
                std::unique_lock<HDMuxFeedLock> guard(*lock);
                if (s == 0) {
                    HDAUX_DATA_FEED_STRUCT record = feed;
                    record.dataSize = uint32_t(hli.size());
                    record.dataPtr = hli.data();
                    record.cellID = uint32_t(u + 1);
                    if (u == 0) {
                        auto* input = new CDVDSubPicInput(nullptr, lock);
                        input->InitAttributes(0, true);
                        list.Add(input);
                    }
                    list.GetStream(0)->AddHliDataStruct(&record);
                }
                if (u == 0 && s != 0) {
                    auto* input = new CDVDSubPicInput(&feed, lock);
                    input->InitAttributes(uint8_t(s), true);
                    list.Add(input);
                } else {
                    list.GetStream(uint16_t(s))->AddAuxDataStruct(&feed);
                }
            }
            fedUnits = u + 1;
        }
    });

    // One VOBU per fed time (one highlight per VOBU): the worker waits for the time to be fed, walking
    // the list meanwhile, while the feeder goes on appending inputs and units.
    uint64_t bytes = 0;
    std::vector<uint8_t> buffer(2048);
    for (int u = 0; u < kUnitsPerStream; ++u) {
        for (;;) {
            // The worker holds the lock while it walks the list, as the engine does per pack.
            auto guard = list.Lock();
            uint32_t size = 0;
            list.GetNextMinMuxTimeInWaitQ(size);
            list.GetCurrHLIStatus();
            list.IsAllDone();
            if (fedUnits > u)
                break;
            guard.unlock();
            std::this_thread::yield();
        }
        auto guard = list.Lock();
        list.SetInitialDelays(0, 0);
        list.AddAUsForVOBU(double(u * step), double((u + 1) * step));
        for (size_t i = 0; i < list.size(); ++i) {
            CDVDSubPicInput* input = list.GetStream(uint16_t(i));
            for (CAUDesc* unit = input->GetCurrentAUDescInVOBU(true); unit; unit = input->GetCurrentAUDescInVOBU(true)) {
                uint32_t got = 0;
                input->Read(buffer.data(), 2048, got);
                bytes += got;
                uint32_t hli = 0;
                while (input->GetCurrHLIDataSizeInAUDesc() && input->ReadHLIData(buffer.data(), 2048, hli) == 0 && hli)
                    ;
            }
            input->UpdateForNextHLIPack();
        }
    }
    feeder.join();
    EXPECT_EQ(list.size(), size_t(kStreams));
    EXPECT_EQ(bytes, uint64_t(kStreams) * kUnitsPerStream * 64);
    EXPECT_EQ(list.GetStream(0)->GetNumHLIRecords(), 0u);
    EXPECT_TRUE(list.IsAllDone());
}

} // namespace
