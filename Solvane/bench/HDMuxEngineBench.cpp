// Throughput and peak memory of the multiplexer engine's HD front: MPEG-2 video and AC-3 made by ffmpeg
// are parsed by the asset layer (not timed) and multiplexed into EVO files by a full run of the HD
// front; the DVD multiplexer makes a VOB of the same streams, and ffmpeg's DVD program-stream muxer
// copies them (`ffmpeg -f dvd -c copy`), both in the same run.
// Usage: SolvaneHDMuxEngineBench WORK-FOLDER [MEGABYTES]
//   MEGABYTES is the size of the video fixture (48 by default, for a quick run; 1024 for the 1 GB
//   figure); the fixtures are kept in WORK-FOLDER and made again only when missing or of another size.
#include "Compiler/CVobuTable.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "HDDVDMuxer/DVDMultiplexer.h"
#include "HDDVDMuxer/HDVobuTable.h"
#include "Muxer/DVDMuxer.h"

#include "MuxBenchSupport.h"
#include "ToolRunner.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

using namespace mux_bench;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s WORK-FOLDER [MEGABYTES]\n", argv[0]);
        return 2;
    }
    const fs::path work = argv[1];
    const long megabytes = argc > 2 ? std::max(1L, std::atol(argv[2])) : 48;
    Streams streams;
    if (!MakeStreams(work, "bench-" + std::to_string(megabytes), megabytes, 12, streams))
        return 1;
    const std::string& m2v = streams.m2v;
    const std::string& ac3 = streams.ac3;
    const double inputMB = streams.inputMB;
    const long afterParse = streams.peakAfterParseKB;
    const auto& video = streams.video;
    const auto& audio = streams.audio;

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
    const double dvd = MuxDVDVob(streams, (work / "VTS_01_1.VOB").string(), table, 20, "DVD multiplexer");
    if (dvd < 0)
        return 1;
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
