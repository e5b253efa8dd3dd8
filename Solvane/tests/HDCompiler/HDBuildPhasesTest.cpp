// The HD build's own phases: the pre-compile's limits, warnings and output folder, the cleaning of
// HVDVD_TS by file kind and build cache, the encoder's and parser's results as status codes, and the
// link and write steps that leave every information file with a byte-equal backup.
#include "../Compiler/CompilerTestSupport.h"
#include "HDMovieTestSupport.h"
#include "HDTestFiles.h"

#include "Compiler/CompileAssetPhase.h"
#include "CoreUtils/ToolSupport/CStdException.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDProject.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "HDCompiler/CHDCompileController.h"
#include "HDCompiler/CHDVmgi.h"
#include "HDCompiler/CHDVobDataCache.h"
#include "HDCompiler/CHDVtsi.h"
#include "HDDVDMuxer/DVDMultiplexer.h"
#include "HDDVDMuxer/HDVobuTable.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>

using namespace CompilerTest;

namespace {

// A project whose used assets encode and parse as the test says.
class HDPhaseProject : public DVDCompileProjectInMemory {
public:
    bool isUsedAssetEncodeFinished() const override { return encodeResult == 0 && !encodeNeeded; }
    bool isUsedAssetParseFinished() const override { return parseFinished; }
    int32_t encodeUsedAssetsWithCallback(DVDAssetProgressCallback, QString* errorFilepath) override
    {
        ++encodes;
        if (errorFilepath)
            *errorFilepath = failedFile;
        return encodeResult;
    }
    bool parseUsedAssets(DVDAssetProgressCallback) override
    {
        ++parses;
        return parseResult;
    }
    int32_t checkUsedAssetsForParserError() const override { return parserError; }

    bool encodeNeeded = false;
    int32_t encodeResult = 0;
    QString failedFile;
    bool parseFinished = true;
    bool parseResult = true;
    int32_t parserError = 0;
    int encodes = 0;
    int parses = 0;
};

// A controller whose phase flags the test can set, reading the stand-in still EVOs from a folder of
// the test's.
class PhaseController : public HDMovieTest::StandInController {
public:
    PhaseController(DVDCompileProject* project, const QString& target, bool rebuildAll = false,
                    QString resources = QString())
        : StandInController(project, target, std::move(resources), rebuildAll)
    {
    }
    using CHDCompileController::mIsPrecompiled;
    using CHDCompileController::mNeedsEncode;
    using CHDCompileController::mVtsi;
};

// An earlier build's HVDVD_TS with every kind of entry the cleaning tells apart.
const QStringList kHDFixtureFiles = {
    QStringLiteral("HV000I01.IFO"), QStringLiteral("HV000I01.BUP"), QStringLiteral("HV000M01.EVO"),
    QStringLiteral("HV001I01.IFO"), QStringLiteral("HV001I01.BUP"), QStringLiteral("HV001M01.EVO"),
    QStringLiteral("HV001T01.EVO"), QStringLiteral("HV001T02.EVO"), QStringLiteral("HV002M01.EVO"),
    QStringLiteral("HV002T01.EVO"), QStringLiteral("HV099T01.EVO"), QStringLiteral("HV001T01.IFO"),
    QStringLiteral("hv001t01.evo"), QStringLiteral("HV001T01.EVOX"), QStringLiteral("VOB_DATA.LAY"),
    QStringLiteral("Disc.layout"),
};

class HDBuildPhases : public LogFixture {
protected:
    QString hvdvdTs() const { return target.filePath(QStringLiteral("HVDVD_TS")); }

    QTemporaryDir target;
};

} // namespace

TEST_F(HDBuildPhases, PreCompileLimitsFailBeforeTheOutputFolderIsTouched)
{
    struct {
        const char* what;
        uint32_t titles;
        uint32_t menus; // in a title set of their own
        uint32_t code;
    } const table[] = {
        {"99 titles", 99, 0, 0},
        {"100 titles", 100, 0, CHDCompileController::COMP_TOO_MANY_MOVIES_ERR},
        {"10000 menus", 0, 10000, 0},
        {"10001 menus", 0, 10001, CHDCompileController::COMP_TOO_MANY_MENUS_ERR},
        {"no title set", 0, 0, CHDCompileController::COMP_NEEDS_MOVIE},
    };
    for (const auto& row : table) {
        QTemporaryDir folder;
        const QString stale = folder.filePath(QStringLiteral("HVDVD_TS/HV001I01.IFO"));
        QDir().mkpath(folder.filePath(QStringLiteral("HVDVD_TS")));
        writeFile(stale);
        DVDCompileProjectInMemory p;
        fillStubProject(p, 0, row.titles);
        if (row.menus)
            p.addTitleSet({}, addMenus(p, row.menus));
        PhaseController controller(&p, folder.path());
        EXPECT_EQ(controller.PreCompile(), row.code) << row.what;
        EXPECT_EQ(controller.IsPrecompiled(), row.code == 0) << row.what;
        EXPECT_EQ(QFileInfo::exists(stale), row.code != 0) << row.what;
        EXPECT_EQ(controller.mVtsi.size(), row.code == 0 ? size_t(row.titles + (row.menus ? 1 : 0)) : 0u) << row.what;
    }
}

