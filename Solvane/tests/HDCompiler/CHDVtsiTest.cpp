// The HD DVD title set over synthetic VOBU tables: the file layout and its sector fields, the time
// maps, the title PGCs with their palette, precondition and chapter ends, the menu side (menu types,
// key routers, the dummy still menu), the IFO and BUP read back by our own HD reader, and the command
// machine following a compiled title's chapter router and relay PGC.
#include "../Compiler/CompilerTestSupport.h"
#include "../Compiler/NavCommandMachine.h"
#include "HDMovieTestSupport.h"
#include "HDTestFiles.h"

#include "Compiler/CCellManager.h"
#include "HDCompiler/CHDCellManager.h"
#include "HDCompiler/CHDDVDMapper.h"
#include "HDCompiler/CHDVtsi.h"
#include "HDDVDMuxer/HDVobuTable.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstring>

using namespace CompilerTest;
using namespace NavTest;

namespace {

constexpr uint32_t kHDVtsiSectorsPerVobu = 10;
constexpr uint64_t kHDVtsiSecond = 27000000ull; // 30 frames per second

// A title set whose track is one cell per entry of cellSeconds (a chapter each), at 30 frames per
// second, with a VOBU table of one-second VOBUs of 10 sectors; extraFrames lengthen the last cell.
struct HDTitleSetFixture {
    explicit HDTitleSetFixture(const std::vector<uint32_t>& cellSeconds, uint32_t extraFrames = 0)
        : vobus(kTimeCode30)
    {
        DVDCompileProjectInMemory::Object trackObject;
        trackObject.classID = DVDCompileProject::kTrackClassID;
        trackObject.name = QStringLiteral("Feature");
        trackObject.timePerFrame = 900000;
        trackObject.videoStreams.push_back({project.add({}), true, {}});
        uint64_t seconds = 0;
        uint32_t vobu = 0;
        for (size_t c = 0; c < cellSeconds.size(); ++c) {
            DVDCompileProjectInMemory::Object marker;
            marker.classID = eDVDMarker_CLASSID;
            marker.name = QStringLiteral("Chapter %1").arg(c + 1);
            marker.pos = seconds * kHDVtsiSecond;
            trackObject.markers.push_back(project.add(marker));
            uint32_t length = cellSeconds[c] * 30 + (c + 1 == cellSeconds.size() ? extraFrames : 0);
            for (uint32_t f = 0; f < length; f += 30, ++vobu)
                EXPECT_EQ(vobus.AppendVobu(kHDVtsiSectorsPerVobu * vobu, uint32_t(seconds * 30 + f), 1,
                                           uint16_t(c + 1), uint16_t(c + 1)),
                          0u);
            seconds += cellSeconds[c];
        }
        const uint32_t totalFrames = uint32_t(seconds * 30 + extraFrames);
        trackObject.duration = uint64_t(totalFrames) * 900000;
        markers = trackObject.markers;
        track = project.add(trackObject);
        vobus.SetTotalBlocks(kHDVtsiSectorsPerVobu * vobu);
        vobus.SetTotalFrames(totalFrames);
        project.facts(track).trackSpec = std::make_shared<DVDTrackSpec>(
            1920, 1080, 1, 30.0, 0, std::vector<std::shared_ptr<DVDAudioSpec>>{}, nullptr);
    }

    void map()
    {
        if (project.titleSets.empty())
            project.addTitleSet({track}, menus);
        ASSERT_EQ(mapper.BuildMap(&project, 1, 0), 0u);
    }

