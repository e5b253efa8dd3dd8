// The VOB data cache: the file's bytes, reading it back, which title sets count as unchanged, and
// files from outside (another version, a damaged chunk, cut short) ignored as a whole and logged.
#include "CompilerTestSupport.h"

#include "Compiler/CVobDataCache.h"

#include <QFile>

using namespace CompilerTest;

namespace {

class VobDataCacheTest : public LogFixture {
protected:
    void SetUp() override
    {
        LogFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        fillStubProject(project, 0, 2); // two title sets with a track each
        project.addTitleSet();          // and one without
        writeFile(vob("VTS_01_1.VOB"), QByteArray(2048, 'a'));
        writeFile(vob("VTS_01_2.VOB"), QByteArray(1000, 'b'));
        writeFile(vob("VTS_01_0.VOB"), QByteArray(77, 'm')); // the menu VOB does not count
        writeFile(vob("VTS_02_1.VOB"), QByteArray(500, 'c'));
        first.AppendVobu(0, 0, 1, 1, 1);
        first.AppendVobu(40, 13513500, 1, 2, 1);
        first.SetEndSCR(27027000);
        first.SetTotalBlocks(80);
        second.AppendVobu(0, 0, 1, 1, 1);
        second.SetEndSCR(54000000);
        second.SetTotalBlocks(12);
    }

