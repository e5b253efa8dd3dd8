// Helpers of the compiler tests: a build log that records its lines, the expected text of a
// numbered message, stub projects, and running a build while the test thread serves the log.
#pragma once

#include "Compiler/CCompileController.h"
#include "Compiler/CompilerInterface.h"
#include "Compiler/DVDCompileProjectInMemory.h"
#include "CoreUtils/ToolSupport/ErrorTable.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/OZRContext.h"
#include "DataObjects/OZRTextReporter.h"
#include "Runtime/Format.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace CompilerTest {

// Runs the questions on a worker thread while this (the main) thread serves the model's reads, as the
// build thread asks the open project.
inline void onWorker(const std::function<void()>& questions)
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        questions();
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    worker.join();
}

struct LogLine {
    QString text;
    int32_t log;
    int32_t flag;
};

class RecordingLog : public OZRAppTextReporter {
public:
    void logString(const QString& text, int32_t log, int32_t flag) override
    {
        std::lock_guard lock(m_mutex);
        m_lines.push_back({text, log, flag});
    }
    std::vector<LogLine> lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    QStringList texts() const
    {
        QStringList out;
        for (const LogLine& line : lines())
            out << line.text;
        return out;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_lines.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<LogLine> m_lines;
};

// A recorded log that runs an action as each line arrives. The build thread hands each line over and
// waits for it, so an action taken here falls between that line and the build's next step.
class ActingLog : public RecordingLog {
public:
    void logString(const QString& text, int32_t log, int32_t flag) override
    {
        RecordingLog::logString(text, log, flag);
        if (onLine)
            onLine(text);
    }
    std::function<void(const QString&)> onLine;
};

// The line a numbered message becomes (without supplemental strings).
template <typename... Args>
QString messageText(uint32_t code, const Args&... args)
{
    const QString text = ErrorMessageForCode(code);
    if constexpr (sizeof...(Args) == 0)
        return text;
    else
        return Platform::stringWithFormat(text, args...);
}

// A reporting context whose build log is recorded, for the life of the fixture.
class LogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        OZR::start();
        OZR::theContext()->setTextReporter(log);
    }
    void TearDown() override { OZR::stop(); }

    // The recorded log as one text, a line per message.
    QString buildLog() const { return log->texts().join(QLatin1Char('\n')); }
    // The project built on this thread into the folder (doBuild), which must succeed.
    void buildInto(DVDCompileProjectInMemory& project, const QString& folder);

    std::shared_ptr<RecordingLog> log = std::make_shared<RecordingLog>();
};

// A project with n empty title sets and `titles` empty tracks, each in a title set of its own.
inline void fillStubProject(DVDCompileProjectInMemory& project, uint32_t emptyTitleSets, uint32_t titles = 0)
{
    for (uint32_t i = 0; i < emptyTitleSets; ++i)
        project.addTitleSet();
    for (uint32_t i = 0; i < titles; ++i) {
        DVDCompileProjectInMemory::Object track;
        track.classID = DVDCompileProject::kTrackClassID;
        track.name = QStringLiteral("Track %1").arg(i + 1);
        track.duration = 900900ull * 300;
        track.videoStreams.push_back({project.add({}), true, {}});
        project.addTitleSet({project.add(track)});
    }
}

// `count` commands at the end of the script, each adding 1 to the author's register 1.
inline void addIncrementCommands(DVDCompileProjectInMemory& project, DVDOID script, int count)
{
    CAbstractScriptCmd add;
    add.m_Type = CAbstractScriptCmd::kSetGPRM;
    add.m_Arg1 = MakeVirtualRegIDFromParts(1, 16, 0);
    add.m_OPType = kOpSetAdd;
    add.m_Arg2.m_ArgType = NavArgument::kImmediate;
    add.m_Arg2.m_Immediate = 1;
    for (int i = 0; i < count; ++i)
        project.addScriptCommand(script, add);
}

// `count` new menus named "<prefix> 1" ...
inline std::vector<DVDOID> addMenus(DVDCompileProjectInMemory& project, uint32_t count,
                                    const QString& prefix = QStringLiteral("Menu"))
{
    std::vector<DVDOID> menus;
    for (uint32_t i = 0; i < count; ++i) {
        DVDCompileProjectInMemory::Object menu;
        menu.classID = DVDCompileProject::kMenuClassID;
        menu.name = QStringLiteral("%1 %2").arg(prefix).arg(i + 1);
        menus.push_back(project.add(menu));
    }
    return menus;
}

