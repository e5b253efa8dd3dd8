#include "../Compiler/BuildThreadGate.h"
#include "../Compiler/CompilerTestSupport.h"

#include "Compiler/OutputFolderCleaning.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "HDCompiler/CHDCompileController.h"
#include "HDCompiler/CHDDVDCompileMessenger.h"
#include "../Compiler/RecordingProgressDisplay.h"

#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using namespace CompilerTest;

namespace {

constexpr uint32_t kHDStarting = 0x41030005;
constexpr uint32_t kHDSuccess = 0x41030007;
constexpr uint32_t kHDCancelled = 0x41030008;
constexpr uint32_t kHDGeneral = 0xC1030002;
constexpr uint32_t kHDNoDiskSpace = 0xC1030025;
constexpr uint32_t kHDNeedsMovie = 0xC1030013;
constexpr uint64_t kHDFrame = 900900; // NTSC

// An HD controller whose steps are stand-ins: each records its name and answers what the test set
// (0 by default), optionally running an action first; the volume's free bytes can be fixed and the
// build thread held at its start.
class StubHDController : public CHDCompileController {
public:
    StubHDController(DVDCompileProject* project, const QString& target)
        : CHDCompileController(project, target, nullptr, 0)
    {
    }
    ~StubHDController() override { Stop(); } // the thread calls this object's steps

    using CHDCompileController::mIsPrecompiled;

    std::map<std::string, uint32_t> answers;
    std::map<std::string, std::function<void()>> actions;
    std::vector<std::string> ran;
    std::optional<uint64_t> freeBytes;
    BuildThreadGate gate;

    uint32_t PreCompile() override { return step("pre-compile"); }
    uint32_t DoEncodeAndParse() override { return step("encode"); }
    uint32_t DoCompileAndMux() override { return step("compile"); }
    uint32_t DoLink() override { return step("link"); }
    uint32_t DoWrite() override { return step("write"); }
    uint32_t WriteLayoutInfoFile() override { return step("layout"); }
    uint32_t CreateJacketPictures() override { return step("jacket"); }

protected:
    void BuildThreadStarted() override { gate.pass(); }
    uint64_t DiskFreeBytes(const char* path) const override
    {
        return freeBytes ? *freeBytes : CHDCompileController::DiskFreeBytes(path);
    }

private:
    uint32_t step(const std::string& name)
    {
        ran.push_back(name);
        if (auto action = actions.find(name); action != actions.end())
            action->second();
        auto answer = answers.find(name);
        return answer == answers.end() ? 0 : answer->second;
    }
};

class HDBuildTest : public LogFixture {
protected:
    QString target() const { return dir.path() + QStringLiteral("/out"); }

    QTemporaryDir dir;
    DVDCompileProjectInMemory project;
};

const std::vector<std::string> kAllHDSteps{"pre-compile", "encode", "compile", "link", "write", "layout", "jacket"};

} // namespace

TEST(HDCompileMessenger, NumberedMessagesAndSupplementalStrings)
{
    const QString duplicate = ErrorMessageForCode(0xC1030030); // two object places
    const QString emptyStory = ErrorMessageForCode(0xC1030022); // one object place
    const Platform::FormatArgList none;
    const Platform::FormatArgList extra{QStringLiteral("x")};
    const Platform::FormatArgList disc{QStringLiteral("DISC")};
    struct {
        const char* what;
        uint32_t code;
        QString first, second;
        const Platform::FormatArgList* args;
        std::optional<QString> line; // none: nothing is logged
    } const table[] = {
        {"code 0", 0, QStringLiteral("A"), QString(), nullptr, std::nullopt},
        {"code without a row", 0x41030040, QString(), QString(), nullptr, std::nullopt},
        {"positional text keeps its arguments", kHDStarting, QStringLiteral("Track"), QString(), &disc,
         messageText(kHDStarting, QStringLiteral("DISC"))},
        {"two strings fill two places", 0xC1030030, QStringLiteral("English"), QStringLiteral("Englisch"), nullptr,
         Platform::stringWithFormat(duplicate, QStringLiteral("English"), QStringLiteral("Englisch"))},
        {"a name with directives, no arguments", 0xC1030022, QStringLiteral("%s%n%@"), QString(), nullptr,
         Platform::stringWithFormat(emptyStory, QStringLiteral("%s%n%@"))},
        {"a name with directives, empty list", 0xC1030022, QStringLiteral("%s%n%@"), QString(), &none,
         Platform::stringWithFormat(emptyStory, QStringLiteral("%s%n%@"))},
        {"a name with a directive and an argument", 0xC1030022, QStringLiteral("100% %s"), QString(), &extra,
         Platform::stringWithFormat(emptyStory, QStringLiteral("100% %s"))},
    };
    for (const auto& row : table) {
        OZR::start();
        auto log = std::make_shared<RecordingLog>();
        OZR::theContext()->setTextReporter(log);
        DVDCompileProjectInMemory project;
        CHDDVDCompileMessenger messenger(&project, nullptr);
        messenger.SetSupplementalErrorString(row.first);
        messenger.SetSupplementalErrorString2(row.second);
        EXPECT_EQ(messenger.SendMessageString(row.code, row.args, eHDCompilerWarningMessage), 0u) << row.what;
        const std::vector<LogLine> lines = log->lines();
        OZR::stop();
        if (!row.line) {
            EXPECT_TRUE(lines.empty()) << row.what;
            continue;
        }
        ASSERT_EQ(lines.size(), 1u) << row.what;
        EXPECT_EQ(lines[0].text, *row.line) << row.what;
        EXPECT_EQ(lines[0].flag, 1) << row.what;
        EXPECT_EQ(lines[0].log, 2) << row.what;
        // The strings stay set after the message.
        EXPECT_EQ(messenger.GetSupplementalErrorString(), row.first) << row.what;
    }
}

