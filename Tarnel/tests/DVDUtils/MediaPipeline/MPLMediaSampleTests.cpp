#include "DVDUtils/MediaPipeline/MPLMediaSample.h"
#include "DVDUtils/MediaPipeline/MPLThread.h"
#include "MPLTestWatchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <cstring>
#include <thread>
#include <vector>

namespace {


MPLParams geometry(uint32_t total, uint32_t size, uint32_t prefix, uint32_t align)
{
    MPLParams p;
    p.setUInt32("totalBuffers", total);
    p.setUInt32("bufferSize", size);
    p.setUInt32("prefixSize", prefix);
    p.setUInt32("align", align);
    return p;
}

TEST(MPLMediaSampleTest, PackedPictureFieldsAndLength)
{
    unsigned char bytes[10] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
    MPLMediaSample sample(bytes, 2, sizeof bytes);
    sample.setTypeSpecificFlags(0xFFFFFFFFu);
    sample.setPictureCodingType(2);
    EXPECT_EQ(sample.getTypeSpecificFlags(), 0xFFFFFFFBu);
    EXPECT_EQ(sample.getPictureCodingType(), 2u);
    EXPECT_EQ(sample.getPictureStructure(), 3u);
    sample.setPictureStructure(6); // only the low two bits
    EXPECT_EQ(sample.getPictureStructure(), 2u);

    const struct {
        uint32_t held, asked, copied;
    } cases[] = { { 2, 4, 2 }, { 10, 4, 4 }, { 0, 4, 0 } };
    for (const auto& c : cases) {
        ASSERT_EQ(sample.setLength(c.held), 0);
        unsigned char out[10] = {};
        uint32_t length = c.asked;
        EXPECT_EQ(sample.copyDataOut(out, length), 0);
        EXPECT_EQ(length, c.copied);
        EXPECT_EQ(std::memcmp(out, bytes, c.copied), 0);
        EXPECT_EQ(out[c.copied], 0);
    }
    EXPECT_EQ(sample.setLength(10), 0);
    EXPECT_EQ(sample.setLength(11), -1);
    EXPECT_EQ(sample.getLength(), 10u);

    MPLMediaSampleProperties props;
    props.timeStamp = MPLTimeValue(42);
    props.dts = 27000000;
    props.discontinuity = true;
    sample.setProperties(props);
    MPLMediaSampleProperties back;
    sample.getProperties(back);
    EXPECT_EQ(back.timeStamp, MPLTimeValue(42));
    EXPECT_EQ(back.dts, 27000000u);
    EXPECT_TRUE(back.discontinuity);
}

TEST(MPLMediaSampleAllocatorTest, GeometryAndOversizeRequest)
{
    MPLMediaSampleAllocator allocator;
    ASSERT_EQ(allocator.setProperties(geometry(4, 100, 8, 16)), 0);
    EXPECT_EQ(allocator.stride(), 112u);
    ASSERT_EQ(allocator.commit(), 0);
    std::vector<MPLiMediaSample*> samples(4);
    for (auto*& s : samples)
        ASSERT_EQ(allocator.getMediaSample(s, 100), 0);
    unsigned char* lowest = samples[0]->getDataPtr();
    for (auto* s : samples)
        lowest = std::min(lowest, s->getDataPtr());
    std::vector<long> offsets;
    for (auto* s : samples) {
        EXPECT_EQ(s->getLength(), 0u);
        EXPECT_EQ(s->getCapacity(), 108u);
        EXPECT_EQ(s->getDataPtr()[0], 0); // zero-filled
        offsets.push_back(s->getDataPtr() - lowest);
    }
    std::sort(offsets.begin(), offsets.end());
    EXPECT_EQ(offsets, (std::vector<long> { 0, 112, 224, 336 }));

    MPLiMediaSample* big = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_EQ(allocator.getMediaSample(big, 101), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "MPLMediaSampleAllocator::getMediaSample of size 101 is larger than 100\n");
    EXPECT_EQ(big, nullptr);

    for (auto*& s : samples) {
        ASSERT_EQ(allocator.releaseMediaSample(s), 0);
        EXPECT_EQ(s, nullptr);
    }
    MPLiMediaSample* none = nullptr;
    EXPECT_EQ(allocator.releaseMediaSample(none), -1);
    EXPECT_EQ(allocator.commit(), 0); // nothing changed: nothing rebuilt
    EXPECT_EQ(allocator.decommit(), 0);
    EXPECT_EQ(allocator.commit(), 0); // a fresh pool
    MPLiMediaSample* s = nullptr;
    EXPECT_EQ(allocator.getMediaSample(s, 0), 0);
    allocator.releaseMediaSample(s);

    MPLParams stored;
    allocator.getProperties(stored);
    uint32_t align = 0;
    EXPECT_TRUE(stored.getUInt32("align", align) && align == 16);
}

TEST(MPLMediaSampleAllocatorTest, ACommitThatCannotMakeEverySampleFailsWhole)
{
    // The third sample cannot be made: out of memory, or a sample kind that answers none.
    struct ShortOfSamples : MPLMediaSampleAllocator {
        int made = 0;
        int failAt = 3;
        bool throws = false;
        MPLBaseMediaSample* newMediaSample(void* data, unsigned long length, unsigned long capacity) override
        {
            if (++made == failAt) {
                if (throws)
                    throw std::bad_alloc();
                return nullptr;
            }
            return MPLMediaSampleAllocator::newMediaSample(data, length, capacity);
        }
    };
    for (const bool throws : { false, true }) {
        SCOPED_TRACE(throws ? "bad_alloc" : "no sample");
        Watchdog watchdog("a get from a pool whose commit failed", 60);
        ShortOfSamples allocator;
        allocator.throws = throws;
        ASSERT_EQ(allocator.setProperties(geometry(4, 100, 0, 16)), 0);
        // Before, the commit answered 0 with a pool short of a sample (its last getter waited for
        // ever), or let the exception out to the thread that activated the pin.
        EXPECT_EQ(allocator.commit(), -1);
        MPLiMediaSample* sample = nullptr;
        EXPECT_EQ(allocator.getMediaSample(sample, 0), -1);
        EXPECT_EQ(sample, nullptr);
        // The next commit starts again from nothing and makes all four.
        allocator.failAt = 0;
        ASSERT_EQ(allocator.commit(), 0);
        std::vector<MPLiMediaSample*> samples(4);
        for (auto*& s : samples)
            ASSERT_EQ(allocator.getMediaSample(s, 100), 0);
        for (auto*& s : samples)
            allocator.releaseMediaSample(s);
        EXPECT_EQ(allocator.decommit(), 0);
    }
}

TEST(MPLMediaSampleAllocatorTest, InvalidGeometriesTable)
{
    const struct {
        const char* name;
        uint32_t total, size, prefix, align;
    } cases[] = {
        { "align 3", 4, 100, 8, 3 },         { "no buffers", 0, 100, 8, 16 }, { "empty buffers", 4, 0, 0, 16 },
        { "prefix too big", 4, 100, 101, 16 }, { "pool too big", 2, 1200000000, 0, 1 },
    };
    for (const auto& c : cases) {
        MPLMediaSampleAllocator allocator;
        EXPECT_EQ(allocator.setProperties(geometry(c.total, c.size, c.prefix, c.align)), -1) << c.name;
        EXPECT_EQ(allocator.commit(), -1) << c.name;
    }
    MPLParams noAlign = geometry(4, 100, 8, 16);
    noAlign.erase(std::string("align"));
    MPLMediaSampleAllocator allocator;
    EXPECT_EQ(allocator.setProperties(noAlign), -1);
    MPLParams wrongType = geometry(4, 100, 8, 16);
    wrongType.setInt32("align", 16);
    EXPECT_EQ(allocator.setProperties(wrongType), -1);
}

TEST(MPLMediaSampleAllocatorTest, BlockedGetterGetsTheReleasedSampleAndDecommitWaits)
{
    MPLMediaSampleAllocator allocator;
    allocator.setProperties(geometry(1, 16, 0, 1));
    ASSERT_EQ(allocator.commit(), 0);
    MPLiMediaSample* held = nullptr;
    ASSERT_EQ(allocator.getMediaSample(held, 16), 0);
    MPLiMediaSample* const first = held;

    std::atomic<bool> got { false };
    MPLiMediaSample* second = nullptr;
    std::thread getter([&] {
        allocator.getMediaSample(second, 16);
        got = true;
    });
    MPLThread::sleep(50);
    EXPECT_FALSE(got); // nothing released yet
    allocator.releaseMediaSample(held);
    getter.join();
    EXPECT_EQ(second, first);

    std::atomic<bool> decommitted { false };
    std::thread decommitter([&] {
        allocator.decommit();
        decommitted = true;
    });
    MPLThread::sleep(50);
    EXPECT_FALSE(decommitted); // the sample is still out
    allocator.releaseMediaSample(second);
    decommitter.join();
    EXPECT_TRUE(decommitted);
}

// A producer waiting on an empty pool is let go as soon as its owner begins to stop, before the
// samples out come back (the owner waits for its producer first); commit lifts the refusal.
TEST(MPLMediaSampleAllocatorTest, BeginningADecommitRefusesAndWakesTheGetters)
{
    MPLMediaSampleAllocator allocator;
    allocator.setProperties(geometry(1, 16, 0, 1));
    ASSERT_EQ(allocator.commit(), 0);
    MPLiMediaSample* held = nullptr;
    ASSERT_EQ(allocator.getMediaSample(held, 0), 0);
    std::atomic<int> result { 1 };
    std::thread getter([&] {
        MPLiMediaSample* sample = nullptr;
        result = allocator.getMediaSample(sample, 0);
    });
    MPLThread::sleep(20);
    EXPECT_EQ(1, result.load());
    allocator.beginDecommit();
    getter.join();
    EXPECT_EQ(-1, result.load());
    allocator.releaseMediaSample(held);
    MPLiMediaSample* refused = nullptr;
    EXPECT_EQ(-1, allocator.getMediaSample(refused, 0)) << "a free sample is not handed out either";
    ASSERT_EQ(0, allocator.commit());
    ASSERT_EQ(0, allocator.getMediaSample(held, 0));
    allocator.releaseMediaSample(held);
    EXPECT_EQ(0, allocator.decommit());
}

// A releasing thread that never locks (as a real-time callback) against a getter that keeps
// finding the pool empty: every round must end, whatever the interleaving of release and sleep.
TEST(MPLMediaSampleAllocatorTest, StressReleaseNeverLosesAWakeUp)
{
    MPLMediaSampleAllocator allocator;
    allocator.setProperties(geometry(1, 64, 0, 8)); // one sample: every get after the first waits for a release
    ASSERT_EQ(allocator.commit(), 0);
    constexpr int kRounds = 10000;
    Watchdog watchdog("allocator stress", 120);
    std::atomic<MPLiMediaSample*> slot { nullptr };
    std::atomic<bool> done { false };
    std::thread releaser([&] {
        while (!done.load()) {
            MPLiMediaSample* s = slot.exchange(nullptr);
            if (s)
                allocator.releaseMediaSample(s);
            else
                std::this_thread::yield();
        }
    });
    int handedOut = 0;
    for (int i = 0; i < kRounds; ++i) {
        MPLiMediaSample* s = nullptr;
        ASSERT_EQ(allocator.getMediaSample(s, 64), 0);
        s->setLength(uint32_t(i % 64));
        ++handedOut;
        MPLiMediaSample* expected = nullptr;
        while (!slot.compare_exchange_weak(expected, s))
            expected = nullptr, std::this_thread::yield();
    }
    done = true;
    releaser.join();
    if (MPLiMediaSample* s = slot.exchange(nullptr))
        allocator.releaseMediaSample(s);
    EXPECT_EQ(handedOut, kRounds);
    EXPECT_EQ(allocator.decommit(), 0); // every sample came back
}

} // namespace
