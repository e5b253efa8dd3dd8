// A reader of old-style text property lists: comments, bare and quoted strings with backslash
// escapes, data in angle brackets, arrays and dictionaries. Outside input: every length is bounded
// and nesting is limited, so damaged text gives an error, never a crash.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

// Parses text; nothing (and a message naming the line) when it does not parse. Text holding only
// white space and comments gives an invalid QVariant.
std::optional<QVariant> NorvParseTextPropertyList(const QString& text, QString* error = nullptr);
// Decodes UTF-8 as the text writer produces it: surrogates encoded one by one are accepted and
// rejoined. Nothing for bytes that are not UTF-8.
std::optional<QString> NorvDecodeUTF8AllowingEncodedSurrogates(const QByteArray& bytes);
