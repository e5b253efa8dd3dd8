// The thread a build controller runs its build on, shared by the DVD-Video and the HD DVD builds: the
// build state, the user's stop request (read by the build before each of its steps and inside long
// ones) and the done event, which is the only hand-over of the end to the main thread. The state and
// the stop request are atomic: the main thread writes them while the build thread reads them.
// Once the build's output is in place (PassPointOfNoReturn) a stop comes too late and is refused,
// so a build that was asked to stop never reports a stop after it has written its disc.
//
//     CompileBuildThread run;
//     run.Start([&] { run.Begin(); ...; if (run.PassPointOfNoReturn()) commit(); ...; run.End(status); });
//     run.SignalStop();            // from the sheet's cancel
//     run.Join();                  // waits for the end (serving the main thread's events)
#pragma once

#include "CoreUtils/MSEvent.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

class CompileBuildThread {
public:
    // Build states.
    enum : uint32_t { kStatusIdle = 0, kStatusRunning = 1, kStatusFinished = 2, kStatusCancelled = 4, kStatusFailed = 5 };
    static constexpr uint32_t kThreadNotStarted = 0xC1030002u; // COMP_GENERAL_ERR

    CompileBuildThread() = default;
    ~CompileBuildThread();
    CompileBuildThread(const CompileBuildThread&) = delete;
    CompileBuildThread& operator=(const CompileBuildThread&) = delete;

    // Runs body on a new thread when the state is idle and no thread is held; 0 also when nothing
    // starts, kThreadNotStarted when no thread could be made. Clears the stop request first.
    uint32_t Start(std::function<void()> body);
    // The body's first step: running, done event cleared.
    void Begin();
    // The body's last step: the stop request cleared, the final state stored, the end notice given,
    // the done event set.
    void End(uint32_t status);
    // Called on the build thread by End just before the done event is set (so whoever waits for the
    // event is still waiting): the main thread's sheet hears of the end at once instead of at its next
    // look. Set before Start.
    void SetEndNotice(std::function<void()> notice) { mEndNotice = std::move(notice); }

    // Sets the stop request unless the build has ended or is past its point of no return; answers
    // whether it had (true: the stop was not taken).
    bool SignalStop();
    // The build thread, before it puts its output in place: true when it may (from now on a stop
    // is refused), false when a stop was requested first.
    bool PassPointOfNoReturn();
    // Whether a stop request would still be taken.
    bool Stoppable() const { return mStop.load() != kPastStop && !mDone.isSet(); }
    // Waits for a running build to end (asking it to stop first) and joins its thread. On the main
    // thread the application's events are served meanwhile: the build hands its log lines to it.
    void Join();
    // Joins; unless the build still runs, back to idle with no stop request and no end.
    void Reset();

    bool StopRequested() const { return mStop.load() == kStopRequested; }
    void ClearStopRequest() { mStop.store(kStoppable); }
    uint32_t Status() const { return mStatus.load(); }
    void SetStatus(uint32_t status) { mStatus.store(status); }
    bool IsFinished() const { return mDone.isSet(); }
    bool WaitFinished(double seconds) { return mDone.wait(seconds); }
    bool HasThread() const { return mThread.joinable(); }

private:
    enum : int { kStoppable = 0, kStopRequested = 1, kPastStop = 2 };
    // Asks a stoppable build to stop; false when it was past its point of no return.
    bool RequestStop();

    std::thread mThread;
    std::atomic<int> mStop{kStoppable};
    std::atomic<uint32_t> mStatus{kStatusIdle};
    std::function<void()> mEndNotice;
    MSEvent mDone;
};
