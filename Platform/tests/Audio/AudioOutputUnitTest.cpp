#include "Audio/AudioOutputUnit.h"
#include "Audio/VirtualAudioSystem.h"
#include "Pellador/Components.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Platform;

namespace {

AudioStreamBasicDescription pcm(uint32_t bits, uint32_t channels, uint32_t flags = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked)
{
    AudioStreamBasicDescription f;
    f.mSampleRate = 48000;
    f.mFormatID = kAudioFormatLinearPCM;
    f.mFormatFlags = flags;
    f.mBytesPerFrame = f.mBytesPerPacket = bits * channels / 8;
    f.mFramesPerPacket = 1;
    f.mChannelsPerFrame = channels;
    f.mBitsPerChannel = bits;
    return f;
}

struct Installed : VirtualAudioSystem {
    Installed() { AudioSystem::setCurrent(this); }
    ~Installed() override { AudioSystem::setCurrent(nullptr); }
};

int fill(void* context, uint32_t frames, AudioBufferList* buffers)
{
    auto* value = static_cast<uint8_t*>(context);
    std::memset(buffers->mBuffers[0].mData, *value, frames * 4);
    return 0;
}

} // namespace

TEST(AudioComponents, TheDefaultOutputUnitIsFoundOnlyWhenTheSystemHasADefaultOutput)
{
    Installed system;
    QAVVimoComponentDescription wanted;
    wanted.componentType = kQAVVimoAudioOutputComponentType;
    wanted.componentSubType = kQAVVimoDefaultOutputSubType;
    wanted.componentManufacturer = kQAVVimoPlatformManufacturer;
    EXPECT_EQ(QAVVimoFindNextComponent(nullptr, &wanted), nullptr);

    system.setDefaultOutput(system.addDevice("Out", "out", { pcm(16, 2) }));
    QAVVimoComponent component = QAVVimoFindNextComponent(nullptr, &wanted);
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(QAVVimoFindNextComponent(component, &wanted), nullptr);
    QAVVimoComponentDescription other = wanted;
    other.componentSubType = fourCC("ahal");
    EXPECT_EQ(QAVVimoFindNextComponent(nullptr, &other), nullptr);
    EXPECT_EQ(QAVVimoOpenAComponent(nullptr, nullptr), -50);

    QAVVimoComponentInstance instance = nullptr;
    ASSERT_EQ(QAVVimoOpenAComponent(component, &instance), 0);
    AudioOutputUnit* unit = QAVVimoGetAudioOutputUnit(instance);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->initialize(), -1); // no format yet
    ASSERT_EQ(unit->setInputFormat(pcm(16, 2)), 0);
    uint8_t value = 7;
    unit->setRenderCallback(&fill, &value);
    ASSERT_EQ(unit->initialize(), 0);
    ASSERT_EQ(unit->start(), 0);
    std::vector<uint8_t> out;
    ASSERT_TRUE(system.pullDefaultOutput(8, out));
    EXPECT_EQ(out, std::vector<uint8_t>(32, 7));
    unit->stop();
    EXPECT_FALSE(system.pullDefaultOutput(8, out));
    EXPECT_EQ(QAVVimoCloseComponent(instance), 0);
    EXPECT_FALSE(system.defaultOutputOpen());
}

TEST(AudioComponents, TheUnitRefusesFormatsItCannotPlay)
{
    Installed system;
    system.setDefaultOutput(system.addDevice("Out", "out", { pcm(16, 2) }));
    auto unit = AudioOutputUnit::openDefault();
    ASSERT_TRUE(unit);
    AudioStreamBasicDescription notPcm = pcm(16, 2);
    notPcm.mFormatID = kAudioFormat60958AC3;
    AudioStreamBasicDescription badFrame = pcm(16, 2);
    badFrame.mBytesPerFrame = 3;
    for (const auto& f : { notPcm, badFrame, pcm(16, 0), pcm(32, 2, kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked) })
        EXPECT_EQ(unit->setInputFormat(f), -1);
    system.setDefaultOutputRefuses(true);
    EXPECT_EQ(unit->setInputFormat(pcm(16, 2)), -1);
}

namespace {

// Each client frame: channel 0 counts up from 1, channel 1 counts down from -1.
int counting(void* context, uint32_t frames, AudioBufferList* buffers)
{
    auto* next = static_cast<int16_t*>(context);
    auto* p = static_cast<int16_t*>(buffers->mBuffers[0].mData);
    for (uint32_t i = 0; i < frames; ++i, ++*next) {
        p[2 * i] = *next;
        p[2 * i + 1] = int16_t(-*next);
    }
    return 0;
}

} // namespace

