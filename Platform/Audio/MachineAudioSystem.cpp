// The machine's audio: PortAudio lists the PCM outputs and runs the default output's pull callback;
// ALSA's iec958 devices are the digital outputs, opened exclusively (non-blocking open: a device held
// by another program refuses at once) with hardware parameters set as the properties ask and the
// non-audio channel-status bits that pass-through needs.
#include "AudioSystem.h"

#include <alsa/asoundlib.h>
#include <portaudio.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace Platform {

namespace {

// ALSA's probing of absent cards writes lines to stderr; the layer reports through its results.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

constexpr AudioDeviceID kFirstDigitalDevice = 0x10000;

AudioStreamBasicDescription pcmFormat(double rate, uint32_t channels, uint32_t bits, uint32_t formatID)
{
    AudioStreamBasicDescription f;
    f.mSampleRate = rate;
    f.mFormatID = formatID;
    f.mFormatFlags = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked;
    f.mBytesPerFrame = f.mBytesPerPacket = channels * bits / 8;
    f.mFramesPerPacket = 1;
    f.mChannelsPerFrame = channels;
    f.mBitsPerChannel = bits;
    return f;
}

class PortAudioStream : public AudioOutputStream {
public:
    PortAudioStream(PaDeviceIndex device, const AudioStreamBasicDescription& format, AudioRenderProc proc,
                    void* context)
        : m_device(device), m_format(format), m_proc(proc), m_context(context)
    {
    }
    ~PortAudioStream() override
    {
        if (m_stream) {
            Pa_StopStream(m_stream);
            Pa_CloseStream(m_stream);
        }
    }
    bool open()
    {
        PaStreamParameters out {};
        out.device = m_device;
        const PaDeviceInfo* info = out.device == paNoDevice ? nullptr : Pa_GetDeviceInfo(out.device);
        if (!info || info->maxOutputChannels < int(m_format.mChannelsPerFrame))
            return false;
        switch (m_format.mBitsPerChannel) {
        case 8: out.sampleFormat = paInt8; break;
        case 16: out.sampleFormat = paInt16; break;
        case 24: out.sampleFormat = paInt24; break;
        case 32: out.sampleFormat = paInt32; break;
        default: return false;
        }
        out.channelCount = int(m_format.mChannelsPerFrame);
        out.suggestedLatency = info->defaultLowOutputLatency;
        return Pa_OpenStream(&m_stream, nullptr, &out, m_format.mSampleRate, paFramesPerBufferUnspecified, paNoFlag,
                             &PortAudioStream::callback, this)
               == paNoError;
    }
    int start() override { return Pa_StartStream(m_stream) == paNoError ? 0 : -1; }
    int stop() override
    {
        const PaError e = Pa_StopStream(m_stream);
        return e == paNoError || e == paStreamIsStopped ? 0 : -1;
    }

private:
    static int callback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                        PaStreamCallbackFlags, void* self)
    {
        auto* s = static_cast<PortAudioStream*>(self);
        const uint32_t bytes = uint32_t(frames) * s->m_format.mBytesPerFrame;
        AudioBufferList list;
        list.mNumberBuffers = 1;
        list.mBuffers[0] = { s->m_format.mChannelsPerFrame, bytes, output };
        if (s->m_proc(s->m_context, uint32_t(frames), &list) != 0)
            std::memset(output, 0, bytes);
        else if (s->m_format.mFormatFlags & kAudioFormatFlagIsBigEndian)
            swapSampleBytes(output, bytes, s->m_format.mBitsPerChannel / 8);
        return paContinue;
    }

    PaDeviceIndex m_device;
    AudioStreamBasicDescription m_format;
    AudioRenderProc m_proc;
    void* m_context;
    PaStream* m_stream = nullptr;
};

// One iec958 output of ALSA seen through the device properties.
struct DigitalDevice {
    std::string alsaName;
    std::vector<AudioStreamBasicDescription> formats;
    int32_t hogOwner = -1;
    snd_pcm_t* pcm = nullptr;
    AudioStreamBasicDescription physicalFormat;
    uint32_t bufferFrameSize = 1024;
    uint32_t mixing = 1;
    struct Listener {
        uint32_t property;
        AudioDevicePropertyListenerProc proc;
        void* context;
    };
    std::vector<Listener> listeners;
    AudioDeviceIOProc ioProc = nullptr;
    void* ioContext = nullptr;
    std::thread writer;
    std::atomic<bool> running { false };
};

class MachineAudioSystem : public AudioSystem {
public:
    ~MachineAudioSystem() override
    {
        for (auto& [id, device] : m_digital)
            closeDigital(*device);
        if (m_initialised)
            Pa_Terminate();
    }

