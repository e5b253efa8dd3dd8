// Builds that do not get through: a full disk is named as such and leaves nothing behind, a
// rebuild that fails or is stopped keeps the earlier build whole, and the free-space test answers
// the same for the same disc.
#include "CompilerTestSupport.h"

#include "Compiler/DVDProjectCompileSource.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/FileAccess.h"

#include <QDirIterator>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>

using namespace CompilerTest;

namespace {

constexpr uint32_t kBuildCancelled = 0x41030008;
constexpr uint32_t kNoDiskSpace = 0xC1030025;

class SpaceController : public CCompileController {
public:
    using CCompileController::CCompileController;
    std::optional<uint64_t> freeBytes;

protected:
    uint64_t DiskFreeBytes(const char* path) const override
    {
        return freeBytes ? *freeBytes : CCompileController::DiskFreeBytes(path);
    }
};

class BuildFaultTest : public LogFixture {
protected:
    QString target() const { return dir.path() + QStringLiteral("/out"); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(BuildFaultTest, AFullDiskIsNamedAndTheFailedBuildLeavesNothing)
{
    DVDCompileProjectInMemory project;
    fillStubProject(project, 2);
    for (const qint64 allowed : {qint64(0), qint64(3000)}) {
        SCOPED_TRACE(allowed);
        log->clear();
        CCompileController controller(&project, target(), nullptr, 0, 0);
        uint32_t code = 0;
        {
            Platform::WriteFailureInjection full(ENOSPC, allowed);
            code = runBuild(controller);
        }
        EXPECT_EQ(code, kNoDiskSpace);
        EXPECT_EQ(controller.Status(), CCompileController::kStatusFailed);
        EXPECT_TRUE(log->texts().contains(messageText(kNoDiskSpace))) << log->texts().join(QLatin1Char('\n')).toStdString();
        for (const QString& text : log->texts())
            EXPECT_FALSE(text.contains(QLatin1String("0x0000001D"))) << text.toStdString();
        // The target folder was made by this build: it goes with everything written into it.
        EXPECT_FALSE(QFileInfo::exists(target())) << entries(target()).join(QLatin1Char(' ')).toStdString();
    }
    // A write that fails for another reason keeps its own report.
    log->clear();
    CCompileController controller(&project, target(), nullptr, 0, 0);
    uint32_t code = 0;
    {
        Platform::WriteFailureInjection broken(EIO, 0);
        code = runBuild(controller);
    }
    EXPECT_NE(code, 0u);
    EXPECT_NE(code, kNoDiskSpace);
    EXPECT_EQ(Platform::takeLastWriteFailure(), 0); // taken by the build
}

TEST_F(BuildFaultTest, ARebuildThatFailsOrStopsKeepsTheEarlierBuild)
{
    DVDCompileProjectInMemory project;
    fillStubProject(project, 2);
    {
        CCompileController first(&project, target(), nullptr, 0, 0);
        ASSERT_EQ(runBuild(first), 0u) << log->texts().join(QLatin1Char('\n')).toStdString();
    }
    const auto earlier = folderSnapshot(target());
    ASSERT_TRUE(earlier.contains(QStringLiteral("VIDEO_TS/VIDEO_TS.IFO")));
    ASSERT_TRUE(earlier.contains(QStringLiteral("VIDEO_TS/VTS_02_0.IFO")));

    for (const bool rebuildAll : {false, true}) {
        SCOPED_TRACE(rebuildAll);
        // A full disk half way.
        {
            CCompileController failing(&project, target(), nullptr, 0, rebuildAll);
            Platform::WriteFailureInjection full(ENOSPC, 2500);
            EXPECT_EQ(runBuild(failing), kNoDiskSpace);
        }
        EXPECT_EQ(folderSnapshot(target()), earlier);
        // A stop that falls between two steps, after the target folders were prepared.
        {
            ParseThroughStopProject stopping;
            fillStubProject(stopping, 2);
            CCompileController stopped(&stopping, target(), nullptr, 0, rebuildAll);
            ASSERT_EQ(stopped.StartBuild(0), 0u);
            while (stopping.reports.load() < 3)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            stopped.SignalStop();
            while (!stopped.WaitFinished(0.005))
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            stopped.Stop();
            EXPECT_EQ(stopped.Status(), CCompileController::kStatusCancelled);
        }
        EXPECT_EQ(folderSnapshot(target()), earlier);
    }

    // A rebuild that succeeds replaces the earlier build and leaves no staging behind.
    project.diskName = QStringLiteral("AGAIN");
    CCompileController again(&project, target(), nullptr, 0, 1);
    ASSERT_EQ(runBuild(again), 0u);
    EXPECT_EQ(entries(target()), (QStringList{QStringLiteral("AUDIO_TS"), QStringLiteral("VIDEO_TS")}));
    EXPECT_TRUE(entries(target() + QStringLiteral("/VIDEO_TS")).contains(QStringLiteral("AGAIN.layout")));
    EXPECT_EQ(again.VideoTSPath(), target() + QStringLiteral("/VIDEO_TS"));
}

TEST_F(BuildFaultTest, TheFreeSpaceTestSettlesTheDiscSizeFirst)
{
    auto project = DVDProject::createProject();
    project->createNewEmptyDisk();
    DVDDisk* disk = project->getDisk();
    ASSERT_NE(disk, nullptr);
    // A DVD-ROM part measured when its folder was chosen; files added to the folder since.
    const QString rom = dir.path() + QStringLiteral("/rom");
    ASSERT_TRUE(QDir().mkpath(rom));
    MethodsFromInterfaceLayer ui(*project);
    ASSERT_TRUE(ui.setNSStringProperty(disk->getID(), QStringLiteral("DVDROMContentPath"), rom));
    ASSERT_TRUE(ui.setUInt64Property(disk->getID(), QStringLiteral("DVDLayout"), 1));
    const uint64_t measured = disk->getSize();
    writeFile(rom + QStringLiteral("/extras.bin"), QByteArray(3'000'000, 'r'));
    EXPECT_EQ(disk->getSize(), measured) << "the fixture needs a size that lags";

    // Free space for the size as it was, not for the disc as it is: refused every time.
    DVDProjectCompileSource source(project);
    for (int i = 0; i < 3; ++i) {
        SpaceController controller(&source, target(), nullptr, 0, 0);
        controller.freeBytes = measured + 1'000'000;
        EXPECT_EQ(controller.CheckDiskFreeSpace(), kNoDiskSpace) << i;
    }
    EXPECT_GE(disk->getSize(), measured + 3'000'000);
    disk->deleteRecursive();
}
