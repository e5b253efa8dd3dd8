#include "Compiler/CDVDClass.h"
#include "Compiler/CVobuTable.h"
#include "CoreUtils/ToolSupport/CArchiver.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

TEST(VobuTable, GrowsFrom128ByDoubling)
{
    CVobuTable table(kTimeCode25);
    EXPECT_EQ(table.GetCapacity(), 0u);
    for (uint32_t i = 0; i < 129; ++i) {
        ASSERT_EQ(table.AppendVobu(i * 10, uint64_t(i) * 1000, 1, 1, 1), 0u);
        if (i == 0)
            EXPECT_EQ(table.GetCapacity(), 128u);
    }
    EXPECT_EQ(table.GetCapacity(), 256u);
    EXPECT_EQ(table.GetNumVobus(), 129u);
    EXPECT_EQ(table.GetVobuStartBlock(128), 1280u);
}

// A title set's VOBs hold at most nine files of 1 GB, one VOBU a block at the most: the table stops
// there, its room included, and a VOBU or a joined table past it is refused with the table as it was.
TEST(VobuTable, HoldsNoMoreVOBUsThanATitleSetsVOBsCanHold)
{
    static_assert(CVobuTable::kMaxVobus == 4718592);
    CVobuTable table(kTimeCode25);
    for (uint32_t i = 0; i < CVobuTable::kMaxVobus; ++i)
        ASSERT_EQ(table.AppendVobu(i, uint64_t(i) * 1000, 1, 1, 0), 0u) << i;
    EXPECT_EQ(table.GetCapacity(), CVobuTable::kMaxVobus) << "the last growth stops at the limit";
    EXPECT_EQ(table.AppendVobu(CVobuTable::kMaxVobus, 0, 1, 1, 0), CVobuTable::kOutOfMemory);
    EXPECT_EQ(table.AppendVobuAtFrame(CVobuTable::kMaxVobus, 0, 1, 1, 0), CVobuTable::kOutOfMemory);
    CVobuTable one(kTimeCode25);
    ASSERT_EQ(one.AppendVobu(0, 0, 2, 1, 0), 0u);
    EXPECT_EQ(table.AppendVobuTable(one), CVobuTable::kOutOfMemory);
    EXPECT_EQ(table.GetNumVobus(), CVobuTable::kMaxVobus);
    EXPECT_EQ(table.GetVobuStartBlock(CVobuTable::kMaxVobus - 1), CVobuTable::kMaxVobus - 1);
    EXPECT_EQ(one.AppendVobuTable(one), 0u) << "below the limit a table still joins";
}

TEST(VobuTable, SearchesATwoAngleStreamByTime)
{
    CVobuTable table(kTimeCode2997);
    // Two angles: VOBUs of both start at 0 and at 100.
    for (const auto& [block, scr] : {std::pair{0u, 0ull}, {10u, 0ull}, {20u, 100ull}, {30u, 100ull}})
        table.AppendVobu(block, scr, 1, 1, 1);
    table.SetEndSCR(200);
    table.SetTotalBlocks(40);

    EXPECT_EQ(table.GetVobuEndSCR(1), 100u);
    EXPECT_EQ(table.GetVobuEndSCR(3), 200u);
    EXPECT_EQ(table.GetVobuEndBlock(0), 9u);
    EXPECT_EQ(table.GetVobuEndBlock(3), 39u);
    struct { uint64_t scr; uint32_t index; uint32_t stop; } const table_[] = {
        {0, 0, 0}, {99, 0, 0}, {100, 2, 1}, {150, 2, 1}, {199, 2, 1}, {200, 4, 3}, {5000, 4, 3},
    };
    for (const auto& row : table_) {
        if (row.scr < 200)
            EXPECT_EQ(table.GetIndexAtSCR(row.scr), row.index) << row.scr;
        EXPECT_EQ(table.GetStopIndexAtSCR(row.scr), row.stop) << row.scr;
    }

    CVobuTable single(kTimeCode25);
    for (uint32_t i = 0; i < 8; ++i)
        single.AppendVobu(i, uint64_t(i) * 1000, 1, 1, 1);
    single.SetEndSCR(8000);
    EXPECT_EQ(single.GetStopIndexAtSCR(5000), 4u); // the exact start of entry 5
}

