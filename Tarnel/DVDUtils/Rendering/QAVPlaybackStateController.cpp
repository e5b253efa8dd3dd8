#include "DVDUtils/Rendering/QAVPlaybackStateController.h"

void QAVPlaybackStateController::setEndTime(uint64_t time)
{
    if (time >= _currentTime)
        _endTime = time;
}

void QAVPlaybackStateController::setCurrentTime(uint64_t time, uint64_t endTime)
{
    setCurrentTime(time);
    setEndTime(endTime);
}
