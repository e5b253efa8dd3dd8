#include "UDFBuilder/Formatter/CRingBufferTM.h"
#include "UDFBuilder/Utilities/NimbrelErrorHandler.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace {

constexpr uint32_t kTag = 0x57726974; // 'Writ'

void writeBytes(CRingBufferTM& rb, const void* data, uint32_t n)
{
    uint8_t* p = nullptr;
    uint32_t len = 0;
    rb.getAndWaitForSpace(p, len, n);
    ASSERT_EQ(len, n);
    std::memcpy(p, data, n);
    rb.forwardWritePtr(n);
}

TEST(CRingBufferTM, EndOfDataHandsOutTheRestThenEnds)
{
    CRingBufferTM rb(1 << 20, kTag);
    writeBytes(rb, "hello", 5);
    rb.EORB();
    uint8_t* p = nullptr;
    uint32_t len = 99;
    EXPECT_EQ(rb.getAndWaitForData(p, len, 32 * 1024), 0);
    ASSERT_EQ(len, 5u);
    EXPECT_EQ(std::memcmp(p, "hello", 5), 0);
    rb.forwardReadPtr(len);
    EXPECT_TRUE(rb.isEORB());
    EXPECT_EQ(rb.getAndWaitForData(p, len, 32 * 1024), CRingBufferTM::kEndOfData);
    EXPECT_EQ(len, 0u);
}

TEST(CRingBufferTM, BlocksStayContiguousAcrossTheWrap)
{
    // Capacity 800, spare 100.
    CRingBufferTM rb(800, kTag);
    std::vector<uint8_t> first(700, 0xAA);
    writeBytes(rb, first.data(), 700);
    uint8_t* p = nullptr;
    uint32_t len = 0;
    ASSERT_EQ(rb.getAndWaitForData(p, len, 700), 0);
    rb.forwardReadPtr(700);

    // A 100-byte block exactly up to the end: no copy, and the next position is the start.
    std::vector<uint8_t> edge(100, 0xBB);
    writeBytes(rb, edge.data(), 100);
    ASSERT_EQ(rb.getAndWaitForData(p, len, 100), 0);
    EXPECT_EQ(p, rb.start() + 700);
    rb.forwardReadPtr(100);

    // Write 700 to reach offset 700 again, read them, then a block that runs 100 bytes past the end.
    writeBytes(rb, first.data(), 700);
    ASSERT_EQ(rb.getAndWaitForData(p, len, 700), 0);
    EXPECT_EQ(p, rb.start());
    rb.forwardReadPtr(700);
    std::vector<uint8_t> wrap(200);
    for (size_t i = 0; i < wrap.size(); ++i)
        wrap[i] = uint8_t(i);
    writeBytes(rb, wrap.data(), 200);
    // The 100 bytes past the end were mirrored to the start of the ring.
    EXPECT_EQ(std::memcmp(rb.start(), wrap.data() + 100, 100), 0);
    ASSERT_EQ(rb.getAndWaitForData(p, len, 200), 0);
    ASSERT_EQ(len, 200u);
    EXPECT_EQ(std::memcmp(p, wrap.data(), 200), 0); // contiguous for the reader too
    rb.forwardReadPtr(200);
    EXPECT_EQ(rb.getBytesWritten(), 1700u);
    EXPECT_EQ(rb.getBytesRead(), 1700u);
}

