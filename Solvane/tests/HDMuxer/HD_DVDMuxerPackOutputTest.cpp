// The HD copy multiplexer between two navigation packs: reading pictures and audio frames (stills,
// sequence-end bits, header bytes, the subtitle gate, the end of a slot), the subpicture schedule and
// its packs, and the video and audio packs themselves. The packs are read back from the written file
// byte by byte; a hand-driven run over ffmpeg-made MPEG-2, AC-3 and linear PCM with a caption must
// decode cleanly in ffmpeg and show the caption in ffprobe.
#include "HDMuxer/HD_DVDMuxer.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"
#include "../Muxer/MuxerClipFixtures.h"
#include "../Muxer/MuxerFakeAssets.h"
#include "HDMuxerTestProgram.h"
#include "../ToolRunner.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "DataObjects/DVDProject.h"
#include "HDMuxer/HDVOBFile.h"
#include "Muxer/MuxerPackRules.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace MuxerTest;

namespace {

constexpr uint64_t kHDPackOutFrame = 900900; // 29.97 frames per second, 27 MHz

// One PES packet of a written pack, as a reader finds it.
struct HDPackOutPacket {
    uint8_t streamID = 0;
    bool hasPTS = false;
    bool hasDTS = false;
    bool hasExtension = false;
    uint64_t pts90 = 0;
    uint32_t headerStuffing = 0;
    uint32_t padding = 0; // bytes of the padding packet behind it
    std::vector<uint8_t> data;
    uint32_t stuffing() const { return headerStuffing + padding; }
};

uint64_t hdPackOutStamp(const uint8_t* t)
{
    return decodeTimeStamp(t);
}

// The packs of a file, each as its first PES packet (pack header, an optional system header and a
// padding packet skipped).
std::vector<HDPackOutPacket> hdPackOutRead(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<HDPackOutPacket> packs;
    for (size_t at = 0; at + 2048 <= bytes.size(); at += 2048) {
        const uint8_t* p = bytes.data() + at;
        HDPackOutPacket out;
        EXPECT_EQ(p[3], 0xBA) << at;
        size_t n = 14 + (p[13] & 7);
        if (p[n + 3] == 0xBB)
            n += 6 + size_t((p[n + 4] << 8) | p[n + 5]);
        out.streamID = p[n + 3];
        const size_t length = size_t((p[n + 4] << 8) | p[n + 5]);
        const uint8_t flags = p[n + 7];
        const size_t header = p[n + 8];
        out.hasPTS = (flags & 0x80) != 0;
        out.hasDTS = (flags & 0x40) != 0;
        out.hasExtension = (flags & 0x01) != 0;
        size_t fields = 0;
        if (out.hasPTS) {
            out.pts90 = hdPackOutStamp(p + n + 9);
            fields += 5;
        }
        if (out.hasDTS)
            fields += 5;
        if (out.hasExtension)
            fields += 3;
        out.headerStuffing = uint32_t(header - fields);
        const size_t dataStart = n + 9 + header;
        const size_t end = n + 6 + length;
        out.data.assign(p + dataStart, p + end);
        if (end < 2048 && p[end + 3] == 0xBE)
            out.padding = uint32_t(6 + ((p[end + 4] << 8) | p[end + 5]));
        EXPECT_EQ(end + out.padding, 2048u) << at;
        packs.push_back(out);
    }
    return packs;
}

// A video whose pictures have the given sizes and types (1 = I), one GOP, back to back from
// offset 0; every byte of picture k is k + 1.
std::shared_ptr<FakeVideoAsset> hdPackOutVideo(const std::vector<uint32_t>& sizes, const std::vector<int>& types)
{
    auto video = std::make_shared<FakeVideoAsset>(29.97, 2);
    uint64_t offset = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        _VideoAccessUnitDescriptor d;
        d.size = sizes[i];
        d.auID = i;
        d.duration = kHDPackOutFrame;
        d.numberOfFields = 2;
        d.FrameType = types[i];
        d.dts = i * kHDPackOutFrame;
        d.pts = (i + 1) * kHDPackOutFrame;
        d.picHeaderOffset = offset;
        d.gopInfo.gopSize = sizes.size();
        d.gopInfo.gopStartPTS = kHDPackOutFrame;
        d.gopInfo.gopEndPTS = (sizes.size() + 1) * kHDPackOutFrame;
        video->units.push_back(d);
        video->bytes.insert(video->bytes.end(), sizes[i], uint8_t(i + 1));
        offset += sizes[i];
    }
    video->finish(sizes.size() * kHDPackOutFrame);
    return video;
}

// A multiplexer over in-memory assets with an output file whose packs are read back.
struct HDPackOutProgram : HDMuxerTestProgram {
    using HDMuxerTestProgram::HDMuxerTestProgram;
    void addVideo(std::shared_ptr<FakeVideoAsset> video, uint16_t angle = 0)
    {
        EXPECT_EQ(muxer->AttachVideoInput(video.get(), 0, 0, 100 * 27000000ull, angle), 0);
        videos.push_back(std::move(video));
    }
    FakeAudioAsset& addAudio(int32_t kind, uint32_t count, uint32_t size, uint64_t interval, uint16_t channels = 2,
                             uint16_t bits = 16)
    {
        auto audio = std::make_shared<FakeAudioAsset>(kind);
        audio->addFrames(count, size, interval);
        _AudioAttributes attributes;
        audio->getAudioAttributes(&attributes);
        attributes.channels = channels;
        attributes.bitsPerSample = bits;
        audio->getAudioSpec()->setAttributes(attributes);
        audio->bytes.resize(size_t(count) * size);
        for (size_t i = 0; i < audio->bytes.size(); ++i)
            audio->bytes[i] = uint8_t(i / size + 1);
        EXPECT_EQ(muxer->AttachAudioInput(audio.get(), 0, 0, 0, 0), 0);
        audios.push_back(audio);
        return *audio;
    }
    std::vector<HDPackOutPacket> packs() { return hdPackOutRead(path); }
    // The writer's 90 kHz sequence end time of a 27 MHz time.
    uint64_t seqEnd90(uint64_t t27) { return t27 / 300 - muxer->GetVOBFile()->Format().GetPTSOffset(); }
};

