#include "MPLMovieSourceSupport.h"

double MPLUnitsPerSecond(EMPLTimeFormat format)
{
    switch (format) {
    case kMPLTimeFormat27MHz:
        return 27000000.0;
    case kMPLTimeFormatMicroseconds:
        return 1e6;
    case kMPLTimeFormatMilliseconds:
        return 1e3;
    default:
        return 0;
    }
}

bool MPLIsClockTimeFormat(EMPLTimeFormat format) { return MPLUnitsPerSecond(format) != 0; }

uint64_t MPLDurationInTimeFormat(uint64_t ticks, EMPLTimeFormat format)
{
    if (format == kMPLTimeFormat27MHz)
        return ticks;
    return uint64_t(double(ticks) * (MPLUnitsPerSecond(format) / 27000000.0) + 0.5);
}

int MPLMovieSourceSeeking::setTimeFormat(EMPLTimeFormat format)
{
    MPLMutexLocker lock(m_lock);
    if (!MPLIsClockTimeFormat(format))
        return -1;
    m_timeFormat = format;
    return 0;
}

EMPLTimeFormat MPLMovieSourceSeeking::getTimeFormat() const
{
    MPLMutexLocker lock(m_lock);
    return m_timeFormat;
}

int MPLMovieSourceSeeking::setPlaybackRate(double rate)
{
    MPLMutexLocker lock(m_lock);
    return rate == 1.0 ? 0 : -1;
}

double MPLMovieSourceSeeking::getPlaybackRate() const
{
    MPLMutexLocker lock(m_lock);
    return m_rate;
}

bool MPLMovieSourceSeeking::isOnlyOutputPin(const MPLFilter& filter, const MPLiOutputPin* pin)
{
    std::vector<std::string> names;
    filter.getOutputPinNames(names);
    return pin && names.size() == 1 && filter.getOutputPin(names.front()) == pin;
}
