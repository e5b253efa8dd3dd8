#include "UDFBridge/Utils/CDVDDOLogging.h"

#include "Runtime/Bundle.h"

#include <cstdio>

void CDVDDOLogging::logMessagev(const char* format, va_list arguments)
{
    char text[256];
    std::vsnprintf(text, sizeof text, format, arguments);
    logMessage(text, 0);
}

void CDVDDOLogging::logMessageC(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    logMessagev(format, arguments);
    va_end(arguments);
}

void CDVDDOLogging::logMessage(const std::string& text, int level)
{
    if (mProject)
        mProject->SendMessageStringWithoutArgs(text, level);
    else
        std::printf("%s\n", text.c_str());
}

void CDVDDOLogging::logDOMessage(const char* key, const char* table, ...)
{
    std::string format = Platform::Bundle::named(QStringLiteral("Solvane"))
                             .localizedString(QString::fromUtf8(key), QString(), QString::fromUtf8(table))
                             .toStdString();
    va_list arguments;
    va_start(arguments, table);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    logMessagev(format.c_str(), arguments);
#pragma GCC diagnostic pop
    va_end(arguments);
}
