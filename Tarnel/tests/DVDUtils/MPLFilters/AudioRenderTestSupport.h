// What the audio render tests share: a virtual audio system installed for one test, a source pin
// with a format of the test's choosing, and a fake system time that only the test moves.
#pragma once

#include "Audio/VirtualAudioSystem.h"
#include "DVDUtils/MPLFilters/AudrelRenderFilter.h"
#include "DVDUtils/MPLFilters/MPLPushSourceFilter.h"
#include "DVDUtils/MediaPipeline/MPLGraph.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

inline std::atomic<int64_t> fakeNow { 1000000 };
inline int fakeTime(MPLTimeValue& now)
{
    now = MPLTimeValue(fakeNow.load());
    return 0;
}
// A sleep on the fake clock moves it on (at least a microsecond, as time passes in a real sleep).
inline void fakeSleep(int64_t microseconds) { fakeNow += microseconds > 0 ? microseconds : 1; }

inline MPLParams audioFormat(const std::string& name, uint32_t rate, uint32_t channels, uint32_t bits,
                             uint32_t bitRate, uint32_t bytesPerFrame)
{
    MPLParams f;
    f.setString("formatName", name);
    f.setUInt32("sampleRate", rate);
    f.setUInt32("numChannels", channels);
    f.setUInt32("bitsPerSample", bits);
    f.setUInt32("bitRate", bitRate);
    f.setUInt32("bytesPerFrame", bytesPerFrame);
    return f;
}

inline Platform::AudioStreamBasicDescription streamFormat(uint32_t id, double rate, bool bigEndian = false)
{
    Platform::AudioStreamBasicDescription f;
    f.mSampleRate = rate;
    f.mFormatID = id;
    f.mFormatFlags = Platform::kAudioFormatFlagIsSignedInteger | Platform::kAudioFormatFlagIsPacked
                     | (bigEndian ? uint32_t(Platform::kAudioFormatFlagIsBigEndian) : 0u);
    f.mBytesPerPacket = f.mBytesPerFrame = 4;
    f.mFramesPerPacket = 1;
    f.mChannelsPerFrame = 2;
    f.mBitsPerChannel = 16;
    return f;
}

// Installs itself as the process's audio system for the life of the test.
class InstalledAudioSystem : public Platform::VirtualAudioSystem {
public:
    InstalledAudioSystem() { Platform::AudioSystem::setCurrent(this); }
    ~InstalledAudioSystem() override { Platform::AudioSystem::setCurrent(nullptr); }
    // A default PCM output and an S/PDIF output offering AC-3 at 48 kHz.
    void addStandardDevices(bool bigEndianDigital = false)
    {
        setDefaultOutput(addDevice("Built-in Output", "builtin", { streamFormat(Platform::kAudioFormatLinearPCM, 48000) }));
        digital = addDevice("Digital Out", "digital",
                            { streamFormat(Platform::kAudioFormatLinearPCM, 48000, bigEndianDigital),
                              streamFormat(Platform::kAudioFormat60958AC3, 48000, bigEndianDigital) });
    }
    Platform::AudioDeviceID digital = 0;
};

// Seeks nowhere, but keeps the time format it is given, so that the render filter behind it can
// report positions in every format.
class TestAudioSource : public MPLPushSourceFilter, public MPLiMediaSeeking {
public:
    TestAudioSource(const MPLParams& format, uint32_t bufferSize) : MPLPushSourceFilter(format, bufferSize) {}
    int send(const std::vector<uint8_t>& bytes, uint64_t cts, uint32_t duration = 0)
    {
        return pin()->send(bytes.data(), uint32_t(bytes.size()), cts, duration);
    }
    int setTimeFormat(EMPLTimeFormat format) override
    {
        m_timeFormat = format;
        return 0;
    }
    EMPLTimeFormat getTimeFormat() const override { return m_timeFormat; }
    uint64_t getDuration() const override { return 0; }
    int setPositions(int64_t, uint32_t, int64_t, uint32_t) override { return kMPLCannotSeek; }
    void getPositions(uint64_t&, uint64_t&) const override {}
    int setPlaybackRate(double) override { return kMPLCannotSeek; }
    double getPlaybackRate() const override { return 1.0; }

private:
    EMPLTimeFormat m_timeFormat = kMPLTimeFormat27MHz;
};
