// The HD copy multiplexer's run set-up and scheduling: frame timing, the initial delay, angles that
// start later, the audio queues and their trimming, the bit-rate budget, cells on GOP starts, the
// byte-clock jumps, the audio push rules and the subpicture and PCI feeds. Runs go through Mux
// (whose worker sets the run up before it holds at a pause point) over ffmpeg-made streams parsed
// by the asset layer where the rule is about real streams, and over in-memory assets where a test
// must decide the exact unit sizes and times.
#include "HDMuxer/HD_DVDMuxer.h"

#include "../Muxer/MuxerClipFixtures.h"
#include "../Muxer/MuxerFakeAssets.h"
#include "HDMuxerTestProgram.h"
#include "../ToolRunner.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "DataObjects/DVDProject.h"
#include "HDMuxer/HDVOBFile.h"
#include "Muxer/MuxerClockRules.h"
#include "Support/CDVDProgressManager.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace MuxerTest;

namespace {

constexpr uint64_t kHDSetupSecond = 27000000;

// A multiplexer over in-memory assets with an output file.
struct HDSetupProgram : HDMuxerTestProgram {
    using HDMuxerTestProgram::HDMuxerTestProgram;
    // count pictures of `size` bytes at the rate, one GOP.
    FakeVideoAsset& addVideo(uint16_t angle, double fps, uint32_t count, uint32_t size, uint64_t startSCR = 0,
                             uint64_t bitRate = 6000000)
    {
        auto video = std::make_shared<FakeVideoAsset>(fps, 2, bitRate);
        addPictures(*video, count, size, fps > 29.9 && fps < 30 ? 900900 : fps > 0 ? uint64_t(27000000 / fps) : 0);
        EXPECT_EQ(muxer->AttachVideoInput(video.get(), startSCR, 0, startSCR + 10 * kHDSetupSecond, angle), 0);
        videos.push_back(video);
        return *video;
    }
    FakeAudioAsset& addAudio(int32_t kind, uint32_t count, uint32_t size, uint64_t interval, uint64_t startSCR = 0)
    {
        auto audio = std::make_shared<FakeAudioAsset>(kind);
        audio->addFrames(count, size, interval);
        EXPECT_EQ(muxer->AttachAudioInput(audio.get(), startSCR, 0, 0, 0), 0);
        audios.push_back(audio);
        return *audio;
    }
};

// Polls until the run reaches one of the statuses; false after a minute.
bool hdSetupWaitFor(CHD_DVDMuxer& muxer, std::initializer_list<tModuleStatus> statuses)
{
    for (int i = 0; i < 6000; ++i) {
        const tModuleStatus s = muxer.GetStatus();
        for (tModuleStatus wanted : statuses)
            if (s == wanted)
                return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Starts a run that holds after its set-up (a pause point at 0 stops it at its first picture); the
// status it reached: 6 once set up, 5 when the set-up failed. A run that fails reading its first
// video pack right after the set-up counts as set up.
tModuleStatus hdSetupRun(CHD_DVDMuxer& muxer, GeneralCallStruct& call, uint8_t trim)
{
    muxer.PauseAt(0);
    EXPECT_EQ(muxer.Mux(&call, 0, trim), 0);
    EXPECT_TRUE(hdSetupWaitFor(muxer, {kModuleStatusWaitingForSubPic, kModuleStatusFailed}));
    const tModuleStatus status = muxer.GetStatus();
    if (status == kModuleStatusFailed && muxer.GetRunResult() == VIDEO_INPUTFILE_READ_ERR)
        return kModuleStatusWaitingForSubPic;
    return status;
}

void hdSetupEndRun(CHD_DVDMuxer& muxer)
{
    muxer.Stop();
    EXPECT_EQ(muxer.WaitForFinishMux(0xFFFFFFFF), 0);
}

// ffmpeg-made streams parsed by the asset layer.
struct HDSetupClips {
    QTemporaryDir dir;
    std::shared_ptr<DVDProject> project = DVDProject::createProject();
    std::string at(const std::string& name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }
    std::shared_ptr<DVDVideoAsset> mpeg2(const std::string& name, const std::string& rate, int frames,
                                         const std::string& size = "720x480")
    {
        if (DiscTest::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=" + size + ":rate=" + rate,
                               "-frames:v", std::to_string(frames), "-c:v", "mpeg2video", "-g", "12", "-bf", "2",
                               "-b:v", "5M", "-maxrate", "8M", "-bufsize", "1835k", "-aspect", "4:3", at(name)}) != 0)
            return nullptr;
        return parsedAsset<DVDVideoAsset>(project.get(), at(name));
    }
    std::shared_ptr<DVDAudioAsset> tone(const std::string& name, const std::string& seconds, const std::string& codec,
                                        std::vector<std::string> options = {})
    {
        if (makeTestTone(at(name), 440, seconds, codec, options) != 0)
            return nullptr;
        return parsedAsset<DVDAudioAsset>(project.get(), at(name));
    }
};

} // namespace

