// Per-reader state and the angle cache: secondary readers replay the main reader's bytes and take
// over its state; the audio payload totals per VOBU.
#include "HDDVDMuxer/AuxAUDesc.h"
#include "HDDVDMuxer/HDMuxerDefs.h"
#include "HDDVDMuxer/MAngleCachedInput.h"
#include "HDDVDMuxer/ReaderSpecificInfo.h"
#include "HDMuxTestSupport.h"
#include "../Muxer/MuxerFakeAssets.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <numeric>
#include <vector>

namespace {

using HDMuxTest::AssertionCount;
using HDMuxTest::thrownCode;

std::vector<uint8_t> block(uint32_t n, uint8_t seed)
{
    std::vector<uint8_t> bytes(n);
    for (uint32_t i = 0; i < n; ++i)
        bytes[i] = uint8_t(seed + i * 7);
    return bytes;
}

TEST(HDMuxAngleCacheTest, SecondaryReaderReplaysTheStoredBlocks)
{
    CMAngleCachedInput cache;
    const std::vector<std::vector<uint8_t>> blocks = {block(2019, 1), block(2024, 2), block(500, 3)};
    for (const auto& b : blocks) {
        uint32_t stored = 0;
        EXPECT_EQ(cache.StoreInCache(b.data(), uint32_t(b.size()), stored), 0);
        EXPECT_EQ(stored, b.size());
    }
    EXPECT_EQ(cache.GetGlobalOffset(), 4543u);

    // The secondary reader asks for the same sizes in the same order, at its own read position.
    CReaderSpecificInfo secondary;
    AssertionCount asserts;
    for (const auto& b : blocks) {
        ASSERT_TRUE(cache.IsCachedDataAvailable());
        std::vector<uint8_t> out(b.size());
        uint32_t got = 0;
        EXPECT_EQ(cache.Read(out.data(), uint32_t(out.size()), secondary.GetReadPos(), got), 0);
        ASSERT_EQ(got, b.size());
        EXPECT_EQ(out, b);
        secondary.SetReadPos(secondary.GetReadPos() + got);
    }
    EXPECT_EQ(asserts.count, 0);
    uint8_t extra[16];
    uint32_t got = 7;
    EXPECT_EQ(cache.Read(extra, 16, secondary.GetReadPos(), got), MCA_NO_CACHED_DATA_AVAILABLE_ERR);
    EXPECT_EQ(got, 0u);

    // The next angle block starts an empty cache; the global offset keeps counting.
    cache.RenewObjectForNextAngleCache();
    EXPECT_FALSE(cache.IsCachedDataAvailable());
    uint32_t stored = 0;
    cache.StoreInCache(blocks[2].data(), 500, stored);
    EXPECT_EQ(cache.GetGlobalOffset(), 5043u);
    std::vector<uint8_t> out(500);
    EXPECT_EQ(cache.Read(out.data(), 500, 4543, got), 0);
    EXPECT_EQ(out, blocks[2]);
}

TEST(HDMuxAngleCacheTest, MismatchedRequestsAreLoggedAndNeverOverrun)
{
    CMAngleCachedInput cache;
    const auto b = block(100, 9);
    uint32_t stored = 0;
    cache.StoreInCache(b.data(), 100, stored);
    cache.StoreInCache(b.data(), 100, stored);
    // Larger than the block: only the block's bytes are copied and reported.
    std::vector<uint8_t> out(300, 0xCC);
    uint32_t got = 0;
    AssertionCount asserts;
    EXPECT_EQ(cache.Read(out.data(), 300, 0, got), 0);
    EXPECT_EQ(got, 100u);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 100), b);
    EXPECT_EQ(out[100], 0xCC);
    EXPECT_GE(asserts.count, 1);
    // At another offset: logged, replayed all the same.
    const int before = asserts.count;
    EXPECT_EQ(cache.Read(out.data(), 100, 5, got), 0);
    EXPECT_EQ(got, 100u);
    EXPECT_EQ(asserts.count, before + 1);

    HDMuxTest::FailingAllocation fail(2); // the element's copy of the bytes
    EXPECT_EQ(thrownCode([&] { cache.StoreInCache(b.data(), 100, stored); }), kHDMuxOutOfMemory);
    EXPECT_EQ(cache.GetNumCachedElements(), 2u);
    EXPECT_EQ(cache.GetGlobalOffset(), 200u);
}

