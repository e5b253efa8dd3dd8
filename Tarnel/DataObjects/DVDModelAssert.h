// Failed assertions of the object model: logged under the model source's own name (so log
// readers can tell dispatcher trouble from message trouble) and never fatal; the caller goes on
// with its fallback result.
#pragma once

#include "NorvSupport/ToolSupport/TSDebug.h"

#define DVDModelAssert(cond, sourceName)                                                                   \
    do {                                                                                                   \
        if (!(cond))                                                                                       \
            _TSAssertionToLog(TSAssertionObject(), nullptr, __PRETTY_FUNCTION__, sourceName, __LINE__,     \
                              QStringLiteral("Assertion failed: %s"), #cond);                              \
    } while (0)

// For failures that have no condition worth naming.
#define DVDModelAssertText(text, sourceName)                                                               \
    _TSAssertionToLog(TSAssertionObject(), nullptr, __PRETTY_FUNCTION__, sourceName, __LINE__,             \
                      QStringLiteral("Assertion failed: %s"), text)
