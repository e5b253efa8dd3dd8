#include "ErrorManagement/DVDError.h"

#include "Runtime/Bundle.h"
#include "Runtime/Log.h"

QString DVDError::_localizedFormatKey(const QString& key, const QString& bundleName)
{
    const Platform::Bundle& bundle = Platform::Bundle::named(bundleName);
    const QString text = bundle.localizedString(key, QString(), _localizedStringTableName());
    if (text == key && _isLoggingMissingLocalizationKeys())
        Platform::systemLogFormat(QStringLiteral("DVDError::_localizedFormatKey: no '%@' in %@/%@.strings"), key,
                                  bundle.resourcePath(), _localizedStringTableName());
    return text;
}

QString DVDError::description() const
{
    if (_genericName.isEmpty())
        return _message;
    return Platform::stringWithFormat(QStringLiteral("%@: %@"), _genericName, _message);
}
