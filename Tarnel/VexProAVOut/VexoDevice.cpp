// The descriptive side of a video-output device: validation from a component's display mode, kinds,
// the component's one open instance, codec choice, queue figures and the module's log levels.
#include "VexoDevice.h"

#include "VexoLog.h"

#include "Audio/AudioSystem.h"
#include "Runtime/Bundle.h"
#include "Runtime/Format.h"
#include "Runtime/UserDefaults.h"

#include <cmath>

std::atomic<int> vexoTestLogLevel { 0 };

namespace {

// The one video-output instance open in the process. Opening and closing take the mutex so that two
// devices can never both believe they hold the component.
std::mutex gComponentMutex;
VexoVideoOutputInstance* globalComponentInstance = nullptr;

std::atomic<Platform::UserDefaults*> gUserDefaults { nullptr };

const QString kStringTable = QStringLiteral("VexProAVOut");

QString localized(const QString& key)
{
    return Platform::Bundle::named(QStringLiteral("Tarnel")).localizedString(key, QString(), kStringTable);
}

} // namespace

VexoDevice::VexoDevice() = default;

VexoDevice::~VexoDevice()
{
    if (inUse_)
        useDevice(nullptr);
    reapDataPullThread();
    closeComponent();
}

VexoVideoOutputInstance* VexoDevice::openInstance()
{
    std::lock_guard lock(gComponentMutex);
    return globalComponentInstance;
}

// ---- Creation and identity ----

VexoDevice::Ptr VexoDevice::deviceNone()
{
    Ptr device = std::make_shared<VexoDevice>();
    const QString none = Platform::Bundle::named(QStringLiteral("Tarnel"))
                             .localizedString(QStringLiteral("None"), QStringLiteral(""), kStringTable);
    device->_setName(none);
    device->_setUnlocalizedName(QStringLiteral("None"));
    return device;
}

void VexoDevice::_setUnlocalizedName(const QString& name)
{
    unlocalizedName_ = name.isNull() ? QString() : QStringLiteral("** ") + name;
}

VexoDevice::Ptr VexoDevice::deviceValidatedForComponent(std::shared_ptr<VexoVideoOutputComponent> component, int modeIndex)
{
    Ptr device = std::make_shared<VexoDevice>();
    if (!device->initValidatedForComponent(std::move(component), modeIndex))
        return nullptr;
    return device;
}

