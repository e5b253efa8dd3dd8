// Output on a video-output device: start-up decisions, the data-pull thread's pace, rate conversion with
// software 3:2 pulldown, drops, errors and stop, and a DV device's wait for the DV output, on a fake
// component whose clock runs in simulated time.
#include "VexProAVOut/VexoDVFrame.h"
#include "VexoFakeOutput.h"
#include "VexoTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <iostream>
#include <map>
#include <string>
#include <vector>

using namespace VexoFake;

namespace {

// The client: frames whose every luma byte is 20 + the pull number (mod 200), from a small pool that
// the device gives back.
class Client {
public:
    Client(int width, int height, int framebase, bool ntsc)
        : description_(VexoVideoBuffer::imageDescriptionForPixelType(VexoVideoBuffer::kType2vuy, width, height)),
          framebase_(framebase), ntsc_(ntsc)
    {
    }

    poDeviceSetupInfo setup()
    {
        poDeviceSetupInfo s;
        s.pullCallback = [this](VexoOutputData& slot) { pull(slot); };
        s.videoBufferDoneCallback = [this](const VexoVideoBuffer::Ptr& buffer) {
            std::lock_guard lock(mutex_);
            ++buffersDone;
            free_.push_back(buffer);
        };
        s.outputHaltingCallback = [this](int16_t result) {
            ++halts;
            haltResult = result;
            if (onHalt)
                onHalt();
        };
        s.imageDescriptionHandle = description_;
        s.framebase = framebase_;
        s.ntscrate = ntsc_;
        return s;
    }

    static uint8_t lumaOf(int pull) { return uint8_t(20 + pull % 200); }
    VexoImageDescription& description() { return description_; }
    // Odd rows one brighter than even rows, so that the field order of what is shown can be seen.
    bool markOddRows = false;

    std::function<void(int pull)> onPull;
    std::function<void(int pull, VexoOutputData& slot)> onSlot;
    std::function<void()> onHalt;
    bool provideFrames = true;
    std::atomic<int> pulls { 0 }, buffersDone { 0 }, halts { 0 };
    std::atomic<int16_t> haltResult { 0 };
    size_t buffersMade() const { return made_; }

private:
    void pull(VexoOutputData& slot)
    {
        const int n = pulls++;
        if (onPull)
            onPull(n);
        if (!provideFrames)
            return;
        VexoVideoBuffer::Ptr buffer;
        {
            std::lock_guard lock(mutex_);
            if (!free_.empty()) {
                buffer = free_.front();
                free_.pop_front();
            }
        }
        if (!buffer) {
            buffer = VexoVideoBuffer::bufferForImageDescription(description_);
            ++made_;
        }
        // One row of each parity, copied into every row (this code is built unoptimised: a loop over
        // every pixel costs more than the device's whole work).
        uint8_t* p = buffer->baseAddress();
        const size_t rowBytes = buffer->rowBytes(), used = size_t(buffer->width()) * 2;
        std::vector<uint8_t> rows[2];
        for (int parity = 0; parity < 2; ++parity) {
            rows[parity].assign(used, 128);
            for (size_t x = 1; x < used; x += 2)
                rows[parity][x] = uint8_t(lumaOf(n) + (markOddRows && parity));
        }
        for (int y = 0; y < buffer->height(); ++y)
            std::memcpy(p + size_t(y) * rowBytes, rows[y % 2].data(), used);
        slot.setVideoBuffer(buffer);
        slot.setSrcFrameNumber(n);
        if (onSlot)
            onSlot(n, slot);
    }

    VexoImageDescription description_;
    int framebase_;
    bool ntsc_;
    std::mutex mutex_;
    std::deque<VexoVideoBuffer::Ptr> free_;
    size_t made_ = 0;
};

// One fake output with one mode, made the active device of the shared list.
struct Output {
    explicit Output(VexoDisplayMode m, Options options = {}) : registered([&] {
        options.modes = { std::move(m) };
        return options;
    }())
    {
        device = VexoDevice::deviceValidatedForComponent(registered.component, 1);
        VexoDevices::sharedVexoDevices().setActiveDevice(device);
    }
    ~Output()
    {
        if (device && device->inUse())
            device->useDevice(nullptr);
    }
    Device& clock() { return registered.component->device; }
    // Runs output until the device clock stands at `frames` device frames and the thread waits.
    void runUntil(int64_t frames)
    {
        // Rounded up, so that the device's time in its own units reaches the frame exactly.
        const int64_t scale = device->deviceInputTimeScale();
        clock().setLimit((frames * device->deviceInputFrameDuration() * kSecond + scale - 1) / scale);
        ASSERT_TRUE(waitUntil([&] { return clock().atLimit(); }));
    }