TEST(VobuTable, AVOBAppendedWhereTheOneBeforeEndsInAudioStartsWithItsOwnFirstVOBU)
{
    // The first menu's VOB: video until 2000, then a VOBU of its audio alone, which starts at 2000.
    CVobuTable menus(kTimeCode25);
    for (const auto& [block, scr] : {std::pair{0u, 0ull}, {10u, 1000ull}, {20u, 2000ull}})
        menus.AppendVobu(block, scr, 1, 1, 1);
    menus.SetTotalBlocks(23);
    menus.SetEndSCR(2000);
    // The second menu's VOB, appended at 2000 (block 23).
    CVobuTable second(kTimeCode25);
    second.AppendVobu(0, 0, 2, 1, 1);
    second.AppendVobu(8, 1000, 2, 1, 1);
    second.SetTotalBlocks(16);
    second.SetEndSCR(2000);
    ASSERT_EQ(menus.AppendVobuTable(second), 0u);

    // The second VOB's cell starts at its own first VOBU; the first VOB's cell ends with its audio VOBU.
    EXPECT_EQ(menus.GetIndexAtSCR(2000), 3u);
    EXPECT_EQ(menus.GetVobuStartBlock(menus.GetIndexAtSCR(2000)), 23u);
    EXPECT_EQ(menus.GetStopIndexAtSCR(2000), 2u);
    EXPECT_EQ(menus.GetIndexAtSCR(1999), 1u);
    EXPECT_EQ(menus.GetIndexAtSCR(3000), 4u);
}

TEST(VobuTable, FramesConvertAtTheFormatsExactRate)
{
    struct { ETimeCodeFormat format; ETimeCodeFormat kept; uint32_t frames; uint64_t scr; } const table[] = {
        {kTimeCode25, kTimeCode25, 15, 16200000},
        {kTimeCode2997Drop, kTimeCode2997, 30, 27027000}, // 30000/1001, not dropped
        {kTimeCode2997, kTimeCode2997, 1, 900900},
        {kTimeCode30Drop, kTimeCode30, 30, 27000000},
        {kTimeCode5994Drop, kTimeCode5994, 60, 27027000},
        {kTimeCode60Drop, kTimeCode60, 3, 1350000},
        {kTimeCode24, kTimeCode24, 24, 27000000},
        {kTimeCode50, kTimeCode50, 1, 540000},
    };
    for (const auto& row : table) {
        CVobuTable vobus(row.format);
        EXPECT_EQ(vobus.GetTimeCodeFormat(), row.kept) << row.format;
        vobus.SetTotalFrames(row.frames);
        EXPECT_EQ(vobus.GetEndSCR(), row.scr) << row.format;
        EXPECT_EQ(vobus.GetTotalFrames(), row.frames) << row.format;
        vobus.AppendVobuAtFrame(0, row.frames, 1, 1, 1);
        EXPECT_EQ(vobus.GetVobuStartSCR(0), row.scr) << row.format;
        EXPECT_EQ(vobus.GetVobuStartFrame(0), row.frames) << row.format;
    }
}

TEST(VobuTable, AppendShiftsByBlocksAndTimeAndCopyTakesEverything)
{
    CVobuTable first(kTimeCode25);
    first.AppendVobu(0, 0, 1, 1, 1);
    first.SetTotalBlocks(100);
    first.SetEndSCR(27000000);
    CVobuTable second(kTimeCode25);
    second.AppendVobu(0, 0, 2, 3, 4);
    second.AppendVobu(7, 540000, 2, 3, 5);
    second.SetTotalBlocks(20);
    second.SetEndSCR(1080000);

    ASSERT_EQ(first.AppendVobuTable(second), 0u);
    EXPECT_EQ(first.GetNumVobus(), 3u);
    EXPECT_EQ(first.GetVobuStartBlock(1), 100u);
    EXPECT_EQ(first.GetVobuStartSCR(1), 27000000u);
    EXPECT_EQ(first.GetVobuStartBlock(2), 107u);
    EXPECT_EQ(first.GetVobuStartSCR(2), 27540000u);
    EXPECT_EQ(first.GetVobuProgramNum(2), 5u);
    EXPECT_EQ(first.GetTotalBlocks(), 120u);
    EXPECT_EQ(first.GetEndSCR(), 28080000u);

    CVobuTable copy(kTimeCode2997);
    copy.AppendVobu(9, 9, 9, 9, 9);
    ASSERT_EQ(copy.CopyFrom(first), 0u);
    EXPECT_EQ(copy.GetTimeCodeFormat(), kTimeCode25);
    EXPECT_EQ(copy.GetNumVobus(), 3u);
    EXPECT_EQ(copy.GetVobuStartBlock(0), 0u);
    EXPECT_EQ(copy.GetTotalBlocks(), 120u);
    ASSERT_EQ(copy.AppendVobuTable(copy), 0u); // onto itself
    EXPECT_EQ(copy.GetNumVobus(), 6u);
    EXPECT_EQ(copy.GetVobuStartBlock(3), 120u);
}