bool VexoDevice::initValidatedForComponent(std::shared_ptr<VexoVideoOutputComponent> component, int modeIndex)
{
    component_ = std::move(component);
    if (!openComponent())
        return false;
    VexoAtom list;
    bool valid = componentInstance_->getDisplayModeList(list) == 0;
    if (valid) {
        displayModeCount_ = list.countChildren(vexoFourCC("qdmi"));
        if (modeIndex < 1 || modeIndex > displayModeCount_) {
            vexoLog(0, "VexoDevice initValidatedForComponent: Bad modeIndex %d, total %d.\n", modeIndex, displayModeCount_);
            valid = false;
        }
    }
    const VexoAtom* mode = valid ? list.child(vexoFourCC("qdmi"), modeIndex) : nullptr;
    if (mode) {
        modeID_ = mode->id;
        const VexoAtom* nameAtom = mode->child(vexoFourCC("name"));
        const VexoAtom* dimn = mode->child(vexoFourCC("dimn"));
        const VexoAtom* refr = mode->child(vexoFourCC("refr"));
        const VexoAtom* pixl = mode->child(vexoFourCC("pixl"));
        uint32_t w = 0, h = 0, rate = 0, pixel = 0;
        if (!nameAtom || !dimn || !dimn->readBE32(0, w) || !dimn->readBE32(4, h) || !refr || !refr->readBE32(0, rate)
            || !pixl || !pixl->readBE32(0, pixel)) {
            vexoLog(0, "Error getting video out name.\n");
            valid = false;
        } else {
            const auto& text = nameAtom->data;
            const auto end = std::find(text.begin(), text.end(), uint8_t(0));
            const QString modeName = QString::fromUtf8(reinterpret_cast<const char*>(text.data()), end - text.begin());
            width_ = int32_t(w);
            height_ = int32_t(h);
            frameRate_ = int32_t(rate);
            pixelType_ = pixel;
            modeIsMain_ = mode->child(vexoFourCC("Main")) != nullptr;

            double r = double(frameRate_) / 65536.0;
            if (r >= 29 && r < 30)
                r = 29.97;
            framebase_ = int32_t(r + 0.5);
            ntscrate_ = r != std::floor(r);

            decompressorCount_ = mode->countChildren(vexoFourCC("deco"));
            for (int i = 1; i <= decompressorCount_; ++i) {
                const VexoAtom* cmpt = mode->child(vexoFourCC("deco"), i)->child(vexoFourCC("cmpt"));
                VexoCodecComponent codec;
                if (!cmpt || !cmpt->readBE32(0, codec.type) || !cmpt->readBE32(4, codec.subtype)
                    || !cmpt->readBE32(8, codec.manufacturer)) {
                    vexoLog(0, "Failed to get decompressors.\n");
                    decompressorArray_.clear();
                    break;
                }
                decompressorArray_.push_back(codec);
            }

            hasOptions_ = componentInstance_->isImplemented(VexoVideoOutputInstance::kSelectOptions);
            hasEchoPort_ = componentInstance_->isImplemented(VexoVideoOutputInstance::kSelectEchoPort);
            handlesAnamorphic_ = componentInstance_->isImplemented(VexoVideoOutputInstance::kSelectAnamorphic);
            handlesProgressive_ = componentInstance_->isImplemented(VexoVideoOutputInstance::kSelectProgressive);

            _setName(modeName);
            _setUnlocalizedName(modeName);
            if (!isKesvo()) {
                const QString key = QStringLiteral("DeviceNameWithDimensionsFormatStr");
                const QString format = localized(key);
                if (format != key)
                    _setName(Platform::stringWithFormat(format, modeName, width_, height_));
            }
            deviceFrameLatency_ = (isDV() || isCorvix()) ? 3 : isKesvo() ? -1 : 0;
            readyToPullDelay_ = kReadyToPullDelay;

            audioDeviceIDForVideoDevice();
            if (audioDeviceID_ != 0)
                audioInfoInit();
        }
    }
    closeComponent();
    return valid;
}

// ---- Kinds ----

int32_t VexoDevice::deviceType()
{
    if (deviceType_ != 0 || !component_)
        return deviceType_;
    const VexoComponentDescription d = component_->description();
    const auto firstDecompressor = [&]() -> uint32_t { return decompressorArray_.empty() ? 0 : decompressorArray_.front().subtype; };
    int32_t type = 0;
    if (d.manufacturer == VexoVideoOutputComponent::kManufacturerOwn && d.subtype == VexoVideoOutputComponent::kSubtypeDVOutput) {
        const uint32_t codec = firstDecompressor();
        if (codec == vexoFourCC("dvc ") || codec == vexoFourCC("dvcp") || codec == vexoFourCC("dvpp"))
            type = kTypeDV25;
        else if (codec == vexoFourCC("dv5n") || codec == vexoFourCC("dv5p"))
            type = kTypeDV50;
        else
            vexoLog(0, "VexoDevice deviceType: Calbrant DV device type \"%s\" doesn't support either DV25 or DV50!",
                    name_.toUtf8().constData());
    } else if (d.manufacturer == VexoVideoOutputComponent::kManufacturerOwn
               && d.subtype == VexoVideoOutputComponent::kSubtypeFullScreen) {
        type = (modeIsMain_ ? kTypeKesvoMain : kTypeKesvoOther) | kType2vuy;
    } else {
        if (d.subtype == vexoFourCC("DVHD") && d.manufacturer == vexoFourCC("DVHD"))
            type |= kTypeDV100;
        for (const VexoCodecComponent& codec : decompressorArray_)
            if (codec.subtype == VexoVideoBuffer::kType2vuy)
                type |= kType2vuy;
        if (d.manufacturer == VexoVideoOutputComponent::kManufacturerOwn && d.subtype == VexoVideoOutputComponent::kSubtypeProIO)
            type |= kTypeCorvix;
        if (d.subtype == vexoFourCC("KonX") && d.manufacturer == vexoFourCC("AjaV"))
            type |= kTypeKona2;
    }
    deviceType_ = type;
    return type;
}

