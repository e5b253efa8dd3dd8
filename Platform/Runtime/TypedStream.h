// Sequential typed archives: a sequence of items, each a scalar with its type code or an object.
// Readers must ask for each item with the type it was written with; a mismatch or a missing item
// throws TypedStreamError, so a reader can fall back to another decoding (as the layout file's
// reader does for files whose 32-bit items were written with another code).
//
// Stored as a binary property list (see docs/formats.md, "Typed streams").
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <cstdint>
#include <stdexcept>

namespace Platform {

class TypedStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Type codes of the items.
enum class TypedItem : char {
    UInt32 = 'L',      // unsigned 32-bit "long"
    UInt32Int = 'I',   // unsigned 32-bit "int"
    Int32 = 'i',       // signed 32-bit
    Char = 'c',        // signed 8-bit (booleans)
    UInt64 = 'Q',      // unsigned 64-bit
    Int64 = 'q',       // signed 64-bit
    Double = 'd',      // 64-bit real
    Object = '@',      // string, date, data, number, array, dictionary, or none
};

class TypedStreamWriter {
public:
    void encodeUInt32(uint32_t v, TypedItem code = TypedItem::UInt32);
    void encodeInt32(int32_t v) { add(TypedItem::Int32, qlonglong(v)); }
    void encodeChar(int8_t v) { add(TypedItem::Char, qlonglong(v)); }
    void encodeUInt64(uint64_t v) { add(TypedItem::UInt64, qulonglong(v)); }
    void encodeInt64(int64_t v) { add(TypedItem::Int64, qlonglong(v)); }
    void encodeDouble(double v) { add(TypedItem::Double, v); }
    // An invalid QVariant archives "none".
    void encodeObject(const QVariant& object);

    QByteArray data() const;

private:
    void add(TypedItem code, const QVariant& value);
    QVariantList m_items;
};

class TypedStreamReader {
public:
    // Throws TypedStreamError when data is not a typed stream.
    explicit TypedStreamReader(const QByteArray& data);

    uint32_t decodeUInt32(TypedItem code = TypedItem::UInt32);
    int32_t decodeInt32();
    int8_t decodeChar();
    uint64_t decodeUInt64();
    int64_t decodeInt64();
    double decodeDouble();
    // None reads as an invalid QVariant.
    QVariant decodeObject();

    bool atEnd() const { return m_next >= m_items.size(); }
    qsizetype position() const { return m_next; }

private:
    QVariant take(TypedItem code);
    QVariantList m_items;
    qsizetype m_next = 0;
};

} // namespace Platform
