// The data-pull thread of a video-output device: paces the output from the ring of output slots, asks
// the client for each frame, converts the client's rate to the device's (with 3:2 pulldown in software
// when the device cannot do it), drops frames it is late for, and hands frames to the component, whose
// reports return the slots to the ring.
#include "VexoDevice.h"

#include "VexoAudioUtility.h"
#include "VexoDevices.h"
#include "VexoLog.h"

#include <QString>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t kGamma18 = 0x1cccc;
constexpr int16_t kDestinationDone = 2;
// The thread keeps the default priority (0.5 on the scale of 0 to 1), which the messages print.
constexpr double kThreadPriority = 0.5;

} // namespace

bool VexoDevice::dataPullThreadIsActive() const
{
    std::lock_guard lock(stateMutex_);
    return dataPullThreadIsActive_;
}

void VexoDevice::giveBackVideoBuffer(VexoOutputData& slot)
{
    const VexoVideoBuffer::Ptr buffer = slot.videoBuffer();
    if (!buffer)
        return;
    slot.setVideoBuffer(nullptr);
    if (buffer->useCount() == 0) {
        buffer->setCompressedSize(0);
        buffer->setScaledBufferValid(false);
        if (appOutputSetup_.videoBufferDoneCallback)
            appOutputSetup_.videoBufferDoneCallback(buffer);
    }
}

bool VexoDevice::ownsSlot(const VexoOutputData* slot) const
{
    for (const auto& s : outputDataArray_)
        if (s.get() == slot)
            return true;
    return false;
}

void VexoDevice::dataPullThread()
{
    startupOutput();
    {
        std::lock_guard lock(stateMutex_);
        startingOutput_ = false;
        stateChanged_.notify_all();
    }
    while (inUse_ && dataPullIteration()) {
    }
    vexoLog(2, "VexoDevice dataPullThread: Device no longer inUse, so not pulling to buffer %d (audio using %d).",
            nextPullOutputIndex_, int(audioBufferIndexForOutput_));
    // When the stop came from this thread the stop is finished here; the device must outlive it even
    // if the client lets go of it in its halting callback.
    const Ptr keep = weak_from_this().lock();
    bool finish = false;
    {
        std::lock_guard lock(stateMutex_);
        dataPullThreadIsActive_ = false;
        finish = std::exchange(stopOnThread_, false);
        stateChanged_.notify_all();
    }
    if (finish)
        finishStop(stopResult());
}

void VexoDevice::sleepDevice(double seconds, const std::function<bool()>& done)
{
    if (seconds <= 0)
        return;
    const VexoClock& clock = videoClockInstance_ ? *videoClockInstance_ : VexoClock::monotonic();
    std::unique_lock lock(stateMutex_);
    clock.waitFor(int64_t(seconds * 1e9), stateChanged_, lock, [this, &done] { return !inUse_ || (done && done()); });
}

void VexoDevice::logSlotAudio(int level, const char* prefix)
{
    if (vexoLogLevel < level)
        return;
    QString text = QString::fromUtf8(prefix);
    for (size_t i = 0; i < outputDataArray_.size(); ++i) {
        const VexoAudioBuffer::Ptr& audio = outputDataArray_[i]->audioBuffer();
        if (!audio)
            continue;
        text += QStringLiteral(", %1:%2%3%4")
                    .arg(int(i))
                    .arg(int(audio->samplesThisVideoFrame()) - int(audio->nextSampleToOutput()))
                    .arg(audio->bufferIsSilent() ? QStringLiteral("s") : QStringLiteral(":"))
                    .arg(audio->samplesThisVideoFrame());
    }
    vexoLog(level, "%s", text.toUtf8().constData());
}

