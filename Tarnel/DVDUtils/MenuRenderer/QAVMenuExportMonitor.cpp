#include "QAVMenuExportMonitor.h"

void QAVMenuExportMonitorMultiThreaded::start()
{
    std::lock_guard lock(mMutex);
    mFrameAvailable = false;
    mRenderDone = false;
    mRunning = true;
}

void QAVMenuExportMonitorMultiThreaded::stop()
{
    std::lock_guard lock(mMutex);
    mRenderDone = false;
    mFrameAvailable = false;
    mRunning = false;
    mRenderDoneCondition.notify_all();
}

void QAVMenuExportMonitorMultiThreaded::onFrameAvailable()
{
    std::lock_guard lock(mMutex);
    mFrameAvailable = true;
    mRenderDone = false;
    mFrameAvailableCondition.notify_all();
}

void QAVMenuExportMonitorMultiThreaded::waitForFrame()
{
    std::unique_lock lock(mMutex);
    mFrameAvailableCondition.wait(lock, [this] { return mFrameAvailable || !mRunning; });
}

void QAVMenuExportMonitorMultiThreaded::onRenderDone()
{
    std::lock_guard lock(mMutex);
    mRenderDone = true;
    mFrameAvailable = false;
    mRenderDoneCondition.notify_all();
}

void QAVMenuExportMonitorMultiThreaded::waitForRender()
{
    std::unique_lock lock(mMutex);
    mRenderDoneCondition.wait(lock, [this] { return mRenderDone || !mRunning; });
}

bool QAVMenuExportMonitorMultiThreaded::frameAvailable() const
{
    std::lock_guard lock(mMutex);
    return mFrameAvailable;
}

bool QAVMenuExportMonitorMultiThreaded::renderDone() const
{
    std::lock_guard lock(mMutex);
    return mRenderDone;
}

bool QAVMenuExportMonitorMultiThreaded::running() const
{
    std::lock_guard lock(mMutex);
    return mRunning;
}
