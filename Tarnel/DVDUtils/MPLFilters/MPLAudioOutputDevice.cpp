#include "MPLAudioOutputDevice.h"

#include "AudrelRenderFilter.h"
#include "Pellador/Components.h"

#include <cstring>
#include <thread>

#include <unistd.h>

using Platform::AudioSystem;

// ---- default output

DefaultAudioOutputDevice::DefaultAudioOutputDevice(AudrelRenderInputPin* pin, const MPLParams& format)
    : MPLAudioOutputDevice(pin), m_format(format)
{
}

DefaultAudioOutputDevice::~DefaultAudioOutputDevice()
{
    stop();
    close();
}

int DefaultAudioOutputDevice::open()
{
    QAVVimoComponentDescription description;
    description.componentType = kQAVVimoAudioOutputComponentType;
    description.componentSubType = kQAVVimoDefaultOutputSubType;
    description.componentManufacturer = kQAVVimoPlatformManufacturer;
    QAVVimoComponent component = QAVVimoFindNextComponent(nullptr, &description);
    if (!component || QAVVimoOpenAComponent(component, &m_outputUnit) != 0) {
        m_outputUnit = nullptr;
        return -1;
    }
    if (const int result = setOutputUnitInputFormat())
        return result;
    QAVVimoGetAudioOutputUnit(m_outputUnit)->setRenderCallback(&MyRenderCallback, this);
    return 0;
}

int DefaultAudioOutputDevice::setOutputUnitInputFormat()
{
    std::string name, byteOrder;
    const bool complete = m_format.getUInt32("bitsPerSample", m_bitsPerSample)
                          && m_format.getUInt32("numChannels", m_channels)
                          && m_format.getUInt32("sampleRate", m_sampleRate);
    if (complete)
        m_format.getString("formatName", name);
    m_format.getString("byteOrder", byteOrder);
    m_bytesPerFrame = m_bitsPerSample * m_channels / 8;
    AudioStreamBasicDescription& f = m_outputFormat;
    f = {};
    f.mSampleRate = m_sampleRate;
    f.mFormatID = name == "PCM" ? Platform::kAudioFormatLinearPCM : 0;
    f.mFormatFlags = Platform::kAudioFormatFlagIsSignedInteger | Platform::kAudioFormatFlagIsPacked;
    if (byteOrder != "littleEndian")
        f.mFormatFlags |= Platform::kAudioFormatFlagIsBigEndian;
    f.mBytesPerPacket = f.mBytesPerFrame = m_bytesPerFrame;
    f.mFramesPerPacket = 1;
    f.mChannelsPerFrame = m_channels;
    f.mBitsPerChannel = m_bitsPerSample;
    Platform::AudioOutputUnit* unit = QAVVimoGetAudioOutputUnit(m_outputUnit);
    return unit && unit->setInputFormat(f) == 0 ? 0 : -1;
}

int DefaultAudioOutputDevice::start()
{
    Platform::AudioOutputUnit* unit = QAVVimoGetAudioOutputUnit(m_outputUnit);
    if (!unit || unit->initialize() != 0 || unit->start() != 0)
        return -1;
    return 0;
}

void DefaultAudioOutputDevice::stop()
{
    if (Platform::AudioOutputUnit* unit = QAVVimoGetAudioOutputUnit(m_outputUnit)) {
        unit->stop();
        unit->uninitialize();
        unit->reset();
    }
}

void DefaultAudioOutputDevice::close()
{
    if (m_outputUnit)
        QAVVimoCloseComponent(m_outputUnit);
    m_outputUnit = nullptr;
}

int DefaultAudioOutputDevice::MyRenderCallback(void* context, uint32_t frames, Platform::AudioBufferList* buffers)
{
    if (frames == 0)
        return -1;
    auto* device = static_cast<DefaultAudioOutputDevice*>(context);
    const uint32_t bytes = frames * device->m_channels * device->m_bitsPerSample / 8;
    device->m_pin->fillOutputBuffer(bytes, buffers, true);
    return 0;
}

// ---- S/PDIF output

