// The HD VOBU table: growth, time-code formats and frame conversions, lookups by block and by time in
// interleaved tables, whole-table operations, the failed checks, and its archive chunk read back by
// xxd and loaded again (damaged chunks included).
#include "HDDVDMuxer/HDVobuTable.h"

#include "CoreUtils/ToolSupport/CArchiver.h"
#include "HDMuxTestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Starts 0, 50 (angle 1), 0, 50 (angle 2), 100; end 200; blocks 0, 10, 20, 30, 40 of 60.
void FillInterleaved(CHDVobuTable& t)
{
    const uint64_t starts[] = {0, 50, 0, 50, 100};
    for (uint32_t i = 0; i < 5; ++i)
        ASSERT_EQ(t.AppendVobu(i * 10, starts[i], uint16_t(1), uint16_t(i < 4 ? 1 : 2), uint16_t(1)), 0u);
    t.SetEndSCR(200);
    t.SetTotalBlocks(60);
}

QByteArray HexOf(const QString& path)
{
    QProcess xxd;
    xxd.start(QStringLiteral("xxd"), {QStringLiteral("-p"), QStringLiteral("-c"), QStringLiteral("256"), path});
    EXPECT_TRUE(xxd.waitForFinished(10000));
    return xxd.readAllStandardOutput().trimmed();
}

TEST(HDMuxVobuTableTest, GrowsBy128ThenDoubles)
{
    CHDVobuTable t(kTimeCode2997);
    EXPECT_EQ(t.GetNumVobus(), 0u);
    EXPECT_EQ(t.GetAllocVobus(), 0u);
    ASSERT_EQ(t.AppendVobu(0u, uint64_t(0), 1, 1, 1), 0u);
    EXPECT_EQ(t.GetAllocVobus(), 128u);
    for (uint32_t i = 1; i < 128; ++i)
        ASSERT_EQ(t.AppendVobu(i, uint64_t(i) * 1000, 1, 1, 1), 0u);
    EXPECT_EQ(t.GetAllocVobus(), 128u);
    {
        // An entry array that cannot grow leaves the table as it was.
        HDMuxTest::FailingAllocation fail(1);
        EXPECT_EQ(t.AppendVobu(128u, uint64_t(128000), 1, 1, 1), CHDVobuTable::kOutOfMemory);
    }
    EXPECT_EQ(t.GetNumVobus(), 128u);
    EXPECT_EQ(t.GetAllocVobus(), 128u);
    EXPECT_EQ(t.GetVobuStartBlock(127), 127u);
    ASSERT_EQ(t.AppendVobu(128u, uint64_t(128000), 1, 1, 1), 0u);
    EXPECT_EQ(t.GetAllocVobus(), 256u);
    EXPECT_EQ(t.GetVobuStartSCR(128), 128000u);

    // Emptying keeps the totals.
    t.SetTotalBlocks(500);
    t.SetEndSCR(9);
    EXPECT_EQ(t.Clear(), 0u);
    EXPECT_EQ(t.GetNumVobus(), 0u);
    EXPECT_EQ(t.GetAllocVobus(), 0u);
    EXPECT_EQ(t.GetTotalBlocks(), 500u);
    EXPECT_EQ(t.GetEndSCR(), 9u);
}

