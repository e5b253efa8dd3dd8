// Tells a delegate when the current thread's event loop begins a turn (it woke up) and ends one
// (it is about to wait), so that the delegate can count work per turn. On a thread without an
// event loop nothing is reported.
#pragma once

#include <QMetaObject>

class PMRRunLoopReporterDelegate {
public:
    virtual ~PMRRunLoopReporterDelegate() = default;
    virtual void pmrRunLoopDidBegin() = 0;
    virtual void pmrRunLoopDidEnd() = 0;
};

class PMRRunLoopReporter {
public:
    // The activities of a turn; only waking and going to wait are reported.
    enum Activity { Entry = 1, BeforeTimers = 2, BeforeSources = 4, BeforeWaiting = 32, AfterWaiting = 64, Exit = 128 };

    // Observes the calling thread's event loop; the delegate is not owned and must outlive the reporter.
    explicit PMRRunLoopReporter(PMRRunLoopReporterDelegate* delegate);
    ~PMRRunLoopReporter();
    PMRRunLoopReporter(const PMRRunLoopReporter&) = delete;
    PMRRunLoopReporter& operator=(const PMRRunLoopReporter&) = delete;

    bool isObserving() const { return bool(mAboutToBlock); }
    void callback(Activity activity);

private:
    PMRRunLoopReporterDelegate* mDelegate;
    QMetaObject::Connection mAboutToBlock; // together, the run-loop observer
    QMetaObject::Connection mAwake;
};
