#include "VirtualAudioSystem.h"

#include <algorithm>
#include <cstring>

#include <unistd.h>

namespace Platform {

// The one open PCM output of the system; its callback runs only on pulls.
struct VirtualAudioSystem::DefaultOutput : AudioOutputStream {
    VirtualAudioSystem* system;
    AudioDeviceID device = 0;
    AudioStreamBasicDescription format;
    AudioRenderProc proc;
    void* context;
    bool started = false;

    DefaultOutput(VirtualAudioSystem* s, const AudioStreamBasicDescription& f, AudioRenderProc p, void* c)
        : system(s), format(f), proc(p), context(c)
    {
    }
    // The stream may outlive its system (a test's system goes first): it then does nothing.
    ~DefaultOutput() override
    {
        if (!system)
            return;
        std::lock_guard lock(system->m_lock);
        if (system->m_output == this)
            system->m_output = nullptr;
    }
    int start() override
    {
        if (!system)
            return -1;
        std::lock_guard lock(system->m_lock);
        if (system->m_startFails)
            return -1;
        started = true;
        return 0;
    }
    int stop() override
    {
        if (!system)
            return 0;
        std::lock_guard lock(system->m_lock);
        started = false;
        return 0;
    }
};

VirtualAudioSystem::~VirtualAudioSystem()
{
    std::lock_guard lock(m_lock);
    if (m_output)
        m_output->system = nullptr;
}

AudioDeviceID VirtualAudioSystem::addDevice(const std::string& name, const std::string& uid,
                                            const std::vector<AudioStreamBasicDescription>& formats,
                                            bool canBeDefault)
{
    std::lock_guard lock(m_lock);
    const AudioDeviceID id = AudioDeviceID(m_devices.size() + 1);
    Device& device = m_devices[id];
    device.description = { id, name, uid, canBeDefault, formats };
    if (!formats.empty())
        device.physicalFormat = formats.front();
    return id;
}

VirtualAudioSystem::Device* VirtualAudioSystem::find(AudioDeviceID device)
{
    auto it = m_devices.find(device);
    return it == m_devices.end() ? nullptr : &it->second;
}

VirtualAudioSystem::Device VirtualAudioSystem::device(AudioDeviceID id) const
{
    std::lock_guard lock(m_lock);
    auto it = m_devices.find(id);
    return it == m_devices.end() ? Device() : it->second;
}

void VirtualAudioSystem::refuseProperty(AudioDeviceID id, uint32_t property)
{
    std::lock_guard lock(m_lock);
    if (Device* device = find(id))
        device->refused.push_back(property);
}

void VirtualAudioSystem::setHeldElsewhere(AudioDeviceID id, int32_t pid)
{
    std::lock_guard lock(m_lock);
    if (Device* device = find(id))
        device->hogOwner = pid;
}

bool VirtualAudioSystem::devices(std::vector<AudioDeviceDescription>& devices, AudioDeviceID& defaultOutput)
{
    std::lock_guard lock(m_lock);
    if (m_listUnreadable)
        return false;
    devices.clear();
    for (const auto& [id, device] : m_devices)
        devices.push_back(device.description);
    defaultOutput = m_defaultOutput;
    return true;
}

std::unique_ptr<AudioOutputStream> VirtualAudioSystem::openOutput(AudioDeviceID device,
                                                                  const AudioStreamBasicDescription& format,
                                                                  AudioRenderProc proc, void* context)
{
    std::lock_guard lock(m_lock);
    const AudioDeviceID target = device == 0 ? m_defaultOutput : device;
    const Device* d = find(target);
    if (!d || m_defaultRefuses || m_output || !proc || format.mFormatID != kAudioFormatLinearPCM
        || format.mBytesPerFrame == 0)
        return nullptr;
    // A named device takes no more channels than its widest stream offers.
    uint32_t channels = 0;
    for (const AudioStreamBasicDescription& f : d->description.outputFormats)
        channels = std::max(channels, f.mChannelsPerFrame);
    if (device != 0 && format.mChannelsPerFrame > channels)
        return nullptr;
    auto stream = std::make_unique<DefaultOutput>(this, format, proc, context);
    stream->device = target;
    m_output = stream.get();
    return stream;
}

bool VirtualAudioSystem::defaultOutputOpen() const
{
    std::lock_guard lock(m_lock);
    return m_output != nullptr;
}

bool VirtualAudioSystem::defaultOutputStarted() const
{
    std::lock_guard lock(m_lock);
    return m_output && m_output->started;
}

AudioStreamBasicDescription VirtualAudioSystem::defaultOutputFormat() const
{
    std::lock_guard lock(m_lock);
    return m_output ? m_output->format : AudioStreamBasicDescription();
}

AudioDeviceID VirtualAudioSystem::outputDevice() const
{
    std::lock_guard lock(m_lock);
    return m_output ? m_output->device : 0;
}

bool VirtualAudioSystem::pullDefaultOutput(uint32_t frames, std::vector<uint8_t>& out)
{
    AudioRenderProc proc;
    void* context;
    {
        std::lock_guard lock(m_lock);
        if (!m_output || !m_output->started)
            return false;
        out.assign(size_t(frames) * m_output->format.mBytesPerFrame, 0xA5); // stale bytes the callback must overwrite
        proc = m_output->proc;
        context = m_output->context;
    }
    AudioBufferList list;
    list.mNumberBuffers = 1;
    list.mBuffers[0] = { 0, uint32_t(out.size()), out.data() };
    proc(context, frames, &list);
    return true;
}

bool VirtualAudioSystem::pullDevice(AudioDeviceID id, std::vector<uint8_t>& out)
{
    AudioDeviceIOProc proc;
    void* context;
    {
        std::lock_guard lock(m_lock);
        Device* device = find(id);
        if (!device || !device->started)
            return false;
        out.assign(size_t(device->bufferFrameSize) * device->physicalFormat.mBytesPerFrame, 0xA5);
        proc = device->ioProc;
        context = device->ioContext;
    }
    AudioBufferList list;
    list.mNumberBuffers = 1;
    list.mBuffers[0] = { 2, uint32_t(out.size()), out.data() };
    proc(id, &list, context);
    return true;
}

bool VirtualAudioSystem::deviceStarted(AudioDeviceID id) const
{
    std::lock_guard lock(m_lock);
    auto it = m_devices.find(id);
    return it != m_devices.end() && it->second.started;
}

size_t VirtualAudioSystem::listenerCount(AudioDeviceID id) const
{
    std::lock_guard lock(m_lock);
    auto it = m_devices.find(id);
    return it == m_devices.end() ? 0 : it->second.listeners.size();
}

namespace {

template <typename T>
int copyOut(const T& value, void* data, uint32_t size)
{
    if (size != sizeof(T) || !data)
        return -1;
    std::memcpy(data, &value, sizeof(T));
    return 0;
}

template <typename T>
bool copyIn(T& value, const void* data, uint32_t size)
{
    if (size != sizeof(T) || !data)
        return false;
    std::memcpy(&value, data, sizeof(T));
    return true;
}

} // namespace

int VirtualAudioSystem::getProperty(AudioDeviceID id, uint32_t property, void* data, uint32_t size)
{
    std::lock_guard lock(m_lock);
    Device* device = find(id);
    if (!device)
        return -1;
    switch (property) {
    case kAudioDevicePropertyHogMode: return copyOut(device->hogOwner, data, size);
    case kAudioDevicePropertyPhysicalFormat: return copyOut(device->physicalFormat, data, size);
    case kAudioDevicePropertyBufferFrameSize: return copyOut(device->bufferFrameSize, data, size);
    case kAudioDevicePropertySupportsMixing: return copyOut(device->mixing, data, size);
    case kAudioDevicePropertyDataSource: return copyOut(device->dataSource, data, size);
    default: return -1;
    }
}

int VirtualAudioSystem::setProperty(AudioDeviceID id, uint32_t property, const void* data, uint32_t size)
{
    std::vector<Listener> listeners;
    {
        std::lock_guard lock(m_lock);
        Device* device = find(id);
        if (!device || std::count(device->refused.begin(), device->refused.end(), property))
            return -1;
        bool ok = false;
        switch (property) {
        case kAudioDevicePropertyHogMode: {
            int32_t pid = 0;
            // Taken only when free; given back (-1) only by this process, its owner.
            ok = copyIn(pid, data, size);
            const int32_t claimant = pid == -1 ? int32_t(::getpid()) : pid;
            ok = ok && (device->hogOwner == -1 || device->hogOwner == claimant);
            if (ok)
                device->hogOwner = pid;
            break;
        }
        case kAudioDevicePropertyPhysicalFormat: {
            AudioStreamBasicDescription format;
            ok = copyIn(format, data, size);
            // Only a format the stream offers.
            ok = ok && std::any_of(device->description.outputFormats.begin(), device->description.outputFormats.end(),
                                   [&](const auto& f) { return std::memcmp(&f, &format, 36) == 0; });
            if (ok)
                device->physicalFormat = format;
            break;
        }
        case kAudioDevicePropertyBufferFrameSize:
            ok = copyIn(device->bufferFrameSize, data, size);
            break;
        case kAudioDevicePropertySupportsMixing:
            ok = copyIn(device->mixing, data, size);
            break;
        default:
            break;
        }
        if (!ok)
            return -1;
        if (m_confirms)
            for (const Listener& listener : device->listeners)
                if (listener.property == property)
                    listeners.push_back(listener);
    }
    for (const Listener& listener : listeners)
        listener.proc(id, property, listener.context);
    return 0;
}

int VirtualAudioSystem::addPropertyListener(AudioDeviceID id, uint32_t property, AudioDevicePropertyListenerProc proc,
                                            void* context)
{
    std::lock_guard lock(m_lock);
    Device* device = find(id);
    if (!device || !proc)
        return -1;
    device->listeners.push_back({ property, proc, context });
    return 0;
}

int VirtualAudioSystem::removePropertyListener(AudioDeviceID id, uint32_t property,
                                               AudioDevicePropertyListenerProc proc, void* context)
{
    std::lock_guard lock(m_lock);
    Device* device = find(id);
    if (!device)
        return -1;
    auto& l = device->listeners;
    auto it = std::find_if(l.begin(), l.end(), [&](const Listener& x) {
        return x.property == property && x.proc == proc && x.context == context;
    });
    if (it == l.end())
        return -1;
    l.erase(it);
    return 0;
}

int VirtualAudioSystem::addIOProc(AudioDeviceID id, AudioDeviceIOProc proc, void* context)
{
    std::lock_guard lock(m_lock);
    Device* device = find(id);
    if (!device || !proc || device->ioProc)
        return -1;
    device->ioProc = proc;
    device->ioContext = context;
    return 0;
}

int VirtualAudioSystem::removeIOProc(AudioDeviceID id, AudioDeviceIOProc proc)
{
    std::lock_guard lock(m_lock);
    Device* device = find(id);
    if (!device || device->ioProc != proc)
        return -1;
    device->ioProc = nullptr;
    device->ioContext = nullptr;
    device->started = false;
    return 0;
}

int VirtualAudioSystem::startDevice(AudioDeviceID id, AudioDeviceIOProc proc)
{
    std::lock_guard lock(m_lock);
    Device* device = find(id);
    if (!device || !proc || device->ioProc != proc || device->hogOwner != int32_t(::getpid()))
        return -1;
    device->started = true;
    return 0;
}

int VirtualAudioSystem::stopDevice(AudioDeviceID id, AudioDeviceIOProc proc)
{
    std::lock_guard lock(m_lock);
    Device* device = find(id);
    if (!device || device->ioProc != proc)
        return -1;
    device->started = false;
    return 0;
}

} // namespace Platform
