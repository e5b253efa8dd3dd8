#include "AudioRenderTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <thread>

namespace {

using Platform::kAudioFormat60958AC3;
using Platform::kAudioFormatLinearPCM;

// A source and the render filter in one graph; the render filter is the graph's clock when asked.
struct AudioChain {
    AudioChain(const MPLParams& format, const std::string& outputDevice = "", uint32_t bufferSize = 8192,
               bool clockMaster = false)
        : source(format, bufferSize), render(&fakeTime)
    {
        MPLParams config;
        if (!outputDevice.empty())
            config.setString("outputDevice", outputDevice);
        render.configure(config);
        render.inputPin()->setNullDevicePacing(&fakeTime, &fakeSleep);
        graph.addFilter(&source, "source");
        graph.addFilter(&render, "render");
        connected = graph.connectFilters({ "source", "render" });
        if (clockMaster)
            graph.setReferenceClock(&render);
    }
    ~AudioChain() { graph.changePlayState(MPLiGraph::Stopped); }
    AudrelRenderInputPin* pin() const { return render.inputPin(); }
    template <typename Device>
    bool plays() const
    {
        return dynamic_cast<Device*>(pin()->device()) != nullptr;
    }

    TestAudioSource source;
    AudrelRenderFilter render;
    MPLGraph graph;
    int connected;
};

MPLParams ac3Format() { return audioFormat("AC3", 48000, 2, 16, 448000, 1792); }
MPLParams pcmFormat() { return audioFormat("PCM", 48000, 2, 16, 1536000, 1920); }

std::vector<uint8_t> patternFrame(uint32_t length, uint8_t seed)
{
    std::vector<uint8_t> frame(length);
    for (uint32_t i = 0; i < length; ++i)
        frame[i] = uint8_t(seed + i * 7);
    return frame;
}

// An AC-3 syncframe's first bytes: sync word, CRC, code and size, then bsid and bsmod.
std::vector<uint8_t> ac3Frame(uint32_t length, uint8_t bsmod)
{
    std::vector<uint8_t> frame = patternFrame(length, 3);
    frame[0] = 0x0B;
    frame[1] = 0x77;
    frame[5] = uint8_t((8 << 3) | bsmod);
    return frame;
}

// A DTS core frame with its header fields set.
std::vector<uint8_t> dtsFrame(uint32_t length, uint32_t blocks, uint32_t frameSize)
{
    std::vector<uint8_t> frame = patternFrame(length, 9);
    frame[0] = 0x7F;
    frame[1] = 0xFE;
    frame[2] = 0x80;
    frame[3] = 0x01;
    frame[4] = uint8_t(0xFC | ((blocks >> 6) & 1));
    frame[5] = uint8_t(((blocks & 0x3F) << 2) | ((frameSize >> 12) & 3));
    frame[6] = uint8_t(frameSize >> 4);
    frame[7] = uint8_t((frameSize & 0xF) << 4);
    return frame;
}

std::vector<uint8_t> swapped(std::vector<uint8_t> bytes, size_t words)
{
    swapBurstWords(bytes.data(), uint32_t(words));
    return bytes;
}

} // namespace

TEST(AudrelRenderFilter, RefusesAFormatWithoutOneOfItsKeys)
{
    InstalledAudioSystem system;
    for (const char* key : { "formatName", "sampleRate", "numChannels", "bitsPerSample", "bitRate", "bytesPerFrame" }) {
        MPLParams format = pcmFormat();
        format.erase(key);
        AudioChain chain(format);
        EXPECT_NE(chain.connected, 0) << key;
        EXPECT_EQ(chain.pin()->connectedTo(), nullptr) << key;
    }
    AudioChain complete(pcmFormat());
    EXPECT_EQ(complete.connected, 0);
}

