#include "ErrorManagement/DVDErrorContext.h"

#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Exception.h"
#include "Runtime/Format.h"
#include "Runtime/MainThread.h"
#include "Runtime/UserDefaults.h"

#include <mutex>

DVDErrorContext& DVDErrorContext::currentErrorContext()
{
    // The thread's own context: made on first use, released when the thread ends.
    thread_local std::unique_ptr<DVDErrorContext> context;
    if (!context)
        context = std::make_unique<DVDErrorContext>();
    return *context;
}

void DVDErrorContext::recordError(DVDErrorPtr error)
{
    if (error)
        _errors.append(std::move(error));
}

DVDErrorPtr DVDErrorContext::currentError() const { return _errors.isEmpty() ? nullptr : _errors.last(); }

std::optional<DVDErrorList> DVDErrorContext::errorsSinceError(const DVDError* marker) const
{
    if (!marker)
        return _errors;
    qsizetype index = -1;
    for (qsizetype i = 0; i < _errors.size(); ++i) {
        if (_errors[i].get() == marker) {
            index = i;
            break;
        }
    }
    if (index < 0)
        throw Platform::Exception(Platform::kInvalidArgumentException, QString());
    if (index == _errors.size() - 1)
        return std::nullopt;
    return _errors.mid(index + 1);
}

void DVDErrorContext::coalesceErrorsSinceError(const DVDError* marker, DVDErrorPtr summary)
{
    const std::optional<DVDErrorList> folded = errorsSinceError(marker);
    TSAssert(summary != nullptr);
    if (!summary)
        return; // without a summary the recorded errors stay where they are
    if (folded && !folded->isEmpty())
        _errors.remove(_errors.size() - folded->size(), folded->size());
    summary->setCoalescedErrors(folded.value_or(DVDErrorList()));
    recordError(std::move(summary));
}

void DVDErrorContext::pushError(DVDErrorPtr error)
{
    if (!error)
        return;
    DVDErrorPtr current = currentError();
    if (!current) {
        recordError(std::move(error));
        return;
    }
    error->setPushedError(current);
    _errors.last() = std::move(error);
}

bool DVDErrorContext::_runningInPaneloftThread() { return Platform::isMainThread(); }

bool DVDErrorContext::_shouldRaiseOnNonPaneloftThread(const QString& className)
{
    static std::once_flag once;
    static bool shouldRaise = false;
    std::call_once(once, [&className] {
        const QString key = Platform::stringWithFormat(QStringLiteral("%@.%@"), className, _NonPaneloftThreadExceptionName);
        shouldRaise = Platform::UserDefaults::standard().boolForKey(key);
    });
    return shouldRaise;
}
