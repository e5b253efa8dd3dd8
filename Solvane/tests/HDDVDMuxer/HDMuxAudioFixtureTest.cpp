// The audio input over real files parsed by the asset layer: AC-3, MPEG-1 layer II and RIFF WAVE PCM
// made by ffmpeg, and DTS with 1006-byte core frames written by hand. The payload bytes that the input
// hands to the packets, VOBU by VOBU, are the elementary stream that ffmpeg demuxes from the file (for
// PCM: its samples in the disc's big-endian order).
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDProject.h"
#include "HDDVDMuxer/DVDAudioInput.h"
#include "HDDVDMuxer/HDMuxerDefs.h"
#include "HDMuxTestSupport.h"
#include "../Muxer/MuxerClipFixtures.h"
#include "DiscTestSupport.h"
#include "../Muxer/MuxerFakeAssets.h"
#include "../../../Tarnel/tests/DVDUtils/EncodingBridge/DTSFixture.h"

#include "Runtime/Log.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Every payload byte the input delivers, VOBU by VOBU of 0.5 s, as the packets would take them.
std::vector<uint8_t> payloadsThroughTheInput(CDVDAudioInput& input, int& packets)
{
    std::vector<uint8_t> all;
    std::vector<uint8_t> packet(2048);
    CFrameSCRPair pair(0, 13500000.0);
    packets = 0;
    for (int vobu = 0; vobu < 1000 && !input.IsMediaProcessingDone(); ++vobu) {
        const int32_t status = input.ScanFramesForVOBU(&pair, false, false);
        EXPECT_TRUE(status == 0 || status == EOF_ERR) << std::hex << status;
        if (status != 0 && status != EOF_ERR)
            break;
        for (int guard = 0; guard < 200 && !input.IsCurrVOBUDone(); ++guard) {
            uint16_t unfilled = 0;
            const uint16_t payload = input.GetNextPayloadSize(unfilled);
            EXPECT_GT(payload, 0);
            EXPECT_LE(payload + unfilled, 2025);
            uint32_t got = 0;
            const int32_t read = input.Read(packet.data(), payload, got);
            EXPECT_TRUE(read == 0 || read == NO_AU_AVAILABLE_ERR) << std::hex << read;
            EXPECT_EQ(got, payload);
            if (got != payload || payload == 0)
                return all;
            all.insert(all.end(), packet.begin(), packet.begin() + got);
            ++packets;
        }
    }
    return all;
}