TEST(AudrelRenderFilter, ChoosesItsDeviceByFormatConfigurationAndWhatOpens)
{
    struct Case {
        const char* format;
        const char* outputDevice;
        bool defaultOutput;
        bool ac3At48k;
        char expected; // D default, S S/PDIF, N null
    } cases[] = {
        { "PCM", "", true, true, 'D' },   { "PCM", "SPDIF", true, true, 'D' }, { "PCM", "", false, true, 'N' },
        { "AC3", "", true, true, 'N' },   { "AC3", "SPDIF", true, true, 'S' }, { "DTS", "SPDIF", true, true, 'S' },
        { "MP2", "", true, true, 'N' },   { "MP2", "SPDIF", true, true, 'N' }, { "AC3", "SPDIF", true, false, 'N' },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.outputDevice + (c.defaultOutput ? " default" : "")
                     + (c.ac3At48k ? " 48k" : " 44.1k"));
        InstalledAudioSystem system;
        const auto pcm = system.addDevice("Built-in", "builtin", { streamFormat(kAudioFormatLinearPCM, 48000) });
        if (c.defaultOutput)
            system.setDefaultOutput(pcm);
        // A device whose only AC-3 format runs at 44.1 kHz is passed over.
        system.addDevice("Digital", "digital", { streamFormat(kAudioFormat60958AC3, c.ac3At48k ? 48000 : 44100) });
        AudioChain chain(audioFormat(c.format, 48000, 2, 16, 448000, 1792), c.outputDevice);
        ASSERT_EQ(chain.connected, 0);
        ASSERT_EQ(chain.graph.changePlayState(MPLiGraph::Paused), 0);
        switch (c.expected) {
        case 'D': EXPECT_TRUE(chain.plays<DefaultAudioOutputDevice>()); break;
        case 'S': EXPECT_TRUE(chain.plays<SPDIFAudioOutputDevice>()); break;
        default: EXPECT_TRUE(chain.plays<NullAudioOutputDevice>()); break;
        }
    }
}

TEST(AudrelRenderFilter, TheSecondRendererAskingForSpdifPlaysSilently)
{
    InstalledAudioSystem system;
    system.addStandardDevices();
    AudioChain first(ac3Format(), "SPDIF");
    AudioChain second(ac3Format(), "SPDIF");
    ASSERT_EQ(first.graph.changePlayState(MPLiGraph::Paused), 0);
    ASSERT_EQ(second.graph.changePlayState(MPLiGraph::Paused), 0);
    EXPECT_TRUE(first.plays<SPDIFAudioOutputDevice>());
    EXPECT_TRUE(second.plays<NullAudioOutputDevice>());
    // Once the first lets go, the output is free again.
    first.graph.changePlayState(MPLiGraph::Stopped);
    EXPECT_FALSE(SPDIFAudioOutputDevice::ownerSlotTaken());
    second.graph.changePlayState(MPLiGraph::Stopped);
    ASSERT_EQ(second.graph.changePlayState(MPLiGraph::Paused), 0);
    EXPECT_TRUE(second.plays<SPDIFAudioOutputDevice>());
}

TEST(AudrelRenderFilter, PacksAnAc3FrameIntoOneBurstPeriod)
{
    for (const bool bigEndian : { true, false }) {
        SCOPED_TRACE(bigEndian ? "big-endian device" : "little-endian device");
        InstalledAudioSystem system;
        system.addStandardDevices(bigEndian);
        AudioChain chain(ac3Format(), "SPDIF");
        ASSERT_EQ(chain.graph.changePlayState(MPLiGraph::Running), 0);
        ASSERT_TRUE(system.deviceStarted(system.digital));
        EXPECT_EQ(system.device(system.digital).bufferFrameSize, 1536u);
        EXPECT_EQ(system.device(system.digital).mixing, 0u);

        const std::vector<uint8_t> frame = ac3Frame(1792, 5);
        ASSERT_EQ(chain.source.send(frame, 0), 0);
        std::vector<uint8_t> out;
        ASSERT_TRUE(system.pullDevice(system.digital, out));
        ASSERT_EQ(out.size(), 6144u);

        std::vector<uint8_t> expected = { 0xF8, 0x72, 0x4E, 0x1F, 5, 1, 0x38, 0x00 }; // Pd 14,336 bits
        expected.insert(expected.end(), frame.begin(), frame.end());
        if (!bigEndian)
            expected = swapped(expected, expected.size() / 2);
        expected.resize(6144, 0); // 4,344 zero bytes
        EXPECT_EQ(out, expected);

        // Nothing queued: the next period is all zero.
        ASSERT_TRUE(system.pullDevice(system.digital, out));
        EXPECT_EQ(out, std::vector<uint8_t>(6144, 0));
    }
}

