// Constrained CBR: the macroblock control on hand-made attempts, and encodes checked by the independent
// buffer simulation of M2VTestSupport (stream bytes and vbv_delay only), including two segments coded
// separately and played back to back through one buffer.
#include "M2V/Encoder.h"
#include "M2V/EncoderImpl.h"
#include "M2V/EncoderParams.h"
#include "M2V/MacroblockControl.h"
#include "M2V/RateControlCCBR.h"
#include "M2VTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

using namespace M2V;

namespace {

// Picture activity P and macroblock activity 16 x P give the activity factor 1.
constexpr int kPictureActivity = 100, kNeutral = 1600;

// One macroblock per call: records what it cost, so the next decision has a model to work from.
void codeMacroblock(MacroblockControl& mc, int index, int bits, int coefficientBits, int quant)
{
    mc.begin_macroblock(index, float(quant), false, kPictureActivity, kNeutral);
    mc.end_macroblock(index, bits, coefficientBits, quant);
}

TEST(M2VConstrainedCBR, ActivityFactorStaysWithinItsRange)
{
    EXPECT_DOUBLE_EQ(MacroblockControl::activity_factor(kPictureActivity, kNeutral), 1.0);
    EXPECT_NEAR(MacroblockControl::activity_factor(100, 0), 0.875, 1e-12);
    EXPECT_NEAR(MacroblockControl::activity_factor(100, 2000000000), 1.25, 1e-6);
    EXPECT_DOUBLE_EQ(MacroblockControl::activity_factor(0, 0), 1.0);
}

TEST(M2VConstrainedCBR, ToleranceOfTheMacroblockControl)
{
    struct Row {
        int tolerance;
        double ratio; // coded bits / target
        bool recode;
    };
    // -1 (end of the pass, or the previous picture came in over): strict about overshoot;
    // 0: 5 % either way; > 0 (the previous picture came in under): strict about undershoot.
    const Row rows[] = {{-100, 1.01, true}, {-100, 0.96, false}, {-100, 0.94, true},  {0, 1.04, false},
                        {0, 0.96, false},   {0, 1.06, true},     {0, 0.94, true},     {100, 0.99, true},
                        {100, 1.04, false}, {100, 1.06, true},   {-1, 1.001, true}};
    for (const Row& r : rows) {
        MacroblockControl mc(4);
        const int T = 100000;
        mc.setup(T, false, 0, false, 10, true);
        const bool recode = mc.decide(long(T * r.ratio), 10, T, r.tolerance);
        EXPECT_EQ(recode, r.recode) << "tolerance " << r.tolerance << " ratio " << r.ratio;
        EXPECT_EQ(mc.attempt(), r.recode ? 1 : 0);
    }
}

TEST(M2VConstrainedCBR, NoRecodeWhenTheQuantiserCannotMove)
{
    MacroblockControl mc(1);
    // Linear scale at its coarsest and still over: only the buffer check can help.
    mc.setup(100000, false, 0, false, 62, true);
    EXPECT_FALSE(mc.decide(130000, 62, 100000, 0));
    EXPECT_EQ(mc.attempt(), 0);
    // Non-linear scale at its finest and still under.
    mc.setup(100000, false, 0, true, 1, true);
    EXPECT_FALSE(mc.decide(50000, 1, 100000, 0));
    // A base more than twice the first one that still overshoots is not sane: the buffer check's next
    // retry doubles its quantiser instead.
    mc.setup(100000, false, 0, false, 4, true);
    int attempts = 0;
    while (mc.decide(200000, float(mc.baseQuant()), 100000, 0))
        ++attempts;
    EXPECT_GE(attempts, 1);
    EXPECT_GT(mc.baseQuant(), 8);
    EXPECT_TRUE(mc.doubleRetryQuant());
}

TEST(M2VConstrainedCBR, AtMostTenMacroblockAttempts)
{
    MacroblockControl mc(1);
    const int T = 100000;
    mc.setup(T, false, 0, false, 10, true);
    int attempts = 0;
    // 3 % over, strict about overshoot: always missed, always sane, and the base keeps moving up.
    while (mc.decide(long(T * 1.03), float(mc.baseQuant()), T, -1)) {
        ++attempts;
        ASSERT_LE(attempts, 10);
    }
    EXPECT_EQ(attempts, 10);
    EXPECT_EQ(mc.attempt(), 0) << "hand-over to the buffer check";
    EXPECT_FALSE(mc.doubleRetryQuant());
}

TEST(M2VConstrainedCBR, RetryBaseFromTheModelOrTheMidpoint)
{
    // Target 100000 bits for a P picture: 99856 for the slices. The macroblock below leaves 99712 bits of
    // room after its overhead of 144 bits.
    struct Row {
        int quant;    // of the recorded macroblock; complexity = 9856 x quant
        long coded;   // bits of the attempt
        int expected; // new base quantiser
    };
    const Row rows[] = {
        {112, 120000, 36}, // model 11 lies below lower bound + 2 (10 + 2): midpoint (10 + 62 + 1) / 2
        {203, 120000, 20}, // model 20: inside the bounds
        {40, 120000, 14},  // model 3 would go the wrong way for an overshoot: base + 4
        {71, 80000, 7},    // undershoot, model 7 inside the bounds 2..10
        {122, 80000, 6},   // model 12 would go the wrong way for an undershoot: base - 4
    };
    for (const Row& r : rows) {
        MacroblockControl mc(1);
        mc.setup(100000, false, 0, false, 10, true);
        codeMacroblock(mc, 0, 10000, 9856, r.quant);
        EXPECT_EQ(mc.pictureComplexity(), int64_t(9856) * r.quant);
        EXPECT_EQ(mc.pictureOverhead(), 144);
        ASSERT_TRUE(mc.decide(r.coded, 10, 100000, 0));
        EXPECT_EQ(mc.baseQuant(), r.expected) << r.quant;
        EXPECT_EQ(r.coded > 99856 ? mc.lowerBound() : mc.upperBound(), 10) << "the base that missed bounds the search";
    }
}

TEST(M2VConstrainedCBR, RowsShareTheBudgetAndIgnoreEachOther)
{
    // Two rows of two macroblocks: row 0 three times as complex as row 1.
    MacroblockControl mc(4, 2);
    mc.setup(100000, false, 0, false, 10, true);
    codeMacroblock(mc, 0, 30000, 29000, 10);
    codeMacroblock(mc, 1, 30000, 29000, 10);
    codeMacroblock(mc, 2, 10000, 9000, 10);
    codeMacroblock(mc, 3, 10000, 9000, 10);
    ASSERT_TRUE(mc.decide(130000, 10, 100000, 0));
    mc.begin_attempt();
    // Each row keeps its overhead (2000 bits) and takes the rest of the budget (100000 - 144 - 4000) by
    // complexity (580000 : 180000).
    EXPECT_EQ(mc.rowBudget(0), 2000 + int64_t(95856.0 * 580000 / 760000));
    EXPECT_EQ(mc.rowBudget(1), 2000 + int64_t(95856.0 * 180000 / 760000));
    EXPECT_NEAR(double(mc.rowBudget(0) + mc.rowBudget(1)), 99856, 1);

    // A row's quantisers do not depend on when the other row's macroblocks are coded.
    auto rowOrder = [](MacroblockControl c, const std::vector<int>& order) {
        std::vector<int> q(4);
        for (int m : order) {
            q[size_t(m)] = c.begin_macroblock(m, 10, false, kPictureActivity, kNeutral);
            c.end_macroblock(m, m < 2 ? 26000 : 9000, m < 2 ? 25000 : 8000, q[size_t(m)]);
        }
        return q;
    };
    EXPECT_EQ(rowOrder(mc, {0, 1, 2, 3}), rowOrder(mc, {2, 0, 3, 1}));
}

TEST(M2VConstrainedCBR, LinearQuantiserStepsAtMostFourPerMacroblock)
{
    MacroblockControl mc(8);
    mc.setup(100000, false, 0, false, 10, true);
    // Open loop with a picture quantiser far above the first one: each macroblock moves 4 from the last,
    // even values only.
    const int expected[] = {14, 18, 22, 26, 30, 30};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(mc.begin_macroblock(i, 30, false, kPictureActivity, kNeutral), expected[i]) << i;
    // Near the top the step is clamped to the scale's range and made even.
    mc.setup(100000, false, 0, false, 61, true);
    EXPECT_EQ(mc.begin_macroblock(0, 70, false, kPictureActivity, kNeutral), 62);
    // Non-linear scale: the table value nearest to the modulated quantiser, no step limit.
    mc.setup(100000, false, 0, true, 10, true);
    EXPECT_EQ(mc.begin_macroblock(0, 90, true, kPictureActivity, kNeutral), 88);
}

// ---- Encodes ----

constexpr double kFps = 30000.0 / 1001.0;

// A cut from one source to another in the middle and one white flash frame after it.
std::vector<std::vector<uint8_t>> cutAndFlash(const M2VTest::TempDir& dir, int w, int h, int n)
{
    const std::string size = "s=" + std::to_string(w) + "x" + std::to_string(h) + ":r=30000/1001";
    auto a = M2VTest::makeFrames(dir, "testsrc2=" + size, w, h, n / 2);
    auto b = M2VTest::makeFrames(dir, "mandelbrot=" + size, w, h, n - n / 2);
    a.insert(a.end(), b.begin(), b.end());
    if (int(a.size()) == n) {
        auto& flash = a[size_t(n / 2 + 7)];
        std::fill(flash.begin(), flash.begin() + w * h, uint8_t(235));
    }
    return a;
}

EncoderParamsInternal ccbrParams(int w, int h, long rate, int first, int last)
{
    EncoderParamsInternal p;
    p.setFrameDimensions(w, h);
    p.setRateControlMode(kRCCCBR);
    p.setBitRate(rate, rate);
    p.setGopPattern(15, 3, kGopClosedIBB);
    p.setCCBRConstraints(first, last);
    // The stream is the same at any thread count (M2VRepeatability); one thread keeps the test light.
    p.setMultiprocessorUsage(1);
    return p;
}

// Decode time of picture n and the buffer's fullness right after it, with delivery at the stream's rate
// continuing past the end of the stream (as when another segment follows).
struct Timeline {
    double firstDecode = 0;
    double fullnessAfterLast = 0;
};

Timeline timeline(const M2VTest::ParsedStream& st, double fps)
{
    Timeline t;
    const double R = st.bitRate;
    t.firstDecode = (st.pictures[0].pictureCode + 4) * 8.0 / R + st.pictures[0].vbvDelay / 90000.0;
    const double lastDecode = t.firstDecode + double(st.pictures.size() - 1) / fps;
    t.fullnessAfterLast = R * lastDecode - st.pictures.back().chunkEnd * 8.0;
    return t;
}

double meanPsnr(const std::vector<std::vector<uint8_t>>& a, const std::vector<std::vector<uint8_t>>& b, double* worst)
{
    double sum = 0;
    *worst = 1e9;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const double p = M2VTest::psnr(a[i], b[i]);
        sum += p;
        *worst = std::min(*worst, p);
    }
    return a.empty() ? 0 : sum / double(a.size());
}