    DVDCompileProjectInMemory project;
    DVDOID track = 0;
    std::vector<DVDOID> markers, menus;
    CHDVobuTable vobus;
    CHDDVDMapper mapper;
    CHDVtsi vtsi;
};

#ifdef SOLVANE_HD_IFO_READ_CHECK
// Lays the title set out, writes HV001I01.IFO and its BUP, checks that they are the same bytes and
// answers the reader's lines over the IFO.
QStringList writeAndRead(CHDVtsi& vtsi, const QTemporaryDir& dir)
{
    EXPECT_EQ(vtsi.PreCompile(), 0u);
    EXPECT_EQ(vtsi.WriteFiles(dir.path(), 1), 0u);
    const QString ifo = dir.filePath(QStringLiteral("HV001I01.IFO"));
    const std::vector<uint8_t> bytes = HDTest::FileBytes(ifo);
    EXPECT_EQ(bytes.size(), vtsi.Size());
    EXPECT_EQ(bytes, HDTest::FileBytes(dir.filePath(QStringLiteral("HV001I01.BUP"))));
    const HDTest::ReaderResult r = HDTest::ReadBack(SOLVANE_HD_IFO_READ_CHECK, "vtsi", ifo, 0);
    EXPECT_EQ(r.exitCode, 0) << r.lines.join(QLatin1Char('\n')).toStdString();
    return r.lines;
}

QStringList withPrefix(const QStringList& lines, const QString& prefix)
{
    QStringList out;
    for (const QString& line : lines)
        if (line.startsWith(prefix))
            out << line;
    return out;
}
#endif

} // namespace

