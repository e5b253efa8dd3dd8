// The angle manager: clock and initial delay, the choice of the next pack, the routing of per-stream
// questions, cells, programs and navigation records, and the VOBU and interleaving decisions. The
// inputs are the engine's own inputs over the multiplexer tests' fake assets; where a test needs a
// deadline or a buffer answer it scripts the input.
#include "HDDVDMuxer/DVDAngleManager.h"
#include "HDDVDMuxer/NavPackFiles/NavPack.h"
#include "HDMuxTestSupport.h"
#include "HDMuxVideoTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

using HDMuxTest::thrownCode;
using HDMuxVideoTest::GOPSpec;
using HDMuxVideoTest::kNTSCFrame;
using HDMuxVideoTest::LaidOutVideo;
using HDMuxVideoTest::LoggedAssertions;
using MuxerTest::FakeAudioAsset;

constexpr uint64_t kDelay = 3 * kNTSCFrame; // the laid-out video's first presentation time

// A laid-out video whose descriptors can also be found by time (the VOBU search of a secondary angle
// asks for the picture shown at a time).
// Its total PTS is the end of its presentation (first presentation time + length), as the parsers give it.
class TimedVideo : public LaidOutVideo {
public:
    template <class... Args>
    explicit TimedVideo(Args&&... args) : LaidOutVideo(std::forward<Args>(args)...)
    {
        _VideoParamHeader h;
        getVideoParamHeader(&h);
        h.totalPTS += h.startPTS;
        setVideoParamHeader(h);
    }
    int32_t getVideoAUDescAtScr(uint64_t t, _VideoAccessUnitDescriptor* desc) override
    {
        for (const auto& u : units)
            if (u.pts <= t && t < u.pts + u.duration) {
                *desc = u;
                return 0;
            }
        return kVideoAssetNoAccessUnit;
    }
    // The asset's own initial delay (the first presentation time of its parameter header).
    void setInitialDelay(uint64_t delay)
    {
        _VideoParamHeader h;
        getVideoParamHeader(&h);
        h.startPTS = delay;
        setVideoParamHeader(h);
    }
};

std::shared_ptr<TimedVideo> gopVideo(uint32_t gops, uint32_t pictures, double rate = kFrameRate_2997i,
                                     uint32_t width = 720)
{
    return std::make_shared<TimedVideo>(std::vector<GOPSpec>(gops, GOPSpec{pictures}), rate, width, 3000);
}

// The video input with answers a test can fix.
class ScriptedVideo : public CDVDVideoInput {
public:
    using CDVDVideoInput::CDVDVideoInput;
    std::optional<uint32_t> frameDuration;
    std::optional<double> deadline, lastUpdated;
    std::optional<bool> vobuDone, processingDone, bufRoom;
    std::optional<uint32_t> remaining;

    void Initialize() override
    {
        CDVDVideoInput::Initialize();
        if (frameDuration)
            m_nFrameDuration = *frameDuration;
    }
    double CalculateDeadline() override { return deadline ? *deadline : CDVDVideoInput::CalculateDeadline(); }
    double GetLastUpdatedFrameTime() override
    {
        return lastUpdated ? *lastUpdated : CDVDVideoInput::GetLastUpdatedFrameTime();
    }
    bool IsCurrVOBUDone() override { return vobuDone ? *vobuDone : CDVDVideoInput::IsCurrVOBUDone(); }
    bool IsMediaProcessingDone() override
    {
        return processingDone ? *processingDone : CDVDVideoInput::IsMediaProcessingDone();
    }
    bool IsBufSpaceAvailable(double t) override { return bufRoom ? *bufRoom : CDVDVideoInput::IsBufSpaceAvailable(t); }
    uint32_t GetSizeRemainedInVOBUInBytes() override
    {
        return remaining ? *remaining : CDVDVideoInput::GetSizeRemainedInVOBUInBytes();
    }
};

std::shared_ptr<FakeAudioAsset> audioAsset(int32_t kind, uint32_t frames = 40)
{
    auto asset = std::make_shared<FakeAudioAsset>(kind);
    asset->addFrames(frames, 768, 2880 * 300 / 300 * 300); // 32 ms frames
    asset->bytes.assign(size_t(frames) * 768, 0x5A);
    return asset;
}

// An audio input whose deadline and VOBU state a test sets.
class ScriptedAudio : public CDVDAudioInput {
public:
    explicit ScriptedAudio(int32_t kind = CDVDAudioInput::kAC3) : CDVDAudioInput(audioAsset(kind)) {}
    double deadline = kHDMuxNoTime;
    double lastUpdated = kHDMuxNoTime;
    bool vobuDone = true;
    double CalculateDeadline() override { return deadline; }
    bool IsBufSpaceAvailable(double) override { return true; }
    double GetLastUpdatedFrameTime() override { return lastUpdated; }
    bool IsCurrVOBUDone() override { return vobuDone; }
};

class ScriptedSubPic : public CDVDSubPicInput {
public:
    double deadline = kHDMuxNoTime;
    double CalculateDeadline() override { return deadline; }
    bool IsBufSpaceAvailable(double) override { return true; }
};

// A fed record with its own payload.
struct Fed {
    std::vector<uint8_t> data;
    HDAUX_DATA_FEED_STRUCT record;
    Fed(uint32_t size, uint8_t fill, uint32_t cell = 1, uint64_t start = 0) : data(size, fill)
    {
        record.dataSize = size;
        record.dataPtr = data.data();
        record.cellID = cell;
        record.startPTS = start;
    }
};