TEST_F(HDBuildPhases, EmptyTitleSetWarnsWithItsNumberAndTheBuildGoesOn)
{
    DVDCompileProjectInMemory p;
    fillStubProject(p, 0, 1);
    p.addTitleSet();                      // 2: nothing in it
    p.addTitleSet({}, addMenus(p, 1));    // 3: menus only
    p.addTitleSet({}, {}, 1);             // 4: a command sequence only
    p.textInfo = false;
    p.accessTextData = true;
    QDir().mkpath(target.filePath(QStringLiteral("JACKET_P/sub")));
    PhaseController controller(&p, target.path());
    ASSERT_EQ(controller.PreCompile(), 0u) << buildLog().toStdString();
    std::vector<LogLine> warnings;
    for (const LogLine& line : log->lines())
        if (line.flag == 1)
            warnings.push_back(line);
    ASSERT_EQ(warnings.size(), 2u) << buildLog().toStdString();
    EXPECT_EQ(warnings[0].text, messageText(CHDCompileController::COMP_EMPTY_VTS_LOG_MSG, QStringLiteral("2")));
    EXPECT_EQ(warnings[1].text, messageText(CHDCompileController::COMP_URLS_BUT_NO_TEXT_INFO_LOG_MSG));
    EXPECT_TRUE(controller.IsPrecompiled());
    EXPECT_EQ(controller.mVtsi.size(), 4u);
    // The jacket pictures of an earlier build are gone; the output folder is there, empty.
    EXPECT_FALSE(QFileInfo::exists(target.filePath(QStringLiteral("JACKET_P"))));
    EXPECT_TRUE(QFileInfo(hvdvdTs()).isDir());
    EXPECT_TRUE(entries(hvdvdTs()).isEmpty());
}

TEST_F(HDBuildPhases, CleanDirectoryKeepsExactlyTheEVOsOfItsMode)
{
    struct {
        int8_t mode;
        uint32_t result;
        QStringList remaining; // sorted by name
    } const table[] = {
        // The title and title-set menu EVOs stay; the manager's menu EVO, every IFO and BUP go.
        {-1, 0xC1030005,
         {"FULL", "HV001M01.EVO", "HV001T01.EVO", "HV001T02.EVO", "HV002M01.EVO", "HV002T01.EVO", "HV099T01.EVO"}},
        // Title set 1's title EVOs go; every menu EVO and the other title sets' title EVOs stay.
        {0, 0xC1030005,
         {"FULL", "HV000M01.EVO", "HV001M01.EVO", "HV002M01.EVO", "HV002T01.EVO", "HV099T01.EVO"}},
        {98, 0xC1030005,
         {"FULL", "HV000M01.EVO", "HV001M01.EVO", "HV001T01.EVO", "HV001T02.EVO", "HV002M01.EVO", "HV002T01.EVO"}},
        // Everything goes but the non-empty folder, so the folder itself stays.
        {-2, 0xC1030005, {"FULL"}},
    };
    DVDCompileProjectInMemory p;
    PhaseController controller(&p, target.path());
    for (const auto& row : table) {
        QTemporaryDir folder;
        writeOutputFolderFixture(folder.path(), kHDFixtureFiles);
        EXPECT_EQ(controller.CleanDirectory(folder.path(), row.mode), row.result) << int(row.mode);
        EXPECT_EQ(entries(folder.path()), row.remaining) << int(row.mode);
    }
    // An empty folder is removed by the first attempt, a missing one is no failure.
    const QString empty = target.filePath(QStringLiteral("empty"));
    QDir().mkpath(empty);
    EXPECT_EQ(controller.CleanDirectory(empty, -1), 0u);
    EXPECT_FALSE(QFileInfo::exists(empty));
    EXPECT_EQ(controller.CleanDirectory(target.filePath(QStringLiteral("absent")), -2), 0u);
}

