// One output slot of the professional video output (a video buffer, a local copy, the frame's audio and
// the records of an asynchronous decompression), and a time base slaved to the device's clock.
#pragma once

#include "VexoAudioBuffer.h"
#include "VexoVideoBuffer.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

// Reported when an asynchronous decompression of a slot's frame completes.
struct VexoCompletionRecord {
    void (*proc)(int16_t result, int16_t flags, void* refcon) = nullptr;
    void* refcon = nullptr;
};

// When a frame is to be shown, in the units of `scale`.
struct VexoFrameTimeRecord {
    int64_t value = 0;
    int32_t scale = 0;
    void* base = nullptr;
    int32_t duration = 0;
    int32_t rate = 0;
    int32_t recordSize = sizeof(VexoFrameTimeRecord);
    int32_t frameNumber = 0;
    int32_t flags = 0;
    int64_t virtualStartTime = 0;
    int64_t virtualDuration = 0;
    int64_t decodeTime = 0;
};

class VexoOutputData {
public:
    VexoOutputData() = default;
    ~VexoOutputData();
    VexoOutputData(const VexoOutputData&) = delete;
    VexoOutputData& operator=(const VexoOutputData&) = delete;

    int32_t srcFrameNumber() const { return srcFrameNumber_; }
    void setSrcFrameNumber(int32_t n) { srcFrameNumber_ = n; }
    int32_t framePullCount() const { return framePullCount_; }
    void setFramePullCount(int32_t n) { framePullCount_ = n; }
    int32_t pullsDropped() const { return pullsDropped_; }
    void setPullsDropped(int32_t n) { pullsDropped_ = n; }

    const VexoVideoBuffer::Ptr& videoBuffer() const { return videoBuffer_; }
    // Holding a buffer takes one use of it; letting it go gives the use back.
    void setVideoBuffer(VexoVideoBuffer::Ptr buffer) { replace(videoBuffer_, std::move(buffer)); }
    const VexoVideoBuffer::Ptr& localVideoBuffer() const { return localVideoBuffer_; }
    void setLocalVideoBuffer(VexoVideoBuffer::Ptr buffer) { replace(localVideoBuffer_, std::move(buffer)); }
    const VexoAudioBuffer::Ptr& audioBuffer() const { return audioBuffer_; }
    void setAudioBuffer(VexoAudioBuffer::Ptr buffer) { audioBuffer_ = std::move(buffer); }

    VexoCompletionRecord* completionRecordPtr() { return &completionRecord_; }
    VexoFrameTimeRecord* frameTimeRecordPtr() { return &frameTimeRecord_; }
    int16_t result() const { return result_; }
    void setResult(int16_t result) { result_ = result; }

private:
    static void replace(VexoVideoBuffer::Ptr& held, VexoVideoBuffer::Ptr buffer);

    int32_t srcFrameNumber_ = 0;
    int32_t framePullCount_ = 0;
    int32_t pullsDropped_ = 0;
    VexoVideoBuffer::Ptr videoBuffer_;
    VexoVideoBuffer::Ptr localVideoBuffer_;
    VexoAudioBuffer::Ptr audioBuffer_;
    VexoCompletionRecord completionRecord_;
    VexoFrameTimeRecord frameTimeRecord_;
    int16_t result_ = 0;
};

// A video clock: the device's, or the machine's monotonic clock when the device has none.
class VexoClock {
public:
    virtual ~VexoClock() = default;
    // Nanoseconds on a clock that never goes back.
    virtual int64_t nanoseconds() const = 0;
    // Waits `ns` nanoseconds of this clock, or less once `done` holds after `wake` was notified; `lock`
    // holds the mutex that `wake` belongs to. The monotonic clock simply waits on `wake`; a device clock
    // waits in its own time.
    virtual void waitFor(int64_t ns, std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
                         const std::function<bool()>& done) const
    {
        wake.wait_for(lock, std::chrono::nanoseconds(ns), done);
    }
    static const VexoClock& monotonic();
};

// A time base slaved to a clock: its time moves with the clock at its rate from the last time set.
class VexoTimeBase {
public:
    using Ptr = std::shared_ptr<VexoTimeBase>;
    // The clock (not owned) must outlive the time base; null follows the monotonic clock.
    static Ptr timeBaseForClock(const VexoClock* clock);

    const VexoClock& clock() const { return *clock_; }
    // The time base's time in units of `scale` per second (truncated).
    int64_t timeValue(int32_t scale) const;
    void setTimeValue(int64_t value, int32_t scale);
    double rate() const;
    void setRate(double rate);

private:
    explicit VexoTimeBase(const VexoClock* clock) : clock_(clock) {}
    int64_t nanosecondsNow() const;

    const VexoClock* clock_;
    mutable std::mutex mutex_;
    int64_t anchorTime_ = 0;  // time-base nanoseconds at the anchor
    int64_t anchorClock_ = 0; // clock nanoseconds at the anchor
    double rate_ = 0;
};
