// Helpers of the tests that build a real project made through the adapters: whether a tool is
// installed, running a tool with both of its channels, ending the main thread's turn, and importing
// a media file made at test time as a parsed asset (ffmpeg-made MPEG-2 video among them).
#pragma once

#include "CompilerTestSupport.h"
#include "MovieTrackSupport.h"
#include "ToolProcess.h"

#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/MainThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <vector>

namespace CompilerTest {

// A logged build of a project whose media ffmpeg makes and whose disc ffprobe checks: skipped
// without them.
class MediaBuildFixture : public LogFixture {
protected:
    void SetUp() override
    {
        LogFixture::SetUp();
        if (!hasTool("ffmpeg") || !hasTool("ffprobe"))
            GTEST_SKIP() << "ffmpeg/ffprobe missing";
    }
};

// A tool's exit code and everything it printed (both channels).
inline ToolRun runMerged(const QString& program, const QStringList& arguments, const QString& workingDir = {})
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(300000)) << program.toStdString();
    return {process.exitCode(), QString::fromLocal8Bit(process.readAll())};
}

// Turns the event loop (and the end-of-turn queue) until `done` holds or `seconds` have passed; whether it
// holds. Work on other threads (the asset scheduler's parse) takes what the machine's load gives it, so
// a wait counts time, not turns.
template <typename Done>
inline bool turnUntil(Done&& done, int seconds = 120)
{
    const QDeadlineTimer deadline {std::chrono::seconds(seconds)};
    while (!done()) {
        if (deadline.hasExpired())
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        endTurn();
        QThread::msleep(1);
    }
    return true;
}

// The file as an asset of the project's main folder, parsed here rather than by the scheduler's
// worker; 0 (and a failed expectation) when it cannot be imported.
inline DVDOID importAsset(DVDProject& project, const QString& path)
{
    DVDOID asset = 0, unused = 0;
    DVDAssetFolderInterface(project).newAssetInMainFolder(path, &asset, &unused, 0, 0, false);
    EXPECT_TRUE(isValidOID(asset)) << path.toStdString();
    if (auto* parsed = dynamic_cast<DVDAsset*>(MethodsFromInterfaceLayer(project).getDataObject(asset)))
        for (int i = 0; i < 4 && parsed->getParsingState() != DVDAsset::ePARSESTATE_PARSED; ++i)
            parsed->doParse();
    endTurn();
    return asset;
}

// 4:3 MPEG-2 video of an ffmpeg source ("testsrc", "smptebars", ...) in closed GOPs of gop frames,
// imported into the project; options adds encoder options (such as "-timecode").
inline DVDOID importVideo(DVDProject& project, const QTemporaryDir& dir, const QString& source, const QString& size,
                          const QString& rate, const QString& frames, const QString& gop,
                          const QStringList& options = {})
{
    const QString path = dir.filePath(source + QStringLiteral(".m2v"));
    const ToolRun made = runMerged(
        QStringLiteral("ffmpeg"),
        QStringList{"-v", "error", "-y", "-f", "lavfi", "-i", source + "=size=" + size + ":rate=" + rate, "-frames:v",
                    frames, "-c:v", "mpeg2video", "-g", gop, "-bf", "2", "-flags", "+cgop", "-sc_threshold",
                    "1000000000", "-b:v", "4M", "-maxrate", "8M", "-bufsize", "1835k", "-aspect", "4:3"} +
            options + QStringList{"-f", "mpeg2video", path});
    EXPECT_EQ(made.exitCode, 0) << made.output.toStdString();
    return importAsset(project, path);
}

// A stereo AC-3 tone (440 Hz, 192 kbit/s) of `seconds`, imported into the project.
inline DVDOID importTone(DVDProject& project, const QTemporaryDir& dir, int seconds = 2)
{
    const QString path = dir.filePath(QStringLiteral("tone.ac3"));
    const ToolRun made =
        runMerged(QStringLiteral("ffmpeg"),
                  {"-v", "error", "-y", "-f", "lavfi", "-i",
                   QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds), "-ac", "2", "-c:a",
                   "ac3", "-b:a", "192k", path});
    EXPECT_EQ(made.exitCode, 0) << made.output.toStdString();
    return importAsset(project, path);
}

// The mean colour (red, green, blue, 0-255) of each picture of a video file or a played program
// stream, as ffmpeg decodes its first video stream, in the order it gives them.
inline std::vector<std::array<double, 3>> pictureColours(const QString& path)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-map", "0:v:0", "-vf", "scale=8:8", "-f",
                                            "rawvideo", "-pix_fmt", "rgb24", "-"});
    EXPECT_TRUE(ffmpeg.waitForFinished(120000)) << path.toStdString();
    const QByteArray raw = ffmpeg.readAllStandardOutput();
    EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
    std::vector<std::array<double, 3>> out;
    constexpr int kPicture = 8 * 8 * 3;
    for (qsizetype at = 0; at + kPicture <= raw.size(); at += kPicture) {
        std::array<double, 3> mean{};
        for (int i = 0; i < kPicture; ++i)
            mean[size_t(i % 3)] += uint8_t(raw.at(at + i)) / 64.0;
        out.push_back(mean);
    }
    return out;
}

} // namespace CompilerTest
