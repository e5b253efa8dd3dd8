// The input stream base: its readers, the unit flow, the packet header values, reading a unit's
// segments and the asset in one call, and the per-sample byte swap.
#include "HDDVDMuxer/DVDInputStream.h"
#include "HDDVDMuxer/HDMuxerDefs.h"
#include "HDMuxTestSupport.h"
#include "../Muxer/MuxerFakeAssets.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

namespace {

using HDMuxTest::AssertionCount;
using HDMuxTest::thrownCode;

std::shared_ptr<MuxerTest::FakeAudioAsset> fakeAsset(uint32_t bytes)
{
    auto asset = std::make_shared<MuxerTest::FakeAudioAsset>(7);
    asset->bytes.resize(bytes);
    for (uint32_t i = 0; i < bytes; ++i)
        asset->bytes[i] = uint8_t(i * 13 + 5);
    return asset;
}

// A unit of size bytes with PTS pts, queued on the current reader.
CAUDesc* queueUnit(CDVDInputStream& stream, uint64_t size, uint64_t pts, uint64_t id)
{
    _AudioAccessUnitDescriptor d;
    d.size = size;
    d.pts = pts;
    d.auID = id;
    return stream.GetReaderInfoObj()->VobuSequence().AddAUDesc(&d);
}

TEST(HDMuxInputStreamTest, WithoutAUnitTimesAreNoTimeAndThePacketPTSIsZero)
{
    CDVDInputStream stream(fakeAsset(0));
    EXPECT_EQ(stream.GetCurrentAUDescInVOBU(true), nullptr);
    constexpr double kMax = std::numeric_limits<double>::max();
    EXPECT_EQ(stream.GetCurrPTS(), kMax);
    EXPECT_EQ(stream.GetCurrDTS(), kMax);
    EXPECT_EQ(stream.CalculateDeadline(), kMax);
    EXPECT_EQ(stream.GetPacketPTS(), 0.0);
    EXPECT_EQ(stream.GetFirstAUPointer(2000), 0u);
    EXPECT_EQ(stream.GetNumFrameHeadersInPacket(2000), 0u);
    uint8_t buffer[16];
    uint32_t got = 0;
    EXPECT_EQ(stream.Read(buffer, 16, got), NO_AU_AVAILABLE_ERR);
    EXPECT_EQ(got, 0u);
}

TEST(HDMuxInputStreamTest, PacketHeaderValuesOfTheCurrentUnit)
{
    struct Case {
        const char* name;
        uint32_t sent;      // bytes of the 2800-byte current unit already in packets
        uint32_t pointer;   // GetFirstAUPointer(2000)
        uint32_t headers;   // GetNumFrameHeadersInPacket(2000)
    };
    const Case cases[] = {
        {"not started", 0, 1, 1},
        {"300 left", 2500, 301, 1},  // the next unit starts at byte 301 and ends in a later packet
        {"2500 left", 300, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDVDInputStream stream(fakeAsset(0));
        stream.GetReaderInfoObj()->StdBuf().SetMaxBufSize(1 << 20);
        queueUnit(stream, 2800, 1000, 0);
        queueUnit(stream, 5000, 2000, 1);
        ASSERT_NE(stream.GetCurrentAUDescInVOBU(true), nullptr);
        if (c.sent)
            stream.UpdatePayloadReadAmount(c.sent);
        EXPECT_EQ(stream.GetFirstAUPointer(2000), c.pointer);
        EXPECT_EQ(stream.GetNumFrameHeadersInPacket(2000), c.headers);
        // The packet's PTS is that of the unit that starts in it.
        EXPECT_EQ(stream.GetPacketPTS(), c.sent ? 2000.0 : 1000.0);
        EXPECT_EQ(stream.GetSizeRemainedInVOBUInBytes(), 2800 - c.sent + 5000);
    }
}

TEST(HDMuxInputStreamTest, AMemoryHeaderAndAFileRangeArriveInOneRead)
{
    auto asset = fakeAsset(4000);
    CDVDInputStream stream(asset);
    CReaderSpecificInfo* reader = stream.GetReaderInfoObj();
    reader->StdBuf().SetMaxBufSize(1 << 20);
    reader->SetReadPos(100);
    CAUDesc* unit = queueUnit(stream, 1000, 0, 0);
    const std::vector<uint8_t> header = {0xDE, 0xAD, 0xBE, 0xEF, 0x01};
    unit->AddReadSegment(eReadSegmentInMemory, header.data(), uint32_t(header.size()), true);
    reader->VobuSequence().IncrementTotalSize(uint32_t(header.size()));
    EXPECT_EQ(unit->ConvertTheRestIntoAssetReadSegment(0), 1000u);
    // A second unit of 600 bytes, 200 of them zero-filled (read from the file, sent as zeros).
    CAUDesc* second = queueUnit(stream, 600, 3000, 1);
    second->AddReadSegment(eReadSegmentInAssetFile, nullptr, 400, false);
    second->AddReadSegment(eReadSegmentInAssetFile, nullptr, 200, false, true);

    std::vector<uint8_t> out(2000, 0xCC);
    uint32_t got = 0;
    EXPECT_EQ(stream.Read(out.data(), 1605, got), 0);
    ASSERT_EQ(got, 1605u);
    std::vector<uint8_t> expected = header;
    expected.insert(expected.end(), asset->bytes.begin() + 100, asset->bytes.begin() + 1500);
    expected.insert(expected.end(), 200, 0);
    expected.resize(2000, 0xCC);
    EXPECT_EQ(out, expected);
    // The zero-filled range used up its file bytes: the next read starts behind it.
    EXPECT_EQ(reader->GetReadPos(), 1700u);
    // Both units went out: the first completed when the second was taken, the second on request.
    EXPECT_EQ(stream.GetCurrAUSize(), 0u);
    EXPECT_EQ(stream.GetCurrentAUDescInVOBU(true), nullptr);
    EXPECT_EQ(stream.GetNumAUProcessed(), 2u);
    EXPECT_EQ(reader->GetCurrFramePTS(), 3000.0);
}

TEST(HDMuxInputStreamTest, AReadPastTheEndOfTheAssetAnswersTheReadError)
{
    auto asset = fakeAsset(500);
    CDVDInputStream stream(asset);
    stream.GetReaderInfoObj()->StdBuf().SetMaxBufSize(1 << 20);
    stream.GetReaderInfoObj()->SetReadPos(300);
    queueUnit(stream, 400, 0, 0);
    std::vector<uint8_t> out(400, 0xCC);
    uint32_t got = 0;
    EXPECT_EQ(stream.Read(out.data(), 400, got), READ_FROM_ASSET_ERR);
    EXPECT_EQ(got, 200u);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 200),
              std::vector<uint8_t>(asset->bytes.begin() + 300, asset->bytes.end()));
    EXPECT_EQ(out[200], 0xCC);
    EXPECT_EQ(stream.GetCurrAUSize(), 200u);
}

