// The multiplexer base as the compilers use it: attaching while a run goes on, the PCI and GCI records
// by output kind and program, the bit-rate check against the mux rate, the numbering of audio streams
// within their format, and the output format each front chooses.
#include "CoreUtils/ToolSupport/CStdException.h"
#include "HDDVDMuxer/DVDAudioInput.h"
#include "HDDVDMuxer/DVDMultiplexer.h"
#include "HDDVDMuxer/NavPackFiles/NavPCI.h"
#include "HDMuxer/HDAuxDataFeed.h"
#include "HDMuxTestSupport.h"
#include "HDMuxVideoTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using HDMuxTest::thrownCode;
using HDMuxVideoTest::GOPSpec;
using HDMuxVideoTest::LaidOutVideo;
using MuxerTest::FakeAudioAsset;

std::shared_ptr<LaidOutVideo> VideoOf(uint64_t bitRate, uint32_t gops = 2, int32_t format = 2)
{
    auto video = std::make_shared<LaidOutVideo>(std::vector<GOPSpec>(gops, GOPSpec{15}), kFrameRate_2997i, 720, 3000, format);
    _VideoParamHeader header;
    video->getVideoParamHeader(&header);
    header.videoAttributes.bitRate = bitRate;
    video->setVideoParamHeader(header);
    _VideoAttributes attributes = header.videoAttributes;
    video->getVideoSpec()->setAttributes(attributes);
    return video;
}

HDAUX_DATA_FEED_STRUCT Record(std::vector<uint8_t>& bytes, uint32_t program)
{
    HDAUX_DATA_FEED_STRUCT feed;
    feed.dataSize = uint32_t(bytes.size());
    feed.dataPtr = bytes.data();
    feed.cellID = program;
    return feed;
}

TEST(HDMuxEngineBaseTest, AttachingWhileMuxingIsRefusedAndChangesNothing)
{
    CSDDVDMuxer mux;
    ASSERT_EQ(mux.AttachVideoInput(VideoOf(6000000), 0, 0, 0, 0), 0);
    EXPECT_EQ(mux.GetNumAngles(), 1);
    // A second video for the same angle replaces it.
    ASSERT_EQ(mux.AttachVideoInput(VideoOf(6000000), 0, 0, 0, 0), 0);
    EXPECT_EQ(mux.GetNumAngles(), 1);
    CDVDAngleManager* angle = mux.GetAngleManager(0);

    mux.SetStatus(kModuleStatusRunning);
    EXPECT_EQ(mux.AttachVideoInput(VideoOf(6000000), 0, 0, 0, 1), kHDMuxAttachWhileMuxing);
    EXPECT_EQ(mux.AttachAudioInput(std::make_shared<FakeAudioAsset>(7), 0, 0, 0, 0), kHDMuxAttachWhileMuxing);
    EXPECT_EQ(mux.GetNumAngles(), 1);
    EXPECT_EQ(mux.GetAngleManager(0), angle);
    EXPECT_EQ(angle->AudioInputs().size(), 0u);
    mux.SetStatus(kModuleStatusNone);

    // Missing pointers and assets that are not video.
    EXPECT_EQ(thrownCode([&] { mux.AttachVideoInput(nullptr, 0, 0, 0, 0); }), INVALID_PTR_ERR);
    EXPECT_EQ(thrownCode([&] { mux.AttachOutputFile(nullptr, 0); }), INVALID_PTR_ERR);
    EXPECT_EQ(mux.AttachVideoInput(std::make_shared<FakeAudioAsset>(7), 0, 0, 0, 1), OBJECT_NOT_FOUND_ERR);
    EXPECT_EQ(mux.AttachVobuTable(nullptr), INVALID_PTR_ERR);
}

TEST(HDMuxEngineBaseTest, PCIRecordsOfTheOutputsKindAreKeptFirstPerProgram)
{
    std::vector<uint8_t> sd(kSDPCIStructSize, 0), hd(kHDPCIStructSize, 0), gci(kHDGCIStructSize, 0), shortGci(255, 0);
    {
        CSDDVDMuxer mux;
        HDAUX_DATA_FEED_STRUCT good = Record(sd, 1), wrong = Record(hd, 1);
        EXPECT_EQ(mux.FeedPCIData(&good), 0);
        EXPECT_EQ(thrownCode([&] { mux.FeedPCIData(&wrong); }), INVALID_PARAMETER_ERR);
        EXPECT_EQ(mux.GetNumPCIRecords(), 1u);
        // A second record for program 1 (highlight status 2 in its HLI_GI) is not kept; one for
        // program 2 is.
        std::vector<uint8_t> second(kSDPCIStructSize, 0);
        second[96 + 1] = 2;
        HDAUX_DATA_FEED_STRUCT again = Record(second, 1), other = Record(second, 0x10002);
        EXPECT_EQ(mux.FeedPCIData(&again), 0);
        EXPECT_EQ(mux.FeedPCIData(&other), 0);
        EXPECT_EQ(mux.GetNumPCIRecords(), 2u);
        ASSERT_TRUE(mux.GetPCIRecord(1));
        EXPECT_EQ(mux.GetPCIRecord(1)->GetHLIStatus(), 0);
        ASSERT_TRUE(mux.GetPCIRecord(2));
        EXPECT_EQ(mux.GetPCIRecord(2)->GetHLIStatus(), 2);
    }
    CHDDVDMuxer mux;
    HDAUX_DATA_FEED_STRUCT good = Record(hd, 1), wrong = Record(sd, 1);
    EXPECT_EQ(mux.FeedPCIData(&good), 0);
    EXPECT_EQ(thrownCode([&] { mux.FeedPCIData(&wrong); }), INVALID_PARAMETER_ERR);
    EXPECT_EQ(mux.GetNumPCIRecords(), 1u);
    HDAUX_DATA_FEED_STRUCT g = Record(gci, 1), bad = Record(shortGci, 1);
    EXPECT_EQ(mux.FeedGCIData(&g), 0);
    EXPECT_EQ(thrownCode([&] { mux.FeedGCIData(&bad); }), INVALID_PARAMETER_ERR);
    EXPECT_EQ(mux.GetNumGCIRecords(), 1u);
    // Subpicture data needs a main angle; graphic units are taken and dropped.
    std::vector<uint8_t> unit(64, 0);
    HDAUX_DATA_FEED_STRUCT sp = Record(unit, 1);
    EXPECT_EQ(mux.FeedSubPicData(&sp), INVALID_PARAMETER_ERR);
    EXPECT_EQ(mux.FeedSubPicData(nullptr), INVALID_PARAMETER_ERR);
    EXPECT_EQ(mux.FeedGRUData(&sp), 0);
}

