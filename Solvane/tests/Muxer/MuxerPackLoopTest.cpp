// The pack loop of a VOBU and the multiplexer's pack writers: which stream goes next, the packs of
// a picture, the LPCM record, the subpicture queue and schedule, the highlight record of a cell
// and the feeding thread.
#include "DiscTestSupport.h"
#include "Muxer/DVDMuxer.h"
#include "Muxer/MuxerPackRules.h"

#include "CoreUtils/ToolSupport/CStdFile.h"
#include "Muxer/VOBFile.h"
#include "MuxerFakeAssets.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

using namespace MuxerTest;

namespace {

using Bytes = std::vector<uint8_t>;

// A program on angle 0 with pictures of one size (an I picture, then P pictures) and AC-3 streams,
// started up to the first VOBU with its output file.
struct Program {
    QTemporaryDir dir;
    CDVDMuxer muxer;
    std::shared_ptr<FakeVideoAsset> video;
    std::vector<std::shared_ptr<FakeAudioAsset>> audios;
    std::unique_ptr<CStdFile> file;
    std::string path;

    explicit Program(uint32_t pictures, uint32_t size, uint32_t numAudio = 1)
    {
        video = std::make_shared<FakeVideoAsset>(29.97, 2);
        addPictures(*video, pictures, size);
        video->bytes.assign(size_t(pictures) * size, 0x11);
        EXPECT_EQ(muxer.AttachVideoInput(video.get(), 0, 0, 27000000, 0), 0);
        for (uint32_t k = 0; k < numAudio; ++k) {
            auto audio = std::make_shared<FakeAudioAsset>(DVDAsset::eASSETFORMAT_AUDIO_AC3);
            audio->addFrames(40, 768, 864000);
            audio->bytes.assign(40 * 768, uint8_t(0x22 + k));
            EXPECT_EQ(muxer.AttachAudioInput(audio.get(), 0, 0, 0, 0), 0);
            audios.push_back(audio);
        }
        path = dir.filePath("VTS_01_1.VOB").toStdString();
        file = std::make_unique<CStdFile>(path.c_str(), CStdFile::kModeCreateTruncate);
        muxer.AttachOutputFile(file.get(), 0);
    }
    int32_t start()
    {
        return codeOf([&] {
            muxer.Verify();
            muxer.UpdateMuxInfoArrayStruct(1);
            muxer.CreateVOBFile();
            muxer.CalculateInitialDelay();
            muxer.GetVOBFile()->SaveNonVideoPacks(0);
            VIDEO_MUXINFO_STRUCT* info = muxer.m_pVideoMuxInfoArray[0];
            info->nMaxNumBytesWritten = 2048 * 2000;
            info->nVobuEndTime = 27000000ull * 10;
            muxer.m_bVOBUStart = 0;
        });
    }
    VIDEO_MUXINFO_STRUCT* info() { return muxer.m_pVideoMuxInfoArray[0]; }
    Bytes written()
    {
        return DiscTest::ReadFile(path);
    }
};

std::string traceText(const std::vector<CDVDMuxer::PackTraceEntry>& trace)
{
    std::string text;
    for (const auto& t : trace)
        text += std::string(1, t.kind) + std::to_string(t.stream) + "@" + std::to_string(t.clock / 2048) + " ";
    return text;
}

} // namespace

TEST(MuxerPackLoop, OneVOBUPackByPack)
{
    Program p(6, 5000);
    ASSERT_EQ(p.start(), 0);
    std::vector<CDVDMuxer::PackTraceEntry> trace;
    p.muxer.m_pPackTrace = &trace;
    long pictures = 6;
    ASSERT_EQ(codeOf([&] { p.muxer.MuxVOBUPacks(pictures, 0); }), 0);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(pictures, 0);

    // Each step moves the clock by at least a pack, written or idle; nothing but packs reaches the
    // file.
    size_t packs = 0;
    size_t video = 0;
    size_t audio = 0;
    for (size_t i = 0; i < trace.size(); ++i) {
        if (i)
            EXPECT_GE(trace[i].clock, trace[i - 1].clock + 2048) << i;
        packs += trace[i].kind != 'I';
        video += trace[i].kind == 'V';
        audio += trace[i].kind == 'A';
    }
    EXPECT_EQ(p.written().size(), packs * 2048);
    // Six pictures of 5000 bytes (30000 bytes): the first pack holds 2012 bytes, the others 2025, and
    // a picture that ends inside a pack leaves the rest of it to the next picture, so only the last
    // pack is short: 15 packs.
    EXPECT_EQ(video, 15u) << traceText(trace);
    // The I picture is due first; the audio follows once its first frame is the most urgent.
    EXPECT_EQ(traceText({trace.begin(), trace.begin() + 4}).substr(0, 16), "V0@0 V0@1 V0@2 A");
    // 40 frames of 768 bytes in 2016-byte payloads, the first short of the 3 extension bytes.
    EXPECT_EQ(audio, 16u);
    EXPECT_TRUE(p.muxer.m_bAngleVideoEnded[0]);
    EXPECT_EQ(p.muxer.m_AAUList[0].size, 0u);
    EXPECT_TRUE(p.muxer.m_bAudioDone[0]);
}

