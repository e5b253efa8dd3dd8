// The growth and indexing that the model's array lists share (DVDIDList, DVDVoidList,
// DVDOidTypeList): capacity grows in whole blocks and never shrinks (the storage behind it grows
// geometrically); out-of-range requests are answered with an empty item, false or kNotFound rather
// than reported. Storage is made on the first item: most of a project's lists (an object's extended
// properties, the children of a leaf) stay empty, and a list's capacity is only a figure until then.
#pragma once

#include "NorvSupport/ToolSupport/TSDebug.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

template <class Item>
class DVDArrayList {
public:
    static constexpr uint32_t kNotFound = 0xFFFFFFFFu;
    static constexpr uint32_t kDefaultSize = 16;
    static constexpr uint32_t kFirstStorage = 4; // the items a list's first storage holds

    explicit DVDArrayList(uint32_t capacity = kDefaultSize, uint32_t blockSize = kDefaultSize)
        : m_allocatedSize(capacity ? capacity : kDefaultSize), m_blockSize(blockSize ? blockSize : kDefaultSize),
          m_storageSize(0)
    {
    }
    DVDArrayList(const DVDArrayList&) = delete;
    DVDArrayList& operator=(const DVDArrayList&) = delete;
    virtual ~DVDArrayList() = default;

    uint32_t count() const { return m_Filled; }
    uint32_t capacity() const { return m_allocatedSize; }
    uint32_t blockSize() const { return m_blockSize; }

    // Room for needed items: the capacity becomes the smallest multiple of the block size that holds
    // them (what capacity() answers and archives record). The storage behind it is separate: it is
    // made on the first item and grows to at least twice its size whenever it must grow, so filling a
    // list of n items moves each item a constant number of times on average rather than n / block
    // times, and an empty list holds none.
    void checkSize(uint32_t needed)
    {
        if (m_allocatedSize < needed) {
            const uint64_t block = m_blockSize ? m_blockSize : kDefaultSize;
            m_allocatedSize =
                uint32_t(std::min<uint64_t>(block * ((uint64_t(needed) - 1) / block + 1), 0xFFFFFFFFu));
        }
        if (m_storageSize >= needed)
            return;
        const uint64_t room = std::max<uint64_t>(
            {needed, kFirstStorage, std::min<uint64_t>(uint64_t(m_storageSize) * 2, 0xFFFFFFFFu)});
        std::unique_ptr<Item[]> storage(new Item[size_t(room)]());
        for (uint32_t i = 0; i < m_Filled; ++i)
            storage[i] = std::move(m_Data[i]);
        m_Data = std::move(storage);
        m_storageSize = uint32_t(room);
    }

    // Gives back the storage beyond the items (all of it for an empty list), for a list that is
    // complete and will rarely grow again; the capacity it reports stays what it was.
    void fitStorageToCount()
    {
        if (m_storageSize == m_Filled)
            return;
        std::unique_ptr<Item[]> storage(m_Filled ? new Item[m_Filled]() : nullptr);
        for (uint32_t i = 0; i < m_Filled; ++i)
            storage[i] = std::move(m_Data[i]);
        m_Data = std::move(storage);
        m_storageSize = m_Filled;
    }

    const Item* begin() const { return m_Data.get(); }
    const Item* end() const { return m_Data.get() + m_Filled; }

protected:
    static const Item& emptyItem()
    {
        static const Item empty{};
        return empty;
    }

    const Item& itemAt(uint32_t index) const
    {
        TSAssert(m_Filled<=m_allocatedSize);
        return index < m_Filled ? m_Data[index] : emptyItem();
    }

    bool replaceAt(uint32_t index, Item item)
    {
        TSAssert(m_Filled<=m_allocatedSize);
        if (index >= m_Filled)
            return false;
        // The new item is in place before the old one is let go.
        std::swap(m_Data[index], item);
        return true;
    }

    uint32_t append(Item item)
    {
        grow(m_Filled + 1);
        m_Data[m_Filled] = std::move(item);
        return m_Filled++;
    }

    uint32_t insertAt(uint32_t position, Item item)
    {
        grow(m_Filled + 1);
        if (position > m_Filled)
            position = m_Filled;
        for (uint32_t i = m_Filled; i > position; --i)
            m_Data[i] = std::move(m_Data[i - 1]);
        m_Data[position] = std::move(item);
        ++m_Filled;
        return position;
    }

    Item removeAt(uint32_t index)
    {
        if (index >= m_Filled)
            return Item{};
        Item removed = std::move(m_Data[index]);
        for (uint32_t i = index; i + 1 < m_Filled; ++i)
            m_Data[i] = std::move(m_Data[i + 1]);
        m_Data[--m_Filled] = Item{};
        return removed;
    }

    bool move(uint32_t from, uint32_t to)
    {
        if (from >= m_Filled || to >= m_Filled || from == to)
            return false;
        Item held = std::move(m_Data[from]);
        if (to < from)
            for (uint32_t i = from; i > to; --i)
                m_Data[i] = std::move(m_Data[i - 1]);
        else
            for (uint32_t i = from; i < to; ++i)
                m_Data[i] = std::move(m_Data[i + 1]);
        m_Data[to] = std::move(held);
        return true;
    }

    template <class Same>
    uint32_t find(Same&& same) const
    {
        for (uint32_t i = 0; i < m_Filled; ++i)
            if (same(m_Data[i]))
                return i;
        return kNotFound;
    }

    void removeAll()
    {
        for (uint32_t i = 0; i < m_Filled; ++i)
            m_Data[i] = Item{};
        m_Filled = 0;
    }

    // For readers of archives: an empty list without storage that grows in blocks of blockSize.
    void resetStorage(uint32_t blockSize)
    {
        removeAll();
        m_Data.reset();
        m_allocatedSize = 0;
        m_storageSize = 0;
        m_blockSize = blockSize ? blockSize : kDefaultSize;
    }

    Item* data() { return m_Data.get(); }
    const Item* data() const { return m_Data.get(); }

private:
    void grow(uint32_t needed)
    {
        checkSize(needed);
        TSAssert(m_allocatedSize>=m_Filled+1);
    }

protected:
    uint32_t m_allocatedSize;
    uint32_t m_blockSize;
    uint32_t m_Filled = 0;
    uint32_t m_storageSize; // items m_Data holds room for (none until the first item)
    std::unique_ptr<Item[]> m_Data;
};
