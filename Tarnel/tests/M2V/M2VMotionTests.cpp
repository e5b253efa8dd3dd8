// Motion search on synthetic shifted pictures, and what the coded pictures then decode to.
#include "M2VTestSupport.h"

#include "M2V/EncoderImpl.h"
#include "M2V/MotionSearch.h"
#include "M2V/Picture.h"
#include "M2V/PictureBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace M2V;

namespace {

// A smooth random texture (sums of blurred noise), so that every position has a unique best match.
std::vector<uint8_t> texture(int width, int height, unsigned seed, int blur = 2)
{
    std::mt19937 rng(seed);
    std::vector<float> noise(size_t(width) * height);
    for (auto& v : noise)
        v = float(rng() % 256);
    std::vector<float> blurred(noise.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float sum = 0;
            int n = 0;
            for (int j = -blur; j <= blur; ++j)
                for (int i = -blur; i <= blur; ++i) {
                    const int xx = std::clamp(x + i, 0, width - 1), yy = std::clamp(y + j, 0, height - 1);
                    sum += noise[size_t(yy) * width + xx];
                    ++n;
                }
            blurred[size_t(y) * width + x] = sum / float(n);
        }
    std::vector<uint8_t> frame(size_t(width) * height * 3 / 2, 128);
    for (size_t i = 0; i < blurred.size(); ++i)
        frame[i] = uint8_t(std::clamp((blurred[i] - 128.0f) * 3.0f + 128.0f, 0.0f, 255.0f));
    return frame;
}

// Frame b(x, y) = a(x + sx / 2, y + sy / 2) in half-pel units (bilinear for half positions), from a larger
// picture so that the content continues across the edges.
std::vector<uint8_t> shifted(const std::vector<uint8_t>& big, int bigWidth, int width, int height, int ox, int oy, int sx, int sy)
{
    std::vector<uint8_t> frame(size_t(width) * height * 3 / 2, 128);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int X = ox + x + (sx >> 1), Y = oy + y + (sy >> 1);
            const int hx = sx & 1, hy = sy & 1;
            auto at = [&](int xx, int yy) { return int(big[size_t(yy) * bigWidth + xx]); };
            int v;
            if (!hx && !hy) v = at(X, Y);
            else if (hx && !hy) v = (at(X, Y) + at(X + 1, Y) + 1) >> 1;
            else if (!hx && hy) v = (at(X, Y) + at(X, Y + 1) + 1) >> 1;
            else v = (at(X, Y) + at(X + 1, Y) + at(X, Y + 1) + at(X + 1, Y + 1) + 2) >> 2;
            frame[size_t(y) * width + x] = uint8_t(v);
        }
    return frame;
}

class VectorClient : public M2VTest::CapturingClient {
public:
    int writeEncodedData(const EncodedData& data) override
    {
        if (encoder && encoder->impl().currentGop())
            for (const auto& p : encoder->impl().currentGop()->pictures)
                if (p->codingType == kPictureP) {
                    forward = p->forwardFrameMV;
                    mbWidth = p->mbWidth;
                    mbHeight = p->mbHeight;
                }
        return CapturingClient::writeEncodedData(data);
    }
    std::vector<FrameMVInfo> forward;
    int mbWidth = 0, mbHeight = 0;
};

// Motion-estimation flag words: the public default (coarse search in the slice jobs, refinement from the
// coarse vectors, neighbours), the picture-level pipeline (coarse search against reconstructed references
// and full-pel search before the slice jobs), either with vector bits in the costs, and the exhaustive search.
struct FlagCase {
    const char* name;
    unsigned flags;
};
constexpr FlagCase kFlagCases[] = {
    {"default", kMEL2Orig | kMEL0MBLoop | kMESmoothing},
    {"no neighbours", kMEL2Orig | kMEL0MBLoop},
    {"picture level", kMESmoothing},
    {"picture level, source copies", kMEL2Orig | kMESmoothing},
    {"rate-distortion", kMEL2Orig | kMEL0MBLoop | kMESmoothing | kMERdopt},
    {"picture level, rate-distortion", kMESmoothing | kMERdopt},
    {"exhaustive", kMEL2Orig | kMEL0MBLoop | kMEFullSearch},
};

TEST(M2VMotion, VectorsOfShiftedPicturesEqualTheShift)
{
    const int bigW = 320, bigH = 240, w = 176, h = 144;
    const auto big = texture(bigW, bigH, 5);
    struct Shift {
        int sx, sy; // half-pel
    } shifts[] = {{0, 0}, {6, -4}, {-10, 8}, {3, 0}, {0, -5}, {7, 5}, {-20, 14}, {-9, -11}, {26, 0}};
    for (const FlagCase& mode : kFlagCases)
        for (const Shift& s : shifts) {
            std::vector<std::vector<uint8_t>> frames{shifted(big, bigW, w, h, 60, 40, 0, 0),
                                                     shifted(big, bigW, w, h, 60, 40, s.sx, s.sy)};
            EncoderParamsInternal p;
            p.setFrameDimensions(w, h);
            p.setProgressive(true);
            p.setGopPattern(2, 1, kGopClosedIBB);
            p.setConstantQuant(4, 4, 4);
            p.setMultiprocessorUsage(3);
            p.setCustomMotionEstMode(mode.flags);
            VectorClient client;
            M2VTest::encodeFrames(client, p, frames, 2);
            ASSERT_EQ(client.forward.size(), size_t(11 * 9));
            // Every macroblock whose true vector the search window allows, edges included.
            int matching = 0, reachable = 0;
            for (int r = 0; r < client.mbHeight; ++r)
                for (int c = 0; c < client.mbWidth; ++c) {
                    SearchWindow window;
                    window.set(c, r, client.mbWidth, client.mbHeight, 32, 32);
                    if (!window.inside(s.sx, s.sy))
                        continue;
                    const FrameMVInfo& v = client.forward[size_t(r) * client.mbWidth + c];
                    ++reachable;
                    matching += v.x == s.sx && v.y == s.sy;
                }
            // A coarse vector 3 pixels off leaves the true one outside the +-2 pixel window; without
            // neighbour candidates nothing recovers it, which a few macroblocks show.
            EXPECT_GE(matching, reachable * 7 / 8) << mode.name << ", shift " << s.sx << "," << s.sy;
        }
}