    bool devices(std::vector<AudioDeviceDescription>& devices, AudioDeviceID& defaultOutput) override
    {
        std::lock_guard lock(m_lock);
        if (!initialise())
            return false;
        devices.clear();
        defaultOutput = 0;
        const int count = Pa_GetDeviceCount();
        if (count < 0)
            return false;
        for (int i = 0; i < count; ++i) {
            const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
            if (!info || info->maxOutputChannels <= 0)
                continue;
            const PaHostApiInfo* api = Pa_GetHostApiInfo(info->hostApi);
            AudioDeviceDescription d;
            d.deviceID = AudioDeviceID(i + 1);
            d.name = info->name;
            d.uid = std::string(api ? api->name : "") + ":" + info->name;
            d.outputFormats.push_back(
                pcmFormat(info->defaultSampleRate, info->maxOutputChannels >= 2 ? 2 : 1, 16, kAudioFormatLinearPCM));
            // A wider device also offers all its channels, so a channel map can reach them.
            if (info->maxOutputChannels > 2)
                d.outputFormats.push_back(
                    pcmFormat(info->defaultSampleRate, uint32_t(info->maxOutputChannels), 16, kAudioFormatLinearPCM));
            devices.push_back(std::move(d));
        }
        const PaDeviceIndex def = Pa_GetDefaultOutputDevice();
        if (def != paNoDevice)
            defaultOutput = AudioDeviceID(def + 1);
        listDigitalOutputs(devices);
        return true;
    }

    std::unique_ptr<AudioOutputStream> openOutput(AudioDeviceID device, const AudioStreamBasicDescription& format,
                                                  AudioRenderProc proc, void* context) override
    {
        std::lock_guard lock(m_lock);
        if (!initialise() || format.mFormatID != kAudioFormatLinearPCM || !proc || device >= kFirstDigitalDevice)
            return nullptr;
        // The PCM outputs are listed as their PortAudio index plus one.
        const PaDeviceIndex index = device == 0 ? Pa_GetDefaultOutputDevice() : PaDeviceIndex(device - 1);
        if (index == paNoDevice || index >= Pa_GetDeviceCount())
            return nullptr;
        auto stream = std::make_unique<PortAudioStream>(index, format, proc, context);
        if (!stream->open())
            return nullptr;
        return stream;
    }

    int getProperty(AudioDeviceID id, uint32_t property, void* data, uint32_t size) override
    {
        std::lock_guard lock(m_lock);
        DigitalDevice* d = find(id);
        if (!d || !data)
            return -1;
        auto out = [&](const auto& value) {
            if (size != sizeof(value))
                return -1;
            std::memcpy(data, &value, size);
            return 0;
        };
        switch (property) {
        case kAudioDevicePropertyHogMode: return out(d->hogOwner);
        case kAudioDevicePropertyPhysicalFormat: return out(d->physicalFormat);
        case kAudioDevicePropertyBufferFrameSize: return out(d->bufferFrameSize);
        case kAudioDevicePropertySupportsMixing: return out(d->mixing);
        case kAudioDevicePropertyDataSource: return out(uint32_t(0));
        default: return -1;
        }
    }

    int setProperty(AudioDeviceID id, uint32_t property, const void* data, uint32_t size) override
    {
        std::vector<DigitalDevice::Listener> listeners;
        {
            std::lock_guard lock(m_lock);
            DigitalDevice* d = find(id);
            if (!d || !data || set(*d, property, data, size) != 0)
                return -1;
            for (const auto& l : d->listeners)
                if (l.property == property)
                    listeners.push_back(l);
        }
        for (const auto& l : listeners)
            l.proc(id, property, l.context);
        return 0;
    }

    int addPropertyListener(AudioDeviceID id, uint32_t property, AudioDevicePropertyListenerProc proc,
                            void* context) override
    {
        std::lock_guard lock(m_lock);
        DigitalDevice* d = find(id);
        if (!d || !proc)
            return -1;
        d->listeners.push_back({ property, proc, context });
        return 0;
    }

    int removePropertyListener(AudioDeviceID id, uint32_t property, AudioDevicePropertyListenerProc proc,
                               void* context) override
    {
        std::lock_guard lock(m_lock);
        DigitalDevice* d = find(id);
        if (!d)
            return -1;
        for (auto it = d->listeners.begin(); it != d->listeners.end(); ++it)
            if (it->property == property && it->proc == proc && it->context == context) {
                d->listeners.erase(it);
                return 0;
            }
        return -1;
    }