TEST(MuxerPackLoop, VideoWinsTiesAndTheFirstAttachedAudioWinsAmongEquals)
{
    for (const int64_t shift : {0, 1}) {
        Program p(3, 5000);
        ASSERT_EQ(p.start(), 0);
        p.muxer.UpdateNextCycles();
        const double audioUrgency = double(p.muxer.m_AAUList[0].pts) - p.muxer.m_dFirstAudioDeliveryList.front();
        p.info()->rCurrVUDesc.dts = uint64_t(double(p.info()->nVideoArrival) + audioUrgency) + uint64_t(shift);
        std::vector<CDVDMuxer::PackTraceEntry> trace;
        p.muxer.m_pPackTrace = &trace;
        long pictures = 3;
        ASSERT_EQ(codeOf([&] { p.muxer.MuxVOBUPacks(pictures, 0); }), 0);
        ASSERT_FALSE(trace.empty());
        EXPECT_EQ(trace[0].kind, shift == 0 ? 'V' : 'A') << shift;
    }

    // Two streams in the same state: the first attached goes first.
    Program p(1, 1000, 2);
    ASSERT_EQ(p.start(), 0);
    p.muxer.m_bAngleVideoEnded[0] = 1;
    p.info()->rCurrVUDesc.size = 0;
    std::vector<CDVDMuxer::PackTraceEntry> trace;
    p.muxer.m_pPackTrace = &trace;
    long pictures = 0;
    ASSERT_EQ(codeOf([&] { p.muxer.MuxVOBUPacks(pictures, 1); }), 0);
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(trace[0].kind, 'A');
    EXPECT_EQ(trace[0].stream, 1);
    EXPECT_EQ(trace[1].stream, 2);
}

TEST(MuxerPackLoop, PicturePacketsStampsAndEndCodes)
{
    Program p(3, 9000);
    ASSERT_EQ(p.start(), 0);
    VIDEO_MUXINFO_STRUCT* info = p.info();
    long pictures = 3;
    // An I picture that begins at a packet boundary inside the VOB carries its stamps.
    info->nNextVideoPayload = 2025;
    info->rCurrVUDesc.FrameType = 1;
    info->nCurrAUBufSize = uint32_t(info->rCurrVUDesc.size);
    ASSERT_EQ(codeOf([&] { p.muxer.OutputData(0, pictures, 0); }), 0);
    Bytes b = p.written();
    ASSERT_EQ(b.size(), 2048u);
    EXPECT_EQ(b[21], 0xC0); // PTS and DTS
    EXPECT_EQ(b[22], 10);
    EXPECT_EQ(info->rCurrVUDesc.size, 9000u - 2015);
    EXPECT_EQ(info->nNextVideoPayload, 2025u);

    // A picture with its own end code and 3 bytes left after a full packet: the packet before is
    // 4 bytes shorter so that the code stays whole.
    info->rCurrVUDesc.FrameType = 2;
    info->rCurrVUDesc.size = 2028;
    info->rCurrVUDesc.userData = kSeqEndInSource;
    ASSERT_EQ(codeOf([&] { p.muxer.OutputData(0, pictures, 0); }), 0);
    b = p.written();
    EXPECT_EQ(b[2048 + 22], 4);
    EXPECT_EQ(info->rCurrVUDesc.size, 7u);
}

TEST(MuxerPackLoop, LPCMRecordOfAPacket)
{
    CDVDMuxer muxer;
    _AudioAttributes a;
    a.channels = 2;
    a.sampleRate = 48000;
    a.bitsPerSample = 16;
    muxer.m_aAudioAttributeList[0] = std::make_unique<_AudioAttributes>(a);
    muxer.m_nFramesInPacket[0] = 6;
    muxer.m_nPCMFirstFrameNum[0] = 40;
    AUDIO_PKT_WRITE_FUNC_PARAM_STRUCT param;
    muxer.FillFuncParamStruct(&param, 0, 2000, 100, 200, 13, 0, 0, 47);
    // 500 samples per channel in frames of 80: six begin, 60 samples still needed.
    EXPECT_EQ(muxer.m_nPCMLeftoverSamples[0], 60u);
    EXPECT_EQ(muxer.m_nPCMLastFrameNum[0], 46u);
    EXPECT_EQ(muxer.m_nPCMFirstFrameNum[0], 41u);
    EXPECT_EQ(param.frameCount, 6u);
    EXPECT_EQ(param.firstAU, 4u);
    EXPECT_EQ(param.frameNum, 47 % 20);
    EXPECT_EQ(param.channels, 1u);
    EXPECT_EQ(param.quantization, 0u);
    EXPECT_EQ(param.dynamicRange, 0x80);
    // The next packet first finishes those 60 samples.
    muxer.FillFuncParamStruct(&param, 0, 2000, 100, 200, 13, 0, 0, 53);
    EXPECT_EQ(param.firstAU, 2u * 60 * 2 + 4);
    EXPECT_EQ(muxer.m_nPCMLeftoverSamples[0], 40u); // 440 more samples: five frames and half of one
    // Records the stream cannot have are refused.
    a.sampleRate = 44100;
    muxer.m_aAudioAttributeList[0] = std::make_unique<_AudioAttributes>(a);
    EXPECT_EQ(codeOf([&] { muxer.FillFuncParamStruct(&param, 0, 2000, 0, 0, 13, 0, 0, 0); }), MUXER_INTERNAL_ERROR);
}