TEST(HDMuxVobuTableTest, FormatsAndFrames)
{
    const std::pair<ETimeCodeFormat, ETimeCodeFormat> stored[] = {
        {kTimeCode2997Drop, kTimeCode2997}, {kTimeCode30Drop, kTimeCode30}, {kTimeCode5994Drop, kTimeCode5994},
        {kTimeCode60Drop, kTimeCode60},     {kTimeCode25, kTimeCode25},     {kTimeCode50, kTimeCode50}};
    for (const auto& [given, kept] : stored) {
        EXPECT_EQ(CHDVobuTable(given).GetTCFormat(), kept) << given;
        CHDVobuTable t(kTimeCode24);
        t.SetTCFormat(given);
        EXPECT_EQ(t.GetTCFormat(), kept) << given;
    }
    // One frame in 27 MHz units.
    const std::pair<ETimeCodeFormat, uint64_t> frames[] = {{kTimeCode2997, 900900}, {kTimeCode30, 900000},
                                                           {kTimeCode25, 1080000},  {kTimeCode24, 1125000},
                                                           {kTimeCode5994, 450450}, {kTimeCode60, 450000},
                                                           {kTimeCode50, 540000}};
    for (const auto& [format, units] : frames)
        EXPECT_EQ(CHDVobuTable(format).FramesToSCR(1), units) << format;

    CHDVobuTable t(kTimeCode2997);
    t.SetTotalFrames(90);
    EXPECT_EQ(t.GetEndSCR(), 81081000u);
    EXPECT_EQ(t.GetTotalFrames(), 90u);
    // Exactly half a frame goes down; a little more goes up.
    CHDVobuTable pal(kTimeCode25);
    EXPECT_EQ(pal.SCRToFrames(540000), 0u);
    EXPECT_EQ(pal.SCRToFrames(540000 + 27000), 1u);
    // Frames at the start and end of a VOBU: the end is the next start less one frame.
    ASSERT_EQ(pal.AppendVobu(0u, uint32_t(0), 1, 1, 1), 0u);
    ASSERT_EQ(pal.AppendVobu(20u, uint32_t(12), 1, 1, 1), 0u);
    pal.SetTotalFrames(30);
    EXPECT_EQ(pal.GetVobuStartSCR(1), 12u * 1080000);
    EXPECT_EQ(pal.GetVobuStartFrame(1), 12u);
    EXPECT_EQ(pal.GetVobuEndFrame(0), 11u);
    EXPECT_EQ(pal.GetVobuEndFrame(1), 29u);
    EXPECT_EQ(pal.GetNumVobuFrames(1), 18u);
    EXPECT_EQ(pal.SetVobu(1, 21u, uint32_t(13), 1, 2, 3), 0u);
    EXPECT_EQ(pal.GetVobuInfo(1)->nStartSCR, 13u * 1080000);
    EXPECT_EQ(pal.GetVobuInfo(1)->nProgramNum, 3u);
}

TEST(HDMuxVobuTableTest, AVOBAppendedWhereTheOneBeforeEndsInAudioStartsWithItsOwnFirstVOBU)
{
    // The first menu EVO's last VOBU (its audio alone) starts at its end, 2000; the second one is
    // appended there.
    CHDVobuTable menus(kTimeCode25);
    for (const auto& [block, scr] : {std::pair{0u, 0ull}, {10u, 1000ull}, {20u, 2000ull}})
        ASSERT_EQ(menus.AppendVobu(block, uint64_t(scr), 1, 1, 1), 0u);
    menus.SetTotalBlocks(23);
    menus.SetEndSCR(2000);
    CHDVobuTable second(kTimeCode25);
    ASSERT_EQ(second.AppendVobu(0u, uint64_t(0), 2, 1, 1), 0u);
    ASSERT_EQ(second.AppendVobu(8u, uint64_t(1000), 2, 1, 1), 0u);
    second.SetTotalBlocks(16);
    second.SetEndSCR(2000);
    ASSERT_EQ(menus.AppendVobuTable(second), 0u);
    EXPECT_EQ(menus.GetIndexAtSCR(2000), 3u);
    EXPECT_EQ(menus.GetStopIndexAtSCR(2000), 2u);
    EXPECT_EQ(menus.GetIndexAtSCR(3000), 4u);
}

