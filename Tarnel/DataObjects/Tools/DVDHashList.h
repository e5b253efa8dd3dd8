// Chained hash tables from unsigned 64-bit keys (object ids as a rule) to values, with a fixed
// bucket count and duplicate keys allowed: a new item goes to the head of its bucket's chain, so a
// lookup finds the most recently added item with a key first.
//
// DVDHashListID holds shared object references, DVDHashListVoid pointers it does not own.
// Item records are pooled so that adding and removing does not allocate once the pool has warmed
// up. The pool is per thread (records freed on a thread are reused there and returned to the
// system when it ends), so tables used on different threads never share pool state.
#pragma once

#include "DataObjects/Tools/DVDIDList.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <cstdint>
#include <memory>
#include <vector>

template <class V>
struct DVDHashItem {
    uint64_t key = 0;
    V value{};
    DVDHashItem* next = nullptr;
};

// The per-thread pool of records of one kind (hash-table items, notification registrations).
// A record has a `next` link; a freed record is reset to its empty state before it is kept.
template <class Record>
class DVDRecordPool {
public:
    using Item = Record;

    // _createItem: a cleared record from the pool, or a new one.
    static Item* createItem()
    {
        (void)&t_reaper; // makes sure the pool is emptied when the thread ends
        Item* item = popItem(&t_state.head);
        if (!item)
            return new Item();
        --t_state.count;
        return item;
    }
    // _freeItem: lets go of what the record holds, then keeps the record for reuse.
    static void freeItem(Item* item)
    {
        *item = Item();
        if (t_state.closed) {
            delete item;
            return;
        }
        pushItem(&t_state.head, item);
        ++t_state.count;
    }
    // _freeItemList: a whole chain into the pool.
    static void freeItemList(Item* head)
    {
        while (head) {
            Item* next = head->next;
            freeItem(head);
            head = next;
        }
    }
    // _deleteItemList: a whole chain back to the system.
    static void deleteItemList(Item* head)
    {
        while (head) {
            Item* next = head->next;
            delete head;
            head = next;
        }
    }
    // Frees every pooled record of the calling thread.
    static void cleanupFreelist()
    {
        deleteItemList(t_state.head);
        t_state.head = nullptr;
        t_state.count = 0;
    }
    static size_t pooledCount() { return t_state.count; }

    // _pushItem / _popItem: head insertion into and removal from a chain.
    static void pushItem(Item** head, Item* item)
    {
        item->next = *head;
        *head = item;
    }
    static Item* popItem(Item** head)
    {
        Item* item = *head;
        if (item) {
            *head = item->next;
            item->next = nullptr;
        }
        return item;
    }

private:
    struct State {
        Item* head = nullptr;
        size_t count = 0;
        bool closed = false;
    };
    struct Reaper {
        ~Reaper()
        {
            cleanupFreelist();
            t_state.closed = true;
        }
    };
    static inline thread_local State t_state{};
    static inline thread_local Reaper t_reaper{};
};

template <class V>
using DVDHashItemPool = DVDRecordPool<DVDHashItem<V>>;

// Walks every item: buckets in ascending order, each chain from its head. Valid while its table
// lives and no item at or before its position is removed.
template <class V>
class DVDHashIterator {
public:
    using Item = DVDHashItem<V>;
    using Buckets = std::vector<Item*>;

    DVDHashIterator(std::shared_ptr<const Buckets> data, uint32_t size) : m_data(std::move(data)), m_size(size)
    {
        reset();
    }

    void reset()
    {
        m_NextItem = nullptr;
        for (m_AktArrayPos = 0; m_AktArrayPos < m_size; ++m_AktArrayPos)
            if ((m_NextItem = (*m_data)[m_AktArrayPos]))
                break;
    }
    bool hasMoreItems() const { return m_NextItem != nullptr; }
    V getNextItem(uint64_t* key = nullptr)
    {
        if (!m_NextItem)
            return V{};
        Item* item = m_NextItem;
        if (key)
            *key = item->key;
        m_NextItem = item->next;
        while (!m_NextItem && ++m_AktArrayPos < m_size)
            m_NextItem = (*m_data)[m_AktArrayPos];
        return item->value;
    }
    V getFirstItem(uint64_t* key = nullptr)
    {
        reset();
        return getNextItem(key);
    }

private:
    std::shared_ptr<const Buckets> m_data;
    uint32_t m_size;
    Item* m_NextItem = nullptr;
    uint32_t m_AktArrayPos = 0;
};