int16_t VexoDevice::sendFrame(VexoOutputData& slot, VexoVideoBuffer& frame)
{
    int16_t status = 0;
    if (isDVAudio()) {
        // The DV output fetches the compressed frame itself when it sends it; its pull returns the slot.
        if (frame.compressedSize() == 0 && deviceCompressor_)
            deviceCompressor_->compressFrameFromVideoBuffer(frame);
        return 0;
    }
    if (!deviceDecompressor_) {
        status = VexoDecompressor::kNoSequence;
    } else if (isCompressed()) {
        if (frame.compressedSize() == 0 && deviceCompressor_)
            deviceCompressor_->compressFrameFromVideoBuffer(frame);
        status = deviceDecompressor_->decompressFrameData(frame.compressedBuffer(), size_t(frame.compressedSize()));
    } else if (scalingOutput_) {
        if (!frame.scaledBufferValid())
            frame.scaleBufferToWidth(width_, height_);
        const VexoVideoBuffer::Ptr& scaled = frame.scaledBuffer();
        status = scaled ? deviceDecompressor_->decompressFrameData(scaled->baseAddress(), size_t(scaled->dataSize()))
                        : VexoDecompressor::kCodecError;
    } else if (frame.height() == 576 && !VexoVideoBuffer::firstFieldIsUpperForImageDescription(frame.imageDescription())) {
        // The device shows the upper field first: the picture moves up one row. It is copied so that
        // nothing is read past its last row.
        if (!shiftBuffer_ || shiftBuffer_->rowBytes() != frame.rowBytes() || shiftBuffer_->height() != frame.height())
            shiftBuffer_ = VexoVideoBuffer::bufferForImageDescription(frame.imageDescription(), frame.rowBytes());
        if (shiftBuffer_) {
            const size_t row = size_t(frame.rowBytes());
            uint8_t* out = shiftBuffer_->baseAddress();
            std::memcpy(out, frame.baseAddress() + row, row * size_t(frame.height() - 1));
            std::memcpy(out + row * size_t(frame.height() - 1), frame.baseAddress() + row * size_t(frame.height() - 1), row);
            status = deviceDecompressor_->decompressFrameData(out, size_t(frame.dataSize()));
        } else {
            status = VexoDecompressor::kCodecError;
        }
    } else {
        status = deviceDecompressor_->decompressFrameData(frame.baseAddress(), size_t(frame.dataSize()));
    }
    if (status == 0 && componentInstance_) {
        ++framesOutstanding_;
        status = componentInstance_->queueFrame(*slot.frameTimeRecordPtr(), VideoOutWriteCompletion, &slot);
        if (status != 0)
            --framesOutstanding_;
    } else if (status == 0) {
        status = VexoDecompressor::kNoSequence;
    }
    // A frame the device never took is reported at once, so its slot comes back with the error.
    if (status != 0) {
        ++framesOutstanding_;
        videoOutCompletion(&slot, status);
    }
    return status;
}