// A track with a used video stream and `chapters` chapters `spacing` apart (the first at 0), each of
// `cellsPerChapter` cells spread evenly over the chapter; the track ends one spacing after the last
// chapter starts. With 0 chapters the track is `spacing` long and has no markers.
inline DVDOID addTrack(DVDCompileProjectInMemory& project, uint32_t chapters, uint32_t cellsPerChapter = 1,
                       uint64_t spacing = 27027000ull * 5, const QString& name = QStringLiteral("Movie"))
{
    DVDCompileProjectInMemory::Object track;
    track.classID = DVDCompileProject::kTrackClassID;
    track.name = name;
    track.duration = spacing * std::max<uint32_t>(chapters, 1);
    track.videoStreams.push_back({project.add({}), true, {}});
    for (uint32_t c = 0; c < chapters; ++c)
        for (uint32_t k = 0; k < cellsPerChapter; ++k) {
            DVDCompileProjectInMemory::Object marker;
            marker.classID = eDVDMarker_CLASSID;
            marker.name = QStringLiteral("Marker %1.%2").arg(c + 1).arg(k + 1);
            marker.pos = spacing * c + spacing * k / cellsPerChapter;
            marker.chapter = k == 0;
            track.markers.push_back(project.add(marker));
        }
    return project.add(track);
}

// A track "Movie" of the given length with markers "Chapter 1", "Chapter 2"… at the given times.
inline DVDOID addTrackWithMarkerTimes(DVDCompileProjectInMemory& project, const std::vector<uint64_t>& times,
                                      uint64_t length)
{
    const DVDOID track = addTrack(project, 0, 1, length);
    for (size_t i = 0; i < times.size(); ++i) {
        DVDCompileProjectInMemory::Object marker;
        marker.classID = eDVDMarker_CLASSID;
        marker.name = QStringLiteral("Chapter %1").arg(i + 1);
        marker.pos = times[i];
        project.object(track)->markers.push_back(project.add(marker));
    }
    return track;
}

// A 2 s track "Movie" of one chapter with this many used angles (its first included) and audio streams, and
// a subtitle on each of the first `subtitles` subtitle streams; the track is in a title set of its own.
inline DVDOID addTrackWithStreams(DVDCompileProjectInMemory& project, uint32_t angles, uint32_t audio,
                                  uint32_t subtitles)
{
    constexpr uint64_t second = 27027000ull;
    const DVDOID track = addTrack(project, 1, 1, 2 * second);
    DVDCompileProjectInMemory::Object& t = *project.object(track);
    for (uint32_t a = 1; a < angles; ++a)
        t.videoStreams.push_back({project.add({}), true, {}});
    for (uint32_t a = 0; a < audio; ++a)
        t.audioStreams.push_back({project.add({}), true, {}});
    for (uint32_t s = 0; s < subtitles; ++s)
        project.addSubtitleClip(track, s, 0, second, {});
    project.addTitleSet({track});
    return track;
}

// Puts the video file on the track's first video stream and the audio file on a new audio stream, each as one
// clip from its start.
inline void attachMovieFiles(DVDCompileProjectInMemory& project, DVDOID track, const QString& video,
                             const QString& audio)
{
    auto* object = project.object(track);
    const DVDOID videoClip = project.add({});
    object->videoStreams[0].clips.push_back({videoClip, 0, 0, false});
    project.assetFiles[videoClip] = video;
    const DVDOID audioClip = project.add({});
    object->audioStreams.push_back({project.add({}), true, {{audioClip, 0, 0, false}}});
    project.assetFiles[audioClip] = audio;
}

// A story of the track whose entries play the given chapter markers.
inline DVDOID addStory(DVDCompileProjectInMemory& project, DVDOID track, const std::vector<DVDOID>& chapterMarkers,
                       const QString& name = QStringLiteral("Story"))
{
    DVDCompileProjectInMemory::Object story;
    story.classID = eDVDStory_CLASSID;
    story.name = name;
    for (const DVDOID marker : chapterMarkers) {
        DVDCompileProjectInMemory::Object entry;
        entry.classID = eDVDStoryEntry_CLASSID;
        entry.markerRef = marker;
        story.entries.push_back(project.add(entry));
    }
    const DVDOID id = project.add(story);
    project.object(track)->stories.push_back(id);
    return id;
}

// Runs a command-line tool; its exit code and standard output.
struct ToolRun {
    int exitCode;
    QString output;
};
inline ToolRun runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.start();
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())};
}

