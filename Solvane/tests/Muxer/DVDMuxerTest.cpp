#include "Muxer/DVDMuxer.h"

#include "Compiler/CVobuTable.h"
#include "CoreUtils/MSEvent.h"
#include "CoreUtils/PMR/PMR.h"
#include "CoreUtils/ToolSupport/CStdException.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "Muxer/MuxerPackRules.h"
#include "Muxer/VOBFile.h"
#include "MuxerFakeAssets.h"
#include "MuxerHeldDisk.h"
#include "MuxerTestSupport.h"
#include "UncodedFaults.h"
#include "Support/CDVDProgressManager.h"
#include <QFileInfo>
#include "Runtime/Log.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

using namespace MuxerTest;

namespace {

constexpr uint64_t kToEnd = 0x7FFFFFFFFFFFFFFFull;

// Polls until the status is reached (the session thread sets it); false after ten seconds.
bool waitForStatus(CDVDMuxer& muxer, tModuleStatus status)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (muxer.GetStatus() != status) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

struct FedItem {
    std::vector<uint8_t> payload;
    AUX_DATA_FEED_STRUCT item;

    FedItem(uint32_t stream, uint64_t time, uint32_t size, uint32_t program) : payload(size, 0x5A)
    {
        item.streamNum = stream;
        item.time = time;
        item.dataSize = size;
        item.data = payload.data();
        item.programNum = program;
    }
};

std::vector<uint32_t> queuedTimes(CDVDMuxer& muxer)
{
    std::vector<uint32_t> times;
    for (const auto& [time, item] : muxer.m_SubPicQueue)
        times.push_back(time);
    return times;
}

TEST(DVDMuxer, ConstructedState)
{
    CDVDMuxer muxer;
    EXPECT_EQ(muxer.GetStatus(), kModuleStatusInitialized);
    EXPECT_EQ(muxer.GetRefCount(), 0u);
    EXPECT_EQ(muxer.GetProgress(), 0u);
    EXPECT_EQ(muxer.m_dMuxRate, 1260000.0);
    EXPECT_EQ(muxer.m_nSubtitleQThreshold, 15);
    EXPECT_EQ(muxer.m_nPausePos, kToEnd);
    EXPECT_EQ(muxer.GetAudioVOBUStreamID(), 1u);
    EXPECT_EQ(muxer.ConvertToCellID(123456), 1);
    EXPECT_EQ(muxer.GetWarning(), 0);
    EXPECT_EQ(muxer.GetPCIStructPtr(0), nullptr);
    EXPECT_EQ(muxer.m_nAudioStreamNum[7], 8);
    EXPECT_EQ(muxer.m_nSPBufSize[31], 0xE800);
    // Before any mux session there is nothing to wait for.
    EXPECT_EQ(muxer.WaitForFinishMux(0), int32_t(0xC10C0006));
}

TEST(DVDMuxer, AttachCodes)
{
    CDVDMuxer muxer;
    EXPECT_EQ(muxer.AttachVobuTable(nullptr), int32_t(0xC10C0004));
    CVobuTable table(kTimeCode2997);
    EXPECT_EQ(muxer.AttachVobuTable(&table), 0);
    EXPECT_EQ(codeOf([&] { muxer.AttachOutputFile(nullptr, 0); }), int32_t(0xC10C0004));
    EXPECT_EQ(codeOf([&] { muxer.AttachVideoInput(nullptr, 0, 0, kToEnd, 0); }), int32_t(0xC10C0004));
    EXPECT_EQ(codeOf([&] { muxer.AttachAudioInput(nullptr, 0, 0, 0, 0); }), int32_t(0xC10C0004));

    // An audio asset is no video input.
    auto audio = makeAudio(7);
    EXPECT_EQ(muxer.AttachVideoInput(audio.get(), 0, 0, kToEnd, 0), int32_t(0xC10C0006));
    EXPECT_EQ(muxer.m_nNumAngleFiles, 0);
    EXPECT_EQ(muxer.m_nNumInputs, 0);

    // The second angle lowers the mux rate; the third leaves it.
    std::vector<std::shared_ptr<DVDVideoAsset>> videos;
    for (int i = 0; i < 10; ++i)
        videos.push_back(makeVideo());
    EXPECT_EQ(muxer.AttachVideoInput(videos[0].get(), 0, 0, kToEnd, 0), 0);
    EXPECT_EQ(muxer.m_dMuxRate, 1260000.0);
    EXPECT_FALSE(muxer.IsMultiAngleMuxing());
    EXPECT_EQ(muxer.AttachVideoInput(videos[1].get(), 0, 0, kToEnd, 1), 0);
    EXPECT_EQ(muxer.m_dMuxRate, 1000000.0);
    EXPECT_TRUE(muxer.m_bMultiAngleRate);
    EXPECT_TRUE(muxer.IsMultiAngleMuxing());
    EXPECT_EQ(muxer.AttachVideoInput(videos[2].get(), 0, 0, kToEnd, 2), 0);
    EXPECT_EQ(muxer.m_dMuxRate, 1000000.0);

    // While a session runs nothing is attached.
    muxer.SetStatus(kModuleStatusRunning);
    EXPECT_EQ(muxer.AttachVideoInput(videos[3].get(), 0, 0, kToEnd, 3), 170);
    EXPECT_EQ(muxer.AttachAudioInput(audio.get(), 0, 0, 0, 0), 170);
    EXPECT_EQ(muxer.m_nNumAngleFiles, 3);
    EXPECT_TRUE(muxer.m_AudioAssetList.empty());
    muxer.SetStatus(kModuleStatusInitialized);

    // Nine angles fit the per-angle tables; an angle index of 9 or a tenth angle is refused.
    EXPECT_EQ(muxer.AttachVideoInput(videos[3].get(), 0, 0, kToEnd, 9), int32_t(0xC107000B));
    for (uint16_t angle = 3; angle < 9; ++angle)
        EXPECT_EQ(muxer.AttachVideoInput(videos[angle].get(), 0, 0, kToEnd, angle), 0);
    EXPECT_EQ(muxer.AttachVideoInput(videos[9].get(), 900900, 0, kToEnd, 8), int32_t(0xC107000B));
    EXPECT_EQ(muxer.m_nNumAngleFiles, 9);
    EXPECT_EQ(muxer.m_nNumInputs, 9);
    EXPECT_EQ(muxer.GetInputAssetList().GetNumAnglesInCurrProgram(), 9);

    // A nonzero relative start offset counts nothing.
    CDVDMuxer other;
    EXPECT_EQ(codeOf([&] { other.AttachVideoInput(videos[0].get(), 0, 1, kToEnd, 0); }), int32_t(0xC107006B));
    EXPECT_EQ(other.m_nNumAngleFiles, 0);
}

TEST(DVDMuxer, AudioStreamTables)
{
    struct Case {
        int32_t kind;
        uint32_t streamID;
        uint32_t packetSize;
        uint32_t bufBytes;
        uint16_t privateBytes;
        uint8_t substream;
        uint32_t samplesPerFrame;
        uint8_t wordSwap;
        uint64_t startOffset;
    };
    // The PCM record of the fixture: 2000 bytes per packet, 4 bytes per frame.
    const Case cases[] = {
        {7, 0x180, 2016, 2020, 4, 0, 1536, 1, 2700},  // AC-3
        {8, 0x1C0, 2020, 2020, 0, 0, 1536, 0, 2700},  // MPEG-1 layer II
        {6, 0x1A0, 2000, 2007, 7, 0, 4, 1, 2700},     // LPCM
        {9, 0x188, 2020, 2024, 4, 0, 0, 1, 2700},     // DTS
        {7, 0x180, 2016, 2020, 4, 1, 1536, 1, 2700},  // a second AC-3 stream
        {14, 0x1A0, 2000, 2007, 7, 1, 4, 1, 0},       // movie-file sound, as LPCM
        {11, 0x190, 0, 2013, 0, 0, 0, 0, 2700},       // SDDS
        {3, 0, 0, 2013, 0, 0, 0, 0, 0},               // none of the kinds
    };
    CDVDMuxer muxer;
    std::vector<std::shared_ptr<DVDAudioAsset>> assets;
    for (size_t n = 0; n < std::size(cases); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(n);
        assets.push_back(makeAudio(c.kind, 192000 + n));
        EXPECT_EQ(muxer.AttachAudioInput(assets.back().get(), 2700, 1, 2, 3), 0);
        EXPECT_EQ(muxer.m_nAudioStreamID[n], c.streamID);
        EXPECT_EQ(muxer.m_nAudioPacketSize[n], c.packetSize);
        EXPECT_EQ(muxer.m_nAudioPacketBufBytes[n], c.bufBytes);
        EXPECT_EQ(muxer.m_nNumPrivateDataInPacket[n], c.privateBytes);
        EXPECT_EQ(muxer.m_nAudioSubstreamNum[n], c.substream);
        EXPECT_EQ(muxer.m_nSamplesPerFrame[n], c.samplesPerFrame);
        EXPECT_EQ(muxer.m_bAudioWordSwap[n], c.wordSwap);
        EXPECT_EQ(muxer.m_nAudioStartOffset[n], c.startOffset);
    }
    EXPECT_EQ(muxer.m_nSizePCMAudioPacketData[2], 2000u);
    EXPECT_EQ(muxer.m_nNumInputs, 8);
    EXPECT_EQ(muxer.m_AudioAssetList.size(), 8u);
    EXPECT_EQ(muxer.m_AudioBitRateList.back(), 192007u);

    // A ninth stream has no table slot.
    auto ninth = makeAudio(7);
    EXPECT_EQ(muxer.AttachAudioInput(ninth.get(), 0, 0, 0, 0), int32_t(0xC107000B));
    EXPECT_EQ(muxer.m_AudioAssetList.size(), 8u);
    EXPECT_EQ(muxer.m_nNumInputs, 8);

    // 96 kHz LPCM is marked; a video asset is no audio input.
    CDVDMuxer pcm;
    auto hiRes = makeAudio(6, 4608000, 96000);
    EXPECT_EQ(pcm.AttachAudioInput(hiRes.get(), 0, 0, 0, 0), 0);
    EXPECT_EQ(pcm.m_bPCM96k[0], 1);
    auto video = makeVideo();
    EXPECT_EQ(pcm.AttachAudioInput(video.get(), 0, 0, 0, 0), int32_t(0xC10C0006));
}

TEST(DVDMuxer, ParseWaitEndsWithACode)
{
    CDVDMuxer muxer;
    muxer.SetParseWaitLimit(std::chrono::milliseconds(50));
    auto unparsed = makeVideo(29.97, 0, DVDAsset::ePARSESTATE_NOTPARSED);
    EXPECT_EQ(muxer.AttachVideoInput(unparsed.get(), 0, 0, kToEnd, 0), int32_t(0xC107000C));
    EXPECT_EQ(muxer.m_nNumAngleFiles, 0);

    // A parse that ends during the wait attaches the input.
    muxer.SetParseWaitLimit(std::chrono::seconds(30));
    std::thread parser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        unparsed->_setParsingState(DVDAsset::ePARSESTATE_PARSED);
    });
    EXPECT_EQ(muxer.AttachVideoInput(unparsed.get(), 0, 0, kToEnd, 0), 0);
    parser.join();
    EXPECT_EQ(muxer.m_nNumAngleFiles, 1);

    // Stop ends the wait at once.
    CDVDMuxer stopped;
    auto other = makeVideo(29.97, 0, DVDAsset::ePARSESTATE_NOTPARSED);
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stopped.Stop();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(stopped.AttachVideoInput(other.get(), 0, 0, kToEnd, 0), int32_t(0xC107000C));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    stopper.join();
}

