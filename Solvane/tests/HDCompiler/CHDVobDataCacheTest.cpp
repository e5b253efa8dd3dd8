// The HD DVD build cache "VOB_DATA.LAY": the file's bytes (version 0x2010), a round trip of two title
// sets, which title sets count as unchanged (track checksum and EVO parts), a damaged record that
// keeps the records before it, and the encode checksum table the HD build shares.
#include "../Compiler/CompilerTestSupport.h"

#include "Compiler/CEncodeCheckSum.h"
#include "CoreUtils/ToolSupport/CArchiver.h"
#include "HDCompiler/CHDVobDataCache.h"

#include <QFile>

using namespace CompilerTest;

namespace {

uint32_t hdCacheBe32(const QByteArray& bytes, int at)
{
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint8_t(bytes[at + 3]);
}

class HDVobDataCacheTest : public LogFixture {
protected:
    void SetUp() override
    {
        LogFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        fillStubProject(project, 0, 2); // two title sets with a track each
        project.addTitleSet();          // and one without
        writeFile(path("HV001T01.EVO"), QByteArray(2048, 'a'));
        writeFile(path("HV001T02.EVO"), QByteArray(1000, 'b'));
        writeFile(path("HV001T04.EVO"), QByteArray(7, 'x')); // after a missing part: not counted
        writeFile(path("HV001M01.EVO"), QByteArray(77, 'm')); // the menu EVO does not count
        writeFile(path("HV002T01.EVO"), QByteArray(500, 'c'));
        first.AppendVobu(0, uint64_t(0), 1, 1, 1);
        first.AppendVobu(40, uint64_t(13513500), 1, 2, 1);
        first.SetEndSCR(27027000);
        first.SetTotalBlocks(80);
        second.AppendVobu(0, uint64_t(0), 1, 1, 1);
        second.SetEndSCR(54000000);
        second.SetTotalBlocks(12);
    }

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QString cacheFile() const { return path("VOB_DATA.LAY"); }
    DVDOID trackOf(uint32_t titleSet) const
    {
        return project.videoTitleSetTrackID(project.videoTitleSetAtIndex(titleSet), 0);
    }

