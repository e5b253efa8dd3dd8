// GOP decisions, GOP structure, pass endings and what ffprobe reads from the streams.
#include "M2VTestSupport.h"

#include "M2V/EncoderImpl.h"
#include "M2V/Gop.h"
#include "M2V/Picture.h"
#include "M2V/PictureEncoder.h"
#include "M2V/RateControlVBR.h"
#include "M2V/Sequence.h"
#include "M2V/SliceEncoder.h"
#include "M2V/SourceBuffer.h"
#include "M2V/SourceQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

using namespace M2V;

namespace {

std::vector<uint8_t> greyFrame(int width, int height, uint8_t luma = 128)
{
    std::vector<uint8_t> f(size_t(width) * height * 3 / 2, 128);
    std::fill(f.begin(), f.begin() + width * height, luma);
    return f;
}

std::vector<int> gopSizes(EncoderParams& p, int frames, long announced)
{
    M2VTest::CapturingClient client;
    std::vector<std::vector<uint8_t>> input(size_t(frames), greyFrame(p.impl().width, p.impl().height));
    M2VTest::encodeFrames(client, p, input, announced);
    std::vector<int> sizes;
    for (const auto& g : client.gops)
        if (g.pictureCount)
            sizes.push_back(g.pictureCount);
    return sizes;
}

EncoderParamsInternal smallParams()
{
    EncoderParamsInternal p;
    p.setFrameDimensions(64, 48);
    p.setMultiprocessorUsage(1);
    p.setConstantQuant(8, 8, 8);
    return p;
}

TEST(M2VDriver, GopSplitsBeforeTheEndAndAtMarkers)
{
    auto p = smallParams();
    EXPECT_EQ(gopSizes(p, 40, 40), (std::vector<int>{15, 13, 12}));

    MarkerInfo marker;
    marker.frame = 20;
    p.setMarkers(&marker, 1);
    M2VTest::CapturingClient client;
    std::vector<std::vector<uint8_t>> input(45, greyFrame(64, 48));
    M2VTest::encodeFrames(client, p, input, 0);
    ASSERT_GE(client.gops.size(), 4u);
    EXPECT_EQ(client.gops[0].pictureCount, 10);
    EXPECT_EQ(client.gops[1].pictureCount, 10);
    EXPECT_TRUE(client.gops[2].startsAtMarker);
    EXPECT_FALSE(client.gops[1].startsAtMarker);
    // Frame count 0 with segment "last": one more record with only the sequence end code.
    const auto& last = client.gopBytes.back();
    EXPECT_EQ(last, (std::vector<uint8_t>{0, 0, 1, 0xB7}));
    EXPECT_EQ(client.gops.back().pictureCount, 0);
}

TEST(M2VDriver, EndCodeOnlyForTheLastSegment)
{
    for (SegmentType segment : {kSegmentFirst, kSegmentLast}) {
        auto p = smallParams();
        p.setSegmentType(segment);
        M2VTest::CapturingClient client;
        std::vector<std::vector<uint8_t>> input(20, greyFrame(64, 48));
        M2VTest::encodeFrames(client, p, input, 20);
        ASSERT_FALSE(client.stream.empty());
        const bool ends = client.stream.size() >= 4 &&
                          std::equal(client.stream.end() - 4, client.stream.end(), std::vector<uint8_t>{0, 0, 1, 0xB7}.begin());
        EXPECT_EQ(ends, segment == kSegmentLast);
        EXPECT_EQ(client.progressCalls, 20);
    }
}

TEST(M2VDriver, FrameCountBeyondTheAnnouncedLengthThrows)
{
    auto p = smallParams();
    p.setGopPattern(4, 1, kGopClosedIBB);
    M2VTest::CapturingClient client;
    Encoder encoder(client, p);
    encoder.beginPass(kSinglePass, 4);
    const auto frame = greyFrame(64, 48);
    SourceFrame f{frame.data(), 64, kPixelFormat_Y420, true};
    for (int i = 0; i < 8; ++i)
        encoder.encodeFrame(f);
    // Eight frames waiting: the first GOP of four is coded; four more are over the announced count.
    try {
        encoder.encodeFrame(f);
        encoder.flushFrames();
        FAIL() << "no exception";
    } catch (const M2V::Exception& e) {
        EXPECT_STREQ(e.what(), "Frame count exceeds expected length of sequence");
    }
}

TEST(M2VDriver, SingleFrameStillIsOneIntraPicture)
{
    auto p = smallParams();
    M2VTest::CapturingClient client;
    Encoder encoder(client, p);
    const auto frame = greyFrame(64, 48, 200);
    SourceFrame f{frame.data(), 64, kPixelFormat_Y420, false};
    EXPECT_EQ(encoder.encodeSingleProgressiveFrame(f, 230000), 0);
    ASSERT_EQ(client.gops.size(), 1u);
    EXPECT_EQ(client.gops[0].pictureCount, 1);
    const auto& s = client.stream;
    ASSERT_GE(s.size(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(s.end() - 4, s.end()), (std::vector<uint8_t>{0, 0, 1, 0xB7}));
}

struct GopOrderCase {
    int count, spacing;
    GopType type;
    const char* displayTypes; // picture types in display order
    const char* codingOrder;  // display positions in coding order
};

TEST(M2VGop, PictureOrderOfEachType)
{
    const GopOrderCase cases[] = {
        {15, 3, kGopOpen, "BBIBBPBBPBBPBBP", "2,0,1,5,3,4,8,6,7,11,9,10,14,12,13"},
        {15, 3, kGopClosedIBB, "IBBPBBPBBPBBPBP", "0,3,1,2,6,4,5,9,7,8,12,10,11,14,13"},
        {4, 3, kGopClosedIBB, "IBBP", "0,3,1,2"},
        {1, 3, kGopClosedIBB, "I", "0"},
        {2, 3, kGopOpen, "BI", "1,0"},
        {5, 1, kGopClosedBBI, "IPPPP", "0,1,2,3,4"},
    };
    for (const auto& c : cases) {
        EncoderParams p;
        p.setFrameDimensions(64, 48);
        p.setGopPattern(15, c.spacing, c.type);
        Sequence seq(p.impl());
        seq.begin_pass(kSinglePass, 0);
        seq.codedFrames = 30; // not the first GOP, so an open GOP stays open
        SourceQueue queue(seq);
        const auto frame = greyFrame(64, 48);
        for (int i = 0; i < c.count; ++i)
            queue.push_back(SourceFrame{frame.data(), 64, kPixelFormat_Y420, true});
        Gop gop(seq, GopPattern{c.count, c.spacing, c.type}, queue);
        std::string types(size_t(c.count), '?');
        std::string order;
        for (const auto& pic : gop.pictures) {
            types[pic->temporalReference] = " IPB"[pic->codingType];
            order += (order.empty() ? "" : ",") + std::to_string(pic->temporalReference);
        }
        EXPECT_EQ(types, c.displayTypes);
        EXPECT_EQ(order, c.codingOrder);
    }
}

TEST(M2VGop, FadesAndScenesAreMarked)
{
    EncoderParams p;
    p.setFrameDimensions(256, 256);
    p.setProgressive(true);
    Sequence seq(p.impl());
    seq.begin_pass(kSinglePass, 0);
    SourceQueue queue(seq);
    // Frames 0-1 grey, 2-6 brightening with growing texture, 7 identical to 6, 8 a cut to a picture whose
    // upper half is brighter and lower half darker (so it does not read as a fade).
    std::vector<std::vector<uint8_t>> frames;
    for (int i = 0; i < 10; ++i) {
        auto f = greyFrame(256, 256, 60);
        if (i >= 2) {
            const int k = std::min(i, 7) - 1;
            for (int y = 0; y < 256; ++y)
                for (int x = 0; x < 256; ++x)
                    f[size_t(y) * 256 + x] = uint8_t(std::min(255, 60 + 20 * k + ((x / 4 + y / 4) % 2) * 6 * k));
        }
        if (i >= 8)
            for (int y = 0; y < 256; ++y)
                for (int x = 0; x < 256; ++x)
                    f[size_t(y) * 256 + x] = uint8_t((y < 128 ? 215 : 10) + (((x * 7) ^ (y * 13)) & 0x1F));
        frames.push_back(f);
        queue.push_back(SourceFrame{frames.back().data(), 256, kPixelFormat_Y420, true});
    }
    Gop gop(seq, GopPattern{10, 1, kGopClosedIBB}, queue);
    int carry = 0;
    FrameStats saved;
    gop.detect_transitions(carry, &saved);
    std::vector<int> fades;
    for (int d = 0; d < 10; ++d)
        fades.push_back(gop.pictures[size_t(gop.displayToCoding[d])]->fade);
    EXPECT_EQ(std::vector<int>(fades.begin() + 2, fades.begin() + 7), (std::vector<int>{1, 2, 3, 4, 5}));
    for (int d = 2; d < 7; ++d)
        EXPECT_FALSE(gop.pictures[size_t(gop.displayToCoding[d])]->sceneChange);
    EXPECT_TRUE(gop.pictures[size_t(gop.displayToCoding[1])]->still);
    EXPECT_TRUE(gop.pictures[size_t(gop.displayToCoding[8])]->sceneChange);
}

TEST(M2VSourceQueue, RingOfTwoGopsPlusOne)
{
    EncoderParams p;
    p.setFrameDimensions(64, 48);
    Sequence seq(p.impl());
    SourceQueue queue(seq);
    EXPECT_EQ(queue.capacity(), 31);
    const auto frame = greyFrame(64, 48);
    for (int i = 0; i < 31; ++i)
        queue.push_back(SourceFrame{frame.data(), 64, kPixelFormat_Y420, true});
    EXPECT_THROW(queue.push_back(SourceFrame{frame.data(), 64, kPixelFormat_Y420, true}), M2V::Exception);
    queue.pop_front(15);
    EXPECT_EQ(queue.count(), 16);
}

// What an independent reader sees: size, rate, aspect and picture types.
TEST(M2VStream, FFprobeReadsDvdSettings)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg not installed";
    struct Case {
        int width, height;
        FrameRate rate;
        AspectRatio aspect;
        const char* lavfiRate;
        const char* expectRate;
        const char* expectAspect;
    } cases[] = {{720, 480, kFrameRate29_97, kAspect4x3, "30000/1001", "30000/1001", "4:3"},
                 {720, 576, kFrameRate25, kAspect16x9, "25", "25/1", "16:9"}};
    for (const Case& c : cases) {
        M2VTest::TempDir dir;
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        const auto frames = M2VTest::makeFrames(dir, "testsrc2=size=" + size + ":rate=" + c.lavfiRate, c.width, c.height, 18);
        ASSERT_EQ(frames.size(), 18u);
        EncoderParamsInternal p;
        p.setFrameDimensions(c.width, c.height);
        p.setFrameRate(c.rate);
        p.setAspectRatio(c.aspect);
        p.setVideoFormat(c.height == 576 ? kVideoPAL : kVideoNTSC);
        p.setConstantQuant(8, 8, 8);
        M2VTest::CapturingClient client;
        M2VTest::encodeFrames(client, p, frames, 18);
        const auto file = dir.path / "probe.m2v";
        {
            std::ofstream f(file, std::ios::binary);
            f.write(reinterpret_cast<const char*>(client.stream.data()), long(client.stream.size()));
        }
        const std::string info = M2VTest::runCapture(
            "ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height,r_frame_rate,display_aspect_ratio,profile,field_order -of default=nw=1 '" +
            file.string() + "'");
        EXPECT_NE(info.find("codec_name=mpeg2video"), std::string::npos) << info;
        EXPECT_NE(info.find("width=" + std::to_string(c.width)), std::string::npos) << info;
        EXPECT_NE(info.find("height=" + std::to_string(c.height)), std::string::npos) << info;
        EXPECT_NE(info.find(std::string("r_frame_rate=") + c.expectRate), std::string::npos) << info;
        EXPECT_NE(info.find(std::string("display_aspect_ratio=") + c.expectAspect), std::string::npos) << info;
        EXPECT_NE(info.find("profile=Main"), std::string::npos) << info;
        const std::string types = M2VTest::runCapture("ffprobe -v error -show_entries frame=pict_type -of csv=p=0 '" + file.string() + "' | tr -d '\\n,'");
        EXPECT_EQ(types, "IBBPBBPBPIBBPBBPBP") << "18 frames split into two closed GOPs of 9";
    }
}

TEST(M2VDriver, RejectsUnusableFramesAndSizes)
{
    M2VTest::CapturingClient client;
    EncoderParams odd;
    odd.setFrameDimensions(100, 48);
    EXPECT_THROW(Encoder(client, odd), M2V::Exception);
    EncoderParams gop;
    gop.setGopPattern(31, 3, kGopClosedIBB);
    EXPECT_THROW(Encoder(client, gop), M2V::Exception);

    auto p = smallParams();
    Encoder encoder(client, p);
    encoder.beginPass(kSinglePass, 0);
    EXPECT_THROW(encoder.encodeFrame(SourceFrame{nullptr, 64, kPixelFormat_Y420, true}), M2V::Exception);
    const auto frame = greyFrame(64, 48);
    EXPECT_THROW(encoder.encodeFrame(SourceFrame{frame.data(), 32, kPixelFormat_Y420, true}), M2V::Exception);
    EXPECT_THROW(encoder.encodeFrame(SourceFrame{frame.data(), 64, kPixelFormat_2vuy, true}), M2V::Exception);
}

// Frames of random samples: nothing predicts them and no quantiser makes them small.
std::vector<std::vector<uint8_t>> noiseFrames(int width, int height, int count)
{
    std::vector<std::vector<uint8_t>> frames;
    uint32_t seed = 12345;
    for (int i = 0; i < count; ++i) {
        std::vector<uint8_t> f(size_t(width) * height * 3 / 2);
        for (auto& b : f) {
            seed = seed * 1664525u + 1013904223u;
            b = uint8_t(seed >> 24);
        }
        frames.push_back(std::move(f));
    }
    return frames;
}

// The closed_gop flag of every GOP header in the stream.
std::vector<bool> closedGopFlags(const std::vector<uint8_t>& stream)
{
    std::vector<bool> flags;
    for (size_t i = 0; i + 8 <= stream.size(); ++i)
        if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1 && stream[i + 3] == 0xB8)
            flags.push_back((stream[i + 7] & 0x40) != 0); // the bit after the 25-bit time code
    return flags;
}

