// Settings validation, the settings log and the header values derived from the settings.
#include "M2VTestSupport.h"

#include "M2V/Bitstream.h"
#include "M2V/Quantizer.h"
#include "M2V/Sequence.h"

#include <gtest/gtest.h>

using namespace M2V;

namespace {

std::string exceptionText(const std::function<void()>& f)
{
    try {
        f();
    } catch (const M2V::Exception& e) {
        return e.what();
    }
    return "";
}

TEST(M2VEncoderParams, SettersValidateTheirArguments)
{
    EncoderParams p;
    p.setBitRate(6000000, 4000000);
    EXPECT_EQ(p.impl().maxBitRate, 6000000);

    const std::string vbvMessage = "EncoderParams::setVBVBufferLowerBound - argument out of range";
    EXPECT_EQ(exceptionText([&] { p.setVBVBufferLowerBound(1.0); }), vbvMessage);
    EXPECT_EQ(exceptionText([&] { p.setVBVBufferLowerBound(-0.1); }), vbvMessage);
    p.setVBVBufferLowerBound(0.999);
    EXPECT_EQ(p.impl().vbvLowerBound, 0.999);
    p.setVBVBufferLowerBound(0.0);
    EXPECT_EQ(p.impl().vbvLowerBound, 0.0);

    AudioParams audio{48000, 2, 32000};
    EXPECT_EQ(exceptionText([&] { p.setAudioParams(audio); }), "EncoderParams::setAudioParams - invalid audio bit rate");
    audio.channels = 1;
    p.setAudioParams(audio);
    EXPECT_EQ(p.impl().audioChannels, 1);
    EXPECT_EQ(exceptionText([&] { p.setAudioParams({32000, 2, 128000}); }),
              "EncoderParams::setAudioParams - unsupported audio sample rate");
    EXPECT_EQ(exceptionText([&] { p.setAudioParams({48000, 6, 128000}); }),
              "EncoderParams::setAudioParams - number of audio channels must be 1 or 2");
    EXPECT_EQ(p.impl().audioBitRate, 32000) << "a rejected setting stores nothing";

    p.setMotionEstMode(0);
    EXPECT_EQ(p.impl().motionFlags, 0x700000u);
    p.setMotionEstMode(1);
    EXPECT_EQ(p.impl().motionFlags, 0x7c0000u);
    p.setRDOptMode(2);
    p.setRDOptMode(4);
    EXPECT_EQ(p.impl().rdFlags, 0x14000000u);
}

TEST(M2VEncoderParams, SettingsLogOfDefaultsAndMarkers)
{
    EncoderParams p;
    auto name = std::make_shared<const std::string>("Chapter");
    MarkerInfo markers[3];
    markers[0].frame = 30;
    markers[1].frame = 0;
    markers[2].frame = 15;
    markers[2].name = name;
    p.setMarkers(markers, 3);
    ASSERT_EQ(p.impl().markers.size(), 3u);
    EXPECT_EQ(p.impl().markers[0].frame, 0u);
    EXPECT_EQ(p.impl().markers[2].frame, 30u);
    EXPECT_TRUE(p.impl().hasNamedMarkers);

    M2VTest::CapturingClient client;
    log_settings(client, p.impl());
    const std::string expected =
        "MPEG-2 Encoder Settings (v527)"
        "\n    Stream Type:        MPEG-2 Video Elementary"
        "\n    Frame Dimensions:   720x480"
        "\n    Frame Rate:         29.970030 interlaced"
        "\n    Aspect Ratio:       4:3"
        "\n    Video Format:       Unspecified"
        "\n    GOP Pattern:        15/3 closed IBB"
        "\n    Rate Control:       FixedQuant 2/2/2"
        "\n    Motion Estimation:  +l2orig+l0mbloop+smoothing"
        "\n    Search Range:       16x16"
        "\n    RD Optimization:    none"
        "\n    Flags:              0x0"
        "\n    Visual Masking:     on"
        "\n    Intra DC Precision: 8-bit"
        "\n    Quant Scale Mode:   auto"
        "\n    Intra VLC Mode:     auto"
        "\n    Coef Scan Mode:     auto"
        "\n    Quant Matrix:       1"
        "\n    Segment Type:       last"
        "\n    I-Frame Markers:    { 0 15 30 }"
        "\n";
    EXPECT_EQ(client.log, expected);
}

TEST(M2VEncoderParams, SettingsLogOfRateModesAndAudio)
{
    EncoderParamsInternal p;
    p.setStreamType(kMPEG2Transport);
    p.setRateControlMode(kRCCCBR);
    p.setBitRate(6000000, 9000000);
    p.setCCBRConstraints(100, 200);
    p.setPulldownMode(kFrameRate23_976, 0);
    p.setProgressive(true);
    p.setVBVBufferStart(0.5);
    p.setFeatureFlags(0x10006);
    p.setMultiprocessorUsage(2);
    p.setCustomRDOptMode(0x1E000000);
    M2VTest::CapturingClient client;
    log_settings(client, p.impl());
    for (const char* piece : {"\n    Stream Type:        MPEG-2 Transport", "29.970030 progressive, pulldown from 23.976025",
                              "\n    Rate Control:       CCBR 6000000 bps, vbv_delay constraints: (100, 200)",
                              "\n    VBV Buffer Start:   0.500000", "\n    RD Optimization:    +fast+dct+quant+mode",
                              "\n    Flags:              0x10006", "\n    Visual Masking:     off",
                              "\n    Forcing 2-processor mode", "\n    Audio:              48000 Hz stereo, 128000 bps"})
        EXPECT_NE(client.log.find(piece), std::string::npos) << piece;
    EXPECT_EQ(client.log.find("VBV Lower Bound"), std::string::npos);
}

TEST(M2VEncoder, RejectsMpeg1WithoutProgressiveAfterLogging)
{
    EncoderParams p;
    p.setStreamType(kMPEG1Video);
    p.setFrameDimensions(352, 240);
    M2VTest::CapturingClient client;
    EXPECT_EQ(exceptionText([&] { Encoder e(client, p); }), "MPEG-1 requires progressive setting");
    EXPECT_NE(client.log.find("MPEG-1 Video Elementary"), std::string::npos);
}

struct LevelCase {
    int width, height;
    FrameRate rate;
    StreamType type;
    RateControlMode mode;
    long bitRate;
    int profileAndLevel, vbvSize, bitRateValue;
};

TEST(M2VSequence, LevelVbvAndBitRateFollowTheSettings)
{
    const LevelCase cases[] = {
        {720, 480, kFrameRate29_97, kMPEG2Video, kRCCBR, 8000000, 0x48, 112, 20000},
        {720, 576, kFrameRate25, kMPEG2Video, kRCFixedQuant, 5000000, 0x48, 112, 20000},
        {720, 576, kFrameRate29_97, kMPEG2Video, kRCFixedQuant, 5000000, 0x44, 597, 20000},
        {720, 576, kFrameRate29_97, kMPEG2Transport, kRCFixedQuant, 5000000, 0x46, 448, 20000},
        {1440, 1080, kFrameRate29_97, kSonyHDVElementary, kRCFixedQuant, 5000000, 0x46, 448, 20000},
        {1920, 1080, kFrameRate29_97, kMPEG2Video, kRCFixedQuant, 5000000, 0x44, 597, 20000},
        {2048, 1080, kFrameRate29_97, kMPEG2Video, kRCFixedQuant, 5000000, 0x40, 0, 20000},
        {720, 480, kFrameRate29_97, kMPEG2Video, kRCCBR, 3000000, 0x48, 112, 7500},
        {720, 480, kFrameRate29_97, kMPEG2Video, kRCCBR, 1000000, 0x48, 44, 2500},
        {1440, 1080, kFrameRate29_97, kJVCHDVElementary, kRCFixedQuant, 5000000, 0x46, 224, 20000},
    };
    for (const LevelCase& c : cases) {
        EncoderParams p;
        p.setFrameDimensions(c.width, c.height);
        p.setFrameRate(c.rate);
        p.setStreamType(c.type);
        p.setRateControlMode(c.mode);
        p.setBitRate(c.bitRate, 8000000);
        Sequence s(p.impl());
        EXPECT_EQ(s.extension.profileAndLevel, c.profileAndLevel) << c.width << "x" << c.height;
        EXPECT_EQ(s.header.vbvBufferSize, c.vbvSize) << c.width << "x" << c.height << " " << c.bitRate;
        EXPECT_EQ(s.header.bitRateValue, c.bitRateValue) << c.bitRate;
    }
}

TEST(M2VSequence, SequenceHeaderSizeFollowsTheMatrixSetting)
{
    // 1 the rising matrix (16..33), 2 the same at half its slope (16..25), both loaded in zigzag order after
    // the twelve bytes of the header; 0 the default, not loaded.
    for (int matrix : {1, 2, 0}) {
        EncoderParamsInternal p;
        p.setNonIntraQuantMatrix(matrix);
        Sequence s(p.impl());
        Bitstream<WriteBits> bs(1024);
        put_sequence_header(bs, s.header);
        EXPECT_EQ(bs.byteOffset(), matrix != 0 ? 76u : 12u) << matrix;
        bs.flush();
        EXPECT_EQ(bs.start()[0], 0);
        EXPECT_EQ(bs.start()[3], 0xB3);
        if (matrix != 0) {
            const uint8_t* loaded = bs.start() + 12;
            EXPECT_EQ(loaded[0], 16) << matrix;
            EXPECT_EQ(loaded[63], matrix == 1 ? 33 : 25) << matrix;
            const uint8_t* rising = Quantizer::alternate_non_intra_quantizer_matrix;
            for (int i = 0; i < 64; ++i)
                if (matrix == 2)
                    EXPECT_EQ(Quantizer::gentle_non_intra_quantizer_matrix[i], (16 + rising[i] + 1) / 2) << i;
        }
    }
}

TEST(M2VSequence, PulldownModes)
{
    struct Case {
        FrameRate rate, source;
        int mode, progressiveSequence;
    } cases[] = {{kFrameRate29_97, kFrameRate23_976, 1, 0}, {kFrameRate59_94, kFrameRate23_976, 2, 1},
                 {kFrameRate60, kFrameRate30, 3, 1}, {kFrameRate25, kFrameRate23_976, 0, 1}};
    for (const Case& c : cases) {
        EncoderParams p;
        p.setFrameRate(c.rate);
        p.setPulldownMode(c.source, 0);
        p.setProgressive(true);
        Sequence s(p.impl());
        EXPECT_EQ(s.pulldownMode, c.mode);
        EXPECT_EQ(s.extension.progressiveSequence, c.progressiveSequence);
    }
}

TEST(M2VGopTimeCode, AdvanceCarriesHalfFramesAndDropsFrameNumbers)
{
    GopTimeCode drop{30, true, 0, 0, 59, 28, 0};
    drop.advance(30);
    EXPECT_EQ(drop.minutes, 1);
    EXPECT_EQ(drop.seconds, 0);
    EXPECT_EQ(drop.pictures, 15);

    GopTimeCode pal{25, false, 0, 0, 59, 20, 0};
    pal.advance(30);
    EXPECT_EQ(pal.minutes, 1);
    EXPECT_EQ(pal.seconds, 0);
    EXPECT_EQ(pal.pictures, 10);

    GopTimeCode odd{30, false, 0, 0, 0, 0, 0};
    odd.advance(3);
    EXPECT_EQ(odd.pictures, 1);
    odd.advance(3);
    EXPECT_EQ(odd.pictures, 3);
    EXPECT_EQ(odd.halfFrame, 0);

    GopTimeCode tc{30, true, 1, 2, 3, 4, 0};
    EXPECT_EQ(tc.to_mpeg_25bit_format(), (1u << 24) | (1u << 19) | (2u << 13) | (1u << 12) | (3u << 6) | 4u);
}

} // namespace
