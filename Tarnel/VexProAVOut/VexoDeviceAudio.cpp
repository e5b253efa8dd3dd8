// Audio of the professional video output: each slot carries its frame's audio, which either the
// audio output bound to the device pulls in real time (`audrelPullFrames`, keeping step with the
// video by skipping or inserting samples), or the DV output takes with each outgoing DV frame
// (`dvFramePull`), converted to the DV audio format when the client's differs.
#include "VexoDevice.h"

#include "VexoAudioUtility.h"
#include "VexoDVFrame.h"
#include "VexoDevices.h"
#include "VexoLog.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr uint32_t kFlagIsBigEndian = 0x2;
constexpr uint32_t kFlagIsPacked = 0x8;
constexpr uint32_t kDVAudioFlags = kFlagIsBigEndian | VexoAudioFormat::kFlagIsSignedInteger | kFlagIsPacked; // 14
constexpr long kParamError = -50;

uint32_t bytesPerSampleFrame(uint32_t channels, uint32_t bits) { return (channels * bits + 7) / 8; }

// The render callback of the audio output. The device is the callback's context: the output is
// stopped before the device lets go of anything the pull reads.
int AudioRenderProc(void* context, uint32_t frames, Platform::AudioBufferList* buffers)
{
    auto* device = static_cast<VexoDevice*>(context);
    if (!device || !buffers || buffers->mNumberBuffers == 0)
        return 0;
    // The list is handed on in the device's form without allocating: one interleaved buffer.
    thread_local VexoAudioBufferList list = [] {
        VexoAudioBufferList l;
        l.buffers.resize(1);
        return l;
    }();
    list.buffers[0].numberChannels = buffers->mBuffers[0].mNumberChannels;
    list.buffers[0].dataByteSize = buffers->mBuffers[0].mDataByteSize;
    list.buffers[0].data = buffers->mBuffers[0].mData;
    return device->audrelPullFrames(frames, list, nullptr);
}

// The routine registered with the DV output: the shared list's active device fills the frame.
long DVFramePullProc(void* frame, unsigned long frameLength, VexoAudioBufferList* audio, unsigned long sampleCount)
{
    const VexoDevice::Ptr device = VexoDevices::sharedVexoDevices().activeDevice();
    if (!device)
        return 0;
    return device->dvFramePull(frame, frameLength, audio, sampleCount);
}

void fillSilence(VexoAudioBufferList& list, uint64_t fromByte, uint64_t bytes)
{
    for (VexoAudioBufferData& b : list.buffers) {
        if (!b.data || fromByte >= b.dataByteSize)
            continue;
        std::memset(static_cast<uint8_t*>(b.data) + fromByte, 0, size_t(std::min<uint64_t>(bytes, b.dataByteSize - fromByte)));
    }
}

// The device's stream description and ours have the same fields in the same order.
VexoAudioFormat toVexoFormat(const Platform::AudioStreamBasicDescription& f)
{
    return { f.mSampleRate, f.mFormatID, f.mFormatFlags, f.mBytesPerPacket, f.mFramesPerPacket,
             f.mBytesPerFrame, f.mChannelsPerFrame, f.mBitsPerChannel, 0 };
}

Platform::AudioStreamBasicDescription toPlatformFormat(const VexoAudioFormat& f)
{
    Platform::AudioStreamBasicDescription d;
    d.mSampleRate = f.sampleRate;
    d.mFormatID = f.formatID;
    d.mFormatFlags = f.formatFlags;
    d.mBytesPerPacket = f.bytesPerPacket;
    d.mFramesPerPacket = f.framesPerPacket;
    d.mBytesPerFrame = f.bytesPerFrame;
    d.mChannelsPerFrame = f.channelsPerFrame;
    d.mBitsPerChannel = f.bitsPerChannel;
    return d;
}

} // namespace

bool VexoDevice::desiredMatchesDVAudio() const
{
    const VexoAudioFormat& desired = appOutputSetup_.desiredAudioFormat;
    return desired.sampleRate == audioSampleRate_ && desired.bitsPerChannel == audioBitDepth_
        && desired.channelsPerFrame == audioNumChannels_ && desired.formatFlags == deviceAudioFormat_.formatFlags;
}

