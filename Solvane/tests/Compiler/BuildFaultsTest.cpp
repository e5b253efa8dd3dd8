// Builds that do not get through: a full disk is named as such and leaves nothing behind, a
// rebuild that fails or is stopped keeps the earlier build whole, the free-space test answers
// the same for the same disc, and a second build into a folder another build holds is refused.
#include "CompilerTestSupport.h"
#include "ToolProcess.h"

#include "Compiler/DVDProjectCompileSource.h"
#include "Compiler/OutputFolderCleaning.h"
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
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>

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

// A track of 4 s of MPEG-2 video (busy pictures, so that its title VOB is most of the disc) with AC-3
// sound in a title set of its own, and an empty title set.
void fillRebuildSpaceProject(DVDCompileProjectInMemory& project, const QString& folder)
{
    const QString m2v = folder + QStringLiteral("/movie.m2v");
    const QString ac3 = folder + QStringLiteral("/movie.ac3");
    int exit = -1;
    const QString video = runToolMerged(
        QStringLiteral("ffmpeg"),
        {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=720x480:rate=30000/1001,noise=alls=16:allf=t",
         "-frames:v", "120", "-c:v", "mpeg2video", "-g", "15", "-bf", "2", "-b:v", "6M", "-maxrate", "8M", "-bufsize",
         "1835k", "-aspect", "4:3", "-f", "mpeg2video", m2v},
        &exit);
    ASSERT_EQ(exit, 0) << video.toStdString();
    const QString sound = runToolMerged(QStringLiteral("ffmpeg"),
                                        {"-v", "error", "-y", "-f", "lavfi", "-i",
                                         "sine=frequency=440:sample_rate=48000:duration=4.004", "-ac", "2", "-c:a", "ac3",
                                         "-b:a", "192k", ac3},
                                        &exit);
    ASSERT_EQ(exit, 0) << sound.toStdString();
    const DVDOID track = addTrack(project, 2, 1, 27027000ull * 2);
    attachMovieFiles(project, track, m2v, ac3);
    project.addTitleSet({track});
    project.addTitleSet();
}

