#include "HDCompiler/CHDPGCITables.h"

#include "HDTestFiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace HDTest;

namespace {

// Reads the table back from the file's start into a fresh object.
template <class Table>
uint32_t ReadTable(const QString& path, Table& table)
{
    const QByteArray name = QFile::encodeName(path);
    CStdFile file(name.constData(), CStdFile::kModeRead);
    return table.ReadFrom(file);
}

// The independent reader accepts the PGC at the offset.
void ExpectReaderAccepts(const QString& path, uint64_t offset)
{
    const ReaderResult r = ReadBack(SOLVANE_HD_IFO_READ_CHECK, "pgc", path, offset);
    EXPECT_EQ(r.exitCode, 0) << "PGC at " << offset << ": " << r.lines.join(QLatin1Char('\n')).toStdString();
}

} // namespace

TEST(HDPGCTables, ChapterSearch)
{
    CHDPTTSrpt ptt;
    ASSERT_EQ(ptt.SetTTuSRPs(1), 0u);
    ASSERT_EQ(ptt.SetPttSRPs(0, 0, 12), 0u);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ptt"));
    ASSERT_EQ(WriteTables(path, {&ptt}), 0u);
    const std::vector<uint8_t> b = FileBytes(path);
    ASSERT_EQ(b.size(), 2048u);
    EXPECT_EQ(ptt.Size(), 2048u);
    EXPECT_EQ(At16(b, 0), 1);
    EXPECT_EQ(At32(b, 4), 59u);
    EXPECT_EQ(At32(b, 8), 12u);
    for (uint16_t k = 0; k < 12; ++k) {
        EXPECT_EQ(At16(b, 12 + 4 * k), 1) << k;
        EXPECT_EQ(At16(b, 14 + 4 * k), k + 1) << k;
    }
    EXPECT_EQ(b[60], 0);

    CHDPTTSrpt back;
    ASSERT_EQ(ReadTable(path, back), 0u);
    ASSERT_EQ(back.GetNumTTUs(), 1);
    EXPECT_EQ(back.GetNumPtts(0), 12);
    EXPECT_EQ(back.GetPgcn(0, 11), 1);
    EXPECT_EQ(back.GetPgn(0, 11), 12);
}

TEST(HDPGCTables, TitlePGCs)
{
    CHDVtsPgcit titles;
    EXPECT_EQ(titles.SetNumPGCs(2, 2, 0), CHDPGCI::kBadArgument);
    ASSERT_EQ(titles.SetNumPGCs(3, 1, 0x00FF), 0u);
    ASSERT_EQ(titles.SetTitleNumber(2, 256, true), 0u);
    EXPECT_EQ(titles.SetTitleNumber(3, 1, true), CHDPGCI::kBadArgument);
    EXPECT_EQ(titles.SetTitleNumber(0, 512, false), CHDPGCI::kBadArgument);
    ASSERT_EQ(titles.GetPGCI(0)->InstallVtsChapterRouterCmds(12, 0, 0, 0xC080), 0u);
    EXPECT_EQ(titles.GetPGCI(3), nullptr);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pgcit"));
    ASSERT_EQ(WriteTables(path, {&titles}), 0u);
    const std::vector<uint8_t> b = FileBytes(path);
    ASSERT_EQ(b.size(), 2048u);
    EXPECT_EQ(At16(b, 0), 3);
    const uint32_t first = 8 + 3 * 12;
    const uint32_t size0 = 304 + 10 + 23 * 8;
    EXPECT_EQ(At32(b, 4), first + size0 + 304 + 304 - 1);
    struct Row {
        uint8_t category, title;
        uint32_t offset;
    } rows[] = {{0x02, 1, first}, {0x82, 1, first + size0}, {0x83, 0, first + size0 + 304}};
    for (int i = 0; i < 3; ++i) {
        const size_t srp = 8 + 12 * size_t(i);
        EXPECT_EQ(b[srp], rows[i].category) << i;
        EXPECT_EQ(b[srp + 1], rows[i].title) << i;
        EXPECT_EQ(At16(b, srp + 2), 0x00FF) << i;
        EXPECT_EQ(At32(b, srp + 4), 0u) << i;
        EXPECT_EQ(At32(b, srp + 8), rows[i].offset) << i;
        ExpectReaderAccepts(path, rows[i].offset);
    }

    CHDVtsPgcit back;
    ASSERT_EQ(ReadTable(path, back), 0u);
    ASSERT_EQ(back.GetNumPGCs(), 3);
    EXPECT_EQ(back.GetPGCI(0)->mCmdt.NumPre(), 23);
    EXPECT_EQ(back.SearchPointer(2)[0], 0x83);
    QTemporaryDir again;
    const QString copy = again.filePath(QStringLiteral("pgcit"));
    ASSERT_EQ(WriteTables(copy, {&back}), 0u);
    EXPECT_EQ(FileBytes(copy), b);
}