TEST(M2VDriver, GopKeptAfterTenRejectedAttempts)
{
    // One-pass VBR with a maximum rate no GOP can keep: the rate check rejects every attempt, and the
    // driver keeps the tenth.
    auto p = smallParams();
    p.setRateControlMode(kRC1PassVBR);
    p.setBitRate(4000, 4000);
    p.setGopPattern(6, 3, kGopClosedIBB);
    M2VTest::CapturingClient client;
    M2VTest::encodeFrames(client, p, noiseFrames(64, 48, 6), 6);
    ASSERT_EQ(client.gops.size(), 1u);
    EXPECT_EQ(client.gops[0].pictureCount, 6);
    EXPECT_EQ(client.progressCalls, 10 * 6) << "every attempt codes and reports each picture";
    EXPECT_EQ(M2VTest::parse(client.stream).pictures.size(), 6u);
}

// A pattern moving by two pixels across and one down a frame, with noise that turns heavy from frame
// `heavyFrom` on.
std::vector<std::vector<uint8_t>> movingFrames(int width, int height, int count, int heavyFrom)
{
    std::vector<std::vector<uint8_t>> frames;
    uint32_t seed = 777;
    for (int t = 0; t < count; ++t) {
        std::vector<uint8_t> f(size_t(width) * height * 3 / 2, 128);
        const int shift = t < heavyFrom ? 29 : 26;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const double noise = int(seed >> shift) - (1 << (31 - shift));
                const double v = 128 + 70 * std::sin((x + 2 * t) / 3.0) * std::cos((y + t) / 4.0) + noise;
                f[size_t(y) * width + x] = uint8_t(std::clamp(v, 0.0, 255.0));
            }
        frames.push_back(std::move(f));
    }
    return frames;
}

