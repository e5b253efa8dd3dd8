// Runs a work callback on a thread of its own, with a cancel callback and notifications at the
// start, on cancel and at the end ("SolvaneStartedExecutionNotification",
// "SolvaneCanceledExecutionNotification", "SolvaneFinishedExecutionNotification", posted on the
// execution thread with the executor as object).
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

extern const char SolvaneStartedExecutionNotification[];
extern const char SolvaneCanceledExecutionNotification[];
extern const char SolvaneFinishedExecutionNotification[];

using OCThreadExecutorCallback = void (*)(void* refcon);

class OCThreadExecutor {
public:
    OCThreadExecutor() = default;
    ~OCThreadExecutor();
    OCThreadExecutor(const OCThreadExecutor&) = delete;
    OCThreadExecutor& operator=(const OCThreadExecutor&) = delete;

    // Stops a running execution first; answers 0, or the error of the thread creation.
    int startExecution(OCThreadExecutorCallback work, OCThreadExecutorCallback cancel, void* refcon);
    // Sets please-cancel and calls the cancel callback.
    void cancelExecution();
    // Cancels a running execution and waits until its thread has gone; returns at once when none runs.
    void stopExecution();
    // Waits without cancelling.
    void sync();

    bool pleaseCancel() const { return mPleaseCancel.load(); }
    void setPleaseCancel(bool cancel) { mPleaseCancel.store(cancel); }
    OCThreadExecutorCallback doThreadExecutorCallback() const { return mWork; }
    void* doThreadExecutorCallbackRefcon() const { return mRefcon; }
    bool _isExecutionRunning() const { return mRunning.load(); }

private:
    void threadExecutorProc();
    void join();

    std::mutex mThreadMutex;
    std::thread mThread;
    std::atomic<bool> mRunning{false};
    std::atomic<bool> mPleaseCancel{false};
    OCThreadExecutorCallback mWork = nullptr;
    OCThreadExecutorCallback mCancel = nullptr;
    void* mRefcon = nullptr;
};

// The volume-mount watch thread that runs while a disc is burnt. This platform has no mount
// service message loop to serve, so the thread only keeps its rhythm until it is stopped.
void VarnelThread_Start();
void VarnelThread_Stop();
bool VarnelThread_IsRunning();