// One angle over a laid-out video, set up as the multiplexer base sets up an angle.
struct Angle {
    std::shared_ptr<TimedVideo> asset;
    std::unique_ptr<ScriptedVideo> video;
    CDVDAngleManager manager;
    Angle(std::shared_ptr<TimedVideo> a, bool hd = false, double rate = 1260000.0)
        : asset(std::move(a)), video(std::make_unique<ScriptedVideo>(asset)), manager(hd)
    {
        video->Initialize();
        EXPECT_EQ(manager.AttachVideoInput(video.get()), 0);
        manager.SetMuxRateBytes(rate);
    }
};

std::vector<uint8_t> pciBytes(const CNavPack& pack)
{
    const CPciData& data = pack.GetNavPCI().GetPciData();
    std::vector<uint8_t> out(data.Size());
    data.Dump(out.data());
    return out;
}

// ---- Clock and initial delay ----

TEST(HDMuxAngleManagerTest, MuxRateIsAtLeastOneMillionBytesAndReachesTheInputs)
{
    struct Row {
        double requested, expected;
    };
    for (const Row& r : {Row{0, 1000000}, Row{1000000, 1000000}, Row{1000001, 1000001}, Row{-5, 1000000}}) {
        Angle a(gopVideo(2, 15));
        ScriptedAudio audio;
        a.manager.AttachAudioInput(&audio);
        a.manager.SetMuxRateBytes(r.requested);
        EXPECT_EQ(a.manager.GetMuxRateBytes(), r.expected) << r.requested;
        EXPECT_EQ(a.video->GetMuxRateBytes(), r.expected);
        EXPECT_EQ(audio.GetMuxRateBytes(), r.expected);
    }
}

TEST(HDMuxAngleManagerTest, FrameDurationsOfTenFramesASecondOrSlowerAreRefused)
{
    struct Row {
        uint32_t duration;
        int32_t thrown;
    };
    for (const Row& r : {Row{2700000, INVALID_FRAME_RATE}, Row{2699999, 0}, Row{5400000, INVALID_FRAME_RATE}}) {
        auto asset = gopVideo(2, 15);
        ScriptedVideo video(asset);
        video.frameDuration = r.duration;
        video.Initialize();
        CDVDAngleManager manager(false);
        manager.AttachVideoInput(&video);
        manager.SetMuxRateBytes(1260000);
        EXPECT_EQ(thrownCode([&] { manager.CalculateInitialDelay(true); }), r.thrown) << r.duration;
    }
}

TEST(HDMuxAngleManagerTest, DefaultDelayIsSevenFramesSDAndTwentyFieldsHDAtHighRates)
{
    struct Row {
        const char* name;
        double rate;
        uint32_t width;
        bool hd;
        double delay;
    };
    for (const Row& r : {Row{"SD 29.97", kFrameRate_2997i, 720, false, 6306300},
                         Row{"HD 59.94", kFrameRate_5994p, 1280, true, 9009000},
                         Row{"HD 29.97", kFrameRate_2997i, 1920, true, 9009000},
                         Row{"SD 25", kFrameRate_25i, 720, false, 7 * 1080000.0}}) {
        Angle a(gopVideo(4, 15, r.rate, r.width), r.hd);
        ScriptedAudio audio;
        a.manager.AttachAudioInput(&audio);
        a.manager.CalculateInitialDelay(true);
        EXPECT_EQ(a.manager.GetInitialDelay(), r.delay) << r.name;
        EXPECT_EQ(a.manager.GetAudioStartShift(), r.delay) << r.name;
        // The asset's own delay is three frames; the video moves by the rest.
        EXPECT_EQ(a.manager.GetVideoDelayShift(), r.delay - a.video->GetAssetInitDelay()) << r.name;
        EXPECT_EQ(a.manager.GetVOBStartTime(), uint32_t(r.delay / 300)) << r.name;
        EXPECT_EQ(a.video->GetInitialDelay(), r.delay - a.video->GetAssetInitDelay()) << r.name;
        // The main angle moves its audio by the delay and ends its VOB after the video's duration.
        EXPECT_EQ(audio.GetStartTime(), r.delay) << r.name;
        EXPECT_EQ(a.manager.GetVOBEndTime(),
                  uint32_t(a.video->VideoParamHeader().videoAttributes.duration / 300) + uint32_t(r.delay / 300))
            << r.name;
    }
}

TEST(HDMuxAngleManagerTest, ANeedOfExactlyEightFramesGivesNineFrames)
{
    // At 1,350,000 bytes a second one byte takes 20 ticks: the subpicture bytes due at time 0 are chosen
    // so that, with the video's first picture, the need is exactly eight frames (or 20 ticks less).
    struct Row {
        int32_t bytesOff;
        double delayFrames;
    };
    for (const Row& r : {Row{0, 9}, Row{-1, 8}, Row{1, 9}}) {
        Angle a(gopVideo(4, 15), false, 1350000.0);
        a.video->CalculateMuxInitVariables();
        const double videoTime = a.video->GetReaderInfoObj()->GetNextPacketTime();
        const double need = 8.0 * kNTSCFrame;
        ASSERT_EQ(std::fmod(need - videoTime, 20.0), 0.0);
        Fed unit(uint32_t((need - videoTime) / 20.0) + r.bytesOff, 0x11);
        CDVDSubPicInput sp(&unit.record);
        sp.InitAttributes(0, false);
        a.manager.AttachSubPicInput(&sp, false);
        a.manager.SetMuxRateBytes(1350000.0);
        a.manager.CalculateInitialDelay(true);
        EXPECT_EQ(a.manager.GetInitialDelay(), r.delayFrames * kNTSCFrame) << r.bytesOff;
    }
}

// ---- The next pack ----

