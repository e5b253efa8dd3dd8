// Rate control: the produced streams are checked by a buffer simulation written from the MPEG-2 video
// buffering verifier rules, reading only the stream (picture positions, vbv_delay, sequence header).
#include "M2V/Encoder.h"
#include "M2V/EncoderImpl.h"
#include "M2V/EncoderParams.h"
#include "M2V/Picture.h"
#include "M2V/RateControl.h"
#include "M2V/RateControlCBR.h"
#include "M2V/RateControlVBR.h"
#include "M2VTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

using namespace M2V;

namespace {

using M2VTest::BufferReport;
using M2VTest::peakGopRate;
using M2VTest::parse;
using M2VTest::ParsedStream;
using M2VTest::simulateCbr;
using M2VTest::simulateVbr;

// A moving pattern that fades to black, a cut to a detailed picture, and one white flash frame.
std::vector<std::vector<uint8_t>> cutFadeAndFlash(const M2VTest::TempDir& dir, int w, int h, int n)
{
    const std::string size = "s=" + std::to_string(w) + "x" + std::to_string(h) + ":r=30000/1001";
    const int half = n / 2;
    auto a = M2VTest::makeFrames(dir, "testsrc2=" + size + ",fade=t=out:s=" + std::to_string(half - 12) + ":n=10", w, h, half);
    auto b = M2VTest::makeFrames(dir, "mandelbrot=" + size, w, h, n - half);
    a.insert(a.end(), b.begin(), b.end());
    if (a.size() > size_t(half + 7)) {
        auto& flash = a[size_t(half + 7)];
        std::fill(flash.begin(), flash.begin() + w * h, uint8_t(235));
    }
    return a;
}

struct Case {
    RateControlMode mode;
    long rate, maxRate;
    GopType gopType;
    double tolerance; // allowed relative error of the achieved average rate (VBR)
};

} // namespace

TEST(M2VRateControl, MapsToLegalQuantisers)
{
    const std::pair<float, int> linear[] = {{1.4f, 2}, {5.4f, 4}, {61.4f, 60}, {62.6f, 62}, {70.0f, 62}, {-3.0f, 2}};
    for (auto [q, v] : linear)
        EXPECT_EQ(map_to_legal_quant(0, q), v) << q;
    const std::pair<float, int> nonLinear[] = {{0.2f, 1},   {8.6f, 8},   {10.6f, 10}, {11.0f, 10},
                                               {60.0f, 56}, {61.0f, 64}, {500.0f, 112}};
    for (auto [q, v] : nonLinear)
        EXPECT_EQ(map_to_legal_quant(1, q), v) << q;
}

TEST(M2VRateControl, RejectsUnknownModesAndSinglePassTwoPassVbr)
{
    struct Refusal {
        RateControlMode mode;
        WhichPass pass;
        long frames;
        const char* message;
    };
    const Refusal cases[] = {{RateControlMode(1), kSinglePass, 10, "Unsupported rate control mode"},
                             {RateControlMode(9), kSinglePass, 10, "Unsupported rate control mode"},
                             {kRC2PassVBR, kSinglePass, 10, "Unsupported VBR pass"},
                             {kRC2PassVBR, kSecondPass, 10, "Unsupported VBR pass"}, // no first pass
                             {kRC2PassVBR, kFirstPass, 0, "Two-pass VBR needs the frame count"}};
    for (const auto& c : cases) {
        EncoderParamsInternal p;
        p.setFrameDimensions(64, 48);
        p.setRateControlMode(c.mode);
        M2VTest::CapturingClient client;
        Encoder encoder(client, p);
        try {
            encoder.beginPass(c.pass, c.frames);
            ADD_FAILURE() << "accepted mode " << int(c.mode) << " pass " << int(c.pass);
        } catch (const Exception& e) {
            EXPECT_EQ(e.string(), c.message);
        }
        // Without a pass nothing can be coded.
        const std::vector<uint8_t> grey(64 * 48 * 3 / 2, 128);
        EXPECT_THROW(encoder.encodeFrame(SourceFrame{grey.data(), 64, kPixelFormat_Y420, true}), Exception);
    }
}

