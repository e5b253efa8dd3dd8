// The HD copy multiplexer's interface: status codes of the run control and the attach operations,
// the mux rate with several angles, the pause point and the life cycle of the worker.
#include "HDMuxer/HD_DVDMuxer.h"

#include "../Muxer/MuxerFakeAssets.h"
#include "CoreUtils/MSEvent.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "HDDVDMuxer/HDVobuTable.h"
#include "Support/CDVDProgressManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <memory>
#include <thread>
#include <vector>

using namespace MuxerTest;

namespace {

constexpr uint64_t kHDToEnd = 0x7FFFFFFFFFFFFFFFull;

// Polls until the worker reaches the status; false after ten seconds.
bool hdWaitForStatus(CHD_DVDMuxer& muxer, tModuleStatus status)
{
    for (int i = 0; i < 1000; ++i) {
        if (muxer.GetStatus() == status)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Polls until the worker has left the status; false after ten seconds.
bool hdWaitToLeave(CHD_DVDMuxer& muxer, tModuleStatus status)
{
    for (int i = 0; i < 1000; ++i) {
        if (muxer.GetStatus() != status)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// What a run needs: a video of 30 pictures in three GOPs on angle 0 and an output file. Declared
// before the multiplexer, so that both outlive it. A pause point at 0 holds the run at its first
// picture (status 6) until a feed, Resume or Stop.
struct RunnableInputs {
    FakeGOPVideo video{std::vector<uint32_t>{12, 12, 6}};
    std::string path;
    std::unique_ptr<CStdFile> file;
    explicit RunnableInputs(const char* name) : path(::testing::TempDir() + name)
    {
        file = std::make_unique<CStdFile>(path.c_str(), CStdFile::kModeCreateTruncate);
    }
    ~RunnableInputs() { std::remove(path.c_str()); }
    void attachTo(CHD_DVDMuxer& muxer)
    {
        EXPECT_EQ(muxer.AttachVideoInput(&video, 0, 0, kHDToEnd, 0), 0);
        muxer.AttachOutputFile(file.get(), 0);
    }
};

} // namespace

TEST(HD_DVDMuxer, RunControlCodes)
{
    RunnableInputs inputs("HD_DVDMuxer_runcontrol.EVO");
    GeneralCallStruct call; // before the multiplexer: its worker calls back until it is joined
    CHD_DVDMuxer muxer;
    EXPECT_EQ(muxer.GetStatus(), kModuleStatusInitialized);
    // No run yet.
    EXPECT_EQ(muxer.WaitForFinishMux(0), OBJECT_NOT_FOUND_ERR);
    EXPECT_EQ(muxer.AttachVobuTable(nullptr), INVALID_PTR_ERR);
    EXPECT_EQ(codeOf([&] { muxer.AttachOutputFile(nullptr, 0); }), INVALID_PTR_ERR);
    inputs.attachTo(muxer);

    muxer.PauseAt(0);
    ASSERT_EQ(muxer.Mux(&call, 0, 1), 0);
    ASSERT_TRUE(hdWaitForStatus(muxer, kModuleStatusWaitingForSubPic));
    // A second Mux while the run is active leaves it untouched.
    EXPECT_EQ(muxer.Mux(&call, 0, 0), 0x15);
    EXPECT_EQ(muxer.GetRefCount(), 1u);
    EXPECT_EQ(muxer.GetStatus(), kModuleStatusWaitingForSubPic);
    // Attaching while running.
    FakeVideoAsset video(29.97, 1);
    FakeAudioAsset audio(DVDAsset::eASSETFORMAT_AUDIO_AC3);
    EXPECT_EQ(muxer.AttachVideoInput(&video, 0, 0, kHDToEnd, 0), 0xAA);
    EXPECT_EQ(muxer.AttachAudioInput(&audio, 0, 0, 0, 0), 0xAA);
    EXPECT_EQ(muxer.GetNumAngleFiles(), 1);
    // Still running after a short wait: time-out.
    EXPECT_EQ(muxer.WaitForFinishMux(20), 1);
    muxer.Stop();
    EXPECT_EQ(muxer.WaitForFinishMux(0xFFFFFFFF), 0);
    EXPECT_EQ(muxer.GetRefCount(), 0u);
    // The waited-for run is forgotten.
    EXPECT_EQ(muxer.WaitForFinishMux(0), OBJECT_NOT_FOUND_ERR);
    // A new run may start after Stop; without a pause point it runs to its end.
    muxer.PauseAt(0x7FFFFFFFFFFFFFFFull);
    EXPECT_EQ(muxer.Mux(&call, 0, 0), 0);
    EXPECT_EQ(muxer.GetRefCount(), 1u);
    muxer.Stop();
}

TEST(HD_DVDMuxer, MuxRateWithSeveralAngles)
{
    CHD_DVDMuxer muxer;
    EXPECT_DOUBLE_EQ(muxer.GetMuxRate(), 3780000.0);
    std::vector<std::unique_ptr<FakeVideoAsset>> videos;
    const double rates[] = {3780000.0, 1000000.0, 1000000.0};
    for (uint16_t track = 0; track < 3; ++track) {
        videos.push_back(std::make_unique<FakeVideoAsset>(29.97, 1));
        EXPECT_EQ(muxer.AttachVideoInput(videos.back().get(), 0, 0, kHDToEnd, track), 0);
        EXPECT_DOUBLE_EQ(muxer.GetMuxRate(), rates[track]) << "after " << track + 1 << " inputs";
    }
    EXPECT_TRUE(muxer.IsMultiAngle());
    EXPECT_EQ(muxer.GetInputAssetList().GetNumAnglesInCurrProgram(), 3);
    // A track out of range is refused and not counted.
    FakeVideoAsset extra(29.97, 1);
    EXPECT_EQ(muxer.AttachVideoInput(&extra, 0, 0, kHDToEnd, 9), EOF_ERR);
    EXPECT_EQ(muxer.GetNumAngleFiles(), 3);
    // An audio asset is not a video input.
    FakeAudioAsset audio(DVDAsset::eASSETFORMAT_AUDIO_AC3);
    EXPECT_EQ(muxer.AttachVideoInput(&audio, 0, 0, kHDToEnd, 3), OBJECT_NOT_FOUND_ERR);
}

TEST(HD_DVDMuxer, NinthAudioInputIsRefused)
{
    CHD_DVDMuxer muxer;
    std::vector<std::unique_ptr<FakeAudioAsset>> audios;
    for (int i = 0; i < 9; ++i) {
        audios.push_back(std::make_unique<FakeAudioAsset>(DVDAsset::eASSETFORMAT_AUDIO_AC3));
        EXPECT_EQ(muxer.AttachAudioInput(audios.back().get(), 0, 0, 0, 0), i < 8 ? 0 : INVALID_SETTING_ERR) << i;
    }
    EXPECT_EQ(muxer.GetNumAudioInputs(), 8u);
}

TEST(HD_DVDMuxer, ResumeLiftsThePausePoint)
{
    RunnableInputs inputs("HD_DVDMuxer_resume.EVO");
    GeneralCallStruct call;
    CHD_DVDMuxer muxer;
    inputs.attachTo(muxer);
    // Not paused: Resume leaves the pause point alone.
    muxer.PauseAt(5000);
    muxer.Resume();
    EXPECT_EQ(muxer.GetPauseSCR(), 5000u);

    // A pause point at the start holds the worker, which waits for subpictures.
    muxer.PauseAt(0);
    ASSERT_EQ(muxer.Mux(&call, 0, 0), 0);
    ASSERT_TRUE(hdWaitForStatus(muxer, kModuleStatusWaitingForSubPic));
    muxer.Pause(); // while paused: nothing to do
    EXPECT_EQ(muxer.GetStatus(), kModuleStatusWaitingForSubPic);
    muxer.Resume();
    // The pause point is gone, so the worker goes on rather than waiting again.
    EXPECT_EQ(muxer.GetPauseSCR(), 0x7FFFFFFFFFFFFFFFull);
    EXPECT_TRUE(hdWaitToLeave(muxer, kModuleStatusWaitingForSubPic));
    muxer.Stop();
    EXPECT_EQ(muxer.WaitForFinishMux(0xFFFFFFFF), 0);
}

TEST(HD_DVDMuxer, SubpictureFeedReleasesAWorkerAtItsPausePoint)
{
    RunnableInputs inputs("HD_DVDMuxer_spfeed.EVO");
    GeneralCallStruct call;
    CHD_DVDMuxer muxer;
    inputs.attachTo(muxer);
    // One queued unit is enough to go on.
    muxer.SetSubtitleQThreshold(1);
    muxer.PauseAt(0);
    ASSERT_EQ(muxer.Mux(&call, 0, 0), 0);
    ASSERT_TRUE(hdWaitForStatus(muxer, kModuleStatusWaitingForSubPic));
    uint8_t unit[16] = {1, 2, 3};
    AUX_DATA_FEED_STRUCT feed;
    feed.streamNum = 1;
    feed.time = 13500000; // half a second, within the video (a unit after its end is dropped)
    feed.dataSize = sizeof(unit);
    feed.data = unit;
    EXPECT_EQ(muxer.FeedSubPicData(&feed), 0);
    EXPECT_EQ(muxer.QuerySubPicDataFeedQSize(), 1u);
    EXPECT_TRUE(hdWaitToLeave(muxer, kModuleStatusWaitingForSubPic));
    feed.streamNum = 32;
    EXPECT_EQ(codeOf([&] { muxer.FeedSubPicData(&feed); }), MUXER_INTERNAL_ERROR);
    feed.streamNum = 0;
    feed.dataSize = 0;
    EXPECT_EQ(codeOf([&] { muxer.FeedSubPicData(&feed); }), MUXER_INTERNAL_ERROR);
    muxer.Stop();
    // The queued copy is freed with the multiplexer (the leak check covers it).
}

TEST(HD_DVDMuxer, DestroyedWithoutARunOrWhileRunning)
{
    {
        CHD_DVDMuxer idle;
        FakeVideoAsset video(29.97, 1);
        EXPECT_EQ(idle.AttachVideoInput(&video, 0, 0, kHDToEnd, 0), 0);
    }
    {
        // A running worker is stopped and joined before the members go (the sanitizer sees any
        // use of a freed member).
        RunnableInputs inputs("HD_DVDMuxer_destroyed.EVO");
        GeneralCallStruct call;
        CHD_DVDMuxer running;
        inputs.attachTo(running);
        running.PauseAt(0);
        ASSERT_EQ(running.Mux(&call, 0, 0), 0);
        ASSERT_TRUE(hdWaitForStatus(running, kModuleStatusWaitingForSubPic));
    }
}

TEST(HD_DVDMuxer, AttachAndSetOperations)
{
    CHD_DVDMuxer muxer;
    auto table = std::make_unique<CHDVobuTable>();
    EXPECT_EQ(muxer.AttachVobuTable(table.get()), 0);
    EXPECT_EQ(muxer.AttachCCParser(nullptr), 0);
    muxer.SetAPSType(EMacrovisionLevel(2), 0);
    EXPECT_EQ(muxer.GetPCICell_VOBU_CAT(), 2);
    EXPECT_EQ(muxer.SetSubtitleQThreshold(20), 20);
    EXPECT_EQ(muxer.ConvertToCellID(123456), 1);
    MSEvent event;
    EXPECT_NE(CHD_DVDMuxer::WaitForSingleObject(&event, 0), 0);
    event.set();
    EXPECT_EQ(CHD_DVDMuxer::WaitForSingleObject(&event, 0xFFFFFFFF), 0);
}

TEST(HD_DVDMuxer, OwnedRecordsAreFreedWithTheMultiplexer)
{
    auto muxer = std::make_unique<CHD_DVDMuxer>();
    // Caption records: a zeroed buffer of the size asked; null is accepted by the clean-up.
    HD_CC_DATA_INSERT_HELPER_STRUCT* caption = CHD_DVDMuxer::CreateCCDataInsertTElement(24);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->length, 24u);
    EXPECT_EQ(std::vector<uint8_t>(caption->data, caption->data + 24), std::vector<uint8_t>(24, 0));
    CHD_DVDMuxer::CleanCCDataInsertStruct(nullptr);

    // Angle states are made on first use, once; angles above 8 have none.
    HD_VIDEO_MUXINFO_STRUCT* info = muxer->GetOrCreateVideoMuxInfo(2);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(muxer->GetOrCreateVideoMuxInfo(2), info);
    EXPECT_EQ(muxer->GetVideoMuxInfo(1), nullptr);
    EXPECT_EQ(muxer->GetOrCreateVideoMuxInfo(9), nullptr);
    EXPECT_EQ(info->nVidStdBufFull, 1230848u);
    EXPECT_EQ(info->nNextVideoPackPayload, 2012u);
    EXPECT_EQ(info->nNextCellStartID, 0xFFFFFFFFu);
    // A queued caption, the VOB writer and the queued feeds go with the multiplexer (the leak check
    // covers them).
    info->rCCInsertQ.push_back(caption);
    const std::string path = ::testing::TempDir() + "HD_DVDMuxer_owned_1.VOB";
    CStdFile file(path.c_str(), CStdFile::kModeCreateTruncate);
    ASSERT_TRUE(file.IsOpen());
    muxer->AttachOutputFile(&file, 0);
    ASSERT_EQ(muxer->CreateVOBFile(), 0);
    FakeVideoAsset video(29.97, 2);
    addPictures(video, 30, 20000);
    ASSERT_EQ(muxer->AttachVideoInput(&video, 0, 0, kHDToEnd, 0), 0);
    uint8_t payload[4] = {1, 2, 3, 4};
    AUX_DATA_FEED_STRUCT feed;
    feed.dataSize = sizeof(payload);
    feed.data = payload;
    ASSERT_EQ(muxer->FeedSubPicData(&feed), 0);
    muxer.reset();
    std::remove(path.c_str());
}

TEST(HD_DVDMuxer, ByteClockJumpsToTheAnglesNextSCRPoint)
{
    // At 3,780,000 bytes per second, one second is 3,780,000 bytes: the clock moves by whole packs to
    // one pack before that point.
    struct Case {
        uint64_t clock;
        uint64_t point27;
        uint64_t expectedClock;
        uint32_t skipped;
        size_t pointsLeft;
    };
    const Case cases[] = {
        {0, 27000000, 3776512, 1844, 0},         // 1845 whole packs reach the point; one stays before it
        {3776512, 27000000, 3776512, 0, 1},      // within 4096 bytes: no jump, the point waits
        {2048, 13500000, 1888256 - 2048, 920, 0}, // half a second from one pack in
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point27);
        CHD_DVDMuxer muxer;
        HD_VIDEO_MUXINFO_STRUCT* info = muxer.GetOrCreateVideoMuxInfo(0);
        info->nNumBytesWritten = c.clock;
        info->rAngleSCRPoints.push_back(c.point27);
        muxer.CalculateAdjustableSCR();
        EXPECT_EQ(info->nNumBytesWritten, c.expectedClock);
        EXPECT_EQ(info->nNumSkippedPacks, c.skipped);
        EXPECT_EQ(info->rAngleSCRPoints.size(), c.pointsLeft);
    }
    // A point already passed is dropped without a jump.
    CHD_DVDMuxer muxer;
    HD_VIDEO_MUXINFO_STRUCT* info = muxer.GetOrCreateVideoMuxInfo(0);
    info->nNumBytesWritten = 3780000;
    info->rAngleSCRPoints.push_back(27000000 / 2);
    muxer.CalculateAdjustableSCR();
    EXPECT_EQ(info->nNumBytesWritten, 3780000u);
    EXPECT_TRUE(info->rAngleSCRPoints.empty());
}

// An angle other than the main one jumps only where its next picture's data would wait in the buffer
// longer than a second, not to hold it as close to its decode time as its start offset (none here;
// audio due far ahead): a picture 0.8 s ahead leaves the clock where it is, one 1.5 s ahead moves it
// on to one pack before half a second.
TEST(HD_DVDMuxer, AnotherAnglesClockJumpsOnlyBeyondTheLongestHold)
{
    const struct {
        uint64_t point27;
        double to; // seconds; 0: the clock stays
    } cases[] = {{21600000, 0}, {40500000, 0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.point27);
        CHD_DVDMuxer muxer;
        FakeVideoAsset a(29.97, 2), b(29.97, 2);
        ASSERT_EQ(muxer.AttachVideoInput(&a, 0, 0, 0, 0), 0);
        ASSERT_EQ(muxer.AttachVideoInput(&b, 0, 0, 0, 1), 0);
        muxer.GetOrCreateVideoMuxInfo(0);
        HD_VIDEO_MUXINFO_STRUCT* info = muxer.GetOrCreateVideoMuxInfo(1);
        muxer.AddToMCASCRMonitorQ(900000, 0); // audio at 10 s
        muxer.SetCurrAngleID(1);
        info->nNumBytesWritten = 0;
        info->rAngleSCRPoints.push_back(c.point27);
        muxer.CalculateAdjustableSCRForAngleVOBU();
        const uint64_t target = uint64_t(c.to * muxer.GetMuxRate());
        EXPECT_EQ(info->nNumBytesWritten, c.to ? target / 2048 * 2048 - 2048 : 0u);
    }
}

TEST(HD_DVDMuxer, AngleTurnsFollowTheUnitCounter)
{
    CHD_DVDMuxer muxer;
    // Without a second video input the current angle stays.
    muxer.SetILVUCounter(5);
    EXPECT_EQ(muxer.ReCalculateAngleID(), 0u);
    FakeVideoAsset a(29.97, 2), b(29.97, 2), c(29.97, 2);
    ASSERT_EQ(muxer.AttachVideoInput(&a, 0, 0, 0, 0), 0);
    ASSERT_EQ(muxer.AttachVideoInput(&b, 0, 0, 0, 1), 0);
    ASSERT_EQ(muxer.AttachVideoInput(&c, 0, 0, 0, 2), 0);
    muxer.Initialize();
    // Units of three VOBUs, three angles: 0-2 angle 0, 3-5 angle 1, 6-8 angle 2, 9 angle 0 again.
    const uint16_t expected[] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 0};
    for (uint64_t counter = 0; counter < 10; ++counter) {
        muxer.SetILVUCounter(counter);
        EXPECT_EQ(muxer.ReCalculateAngleID(), expected[counter]) << counter;
        EXPECT_EQ(muxer.GetCurrAngleID(), expected[counter]);
    }
    muxer.SetILVUSize(1);
    muxer.ResetILVUSizeToOriginal();
    EXPECT_EQ(muxer.GetILVUSize(), 3u);
    EXPECT_EQ(muxer.GetNextAngle(), 0u);
}
