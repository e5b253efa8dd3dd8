// Rate control: the produced streams are checked by a buffer simulation written from the MPEG-2 video
// buffering verifier rules, reading only the stream (picture positions, vbv_delay, sequence header).
#include "M2V/Encoder.h"
#include "M2V/EncoderParams.h"
#include "M2V/RateControl.h"
#include "M2VTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

using namespace M2V;

namespace {

using M2VTest::BufferReport;
using M2VTest::parse;
using M2VTest::ParsedStream;
using M2VTest::simulateCbr;
using M2VTest::simulateVbr;

// Two sources with a cut between them and one white flash frame.
std::vector<std::vector<uint8_t>> cutAndFlash(const M2VTest::TempDir& dir, int w, int h, int n)
{
    const std::string size = "s=" + std::to_string(w) + "x" + std::to_string(h) + ":r=30000/1001";
    auto a = M2VTest::makeFrames(dir, "testsrc2=" + size, w, h, n / 2);
    auto b = M2VTest::makeFrames(dir, "mandelbrot=" + size, w, h, n - n / 2);
    a.insert(a.end(), b.begin(), b.end());
    auto& flash = a[size_t(n / 2 + 7)];
    std::fill(flash.begin(), flash.begin() + w * h, uint8_t(235));
    return a;
}

struct Case {
    RateControlMode mode;
    long rate, maxRate;
};

} // namespace

TEST(M2VRateControl, MapsToLegalQuantisers)
{
    const std::pair<float, int> linear[] = {{1.4f, 2}, {5.4f, 4}, {61.4f, 60}, {62.6f, 62}, {70.0f, 62}, {-3.0f, 2}};
    for (auto [q, v] : linear)
        EXPECT_EQ(map_to_legal_quant(0, q), v) << q;
    const std::pair<float, int> nonLinear[] = {{0.2f, 1}, {8.6f, 8}, {10.6f, 10}, {11.0f, 10}, {500.0f, 112}};
    for (auto [q, v] : nonLinear)
        EXPECT_EQ(map_to_legal_quant(1, q), v) << q;
}

TEST(M2VRateControl, RejectsUnknownModesAndSinglePassTwoPassVbr)
{
    for (auto [mode, message] : {std::pair{RateControlMode(1), "Unsupported rate control mode"},
                                 std::pair{kRC2PassVBR, "Unsupported VBR pass"}}) {
        EncoderParamsInternal p;
        p.setFrameDimensions(64, 48);
        p.setRateControlMode(mode);
        M2VTest::CapturingClient client;
        try {
            Encoder encoder(client, p);
            ADD_FAILURE() << "accepted mode " << int(mode);
        } catch (const Exception& e) {
            EXPECT_EQ(e.string(), message);
        }
    }
}

TEST(M2VRateControl, BufferStaysLegalOnCutAndFlash)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg not available";
    M2VTest::TempDir dir;
    const int w = 352, h = 240, n = 60;
    const auto frames = cutAndFlash(dir, w, h, n);
    const double fps = 30000.0 / 1001.0;
    const Case cases[] = {{kRCCBR, 2000000, 2000000}, {kRCCBR, 6000000, 6000000}, {kRC1PassVBR, 2000000, 4000000}};
    for (const auto& c : cases) {
        EncoderParamsInternal p;
        p.setFrameDimensions(w, h);
        p.setRateControlMode(c.mode);
        p.setBitRate(c.rate, c.maxRate);
        p.setGopPattern(15, 3, kGopClosedIBB);
        M2VTest::CapturingClient client;
        M2VTest::encodeFrames(client, p, frames, n);
        const ParsedStream st = parse(client.stream);
        ASSERT_EQ(st.pictures.size(), size_t(n));
        const BufferReport r = c.mode == kRCCBR ? simulateCbr(st, fps) : simulateVbr(st, fps);
        EXPECT_EQ(r.underflows, 0) << int(c.mode) << " " << c.rate;
        EXPECT_EQ(r.overflows, 0) << int(c.mode) << " " << c.rate;
        EXPECT_EQ(r.delayMismatches, 0) << int(c.mode) << " " << c.rate;
        // A constant-rate stream is delivered from the start until the last decode, startup delay included.
        const double seconds = n / fps + (c.mode == kRCCBR ? st.pictures[0].vbvDelay / 90000.0 : 0.0);
        const double achieved = st.pictures.back().chunkEnd * 8.0 / seconds;
        const auto decoded = M2VTest::decode(dir, client.stream, w, h, "");
        double psnr = 0;
        for (int i = 0; i < n && size_t(i) < decoded.size(); ++i)
            psnr += M2VTest::psnr(frames[size_t(i)], decoded[size_t(i)]) / n;
        std::printf("mode %d rate %ld: achieved %.0f bit/s (%.1f %%), buffer %.0f..%.0f of %.0f, PSNR %.2f dB\n",
                    int(c.mode), c.rate, achieved, 100.0 * achieved / c.rate, r.minFullness, r.maxFullness,
                    st.bufferBits, psnr);
        if (c.mode == kRCCBR)
            EXPECT_NEAR(achieved / c.rate, 1.0, 0.15);
        else
            EXPECT_LT(achieved, c.maxRate * 1.05);
    }
}