TEST(HDVtsiTimeMaps, UnitAndEntriesFollowThePlaylistLength)
{
    struct Case {
        uint32_t seconds, frames;
        uint8_t unit;
        uint16_t entries;
    };
    for (const Case& c : {Case{10, 0, 1, 9}, Case{10, 5, 1, 10}, Case{5000, 0, 3, 1665}, Case{5000, 5, 3, 1666},
                          Case{1, 0, 0, 0}, Case{1, 29, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s " << c.frames << " frames");
        HDTitleSetFixture f({c.seconds}, c.frames);
        f.map();
        CHDCellManager cells(f.vobus, 1);
        ASSERT_EQ(cells.size(), 1u);
        ASSERT_EQ(f.vtsi.SetupPlaylistTMap(&f.project, cells, 0, &f.mapper, kTimeCode30, &f.vobus), 0u);
        CHDVtsTmap* map = f.vtsi.mVtsTmapt.GetMap(0);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->GetTMU(), c.unit);
        ASSERT_EQ(map->GetNumMapEntries(), c.entries);
        // Entry j is the VOBU that starts U (j + 1) seconds in; only the last is flagged.
        for (uint16_t j = 0; j < c.entries; ++j)
            ASSERT_EQ(map->GetRawMapEntry(j), kHDVtsiSectorsPerVobu * c.unit * (j + 1u) |
                                                  (j + 1u == c.entries ? CHDVtsTmap::kDiscontinuity : 0u))
                << "entry " << j;
    }
    EXPECT_EQ(CHDVtsi::HDTimeCodeFormatForRate(24.0), kTimeCode24);
    EXPECT_EQ(CHDVtsi::HDTimeCodeFormatForRate(25.0), kTimeCode25);
    EXPECT_EQ(CHDVtsi::HDTimeCodeFormatForRate(30000.0 / 1001.0), kTimeCode30);
    EXPECT_EQ(CHDVtsi::HDTimeCodeFormatForRate(50.0), kTimeCode50);
    EXPECT_EQ(CHDVtsi::HDTimeCodeFormatForRate(60000.0 / 1001.0), kTimeCode60);
    EXPECT_EQ(CHDVtsi::HDTimeCodeFormatForRate(12.5), kTimeCode30);
}

#ifdef SOLVANE_HD_IFO_READ_CHECK
// The coarse table of a title set read back: a table that refuses an entry fails the rebuild and is
// left without the totals of a whole table.
TEST(HDVtsiTimeMaps, CoarseVobuTableThatCannotGrowFailsTheRebuild)
{
    CHDVtsi vtsi;
    CHDVobuTable written;
    for (uint32_t i = 0; i < 4; ++i)
        ASSERT_EQ(written.AppendVobuAtFrame(100 * i, 15 * i, 2, 3, 4), 0u);
    ASSERT_EQ(vtsi.SetupVobuAdmap(written), 0u);
    CHDVobuTable roomy;
    EXPECT_EQ(vtsi.GenerateVobuTable(roomy), 0u);
    EXPECT_EQ(roomy.GetNumVobus(), 4u);
    EXPECT_EQ(roomy.GetTotalBlocks(), 301u);
    EXPECT_EQ(roomy.GetTotalFrames(), 60u);
    CHDVobuTable small(kTimeCode2997, 3);
    EXPECT_EQ(vtsi.GenerateVobuTable(small), 8u);
    EXPECT_EQ(small.GetNumVobus(), 3u);
    EXPECT_EQ(small.GetTotalBlocks(), 0u);
    EXPECT_EQ(small.GetTotalFrames(), 0u);
}

TEST(HDVtsiLayout, TablesTakeTheirSectorsInFileOrder)
{
    // Tables of 2048 (chapter search), 4096 (title PGCs), 0, 2048 (time maps), 0, 0, 2048 and 2048
    // bytes (title cells and VOBU map).
    CHDVtsi vtsi;
    ASSERT_EQ(vtsi.mPTTSrpt.SetTTuSRPs(1), 0u);
    ASSERT_EQ(vtsi.mVtsPgcit.SetNumPGCs(8, 0, 0), 0u);
    ASSERT_EQ(vtsi.mPTTSrpt.SetPttSRPs(0, 0, 1), 0u);
    for (uint16_t p = 0; p < 8; ++p) {
        CHDPGCI& pgc = *vtsi.mVtsPgcit.GetPGCI(p);
        pgc.SetNumPrograms(1);
        pgc.SetNumCells(1);
        pgc.mPgmap.SetMapEntry(0, 1);
        IfoBytes::Put32(pgc.mCPbit.Record(0) + 8, 20u * p);
        IfoBytes::Put32(pgc.mCPbit.Record(0) + 16, 20u * p);
        IfoBytes::Put32(pgc.mCPbit.Record(0) + 20, 20u * p + 19);
        pgc.mCPosit.Record(0)[1] = pgc.mCPosit.Record(0)[3] = 1;
    }
    ASSERT_EQ(vtsi.mVtsTmapt.SetNumMaps(1), 0u);
    vtsi.mVtsTmapt.SetTMU(0, 0);
    const suint32 start = suint32::From(0), last = suint32::From(4999), vob = suint32::From(1);
    vtsi.mVtsCAdt.SetCellMap(&start, &last, &vob, 1);
    vtsi.mVtsCAdt.SetNumVobIDs(1);
    ASSERT_EQ(vtsi.mVtsVobuAdmap.SetVobuMap(&start, 1), 0u);
    vtsi.SetHasMenu(true);
    vtsi.SetMenuVOBLength(100);
    vtsi.SetTitleVOBLength(5000);
    ASSERT_EQ(vtsi.PreCompile(), 0u);

    const uint32_t pointers[8] = {0x0C8, 0x0CC, 0x0D0, 0x0D4, 0x0D8, 0x0DC, 0x0E0, 0x0E4};
    const uint32_t expected[8] = {1, 2, 0, 4, 0, 0, 5, 6};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(vtsi.mVtsiMat.Field32(pointers[k]), expected[k]) << std::hex << pointers[k];
    EXPECT_EQ(vtsi.mVtsiMat.Field32(0x01C), 6u);
    EXPECT_EQ(vtsi.mVtsiMat.Field32(0x0C0), 7u);
    EXPECT_EQ(vtsi.mVtsiMat.Field32(0x0C4), 107u);
    EXPECT_EQ(vtsi.mVtsiMat.Field32(0x00C), 5113u);
    EXPECT_EQ(vtsi.VTSSize(), 5114u);

    // Without a menu domain the menu start is 0, the title start still counts the menu sectors.
    vtsi.SetHasMenu(false);
    vtsi.PreCompile();
    EXPECT_EQ(vtsi.mVtsiMat.Field32(0x0C0), 0u);
    EXPECT_EQ(vtsi.mVtsiMat.Field32(0x0C4), 107u);

    // Seam bits: none for cell 0; for PGC 1's cell 0 of another PGC, nothing crosses.
    std::vector<unsigned long long> bits;
    vtsi.FillSeamBits(0, bits, 0);
    EXPECT_TRUE(bits.empty());
    unsigned long long ifoBit = 1, bupBit = 1;
    vtsi.GetSeamBit(0, ifoBit, bupBit);
    EXPECT_EQ(ifoBit, 0u);
    EXPECT_EQ(bupBit, 0u);

    vtsi.SetHasMenu(true);
    QTemporaryDir dir;
    const QStringList lines = writeAndRead(vtsi, dir);
    EXPECT_TRUE(lines.contains(QStringLiteral("title.pgcs 8")));
    EXPECT_TRUE(lines.contains(QStringLiteral("title_evo_sectors 5000")));

    // Read back, the title set lays out and writes the same file again.
    CHDVtsi again;
    {
        CStdFile in(QFile::encodeName(dir.filePath(QStringLiteral("HV001I01.IFO"))).constData(), CStdFile::kModeRead);
        ASSERT_EQ(again.ReadFrom(in), 0u);
    }
    EXPECT_EQ(again.GetMenuVOBLength(), 100u);
    EXPECT_EQ(again.GetTitleVOBLength(), 5000u);
    QTemporaryDir second;
    ASSERT_EQ(again.PreCompile(), 0u);
    ASSERT_EQ(again.WriteFiles(second.path(), 1), 0u);
    EXPECT_EQ(HDTest::FileBytes(second.filePath(QStringLiteral("HV001I01.IFO"))),
              HDTest::FileBytes(dir.filePath(QStringLiteral("HV001I01.IFO"))));
}

TEST(HDVtsiLayout, SeamBitsNameTheCellEntriesAcrossTheBreak)
{
    // Two title PGCs of five cells starting at sectors 0, 10, ... 40; only cell 4's entries carry the
    // seamless flag. A break at PGC 1's cell 4 (sector 40) lies between cells 3 and 4 of both.
    CHDVtsi vtsi;
    ASSERT_EQ(vtsi.mPTTSrpt.SetTTuSRPs(1), 0u);
    ASSERT_EQ(vtsi.mPTTSrpt.SetPttSRPs(0, 0, 1), 0u);
    ASSERT_EQ(vtsi.mVtsPgcit.SetNumPGCs(2, 0, 0), 0u);
    for (uint16_t p = 0; p < 2; ++p) {
        CHDPGCI& pgc = *vtsi.mVtsPgcit.GetPGCI(p);
        pgc.SetNumPrograms(1);
        pgc.SetNumCells(5);
        pgc.mPgmap.SetMapEntry(0, 1);
        for (uint16_t j = 0; j < 5; ++j) {
            uint8_t* record = pgc.mCPbit.Record(j);
            record[0] = j == 4 ? 0x08 : 0x00;
            IfoBytes::Put32(record + 8, 10u * j);
            IfoBytes::Put32(record + 20, 10u * j + 9);
        }
    }
    vtsi.SetTitleVOBLength(50);
    ASSERT_EQ(vtsi.PreCompile(), 0u);
    const unsigned long long distance =
        (unsigned long long)(vtsi.mVtsiMat.Field32(0x00C) - vtsi.mVtsiMat.Field32(0x01C)) * 16384;

    const unsigned long long base = 8000;
    std::vector<unsigned long long> bits;
    vtsi.FillSeamBits(4, bits, base);
    ASSERT_EQ(bits.size(), 4u);
    QTemporaryDir dir;
    ASSERT_EQ(vtsi.WriteFiles(dir.path(), 1), 0u);
    const std::vector<uint8_t> ifo = HDTest::FileBytes(dir.filePath(QStringLiteral("HV001I01.IFO")));
    for (size_t k = 0; k < bits.size(); k += 2) {
        // The IFO address is the flag bit of a cell-4 entry in the written file; the BUP's follows.
        const unsigned long long bit = bits[k] - base;
        ASSERT_LT(bit / 8, ifo.size());
        EXPECT_EQ(ifo[bit / 8], 0x08) << k;
        EXPECT_EQ(bit % 8, 3u);
        EXPECT_EQ(IfoBytes::Get32(ifo.data() + bit / 8 + 8), 40u) << k;
        EXPECT_EQ(bits[k + 1], bits[k] + distance);
    }
    EXPECT_LT(bits[0], bits[2]);
    // PGC 1 follows the search pointers: GetSeamBit names the same entry.
    unsigned long long ifoBit = 0, bupBit = 0;
    vtsi.GetSeamBit(4, ifoBit, bupBit);
    EXPECT_EQ(ifoBit, bits[0] - base);
    EXPECT_EQ(bupBit, bits[1] - base);
}

TEST(HDVtsiLayout, AFailedWriteLeavesNoFile)
{
    CHDVtsi vtsi;
    vtsi.PreCompile();
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("gone"));
    EXPECT_EQ(vtsi.WriteFiles(missing, 3), CDVDClass::kFileWriteError);
    EXPECT_FALSE(QFile::exists(missing + QStringLiteral("/HV003I01.IFO")));
    EXPECT_EQ(CHDVtsi::IfoName(12), QStringLiteral("HV012I01.IFO"));
    EXPECT_EQ(CHDVtsi::BupName(12), QStringLiteral("HV012I01.BUP"));
}

