// DVDOidTypeList: the model's list of object ids. Besides the array-list operations it knows
// whether it is in ascending order (a cautious flag: true guarantees the order, false only means
// it is not known), so it also serves as a sorted set: search, ordered insertion, merge and
// doublet removal skip sorting a list that is already in order.
#pragma once

#include "DataObjects/Tools/DVDArrayList.h"
#include "DataObjects/Tools/DVDOidType.h"
#include "Runtime/SequentialArchive.h"

#include <memory>

class DVDOidTypeList : public DVDArrayList<DVDOidType>, public Platform::SequentialCodable {
public:
    static constexpr int32_t kArchiveVersion = 2;

    explicit DVDOidTypeList(uint32_t capacity = kDefaultSize, uint32_t blockSize = kDefaultSize)
        : DVDArrayList<DVDOidType>(capacity, blockSize)
    {
    }
    static std::shared_ptr<DVDOidTypeList> createDVDOidTypeList(uint32_t capacity = kDefaultSize,
                                                                uint32_t blockSize = kDefaultSize)
    {
        return std::make_shared<DVDOidTypeList>(capacity, blockSize);
    }

    bool isSorted() const { return m_isSorted; }

    void clear();
    // The id; 0 (the invalid id) when index >= count.
    DVDOidType getItem(uint32_t index) const { return itemAt(index); }
    bool setItem(uint32_t index, DVDOidType id);
    uint32_t addItem(DVDOidType id);
    uint32_t pushItem(DVDOidType id) { return addItem(id); }
    // Note the order of the arguments: the id, then the position (past the end appends).
    uint32_t insertItem(DVDOidType id, uint32_t position);
    DVDOidType deleteItem(uint32_t index) { return removeAt(index); }
    uint32_t indexOf(DVDOidType id) const
    {
        return find([id](DVDOidType item) { return item == id; });
    }
    bool moveItem(uint32_t from, uint32_t to);
    DVDOidType popItem() { return m_Filled ? removeAt(m_Filled - 1) : 0; }
    DVDOidType getTopItem() const { return m_Filled ? itemAt(m_Filled - 1) : 0; }

    // A new list with room for exactly the ids (16 when empty), block size 16.
    std::shared_ptr<DVDOidTypeList> copy() const;
    std::shared_ptr<DVDOidTypeList> clone() const { return copy(); }
    void copyFrom(const DVDOidTypeList& other);
    // Appends every id of any list that answers count() and getItem(index).
    template <class List>
    void addFrom(const List& other)
    {
        const uint32_t n = other.count();
        for (uint32_t i = 0; i < n; ++i)
            addItem(other.getItem(i));
    }

    void sort();
    uint32_t sortUp(uint32_t lowerBound, uint32_t upperBound);
    uint32_t sortDown(uint32_t lowerBound, uint32_t upperBound);
    // An index at which inserting the id keeps the order; count() on a list not known to be sorted.
    uint32_t findPos(DVDOidType id) const;
    uint32_t sortInItem(DVDOidType id);
    // Merges the other list in order (the other list is sorted on the way).
    void sortInList(DVDOidTypeList& other);
    void removeDoublets();

    QString archiveClassName() const override { return QStringLiteral("DVDOidTypeList"); }
    int32_t archiveClassVersion() const override { return kArchiveVersion; }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    static std::shared_ptr<DVDOidTypeList> initWithCoder(Platform::SequentialUnarchiver& coder);
    static void registerArchiveClass();

private:
    bool fitsBetween(uint32_t index, DVDOidType id) const;
    bool m_isSorted = true;
};
