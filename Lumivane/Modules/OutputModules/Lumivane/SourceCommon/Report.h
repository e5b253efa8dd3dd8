// Reports through the engine's reporter under the module's name; nothing without a reporter.
#pragma once

#include "Zephron/ZephronSDK.h"

namespace Lumivane {

inline void Report(COpaqueErrorReporter reporter, CErrorType severity, const char* message, const char* sourceFile,
                   long line)
{
    if (reporter && reporter->ErrorError)
        reporter->ErrorError(reporter->reporterWord, severity, message, "Lumivane", sourceFile, line);
}

} // namespace Lumivane
