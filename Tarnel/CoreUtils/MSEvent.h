// A manual-reset event: set stays set until reset, and every waiting thread sees it. The worker threads
// of the compilers and multiplexers signal each other with it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

class MSEvent {
public:
    explicit MSEvent(bool initialState = false);
    MSEvent(const MSEvent&) = delete;
    MSEvent& operator=(const MSEvent&) = delete;

    bool isSet() const { return bState.load(std::memory_order_acquire); }
    void set();
    void reset();
    // Waits until the event is set; returns the state.
    bool waitInfinite();
    // Waits at most `seconds` (0 or less: no wait at all); returns the state.
    bool wait(double seconds);

private:
    std::atomic<bool> bState;
    std::condition_variable cond;
    std::mutex mutex;
};
