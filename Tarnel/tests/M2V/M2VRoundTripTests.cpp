// Streams decoded by ffmpeg must equal the encoder's own reference pictures bit for bit, for every picture
// type and structure, or prediction drifts over a GOP.
#include "M2VTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace M2VTest;

namespace {

struct RoundTripCase {
    const char* name;
    bool progressive;
    int gopLength, spacing;
    M2V::GopType gopType;
    int quant;
    bool mpeg1;
    int threads;
    int nonLinear; // quantiser scale mode
    int scan;      // coefficient scan mode
    int intraVlc;
    int dcPrecision;
    unsigned rdFlags = 0; // rate-distortion flags of the mode decision
    unsigned featureFlags = 0;
};

class M2VRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(M2VRoundTrip, ReferencePicturesEqualFFmpegDecode)
{
    if (!haveFFmpeg())
        GTEST_SKIP() << "ffmpeg not installed";
    const RoundTripCase& tc = GetParam();
    const int width = 352, height = 240, count = 20;
    TempDir dir;
    const auto frames = makeFrames(dir, "testsrc2=size=352x240:rate=30000/1001", width, height, count);
    ASSERT_EQ(int(frames.size()), count);

    M2V::EncoderParamsInternal params;
    params.setFrameDimensions(width, height);
    params.setStreamType(tc.mpeg1 ? M2V::kMPEG1Video : M2V::kMPEG2Video);
    params.setProgressive(tc.progressive);
    params.setGopPattern(tc.gopLength, tc.spacing, tc.gopType);
    params.setConstantQuant(tc.quant, tc.quant, tc.quant);
    params.setMultiprocessorUsage(tc.threads);
    params.setQuantScaleMode(M2V::QuantScaleMode(tc.nonLinear));
    params.setCoefficientScanMode(M2V::CoefScanMode(tc.scan));
    params.setIntraVLCMode(tc.intraVlc);
    params.setIntraDCPrecision(tc.dcPrecision);
    params.setCustomRDOptMode(tc.rdFlags);
    params.setFeatureFlags(tc.featureFlags);
    CapturingClient client;
    encodeFrames(client, params, frames, count);
    ASSERT_FALSE(client.stream.empty());

