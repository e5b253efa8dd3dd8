// The menu compiler over in-memory projects: button routers, language units, cells, the time-out
// and go-up commands, and the title set's IFO as libdvdread reads it.
#include "Compiler/CCompileController.h"
#include "Compiler/CDVDMapper.h"
#include "Compiler/CDVDMenuCompiler.h"
#include "Compiler/CVobuTable.h"
#include "Compiler/CVtsi.h"
#include "Compiler/DVDCompileProjectInMemory.h"
#include "Compiler/DummyVob.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "CompilerTestSupport.h"
#include "NavCommandMachine.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace CompilerTest;
using NavTest::Machine;

// A still menu whose VOB is two VOBUs of 30 blocks and 15 frames, without writing a file.
class SyntheticStillCompiler : public CDVDMenuCompiler {
public:
    using CDVDMenuCompiler::CDVDMenuCompiler;
    uint32_t Mux(const QString&, CVobuTable& table, unsigned char) override
    {
        const uint16_t vob = uint16_t(mInfo->vobIndex + 1);
        EXPECT_EQ(table.AppendVobuAtFrame(0, 0, vob, 1, 1), 0u);
        EXPECT_EQ(table.AppendVobuAtFrame(30, 15, vob, 1, 1), 0u);
        table.SetTotalBlocks(60);
        table.SetTotalFrames(30);
        return 0;
    }
};

// One title set holding the given menus (and a one-chapter track), its mapper and menu tables
// sized for every disc language, as the navigation step leaves them.
struct MenuFixture {
    DVDCompileProjectInMemory project;
    std::vector<DVDOID> menus;
    std::unique_ptr<CDVDMapper> mapper;
    CVtsi vtsi;
    CVobuTable vobus{kTimeCode2997};
    MenuCompilerInfoStruct info;

    explicit MenuFixture(uint32_t numMenus, uint32_t languages = 1)
    {
        project.languages = languages;
        menus = addMenus(project, numMenus);
    }
    void map()
    {
        project.addTitleSet({addTrack(project, 1)}, menus);
        mapper = std::make_unique<CDVDMapper>();
        ASSERT_EQ(mapper->BuildMap(&project, 1, 0), 0u);
        const uint16_t units = uint16_t(project.getNumDiskLanguages());
        vtsi.MenuPGCs().SetNumLUs(units);
        for (uint16_t lu = 0; lu < units; ++lu)
            ASSERT_TRUE(vtsi.MenuPGCs().SetNumPGCs(lu, uint16_t(mapper->GetNumVTSMPGCs(0)),
                                                   uint16_t(mapper->GetRootMenuPGC(0)), 0));
        info.AllocateMaps(74 * uint32_t(menus.size()) * units);
        info.vobuTable = &vobus;
        info.vtsInfo = &vtsi;
        info.vtsIndex = 0;
    }
    uint32_t compile(uint32_t menuIndex)
    {
        SyntheticStillCompiler compiler(&project, *mapper, 0, nullptr);
        unsigned long cells = 0;
        const uint32_t status = compiler.DoCompileMenu(menuIndex, &info, cells);
        lastCells = cells;
        return status;
    }
    CPGCI& pgc(uint16_t lu, uint32_t index) { return *vtsi.MenuPGCs().GetPGCI(lu, uint16_t(index)); }
    unsigned long lastCells = 0;
};

} // namespace

