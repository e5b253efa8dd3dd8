// The professional video-output render filter in a graph: the video test source and a PCM tone feed it,
// it drives a fake DV output whose clock moves only as a transmitter takes frames (one DV frame per
// device frame, through the DV write hook). What the device sent is written as a .dv file and read back
// with ffmpeg. Also: configuration, formats, positions and the failure paths of the start.
#include "DVDUtils/MPLFilters/AudioFileSourceFilters.h"
#include "DVDUtils/MPLFilters/ProAVOutRenderFilter.h"
#include "DVDUtils/MediaPipeline/MPLFilterFactory.h"
#include "DVDUtils/MediaPipeline/MPLGraph.h"
#include "DVDUtils/MediaPipeline/VideoTestSourceFilter.h"
#include "M2V/M2VTestSupport.h"
#include "Audio/VirtualAudioSystem.h"
#include "VexProAVOut/VexoAudioUtility.h"
#include "VexProAVOut/VexoDVFrame.h"
#include "VexoFakeOutput.h"
#include "VexoTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

using namespace VexoFake;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The filter's own clock runs well past any start time, so that pulls after "run" carry frames at once.
int farClock(MPLTimeValue& now)
{
    MPLTimerManager::getSystemTime(now);
    now.value += 3600LL * 1000000;
    return 0;
}

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// A stereo tone as big-endian 16-bit words: left round(8000 sin), right its negation.
std::vector<int16_t> tone(double rate, double seconds)
{
    std::vector<int16_t> samples;
    const size_t n = size_t(rate * seconds);
    for (size_t i = 0; i < n; ++i) {
        const auto v = int16_t(std::lround(8000.0 * std::sin(2 * kPi * 1000.0 * double(i) / rate)));
        samples.push_back(v);
        samples.push_back(int16_t(-v));
    }
    return samples;
}

void writeBigEndian(const std::filesystem::path& path, const std::vector<int16_t>& samples)
{
    std::ofstream out(path, std::ios::binary);
    for (int16_t s : samples) {
        const char bytes[2] = { char(uint16_t(s) >> 8), char(uint16_t(s) & 0xFF) };
        out.write(bytes, 2);
    }
}