// ---- Set-up ----

void VexoDevice::setupAudio()
{
    audioBufferIndexForOutput_ = 0;
    audioSamplesCompleted_ = 0;
    audioBook_ = AudioBook {};
    dvBook_ = DVBook {};
    const VexoAudioFormat& desired = appOutputSetup_.desiredAudioFormat;
    const int32_t appBase = appOutputSetup_.framebase;
    const bool appNtsc = appOutputSetup_.ntscrate;
    const auto maxSamplesForDesired = [&] {
        return VexoAudioUtility::maxAudioSamplesPerVideoFrameForAudioRate(desired.sampleRate, appBase, appNtsc);
    };

    // The unit's set-up may take the device's format as the desired one, so the most samples a frame
    // carries are known only after it.
    const bool ok = audioDeviceID_ == kAudioDeviceDV25 ? setupDVAudio(maxSamplesForDesired()) : setupAudioUnit();
    const uint32_t maxSamples = maxSamplesForDesired();
    if (!ok) {
        teardownAudio();
        return;
    }

    framesPulled_ = 0;
    audioSamplesCompleted_ = 0;
    if (desired.formatID != VexoAudioFormat::kFormatLinearPCM)
        vexoLog(0, "VexoDevice setupAudio: Desired format isn't PCM.");
    // Every slot starts with silence of its frame's length, so the pull count starts where the first
    // real pull continues.
    const auto appTime = [this](int64_t frames) { return double(frames * appFrameDuration_) / appTimeScale_; };
    const auto deviceTime = [this](int64_t frames) {
        return double(frames * deviceInputFrameDuration_) / deviceInputTimeScale_;
    };
    int64_t k = 0;
    std::vector<VexoAudioBuffer::Ptr> buffers;
    for (size_t i = 0; i < outputDataArray_.size(); ++i) {
        const int32_t pulled = framesPulled_;
        const bool pull = !doingRateConversion_ || deviceTime(k + 1) > appTime(pulled);
        const bool advance = !doingRateConversion_ || appTime(pulled + 1) > deviceTime(k);
        VexoAudioBuffer::Ptr buffer = VexoAudioBuffer::audioBufferForFormat(desired, maxSamples);
        if (!buffer) {
            vexoLog(0, "VexoDevice setupAudio: failed to make the audio buffer of slot %d.", int(i));
            teardownAudio();
            framesPulled_ = 0;
            return;
        }
        buffer->prepareForNextVideoFrameWithSampleCount(
            pull ? VexoAudioUtility::audioSamplesPerVideoFrame(pulled, appBase, appNtsc, desired.sampleRate) : 0);
        buffer->setBufferIsSilent(true);
        buffers.push_back(std::move(buffer));
        if (pull)
            ++framesPulled_;
        if (advance)
            ++k;
    }
    for (size_t i = 0; i < outputDataArray_.size(); ++i)
        outputDataArray_[i]->setAudioBuffer(buffers[i]);
    audioBufferIndexForOutput_ = 0;
}

