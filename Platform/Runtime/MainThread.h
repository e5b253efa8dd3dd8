// The main thread: hand-offs from worker threads, and the end-of-turn queue — work performed
// when the main thread's event loop has handled its pending events and is about to wait,
// in order of each entry's order number (equal numbers in the order they were queued).
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class QObject;

namespace Platform {

bool isMainThread();

// Runs fn on the main thread. With wait, blocks until it has run (runs it at once when called on
// the main thread). Without a running application object fn runs at once on the calling thread.
void performOnMainThread(std::function<void()> fn, bool wait = false);

class EndOfTurnQueue {
public:
    using Id = uint64_t;
    static EndOfTurnQueue& instance();

    // Queues fn for the end of the current turn. target identifies the entry for cancel(target, key);
    // an entry with the same non-null target and non-empty key already queued is not queued twice.
    Id perform(std::function<void()> fn, int order, const void* target = nullptr, const QString& key = QString());
    void cancel(Id id);
    void cancel(const void* target, const QString& key = QString());
    bool isPending(const void* target, const QString& key = QString()) const;
    size_t pendingCount() const;

    // Runs what is queued now; entries queued while it runs wait for the next turn.
    void drain();

private:
    EndOfTurnQueue() = default;
    void attach();

    struct Entry {
        Id id;
        int order;
        const void* target;
        QString key;
        std::function<void()> fn;
    };
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
    std::vector<Entry> m_running; // the batch being drained
    bool m_draining = false;
    Id m_nextId = 1;
    bool m_attached = false;
};

} // namespace Platform