// Every mode on a sequence with a fade, a cut and a flash: the stream alone, run through a model of the
// decoder's buffer, must never underflow or overflow, must stay under the maximum rate GOP by GOP, and
// must come close to the asked average rate.
TEST(M2VRateControl, BufferStaysLegalOnCutFadeAndFlash)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg not available";
    M2VTest::TempDir dir;
    const int w = 352, h = 240, n = 90;
    const auto frames = cutFadeAndFlash(dir, w, h, n);
    ASSERT_EQ(frames.size(), size_t(n));
    const double fps = 30000.0 / 1001.0;
    const Case cases[] = {{kRCCBR, 1500000, 1500000, kGopClosedIBB, 0.10},
                          {kRCCBR, 5000000, 5000000, kGopClosedIBB, 0.10},
                          {kRCCBR, 2500000, 2500000, kGopOpen, 0.10}, // leading B pictures in the first GOP
                          {kRC1PassVBR, 1500000, 3000000, kGopClosedIBB, 0.15},
                          {kRC1PassVBR, 3000000, 9800000, kGopClosedIBB, 0.15},
                          // GOPs coded again under the maximum. The easy first half is coded coarser than
                          // needed while the control learns the content, and the second half cannot make up
                          // for it under a maximum 10 % above the average, so only the cap is held tightly.
                          {kRC1PassVBR, 2000000, 2200000, kGopClosedIBB, 0.30},
                          // The clip's first two I pictures come out at half and two thirds of their
                          // targets at the finest quantisers, and over three seconds the second pass wins
                          // back only part of that (94.3 % of the rate; 99.7 % while the fast decision
                          // coded more of the B and P macroblocks that it now skips, at the same PSNR).
                          {kRC2PassVBR, 1500000, 3000000, kGopClosedIBB, 0.07},
                          {kRC2PassVBR, 3000000, 9800000, kGopOpen, 0.05},
                          // A maximum barely above the average: the buffer and the GOP rate check work hard,
                          // and a GOP coded again over the maximum comes out at least 10 % coarser.
                          {kRC2PassVBR, 2000000, 2200000, kGopClosedIBB, 0.15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " rate " << c.rate << " max " << c.maxRate);
        EncoderParamsInternal p;
        p.setFrameDimensions(w, h);
        p.setRateControlMode(c.mode);
        p.setBitRate(c.rate, c.maxRate);
        p.setGopPattern(15, 3, c.gopType);
        M2VTest::CapturingClient client;
        if (c.mode == kRC2PassVBR)
            M2VTest::encodeTwoPass(client, p, frames);
        else
            M2VTest::encodeFrames(client, p, frames, n);
        const ParsedStream st = parse(client.stream);
        ASSERT_EQ(st.pictures.size(), size_t(n));
        const bool cbr = c.mode == kRCCBR;
        EXPECT_DOUBLE_EQ(st.bitRate, double(cbr ? c.rate : c.maxRate));
        const BufferReport r = cbr ? simulateCbr(st, fps) : simulateVbr(st, fps);
        EXPECT_EQ(r.underflows, 0);
        EXPECT_EQ(r.overflows, 0);
        EXPECT_EQ(r.delayMismatches, 0);
        // A constant-rate stream is delivered from the start until the last decode, startup delay included.
        const double seconds = n / fps + (cbr ? st.pictures[0].vbvDelay / 90000.0 : 0.0);
        const double achieved = st.pictures.back().chunkEnd * 8.0 / seconds;
        const auto decoded = M2VTest::decode(dir, client.stream, w, h, "");
        double psnr = 0;
        for (int i = 0; i < n && size_t(i) < decoded.size(); ++i)
            psnr += M2VTest::psnr(frames[size_t(i)], decoded[size_t(i)]) / n;
        std::printf("mode %d rate %ld max %ld: achieved %.0f bit/s (%.1f %%), buffer %.0f..%.0f of %.0f, "
                    "peak GOP %.0f bit/s, PSNR %.2f dB\n",
                    int(c.mode), c.rate, c.maxRate, achieved, 100.0 * achieved / c.rate, r.minFullness, r.maxFullness,
                    st.bufferBits, r.peakGopRate, psnr);
        if (cbr) {
            // Delivery at the rate is proven by the vbv_delay chain above; over the display time the stream
            // may differ from rate x time only by what the buffer holds at the start and at the end.
            const double displayed = n / fps;
            EXPECT_NEAR(st.pictures.back().chunkEnd * 8.0, c.rate * displayed, st.bufferBits);
        } else {
            EXPECT_NEAR(achieved / c.rate, 1.0, c.tolerance);
        }
        if (!cbr) {
            EXPECT_LE(r.peakGopRate, c.maxRate * 1.001);
        }
        EXPECT_GT(psnr, 20.0);
    }
}