// The vectors of every B picture after each attempt at its GOP.
class AttemptVectorClient : public M2VTest::CapturingClient {
public:
    int sendProgress(int coded, int count) override
    {
        const Gop* gop = encoder ? encoder->impl().codingGop() : nullptr;
        if (gop)
            for (const auto& picture : gop->pictures)
                if (picture->codingType == kPictureB && picture->codedNumber == uint32_t(coded)) {
                    std::vector<int> xy;
                    for (const auto* list : {&picture->forwardFrameMV, &picture->backwardFrameMV})
                        for (const FrameMVInfo& v : *list) {
                            xy.push_back(v.x);
                            xy.push_back(v.y);
                        }
                    vectors[picture->codedNumber][gop->attempt] = std::move(xy);
                }
        return CapturingClient::sendProgress(coded, count);
    }
    std::map<uint32_t, std::map<int, std::vector<int>>> vectors; // coded number, attempt: x, y of each macroblock
};

TEST(M2VDriver, GopCodedAgainKeepsTheVectorsOfItsFirstAttempt)
{
    // One-pass VBR under a maximum the noisy second half cannot keep: its GOPs are coded again, coarser,
    // against other reconstructions of their references (which a new search would answer with other
    // vectors on this pattern).
    EncoderParamsInternal p;
    const int w = 176, h = 144, n = 36;
    p.setFrameDimensions(w, h);
    p.setMultiprocessorUsage(1);
    p.setRateControlMode(kRC1PassVBR);
    p.setBitRate(2900000, 3200000);
    p.setGopPattern(6, 3, kGopClosedIBB);
    AttemptVectorClient client;
    M2VTest::encodeFrames(client, p, movingFrames(w, h, n, 18), n);
    int again = 0;
    for (const auto& [coded, attempts] : client.vectors) {
        again += attempts.size() > 1;
        for (const auto& [attempt, xy] : attempts)
            EXPECT_EQ(xy, attempts.begin()->second) << "picture " << coded << ", attempt " << attempt;
    }
    EXPECT_GE(again, 3) << "B pictures coded again";
    EXPECT_EQ(M2VTest::parse(client.stream).pictures.size(), size_t(n));
}

