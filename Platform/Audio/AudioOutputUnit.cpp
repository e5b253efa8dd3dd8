#include "AudioOutputUnit.h"

#include <algorithm>
#include <cstring>

namespace Platform {

namespace {

// Frames rendered per call of the client under a channel map (the rest of a buffer in further calls).
constexpr uint32_t kMappedChunkFrames = 4096;

bool listed(AudioDeviceID device, AudioDeviceDescription* found)
{
    std::vector<AudioDeviceDescription> devices;
    AudioDeviceID defaultOutput = 0;
    if (!AudioSystem::current().devices(devices, defaultOutput))
        return false;
    if (device == 0)
        device = defaultOutput;
    for (AudioDeviceDescription& d : devices)
        if (device != 0 && d.deviceID == device) {
            if (found)
                *found = std::move(d);
            return true;
        }
    return false;
}

} // namespace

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

int AudioOutputUnit::setCurrentDevice(AudioDeviceID device)
{
    if (m_running || !listed(device, nullptr))
        return -1;
    if (m_stream && !openStream(device, m_format, m_channelMap, deviceChannels(device))) {
        openStream(m_device, m_format, m_channelMap, deviceChannels(m_device)); // stay where it was
        return -1;
    }
    m_device = device;
    return 0;
}

uint32_t AudioOutputUnit::deviceChannels(AudioDeviceID device) const
{
    AudioDeviceDescription d;
    uint32_t channels = 0;
    if (listed(device, &d))
        for (const AudioStreamBasicDescription& f : d.outputFormats)
            channels = std::max(channels, f.mChannelsPerFrame);
    return channels;
}

int AudioOutputUnit::getDeviceFormat(AudioStreamBasicDescription& format) const
{
    AudioDeviceDescription d;
    if (!listed(m_device, &d) || d.outputFormats.empty())
        return -1;
    format = d.outputFormats.front();
    return 0;
}

bool AudioOutputUnit::openStream(AudioDeviceID device, const AudioStreamBasicDescription& input,
                                 const std::vector<int32_t>& map, uint32_t deviceChannels)
{
    AudioStreamBasicDescription format = input;
    if (!map.empty()) {
        format.mChannelsPerFrame = deviceChannels;
        format.mBytesPerFrame = format.mBytesPerPacket = deviceChannels * (input.mBitsPerChannel / 8);
    }
    m_stream.reset();
    m_stream = AudioSystem::current().openOutput(device, format, &AudioOutputUnit::render, this);
    if (!m_stream)
        return false;
    m_outputChannels = format.mChannelsPerFrame;
    m_scratch.assign(map.empty() ? 0 : size_t(kMappedChunkFrames) * input.mBytesPerFrame, 0);
    return true;
}

int AudioOutputUnit::setInputFormat(const AudioStreamBasicDescription& format)
{
    if (m_running || format.mFormatID != kAudioFormatLinearPCM || !(format.mFormatFlags & kAudioFormatFlagIsPacked)
        || (format.mFormatFlags & kAudioFormatFlagIsFloat) || format.mChannelsPerFrame == 0
        || format.mBitsPerChannel % 8 != 0
        || format.mBytesPerFrame != format.mChannelsPerFrame * format.mBitsPerChannel / 8 || format.mSampleRate <= 0)
        return -1;
    if (!openStream(m_device, format, {}, 0))
        return -1;
    m_channelMap.clear();
    m_format = format;
    return 0;
}

int AudioOutputUnit::setChannelMap(const int32_t* map, uint32_t count)
{
    if (m_running || !m_stream || !map || count != m_format.mChannelsPerFrame)
        return -1;
    const uint32_t channels = deviceChannels(m_device);
    std::vector<int32_t> wanted(map, map + count);
    for (const int32_t c : wanted)
        if (c >= int32_t(channels))
            return -1;
    if (!openStream(m_device, m_format, wanted, channels)) {
        // Keep playing unmapped as before.
        openStream(m_device, m_format, {}, 0);
        return -1;
    }
    m_channelMap = std::move(wanted);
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
    if (proc && !unit->m_channelMap.empty())
        return unit->renderMapped(proc, unit->m_liveContext.load(), frames, buffers);
    if (proc && proc(unit->m_liveContext.load(), frames, buffers) == 0)
        return 0;
    for (uint32_t i = 0; i < buffers->mNumberBuffers; ++i)
        std::memset(buffers->mBuffers[i].mData, 0, buffers->mBuffers[i].mDataByteSize);
    return 0;
}

// The client fills its own channels chunk by chunk in the scratch buffer; each sample goes to its
// mapped device channel and every other device channel stays silent. (The map and the scratch buffer
// change only while the unit is stopped.)
int AudioOutputUnit::renderMapped(AudioRenderProc proc, void* context, uint32_t frames, AudioBufferList* buffers)
{
    const uint32_t sampleBytes = m_format.mBitsPerChannel / 8;
    const uint32_t inFrame = m_format.mBytesPerFrame;
    const uint32_t outFrame = m_outputChannels * sampleBytes;
    auto* out = static_cast<uint8_t*>(buffers->mBuffers[0].mData);
    const uint32_t room = outFrame ? buffers->mBuffers[0].mDataByteSize / outFrame : 0;
    frames = std::min(frames, room);
    std::memset(out, 0, buffers->mBuffers[0].mDataByteSize);
    for (uint32_t done = 0; done < frames;) {
        const uint32_t n = std::min(kMappedChunkFrames, frames - done);
        AudioBufferList in;
        in.mNumberBuffers = 1;
        in.mBuffers[0] = { m_format.mChannelsPerFrame, n * inFrame, m_scratch.data() };
        if (proc(context, n, &in) != 0)
            std::memset(m_scratch.data(), 0, size_t(n) * inFrame);
        for (uint32_t c = 0; c < m_channelMap.size(); ++c) {
            const int32_t target = m_channelMap[c];
            if (target < 0)
                continue;
            const uint8_t* from = m_scratch.data() + c * sampleBytes;
            uint8_t* to = out + size_t(done) * outFrame + uint32_t(target) * sampleBytes;
            for (uint32_t i = 0; i < n; ++i, from += inFrame, to += outFrame)
                std::memcpy(to, from, sampleBytes);
        }
        done += n;
    }
    return 0;
}

} // namespace Platform