std::vector<int16_t> readLittleEndian(const std::filesystem::path& path)
{
    const std::vector<uint8_t> bytes = M2VTest::readFile(path);
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// Plays the part of the DV transmitter: takes one frame per device frame through the write hook, and
// lets the device clock reach each frame's time only when the frame before has been taken.
class Transmitter {
public:
    Transmitter(Device& clock, const VexoDevice::Ptr& device, const DVSystem& system)
        : clock_(clock), device_(device), system_(system)
    {
        clock_.setLimit(clock_.nanoseconds());
    }
    ~Transmitter() { finish(); }

    // Sends frames while fewer than `allowed` have gone; `pace` real time between frames.
    void start(int total)
    {
        total_ = total;
        thread_ = std::thread([this] { run(); });
    }
    void allow(int frames) { allowed_ = frames; }
    void finish()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    void waitUntilDone()
    {
        if (thread_.joinable())
            thread_.join();
    }
    std::vector<std::vector<uint8_t>> frames;

private:
    void run()
    {
        // The set-up waits for the DV output to run before it sends the first frames: the eleven frames
        // written meanwhile carry none of the output's and are not kept. Until the set-up has begun, the
        // device's counts are those of a previous run; it is in its wait once it has sent nothing and
        // is held by the clock.
        while (!stop_ && !(device_->inUse() && device_->framesSent() == 0 && clock_.heldAtLimit() > 0))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::vector<uint8_t> idle(system_.frameSize, 0);
        for (int i = 0; i < 11 && !stop_; ++i)
            VexoDVHandleWrite(idle.data(), idle.size());
        while (!stop_ && device_->framesSent() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The output's time base starts where the clock stands once the set-up is done.
        const int64_t base = clock_.nanoseconds();
        const int64_t scale = device_->deviceInputTimeScale(), duration = device_->deviceInputFrameDuration();
        std::vector<uint8_t> buffer(system_.frameSize, 0);
        if (system_.pal)
            buffer[451] = 0x20; // the picture system of the frames to come, as a transmit ring would hold
        for (int i = 0; i < total_ && !stop_; ++i) {
            while (i >= allowed_ && !stop_)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            clock_.setLimit(base + ((i + 1) * duration * kSecond + scale - 1) / scale);
            while (!clock_.atLimit() && !stop_)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            if (stop_)
                break;
            VexoDVHandleWrite(buffer.data(), buffer.size());
            frames.push_back(buffer);
            // Real time for the sources to keep the queues filled.
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
    }

    Device& clock_;
    VexoDevice::Ptr device_;
    DVSystem system_;
    std::thread thread_;
    int total_ = 0;
    std::atomic<int> allowed_ { 6 };
    std::atomic<bool> stop_ { false };
};

struct Pull {
    bool video = false;
    bool silent = false;
    int32_t pullCount = 0;
    uint32_t samples = 0;
    uint64_t position = 0;
};

// A test-source and tone graph on a fake DV output.
struct DVGraph {
    DVGraph(const DVSystem& system, int frameBase, bool ntsc, double audioRate, int seconds)
        : system(system), registered(dvOutput(system)), render(&farClock)
    {
        device = registered.device();
        if (!device)
            return;
        audio = tone(audioRate, seconds);
        tonePath = dir.path / "tone.pcm";
        writeBigEndian(tonePath, audio);

        MPLParams videoConfig;
        videoConfig.setString("formatName", "2vuy");
        videoConfig.setUInt32("width", 720);
        videoConfig.setUInt32("height", uint32_t(system.height));
        videoConfig.setUInt32("durationInSeconds", uint32_t(seconds));
        videoConfig.setUInt32("totalBuffers", 32);
        video.configure(videoConfig);
        MPLParams audioConfig;
        audioConfig.setString("fileName", tonePath.string());
        audioConfig.setUInt32("bitsPerSample", 16);
        audioConfig.setUInt32("numChannels", 2);
        audioConfig.setUInt32("sampleRate", uint32_t(audioRate));
        sound.configure(audioConfig);
        MPLParams renderConfig;
        renderConfig.setString("videoOutDeviceName", device->unlocalizedName().toStdString());
        renderConfig.setUInt32("frameBase", uint32_t(frameBase));
        renderConfig.setUInt32("ntscRate", ntsc ? 1 : 0);
        configured = render.configure(renderConfig);
        render.setPullObserver([this](const VexoOutputData& data) {
            Pull p;
            p.video = data.videoBuffer() != nullptr;
            p.pullCount = data.framePullCount();
            if (const VexoAudioBuffer::Ptr& a = data.audioBuffer()) {
                p.silent = a->bufferIsSilent();
                p.samples = a->samplesThisVideoFrame();
            }
            p.position = render.currentPosition();
            std::lock_guard lock(pullsLock);
            pulls.push_back(p);
        });
        graph.addFilter(&video, "video");
        graph.addFilter(&sound, "sound");
        graph.addFilter(&render, "render");
        connected = graph.connectDirect(video.getOutputPin("Output"), render.getInputPin("VideoInput")) == 0
            && graph.connectDirect(sound.getOutputPin("Output"), render.getInputPin("AudioInput")) == 0;
    }
    ~DVGraph() { graph.changePlayState(MPLiGraph::Stopped); }

    // Starts output and plays until `frames` DV frames have gone out.
    void play(int frames)
    {
        transmitter = std::make_unique<Transmitter>(registered.component->device, device, system);
        transmitter->start(frames);
        ASSERT_EQ(0, graph.changePlayState(MPLiGraph::Paused));
        ASSERT_TRUE(device->inUse());
        // The sources fill the queues while paused.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_EQ(0, graph.changePlayState(MPLiGraph::Running));
        transmitter->allow(frames);
        transmitter->waitUntilDone();
    }

    std::vector<Pull> takenPulls()
    {
        std::lock_guard lock(pullsLock);
        return pulls;
    }

    // The frames the device sent as one .dv file.
    std::filesystem::path writeDV()
    {
        const std::filesystem::path path = dir.path / "out.dv";
        std::ofstream out(path, std::ios::binary);
        for (const auto& f : transmitter->frames)
            out.write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
        return path;
    }

    DVSystem system;
    DVWriterPresent writer;
    M2VTest::TempDir dir;
    Registered registered;
    VexoDevice::Ptr device;
    std::vector<int16_t> audio;
    std::filesystem::path tonePath;
    VideoTestSourceFilter video;
    PCMFileSourceFilter sound;
    ProAVOutRenderFilter render;
    MPLGraph graph;
    int configured = -1;
    bool connected = false;
    std::unique_ptr<Transmitter> transmitter;
    std::mutex pullsLock;
    std::vector<Pull> pulls;
};

// The pulls that carried the client's frames: positions step one frame each, from the first one on.
std::vector<Pull> playing(const std::vector<Pull>& pulls)
{
    std::vector<Pull> out;
    for (const Pull& p : pulls)
        if (!p.silent || p.video)
            out.push_back(p);
    return out;
}

} // namespace

TEST(ProAVOutRenderFilter, NTSCGraphOnADVOutputSendsTheTestFramesAndTheTone)
{
    ASSERT_TRUE(M2VTest::haveFFmpeg());
    const DVSystem ntsc { false, 480, 120000 };
    DVGraph g(ntsc, 30, true, 48000, 2);
    ASSERT_TRUE(g.device);
    ASSERT_EQ(0, g.configured);
    ASSERT_TRUE(g.connected);
    g.play(110);
    const std::vector<Pull> pulls = g.takenPulls();
    const std::vector<Pull> active = playing(pulls);
    ASSERT_GE(active.size(), 70u);

    // One frame of position per pull; the sample counts of the 1000/1001 cycle, by pull number.
    const uint32_t cycle[5] = { 1602, 1601, 1602, 1601, 1602 };
    for (size_t i = 0; i < active.size(); ++i) {
        EXPECT_EQ(active[i].pullCount, active[0].pullCount + int32_t(i));
        EXPECT_EQ(cycle[active[i].pullCount % 5], active[i].samples) << i;
        if (i > 0 && active[i].position != active[i - 1].position) {
            EXPECT_EQ(active[i - 1].position + 900900, active[i].position) << i;
        }
    }
    EXPECT_EQ(900900u * 1, active[0].position);
    // The first 60 pulls show the source's 60 frames; after both inputs end the position stands still
    // and the filter reports one frame past it.
    for (size_t i = 0; i < 60; ++i)
        EXPECT_TRUE(active[i].video) << i;
    EXPECT_FALSE(active.back().video);
    uint64_t current = 0, stop = 0;
    g.render.getPositions(current, stop);
    EXPECT_EQ(g.render.currentPosition() + 900900, current);
    EXPECT_EQ(60u * 900900, g.render.currentPosition());
    EXPECT_EQ(0u, g.render.audioSamplesMissed());
    ASSERT_EQ(0, g.graph.changePlayState(MPLiGraph::Stopped));
    EXPECT_EQ(0u, g.render.framesInFlight());
    EXPECT_EQ(0u, g.render.bufferPoolSize());

    // ffmpeg reads what the device sent: DV frames of the test source and, after the silence of the
    // frames before the first pull, exactly the tone.
    const std::filesystem::path dv = g.writeDV();
    EXPECT_EQ("dvvideo,720,480\npcm_s16le,48000,2\n",
              M2VTest::runCapture("ffprobe -v error -show_entries stream=codec_name,width,height,sample_rate,channels -of csv=p=0 "
                                  + quoted(dv)));
    EXPECT_EQ("", M2VTest::runCapture("ffmpeg -nostdin -v error -i " + quoted(dv) + " -f null - 2>&1"));
    const std::filesystem::path pcm = g.dir.path / "received.raw";
    ASSERT_EQ(0, M2VTest::run("ffmpeg -nostdin -v error -y -i " + quoted(dv) + " -map 0:a -f s16le " + quoted(pcm)));
    const std::vector<int16_t> received = readLittleEndian(pcm);
    const size_t offset = size_t(VexoAudioUtility::soundSampleFromFrame(active[0].pullCount, 30, true, 48000)) * 2;
    ASSERT_GT(received.size(), offset + g.audio.size());
    for (size_t i = 0; i < offset; ++i)
        ASSERT_EQ(0, received[i]) << "silence before the first pull, sample " << i / 2;
    size_t wrong = 0;
    for (size_t i = 0; i < g.audio.size(); ++i)
        wrong += received[offset + i] != g.audio[i];
    EXPECT_EQ(0u, wrong);

    // The first frame is the device's black start-up frame (chroma 128); the source's '2vuy' frames are
    // its zero-filled pool, chroma far from neutral.
    const std::filesystem::path yuv = g.dir.path / "frames.uyvy";
    ASSERT_EQ(0, M2VTest::run("ffmpeg -nostdin -v error -y -i " + quoted(dv) + " -pix_fmt uyvy422 -f rawvideo " + quoted(yuv)));
    const std::vector<uint8_t> pictures = M2VTest::readFile(yuv);
    const size_t pictureSize = 720 * 2 * 480;
    ASSERT_EQ(g.transmitter->frames.size() * pictureSize, pictures.size());
    EXPECT_NEAR(16, pictures[240 * 1440 + 361], 4);
    EXPECT_NEAR(128, pictures[240 * 1440 + 360], 4);
    const size_t firstSourceFrame = 13 + (pulls.size() - active.size());
    EXPECT_LT(pictures[(firstSourceFrame + 5) * pictureSize + 240 * 1440 + 360], 60) << "a frame of the source";
}

TEST(ProAVOutRenderFilter, RateConversionAndPALRunWithTheirPulls)
{
    struct Case {
        const char* name;
        DVSystem system;
        int frameBase;
        bool ntsc;
        uint64_t duration;
        uint32_t samples; // per pull, or 0 for the 23.976 cycle
    };
    for (const Case c : { Case { "PAL 25", { true, 576, 144000 }, 25, false, 1080000, 1920 },
                          Case { "23.976 on 29.97", { false, 480, 120000 }, 24, true, 1126125, 2002 } }) {
        SCOPED_TRACE(c.name);
        DVGraph g(c.system, c.frameBase, c.ntsc, 48000, 1);
        ASSERT_TRUE(g.device);
        ASSERT_EQ(0, g.configured);
        g.play(60);
        const std::vector<Pull> active = playing(g.takenPulls());
        ASSERT_GE(active.size(), 20u);
        for (size_t i = 1; i < active.size() && active[i].video; ++i) {
            EXPECT_EQ(active[i - 1].position + c.duration, active[i].position) << i;
            EXPECT_EQ(c.samples, active[i].samples) << i;
        }
        if (c.frameBase == 24) {
            // Four client frames for every five device frames.
            EXPECT_TRUE(g.device->doingRateConversion() || g.device->doingPulldown());
            const int32_t pulls = g.device->framesPulled(), sent = g.device->framesSent();
            EXPECT_NEAR(double(sent) * 4 / 5, double(pulls), 2.0);
        }
        EXPECT_EQ(0u, g.render.audioSamplesMissed());
        ASSERT_EQ(0, g.graph.changePlayState(MPLiGraph::Stopped));
        const std::filesystem::path dv = g.writeDV();
        EXPECT_EQ("", M2VTest::runCapture("ffmpeg -nostdin -v error -i " + quoted(dv) + " -f null - 2>&1"));
    }
}

TEST(ProAVOutRenderFilter, ClientAudioAtAnotherRateIsResampledForDV)
{
    ASSERT_TRUE(M2VTest::haveFFmpeg());
    const DVSystem ntsc { false, 480, 120000 };
    DVGraph g(ntsc, 30, true, 44100, 2);
    ASSERT_TRUE(g.device);
    g.play(110);
    EXPECT_TRUE(g.device->hasDVAudioConverter());
    const std::vector<Pull> active = playing(g.takenPulls());
    ASSERT_FALSE(active.empty());
    for (const Pull& p : active)
        EXPECT_EQ(VexoAudioUtility::audioSamplesPerVideoFrame(p.pullCount, 30, true, 44100), p.samples);
    EXPECT_EQ(0u, g.render.audioSamplesMissed());
    ASSERT_EQ(0, g.graph.changePlayState(MPLiGraph::Stopped));

    // What the slots held at 44.1 kHz (silence up to the first pull, then the tone), resampled by
    // ffmpeg, is what the DV frames carry at 48 kHz.
    const size_t offset = size_t(VexoAudioUtility::soundSampleFromFrame(active[0].pullCount, 30, true, 44100)) * 2;
    std::vector<int16_t> held(offset, 0);
    held.insert(held.end(), g.audio.begin(), g.audio.end());
    const std::filesystem::path in = g.dir.path / "slots.raw", expectedPath = g.dir.path / "expected.raw";
    {
        std::ofstream out(in, std::ios::binary);
        out.write(reinterpret_cast<const char*>(held.data()), std::streamsize(held.size() * 2));
    }
    ASSERT_EQ(0, M2VTest::run("ffmpeg -nostdin -v error -y -f s16le -ar 44100 -ac 2 -i " + quoted(in)
                              + " -ar 48000 -f s16le " + quoted(expectedPath)));
    const std::vector<int16_t> expected = readLittleEndian(expectedPath);
    const std::filesystem::path dv = g.writeDV(), pcm = g.dir.path / "received.raw";
    ASSERT_EQ(0, M2VTest::run("ffmpeg -nostdin -v error -y -i " + quoted(dv) + " -map 0:a -f s16le " + quoted(pcm)));
    const std::vector<int16_t> received = readLittleEndian(pcm);
    // The whole tone has gone out, and no sample of it is off by more than the resamplers' rounding.
    const size_t span = (expected.size() / 2 - 64) * 2;
    ASSERT_GE(received.size(), span);
    int worst = 0;
    for (size_t i = 0; i < span; ++i)
        worst = std::max(worst, std::abs(int(received[i]) - int(expected[i])));
    EXPECT_LE(worst, 8);
}

TEST(ProAVOutRenderFilter, StopsAndRestartsMidStream)
{
    const DVSystem ntsc { false, 480, 120000 };
    DVGraph g(ntsc, 30, true, 48000, 4);
    ASSERT_TRUE(g.device);
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        g.play(35);
        ASSERT_EQ(0, g.graph.changePlayState(MPLiGraph::Stopped));
        EXPECT_FALSE(g.device->inUse());
        EXPECT_EQ(0u, g.render.framesInFlight());
        EXPECT_EQ(0u, g.render.bufferPoolSize());
        g.transmitter.reset();
    }
    size_t withVideo = 0;
    for (const Pull& p : g.takenPulls())
        withVideo += p.video;
    EXPECT_GE(withVideo, 3u * 15);
}

TEST(ProAVOutRenderFilter, WithoutInputsTheOutputRunsBlankAndSilent)
{
    const DVSystem ntsc { false, 480, 120000 };
    DVWriterPresent writer;
    Registered registered(dvOutput(ntsc));
    const VexoDevice::Ptr device = registered.device();
    ASSERT_TRUE(device);
    ProAVOutRenderFilter render(&farClock);
    MPLParams config;
    config.setString("videoOutDeviceName", device->unlocalizedName().toStdString());
    ASSERT_EQ(0, render.configure(config));
    std::atomic<int> pulls { 0 }, withSomething { 0 };
    render.setPullObserver([&](const VexoOutputData& data) {
        ++pulls;
        if (data.videoBuffer() || (data.audioBuffer() && !data.audioBuffer()->bufferIsSilent()))
            ++withSomething;
    });
    // A graph of one filter without inputs has no render chain: the filter's own states are driven.
    Transmitter transmitter(registered.component->device, device, ntsc);
    transmitter.start(30);
    transmitter.allow(30);
    ASSERT_EQ(0, render.changePlayState(MPLiGraph::Paused, MPLTimeValue(0)));
    ASSERT_TRUE(device->inUse());
    ASSERT_EQ(0, render.changePlayState(MPLiGraph::Running, MPLTimeValue(0)));
    transmitter.waitUntilDone();
    EXPECT_GT(pulls, 10);
    EXPECT_EQ(0, withSomething);
    EXPECT_EQ(2, render.imageDescription().depth / 8);
    EXPECT_EQ(480, render.imageDescription().height);
    EXPECT_EQ(1440 * 480, render.imageDescription().dataSize);
    uint64_t current = 1, stop = 0;
    render.getPositions(current, stop);
    EXPECT_EQ(900900u, current) << "both inputs count as ended: the position stays, one frame past it is reported";
    ASSERT_EQ(0, render.changePlayState(MPLiGraph::Stopped, MPLTimeValue(0)));
    EXPECT_FALSE(device->inUse());
}

TEST(ProAVOutRenderFilter, StartFailsWithoutTheDeviceOrTheFormatKeys)
{
    // An unknown device: the state change does not wait for a pull that never comes.
    ProAVOutRenderFilter render(&farClock);
    MPLParams config;
    config.setString("videoOutDeviceName", "** No Such Device");
    ASSERT_EQ(0, render.configure(config));
    MPLGraph graph;
    graph.addFilter(&render, "render");
    const auto begun = std::chrono::steady_clock::now();
    graph.changePlayState(MPLiGraph::Paused);
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(2));
    EXPECT_EQ(-1, render.configureAndStartProAVOutDevice());
    graph.changePlayState(MPLiGraph::Stopped);

    // A device that never pulls: the start gives up after its time-out and stops the device again.
    const DVSystem ntsc { false, 480, 120000 };
    DVWriterPresent writer;
    Registered registered(dvOutput(ntsc));
    const VexoDevice::Ptr device = registered.device();
    ASSERT_TRUE(device);
    registered.component->device.setLimit(registered.component->device.nanoseconds());
    ProAVOutRenderFilter stalled(&farClock);
    MPLParams named;
    named.setString("videoOutDeviceName", device->unlocalizedName().toStdString());
    ASSERT_EQ(0, stalled.configure(named));
    stalled.setStartTimeout(300);
    MPLGraph other;
    other.addFilter(&stalled, "render");
    other.changePlayState(MPLiGraph::Paused);
    EXPECT_FALSE(device->inUse());
    other.changePlayState(MPLiGraph::Stopped);
}

