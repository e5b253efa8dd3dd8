// The link and write steps of a build: a fixture project compiled as far as the navigation tables
// go, its VIDEO_TS folder read by libdvdread and dvdunauthor, and a command machine that walks the
// written program chains from first play and through the relays and routers to every jump target.
#include "Compiler/CCompileControllerLink.h"
#include "Compiler/CDVDMapper.h"
#include "CompilerTestSupport.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "IfoTestSupport.h"
#include "NavCommandMachine.h"

#include <QFileInfo>
#include <QStandardPaths>

using namespace CompilerTest;
using namespace NavTest;

namespace {

using IfoTest::WrittenDisc;

// Where a walk ends: "title N", "vtsm V pgc P", "vmgm pgc P", "exit", "resume" or a failure text.
struct Walker {
    WrittenDisc& disc;
    const CDVDMapper& mapper;
    Machine machine;

    std::string from(int domain, uint32_t vts, uint32_t pgc)
    {
        auto commandsOf = [this](int inDomain, uint32_t inVts, uint32_t inPgc) -> std::optional<std::vector<uint64_t>> {
            CPGCI* chain = inDomain == 0 ? disc.vmgm->GetPGCI(0, uint16_t(inPgc - 1))
                           : inVts >= 1 && inVts <= disc.vtsi.size()
                               ? disc.vtsi[inVts - 1]->MenuPGCs().GetPGCI(0, uint16_t(inPgc - 1))
                               : nullptr;
            if (!chain)
                return std::nullopt;
            std::vector<uint64_t> commands = pre(*chain);
            if (inDomain == 1 && inPgc == mapper.GetRootMenuPGC(inVts - 1) + 1 && commands.empty()) {
                // The root menu's entry commands belong to the title set's own compile; the relays
                // hand over in GPRM 1 and 2 what those commands pass on to the routers.
                CPGCI entry;
                const uint32_t v = inVts - 1;
                entry.InstallVTSMRootKeyCmds(mapper.GetVTSNumMenuRouterPGCs(v) ? mapper.GetVTSMenuRouterPGC(v, 0) : 0,
                                             mapper.GetVTSNumCmdSeqRouterPGCs(v) ? mapper.GetVTSCmdSeqRouterPGC(v, 0) : 0,
                                             mapper.GetVTSFPSetupPGC(v));
                // Its four lines; the key routers that follow them set the area's count.
                commands = area(entry.mCmdt.mPre, 4);
            }
            return commands;
        };
        return walkChains(machine, domain, vts, pgc, commandsOf,
                          [this](uint32_t titleSet) { return mapper.GetRootMenuPGC(titleSet - 1) + 1; });
    }
};

class CompileLink : public LogFixture {
protected:
    DVDCompileProjectInMemory project;
};

bool hasTool(const char* name) { return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty(); }

} // namespace