bool VexoDevice::setupDVAudio(uint32_t maxClientSamples)
{
    const VexoAudioFormat& desired = appOutputSetup_.desiredAudioFormat;
    deviceAudioFormat_ = VexoAudioFormat {};
    deviceAudioFormat_.sampleRate = audioSampleRate_;
    deviceAudioFormat_.formatID = VexoAudioFormat::kFormatLinearPCM;
    deviceAudioFormat_.formatFlags = kDVAudioFlags;
    deviceAudioFormat_.bytesPerPacket = deviceAudioFormat_.bytesPerFrame = bytesPerSampleFrame(audioNumChannels_, audioBitDepth_);
    deviceAudioFormat_.framesPerPacket = 1;
    deviceAudioFormat_.channelsPerFrame = audioNumChannels_;
    deviceAudioFormat_.bitsPerChannel = audioBitDepth_;
    VexoDVSetAudioFormat(uint32_t(audioSampleRate_), int(audioBitDepth_), int(audioNumChannels_));
    if (desiredMatchesDVAudio())
        return true;

    vexoLog(1, "VexoDevice setupAudio: Calbrant DV output only supports %d Hz %d-bit %d-channel audio, requesting %d Hz, %d-bit, %d channel.  Setting up AudioConverter.",
            int(audioSampleRate_), int(audioBitDepth_), int(audioNumChannels_), int(desired.sampleRate),
            int(desired.bitsPerChannel), int(desired.channelsPerFrame));
    // The converter takes interleaved 16-bit integers in any channel count and gives the DV format.
    const bool convertible = desired.formatID == VexoAudioFormat::kFormatLinearPCM && desired.bitsPerChannel == 16
        && (desired.formatFlags & VexoAudioFormat::kFlagIsSignedInteger)
        && !(desired.formatFlags & (VexoAudioFormat::kFlagIsFloat | VexoAudioFormat::kFlagIsNonInterleaved))
        && desired.sampleRate >= 1 && desired.sampleRate <= 1e6 && audioSampleRate_ == Platform::SoundConverter::kOutputRate
        && audioNumChannels_ == 2 && audioBitDepth_ == 16;
    if (convertible)
        dvAudioConverter_ = Platform::SoundConverter::create(int32_t(desired.channelsPerFrame), int32_t(std::lround(desired.sampleRate)));
    if (!dvAudioConverter_) {
        vexoLog(0, "VexoDevice setupAudio: Error %d setting up DV Audio Converter to %d Hz %d-bit %d-channel audio, from %d Hz, %d-bit, %d channel.",
                int(kParamError), int(audioSampleRate_), int(audioBitDepth_), int(audioNumChannels_), int(desired.sampleRate),
                int(desired.bitsPerChannel), int(desired.channelsPerFrame));
        return false;
    }
    try {
        dvAudioConverterInputBuf_.assign(size_t(maxClientSamples) * desired.channelsPerFrame, 0);
        dvConverterInputList_.buffers.assign(1, VexoAudioBufferData {});
    } catch (const std::bad_alloc&) {
        return false;
    }
    dvAudioConverter_->setInput([this](const int16_t** data, int64_t* frames) { return dvAudioConverterInput(data, frames); });
    return true;
}

bool VexoDevice::setupAudioUnit()
{
    VexoAudioFormat& desired = appOutputSetup_.desiredAudioFormat;
    const bool pseudoDV = audioDeviceID_ == kAudioDeviceDV25 || audioDeviceID_ == kAudioDeviceDV50;
    outputUnit_ = Platform::AudioOutputUnit::openDefault();
    if (!outputUnit_) {
        vexoLog(0, "VexoDevice setupAudio: failed to find AU HALOutput component!");
        return false;
    }
    if (!pseudoDV) {
        if (const int error = outputUnit_->setCurrentDevice(audioDeviceID_)) {
            vexoLog(0, "VexoDevice setupAudio: failed to set deviceID for AU HALOutput component! %d", error);
            return false;
        }
    }
    Platform::AudioStreamBasicDescription deviceFormat;
    if (const int error = outputUnit_->getDeviceFormat(deviceFormat)) {
        vexoLog(0, "VexoDevice setupAudio: failed to get device format! %d", error);
        return false;
    }
    deviceAudioFormat_ = toVexoFormat(deviceFormat);
    if (deviceAudioFormat_.sampleRate != audioSampleRate_ || deviceAudioFormat_.channelsPerFrame != audioNumChannels_
        || deviceAudioFormat_.bitsPerChannel != audioBitDepth_)
        vexoLog(1, "VexoDevice setupAudio: AU device and AudioDevice disagree on format!  %.0f vs. %.0f Hz, %d vs. %d channels, %d vs. %d bit depth.",
                deviceAudioFormat_.sampleRate, audioSampleRate_, int(deviceAudioFormat_.channelsPerFrame),
                int(audioNumChannels_), int(deviceAudioFormat_.bitsPerChannel), int(audioBitDepth_));
    if (desired.sampleRate == 0) {
        // No wish: the client gives what the device plays, channel for channel.
        desired = deviceAudioFormat_;
        setDesiredOutputAudioFormat(nullptr, nullptr);
        appOutputSetup_.channelMap = nullptr;
    }
    if (const int error = outputUnit_->setInputFormat(toPlatformFormat(desired))) {
        vexoLog(0, "VexoDevice setupAudio: failed to set output format! %d", error);
        return false;
    }
    if (!channelMap_.empty() && !pseudoDV) {
        if (const int error = outputUnit_->setChannelMap(channelMap_.data(), uint32_t(channelMap_.size()))) {
            vexoLog(0, "VexoDevice setupAudio: failed to set output channel map! %d", error);
            return false;
        }
    }
    if (const int error = outputUnit_->setRenderCallback(AudioRenderProc, this)) {
        vexoLog(0, "VexoDevice setupAudio: failed to set render callback! %d", error);
        return false;
    }
    if (const int error = outputUnit_->initialize()) {
        vexoLog(0, "VexoDevice setupAudio: failed to initialize AudioUnit! %d", error);
        return false;
    }
    return true;
}