namespace {

// A multiplexer with angle 0's record, the frame timing and an output file, fed subpicture units.
struct SubPicProgram {
    QTemporaryDir dir;
    CDVDMuxer muxer;
    std::unique_ptr<CStdFile> file;
    Bytes unitData;

    SubPicProgram()
    {
        muxer.m_pVideoMuxInfoArray[0] = new VIDEO_MUXINFO_STRUCT;
        muxer.m_nTicksPerFrameIn90kHz = 3003;
        file = std::make_unique<CStdFile>(dir.filePath("VTS_01_1.VOB").toUtf8().constData(),
                                          CStdFile::kModeCreateTruncate);
        muxer.AttachOutputFile(file.get(), 0);
        muxer.CreateVOBFile();
        muxer.GetVOBFile()->SaveNonVideoPacks(0);
    }
    void feed(uint32_t size, uint64_t time90, uint32_t program = 1, uint8_t stream = 0)
    {
        unitData.assign(size, 0x5A);
        AUX_DATA_FEED_STRUCT u;
        u.streamNum = stream;
        u.time = time90 * 300;
        u.dataSize = size;
        u.data = unitData.data();
        u.programNum = program;
        muxer.FeedSubPicData(&u);
    }
};

} // namespace

TEST(MuxerSubPicQueue, ScheduleOfTheQueuedUnits)
{
    struct Case {
        std::vector<uint32_t> sizes; // units at the same time
        uint64_t muxTime;            // 90 kHz
    };
    // The lead of p packs is (2p + 5) × 2048 bytes and a navigation pack per 0.4 s of it, at
    // 1,260,000 bytes per second, and a ten-pack window (4388.57 ticks) per further ten packs of the
    // stream with the most: 1170.3 ticks for one pack; 20,000 bytes are ten packs (3803.4 ticks),
    // 25,000 thirteen and a window.
    const Case cases[] = {
        {{1500}, 900900 - 1171},
        {{20000}, 900900 - 3804},
        {{25000}, 900900 - 9070},
        {{1500, 1500}, 900900 - 1463}, // a pack each
    };
    for (const Case& c : cases) {
        SubPicProgram p;
        for (uint32_t size : c.sizes)
            p.feed(size, 900900);
        p.muxer.UpdateNextSPMuxTime();
        const SP_SCHEDULE s = p.muxer.GetSPSchedule();
        EXPECT_EQ(s.nextMuxTime, c.muxTime) << c.sizes.size();
        EXPECT_EQ(s.numUnitsDue, c.sizes.size());
        EXPECT_EQ(p.muxer.GetNumSPPacksToBeOut(900900.0), c.sizes.size());
        EXPECT_EQ(p.muxer.GetNumSPPacksToBeOut(double(s.nextMuxTime) - 1.0), 0u);
    }
    // A unit after the end of the video empties the queue.
    SubPicProgram late;
    late.feed(1500, 900900);
    late.feed(1500, 1801800);
    late.muxer.m_dVideoEndPTS = 27000000.0;
    late.muxer.UpdateNextSPMuxTime();
    EXPECT_EQ(late.muxer.QuerySubPicDataFeedQSize(), 0u);
    EXPECT_EQ(late.muxer.GetSPSchedule().nextMuxTime, kNoSubPicTime);
    EXPECT_EQ(late.muxer.GetNumSPPacksToBeOut(1e12), 0u);
}