TEST_F(CompileLink, FixtureProjectWritesEveryInformationFileAndEveryTargetIsReachable)
{
    // Three title sets without tracks: menus and scripts in the first, nothing but a title in the
    // second, 120 menus (two routers) and a script in the third; first play opens menu 2 of the third.
    // The fourth holds a track of two chapters whose ends jump to menus of the third and the first.
    project.diskName = QStringLiteral("LINK FIXTURE");
    const std::vector<DVDOID> main = addMenus(project, 3, QStringLiteral("Main"));
    project.addTitleSet({}, main, 2);
    project.addTitleSet();
    const std::vector<DVDOID> many = addMenus(project, 120, QStringLiteral("Index"));
    project.addTitleSet({}, many, 1);
    project.startupAction = many[1];
    const DVDOID track = addTrack(project, 2);
    project.object(project.object(track)->markers[0])->endTarget = many[5];
    project.object(project.object(track)->markers[1])->endTarget = main[0];
    project.addTitleSet({track});
    constexpr int kTitleSets = 4;

    QTemporaryDir dir;
    CCompileController controller(&project, dir.path(), nullptr, 0, 1);
    ASSERT_EQ(doBuild(controller), 0u) << log->texts().join(QLatin1Char('\n')).toStdString();
    const CDVDMapper& mapper = controller.Mapper();
    ASSERT_EQ(mapper.GetNumVTS(), 4u);
    ASSERT_EQ(mapper.GetNumTitles(), 4u);
    ASSERT_EQ(mapper.GetNumVMGMTargetPGCs(), 2u);
    ASSERT_EQ(mapper.GetNumMenus(), 123u);
    ASSERT_EQ(mapper.GetTotalCmdSeqs(), 3u);

    // Every IFO beside an identical BUP, nothing left half-written.
    const QString videoTS = dir.path() + QStringLiteral("/VIDEO_TS");
    QStringList expectedFiles = {QStringLiteral("VIDEO_TS.BUP"), QStringLiteral("VIDEO_TS.IFO")};
    for (int v = 1; v <= kTitleSets; ++v)
        expectedFiles << QString::asprintf("VTS_%02d_0.BUP", v) << QString::asprintf("VTS_%02d_0.IFO", v);
    QStringList written;
    for (const QString& name : entries(videoTS))
        if (name.endsWith(QLatin1String(".IFO")) || name.endsWith(QLatin1String(".BUP")) || name.endsWith(QLatin1String(".tmp")))
            written << name;
    EXPECT_EQ(written, expectedFiles);
    for (const QString& base : {QStringLiteral("VIDEO_TS"), QStringLiteral("VTS_01_0"), QStringLiteral("VTS_03_0")}) {
        QFile ifo(videoTS + QLatin1Char('/') + base + QStringLiteral(".IFO")), bup(videoTS + QLatin1Char('/') + base + QStringLiteral(".BUP"));
        ASSERT_TRUE(ifo.open(QIODevice::ReadOnly) && bup.open(QIODevice::ReadOnly));
        const QByteArray bytes = ifo.readAll();
        EXPECT_EQ(bytes.size() % 2048, 0) << base.toStdString();
        EXPECT_EQ(bytes, bup.readAll()) << base.toStdString();
    }

    // The log names the link and write steps of every title set.
    const QStringList lines = log->texts();
    for (int v = 1; v <= kTitleSets; ++v) {
        EXPECT_TRUE(lines.contains(messageText(0x41030018u, v))) << v;
        EXPECT_TRUE(lines.contains(messageText(0x41030019u, v))) << v;
    }

    // The written chains, read back, lead from first play and from every 16-bit target value to
    // the place the map gives it.
    WrittenDisc disc;
    ASSERT_TRUE(disc.read(videoTS, kTitleSets));
    ASSERT_EQ(disc.vmgm->GetNumLUs(), 1u);
    ASSERT_EQ(disc.vmgi.mTTSrpt.GetNumSRPs(), 4u);
    auto menuPlace = [&](uint32_t m) {
        return "vtsm " + std::to_string(mapper.GetMenuVTSNum(m) + 1) + " pgc " + std::to_string(mapper.GetVTSMenuPGC(m) + 1);
    };
    {
        Walker walker{disc, mapper, {}};
        std::vector<uint64_t> firstPlay = pre(disc.vmgi.mVmgiMat.mFirstPlayPGC);
        ASSERT_FALSE(firstPlay.empty());
        const Machine::Exit exit = walker.machine.run(firstPlay);
        std::string place = "first play ends with form " + std::string(Spec(exit.form).name);
        if (exit.form == kJumpSSVMGMPGC)
            place = walker.from(0, 0, exit.target);
        else if (exit.form == kJumpSSVTSM)
            place = walker.from(1, exit.target, mapper.GetRootMenuPGC(exit.target - 1) + 1);
        EXPECT_EQ(place, menuPlace(1 + 3));
    }
    const uint16_t router = CDVDMapper::GetVMGMT16RouterPGC() + 1;
    for (uint32_t m = 0; m < mapper.GetNumMenus(); ++m) {
        Walker walker{disc, mapper, {}};
        walker.machine.g[2] = CDVDMapper::EncodeTarget16Value(CDVDMapper::kTargetMenu, uint16_t(m), 0);
        EXPECT_EQ(walker.from(0, 0, router), menuPlace(m)) << "menu " << m;
    }
    for (uint32_t c = 0; c < mapper.GetTotalCmdSeqs(); ++c) {
        Walker walker{disc, mapper, {}};
        walker.machine.g[2] = CDVDMapper::EncodeTarget16Value(CDVDMapper::kTargetCmdSeq, uint16_t(c), 0);
        EXPECT_EQ(walker.from(0, 0, router),
                  "vtsm " + std::to_string(mapper.GetCmdSeqVTSNum(c) + 1) + " pgc " + std::to_string(mapper.GetVTSCmdSeqPGC(c) + 1))
            << "command sequence " << c;
    }
    for (uint32_t t = 0; t < mapper.GetNumTitles(); ++t) {
        Walker walker{disc, mapper, {}};
        walker.machine.g[2] = CDVDMapper::EncodeTarget16Value(CDVDMapper::kTargetTitle, uint16_t(t), 0);
        EXPECT_EQ(walker.from(0, 0, router), "title " + std::to_string(t + 1)) << "title " << t;
    }
    // The chapter ends' target PGCs of the manager lead to their menus.
    const std::string chapterEnds[] = {menuPlace(3 + 5), menuPlace(0)};
    for (uint16_t i = 0; i < mapper.GetNumVMGMTargetPGCs(); ++i) {
        uint16_t kind = 0, number = 0, element = 0;
        mapper.GetVMGMTargetPGC(i, kind, number, element);
        EXPECT_EQ(kind, CDVDMapper::kTargetMenu);
        Walker walker{disc, mapper, {}};
        EXPECT_EQ(walker.from(0, 0, CDVDMapper::GetVMGMFirstEndPGC() + i + 1u), chapterEnds[i]) << "target PGC " << i;
    }

#ifdef SOLVANE_IFO_READ_CHECK
    // libdvdread opens the manager and every title set.
    const ToolRun manager = runTool(QStringLiteral(SOLVANE_IFO_READ_CHECK), {dir.path()});
    EXPECT_EQ(manager.exitCode, 0) << manager.output.toStdString();
    EXPECT_TRUE(manager.output.contains(QLatin1String("title_sets 4"))) << manager.output.toStdString();
    EXPECT_TRUE(manager.output.contains(QLatin1String("titles 4"))) << manager.output.toStdString();
#endif
#ifdef SOLVANE_VTSI_READ_CHECK
    for (int v = 1; v <= kTitleSets; ++v) {
        const ToolRun set = runTool(QStringLiteral(SOLVANE_VTSI_READ_CHECK), {dir.path(), QString::number(v)});
        EXPECT_EQ(set.exitCode, 0) << v << set.output.toStdString();
        EXPECT_TRUE(set.output.contains(QLatin1String("vts_id DVDVIDEO-VTS"))) << set.output.toStdString();
        EXPECT_TRUE(set.output.contains(QLatin1String("pgcit 1"))) << set.output.toStdString();
    }
#endif

    // dvdunauthor reads the whole folder: every title set and the manager's menus.
    if (!hasTool("dvdunauthor"))
        GTEST_SKIP() << "dvdunauthor is not installed";
    QTemporaryDir unDir;
    QProcess un;
    un.setWorkingDirectory(unDir.path());
    un.setProcessChannelMode(QProcess::MergedChannels);
    un.start(QStringLiteral("dvdunauthor"), {videoTS});
    ASSERT_TRUE(un.waitForFinished(120000));
    const QString unLog = QString::fromLocal8Bit(un.readAll());
    EXPECT_EQ(un.exitCode(), 0) << unLog.toStdString();
    QFile xml(unDir.path() + QStringLiteral("/dvdauthor.xml"));
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly)) << unLog.toStdString();
    const QString text = QString::fromUtf8(xml.readAll());
    EXPECT_EQ(text.count(QLatin1String("<titleset>")), kTitleSets) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("<fpc>"))) << text.toStdString();
}