    Registered registered;
    VexoDevice::Ptr device;
};

int64_t frameNumber(const Shown& s, const VexoDevice& d) { return s.value / d.deviceInputFrameDuration(); }

} // namespace

TEST(VexoDeviceOutput, EqualRatesPullAndOutputEveryFrame)
{
    Output out(mode(1, "NTSC", 720, 480, kRate2997));
    Client client(720, 480, 30, true);
    const poDeviceSetupInfo setup = client.setup();
    out.device->useDevice(&setup);
    ASSERT_TRUE(out.device->inUse());
    EXPECT_FALSE(out.device->doingRateConversion());
    EXPECT_EQ(out.device->deviceInputTimeScale(), 2997);
    EXPECT_EQ(out.device->deviceInputFrameDuration(), 100);
    // Ten frames of the ring lie between a pull and its display (3000 / 2997 × 100 = 100 per frame).
    EXPECT_EQ(out.device->pullToDisplayTimeDelay(3000), 1000);

    out.runUntil(301); // frames 1 … 300 have been shown
    const VexoDevice& d = *out.device;
    EXPECT_EQ(d.framesCompleted(), 300);
    EXPECT_EQ(d.framesDropped(), 0u);
    // The ring stays full: the 13 blank frames of the start, then one client frame per device frame,
    // sent when it is due within the ring less the three held back (or one frame later, when the
    // thread waits a frame of 1/30 s for a slot to come back).
    EXPECT_LE(d.framesSent(), 300 + 13 - VexoDevice::kReadyToPullDelay);
    EXPECT_GE(d.framesSent(), 300 + 13 - VexoDevice::kReadyToPullDelay - 1);
    EXPECT_EQ(client.pulls, d.framesSent() - 13);
    EXPECT_EQ(d.framesPulled(), d.framesSent());
    const std::vector<Shown> shown = out.clock().shownFrames();
    ASSERT_EQ(shown.size(), size_t(d.framesSent()));
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(frameNumber(shown[i], d), int64_t(i) + 1) << i;
        const uint8_t expected = i < 13 ? 16 : Client::lumaOf(int(i) - 13);
        EXPECT_EQ(shown[i].row0, expected) << i;
        EXPECT_EQ(shown[i].row1, expected) << i;
    }
    EXPECT_LE(client.buffersMade(), 16u); // buffers come back and are used again

    out.device->useDevice(nullptr);
    EXPECT_FALSE(out.device->inUse());
    EXPECT_EQ(client.halts, 1);
    EXPECT_EQ(client.haltResult, 0);
    EXPECT_EQ(client.buffersDone, client.pulls); // every frame given back
    EXPECT_EQ(out.registered.component->openInstances, 0);
    EXPECT_EQ(out.clock().pendingCount(), 0u);
}

