// DV frames made by hand: frame types, samples per frame, the IEC 61834 sample shuffle, AAUX packs,
// 16- and 12-bit packing and extraction, time codes, the write hook and the recursive lock.
#include "VexProAVOut/VexoDVFrame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// A zeroed frame of the given blocks with the header's application IDs and the VAUX source pack's PC3.
std::vector<uint8_t> makeFrame(bool ntsc, int blocks, bool dvcpro, uint8_t stype)
{
    std::vector<uint8_t> frame(size_t(blocks) * (ntsc ? 120000 : 144000), 0);
    for (int i = 4; i < 8; ++i)
        frame[i] = dvcpro ? 0x79 : 0x78;
    frame[451] = uint8_t((ntsc ? 0xC0 : 0xE0) | stype);
    return frame;
}

std::vector<uint8_t> bigEndianWords(const std::vector<int16_t>& words)
{
    std::vector<uint8_t> bytes;
    for (int16_t w : words) {
        bytes.push_back(uint8_t(uint16_t(w) >> 8));
        bytes.push_back(uint8_t(w));
    }
    return bytes;
}

std::vector<int16_t> fromBigEndian(const std::vector<uint8_t>& bytes)
{
    std::vector<int16_t> words;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        words.push_back(int16_t(uint16_t(bytes[i] << 8 | bytes[i + 1])));
    return words;
}

} // namespace

TEST(VexoDVFrame, TypeAndSizeFromHeaderAndSourcePack)
{
    struct Case {
        bool ntsc;
        bool dvcpro;
        uint8_t stype;
        VexoDVFrameMinder::DVType type;
        size_t size;
    };
    const Case cases[] = {
        { true, false, 0, VexoDVFrameMinder::kConsumerDV, 120000 }, { false, false, 0, VexoDVFrameMinder::kConsumerDV, 144000 },
        { true, true, 0, VexoDVFrameMinder::kDVCPRO25, 120000 },    { false, true, 0, VexoDVFrameMinder::kDVCPRO25, 144000 },
        { true, true, 4, VexoDVFrameMinder::kDVCPRO50, 240000 },    { false, true, 4, VexoDVFrameMinder::kDVCPRO50, 288000 },
        { true, true, 20, VexoDVFrameMinder::kDVCPROHD, 480000 },   { false, true, 21, VexoDVFrameMinder::kDVCPROHD, 576000 },
        { true, true, 24, VexoDVFrameMinder::kDVCPROHD, 480000 },   { true, false, 4, VexoDVFrameMinder::kConsumerDV, 120000 },
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> frame = makeFrame(c.ntsc, 1, c.dvcpro, c.stype);
        VexoDVFrameMinder::DVType type;
        bool ntsc = false;
        EXPECT_EQ(c.size, VexoDVFrameMinder::InferFrameInfo(frame.data(), type, ntsc)) << int(c.stype);
        EXPECT_EQ(c.type, type) << int(c.stype);
        EXPECT_EQ(c.ntsc, ntsc);
    }
}

TEST(VexoDVFrame, SamplesPerFrame)
{
    std::vector<uint8_t> ntscFrame = makeFrame(true, 1, false, 0), palFrame = makeFrame(false, 1, false, 0);
    VexoDVFrameMinder ntsc(ntscFrame.data(), ntscFrame.size()), pal(palFrame.data(), palFrame.size());
    uint16_t position = 0;
    std::vector<uint32_t> counts;
    for (int i = 0; i < 6; ++i)
        counts.push_back(ntsc.GetNumSampleFrames(kDVSampleRate48k, position));
    EXPECT_EQ((std::vector<uint32_t> { 1600, 1602, 1602, 1602, 1602, 1600 }), counts);
    EXPECT_EQ(1920u, pal.GetNumSampleFrames(kDVSampleRate48k, position));
    EXPECT_EQ(1764u, pal.GetNumSampleFrames(kDVSampleRate44k, position));
    struct Cycle {
        DVSampleRate rate;
        int frames;
        uint32_t samples;
    };
    for (const Cycle c : { Cycle { kDVSampleRate44k, 100, 147147 }, Cycle { kDVSampleRate32k, 15, 16016 } }) {
        position = 0;
        uint32_t sum = 0;
        for (int i = 0; i < c.frames; ++i)
            sum += ntsc.GetNumSampleFrames(c.rate, position);
        EXPECT_EQ(c.samples, sum);
        EXPECT_EQ(0, position) << "the sequence starts over";
    }
    EXPECT_EQ(1643u, VexoDVFrameMinder::GetMaxSampleFrames(kDVSampleRate48k, true));
    EXPECT_EQ(1116u, VexoDVFrameMinder::GetMaxSampleFrames(kDVSampleRate32k, true));
    EXPECT_EQ(1959u, VexoDVFrameMinder::GetMaxSampleFrames(kDVSampleRate48k, false));
    EXPECT_EQ(1805u, VexoDVFrameMinder::GetMaxSampleFrames(kDVSampleRate44k, false));
}

