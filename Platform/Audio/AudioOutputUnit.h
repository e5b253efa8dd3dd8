// The default output as a unit: set its input format (the system opens the output then, and refuses
// what it cannot play), install the render callback, initialise, start and stop. Between start and
// stop the system's real-time thread calls the render callback for each buffer.
#pragma once

#include "AudioSystem.h"

#include <atomic>

namespace Platform {

class AudioOutputUnit {
public:
    // The unit of the system's default output; null when the system has no default output.
    static std::unique_ptr<AudioOutputUnit> openDefault();
    ~AudioOutputUnit();
    AudioOutputUnit(const AudioOutputUnit&) = delete;
    AudioOutputUnit& operator=(const AudioOutputUnit&) = delete;

    // 0, or -1 when the output refuses the format (only packed linear PCM goes).
    int setInputFormat(const AudioStreamBasicDescription& format);
    const AudioStreamBasicDescription& inputFormat() const { return m_format; }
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

    AudioStreamBasicDescription m_format;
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
