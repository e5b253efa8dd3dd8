// Helpers of the saved forms of properties: the escaped and quoted text in which the project file
// stores texts, the tagged byte form ("data representation"), and the old-style property-list text
// (the text value of dictionary properties).
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>

// A tagged byte form: 128 bytes of an eight-bit C string, 129 UTF-8 text, 130 bit-set data;
// kind 0 means none.
struct DVDDataRepresentation {
    uint16_t kind = 0;
    QByteArray data;
    bool operator==(const DVDDataRepresentation&) const = default;
};
enum : uint16_t {
    kDVDDataKindCString = 128,
    kDVDDataKindUTF8 = 129,
    kDVDDataKindBitset = 130,
};

// ---- Quoting and escaping: the one implementation behind every saved text form ----
// Backslash, line feed, carriage return and double quote escaped, the whole between double quotes.
QString DVDStringEscapedWithQuotes(const QString& text);
// Undoes the escapes (backslash-n a line feed, backslash-r a carriage return, any other escaped
// character kept), then drops a leading and a trailing double quote when both are there. A
// trailing lone backslash is kept. The same string (shared data) when neither step changed it.
QString DVDStringUnescapedWithoutQuotes(const QString& text);
// The text between two double quotes.
QString DVDStringWithQuotes(const QString& text);
// Without a leading and a trailing double quote when it is at least 2 long and has both; else itself.
QString DVDStringWithoutQuotes(const QString& text);
// The text after the first double quote (white space right after it skipped) up to the next double
// quote or the end; none when there is no double quote or nothing follows it.
std::optional<QString> DVDStringInsideQuotes(const QString& text);
// In place; each answers the number of changes it made.
int DVDAddQuotes(QString& text);    // 2
int DVDRemoveQuotes(QString& text); // 2, or 0 when the text is not quoted
// In this order, over the whole text: backslash, line feed, carriage return, double quote.
int DVDEscapeString(QString& text);
// Backslash-n and backslash-r become line feed and carriage return, any other escaped character is
// kept without its backslash; answers the number of backslashes handled (a lone trailing one is kept
// and not counted).
int DVDUnescapeString(QString& text);

// The text of kinds 128 (the platform's eight-bit encoding) and 129 (UTF-8); none for other kinds.
std::optional<QString> DVDTextFromDataRepresentation(const DVDDataRepresentation& rep);

// Old-style property-list text: dictionaries "{key = value; }", arrays "(a, b)", strings quoted
// when they hold anything but letters, digits and "_$+/:.-", data "<0a1b>". Numbers and booleans
// are written as their text; dates as their ISO text. No indentation.
QString DVDOldStylePropertyListText(const QVariant& plist);
// Reads old-style text or an XML/binary property list; none when it does not parse.
std::optional<QVariant> DVDPropertyListFromText(const QString& text);
// Whether the tree holds only strings, data, numbers, booleans, dates, arrays and dictionaries.
bool DVDIsValidPropertyList(const QVariant& plist);