TEST(ProAVOutRenderFilter, ConfigurationFormatsAndPins)
{
    struct Config {
        int frameBase;
        int ntsc;
        uint64_t duration;
        int64_t latency;
    };
    for (const Config c : { Config { 30, 1, 900900, 333667 }, Config { 25, 0, 1080000, 400000 }, Config { 24, 1, 1126125, 417083 },
                            Config { 30, 0, 900000, 333333 }, Config { 0, 1, 0, 0 } }) {
        ProAVOutRenderFilter render;
        MPLParams config;
        config.setString("videoOutDeviceName", "** None");
        config.setUInt32("frameBase", uint32_t(c.frameBase));
        config.setUInt32("ntscRate", uint32_t(c.ntsc));
        ASSERT_EQ(0, render.configure(config));
        EXPECT_EQ(c.duration, render.frameDuration()) << c.frameBase << " " << c.ntsc;
        MPLTimeValue latency;
        render.getLatency(latency);
        EXPECT_EQ(c.latency, latency.value) << c.frameBase << " " << c.ntsc;
    }
    ProAVOutRenderFilter unnamed;
    EXPECT_EQ(-1, unnamed.configure(MPLParams {}));

    struct Format {
        const char* name;
        uint32_t code;
        int16_t depth;
    };
    for (const Format f : { Format { "2vuy", vexoFourCC("2vuy"), 16 }, Format { "ARGB", vexoFourCC("raw "), 32 },
                            Format { "RGB", vexoFourCC("raw "), 24 }, Format { "yuvs", vexoFourCC("yuvs"), 0 },
                            Format { "BGRA", vexoFourCC("BGRA"), 0 } }) {
        EXPECT_EQ(f.code, ProAVOutRenderFilter::formatNameToCodecType(f.name)) << f.name;
        EXPECT_EQ(f.depth, ProAVOutRenderFilter::bitsPerPixel(f.name)) << f.name;
    }
    EXPECT_EQ(0u, ProAVOutRenderFilter::formatNameToCodecType("YV"));

    // The pins by name; the audio pin takes PCM only.
    MPLiFilter* made = theFilterFactory().createFilter("ProAVOutRenderFilter");
    ASSERT_NE(nullptr, made);
    std::vector<std::string> names;
    made->getInputPinNames(names);
    EXPECT_EQ((std::vector<std::string> { "AudioInput", "VideoInput" }), names);
    MPLParams ac3;
    ac3.setString("formatName", "AC3");
    EXPECT_EQ(-1, made->getInputPin("AudioInput")->connect(nullptr, ac3));
    theFilterFactory().destroyFilter(made);
}