TEST_F(CompileLink, AFailedWriteEndsTheBuildAndLeavesNoCutFileUnderItsName)
{
    fillStubProject(project, 2);
    QTemporaryDir dir;
    const QString videoTS = dir.path() + QStringLiteral("/VIDEO_TS");
    // A folder where the second title set's temporary IFO would go (without the rebuild-all option the
    // cleaning keeps a non-empty one).
    ASSERT_TRUE(QDir().mkpath(videoTS + QStringLiteral("/VTS_02_0.IFO.tmp/keep")));
    writeFile(videoTS + QStringLiteral("/VTS_02_0.IFO.tmp/keep/x"));

    CCompileController controller(&project, dir.path(), nullptr, 0, 0);
    EXPECT_EQ(doBuild(controller), CCompileController::COMP_FILE_ERR);
    // The build was written beside VIDEO_TS and went with its failure: VIDEO_TS holds what it held
    // before, no information file was put under its name, and no staging folder is left.
    EXPECT_EQ(entries(videoTS), (QStringList{QStringLiteral("VTS_02_0.IFO.tmp")}));
    EXPECT_EQ(entries(videoTS + QStringLiteral("/VTS_02_0.IFO.tmp/keep")), (QStringList{QStringLiteral("x")}));
    EXPECT_EQ(entries(dir.path()), (QStringList{QStringLiteral("VIDEO_TS")}));
}

