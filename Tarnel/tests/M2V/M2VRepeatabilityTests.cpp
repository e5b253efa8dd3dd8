// The same settings give the same bytes: on every run, and whatever the number of slice threads.
#include "M2VTestSupport.h"

#include "M2V/EncoderParams.h"

#include <gtest/gtest.h>

using namespace M2V;

namespace {

struct ModeCase {
    const char* name;
    RateControlMode mode;
    long rate, maxRate;
    bool progressive;
    int rd = 0; // rate-distortion setting
};

std::vector<uint8_t> encodeWith(const ModeCase& c, int threads, const std::vector<std::vector<uint8_t>>& frames, int w, int h)
{
    EncoderParamsInternal p;
    p.setFrameDimensions(w, h);
    p.setRateControlMode(c.mode);
    p.setBitRate(c.rate, c.maxRate);
    p.setGopPattern(12, 3, kGopClosedIBB);
    p.setConstantQuant(6, 6, 6);
    p.setProgressive(c.progressive);
    p.setMultiprocessorUsage(threads);
    p.setRDOptMode(c.rd);
    M2VTest::CapturingClient client;
    if (c.mode == kRC2PassVBR)
        M2VTest::encodeTwoPass(client, p, frames);
    else
        M2VTest::encodeFrames(client, p, frames, long(frames.size()));
    return client.stream;
}

} // namespace

TEST(M2VRepeatability, SameBytesOnEveryRunAndAtEveryThreadCount)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg not available";
    M2VTest::TempDir dir;
    const int w = 352, h = 240, n = 30;
    // Detail and motion everywhere, so that the rate controls re-code pictures and the constrained CBR
    // steers macroblocks in closed loop.
    auto frames = M2VTest::makeFrames(dir, "mandelbrot=s=352x240:r=30000/1001", w, h, n / 2);
    const auto more = M2VTest::makeFrames(dir, "testsrc2=s=352x240:r=30000/1001", w, h, n - n / 2);
    frames.insert(frames.end(), more.begin(), more.end());
    ASSERT_EQ(frames.size(), size_t(n));
    const ModeCase cases[] = {
        {"fixed quantiser", kRCFixedQuant, 6000000, 9800000, false},
        {"one-pass VBR", kRC1PassVBR, 1500000, 3000000, false},
        {"two-pass VBR", kRC2PassVBR, 1500000, 3000000, false},
        {"CBR", kRCCBR, 1500000, 1500000, false},
        {"CBR progressive", kRCCBR, 1500000, 1500000, true},
        {"constrained CBR", kRCCCBR, 1200000, 1200000, false},
        // Every candidate coded in full, skipped B macroblocks among them, and the scan that follows the
        // decision's field DCT share, in both passes.
        {"two-pass VBR, rate-distortion setting 2", kRC2PassVBR, 1500000, 3000000, false, 2},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto one = encodeWith(c, 1, frames, w, h);
        ASSERT_FALSE(one.empty());
        const auto four = encodeWith(c, 4, frames, w, h);
        const auto fourAgain = encodeWith(c, 4, frames, w, h);
        const auto eight = encodeWith(c, 8, frames, w, h);
        EXPECT_TRUE(four == fourAgain) << "two runs with four threads differ";
        EXPECT_TRUE(one == four) << "one and four threads differ (" << one.size() << " / " << four.size() << " bytes)";
        EXPECT_TRUE(one == eight) << "one and eight threads differ (" << one.size() << " / " << eight.size() << " bytes)";
    }
}