// A subpicture unit of size bytes fed for stream at 27 MHz time t.
void hdPackOutFeed(CHD_DVDMuxer& muxer, uint64_t t, uint32_t size, uint32_t stream = 0, uint32_t cell = 1)
{
    std::vector<uint8_t> unit(size, 0x11);
    unit[0] = uint8_t(size >> 8);
    unit[1] = uint8_t(size);
    AUX_DATA_FEED_STRUCT feed;
    feed.streamNum = stream;
    feed.time = t;
    feed.dataSize = size;
    feed.data = unit.data();
    feed.programNum = cell;
    ASSERT_EQ(muxer.FeedSubPicData(&feed), 0);
}

} // namespace

// ---- Reading pictures ----

TEST(HD_DVDMuxerPackOutput, AStillBeforeItsGOPEndStaysCurrentWithNothingToSend)
{
    HDPackOutProgram p("HD_DVDMuxerPackOutput_still.EVO");
    p.addVideo(hdPackOutVideo({3000, 3000, 3000}, {1, 2, 2}));
    ASSERT_EQ(p.setUp(), 0);
    _VideoAccessUnitDescriptor& d = p.main().rCurrVUDesc;
    d.userData = 0x40000000;
    const uint32_t next = p.main().nNextVAUID;
    ASSERT_LT(d.pts, d.gopInfo.gopEndPTS);
    // A pending sequence end is recorded at the still's end.
    p.muxer->SetSeqEndPending(true);
    EXPECT_EQ(p.muxer->ReadNextAUDescriptor(0), 0);
    EXPECT_EQ(d.size, 0u);
    EXPECT_EQ(d.numberOfFields, 0u);
    EXPECT_EQ(p.main().nNextVAUID, next);
    EXPECT_FALSE(p.muxer->IsSeqEndPending());
    EXPECT_EQ(p.muxer->GetVOBFile()->GetSeqEndTime(), p.seqEnd90(d.pts + d.duration));
    // Once its time reaches the GOP's end the next picture is read.
    d.pts = d.gopInfo.gopEndPTS;
    EXPECT_EQ(p.muxer->ReadNextAUDescriptor(0), 0);
    EXPECT_EQ(p.main().nNextVAUID, next + 1);
    EXPECT_EQ(d.auID, next);
    EXPECT_EQ(d.size, 3000u);
}

TEST(HD_DVDMuxerPackOutput, SequenceEndBitOnlyOnTheLastPictureOfASingleAngle)
{
    for (const int angles : {1, 2}) {
        SCOPED_TRACE(angles);
        HDPackOutProgram p("HD_DVDMuxerPackOutput_seqend.EVO");
        for (int a = 0; a < angles; ++a)
            p.addVideo(hdPackOutVideo({3000, 2000, 2000, 2000}, {1, 2, 2, 2}), uint16_t(a));
        ASSERT_EQ(p.setUp(), 0);
        std::vector<bool> marked;
        int32_t status = 0;
        while ((status = p.muxer->ReadNextAUDescriptor(0)) == 0)
            marked.push_back((p.main().rCurrVUDesc.userData & 0x08000000) != 0);
        EXPECT_EQ(status, EOF_ERR);
        const std::vector<bool> expected = angles == 1 ? std::vector<bool>{false, false, true}
                                                       : std::vector<bool>{false, false, false};
        EXPECT_EQ(marked, expected);
        // The end time of the sequence is the angle's end.
        EXPECT_EQ(p.muxer->GetVOBFile()->GetSeqEndTime(), p.seqEnd90(p.main().nEndPTS));
    }
}

TEST(HD_DVDMuxerPackOutput, PictureSizesThePacksCarry)
{
    struct Case {
        const char* what;
        uint64_t seqHeader;    // of the last picture
        uint64_t gopHeader;
        uint32_t lastGOPSize;
        uint32_t recordedFirst; // a GOP-first size recorded for the last picture (0: none)
        uint32_t expected;
    };
    // Pictures of 3000 bytes at 0, 3000, 6000; the last picture's header at 6000.
    const Case cases[] = {
        {"one-picture GOP behind a sequence header", 5900, 5960, 1, 0, 3000 + 100},
        {"one-picture GOP behind a GOP header", 2000, 5960, 1, 0, 3000 + 40},
        {"headers before the previous picture", 2000, 2500, 1, 0, 3000},
        {"a longer GOP", 5900, 5960, 2, 0, 3000},
        {"the recorded size of a GOP's first picture", 2000, 2500, 2, 3123, 3123},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HDPackOutProgram p("HD_DVDMuxerPackOutput_sizes.EVO");
        auto video = hdPackOutVideo({3000, 3000, 3000}, {1, 2, 1});
        video->units[2].gopInfo.seqHeaderOffset = c.seqHeader;
        video->units[2].gopInfo.gopHeaderOffset = c.gopHeader;
        video->units[2].gopInfo.gopSize = c.lastGOPSize;
        p.addVideo(video);
        ASSERT_EQ(p.setUp(), 0);
        if (c.recordedFirst)
            p.main().rGOPFirstAUSizeList[2] = c.recordedFirst;
        ASSERT_EQ(p.muxer->ReadNextAUDescriptor(0), 0);
        ASSERT_EQ(p.muxer->ReadNextAUDescriptor(0), 0);
        EXPECT_EQ(p.main().rCurrVUDesc.auID, 2u);
        EXPECT_EQ(p.main().rCurrVUDesc.size, c.expected);
        EXPECT_EQ(p.main().nCurrVAUFullSize, c.expected);
        EXPECT_TRUE(p.main().rGOPFirstAUSizeList.empty());
        // The buffer model holds the picture with that size.
        EXPECT_EQ(p.main().rVAUSizeList.rbegin()->second, c.expected);
    }
}

TEST(HD_DVDMuxerPackOutput, APictureAboveTheVideoBufferStopsTheRun)
{
    for (const uint32_t size : {1230848u, 1230849u}) {
        SCOPED_TRACE(size);
        HDPackOutProgram p("HD_DVDMuxerPackOutput_big.EVO");
        auto video = hdPackOutVideo({3000, 3000, 3000}, {1, 2, 2});
        video->units[1].size = size;
        p.addVideo(video);
        ASSERT_EQ(p.setUp(), 0);
        EXPECT_EQ(codeOf([&] { p.muxer->ReadNextAUDescriptor(0); }), size > 1230848 ? VIDEO_BITRATE_TOO_HIGH : 0);
    }
}