TEST(HDMuxVobuTableTest, TimeLookupsInAnInterleavedTable)
{
    CHDVobuTable t(kTimeCode2997);
    FillInterleaved(t);
    EXPECT_EQ(t.GetIndexAtSCR(60), 1u);
    EXPECT_EQ(t.GetIndexAtSCR(0), 0u);
    EXPECT_EQ(t.GetIndexAtSCR(100), 4u);
    EXPECT_EQ(t.GetVobuSCRLength(1), 50u);
    EXPECT_EQ(t.GetVobuSCRLength(0), 50u);
    EXPECT_EQ(t.GetNumVobuSCRs(0), 50u);
    EXPECT_EQ(t.GetNumVobuSCRs(4), 100u);
    EXPECT_EQ(t.GetStopIndexAtSCR(100), 3u);
    EXPECT_EQ(t.GetStopIndexAtSCR(250), 4u);
    EXPECT_EQ(t.GetStopIndexAtSCR(10), 0u);

    CHDVobuTable single(kTimeCode25);
    single.SetTotalBlocks(7);
    ASSERT_EQ(t.CopyToSingleAngleVobuTable(single), 0u);
    ASSERT_EQ(single.GetNumVobus(), 3u);
    EXPECT_EQ(single.GetVobuStartBlock(1), 10u);
    EXPECT_EQ(single.GetVobuStartBlock(2), 40u);
    EXPECT_EQ(single.GetTotalBlocks(), 60u);
    EXPECT_EQ(single.GetEndSCR(), 200u);
    EXPECT_EQ(single.GetTCFormat(), kTimeCode25);

    // From an empty table: the destination is emptied and keeps its totals.
    CHDVobuTable empty(kTimeCode2997);
    single.SetTotalBlocks(7);
    ASSERT_EQ(empty.CopyToSingleAngleVobuTable(single), 0u);
    EXPECT_EQ(single.GetNumVobus(), 0u);
    EXPECT_EQ(single.GetTotalBlocks(), 7u);
}

TEST(HDMuxVobuTableTest, BlockLookups)
{
    CHDVobuTable t(kTimeCode2997);
    EXPECT_EQ(t.GetIndexAtBlock(5), 0u); // empty
    for (uint32_t b : {10u, 20u, 30u})
        ASSERT_EQ(t.AppendVobu(b, uint64_t(b), 1, 1, 1), 0u);
    t.SetTotalBlocks(45);
    const std::pair<uint32_t, uint32_t> rows[] = {{5, 0}, {10, 0}, {15, 0}, {20, 1}, {25, 1}, {30, 2}, {35, 2}, {99, 2}};
    for (const auto& [block, index] : rows)
        EXPECT_EQ(t.GetIndexAtBlock(block), index) << block;
    EXPECT_EQ(t.GetVobuEndBlock(0), 19u);
    EXPECT_EQ(t.GetVobuEndBlock(2), 44u);
    EXPECT_EQ(t.GetNumVobuBlocks(2), 15u);
    // A larger table: every start and the block before it.
    CHDVobuTable big(kTimeCode2997);
    for (uint32_t i = 0; i < 1000; ++i)
        ASSERT_EQ(big.AppendVobu(3 * i + 1, uint64_t(i), 1, 1, 1), 0u);
    for (uint32_t i = 0; i < 1000; ++i) {
        ASSERT_EQ(big.GetIndexAtBlock(3 * i + 1), i);
        ASSERT_EQ(big.GetIndexAtBlock(3 * i + 3), i);
    }
}

TEST(HDMuxVobuTableTest, FailedChecksStayInsideTheEntries)
{
    HDMuxTest::AssertionCount asserts;
    CHDVobuTable t(kTimeCode2997);
    EXPECT_EQ(t.GetIndexAtSCR(0), CHDVobuTable::kNoIndex);
    EXPECT_EQ(t.GetStopIndexAtSCR(0), CHDVobuTable::kNoIndex);
    FillInterleaved(t);
    EXPECT_EQ(t.GetIndexAtSCR(200), CHDVobuTable::kNoIndex);
    EXPECT_EQ(t.GetVobuStartBlock(5), 0u);
    EXPECT_EQ(t.GetVobuStartSCR(99), 0u);
    EXPECT_EQ(t.GetVobuEndBlock(5), 0u);
    EXPECT_EQ(t.GetVobuInfo(5), nullptr);
    EXPECT_EQ(t.SetVobu(5, 1u, uint64_t(1), 1, 1, 1), CHDVobuTable::kFailedCheck);
    EXPECT_EQ(t.GetNumVobus(), 5u);
    EXPECT_EQ(t.AppendVobuTable(t), CHDVobuTable::kFailedCheck);
    EXPECT_EQ(t.GetNumVobus(), 5u);
    EXPECT_EQ(asserts.count, 9);
}