bool VexoDevice::dataPullIteration()
{
    const int32_t slotCount = int32_t(outputDataArray_.size());
    const double deviceFrameSeconds = 1.0 / framebase_;
    if (slotCount == 0 || readyToPullCount_ <= readyToPullDelay_) {
        sleepDevice(deviceFrameSeconds);
        return true;
    }
    const int32_t s = nextPullOutputIndex_;
    VexoOutputData& slot = *outputDataArray_[size_t(s)];
    int16_t slotResult = 0;
    bool slotWasSent = false;
    {
        std::lock_guard lock(stateMutex_);
        slotResult = slot.result();
        slotWasSent = slot.completionRecordPtr()->refcon != nullptr;
    }
    if (slotResult != 0) {
        vexoLog(0, "VexoDevice dataPullThread: stopping output due to error %d.", slotResult);
        useDevice(nullptr);
        return false;
    }
    if (const VexoAudioBuffer::Ptr& audio = slot.audioBuffer();
        audio && int64_t(audio->samplesThisVideoFrame()) - int64_t(audio->nextSampleToOutput()) > 0) {
        vexoLog(1, "************* VexoDevice dataPullThread: waiting for audio buffer %d with %d samples left!  Audio reading %d.  %d bufs ready.",
                s, int(audio->samplesThisVideoFrame() - audio->nextSampleToOutput()), int(audioBufferIndexForOutput_),
                int(readyToPullCount_));
        logSlotAudio(1, "VexoDevice dataPullThread: audio");
        sleepDevice(deviceFrameSeconds);
        return true;
    }

    // Timing: a slot is pulled when its frame is due within the ring's depth less the delay.
    const int64_t scale = deviceInputTimeScale_, duration = deviceInputFrameDuration_;
    const int64_t now = poTimeBase_->timeValue(int32_t(scale));
    const double wait = double(nextOutputFrameTime_ - (slotCount - readyToPullDelay_ - 1) * duration - now) / double(scale);
    if (wait > 0) {
        sleepDevice(wait);
        return true;
    }
    const int64_t late = nextOutputFrameTime_ / duration - now / duration;
    if (late < 0) {
        const int32_t n = int32_t(1 - late);
        framesDropped_ += uint32_t(n);
        framesSent_ += n;
        framesPulled_ = int32_t(double(framesSent_) * duration / scale / (double(appFrameDuration_) / appTimeScale_) + 0.5);
        nextOutputFrameTime_ += n * duration;
        vexoLog(1, "VexoDevice dataPullThread: Dropped %d frames (%d late)!", n, int(-late));
    }

    // Rate conversion: pull when the next device frame starts after the current client frame; output
    // when the next client frame starts after the current device frame.
    // Each time is one product over one scale, so that equal instants compare equal.
    const auto appTime = [this](int64_t frames) { return double(frames * appFrameDuration_) / appTimeScale_; };
    const auto deviceTime = [&](int64_t frames) { return double(frames * duration) / scale; };
    const int32_t pulled = framesPulled_, sent = framesSent_;
    const double a = appTime(pulled), d = deviceTime(sent), nextA = appTime(pulled + 1), nextD = deviceTime(sent + 1);
    const bool pull = !doingRateConversion_ || nextD > a;
    const bool output = !doingRateConversion_ || nextA > d;
    ++pullLog_.pullsSinceSkip;
    if (!output) {
        if (pullLog_.pullsSinceSkip != pullLog_.lastSkipInterval)
            vexoLog(1, "VexoDevice dataPullThread: appTime %.3f, devTime %.3f, next appTime %.3f, next devTime %.3f.  Skip interval %d. %4d %d pulls, %d sent.",
                    a, d, nextA, nextD, pullLog_.pullsSinceSkip, pullLog_.lastSkipInterval,
                    int(framesPulled_), int(framesSent_));
        pullLog_.lastSkipInterval = pullLog_.pullsSinceSkip;
        pullLog_.pullsSinceSkip = 0;
    }
    vexoLog(2, "VexoDevice dataPullThread: appTime %.3f, devTime %.3f, next appTime %.3f, next devTime %.3f.  %spulling a frame, %soutputting a frame.  Buf %d.  Audio %d.  %d ready.  %d pulled.  Current %d or %.3f. %d ahead.",
            a, d, nextA, nextD, pull ? "    " : "NOT ", output ? "    " : "NOT ", s,
            int(audioBufferIndexForOutput_), int(readyToPullCount_), int(framesPulled_), int(now), double(now) / scale,
            int((nextOutputFrameTime_ - now) / duration));

    if (slotWasSent)
        --readyToPullCount_;
    if (!inUse_) {
        ++readyToPullCount_;
        return false;
    }

    if (const VexoAudioBuffer::Ptr& audio = slot.audioBuffer())
        audio->prepareForNextVideoFrameWithSampleCount(
            pull ? VexoAudioUtility::audioSamplesPerVideoFrame(framesPulled_, appOutputSetup_.framebase, appOutputSetup_.ntscrate,
                                                               appOutputSetup_.desiredAudioFormat.sampleRate)
                 : 0);

    giveBackVideoBuffer(slot);
    slot.setLocalVideoBuffer(nullptr);
    slot.setFramePullCount(framesPulled_);
    slot.setPullsDropped(int32_t(framesDropped_.load()));

    if (pull) {
        slot.frameTimeRecordPtr()->value = nextOutputFrameTime_;
        if (appOutputSetup_.pullCallback)
            appOutputSetup_.pullCallback(slot);
        if (slot.videoBuffer())
            vexoLog(2, "VexoDevice dataPullThread: Pulled frame %d to buffer %d (audio using %d).  Got source frame %d.  %d ready.  Priority %.2f",
                    int(framesPulled_), s, int(audioBufferIndexForOutput_), slot.srcFrameNumber(), int(readyToPullCount_), kThreadPriority);
        else
            vexoLog(2, "VexoDevice dataPullThread: Pulled frame %d to buffer %d (audio using %d).  No frame provided from the application.  %d ready.  Priority %.2f",
                    int(framesPulled_), s, int(audioBufferIndexForOutput_), int(readyToPullCount_), kThreadPriority);
        testMessages(true, slot);
        ++framesPulled_;
        if (isKesvo() && output && slot.videoBuffer() && slot.videoBuffer()->gammaLevel() != kGamma18)
            slot.videoBuffer()->setGammaLevel(kGamma18);
    } else {
        testMessages(false, slot);
    }

    VexoOutputData& previousSlot = *outputDataArray_[size_t((s + slotCount - 1) % slotCount)];
    const auto skip = [&] {
        std::lock_guard lock(stateMutex_);
        slot.completionRecordPtr()->refcon = nullptr;
        nextPullOutputIndex_ = (s + 1) % slotCount;
    };
    if (slot.videoBuffer()) {
        if (!output) {
            skip();
            return true;
        }
        const int32_t position = framesSent_ % 5;
        if (doingPulldown_ && (position == 2 || position == 3) && size_t(s) < localVideoBufferArray_.size()) {
            const VexoVideoBuffer::Ptr& field1 = previousSlot.videoBuffer() ? previousSlot.videoBuffer() : previousSlot.localVideoBuffer();
            const VexoVideoBuffer::Ptr& mixed = localVideoBufferArray_[size_t(s)];
            if (field1 && mixed) {
                mixed->copyField1FromBuffer(*field1);
                mixed->copyField2FromBuffer(*slot.videoBuffer());
                mixed->setCompressedSize(0);
                mixed->setScaledBufferValid(false);
                slot.setLocalVideoBuffer(mixed);
            }
        }
    } else {
        if (previousSlot.videoBuffer())
            slot.setVideoBuffer(previousSlot.videoBuffer());
        else if (previousSlot.localVideoBuffer())
            slot.setLocalVideoBuffer(previousSlot.localVideoBuffer());
        if (!output) {
            skip();
            return true;
        }
    }

    // Send.
    {
        std::lock_guard lock(stateMutex_);
        slot.frameTimeRecordPtr()->value = nextOutputFrameTime_;
        slot.completionRecordPtr()->refcon = &slot;
    }
    VexoVideoBuffer* frame = slot.localVideoBuffer() ? slot.localVideoBuffer().get() : slot.videoBuffer().get();
    if (!frame) {
        vexoLog(0, "VexoDevice dataPullThread: **** No videoBuffer or localVideoBuffer for frame %d from buffer %d (audio using %d).  Display at %d for %d, now %d. %d ready.  Priority %.2f",
                int(framesSent_), s, int(audioBufferIndexForOutput_), int(nextOutputFrameTime_), int(duration), int(now),
                int(readyToPullCount_), kThreadPriority);
        // The device shows what it showed before; the slot still goes round.
        ++framesOutstanding_;
        if (componentInstance_->queueFrame(*slot.frameTimeRecordPtr(), VideoOutWriteCompletion, &slot) != 0)
            videoOutCompletion(&slot, VexoDecompressor::kNoSequence);
    } else {
        sendFrame(slot, *frame);
    }
    vexoLog(2, "VexoDevice dataPullThread: Output frame %d from buffer %d (audio using %d).  Display at %d for %d, now %d. %d ready.  Priority %.2f",
            int(framesSent_), s, int(audioBufferIndexForOutput_), int(nextOutputFrameTime_), int(duration), int(now),
            int(readyToPullCount_), kThreadPriority);
    ++framesSent_;
    nextOutputFrameTime_ += slot.frameTimeRecordPtr()->duration;
    nextPullOutputIndex_ = (s + 1) % slotCount;
    return true;
}

