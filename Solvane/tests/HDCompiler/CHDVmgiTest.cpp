#include "HDCompiler/CHDVmgi.h"

#include "DVDStandard/DVDContentProfiles.h"
#include "HDTestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <sys/resource.h>

using namespace HDTest;

namespace {

std::vector<uint8_t> bytes(const std::vector<uint8_t>& b, size_t at, size_t n)
{
    return {b.begin() + long(at), b.begin() + long(at + n)};
}

std::vector<uint8_t> tableBytes(CHDDVDClass& table)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("table"));
    EXPECT_EQ(WriteTables(path, {&table}), 0u);
    return FileBytes(path);
}

// The independent reader's lines for the whole file, or the errors it found.
QStringList readVmgi(const QString& path)
{
    const ReaderResult r = ReadBack(SOLVANE_HD_IFO_READ_CHECK, "vmgi", path, 0);
    EXPECT_EQ(r.exitCode, 0) << r.lines.join(QLatin1Char('\n')).toStdString();
    return r.lines;
}

// A VMGI of one title set with one title of 12 chapters; no menus, parental table or text data.
void fillMinimal(CHDVmgi& vmgi)
{
    ASSERT_EQ(vmgi.SetNumVTSs(1), 0u);
    vmgi.mTTSrpt.SetNumSRPs(1);
    ASSERT_EQ(vmgi.mTTSrpt.AllocSRPs(), 0u);
    vmgi.mTTSrpt.SetSRP(0, 1, 1, 40, 12, 1, 0, false, 0, false, true);
}

} // namespace

TEST(HDVmgiTables, ParentalFieldsAndTable)
{
    struct Row {
        uint8_t level;
        bool temporary;
        uint16_t field;
    } rows[] = {{1, false, 0xFF00}, {2, false, 0xFE00}, {3, false, 0xFC00}, {4, false, 0xF800}, {5, false, 0xF000},
                {6, false, 0xE000}, {7, false, 0xC000}, {8, false, 0x8000}, {0, false, 0},      {9, false, 0},
                {0, true, 0xFF00},  {5, true, 0xFF00}};
    for (const Row& r : rows)
        EXPECT_EQ(CHDPtlMait::GetIDFld(r.level, r.temporary), r.field) << int(r.level) << r.temporary;

    CHDPtlMait none;
    ASSERT_EQ(none.SetNumVTSTitles(2), 0u);
    none.SetPTL(0, false);
    EXPECT_EQ(none.Size(), 0u);

    CHDPtlMait ptl;
    ASSERT_EQ(ptl.SetNumVTSTitles(2), 0u);
    ptl.SetPTL(3, false);
    const std::vector<uint8_t> b = tableBytes(ptl);
    ASSERT_EQ(b.size(), 2048u);
    EXPECT_EQ(bytes(b, 0, 16), (std::vector<uint8_t>{0, 1, 0, 2, 0, 0, 0, 63, 'U', 'S', 0, 0, 0, 16, 0, 0}));
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(At16(b, 16 + 6 * r + 2 * c), 0x8000 >> r) << r << c;
    EXPECT_EQ(b[64], 0);
}

TEST(HDVmgiTables, TitleSearchPointers)
{
    CHDTTSrpt empty;
    const std::vector<uint8_t> e = tableBytes(empty);
    ASSERT_EQ(e.size(), 2048u);
    EXPECT_EQ(At32(e, 4), 7u);

    CHDTTSrpt titles;
    titles.SetNumSRPs(5);
    ASSERT_EQ(titles.AllocSRPs(), 0u);
    titles.SetSRP(0, 1, 1, 30, 12, 1, 0xFF00, false, 2, false, true); // buttons
    titles.SetSRP(1, 1, 2, 30, 1, 1, 0, false, 0, false, false);      // cell jumps, no buttons
    titles.SetSRP(2, 2, 1, 300, 1, 1, 0, false, 0, true, true);       // a short title
    titles.SetSRP(3, 258, 300, 0x12345678, 300, 9, 0x8000, true, 0, false, true);
    titles.SetSRP(4, 3, 1, 500, 1, 1, 0, false, 0, false, true);       // neither
    titles.SetSRP(5, 3, 1, 500, 1, 1, 0, false, 0, false, true);       // past the count: nothing
    const std::vector<uint8_t> b = tableBytes(titles);
    ASSERT_EQ(b.size(), 2048u);
    EXPECT_EQ(bytes(b, 0, 8), (std::vector<uint8_t>{0, 5, 0, 0, 0, 0, 0, 87}));
    const std::vector<std::vector<uint8_t>> want = {
        {0x3C, 1, 0, 0, 0, 12, 0xFF, 0x00, 0, 1, 0, 1, 0, 0, 0, 30},
        {0x34, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 2, 0, 0, 0, 30},
        {0x17, 1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 1, 0, 0, 0x01, 0x2C},
        {0x55, 9, 0, 0, 0x01, 0x2C, 0x80, 0x00, 0x01, 0x02, 0x01, 0x2C, 0x12, 0x34, 0x56, 0x78},
        {0x14, 1, 0, 0, 0, 1, 0, 0, 0, 3, 0, 1, 0, 0, 0x01, 0xF4},
    };
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(bytes(b, 8 + 16 * i, 16), want[i]) << i;
    EXPECT_EQ(b[88], 0);
}

