// The audio input over fake assets: payload sizes per format, the LPCM private headers, the first
// frames' checks, the VOBU scan's byte budget, and a secondary angle reader that replays the main
// reader's audio VOBU by VOBU.
#include "HDDVDMuxer/DVDAudioInput.h"
#include "HDDVDMuxer/HDMuxerDefs.h"
#include "HDMuxTestSupport.h"
#include "Runtime/Log.h"
#include "../Muxer/MuxerFakeAssets.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using HDMuxTest::AssertionCount;
using HDMuxTest::thrownCode;
using MuxerTest::FakeAudioAsset;

constexpr uint64_t kInterval = 100; // ticks between frames unless a test says otherwise

std::shared_ptr<FakeAudioAsset> audioInputAsset(int32_t type, uint32_t frames, uint32_t frameSize, uint64_t interval,
                                                const std::function<void(_AudioAttributes&)>& change = {})
{
    auto asset = std::make_shared<FakeAudioAsset>(type);
    asset->setName(QStringLiteral("tone-%1.aud").arg(type));
    asset->addFrames(frames, frameSize, interval);
    asset->bytes.resize(size_t(frames) * frameSize);
    for (size_t i = 0; i < asset->bytes.size(); ++i)
        asset->bytes[i] = uint8_t(i * 31 + i / 251);
    _AudioAttributes a;
    asset->getAudioAttributes(&a);
    a.bitsPerSample = 16;
    a.channels = 2;
    a.durationPerFrame = interval;
    if (change)
        change(a);
    asset->getAudioSpec()->setAttributes(a);
    return asset;
}

using HDMuxTest::LogCapture;

TEST(HDMuxAudioInputTest, SubStreamIDsAndHeaderSizesByFormat)
{
    struct Case {
        int32_t type;
        uint16_t before; // audio inputs attached before
        bool hd;
        uint8_t id;
        uint16_t header, limit;
    };
    const Case cases[] = {
        {CDVDAudioInput::kAC3, 0, false, 0x80, 4, 2016},  {CDVDAudioInput::kAC3, 1, false, 0x81, 4, 2016},
        {CDVDAudioInput::kPCM, 0, false, 0xA0, 7, 2013},  {CDVDAudioInput::kPCM, 2, true, 0xA2, 9, 2011},
        {CDVDAudioInput::kMPEG, 0, false, 0xC0, 0, 2020}, {CDVDAudioInput::kDTS, 0, true, 0x88, 4, 2016},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CDVDAudioInput input(audioInputAsset(c.type, 4, 1000, kInterval));
        input.RenewReaderMembership(2);
        input.InitAttributes(c.before, c.hd);
        EXPECT_EQ(input.GetPacketSubStreamID(), c.id);
        EXPECT_EQ(input.GetPrivHeaderSize(), c.header);
        EXPECT_EQ(input.GetPacketPayloadLimit(), c.limit);
        for (uint32_t r = 0; r < 2; ++r)
            EXPECT_EQ(input.GetReader(r)->StdBuf().GetMaxBufSize(), c.hd ? 32768u : 4096u);
    }
}

