// An application object for one test (the suite runs under GoogleTest's own main, which makes
// none): code that hands work to the main thread or watches the event loop then behaves as it
// does in the program. Reuses an application object that already exists.
#pragma once

#include <QCoreApplication>
#include <memory>

class ScopedApplication {
public:
    ScopedApplication()
    {
        if (!QCoreApplication::instance())
            m_app = std::make_unique<QCoreApplication>(m_argc, m_argv);
    }

private:
    int m_argc = 1;
    char m_arg0[8] = "tests";
    char* m_argv[2] = {m_arg0, nullptr};
    std::unique_ptr<QCoreApplication> m_app;
};