TEST(DVDMuxer, PCIRecords)
{
    CDVDMuxer muxer;
    FedItem shortRecord(0, 0, 978, 1);
    EXPECT_EQ(codeOf([&] { muxer.FeedPCIData(&shortRecord.item); }), int32_t(0xC107006B));
    EXPECT_TRUE(muxer.m_PCIFeedMap.empty());
    EXPECT_EQ(muxer.m_nFirstPCIProgramNum, 0);

    FedItem first(0, 0, 979, 1);
    FedItem second(0, 0, 979, 1);
    std::memset(second.payload.data(), 0x77, 979);
    FedItem third(0, 0, 979, 3);
    EXPECT_EQ(muxer.FeedPCIData(&first.item), 0);
    EXPECT_EQ(muxer.FeedPCIData(&second.item), 0);
    EXPECT_EQ(muxer.FeedPCIData(&third.item), 0);
    ASSERT_EQ(muxer.m_PCIFeedMap.size(), 2u);
    EXPECT_EQ(muxer.m_PCIFeedMap.at(1)->bytes[500], 0x5A) << "the first record of a program stays";
    EXPECT_NE(static_cast<void*>(muxer.m_PCIFeedMap.at(1)), static_cast<void*>(first.payload.data()));
    EXPECT_EQ(muxer.m_nFirstPCIProgramNum, 1);
}

