// DVDNotifyHashList: callbacks registered under two 64-bit keys, either of which may be the
// wildcard 0 that matches every key. A notification for a pair of keys calls, on the caller's
// thread and before it returns, every matching registration whose filter (if any) lets it pass.
//
// Registrations sit in a (size1 + 1) × (size2 + 1) grid of chains: column size1 holds those with a
// wildcard first key, row size2 those with a wildcard second key.
//
// A callback is a member function `bool f(const Object& message, const Object& parameter)`; a
// registration whose function has another shape is dropped when it is added, as is one without a
// target or function. The registry keeps the parameters alive; the targets must outlive their
// registrations.
#pragma once

#include "DataObjects/Tools/DVDHashList.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

template <class O>
class DVDNotifyHashListT {
public:
    using Object = std::shared_ptr<O>;
    using Call = std::function<bool(const Object& message, const Object& parameter)>;
    static constexpr uint64_t KEY_WILDCARD = 0;

    // _NtfItem: one registration.
    struct NtfItem {
        uint64_t key1 = 0;
        uint64_t key2 = 0;
        Call filter;
        Object filterParam;
        Call notify;
        Object notifyParam;
        NtfItem* next = nullptr;
    };
    using Pool = DVDRecordPool<NtfItem>;

    DVDNotifyHashListT(uint32_t size1, uint32_t size2)
        : m_size1(size1 ? size1 : 1), m_size2(size2 ? size2 : 1),
          m_data(size_t(m_size1 + 1) * size_t(m_size2 + 1), nullptr)
    {
        TSAssert(size1>=1 && size2>=1);
    }
    DVDNotifyHashListT(const DVDNotifyHashListT&) = delete;
    DVDNotifyHashListT& operator=(const DVDNotifyHashListT&) = delete;
    ~DVDNotifyHashListT() { _removeAll(); }

    static std::shared_ptr<DVDNotifyHashListT> createDVDNotifyHashList(uint32_t size1, uint32_t size2)
    {
        return std::make_shared<DVDNotifyHashListT>(size1, size2);
    }

    template <class N, class NF>
    void addItem(uint64_t key1, uint64_t key2, N* notifyTarget, NF notifySel, Object notifyParam)
    {
        addRegistration(key1, key2, Call(), Object(), bind(notifyTarget, notifySel), std::move(notifyParam));
    }

    template <class F, class FF, class N, class NF>
    void addItem(uint64_t key1, uint64_t key2, F* filterTarget, FF filterSel, Object filterParam, N* notifyTarget,
                 NF notifySel, Object notifyParam)
    {
        addRegistration(key1, key2, bind(filterTarget, filterSel), std::move(filterParam), bind(notifyTarget, notifySel),
                        std::move(notifyParam));
    }

    // True when at least one notify callback answered true; false without calling anything when
    // either key is the wildcard.
    bool notifyItems(const Object& message, uint64_t key1, uint64_t key2)
    {
        if (key1 == KEY_WILDCARD || key2 == KEY_WILDCARD)
            return false;
        return _notifyItems(message, key1, key2);
    }

    void removeItems(uint64_t key1, uint64_t key2)
    {
        if (refuseDuringNotification())
            return;
        if (key1 != KEY_WILDCARD && key2 != KEY_WILDCARD)
            _removeItems(key1, key2);
        else if (key1 != KEY_WILDCARD)
            _removeItemsKey1(key1);
        else if (key2 != KEY_WILDCARD)
            _removeItemsKey2(key2);
        else
            _removeAll();
    }

    static void cleanupFreelist() { Pool::cleanupFreelist(); }

    // For tests: how many registrations the registry holds.
    size_t registrationCount() const
    {
        size_t n = 0;
        for (const NtfItem* head : m_data)
            for (const NtfItem* item = head; item; item = item->next)
                ++n;
        return n;
    }

private:
    template <class R, class... A>
    static constexpr bool hasCallbackShape(R (*)(A...))
    {
        if constexpr (std::is_same_v<R, bool> && sizeof...(A) == 2)
            return (std::is_same_v<std::decay_t<A>, Object> && ...);
        else
            return false;
    }

    // A prepared call, or an empty one when the target, the function or its shape does not fit.
    template <class Target, class Fn>
    static Call bind(Target* target, Fn function)
    {
        if constexpr (std::is_member_function_pointer_v<Fn>) {
            if constexpr (shapeOf(static_cast<Fn>(nullptr))) {
                if (!target || !function)
                    return Call();
                return [target, function](const Object& message, const Object& parameter) {
                    return (target->*function)(message, parameter);
                };
            }
        }
        return Call();
    }

