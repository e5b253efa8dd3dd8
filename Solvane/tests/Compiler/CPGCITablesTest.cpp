#include "Compiler/CPGCITables.h"
#include "CoreUtils/ToolSupport/CStdFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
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

// A title set's IFO around our VTS_PGCIT and VTSM_PGCI_UT, read back by libdvdread: every language
// unit, category byte and command as we wrote them.
TEST(PGCITables, AnIndependentReaderSeesTheSameTables)
{
#ifndef SOLVANE_NAV_CMD_READ_CHECK
    GTEST_SKIP() << "libdvdread is not installed";
#else
    CVtsPgcit titles;
    ASSERT_TRUE(titles.SetNumPGCs(2, 0, 0));
    titles.SearchPointer(1)[0] = 0x82; // the second title's entry PGC
    titles.GetPGCI(0)->InstallVtsChapterRouterCmds(1, 0, 0, 0xC080);
    titles.GetPGCI(1)->InstallVtsChapterRouterCmds(1, 0, 0, 0xC100);
    CVtsmPgciUT menus;
    menus.SetNumLUs(2);
    menus.SetLUCode(1, 'f', 'r');
    const uint16_t t[2] = {0, 100}, c[2] = {0, 100};
    for (uint16_t u = 0; u < 2; ++u) {
        ASSERT_TRUE(menus.SetNumPGCs(u, 3, 0, 0));
        menus.GetPGCI(u, 0)->InstallKeyRouter(1, t, c);
        menus.GetPGCI(u, 0)->InstallVTSMRootKeyCmds(1, 0, 0);
        menus.GetPGCI(u, 0)->InstallInlineVTSMKeyJump(0, 0, 2, 0, 0);
        menus.GetPGCI(u, 1)->InstallFirstMenuRouter(0, 1, std::vector<uint32_t>{2}.data(), 1, 1, 100);
        menus.GetPGCI(u, 2)->InstallMenuPreCmd(2, uint32_t(u), 0, 0, 0x20, 0, 0, 0);
    }
    titles.PreCompile();
    menus.PreCompile();

    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("VIDEO_TS"));
    {
        CStdFile file(QFile::encodeName(dir.filePath("VIDEO_TS/VTS_01_0.IFO")).constData(), CStdFile::kModeCreateTruncate);
        const uint32_t titleSectors = titles.Size() / 2048, menuSectors = menus.Size() / 2048;
        uint8_t mat[2048] = {};
        std::memcpy(mat, "DVDVIDEO-VTS", 12);
        IfoBytes::Put32(mat + 0x0C, titleSectors + menuSectors + 1); // last sector of the title set
        IfoBytes::Put32(mat + 0x1C, titleSectors + menuSectors);     // last sector of the VTSI
        IfoBytes::Put16(mat + 0x20, 0x0011);
        IfoBytes::Put32(mat + 0x80, 0x07FF);
        IfoBytes::Put32(mat + 0xCC, 1);
        IfoBytes::Put32(mat + 0xD0, 1 + titleSectors);
        ASSERT_EQ(CDVDClass::WriteBytes(file, mat, sizeof(mat)), 0u);
        ASSERT_EQ(titles.WriteTo(file), 0u);
        ASSERT_EQ(menus.WriteTo(file), 0u);
    }

    QProcess reader;
    reader.start(QStringLiteral(SOLVANE_NAV_CMD_READ_CHECK), {"--vts", dir.path()});
    ASSERT_TRUE(reader.waitForFinished(30000));
    ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardOutput().toStdString();
    const QString out = QString::fromUtf8(reader.readAllStandardOutput());

    QStringList expected;
    const auto commands = [&](CPGCI& p) {
        for (const auto& [name, cmds, n] : {std::tuple{"pre", p.mCmdt.mPre, p.mCmdt.NumPre()},
                                            {"post", p.mCmdt.mPost, p.mCmdt.NumPost()},
                                            {"cell", p.mCmdt.mCell, p.mCmdt.NumCell()}})
            for (uint16_t i = 0; i < n; ++i) {
                QString line = name;
                for (uint8_t b : cmds[i])
                    line += QString::asprintf(" %02x", b);
                expected << line;
            }
    };
    for (uint16_t u = 0; u < 2; ++u) {
        expected << QString("unit %1 80").arg(u == 0 ? "en" : "fr");
        for (uint16_t i = 0; i < 3; ++i) {
            expected << QString::asprintf("category %02x", menus.GetLU(u)->SearchPointer(i)[0]);
            expected << QString("pgc vtsm 1 %1 %2").arg(u + 1).arg(i + 1);
            commands(*menus.GetPGCI(u, i));
        }
    }
    for (uint16_t i = 0; i < 2; ++i) {
        expected << QString::asprintf("category %02x", titles.SearchPointer(i)[0]);
        expected << QString("pgc vts 1 0 %1").arg(i + 1);
        commands(*titles.GetPGCI(i));
    }
    EXPECT_EQ(expected[1].toStdString(), "category 83");
    const QString ours = out.mid(out.indexOf(QLatin1String("unit ")));
    EXPECT_EQ(ours.split('\n', Qt::SkipEmptyParts).join('\n').toStdString(), expected.join('\n').toStdString());
#endif
}
