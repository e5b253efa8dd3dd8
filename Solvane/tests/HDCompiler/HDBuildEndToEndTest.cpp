// A whole HD DVD build through the controller's own thread: a project with menus, a movie, a script,
// two languages and two title sets becomes an "HVDVD_TS" that our HD reader walks table by table and
// PGC by PGC, whose title sets start where the ones before them end, whose every IFO has an equal
// backup, whose written chains lead from first play and the target router to every menu, script and
// title, whose layout file the formatter document reads back, and whose UDF 2.50 image udfinfo
// reads; a second build reuses the multiplexed movie.
#include "../Compiler/CompilerTestSupport.h"
#include "../Compiler/NavCommandMachine.h"
#include "HDMenuTestSupport.h"
#include "HDMovieTestSupport.h"

#include "DiscTestSupport.h"
#include "HDCompiler/CHDCompileController.h"
#include "Support/FileRef.h"
#include "../UDFBridge/FileBlockSink.h"
#include "UDFBridge/UDFBuilder.h"
#include "UDFBridge/UI/FormatterDocument.h"
#include "UDFBuilder/Formatter/CDVDFormatter.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <map>
#include <memory>

using namespace CompilerTest;
using namespace NavTest;

namespace {

// The pre-commands of every program chain an information file holds, as our HD reader prints them:
// "first play", "menu.L.P" (language unit L, PGC P from 1) and "title.P". The manager's listing
// numbers its menu PGCs from 0, a title set's from 1.
using HDE2EChains = std::map<std::string, std::vector<uint64_t>>;
HDE2EChains hdE2EChains(const QStringList& lines, bool menusFromZero)
{
    static const QRegularExpression head(QStringLiteral("^(menu\\.\\d+|title)\\.(\\d+) category "));
    HDE2EChains chains;
    std::string current;
    for (const QString& line : lines) {
        const QRegularExpressionMatch match = head.match(line);
        if (line.startsWith(QLatin1String("first_play ")) && line != QLatin1String("first_play 0")) {
            current = "first play";
            chains[current];
        } else if (match.hasMatch()) {
            const bool fromZero = menusFromZero && match.captured(1) != QLatin1String("title");
            const uint32_t pgc = match.captured(2).toUInt() + (fromZero ? 1 : 0);
            current = match.captured(1).toStdString() + "." + std::to_string(pgc);
            chains[current];
        } else if (line.contains(QLatin1String(".sector "))) {
            current.clear();
        } else if (!current.empty() && line.startsWith(QLatin1String("pre_command_"))) {
            const QStringList bytes = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            EXPECT_EQ(bytes.size(), 9) << line.toStdString();
            uint64_t word = 0;
            for (qsizetype b = 1; b < bytes.size(); ++b)
                word = word << 8 | bytes[b].toUInt(nullptr, 16);
            chains[current].push_back(word);
        }
    }
    return chains;
}

// Where a walk through the written chains of the first language ends (NavTest::walkChains).
struct HDE2EWalker {
    const HDE2EChains& manager;
    const std::vector<HDE2EChains>& titleSets;
    CHDDVDMapper& mapper;
    Machine machine;

    std::string from(int domain, uint32_t vts, uint32_t pgc)
    {
        machine.hd = true;
        auto commandsOf = [this](int inDomain, uint32_t inVts, uint32_t inPgc) -> std::optional<std::vector<uint64_t>> {
            if (inDomain != 0 && (inVts < 1 || inVts > titleSets.size()))
                return std::nullopt;
            const HDE2EChains& chains = inDomain == 0 ? manager : titleSets[inVts - 1];
            const auto chain = chains.find("menu.0." + std::to_string(inPgc));
            if (chain == chains.end())
                return std::nullopt;
            return chain->second;
        };
        return walkChains(machine, domain, vts, pgc, commandsOf,
                          [this](uint32_t titleSet) { return mapper.GetRootMenuPGC(titleSet - 1) + 1; });
    }

    std::string fromFirstPlay()
    {
        machine.hd = true;
        const auto firstPlay = manager.find("first play");
        if (firstPlay == manager.end())
            return "no first-play PGC";
        const Machine::Exit exit = machine.run(firstPlay->second);
        switch (exit.form) {
        case kJumpSSVMGMPGC: return from(0, 0, exit.target);
        case kJumpSSVTSM: return from(1, exit.target, mapper.GetRootMenuPGC(exit.target - 1) + 1);
        case kJumpTT: return "title " + std::to_string(exit.target);
        default: return "first play ends with form " + std::string(Spec(exit.form).name);
        }
    }
};

class HDEndToEnd : public LogFixture {
protected:
    void SetUp() override
    {
        LogFixture::SetUp();
        FormatterDocument::setDeviceListSource([](std::vector<CFormatterDevice*>&) {});
    }
    void TearDown() override
    {
        FormatterDocument::setDeviceListSource(nullptr);
        LogFixture::TearDown();
    }