TEST(DVDMenuCompiler, ButtonRoutersSplitAtTwentyFiveAndRefuseThirtySeven)
{
    struct Case {
        uint32_t buttons;
        uint32_t status;
    };
    for (const Case c : {Case{25, 0}, Case{26, 0}, Case{36, 0}, Case{37, CDVDMenuCompiler::COMP_TOO_MANY_BUTTONS_ERR}}) {
        SCOPED_TRACE(c.buttons);
        // Odd buttons lead to menu 2; even ones have no target.
        MenuFixture f(2);
        std::vector<DVDOID> buttons;
        for (uint32_t b = 1; b <= c.buttons; ++b) {
            DVDCompileProjectInMemory::Object button;
            button.classID = eDVDButton_CLASSID;
            button.target = b % 2 ? f.menus[1] : 0;
            buttons.push_back(f.project.add(button));
        }
        f.project.object(f.menus[0])->buttonIDs = buttons;
        f.map();
        ASSERT_EQ(f.compile(0), c.status);
        if (c.status)
            continue;
        const uint32_t router1 = f.mapper->GetMenuButtonPGC(0, 0);
        for (uint32_t b = 1; b <= c.buttons; ++b) {
            SCOPED_TRACE(b);
            // Activating button b enters router 1; buttons past 25 go on to router 2.
            Machine m;
            m.s[8] = uint16_t(b << 10);
            Machine::Exit exit = m.run(NavTest::post(f.pgc(0, router1)));
            if (b > 25) {
                const uint32_t router2 = f.mapper->GetMenuButtonPGC(0, 25);
                ASSERT_EQ(exit.form, NavTest::kLinkPGCN);
                ASSERT_EQ(exit.target, router2 + 1);
                exit = m.run(NavTest::post(f.pgc(0, router2)));
            }
            // A button without a target returns to its own menu.
            EXPECT_EQ(exit.form, NavTest::kLinkPGCN);
            EXPECT_EQ(exit.target, f.mapper->GetVTSMenuPGC(b % 2 ? 1 : 0) + 1);
        }
    }
}

TEST(DVDMenuCompiler, EveryLanguageUnitGetsItsPGCCellsAndVOB)
{
    // Two menus on a two-language disc: four menu VOBs, VOB ids counting on across the menus.
    MenuFixture f(2, 2);
    f.map();
    ASSERT_EQ(f.compile(0), 0u);
    EXPECT_EQ(f.lastCells, 2u);
    ASSERT_EQ(f.compile(1), 0u);
    EXPECT_EQ(f.info.vobIndex, 4u);
    ASSERT_EQ(f.info.numCells, 4u);
    EXPECT_EQ(f.vobus.GetTotalBlocks(), 240u);
    for (uint32_t cell = 0; cell < 4; ++cell) {
        SCOPED_TRACE(cell);
        EXPECT_EQ(f.info.vobIDMap[cell], cell + 1);
        EXPECT_EQ(f.info.cellStartMap[cell], 60 * cell);
        EXPECT_EQ(f.info.cellStopMap[cell], 60 * cell + 59);
    }
    for (uint16_t lu = 0; lu < 2; ++lu)
        for (uint32_t menu = 0; menu < 2; ++menu) {
            SCOPED_TRACE(QStringLiteral("unit %1 menu %2").arg(lu).arg(menu).toStdString());
            CPGCI& pgc = f.pgc(lu, f.mapper->GetVTSMenuPGC(menu));
            EXPECT_EQ(pgc.NumCells(), 1);
            EXPECT_EQ(pgc.NumPrograms(), 1);
            EXPECT_GT(pgc.mCmdt.NumPre(), 0);
        }
}

