// Time of one I-frame still (720 × 480, quantiser scale 8) through CMpegSoftEnc against ffmpeg's
// MPEG-2 encoder coding the same picture intra-only at the same fixed quantiser, measured in the same
// run as processor time (user + system), which a busy machine disturbs less than wall time. ffmpeg's
// figure is (time for N + 1 pictures − time for 1) ÷ N (N ten times the still count), so its start-up does not count.
#include "BenchSupport.h"
#include "DVDUtils/StillEncoding/MpegSoftEnc.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Processor time of a child command.
double secondsOf(const std::string& command)
{
    const double before = cpuSeconds(RUSAGE_CHILDREN);
    if (std::system(command.c_str()) != 0)
        return -1;
    return cpuSeconds(RUSAGE_CHILDREN) - before;
}

} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 100;
    const std::string dir = argc > 2 ? argv[2] : "/tmp";
    const std::string yuv = dir + "/still-bench.yuv", out = dir + "/still-bench.m2v";
    if (std::system(("ffmpeg -v error -y -f lavfi -i testsrc2=size=720x480 -frames:v 1 -pix_fmt yuv420p -f rawvideo '" +
                     yuv + "'").c_str()) != 0)
        return std::fprintf(stderr, "still-bench: ffmpeg missing\n"), 1;
    std::vector<uint8_t> frame(720 * 480 * 3 / 2);
    std::ifstream(yuv, std::ios::binary).read(reinterpret_cast<char*>(frame.data()), std::streamsize(frame.size()));

    size_t bytes = 0;
    const double start = cpuSeconds(RUSAGE_SELF);
    for (int i = 0; i < count; ++i) {
        FILE* file = std::fopen(out.c_str(), "wb");
        if (!file)
            return 1;
        MPEG_SOFT_ENC_PARAM_STRUCT params;
        params.width = params.displayWidth = 720;
        params.height = params.displayHeight = 480;
        params.outputFile = file;
        params.y = frame.data();
        params.cb = frame.data() + 720 * 480;
        params.cr = params.cb + 360 * 240;
        CMpegSoftEnc encoder(8);
        encoder.SetEncParams(&params);
        encoder.I_FrameOnlyEncode();
        bytes = size_t(std::ftell(file));
        std::fclose(file);
    }
    const double ours = (cpuSeconds(RUSAGE_SELF) - start) / count;

    auto ffmpeg = [&](int frames) {
        return secondsOf("ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s 720x480 -stream_loop " +
                         std::to_string(frames - 1) + " -i '" + yuv +
                         "' -frames:v " + std::to_string(frames) +
                         " -c:v mpeg2video -g 1 -qscale:v 8 -threads 1 -f null -");
    };
    // ffmpeg is much faster a picture: ten times as many pictures keep its figure above the noise.
    const int peerCount = 10 * count;
    const double one = ffmpeg(1), many = ffmpeg(peerCount + 1);
    const double peer = (many - one) / peerCount;
    std::printf("CMpegSoftEnc  %.2f ms a still (%zu bytes)\nffmpeg        %.2f ms a picture\nratio         %.2f\n",
                ours * 1000, bytes, peer * 1000, peer > 0 ? ours / peer : 0.0);
    return 0;
}