TEST(M2VMotion, MovingPictureDecodesExactlyAndSmallerThanWithoutMotion)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg not installed";
    const int bigW = 480, bigH = 320, w = 240, h = 160, count = 12;
    const auto big = texture(bigW, bigH, 9);
    std::vector<std::vector<uint8_t>> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(shifted(big, bigW, w, h, 40, 40, 5 * i, -3 * i));
    EncoderParamsInternal p;
    p.setFrameDimensions(w, h);
    p.setProgressive(false);
    p.setGopPattern(12, 3, kGopClosedIBB);
    p.setConstantQuant(6, 6, 6);
    M2VTest::CapturingClient client;
    M2VTest::encodeFrames(client, p, frames, count);
    M2VTest::TempDir dir;
    std::string errors;
    const auto decoded = M2VTest::decode(dir, client.stream, w, h, "", &errors);
    ASSERT_EQ(int(decoded.size()), count);
    EXPECT_EQ(errors, "");
    for (const auto& [display, recon] : client.reconstructions)
        EXPECT_TRUE(recon == decoded[display]) << "picture " << display;
    for (int i = 0; i < count; ++i)
        EXPECT_GT(M2VTest::psnr(frames[size_t(i)], decoded[size_t(i)]), 34.0) << i;

    // The same frames coded as I pictures only take far more room.
    EncoderParamsInternal intra = p;
    intra.setGopPattern(1, 1, kGopClosedIBB);
    M2VTest::CapturingClient intraClient;
    M2VTest::encodeFrames(intraClient, intra, frames, count);
    EXPECT_LT(client.stream.size() * 2, intraClient.stream.size());
}

// Interlaced material: the two fields of every frame are sampled at different times, so the bottom field
// has moved on from the top field. Field prediction must be found, chosen and decoded exactly.
TEST(M2VMotion, FieldVectorsOnInterlacedMaterial)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg not installed";
    const int bigW = 480, bigH = 480, w = 240, h = 160, count = 9;
    const auto big = texture(bigW, bigH, 21);
    std::vector<std::vector<uint8_t>> frames;
    for (int i = 0; i < count; ++i) {
        // Field time t = 2i (top) and 2i + 1 (bottom); the picture moves 2 pixels right and 1.5 lines down per
        // field, so a frame moves an odd number of lines and frame prediction mixes up the fields.
        const auto top = shifted(big, bigW, w, h, 40, 40, -4 * (2 * i), -3 * (2 * i));
        const auto bottom = shifted(big, bigW, w, h, 40, 40, -4 * (2 * i + 1), -3 * (2 * i + 1));
        auto frame = top;
        for (int y = 1; y < h; y += 2)
            std::copy(bottom.begin() + y * w, bottom.begin() + (y + 1) * w, frame.begin() + y * w);
        frames.push_back(frame);
    }
    // The public default, the picture-level pipeline with vector bits (over three slice jobs, whose
    // refinement reads neighbours across job boundaries), and the exhaustive search without field vectors.
    for (const unsigned flags : {kMEL2Orig | kMEL0MBLoop | kMESmoothing, kMESmoothing | kMERdopt,
                                 kMEL2Orig | kMEL0MBLoop | kMEFullSearch}) {
        EncoderParamsInternal p;
        p.setFrameDimensions(w, h);
        p.setProgressive(false);
        p.setGopPattern(9, 3, kGopClosedIBB);
        p.setConstantQuant(6, 6, 6);
        p.setMotionSearchRange(24, 24);
        p.setCustomMotionEstMode(flags);
        p.setMultiprocessorUsage(3);

        class FieldClient : public M2VTest::CapturingClient {
        public:
            int writeEncodedData(const EncodedData& data) override
            {
                if (encoder && encoder->impl().currentGop())
                    for (const auto& pic : encoder->impl().currentGop()->pictures)
                        fieldMacroblocks += pic->fieldMotionMacroblocks;
                return CapturingClient::writeEncodedData(data);
            }
            int fieldMacroblocks = 0;
        } client;
        M2VTest::encodeFrames(client, p, frames, count);
        if (flags & kMEFullSearch)
            EXPECT_EQ(client.fieldMacroblocks, 0) << "no field vectors with the exhaustive search";
        else
            EXPECT_GT(client.fieldMacroblocks, 50) << "field prediction must win on this material, flags " << flags;

        M2VTest::TempDir dir;
        std::string errors;
        const auto decoded = M2VTest::decode(dir, client.stream, w, h, "", &errors);
        ASSERT_EQ(int(decoded.size()), count);
        EXPECT_EQ(errors, "");
        for (const auto& [display, recon] : client.reconstructions)
            EXPECT_TRUE(recon == decoded[display]) << "picture " << display << ", flags " << flags;
        for (int i = 0; i < count; ++i)
            EXPECT_GT(M2VTest::psnr(frames[size_t(i)], decoded[size_t(i)]), 32.0) << i << ", flags " << flags;
    }
}