TEST(HDMuxVobuTableTest, AppendAndCopyTables)
{
    CHDVobuTable first(kTimeCode2997);
    ASSERT_EQ(first.AppendVobu(0u, uint64_t(0), 1, 1, 1), 0u);
    first.SetTotalBlocks(66);
    first.SetEndSCR(81081000);
    CHDVobuTable second(kTimeCode2997);
    FillInterleaved(second);
    ASSERT_EQ(first.AppendVobuTable(second), 0u);
    ASSERT_EQ(first.GetNumVobus(), 6u);
    EXPECT_EQ(first.GetVobuStartBlock(2), 66u + 10);
    EXPECT_EQ(first.GetVobuStartSCR(2), 81081000u + 50);
    EXPECT_EQ(first.GetVobuCellID(5), 2u);
    EXPECT_EQ(first.GetTotalBlocks(), 126u);
    EXPECT_EQ(first.GetEndSCR(), 81081200u);

    // A table whose entries cannot grow for the appended ones takes none of them, nor their totals.
    CHDVobuTable full(kTimeCode2997);
    for (uint32_t i = 0; i < 128; ++i)
        ASSERT_EQ(full.AppendVobu(i, uint64_t(i) * 1000, 1, 1, 1), 0u);
    full.SetTotalBlocks(128);
    full.SetEndSCR(128000);
    {
        HDMuxTest::FailingAllocation fail(1);
        EXPECT_EQ(full.AppendVobuTable(second), CHDVobuTable::kOutOfMemory);
    }
    EXPECT_EQ(full.GetNumVobus(), 128u);
    EXPECT_EQ(full.GetTotalBlocks(), 128u);
    EXPECT_EQ(full.GetEndSCR(), 128000u);
    ASSERT_EQ(full.AppendVobuTable(second), 0u);
    EXPECT_EQ(full.GetNumVobus(), 133u);
    EXPECT_EQ(full.GetVobuStartBlock(132), 128u + 40);

    CHDVobuTable copy(kTimeCode25);
    copy.SetTotalBlocks(1000);
    copy.SetEndSCR(1000);
    ASSERT_EQ(copy.CopyFrom(second), 0u);
    EXPECT_EQ(copy.GetNumVobus(), 5u);
    EXPECT_EQ(copy.GetVobuStartBlock(4), 40u);
    EXPECT_EQ(copy.GetTotalBlocks(), 60u);
    EXPECT_EQ(copy.GetEndSCR(), 200u);
    EXPECT_EQ(copy.GetTCFormat(), kTimeCode2997);
}

struct HDMuxVobuTableArchiveTest : ::testing::Test {
    QTemporaryDir dir;
    QByteArray Path(const char* name) const { return QFile::encodeName(dir.filePath(QString::fromUtf8(name))); }
};

TEST_F(HDMuxVobuTableArchiveTest, ChunkLayoutAndLoadBack)
{
    const QByteArray path = Path("vobus.lay");
    CHDVobuTable t(kTimeCode5994);
    ASSERT_EQ(t.AppendVobu(0x01020304u, uint64_t(0x0000000102030405ull), 0x0A0B, 0x0C0D, 0x0E0F), 0u);
    ASSERT_EQ(t.AppendVobu(0x11121314u, uint64_t(0x0000000112131415ull), 0x1A1B, 0x1C1D, 0x1E1F), 0u);
    t.SetEndSCR(0x1122334455667788ull);
    t.SetTotalBlocks(0x99AABBCC);
    {
        CArchiver archive(path.constData());
        ASSERT_EQ(archive.OpenWrite(0x2002), 0);
        EXPECT_EQ(t.Save(archive), 0u);
    }
    // Version, then 34 + 18 x 2 bytes: marker, 'TBOV', body length 18 + 36, count, end, blocks, format 6.
    const QByteArray hex = HexOf(QString::fromLocal8Bit(path));
    EXPECT_EQ(hex, QByteArray("00002002"
                              "3d44496b6e756843" "54424f56" "00000036"
                              "00000002" "1122334455667788" "99aabbcc" "0006"
                              "01020304" "0000000102030405" "0a0b" "0c0d" "0e0f"
                              "11121314" "0000000112131415" "1a1b" "1c1d" "1e1f"));
    EXPECT_EQ(hex.size() / 2, 4 + 34 + 18 * 2);

    CArchiver reader(path.constData());
    ASSERT_EQ(reader.OpenRead(), 0);
    CHDVobuTable back(kTimeCode25);
    ASSERT_EQ(back.Load(reader), 0u);
    ASSERT_EQ(back.GetNumVobus(), 2u);
    EXPECT_EQ(back.GetAllocVobus(), 128u);
    EXPECT_EQ(back.GetTCFormat(), kTimeCode5994);
    EXPECT_EQ(back.GetEndSCR(), t.GetEndSCR());
    EXPECT_EQ(back.GetTotalBlocks(), t.GetTotalBlocks());
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(back.GetVobuStartBlock(i), t.GetVobuStartBlock(i));
        EXPECT_EQ(back.GetVobuStartSCR(i), t.GetVobuStartSCR(i));
        EXPECT_EQ(back.GetVobuVobID(i), t.GetVobuVobID(i));
        EXPECT_EQ(back.GetVobuCellID(i), t.GetVobuCellID(i));
        EXPECT_EQ(back.GetVobuProgramNum(i), t.GetVobuProgramNum(i));
    }
}

