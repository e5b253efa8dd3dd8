#include "Compiler/DVDInterThreadMessenger.h"

#include "Compiler/DVDCompileProject.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

namespace {

constexpr uint32_t kCompInternalError = 0xC1030006u;

void logLine(const DVDCompileProject* project, const QString& text, EDVDLogFlags flag)
{
    DVDDialogManagerInterface::sendLogStringForProject(text, project ? project->dvdProject() : nullptr,
                                                       DVDInterThreadMessenger::kBuildLog, flag);
}

enum class Want { Number, Real, Text, Any };

} // namespace

EDVDLogFlags DVDInterThreadMessenger::LogFlagForErrorType(eCompilerTypeMessage type)
{
    switch (type) {
    case eCompilerWarningMessage: return eDVDLogWarning;
    case eCompilerErrorMessage: return eDVDLogError;
    default: return eDVDLogPlain;
    }
}

EDVDLogFlags DVDInterThreadMessenger::LogFlagForErrorType(eHDCompilerTypeMessage type)
{
    return LogFlagForErrorType(eCompilerTypeMessage(int32_t(type)));
}

uint32_t DVDInterThreadMessenger::SendMessageStringWithoutArgsForProject(const DVDCompileProject* project,
                                                                        const QString& text, EDVDLogFlags flag)
{
    if (!text.isNull())
        logLine(project, text, flag);
    return 0;
}

uint32_t DVDInterThreadMessenger::SendMessageStringWithArgsForProjectv(const DVDCompileProject* project,
                                                                      const QString& format,
                                                                      const Platform::FormatArgList& args)
{
    if (!format.isNull())
        logLine(project, Platform::formatString(format, args), eDVDLogPlain);
    return 0;
}

uint32_t DVDInterThreadMessenger::SendMessageStringForProject(const DVDCompileProject* project, const QString& text,
                                                             const Platform::FormatArgList* args,
                                                             eCompilerTypeMessage type)
{
    const EDVDLogFlags flag = LogFlagForErrorType(type);
    if (!args) {
        logLine(project, text, flag);
        return 0;
    }
    if (!ArgumentsFitFormat(text, *args)) {
        _TSAssertionToLog(TSAssertionObject(), nullptr, __PRETTY_FUNCTION__, __FILE__, __LINE__,
                          QStringLiteral("%d arguments do not fit the message \"%@\""), int32_t(args->size()), text);
        logLine(project, text, flag);
        return kCompInternalError;
    }
    logLine(project, Platform::formatString(text, *args), flag);
    return 0;
}

uint32_t DVDInterThreadMessenger::SendMessageStringForProject(const DVDCompileProject* project, const QString& text,
                                                             const Platform::FormatArgList* args,
                                                             eHDCompilerTypeMessage type)
{
    return SendMessageStringForProject(project, text, args, eCompilerTypeMessage(int32_t(type)));
}

bool DVDInterThreadMessenger::ArgumentsFitFormat(const QString& format, const Platform::FormatArgList& args)
{
    using Kind = Platform::FormatArg::Kind;
    auto fits = [&](size_t index, Want want) {
        if (index >= args.size())
            return false;
        const Kind kind = args[index].kind();
        switch (want) {
        case Want::Number: return kind == Kind::Signed || kind == Kind::Unsigned;
        case Want::Real: return kind == Kind::Signed || kind == Kind::Unsigned || kind == Kind::Double;
        case Want::Text: return kind == Kind::String || kind == Kind::Null;
        case Want::Any: return true;
        }
        return false;
    };

    size_t next = 0;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (format.at(i) != QLatin1Char('%'))
            continue;
        if (++i >= n)
            return true;
        if (format.at(i) == QLatin1Char('%'))
            continue;
        size_t index = next;
        bool positional = false;
        {
            qsizetype j = i;
            size_t number = 0;
            while (j < n && format.at(j).isDigit() && number < 1000)
                number = number * 10 + size_t(format.at(j++).digitValue());
            if (j < n && j > i && format.at(j) == QLatin1Char('$') && number > 0) {
                index = number - 1;
                positional = true;
                i = j + 1;
            }
        }
        while (i < n && QStringLiteral("-+ #0'").contains(format.at(i)))
            ++i;
        for (int part = 0; part < 2 && i < n; ++part) { // width, then precision
            if (part == 1) {
                if (format.at(i) != QLatin1Char('.'))
                    break;
                ++i;
            }
            if (i < n && format.at(i) == QLatin1Char('*')) {
                if (positional || !fits(next++, Want::Number))
                    return false;
                ++i;
                index = next;
            } else {
                while (i < n && format.at(i).isDigit())
                    ++i;
            }
        }
        while (i < n && QStringLiteral("hlqLjzt").contains(format.at(i)))
            ++i;
        if (i >= n)
            return false;
        const char16_t conversion = format.at(i).unicode();
        Want want = Want::Any;
        switch (conversion) {
        case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': case 'c': case 'C': want = Want::Number; break;
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A': want = Want::Real; break;
        case 's': case 'S': want = Want::Text; break;
        case '@': want = Want::Any; break;
        default: return false; // %n, %p and unknown conversions never take our arguments
        }
        if (!fits(index, want))
            return false;
        if (!positional)
            next = index + 1;
    }
    return true;
}