TEST(HDMuxAudioInputTest, PayloadSizeOfTheNextPacket)
{
    struct Case {
        const char* name;
        int32_t type;
        uint32_t frameSize, framesInVOBU;
        uint64_t bits;
        bool pesExtension;
        uint16_t payload, unfilled;
    };
    const Case cases[] = {
        // 2016 - 3 for the PES extension, rounded down to whole 16-bit samples.
        {"AC-3, PES extension, 3000 left", CDVDAudioInput::kAC3, 1500, 2, 16, true, 2012, 1},
        {"AC-3, 3000 left", CDVDAudioInput::kAC3, 1500, 2, 16, false, 2016, 0},
        {"PCM 16-bit, 100 left", CDVDAudioInput::kPCM, 100, 1, 16, false, 100, 1911},
        {"PCM 24-bit, 101 left", CDVDAudioInput::kPCM, 101, 1, 24, false, 99, 1912},
        // Whole 1006-byte frames per packet.
        {"DTS, 3 frames left", CDVDAudioInput::kDTS, 1006, 3, 16, false, 2012, 4},
        {"MPEG audio, 2304 left", CDVDAudioInput::kMPEG, 1152, 2, 16, false, 2020, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDVDAudioInput input(audioInputAsset(c.type, 8, c.frameSize, kInterval,
                                        [&](_AudioAttributes& a) { a.bitsPerSample = c.bits; }));
        input.InitAttributes(0, true);
        input.CalculateMuxInitVariables();
        if (!c.pesExtension)
            input.SetPESExtensionStartAUID(99);
        CFrameSCRPair pair(0, double(c.framesInVOBU * kInterval));
        ASSERT_EQ(input.ScanFramesForVOBU(&pair, false, false), 0);
        EXPECT_EQ(input.GetSizeRemainedInVOBUInBytes(), c.frameSize * c.framesInVOBU);
        uint16_t unfilled = 0;
        EXPECT_EQ(input.GetNextPayloadSize(unfilled), c.payload);
        EXPECT_EQ(unfilled, c.unfilled);
    }
}

TEST(HDMuxAudioInputTest, APacketWithoutAPTSHasFiveBytesMoreRoom)
{
    CDVDAudioInput input(audioInputAsset(CDVDAudioInput::kAC3, 4, 3000, kInterval));
    input.InitAttributes(0, false);
    input.SetPESExtensionStartAUID(99);
    input.GetReaderInfoObj()->StdBuf().SetMaxBufSize(1 << 20);
    CFrameSCRPair pair(0, double(kInterval));
    ASSERT_EQ(input.ScanFramesForVOBU(&pair, false, false), 0);
    std::vector<uint8_t> out(2016);
    uint32_t got = 0;
    ASSERT_EQ(input.Read(out.data(), 16, got), 0);
    // The frame has started and is the last of the VOBU: no frame starts in the next packet.
    EXPECT_FALSE(input.IsPTSRequired());
    uint16_t unfilled = 0;
    EXPECT_EQ(input.GetNextPayloadSize(unfilled), 2016);
    EXPECT_EQ(unfilled, 5);
}

TEST(HDMuxAudioInputTest, LPCMFrameNumbersRunZeroToNineteen)
{
    CDVDAudioInput input(audioInputAsset(CDVDAudioInput::kPCM, 22, 2000, kInterval));
    input.InitAttributes(0, false);
    input.GetReaderInfoObj()->StdBuf().SetMaxBufSize(1 << 20);
    CFrameSCRPair pair(0, double(22 * kInterval));
    ASSERT_EQ(input.ScanFramesForVOBU(&pair, false, false), EOF_ERR); // the last frame was read
    std::vector<uint8_t> out(2000);
    for (uint32_t i = 0; i < 22; ++i) {
        uint16_t unfilled = 0;
        const uint16_t payload = input.GetNextPayloadSize(unfilled);
        ASSERT_EQ(payload, 2000);
        PES_PRIVATE_PCM_DATA header;
        ASSERT_EQ(input.FillupPCMParameters(payload, &header), 0);
        EXPECT_EQ(header.bytes[0], 0xA0);
        EXPECT_EQ(header.bytes[1], 1);
        EXPECT_EQ(header.bytes[2] << 8 | header.bytes[3], 4); // the frame starts at the first byte
        EXPECT_EQ(header.bytes[4], i % 20) << i;
        EXPECT_EQ(header.bytes[5], 0x01); // 16 bits, 48 kHz, 2 channels
        EXPECT_EQ(header.bytes[6], 0x80);
        uint32_t got = 0;
        input.Read(out.data(), payload, got);
        ASSERT_EQ(got, payload);
    }

    // A packet in which no frame starts carries 31 and leaves the count alone.
    CDVDAudioInput halves(audioInputAsset(CDVDAudioInput::kPCM, 2, 4000, kInterval));
    halves.InitAttributes(0, false);
    halves.GetReaderInfoObj()->StdBuf().SetMaxBufSize(1 << 20);
    CFrameSCRPair both(0, double(2 * kInterval));
    halves.ScanFramesForVOBU(&both, false, false);
    const uint8_t expected[4][3] = {{0, 1, 4}, {31, 0, 0}, {1, 1, 4}, {31, 0, 0}}; // number, headers, pointer
    for (const auto& e : expected) {
        PES_PRIVATE_PCM_DATA header;
        ASSERT_EQ(halves.FillupPCMParameters(2000, &header), 0);
        EXPECT_EQ(header.bytes[4], e[0]);
        EXPECT_EQ(header.bytes[1], e[1]);
        EXPECT_EQ(header.bytes[2] << 8 | header.bytes[3], e[2]);
        uint32_t got = 0;
        halves.Read(out.data(), 2000, got);
        ASSERT_EQ(got, 2000u);
    }
    EXPECT_EQ(halves.FillupPCMParameters(2000, nullptr), INVALID_PARAMETER_ERR);
}

TEST(HDMuxAudioInputTest, PCMHeaderFieldsOfBothForms)
{
    auto asset = audioInputAsset(CDVDAudioInput::kPCM, 2, 2880, kInterval, [](_AudioAttributes& a) {
        a.sampleRate = 96000;
        a.bitsPerSample = 24;
        a.channels = 6;
    });
    CDVDAudioInput sd(asset);
    sd.InitAttributes(0, false);
    CFrameSCRPair pair(0, double(kInterval));
    sd.ScanFramesForVOBU(&pair, false, false);
    PES_PRIVATE_PCM_DATA header;
    ASSERT_EQ(sd.FillupPCMParameters(2010, &header), 0);
    EXPECT_EQ(header.bytes[5], 0x95);

    CDVDAudioInput hd(asset);
    hd.InitAttributes(0, true);
    hd.ScanFramesForVOBU(&pair, false, false);
    HD_PES_PRIVATE_PCM_DATA hdHeader;
    ASSERT_EQ(hd.FillupHDPCMParameters(2010, &hdHeader), 0);
    const uint16_t word = uint16_t(hdHeader.bytes[4] << 8 | hdHeader.bytes[5]);
    EXPECT_EQ((word >> 7) & 3, 2);
    EXPECT_EQ((word >> 4) & 3, 1);
    EXPECT_EQ(word & 0x0F, 5);
    EXPECT_EQ((word >> 9) & 0x1F, 0); // the first frame
    EXPECT_EQ(hdHeader.bytes[6], 0x80);
    EXPECT_EQ(hdHeader.bytes[7], 0x10);
    EXPECT_EQ(hdHeader.bytes[8], 0x01);
    // The pointer counts the 5 header bytes behind it.
    EXPECT_EQ(hdHeader.bytes[2] << 8 | hdHeader.bytes[3], 6);
}

TEST(HDMuxAudioInputTest, HDPCMFramesGoOutAsTwoHalves)
{
    constexpr uint64_t kFrame = 45000;
    CDVDAudioInput input(audioInputAsset(CDVDAudioInput::kPCM, 4, 1000, kFrame));
    input.InitAttributes(0, true);
    input.SetPESExtensionStartAUID(99);
    CFrameSCRPair pair(0, double(3 * kFrame));
    ASSERT_EQ(input.ScanFramesForVOBU(&pair, false, false), 0);
    EXPECT_EQ(input.GetPacketPTS(), 0.0);
    EXPECT_EQ(input.GetFirstAUPointer(2000), 1u);
    input.AddPrivDataToAUDesc(9);

    std::vector<uint8_t> out(2000);
    uint32_t got = 0;
    ASSERT_EQ(input.Read(out.data(), 300, got), 0);
    // 700 left: the second half starts after 200 bytes.
    EXPECT_TRUE(input.IsPTSRequired());
    EXPECT_EQ(input.GetPacketPTS(), 22500.0);
    EXPECT_EQ(input.GetCurrFramePTS(), 0.0);
    EXPECT_EQ(input.GetFirstAUPointer(2000), 201u);
    // The second half of frame 0, both halves of frame 1, the first of frame 2.
    EXPECT_EQ(input.GetNumFrameHeadersInPacket(2000), 4u);

    ASSERT_EQ(input.Read(out.data(), 300, got), 0);
    // 400 left, all of the second half: the next frame starts in the next packet.
    EXPECT_EQ(input.GetPacketPTS(), double(kFrame));
    EXPECT_EQ(input.GetCurrFramePTS(), 22500.0);
    EXPECT_EQ(input.GetFirstAUPointer(2000), 401u);

    ASSERT_EQ(input.Read(out.data(), 400, got), 0);
    // The completed frame leaves the decoder buffer in two halves, its header with the first.
    const auto& units = input.GetReaderInfoObj()->StdBuf().FrameOrderMap();
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units.at(0.0), 509u);
    EXPECT_EQ(units.at(22500.0), 500u);
}