// ---- Frame timing and the initial delay ----

TEST(HD_DVDMuxerSetup, FrameTimingOfFFmpegClipsThroughARun)
{
    if (DiscTest::FindTool("ffmpeg").empty())
        GTEST_SKIP() << "ffmpeg missing";
    struct Case {
        const char* rate;
        const char* size;
        uint32_t ticks27;
        uint32_t ticks90;
    };
    for (const Case& c : {Case{"30000/1001", "720x480", 900900, 3003}, Case{"25", "720x576", 1080000, 3600}}) {
        SCOPED_TRACE(c.rate);
        HDSetupClips clips;
        ASSERT_TRUE(clips.dir.isValid());
        auto video = clips.mpeg2("clip.m2v", c.rate, 24, c.size);
        auto ac3 = clips.tone("tone.ac3", "1", "ac3", {"-b:a", "192k"});
        ASSERT_TRUE(video);
        ASSERT_TRUE(ac3);
        ASSERT_EQ(video->getParsingState(), DVDAsset::ePARSESTATE_PARSED);
        const std::string vob = clips.at("VTS_01_1.EVO");
        CStdFile file(vob.c_str(), CStdFile::kModeCreateTruncate);
        GeneralCallStruct call; // before the multiplexer: its worker calls back until it is joined
        CHD_DVDMuxer muxer;
        ASSERT_EQ(muxer.AttachVideoInput(video.get(), 0, 0, 10 * kHDSetupSecond, 0), 0);
        ASSERT_EQ(muxer.AttachAudioInput(ac3.get(), 0, 0, 0, 0), 0);
        muxer.AttachOutputFile(&file, 0);
        ASSERT_EQ(hdSetupRun(muxer, call, 0), kModuleStatusWaitingForSubPic);
        EXPECT_EQ(muxer.GetTicksPerFrame(), c.ticks27);
        EXPECT_EQ(muxer.GetTicksPerFrameIn90kHz(), c.ticks90);
        // The delay is whole frames, at least six, and the audio starts with the first picture.
        const uint64_t delay = muxer.GetAngleSCROffset(0);
        EXPECT_EQ(delay % c.ticks27, 0u);
        EXPECT_GE(delay, 6u * c.ticks27);
        EXPECT_EQ(muxer.GetAudioStreamCode(0), 0x180u);
        EXPECT_EQ(muxer.GetAudioStartOffset(0), muxer.GetVideoStartDelay());
        ASSERT_FALSE(muxer.GetQueuedAudioPTS(0).empty());
        EXPECT_EQ(uint64_t(muxer.GetQueuedAudioPTS(0).front()), muxer.GetVideoStartDelay());
        hdSetupEndRun(muxer);
    }
}

TEST(HD_DVDMuxerSetup, AnyOtherRateByItsOwnValue)
{
    // 30.0 lies outside the 29.97 band (no DVD stream has it, so the asset is made in memory).
    struct Case {
        double fps;
        uint32_t ticks27;
        uint32_t ticks90;
    };
    for (const Case& c : {Case{29.97, 900900, 3003}, Case{25.0, 1080000, 3600}, Case{30.0, 900000, 3000},
                          Case{23.976, 1126126, 3753}}) {
        SCOPED_TRACE(c.fps);
        HDSetupProgram p("HD_DVDMuxerSetup_rate.EVO");
        p.addVideo(0, c.fps, 30, 20000);
        // The timing is set up before the first VOBU, by the set-up the worker runs (a whole run over
        // these pictures fails at its first VOBU, see below; the run's own path is taken by the
        // ffmpeg clips above).
        ASSERT_EQ(p.setUp(), 0);
        EXPECT_EQ(p.muxer->GetTicksPerFrame(), c.ticks27);
        EXPECT_EQ(p.muxer->GetTicksPerFrameIn90kHz(), c.ticks90);
    }
    // No rate at all cannot be cut into frames.
    HDSetupProgram p("HD_DVDMuxerSetup_norate.EVO");
    p.addVideo(0, 0.0, 30, 20000);
    EXPECT_EQ(p.setUp(), INVALID_FRAME_RATE);
}

