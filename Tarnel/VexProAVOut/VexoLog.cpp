#include "VexoLog.h"

#include "Runtime/Log.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

std::atomic<int> vexoLogLevel { 0 };

void vexoLog(int level, const char* format, ...)
{
    if (vexoLogLevel.load(std::memory_order_relaxed) < level)
        return;
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::vector<char> text(size_t(length > 0 ? length : 0) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    QString line = QString::fromUtf8(text.data());
    while (line.endsWith(QLatin1Char('\n')))
        line.chop(1);
    Platform::systemLog(line);
}

std::string vexoCodeText(uint32_t code)
{
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i) {
        const char c = char(code >> (24 - 8 * i));
        text[i] = c >= 32 && c < 127 ? c : '?';
    }
    return text;
}