namespace {

// Checks, after every committed picture of a CBR pass, the class model's update against what the picture
// brought: the weights move by 0.1 towards whichever of the running estimate and the class's last
// complexity came nearer the picture's complexity, on every picture that has a predecessor of its class;
// the estimate blends in the picture's complexity, or starts again from it within a fade and after a
// scene change at that predecessor or since.
class ComplexityModelClient : public M2VTest::CapturingClient {
public:
    int sendProgress(int coded, int count) override
    {
        const auto* rc = dynamic_cast<const SequenceRC_CBR*>(encoder->impl().sequence().rateControl.get());
        if (!rc) {
            ADD_FAILURE() << "not the CBR rate control";
            return CapturingClient::sendProgress(coded, count);
        }
        const int cls = rc->currentClass();
        const CBRFrameInfo& rec = rc->lastRecord(cls);
        EXPECT_EQ(rec.index, coded);
        Before& was = before[cls - 1];
        bool newScene = false;
        for (int i = was.index; was.index >= 0 && i < coded; ++i)
            newScene = newScene || sceneChanges.count(i) != 0;
        const float g = rec.complexity;
        const float wo = rc->estimateWeight(cls), wn = rc->newComplexityWeight(cls);
        const bool marked = rec.fade != 0 || rec.scene_change != 0 || newScene;
        if (was.index >= 0) {
            const float step = std::fabs(g - was.estimate) < std::fabs(g - was.complexity) ? 0.1f : -0.1f;
            EXPECT_NEAR(wo, std::clamp(was.weight + step, 0.f, 1.f), 1e-5) << "picture " << coded;
            EXPECT_NEAR(wn, 1.f - wo, 1e-5) << "picture " << coded;
            if (marked && std::fabs(wo - was.weight) > 0.05f)
                ++markedMoves;
        }
        const double estimate = was.index < 0 || marked ? g : double(g) * wn + double(wo) * was.estimate;
        EXPECT_NEAR(rc->complexityEstimate(cls), estimate, std::fabs(estimate) * 1e-5 + 1e-3) << "picture " << coded;
        if (rec.scene_change)
            sceneChanges.insert(coded);
        fades += rec.fade != 0;
        was = {rec.index, wo, rc->complexityEstimate(cls), g};
        return CapturingClient::sendProgress(coded, count);
    }
    struct Before {
        int index = -1;
        float weight = 0.5f, estimate = 0, complexity = 0;
    };
    Before before[4];
    std::set<int> sceneChanges;
    int fades = 0, markedMoves = 0;
};

} // namespace

