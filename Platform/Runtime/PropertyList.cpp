#include "Runtime/PropertyList.h"
#include "Runtime/FileAccess.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <plist/plist.h>

#include <cmath>
#include <memory>

namespace Platform {

namespace {

// Seconds between the Unix epoch and 1 January 2001, the property lists' reference date.
constexpr qint64 kReferenceDateOffset = 978307200;
constexpr int kMaxDepth = 512; // deeper trees are rejected rather than overflowing the stack

struct PlistDeleter {
    void operator()(plist_t p) const
    {
        if (p)
            plist_free(p);
    }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

bool toVariant(plist_t node, QVariant& out, int depth, QString* error)
{
    if (depth > kMaxDepth) {
        if (error)
            *error = QStringLiteral("property list nested too deeply");
        return false;
    }
    switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, it, &key, &value);
            if (!value) {
                free(key);
                break;
            }
            QVariant v;
            const bool ok = toVariant(value, v, depth + 1, error);
            if (ok)
                map.insert(QString::fromUtf8(key), v);
            free(key);
            if (!ok) {
                free(it);
                return false;
            }
        }
        free(it);
        out = map;
        return true;
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t n = plist_array_get_size(node);
        list.reserve(n);
        // Walked with the iterator: an array read from a file has no index, and asking for item i
        // counts from the front (a folder of n objects cost n squared).
        plist_array_iter it = nullptr;
        plist_array_new_iter(node, &it);
        bool ok = it != nullptr || n == 0;
        for (uint32_t i = 0; ok && i < n; ++i) {
            plist_t item = nullptr;
            plist_array_next_item(node, it, &item);
            QVariant v;
            ok = item && toVariant(item, v, depth + 1, error);
            if (ok)
                list.append(v);
        }
        free(it);
        if (!ok)
            return false;
        out = list;
        return true;
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        char* s = nullptr;
        if (plist_get_node_type(node) == PLIST_STRING)
            plist_get_string_val(node, &s);
        else
            plist_get_key_val(node, &s);
        out = QString::fromUtf8(s ? s : "");
        free(s);
        return true;
    }
    case PLIST_UINT: {
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        // The library keeps signed 64-bit integers in this node type too.
        out = qlonglong(int64_t(v));
        return true;
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        out = d;
        return true;
    }
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        out = bool(b);
        return true;
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        const qint64 ms = (qint64(sec) + kReferenceDateOffset) * 1000 + usec / 1000;
        out = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
        return true;
    }
    case PLIST_DATA: {
        char* d = nullptr;
        uint64_t len = 0;
        plist_get_data_val(node, &d, &len);
        out = QByteArray(d, qsizetype(len));
        free(d);
        return true;
    }
    case PLIST_UID: {
        uint64_t v = 0;
        plist_get_uid_val(node, &v);
        out = QVariantMap{{QStringLiteral("CF$UID"), qulonglong(v)}};
        return true;
    }
    default:
        if (error)
            *error = QStringLiteral("unsupported property-list node");
        return false;
    }
}

plist_t fromVariant(const QVariant& v, int depth)
{
    if (depth > kMaxDepth)
        return nullptr;
    switch (v.typeId()) {
    case QMetaType::QVariantMap: {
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
    case QMetaType::QVariantHash: {
        QVariantMap m;
        const QVariantHash h = v.toHash();
        for (auto it = h.begin(); it != h.end(); ++it)
            m.insert(it.key(), it.value());
        return fromVariant(m, depth);
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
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
    case QMetaType::Bool:
        return plist_new_bool(v.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return plist_new_uint(uint64_t(v.toLongLong()));
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return plist_new_uint(uint64_t(v.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray d = v.toByteArray();
        return plist_new_data(d.constData(), uint64_t(d.size()));
    }
    case QMetaType::QDateTime: {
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

} // namespace

std::optional<QVariant> propertyListFromData(const QByteArray& data, QString* error, PropertyListFormat* formatFound)
{
    if (data.size() > qsizetype(UINT32_MAX)) {
        if (error)
            *error = QStringLiteral("property list too large");
        return std::nullopt;
    }
    plist_t root = nullptr;
    const bool binary = data.size() >= 8 && plist_is_binary(data.constData(), uint32_t(data.size()));
    if (binary)
        plist_from_bin(data.constData(), uint32_t(data.size()), &root);
    else
        plist_from_xml(data.constData(), uint32_t(data.size()), &root);
    PlistPtr guard(root);
    if (!root) {
        if (error)
            *error = binary ? QStringLiteral("malformed binary property list")
                            : QStringLiteral("malformed XML property list");
        return std::nullopt;
    }
    QVariant out;
    if (!toVariant(root, out, 0, error))
        return std::nullopt;
    if (formatFound)
        *formatFound = binary ? PropertyListFormat::Binary : PropertyListFormat::XML;
    return out;
}

std::optional<QByteArray> dataFromPropertyList(const QVariant& plist, PropertyListFormat format, QString* error)
{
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
