// The HD build's compile-and-multiplex step: the manager's header and tables, the navigation PGCs
// (first play, title PGC, relays, the T16 router, command sequences, title-set routers) and the
// stand-in menu video of title sets without menus and of the manager. A command machine walks the
// built chains from the T16 router to every title and command sequence.
#include "../Compiler/CompilerTestSupport.h"
#include "../Compiler/NavCommandMachine.h"
#include "../Compiler/ToolProcess.h"
#include "HDMenuTestSupport.h"

#include "HDCompiler/CHDCompileController.h"
#include "HDCompiler/CHDDVDMenuCompiler.h"
#include "HDCompiler/CHDPGCI.h"
#include "HDCompiler/CHDVmgi.h"
#include "HDCompiler/CHDVtsi.h"
#include "Runtime/Bundle.h"

#include <QFileInfo>

#include <string>

using namespace CompilerTest;
using namespace NavTest;

namespace {

constexpr uint32_t kHDNavNoMenusLogMsg = 0x41030027u;
constexpr uint32_t kHDNavTooManyCmdsLogMsg = 0x41030035u;

// The compile step over a project numbered as the pre-compile step leaves it.
class HDNavController : public HDMenuStepController {
public:
    using HDMenuStepController::HDMenuStepController;
    uint32_t precompile()
    {
        mIsPrecompiled = true;
        return prepare();
    }
    CHDPGCI* vmgmPGC(uint32_t pgc) { return Vmgi().mVmgmPgciUT.GetPGCI(0, uint16_t(pgc)); }
    CHDPGCI* vtsmPGC(uint32_t v, uint32_t pgc, uint16_t lu = 0) { return vtsi(v).mVtsmPgciUT.GetPGCI(lu, uint16_t(pgc)); }
};

// The compile step as a build runs it, with the stand-in stills of the Solvane bundle.
class HDNavBundleController : public CHDCompileController {
public:
    using CHDCompileController::CHDCompileController;
    uint32_t precompile()
    {
        mIsPrecompiled = true;
        return mMapper.BuildMap(mProject, 1, 0);
    }
};

// Every title set gets a 1080i NTSC menu spec: the resolution of its stand-in stills.
void hdNavMenuSpecs(DVDCompileProjectInMemory& project)
{
    for (uint32_t v = 0; v < project.titleSets.size(); ++v)
        HDMovieTest::SetMenuSpec(project, v, 1920, 1080);
}

// Where a walk through the controller's chains ends (NavTest::walkChains).
struct HDNavWalker {
    HDNavController& controller;
    Machine machine;

    std::string from(int domain, uint32_t vts, uint32_t pgc)
    {
        machine.hd = true;
        const CHDDVDMapper& mapper = controller.Mapper();
        auto commandsOf = [this, &mapper](int inDomain, uint32_t inVts,
                                          uint32_t inPgc) -> std::optional<std::vector<uint64_t>> {
            CHDPGCI* chain = inDomain == 0 ? controller.vmgmPGC(inPgc - 1)
                             : inVts >= 1 && inVts <= mapper.GetNumVTS() ? controller.vtsmPGC(inVts - 1, inPgc - 1)
                                                                          : nullptr;
            if (!chain)
                return std::nullopt;
            return pre(*chain);
        };
        return walkChains(machine, domain, vts, pgc, commandsOf,
                          [&mapper](uint32_t titleSet) { return mapper.GetRootMenuPGC(titleSet - 1) + 1; });
    }

    // From the first-play PGC.
    std::string fromFirstPlay()
    {
        machine.hd = true;
        const Machine::Exit exit = machine.run(pre(controller.Vmgi().mVmgiMat.mFirstPlayPGC));
        switch (exit.form) {
        case kJumpSSVMGMPGC: return from(0, 0, exit.target);
        case kJumpSSVTSM: return from(1, exit.target, controller.Mapper().GetRootMenuPGC(exit.target - 1) + 1);
        case kJumpTT: return "title " + std::to_string(exit.target);
        default: return "first play ends with form " + std::string(Spec(exit.form).name);
        }
    }
};

class HDNavigation : public LogFixture {
protected:
    QTemporaryDir target;
    DVDCompileProjectInMemory project;