// The CBR class model learns from cuts and fades too: a sequence with a hard cut and a fade to black,
// checked picture by picture, then the stream through ffprobe and the buffer model.
TEST(M2VRateControl, CbrComplexityWeightsMoveOnCutsAndFades)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg not available";
    M2VTest::TempDir dir;
    const int w = 352, h = 240, n = 90;
    const long rate = 2500000;
    // Grey with moving grain, a hard cut at the third GOP's I picture to a test card whose upper half is
    // brighter and lower half darker than the grey (so that the cut does not read as a fade), and that
    // card fading to black.
    const std::string size = "s=" + std::to_string(w) + "x" + std::to_string(h) + ":r=30000/1001";
    auto frames = M2VTest::makeFrames(dir, "color=c=gray:" + size + ",noise=alls=6:allf=t+u", w, h, 30);
    const auto after = M2VTest::makeFrames(
        dir, "testsrc2=" + size + R"(,geq=lum=if(lt(Y\,H/2)\,128+p(X\,Y)/2\,p(X\,Y)/2):cb=p(X\,Y):cr=p(X\,Y))" + ",fade=t=out:s=35:n=15",
        w, h, n - 30);
    frames.insert(frames.end(), after.begin(), after.end());
    ASSERT_EQ(frames.size(), size_t(n));
    EncoderParamsInternal p;
    p.setFrameDimensions(w, h);
    p.setRateControlMode(kRCCBR);
    p.setBitRate(rate, rate);
    p.setGopPattern(15, 3, kGopClosedIBB);
    ComplexityModelClient client;
    M2VTest::encodeFrames(client, p, frames, n);
    EXPECT_FALSE(client.sceneChanges.empty());
    EXPECT_GT(client.fades, 0);
    // Cut and fade pictures that had a predecessor of their class moved the weights.
    EXPECT_GT(client.markedMoves, 0);

    const auto path = dir.path / "cut.m2v";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(client.stream.data(), 1, client.stream.size(), f);
    std::fclose(f);
    const std::string probed = M2VTest::runCapture("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                                   "stream=codec_name,nb_read_frames -of default=nw=1 '" +
                                                   path.string() + "' 2>&1");
    EXPECT_EQ(probed, "codec_name=mpeg2video\nnb_read_frames=" + std::to_string(n) + "\n");
    const ParsedStream st = parse(client.stream);
    ASSERT_EQ(st.pictures.size(), size_t(n));
    const BufferReport r = simulateCbr(st, 30000.0 / 1001.0);
    EXPECT_EQ(r.underflows, 0);
    EXPECT_EQ(r.overflows, 0);
    EXPECT_EQ(r.delayMismatches, 0);
    EXPECT_NEAR(st.pictures.back().chunkEnd * 8.0, rate * n / (30000.0 / 1001.0), st.bufferBits);
}

// Visual masking moves each macroblock's quantiser by its activity; the levels are then chosen at one
// weight for the whole picture, so masking costs little of the luma PSNR of uniform quantisation at the same
// rate. A noisy zooming fractal blended with a test card, two-pass VBR (which meets its rate on three
// seconds): masked and unmasked coding at the same target (the unmasked second pass comes out a few per cent
// under it). With each macroblock's own weight the masked coding came out 0.48 dB under the unmasked one.
TEST(M2VRateControl, MaskedTwoPassVbrKeepsTheRateAndNearlyThePsnrOfUniformQuantisation)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg not available";
    M2VTest::TempDir dir;
    const int w = 352, h = 240, n = 60;
    const auto frames = M2VTest::makeFrames(
        dir,
        "mandelbrot=size=480x320:rate=30000/1001:maxiter=256:start_scale=1.5:end_scale=0.3,crop=w=352:h=240:x=mod(n*2\\,120):"
        "y=mod(n\\,80)[a];testsrc2=size=352x240:rate=30000/1001[b];[a][b]blend=all_mode=average,noise=alls=12:allf=t+u",
        w, h, n);
    ASSERT_EQ(frames.size(), size_t(n));
    const double fps = 30000.0 / 1001.0;
    const long rate = 1500000;
    struct Coded {
        double rate = 0, psnr = 0;
    };
    auto code = [&](bool masking) {
        EncoderParamsInternal p;
        p.setFrameDimensions(w, h);
        p.setProgressive(true);
        p.setRateControlMode(kRC2PassVBR);
        p.setBitRate(rate, 2450000);
        p.setGopPattern(15, 3, kGopClosedIBB);
        if (!masking)
            p.setFeatureFlags(kFeatureNoVisualMasking);
        M2VTest::CapturingClient client;
        M2VTest::encodeTwoPass(client, p, frames);
        const ParsedStream st = parse(client.stream);
        EXPECT_EQ(st.pictures.size(), size_t(n));
        const BufferReport r = simulateVbr(st, fps);
        EXPECT_EQ(r.underflows, 0);
        EXPECT_EQ(r.overflows, 0);
        std::string errors;
        const auto decoded = M2VTest::decode(dir, client.stream, w, h, "", &errors);
        EXPECT_EQ(errors, "");
        EXPECT_EQ(decoded.size(), frames.size());
        double sse = 0;
        for (size_t f = 0; f < std::min(decoded.size(), frames.size()); ++f)
            for (size_t i = 0; i < size_t(w) * h; ++i) {
                const double d = double(frames[f][i]) - decoded[f][i];
                sse += d * d;
            }
        Coded c;
        c.rate = client.stream.size() * 8.0 / (n / fps);
        c.psnr = 10 * std::log10(255.0 * 255.0 * double(w) * h * n / std::max(sse, 1.0));
        return c;
    };
    const Coded masked = code(true), uniform = code(false);
    std::printf("masked %.0f bit/s %.2f dB, uniform %.0f bit/s %.2f dB\n", masked.rate, masked.psnr, uniform.rate,
                uniform.psnr);
    EXPECT_NEAR(masked.rate / rate, 1.0, 0.05);
    EXPECT_NEAR(uniform.rate / rate, 1.0, 0.12);
    EXPECT_GT(masked.psnr, uniform.psnr - 0.25);
}

