// The wait for an asset's parse that the builds and the multiplexers share. The asset is looked at,
// then the wait pauses until the next look: a sleep, or a wait on an event that a stop sets (so the
// stop ends the pause at once). A stop request or the time limit ends the wait first. A caller that
// parses the asset on its own thread takes one parse step before each pause.
//
//     const AssetParseWait::End end = AssetParseWait::Wait(asset, {.limit = limit,
//                                                                  .period = std::chrono::milliseconds(50),
//                                                                  .stopRequested = [&] { return stopped; }});
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace AssetParseWait {

enum class End { Parsed, Stopped, TimedOut };

struct Options {
    // How long the parse may take.
    std::chrono::milliseconds limit{std::chrono::minutes(10)};
    // The longest pause between two looks (never past the limit).
    std::chrono::milliseconds period{50};
    // Asked at every look that finds the asset not parsed; none: the wait cannot be stopped.
    std::function<bool()> stopRequested;
    // One pause of at most the given time; none: a sleep.
    std::function<void(std::chrono::milliseconds)> pause;
    // One step of the parse on the waiting thread, before every pause; none: the parse runs elsewhere.
    std::function<void()> parseStep;
};

// Parsed as soon as the asset's parsing state is parsed; Stopped when stopRequested answers true
// first; TimedOut once the limit has passed without either.
template <class Asset>
End Wait(Asset& asset, const Options& options)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + options.limit;
    for (;;) {
        if (asset.getParsingState() == Asset::ePARSESTATE_PARSED)
            return End::Parsed;
        if (options.stopRequested && options.stopRequested())
            return End::Stopped;
        const Clock::time_point now = Clock::now();
        if (now >= until)
            return End::TimedOut;
        if (options.parseStep) {
            options.parseStep();
            if (asset.getParsingState() == Asset::ePARSESTATE_PARSED)
                return End::Parsed;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now);
        const std::chrono::milliseconds pause = std::max(std::chrono::milliseconds(1), std::min(options.period, left));
        if (options.pause)
            options.pause(pause);
        else
            std::this_thread::sleep_for(pause);
    }
}

} // namespace AssetParseWait