TEST_F(HDMuxVobuTableArchiveTest, LoadOfOtherOrDamagedChunks)
{
    const QByteArray path = Path("damaged.lay");
    {
        CArchiver archive(path.constData());
        ASSERT_EQ(archive.OpenWrite(1), 0);
        {
            CArchiveChunk other(&archive, 0x54534356); // another table's chunk
            archive << uint32_t(5);
        }
        {
            CArchiveChunk dropFrame(&archive, 0x54424F56); // format 7 is kept as it is
            archive << uint32_t(1) << uint64_t(99) << uint32_t(8) << uint16_t(7);
            archive << uint32_t(4) << uint64_t(5) << uint16_t(6) << uint16_t(7) << uint16_t(8);
        }
        {
            CArchiveChunk cut(&archive, 0x54424F56); // two entries announced, one there
            archive << uint32_t(2) << uint64_t(0) << uint32_t(0) << uint16_t(0);
            archive << uint32_t(4) << uint64_t(5) << uint16_t(6) << uint16_t(7) << uint16_t(8);
        }
        {
            CArchiveChunk huge(&archive, 0x54424F56); // a count no memory holds
            archive << uint32_t(0xFFFFFFFF) << uint64_t(0) << uint32_t(0) << uint16_t(0);
        }
        {
            CArchiveChunk format(&archive, 0x54424F56); // no such time-code format
            archive << uint32_t(0) << uint64_t(0) << uint32_t(0) << uint16_t(11);
        }
        {
            CArchiveChunk good(&archive, 0x54424F56);
            archive << uint32_t(1) << uint64_t(99) << uint32_t(8) << uint16_t(4);
            archive << uint32_t(4) << uint64_t(5) << uint16_t(6) << uint16_t(7) << uint16_t(8);
        }
    }
    CArchiver reader(path.constData());
    ASSERT_EQ(reader.OpenRead(), 0);
    CHDVobuTable t(kTimeCode25);
    FillInterleaved(t);
    EXPECT_EQ(t.Load(reader), CHDVobuTable::kArchiveError);
    EXPECT_EQ(t.GetNumVobus(), 5u); // untouched
    ASSERT_EQ(t.Load(reader), 0u);
    EXPECT_EQ(t.GetTCFormat(), kTimeCode5994Drop);
    EXPECT_EQ(t.GetVobuProgramNum(0), 8u);
    for (const char* what : {"cut short", "huge count", "format"}) {
        FillInterleaved(t);
        EXPECT_EQ(t.Load(reader), CHDVobuTable::kArchiveError) << what;
        EXPECT_EQ(t.GetNumVobus(), 0u) << what;
        EXPECT_EQ(t.GetAllocVobus(), 0u) << what;
    }
    // Entries that cannot be allocated: 8, and no entries either.
    FillInterleaved(t);
    {
        HDMuxTest::FailingAllocation fail(1);
        EXPECT_EQ(t.Load(reader), CHDVobuTable::kOutOfMemory);
    }
    EXPECT_EQ(t.GetNumVobus(), 0u);
}

} // namespace