TEST(HDVmgiTables, AttributesMenusAndAddresses)
{
    CHDVtsAtrt atrt;
    atrt.SetNumVTSs(2);
    ASSERT_EQ(atrt.AllocSpace(), 0u);
    CHDVtsiMat mat;
    mat.mMat[CHDVtsiMat::kCategory + 3] = 0x05;
    mat.SetVTSNumAudioTracks(1);
    atrt.CopyFromVTS(1, &mat);
    std::vector<uint8_t> b = tableBytes(atrt);
    ASSERT_EQ(b.size(), 2048u);
    EXPECT_EQ(bytes(b, 0, 16), (std::vector<uint8_t>{0, 2, 0, 0, 0, 0, 0x07, 0x4B, 0, 0, 0, 16, 0, 0, 0x03, 0xAE}));
    // Record 1 still holds the defaults; record 2 is the title set's attribute area.
    EXPECT_EQ(bytes(b, 16, 13), (std::vector<uint8_t>{0, 0, 0x03, 0x9D, 0, 0, 0, 0, 0, 1, 0x20, 0x0C, 0x50}));
    EXPECT_EQ(bytes(b, 942, 8), (std::vector<uint8_t>{0, 0, 0x03, 0x9D, 0, 0, 0, 5}));
    EXPECT_EQ(bytes(b, 950, 918), bytes(std::vector<uint8_t>(mat.mMat, mat.mMat + 2048), 0xE8, 918));
    EXPECT_EQ(b[1868], 0);

    // The VMGM menu unit: the title menu is the entry PGC with menu type 2.
    CHDVmgmPgciUT menus;
    menus.SetNumLUs(1);
    ASSERT_TRUE(menus.SetNumPGCs(0, 2, 1, 0xFC00));
    ASSERT_EQ(menus.GetPGCI(0, 0)->InstallVMGMT16Router(1, 2, 3, 100, 100), 0u);
    menus.SetTimeCodeFormat(27000000, kTimeCode25);
    b = tableBytes(menus);
    ASSERT_EQ(b.size(), 2048u);
    const uint32_t unit = 16, pgc0 = 8 + 24, pgc0Size = 304 + 10 + 38 * 8;
    EXPECT_EQ(bytes(b, 8, 8), (std::vector<uint8_t>{'e', 'n', 0, 0x80, 0, 0, 0, 16}));
    EXPECT_EQ(At32(b, 4), unit + pgc0 + pgc0Size + 304 - 1);
    EXPECT_EQ(bytes(b, unit + 8, 12), (std::vector<uint8_t>{0x02, 0x00, 0xFC, 0x00, 0, 0, 0, 0, 0, 0, 0, pgc0}));
    EXPECT_EQ(At32(b, unit + 20 + 8), pgc0 + pgc0Size);
    EXPECT_EQ(b[unit + 20], 0x82);
    EXPECT_EQ(b[unit + 21], 0x20);
    EXPECT_EQ(b[unit + pgc0 + 6], 1); // one second of playback

    // The dummy VMGM video's one cell: end address 19, a 16-bit cell id.
    CHDVmgmCAdt cells;
    cells.SetNumVobIDs(1);
    const suint32 first[1] = {suint32::From(0)}, last[1] = {suint32::From(99)};
    ASSERT_EQ(cells.SetCellMap(first, last, nullptr, 1), 0u);
    b = tableBytes(cells);
    ASSERT_EQ(b.size(), 2048u);
    EXPECT_EQ(bytes(b, 0, 20), (std::vector<uint8_t>{0, 1, 0, 0, 0, 0, 0, 19, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 99}));
}