TEST(HDMuxReaderTest, AudioPayloadTotalsPerVOBU)
{
    struct Case {
        uint32_t current;
        std::deque<uint32_t> queue;
        uint32_t decrease;
        uint32_t currentAfter;
        std::deque<uint32_t> queueAfter;
        int asserts;
    } cases[] = {
        {300, {4000, 2000}, 1000, 300, {3000, 2000}, 0},
        {300, {1000, 2000}, 1000, 300, {2000}, 0},
        {1500, {4000}, 1000, 500, {4000}, 0},
        {300, {}, 1000, 300, {}, 1},
        {0, {600, 2000}, 1000, 0, {2000}, 1},
    };
    for (const Case& c : cases) {
        CReaderSpecificInfo reader;
        reader.SetTotalAudioPayloadSize(c.current);
        reader.CopyAudioPayloadDQ(&c.queue);
        AssertionCount asserts;
        reader.DecreaseAudioPayloadSizeForVOBU(c.decrease);
        EXPECT_EQ(reader.GetTotalAudioPayloadSize(), c.currentAfter);
        EXPECT_EQ(reader.GetAudioPayloadDQ(), c.queueAfter);
        EXPECT_EQ(asserts.count, c.asserts);
    }

    CReaderSpecificInfo reader;
    const std::deque<uint32_t> totals = {4000, 2500};
    reader.CopyAudioPayloadDQ(&totals);
    EXPECT_EQ(reader.GetTotalAudioPayloadSizeForVOBU(), 4000u);
    EXPECT_EQ(reader.GetAudioPayloadDQ().size(), 2u);
    reader.LoadTotalAudioPayloadSizeForVOBUAtAngleStart();
    EXPECT_EQ(reader.GetTotalAudioPayloadSize(), 4000u);
    EXPECT_EQ(reader.GetAudioPayloadDQ(), std::deque<uint32_t>{2500});
    reader.DecreaseAudioPayloadSizeForVOBU(4000);
    EXPECT_EQ(reader.GetTotalAudioPayloadSizeForVOBU(), 2500u);
    reader.LoadTotalAudioPayloadSizeForVOBUAtAngleStart();
    reader.LoadTotalAudioPayloadSizeForVOBUAtAngleStart(); // an empty queue clears the total
    EXPECT_EQ(reader.GetTotalAudioPayloadSize(), 0u);
}

TEST(HDMuxReaderTest, VobuEndMarkers)
{
    CReaderSpecificInfo reader;
    reader.RemoveVobuEndMarker(); // empty: nothing
    _AudioAccessUnitDescriptor a;
    a.size = 100;
    reader.VobuSequence().AddAUDesc(&a);
    reader.AddVobuEndMarkerDescToVobuSequence();
    ASSERT_EQ(reader.VobuSequence().size(), 2u);
    AssertionCount asserts;
    reader.RemoveVobuEndMarker(); // an ordinary unit first: logged, kept
    EXPECT_EQ(asserts.count, 1);
    EXPECT_EQ(reader.VobuSequence().size(), 2u);
    delete reader.VobuSequence().GetFirstAUDesc();
    reader.RemoveVobuEndMarker();
    EXPECT_TRUE(reader.VobuSequence().empty());

    HDMuxTest::FailingAllocation fail(1);
    EXPECT_EQ(thrownCode([&] { reader.AddVobuEndMarkerDescToVobuSequence(); }), kHDMuxOutOfMemory);
}