TEST(VexoDeviceOutput, SoftwarePulldownFrom23976To2997)
{
    Output out(mode(1, "NTSC", 720, 480, kRate2997));
    Client client(720, 480, 24, true);
    VexoLogCapture log(1);
    const poDeviceSetupInfo setup = client.setup();
    out.device->useDevice(&setup);
    EXPECT_TRUE(out.device->doingRateConversion());
    EXPECT_TRUE(out.device->doingPulldown());
    EXPECT_TRUE(log.contains("VexoDevice startupOutput: Software will handle 3:2 pulldown from 23.98 to 29.97."));
    out.runUntil(301);
    out.device->useDevice(nullptr);

    const VexoDevice& d = *out.device;
    const std::vector<Shown> shown = out.clock().shownFrames();
    // Device frame n (from 0) is shown at n + 1 frame durations; group the client's frames by groups of five.
    std::map<int64_t, std::vector<const Shown*>> groups;
    for (const Shown& s : shown)
        if (s.row0 != 16 && s.row1 != 16 && s.value > 0)
            groups[(frameNumber(s, d) - 1) / 5].push_back(&s);
    int fullGroups = 0;
    for (const auto& [group, frames] : groups) {
        if (frames.size() != 5)
            continue;
        ++fullGroups;
        std::set<uint8_t> clientFrames;
        for (const Shown* s : frames) {
            const int64_t position = (frameNumber(*s, d) - 1) % 5;
            clientFrames.insert(s->row0);
            clientFrames.insert(s->row1);
            // Positions 2 and 3 mix two client frames; the others show one whole frame.
            EXPECT_EQ(s->row0 != s->row1, position == 2 || position == 3) << "group " << group << " position " << position;
        }
        EXPECT_EQ(clientFrames.size(), 4u) << "group " << group;
        if (clientFrames.size() != 4)
            for (const Shown* s : frames)
                std::cerr << frameNumber(*s, d) << ": " << int(s->row0) << "/" << int(s->row1) << "\n";
    }
    EXPECT_GE(fullGroups, 55);
    // Four pulls per five device frames over the run.
    EXPECT_NEAR(double(client.pulls) / (d.framesSent() - 13), 0.8, 0.02);
}

TEST(VexoDeviceOutput, StartUpDecisionsByRateHeightAndKind)
{
    struct Case {
        const char* what;
        Options options;
        VexoDisplayMode mode;
        int clientWidth, clientHeight, clientBase;
        bool clientNtsc;
        bool conversion, pulldown;
        int32_t deviceScale;
        const char* message;
    };
    Options proIO;
    proIO.description.subtype = VexoVideoOutputComponent::kSubtypeProIO;
    proIO.description.manufacturer = VexoVideoOutputComponent::kManufacturerOwn;
    const Case cases[] = {
        { "25 on 29.97", {}, mode(1, "NTSC", 720, 480, kRate2997), 720, 576, 25, false, true, false, 2997,
          "VexoDevice startupOutput: Software will handle rate conversion from 25 to 30 NTSC." },
        { "23.976 on a device that does pulldown", proIO, mode(1, "NTSC", 720, 486, kRate2997), 720, 486, 24, true, false,
          false, 2997, "VexoDevice startupOutput: Device will handle 3:2 pulldown from 23.98 to 29.97." },
        { "486 lines on 480", {}, mode(1, "NTSC", 720, 480, kRate2997), 720, 486, 24, true, true, true, 2997,
          "Software will handle 3:2 pulldown" },
        { "full-screen preview", fullScreen(true), fullScreen(true).modes[0], 720, 480, 25, false, false, false, 2500,
          "App base 25, scale 2500, frameDur 100." },
    };
    for (const Case& c : cases) {
        Output out(c.mode, c.options);
        ASSERT_TRUE(out.device) << c.what;
        Client client(c.clientWidth, c.clientHeight, c.clientBase, c.clientNtsc);
        VexoLogCapture log(1);
        const poDeviceSetupInfo setup = client.setup();
        out.device->useDevice(&setup);
        ASSERT_TRUE(out.device->inUse()) << c.what;
        EXPECT_EQ(out.device->doingRateConversion(), c.conversion) << c.what;
        EXPECT_EQ(out.device->doingPulldown(), c.pulldown) << c.what;
        EXPECT_EQ(out.device->deviceInputTimeScale(), c.deviceScale) << c.what;
        EXPECT_TRUE(log.contains(c.message)) << c.what;
        out.device->useDevice(nullptr);
    }
}