// The highest attempt at each GOP of the coding pass, by the coded number of its first picture.
class GopAttemptClient : public M2VTest::CapturingClient {
public:
    int sendProgress(int coded, int count) override
    {
        const Gop* gop = encoder ? encoder->impl().codingGop() : nullptr;
        if (gop && !gop->pictures.empty() && encoder->impl().sequence().pass != kFirstPass) {
            int& highest = attempts[gop->pictures.front()->codedNumber];
            highest = std::max(highest, gop->attempt);
        }
        return CapturingClient::sendProgress(coded, count);
    }
    std::map<uint32_t, int> attempts;
};

TEST(M2VDriver, GopsCodedAgainDecodeCleanlyKeepTheMaximumAndAgreeAtEveryThreadCount)
{
    // The later attempts at a GOP code with the vectors of its first, against other reconstructions of the
    // references and, in interlaced frames, with the field vectors too: every frame must still decode
    // without a complaint, each GOP must come in under the maximum over its display time, and the slice
    // threads must not change a byte.
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg not available";
    M2VTest::TempDir dir;
    const int w = 176, h = 144, n = 36;
    const double fps = 30000.0 / 1001.0;
    const auto frames = movingFrames(w, h, n, 18);
    struct Case {
        const char* name;
        RateControlMode mode;
        bool progressive;
    };
    const Case cases[] = {{"one-pass VBR, interlaced", kRC1PassVBR, false},
                          {"one-pass VBR, progressive", kRC1PassVBR, true},
                          {"two-pass VBR, interlaced", kRC2PassVBR, false}};
    const long rate = 2900000, maxRate = 3200000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> streams[2];
        for (int k = 0; k < 2; ++k) {
            const int threads = k == 0 ? 1 : 4;
            SCOPED_TRACE(testing::Message() << threads << " threads");
            EncoderParamsInternal p;
            p.setFrameDimensions(w, h);
            p.setMultiprocessorUsage(threads);
            p.setRateControlMode(c.mode);
            p.setBitRate(rate, maxRate);
            p.setProgressive(c.progressive);
            p.setGopPattern(6, 3, kGopClosedIBB);
            GopAttemptClient client;
            if (c.mode == kRC2PassVBR)
                M2VTest::encodeTwoPass(client, p, frames);
            else
                M2VTest::encodeFrames(client, p, frames, n);
            int again = 0;
            for (const auto& [first, attempt] : client.attempts) {
                again += attempt > 0;
                EXPECT_LT(attempt, 9) << "GOP at picture " << first << " kept only because the attempts ran out";
            }
            EXPECT_GE(again, 2) << "GOPs coded again";
            const auto st = M2VTest::parse(client.stream);
            ASSERT_EQ(st.pictures.size(), size_t(n));
            EXPECT_LE(M2VTest::peakGopRate(st, fps), maxRate * 1.001);
            std::string errors;
            EXPECT_EQ(M2VTest::decode(dir, client.stream, w, h, "-err_detect explode", &errors).size(), size_t(n));
            EXPECT_EQ(errors, "");
            streams[k] = std::move(client.stream);
        }
        EXPECT_TRUE(streams[0] == streams[1]) << "one and four threads differ (" << streams[0].size() << " / "
                                              << streams[1].size() << " bytes)";
    }
}