TEST(HDMuxAngleManagerTest, NextPackIsTheEarliestNonVideoFirstAudioBeforeSubpicture)
{
    constexpr double none = kHDMuxNoTime;
    struct Row {
        const char* name;
        double audio, subpic, video;
        int vobusWritten;
        bool videoRoom;
        uint16_t expected;
    };
    const Row rows[] = {
        {"audio and subpicture tie: audio", 500, 500, 1000, 0, true, 16},
        {"subpicture earlier", 500, 400, 1000, 0, true, 32},
        {"audio equals the video deadline: audio", 1000, none, 1000, 0, true, 16},
        {"subpicture equals the video deadline", none, 1000, 1000, 0, true, 32},
        {"first VOBU: audio waits for earlier video", 1000, none, 999, 1, true, 0},
        {"second VOBU: audio goes at once", 1000, none, 999, 2, true, 16},
        {"before any VOBU: audio waits", 1000, none, 999, 0, true, 0},
        {"only video, no buffer room", none, none, 999, 2, false, 64},
        {"audio waits, video has no room", 1000, none, 999, 1, false, 64},
    };
    for (const Row& r : rows) {
        Angle a(gopVideo(2, 15));
        ScriptedAudio audio;
        ScriptedSubPic sp;
        audio.deadline = r.audio;
        sp.deadline = r.subpic;
        a.video->deadline = r.video;
        a.video->bufRoom = r.videoRoom;
        a.video->remaining = 4096;
        a.manager.AttachAudioInput(&audio);
        a.manager.AttachSubPicInput(&sp, false);
        for (int i = 0; i < r.vobusWritten; ++i)
            a.manager.NavPackWritten();
        EXPECT_EQ(a.manager.PickNextPackToGo(), r.expected) << r.name;
    }
}

TEST(HDMuxAngleManagerTest, VOBUIsDoneWhenTheClockReachesItsEndWithTheVideoShareSent)
{
    struct Row {
        const char* name;
        uint64_t scr, end;
        bool videoDone, audioDone;
        bool expected;
    };
    const Row rows[] = {
        {"SCR + 2048 equals the VOBU end", 100 * 2048, 101 * 2048, true, false, true},
        {"one pack short of it, audio pending", 99 * 2048, 101 * 2048, true, false, false},
        {"one pack short of it, audio done", 99 * 2048, 101 * 2048, true, true, true},
        {"video share not complete", 100 * 2048, 101 * 2048, false, true, false},
    };
    for (const Row& r : rows) {
        Angle a(gopVideo(2, 15));
        ScriptedAudio audio;
        audio.vobuDone = r.audioDone;
        a.manager.AttachAudioInput(&audio);
        a.video->vobuDone = r.videoDone;
        a.video->processingDone = false;
        a.manager.SetSCR(r.scr);
        a.manager.SetVOBUEnd(r.end);
        EXPECT_EQ(a.manager.IsCurrVOBUDone(), r.expected) << r.name;
    }
}

TEST(HDMuxAngleManagerTest, UpdateSCRMovesForwardWithinTheVOBUAndStopsAtTheMainAnglesPacks)
{
    // At 1,000,000 bytes a second 27 ticks are one byte.
    struct Row {
        const char* name;
        double need;
        std::vector<uint64_t> footprint;
        bool videoVOBUDone;
        uint64_t expected;
    };
    const Row rows[] = {
        {"moves to the earliest need", 27.0 * 30000, {}, false, 30000},
        {"a need beyond the VOBU end changes nothing", 27.0 * 60000, {}, false, 20000},
        {"a need below the clock changes nothing", 27.0 * 10000, {}, false, 20000},
        {"no stream has a time", kHDMuxNoTime, {}, false, 20000},
        {"stops at the main angle's next non-video pack", 27.0 * 40000, {10000, 35000, 45000}, false, 35000},
        {"jumps to it once the video share is complete", 27.0 * 30000, {35000}, true, 35000},
        {"waits before it otherwise", 27.0 * 30000, {35000}, false, 30000},
    };
    for (const Row& r : rows) {
        Angle a(gopVideo(2, 15), false, 1000000.0);
        a.video->lastUpdated = r.need;
        a.video->vobuDone = r.videoVOBUDone;
        a.manager.SetSCR(20000);
        a.manager.SetVOBUEnd(50000);
        a.manager.CopyNonVideoPackFootprint(std::deque<uint64_t>(r.footprint.begin(), r.footprint.end()));
        a.manager.UpdateSCR();
        EXPECT_EQ(a.manager.GetSCR(), r.expected) << r.name;
    }
}

// ---- Streams ----

TEST(HDMuxAngleManagerTest, UnknownStreamNumbersGetTheDefaults)
{
    Angle a(gopVideo(2, 15));
    ScriptedAudio audio;
    a.manager.AttachAudioInput(&audio);
    std::vector<uint16_t> unknown = {64, 65, 100, 0xFFFF};
    for (uint16_t s = 9; s <= 15; ++s)
        unknown.push_back(s);
    for (uint16_t s = 24; s <= 31; ++s)
        unknown.push_back(s);
    for (uint16_t s : unknown) {
        uint16_t unfilled = 7;
        EXPECT_EQ(a.manager.GetNextPayloadSize(s, unfilled), 0) << s;
        EXPECT_EQ(unfilled, 0) << s;
        EXPECT_EQ(a.manager.GetSubStreamID(s), 0) << s;
        EXPECT_EQ(a.manager.GetStreamFileFormat(s), 21) << s;
        EXPECT_EQ(a.manager.GetSTDBufSizeForPESExtension(s), 2048u) << s;
        EXPECT_EQ(a.manager.GetTotalNumFrames(s), 0u) << s;
        EXPECT_FALSE(a.manager.IsPacketTimestamp(s)) << s;
        EXPECT_FALSE(a.manager.IsPESExtensionExpected(s)) << s;
        PES_PRIVATE_PCM_DATA pcm;
        EXPECT_EQ(a.manager.GetPCMParameters(s, &pcm), INVALID_STREAM_ID_ERR) << s;
    }
    // The known ones reach their input.
    EXPECT_EQ(a.manager.GetTotalNumFrames(0), 30u);
    EXPECT_EQ(a.manager.GetTotalNumFrames(16), 40u);
    EXPECT_EQ(a.manager.GetSubStreamID(16), audio.GetPacketSubStreamID());
    EXPECT_EQ(a.manager.GetStreamFileFormat(32), 19);
}

