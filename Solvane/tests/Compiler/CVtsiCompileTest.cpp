// The compile of a title set over synthetic VOBU tables: title PGCs with their cells, seamless and
// discontinuity flags, chapter-end commands, subpicture streams, palette, the track-less title set,
// previous and next PGCs, and the builds it refuses by name. The written files are read back by
// libdvdread.
#include "CompilerTestSupport.h"

#include "Compiler/CDVDCompileMessenger.h"
#include "Compiler/CDVDMapper.h"
#include "Compiler/CVobuTable.h"
#include "Compiler/CVtsi.h"
#include "CoreUtils/ToolSupport/CStdFile.h"

#include <cstring>

using namespace CompilerTest;

namespace {

constexpr uint64_t kSecond = 27027000ull; // NTSC

// `cells` cells of two half-second VOBUs each, 100 sectors a VOBU; program and cell id = cell + 1.
std::unique_ptr<CVobuTable> vobusForCells(uint16_t cells)
{
    auto vobus = std::make_unique<CVobuTable>(kTimeCode2997);
    for (uint16_t i = 0; i < 2 * cells; ++i)
        EXPECT_EQ(vobus->AppendVobuAtFrame(100u * i, 15u * i, 1, uint16_t(i / 2 + 1), uint16_t(i / 2 + 1)), 0u);
    vobus->SetTotalBlocks(200u * cells);
    vobus->SetTotalFrames(30u * cells);
    return vobus;
}

std::unique_ptr<CDVDMapper> buildMap(const DVDCompileProject& project)
{
    auto mapper = std::make_unique<CDVDMapper>();
    EXPECT_EQ(mapper->BuildMap(&project, 1, 0), 0u);
    return mapper;
}

// A used subtitle stream of the track shown as decode4x3 in 4:3 and decodeWide in the wide modes.
DVDOID addSubtitle(DVDCompileProjectInMemory& project, DVDOID track, uint32_t decode4x3, uint32_t decodeWide,
                   uint16_t language)
{
    const uint32_t index = project.getNumTrackSubtitleStreams(track, false);
    project.addSubtitleClip(track, index, 0, kSecond, {});
    const DVDOID stream = project.getTrackSubtitleStreamID(track, index);
    auto& facts = project.facts(stream);
    facts.decode[0] = decode4x3;
    facts.decode[1] = facts.decode[2] = facts.decode[3] = decodeWide;
    facts.language = language;
    return stream;
}

#ifdef SOLVANE_VTSI_READ_CHECK
// Lays the title set out, writes VTS_01_0.IFO and its BUP and answers libdvdread's lines.
QStringList readBack(CVtsi& vtsi, const QTemporaryDir& dir)
{
    EXPECT_EQ(vtsi.PreCompile(), 0u);
    QDir(dir.path()).mkdir(QStringLiteral("VIDEO_TS"));
    for (const char* name : {"/VIDEO_TS/VTS_01_0.IFO", "/VIDEO_TS/VTS_01_0.BUP"}) {
        CStdFile out((dir.path() + QLatin1String(name)).toUtf8().constData(), CStdFile::kModeCreateTruncate);
        EXPECT_EQ(vtsi.WriteTo(out), 0u);
    }
    const ToolRun run = runTool(QStringLiteral(SOLVANE_VTSI_READ_CHECK), {dir.path(), QStringLiteral("1")});
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    QStringList lines;
    for (const QString& line : run.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.startsWith(QLatin1String("libdvdread")) && !line.startsWith(QLatin1Char('*')))
            lines << line;
    return lines;
}

QStringList linesStartingWith(const QStringList& lines, const QStringList& prefixes)
{
    QStringList out;
    for (const QString& line : lines)
        for (const QString& prefix : prefixes)
            if (line.startsWith(prefix + QLatin1Char(' '))) {
                out << line;
                break;
            }
    return out;
}

QString commandBytes(const NAV_CMD& cmd)
{
    QStringList bytes;
    for (uint8_t b : cmd)
        bytes << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0'));
    return bytes.join(QLatin1Char(' '));
}
#endif

} // namespace