TEST(HD_DVDMuxerSetup, PicturesWhoseGOPsCannotBeWalkedFailTheRunAtItsFirstVOBU)
{
    // Thirty in-memory pictures without GOP descriptors: no VOBU can take a picture, and the run fails
    // at its first VOBU (held there by the pause point or not) instead of writing navigation packs
    // until the VOB is full.
    GeneralCallStruct call; // before the multiplexer: its worker calls back until it is joined
    HDSetupProgram p("HD_DVDMuxerSetup_unreadable.EVO");
    p.addVideo(0, 29.97, 30, 20000);
    p.muxer->PauseAt(0);
    ASSERT_EQ(p.muxer->Mux(&call, 0, 0), 0);
    bool ended = false;
    for (int i = 0; i < 1000 && !ended; ++i) {
        const tModuleStatus s = p.muxer->GetStatus();
        ended = s == kModuleStatusFailed || s == kModuleStatusFinished;
        if (!ended && QFileInfo(QString::fromStdString(p.path)).size() > (4 << 20))
            break; // a run that goes on writing: stopped below rather than left to fill the volume
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(p.muxer->GetStatus(), kModuleStatusFailed);
    EXPECT_EQ(p.muxer->GetRunResult(), CAN_T_DETERMINE_VOBU_LENGTH_ERR);
    hdSetupEndRun(*p.muxer);
    EXPECT_LT(QFileInfo(QString::fromStdString(p.path)).size(), 64 * 2048);
}

TEST(HD_DVDMuxerSetup, InitialDelayCoversTheFirstPacks)
{
    // One AC-3 stream and a first picture of X bytes with X - 2012 a multiple of 2025: P = (X - 2012)
    // / 2025 + 1 video packs and no rest; the delay covers 1 + P + 1 packs at 3,780,000 bytes per
    // second, rounded up to whole frames and to at least six.
    struct Case {
        uint32_t bytes;
        uint64_t packs;
        uint64_t delay;
    };
    const Case cases[] = {
        {2012 + 2025 * 19, 20, 6 * 900900},  // 22 packs: 321,829 ticks, six frames at least
        {2012 + 2025 * 400, 401, 7 * 900900}, // 403 packs: 5,895,315 ticks, seven frames
        {1000, 1, 6 * 900900},                // under one pack's payload: one pack
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        HDSetupProgram p("HD_DVDMuxerSetup_delay.EVO");
        p.addVideo(0, 29.97, 30, c.bytes);
        p.addAudio(DVDAsset::eASSETFORMAT_AUDIO_AC3, 40, 768, 864000);
        ASSERT_EQ(p.setUp(), 0);
        const uint64_t rest = c.bytes > 2012 ? (c.bytes - 2012) % 2025 : 0;
        EXPECT_EQ(rest, 0u);
        EXPECT_EQ(MuxerClockRules::FirstPicturePacksOf(c.bytes).packs, c.packs);
        EXPECT_EQ(p.muxer->GetAngleSCROffset(0), c.delay);
        EXPECT_EQ(p.muxer->GetVideoStartDelay(), c.delay);
        const HD_VIDEO_MUXINFO_STRUCT* main = p.muxer->GetVideoMuxInfo(0);
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(main->nVideoTxTime, uint64_t((c.packs * 2048 + 4115) * 27000000.0 / 3780000.0));
        // Every time of the angle carries the delay; the video ends 30 frames after it.
        EXPECT_EQ(main->rCurrVUDesc.dts, c.delay);
        EXPECT_EQ(p.muxer->GetVideoEndSCR(), 30 * 900900 + c.delay);
        EXPECT_EQ(main->nEndPTS, 30 * 900900 + c.delay);
        EXPECT_EQ(p.muxer->GetAudioStartPTSMap().begin()->first, uint32_t(c.delay / 300));
    }
}

TEST(HD_DVDMuxerSetup, AnAngleThatStartsLaterShowsNoPictureUntilThen)
{
    HDSetupProgram p("HD_DVDMuxerSetup_angles.EVO");
    p.addVideo(0, 29.97, 120, 20000);
    p.addVideo(1, 29.97, 60, 20000, 2 * kHDSetupSecond);
    ASSERT_EQ(p.setUp(), 0);
    CHD_DVDMuxer& m = *p.muxer;
    EXPECT_EQ(m.GetCurrDescPresentationType(0), 0u);
    EXPECT_EQ(m.GetCurrDescPresentationType(1), 0xE0000000u);
    EXPECT_EQ(m.GetAngleSCROffset(1), m.GetAngleSCROffset(0) + 54000000);
    EXPECT_TRUE(m.IsNewVOBPerCell());
    // Its empty lead-in ends two seconds after angle 0's first GOP starts; it has no VOB yet.
    const HD_VIDEO_MUXINFO_STRUCT* later = m.GetVideoMuxInfo(1);
    const HD_VIDEO_MUXINFO_STRUCT* main = m.GetVideoMuxInfo(0);
    EXPECT_EQ(later->rCurrVUDesc.gopInfo.gopEndPTS, main->rCurrVUDesc.gopInfo.gopStartPTS + 54000000);
    EXPECT_EQ(later->nEndPTS, 60 * 900900 + m.GetAngleSCROffset(1));
    EXPECT_EQ(m.GetVOBIDNumber(0), 1u);
    EXPECT_EQ(m.GetLastVOBID(), 1u);

    // Two angles that start together share the VOB numbering instead.
    HDSetupProgram q("HD_DVDMuxerSetup_angles2.EVO");
    q.addVideo(0, 29.97, 60, 20000);
    q.addVideo(1, 29.97, 60, 20000);
    ASSERT_EQ(q.setUp(), 0);
    EXPECT_FALSE(q.muxer->IsNewVOBPerCell());
    EXPECT_EQ(q.muxer->GetCurrDescPresentationType(1), 0u);
    EXPECT_EQ(q.muxer->GetAngleSCROffset(1), q.muxer->GetAngleSCROffset(0));
    EXPECT_EQ(q.muxer->GetVOBIDNumber(1), 2u);
}

TEST(HD_DVDMuxerSetup, AudioUnitsWithoutDistanceFailTheRun)
{
    HDSetupProgram p("HD_DVDMuxerSetup_equalpts.EVO");
    p.addVideo(0, 29.97, 30, 20000);
    p.addAudio(DVDAsset::eASSETFORMAT_AUDIO_AC3, 10, 768, 0); // every unit at PTS 0
    EXPECT_EQ(p.setUp(), MUXER_INTERNAL_ERROR);

    // Through the worker: the run fails and reports it.
    GeneralCallStruct call;
    HDSetupProgram q("HD_DVDMuxerSetup_equalpts2.EVO");
    q.addVideo(0, 29.97, 30, 20000);
    q.addAudio(DVDAsset::eASSETFORMAT_AUDIO_AC3, 10, 768, 0);
    EXPECT_EQ(hdSetupRun(*q.muxer, call, 0), kModuleStatusFailed);
    EXPECT_EQ(call.phase, 2u);
    EXPECT_EQ(q.muxer->WaitForFinishMux(0xFFFFFFFF), 0);
}

TEST(HD_DVDMuxerSetup, AudioLongerThanTheVideoEndsWithItWhenTrimmed)
{
    if (DiscTest::FindTool("ffmpeg").empty() || DiscTest::FindTool("ffprobe").empty())
        GTEST_SKIP() << "ffmpeg/ffprobe missing";
    HDSetupClips clips;
    ASSERT_TRUE(clips.dir.isValid());
    auto video = clips.mpeg2("clip.m2v", "30000/1001", 36); // 1.2 s
    auto ac3 = clips.tone("tone.ac3", "3", "ac3", {"-b:a", "192k"});
    ASSERT_TRUE(video && ac3);
    // ffprobe counts the AC-3 frames the untrimmed stream ends after.
    std::string frames;
    ASSERT_EQ(DiscTest::RunTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-count_packets", "-show_entries",
                                 "stream=nb_read_packets", "-of", "csv=p=0", clips.at("tone.ac3")},
                                &frames),
              0);
    const uint32_t total = uint32_t(std::stoul(frames));
    for (const uint8_t trim : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(int(trim));
        const std::string vob = clips.at("VTS_01_1.EVO");
        CStdFile file(vob.c_str(), CStdFile::kModeCreateTruncate);
        GeneralCallStruct call;
        CHD_DVDMuxer muxer;
        ASSERT_EQ(muxer.AttachVideoInput(video.get(), 0, 0, 10 * kHDSetupSecond, 0), 0);
        ASSERT_EQ(muxer.AttachAudioInput(ac3.get(), 0, 0, 0, 0), 0);
        muxer.AttachOutputFile(&file, 0);
        ASSERT_EQ(hdSetupRun(muxer, call, trim), kModuleStatusWaitingForSubPic);
        const uint32_t end = muxer.GetAudioEndAUID(0);
        if (!trim) {
            EXPECT_EQ(end, total);
        } else {
            // The unit playing when the video ends.
            const uint64_t videoLength = muxer.GetVideoEndSCR() - muxer.GetAudioStartOffset(0);
            _AudioAccessUnitDescriptor unit{};
            ASSERT_EQ(ac3->getAudioAUDescAtauID(end, &unit), 0);
            EXPECT_LE(unit.pts, videoLength);
            EXPECT_GT(unit.pts + muxer.GetAudioAUDuration(0), videoLength);
            EXPECT_LT(end, total);
        }
        hdSetupEndRun(muxer);
    }
}

