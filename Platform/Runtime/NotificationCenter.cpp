#include "Runtime/NotificationCenter.h"

#include "Runtime/RegistrationCheck.h"

#include <QHash>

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
        m_entries.emplace(id, Entry{id, owner, name, object, std::make_shared<NotificationHandler>(std::move(handler)),
                                    std::make_shared<bool>(true)});
        m_index[Key{name, object}].push_back(id);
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
        const auto it = m_entries.find(id);
        if (it != m_entries.end()) {
            Entry& entry = it->second;
            *entry.alive = false;
            if (entry.object) {
                const auto count = m_objectCounts.find(entry.object);
                if (count != m_objectCounts.end() && --count->second == 0)
                    m_objectCounts.erase(count);
            }
            unindexLocked(entry);
            removed = std::move(entry);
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
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            Entry& e = it->second;
            if (e.object != object) {
                ++it;
                continue;
            }
            *e.alive = false;
            unindexLocked(e);
            removed.push_back(std::move(e));
            it = m_entries.erase(it);
        }
        watcher = m_watcher;
    }
    // The tokens of these registrations stay with their observers and end as nothing.
    for (const Entry& e : removed) {
        RegistrationCheck::release(e.owner, kObserverKind);
        if (watcher)
            watcher->observerRemoved(e.owner, e.name, e.object);
    }
}

size_t NotificationCenter::KeyHash::operator()(const Key& key) const noexcept
{
    return qHash(key.name) ^ (std::hash<const void*>()(key.object) * 0x9E3779B97F4A7C15ull);
}

void NotificationCenter::unindexLocked(const Entry& entry)
{
    const auto bucket = m_index.find(Key{entry.name, entry.object});
    if (bucket == m_index.end())
        return;
    std::vector<uint64_t>& ids = bucket->second;
    const auto at = std::lower_bound(ids.begin(), ids.end(), entry.id);
    if (at != ids.end() && *at == entry.id)
        ids.erase(at);
    if (ids.empty())
        m_index.erase(bucket);
}

std::vector<uint64_t> NotificationCenter::receiversLocked(const QString& name, const void* object) const
{
    // A registration receives a post when its name is empty or the post's, and its object none or
    // the post's: the keys (name, object), (name, none), (any, object) and (any, none).
    const std::vector<uint64_t>* lists[4];
    size_t count = 0;
    const auto take = [&](const QString& n, const void* o) {
        const auto bucket = m_index.find(Key{n, o});
        if (bucket == m_index.end())
            return;
        for (size_t i = 0; i < count; ++i)
            if (lists[i] == &bucket->second)
                return; // the same key twice (an empty name or no object posted)
        lists[count++] = &bucket->second;
    };
    const QString any;
    take(name, object);
    take(name, nullptr);
    take(any, object);
    take(any, nullptr);
    std::vector<uint64_t> ids;
    if (count == 1) {
        ids = *lists[0];
        return ids;
    }
    for (size_t i = 0; i < count; ++i) {
        const size_t middle = ids.size();
        ids.insert(ids.end(), lists[i]->begin(), lists[i]->end());
        std::inplace_merge(ids.begin(), ids.begin() + std::ptrdiff_t(middle), ids.end());
    }
    return ids;
}

bool NotificationCenter::hasObserver(const QString& name, const void* object) const
{
    std::lock_guard lock(m_mutex);
    if (!m_enabled)
        return false;
    const QString any;
    for (const Key& key : {Key{name, object}, Key{name, nullptr}, Key{any, object}, Key{any, nullptr}})
        if (m_index.count(key))
            return true;
    return false;
}

void NotificationCenter::postNotification(const Notification& note)
{
    std::vector<std::pair<std::shared_ptr<NotificationHandler>, std::shared_ptr<bool>>> targets;
    {
        std::lock_guard lock(m_mutex);
        if (!m_enabled)
            return;
        for (uint64_t id : receiversLocked(note.name, note.object)) {
            const Entry& e = m_entries.at(id);
            targets.emplace_back(e.handler, e.alive);
        }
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
