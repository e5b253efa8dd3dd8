// Runs one operation over a list of receivers (and optionally a list of arguments) on a detached
// low-priority thread, reporting the start, each result and the end to a delegate on the main thread.
// The thumbnail cache makes its background thumbnails through it.
//
//   auto performer = performSelectorOnSeparateThread(receivers, selector, delegate);
//
// Receivers, arguments and results are QVariants (an object travels as a QVariant holding its shared
// pointer). The begin and end reports wait until the delegate has run; the per-step reports do not, and
// all arrive in the order of the steps, before the end report. The delegate is not owned: it must
// outlive the run.
#pragma once

#include "Runtime/NotificationCenter.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

inline const QString QAVTarget = QStringLiteral("QAVTarget");
inline const QString QAVArgument = QStringLiteral("QAVArgument");
inline const QString QAVValue = QStringLiteral("QAVValue");
inline const QString QAVDidPerformSelectorNotification = QStringLiteral("QAVDidPerformSelectorNotification");

class QAVBackgroundPerformer;

// Every report is optional: the defaults do nothing.
class QAVBackgroundPerformerDelegate {
public:
    virtual ~QAVBackgroundPerformerDelegate() = default;
    virtual void performerWillBeginPerforming(QAVBackgroundPerformer& performer) { (void)performer; }
    // The notification's object is the performer; its user information the step's report.
    virtual void performerDidPerformSelector(const Platform::Notification& notification) { (void)notification; }
    virtual void performerDidEndPerforming(QAVBackgroundPerformer& performer) { (void)performer; }
};

class QAVBackgroundPerformer : public std::enable_shared_from_this<QAVBackgroundPerformer> {
public:
    // The operation: the receiver and, for a performer with arguments, the argument. An invalid
    // QVariant stands for "no result".
    using Selector = std::function<QVariant(const QVariant& receiver, const QVariant* argument)>;

    // initWithObjects:arguments:selector:andDelegate: — both lists are copied.
    static std::shared_ptr<QAVBackgroundPerformer> create(const QVariantList& objects,
                                                          std::optional<QVariantList> arguments, Selector selector,
                                                          QAVBackgroundPerformerDelegate* delegate);

    // Detaches the thread unless a run is already under way (a second start does nothing).
    void start();
    // Waits for the step under way to finish and ends the run before its next step.
    void stop();
    bool isPerforming() const { return _isPerforming.load(); }

    QAVBackgroundPerformerDelegate* delegate() const { return _delegate; }

private:
    QAVBackgroundPerformer(const QVariantList& objects, std::optional<QVariantList> arguments, Selector selector,
                           QAVBackgroundPerformerDelegate* delegate);

    // The thread's body.
    void startPerforming(uint64_t run);
    // One step; false when a stop (or a newer run) asks this run to end.
    bool performStep(uint64_t run, const QVariant& receiver, const QVariant* argument);

    Selector _selector;
    const QVariantList _objects;
    const std::optional<QVariantList> _arguments;
    QAVBackgroundPerformerDelegate* _delegate = nullptr;
    std::mutex _terminateLock;
    std::atomic<bool> _isPerforming{false};
    // The current run's number; stop moves it on, so a thread already past the lock still ends at its
    // next step, and a thread of an earlier run never touches a later run's flag.
    std::atomic<uint64_t> _run{0};
    std::mutex _startLock;
};

// QAVBackgroundPerformerAdditions: one-line background runs, started and answered.
// The receiver with each of the arguments.
std::shared_ptr<QAVBackgroundPerformer> performSelectorOnSeparateThread(const QVariant& receiver,
                                                                        QAVBackgroundPerformer::Selector selector,
                                                                        const QVariantList& arguments,
                                                                        QAVBackgroundPerformerDelegate* delegate);
// Each of the receivers, without argument.
std::shared_ptr<QAVBackgroundPerformer> performSelectorOnSeparateThread(const QVariantList& receivers,
                                                                        QAVBackgroundPerformer::Selector selector,
                                                                        QAVBackgroundPerformerDelegate* delegate);