// Mode decisions of the P picture of a two-picture GOP on flat, noisy and moving content.
TEST(M2VMotion, ModeDecisionOnFlatNoisyAndMovingPictures)
{
    const int bigW = 320, bigH = 240, w = 176, h = 144;
    const auto big = texture(bigW, bigH, 33);
    std::mt19937 rng(4);
    auto noise = [&] {
        std::vector<uint8_t> f(size_t(w) * h * 3 / 2, 128);
        for (int i = 0; i < w * h; ++i)
            f[size_t(i)] = uint8_t(rng());
        return f;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> first, second;
    } cases[] = {
        {"flat", std::vector<uint8_t>(size_t(w) * h * 3 / 2, 90), std::vector<uint8_t>(size_t(w) * h * 3 / 2, 90)},
        {"noisy", noise(), noise()},
        {"moving", shifted(big, bigW, w, h, 50, 50, 0, 0), shifted(big, bigW, w, h, 50, 50, 9, -7)},
    };
    for (const Case& c : cases) {
        EncoderParamsInternal p;
        p.setFrameDimensions(w, h);
        p.setProgressive(true);
        p.setGopPattern(2, 1, kGopClosedIBB);
        p.setConstantQuant(6, 6, 6);
        class CountingClient : public M2VTest::CapturingClient {
        public:
            int writeEncodedData(const EncodedData& data) override
            {
                for (const auto& pic : encoder->impl().currentGop()->pictures)
                    if (pic->codingType == kPictureP) {
                        intra = pic->intraMacroblocks;
                        skipped = pic->skippedMacroblocks;
                    }
                return CapturingClient::writeEncodedData(data);
            }
            int intra = -1, skipped = -1;
        } client;
        M2VTest::encodeFrames(client, p, {c.first, c.second}, 2);
        const int total = 11 * 9, skippable = 9 * 9;
        if (std::string(c.name) == "flat") {
            EXPECT_EQ(client.skipped, skippable) << "every macroblock but the first and last of a slice";
            EXPECT_EQ(client.intra, 0);
        } else if (std::string(c.name) == "noisy") {
            EXPECT_GT(client.intra, total * 9 / 10);
        } else {
            // Only content that enters at one edge column and one edge row cannot be predicted.
            EXPECT_LE(client.intra, 11 + 9 - 1);
            EXPECT_EQ(client.skipped, 0);
        }
    }
}

// The rate-distortion step codes every candidate and keeps the lowest SSE + lambda x bits: over a P picture
// of moving, partly noisy content it must not end up costlier than the fast decision, and a picture that
// equals its reference is still skipped everywhere it may be.
TEST(M2VMotion, RateDistortionDecisionLowersTheCost)
{
    const int bigW = 320, bigH = 240, w = 176, h = 144;
    const auto big = texture(bigW, bigH, 21);
    auto first = shifted(big, bigW, w, h, 60, 40, 0, 0), second = shifted(big, bigW, w, h, 60, 40, 5, 3);
    std::mt19937 rng(9);
    for (int y = 48; y < 96; ++y) // a noisy band that motion cannot predict
        for (int x = 0; x < w; ++x)
            second[size_t(y) * w + size_t(x)] = uint8_t(std::clamp(int(second[size_t(y) * w + size_t(x)]) + int(rng() % 41) - 20, 0, 255));
    const int q = 8, lambda = get_lambda(q); // the weight the encoder decides with
    struct Result {
        int64_t cost;
        size_t bytes;
    };
    auto run = [&](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, bool progressive, unsigned rdFlags) {
        EncoderParamsInternal p;
        p.setFrameDimensions(w, h);
        p.setProgressive(progressive);
        p.setGopPattern(2, 1, kGopClosedIBB);
        p.setConstantQuant(q, q, q);
        p.setCustomRDOptMode(rdFlags);
        M2VTest::CapturingClient client;
        M2VTest::encodeFrames(client, p, {a, b}, 2);
        EXPECT_EQ(client.reconstructions.size(), 2u);
        int64_t sse = 0;
        for (const auto& [display, recon] : client.reconstructions) {
            const auto& source = display == 0 ? a : b;
            for (size_t i = 0; i < source.size() && i < recon.size(); ++i)
                sse += int64_t(source[i] - recon[i]) * (source[i] - recon[i]);
        }
        return Result{sse + int64_t(client.stream.size()) * 8 * lambda, client.stream.size()};
    };
    for (bool progressive : {true, false}) {
        const Result fast = run(first, second, progressive, 0);
        const Result rd = run(first, second, progressive, 0x10000000);
        const Result rdAll = run(first, second, progressive, 0x1c000000);
        EXPECT_LE(rd.cost, fast.cost) << "progressive " << progressive;
        // With both DCT types and neighbouring quantisers the gain is clear (a few per cent here).
        EXPECT_LT(rdAll.cost, fast.cost) << "progressive " << progressive;
        // Still pictures: the skipped candidate costs nothing and is tried first.
        const Result still = run(first, first, progressive, 0x10000000);
        const Result stillFast = run(first, first, progressive, 0);
        EXPECT_LE(still.bytes, stillFast.bytes) << "progressive " << progressive;
    }
}