// A unit bound to a named four-channel device plays the client's two channels where the map sends
// them and silence on the others; a map the device cannot take leaves the unit playing unmapped.
TEST(AudioComponents, AUnitPlaysOnItsDeviceThroughAChannelMap)
{
    Installed system;
    system.setDefaultOutput(system.addDevice("Out", "out", { pcm(16, 2) }));
    const AudioDeviceID card = system.addDevice("Card", "card", { pcm(16, 2), pcm(16, 4) });
    auto unit = AudioOutputUnit::openDefault();
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->setCurrentDevice(99), -1);
    ASSERT_EQ(unit->setCurrentDevice(card), 0);
    AudioStreamBasicDescription deviceFormat;
    ASSERT_EQ(unit->getDeviceFormat(deviceFormat), 0);
    EXPECT_EQ(deviceFormat.mChannelsPerFrame, 2u); // the first stream

    ASSERT_EQ(unit->setInputFormat(pcm(16, 2)), 0);
    EXPECT_EQ(system.outputDevice(), card);
    const int32_t beyond[] = { 0, 4 };
    EXPECT_EQ(unit->setChannelMap(beyond, 2), -1);
    EXPECT_EQ(system.defaultOutputFormat().mChannelsPerFrame, 2u);
    const int32_t map[] = { 3, 1 };
    EXPECT_EQ(unit->setChannelMap(map, 1), -1); // one entry per input channel
    ASSERT_EQ(unit->setChannelMap(map, 2), 0);
    EXPECT_EQ(system.defaultOutputFormat().mChannelsPerFrame, 4u);

    int16_t next = 1;
    unit->setRenderCallback(&counting, &next);
    ASSERT_EQ(unit->initialize(), 0);
    ASSERT_EQ(unit->start(), 0);
    std::vector<uint8_t> bytes;
    // More frames than one client call renders, so the chunks must join up.
    ASSERT_TRUE(system.pullDefaultOutput(5000, bytes));
    ASSERT_EQ(bytes.size(), 5000u * 8);
    std::vector<int16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), bytes.size());
    size_t wrong = 0;
    for (size_t i = 0; i < 5000; ++i)
        wrong += out[4 * i] != 0 || out[4 * i + 1] != int16_t(-int16_t(i + 1)) || out[4 * i + 2] != 0
                 || out[4 * i + 3] != int16_t(i + 1);
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(unit->setChannelMap(map, 2), -1); // not while running
    unit->stop();

    // A new input format drops the map.
    ASSERT_EQ(unit->setInputFormat(pcm(16, 2)), 0);
    EXPECT_TRUE(unit->channelMap().empty());
    EXPECT_EQ(system.defaultOutputFormat().mChannelsPerFrame, 2u);
}

TEST(AudioSystem, SwapsSampleBytesByWidth)
{
    struct Case {
        uint32_t width;
        std::vector<uint8_t> expected;
    } cases[] = {
        { 2, { 2, 1, 4, 3, 6, 5 } }, { 3, { 3, 2, 1, 6, 5, 4 } }, { 4, { 4, 3, 2, 1, 5, 6 } }, { 1, { 1, 2, 3, 4, 5, 6 } },
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> data = { 1, 2, 3, 4, 5, 6 };
        swapSampleBytes(data.data(), 6, c.width);
        EXPECT_EQ(data, c.expected) << c.width;
    }
}

// The machine's own services: the list reads, and the default output appears in it (or there is none,
// as on a machine without a sound card).
TEST(AudioSystem, TheMachineListIsConsistent)
{
    std::vector<AudioDeviceDescription> devices;
    AudioDeviceID defaultOutput = 0;
    ASSERT_TRUE(AudioSystem::machine().devices(devices, defaultOutput));
    if (defaultOutput) {
        bool listed = false;
        for (const auto& d : devices)
            listed |= d.deviceID == defaultOutput;
        EXPECT_TRUE(listed);
    } else {
        EXPECT_EQ(AudioSystem::machine().openDefaultOutput(pcm(16, 2), &fill, nullptr), nullptr);
    }
    for (const auto& d : devices) {
        EXPECT_NE(d.deviceID, 0u);
        EXPECT_FALSE(d.uid.empty());
    }
}