TEST(HD_DVDMuxerSetup, BitRatesMustFitTheMuxRate)
{
    // 8 x 3,780,000 = 30,240,000 bit/s with one angle; 8,000,000 with two (1,000,000 bytes/s).
    struct Case {
        int angles;
        uint64_t videoRate;
        int32_t code;
    };
    const Case cases[] = {
        {1, 30240000 - 192000 - 200000, 0},
        {1, 30240000 - 192000 - 200000 + 1, MUX_BITRATE_TOO_HIGH},
        {2, 8000000 - 192000 - 200000, 0},
        {2, 8000000 - 192000 - 200000 + 1, MCA_MUX_BITRATE_TOO_HIGH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.videoRate);
        HDSetupProgram p("HD_DVDMuxerSetup_rates.EVO");
        for (int a = 0; a < c.angles; ++a)
            p.addVideo(uint16_t(a), 29.97, 30, 20000, 0, c.videoRate);
        p.addAudio(DVDAsset::eASSETFORMAT_AUDIO_AC3, 40, 768, 864000); // 192 kbit/s
        EXPECT_EQ(p.setUp(), c.code);
    }
}

TEST(HD_DVDMuxerSetup, AudioSlotsBySetUpCoding)
{
    HDSetupProgram p("HD_DVDMuxerSetup_slots.EVO");
    const int32_t kinds[] = {DVDAsset::eASSETFORMAT_AUDIO_AC3, DVDAsset::eASSETFORMAT_AUDIO_PCM,
                             DVDAsset::eASSETFORMAT_AUDIO_AC3, DVDAsset::eASSETFORMAT_AUDIO_MPEG1L2};
    for (int32_t kind : kinds)
        p.addAudio(kind, 10, 768, 864000);
    struct Expected {
        uint32_t code;
        uint32_t packet;
        uint32_t payloadMax;
        uint8_t subStream;
    };
    // The fake's linear PCM packs 2000 bytes.
    const Expected expected[] = {{0x180, 2016, 2020, 0}, {0x1A0, 2000, 2007, 0}, {0x180, 2016, 2020, 1}, {0x1C0, 2020, 2020, 0}};
    for (uint16_t slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(p.muxer->GetAudioStreamCode(slot), expected[slot].code);
        EXPECT_EQ(p.muxer->GetAudioPacketSize(slot), expected[slot].packet);
        EXPECT_EQ(p.muxer->GetAudioPacketPayloadMax(slot), expected[slot].payloadMax);
        EXPECT_EQ(p.muxer->GetAudioSubStreamNo(slot), expected[slot].subStream);
    }
}

