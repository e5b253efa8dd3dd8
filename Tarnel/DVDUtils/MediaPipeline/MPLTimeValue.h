// Time on the pipeline's time line: a signed count of microseconds. The system time behind it is
// the monotonic clock, so setting the wall clock never moves a deadline or an advise time.
#pragma once

#include <cstdint>
#include <ctime>

struct MPLTimeValue {
    int64_t value = 0;

    constexpr MPLTimeValue() = default;
    constexpr explicit MPLTimeValue(int64_t microseconds) : value(microseconds) {}

    friend constexpr auto operator<=>(const MPLTimeValue&, const MPLTimeValue&) = default;
    friend constexpr MPLTimeValue operator+(MPLTimeValue a, MPLTimeValue b) { return MPLTimeValue(a.value + b.value); }
    friend constexpr MPLTimeValue operator-(MPLTimeValue a, MPLTimeValue b) { return MPLTimeValue(a.value - b.value); }
};

// Microseconds since the system started (CLOCK_MONOTONIC).
int64_t mplMonotonicMicroseconds();
// The monotonic time `ms` milliseconds from now, as the absolute deadline of a timed wait.
timespec mplMonotonicDeadline(unsigned long ms);