TEST(HDVmgi, ManagerTableAndLayout)
{
    QTemporaryDir dir;
    CHDVmgi vmgi;
    fillMinimal(vmgi);
    vmgi.mVmgiMat.SetProviderID(std::string(40, 'p'));
    ASSERT_EQ(vmgi.PreCompile(), 0u);
    ASSERT_EQ(vmgi.WriteFiles(dir.path()), 0u);
    const QString ifo = dir.filePath(QStringLiteral("HV000I01.IFO"));
    const std::vector<uint8_t> b = FileBytes(ifo);
    ASSERT_EQ(b.size(), 3u * 2048);
    EXPECT_EQ(FileBytes(dir.filePath(QStringLiteral("HV000I01.BUP"))), b);
    EXPECT_FALSE(QFile::exists(ifo + QStringLiteral(".tmp")));

    // No first-play commands: the table ends at 1157; TT_SRPT at sector 1, VTS_ATRT at 2, nothing else.
    EXPECT_EQ(std::string(b.begin(), b.begin() + 12), "HVDVD-VMG100");
    struct Field {
        uint32_t offset, value;
    } fields[] = {{0x00C, 5},  {0x01C, 2},  {0x080, 1157}, {0x084, 0}, {0x0C0, 0}, {0x0C4, 1}, {0x0C8, 0},
                  {0x0CC, 0},  {0x0D0, 2},  {0x0D4, 0},    {0x0E0, 0}, {0x0E4, 0}, {0x0D8, 0}, {0x0DC, 0}};
    for (const Field& f : fields)
        EXPECT_EQ(At32(b, f.offset), f.value) << std::hex << f.offset;
    EXPECT_EQ(bytes(b, 0x020, 12), (std::vector<uint8_t>{0, 0x10, 0, 0, 0, 0, 0, 1, 0, 1, 1, 0}));
    EXPECT_EQ(At16(b, 0x03E), 1);
    EXPECT_EQ(bytes(b, 0x040, 33), [] {
        std::vector<uint8_t> p(32, 'p');
        p.push_back(0);
        return p;
    }());
    EXPECT_EQ(bytes(b, 0x0FC, 5), (std::vector<uint8_t>{0, 1, 0x20, 0x0C, 0x50}));
    EXPECT_EQ(At16(b, 0x154), 1);
    EXPECT_EQ(b[0x47E], 0x80);
    for (size_t i = 1158; i < 2048; ++i)
        ASSERT_EQ(b[i], 0) << i;

    // The independent reader walks every table by its start sector.
    const QStringList lines = readVmgi(ifo);
    EXPECT_TRUE(lines.contains(QStringLiteral("tt.1 type 14 angles 1 chapters 12 parental 0000 vts 1 title 1 start 40")))
        << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("atrt.count 1")));

    // Our own reader reads it back.
    CHDVmgi back;
    {
        const QByteArray name = QFile::encodeName(ifo);
        CStdFile file(name.constData(), CStdFile::kModeRead);
        ASSERT_EQ(back.ReadFrom(file), 0u);
    }
    EXPECT_EQ(back.mTTSrpt.GetNumSRPs(), 1);
    EXPECT_EQ(std::memcmp(back.mVmgiMat.mMat, b.data(), CHDVmgiMat::kImageSize), 0);
    EXPECT_EQ(back.mVtsAtrt.GetNumVTSs(), 1);
}

