// Shared helpers of the multiplexer engine's record tests.
#pragma once

#include "CoreUtils/ToolSupport/CStdException.h"
#include "HDDVDMuxer/HDMuxAlloc.h"
#include "Runtime/Log.h"

#include <QStringList>

#include <functional>

namespace HDMuxTest {

// Counts the assertion reports that reach the log while it lives.
class AssertionCount {
public:
    AssertionCount()
    {
        m_old = Platform::setLogSink([this](const QString& line) {
            if (line.startsWith(QStringLiteral("TSAssert:")))
                ++count;
        });
    }
    ~AssertionCount() { Platform::setLogSink(m_old); }
    int count = 0;

private:
    Platform::LogSink m_old;
};

// Collects the log lines written while it lives.
class LogCapture {
public:
    LogCapture()
    {
        m_old = Platform::setLogSink([this](const QString& line) { lines += line + QLatin1Char('\n'); });
    }
    ~LogCapture() { Platform::setLogSink(m_old); }
    QString lines;

private:
    Platform::LogSink m_old;
};

// The status code a call throws, 0 when it throws none.
inline int32_t thrownCode(const std::function<void()>& call)
{
    try {
        call();
    } catch (CStdException& e) {
        return e.ErrorCode();
    }
    return 0;
}

// Makes the engine's k-th allocation from now fail (once); forgets it when it goes.
class FailingAllocation {
public:
    explicit FailingAllocation(int k) { HDMuxAlloc::FailAllocationNumber(k); }
    ~FailingAllocation() { HDMuxAlloc::FailAllocationNumber(0); }
};

} // namespace HDMuxTest