TEST(HDVtsiCompile, StoriesMakeTitlesOverTheTrackCells)
{
    // Four chapters of 3 s; chapter 2 ends with a jump to chapter 3 (the next: nothing to do) and a
    // story plays chapters 3 and 1, another chapter 4. The palette: white, then pure red.
    HDTitleSetFixture f({3, 3, 3, 3});
    const std::vector<DVDOID>& m = f.markers;
    f.project.object(m[1])->endTarget = m[2];
    addStory(f.project, f.track, {m[2], m[0]});
    addStory(f.project, f.track, {m[3]});
    const DVDOID palette = f.project.add({});
    std::vector<uint32_t> colors(16, 0xFF0000);
    colors[0] = 0xFFFFFF;
    f.project.paletteColors[palette] = colors;
    f.project.facts(f.track).palette = palette;
    f.map();
    ASSERT_EQ(f.mapper.GetNumPlaylistsInMovie(0), 3u);

    ASSERT_EQ(f.vtsi.Compile(&f.project, 0, &f.vobus, &f.mapper), 0u);
    EXPECT_EQ(f.vtsi.GetTitleVOBLength(), 120u);
    // Without menus: the dummy menu's length and a menu domain.
    EXPECT_TRUE(f.vtsi.HasMenu());
    EXPECT_EQ(f.vtsi.GetMenuVOBLength(), f.mapper.GetDummyVOBDefaultLength(0));

    // Three title PGCs, titles 1 to 3, all entry PGCs.
    ASSERT_GE(f.vtsi.mVtsPgcit.GetNumPGCs(), 3u);
    for (uint16_t p = 0; p < 3; ++p) {
        const uint8_t* srp = f.vtsi.mVtsPgcit.SearchPointer(p);
        EXPECT_EQ(srp[0] & 0x80, 0x80) << p;
        EXPECT_EQ(srp[1], p + 1) << p;
    }
    CHDPGCI& title = *f.vtsi.mVtsPgcit.GetPGCI(0);
    const uint8_t* white = title.mGI.bytes + HD_PGC_GI::kPalette;
    EXPECT_EQ((std::vector<int>{white[0], white[1], white[2], white[3]}), (std::vector<int>{0, 235, 128, 128}));
    EXPECT_EQ((std::vector<int>{white[4], white[5], white[6], white[7]}), (std::vector<int>{0, 81, 239, 90}));
    // Chapter 2's end plays into chapter 3: its cell command is all zero and no post command comes.
    EXPECT_EQ(title.mCmdt.NumPost(), 0);
    for (uint16_t i = 0; i < title.mCmdt.NumCell(); ++i)
        EXPECT_EQ(title.mCmdt.mCell[i], HD_NAV_CMD{}) << i;

    QTemporaryDir dir;
    const QStringList lines = writeAndRead(f.vtsi, dir);
    EXPECT_EQ(withPrefix(lines, QStringLiteral("ptt.")).join(QLatin1Char('\n')).toStdString(),
              "ptt.titles 3\nptt.1 chapters 4 1.1 1.2 1.3 1.4\nptt.2 chapters 2 2.1 2.2\nptt.3 chapters 1 3.1");
    EXPECT_EQ(withPrefix(lines, QStringLiteral("tmap.")).join(QLatin1Char('\n')).toStdString(),
              "tmap.count 3\n"
              "tmap.1 unit 1 entries 11 10 20* 30 40 50* 60 70 80* 90 100 110*\n"
              "tmap.2 unit 1 entries 5 70 80* 0 10 20*\n"
              "tmap.3 unit 1 entries 2 100 110*");
    EXPECT_TRUE(lines.contains(QStringLiteral("entries 12"))); // twelve VOBUs in the map
    EXPECT_TRUE(lines.contains(QStringLiteral("menu.0.1 category 82 30 00 00 parental 0000")));
}

