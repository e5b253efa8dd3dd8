#include "AudioOutputUnit.h"

#include <cstring>

namespace Platform {

std::unique_ptr<AudioOutputUnit> AudioOutputUnit::openDefault()
{
    std::vector<AudioDeviceDescription> devices;
    AudioDeviceID defaultOutput = 0;
    if (!AudioSystem::current().devices(devices, defaultOutput) || defaultOutput == 0)
        return nullptr;
    return std::unique_ptr<AudioOutputUnit>(new AudioOutputUnit);
}

AudioOutputUnit::~AudioOutputUnit()
{
    stop();
    m_stream.reset();
}

int AudioOutputUnit::setInputFormat(const AudioStreamBasicDescription& format)
{
    if (m_running || format.mFormatID != kAudioFormatLinearPCM || !(format.mFormatFlags & kAudioFormatFlagIsPacked)
        || (format.mFormatFlags & kAudioFormatFlagIsFloat) || format.mChannelsPerFrame == 0
        || format.mBytesPerFrame != format.mChannelsPerFrame * format.mBitsPerChannel / 8 || format.mSampleRate <= 0)
        return -1;
    m_stream.reset();
    m_stream = AudioSystem::current().openDefaultOutput(format, &AudioOutputUnit::render, this);
    if (!m_stream)
        return -1;
    m_format = format;
    return 0;
}

int AudioOutputUnit::setRenderCallback(AudioRenderProc proc, void* context)
{
    if (m_running)
        return -1;
    m_proc = proc;
    m_context = context;
    return 0;
}

int AudioOutputUnit::initialize()
{
    if (!m_stream)
        return -1;
    m_initialized = true;
    return 0;
}

int AudioOutputUnit::uninitialize()
{
    stop();
    m_initialized = false;
    return 0;
}

int AudioOutputUnit::start()
{
    if (!m_initialized || !m_stream)
        return -1;
    if (m_running)
        return 0;
    m_liveContext = m_context;
    m_liveProc = m_proc;
    if (m_stream->start() != 0)
        return -1;
    m_running = true;
    return 0;
}

int AudioOutputUnit::stop()
{
    if (!m_running)
        return 0;
    // Returns once the real-time thread has left the callback.
    m_stream->stop();
    m_running = false;
    m_liveProc = nullptr;
    return 0;
}

int AudioOutputUnit::reset()
{
    if (m_running)
        return -1;
    return 0;
}

int AudioOutputUnit::render(void* self, uint32_t frames, AudioBufferList* buffers)
{
    auto* unit = static_cast<AudioOutputUnit*>(self);
    AudioRenderProc proc = unit->m_liveProc.load();
    if (proc && proc(unit->m_liveContext.load(), frames, buffers) == 0)
        return 0;
    for (uint32_t i = 0; i < buffers->mNumberBuffers; ++i)
        std::memset(buffers->mBuffers[i].mData, 0, buffers->mBuffers[i].mDataByteSize);
    return 0;
}

} // namespace Platform