// Units of the title's first cell whose packs, with those due by then, need more lead than the time
// since the title's start are queued the whole pictures later their data needs, and recorded with
// their stream, cue and delay; the same units in a later cell keep their cue (the cell before carries
// them).
TEST(DVDMuxer, SubpictureUnitsAtTheTitlesStartWaitForTheirData)
{
    auto video = makeVideo(29.97);
    for (const uint32_t program : {1u, 2u}) {
        SCOPED_TRACE(program);
        CDVDMuxer muxer;
        muxer.m_bDelayFirstCellSubPictures = true;
        ASSERT_EQ(muxer.AttachVideoInput(video.get(), 0, 0, kToEnd, 0), 0);
        std::vector<std::unique_ptr<FedItem>> units;
        for (uint32_t stream = 0; stream < 32; ++stream) {
            units.push_back(std::make_unique<FedItem>(stream, 6 * 900900ull, 20000, program)); // 0.2 s, ten packs
            ASSERT_EQ(muxer.FeedSubPicData(&units.back()->item), 0);
        }
        std::map<uint32_t, uint32_t> times; // stream → queued time
        uint64_t packs = 0;
        for (const auto& [time, unit] : muxer.m_SubPicQueue) {
            times[unit->streamNum] = time;
            packs += MuxerPackRules::SubPicPacksLeft(unit->dataSize, 0);
            EXPECT_EQ((time - 18018) % 3003, 0u) << unit->streamNum;
            if (program == 1)
                EXPECT_LE(MuxerPackRules::SubPicLeadTicks90(packs, 0, muxer.m_dMuxRate), uint64_t(time))
                    << unit->streamNum;
        }
        ASSERT_EQ(times.size(), 32u);
        EXPECT_EQ(times[0], 18018u);
        if (program == 2) {
            EXPECT_TRUE(muxer.m_DelayedSubPictures.empty());
            EXPECT_EQ(times[31], 18018u);
            continue;
        }
        EXPECT_GT(times[31], 18018u + 3003u);
        size_t delayed = 0;
        for (const auto& [stream, time] : times)
            delayed += time > 18018u;
        ASSERT_EQ(muxer.m_DelayedSubPictures.size(), delayed);
        for (const DELAYED_SUBPICTURE& d : muxer.m_DelayedSubPictures) {
            EXPECT_EQ(d.time90, 18018u);
            EXPECT_EQ(d.time90 + d.delay90, times[d.stream]) << int(d.stream);
        }
    }
}

TEST(DVDMuxer, SubpictureUnitsQueueAtFrameTimes)
{
    CDVDMuxer muxer;
    auto video = makeVideo(29.97);
    ASSERT_EQ(muxer.AttachVideoInput(video.get(), 0, 0, kToEnd, 0), 0);

    // 27 MHz time → 90 kHz, rounded up to whole frames of 3003 ticks.
    struct Case {
        uint64_t time;
        uint32_t queuedAt;
    };
    const Case cases[] = {
        {900900, 3003},
        {900901, 3003}, // the division by 300 truncates first
        {901200, 6006},
        {0, 0},
        // 160 s lies past 2^32 ticks of 27 MHz: 14,400,000 at 90 kHz, up to frame 4796.
        {4320000000ull, 4796u * 3003u},
    };
    for (const Case& c : cases) {
        CDVDMuxer one;
        ASSERT_EQ(one.AttachVideoInput(video.get(), 0, 0, kToEnd, 0), 0);
        // In the second cell: a unit of the title's first cell that cannot arrive by its time is shown
        // later (SubpictureUnitsAtTheTitlesStartWaitForTheirData).
        FedItem unit(2, c.time, 100, 2);
        EXPECT_EQ(one.FeedSubPicData(&unit.item), 0);
        EXPECT_EQ(queuedTimes(one), std::vector<uint32_t>{c.queuedAt}) << c.time;
        EXPECT_EQ(one.m_SubPicQueue.begin()->second->time, c.queuedAt);
    }

    FedItem a(1, 901200, 3000, 2);
    FedItem b(0, 900900, 500, 2);
    FedItem c(3, 900901, 600, 2);
    EXPECT_EQ(muxer.FeedSubPicData(&a.item), 0);
    EXPECT_EQ(muxer.m_bFirstSubPicFed, 1);
    EXPECT_EQ(muxer.m_nFirstSubPicProgramNum, 2);
    EXPECT_EQ(muxer.FeedSubPicData(&b.item), 0);
    EXPECT_EQ(muxer.FeedSubPicData(&c.item), 0);
    EXPECT_EQ(muxer.QuerySubPicDataFeedQSize(), 3u);
    EXPECT_EQ(queuedTimes(muxer), (std::vector<uint32_t>{3003, 3003, 6006}));
    // The batch due next is the two units at 3003, a pack each: the lead is (2 × 2 + 5) × 2048 bytes
    // and a navigation pack at 1,260,000 B/s (1462.86 ticks of 90 kHz).
    EXPECT_EQ(muxer.m_nNextSPTime, 3003u);
    EXPECT_EQ(muxer.m_nLastSPTime, 3003u);
    EXPECT_EQ(muxer.m_nNumSPUnitsDue, 2);
    EXPECT_EQ(muxer.m_nNextSPProgramNum, 2u);
    EXPECT_EQ(muxer.m_nNextSPMuxTime, 1540u); // 3003 − 1463

    // Stream 32 is refused and not queued; so is an item without data.
    FedItem bad(32, 900900, 100, 1);
    EXPECT_EQ(codeOf([&] { muxer.FeedSubPicData(&bad.item); }), int32_t(0xC107006B));
    FedItem empty(0, 900900, 0, 1);
    EXPECT_EQ(codeOf([&] { muxer.FeedSubPicData(&empty.item); }), int32_t(0xC107006B));
    EXPECT_EQ(codeOf([&] { muxer.FeedSubPicData(nullptr); }), int32_t(0xC107006B));
    EXPECT_EQ(muxer.QuerySubPicDataFeedQSize(), 3u);
}

