#include "Runtime/MainThread.h"

#include "Runtime/RegistrationCheck.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <algorithm>

namespace Platform {

namespace {
constexpr char kEndOfTurnKind[] = "end-of-turn queue target";
}

bool isMainThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void performOnMainThread(std::function<void()> fn, bool wait)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || (wait && isMainThread())) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(fn), wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

EndOfTurnQueue& EndOfTurnQueue::instance()
{
    static EndOfTurnQueue queue;
    return queue;
}

namespace {
// The dispatcher the queue drains from. An application object (and its dispatcher) can end and
// another begin in the same process, as in tests: the queue then attaches to the new one.
QPointer<QAbstractEventDispatcher>& attachedDispatcher()
{
    static QPointer<QAbstractEventDispatcher> dispatcher;
    return dispatcher;
}
} // namespace

void EndOfTurnQueue::attach()
{
    // Called with the mutex held. The queue drains when the main thread's dispatcher is about to block.
    QCoreApplication* app = QCoreApplication::instance();
    QAbstractEventDispatcher* dispatcher = app ? QAbstractEventDispatcher::instance(app->thread()) : nullptr;
    m_attached = dispatcher && attachedDispatcher() == dispatcher;
    if (!dispatcher || m_attached)
        return;
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, [this] { drain(); },
                     Qt::DirectConnection);
    attachedDispatcher() = dispatcher;
    m_attached = true;
}

EndOfTurnQueue::Id EndOfTurnQueue::perform(std::function<void()> fn, int order, const void* target, const QString& key)
{
    Id id;
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        if (target && !key.isEmpty()) {
            for (const Entry& e : m_entries)
                if (e.target == target && e.key == key)
                    return e.id;
        }
        id = m_nextId++;
        // Entries already waiting have woken the dispatcher, which drains them all before it blocks
        // again: only the first entry after a drain (or the first since attaching) wakes it.
        const QAbstractEventDispatcher* before = attachedDispatcher();
        wake = m_entries.empty();
        m_entries.push_back(Entry{id, order, target, key, std::move(fn)});
        // A target freed with its entry still queued would leave the entry keyed on a dead address: a later
        // object there would find it pending, and be refused its own.
        RegistrationCheck::hold(target, kEndOfTurnKind, key);
        attach();
        wake = wake || !m_attached || attachedDispatcher() != before;
    }
    if (wake)
        if (QCoreApplication* app = QCoreApplication::instance())
            if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance(app->thread()))
                d->wakeUp();
    return id;
}

void EndOfTurnQueue::cancel(Id id)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [&](const Entry& e) {
        if (e.id != id)
            return false;
        RegistrationCheck::release(e.target, kEndOfTurnKind);
        return true;
    });
    for (Entry& e : m_running)
        if (e.id == id)
            e.fn = nullptr;
}

void EndOfTurnQueue::cancel(const void* target, const QString& key)
{
    std::lock_guard lock(m_mutex);
    auto matches = [&](const Entry& e) { return e.target == target && (key.isEmpty() || e.key == key); };
    std::erase_if(m_entries, [&](const Entry& e) {
        if (!matches(e))
            return false;
        RegistrationCheck::release(e.target, kEndOfTurnKind);
        return true;
    });
    for (Entry& e : m_running)
        if (matches(e))
            e.fn = nullptr;
}

bool EndOfTurnQueue::isPending(const void* target, const QString& key) const
{
    std::lock_guard lock(m_mutex);
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const Entry& e) { return e.target == target && (key.isEmpty() || e.key == key); });
}

size_t EndOfTurnQueue::pendingCount() const
{
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

void EndOfTurnQueue::drain()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_draining || m_entries.empty())
            return;
        m_draining = true;
        m_running.swap(m_entries);
        for (const Entry& e : m_running)
            RegistrationCheck::release(e.target, kEndOfTurnKind);
        std::stable_sort(m_running.begin(), m_running.end(),
                         [](const Entry& a, const Entry& b) { return a.order < b.order; });
    }
    for (size_t i = 0;; ++i) {
        std::function<void()> fn;
        {
            std::lock_guard lock(m_mutex);
            if (i >= m_running.size())
                break;
            // An earlier entry of this batch may have cancelled this one.
            fn = std::move(m_running[i].fn);
        }
        if (fn)
            fn();
    }
    std::lock_guard lock(m_mutex);
    m_running.clear();
    m_draining = false;
}

} // namespace Platform
