// Starting and stopping output on a video-output device: claiming the component, the set-up on the
// data-pull thread (rate decisions, time bases, slots, codec sequences, priming, first pass of frames)
// and the tear-down.
#include "VexoDevice.h"

#include "VexoDVFrame.h"
#include "VexoLog.h"

#include <chrono>
#include <cmath>
#include <system_error>

namespace {

constexpr int32_t kVexoDeviceOutputGamma18 = 0x1cccc;
constexpr auto kStartWait = std::chrono::seconds(5);
constexpr auto kSlotsWait = std::chrono::seconds(1);
// A DV-audio device starts its frames once the DV output has taken this many more, checking every
// 100 ms of the device clock at most 100 times.
constexpr unsigned long kDVStartFrames = 10;
constexpr int kDVStartChecks = 100;
constexpr double kDVStartCheckSeconds = 0.1;

const char* ntscText(bool ntsc) { return ntsc ? " NTSC" : ""; }

} // namespace

void VexoDevice::useDevice(const poDeviceSetupInfo* setup)
{
    if (setup)
        startOutput(*setup);
    else
        stopOutput();
}

void VexoDevice::setDesiredOutputAudioFormat(const VexoAudioFormat* format, const int32_t* channelMap)
{
    if (format && format != &appOutputSetup_.desiredAudioFormat) {
        if (!(format->formatFlags & VexoAudioFormat::kFlagIsNonInterleaved))
            vexoLog(1, "VexoDevice setDesiredOutputAudioFormat: Warning!  Using interleaved format!");
        appOutputSetup_.desiredAudioFormat = *format;
    }
    if (channelMap && channelMap == channelMap_.data())
        return;
    // The client's map has one entry per channel it supplies; the device keeps its own copy.
    if (channelMap)
        channelMap_.assign(channelMap, channelMap + appOutputSetup_.desiredAudioFormat.channelsPerFrame);
    else
        channelMap_.clear();
}

// ---- Start ----

void VexoDevice::startOutput(const poDeviceSetupInfo& setup)
{
    if (openInstance() || inUse_) {
        vexoLog(0, "VexoDevice useDevice: Already inUse or another component already open!\n");
        return;
    }
    // Without a frame base on both sides there is no pace to keep.
    if (setup.framebase <= 0 || framebase_ <= 0) {
        vexoLog(0, "VexoDevice baseToScale: bad framebase %d%s!\n", setup.framebase <= 0 ? setup.framebase : framebase_,
                ntscText(setup.framebase <= 0 ? setup.ntscrate : ntscrate_));
        return;
    }
    if (!openComponent())
        return;
    if (componentInstance_->begin() != 0) {
        vexoLog(0, "VexoDevice useDevice: Failed to get exclusive access to device!\n");
        closeComponent();
        return;
    }
    reapDataPullThread();

    inUse_ = true;
    videoClockInstance_ = componentInstance_->clock();
    if (!videoClockInstance_) {
        vexoLog(0, "VexoDevice useDevice: video out has no clock!\n");
    } else {
        const VexoComponentDescription d = component_->description();
        vexoLog(1, "VexoDevice useDevice: clock Type '%4.4s', Subtype '%4.4s', Manufacturer '%4.4s'\n", "clok",
                vexoCodeText(d.subtype).c_str(), vexoCodeText(d.manufacturer).c_str());
    }
    if (const int16_t error = componentInstance_->getGWorld(gworld_))
        vexoLog(0, "VexoDevice useDevice: error %d from VimoVideoOutputGetGWorld!", error);

    appOutputSetup_ = setup;
    if (!appOutputSetup_.imageDescriptionHandle)
        vexoLog(0, "VexoDevice useDevice: no ImageDescription provided!");
    if (isKesvo() && appOutputSetup_.imageDescriptionHandle) {
        VexoImageDescription& description = *appOutputSetup_.imageDescriptionHandle;
        if (description.gama.value_or(0) != kVexoDeviceOutputGamma18) {
            if (description.gama)
                vexoLog(1, "VexoDevice useDevice: removing image description gamma entry %d of 0x%x because Kesvo needs 0x1cccc (1.8).",
                        1, unsigned(*description.gama));
            description.gama = kVexoDeviceOutputGamma18;
            vexoLog(1, "VexoDevice useDevice: added image description gamma entry of 0x1cccc (1.8) for Kesvo.");
        }
        const float aspect = VexoVideoBuffer::pixelAspectRatioForImageDescription(description);
        if (aspect == 40.0f / 33.0f || aspect == 512.0f / 351.0f)
            componentInstance_->callRoutine(VexoVideoOutputInstance::kSelectAnamorphic, 1);
    }
    appOutputSetup_.channelMap = nullptr;
    setDesiredOutputAudioFormat(&appOutputSetup_.desiredAudioFormat, setup.channelMap);
    appOutputSetup_.channelMap = channelMap_.empty() ? nullptr : channelMap_.data();

    std::unique_lock lock(stateMutex_);
    startingOutput_ = true;
    waitForStartingOutput_ = true;
    dataPullThreadIsActive_ = true;
    stopOnThread_ = false;
    try {
        dataPullThread_ = std::thread([this] { dataPullThread(); });
    } catch (const std::system_error& error) {
        // No thread: give everything back so that the device is idle again.
        vexoLog(0, "VexoDevice useDevice: could not start the data-pull thread (%s)!", error.what());
        startingOutput_ = waitForStartingOutput_ = dataPullThreadIsActive_ = false;
        inUse_ = false;
        lock.unlock();
        componentInstance_->end();
        videoClockInstance_ = nullptr;
        gworld_.reset();
        closeComponent();
        appOutputSetup_ = poDeviceSetupInfo {};
        channelMap_.clear();
        return;
    }
    if (!stateChanged_.wait_for(lock, kStartWait, [this] { return !startingOutput_ || !waitForStartingOutput_; }))
        vexoLog(0, "VexoDevice useDevice: timed out after %d seconds waiting for the output to start.",
                int(std::chrono::duration_cast<std::chrono::seconds>(kStartWait).count()));
}

