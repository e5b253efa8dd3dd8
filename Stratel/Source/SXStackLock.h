// Holds a stack's lock over a run of calls that reach the engine directly (a layer builder's module,
// tag and wire calls), so that no other thread works on the stack between them. The lock is the one
// every export takes (recursive), so the library's own calls may be made while it is held.
#pragma once

#include "Stratel.h"

class SXStack;

namespace Stratel {

class SXStackLock {
public:
    // A null or stale handle locks nothing (locked() is false).
    explicit SXStackLock(SXOpaqueStack stack);
    ~SXStackLock();
    SXStackLock(const SXStackLock&) = delete;
    SXStackLock& operator=(const SXStackLock&) = delete;

    bool locked() const { return mStack != nullptr; }

private:
    SXStack* mStack;
};

} // namespace Stratel
