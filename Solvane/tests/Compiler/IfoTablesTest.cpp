// The management tables, the address tables, the title search and parental tables and the video
// manager's layout, byte for byte.
#include "Compiler/CAddressTables.h"
#include "Compiler/CIfoMat.h"
#include "Compiler/CTitleSearchTables.h"
#include "Compiler/CVmgi.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DVDStandard/DVDStreamAttributes.h"
#include "IfoTestSupport.h"

#include <cstring>
#include <string>

using IfoTest::be16;
using IfoTest::be32;
using IfoTest::bytes;
using IfoTest::slice;
using IfoTest::written;

namespace {

std::shared_ptr<DVDAudioSpec> audioSpec(int32_t format, uint64_t channels, uint32_t rate, uint64_t bits)
{
    _AudioAttributes a;
    a.type = format;
    a.channels = channels;
    a.sampleRate = rate;
    a.bitsPerSample = bits;
    return DVDAudioSpec::initWithAttributes(a);
}

constexpr int32_t kPCM = 6, kAC3 = 7;

} // namespace

// ---- VMGI_MAT ----

TEST(IfoMat, VmgiMatWithoutFirstPlayCommands)
{
    CVmgiMat mat;
    mat.SetRMA(0xBF);
    mat.SetSide(0);
    mat.SetNumVTSs(3);
    EXPECT_EQ(mat.PreCompile(), 0u);
    EXPECT_EQ(mat.Size(), 2048u);
    uint32_t status = 1;
    const std::vector<uint8_t> d = written(mat, &status);
    ASSERT_EQ(status, 0u);
    ASSERT_EQ(d.size(), 2048u);
    EXPECT_EQ(std::string(d.begin(), d.begin() + 12), "DVDVIDEO-VMG");
    EXPECT_EQ(be16(d, 0x20), 0x0011);
    EXPECT_EQ(slice(d, 0x22, 4), bytes({0x00, 0x40, 0x00, 0x00}));
    EXPECT_EQ(be16(d, 0x26), 1);
    EXPECT_EQ(be16(d, 0x28), 1);
    EXPECT_EQ(d[0x2A], 1);
    EXPECT_EQ(be16(d, 0x3E), 3);
    EXPECT_EQ(slice(d, 0x80, 8), bytes({0x00, 0x00, 0x03, 0xFF, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(slice(d, 0x100, 4), bytes({0x43, 0x00, 0x00, 0x00}));
    EXPECT_EQ(be16(d, 0x154), 1);
    EXPECT_EQ(slice(d, 0x156, 6), bytes({0, 0, 0, 0, 0, 0}));
}

TEST(IfoMat, RegionMaskSideAndProvider)
{
    struct Row {
        unsigned char playable;
        uint8_t mask;
    };
    for (const Row row : {Row{0xBF, 0x40}, Row{0xFF, 0x00}, Row{0x01, 0xFE}}) {
        CVmgiMat mat;
        mat.SetRMA(row.playable);
        EXPECT_EQ(mat.mMat[0x23], row.mask) << int(row.playable);
    }
    for (const auto& [side, stored] : {std::pair{0u, 1}, std::pair{1u, 2}, std::pair{5u, 2}}) {
        CVmgiMat mat;
        mat.SetSide(side);
        EXPECT_EQ(mat.mMat[0x2A], stored) << side;
    }
    CVmgiMat mat;
    const std::string forty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
    mat.SetProviderID(forty);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(mat.mMat + 0x40), 32), forty.substr(0, 32));
    EXPECT_EQ(be32(std::vector<uint8_t>(mat.mMat, mat.mMat + 0x84), 0x80), 0x3FFu) << "no spill into the next field";
    mat.SetProviderID("ACME");
    EXPECT_EQ(std::memcmp(mat.mMat + 0x40, "ACME\0\0\0\0", 8), 0);
    EXPECT_EQ(mat.mMat[0x40 + 31], 0);
}

TEST(IfoMat, FirstPlayProgramChainFollowsTheTable)
{
    CVmgiMat mat;
    mat.mFirstPlayPGC.mCmdt.SetNumPre(2);
    mat.PreCompile();
    const uint32_t pgcSize = mat.mFirstPlayPGC.Size();
    ASSERT_GT(pgcSize, 236u);
    const std::vector<uint8_t> d = written(mat);
    EXPECT_EQ(be32(d, 0x84), 0x400u);
    EXPECT_EQ(be32(d, 0x80), 0x400u + pgcSize - 1);
    EXPECT_EQ(d.size(), size_t(CDVDClass::RoundRlbn(0x400 + pgcSize)));
    EXPECT_EQ(mat.Size(), d.size());

    // Read back: the chain comes from its start byte.
    QTemporaryDir dir;
    const QByteArray path = IfoTest::writeTables(dir, QStringLiteral("mat.bin"), {&mat});
    ASSERT_FALSE(path.isEmpty());
    CStdFile in(path.constData(), CStdFile::kModeRead);
    CVmgiMat back;
    ASSERT_EQ(back.ReadFrom(in), 0u);
    EXPECT_EQ(back.mFirstPlayPGC.mCmdt.NumPre(), 2);
    EXPECT_EQ(std::memcmp(back.mMat, mat.mMat, CVmgiMat::kImageSize), 0);
}

TEST(IfoMat, AudioAttributes)
{
    struct Row {
        const char* what;
        int32_t format;
        uint64_t channels;
        uint32_t rate;
        uint64_t bits;
        uint16_t language;
        std::vector<uint8_t> expected;
    };
    const Row rows[] = {
        {"AC-3 2.0 48 kHz en", kAC3, 2, 48000, 16, 0x656E, bytes({0x04, 0xC1, 0x65, 0x6E, 0, 0, 0, 0})},
        {"AC-3 without a language", kAC3, 2, 48000, 16, 0x7FFF, bytes({0x00, 0xC1, 0x00, 0x00, 0, 0, 0, 0})},
        {"PCM 24-bit 96 kHz fr", kPCM, 2, 96000, 24, 0x6672, bytes({0x84, 0x91, 0x66, 0x72, 0, 0, 0, 0})},
        {"PCM 16-bit 48 kHz mono", kPCM, 1, 48000, 16, 0x7FFF, bytes({0x80, 0x00, 0x00, 0x00, 0, 0, 0, 0})},
    };
    for (const Row& row : rows) {
        CVtsiMat mat;
        mat.SetVTSNumAudioTracks(2);
        mat.SetVTSAudioAttributes(1, audioSpec(row.format, row.channels, row.rate, row.bits).get(), row.language);
        EXPECT_EQ(std::vector<uint8_t>(mat.mMat + 0x20C, mat.mMat + 0x214), row.expected) << row.what;
    }
    uint8_t defaults[8];
    IfoAttributes::DefaultAudio(defaults);
    EXPECT_EQ(std::vector<uint8_t>(defaults, defaults + 8), bytes({0x00, 0xC5, 0, 0, 0, 0, 0, 0}));
}

TEST(IfoMat, VtsiMatFromTrackAndMenuSpecs)
{
    CVtsiMat mat;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(mat.mMat), 12), "DVDVIDEO-VTS");
    EXPECT_EQ(mat.mMat[0x100], 0x43);
    EXPECT_EQ(mat.mMat[0x200], 0x43);
    mat.mMat[0x25] = 0x0F;

    const DVDTrackSpec track(720, 480, 1, 30000.0 / 1001.0, 36,
                             {audioSpec(kAC3, 2, 48000, 16), audioSpec(kPCM, 2, 48000, 16)},
                             std::make_shared<MPEG2SDCodecSpec>());
    const uint16_t languages[] = {0x656E, 0x7FFF};
    EXPECT_EQ(mat.SetVTSAudioVideoAttributes(&track, true, false, languages, 2), 0u);
    EXPECT_EQ(mat.mMat[0x25], 0x00) << "category low bits cleared";
    // MPEG-2, NTSC, 16:9 with letterbox only, line 21 on the top field, 720 wide.
    EXPECT_EQ(slice(std::vector<uint8_t>(mat.mMat, mat.mMat + 2048), 0x200, 4), bytes({0x4E, 0x80, 0x00, 0x02}));
    EXPECT_EQ(std::vector<uint8_t>(mat.mMat + 0x204, mat.mMat + 0x214),
              bytes({0x04, 0xC1, 0x65, 0x6E, 0, 0, 0, 0, 0x80, 0x01, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(IfoBytes::Get16(mat.mMat + 0x254), 2);
    mat.SetVTSSubTitleTrackLanguage(1, 0x6465);
    EXPECT_EQ(std::vector<uint8_t>(mat.mMat + 0x25C, mat.mMat + 0x262), bytes({0x01, 0x00, 0x64, 0x65, 0x00, 0x00}));

    const DVDMenuSpec menu(720, 576, 0, 25.0, 36, audioSpec(kAC3, 2, 48000, 16), std::make_shared<MPEG2SDCodecSpec>());
    mat.SetVTSMAudioVideoAttributes(&menu);
    EXPECT_EQ(mat.mMat[0x100], 0x53) << "MPEG-2, PAL, 4:3";
    EXPECT_EQ(IfoBytes::Get16(mat.mMat + 0x102), 1);
    EXPECT_TRUE(mat.CheckVTSMAudioMatch(audioSpec(kAC3, 2, 48000, 16).get()));
    EXPECT_FALSE(mat.CheckVTSMAudioMatch(audioSpec(kAC3, 6, 48000, 16).get()));
    EXPECT_FALSE(mat.CheckVTSMAudioMatch(audioSpec(kPCM, 2, 48000, 16).get()));
    mat.ClearVTSM();
    EXPECT_TRUE(mat.CheckVTSMAudioMatch(audioSpec(kPCM, 2, 48000, 16).get())) << "no menu audio matches anything";
    mat.SetVTSMAudioVideoAttributes(nullptr);
    EXPECT_EQ(mat.mMat[0x100], 0x00) << "a missing menu spec changes nothing";

    // Out-of-range indexes write nothing.
    const std::vector<uint8_t> before(mat.mMat, mat.mMat + 2048);
    mat.SetVTSAudioTrackLanguage(2, 0x6672);
    mat.SetVTSSubTitleTrackLanguage(2, 0x6672);
    EXPECT_EQ(std::vector<uint8_t>(mat.mMat, mat.mMat + 2048), before);

    mat.PreCompile();
    EXPECT_EQ(mat.Size(), 2048u);
    const std::vector<uint8_t> d = written(mat);
    ASSERT_EQ(d.size(), 2048u);
    EXPECT_EQ(be32(d, 0x80), 0x7FFu);
}

// ---- Cell and VOBU address tables ----

TEST(AddressTables, PlaceholderMenuTables)
{
    struct Row {
        const char* system;
        uint32_t last;
    };
    for (const Row row : {Row{"525/60", 56}, Row{"625/50", 76}}) {
        CVmgmCAdt cAdt;
        const suint32 start = suint32::From(0), last = suint32::From(row.last);
        cAdt.SetCellMap(&start, &last, nullptr, 1);
        cAdt.SetNumVobIDs(1);
        cAdt.PreCompile();
        const std::vector<uint8_t> d = written(cAdt);
        ASSERT_EQ(d.size(), 2048u) << row.system;
        EXPECT_EQ(slice(d, 0, 20), bytes({0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x13, 0x00, 0x01, 0x01, 0x00, 0,
                                          0, 0, 0, 0, 0, 0, int(row.last)}))
            << row.system;

        CVmgmVobuAdmap map;
        const suint32 zero = suint32::From(0);
        EXPECT_EQ(map.SetVobuMap(&zero, 1), 0u);
        map.PreCompile();
        const std::vector<uint8_t> m = written(map);
        ASSERT_EQ(m.size(), 2048u);
        EXPECT_EQ(slice(m, 0, 8), bytes({0, 0, 0, 7, 0, 0, 0, 0}));
    }
}

TEST(AddressTables, CellIdsOfACellMap)
{
    const uint32_t ids[] = {1, 1, 2, 2, 2, 3};
    std::vector<suint32> starts, lasts, vobs;
    for (uint32_t i = 0; i < 6; ++i) {
        starts.push_back(suint32::From(i * 10));
        lasts.push_back(suint32::From(i * 10 + 9));
        vobs.push_back(suint32::From(ids[i]));
    }
    CVmgmCAdt vmgm;
    CVtsmCAdt vtsm;
    CVtsCAdt vts;
    vmgm.SetCellMap(starts.data(), lasts.data(), vobs.data(), 6);
    vtsm.SetCellMap(starts.data(), lasts.data(), vobs.data(), 6);
    const uint32_t hostStarts[] = {0, 10, 20, 30, 40, 50}, hostLasts[] = {9, 19, 29, 39, 49, 59};
    CVtsmCAdt vtsmHost;
    vtsmHost.SetCellMap(hostStarts, hostLasts, ids, 6);
    vts.SetCellMap(starts.data(), lasts.data(), vobs.data(), 6);
    const uint8_t menuCells[] = {1, 2, 1, 2, 3, 1};
    for (uint16_t i = 0; i < 6; ++i) {
        EXPECT_EQ(vmgm.EntryCellID(i), menuCells[i]) << i;
        EXPECT_EQ(vtsm.EntryCellID(i), menuCells[i]) << i;
        EXPECT_EQ(vtsmHost.EntryCellID(i), menuCells[i]) << i;
        EXPECT_EQ(vtsmHost.EntryStart(i), hostStarts[i]);
        EXPECT_EQ(vtsmHost.EntryLast(i), hostLasts[i]);
        EXPECT_EQ(vts.EntryCellID(i), i + 1) << i;
        EXPECT_EQ(vts.EntryVobID(i), ids[i]);
    }
    // Without VOB ids: every menu cell its own VOB; title cells all in VOB 1.
    CVtsmCAdt menus;
    CVtsCAdt titles;
    menus.SetCellMap(starts.data(), lasts.data(), nullptr, 3);
    titles.SetCellMap(starts.data(), lasts.data(), nullptr, 3);
    for (uint16_t i = 0; i < 3; ++i) {
        EXPECT_EQ(menus.EntryVobID(i), i + 1);
        EXPECT_EQ(menus.EntryCellID(i), 1);
        EXPECT_EQ(titles.EntryVobID(i), 1);
        EXPECT_EQ(titles.EntryCellID(i), i + 1);
    }
}

TEST(AddressTables, SizesInSectors)
{
    struct Row {
        uint16_t cells;
        uint32_t size;
    };
    for (const Row row : {Row{0, 0}, Row{1, 2048}, Row{170, 2048}, Row{171, 4096}, Row{341, 6144}}) {
        CVtsCAdt cAdt;
        cAdt.SetNumCells(row.cells);
        cAdt.PreCompile();
        EXPECT_EQ(cAdt.Size(), row.size) << row.cells;
        EXPECT_EQ(be32(std::vector<uint8_t>(cAdt.mHeader, cAdt.mHeader + 8), 4), 12u * row.cells + 7);
    }
    CVtsVobuAdmap map;
    map.mNumVobus = 1000;
    ASSERT_EQ(map.AllocSpace(), 0u);
    for (uint32_t i = 0; i < 1000; ++i)
        map.SetVobuSA(i, i * 7);
    map.SetVobuSA(1000, 1); // past the count: nothing written
    map.PreCompile();
    EXPECT_EQ(map.Size(), 4096u);
    const std::vector<uint8_t> d = written(map);
    ASSERT_EQ(d.size(), 4096u);
    EXPECT_EQ(be32(d, 0), 4003u);
    EXPECT_EQ(be32(d, 4 + 4 * 999), 999u * 7);
    EXPECT_EQ(be32(d, 4004), 0u);

    CVtsVobuAdmap empty;
    EXPECT_EQ(empty.AllocSpace(), 8u);
    EXPECT_EQ(empty.SetVobuMap(nullptr, 0), 8u);
    EXPECT_EQ(empty.Size(), 0u);
    CVtsmVobuAdmap hostEmpty;
    EXPECT_EQ(hostEmpty.SetVobuMap(static_cast<const uint32_t*>(nullptr), 0), 0u) << "only memory fails the host form";
    EXPECT_EQ(hostEmpty.Size(), 0u);
    const uint32_t host[] = {0, 20, 45};
    CVtsmVobuAdmap fromHost;
    EXPECT_EQ(fromHost.SetVobuMap(host, 3), 0u);
    EXPECT_EQ(fromHost.GetVobuSA(2), 45u);
}

TEST(AddressTables, ReadBackAndDamagedHeaders)
{
    QTemporaryDir dir;
    CVtsCAdt cAdt;
    cAdt.SetNumCells(2);
    cAdt.SetNumVobIDs(1);
    cAdt.SetCellData(0, 1, 1, 0, 99);
    cAdt.SetCellData(1, 1, 2, 100, 250);
    cAdt.SetCellData(2, 9, 9, 9, 9); // past the count: nothing written
    cAdt.PreCompile();
    CVtsVobuAdmap map;
    map.mNumVobus = 2;
    map.AllocSpace();
    map.SetVobuSA(1, 100);
    map.PreCompile();
    const QByteArray path = IfoTest::writeTables(dir, QStringLiteral("adt.bin"), {&cAdt, &map});
    ASSERT_FALSE(path.isEmpty());
    CStdFile in(path.constData(), CStdFile::kModeRead);
    CVtsCAdt cBack;
    ASSERT_EQ(cBack.ReadFrom(in), 0u);
    EXPECT_EQ(cBack.GetNumEntries(), 2);
    EXPECT_EQ(cBack.EntryCellID(1), 2);
    EXPECT_EQ(cBack.EntryLast(1), 250u);
    in.Seek(2048);
    CVtsVobuAdmap mBack;
    ASSERT_EQ(mBack.ReadFrom(in), 0u);
    EXPECT_EQ(mBack.GetVobuSA(1), 100u);

    // An end address below the header, or a map longer than its file, is an error, not a huge table.
    const QByteArray bad = (dir.path() + QStringLiteral("/bad.bin")).toUtf8();
    {
        CStdFile out(bad.constData(), CStdFile::kModeCreateTruncate);
        const uint8_t header[8] = {0, 1, 0, 0, 0, 0, 0, 3};
        CDVDClass::WriteBytes(out, header, 8);
    }
    CStdFile badIn(bad.constData(), CStdFile::kModeRead);
    CVtsCAdt cBad;
    EXPECT_NE(cBad.ReadFrom(badIn), 0u);
    {
        CStdFile out(bad.constData(), CStdFile::kModeCreateTruncate);
        const uint8_t header[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        CDVDClass::WriteBytes(out, header, 4);
    }
    CStdFile badMap(bad.constData(), CStdFile::kModeRead);
    CVtsVobuAdmap mBad;
    EXPECT_NE(mBad.ReadFrom(badMap), 0u);
}

// ---- Title search pointers and parental management ----

TEST(TitleTables, TitleSearchPointers)
{
    CTTSrpt srpt;
    srpt.SetNumSRPs(2);
    ASSERT_EQ(srpt.AllocSRPs(), 0u);
    // One PGC with buttons and cell jumps, 3 chapters, 90 s; a title set without a track.
    srpt.SetSRP(0, 1, 1, 67, 3, 1, 0xFC00, false, 4, false, false);
    srpt.SetSRP(1, 2, 1, 1234, 1, 1, 0, false, 0, true, true);
    srpt.SetSRP(2, 9, 9, 9, 9, 9, 9, true, 9, true, true); // past the count: nothing
    srpt.PreCompile();
    EXPECT_EQ(srpt.Size(), 2048u);
    const std::vector<uint8_t> d = written(srpt);
    ASSERT_EQ(d.size(), 2048u);
    EXPECT_EQ(slice(d, 0, 8), bytes({0, 2, 0, 0, 0, 0, 0, 31}));
    EXPECT_EQ(slice(d, 8, 12), bytes({0x3C, 1, 0, 3, 0xFC, 0x00, 1, 1, 0, 0, 0, 67}));
    EXPECT_EQ(slice(d, 20, 12), bytes({0x17, 1, 0, 1, 0, 0, 2, 1, 0, 0, 0x04, 0xD2}));
    EXPECT_EQ(d[32], 0);

    struct Row {
        bool multiPGC;
        uint32_t buttons;
        bool shortTitle;
        bool noCellJumps;
        uint8_t type;
    };
    for (const Row row : {Row{true, 0, false, true, 0x55}, Row{false, 0, false, false, 0x34},
                          Row{false, 2, false, true, 0x3C}, Row{false, 0, false, true, 0x14}}) {
        CTTSrpt one;
        one.SetNumSRPs(1);
        one.AllocSRPs();
        one.SetSRP(0, 1, 1, 0, 1, 1, 0, row.multiPGC, row.buttons, row.shortTitle, row.noCellJumps);
        EXPECT_EQ(one.SRP(0)[0], row.type) << int(row.type);
    }
}

TEST(TitleTables, PartOfTitleSearchPointers)
{
    CPTTSrpt ptt;
    ASSERT_EQ(ptt.SetTTuSRPs(2), 0u);
    ASSERT_EQ(ptt.SetPttSRPs(0, 0, 3), 0u);
    ASSERT_EQ(ptt.SetPttSRPs(1, 1, 5), 0u);
    ptt.PreCompile();
    EXPECT_EQ(ptt.mTTUIntPointer, (std::vector<uint32_t>{16, 28}));
    EXPECT_EQ(ptt.Size(), 2048u);
    const std::vector<uint8_t> d = written(ptt);
    ASSERT_EQ(d.size(), 2048u);
    EXPECT_EQ(slice(d, 0, 16), bytes({0, 2, 0, 0, 0, 0, 0, 47, 0, 0, 0, 16, 0, 0, 0, 28}));
    EXPECT_EQ(slice(d, 16, 12), bytes({0, 1, 0, 1, 0, 1, 0, 2, 0, 1, 0, 3}));
    EXPECT_EQ(slice(d, 28, 8), bytes({0, 2, 0, 1, 0, 2, 0, 2}));
    EXPECT_EQ(slice(d, 44, 4), bytes({0, 2, 0, 5}));

    QTemporaryDir dir;
    const QByteArray path = IfoTest::writeTables(dir, QStringLiteral("ptt.bin"), {&ptt});
    ASSERT_FALSE(path.isEmpty());
    CStdFile in(path.constData(), CStdFile::kModeRead);
    CPTTSrpt back;
    ASSERT_EQ(back.ReadFrom(in), 0u);
    ASSERT_EQ(back.GetNumTTUs(), 2);
    EXPECT_EQ(back.GetNumPtts(0), 3);
    EXPECT_EQ(back.GetNumPtts(1), 5);
    EXPECT_EQ(back.GetPgcn(1, 4), 2);
    EXPECT_EQ(back.GetPgn(1, 4), 5);
}

TEST(TitleTables, ParentalManagement)
{
    CPtlMait ptl;
    ptl.SetNumVTSTitles(2);
    ptl.SetPTL(3, false);
    ptl.PreCompile();
    EXPECT_EQ(ptl.Size(), 2048u);
    const std::vector<uint8_t> d = written(ptl);
    ASSERT_EQ(d.size(), 2048u);
    EXPECT_EQ(slice(d, 0, 16), bytes({0, 1, 0, 2, 0, 0, 0, 63, 'U', 'S', 0, 0, 0, 16, 0, 0}));
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(be16(d, 16 + row * 6 + column * 2), 0x8000 >> row) << row << "," << column;
    EXPECT_EQ(d[64], 0);

    CPtlMait off;
    off.SetNumVTSTitles(2);
    off.SetPTL(0, false);
    EXPECT_EQ(off.Size(), 0u);
    CPtlMait temporary;
    temporary.SetNumVTSTitles(1);
    temporary.SetPTL(0, true);
    EXPECT_EQ(temporary.Size(), 2048u);

    const uint16_t fields[] = {0, 0xFF00, 0xFE00, 0xFC00, 0xF800, 0xF000, 0xE000, 0xC000, 0x8000, 0};
    for (uint8_t level = 0; level <= 9; ++level) {
        EXPECT_EQ(CPtlMait::GetIDFld(level, false), fields[level]) << int(level);
        EXPECT_EQ(CPtlMait::GetIDFld(level, true), 0xFF00) << int(level);
    }
}

// ---- Title-set attributes and the video manager's layout ----

TEST(Vmgi, TitleSetAttributeTable)
{
    struct Row {
        uint16_t sets;
        uint32_t end;
        uint32_t size;
        std::vector<uint32_t> starts;
    };
    for (const Row& row : {Row{1, 787, 2048, {12}}, Row{3, 2347, 4096, {20, 796, 1572}}, Row{0, 7, 2048, {}}}) {
        CVtsAtrt atrt;
        atrt.SetNumVTSs(row.sets);
        ASSERT_EQ(atrt.AllocSpace(), 0u);
        atrt.PreCompile();
        EXPECT_EQ(atrt.Size(), row.size) << row.sets;
        const std::vector<uint8_t> d = written(atrt);
        ASSERT_EQ(d.size(), row.size);
        EXPECT_EQ(be16(d, 0), row.sets);
        EXPECT_EQ(be32(d, 4), row.end);
        for (size_t i = 0; i < row.starts.size(); ++i) {
            EXPECT_EQ(be32(d, 8 + 4 * i), row.starts[i]);
            EXPECT_EQ(be32(d, row.starts[i]), 0x307u);
            EXPECT_EQ(slice(d, row.starts[i] + 4, 6), bytes({0, 0, 0, 0, 0x43, 0x00}));
        }
    }

    CVtsiMat mat;
    mat.mMat[0x22] = 0x12;
    mat.mMat[0x25] = 0x34;
    mat.mMat[0x200] = 0x5D;
    mat.mMat[0x3FF] = 0x77;
    mat.mMat[0x400] = 0x99; // beyond the attributes: not copied
    CVtsAtrt atrt;
    atrt.SetNumVTSs(2);
    atrt.AllocSpace();
    atrt.CopyFromVTS(1, &mat);
    atrt.CopyFromVTS(2, &mat);    // past the count: nothing
    atrt.CopyFromVTS(0, nullptr); // no table: nothing
    const uint8_t* record = atrt.Record(1);
    EXPECT_EQ(std::vector<uint8_t>(record + 4, record + 8), bytes({0x12, 0, 0, 0x34}));
    EXPECT_EQ(std::memcmp(record + 8, mat.mMat + 0x100, 0x300), 0);
    EXPECT_EQ(atrt.Record(0)[8], 0x43);
}

namespace {
// A stand-in for the menu PGCI unit table: one sector of a marker byte.
class OneSectorTable : public CDVDClass {
public:
    uint32_t Size() override { return 2048; }
    uint32_t WriteTo(CStdFile& file) override
    {
        const std::vector<uint8_t> sector(2048, 0xAB);
        return WriteBytes(file, sector.data(), 2048);
    }
};
} // namespace

TEST(Vmgi, LayoutAndManagerSetSectors)
{
    CVmgi vmgi;
    vmgi.SetNumVTSs(1);
    vmgi.mTTSrpt.SetNumSRPs(1);
    vmgi.mTTSrpt.AllocSRPs();
    const suint32 start = suint32::From(0), last = suint32::From(56);
    vmgi.mVmgmCAdt.SetCellMap(&start, &last, nullptr, 1);
    vmgi.mVmgmCAdt.SetNumVobIDs(1);
    vmgi.mVmgmVobuAdmap.SetVobuMap(&start, 1);
    vmgi.SetVOBBlockLength(57);
    ASSERT_EQ(vmgi.PreCompile(), 0u);
    // MAT, TT_SRPT, VTS_ATRT, C_ADT, VOBU_ADMAP: five sectors; no parental table, no text data.
    EXPECT_EQ(vmgi.Size(), 5u * 2048);
    const CVmgiMat& mat = vmgi.mVmgiMat;
    EXPECT_EQ(mat.Field32(0xC4), 1u);
    EXPECT_EQ(mat.Field32(0xC8), 0u);
    EXPECT_EQ(mat.Field32(0xCC), 0u);
    EXPECT_EQ(mat.Field32(0xD0), 2u);
    EXPECT_EQ(mat.Field32(0xD4), 0u);
    EXPECT_EQ(mat.Field32(0xD8), 3u);
    EXPECT_EQ(mat.Field32(0xDC), 4u);
    EXPECT_EQ(mat.Field32(0x1C), 4u);
    EXPECT_EQ(mat.Field32(0xC0), 5u);
    EXPECT_EQ(mat.Field32(0x0C), 66u);
    EXPECT_EQ(vmgi.VMGSize(), 67u);

    // A menu PGCI unit table and a parental table move the later tables up.
    vmgi.SetVmgmPgciUT(std::make_unique<OneSectorTable>());
    vmgi.mPtlMait.SetNumVTSTitles(1);
    vmgi.mPtlMait.SetPTL(8, false);
    vmgi.SetVOBBlockLength(0);
    vmgi.PreCompile();
    EXPECT_EQ(mat.Field32(0xC8), 2u);
    EXPECT_EQ(mat.Field32(0xCC), 3u);
    EXPECT_EQ(mat.Field32(0xD0), 4u);
    EXPECT_EQ(mat.Field32(0xDC), 6u);
    EXPECT_EQ(mat.Field32(0xC0), 0u) << "no menu VOB";
    EXPECT_EQ(mat.Field32(0x0C), 2u * 7 - 1);

    const std::vector<uint8_t> d = written(vmgi);
    ASSERT_EQ(d.size(), size_t(vmgi.Size()));
    EXPECT_EQ(d[2 * 2048], 0xAB);
    EXPECT_EQ(be16(d, 3 * 2048), 1) << "PTL_MAIT in its sector";
    EXPECT_EQ(be16(d, 4 * 2048), 1) << "VTS_ATRT in its sector";
    EXPECT_EQ(be32(d, 6 * 2048), 7u) << "VOBU_ADMAP in its sector";

    // Read back: the tables come from their sectors.
    QTemporaryDir dir;
    const QByteArray path = IfoTest::writeTables(dir, QStringLiteral("VIDEO_TS.IFO"), {&vmgi});
    ASSERT_FALSE(path.isEmpty());
    CStdFile in(path.constData(), CStdFile::kModeRead);
    CVmgi back;
    back.SetVmgmPgciUT(std::make_unique<CDVDClass>());
    ASSERT_EQ(back.ReadFrom(in), 0u);
    EXPECT_EQ(back.mTTSrpt.GetNumSRPs(), 1);
    EXPECT_EQ(back.mVtsAtrt.GetNumVTSs(), 1);
    EXPECT_EQ(back.mPtlMait.GetMask(8, 1), 0x8000);
    EXPECT_EQ(back.mVmgmCAdt.EntryLast(0), 56u);
    EXPECT_EQ(back.mVmgmVobuAdmap.GetVobuSA(0), 0u);
}
