// The menu renderer's assertion: a failed condition is logged as an assertion line naming the
// function and the source file (kSourceFile of the including file's namespace), and work goes on.
#pragma once

#include "NorvSupport/ToolSupport/TSDebug.h"

#include <QString>

#define MRAssert(cond)                                                                                       \
    do {                                                                                                     \
        if (!(cond))                                                                                         \
            _TSAssertionToLog(TSAssertionObject(), nullptr, __func__, kSourceFile, __LINE__,                 \
                              QStringLiteral("Assertion failed: %s"), #cond);                                \
    } while (0)
