// The system log: one line per call, with a time and process prefix, to standard error.
// Tests and the log window replace the sink to capture lines.
#pragma once

#include "Runtime/Format.h"

#include <QString>
#include <functional>

namespace Platform {

// Writes one line: "<date> <time> <program>[<pid>:<tid>] <text>".
void systemLog(const QString& text);

template <typename... Args>
void systemLogFormat(const QString& format, const Args&... args)
{
    systemLog(stringWithFormat(format, args...));
}

// Receives the text without the prefix. An empty function restores the standard sink.
// Returns the previous sink.
using LogSink = std::function<void(const QString& text)>;
LogSink setLogSink(LogSink sink);

} // namespace Platform
