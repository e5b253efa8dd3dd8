// The disc's provider identifier: at most 32 capital letters, digits and underscores. While the user
// types, small letters stay as typed (shown in capitals once the value is formatted again), a blank
// becomes an underscore and anything else is refused.
#pragma once

#include "Glaze/Glaze.h"

#include <QString>

class DVDProviderFormatter : public Glaze::Formatter {
public:
    static constexpr qsizetype kMaxLength = 32;

    DVDProviderFormatter();

    // The value is the text as typed (a string); always true.
    bool getObjectValue(QVariant* value, const QString& string, QString* error) override;
    // A string in capitals; anything else: none.
    QString stringForObjectValue(const QVariant& value) override;
    bool isValidCharacter(char16_t c) const { return m_validCharacterSet.contains(QChar(c)); }
    bool _isNearlyValidCharacter(char16_t c) const { return m_nearlyValidCharacterSet.contains(QChar(c)); }
    // The first blank is replaced by "_" in the proposed text and the call answers false (the
    // changed text is shown); more than 32 characters or a character outside both sets refuse.
    bool isPartialStringValid(QString* proposed, int* proposedSelection, const QString& original,
                              int originalSelection, QString* error) override;
    using Glaze::Formatter::isPartialStringValid;

private:
    QString m_validCharacterSet;
    QString m_nearlyValidCharacterSet;
};
