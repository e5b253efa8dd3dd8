// Frame-to-sample arithmetic (exact for the 1000/1001 rates), the output audio buffer's hand-out, and
// the time base that follows a clock.
#include "VexProAVOut/VexoAudioBuffer.h"
#include "VexProAVOut/VexoAudioUtility.h"
#include "VexProAVOut/VexoOutputData.h"
#include "VexoTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(VexoAudioUtility, SampleOfFrame)
{
    struct Case {
        int32_t frame;
        int framebase;
        bool ntsc;
        double rate;
        double sample;
    };
    const Case cases[] = {
        { 1, 30, true, 48000, 1602 },   { 2, 30, true, 48000, 3203 },     { 3, 30, true, 48000, 4805 },
        { 4, 30, true, 48000, 6406 },   { 5, 30, true, 48000, 8008 },     { 7, 30, true, 48000, 11211 },
        { -2, 30, true, 48000, -3203 }, { -5, 30, true, 48000, -8008 },   { -7, 30, true, 48000, -11211 },
        { 1, 30, true, 22050, 736 },    { -1, 30, true, 22050, -736 },    { 3, 25, false, 48000, 5760 },
        { 1, 24, true, 48000, 2002 },   { 100, 30, true, 44100, 147147 }, { 15, 30, true, 32000, 16016 },
        { 0, 30, true, 48000, 0 },      { 1, 30, false, 44100, 1470 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.sample, VexoAudioUtility::soundSampleFromFrame(c.frame, c.framebase, c.ntsc, c.rate))
            << c.frame << " @" << c.framebase << (c.ntsc ? " NTSC " : " ") << c.rate;

    // The samples of the 2 frames that end at frame 5.
    EXPECT_EQ(8008 - 4805, VexoAudioUtility::soundSampleFromFrame(2, 30, true, 48000, 5));
    EXPECT_EQ(3203, VexoAudioUtility::soundSampleFromFrame(2, 30, true, 48000, 0));
}

TEST(VexoAudioUtility, SamplesPerFrameAndTheirMaximum)
{
    std::vector<uint32_t> ntsc;
    for (int32_t f = 0; f < 5; ++f)
        ntsc.push_back(VexoAudioUtility::audioSamplesPerVideoFrame(f, 30, true, 48000));
    EXPECT_EQ((std::vector<uint32_t> { 1602, 1601, 1602, 1601, 1602 }), ntsc);
    for (int32_t f = 0; f < 50; ++f)
        ASSERT_EQ(1920u, VexoAudioUtility::audioSamplesPerVideoFrame(f, 25, false, 48000)) << f;
    // 44.1 kHz: 1472 for even frames except 22, 46 and 70 of each cycle of 100.
    EXPECT_EQ(1471u, VexoAudioUtility::audioSamplesPerVideoFrame(22, 30, true, 44100));
    EXPECT_EQ(1472u, VexoAudioUtility::audioSamplesPerVideoFrame(124, 30, true, 44100));
    EXPECT_EQ(1602u, VexoAudioUtility::maxAudioSamplesPerVideoFrameForAudioRate(48000, 30, true));
    EXPECT_EQ(1920u, VexoAudioUtility::maxAudioSamplesPerVideoFrameForAudioRate(48000, 25, false));
    EXPECT_EQ(1472u, VexoAudioUtility::maxAudioSamplesPerVideoFrameForAudioRate(44100, 30, true));
}

TEST(VexoAudioUtility, FrameOfSampleInvertsTheTables)
{
    double remainder = -1;
    EXPECT_EQ(2, VexoAudioUtility::soundFrameFromSample(3203, 48000, 30, true, &remainder));
    EXPECT_EQ(0, remainder);
    EXPECT_EQ(1, VexoAudioUtility::soundFrameFromSample(3202, 48000, 30, true, &remainder));
    EXPECT_EQ(1600, remainder);
    EXPECT_EQ(3, VexoAudioUtility::soundFrameFromSample(1920 * 3 + 5, 48000, 25, false, &remainder));
    EXPECT_NEAR(5, remainder, 1e-6);
    EXPECT_EQ(5, VexoAudioUtility::soundFrameFromSample(8008, 48000, 30, true)) << "the next cycle";

    struct Table {
        int framebase;
        double rate;
        int frames;
    };
    for (const Table t : { Table { 30, 48000, 5 }, Table { 30, 44100, 100 }, Table { 30, 32000, 15 }, Table { 24, 48000, 1 } })
        for (int32_t f = 0; f < 3 * t.frames + 2; ++f) {
            const double start = VexoAudioUtility::soundSampleFromFrame(f, t.framebase, true, t.rate);
            ASSERT_EQ(f, VexoAudioUtility::soundFrameFromSample(start, t.rate, t.framebase, true, &remainder))
                << t.rate << " frame " << f;
            ASSERT_EQ(0, remainder);
            ASSERT_EQ(f, VexoAudioUtility::soundFrameFromSample(start + 1, t.rate, t.framebase, true));
        }
}

namespace {

VexoAudioFormat stereo16(bool interleaved = true)
{
    VexoAudioFormat f;
    f.sampleRate = 48000;
    f.formatID = VexoAudioFormat::kFormatLinearPCM;
    f.formatFlags = VexoAudioFormat::kFlagIsSignedInteger | (interleaved ? 0 : VexoAudioFormat::kFlagIsNonInterleaved);
    f.channelsPerFrame = 2;
    f.bitsPerChannel = 16;
    f.bytesPerFrame = interleaved ? 4 : 2;
    f.bytesPerPacket = f.bytesPerFrame;
    f.framesPerPacket = 1;
    return f;
}

struct Target {
    explicit Target(size_t buffers, uint32_t bytes) : storage(buffers, std::vector<uint8_t>(bytes, 0xEE))
    {
        for (auto& s : storage)
            list.buffers.push_back({ 1, uint32_t(s.size()), s.data() });
    }
    std::vector<std::vector<uint8_t>> storage;
    VexoAudioBufferList list;
};

} // namespace

TEST(VexoAudioBuffer, HandsOutTheFrameInPieces)
{
    VexoAudioBuffer::Ptr buffer = VexoAudioBuffer::audioBufferForFormat(stereo16(), 1602);
    ASSERT_TRUE(buffer);
    EXPECT_TRUE(buffer->isPCM());
    EXPECT_TRUE(buffer->isInterleaved());
    EXPECT_EQ(2u, buffer->numberInterleavedChannels());
    EXPECT_EQ(1u, buffer->numberChannelStreams());
    EXPECT_EQ(2u, buffer->sampleWordSize());
    auto* data = static_cast<uint8_t*>(buffer->bufferList().buffers[0].data);
    for (uint32_t i = 0; i < 1602 * 4; ++i)
        data[i] = uint8_t(i);

    buffer->prepareForNextVideoFrameWithSampleCount(1602);
    Target target(1, 2000 * 4);
    uint32_t copied = 0;
    buffer->copyNextToExternalBufferList(target.list, 0, 2000, &copied);
    EXPECT_EQ(1602u, copied) << "only the frame's samples";
    EXPECT_EQ(0, std::memcmp(target.storage[0].data(), data, 1602 * 4));
    EXPECT_EQ(0xEE, target.storage[0][1602 * 4]);
    buffer->copyNextToExternalBufferList(target.list, 0, 10, &copied);
    EXPECT_EQ(0u, copied);

    // Pieces land at the target start; the second piece continues where the first stopped.
    buffer->prepareForNextVideoFrameWithSampleCount(100);
    Target pieces(1, 200 * 4);
    buffer->copyNextToExternalBufferList(pieces.list, 10, 60, &copied);
    buffer->copyNextToExternalBufferList(pieces.list, 70, 60, &copied);
    EXPECT_EQ(40u, copied);
    EXPECT_EQ(0, std::memcmp(pieces.storage[0].data() + 40, data, 100 * 4));

    // Silence, and a refused copy that still counts its samples.
    buffer->prepareForNextVideoFrameWithSampleCount(50);
    buffer->setBufferIsSilent(true);
    Target silent(1, 50 * 4);
    buffer->copyNextToExternalBufferList(silent.list, 0, 50, &copied);
    EXPECT_EQ(std::vector<uint8_t>(200, 0), silent.storage[0]);
    buffer->prepareForNextVideoFrameWithSampleCount(50);
    EXPECT_FALSE(buffer->bufferIsSilent()) << "a new frame clears silence";
    VexoLogCapture log;
    Target small(1, 10 * 4);
    buffer->copyNextToExternalBufferList(small.list, 5, 20, &copied);
    EXPECT_EQ(20u, copied);
    EXPECT_EQ(20u, buffer->nextSampleToOutput());
    EXPECT_EQ(std::vector<uint8_t>(40, 0xEE), small.storage[0]) << "nothing written past or into it";
    EXPECT_TRUE(log.contains("target buffer too small.  Requested 80 bytes starting at 20, but only 40 long."));
    Target two(2, 400);
    buffer->copyNextToExternalBufferList(two.list, 0, 5, &copied);
    EXPECT_TRUE(log.contains("source has 1 buffers while the target has 2.  They need to match."));
    EXPECT_EQ(25u, buffer->skipSamples(100));

    buffer->prepareForNextVideoFrameWithSampleCount(5000);
    EXPECT_EQ(50u, buffer->samplesThisVideoFrame()) << "more than the buffer holds keeps the old count";
    EXPECT_TRUE(log.contains("attempted to set samples for this frame to 5000, which is larger than the buffer size of 1602 samples."));
}

TEST(VexoAudioBuffer, NonInterleavedChannelsAndShortTargets)
{
    VexoAudioBuffer::Ptr buffer = VexoAudioBuffer::audioBufferForFormat(stereo16(false), 100);
    ASSERT_TRUE(buffer);
    EXPECT_FALSE(buffer->isInterleaved());
    EXPECT_EQ(2u, buffer->numberChannelStreams());
    ASSERT_EQ(2u, buffer->bufferList().buffers.size());
    std::memset(buffer->bufferList().buffers[1].data, 0x22, 200);
    buffer->prepareForNextVideoFrameWithSampleCount(100);
    // The second target buffer is shorter than the first: refused rather than written past.
    Target uneven(2, 200);
    uneven.storage[1].resize(100);
    uneven.list.buffers[1].dataByteSize = 100;
    VexoLogCapture log;
    uint32_t copied = 0;
    buffer->copyNextToExternalBufferList(uneven.list, 0, 100, &copied);
    EXPECT_EQ(100u, copied);
    EXPECT_EQ(std::vector<uint8_t>(200, 0xEE), uneven.storage[0]);
    buffer->prepareForNextVideoFrameWithSampleCount(100);
    Target even(2, 200);
    buffer->copyNextToExternalBufferList(even.list, 0, 100, &copied);
    EXPECT_EQ(std::vector<uint8_t>(200, 0x22), even.storage[1]);
}

namespace {

class HandClock : public VexoClock {
public:
    int64_t nanoseconds() const override { return now; }
    int64_t now = 5000000000;
};

} // namespace

TEST(VexoTimeBase, FollowsItsClockAtItsRate)
{
    HandClock clock;
    VexoTimeBase::Ptr base = VexoTimeBase::timeBaseForClock(&clock);
    EXPECT_EQ(0, base->timeValue(30000)) << "stopped at 0";
    base->setTimeValue(1001, 30000);
    base->setRate(1.0);
    clock.now += 1000000000;
    EXPECT_EQ(31001, base->timeValue(30000));
    base->setRate(0.5);
    clock.now += 2000000000;
    EXPECT_EQ(61001, base->timeValue(30000));
    base->setRate(0);
    clock.now += 2000000000;
    EXPECT_EQ(61001, base->timeValue(30000));
    EXPECT_EQ(2033, base->timeValue(1000));

    VexoTimeBase::Ptr machine = VexoTimeBase::timeBaseForClock(nullptr);
    machine->setRate(1);
    const int64_t a = machine->timeValue(1000000);
    EXPECT_LE(a, machine->timeValue(1000000)) << "the monotonic clock never goes back";
}
