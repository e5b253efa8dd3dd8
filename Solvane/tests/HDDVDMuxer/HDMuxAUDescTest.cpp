// Read segments, access-unit descriptors and their sequences.
#include "HDDVDMuxer/AUDesc.h"
#include "HDDVDMuxer/AuxAUDesc.h"
#include "HDDVDMuxer/HDMuxerDefs.h"
#include "HDMuxTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <vector>

namespace {

using HDMuxTest::AssertionCount;
using HDMuxTest::thrownCode;

std::vector<uint8_t> counting(size_t n, uint8_t first = 0)
{
    std::vector<uint8_t> bytes(n);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

TEST(HDMuxReadSegmentTest, MemorySegmentHandsOutItsBytesAndNothingBeyond)
{
    const auto bytes = counting(10, 1);
    CReadSegmentDesc segment(eReadSegmentInMemory, bytes.data(), 10, 0);
    // A guard byte on each side of the 4-byte window shows that no read writes outside it.
    struct Step {
        int32_t status;
        uint32_t count;
        uint8_t first;
    } steps[] = {{0, 4, 1}, {0, 4, 5}, {EMPTY_READ_SEGMENT_ERR, 2, 9}, {EMPTY_READ_SEGMENT_ERR, 0, 0}};
    for (const Step& step : steps) {
        uint8_t buffer[6] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
        uint32_t got = 99;
        EXPECT_EQ(segment.Read(buffer + 1, 4, got), step.status);
        ASSERT_EQ(got, step.count);
        for (uint32_t i = 0; i < got; ++i)
            EXPECT_EQ(buffer[1 + i], uint8_t(step.first + i));
        for (uint32_t i = 1 + got; i < 6; ++i)
            EXPECT_EQ(buffer[i], 0xAA) << "byte " << i << " after a read of " << got;
        EXPECT_EQ(buffer[0], 0xAA);
    }
    EXPECT_EQ(segment.GetRemainingSize(), 0u);
}

TEST(HDMuxReadSegmentTest, AssetSegmentOnlyCountsAndListsSumTheRemainingBytes)
{
    CReadSegmentDesc asset(eReadSegmentInAssetFile, nullptr, 300, 1);
    uint8_t buffer[8];
    uint32_t got = 5;
    EXPECT_EQ(asset.Read(buffer, sizeof buffer, got), READ_FROM_ASSET_ERR);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(asset.GetRemainingSize(), 300u);
    EXPECT_EQ(asset.IsZeroFill(), 1);
    asset.DecreaseRemainingSize(1000);
    EXPECT_EQ(asset.GetRemainingSize(), 0u);

    CReadSegmentDescList list;
    EXPECT_EQ(list.GetTotalSizeInBytes(), 0u);
    const auto bytes = counting(7);
    list.AddSegment(new CReadSegmentDesc(eReadSegmentInMemory, bytes.data(), 7, 0));
    list.AddSegment(new CReadSegmentDesc(eReadSegmentInAssetFile, nullptr, 2000, 0));
    list.AddSegment(nullptr);
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(list.GetTotalSizeInBytes(), 2007u);
}

TEST(HDMuxAUDescTest, NullRecordsGiveZeroDescriptorsOfTheirKind)
{
    CAUDesc audio(static_cast<const _AudioAccessUnitDescriptor*>(nullptr));
    CAUDesc video(static_cast<const _VideoAccessUnitDescriptor*>(nullptr));
    AUDESC_MAIN_STRUCT record;
    record.started = 1;
    record.isAudio = kAUDescAudio;
    record.fullSize = 77;
    CAUDesc fromRecord(&record);
    CAUDesc fromNull(static_cast<const AUDESC_MAIN_STRUCT*>(nullptr));

    EXPECT_TRUE(audio.IsAudio());
    EXPECT_EQ(audio.GetCurrSize(), 0u);
    EXPECT_EQ(audio.GetPTS(), 0u);
    EXPECT_TRUE(audio.IsNormalDescriptor());
    for (const CAUDesc* d : {&video, &fromNull, &fromRecord}) {
        EXPECT_TRUE(d->IsVideo());
        EXPECT_FALSE(d->IsStarted());
        EXPECT_EQ(d->GetCurrSize(), 0u);
    }
    EXPECT_EQ(fromRecord.GetFullSize(), 77u); // the rest of the record is copied
    EXPECT_EQ(video.GetFullSize(), 0u);
}

TEST(HDMuxAUDescTest, UserDataKinds)
{
    struct Case {
        uint64_t userData;
        bool normal, slideShow, blank;
    } cases[] = {
        {0x00000000, true, false, false},          {0x1FFFFFFF, true, false, false},
        {0x20000000, false, false, false},         {0x3FFFFFFF, false, false, false},
        {0x40000000, false, true, false},          {0x5FFFFFFF, false, true, false},
        {0x60000000, false, false, false},         {0xDFFFFFFF, false, false, false},
        {0xE0000000, false, false, true},          {0xFFFFFFFF, false, false, true},
        {0x1234567840000000ull, false, true, false}, // only the low word counts
    };
    for (const Case& c : cases) {
        _VideoAccessUnitDescriptor v;
        v.userData = c.userData;
        CAUDesc d(&v);
        EXPECT_EQ(d.IsNormalDescriptor(), c.normal) << std::hex << c.userData;
        EXPECT_EQ(d.IsSlideShowDescriptor(), c.slideShow) << std::hex << c.userData;
        EXPECT_EQ(d.IsBlankDescriptor(), c.blank) << std::hex << c.userData;
    }
    // An audio unit is always normal, whatever its fields.
    _AudioAccessUnitDescriptor a;
    a.size = 0xE0000000;
    CAUDesc audio(&a);
    EXPECT_TRUE(audio.IsNormalDescriptor());
    EXPECT_FALSE(audio.IsBlankDescriptor());
}

TEST(HDMuxAUDescTest, SizesNeverWrapAndMarkTheUnitStarted)
{
    _VideoAccessUnitDescriptor v;
    v.size = 100;
    CAUDesc d(&v);
    EXPECT_FALSE(d.IsStarted());
    d.IncreaseCurrAUSize(20);
    EXPECT_EQ(d.GetCurrSize(), 120u);
    EXPECT_EQ(d.GetAddedSize(), 20u);
    d.DecreaseCurrAUSize(500);
    EXPECT_EQ(d.GetCurrSize(), 0u);
    EXPECT_EQ(d.GetFullSize(), 100u);
    EXPECT_TRUE(d.IsStarted());
    d.DecreaseCurrAUSize(500, true);
    EXPECT_EQ(d.GetFullSize(), 0u);
}

TEST(HDMuxAUDescTest, SetDelayValuesMovesTheUnitsTimes)
{
    _AudioAccessUnitDescriptor a;
    a.pts = 100;
    a.prevPTS = 50;
    a.duration = 7;
    a.offset = 9;
    CAUDesc audio(&a);
    audio.SetDelayValues(1000.9, 3.5);
    EXPECT_EQ(audio.GetDelay(), 1000.0);
    EXPECT_EQ(audio.GetSecondaryDelay(), 3.5);
    EXPECT_EQ(audio.Main().audio.pts, 1100u);
    EXPECT_EQ(audio.Main().audio.prevPTS, 1050u);
    EXPECT_EQ(audio.Main().audio.duration, 7u);
    EXPECT_EQ(audio.Main().audio.offset, 9u);
    EXPECT_EQ(audio.Main().video.pts, 0u);

    _VideoAccessUnitDescriptor v;
    v.pts = 10;
    v.dts = 5;
    v.prevPTS = 1;
    v.prevDTS = 2;
    v.gopInfo.gopStartPTS = 3;
    v.gopInfo.gopEndPTS = 4;
    v.duration = 900900;
    CAUDesc video(&v);
    video.Main().extraTime = 6;
    video.SetDelayValues(1e19, 0); // past 2^63: still a whole count
    const uint64_t d = 10000000000000000000ull;
    EXPECT_EQ(video.Main().video.pts, 10 + d);
    EXPECT_EQ(video.Main().video.dts, 5 + d);
    EXPECT_EQ(video.Main().video.prevPTS, 1 + d);
    EXPECT_EQ(video.Main().video.prevDTS, 2 + d);
    EXPECT_EQ(video.Main().video.gopInfo.gopStartPTS, 3 + d);
    EXPECT_EQ(video.Main().video.gopInfo.gopEndPTS, 4 + d);
    EXPECT_EQ(video.Main().video.duration, 900900u);
    EXPECT_GT(video.Main().extraTime, 1e18);
}

TEST(HDMuxAUDescTest, TrimsOfSinglePictureGroups)
{
    _VideoAccessUnitDescriptor v;
    v.gopInfo.gopSize = 1;
    v.gopInfo.gopStartPTS = 1000;
    v.gopInfo.gopEndPTS = 5000;
    v.pts = v.dts = v.prevPTS = v.prevDTS = 1000;
    CAUDesc still(&v);
    AssertionCount asserts;
    still.TrimFront(250.7);
    EXPECT_EQ(still.Main().video.gopInfo.gopStartPTS, 1250u);
    EXPECT_EQ(still.Main().video.pts, 1250u);
    EXPECT_EQ(still.Main().video.prevDTS, 1250u);
    EXPECT_EQ(still.Main().video.gopInfo.gopEndPTS, 5000u);
    still.TrimBack(13513500);
    EXPECT_EQ(still.Main().video.gopInfo.gopEndPTS, 1250u + 13513500u);
    EXPECT_EQ(asserts.count, 0);

    v.gopInfo.gopSize = 12;
    CAUDesc group(&v);
    group.TrimBack(10);
    EXPECT_EQ(asserts.count, 1);
}

TEST(HDMuxAUDescTest, SegmentsThenAssetRest)
{
    _VideoAccessUnitDescriptor v;
    v.size = 1000;
    CAUDesc d(&v);
    const auto header = counting(12, 0x40);
    d.AddReadSegment(eReadSegmentInMemory, header.data(), 12, true);
    d.AddReadSegment(eReadSegmentInMemory, header.data(), 0, true); // size 0: nothing
    EXPECT_EQ(d.GetNumSegments(), 1u);
    EXPECT_EQ(d.GetCurrSize(), 1012u);
    EXPECT_EQ(d.ConvertTheRestIntoAssetReadSegment(0), 1000u);
    EXPECT_EQ(d.GetNumSegments(), 2u);
    EXPECT_EQ(d.ConvertTheRestIntoAssetReadSegment(0), 0u); // covered already
    EXPECT_EQ(d.GetNumSegments(), 2u);

    uint8_t buffer[32] = {};
    uint32_t got = 0;
    EXPECT_EQ(d.Read(buffer, 5, got), 0);
    EXPECT_EQ(got, 5u);
    EXPECT_EQ(d.Read(buffer + 5, 20, got), READ_FROM_ASSET_ERR); // the header ends, the asset range follows
    EXPECT_EQ(got, 7u);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 12), header);
    EXPECT_EQ(d.GetNumSegments(), 1u);
    EXPECT_EQ(d.Read(buffer, 20, got), READ_FROM_ASSET_ERR);
    EXPECT_EQ(got, 0u);