TEST(M2VConstrainedCBR, BufferStaysLegalOnCutAndFlash)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg not available";
    M2VTest::TempDir dir;
    const int w = 352, h = 240, n = 60;
    const auto frames = cutAndFlash(dir, w, h, n);
    ASSERT_EQ(frames.size(), size_t(n));
    for (long rate : {1500000L, 4000000L}) {
        // The buffer stays legal whatever order the slice jobs take: the higher rate runs on four threads.
        auto params = ccbrParams(w, h, rate, -1, -1);
        params.setMultiprocessorUsage(rate > 2000000 ? 4 : 1);
        M2VTest::CapturingClient client;
        M2VTest::encodeFrames(client, params, frames, n);
        const auto st = M2VTest::parse(client.stream);
        ASSERT_EQ(st.pictures.size(), size_t(n));
        const auto r = M2VTest::simulateCbr(st, kFps);
        EXPECT_EQ(r.underflows, 0) << rate;
        EXPECT_EQ(r.overflows, 0) << rate;
        EXPECT_EQ(r.delayMismatches, 0) << rate;
        // Without constraints decoding starts at 75 % of the buffer: the first vbv_delay says so.
        const double startBits = (st.bitRate * st.pictures[0].vbvDelay / 90000.0) + 8.0 * (st.pictures[0].pictureCode + 4);
        EXPECT_NEAR(startBits / st.bufferBits, 0.75, 0.01) << rate;
        // The pictures take the bits that arrive while they play, give or take what the buffer held at
        // the start and holds at the end.
        const double perSecond = st.pictures.back().chunkEnd * 8.0 * kFps / n;
        const double slack = st.bufferBits * kFps / n;
        EXPECT_NEAR(perSecond, double(rate), slack) << rate;

        std::string warnings;
        const auto decoded = M2VTest::decode(dir, client.stream, w, h, "", &warnings);
        ASSERT_EQ(decoded.size(), size_t(n));
        EXPECT_EQ(warnings, "");
        double worst = 0;
        const double psnr = meanPsnr(frames, decoded, &worst);
        std::printf("CCBR %ld bit/s: %.0f bit/s over the frames (%.1f %%), buffer %.0f..%.0f of %.0f, PSNR %.2f dB "
                    "(worst %.2f)\n",
                    rate, perSecond, 100.0 * perSecond / rate, r.minFullness, r.maxFullness, st.bufferBits, psnr, worst);
        EXPECT_GT(psnr, rate > 2000000 ? 30.0 : 24.0);
        EXPECT_GT(worst, 15.0) << "no picture (cut, flash) falls apart";
    }
}

