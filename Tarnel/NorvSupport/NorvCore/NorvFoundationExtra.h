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
// Removes the objects at the listed indices so that each removal leaves the others valid.
template <typename T>
void correctlyRemoveObjectsFromIndices(QList<T>& self, const uint32_t* indices, uint32_t numIndices)
{
    std::vector<uint32_t> sorted(indices, indices + numIndices);
    if (!std::is_sorted(sorted.begin(), sorted.end()))
        std::sort(sorted.begin(), sorted.end());
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
        if (*it < uint32_t(self.size()))
            self.removeAt(*it);
}
// Moves the objects at the listed indices, in listed order, to the insertion index (counted before
// the move). Returns false, changing nothing, for an index out of range.
template <typename T>
bool moveObjectsFromIndices(QList<T>& self, const uint32_t* indices, uint32_t numIndices, uint32_t toIndex)
{
    if (numIndices && !indices)
        return false;
    if (toIndex > uint32_t(self.size()))
        return false;
    uint32_t adjusted = toIndex;
    QList<T> moving;
    for (uint32_t i = 0; i < numIndices; ++i) {
        if (indices[i] >= uint32_t(self.size()))
            return false;
        moving.append(self.at(indices[i]));
        if (indices[i] < toIndex)
            --adjusted;
    }
    correctlyRemoveObjectsFromIndices(self, indices, numIndices);
    for (qsizetype i = 0; i < moving.size(); ++i)
        self.insert(adjusted + i, moving.at(i));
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
