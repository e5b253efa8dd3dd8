#include "UDFBridge/Utils/OCThreadExecutor.h"

#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/NotificationCenter.h"

#include <chrono>
#include <condition_variable>

const char SolvaneStartedExecutionNotification[] = "SolvaneStartedExecutionNotification";
const char SolvaneCanceledExecutionNotification[] = "SolvaneCanceledExecutionNotification";
const char SolvaneFinishedExecutionNotification[] = "SolvaneFinishedExecutionNotification";

namespace {

void post(const char* name, const void* object)
{
    Platform::NotificationCenter::defaultCenter().postNotification(QString::fromLatin1(name), object);
}

} // namespace

OCThreadExecutor::~OCThreadExecutor()
{
    stopExecution();
}

int OCThreadExecutor::startExecution(OCThreadExecutorCallback work, OCThreadExecutorCallback cancel, void* refcon)
{
    stopExecution();
    std::lock_guard lock(mThreadMutex);
    mWork = work;
    mCancel = cancel;
    mRefcon = refcon;
    mPleaseCancel.store(false);
    mRunning.store(true);
    try {
        mThread = std::thread(&OCThreadExecutor::threadExecutorProc, this);
    } catch (const std::system_error& e) {
        mRunning.store(false);
        return e.code().value() ? e.code().value() : -1;
    }
    return 0;
}

void OCThreadExecutor::threadExecutorProc()
{
    post(SolvaneStartedExecutionNotification, this);
    if (mWork)
        mWork(mRefcon);
    if (mPleaseCancel.load()) {
        post(SolvaneCanceledExecutionNotification, this);
        mPleaseCancel.store(false);
    }
    post(SolvaneFinishedExecutionNotification, this);
    mRunning.store(false);
}

void OCThreadExecutor::cancelExecution()
{
    mPleaseCancel.store(true);
    if (mCancel)
        mCancel(mRefcon);
}

void OCThreadExecutor::join()
{
    std::lock_guard lock(mThreadMutex);
    if (mThread.joinable())
        mThread.join();
}

void OCThreadExecutor::stopExecution()
{
    if (mRunning.load())
        cancelExecution();
    join();
}

void OCThreadExecutor::sync()
{
    join();
}

// ---- Volume-mount thread ----

namespace {

struct VarnelState {
    std::mutex mutex;
    std::condition_variable wake;
    bool initialized = false;
    bool pleaseStop = false;
    std::thread thread;
};

VarnelState& varnel()
{
    static VarnelState state;
    return state;
}

void VarnelThread_DoVarnelRunLoop()
{
    VarnelState& s = varnel();
    std::unique_lock lock(s.mutex);
    // Rounds of 0.3 s; a stop request ends the wait at once.
    while (!s.pleaseStop)
        s.wake.wait_for(lock, std::chrono::microseconds(300000));
}

} // namespace

void VarnelThread_Start()
{
    VarnelState& s = varnel();
    std::lock_guard lock(s.mutex);
    if (s.initialized)
        return;
    s.initialized = true;
    s.pleaseStop = false;
    try {
        s.thread = std::thread(VarnelThread_DoVarnelRunLoop);
    } catch (const std::system_error&) {
        s.initialized = false;
        TSAssert(false && "VarnelThread_Start: the thread could not be created");
    }
}

void VarnelThread_Stop()
{
    VarnelState& s = varnel();
    std::thread thread;
    {
        std::lock_guard lock(s.mutex);
        if (s.initialized)
            s.pleaseStop = true;
        s.initialized = false;
        thread = std::move(s.thread);
    }
    s.wake.notify_all();
    if (thread.joinable())
        thread.join();
}

bool VarnelThread_IsRunning()
{
    VarnelState& s = varnel();
    std::lock_guard lock(s.mutex);
    return s.initialized;
}