    std::string walkToTarget(HDNavController& controller, uint16_t kind, uint32_t number)
    {
        HDNavWalker walker{controller, {}};
        walker.machine.g[2] = CDVDMapper::EncodeTarget16Value(kind, uint16_t(number), 0);
        return walker.from(0, 0, CDVDMapper::GetVMGMT16RouterPGC() + 1);
    }
};

} // namespace

// 50 title sets (and titles) fill one movie, menu and command-sequence relay; the 51st takes a second
// of each. Every title is reached from the T16 router through the relays, and first play reaches the
// last title set's script.
TEST_F(HDNavigation, RelaysServeFiftyTitlesAndTitleSetsEach)
{
    for (const uint32_t titleSets : {50u, 51u}) {
        SCOPED_TRACE(titleSets);
        DVDCompileProjectInMemory p;
        for (uint32_t v = 0; v < titleSets; ++v)
            p.addTitleSet({}, {}, 1);
        hdNavMenuSpecs(p);
        p.startupAction = p.titleSets.back().scriptIDs[0];
        QTemporaryDir dir;
        HDNavController controller(&p, dir.path(), nullptr, 1);
        ASSERT_EQ(controller.precompile(), 0u);
        ASSERT_EQ(controller.DoCompileAndMux(), 0u) << buildLog().toStdString();
        const CHDDVDMapper& mapper = controller.Mapper();
        ASSERT_EQ(mapper.GetNumTitles(), titleSets);

        const bool second = titleSets > 50;
        for (const uint16_t relay1 : {CDVDMapper::GetVMGMMovieRelay1PGC(), CDVDMapper::GetVMGMMenuRelay1PGC(),
                                      CDVDMapper::GetVMGMCmdSeqRelay1PGC()}) {
            EXPECT_GT(controller.vmgmPGC(relay1)->mCmdt.NumPre(), 0) << relay1;
            EXPECT_EQ(controller.vmgmPGC(relay1 + 1u)->mCmdt.NumPre() > 0, second) << relay1;
        }
        for (uint32_t t = 0; t < mapper.GetNumTitles(); ++t)
            EXPECT_EQ(walkToTarget(controller, CDVDMapper::kTargetTitle, t), "title " + std::to_string(t + 1));
        auto cmdSeqPlace = [&](uint32_t c) {
            return "vtsm " + std::to_string(mapper.GetCmdSeqVTSNum(c) + 1) + " pgc " +
                   std::to_string(mapper.GetVTSCmdSeqPGC(c) + 1);
        };
        for (uint32_t c : {0u, 49u, titleSets - 1})
            EXPECT_EQ(walkToTarget(controller, CDVDMapper::kTargetCmdSeq, c), cmdSeqPlace(c)) << "command sequence " << c;
        EXPECT_EQ((HDNavWalker{controller, {}}.fromFirstPlay()), cmdSeqPlace(titleSets - 1));
    }
}