void VexoDevice::startAudioUnit()
{
    if (isDVAudio() || !outputUnit_)
        return;
    if (const int error = outputUnit_->start())
        vexoLog(0, "VexoDevice startupOutput: error %d starting audio output unit.", error);
    else
        vexoLog(2, "VexoDevice startupOutput: successfully started audio output unit.");
}

void VexoDevice::registerDVPull()
{
    // Room for the most audio one device frame carries, in the device's own format.
    const uint32_t most = VexoAudioUtility::maxAudioSamplesPerVideoFrameForAudioRate(audioSampleRate_, framebase_, ntscrate_);
    VexoDVSetPullCallback(DVFramePullProc, most * audioNumChannels_ * audioBitDepth_ / 8);
    dvPullRegistered_ = true;
}

void VexoDevice::teardownAudio()
{
    // Once these return no pull is running or will start.
    if (dvPullRegistered_) {
        VexoDVSetPullCallback(nullptr, 0);
        dvPullRegistered_ = false;
    }
    if (outputUnit_) {
        outputUnit_->stop();
        outputUnit_->uninitialize();
        outputUnit_.reset();
    }
    dvAudioConverter_.reset();
    dvAudioConverterInputBuf_.clear();
    for (const auto& slot : outputDataArray_)
        slot->setAudioBuffer(nullptr);
}

// ---- The audio output's pull ----