    for (const char* idct : {"-idct simple", ""}) {
        std::string errors;
        const auto decoded = decode(dir, client.stream, width, height, idct, &errors);
        ASSERT_EQ(int(decoded.size()), count) << errors;
        EXPECT_EQ(errors, "") << "decoder complained";
        int compared = 0;
        for (const auto& [display, recon] : client.reconstructions) {
            ASSERT_LT(display, decoded.size());
            EXPECT_TRUE(recon == decoded[display]) << tc.name << " " << idct << ": picture " << display << " differs (PSNR "
                                                   << psnr(recon, decoded[display]) << ")";
            ++compared;
        }
        EXPECT_GT(compared, 0);
        // Every picture, B pictures included, is close to its source.
        for (int i = 0; i < count; ++i)
            EXPECT_GT(psnr(frames[size_t(i)], decoded[size_t(i)]), tc.quant <= 8 ? 30.0 : 24.0) << "frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Structures, M2VRoundTrip,
    ::testing::Values(RoundTripCase{"progressive_IBBP", true, 15, 3, M2V::kGopClosedIBB, 4, false, 1, 0, 0, 0, 0},
                      RoundTripCase{"interlaced_open", false, 12, 3, M2V::kGopOpen, 6, false, 4, 0, 2, 0, 0},
                      RoundTripCase{"intra_only_fine", true, 1, 1, M2V::kGopClosedIBB, 2, false, 2, 0, 0, 1, 2},
                      RoundTripCase{"IP_nonlinear_alt", false, 9, 1, M2V::kGopClosedBBI, 10, false, 3, 1, 1, 1, 1},
                      RoundTripCase{"coarse_quant", true, 15, 3, M2V::kGopOpen, 62, false, 8, 0, 0, 0, 3},
                      RoundTripCase{"mpeg1", true, 15, 3, M2V::kGopClosedIBB, 6, true, 2, 0, 0, 0, 0},
                      // Rate-distortion decisions: every candidate mode, both DCT types, neighbouring quantisers
                      // (on the non-linear scale too), with and without B pictures.
                      RoundTripCase{"rd_interlaced_all", false, 12, 3, M2V::kGopOpen, 6, false, 4, 0, 2, 0, 0,
                                    0x1c000000},
                      RoundTripCase{"rd_IP_nonlinear", false, 9, 1, M2V::kGopClosedBBI, 10, false, 3, 1, 1, 1, 1,
                                    0x18000000},
                      RoundTripCase{"rd_progressive_mode1", true, 15, 3, M2V::kGopClosedIBB, 4, false, 2, 0, 0, 0, 0,
                                    0x12000000},
                      RoundTripCase{"rd_mpeg1_quant", true, 15, 3, M2V::kGopClosedIBB, 8, true, 1, 0, 0, 0, 0,
                                    0x18000000},
                      RoundTripCase{"IP_plain_intra_in_P", false, 9, 1, M2V::kGopClosedIBB, 6, false, 2, 0, 0, 1, 0,
                                    0x18000000, M2V::kFeaturePlainIntraInP}),
    [](const auto& info) { return std::string(info.param.name); });

// The plain quantiser for the intra macroblocks of P pictures: a cut after the fifth frame makes the P picture
// there mostly intra. The I picture comes out the same bytes with and without it, the P pictures not, and the
// stream decodes to the encoder's own pictures.
TEST(M2VRoundTripPlainIntra, OnlyPPicturesChange)
{
    if (!haveFFmpeg())
        GTEST_SKIP() << "ffmpeg not installed";
    const int width = 352, height = 240, count = 10;
    TempDir dir;
    auto frames = makeFrames(dir, "testsrc2=size=352x240:rate=30000/1001", width, height, count / 2);
    const auto cut = makeFrames(dir, "mandelbrot=size=352x240:rate=30000/1001,noise=alls=10:allf=t", width, height,
                                count / 2);
    ASSERT_EQ(int(frames.size() + cut.size()), count);
    frames.insert(frames.end(), cut.begin(), cut.end());
    auto code = [&](unsigned featureFlags, CapturingClient& client) {
        M2V::EncoderParamsInternal params;
        params.setFrameDimensions(width, height);
        params.setProgressive(true);
        params.setGopPattern(count, 1, M2V::kGopClosedIBB);
        params.setConstantQuant(6, 6, 6);
        params.setFeatureFlags(featureFlags);
        encodeFrames(client, params, frames, count);
    };
    CapturingClient searched, plain;
    code(0, searched);
    code(M2V::kFeaturePlainIntraInP, plain);
    const ParsedStream a = parse(searched.stream), b = parse(plain.stream);
    ASSERT_EQ(a.pictures.size(), size_t(count));
    ASSERT_EQ(b.pictures.size(), size_t(count));
    auto bytes = [](const CapturingClient& c, const StreamPicture& p) {
        return std::vector<uint8_t>(c.stream.begin() + long(p.pictureCode), c.stream.begin() + long(p.chunkEnd));
    };
    EXPECT_TRUE(bytes(searched, a.pictures[0]) == bytes(plain, b.pictures[0])) << "the I picture changed";
    EXPECT_FALSE(bytes(searched, a.pictures[count / 2]) == bytes(plain, b.pictures[count / 2]))
        << "the P picture after the cut kept its levels";
    std::string errors;
    const auto decoded = decode(dir, plain.stream, width, height, "", &errors);
    ASSERT_EQ(int(decoded.size()), count) << errors;
    EXPECT_EQ(errors, "");
    for (const auto& [display, recon] : plain.reconstructions)
        EXPECT_TRUE(recon == decoded[display]) << "picture " << display;
    for (int i = 0; i < count; ++i)
        EXPECT_GT(psnr(frames[size_t(i)], decoded[size_t(i)]), 30.0) << "frame " << i;
}

} // namespace

namespace {

// 23.976 frames carried in a 29.97 stream by 3:2 pulldown: repeat_first_field and top_field_first cycle.
TEST(M2VRoundTripPulldown, ThreeTwoPulldownDecodesExactly)
{
    if (!haveFFmpeg())
        GTEST_SKIP() << "ffmpeg not installed";
    const int width = 352, height = 240, count = 12;
    TempDir dir;
    const auto frames = makeFrames(dir, "testsrc2=size=352x240:rate=24000/1001", width, height, count);
    ASSERT_EQ(int(frames.size()), count);
    M2V::EncoderParamsInternal params;
    params.setFrameDimensions(width, height);
    params.setProgressive(true);
    params.setFrameRate(M2V::kFrameRate29_97);
    params.setPulldownMode(M2V::kFrameRate23_976, 0);
    params.setConstantQuant(6, 6, 6);
    CapturingClient client;
    encodeFrames(client, params, frames, count);
    std::string errors;
    const auto decoded = decode(dir, client.stream, width, height, "", &errors);
    ASSERT_EQ(int(decoded.size()), count);
    EXPECT_EQ(errors, "");
    for (const auto& [display, recon] : client.reconstructions)
        EXPECT_TRUE(recon == decoded[display]) << "picture " << display;
    // 12 frames of 3:2 pulldown display 30 fields, so the running time code ends 15 frames on.
    ASSERT_FALSE(client.gops.empty());
    EXPECT_EQ(client.gops.back().timeCode & 63, 15u);
    const auto file = dir.path / "pulldown.m2v";
    {
        std::ofstream f(file, std::ios::binary);
        f.write(reinterpret_cast<const char*>(client.stream.data()), long(client.stream.size()));
    }
    const std::string flags = runCapture("ffprobe -v error -show_entries frame=repeat_pict,top_field_first -of csv=p=0 '" +
                                         file.string() + "' | tr -d ' ,\\n'");
    // Per frame in display order: top_field_first, repeat_pict.
    EXPECT_EQ(flags, "110001101100011011000110") << flags;
}

} // namespace