TEST(HDMuxAngleManagerTest, DecoderBufferSizesFollowTheOutputFormat)
{
    struct Row {
        const char* name;
        bool hd;
        CDVDAngleManager::eCompTypeForMuxOutFormat format;
        int32_t audioKind;
        uint32_t width;
        uint32_t video, audio, subpic;
    };
    const Row rows[] = {
        {"SD MPEG audio", false, CDVDAngleManager::kOutDVDVideo, CDVDAudioInput::kMPEG, 720, 232, 32, 58},
        {"SD AC-3", false, CDVDAngleManager::kOutDVDVideo, CDVDAudioInput::kAC3, 720, 232, 58, 58},
        {"HD LPCM", true, CDVDAngleManager::kOutHDMPEG2, CDVDAudioInput::kPCM, 1920, 1202, 1568, 1568},
        {"HD MPEG audio", true, CDVDAngleManager::kOutHDMPEG2, CDVDAudioInput::kMPEG, 720, 232, 64, 1568},
        {"HD H.264, AC-3", true, CDVDAngleManager::kOutHDAVC, CDVDAudioInput::kAC3, 1920, 1808, 58, 1568},
        {"HD H.264 SD size", true, CDVDAngleManager::kOutHDAVC, CDVDAudioInput::kAC3, 720, 924, 58, 1568},
        {"further HD format", true, CDVDAngleManager::kOutHDOther, CDVDAudioInput::kDTS, 1920, 2048, 1568, 1568},
    };
    for (const Row& r : rows) {
        Angle a(gopVideo(2, 15, kFrameRate_2997i, r.width), r.hd);
        CDVDAudioInput audio(audioAsset(r.audioKind));
        audio.InitAttributes(0, r.hd);
        CDVDSubPicInput sp;
        a.manager.AttachAudioInput(&audio);
        a.manager.AttachSubPicInput(&sp, false);
        a.manager.SetMuxOutputFormat(r.format);
        EXPECT_EQ(a.manager.GetSTDBufSizeForPESExtension(0), r.video) << r.name;
        EXPECT_EQ(a.manager.GetSTDBufSizeForPESExtension(16), r.audio) << r.name;
        EXPECT_EQ(a.manager.GetSTDBufSizeForPESExtension(32), r.subpic) << r.name;
    }
}

TEST(HDMuxAngleManagerTest, FirstAndLastProgramsGetTheirExtraUserOperations)
{
    uint32_t masks[256] = {};
    masks[0] = 0x1;
    masks[1] = 0x2;
    masks[2] = 0x4;
    struct Row {
        uint8_t programs;
        uint8_t program;
        uint32_t expected;
    };
    const Row rows[] = {{3, 1, 0x1 | 0x100}, {3, 2, 0x2}, {3, 3, 0x4 | 0x10000}, {1, 1, 0x1 | 0x100}};
    for (const Row& r : rows) {
        CDVDAngleManager manager(false);
        manager.SetUOPArray(masks);
        manager.SetFirstProgramUOPs(0x100);
        manager.SetLastProgramUOPs(0x10000);
        manager.SetNumPrograms(r.programs);
        for (uint8_t p = 1; p < r.program; ++p)
            manager.IncrementCellID();
        EXPECT_EQ(manager.GetProgramID(), r.program);
        EXPECT_EQ(manager.GetCurrUOPs(), r.expected) << int(r.program) << " of " << int(r.programs);
    }
}

TEST(HDMuxAngleManagerTest, PCIRecordsWaitForTheirCellAndACellWithoutOneGetsAnEmptyPCI)
{
    for (bool hd : {false, true}) {
        CDVDAngleManager manager(hd);
        const uint32_t size = hd ? 976 : 979;
        Fed cell1(size, 0x21, 1), cell3(size, 0x23, 3);
        std::unique_ptr<CPciData> r1(hd ? new CHDPciData(&cell1.record) : new CPciData(&cell1.record));
        std::unique_ptr<CPciData> r3(hd ? new CHDPciData(&cell3.record) : new CPciData(&cell3.record));
        std::unique_ptr<CPciData> empty(hd ? new CHDPciData() : new CPciData());
        auto dump = [](const CPciData& d) {
            std::vector<uint8_t> out(d.Size());
            d.Dump(out.data());
            return out;
        };
        manager.FeedPCIData({{1, r1.get()}, {3, r3.get()}});
        // DVD-Video records go in with a set highlight status made 1.
        if (!hd) {
            r1->SetHLIStatus(1);
            r3->SetHLIStatus(1);
        }
        CNavPack& pack = *manager.GetNavPack();
        EXPECT_EQ(pciBytes(pack), dump(*r1)) << hd;
        EXPECT_EQ(manager.GetNumPendingPCI(), 1u);

        // Cell 2 begins (the DSI still says 1): no record for it.
        pack.SetCellID(1);
        manager.IncrementCellID();
        EXPECT_EQ(pciBytes(pack), dump(*empty)) << hd;
        EXPECT_EQ(manager.GetNumPendingPCI(), 1u);
        // Cell 3 begins while the DSI carries cell 2: its record goes in.
        pack.SetCellID(2);
        manager.IncrementCellID();
        EXPECT_EQ(pciBytes(pack), dump(*r3)) << hd;
        EXPECT_EQ(manager.GetNumPendingPCI(), 0u);
        pack.SetCellID(3);
        manager.IncrementCellID();
        EXPECT_EQ(pciBytes(pack), dump(*empty)) << hd;
    }
}