// A copy of a subpicture unit shown later keeps the unit's moments: its display-control times move back
// by the delay, to the nearest count of 1024 ticks; one whose display would end by then, or whose
// sequence table cannot be read, is refused unchanged.
TEST(MuxerSubPicQueue, DisplayTimesOfALaterCopy)
{
    // Header (size, table at 8), four bytes of pixels, a sequence at 0 that starts the display and one
    // at `stop` counts that stops it (pointing to itself).
    const auto unit = [](uint16_t stop, uint8_t second = 14, uint8_t after = 14) {
        return std::vector<uint8_t>{0, 20, 0, 8, 0x11, 0x22, 0x33, 0x44, 0, 0, 0, second, 0x01, 0xFF,
                                    uint8_t(stop >> 8), uint8_t(stop), 0, after, 0x02, 0xFF};
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint64_t shift;
        bool shifted;
        uint16_t stop; // the second sequence's time afterwards
    };
    const Case cases[] = {
        {"a picture later", unit(200), 3003, true, 197},   // 204,800 - 3003 ticks: 197.07 counts
        {"half a count", unit(200), 512, true, 200},       // to the nearest count
        {"ends by then", unit(3), 3072, false, 3},         // the stop falls at the copy's time
        {"ends before", unit(3), 9009, false, 3},
        {"a table past the end", unit(200, 40), 3003, false, 200},
        {"a table that loops", unit(200, 14, 8), 3003, false, 200},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = c.bytes;
        EXPECT_EQ(MuxerPackRules::ShiftSubPicDisplayTimes(bytes.data(), uint32_t(bytes.size()), c.shift), c.shifted)
            << c.name;
        EXPECT_EQ(uint32_t(bytes[14]) << 8 | bytes[15], c.stop) << c.name;
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 14), std::vector<uint8_t>(c.bytes.begin(), c.bytes.begin() + 14))
            << c.name << ": only the times change";
    }
    // A unit of one sequence shows until the stream's next unit: it is shown from the copy's time on.
    std::vector<uint8_t> one{0, 14, 0, 8, 0x11, 0x22, 0x33, 0x44, 0, 0, 0, 8, 0x01, 0xFF};
    EXPECT_TRUE(MuxerPackRules::ShiftSubPicDisplayTimes(one.data(), uint32_t(one.size()), 90000));
    EXPECT_EQ(one[8] | one[9], 0);
}

// The units of a cell sent in the cell before went there for want of time up to the latest one whose
// packs, with those due before it, need more lead than the cell's start leaves; a later one went
// only because the multiplex had room.
TEST(MuxerSubPicQueue, UnitsThatHadToGoInTheCellBefore)
{
    std::vector<AUX_DATA_FEED_STRUCT> units(34);
    std::vector<const AUX_DATA_FEED_STRUCT*> carried;
    for (uint32_t s = 0; s < 34; ++s) {
        units[s].streamNum = s % 32;
        units[s].programNum = 2;
        units[s].dataSize = 21000; // eleven packs
        units[s].writtenBytes = 21000;
        units[s].time = s < 32 ? 279000 : 279000 + 90000 * (s - 31) * 5; // 3.1 s; 8.1 s and 13.1 s
        carried.push_back(&units[s]);
    }
    const std::multimap<uint32_t, AUX_DATA_FEED_STRUCT*> none;
    // The cell begins at 3.0 s: 352 packs need some 0.7 s at 1,000,000 bytes per second.
    EXPECT_EQ(MuxerPackRules::SubPicCarriedForTime(carried, none, 2, 270000, 1000000.0), 279000u);
    // One unit alone needs its own lead (about 0.1 s): it has not that after a cell that begins at 3.07 s,
    // it has after one at 2.89 s.
    const std::vector<const AUX_DATA_FEED_STRUCT*> first{&units[0]};
    EXPECT_EQ(MuxerPackRules::SubPicCarriedForTime(first, none, 2, 276000, 1000000.0), 279000u);
    EXPECT_EQ(MuxerPackRules::SubPicCarriedForTime(first, none, 2, 260000, 1000000.0), 0u);
    // The cell's units still queued count with them.
    AUX_DATA_FEED_STRUCT queued = units[0];
    queued.writtenBytes = 0;
    queued.dataSize = 53000;
    const std::multimap<uint32_t, AUX_DATA_FEED_STRUCT*> queue{{270000u, &queued}};
    EXPECT_EQ(MuxerPackRules::SubPicCarriedForTime(first, queue, 2, 260000, 1000000.0), 279000u);
    // Those of another cell do not.
    queued.programNum = 3;
    EXPECT_EQ(MuxerPackRules::SubPicCarriedForTime(first, queue, 2, 260000, 1000000.0), 0u);
}

TEST(MuxerSubPicQueue, MultiplexableComparesInOneUnit)
{
    SubPicProgram p;
    EXPECT_FALSE(p.muxer.IsSPMultiplexable());
    p.feed(1500, 900900); // 10 s
    p.muxer.UpdateNextSPMuxTime();
    VIDEO_MUXINFO_STRUCT* info = p.muxer.m_pVideoMuxInfoArray[0];
    info->nVobuEndTime = 27000000; // a VOBU ending at 1 s cannot hold it
    EXPECT_FALSE(p.muxer.IsSPMultiplexable());
    info->nVobuEndTime = 27000000ull * 21 / 2; // one ending at 10.5 s can
    EXPECT_TRUE(p.muxer.IsSPMultiplexable());
}