TEST(DVDMuxer, SubpictureFrameTimesAt25)
{
    CDVDMuxer muxer;
    auto video = makeVideo(25.0, 4);
    ASSERT_EQ(muxer.AttachVideoInput(video.get(), 0, 0, kToEnd, 0), 0);
    FedItem unit(0, 1080001, 10, 1);
    EXPECT_EQ(muxer.FeedSubPicData(&unit.item), 0);
    EXPECT_EQ(muxer.m_nTicksPerFrame, 1080000u);
    EXPECT_EQ(muxer.m_nTicksPerFrameIn90kHz, 3600u);
    EXPECT_EQ(queuedTimes(muxer), std::vector<uint32_t>{3600});

    // Without video there is no frame to round to.
    CDVDMuxer none;
    EXPECT_EQ(codeOf([&] { none.FeedSubPicData(&unit.item); }), int32_t(0xC107000C));
    EXPECT_EQ(none.QuerySubPicDataFeedQSize(), 0u);
}

TEST(DVDMuxer, PauseAndResume)
{
    CDVDMuxer muxer;
    muxer.Resume(); // not waiting: nothing changes
    EXPECT_EQ(muxer.m_nPausePos, kToEnd);
    EXPECT_FALSE(muxer.m_pWakeEvent->isSet());
    muxer.SetStatus(kModuleStatusWaitingForSubPic);
    muxer.Pause(); // waiting: nothing to wake
    EXPECT_FALSE(muxer.m_pWakeEvent->isSet());
    muxer.PauseAt(900900);
    EXPECT_EQ(muxer.m_nPausePos, 900900u);
    EXPECT_TRUE(muxer.m_pWakeEvent->isSet());
    // Resume clears the pause position, so that the waiting session goes on.
    muxer.Resume();
    EXPECT_EQ(muxer.m_nPausePos, kToEnd);

    EXPECT_EQ(muxer.SetSubtitleQThreshold(10), 10);
    EXPECT_EQ(muxer.SetUOPs(0x1F, 255), 0x1Fu);
    EXPECT_EQ(muxer.m_UOPMasks[255], 0x1Fu);
    EXPECT_EQ(muxer.SetAPSType(EMacrovisionLevel(3), 7), 0);
    EXPECT_EQ(muxer.m_APSLevels[7], 3);
    EXPECT_EQ(muxer.AddExpandedStillInfo(12), 1u);
    EXPECT_EQ(muxer.AddExpandedStillInfo(40), 2u);
    EXPECT_EQ(muxer.SetSplit1GBVobFile(1), 1);
    EXPECT_EQ(muxer.m_bSplitVobFile, 1);
}

// A video of 20 GOPs of 12 pictures with its bytes, and an AC-3 stream as long: a session muxes them
// for real. A pause position makes the session wait for subpicture data after its first picture.
std::shared_ptr<FakeGOPVideo> makePlayableVideo(double frameRate = 29.97, int32_t timeCodeFormat = 0)
{
    auto video = std::make_shared<FakeGOPVideo>(std::vector<uint32_t>(20, 12), 0, frameRate);
    video->setTimeCodeFormat(timeCodeFormat);
    return video;
}

std::shared_ptr<FakeAudioAsset> makePlayableAudio()
{
    auto audio = std::make_shared<FakeAudioAsset>(7);
    audio->addFrames(250, 768, 864000);
    audio->bytes.assign(250 * 768, 0x0B);
    return audio;
}

// Attaches a title's table, video, sound and file and starts its session, which runs to the end.
template <class Video, class Audio>
void muxWholeTitle(CDVDMuxer& muxer, CVobuTable& table, Video* video, Audio* audio, CStdFile* file)
{
    ASSERT_EQ(muxer.AttachVobuTable(&table), 0);
    ASSERT_EQ(muxer.AttachVideoInput(video, 0, 0, kToEnd, 0), 0);
    ASSERT_EQ(muxer.AttachAudioInput(audio, 0, 0, 0, 0), 0);
    ASSERT_EQ(muxer.AttachOutputFile(file, 0), 0);
    ASSERT_EQ(muxer.Mux(nullptr, 0, 1), 0);
}

class DVDMuxerSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        out = std::make_unique<CStdFile>(dir.filePath("VTS_01_1.VOB").toStdString().c_str(),
                                         CStdFile::kModeCreateTruncate);
        ASSERT_TRUE(out->IsOpen());
    }

    QTemporaryDir dir;
    std::unique_ptr<CStdFile> out;
    CVobuTable table{kTimeCode2997};
};