TEST(HD_DVDMuxerPackOutput, AtAPausePointReadingWaitsForEnoughSubtitleFeeds)
{
    HDPackOutProgram p("HD_DVDMuxerPackOutput_gate.EVO");
    p.addVideo(hdPackOutVideo(std::vector<uint32_t>(90, 2000), std::vector<int>(90, 2)));
    ASSERT_EQ(p.setUp(), 0);
    CHD_DVDMuxer& m = *p.muxer;
    m.SetSubtitleQThreshold(15);
    for (int i = 0; i < 14; ++i)
        hdPackOutFeed(m, uint64_t(i + 1) * kHDPackOutFrame, 100);
    ASSERT_EQ(m.QuerySubPicDataFeedQSize(), 14u);

    // Without a pause point nothing waits.
    EXPECT_EQ(m.ReadNextAUDescriptor(0), 0);

    // With one, 14 feeds against a threshold of 15 hold the reading in status 6 until a feed comes.
    m.PauseAt(0);
    std::atomic<int32_t> result{-1};
    std::thread reader([&] { result = codeOf([&] { m.ReadNextAUDescriptor(0); }); });
    bool waited = false;
    for (int i = 0; i < 6000 && !waited; ++i) {
        waited = m.GetStatus() == kModuleStatusWaitingForSubPic;
        if (!waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(waited);
    EXPECT_EQ(result.load(), -1);
    hdPackOutFeed(m, 20 * kHDPackOutFrame, 100);
    reader.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_NE(m.GetStatus(), kModuleStatusWaitingForSubPic);

    // No feed within the limit: the run stops with the subtitle time-out.
    m.SetSubtitleQThreshold(30);
    m.SetSubtitleWaitLimit(0.05);
    EXPECT_EQ(codeOf([&] { m.ReadNextAUDescriptor(0); }), SUBTITLE_MUXING_TIMED_OUT_ERR);
}

TEST(HD_DVDMuxerPackOutput, AnAudioSlotEndsOneCallAfterItsLastFrameAndCountsOnce)
{
    HDPackOutProgram p("HD_DVDMuxerPackOutput_audioend.EVO");
    p.addVideo(hdPackOutVideo({3000, 3000}, {1, 2}));
    p.addAudio(DVDAsset::eASSETFORMAT_AUDIO_AC3, 3, 768, 864000);
    ASSERT_EQ(p.setUp(), 0);
    CHD_DVDMuxer& m = *p.muxer;
    const uint16_t done = m.GetNumAudioDone();
    EXPECT_EQ(m.ReadNextAUDescriptor(1), 0);
    EXPECT_EQ(m.ReadNextAUDescriptor(1), 0); // the last frame
    EXPECT_EQ(m.GetCurrAudioUnit(0).auID, 2u);
    EXPECT_EQ(m.GetCurrAudioUnit(0).pts, 2 * 864000 + m.GetAudioStartOffset(0));
    EXPECT_EQ(m.GetQueuedAudioPTS(0).size(), 3u);
    EXPECT_EQ(m.GetNumAudioDone(), done);
    EXPECT_EQ(m.ReadNextAUDescriptor(1), EOF_ERR);
    EXPECT_EQ(m.GetNumAudioDone(), done + 1);
    EXPECT_EQ(m.ReadNextAUDescriptor(1), EOF_ERR);
    EXPECT_EQ(m.GetNumAudioDone(), done + 1);
    EXPECT_EQ(m.GetQueuedAudioPTS(0).size(), 3u);
}

// ---- Subpictures and PCI ----

TEST(HD_DVDMuxerPackOutput, SubpictureMuxTimeIsItsTimeLessALeadBySize)
{
    // The lead of p packs is (2p + 5) × 2048 bytes and a navigation pack (one per 0.4 s of it), at
    // 3,780,000 bytes per second 1/42 of a 90 kHz tick a byte, and a ten-pack window (4388.57 ticks)
    // per further ten packs of the stream with the most. Each unit's packs count whole: its first
    // pack carries 2016 bytes, the later ones 2024.
    struct Case {
        std::vector<uint32_t> units; // sizes of units fed for one time (streams 0, 1, ...)
        uint64_t lead;
    };
    const Case cases[] = {
        {{2015}, 391},           // one pack: 16,384 bytes
        {{2016}, 391},           // still one
        {{2017}, 488},           // two packs: 20,480 bytes
        {{5000}, 586},           // three
        {{18216}, 1268},         // ten
        {{25000}, 5949},         // thirteen: 1561.4 ticks and one ten-pack window
        {{1500, 1500}, 488},     // two units of one time: a pack each
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units.front());
        HDPackOutProgram p("HD_DVDMuxerPackOutput_lead.EVO");
        p.addVideo(hdPackOutVideo(std::vector<uint32_t>(300, 2000), std::vector<int>(300, 2)));
        ASSERT_EQ(p.setUp(), 0);
        CHD_DVDMuxer& m = *p.muxer;
        // Nothing queued: a time no clock reaches.
        m.UpdateNextSPMuxTime();
        EXPECT_EQ(m.GetNextSPMuxTime(), 0x00DA740DA740DA10u);
        for (uint32_t s = 0; s < c.units.size(); ++s)
            hdPackOutFeed(m, 2 * 27000000ull, c.units[s], s);
        const uint64_t key = m.GetSubPicFeedTimes().front();
        EXPECT_EQ(m.GetNextSPMuxTime(), key - c.lead);
        EXPECT_EQ(m.GetNumSPUnitsDue(), c.units.size());
    }
    // A lead longer than the time: due at once.
    HDPackOutProgram p("HD_DVDMuxerPackOutput_lead0.EVO");
    p.addVideo(hdPackOutVideo(std::vector<uint32_t>(300, 2000), std::vector<int>(300, 2)));
    ASSERT_EQ(p.setUp(), 0);
    hdPackOutFeed(*p.muxer, kHDPackOutFrame, 53000, 0);
    hdPackOutFeed(*p.muxer, kHDPackOutFrame, 53000, 1);
    ASSERT_EQ(p.muxer->GetSubPicFeedTimes().front(), 3003u);
    EXPECT_EQ(p.muxer->GetNextSPMuxTime(), 0u);
}

TEST(HD_DVDMuxerPackOutput, SubpicturePacksInTheirOrderAndUnitsAfterTheVideoDropped)
{
    HDPackOutProgram p("HD_DVDMuxerPackOutput_sppacks.EVO");
    p.addVideo(hdPackOutVideo(std::vector<uint32_t>(30, 2000), std::vector<int>(30, 2))); // one second
    ASSERT_EQ(p.setUp(), 0);
    CHD_DVDMuxer& m = *p.muxer;
    m.ResetVOBStartFlags();
    ASSERT_TRUE(m.IsSPFirstInVOB(0));
    // A unit of three packs inside the video and one after its end.
    hdPackOutFeed(m, 13500000, 5000);
    hdPackOutFeed(m, 2 * 27000000ull, 500);
    ASSERT_EQ(m.QuerySubPicDataFeedQSize(), 2u);
    // The clock is where the unit is due.
    p.main().nNumBytesWritten = m.SCR2NumBytesWritten(double(m.GetNextSPMuxTime() * 300));
    const uint64_t clock = p.main().nNumBytesWritten;
    for (int i = 0; i < 3; ++i)
        m.OutputSubPicData();
    EXPECT_GE(p.main().nNumBytesWritten, clock + 3 * 2048);
    EXPECT_EQ(m.GetNumWrittenSPUnits(), 1u);
    EXPECT_FALSE(m.IsSPFirstInVOB(0));
    // Moving on drops the unit that would show after the video with every later one; the next look
    // finds nothing due.
    EXPECT_EQ(m.QuerySubPicDataFeedQSize(), 0u);
    m.UpdateNextSPMuxTime();
    EXPECT_EQ(m.GetNextSPMuxTime(), 0x00DA740DA740DA10u);
    EXPECT_EQ(m.PopSubPicData(), 0);
    // The first pack of the stream in the VOB carries the P-STD extension and the PTS, the others
    // neither.
    const auto packs = p.packs();
    ASSERT_EQ(packs.size(), 3u);
    for (size_t i = 0; i < packs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(packs[i].streamID, 0xBD);
        EXPECT_EQ(packs[i].data.front(), 0x20); // subpicture stream 0
        EXPECT_EQ(packs[i].hasExtension, i == 0);
        EXPECT_EQ(packs[i].hasPTS, i == 0);
    }
}

TEST(HD_DVDMuxerPackOutput, LeftSubpictureUnitsOfAOnePictureVideoOneUnitACall)
{
    HDPackOutProgram p("HD_DVDMuxerPackOutput_spleft.EVO");
    p.addVideo(hdPackOutVideo(std::vector<uint32_t>(30, 2000), std::vector<int>(30, 2))); // one second
    ASSERT_EQ(p.setUp(), 0);
    CHD_DVDMuxer& m = *p.muxer;
    m.ResetVOBStartFlags();
    hdPackOutFeed(m, 13500000, 3000);    // two packs
    hdPackOutFeed(m, 16200000, 500);     // one pack
    hdPackOutFeed(m, 2 * 27000000ull, 500); // after the video
    ASSERT_EQ(m.QuerySubPicDataFeedQSize(), 3u);
    // Each call finishes the earliest unit, without the rate rule; a unit after the video's end stays.
    m.OutputLeftSubpicData();
    EXPECT_EQ(m.GetNumWrittenSPUnits(), 1u);
    EXPECT_EQ(m.QuerySubPicDataFeedQSize(), 2u);
    m.OutputLeftSubpicData();
    m.OutputLeftSubpicData();
    EXPECT_EQ(m.GetNumWrittenSPUnits(), 2u);
    EXPECT_EQ(m.QuerySubPicDataFeedQSize(), 1u);
    const auto packs = p.packs();
    ASSERT_EQ(packs.size(), 3u);
    EXPECT_TRUE(packs[0].hasExtension);
    EXPECT_TRUE(packs[2].hasPTS);
    EXPECT_FALSE(packs[2].hasExtension);
}

TEST(HD_DVDMuxerPackOutput, APCIPayloadWaitsForTheCellItWasFedFor)
{
    HDPackOutProgram p("HD_DVDMuxerPackOutput_pci.EVO");
    p.addVideo(hdPackOutVideo({3000, 3000}, {1, 2}));
    ASSERT_EQ(p.setUp(), 0);
    CHD_DVDMuxer& m = *p.muxer;
    std::vector<uint8_t> pci(976, 0x5A);
    AUX_DATA_FEED_STRUCT feed;
    feed.data = pci.data();
    feed.dataSize = 976;
    feed.programNum = 3;
    ASSERT_EQ(m.FeedPCIData(&feed), 0);
    for (const uint16_t cell : {0, 1}) {
        m.SetCurrCellIndex(cell);
        m.UpdatePCIInfoMap();
        EXPECT_EQ(m.GetNumPCIFeeds(), 1u) << cell;
        EXPECT_NE(m.GetCellPCIStruct(0)->bytes[0], 0x5A) << cell;
    }
    m.SetCurrCellIndex(2); // cell 3 begins
    m.UpdatePCIInfoMap();
    EXPECT_EQ(m.GetNumPCIFeeds(), 0u);
    EXPECT_EQ(m.GetCellPCIStruct(0)->bytes[975], 0x5A);
}

// ---- Video packs ----

TEST(HD_DVDMuxerPackOutput, VideoPacksAcrossPictures)
{
    struct Expected {
        uint32_t data;
        bool stamps;     // PTS and DTS
        bool extension;
        uint32_t stuffing;
        uint8_t firstByte; // the picture (k + 1) the pack begins with
        uint64_t pictureStamped; // whose PTS the pack carries
    };
    struct Case {
        const char* what;
        std::vector<uint32_t> sizes;
        std::vector<int> types;
        int packs;
        std::vector<Expected> expected;
        int32_t countLeft;
    };
    const Case cases[] = {
        {"the first pack of a VOB, a picture going on and one joining",
         {5000, 3000, 3000},
         {1, 2, 2},
         3,
         {{2012, true, true, 0, 1, 0}, {2025, false, false, 0, 1, 0}, {2025, false, false, 0, 1, 0}},
         9},
        {"stuffing before an I-picture that would fit, then 2015 bytes with its stamps",
         {5000, 1000, 5000, 3000},
         {1, 2, 1, 2},
         4,
         {{2012, true, true, 0, 1, 0}, {2025, false, false, 0, 1, 0}, {1963, false, false, 62, 1, 0},
          {2015, true, false, 0, 3, 2}},
         8},
        {"an I-picture that fits whole into a pack costs ten bytes for its stamps",
         {2112, 1500, 3000},
         {1, 1, 2},
         3,
         {{2012, true, true, 0, 1, 0}, {100, false, false, 1925, 1, 0}, {2015, true, false, 0, 2, 1}},
         8},
        {"an exact fit: the next picture begins the next pack",
         {4037, 3000, 3000},
         {1, 2, 2},
         3,
         {{2012, true, true, 0, 1, 0}, {2025, false, false, 0, 1, 0}, {2025, false, false, 0, 2, 0}},
         9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HDPackOutProgram p("HD_DVDMuxerPackOutput_video.EVO");
        p.addVideo(hdPackOutVideo(c.sizes, c.types));
        ASSERT_EQ(p.setUp(), 0);
        int32_t count = 10;
        for (int i = 0; i < c.packs; ++i)
            ASSERT_EQ(codeOf([&] { p.muxer->OutputData(0, count, 0); }), 0) << i;
        EXPECT_EQ(count, c.countLeft);
        // A pack or more (the writer may move the clock on to where the next picture is due).
        EXPECT_GE(p.main().nNumBytesWritten, uint64_t(c.packs) * 2048);
        const auto packs = p.packs();
        ASSERT_EQ(packs.size(), c.expected.size());
        for (size_t i = 0; i < packs.size(); ++i) {
            SCOPED_TRACE(i);
            const Expected& e = c.expected[i];
            EXPECT_EQ(packs[i].streamID, 0xE0);
            EXPECT_EQ(packs[i].data.size(), e.data);
            EXPECT_EQ(packs[i].hasPTS && packs[i].hasDTS, e.stamps);
            EXPECT_EQ(packs[i].hasExtension, e.extension);
            EXPECT_EQ(packs[i].stuffing(), e.stuffing);
            EXPECT_EQ(packs[i].data.front(), e.firstByte);
            if (e.stamps) {
                EXPECT_EQ(packs[i].pts90 * 300, p.videos[0]->units[e.pictureStamped].pts + p.muxer->GetAngleSCROffset(0));
            }
        }
    }
}

TEST(HD_DVDMuxerPackOutput, TheEndCodeOfTheLastPictureAloneInALastPack)
{
    // The last picture leaves two bytes of its pack: the pack is stuffed and the end code follows
    // in a pack of its own (4 bytes and 2021 of stuffing).
    HDPackOutProgram p("HD_DVDMuxerPackOutput_endcode.EVO");
    p.addVideo(hdPackOutVideo({2112, 1923}, {1, 2}));
    ASSERT_EQ(p.setUp(), 0);
    int32_t count = 10;
    const uint16_t done = p.muxer->GetNumAudioDone();
    p.muxer->OutputData(0, count, 0);
    p.muxer->OutputData(0, count, 0);
    EXPECT_TRUE(p.main().bAudioOnlyVOBU);
    EXPECT_EQ(p.muxer->GetNumAudioDone(), done + 1);
    EXPECT_GE(p.main().nNumBytesWritten, 3u * 2048);
    const auto packs = p.packs();
    ASSERT_EQ(packs.size(), 3u);
    EXPECT_EQ(packs[1].data.size(), 2023u);
    EXPECT_EQ(packs[1].stuffing(), 2u);
    EXPECT_EQ(packs[1].data.back(), 2);
    EXPECT_EQ(packs[2].data, (std::vector<uint8_t>{0x00, 0x00, 0x01, 0xB7}));
    EXPECT_EQ(packs[2].stuffing(), 2021u);
    // Reading on finds the end.
    EXPECT_EQ(p.muxer->ReadNextAUDescriptor(0), EOF_ERR);
}

TEST(HD_DVDMuxerPackOutput, ACaptionedPictureThatFitsIsChargedOnce)
{
    // The GOP's first picture carries 15 caption bytes behind its GOP header: it fits into the
    // second pack with them, and the next picture begins the third.
    HDPackOutProgram p("HD_DVDMuxerPackOutput_caption.EVO");
    auto video = hdPackOutVideo({2112, 1500, 3000}, {1, 1, 2});
    video->units[1].gopInfo.gopHeaderOffset = 2112;
    p.addVideo(video);
    ASSERT_EQ(p.setUp(), 0);
    int32_t count = 10;
    p.muxer->OutputData(0, count, 0);
    p.muxer->OutputData(0, count, 0); // the rest of picture 0, closed before the I-picture
    ASSERT_EQ(p.main().rCurrVUDesc.auID, 1u);
    HD_CC_DATA_INSERT_HELPER_STRUCT* cc = CHD_DVDMuxer::CreateCCDataInsertTElement(15);
    ASSERT_TRUE(cc);
    std::fill(cc->data, cc->data + 15, uint8_t(0xCC));
    cc->auID = 1;
    p.main().rCCInsertQ.push_back(cc);
    const uint32_t room = p.main().nVidStdBufFull;
    ASSERT_EQ(codeOf([&] { p.muxer->OutputData(0, count, 0); }), 0);
    EXPECT_EQ(p.main().rCurrVUDesc.size, 0u);
    EXPECT_EQ(room - p.main().nVidStdBufFull, 1500u + 15);
    EXPECT_TRUE(p.main().rCCInsertQ.empty());
    const auto packs = p.packs();
    ASSERT_EQ(packs.size(), 3u);
    EXPECT_EQ(packs[2].data.size(), 1515u);
    EXPECT_TRUE(packs[2].hasPTS);
    EXPECT_EQ(packs[2].data[8], 0xCC);
    EXPECT_EQ(packs[2].data[22], 0xCC);
    EXPECT_EQ(packs[2].data[23], 2);
}

// ---- Audio packs ----

TEST(HD_DVDMuxerPackOutput, LinearPCMFramesAndPointers)
{
    HDPackOutProgram p("HD_DVDMuxerPackOutput_lpcm.EVO");
    p.addVideo(hdPackOutVideo({3000, 3000}, {1, 2}));
    p.addAudio(DVDAsset::eASSETFORMAT_AUDIO_PCM, 10, 2000, 900000);
    ASSERT_EQ(p.setUp(), 0);
    CHD_DVDMuxer& m = *p.muxer;
    // 48 kHz, 16 bits, stereo: 4 bytes a sample, 80-sample frames.
    struct Case {
        uint16_t data;
        uint64_t frameID;
        uint16_t pointer;
        uint16_t headers;
        uint8_t frameNumber;
        uint16_t leftOver;
    };
    const Case cases[] = {
        {2000, 23, 4, 1, 3, 60},    // 500 samples: 6 frames, 60 samples of the 7th still owed
        {2000, 45, 244, 1, 5, 40},  // 60 × 4 + 4; 440 samples: 5 frames and 40 owed
        {100, 0, 0, 0, 31, 15},     // 25 samples of the owed 40: no frame begins; 15 still owed
        {100, 0, 0, 0, 31, 70},     // the 15, and 10 of a frame that goes on
        {2000, 7, 284, 1, 7, 50},   // 70 × 4 + 4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        m.FillFuncParamStruct(0, c.data, 1000, 2000, 13, 0, 0, c.frameID);
        const AUDIO_PKT_WRITE_FUNC_PARAM_STRUCT& r = m.GetPCMPktParam();
        EXPECT_EQ(r.firstAU, c.pointer);
        EXPECT_EQ(r.frameNum, c.frameNumber);
        EXPECT_EQ(r.payload, c.data);
        EXPECT_EQ(m.GetPCMLeftOverSamples(0), c.leftOver);
        if (c.frameNumber == 31) {
            EXPECT_EQ(r.frameCount, c.headers);
        }
        EXPECT_EQ(r.channels, 1);
        EXPECT_EQ(r.quantization, 0);
        EXPECT_EQ(r.dynamicRange, 0x80);
    }
}

TEST(HD_DVDMuxerPackOutput, AudioPacksByCoding)
{
    // AC-3 frames of 768 bytes: the first pack of the slot in the VOB has the extension (three bytes
    // less data), the second starts with the rest of a frame and points past it.
    HDPackOutProgram p("HD_DVDMuxerPackOutput_ac3.EVO");
    p.addVideo(hdPackOutVideo({3000, 3000}, {1, 2}));
    p.addAudio(DVDAsset::eASSETFORMAT_AUDIO_AC3, 10, 768, 864000);
    ASSERT_EQ(p.setUp(), 0);
    CHD_DVDMuxer& m = *p.muxer;
    int32_t count = 10;
    for (int i = 0; i < 2; ++i) {
        m.SetAudioBufferRoom(0, 4096);
        ASSERT_EQ(codeOf([&] { m.OutputData(1, count, 1); }), 0) << i;
    }
    EXPECT_EQ(m.GetAudioPacksInVOB(0), 2u);
    const auto packs = p.packs();
    ASSERT_EQ(packs.size(), 2u);
    EXPECT_TRUE(packs[0].hasExtension);
    EXPECT_FALSE(packs[1].hasExtension);
    // Sub-stream 0x80, frame count, pointer; 2016 bytes of room less the extension.
    EXPECT_EQ(packs[0].data[0], 0x80);
    EXPECT_EQ(packs[0].data.size(), 4u + 2013);
    EXPECT_EQ(packs[1].data.size(), 4u + 2016);
    // 2013 bytes sent: two whole frames and 477 of the third; the second pack's first frame (the
    // fourth) begins after the third's 291 bytes.
    EXPECT_EQ(packs[1].data[4], 3);
    EXPECT_EQ(packs[1].data[4 + 291], 4);
    EXPECT_EQ((packs[1].data[2] << 8) | packs[1].data[3], 292);
    EXPECT_EQ(count, 10 - 5); // frames completed with pacing

    // At the end: a last 500-byte rest gets one pack of its own after the clock jumped.
    HDPackOutProgram q("HD_DVDMuxerPackOutput_leftover.EVO");
    q.addVideo(hdPackOutVideo({3000, 3000}, {1, 2}));
    q.addAudio(DVDAsset::eASSETFORMAT_AUDIO_AC3, 4, 768, 864000);
    ASSERT_EQ(q.setUp(), 0);
    CHD_DVDMuxer& n = *q.muxer;
    const_cast<_AudioAccessUnitDescriptor&>(n.GetCurrAudioUnit(0)).size = 500;
    q.main().nNumBytesWritten = 0;
    n.OutputLeftOverAudioAUData();
    n.OutputLeftOverAudioAUData(); // nothing is left the second time
    const uint64_t due = n.SCR2NumBytesWritten(double(n.GetCurrAudioUnit(0).pts));
    EXPECT_EQ(q.main().nNumBytesWritten, MuxerClockRules::LastAudioPacksClock(0, due, 1) + 2048);
    const auto rest = q.packs();
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].data.size(), 4u + 500);
    EXPECT_FALSE(rest[0].hasPTS); // no frame begins in it: five bytes more room
    EXPECT_EQ(rest[0].stuffing(), 2021u - 500);
}

