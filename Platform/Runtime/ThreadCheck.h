// The check that the data model changes only on the main thread, where its observers (the windows
// among them) expect to hear of it. A change made on another thread is reported with what changed;
// in a strict process (the test programs) it stops the program with the stack that made it.
#pragma once

namespace Platform::ThreadCheck {

// On in the test programs and the processes they start (VANTARO_STRICT_CHECKS=1 in the environment);
// off (a log line) in the application.
void setStrict(bool strict);
bool isStrict();

// Reports a change off the main thread; what names the change ("model broadcast", ...).
void requireMainThread(const char* what);

} // namespace Platform::ThreadCheck