TEST(MuxerSubPicQueue, PacksOfAUnitThenTheOutputQueue)
{
    SubPicProgram p;
    p.feed(2500, 900900, 1, 2);
    p.muxer.UpdateNextSPMuxTime();
    p.muxer.m_bSPFirstPacketInVOB[2] = 1;
    p.muxer.OutputSubPicData();
    EXPECT_EQ(p.muxer.QuerySubPicDataFeedQSize(), 1u);
    EXPECT_EQ(p.muxer.m_bSPFirstPacketInVOB[2], 0);
    p.muxer.OutputSubPicData();
    EXPECT_EQ(p.muxer.QuerySubPicDataFeedQSize(), 0u);
    EXPECT_EQ(p.muxer.m_SubPicOutQueue.size(), 1u);
    EXPECT_EQ(p.muxer.m_pVideoMuxInfoArray[0]->nNumBytesWritten, 4096u);
    EXPECT_EQ(p.muxer.GetSPSchedule().nextMuxTime, kNoSubPicTime);
    EXPECT_EQ(p.muxer.PopSubPicData(), 0);
}

TEST(MuxerSubPicQueue, HighlightRecordWaitsForItsProgram)
{
    CDVDMuxer muxer;
    PCI_STRUCT fed{};
    fed.bytes[100] = 0x77;
    AUX_DATA_FEED_STRUCT item;
    item.data = fed.bytes;
    item.dataSize = sizeof(PCI_STRUCT);
    item.programNum = 3;
    muxer.FeedPCIData(&item);
    // No angle records yet: a broken state.
    muxer.m_nCurProgramNum = 2;
    EXPECT_EQ(codeOf([&] { muxer.UpdatePCIInfoMap(); }), MUXER_INTERNAL_ERROR);
    for (int a = 0; a < 2; ++a)
        muxer.m_rCellPCIStructForAngles.push_back(new PCI_STRUCT{});
    muxer.m_nCurProgramNum = 1; // program 2 starts
    muxer.UpdatePCIInfoMap();
    EXPECT_EQ(muxer.GetPCIStructPtr(0)->bytes[100], 0);
    EXPECT_EQ(muxer.m_PCIFeedMap.size(), 1u);
    muxer.m_nCurProgramNum = 2; // program 3 starts
    muxer.UpdatePCIInfoMap();
    EXPECT_EQ(muxer.GetPCIStructPtr(0)->bytes[100], 0x77);
    EXPECT_EQ(muxer.GetPCIStructPtr(1)->bytes[100], 0x77);
    EXPECT_EQ(muxer.m_nCurrPCIProgramNum, 3);
    EXPECT_TRUE(muxer.m_PCIFeedMap.empty());

    // Caption elements own their buffer; freeing none does nothing.
    CC_DATA_INSERT_HELPER_STRUCT* cc = muxer.CreateCCDataInsertTElement(256);
    ASSERT_TRUE(cc);
    EXPECT_EQ(cc->length, 256u);
    CDVDMuxer::CleanCCDataInsertStruct(cc);
    CDVDMuxer::CleanCCDataInsertStruct(nullptr);
}

// The compiler's thread feeds units while the multiplexer's thread writes and drains them. Run
// under AddressSanitizer here; every access to the queue and the schedule goes through the lock.
TEST(MuxerSubPicQueue, FeederThreadBesideThePackWriter)
{
    SubPicProgram p;
    constexpr int kUnits = 200;
    std::atomic<bool> done{false};
    std::thread feeder([&] {
        Bytes data(3000, 0x42);
        for (int i = 0; i < kUnits; ++i) {
            AUX_DATA_FEED_STRUCT u;
            // Spread over the 32 streams: each stream's decoder buffer holds its share of the units.
            u.streamNum = uint32_t(i % 32);
            u.time = uint64_t(27000000) * 3600; // an hour ahead: never late
            u.dataSize = uint32_t(data.size());
            u.data = data.data();
            u.programNum = 1;
            p.muxer.FeedSubPicData(&u);
        }
        done = true;
    });
    size_t drained = 0;
    while (!done || p.muxer.IsSPDataAvailable()) {
        if (p.muxer.IsSPDataAvailable()) {
            p.muxer.OutputSubPicData();
            p.muxer.GetNumSPPacksToBeOut(0.0);
        } else {
            std::this_thread::yield();
        }
        drained = p.muxer.m_SubPicOutQueue.size();
    }
    feeder.join();
    EXPECT_EQ(drained, size_t(kUnits));
}

