// An output as a unit: the system's default output unless another PCM device is made current; set its
// input format (the system opens the output then, and refuses what it cannot play), optionally a
// channel map, install the render callback, initialise, start and stop. Between start and stop the
// system's real-time thread calls the render callback for each buffer.
#pragma once

#include "AudioSystem.h"

#include <atomic>
#include <vector>

namespace Platform {

class AudioOutputUnit {
public:
    // The unit of the system's default output; null when the system has no default output.
    static std::unique_ptr<AudioOutputUnit> openDefault();
    ~AudioOutputUnit();
    AudioOutputUnit(const AudioOutputUnit&) = delete;
    AudioOutputUnit& operator=(const AudioOutputUnit&) = delete;

    // Plays on `device` (0: the default output) from now on; -1 while running or when the system
    // lists no such output. An open output is opened again on the new device.
    int setCurrentDevice(AudioDeviceID device);
    AudioDeviceID currentDevice() const { return m_device; }
    // The output side: the current device's first stream format; -1 when it has none.
    int getDeviceFormat(AudioStreamBasicDescription& format) const;

    // 0, or -1 when the output refuses the format (only packed linear PCM goes). Clears a channel map.
    int setInputFormat(const AudioStreamBasicDescription& format);
    const AudioStreamBasicDescription& inputFormat() const { return m_format; }
    // Routes client channel i to device channel map[i] (negative: not played); one entry per input
    // channel. The output then opens with the device's channel count and silent unmapped channels.
    // -1 while running, without an input format, with the wrong count or a channel the device lacks.
    int setChannelMap(const int32_t* map, uint32_t count);
    const std::vector<int32_t>& channelMap() const { return m_channelMap; }
    // Taken by the next start; null removes it (the output then plays silence).
    int setRenderCallback(AudioRenderProc proc, void* context);
    // -1 without an input format.
    int initialize();
    int uninitialize();
    int start();
    int stop();
    // Returns the unit to its initial timing; -1 while it runs.
    int reset();
    bool isRunning() const { return m_running; }

private:
    AudioOutputUnit() = default;
    static int render(void* self, uint32_t frames, AudioBufferList* buffers);
    int renderMapped(AudioRenderProc proc, void* context, uint32_t frames, AudioBufferList* buffers);
    // Opens the output for the input format, widened to the device's channels under a channel map.
    bool openStream(AudioDeviceID device, const AudioStreamBasicDescription& input, const std::vector<int32_t>& map,
                    uint32_t deviceChannels);
    uint32_t deviceChannels(AudioDeviceID device) const;

    AudioDeviceID m_device = 0;
    AudioStreamBasicDescription m_format;
    std::vector<int32_t> m_channelMap;
    uint32_t m_outputChannels = 0;
    // The client's frames before mapping; sized once so the real-time thread allocates nothing.
    std::vector<uint8_t> m_scratch;
    std::unique_ptr<AudioOutputStream> m_stream;
    AudioRenderProc m_proc = nullptr;
    void* m_context = nullptr;
    // The callback pair the real-time thread reads; written only while the unit is stopped.
    std::atomic<AudioRenderProc> m_liveProc { nullptr };
    std::atomic<void*> m_liveContext { nullptr };
    bool m_initialized = false;
    bool m_running = false;
};

} // namespace Platform
