// The typing filter of number fields: decimal-only fields take whole numbers without a leading
// zero; the others take digits and points, not beginning with a point. A refused keystroke beeps.
#pragma once

#include <QString>
#include <QValidator>

class VEZINumberFormatter : public QValidator {
public:
    explicit VEZINumberFormatter(QObject* parent = nullptr);

    void setDecimalOnly(bool decimalOnly) { m_DecimalOnly = decimalOnly; }
    bool decimalOnly() const { return m_DecimalOnly; }

    // The partial text as typed so far; an empty text is valid. On refusal newEditingString (when
    // given) becomes null and the machine beeps.
    bool isPartialStringValid(const QString& partial, QString* newEditingString = nullptr) const;

    State validate(QString& input, int& pos) const override;

private:
    QString m_ValidCharacterSet = QStringLiteral("0123456789.");
    QString m_ValidDecimalCharacterSet = QStringLiteral("0123456789");
    bool m_DecimalOnly = true;
};
