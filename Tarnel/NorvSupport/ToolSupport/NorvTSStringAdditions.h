// String operations that tools need when they build command lines and expand settings: shell-like
// argument splitting (a parser, never a shell), $(NAME) references, text files of unknown encoding,
// line offsets, C identifiers, XML escaping and whitespace deletion.
//
// Every index, length and range counts UTF-16 code units, as QString does.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// A location and a length in code units; "not found" is the location kNorvNotFound.
struct NorvRange {
    uint32_t location = 0;
    uint32_t length = 0;
    uint32_t end() const { return location + length; }
    bool operator==(const NorvRange&) const = default;
};
inline constexpr uint32_t kNorvNotFound = 0x7FFFFFFF;

// A set of UTF-16 code units.
using NorvCharacterSet = std::function<bool(char16_t)>;

// Text-encoding numbers of the files read here.
inline constexpr uint32_t kNorvUnicodeStringEncoding = 10;
inline constexpr uint32_t kNorvMacRomanStringEncoding = 30;
// The backwards option of deleteCharactersFromSet.
inline constexpr uint32_t kNorvBackwardsSearch = 4;

// Expansion options.
enum : uint32_t {
    kNorvLeaveUnresolvedReferences = 1, // a name without value stays as written
    kNorvExpandRecursively = 2,         // inserted values are scanned again
};

// Line feed, tab, carriage return and space.
const NorvCharacterSet& isspaceCharacterSet();

QStringList arrayByParsingAsCommandLineArguments(const QString& self);

// Values are used as strings; other values by their description. A value that refers back to a name
// being expanded (with kNorvExpandRecursively) is left unexpanded instead of growing without end.
QString stringByExpandingVariables(const QString& self, const QVariantMap& expansionDict, NorvRange range,
                                   uint32_t options);
QString stringByExpandingVariables(const QString& self, const QVariantMap& expansionDict, uint32_t options);
QString stringByExpandingEnvironmentVariables(const QString& self);
QStringList namesOfExpandableVariables(const QString& self);

// Finds the first variable reference in searchRange; each out-parameter may be null.
bool _getVariableNameRange(const QString& self, NorvRange* nameRange, NorvRange* openDelimiterRange,
                           NorvRange* closeDelimiterRange, NorvRange searchRange);

// The part of self between the prefix and the suffix it shares with range of str2.
NorvRange rangeNotHavingLiteralPrefixAndSuffixInCommonWithRange(const QString& self, NorvRange range,
                                                                const QString& str2);

QString stringByDeletingLeadingWhitespace(const QString& self);
QString stringByDeletingTrailingWhitespace(const QString& self);
void deleteLeadingWhitespace(QString& self);
void deleteTrailingWhitespace(QString& self);
void deleteCharactersFromSet(QString& self, const NorvCharacterSet& set, uint32_t index, uint32_t options);
void deleteAllCharactersInSet(QString& self, const NorvCharacterSet& set);
void appendSubstringWithRange(QString& self, NorvRange range, const QString& other);
QString stringByEscapingForXML(const QString& self);

// Reads a whole file: with a byte-order mark as Unicode (encoding 10), otherwise as 8-bit Roman (30).
// Nothing when the file cannot be read.
std::optional<QString> initWithUnicodeOrLegacyRomanContentsOfFile(const QString& filePath,
                                                                  uint32_t* stringEncoding = nullptr);
// Decodes bytes in the 8-bit Roman encoding (every byte maps to one character).
QString NorvStringFromMacRomanBytes(const QByteArray& bytes);

// Start of every line, then the length once more when the text ends with a terminator, then the
// length as closing entry (counted in the result's size). Empty text is one empty line: 0, 0.
std::vector<uint32_t> getLineStartOffsets(const QString& self);

QString stringByManglingToLegalCIdentifier(const QString& self);
bool isLegalCIdentifier(const QString& self);
