#include "Utilities/VEZITableTexts.h"

#include "Runtime/Bundle.h"

QString preferencesText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString::fromLatin1(key), QStringLiteral("Preferences"));
}

QString menuPropertiesText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString::fromLatin1(key), QStringLiteral("MenuProperties"));
}

QString infoPaneText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString(""), QStringLiteral("InfoPanes"));
}

QString tableText(const char* table, const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QLatin1String(key), QLatin1String(key), QLatin1String(table));
}
