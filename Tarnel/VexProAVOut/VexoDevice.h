// One display mode of one video-output component (or the entry "None"): what the device is (name,
// raster, rate, pixel type, decompressors, capabilities, kind, the audio device that belongs to it),
// and, while in use, the output itself: `useDevice` claims the component, starts the data-pull thread
// and waits until it has set the output up; the thread paces the output from a ring of output slots,
// asks the client to fill each slot, converts the client's rate to the device's and hands each frame
// to the component, which reports it back when it is done with it.
#pragma once

#include "VexoAudioBuffer.h"
#include "VexoCodec.h"
#include "VexoOutputData.h"
#include "VexoVideoOutputComponent.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "Audio/AudioOutputUnit.h"
#include "Media/SoundConversion.h"

namespace Platform {
class UserDefaults;
}

// When the samples of an audio pull are to be heard, as the audio output knows it.
struct VexoAudioTimeStamp {
    double sampleTime = 0;
    uint64_t hostTime = 0;
    bool sampleTimeValid = false;
};

// What a client passes to start output.
struct poDeviceSetupInfo {
    // Called on the data-pull thread once per output frame with the slot to fill (a video buffer, and
    // the frame's audio in the slot's audio buffer).
    std::function<void(VexoOutputData&)> pullCallback;
    // A video buffer the device no longer needs.
    std::function<void(const VexoVideoBuffer::Ptr&)> videoBufferDoneCallback;
    // Output stopped, with the stop result.
    std::function<void(int16_t)> outputHaltingCallback;
    // Format of the frames the client will supply.
    std::optional<VexoImageDescription> imageDescriptionHandle;
    int32_t framebase = 0;
    bool ntscrate = false;
    VexoAudioFormat desiredAudioFormat;
    // One output channel number per client channel (desiredAudioFormat.channelsPerFrame entries), or null.
    const int32_t* channelMap = nullptr;
};

class VexoDevice : public std::enable_shared_from_this<VexoDevice> {
public:
    using Ptr = std::shared_ptr<VexoDevice>;

    // Kinds of device (bits of deviceType).
    enum : int32_t {
        kTypeDV25 = 1,
        kTypeDV50 = 2,
        kTypeDV100 = 4,
        kTypeKesvoMain = 8,
        kTypeKesvoOther = 16,
        kType2vuy = 32,
        kTypeCorvix = 64,
        kTypeKona2 = 128,
    };
    static constexpr int32_t kReadyToPullDelay = 3;
    static constexpr uint32_t kAudioDeviceDV25 = 0x64763235; // 'dv25'
    static constexpr uint32_t kAudioDeviceDV50 = 0x64763530; // 'dv50'
    static constexpr int16_t kNoCodecError = -8961;

    VexoDevice();
    ~VexoDevice();
    VexoDevice(const VexoDevice&) = delete;
    VexoDevice& operator=(const VexoDevice&) = delete;

    // ---- Creation and identity ----
    static Ptr deviceNone();
    // Mode index counted from 1; null when the mode is not valid.
    static Ptr deviceValidatedForComponent(std::shared_ptr<VexoVideoOutputComponent> component, int modeIndex);
    bool initValidatedForComponent(std::shared_ptr<VexoVideoOutputComponent> component, int modeIndex);
    void _setName(const QString& name) { name_ = name; }
    // Stores "** " followed by the name; a null name clears it.
    void _setUnlocalizedName(const QString& name);