TEST(M2VConstrainedCBR, BufferPinnedAtBothEnds)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg not available";
    M2VTest::TempDir dir;
    const int w = 352, h = 240, n = 45;
    const auto frames = M2VTest::makeFrames(dir, "testsrc2=s=352x240:r=30000/1001", w, h, n);
    ASSERT_EQ(frames.size(), size_t(n));
    const long rate = 3000000;
    const int first = 27000, last = 36000; // 0.3 s and 0.4 s of the 90 kHz clock
    M2VTest::CapturingClient client;
    M2VTest::encodeFrames(client, ccbrParams(w, h, rate, first, last), frames, n);
    const auto st = M2VTest::parse(client.stream);
    ASSERT_EQ(st.pictures.size(), size_t(n));
    const auto r = M2VTest::simulateCbr(st, kFps);
    EXPECT_EQ(r.underflows + r.overflows + r.delayMismatches, 0);
    EXPECT_NEAR(st.pictures[0].vbvDelay, first, 1);
    // After the last picture the buffer holds what the next segment's first picture needs to start
    // at the same delay: the delay's bits, less one picture period, plus that segment's leading headers.
    const double headers = 12 + 64 + 22; // sequence header with the encoder's non-intra matrix, extension, GOP, start code
    const double expected = std::floor(rate * (last / 90000.0) - rate / kFps) + 8 * headers;
    EXPECT_NEAR(timeline(st, kFps).fullnessAfterLast, expected, 8 * 8.0 + 3 * rate / 90000.0);

    // A first constraint that would overfill the buffer is ignored: 75 %.
    M2VTest::CapturingClient big;
    M2VTest::encodeFrames(big, ccbrParams(w, h, rate, 2000000, -1), frames, n);
    const auto sb = M2VTest::parse(big.stream);
    const double startBits = sb.bitRate * sb.pictures[0].vbvDelay / 90000.0 + 8.0 * (sb.pictures[0].pictureCode + 4);
    EXPECT_NEAR(startBits / sb.bufferBits, 0.75, 0.01);
}

