#include "Runtime/NotificationCenter.h"

#include "Runtime/RegistrationCheck.h"

#include <algorithm>
#include <optional>

namespace Platform {

namespace {
constexpr char kObserverKind[] = "notification observer";
}

// ---- Tokens and groups ----

ObserverToken::ObserverToken(ObserverToken&& other) noexcept : m_center(other.m_center), m_id(other.m_id)
{
    other.m_center = nullptr;
    other.m_id = 0;
}

ObserverToken& ObserverToken::operator=(ObserverToken&& other) noexcept
{
    if (this != &other) {
        reset();
        m_center = other.m_center;
        m_id = other.m_id;
        other.m_center = nullptr;
        other.m_id = 0;
    }
    return *this;
}

void ObserverToken::reset()
{
    if (!m_center)
        return;
    NotificationCenter* center = m_center;
    m_center = nullptr;
    center->removeObserver(m_id);
    m_id = 0;
}

void ObserverGroup::add(const QString& name, const void* object, NotificationHandler handler)
{
    add(NotificationCenter::defaultCenter(), name, object, std::move(handler));
}

void ObserverGroup::add(NotificationCenter& center, const QString& name, const void* object,
                        NotificationHandler handler, const QString& tag)
{
    m_entries.push_back(Entry{name, object, tag, center.addObserver(m_observer, name, object, std::move(handler))});
}

template <class Match>
void ObserverGroup::removeIf(Match match)
{
    // Taken out first, and ended when this returns: a registration's end may run code that uses this group.
    std::vector<Entry> ending;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (match(*it)) {
            ending.push_back(std::move(*it));
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

void ObserverGroup::remove(const QString& name, const void* object)
{
    removeIf([&](const Entry& e) { return (name.isEmpty() || e.name == name) && (!object || e.object == object); });
}

void ObserverGroup::removeTagged(const QString& tag)
{
    removeIf([&](const Entry& e) { return e.tag == tag; });
}

void ObserverGroup::clear()
{
    std::vector<Entry> ending;
    ending.swap(m_entries);
}

// ---- The centre ----

NotificationCenter& NotificationCenter::defaultCenter()
{
    // Never destroyed: tokens held by objects that end during the process's exit still end here.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

ObserverToken NotificationCenter::addObserver(const void* owner, const QString& name, const void* object,
                                              NotificationHandler handler)
{
    uint64_t id;
    NotificationRegistrationWatcher* watcher;
    {
        std::lock_guard lock(m_mutex);
        id = m_nextId++;
        m_entries.push_back(Entry{id, owner, name, object, std::make_shared<NotificationHandler>(std::move(handler)),
                                  std::make_shared<bool>(true)});
        if (object)
            ++m_objectCounts[object];
        watcher = m_watcher;
    }
    RegistrationCheck::hold(owner, kObserverKind, name);
    if (watcher)
        watcher->observerAdded(owner, name, object);
    return ObserverToken(this, id);
}

void NotificationCenter::removeObserver(uint64_t id)
{
    NotificationRegistrationWatcher* watcher;
    std::optional<Entry> removed;
    {
        std::lock_guard lock(m_mutex);
        const auto it = std::find_if(m_entries.begin(), m_entries.end(), [id](const Entry& e) { return e.id == id; });
        if (it != m_entries.end()) {
            *it->alive = false;
            if (it->object) {
                const auto count = m_objectCounts.find(it->object);
                if (count != m_objectCounts.end() && --count->second == 0)
                    m_objectCounts.erase(count);
            }
            removed = std::move(*it);
            m_entries.erase(it);
        }
        watcher = m_watcher;
    }
    if (!removed)
        return;
    RegistrationCheck::release(removed->owner, kObserverKind);
    if (watcher)
        watcher->observerRemoved(removed->owner, removed->name, removed->object);
}

void NotificationCenter::forgetObject(const void* object)
{
    if (!object)
        return;
    std::vector<Entry> removed;
    NotificationRegistrationWatcher* watcher;
    {
        std::lock_guard lock(m_mutex);
        if (m_objectCounts.erase(object) == 0)
            return;
        std::erase_if(m_entries, [&](Entry& e) {
            if (e.object != object)
                return false;
            *e.alive = false;
            removed.push_back(std::move(e));
            return true;
        });
        watcher = m_watcher;
    }
    // The tokens of these registrations stay with their observers and end as nothing.
    for (const Entry& e : removed) {
        RegistrationCheck::release(e.owner, kObserverKind);
        if (watcher)
            watcher->observerRemoved(e.owner, e.name, e.object);
    }
}

bool NotificationCenter::Entry::receives(const QString& postedName, const void* postedBy) const
{
    return (name.isEmpty() || name == postedName) && (!object || object == postedBy);
}

bool NotificationCenter::hasObserver(const QString& name, const void* object) const
{
    std::lock_guard lock(m_mutex);
    return m_enabled && std::any_of(m_entries.begin(), m_entries.end(),
                                    [&](const Entry& e) { return e.receives(name, object); });
}

void NotificationCenter::postNotification(const Notification& note)
{
    std::vector<std::pair<std::shared_ptr<NotificationHandler>, std::shared_ptr<bool>>> targets;
    {
        std::lock_guard lock(m_mutex);
        if (!m_enabled)
            return;
        for (const Entry& e : m_entries)
            if (e.receives(note.name, note.object))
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