namespace {

// The process-wide owner of the digital output, and its lock.
MPLMutexObj& spdifLock()
{
    static MPLMutexObj lock;
    return lock;
}
SPDIFAudioOutputDevice* spdifOwner = nullptr;

constexpr uint32_t kFormatPrefix = 36; // formats compare without their reserved word

} // namespace

SPDIFAudioOutputDevice::SPDIFAudioOutputDevice(AudrelRenderInputPin* pin, uint32_t formatCode)
    : MPLAudioOutputDevice(pin), m_formatCode(formatCode),
      m_wantedFrameSize(formatCode == Platform::fourCC("cac3") || formatCode == Platform::fourCC("dts ") ? 1536 : 0),
      m_watched { Platform::kAudioDevicePropertyDataSource, Platform::kAudioDevicePropertySupportsMixing,
                  Platform::kAudioDevicePropertyPhysicalFormat, Platform::kAudioDevicePropertyBufferFrameSize,
                  Platform::kAudioDevicePropertyHogMode }
{
    for (uint32_t property : m_watched) {
        MPLThreadSignal* signal = MPLThreadSignal::CreateThreadSignal();
        signal->init(true, false);
        m_signals[property] = signal;
    }
}

SPDIFAudioOutputDevice::~SPDIFAudioOutputDevice()
{
    if (m_deviceID)
        close();
    for (auto& [property, signal] : m_signals)
        delete signal;
}

bool SPDIFAudioOutputDevice::ownerSlotTaken()
{
    MPLMutexLocker locker(spdifLock());
    return spdifOwner != nullptr;
}

bool SPDIFAudioOutputDevice::isOwner() const { return spdifOwner == this; }

int SPDIFAudioOutputDevice::changeProperty(uint32_t property, void* oldValue, const void* newValue, uint32_t size,
                                           uint32_t compareSize)
{
    AudioSystem& system = AudioSystem::current();
    uint8_t current[sizeof(AudioStreamBasicDescription)] {};
    if (size > sizeof current || system.getProperty(m_deviceID, property, current, size) != 0)
        return -1;
    if (oldValue)
        std::memcpy(oldValue, current, size);
    if (!newValue || compareSize == 0)
        return 0;
    if (std::memcmp(current, newValue, std::min(compareSize, size)) == 0)
        return 0;
    MPLThreadSignal* signal = m_signals.count(property) ? m_signals[property] : nullptr;
    if (signal)
        signal->resetSignal();
    if (system.setProperty(m_deviceID, property, newValue, size) != 0)
        return -1;
    // A device that never confirms the change must not hold the graph's control thread for ever.
    if (signal && signal->wait(kConfirmationTimeout) != kMPLWaitOK)
        return -1;
    return 0;
}

int SPDIFAudioOutputDevice::StaticDevicePropertyListener(Platform::AudioDeviceID device, uint32_t property,
                                                         void* context)
{
    auto* self = static_cast<SPDIFAudioOutputDevice*>(context);
    if (self && device == self->m_deviceID) {
        auto it = self->m_signals.find(property);
        if (it != self->m_signals.end())
            it->second->setSignal();
    }
    return 0;
}

void SPDIFAudioOutputDevice::installListeners(bool install)
{
    AudioSystem& system = AudioSystem::current();
    for (uint32_t property : m_watched) {
        if (install)
            system.addPropertyListener(m_deviceID, property, &StaticDevicePropertyListener, this);
        else
            system.removePropertyListener(m_deviceID, property, &StaticDevicePropertyListener, this);
    }
}

int SPDIFAudioOutputDevice::open()
{
    MPLMutexLocker locker(spdifLock());
    if (spdifOwner)
        return -1;
    spdifOwner = this;

    std::vector<Platform::AudioDeviceDescription> devices;
    Platform::AudioDeviceID defaultOutput = 0;
    if (AudioSystem::current().devices(devices, defaultOutput))
        for (const auto& device : devices) {
            for (const auto& format : device.outputFormats)
                if (format.mFormatID == Platform::kAudioFormat60958AC3 && format.mSampleRate == 48000.0) {
                    m_chosenFormat = format;
                    m_deviceID = device.deviceID;
                    break;
                }
            if (m_deviceID)
                break;
        }
    if (!m_deviceID) {
        spdifOwner = nullptr;
        return -1;
    }
    const int result = claimDevice();
    if (result != 0) {
        m_deviceID = 0;
        spdifOwner = nullptr;
    }
    return result;
}

