// The navigation program chains: relays, the T16 router, the VTSM routers, the first-play setup and
// the command-sequence PGCs, over projects numbered by the mapper.
#include "CompilerTestSupport.h"

#include "Compiler/CCompileControllerNavigation.h"
#include "Compiler/CDVDMapper.h"

using namespace CompilerTest;

namespace {

// The PGC tables a build sizes from the map: VMGM language unit 0 and every title set's VTSM units.
struct NavFixture {
    DVDCompileProjectInMemory project;
    CDVDMapper mapper;
    CVmgmPgciUT vmgm;
    CPGCI firstPlay;
    std::vector<std::unique_ptr<CVtsmPgciUT>> vtsm;

    uint32_t Map()
    {
        if (const uint32_t status = mapper.BuildMap(&project, 1, 0))
            return status;
        vmgm.SetNumLUs(1);
        vmgm.SetNumPGCs(0, uint16_t(mapper.GetNumVMGMPGCs()), 0, 0);
        for (uint32_t v = 0; v < mapper.GetNumVTS(); ++v) {
            auto units = std::make_unique<CVtsmPgciUT>();
            units->SetNumLUs(uint16_t(project.getNumDiskLanguages()));
            for (uint16_t lu = 0; lu < units->GetNumLUs(); ++lu)
                units->SetNumPGCs(lu, uint16_t(mapper.GetNumVTSMPGCs(v)), 0, 0);
            vtsm.push_back(std::move(units));
        }
        return 0;
    }
    CNavigationPGCs Nav()
    {
        CNavigationPGCs nav(mapper, &project, nullptr);
        std::vector<CVtsmPgciUT*> tables;
        for (auto& t : vtsm)
            tables.push_back(t.get());
        nav.SetTables(&vmgm, &firstPlay, tables);
        return nav;
    }
    // Which of the VMGM PGCs from..to carry pre-commands.
    std::vector<bool> VmgmFilled(uint16_t from, uint16_t to)
    {
        std::vector<bool> out;
        for (uint16_t p = from; p <= to; ++p)
            out.push_back(vmgm.GetPGCI(0, p) && vmgm.GetPGCI(0, p)->mCmdt.NumPre() > 0);
        return out;
    }
};

} // namespace

TEST(NavigationPGCs, RelaysFollowTheTitleAndTitleSetCounts)
{
    struct Case {
        uint32_t titleSets;
        // title PGC, movie relays 1-2, menu relays 1-2, command-sequence relays 1-2, T16 router
        std::vector<bool> filled;
    };
    const Case cases[] = {
        {30, {true, true, false, true, false, true, false, true}},
        {51, {true, true, true, true, true, true, true, true}},
        {50, {true, true, false, true, false, true, false, true}},
    };
    for (const Case& c : cases) {
        NavFixture f;
        fillStubProject(f.project, 0, c.titleSets);
        ASSERT_EQ(f.Map(), 0u) << c.titleSets;
        ASSERT_EQ(f.mapper.GetNumTitles(), c.titleSets);
        ASSERT_GE(f.mapper.GetNumVMGMPGCs(), 8u);
        // The title PGC jumps to title 1 (no menus, no title connection) and installs the relays.
        EXPECT_EQ(f.Nav().CompileTitlePGC(), 0u);
        EXPECT_EQ(f.VmgmFilled(0, 7), c.filled) << c.titleSets;
    }
}

TEST(NavigationPGCs, MenuRoutersServeAHundredMenusEach)
{
    struct Case {
        uint32_t menus;
        uint32_t routers;
    };
    for (const Case& c : {Case{1, 1}, Case{100, 1}, Case{250, 3}, Case{1000, 11}}) {
        NavFixture f;
        f.project.addTitleSet({addTrack(f.project, 1)}, addMenus(f.project, c.menus));
        ASSERT_EQ(f.Map(), 0u);
        ASSERT_EQ(f.mapper.GetVTSNumMenuRouterPGCs(0), c.routers) << c.menus;
        EXPECT_EQ(f.Nav().InstallVTSRouterPGCs(1), 0u);
        std::vector<uint16_t> commands;
        for (uint32_t k = 0; k < c.routers; ++k) {
            CPGCI* router = f.vtsm[0]->GetPGCI(0, uint16_t(f.mapper.GetVTSMenuRouterPGC(0, k)));
            ASSERT_NE(router, nullptr);
            commands.push_back(router->mCmdt.NumPre());
            EXPECT_GT(commands.back(), 0) << c.menus << " router " << k;
        }
        if (c.menus == 250) {
            // Blocks of 100, 100 and 50: the last router tests fewer menus.
            EXPECT_LT(commands[2], commands[1]);
        }
        if (c.menus == 1000) {
            // The huge router chooses among ten routers of 100 each: all alike but the first.
            for (uint32_t k = 2; k < c.routers; ++k)
                EXPECT_EQ(commands[k], commands[1]) << k;
        }
    }
}

