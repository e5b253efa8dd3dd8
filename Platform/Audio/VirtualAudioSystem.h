// An audio system without hardware: devices that a caller describes, a default output and digital
// outputs whose callbacks run only when the caller pulls a buffer (so tests decide the pace), and
// property changes confirmed to listeners at once unless told otherwise.
#pragma once

#include "AudioSystem.h"

#include <map>
#include <mutex>

namespace Platform {

class VirtualAudioSystem : public AudioSystem {
public:
    VirtualAudioSystem() = default;
    ~VirtualAudioSystem() override;

    // Adds a device (ids count from 1) whose output stream offers `formats`.
    AudioDeviceID addDevice(const std::string& name, const std::string& uid,
                            const std::vector<AudioStreamBasicDescription>& formats, bool canBeDefault = true);
    void setDefaultOutput(AudioDeviceID device) { m_defaultOutput = device; }
    // The list (or the default device) cannot be read.
    void setListUnreadable(bool unreadable) { m_listUnreadable = unreadable; }
    // Changes of `property` on `device` are refused.
    void refuseProperty(AudioDeviceID device, uint32_t property);
    // Changes go through but no listener hears of them (a device that never confirms).
    void setConfirmsChanges(bool confirms) { m_confirms = confirms; }
    // Another process holds the device exclusively.
    void setHeldElsewhere(AudioDeviceID device, int32_t pid);
    // The default output refuses every format.
    void setDefaultOutputRefuses(bool refuses) { m_defaultRefuses = refuses; }
    // The default output opens but refuses to start.
    void setDefaultOutputStartFails(bool fails) { m_startFails = fails; }

    // The open output (the default output or a named device's): whether one is open and started,
    // the device it plays on, its format, and one pull of `frames` frames through its callback (false
    // when it is not started).
    bool defaultOutputOpen() const;
    bool defaultOutputStarted() const;
    AudioStreamBasicDescription defaultOutputFormat() const;
    AudioDeviceID outputDevice() const;
    bool pullDefaultOutput(uint32_t frames, std::vector<uint8_t>& out);

    // A digital device: one period (buffer frame size × bytes per frame of its physical format)
    // through its started I/O callback; false when not started.
    bool pullDevice(AudioDeviceID device, std::vector<uint8_t>& out);
    bool deviceStarted(AudioDeviceID device) const;
    size_t listenerCount(AudioDeviceID device) const;

    bool devices(std::vector<AudioDeviceDescription>& devices, AudioDeviceID& defaultOutput) override;
    std::unique_ptr<AudioOutputStream> openOutput(AudioDeviceID device, const AudioStreamBasicDescription& format,
                                                  AudioRenderProc proc, void* context) override;
    int getProperty(AudioDeviceID device, uint32_t property, void* data, uint32_t size) override;
    int setProperty(AudioDeviceID device, uint32_t property, const void* data, uint32_t size) override;
    int addPropertyListener(AudioDeviceID device, uint32_t property, AudioDevicePropertyListenerProc proc,
                            void* context) override;
    int removePropertyListener(AudioDeviceID device, uint32_t property, AudioDevicePropertyListenerProc proc,
                               void* context) override;
    int addIOProc(AudioDeviceID device, AudioDeviceIOProc proc, void* context) override;
    int removeIOProc(AudioDeviceID device, AudioDeviceIOProc proc) override;
    int startDevice(AudioDeviceID device, AudioDeviceIOProc proc) override;
    int stopDevice(AudioDeviceID device, AudioDeviceIOProc proc) override;

    struct Listener {
        uint32_t property;
        AudioDevicePropertyListenerProc proc;
        void* context;
    };
    struct Device {
        AudioDeviceDescription description;
        int32_t hogOwner = -1;
        AudioStreamBasicDescription physicalFormat;
        uint32_t bufferFrameSize = 512;
        uint32_t mixing = 1;
        uint32_t dataSource = fourCC("ispk");
        std::vector<uint32_t> refused;
        std::vector<Listener> listeners;
        AudioDeviceIOProc ioProc = nullptr;
        void* ioContext = nullptr;
        bool started = false;
    };
    struct DefaultOutput;

    // The state of a device as a test inspects it (a copy).
    Device device(AudioDeviceID device) const;

private:
    Device* find(AudioDeviceID device);

    mutable std::mutex m_lock;
    std::map<AudioDeviceID, Device> m_devices;
    AudioDeviceID m_defaultOutput = 0;
    bool m_listUnreadable = false;
    bool m_confirms = true;
    bool m_defaultRefuses = false;
    bool m_startFails = false;
    DefaultOutput* m_output = nullptr;
    friend struct DefaultOutput;
};

} // namespace Platform
