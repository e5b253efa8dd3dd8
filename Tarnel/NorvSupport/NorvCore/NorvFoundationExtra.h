// Small operations over the base library's types that the rest of the support library is written
// against, grouped as before: NorvPaneloftExtensions (class tests and per-element sends; the class
// operations are members of NorvClass), NorvFoundationExtensions (trimming, quoting, markers,
// simple assignments, array and dictionary helpers) and NorvResourcePathExtensions.
#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "NorvSupport/ToolSupport/NorvTSStringAdditions.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

inline const QString NorvLanguageProjectExtension = QStringLiteral("lproj");

// ---- NorvPaneloftExtensions ----

// Calls member function `selector` of receiver once per element, forward or from the last element.
template <typename Receiver, typename Element, typename Arg>
void performSelectorWithEachObjectInArray(Receiver& receiver, void (Receiver::*selector)(Arg),
                                          const QList<Element>& array, bool inReverseOrder = false)
{
    if (inReverseOrder)
        for (qsizetype i = array.size(); i-- > 0;)
            (receiver.*selector)(array.at(i));
    else
        for (const Element& e : array)
            (receiver.*selector)(e);
}

// Calls selector(key, value) once per entry, in the map's key order.
template <typename Receiver, typename A1, typename A2>
void performSelectorWithEachKeyAndObjectInDictionary(Receiver& receiver, void (Receiver::*selector)(A1, A2),
                                                     const QVariantMap& dictionary)
{
    for (auto it = dictionary.constBegin(); it != dictionary.constEnd(); ++it)
        (receiver.*selector)(it.key(), it.value());
}

// processObjectsUsingObject:selector:inReverseOrder: — the object performs the selector with each
// element (the same send as above, seen from the array).
template <typename Receiver, typename Element, typename Arg>
void processObjectsUsingObject(const QList<Element>& array, Receiver& object, void (Receiver::*selector)(Arg),
                               bool inReverseOrder = false)
{
    performSelectorWithEachObjectInArray(object, selector, array, inReverseOrder);
}

// ---- NorvFoundationExtensions: data and strings ----

void appendCStringCharacters(QByteArray& self, const char* cString);
bool boolValue(const QString& self); // true exactly for "YES" in any letter case

QString stringByRemovingLeadingAndTrailingCharactersFromSet(const QString& self, const NorvCharacterSet& set);
QString stringByRemovingLeadingAndTrailingWhitespace(const QString& self);
QString stringByRemovingLeadingAndTrailingWhitespaceAndNewlines(const QString& self);
// A null prefix or suffix gives the receiver.
QString stringByRemovingPrefix(const QString& self, const QString& prefix);
QString stringByRemovingSuffix(const QString& self, const QString& suffix);
QString stringByQuotingIfNeeded(const QString& self);
QString stringByQuotingOnlyIfNeeded(const QString& self, bool onlyIfNeeded, bool quoteTabsAndEOLs,
                                    bool quoteHighBitUnichars);
QString Norv_stringByReplacingBackslashWithSlash(const QString& self);
QString stringByAppendingPathSeparatorIfNeeded(const QString& self);
// Null when a marker is missing. Only a line feed is a line boundary.
QString substringAfterString(const QString& self, const QString& marker, bool crossingLineBoundaries);
QString substringBeforeString(const QString& self, const QString& marker, bool crossingLineBoundaries);
QString substringBetweenString(const QString& self, const QString& first, const QString& second,
                               bool crossingLineBoundaries);
QString stringByReplacingSubstring(const QString& self, const QString& substring, const QString& replacement);
// "KEY = value" lines; nothing (and the localised message in errorString) on the first bad line.
std::optional<QVariantMap> dictionaryByParsingAsSimpleAssignmentsAndGetLocalizedErrorString(const QString& self,
                                                                                             QString* errorString);

// ---- NorvFoundationExtensions: arrays and dictionaries ----

// Descriptions joined by spaces, each quoted when needed (an empty one as "").
QString stringByConcatenatingObjectsAsCommandLineArguments(const QVariantList& self);
QString stringByConcatenatingObjectsAsCommandLineArguments(const QStringList& self);
QStringList arrayByPrefixingObjectsWithString(const QVariantList& self, const QString& prefix);
template <typename Element, typename Result>
QList<Result> arrayByMakingObjectsPerformSelector(const QList<Element>& self,
                                                  const std::function<Result(const Element&)>& selector)
{
    QList<Result> out;
    out.reserve(self.size());
    for (const Element& e : self)
        out.append(selector(e));
    return out;
}
template <typename Element>
bool areAllObjectsKindOfClass(const QList<Element>& self, const std::function<bool(const Element&)>& isKind)
{
    return std::all_of(self.begin(), self.end(), isKind);
}
QVariantList arrayByRecursivelyElidingEmptyStringValuesForDictionaryKeysInSet(const QVariantList& self,
                                                                             const QSet<QString>& keys);