TEST(HDVtsiCompile, TitleWithoutTrackIsOneDummyCellAndAStillMenu)
{
    DVDCompileProjectInMemory project;
    project.addTitleSet();
    // Without a track the dummies take the title set's menu format.
    HDMovieTest::SetMenuSpec(project, 0, 1920, 1080);
    CHDDVDMapper mapper;
    ASSERT_EQ(mapper.BuildMap(&project, 1, 0), 0u);
    CHDVobuTable vobus(mapper.GetDummyVOBDefaultTimecodeFormat(0));
    ASSERT_EQ(mapper.FillUpVobuTableForDummyVOB(0, &vobus), 0u);

    CHDVtsi vtsi;
    ASSERT_EQ(vtsi.Compile(&project, 0, &vobus, &mapper), 0u);
    EXPECT_TRUE(vtsi.HasMenu());
    EXPECT_EQ(vtsi.GetMenuVOBLength(), mapper.GetDummyVOBDefaultLength(0));
    EXPECT_EQ(vtsi.mVtsPgcit.GetNumPGCs(), 1u);
    const CHDPGCI& title = *vtsi.mVtsPgcit.GetPGCI(0);
    EXPECT_EQ(title.NumCells(), 1u);
    EXPECT_EQ(title.mGI.bytes[HD_PGC_GI::kPalette + 1], 16);
    const CHDPGCI& still = *vtsi.mVtsmPgciUT.GetPGCI(0, 0);
    EXPECT_EQ(still.NumCells(), 1u);
    EXPECT_EQ(still.mCPbit.Record(0)[2], 255); // an endless still
    EXPECT_EQ(IfoBytes::Get32(still.mCPbit.Record(0) + 20), mapper.GetDummyVOBDefaultLength(0) - 1);
    EXPECT_EQ(vtsi.mVtsiMat.Field16(CHDVtsiMat::kVTSMNumSubpictures), 0u);

    // The controller's menu compile gives the dummy menu EVO its cell and VOBU map.
    const uint32_t start = 0, last = vtsi.GetMenuVOBLength() - 1, vob = 1;
    vtsi.mVtsmCAdt.SetCellMap(&start, &last, &vob, 1);
    vtsi.mVtsmCAdt.SetNumVobIDs(1);
    vtsi.mVtsmVobuAdmap.SetVobuMap(&start, 1);
    QTemporaryDir dir;
    const QStringList lines = writeAndRead(vtsi, dir);
    EXPECT_TRUE(lines.contains(QStringLiteral("title.pgcs 1")));
    EXPECT_TRUE(lines.contains(QStringLiteral("menu.units 1")));
    EXPECT_TRUE(lines.contains(QStringLiteral("ptt.1 chapters 1 1.1")));
}
#endif