TEST(HDMuxAudioFixtureTest, PayloadsAreTheElementaryStreamFFmpegDemuxes)
{
    if (DiscTest::FindTool("ffmpeg").empty())
        GTEST_SKIP() << "ffmpeg missing";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto at = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)).toStdString(); };
    ASSERT_EQ(MuxerTest::makeTestTone(at("tone.ac3"), 440, "1.3", "ac3", {"-b:a", "192k"}), 0);
    ASSERT_EQ(MuxerTest::makeTestTone(at("tone.mp2"), 660, "1.3", "mp2", {"-b:a", "384k"}), 0);
    ASSERT_EQ(MuxerTest::makeTestTone(at("tone.wav"), 550, "1.3", "pcm_s16le"), 0);
    ASSERT_TRUE(EncodingFixtures::writeDTSCoreFrames(QString::fromStdString(at("tone.dts")), 40));

    struct Case {
        const char* file;
        int32_t format;
        bool hd;
        std::vector<std::string> demux; // ffmpeg's arguments between input and output
        const char* reference;
        uint8_t subStreamID;
    };
    const Case cases[] = {
        {"tone.ac3", CDVDAudioInput::kAC3, false, {"-c", "copy", "-f", "ac3"}, "ref.ac3", 0x80},
        {"tone.mp2", CDVDAudioInput::kMPEG, true, {"-c", "copy", "-f", "mp2"}, "ref.mp2", 0xC0},
        {"tone.wav", CDVDAudioInput::kPCM, false, {"-c:a", "pcm_s16be", "-f", "s16be"}, "ref.pcm", 0xA0},
        {"tone.dts", CDVDAudioInput::kDTS, true, {"-c", "copy", "-f", "dts"}, "ref.dts", 0x88},
    };
    auto project = DVDProject::createProject();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // ffmpeg's decoder complains about the hand-written DTS frames' content while it probes them;
        // the demuxed frames are what counts.
        std::vector<std::string> args = {"ffmpeg", "-v", "fatal", "-y"};
        if (c.format == CDVDAudioInput::kDTS)
            args.insert(args.end(), {"-f", "dts"});
        args.insert(args.end(), {"-i", at(c.file)});
        args.insert(args.end(), c.demux.begin(), c.demux.end());
        args.push_back(at(c.reference));
        ASSERT_EQ(DiscTest::RunTool(args), 0);
        const std::vector<uint8_t> reference = DiscTest::ReadFile(at(c.reference));
        ASSERT_GT(reference.size(), 10000u);

        auto asset = MuxerTest::parsedAsset<DVDAudioAsset>(project.get(), at(c.file));
        ASSERT_TRUE(asset);
        _AudioAttributes a;
        asset->getAudioAttributes(&a);
        ASSERT_EQ(a.type, c.format);
        CDVDAudioInput input(asset);
        input.InitAttributes(0, c.hd);
        ASSERT_EQ(input.CalculateMuxInitVariables(), 0);
        EXPECT_EQ(input.GetPacketSubStreamID(), c.subStreamID);
        // Large enough that nothing is held back by the model here; the packets' timing is not tested.
        input.GetReaderInfoObj()->StdBuf().SetMaxBufSize(1u << 30);
        HDMuxTest::AssertionCount asserts;
        int packets = 0;
        const std::vector<uint8_t> payloads = payloadsThroughTheInput(input, packets);
        EXPECT_EQ(asserts.count, 0);
        EXPECT_TRUE(input.IsMediaProcessingDone());
        EXPECT_EQ(input.GetNumAUProcessed(), a.totalFrames);
        ASSERT_EQ(payloads.size(), reference.size());
        EXPECT_TRUE(payloads == reference);
        if (c.format == CDVDAudioInput::kDTS) {
            EXPECT_EQ(input.GetAvgPayloadSize(), 2012);
        }
        EXPECT_GT(packets, int(reference.size() / 2025));
    }
}

} // namespace

namespace {

using HDMuxTest::LogCapture;

TEST(HDMuxAudioFixtureTest, RefusalsNameTheAssetInTheLog)
{
    if (DiscTest::FindTool("ffmpeg").empty())
        GTEST_SKIP() << "ffmpeg missing";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string wav = dir.filePath(QStringLiteral("narration.wav")).toStdString();
    ASSERT_EQ(MuxerTest::makeTestTone(wav, 440, "0.2", "pcm_s16le"), 0);
    auto project = DVDProject::createProject();
    struct Case {
        const char* what;
        std::function<void(_AudioAttributes&)> change;
        std::function<void(CDVDAudioInput&)> call;
        int32_t thrown;
        const char* logged;
    };
    const Case cases[] = {
        {"44.1 kHz", [](_AudioAttributes& a) { a.sampleRate = 44100; },
         [](CDVDAudioInput& input) {
             PES_PRIVATE_PCM_DATA header;
             input.FillupPCMParameters(2000, &header);
         },
         MEDIA_INVALID_SAMPRATE, "44100"},
        // Frames without duration: the first two have the same PTS.
        {"equal PTS", [](_AudioAttributes& a) { a.durationPerFrame = 0; },
         [](CDVDAudioInput& input) { input.CalculateMuxInitVariables(); }, MUXER_INTERNAL_ERROR, "PTS 0 and 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto asset = MuxerTest::parsedAsset<DVDAudioAsset>(project.get(), wav);
        ASSERT_TRUE(asset);
        _AudioAttributes a;
        asset->getAudioAttributes(&a);
        c.change(a);
        asset->getAudioSpec()->setAttributes(a);
        CDVDAudioInput input(asset);
        input.InitAttributes(0, false);
        LogCapture log;
        EXPECT_EQ(HDMuxTest::thrownCode([&] { c.call(input); }), c.thrown);
        EXPECT_TRUE(log.lines.contains(QStringLiteral("narration.wav"))) << log.lines.toStdString();
        EXPECT_TRUE(log.lines.contains(QString::fromLatin1(c.logged))) << log.lines.toStdString();
    }
}

} // namespace