TEST(HDMuxReaderTest, SecondaryReaderTakesOverTheMainReadersState)
{
    CReaderSpecificInfo main;
    main.StdBuf().SetMaxBufSize(59392);
    main.StdBuf().Add(4000);
    main.StdBuf().AddFrameUnitInfo(2000, 3003.0);
    main.SetNextPacketTime(1234.5);
    main.SetNumAUProcessed(17);
    main.SetNextDescIDToRead(42);
    main.SetReadPos(987654);
    main.SetCurrFramePTS(90090.0);
    main.SetSequenceEndFlag(true);
    main.SetCurrVOBUMaxPTS(5e6);
    main.SetTotalAudioPayloadSize(800);
    main.QueueTotalAudioPayloadSize(6000);
    _AudioAccessUnitDescriptor a;
    a.size = 700;
    a.auID = 3;
    main.VobuSequence().AddAUDesc(&a);
    std::vector<uint8_t> payload(50, 0x11);
    HDAUX_DATA_FEED_STRUCT feed;
    feed.dataSize = 50;
    feed.dataPtr = payload.data();
    main.VobuSequence().AddAUDesc(new CAuxAUDesc(&feed));
    auto* current = new CAuxAUDesc(&feed);
    current->DecreaseCurrAUSize(20);
    main.SetCurrAUDesc(current);

    CReaderSpecificInfo secondary;
    secondary.SetReaderID(1);
    secondary.QueueTotalAudioPayloadSize(1);
    _AudioAccessUnitDescriptor stale;
    stale.size = 5;
    secondary.VobuSequence().AddAUDesc(&stale);
    secondary.SetCurrAUDesc(new CAUDesc(&stale));
    EXPECT_EQ(secondary.SyncWithMainReader(nullptr), INVALID_PARAMETER_ERR);
    ASSERT_EQ(secondary.SyncWithMainReader(&main), 0);

    EXPECT_EQ(secondary.GetReaderID(), 1u);
    EXPECT_EQ(secondary.StdBuf().GetMaxBufSize(), 59392u);
    EXPECT_EQ(secondary.StdBuf().GetBufFullness(), 4000u);
    EXPECT_EQ(secondary.StdBuf().FrameOrderMap(), main.StdBuf().FrameOrderMap());
    EXPECT_EQ(secondary.GetNextPacketTime(), 1234.5);
    EXPECT_EQ(secondary.GetNumAUProcessed(), 17u);
    EXPECT_EQ(secondary.GetNextDescIDToRead(), 42u);
    EXPECT_EQ(secondary.GetReadPos(), 987654u);
    EXPECT_EQ(secondary.GetCurrFramePTS(), 90090.0);
    EXPECT_TRUE(secondary.IsSequenceEnd());
    EXPECT_EQ(secondary.GetCurrVOBUMaxPTS(), 5e6);
    EXPECT_EQ(secondary.GetTotalAudioPayloadSize(), 800u);
    EXPECT_EQ(secondary.GetAudioPayloadDQ(), (std::deque<uint32_t>{1, 6000}));

    ASSERT_EQ(secondary.VobuSequence().size(), 2u);
    EXPECT_EQ(secondary.VobuSequence().GetTotalSize(), main.VobuSequence().GetTotalSize());
    EXPECT_NE(secondary.VobuSequence().PeekAUDesc(0), main.VobuSequence().PeekAUDesc(0));
    EXPECT_EQ(secondary.VobuSequence().PeekAUDesc(0)->GetAUID(), 3u);
    EXPECT_NE(dynamic_cast<CAuxAUDesc*>(secondary.VobuSequence().PeekAUDesc(1)), nullptr);

    // The current fed unit is taken over by its descriptor part: size and progress, no payload.
    auto* taken = dynamic_cast<CAuxAUDesc*>(secondary.GetCurrAUDesc());
    ASSERT_NE(taken, nullptr);
    EXPECT_NE(taken, current);
    EXPECT_EQ(taken->GetCurrSize(), 30u);
    EXPECT_TRUE(taken->IsStarted());
    EXPECT_EQ(taken->GetAuxDataFeed(), nullptr);

    // Each reader goes on by itself.
    secondary.StdBuf().UpdateFullness(3003.0);
    EXPECT_EQ(main.StdBuf().GetBufFullness(), 4000u);
    delete secondary.VobuSequence().GetFirstAUDesc();
    EXPECT_EQ(main.VobuSequence().size(), 2u);
}