int VexoDevice::audrelPullFrames(uint32_t n, VexoAudioBufferList& list, const VexoAudioTimeStamp* timeStamp)
{
    AudioBook& book = audioBook_;
    const double rate = appOutputSetup_.desiredAudioFormat.sampleRate;
    const bool dvAudio = isDVAudio();
    if (audioSamplesCompleted_ == 0) {
        book = AudioBook {};
        if (timeStamp && timeStamp->sampleTimeValid)
            book.expectedNextTimeStamp = timeStamp->sampleTime;
    } else if (timeStamp && timeStamp->sampleTimeValid) {
        const double missed = timeStamp->sampleTime - book.expectedNextTimeStamp;
        if (missed != 0 && missed == std::floor(missed))
            vexoLog(1, "VexoDevice audrelPullFrames: Audrel missed pulling %d samples.  Expected %.0f, is %.0f (%qu).  Getting %d this time.",
                    int(missed), book.expectedNextTimeStamp, timeStamp->sampleTime,
                    static_cast<unsigned long long>(timeStamp->hostTime), int(n));
    }
    if (timeStamp && timeStamp->sampleTimeValid)
        book.expectedNextTimeStamp = timeStamp->sampleTime + n;

    if (!dvAudio && deviceInputTimeScale_ > 0 && rate > 0) {
        const double frameSeconds = double(deviceInputFrameDuration_) / deviceInputTimeScale_;
        const double v = frameSeconds * framesCompleted_;
        const double u = double(audioSamplesCompleted_) / rate;
        if (v > frameSeconds + u) {
            const int32_t adjust = int32_t((v - u) * rate);
            audioSamplesCompleted_ += adjust;
            book.shouldHaveSkippedSamples += adjust;
            vexoLog(2, "VexoDevice audrelPullFrames: Missed audio pulls.  Adjusting %.3f seconds (%d samples).  Skipped %d of %d, missed %d of %d -> correction %d.",
                    v - u, adjust, book.skippedSamples, book.shouldHaveSkippedSamples, book.missedSamples,
                    book.shouldHaveMissedSamples,
                    (book.shouldHaveSkippedSamples - book.skippedSamples) - (book.shouldHaveMissedSamples - book.missedSamples));
        }
        const uint32_t dropped = framesDropped_;
        if (dropped != book.lastFramesDropped) {
            book.shouldHaveMissedSamples = int32_t(double(dropped) * frameSeconds * rate);
            vexoLog(2, "VexoDevice audrelPullFrames: Adjusting for %d application pulls dropped (%d samples).  Skipped %d of %d, missed %d of %d -> correction %d.",
                    int(dropped), book.shouldHaveMissedSamples, book.skippedSamples, book.shouldHaveSkippedSamples,
                    book.missedSamples, book.shouldHaveMissedSamples,
                    (book.shouldHaveSkippedSamples - book.skippedSamples) - (book.shouldHaveMissedSamples - book.missedSamples));
        }
    }
    book.lastFramesDropped = framesDropped_;
    int64_t correction = dvAudio ? 0
                                 : int64_t(book.shouldHaveSkippedSamples - book.skippedSamples)
            - int64_t(book.shouldHaveMissedSamples - book.missedSamples);

    const int32_t slotCount = int32_t(outputDataArray_.size());
    int32_t index = audioBufferIndexForOutput_;
    const uint32_t bytesPerFrame = appOutputSetup_.desiredAudioFormat.bytesPerFrame;
    if (index >= slotCount || !outputDataArray_[size_t(index)]->audioBuffer()) {
        vexoLog(0, "VexoDevice audrelPullFrames: outputData missing!  Already released?");
        fillSilence(list, 0, uint64_t(n) * bytesPerFrame);
        audioSamplesCompleted_ += n;
        return 0;
    }

    uint32_t filled = 0;
    if (correction < 0) {
        const uint32_t silent = uint32_t(std::min<int64_t>(-correction, n));
        fillSilence(list, 0, uint64_t(silent) * bytesPerFrame);
        book.missedSamples += int32_t(silent);
        correction += silent;
        filled = silent;
    }
    const int32_t start = index;
    int32_t lastRunDry = index;
    bool gaveUp = false;
    while (filled < n) {
        VexoAudioBuffer& buffer = *outputDataArray_[size_t(index)]->audioBuffer();
        if (correction > 0) {
            const uint32_t skipped = buffer.skipSamples(uint32_t(std::min<int64_t>(correction, UINT32_MAX)));
            book.skippedSamples += int32_t(skipped);
            correction -= skipped;
        }
        uint32_t copied = 0;
        const uint32_t wanted = n - filled;
        buffer.copyNextToExternalBufferList(list, filled, wanted, &copied);
        filled += copied;
        if (copied >= wanted)
            break;
        vexoLog(2, "VexoDevice audrelPullFrames: finished with buffer %d.", index);
        lastRunDry = index;
        // The next slot that still has samples; coming back to the start means there are none.
        int32_t next = index;
        do {
            next = (next + 1) % slotCount;
            const VexoAudioBuffer::Ptr& audio = outputDataArray_[size_t(next)]->audioBuffer();
            if (audio && audio->samplesThisVideoFrame() > audio->nextSampleToOutput())
                break;
        } while (next != start);
        if (next == start) {
            gaveUp = true;
            break;
        }
        index = next;
    }
    if (gaveUp) {
        vexoLog(1, "VexoDevice audrelPullFrames: ****** tried to get samples from %d buffers (%d to %d, %d next, %d readyP).  Giving up, but only got %d of %d.  Skipped %d of %d, missed %d of %d -> correction %d.",
                slotCount, start, lastRunDry, nextPullOutputIndex_, int(readyToPullCount_), int(filled), int(n),
                book.skippedSamples, book.shouldHaveSkippedSamples, book.missedSamples, book.shouldHaveMissedSamples, int(correction));
        logSlotAudio(1, "VexoDevice audrelPullFrames: audio");
        index = lastRunDry;
        fillSilence(list, uint64_t(filled) * bytesPerFrame, uint64_t(n - filled) * bytesPerFrame);
        book.missedSamples += int32_t(n - filled);
    }
    audioBufferIndexForOutput_ = index;
    audioSamplesCompleted_ += n;
    return 0;
}