    QTemporaryDir media;
    QTemporaryDir target;
    DVDCompileProjectInMemory project;
    DVDOID movie = 0;

    // Title set 1: the movie and a still menu of two buttons (play the movie, go to the other menu);
    // title set 2: a still menu that plays the movie and a script. Two disc languages; first play opens
    // the menu of title set 2.
    void makeFixture()
    {
        project.diskName = QStringLiteral("HD_E2E");
        project.addLanguage(QStringLiteral("English"), uint16_t('e' << 8 | 'n'));
        project.addLanguage(QStringLiteral("French"), uint16_t('f' << 8 | 'r'));
        const DVDOID track = movie = HDMovieTest::AddMediaTrack(project, media.path());
        const std::vector<DVDOID> first = addMenus(project, 1, QStringLiteral("Main"));
        const std::vector<DVDOID> second = addMenus(project, 1, QStringLiteral("Extras"));
        addStillMenu(first[0], {track, second[0]}, qRgb(30, 60, 120));
        addStillMenu(second[0], {track}, qRgb(120, 60, 30));
        project.addTitleSet({track}, first);
        project.addTitleSet({}, second, 1);
        HDMovieTest::SetMenuSpec(project, 0);
        HDMovieTest::SetMenuSpec(project, 1);
        project.titleTarget = first[0];
        project.startupAction = second[0];
    }

    void addStillMenu(DVDOID menu, const std::vector<DVDOID>& targets, QRgb colour)
    {
        const DVDOID background = project.add({});
        const DVDOID overlay = project.add({});
        QImage picture(720, 480, QImage::Format_ARGB32);
        picture.fill(colour);
        std::vector<QRect> rects;
        for (size_t b = 0; b < targets.size(); ++b)
            rects.emplace_back(60, 60 + 120 * int(b), 240, 80);
        std::vector<DVDOID> buttons;
        for (size_t b = 0; b < targets.size(); ++b)
            buttons.push_back(HDMenuAddButton(project, targets[b], rects[b]));
        project.pictures[background] = picture;
        project.pictures[overlay] = HDMenuFramedBoxes(720, 480, rects);
        project.object(menu)->buttonIDs = buttons;
        project.menuPictureFacts[menu].background = background;
        project.menuPictureFacts[menu].overlay = overlay;
    }
};

} // namespace

