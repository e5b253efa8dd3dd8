// What the multiplexer benchmarks share: wall time, this process's peak resident size, a timed run of
// another program, and the fixture streams (MPEG-2 video at 8 Mbit/s and AC-3 made by ffmpeg, kept in
// the work folder and made again only when missing) parsed by the asset layer.
#pragma once

#include "Compiler/CVobuTable.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDVideoAsset.h"
#include "Muxer/DVDMuxer.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace mux_bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The peak resident size of this process since the last reset, in kB.
inline long PeakKB()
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

inline void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// What a run of another program cost: its wall and processor seconds and its peak resident size.
struct RunUsage {
    bool ok = false;
    double seconds = 0, cpu = 0;
    long maxKB = 0;
};

// Runs a program with extra environment entries ("NAME=value"), its standard output dropped when quiet.
inline RunUsage RunWithUsage(const std::vector<std::string>& args, const std::vector<std::string>& environment = {},
                             bool quiet = false)
{
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        for (const std::string& e : environment)
            putenv(const_cast<char*>(e.c_str()));
        if (quiet)
            if (std::FILE* null = std::fopen("/dev/null", "w"))
                dup2(fileno(null), 1);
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
    RunUsage run;
    run.seconds = Seconds(start);
    run.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.maxKB = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// Runs a program and answers its wall time, -1 when it failed; maxKB receives its peak resident size.
inline double RunTimed(const std::vector<std::string>& args, long& maxKB)
{
    const RunUsage run = RunWithUsage(args);
    maxKB = run.maxKB;
    return run.ok ? run.seconds : -1.0;
}

struct Streams {
    std::string m2v, ac3;
    double inputMB = 0;
    std::shared_ptr<DVDProject> project;
    std::shared_ptr<DVDVideoAsset> video;
    std::shared_ptr<DVDAudioAsset> audio;
    long peakAfterParseKB = 0;
};

// megabytes of 720 x 480 video (a megabyte a second, GOPs of gop pictures) and AC-3 ending a second
// earlier, so that the title's end cuts no audio frame; both parsed. False when ffmpeg or the parse fails.
inline bool MakeStreams(const std::filesystem::path& work, const std::string& stem, long megabytes, int gop, Streams& s)
{
    std::filesystem::create_directories(work);
    s.m2v = (work / (stem + ".m2v")).string();
    s.ac3 = (work / (stem + ".ac3")).string();
    const std::string seconds = std::to_string(megabytes * 1024 * 1024 * 8 / 8000000 + 1);
    const std::string audioSeconds = std::to_string(megabytes * 1024 * 1024 * 8 / 8000000);
    long ignored = 0;
    if (!std::filesystem::exists(s.m2v) &&
        RunTimed({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                  "testsrc=size=720x480:rate=30000/1001:duration=" + seconds, "-c:v", "mpeg2video", "-g",
                  std::to_string(gop), "-bf", "2", "-b:v", "8M", "-minrate", "8M", "-maxrate", "8M", "-bufsize",
                  "1835k", "-aspect", "4:3", s.m2v},
                 ignored) < 0)
        return false;
    if (!std::filesystem::exists(s.ac3) &&
        RunTimed({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                  "sine=frequency=440:sample_rate=48000:duration=" + audioSeconds, "-ac", "2", "-c:a", "ac3", "-b:a",
                  "192k", s.ac3},
                 ignored) < 0)
        return false;
    s.inputMB = double(std::filesystem::file_size(s.m2v) + std::filesystem::file_size(s.ac3)) / 1048576.0;
    s.project = DVDProject::createProject();
    s.video = std::dynamic_pointer_cast<DVDVideoAsset>(
        DVDAsset::createAsset(s.project.get(), nullptr, QString::fromStdString(s.m2v)));
    s.audio = std::dynamic_pointer_cast<DVDAudioAsset>(
        DVDAsset::createAsset(s.project.get(), nullptr, QString::fromStdString(s.ac3)));
    if (!s.video || !s.audio)
        return false;
    for (DVDAsset* asset : {static_cast<DVDAsset*>(s.video.get()), static_cast<DVDAsset*>(s.audio.get())})
        for (int i = 0; i < 4 && asset->getParsingState() != DVDAsset::ePARSESTATE_PARSED; ++i)
            asset->doParse();
    s.peakAfterParseKB = PeakKB();
    return true;
}

// The DVD multiplexer's session over the fixture's two streams into one VOB (split at 1 GB), its table
// of VOBUs filled; the session is polled every `pollMs`. Its seconds, or a negative figure where it
// failed (its error printed after `what`).
inline double MuxDVDVob(const Streams& s, const std::string& vob, CVobuTable& table, int pollMs, const char* what)
{
    CStdFile out(vob.c_str(), CStdFile::kModeCreateTruncate);
    CDVDMuxer muxer;
    muxer.SetSplit1GBVobFile(1);
    muxer.AttachVideoInput(s.video.get(), 0, 0, 0, 0);
    muxer.AttachAudioInput(s.audio.get(), 0, 0, 0, 0);
    muxer.AttachVobuTable(&table);
    muxer.AttachOutputFile(&out, 0);
    const auto start = Clock::now();
    muxer.Mux(nullptr, 0, 1);
    while (muxer.GetStatus() != kModuleStatusFinished && muxer.GetStatus() != kModuleStatusFailed)
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    const double seconds = Seconds(start);
    if (muxer.GetStatus() != kModuleStatusFinished) {
        std::fprintf(stderr, "%s failed: %08X\n", what, unsigned(muxer.m_nLastError));
        return -1;
    }
    return seconds;
}

} // namespace mux_bench