namespace {

QByteArray hexOf(const QString& path)
{
    QProcess xxd;
    xxd.start(QStringLiteral("xxd"), {QStringLiteral("-p"), QStringLiteral("-c"), QStringLiteral("256"), path});
    EXPECT_TRUE(xxd.waitForFinished(10000));
    return xxd.readAllStandardOutput().trimmed();
}

} // namespace

TEST(VobuTable, ArchiveChunkHasTheCacheFileLayoutAndLoadsBack)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("VOB_DATA.LAY")));
    CVobuTable table(kTimeCode2997Drop);
    table.AppendVobu(0x01020304, 0x0000000102030405ull, 0x0A0B, 0x0C0D, 0x0E0F);
    table.SetEndSCR(0x1122334455667788ull);
    table.SetTotalBlocks(0x99AABBCC);
    {
        CArchiver archive(path.constData());
        ASSERT_EQ(archive.OpenWrite(0x1001), 0);
        EXPECT_EQ(table.Save(archive), 0u);
        CVobuTable other(kTimeCode25); // a second chunk, of an empty table
        other.Save(archive);
    }
    // version, chunk marker, 'TBOV', length 36, count, end SCR, total blocks, format 0 (drop frame
    // dropped), one 18-byte entry; then the empty table's chunk.
    EXPECT_EQ(hexOf(QString::fromLocal8Bit(path)),
              QByteArray("00001001"
                         "3d44496b6e756843" "54424f56" "00000024"
                         "00000001" "1122334455667788" "99aabbcc" "0000"
                         "01020304" "0000000102030405" "0a0b" "0c0d" "0e0f"
                         "3d44496b6e756843" "54424f56" "00000012"
                         "00000000" "0000000000000000" "00000000" "0004"));

    CArchiver reader(path.constData());
    ASSERT_EQ(reader.OpenRead(), 0);
    CVobuTable loaded(kTimeCode25);
    ASSERT_EQ(loaded.Load(reader), 0u);
    EXPECT_EQ(loaded.GetNumVobus(), 1u);
    EXPECT_EQ(loaded.GetCapacity(), 128u);
    EXPECT_EQ(loaded.GetVobuStartSCR(0), 0x0000000102030405ull);
    EXPECT_EQ(loaded.GetVobuCellID(0), 0x0C0Du);
    EXPECT_EQ(loaded.GetEndSCR(), 0x1122334455667788ull);
    EXPECT_EQ(loaded.GetTimeCodeFormat(), kTimeCode2997);
    ASSERT_EQ(loaded.Load(reader), 0u);
    EXPECT_EQ(loaded.GetNumVobus(), 0u);
    EXPECT_EQ(loaded.GetTimeCodeFormat(), kTimeCode25);
}

TEST(VobuTable, LoadRefusesOtherChunksAndCountsBeyondTheChunk)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("bad.lay")));
    {
        CArchiver archive(path.constData());
        ASSERT_EQ(archive.OpenWrite(1), 0);
        {
            CArchiveChunk other(&archive, 0x54534356); // another table's chunk
            archive << uint32_t(5);
        }
        {
            CArchiveChunk lying(&archive, CVobuTable::kArchiveChunkID);
            archive << uint32_t(1000000) << uint64_t(0) << uint32_t(0) << uint16_t(0); // no entries follow
        }
    }
    CArchiver reader(path.constData());
    ASSERT_EQ(reader.OpenRead(), 0);
    CVobuTable table(kTimeCode25);
    table.AppendVobu(3, 4, 5, 6, 7);
    EXPECT_EQ(table.Load(reader), CVobuTable::kArchiveError);
    EXPECT_EQ(table.Load(reader), CVobuTable::kArchiveError);
    EXPECT_EQ(table.GetNumVobus(), 1u); // unchanged
    EXPECT_EQ(table.GetVobuStartBlock(0), 3u);
}

