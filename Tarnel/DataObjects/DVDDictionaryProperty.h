// DVDDictionaryProperty: a dictionary of property-list values under one name. Data objects use it
// for structured settings (fixed properties) and for the extended properties that any client
// attaches at run time (kept in the object's second list, saved under "Extended"). It is always
// user-changeable; the dictionary may be absent.
#pragma once

#include "DataObjects/DVDProperty.h"
#include "DataObjects/DVDSavedForms.h"

#include <QVariantMap>
#include <optional>

class DVDDictionaryProperty : public DVDProperty {
public:
    DVDDictionaryProperty(DVDOID oid, uint32_t pid, const QString& propName, const QString& persName,
                          const QVariantMap& dict, bool undoable = true, bool persistent = true, bool extended = false);
    DVDDictionaryProperty(int32_t type, DVDOID oid, uint32_t pid, const QString& propName, const QString& persName,
                          std::optional<QVariantMap> dict, bool undoable, bool persistent, bool extended);

    // The dictionary (empty when absent); replaced, not changed, by the next change.
    QVariantMap getDictionaryValue() const { return m_dict.value_or(QVariantMap()); }
    const QVariantMap& getDictionary() const;
    bool hasDictionary() const { return m_dict.has_value(); }
    // Direct setter (no message, no undo); absent stays absent.
    void setDictionaryValue(std::optional<QVariantMap> dict) { m_dict = std::move(dict); }
    void setDictionary(const QVariantMap& dict) { m_dict = dict; }

    QVariant currentValueForMessage() const override { return getDictionaryValue(); }
    // The old-style property-list text of the dictionary, ending in a line feed.
    QString getNSStringValue() const override;
    QString getStringRepresentation() const override { return DVDStringEscapedWithQuotes(getNSStringValue()); }
    bool setWithStringRepresentation(const QString& text) override;
    // Not extended: the dictionary. Extended: {"data", "undoable"[, "persistent" NO]}.
    QVariant getDictValueRepresentation() const override;
    bool setWithDictValueRepresentation(const QVariant& value) override;
    DVDDataRepresentation getDataRepresentation() const override { return {kDVDDataKindUTF8, getNSStringValue().toUtf8()}; }
    bool setWithDataRepresentation(const DVDDataRepresentation& rep) override;

    void appendValueToMessage(DVDMessage& msg) const override;
    using DVDProperty::setValueByMessage;
    uint32_t setValueByMessage(DVDMessage* msg, DVDMessage* ret) override;
    std::shared_ptr<DVDProperty> clone() const override;

    QString archiveClassName() const override { return QStringLiteral("DVDDictionaryProperty"); }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;

    static std::shared_ptr<DVDDictionaryProperty> createDictionaryProperty(DVDOID oid, uint32_t pid,
                                                                           const QString& propName,
                                                                           const QString& persName,
                                                                           const QVariantMap& dict, bool undoable,
                                                                           bool persistent, bool extended);

private:
    bool storeParsed(const std::optional<QVariant>& parsed);

    std::optional<QVariantMap> m_dict;
};
