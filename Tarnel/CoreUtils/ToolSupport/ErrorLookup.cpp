#include "CoreUtils/ToolSupport/ErrorTable.h"

#include "Runtime/Bundle.h"

#include <cstring>

const ErrorTableEntry* FindErrorTableEntry(uint32_t code)
{
    if (code == 0)
        return nullptr;
    for (const ErrorTableEntry* e = errorTable; e->code != 0; ++e)
        if (e->code == code)
            return e;
    return nullptr;
}

QString ErrorNameForCode(uint32_t code)
{
    const ErrorTableEntry* e = FindErrorTableEntry(code);
    return e ? QString::fromLatin1(e->name) : QString();
}

QString ErrorMessageForCode(uint32_t code)
{
    const ErrorTableEntry* e = FindErrorTableEntry(code);
    if (!e)
        return QString();
    return Platform::Bundle::named(QStringLiteral("Tarnel"))
        .localizedString(QString::fromLatin1(e->name), QStringLiteral(""), QStringLiteral("KolvarErrors"));
}

uint32_t ErrorCodeForName(const QString& name)
{
    const QByteArray latin = name.toLatin1();
    for (const ErrorTableEntry* e = errorTable; e->code != 0; ++e)
        if (std::strcmp(e->name, latin.constData()) == 0)
            return e->code;
    return 0;
}