    template <class C, class R, class... A>
    static constexpr bool shapeOf(R (C::*)(A...)) { return hasCallbackShape(static_cast<R (*)(A...)>(nullptr)); }
    template <class C, class R, class... A>
    static constexpr bool shapeOf(R (C::*)(A...) const) { return hasCallbackShape(static_cast<R (*)(A...)>(nullptr)); }

    size_t bucketIndex(uint32_t column, uint32_t row) const { return column + size_t(m_size1 + 1) * row; }
    uint32_t columnOf(uint64_t key1) const { return key1 == KEY_WILDCARD ? m_size1 : uint32_t(key1 % m_size1); }
    uint32_t rowOf(uint64_t key2) const { return key2 == KEY_WILDCARD ? m_size2 : uint32_t(key2 % m_size2); }

    static bool matches(const NtfItem* item, uint64_t key1, uint64_t key2)
    {
        return (item->key1 == KEY_WILDCARD || key1 == KEY_WILDCARD || item->key1 == key1) &&
               (item->key2 == KEY_WILDCARD || key2 == KEY_WILDCARD || item->key2 == key2);
    }

    bool refuseDuringNotification() const
    {
        TSAssert(m_notifying==0);
        return m_notifying != 0;
    }

    void addRegistration(uint64_t key1, uint64_t key2, Call filter, Object filterParam, Call notify, Object notifyParam)
    {
        if (refuseDuringNotification())
            return;
        TSAssert((key1!=KEY_WILDCARD) || (key2!=KEY_WILDCARD));
        if (!notify)
            return; // not registered; nothing reports this
        NtfItem* item = Pool::createItem();
        item->key1 = key1;
        item->key2 = key2;
        if (filter) {
            item->filter = std::move(filter);
            item->filterParam = std::move(filterParam);
        }
        item->notify = std::move(notify);
        item->notifyParam = std::move(notifyParam);
        Pool::pushItem(&m_data[bucketIndex(columnOf(key1), rowOf(key2))], item);
    }

    bool _notifyItems(const Object& message, uint64_t key1, uint64_t key2)
    {
        TSAssert(key1!=KEY_WILDCARD);
        TSAssert(key2!=KEY_WILDCARD);
        ++m_notifying;
        const uint32_t c = columnOf(key1), r = rowOf(key2);
        bool result = false;
        try {
            result |= _notifyMatchingItems(m_data[bucketIndex(c, r)], message, key1, key2);
            result |= _notifyMatchingItems(m_data[bucketIndex(m_size1, r)], message, key1, key2);
            result |= _notifyMatchingItems(m_data[bucketIndex(c, m_size2)], message, key1, key2);
        } catch (...) {
            --m_notifying;
            throw;
        }
        --m_notifying;
        return result;
    }

    bool _notifyMatchingItems(NtfItem* chain, const Object& message, uint64_t key1, uint64_t key2)
    {
        bool result = false;
        for (NtfItem* item = chain; item; item = item->next) {
            if (!matches(item, key1, key2))
                continue;
            if (item->filter && !item->filter(message, item->filterParam))
                continue;
            if (item->notify(message, item->notifyParam))
                result = true;
        }
        return result;
    }

    void _removeMatchingItems(NtfItem** chain, uint64_t key1, uint64_t key2)
    {
        for (NtfItem** link = chain; *link;) {
            NtfItem* item = *link;
            if (matches(item, key1, key2)) {
                *link = item->next;
                Pool::freeItem(item);
            } else {
                link = &item->next;
            }
        }
    }

    void _removeItems(uint64_t key1, uint64_t key2)
    {
        const uint32_t c = columnOf(key1), r = rowOf(key2);
        _removeMatchingItems(&m_data[bucketIndex(c, r)], key1, key2);
        _removeMatchingItems(&m_data[bucketIndex(m_size1, r)], key1, key2);
        _removeMatchingItems(&m_data[bucketIndex(c, m_size2)], key1, key2);
    }

    void _removeItemsKey1(uint64_t key1)
    {
        const uint32_t c = columnOf(key1);
        for (uint32_t r = 0; r <= m_size2; ++r)
            _removeMatchingItems(&m_data[bucketIndex(c, r)], key1, KEY_WILDCARD);
    }

    void _removeItemsKey2(uint64_t key2)
    {
        const uint32_t r = rowOf(key2);
        for (uint32_t c = 0; c <= m_size1; ++c)
            _removeMatchingItems(&m_data[bucketIndex(c, r)], KEY_WILDCARD, key2);
    }

    void _removeAll()
    {
        for (NtfItem*& head : m_data) {
            Pool::freeItemList(head);
            head = nullptr;
        }
    }

    uint32_t m_size1;
    uint32_t m_size2;
    std::vector<NtfItem*> m_data;
    int m_notifying = 0;
};

// The registry over the model's shared objects of any kind.
using DVDNotifyHashList = DVDNotifyHashListT<void>;