// B pictures of a noisy pan: the searched vectors of neighbouring macroblocks differ by the noise, so a
// coded candidate seldom repeats the previous macroblock's prediction. The rate-distortion decision tries the
// skipped macroblock itself (that prediction at no bits): two thirds of the B macroblocks that may be skipped
// are, and the picture costs less (squared error of ffmpeg's decode + lambda x bits) than with the fast
// decision. The decoder must agree on what a skipped B macroblock predicts, or the squared error rises.
TEST(M2VMotion, RateDistortionDecisionSkipsBMacroblocks)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg not installed";
    const int bigW = 320, bigH = 240, w = 176, h = 144, q = 12;
    const auto big = texture(bigW, bigH, 27);
    std::mt19937 rng(12);
    std::vector<std::vector<uint8_t>> frames;
    for (int n = 0; n < 3; ++n) {
        auto f = shifted(big, bigW, w, h, 60, 40, 3 * n, 2 * n);
        for (int i = 0; i < w * h; ++i)
            f[size_t(i)] = uint8_t(std::clamp(int(f[size_t(i)]) + int(rng() % 17) - 8, 0, 255));
        frames.push_back(std::move(f));
    }
    class BClient : public M2VTest::CapturingClient {
    public:
        int writeEncodedData(const EncodedData& data) override
        {
            for (const auto& pic : encoder->impl().currentGop()->pictures)
                if (pic->codingType == kPictureB) {
                    skipped = pic->skippedMacroblocks;
                    bits = int64_t(pic->codedBytes) * 8;
                }
            return CapturingClient::writeEncodedData(data);
        }
        int skipped = -1;
        int64_t bits = 0;
    };
    M2VTest::TempDir dir;
    struct Result {
        int skipped;
        int64_t cost;
    };
    auto run = [&](bool progressive, unsigned rdFlags) {
        EncoderParamsInternal p;
        p.setFrameDimensions(w, h);
        p.setProgressive(progressive);
        p.setGopPattern(3, 2, kGopClosedIBB); // I B P in display order
        p.setConstantQuant(q, q, q);
        p.setCustomRDOptMode(rdFlags);
        BClient client;
        M2VTest::encodeFrames(client, p, frames, 3);
        std::string errors;
        const auto decoded = M2VTest::decode(dir, client.stream, w, h, "", &errors);
        EXPECT_EQ(errors, "");
        EXPECT_EQ(decoded.size(), 3u);
        int64_t sse = 0;
        if (decoded.size() == 3)
            for (int i = 0; i < w * h; ++i)
                sse += int64_t(frames[1][size_t(i)] - decoded[1][size_t(i)]) * (frames[1][size_t(i)] - decoded[1][size_t(i)]);
        return Result{client.skipped, sse + client.bits * get_lambda(q)};
    };
    const int skippable = 9 * 9; // every macroblock but the first and last of a slice
    for (bool progressive : {true, false}) {
        const Result fast = run(progressive, 0);
        const Result rd = run(progressive, 0x14000000); // rate-distortion setting 2
        // Without the skipped candidate 30 and 48 of them were skipped, with it 68 and 80.
        EXPECT_GT(rd.skipped, skippable * 2 / 3) << "progressive " << progressive << ", fast decision " << fast.skipped;
        EXPECT_LT(rd.cost, fast.cost) << "progressive " << progressive;
    }
}

// The default decision prices the modes that cost no bits: a B macroblock skipped where the previous
// macroblock's prediction is about as good as the searched one's (the searched vectors, jittering with the
// source's noise, seldom repeat the predicted ones), a P macroblock skipped by the quantiser's weight rather
// than a fixed error. A detailed zoom blended with a test card at a fixed quantiser, progressive and
// interlaced: the whole stream's squared error (ffmpeg's decode) + lambda x bits comes within 2.5 % and 5 %
// of the rate-distortion setting's, which the decision without those prices stayed above.
TEST(M2VMotion, DefaultDecisionComesNearTheRateDistortionCost)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg not installed";
    const int w = 352, h = 240, count = 30, q = 16;
    M2VTest::TempDir dir;
    const auto frames = M2VTest::makeFrames(
        dir,
        "mandelbrot=size=480x320:rate=30000/1001:maxiter=256:start_scale=1.5:end_scale=0.3,crop=w=352:h=240:x=mod(n*2\\,120):"
        "y=mod(n\\,80)[a];testsrc2=size=352x240:rate=30000/1001[b];[a][b]blend=all_mode=average",
        w, h, count);
    ASSERT_EQ(frames.size(), size_t(count));
    auto cost = [&](bool progressive, unsigned rdFlags) {
        EncoderParamsInternal p;
        p.setFrameDimensions(w, h);
        p.setProgressive(progressive);
        p.setGopPattern(15, 3, kGopClosedIBB);
        p.setConstantQuant(q, q, q);
        p.setCustomRDOptMode(rdFlags);
        M2VTest::CapturingClient client;
        M2VTest::encodeFrames(client, p, frames, count);
        std::string errors;
        const auto decoded = M2VTest::decode(dir, client.stream, w, h, "", &errors);
        EXPECT_EQ(errors, "");
        EXPECT_EQ(decoded.size(), frames.size());
        int64_t sse = 0;
        for (size_t f = 0; f < std::min(decoded.size(), frames.size()); ++f)
            for (size_t i = 0; i < frames[f].size(); ++i) {
                const int d = int(frames[f][i]) - decoded[f][i];
                sse += d * d;
            }
        return double(sse) + double(client.stream.size()) * 8 * get_lambda(q);
    };
    // Before the prices: x1.035 progressive, x1.064 interlaced; with them x1.014 and x1.040; with the close
    // calls of interlaced pictures priced, interlaced x1.033.
    const struct {
        bool progressive;
        double bound;
    } cases[] = {{true, 1.025}, {false, 1.037}};
    for (const auto& c : cases) {
        const double fast = cost(c.progressive, 0), rd = cost(c.progressive, 0x14000000); // rate-distortion setting 2
        EXPECT_LT(fast, c.bound * rd) << "progressive " << c.progressive << ": " << fast / rd << " of the setting's cost";
    }
}

