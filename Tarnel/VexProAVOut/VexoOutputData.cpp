#include "VexoOutputData.h"

#include <cmath>
#include <ctime>

VexoOutputData::~VexoOutputData()
{
    setVideoBuffer(nullptr);
    setLocalVideoBuffer(nullptr);
    setAudioBuffer(nullptr);
}

void VexoOutputData::replace(VexoVideoBuffer::Ptr& held, VexoVideoBuffer::Ptr buffer)
{
    if (held == buffer)
        return;
    if (held)
        held->useRemove();
    held = std::move(buffer);
    if (held)
        held->useAdd();
}

namespace {

class MonotonicClock : public VexoClock {
public:
    int64_t nanoseconds() const override
    {
        timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
    }
};

} // namespace

const VexoClock& VexoClock::monotonic()
{
    static const MonotonicClock clock;
    return clock;
}

VexoTimeBase::Ptr VexoTimeBase::timeBaseForClock(const VexoClock* clock)
{
    Ptr base(new VexoTimeBase(clock ? clock : &VexoClock::monotonic()));
    base->anchorClock_ = base->clock_->nanoseconds();
    return base;
}

int64_t VexoTimeBase::nanosecondsNow() const
{
    const int64_t elapsed = clock_->nanoseconds() - anchorClock_;
    return anchorTime_ + int64_t(std::llround(double(elapsed) * rate_));
}

int64_t VexoTimeBase::timeValue(int32_t scale) const
{
    std::lock_guard lock(mutex_);
    const int64_t ns = nanosecondsNow();
    // Split so that large times do not overflow the product.
    return ns / 1000000000 * scale + ns % 1000000000 * scale / 1000000000;
}

void VexoTimeBase::setTimeValue(int64_t value, int32_t scale)
{
    if (scale <= 0)
        return;
    std::lock_guard lock(mutex_);
    anchorClock_ = clock_->nanoseconds();
    // Nearest nanosecond, so that the same scale reads back the value set.
    anchorTime_ = value / scale * 1000000000 + (value % scale * 1000000000 + scale / 2) / scale;
}

double VexoTimeBase::rate() const
{
    std::lock_guard lock(mutex_);
    return rate_;
}

void VexoTimeBase::setRate(double rate)
{
    std::lock_guard lock(mutex_);
    anchorTime_ = nanosecondsNow();
    anchorClock_ = clock_->nanoseconds();
    rate_ = rate;
}