// A title set's menu routers hold 100 menus each; from 1000 menus on, the first router only chooses
// among the others. Each menu's number in GPRM 1 leads from the first router to the menu's PGC.
TEST_F(HDNavigation, MenuRoutersHoldAHundredMenusAndAHugeRouterDispatches)
{
    struct Case {
        uint32_t menus, routers;
    };
    for (const Case c : {Case{100, 1}, Case{101, 2}, Case{1000, 11}}) {
        SCOPED_TRACE(c.menus);
        DVDCompileProjectInMemory p;
        p.addTitleSet({addTrack(p, 1)}, addMenus(p, c.menus));
        HDNavController controller(&p, target.path(), nullptr, 1);
        ASSERT_EQ(controller.precompile(), 0u);
        const CHDDVDMapper& mapper = controller.Mapper();
        ASSERT_EQ(mapper.GetVTSNumMenuRouterPGCs(0), c.routers);
        EXPECT_EQ(controller.InstallVTSRouterPGCs(), 0u);

        std::vector<uint16_t> lengths;
        for (uint32_t k = 0; k < c.routers; ++k)
            lengths.push_back(controller.vtsmPGC(0, mapper.GetVTSMenuRouterPGC(0, k))->mCmdt.NumPre());
        if (c.menus == 1000)
            for (uint32_t k = 2; k < c.routers; ++k)
                EXPECT_EQ(lengths[k], lengths[1]) << "router " << k; // ten routers of 100 menus alike
        if (c.menus == 101)
            EXPECT_LT(lengths[1], lengths[0]); // the second router holds one menu

        for (uint32_t m : {0u, 99u, c.menus - 1, c.menus / 2}) {
            HDNavWalker walker{controller, {}};
            walker.machine.g[1] = uint16_t(m + 1);
            EXPECT_EQ(walker.from(1, 1, mapper.GetVTSMenuRouterPGC(0, 0) + 1),
                      "vtsm 1 pgc " + std::to_string(mapper.GetVTSMenuPGC(m) + 1))
                << "menu " << m;
        }
    }
}

// 128 commands fit a command area; a 129th fails the step with COMP_TOO_MANY_CMDS after an error that
// names the script, and nothing of it is installed.
TEST_F(HDNavigation, AScriptOfMoreThan128CommandsFailsTheStepByName)
{
    for (const int length : {128, 129}) {
        SCOPED_TRACE(length);
        log->clear();
        DVDCompileProjectInMemory p;
        p.addTitleSet({}, {}, 1);
        p.addTitleSet({}, {}, 1);
        hdNavMenuSpecs(p);
        addIncrementCommands(p, p.titleSets[0].scriptIDs[0], length);
        QTemporaryDir dir;
        HDNavController controller(&p, dir.path(), nullptr, 1);
        ASSERT_EQ(controller.precompile(), 0u);
        const uint32_t status = controller.DoCompileAndMux();
        const CHDPGCI* pgc = controller.vtsmPGC(0, controller.Mapper().GetVTSCmdSeqPGC(0));
        ASSERT_NE(pgc, nullptr);
        if (length == 128) {
            EXPECT_EQ(status, 0u) << buildLog().toStdString();
            EXPECT_EQ(pgc->mCmdt.NumPre(), 128);
        } else {
            EXPECT_EQ(status, CHDCompileController::COMP_TOO_MANY_CMDS);
            EXPECT_EQ(pgc->mCmdt.NumPre(), 0);
            EXPECT_EQ(log->texts().count(messageText(kHDNavTooManyCmdsLogMsg, QStringLiteral("Script 1"))), 1)
                << buildLog().toStdString();
            // The step ends before any menu is compiled.
            EXPECT_FALSE(QFileInfo::exists(controller.HDVideoFolder() + QStringLiteral("/HV000M02.EVO")));
        }
    }
}

// A first-play target that sets streams goes through title set 1's setup PGC in every language; one
// that does not is a jump in the first-play PGC itself. The first-play record tells an NTSC project
// (the second case is PAL).
TEST_F(HDNavigation, FirstPlayWithStreamsAddsASetupPGCPerLanguage)
{
    for (const bool streams : {true, false}) {
        SCOPED_TRACE(streams);
        DVDCompileProjectInMemory p;
        p.languages = 2;
        p.ntsc = streams;
        const std::vector<DVDOID> menus = addMenus(p, 2);
        p.addTitleSet({addTrack(p, 1)}, menus);
        p.startupAction = menus[1];
        if (streams)
            p.initialStreams = DVDStreamSettingWord(0x8421);
        HDNavController controller(&p, target.path(), nullptr, 1);
        ASSERT_EQ(controller.precompile(), 0u);
        EXPECT_EQ(controller.CompileFirstPlay(), 0u);
        const CHDPGCI& firstPlay = controller.Vmgi().mVmgiMat.mFirstPlayPGC;
        EXPECT_GT(firstPlay.mCmdt.NumPre(), 0);
        EXPECT_EQ(firstPlay.mGI.bytes[6] & 0x80, streams ? 0x80 : 0);
        EXPECT_EQ(firstPlay.mGI.bytes[7] & 0x80, 0x80);
        const uint32_t setup = controller.Mapper().GetVTSFPSetupPGC(0);
        for (uint16_t lu = 0; lu < 2; ++lu)
            EXPECT_EQ(controller.vtsmPGC(0, setup, lu)->mCmdt.NumPre() > 0, streams) << "language " << lu;
    }
}

