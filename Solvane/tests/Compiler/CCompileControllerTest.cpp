#include "BuildThreadGate.h"
#include "CompilerTestSupport.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <condition_variable>
#include <mutex>

using namespace CompilerTest;

namespace {

constexpr uint32_t kStarting = 0x41030005;
constexpr uint32_t kSuccess = 0x41030007;
constexpr uint32_t kCancelled = 0x41030008;

// A controller whose volume reports a fixed number of free bytes, and whose build thread can be
// held at its start.
class TestController : public CCompileController {
public:
    using CCompileController::CCompileController;
    using CCompileController::FinishBuild;

    void holdAtStart() { m_gate.hold(); }
    void waitUntilHeld() { m_gate.waitUntilHeld(); }
    void release() { m_gate.release(); }
    void setErrorCode(uint32_t code) { mErrorCode = code; }

    std::optional<uint64_t> freeBytes;

protected:
    void BuildThreadStarted() override { m_gate.pass(); }
    uint64_t DiskFreeBytes(const char* path) const override
    {
        return freeBytes ? *freeBytes : CCompileController::DiskFreeBytes(path);
    }

private:
    BuildThreadGate m_gate;
};

class BuildTest : public LogFixture {
protected:
    QString target() const { return dir.path() + QStringLiteral("/out"); }
    QString videoTS() const { return target() + QStringLiteral("/VIDEO_TS"); }

    QTemporaryDir dir;
    DVDCompileProjectInMemory project;
};

} // namespace

TEST_F(BuildTest, EmptyStubProjectBuildsIntoANewFolder)
{
    project.diskName = QStringLiteral("STUB_DISC");
    fillStubProject(project, 1);
    TestController controller(&project, target(), nullptr, 0, 0);
    EXPECT_EQ(runBuild(controller), 0u);
    EXPECT_EQ(controller.Status(), CCompileController::kStatusFinished);
    EXPECT_TRUE(controller.IsPrecompiled());

    // The free-space test made the target folder; the preparation made AUDIO_TS and VIDEO_TS; the
    // menu step the stand-in menu VOBs of the manager and the menu-less title set; the link step the
    // stand-in title VOB of the track-less title set; the write step left the information files of
    // the manager and the title set in VIDEO_TS, and the layout step the disc's layout file.
    EXPECT_EQ(entries(target()), (QStringList{QStringLiteral("AUDIO_TS"), QStringLiteral("VIDEO_TS")}));
    EXPECT_TRUE(entries(target() + QStringLiteral("/AUDIO_TS")).isEmpty());
    EXPECT_EQ(entries(videoTS()), (QStringList{QStringLiteral("STUB_DISC.layout"), QStringLiteral("VIDEO_TS.BUP"),
                                               QStringLiteral("VIDEO_TS.IFO"), QStringLiteral("VIDEO_TS.VOB"),
                                               QStringLiteral("VTS_01_0.BUP"), QStringLiteral("VTS_01_0.IFO"),
                                               QStringLiteral("VTS_01_0.VOB"), QStringLiteral("VTS_01_1.VOB")}));

    const QStringList texts = log->texts();
    ASSERT_GE(texts.size(), 2);
    EXPECT_EQ(texts.first(), messageText(kStarting, QStringLiteral("STUB_DISC")));
    EXPECT_EQ(texts.last(), messageText(kSuccess));
    EXPECT_FALSE(texts.contains(messageText(kCancelled)));
    // The title set without track, menus or scripts draws a warning, so does its lack of menus, and
    // so does the disc without a first-play action; nothing else is one.
    for (const LogLine& line : log->lines())
        EXPECT_EQ(line.flag,
                  line.text == messageText(0x41030043, QStringLiteral("1")) || line.text == messageText(0x4103002F) ||
                          line.text == messageText(0x41030027)
                      ? 1
                      : 0)
            << line.text.toStdString();
    EXPECT_TRUE(texts.contains(messageText(0x41030043, QStringLiteral("1"))));
    EXPECT_TRUE(texts.contains(messageText(0x41030027)));
}