TEST(NavigationPGCs, FirstPlayWithStreamSettingsGoesThroughASetupPGCInEveryLanguage)
{
    NavFixture f;
    f.project.languages = 2;
    const std::vector<DVDOID> menus = addMenus(f.project, 2);
    f.project.addTitleSet({addTrack(f.project, 1)}, menus);
    f.project.startupAction = menus[1];
    f.project.initialStreams = DVDStreamSettingWord(0x8421);
    ASSERT_EQ(f.Map(), 0u);
    EXPECT_EQ(f.Nav().CompileFirstPlay(true, 2), 0u);
    EXPECT_GT(f.firstPlay.mCmdt.NumPre(), 0);
    EXPECT_EQ(f.firstPlay.mGI.bytes[PGC_GI::kPlaybackTime + 3] & 0xC0, 0xC0);
    const uint16_t setup = uint16_t(f.mapper.GetVTSFPSetupPGC(0));
    for (uint16_t lu = 0; lu < 2; ++lu) {
        CPGCI* pgc = f.vtsm[0]->GetPGCI(lu, setup);
        ASSERT_NE(pgc, nullptr) << lu;
        EXPECT_GT(pgc->mCmdt.NumPre(), 0) << lu;
    }

    // Without stream settings the first-play PGC jumps itself and no setup PGC is written.
    NavFixture plain;
    const std::vector<DVDOID> plainMenus = addMenus(plain.project, 1);
    plain.project.addTitleSet({addTrack(plain.project, 1)}, plainMenus);
    plain.project.startupAction = plainMenus[0];
    ASSERT_EQ(plain.Map(), 0u);
    plain.firstPlay.mGI.bytes[PGC_GI::kPlaybackTime + 3] = 0x15;
    EXPECT_EQ(plain.Nav().CompileFirstPlay(false, 1), 0u);
    EXPECT_GT(plain.firstPlay.mCmdt.NumPre(), 0);
    EXPECT_EQ(plain.firstPlay.mGI.bytes[PGC_GI::kPlaybackTime + 3], 0x55);
    EXPECT_EQ(plain.vtsm[0]->GetPGCI(0, uint16_t(plain.mapper.GetVTSFPSetupPGC(0)))->mCmdt.NumPre(), 0);
}

// A button shown during a movie reaches its target through a VMGM PGC of its own; when it also
// sets streams, that PGC sets them before it jumps, so the setting is not lost on the way. Buttons
// whose settings differ only in the angle get PGCs of their own.
TEST(NavigationPGCs, AMovieButtonsTargetPGCSetsItsStreamsBeforeTheJump)
{
    NavFixture f;
    const std::vector<DVDOID> menus = addMenus(f.project, 1);
    const DVDOID track = addTrack(f.project, 2);
    f.project.addTitleSet({track}, menus);
    const auto button = [&](DVDStreamSettingWord streams) {
        DVDCompileProjectInMemory::Object b;
        b.classID = eDVDButton_CLASSID;
        b.target = menus[0];
        b.systemSetting = streams;
        return f.project.add(b);
    };
    const DVDStreamSettingWord angle4 = DVDStreamSettingWord::of(DVDStreamSelection::fromModel(2, 3, true, 4));
    const DVDStreamSettingWord angle5 = DVDStreamSettingWord::of(DVDStreamSelection::fromModel(2, 3, true, 5));
    f.project.object(f.project.object(track)->markers[0])->buttonIDs = {button({}), button(angle4), button(angle5)};
    ASSERT_EQ(f.Map(), 0u);
    ASSERT_EQ(f.mapper.GetNumVMGMTargetPGCs(), 3);
    EXPECT_EQ(f.Nav().CompileVMGMTargetPGCs(), 0u);

    const CPGCI* plain = f.vmgm.GetPGCI(0, f.mapper.GetVMGMMovieButtonPGC(0, 0, 0));
    ASSERT_NE(plain, nullptr);
    const uint16_t jump = plain->mCmdt.NumPre();
    ASSERT_GT(jump, 0);
    const uint8_t angles[] = {0x84, 0x85};
    for (uint16_t b = 1; b <= 2; ++b) {
        SCOPED_TRACE(b);
        const CPGCI* pgc = f.vmgm.GetPGCI(0, f.mapper.GetVMGMMovieButtonPGC(0, 0, b));
        ASSERT_NE(pgc, nullptr);
        ASSERT_NE(pgc, plain);
        ASSERT_EQ(pgc->mCmdt.NumPre(), jump + 1);
        // SetSTN audio 1, subpicture 2 shown, the angle; then the same jump as the plain button's.
        const NAV_CMD setSTN = {0x51, 0x00, 0x00, 0x81, 0xC2, angles[b - 1], 0x00, 0x00};
        EXPECT_EQ(pgc->mCmdt.mPre[0], setSTN);
        for (uint16_t i = 0; i < jump; ++i)
            EXPECT_EQ(pgc->mCmdt.mPre[i + 1], plain->mCmdt.mPre[i]) << i;
    }
}

TEST(NavigationPGCs, AScriptOfMoreThan128CommandsFailsTheBuild)
{
    for (const int length : {128, 129}) {
        NavFixture f;
        f.project.addTitleSet({addTrack(f.project, 1)}, addMenus(f.project, 1), 1);
        addIncrementCommands(f.project, f.project.titleSets[0].scriptIDs[0], length);
        ASSERT_EQ(f.Map(), 0u);
        const uint32_t status = f.Nav().CompileCmdSeqPGCs(0, 1);
        CPGCI* pgc = f.vtsm[0]->GetPGCI(0, uint16_t(f.mapper.GetVTSCmdSeqPGC(0)));
        ASSERT_NE(pgc, nullptr);
        if (length == 128) {
            EXPECT_EQ(status, 0u);
            EXPECT_EQ(pgc->mCmdt.NumPre(), 128);
        } else {
            EXPECT_EQ(status, CNavigationPGCs::COMP_TOO_MANY_CMDS);
            EXPECT_EQ(pgc->mCmdt.NumPre(), 0);
        }
    }
}
