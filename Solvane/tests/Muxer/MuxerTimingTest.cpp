// The multiplexer's clock and input side: frame timing, the initial delay, the angles' first
// descriptors, the access-unit limits, the audio buffer model and the adjustable SCR.
#include "Muxer/DVDMuxer.h"

#include "CoreUtils/ToolSupport/CStdException.h"
#include "Muxer/MuxerClockRules.h"
#include "Muxer/VOBFile.h"
#include "MuxerFakeAssets.h"

#include <gtest/gtest.h>

#include <functional>

using namespace MuxerTest;

namespace {

// A muxer with a video of pictures of the given size on angle 0 and optionally one audio stream.
struct TimingProgram {
    CDVDMuxer muxer;
    std::vector<std::shared_ptr<FakeVideoAsset>> videos;
    std::vector<std::shared_ptr<FakeAudioAsset>> audios;

    std::shared_ptr<FakeVideoAsset> addVideo(uint16_t angle, double fps = 29.97, uint32_t pictures = 30,
                                             uint32_t size = 40000, uint64_t startSCR = 0, uint64_t bitRate = 6000000)
    {
        auto video = std::make_shared<FakeVideoAsset>(fps, 2, bitRate);
        addPictures(*video, pictures, size, fps > 29.9 && fps < 30 ? 900900 : uint64_t(27000000 / fps));
        EXPECT_EQ(muxer.AttachVideoInput(video.get(), startSCR, 0, startSCR + 27000000, angle), 0);
        videos.push_back(video);
        return video;
    }
    std::shared_ptr<FakeAudioAsset> addAudio(int32_t kind, uint32_t frameSize, uint64_t interval = 864000)
    {
        auto audio = std::make_shared<FakeAudioAsset>(kind);
        audio->addFrames(40, frameSize, interval);
        EXPECT_EQ(muxer.AttachAudioInput(audio.get(), 0, 0, 0, 0), 0);
        audios.push_back(audio);
        return audio;
    }
    int32_t start()
    {
        return codeOf([&] {
            muxer.CalculateTicksPerFrame();
            muxer.UpdateMuxInfoArrayStruct(1);
            muxer.CalculateInitialDelay();
        });
    }
};

} // namespace

TEST(MuxerTimingTest, FrameTicksOfTheCommonRates)
{
    struct Case {
        double fps;
        uint32_t ticks;
        uint32_t ticks90;
    };
    for (const Case& c : {Case{29.97, 900900, 3003}, Case{25.0, 1080000, 3600}, Case{23.976, 1126126, 3753}}) {
        TimingProgram p;
        p.addVideo(0, c.fps);
        p.muxer.CalculateTicksPerFrame();
        EXPECT_EQ(p.muxer.m_nTicksPerFrame, c.ticks) << c.fps;
        EXPECT_EQ(p.muxer.m_nTicksPerFrameIn90kHz, c.ticks90) << c.fps;
        EXPECT_EQ(p.muxer.m_dHalf90kHz, 45000.0);
    }
}

TEST(MuxerTimingTest, InitialDelayOfTheFirstPicture)
{
    // One AC-3 stream and a first picture of 40000 bytes at 1,260,000 B/s: 22 packs take 965486
    // ticks, two frames round that up, and six frames is the least.
    TimingProgram p;
    p.addVideo(0);
    p.addAudio(DVDAsset::eASSETFORMAT_AUDIO_AC3, 1536);
    ASSERT_EQ(p.start(), 0);
    EXPECT_EQ(p.muxer.m_nAnglePTSOffset[0], 5405400u);
    EXPECT_EQ(p.muxer.m_nVideoStartDelay, 5405400u);
    // The first picture's packs: N = ceil(37988 / 2025) + 1 = 20, R = 37988 mod 2025 = 1538.
    const VIDEO_MUXINFO_STRUCT* info = p.muxer.m_pVideoMuxInfoArray[0];
    EXPECT_EQ(info->nFirstAUDeliveryTime, uint64_t((20.0 * 2048 + 1538 + 19 + 4096) * 27000000.0 / 1260000.0));
    EXPECT_EQ(info->rCurrVUDesc.pts, 900900u + 5405400u) << "video times carry the angle's offset";
    // Audio time 0 meets the first picture.
    EXPECT_EQ(p.muxer.m_AAUList[0].pts, 5405400u);
    EXPECT_EQ(p.muxer.m_nAAUPTSInterval[0], 864000u);
    EXPECT_EQ(p.muxer.m_nAAUSize[0], 1536u);
    EXPECT_EQ(p.muxer.m_nMinVOBUFrames, 12u);
    EXPECT_EQ(p.muxer.m_nMaxVOBUFrames, 30u);
    EXPECT_EQ(p.muxer.m_nMinVOBUDuration, 10800000u);
    EXPECT_EQ(p.muxer.m_nMaxVOBUDuration, 32400000u);

    // A big first picture at the two-angle rate needs more than six frames: 230000 bytes take
    // 114 packs, 115 with the extra pack, 6,359,040 ticks, rounded up to eight frames.
    TimingProgram big;
    big.addVideo(0, 29.97, 30, 230000, 0, 3000000);
    big.addVideo(1, 29.97, 30, 230000, 0, 3000000);
    ASSERT_EQ(big.start(), 0);
    EXPECT_EQ(big.muxer.m_nAnglePTSOffset[0], 8u * 900900);
    EXPECT_EQ(big.muxer.m_nAnglePTSOffset[1], 8u * 900900);
}