TEST(M2VConstrainedCBR, SegmentsPlayBackToBackThroughOneBuffer)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg not available";
    M2VTest::TempDir dir;
    const int w = 352, h = 240, n = 60;
    const auto frames = cutAndFlash(dir, w, h, n);
    ASSERT_EQ(frames.size(), size_t(n));
    const int delay = 30000;
    const std::vector<std::vector<uint8_t>> partA(frames.begin(), frames.begin() + 30), partB(frames.begin() + 30, frames.end());
    auto params = ccbrParams(w, h, 2500000, delay, delay);
    params.setSegmentType(kSegmentFirst); // no end code between the segments
    M2VTest::CapturingClient a;
    M2VTest::encodeFrames(a, params, partA, 30);
    params.setSegmentType(kSegmentLast);
    M2VTest::CapturingClient b;
    M2VTest::encodeFrames(b, params, partB, 30);
    std::vector<uint8_t> joined = a.stream;
    joined.insert(joined.end(), b.stream.begin(), b.stream.end());
    const auto st = M2VTest::parse(joined);
    ASSERT_EQ(st.pictures.size(), size_t(n));
    const auto r = M2VTest::simulateCbr(st, kFps);
    EXPECT_EQ(r.underflows, 0);
    EXPECT_EQ(r.overflows, 0);
    EXPECT_EQ(r.delayMismatches, 0) << "the second segment's vbv_delay matches the buffer the first one left";
    std::string warnings;
    EXPECT_EQ(M2VTest::decode(dir, joined, w, h, "", &warnings).size(), size_t(n));
    EXPECT_EQ(warnings, "");
}