// ---- Stop ----

void VexoDevice::reapDataPullThread()
{
    // A stop made on the data-pull thread leaves that thread to end by itself; a client that starts
    // again from its halting callback is on that very thread, which cannot wait for itself.
    if (!dataPullThread_.joinable())
        return;
    if (dataPullThread_.get_id() == std::this_thread::get_id())
        dataPullThread_.detach();
    else
        dataPullThread_.join();
}

int16_t VexoDevice::stopResult()
{
    std::lock_guard lock(stateMutex_);
    if (readyToPullCount_ == 0 || outputDataArray_.empty())
        return 0;
    return outputDataArray_[size_t(nextPullOutputIndex_) % outputDataArray_.size()]->result();
}

void VexoDevice::stopOutput()
{
    {
        std::lock_guard lock(stateMutex_);
        if (!inUse_ || !componentInstance_ || openInstance() != componentInstance_.get()) {
            vexoLog(0, "VexoDevice useDevice: Not inUse or wrong component!\n");
            return;
        }
        inUse_ = false;
        stateChanged_.notify_all();
        if (dataPullThread_.joinable() && dataPullThread_.get_id() == std::this_thread::get_id()) {
            // The thread cannot wait for itself: it finishes the stop when it leaves its loop.
            stopOnThread_ = true;
            return;
        }
    }
    // Nothing is freed while the thread may still use it.
    if (dataPullThread_.joinable())
        dataPullThread_.join();
    finishStop(stopResult());
}

void VexoDevice::finishStop(int16_t result)
{
    shutdownOutput();
    if (componentInstance_)
        componentInstance_->end();
    videoClockInstance_ = nullptr;
    gworld_.reset();
    closeComponent();
    appOutputSetup_.imageDescriptionHandle.reset();
    setDesiredOutputAudioFormat(nullptr, nullptr);
    appOutputSetup_.channelMap = nullptr;
    // The client's callbacks are let go once the output has ended, so the device keeps nothing of it alive.
    const auto halting = std::move(appOutputSetup_.outputHaltingCallback);
    appOutputSetup_.pullCallback = nullptr;
    appOutputSetup_.videoBufferDoneCallback = nullptr;
    appOutputSetup_.outputHaltingCallback = nullptr;
    if (halting)
        halting(result);
}

// ---- Set-up ----