// A title set without menus gets the stand-in menu EVO with one cell over it, a warning unless the
// project lays title sets out abstractly; the manager's stand-in video is made with title set 1.
TEST_F(HDNavigation, TitleSetsWithoutMenusGetTheStandInMenuAndTheManagerItsVideo)
{
    for (const bool abstract : {false, true}) {
        SCOPED_TRACE(abstract);
        log->clear();
        DVDCompileProjectInMemory p;
        p.languages = 2;
        p.abstractVTSAllocation = abstract;
        p.addTitleSet();
        p.addTitleSet();
        hdNavMenuSpecs(p);
        QTemporaryDir dir;
        HDNavController controller(&p, dir.path(), nullptr, 1);
        ASSERT_EQ(controller.precompile(), 0u);
        ASSERT_EQ(controller.DoCompileAndMux(), 0u) << buildLog().toStdString();
        const uint32_t blocks = controller.Mapper().GetDummyVOBDefaultLength(0);
        ASSERT_GT(blocks, 0u);
        for (uint32_t v = 0; v < 2; ++v) {
            SCOPED_TRACE(v);
            const QString evo = controller.HDVideoFolder() + QStringLiteral("/HV00%1M01.EVO").arg(v + 1);
            EXPECT_EQ(QFileInfo(evo).size(), qint64(blocks) * 2048);
            const CHDVtsi& vtsi = controller.vtsi(v);
            EXPECT_EQ(vtsi.GetMenuVOBLength(), blocks);
            ASSERT_EQ(vtsi.mVtsmCAdt.GetNumEntries(), 1u);
            EXPECT_EQ(vtsi.mVtsmCAdt.EntryVobID(0), 1u);
            EXPECT_EQ(vtsi.mVtsmCAdt.EntryStart(0), 0u);
            EXPECT_EQ(vtsi.mVtsmCAdt.GetNumVobIDs(), 2u); // one menu in each of two languages
            EXPECT_EQ(vtsi.mVtsmVobuAdmap.mNumVobus, CHDDVDMapper::kHDDummyVobus);
        }
        EXPECT_EQ(buildLog().count(messageText(kHDNavNoMenusLogMsg)), abstract ? 0 : 2) << buildLog().toStdString();

        // The manager's menu video: the stand-in, one cell over it, its VOBU map and block length.
        EXPECT_EQ(QFileInfo(controller.HDVideoFolder() + QStringLiteral("/HV000M02.EVO")).size(), qint64(blocks) * 2048);
        CHDVmgi& vmgi = controller.Vmgi();
        EXPECT_EQ(vmgi.GetVOBBlockLength(), blocks);
        ASSERT_EQ(vmgi.mVmgmCAdt.GetNumEntries(), 1u);
        EXPECT_EQ(vmgi.mVmgmCAdt.GetNumVobIDs(), 1u);
        EXPECT_EQ(vmgi.mVmgmCAdt.EntryStart(0), 0u);
        EXPECT_EQ(vmgi.mVmgmVobuAdmap.mNumVobus, CHDDVDMapper::kHDDummyVobus);
    }
}