TEST(AudrelRenderFilter, PacksDtsFramesWithTheirTypeAndFfPadding)
{
    struct Case {
        uint32_t length, blocks, frameSize;
        uint8_t type;
    } cases[] = {
        { 2013, 15, 2012, 11 }, // 512 samples
        { 1024, 31, 1023, 12 }, // 1,024 samples
        { 1500, 63, 1499, 13 }, // 2,048 samples
    };
    for (const bool bigEndian : { true, false })
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.length) + (bigEndian ? " big-endian" : " little-endian"));
            InstalledAudioSystem system;
            system.addStandardDevices(bigEndian);
            AudioChain chain(audioFormat("DTS", 48000, 2, 16, 1536000, 2048), "SPDIF");
            ASSERT_EQ(chain.graph.changePlayState(MPLiGraph::Running), 0);
            const std::vector<uint8_t> frame = dtsFrame(c.length, c.blocks, c.frameSize);
            ASSERT_EQ(chain.source.send(frame, 0), 0);
            std::vector<uint8_t> out;
            ASSERT_TRUE(system.pullDevice(system.digital, out));
            ASSERT_EQ(out.size(), 6144u);

            const uint32_t pd = (c.frameSize + 1) * 8;
            std::vector<uint8_t> block = { 0xF8, 0x72, 0x4E, 0x1F, 0, c.type, uint8_t(pd >> 8), uint8_t(pd) };
            block.insert(block.end(), frame.begin(), frame.end());
            block.resize(2048, 0xFF);
            if (!bigEndian)
                block = swapped(block, (c.length + 9) / 2); // an odd frame's last byte travels with an FF
            EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 2048), block);
            // Underrun: the other blocks are FF.
            EXPECT_EQ(std::vector<uint8_t>(out.begin() + 2048, out.end()), std::vector<uint8_t>(4096, 0xFF));
        }
    // The edge the burst header states in numbers.
    std::vector<uint8_t> burst(2048);
    writeDTSBurst(dtsFrame(2013, 15, 2012).data(), 2013, burst.data());
    EXPECT_EQ(burst[5], 11);
    EXPECT_EQ(burst[6] << 8 | burst[7], 16104);
}

TEST(AudrelRenderFilter, PassThroughBurstsParseBackToTheAc3FramesWithFfmpeg)
{
    QTemporaryDir dir;
    const QString ac3 = dir.filePath("tone.ac3"), bursts = dir.filePath("bursts.spdif"), back = dir.filePath("back.ac3");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", { "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=1:sample_rate=48000", "-ac",
                             "2", "-c:a", "ac3", "-b:a", "448k", "-f", "ac3", ac3 });
    ASSERT_TRUE(ffmpeg.waitForFinished(60000));
    ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
    QFile in(ac3);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray stream = in.readAll();
    ASSERT_EQ(stream.size() % 1792, 0); // 448 kbit/s at 48 kHz: 1,792-byte frames

    InstalledAudioSystem system;
    system.addStandardDevices(false); // little-endian, as S/PDIF captures are stored
    AudioChain chain(ac3Format(), "SPDIF");
    ASSERT_EQ(chain.graph.changePlayState(MPLiGraph::Running), 0);
    QFile out(bursts);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    std::vector<uint8_t> period;
    for (qsizetype at = 0; at < stream.size(); at += 1792) {
        const auto* p = reinterpret_cast<const uint8_t*>(stream.constData() + at);
        ASSERT_EQ(chain.source.send(std::vector<uint8_t>(p, p + 1792), 0), 0);
        ASSERT_TRUE(system.pullDevice(system.digital, period));
        out.write(reinterpret_cast<const char*>(period.data()), qint64(period.size()));
    }
    out.close();

    ffmpeg.start("ffmpeg", { "-v", "error", "-f", "spdif", "-i", bursts, "-c", "copy", "-f", "ac3", back });
    ASSERT_TRUE(ffmpeg.waitForFinished(60000));
    ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
    QFile result(back);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_TRUE(result.readAll() == stream);
}

