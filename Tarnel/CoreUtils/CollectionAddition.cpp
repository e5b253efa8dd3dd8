#include "CoreUtils/CollectionAddition.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>

namespace {

bool isArray(const QVariant& v)
{
    return v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList;
}

bool isDictionary(const QVariant& v)
{
    return v.typeId() == QMetaType::QVariantMap || v.typeId() == QMetaType::QVariantHash;
}

bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

} // namespace

QVariantList mutableRecursiveCopy(const QVariantList& array)
{
    QVariantList copy = array;
    copy.detach();
    for (QVariant& element : copy)
        if (isArray(element) || isDictionary(element))
            element = mutableRecursiveCopy(element);
    return copy;
}

QVariantMap mutableRecursiveCopy(const QVariantMap& dictionary)
{
    QVariantMap copy = dictionary;
    copy.detach();
    for (auto it = copy.begin(); it != copy.end(); ++it)
        if (isArray(it.value()) || isDictionary(it.value()))
            it.value() = mutableRecursiveCopy(it.value());
    return copy;
}

QVariant mutableRecursiveCopy(const QVariant& value)
{
    if (value.typeId() == QMetaType::QVariantList)
        return mutableRecursiveCopy(value.toList());
    if (value.typeId() == QMetaType::QStringList) {
        QStringList copy = value.toStringList();
        copy.detach();
        return copy;
    }
    if (value.typeId() == QMetaType::QVariantMap)
        return mutableRecursiveCopy(value.toMap());
    if (value.typeId() == QMetaType::QVariantHash) {
        QVariantHash copy = value.toHash();
        copy.detach();
        for (auto it = copy.begin(); it != copy.end(); ++it)
            if (isArray(it.value()) || isDictionary(it.value()))
                it.value() = mutableRecursiveCopy(it.value());
        return copy;
    }
    return value;
}

int _IsPList(const QVariant& object, bool recursive, QSet<const void*>* visited)
{
    if (!object.isValid() || object.typeId() == QMetaType::Nullptr)
        return kPListNone;
    const int type = object.typeId();
    if (type == QMetaType::QString)
        return kPListText;
    if (type == QMetaType::QByteArray)
        return kPListData;
    if (isNumber(object))
        return kPListNumber;
    if (type == QMetaType::QDateTime || type == QMetaType::QDate)
        return kPListDate;

    // Value containers cannot hold themselves, but a caller's set still guards the path.
    const void* identity = object.constData();
    if (visited && visited->contains(identity))
        return kPListNone;

    if (isArray(object)) {
        if (!recursive)
            return kPListArray;
        if (visited)
            visited->insert(identity);
        int result = kPListArray;
        if (type == QMetaType::QVariantList) {
            for (const QVariant& element : *static_cast<const QVariantList*>(identity)) {
                if (_IsPList(element, true, visited) == kPListNone) {
                    result = kPListNone;
                    break;
                }
            }
        }
        if (visited)
            visited->remove(identity);
        return result;
    }
    if (isDictionary(object)) {
        if (!recursive)
            return kPListDictionary;
        if (visited)
            visited->insert(identity);
        int result = kPListDictionary;
        // Keys of QVariantMap and QVariantHash are always text.
        const auto check = [&](const auto& dictionary) {
            for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
                if (_IsPList(it.value(), true, visited) == kPListNone) {
                    result = kPListNone;
                    return;
                }
            }
        };
        if (type == QMetaType::QVariantMap)
            check(*static_cast<const QVariantMap*>(identity));
        else
            check(*static_cast<const QVariantHash*>(identity));
        if (visited)
            visited->remove(identity);
        return result;
    }
    return kPListNone;
}

bool isValidPList(const QVariantMap& dictionary)
{
    QSet<const void*> visited;
    return _IsPList(QVariant(dictionary), true, &visited) == kPListDictionary;
}
