// vexo-dv-write: writes seconds of the pipeline's test-source video with a stereo tone as a raw DV file,
// the way the professional video output fills outgoing DV frames: each picture is converted to '2vuy',
// coded by the frame compressor into the device's DV raster, and handed to the DV write hook, whose pull
// callback supplies the frame's audio, which is then packed into the frame's audio DIF blocks.
//   vexo-dv-write [--pal] [--seconds N] [--tone HZ] [--rate 48000|44100|32000] [--bits 16|12] [--verbose] out.dv
// The left channel carries round(16383 sin(2 pi f n / rate)), the right channel its negation. 12-bit
// audio has room for 32 kHz only.
#include "ToolArguments.h"

#include "CoreUtils/ImageUtils/PixelConversions.h"
#include "DVDUtils/MediaPipeline/MPLFilter.h"
#include "DVDUtils/MediaPipeline/MPLGraph.h"
#include "DVDUtils/MediaPipeline/MPLMediaSample.h"
#include "DVDUtils/MediaPipeline/VideoTestSourceFilter.h"
#include "VexProAVOut/VexoAudioUtility.h"
#include "VexProAVOut/VexoCodec.h"
#include "VexProAVOut/VexoDVFrame.h"
#include "VexProAVOut/VexoLog.h"
#include "VexProAVOut/VexoVideoBuffer.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Tone {
    double frequency = 1000;
    double rate = 48000;
    uint64_t nextSample = 0;
} gTone;

// The DV output's pull callback: the picture is already in the frame, so only the audio is supplied.
long pullAudio(void*, unsigned long, VexoAudioBufferList* audio, unsigned long sampleCount)
{
    uint8_t* out = static_cast<uint8_t*>(audio->buffers[0].data);
    const unsigned long room = audio->buffers[0].dataByteSize / 4;
    for (unsigned long i = 0; i < sampleCount && i < room; ++i) {
        const double phase = 2 * kPi * gTone.frequency * double(gTone.nextSample + i) / gTone.rate;
        const int16_t left = int16_t(std::lround(16383.0 * std::sin(phase)));
        const int16_t right = int16_t(-left);
        out[4 * i] = uint8_t(uint16_t(left) >> 8);
        out[4 * i + 1] = uint8_t(left);
        out[4 * i + 2] = uint8_t(uint16_t(right) >> 8);
        out[4 * i + 3] = uint8_t(right);
    }
    gTone.nextSample += sampleCount;
    return 0;
}

class DVWriterPin : public MPLInputPin {
public:
    DVWriterPin(MPLiFilter* owner, std::FILE* file, bool pal, uint32_t frames)
        : MPLInputPin(owner), m_file(file), m_framesWanted(frames)
    {
        const int height = pal ? 576 : 480;
        VexoImageDescription d = VexoVideoBuffer::imageDescriptionForPixelType(VexoVideoBuffer::kType2vuy, 720, height);
        // PAL DV carries the lower field first, like the NTSC raster.
        d.fiel = VexoFieldInfo { 2, 14 };
        VexoVideoBuffer::validateImageDescriptionExtensions(d);
        m_picture = VexoVideoBuffer::bufferForImageDescription(d);
        m_compressor = VexoCompressor::sequenceForVideoBuffer(*m_picture, { 0, 0, 720, height },
                                                              vexoFourCC(pal ? "dvcp" : "dvc "));
    }

    bool ready() const { return m_picture && m_compressor->hasSequence(); }

    int doReceive(MPLiMediaSample* sample) override
    {
        if (!sample)
            return endOfStream();
        if (m_written < m_framesWanted && !m_failed) {
            sample->lockData();
            ARGBtoYUV422(sample->getBaseAddress(), 720 * 4, m_picture->baseAddress(), m_picture->rowBytes(), 720, 0,
                         m_picture->height());
            sample->unlockData();
            m_compressor->compressFrameFromVideoBuffer(*m_picture);
            const int32_t size = m_picture->compressedSize();
            if (size <= 0 || VexoDVHandleWrite(m_picture->compressedBuffer(), size) != 0
                || std::fwrite(m_picture->compressedBuffer(), 1, size_t(size), m_file) != size_t(size))
                m_failed = true;
            else
                ++m_written;
        }
        getAllocator()->releaseMediaSample(sample);
        if (m_written == m_framesWanted || m_failed)
            finish();
        return 0;
    }
    int endOfStream() override
    {
        finish();
        return 0;
    }
    bool waitForEnd()
    {
        std::unique_lock lock(m_mutex);
        return m_done.wait_for(lock, std::chrono::minutes(5), [this] { return m_ended; });
    }
    uint32_t written() const { return m_written; }
    bool failed() const { return m_failed; }

private:
    void finish()
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
        m_done.notify_all();
    }

    std::FILE* m_file;
    uint32_t m_framesWanted;
    uint32_t m_written = 0;
    bool m_failed = false;
    VexoVideoBuffer::Ptr m_picture;
    VexoCompressor::Ptr m_compressor;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_ended = false;
};

