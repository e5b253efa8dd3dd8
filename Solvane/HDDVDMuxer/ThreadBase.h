// The worker thread of a multiplexer engine and its protocol with the caller: one thread for the
// engine's whole life, a status the caller polls (4 built, 0 waiting for a start, 1 muxing, 2 ended,
// 5 failed with the last error code, 6 waiting for subpicture data), a progress in percent, and three
// manual-reset events: start (a mux run may begin), stop (end the run after the current VOBU) and
// pause (the subpicture feeder has news for a worker waiting for data).
//
// Every status, progress, flag and event access takes the object's mutex for that one access; the
// events are waited on without it. The in-wait flag tells other threads that setting an event wakes
// the worker.
//
// The thread runs ThreadLoop of the most derived class. Because that loop reads the derived object's
// members, the derived destructor must end the worker (EndWorkerThread) before its members go; the
// base destructor only makes sure of it.
#pragma once

#include "Muxer/MuxerDefs.h"
#include "Muxer/MuxerFailure.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

class MSEvent;

constexpr int32_t THREAD_CREATION_FAILED_ERR = int32_t(0xC1070075);

class CThreadBase {
public:
    CThreadBase();
    virtual ~CThreadBase();
    CThreadBase(const CThreadBase&) = delete;
    CThreadBase& operator=(const CThreadBase&) = delete;

    // Starts the worker on Process; 0, or THREAD_CREATION_FAILED_ERR when no thread can be made (the
    // reason is kept).
    virtual int32_t CreateWorkerThread();
    // The thread's work; the base has none.
    virtual int32_t ThreadLoop() { return 0; }
    // The thread entry: ThreadLoop, with a CStdException that leaves it turned into status 5, its code
    // as the last error and the thread-exit and thread-ended flags set. An allocation or another fault
    // that leaves it does the same and keeps its reason.
    static int32_t Process(CThreadBase* self);
    // Why the engine failed where its code names no cause (no thread to be had, out of memory, the
    // fault the library named); empty otherwise. The first reason stays.
    QString GetFailureReason() const { return m_Failure.Get(); }

    // Resets the stop event, then sets the start event. A worker that can take it counts as running from
    // here on, so a poll right after Run never reads the status of the run before.
    void Run();
    // Resets the start and pause events, then sets the stop event. A start the worker has not taken yet is
    // taken back and its run ends at once as stopped (status 2), so a poll for the end never waits on a run
    // that will not happen.
    void Stop();
    void Pause();
    void Resume();
    void ResetStartEv();
    // The worker's side of Run: takes the start event if it is still set (false when Stop took it back).
    bool TakeStart();
    void ResetStopEv();
    bool IsStopCalled();
    // Waits without limit for the start event; false at once when the events are gone.
    bool WaitForStartEv();
    // Waits at most the given seconds for the pause event; whether it is set when the wait ends.
    bool WaitForPause(double seconds);
    // 0 once the status is 0, 2 or 5; wakes a worker that waits, every 500 microseconds.
    int32_t WaitForIdleMode();

    void SetStatus(tModuleStatus status);
    tModuleStatus GetStatus();
    void SetProgress(uint32_t progress);
    uint32_t GetProgress();
    void SetThreadExit(bool on);
    bool IsThreadExitCalled();
    void SetWaitStateFlag(bool on);
    bool IsInWait();
    void SetThreadEndedFlag(bool on);
    bool IsThreadEnded();
    void SetLastError(int32_t code);
    int32_t GetLastError();
    // Whether the last mux run ended because Stop was called rather than at the end of its material
    // (status 2 in both cases).
    bool WasLastRunStopped();
    bool HasWorkerThread() const { return m_Thread.joinable(); }

    // Tests: the next CreateWorkerThread of any engine fails as a thread that the system refuses
    // ("Resource temporarily unavailable").
    static void FailNextThreadCreation(bool on);

protected:
    // Tells the worker to leave (exit flag, then every event that may hold it) and joins it. Derived
    // destructors call it first; safe to call more than once.
    void EndWorkerThread();
    void SetLastRunStopped(bool on);
    // Keeps why a run failed where its code names no cause (the first reason stays).
    void KeepFailureReason(const QString& why) { m_Failure.Record(why); }

private:
    std::mutex m_Mutex;
    int32_t m_nLastError = 0;
    tModuleStatus m_eStatus = kModuleStatusInitialized;
    std::thread m_Thread;
    std::unique_ptr<MSEvent> m_pStartEv;
    std::unique_ptr<MSEvent> m_pStopEv;
    std::unique_ptr<MSEvent> m_pPauseEv;
    bool m_bThreadExit = false;
    bool m_bInWait = false;
    bool m_bThreadEnded = false;
    bool m_bLastRunStopped = false;
    uint32_t m_nProgress = 0;
    MuxerFailureRecord m_Failure;
};