TEST(MuxerPackLoop, LastAudioBytesOfTheStreams)
{
    // The first AC-3 packet of a VOB with the stream's last 100 bytes: 1916 short, of which the
    // buffer-size extension takes 3.
    {
        Program p(1, 1000);
        ASSERT_EQ(p.start(), 0);
        p.muxer.m_AAUList[0].size = 100;
        p.muxer.m_bAudioDone[0] = 1;
        p.muxer.m_apNextAAUSizeList[0]->push_back(768);
        long pictures = 0;
        ASSERT_EQ(codeOf([&] { p.muxer.OutputData(1, pictures, 0); }), 0);
        const Bytes b = p.written();
        ASSERT_EQ(b.size(), 2048u);
        EXPECT_EQ(b[17], 0xBD);
        EXPECT_EQ(uint32_t(b[18]) << 8 | b[19], 2028u - 1913 - 5); // no frame starts: no PTS either
        EXPECT_EQ(b[21] & 0x01, 0x01);
        EXPECT_EQ(p.muxer.m_AAUList[0].size, 0u);
    }
    // At the end of a session three streams hold 100, 0 and 300 bytes: two packets, in stream order.
    Program p(1, 1000, 3);
    ASSERT_EQ(p.start(), 0);
    const uint32_t left[3] = {100, 0, 300};
    for (uint32_t k = 0; k < 3; ++k)
        p.muxer.m_AAUList[k].size = left[k];
    ASSERT_EQ(codeOf([&] { p.muxer.OutputLeftOverAudioAUData(); }), 0);
    const Bytes b = p.written();
    ASSERT_EQ(b.size(), 4096u);
    EXPECT_EQ(b[23], 0x80);
    EXPECT_EQ(uint32_t(b[18]) << 8 | b[19], 2028u - (2016 - 100) - 5);
    EXPECT_EQ(b[2048 + 23], 0x82);
    EXPECT_EQ(uint32_t(b[2048 + 18]) << 8 | b[2048 + 19], 2028u - (2016 - 300) - 5);
}

// MPEG audio after the stream's first pack of the VOB: the first frame whose time reaches the end of
// the VOBU before begins a pack. Where it would begin inside a pack, that pack ends
// before it with padding, which an end-of-VOB limit gets back, also when all it holds is the last
// bytes of a frame begun earlier; where it begins the next pack anyway, the frame after it is not
// held back as well. Either way the end time is used up and the next pack
// opens with the frame and its time stamp.
TEST(MuxerPackLoop, AnMPEGAudioFrameReachingTheVOBUEndBeginsAPack)
{
    struct Case {
        const char* name;
        uint32_t frameSize;
        uint32_t frame;         // the first frame at the end time
        uint32_t left;          // bytes of frame 0 still to go (0: all of it)
        uint32_t firstPackData; // bytes of data of the first pack
        uint32_t limitAfter;    // the end-of-VOB limit of 3000 after the first pack
        uint32_t secondPackData;
    };
    const Case cases[] = {{"inside a pack", 672, 3, 0, 3 * 672, 3000 - 3 * 672, 3000 - 3 * 672},
                          {"at a pack's start", 505, 4, 0, 2020, 3000 - 2020, 3000 - 2020},
                          {"after a frame's last bytes", 672, 1, 2, 2, 3000 - 2, 2020}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program p(1, 1000, 0);
        auto audio = std::make_shared<FakeAudioAsset>(DVDAsset::eASSETFORMAT_AUDIO_MPEG1L2, 224000);
        audio->addFrames(20, c.frameSize, 648000);
        for (const auto& u : audio->units)
            audio->bytes.insert(audio->bytes.end(), u.size, uint8_t(0x30 + u.auID));
        ASSERT_EQ(p.muxer.AttachAudioInput(audio.get(), 0, 0, 0, 0), 0);
        ASSERT_EQ(p.start(), 0);
        ASSERT_EQ(p.muxer.m_nAudioStreamID[0], 0x1C0u);
        std::deque<uint64_t>& ends = p.muxer.GetVOBFile()->FinishedVOBUEndTimes(0);
        // The multiplexer's times of the frames lie on from the first one's.
        ends.assign(1, p.muxer.m_AAUList[0].pts + c.frame * 648000ull);
        const uint64_t first90 = p.muxer.m_AAUList[0].pts / 300;
        if (c.left) {
            p.muxer.m_AAUList[0].size = c.left;
            p.muxer.m_nAudSrcFilePos[0] = c.frameSize - c.left;
        }
        p.muxer.m_nPacketsInVOB[0] = 1;
        p.muxer.m_nEOVAudioPayload[0] = 3000;
        long pictures = 0;
        ASSERT_EQ(codeOf([&] { p.muxer.OutputData(1, pictures, 0); }), 0);
        EXPECT_TRUE(ends.empty());
        EXPECT_EQ(p.muxer.m_nEOVAudioPayload[0], c.limitAfter);
        EXPECT_EQ(p.muxer.m_AAUList[0].auID, c.frame);
        EXPECT_EQ(p.muxer.m_nFramesInPacket[0], 1u);
        // The frame after it reaches the end time too: nothing holds it back now.
        ASSERT_EQ(codeOf([&] { p.muxer.OutputData(1, pictures, 0); }), 0);
        const Bytes b = p.written();
        ASSERT_EQ(b.size(), 4096u);
        const auto dataOf = [&](size_t pack) {
            const uint8_t* pes = &b[pack * 2048 + 14];
            EXPECT_EQ(pes[3], 0xC0);
            const size_t start = 9 + pes[8];
            const size_t n = (size_t(pes[4]) << 8 | pes[5]) + 6 - start;
            return Bytes(pes + start, pes + start + n);
        };
        const Bytes first = dataOf(0);
        const Bytes second = dataOf(1);
        EXPECT_EQ(first.size(), c.firstPackData);
        ASSERT_EQ(second.size(), c.secondPackData);
        EXPECT_EQ(first.back(), 0x30 + c.frame - 1);
        EXPECT_EQ(b[14 + 7] & 0x80, c.left ? 0 : 0x80) << "a time stamp where a frame begins";
        EXPECT_EQ(second.front(), 0x30 + c.frame);
        // The second pack's time stamp is that of the frame it begins with.
        const uint8_t* pes = &b[2048 + 14];
        ASSERT_EQ(pes[7] & 0x80, 0x80);
        const uint64_t stamp = (uint64_t(pes[9] >> 1 & 7) << 30) | (uint64_t(pes[10]) << 22) |
                               (uint64_t(pes[11] >> 1) << 15) | (uint64_t(pes[12]) << 7) | (pes[13] >> 1);
        EXPECT_EQ(stamp, first90 + c.frame * 2160 - p.muxer.GetVOBFile()->VOBPTSOffset());
    }
}

