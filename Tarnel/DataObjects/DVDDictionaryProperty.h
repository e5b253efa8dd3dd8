// DVDDictionaryProperty: a dictionary value (the extended, free-form properties of data objects).
#pragma once

#include "DataObjects/DVDProperty.h"

#include <QVariantMap>

class DVDDictionaryProperty : public DVDProperty {
public:
    DVDDictionaryProperty(DVDOID oid, uint32_t pid, const QString& propName, const QString& persName,
                          const QVariantMap& dict, bool undoable, bool persistent, bool extended);

    const QVariantMap& getDictionary() const { return m_dict; }
    void setDictionary(const QVariantMap& dict) { m_dict = dict; }
    QVariant currentValueForMessage() const override { return m_dict; }
    QString getNSStringValue() const override;
    void appendValueToMessage(DVDMessage& msg) const override;
    using DVDProperty::setValueByMessage;
    uint32_t setValueByMessage(DVDMessage* msg, DVDMessage* ret) override;
    std::shared_ptr<DVDProperty> clone() const override;

    static std::shared_ptr<DVDDictionaryProperty> createDictionaryProperty(DVDOID oid, uint32_t pid,
                                                                           const QString& propName,
                                                                           const QString& persName,
                                                                           const QVariantMap& dict, bool undoable,
                                                                           bool persistent, bool extended);

private:
    QVariantMap m_dict;
};
