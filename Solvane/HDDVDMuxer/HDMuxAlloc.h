// Allocation in the multiplexer engine: every object and buffer that the engine makes while it runs
// comes from here, answers null when memory runs out (the caller then throws the status code its
// part uses), and never ends the process. Tests can make the next allocations fail.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace HDMuxAlloc {

// How many allocations from now the one to fail is; 0 (none) in a running program.
std::atomic<int>& FailureCountdown();

// Makes the k-th allocation of the engine from now answer null (1: the next one; 0: none).
inline void FailAllocationNumber(int k) { FailureCountdown().store(k); }

inline bool TakeFailure()
{
    auto& countdown = FailureCountdown();
    int k = countdown.load(std::memory_order_relaxed);
    while (k > 0) {
        if (countdown.compare_exchange_weak(k, k - 1))
            return k == 1;
    }
    return false;
}

template <class T, class... Args>
T* New(Args&&... args)
{
    if (TakeFailure())
        return nullptr;
    try {
        return new T(std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// n bytes, not initialised; free with delete[].
inline uint8_t* NewBytes(size_t n)
{
    if (TakeFailure())
        return nullptr;
    return new (std::nothrow) uint8_t[n ? n : 1];
}

} // namespace HDMuxAlloc