// ---- The DV output's pull ----

bool VexoDevice::dvAudioConverterInput(const int16_t** data, int64_t* frames)
{
    const VexoAudioFormat& desired = appOutputSetup_.desiredAudioFormat;
    const uint32_t channels = std::max<uint32_t>(desired.channelsPerFrame, 1);
    const uint32_t count = std::min<uint32_t>(dvConverterRequest_, uint32_t(dvAudioConverterInputBuf_.size() / channels));
    if (count == 0) {
        *data = nullptr;
        *frames = 0;
        return true;
    }
    VexoAudioBufferData& b = dvConverterInputList_.buffers[0];
    b.numberChannels = channels;
    b.dataByteSize = count * channels * 2;
    b.data = dvAudioConverterInputBuf_.data();
    audrelPullFrames(count, dvConverterInputList_, nullptr);
    // The client's words are big-endian unless it says otherwise; the converter takes them in host order.
    if (((desired.formatFlags & kFlagIsBigEndian) != 0) != (std::endian::native == std::endian::big))
        for (uint32_t i = 0; i < count * channels; ++i)
            dvAudioConverterInputBuf_[i] = int16_t(uint16_t(uint16_t(dvAudioConverterInputBuf_[i]) << 8 | uint16_t(dvAudioConverterInputBuf_[i]) >> 8));
    *data = dvAudioConverterInputBuf_.data();
    *frames = count;
    return true;
}

void VexoDevice::discardAudioUpTo(int32_t target)
{
    const int32_t slotCount = int32_t(outputDataArray_.size());
    if (slotCount == 0)
        return;
    int32_t index = audioBufferIndexForOutput_;
    for (int32_t guard = 0; index != target && guard < slotCount; ++guard) {
        if (const VexoAudioBuffer::Ptr& audio = outputDataArray_[size_t(index)]->audioBuffer())
            audio->skipSamples(UINT32_MAX);
        index = (index + 1) % slotCount;
    }
    audioBufferIndexForOutput_ = index;
}

void VexoDevice::writeDVSilence(VexoAudioBufferList* audio, unsigned long sampleCount)
{
    if (audio)
        fillSilence(*audio, 0, uint64_t(sampleCount) * bytesPerSampleFrame(audioNumChannels_, audioBitDepth_));
}

