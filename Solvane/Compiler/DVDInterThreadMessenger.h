// Lines for a project's build log (log 2) from any thread, with the plain, warning or error flag.
// The line is handed to the main thread through the reporting context, and the caller waits until
// it is shown, so one thread's lines keep their order.
#pragma once

#include "Runtime/Format.h"

#include <QString>
#include <cstdint>

class DVDCompileProject;

enum eCompilerTypeMessage : int32_t {
    eCompilerInformationMessage = 0,
    eCompilerWarningMessage = 1,
    eCompilerErrorMessage = 2,
};
enum eHDCompilerTypeMessage : int32_t {
    eHDCompilerInformationMessage = 0,
    eHDCompilerWarningMessage = 1,
    eHDCompilerErrorMessage = 2,
};
enum EDVDLogFlags : int32_t {
    eDVDLogPlain = 0,
    eDVDLogWarning = 1,
    eDVDLogError = 2,
};

class DVDInterThreadMessenger {
public:
    static constexpr int32_t kBuildLog = 2;

    static EDVDLogFlags LogFlagForErrorType(eCompilerTypeMessage type);
    static EDVDLogFlags LogFlagForErrorType(eHDCompilerTypeMessage type);

    // Logs the text as it stands (nothing for a null text). Returns 0.
    static uint32_t SendMessageStringWithoutArgsForProject(const DVDCompileProject* project, const QString& text,
                                                           EDVDLogFlags flag);
    // Formats with the arguments (%@ takes any argument as text) and logs the line plain; nothing
    // for a null format. Returns 0.
    static uint32_t SendMessageStringWithArgsForProjectv(const DVDCompileProject* project, const QString& format,
                                                         const Platform::FormatArgList& args);
    template <typename... Args>
    static uint32_t SendMessageStringWithArgsForProject(const DVDCompileProject* project, const QString& format,
                                                        const Args&... args)
    {
        return SendMessageStringWithArgsForProjectv(project, format,
                                                    Platform::FormatArgList{Platform::FormatArg(args)...});
    }
    // With an argument list the text is a format for it, without one it is logged unchanged; the
    // flag follows the type. A list that does not fit the format (too few arguments, text for a
    // number or a number for text) is not applied: the text is logged unformatted, the fault is
    // logged as an assertion, and the answer is 0xC1030006. Otherwise 0.
    static uint32_t SendMessageStringForProject(const DVDCompileProject* project, const QString& text,
                                                const Platform::FormatArgList* args, eCompilerTypeMessage type);
    static uint32_t SendMessageStringForProject(const DVDCompileProject* project, const QString& text,
                                                const Platform::FormatArgList* args, eHDCompilerTypeMessage type);

    // Whether the arguments fill every place of the format with a value of a fitting kind.
    static bool ArgumentsFitFormat(const QString& format, const Platform::FormatArgList& args);
};