// ---- Cells, angles and the byte clock ----

TEST(HD_DVDMuxerSetup, CellStartsMoveOntoTheirGOPStarts)
{
    struct Case {
        std::deque<uint32_t> given;
        std::deque<uint32_t> kept;
    };
    const Case cases[] = {
        {{0, 150, 300}, {150, 300}}, // already GOP starts
        {{0, 157}, {150}},           // mid-GOP: the GOP's first picture
    };
    for (const Case& c : cases) {
        HDSetupProgram p("HD_DVDMuxerSetup_cells.EVO");
        auto video = std::make_shared<FakeGOPVideo>(std::vector<uint32_t>(24, 15));
        ASSERT_EQ(p.muxer->AttachVideoInput(video.get(), 0, 0, 100 * kHDSetupSecond, 0), 0);
        p.videos.push_back(video);
        p.muxer->SetCellBoundaries(c.given, std::deque<uint32_t>(c.given.size(), 0));
        ASSERT_EQ(p.setUp(), 0);
        EXPECT_EQ(p.muxer->GetCellBoundInfoTable(), c.kept);
        const uint64_t offset = p.muxer->GetAngleSCROffset(0);
        ASSERT_EQ(p.muxer->GetCellStartPTS().size(), c.kept.size());
        for (size_t k = 0; k < c.kept.size(); ++k)
            EXPECT_EQ(p.muxer->GetCellStartPTS()[k], video->units[c.kept[k]].gopInfo.gopStartPTS + offset) << k;
        // The angle knows where its next cell starts.
        EXPECT_EQ(p.muxer->GetVideoMuxInfo(0)->nNextCellStartID, c.kept.front());
    }
}

TEST(HD_DVDMuxerSetup, QueriesOfAnAngleOutOfRange)
{
    CHD_DVDMuxer muxer;
    EXPECT_EQ(muxer.GetCurrDescPresentationType(9), 0xE0000000u);
    EXPECT_EQ(muxer.GetSeqEndCodeStatus(9), 0u);
    EXPECT_EQ(codeOf([&] { muxer.GetCellIDNumber(9); }), MUXER_INTERNAL_ERROR);
    EXPECT_EQ(codeOf([&] { muxer.GetCurrMuxerSCR(9); }), MUXER_INTERNAL_ERROR);
    // A sequence-end status for another unit changes nothing.
    HD_VIDEO_MUXINFO_STRUCT* info = muxer.GetOrCreateVideoMuxInfo(0);
    info->rCurrVUDesc.auID = 7;
    muxer.SetSeqEndCodeStatus(0, 0x08000000, 8);
    EXPECT_EQ(muxer.GetSeqEndCodeStatus(0), 0u);
    muxer.SetSeqEndCodeStatus(0, 0x08000000, 7);
    EXPECT_EQ(muxer.GetSeqEndCodeStatus(0), 0x08000000u);
}

