// The engine's saved-settings dictionaries: a tree of nodes over property-list values. A node read from
// a file builds its children on first use; writing turns the tree back into QVariant maps and lists.
#include "ZephronInternal.h"

#include <QVariant>

#include <map>
#include <memory>
#include <vector>

struct ZDictionary {
    bool array = false;
    QVariantMap values;
    std::map<QString, std::unique_ptr<ZDictionary>> children;
    std::vector<std::unique_ptr<ZDictionary>> items; // of an array; null for an item that is no dictionary
};

namespace {

std::unique_ptr<ZDictionary> nodeFrom(const QVariant& value)
{
    auto node = std::make_unique<ZDictionary>();
    if (value.typeId() == QMetaType::QVariantList) {
        node->array = true;
        for (const QVariant& item : value.toList())
            node->items.push_back(item.typeId() == QMetaType::QVariantMap ? nodeFrom(item) : nullptr);
    } else {
        node->values = value.toMap();
    }
    return node;
}

QString keyOf(const char* key)
{
    return QString::fromUtf8(key ? key : "");
}

bool isDictionary(const ZDictionary* node)
{
    return node && !node->array;
}

ZDictionary* newChildArray(ZDictionary* dictionary, const char* key)
{
    if (!isDictionary(dictionary) || !key)
        return nullptr;
    auto node = std::make_unique<ZDictionary>();
    node->array = true;
    ZDictionary* made = node.get();
    dictionary->children[keyOf(key)] = std::move(node);
    return made;
}

ZDictionary* addChildDictionary(ZDictionary* parent, const char* name)
{
    if (!parent)
        return nullptr;
    auto node = std::make_unique<ZDictionary>();
    ZDictionary* made = node.get();
    if (parent->array)
        parent->items.push_back(std::move(node));
    else if (name)
        parent->children[keyOf(name)] = std::move(node);
    else
        return nullptr;
    return made;
}

ZDictionary* getChild(ZDictionary* dictionary, const char* key)
{
    if (!isDictionary(dictionary) || !key)
        return nullptr;
    const QString name = keyOf(key);
    auto it = dictionary->children.find(name);
    if (it != dictionary->children.end())
        return it->second.get();
    const QVariant value = dictionary->values.value(name);
    if (value.typeId() != QMetaType::QVariantMap && value.typeId() != QMetaType::QVariantList)
        return nullptr;
    ZDictionary* made = nodeFrom(value).release();
    dictionary->children[name].reset(made);
    return made;
}

int32_t count(ZDictionary* array)
{
    return array && array->array ? static_cast<int32_t>(array->items.size()) : 0;
}

ZDictionary* itemAt(ZDictionary* array, int32_t index)
{
    if (!array || !array->array || index < 0 || index >= count(array))
        return nullptr;
    return array->items[static_cast<size_t>(index)].get();
}

QVariant valueOf(ZDictionary* dictionary, const char* key)
{
    return isDictionary(dictionary) && key ? dictionary->values.value(keyOf(key)) : QVariant();
}

int32_t getBool(ZDictionary* dictionary, const char* key)
{
    return valueOf(dictionary, key).toBool() ? 1 : 0;
}

int64_t getInt64(ZDictionary* dictionary, const char* key)
{
    return valueOf(dictionary, key).toLongLong();
}

double getDouble(ZDictionary* dictionary, const char* key)
{
    return valueOf(dictionary, key).toDouble();
}

// Copies what fits and answers how many values the key holds.
void getDoubleArray(ZDictionary* dictionary, const char* key, double* buffer, int32_t* capacity)
{
    if (!capacity)
        return;
    const QVariantList list = valueOf(dictionary, key).toList();
    for (int32_t i = 0; buffer && i < *capacity && i < list.size(); ++i)
        buffer[i] = list[i].toDouble();
    *capacity = static_cast<int32_t>(list.size());
}

void set(ZDictionary* dictionary, const char* key, const QVariant& value)
{
    if (isDictionary(dictionary) && key) {
        dictionary->children.erase(keyOf(key));
        dictionary->values.insert(keyOf(key), value);
    }
}

void setBool(ZDictionary* dictionary, const char* key, ZBool value)
{
    set(dictionary, key, value != 0);
}

// Answers the value as stored, cut to 32 bits.
int32_t setInt64(ZDictionary* dictionary, const char* key, int64_t value)
{
    set(dictionary, key, static_cast<qlonglong>(value));
    return static_cast<int32_t>(value);
}

void setDouble(ZDictionary* dictionary, const char* key, double value)
{
    set(dictionary, key, value);
}

void setDoubleArray(ZDictionary* dictionary, const char* key, const double* values, int32_t n)
{
    QVariantList list;
    for (int32_t i = 0; values && i < n; ++i)
        list.push_back(values[i]);
    set(dictionary, key, list);
}

const ZDictionaryAPI kDictionaryAPI = [] {
    ZDictionaryAPI api {};
    api.header = {Z_CODE('s', 'a', 'p', 'i'), Z_CODE('d', 'i', 'c', 't'), 1, 1};
    api.NewChildArray = newChildArray;
    api.AddChildDictionary = addChildDictionary;
    api.GetChild = getChild;
    api.Count = count;
    api.ItemAt = itemAt;
    api.GetBool = getBool;
    api.GetInt64 = getInt64;
    api.GetDouble = getDouble;
    api.GetDoubleArray = getDoubleArray;
    api.SetBool = setBool;
    api.SetInt64 = setInt64;
    api.SetDouble = setDouble;
    api.SetDoubleArray = setDoubleArray;
    return api;
}();

QVariant variantOf(const ZDictionary& node)
{
    if (node.array) {
        QVariantList list;
        for (const auto& item : node.items)
            list.push_back(item ? variantOf(*item) : QVariant(QVariantMap()));
        return list;
    }
    QVariantMap map = node.values;
    for (const auto& [key, child] : node.children)
        map.insert(key, variantOf(*child));
    return map;
}

} // namespace

const ZDictionaryAPI* ZephronInternal::dictionaryAPI()
{
    return &kDictionaryAPI;
}

QVariantMap ZephronInternal::saveSettings(const ZSettingsAPI* record)
{
    if (!record || !record->Save)
        return {};
    ZDictionary root;
    if (!record->Save(record->instance, &root, &kDictionaryAPI))
        return {};
    return variantOf(root).toMap();
}

void ZephronInternal::restoreSettings(const ZSettingsAPI* record, const QVariantMap& settings)
{
    if (!record || !record->Restore)
        return;
    std::unique_ptr<ZDictionary> root = nodeFrom(settings);
    record->Restore(record->instance, root.get(), &kDictionaryAPI);
}
