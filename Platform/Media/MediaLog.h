// FFmpeg's own messages go to the system log (errors only), so that a damaged file leaves a trace
// without flooding the terminal.
#pragma once

#include <QString>

namespace Platform {

void installMediaLog();
void mediaLog(const QString& text);
// The text of an FFmpeg error code.
QString avErrorText(int code);

} // namespace Platform
