// Decodes a 720x480 MPEG-2 stream through the pipeline (file source -> decoder -> a counting render
// filter) and prints frames per second next to ffmpeg's own decode of the same file to the same
// '2vuy' pixels, single-threaded, measured in the same run.
//
//     m2v-decode-bench [frames]   (default 600)
#include "BenchSupport.h"
#include "DVDUtils/MediaPipeline/MPLFilter.h"
#include "DVDUtils/MediaPipeline/MPLFilterFactory.h"
#include "DVDUtils/MediaPipeline/MPLGraph.h"
#include "DVDUtils/MediaPipeline/MPLMediaSample.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

namespace {

class CountingPin : public MPLInputPin {
public:
    explicit CountingPin(MPLiFilter* owner) : MPLInputPin(owner) {}
    int doReceive(MPLiMediaSample* sample) override
    {
        if (!sample)
            return endOfStream();
        ++frames;
        getAllocator()->releaseMediaSample(sample);
        return 0;
    }
    int endOfStream() override
    {
        {
            std::lock_guard lock(mutex);
            ended = true;
        }
        done.notify_all();
        return 0;
    }
    std::mutex mutex;
    std::condition_variable done;
    bool ended = false;
    long frames = 0;
};

class CountingFilter : public MPLFilter {
public:
    CountingFilter() : pin(new CountingPin(this)) { addInputPin(pin, "Input"); }
    ~CountingFilter() override
    {
        removeInputPin("Input");
        delete pin;
    }
    CountingPin* pin;
};

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 600;
    char dirTemplate[] = "/tmp/m2v-decode-bench-XXXXXX";
    if (!mkdtemp(dirTemplate))
        return 1;
    const std::string dir = dirTemplate;
    const std::string stream = dir + "/in.m2v";
    const std::string make = "ffmpeg -v error -y -f lavfi -i testsrc2=size=720x480:rate=30000/1001 -frames:v "
                             + std::to_string(frames) + " -c:v mpeg2video -g 15 -bf 2 -b:v 8M -maxrate 9M -bufsize 1835k "
                             "-flags +ildct+ilme -f mpeg2video " + stream;
    if (std::system(make.c_str()) != 0) {
        std::fprintf(stderr, "ffmpeg could not make the stream\n");
        return 1;
    }

    MPLGraph graph;
    MPLiFilter* source = theFilterFactory().createFilter("M2VFileSourceFilter");
    MPLiFilter* decoder = theFilterFactory().createFilter("M2VDecoderFilter");
    CountingFilter sink;
    MPLParams config;
    config.setString("fileName", stream);
    if (!source || !decoder || source->configure(config) != 0 || decoder->configure(MPLParams()) != 0)
        return 1;
    graph.addFilter(source, "source");
    graph.addFilter(decoder, "decoder");
    graph.addFilter(&sink, "sink");
    if (graph.connectFilters({ "source", "decoder", "sink" }) != 0)
        return 1;
    const auto start = std::chrono::steady_clock::now();
    graph.changePlayState(MPLiGraph::Running);
    {
        std::unique_lock lock(sink.pin->mutex);
        sink.pin->done.wait(lock, [&] { return sink.pin->ended; });
    }
    const double ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    graph.changePlayState(MPLiGraph::Stopped);
    graph.disconnectFilters({ "source", "decoder", "sink" });
    graph.removeFilters({ "source", "decoder", "sink" });
    theFilterFactory().destroyFilter(source);
    theFilterFactory().destroyFilter(decoder);

    const std::string peer = captureCommand("ffmpeg -nostdin -benchmark -threads 1 -i " + stream
                                     + " -f rawvideo -pix_fmt uyvy422 -y /dev/null 2>&1");
    const size_t at = peer.find("rtime=");
    const double theirs = at == std::string::npos ? 0 : std::atof(peer.c_str() + at + 6);
    std::filesystem::remove_all(dir);

    const double ourFps = sink.pin->frames / ours;
    const double theirFps = theirs > 0 ? frames / theirs : 0;
    std::printf("frames %ld of %d, 720x480 '2vuy', one decoding thread\n", sink.pin->frames, frames);
    std::printf("pipeline  %8.1f fps\n", ourFps);
    std::printf("ffmpeg    %8.1f fps (-benchmark rtime %.3f s)\n", theirFps, theirs);
    if (theirFps > 0)
        std::printf("ratio     %8.2f (pipeline / ffmpeg)\n", ourFps / theirFps);
    return 0;
}