// The chaining that both table classes share.
template <class V>
class DVDHashTable {
public:
    using Item = DVDHashItem<V>;
    using Pool = DVDHashItemPool<V>;
    using Buckets = std::vector<Item*>;
    using Iterator = DVDHashIterator<V>;
    static constexpr uint64_t kNoKey = ~uint64_t(0);

    explicit DVDHashTable(uint32_t buckets) : m_size(buckets)
    {
        TSAssert(buckets>=1);
        if (m_size == 0)
            m_size = 1; // a table needs a bucket; one is the least that works
        m_data = std::make_shared<Buckets>(m_size, nullptr);
    }
    DVDHashTable(const DVDHashTable& other) : m_size(other.m_size), m_data(std::make_shared<Buckets>(other.m_size, nullptr))
    {
        for (uint32_t b = 0; b < m_size; ++b) {
            Item** tail = &(*m_data)[b];
            for (const Item* source = (*other.m_data)[b]; source; source = source->next) {
                Item* copy = Pool::createItem();
                copy->key = source->key;
                copy->value = source->value;
                *tail = copy;
                tail = &copy->next;
            }
        }
    }
    DVDHashTable& operator=(const DVDHashTable&) = delete;
    ~DVDHashTable() { clear(); }

    uint32_t bucketCount() const { return m_size; }

    void addItem(uint64_t key, V value)
    {
        Item* item = Pool::createItem();
        item->key = key;
        item->value = std::move(value);
        Pool::pushItem(&bucket(key), item);
    }

    const V& getItem(uint64_t key) const
    {
        for (const Item* item = (*m_data)[key % m_size]; item; item = item->next)
            if (item->key == key)
                return item->value;
        static const V none{};
        return none;
    }

    void clear()
    {
        for (Item*& head : *m_data) {
            Pool::freeItemList(head);
            head = nullptr;
        }
    }

    bool isEmpty() const
    {
        for (const Item* head : *m_data)
            if (head)
                return false;
        return true;
    }

    // The greatest key other than all ones; all ones when there is none.
    uint64_t findMaxKey() const
    {
        uint64_t maximum = kNoKey;
        for (const Item* head : *m_data)
            for (const Item* item = head; item; item = item->next)
                if (item->key != kNoKey && (maximum == kNoKey || item->key > maximum))
                    maximum = item->key;
        return maximum;
    }

    std::shared_ptr<Iterator> createIterator() const { return std::make_shared<Iterator>(m_data, m_size); }

    static void cleanupFreelist() { Pool::cleanupFreelist(); }

protected:
    Item*& bucket(uint64_t key) { return (*m_data)[key % m_size]; }
    const Item* head(uint64_t key) const { return (*m_data)[key % m_size]; }

    // Unlinks the first item that matches and answers its value (empty when none matched).
    template <class Match>
    V unlinkFirst(uint64_t key, Match&& match)
    {
        for (Item** link = &bucket(key); *link; link = &(*link)->next) {
            Item* item = *link;
            if (item->key == key && match(item->value)) {
                *link = item->next;
                V value = std::move(item->value);
                Pool::freeItem(item);
                return value;
            }
        }
        return V{};
    }

    // The first matching item, or null.
    template <class Match>
    Item* findFirst(uint64_t key, Match&& match)
    {
        for (Item* item = bucket(key); item; item = item->next)
            if (item->key == key && match(item->value))
                return item;
        return nullptr;
    }

    uint32_t m_size;
    std::shared_ptr<Buckets> m_data;
};

template <class T>
class DVDHashListID : public DVDHashTable<std::shared_ptr<T>> {
    using Base = DVDHashTable<std::shared_ptr<T>>;

public:
    using Ptr = std::shared_ptr<T>;
    using Iterator = typename Base::Iterator;

    explicit DVDHashListID(uint32_t buckets) : Base(buckets) {}
    // initByHashList: the same bucket count and chains in the same order; objects are shared.
    DVDHashListID(const DVDHashListID& other) : Base(other) {}

    static std::shared_ptr<DVDHashListID> createDVDHashListID(uint32_t buckets)
    {
        return std::make_shared<DVDHashListID>(buckets);
    }
    static std::shared_ptr<DVDHashListID> createDVDHashListIDcopy(const DVDHashListID& other)
    {
        return std::make_shared<DVDHashListID>(other);
    }

