// What the command-line tools share in reading their arguments: a number is read whole and within its
// bounds, and an output that names one of the inputs, or anything but a regular file, is refused. Each
// refusal prints one line that names the option and the value.
#pragma once

#include "Runtime/FileAccess.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace ToolArguments {

// text as a whole decimal number from least to most; none, with the reason on stderr, otherwise.
inline std::optional<long long> number(const char* tool, const char* option, const char* text, long long least,
                                       long long most)
{
    char* end = nullptr;
    errno = 0;
    const long long value = text && *text ? std::strtoll(text, &end, 10) : 0;
    if (!text || !*text || *end != '\0' || errno == ERANGE) {
        std::fprintf(stderr, "%s: %s \"%s\" is not a number\n", tool, option, text ? text : "");
        return std::nullopt;
    }
    if (value < least || value > most) {
        std::fprintf(stderr, "%s: %s %lld is outside %lld to %lld\n", tool, option, value, least, most);
        return std::nullopt;
    }
    return value;
}

// True, with the reason on stderr, when one of the outputs is one of the inputs (any spelling, any link).
inline bool writesOverInput(const char* tool, const QStringList& inputs, const QStringList& outputs)
{
    for (const QString& out : outputs)
        for (const QString& in : inputs)
            if (Platform::isSameFile(in, out)) {
                std::fprintf(stderr, "%s: the output %s is the input %s; nothing was written\n", tool, qPrintable(out),
                             qPrintable(in));
                return true;
            }
    return false;
}

// True, with the reason on stderr, when an output names something that is not a regular file: a
// folder, a device, a FIFO or a socket (links followed), or a link that leads nowhere. A tool writes
// only over a regular file it was pointed at (or a link to one) or makes a new one.
inline bool outputIsNoRegularFile(const char* tool, const QStringList& outputs)
{
    for (const QString& out : outputs) {
        if (out.isEmpty())
            continue;
        const QFileInfo info(out);
        const char* why = info.isSymLink() && !info.exists() ? "is a link that leads nowhere"
                          : info.isDir()                     ? "is a folder"
                          : Platform::isSpecialFile(out)     ? "is not a regular file (a device, FIFO or socket)"
                                                             : nullptr;
        if (why) {
            std::fprintf(stderr, "%s: the output %s %s; nothing was written\n", tool, qPrintable(out), why);
            return true;
        }
    }
    return false;
}

// The operands of a tool that takes no options but -h/--help: --help prints usage on stdout and the
// tool ends with 0; "--" ends the options, so that an operand may begin with '-'; any other argument
// that begins with '-' is refused naming it, with usage on stderr (exit 2). None with *exitCode set
// when the tool is to end.
inline std::optional<QStringList> operandsOnly(const char* tool, int argc, char** argv, const char* usage,
                                               int* exitCode)
{
    QStringList operands;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (!optionsEnded && (a == QLatin1String("-h") || a == QLatin1String("--help"))) {
            std::fputs(usage, stdout);
            *exitCode = 0;
            return std::nullopt;
        }
        if (!optionsEnded && a == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            std::fprintf(stderr, "%s: unknown option %s\n", tool, argv[i]);
            std::fputs(usage, stderr);
            *exitCode = 2;
            return std::nullopt;
        }
        operands << a;
    }
    return operands;
}

// Both refusals above: what every tool checks of its outputs before it writes.
inline bool refusesOutputs(const char* tool, const QStringList& inputs, const QStringList& outputs)
{
    return writesOverInput(tool, inputs, outputs) || outputIsNoRegularFile(tool, outputs);
}

} // namespace ToolArguments