    CAUDesc bare(&v);
    EXPECT_EQ(bare.Read(buffer, 4, got), NO_READ_SEGMENT_EXIST_ERR);
    AssertionCount asserts;
    bare.AddReadSegment(eReadSegmentInAssetFile, nullptr, 900, false);
    EXPECT_EQ(bare.ConvertTheRestIntoAssetReadSegment(200), 0u); // 900 + 200 > 1000
    EXPECT_EQ(asserts.count, 1);
}

TEST(HDMuxAUDescTest, SegmentThatCannotBeMadeThrowsObjectCreation)
{
    _VideoAccessUnitDescriptor v;
    v.size = 10;
    const auto bytes = counting(64);
    for (int failing : {1, 2}) { // the segment itself, then its copy of the bytes
        CAUDesc d(&v);
        HDMuxTest::FailingAllocation fail(failing);
        EXPECT_EQ(thrownCode([&] { d.AddReadSegment(eReadSegmentInMemory, bytes.data(), 64, true); }),
                  OBJECT_CREATION_ERR)
            << "allocation " << failing;
        EXPECT_EQ(d.GetNumSegments(), 0u);
        EXPECT_EQ(d.GetCurrSize(), 10u);
    }
}

TEST(HDMuxAUSequenceTest, TotalsFollowTheUnits)
{
    CAUSequence seq;
    EXPECT_EQ(seq.GetSequenceStartTime(), 0u);
    EXPECT_EQ(seq.GetSequenceEndTime(), 0u);
    _VideoAccessUnitDescriptor v;
    v.size = 300;
    v.gopInfo.gopStartPTS = 11;
    v.gopInfo.gopEndPTS = 22;
    seq.AddAUDesc(&v);
    v.size = 200;
    v.gopInfo.gopEndPTS = 33;
    CAUDesc* second = seq.AddAUDesc(&v);
    EXPECT_EQ(seq.GetTotalSize(), 500u);
    EXPECT_EQ(seq.GetSequenceStartTime(), 11u);
    EXPECT_EQ(seq.GetSequenceEndTime(), 33u);
    EXPECT_EQ(seq.AddAUDesc(static_cast<CAUDesc*>(nullptr)), second);
    EXPECT_EQ(seq.PeekAUDesc(2), nullptr);

    CAUDesc* front = seq.AddToFront(second);
    EXPECT_NE(front, second);
    EXPECT_EQ(seq.PeekFirstAUDesc(), front);
    EXPECT_EQ(seq.GetTotalSize(), 700u);

    delete seq.GetFirstAUDesc();
    EXPECT_EQ(seq.GetTotalSize(), 500u);
    AssertionCount asserts;
    seq.DecrementTotalSize(450);
    CAUDesc* last = seq.GetLastAUDesc(); // 200 off a total of 50: logged, the total stays
    EXPECT_EQ(last, second);
    delete last;
    EXPECT_EQ(seq.GetTotalSize(), 50u);
    seq.DecrementTotalSize(51);
    EXPECT_EQ(seq.GetTotalSize(), 0u);
    EXPECT_EQ(asserts.count, 2);

    _AudioAccessUnitDescriptor a;
    seq.DeleteAll();
    seq.AddAUDesc(&a);
    EXPECT_EQ(seq.GetSequenceStartTime(), 0u); // audio first
}