TEST(HD_DVDMuxerSetup, ByteClockJumpRule)
{
    // The rule both multiplexers use: not within 4096 bytes, to one pack before the target's pack.
    struct Case {
        uint64_t clock;
        uint64_t target;
        bool lessThan;
        uint64_t moved;
    };
    const Case cases[] = {
        {0, 4095, false, 0},     {0, 4095, true, 0},      {0, 4096, false, 0},  {0, 4096, true, 2048},
        {0, 6144, false, 4096},  {2048, 6144, false, 2048}, {2048, 8191, false, 4096}, {10240, 8000, false, 10240},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MuxerClockRules::ClockJumpTarget(c.clock, c.target, c.lessThan), c.moved)
            << c.clock << " " << c.target << " " << c.lessThan;
    // The last audio packs: below (n + 1) packs before the time nothing moves.
    EXPECT_EQ(MuxerClockRules::LastAudioPacksClock(0, 3 * 2048, 2), 0u);
    EXPECT_EQ(MuxerClockRules::LastAudioPacksClock(0, 3 * 2048 + 2047, 2), 0u);
    EXPECT_EQ(MuxerClockRules::LastAudioPacksClock(0, 5 * 2048 + 100, 2), 2u * 2048);
    EXPECT_EQ(MuxerClockRules::LastAudioPacksClock(4096, 5 * 2048, 2), 4096u);
}

TEST(HD_DVDMuxerSetup, ClockJumpsToJustBeforeALateAudioStart)
{
    // Audio that starts 3 s after the video and nothing else due: the clock jumps to 5770 ticks
    // before the audio's first frame, less one pack.
    HDSetupProgram p("HD_DVDMuxerSetup_lateaudio.EVO");
    p.addVideo(0, 29.97, 150, 20000);
    p.addAudio(DVDAsset::eASSETFORMAT_AUDIO_AC3, 40, 768, 864000, 3 * kHDSetupSecond);
    ASSERT_EQ(p.setUp(), 0);
    CHD_DVDMuxer& m = *p.muxer;
    const uint32_t audioStart = m.GetAudioStartPTSMap().begin()->first;
    EXPECT_EQ(audioStart, uint32_t((3 * kHDSetupSecond + m.GetVideoStartDelay()) / 300));
    HD_VIDEO_MUXINFO_STRUCT* main = m.GetVideoMuxInfo(0);
    // The next picture is due well after the audio.
    main->rCurrVUDesc.dts = m.GetAngleSCROffset(0) + 5 * kHDSetupSecond;
    m.CalculateAdjustableSCR();
    const uint64_t target = uint64_t(double(audioStart - 5770) * 300.0 * 3780000.0 / 27000000.0);
    EXPECT_EQ(main->nNumBytesWritten, target / 2048 * 2048 - 2048);
    EXPECT_EQ(main->nNumSkippedPacks, (target / 2048 * 2048 - 2048) / 2048);
    // Once there, a second look finds nothing to jump to.
    const uint64_t clock = main->nNumBytesWritten;
    m.CalculateAdjustableSCR();
    EXPECT_EQ(main->nNumBytesWritten, clock);
}

// ---- Audio scheduling ----

TEST(HD_DVDMuxerSetup, EndOfVOBAudioPayloadRule)
{
    // AC-3 units of 768 bytes every 864,000 ticks, the current one at 10,000,000.
    MuxerClockRules::AudioUnitAtVOBUEnd unit{10000000, 768, 768, 864000, 2016};
    // A whole unit that ends after the limit belongs to the next VOB.
    EXPECT_EQ(MuxerClockRules::EndOfVOBAudioPayload(unit, 10863999.0), 0u);
    // A partly packed one leaves its rest.
    unit.size = 300;
    EXPECT_EQ(MuxerClockRules::EndOfVOBAudioPayload(unit, 10863999.0), 300u);
    // Units that end by the limit are added.
    EXPECT_EQ(MuxerClockRules::EndOfVOBAudioPayload(unit, 10864000.0), 300u + 768);
    EXPECT_EQ(MuxerClockRules::EndOfVOBAudioPayload(unit, 10000000.0 + 3 * 864000), 300u + 3 * 768);
}