TEST(MuxerPackLoop, FineIdleStepsFor96kHzLPCM)
{
    Program p(1, 1000);
    ASSERT_EQ(p.start(), 0);
    VIDEO_MUXINFO_STRUCT* info = p.info();
    auto& pts = *p.muxer.m_apNextAAUPTSList[0];
    auto& sizes = *p.muxer.m_apNextAAUSizeList2[0];
    info->nNumBytesWritten = 2048 * 10;
    // The oldest unit would make room for a packet 9,600 ticks after its time: the clock goes there
    // when that lies within the next pack.
    pts.assign(1, uint64_t(double(info->nNumBytesWritten + 1000) * 27000000.0 / 1260000.0) - 9600);
    sizes.assign(1, 4096);
    p.muxer.OutputPaddingFor96kPCMAudio();
    EXPECT_NEAR(double(info->nNumBytesWritten), 2048.0 * 10 + 1000, 1.0);
    // Further away: a step of 448 bytes.
    const uint64_t before = info->nNumBytesWritten;
    pts.assign(1, uint64_t(double(before + 5000) * 27000000.0 / 1260000.0));
    p.muxer.OutputPaddingFor96kPCMAudio();
    EXPECT_EQ(info->nNumBytesWritten, before + 448);
    // Nothing delivered yet: a whole pack.
    pts.clear();
    sizes.clear();
    p.muxer.OutputPaddingFor96kPCMAudio();
    EXPECT_EQ(info->nNumBytesWritten, before + 448 + 2048);
    EXPECT_EQ(info->nNumSkippedPacks, 3u);
}

