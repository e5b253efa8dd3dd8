// Additions to the property-list containers (QVariantList arrays, QVariantMap dictionaries):
// deep mutable copies, comparing and replacing the leading or trailing parts of arrays (the
// project uses them on lists of path components when it looks for moved assets), and the
// property-list test.
#pragma once

#include <QList>
#include <QSet>
#include <QVariant>
#include <cstdint>
#include <optional>

// Result codes of _IsPList.
enum PListKind : int { kPListNone = 0, kPListText = 1, kPListData = 2, kPListArray = 3, kPListDictionary = 4,
                       kPListNumber = 5, kPListDate = 6 };

// Copies in which every array and dictionary, at any depth, is a container of its own; text,
// numbers, data and dates are shared with the source.
QVariantList mutableRecursiveCopy(const QVariantList& array);
QVariantMap mutableRecursiveCopy(const QVariantMap& dictionary);
QVariant mutableRecursiveCopy(const QVariant& value);

// The length of the common tail of two arrays (equal by value, compared from the ends); 0 when
// other is missing or either array is empty.
template <class T>
uint32_t getStartIndexOfSameTail(const QList<T>& array, const QList<T>* other)
{
    if (!other || array.isEmpty() || other->isEmpty())
        return 0;
    uint32_t equal = 0;
    qsizetype i = array.size() - 1, j = other->size() - 1;
    while (i >= 0 && j >= 0 && array[i] == (*other)[j]) {
        ++equal;
        --i;
        --j;
    }
    return equal;
}

// The array with its leading part start replaced by replacement; none when the array does not
// begin with start (or when start is the whole array and there is no replacement).
template <class T>
std::optional<QList<T>> arrayByReplacingStart(const QList<T>& array, const QList<T>* start,
                                              const QList<T>* replacement)
{
    const bool noReplacement = !replacement || replacement->isEmpty();
    if (!start || start->isEmpty()) {
        if (noReplacement)
            return array;
        return *replacement + array;
    }
    if (start->size() > array.size())
        return std::nullopt;
    for (qsizetype i = 0; i < start->size(); ++i)
        if (!(array[i] == (*start)[i]))
            return std::nullopt;
    if (start->size() == array.size()) {
        if (!replacement)
            return std::nullopt;
        return *replacement;
    }
    const QList<T> tail = array.mid(start->size());
    if (noReplacement)
        return tail;
    return *replacement + tail;
}

// Whether the value is a property list, and of which kind. With recursive set, arrays and
// dictionaries count only when everything in them is a property list; visited holds the
// containers on the path from the root (a container met again is refused).
int _IsPList(const QVariant& object, bool recursive, QSet<const void*>* visited);

// True when the dictionary, with everything in it, is a property list.
bool isValidPList(const QVariantMap& dictionary);
