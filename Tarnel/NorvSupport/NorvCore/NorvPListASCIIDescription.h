// The old-style text property-list notation in which archives are stored: dictionaries in braces
// with sorted keys, arrays in parentheses, strings bare or in double quotes, data in angle brackets,
// one tab per level, a first line "// !$*UTF8*$!" and comment lines that group the records of an
// archive's "objects" dictionary by the first two characters of their ids.
//
// Two writers give the same text for ordinary archives: the UTF-8 form appends bytes, encoding each
// UTF-16 code unit on its own (a surrogate pair becomes two three-byte sequences); the string form
// builds a QString and turns it into UTF-8 at the end. Values are QVariant trees: QString,
// QByteArray (data), QVariantList, QVariantMap; numbers are written as their text.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <cstdint>

inline const QByteArray kNorvPListUTF8Header = QByteArrayLiteral("// !$*UTF8*$!");

// ---- ConvenienceAppendMethods ----
void appendIndentation(QByteArray& data, uint32_t n);
void appendUTF8String(QByteArray& data, const char* utf8String);
void appendUnicodeCharactersAsUTF8(QByteArray& data, const char16_t* characters, uint32_t length);
void appendStringAsUTF8(QByteArray& data, const QString& string);
void appendHexadecimalRepresentationOfBytes(QByteArray& data, const uint8_t* bytes, uint32_t length);
void appendUnicodeCharactersAsQuotedUTF8(QByteArray& data, const char16_t* characters, uint32_t length,
                                         bool quoteOnlyIfNeeded, bool quoteTabsAndEOLs);

// ---- NorvPListASCIIDescription ----
// UTF-8 form of any value at a level; hookDictionary is the dictionary whose entries get the group
// comment lines (found wherever it sits below dictionaries).
void _appendPListDescriptionToUTF8Data(const QVariant& value, QByteArray& data, uint32_t level,
                                       const QVariantMap* hookDictionary = nullptr);
// String form of any value; the group hook applies to the value under subKey of a top dictionary.
void _appendPListDescriptionToString(const QVariant& value, QString& string, uint32_t level,
                                     const QString& hookSubKey = QString());
void _appendStringRepresentationToString(const QString& self, QString& string, bool quoteOnlyIfNeeded,
                                         bool quoteTabsAndEOLs);
void _willAppendPListDescriptionOfEntryForKey(const QString& key, const QString& previousKey, QByteArray& data);
QString recordWillBeWrittenToString(QString& string, const QString& guid, const QString& context);

// Header, the dictionary with the "objects" group hook, and a final line feed.
QByteArray plistDescriptionUTF8Data(const QVariantMap& self);
// The same through the string form.
QByteArray plistDescriptionData(const QVariantMap& self);
// The string form without the header.
QString plistDescription(const QVariantMap& self);

// Reads text written by these writers (and old-style text property lists in general). With the
// header the bytes are UTF-8, otherwise 8-bit Roman. Raises Platform::Exception named
// kNorvPListParseException on text that does not parse; an invalid QVariant for empty data.
inline const QString kNorvPListParseException = QStringLiteral("NorvPropertyListParseException");
QVariant plistWithDescriptionData(const QByteArray& data);
