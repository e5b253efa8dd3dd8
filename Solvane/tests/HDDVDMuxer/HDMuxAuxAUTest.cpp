// Fed units: the feed record's checks, the deep copy the engine keeps, reads of a partly packed
// unit, the queue of fed units and the caption data element.
#include "HDDVDMuxer/AuxAUDesc.h"
#include "HDDVDMuxer/HDMuxerDefs.h"
#include "HDMuxTestSupport.h"
#include "HDMuxer/HDAuxDataFeed.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

namespace {

using HDMuxTest::AssertionCount;
using HDMuxTest::thrownCode;

HDAUX_DATA_FEED_STRUCT feedOf(std::vector<uint8_t>& payload, uint64_t pts = 0, uint32_t cell = 1)
{
    HDAUX_DATA_FEED_STRUCT feed;
    feed.dataSize = uint32_t(payload.size());
    feed.dataPtr = payload.empty() ? nullptr : payload.data();
    feed.startPTS = pts;
    feed.cellID = cell;
    return feed;
}

TEST(HDMuxAuxDataFeedTest, RecordSizesByKind)
{
    struct Case {
        EHDAuxDataKind kind;
        bool hd;
        uint32_t size;
        int32_t result;
    } cases[] = {
        {EHDAuxDataKind::PCI, true, 976, 0},
        {EHDAuxDataKind::PCI, true, 979, INVALID_PARAMETER_ERR},
        {EHDAuxDataKind::PCI, false, 979, 0},
        {EHDAuxDataKind::PCI, false, 976, INVALID_PARAMETER_ERR},
        {EHDAuxDataKind::PCI, true, 0, INVALID_PARAMETER_ERR},
        {EHDAuxDataKind::GCI, true, 256, 0},
        {EHDAuxDataKind::GCI, false, 255, INVALID_PARAMETER_ERR},
        {EHDAuxDataKind::GCI, true, 257, INVALID_PARAMETER_ERR},
        {EHDAuxDataKind::Highlight, true, 9780, 0},
        {EHDAuxDataKind::Highlight, true, 9779, INVALID_PARAMETER_ERR},
        {EHDAuxDataKind::Highlight, false, 2048, INVALID_PARAMETER_ERR},
        {EHDAuxDataKind::SubPicture, true, 1, 0},
        {EHDAuxDataKind::SubPicture, true, 0, 0},
        {EHDAuxDataKind::GraphicUnit, false, 5000, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> payload(c.size, 0x5A);
        HDAUX_DATA_FEED_STRUCT feed = feedOf(payload);
        AssertionCount asserts;
        EXPECT_EQ(CheckHDAuxDataFeed(&feed, c.kind, c.hd), c.result) << int(c.kind) << " " << c.size;
        EXPECT_EQ(asserts.count, c.result ? 1 : 0) << int(c.kind) << " " << c.size;
    }
    EXPECT_EQ(CheckHDAuxDataFeed(nullptr, EHDAuxDataKind::SubPicture, true), INVALID_PARAMETER_ERR);
    HDAUX_DATA_FEED_STRUCT noPayload;
    noPayload.dataSize = 976;
    EXPECT_EQ(CheckHDAuxDataFeed(&noPayload, EHDAuxDataKind::PCI, true), INVALID_PARAMETER_ERR);
}

TEST(HDMuxAuxAUDescTest, KeepsItsOwnCopyOfRecordAndPayload)
{
    // The producer's record on its stack and its payload on the heap, as the feeders keep them.
    auto payload = std::make_unique<std::vector<uint8_t>>(300);
    std::iota(payload->begin(), payload->end(), uint8_t(0));
    HDAUX_DATA_FEED_STRUCT feed = feedOf(*payload, 27000000, 0x00050003);
    feed.streamID = 4;
    auto unit = std::make_unique<CAuxAUDesc>(&feed);
    // The producer frees its payload and reuses its record right away.
    payload.reset();
    std::memset(static_cast<void*>(&feed), 0xEE, sizeof feed);

    EXPECT_TRUE(unit->IsAuxiliary());
    EXPECT_FALSE(unit->IsGopHeaderFrame());
    EXPECT_FALSE(unit->IsSlideShowDescriptor());
    EXPECT_FALSE(unit->IsBlankDescriptor());
    EXPECT_FALSE(unit->IsNullDesc());
    EXPECT_EQ(unit->GetCurrSize(), 300u);
    EXPECT_EQ(unit->GetFullSize(), 300u);
    EXPECT_EQ(unit->GetPTS(), 27000000u);
    EXPECT_EQ(unit->GetCellID(), 3);
    ASSERT_NE(unit->GetAuxDataFeed(), nullptr);
    EXPECT_EQ(unit->GetAuxDataFeed()->streamID, 4);

    // 100 bytes packed: a read of 500 hands out the other 200, from byte 100, and leaves the size.
    unit->DecreaseCurrAUSize(100);
    std::vector<uint8_t> out(500, 0xCC);
    uint32_t got = 0;
    EXPECT_EQ(unit->Read(out.data(), 500, got), 0);
    ASSERT_EQ(got, 200u);
    for (uint32_t i = 0; i < got; ++i)
        ASSERT_EQ(out[i], uint8_t(100 + i));
    EXPECT_EQ(out[200], 0xCC);
    EXPECT_EQ(unit->GetCurrSize(), 200u);
    EXPECT_EQ(*unit->GetCurrAuxDataPtr(), 100);
}

TEST(HDMuxAuxAUDescTest, EmptyRecordsAndEndMarkers)
{
    std::vector<uint8_t> none;
    HDAUX_DATA_FEED_STRUCT feed = feedOf(none, 5);
    CAuxAUDesc empty(&feed);
    EXPECT_EQ(empty.GetAuxDataFeed(), nullptr);
    EXPECT_EQ(empty.GetCurrSize(), 0u);
    uint8_t out[4];
    uint32_t got = 9;
    EXPECT_EQ(empty.Read(out, 4, got), 0);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(empty.GetCurrAuxDataPtr(), nullptr);

    CAuxAUDesc marker;
    EXPECT_FALSE(marker.IsNullDesc());
    marker.SetVobuEndMarker(true);
    EXPECT_TRUE(marker.IsNullDesc());
    EXPECT_TRUE(marker.IsAuxiliary());
    EXPECT_EQ(marker.GetCurrSize(), 0u);
    EXPECT_EQ(marker.Read(out, 4, got), 0);
    EXPECT_EQ(got, 0u);

    // A payload size with no payload is refused rather than read from nowhere.
    feed.dataSize = 10;
    EXPECT_EQ(thrownCode([&] { CAuxAUDesc bad(&feed); }), INVALID_PARAMETER_ERR);
}

TEST(HDMuxAuxAUDescTest, CopyOutlivesItsSourceAndAllocationFailuresThrow)
{
    std::vector<uint8_t> payload(64);
    std::iota(payload.begin(), payload.end(), uint8_t(1));
    HDAUX_DATA_FEED_STRUCT feed = feedOf(payload, 77, 9);
    auto source = std::make_unique<CAuxAUDesc>(&feed);
    const uint32_t times[4] = {1, 2, 3, 4};
    source->SetHLIInfo(7, times, kHDHLIStructSize);
    source->SetAUID(12);

    CAuxAUDesc copy;
    copy = *source;
    source.reset();
    EXPECT_EQ(copy.GetCellID(), 9);
    EXPECT_EQ(copy.GetAUID(), 12u);
    EXPECT_EQ(copy.GetHLIStatus(), 7);
    EXPECT_EQ(copy.GetHLITime(3), 4u);
    EXPECT_EQ(copy.GetHLIRemainingSize(), kHDHLIStructSize);
    std::vector<uint8_t> out(64);
    uint32_t got = 0;
    EXPECT_EQ(copy.Read(out.data(), 64, got), 0);
    EXPECT_EQ(out, payload);

    // Out of memory while copying: CStdException 8, and the unit copied into keeps what it had.
    for (int failing : {1, 2}) {
        HDMuxTest::FailingAllocation fail(failing);
        EXPECT_EQ(thrownCode([&] { CAuxAUDesc made(&feed); }), kHDMuxOutOfMemory) << failing;
    }
    CAuxAUDesc other(&feed);
    {
        HDMuxTest::FailingAllocation fail(1);
        EXPECT_EQ(thrownCode([&] { other = copy; }), kHDMuxOutOfMemory);
    }
    EXPECT_EQ(other.Read(out.data(), 64, got), 0);
    EXPECT_EQ(got, 64u);
}

TEST(HDMuxAuxAUSequenceTest, QueueOperations)
{
    CAuxAUSequence queue;
    EXPECT_EQ(queue.GetFirstAUDesc(), nullptr);
    EXPECT_EQ(queue.PeekLastAUDesc(), nullptr);
    EXPECT_EQ(queue.GetLengthInAUs(), 0u);
    std::vector<uint8_t> a(1000), b(2000);
    HDAUX_DATA_FEED_STRUCT fa = feedOf(a), fb = feedOf(b);
    queue.AddAUDesc(new CAuxAUDesc(&fa));
    queue.AddAUDesc(nullptr);
    auto* second = new CAuxAUDesc(&fb);
    const uint32_t times[4] = {};
    second->SetHLIInfo(1, times, 500);
    queue.AddAUDesc(second);
    EXPECT_EQ(queue.GetLengthInAUs(), 2u);
    EXPECT_EQ(queue.GetTotalSizeInBytes(), 3500u);
    EXPECT_EQ(queue.PeekAUDesc(1), second);
    EXPECT_EQ(queue.PeekAUDesc(2), nullptr);
    std::unique_ptr<CAuxAUDesc> last(queue.GetLastAUDesc());
    EXPECT_EQ(last.get(), second);
    EXPECT_EQ(queue.GetTotalSizeInBytes(), 1000u);
}

TEST(HDMuxClosedCaptionDataElementTest, BufferOrNone)
{
    CClosedCaptionDataElement element(256);
    ASSERT_NE(element.GetData(), nullptr);
    EXPECT_EQ(element.GetCapacity(), 256u);
    EXPECT_EQ(element.GetDataSize(), 0u);
    AssertionCount asserts;
    element.SetDataSize(300);
    EXPECT_EQ(element.GetDataSize(), 256u);
    EXPECT_EQ(asserts.count, 1);

    HDMuxTest::FailingAllocation fail(1);
    CClosedCaptionDataElement none(256);
    EXPECT_EQ(none.GetData(), nullptr);
    EXPECT_EQ(none.GetCapacity(), 0u);
}

} // namespace
