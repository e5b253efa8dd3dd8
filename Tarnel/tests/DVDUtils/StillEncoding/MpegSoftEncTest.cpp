// The I-frame still encoder: the stream's layout and header values as ffprobe and our own reading see
// them, the quantiser codes, the escape clamp, and the picture ffmpeg decodes from it.
#include "../../M2V/M2VTestSupport.h"
#include "StillTestSupport.h"
#include "DVDUtils/RLEncoder/RLEncoders.h"
#include "DVDUtils/StillEncoding/MpegSoftEnc.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

struct Planes {
    Planes(uint32_t w, uint32_t h, uint8_t value = 128)
        : width(w), height(h), y(size_t(w) * h, value), cb(size_t(w / 2) * (h / 2), 128), cr(cb)
    {
    }
    uint32_t width, height;
    std::vector<uint8_t> y, cb, cr;
};

// Encodes into a file of the directory and returns its bytes; bitCounts receives the writer's count.
std::vector<uint8_t> encode(const M2VTest::TempDir& dir, const Planes& p, int scale, uint64_t* bitCounts = nullptr,
                            uint32_t displayWidth = 0)
{
    const auto path = dir.path / "still.m2v";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return {};
    MPEG_SOFT_ENC_PARAM_STRUCT params;
    params.width = p.width;
    params.height = p.height;
    params.displayWidth = displayWidth ? displayWidth : p.width;
    params.displayHeight = p.height;
    params.outputFile = file;
    params.y = p.y.data();
    params.cb = p.cb.data();
    params.cr = p.cr.data();
    CMpegSoftEnc encoder(scale);
    encoder.SetEncParams(&params);
    const bool ok = encoder.I_FrameOnlyEncode();
    if (bitCounts)
        *bitCounts = encoder.Writer().BitCounts();
    std::fclose(file);
    return ok ? M2VTest::readFile(path) : std::vector<uint8_t>{};
}

// Offsets of the start codes with the given last byte.
std::vector<size_t> startCodes(const std::vector<uint8_t>& s, int low, int high)
{
    std::vector<size_t> at;
    for (size_t i = 0; i + 3 < s.size(); ++i)
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1 && s[i + 3] >= low && s[i + 3] <= high)
            at.push_back(i);
    return at;
}

} // namespace

TEST(MpegSoftEnc, FlatGreyGivesThirtySlicesOfFortyFiveEmptyMacroblocks)
{
    M2VTest::TempDir dir;
    uint64_t bits = 0;
    const auto stream = encode(dir, Planes(720, 480), 8, &bits);
    ASSERT_FALSE(stream.empty());
    EXPECT_EQ(bits % 8, 0u);
    EXPECT_EQ(bits, stream.size() * 8);
    const auto slices = startCodes(stream, 0x01, 0xAF);
    ASSERT_EQ(slices.size(), 30u);
    // Every block codes a zero DC difference (the first of a slice against 512) and ends at once:
    // 1 + 1 + 4 × (3 + 2) + 2 × (2 + 2) = 30 bits a macroblock, after a 38-bit slice header.
    const size_t sliceBytes = (32 + 6 + 45 * 30 + 7) / 8;
    for (size_t i = 0; i < slices.size(); ++i) {
        EXPECT_EQ(stream[slices[i] + 3], 0x01 + i);
        const size_t end = i + 1 < slices.size() ? slices[i + 1] : stream.size() - 4;
        EXPECT_EQ(end - slices[i], sliceBytes) << "slice " << i;
    }
    EXPECT_EQ(std::vector<uint8_t>(stream.end() - 4, stream.end()), (std::vector<uint8_t>{0, 0, 1, 0xB7}));
}

TEST(MpegSoftEnc, HeaderValues)
{
    M2VTest::TempDir dir;
    const auto stream = encode(dir, Planes(720, 480), 0, nullptr, 540);
    ASSERT_GT(stream.size(), 200u);
    ASSERT_EQ(startCodes(stream, 0xB3, 0xB3).front(), 0u);
    RLBitReader seq(stream.data() + 4, uint32_t(stream.size() - 4));
    EXPECT_EQ(seq.getBits(12), 720u);
    EXPECT_EQ(seq.getBits(12), 480u);
    EXPECT_EQ(seq.getBits(4), 2u); // 4:3
    EXPECT_EQ(seq.getBits(4), 4u); // 29.97
    EXPECT_EQ(seq.getBits(18), 20000u);
    EXPECT_EQ(seq.getBits(1), 1u);
    EXPECT_EQ(seq.getBits(10), 112u);
    EXPECT_EQ(seq.getBits(1), 0u);
    for (int matrix = 0; matrix < 2; ++matrix) {
        EXPECT_EQ(seq.getBits(1), 1u);
        EXPECT_EQ(seq.getBits(8), 8u);
        for (int i = 1; i < 64; ++i)
            ASSERT_EQ(seq.getBits(8), 4u) << matrix << " " << i;
    }
    const auto extensions = startCodes(stream, 0xB5, 0xB5);
    ASSERT_EQ(extensions.size(), 3u);
    RLBitReader ext(stream.data() + extensions[0] + 4, 8);
    EXPECT_EQ(ext.getBits(4), 1u);
    EXPECT_EQ(ext.getBits(8), 0x48u);
    RLBitReader display(stream.data() + extensions[1] + 4, 8);
    EXPECT_EQ(display.getBits(4), 2u);
    EXPECT_EQ(display.getBits(3), 2u);
    EXPECT_EQ(display.getBits(1), 1u);
    EXPECT_EQ(display.getBits(24), 0x050505u);
    EXPECT_EQ(display.getBits(14), 540u);
    EXPECT_EQ(display.getBits(1), 1u);
    EXPECT_EQ(display.getBits(14), 480u);
    RLBitReader picture(stream.data() + startCodes(stream, 0x00, 0x00).front() + 4, 4);
    EXPECT_EQ(picture.getBits(10), 0u);
    EXPECT_EQ(picture.getBits(3), 1u);
    EXPECT_EQ(picture.getBits(16), 0xFFFFu);
    // Quantiser 0 is coded as scale 16: code 8.
    EXPECT_EQ(stream[startCodes(stream, 0x01, 0x01).front() + 4] >> 3, 8);
}