class DVWriterFilter : public MPLFilter {
public:
    DVWriterFilter(std::FILE* file, bool pal, uint32_t frames) : pin(new DVWriterPin(this, file, pal, frames))
    {
        addInputPin(pin, "Input");
    }
    ~DVWriterFilter() override
    {
        removeInputPin("Input");
        delete pin;
    }
    DVWriterPin* pin;
};

int usage()
{
    std::fprintf(stderr, "usage: vexo-dv-write [--pal] [--seconds N] [--tone HZ] [--rate 48000|44100|32000] [--bits 16|12] [--verbose] out.dv\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    bool pal = false;
    unsigned seconds = 2;
    int bits = 16;
    const char* path = nullptr;
    vexoLogLevel = -1; // the buffers' notes on the descriptions they complete are not wanted here
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--pal")
            pal = true;
        else if (a == "--seconds" && i + 1 < argc)
            seconds = unsigned(std::strtoul(argv[++i], nullptr, 10));
        else if (a == "--tone" && i + 1 < argc)
            gTone.frequency = std::strtod(argv[++i], nullptr);
        else if (a == "--verbose")
            vexoLogLevel = 2;
        else if (a == "--rate" && i + 1 < argc)
            gTone.rate = std::strtod(argv[++i], nullptr);
        else if (a == "--bits" && i + 1 < argc)
            bits = std::atoi(argv[++i]);
        else if (!path && !a.empty() && a[0] != '-')
            path = argv[i];
        else
            return usage();
    }
    if (!path || seconds == 0 || seconds > 3600 || (bits != 16 && bits != 12))
        return usage();

    // The test source makes frames at the NTSC period; PAL takes as many as 25 frames a second need.
    const uint32_t frames = pal ? seconds * 25 : uint32_t(std::lround(seconds * 30000.0 / 1001.0));
    if (ToolArguments::outputIsNoRegularFile("vexo-dv-write", {QString::fromLocal8Bit(path)}))
        return 1;
    std::FILE* file = std::fopen(path, "wb");
    if (!file) {
        std::perror(path);
        return 1;
    }
    if (VexoDVSetAudioFormat(uint32_t(gTone.rate), bits, 2) != 0) {
        std::fclose(file);
        return usage();
    }
    const DVSampleRate dvRate = gTone.rate == 48000 ? kDVSampleRate48k : gTone.rate == 44100 ? kDVSampleRate44k : kDVSampleRate32k;
    const uint32_t maxSamples = VexoDVFrameMinder::GetMaxSampleFrames(dvRate, !pal);
    VexoDVSetPullCallback(pullAudio, maxSamples * 2 * 2);

    VideoTestSourceFilter source;
    MPLParams config;
    config.setString("formatName", "ARGB");
    config.setUInt32("width", 720);
    config.setUInt32("height", pal ? 576 : 480);
    config.setUInt32("durationInSeconds", seconds + 1);
    DVWriterFilter writer(file, pal, frames);
    int status = 0;
    if (source.configure(config) != 0 || !writer.pin->ready()) {
        std::fprintf(stderr, "vexo-dv-write: the test source or the DV compressor could not be set up\n");
        status = 1;
    } else {
        MPLGraph graph;
        graph.addFilter(&source, "src");
        graph.addFilter(&writer, "dv");
        if (graph.connectFilters({ "src", "dv" }) != 0 || graph.changePlayState(MPLiGraph::Running) != 0
            || !writer.pin->waitForEnd()) {
            std::fprintf(stderr, "vexo-dv-write: the graph did not run\n");
            status = 1;
        }
        graph.changePlayState(MPLiGraph::Stopped);
    }
    VexoDVSetPullCallback(nullptr, 0);
    if (std::fclose(file) != 0 || writer.pin->failed() || (status == 0 && writer.pin->written() != frames)) {
        std::fprintf(stderr, "vexo-dv-write: %s was not written completely\n", path);
        status = 1;
    }
    if (status == 0)
        std::printf("%u %s frames, %llu samples at %.0f Hz\n", writer.pin->written(), pal ? "PAL" : "NTSC",
                    static_cast<unsigned long long>(gTone.nextSample), gTone.rate);
    return status;
}