namespace {

struct AudioRun {
    std::vector<int16_t> played; // every sample the output took, interleaved as it plays
    uint32_t outputChannels = 0;
    Platform::AudioDeviceID outputDevice = 0;
    uint32_t framesDropped = 0;
    int64_t missedSamples = 0;
};

// NTSC 48 kHz (or `rate`) 16-bit stereo whose samples count up, the same in both channels.
poDeviceSetupInfo countingStereo(std::atomic<int>& next, const int32_t* map, double rate = 48000)
{
    poDeviceSetupInfo setup;
    setup.pullCallback = [&next](VexoOutputData& slot) {
        VexoAudioBuffer& audio = *slot.audioBuffer();
        auto* p = static_cast<int16_t*>(audio.bufferList().buffers[0].data);
        for (uint32_t i = 0; i < audio.samplesThisVideoFrame(); ++i)
            p[2 * i] = p[2 * i + 1] = int16_t(1 + next++ % 30000);
    };
    setup.framebase = 30;
    setup.ntscrate = true;
    VexoAudioFormat& f = setup.desiredAudioFormat;
    f.sampleRate = rate;
    f.formatID = VexoAudioFormat::kFormatLinearPCM;
    f.formatFlags = VexoAudioFormat::kFlagIsSignedInteger | 0x8; // host order, packed
    f.bytesPerPacket = f.bytesPerFrame = 4;
    f.framesPerPacket = 1;
    f.channelsPerFrame = 2;
    f.bitsPerChannel = 16;
    setup.channelMap = map;
    return setup;
}

// Plays 80 NTSC frames of a client whose stereo samples count up (the same in both channels) through
// a fake output whose audio is `options`' audio device, with `map` routing the two channels; each
// device frame ends with one pull of the system's open output. Without audio (a failed set-up) the
// device is only started and stopped.
AudioRun playCountingStereo(Platform::VirtualAudioSystem& system, Options options, const int32_t* map,
                            bool audioExpected = true, double rate = 48000)
{
    AudioRun run;
    if (options.modes.empty())
        options.modes = { mode(1, "NTSC", 720, 480, kRate2997) };
    Registered registered(options);
    const VexoDevice::Ptr device = VexoDevice::deviceValidatedForComponent(registered.component, 1);
    EXPECT_TRUE(device);
    if (!device)
        return run;
    VexoDevices::sharedVexoDevices().setActiveDevice(device);

    std::atomic<int> next { 0 };
    const poDeviceSetupInfo setup = countingStereo(next, map, rate);
    Device& clock = registered.component->device;
    clock.setLimit(0);
    device->useDevice(&setup);
    EXPECT_TRUE(device->inUse());
    EXPECT_EQ(device->hasAudioOutput(), audioExpected);
    EXPECT_EQ(system.defaultOutputStarted(), audioExpected);
    if (!audioExpected) {
        device->useDevice(nullptr);
        return run;
    }
    run.outputChannels = system.defaultOutputFormat().mChannelsPerFrame;
    run.outputDevice = system.outputDevice();

    // The audio output takes one frame's samples as each device frame ends.
    const int64_t scale = device->deviceInputTimeScale(), duration = device->deviceInputFrameDuration();
    const uint32_t cycle[5] = { 1602, 1601, 1602, 1601, 1602 };
    for (int i = 0; i < 80 && system.defaultOutputStarted(); ++i) {
        clock.setLimit(((i + 1) * duration * kSecond + scale - 1) / scale);
        waitUntil([&] { return clock.atLimit(); });
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(system.pullDefaultOutput(cycle[i % 5], bytes));
        const size_t at = run.played.size();
        run.played.resize(at + bytes.size() / 2);
        std::memcpy(run.played.data() + at, bytes.data(), bytes.size());
    }
    device->useDevice(nullptr);
    EXPECT_FALSE(system.defaultOutputStarted());
    run.framesDropped = device->framesDropped();
    run.missedSamples = device->missedAudioSamples();
    return run;
}

// The samples of one output channel, from the end of the start-up slots' silence.
std::vector<int16_t> channelAfterStartUp(const AudioRun& run, uint32_t channel)
{
    const size_t silentFrames = size_t(VexoAudioUtility::soundSampleFromFrame(13, 30, true, 48000));
    std::vector<int16_t> samples;
    for (size_t i = 0; i < run.played.size() / run.outputChannels; ++i) {
        const int16_t v = run.played[i * run.outputChannels + channel];
        if (i < silentFrames)
            EXPECT_EQ(0, v) << "start-up frame " << i << " channel " << channel;
        else
            samples.push_back(v);
    }
    return samples;
}

size_t countNotCounting(const std::vector<int16_t>& samples)
{
    size_t wrong = 0;
    for (size_t i = 0; i < samples.size(); ++i)
        wrong += samples[i] != int16_t(1 + i % 30000);
    return wrong;
}

struct InstalledAudio : Platform::VirtualAudioSystem {
    InstalledAudio() { Platform::AudioSystem::setCurrent(this); }
    ~InstalledAudio() override { Platform::AudioSystem::setCurrent(nullptr); }
};

Platform::AudioStreamBasicDescription pcmStream(uint32_t channels)
{
    Platform::AudioStreamBasicDescription f;
    f.mSampleRate = 48000;
    f.mFormatID = Platform::kAudioFormatLinearPCM;
    f.mFormatFlags = Platform::kAudioFormatFlagIsSignedInteger | Platform::kAudioFormatFlagIsPacked;
    f.mChannelsPerFrame = channels;
    f.mBitsPerChannel = 16;
    f.mBytesPerFrame = f.mBytesPerPacket = channels * 2;
    f.mFramesPerPacket = 1;
    return f;
}

} // namespace