// A test tool built beside the test binary (SolvaneNavDomainCheck, SolvaneDvdNavPlay); empty when it
// was not built (without libdvdread or libdvdnav).
inline QString builtDiscTool(const QString& name)
{
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    return QFileInfo(path).isExecutable() ? path : QString();
}

// The structure of a built disc (its VIDEO_TS or HVDVD_TS in the folder), for every disc the compiler,
// HD DVD and window tests build: the structural check reads the information files and the navigation
// packs itself, and every address of the cell address tables, the VOBU address maps, the program chains'
// cell tables and the time maps must land on a navigation pack that agrees with it; each cell's playback
// time must be the span of its VOBUs, and the navigation packs' own end addresses and times must hold.
inline void expectSoundDiscStructure(const QString& folder)
{
    const QString check = builtDiscTool(QStringLiteral("SolvaneDiscStructureCheck"));
    ASSERT_FALSE(check.isEmpty()) << "SolvaneDiscStructureCheck is not built beside the test program";
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(check, {folder});
    const bool finished = process.waitForFinished(180000);
    const QString output = QString::fromLocal8Bit(process.readAll());
    EXPECT_TRUE(finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        << "the structure of the disc in " << folder.toStdString() << " is not sound:\n" << output.toStdString();
}

// The disc a build wrote into target (its VIDEO_TS, its HVDVD_TS or both) checked for its structure;
// nothing when the build wrote no disc there (a build that stops after its layout, a stand-in write).
inline void expectSoundBuiltDisc(const QString& target)
{
    const QDir dir(target);
    if (QFileInfo::exists(dir.filePath(QStringLiteral("VIDEO_TS/VIDEO_TS.IFO"))) ||
        QFileInfo::exists(dir.filePath(QStringLiteral("HVDVD_TS/HV000I01.IFO"))))
        expectSoundDiscStructure(target);
}

// A build through a compiler entry (the Build command's path, with its progress sheet): its status; a
// disc it wrote is checked for its structure (expectSoundBuiltDisc), once, here.
inline uint32_t checkedBuild(CompilerInterface& compiler)
{
    const uint32_t status = compiler.doBuild();
    if (status == 0 && compiler.getTargetDirectory())
        expectSoundBuiltDisc(QFile::decodeName(compiler.getTargetDirectory()));
    return status;
}

// A built disc taken as a player takes it, its structure aside: libdvdread reads every navigation
// command (first play, the menus, the titles, the buttons of every navigation pack) and checks it
// against the jumps, calls, links and settings its domain allows; libdvdnav plays the disc from first
// play and every title from its start to its end. The player runs in a child process, so that an
// assertion of its virtual machine fails the test instead of ending the suite. A disc whose first play
// loops through titles for ever may run out of blocks there; it must not fail. For a disc whose
// structure a build helper has checked already (checkedBuild).
inline void expectPlayerTakesDisc(const QString& folder)
{
    const QString check = builtDiscTool(QStringLiteral("SolvaneNavDomainCheck"));
    const QString player = builtDiscTool(QStringLiteral("SolvaneDvdNavPlay"));
    if (check.isEmpty() || player.isEmpty())
        return;
    SCOPED_TRACE("built disc " + folder.toStdString());
    const auto run = [](const QString& program, const QStringList& arguments, bool mayGiveUp) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        const bool finished = process.waitForFinished(180000);
        const QString output = QString::fromLocal8Bit(process.readAll());
        const std::string command = (program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '))).toStdString();
        EXPECT_TRUE(finished) << command << " did not end\n" << output.toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << command << " crashed\n" << output.toStdString();
        if (process.exitStatus() != QProcess::NormalExit)
            return;
        const bool gaveUp = output.contains(QLatin1String("\nerror gave up after ")) &&
                            output.count(QLatin1String("\nerror ")) == 1;
        EXPECT_TRUE(process.exitCode() == 0 || (mayGiveUp && gaveUp))
            << command << " exited with " << process.exitCode() << "\n" << output.toStdString();
    };
    run(check, {folder}, false);
    run(player, {"--first-play", "--max-blocks", "200000", folder}, true);
    run(player, {"--max-blocks", "200000", folder}, false);
}

// A built disc checked for its structure (expectSoundDiscStructure) and then as a player takes it
// (expectPlayerTakesDisc), for every disc the compiler tests build.
inline void expectPlayableDisc(const QString& folder)
{
    expectSoundDiscStructure(folder);
    expectPlayerTakesDisc(folder);
}

// The folder that holds a finished build's VIDEO_TS, checked as a player takes it; nothing when the
// build wrote no disc.
inline void expectPlayableBuild(const CCompileController& controller)
{
    if (QFileInfo::exists(controller.VideoTSPath() + QStringLiteral("/VIDEO_TS.IFO")))
        expectPlayableDisc(QFileInfo(controller.VideoTSPath()).absolutePath());
}

// Starts a controller's build thread and serves the main thread's hand-offs until it has finished;
// the status code. A disc the build wrote (DVD-Video or HD DVD) is checked for its structure here, once
// (runBuild adds the player for a DVD-Video one).
template <class Controller>
uint32_t runThreadBuild(Controller& controller)
{
    EXPECT_EQ(controller.StartBuild(0), 0u);
    if (QCoreApplication::instance()) {
        // The build thread hands its reads of the project to this thread and waits for each: every
        // hand-off wakes the wait at once (a wait on the build's end between them held each one up to
        // its timeout, which made a build of a small disc several seconds of waiting); the tick bounds
        // the wait for the end itself.
        QTimer tick;
        tick.start(10);
        while (!controller.IsFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    } else {
        // Without an application object the build reads the project itself.
        while (!controller.WaitFinished(1.0)) {
        }
    }
    const uint32_t status = controller.Stop();
    if (status != 0)
        return status;
    if constexpr (requires { controller.HDVideoFolder(); }) {
        if (QFileInfo::exists(controller.HDVideoFolder() + QStringLiteral("/HV000I01.IFO")))
            expectSoundDiscStructure(controller.HDVideoFolder());
    } else if (QFileInfo::exists(controller.VideoTSPath() + QStringLiteral("/VIDEO_TS.IFO"))) {
        expectSoundDiscStructure(QFileInfo(controller.VideoTSPath()).absolutePath());
    }
    return status;
}

// The DVD-Video build on its thread (runThreadBuild, which checks the structure); a disc the build
// wrote is then checked as a player takes it (expectPlayerTakesDisc).
inline uint32_t runBuild(CCompileController& controller)
{
    const uint32_t status = runThreadBuild(controller);
    if (status == 0 && QFileInfo::exists(controller.VideoTSPath() + QStringLiteral("/VIDEO_TS.IFO")))
        expectPlayerTakesDisc(QFileInfo(controller.VideoTSPath()).absolutePath());
    return status;
}

// The build on this thread (DoBuild); a disc it wrote is checked as a player takes it.
inline uint32_t doBuild(CCompileController& controller, uint8_t writeLayoutFile = 0)
{
    const uint32_t status = controller.DoBuild(writeLayoutFile);
    if (status == 0)
        expectPlayableBuild(controller);
    return status;
}

inline void LogFixture::buildInto(DVDCompileProjectInMemory& project, const QString& folder)
{
    CCompileController controller(&project, folder, nullptr, 0, 1);
    ASSERT_EQ(doBuild(controller), 0u) << buildLog().toStdString();
}

inline void writeFile(const QString& path, const QByteArray& bytes = QByteArray("x"))
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// An earlier build's output folder: the files named, an empty sub-folder "EMPTY" and a sub-folder
// "FULL" with a file in it.
inline void writeOutputFolderFixture(const QString& folder, const QStringList& files)
{
    QDir().mkpath(folder + QStringLiteral("/EMPTY"));
    QDir().mkpath(folder + QStringLiteral("/FULL"));
    writeFile(folder + QStringLiteral("/FULL/inside"));
    for (const QString& name : files)
        writeFile(folder + QLatin1Char('/') + name);
}

inline QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// Every file and folder below folder, files with their bytes (folders as "<dir>"): two snapshots are
// equal when a build left the folder exactly as it was.
inline QMap<QString, QByteArray> folderSnapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        files.insert(QDir(folder).relativeFilePath(path),
                     QFileInfo(path).isDir() ? QByteArray("<dir>") : f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>"));
    }
    return files;
}

// Parsing that finishes its asset although the build was asked to stop: the stop falls between
// two steps, where no step answers "cancelled" itself.
class ParseThroughStopProject : public DVDCompileProjectInMemory {
public:
    bool isUsedAssetParseFinished() const override { return false; }
    bool parseUsedAssets(DVDAssetProgressCallback callback) override
    {
        for (int percent = 0;; percent = std::min(percent + 1, 99)) {
            reports.fetch_add(1);
            if (callback(eAssetProcessParsing, float(percent)) != 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    std::atomic<int> reports{0};
};

} // namespace CompilerTest