// Naming the asset in the log is checked over a real asset (HDMuxAudioFixtureTest).
TEST(HDMuxAudioInputTest, UnusableAudioIsRefused)
{
    {
        auto asset = audioInputAsset(CDVDAudioInput::kPCM, 2, 1764, kInterval, [](_AudioAttributes& a) { a.sampleRate = 44100; });
        asset->setName(QStringLiteral("cd-rip.wav"));
        CDVDAudioInput input(asset);
        input.InitAttributes(0, false);
        LogCapture log;
        PES_PRIVATE_PCM_DATA header;
        EXPECT_EQ(thrownCode([&] { input.FillupPCMParameters(1764, &header); }), MEDIA_INVALID_SAMPRATE);
        EXPECT_TRUE(log.lines.contains(QStringLiteral("44100")));
        HD_PES_PRIVATE_PCM_DATA hdHeader;
        EXPECT_EQ(thrownCode([&] { input.FillupHDPCMParameters(1764, &hdHeader); }), MEDIA_INVALID_SAMPRATE);
    }
    {
        auto asset = audioInputAsset(CDVDAudioInput::kPCM, 2, 1000, kInterval, [](_AudioAttributes& a) { a.channels = 0; });
        CDVDAudioInput input(asset);
        input.InitAttributes(0, false);
        PES_PRIVATE_PCM_DATA header;
        EXPECT_EQ(thrownCode([&] { input.FillupPCMParameters(1000, &header); }), MEDIA_INVALID_NUM_CHANNEL);
    }
    {
        // Two first frames with the same PTS.
        auto asset = audioInputAsset(CDVDAudioInput::kAC3, 4, 1536, 0);
        asset->setName(QStringLiteral("stuck.ac3"));
        CDVDAudioInput input(asset);
        input.InitAttributes(0, false);
        LogCapture log;
        AssertionCount asserts;
        EXPECT_EQ(thrownCode([&] { input.CalculateMuxInitVariables(); }), MUXER_INTERNAL_ERROR);
        EXPECT_EQ(asserts.count, 1);
    }
    {
        // No frame at all.
        auto asset = audioInputAsset(CDVDAudioInput::kAC3, 0, 1536, kInterval);
        CDVDAudioInput input(asset);
        input.InitAttributes(0, false);
        EXPECT_EQ(thrownCode([&] { input.CalculateMuxInitVariables(); }), MUXER_INTERNAL_ERROR);
        CFrameSCRPair pair(0, 1000);
        EXPECT_EQ(input.ScanFramesForVOBU(&pair, false, false), EOF_ERR);
    }
}