// A device that is not DV and names no audio of its own plays the slots' audio through the audio
// system's default output: in slot order, the start-up slots' silence first, then every sample the
// client gave, none twice.
TEST(VexoDeviceAudio, TheDefaultOutputPlaysTheSlotsInOrder)
{
    InstalledAudio system;
    const auto speakers = system.addDevice("Speakers", "speakers", { pcmStream(2) });
    system.setDefaultOutput(speakers);

    const AudioRun run = playCountingStereo(system, Options(), nullptr);
    EXPECT_EQ(run.outputDevice, speakers);
    ASSERT_EQ(run.outputChannels, 2u);
    EXPECT_EQ(0u, run.framesDropped);
    EXPECT_EQ(0, run.missedSamples);
    const std::vector<int16_t> left = channelAfterStartUp(run, 0), right = channelAfterStartUp(run, 1);
    ASSERT_GT(left.size(), 1000u);
    EXPECT_EQ(0u, countNotCounting(left));
    EXPECT_EQ(left, right);
}

// An output that names its audio device plays on that device, not the default output, and the
// client's channel map puts its two channels on the device's channels 2 and 3 of 8.
TEST(VexoDeviceAudio, TheOutputsOwnAudioDevicePlaysThroughTheChannelMap)
{
    InstalledAudio system;
    system.setDefaultOutput(system.addDevice("Speakers", "speakers", { pcmStream(2) }));
    const auto card = system.addDevice("Card Audio", "card-audio", { pcmStream(2), pcmStream(8) });
    Options options;
    options.implemented = { VexoVideoOutputInstance::kSelectIndAudioOutputDeviceUID };
    options.audioUID = "card-audio";

    const int32_t map[2] = { 2, 3 };
    const AudioRun run = playCountingStereo(system, options, map);
    EXPECT_EQ(run.outputDevice, card);
    ASSERT_EQ(run.outputChannels, 8u);
    for (uint32_t c : { 0u, 1u, 4u, 5u, 6u, 7u }) {
        const std::vector<int16_t> silent = channelAfterStartUp(run, c);
        EXPECT_EQ(std::count(silent.begin(), silent.end(), 0), std::ptrdiff_t(silent.size())) << c;
    }
    const std::vector<int16_t> third = channelAfterStartUp(run, 2);
    ASSERT_GT(third.size(), 1000u);
    EXPECT_EQ(0u, countNotCounting(third));
    EXPECT_EQ(third, channelAfterStartUp(run, 3));

    // A channel the device lacks fails the audio set-up by name; the device then has no audio output.
    VexoLogCapture log(0);
    const int32_t beyond[2] = { 2, 8 };
    const AudioRun refused = playCountingStereo(system, options, beyond, false);
    EXPECT_TRUE(log.contains("VexoDevice setupAudio: failed to set output channel map! -1"));
    EXPECT_TRUE(refused.played.empty());

    // A client without a sample rate plays in the device's own format, channel for channel.
    const AudioRun native = playCountingStereo(system, options, map, true, 0);
    EXPECT_EQ(native.outputDevice, card);
    ASSERT_EQ(native.outputChannels, 2u);
    EXPECT_EQ(system.device(card).description.outputFormats.front().mSampleRate, 48000);
    EXPECT_EQ(0u, countNotCounting(channelAfterStartUp(native, 0)));
    EXPECT_EQ(channelAfterStartUp(native, 0), channelAfterStartUp(native, 1));
}