TEST(HDMuxAngleManagerTest, FedGCIRecordsReachTheHDNavigationPackOfTheirCell)
{
    CDVDAngleManager manager(true);
    Fed cell1(256, 0x31, 1), cell2(256, 0x32, 2), again(256, 0x3F, 2);
    CGciData g1(&cell1.record), g2(&cell2.record), g2b(&again.record);
    manager.FeedGCIData({{1, &g1}, {2, &g2}});
    manager.FeedGCIData({{2, &g2b}}); // a second record of a pending cell is dropped
    auto& pack = static_cast<CHDNavPack&>(*manager.GetNavPack());
    auto gci = [&] {
        std::vector<uint8_t> out(256);
        pack.GetNavGCI().GetGciData().Dump(out.data());
        return out;
    };
    EXPECT_EQ(gci(), cell1.data);
    pack.SetCellID(1);
    manager.IncrementCellID();
    EXPECT_EQ(gci(), cell2.data);
    // A cell without a record keeps the previous one.
    pack.SetCellID(2);
    manager.IncrementCellID();
    EXPECT_EQ(gci(), cell2.data);
    EXPECT_EQ(manager.GetNumPendingGCI(), 0u);
}

TEST(HDMuxAngleManagerTest, AnglesThatDifferAreRefusedEvenWhenMultiAngleMultiplexingIsSet)
{
    struct Row {
        const char* name;
        std::vector<GOPSpec> second;
        double rate;
        int32_t expected;
    };
    std::vector<GOPSpec> base(4, GOPSpec{15});
    std::vector<GOPSpec> moreGOPs(5, GOPSpec{12});
    std::vector<GOPSpec> fewerSeq = base;
    fewerSeq[2].seqHeader = false;
    const Row rows[] = {
        {"compatible", base, kFrameRate_2997i, 0},
        {"frame rate", base, kFrameRate_25i, ANGLE_INCOMPATIBLE_FRAME_RATE_ERR},
        {"GOP headers", moreGOPs, kFrameRate_2997i, MCA_NUM_GOPS_DIFF},
        {"sequence headers", fewerSeq, kFrameRate_2997i, MCA_NUM_SEQHEADERS_DIFF},
    };
    for (const Row& r : rows) {
        Angle main(std::make_shared<TimedVideo>(base));
        Angle second(std::make_shared<TimedVideo>(r.second, r.rate));
        for (Angle* a : {&main, &second}) {
            a->manager.SetMultiAngleMultiplexing(true);
            a->manager.CalculateInitialDelay(a == &main);
        }
        EXPECT_EQ(CDVDAngleManager::CheckAnglesCompatibility({&main.manager, &second.manager}), r.expected) << r.name;
        EXPECT_EQ(int32_t(second.manager.CheckAngleCompatibility(&main.manager)), r.expected) << r.name;
    }
    // A different initial delay of the asset.
    Angle main(gopVideo(4, 15));
    auto shifted = gopVideo(4, 15);
    shifted->setInitialDelay(5 * kNTSCFrame);
    Angle second(shifted);
    EXPECT_EQ(CDVDAngleManager::CheckAnglesCompatibility({&main.manager, &second.manager}),
              INITIAL_DELAY_MISMATCH_IN_ANGLE_ERR);
    EXPECT_EQ(int32_t(second.manager.CheckAngleCompatibility(nullptr)), INVALID_PARAMETER_ERR);
}

// ---- VOBU boundaries ----

TEST(HDMuxAngleManagerTest, AChapterInTheFirstGOPAddsNoPointButCountsAsAProgram)
{
    Angle a(gopVideo(4, 15));
    const std::deque<uint32_t> chapters = {0, 30};
    EXPECT_EQ(a.manager.AdjustChapterPoints(&chapters), 0);
    EXPECT_EQ(a.manager.GetNumPrograms(), 2);
    ASSERT_EQ(a.manager.ChapterList().GetCount(), 1u);
    EXPECT_EQ(a.manager.ChapterList().PeekNextPair(0)->GetFrameID(), 30u);
    EXPECT_EQ(a.manager.ChapterList().PeekNextPair(0)->GetSCR(), double(kDelay + 30 * kNTSCFrame));
    // The chapter's GOP start and the video's last picture.
    ASSERT_EQ(a.manager.ChapterStartDescList().size(), 2u);
    EXPECT_EQ(a.manager.ChapterStartDescList().PeekAUDesc(1)->GetAUID(), 59u);
    // A frame beyond the video is an internal error.
    const std::deque<uint32_t> beyond = {0, 500};
    Angle b(gopVideo(4, 15));
    EXPECT_EQ(thrownCode([&] { b.manager.AdjustChapterPoints(&beyond); }), MUXER_INTERNAL_ERROR);
}

TEST(HDMuxAngleManagerTest, BoundaryOfTheNextVOBU)
{
    struct Row {
        const char* name;
        uint32_t pictures; // per GOP, 6 GOPs
        std::deque<uint32_t> chapters, stills;
        bool audio;
        uint32_t frames;
        double time;
        bool still;
    };
    const Row rows[] = {
        {"chapter 0.3 s ahead", 9, {0, 9}, {}, false, 9, 9.0 * kNTSCFrame, false},
        {"chapter 0.3 s ahead, longest audio here", 9, {0, 9}, {}, true, 9, 13500000.0, false},
        {"still 10 frames ahead beats chapter 20 ahead", 10, {0, 20}, {10}, false, 10, 10.0 * kNTSCFrame, true},
        {"no chapter: the rest of the video", 10, {0}, {}, false, 60, 60.0 * kNTSCFrame, false},
    };
    for (const Row& r : rows) {
        Angle a(gopVideo(6, r.pictures));
        ScriptedAudio audio;
        if (r.audio) {
            a.manager.AttachAudioInput(&audio);
            a.manager.SetLongestAudio(CFrameSCRPair(0, 0));
        }
        a.manager.AdjustChapterPoints(&r.chapters);
        a.manager.AdjustExpandedStillInfoList(&r.stills);
        CFrameSCRPair pair;
        bool still = false;
        EXPECT_EQ(a.manager.GetNextPotentialVOBUBoundary(&pair, still), 0) << r.name;
        EXPECT_EQ(pair.GetFrameID(), r.frames) << r.name;
        EXPECT_EQ(pair.GetSCR(), r.time) << r.name;
        EXPECT_EQ(still, r.still) << r.name;
    }
}

