#include "DVDUtils/Thumbnails/QAVBackgroundPerformer.h"

#include "Runtime/MainThread.h"

#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

// Priority 0.3 on the scale where 0.5 is normal: nice +8 relative to the process (Linux applies nice
// values per thread). Best effort: a refusal leaves the thread at normal priority.
void lowerThreadPriority()
{
    constexpr double kPriority = 0.3;
    const int steps = int((0.5 - kPriority) * 40.0 + 0.5);
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);
    if (errno == 0)
        setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), std::min(19, nice + steps));
}

} // namespace

std::shared_ptr<QAVBackgroundPerformer> QAVBackgroundPerformer::create(const QVariantList& objects,
                                                                       std::optional<QVariantList> arguments,
                                                                       Selector selector,
                                                                       QAVBackgroundPerformerDelegate* delegate)
{
    return std::shared_ptr<QAVBackgroundPerformer>(
        new QAVBackgroundPerformer(objects, std::move(arguments), std::move(selector), delegate));
}

QAVBackgroundPerformer::QAVBackgroundPerformer(const QVariantList& objects, std::optional<QVariantList> arguments,
                                               Selector selector, QAVBackgroundPerformerDelegate* delegate)
    : _selector(std::move(selector)), _objects(objects), _arguments(std::move(arguments)), _delegate(delegate)
{
}

void QAVBackgroundPerformer::start()
{
    std::lock_guard startLock(_startLock);
    if (_isPerforming.load())
        return;
    const uint64_t run = ++_run;
    _isPerforming = true;
    // The thread keeps the performer alive until it ends.
    std::thread([self = shared_from_this(), run] { self->startPerforming(run); }).detach();
}

void QAVBackgroundPerformer::stop()
{
    std::lock_guard startLock(_startLock);
    ++_run;
    // Waits for the step under way.
    _terminateLock.lock();
    _terminateLock.unlock();
    _isPerforming = false;
}

bool QAVBackgroundPerformer::performStep(uint64_t run, const QVariant& receiver, const QVariant* argument)
{
    std::unique_lock lock(_terminateLock, std::try_to_lock);
    if (!lock.owns_lock() || _run.load() != run)
        return false;
    const QVariant result = _selector ? _selector(receiver, argument) : QVariant();
    if (_delegate) {
        Platform::Notification report;
        report.name = QAVDidPerformSelectorNotification;
        report.object = this;
        report.userInfo.insert(QAVTarget, receiver);
        if (argument)
            report.userInfo.insert(QAVArgument, *argument);
        if (result.isValid())
            report.userInfo.insert(QAVValue, result);
        Platform::performOnMainThread(
            [self = shared_from_this(), report = std::move(report)] {
                if (self->_delegate)
                    self->_delegate->performerDidPerformSelector(report);
            },
            false);
    }
    return true;
}

void QAVBackgroundPerformer::startPerforming(uint64_t run)
{
    lowerThreadPriority();
    if (_delegate)
        Platform::performOnMainThread([this] { _delegate->performerWillBeginPerforming(*this); }, true);

    const qsizetype n = _arguments ? _arguments->size() : 0;
    bool going = true;
    if (n > 0 && _objects.size() >= n) {
        for (qsizetype o = 0; going && o < _objects.size(); ++o)
            for (qsizetype a = 0; going && a < n; ++a)
                going = performStep(run, _objects[o], &(*_arguments)[a]);
    } else if (n > 0) {
        for (qsizetype a = 0; going && a < n; ++a)
            for (qsizetype o = 0; going && o < _objects.size(); ++o)
                going = performStep(run, _objects[o], &(*_arguments)[a]);
    } else {
        for (qsizetype o = 0; going && o < _objects.size(); ++o)
            going = performStep(run, _objects[o], nullptr);
    }

    if (_delegate)
        Platform::performOnMainThread([this] { _delegate->performerDidEndPerforming(*this); }, true);
    // However the run ended, a performer whose thread is gone is not performing (unless a newer run
    // has begun meanwhile).
    std::lock_guard startLock(_startLock);
    if (_run.load() == run)
        _isPerforming = false;
}

std::shared_ptr<QAVBackgroundPerformer> performSelectorOnSeparateThread(const QVariant& receiver,
                                                                        QAVBackgroundPerformer::Selector selector,
                                                                        const QVariantList& arguments,
                                                                        QAVBackgroundPerformerDelegate* delegate)
{
    auto performer = QAVBackgroundPerformer::create(QVariantList{receiver}, arguments, std::move(selector), delegate);
    performer->start();
    return performer;
}

std::shared_ptr<QAVBackgroundPerformer> performSelectorOnSeparateThread(const QVariantList& receivers,
                                                                        QAVBackgroundPerformer::Selector selector,
                                                                        QAVBackgroundPerformerDelegate* delegate)
{
    auto performer = QAVBackgroundPerformer::create(receivers, std::nullopt, std::move(selector), delegate);
    performer->start();
    return performer;
}
