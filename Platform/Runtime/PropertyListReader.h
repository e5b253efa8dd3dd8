// The readers behind propertyListFromData (PropertyList.h): our own, for both forms, so that what a
// file holds can never take the process down. Strings are read by their length (an embedded NUL is
// kept), nesting is bounded before a level is entered, a binary list's shared parts may not expand
// the tree beyond a multiple of the file's size, and every length, offset and reference is checked
// against the bytes there are. The XML reader takes what our writer writes, control characters in
// strings included, which a strict XML parser refuses.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

namespace Platform::PropertyListReading {

// Containers nested deeper than this are refused rather than read.
constexpr int kMaxDepth = 512;

// Whether data starts as a binary property list does.
bool looksBinary(const QByteArray& data);
// The tree, or nothing with error filled.
std::optional<QVariant> readBinary(const QByteArray& data, QString* error);
std::optional<QVariant> readXML(const QByteArray& data, QString* error);

} // namespace Platform::PropertyListReading
