// Throughput and peak memory of a mux session: MPEG-2 video and AC-3 made by ffmpeg are parsed by the
// asset layer (not timed) and multiplexed into one VOB by a full session; ffmpeg's own DVD program
// stream muxer copies the same streams in the same run (`ffmpeg -f dvd -c copy`).
// Usage: SolvaneMuxerSessionBench WORK-FOLDER [MEGABYTES] [RUNS]
//   MEGABYTES is the size of the video fixture (1024 by default); the fixtures are kept in WORK-FOLDER
//   and made again only when missing. RUNS (1 by default) runs ours and ffmpeg's in turn that many
//   times: each run's ratio is printed, then the fastest of each side.
#include "Compiler/CVobuTable.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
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
    const long megabytes = argc > 2 ? std::max(1L, std::atol(argv[2])) : 1024;
    Streams streams;
    if (!MakeStreams(work, "bench", megabytes, 15, streams))
        return 1;
    const std::string& m2v = streams.m2v;
    const std::string& ac3 = streams.ac3;
    const double inputMB = streams.inputMB;
    const long afterParse = streams.peakAfterParseKB;

    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
    const std::string vob = (work / "VTS_01_1.VOB").string();
    double best = 1e30, bestTheirs = 1e30, worstRatio = 1e30;
    long oursKB = 0, theirsKB = 0;
    uint32_t vobus = 0;
    for (int run = 0; run < runs; ++run) {
        ResetPeak();
        const long base = PeakKB();
        CVobuTable table(kTimeCode2997);
        const double ours = MuxDVDVob(streams, vob, table, 2, "mux session");
        if (ours < 0)
            return 1;
        oursKB = std::max(oursKB, PeakKB() - base);
        vobus = table.GetNumVobus();
        long kb = 0;
        const double theirs = RunTimed(
            {"ffmpeg", "-v", "error", "-y", "-i", m2v, "-i", ac3, "-c", "copy", "-f", "dvd", (work / "ffmpeg.mpg").string()},
            kb);
        theirsKB = std::max(theirsKB, kb);
        best = std::min(best, ours);
        if (theirs > 0) {
            bestTheirs = std::min(bestTheirs, theirs);
            worstRatio = std::min(worstRatio, theirs / ours);
        }
        if (runs > 1)
            std::printf("run %d: mux session %.2f s, ffmpeg %.2f s, ratio %.2f\n", run + 1, ours, theirs,
                        theirs > 0 ? theirs / ours : 0.0);
    }
    std::printf("input %.1f MB (peak after parsing %ld kB)\n", inputMB, afterParse);
    std::printf("mux session: %.2f s, %.1f MB/s, peak growth %ld kB, %u VOBUs\n", best, inputMB / best, oursKB, vobus);
    if (bestTheirs < 1e30)
        std::printf("ffmpeg -f dvd -c copy: %.2f s, %.1f MB/s, peak %ld kB; ratio (ffmpeg time / ours) %.2f, lowest of "
                    "the runs %.2f\n",
                    bestTheirs, inputMB / bestTheirs, theirsKB, bestTheirs / best, worstRatio);
    return 0;
}