// Every sample has its own byte in the data area of an audio DIF block (block 6 + 16 b, bytes 8 ... 79).
TEST(VexoDVFrame, ShufflePositionsFillTheAudioBlocks)
{
    EXPECT_EQ(488u, VexoDVFrameMinder::samplePosition(true, false, 0));
    EXPECT_EQ(488u, VexoDVFrameMinder::samplePosition(false, true, 0));
    struct Table {
        bool ntsc, twelve;
        uint32_t count;
    };
    for (const Table t : { Table { true, false, 1620 }, Table { false, false, 1944 }, Table { true, true, 1080 },
                           Table { false, true, 1296 } }) {
        ASSERT_EQ(t.count, VexoDVFrameMinder::samplePositions(t.ntsc, t.twelve));
        const uint32_t width = t.twelve ? 3 : 2;
        std::set<uint32_t> bytes;
        for (uint32_t n = 0; n < t.count; ++n) {
            const uint32_t at = VexoDVFrameMinder::samplePosition(t.ntsc, t.twelve, n);
            const uint32_t sequence = at / 12000, block = at % 12000 / 80, byte = at % 80;
            ASSERT_LT(sequence, t.ntsc ? 5u : 6u);
            ASSERT_EQ(6u, block % 16) << n;
            ASSERT_GE(byte, 8u);
            ASSERT_LE(byte + width, 80u);
            for (uint32_t k = 0; k < width; ++k)
                ASSERT_TRUE(bytes.insert(at + k).second) << "sample " << n << " overlaps another";
        }
        EXPECT_EQ(t.count * width, (t.ntsc ? 5u : 6u) * 9 * 72) << "the half's audio data is used exactly";
    }
}

