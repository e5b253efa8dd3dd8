// An ordered list of work items shared between threads: takers block while it is empty. Items answer
// getIdentifier() (a 64-bit id) and getPriority() (smaller is more urgent, compared unsigned).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

template <class Item>
class ThreadSafeQueue {
public:
    using ItemPtr = std::shared_ptr<Item>;

    static std::shared_ptr<ThreadSafeQueue> instance() { return std::make_shared<ThreadSafeQueue>(); }

    // Waits until an item is there (or the queue is closed: then none) and removes the head.
    ItemPtr headItem() { return take(true); }
    ItemPtr tailItem() { return take(false); }

    // Behind the last item (from the tail) whose priority is not larger, so equal priorities keep their
    // arrival order; at the head when every item is less urgent.
    void insertItemByPriority(ItemPtr item)
    {
        std::lock_guard lock(m_mutex);
        auto at = m_items.end();
        while (at != m_items.begin()) {
            if (uint32_t((*(at - 1))->getPriority()) <= uint32_t(item->getPriority()))
                break;
            --at;
        }
        m_items.insert(at, std::move(item));
        m_condition.notify_one();
    }
    void insertItem(ItemPtr item)
    {
        std::lock_guard lock(m_mutex);
        m_items.insert(m_items.begin(), std::move(item));
        m_condition.notify_one();
    }
    void appendItem(ItemPtr item)
    {
        std::lock_guard lock(m_mutex);
        m_items.push_back(std::move(item));
        m_condition.notify_one();
    }
    // That very item (identity).
    bool findAndRemoveItem(const Item* item)
    {
        if (!item)
            return false;
        std::lock_guard lock(m_mutex);
        for (auto it = m_items.begin(); it != m_items.end(); ++it) {
            if (it->get() == item) {
                m_items.erase(it);
                return true;
            }
        }
        return false;
    }
    // The first item with that identifier.
    bool findAndRemoveItemWithResultUInt64(uint64_t identifier)
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_items.begin(); it != m_items.end(); ++it) {
            if ((*it)->getIdentifier() == identifier) {
                m_items.erase(it);
                return true;
            }
        }
        return false;
    }
    bool isItemInQueueWithResultUInt64(uint64_t identifier) const
    {
        std::lock_guard lock(m_mutex);
        for (const ItemPtr& item : m_items)
            if (item->getIdentifier() == identifier)
                return true;
        return false;
    }
    // Removes every item the predicate accepts; answers how many.
    template <class Predicate>
    size_t removeItemsIf(Predicate&& accept)
    {
        std::lock_guard lock(m_mutex);
        return std::erase_if(m_items, [&](const ItemPtr& item) { return accept(*item); });
    }
    void removeAllItems()
    {
        std::lock_guard lock(m_mutex);
        m_items.clear();
    }
    size_t count() const
    {
        std::lock_guard lock(m_mutex);
        return m_items.size();
    }
    std::vector<ItemPtr> snapshot() const
    {
        std::lock_guard lock(m_mutex);
        return m_items;
    }
    // Wakes every taker with none; later takes answer none at once. The owner's way to end its worker.
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_condition.notify_all();
    }

private:
    ItemPtr take(bool head)
    {
        std::unique_lock lock(m_mutex);
        m_condition.wait(lock, [this] { return m_closed || !m_items.empty(); });
        if (m_closed)
            return nullptr;
        ItemPtr item;
        if (head) {
            item = std::move(m_items.front());
            m_items.erase(m_items.begin());
        } else {
            item = std::move(m_items.back());
            m_items.pop_back();
        }
        return item;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    std::vector<ItemPtr> m_items;
    bool m_closed = false;
};