TEST(DVDClass, SectorRoundingAndPadding)
{
    struct { uint32_t n, rounded; } const rounds[] = {{0, 0}, {1, 2048}, {2047, 2048}, {2048, 2048}, {2049, 4096}};
    for (const auto& row : rounds)
        EXPECT_EQ(CDVDClass::RoundRlbn(row.n), row.rounded) << row.n;

    QTemporaryDir dir;
    struct { uint32_t before; uint64_t after; } const pads[] = {{0, 0}, {1, 2048}, {2048, 2048}, {2049, 4096}};
    for (const auto& row : pads) {
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("pad%1").arg(row.before)));
        CStdFile file(path.constData(), CStdFile::kModeCreateTruncate);
        const std::string ones(row.before, '\x01');
        ASSERT_EQ(CDVDClass::WriteBytes(file, ones.data(), uint32_t(ones.size())), 0u);
        EXPECT_EQ(CDVDClass::WriteFillRlbn(file), 0u);
        EXPECT_EQ(file.Size(), row.after) << row.before;
        file.Close();
        QFile written(QString::fromLocal8Bit(path));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        EXPECT_EQ(bytes.count('\0'), qsizetype(row.after - row.before)) << row.before;
    }

    CDVDClass base;
    CStdFile none(nullptr, CStdFile::kModeRead);
    EXPECT_EQ(base.Size(), 0u);
    EXPECT_EQ(base.PreCompile(), 0u);
    EXPECT_EQ(base.WriteTo(none), 0u);
}

TEST(DVDClass, AFullDiskReachesTheCaller)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("full.ifo")));
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 3000;
    setrlimit(RLIMIT_FSIZE, &small);
    uint32_t written, padded;
    {
        CStdFile file(path.constData(), CStdFile::kModeCreateTruncate);
        const std::string data(2100, 'd');
        written = CDVDClass::WriteBytes(file, data.data(), uint32_t(data.size()));
        padded = CDVDClass::WriteFillRlbn(file); // up to 4096: beyond the limit
    }
    setrlimit(RLIMIT_FSIZE, &old);
    sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(padded, CDVDClass::kFileWriteError);
}

namespace {

// A table of a fixed number of bytes, all of one value.
class FilledTable : public CDVDClass {
public:
    FilledTable(uint32_t size, uint8_t value) : m_bytes(size, value) {}
    uint32_t Size() override { return uint32_t(m_bytes.size()); }
    uint32_t WriteTo(CStdFile& file) override { return WriteBytes(file, m_bytes.data(), Size()); }

private:
    std::vector<uint8_t> m_bytes;
};

} // namespace

TEST(DVDClass, AbsentMembersTakeNoSectorAndIfoAndBupAreIdentical)
{
    FilledTable mat(300, 0xAA), first(2049, 0x11), absent(0, 0x22), last(10, 0x33);
    const std::vector<CDVDClass*> members{&first, &absent, &last};
    uint32_t lastSector = 0;
    EXPECT_EQ(CDVDClass::LayOutMembers(1, members, &lastSector), (std::vector<uint32_t>{1, 0, 3}));
    EXPECT_EQ(lastSector, 3u);

    QTemporaryDir dir;
    QByteArray contents[2];
    int n = 0;
    for (const QString name : {QStringLiteral("VTS_01_0.IFO"), QStringLiteral("VTS_01_0.BUP")}) {
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        {
            CStdFile file(path.constData(), CStdFile::kModeCreateTruncate);
            ASSERT_EQ(CDVDClass::WriteMembers(file, {&mat}), 0u);
            ASSERT_EQ(CDVDClass::WriteMembers(file, members), 0u);
        }
        QFile file(QString::fromLocal8Bit(path));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        contents[n++] = file.readAll();
    }
    ASSERT_EQ(contents[0].size(), 4 * 2048);
    EXPECT_EQ(uchar(contents[0][2048]), 0x11);
    EXPECT_EQ(uchar(contents[0][3 * 2048]), 0x33); // where the absent table would have been is the next one
    EXPECT_EQ(uchar(contents[0][3 * 2048 - 1]), 0x00);
    QProcess cmp;
    cmp.start(QStringLiteral("cmp"), {dir.filePath(QStringLiteral("VTS_01_0.IFO")), dir.filePath(QStringLiteral("VTS_01_0.BUP"))});
    ASSERT_TRUE(cmp.waitForFinished(10000));
    EXPECT_EQ(cmp.exitCode(), 0);
}