TEST(AudrelRenderFilter, SpdifStopAndFailedOpenGiveTheDeviceBack)
{
    // A clean stop.
    {
        InstalledAudioSystem system;
        system.addStandardDevices();
        const auto before = system.device(system.digital);
        AudioChain chain(ac3Format(), "SPDIF");
        ASSERT_EQ(chain.graph.changePlayState(MPLiGraph::Running), 0);
        EXPECT_EQ(system.device(system.digital).hogOwner, int32_t(::getpid()));
        EXPECT_EQ(system.device(system.digital).physicalFormat.mFormatID, kAudioFormat60958AC3);
        ASSERT_EQ(chain.graph.changePlayState(MPLiGraph::Paused), 0);
        const auto after = system.device(system.digital);
        EXPECT_EQ(after.hogOwner, -1);
        EXPECT_EQ(std::memcmp(&after.physicalFormat, &before.physicalFormat, 36), 0);
        EXPECT_EQ(after.bufferFrameSize, before.bufferFrameSize);
        EXPECT_EQ(after.mixing, before.mixing);
        EXPECT_EQ(system.listenerCount(system.digital), 0u);
        // Running again claims it again.
        ASSERT_EQ(chain.graph.changePlayState(MPLiGraph::Running), 0);
        EXPECT_TRUE(system.deviceStarted(system.digital));
        EXPECT_EQ(system.device(system.digital).hogOwner, int32_t(::getpid()));
    }
    // Opens that fail: a refused setting, another holder, a device that never confirms.
    for (int failure = 0; failure < 3; ++failure) {
        SCOPED_TRACE(failure);
        InstalledAudioSystem system;
        system.addStandardDevices();
        const auto before = system.device(system.digital);
        if (failure == 0)
            system.refuseProperty(system.digital, Platform::kAudioDevicePropertyBufferFrameSize);
        if (failure == 1)
            system.setHeldElsewhere(system.digital, 4242);
        if (failure == 2)
            system.setConfirmsChanges(false);
        AudioChain chain(ac3Format(), "SPDIF");
        ASSERT_EQ(chain.graph.changePlayState(MPLiGraph::Paused), 0);
        EXPECT_TRUE(chain.plays<NullAudioOutputDevice>());
        EXPECT_FALSE(SPDIFAudioOutputDevice::ownerSlotTaken());
        const auto after = system.device(system.digital);
        EXPECT_EQ(after.hogOwner, failure == 1 ? 4242 : -1);
        EXPECT_EQ(std::memcmp(&after.physicalFormat, &before.physicalFormat, 36), 0);
        EXPECT_EQ(after.mixing, before.mixing);
        EXPECT_EQ(system.listenerCount(system.digital), 0u);
    }
}

TEST(AudrelRenderFilter, DefaultOutputGetsTheStreamFormatAndPcmBytes)
{
    for (const char* order : { "littleEndian", "", "bigEndian" }) {
        SCOPED_TRACE(order);
        InstalledAudioSystem system;
        system.addStandardDevices();
        MPLParams format = pcmFormat();
        if (*order)
            format.setString("byteOrder", order);
        AudioChain chain(format);
        ASSERT_EQ(chain.graph.changePlayState(MPLiGraph::Running), 0);
        const auto f = system.defaultOutputFormat();
        EXPECT_EQ(f.mFormatFlags, std::string(order) == "littleEndian" ? 12u : 14u);
        EXPECT_EQ(f.mBytesPerFrame, 4u);
        EXPECT_EQ(f.mFormatID, kAudioFormatLinearPCM);
    }
    InstalledAudioSystem system;
    system.addStandardDevices();
    AudioChain chain(pcmFormat());
    ASSERT_EQ(chain.graph.changePlayState(MPLiGraph::Running), 0);
    const std::vector<uint8_t> a = patternFrame(1000, 1), b = patternFrame(600, 2);
    ASSERT_EQ(chain.source.send(a, 0), 0);
    ASSERT_EQ(chain.source.send(b, 0), 0);
    // 4 bytes a frame: 300 frames take all of a and 200 bytes of b; the rest of b, then silence.
    std::vector<uint8_t> out;
    ASSERT_TRUE(system.pullDefaultOutput(300, out));
    std::vector<uint8_t> expected(a);
    expected.insert(expected.end(), b.begin(), b.begin() + 200);
    EXPECT_EQ(out, expected);
    ASSERT_TRUE(system.pullDefaultOutput(150, out));
    expected.assign(b.begin() + 200, b.end());
    expected.resize(600, 0);
    EXPECT_EQ(out, expected);
}