TEST(HD_DVDMuxerSetup, AudioSchedulingOverTheSetUpQueues)
{
    HDSetupProgram p("HD_DVDMuxerSetup_audio.EVO");
    p.addVideo(0, 29.97, 60, 20000);
    p.addAudio(DVDAsset::eASSETFORMAT_AUDIO_AC3, 40, 768, 864000);
    p.addAudio(DVDAsset::eASSETFORMAT_AUDIO_MPEG1L2, 40, 576, 2160000);
    ASSERT_EQ(p.setUp(), 0);
    CHD_DVDMuxer& m = *p.muxer;
    HD_VIDEO_MUXINFO_STRUCT* main = m.GetVideoMuxInfo(0);

    // Each slot's buffer holds two packs' worth at the start: the two slots add up.
    const double start = double(m.GetVideoStartDelay());
    EXPECT_EQ(m.GetNumAudioPacksToBeOut(start), 4u);

    // The end-of-VOB payload through the multiplexer: the VOBU ends before the first AC-3 unit ends.
    const uint64_t pts = m.GetCurrAudioUnit(0).pts;
    main->nVOBUEndSCR = pts + 864000 - 1;
    main->nVOBUTargetBytes = 10 * 3780000; // far ahead: the VOBU end is the limit
    EXPECT_EQ(m.GetEndOfVOBAudioPayload(0), 0u);
    // Two units end by it: the current one and both that follow are counted.
    main->nVOBUEndSCR = pts + 2 * 864000;
    EXPECT_EQ(m.GetEndOfVOBAudioPayload(0), 3u * 768);

    // Pushing: a unit well before the VOBU end may go, one at or after it may not.
    main->nVOBUEndSCR = pts + 10 * 864000;
    EXPECT_TRUE(m.IsNextAudioPushable(0, 0, 0));
    main->nVOBUEndSCR = pts;
    EXPECT_FALSE(m.IsNextAudioPushable(0, 0, 0));
    EXPECT_FALSE(m.IsNextAudioPushable(0, 1, 0));

    // The last audio packs: a time below (n + 1) packs leaves the clock alone.
    main->nNumBytesWritten = 0;
    m.AdjustLastAudioPackSCR(uint64_t(3 * 2048 * 27000000.0 / 3780000.0), 0, 2);
    EXPECT_EQ(main->nNumBytesWritten, 0u);
    m.AdjustLastAudioPackSCR(kHDSetupSecond, 0, 2);
    EXPECT_EQ(main->nNumBytesWritten, (3780000u - 3 * 2048) / 2048 * 2048);

    // Padding advances one pack and the next cycles follow the clock.
    const uint64_t before = main->nNumBytesWritten;
    m.OutputPadding();
    EXPECT_EQ(main->nNumBytesWritten, before + 2048);
    ASSERT_EQ(m.GetNextAudioCycles().size(), 2u);
    EXPECT_DOUBLE_EQ(m.GetNextAudioCycles().front(), double(before + 2048 + 768 + 2065) * 27000000.0 / 3780000.0);
}

// ---- Feeds ----

TEST(HD_DVDMuxerSetup, SubpictureFeedsAreKeyedOnWholeFrames)
{
    HDSetupProgram p("HD_DVDMuxerSetup_sp.EVO");
    p.addVideo(0, 29.97, 60, 20000);
    uint8_t unit[16] = {1, 2, 3};
    AUX_DATA_FEED_STRUCT feed;
    feed.streamNum = 3;
    feed.time = kHDSetupSecond;
    feed.dataSize = sizeof(unit);
    feed.data = unit;
    EXPECT_EQ(p.muxer->FeedSubPicData(&feed), 0);
    EXPECT_EQ(p.muxer->GetSubPicFeedTimes(), std::vector<uint32_t>{90090}); // 30 frames of 3003
    feed.streamNum = 32;
    EXPECT_EQ(codeOf([&] { p.muxer->FeedSubPicData(&feed); }), MUXER_INTERNAL_ERROR);
    EXPECT_EQ(p.muxer->QuerySubPicDataFeedQSize(), 1u);
    EXPECT_EQ(codeOf([&] { p.muxer->FeedSubPicData(nullptr); }), MUXER_INTERNAL_ERROR);
    // A size without its bytes is refused as well; nothing is queued.
    feed.streamNum = 3;
    feed.data = nullptr;
    EXPECT_EQ(codeOf([&] { p.muxer->FeedSubPicData(&feed); }), MUXER_INTERNAL_ERROR);
    EXPECT_EQ(p.muxer->QuerySubPicDataFeedQSize(), 1u);
}

TEST(HD_DVDMuxerSetup, TheFirstPCIPayloadOfACellStays)
{
    HDSetupProgram p("HD_DVDMuxerSetup_pci.EVO");
    p.addVideo(0, 29.97, 60, 20000);
    std::vector<uint8_t> first(976, 0x11), second(976, 0x22);
    AUX_DATA_FEED_STRUCT feed;
    feed.programNum = 1;
    feed.dataSize = 976;
    feed.data = first.data();
    EXPECT_EQ(p.muxer->FeedPCIData(&feed), 0);
    feed.data = second.data();
    EXPECT_EQ(p.muxer->FeedPCIData(&feed), 0);
    EXPECT_EQ(p.muxer->GetNumPCIFeeds(), 1u);
    feed.dataSize = 979;
    EXPECT_EQ(codeOf([&] { p.muxer->FeedPCIData(&feed); }), MUXER_INTERNAL_ERROR);
    // The set-up puts the first cell's payload into the angle's buffer and lets it go.
    ASSERT_EQ(p.setUp(), 0);
    EXPECT_EQ(p.muxer->GetNumPCIFeeds(), 0u);
    const HD_PCI_STRUCT* pci = p.muxer->GetCellPCIStruct(0);
    ASSERT_NE(pci, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(pci->bytes, pci->bytes + 976), first);
}

