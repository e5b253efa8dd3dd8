// Throughput of the image builder on a 4 GB-class DVD-Video folder, next to genisoimage -dvd-video
// on the same folder. The folder is made here: one NTSC program stream from ffmpeg, repeated to the
// wanted size and authored with dvdauthor.
// Usage: SolvaneImageBench WORK-FOLDER [GIGABYTES]   (the folder needs about three times the size free)
#include "Support/FileRef.h"
#include "../tests/UDFBridge/FileBlockSink.h"
#include "UDFBridge/UDFBuilder.h"

#include "ToolRunner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

static double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s WORK-FOLDER [GIGABYTES]\n", argv[0]);
        return 2;
    }
    fs::path work = argv[1];
    double gigabytes = argc > 2 ? std::atof(argv[2]) : 4.0;
    fs::create_directories(work);
    fs::path folder = work / "DVD";
    if (!fs::exists(folder / "VIDEO_TS" / "VIDEO_TS.IFO")) {
        fs::path piece = work / "piece.mpg", whole = work / "whole.mpg";
        std::string log;
        if (DiscTest::RunTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                               "testsrc=size=720x480:rate=30000/1001:duration=60", "-f", "lavfi", "-i",
                               "sine=frequency=440:sample_rate=48000:duration=60", "-target", "ntsc-dvd", "-b:v",
                               "8000k", piece.string()},
                              &log, true) != 0) {
            std::fprintf(stderr, "ffmpeg failed: %s\n", log.c_str());
            return 1;
        }
        {
            std::ifstream in(piece, std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::ofstream out(whole, std::ios::binary);
            uint64_t target = uint64_t(gigabytes * 1e9);
            for (uint64_t written = 0; written < target; written += bytes.size())
                out.write(bytes.data(), std::streamsize(bytes.size()));
        }
        fs::remove(piece);
        std::vector<std::string> env = {"VIDEO_FORMAT=NTSC"};
        if (DiscTest::RunTool({"dvdauthor", "-o", folder.string(), "-t", whole.string()}, &log, true, env) != 0 ||
            DiscTest::RunTool({"dvdauthor", "-o", folder.string(), "-T"}, &log, true, env) != 0) {
            std::fprintf(stderr, "dvdauthor failed: %s\n", log.c_str());
            return 1;
        }
        fs::remove(whole);
    }
    uint64_t folderBytes = 0;
    for (auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            folderBytes += entry.file_size();
    std::printf("folder: %.2f GB\n", folderBytes / 1e9);

    // Alternate the two builders twice, each run after a sync, and keep each one's best run, so
    // neither pays for the other's write-back.
    fs::path ours = work / "ours.iso";
    fs::path reference = work / "genisoimage.iso";
    double oursBest = 1e30, refBest = 1e30;
    uint64_t oursBytes = 0, refBytes = 0;
    std::string log;
    for (int round = 0; round < 2; ++round) {
        ::sync(); // start every run with the previous image written back
        auto start = Clock::now();
        int rc = DiscTest::RunTool(
            {"genisoimage", "-quiet", "-dvd-video", "-J", "-o", reference.string(), folder.string()}, &log, true);
        double seconds = Seconds(start);
        if (rc != 0) {
            std::printf("genisoimage failed: %s\n", log.c_str());
            return 1;
        }
        refBytes = fs::file_size(reference);
        refBest = std::min(refBest, seconds);
        fs::remove(reference);

        ::sync();
        start = Clock::now();
        {
            CFileBlockSink sink(ours.string());
            CUDFBuilder builder(&sink);
            builder.GetParameter().SetVolumeIdentifier_char("BENCH");
            builder.SetDoJoliet(true);
            builder.CreateEmptyRootDir();
            builder.AddContentOfFSRef(FSRef{folder.string()}, true, false, false);
            builder.CreateDirectoryStructures();
            if (!builder.WriteImage())
                return 1;
            sink.Finish();
        }
        oursBest = std::min(oursBest, Seconds(start));
        oursBytes = fs::file_size(ours);
        fs::remove(ours);
    }
    std::printf("CUDFBuilder (UDF 1.02 + ISO 9660 + Joliet): %.2f GB in %.1f s = %.0f MB/s\n", oursBytes / 1e9,
                oursBest, oursBytes / 1e6 / oursBest);
    std::printf("genisoimage -dvd-video -J:                  %.2f GB in %.1f s = %.0f MB/s\n", refBytes / 1e9,
                refBest, refBytes / 1e6 / refBest);
    return 0;
}
