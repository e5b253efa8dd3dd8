// DVDStringProperty: a text value with a declared maximum length (names and short identifiers).
// The maximum is checked only when the property is made; values set later are kept whole.
#pragma once

#include "DataObjects/DVDProperty.h"

class DVDStringProperty : public DVDProperty {
public:
    DVDStringProperty(DVDOID oid, uint32_t pid, bool userChange, const QString& propName, const QString& persName,
                      const QString& value, uint8_t maxlen);

    uint8_t getMaxLength() const { return m_maxlen; }
    QString getNSStringValue() const override { return m_value; }
    // Stores the value; no message.
    bool setNSStringValue(const QString& value) override;
    bool setWithStringRepresentation(const QString& value) override { return setNSStringValue(value); }
    QVariant currentValueForMessage() const override { return m_value; }
    void appendValueToMessage(DVDMessage& msg) const override;
    using DVDProperty::setValueByMessage;
    uint32_t setValueByMessage(DVDMessage* msg, DVDMessage* ret) override;
    std::shared_ptr<DVDProperty> clone() const override;

    // ---- Undo and clipboard archives: the text, then the maximum length ----
    QString archiveClassName() const override { return QStringLiteral("DVDStringProperty"); }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;

protected:
    // For kinds built on the string kind (child entries): own type code and flags, no length check.
    DVDStringProperty(DVDOID oid, uint32_t pid, bool userChange, const QString& propName, const QString& persName,
                      const QString& value, uint8_t maxlen, int32_t type, bool undoable, bool persistent,
                      bool extended);

private:
    QString m_value;
    uint8_t m_maxlen;
};