TEST(HDPGCTables, MenuLanguageUnits)
{
    CHDVtsmPgciUT menus;
    EXPECT_EQ(menus.Size(), 0u); // no language unit: nothing to write
    menus.SetNumLUs(2);
    ASSERT_TRUE(menus.SetLUCode(1, 'f', 'r'));
    ASSERT_TRUE(menus.SetNumPGCs(0, 1, 0, 0));
    ASSERT_TRUE(menus.SetNumPGCs(1, 2, 1, 0x0003));
    EXPECT_FALSE(menus.SetNumPGCs(1, 2, 2, 0));
    EXPECT_EQ(menus.GetNumPGCs(1), 2);
    EXPECT_EQ(menus.GetNumPGCs(7), 0);
    EXPECT_EQ(menus.GetPGCI(7, 0), nullptr);
    ASSERT_EQ(menus.GetPGCI(1, 1)->InstallMenuPreCmd(0, 4, 0, 0, 0xA3, 0, 2, 0), 0u);
    EXPECT_EQ(menus.SetNumAudioTracks(1, 2), 0u);
    EXPECT_EQ(menus.GetPGCI(1, 0)->GetNumAudioTracks(), 2);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pgciut"));
    ASSERT_EQ(WriteTables(path, {&menus}), 0u);
    const std::vector<uint8_t> b = FileBytes(path);
    ASSERT_EQ(b.size(), 2048u);
    // The units are not padded: the second follows the first's 8 + 12 + 304 bytes.
    const uint32_t unit0 = 8 + 2 * 8, unit1 = unit0 + 8 + 12 + 304;
    EXPECT_EQ(At16(b, 0), 2);
    EXPECT_EQ(b[8], 'e');
    EXPECT_EQ(b[9], 'n');
    EXPECT_EQ(b[11], 0x80);
    EXPECT_EQ(At32(b, 12), unit0);
    EXPECT_EQ(b[16], 'f');
    EXPECT_EQ(b[17], 'r');
    EXPECT_EQ(At32(b, 20), unit1);
    const uint32_t menuSize = 304 + 10 + 16 * 8;
    EXPECT_EQ(At32(b, 4), unit1 + 8 + 24 + 304 + menuSize - 1);
    // The root menu is the entry, type 3; the other PGC has neither.
    EXPECT_EQ(b[unit0 + 8], 0x82);
    EXPECT_EQ(b[unit0 + 9], 0x30);
    EXPECT_EQ(b[unit1 + 8], 0x02);
    EXPECT_EQ(b[unit1 + 9], 0x00);
    EXPECT_EQ(At16(b, unit1 + 10), 0x0003);
    EXPECT_EQ(b[unit1 + 20], 0x82);
    EXPECT_EQ(b[unit1 + 21], 0x30);
    EXPECT_EQ(At32(b, unit1 + 16), 8u + 24);
    EXPECT_EQ(At32(b, unit1 + 28), 8u + 24 + 304);
    ExpectReaderAccepts(path, unit0 + 20);
    ExpectReaderAccepts(path, unit1 + 32);
    ExpectReaderAccepts(path, unit1 + 32 + 304);

    CHDVtsmPgciUT back;
    ASSERT_EQ(ReadTable(path, back), 0u);
    ASSERT_EQ(back.GetNumLUs(), 2);
    EXPECT_EQ(back.GetNumPGCs(1), 2);
    EXPECT_EQ(back.GetPGCI(1, 1)->mCmdt.NumPre(), 16);
    QTemporaryDir again;
    const QString copy = again.filePath(QStringLiteral("pgciut"));
    ASSERT_EQ(WriteTables(copy, {&back}), 0u);
    EXPECT_EQ(FileBytes(copy), b);
}