TEST(HD_DVDMuxerPackOutput, MPEGAudioNeverStartsAFrameMidPackAtTheVOBUEnd)
{
    HDPackOutProgram p("HD_DVDMuxerPackOutput_mpa.EVO");
    p.addVideo(hdPackOutVideo({3000, 3000}, {1, 2}));
    p.addAudio(DVDAsset::eASSETFORMAT_AUDIO_MPEG1L2, 20, 576, 2160000);
    ASSERT_EQ(p.setUp(), 0);
    CHD_DVDMuxer& m = *p.muxer;
    int32_t count = 100;
    m.SetAudioBufferRoom(0, 4096);
    m.OutputData(1, count, 0); // the slot's first pack: 2017 bytes, into the 4th frame
    // The VOBU ended where the 6th frame (id 5) starts: the second pack closes before it.
    const uint64_t start = m.GetAudioStartOffset(0);
    m.GetVOBFile()->VOBUEndTimes(0).push_back(start + 5 * 2160000);
    m.SetAudioBufferRoom(0, 4096);
    m.OutputData(1, count, 0);
    EXPECT_TRUE(m.GetVOBFile()->VOBUEndTimes(0).empty());
    m.SetAudioBufferRoom(0, 4096);
    m.OutputData(1, count, 0);
    const auto packs = p.packs();
    ASSERT_EQ(packs.size(), 3u);
    // 2017 + 863 = 5 × 576: the second pack ends with the 5th frame and is stuffed.
    EXPECT_EQ(packs[1].data.size(), 863u);
    EXPECT_EQ(packs[1].stuffing(), 2020u - 863);
    EXPECT_EQ(packs[1].data.back(), 5);
    EXPECT_EQ(packs[2].data.front(), 6);
    EXPECT_TRUE(packs[2].hasPTS);
    EXPECT_EQ(packs[2].pts90 * 300, start + 5 * 2160000);
}