TEST(HDMuxAudioInputTest, ADeadlineAndTheFirstFrameDeliveryTime)
{
    CDVDAudioInput input(audioInputAsset(CDVDAudioInput::kAC3, 4, 1536, 2880000));
    input.InitAttributes(0, false);
    input.SetMuxRateBytes(1260000);
    EXPECT_EQ(input.CalculateMuxInitVariables(), 0);
    EXPECT_DOUBLE_EQ(input.GetReaderInfoObj()->GetNextPacketTime(), (1536.0 + 4113) * 27000000.0 / 1260000);
    EXPECT_EQ(input.GetFramePTSInterval(), 2880000u);
    EXPECT_EQ(input.CalculateDeadline(), kHDMuxNoTime);
    EXPECT_EQ(input.UpdateNextPacketCycle(1000, 0), NO_AUDESC_ACCESSIBLE_ERR);
    input.SetInitialDelays(9009000, 0);
    CFrameSCRPair pair(0, 2880000.0 * 2);
    ASSERT_EQ(input.ScanFramesForVOBU(&pair, false, false), 0);
    EXPECT_EQ(input.UpdateNextPacketCycle(1000, 0), 0);
    const double offset = (1000.0 + 1536 + 17 + 2048) * 27000000.0 / 1260000;
    EXPECT_DOUBLE_EQ(input.CalculateDeadline(), 9009000.0 - offset);
}

TEST(HDMuxAudioInputTest, AByteBudgetCarriesTheUncoveredTimeIntoTheNextVOBU)
{
    constexpr uint64_t kTenth = 2700000; // 0.1 s
    CDVDAudioInput input(audioInputAsset(CDVDAudioInput::kAC3, 20, 1000, kTenth));
    input.InitAttributes(0, false);
    CFrameSCRPair budgeted(0, 5 * double(kTenth), 3000);
    ASSERT_EQ(input.ScanFramesForVOBU(&budgeted, false, false), 0);
    EXPECT_EQ(input.GetNextDescIDToRead(), 3u);
    EXPECT_DOUBLE_EQ(input.GetCarriedDuration(), 2 * double(kTenth));
    CFrameSCRPair open(0, 5 * double(kTenth));
    ASSERT_EQ(input.ScanFramesForVOBU(&open, false, false), 0);
    EXPECT_EQ(input.GetNextDescIDToRead(), 10u); // 0.7 s
    EXPECT_EQ(input.GetCarriedDuration(), 0.0);
    EXPECT_EQ(input.ScanFramesForVOBU(nullptr, false, false), INVALID_PARAMETER_ERR);
}