// ---- the allocation of two-pass VBR on made-up first-pass statistics ----

namespace {

// A profile of GOPs of 15 (I B B P ...) with the given complexity per frame and a fifth of the bits as
// overhead at quantiser 8.
RCProfile makeProfile(int frames, int avgRate, int maxRate, const std::vector<float>& complexity)
{
    RCProfile prof(frames, 29.97f, avgRate, maxRate, 112 * 16384, 1);
    for (int i = 0; i < frames; ++i) {
        VBRFrameInfo& f = prof.frames[size_t(i)];
        const int k = i % 15;
        f.ptype = k == 0 ? kPictureI : (k % 3 == 0 ? kPictureP : kPictureB);
        f.is_i = k == 0;
        f.duration = 1001.0 / 30000.0;
        const float scale = f.ptype == kPictureI ? 3.0f : f.ptype == kPictureP ? 1.5f : 1.0f;
        f.complexity = complexity[size_t(i)] * scale;
        f.overhead = 0.05f * f.complexity / 8;
        f.bits = f.complexity / 8 + f.overhead;
        f.quant = 8;
    }
    return prof;
}

// Runs the targets through a buffer filled at the maximum rate; returns the lowest fullness after a frame.
double lowestFullness(const RCProfile& prof)
{
    double F = prof.vbv_size, low = F;
    for (const auto& f : prof.frames) {
        F -= f.target;
        low = std::min(low, F);
        F = std::min(double(prof.vbv_size), F + prof.max_rate * f.duration);
    }
    return low;
}

double targetSum(const RCProfile& prof)
{
    double s = 0;
    for (const auto& f : prof.frames)
        s += f.target;
    return s;
}

} // namespace

