// The clocks of the simulated player: wall-clock seconds for the register counters, waits and
// time-outs, and a microsecond count that seeds the random operation. The product uses the steady
// clock; tests give a clock they move by hand.
#pragma once

#include <cstdint>
#include <memory>

class SimulatorClock {
public:
    virtual ~SimulatorClock() = default;
    // Monotonic seconds from an arbitrary origin.
    virtual double Seconds() const = 0;
    virtual uint64_t Microseconds() const = 0;

    // The steady clock.
    static std::shared_ptr<SimulatorClock> steadyClock();
};
