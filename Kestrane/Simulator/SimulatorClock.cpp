#include "Simulator/SimulatorClock.h"

#include <chrono>

namespace {
class SteadyClock final : public SimulatorClock {
public:
    double Seconds() const override
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    uint64_t Microseconds() const override
    {
        return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count());
    }
};
} // namespace

std::shared_ptr<SimulatorClock> SimulatorClock::steadyClock()
{
    static const auto clock = std::make_shared<SteadyClock>();
    return clock;
}
