// Keeping an object alive until the end of the current event-loop turn.
//
// Model objects are owned through std::shared_ptr. Where code hands out an object that its last
// owner has just let go of (a child removed from its folder, an item deleted from a list) and the
// receiver may still use it during this turn without keeping a reference of its own, the giver
// parks one reference here; it is dropped after the turn's other end-of-turn work.
#pragma once

#include "Runtime/MainThread.h"

#include <climits>
#include <memory>

// After every ordered end-of-turn task of the model (they use orders up to a few thousand).
constexpr int kDVDEndOfTurnReleaseOrder = INT_MAX;

template <typename T>
void DVDReleaseAtEndOfTurn(std::shared_ptr<T> object)
{
    if (!object)
        return;
    Platform::EndOfTurnQueue::instance().perform([held = std::move(object)]() mutable { held.reset(); },
                                                 kDVDEndOfTurnReleaseOrder);
}
