// Serving an H.264 movie as an HD DVD stream, side by side with ffmpeg turning the same movie into an
// Annex B stream (-c copy, h264_mp4toannexb), the peer. The movie (about 1 GiB) is made here by ffmpeg:
// a short libx264 clip looped with -c copy. It goes to $VANTARO_BENCH_DIR or /tmp; its size in MiB can
// be set with $VANTARO_BENCH_SIZE_MB. Both sides read from the page cache (the file is read once first).
#include "DataObjects/AVC/VimoH264FileReadStream.h"

#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QString>

#include <chrono>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct BenchMovie {
    std::string dir;
    std::string path;
    int64_t size = 0;

    BenchMovie()
    {
        const char* d = std::getenv("VANTARO_BENCH_DIR");
        const char* mb = std::getenv("VANTARO_BENCH_SIZE_MB");
        const int64_t wanted = int64_t(mb ? std::atoll(mb) : 1024) << 20;
        dir = std::string(d ? d : "/tmp");
        const std::string stem = dir + "/vantaro-h264-bench-" + std::to_string(::getpid());
        path = stem + ".mp4";
        const std::string clip = stem + "-clip.mp4";
        // 10 s of noisy 1080-line pictures at about 40 Mbit/s, GOVUs of 12.
        const std::string make =
            "ffmpeg -v error -y -f lavfi -i 'testsrc2=s=1920x1080:r=24000/1001,noise=alls=30:allf=t' -t 10 "
            "-c:v libx264 -preset ultrafast -bf 2 -b:v 40M -x264-params keyint=12:min-keyint=12:scenecut=0 '" +
            clip + "'";
        if (std::system(make.c_str()) != 0)
            std::abort();
        const int64_t clipSize = QFileInfo(QString::fromStdString(clip)).size();
        const int64_t loops = clipSize > 0 ? wanted / clipSize : 0;
        const std::string loop = "ffmpeg -v error -y -stream_loop " + std::to_string(loops) + " -i '" + clip +
                                 "' -c copy '" + path + "'";
        if (std::system(loop.c_str()) != 0)
            std::abort();
        ::unlink(clip.c_str());
        size = QFileInfo(QString::fromStdString(path)).size();
        const std::string warm = "cat '" + path + "' > /dev/null";
        if (std::system(warm.c_str()) != 0)
            std::abort();
    }
    ~BenchMovie() { ::unlink(path.c_str()); }
};

BenchMovie& movie()
{
    static BenchMovie m;
    return m;
}

void BM_H264ReadStreamServe(benchmark::State& state)
{
    BenchMovie& m = movie();
    std::vector<uint8_t> buffer(1 << 20);
    int64_t served = 0;
    for (auto _ : state) {
        VimoH264FileReadStream stream;
        if (stream.openFile(QString::fromStdString(m.path), 0) != 0)
            state.SkipWithError("cannot open the movie");
        for (int64_t n; (n = stream.read(buffer.data(), int64_t(buffer.size()))) > 0;)
            served += n;
        if (stream.streamError() != 0)
            state.SkipWithError("the stream was refused");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * m.size);
    state.counters["served_bytes"] = double(served) / double(state.iterations());
}

void BM_FfmpegAnnexBCopy(benchmark::State& state)
{
    BenchMovie& m = movie();
    const std::string command = "ffmpeg -v error -y -i '" + m.path +
                                "' -map 0:v -c copy -bsf:v h264_mp4toannexb -f h264 /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("ffmpeg failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * m.size);
}

} // namespace

BENCHMARK(BM_H264ReadStreamServe)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_FfmpegAnnexBCopy)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
