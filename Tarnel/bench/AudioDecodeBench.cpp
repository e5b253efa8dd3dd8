// Decodes a stereo 48 kHz Layer II stream and a 5.1 AC-3 stream frame by frame through the pipeline's
// decoders (their transform, as the worker calls it) and prints the speed next to ffmpeg's own
// decode of the same files to 16-bit PCM, single-threaded, measured in the same run. Both sides are
// timed in CPU time (ffmpeg's -benchmark utime, the decoding thread's clock here), so a busy machine
// moves both alike.
//
//     mpl-audio-decode-bench [seconds of audio]   (default 120)
#include "BenchSupport.h"
#include "DVDUtils/MPLFilters/AC3DecoderFilter.h"
#include "DVDUtils/MPLFilters/Mpeg1AudioDecoderFilter.h"
#include "Media/AC3FrameDecoder.h"

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ffmpeg's decode time (-benchmark utime) of a file to 16-bit PCM.
double ffmpegSeconds(const std::string& file, const std::string& inputOptions)
{
    const std::string out = captureCommand("ffmpeg -nostdin -benchmark -threads 1 " + inputOptions + " -i " + file
                                    + " -f s16le -y /dev/null 2>&1");
    const size_t at = out.find("utime=");
    return at == std::string::npos ? 0 : std::atof(out.c_str() + at + 6);
}

double threadSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Cuts a stream into frames of a fixed size and times the decoder's transform over all of them.
template <typename Filter>
double decodeSeconds(Filter& filter, const std::vector<uint8_t>& stream, size_t frameSize, size_t capacity,
                     size_t& frames)
{
    std::vector<uint8_t> frame(frameSize), out(capacity);
    frames = 0;
    const double start = threadSeconds();
    for (size_t at = 0; at + frameSize <= stream.size(); at += frameSize) {
        std::copy(stream.begin() + long(at), stream.begin() + long(at + frameSize), frame.begin());
        unsigned long length = out.size();
        if (filter.transform(frame.data(), frame.size(), out.data(), length) == 0 && length)
            ++frames;
    }
    return threadSeconds() - start;
}

void report(const char* name, double audioSeconds, size_t frames, double ours, double theirs)
{
    std::printf("%-28s %6zu frames  pipeline %8.1fx real time", name, frames, audioSeconds / ours);
    if (theirs > 0)
        std::printf("  ffmpeg %8.1fx  ratio %.2f (pipeline / ffmpeg)", audioSeconds / theirs, theirs / ours);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 120;
    char dirTemplate[] = "/tmp/mpl-audio-decode-bench-XXXXXX";
    if (!mkdtemp(dirTemplate))
        return 1;
    const std::string dir = dirTemplate;
    const std::string mp2 = dir + "/stereo.mp2", ac3 = dir + "/tone.ac3";
    const std::string duration = std::to_string(seconds);
    const std::string makeMp2 = "ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" + duration
                                + " -ac 2 -c:a mp2 -b:a 192k " + mp2;
    const std::string makeAc3 = "ffmpeg -v error -y -f lavfi -i \"aevalsrc=exprs=sin(2*PI*440*t)|sin(2*PI*550*t)|"
                                "sin(2*PI*660*t)|sin(2*PI*60*t)|sin(2*PI*770*t)|sin(2*PI*880*t):c=5.1:s=48000:d="
                                + duration + "\" -c:a ac3 -b:a 384k " + ac3;
    if (std::system(makeMp2.c_str()) != 0 || std::system(makeAc3.c_str()) != 0) {
        std::fprintf(stderr, "ffmpeg could not make the streams\n");
        return 1;
    }

    Mpeg1AudioDecoderFilter layer2;
    layer2.configure(MPLParams());
    size_t mp2Frames = 0;
    const double mp2Ours = decodeSeconds(layer2, readFile(mp2), 576, 4608, mp2Frames);
    const double mp2Theirs = ffmpegSeconds(mp2, "");

    const std::vector<uint8_t> ac3Stream = readFile(ac3);
    const auto info = Platform::parseAC3Header(ac3Stream.data(), ac3Stream.size());
    AC3DecoderFilter decoder;
    decoder.configure(MPLParams());
    size_t ac3Frames = 0;
    const double ac3Ours = decodeSeconds(decoder, ac3Stream, info.frameWords * 2, 18432, ac3Frames);
    const double ac3Theirs = ffmpegSeconds(ac3, "-downmix stereo");
    std::filesystem::remove_all(dir);

    report("Layer II 192k stereo", mp2Frames * 1152 / 48000.0, mp2Frames, mp2Ours, mp2Theirs);
    report("AC-3 384k 5.1 -> stereo", ac3Frames * 1536 / 48000.0, ac3Frames, ac3Ours, ac3Theirs);
    return 0;
}