TEST(HD_DVDMuxerPackOutput, AnMPEGAudioFrameThatBeginsAPackAtTheVOBUEndHoldsNoOtherBack)
{
    // 673-byte frames: the slot's first pack (2017 bytes) and the two after it end where the 10th
    // frame (id 9) begins, which is the frame the VOBU ended at.
    HDPackOutProgram p("HD_DVDMuxerPackOutput_mpa_exact.EVO");
    p.addVideo(hdPackOutVideo({3000, 3000}, {1, 2}));
    p.addAudio(DVDAsset::eASSETFORMAT_AUDIO_MPEG1L2, 20, 673, 2160000);
    ASSERT_EQ(p.setUp(), 0);
    CHD_DVDMuxer& m = *p.muxer;
    const uint64_t start = m.GetAudioStartOffset(0);
    int32_t count = 100;
    for (int i = 0; i < 4; ++i) {
        if (i == 2)
            m.GetVOBFile()->VOBUEndTimes(0).push_back(start + 9 * 2160000);
        m.SetAudioBufferRoom(0, 4096);
        ASSERT_EQ(codeOf([&] { m.OutputData(1, count, 0); }), 0) << i;
        if (i == 2) // the frame reaching the end time begins the next pack: the time is used up
            EXPECT_TRUE(m.GetVOBFile()->VOBUEndTimes(0).empty());
    }
    const auto packs = p.packs();
    ASSERT_EQ(packs.size(), 4u);
    EXPECT_EQ(packs[2].data.size(), 2020u);
    EXPECT_EQ(packs[2].data.back(), 9); // a frame's bytes are its id + 1
    // The next pack opens with that frame and is full: the frames after it go on in it.
    EXPECT_TRUE(packs[3].hasPTS);
    EXPECT_EQ(packs[3].pts90 * 300, start + 9 * 2160000);
    EXPECT_EQ(packs[3].data.size(), 2020u);
    EXPECT_EQ(packs[3].data.front(), 10);
    EXPECT_EQ(packs[3].data[673], 11);
    EXPECT_EQ(packs[3].data.back(), 13);
}