// Absent tables take no sector: with a parental table, a menu unit, a first-play PGC, text data and
// a VMGM video, every table moves to the sector after the one before it.
TEST(HDVmgi, PresentTablesFollowOneAnother)
{
    QTemporaryDir dir;
    CHDVmgi vmgi;
    fillMinimal(vmgi);
    vmgi.mTTSrpt.SetSRP(0, 1, 1, 40, 12, 1, CHDPtlMait::GetIDFld(8, false), false, 0, false, true);
    CHDVtsiMat mat; // an HD title set: its attributes go to the VMGI
    const auto hd = DVDResolutionSpec::initWithWidth(1920, 1080, 30000.0 / 1001);
    mat.SetVTSVideoAttributes(hd.get(), false, false);
    vmgi.mVtsAtrt.CopyFromVTS(0, &mat);
    vmgi.mVmgiMat.mFirstPlayPGC.InstallFPSystemSetup();
    vmgi.mVmgmPgciUT.SetNumLUs(1);
    ASSERT_TRUE(vmgi.mVmgmPgciUT.SetNumPGCs(0, 1, 0, 0));
    ASSERT_EQ(vmgi.mPtlMait.SetNumVTSTitles(1), 0u);
    vmgi.mPtlMait.SetPTL(8, false);
    ASSERT_EQ(vmgi.mTxtDtMg.SetNumLUs(1), 0u);
    vmgi.mTxtDtMg.SetLUCode(0, 'e', 'n');
    vmgi.mTxtDtMg.SetCharSet(0, 1);
    ASSERT_EQ(vmgi.mTxtDtMg.LanguageUnit(0)->DiscUnit().AddTextUnit(1, 0x30, "Disc"), 0u);
    vmgi.mVmgmCAdt.SetNumVobIDs(1);
    const suint32 first[1] = {suint32::From(0)}, last[1] = {suint32::From(9)};
    ASSERT_EQ(vmgi.mVmgmCAdt.SetCellMap(first, last, nullptr, 1), 0u);
    vmgi.mVmgmVobuAdmap.SetVobuMap(first, 1);
    vmgi.SetVOBBlockLength(10);
    ASSERT_EQ(vmgi.PreCompile(), 0u);
    ASSERT_EQ(vmgi.WriteFiles(dir.path()), 0u);
    const std::vector<uint8_t> b = FileBytes(dir.filePath(QStringLiteral("HV000I01.IFO")));
    ASSERT_EQ(b.size(), 8u * 2048);
    struct Field {
        uint32_t offset, value;
    } fields[] = {{0x084, 1158}, {0x0C4, 1}, {0x0C8, 2}, {0x0CC, 3}, {0x0D0, 4}, {0x0D4, 5},
                  {0x0E0, 6},    {0x0E4, 7}, {0x01C, 7}, {0x0C0, 8}, {0x00C, 10 + 16 - 1}};
    for (const Field& f : fields)
        EXPECT_EQ(At32(b, f.offset), f.value) << std::hex << f.offset;
    EXPECT_EQ(At32(b, 0x080), 1158 + 304 + 10 + 2 * 8 - 1);
    EXPECT_EQ(vmgi.VMGSize(), 26u);
    EXPECT_EQ(FileBytes(dir.filePath(QStringLiteral("HV000I01.BUP"))), b);
    const QStringList lines = readVmgi(dir.filePath(QStringLiteral("HV000I01.IFO")));
    EXPECT_TRUE(lines.contains(QStringLiteral("ptl.level1 0100")));
    EXPECT_TRUE(lines.contains(QStringLiteral("tt.1 type 14 angles 1 chapters 12 parental 8000 vts 1 title 1 start 40")));
    EXPECT_TRUE(lines.contains(QStringLiteral("atrt.1 category 00000000 marker 1 menu_video 20 0c 50 title_video 2b 08 c0")))
        << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("txt.lu0.text 30 Disc")));
    EXPECT_TRUE(lines.contains(QStringLiteral("menu.0.0 category 82 20 parental 0000")));
}