QVariantMap dictionaryByRecursivelyElidingEmptyStringValuesForKeysInSet(const QVariantMap& self,
                                                                       const QSet<QString>& keys);
QVariantMap dictionaryByAddingEntriesFromDictionary(const QVariantMap& self, const QVariantMap& other);
// Null when a key is no C identifier or a value no string.
QString stringByConcatenatingEntriesAsLinesOfSimpleAssignments(const QVariantMap& self);
QString Norv_longestCommonPrefixForStrings(const QStringList& self);

template <typename T>
void addObjectIfAbsent(QList<T>& self, const T& object)
{
    if (!self.contains(object))
        self.append(object);
}
template <typename T>
void addObjectsFromArrayIfAbsent(QList<T>& self, const QList<T>& other)
{
    for (const T& e : other)
        addObjectIfAbsent(self, e);
}
// The listed indices that name an object of a list of `count`, each once, in listed order. An
// index at or past the count goes to the assertion handler; when the handler returns, it is left out.
// `valid` tells whether every index was in range.
inline std::vector<uint32_t> NorvDistinctIndicesInRange(const uint32_t* indices, uint32_t numIndices, uint32_t count,
                                                        bool* valid = nullptr)
{
    std::vector<uint32_t> out;
    std::vector<bool> seen(count, false);
    bool allInRange = true;
    for (uint32_t i = 0; i < numIndices; ++i) {
        const uint32_t index = indices[i];
        NorvAssert(index < count);
        if (index >= count) {
            allInRange = false;
            continue;
        }
        if (!seen[index]) {
            seen[index] = true;
            out.push_back(index);
        }
    }
    if (valid)
        *valid = allInRange;
    return out;
}

// Removes the objects at the listed indices so that each removal leaves the others valid. An index
// listed twice removes its object once.
template <typename T>
void correctlyRemoveObjectsFromIndices(QList<T>& self, const uint32_t* indices, uint32_t numIndices)
{
    NorvAssert(indices != nullptr || numIndices == 0);
    if (!indices)
        return;
    std::vector<uint32_t> sorted = NorvDistinctIndicesInRange(indices, numIndices, uint32_t(self.size()));
    std::sort(sorted.begin(), sorted.end());
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
        self.removeAt(*it);
}
// Moves the objects at the listed indices, in listed order, to the insertion index (counted before
// the move); an index listed twice moves its object once. A missing list, an insertion index past
// the count or an index out of range goes to the assertion handler; when the handler returns, the
// call answers false and changes nothing.
template <typename T>
bool moveObjectsFromIndices(QList<T>& self, const uint32_t* indices, uint32_t numIndices, uint32_t toIndex)
{
    const uint32_t count = uint32_t(self.size());
    NorvAssert(indices != nullptr || numIndices == 0);
    NorvAssert(toIndex <= count);
    if ((numIndices && !indices) || toIndex > count)
        return false;
    bool valid = true;
    const std::vector<uint32_t> moving = NorvDistinctIndicesInRange(indices, numIndices, count, &valid);
    if (!valid)
        return false;
    uint32_t adjusted = toIndex;
    QList<T> objects;
    for (uint32_t index : moving) {
        objects.append(self.at(index));
        if (index < toIndex)
            --adjusted;
    }
    correctlyRemoveObjectsFromIndices(self, moving.data(), uint32_t(moving.size()));
    for (qsizetype i = 0; i < objects.size(); ++i)
        self.insert(adjusted + i, objects.at(i));
    return true;
}

// ---- NorvResourcePathExtensions ----

bool isEqualToFileName(const QString& self, const QString& other);
bool hasPathSuffix(const QString& self, const QString& suffix);
QString languageFromResourcePath(const QString& self);
QString resourcePathByAppendingLanguage(const QString& self, const QString& language, const QString& fileName);

// The runtime character-set name of the user's default text encoding ("UTF8", "ISO8859_1" …).
QString NorvDefaultCharsetName();
// The same lookup for a given text-encoding number.
QString NorvCharsetNameForEncoding(int64_t encoding);

// Path components as the support library splits them: a leading "/" is a component of its own,
// runs of "/" separate, a trailing "/" gives no empty component.
QStringList NorvPathComponents(const QString& path);
