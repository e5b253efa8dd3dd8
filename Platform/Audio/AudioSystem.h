// The audio services the media pipeline plays through: the list of output devices with their stream
// formats, a default output that pulls linear PCM from a callback, and digital outputs that a process
// takes for exclusive use and feeds from a device I/O callback. Callbacks run on the service's real-time
// thread: they must take no lock and allocate nothing.
//
// A process uses one audio system at a time: the machine's (PortAudio for the default output and the
// device list, ALSA for exclusive digital outputs) unless a caller installs another, such as the
// virtual system that tests and headless tools use.
#pragma once

#include "Media/MovieFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

// A stream format: 40 bytes, the format identifier at byte 8.
struct AudioStreamBasicDescription {
    double mSampleRate = 0;
    uint32_t mFormatID = 0;
    uint32_t mFormatFlags = 0;
    uint32_t mBytesPerPacket = 0;
    uint32_t mFramesPerPacket = 0;
    uint32_t mBytesPerFrame = 0;
    uint32_t mChannelsPerFrame = 0;
    uint32_t mBitsPerChannel = 0;
    uint32_t mReserved = 0;
};
static_assert(sizeof(AudioStreamBasicDescription) == 40);

constexpr uint32_t kAudioFormatLinearPCM = fourCC("lpcm");
constexpr uint32_t kAudioFormat60958AC3 = fourCC("cac3");
enum : uint32_t {
    kAudioFormatFlagIsFloat = 1,
    kAudioFormatFlagIsBigEndian = 2,
    kAudioFormatFlagIsSignedInteger = 4,
    kAudioFormatFlagIsPacked = 8,
    kAudioFormatFlagIsNonMixable = 64,
};

struct AudioBuffer {
    uint32_t mNumberChannels = 0;
    uint32_t mDataByteSize = 0;
    void* mData = nullptr;
};

struct AudioBufferList {
    uint32_t mNumberBuffers = 0;
    AudioBuffer mBuffers[1];
};

// Device properties (four-character codes).
enum : uint32_t {
    kAudioDevicePropertyDataSource = fourCC("ssrc"),
    kAudioDevicePropertySupportsMixing = fourCC("mix?"),
    kAudioDevicePropertyPhysicalFormat = fourCC("pft "),
    kAudioDevicePropertyBufferFrameSize = fourCC("fsiz"),
    kAudioDevicePropertyHogMode = fourCC("oink"), // pid of the process with exclusive access, -1 for none
};

using AudioDeviceID = uint32_t;

struct AudioDeviceDescription {
    AudioDeviceID deviceID = 0; // never 0
    std::string name;
    std::string uid;            // stable across runs
    bool canBeDefault = true;
    // The physical formats of its output stream.
    std::vector<AudioStreamBasicDescription> outputFormats;
};

// Pull callback of the default output: fill the first buffer with `frames` frames of the format set.
using AudioRenderProc = int (*)(void* context, uint32_t frames, AudioBufferList* buffers);
// I/O callback of a started digital device: fill the first buffer (one period) completely.
using AudioDeviceIOProc = int (*)(AudioDeviceID device, AudioBufferList* output, void* context);
// Called after a watched property changed (on a thread of the audio system; it only signals).
using AudioDevicePropertyListenerProc = int (*)(AudioDeviceID device, uint32_t property, void* context);

// An opened default output. It pulls from its callback between start and stop.
class AudioOutputStream {
public:
    virtual ~AudioOutputStream() = default;
    virtual int start() = 0;
    virtual int stop() = 0;
};

class AudioSystem {
public:
    virtual ~AudioSystem() = default;

    // The devices in the system's order and the default output (0 when there is none). False when
    // the list cannot be read.
    virtual bool devices(std::vector<AudioDeviceDescription>& devices, AudioDeviceID& defaultOutput) = 0;

    // A PCM output on `device` (0 for the default output) taking `format` (linear PCM, packed
    // integers). Null when there is no such output, it is a digital output, or it refuses the format.
    virtual std::unique_ptr<AudioOutputStream> openOutput(AudioDeviceID device,
                                                          const AudioStreamBasicDescription& format,
                                                          AudioRenderProc proc, void* context) = 0;
    std::unique_ptr<AudioOutputStream> openDefaultOutput(const AudioStreamBasicDescription& format,
                                                         AudioRenderProc proc, void* context)
    {
        return openOutput(0, format, proc, context);
    }

    // Device properties of a digital output (the output side, channel 0). 0 or -1; a value of the
    // wrong size is refused.
    virtual int getProperty(AudioDeviceID device, uint32_t property, void* data, uint32_t size) = 0;
    virtual int setProperty(AudioDeviceID device, uint32_t property, const void* data, uint32_t size) = 0;
    virtual int addPropertyListener(AudioDeviceID device, uint32_t property, AudioDevicePropertyListenerProc proc,
                                    void* context) = 0;
    virtual int removePropertyListener(AudioDeviceID device, uint32_t property, AudioDevicePropertyListenerProc proc,
                                       void* context) = 0;
    // One I/O callback per device; start needs exclusive access and a physical format.
    virtual int addIOProc(AudioDeviceID device, AudioDeviceIOProc proc, void* context) = 0;
    virtual int removeIOProc(AudioDeviceID device, AudioDeviceIOProc proc) = 0;
    virtual int startDevice(AudioDeviceID device, AudioDeviceIOProc proc) = 0;
    virtual int stopDevice(AudioDeviceID device, AudioDeviceIOProc proc) = 0;

    // The system in use: the one installed, else the machine's.
    static AudioSystem& current();
    // Installs a system (not owned; null gives the machine's back). For tests and headless tools.
    static void setCurrent(AudioSystem* system);
    // The machine's: PortAudio and ALSA.
    static AudioSystem& machine();
};

// Swaps the bytes of each `bytesPerSample` sample in place (2, 3 or 4; others untouched).
void swapSampleBytes(void* data, uint32_t bytes, uint32_t bytesPerSample);

} // namespace Platform
