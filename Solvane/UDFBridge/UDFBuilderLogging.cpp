// CUDFBuilder: localised progress and warning lines.
#include "UDFBridge/UDFBuilder.h"

#include "Runtime/Bundle.h"
#include "Runtime/Format.h"
#include "UDFBridge/DVDLogging.h"

namespace {

QString FormattingText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Solvane"))
        .localizedString(QString::fromUtf8(key), QString(), QStringLiteral("formatting"));
}

} // namespace

void CUDFBuilder::DoLogging(const char* key)
{
    if (!mLogger)
        return;
    mLogger->logMessage(FormattingText(key).toStdString(), 0);
}

void CUDFBuilder::DoWarningLogging(const char* key, const std::string& text)
{
    if (!mLogger)
        return;
    QString line = Platform::stringWithFormat(FormattingText(key), QString::fromStdString(text));
    mLogger->logMessage(line.toStdString(), 1);
}