TEST_F(HDEndToEnd, FixtureBuildsIntoACompleteHVDVDTSThatReadersWalkAndASecondBuildReusesTheMovie)
{
    if (DiscTest::FindTool("ffmpeg").empty())
        GTEST_SKIP() << "ffmpeg is needed for the fixture's media";
    ASSERT_TRUE(media.isValid() && target.isValid());
    makeFixture();
    const QString folder = target.filePath(QStringLiteral("HVDVD_TS"));
    auto firstBuild = std::make_unique<CHDCompileController>(&project, target.path(), nullptr, 0);
    ASSERT_EQ(runThreadBuild(*firstBuild), 0u)
        << buildLog().toStdString() << "\n" << firstBuild->GetSupplementalErrorString().toStdString();
    EXPECT_EQ(firstBuild->Status(), CHDCompileController::kStatusFinished);
    const QStringList files = entries(folder);
    for (const char* name : {"HV000I01.IFO", "HV000I01.BUP", "HV001I01.IFO", "HV001I01.BUP", "HV001M01.EVO",
                             "HV001T01.EVO", "HV002I01.IFO", "HV002I01.BUP", "HV002M01.EVO", "HV002T01.EVO"})
        EXPECT_TRUE(files.contains(QLatin1String(name))) << name << "\n" << files.join(' ').toStdString();
    for (const QString& file : files)
        EXPECT_FALSE(file.endsWith(QLatin1String(".tmp"))) << file.toStdString();

    // Every IFO equals its backup.
    for (const char* base : {"HV000I01", "HV001I01", "HV002I01"}) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(base);
        const std::vector<uint8_t> ifo = HDTest::FileBytes(path + QStringLiteral(".IFO"));
        EXPECT_FALSE(ifo.empty()) << base;
        EXPECT_EQ(ifo, HDTest::FileBytes(path + QStringLiteral(".BUP"))) << base;
    }

    // Our HD reader walks the manager (its tables, first play and menu PGCs), then every title set (its
    // tables, title and menu PGCs); each title set starts where the one before it ends.
    const HDTest::ReaderResult vmg =
        HDTest::ReadBack(SOLVANE_HD_IFO_READ_CHECK, "vmgi", folder + QStringLiteral("/HV000I01.IFO"), 0);
    ASSERT_EQ(vmg.exitCode, 0) << vmg.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(HDMenuReaderField(vmg.lines, QStringLiteral("vts")), 2);
    EXPECT_EQ(HDMenuReaderField(vmg.lines, QStringLiteral("tt.count")), 2);
    long long start = HDMenuReaderField(vmg.lines, QStringLiteral("last_sector_vmg")) + 1;
    ASSERT_GT(start, 0);
    for (int v = 1; v <= 2; ++v) {
        const QString ifo = folder + QLatin1Char('/') + CHDVtsi::IfoName(uint32_t(v));
        const HDTest::ReaderResult vts = HDTest::ReadBack(SOLVANE_HD_IFO_READ_CHECK, "vtsi", ifo, 0);
        EXPECT_EQ(vts.exitCode, 0) << v << "\n" << vts.lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_GE(HDMenuReaderField(vts.lines, QStringLiteral("title.pgcs")), 1) << v;
        const QStringList titles = vmg.lines.filter(QStringLiteral(" vts %1 title ").arg(v));
        ASSERT_FALSE(titles.isEmpty()) << v;
        for (const QString& title : titles)
            EXPECT_TRUE(title.endsWith(QStringLiteral(" start %1").arg(start))) << title.toStdString();
        const long long lastSector = HDMenuReaderField(vts.lines, QStringLiteral("last_sector_vts"));
        ASSERT_GT(lastSector, 0) << v;
        start += lastSector + 1;
    }

    // The written chains, read back, lead from first play to the menu of title set 2, and from the
    // target router through the relays and the title sets' routers to every menu, script and title.
    CHDDVDMapper& mapper = firstBuild->Mapper();
    ASSERT_EQ(mapper.GetNumVTS(), 2u);
    const HDE2EChains managerChains = hdE2EChains(vmg.lines, true);
    std::vector<HDE2EChains> titleSetChains;
    for (uint32_t v = 1; v <= 2; ++v) {
        const HDTest::ReaderResult vts =
            HDTest::ReadBack(SOLVANE_HD_IFO_READ_CHECK, "vtsi", folder + QLatin1Char('/') + CHDVtsi::IfoName(v), 0);
        titleSetChains.push_back(hdE2EChains(vts.lines, false));
    }
    auto menuPlace = [&](uint32_t m) {
        return "vtsm " + std::to_string(mapper.GetMenuVTSNum(m) + 1) + " pgc " +
               std::to_string(mapper.GetVTSMenuPGC(m) + 1);
    };
    ASSERT_EQ(mapper.GetNumMenus(), 2u);
    const uint32_t extras = mapper.GetMenuVTSNum(0) == 1 ? 0 : 1;
    EXPECT_EQ((HDE2EWalker{managerChains, titleSetChains, mapper, {}}.fromFirstPlay()), menuPlace(extras));
    const uint16_t router = CDVDMapper::GetVMGMT16RouterPGC() + 1;
    auto walkTo = [&](uint16_t kind, uint32_t number) {
        HDE2EWalker walker{managerChains, titleSetChains, mapper, {}};
        walker.machine.g[2] = CDVDMapper::EncodeTarget16Value(kind, uint16_t(number), 0);
        return walker.from(0, 0, router);
    };
    for (uint32_t m = 0; m < mapper.GetNumMenus(); ++m)
        EXPECT_EQ(walkTo(CDVDMapper::kTargetMenu, m), menuPlace(m)) << "menu " << m;
    ASSERT_EQ(mapper.GetTotalCmdSeqs(), 1u);
    EXPECT_EQ(walkTo(CDVDMapper::kTargetCmdSeq, 0), "vtsm " + std::to_string(mapper.GetCmdSeqVTSNum(0) + 1) + " pgc " +
                                                       std::to_string(mapper.GetVTSCmdSeqPGC(0) + 1));
    ASSERT_EQ(mapper.GetNumTitles(), 2u);
    for (uint32_t t = 0; t < mapper.GetNumTitles(); ++t)
        EXPECT_EQ(walkTo(CDVDMapper::kTargetTitle, t), "title " + std::to_string(t + 1)) << "title " << t;

    // The layout file, read back by the formatter document, has one candidate per chapter of the movie,
    // the first at the start of title set 1.
    EXPECT_TRUE(files.contains(QStringLiteral("HD_E2E.layout"))) << files.join(' ').toStdString();
    {
        FormatterDocument reader;
        ASSERT_TRUE(reader._doReadLayoutFile(target.path(), false));
        const CLayerbreakArray& read = *reader.record()->layerbreakArray();
        const std::vector<DVDOID>& markers = project.object(movie)->markers;
        ASSERT_EQ(read.size(), markers.size());
        uint32_t previous = 0;
        for (size_t i = 0; i < read.size(); ++i) {
            const tLayerbreakRecord& r = read.GetRecord(i);
            EXPECT_EQ(r.name, project.object(markers[i])->name) << i;
            EXPECT_EQ(r.trackName, QStringLiteral("Movie")) << i;
            EXPECT_TRUE(r.isHD) << i;
            if (i == 0)
                EXPECT_EQ(r.block, uint32_t(HDMenuReaderField(vmg.lines, QStringLiteral("last_sector_vmg")) + 1));
            else
                EXPECT_GT(r.block, previous) << i;
            previous = r.block;
        }
    }
    firstBuild.reset();

    // The landed image builder makes a UDF 2.50 image of the target folder, and udfinfo reads it.
    if (!DiscTest::FindTool("udfinfo").empty()) {
        const std::string image = target.filePath(QStringLiteral("disc.udf")).toStdString();
        {
            CFileBlockSink sink(image);
            CUDFBuilder builder;
            builder.SetOutput(&sink);
            builder.GetParameter().SetVolumeIdentifier_char("HD_E2E");
            builder.CreateEmptyRootDir();
            builder.AddContentOfFSRef(FSRef{folder.toStdString()}, true, false, false);
            builder.CreateDirectoryStructures_UDF250();
            ASSERT_TRUE(builder.WriteImage());
            sink.Finish();
        }
        std::string out;
        EXPECT_EQ(DiscTest::RunTool({"udfinfo", image}, &out, true), 0) << out;
        for (const char* expected : {"udfrev=2.50", "integrity=closed", "vid=HD_E2E"})
            EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
        QFile::remove(QString::fromStdString(image));
    }

    // A second build multiplexes nothing again: the title EVO stays as it was.
    const QString evo = folder + QStringLiteral("/HV001T01.EVO");
    const QDateTime written = QFileInfo(evo).lastModified();
    const std::vector<uint8_t> bytes = HDTest::FileBytes(evo);
    log->clear();
    {
        CHDCompileController controller(&project, target.path(), nullptr, 0);
        ASSERT_EQ(runThreadBuild(controller), 0u) << buildLog().toStdString();
    }
    EXPECT_TRUE(log->texts().contains(messageText(0x4103003Cu, project.getTrackName(movie)))) << buildLog().toStdString();
    EXPECT_FALSE(log->texts().contains(messageText(0x41030014u, QStringLiteral("HV001T01.EVO"))));
    EXPECT_EQ(QFileInfo(evo).lastModified(), written);
    EXPECT_EQ(HDTest::FileBytes(evo), bytes);
    EXPECT_EQ(HDTest::FileBytes(folder + QStringLiteral("/HV001I01.IFO")),
              HDTest::FileBytes(folder + QStringLiteral("/HV001I01.BUP")));
}

