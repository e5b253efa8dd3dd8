// Shared helpers of the object-model tests.
#pragma once

#include "Runtime/Log.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <memory>

// Counts failed assertions (lines starting "TSAssert:") logged while it lives.
class AssertionCapture {
public:
    AssertionCapture()
    {
        m_old = Platform::setLogSink([this](const QString& line) { m_lines << line; });
    }
    ~AssertionCapture() { Platform::setLogSink(m_old); }
    int count() const
    {
        int n = 0;
        for (const QString& l : m_lines)
            if (l.startsWith(QStringLiteral("TSAssert:")))
                ++n;
        return n;
    }
    bool mentions(const QString& text) const
    {
        for (const QString& l : m_lines)
            if (l.contains(text))
                return true;
        return false;
    }
    const QStringList& lines() const { return m_lines; }

private:
    QStringList m_lines;
    Platform::LogSink m_old;
};

// A QCoreApplication for tests that need the main thread's event loop.
class TestApplication {
public:
    TestApplication()
    {
        if (!QCoreApplication::instance())
            m_app = std::make_unique<QCoreApplication>(m_argc, m_argv);
    }
    QCoreApplication* app() const { return QCoreApplication::instance(); }

private:
    int m_argc = 1;
    char m_arg0[8] = "test";
    char* m_argv[2] = {m_arg0, nullptr};
    std::unique_ptr<QCoreApplication> m_app;
};
