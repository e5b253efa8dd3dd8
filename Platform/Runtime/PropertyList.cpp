#include "Runtime/PropertyList.h"
#include "Runtime/FileAccess.h"
#include "Runtime/PropertyListReader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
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

// The binary form, written in two passes over the tree, each linear in its objects: the first numbers
// them depth first in the order they are met (a dictionary's keys, then each one's value, in key
// order) and lets equal scalars share one object (the same kind and the same bytes; a key and a
// string are of different kinds, data, arrays and dictionaries are never shared); the second writes
// them and their offset table. The bytes are those the library's own writer makes of the tree that
// fromVariant builds (texts end at their first NUL there too), which searches every object written so
// far in a table of fixed size for each one it adds.
class BinaryListWriter {
public:
    bool add(const QVariant& root) { return number(root, 0) != kFailed; }

    QByteArray bytes() const
    {
        const uint8_t refSize = neededBytes(m_objects.size());
        QByteArray out("bplist00");
        out.reserve(qsizetype(m_payloadBytes + m_refs.size() * refSize + m_objects.size() * 16 + 64));
        std::vector<uint64_t> offsets;
        offsets.reserve(m_objects.size());
        for (const Object& o : m_objects) {
            offsets.push_back(uint64_t(out.size()));
            switch (o.kind) {
            case Kind::Bool:
                out.append(char(o.word ? 0x09 : 0x08));
                break;
            case Kind::Int:
                appendInt(out, o.word);
                break;
            case Kind::Real:
                appendReal(out, o.word);
                break;
            case Kind::Date:
                out.append(char(0x33));
                appendBigEndian(out, o.word, 8);
                break;
            case Kind::Data:
                appendMarker(out, 0x40, uint64_t(o.payload.size()));
                out.append(o.payload);
                break;
            case Kind::Ascii:
            case Kind::AsciiKey:
                appendMarker(out, 0x50, uint64_t(o.payload.size()));
                out.append(o.payload);
                break;
            case Kind::Utf16:
            case Kind::Utf16Key:
                appendMarker(out, 0x60, uint64_t(o.payload.size() / 2));
                out.append(o.payload);
                break;
            case Kind::Array:
            case Kind::Dict: {
                const uint64_t entries = o.kind == Kind::Dict ? o.refCount / 2 : o.refCount;
                appendMarker(out, o.kind == Kind::Dict ? 0xD0 : 0xA0, entries);
                for (uint64_t i = 0; i < o.refCount; ++i)
                    appendBigEndian(out, m_refs[o.firstRef + i], refSize);
                break;
            }
            }
        }
        const uint64_t tableOffset = uint64_t(out.size());
        const uint8_t offsetSize = neededBytes(tableOffset);
        for (uint64_t offset : offsets)
            appendBigEndian(out, offset, offsetSize);
        out.append(QByteArray(6, '\0'));
        out.append(char(offsetSize));
        out.append(char(refSize));
        appendBigEndian(out, m_objects.size(), 8);
        appendBigEndian(out, 0, 8);
        appendBigEndian(out, tableOffset, 8);
        return out;
    }

private:
    enum class Kind : uint8_t { Bool, Int, Real, Date, Data, Ascii, Utf16, AsciiKey, Utf16Key, Array, Dict };
    struct Object {
        explicit Object(Kind k) : kind(k) {}
        Kind kind;
        uint64_t word = 0;    // a boolean, integer, or the bits of a real or date
        QByteArray payload;   // a text's or data's bytes as written
        uint64_t firstRef = 0;
        uint64_t refCount = 0;
    };
    static constexpr uint64_t kFailed = ~uint64_t(0);

    static uint8_t neededBytes(uint64_t value)
    {
        return value <= 0xFF ? 1 : value <= 0xFFFF ? 2 : value <= 0xFFFFFF ? 3 : value <= 0xFFFFFFFFu ? 4 : 8;
    }
    static void appendBigEndian(QByteArray& out, uint64_t value, int size)
    {
        for (int shift = (size - 1) * 8; shift >= 0; shift -= 8)
            out.append(char(uint8_t(value >> shift)));
    }
    static void appendInt(QByteArray& out, uint64_t value)
    {
        // References and offsets may be three bytes wide, integers not.
        const uint8_t size = neededBytes(value) == 3 ? 4 : neededBytes(value);
        out.append(char(0x10 | (size == 8 ? 3 : size == 4 ? 2 : size == 2 ? 1 : 0)));
        appendBigEndian(out, value, size);
    }
    static void appendMarker(QByteArray& out, uint8_t kind, uint64_t count)
    {
        out.append(char(kind | (count < 15 ? count : 0x0F)));
        if (count >= 15)
            appendInt(out, count);
    }
    static void appendReal(QByteArray& out, uint64_t bits)
    {
        double value;
        std::memcpy(&value, &bits, sizeof value);
        const float narrow = float(value);
        if (double(narrow) == value) {
            uint32_t narrowBits;
            std::memcpy(&narrowBits, &narrow, sizeof narrowBits);
            out.append(char(0x22));
            appendBigEndian(out, narrowBits, 4);
        } else {
            out.append(char(0x23));
            appendBigEndian(out, bits, 8);
        }
    }