TEST(AudrelRenderFilter, PauseStopsTheDeviceAndRunRestartsItWithoutReopening)
{
    InstalledAudioSystem system;
    system.addStandardDevices();
    AudioChain chain(pcmFormat());
    ASSERT_EQ(chain.graph.changePlayState(MPLiGraph::Running), 0);
    MPLAudioOutputDevice* device = chain.pin()->device();
    EXPECT_TRUE(system.defaultOutputStarted());
    ASSERT_EQ(chain.graph.changePlayState(MPLiGraph::Paused), 0);
    EXPECT_FALSE(system.defaultOutputStarted());
    EXPECT_TRUE(system.defaultOutputOpen());
    ASSERT_EQ(chain.graph.changePlayState(MPLiGraph::Running), 0);
    EXPECT_TRUE(system.defaultOutputStarted());
    EXPECT_EQ(chain.pin()->device(), device);
    chain.graph.changePlayState(MPLiGraph::Stopped);
    EXPECT_FALSE(system.defaultOutputOpen());
}

TEST(AudrelRenderFilter, EndOfStreamAdvancesThePositionByTheLastDuration)
{
    InstalledAudioSystem system;
    system.addStandardDevices();
    AudioChain chain(pcmFormat());
    ASSERT_EQ(chain.graph.changePlayState(MPLiGraph::Running), 0);
    ASSERT_EQ(chain.source.send(patternFrame(400, 1), 2700000, 270000), 0);
    ASSERT_EQ(chain.source.send(patternFrame(400, 2), 2970000, 270000), 0);
    ASSERT_EQ(chain.pin()->receive(nullptr), 0);
    std::vector<uint8_t> out;
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(system.pullDefaultOutput(100, out));
    struct Case {
        EMPLTimeFormat format;
        uint64_t expected;
    } cases[] = { { kMPLTimeFormat27MHz, 3240000 }, { kMPLTimeFormatMicroseconds, 120000 },
                  { kMPLTimeFormatMilliseconds, 120 } };
    for (const Case& c : cases) {
        ASSERT_EQ(chain.render.MPLSeekingPassThrough::setTimeFormat(c.format), 0);
        uint64_t current = 0, stop = 0;
        chain.render.getPositions(current, stop);
        EXPECT_EQ(current, c.expected) << c.format;
    }
    // After the end, silence.
    ASSERT_TRUE(system.pullDefaultOutput(100, out));
    EXPECT_EQ(out, std::vector<uint8_t>(400, 0));
}

TEST(AudrelRenderFilter, NullDeviceTakesOneChunkPerChunkDuration)
{
    InstalledAudioSystem system;
    AudioChain chain(ac3Format());
    ASSERT_EQ(chain.graph.changePlayState(MPLiGraph::Paused), 0);
    EXPECT_TRUE(chain.plays<NullAudioOutputDevice>());
    // A device of the pin's, driven by hand on the fake clock: each pull happens when its bytes are due.
    NullAudioOutputDevice device(chain.pin(), ac3Format(), &fakeTime, &fakeSleep);
    fakeNow = 5000000;
    device.resetPacing();
    std::vector<int64_t> pulls;
    for (int i = 0; i < 5; ++i) {
        const uint64_t before = device.consumedBytes();
        while (device.consumedBytes() == before)
            ASSERT_TRUE(device.consumeData());
        pulls.push_back(fakeNow.load() - 5000000);
    }
    // 448,000 bit/s is 56,000 bytes a second: 1,792 bytes every 32 ms.
    EXPECT_EQ(pulls, (std::vector<int64_t> { 1, 32000, 64000, 96000, 128000 }));
    EXPECT_EQ(device.chunkSize(), 1792u);
}

TEST(AudrelRenderFilter, AsClockMasterItHoldsOutputUntilTheStartTimeAndTheSyncOffset)
{
    InstalledAudioSystem system;
    system.addStandardDevices();
    fakeNow = 10000000;
    AudioChain chain(pcmFormat(), "", 8192, true);
    chain.render.setSyncOffset(MPLTimeValue(40000));
    ASSERT_EQ(chain.graph.changePlayState(MPLiGraph::Running), 0);
    MPLTimeValue start;
    ASSERT_EQ(chain.graph.getStartTime(start), 0);
    ASSERT_EQ(chain.source.send(patternFrame(400, 1), 0), 0);
    std::vector<uint8_t> out;
    fakeNow = start.value + 39999;
    ASSERT_TRUE(system.pullDefaultOutput(100, out));
    EXPECT_EQ(out, std::vector<uint8_t>(400, 0));
    fakeNow = start.value + 40000;
    ASSERT_TRUE(system.pullDefaultOutput(100, out));
    EXPECT_EQ(out, patternFrame(400, 1));
}