// A device that is not DV starts its audio output unit as its frames start, and says how that went.
TEST(VexoDeviceAudio, TheSetUpSaysWhetherTheAudioOutputUnitStarted)
{
    InstalledAudio system;
    system.setDefaultOutput(system.addDevice("Speakers", "speakers", { pcmStream(2) }));
    for (const bool fails : { false, true }) {
        SCOPED_TRACE(fails ? "refused" : "started");
        system.setDefaultOutputStartFails(fails);
        Options options;
        options.modes = { mode(1, "NTSC", 720, 480, kRate2997) };
        Registered registered(options);
        const VexoDevice::Ptr device = VexoDevice::deviceValidatedForComponent(registered.component, 1);
        ASSERT_TRUE(device);
        VexoDevices::sharedVexoDevices().setActiveDevice(device);
        registered.component->device.setLimit(0);
        VexoLogCapture log(2);
        std::atomic<int> next { 0 };
        const poDeviceSetupInfo setup = countingStereo(next, nullptr);
        device->useDevice(&setup);
        EXPECT_TRUE(device->hasAudioOutput());
        EXPECT_EQ(!fails, system.defaultOutputStarted());
        device->useDevice(nullptr);
        EXPECT_EQ(!fails, log.contains("VexoDevice startupOutput: successfully started audio output unit."));
        EXPECT_EQ(fails, log.contains("VexoDevice startupOutput: error -1 starting audio output unit."));
    }
}

