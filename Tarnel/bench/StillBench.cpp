// Time of one I-frame still (720 × 480, quantiser scale 8) through CMpegSoftEnc against ffmpeg's
// MPEG-2 encoder coding the same picture intra-only at the same fixed quantiser, measured in the same
// run as processor time (user + system), which a busy machine disturbs less than wall time. ffmpeg's
// figure is (time for N + 1 pictures − time for 1) ÷ N (N ten times the still count), so its start-up does not count.
// Both pictures are then decoded by ffmpeg and their luma PSNR against the source printed.
#include "BenchSupport.h"
#include "DVDUtils/StillEncoding/MpegSoftEnc.h"

#include <sys/resource.h>

#include <cmath>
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

// Luma PSNR of a stream's first picture, decoded by ffmpeg, against the source (0 when it cannot be decoded).
double lumaPsnrOf(const std::string& stream, const std::string& decoded, const std::vector<uint8_t>& source, size_t lumaBytes)
{
    if (std::system(("ffmpeg -v error -y -i '" + stream + "' -frames:v 1 -f rawvideo -pix_fmt yuv420p '" + decoded + "'").c_str()) != 0)
        return 0;
    std::vector<uint8_t> picture(lumaBytes);
    std::ifstream in(decoded, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(picture.data()), std::streamsize(picture.size())))
        return 0;
    double sum = 0;
    for (size_t i = 0; i < lumaBytes; ++i) {
        const double d = double(picture[i]) - double(source[i]);
        sum += d * d;
    }
    return sum > 0 ? 10 * std::log10(255.0 * 255.0 * double(lumaBytes) / sum) : 99.99;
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
    const std::string theirs = dir + "/still-bench-ffmpeg.m2v", decoded = dir + "/still-bench-decoded.yuv";
    const bool peerPicture = std::system(("ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s 720x480 -i '" + yuv +
                                          "' -frames:v 1 -c:v mpeg2video -g 1 -qscale:v 8 -f mpeg2video '" + theirs + "'")
                                             .c_str()) == 0;
    const double oursPsnr = lumaPsnrOf(out, decoded, frame, 720 * 480);
    const double peerPsnr = peerPicture ? lumaPsnrOf(theirs, decoded, frame, 720 * 480) : 0;
    std::printf("CMpegSoftEnc  %.2f ms a still (%zu bytes), luma PSNR %.2f dB\nffmpeg        %.2f ms a picture, luma PSNR %.2f dB\n"
                "ratio         %.2f\n",
                ours * 1000, bytes, oursPsnr, peer * 1000, peerPsnr, peer > 0 ? ours / peer : 0.0);
    return 0;
}
