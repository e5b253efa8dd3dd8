// DVDIDList: the model's growable list of shared object references by index, with stack operations.
// Storing shares ownership of the object; removing hands the reference back to the caller, which
// keeps the object alive as long as it holds it. DVDVoidList is the same list of pointers it does
// not own.
#pragma once

#include "DataObjects/Tools/DVDArrayList.h"
#include "Runtime/Exception.h"
#include "Runtime/SequentialArchive.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <type_traits>

class Tarnelobject;

// The last stamp given to a list of children; every list of children takes the next one when it is
// made and at each change of its items.
inline std::atomic<uint64_t> gDVDChildListStamps{0};

template <class T>
class DVDIDList : public DVDArrayList<std::shared_ptr<T>>, public Platform::SequentialCodable {
    using Base = DVDArrayList<std::shared_ptr<T>>;

public:
    using Ptr = std::shared_ptr<T>;
    using Base::kNotFound;
    static constexpr int32_t kArchiveVersion = 2;

    explicit DVDIDList(uint32_t capacity = Base::kDefaultSize, uint32_t blockSize = Base::kDefaultSize)
        : Base(capacity, blockSize)
    {
        changed();
    }

    static std::shared_ptr<DVDIDList> createDVDIDList(uint32_t capacity = Base::kDefaultSize,
                                                      uint32_t blockSize = Base::kDefaultSize)
    {
        return std::make_shared<DVDIDList>(capacity, blockSize);
    }

    void clear()
    {
        changed();
        this->removeAll();
    }
    // The item without sharing it; null when index >= count.
    const Ptr& getItem(uint32_t index) const { return this->itemAt(index); }
    bool setItem(uint32_t index, Ptr item)
    {
        changed();
        return this->replaceAt(index, std::move(item));
    }
    uint32_t addItem(Ptr item)
    {
        changed();
        return this->append(std::move(item));
    }
    uint32_t pushItem(Ptr item) { return addItem(std::move(item)); }
    uint32_t insertItem(uint32_t position, Ptr item)
    {
        changed();
        return this->insertAt(position, std::move(item));
    }
    Ptr deleteItem(uint32_t index)
    {
        changed();
        return this->removeAt(index);
    }
    // By identity, never by value.
    uint32_t indexOf(const T* item) const
    {
        return this->find([item](const Ptr& p) { return p.get() == item; });
    }
    bool moveItem(uint32_t from, uint32_t to)
    {
        changed();
        return this->move(from, to);
    }
    Ptr popItem() { return this->m_Filled ? deleteItem(this->m_Filled - 1) : Ptr(); }
    const Ptr& getTopItem() const { return this->m_Filled ? this->itemAt(this->m_Filled - 1) : Base::emptyItem(); }
    bool postProcess() { return true; }

    // Sequential archive form (class version 2): capacity, block size, count, then the objects.
    QString archiveClassName() const override { return QStringLiteral("DVDIDList"); }
    int32_t archiveClassVersion() const override { return kArchiveVersion; }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override
    {
        coder.encodeUnsignedLong(this->m_allocatedSize);
        coder.encodeUnsignedLong(this->m_blockSize);
        coder.encodeUnsignedLong(this->m_Filled);
        for (uint32_t i = 0; i < this->m_Filled; ++i) {
            if constexpr (std::is_base_of_v<Platform::SequentialCodable, T>)
                coder.encodeObject(this->m_Data[i].get());
            else if constexpr (std::is_polymorphic_v<T>)
                coder.encodeObject(dynamic_cast<const Platform::SequentialCodable*>(this->m_Data[i].get()));
            else
                coder.encodeObject(nullptr); // items that cannot be archived are written as nil
        }
    }

