#include "VEZINumberFormatter.h"

#include "Glaze/Glaze.h"

VEZINumberFormatter::VEZINumberFormatter(QObject* parent) : QValidator(parent) {}

bool VEZINumberFormatter::isPartialStringValid(const QString& partial, QString* newEditingString) const
{
    if (partial.isEmpty())
        return true;
    const QChar refusedStart = m_DecimalOnly ? QLatin1Char('0') : QLatin1Char('.');
    const QString& valid = m_DecimalOnly ? m_ValidDecimalCharacterSet : m_ValidCharacterSet;
    bool ok = !partial.startsWith(refusedStart);
    for (qsizetype i = 0; ok && i < partial.size(); ++i)
        ok = valid.contains(partial.at(i));
    if (!ok) {
        if (newEditingString)
            *newEditingString = QString();
        Glaze::beep();
    }
    return ok;
}

QValidator::State VEZINumberFormatter::validate(QString& input, int&) const
{
    return isPartialStringValid(input) ? Acceptable : Invalid;
}
