// A formatter for plain text fields with a length limit: the value is the text as typed, and while a
// maximum is set every edit whose text would be longer is refused as it is typed.
//
//   auto formatter = std::make_unique<QAVStringFormatter>();
//   formatter->setMaxLength(128);          // names of at most 128 characters
//   nameField->setFormatter(std::move(formatter));
#pragma once

#include "Glaze/Glaze.h"

#include <QString>

class QAVStringFormatter : public Glaze::Formatter {
public:
    // The maximum length, never below the minimum; 0 changes nothing.
    void setMaxLength(unsigned length);
    void setMinLength(unsigned length) { m_minLength = length; }
    unsigned maxLength() const { return m_maxLength; }
    unsigned minLength() const { return m_minLength; }

    QString stringForObjectValue(const QVariant& value) override;
    bool getObjectValue(QVariant* value, const QString& string, QString* error) override;
    bool isPartialStringValid(const QString& partial, QString* newEditingString, QString* error) override;
    using Glaze::Formatter::isPartialStringValid;

private:
    unsigned m_minLength = 0;
    unsigned m_maxLength = 0; // 0: no limit
};