TEST(HDMuxAudioInputTest, ASecondaryAngleReaderReplaysTheMainReadersAudio)
{
    constexpr uint64_t kFrame = 2880000;
    auto asset = audioInputAsset(CDVDAudioInput::kAC3, 20, 768, kFrame);
    CDVDAudioInput input(asset);
    input.RenewReaderMembership(3);
    input.InitAttributes(0, true);
    ASSERT_EQ(input.CalculateMuxInitVariables(), 0);
    AssertionCount asserts;

    auto packVOBU = [&](std::vector<uint8_t>& sent, std::vector<uint32_t>& payloads) {
        std::vector<uint8_t> packet(2048);
        for (int guard = 0; guard < 100 && !input.IsCurrVOBUDone(); ++guard) {
            uint16_t unfilled = 0;
            const uint16_t payload = input.GetNextPayloadSize(unfilled);
            ASSERT_GT(payload, 0);
            uint32_t got = 0;
            const int32_t status = input.Read(packet.data(), payload, got);
            ASSERT_TRUE(status == 0 || status == NO_AU_AVAILABLE_ERR) << std::hex << status;
            ASSERT_EQ(got, payload);
            sent.insert(sent.end(), packet.begin(), packet.begin() + got);
            payloads.push_back(payload);
        }
        ASSERT_TRUE(input.IsCurrVOBUDone());
    };

    constexpr int kVOBUs = 3;
    CFrameSCRPair pair(0, 13500000.0); // 0.5 s
    std::vector<std::vector<uint8_t>> mainBytes(kVOBUs);
    std::vector<std::vector<uint32_t>> mainPayloads(kVOBUs);
    for (int v = 0; v < kVOBUs; ++v) {
        input.SetCurrReaderID(0);
        input.SetVOBUIndexInAngleBlock(uint8_t(v));
        ASSERT_EQ(input.ScanFramesForVOBU(&pair, false, false), 0);
        packVOBU(mainBytes[v], mainPayloads[v]);
        input.MarkCurrElementsAsLastInVOBU(v);
        input.TransferTotalAudioPayloadSizeForAngleVOBUs();
        ASSERT_FALSE(mainBytes[v].empty());
    }
    // The main reader sent the file's frames in order.
    std::vector<uint8_t> all;
    for (const auto& b : mainBytes)
        all.insert(all.end(), b.begin(), b.end());
    EXPECT_EQ(all, std::vector<uint8_t>(asset->bytes.begin(), asset->bytes.begin() + all.size()));

    for (uint16_t reader : {1, 2}) {
        SCOPED_TRACE(reader);
        input.SetCurrReaderID(reader);
        input.ReSetCurrElementIndexes();
        EXPECT_EQ(input.GetReaderInfoObj()->GetAudioPayloadDQ().size(), size_t(kVOBUs));
        for (int v = 0; v < kVOBUs; ++v) {
            input.SetVOBUIndexInAngleBlock(uint8_t(v));
            ASSERT_EQ(input.ScanFramesForVOBU(&pair, false, false), 0);
            EXPECT_EQ(input.GetSizeRemainedInVOBUInBytes(), mainBytes[v].size());
            std::vector<uint8_t> bytes;
            std::vector<uint32_t> payloads;
            packVOBU(bytes, payloads);
            EXPECT_EQ(bytes, mainBytes[v]) << "VOBU " << v;
            EXPECT_EQ(payloads, mainPayloads[v]);
            EXPECT_EQ(input.GetReaderInfoObj()->GetTotalAudioPayloadSize(), 0u);
        }
        EXPECT_TRUE(input.GetReaderInfoObj()->GetAudioPayloadDQ().empty());
    }
    // The secondary readers never read the file: nothing was asked of the cache out of turn.
    EXPECT_EQ(asserts.count, 0);
}

} // namespace