TEST(DVDMenuCompiler, TimeoutAndGoUpLeadWhereTheMenuSays)
{
    // Menu 1 times out after 7 s into menu 2 and goes up to menu 2; menu 2 is an infinite still without
    // a go-up target, whose PGC names no go-up PGC (not the title set's first menu).
    MenuFixture f(2);
    f.project.object(f.menus[0])->timeoutTarget = f.menus[1];
    f.project.object(f.menus[0])->goUpTarget = f.menus[1];
    f.project.menuCompileFacts[f.menus[0]].validTimeout = true;
    f.project.menuCompileFacts[f.menus[0]].timeoutSeconds = 7;
    f.map();
    ASSERT_EQ(f.compile(0), 0u);
    ASSERT_EQ(f.compile(1), 0u);

    CPGCI& first = f.pgc(0, f.mapper->GetVTSMenuPGC(0));
    CPGCI& second = f.pgc(0, f.mapper->GetVTSMenuPGC(1));
    EXPECT_EQ(first.mCPbit.Record(0)[2], 7);   // the cell's still time
    EXPECT_EQ(second.mCPbit.Record(0)[2], 255); // infinite
    EXPECT_EQ(second.mCmdt.NumPost(), 0);

    Machine m;
    const Machine::Exit exit = m.run(NavTest::post(first));
    EXPECT_EQ(exit.form, NavTest::kLinkPGCN);
    EXPECT_EQ(exit.target, f.mapper->GetVTSMenuPGC(1) + 1);
    const std::optional<uint32_t> goUp = f.mapper->GetVTSGoUpPGC(0);
    ASSERT_TRUE(goUp);
    EXPECT_EQ(IfoBytes::Get16(first.mGI.bytes + PGC_GI::kGoUpPGC), *goUp + 1);
    EXPECT_EQ(f.mapper->GetVTSGoUpPGC(1), std::nullopt);
    EXPECT_EQ(IfoBytes::Get16(second.mGI.bytes + PGC_GI::kGoUpPGC), 0u);
}

TEST(DVDMenuCompiler, AspectRatiosGiveTheirOverlayRepresentations)
{
    struct Case {
        uint32_t aspect;
        uint8_t count;
        E_SPAspectRepresentation reps[3];
    };
    const Case cases[] = {
        {0, 1, {kSPAspectNormal, kSPAspectNormal, kSPAspectNormal}},
        {1, 2, {kSPAspectWide, kSPAspectLetterbox, kSPAspectNormal}},
        {2, 2, {kSPAspectWide, kSPAspectPanScan, kSPAspectNormal}},
        {3, 3, {kSPAspectWide, kSPAspectLetterbox, kSPAspectPanScan}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aspect);
        MenuFixture f(1);
        f.project.menuCompileFacts[f.menus[0]].aspectRatio = c.aspect;
        f.map();
        SyntheticStillCompiler compiler(&f.project, *f.mapper, 0, nullptr);
        unsigned long cells = 0;
        ASSERT_EQ(compiler.DoCompileMenu(0, &f.info, cells), 0u);
        ASSERT_EQ(compiler.NumAspectReps(), c.count);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(compiler.AspectReps()[i], c.reps[i]) << i;
    }
}

TEST(DVDMenuCompiler, MenuFileNameCarriesTheTitleSetNumber)
{
    EXPECT_EQ(CDVDMenuCompiler::MakeVTSMenuFileName(QStringLiteral("/x/VIDEO_TS"), 0),
              QStringLiteral("/x/VIDEO_TS/VTS_01_0.VOB"));
    EXPECT_EQ(CDVDMenuCompiler::MakeVTSMenuFileName(QStringLiteral("/x/VIDEO_TS"), 11),
              QStringLiteral("/x/VIDEO_TS/VTS_12_0.VOB"));
}

TEST(DVDMenuCompiler, AStopClickedBeforeAMenuIsAnnouncedEndsTheMenuStepBeforeThatMenu)
{
    // A Stop that comes while the build is between menus is seen at the next menu's report: no
    // menu of the title set is compiled and nothing is written for them.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    DVDCompileProjectInMemory project;
    const std::vector<DVDOID> menus = addMenus(project, 2);
    project.addTitleSet({addTrack(project, 1)}, menus);
    CCompileController controller(&project, dir.path(), nullptr, 0, 0);
    ASSERT_EQ(controller.PreCompile(), 0u);
    ASSERT_EQ(controller.CompileNavigationTables(), 0u);
    const QString menuVob = CDVDMenuCompiler::MakeVTSMenuFileName(dir.path() + QStringLiteral("/VIDEO_TS"), 0);
    ASSERT_FALSE(QFileInfo::exists(menuVob));
    controller.SignalStop();
    EXPECT_EQ(controller.CompileVTSMenus(0), CCompileController::COMP_BUILD_CANCELLED_LOG_MSG);
    EXPECT_FALSE(QFileInfo::exists(menuVob)) << "no menu was compiled after the Stop";
}

