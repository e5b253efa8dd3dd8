#include "DVDUI/DVDProviderFormatter.h"

DVDProviderFormatter::DVDProviderFormatter()
    : m_validCharacterSet(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_")),
      m_nearlyValidCharacterSet(QStringLiteral("abcdefghijklmnopqrstuvwxyz"))
{
}

bool DVDProviderFormatter::getObjectValue(QVariant* value, const QString& string, QString*)
{
    if (value)
        *value = string;
    return true;
}

QString DVDProviderFormatter::stringForObjectValue(const QVariant& value)
{
    if (value.metaType().id() != QMetaType::QString)
        return QString();
    return value.toString().toUpper();
}

bool DVDProviderFormatter::isPartialStringValid(QString* proposed, int*, const QString&, int, QString*)
{
    const QString text = *proposed;
    if (text.isEmpty())
        return true;
    if (text.size() > kMaxLength)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u' ') {
            QString copy = text;
            copy[i] = u'_';
            *proposed = copy;
            return false;
        }
        if (!isValidCharacter(c) && !_isNearlyValidCharacter(c))
            return false;
    }
    return true;
}