TEST_F(HDBuildPhases, PreCompileCleansTheOutputFolderByTheBuildCache)
{
    // Two title sets with tracks. The cache vouches for title set 1's title EVO; title set 2's changed
    // size since it was recorded, and title set 3 is gone from the project.
    struct {
        const char* what;
        bool rebuildAll;
        bool cache;
        bool stuckFolder; // a non-empty sub-folder keeps HVDVD_TS from going as a whole
        QStringList remaining;
    } const table[] = {
        {"cached", false, true, false, {"HV001M01.EVO", "HV001T01.EVO", "HV002M01.EVO"}},
        {"rebuild all", true, true, true, {}},
        {"no cache", false, false, false, {}},
        {"no cache, folder stuck", false, false, true, {"FULL"}},
    };
    for (const auto& row : table) {
        QTemporaryDir out;
        const QString folder = out.filePath(QStringLiteral("HVDVD_TS"));
        QDir().mkpath(folder);
        DVDCompileProjectInMemory p;
        fillStubProject(p, 0, 2);
        for (const char* name : {"HV000I01.IFO", "HV000I01.BUP", "HV000M01.EVO", "HV001I01.IFO", "HV001I01.BUP",
                                 "HV001M01.EVO", "HV002M01.EVO", "HV003T01.EVO", "HV001T01.IFO", "Disc.layout"})
            writeFile(folder + QLatin1Char('/') + QLatin1String(name));
        writeFile(folder + QStringLiteral("/HV001T01.EVO"), QByteArray(4096, 't'));
        writeFile(folder + QStringLiteral("/HV002T01.EVO"), QByteArray(2048, 't'));
        if (row.stuckFolder) {
            QDir().mkpath(folder + QStringLiteral("/FULL"));
            writeFile(folder + QStringLiteral("/FULL/inside"));
        }
        if (row.cache) {
            CHDVobDataCache cache(&p, folder, false);
            CHDVobuTable table;
            ASSERT_EQ(cache.SetVOBTableAndChecksum(0, table), 0u);
            ASSERT_EQ(cache.SetVOBTableAndChecksum(1, table), 0u);
            ASSERT_EQ(cache.Write(), 0u);
            writeFile(folder + QStringLiteral("/HV002T01.EVO"), QByteArray(6144, 't'));
        }
        PhaseController controller(&p, out.path(), row.rebuildAll);
        ASSERT_EQ(controller.PreCompile(), 0u) << row.what << buildLog().toStdString();
        EXPECT_TRUE(QFileInfo(folder).isDir()) << row.what;
        EXPECT_EQ(entries(folder), row.remaining) << row.what;
    }
}

TEST_F(HDBuildPhases, EncoderAndParserResultsBecomeStatusCodes)
{
    struct {
        const char* what;
        bool encodeNeeded;
        int32_t encodeResult;
        const char* failedFile;
        bool parseFinished;
        bool parseResult;
        int32_t parserError;
        uint32_t code;
        const char* supplemental;
        int parses;
    } const table[] = {
        {"nothing to do", false, 0, "", true, true, 0, 0, "", 0},
        {"encoded, parsed after", true, 0, "", false, true, 0, 0, "", 1},
        {"encode cancelled", true, -128, "", false, true, 0, 0x41030008, "", 0},
        {"disk full", true, -34, "/media/clip one.m2v", false, true, 0, 0xC10200A7, "/media/clip one.m2v", 0},
        {"any other encoder result", true, -2126, "/media/locked.m2v", true, true, 0, 0xC10200A6, "/media/locked.m2v", 0},
        {"encoder failure without a file", true, 5, "", true, true, 0, 0xC10200A6, "", 0},
        {"parser error", false, 0, "", false, false, 1, 0xC1070003, "", 1},
        {"parse stopped", false, 0, "", false, false, 0, 0x41030008, "", 1},
    };
    for (const auto& row : table) {
        log->clear();
        HDPhaseProject p;
        fillStubProject(p, 1);
        p.encodeNeeded = row.encodeNeeded;
        p.encodeResult = row.encodeResult;
        p.failedFile = QString::fromUtf8(row.failedFile);
        p.parseFinished = row.parseFinished;
        p.parseResult = row.parseResult;
        p.parserError = row.parserError;
        PhaseController controller(&p, target.path());
        controller.mIsPrecompiled = true;
        controller.mNeedsEncode = row.encodeNeeded;
        EXPECT_EQ(controller.DoEncodeAndParse(), row.code) << row.what;
        EXPECT_EQ(controller.GetSupplementalErrorString(), QString::fromUtf8(row.supplemental)) << row.what;
        EXPECT_EQ(p.encodes, row.encodeNeeded ? 1 : 0) << row.what;
        EXPECT_EQ(p.parses, row.parses) << row.what;
        EXPECT_EQ(log->texts().contains(messageText(0x41030010)), row.encodeNeeded) << row.what;
        EXPECT_EQ(log->texts().contains(messageText(0x41030011)), row.parses != 0) << row.what;
    }

    // The pre-compile parses what is not parsed yet: a parser error ends it before HVDVD_TS is made.
    HDPhaseProject p;
    fillStubProject(p, 1);
    p.parseFinished = false;
    p.parseResult = false;
    p.parserError = 1;
    PhaseController controller(&p, target.path());
    EXPECT_EQ(controller.PreCompile(), 0xC1070003u);
    EXPECT_FALSE(QFileInfo::exists(hvdvdTs()));
}