#ifdef SOLVANE_VTSI_READ_CHECK
TEST(DVDMenuCompiler, TitleSetMenuStepWritesTheMenuVOBAndTables)
{
    // Two menus in title set 1 on a two-language disc, the first timing out after 7 s: four menu
    // VOBs one after the other in VTS_01_0.VOB, the address tables over them, both language units
    // as libdvdread reads them, and the manager's dummy menu video.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    DVDCompileProjectInMemory project;
    project.languages = 2;
    const std::vector<DVDOID> menus = addMenus(project, 2);
    project.object(menus[0])->timeoutTarget = menus[1];
    project.menuCompileFacts[menus[0]].validTimeout = true;
    project.menuCompileFacts[menus[0]].timeoutSeconds = 7;
    project.addTitleSet({addTrack(project, 1)}, menus);
    CCompileController controller(&project, dir.path(), nullptr, 0, 0);
    ASSERT_EQ(controller.PreCompile(), 0u);
    ASSERT_EQ(controller.CompileVTSMenus(0), 0u);
    ASSERT_EQ(controller.DoLink(), 0u);
    ASSERT_EQ(controller.DoWrite(), 0u);
    expectSoundDiscStructure(dir.path());

    const QString videoTs = dir.path() + QStringLiteral("/VIDEO_TS/");
    const qint64 still = qint64(DummyVob::kNTSCBlocks) * DummyVob::kBlockSize;
    const qint64 menuBytes = QFileInfo(videoTs + QStringLiteral("VTS_01_0.VOB")).size();
    EXPECT_EQ(menuBytes % DummyVob::kBlockSize, 0);
    EXPECT_EQ(QFileInfo(videoTs + QStringLiteral("VIDEO_TS.VOB")).size(), still);

    const CompilerTest::ToolRun run =
        CompilerTest::runTool(QStringLiteral(SOLVANE_VTSI_READ_CHECK), {dir.path(), QStringLiteral("1")});
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    const QStringList lines = run.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains(QStringLiteral("menu_lus 2"))) << run.output.toStdString();
    // Menu 1 in units 1 and 2 (VOBs 1, 2), then menu 2 (VOBs 3, 4), one after the other in the file:
    // the cell table and each unit's cells.
    const char* stills[4] = {"7", "7", "255", "255"};
    uint32_t next = 0;
    for (uint32_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const QRegularExpression cellRow(QStringLiteral("^menu_c_adt %1 vob %2 cell 1 (\\d+) (\\d+)$").arg(k).arg(k + 1));
        QRegularExpressionMatch match;
        for (const QString& line : lines)
            if ((match = cellRow.match(line)).hasMatch())
                break;
        ASSERT_TRUE(match.hasMatch()) << run.output.toStdString();
        const uint32_t first = match.captured(1).toUInt(), last = match.captured(2).toUInt();
        EXPECT_EQ(first, next);
        EXPECT_GT(last, first);
        next = last + 1;
        EXPECT_TRUE(run.output.contains(QRegularExpression(QStringLiteral(" 0 seamless 0 stc 1 still %1 first %2 last_first \\d+ last %3 vob %4 cell 1")
                                                               .arg(QLatin1String(stills[k])).arg(first).arg(last).arg(k + 1))))
            << run.output.toStdString();
    }
    EXPECT_EQ(qint64(next) * DummyVob::kBlockSize, menuBytes);
    // The VTSI_MAT's menu VOB start and title VOB start lie the menu VOB's sectors apart.
    bool sawVobs = false;
    for (const QString& line : lines)
        if (line.startsWith(QStringLiteral("vobs "))) {
            const QStringList v = line.split(QLatin1Char(' '));
            ASSERT_EQ(v.size(), 3);
            EXPECT_EQ(v[2].toUInt() - v[1].toUInt(), next) << line.toStdString();
            sawVobs = true;
        }
    EXPECT_TRUE(sawVobs) << run.output.toStdString();
}
#endif