// The disc side the project is set to goes into the video manager's side identifier (VMGI_MAT byte
// 0x2A, low two bits): 1 for the first side, 2 for the other. The disc's rating level or its
// temporary parental check gives the disc a parental management table (its sector at 0xCC); with
// neither there is none.
TEST_F(CompileLink, TheVideoManagerNamesTheDiscSideAndItsParentalLevel)
{
    const struct {
        uint32_t side;
        int stored;
        uint32_t level;
        bool temporaryCheck;
        bool parentalTable;
    } cases[] = {{0, 1, 0, false, false}, {1, 2, 0, false, false}, {0, 1, 3, false, true}, {1, 2, 0, true, true}};
    for (const auto& c : cases) {
        DVDCompileProjectInMemory disc;
        disc.diskName = QStringLiteral("SIDES");
        disc.diskSide = c.side;
        disc.diskRatingLevel = c.level;
        disc.diskTempParentalCheck = c.temporaryCheck;
        disc.addTitleSet({}, addMenus(disc, 1, QStringLiteral("Main")), 1);
        QTemporaryDir dir;
        CCompileController controller(&disc, dir.path(), nullptr, 0, 1);
        ASSERT_EQ(doBuild(controller), 0u) << log->texts().join(QLatin1Char('\n')).toStdString();
        QFile ifo(dir.path() + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO"));
        ASSERT_TRUE(ifo.open(QIODevice::ReadOnly));
        const QByteArray bytes = ifo.readAll();
        ASSERT_GT(bytes.size(), 0xD0);
        ASSERT_TRUE(bytes.startsWith("DVDVIDEO-VMG"));
        EXPECT_EQ(uint8_t(bytes[0x2A]) & 3, c.stored) << "side " << c.side;
        const uint32_t ptlSector = uint32_t(uint8_t(bytes[0xCC])) << 24 | uint32_t(uint8_t(bytes[0xCD])) << 16 |
                                   uint32_t(uint8_t(bytes[0xCE])) << 8 | uint32_t(uint8_t(bytes[0xCF]));
        // The table's header names the country "US" in its bytes 8 and 9.
        const QByteArray table = bytes.mid(qsizetype(ptlSector) * 2048, 16);
        EXPECT_EQ(ptlSector != 0 && table.mid(8, 2) == "US", c.parentalTable)
            << "level " << c.level << " check " << c.temporaryCheck;
    }
}