TEST(VexoDeviceOutput, FullScreenPreviewGetsGammaAndAnamorphicOutput)
{
    Output out(fullScreen(true).modes[0], fullScreen(true));
    Client client(720, 480, 30, true);
    client.description().pasp = VexoPixelAspect { 40, 33 };
    VexoLogCapture log(1);
    const poDeviceSetupInfo setup = client.setup();
    out.device->useDevice(&setup);
    EXPECT_TRUE(log.contains("VexoDevice useDevice: added image description gamma entry of 0x1cccc (1.8) for Kesvo."));
    const auto& calls = out.registered.component->routineCalls;
    EXPECT_NE(std::find(calls.begin(), calls.end(), std::make_pair(1280, 1)), calls.end());
    out.runUntil(30);
    out.device->useDevice(nullptr);
    EXPECT_GT(client.pulls, 0);
}

TEST(VexoDeviceOutput, LowerFieldFirst576LinePicturesMoveUpOneRow)
{
    for (const uint8_t detail : { uint8_t(14), uint8_t(9) }) {
        Output out(mode(1, "PAL", 720, 576, kRate25));
        Client client(720, 576, 25, false);
        client.description().fiel = VexoFieldInfo { 2, detail };
        client.markOddRows = true;
        const poDeviceSetupInfo setup = client.setup();
        out.device->useDevice(&setup);
        out.runUntil(20);
        out.device->useDevice(nullptr);
        const std::vector<Shown> shown = out.clock().shownFrames();
        ASSERT_GT(shown.size(), 14u);
        const Shown& first = shown[13]; // the client's first frame
        const uint8_t even = Client::lumaOf(0), odd = uint8_t(even + 1);
        // Lower field first: the device's first row is the picture's second.
        EXPECT_EQ(first.row0, detail == 14 ? odd : even) << int(detail);
        EXPECT_EQ(first.row1, detail == 14 ? even : odd) << int(detail);
    }
}

TEST(VexoDeviceOutput, LateFramesAreDroppedAndLogged)
{
    Output out(mode(1, "NTSC", 720, 480, kRate2997));
    Client client(720, 480, 30, true);
    const int64_t frame = 100 * kSecond / 2997;
    // At pull 50 the client takes as long as 15 device frames: the ring runs dry and the thread is
    // 15 - (13 - 3 - 1) whole frames behind when it comes back.
    int64_t stallEnd = 0;
    client.onPull = [&](int n) {
        if (n == 50) {
            out.clock().advance(out.clock().nanoseconds() + 15 * frame);
            stallEnd = out.clock().nanoseconds();
        }
    };
    VexoLogCapture log(1);
    const poDeviceSetupInfo setup = client.setup();
    out.device->useDevice(&setup);
    out.runUntil(301);
    const VexoDevice& d = *out.device;
    // The frame after pull 50's is k whole frames late when the client returns: k + 1 are dropped.
    const std::vector<Shown> shown = out.clock().shownFrames();
    const auto pulled50 = std::find_if(shown.begin(), shown.end(), [](const Shown& s) { return s.row0 == Client::lumaOf(50); });
    ASSERT_NE(pulled50, shown.end());
    const int64_t nowFrames = stallEnd * 2997 / kSecond / 100;
    const int64_t late = nowFrames - (frameNumber(*pulled50, d) + 1);
    ASSERT_GT(late, 0);
    EXPECT_EQ(d.framesDropped(), uint32_t(late + 1));
    EXPECT_TRUE(log.contains("VexoDevice dataPullThread: Dropped " + std::to_string(d.framesDropped()) + " frames ("));
    // Sent frames include the dropped ones; the client saw one pull fewer per dropped frame.
    EXPECT_EQ(client.pulls + 13 + int(d.framesDropped()), d.framesSent());
    EXPECT_EQ(d.framesPulled(), d.framesSent());
    // Frames are shown in order, with a gap where they were dropped.
    int64_t gaps = 0;
    for (size_t i = 2; i < shown.size(); ++i)
        gaps += frameNumber(shown[i], d) - frameNumber(shown[i - 1], d) - 1;
    EXPECT_EQ(gaps, int64_t(d.framesDropped()));
    out.device->useDevice(nullptr);
    EXPECT_EQ(client.buffersDone, client.pulls);
}