TEST(HDMuxAngleManagerTest, MixedAngleBlockMapMarksTheCellsAfterWhichANewVOBBegins)
{
    struct Row {
        const char* name;
        std::vector<bool> blankCells;
        std::deque<uint32_t> expected;
    };
    const Row rows[] = {
        {"normal, blank, normal", {false, true, false}, {1, 1, 1}},
        {"normal, normal, blank", {false, false, true}, {0, 1, 1}},
        {"all normal", {false, false, false}, {0, 0, 0}},
        {"blank, normal, normal", {true, false, false}, {1, 0, 0}},
    };
    for (const Row& r : rows) {
        // Three cells of two GOPs each; a blank cell's pictures carry the blank kind.
        auto asset = gopVideo(6, 10);
        for (auto& u : asset->units)
            if (r.blankCells[u.auID / 20])
                u.userData = uint32_t(kAUBlankKind);
        Angle a(asset);
        a.manager.SetAngleIndex(1);
        a.manager.CalculateInitialDelay(false);
        a.manager.ChapterList().Add(20, double(kDelay + 20 * kNTSCFrame));
        a.manager.ChapterList().Add(40, double(kDelay + 40 * kNTSCFrame));
        LoggedAssertions logged;
        a.manager.ConstructMixedAngleBlockMap();
        EXPECT_EQ(a.manager.MixedAngleBlockMap(), r.expected) << r.name;
        EXPECT_EQ(logged.count, 0) << r.name << logged.text;
    }
}

TEST(HDMuxAngleManagerTest, AnInterleavedUnitOf460PacksOrLessBeforeAChapterIsTooSmall)
{
    struct Row {
        uint64_t bytesAhead;
        bool tooSmall;
    };
    for (const Row& r : {Row{925000, true}, Row{934000, false}, Row{460 * 2025 + 2024, true}, Row{461 * 2025, false},
                         Row{0, false}}) {
        Angle a(gopVideo(4, 15));
        _VideoAccessUnitDescriptor next;
        ASSERT_EQ(a.video->PeekNextAUDescritor(&next), 0);
        _VideoAccessUnitDescriptor chapter = next;
        chapter.picHeaderOffset = next.picHeaderOffset + r.bytesAhead;
        a.manager.ChapterStartDescList().AddAUDesc(&chapter);
        EXPECT_EQ(a.manager.IsNextILVUSizeTooSmall(), r.tooSmall) << r.bytesAhead;
    }
}

TEST(HDMuxAngleManagerTest, TheProgramsLastVOBUIsAnnouncedOnlyWithinASecondOfTheChapter)
{
    // GOPs of 15 pictures (half a second); the VOBU just formed is GOP 0.
    const double gop = 15.0 * kNTSCFrame;
    const double vobuEnd = double(kDelay) + gop;
    struct Row {
        const char* name;
        double chapter;
        bool expected;
    };
    const Row rows[] = {
        {"exactly one second left", vobuEnd + 27000000.0, false},
        {"the next GOP ends on the chapter", vobuEnd + gop, true},
        {"two GOPs left, just over a second", vobuEnd + 2 * gop, false},
        {"the chapter inside the next GOP", vobuEnd + gop / 2, true},
    };
    for (const Row& r : rows) {
        Angle a(gopVideo(10, 15));
        CFrameSCRPair pair(150, 150.0 * kNTSCFrame);
        ASSERT_EQ(a.video->ScanFramesForVOBU(&pair, false, false), 0);
        ASSERT_EQ(double(a.video->GetAUSequenceEndTime()), vobuEnd);
        a.manager.ChapterList().Add(45, r.chapter);
        EXPECT_EQ(a.manager.VerifyLastVOBUInCurrProgram(), r.expected) << r.name;
    }
}

TEST(HDMuxAngleManagerTest, SCROffsetOfANewVOB)
{
    struct Row {
        uint64_t bytes;
        double scr27;
        uint32_t scr90;
        double ptsDts;
    };
    for (const Row& r : {Row{1000, 27000, 90, 27000}, Row{1010, 27270, 90, 27000}, Row{0, 0, 0, 0}}) {
        Angle a(gopVideo(2, 15), false, 1000000.0);
        a.manager.SetSCROffsetForNewVOB(5000); // replaced by the row's value
        a.manager.SetSCROffsetForNewVOB(r.bytes);
        EXPECT_EQ(a.manager.GetSCROffsetIn27MHz(), r.scr27) << r.bytes;
        EXPECT_EQ(a.manager.GetSCROffsetFor90kHz(), r.scr90) << r.bytes;
        EXPECT_EQ(a.manager.GetPTSDTSOffsetIn27MHz(), r.ptsDts) << r.bytes;
    }
    // The clock within the new VOB.
    Angle a(gopVideo(2, 15), false, 1000000.0);
    a.manager.SetSCROffsetForNewVOB(1010);
    a.manager.SetSCR(3010);
    EXPECT_EQ(a.manager.GetCurrVOBSCR(), 2000.0 * 27);
    EXPECT_EQ(a.manager.GetCurrSCRIn90kHz(), 180u);
}