int SPDIFAudioOutputDevice::claimDevice()
{
    installListeners(true);
    m_pid = int32_t(::getpid());
    int result = changeProperty(Platform::kAudioDevicePropertyHogMode, &m_savedOwner, &m_pid, 4, 4);
    const bool exclusive = result == 0;
    changeProperty(Platform::kAudioDevicePropertyDataSource, &m_savedDataSource, nullptr, 4, 0);
    changeProperty(Platform::kAudioDevicePropertyPhysicalFormat, &m_savedFormat, nullptr, 40, 0);
    changeProperty(Platform::kAudioDevicePropertyBufferFrameSize, &m_savedFrameSize, nullptr, 4, 0);
    changeProperty(Platform::kAudioDevicePropertySupportsMixing, &m_savedMixing, nullptr, 4, 0);
    if (exclusive) {
        m_claimed = true;
        result = changeProperty(Platform::kAudioDevicePropertyPhysicalFormat, nullptr, &m_chosenFormat, 40,
                                kFormatPrefix);
        if (result == 0)
            result = changeProperty(Platform::kAudioDevicePropertyBufferFrameSize, nullptr, &m_wantedFrameSize, 4, 4);
        if (result == 0)
            result = changeProperty(Platform::kAudioDevicePropertySupportsMixing, nullptr, &m_wantedMixing, 4, 4);
        if (result == 0) {
            AudioStreamBasicDescription now;
            result = changeProperty(Platform::kAudioDevicePropertyPhysicalFormat, &now, nullptr, 40, 0);
            if (result == 0 && std::memcmp(&now, &m_chosenFormat, kFormatPrefix) != 0)
                result = -1;
        }
    }
    installListeners(false);
    // A change that was made but never confirmed may still have given us the device.
    if (result != 0 && !m_claimed) {
        int32_t owner = -1;
        m_claimed = changeProperty(Platform::kAudioDevicePropertyHogMode, &owner, nullptr, 4, 0) == 0 && owner == m_pid;
    }
    // A device left half set up would stay unusable for every other program.
    if (result != 0 && m_claimed)
        restoreDevice();
    return result;
}

void SPDIFAudioOutputDevice::restoreDevice()
{
    installListeners(true);
    changeProperty(Platform::kAudioDevicePropertyPhysicalFormat, nullptr, &m_savedFormat, 40, kFormatPrefix);
    changeProperty(Platform::kAudioDevicePropertySupportsMixing, nullptr, &m_savedMixing, 4, 4);
    changeProperty(Platform::kAudioDevicePropertyBufferFrameSize, nullptr, &m_savedFrameSize, 4, 4);
    m_savedOwner = -1;
    changeProperty(Platform::kAudioDevicePropertyHogMode, nullptr, &m_savedOwner, 4, 4);
    installListeners(false);
    m_claimed = false;
}

int SPDIFAudioOutputDevice::start()
{
    MPLMutexLocker locker(spdifLock());
    if (!isOwner())
        return -1;
    if (m_started)
        return 0;
    // A stop gave the device back: take it again before playing.
    if (!m_claimed && claimDevice() != 0)
        return -1;
    AudioSystem& system = AudioSystem::current();
    if (system.addIOProc(m_deviceID, &MySPDIFInputProc, m_pin) != 0)
        return -1;
    if (system.startDevice(m_deviceID, &MySPDIFInputProc) != 0) {
        system.removeIOProc(m_deviceID, &MySPDIFInputProc);
        return -1;
    }
    m_started = true;
    return 0;
}

void SPDIFAudioOutputDevice::stop()
{
    MPLMutexLocker locker(spdifLock());
    if (!isOwner() || !m_started)
        return;
    AudioSystem& system = AudioSystem::current();
    system.stopDevice(m_deviceID, &MySPDIFInputProc);
    system.removeIOProc(m_deviceID, &MySPDIFInputProc);
    restoreDevice();
    m_started = false;
}