// With the rate-distortion DCT decision the automatic scan follows the share of field DCT among the coded
// macroblocks of the last picture: a progressive pan coded as interlaced pictures takes the zigzag scan from
// the second picture on, woven fields that lie far apart the alternate scan; the fast decision keeps the
// source's interlace measure. Scans are read from the pictures' coding extensions (coding order).
TEST(M2VMotion, AutomaticScanFollowsTheRateDistortionDctChoice)
{
    const int bigW = 320, bigH = 320, w = 176, h = 144, count = 6;
    const auto big = texture(bigW, bigH, 31);
    auto at = [&](int x, int y) { return big[size_t(y) * bigW + size_t(x)]; };
    std::vector<std::vector<uint8_t>> pan, woven;
    for (int n = 0; n < count; ++n) {
        pan.push_back(shifted(big, bigW, w, h, 40, 40, 6 * n, 4 * n));
        // The bottom field comes from 9 lines further down than the top field's neighbours.
        std::vector<uint8_t> f(size_t(w) * h * 3 / 2, 128);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                f[size_t(y) * w + size_t(x)] = at(40 + x + 2 * n, 40 + y + 6 * n + (y & 1 ? 9 : 0));
        woven.push_back(std::move(f));
    }
    auto scans = [&](const std::vector<std::vector<uint8_t>>& frames, unsigned rdFlags) {
        EncoderParamsInternal p;
        p.setFrameDimensions(w, h);
        p.setProgressive(false);
        p.setGopPattern(count, 3, kGopClosedIBB);
        p.setConstantQuant(8, 8, 8);
        p.setCustomRDOptMode(rdFlags);
        M2VTest::CapturingClient client;
        M2VTest::encodeFrames(client, p, frames, count);
        std::string alternate;
        const auto& s = client.stream;
        for (size_t i = 0; i + 7 < s.size(); ++i)
            if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1 && s[i + 3] == 0xB5 && (s[i + 4] >> 4) == 8)
                alternate += (s[i + 7] >> 2) & 1 ? 'a' : 'z';
        return alternate;
    };
    EXPECT_EQ(scans(pan, 0x14000000).substr(1), "zzzzz");
    EXPECT_EQ(scans(woven, 0x14000000).substr(1), "aaaaa");
    EXPECT_EQ(scans(pan, 0), "aaaaaa");
}

// Reduced copies: frame copy means of 4 x 4 blocks, field copy keeping the fields apart, and the border.
TEST(M2VMotion, ReducedCopies)
{
    PictureBuffer picture(2, 2, 384, true);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            *picture.lumaAt(x, y) = x < 16 ? 77 : (y & 1 ? 255 : 0); // left constant, right alternating rows
    L2Buffer frame(2, 2), field(2, 2);
    downsample_frame(picture, frame);
    downsample_field(picture, field);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(frame.row(y)[x], x < 4 ? 77 : 128) << x << "," << y;
            // Even rows of the field copy are the top field (rows of 0), odd rows the bottom field (255).
            EXPECT_EQ(field.row(y)[x], x < 4 ? 77 : (y & 1 ? 255 : 0)) << x << "," << y;
        }
    // Border: one block column to the right and one block row below, rows alternating 255 and 0.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            if (x >= 8 || y >= 8) {
                EXPECT_EQ(frame.row(y)[x], y & 1 ? 0 : 255) << x << "," << y;
            }
}

// The coarse search keeps its left neighbour's vector where that already matches the block to within 16
// (one level a sample of the reduced copy), and searches its window otherwise; a left vector outside the
// block's window is never taken (nor read).
TEST(M2VMotion, CoarseSearchKeepsAWellMatchingLeftVector)
{
    const int mbW = 6, mbH = 5;
    L2Buffer reference(mbW, mbH), current(mbW, mbH);
    std::mt19937 rng(11);
    for (int y = 0; y < 4 * mbH; ++y)
        for (int x = 0; x < 4 * mbW; ++x)
            reference.row(y)[x] = uint8_t(rng() % 200 + 20);
    // The current copy is the reference itself: every block matches exactly at the zero vector.
    for (int y = 0; y < 4 * mbH; ++y)
        std::copy(reference.row(y), reference.row(y) + 4 * mbW, current.row(y));
    struct Case {
        const char* name;
        int c, r, leftX, leftY;
        int leftSad; // the block copied this far from the left vector's place (-1: left as it is)
        int x, y, cost;
    } cases[] = {
        // A tie at cost 16 with the zero vector (SAD 0, distance 4): the window would take the zero vector.
        {"within the bound", 2, 2, -4, 0, 16, -4, 0, 16},
        {"one above the bound", 2, 2, -4, 0, 17, 0, 0, 16},
        {"the zero vector", 3, 1, 0, 0, -1, 0, 0, 0},
        {"left of the picture", 0, 0, -4, 0, -1, 0, 0, 16},
        {"above the picture", 1, 0, 0, -4, -1, 0, 0, 16},
        {"right of the window", mbW - 1, 3, 4, 0, -1, 0, 0, 16},
        {"below the window", 2, mbH - 1, 0, 4, -1, 0, 0, 16},
    };
    for (const Case& t : cases) {
        L2Buffer ref(mbW, mbH);
        for (int y = 0; y < 4 * (mbH + 1); ++y)
            std::copy(reference.row(y), reference.row(y) + ref.stride(), ref.row(y));
        if (t.leftSad >= 0)
            // The block at the left vector's place: the current block plus 1 on leftSad of its samples (2 on
            // the last ones beyond 16).
            for (int k = 0; k < 16; ++k) {
                const int j = k / 4, i = k % 4;
                const int add = (k < t.leftSad ? 1 : 0) + (t.leftSad > 16 && k >= 32 - t.leftSad ? 1 : 0);
                ref.row(4 * t.r + t.leftY + j)[4 * t.c + t.leftX + i] = uint8_t(current.row(4 * t.r + j)[4 * t.c + i] + add);
            }
        FrameMVInfo left{t.leftX, 0, t.leftY, 0}, record{};
        L2Search::search_mb(t.c, t.r, 1, 1, current, ref, left, record);
        EXPECT_EQ(record.x, t.x) << t.name;
        EXPECT_EQ(record.y, t.y) << t.name;
        EXPECT_EQ(record.cost, t.cost) << t.name;
    }
}