TEST_F(BuildFaultTest, ARebuildNeedsRoomForAllItWritesBesideTheEarlierBuild)
{
    if (!hasTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    DVDCompileProjectInMemory project;
    fillRebuildSpaceProject(project, dir.path());
    ASSERT_FALSE(HasFatalFailure());
    {
        CCompileController first(&project, target(), nullptr, 0, 1);
        ASSERT_EQ(runBuild(first), 0u) << buildLog().toStdString();
    }
    // The disc's size is what the first build took; the title VOB is most of it.
    const QString videoTS = target() + QStringLiteral("/VIDEO_TS");
    const uint64_t earlierBytes = CStdFile::GetFolderSize(QFile::encodeName(videoTS).constData());
    const uint64_t titleVOB = uint64_t(QFileInfo(videoTS + QStringLiteral("/VTS_01_1.VOB")).size());
    ASSERT_GT(titleVOB, earlierBytes / 2);
    project.diskSize = earlierBytes;

    // The earlier build's own space does not come free while the rebuild runs (it stays until the new
    // build is complete): only the title VOB that an unchanged title set takes over needs no room.
    const struct {
        const char* what;
        bool rebuildAll;
        uint64_t free;
        bool passes;
    } rows[] = {
        {"everything again, room for all but a byte", true, earlierBytes - 1, false},
        {"everything again, room for all", true, earlierBytes, true},
        {"the title VOB taken over, room for the rest", false, earlierBytes - titleVOB, true},
        {"the title VOB taken over, a byte short of the rest", false, earlierBytes - titleVOB - 1, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        log->clear();
        const auto earlier = folderSnapshot(target());
        SpaceController rebuild(&project, target(), nullptr, 0, row.rebuildAll);
        rebuild.freeBytes = row.free;
        const uint32_t status = runThreadBuild(rebuild);
        if (row.passes) {
            EXPECT_EQ(status, 0u) << buildLog().toStdString();
            continue;
        }
        // Refused by the free-space test, before anything was prepared or written.
        EXPECT_EQ(status, kNoDiskSpace) << buildLog().toStdString();
        EXPECT_FALSE(log->texts().contains(messageText(0x41030001))) << buildLog().toStdString();
        EXPECT_TRUE(folderSnapshot(target()) == earlier) << "the earlier build changed";
    }
}

TEST_F(BuildFaultTest, OnASmallVolumeARebuildIsRefusedUpFrontOrFits)
{
    if (!hasTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    DVDCompileProjectInMemory project;
    fillRebuildSpaceProject(project, dir.path());
    ASSERT_FALSE(HasFatalFailure());
    // The disc's size, from a build on the roomy volume.
    {
        CCompileController sizing(&project, dir.filePath(QStringLiteral("sizing")), nullptr, 0, 1);
        ASSERT_EQ(runBuild(sizing), 0u) << buildLog().toStdString();
    }
    const QString sized = dir.filePath(QStringLiteral("sizing/VIDEO_TS"));
    const uint64_t discBytes = CStdFile::GetFolderSize(QFile::encodeName(sized).constData());
    const uint64_t titleVOB = uint64_t(QFileInfo(sized + QStringLiteral("/VTS_01_1.VOB")).size());
    project.diskSize = discBytes;

    // A volume of one and a half discs: the first build fits, a second whole one beside it does not,
    // one that takes over the title VOB does.
    const QString volume = dir.filePath(QStringLiteral("volume"));
    ASSERT_TRUE(QDir().mkpath(volume));
    const QByteArray options = "size=" + QByteArray::number(qulonglong(discBytes * 3 / 2 / 4096 + 8) * 4096);
    if (::geteuid() != 0 || ::mount("tmpfs", QFile::encodeName(volume).constData(), "tmpfs", 0, options.constData()) != 0)
        GTEST_SKIP() << "no small volume can be mounted here";
    struct Unmount {
        QByteArray path;
        ~Unmount() { ::umount(path.constData()); }
    } unmount{QFile::encodeName(volume)};
    ASSERT_GT(titleVOB, discBytes / 2);

    const QString onVolume = volume + QStringLiteral("/disc");
    {
        CCompileController first(&project, onVolume, nullptr, 0, 1);
        ASSERT_EQ(runBuild(first), 0u) << buildLog().toStdString();
    }
    const auto earlier = folderSnapshot(onVolume);
    log->clear();
    {
        CCompileController whole(&project, onVolume, nullptr, 0, 1);
        EXPECT_EQ(runThreadBuild(whole), kNoDiskSpace) << buildLog().toStdString();
    }
    EXPECT_FALSE(log->texts().contains(messageText(0x41030001))) << "refused only after it had begun";
    EXPECT_TRUE(folderSnapshot(onVolume) == earlier) << "the earlier build changed";
    log->clear();
    {
        CCompileController reusing(&project, onVolume, nullptr, 0, 0);
        EXPECT_EQ(runBuild(reusing), 0u) << buildLog().toStdString();
    }
    const DVDOID track = project.videoTitleSetTrackID(project.videoTitleSetAtIndex(0), 0);
    EXPECT_TRUE(log->texts().contains(messageText(0x4103003Cu, project.getTrackName(track)))) << buildLog().toStdString();
}

// One build at a time per output folder. While another build holds the folder (a second window of
// this program, or another program: here the flock tool on the folder's lock file), a build into it
// is refused with the reason and changes nothing there; a lock file whose holder has gone is taken
// over, and the build goes through.
TEST_F(BuildFaultTest, ASecondBuildIntoTheSameFolderIsRefused)
{
    DVDCompileProjectInMemory project;
    fillStubProject(project, 2);
    {
        CCompileController first(&project, target(), nullptr, 0, 0);
        ASSERT_EQ(runBuild(first), 0u) << buildLog().toStdString();
    }
    const QString lockFile = target() + QStringLiteral("/") + OutputFolder::BuildLock::kLockFileName;
    EXPECT_FALSE(QFileInfo::exists(lockFile)); // released with the build
    const QString refusal = QStringLiteral("Another build is writing into the folder ") + target();
    const auto refused = [&] {
        log->clear();
        const auto before = folderSnapshot(target());
        CCompileController second(&project, target(), nullptr, 0, 1);
        EXPECT_EQ(runThreadBuild(second), 0xC1030002u);
        EXPECT_TRUE(buildLog().contains(refusal)) << buildLog().toStdString();
        EXPECT_EQ(folderSnapshot(target()), before);
    };

    {
        OutputFolder::BuildLock window;
        ASSERT_EQ(window.acquire(target(), nullptr), OutputFolder::BuildLock::Result::Taken);
        refused();
        // The same through the build on the caller's thread.
        CCompileController third(&project, target(), nullptr, 0, 0);
        EXPECT_EQ(third.DoBuild(0), 0xC1030002u);
    }

    QProcess holder;
    // The tool holds the lock itself (-o: not its command, which only waits on its input) and is killed
    // as a build may be; its command ends with the input it had.
    holder.start(QStringLiteral("flock"), {QStringLiteral("-x"), QStringLiteral("-o"), lockFile, QStringLiteral("cat")});
    ASSERT_TRUE(holder.waitForStarted());
    // Held once our own try fails (the tool may take a moment to get there).
    for (int i = 0; i < 3000; ++i) {
        const int fd = ::open(QFile::encodeName(lockFile).constData(), O_RDONLY | O_CLOEXEC);
        const bool held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        if (fd >= 0)
            ::close(fd);
        if (held)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    refused();
    holder.kill();
    holder.waitForFinished();
    holder.close();
    ASSERT_TRUE(QFileInfo::exists(lockFile)); // left behind, held by nobody

    log->clear();
    CCompileController after(&project, target(), nullptr, 0, 0);
    EXPECT_EQ(runBuild(after), 0u) << buildLog().toStdString();
    EXPECT_FALSE(QFileInfo::exists(lockFile));
}