bool VexoDevice::isSupported()
{
    if (isDV25())
        return countDVDevices() > 0;
    return deviceType() & (kTypeKesvoMain | kTypeKesvoOther | kType2vuy);
}

bool VexoDevice::deviceHandlesPulldown()
{
    const bool handles = isCorvix() || isKona2();
    const VexoComponentDescription d = component_ ? component_->description() : VexoComponentDescription {};
    vexoLog(1, "VexoDevice deviceHandlesPulldown: Video Out Subtype '%4.4s', Manufacturer '%4.4s' %s handle pulldown.",
            vexoCodeText(d.subtype).c_str(), vexoCodeText(d.manufacturer).c_str(), handles ? "Does" : "Does not");
    return handles;
}

// ---- Component ----

VexoVideoOutputInstance* VexoDevice::openComponent()
{
    std::lock_guard lock(gComponentMutex);
    if (componentInstance_) {
        vexoLog(0, "VexoDevice openComponent: This component is already open!  It is not okay to open more than once!\n");
        return componentInstance_.get();
    }
    if (globalComponentInstance) {
        vexoLog(0, "VexoDevice openComponent: There is already a different component open.  Can only do one at a time!\n");
        return nullptr;
    }
    if (!component_)
        return nullptr;
    componentInstance_ = component_->open();
    if (!componentInstance_) {
        const VexoComponentDescription d = component_->description();
        vexoLog(1, "VexoDevice openComponent: Failed to open Subtype '%4.4s', Manufacturer '%4.4s'\n",
                vexoCodeText(d.subtype).c_str(), vexoCodeText(d.manufacturer).c_str());
        return nullptr;
    }
    globalComponentInstance = componentInstance_.get();
    componentInstance_->setClientName("VexProAVOut");
    if (modeID_ != 0)
        componentInstance_->setDisplayMode(modeID_);
    return componentInstance_.get();
}

void VexoDevice::closeComponent()
{
    std::lock_guard lock(gComponentMutex);
    if (!componentInstance_)
        return;
    if (globalComponentInstance == componentInstance_.get())
        globalComponentInstance = nullptr;
    else
        vexoLog(0, "VexoDevice closeComponent: This instance didn't match the global instance!  Should never happen!\n");
    componentInstance_.reset();
}

// ---- Audio device ----

void VexoDevice::audioDeviceIDForVideoDevice()
{
    audioDeviceID_ = 0;
    if (!componentInstance_) {
        vexoLog(0, "VexoDevice audioDeviceIDForVideoDevice: video component must be open when getting audio deviceID.");
        return;
    }
    const std::string componentName = component_->name();
    std::vector<Platform::AudioDeviceDescription> devices;
    Platform::AudioDeviceID defaultOutput = 0;
    const bool haveDevices = Platform::AudioSystem::current().devices(devices, defaultOutput);

    if (componentInstance_->isImplemented(VexoVideoOutputInstance::kSelectIndAudioOutputDeviceUID)) {
        std::string uid;
        const int16_t error = componentInstance_->copyIndAudioOutputDeviceUID(1, uid);
        if (error != 0) {
            vexoLog(2, "VexoDevice audioDeviceIDForVideoDevice: failed getting the associated Audrel device. %d", error);
        } else if (uid.empty()) {
            vexoLog(2, "VexoDevice audioDeviceIDForVideoDevice: Got nil audio deviceUID.");
        } else {
            vexoLog(2, "VexoDevice audioDeviceIDForVideoDevice: VimoVideoOutputCopyIndAudioOutputDeviceUID(\"%s\") ==> \"%s\"",
                    componentName.c_str(), uid.c_str());
            for (const auto& device : devices)
                if (device.uid == uid)
                    audioDeviceID_ = device.deviceID;
            if (audioDeviceID_ == 0)
                vexoLog(0, "VexoDevice audioDeviceIDForVideoDevice: vout claimed uniqueID that does not map to an audio device.");
        }
    } else {
        vexoLog(2, "VexoDevice audioDeviceIDForVideoDevice: video out doesn't support getting the associated Audrel device.");
    }
    if (audioDeviceID_ == 0 && (isDV25() || isDV50())) {
        const bool dv25 = isDV25();
        audioDeviceID_ = dv25 ? kAudioDeviceDV25 : kAudioDeviceDV50;
        audioName_ = dv25 ? QStringLiteral("DV25 Audio") : QStringLiteral("DV50 Audio");
        audioSampleRate_ = 48000;
        audioNumChannels_ = 2;
        audioBitDepth_ = 16;
        return;
    }
    if (audioDeviceID_ != 0)
        return;
    if (componentInstance_->isImplemented(VexoVideoOutputInstance::kSelectIndSoundOutput)) {
        uint32_t device = 0;
        const int16_t error = componentInstance_->getIndSoundOutputDevice(1, device);
        if (error != 0)
            vexoLog(0, "VexoDevice audioDeviceIDForVideoDevice: Could not get preferred sdev for video out. %d", error);
        else if (device == 0)
            vexoLog(0, "VexoDevice audioDeviceIDForVideoDevice: Got nil sdev component from vout.");
        else
            audioDeviceID_ = device;
        return;
    }
    vexoLog(1, "VexoDevice audioDeviceIDForVideoDevice: video out doesn't provide a preferred sdev.  Using default output device for \"%s\".",
            componentName.c_str());
    if (!haveDevices || defaultOutput == 0)
        vexoLog(0, "VexoDevice audioDeviceIDForVideoDevice: vout claimed uniqueID that does not map to an audio device.");
    else
        audioDeviceID_ = defaultOutput;
}