    const std::shared_ptr<VexoVideoOutputComponent>& component() const { return component_; }
    VexoVideoOutputInstance* componentInstance() const { return componentInstance_.get(); }
    int32_t displayModeCount() const { return displayModeCount_; }
    int32_t modeID() const { return modeID_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    int32_t frameRate() const { return frameRate_; }
    int32_t framebase() const { return framebase_; }
    bool ntscrate() const { return ntscrate_; }
    uint32_t pixelType() const { return pixelType_; }
    QString name() const { return name_; }
    QString unlocalizedName() const { return unlocalizedName_; }
    int32_t decompressorCount() const { return decompressorCount_; }
    const std::vector<VexoCodecComponent>& decompressorArray() const { return decompressorArray_; }
    bool hasOptions() const { return hasOptions_; }
    bool hasEchoPort() const { return hasEchoPort_; }
    bool handlesAnamorphic() const { return handlesAnamorphic_; }
    bool handlesProgressive() const { return handlesProgressive_; }
    int32_t deviceFrameLatency() const { return deviceFrameLatency_; }
    bool inUse() const { return inUse_.load(); }
    uint32_t audioDeviceID() const { return audioDeviceID_; }
    QString audioName() const { return audioName_; }
    double audioSampleRate() const { return audioSampleRate_; }
    uint32_t audioNumChannels() const { return audioNumChannels_; }
    uint32_t audioBitDepth() const { return audioBitDepth_; }
    const VexoClock* videoClockInstance() const { return videoClockInstance_; }
    const VexoVideoBuffer::Ptr& gworld() const { return gworld_; }
    const VexoDecompressor::Ptr& deviceDecompressor() const { return deviceDecompressor_; }
    const VexoTimeBase::Ptr& poTimeBase() const { return poTimeBase_; }
    bool readyForOutput() const { return readyForOutput_.load(); }
    std::vector<std::shared_ptr<VexoOutputData>>& outputDataArray();
    VexoRect bounds() const { return { 0, 0, width_, height_ }; }

    // ---- Kinds ----
    int32_t deviceType();
    bool isDV() { return deviceType() & (kTypeDV25 | kTypeDV50 | kTypeDV100); }
    bool isDVAudio() { return deviceType() & (kTypeDV25 | kTypeDV50); }
    bool isDV25() { return deviceType() & kTypeDV25; }
    bool isDV50() { return deviceType() & kTypeDV50; }
    bool isDV100() { return deviceType() & kTypeDV100; }
    bool isKesvo() { return deviceType() & (kTypeKesvoMain | kTypeKesvoOther); }
    bool isKesvoMain() { return deviceType() & kTypeKesvoMain; }
    bool isCorvix() { return deviceType() & kTypeCorvix; }
    bool isKona2() { return deviceType() & kTypeKona2; }
    bool isCompressed() { return isDV(); }
    bool isSupported();
    // DV devices attached to the machine's DV output: none unless a DV frame writer (one that feeds
    // `VexoDVHandleWrite`) says how many it serves; there is no IEEE 1394 transmit here.
    static int countDVDevices() { return dvDeviceCount_.load(); }
    static void setDVDeviceCount(int count) { dvDeviceCount_ = count; }
    bool deviceHandlesPulldown();

    // ---- Component ----
    VexoVideoOutputInstance* openComponent();
    void closeComponent();

    // ---- Codecs ----
    std::optional<VexoCodecComponent> decompressorForFormat(uint32_t format);
    std::optional<VexoCodecComponent> compressorForFormat(uint32_t format);

    // ---- Figures ----
    int32_t outputQueueSize();
    int32_t pullToDisplayTimeDelay(int32_t scale);
    static void baseToScale(int32_t framebase, bool ntscrate, int32_t* timeScale, int32_t* frameDuration);

    // ---- Logging ----
    // The level under "VexProAVOut_LogLevel" in the module's defaults domain when set, else `level`;
    // the test bits from "VexProAVOut_TestLogLevel". Returns the previous level.
    static int setLogLevel(int level);
    // The defaults domain "com.tovarin.Cresta.VexProAVOut" (replaceable for tests; null restores it).
    static Platform::UserDefaults& userDefaults();
    static void setUserDefaults(Platform::UserDefaults* defaults);

    // ---- Output ----
    // Starts output with the set-up, or stops it with null. Stopping reports through the halting callback.
    void useDevice(const poDeviceSetupInfo* setup);
    void setDesiredOutputAudioFormat(const VexoAudioFormat* format, const int32_t* channelMap);
    const std::vector<int32_t>& channelMap() const { return channelMap_; }
    bool doingRateConversion() const { return doingRateConversion_; }
    bool doingPulldown() const { return doingPulldown_; }
    bool scalingOutput() const { return scalingOutput_; }
    int32_t deviceInputTimeScale() const { return deviceInputTimeScale_; }
    int32_t deviceInputFrameDuration() const { return deviceInputFrameDuration_; }
    int32_t appTimeScale() const { return appTimeScale_; }
    int32_t appFrameDuration() const { return appFrameDuration_; }
    int32_t framesPulled() const { return framesPulled_.load(); }
    int32_t framesSent() const { return framesSent_.load(); }
    int32_t framesCompleted() const { return framesCompleted_.load(); }
    uint32_t framesDropped() const { return framesDropped_.load(); }
    int32_t readyToPullCount() const { return readyToPullCount_.load(); }
    bool dataPullThreadIsActive() const;

    // ---- Audio ----
    // Fills `frames` sample frames of every buffer of `list` (the desired format) with the slots' audio
    // in order, skipping or inserting samples to keep step with the video; silence where there is
    // none. Runs on the audio output's real-time thread (or the DV output's); returns 0.
    int audrelPullFrames(uint32_t frames, VexoAudioBufferList& list, const VexoAudioTimeStamp* timeStamp);
    // One outgoing DV frame: the compressed frame due now into `frame` and its audio (`sampleCount`
    // sample frames in the DV audio format) into `audio`. Returns 0 or a conversion error.
    long dvFramePull(void* frame, unsigned long frameLength, VexoAudioBufferList* audio, unsigned long sampleCount);
    bool hasAudioOutput() const { return outputUnit_ != nullptr; }
    bool hasDVAudioConverter() const { return dvAudioConverter_ != nullptr; }
    // Sample frames the audio output got as silence because no slot had them, and DV frames sent again
    // because none was ready; for watching the output.
    int32_t missedAudioSamples() const { return audioBook_.missedSamples; }
    int32_t dvFramesMissed() const { return dvBook_.framesMissed; }

    // Completion of one slot's frame (the slot's frame-done routine calls it on the component's thread).
    void videoOutCompletion(VexoOutputData* slot, int16_t result);

private:
    friend void VideoOutWriteCompletion(int16_t result, int16_t flags, void* refcon);

    bool readModeList(VexoAtom& list);
    void audioDeviceIDForVideoDevice();
    void audioInfoInit();

    void startOutput(const poDeviceSetupInfo& setup);
    void stopOutput();
    void finishStop(int16_t result);
    void reapDataPullThread();
    void startupOutput();
    void shutdownOutput();
    void setupAudio();
    bool setupDVAudio(uint32_t maxClientSamples);
    bool setupAudioUnit();
    // Starts the output unit of a device that does not take DV audio.
    void startAudioUnit();
    // Registers the DV frame pull of a DV-audio device with the DV output.
    void registerDVPull();
    // After priming: lets the start return and waits until the DV output has taken ten frames beyond
    // `framesAtStart`. False when output stopped meanwhile.
    bool waitForDVOutput(unsigned long framesAtStart);
    void teardownAudio();
    void discardAudioUpTo(int32_t slot);
    void writeDVSilence(VexoAudioBufferList* audio, unsigned long sampleCount);
    bool desiredMatchesDVAudio() const;
    // The converter's input routine: the next samples of the slots, in host order.
    bool dvAudioConverterInput(const int16_t** data, int64_t* frames);
    void dataPullThread();
    // False when the thread should leave (the device went out of use).
    bool dataPullIteration();
    // Sleeps `seconds` on the device clock; wakes early when output stops or `done` holds.
    void sleepDevice(double seconds, const std::function<bool()>& done = {});
    int16_t sendFrame(VexoOutputData& slot, VexoVideoBuffer& frame);
    // Under stateMutex_.
    bool ownsSlot(const VexoOutputData* slot) const;
    int16_t stopResult();
    // Lets go of the slot's client buffer; the client gets it back once no slot holds it.
    void giveBackVideoBuffer(VexoOutputData& slot);
    void logSlotAudio(int level, const char* prefix);
    void testMessages(bool pulled, VexoOutputData& slot);
    static VexoVideoOutputInstance* openInstance();

    std::shared_ptr<VexoVideoOutputComponent> component_;
    std::unique_ptr<VexoVideoOutputInstance> componentInstance_;
    int32_t displayModeCount_ = 0;
    int32_t modeID_ = 0;
    int32_t width_ = 0, height_ = 0;
    int32_t frameRate_ = 0;
    int32_t framebase_ = 0;
    bool ntscrate_ = false;
    uint32_t pixelType_ = 0;
    QString name_;
    QString unlocalizedName_;
    int32_t decompressorCount_ = 0;
    std::vector<VexoCodecComponent> decompressorArray_;
    bool hasOptions_ = false, hasEchoPort_ = false, handlesAnamorphic_ = false, handlesProgressive_ = false;
    bool modeIsMain_ = false;
    int32_t deviceFrameLatency_ = 0;
    int32_t deviceType_ = 0;
    uint32_t audioDeviceID_ = 0;
    QString audioName_;
    double audioSampleRate_ = 0;
    uint32_t audioNumChannels_ = 0, audioBitDepth_ = 0;

    poDeviceSetupInfo appOutputSetup_;
    std::vector<int32_t> channelMap_;
    std::atomic<bool> inUse_ { false };
    const VexoClock* videoClockInstance_ = nullptr;
    VexoVideoBuffer::Ptr gworld_;
    VexoCompressor::Ptr deviceCompressor_;
    VexoDecompressor::Ptr deviceDecompressor_;
    VexoVideoBuffer::Ptr localBuffer_;
    bool scalingOutput_ = false, doingRateConversion_ = false, doingPulldown_ = false;
    VexoTimeBase::Ptr poTimeBase_;
    int32_t deviceInputTimeScale_ = 0, deviceInputFrameDuration_ = 0;
    int64_t nextOutputFrameTime_ = 0;
    int32_t appTimeScale_ = 0, appFrameDuration_ = 0;
    std::vector<std::shared_ptr<VexoOutputData>> outputDataArray_;
    std::vector<VexoVideoBuffer::Ptr> localVideoBufferArray_;
    // Written by the data-pull thread, the completion and the stop; read by all of them and by clients.
    std::atomic<int32_t> framesPulled_ { 0 }, framesSent_ { 0 }, framesCompleted_ { 0 };
    std::atomic<int64_t> audioSamplesCompleted_ { 0 };
    std::atomic<uint32_t> framesDropped_ { 0 };
    uint32_t completionDropsSeen_ = 0;
    int32_t nextPullOutputIndex_ = 0;
    std::atomic<int32_t> readyToPullCount_ { 0 };
    int32_t readyToPullDelay_ = kReadyToPullDelay;
    std::atomic<int32_t> framesOutstanding_ { 0 }; // frames the component holds and has not reported
    VexoVideoBuffer::Ptr shiftBuffer_;             // lower-field-first 576-line frames moved up one row
    // Bookkeeping of the data-pull thread's messages.
    struct PullLog {
        int32_t pullsSinceSkip = 0, lastSkipInterval = 0;
        int32_t lastAudioLead = 1;
        bool lastAudioMissing = true, lastVideoMissing = true;
        int32_t audioRun = 0, videoRun = 0;
        int32_t lastPullCount = 100;
    } pullLog_;
    VexoAudioFormat deviceAudioFormat_;
    std::unique_ptr<Platform::AudioOutputUnit> outputUnit_;
    std::unique_ptr<Platform::SoundConverter> dvAudioConverter_;
    std::vector<int16_t> dvAudioConverterInputBuf_; // host-order samples the converter takes
    VexoAudioBufferList dvConverterInputList_;
    uint32_t dvConverterRequest_ = 0;
    bool dvPullRegistered_ = false;
    // Bookkeeping of the audio pulls (reset when a pull finds no samples completed yet).
    struct AudioBook {
        double expectedNextTimeStamp = 0;
        uint32_t lastFramesDropped = 0;
        int32_t shouldHaveSkippedSamples = 0, shouldHaveMissedSamples = 0;
        int32_t skippedSamples = 0, missedSamples = 0;
    } audioBook_;
    // Bookkeeping of the DV frame pulls (reset when no frame is completed yet).
    struct DVBook {
        uint32_t lastFramesDropped = 0;
        int32_t framesOut = 0, framesSkipped = 0, framesMissed = 0;
    } dvBook_;
    std::atomic<int32_t> audioBufferIndexForOutput_ { 0 };
    int32_t nextDVOutputIndex_ = 0;
    std::atomic<bool> readyForOutput_ { false };

    // Start and stop hand over through this mutex and condition: the set-up's end, the thread's exit and
    // the end of output all notify it.
    mutable std::mutex stateMutex_;
    std::condition_variable stateChanged_;
    bool dataPullThreadIsActive_ = false;
    bool startingOutput_ = false;
    bool waitForStartingOutput_ = false;
    bool stopOnThread_ = false; // the data-pull thread stopped the output and finishes the stop itself
    int16_t stopResult_ = 0;
    std::thread dataPullThread_;
    static inline std::atomic<int> dvDeviceCount_ { 0 };
};

// The frame-done routine of the output slots: takes the active device of the shared device list.
void VideoOutWriteCompletion(int16_t result, int16_t flags, void* refcon);

// The module's test-message bits (from "VexProAVOut_TestLogLevel").
extern std::atomic<int> vexoTestLogLevel;
