#include "PowerPlant/Resources.h"

#include "Runtime/PropertyList.h"

#include <QString>
#include <QVariantMap>
#include <cstring>
#include <mutex>

namespace PowerPlant {

namespace {

std::mutex g_mutex;
std::optional<QVariantMap> g_resources;

QString typeKey(uint32_t type)
{
    const char chars[4] = {char(type >> 24), char(type >> 16), char(type >> 8), char(type)};
    return QString::fromLatin1(chars, 4);
}

QVariant lookup(const QString& type, int16_t id)
{
    std::lock_guard lock(g_mutex);
    if (!g_resources)
        return QVariant();
    return g_resources->value(type).toMap().value(QString::number(id));
}

void put16(std::vector<uint8_t>& out, qlonglong v)
{
    out.push_back(uint8_t((v >> 8) & 0xFF));
    out.push_back(uint8_t(v & 0xFF));
}

} // namespace

bool OpenResourceFile(const std::string& path)
{
    const auto plist = Platform::readPropertyListFile(QString::fromStdString(path));
    if (!plist || plist->typeId() != QMetaType::QVariantMap)
        return false;
    std::lock_guard lock(g_mutex);
    g_resources = plist->toMap();
    return true;
}

bool ResourceFileIsOpen()
{
    std::lock_guard lock(g_mutex);
    return g_resources.has_value();
}

void CloseResourceFile()
{
    std::lock_guard lock(g_mutex);
    g_resources.reset();
}

void GetIndString(unsigned char* out, int16_t listId, int16_t index)
{
    out[0] = 0;
    const QVariantList list = lookup(QStringLiteral("STR#"), listId).toList();
    if (index < 1 || index > list.size())
        return;
    const QByteArray text = list.at(index - 1).toString().toLatin1();
    const size_t n = std::min<size_t>(size_t(text.size()), 255);
    out[0] = uint8_t(n);
    std::memcpy(out + 1, text.constData(), n);
}

std::optional<std::string> GetStringResource(int16_t id)
{
    const QVariant v = lookup(QStringLiteral("STR "), id);
    if (!v.isValid())
        return std::nullopt;
    return v.toString().toLatin1().toStdString();
}

std::optional<std::vector<uint8_t>> GetResource(uint32_t type, int16_t id)
{
    const QString key = typeKey(type);
    const QVariant v = lookup(key, id);
    if (!v.isValid())
        return std::nullopt;
    if (v.typeId() == QMetaType::QByteArray) {
        const QByteArray d = v.toByteArray();
        return std::vector<uint8_t>(d.begin(), d.end());
    }
    std::vector<uint8_t> out;
    const QVariantList rows = v.toList();
    if (key == QLatin1String("DvEr"))
        put16(out, rows.size());
    for (const QVariant& row : rows)
        for (const QVariant& n : row.toList())
            put16(out, n.toLongLong());
    return out;
}

std::vector<uint8_t> GetResourceOrThrow(uint32_t type, int16_t id)
{
    if (!ResourceFileIsOpen())
        throw LException(kResFileNotOpen);
    auto r = GetResource(type, id);
    if (!r)
        throw LException(kResNotFound);
    return *r;
}

} // namespace PowerPlant