// Counts what the encoder hands to its client.
class CountingClient : public M2VTest::CapturingClient {
public:
    void writeSequenceIndexInfo(unsigned long, unsigned char*) override { ++indexCalls; }
    void writeEachGOPIndexInfo(const GOPIndexInfo*, const FrameIndexInfo*) override { ++indexCalls; }
    int indexCalls = 0;
};

TEST(M2VDriver, AnalysisPassReportsProgressOnly)
{
    for (unsigned index : {kFeatureSequenceIndex, kFeatureGOPIndex}) {
        auto p = smallParams();
        p.setRateControlMode(kRC2PassVBR);
        p.setBitRate(400000, 800000);
        p.setFeatureFlags(index);
        CountingClient client;
        const auto frames = noiseFrames(64, 48, 20);
        Encoder encoder(client, p);
        encoder.beginPass(kFirstPass, 20);
        for (const auto& f : frames)
            encoder.encodeFrame(SourceFrame{f.data(), 64, kPixelFormat_Y420, true});
        encoder.endPass();
        EXPECT_TRUE(client.gops.empty()) << "no coded data from the analysis pass";
        EXPECT_EQ(client.indexCalls, 0) << "no index from the analysis pass";
        EXPECT_EQ(client.progressCalls, 20);

        encoder.beginPass(kSecondPass, 20);
        for (const auto& f : frames)
            encoder.encodeFrame(SourceFrame{f.data(), 64, kPixelFormat_Y420, true});
        encoder.endPass();
        EXPECT_FALSE(client.gops.empty());
        EXPECT_GT(client.indexCalls, 0);
    }
}