    int addIOProc(AudioDeviceID id, AudioDeviceIOProc proc, void* context) override
    {
        std::lock_guard lock(m_lock);
        DigitalDevice* d = find(id);
        if (!d || !proc || d->ioProc)
            return -1;
        d->ioProc = proc;
        d->ioContext = context;
        return 0;
    }

    int removeIOProc(AudioDeviceID id, AudioDeviceIOProc proc) override
    {
        std::lock_guard lock(m_lock);
        DigitalDevice* d = find(id);
        if (!d || d->ioProc != proc)
            return -1;
        stopWriter(*d);
        d->ioProc = nullptr;
        d->ioContext = nullptr;
        return 0;
    }

    int startDevice(AudioDeviceID id, AudioDeviceIOProc proc) override
    {
        std::lock_guard lock(m_lock);
        DigitalDevice* d = find(id);
        if (!d || !d->pcm || d->ioProc != proc || d->running)
            return -1;
        if (snd_pcm_prepare(d->pcm) < 0)
            return -1;
        d->running = true;
        d->writer = std::thread(&MachineAudioSystem::writeLoop, d, id);
        return 0;
    }

    int stopDevice(AudioDeviceID id, AudioDeviceIOProc proc) override
    {
        std::lock_guard lock(m_lock);
        DigitalDevice* d = find(id);
        if (!d || d->ioProc != proc)
            return -1;
        stopWriter(*d);
        return 0;
    }

private:
    bool initialise()
    {
        if (!m_initialised) {
            snd_lib_error_set_handler(&quietAlsa);
            // The host APIs probed here (JACK without a server, absent cards) write to stderr on their
            // own; their failures reach us as results, so their lines are dropped for this call only.
            fflush(stderr);
            const int saved = ::dup(2);
            const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            if (saved >= 0 && null >= 0)
                ::dup2(null, 2);
            m_initialised = Pa_Initialize() == paNoError;
            if (saved >= 0 && null >= 0)
                ::dup2(saved, 2);
            if (saved >= 0)
                ::close(saved);
            if (null >= 0)
                ::close(null);
        }
        return m_initialised;
    }

    DigitalDevice* find(AudioDeviceID id)
    {
        auto it = m_digital.find(id);
        return it == m_digital.end() ? nullptr : it->second.get();
    }

    // The iec958 outputs ALSA knows: AC-3 pass-through at 48 kHz and PCM. Ids stay with their names.
    void listDigitalOutputs(std::vector<AudioDeviceDescription>& devices)
    {
        void** hints = nullptr;
        if (snd_device_name_hint(-1, "pcm", &hints) < 0)
            return;
        for (void** h = hints; *h; ++h) {
            char* name = snd_device_name_get_hint(*h, "NAME");
            char* desc = snd_device_name_get_hint(*h, "DESC");
            char* ioid = snd_device_name_get_hint(*h, "IOID");
            if (name && std::strncmp(name, "iec958:", 7) == 0 && (!ioid || std::strcmp(ioid, "Output") == 0)) {
                AudioDeviceID id = 0;
                for (auto& [known, device] : m_digital)
                    if (device->alsaName == name)
                        id = known;
                if (!id) {
                    id = kFirstDigitalDevice + AudioDeviceID(m_digital.size());
                    auto device = std::make_unique<DigitalDevice>();
                    device->alsaName = name;
                    device->formats = { pcmFormat(48000, 2, 16, kAudioFormatLinearPCM),
                                        pcmFormat(48000, 2, 16, kAudioFormat60958AC3) };
                    device->physicalFormat = device->formats.front();
                    m_digital[id] = std::move(device);
                }
                AudioDeviceDescription d;
                d.deviceID = id;
                std::string text = desc ? desc : name;
                d.name = text.substr(0, text.find('\n'));
                d.uid = name;
                d.outputFormats = m_digital[id]->formats;
                devices.push_back(std::move(d));
            }
            free(name);
            free(desc);
            free(ioid);
        }
        snd_device_name_free_hint(hints);
    }