TEST_F(BuildTest, CancelBeforeTheFirstStepLogsOnlyTheCancel)
{
    fillStubProject(project, 1);
    TestController controller(&project, target(), nullptr, 0, 0);
    controller.holdAtStart();
    ASSERT_EQ(controller.StartBuild(0), 0u);
    controller.waitUntilHeld();
    EXPECT_FALSE(controller.SignalStop());
    controller.release();
    while (!controller.WaitFinished(0.005))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(controller.Stop(), 0u);
    EXPECT_EQ(controller.Status(), CCompileController::kStatusCancelled);
    EXPECT_EQ(log->texts(), QStringList{messageText(kCancelled)});
    EXPECT_FALSE(QDir(target()).exists());
    // A finished build is not started again, and stop reports that it had finished.
    EXPECT_EQ(controller.StartBuild(0), 0u);
    EXPECT_TRUE(controller.SignalStop());
}

TEST_F(BuildTest, LimitsFailBeforeVideoTSIsTouched)
{
    struct {
        uint32_t emptyTitleSets;
        uint32_t titles;
        uint32_t code;
    } const table[] = {
        {0, 100, 0xC103000B}, // more than 99 titles
        {0, 0, 0xC1030013},   // no title set
        {0, 99, 0},
    };
    for (const auto& row : table) {
        log->clear();
        QTemporaryDir folder;
        const QString stale = folder.path() + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB");
        QDir().mkpath(folder.path() + QStringLiteral("/VIDEO_TS"));
        writeFile(stale);
        DVDCompileProjectInMemory p;
        fillStubProject(p, row.emptyTitleSets, row.titles);
        TestController controller(&p, folder.path(), nullptr, 0, 0);
        EXPECT_EQ(runBuild(controller), row.code) << row.titles;
        // A failed build leaves the earlier file; a build that got through wrote its own in its place.
        QFile earlier(stale);
        EXPECT_EQ(earlier.open(QIODevice::ReadOnly) && earlier.readAll() == QByteArray("x"), row.code != 0) << row.titles;
        EXPECT_EQ(QDir(folder.path() + QStringLiteral("/AUDIO_TS")).exists(), row.code == 0);
        if (row.code != 0) {
            EXPECT_EQ(controller.Status(), CCompileController::kStatusFailed);
            const std::vector<LogLine> lines = log->lines();
            ASSERT_GE(lines.size(), 3u);
            // The failure as an error, an empty line, then the neutral end message.
            EXPECT_EQ(lines[lines.size() - 3].text, messageText(row.code));
            EXPECT_EQ(lines[lines.size() - 3].flag, 2);
            EXPECT_EQ(lines[lines.size() - 2].text, QStringLiteral("\n"));
            EXPECT_EQ(lines.back().text, messageText(kCancelled));
            EXPECT_EQ(lines.back().flag, 0);
        }
    }
}

// The earlier build stays beside the new one until the new one is complete: only the title VOBs a
// rebuild takes over by link count as free (none here, with no record of the earlier build).
TEST_F(BuildTest, FreeSpaceLeavesOutAnEarlierBuildNotTakenOverAndFailsOneByteShort)
{
    QDir().mkpath(videoTS());
    writeFile(videoTS() + QStringLiteral("/VTS_01_1.VOB"), QByteArray(1000, 'v'));
    fillStubProject(project, 1);
    struct { uint64_t diskSize; uint32_t code; } const table[] = {
        {5000, 0}, // exactly the free space
        {5000 + 1, 0xC1030025},
        {5000 + 1000, 0xC1030025}, // the earlier build is not counted
    };
    for (const auto& row : table) {
        project.diskSize = row.diskSize;
        TestController controller(&project, target(), nullptr, 0, 0);
        controller.freeBytes = 5000;
        EXPECT_EQ(controller.CheckDiskFreeSpace(), row.code) << row.diskSize;
    }
    // A target that does not exist is created by the test itself.
    TestController fresh(&project, dir.path() + QStringLiteral("/new"), nullptr, 0, 0);
    fresh.freeBytes = UINT64_MAX;
    EXPECT_EQ(fresh.CheckDiskFreeSpace(), 0u);
    EXPECT_TRUE(QDir(dir.path() + QStringLiteral("/new")).exists());
    TestController impossible(&project, dir.path() + QStringLiteral("/missing/parent"), nullptr, 0, 0);
    EXPECT_EQ(impossible.CheckDiskFreeSpace(), 0xC1030005u);
}