TEST(HDVtsiCompile, PreconditionOnRegisterEightComparesTheShiftedValue)
{
    HDTitleSetFixture f({3, 3});
    const DVDOID second = addTrack(f.project, 1, 1, kHDVtsiSecond * 5, QStringLiteral("Second"));
    f.project.addTitleSet({f.track});
    f.project.addTitleSet({second});
    DVDCompileProjectInMemory::Object condition;
    condition.conditionEnabled = true;
    condition.elseTarget = second;
    const DVDOID cond = f.project.add(condition);
    f.project.object(f.track)->preCondition = cond;
    auto& facts = f.project.facts(cond);
    facts.conditionRegister = 8;
    facts.conditionValue = 3;
    facts.conditionOperator = 1;
    f.map();
    ASSERT_EQ(f.vtsi.Compile(&f.project, 0, &f.vobus, &f.mapper), 0u);

    uint16_t kind = 0, number = 0, element = 0, relay = 0, other = 0;
    ASSERT_TRUE(f.mapper.GetTitleCondJumpTarget(0, kind, number, element));
    f.mapper.TranslateCrossVTSMTarget(255, relay, kind, number, element, other);
    // The precondition takes the five lines the chapter router keeps free in front of it.
    CHDPGCI expected;
    ASSERT_EQ(expected.InstallVtsChapterRouterCmds(2, 0, 0, 0), 0u);
    ASSERT_EQ(expected.InsertMoviePreCondition(8, 3072, 1, kind, number, element, relay), 0u);
    const CHDPGCI& title = *f.vtsi.mVtsPgcit.GetPGCI(0);
    for (uint16_t i = 0; i < 5; ++i)
        EXPECT_EQ(title.mCmdt.mPre[i], expected.mCmdt.mPre[i]) << i;
    // The highlighted-button register holds the button number times 1024: button 3 passes the test
    // and plays chapter 1; the plain value 3 does not.
    for (const uint16_t value : {uint16_t(3 << 10), uint16_t(3)}) {
        Machine m;
        m.hd = true;
        m.s[8] = value;
        m.g[5] = 1;
        const Machine::Exit e = m.run(pre(title));
        EXPECT_EQ(e.form == kBreak, value == 3072) << value << " left at line " << e.line;
    }
}

