// Shared by the container tests: counts the assertion reports that reach the system log.
#pragma once

#include "Runtime/Log.h"

#include <QStringList>

class AssertionCapture {
public:
    AssertionCapture()
    {
        m_old = Platform::setLogSink([this](const QString& line) { lines << line; });
    }
    ~AssertionCapture() { Platform::setLogSink(m_old); }
    int reports() const
    {
        int n = 0;
        for (const QString& line : lines)
            if (line.startsWith(QStringLiteral("TSAssert")))
                ++n;
        return n;
    }
    QStringList lines;

private:
    Platform::LogSink m_old;
};