TEST(HDMuxReaderTest, SizesOfAUsAndTheirSequenceMoveTogether)
{
    CReaderSpecificInfo reader;
    _VideoAccessUnitDescriptor v;
    v.size = 1000;
    CAUDesc* au = reader.VobuSequence().AddAUDesc(&v);
    reader.IncreaseCurrAUSize(au, 24);
    EXPECT_EQ(au->GetCurrSize(), 1024u);
    EXPECT_EQ(reader.VobuSequence().GetTotalSize(), 1024u);
    reader.DecreaseCurrAUSize(au, 1024, false);
    EXPECT_EQ(au->GetCurrSize(), 0u);
    EXPECT_TRUE(au->IsStarted());
    EXPECT_EQ(reader.VobuSequence().GetTotalSize(), 0u);
    AssertionCount asserts;
    reader.IncreaseCurrAUSize(nullptr, 5);
    reader.DecreaseCurrAUSize(nullptr, 5, true);
    EXPECT_EQ(asserts.count, 2);

    CAUSequence copy;
    reader.CopyAUSequence(&copy);
    reader.CopyAUSequence(nullptr);
    EXPECT_EQ(copy.size(), 1u);
}

// A unit of a fake asset: 4 header bytes from memory, a blanked end code in the file, the rest.
TEST(HDMuxReaderTest, ReadsSegmentsThenTheAssetAndBlanksZeroFlaggedBytes)
{
    auto asset = std::make_shared<MuxerTest::FakeVideoAsset>(29.97, 2);
    std::vector<uint8_t>& file = asset->bytes;
    file.resize(64);
    std::iota(file.begin(), file.end(), uint8_t(0x80));
    file[20] = 0x00, file[21] = 0x00, file[22] = 0x01, file[23] = 0xB7;

    CReaderSpecificInfo reader;
    reader.StdBuf().SetMaxBufSize(10000);
    reader.SetReadPos(10);
    _VideoAccessUnitDescriptor v;
    v.size = 14; // file bytes 10..23, the last four an end code
    v.offset = 10;
    auto* au = new CAUDesc(&v);
    const uint8_t header[4] = {0xA0, 0xA1, 0xA2, 0xA3};
    au->AddReadSegment(eReadSegmentInMemory, header, 4, true);
    au->AddReadSegment(eReadSegmentInAssetFile, nullptr, 10, false);
    au->AddReadSegment(eReadSegmentInAssetFile, nullptr, 4, false, true);
    reader.SetCurrAUDesc(au);

    std::vector<uint8_t> out(64, 0xCC);
    uint32_t got = 0;
    // In packet-sized pieces: 6, then the rest.
    EXPECT_EQ(reader.ReadCurrAU(asset.get(), out.data(), 6, got), 0);
    EXPECT_EQ(got, 6u);
    uint32_t more = 0;
    EXPECT_EQ(reader.ReadCurrAU(asset.get(), out.data() + 6, 40, more), NO_READ_SEGMENT_EXIST_ERR);
    EXPECT_EQ(more, 12u); // the unit ends
    std::vector<uint8_t> expected = {0xA0, 0xA1, 0xA2, 0xA3};
    for (int i = 10; i < 20; ++i)
        expected.push_back(uint8_t(0x80 + i));
    expected.insert(expected.end(), {0, 0, 0, 0});
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 18), expected);
    EXPECT_EQ(out[18], 0xCC);
    EXPECT_EQ(au->GetCurrSize(), 0u);
    EXPECT_EQ(reader.GetReadPos(), 24u);
    EXPECT_EQ(reader.StdBuf().GetBufFullness(), 18u);

    // Without a unit, and with a file that ends early.
    CReaderSpecificInfo empty;
    EXPECT_EQ(empty.ReadCurrAU(asset.get(), out.data(), 4, got), NO_AU_AVAILABLE_ERR);
    v.size = 100;
    empty.SetReadPos(60);
    empty.SetCurrAUDesc(new CAUDesc(&v));
    EXPECT_EQ(empty.ReadCurrAU(asset.get(), out.data(), 64, got), READ_FROM_ASSET_ERR);
    EXPECT_EQ(got, 4u);
}

} // namespace