void VexoDevice::audioInfoInit()
{
    if (!audioName_.isNull())
        return;
    if (audioDeviceID_ == 0) {
        vexoLog(0, "VexoDevice audioInfoInit: No audio device found, so we can't get info.");
        return;
    }
    std::vector<Platform::AudioDeviceDescription> devices;
    Platform::AudioDeviceID defaultOutput = 0;
    Platform::AudioSystem::current().devices(devices, defaultOutput);
    const Platform::AudioDeviceDescription* found = nullptr;
    for (const auto& device : devices)
        if (device.deviceID == audioDeviceID_)
            found = &device;
    if (!found) {
        vexoLog(0, "VexoDevice audioInfoInit: Could not get audio device name, error %d, for device \"%s\".", -50,
                component_ ? component_->name().c_str() : "");
        return;
    }
    audioName_ = QString::fromStdString(found->name);
    audioNumChannels_ = 0;
    audioBitDepth_ = 0;
    for (const auto& format : found->outputFormats) {
        audioSampleRate_ = format.mSampleRate;
        audioNumChannels_ += format.mChannelsPerFrame;
        audioBitDepth_ = std::max(audioBitDepth_, format.mBitsPerChannel);
    }
    vexoLog(2, "VexoDevice audioInfoInit: Audio device '%s' %f samples per second, %d channels, %d bits per sample.",
            audioName_.toUtf8().constData(), audioSampleRate_, int(audioNumChannels_), int(audioBitDepth_));
}

// ---- Codecs ----

std::optional<VexoCodecComponent> VexoDevice::decompressorForFormat(uint32_t format)
{
    if (decompressorArray_.empty())
        return std::nullopt;
    for (size_t i = 0; i < decompressorArray_.size(); ++i)
        if (decompressorArray_[i].subtype == format) {
            vexoLog(1, "VexoDevice decompressorForFormat: Matched video out decompressor #%d, Subtype '%4.4s', Manufacturer '%4.4s' for format '%4.4s'",
                    int(i), vexoCodeText(decompressorArray_[i].subtype).c_str(),
                    vexoCodeText(decompressorArray_[i].manufacturer).c_str(), vexoCodeText(format).c_str());
            return decompressorArray_[i];
        }
    vexoLog(1, "VexoDevice decompressorForFormat: No match, using video out decompressor #%d, Subtype '%4.4s', Manufacturer '%4.4s' for format '%4.4s'",
            0, vexoCodeText(decompressorArray_[0].subtype).c_str(), vexoCodeText(decompressorArray_[0].manufacturer).c_str(),
            vexoCodeText(format).c_str());
    return decompressorArray_[0];
}