TEST(CRingBufferTM, ZeroRequestsResetAndAbort)
{
    CRingBufferTM rb(4096, kTag);
    uint8_t* p = nullptr;
    uint32_t len = 7;
    EXPECT_EQ(rb.getAndWaitForData(p, len, 0), 0);
    EXPECT_EQ(len, 0u);
    rb.forwardWritePtr(0); // allowed

    writeBytes(rb, "abc", 3);
    rb.EORB();
    rb.Reset();
    EXPECT_FALSE(rb.isEORB());
    EXPECT_EQ(rb.getBytesRead(), 0u);
    EXPECT_EQ(rb.getBytesWritten(), 0u);

    // DieYoung while the reader waits: the reader wakes with code 1; later writer calls throw too.
    std::atomic<long> readerCode{0};
    std::thread reader([&] {
        try {
            uint8_t* q = nullptr;
            uint32_t n = 0;
            rb.getAndWaitForData(q, n, 100);
        } catch (const CException& e) {
            readerCode = e.GetErrorCode();
        }
    });
    while (rb.getWaitsForData() == 0)
        std::this_thread::yield();
    rb.DieYoung();
    reader.join();
    EXPECT_EQ(readerCode, 1);
    EXPECT_THROW(rb.getAndWaitForSpace(p, len, 10), CException);
    try {
        rb.forwardWritePtr(0);
        FAIL();
    } catch (const LException& e) { // handlers that catch the class library's exception see code 1
        EXPECT_EQ(e.GetErrorCode(), 1);
    }
    EXPECT_TRUE(rb.isEORB());
}

// Writer and reader on two threads with random block sizes: every byte arrives once, in order.
// With abortAt set, a third party aborts at a random moment: both sides end without hanging.
void runStream(uint32_t capacity, uint64_t total, unsigned seed, bool abortMidway)
{
    CRingBufferTM rb(capacity, kTag);
    const uint32_t maxBlock = capacity / 8;
    std::atomic<bool> writerAborted{false}, readerAborted{false};
    std::atomic<uint64_t> received{0};
    std::atomic<bool> mismatch{false};

    std::thread writer([&] {
        std::mt19937 rng(seed);
        uint64_t sent = 0;
        try {
            while (sent < total) {
                const uint32_t n = uint32_t(std::min<uint64_t>(1 + rng() % maxBlock, total - sent));
                uint8_t* p = nullptr;
                uint32_t len = 0;
                rb.getAndWaitForSpace(p, len, n);
                for (uint32_t i = 0; i < n; ++i)
                    p[i] = uint8_t((sent + i) * 7 + 3);
                rb.forwardWritePtr(n);
                sent += n;
            }
            rb.EORB();
        } catch (const CException& e) {
            EXPECT_EQ(e.GetErrorCode(), 1);
            writerAborted = true;
        }
    });
    std::thread reader([&] {
        std::mt19937 rng(seed * 31 + 1);
        uint64_t got = 0;
        try {
            for (;;) {
                uint8_t* p = nullptr;
                uint32_t len = 0;
                if (rb.getAndWaitForData(p, len, 1 + rng() % maxBlock) == CRingBufferTM::kEndOfData)
                    break;
                for (uint32_t i = 0; i < len; ++i)
                    if (p[i] != uint8_t((got + i) * 7 + 3))
                        mismatch = true;
                got += len;
                received = got;
                rb.forwardReadPtr(len);
            }
        } catch (const CException& e) {
            EXPECT_EQ(e.GetErrorCode(), 1);
            readerAborted = true;
        }
    });
    if (abortMidway) {
        std::mt19937 rng(seed + 99);
        const uint64_t at = rng() % total;
        while (received < at && !readerAborted)
            std::this_thread::yield();
        rb.DieYoung();
    }
    writer.join();
    reader.join();
    EXPECT_FALSE(mismatch);
    if (!abortMidway) {
        EXPECT_EQ(received, total);
        EXPECT_FALSE(writerAborted || readerAborted);
        EXPECT_EQ(rb.getBytesRead(), total);
    } else {
        EXPECT_LE(received, total);
        // Both sides have ended (joined above); unless the stream finished first, the abort reached them.
        EXPECT_TRUE(writerAborted || readerAborted || received == total);
    }
}

TEST(CRingBufferTM, StressRandomBlocksArriveOnceInOrder)
{
    for (unsigned seed = 1; seed <= 8; ++seed)
        runStream(4096 + seed * 8, 3'000'000, seed, false);
}

TEST(CRingBufferTM, StressAbortAtRandomMomentsNeverHangs)
{
    for (unsigned seed = 1; seed <= 20; ++seed)
        runStream(8192, 2'000'000, seed, true);
}

} // namespace