TEST(HDMuxAUSequenceTest, CopyKeepsFedUnitsWithTheirData)
{
    CAUSequence source;
    _VideoAccessUnitDescriptor v;
    v.size = 40;
    v.auID = 7;
    source.AddAUDesc(&v);
    std::vector<uint8_t> payload = counting(16, 0x10);
    HDAUX_DATA_FEED_STRUCT feed;
    feed.dataSize = 16;
    feed.dataPtr = payload.data();
    feed.cellID = 0x00030002;
    feed.startPTS = 900;
    source.AddAUDesc(new CAuxAUDesc(&feed));

    auto copy = std::make_unique<CAUSequence>();
    *copy = source;
    source.DeleteAll(); // the copy stands on its own
    ASSERT_EQ(copy->size(), 2u);
    EXPECT_EQ(copy->GetTotalSize(), 56u);
    EXPECT_EQ(dynamic_cast<CAuxAUDesc*>(copy->PeekAUDesc(0)), nullptr);
    EXPECT_EQ(copy->PeekAUDesc(0)->GetAUID(), 7u);
    auto* aux = dynamic_cast<CAuxAUDesc*>(copy->PeekAUDesc(1));
    ASSERT_NE(aux, nullptr);
    EXPECT_TRUE(aux->IsAuxiliary());
    EXPECT_EQ(aux->GetCellID(), 2);
    EXPECT_EQ(aux->GetPTS(), 900u);
    uint8_t out[16] = {};
    uint32_t got = 0;
    EXPECT_EQ(aux->Read(out, 16, got), 0);
    EXPECT_EQ(std::vector<uint8_t>(out, out + got), payload);
}

} // namespace
