#include "Runtime/PropertyList.h"
#include "Runtime/FileAccess.h"
#include "Runtime/PropertyListReader.h"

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

plist_t fromVariant(const QVariant& v, int depth)
{
    if (depth > kMaxDepth)
        return nullptr;
    switch (v.typeId()) {
    case QMetaType::QVariantMap: {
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
    case QMetaType::QVariantHash: {
        QVariantMap m;
        const QVariantHash h = v.toHash();
        for (auto it = h.begin(); it != h.end(); ++it)
            m.insert(it.key(), it.value());
        return fromVariant(m, depth);
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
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
    const bool binary = PropertyListReading::looksBinary(data);
    auto out = binary ? PropertyListReading::readBinary(data, error) : PropertyListReading::readXML(data, error);
    if (out && formatFound)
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