    QString vob(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QString cacheFile() const { return vob("VOB_DATA.LAY"); }

    // A cache of both title sets, written to the folder; the file's bytes.
    QByteArray writeTwo()
    {
        CVobDataCache cache(&project, dir.path(), false);
        EXPECT_EQ(cache.SetVOBTableAndChecksum(0, first, 0x1111), 0u);
        EXPECT_EQ(cache.SetVOBTableAndChecksum(1, second, 0x2222), 0u);
        EXPECT_EQ(cache.Write(), 0u);
        QFile file(cacheFile());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    static void expectSameTable(const CVobuTable& a, const CVobuTable& b)
    {
        ASSERT_EQ(a.GetNumVobus(), b.GetNumVobus());
        EXPECT_EQ(a.GetEndSCR(), b.GetEndSCR());
        EXPECT_EQ(a.GetTotalBlocks(), b.GetTotalBlocks());
        EXPECT_EQ(a.GetTimeCodeFormat(), b.GetTimeCodeFormat());
        for (uint32_t i = 0; i < a.GetNumVobus(); ++i) {
            EXPECT_EQ(a.GetVobuStartBlock(i), b.GetVobuStartBlock(i));
            EXPECT_EQ(a.GetVobuStartSCR(i), b.GetVobuStartSCR(i));
            EXPECT_EQ(a.GetVobuCellID(i), b.GetVobuCellID(i));
        }
    }

    QTemporaryDir dir;
    DVDCompileProjectInMemory project;
    CVobuTable first{kTimeCode2997};
    CVobuTable second{kTimeCode25};
};

uint32_t Be32(const QByteArray& bytes, int at)
{
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint8_t(bytes[at + 3]);
}

} // namespace

TEST_F(VobDataCacheTest, TwoTitleSetsWrittenAndReadBack)
{
    const QByteArray bytes = writeTwo();
    // Version, the table chunk 'TSCV' with its count, then 'SCBV' entries around 'TBOV' tables of
    // 18-byte VOBU entries: 24 + (32 + 16 + 2 + 2 × 18 + 16) + (32 + 16 + 2 + 18 + 16).
    ASSERT_EQ(bytes.size(), 24 + 102 + 84);
    EXPECT_EQ(bytes.left(4), QByteArray::fromHex("00001001"));
    EXPECT_EQ(bytes.mid(4, 8), QByteArray::fromHex("3D44496B6E756843"));
    EXPECT_EQ(bytes.mid(12, 4), QByteArray("TSCV"));
    EXPECT_EQ(Be32(bytes, 16), uint32_t(bytes.size() - 20));
    EXPECT_EQ(Be32(bytes, 20), 2u);
    EXPECT_EQ(bytes.mid(24 + 8, 4), QByteArray("SCBV"));
    EXPECT_EQ(Be32(bytes, 24 + 12), 102u - 16);
    EXPECT_EQ(bytes.mid(24 + 16, 8), QByteArray::fromHex("0000000000001111"));
    EXPECT_EQ(bytes.mid(24 + 24, 8), QByteArray::fromHex("0000000000000BE8")); // 2048 + 1000
    EXPECT_EQ(bytes.mid(24 + 32 + 8, 4), QByteArray("TBOV"));
    EXPECT_EQ(bytes.mid(24 + 102 + 8, 4), QByteArray("SCBV"));
    EXPECT_FALSE(QFile::exists(cacheFile() + ".tmp"));

    CVobDataCache cache(&project, dir.path(), true);
    ASSERT_EQ(cache.GetNumEntries(), 2u);
    EXPECT_EQ(cache.GetEntry(0)->mCheckSum, 0x1111u);
    EXPECT_EQ(cache.GetEntry(0)->mVobSize, 3048u);
    EXPECT_EQ(cache.GetEntry(1)->mVobSize, 500u);
    CVobuTable table(kTimeCode2997);
    ASSERT_EQ(cache.GetVOBTable(0, table, true, 0x1111), 0u);
    expectSameTable(table, first);
    ASSERT_EQ(cache.GetVOBTable(1, table, true, 0x2222), 0u);
    expectSameTable(table, second);
    EXPECT_TRUE(log->lines().empty());
}

TEST_F(VobDataCacheTest, OnlyTheChangedTitleSetIsStale)
{
    writeTwo();
    CVobDataCache cache(&project, dir.path(), true);
    EXPECT_TRUE(cache.IsVOBUpToDate(0, 0x1111));
    EXPECT_TRUE(cache.IsVOBUpToDate(1, 0x2222));

    // The first track's content changed.
    EXPECT_FALSE(cache.IsVOBUpToDate(0, 0x1112));
    EXPECT_TRUE(cache.IsVOBUpToDate(1, 0x2222));
    CVobuTable table(kTimeCode2997);
    EXPECT_EQ(cache.GetVOBTable(0, table, true, 0x1112), CVobDataCache::kNoEntry);
    EXPECT_EQ(cache.GetVOBTable(0, table, false, 0x1112), 0u);

    // The second part of title set 1's title VOB deleted by hand.
    ASSERT_TRUE(QFile::remove(vob("VTS_01_2.VOB")));
    EXPECT_EQ(cache.GetVobFileSize(0), 2048u);
    EXPECT_FALSE(cache.IsVOBUpToDate(0, 0x1111));
    EXPECT_TRUE(cache.IsVOBUpToDate(1, 0x2222));

    // A title set without a track is never up to date and keeps checksum 0; no entry, no answer.
    ASSERT_EQ(cache.SetVOBTableAndChecksum(2, second, 0x3333), 0u);
    EXPECT_EQ(cache.GetEntry(2)->mCheckSum, 0u);
    EXPECT_FALSE(cache.IsVOBUpToDate(2, 0));
    EXPECT_FALSE(cache.IsVOBUpToDate(3, 0));
    EXPECT_EQ(cache.SetVOBTableAndChecksum(4, second, 1), CVobDataCache::kNoEntry);

    cache.SetNumVobs(1);
    ASSERT_EQ(cache.GetNumEntries(), 1u);
    EXPECT_EQ(cache.GetEntry(0)->mCheckSum, 0x1111u);
    cache.Clear();
    EXPECT_EQ(cache.GetNumEntries(), 0u);
}

TEST_F(VobDataCacheTest, AFileFromOutsideIsUsedWholeOrNotAtAll)
{
    const QByteArray good = writeTwo();
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    std::vector<Case> cases = {
        {"version 0x1000", QByteArray::fromHex("00001000") + good.mid(4)},
        {"wrong marker", good.left(4) + QByteArray(1, 'X') + good.mid(5)},
        {"wrong table tag", good.left(12) + QByteArray("TSCX") + good.mid(16)},
        // The second entry is damaged: the first is not kept either.
        {"second entry's tag", good.left(24 + 102 + 8) + QByteArray("SCBX") + good.mid(24 + 102 + 12)},
        {"a count the file cannot hold", good.left(20) + QByteArray::fromHex("7FFFFFFF") + good.mid(24)},
        // A VOBU table that claims more than its entry holds.
        {"table past its entry", good.left(24 + 32 + 12) + QByteArray::fromHex("00000040") + good.mid(24 + 32 + 16)},
    };
    for (int cut = 0; cut < good.size(); cut += 7)
        cases.push_back({"cut short", good.left(cut)});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(c.bytes.size()) + " bytes");
        writeFile(cacheFile(), c.bytes);
        log->clear();
        CVobDataCache cache(&project, dir.path(), true);
        EXPECT_EQ(cache.GetNumEntries(), 0u);
        EXPECT_FALSE(cache.IsVOBUpToDate(0, 0x1111));
        const std::vector<LogLine> lines = log->lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].text.contains(cacheFile())) << lines[0].text.toStdString();
        EXPECT_EQ(lines[0].flag, 1);
    }

    // No file at all is the normal first build: nothing to log.
    QFile::remove(cacheFile());
    log->clear();
    CVobDataCache none(&project, dir.path(), true);
    EXPECT_EQ(none.GetNumEntries(), 0u);
    EXPECT_TRUE(log->lines().empty());
}

TEST_F(VobDataCacheTest, AFailedWriteKeepsTheEarlierFile)
{
    const QByteArray good = writeTwo();
    // A folder in the way of the temporary file: the write fails and the earlier file stays whole.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("VOB_DATA.LAY.tmp")));
    CVobDataCache cache(&project, dir.path(), false);
    ASSERT_EQ(cache.SetVOBTableAndChecksum(0, second, 0x9999), 0u);
    EXPECT_NE(cache.Write(), 0u);
    QFile file(cacheFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), good);
}