TEST(AudrelRenderFilter, ClockAdjustmentMovesHalfTheDriftBeyondFifteenMilliseconds)
{
    struct Case {
        int64_t playedMs;
        int64_t expectedDelta;
    } cases[] = { { 100, 0 }, { 115, 0 }, { 116, 8000 }, { 140, 20000 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.playedMs);
        InstalledAudioSystem system;
        system.addStandardDevices();
        fakeNow = 10000000;
        AudioChain chain(pcmFormat(), "", 8192, true);
        ASSERT_EQ(chain.graph.changePlayState(MPLiGraph::Running), 0);
        MPLTimeValue start, before, after;
        ASSERT_EQ(chain.graph.getStartTime(start), 0);
        fakeNow = start.value + 100000;
        chain.render.getTime(before);
        // 96 units of 16 bits at 1,536,000 bit/s are one millisecond of audio.
        chain.pin()->adjustReferenceClock(96 * uint64_t(c.playedMs));
        chain.render.getTime(after);
        EXPECT_EQ(after.value - before.value, c.expectedDelta);
    }
}

TEST(AudrelRenderFilter, AGraphClockedByTheFilterFollowsTheRateTheDeviceConsumes)
{
    InstalledAudioSystem system;
    system.addStandardDevices();
    fakeNow = 10000000;
    AudioChain chain(pcmFormat(), "", 8192, true);
    ASSERT_EQ(chain.graph.changePlayState(MPLiGraph::Running), 0);
    MPLTimeValue start;
    chain.graph.getStartTime(start);
    fakeNow = start.value;
    // The device plays 10 ms per pull while the system clock moves 9 ms: the clock must follow the
    // audio, not the system.
    std::vector<uint8_t> out;
    const std::vector<uint8_t> tenMs(1920, 1);
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(chain.source.send(tenMs, 0), 0);
        ASSERT_TRUE(system.pullDefaultOutput(480, out));
        fakeNow += 9000;
    }
    MPLTimeValue now;
    chain.render.getTime(now);
    const int64_t played = 199 * 10000; // the last sample is released on the next pull
    const int64_t systemOnly = 200 * 9000;
    EXPECT_NEAR(double(now.value - start.value), double(played), 20000.0);
    EXPECT_GT(now.value - start.value, systemOnly + 150000);
}

TEST(AudrelRenderFilter, AFlushWhileRunningHandsTheSamplesBackFromThePullingSide)
{
    InstalledAudioSystem system;
    system.addStandardDevices();
    AudioChain chain(pcmFormat());
    ASSERT_EQ(chain.graph.changePlayState(MPLiGraph::Running), 0);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(chain.source.send(patternFrame(4000, uint8_t(i)), 0), 0);
    std::vector<uint8_t> out;
    ASSERT_TRUE(system.pullDefaultOutput(10, out)); // the first sample is being played
    std::atomic<bool> pulling { true };
    std::thread device([&] {
        std::vector<uint8_t> buffer;
        while (pulling) {
            system.pullDefaultOutput(0 + 1, buffer);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    chain.pin()->beginFlush();
    pulling = false;
    device.join();
    chain.pin()->endFlush();
    // All four pool samples are free again: four more go out without blocking.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(chain.source.send(patternFrame(40, uint8_t(i)), 0), 0);
    ASSERT_TRUE(system.pullDefaultOutput(10, out));
    EXPECT_EQ(out, patternFrame(40, 0));
}

TEST(AudrelRenderFilter, AFlushWithADeviceThatDoesNotPullStillEmptiesTheQueues)
{
    InstalledAudioSystem system;
    system.addStandardDevices();
    AudioChain chain(pcmFormat());
    ASSERT_EQ(chain.graph.changePlayState(MPLiGraph::Running), 0);
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(chain.source.send(patternFrame(100, uint8_t(i)), 0), 0);
    chain.pin()->beginFlush();
    chain.pin()->endFlush();
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(chain.source.send(patternFrame(100, uint8_t(10 + i)), 0), 0);
    std::vector<uint8_t> out;
    ASSERT_TRUE(system.pullDefaultOutput(25, out));
    EXPECT_EQ(out, patternFrame(100, 10));
}