TEST(HDMuxAngleManagerTest, VideoAllowanceCoversTheGOPsOfTheNextVOBU)
{
    // GOPs of 9 pictures (0.3 s). With the chapter 1.2 s away two GOPs make the VOBU (the 0.6 s left
    // can be a VOBU of its own); 0.9 s away all three (0.3 s left is too short, 0.9 s fits in 1.0 s).
    struct Row {
        const char* name;
        uint32_t chapterFrame;
        uint32_t gops;
    };
    for (const Row& r : {Row{"chapter 1.2 s away", 36, 2}, Row{"chapter 0.9 s away", 27, 3}}) {
        Angle a(gopVideo(8, 9));
        const std::deque<uint32_t> chapters = {0, r.chapterFrame};
        a.manager.AdjustChapterPoints(&chapters);
        CAUDesc first(static_cast<const _VideoAccessUnitDescriptor*>(nullptr));
        ASSERT_EQ(a.video->PeekAUDescritor(&first, 0), 0);
        const double gop = 9.0 * kNTSCFrame;
        const uint32_t perGOP = uint32_t(gop * double(a.video->VideoParamHeader().videoAttributes.bitRate) / 27000000.0 * 0.125);
        EXPECT_EQ(a.manager.EstimateVideoDataAllowableForVOBU(&first), r.gops * perGOP) << r.name;
    }
}

// ---- A two-angle title ----

// Sends one VOBU of an angle pack by pack as the worker loop and the packetizer do: the navigation
// pack, then whatever the manager picks (an idle slot when nothing is ready). Answers the video packs.
int sendVOBU(Angle& a, uint32_t& packs)
{
    std::vector<uint8_t> buffer(2048);
    a.manager.GetNavPack()->SetLBN(packs);
    a.manager.NavPackWritten();
    ++packs;
    a.manager.AddPackToSCR();
    int videoPacks = 0;
    for (int guard = 0; guard < 20000 && !a.manager.IsCurrVOBUDone(); ++guard) {
        if (a.manager.PickNextPackToGo() != 0) {
            a.manager.AddPackToSCR();
            a.manager.UpdateNextPacketCycles();
            continue;
        }
        uint16_t unfilled = 0;
        const uint16_t n = a.manager.GetNextPayloadSize(0, unfilled);
        uint32_t got = 0;
        a.video->Read(buffer.data(), n, got);
        EXPECT_EQ(got, n);
        ++packs;
        ++videoPacks;
        a.manager.AddPackToSCR();
        a.manager.UpdateForNextPack(0, got, packs);
    }
    return videoPacks;
}

// Two angles of 16 GOPs of 15 pictures (0.5 s, 300,000 bytes) with a chapter at
// GOP 8. Each VOBU is one GOP. A unit has three VOBUs and takes one more while the main angle's rest of
// the cell is 460 video packs or less, and ends with its cell; the second angle follows the main
// angle's unit size. Cell 1: after GOPs 0-2 five GOPs (740 packs) are left: a unit of 3; after GOPs
// 3-5 two GOPs (296 packs): GOPs 6 and 7 join, a unit of 5. Cell 2 is measured to the last picture:
// after GOPs 8-10 4 GOPs and 14 pictures (730 packs): 3; then 14 and 15 join: 5, the last VOBU ending
// the last cell.
TEST(HDMuxAngleManagerTest, TwoAngleTitleVOBUsUnitsAndAngleOrder)
{
    auto make = [] { return std::make_shared<TimedVideo>(std::vector<GOPSpec>(16, GOPSpec{15}), kFrameRate_2997i, 720, 20000); };
    Angle angles[2] = {Angle(make()), Angle(make())};
    const std::deque<uint32_t> chapters = {0, 120};
    ASSERT_EQ(angles[0].manager.AdjustChapterPoints(&chapters), 0);
    angles[0].manager.ChapterList().Duplicate(&angles[1].manager.ChapterList());
    for (int i = 0; i < 2; ++i) {
        angles[i].manager.SetAngleIndex(uint8_t(i));
        angles[i].manager.SetMultiAngleMultiplexing(true);
        angles[i].video->SetMultiAngleMux(true);
        angles[i].manager.CalculateInitialDelay(i == 0);
    }
    ASSERT_EQ(CDVDAngleManager::CheckAnglesCompatibility({&angles[0].manager, &angles[1].manager}), 0);

    std::string got;
    uint32_t packs = 0;
    std::vector<int> videoPacks[2];
    for (int round = 0; round < 10 && !angles[0].manager.IsVideoDone(); ++round) {
        int mainUnit = 0;
        for (int i = 0; i < 2; ++i) {
            CDVDAngleManager& m = angles[i].manager;
            int written = 0;
            got += "[";
            while (!m.IsVideoDone()) {
                if (i == 0 ? written >= 3 && !m.IsNextILVUSizeTooSmall() : written >= mainUnit)
                    break;
                const int32_t status = m.DetermineVOBULength(0);
                ASSERT_TRUE(status == 0 || status == EOF_ERR) << std::hex << status;
                const CReaderSpecificInfo* reader = angles[i].video->GetReaderInfoObj();
                const uint32_t frames = uint32_t(reader->VobuSequence().size()) + (reader->GetCurrAUDesc() ? 1 : 0);
                const bool cellEnd = m.GetNavPack()->m_bLastVobuInCell != 0;
                got += std::to_string(i) + ":" + std::to_string(frames) + "c" + std::to_string(m.GetCellID()) +
                       (cellEnd ? "e" : "") + " ";
                const uint32_t navPackAt = packs;
                videoPacks[i].push_back(sendVOBU(angles[i], packs));
                if (round == 0 && written == 0) {
                    // The first picture's last pack is recorded relative to the navigation pack.
                    const uint32_t firstRef = m.GetNavPack()->GetNavDSI().GetDsiGi().GetRefEndAddr(0);
                    EXPECT_GT(firstRef, 0u) << i;
                    EXPECT_LT(firstRef, packs - navPackAt) << i;
                }
                ++written;
                if (cellEnd)
                    break;
            }
            got += "] ";
            if (i == 0)
                mainUnit = written;
        }
        // The worker aligns both clocks to the later VOBU end.
        const uint64_t end = std::max(angles[0].manager.GetVOBUEnd(), angles[1].manager.GetVOBUEnd());
        for (Angle& a : angles)
            a.manager.SetSCR(std::max(end, a.manager.GetSCR()));
    }
    EXPECT_EQ(got, "[0:15c1 0:15c1 0:15c1 ] [1:15c1 1:15c1 1:15c1 ] "
                   "[0:15c1 0:15c1 0:15c1 0:15c1 0:15c1e ] [1:15c1 1:15c1 1:15c1 1:15c1 1:15c1e ] "
                   "[0:15c2 0:15c2 0:15c2 ] [1:15c2 1:15c2 1:15c2 ] "
                   "[0:15c2 0:15c2 0:15c2 0:15c2 0:15c2e ] [1:15c2 1:15c2 1:15c2 1:15c2 1:15c2e ] ");
    EXPECT_EQ(angles[0].manager.GetVOBUEnd(), angles[1].manager.GetVOBUEnd());
    EXPECT_TRUE(angles[1].manager.IsVideoDone());
    EXPECT_TRUE(angles[1].manager.IsSecondaryAngleVideoDone());
    EXPECT_FALSE(angles[0].manager.IsSecondaryAngleVideoDone());
    EXPECT_EQ(angles[0].manager.GetProgress(), 100);
    // Every VOBU carried its GOP whole (about 300,000 bytes), the same in both angles.
    ASSERT_EQ(videoPacks[0].size(), 16u);
    EXPECT_EQ(videoPacks[0], videoPacks[1]);
    for (int n : videoPacks[0])
        EXPECT_GE(n, 149);
}