TEST_F(HDBuildTest, FreeTextLinesAreSentWholeToTheCallbackAndTheLog)
{
    static uint32_t seenPhase = 0;
    static size_t seenLength = 0;
    GeneralCallStruct call;
    call.callback = [](GeneralCallStruct* c) -> uint32_t {
        seenPhase = c->phase;
        seenLength = c->text ? std::strlen(c->text) : 0;
        return 0;
    };
    CHDDVDCompileMessenger messenger(&project, &call);
    messenger.SendMessageString(QStringLiteral("%s|%d"), {std::string(6000, 'a'), 7});
    EXPECT_EQ(seenPhase, 120u);
    EXPECT_EQ(seenLength, 6002u);
    ASSERT_EQ(log->lines().size(), 1u);
    EXPECT_EQ(log->lines()[0].text, QString(6000, QLatin1Char('a')) + QStringLiteral("|7"));
}

TEST_F(HDBuildTest, StubProjectRunsEveryStepInOrderAndSucceeds)
{
    project.diskName = QStringLiteral("HD%s%n%@");
    fillStubProject(project, 1);
    StubHDController controller(&project, target() + QStringLiteral("/"));
    EXPECT_EQ(controller.HDVideoFolder(), target() + QStringLiteral("/HVDVD_TS"));
    EXPECT_EQ(QString::fromUtf8(controller.TargetDirPath()), target());
    EXPECT_EQ(runThreadBuild(controller), 0u);
    EXPECT_EQ(controller.Status(), 2u);
    EXPECT_EQ(controller.ran, kAllHDSteps);
    EXPECT_TRUE(QDir(target()).exists()); // made by the free-space test
    // The disc's name is data: its "%" directives appear as they stand.
    EXPECT_EQ(log->texts(), (QStringList{messageText(kHDStarting, QStringLiteral("HD%s%n%@")), messageText(kHDSuccess)}));
    // A finished build is not started again; after a reset it builds once more.
    EXPECT_EQ(controller.StartBuild(0), 0u);
    EXPECT_EQ(controller.ran.size(), kAllHDSteps.size());
    controller.mIsPrecompiled = true;
    EXPECT_EQ(controller.Reset(), 0u);
    EXPECT_EQ(controller.Status(), 0u);
    EXPECT_FALSE(controller.IsPrecompiled());
    EXPECT_EQ(runThreadBuild(controller), 0u);
    EXPECT_EQ(controller.ran.size(), 2 * kAllHDSteps.size());
}