// A pre-script that takes "Current Item" and its own menu as a jump-target value into registers gets
// the menu's own word, so that a jump through that register reaches the menu and does not run the
// pre-script again; read back from the built disc and played from the target router.
TEST_F(HDEndToEnd, APreScriptNamesItsMenuByTheMenusOwnWordOnTheBuiltDisc)
{
    ASSERT_TRUE(media.isValid() && target.isValid());
    project.diskName = QStringLiteral("HD_PRE");
    project.addLanguage(QStringLiteral("English"), uint16_t('e' << 8 | 'n'));
    const std::vector<DVDOID> menus = addMenus(project, 2, QStringLiteral("Menu"));
    const DVDOID main = menus[0], extras = menus[1];
    addStillMenu(main, {extras}, qRgb(30, 60, 120));
    addStillMenu(extras, {main}, qRgb(120, 60, 30));
    project.addTitleSet({}, menus);
    HDMovieTest::SetMenuSpec(project, 0);
    project.titleTarget = main;
    project.startupAction = main;

    DVDCompileProjectInMemory::Object scriptObject;
    scriptObject.classID = eDVDScript_CLASSID;
    scriptObject.name = QStringLiteral("Before Extras");
    const DVDOID script = project.add(scriptObject);
    project.object(extras)->preScript = script;
    CAbstractScriptCmd current; // author's register 0 = Current Item
    current.m_Type = CAbstractScriptCmd::kSetGPRM;
    current.m_Arg1 = MakeVirtualRegIDFromParts(0, 16, 0);
    current.m_OPType = kOpSetMov;
    current.m_Arg2.m_ArgType = NavArgument::kSpecial;
    current.m_Arg2.m_Special = NavArgument::kCurrentItem;
    project.addScriptCommand(script, current);
    CAbstractScriptCmd named = current; // author's register 1 = the menu as a jump target
    named.m_Arg1 = MakeVirtualRegIDFromParts(1, 16, 0);
    named.m_Arg2.m_ArgType = NavArgument::kJumpTarget;
    named.m_Arg2.m_ItemOID = extras;
    project.addScriptCommand(script, named);
    CAbstractScriptCmd count; // author's register 2 counts the pre-script's runs
    count.m_Type = CAbstractScriptCmd::kSetGPRM;
    count.m_Arg1 = MakeVirtualRegIDFromParts(2, 16, 0);
    count.m_OPType = kOpSetAdd;
    count.m_Arg2.m_ArgType = NavArgument::kImmediate;
    count.m_Arg2.m_Immediate = 1;
    project.addScriptCommand(script, count);

    auto build = std::make_unique<CHDCompileController>(&project, target.path(), nullptr, 0);
    ASSERT_EQ(runThreadBuild(*build), 0u) << buildLog().toStdString() << "\n"
                                          << build->GetSupplementalErrorString().toStdString();
    const QString folder = target.filePath(QStringLiteral("HVDVD_TS"));
    const HDTest::ReaderResult vmg =
        HDTest::ReadBack(SOLVANE_HD_IFO_READ_CHECK, "vmgi", folder + QStringLiteral("/HV000I01.IFO"), 0);
    ASSERT_EQ(vmg.exitCode, 0) << vmg.lines.join(QLatin1Char('\n')).toStdString();
    const HDTest::ReaderResult vts =
        HDTest::ReadBack(SOLVANE_HD_IFO_READ_CHECK, "vtsi", folder + QLatin1Char('/') + CHDVtsi::IfoName(1), 0);
    ASSERT_EQ(vts.exitCode, 0) << vts.lines.join(QLatin1Char('\n')).toStdString();
    const HDE2EChains managerChains = hdE2EChains(vmg.lines, true);
    const std::vector<HDE2EChains> titleSetChains{hdE2EChains(vts.lines, false)};

    CHDDVDMapper& mapper = build->Mapper();
    uint16_t throughPreScript = 0, own = 0;
    ASSERT_TRUE(mapper.MapObjectToTarget16(extras, throughPreScript, 0));
    ASSERT_TRUE(mapper.MapObjectToTarget16(extras, own, 1));
    ASSERT_NE(throughPreScript, own);
    const std::string extrasPlace =
        "vtsm 1 pgc " + std::to_string(mapper.GetVTSMenuPGC(mapper.GetSortedMenuIndex(extras)) + 1);
    const uint16_t router = CDVDMapper::GetVMGMT16RouterPGC() + 1;

    // A button's jump to the menu runs the pre-script once and ends at the menu.
    HDE2EWalker first{managerChains, titleSetChains, mapper, {}};
    first.machine.g[2] = throughPreScript;
    EXPECT_EQ(first.from(0, 0, router), extrasPlace);
    EXPECT_EQ(first.machine.g[10], 1u);
    EXPECT_EQ(first.machine.g[8], own) << std::hex << first.machine.g[8];
    EXPECT_EQ(first.machine.g[9], own) << std::hex << first.machine.g[9];

    // A jump through either register goes straight to the menu.
    for (const int reg : {8, 9}) {
        HDE2EWalker again{managerChains, titleSetChains, mapper, {}};
        again.machine.g[2] = first.machine.g[reg];
        EXPECT_EQ(again.from(0, 0, router), extrasPlace) << "GPRM" << reg;
        EXPECT_EQ(again.machine.g[10], 0u) << "GPRM" << reg << ": the pre-script ran again";
    }
}
