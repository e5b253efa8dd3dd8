// Throughput and peak memory of the multiplexer engine's HD front: MPEG-2 video and AC-3 made by ffmpeg
// are parsed by the asset layer (not timed) and multiplexed into EVO files by a full run of the HD
// front; the DVD multiplexer makes a VOB of the same streams, and ffmpeg's DVD program-stream muxer
// copies them (`ffmpeg -f dvd -c copy`), both in the same run.
// Usage: SolvaneHDMuxEngineBench WORK-FOLDER [MEGABYTES]
//   MEGABYTES is the size of the video fixture (48 by default, for a quick run; 1024 for the 1 GB
//   figure); the fixtures are kept in WORK-FOLDER and made again only when missing or of another size.
#include "Compiler/CVobuTable.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDVideoAsset.h"
#include "HDDVDMuxer/DVDMultiplexer.h"
#include "HDDVDMuxer/HDVobuTable.h"
#include "Muxer/DVDMuxer.h"

#include "ToolRunner.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

static double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The peak resident size of this process since the last reset, in kB.
static long PeakKB()
{
    std::ifstream in("/proc/self/status");
    std::string key;
    while (in >> key) {
        if (key == "VmHWM:") {
            long kb = 0;
            in >> kb;
            return kb;
        }
        in.ignore(1 << 12, '\n');
    }
    return -1;
}

static void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Runs a program and answers its wall time; maxKB receives its peak resident size.
static double RunTimed(const std::vector<std::string>& args, long& maxKB)
{
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    maxKB = usage.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Seconds(start) : -1.0;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s WORK-FOLDER [MEGABYTES]\n", argv[0]);
        return 2;
    }
    const fs::path work = argv[1];
    const long megabytes = argc > 2 ? std::max(1L, std::atol(argv[2])) : 48;
    fs::create_directories(work);
    const std::string m2v = (work / ("bench-" + std::to_string(megabytes) + ".m2v")).string();
    const std::string ac3 = (work / ("bench-" + std::to_string(megabytes) + ".ac3")).string();
    // 8 Mbit/s of video: a megabyte per second; the audio ends a second before the video.
    const std::string seconds = std::to_string(megabytes * 1024 * 1024 * 8 / 8000000 + 1);
    const std::string audioSeconds = std::to_string(megabytes * 1024 * 1024 * 8 / 8000000);
    long ignored = 0;
    if (!fs::exists(m2v) &&
        RunTimed({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                  "testsrc=size=720x480:rate=30000/1001:duration=" + seconds, "-c:v", "mpeg2video", "-g", "12",
                  "-bf", "2", "-b:v", "8M", "-minrate", "8M", "-maxrate", "8M", "-bufsize", "1835k", "-aspect", "4:3",
                  m2v},
                 ignored) < 0)
        return 1;
    if (!fs::exists(ac3) &&
        RunTimed({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=" + audioSeconds,
                  "-ac", "2", "-c:a", "ac3", "-b:a", "192k", ac3},
                 ignored) < 0)
        return 1;
    const double inputMB = double(fs::file_size(m2v) + fs::file_size(ac3)) / 1048576.0;

    auto project = DVDProject::createProject();
    auto video = std::dynamic_pointer_cast<DVDVideoAsset>(DVDAsset::createAsset(project.get(), nullptr, QString::fromStdString(m2v)));
    auto audio = std::dynamic_pointer_cast<DVDAudioAsset>(DVDAsset::createAsset(project.get(), nullptr, QString::fromStdString(ac3)));
    if (!video || !audio)
        return 1;
    for (DVDAsset* asset : {static_cast<DVDAsset*>(video.get()), static_cast<DVDAsset*>(audio.get())})
        for (int i = 0; i < 4 && asset->getParsingState() != DVDAsset::ePARSESTATE_PARSED; ++i)
            asset->doParse();
    const long afterParse = PeakKB();

    // The HD front.
    ResetPeak();
    long base = PeakKB();
    CHDVobuTable hdTable;
    double hd = 0;
    {
        CStdFile out((work / "HV001T01.EVO").string().c_str(), CStdFile::kModeCreateTruncate);
        CHDDVDMuxer muxer;
        muxer.SetSplit1GBVobFile(1);
        muxer.AttachVideoInput(video, 0, 0, 0, 0);
        muxer.AttachAudioInput(audio, 0, 0, 0, 0);
        muxer.AttachVobuTable(&hdTable);
        muxer.AttachOutputFile(&out, 0);
        muxer.m_ChapterFrameList = {0};
        const auto start = Clock::now();
        muxer.Mux(nullptr, 0, 1);
        while (muxer.GetStatus() != kModuleStatusFinished && muxer.GetStatus() != kModuleStatusFailed)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        hd = Seconds(start);
        if (muxer.GetStatus() != kModuleStatusFinished) {
            std::fprintf(stderr, "HD front failed: %08X\n", unsigned(muxer.GetLastError()));
            return 1;
        }
    }
    const long hdKB = PeakKB() - base;

    // The DVD multiplexer.
    ResetPeak();
    base = PeakKB();
    CVobuTable table(kTimeCode2997);
    double dvd = 0;
    {
        CStdFile out((work / "VTS_01_1.VOB").string().c_str(), CStdFile::kModeCreateTruncate);
        CDVDMuxer muxer;
        muxer.SetSplit1GBVobFile(1);
        muxer.AttachVideoInput(video.get(), 0, 0, 0, 0);
        muxer.AttachAudioInput(audio.get(), 0, 0, 0, 0);
        muxer.AttachVobuTable(&table);
        muxer.AttachOutputFile(&out, 0);
        const auto start = Clock::now();
        muxer.Mux(nullptr, 0, 1);
        while (muxer.GetStatus() != kModuleStatusFinished && muxer.GetStatus() != kModuleStatusFailed)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        dvd = Seconds(start);
        if (muxer.GetStatus() != kModuleStatusFinished) {
            std::fprintf(stderr, "DVD multiplexer failed: %08X\n", unsigned(muxer.m_nLastError));
            return 1;
        }
    }
    const long dvdKB = PeakKB() - base;

    long theirsKB = 0;
    const double theirs =
        RunTimed({"ffmpeg", "-v", "error", "-y", "-i", m2v, "-i", ac3, "-c", "copy", "-f", "dvd", (work / "ffmpeg.mpg").string()},
                 theirsKB);
    std::printf("input %.1f MB (peak after parsing %ld kB)\n", inputMB, afterParse);
    std::printf("HD front: %.2f s, %.1f MB/s, peak growth %ld kB, %u VOBUs\n", hd, inputMB / hd, hdKB, hdTable.GetNumVobus());
    std::printf("DVD multiplexer: %.2f s, %.1f MB/s, peak growth %ld kB, %u VOBUs; ratio (its time / HD front's) %.2f\n",
                dvd, inputMB / dvd, dvdKB, table.GetNumVobus(), dvd / hd);
    if (theirs > 0)
        std::printf("ffmpeg -f dvd -c copy: %.2f s, %.1f MB/s, peak %ld kB; ratio (ffmpeg time / HD front's) %.2f\n", theirs,
                    inputMB / theirs, theirsKB, theirs / hd);
    return 0;
}