TEST(HD_DVDMuxerPackOutput, APackUnderAnEndOfVOBLimitThatEndsEarlyStuffsWhatItLeftUnfilled)
{
    // 576-byte frames; after the slot's first pack (2017 bytes, into the 4th frame) the VOB's end lets
    // 1500 bytes go. The 5th frame ends at 863 of them; the pack closes there.
    struct Case {
        const char* name;
        uint32_t frames;
        bool vobuEnd; // the 6th frame (id 5) reaches a VOBU's end
    };
    const Case cases[] = {
        {"the next frame begins the next pack", 20, true},
        {"the stream has ended", 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HDPackOutProgram p("HD_DVDMuxerPackOutput_mpa_eov.EVO");
        p.addVideo(hdPackOutVideo({3000, 3000}, {1, 2}));
        p.addAudio(DVDAsset::eASSETFORMAT_AUDIO_MPEG1L2, c.frames, 576, 2160000);
        ASSERT_EQ(p.setUp(), 0);
        CHD_DVDMuxer& m = *p.muxer;
        const uint64_t start = m.GetAudioStartOffset(0);
        int32_t count = 100;
        m.SetAudioBufferRoom(0, 4096);
        ASSERT_EQ(codeOf([&] { m.OutputData(1, count, 0); }), 0);
        if (c.vobuEnd)
            m.GetVOBFile()->VOBUEndTimes(0).push_back(start + 5 * 2160000);
        m.SetEOVAudioPayload(0, 1500);
        m.SetAudioBufferRoom(0, 4096);
        ASSERT_EQ(codeOf([&] { m.OutputData(1, count, 0); }), 0);
        if (c.vobuEnd) {
            m.SetAudioBufferRoom(0, 4096);
            ASSERT_EQ(codeOf([&] { m.OutputData(1, count, 0); }), 0);
        }
        const auto packs = p.packs();
        ASSERT_EQ(packs.size(), c.vobuEnd ? 3u : 2u);
        EXPECT_EQ(packs[1].data.size(), 863u);
        EXPECT_EQ(packs[1].stuffing(), 2020u - 863);
        EXPECT_EQ(packs[1].data.back(), 5); // a frame's bytes are its id + 1
        if (c.vobuEnd) {
            EXPECT_TRUE(packs[2].hasPTS);
            EXPECT_EQ(packs[2].pts90 * 300, start + 5 * 2160000);
            EXPECT_EQ(packs[2].data.front(), 6);
        }
        // Each frame sent is there whole, and once.
        std::map<uint8_t, size_t> bytes;
        for (const auto& pack : packs)
            for (uint8_t b : pack.data)
                ++bytes[b];
        for (uint8_t id = 1; id <= 5; ++id)
            EXPECT_EQ(bytes[id], 576u) << int(id);
    }
}

// ---- An independent decoder over a hand-driven run ----

TEST(HD_DVDMuxerPackOutput, HandDrivenPacksDecodeInFFmpegWithTheCaption)
{
    if (DiscTest::FindTool("ffmpeg").empty() || DiscTest::FindTool("ffprobe").empty())
        GTEST_SKIP() << "ffmpeg/ffprobe missing";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto at = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)).toStdString(); };
    ASSERT_EQ(DiscTest::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=30000/1001",
                                 "-frames:v", "36", "-c:v", "mpeg2video", "-g", "12", "-bf", "2", "-flags", "+cgop",
                                 "-sc_threshold", "1000000000", "-b:v", "8M", "-maxrate", "8M", "-bufsize", "1835k", "-aspect", "16:9", at("hd.m2v")}),
              0);
    ASSERT_EQ(makeTestTone(at("tone.ac3"), 440, "1.2", "ac3", {"-b:a", "192k"}), 0);
    ASSERT_EQ(makeTestTone(at("tone.aiff"), 880, "1.2", "pcm_s16be"), 0);
    DiscFixture f;
    ASSERT_TRUE(f.disk->setNTSC(true));
    ASSERT_TRUE(f.disk->setDVDStandardVersion(2));
    auto video = std::dynamic_pointer_cast<DVDVideoAsset>(
        DVDAsset::createAsset(f.project.get(), f.disk, QString::fromStdString(at("hd.m2v"))));
    ASSERT_TRUE(video);
    parseFully(*video);
    ASSERT_EQ(video->getParsingState(), DVDAsset::ePARSESTATE_PARSED);
    auto ac3 = parsedAsset<DVDAudioAsset>(f.project.get(), at("tone.ac3"));
    auto pcm = parsedAsset<DVDAudioAsset>(f.project.get(), at("tone.aiff"));
    ASSERT_TRUE(ac3 && pcm);
    ASSERT_EQ(pcm->getAssetFormat(), DVDAsset::eASSETFORMAT_AUDIO_PCM);

    const std::string evo = at("HV001T01.EVO");
    CStdFile out(evo.c_str(), CStdFile::kModeCreateTruncate);
    CHD_DVDMuxer m;
    ASSERT_EQ(m.AttachVideoInput(video.get(), 0, 0, 100 * 27000000ull, 0), 0);
    ASSERT_EQ(m.AttachAudioInput(ac3.get(), 0, 0, 0, 0), 0);
    ASSERT_EQ(m.AttachAudioInput(pcm.get(), 0, 0, 0, 0), 0);
    m.AttachOutputFile(&out, 0);
    ASSERT_EQ(codeOf([&] {
                  m.Verify();
                  m.CreateVOBFile();
                  m.CalculateInitialDelay();
              }),
              0);
    m.GetVOBFile()->SaveNonVideoPacks(0);
    HD_VIDEO_MUXINFO_STRUCT& main = *m.GetVideoMuxInfo(0);
    // The headers in front of a GOP's first picture travel with it: the sizes the VOBU planning
    // records for the GOPs' first pictures (and the first picture's, read already).
    {
        _VideoAttributes attributes;
        video->getVideoAttributes(&attributes);
        uint64_t end = 0;
        for (uint64_t i = 0; i < uint64_t(attributes.totalFrames); ++i) {
            _VideoAccessUnitDescriptor u{};
            ASSERT_EQ(video->getVideoAUDescAtauID(i, &u), 0);
            const uint64_t headers = u.picHeaderOffset - (i == 0 ? u.gopInfo.seqHeaderOffset : end);
            end = u.picHeaderOffset + u.size;
            if (headers == 0)
                continue;
            if (i == 0) {
                main.rCurrVUDesc.size += headers;
                main.nCurrVAUFullSize = uint32_t(main.rCurrVUDesc.size);
                main.rVAUSizeList[main.rCurrVUDesc.dts] = uint32_t(main.rCurrVUDesc.size);
            } else {
                main.rGOPFirstAUSizeList[uint32_t(i)] = uint32_t(u.size + headers);
            }
        }
        ASSERT_FALSE(main.rGOPFirstAUSizeList.empty());
    }

    // The second GOP's first picture carries caption user data in the DVD format ("CC", 01 F8, a
    // flag byte, one field-1 and one field-2 byte pair).
    const std::vector<uint8_t> captionData = {0x00, 0x00, 0x01, 0xB2, 0x43, 0x43, 0x01, 0xF8,
                                              0x8A, 0xFF, 0x94, 0x20, 0xFE, 0x80, 0x80};
    uint64_t captionedPTS = 0;
    // Whole packs until the slot's last frame is current: its bytes go out as left-over audio.
    const auto slotLeft = [&](uint16_t k) { return !m.IsAudioSlotDone(k); };
    const auto audioPack = [&](uint16_t k) {
        int32_t unused = 0;
        m.SetAudioBufferRoom(k, 4096);
        m.OutputData(uint16_t(k + 1), unused, 0);
    };
    int guard = 0;
    while (!main.bAudioOnlyVOBU && ++guard < 20000) {
        const _VideoAccessUnitDescriptor& d = main.rCurrVUDesc;
        if (!captionedPTS && d.FrameType == 1 && d.auID != 0 && d.size == main.nCurrVAUFullSize) {
            HD_CC_DATA_INSERT_HELPER_STRUCT* cc = CHD_DVDMuxer::CreateCCDataInsertTElement(uint32_t(captionData.size()));
            ASSERT_TRUE(cc);
            std::copy(captionData.begin(), captionData.end(), cc->data);
            cc->auID = uint32_t(d.auID);
            main.rCCInsertQ.push_back(cc);
            captionedPTS = d.pts / 300;
        }
        int32_t count = 1000;
        main.nVidStdBufFull = kHDVideoBufferSize;
        ASSERT_EQ(codeOf([&] { m.OutputData(0, count, 0); }), 0) << guard;
        // The audio keeps half a second ahead of the pictures.
        for (uint16_t k = 0; k < 2; ++k)
            while (slotLeft(k) && m.GetCurrAudioUnit(k).pts < d.dts + 13500000)
                ASSERT_EQ(codeOf([&] { audioPack(k); }), 0);
    }
    ASSERT_TRUE(main.bAudioOnlyVOBU);
    for (uint16_t k = 0; k < 2; ++k)
        while (slotLeft(k))
            ASSERT_EQ(codeOf([&] { audioPack(k); }), 0);
    ASSERT_EQ(codeOf([&] { m.OutputLeftOverAudioAUData(); }), 0);
    for (uint16_t k = 0; k < 2; ++k)
        EXPECT_EQ(m.GetCurrAudioUnit(k).size, 0u) << k;
    EXPECT_TRUE(main.rCCInsertQ.empty());
    EXPECT_NE(captionedPTS, 0u);
    out.Close();

    std::string messages;
    EXPECT_EQ(DiscTest::RunTool({"ffmpeg", "-v", "error", "-i", evo, "-map", "0:v", "-map", "0:a", "-f", "null", "-"},
                                &messages, true),
              0);
    EXPECT_EQ(messages, "");
    std::string streams;
    ASSERT_EQ(DiscTest::RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", evo},
                                &streams),
              0);
    EXPECT_NE(streams.find("mpeg2video"), std::string::npos) << streams;
    EXPECT_NE(streams.find("ac3"), std::string::npos) << streams;
    EXPECT_NE(streams.find("pcm_dvd"), std::string::npos) << streams;

    // The linear PCM comes back sample for sample.
    std::string decoded;
    std::string source;
    const std::string raw = at("lpcm.raw");
    const std::string want = at("tone.raw");
    ASSERT_EQ(DiscTest::RunTool({"ffmpeg", "-v", "error", "-y", "-i", evo, "-map", "0:a:1", "-f", "s16le", raw}), 0);
    ASSERT_EQ(DiscTest::RunTool({"ffmpeg", "-v", "error", "-y", "-i", at("tone.aiff"), "-f", "s16le", want}), 0);
    std::ifstream a(raw, std::ios::binary);
    std::ifstream b(want, std::ios::binary);
    decoded.assign(std::istreambuf_iterator<char>(a), std::istreambuf_iterator<char>());
    source.assign(std::istreambuf_iterator<char>(b), std::istreambuf_iterator<char>());
    EXPECT_EQ(decoded.size(), source.size());
    EXPECT_TRUE(decoded == source);

    // The caption reaches the decoder as A53 side data of its picture.
    std::string sideData;
    ASSERT_EQ(DiscTest::RunTool({"ffprobe", "-v", "error", "-select_streams", "v", "-show_frames", "-show_entries",
                                 "frame=pts:frame_side_data=side_data_type", "-of", "csv=p=0", evo},
                                &sideData),
              0);
    std::vector<std::string> captioned;
    std::string framePTS;
    std::istringstream lines(sideData);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("A53") != std::string::npos)
            captioned.push_back(framePTS);
        else if (line.find(',') != std::string::npos)
            framePTS = line.substr(0, line.find(','));
    }
    EXPECT_EQ(captioned, std::vector<std::string>{std::to_string(captionedPTS)}) << sideData;
}
