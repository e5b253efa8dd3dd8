// Where the image builder and the formatter send their progress and warning lines. The formatter
// document implements it over its log; the builder formats the localised text before handing it on.
#pragma once

#include <string>

class CDVDLogging {
public:
    virtual ~CDVDLogging() = default;
    // One finished line (UTF-8) at a detail level (1 for warnings).
    virtual void logMessage(const std::string& text, int level) = 0;
};

// Receives the builder's layout stages 1 to 5.
class CProgressIdler {
public:
    virtual ~CProgressIdler() = default;
    virtual void Idle(int stage) = 0;
};