    // Reads a list whose items must all be T (or nil); anything else fails the read.
    static std::shared_ptr<DVDIDList> initWithCoder(Platform::SequentialUnarchiver& coder)
    {
        auto list = std::make_shared<DVDIDList>();
        if (coder.versionForClassName(QStringLiteral("DVDIDList")) <= 0) {
            list->resetStorage(Base::kDefaultSize);
            return list;
        }
        coder.decodeUnsignedLong(); // the writer's capacity: the reader sizes the list itself
        uint32_t blockSize = coder.decodeUnsignedLong();
        const uint32_t count = coder.decodeUnsignedLong();
        // Absurd block sizes come only from damaged data; they would allocate gigabytes at once.
        if (blockSize > kMaxArchivedBlockSize)
            blockSize = Base::kDefaultSize;
        list->resetStorage(blockSize);
        for (uint32_t i = 0; i < count; ++i) {
            Platform::SequentialCodablePtr object = coder.decodeObject();
            Ptr item = std::dynamic_pointer_cast<T>(object);
            if (object && !item)
                throw Platform::Exception(Platform::kInconsistentArchiveException,
                                          QStringLiteral("DVDIDList item of class %1 is of the wrong kind")
                                              .arg(object->archiveClassName()));
            list->addItem(std::move(item));
        }
        return list;
    }

    // Turns an object read from an archive (a list of codable objects) into a list of T.
    static std::shared_ptr<DVDIDList> fromArchivedObject(const Platform::SequentialCodablePtr& object)
    {
        if (auto same = std::dynamic_pointer_cast<DVDIDList>(object))
            return same;
        auto generic = std::dynamic_pointer_cast<DVDIDList<Platform::SequentialCodable>>(object);
        if (!generic)
            return nullptr;
        auto list = std::make_shared<DVDIDList>(generic->capacity(), generic->blockSize());
        for (const auto& item : *generic) {
            Ptr typed = std::dynamic_pointer_cast<T>(item);
            if (item && !typed)
                return nullptr;
            list->addItem(std::move(typed));
        }
        return list;
    }

    static constexpr uint32_t kMaxArchivedBlockSize = 1u << 16;

    // A list of children: a stamp no other list has had, taken again at every change of its items
    // (not of its storage), so that what was read from the list is known to hold while the stamp
    // is the same. Other lists keep none.
    uint64_t stamp() const
        requires std::is_same_v<T, Tarnelobject>
    {
        return m_stamp;
    }

private:
    struct NoStamp {};
    void changed()
    {
        if constexpr (std::is_same_v<T, Tarnelobject>)
            m_stamp = gDVDChildListStamps.fetch_add(1, std::memory_order_relaxed) + 1;
    }
    [[no_unique_address]] std::conditional_t<std::is_same_v<T, Tarnelobject>, uint64_t, NoStamp> m_stamp{};
};

// Archives hold lists of any codable objects; readers convert with DVDIDList<T>::fromArchivedObject.
void DVDIDListRegisterArchiveClass();

// A list of pointers that the list does not own.
class DVDVoidList : public DVDArrayList<void*> {
public:
    explicit DVDVoidList(uint32_t capacity = kDefaultSize, uint32_t blockSize = kDefaultSize)
        : DVDArrayList<void*>(capacity, blockSize)
    {
    }
    static std::shared_ptr<DVDVoidList> createDVDVoidList(uint32_t capacity = kDefaultSize,
                                                          uint32_t blockSize = kDefaultSize)
    {
        return std::make_shared<DVDVoidList>(capacity, blockSize);
    }

    void clear() { m_Filled = 0; }
    void* getItem(uint32_t index) const { return itemAt(index); }
    bool setItem(uint32_t index, void* item) { return replaceAt(index, item); }
    uint32_t addItem(void* item) { return append(item); }
    uint32_t pushItem(void* item) { return append(item); }
    uint32_t insertItem(uint32_t position, void* item) { return insertAt(position, item); }
    void* deleteItem(uint32_t index) { return removeAt(index); }
    uint32_t indexOf(const void* item) const
    {
        return find([item](void* p) { return p == item; });
    }
    bool moveItem(uint32_t from, uint32_t to) { return move(from, to); }
    void* popItem() { return m_Filled ? removeAt(m_Filled - 1) : nullptr; }
    void* getTopItem() const { return m_Filled ? itemAt(m_Filled - 1) : nullptr; }
};