TEST_F(DVDMuxerSession, MuxStopAndMuxAgain)
{
    auto video = makePlayableVideo();
    auto audio = makePlayableAudio();
    static std::atomic<int> calls{0};
    static std::atomic<uint32_t> lastPhase{0};
    calls = 0;
    GeneralCallStruct call;
    call.callback = [](GeneralCallStruct* c) -> uint32_t {
        ++calls;
        lastPhase = c->phase;
        return 0;
    };
    {
        CDVDMuxer muxer;
        ASSERT_EQ(muxer.AttachVobuTable(&table), 0);
        ASSERT_EQ(muxer.AttachVideoInput(video.get(), 0, 0, kToEnd, 0), 0);
        ASSERT_EQ(muxer.AttachAudioInput(audio.get(), 0, 0, 0, 0), 0);
        ASSERT_EQ(muxer.AttachOutputFile(out.get(), 0), 0);

        muxer.PauseAt(0); // the session waits for subpicture data until it is stopped
        ASSERT_EQ(muxer.Mux(&call, 0, 1), 0);
        EXPECT_EQ(muxer.GetRefCount(), 1u);
        EXPECT_EQ(muxer.m_bTitleMux, 1);
        EXPECT_EQ(muxer.Mux(nullptr, 0, 1), 21);
        ASSERT_TRUE(waitForStatus(muxer, kModuleStatusWaitingForSubPic)) << std::hex << muxer.m_nLastError;
        EXPECT_EQ(muxer.WaitForFinishMux(10), 1) << "still running";

        muxer.Stop();
        EXPECT_EQ(muxer.GetRefCount(), 0u);
        ASSERT_TRUE(waitForStatus(muxer, kModuleStatusFinished));
        // The finished status comes before the session's last report, at the end of its thread.
        EXPECT_EQ(muxer.WaitForFinishMux(30000), 0);
        // The session's VOB writer stays until the next session.
        ASSERT_NE(muxer.GetVOBFile(), nullptr);
        EXPECT_EQ(muxer.GetVOBFile()->GetSystemHeader()[9], 1 << 2) << "one audio stream";
        EXPECT_EQ(muxer.GetVOBFile()->GetMuxRateBytes(), 1260000.0);
        EXPECT_EQ(muxer.m_nLastError, 0);
        EXPECT_EQ(lastPhase.load(), 2u);
        EXPECT_FALSE(out->IsWritable()) << "the VOB is reopened read-only at the end";

        // After Stop a new session is accepted; it runs to the end of its inputs.
        out->ReopenAsReadWrite();
        muxer.PauseAt(kToEnd);
        ASSERT_EQ(muxer.Mux(nullptr, 0, 0), 0);
        EXPECT_EQ(muxer.GetRefCount(), 1u);
        EXPECT_EQ(muxer.m_bTitleMux, 0);
        EXPECT_EQ(muxer.WaitForFinishMux(0xFFFFFFFF), 0);
        EXPECT_EQ(muxer.WaitForFinishMux(0), int32_t(0xC10C0006)) << "the endless wait forgets the thread";
    }
    EXPECT_GE(calls.load(), 1);
}

// A gate in the session's last report: the session's thread stays in it until the test opens it.
struct MuxerReportGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool reached = false;
    bool open = false;

    static uint32_t Report(GeneralCallStruct* call)
    {
        if (call->phase != 2)
            return 0;
        auto* gate = static_cast<MuxerReportGate*>(call->context);
        std::unique_lock<std::mutex> lock(gate->mutex);
        gate->reached = true;
        gate->changed.notify_all();
        gate->changed.wait(lock, [gate] { return gate->open; });
        return 0;
    }
    bool WaitReached()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [this] { return reached; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
};

// Stop only asks the session to end: a wait after it lasts until the session's thread has ended.
TEST_F(DVDMuxerSession, AWaitAfterStopLastsUntilTheSessionsThreadHasEnded)
{
    auto video = makePlayableVideo();
    MuxerReportGate gate;
    GeneralCallStruct call;
    call.callback = &MuxerReportGate::Report;
    call.context = &gate;
    CDVDMuxer muxer;
    // Whatever fails below, the thread leaves the gate before the multiplexer goes.
    const std::unique_ptr<MuxerReportGate, void (*)(MuxerReportGate*)> opener(&gate, [](MuxerReportGate* g) { g->Open(); });
    ASSERT_EQ(muxer.AttachVideoInput(video.get(), 0, 0, kToEnd, 0), 0);
    ASSERT_EQ(muxer.AttachOutputFile(out.get(), 0), 0);
    muxer.PauseAt(0);
    ASSERT_EQ(muxer.Mux(&call, 0, 1), 0);
    ASSERT_TRUE(waitForStatus(muxer, kModuleStatusWaitingForSubPic)) << std::hex << muxer.m_nLastError;

    muxer.Stop();
    ASSERT_TRUE(gate.WaitReached()) << "the stopped session makes its last report";
    EXPECT_EQ(muxer.WaitForFinishMux(20), 1) << "the session's thread is still in its last report";
    EXPECT_FALSE(muxer.m_pThreadEndEvent->isSet());

    gate.Open();
    EXPECT_EQ(muxer.WaitForFinishMux(0xFFFFFFFF), 0);
    EXPECT_TRUE(muxer.m_pThreadEndEvent->isSet());
}