TEST(MuxerPackLoop, ReferencePicturesOfAVOBU)
{
    SubPicProgram p;
    CVOBFile* vob = p.muxer.GetVOBFile();
    _VideoAccessUnitDescriptor& d = p.muxer.m_pVideoMuxInfoArray[0]->rCurrVUDesc;
    const auto be32 = [&](uint32_t at) {
        const uint8_t* x = vob->GetDSIData(0) + at;
        return uint32_t(x[0]) << 24 | uint32_t(x[1]) << 16 | uint32_t(x[2]) << 8 | x[3];
    };
    // Frame pictures I, B, P, P: the I ends the 1st reference, the P pictures the 2nd and 3rd.
    const int types[] = {1, 3, 2, 2};
    for (int i = 0; i < 4; ++i) {
        d.FrameType = types[i];
        d.numberOfFields = 2;
        d.auID = uint64_t(i);
        for (int k = 0; k <= i; ++k) {
            vob->WritePaddingPack();
            p.muxer.m_pVideoMuxInfoArray[0]->nNumBytesWritten += 2048;
        }
        p.muxer.UpdateReferenceFrames();
    }
    EXPECT_EQ(be32(12), 2u);  // after the first pack
    EXPECT_EQ(be32(16), 7u);  // 1 + 2 + 3 packs
    EXPECT_EQ(be32(20), 11u); // 1 + 2 + 3 + 4 packs
    EXPECT_EQ(p.muxer.m_bVOBURefPicFlags[2], 1);

    // A field-coded I picture counts once its second field is written; a P picture first in the
    // VOBU only marks the first reference as seen.
    p.muxer.ResetRefPicFlags();
    d.numberOfFields = 1;
    d.FrameType = 1;
    d.auID = 10;
    p.muxer.UpdateReferenceFrames();
    EXPECT_EQ(p.muxer.m_bRefPicFlags[0], 0);
    d.auID = 11;
    d.FrameType = 2;
    p.muxer.UpdateReferenceFrames();
    EXPECT_EQ(p.muxer.m_bRefPicFlags[0], 1);
    EXPECT_EQ(p.muxer.m_bRefPicFlags[1], 0);
    p.muxer.ResetRefPicFlags();
    d.numberOfFields = 2;
    p.muxer.UpdateReferenceFrames();
    EXPECT_EQ(p.muxer.m_bRefPicFlags[0], 1);
    EXPECT_EQ(p.muxer.m_bRefPicFlags[1], 0);
}

TEST(MuxerPackLoop, SequenceEndCodeAfterTheLastPicture)
{
    struct Case {
        uint16_t angles;
        uint8_t mixed;
        bool last;
        bool cellEnd;
        uint64_t before;
        uint64_t after;
    };
    const Case cases[] = {
        {1, 0, true, false, 0, kSeqEndToAppend},               // the stream's last picture
        {2, 0, true, false, 0, kSeqEndToAppend},               // each angle of a title that is an angle block
        {1, 1, false, true, kSeqEndToAppend, 0},               // mixed angles clear it at a cell end
        {2, 1, true, true, kSeqEndToAppend, kSeqEndToAppend},  // and keep it after the title's last picture
        {1, 0, false, true, kSeqEndToAppend, kSeqEndToAppend}, // a cell end alone leaves it
        {1, 0, false, false, 0, 0},                            // an ordinary picture
    };
    for (const Case& c : cases) {
        SubPicProgram p;
        VIDEO_MUXINFO_STRUCT* info = p.muxer.m_pVideoMuxInfoArray[0];
        p.muxer.m_nNumAngleFiles = c.angles;
        p.muxer.m_bMixedAngleMuxing = c.mixed;
        info->nTotalPictures = 10;
        info->nPicturesDone = c.last ? 10 : 5;
        info->rCurrVUDesc.auID = 4;
        info->nNextCellStartID = c.cellEnd ? 5 : 0xFFFFFFFF;
        info->rCurrVUDesc.userData = c.before;
        p.muxer.UpdateSECFlag();
        EXPECT_EQ(info->rCurrVUDesc.userData & kSeqEndMask, c.after) << c.angles << c.last << c.cellEnd;
    }
}

TEST(MuxerPackLoop, OtherAnglesTakeTheKeptPacksOfTheirVOBU)
{
    SubPicProgram p;
    CVOBFile* vob = p.muxer.GetVOBFile();
    p.muxer.m_nNumAngleFiles = 2;
    p.muxer.m_pVideoMuxInfoArray[1] = new VIDEO_MUXINFO_STRUCT;
    vob->SaveNonVideoPacks(1);
    // Angle 0: a VOBU with a two-pack subpicture unit, then the next VOBU's navigation pack.
    ASSERT_EQ(vob->WriteNAVPack(), 0);
    p.muxer.m_pVideoMuxInfoArray[0]->nNumBytesWritten += 2048;
    p.feed(2500, 900900);
    p.muxer.UpdateNextSPMuxTime();
    p.muxer.OutputSubPicData();
    p.muxer.OutputSubPicData();
    ASSERT_EQ(vob->WriteNAVPack(), 0);
    ASSERT_EQ(vob->GetNonVideoPackMap().size(), 4u);
    // Angle 1 begins its VOBU with the first navigation mark and takes both subpicture packs.
    p.muxer.m_nCurrAngleID = 1;
    auto it = vob->GetNextNonVideoPackPtr(1);
    ASSERT_EQ(it->second->packType, NV_NAV_PACK);
    it->second->processedAngleID = 1;
    const uint64_t before = vob->GetOutFilePos();
    p.muxer.PushRestSavedNonVideoPacks();
    EXPECT_EQ(vob->GetOutFilePos(), before + 2 * 2048);
    EXPECT_EQ(vob->GetNextNonVideoPackPtr(1)->second->packType, NV_NAV_PACK);
    EXPECT_EQ(p.muxer.m_pVideoMuxInfoArray[1]->nNumBytesWritten, 3u * 2048);
}