TEST_F(BuildTest, FailuresWithoutTextAndCancelsInsideAStepAreReportedAsWhatTheyAre)
{
    fillStubProject(project, 1);
    {
        TestController controller(&project, target(), nullptr, 0, 0);
        controller.setErrorCode(0xC1039999); // no row in the status table
        EXPECT_EQ(controller.FinishBuild(), CCompileController::kStatusFailed);
        const std::vector<LogLine> lines = log->lines();
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_TRUE(lines[0].text.contains(QLatin1String("0xC1039999"))) << lines[0].text.toStdString();
        EXPECT_EQ(lines[0].flag, 2);
    }
    log->clear();
    {
        // The step saw the stop request through its progress report and answered "cancelled".
        TestController controller(&project, target(), nullptr, 0, 0);
        controller.SignalStop();
        controller.setErrorCode(kCancelled);
        EXPECT_EQ(controller.FinishBuild(), CCompileController::kStatusCancelled);
        ASSERT_EQ(log->lines().size(), 1u);
        EXPECT_EQ(log->lines()[0].text, messageText(kCancelled));
        EXPECT_EQ(log->lines()[0].flag, 0);
    }
}

namespace {

// Encoding that reports until the build asks it to stop, as the project's encode loop does.
class EncodingProject : public DVDCompileProjectInMemory {
public:
    bool isUsedAssetEncodeFinished() const override { return false; }
    uint64_t getUsedAssetEncodeDataLeft(int32_t*, QString*) const override { return 900000ull * 50; }
    int32_t encodeUsedAssetsWithCallback(DVDAssetProgressCallback callback, QString*) override
    {
        for (int percent = 0;; percent = (percent + 1) % 100) {
            reports.fetch_add(1);
            if (callback(eAssetProcessEncoding, float(percent)) != 0)
                return -128;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    std::atomic<int> reports{0};
};

} // namespace

TEST_F(BuildTest, CancelDuringEncodingEndsAsCancelled)
{
    EncodingProject encoding;
    fillStubProject(encoding, 1);
    TestController controller(&encoding, target(), nullptr, 0, 0);
    ASSERT_EQ(controller.StartBuild(0), 0u);
    while (encoding.reports.load() < 3)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    controller.SignalStop();
    while (!controller.WaitFinished(0.005))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(controller.Stop(), kCancelled);
    EXPECT_EQ(controller.Status(), CCompileController::kStatusCancelled);
    const std::vector<LogLine> lines = log->lines();
    int cancels = 0;
    for (const LogLine& line : lines) {
        EXPECT_NE(line.flag, 2) << line.text.toStdString();
        cancels += line.text == messageText(kCancelled);
    }
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(lines.back().text, messageText(kCancelled));
}

TEST_F(BuildTest, TargetPathsAndReset)
{
    fillStubProject(project, 1);
    TestController slash(&project, dir.path() + QStringLiteral("/out/"), nullptr, 0, 0);
    EXPECT_EQ(QString::fromUtf8(slash.TargetDirPath()), dir.path() + QStringLiteral("/out"));
    EXPECT_EQ(slash.VideoTSPath(), dir.path() + QStringLiteral("/out/VIDEO_TS"));

    TestController controller(&project, target(), nullptr, 0, 0);
    EXPECT_EQ(runBuild(controller), 0u);
    EXPECT_EQ(controller.Reset(), 0u);
    EXPECT_EQ(controller.Status(), CCompileController::kStatusIdle);
    EXPECT_FALSE(controller.IsPrecompiled());
    log->clear();
    EXPECT_EQ(runBuild(controller), 0u); // a reset controller builds again
    EXPECT_EQ(log->texts().last(), messageText(kSuccess));
}
