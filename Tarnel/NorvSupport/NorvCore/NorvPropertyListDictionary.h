// A read-only dictionary for configuration-style property lists, with typed getters for required
// and optional keys. A missing required key or a value of the wrong kind raises one named exception
// whose reason tells the user which document is malformed and how:
// "malformed project file (required key 'name' not present)".
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <cstdint>
#include <optional>

inline const QString NorvPropertyListDictionaryInconsistencyException =
    QStringLiteral("NorvPropertyListDictionaryInconsistencyException");

class NorvPropertyListDictionary {
public:
    NorvPropertyListDictionary();
    explicit NorvPropertyListDictionary(const QVariantMap& dictionary);
    static NorvPropertyListDictionary propertyListDictionaryWithDictionary(const QVariantMap& dictionary);

    // Parses old-style text property-list notation; raises when the text holds no dictionary.
    static NorvPropertyListDictionary propertyListDictionaryWithContentsOfString(const QString& text);
    // Nothing when the file cannot be read or its bytes do not decode in the encoding (text-encoding
    // numbers: 1 ASCII, 4 UTF-8, 5 Latin-1, 10 Unicode, 30 8-bit Roman).
    static std::optional<NorvPropertyListDictionary> propertyListDictionaryWithContentsOfFile(const QString& path,
                                                                                            uint32_t encoding);
    // Unicode when the file has a byte-order mark, UTF-8 when it is valid UTF-8, else 8-bit Roman.
    static std::optional<NorvPropertyListDictionary> propertyListDictionaryWithContentsOfFile(const QString& path);

    uint32_t count() const { return uint32_t(_dict.size()); }
    QStringList keys() const { return _dict.keys(); }
    const QVariantMap& dictionary() const { return _dict; }

    QVariant objectForKey(const QString& key) const; // required, any kind
    QVariant objectOrNilForKey(const QString& key) const;
    QString stringForKey(const QString& key) const;
    QByteArray dataForKey(const QString& key) const;
    QVariantMap dictionaryForKey(const QString& key) const;
    QVariantList arrayForKey(const QString& key) const;
    std::optional<QString> stringOrNilForKey(const QString& key) const;
    std::optional<QByteArray> dataOrNilForKey(const QString& key) const;
    std::optional<QVariantMap> dictionaryOrNilForKey(const QString& key) const;
    std::optional<QVariantList> arrayOrNilForKey(const QString& key) const;

    const QString& localizedMessageDescription() const { return _localizedDesc; }
    void setLocalizedMessageDescription(const QString& description);

    // "a string", "a data block", "a dictionary", "an array", or "an <class>".
    static QString _localizedTypeNameForClass(const QVariant& value);
    static QString _localizedTypeNameForType(int metaType);

private:
    QVariant typed(const QString& key, int metaType, bool required) const;

    QVariantMap _dict;
    QString _localizedDesc;
};