TEST(M2VDriver, SecondPassCutsTheGopsOfTheFirst)
{
    // A marker and the announced end both shorten GOPs; the second pass must cut the same ones, since its
    // plan is per frame of the first.
    auto p = smallParams();
    p.setRateControlMode(kRC2PassVBR);
    p.setBitRate(400000, 800000);
    p.setGopPattern(15, 3, kGopClosedIBB);
    MarkerInfo marker;
    marker.frame = 20;
    p.setMarkers(&marker, 1);
    const int n = 52;
    const auto frames = noiseFrames(64, 48, n);
    M2VTest::CapturingClient client;
    client.width = 64;
    client.height = 48;
    Encoder encoder(client, p);
    client.encoder = &encoder;
    encoder.beginPass(kFirstPass, n);
    for (const auto& f : frames)
        encoder.encodeFrame(SourceFrame{f.data(), 64, kPixelFormat_Y420, true});
    encoder.endPass();
    std::vector<int> firstPass;
    const RCProfile& profile = *encoder.impl().sequence().profile;
    for (int i = 0; i < n; ++i)
        if (profile.frames[size_t(i)].is_i)
            firstPass.push_back(i);
    encoder.beginPass(kSecondPass, n);
    for (const auto& f : frames)
        encoder.encodeFrame(SourceFrame{f.data(), 64, kPixelFormat_Y420, true});
    encoder.endPass();
    client.encoder = nullptr;
    std::vector<int> secondPass;
    int start = 0;
    for (const auto& g : client.gops) {
        if (g.pictureCount == 0)
            continue;
        secondPass.push_back(start);
        start += g.pictureCount;
    }
    EXPECT_EQ(start, n);
    EXPECT_EQ(firstPass, (std::vector<int>{0, 10, 20, 35, 44}));
    EXPECT_EQ(secondPass, firstPass);
}