// A DV50 device's pseudo audio device gets an output unit in the default output's format that is
// neither bound to a device nor started (its DV frames carry the audio), and a client's channel map
// does not apply to it.
TEST(VexoDeviceAudio, DV50AudioUnitIsUnboundUnmappedAndNotStarted)
{
    InstalledAudio system;
    system.addDevice("Card Audio", "card-audio", { pcmStream(8) });
    const auto speakers = system.addDevice("Speakers", "speakers", { pcmStream(2) });
    system.setDefaultOutput(speakers);
    DVWriterPresent writer;
    Options options = dvOutput({ false, 480, 120000 });
    const VexoCodecComponent dv50 { vexoFourCC("imdc"), vexoFourCC("dv5n"), vexoFourCC("tovn") };
    options.modes = { mode(1, "DV50 NTSC", 720, 480, kRate2997, { dv50 }) };
    Registered registered(options);
    const VexoDevice::Ptr device = VexoDevice::deviceValidatedForComponent(registered.component, 1);
    ASSERT_TRUE(device);
    ASSERT_EQ(device->audioDeviceID(), VexoDevice::kAudioDeviceDV50);
    VexoDevices::sharedVexoDevices().setActiveDevice(device);

    std::atomic<int> next { 0 };
    const int32_t map[2] = { 6, 7 };
    const poDeviceSetupInfo setup = countingStereo(next, map);
    device->useDevice(&setup);
    EXPECT_TRUE(device->hasAudioOutput());
    EXPECT_EQ(system.outputDevice(), speakers);
    EXPECT_EQ(system.defaultOutputFormat().mChannelsPerFrame, 2u);
    EXPECT_FALSE(system.defaultOutputStarted());
    device->useDevice(nullptr);
    EXPECT_FALSE(system.defaultOutputOpen());
}