// A folder another build holds (here a lock of this process, as a second window's build takes it) refuses
// the HD DVD build before its first step, naming the folder; once free, the build runs.
TEST_F(HDBuildTest, AFolderAnotherBuildHoldsRefusesTheBuild)
{
    fillStubProject(project, 1);
    ASSERT_TRUE(QDir().mkpath(target()));
    {
        OutputFolder::BuildLock other;
        ASSERT_EQ(other.acquire(target(), nullptr), OutputFolder::BuildLock::Result::Taken);
        StubHDController refused(&project, target());
        EXPECT_EQ(runThreadBuild(refused), kHDGeneral);
        EXPECT_TRUE(refused.ran.empty());
        EXPECT_TRUE(log->texts().join('\n').contains(QStringLiteral("Another build is writing into the folder ") + target()))
            << log->texts().join('\n').toStdString();
    }
    StubHDController free(&project, target());
    EXPECT_EQ(runThreadBuild(free), 0u);
    EXPECT_EQ(free.ran, kAllHDSteps);
    EXPECT_FALSE(QFileInfo::exists(target() + QStringLiteral("/") + OutputFolder::BuildLock::kLockFileName));
}

TEST_F(HDBuildTest, StopsFailuresAndTheirOrder)
{
    fillStubProject(project, 1);
    struct {
        const char* what;
        std::string failingStep;   // "" none
        uint32_t failure;
        std::string stoppingStep;  // the step during which the user stops ("" none)
        uint32_t end;              // Stop()'s answer
        uint32_t status;
        std::vector<std::string> ran;
        QStringList tail;          // the last log lines
    } const table[] = {
        {"a failure, then a cancel", "link", kHDNeedsMovie, "link", kHDNeedsMovie, 5,
         {"pre-compile", "encode", "compile", "link"},
         {messageText(kHDNeedsMovie), QStringLiteral("\n"), messageText(kHDCancelled)}},
        {"a stop during a step ends the build before the next", "", 0, "encode", 0, 4, {"pre-compile", "encode"},
         {messageText(kHDStarting, QStringLiteral("D")), messageText(kHDCancelled)}},
        {"a stop during the write ends the build before the layout file", "", 0, "write", 0, 4,
         {"pre-compile", "encode", "compile", "link", "write"},
         {messageText(kHDStarting, QStringLiteral("D")), messageText(kHDCancelled)}},
        {"a stop once the tables are written comes too late: the build finishes", "", 0, "layout", 0, 2,
         {"pre-compile", "encode", "compile", "link", "write", "layout", "jacket"}, {messageText(kHDSuccess)}},
        {"a step that answers the stop request with the cancel code is a cancel", "compile", kHDCancelled, "compile",
         kHDCancelled, 4, {"pre-compile", "encode", "compile"},
         {messageText(kHDStarting, QStringLiteral("D")), messageText(kHDCancelled)}},
        {"the cancel code without a stop request is a failure", "pre-compile", kHDCancelled, "", kHDCancelled, 5,
         {"pre-compile"}, {messageText(kHDCancelled), QStringLiteral("\n"), messageText(kHDCancelled)}},
    };
    project.diskName = QStringLiteral("D");
    for (const auto& row : table) {
        log->clear();
        StubHDController controller(&project, target());
        if (!row.failingStep.empty())
            controller.answers[row.failingStep] = row.failure;
        if (!row.stoppingStep.empty())
            controller.actions[row.stoppingStep] = [&controller, &row] {
                EXPECT_EQ(controller.SignalStop(), row.status == 2) << "a late stop is refused";
            };
        EXPECT_EQ(runThreadBuild(controller), row.end) << row.what;
        EXPECT_EQ(controller.Status(), row.status) << row.what;
        EXPECT_EQ(controller.ran, row.ran) << row.what;
        QStringList texts = log->texts();
        ASSERT_GE(texts.size(), row.tail.size()) << row.what;
        EXPECT_EQ(texts.mid(texts.size() - row.tail.size()), row.tail) << row.what;
        EXPECT_FALSE(controller.StopRequested()) << row.what;
        EXPECT_TRUE(controller.SignalStop()) << row.what; // finished: nothing to stop
    }
}

TEST_F(HDBuildTest, StopBeforeTheFirstStepLogsOnlyTheCancel)
{
    fillStubProject(project, 1);
    StubHDController controller(&project, target());
    controller.gate.hold();
    ASSERT_EQ(controller.StartBuild(0), 0u);
    controller.gate.waitUntilHeld();
    EXPECT_EQ(controller.Status(), 1u);
    EXPECT_FALSE(controller.SignalStop());
    controller.gate.release();
    EXPECT_EQ(runThreadBuild(controller), 0u);
    EXPECT_EQ(controller.Status(), 4u);
    EXPECT_TRUE(controller.ran.empty());
    EXPECT_EQ(log->texts(), QStringList{messageText(kHDCancelled)});
    EXPECT_FALSE(QDir(target()).exists());
}