TEST(HDVtsiCompile, ChapterRouterAndRelayLeadToTheChaptersTheyName)
{
    // Three chapters; the title's next target is a second title set's track.
    HDTitleSetFixture f({2, 2, 2});
    const DVDOID second = addTrack(f.project, 1, 1, kHDVtsiSecond * 5, QStringLiteral("Second"));
    f.project.object(f.track)->nextTarget = second;
    f.project.addTitleSet({f.track});
    f.project.addTitleSet({second});
    f.map();
    ASSERT_EQ(f.vtsi.Compile(&f.project, 0, &f.vobus, &f.mapper), 0u);
    CHDPGCI& title = *f.vtsi.mVtsPgcit.GetPGCI(0);

    // The chapter router plays the chapter that GPRM5 names: chapter 1 from the start, the others
    // by a link to their program.
    for (uint16_t chapter = 1; chapter <= 3; ++chapter) {
        Machine m;
        m.hd = true;
        m.g[5] = chapter;
        const Machine::Exit e = m.run(pre(title));
        if (chapter == 1) {
            EXPECT_EQ(e.form, kBreak);
        } else {
            EXPECT_EQ(e.form, kLinkPGN) << chapter;
            EXPECT_EQ(e.target, chapter);
        }
        EXPECT_EQ(m.g[5], 0) << chapter;
    }
    // The next relay calls the manager menus' movie relay (VMGM PGC 2, resume cell 1) with GPRM3
    // naming chapter 1 of title 2, the second title set's title.
    const uint16_t relayIndex = IfoBytes::Get16(title.mGI.bytes + HD_PGC_GI::kNextPGC);
    ASSERT_EQ(relayIndex, 2u);
    CHDPGCI& relay = *f.vtsi.mVtsPgcit.GetPGCI(uint16_t(relayIndex - 1));
    Machine m;
    m.hd = true;
    const Machine::Exit e = m.run(pre(relay));
    EXPECT_EQ(e.form, kCallSSVMGMPGC);
    EXPECT_EQ(e.target, 2u);
    EXPECT_EQ(m.g[3], 1 * 256 + 2);
    EXPECT_EQ(relay.NumCells(), title.NumCells());
}