#ifdef SOLVANE_VTSI_READ_CHECK
TEST(VtsiCompile, TitleSetWithoutTrackIsOneTitleOfOneCellAndThePlaceholderMenu)
{
    DVDCompileProjectInMemory project;
    project.addTitleSet();
    project.addTitleSet({addTrack(project, 1)});
    const auto mapper = buildMap(project);
    const auto vobus = vobusForCells(1);

    CVtsi vtsi;
    ASSERT_EQ(vtsi.Compile(&project, 0, vobus.get(), mapper.get()), 0u);
    EXPECT_TRUE(vtsi.HasMenu());
    EXPECT_EQ(vtsi.GetMenuVOBLength(), 57u);
    EXPECT_EQ(vtsi.GetTitleVOBLength(), 200u);

    QTemporaryDir dir;
    const QStringList lines = readBack(vtsi, dir);
    const uint32_t ifo = vtsi.Size() / 2048;
    const QStringList expected = {
        QStringLiteral("vts_id DVDVIDEO-VTS"),
        QStringLiteral("vts_last_sector %1 vtsi_last_sector %2").arg(57 + 2 * ifo + 200 - 1).arg(ifo - 1),
        QStringLiteral("vobs %1 %2").arg(ifo).arg(ifo + 57),
        QStringLiteral("ptt_unit 0 chapters 1 1.1"),
        QStringLiteral("pgcit 1"),
        // One second of black-palette title over the whole table.
        QStringLiteral("pgc 0 programs 1 cells 1 time 00:00:01.c0 palette0 00108080"),
        QStringLiteral("pgc_cell 0 0 seamless 0 stc 1 still 0 first 0 last_first 100 last 199 vob 1 cell 1"),
    };
    EXPECT_EQ(lines.mid(0, expected.size()).join(QLatin1Char('\n')).toStdString(),
              expected.join(QLatin1Char('\n')).toStdString());
    const QStringList tables = linesStartingWith(lines, {"menu_lus", "c_adt", "menu_c_adt", "admap"});
    EXPECT_EQ(tables.join(QLatin1Char('\n')).toStdString(),
              QStringList({QStringLiteral("menu_lus 1"), QStringLiteral("c_adt 0 vob 1 cell 1 0 199"),
                           QStringLiteral("menu_c_adt 0 vob 1 cell 1 0 56"), QStringLiteral("admap 2 0 100")})
                  .join(QLatin1Char('\n'))
                  .toStdString());
    EXPECT_TRUE(lines.contains(
        QStringLiteral("menu_pgc_cell 0 0 seamless 0 stc 1 still 255 first 0 last_first 0 last 56 vob 1 cell 1")));
}