TEST_F(HDBuildPhases, LinkAndWriteLeaveEveryInformationFileWithAnEqualBackup)
{
    QTemporaryDir resources;
    QByteArray still(88 * 2048, '\0');
    for (int i = 0; i < still.size(); ++i)
        still[i] = char((i / 2048 * 7 + i) & 0xFF);
    writeFile(resources.filePath(QStringLiteral("HD_still_ntsc_720p.dat")), still);
    DVDCompileProjectInMemory p;
    fillStubProject(p, 2);
    HDMovieTest::SetMenuSpec(p, 0, 1280, 720, kFrameRate_5994p);
    HDMovieTest::SetMenuSpec(p, 1, 1280, 720, kFrameRate_5994p);

    // Once as it should go, once with the second title set's backup name taken by a folder.
    for (const bool blocked : {false, true}) {
        QTemporaryDir out;
        const QString folder = out.filePath(QStringLiteral("HVDVD_TS"));
        PhaseController controller(&p, out.path(), false, resources.path());
        ASSERT_EQ(controller.PreCompile(), 0u) << buildLog().toStdString();
        ASSERT_EQ(controller.CompileMovieStreams(), 0u) << buildLog().toStdString();
        log->clear();
        ASSERT_EQ(controller.DoLink(), 0u);
        EXPECT_EQ(log->texts(), (QStringList{messageText(0x41030017), messageText(0x41030018, 1),
                                             messageText(0x41030018, 2)}));
        if (blocked)
            QDir().mkpath(folder + QStringLiteral("/HV002I01.BUP/inside"));
        log->clear();
        const uint32_t written = controller.DoWrite();
        if (blocked) {
            EXPECT_EQ(written, 0xC1030005u);
            EXPECT_EQ(controller.GetSupplementalErrorString(), folder + QStringLiteral("/HV002I01.BUP"));
            // What came before the failure is in place, nothing after it, and no temporary file stays.
            EXPECT_EQ(entries(folder), (QStringList{"HV001I01.BUP", "HV001I01.IFO", "HV001T01.EVO", "HV002I01.BUP",
                                                    "HV002I01.IFO", "HV002T01.EVO", "VOB_DATA.LAY"}));
            continue;
        }
        ASSERT_EQ(written, 0u) << buildLog().toStdString();
        EXPECT_EQ(log->texts(), (QStringList{messageText(0x41030019, 1), messageText(0x41030019, 2),
                                             messageText(0x4103001A)}));
        EXPECT_EQ(entries(folder), (QStringList{"HV000I01.BUP", "HV000I01.IFO", "HV001I01.BUP", "HV001I01.IFO",
                                                "HV001T01.EVO", "HV002I01.BUP", "HV002I01.IFO", "HV002T01.EVO",
                                                "VOB_DATA.LAY"}));
        for (const char* base : {"HV000I01", "HV001I01", "HV002I01"}) {
            QFile ifo(folder + QLatin1Char('/') + QLatin1String(base) + QStringLiteral(".IFO"));
            QFile bup(folder + QLatin1Char('/') + QLatin1String(base) + QStringLiteral(".BUP"));
            ASSERT_TRUE(ifo.open(QIODevice::ReadOnly) && bup.open(QIODevice::ReadOnly)) << base;
            const QByteArray bytes = ifo.readAll();
            EXPECT_EQ(bytes.size() % 2048, 0) << base;
            EXPECT_GT(bytes.size(), 0) << base;
            EXPECT_TRUE(bytes == bup.readAll()) << base;
        }
        // The independent reader walks the manager's tables; each title set starts where the one
        // before it ends.
        const HDTest::ReaderResult read =
            HDTest::ReadBack(SOLVANE_HD_IFO_READ_CHECK, "vmgi", folder + QStringLiteral("/HV000I01.IFO"), 0);
        EXPECT_EQ(read.exitCode, 0) << read.lines.join(QLatin1Char('\n')).toStdString();
        const uint32_t first = controller.Vmgi().VMGSize();
        const uint32_t second = first + controller.mVtsi[0]->VTSSize();
        for (const auto& [title, start] : {std::pair{1u, first}, std::pair{2u, second}}) {
            const QString prefix = QStringLiteral("tt.%1 ").arg(title);
            const QString suffix = QStringLiteral(" vts %1 title 1 start %2").arg(title).arg(start);
            EXPECT_EQ(read.lines.filter(prefix).filter(suffix).size(), 1) << read.lines.join(QLatin1Char('\n')).toStdString();
        }
        // The files read back as the tables they came from.
        CHDVmgi vmgi;
        CStdFile vmgFile(QFile::encodeName(folder + QStringLiteral("/HV000I01.IFO")).constData(), CStdFile::kModeRead);
        EXPECT_EQ(vmgi.ReadFrom(vmgFile), 0u);
        EXPECT_EQ(vmgi.Size(), controller.Vmgi().Size());
        for (uint32_t v = 0; v < 2; ++v) {
            CHDVtsi vtsi;
            CStdFile file(QFile::encodeName(folder + QLatin1Char('/') + CHDVtsi::IfoName(v + 1)).constData(),
                          CStdFile::kModeRead);
            EXPECT_EQ(vtsi.ReadFrom(file), 0u) << v;
            EXPECT_EQ(vtsi.Size(), controller.mVtsi[v]->Size()) << v;
        }
    }
}