// The full-pel window around the candidate list's winner is left out where the winner matches to within
// half a level a sample, and in B pictures also where a neighbour's vector beat the coarse one and matches
// to within one and a half levels. The reference is flat but for a vertical bar `level` above it; the
// macroblock is the reference 2 pixels to the right, which only the window reaches from the zero vector
// (a SAD of 64 x level there: the bar's two edges, two columns each); the vector 8 pixels to the left costs
// three times that. The left neighbour lies in the flat part and keeps its coarse vector.
TEST(M2VMotion, FullPelWindowLeftOutAroundAWellMatchingWinner)
{
    const int mbW = 4, mbH = 3;
    struct Case {
        const char* name;
        bool bPicture;
        int level;
        int neighbourX, coarseX; // coarse vectors of the left neighbour and of the macroblock, in copy pixels
        bool window;
    } cases[] = {
        {"a neighbour's winner at 384, B picture", true, 6, 0, -2, false},
        {"a neighbour's winner at 448, B picture", true, 7, 0, -2, true},
        {"a neighbour's winner at 384, P picture", false, 6, 0, -2, true},
        {"the coarse winner at 384, B picture", true, 6, -2, 0, true},
        {"a neighbour's winner at 128, P picture", false, 2, 0, -2, false},
        {"the coarse winner at 128, B picture", true, 2, -2, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureBuffer reference(mbW, mbH, 384, true), current(mbW, mbH, 384, true);
        for (int y = 0; y < 16 * mbH; ++y)
            for (int x = 0; x < 16 * mbW; ++x)
                *reference.lumaAt(x, y) = uint8_t(x >= 36 && x < 44 ? 100 + c.level : 100);
        for (int y = 0; y < 16 * mbH; ++y)
            for (int x = 0; x < 16 * mbW; ++x) {
                const bool searched = x >= 32 && x < 48 && y >= 16 && y < 32; // macroblock (2, 1)
                *current.lumaAt(x, y) = searched ? *reference.lumaAt(x + 2, y) : 100;
            }
        L0Refine refiner(mbW, mbH, true);
        refiner.init_search(1, 1, reference, 16, 16, 2, 2, 0, kMEL2Orig | kMEL0MBLoop | kMESmoothing);
        refiner.neighbour_window_skip = c.bPicture;
        const int32_t pmv[4] = {0, 0, 0, 0};
        FrameMVInfo left{c.neighbourX, 0, 0, 0}, record{c.coarseX, 0, 0, 0};
        refiner.search_mb(1, 1, current.macroblock(1, 1), pmv, &left);
        ASSERT_EQ(left.x, 8 * c.neighbourX);
        ASSERT_EQ(left.cost, 0);
        refiner.search_mb(2, 1, current.macroblock(2, 1), pmv, &record);
        if (c.window) {
            EXPECT_EQ(record.x, 4);
            EXPECT_EQ(record.cost, 0);
        } else {
            EXPECT_NE(record.x, 4) << "the window ran";
            EXPECT_GT(record.cost, 0);
        }
    }
}

// The full-pel window where the picture's edges cut it: the places inside are found as in the middle of
// the picture, and a place outside is never chosen, even where the rows and columns made up beyond the edge
// (the first or last row repeated, zeros beside the picture) would match exactly. The macroblock is a random
// reference seen at one place of the window, made up in the same way where that place lies outside; the
// search starts from the zero vector.
TEST(M2VMotion, FullPelWindowAtThePictureEdges)
{
    const int mbW = 3, mbH = 3, W = 16 * mbW, H = 16 * mbH;
    PictureBuffer reference(mbW, mbH, 384, true);
    std::mt19937 random(7);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            *reference.lumaAt(x, y) = uint8_t(16 + random() % 220);
    auto madeUp = [&](int x, int y) -> uint8_t {
        return x < 0 || x >= W ? 0 : *reference.lumaAt(x, std::clamp(y, 0, H - 1));
    };
    struct Case {
        const char* name;
        int mbx, mby, dx, dy; // the place the macroblock copies, in pixels
        bool inside;
    } cases[] = {
        {"left edge, inside", 0, 1, 2, -1, true},
        {"right edge, inside", 2, 1, -2, 2, true},
        {"top left corner, inside", 0, 0, 1, 2, true},
        {"bottom right corner, inside", 2, 2, -1, -2, true},
        {"top edge, inside", 1, 0, -2, 1, true},
        {"left of the picture", 0, 1, -2, 0, false},
        {"right of the picture", 2, 1, 2, 0, false},
        {"above the picture", 1, 0, 0, -2, false},
        {"below the picture", 1, 2, 1, 2, false},
        {"left of and above the picture", 0, 0, -1, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureBuffer current(mbW, mbH, 384, true);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                *current.lumaAt(x, y) = uint8_t(128);
        for (int j = 0; j < 16; ++j)
            for (int i = 0; i < 16; ++i) {
                const int x = 16 * c.mbx + i, y = 16 * c.mby + j;
                *current.lumaAt(x, y) = madeUp(x + c.dx, y + c.dy);
            }
        L0Refine refiner(mbW, mbH, true);
        refiner.init_search(0, mbH, reference, 16, 16, 2, 2, 0, kMEL2Orig | kMEL0MBLoop);
        const int32_t pmv[4] = {0, 0, 0, 0};
        FrameMVInfo record{0, 0, 0, 0};
        refiner.search_mb(c.mbx, c.mby, current.macroblock(c.mbx, c.mby), pmv, &record);
        const SearchWindow& w = refiner.window();
        EXPECT_TRUE(w.inside(record.x, record.y)) << record.x << "," << record.y;
        if (c.inside) {
            EXPECT_EQ(record.x, 2 * c.dx);
            EXPECT_EQ(record.y, 2 * c.dy);
            EXPECT_EQ(record.cost, 0);
        } else {
            EXPECT_GT(record.cost, 0);
        }
    }
}

TEST(M2VMotion, VectorBitCounts)
{
    struct Case {
        int dx, dy, fx, fy, bits;
    } cases[] = {
        {0, 0, 1, 1, 2},    // one bit per zero component
        {1, 0, 1, 1, 4},    // motion code 1 (2 bits) + sign + zero
        {3, 0, 2, 2, 6},    // m = 2: 3 bits + sign + 1 residual bit, + 1
        {31, 0, 1, 1, 4},   // folded to |31 - 32| = 1: 3 bits, + 1
        {-16, 0, 1, 1, 12}, // m = 16: 10 + sign, + 1
        {0, -5, 1, 3, 1 + 3 + 1 + 2}, // m = 2 with two residual bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(L0Refine::count_mv_bits(c.dx, c.dy, c.fx, c.fy), c.bits) << c.dx << "," << c.dy;
}

// The spacing rule for neighbour candidates: rounded to full-pel, inside the window, and far enough from
// every listed candidate.
TEST(M2VMotion, NeighbourCandidateSpacing)
{
    PictureBuffer reference(6, 5, 384, true);
    L0Refine refiner(6, 5, false);
    refiner.init_search(0, 5, reference, 16, 16, 2, 2, 0, kMEL2Orig | kMEL0MBLoop | kMESmoothing);
    refiner.set_window(2, 2);
    struct Case {
        int mbx, firstX, firstY, x, y, threshold;
        bool admitted;
        int listedX, listedY;
    } cases[] = {
        {2, 8, 0, 10, 4, 25, false, 0, 0},   // distance^2 20
        {2, 8, -2, 10, 4, 25, true, 10, 4},  // distance^2 40
        {2, 8, -2, 11, 5, 25, true, 10, 4},  // rounded to full-pel first
        {2, 0, 0, 2, 0, 5, false, 0, 0},     // refinement threshold: distance^2 4
        {2, 0, 0, 2, 2, 5, true, 2, 2},      // distance^2 8
        {2, 0, 0, 40, 0, 5, false, 0, 0},    // beyond the +-16 pixel range
        {2, 0, 0, 30, -32, 5, true, 30, -32}, // on the range's edge
        {0, 0, 0, -2, 0, 5, false, 0, 0},    // beyond the picture's left edge
        {0, 0, 0, 4, 4, 5, true, 4, 4},
    };
    for (const Case& c : cases) {
        refiner.set_window(c.mbx, c.mbx);
        refiner.clear_candidates();
        ASSERT_TRUE(refiner.add_predictor_to_list(c.firstX, c.firstY, 0, false));
        EXPECT_EQ(refiner.add_predictor_to_list(c.x, c.y, c.threshold, false), c.admitted) << c.x << "," << c.y;
        if (c.admitted) {
            EXPECT_EQ(refiner.candidate(1).x, c.listedX);
            EXPECT_EQ(refiner.candidate(1).y, c.listedY);
        }
    }
    // Field vectors use the field bound below: at the last row Y = 2 (the bottom reference field, no
    // displacement) is inside, Y = 4 is not.
    refiner.set_window(2, 4);
    refiner.clear_candidates();
    EXPECT_TRUE(refiner.add_predictor_to_list(0, 2, 0, true));
    EXPECT_FALSE(refiner.add_predictor_to_list(0, 4, 0, true));
    EXPECT_FALSE(refiner.add_predictor_to_list(0, 2, 0, false));
}

// The refinement keeps its window's vertical limits while a row's macroblocks are searched and takes the
// horizontal ones from a table of the job's range: every macroblock's window must equal the one formed from
// scratch, also after another job of other ranges, rows and a macroblock visited out of order.
TEST(M2VMotion, RefinerWindowEqualsTheWindowFormedForEachMacroblock)
{
    const int mbW = 7, mbH = 5;
    PictureBuffer reference(mbW, mbH, 384, true);
    L0Refine refiner(mbW, mbH, false);
    struct Case {
        int rangeX, rangeY, firstRow, rows;
    } cases[] = {
        // Each job after the first starts in the row the one before ended in (its window formed last).
        {16, 16, 0, 5}, // a macroblock's range
        {64, 32, 4, 1}, // wider than the picture on one side
        {0, 0, 1, 4},   // only the zero vector
        {8, 64, 4, 1},  // under a macroblock across, taller than the picture
        {64, 32, 0, 5}, // the range again after other ones
        {64, 8, 4, 1},  // the same horizontal range, another vertical one
    };
    auto expectSame = [&](const Case& c, int mbx, int mby) {
        SearchWindow want;
        want.set(mbx, mby, mbW, mbH, 2 * c.rangeX, 2 * c.rangeY);
        refiner.set_window(mbx, mby);
        const SearchWindow& got = refiner.window();
        EXPECT_EQ(got.low_x, want.low_x) << mbx << "," << mby << " range " << c.rangeX;
        EXPECT_EQ(got.high_x, want.high_x) << mbx << "," << mby << " range " << c.rangeX;
        EXPECT_EQ(got.low_y, want.low_y) << mbx << "," << mby << " range " << c.rangeY;
        EXPECT_EQ(got.high_y, want.high_y) << mbx << "," << mby << " range " << c.rangeY;
        EXPECT_EQ(got.high_y_field, want.high_y_field) << mbx << "," << mby << " range " << c.rangeY;
    };
    for (const Case& c : cases) {
        refiner.init_search(c.firstRow, c.rows, reference, c.rangeX, c.rangeY, 3, 3, 0, kMEL2Orig | kMEL0MBLoop);
        expectSame(c, mbW - 1, c.firstRow);
        for (int r = c.firstRow; r < c.firstRow + c.rows; ++r)
            for (int m = 0; m < mbW; ++m)
                expectSame(c, m, r);
        expectSame(c, 0, c.firstRow); // back to an earlier row
        expectSame(c, mbW / 2, c.firstRow + c.rows - 1);
    }
}

namespace {

// Interlaced pictures made from one texture: the reference is the texture itself; in the current picture
// each field is a field of the texture displaced by whole pixels and field lines.
struct FieldShift {
    int dx, dy, select; // pixels, field lines, reference field taken
    int vectorX() const { return 2 * dx; }
    int vectorY() const { return 4 * dy + 2 * select; }
};

void fillFieldPictures(PictureBuffer& reference, PictureBuffer& current, const std::vector<uint8_t>& big, int bigW,
                       FieldShift top, FieldShift bottom)
{
    const int W = 16 * reference.mbWidth(), H = 16 * reference.mbHeight();
    const int ox = 40, oy = 40;
    auto at = [&](int x, int y) { return big[size_t(oy + y) * bigW + size_t(ox + x)]; };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            *reference.lumaAt(x, y) = at(x, y);
            const FieldShift& f = (y & 1) ? bottom : top;
            *current.lumaAt(x, y) = at(x + f.dx, 2 * ((y >> 1) + f.dy) + f.select);
        }
}

} // namespace

// Each field of a macroblock follows its own field of the reference, through the coarse field search and
// the field refinement, with the frame vectors searched alongside.
TEST(M2VMotion, FieldVectorsFollowEachFieldsOwnShift)
{
    const int mbW = 9, mbH = 7;
    // Smoother than elsewhere: the coarse field copy averages eight frame rows per sample.
    const auto big = texture(260, 200, 17, 4);
    struct Case {
        FieldShift top, bottom;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 1}},   // still picture: Y = 0 and Y = 2
        {{3, 1, 1}, {-5, -1, 0}}, // the fields move apart, each from the other reference field
        {{-2, 0, 1}, {4, 1, 1}},  // both from the bottom reference field
        {{6, -1, 0}, {6, 3, 0}},  // both from the top reference field
    };
    for (const FlagCase& mode : kFlagCases) {
        // No field vectors with the exhaustive search; without neighbours the coarse candidate of the wrong
        // reference field wins too often on this texture for a count to mean much.
        if ((mode.flags & kMEFullSearch) || !(mode.flags & kMESmoothing))
            continue;
        for (const Case& c : cases) {
            PictureBuffer reference(mbW, mbH, 384, true), current(mbW, mbH, 384, true);
            fillFieldPictures(reference, current, big, 260, c.top, c.bottom);
            std::vector<FrameMVInfo> frames(size_t(mbW * mbH));
            std::vector<FieldMVInfo> fields(size_t(mbW * mbH));
            L2Buffer currentCopy(mbW, mbH), referenceCopy(mbW, mbH);
            downsample_field(current, currentCopy);
            downsample_field(reference, referenceCopy);
            L2Buffer currentFrameCopy(mbW, mbH), referenceFrameCopy(mbW, mbH);
            downsample_frame(current, currentFrameCopy);
            downsample_frame(reference, referenceFrameCopy);
            for (int r = 0; r < mbH; ++r) {
                L2Search::search(currentCopy, referenceCopy, 16, 16, fields.data(), r);
                L2Search::search(currentFrameCopy, referenceFrameCopy, 16, 16, frames.data(), r);
            }
            std::vector<FrameMVInfo> frameCopy;
            std::vector<FieldMVInfo> fieldCopy;
            if (!(mode.flags & kMEL0MBLoop)) {
                L0Search level0;
                level0.search(current, reference, 16, 16, frames.data());
                level0.search(current, reference, 16, 16, fields.data());
                frameCopy = frames;
                fieldCopy = fields;
            }
            // Two jobs of rows, as two slice encoders would run them.
            L0Refine refiner(mbW, mbH, false);
            const int32_t pmv[4] = {0, 0, 0, 0};
            for (const auto& [first, count] : {std::pair{0, 2}, std::pair{2, mbH - 2}}) {
                refiner.init_search(first, count, reference, 16, 16, 2, 2, 6, mode.flags);
                refiner.set_picture_records(frames.data(), frameCopy.data(), fields.data(), fieldCopy.data());
                for (int r = first; r < first + count; ++r)
                    for (int x = 0; x < mbW; ++x) {
                        const size_t i = size_t(r * mbW + x);
                        refiner.search_mb(x, r, current.macroblock(x, r), pmv, &frames[i], &fields[i]);
                    }
            }
            int reachable = 0, matching = 0;
            for (int r = 0; r < mbH; ++r)
                for (int x = 0; x < mbW; ++x) {
                    SearchWindow w;
                    w.set(x, r, mbW, mbH, 32, 32);
                    // The refinement from coarse vectors searches +-1 field line around them, so shifts of
                    // 2 field lines mod 4 are out of this test's reach by design; the cases avoid them.
                    if (!w.insideField(c.top.vectorX(), c.top.vectorY()) ||
                        !w.insideField(c.bottom.vectorX(), c.bottom.vectorY()))
                        continue;
                    const FieldMVInfo& f = fields[size_t(r * mbW + x)];
                    ++reachable;
                    const bool ok = f.top_x == c.top.vectorX() && f.top_y == c.top.vectorY() &&
                                    f.bottom_x == c.bottom.vectorX() && f.bottom_y == c.bottom.vectorY();
                    matching += ok;
                    // Costs are the bare SADs where no stage adds a vector term.
                    if (ok && (mode.flags & kMEL0MBLoop) && !(mode.flags & kMERdopt)) {
                        EXPECT_EQ(f.top_cost, 0) << mode.name;
                        EXPECT_EQ(f.bottom_cost, 0) << mode.name;
                    }
                }
            EXPECT_GT(reachable, 0);
            // The window search keeps the reference field of the list's winner, so a neighbour from the
            // wrong field that beats both coarse candidates can hold a few macroblocks on that field.
            EXPECT_GE(matching, reachable * 2 / 3)
                << mode.name << ": top " << c.top.vectorX() << "," << c.top.vectorY() << " bottom "
                << c.bottom.vectorX() << "," << c.bottom.vectorY();
        }
    }
}

} // namespace
