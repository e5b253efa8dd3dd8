// Notifications by name, with an object and user information. Observers register for a name,
// an object, or both (an empty name or a null object matches any). Delivery is synchronous,
// on the posting thread; code that must touch windows hands off to the main thread itself.
//
// Every registration is owned: addObserver answers an ObserverToken, and the registration ends
// when the token does. Objects keep their tokens in an ObserverGroup member, so no registration
// can outlive its observer. The observer named at registration is watched as well (see
// Runtime/RegistrationCheck.h): in the sanitizer build, freeing it while the registration stands
// stops the program with a report.
#pragma once

#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace Platform {

class NotificationCenter;

struct Notification {
    QString name;
    const void* object = nullptr;
    QVariantMap userInfo;
};

using NotificationHandler = std::function<void(const Notification&)>;

// One registration; it ends when the token is destroyed, reset or assigned over.
class [[nodiscard]] ObserverToken {
public:
    ObserverToken() = default;
    ObserverToken(ObserverToken&& other) noexcept;
    ObserverToken& operator=(ObserverToken&& other) noexcept;
    ObserverToken(const ObserverToken&) = delete;
    ObserverToken& operator=(const ObserverToken&) = delete;
    ~ObserverToken() { reset(); }

    void reset();
    bool isActive() const { return m_center != nullptr; }

private:
    friend class NotificationCenter;
    ObserverToken(NotificationCenter* center, uint64_t id) : m_center(center), m_id(id) {}

    NotificationCenter* m_center = nullptr;
    uint64_t m_id = 0;
};

// The registrations of one observer. Keep it as a member of the object its handlers work on and
// declare it after the members they use, so that it ends (and no handler runs any more) before them.
class ObserverGroup {
public:
    // observer: the object the handlers work on (watched by the registration check).
    explicit ObserverGroup(const void* observer) : m_observer(observer) {}
    ObserverGroup(const ObserverGroup&) = delete;
    ObserverGroup& operator=(const ObserverGroup&) = delete;
    ~ObserverGroup() { clear(); }

    // In the default centre, or in center. A tag names the registration for removeTagged (the model's
    // observers tag theirs with the message and the object id, which outlive the object's address).
    void add(const QString& name, const void* object, NotificationHandler handler);
    void add(NotificationCenter& center, const QString& name, const void* object, NotificationHandler handler,
             const QString& tag = QString());
    // Ends the registrations for name (any when empty) and object (any when null).
    void remove(const QString& name, const void* object = nullptr);
    void removeTagged(const QString& tag);
    void clear();
    bool isEmpty() const { return m_entries.empty(); }
    size_t count() const { return m_entries.size(); }
    const void* observer() const { return m_observer; }

private:
    struct Entry {
        QString name;
        const void* object;
        QString tag;
        ObserverToken token;
    };
    template <class Match>
    void removeIf(Match match);

    const void* m_observer;
    std::vector<Entry> m_entries;
};

// Sees every registration and removal of a centre (the debugging statistics). Called on the
// registering thread, outside the centre's lock.
class NotificationRegistrationWatcher {
public:
    virtual ~NotificationRegistrationWatcher() = default;
    virtual void observerAdded(const void* owner, const QString& name, const void* object) = 0;
    virtual void observerRemoved(const void* owner, const QString& name, const void* object) = 0;
};

class NotificationCenter {
public:
    static NotificationCenter& defaultCenter();

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // owner is the object the handler works on (null for none); the registration lasts as long as
    // the answered token.
    ObserverToken addObserver(const void* owner, const QString& name, const void* object, NotificationHandler handler);

    void postNotification(const Notification& note);
    void postNotification(const QString& name, const void* object = nullptr, const QVariantMap& userInfo = {});

    // object is going away: registrations for its notifications end (no further post can come from
    // it, and an object made later at its address must not reach them).
    void forgetObject(const void* object);

    // A disabled centre drops posts (used while a project loads or the application quits).
    void setEnabled(bool enabled);
    bool isEnabled() const;

    size_t observerCount() const;
    // Whether a post of that name from that object would reach an observer now (false while the
    // centre is disabled): a poster may skip making a notification nobody receives.
    bool hasObserver(const QString& name, const void* object) const;

    // Not owned; null stops watching.
    void setRegistrationWatcher(NotificationRegistrationWatcher* watcher);
    NotificationRegistrationWatcher* registrationWatcher() const;

private:
    friend class ObserverToken;
    void removeObserver(uint64_t id);

    struct Entry {
        uint64_t id;
        const void* owner;
        QString name;
        const void* object;
        std::shared_ptr<NotificationHandler> handler;
        std::shared_ptr<bool> alive;
        bool receives(const QString& postedName, const void* postedBy) const;
    };
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
    // How many registrations name each object (forgetObject looks here first: most objects have none).
    std::unordered_map<const void*, uint32_t> m_objectCounts;
    uint64_t m_nextId = 1;
    bool m_enabled = true;
    NotificationRegistrationWatcher* m_watcher = nullptr;
};

} // namespace Platform