namespace {

// An asset whose parse, on some other thread, never ends until the test says so.
class HDUnparsedAsset : public DVDAsset {
public:
    int32_t getParsingState() const override { return parsed.load() ? ePARSESTATE_PARSED : ePARSESTATE_NOTPARSED; }
    std::atomic<bool> parsed{false};
};

// A project whose one clip plays that asset.
class HDUnparsedProject : public DVDCompileProjectInMemory {
public:
    std::shared_ptr<DVDAsset> getObjectPtr(DVDOID asset) const override
    {
        return asset == clip ? unparsed : DVDCompileProjectInMemory::getObjectPtr(asset);
    }
    DVDOID clip = 0;
    std::shared_ptr<DVDProject> owner = DVDProject::createProject(); // outlives the asset
    std::shared_ptr<HDUnparsedAsset> unparsed = std::make_shared<HDUnparsedAsset>();
};

} // namespace

TEST_F(HDBuildPhases, TheMovieWaitForAParseEndsOnAStopOrATimeLimitNamingTheAsset)
{
    HDUnparsedProject p;
    const DVDOID track = addTrack(p, 1);
    p.clip = p.add({});
    p.object(track)->videoStreams[0].clips.push_back({p.clip, 0, 0, false});
    p.addTitleSet({track});
    const QString file = target.filePath(QStringLiteral("stuck.m2v"));
    writeFile(file);
    ASSERT_TRUE(p.unparsed->init(p.owner.get(), QStringLiteral("stuck"), nullptr, false, file, QString(), 1, 2));
    ASSERT_EQ(p.unparsed->getAssetFileName(), file);

    {
        // The movie's wait at a limit short enough for a test.
        PhaseController controller(&p, target.path());
        EXPECT_EQ(CompileAssetPhase::WaitForParse(*p.unparsed, controller, [] { return false; },
                                                  std::chrono::milliseconds(20)),
                  CHDCompileController::PARSING_ERR);
        EXPECT_EQ(controller.GetSupplementalErrorString(), file);
    }
    {
        // A stop ends the wait long before its limit.
        PhaseController controller(&p, target.path());
        ASSERT_EQ(controller.Mapper().BuildMap(&p, 1, 0), 0u);
        EXPECT_FALSE(controller.SignalStop());
        EXPECT_EQ(HDMovieTest::AttachVideo(controller, 0), 0x41030008u);
    }
}