// Records, at every hand-over, whether the control still runs as plain CBR.
class PhaseClient : public M2VTest::CapturingClient {
public:
    int writeEncodedData(const EncodedData& data) override
    {
        const auto* rc = dynamic_cast<const SequenceRC_CCBR*>(encoder->impl().sequence().rateControl.get());
        phases.push_back(rc && rc->longSequence());
        lowBounds.push_back(rc ? rc->lowBound() : -1);
        return CapturingClient::writeEncodedData(data);
    }
    std::vector<bool> phases;
    std::vector<int> lowBounds;
};

TEST(M2VConstrainedCBR, StartsFromANearlyEmptyBuffer)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg not available";
    M2VTest::TempDir dir;
    const int w = 352, h = 240, n = 45;
    const auto frames = M2VTest::makeFrames(dir, "testsrc2=s=352x240:r=30000/1001", w, h, n);
    ASSERT_EQ(frames.size(), size_t(n));
    // 22 ms of bits (about two thirds of a picture period): less than the average share, so the first
    // pictures take less until the buffer has filled; the I picture still fits at a coarse quantiser.
    PhaseClient client;
    M2VTest::encodeFrames(client, ccbrParams(w, h, 3000000, 2000, -1), frames, n);
    const auto st = M2VTest::parse(client.stream);
    ASSERT_EQ(st.pictures.size(), size_t(n));
    EXPECT_NEAR(st.pictures[0].vbvDelay, 2000, 1);
    const auto r = M2VTest::simulateCbr(st, kFps);
    EXPECT_EQ(r.underflows, 0);
    EXPECT_EQ(r.overflows, 0);
    EXPECT_EQ(r.delayMismatches, 0);
    ASSERT_FALSE(client.lowBounds.empty());
    EXPECT_EQ(client.lowBounds.back(), 0) << "the low bound gave way for the start pictures";
}

// Records, when the last GOP is handed over, the last picture's target and plan.
class LastTargetClient : public M2VTest::CapturingClient {
public:
    int writeEncodedData(const EncodedData& data) override
    {
        if (const auto* rc = dynamic_cast<const SequenceRC_CCBR*>(encoder->impl().sequence().rateControl.get())) {
            target = rc->targetBits();
            planned = rc->frameInfo(lastCoded).planned_bits;
        }
        return CapturingClient::writeEncodedData(data);
    }
    int lastCoded = 0;
    double target = 0, planned = 0;
};

