#include "Compiler/CompileBuildThread.h"

#include "Runtime/MainThread.h"

#include <QCoreApplication>
#include <QTimer>
#include <system_error>

CompileBuildThread::~CompileBuildThread()
{
    Join();
}

uint32_t CompileBuildThread::Start(std::function<void()> body)
{
    if (mStatus.load() != kStatusIdle || mThread.joinable())
        return 0;
    mStop.store(kStoppable);
    try {
        mThread = std::thread(std::move(body));
    } catch (const std::system_error&) {
        return kThreadNotStarted;
    }
    return 0;
}

void CompileBuildThread::Begin()
{
    mStatus.store(kStatusRunning);
    mDone.reset();
}

void CompileBuildThread::End(uint32_t status)
{
    mStop.store(kStoppable);
    mStatus.store(status);
    if (mEndNotice)
        mEndNotice();
    mDone.set(); // always the last action
}

bool CompileBuildThread::RequestStop()
{
    int state = kStoppable;
    return mStop.compare_exchange_strong(state, kStopRequested) || state == kStopRequested;
}

bool CompileBuildThread::SignalStop()
{
    if (mDone.isSet())
        return true;
    return !RequestStop();
}

bool CompileBuildThread::PassPointOfNoReturn()
{
    int state = kStoppable;
    return mStop.compare_exchange_strong(state, kPastStop) || state == kPastStop;
}

void CompileBuildThread::Join()
{
    if (!mThread.joinable())
        return;
    if (!mDone.isSet()) {
        RequestStop();
        // The build thread hands its log lines to the main thread and waits for them: a main
        // thread that waits here keeps serving them, or neither thread could go on.
        // Each hand-off wakes the wait at once (a build hands over many while it stops); the tick
        // bounds the wait for the end itself.
        if (Platform::isMainThread() && QCoreApplication::instance()) {
            QTimer tick;
            tick.start(20);
            while (!mDone.isSet())
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        } else {
            mDone.waitInfinite();
        }
    }
    // The thread has set its event as its last action: joining returns at once, and nothing of
    // the thread can still touch its controller afterwards.
    mThread.join();
}

void CompileBuildThread::Reset()
{
    Join();
    if (mStatus.load() != kStatusRunning) {
        mStatus.store(kStatusIdle);
        mStop.store(kStoppable);
        mDone.reset();
    }
}
