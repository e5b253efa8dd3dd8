// DVDMainThread: runs calls on an object on the main thread and waits for their answers, so that
// worker code can talk to objects that belong to the user interface.
//
//     const bool goOn = DVDMainThread::invokeMethodOnTarget(reporter).invoke(
//         [&](AppProgress& r) { return r.setProgress(500); });
//
// On the main thread the call runs at once.
#pragma once

#include "Runtime/MainThread.h"

#include <optional>
#include <type_traits>
#include <utility>

template <typename Target>
class DVDMainThreadInvocationWrapper {
public:
    explicit DVDMainThreadInvocationWrapper(Target* target) : mTarget(target) {}

    // Runs call(target) on the main thread, waits, and answers its result.
    template <typename Call>
    auto invoke(Call&& call) const -> std::invoke_result_t<Call, Target&>
    {
        using Result = std::invoke_result_t<Call, Target&>;
        if constexpr (std::is_void_v<Result>) {
            Platform::performOnMainThread([&] { call(*mTarget); }, true);
        } else {
            std::optional<Result> result;
            Platform::performOnMainThread([&] { result.emplace(call(*mTarget)); }, true);
            return std::move(*result);
        }
    }

    Target* target() const { return mTarget; }

private:
    Target* mTarget; // not owned: the caller keeps the target alive for the call
};

class DVDMainThread {
public:
    template <typename Target>
    static DVDMainThreadInvocationWrapper<Target> invokeMethodOnTarget(Target* target)
    {
        return DVDMainThreadInvocationWrapper<Target>(target);
    }
};
