// The outputs the audio render filter plays through: the default output fed with PCM by a pull
// callback, an exclusively held S/PDIF output fed with IEC 61937 bursts, and a null device whose
// worker consumes the data at the stream's bit rate. The render filter's input pin chooses, opens,
// starts, stops, closes and deletes its device; each device pulls its data from that pin.
#pragma once

#include "Audio/AudioSystem.h"
#include "DVDUtils/MediaPipeline/MPLParams.h"
#include "DVDUtils/MediaPipeline/MPLReferenceClock.h"
#include "DVDUtils/MediaPipeline/MPLThread.h"

#include <cstdint>
#include <map>
#include <vector>

class AudrelRenderInputPin;
struct QAVVimoComponentInstanceRecord;

using AudioStreamBasicDescription = Platform::AudioStreamBasicDescription;

class MPLAudioOutputDevice {
public:
    explicit MPLAudioOutputDevice(AudrelRenderInputPin* pin) : m_pin(pin) {}
    virtual ~MPLAudioOutputDevice() = default;
    MPLAudioOutputDevice(const MPLAudioOutputDevice&) = delete;
    MPLAudioOutputDevice& operator=(const MPLAudioOutputDevice&) = delete;

    virtual int open() = 0;
    virtual int start() = 0;
    virtual void stop() = 0;
    virtual void close() = 0;
    virtual Platform::AudioDeviceID audioDeviceID() const = 0;
    virtual const AudioStreamBasicDescription& outputFormat() const = 0;

protected:
    AudrelRenderInputPin* m_pin;
};

class DefaultAudioOutputDevice : public MPLAudioOutputDevice {
public:
    DefaultAudioOutputDevice(AudrelRenderInputPin* pin, const MPLParams& format);
    ~DefaultAudioOutputDevice() override;

    int open() override;
    int start() override;
    void stop() override;
    void close() override;
    Platform::AudioDeviceID audioDeviceID() const override { return 0; }
    const AudioStreamBasicDescription& outputFormat() const override { return m_outputFormat; }

    int setOutputUnitInputFormat();
    // The render callback of the unit, on the platform's real-time thread.
    static int MyRenderCallback(void* context, uint32_t frames, Platform::AudioBufferList* buffers);

private:
    MPLParams m_format;
    AudioStreamBasicDescription m_outputFormat;
    QAVVimoComponentInstanceRecord* m_outputUnit = nullptr;
    uint32_t m_bitsPerSample = 0;
    uint32_t m_channels = 0;
    uint32_t m_sampleRate = 0;
    uint32_t m_bytesPerFrame = 0;
};

class SPDIFAudioOutputDevice : public MPLAudioOutputDevice {
public:
    // How long a property change waits for the device to confirm it.
    static constexpr unsigned long kConfirmationTimeout = 2000;

    SPDIFAudioOutputDevice(AudrelRenderInputPin* pin, uint32_t formatCode);
    ~SPDIFAudioOutputDevice() override;

    int open() override;
    int start() override;
    void stop() override;
    void close() override;
    Platform::AudioDeviceID audioDeviceID() const override { return m_deviceID; }
    const AudioStreamBasicDescription& outputFormat() const override { return m_chosenFormat; }

    // Reads a property (into `oldValue` when given) and, with a new value and a compare size, sets it
    // unless its first `compareSize` bytes already match, then waits for the device's confirmation.
    int changeProperty(uint32_t property, void* oldValue, const void* newValue, uint32_t size, uint32_t compareSize);
    static int StaticDevicePropertyListener(Platform::AudioDeviceID device, uint32_t property, void* context);
    static int MySPDIFInputProc(Platform::AudioDeviceID device, Platform::AudioBufferList* output, void* context);

    // Whether some device of the process holds the S/PDIF output.
    static bool ownerSlotTaken();

private:
    bool isOwner() const;
    // Exclusive access and the pass-through settings; on failure whatever was changed is given back.
    int claimDevice();
    // Gives back the settings found when the device was claimed, then exclusive access.
    void restoreDevice();
    void installListeners(bool install);

    Platform::AudioDeviceID m_deviceID = 0;
    uint32_t m_formatCode;
    AudioStreamBasicDescription m_savedFormat;
    AudioStreamBasicDescription m_chosenFormat;
    uint32_t m_savedFrameSize = 0;
    uint32_t m_wantedFrameSize;
    uint32_t m_savedMixing = 1;
    uint32_t m_wantedMixing = 0;
    int32_t m_savedOwner = -1;
    int32_t m_pid = 0;
    std::vector<uint32_t> m_watched;
    std::map<uint32_t, MPLThreadSignal*> m_signals;
    bool m_started = false;
    bool m_claimed = false;
    uint32_t m_savedDataSource = 0;
};

class NullAudioOutputDevice;

class NullAudioWorkerThread : public MPLWorkerThread {
public:
    explicit NullAudioWorkerThread(NullAudioOutputDevice* device) : m_device(device) {}
    ~NullAudioWorkerThread() override;

protected:
    int threadProc() override;
    void process();

private:
    NullAudioOutputDevice* m_device;
};

class NullAudioOutputDevice : public MPLAudioOutputDevice {
public:
    using Sleeper = void (*)(int64_t microseconds);
    // The time source and the sleep are the system's unless a test gives its own.
    NullAudioOutputDevice(AudrelRenderInputPin* pin, const MPLParams& format, MPLSystemTimeSource now = nullptr,
                          Sleeper sleep = nullptr);
    ~NullAudioOutputDevice() override;

    int open() override { return 0; }
    int start() override;
    void stop() override;
    void close() override;
    Platform::AudioDeviceID audioDeviceID() const override { return 0; }
    const AudioStreamBasicDescription& outputFormat() const override { return m_outputFormat; }

    // Starts the pace afresh from now (start does this before it wakes the worker).
    void resetPacing();
    // One step of the silent consumption: sleeps until the next chunk is due, then pulls it.
    bool consumeData();
    uint64_t consumedBytes() const { return m_consumed; }
    uint32_t chunkSize() const { return m_chunkSize; }

private:
    MPLParams m_format;
    NullAudioWorkerThread* m_worker;
    AudioStreamBasicDescription m_outputFormat;
    uint32_t m_bytesPerSecond = 0;
    MPLTimeValue m_startTime;
    uint64_t m_consumed = 0;
    uint32_t m_chunkSize = 0;
    std::vector<uint8_t> m_scratch;
    MPLSystemTimeSource m_now;
    Sleeper m_sleep;
    bool m_closed = false;
};
