// XML and binary property lists, read and written as QVariant trees.
//
// Mapping: dictionary <-> QVariantMap, array <-> QVariantList, string <-> QString,
// integer <-> qlonglong, real <-> double, boolean <-> bool,
// date <-> QDateTime (UTC), data <-> QByteArray. An archiver's uid reads as
// QVariantMap {"CF$UID": qulonglong}.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

namespace Platform {

enum class PropertyListFormat { XML, Binary };

struct PropertyListError {
    QString message;
};

// True for a value holding a number of any width (integers and floating point; not booleans, which a
// property list keeps apart).
bool isNumberValue(const QVariant& value);

// Reads either form (recognised by its first bytes). On failure returns nothing and fills error.
std::optional<QVariant> propertyListFromData(const QByteArray& data, QString* error = nullptr,
                                             PropertyListFormat* formatFound = nullptr);
// Writes a tree; values of other types are converted to strings. Fails only on an invalid root.
std::optional<QByteArray> dataFromPropertyList(const QVariant& plist, PropertyListFormat format,
                                               QString* error = nullptr);

// File helpers. Writing goes through a temporary file and a rename.
std::optional<QVariant> readPropertyListFile(const QString& path, QString* error = nullptr,
                                             PropertyListFormat* formatFound = nullptr);
bool writePropertyListFile(const QVariant& plist, const QString& path, PropertyListFormat format,
                           QString* error = nullptr);

// Writes data to path atomically (temporary file in the same folder, then rename).
bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error = nullptr);

} // namespace Platform

namespace Platform::PropertyListWriting {
// The binary form as the property-list library writes the same tree (empty when it cannot): the
// reference our own binary writer's bytes are held to.
QByteArray libraryBinaryForm(const QVariant& plist);
} // namespace Platform::PropertyListWriting