TEST(VexoDVFrame, TwelveBitNonLinearCode)
{
    struct Case {
        int16_t sample, code;
    };
    const Case cases[] = {
        { 0, 0 },         { 511, 511 },       { -512, -512 },     { 512, 512 },       { 1023, 767 },
        { -513, -513 },   { -1024, -768 },    { 1024, 768 },      { 2047, 1023 },     { 4096, 1280 },
        { 16384, 1792 },  { 32767, 2047 },    { -16385, -1793 },  { -32768, -2048 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.code, VexoDVFrameMinder::ConvertTo12Bit(c.sample)) << c.sample;
    EXPECT_EQ(32704, VexoDVFrameMinder::ConvertFrom12Bit(2047));
    EXPECT_EQ(-32705, VexoDVFrameMinder::ConvertFrom12Bit(-2048));
    // Decoding an encoded sample errs by less than the segment's step, towards the code's interval.
    for (int x = -32768; x <= 32767; x += 7) {
        const int back = VexoDVFrameMinder::ConvertFrom12Bit(VexoDVFrameMinder::ConvertTo12Bit(int16_t(x)));
        const int step = std::abs(x) < 512 ? 1 : 1 << int(std::ceil(std::log2((std::abs(x) + 1) / 512.0)));
        ASSERT_LT(std::abs(back - x), step) << x;
    }
    uint8_t triple[3];
    VexoDVFrameMinder::ConvertSamplesTo12BitCombined(-32768, 0x123, triple);
    EXPECT_EQ(0x80, triple[0]) << "-2048 (the error code) is written as -2047 = 0x801";
    EXPECT_EQ(0x12, triple[1]);
    EXPECT_EQ(0x13, triple[2]);
    int16_t a = 0, b = 0;
    VexoDVFrameMinder::ExtractSamplesFrom12BitCombined(a, b, triple);
    EXPECT_EQ(VexoDVFrameMinder::ConvertFrom12Bit(-2047), a);
    EXPECT_EQ(0x123, b);
}

TEST(VexoDVFrame, AudioPacksDescribeTheFrame)
{
    std::vector<uint8_t> frame = makeFrame(true, 1, false, 0);
    VexoDVFrameMinder minder(frame.data(), frame.size());
    minder.SetupAudioParameters(kDVSampleRate48k, 16, 2, 1602);
    // Sequence 0 (even): source pack in A3, control pack in A4; sequence 1 (odd): A0 and A1.
    EXPECT_EQ((std::vector<uint8_t> { 0x50, 0x56, 0x00, 0xC0, 0xC0 }), std::vector<uint8_t>(&frame[4323], &frame[4328]));
    EXPECT_EQ((std::vector<uint8_t> { 0x51, 0x03, 0xCF, 0xA0, 0xFF }), std::vector<uint8_t>(&frame[5603], &frame[5608]));
    EXPECT_EQ(0x50, frame[12000 + 483]);
    EXPECT_EQ(0x51, frame[12000 + 80 * 22 + 3]);
    EXPECT_EQ(0x01, frame[5 * 12000 + 483 + 2]) << "PC2 of the second half of the sequences";
    EXPECT_EQ(0x00, frame[4 * 12000 + 4323 + 2]);
    DVSampleRate rate;
    int bits = 0, channels = 0;
    uint32_t samples = 0;
    ASSERT_TRUE(minder.GetAudioParameters(rate, bits, channels, samples));
    EXPECT_EQ(kDVSampleRate48k, rate);
    EXPECT_EQ(16, bits);
    EXPECT_EQ(2, channels);
    EXPECT_EQ(1602u, samples);

    std::vector<uint8_t> hd = makeFrame(false, 4, true, 21);
    VexoDVFrameMinder hdMinder(hd.data(), hd.size());
    hdMinder.SetupAudioParameters(kDVSampleRate32k, 12, 4, 1280);
    const size_t last = 3 * 144000 + 11 * 12000 + 80 * 6 + 3; // the 48th sequence is odd: A0
    EXPECT_EQ((std::vector<uint8_t> { 0x50, 0x50, 0x31, 0xE3, 0xD1 }), std::vector<uint8_t>(&hd[last], &hd[last + 5]));
    EXPECT_EQ((std::vector<uint8_t> { 0x51, 0x3C, 0xCF, 0xE4, 0xFF }),
              std::vector<uint8_t>(&hd[last + 80 * 16], &hd[last + 80 * 16 + 5]));
    ASSERT_TRUE(hdMinder.GetAudioParameters(rate, bits, channels, samples));
    EXPECT_EQ(kDVSampleRate32k, rate);
    EXPECT_EQ(12, bits);
    EXPECT_EQ(4, channels) << "12-bit, before the DVCPRO HD rule";
    EXPECT_EQ(1280u, samples);

    std::vector<uint8_t> empty = makeFrame(true, 1, false, 0);
    VexoDVFrameMinder none(empty.data(), empty.size());
    samples = 77;
    EXPECT_FALSE(none.GetAudioParameters(rate, bits, channels, samples)) << "no AAUX source pack";
    EXPECT_EQ(77u, samples);
}

TEST(VexoDVFrame, SixteenBitPackingAndExtraction)
{
    std::vector<int16_t> words;
    for (int i = 0; i < 1602 * 2; ++i)
        words.push_back(int16_t(i * 37 - 30000));
    words[6] = -32768;
    const std::vector<uint8_t> input = bigEndianWords(words);
    std::vector<uint8_t> frame = makeFrame(true, 1, false, 0);
    VexoDVFrameMinder minder(frame.data(), frame.size());
    minder.PackAudio(input.data(), 16, 2, 1602);
    EXPECT_EQ(0x80, frame[VexoDVFrameMinder::samplePosition(true, false, 3)]);
    EXPECT_EQ(0x01, frame[VexoDVFrameMinder::samplePosition(true, false, 3) + 1]) << "-32768 goes out as -32767";
    EXPECT_EQ(words[1] >> 8 & 0xFF, frame[60000 + 488]) << "channel 2 in the second half";

    std::vector<uint8_t> output(input.size());
    ASSERT_TRUE(minder.ExtractAudio(output.data(), 16, 2, 1602));
    std::vector<int16_t> expected = words;
    expected[6] = -32767;
    EXPECT_EQ(expected, fromBigEndian(output));

    // 4 or 8 channels live in blocks that a one-block frame does not have: refused, not read past.
    std::vector<uint8_t> wide(1602 * 8 * 2);
    EXPECT_FALSE(minder.ExtractAudio(wide.data(), 16, 4, 1602));
    EXPECT_FALSE(minder.ExtractAudio(wide.data(), 16, 8, 1602));
    EXPECT_FALSE(minder.ExtractAudio(wide.data(), 16, 3, 1602)) << "neither 2, 4 nor 8";
    std::vector<uint8_t> fiftyFrame = makeFrame(true, 2, true, 4);
    VexoDVFrameMinder fifty(fiftyFrame.data(), fiftyFrame.size());
    EXPECT_TRUE(fifty.ExtractAudio(wide.data(), 16, 4, 1602));
    EXPECT_FALSE(fifty.ExtractAudio(wide.data(), 16, 8, 1602));
    // A header that claims more blocks than the buffer holds is refused for packing too.
    std::vector<uint8_t> claimsHD = makeFrame(true, 1, true, 20);
    VexoDVFrameMinder liar(claimsHD.data(), claimsHD.size());
    liar.PackAudio(input.data(), 16, 2, 1602);
    liar.SetupAudioParameters(kDVSampleRate48k, 16, 2, 1602);
    EXPECT_EQ(0, claimsHD[488]);
    EXPECT_EQ(0, claimsHD[4323]);

    // More samples than the frame has places for: the places are filled, nothing beyond.
    std::vector<uint8_t> many(1643 * 4, 0x11);
    std::vector<uint8_t> full = makeFrame(true, 1, false, 0);
    VexoDVFrameMinder m(full.data(), full.size());
    m.PackAudio(many.data(), 16, 2, 1643);
    EXPECT_EQ(0x11, full[VexoDVFrameMinder::samplePosition(true, false, 1619)]);
}

TEST(VexoDVFrame, ChannelLayoutsOfProfessionalFrames)
{
    // Two channels on DVCPRO HD: blocks 2 to 4 carry silence.
    std::vector<uint8_t> hd = makeFrame(true, 4, true, 20);
    std::fill(hd.begin() + 120000, hd.end(), 0xAA);
    VexoDVFrameMinder minder(hd.data(), hd.size());
    std::vector<uint8_t> input = bigEndianWords(std::vector<int16_t>(1602 * 2, 0x0102));
    minder.PackAudio(input.data(), 16, 2, 1602);
    for (int block = 1; block < 4; ++block)
        for (uint32_t n : { 0u, 800u, 1601u })
            for (size_t half : { size_t(0), size_t(60000) }) {
                const size_t at = block * 120000 + half + VexoDVFrameMinder::samplePosition(true, false, n);
                ASSERT_EQ(0, hd[at]) << block;
                ASSERT_EQ(0, hd[at + 1]) << block;
            }
    EXPECT_EQ(0x01, hd[488]);

    // Eight channels: channel c in block c / 2, half c % 2.
    std::vector<int16_t> eight;
    for (int i = 0; i < 1602; ++i)
        for (int c = 0; c < 8; ++c)
            eight.push_back(int16_t(c * 1000 + i % 100));
    const std::vector<uint8_t> eightBytes = bigEndianWords(eight);
    minder.PackAudio(eightBytes.data(), 16, 8, 1602);
    EXPECT_EQ(7000 >> 8, hd[3 * 120000 + 60000 + 488]);
    std::vector<uint8_t> back(eightBytes.size());
    ASSERT_TRUE(minder.ExtractAudio(back.data(), 16, 8, 1602));
    EXPECT_EQ(eight, fromBigEndian(back));
}

TEST(VexoDVFrame, TwelveBitPackingRoundTrip)
{
    std::vector<int16_t> words;
    for (int i = 0; i < 1068 * 4; ++i)
        words.push_back(int16_t((i * 977) % 65536 - 32768));
    const std::vector<uint8_t> input = bigEndianWords(words);
    for (int channels : { 2, 4 }) {
        std::vector<uint8_t> frame = makeFrame(true, 1, false, 0);
        std::fill(frame.begin() + 60000, frame.end(), 0xAA);
        VexoDVFrameMinder minder(frame.data(), frame.size());
        minder.PackAudio(input.data(), 12, channels, 1068);
        std::vector<uint8_t> output(size_t(1068) * channels * 2);
        ASSERT_TRUE(minder.ExtractAudio(output.data(), 12, channels, 1068));
        const std::vector<int16_t> got = fromBigEndian(output);
        for (size_t i = 0; i < got.size(); ++i) {
            const int16_t original = words[i / channels * channels + i % channels];
            int16_t code = VexoDVFrameMinder::ConvertTo12Bit(original);
            if (code == -2048)
                code = -2047;
            ASSERT_EQ(VexoDVFrameMinder::ConvertFrom12Bit(code), got[i]) << channels << " channels, word " << i;
        }
        if (channels == 2) {
            EXPECT_EQ(0, frame[60000 + 488]) << "the second half's triple is zeroed";
        }
    }
}

TEST(VexoDVFrame, TimeCodeGivesTheFrameNumber)
{
    struct Case {
        bool ntsc;
        uint8_t frames, seconds, minutes, hours;
        int32_t number;
    };
    const Case cases[] = {
        { true, 0x03, 0x02, 0x01, 0x00, 3 + 30 * 62 },
        { true, 0x40 | 0x03, 0x02, 0x01, 0x00, VexoDVFrameMinder::SubtractDropFrameAdjustment(3 + 30 * 62) },
        { false, 0x40 | 0x24, 0x59, 0x59, 0x23, 24 + 25 * (59 + 60 * 59 + 3600 * 23) },
    };
    for (const Case& c : cases) {
        // Subcode blocks scanned up to their first 0xFF byte: sequence 0's and the first block of
        // sequence 1 hold none; the pack sits in the second subcode block of sequence 1.
        std::vector<uint8_t> frame = makeFrame(c.ntsc, 1, false, 0);
        std::fill(frame.begin() + 80, frame.begin() + 240, 0xFF);
        std::fill(frame.begin() + 12000 + 80, frame.begin() + 12000 + 240, 0xFF);
        const size_t at = 12000 + 160 + 6;
        const uint8_t pack[5] = { 0x13, c.frames, c.seconds, c.minutes, c.hours };
        std::copy(pack, pack + 5, frame.begin() + at);
        VexoDVFrameMinder minder(frame.data(), frame.size());
        EXPECT_EQ(frame.data() + at, minder.FindFirstTimeCodePack());
        EXPECT_EQ(c.number, minder.GetFrameNumber());
    }
    EXPECT_EQ(1861, VexoDVFrameMinder::SubtractDropFrameAdjustment(1863));
    std::vector<uint8_t> none = makeFrame(true, 1, false, 0);
    std::fill(none.begin(), none.end(), 0xFF);
    none[451] = 0xC0;
    VexoDVFrameMinder minder(none.data(), none.size());
    EXPECT_EQ(0, minder.GetFrameNumber());
}

namespace {

struct Pulled {
    int calls = 0;
    unsigned long lastCount = 0;
    bool throwLong = false;
    bool throwOther = false;
} gPulled;

long pullConstant(void*, unsigned long, VexoAudioBufferList* audio, unsigned long count)
{
    ++gPulled.calls;
    gPulled.lastCount = count;
    if (gPulled.throwLong)
        throw 42L;
    if (gPulled.throwOther)
        throw std::runtime_error("no audio");
    auto* bytes = static_cast<uint8_t*>(audio->buffers[0].data);
    for (unsigned long i = 0; i < count * 4 && i < audio->buffers[0].dataByteSize; ++i)
        bytes[i] = i % 2 ? 0x34 : 0x12;
    return 0;
}

} // namespace

TEST(VexoDVOutput, WriteHookFillsCountsAndPassesFrames)
{
    EXPECT_EQ(-50, VexoDVSetAudioFormat(22050, 16, 2));
    ASSERT_EQ(0, VexoDVSetAudioFormat(48000, 16, 2));
    EXPECT_EQ(0, VexoDVSetPullCallback(nullptr, 0));
    EXPECT_EQ(0, VexoDVSetPullCallback(nullptr, 0)) << "stopping twice is harmless";

    std::vector<uint8_t> frame = makeFrame(true, 1, false, 0);
    const std::vector<uint8_t> original = frame;
    const unsigned long before = VexoDVFramesProcessed();
    EXPECT_EQ(0, VexoDVHandleWrite(frame.data(), 119999));
    EXPECT_EQ(before, VexoDVFramesProcessed()) << "another byte count is neither filled nor counted";
    EXPECT_EQ(0, VexoDVHandleWrite(frame.data(), 120000));
    EXPECT_EQ(before + 1, VexoDVFramesProcessed()) << "no callback: counted";
    EXPECT_EQ(original, frame) << "and passed unchanged";

    gPulled = {};
    ASSERT_EQ(0, VexoDVSetPullCallback(pullConstant, 1643 * 4));
    std::vector<unsigned long> counts;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(0, VexoDVHandleWrite(frame.data(), 120000));
        counts.push_back(gPulled.lastCount);
    }
    EXPECT_EQ((std::vector<unsigned long> { 1600, 1602, 1602, 1602, 1602 }), counts);
    EXPECT_EQ(0x50, frame[4323]);
    EXPECT_EQ(0x56, frame[4324]) << "AF_SIZE 22 of the last 1602-sample frame";
    EXPECT_EQ(0x12, frame[488]);
    EXPECT_EQ(0x34, frame[489]);

    std::vector<uint8_t> untouched = makeFrame(true, 1, false, 0);
    gPulled.throwLong = true;
    EXPECT_EQ(42, VexoDVHandleWrite(untouched.data(), 120000)) << "the thrown long refuses the write";
    EXPECT_EQ(0, untouched[4323]) << "and no audio is packed";
    gPulled.throwLong = false;
    gPulled.throwOther = true;
    EXPECT_EQ(-1, VexoDVHandleWrite(untouched.data(), 120000));
    gPulled.throwOther = false;

    // An audio buffer smaller than a frame's samples is never read past.
    ASSERT_EQ(0, VexoDVSetPullCallback(pullConstant, 100 * 4));
    std::vector<uint8_t> small = makeFrame(true, 1, false, 0);
    EXPECT_EQ(0, VexoDVHandleWrite(small.data(), 120000));
    EXPECT_EQ(0x12, small[VexoDVFrameMinder::samplePosition(true, false, 99)]);
    EXPECT_EQ(0, small[VexoDVFrameMinder::samplePosition(true, false, 100)]);
    EXPECT_EQ(0, VexoDVSetPullCallback(nullptr, 0));
}

TEST(VexoSynchronizable, RecursiveLockAndTimedWaits)
{
    VexoSynchronizable lock;
    lock.Lock();
    lock.Lock(); // the owner may lock again
    EXPECT_FALSE(lock.Wait(int64_t(-1)));
    EXPECT_FALSE(lock.Wait(int64_t(1000000))) << "1 ms passes without a notification";
    std::atomic<bool> started { false };
    std::thread other([&] {
        started = true;
        lock.Lock(); // gets in only while the owner waits
        lock.Notify();
        lock.Unlock();
    });
    while (!started)
        std::this_thread::yield();
    bool woken = false;
    for (int i = 0; i < 100 && !woken; ++i)
        woken = lock.Wait(int64_t(100000000));
    EXPECT_TRUE(woken);
    lock.Unlock();
    lock.Unlock();
    other.join();
    lock.Lock(); // free again after both unlocks
    EXPECT_FALSE(lock.WaitUntil(0)) << "a time in the past";
    lock.Unlock();
}