TEST(HD_DVDMuxerSetup, FeedsWhileTheWorkerRuns)
{
    // A feeder thread pushes PCI payloads and subpictures while the worker sets the run up (it takes
    // the first cell's payload) and waits at its pause point (it looks at the subpicture queue).
    GeneralCallStruct call;
    HDSetupProgram p("HD_DVDMuxerSetup_feeder.EVO");
    p.addVideo(0, 29.97, 60, 20000);
    p.muxer->CalculateTicksPerFrame(); // the feeds round to frames from the first one on
    std::atomic<bool> go{false};
    std::thread feeder([&] {
        while (!go.load())
            std::this_thread::yield();
        std::vector<uint8_t> pci(976, 0x5A), unit(64, 0xA5);
        for (uint32_t k = 1; k <= 200; ++k) {
            AUX_DATA_FEED_STRUCT feed;
            feed.programNum = k;
            feed.dataSize = 976;
            feed.data = pci.data();
            p.muxer->FeedPCIData(&feed);
            AUX_DATA_FEED_STRUCT sp;
            sp.streamNum = k % 32;
            sp.time = uint64_t(k) * 900900;
            sp.dataSize = uint32_t(unit.size());
            sp.data = unit.data();
            p.muxer->FeedSubPicData(&sp);
        }
    });
    p.muxer->PauseAt(0);
    ASSERT_EQ(p.muxer->Mux(&call, 0, 0), 0);
    go = true;
    feeder.join();
    EXPECT_EQ(p.muxer->QuerySubPicDataFeedQSize(), 200u);
    // The worker may have taken the first cell's payload already; the others all stay.
    EXPECT_GE(p.muxer->GetNumPCIFeeds(), 199u);
    // The run goes on (or ends at its byte-less pictures) while the feeds come in.
    EXPECT_TRUE(hdSetupWaitFor(*p.muxer, {kModuleStatusRunning, kModuleStatusWaitingForSubPic, kModuleStatusFailed}));
    hdSetupEndRun(*p.muxer);
}

// ---- Picture flags and cell ends ----

TEST(HD_DVDMuxerSetup, ReferencePicturesOfAVOBU)
{
    struct Picture {
        int32_t type; // 1 I, 2 P, 3 B
        uint16_t fields;
    };
    struct Case {
        const char* name;
        std::vector<Picture> pictures;
        bool recorded[3]; // first, second and third reference end address written
    };
    const Case cases[] = {
        {"I P P P", {{1, 2}, {2, 2}, {2, 2}, {2, 2}}, {true, true, true}},
        {"P P I: the first P only opens the count", {{2, 2}, {2, 2}, {1, 2}}, {false, true, true}},
        {"I B B", {{1, 2}, {3, 2}, {3, 2}}, {true, false, false}},
        {"an I field pair ends with its second field", {{1, 1}, {2, 1}}, {true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HDSetupProgram p("HD_DVDMuxerSetup_refs.EVO");
        p.addVideo(0, 29.97, 30, 20000);
        ASSERT_EQ(p.muxer->CreateVOBFile(), 0);
        HD_VIDEO_MUXINFO_STRUCT* m = p.muxer->GetOrCreateVideoMuxInfo(0);
        uint64_t auID = 0;
        for (const Picture& picture : c.pictures) {
            m->rCurrVUDesc.FrameType = picture.type;
            m->rCurrVUDesc.numberOfFields = picture.fields;
            m->rCurrVUDesc.auID = auID++;
            m->rCurrVUDesc.size = 1000;
            p.muxer->UpdateReferenceFrames();
        }
        const uint8_t* dsi = p.muxer->GetVOBFile()->GetVideoInfo(0).rDSI_data;
        for (int k = 0; k < 3; ++k) {
            uint32_t address = 0;
            std::memcpy(&address, dsi + 12 + 4 * k, 4);
            EXPECT_EQ(address != 0, c.recorded[k]) << k;
        }
    }
}

TEST(HD_DVDMuxerSetup, SequenceEndAndCellEnds)
{
    HDSetupProgram p("HD_DVDMuxerSetup_ends.EVO");
    p.addVideo(0, 29.97, 30, 20000);
    ASSERT_EQ(p.setUp(), 0);
    CHD_DVDMuxer& muxer = *p.muxer;
    HD_VIDEO_MUXINFO_STRUCT* m = muxer.GetVideoMuxInfo(0);
    // The stream's last picture read: a single angle ends with a sequence end code.
    m->nNextVAUID = 30;
    muxer.UpdateSECFlag();
    EXPECT_EQ(muxer.GetSeqEndCodeStatus(0), 0x08000000u);

    // A VOBU ends the cell when its pictures reach the next cell's first one.
    m->nVOBUStartAUID = 10;
    m->nNextCellStartID = 15;
    EXPECT_FALSE(muxer.IsEndOfChapter(4));
    EXPECT_TRUE(muxer.IsEndOfChapter(5));
    // Only cells that open VOBs end one.
    EXPECT_FALSE(muxer.IsEndOfVOB(5, 1));
    muxer.SetNewVOBPerCell(true);
    EXPECT_TRUE(muxer.IsEndOfVOB(5, 1));
    EXPECT_FALSE(muxer.IsEndOfVOB(5, 0));
}