void VexoDevice::startupOutput()
{
    const VexoImageDescription clientDescription = appOutputSetup_.imageDescriptionHandle.value_or(
        VexoVideoBuffer::imageDescriptionForPixelType(VexoVideoBuffer::kType2vuy, width_, height_));
    localBuffer_ = VexoVideoBuffer::bufferForImageDescription(clientDescription);

    const int32_t appBase = appOutputSetup_.framebase;
    const bool appNtsc = appOutputSetup_.ntscrate;
    doingRateConversion_ = doingPulldown_ = false;
    if ((appBase != framebase_ || appNtsc != ntscrate_) && !isKesvo()) {
        doingRateConversion_ = true;
        if (appBase == 24 && appNtsc && framebase_ == 30 && ntscrate_ && localBuffer_ && localBuffer_->canHaveFields()) {
            const int h = localBuffer_->height();
            if (deviceHandlesPulldown()) {
                doingRateConversion_ = false;
                vexoLog(1, "VexoDevice startupOutput: Device will handle 3:2 pulldown from 23.98 to 29.97.");
            } else if (h == height_ || (h == 480 && height_ == 486) || (h == 486 && height_ == 480)) {
                doingPulldown_ = true;
                vexoLog(1, "VexoDevice startupOutput: Software will handle 3:2 pulldown from 23.98 to 29.97.");
            }
        } else {
            vexoLog(1, "VexoDevice startupOutput: Software will handle rate conversion from %d%s to %d%s.", appBase,
                    ntscText(appNtsc), framebase_, ntscText(ntscrate_));
        }
    }

    const int32_t slotCount = outputQueueSize();
    if (doingPulldown_)
        for (int32_t i = 0; i < slotCount; ++i)
            localVideoBufferArray_.push_back(VexoVideoBuffer::bufferForImageDescription(clientDescription));

    poTimeBase_ = VexoTimeBase::timeBaseForClock(videoClockInstance_);
    {
        std::lock_guard lock(stateMutex_);
        auto& array = outputDataArray();
        for (int32_t i = 0; i < slotCount; ++i) {
            auto slot = std::make_shared<VexoOutputData>();
            slot->setLocalVideoBuffer(localBuffer_);
            array.push_back(std::move(slot));
        }
    }

    if (isCompressed()) {
        const std::optional<VexoCodecComponent> compressor = compressorForFormat(clientDescription.cType);
        if (compressor && localBuffer_) {
            deviceCompressor_ = VexoCompressor::sequenceForVideoBuffer(*localBuffer_, bounds(), compressor->subtype);
            decompressorForFormat(deviceCompressor_->compressionFormat());
            deviceDecompressor_ = VexoDecompressor::sequenceForImageDescription(deviceCompressor_->imageDescription(),
                                                                                gworld_, false);
        }
    } else {
        decompressorForFormat(clientDescription.cType);
        const bool scale = clientDescription.height > height_ && !(clientDescription.height == 486 && height_ == 480);
        deviceDecompressor_ = VexoDecompressor::sequenceForImageDescription(clientDescription, gworld_, scale);
    }

    if (doingRateConversion_)
        baseToScale(framebase_, ntscrate_, &deviceInputTimeScale_, &deviceInputFrameDuration_);
    else
        baseToScale(appBase, appNtsc, &deviceInputTimeScale_, &deviceInputFrameDuration_);
    baseToScale(appBase, appNtsc, &appTimeScale_, &appFrameDuration_);
    vexoLog(1, "VexoDevice startupOutput: Device base %d%s, scale %d, frameDur %d.  App base %d%s, scale %d, frameDur %d.",
            doingRateConversion_ ? framebase_ : appBase, ntscText(doingRateConversion_ ? ntscrate_ : appNtsc),
            deviceInputTimeScale_, deviceInputFrameDuration_, appBase, ntscText(appNtsc), appTimeScale_, appFrameDuration_);

    nextPullOutputIndex_ = 0;
    nextDVOutputIndex_ = 0;
    readyToPullCount_ = 0;
    framesSent_ = 0;
    framesCompleted_ = 0;
    framesDropped_ = 0;
    completionDropsSeen_ = 0;
    framesOutstanding_ = 0;
    nextOutputFrameTime_ = deviceInputFrameDuration_;
    pullLog_ = PullLog {};

    setupAudio();
    const bool dvAudio = isDVAudio();
    const unsigned long dvFramesAtStart = dvAudio ? VexoDVFramesProcessed() : 0;

    // Prime the device with the blank frame.
    if (localBuffer_ && deviceDecompressor_) {
        if (isCompressed()) {
            if (deviceCompressor_ && localBuffer_->compressedSize() == 0)
                deviceCompressor_->compressFrameFromVideoBuffer(*localBuffer_);
            deviceDecompressor_->decompressFrameData(localBuffer_->compressedBuffer(), size_t(localBuffer_->compressedSize()));
        } else {
            int16_t result = deviceDecompressor_->decompressFrameData(localBuffer_->baseAddress(), size_t(localBuffer_->dataSize()));
            if (result == kNoCodecError && localBuffer_->height() != height_) {
                scalingOutput_ = true;
                localBuffer_->scaleBufferToWidth(width_, height_);
                const VexoVideoBuffer::Ptr& scaled = localBuffer_->scaledBuffer();
                if (scaled) {
                    decompressorForFormat(scaled->imageDescription().cType);
                    deviceDecompressor_ = VexoDecompressor::sequenceForImageDescription(scaled->imageDescription(), gworld_, false);
                    result = deviceDecompressor_->decompressFrameData(scaled->baseAddress(), size_t(scaled->dataSize()));
                }
                vexoLog(1, "VexoDevice startupOutput: Setup for software scaling from (%dx%d) to (%dx%d).  Result %d.",
                        localBuffer_->width(), localBuffer_->height(), width_, height_, result);
            }
        }
    }

    if (dvAudio && !waitForDVOutput(dvFramesAtStart))
        return;

    poTimeBase_->setRate(1.0);
    startAudioUnit();

    // First pass: every slot in order, so the ready count grows as the device finishes them.
    int32_t clientFrames = 0;
    const auto appTime = [this](int64_t frames) { return double(frames * appFrameDuration_) / appTimeScale_; };
    const auto deviceTime = [this](int64_t frames) { return double(frames * deviceInputFrameDuration_) / deviceInputTimeScale_; };
    for (const auto& slot : outputDataArray_) {
        const bool advance = !doingRateConversion_ || deviceTime(framesSent_ + 1) > appTime(clientFrames);
        const bool send = !doingRateConversion_ || appTime(clientFrames + 1) > deviceTime(framesSent_);
        VexoFrameTimeRecord& when = *slot->frameTimeRecordPtr();
        when.value = nextOutputFrameTime_;
        when.scale = deviceInputTimeScale_;
        when.base = poTimeBase_.get();
        when.duration = deviceInputFrameDuration_;
        when.rate = 0x10000;
        when.recordSize = 56;
        VexoCompletionRecord& completion = *slot->completionRecordPtr();
        completion.proc = VideoOutWriteCompletion;
        completion.refcon = send ? slot.get() : nullptr;
        if (send) {
            if (slot->localVideoBuffer())
                sendFrame(*slot, *slot->localVideoBuffer());
            nextOutputFrameTime_ += deviceInputFrameDuration_;
            ++framesSent_;
        }
        if (advance)
            ++clientFrames;
    }
    // The client's frames continue where the first pass left off, also when no audio was set up.
    framesPulled_ = clientFrames;
    if (dvAudio)
        registerDVPull();
}