TEST(VexoDeviceOutput, MissingClientFramesRepeatThePreviousOne)
{
    Output out(mode(1, "NTSC", 720, 480, kRate2997));
    Client client(720, 480, 30, true);
    client.onPull = [&](int n) { client.provideFrames = n < 5; };
    const poDeviceSetupInfo setup = client.setup();
    out.device->useDevice(&setup);
    out.runUntil(60);
    out.device->useDevice(nullptr);
    const std::vector<Shown> shown = out.clock().shownFrames();
    ASSERT_GT(shown.size(), 40u);
    // Frames 14 … 18 are the client's first five; after them its fifth frame stays on screen.
    EXPECT_EQ(shown[13].row0, Client::lumaOf(0));
    for (size_t i = 17; i < shown.size(); ++i)
        EXPECT_EQ(shown[i].row0, Client::lumaOf(4)) << i;
    EXPECT_EQ(client.buffersDone, 5);
}

TEST(VexoDeviceOutput, ASlotWhoseAudioIsNotPlayedHoldsTheThread)
{
    Output out(mode(1, "NTSC", 720, 480, kRate2997));
    Client client(720, 480, 30, true);
    VexoAudioFormat stereo;
    stereo.sampleRate = 48000;
    stereo.formatID = VexoAudioFormat::kFormatLinearPCM;
    stereo.formatFlags = VexoAudioFormat::kFlagIsSignedInteger;
    stereo.bytesPerPacket = stereo.bytesPerFrame = 4;
    stereo.framesPerPacket = 1;
    stereo.channelsPerFrame = 2;
    stereo.bitsPerChannel = 16;
    VexoAudioBuffer::Ptr audio;
    // Pull 20's slot carries a frame of audio that nobody plays.
    client.onSlot = [&](int n, VexoOutputData& slot) {
        if (n != 20)
            return;
        audio = VexoAudioBuffer::audioBufferForFormat(stereo, 1602);
        slot.setAudioBuffer(audio);
    };
    VexoLogCapture log(1);
    const poDeviceSetupInfo setup = client.setup();
    out.device->useDevice(&setup);
    out.runUntil(80);
    ASSERT_TRUE(log.contains("VexoDevice dataPullThread: waiting for audio buffer"));
    const int held = out.device->framesSent();
    // The other twelve slots were pulled once more, then the ring came round to that slot and stopped.
    EXPECT_EQ(client.pulls, 21 + 12);
    // Once the audio has been played the thread goes on.
    ASSERT_EQ(audio->skipSamples(1602), 1602u);
    out.runUntil(120);
    EXPECT_GT(out.device->framesSent(), held);
    EXPECT_GT(client.pulls, 21 + 12);
    out.device->useDevice(nullptr);
}

TEST(VexoDeviceOutput, AFrameErrorStopsTheOutputWithThatResult)
{
    Output out(mode(1, "NTSC", 720, 480, kRate2997));
    out.clock().failFromFrame = 40;
    out.clock().failResult = -9404;
    Client client(720, 480, 30, true);
    VexoLogCapture log(0);
    const poDeviceSetupInfo setup = client.setup();
    out.device->useDevice(&setup);
    waitUntil([&] { return client.halts != 0; });
    ASSERT_EQ(client.halts, 1);
    EXPECT_EQ(client.haltResult, -9404);
    EXPECT_FALSE(out.device->inUse());
    EXPECT_TRUE(log.contains("VexoDevice dataPullThread: stopping output due to error -9404."));
    EXPECT_TRUE(log.contains("VexoDevice VideoOutWriteCompletion: error -9404."));
    // The component is free again and the device can start anew, even from the halting callback,
    // which runs on the data-pull thread that stopped it.
    EXPECT_EQ(out.registered.component->openInstances, 0);
    out.clock().failFromFrame = 0;
    out.device->useDevice(&setup);
    EXPECT_TRUE(out.device->inUse());
    out.clock().failFromFrame = 60;
    std::atomic<bool> restarted { false };
    std::atomic<bool> once { false };
    client.onHalt = [&] {
        if (once.exchange(true))
            return;
        out.clock().failFromFrame = 0;
        out.device->useDevice(&setup);
        restarted = out.device->inUse();
    };
    waitUntil([&] { return client.halts >= 2; });
    waitUntil([&] { return restarted.load(); });
    ASSERT_TRUE(restarted);
    out.device->useDevice(nullptr);
    EXPECT_EQ(client.halts, 3);
    EXPECT_EQ(out.registered.component->openInstances, 0);
}