TEST_F(HDBuildTest, FreeSpaceCountsTheEarlierHVDVDTSAndFailsOneByteShort)
{
    QDir().mkpath(target() + QStringLiteral("/HVDVD_TS"));
    writeFile(target() + QStringLiteral("/HVDVD_TS/HV001T01.EVO"), QByteArray(1000, 'v'));
    writeFile(target() + QStringLiteral("/HVDVD_TS/HV001I01.IFO"), QByteArray(24, 'i'));
    writeFile(target() + QStringLiteral("/VIDEO_TS.IFO"), QByteArray(5000, 'x')); // not the HD build's
    fillStubProject(project, 1);
    struct { uint64_t diskSize; uint32_t code; } const table[] = {
        {5000 + 1024, 0},
        {5000 + 1024 + 1, kHDNoDiskSpace},
    };
    for (const auto& row : table) {
        project.diskSize = row.diskSize;
        StubHDController controller(&project, target());
        controller.freeBytes = 5000;
        EXPECT_EQ(controller.CheckDiskFreeSpace(), row.code) << row.diskSize;
    }

    // Through the build: the failure names the missing space, and no step runs.
    project.diskName = QStringLiteral("FULL");
    StubHDController full(&project, target());
    full.freeBytes = 0;
    EXPECT_EQ(runThreadBuild(full), kHDNoDiskSpace);
    EXPECT_EQ(full.Status(), 5u);
    EXPECT_TRUE(full.ran.empty());
    const std::vector<LogLine> lines = log->lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3].text, messageText(kHDNoDiskSpace));
    EXPECT_TRUE(lines[lines.size() - 3].text.contains(QLatin1String("not enough free space")));
    EXPECT_EQ(lines[lines.size() - 3].flag, 2);

    // A target that cannot be made.
    StubHDController impossible(&project, dir.path() + QStringLiteral("/missing/parent"));
    EXPECT_EQ(impossible.CheckDiskFreeSpace(), 0xC1030005u);
}

TEST_F(HDBuildTest, OneHDBuildAtATime)
{
    fillStubProject(project, 1);
    StubHDController first(&project, target());
    first.gate.hold();
    ASSERT_EQ(first.StartBuild(0), 0u);
    first.gate.waitUntilHeld();
    StubHDController second(&project, dir.path() + QStringLiteral("/second"));
    // The newest controller does not take the asset reports from the running build.
    EXPECT_EQ(CHDCompileController::compileControllerPtr(), &first);
    EXPECT_EQ(second.StartBuild(0), kHDGeneral);
    EXPECT_EQ(second.Status(), 0u);
    EXPECT_EQ(log->texts(),
              QStringList{CDVDCompileMessenger::GetLocString(QStringLiteral("HDCompiler Another Build Running"))});
    first.gate.release();
    EXPECT_EQ(runThreadBuild(first), 0u);
    EXPECT_EQ(CHDCompileController::compileControllerPtr(), &second);
    EXPECT_EQ(runThreadBuild(second), 0u);
    EXPECT_EQ(second.Status(), 2u);
}

namespace {

// Asset data still to parse and to encode, in the project's units.
class HDDataLeftProject : public DVDCompileProjectInMemory {
public:
    uint64_t getUsedAssetParseDataLeft() const override { return parseLeft; }
    uint64_t getUsedAssetEncodeDataLeft(int32_t*, QString*) const override { return encodeLeft; }
    uint64_t parseLeft = 0;
    uint64_t encodeLeft = 0;
};

struct HDPlanItem {
    DVDOID object;
    uint32_t index;
    EProgressPhaseType phase;
    uint64_t weight;
    bool operator==(const HDPlanItem&) const = default;
};

std::vector<HDPlanItem> planOf(CHDCompileController& controller, DVDCompileProject& project)
{
    EXPECT_EQ(controller.Mapper().BuildMap(&project, 1, 0), 0u);
    EXPECT_EQ(controller.SetupProgressManager(), 0u);
    std::vector<HDPlanItem> out;
    for (const CDVDProgressItem* item : controller.ProgressManager())
        out.push_back({item->mObjectID, item->mIndex, item->mPhase, item->mWeight});
    return out;
}

} // namespace