TEST(MuxerTimingTest, SecondAngleLowersTheRateAndTheBitRateLimit)
{
    struct Case {
        uint16_t angles;
        uint64_t videoBitRate;
        int32_t expected;
    };
    // 7,900,000 + 200,000 passes 8 × 1,260,000 but not 8 × 1,000,000.
    for (const Case& c : {Case{1, 7900000, 0}, Case{2, 7700000, 0}, Case{2, 7900000, int32_t(0xC1070033)},
                          Case{1, 9900000, int32_t(0xC1070017)}}) {
        TimingProgram p;
        for (uint16_t a = 0; a < c.angles; ++a)
            p.addVideo(a, 29.97, 30, 40000, 0, c.videoBitRate);
        EXPECT_EQ(p.muxer.m_dMuxRate, c.angles > 1 ? 1000000.0 : 1260000.0);
        EXPECT_EQ(p.start(), c.expected) << c.angles << " angles at " << c.videoBitRate;
    }
}

TEST(MuxerTimingTest, FrameRatesOfTenOrLessAreRefused)
{
    for (double fps : {10.0, 5.0}) {
        TimingProgram p;
        p.addVideo(0, fps);
        EXPECT_EQ(p.start(), int32_t(0xC1070014)) << fps;
    }
    TimingProgram p;
    p.addVideo(0, 12.5);
    EXPECT_EQ(p.start(), 0);
}

TEST(MuxerTimingTest, DTSPacketsCarryWholeFrames)
{
    for (auto [frame, payload] : {std::pair<uint32_t, uint32_t>{2013, 2013}, {1006, 2012}}) {
        TimingProgram p;
        p.addVideo(0);
        p.addAudio(DVDAsset::eASSETFORMAT_AUDIO_DTS, frame, 288000);
        ASSERT_EQ(p.start(), 0);
        EXPECT_EQ(p.muxer.m_nAudioPacketSize[0], payload) << frame;
        EXPECT_EQ(p.muxer.m_nAudioPacketBufBytes[0], payload + 4) << frame;
    }
}

TEST(MuxerTimingTest, AnglesThatStartLaterGetAnEmptyDescriptor)
{
    TimingProgram p;
    p.addVideo(0);
    p.addVideo(1, 29.97, 30, 40000, 27000000);
    ASSERT_EQ(p.start(), 0);
    const VIDEO_MUXINFO_STRUCT* a0 = p.muxer.m_pVideoMuxInfoArray[0];
    const VIDEO_MUXINFO_STRUCT* a1 = p.muxer.m_pVideoMuxInfoArray[1];
    EXPECT_EQ(p.muxer.GetCurrDescPresentationType(1), 0xE0000000u);
    EXPECT_EQ(a1->rCurrVUDesc.gopInfo.gopStartPTS, a0->rCurrVUDesc.gopInfo.gopStartPTS);
    EXPECT_EQ(a1->rCurrVUDesc.gopInfo.gopEndPTS, a0->rCurrVUDesc.gopInfo.gopStartPTS + 27000000);
    EXPECT_EQ(p.muxer.m_nAnglePTSOffset[1], p.muxer.m_nAnglePTSOffset[0] + 27000000);
    EXPECT_TRUE(p.muxer.m_bMixedAngleMuxing);

    // An angle that starts before angle 0 breaks the program.
    TimingProgram early;
    early.addVideo(0, 29.97, 30, 40000, 27000000);
    early.addVideo(1, 29.97, 30, 40000, 0);
    EXPECT_EQ(early.start(), int32_t(0xC107006B));
}