TEST(VexoDeviceOutput, FailedStartsLeaveNothingBehind)
{
    Options refuse;
    refuse.refuseBegin = true;
    Output busy(mode(1, "NTSC", 720, 480, kRate2997), refuse);
    Client client(720, 480, 30, true);
    VexoLogCapture log(0);
    const poDeviceSetupInfo setup = client.setup();
    busy.device->useDevice(&setup);
    EXPECT_FALSE(busy.device->inUse());
    EXPECT_FALSE(busy.device->dataPullThreadIsActive());
    EXPECT_TRUE(log.contains("VexoDevice useDevice: Failed to get exclusive access to device!"));
    EXPECT_EQ(busy.registered.component->openInstances, 0);

    // A second start while running, or a stop while idle, is refused and changes nothing.
    Output out(mode(1, "NTSC", 720, 480, kRate2997));
    out.device->useDevice(nullptr);
    EXPECT_TRUE(log.contains("VexoDevice useDevice: Not inUse or wrong component!"));
    out.device->useDevice(&setup);
    out.device->useDevice(&setup);
    EXPECT_TRUE(log.contains("VexoDevice useDevice: Already inUse or another component already open!"));
    EXPECT_EQ(out.registered.component->begins, 1);
    out.device->useDevice(nullptr);
    EXPECT_EQ(client.halts, 1);
}

TEST(VexoDeviceOutput, StartStopAndRestartManyTimes)
{
    Output out(mode(1, "Small", 64, 48, kRate2997));
    Client client(64, 48, 24, true);
    const poDeviceSetupInfo setup = client.setup();
    for (int i = 0; i < 1000; ++i) {
        out.device->useDevice(&setup);
        ASSERT_TRUE(out.device->inUse()) << i;
        if (i % 100 == 0)
            out.runUntil(20 * (i / 100 + 1) + out.clock().nanoseconds() / (100 * kSecond / 2997));
        out.device->useDevice(nullptr);
        ASSERT_FALSE(out.device->dataPullThreadIsActive()) << i;
    }
    EXPECT_EQ(client.halts, 1000);
    EXPECT_EQ(client.buffersDone, client.pulls);
    EXPECT_EQ(out.registered.component->openInstances, 0);
}

namespace {

// A DV device's output on the fake DV output, with a writer present for as long as it lives.
struct DVOutput {
    explicit DVOutput(const DVSystem& system) : system(system), out(dvOutput(system).modes.front(), dvOutput(system)) {}
    // What a frame writer does with each frame it sends.
    void write(int frames)
    {
        std::vector<uint8_t> frame(system.frameSize, 0);
        for (int i = 0; i < frames; ++i)
            VexoDVHandleWrite(frame.data(), frame.size());
    }
    // Waits until the set-up stands in its wait for the DV output, held by the device clock.
    bool setUpWaits()
    {
        return waitUntil([&] { return out.clock().heldAtLimit() > 0; });
    }

    DVWriterPresent writer;
    DVSystem system;
    Output out;
};

std::string dvStartMessage(unsigned long from, unsigned long now, int checksLeft)
{
    return "VexoDevice startupOutput: DV started processing with " + std::to_string(from) + " frames and now has "
        + std::to_string(now) + ".  timeout " + std::to_string(checksLeft);
}

} // namespace