    int set(DigitalDevice& d, uint32_t property, const void* data, uint32_t size)
    {
        switch (property) {
        case kAudioDevicePropertyHogMode: {
            int32_t pid;
            if (size != sizeof pid)
                return -1;
            std::memcpy(&pid, data, size);
            if (pid == -1) {
                closeDigital(d);
                return 0;
            }
            if (pid != int32_t(::getpid()) || d.pcm)
                return d.hogOwner == pid ? 0 : -1;
            // Non-audio, original, PCM coder, 48 kHz: the receiver decodes instead of playing the bits.
            const std::string spec = d.alsaName + ",AES0=0x06,AES1=0x82,AES2=0x00,AES3=0x02";
            if (snd_pcm_open(&d.pcm, spec.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0
                && snd_pcm_open(&d.pcm, d.alsaName.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
                d.pcm = nullptr;
                return -1; // held by another program, or gone
            }
            snd_pcm_nonblock(d.pcm, 0);
            d.hogOwner = pid;
            d.mixing = 0;
            return applyHardware(d, d.physicalFormat, d.bufferFrameSize);
        }
        case kAudioDevicePropertyPhysicalFormat: {
            AudioStreamBasicDescription f;
            if (size != sizeof f)
                return -1;
            std::memcpy(&f, data, size);
            bool offered = false;
            for (const auto& o : d.formats)
                offered |= std::memcmp(&o, &f, 36) == 0;
            if (!offered || applyHardware(d, f, d.bufferFrameSize) != 0)
                return -1;
            d.physicalFormat = f;
            return 0;
        }
        case kAudioDevicePropertyBufferFrameSize: {
            uint32_t frames;
            if (size != sizeof frames || !data)
                return -1;
            std::memcpy(&frames, data, size);
            if (frames == 0 || applyHardware(d, d.physicalFormat, frames) != 0)
                return -1;
            d.bufferFrameSize = frames;
            return 0;
        }
        case kAudioDevicePropertySupportsMixing: {
            uint32_t mixing;
            if (size != sizeof mixing)
                return -1;
            std::memcpy(&mixing, data, size);
            // A hardware device opened exclusively never mixes.
            if (mixing && d.pcm)
                return -1;
            d.mixing = mixing;
            return 0;
        }
        default:
            return -1;
        }
    }

    // Sets and checks the hardware parameters while the device is held: 16-bit interleaved frames at
    // the format's rate and channels, periods of `frames` frames.
    static int applyHardware(DigitalDevice& d, const AudioStreamBasicDescription& f, uint32_t frames)
    {
        if (!d.pcm)
            return 0;
        if (d.running)
            return -1;
        snd_pcm_hw_params_t* hw;
        snd_pcm_hw_params_alloca(&hw);
        snd_pcm_uframes_t period = frames;
        unsigned rate = unsigned(f.mSampleRate);
        if (snd_pcm_hw_params_any(d.pcm, hw) < 0 || snd_pcm_hw_params_set_access(d.pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0
            || snd_pcm_hw_params_set_format(d.pcm, hw, SND_PCM_FORMAT_S16_LE) < 0
            || snd_pcm_hw_params_set_channels(d.pcm, hw, f.mChannelsPerFrame) < 0
            || snd_pcm_hw_params_set_rate(d.pcm, hw, rate, 0) < 0
            || snd_pcm_hw_params_set_period_size(d.pcm, hw, period, 0) < 0
            || snd_pcm_hw_params_set_periods(d.pcm, hw, 4, 0) < 0 || snd_pcm_hw_params(d.pcm, hw) < 0)
            return -1;
        return 0;
    }

    static void writeLoop(DigitalDevice* d, AudioDeviceID id)
    {
        const uint32_t bytesPerFrame = d->physicalFormat.mBytesPerFrame ? d->physicalFormat.mBytesPerFrame : 4;
        std::vector<uint8_t> buffer(size_t(d->bufferFrameSize) * bytesPerFrame);
        AudioBufferList list;
        list.mNumberBuffers = 1;
        list.mBuffers[0] = { d->physicalFormat.mChannelsPerFrame, uint32_t(buffer.size()), buffer.data() };
        while (d->running) {
            d->ioProc(id, &list, d->ioContext);
            const snd_pcm_sframes_t written = snd_pcm_writei(d->pcm, buffer.data(), d->bufferFrameSize);
            if (written < 0 && snd_pcm_recover(d->pcm, int(written), 1) < 0)
                break;
        }
    }

    static void stopWriter(DigitalDevice& d)
    {
        if (!d.running)
            return;
        d.running = false;
        if (d.pcm)
            snd_pcm_drop(d.pcm);
        if (d.writer.joinable())
            d.writer.join();
    }

    static void closeDigital(DigitalDevice& d)
    {
        stopWriter(d);
        if (d.pcm)
            snd_pcm_close(d.pcm);
        d.pcm = nullptr;
        d.hogOwner = -1;
        d.mixing = 1;
    }

    std::recursive_mutex m_lock;
    bool m_initialised = false;
    std::map<AudioDeviceID, std::unique_ptr<DigitalDevice>> m_digital;
};

} // namespace

AudioSystem& AudioSystem::machine()
{
    static MachineAudioSystem system;
    return system;
}

} // namespace Platform