TEST_F(DVDMuxerSession, FailuresEndWithStatus5AndTheCode)
{
    struct Case {
        const char* name;
        bool video;
        int32_t timeCodeFormat;
        bool output;
        int32_t code;
    };
    const Case cases[] = {
        {"no video", false, 0, true, int32_t(0xC107000C)},
        {"time-code format 11", true, 11, true, int32_t(0xC107000B)},
        {"no output file", true, 0, false, int32_t(0xC10C0004)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto video = makePlayableVideo(29.97, c.timeCodeFormat);
        CDVDMuxer muxer;
        if (c.video) {
            ASSERT_EQ(muxer.AttachVideoInput(video.get(), 0, 0, kToEnd, 0), 0);
        }
        if (c.output) {
            ASSERT_EQ(muxer.AttachOutputFile(out.get(), 0), 0);
        }
        ASSERT_EQ(muxer.Mux(nullptr, 0, 1), 0);
        ASSERT_TRUE(waitForStatus(muxer, kModuleStatusFailed));
        EXPECT_EQ(muxer.m_nLastError, c.code);
        EXPECT_TRUE(muxer.m_pThreadEndEvent->wait(10.0));
        EXPECT_EQ(muxer.WaitForFinishMux(0), 0);
    }
}

// A VOBU table that cannot take a finished VOBU's entry stops the session, saying why; the table keeps
// what it held. One below the limit takes the first VOBU and refuses the next.
TEST_F(DVDMuxerSession, AFullVobuTableStopsTheSessionNamingTheLimit)
{
    auto video = makePlayableVideo();
    for (const uint32_t before : {CVobuTable::kMaxVobus - 1, CVobuTable::kMaxVobus}) {
        SCOPED_TRACE(before);
        auto full = std::make_unique<CVobuTable>(kTimeCode2997);
        for (uint32_t i = 0; i < before; ++i)
            ASSERT_EQ(full->AppendVobu(i, 0, 1, 1, 0), 0u);
        CDVDMuxer muxer;
        ASSERT_EQ(muxer.AttachVobuTable(full.get()), 0);
        ASSERT_EQ(muxer.AttachVideoInput(video.get(), 0, 0, kToEnd, 0), 0);
        ASSERT_EQ(muxer.AttachOutputFile(out.get(), 0), 0);
        ASSERT_EQ(muxer.Mux(nullptr, 0, 1), 0);
        ASSERT_TRUE(waitForStatus(muxer, kModuleStatusFailed)) << "status " << muxer.GetStatus();
        EXPECT_TRUE(muxer.m_pThreadEndEvent->wait(10.0));
        EXPECT_EQ(muxer.m_nLastError, int32_t(0xC10C0003));
        EXPECT_EQ(muxer.GetFailureReason().toStdString(),
                  "the VOBU table is full: a title set holds at most 4718592 VOBUs");
        EXPECT_EQ(full->GetNumVobus(), CVobuTable::kMaxVobus);
        EXPECT_EQ(muxer.WaitForFinishMux(0), 0);
    }
}

// A source whose read runs out of memory (no allocation, or no thread for its work) fails the session
// with the muxer's code, and the session keeps the reason, which its code alone does not name; a fault
// of another kind is named as the library named it.
TEST_F(DVDMuxerSession, AFailureWithoutACauseOfItsOwnKeepsItsReason)
{
    for (const auto& c : DiscTest::uncodedFaults(int32_t(0xC10C0002), int32_t(0xC10C0003))) {
        SCOPED_TRACE(c.name);
        CDVDMuxer muxer;
        FailingGOPVideo video;
        video.fail = c.raise;
        ASSERT_EQ(muxer.AttachVideoInput(&video, 0, 0, kToEnd, 0), 0);
        ASSERT_EQ(muxer.AttachOutputFile(out.get(), 0), 0);
        ASSERT_EQ(muxer.Mux(nullptr, 0, 1), 0);
        ASSERT_TRUE(waitForStatus(muxer, kModuleStatusFailed));
        EXPECT_TRUE(muxer.m_pThreadEndEvent->wait(10.0));
        EXPECT_EQ(muxer.m_nLastError, c.code);
        EXPECT_EQ(muxer.GetFailureReason().toStdString(), c.reason);
        EXPECT_EQ(muxer.WaitForFinishMux(0), 0);
    }
    // A session that fails with a code of its own has no reason of this kind.
    CDVDMuxer plain;
    ASSERT_EQ(plain.AttachOutputFile(out.get(), 0), 0);
    ASSERT_EQ(plain.Mux(nullptr, 0, 1), 0);
    ASSERT_TRUE(waitForStatus(plain, kModuleStatusFailed));
    EXPECT_EQ(plain.m_nLastError, int32_t(0xC107000C));
    EXPECT_TRUE(plain.GetFailureReason().isEmpty());
}

TEST_F(DVDMuxerSession, DestroyedWhileRunning)
{
    auto video = makePlayableVideo();
    auto muxer = std::make_unique<CDVDMuxer>();
    ASSERT_EQ(muxer->AttachVideoInput(video.get(), 0, 0, kToEnd, 0), 0);
    ASSERT_EQ(muxer->AttachOutputFile(out.get(), 0), 0);
    FedItem unit(0, 900900, 64, 1);
    ASSERT_EQ(muxer->FeedSubPicData(&unit.item), 0);
    muxer->PauseAt(0);
    ASSERT_EQ(muxer->Mux(nullptr, 0, 1), 0);
    ASSERT_TRUE(waitForStatus(*muxer, kModuleStatusWaitingForSubPic)) << std::hex << muxer->m_nLastError;
    // The destructor stops the session and waits for its thread before freeing anything.
    muxer.reset();
    SUCCEED();
}

TEST_F(DVDMuxerSession, CellTimeCodeFormatOfTheSession)
{
    // 24 fps cells count in 29.97 format; 25 fps keeps its own.
    const std::pair<double, int32_t> cases[][2] = {{{23.976, 5}, {0, 0}}, {{25.0, 4}, {0, 4}}, {{29.97, 1}, {0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0].second);
        auto video = makePlayableVideo(c[0].first, c[0].second);
        CDVDMuxer muxer;
        ASSERT_EQ(muxer.AttachVideoInput(video.get(), 0, 0, kToEnd, 0), 0);
        ASSERT_EQ(muxer.AttachOutputFile(out.get(), 0), 0);
        muxer.PauseAt(0);
        ASSERT_EQ(muxer.Mux(nullptr, 0, 1), 0);
        ASSERT_TRUE(waitForStatus(muxer, kModuleStatusWaitingForSubPic)) << std::hex << muxer.m_nLastError;
        muxer.Stop();
        ASSERT_TRUE(waitForStatus(muxer, kModuleStatusFinished));
        EXPECT_EQ(muxer.m_eCellTimeCodeFormat, c[1].second);
        out->ReopenAsReadWrite();
    }
}

// With performance instruments switched on, a session reports the time of every VOBU it makes,
// its navigation patches and the whole session, under the multiplexer's own instrument names.
TEST_F(DVDMuxerSession, ASessionReportsItsTimesToThePerformanceInstruments)
{
    const QVariantMap console{{QStringLiteral("enable"), QStringLiteral("YES")},
                              {QStringLiteral("defaultInstrument"), QStringLiteral("Console")}};
    pmrInit(&console);
    QStringList lines;
    Platform::setLogSink([&lines](const QString& text) { lines << text; });
    const std::unique_ptr<void, void (*)(void*)> restore(&lines, [](void*) {
        Platform::setLogSink({});
        const QVariantMap off{{QStringLiteral("enable"), QStringLiteral("NO")}};
        pmrInit(&off);
    });

    auto video = makePlayableVideo();
    auto audio = makePlayableAudio();
    {
        CDVDMuxer muxer;
        muxWholeTitle(muxer, table, video.get(), audio.get(), out.get());
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(muxer.WaitForFinishMux(60000), 0);
        ASSERT_EQ(muxer.GetStatus(), kModuleStatusFinished) << std::hex << muxer.m_nLastError;
    }
    // Console lines: instrument, logged name, seconds, detail.
    QList<QStringList> logged;
    for (const QString& line : lines)
        if (line.startsWith(QStringLiteral("SD_Muxer_")))
            logged << line.split(QLatin1Char('\t'));
    ASSERT_GT(table.GetNumVobus(), 1u);
    ASSERT_EQ(uint32_t(logged.size()), table.GetNumVobus() + 2) << lines.join(QLatin1Char('\n')).toStdString();
    for (uint32_t i = 0; i < table.GetNumVobus(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(logged[i].size(), 4);
        EXPECT_EQ(logged[i][0], QStringLiteral("SD_Muxer_VOBU_Duration"));
        EXPECT_EQ(logged[i][1], QStringLiteral("Kolvar SD Multiplexer - VOBU Duration"));
        EXPECT_EQ(logged[i][3], QStringLiteral("Angle # 0, Vobu # %1").arg(i + 1));
    }
    const QStringList patch = logged[logged.size() - 2];
    const QStringList session = logged.back();
    EXPECT_EQ(patch, (QStringList{QStringLiteral("SD_Muxer_PatchTime"), QStringLiteral("Kolvar SD Multiplexer - Total Patch Time"),
                                  patch.value(2), QStringLiteral("Total patch time for Angle and DSI.")}));
    EXPECT_EQ(session, (QStringList{QStringLiteral("SD_Muxer_Session_Duration"),
                                    QStringLiteral("Kolvar SD Multiplexer - Mux Session Duration"), session.value(2),
                                    QStringLiteral("Completing one mux session.")}));
    for (const QStringList& l : logged) {
        bool number = false;
        EXPECT_GE(l.value(2).toDouble(&number), 0.0) << l.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(number) << l.join(QLatin1Char(' ')).toStdString();
    }
}

TEST(DVDMuxer, VerifyCopiesAudioAttributesAndPicksTheLongestStream)
{
    struct Case {
        const char* name;
        std::vector<uint64_t> durations;
        uint32_t audioVOBUStream;
    };
    const Case cases[] = {
        {"no audio", {}, 1},
        {"equal durations keep the first", {27000000, 27000000}, 1},
        {"the longest of three", {27000000, 81000000, 54000000}, 2},
        {"durations of 0 pick none", {0, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto video = makeVideo();
        CDVDMuxer muxer;
        ASSERT_EQ(muxer.AttachVideoInput(video.get(), 0, 0, kToEnd, 0), 0);
        std::vector<std::shared_ptr<DVDAudioAsset>> audio;
        for (uint64_t duration : c.durations) {
            audio.push_back(makeAudio(7, 192000));
            _AudioAttributes attributes;
            audio.back()->getAudioAttributes(&attributes);
            attributes.duration = duration;
            audio.back()->getAudioSpec()->setAttributes(attributes);
            ASSERT_EQ(muxer.AttachAudioInput(audio.back().get(), 0, 0, 0, 0), 0);
        }
        EXPECT_EQ(muxer.Verify(), 0);
        EXPECT_EQ(muxer.GetAudioVOBUStreamID(), c.audioVOBUStream);
        EXPECT_EQ(muxer.m_nTotalAudioBitRate, 192000u * c.durations.size());
        for (size_t i = 0; i < c.durations.size(); ++i) {
            ASSERT_NE(muxer.m_aAudioAttributeList[i], nullptr);
            EXPECT_EQ(muxer.m_aAudioAttributeList[i]->duration, c.durations[i]);
        }
        EXPECT_EQ(muxer.m_nTicksPerFrameIn90kHz, 3003u);
    }
}

TEST(DVDMuxerWaits, WaitForSingleObject)
{
    MSEvent event;
    EXPECT_EQ(CDVDMuxer::WaitForSingleObject(&event, 0), ETIMEDOUT);
    EXPECT_EQ(CDVDMuxer::WaitForSingleObject(&event, 20), ETIMEDOUT);
    event.set();
    EXPECT_EQ(CDVDMuxer::WaitForSingleObject(&event, 20), 0);
    EXPECT_EQ(CDVDMuxer::WaitForSingleObject(&event, 0xFFFFFFFF), 0);
}

} // namespace

// A source that runs out under the session (its bytes cut, or its parse no longer holding pictures it
// counted) fails it with 0xC107000C and records the file and the time of the picture it was reading for;
// it never ends the title early as if it were whole.
TEST_F(DVDMuxerSession, ASourceCutUnderTheSessionFailsItNamingTheFileAndTheTime)
{
    struct NamedVideo : FakeGOPVideo {
        NamedVideo() : FakeGOPVideo(std::vector<uint32_t>(20, 12)) {}
        QString sourceFileAt(uint64_t) const override { return QStringLiteral("/media/clip.m2v"); }
        int32_t getVideoAUDescAtauID(uint64_t auID, _VideoAccessUnitDescriptor* desc) override
        {
            // The last picture's stays (the session looks it up before it starts).
            if (auID >= descriptorsUpTo && auID + 1 < units.size())
                return kVideoAssetNoAccessUnit;
            return FakeGOPVideo::getVideoAUDescAtauID(auID, desc);
        }
        uint64_t descriptorsUpTo = UINT64_MAX;
    };
    const struct {
        const char* name;
        bool cutBytes;
    } cases[] = {{"bytes cut after picture 120", true}, {"descriptors end at picture 120", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto video = std::make_shared<NamedVideo>();
        if (c.cutBytes)
            video->bytes.resize(FakeGOPVideo::kHeaders + 120 * 3000 + 100);
        else
            video->descriptorsUpTo = 120; // from picture 120 on, as a parse of the cut file would answer
        CDVDMuxer muxer;
        ASSERT_EQ(muxer.AttachVideoInput(video.get(), 0, 0, kToEnd, 0), 0);
        ASSERT_EQ(muxer.AttachOutputFile(out.get(), 0), 0);
        ASSERT_EQ(muxer.Mux(nullptr, 0, 1), 0);
        ASSERT_TRUE(waitForStatus(muxer, kModuleStatusFailed)) << std::hex << muxer.m_nLastError;
        EXPECT_EQ(muxer.m_nLastError, int32_t(0xC107000C));
        EXPECT_TRUE(muxer.m_pThreadEndEvent->wait(10.0));
        const std::optional<CDVDMuxer::ShortSourceRead> cut = muxer.GetShortSourceRead();
        ASSERT_TRUE(cut.has_value());
        EXPECT_EQ(cut->file, QStringLiteral("/media/clip.m2v"));
        // Picture 120 is shown at about 4 s.
        EXPECT_GT(cut->time, 27000000ull * 7 / 2);
        EXPECT_LT(cut->time, 27000000ull * 9 / 2);
    }
}

// A session that fails while its writes wait for the disk: what it handed to its writing thread and
// was not yet being written is dropped, and the write under way ends, before it reports the failure,
// so that the build may close the file as soon as it sees it. The session fails reading a picture
// past its video's last byte, after a megabyte and more of packs.
TEST_F(DVDMuxerSession, AFailedSessionWritesNothingOnceItHasReportedTheFailure)
{
    auto video = std::make_shared<FakeGOPVideo>(std::vector<uint32_t>(50, 12));
    video->bytes.resize(FakeGOPVideo::kHeaders + 450 * 3000);
    SizeAtLastReport end(dir.filePath("VTS_01_1.VOB"));
    {
        CDVDMuxer muxer;
        ASSERT_EQ(muxer.AttachVideoInput(video.get(), 0, 0, kToEnd, 0), 0);
        ASSERT_EQ(muxer.AttachOutputFile(out.get(), 0), 0);
        startWithTheDiskHeld(end, [&] { EXPECT_EQ(muxer.Mux(&end.call, 0, 1), 0); });
        ASSERT_TRUE(waitForStatus(muxer, kModuleStatusFailed)) << std::hex << muxer.m_nLastError;
        EXPECT_EQ(muxer.m_nLastError, int32_t(0xC107000C));
        EXPECT_TRUE(muxer.m_pThreadEndEvent->wait(10.0));
    } // the multiplexer and its writing thread end
    EXPECT_GE(end.size.load(), 0) << "the failure was reported";
    EXPECT_EQ(end.size.load(), QFileInfo(end.path).size()) << "written after the report";
}

// The sound is read ahead of its packs, a stream at a time: the packs carry the sound's bytes in
// order, and a sound file cut under the session still fails it at the pack that reaches past the cut
// (not where the read ahead first ran short), with the audio's code, its file and its time.
TEST_F(DVDMuxerSession, SoundReadAheadOfItsPacksKeepsItsBytesAndFailsAtTheCut)
{
    struct NamedAudio : FakeAudioAsset {
        NamedAudio() : FakeAudioAsset(7) {}
        QString sourceFileAt(uint64_t) const override { return QStringLiteral("/media/tone.ac3"); }
    };
    for (const bool cutAfter120Frames : {false, true}) {
        SCOPED_TRACE(cutAfter120Frames ? "cut after frame 120" : "whole");
        auto video = makePlayableVideo();
        auto audio = std::make_shared<NamedAudio>();
        audio->addFrames(250, 768, 864000);
        audio->bytes.resize(cutAfter120Frames ? 120 * 768 + 100 : 250 * 768);
        for (size_t i = 0; i < audio->bytes.size(); ++i)
            audio->bytes[i] = uint8_t(i * 7 + i / 251);
        auto file = std::make_unique<CStdFile>(dir.filePath("sound.VOB").toStdString().c_str(),
                                               CStdFile::kModeCreateTruncate);
        CVobuTable vobus{kTimeCode2997};
        CDVDMuxer muxer;
        muxWholeTitle(muxer, vobus, video.get(), audio.get(), file.get());
        ASSERT_FALSE(HasFatalFailure());
        if (cutAfter120Frames) {
            ASSERT_TRUE(waitForStatus(muxer, kModuleStatusFailed)) << std::hex << muxer.m_nLastError;
            EXPECT_EQ(muxer.m_nLastError, int32_t(0xC107000D));
            EXPECT_TRUE(muxer.m_pThreadEndEvent->wait(10.0));
            const std::optional<CDVDMuxer::ShortSourceRead> cut = muxer.GetShortSourceRead();
            ASSERT_TRUE(cut.has_value());
            EXPECT_EQ(cut->file, QStringLiteral("/media/tone.ac3"));
            // Frame 120 starts at 3.84 s of the sound (about 4 s of the title); a read ahead that
            // failed where it first ran short would fail 64 KB of sound (2.7 s) earlier.
            EXPECT_GT(cut->time, 27000000ull * 37 / 10);
            EXPECT_LT(cut->time, 27000000ull * 43 / 10);
            continue;
        }
        ASSERT_TRUE(waitForStatus(muxer, kModuleStatusFinished)) << std::hex << muxer.m_nLastError;
        EXPECT_EQ(muxer.WaitForFinishMux(30000), 0);
        EXPECT_EQ(muxer.m_nLastError, 0);
        QFile vob(dir.filePath("sound.VOB"));
        ASSERT_TRUE(vob.open(QIODevice::ReadOnly));
        const QByteArray packs = vob.readAll();
        // The payloads of the AC-3 packs (private stream 1, substream 0x80), in order.
        std::vector<uint8_t> sound;
        for (qsizetype at = 0; at + 2048 <= packs.size(); at += 2048) {
            const auto* pack = reinterpret_cast<const uint8_t*>(packs.constData() + at);
            const uint8_t* pes = pack + 14 + (pack[13] & 7);
            if (pes[0] != 0 || pes[1] != 0 || pes[2] != 1 || pes[3] != 0xBD)
                continue;
            const uint8_t* payload = pes + 9 + pes[8];
            if (payload[0] != 0x80)
                continue;
            sound.insert(sound.end(), payload + 4, pes + 6 + (uint32_t(pes[4]) << 8 | pes[5]));
        }
        ASSERT_GT(sound.size(), 200u * 768);
        ASSERT_LE(sound.size(), audio->bytes.size());
        EXPECT_TRUE(std::equal(sound.begin(), sound.end(), audio->bytes.begin()));
    }
}