    QByteArray writeTwo()
    {
        CHDVobDataCache cache(&project, dir.path(), false);
        EXPECT_EQ(cache.SetVOBTableAndChecksum(0, first), 0u);
        EXPECT_EQ(cache.SetVOBTableAndChecksum(1, second), 0u);
        EXPECT_EQ(cache.Write(), 0u);
        QFile file(cacheFile());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    static void expectSameTable(const CHDVobuTable& a, const CHDVobuTable& b)
    {
        ASSERT_EQ(a.GetNumVobus(), b.GetNumVobus());
        EXPECT_EQ(a.GetEndSCR(), b.GetEndSCR());
        EXPECT_EQ(a.GetTotalBlocks(), b.GetTotalBlocks());
        for (uint32_t i = 0; i < a.GetNumVobus(); ++i) {
            EXPECT_EQ(a.GetVobuStartBlock(i), b.GetVobuStartBlock(i));
            EXPECT_EQ(a.GetVobuStartSCR(i), b.GetVobuStartSCR(i));
            EXPECT_EQ(a.GetVobuCellID(i), b.GetVobuCellID(i));
        }
    }

    QTemporaryDir dir;
    DVDCompileProjectInMemory project;
    CHDVobuTable first{kTimeCode2997};
    CHDVobuTable second{kTimeCode25};
};

} // namespace

TEST_F(HDVobDataCacheTest, TwoTitleSetsWrittenAndReadBack)
{
    const QByteArray bytes = writeTwo();
    ASSERT_EQ(bytes.size(), 24 + 102 + 84);
    EXPECT_EQ(bytes.left(4), QByteArray::fromHex("00002010"));
    EXPECT_EQ(bytes.mid(4, 8), QByteArray::fromHex("3D44496B6E756843"));
    EXPECT_EQ(bytes.mid(12, 4), QByteArray("TSCV"));
    EXPECT_EQ(hdCacheBe32(bytes, 20), 2u);
    EXPECT_EQ(bytes.mid(24 + 8, 4), QByteArray("SCBV"));
    const uint64_t checksum = project.getTrackContentCheckSum(trackOf(0));
    ASSERT_NE(checksum, 0u);
    EXPECT_EQ(uint64_t(hdCacheBe32(bytes, 24 + 16)) << 32 | hdCacheBe32(bytes, 24 + 20), checksum);
    EXPECT_EQ(bytes.mid(24 + 24, 8), QByteArray::fromHex("0000000000000BE8")); // 2048 + 1000: parts 1 and 2
    EXPECT_EQ(bytes.mid(24 + 32 + 8, 4), QByteArray("TBOV"));
    EXPECT_FALSE(QFile::exists(cacheFile() + ".tmp"));

    CHDVobDataCache cache(&project, dir.path(), true);
    ASSERT_EQ(cache.GetNumEntries(), 2u);
    EXPECT_EQ(cache.GetEntry(0)->mCheckSum, checksum);
    EXPECT_EQ(cache.GetEntry(1)->mVobSize, 500u);
    CHDVobuTable table;
    ASSERT_EQ(cache.GetVOBTable(0, table, true), 0u);
    expectSameTable(table, first);
    ASSERT_EQ(cache.GetVOBTable(1, table, true), 0u);
    expectSameTable(table, second);
    EXPECT_TRUE(log->lines().empty());
}

TEST_F(HDVobDataCacheTest, OnlyTheChangedTitleSetIsStale)
{
    writeTwo();
    {
        CHDVobDataCache cache(&project, dir.path(), true);
        EXPECT_TRUE(cache.IsVOBUpToDate(0));
        EXPECT_TRUE(cache.IsVOBUpToDate(1));
        EXPECT_FALSE(cache.IsVOBUpToDate(2)); // no track: never up to date
    }
    // A shortened first part of title set 1.
    writeFile(path("HV001T01.EVO"), QByteArray(2000, 'a'));
    {
        CHDVobDataCache cache(&project, dir.path(), true);
        EXPECT_FALSE(cache.IsVOBUpToDate(0));
        EXPECT_TRUE(cache.IsVOBUpToDate(1));
        CHDVobuTable table;
        EXPECT_EQ(cache.GetVOBTable(0, table, true), CHDVobDataCache::kNoEntry);
        EXPECT_EQ(cache.GetVOBTable(0, table, false), 0u);
    }
    writeFile(path("HV001T01.EVO"), QByteArray(2048, 'a'));
    // The second track's content changed.
    project.object(trackOf(1))->duration += 900900;
    CHDVobDataCache cache(&project, dir.path(), true);
    EXPECT_TRUE(cache.IsVOBUpToDate(0));
    EXPECT_FALSE(cache.IsVOBUpToDate(1));
    EXPECT_EQ(cache.SetVOBTableAndChecksum(3, second), CHDVobDataCache::kNoEntry);
}

TEST_F(HDVobDataCacheTest, ADamagedRecordKeepsTheRecordsBeforeIt)
{
    // Three records; the second one's tag damaged.
    {
        CHDVobDataCache cache(&project, dir.path(), false);
        for (uint8_t v = 0; v < 3; ++v)
            ASSERT_EQ(cache.SetVOBTableAndChecksum(v, v == 1 ? second : first), 0u);
        ASSERT_EQ(cache.Write(), 0u);
    }
    QFile file(cacheFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    bytes.replace(24 + 102 + 8, 4, "SCBX");
    writeFile(cacheFile(), bytes);

    CHDVobCheckSumTable table;
    CArchiver archiver(QFile::encodeName(cacheFile()).constData());
    ASSERT_EQ(archiver.OpenRead(), 0);
    EXPECT_EQ(archiver.FileVersion(), CHDVobDataCache::kFileVersion);
    EXPECT_EQ(table.Load(archiver), 0xC10C0007u);
    ASSERT_EQ(table.Count(), 1u);
    expectSameTable(table.At(0)->mVobuTable, first);

    // Through the cache: title set 1 is kept, the others are multiplexed again; the fact is logged.
    log->clear();
    CHDVobDataCache cache(&project, dir.path(), true);
    EXPECT_EQ(cache.GetNumEntries(), 1u);
    EXPECT_TRUE(cache.IsVOBUpToDate(0));
    EXPECT_FALSE(cache.IsVOBUpToDate(1));
    ASSERT_EQ(log->lines().size(), 1u);
    EXPECT_TRUE(log->texts().front().contains(QStringLiteral("damaged after record 1"))) << buildLog().toStdString();

    // Another version, or a wrong marker: an empty table, logged.
    for (const QByteArray& foreign : {QByteArray::fromHex("00001001") + bytes.mid(4),
                                      bytes.left(4) + QByteArray(1, 'X') + bytes.mid(5)}) {
        writeFile(cacheFile(), foreign);
        log->clear();
        CHDVobDataCache other(&project, dir.path(), true);
        EXPECT_EQ(other.GetNumEntries(), 0u);
        ASSERT_EQ(log->lines().size(), 1u);
        EXPECT_TRUE(log->texts().front().contains(QStringLiteral("every title set is multiplexed again")))
            << buildLog().toStdString();
    }
}

TEST_F(HDVobDataCacheTest, AnEmptyTableIsAChunkOfItsCount)
{
    CHDVobDataCache cache(&project, dir.path(), false);
    ASSERT_EQ(cache.Write(), 0u);
    QFile file(cacheFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_EQ(bytes.size(), 24);
    EXPECT_EQ(bytes.mid(12, 4), QByteArray("TSCV"));
    EXPECT_EQ(hdCacheBe32(bytes, 16), 4u);
    EXPECT_EQ(hdCacheBe32(bytes, 20), 0u);
    // Records beyond the title sets drop off.
    writeTwo();
    CHDVobDataCache two(&project, dir.path(), true);
    two.SetNumVobs(1);
    EXPECT_EQ(two.GetNumEntries(), 1u);
}

TEST(HDEncodeCheckSumTable, FindsTheFirstRecordAndRemovesByIndex)
{
    CHDEncodeCheckSumTable table;
    EXPECT_EQ(uint32_t(table.FindEncodedFileName(QStringLiteral("/r/A.M2V"))), 0xFFFFFFFFu);
    for (const char* name : {"/r/A.M2V", "/r/B.M2V", "/r/A.M2V"}) {
        auto record = std::make_unique<CHDEncodeCheckSum>();
        record->SetEncodedFileName(QString::fromLatin1(name));
        record->SetEncodedPrmFileName(QString::fromLatin1(name) + QStringLiteral(".par"));
        table.Add(std::move(record));
    }
    EXPECT_EQ(table.FindEncodedFileName(QStringLiteral("/r/A.M2V")), 0);
    EXPECT_EQ(table.FindEncodedPrmFileName(QStringLiteral("/r/B.M2V.par")), 1);
    EXPECT_TRUE(table.Get(0)->IsEqual(*table.Get(2)));
    EXPECT_FALSE(table.Get(0)->IsEqual(*table.Get(1)));
    EXPECT_EQ(table.RemoveAt(3), 0xC10C0006u);
    EXPECT_EQ(table.RemoveAt(0), 0u);
    EXPECT_EQ(table.GetCount(), 2u);
    EXPECT_EQ(table.FindEncodedFileName(QStringLiteral("/r/A.M2V")), 1);
}
