// The formatter's logger over a project's log: lines go to the project through its thread-safe
// messenger (any thread may log), or to standard output when there is no project.
#pragma once

#include "UDFBridge/DVDLogging.h"

#include <cstdarg>
#include <string>

// What the logger needs of a project: appending a finished line at a level, from any thread.
class CProjectLog {
public:
    virtual ~CProjectLog() = default;
    virtual void SendMessageStringWithoutArgs(const std::string& text, int level) = 0;
};

class CDVDDOLogging : public CDVDLogging {
public:
    explicit CDVDDOLogging(CProjectLog* project) : mProject(project) {}

    // A C format; the text is cut at 255 characters. Level 0.
    void logMessagev(const char* format, va_list arguments) __attribute__((format(printf, 2, 0)));
    void logMessageC(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // A finished line at a level.
    void logMessage(const std::string& text, int level) override;
    // The key looked up in the named string table of the framework's bundle, used as a C format.
    void logDOMessage(const char* key, const char* table, ...);

private:
    CProjectLog* mProject; // not owned; may be null
};