void VexoDevice::testMessages(bool pulled, VexoOutputData& slot)
{
    const int bits = vexoTestLogLevel.load();
    const int32_t slotCount = int32_t(outputDataArray_.size());
    if ((bits & 2) && slotCount > 0) {
        const int32_t lead = (audioBufferIndexForOutput_ + slotCount - nextPullOutputIndex_) % slotCount;
        if (std::abs(lead - pullLog_.lastAudioLead) > 1) {
            vexoLog(0, "VexoDevice dataPullThread: audio output buffer %d ahead of pull.  Audio index %d, pull index %d, frames pulled %d.",
                    lead, int(audioBufferIndexForOutput_), nextPullOutputIndex_, int(framesPulled_));
            pullLog_.lastAudioLead = lead;
        }
    }
    if (!pulled)
        return;
    if (bits & 1) {
        const auto run = [&](bool missing, bool& lastMissing, int32_t& length, const char* what) {
            if (missing != lastMissing) {
                vexoLog(0, "VexoDevice dataPullThread: Pull %d.  %s %s after %d frames %s.", int(framesPulled_),
                        missing ? "No" : "Got", what, length, lastMissing ? "dropped" : "provided");
                lastMissing = missing;
                length = 0;
            }
            ++length;
        };
        const VexoAudioBuffer::Ptr& audio = slot.audioBuffer();
        run(!audio || audio->bufferIsSilent(), pullLog_.lastAudioMissing, pullLog_.audioRun, "audio");
        run(!slot.videoBuffer(), pullLog_.lastVideoMissing, pullLog_.videoRun, "video");
    }
    if (bits & 4) {
        if (framesPulled_ != pullLog_.lastPullCount + 1 && framesPulled_ > pullLog_.lastPullCount)
            vexoLog(0, "VexoDevice dataPullThread: Pull %d.  Just missed %d pulls.  Total %d dropped (device rate).",
                    int(framesPulled_), int(framesPulled_ - pullLog_.lastPullCount - 1), int(framesDropped_.load()));
        pullLog_.lastPullCount = framesPulled_;
    }
}

