#include "CoreUtils/MSEvent.h"

#include <chrono>

MSEvent::MSEvent(bool initialState) : bState(initialState) {}

void MSEvent::set()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (bState.load(std::memory_order_relaxed))
        return;
    bState.store(true, std::memory_order_release);
    // Every waiter wakes: the event stays set, so none of them may sleep on.
    cond.notify_all();
}

void MSEvent::reset()
{
    std::lock_guard<std::mutex> lock(mutex);
    bState.store(false, std::memory_order_release);
}

bool MSEvent::waitInfinite()
{
    std::unique_lock<std::mutex> lock(mutex);
    cond.wait(lock, [this] { return bState.load(std::memory_order_relaxed); });
    return bState.load(std::memory_order_relaxed);
}

bool MSEvent::wait(double seconds)
{
    if (!(seconds > 0))
        return isSet();
    std::unique_lock<std::mutex> lock(mutex);
    const auto timeout = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds > 1e9 ? 1e9 : seconds));
    cond.wait_for(lock, timeout, [this] { return bState.load(std::memory_order_relaxed); });
    return bState.load(std::memory_order_relaxed);
}
