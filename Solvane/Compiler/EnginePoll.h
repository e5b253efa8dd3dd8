// One multiplexer run watched from the build thread, for both engines: the run was started (Mux) on
// the engine's own thread; the build thread looks at its status every period, reports its progress,
// passes a stop request on to it once and then waits for the run to end, and does its own work
// between two looks (the movies feed their subtitles there). A failed progress report or a failed
// step stops the engine and waits for it before the watch returns, so the run's inputs and output may
// go away right after.
#pragma once

#include "Muxer/MuxerDefs.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <type_traits>

class CDVDMuxer;

// How a watch looks at one caller's engine.
struct EnginePoll {
    // Between two looks at a running engine; zero only yields the thread.
    std::chrono::milliseconds period{0};
    // What a failed run gives when the engine names no error of its own (0: the engine's 0).
    uint32_t failedCode = 0;
    // A progress above this is read as this.
    uint32_t progressCeiling = 0xFFFFFFFFu;
    // The progress taken as reported before the first look: a run still at it reports nothing.
    uint32_t progressReported = 0xFFFFFFFFu;
};

// How a watched run ended.
struct EngineRunEnd {
    // 0 when the run finished (a stopped run finishes too); else the engine's error, the failed
    // progress report's code or the failed step's code.
    uint32_t code = 0;
    // A stop request was passed on to the engine.
    bool stopped = false;
};

// The engine's last error, and a stop that returns once the run has ended. The HD engine's worker
// interface is the default; the DVD-Video multiplexer has its own (EnginePoll.cpp).
template <class Engine>
struct EngineRunTraits {
    static int32_t LastError(Engine& engine) { return engine.GetLastError(); }
    static void StopAndWait(Engine& engine)
    {
        engine.Stop();
        engine.WaitForIdleMode();
    }
};

template <>
struct EngineRunTraits<CDVDMuxer> {
    static int32_t LastError(CDVDMuxer& engine);
    static void StopAndWait(CDVDMuxer& engine);
};

// A report through a progress call struct's callback; none without the struct or its callback.
template <class Call>
auto ReportToCallback(Call* call)
{
    return [call](uint32_t progress) -> uint32_t {
        if (!call || !call->callback)
            return 0;
        call->progress = progress;
        return uint32_t(call->callback(call));
    };
}

// Watches the run until it ends. report(progress) is called with each new progress and returns 0 to
// go on; stopRequested() is asked at every look; step() runs after every look and returns 0 to go on.
// Any of the three may be nullptr: no progress is read, no stop is asked for, nothing runs between looks.
template <class Engine, class Report, class StopRequested, class Step>
EngineRunEnd PollEngineRun(Engine& engine, const EnginePoll& poll, Report&& report, StopRequested&& stopRequested,
                           Step&& step)
{
    using Traits = EngineRunTraits<Engine>;
    EngineRunEnd end;
    uint32_t reported = poll.progressReported;
    for (;;) {
        const tModuleStatus status = engine.GetStatus();
        if (status == kModuleStatusFinished)
            return end;
        if (status == kModuleStatusFailed) {
            const int32_t error = Traits::LastError(engine);
            end.code = error ? uint32_t(error) : poll.failedCode;
            return end;
        }
        bool stopNow = false;
        if constexpr (!std::is_null_pointer_v<std::decay_t<StopRequested>>)
            stopNow = !end.stopped && stopRequested();
        if (stopNow) {
            // Once: the run then ends on its own, and is watched and reported until it has.
            engine.Stop();
            end.stopped = true;
        } else {
            if constexpr (!std::is_null_pointer_v<std::decay_t<Report>>) {
                const uint32_t progress = std::min<uint32_t>(engine.GetProgress(), poll.progressCeiling);
                if (progress != reported) {
                    reported = progress;
                    if (const uint32_t code = report(progress)) {
                        Traits::StopAndWait(engine);
                        end.code = code;
                        return end;
                    }
                }
            }
            if (poll.period.count() > 0)
                std::this_thread::sleep_for(poll.period);
            else
                std::this_thread::yield();
        }
        if constexpr (!std::is_null_pointer_v<std::decay_t<Step>>) {
            if (const uint32_t code = step()) {
                Traits::StopAndWait(engine);
                end.code = code;
                return end;
            }
        }
    }
}