// A write the file system refuses fails the build and leaves no file under either name.
TEST(HDVmgi, AWriteFailureFailsTheBuild)
{
    QTemporaryDir dir;
    CHDVmgi vmgi;
    fillMinimal(vmgi);
    ASSERT_EQ(vmgi.PreCompile(), 0u);
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 4000;
    setrlimit(RLIMIT_FSIZE, &small);
    const uint32_t status = vmgi.WriteFiles(dir.path());
    setrlimit(RLIMIT_FSIZE, &old);
    sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_EQ(status, CDVDClass::kFileWriteError);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(HDTextData, UnitBytes)
{
    CHDTxtDtMg text;
    EXPECT_EQ(text.Size(), 0u); // no unit: no table
    ASSERT_EQ(text.SetNumLUs(1), 0u);
    text.SetLUCode(0, 'e', 'n');
    text.SetCharSet(0, 1);
    CHDTxtDtLu* lu = text.LanguageUnit(0);
    ASSERT_EQ(lu->DiscUnit().AddTextUnit(1, 0x30, "Disc"), 0u);
    const std::string link = "abc";
    ASSERT_EQ(CHDTxtDtMg::AddLintrelItemURL(&lu->DiscUnit(), &link, false, 1, 1, 2), 0u);
    EXPECT_EQ(*lu->DiscUnit().TextUnit(1)->Text(), "VYLK00030000010000010020003abc");
    EXPECT_EQ(CHDTxtDtMg::AddLintrelItemURL(&lu->DiscUnit(), &link, true, 1, 0, 0), 0u); // PGC 0: nothing
    EXPECT_EQ(CHDTxtDtMg::AddLintrelItemURL(&lu->DiscUnit(), nullptr, true, 1, 3, 0), 0u);
    ASSERT_EQ(lu->DiscUnit().GetNumTextUnits(), 2);
    ASSERT_EQ(lu->SetNumTitles(1), 0u);
    ASSERT_EQ(lu->TitleUnit(0)->AddTextUnit(2, 0x30, "T"), 0u);
    ASSERT_EQ(lu->TitleUnit(0)->AddTextUnit(4, 0x30, "C1"), 0u);

    const std::vector<uint8_t> b = tableBytes(text);
    ASSERT_EQ(b.size(), 2048u);
    EXPECT_EQ(bytes(b, 0, 28), (std::vector<uint8_t>{'V', 'y', 'l', 'k', '_', 'D', 'A', 'T', 'A', 0, 0, 0, 0, 0, 0, 1,
                                                     0, 0, 0x01, 0x34, 'e', 'n', 0, 1, 0, 0, 0, 28}));
    const size_t u = 28;
    EXPECT_EQ(bytes(b, u, 8), (std::vector<uint8_t>{0, 0, 0x01, 0x18, 0x00, 0xD0, 0x00, 0xE0}));
    EXPECT_EQ(At16(b, u + 8), 0); // no second title
    EXPECT_EQ(At16(b, u + 0xCC), 8);
    EXPECT_EQ(bytes(b, u + 0xD0, 32),
              (std::vector<uint8_t>{0x01, 0, 0, 0, 0x30, 0, 0, 36, 0x2E, 0, 0, 0, 0xE0, 0, 0, 41, 0x02, 0, 0, 0, 0x30, 0, 0,
                                    72, 0x04, 0, 0, 0, 0x30, 0, 0, 74}));
    const std::string texts(b.begin() + long(u + 240), b.begin() + long(u + 281));
    EXPECT_EQ(texts, std::string("Disc\x09VYLK00030000010000010020003abc\x09T\x09" "C1\x09"));
    EXPECT_EQ(b[u + 281], 0);
}

TEST(HDTextData, ItemStartsAndRefusals)
{
    // Two link items after one another share one item start.
    CHDTxtDtTitleUnit disc;
    const std::string a = "http://a", c = "http://c";
    ASSERT_EQ(CHDTxtDtMg::AddLintrelItemURL(&disc, &a, false, 1, 1, 1), 0u);
    ASSERT_EQ(CHDTxtDtMg::AddLintrelItemURL(&disc, &c, true, 2, 7, 0), 0u);
    EXPECT_EQ(*disc.TextUnit(1)->Text(), "VYLK00030000021000070000008http://c");
    disc.PreCompile();
    EXPECT_EQ(disc.TextSrpSize(), 12u);
    EXPECT_EQ(disc.GetNumTextSrps(), 3u);

    // An item past 1023 bytes is refused and nothing is added.
    const std::string longLink(996, 'x'); // 27 bytes of head: 1023 in all
    ASSERT_EQ(CHDTxtDtMg::AddLintrelItemURL(&disc, &longLink, false, 1, 1, 0), 0u);
    const std::string tooLong(997, 'x');
    EXPECT_EQ(CHDTxtDtMg::AddLintrelItemURL(&disc, &tooLong, false, 1, 1, 0), CHDTxtDtTitleUnit::kTextTooLong);
    EXPECT_EQ(disc.GetNumTextUnits(), 3);

    // A language unit past 65535 bytes is refused, not written with wrapped offsets.
    CHDTxtDtMg text;
    ASSERT_EQ(text.SetNumLUs(1), 0u);
    for (int i = 0; i < 70; ++i)
        ASSERT_EQ(text.LanguageUnit(0)->DiscUnit().AddTextUnit(1, 0x30, std::string(1000, 'n')), 0u);
    EXPECT_EQ(text.PreCompile(), CHDTxtDtLu::kUnitTooLarge);
    QTemporaryDir dir;
    const QByteArray name = QFile::encodeName(dir.filePath(QStringLiteral("t")));
    CStdFile file(name.constData(), CStdFile::kModeCreateTruncate);
    EXPECT_EQ(text.WriteTo(file), CHDTxtDtLu::kUnitTooLarge);
}
