// DVDBitset: a growable set of small non-negative integers — 32-bit words plus one value that every
// bit beyond the stored words has, so a complement of a finite set is an infinite set. Selections
// of multiple-choice properties, user-operation masks and region codes are kept in it; the project
// file stores it in the dictionary form of saveToDictionary().
#pragma once

#include "Runtime/Format.h"
#include "Runtime/SequentialArchive.h"

#include <QByteArray>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <vector>

class DVDBitsetIterator;

class DVDBitset : public Platform::SequentialCodable, public Platform::Describable {
public:
    static constexpr int32_t kArchiveVersion = 2;

    // A set of 32 clear bits, finite.
    DVDBitset();
    // A set of ⌈bits ÷ 32⌉ clear words, finite.
    explicit DVDBitset(uint32_t bits);
    DVDBitset(const DVDBitset& other);
    DVDBitset& operator=(const DVDBitset& other);

    static std::shared_ptr<DVDBitset> createDVDBitset() { return std::make_shared<DVDBitset>(); }
    static std::shared_ptr<DVDBitset> createDVDBitset(uint32_t bits) { return std::make_shared<DVDBitset>(bits); }
    // A one-word set whose word 0 is value.
    static std::shared_ptr<DVDBitset> createDVDBitsetWithBits(uint32_t value);

    void clear();
    void set(uint32_t bit, bool value);
    bool get(uint32_t bit) const;
    void toggle(uint32_t bit);
    void setSize(uint32_t bits);
    uint32_t getLastSetBit() const;

    // A null argument is reported through the assertion log: isEqual answers false, the others
    // change nothing.
    bool isEqual(const DVDBitset* other) const;
    std::shared_ptr<DVDBitset> clone() const { return std::make_shared<DVDBitset>(*this); }
    void copyFrom(const DVDBitset* other);
    void opAnd(const DVDBitset* other);
    void opOr(const DVDBitset* other);
    void opXor(const DVDBitset* other);
    void opNot();
    std::shared_ptr<DVDBitset> andOp(const DVDBitset* other) const;
    std::shared_ptr<DVDBitset> orOp(const DVDBitset* other) const;
    std::shared_ptr<DVDBitset> xorOp(const DVDBitset* other) const;
    std::shared_ptr<DVDBitset> notOp() const;

    std::shared_ptr<DVDBitsetIterator> createIterator() const;
    // Word 0; 0 for a set without stored words.
    uint32_t get32BitValue() const;

    QString description() const override;

    // Sequential archive form (class version 2).
    QString archiveClassName() const override { return QStringLiteral("DVDBitset"); }
    int32_t archiveClassVersion() const override { return kArchiveVersion; }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    static std::shared_ptr<DVDBitset> initWithCoder(Platform::SequentialUnarchiver& coder);
    static void registerArchiveClass();

    // Dictionary form of the project file: {"data" = ("<signed word>", …); "infinite" = "0"|"1"}.
    QVariantMap saveToDictionary() const;
    void loadFromDictionary(const QVariant& dictionary);
    // Byte form: the stored words, 4 bytes each, big-endian; the infinite value is not part of it.
    QByteArray getNSData() const;
    void setWithNSData(const QByteArray& data);

    // Raw access for tests and the iterator.
    uint32_t dataSize() const { return uint32_t(m_data->size()); }
    bool infiniteBitSet() const { return m_infiniteBitSet; }
    uint32_t word(uint32_t index) const { return index < dataSize() ? (*m_data)[index] : fill(); }

private:
    friend class DVDBitsetIterator;
    uint32_t fill() const { return m_infiniteBitSet ? 0xFFFFFFFFu : 0u; }
    enum class Op { And, Or, Xor };
    void combine(const DVDBitset* other, Op op);

    // Growth replaces the word array; an iterator keeps the array it started on alive.
    std::shared_ptr<std::vector<uint32_t>> m_data;
    bool m_infiniteBitSet = false;
};

// Walks the set bits of the stored words in ascending order (never the bits beyond the storage).
class DVDBitsetIterator {
public:
    DVDBitsetIterator(std::shared_ptr<const std::vector<uint32_t>> data, bool infiniteSet);
    static std::shared_ptr<DVDBitsetIterator> createDVDBitsetIterator(std::shared_ptr<const std::vector<uint32_t>> data,
                                                                      bool infiniteSet)
    {
        return std::make_shared<DVDBitsetIterator>(std::move(data), infiniteSet);
    }

    static constexpr uint32_t kEnd = 0xFFFFFFFFu;

    void reset();
    uint32_t getNextSetBit();
    uint32_t getFirstSetBit()
    {
        reset();
        return getNextSetBit();
    }
    bool hasMoreSetBits() const;

private:
    std::shared_ptr<const std::vector<uint32_t>> m_BitsetData;
    uint32_t m_BitsetDataSize;
    bool m_BitsetInfiniteBitSet;
    uint32_t m_aktwordIndx = 0;
    uint32_t m_nextbit = 0;
    uint32_t m_nextWordBuffer = 0;
};
