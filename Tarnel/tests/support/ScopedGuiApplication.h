// A GUI application object (offscreen) for one test, for code that needs the font database or
// other GUI services: text drawn into images, string textures. Reuses an application object that
// already exists.
#pragma once

#include <QGuiApplication>

class ScopedGuiApplication {
public:
    ScopedGuiApplication()
    {
        if (!QCoreApplication::instance()) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            m_app = new QGuiApplication(m_argc, m_argv);
        }
    }
    ~ScopedGuiApplication() { delete m_app; }
    ScopedGuiApplication(const ScopedGuiApplication&) = delete;
    ScopedGuiApplication& operator=(const ScopedGuiApplication&) = delete;

private:
    char m_name[16] = "TarnelTests";
    char* m_argv[2] = {m_name, nullptr};
    int m_argc = 1;
    QGuiApplication* m_app = nullptr;
};
