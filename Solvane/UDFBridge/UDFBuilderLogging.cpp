// CUDFBuilder: localised progress and warning lines.
#include "UDFBridge/UDFBuilder.h"

#include "Runtime/Bundle.h"
#include "Runtime/Format.h"
#include "UDFBridge/DVDLogging.h"

namespace {

QString LocalizedFormat(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Solvane"))
        .localizedString(QString::fromUtf8(key), QString(), QStringLiteral("formatting"));
}

} // namespace

void CUDFBuilder::DoLogging(const char* key)
{
    if (!mLogger)
        return;
    mLogger->logMessage(LocalizedFormat(key).toStdString(), 0);
}

std::string CUDFBuilder::FormattingText(const char* key, std::initializer_list<std::string> arguments)
{
    return Platform::formatString(LocalizedFormat(key), Platform::FormatArgList(arguments.begin(), arguments.end()))
        .toStdString();
}

void CUDFBuilder::DoWarningLogging(const char* key, const std::string& text)
{
    if (!mLogger)
        return;
    mLogger->logMessage(FormattingText(key, {text}), 1);
}
