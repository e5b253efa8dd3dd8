// Throughput of the whole output chain: a built folder laid out by the image builder, written
// through the ring buffer by the formatter thread and drained into an image file by the file job's
// writer thread (fsync included), next to genisoimage -dvd-video on the same folder.
// Usage: SolvaneFormatterBench FOLDER OUTPUT-FOLDER [RUNS]
//   FOLDER holds VIDEO_TS (e.g. the folder SolvaneImageBench makes); OUTPUT-FOLDER receives the images.
#include "Burning/Devices/COutputDevice.h"
#include "UDFBuilder/Formatter/CFormatterDevice.h"
#include "UDFBuilder/Formatter/CUDFDVDFormatter.h"
#include "UDFBuilder/Utilities/NimbrelErrorHandler.h"

#include "ToolRunner.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

static double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

static int32_t FormatOnce(const std::string& folder, const std::string& image)
{
    NimbrelError_Reset();
    CUDFDVDFormatter formatter(nullptr);
    CFormatterFileDevice device(new CFileOutputDevice, 0);
    device.SetCFURL(image);
    formatter.SetDiscName("BENCH");
    formatter.SetDoJoliet(true);
    formatter.ClearDirectoryStructure();
    formatter.AddContentOfFSRef(folder, true, false, false);
    formatter.Prepare();
    formatter.SetDevice(&device);
    if (formatter.InsertMedia(1) && formatter.Start())
        while (!formatter.writingIsFinished())
            ::usleep(10000);
    std::string message;
    int32_t status = formatter.FinishAndCopyMessage(message);
    formatter.SetDevice(nullptr);
    if (status != 0)
        std::fprintf(stderr, "formatting failed (%d): %s\n", int(status), message.c_str());
    return status;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FOLDER OUTPUT-FOLDER [RUNS]\n", argv[0]);
        return 2;
    }
    std::string folder = argv[1];
    fs::path out = argv[2];
    int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 2;
    fs::create_directories(out);
    fs::path ours = out / "formatter.img", theirs = out / "genisoimage.img";
    bool haveGenisoimage = !DiscTest::FindTool("genisoimage").empty();

    double best = 1e30, bestTheirs = 1e30;
    uint64_t bytes = 0, bytesTheirs = 0;
    for (int run = 0; run < runs; ++run) {
        ::sync(); // the previous run's write-back must not be timed here
        auto start = Clock::now();
        if (FormatOnce(folder, ours.string()) != 0)
            return 1;
        best = std::min(best, Seconds(start));
        bytes = fs::file_size(ours);
        fs::remove(ours);

        if (haveGenisoimage) {
            ::sync();
            start = Clock::now();
            std::string log;
            // genisoimage does not sync; its time includes a sync so both count the same work.
            if (DiscTest::RunTool({"genisoimage", "-quiet", "-dvd-video", "-V", "BENCH", "-o", theirs.string(), folder},
                                  &log, true) != 0) {
                std::fprintf(stderr, "genisoimage failed: %s\n", log.c_str());
                haveGenisoimage = false;
            } else {
                ::sync();
                bestTheirs = std::min(bestTheirs, Seconds(start));
                bytesTheirs = fs::file_size(theirs);
            }
            fs::remove(theirs);
        }
    }
    std::printf("formatter chain (UDF 1.02 + ISO 9660 + Joliet, image file): %.2f s for %.1f MB = %.0f MB/s\n", best,
                bytes / 1e6, bytes / 1e6 / best);
    if (haveGenisoimage)
        std::printf("genisoimage -dvd-video (+ sync):                          %.2f s for %.1f MB = %.0f MB/s\n",
                    bestTheirs, bytesTheirs / 1e6, bytesTheirs / 1e6 / bestTheirs);
    return 0;
}