TEST(MuxerTimingTest, AccessUnitsLargerThanTheVideoBufferAreRefused)
{
    for (auto [size, expected] : {std::pair<uint32_t, int32_t>{237568, 0}, {237569, int32_t(0xC1070004)}}) {
        TimingProgram p;
        auto video = p.addVideo(0, 29.97, 3, 30000, 0, 3000000);
        video->units[1].size = size;
        ASSERT_EQ(p.start(), 0);
        EXPECT_EQ(codeOf([&] { p.muxer.ReadNextVAUDescriptor(); }), expected) << size;
        if (expected == 0) {
            EXPECT_EQ(p.muxer.m_pVideoMuxInfoArray[0]->nCurrAUBufSize, size);
            EXPECT_EQ(p.muxer.m_pVideoMuxInfoArray[0]->rVAUSizeList.size(), 2u);
        }
    }
}

TEST(MuxerTimingTest, OnePictureVideoAcceptsEndOfInput)
{
    TimingProgram p;
    auto video = p.addVideo(0, 29.97, 1, 30000);
    ASSERT_EQ(p.start(), 0);
    EXPECT_EQ(p.muxer.GetSeqEndCodeStatus(0), 0x08000000u) << "one picture gets an appended end code";
    video->eofAnswer = int32_t(0xC1010001);
    EXPECT_FALSE(p.muxer.PrepareFirstDescriptors(0));
}

TEST(MuxerTimingTest, AudioBufferDecidesWhetherAPacketMayGo)
{
    TimingProgram p;
    p.addVideo(0);
    p.addAudio(DVDAsset::eASSETFORMAT_AUDIO_AC3, 1536);
    ASSERT_EQ(p.start(), 0);
    p.muxer.m_pVideoMuxInfoArray[0]->nVobuEndTime = 100000000;
    EXPECT_TRUE(p.muxer.IsPushableAudio(1));
    // Less free room than one AC-3 packet brings (2020 bytes).
    p.muxer.m_ABufFullList[0] = 2019;
    EXPECT_FALSE(p.muxer.IsPushableAudio(1));
    p.muxer.m_ABufFullList[0] = 2020;
    EXPECT_TRUE(p.muxer.IsPushableAudio(1));
    // Once the clock reaches the first frame's time its bytes come back.
    p.muxer.m_ABufFullList[0] = 1000;
    EXPECT_EQ(p.muxer.GetAudioBufferRoomAt(0, 0), 1000u);
    EXPECT_EQ(p.muxer.GetAudioBufferRoomAt(0, 5405400), 1000u + 1536 + 4);
}

TEST(MuxerTimingTest, AdjustableClockMovesOnlyForwardByWholePacks)
{
    TimingProgram p;
    p.addVideo(0);
    ASSERT_EQ(p.start(), 0);
    VIDEO_MUXINFO_STRUCT* info = p.muxer.m_pVideoMuxInfoArray[0];
    const auto timeOf = [&](double bytes) { return bytes * 27000000.0 / p.muxer.m_dMuxRate + 1; };
    info->nNumBytesWritten = 2048;
    EXPECT_FALSE(p.muxer.AdvanceClockTo(timeOf(2048 + 4096), false)) << "exactly two packs ahead is not enough";
    EXPECT_TRUE(p.muxer.AdvanceClockTo(timeOf(2048 + 4096), true));
    EXPECT_EQ(info->nNumBytesWritten, 4096u) << "one pack before the target's pack boundary";
    EXPECT_TRUE(p.muxer.AdvanceClockTo(timeOf(20000), false));
    EXPECT_EQ(info->nNumBytesWritten, 18432u - 2048);
    EXPECT_EQ(info->nNumSkippedPacks, 7u);
    EXPECT_FALSE(p.muxer.AdvanceClockTo(0, false)) << "never backwards";
    EXPECT_EQ(info->nNumBytesWritten, 16384u);
}