TEST(HDMuxInputStreamTest, ARequestBeyondTheLastUnitsSegmentsAnswersNoSegment)
{
    CDVDInputStream stream(fakeAsset(100));
    stream.GetReaderInfoObj()->StdBuf().SetMaxBufSize(1 << 20);
    // A unit made of engine bytes only (no asset range behind them).
    CAUDesc* unit = queueUnit(stream, 0, 0, 0);
    const uint8_t bytes[5] = {1, 2, 3, 4, 5};
    unit->AddReadSegment(eReadSegmentInMemory, bytes, 5, true);
    stream.GetReaderInfoObj()->VobuSequence().IncrementTotalSize(5);
    std::vector<uint8_t> out(12, 0xCC);
    uint32_t got = 0;
    EXPECT_EQ(stream.Read(out.data(), 10, got), NO_READ_SEGMENT_EXIST_ERR);
    EXPECT_EQ(got, 5u);
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3, 4, 5, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC}));
    EXPECT_EQ(stream.GetReaderInfoObj()->GetReadPos(), 0u); // the asset was not touched
}

TEST(HDMuxInputStreamTest, ReadersAreRenewedAndLimitedTo32)
{
    CDVDInputStream stream(fakeAsset(0));
    EXPECT_EQ(stream.GetNumReaders(), 1u);
    stream.SetStdBufMaxSize(4096);
    EXPECT_EQ(stream.AddReaderMemberShip(), 2);
    EXPECT_EQ(stream.AddReaderMemberShip(), 3);
    EXPECT_EQ(stream.AddReaderMemberShip(), 4);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(stream.GetReader(i)->StdBuf().GetMaxBufSize(), 4096u);
        stream.GetReader(i)->SetNumAUProcessed(70 + i); // marks the old readers
    }
    stream.RenewReaderMembership(3);
    ASSERT_EQ(stream.GetNumReaders(), 3u);
    EXPECT_EQ(stream.GetReader(0)->GetNumAUProcessed(), 70u);
    EXPECT_EQ(stream.GetReader(1)->GetNumAUProcessed(), 0u);
    EXPECT_EQ(stream.GetReader(2)->GetNumAUProcessed(), 0u);
    EXPECT_EQ(stream.GetReader(1)->GetReaderID(), 1u);
    EXPECT_EQ(stream.GetReader(3), nullptr);

    stream.RenewReaderMembership(32);
    EXPECT_EQ(stream.GetNumReaders(), 32u);
    EXPECT_EQ(stream.AddReaderMemberShip(), -1);
    EXPECT_EQ(stream.GetNumReaders(), 32u);
    stream.SetCurrReaderID(31);
    EXPECT_EQ(stream.GetCurrReaderID(), 31);
    {
        AssertionCount asserts;
        stream.SetCurrReaderID(32);
        EXPECT_EQ(asserts.count, 1);
    }
    EXPECT_EQ(stream.GetCurrReaderID(), 31);
    stream.RenewReaderMembership(0);
    EXPECT_EQ(stream.GetNumReaders(), 1u);
    EXPECT_EQ(stream.GetCurrReaderID(), 0);
}

