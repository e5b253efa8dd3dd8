// Notifications by name, with an object and user information. Observers register for a name,
// an object, or both (an empty name or a null object matches any). Delivery is synchronous,
// on the posting thread; code that must touch windows hands off to the main thread itself.
#pragma once

#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace Platform {

struct Notification {
    QString name;
    const void* object = nullptr;
    QVariantMap userInfo;
};

using NotificationHandler = std::function<void(const Notification&)>;

// Sees every registration and removal of a centre (the debugging statistics). Called on the
// registering thread, outside the centre's lock.
class NotificationRegistrationWatcher {
public:
    virtual ~NotificationRegistrationWatcher() = default;
    virtual void observerAdded(const void* owner, const QString& name, const void* object) = 0;
    // An empty name and a null object: every registration of owner.
    virtual void observerRemoved(const void* owner, const QString& name, const void* object) = 0;
};

class NotificationCenter {
public:
    using Token = uint64_t;

    static NotificationCenter& defaultCenter();

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // owner groups observers for removeObserver(owner); it may be null.
    Token addObserver(const void* owner, const QString& name, const void* object, NotificationHandler handler);
    void removeObserver(Token token);
    // Removes every observer of owner, optionally only those for name and/or object.
    void removeObserver(const void* owner, const QString& name = QString(), const void* object = nullptr);

    void postNotification(const Notification& note);
    void postNotification(const QString& name, const void* object = nullptr, const QVariantMap& userInfo = {});

    // A disabled centre drops posts (used while a project loads or the application quits).
    void setEnabled(bool enabled);
    bool isEnabled() const;

    size_t observerCount() const;

    // Not owned; null stops watching.
    void setRegistrationWatcher(NotificationRegistrationWatcher* watcher);
    NotificationRegistrationWatcher* registrationWatcher() const;

private:
    struct Entry {
        Token token;
        const void* owner;
        QString name;
        const void* object;
        std::shared_ptr<NotificationHandler> handler;
        std::shared_ptr<bool> alive;
    };
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
    Token m_nextToken = 1;
    bool m_enabled = true;
    NotificationRegistrationWatcher* m_watcher = nullptr;
};

} // namespace Platform