// An angle other than the main one moves its clock on only where its next picture's data would wait in
// the video buffer longer than a second, not to hold it as close to its decode time as the angle's start
// offset: the room the buffer has is left to the angle's video (audio due far ahead of both).
TEST(MuxerTimingTest, AnotherAnglesClockMovesOnOnlyBeyondTheLongestHold)
{
    const struct {
        const char* name;
        double ahead; // the picture's decode time less the clock, in seconds
        bool moves;
    } cases[] = {{"0.8 s ahead, past the start offset", 0.8, false}, {"1.5 s ahead", 1.5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TimingProgram p;
        p.addVideo(0);
        p.addVideo(1);
        ASSERT_EQ(p.start(), 0);
        p.muxer.m_bMultiAngleRate = 1;
        p.muxer.m_nCurrAngleID = 1;
        p.muxer.m_nAnglePTSOffset[1] = 8100000; // 0.3 s
        p.muxer.AddToMCASCRMonitorQ(900000, 0);  // audio at 10 s
        VIDEO_MUXINFO_STRUCT* info = p.muxer.m_pVideoMuxInfoArray[1];
        info->rWaitTimeDQ.clear();
        info->rPendingDTSDQ.clear();
        info->nNumBytesWritten = 0;
        const uint64_t dts = uint64_t(c.ahead * 27000000.0);
        info->rPendingDTSDQ.push_back(dts);
        p.muxer.CalculateAdjustableSCRForAngleVOBU();
        if (!c.moves) {
            EXPECT_EQ(info->nNumBytesWritten, 0u);
            continue;
        }
        // One pack before the pack boundary of the time a second before the decode time.
        const uint64_t target =
            uint64_t(double(dts - MuxerClockRules::kLongestVideoHold) * p.muxer.m_dMuxRate / 27000000.0);
        EXPECT_EQ(info->nNumBytesWritten, target / 2048 * 2048 - 2048);
    }
}

// Another angle replays the main angle's subpicture packs at their places: its clock stops short of
// the time the next subpicture packs go out, and moves on once that time has passed.
TEST(MuxerTimingTest, AnotherAnglesClockStopsAtTheNextSubpictureTime)
{
    TimingProgram p;
    p.addVideo(0, 29.97, 150);
    p.addVideo(1, 29.97, 150);
    ASSERT_EQ(p.start(), 0);
    p.muxer.m_bMultiAngleRate = 1;
    p.muxer.AddToMCASCRMonitorQ(900000, 0); // audio at 10 s
    std::vector<uint8_t> unit(1500, 0);
    AUX_DATA_FEED_STRUCT u;
    u.time = 2 * 27000000ull;
    u.dataSize = uint32_t(unit.size());
    u.data = unit.data();
    u.programNum = 1;
    ASSERT_EQ(p.muxer.FeedSubPicData(&u), 0);
    const uint64_t spMuxTime = p.muxer.m_nNextSPMuxTime;
    ASSERT_GT(spMuxTime, 90000u);
    ASSERT_LT(spMuxTime, 2 * 90000u);

    p.muxer.m_nCurrAngleID = 1;
    p.muxer.m_nAnglePTSOffset[1] = 0;
    VIDEO_MUXINFO_STRUCT* info = p.muxer.m_pVideoMuxInfoArray[1];
    info->rWaitTimeDQ.clear();
    info->rPendingDTSDQ.clear();
    info->nNumBytesWritten = 0;
    // A picture decoded at 3.5 s: without the subpicture its data would go at 2.5 s.
    const uint64_t dts = uint64_t(3.5 * 27000000.0);
    info->rPendingDTSDQ.push_back(dts);
    const auto clock90 = [&] { return double(info->nNumBytesWritten) * 27000000.0 / p.muxer.m_dMuxRate / 300.0; };
    p.muxer.CalculateAdjustableSCRForAngleVOBU();
    EXPECT_LE(clock90(), double(spMuxTime)) << "the angle's clock passed the subpicture's time";
    // The subpicture's time passed: the clock goes on to the picture.
    info->nNumBytesWritten = uint64_t(double(spMuxTime + 90) * 300.0 * p.muxer.m_dMuxRate / 27000000.0) / 2048 * 2048;
    p.muxer.CalculateAdjustableSCRForAngleVOBU();
    EXPECT_GT(clock90(), 2.4 * 90000.0);
}

TEST(MuxerTimingTest, AngleMonitorQueueLeavesRoomBeforeAudio)
{
    CDVDMuxer muxer;
    muxer.m_bMultiAngleRate = 1;
    EXPECT_EQ(muxer.GetMCASCRMonitorQFront(), 0u);
    muxer.AddToMCASCRMonitorQ(5000, 0);
    EXPECT_EQ(muxer.GetMCASCRMonitorQFront(), 0u);
    muxer.UpdateMCASCRMonitorQ(5000);
    muxer.AddToMCASCRMonitorQ(9000, 0);
    EXPECT_EQ(muxer.GetMCASCRMonitorQFront(), 3230u);
    muxer.UpdateMCASCRMonitorQ(9000);
    muxer.AddToMCASCRMonitorQ(9000, 16);
    EXPECT_EQ(muxer.GetMCASCRMonitorQFront(), 9000u) << "subpicture entries are not moved";
}

TEST(MuxerTimingTest, AudioOnlyVOBULength)
{
    FakeAudioAsset audio(DVDAsset::eASSETFORMAT_AUDIO_AC3);
    EXPECT_EQ(CDVDMuxer::CalculateAudioOnlyVOBULen(&audio, 0.3), -1);
    EXPECT_EQ(CDVDMuxer::CalculateAudioOnlyVOBULen(&audio, 1.3), -1);
    EXPECT_EQ(CDVDMuxer::CalculateAudioOnlyVOBULen(&audio, 0.5), 16);
}