TEST_F(HDBuildTest, ProgressPlanWeighsDataLeftAndLayeredMenus)
{
    struct { uint64_t left; uint64_t parseWeight; uint64_t encodeWeight; } const data[] = {
        {899999, 0, 0}, {900000, 0, 10}, {9000000, 5, 100}};
    for (const auto& row : data) {
        HDDataLeftProject p;
        p.parseLeft = row.left;
        p.encodeLeft = row.left;
        p.addTitleSet();
        CHDCompileController controller(&p, target(), nullptr, 0);
        const std::vector<HDPlanItem> expected{{0, 0, eProgressPhaseParsing, row.parseWeight},
                                               {0, 0, eProgressPhaseEncoding, row.encodeWeight}};
        EXPECT_EQ(planOf(controller, p), expected) << row.left;
    }

    // A four-button layered menu in two languages: per language 8 x 15 x frames rendering and
    // 8 x frames multiplexing, twice that for an HD menu.
    for (const bool hd : {false, true}) {
        DVDCompileProjectInMemory p;
        p.languages = 2;
        DVDCompileProjectInMemory::Object menu;
        menu.classID = DVDCompileProject::kMenuClassID;
        menu.name = QStringLiteral("Main");
        menu.duration = 10 * kHDFrame;
        menu.layered = true;
        menu.buttons = 4;
        menu.hd = hd;
        const DVDOID menuID = p.add(menu);
        p.addTitleSet({}, {menuID});
        CHDCompileController controller(&p, target(), nullptr, 0);
        const uint64_t scale = hd ? 2 : 1;
        const std::vector<HDPlanItem> expected{{menuID, 1, eProgressPhaseRendering, 8 * 15 * 10 * scale},
                                               {menuID, 1, eProgressPhaseMuxing, 8 * 10 * scale},
                                               {menuID, 2, eProgressPhaseRendering, 8 * 15 * 10 * scale},
                                               {menuID, 2, eProgressPhaseMuxing, 8 * 10 * scale}};
        EXPECT_EQ(planOf(controller, p), expected) << hd;
    }
}

TEST_F(HDBuildTest, ProgressReportsMoveTheDisplayAndCarryTheStopRequest)
{
    DVDCompileProjectInMemory::Object track;
    track.classID = DVDCompileProject::kTrackClassID;
    track.name = QStringLiteral("Feature");
    track.duration = 300 * kHDFrame;
    track.videoStreams.push_back({project.add({}), true, {}});
    const DVDOID trackID = project.add(track);
    project.addTitleSet({trackID});
    CHDCompileController controller(&project, target(), nullptr, 0);
    RecordingProgressDisplay display;
    controller.SetProgressSheet(&display);
    planOf(controller, project);
    ASSERT_EQ(controller.ProgressManager().Total(), 300u);

    EXPECT_EQ(controller.UpdateProgessDlg(eProgressPhaseMuxing, trackID, 50, 0), 0u);
    EXPECT_EQ(display.part, 150);
    EXPECT_EQ(display.total, 300);
    EXPECT_EQ(display.field1, QStringLiteral("Multiplexing Feature"));
    EXPECT_EQ(display.field2, QStringLiteral("50% complete"));
    // 100 % of the last item fills the bar.
    GeneralCallStruct call = controller.ProgressCallStruct();
    CDVDProgressManager::EncodeProgressCallStruct(&call, trackID, 0, eProgressPhaseMuxing, 100);
    EXPECT_EQ(call.callback(&call), 0u);
    EXPECT_EQ(display.part, 300);
    EXPECT_EQ(display.field2, QStringLiteral("100% complete"));
    EXPECT_EQ(CHDCompileController::ExtProgessUpdate(nullptr), 0u);

    // The stop request is not a build here, but the reports answer it all the same; a keep-alive
    // report (phase 7) never touches the display.
    const int updates = display.updates;
    controller.SignalStop();
    EXPECT_EQ(controller.UpdateProgessDlg(eProgressPhaseSilent, trackID, 10, 0), kHDCancelled);
    EXPECT_EQ(display.updates, updates);
    EXPECT_EQ(CHDCompileController::ExtEncodeProgressUpdate(eAssetProcessEncoding, 12.7f), 8);
    EXPECT_EQ(CHDCompileController::ExtEncodeProgressUpdate(eAssetProcessParseDone, 100.0f), 8);
    controller.SetProgressSheet(nullptr);
}