long VexoDevice::dvFramePull(void* destination, unsigned long frameLength, VexoAudioBufferList* audio, unsigned long sampleCount)
{
    DVBook& book = dvBook_;
    if (framesCompleted_ == 0)
        book = DVBook {};
    const int32_t slotCount = int32_t(outputDataArray_.size());
    const int32_t prepared = framesSent_ - int32_t(framesDropped_.load());
    const auto miss = [&] {
        ++book.framesMissed;
        writeDVSilence(audio, sampleCount);
        return 0L;
    };
    if (slotCount == 0 || !poTimeBase_ || prepared <= book.framesOut) {
        vexoLog(2, "VexoDevice dvFramePull: No frame ready.  Prepared %d, used %d.  Next DV %d, next pull %d, ready %d.",
                prepared, book.framesOut, nextDVOutputIndex_, nextPullOutputIndex_, int(readyToPullCount_));
        return miss();
    }
    const uint32_t dropped = framesDropped_;
    if (dropped != book.lastFramesDropped) {
        framesCompleted_ += int32_t(dropped - book.lastFramesDropped);
        book.lastFramesDropped = dropped;
    }

    int32_t index = nextDVOutputIndex_ % slotCount;
    const int64_t duration = outputDataArray_[size_t(index)]->frameTimeRecordPtr()->duration;
    const int32_t scale = outputDataArray_[size_t(index)]->frameTimeRecordPtr()->scale;
    const int64_t now = scale > 0 ? poTimeBase_->timeValue(scale) : 0;
    int64_t t = outputDataArray_[size_t(index)]->frameTimeRecordPtr()->value;
    while (now > t + duration && book.framesOut + 1 < prepared) {
        const int32_t next = (index + 1) % slotCount;
        const int64_t nextTime = outputDataArray_[size_t(next)]->frameTimeRecordPtr()->value;
        if (!(uint64_t(now + duration) < uint64_t(nextTime)))
            break;
        vexoLog(2, "VexoDevice dvFramePull: Too late for frame.  Now %d, frame for %d.  Skipped %d, missed %d.  Next DV %d, audio %d, pull %d.",
                int(now), int(t), book.framesSkipped, book.framesMissed, index, int(audioBufferIndexForOutput_), nextPullOutputIndex_);
        discardAudioUpTo(next);
        ++book.framesSkipped;
        index = next;
        nextDVOutputIndex_ = index;
        ++readyToPullCount_;
        ++framesCompleted_;
        ++book.framesOut;
        t = nextTime;
    }
    if (now + duration < t) {
        vexoLog(2, "VexoDevice dvFramePull: Too early for frame.  Now %d, frame for %d.  Skipped %d, missed %d.  Next DV %d, audio %d, pull %d.",
                int(now), int(t), book.framesSkipped, book.framesMissed, index, int(audioBufferIndexForOutput_), nextPullOutputIndex_);
        return miss();
    }
    VexoOutputData& slot = *outputDataArray_[size_t(index)];
    const VexoVideoBuffer::Ptr frame = slot.localVideoBuffer() ? slot.localVideoBuffer() : slot.videoBuffer();
    if (!frame || !destination || frame->compressedSize() != int64_t(frameLength) || !frame->compressedBuffer()) {
        vexoLog(1, "***** VexoDevice dvFramePull: Requested %d bytes, but our frame is %d bytes.  Prepared %d, used %d.  Skipped %d, missed %d.  Missing video in buf %d, next audio %d, next pull %d.",
                int(frameLength), frame ? int(frame->compressedSize()) : 0, prepared, book.framesOut, book.framesSkipped,
                book.framesMissed, index, int(audioBufferIndexForOutput_), nextPullOutputIndex_);
        return miss();
    }
    std::memcpy(destination, frame->compressedBuffer(), frameLength);
    readyForOutput_ = true;

    long result = 0;
    if (audio && desiredMatchesDVAudio() && !outputDataArray_.empty() && slot.audioBuffer()) {
        audrelPullFrames(uint32_t(sampleCount), *audio, nullptr);
    } else if (audio && dvAudioConverter_) {
        dvConverterRequest_ = uint32_t(std::ceil(double(sampleCount) * appOutputSetup_.desiredAudioFormat.sampleRate
                                                 / Platform::SoundConverter::kOutputRate));
        uint32_t written = 0, flags = 0;
        const uint32_t bytes = uint32_t(sampleCount) * 4;
        const int16_t error = audio->buffers.empty() || audio->buffers[0].dataByteSize < bytes
            ? int16_t(kParamError)
            : dvAudioConverter_->fill(static_cast<uint8_t*>(audio->buffers[0].data), bytes, &written, &flags);
        if (error != 0) {
            vexoLog(0, "VexoDevice dvFramePull: Error %d from AudioConverterFillComplexBuffer.", int(error));
            result = error;
        } else if (written < bytes) {
            vexoLog(0, "VexoDevice dvFramePull: Requested %d samples, but got %d.", int(sampleCount), int(written / 4));
            fillSilence(*audio, written, bytes - written);
        }
    } else {
        writeDVSilence(audio, sampleCount);
        discardAudioUpTo((index + 1) % slotCount);
    }

    nextDVOutputIndex_ = (index + 1) % slotCount;
    ++readyToPullCount_;
    ++framesCompleted_;
    ++book.framesOut;
    return result;
}
