// The play state of one renderer implementation: paused, playing or stopped, the speed last set,
// the time shown and the end of the playable range (27 MHz units). Each implementation owns one;
// it has no lock of its own (the implementations use it on the main thread).
#pragma once

#include <cstdint>

class QAVPlaybackStateController {
public:
    enum PlaybackState : int32_t {
        kPaused = 0,
        kPlaying = 1,
        kStopped = 2,
    };

    // Stopped, speed 0, both times 0.
    QAVPlaybackStateController() = default;

    void setPlaybackState(int32_t state) { _playbackState = state; }
    int32_t playbackState() const { return _playbackState; }
    void setSpeed(float speed) { _playbackSpeed = speed; }
    float speed() const { return _playbackSpeed; }

    // Stored whatever the end time; isTimeValid then tells whether it lies in the range.
    void setCurrentTime(uint64_t time) { _currentTime = time; }
    // Ignored when earlier than the current time.
    void setEndTime(uint64_t time);
    void setCurrentTime(uint64_t time, uint64_t endTime);
    // The time is at or before the end.
    bool isTimeValid(uint64_t time) const { return time <= _endTime; }
    uint64_t currentTime() const { return _currentTime; }
    uint64_t endTime() const { return _endTime; }

private:
    int32_t _playbackState = kStopped;
    float _playbackSpeed = 0.0f;
    uint64_t _endTime = 0;
    uint64_t _currentTime = 0;
};