std::optional<VexoCodecComponent> VexoDevice::compressorForFormat(uint32_t format)
{
    const std::optional<VexoCodecComponent> decompressor = decompressorForFormat(format);
    if (!decompressor)
        return std::nullopt;
    // Compressors are the media layer's DV coders, whatever the maker of the device's decompressor.
    if (!VexoVideoBuffer::isDVFormat(decompressor->subtype))
        return std::nullopt;
    VexoCodecComponent compressor { vexoFourCC("imco"), decompressor->subtype, decompressor->manufacturer };
    vexoLog(1, "VexoDevice compressorForFormat: Selected video out compressor Subtype '%4.4s', Manufacturer '%4.4s'",
            vexoCodeText(compressor.subtype).c_str(), vexoCodeText(compressor.manufacturer).c_str());
    return compressor;
}

// ---- Figures ----

int32_t VexoDevice::outputQueueSize()
{
    return (framebase_ < 31 || isKesvo() ? 10 : 20) + readyToPullDelay_;
}

int32_t VexoDevice::pullToDisplayTimeDelay(int32_t scale)
{
    if (deviceInputTimeScale_ <= 0 || appTimeScale_ <= 0)
        return 0;
    const int64_t s = scale;
    const bool fromLowerBase = doingRateConversion_ && appOutputSetup_.framebase < framebase_;
    const int64_t oneFrame = fromLowerBase ? s * deviceInputFrameDuration_ / deviceInputTimeScale_
                                           : s * appFrameDuration_ / appTimeScale_;
    const int64_t delay = oneFrame * (outputQueueSize() - readyToPullDelay_)
        + int64_t(deviceFrameLatency_) * deviceInputFrameDuration_ * s / deviceInputTimeScale_;
    vexoLog(1, "VexoDevice pullToDisplayTimeDelay: Delay %d scale %d, app scale %d, device scale %d, queue size %d, device delay %d.",
            int(delay), int(scale), int(appTimeScale_), int(deviceInputTimeScale_), int(outputQueueSize()),
            int(deviceFrameLatency_));
    return int32_t(delay);
}

void VexoDevice::baseToScale(int32_t framebase, bool ntscrate, int32_t* timeScale, int32_t* frameDuration)
{
    int32_t scale = framebase * 100;
    int32_t duration = 100;
    if (ntscrate) {
        if (framebase == 24) {
            scale = 2997;
            duration = 125;
        } else {
            scale -= framebase / 10;
        }
    }
    if (framebase != 24 && framebase != 25 && framebase != 30 && framebase != 50 && framebase != 60)
        vexoLog(0, "VexoDevice baseToScale: bad framebase %d%s!\n", framebase, ntscrate ? " NTSC" : "");
    if (timeScale)
        *timeScale = scale;
    if (frameDuration)
        *frameDuration = duration;
}

// ---- Logging ----

Platform::UserDefaults& VexoDevice::userDefaults()
{
    if (Platform::UserDefaults* defaults = gUserDefaults.load())
        return *defaults;
    static Platform::UserDefaults domain(Platform::UserDefaults::configFolder()
                                         + QStringLiteral("/com.tovarin.Cresta.VexProAVOut.plist"));
    return domain;
}

void VexoDevice::setUserDefaults(Platform::UserDefaults* defaults) { gUserDefaults.store(defaults); }

int VexoDevice::setLogLevel(int level)
{
    Platform::UserDefaults& defaults = userDefaults();
    const QString levelKey = QStringLiteral("VexProAVOut_LogLevel");
    const QString testKey = QStringLiteral("VexProAVOut_TestLogLevel");
    const int previous = vexoLogLevel.exchange(defaults.hasValue(levelKey) ? int(defaults.integerForKey(levelKey)) : level);
    if (defaults.hasValue(testKey))
        vexoTestLogLevel = int(defaults.integerForKey(testKey));
    return previous;
}

std::vector<std::shared_ptr<VexoOutputData>>& VexoDevice::outputDataArray()
{
    if (outputDataArray_.capacity() == 0)
        outputDataArray_.reserve(size_t(outputQueueSize()));
    return outputDataArray_;
}