TEST(MpegSoftEnc, QuantiserScaleCodes)
{
    struct Case {
        int asked, scale, code;
    };
    const Case cases[] = {{0, 16, 8}, {32, 16, 8}, {-3, 16, 8}, {8, 8, 4}, {30, 30, 15}, {31, 30, 15}, {9, 8, 4}, {1, 2, 1}};
    for (const Case& c : cases) {
        CMpegSoftEnc encoder(c.asked);
        EXPECT_EQ(encoder.QuantScale(), c.scale) << c.asked;
        EXPECT_EQ(encoder.QuantScaleCode(), c.code) << c.asked;
    }
}

TEST(MpegSoftEnc, LevelsBeyondTheRangeAreClampedAndEscaped)
{
    CMpegSoftEnc encoder(2);
    CMpegSoftEnc::CoefficientBlock block{};
    block[0] = 1024;
    block[1] = 32767;
    block[8] = -32768;
    block[2] = 40; // 16 × 40 / (4 × 2) = 80
    encoder.Quant_Intra(block, 0);
    const auto& levels = encoder.QuantQueue(0).back();
    EXPECT_EQ(levels[0], 512);
    EXPECT_EQ(levels[1], 2047);
    EXPECT_EQ(levels[8], -2047);
    EXPECT_EQ(levels[2], 80);

    // The clamped levels coded as a block: the DC equal to its predictor (100), 2047 and -2047 by the
    // escape (000001, run 000000, 12 bits), run 1 level -1 (011 and the sign), the end of block (10).
    CMpegSoftEnc::LevelBlock coded{};
    coded[0] = 512;
    coded[1] = 2047;  // scan position 1
    coded[8] = -2047; // scan position 2
    coded[9] = -1;    // scan position 4
    const uint64_t nonZero = uint64_t(1) << 63 | uint64_t(1) << 62 | uint64_t(1) << 61 | uint64_t(1) << 59;
    M2VTest::TempDir dir;
    const auto path = dir.path / "bits";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(file);
    CMpegSyntaxWriter& writer = encoder.Writer();
    writer.AttachOutputFile(file);
    writer.InitWriteBits();
    encoder.PutIntraBlock(512, coded, nonZero, 0);
    writer.AlignBits();
    std::fclose(file);
    EXPECT_EQ(M2VTest::readFile(path), (std::vector<uint8_t>{0x80, 0x80, 0xFF, 0xE0, 0x81, 0x00, 0x2F, 0x00}));
    EXPECT_EQ(writer.BitCounts(), 64u);
}

TEST(MpegSoftEnc, FfmpegDecodesThePicture)
{
    if (!M2VTest::haveFFmpeg())
        GTEST_SKIP() << "ffmpeg missing";
    M2VTest::TempDir dir;
    const auto frames = M2VTest::makeFrames(dir, "testsrc2=size=720x480", 720, 480, 1);
    ASSERT_EQ(frames.size(), 1u);
    Planes p(720, 480);
    std::copy_n(frames[0].begin(), p.y.size(), p.y.begin());
    std::copy_n(frames[0].begin() + std::ptrdiff_t(p.y.size()), p.cb.size(), p.cb.begin());
    std::copy_n(frames[0].begin() + std::ptrdiff_t(p.y.size() + p.cb.size()), p.cr.size(), p.cr.begin());
    const auto stream = encode(dir, p, 8);
    ASSERT_FALSE(stream.empty());

    EXPECT_EQ(StillTest::probe((dir.path / "still.m2v").string()), "mpeg2video,720,480,4:3,1");
    const auto trace = M2VTest::runCapture("ffmpeg -v trace -i '" + (dir.path / "still.m2v").string() +
                                           "' -c copy -bsf:v trace_headers -f null - 2>&1");
    EXPECT_NE(trace.find("intra_quantiser_matrix[0]"), std::string::npos);
    EXPECT_NE(trace.find("non_intra_quantiser_matrix[63]"), std::string::npos);

    std::string errors;
    const auto decoded = M2VTest::decode(dir, stream, 720, 480, "-f mpegvideo", &errors);
    EXPECT_EQ(errors, "");
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_GT(M2VTest::psnr(decoded[0], frames[0]), 34.0);
}
