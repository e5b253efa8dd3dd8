#include "Runtime/PropertyList.h"
#include "Runtime/FileAccess.h"
#include "Runtime/PropertyListReader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTimeZone>
#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

namespace {

// Seconds between the Unix epoch and 1 January 2001, the property lists' reference date.
constexpr qint64 kReferenceDateOffset = 978307200;
// Deeper trees are not written, as they are not read.
constexpr int kMaxDepth = PropertyListReading::kMaxDepth;

struct PlistDeleter {
    void operator()(plist_t p) const
    {
        if (p)
            plist_free(p);
    }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// What a value is written as, for both writers.
enum class ValueKind { Map, Hash, List, Bool, Signed, Unsigned, Real, Data, Date, Other };

ValueKind valueKind(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QVariantMap:
        return ValueKind::Map;
    case QMetaType::QVariantHash:
        return ValueKind::Hash;
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return ValueKind::List;
    case QMetaType::Bool:
        return ValueKind::Bool;
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return ValueKind::Signed;
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return ValueKind::Unsigned;
    case QMetaType::Double:
    case QMetaType::Float:
        return ValueKind::Real;
    case QMetaType::QByteArray:
        return ValueKind::Data;
    case QMetaType::QDateTime:
        return ValueKind::Date;
    default:
        return ValueKind::Other;
    }
}

// A hash is written as the dictionary of its entries in key order.
QVariantMap sortedMap(const QVariantHash& hash)
{
    QVariantMap m;
    for (auto it = hash.begin(); it != hash.end(); ++it)
        m.insert(it.key(), it.value());
    return m;
}

plist_t fromVariant(const QVariant& v, int depth)
{
    if (depth > kMaxDepth)
        return nullptr;
    switch (valueKind(v)) {
    case ValueKind::Map: {
        if (depth >= kMaxDepth)
            return nullptr;
        plist_t dict = plist_new_dict();
        const QVariantMap map = v.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            plist_t child = fromVariant(it.value(), depth + 1);
            if (!child) {
                plist_free(dict);
                return nullptr;
            }
            plist_dict_set_item(dict, it.key().toUtf8().constData(), child);
        }
        return dict;
    }
    case ValueKind::Hash:
        return fromVariant(sortedMap(v.toHash()), depth);
    case ValueKind::List: {
        if (depth >= kMaxDepth)
            return nullptr;
        plist_t array = plist_new_array();
        for (const QVariant& e : v.toList()) {
            plist_t child = fromVariant(e, depth + 1);
            if (!child) {
                plist_free(array);
                return nullptr;
            }
            plist_array_append_item(array, child);
        }
        return array;
    }
    case ValueKind::Bool:
        return plist_new_bool(v.toBool() ? 1 : 0);
    case ValueKind::Signed:
        return plist_new_uint(uint64_t(v.toLongLong()));
    case ValueKind::Unsigned:
        return plist_new_uint(uint64_t(v.toULongLong()));
    case ValueKind::Real:
        return plist_new_real(v.toDouble());
    case ValueKind::Data: {
        const QByteArray d = v.toByteArray();
        return plist_new_data(d.constData(), uint64_t(d.size()));
    }
    case ValueKind::Date: {
        const qint64 ms = v.toDateTime().toMSecsSinceEpoch() - kReferenceDateOffset * 1000;
        const qint64 sec = qint64(std::floor(double(ms) / 1000.0));
        return plist_new_date(int32_t(sec), int32_t((ms - sec * 1000) * 1000));
    }
    default:
        if (!v.isValid())
            return plist_new_string("");
        return plist_new_string(v.toString().toUtf8().constData());
    }
}

// Object numbers found by two words (a kind and an integer, or a text's address and size), in a
// table of open addressing that grows at half full.
class WordTable {
public:
    template <class Make>
    uint64_t findOrAdd(uint64_t a, uint64_t b, Make make)
    {
        if ((m_used + 1) * 2 > m_slots.size())
            grow();
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hashOf(a, b) & mask;; i = (i + 1) & mask) {
            Slot& s = m_slots[i];
            if (s.index == kNone) {
                s = Slot{a, b, make()};
                ++m_used;
                return s.index;
            }
            if (s.a == a && s.b == b)
                return s.index;
        }
    }
    // The number under a and b, or kNone.
    uint64_t find(uint64_t a, uint64_t b) const
    {
        if (m_slots.empty())
            return kNone;
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hashOf(a, b) & mask;; i = (i + 1) & mask) {
            const Slot& s = m_slots[i];
            if (s.index == kNone || (s.a == a && s.b == b))
                return s.index;
        }
    }
    void add(uint64_t a, uint64_t b, uint64_t index)
    {
        findOrAdd(a, b, [index] { return index; });
    }
    static constexpr uint64_t kNone = ~uint64_t(0);