// A build's stand-ins are the bundle's stills, copied whole: the manager's menu video and the menu EVO of
// a title set without menus, which ffprobe reads as the still's 1080i picture.
TEST_F(HDNavigation, TheStandInsOfABuildAreTheBundlesStills)
{
    project.addTitleSet();
    hdNavMenuSpecs(project);
    HDNavBundleController controller(&project, target.path(), nullptr, 1);
    ASSERT_EQ(controller.precompile(), 0u);
    ASSERT_EQ(controller.DoCompileAndMux(), 0u) << buildLog().toStdString();
    QFile still(QDir(Platform::Bundle::named(QStringLiteral("Solvane")).resourcePath())
                    .filePath(controller.Mapper().GetDummyVOBDefaultFileName(0)));
    ASSERT_TRUE(still.open(QIODevice::ReadOnly)) << still.fileName().toStdString();
    const QByteArray bytes = still.readAll();
    for (const char* name : {"HV000M02.EVO", "HV001M01.EVO"}) {
        QFile evo(controller.HDVideoFolder() + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(evo.open(QIODevice::ReadOnly)) << name;
        EXPECT_TRUE(evo.readAll() == bytes) << name;
    }
    if (!hasTool("ffprobe"))
        GTEST_SKIP() << "ffprobe missing";
    const QString probe =
        runToolMerged(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                   QStringLiteral("-show_entries"), QStringLiteral("stream=codec_name,width,height"),
                   QStringLiteral("-of"), QStringLiteral("csv=p=0"),
                   controller.HDVideoFolder() + QStringLiteral("/HV000M02.EVO")});
    EXPECT_TRUE(probe.startsWith(QStringLiteral("mpeg2video,1920,1080"))) << probe.toStdString();
}

// The manager's header: the provider identifier (the disc name's first 32 bytes without one), the
// side, and a region code that must name a region of 1-6 or 8.
TEST_F(HDNavigation, ManagerHeaderProviderSideAndRegion)
{
    struct Case {
        QString provider;
        uint32_t side, region;
        uint32_t status;
        std::string expectedProvider;
    };
    const QString longName = QStringLiteral("A DISC NAME OF MORE THAN THIRTY-TWO BYTES");
    const Case cases[] = {
        {{}, 0, 0xBF, 0, "A DISC NAME OF MORE THAN THIRTY-"},
        {QStringLiteral("ACME"), 1, 0x01, 0, std::string("ACME", 4)},
        {{}, 0, 0x80, 0, "A DISC NAME OF MORE THAN THIRTY-"},
        {{}, 0, 0x40, CHDCompileController::COMP_INVALID_REGION, {}},
        {{}, 0, 0x00, CHDCompileController::COMP_INVALID_REGION, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.region);
        DVDCompileProjectInMemory p;
        p.diskName = longName;
        p.diskProviderID = c.provider;
        p.diskSide = c.side;
        p.diskRegionCode = c.region;
        p.addTitleSet();
        hdNavMenuSpecs(p);
        QTemporaryDir dir;
        HDNavController controller(&p, dir.path(), nullptr, 1);
        ASSERT_EQ(controller.precompile(), 0u);
        ASSERT_EQ(controller.DoCompileAndMux(), c.status) << buildLog().toStdString();
        if (c.status)
            continue;
        const uint8_t* mat = controller.Vmgi().mVmgiMat.mMat;
        std::string provider(reinterpret_cast<const char*>(mat + CHDVmgiMat::kProviderID), CHDVmgiMat::kProviderIDLength);
        EXPECT_EQ(provider.substr(0, c.expectedProvider.size()), c.expectedProvider);
        EXPECT_EQ(provider.find_first_not_of('\0', c.expectedProvider.size()), std::string::npos); // zero-padded
        EXPECT_EQ(mat[CHDVmgiMat::kSide], c.side == 0 ? 1 : 2);
    }
}

// The menu VOBU table's time-code format follows the menus' frame rate exactly; 23.976 has none of
// its own.
TEST(HDNavigationFormats, MenuFrameRatesGiveTheirTimeCodeFormats)
{
    const std::pair<double, int> rates[] = {{24.0, 5},           {25.0, 4},  {30000.0 / 1001.0, 0}, {30.0, 2},
                                            {50.0, 10},          {60000.0 / 1001.0, 6}, {60.0, 8},
                                            {24000.0 / 1001.0, 11}, {29.97, 11}};
    for (const auto& [rate, format] : rates)
        EXPECT_EQ(int(CHDDVDMenuCompiler::MenuVobuTimeCodeFormat(rate)), format) << rate;
}