TEST(HDMuxInputStreamTest, CacheMarksOutsideTheBlockAreRefused)
{
    CDVDInputStream stream(fakeAsset(0));
    const uint8_t bytes[3] = {1, 2, 3};
    uint32_t stored = 0;
    stream.AngleCache().StoreInCache(bytes, 3, stored);
    stream.MarkCurrElementsAsLastInVOBU(5);
    EXPECT_EQ(stream.GetVOBUCacheMark(5), 1u);
    AssertionCount asserts;
    stream.MarkCurrElementsAsLastInVOBU(200);
    EXPECT_EQ(asserts.count, 1);
    for (uint32_t i = 0; i < CDVDInputStream::kMaxVOBUsInAngleBlock; ++i)
        EXPECT_EQ(stream.GetVOBUCacheMark(i), i == 5 ? 1u : 0u);
}

TEST(HDMuxInputStreamTest, ByteSwapReversesEachSample)
{
    struct Case {
        uint32_t bits;
        std::vector<uint8_t> in, out;
        int32_t thrown;
    };
    const Case cases[] = {
        {24, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}, 0},
        {16, {1, 2, 3, 4, 5, 6}, {2, 1, 4, 3, 6, 5}, 0},
        {32, {1, 2, 3, 4}, {4, 3, 2, 1}, 0},
        {20, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, PCM_BYTE_SWAP_ERR},
        {24, {1, 2, 3, 4}, {1, 2, 3, 4}, PCM_BYTE_SWAP_ERR},  // not whole samples
        {4, {1, 2}, {1, 2}, PCM_BYTE_SWAP_ERR},
    };
    CDVDInputStream stream(fakeAsset(0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        std::vector<uint8_t> bytes = c.in;
        EXPECT_EQ(thrownCode([&] { stream.ByteSwap(bytes.data(), uint32_t(bytes.size()), c.bits); }), c.thrown);
        EXPECT_EQ(bytes, c.out);
    }
}

} // namespace