TEST(HDVtsiCompile, MenuSourcesAndKeyRouters)
{
    // Sixty chapters whose menu key leads to the first menu; a chapter menu and an audio menu.
    HDTitleSetFixture f(std::vector<uint32_t>(60, 1));
    f.menus = addMenus(f.project, 2);
    f.project.object(f.track)->chapterMenuTarget = f.menus[0];
    f.project.object(f.track)->audioMenuTarget = f.menus[1];
    for (const DVDOID marker : f.markers)
        f.project.object(marker)->menuKeyTarget = f.menus[0];
    f.map();
    const uint32_t root = f.mapper.GetRootMenuPGC(0);
    // The controller sizes the menu tables.
    f.vtsi.mVtsmPgciUT.SetNumLUs(1);
    ASSERT_TRUE(f.vtsi.mVtsmPgciUT.SetNumPGCs(0, uint16_t(f.mapper.GetNumVTSMPGCs(0)), uint16_t(root), 0));
    ASSERT_EQ(f.vtsi.Compile(&f.project, 0, &f.vobus, &f.mapper), 0u);
    EXPECT_EQ(f.vtsi.GetMenuVOBLength(), 0u); // menus of its own: the controller's

    const uint16_t chapterMenu = uint16_t(f.mapper.GetChapterMenuPGC(0));
    const uint16_t audioMenu = uint16_t(f.mapper.GetAudioMenuPGC(0));
    EXPECT_EQ(f.vtsi.mVtsmPgciUT.GetLU(0)->SearchPointer(chapterMenu)[1] >> 4, 7);
    EXPECT_EQ(f.vtsi.mVtsmPgciUT.GetLU(0)->SearchPointer(audioMenu)[1] >> 4, 5);
    EXPECT_EQ(f.vtsi.mVtsmPgciUT.SearchPointer(0)[3], 0xA8);

    // 60 keys in routers of 25, 25 and 10.
    uint32_t total = 0;
    const uint32_t routers = f.mapper.GetMovieKeyPGCs(0, &total, nullptr, nullptr);
    ASSERT_EQ(total, 60u);
    ASSERT_EQ(routers, 3u);
    std::vector<uint16_t> playlists(61), keys(61);
    f.mapper.GetMovieKeyPGCs(0, &total, playlists.data(), keys.data());
    playlists[60] = keys[60] = 100;
    const uint16_t counts[3] = {25, 25, 10};
    for (uint16_t r = 0; r < 3; ++r) {
        CHDPGCI expected;
        ASSERT_EQ(expected.InstallKeyRouter(counts[r], playlists.data() + 25 * r, keys.data() + 25 * r), 0u);
        if (r == 0) {
            // Router 0 also carries the root key commands and the root key router over all three.
            // The plan gives the title set a router of each kind, so both link lines are written.
            ASSERT_GE(f.mapper.GetVTSNumMenuRouterPGCs(0), 1u);
            ASSERT_GE(f.mapper.GetVTSNumCmdSeqRouterPGCs(0), 1u);
            expected.InstallVTSMRootKeyCmds(f.mapper.GetVTSMenuRouterPGC(0, 0), f.mapper.GetVTSCmdSeqRouterPGC(0, 0),
                                            f.mapper.GetVTSFPSetupPGC(0));
            expected.InstallRootKeyRouter(3, root, 25, playlists.data(), keys.data());
        }
        for (uint16_t n = 0; n < counts[r]; ++n) {
            uint16_t kind = 0, number = 0, element = 0, other = 0, relay = 0;
            const uint32_t pair = 25u * r + n;
            ASSERT_TRUE(f.mapper.GetTitleKeyTarget(f.mapper.GetTitleIndex(0, playlists[pair]), keys[pair], kind, number,
                                                   element, other));
            f.mapper.TranslateCrossVTSMTarget(0, relay, kind, number, element, other);
            ASSERT_EQ(expected.InstallInlineVTSMKeyJump(n, kind, number, element, relay), 0u);
        }
        const CHDPGCI& router = *f.vtsi.mVtsmPgciUT.GetPGCI(0, uint16_t(root + r));
        ASSERT_EQ(router.mCmdt.NumPre(), expected.mCmdt.NumPre()) << "router " << r;
        for (uint16_t i = 0; i < expected.mCmdt.NumPre(); ++i)
            EXPECT_EQ(router.mCmdt.mPre[i], expected.mCmdt.mPre[i]) << "router " << r << " line " << i;
    }
}
