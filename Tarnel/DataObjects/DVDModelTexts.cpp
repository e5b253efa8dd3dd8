#include "DataObjects/DVDModelTexts.h"

#include "ErrorManagement/DVDErrorContext.h"
#include "Runtime/Bundle.h"

namespace {
QString tableText(const char* key, const QString& table)
{
    static Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Tarnel"));
    const QString k = QString::fromLatin1(key);
    return bundle.localizedString(k, k, table);
}
} // namespace

QString DVDObjectNameText(const char* key)
{
    return tableText(key, QStringLiteral("ObjectName"));
}

QString DVDErrorMessageText(const char* key)
{
    return tableText(key, QStringLiteral("ErrorMessages"));
}

void DVDRecordModelError(const char* key, const std::optional<QString>& argument)
{
    const QString text = DVDErrorMessageText(key);
    auto error = argument ? DVDError::errorWithFormat(text, *argument) : DVDError::errorWithFormat(text);
    DVDErrorContext::currentErrorContext().recordError(std::move(error));
}

bool DVDRoomWithin(uint32_t count, uint32_t limit, const char* key)
{
    if (count <= limit)
        return true;
    DVDRecordModelError(key, QString::number(limit));
    return false;
}
