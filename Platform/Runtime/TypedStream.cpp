#include "Runtime/TypedStream.h"

#include "Runtime/PropertyList.h"

namespace Platform {

namespace {

const QString kArchiverKey = QStringLiteral("$archiver");
const QString kArchiverName = QStringLiteral("VantaroTypedStream");
const QString kVersionKey = QStringLiteral("$version");
const QString kItemsKey = QStringLiteral("$items");
constexpr int kVersion = 1;

QString codeString(TypedItem code)
{
    return QString(QChar(char(code)));
}

} // namespace

void TypedStreamWriter::add(TypedItem code, const QVariant& value)
{
    m_items.append(QVariant(QVariantList{codeString(code), value}));
}

void TypedStreamWriter::encodeUInt32(uint32_t v, TypedItem code)
{
    add(code == TypedItem::UInt32Int ? TypedItem::UInt32Int : TypedItem::UInt32, qlonglong(v));
}

void TypedStreamWriter::encodeObject(const QVariant& object)
{
    if (!object.isValid())
        m_items.append(QVariant(QVariantList{codeString(TypedItem::Object)}));
    else
        add(TypedItem::Object, object);
}

QByteArray TypedStreamWriter::data() const
{
    const QVariantMap root{{kArchiverKey, kArchiverName}, {kVersionKey, kVersion}, {kItemsKey, m_items}};
    return dataFromPropertyList(root, PropertyListFormat::Binary).value_or(QByteArray());
}

TypedStreamReader::TypedStreamReader(const QByteArray& data)
{
    QString error;
    const auto root = propertyListFromData(data, &error);
    if (!root || root->typeId() != QMetaType::QVariantMap)
        throw TypedStreamError("not a typed stream: " + error.toStdString());
    const QVariantMap map = root->toMap();
    if (map.value(kArchiverKey).toString() != kArchiverName)
        throw TypedStreamError("not a typed stream");
    if (map.value(kVersionKey).toInt() > kVersion)
        throw TypedStreamError("typed stream of a newer version");
    m_items = map.value(kItemsKey).toList();
}

QVariant TypedStreamReader::take(TypedItem code)
{
    if (m_next >= m_items.size())
        throw TypedStreamError("typed stream ends early");
    const QVariantList item = m_items.at(m_next).toList();
    if (item.isEmpty() || item.at(0).toString() != codeString(code))
        throw TypedStreamError(std::string("typed stream item ") + std::to_string(m_next) + " is not of type " +
                               char(code));
    ++m_next;
    return item.size() > 1 ? item.at(1) : QVariant();
}

uint32_t TypedStreamReader::decodeUInt32(TypedItem code)
{
    return uint32_t(take(code == TypedItem::UInt32Int ? TypedItem::UInt32Int : TypedItem::UInt32).toLongLong());
}

int32_t TypedStreamReader::decodeInt32()
{
    return int32_t(take(TypedItem::Int32).toLongLong());
}

int8_t TypedStreamReader::decodeChar()
{
    return int8_t(take(TypedItem::Char).toLongLong());
}

uint64_t TypedStreamReader::decodeUInt64()
{
    return uint64_t(take(TypedItem::UInt64).toLongLong());
}

int64_t TypedStreamReader::decodeInt64()
{
    return int64_t(take(TypedItem::Int64).toLongLong());
}

double TypedStreamReader::decodeDouble()
{
    return take(TypedItem::Double).toDouble();
}

QVariant TypedStreamReader::decodeObject()
{
    return take(TypedItem::Object);
}

} // namespace Platform