    uint64_t addObject(Object o)
    {
        m_payloadBytes += uint64_t(o.payload.size()) + 9;
        m_objects.push_back(std::move(o));
        return m_objects.size() - 1;
    }
    // A scalar: the object already written with the same kind and bytes, or a new one.
    uint64_t shared(Kind kind, uint64_t word, QByteArray payload)
    {
        std::string key(1, char(kind));
        if (payload.isNull())
            key.append(reinterpret_cast<const char*>(&word), sizeof word);
        else
            key.append(payload.constData(), size_t(payload.size()));
        const auto [it, added] = m_shared.try_emplace(std::move(key), m_objects.size());
        if (added) {
            Object o{kind};
            o.word = word;
            o.payload = std::move(payload);
            addObject(std::move(o));
        }
        return it->second;
    }
    uint64_t text(const QString& s, bool key)
    {
        QByteArray utf8 = s.toUtf8();
        if (const qsizetype nul = utf8.indexOf('\0'); nul >= 0)
            utf8.truncate(nul);
        const bool ascii = std::all_of(utf8.cbegin(), utf8.cend(), [](char c) { return uint8_t(c) < 0x80; });
        if (ascii)
            return shared(key ? Kind::AsciiKey : Kind::Ascii, 0, utf8.isNull() ? QByteArray("") : utf8);
        const QString units = QString::fromUtf8(utf8);
        QByteArray big;
        big.reserve(units.size() * 2);
        for (QChar c : units) {
            big.append(char(c.unicode() >> 8));
            big.append(char(c.unicode() & 0xFF));
        }
        return shared(key ? Kind::Utf16Key : Kind::Utf16, 0, std::move(big));
    }
    static uint64_t realBits(double value)
    {
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }

    uint64_t container(const std::vector<uint64_t>& refs, uint64_t index)
    {
        m_objects[index].firstRef = m_refs.size();
        m_objects[index].refCount = refs.size();
        m_refs.insert(m_refs.end(), refs.begin(), refs.end());
        return index;
    }

    uint64_t number(const QVariant& v, int depth)
    {
        if (depth > kMaxDepth)
            return kFailed;
        switch (valueKind(v)) {
        case ValueKind::Map: {
            if (depth >= kMaxDepth)
                return kFailed;
            const uint64_t index = addObject(Object{Kind::Dict});
            const QVariantMap map = v.toMap();
            std::vector<uint64_t> keys, values;
            keys.reserve(size_t(map.size()));
            values.reserve(size_t(map.size()));
            for (auto it = map.begin(); it != map.end(); ++it) {
                keys.push_back(text(it.key(), true));
                const uint64_t value = number(it.value(), depth + 1);
                if (value == kFailed)
                    return kFailed;
                values.push_back(value);
            }
            keys.insert(keys.end(), values.begin(), values.end());
            return container(keys, index);
        }
        case ValueKind::Hash:
            return number(sortedMap(v.toHash()), depth);
        case ValueKind::List: {
            if (depth >= kMaxDepth)
                return kFailed;
            const uint64_t index = addObject(Object{Kind::Array});
            const QVariantList list = v.toList();
            std::vector<uint64_t> items;
            items.reserve(size_t(list.size()));
            for (const QVariant& e : list) {
                const uint64_t item = number(e, depth + 1);
                if (item == kFailed)
                    return kFailed;
                items.push_back(item);
            }
            return container(items, index);
        }
        case ValueKind::Bool:
            return shared(Kind::Bool, v.toBool() ? 1 : 0, QByteArray());
        case ValueKind::Signed:
            return shared(Kind::Int, uint64_t(v.toLongLong()), QByteArray());
        case ValueKind::Unsigned:
            return shared(Kind::Int, uint64_t(v.toULongLong()), QByteArray());
        case ValueKind::Real:
            return shared(Kind::Real, realBits(v.toDouble()), QByteArray());
        case ValueKind::Data: {
            Object o{Kind::Data};
            o.payload = v.toByteArray();
            return addObject(std::move(o));
        }
        case ValueKind::Date: {
            const qint64 ms = v.toDateTime().toMSecsSinceEpoch() - kReferenceDateOffset * 1000;
            const qint64 sec = qint64(std::floor(double(ms) / 1000.0));
            const int32_t usec = int32_t((ms - sec * 1000) * 1000);
            return shared(Kind::Date, realBits(double(int32_t(sec)) + double(usec) / 1000000.0), QByteArray());
        }
        default:
            return text(v.isValid() ? v.toString() : QString(), false);
        }
    }

    std::vector<Object> m_objects;
    std::vector<uint64_t> m_refs;
    std::unordered_map<std::string, uint64_t> m_shared;
    uint64_t m_payloadBytes = 0;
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