void SPDIFAudioOutputDevice::close()
{
    MPLMutexLocker locker(spdifLock());
    if (!isOwner())
        return;
    if (m_started)
        stop();
    else if (m_claimed)
        restoreDevice();
    m_deviceID = 0;
    spdifOwner = nullptr;
}

int SPDIFAudioOutputDevice::MySPDIFInputProc(Platform::AudioDeviceID, Platform::AudioBufferList* output, void* context)
{
    auto* pin = static_cast<AudrelRenderInputPin*>(context);
    if (pin->formatCode() != Platform::fourCC("dts ")) {
        pin->AC3InputProc(output);
        return 0;
    }
    if (!output || output->mNumberBuffers == 0)
        return 0;
    auto* data = static_cast<uint8_t*>(output->mBuffers[0].mData);
    const uint32_t blocks = output->mBuffers[0].mDataByteSize / 2048;
    for (uint32_t i = 0; i < blocks; ++i)
        if (!pin->fillDTSBuffer(data + i * 2048, 2048))
            std::memset(data + i * 2048, 0xFF, 2048);
    return 0;
}

// ---- null device

NullAudioWorkerThread::~NullAudioWorkerThread() = default;

int NullAudioWorkerThread::threadProc()
{
    return serveRequests(2, 1, [this] { process(); });
}

void NullAudioWorkerThread::process()
{
    unsigned long pending = 0;
    while (!checkRequest(pending, 0))
        if (!m_device->consumeData())
            break;
}

namespace {
void systemSleep(int64_t microseconds)
{
    if (microseconds > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}
} // namespace

NullAudioOutputDevice::NullAudioOutputDevice(AudrelRenderInputPin* pin, const MPLParams& format,
                                             MPLSystemTimeSource now, Sleeper sleep)
    : MPLAudioOutputDevice(pin), m_format(format), m_worker(new NullAudioWorkerThread(this)),
      m_now(now ? now : &MPLTimerManager::getSystemTime), m_sleep(sleep ? sleep : &systemSleep)
{
    uint32_t bitRate = 0;
    m_format.getUInt32("bitRate", bitRate);
    m_bytesPerSecond = bitRate / 8;
    m_format.getUInt32("bytesPerFrame", m_chunkSize);
    m_scratch.resize(m_chunkSize);
    m_worker->create();
}

NullAudioOutputDevice::~NullAudioOutputDevice()
{
    close();
    m_worker->close();
    delete m_worker;
}

void NullAudioOutputDevice::resetPacing()
{
    // Pacing counts from this start: bytes consumed before a pause must not hold back the next run.
    m_consumed = 0;
    m_now(m_startTime);
}

int NullAudioOutputDevice::start()
{
    resetPacing();
    m_worker->callWorker(1);
    return 0;
}

void NullAudioOutputDevice::stop()
{
    if (!m_closed)
        m_worker->callWorker(0);
}

void NullAudioOutputDevice::close()
{
    if (!m_closed)
        m_worker->callWorker(2);
    m_closed = true;
}

bool NullAudioOutputDevice::consumeData()
{
    MPLTimeValue now;
    m_now(now);
    if (now <= m_startTime) {
        m_sleep(m_startTime.value - now.value);
        return true;
    }
    // Without a rate or a chunk there is nothing to pace: wait a little instead of spinning.
    if (m_bytesPerSecond == 0 || m_chunkSize == 0) {
        m_sleep(10000);
        return true;
    }
    // In whole microseconds, so that the pace does not drift by rounding.
    const int64_t elapsed = now.value - m_startTime.value;
    const int64_t due = int64_t(m_consumed * 1000000 / m_bytesPerSecond);
    if (elapsed < due)
        m_sleep(due - elapsed);
    Platform::AudioBufferList list;
    list.mNumberBuffers = 1;
    list.mBuffers[0] = { 0, m_chunkSize, m_scratch.data() };
    const bool result = m_pin->fillOutputBuffer(m_chunkSize, &list, false);
    m_consumed += m_chunkSize;
    return result;
}
