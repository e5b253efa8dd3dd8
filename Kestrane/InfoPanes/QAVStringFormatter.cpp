#include "InfoPanes/QAVStringFormatter.h"

#include <QVariant>

void QAVStringFormatter::setMaxLength(unsigned length)
{
    if (length == 0)
        return;
    m_maxLength = std::max(length, m_minLength);
}

QString QAVStringFormatter::stringForObjectValue(const QVariant& value)
{
    return value.canConvert<QString>() ? value.toString() : QString();
}

bool QAVStringFormatter::getObjectValue(QVariant* value, const QString& string, QString*)
{
    if (value)
        *value = string;
    return true;
}

bool QAVStringFormatter::isPartialStringValid(const QString& partial, QString*, QString*)
{
    return m_maxLength == 0 || partial.size() <= qsizetype(m_maxLength);
}