TEST(HDMuxEngineBaseTest, TotalBitRateMayReachTheMuxRateLessFourPercent)
{
    struct Row {
        uint64_t videoRate;
        uint32_t gops;
        int32_t thrown;
    };
    // 8 x 1,260,000 / 1.04 = 9,692,307.7 bits a second for one SD angle.
    for (const Row& r : {Row{9692307, 2, 0}, Row{9700000, 2, MUX_BITRATE_TOO_HIGH},
                         Row{9000000, 2, 0}}) {
        SCOPED_TRACE(r.videoRate);
        CSDDVDMuxer mux;
        ASSERT_EQ(mux.AttachVideoInput(VideoOf(r.videoRate, r.gops), 0, 0, 0, 0), 0);
        EXPECT_EQ(mux.GetMaxTotalBitRate(), r.videoRate);
        EXPECT_EQ(thrownCode([&] { mux.CalculateInitialDelay(); }), r.thrown);
        EXPECT_EQ(mux.GetMuxRateBytes(), 1260000.0);
    }
    // Audio counts with the video, on the main angle.
    CSDDVDMuxer mux;
    ASSERT_EQ(mux.AttachVideoInput(VideoOf(9500000), 0, 0, 0, 0), 0);
    ASSERT_EQ(mux.AttachAudioInput(std::make_shared<FakeAudioAsset>(7, 448000), 0, 0, 0, 0), 0);
    EXPECT_EQ(mux.GetMaxTotalBitRate(), 9500000u + 448000u);
    EXPECT_EQ(thrownCode([&] { mux.CalculateInitialDelay(); }), MUX_BITRATE_TOO_HIGH);

    // The same run on the worker fails with the code and ends the worker.
    CSDDVDMuxer run;
    ASSERT_EQ(run.AttachVideoInput(VideoOf(9700000), 0, 0, 0, 0), 0);
    run.Mux(nullptr, 0, 1);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!run.IsThreadEnded() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(run.GetStatus(), kModuleStatusFailed);
    EXPECT_EQ(run.GetLastError(), MUX_BITRATE_TOO_HIGH);
}

TEST(HDMuxEngineBaseTest, AudioStreamsAreNumberedWithinTheirFormat)
{
    CSDDVDMuxer mux;
    ASSERT_EQ(mux.AttachVideoInput(VideoOf(6000000), 0, 0, 0, 0), 0);
    const int32_t formats[] = {7, 7, 8};
    const uint8_t expected[] = {0, 1, 0};
    std::vector<CDVDAudioInput*> inputs;
    for (uint16_t n = 0; n < 3; ++n) {
        ASSERT_EQ(mux.AttachAudioInput(std::make_shared<FakeAudioAsset>(formats[n]), 0, 0, 0, n), 0);
        auto* input = dynamic_cast<CDVDAudioInput*>(mux.GetAngleManager(0)->AudioInputs().GetStream(n));
        ASSERT_TRUE(input);
        mux.SetAudioPacketStreamID(input);
        EXPECT_EQ(input->GetStreamNumber(), expected[n]) << n;
    }
    mux.SetAudioPacketStreamID(nullptr); // logged, nothing else
}

// A front whose video coding is set as an attached video would set it.
template <class Front>
struct CodingFront : Front {
    explicit CodingFront(uint32_t coding) { this->m_nVideoFormat = coding; }
};

TEST(HDMuxEngineBaseTest, OutputFormatFollowsTheFrontAndTheVideoCoding)
{
    struct Row {
        bool hd;
        uint32_t coding;
        uint32_t format;
    };
    for (const Row& r : {Row{true, 0, 1}, Row{true, 1, 2}, Row{true, 2, 3}, Row{true, 7, 0}, Row{false, 0, 0},
                         Row{false, 1, 0}}) {
        SCOPED_TRACE(std::to_string(r.hd) + " " + std::to_string(r.coding));
        std::unique_ptr<CDVDMultiplexer> mux;
        if (r.hd)
            mux = std::make_unique<CodingFront<CHDDVDMuxer>>(r.coding);
        else
            mux = std::make_unique<CodingFront<CSDDVDMuxer>>(r.coding);
        mux->DetermineMuxOutputFormat();
        EXPECT_EQ(mux->GetMuxOutputFormat(), r.format);
    }
    // The coding comes from the attached video: H.264 assets make an AVC input.
    CHDDVDMuxer mux;
    ASSERT_EQ(mux.AttachVideoInput(VideoOf(6000000), 0, 0, 0, 0), 0);
    EXPECT_EQ(mux.GetVideoFormat(), 0u);
    mux.DetermineMuxOutputFormat();
    EXPECT_EQ(mux.GetMuxOutputFormat(), 1u);
}

} // namespace