TEST(VtsiCompile, TitlePGCsCarryCellFlagsChapterEndsAndSubpictureStreams)
{
    // Four chapters of two cells. Chapter 2 ends with a jump to chapter 4, chapter 4 with one back
    // to chapter 1; cell 5 (chapter 3's first) has a two-second still, cell 8 is a VOBU still.
    DVDCompileProjectInMemory project;
    const DVDOID track = addTrack(project, 4, 2);
    const std::vector<DVDOID> m = project.object(track)->markers;
    project.object(m[2])->endTarget = m[6];
    project.object(m[6])->endTarget = m[0];
    project.markerStillTimes[m[4]] = 2 * kSecond;
    project.facts(m[7]).vobuStill = true;
    // A story playing chapter 3 (cells 5, 6) and then chapter 2 (cells 3, 4), with subpicture stream 2 only.
    const DVDOID story = addStory(project, track, {m[4], m[2]});
    project.facts(story).subtitleFlags = 0x2;
    // Two subtitle streams shown as 4:3 streams 1 and 2 of a 4:3 track; a red first palette colour.
    addSubtitle(project, track, 1, 0, 0x656E);
    addSubtitle(project, track, 2, 0, 0x6672);
    const DVDOID palette = project.add({});
    project.paletteColors[palette] = std::vector<uint32_t>(16, 0xFF0000);
    project.facts(track).palette = palette;
    project.addTitleSet({track});
    const auto mapper = buildMap(project);
    const auto vobus = vobusForCells(8);

    CVtsi vtsi;
    ASSERT_EQ(vtsi.Compile(&project, 0, vobus.get(), mapper.get()), 0u);

    // The story's virtual stream 1: 4:3 position 1 and the second stream's language.
    uint16_t language = 0;
    uint8_t pos[4] = {9, 9, 9, 9};
    EXPECT_EQ(CVtsi::GetNumVirtSubtitleTracks(&project, track), 2u);
    ASSERT_EQ(CVtsi::GetVirtSubtitleTrackProps(&project, track, 1, language, pos[0], pos[1], pos[2], pos[3]), 0u);
    EXPECT_EQ(language, 0x6672);
    EXPECT_EQ(pos[0], 1);
    EXPECT_EQ(pos[1] + pos[2] + pos[3], 0);

    QTemporaryDir dir;
    const QStringList lines = readBack(vtsi, dir);
    NAV_CMD toChapter4{}, toChapter1{};
    CPGCI::SetCmdType30(toChapter4, 4, 0);
    CPGCI::SetCmdType30(toChapter1, 1, 0);
    const QStringList expected = {
        QStringLiteral("subp_streams 2 en fr"),
        QStringLiteral("ptt_unit 0 chapters 4 1.1 1.2 1.3 1.4"),
        QStringLiteral("ptt_unit 1 chapters 2 2.1 2.2"),
        QStringLiteral("pgcit 2"),
        // Pre commands: the chapter router; two cell commands; the last one again as post command 1.
        QStringLiteral("pgc 0 programs 4 cells 8 time 00:00:08.c0 palette0 0051ef5a commands 15 1 2"),
        QStringLiteral("pgc_cell 0 0 seamless 0 stc 1 still 0 first 0 last_first 100 last 199 vob 1 cell 1"),
        // Consecutive cells of one chapter, and across chapters without an end action: seamless.
        QStringLiteral("pgc_cell 0 1 seamless 1 stc 0 still 0 first 200 last_first 300 last 399 vob 1 cell 2"),
        QStringLiteral("pgc_cell 0 2 seamless 1 stc 0 still 0 first 400 last_first 500 last 599 vob 1 cell 3"),
        QStringLiteral("pgc_cell 0 3 seamless 1 stc 0 still 0 first 600 last_first 700 last 799 vob 1 cell 4"),
        QStringLiteral("pgc_cell_mode 0 3 vobu_still 0 command 1"),
        // After a chapter with an end action, and after a still: not seamless.
        QStringLiteral("pgc_cell 0 4 seamless 0 stc 0 still 2 first 800 last_first 900 last 999 vob 1 cell 5"),
        QStringLiteral("pgc_cell 0 5 seamless 0 stc 0 still 0 first 1000 last_first 1100 last 1199 vob 1 cell 6"),
        QStringLiteral("pgc_cell 0 6 seamless 1 stc 0 still 0 first 1200 last_first 1300 last 1399 vob 1 cell 7"),
        // A VOBU still is never seamless.
        QStringLiteral("pgc_cell 0 7 seamless 0 stc 0 still 0 first 1400 last_first 1500 last 1599 vob 1 cell 8"),
        QStringLiteral("pgc_cell_mode 0 7 vobu_still 1 command 2"),
        QStringLiteral("pgc_subp 0 0 80000000"),
        QStringLiteral("pgc_subp 0 1 81000000"),
        QStringLiteral("pgc_post 0 0 ") + commandBytes(toChapter1),
        QStringLiteral("pgc_cell_command 0 0 ") + commandBytes(toChapter4),
        QStringLiteral("pgc_cell_command 0 1 ") + commandBytes(toChapter1),
        // The story: cell 3 after cell 6 starts with a discontinuity.
        QStringLiteral("pgc 1 programs 2 cells 4 time 00:00:04.c0 palette0 0051ef5a commands 13 0 0"),
        QStringLiteral("pgc_cell 1 0 seamless 0 stc 1 still 2 first 800 last_first 900 last 999 vob 1 cell 5"),
        QStringLiteral("pgc_cell 1 1 seamless 0 stc 0 still 0 first 1000 last_first 1100 last 1199 vob 1 cell 6"),
        QStringLiteral("pgc_cell 1 2 seamless 0 stc 1 still 0 first 400 last_first 500 last 599 vob 1 cell 3"),
        QStringLiteral("pgc_cell 1 3 seamless 1 stc 0 still 0 first 600 last_first 700 last 799 vob 1 cell 4"),
        QStringLiteral("pgc_subp 1 1 81000000"),
    };
    const QStringList titles = linesStartingWith(
        lines, {"subp_streams", "ptt_unit", "pgcit", "pgc", "pgc_cell", "pgc_cell_mode", "pgc_subp", "pgc_post",
                "pgc_cell_command"});
    EXPECT_EQ(titles.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
    // Eight cells in the cell address table, one VOBU map entry per VOBU.
    EXPECT_TRUE(lines.contains(QStringLiteral("c_adt 7 vob 1 cell 8 1400 1599")));
    EXPECT_TRUE(lines.contains(QStringLiteral("admap 16 0 100 200 300 400 500 600 700 800 900 1000 1100 1200 1300 "
                                              "1400 1500")));
}
#endif

TEST(VtsiCompile, VirtualSubpictureStreamsFollowTheTrackDisplayModes)
{
    DVDCompileProjectInMemory project;
    const DVDOID track = addTrack(project, 1);
    // 4:3 numbers 2 and 1; wide numbers 1 and 3.
    addSubtitle(project, track, 2, 1, 0x6465);
    addSubtitle(project, track, 1, 3, 0x6A61);
    struct Case {
        uint32_t aspect;
        uint32_t count;
        uint32_t k;
        uint8_t pos[4];
        uint16_t language;
    } cases[] = {
        {0, 2, 0, {1, 0, 0, 0}, 0x6A61}, // 4:3 only: stream 1 is the second stream
        {0, 2, 1, {0, 0, 0, 0}, 0x6465},
        {1, 3, 0, {0, 0, 0, 0}, 0x6465}, // wide and letterbox: the first stream is wide 1
        {1, 3, 2, {0, 1, 1, 0}, 0x6A61},
        {2, 3, 2, {0, 1, 0, 1}, 0x6A61}, // wide and pan-scan
        {3, 3, 1, {0, 0, 0, 0}, 0},      // nothing is number 2 in the wide modes
    };
    for (const Case& c : cases) {
        project.facts(track).aspectRatio = c.aspect;
        EXPECT_EQ(CVtsi::GetNumVirtSubtitleTracks(&project, track), c.count) << c.aspect;
        uint16_t language = 1;
        uint8_t pos[4] = {9, 9, 9, 9};
        EXPECT_EQ(CVtsi::GetVirtSubtitleTrackProps(&project, track, c.k, language, pos[0], pos[1], pos[2], pos[3]), 0u);
        for (int mode = 0; mode < 4; ++mode)
            EXPECT_EQ(pos[mode], c.pos[mode]) << "aspect " << c.aspect << " k " << c.k << " mode " << mode;
        EXPECT_EQ(language, c.language) << c.aspect << " " << c.k;
        // The title's table reads them all at once (virtual streams 0 to 2 here): the same for the ones
        // asked, nothing for the others.
        const std::vector<CVtsi::VirtSubtitleTrack> all = CVtsi::GetVirtSubtitleTracks(&project, track, 0x7u);
        ASSERT_EQ(all.size(), 32u);
        for (int mode = 0; mode < 4; ++mode)
            EXPECT_EQ(all[c.k].positions[mode], c.pos[mode]) << "aspect " << c.aspect << " k " << c.k;
        EXPECT_EQ(all[c.k].language, c.language) << c.aspect << " " << c.k;
        const std::vector<CVtsi::VirtSubtitleTrack> none = CVtsi::GetVirtSubtitleTracks(&project, track, 1u << 5);
        EXPECT_EQ(none[c.k].language, 0u);
    }
    // Without subtitle streams there are none.
    EXPECT_EQ(CVtsi::GetNumVirtSubtitleTracks(&project, addTrack(project, 1)), 0u);
}

TEST(VtsiCompile, PaletteConvertsToLumaAndChromaTruncated)
{
    DVDCompileProjectInMemory project;
    const DVDOID palette = project.add({});
    project.paletteColors[palette] = {0xFF0000, 0x00FF00, 0x0000FF, 0x000000, 0x808080};
    PGC_SP_PLTSET_STRUCT out;
    CVtsi::TranslatePalette(&project, palette, out);
    const uint8_t expected[5][4] = {
        {0, 81, 239, 90},   // 0.257 * 255 + 16 = 81.5; 0.439 * 255 + 128 = 239.9; 128 - 0.148 * 255 = 90.3
        {0, 144, 34, 53},   // 0.504 * 255 + 16 = 144.5; 128 - 0.368 * 255 = 34.2; 128 - 0.291 * 255 = 53.8
        {0, 40, 109, 239},  // 0.098 * 255 + 16 = 40.9; 128 - 0.071 * 255 = 109.9; 0.439 * 255 + 128 = 239.9
        {0, 16, 128, 128},
        {0, 125, 128, 128}, // 0.859 * 128 + 16 = 125.95
    };
    for (int i = 0; i < 5; ++i)
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ(out.entries[i][b], expected[i][b]) << i << " " << b;

    // No palette: sixteen black entries.
    CVtsi::TranslatePalette(&project, 0, out);
    for (const auto& entry : out.entries) {
        EXPECT_EQ(entry[1], 16);
        EXPECT_EQ(entry[2], 128);
        EXPECT_EQ(entry[3], 128);
    }
}

TEST(VtsiCompile, NextTargetGetsACopyOfTheTitlePGCWithItsJump)
{
    DVDCompileProjectInMemory project;
    const DVDOID first = addTrack(project, 2);
    const DVDOID second = addTrack(project, 1, 1, kSecond * 5, QStringLiteral("Second"));
    project.object(first)->nextTarget = second;
    project.addTitleSet({first});
    project.addTitleSet({second});
    const auto mapper = buildMap(project);
    ASSERT_EQ(mapper->GetNumPGCsInVTS(0), 2u);
    const auto vobus = vobusForCells(2);

    CVtsi vtsi;
    ASSERT_EQ(vtsi.Compile(&project, 0, vobus.get(), mapper.get()), 0u);
    CPGCI& title = *vtsi.TitlePGCs().GetPGCI(0);
    CPGCI& next = *vtsi.TitlePGCs().GetPGCI(1);
    EXPECT_EQ(IfoBytes::Get16(title.mGI.bytes + PGC_GI::kNextPGC), 2);
    EXPECT_EQ(IfoBytes::Get16(title.mGI.bytes + PGC_GI::kPrevPGC), 0);
    // The copy plays the same cells; its pre-commands are the jump to the next title.
    ASSERT_EQ(next.NumCells(), title.NumCells());
    EXPECT_EQ(0, std::memcmp(next.mCPbit.Record(0), title.mCPbit.Record(0), 24 * title.NumCells()));
    CPGCI expected;
    uint16_t kind = 0, number = 0, element = 0, other = 0, relay = 0;
    ASSERT_TRUE(mapper->GetTitleNextTarget(0, kind, number, element, other));
    mapper->TranslateCrossVTSMTarget(255, relay, kind, number, element, other);
    expected.InstallNextPrevJumpCmd(kind, number, element, other, relay);
    ASSERT_GT(expected.mCmdt.NumPre(), 0);
    ASSERT_EQ(next.mCmdt.NumPre(), expected.mCmdt.NumPre());
    for (uint16_t i = 0; i < expected.mCmdt.NumPre(); ++i)
        EXPECT_EQ(next.mCmdt.mPre[i], expected.mCmdt.mPre[i]) << i;
    // Only the title PGC is an entry PGC (title 1).
    EXPECT_EQ(vtsi.TitlePGCs().SearchPointer(0)[0], 0x81);
    EXPECT_EQ(vtsi.TitlePGCs().SearchPointer(1)[0] & 0x80, 0);
}

TEST(VtsiCompile, TitlePreconditionComparesTheRegisterItNames)
{
    DVDCompileProjectInMemory project;
    const DVDOID track = addTrack(project, 2);
    const DVDOID second = addTrack(project, 1, 1, kSecond * 5, QStringLiteral("Second"));
    DVDCompileProjectInMemory::Object condition;
    condition.conditionEnabled = true;
    condition.elseTarget = second;
    const DVDOID cond = project.add(condition);
    project.object(track)->preCondition = cond;
    project.addTitleSet({track});
    project.addTitleSet({second});
    const auto mapper = buildMap(project);

    struct Case {
        int32_t reg;
        uint16_t value, op;
        uint16_t type, expectedValue, expectedOp;
    } cases[] = {
        {1, 3, 2, 1, 3, 2},                                                   // a register as it is
        {8, 3, 1, 8, 3 << 10, 1},                                             // shifted into place
        {2, 5, 1, 2, 5 | 0x40, 1},                                            // with its flag bit
        {4, 0, 1, 0xE3, CDVDMapper::EncodeTarget16Value(1, 0, 0), 1},         // a title number
        {5, 7, 1, 0xE3, CDVDMapper::EncodeTarget16Value(1, 6, 0), 1},
        {4, 150, 1, 0xE3, CDVDMapper::EncodeTarget16Value(1, 98, 0), 1},
        {100, 9, 3, 14, 0xC00, 0},
    };
    for (const Case& c : cases) {
        auto& facts = project.facts(cond);
        facts.conditionRegister = c.reg;
        facts.conditionValue = c.value;
        facts.conditionOperator = c.op;
        CVtsi vtsi;
        CPGCI pgc;
        ASSERT_EQ(vtsi.SetupTitleDisplayCondition(&project, mapper.get(), 0, &pgc), 0u);
        uint16_t kind = 0, number = 0, element = 0, relay = 0, other = 0;
        ASSERT_TRUE(mapper->GetTitleCondJumpTarget(0, kind, number, element));
        mapper->TranslateCrossVTSMTarget(255, relay, kind, number, element, other);
        CPGCI expected;
        expected.InsertMoviePreCondition(c.type, c.expectedValue, c.expectedOp, kind, number, element, relay);
        // The test and its jump go to the six lines the title's entry program leaves free.
        ASSERT_NE(expected.mCmdt.mPre[0], NAV_CMD{}) << c.reg;
        for (uint16_t i = 0; i < 6; ++i)
            EXPECT_EQ(pgc.mCmdt.mPre[i], expected.mCmdt.mPre[i]) << "register " << c.reg << " line " << i;
    }

    // A disabled precondition installs nothing.
    project.object(cond)->conditionEnabled = false;
    CVtsi vtsi;
    CPGCI pgc;
    EXPECT_EQ(vtsi.SetupTitleDisplayCondition(&project, mapper.get(), 0, &pgc), 0u);
    EXPECT_EQ(pgc.mCmdt.mPre[0], NAV_CMD{});
}

TEST(VtsiCompile, MenuSideMarksTheChapterMenuAndRoutesTitleKeys)
{
    // A title set with one menu: the track's chapter-menu key and chapter 2's menu key lead to it.
    DVDCompileProjectInMemory project;
    const DVDOID track = addTrack(project, 2);
    const DVDOID menu = addMenus(project, 1).front();
    project.object(track)->chapterMenuTarget = menu;
    project.object(project.object(track)->markers[1])->menuKeyTarget = menu;
    project.addTitleSet({track}, {menu});
    const auto mapper = buildMap(project);
    ASSERT_TRUE(mapper->IsChapterMenu(0));
    const uint32_t root = mapper->GetRootMenuPGC(0);
    ASSERT_EQ(root, 1u);
    const auto vobus = vobusForCells(2);

    CVtsi vtsi;
    // The menu compile has sized the menu tables.
    vtsi.MenuPGCs().SetNumLUs(1);
    ASSERT_TRUE(vtsi.MenuPGCs().SetNumPGCs(0, uint16_t(mapper->GetNumVTSMPGCs(0)), uint16_t(root), 0));
    ASSERT_EQ(vtsi.Compile(&project, 0, vobus.get(), mapper.get()), 0u);
    EXPECT_TRUE(vtsi.HasMenu());
    EXPECT_EQ(vtsi.GetMenuVOBLength(), 0u); // no placeholder

    // The chapter menu: entry type 7, the unit's chapter-menu bit, a jump to the menu's PGC.
    EXPECT_EQ(vtsi.MenuPGCs().GetLU(0)->SearchPointer(0)[0], 0x87);
    EXPECT_EQ(vtsi.MenuPGCs().SearchPointer(0)[3] & 0x08, 0x08);
    uint16_t relay = 0, kind = 0, number = 0, element = 0, other = 0;
    ASSERT_TRUE(mapper->GetChapterMenuTarget(0, &relay, kind, number, element, other));
    CPGCI jump;
    jump.InstallVTSPreCommandJump(-1, kind, number, element, other, relay, 0);
    const CPGCI& chapterMenu = *vtsi.MenuPGCs().GetPGCI(0, 0);
    ASSERT_EQ(chapterMenu.mCmdt.NumPre(), jump.mCmdt.NumPre());
    for (uint16_t i = 0; i < jump.mCmdt.NumPre(); ++i)
        EXPECT_EQ(chapterMenu.mCmdt.mPre[i], jump.mCmdt.mPre[i]) << i;

    // The root menu routes the one key pair (playlist 0, chapter 1), then the end mark.
    uint32_t total = 0;
    uint16_t playlists[2] = {}, keys[2] = {};
    ASSERT_EQ(mapper->GetMovieKeyPGCs(0, &total, playlists, keys), 1u);
    ASSERT_EQ(total, 1u);
    EXPECT_EQ(playlists[0], 0);
    EXPECT_EQ(keys[0], 1);
    playlists[1] = keys[1] = 100;
    CPGCI router;
    router.InstallKeyRouter(1, playlists, keys);
    router.InstallVTSMRootKeyCmds(mapper->GetVTSMenuRouterPGC(0, 0),
                                  mapper->GetVTSNumCmdSeqRouterPGCs(0) ? mapper->GetVTSCmdSeqRouterPGC(0, 0) : 0,
                                  mapper->GetVTSFPSetupPGC(0));
    router.InstallRootKeyRouter(1, root, 25, playlists, keys);
    relay = 0;
    ASSERT_TRUE(mapper->GetTitleKeyTarget(0, 1, kind, number, element, other));
    mapper->TranslateCrossVTSMTarget(0, relay, kind, number, element, other);
    ASSERT_EQ(router.InstallInlineVTSMKeyJump(0, kind, number, element, relay), 0u);
    const CPGCI& rootMenu = *vtsi.MenuPGCs().GetPGCI(0, uint16_t(root));
    ASSERT_EQ(rootMenu.mCmdt.NumPre(), 22); // 16 lines of root commands, one range of four, the end and resume
    for (uint16_t i = 0; i < 22; ++i)
        EXPECT_EQ(rootMenu.mCmdt.mPre[i], router.mCmdt.mPre[i]) << i;
    EXPECT_NE(rootMenu.mCmdt.mPre[17], NAV_CMD{}); // the key's jump
}

TEST(VtsiCompile, EndActionsOutsideTheTitleCallTheManagerAndFollowTheLastChapters)
{
    // Chapter 1 ends in a menu, chapter 2 (the last) goes back to chapter 1, the track ends in the
    // menu too and waits five seconds at its end.
    DVDCompileProjectInMemory project;
    const DVDOID track = addTrack(project, 2);
    const DVDOID menu = addMenus(project, 1).front();
    const std::vector<DVDOID> m = project.object(track)->markers;
    project.object(m[0])->endTarget = menu;
    project.object(m[1])->endTarget = m[0];
    project.object(track)->endTarget = menu;
    project.facts(track).waitAfterPlayback = true;
    project.facts(track).stillTime = 5;
    project.addTitleSet({track}, {menu});
    const auto mapper = buildMap(project);
    const auto vobus = vobusForCells(2);

    CVtsi vtsi;
    ASSERT_EQ(vtsi.Compile(&project, 0, vobus.get(), mapper.get()), 0u);
    const CPGCI& pgc = *vtsi.TitlePGCs().GetPGCI(0);

    uint16_t kind = 0, number = 0, element = 0, other = 0;
    ASSERT_TRUE(mapper->GetChapterEndTarget(0, 0, kind, number, element, other));
    NAV_CMD toMenu{}, toChapter1{};
    CPGCI::SetCmdType13(toMenu,
                        uint16_t(CDVDMapper::GetVMGMFirstEndPGC() +
                                 mapper->GetVMGMPGCOffset(0, kind, number, element, 0) + 1),
                        1);
    CPGCI::SetCmdType30(toChapter1, 1, 0);
    ASSERT_EQ(pgc.mCmdt.NumCell(), 2);
    EXPECT_EQ(pgc.mCmdt.mCell[0], toMenu);
    EXPECT_EQ(pgc.mCmdt.mCell[1], toChapter1);
    EXPECT_EQ(pgc.mCPbit.Record(0)[3], 1);
    EXPECT_EQ(pgc.mCPbit.Record(1)[3], 2);

    // Post command 1 is the last chapter's jump; the title's end jump follows it, and it leaves the
    // title domain by a call to the menu relay with resume cell 1 (a JumpSS is not allowed there).
    CPGCI end;
    uint16_t relay = 0;
    ASSERT_TRUE(mapper->GetTitleEndTarget(0, &relay, kind, number, element, other));
    const int16_t length = end.InstallVTSPostCommandJump(-1, kind, number, element, other, relay, 1);
    ASSERT_GT(length, 0);
    ASSERT_EQ(pgc.mCmdt.NumPost(), 1 + length);
    EXPECT_EQ(pgc.mCmdt.mPost[0], toChapter1);
    for (int16_t i = 0; i < length; ++i)
        EXPECT_EQ(pgc.mCmdt.mPost[1 + i], end.mCmdt.mPost[i]) << i;
    NAV_CMD callRelay{};
    CPGCI::SetCmdType13(callRelay, uint16_t(relay + 1), 1);
    EXPECT_EQ(pgc.mCmdt.mPost[length], callRelay);
    EXPECT_EQ(pgc.mGI.bytes[PGC_GI::kStillTime], 5);
}

namespace {

class VtsiCompileRefusal : public LogFixture {
protected:
    // Compiles title set 0 with the log recorded; the status.
    uint32_t compile(uint16_t cells)
    {
        const auto mapper = buildMap(project);
        const auto vobus = vobusForCells(cells);
        CVtsi vtsi;
        vtsi.mMessenger = &messenger;
        return vtsi.Compile(&project, 0, vobus.get(), mapper.get());
    }
    QStringList errors() const
    {
        QStringList out;
        for (const LogLine& line : log->lines())
            if (line.flag == 2)
                out << line.text;
        return out;
    }

    DVDCompileProjectInMemory project;
    CDVDCompileMessenger messenger{&project, nullptr};
};

} // namespace

TEST_F(VtsiCompileRefusal, PlaylistCellWithoutMarkerNamesTheTrack)
{
    const DVDOID track = addTrack(project, 2, 2, kSecond * 5, QStringLiteral("Feature"));
    project.addTitleSet({track});
    const auto mapper = buildMap(project);
    // The marker list lost its last cell after the cells were numbered.
    project.object(track)->markers.pop_back();
    const auto vobus = vobusForCells(4);
    CVtsi vtsi;
    vtsi.mMessenger = &messenger;
    EXPECT_EQ(vtsi.Compile(&project, 0, vobus.get(), mapper.get()), CVtsi::COMP_CELL_WITHOUT_MARKER_ERR);
    EXPECT_EQ(errors(), QStringList{messageText(CVtsi::COMP_CELL_WITHOUT_MARKER_ERR, QStringLiteral("Feature"),
                                                QStringLiteral("4"))});
}

TEST_F(VtsiCompileRefusal, TwoStreamsWithOneSubpictureNumberInAModeNameTheTrack)
{
    const DVDOID track = addTrack(project, 1, 1, kSecond * 5, QStringLiteral("Feature"));
    project.addTitleSet({track});
    addSubtitle(project, track, 1, 1, 0x656E);
    addSubtitle(project, track, 2, 1, 0x6672);
    // A 4:3 track: the wide numbers do not count.
    EXPECT_EQ(compile(1), 0u);
    EXPECT_TRUE(errors().isEmpty());
    // Wide and letterbox: both streams are wide stream 1.
    project.facts(track).aspectRatio = 1;
    EXPECT_EQ(compile(1), CVtsi::COMP_SUBPICTURE_NUMBER_CLASH_ERR);
    EXPECT_EQ(errors(), QStringList{messageText(CVtsi::COMP_SUBPICTURE_NUMBER_CLASH_ERR, QStringLiteral("Feature"),
                                                QStringLiteral("1"))});
}

TEST_F(VtsiCompileRefusal, KeyPairWithoutTargetNamesTheTrack)
{
    const DVDOID track = addTrack(project, 2, 1, kSecond * 5, QStringLiteral("Feature"));
    project.addTitleSet({track});
    // A menu key to an object that is gone, on a disc without menus.
    project.object(project.object(track)->markers[1])->menuKeyTarget = 0x0001000100FFFF00ull;
    EXPECT_EQ(compile(2), CVtsi::COMP_CONNECTION_ERR);
    EXPECT_EQ(errors(), QStringList{messageText(CVtsi::COMP_CONNECTION_ERR, QStringLiteral("Feature"))});
}
