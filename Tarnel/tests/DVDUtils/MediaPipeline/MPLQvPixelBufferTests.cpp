// Samples over reference-counted pixel buffers: lending with a buffer attached, giving the
// reference up on release, length and lock bookkeeping.
#include "DVDUtils/MediaPipeline/MPLQvPixelBuffer.h"
#include "Media/PixelBuffer.h"
#include "MPLTestWatchdog.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

bool commitPool(MPLQvBufferAllocator& allocator, uint32_t samples)
{
    MPLParams properties;
    properties.setUInt32("totalBuffers", samples);
    properties.setUInt32("bufferSize", 1);
    properties.setUInt32("prefixSize", 0);
    properties.setUInt32("align", 1);
    return allocator.setProperties(properties) == 0 && allocator.commit() == 0;
}

} // namespace

TEST(MPLQvPixelBuffer, LendsSamplesOverTheBufferAndGivesTheReferenceUpOnRelease)
{
    MPLQvBufferAllocator allocator;
    ASSERT_TRUE(commitPool(allocator, 2));
    Platform::PixelBuffer* mine = Platform::PixelBuffer::create(720 * 480 * 2);
    ASSERT_NE(nullptr, mine);
    mine->baseAddress()[5] = 0x5A;

    MPLQvPixelBuffer* sample = nullptr;
    ASSERT_EQ(0, allocator.getPBMediaSample(mine->retain(), sample));
    ASSERT_NE(nullptr, sample);
    EXPECT_EQ(2, mine->referenceCount());
    EXPECT_EQ(mine->baseAddress(), sample->getDataPtr()) << "the picture is not copied";
    EXPECT_EQ(0x5A, sample->getBaseAddress()[5]);
    EXPECT_EQ(720u * 480u * 2u, sample->getCapacity());

    EXPECT_EQ(0, sample->setLength(720 * 480 * 2));
    EXPECT_EQ(-1, sample->setLength(720 * 480 * 2 + 1));
    EXPECT_EQ(720u * 480u * 2u, sample->getLength()) << "a refused length leaves the old one";

    EXPECT_EQ(0, sample->lockData());
    EXPECT_EQ(1, sample->lockCount());
    EXPECT_EQ(0, sample->unlockData());
    EXPECT_EQ(-1, sample->unlockData()) << "an unlock without a lock fails";
    EXPECT_EQ(-1, sample->lockCount()) << "the count moves in any case";

    MPLiMediaSample* back = sample;
    ASSERT_EQ(0, allocator.releaseMediaSample(back));
    EXPECT_EQ(nullptr, back);
    EXPECT_EQ(1, mine->referenceCount());
    Platform::PixelBuffer::release(mine);

    Watchdog watchdog("decommit of the pixel-buffer pool", 20);
    EXPECT_EQ(0, allocator.decommit());
}

TEST(MPLQvPixelBuffer, ABufferlessSampleHasNoMemory)
{
    MPLQvPixelBuffer sample(nullptr);
    EXPECT_EQ(nullptr, sample.getDataPtr());
    EXPECT_EQ(0u, sample.getCapacity());
    EXPECT_EQ(0, sample.setLength(0));
    EXPECT_EQ(-1, sample.setLength(1));
    EXPECT_EQ(-1, sample.lockData());
    EXPECT_EQ(1, sample.lockCount());
}

TEST(MPLQvPixelBuffer, AFailingPoolLeavesTheOutputAlone)
{
    MPLQvBufferAllocator allocator; // never committed
    Platform::PixelBuffer* buffer = Platform::PixelBuffer::create(16);
    MPLQvPixelBuffer* sample = reinterpret_cast<MPLQvPixelBuffer*>(0x1);
    EXPECT_NE(0, allocator.getPBMediaSample(buffer, sample));
    EXPECT_EQ(reinterpret_cast<MPLQvPixelBuffer*>(0x1), sample);
    EXPECT_EQ(1, buffer->referenceCount()) << "the buffer stays the caller's";
    Platform::PixelBuffer::release(buffer);

    MPLMediaSample foreign(nullptr, 0, 0);
    MPLiMediaSample* foreignPtr = &foreign;
    EXPECT_EQ(-1, allocator.releaseMediaSample(foreignPtr)) << "a sample of another allocator is refused";
}

TEST(MPLQvPixelBuffer, SamplesReleasedOnAnotherThreadGoBackToThePool)
{
    MPLQvBufferAllocator allocator;
    ASSERT_TRUE(commitPool(allocator, 1));
    Platform::PixelBuffer* shared = Platform::PixelBuffer::create(64);
    for (int round = 0; round < 50; ++round) {
        MPLQvPixelBuffer* sample = nullptr;
        ASSERT_EQ(0, allocator.getPBMediaSample(shared->retain(), sample));
        std::thread consumer([&allocator, sample] {
            MPLiMediaSample* back = sample;
            allocator.releaseMediaSample(back);
        });
        consumer.join();
    }
    EXPECT_EQ(1, shared->referenceCount());
    Platform::PixelBuffer::release(shared);
    EXPECT_EQ(0, allocator.decommit());
}