// ---- Completion ----

void VideoOutWriteCompletion(int16_t result, int16_t flags, void* refcon)
{
    const VexoDevice::Ptr device = VexoDevices::sharedVexoDevices().activeDevice();
    vexoLog(2, "VexoDevice VideoOutWriteCompletion: flags 0x%x.", unsigned(flags));
    if (!(flags & kDestinationDone) || !device)
        return;
    auto* slot = static_cast<VexoOutputData*>(refcon);
    if (result != 0 && device->inUse() && slot) {
        const VexoFrameTimeRecord& when = *slot->frameTimeRecordPtr();
        const VexoTimeBase::Ptr base = device->poTimeBase();
        vexoLog(0, "VexoDevice VideoOutWriteCompletion: error %d.  Frame time %d, scale %d, duration %d, now %d.  **********          **********         **********          **********",
                result, int(when.value), when.scale, when.duration, base ? int(base->timeValue(when.scale)) : 0);
    }
    device->videoOutCompletion(slot, result);
}

void VexoDevice::videoOutCompletion(VexoOutputData* slot, int16_t result)
{
    std::lock_guard lock(stateMutex_);
    // A report for a slot this device no longer has (or never had) changes nothing.
    if (!slot || !ownsSlot(slot))
        return;
    if (framesCompleted_ == 0)
        completionDropsSeen_ = 0;
    const uint32_t dropped = framesDropped_;
    if (dropped != completionDropsSeen_) {
        framesCompleted_ += int32_t(dropped - completionDropsSeen_);
        completionDropsSeen_ = dropped;
    }
    slot->setResult(result);
    ++readyToPullCount_;
    ++framesCompleted_;
    if (framesOutstanding_ > 0)
        --framesOutstanding_;
    if (result == 0)
        readyForOutput_ = true;
    vexoLog(2, "VexoDevice videoOutCompletion: completed buffer %d. %d ready.  Priority %.2f",
            int(std::find_if(outputDataArray_.begin(), outputDataArray_.end(), [&](const auto& s) { return s.get() == slot; })
                - outputDataArray_.begin()),
            int(readyToPullCount_), kThreadPriority);
    stateChanged_.notify_all();
}