TEST(M2VDriver, FirstGopOfTheOpenSettingIsClosedBBI)
{
    auto p = smallParams();
    p.setGopPattern(6, 3, kGopOpen);
    M2VTest::CapturingClient client;
    std::vector<std::vector<uint8_t>> input(18, greyFrame(64, 48));
    M2VTest::encodeFrames(client, p, input, 18);
    EXPECT_EQ(closedGopFlags(client.stream), (std::vector<bool>{true, false, false}));
    // The first GOP starts with two B pictures in display order that predict from its I picture only.
    EXPECT_EQ(client.pictureTypes[0], kPictureB);
    EXPECT_EQ(client.pictureTypes[1], kPictureB);
    EXPECT_EQ(client.pictureTypes[2], kPictureI);
    EXPECT_EQ(client.pictureTypes[6], kPictureB);
    EXPECT_EQ(client.pictureTypes[8], kPictureI);
}

TEST(M2VDriver, SliceJobOfNoRowsWritesNothing)
{
    auto p = smallParams();
    Sequence sequence(p.impl());
    auto source = std::make_shared<SourceBuffer>(4, 3, 384, true);
    Picture picture(sequence, 0, 0, 0, kPictureI, source, nullptr, nullptr);
    PictureEncoder owner(sequence);
    SliceEncoder slices(owner);
    Bitstream<WriteBits> bs(4096);
    SliceEncoder::Job job;
    job.picture = &picture;
    job.bitstream = &bs;
    job.firstRow = 3;
    job.rowCount = 0;
    job.results.sumQuant = 99;
    slices.runJob(&job);
    EXPECT_EQ(bs.byteOffset(), 0u);
    EXPECT_EQ(job.results.sumQuant, 0);
    EXPECT_EQ(job.results.coefficientBits, 0);
}

} // namespace
