// mpl-play-audio file.wav: plays a 16-bit PCM WAV file through the audio render filter, which clocks
// the graph: through the default output when the machine has one, otherwise through the null device.
// Prints the device used and how far the graph clock and the system clock moved while it played.
#include "DVDUtils/MPLFilters/AudrelRenderFilter.h"
#include "DVDUtils/MPLFilters/MPLPushSourceFilter.h"
#include "DVDUtils/MediaPipeline/MPLGraph.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Wave {
    uint16_t channels = 0, bits = 0;
    uint32_t rate = 0;
    std::vector<uint8_t> data;
};

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

bool readWave(const char* path, Wave& wave, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) || std::memcmp(file.data() + 8, "WAVE", 4)) {
        error = "not a RIFF WAVE file";
        return false;
    }
    bool haveFormat = false;
    for (size_t at = 12; at + 8 <= file.size();) {
        const uint32_t size = le32(&file[at + 4]);
        const size_t body = at + 8;
        if (size > file.size() - body) {
            error = "chunk runs past the end of the file";
            return false;
        }
        if (!std::memcmp(&file[at], "fmt ", 4) && size >= 16) {
            if (le16(&file[body]) != 1) {
                error = "only integer PCM plays";
                return false;
            }
            wave.channels = le16(&file[body + 2]);
            wave.rate = le32(&file[body + 4]);
            wave.bits = le16(&file[body + 14]);
            haveFormat = true;
        } else if (!std::memcmp(&file[at], "data", 4)) {
            wave.data.assign(file.begin() + long(body), file.begin() + long(body + size));
        }
        at = body + size + (size & 1);
    }
    if (!haveFormat || wave.bits != 16 || wave.channels == 0 || wave.rate == 0) {
        error = "needs a 16-bit PCM format chunk";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s file.wav   (16-bit PCM)\n", argv[0]);
        return 2;
    }
    Wave wave;
    std::string error;
    if (!readWave(argv[1], wave, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const uint32_t frameBytes = wave.channels * 2u;
    const uint32_t chunk = wave.rate / 100 * frameBytes; // 10 ms a sample
    MPLParams format;
    format.setString("formatName", "PCM");
    format.setString("byteOrder", "littleEndian");
    format.setUInt32("sampleRate", wave.rate);
    format.setUInt32("numChannels", wave.channels);
    format.setUInt32("bitsPerSample", 16);
    format.setUInt32("bitRate", wave.rate * frameBytes * 8);
    format.setUInt32("bytesPerFrame", chunk);

    MPLPushSourceFilter source(format, chunk, 8);
    AudrelRenderFilter render;
    MPLGraph graph;
    graph.addFilter(&source, "source");
    graph.addFilter(&render, "render");
    if (graph.connectFilters({ "source", "render" }) != 0 || graph.setReferenceClock(&render) != 0
        || graph.changePlayState(MPLiGraph::Running) != 0) {
        std::fprintf(stderr, "the graph does not run\n");
        return 1;
    }
    const bool toDefault = dynamic_cast<DefaultAudioOutputDevice*>(render.inputPin()->device()) != nullptr;
    std::printf("device: %s\n", toDefault ? "default output" : "null device (no default output)");
    MPLTimeValue start, now, systemNow;
    graph.getStartTime(start);

    const uint64_t ticksPerChunk = 27000000ull * (chunk / frameBytes) / wave.rate;
    uint64_t cts = 0;
    for (size_t at = 0; at < wave.data.size(); at += chunk, cts += ticksPerChunk) {
        const uint32_t n = uint32_t(std::min<size_t>(chunk, wave.data.size() - at));
        if (source.pin()->send(wave.data.data() + at, n, cts, uint32_t(ticksPerChunk)) != 0) {
            std::fprintf(stderr, "the render filter refused a sample\n");
            break;
        }
    }
    render.inputPin()->receive(nullptr);
    // The end: the filter's position passes the last sample (bounded by twice the duration).
    const double seconds = double(wave.data.size()) / (wave.rate * frameBytes);
    for (int waited = 0; waited < int(seconds * 2000) + 2000; waited += 10) {
        uint64_t position = 0, stop = 0;
        render.getPositions(position, stop);
        if (position >= cts)
            break;
        MPLThread::sleep(10);
    }
    render.getTime(now);
    MPLTimerManager::getSystemTime(systemNow);
    graph.changePlayState(MPLiGraph::Stopped);
    // Both from the start time: the graph clock is the system clock plus the shifts made to follow
    // the device.
    std::printf("audio: %.3f s\ngraph clock: %.3f s\nsystem clock: %.3f s\n", seconds,
                double(now.value - start.value) / 1e6, double(systemNow.value - start.value) / 1e6);
    return 0;
}