// A mixed-angle title: the second angle is blank in its middle cell, so every cell ends a VOB. Cells
// are two GOPs of 10 pictures (0.67 s), one VOBU each.
TEST(HDMuxAngleManagerTest, MixedAngleTitleStartsANewVOBAfterEachBlockCell)
{
    auto blankMiddle = gopVideo(6, 10);
    for (auto& u : blankMiddle->units)
        if (u.auID >= 20 && u.auID < 40)
            u.userData = uint32_t(kAUBlankKind);
    Angle main(gopVideo(6, 10));
    Angle second(blankMiddle);
    const std::deque<uint32_t> chapters = {0, 20, 40};
    ASSERT_EQ(main.manager.AdjustChapterPoints(&chapters), 0);
    main.manager.ChapterList().Duplicate(&second.manager.ChapterList());
    second.manager.SetAngleIndex(1);
    for (Angle* a : {&main, &second}) {
        a->manager.SetMultiAngleMultiplexing(true);
        a->manager.CalculateInitialDelay(a == &main);
    }
    main.manager.SetVOBNumber(1);
    second.manager.SetVOBNumber(2);
    // As the multiplexer base prepares it: the secondary angle's map, copied into the main angle.
    second.manager.ConstructMixedAngleBlockMap();
    second.manager.AdjustVOBEndTime(0, true);
    main.manager.CopyMixedAngleBlockMap(second.manager.MixedAngleBlockMap());
    main.manager.AdjustVOBEndTime(0, true);
    EXPECT_EQ(main.manager.MixedAngleBlockMap(), (std::deque<uint32_t>{1, 1, 1}));
    EXPECT_TRUE(main.manager.IsMixedAngleMultiplexing());
    const uint32_t shift90k = uint32_t(main.manager.GetVideoDelayShift() / 300);
    const uint32_t firstChapterEnd = uint32_t(double(kDelay + 20 * kNTSCFrame) / 300) + shift90k;
    EXPECT_EQ(main.manager.GetVOBEndTime(), firstChapterEnd);
    EXPECT_EQ(second.manager.GetVOBEndTime(), firstChapterEnd);

    // The main angle: each VOBU a cell of its own VOB; the new VOB's clock offset reaches the pack.
    uint32_t packs = 0;
    std::string got;
    for (int v = 0; v < 3; ++v) {
        if (v)
            main.manager.SetSCROffsetForNewVOB(main.manager.GetSCR());
        ASSERT_EQ(main.manager.DetermineVOBULength(0), 0) << v;
        const CNavPack& pack = *main.manager.GetNavPack();
        got += "v" + std::to_string(main.manager.GetVOBID()) + "c" + std::to_string(main.manager.GetCellID()) +
               (pack.m_bFirstVobuInCell ? "f" : "") + " ";
        EXPECT_EQ(pack.m_nTimeOffset, main.manager.GetSCROffsetFor90kHz()) << v;
        sendVOBU(main, packs);
    }
    EXPECT_EQ(got, "v1c1f v2c1f v3c1f ");
    // The entries of the cells left are gone: the last cell's own entry remains.
    EXPECT_EQ(main.manager.MixedAngleBlockMap().size(), 1u);
    EXPECT_TRUE(main.manager.IsVideoDone());
    // The next VOB starts where the last VOBU ended, in the title's time.
    main.manager.MarkCurrVOBUEnd();
    EXPECT_EQ(main.manager.GetVOBStartTime(), main.manager.GetNavPack()->GetNavPCI().GetPciGi().GetVobuEndPTM() +
                                                  main.manager.GetSCROffsetFor90kHz());

    // The second angle has its first cell, then nothing while it is blank.
    ASSERT_EQ(second.manager.DetermineVOBULength(0), 0);
    sendVOBU(second, packs);
    EXPECT_EQ(second.manager.DetermineVOBULength(0), BLANK_AU_IN_ANGLE_ERR);
    EXPECT_EQ(second.manager.GetVOBID(), 2);
}

} // namespace