// Once primed, a DV-audio device lets the start return and waits until the DV output has taken more
// than ten frames; only then does its time base run, its first pass go and its frame pull register,
// with room for the most audio of one device frame in the device's format (16-bit stereo: 1,602
// samples at 29.97, 1,920 at 25).
TEST(VexoDeviceOutput, ADVSetUpWaitsForTheDVOutputBeforeItsFirstFrames)
{
    struct Case {
        DVSystem system;
        int framebase;
        bool ntsc;
        size_t audioBytes;
    };
    for (const Case c : { Case { { false, 480, 120000 }, 30, true, 1602 * 4 }, Case { { true, 576, 144000 }, 25, false, 1920 * 4 } }) {
        SCOPED_TRACE(c.system.pal ? "PAL" : "NTSC");
        DVOutput dv(c.system);
        ASSERT_TRUE(dv.out.device);
        ASSERT_TRUE(dv.out.device->isDVAudio());
        Client client(720, c.system.height, c.framebase, c.ntsc);
        dv.out.clock().setLimit(dv.out.clock().nanoseconds());
        VexoLogCapture log(1);
        const unsigned long before = VexoDVFramesProcessed();
        const poDeviceSetupInfo setup = client.setup();
        dv.out.device->useDevice(&setup);
        ASSERT_TRUE(dv.out.device->inUse());
        ASSERT_TRUE(dv.setUpWaits());
        EXPECT_EQ(0, dv.out.device->framesSent());
        EXPECT_EQ(0.0, dv.out.device->poTimeBase()->rate());
        EXPECT_EQ(0u, VexoDVOutput::AudioBufferSize());

        // Ten frames are not enough: asked again after them, the set-up goes on waiting.
        dv.write(10);
        const uint64_t checks = dv.out.clock().limitChecks();
        ASSERT_TRUE(waitUntil([&] { return dv.out.clock().limitChecks() > checks + 1 || dv.out.clock().heldAtLimit() == 0; }));
        EXPECT_EQ(1, dv.out.clock().heldAtLimit());
        EXPECT_EQ(0, dv.out.device->framesSent());

        dv.write(1);
        ASSERT_TRUE(waitUntil([] { return VexoDVOutput::AudioBufferSize() != 0; }));
        EXPECT_EQ(13, dv.out.device->framesSent());
        EXPECT_EQ(1.0, dv.out.device->poTimeBase()->rate());
        EXPECT_EQ(c.audioBytes, VexoDVOutput::AudioBufferSize());
        dv.out.device->useDevice(nullptr);
        EXPECT_EQ(0u, VexoDVOutput::AudioBufferSize());
        EXPECT_TRUE(log.contains(dvStartMessage(before, before + 11, 99)));
        EXPECT_FALSE(log.contains("waiting for the output to start")) << "the start returned while the set-up waited";
    }
}

// The set-up checks 100 times, 100 ms of the device clock apart: a DV output that never runs leaves it
// to go on after ten seconds of that clock. A stop while it waits ends the set-up at its next check,
// before any frame is sent or pulled.
TEST(VexoDeviceOutput, ADVSetUpGivesUpAfterTenSecondsAndEndsOnAStop)
{
    const DVSystem ntsc { false, 480, 120000 };
    {
        DVOutput dv(ntsc);
        ASSERT_TRUE(dv.out.device);
        Client client(720, 480, 30, true);
        VexoLogCapture log(1);
        const unsigned long before = VexoDVFramesProcessed();
        const poDeviceSetupInfo setup = client.setup();
        dv.out.device->useDevice(&setup);
        ASSERT_TRUE(waitUntil([] { return VexoDVOutput::AudioBufferSize() != 0; }));
        EXPECT_GE(dv.out.clock().nanoseconds(), 10 * kSecond);
        EXPECT_EQ(13, dv.out.device->framesSent());
        dv.out.device->useDevice(nullptr);
        EXPECT_TRUE(log.contains(dvStartMessage(before, before, -1)));
    }
    {
        DVOutput dv(ntsc);
        ASSERT_TRUE(dv.out.device);
        Client client(720, 480, 30, true);
        dv.out.clock().setLimit(dv.out.clock().nanoseconds());
        VexoLogCapture log(1);
        const unsigned long before = VexoDVFramesProcessed();
        const poDeviceSetupInfo setup = client.setup();
        dv.out.device->useDevice(&setup);
        ASSERT_TRUE(dv.setUpWaits());
        dv.out.device->useDevice(nullptr);
        EXPECT_FALSE(dv.out.device->inUse());
        EXPECT_EQ(1, client.halts);
        EXPECT_EQ(0, dv.out.device->framesSent());
        EXPECT_EQ(0, client.pulls);
        EXPECT_EQ(0u, VexoDVOutput::AudioBufferSize());
        EXPECT_TRUE(log.contains(dvStartMessage(before, before, 99)));
    }
}