namespace {

// Every label the build put on its display, in order; the build is asked to stop, from its own
// thread, as the first label that starts with stopAt goes up.
class HDSheetLabels : public ModalProgressDisplay {
public:
    void setTextOfField_1(const QString& text) override
    {
        const std::lock_guard lock(mutex);
        if (labels.isEmpty() || labels.back() != text)
            labels << text;
        if (controller && !stopAt.isEmpty() && stoppedAt < 0 && text.startsWith(stopAt)) {
            stoppedAt = labels.size();
            controller->SignalStop();
        }
    }
    void setTextOfField_2(const QString&) override {}
    void setProgress(int32_t, int32_t) override {}
    std::mutex mutex;
    QStringList labels;
    QString stopAt;
    CHDCompileController* controller = nullptr;
    qsizetype stoppedAt = -1;
};

} // namespace

// The manager's tables are named on the sheet as the DVD-Video build names them, after the assets'
// step; a stop asked for as the label goes up ends the build there: no table is linked or written.
TEST_F(HDBuildTest, TheSheetNamesTheManagersTablesAndAStopThereIsTaken)
{
    const QString tables = QStringLiteral("Compiling the video manager information");
    constexpr uint32_t kHDLinkingVMG = 0x41030017;
    HDDataLeftProject p;
    p.encodeLeft = 900000ull * 10; // a share of the bar for the assets' step
    p.diskName = QStringLiteral("HD_SHEET");
    fillStubProject(p, 1);
    p.titleSetMenuSpecs[p.videoTitleSetAtIndex(0)] =
        std::make_shared<DVDMenuSpec>(720, 480, 1, 30000.0 / 1001.0, 48, nullptr, nullptr);
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped at the tables" : "whole build");
        log->clear();
        QTemporaryDir out;
        CHDCompileController controller(&p, out.path(), nullptr, 0);
        HDSheetLabels sheet;
        sheet.controller = &controller;
        if (stop)
            sheet.stopAt = tables;
        controller.SetProgressSheet(&sheet);
        const uint32_t status = runThreadBuild(controller);
        controller.SetProgressSheet(nullptr);
        const std::string trail = sheet.labels.join(QLatin1Char('\n')).toStdString();
        const std::string built = log->texts().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(sheet.labels.contains(tables)) << trail;
        if (!stop) {
            EXPECT_EQ(status, 0u) << built;
            EXPECT_TRUE(QFileInfo::exists(out.path() + QStringLiteral("/HVDVD_TS/HV000I01.IFO")));
            continue;
        }
        EXPECT_EQ(status, kHDCancelled) << built;
        EXPECT_GE(sheet.stoppedAt, 0) << trail;
        EXPECT_FALSE(log->texts().contains(messageText(kHDLinkingVMG))) << built;
        EXPECT_FALSE(QFileInfo::exists(out.path() + QStringLiteral("/HVDVD_TS/HV000I01.IFO")));
        ASSERT_FALSE(log->texts().isEmpty());
        EXPECT_EQ(log->texts().last(), messageText(kHDCancelled)) << built;
    }
}

// A link at "HVDVD_TS" in the target folder (put there by someone who may write that folder) is not
// built through: the build writes nothing into the folder it leads to, rebuilt or not, and makes a
// folder of its own.
TEST_F(HDBuildTest, ALinkAtTheVideoFolderIsNotBuiltThrough)
{
    HDDataLeftProject p;
    p.diskName = QStringLiteral("HD_LINK");
    fillStubProject(p, 1);
    p.titleSetMenuSpecs[p.videoTitleSetAtIndex(0)] =
        std::make_shared<DVDMenuSpec>(720, 480, 1, 30000.0 / 1001.0, 48, nullptr, nullptr);
    for (const uint8_t rebuildAll : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(rebuildAll ? "rebuild all" : "selective");
        log->clear();
        QTemporaryDir out, elsewhere;
        ASSERT_TRUE(out.isValid() && elsewhere.isValid());
        writeFile(elsewhere.filePath(QStringLiteral("thesis.txt")), QByteArray("the user's own"));
        const QString video = out.path() + QStringLiteral("/HVDVD_TS");
        ASSERT_TRUE(QFile::link(elsewhere.path(), video));
        CHDCompileController controller(&p, out.path(), nullptr, rebuildAll);
        EXPECT_EQ(runThreadBuild(controller), 0u) << log->texts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{QStringLiteral("thesis.txt")});
        EXPECT_FALSE(QFileInfo(video).isSymLink());
        EXPECT_TRUE(QFileInfo::exists(video + QStringLiteral("/HV000I01.IFO")));
    }
}