bool VexoDevice::waitForDVOutput(unsigned long framesAtStart)
{
    {
        std::lock_guard lock(stateMutex_);
        waitForStartingOutput_ = false;
        stateChanged_.notify_all();
    }
    const auto running = [framesAtStart] { return VexoDVFramesProcessed() > framesAtStart + kDVStartFrames; };
    int checksLeft = kDVStartChecks;
    while (inUse_ && !running() && checksLeft-- > 0)
        sleepDevice(kDVStartCheckSeconds, running);
    vexoLog(1, "VexoDevice startupOutput: DV started processing with %d frames and now has %d.  timeout %d",
            int(framesAtStart), int(VexoDVFramesProcessed()), checksLeft);
    return inUse_;
}

// ---- Tear-down ----

void VexoDevice::shutdownOutput()
{
    std::unique_lock lock(stateMutex_);
    if (!stateChanged_.wait_for(lock, kStartWait, [this] { return !startingOutput_; })) {
        vexoLog(1, "VexoDevice shutdownOutput: timed out after %d seconds waiting for startingUp_ to clear!",
                int(std::chrono::duration_cast<std::chrono::seconds>(kStartWait).count()));
        startingOutput_ = false;
    }
    lock.unlock();
    // No audio pull may reach the slots once they start to go.
    teardownAudio();
    // The component reports every frame it still holds; its reports take the state mutex.
    if (componentInstance_)
        componentInstance_->flush();
    lock.lock();
    const bool allBack = stateChanged_.wait_for(lock, kSlotsWait, [this] {
        return !dataPullThreadIsActive_ && framesOutstanding_ == 0;
    });
    if (!allBack)
        vexoLog(1, "VexoDevice shutdownOutput: timed out after a second waiting for %d frames to be free.  Got only %d.",
                int(outputDataArray_.size()), int(outputDataArray_.size()) - int(framesOutstanding_));
    auto ring = std::move(outputDataArray_);
    outputDataArray_.clear();
    lock.unlock();

    deviceCompressor_.reset();
    deviceDecompressor_.reset();
    scalingOutput_ = false;
    poTimeBase_.reset();

    for (const auto& slot : ring)
        giveBackVideoBuffer(*slot);
    ring.clear();
    localVideoBufferArray_.clear();
    localBuffer_.reset();
    shiftBuffer_.reset();
    readyForOutput_ = false;
}