    Ptr removeItem(uint64_t key)
    {
        return this->unlinkFirst(key, [](const Ptr&) { return true; });
    }
    // removeItem:with: the first item with the key whose object is this very object.
    Ptr removeItem(const T* object, uint64_t key)
    {
        return this->unlinkFirst(key, [object](const Ptr& p) { return p.get() == object; });
    }
    uint32_t removeAllItemsWithKey(uint64_t key)
    {
        uint32_t removed = 0;
        for (typename Base::Item** link = &this->bucket(key); *link;) {
            typename Base::Item* item = *link;
            if (item->key == key) {
                *link = item->next;
                Base::Pool::freeItem(item);
                ++removed;
            } else {
                link = &item->next;
            }
        }
        return removed;
    }
    // Objects with the key, most recently added first; null when the key's bucket is empty, an
    // empty list when the bucket holds only other keys.
    std::shared_ptr<DVDIDList<T>> getAllItemsWithKey(uint64_t key) const
    {
        const typename Base::Item* item = this->head(key);
        if (!item)
            return nullptr;
        auto list = DVDIDList<T>::createDVDIDList();
        for (; item; item = item->next)
            if (item->key == key)
                list->addItem(item->value);
        return list;
    }
    void replaceItem(uint64_t key, Ptr object)
    {
        if (auto* item = this->findFirst(key, [](const Ptr&) { return true; }))
            item->value = std::move(object); // the new reference is taken before the old one goes
        else
            this->addItem(key, std::move(object));
    }
    // replaceItem:WithKey:withItem:
    void replaceItem(const T* oldObject, uint64_t key, Ptr newObject)
    {
        if (auto* item = this->findFirst(key, [oldObject](const Ptr& p) { return p.get() == oldObject; }))
            item->value = std::move(newObject);
        else
            this->addItem(key, std::move(newObject));
    }
};

class DVDHashListVoid : public DVDHashTable<void*> {
public:
    explicit DVDHashListVoid(uint32_t buckets) : DVDHashTable<void*>(buckets) {}
    static std::shared_ptr<DVDHashListVoid> createDVDHashListVoid(uint32_t buckets)
    {
        return std::make_shared<DVDHashListVoid>(buckets);
    }
    void* getItem(uint64_t key) const { return DVDHashTable<void*>::getItem(key); }
    void* removeItem(uint64_t key)
    {
        return unlinkFirst(key, [](void*) { return true; });
    }
    // Answers the pointer it replaced, or null when it added a new item.
    void* replaceItem(uint64_t key, void* pointer)
    {
        if (Item* item = findFirst(key, [](void*) { return true; })) {
            void* old = item->value;
            item->value = pointer;
            return old;
        }
        addItem(key, pointer);
        return nullptr;
    }
};

using DVDHashListVoidIterator = DVDHashIterator<void*>;
template <class T>
using DVDHashListIDIterator = DVDHashIterator<std::shared_ptr<T>>;

// A first-in-first-out cache of a fixed number of objects by key; key 0 marks a free slot.
template <class T>
class DVDCashID {
public:
    explicit DVDCashID(uint16_t size) : m_Size(size), m_HashTable(size ? size : 1), m_List(size, 0) {}
    static std::shared_ptr<DVDCashID> initWithSize(uint16_t size) { return std::make_shared<DVDCashID>(size); }

    void addItem(std::shared_ptr<T> object, uint64_t key)
    {
        if (m_Size == 0)
            return;
        if (m_List[m_NextAddPos] != 0)
            m_HashTable.removeItem(m_List[m_NextAddPos]); // the eldest entry leaves
        m_HashTable.addItem(key, std::move(object));
        m_List[m_NextAddPos] = key;
        if (++m_NextAddPos == m_Size)
            m_NextAddPos = 0;
    }
    const std::shared_ptr<T>& getItem(uint64_t key) const { return m_HashTable.getItem(key); }
    void clearAll()
    {
        m_HashTable.clear();
        std::fill(m_List.begin(), m_List.end(), 0);
    }

private:
    uint16_t m_Size;
    DVDHashListID<T> m_HashTable;
    std::vector<uint64_t> m_List;
    uint16_t m_NextAddPos = 0;
};
