#include "Runtime/NotificationCenter.h"

#include <algorithm>
#include <optional>

namespace Platform {

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const void* owner, const QString& name, const void* object,
                                                          NotificationHandler handler)
{
    Token token;
    NotificationRegistrationWatcher* watcher;
    {
        std::lock_guard lock(m_mutex);
        token = m_nextToken++;
        m_entries.push_back(Entry{token, owner, name, object,
                                  std::make_shared<NotificationHandler>(std::move(handler)),
                                  std::make_shared<bool>(true)});
        watcher = m_watcher;
    }
    if (watcher)
        watcher->observerAdded(owner, name, object);
    return token;
}

void NotificationCenter::removeObserver(Token token)
{
    NotificationRegistrationWatcher* watcher;
    std::optional<Entry> removed;
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_entries, [&](Entry& e) {
            if (e.token != token)
                return false;
            *e.alive = false;
            removed = e;
            return true;
        });
        watcher = m_watcher;
    }
    if (watcher && removed)
        watcher->observerRemoved(removed->owner, removed->name, removed->object);
}

void NotificationCenter::removeObserver(const void* owner, const QString& name, const void* object)
{
    NotificationRegistrationWatcher* watcher;
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_entries, [&](Entry& e) {
            if (e.owner != owner || (!name.isEmpty() && e.name != name) || (object && e.object != object))
                return false;
            *e.alive = false;
            return true;
        });
        watcher = m_watcher;
    }
    if (watcher)
        watcher->observerRemoved(owner, name, object);
}

void NotificationCenter::postNotification(const Notification& note)
{
    std::vector<std::pair<std::shared_ptr<NotificationHandler>, std::shared_ptr<bool>>> targets;
    {
        std::lock_guard lock(m_mutex);
        if (!m_enabled)
            return;
        for (const Entry& e : m_entries)
            if ((e.name.isEmpty() || e.name == note.name) && (!e.object || e.object == note.object))
                targets.emplace_back(e.handler, e.alive);
    }
    // Handlers run outside the lock so they may add or remove observers and post again; an
    // observer removed by an earlier handler of this post is not called.
    for (auto& [handler, alive] : targets) {
        bool stillThere;
        {
            std::lock_guard lock(m_mutex);
            stillThere = *alive;
        }
        if (stillThere)
            (*handler)(note);
    }
}

void NotificationCenter::postNotification(const QString& name, const void* object, const QVariantMap& userInfo)
{
    postNotification(Notification{name, object, userInfo});
}

void NotificationCenter::setEnabled(bool enabled)
{
    std::lock_guard lock(m_mutex);
    m_enabled = enabled;
}

bool NotificationCenter::isEnabled() const
{
    std::lock_guard lock(m_mutex);
    return m_enabled;
}

void NotificationCenter::setRegistrationWatcher(NotificationRegistrationWatcher* watcher)
{
    std::lock_guard lock(m_mutex);
    m_watcher = watcher;
}

NotificationRegistrationWatcher* NotificationCenter::registrationWatcher() const
{
    std::lock_guard lock(m_mutex);
    return m_watcher;
}

size_t NotificationCenter::observerCount() const
{
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

} // namespace Platform