private:
    struct Slot {
        uint64_t a = 0;
        uint64_t b = 0;
        uint64_t index = kNone;
    };
    static size_t hashOf(uint64_t a, uint64_t b)
    {
        uint64_t h = (a ^ (b * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
        h *= 0x94D049BB133111EBull;
        return size_t(h ^ (h >> 29));
    }
    void grow()
    {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(std::max<size_t>(64, old.size() * 2), Slot{});
        m_used = 0;
        for (const Slot& s : old)
            if (s.index != kNone)
                add(s.a, s.b, s.index);
    }
    std::vector<Slot> m_slots;
    size_t m_used = 0;
};

// The binary form, written in two passes over the tree, each linear in its objects: the first numbers
// them depth first in the order they are met (a dictionary's keys, then each one's value, in key
// order) and lets equal scalars share one object (the same kind and the same bytes; a key and a
// string are of different kinds, data, arrays and dictionaries are never shared); the second writes
// them and their offset table. The bytes are those the library's own writer makes of the tree that
// fromVariant builds (texts end at their first NUL there too), which searches every object written so
// far in a table of fixed size for each one it adds.
//
// The texts' and data's bytes are kept in one buffer, and the texts are found again by their bytes
// in a table of their own. A dictionary's key is found first by where its characters lie: keys are
// mostly the same few names, each held once by the program and shared by every dictionary, and the
// tree holds them, unchanged, until the writer is done, so the same place and size are the same
// text. Values are mostly made for the one dictionary they are in and are looked up by their bytes.
class BinaryListWriter {
public:
    bool add(const QVariant& root) { return number(root, 0) != kFailed; }

    QByteArray bytes() const
    {
        const uint8_t refSize = neededBytes(m_objects.size());
        // At most ten bytes of marker and count an object, its payload and references, eight bytes
        // of offset each, the header and the trailer.
        const uint64_t most = 8 + uint64_t(m_payload.size()) + m_objects.size() * (10 + 8) +
                              uint64_t(m_refs.size()) * refSize + 32;
        QByteArray out(qsizetype(most), Qt::Uninitialized);
        char* const begin = out.data();
        char* p = begin;
        std::memcpy(p, "bplist00", 8);
        p += 8;
        std::vector<uint64_t> offsets;
        offsets.reserve(m_objects.size());
        for (const Object& o : m_objects) {
            offsets.push_back(uint64_t(p - begin));
            switch (o.kind) {
            case Kind::Bool:
                *p++ = char(o.word ? 0x09 : 0x08);
                break;
            case Kind::Int:
                p = putInt(p, o.word);
                break;
            case Kind::Real:
                p = putReal(p, o.word);
                break;
            case Kind::Date:
                *p++ = char(0x33);
                p = putBigEndian(p, o.word, 8);
                break;
            case Kind::Data:
                p = putMarker(p, 0x40, o.size);
                p = putPayload(p, o);
                break;
            case Kind::Ascii:
            case Kind::AsciiKey:
                p = putMarker(p, 0x50, o.size);
                p = putPayload(p, o);
                break;
            case Kind::Utf16:
            case Kind::Utf16Key:
                p = putMarker(p, 0x60, o.size / 2);
                p = putPayload(p, o);
                break;
            case Kind::Array:
            case Kind::Dict: {
                const uint64_t entries = o.kind == Kind::Dict ? o.size / 2 : o.size;
                p = putMarker(p, o.kind == Kind::Dict ? 0xD0 : 0xA0, entries);
                for (uint64_t i = 0; i < o.size; ++i)
                    p = putBigEndian(p, m_refs[o.at + i], refSize);
                break;
            }
            }
        }
        const uint64_t tableOffset = uint64_t(p - begin);
        const uint8_t offsetSize = neededBytes(tableOffset);
        for (uint64_t offset : offsets)
            p = putBigEndian(p, offset, offsetSize);
        std::memset(p, 0, 6);
        p += 6;
        *p++ = char(offsetSize);
        *p++ = char(refSize);
        p = putBigEndian(p, m_objects.size(), 8);
        p = putBigEndian(p, 0, 8);
        p = putBigEndian(p, tableOffset, 8);
        out.truncate(qsizetype(p - begin));
        return out;
    }

private:
    enum class Kind : uint8_t { Bool, Int, Real, Date, Data, Ascii, Utf16, AsciiKey, Utf16Key, Array, Dict };
    struct Object {
        Kind kind;
        uint64_t word = 0; // a boolean, integer, or the bits of a real or date
        uint64_t at = 0;   // where a text's or data's bytes begin in m_payload, a container's references in m_refs
        uint64_t size = 0; // how many bytes, or references
    };
    static constexpr uint64_t kFailed = ~uint64_t(0);

    static uint8_t neededBytes(uint64_t value)
    {
        return value <= 0xFF ? 1 : value <= 0xFFFF ? 2 : value <= 0xFFFFFF ? 3 : value <= 0xFFFFFFFFu ? 4 : 8;
    }
    static char* putBigEndian(char* p, uint64_t value, int size)
    {
        for (int shift = (size - 1) * 8; shift >= 0; shift -= 8)
            *p++ = char(uint8_t(value >> shift));
        return p;
    }
    static char* putInt(char* p, uint64_t value)
    {
        // References and offsets may be three bytes wide, integers not.
        const uint8_t size = neededBytes(value) == 3 ? 4 : neededBytes(value);
        *p++ = char(0x10 | (size == 8 ? 3 : size == 4 ? 2 : size == 2 ? 1 : 0));
        return putBigEndian(p, value, size);
    }
    static char* putMarker(char* p, uint8_t kind, uint64_t count)
    {
        *p++ = char(kind | (count < 15 ? count : 0x0F));
        return count >= 15 ? putInt(p, count) : p;
    }
    static char* putReal(char* p, uint64_t bits)
    {
        double value;
        std::memcpy(&value, &bits, sizeof value);
        const float narrow = float(value);
        if (double(narrow) == value) {
            uint32_t narrowBits;
            std::memcpy(&narrowBits, &narrow, sizeof narrowBits);
            *p++ = char(0x22);
            return putBigEndian(p, narrowBits, 4);
        }
        *p++ = char(0x23);
        return putBigEndian(p, bits, 8);
    }
    char* putPayload(char* p, const Object& o) const
    {
        if (o.size)
            std::memcpy(p, m_payload.data() + o.at, size_t(o.size));
        return p + o.size;
    }

    uint64_t addObject(Kind kind, uint64_t word = 0)
    {
        Object o{kind};
        o.word = word;
        m_objects.push_back(o);
        return m_objects.size() - 1;
    }
    // A scalar other than a text: the object already written with the same kind and value, or a new one.
    uint64_t shared(Kind kind, uint64_t word)
    {
        return m_words.findOrAdd(uint64_t(kind), word, [&] { return addObject(kind, word); });
    }
    // The bytes from `from` to the end of m_payload as a text of the kind: the object already written
    // with the same kind and bytes (and the bytes taken off again), or a new one.
    uint64_t sharedBytes(Kind kind, size_t from)
    {
        const char* const bytes = m_payload.data() + from;
        const size_t size = m_payload.size() - from;
        const uint64_t hash = uint64_t(qHashBits(bytes, size, size_t(kind)));
        if ((m_textsUsed + 1) * 2 > m_texts.size())
            growTexts();
        const size_t mask = m_texts.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            TextSlot& s = m_texts[i];
            if (s.index == WordTable::kNone) {
                const uint64_t index = addObject(kind);
                m_objects[index].at = uint64_t(from);
                m_objects[index].size = size;
                s = TextSlot{hash, index};
                ++m_textsUsed;
                return index;
            }
            const Object& o = m_objects[s.index];
            if (s.hash == hash && o.kind == kind && o.size == size &&
                (size == 0 || std::memcmp(m_payload.data() + o.at, bytes, size) == 0)) {
                m_payload.resize(size_t(from));
                return s.index;
            }
        }
    }
    void growTexts()
    {
        std::vector<TextSlot> old = std::move(m_texts);
        m_texts.assign(std::max<size_t>(64, old.size() * 2), TextSlot{});
        const size_t mask = m_texts.size() - 1;
        for (const TextSlot& s : old)
            if (s.index != WordTable::kNone) {
                size_t i = s.hash & mask;
                while (m_texts[i].index != WordTable::kNone)
                    i = (i + 1) & mask;
                m_texts[i] = s;
            }
    }
    // A text: its UTF-8 up to the first NUL, written as ASCII when that is all it holds and as
    // big-endian UTF-16 otherwise, as the library decides.
    uint64_t text(const QString& s, bool key, bool heldByTree)
    {
        const uint64_t place = uint64_t(reinterpret_cast<quintptr>(s.constData()));
        const uint64_t sizeAndKind = uint64_t(s.size()) | (key ? uint64_t(1) << 63 : 0);
        if (heldByTree)
            if (const uint64_t known = m_places.find(place, sizeAndKind); known != WordTable::kNone)
                return known;
        const uint64_t index = convertedText(s, key);
        if (heldByTree)
            m_places.add(place, sizeAndKind, index);
        return index;
    }
    uint64_t convertedText(const QString& s, bool key)
    {
        const size_t from = m_payload.size();
        // Most texts are ASCII: their bytes are their characters.
        const char16_t* const units = reinterpret_cast<const char16_t*>(s.constData());
        const size_t size = size_t(s.size());
        size_t ascii = 0;
        while (ascii < size && units[ascii] < 0x80 && units[ascii] != 0)
            ++ascii;
        if (ascii == size || units[ascii] == 0) {
            m_payload.resize(from + ascii);
            char* const to = m_payload.data() + from;
            for (size_t i = 0; i < ascii; ++i)
                to[i] = char(units[i]);
            return sharedBytes(key ? Kind::AsciiKey : Kind::Ascii, from);
        }
        QByteArray utf8 = s.toUtf8();
        if (const qsizetype nul = utf8.indexOf('\0'); nul >= 0)
            utf8.truncate(nul);
        if (std::all_of(utf8.cbegin(), utf8.cend(), [](char b) { return uint8_t(b) < 0x80; })) {
            m_payload.append(utf8.constData(), size_t(utf8.size()));
            return sharedBytes(key ? Kind::AsciiKey : Kind::Ascii, from);
        }
        const QString wide = QString::fromUtf8(utf8);
        for (QChar u : wide) {
            m_payload.push_back(char(u.unicode() >> 8));
            m_payload.push_back(char(u.unicode() & 0xFF));
        }
        return sharedBytes(key ? Kind::Utf16Key : Kind::Utf16, from);
    }
    static uint64_t realBits(double value)
    {
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }

    // The references gathered on m_stack from `base` (pairs of key and value for a dictionary) become
    // the object's, keys first.
    uint64_t container(uint64_t index, size_t base, bool pairs)
    {
        Object& o = m_objects[index];
        o.at = m_refs.size();
        o.size = m_stack.size() - base;
        if (pairs) {
            for (size_t i = base; i < m_stack.size(); i += 2)
                m_refs.push_back(m_stack[i]);
            for (size_t i = base + 1; i < m_stack.size(); i += 2)
                m_refs.push_back(m_stack[i]);
        } else {
            m_refs.insert(m_refs.end(), m_stack.begin() + std::ptrdiff_t(base), m_stack.end());
        }
        m_stack.resize(base);
        return index;
    }

    uint64_t map(const QVariantMap& map, int depth)
    {
        if (depth >= kMaxDepth)
            return kFailed;
        const uint64_t index = addObject(Kind::Dict);
        const size_t base = m_stack.size();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            m_stack.push_back(text(it.key(), true, true));
            const uint64_t value = number(it.value(), depth + 1);
            if (value == kFailed)
                return kFailed;
            m_stack.push_back(value);
        }
        return container(index, base, true);
    }
    uint64_t list(const QVariantList& list, int depth)
    {
        if (depth >= kMaxDepth)
            return kFailed;
        const uint64_t index = addObject(Kind::Array);
        const size_t base = m_stack.size();
        for (const QVariant& e : list) {
            const uint64_t item = number(e, depth + 1);
            if (item == kFailed)
                return kFailed;
            m_stack.push_back(item);
        }
        return container(index, base, false);
    }

    uint64_t number(const QVariant& v, int depth)
    {
        if (depth > kMaxDepth)
            return kFailed;
        switch (valueKind(v)) {
        case ValueKind::Map:
            return map(*static_cast<const QVariantMap*>(v.constData()), depth);
        case ValueKind::Hash:
            return map(sortedMap(v.toHash()), depth);
        case ValueKind::List:
            if (v.typeId() == QMetaType::QVariantList)
                return list(*static_cast<const QVariantList*>(v.constData()), depth);
            return list(v.toList(), depth);
        case ValueKind::Bool:
            return shared(Kind::Bool, v.toBool() ? 1 : 0);
        case ValueKind::Signed:
            return shared(Kind::Int, uint64_t(v.toLongLong()));
        case ValueKind::Unsigned:
            return shared(Kind::Int, uint64_t(v.toULongLong()));
        case ValueKind::Real:
            return shared(Kind::Real, realBits(v.toDouble()));
        case ValueKind::Data: {
            const QByteArray d = v.toByteArray();
            const uint64_t index = addObject(Kind::Data);
            m_objects[index].at = uint64_t(m_payload.size());
            m_objects[index].size = uint64_t(d.size());
            m_payload.append(d.constData(), size_t(d.size()));
            return index;
        }
        case ValueKind::Date: {
            const qint64 ms = v.toDateTime().toMSecsSinceEpoch() - kReferenceDateOffset * 1000;
            const qint64 sec = qint64(std::floor(double(ms) / 1000.0));
            const int32_t usec = int32_t((ms - sec * 1000) * 1000);
            return shared(Kind::Date, realBits(double(int32_t(sec)) + double(usec) / 1000000.0));
        }
        default:
            if (v.typeId() == QMetaType::QString)
                return text(*static_cast<const QString*>(v.constData()), false, false);
            return text(v.isValid() ? v.toString() : QString(), false, false);
        }
    }

    struct TextSlot {
        uint64_t hash = 0;
        uint64_t index = WordTable::kNone;
    };
    std::vector<Object> m_objects;
    std::vector<uint64_t> m_refs;
    std::vector<uint64_t> m_stack; // references of the containers being numbered
    std::string m_payload; // the texts' and data's bytes
    WordTable m_words;  // scalars by kind and value
    WordTable m_places; // texts of the tree by where their characters lie
    std::vector<TextSlot> m_texts;
    size_t m_textsUsed = 0;
};

} // namespace