TEST(M2VConstrainedCBR, PicturesAimAtTheirPlanEvenWhenItIsSmall)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg not available";
    M2VTest::TempDir dir;
    const int w = 352, h = 240, n = 15;
    const auto frames = M2VTest::makeFrames(dir, "testsrc2=s=352x240:r=30000/1001", w, h, n);
    ASSERT_EQ(frames.size(), size_t(n));
    // Decoding starts from a low buffer and the pass must leave it nearly full: the pictures share about a
    // tenth of what arrives while they play, and once the earlier ones have come in over their plans the last
    // one has less than an eighth of a picture period left (here nothing): it aims at what is left, as small
    // as it can be, and the buffer stays legal.
    const long rate = 3000000;
    const double share = rate / kFps;
    LastTargetClient client;
    client.lastCoded = n - 1;
    M2VTest::encodeFrames(client, ccbrParams(w, h, rate, 9000, 52500), frames, n);
    EXPECT_LT(client.planned, share / 8) << "the fixture plans a small last picture";
    EXPECT_EQ(client.target, client.planned) << "the picture's target is its plan, not raised to a floor";

    const auto st = M2VTest::parse(client.stream);
    ASSERT_EQ(st.pictures.size(), size_t(n));
    const auto r = M2VTest::simulateCbr(st, kFps);
    EXPECT_EQ(r.underflows + r.overflows + r.delayMismatches, 0);
    const auto path = dir.path / "small.m2v";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(client.stream.data(), 1, client.stream.size(), f);
    std::fclose(f);
    EXPECT_EQ(M2VTest::runCapture("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                  "stream=codec_name,nb_read_frames -of default=nw=1 '" + path.string() + "' 2>&1"),
              "codec_name=mpeg2video\nnb_read_frames=" + std::to_string(n) + "\n");
}

TEST(M2VConstrainedCBR, LongPassesArePlannedInTheirLastTwoSeconds)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg not available";
    M2VTest::TempDir dir;
    const int w = 176, h = 144;
    const auto frames = M2VTest::makeFrames(dir, "testsrc2=s=176x144:r=25", w, h, 126);
    ASSERT_EQ(frames.size(), 126u);
    auto params = ccbrParams(w, h, 1000000, -1, -1);
    params.setFrameRate(kFrameRate25);
    // 125 pictures are exactly five seconds: planned from the first GOP.
    PhaseClient shortPass;
    M2VTest::encodeFrames(shortPass, params, {frames.begin(), frames.end() - 1}, 125);
    EXPECT_EQ(std::count(shortPass.phases.begin(), shortPass.phases.end(), true), 0);
    // 126: CBR for the GOPs that start at 0, 15, ..., 75 (51 left), planned from the one at 90 (36 left).
    PhaseClient longPass;
    M2VTest::encodeFrames(longPass, params, frames, 126);
    ASSERT_GE(longPass.phases.size(), 7u);
    EXPECT_EQ(std::vector<bool>(longPass.phases.begin(), longPass.phases.begin() + 7),
              std::vector<bool>({true, true, true, true, true, true, false}));
    EXPECT_EQ(std::count(longPass.phases.begin() + 6, longPass.phases.end(), true), 0);
    const auto st = M2VTest::parse(longPass.stream);
    const auto r = M2VTest::simulateCbr(st, 25.0);
    EXPECT_EQ(r.underflows + r.overflows + r.delayMismatches, 0);
}

TEST(M2VConstrainedCBR, NeedsTheFrameCount)
{
    auto params = ccbrParams(64, 48, 1000000, -1, -1);
    M2VTest::CapturingClient client;
    Encoder encoder(client, params); // the control is made when the pass begins
    try {
        encoder.beginPass(kSinglePass, 0);
        ADD_FAILURE() << "a pass of unknown length was accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.string(), "SequenceRC_CCBR: need sequence length");
    }
    // Frames pushed anyway are refused once the first GOP is due.
    const std::vector<uint8_t> frame(64 * 48 * 3 / 2, 128);
    EXPECT_THROW(
        for (int i = 0; i < 30; ++i) encoder.encodeFrame(SourceFrame{frame.data(), 64, kPixelFormat_Y420, true}),
        Exception);
}

} // namespace
