#include "Compiler/CPGCITables.h"
#include "CoreUtils/ToolSupport/CStdFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint8_t> bytesOf(CDVDClass& table, const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    {
        CStdFile file(name.constData(), CStdFile::kModeCreateTruncate);
        table.PreCompile();
        EXPECT_EQ(table.WriteTo(file), 0u);
    }
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray all = file.readAll();
    EXPECT_EQ(uint32_t(all.size()), table.Size());
    return {all.begin(), all.end()};
}

uint16_t at16(const std::vector<uint8_t>& b, size_t i) { return uint16_t(b[i] << 8 | b[i + 1]); }
uint32_t at32(const std::vector<uint8_t>& b, size_t i) { return uint32_t(at16(b, i)) << 16 | at16(b, i + 2); }

} // namespace

TEST(PGCITables, MenuUnitTableLayout)
{
    QTemporaryDir dir;
    CVtsmPgciUT table;
    EXPECT_EQ(table.Size(), 0u) << "a table without units is left out";
    table.SetNumLUs(2);
    const uint8_t fresh[4] = {0x65, 0x6E, 0x00, 0x80};
    EXPECT_TRUE(std::equal(fresh, fresh + 4, table.SearchPointer(1)));
    EXPECT_TRUE(table.SetLUCode(1, 'f', 'r'));
    for (uint16_t u = 0; u < 2; ++u)
        ASSERT_TRUE(table.SetNumPGCs(u, 3, 0, 0x0102));
    table.GetPGCI(1, 2)->InstallResumePGC(1);

    const std::vector<uint8_t> b = bytesOf(table, dir.filePath("ut"));
    ASSERT_EQ(b.size(), 2048u);
    EXPECT_EQ(at16(b, 0), 2);
    EXPECT_EQ(at32(b, 8 + 4), 24u) << "unit 0 after the header and two unit pointers";
    EXPECT_EQ(b[16], 'f');
    const uint32_t unit0 = 24, unit1 = at32(b, 16 + 4);
    const uint32_t pgcSize = 236;
    EXPECT_EQ(unit1, unit0 + 8 + 3 * 8 + 3 * pgcSize);
    for (const uint32_t u : {unit0, unit1}) {
        EXPECT_EQ(at16(b, u), 3);
        EXPECT_EQ(b[u + 8], 0x83) << "the root menu is the entry PGC";
        EXPECT_EQ(b[u + 16], 0x00);
        EXPECT_EQ(at16(b, u + 8 + 2), 0x0102);
        EXPECT_EQ(at32(b, u + 8 + 4), 32u);
        EXPECT_EQ(at32(b, u + 16 + 4), 32u + pgcSize);
    }
    const uint32_t end = at32(b, 4);
    EXPECT_EQ(end, unit1 + 8 + 24 + 2 * pgcSize + (pgcSize + 8 + 16) - 1);
    EXPECT_EQ(at32(b, unit1 + 4), 8 + 24 + 2 * pgcSize + (pgcSize + 8 + 16) - 1);

    // Read back: the same bytes come out again.
    CVtsmPgciUT again;
    {
        CStdFile file(QFile::encodeName(dir.filePath("ut")).constData(), CStdFile::kModeRead);
        ASSERT_EQ(again.ReadFrom(file), 0u);
    }
    EXPECT_EQ(again.GetPGCI(1, 2)->mCmdt.NumPre(), 2);
    EXPECT_EQ(bytesOf(again, dir.filePath("ut2")), b);

    // Out of range: refused, nothing written.
    EXPECT_FALSE(table.SetNumPGCs(2, 1, 0, 0));
    EXPECT_FALSE(table.SetNumPGCs(0, 2, 2, 0));
    EXPECT_EQ(table.GetPGCI(0, 3), nullptr);
    EXPECT_EQ(table.GetPGCI(5, 0), nullptr);
    EXPECT_FALSE(table.SetLUCode(2, 'd', 'e'));
}

TEST(PGCITables, TitleSetTableAndSectors)
{
    QTemporaryDir dir;
    CVtsPgcit empty;
    std::vector<uint8_t> b = bytesOf(empty, dir.filePath("empty"));
    ASSERT_EQ(b.size(), 2048u);
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 8), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 7}));

    CVtsPgcit titles;
    ASSERT_TRUE(titles.SetNumPGCs(2, 0, 0));
    b = bytesOf(titles, dir.filePath("titles"));
    EXPECT_EQ(b[8], 0x81);
    EXPECT_EQ(b[16], 0x01);

    // A menu table just over one sector takes two; its end address is its content size - 1.
    CVmgmPgciUT big;
    big.SetNumLUs(1);
    ASSERT_TRUE(big.SetNumPGCs(0, 8, 0, 0));
    CPGCI* pgc = big.GetPGCI(0, 0);
    pgc->SetNumPrograms(1);
    pgc->InstallVMGMT16Router(1, 3, 5, 100, 100); // 38 commands
    const uint32_t content = 8 + 8 + 8 + 8 * 8 + 8 * 236 + 2 + 8 + 38 * 8;
    b = bytesOf(big, dir.filePath("big"));
    EXPECT_EQ(content, 2290u);
    EXPECT_EQ(b.size(), 4096u);
    EXPECT_EQ(at32(b, 4), content - 1);
    EXPECT_EQ(b[16 + 8], 0x82) << "the title menu is the VMGM entry PGC";
}