std::optional<QVariant> propertyListFromData(const QByteArray& data, QString* error, PropertyListFormat* formatFound)
{
    const bool binary = PropertyListReading::looksBinary(data);
    auto out = binary ? PropertyListReading::readBinary(data, error) : PropertyListReading::readXML(data, error);
    if (out && formatFound)
        *formatFound = binary ? PropertyListFormat::Binary : PropertyListFormat::XML;
    return out;
}

std::optional<QByteArray> dataFromPropertyList(const QVariant& plist, PropertyListFormat format, QString* error)
{
    if (format == PropertyListFormat::Binary) {
        BinaryListWriter writer;
        if (!writer.add(plist)) {
            if (error)
                *error = QStringLiteral("value cannot be written as a property list");
            return std::nullopt;
        }
        return writer.bytes();
    }
    PlistPtr root(fromVariant(plist, 0));
    if (!root) {
        if (error)
            *error = QStringLiteral("value cannot be written as a property list");
        return std::nullopt;
    }
    char* buf = nullptr;
    uint32_t len = 0;
    if (format == PropertyListFormat::Binary)
        plist_to_bin(root.get(), &buf, &len);
    else
        plist_to_xml(root.get(), &buf, &len);
    if (!buf) {
        if (error)
            *error = QStringLiteral("property list could not be serialised");
        return std::nullopt;
    }
    QByteArray out(buf, qsizetype(len));
    if (format == PropertyListFormat::Binary)
        plist_to_bin_free(buf);
    else
        plist_to_xml_free(buf);
    return out;
}

std::optional<QVariant> readPropertyListFile(const QString& path, QString* error, PropertyListFormat* formatFound)
{
    QFile f(path);
    if (!openRegularFileForReading(f, error))
        return std::nullopt;
    const QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        if (error)
            *error = f.errorString();
        return std::nullopt;
    }
    return propertyListFromData(data, error, formatFound);
}

QByteArray PropertyListWriting::libraryBinaryForm(const QVariant& plist)
{
    PlistPtr root(fromVariant(plist, 0));
    char* buf = nullptr;
    uint32_t len = 0;
    if (root)
        plist_to_bin(root.get(), &buf, &len);
    if (!buf)
        return {};
    QByteArray out(buf, qsizetype(len));
    plist_to_bin_free(buf);
    return out;
}

bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error)
{
    return writeFileAtomically(path, data, error, nullptr);
}

bool writePropertyListFile(const QVariant& plist, const QString& path, PropertyListFormat format, QString* error)
{
    const auto data = dataFromPropertyList(plist, format, error);
    return data && writeFileAtomically(path, *data, error);
}

bool isNumberValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

} // namespace Platform