TEST(M2VRateControl, AllocationSpendsTheBudgetWithoutDrainingTheBuffer)
{
    const int frames = 600;
    struct AllocCase {
        const char* name;
        int avg, max;
        std::vector<float> complexity;
    };
    std::vector<float> flat(frames, 4.0e5f), burst(frames, 2.0e5f), ramp(frames);
    // Ten seconds of easy pictures with a two-second burst far above what the maximum rate can deliver.
    for (int i = 240; i < 300; ++i)
        burst[size_t(i)] = 6.0e6f;
    for (int i = 0; i < frames; ++i)
        ramp[size_t(i)] = 1.0e5f + 1.0e4f * float(i);
    const AllocCase cases[] = {{"flat", 4000000, 9800000, flat},
                               {"burst", 4000000, 8000000, burst},
                               {"ramp", 6000000, 9000000, ramp}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RCProfile prof = makeProfile(frames, c.avg, c.max, c.complexity);
        prof.VBRBitAllocation();
        const double budget = frames * double(c.avg) / 29.97;
        EXPECT_NEAR(targetSum(prof) / budget, 1.0, 0.01);
        EXPECT_GE(lowestFullness(prof), 0.0);
        for (const auto& f : prof.frames) {
            ASSERT_GT(f.target, 0.f);
            ASSERT_GE(f.target_q, 1.f);
            ASSERT_LE(f.target_q, 112.f);
        }
    }
    // Nothing underflows: one round, then the budget is spread.
    RCProfile easy = makeProfile(frames, 4000000, 9800000, flat);
    easy.VBRBitAllocation();
    EXPECT_EQ(easy.rounds, 1);
    // The burst is planned coarser than the easy pictures around it.
    RCProfile hard = makeProfile(frames, 4000000, 8000000, burst);
    hard.VBRBitAllocation();
    EXPECT_GT(hard.frames[270].target_q, hard.frames[30].target_q);
}

TEST(M2VRateControl, ModelOfAFrame)
{
    RCProfile prof(10, 25.0f, 4000000, 8000000, 112 * 16384, 0);
    VBRFrameInfo f;
    f.ptype = kPictureI;
    f.complexity = 8.0e6f;
    f.overhead = 1.0e4f;
    f.bits = 1.0e6f;
    f.target_q = 8;
    const int plain = prof.GetModelR(&f);
    EXPECT_EQ(plain, 1010000);
    f.still = 1;
    f.target_q = 8;
    EXPECT_EQ(prof.GetModelR(&f), 1212000); // a still I picture is planned with 1.2 times its bits
    // A B picture above the linear limit is held at 62; below the floor it is raised to the floor.
    VBRFrameInfo b;
    b.ptype = kPictureB;
    b.complexity = 1000;
    b.overhead = 100;
    b.bits = 200;
    b.target_q = 50;
    const int floorBits = prof.GetModelR(&b);
    EXPECT_EQ(floorBits, 20000); // one frame's bytes
    EXPECT_LT(b.target_q, 1.f);
}

// Sony HDV players want at least 153600 bits in every three consecutive pictures; CBR pads small pictures
// with zero bytes when the buffer has room.
TEST(M2VRateControl, HdvPadsEveryThreePictures)
{
    const int w = 352, h = 240, n = 30;
    std::vector<std::vector<uint8_t>> frames(n, std::vector<uint8_t>(w * h * 3 / 2, 128));
    for (int i = 0; i < n; ++i)
        std::fill(frames[size_t(i)].begin(), frames[size_t(i)].begin() + w * h, uint8_t(60 + i)); // slow brightening
    for (StreamType type : {kMPEG2Video, kSonyHDVElementary}) {
        SCOPED_TRACE(int(type));
        EncoderParamsInternal p;
        p.setFrameDimensions(w, h);
        p.setStreamType(type);
        p.setRateControlMode(kRCCBR);
        // 40000 bits arrive per picture: without the padding three pictures carry about 120000 bits.
        p.setBitRate(1200000, 1200000);
        p.setGopPattern(15, 3, kGopClosedIBB);
        M2VTest::CapturingClient client;
        M2VTest::encodeFrames(client, p, frames, n);
        const ParsedStream st = parse(client.stream);
        ASSERT_EQ(st.pictures.size(), size_t(n));
        EXPECT_EQ(simulateCbr(st, 30000.0 / 1001.0).underflows, 0);
        int shortWindows = 0;
        for (size_t i = 2; i < st.pictures.size(); ++i)
            if ((st.pictures[i].chunkEnd - st.pictures[i - 2].chunkStart) * 8 < 153600)
                ++shortWindows;
        if (type == kSonyHDVElementary)
            EXPECT_EQ(shortWindows, 0);
        else
            EXPECT_GT(shortWindows, 0); // the flat pictures are small without the padding
    }
}
