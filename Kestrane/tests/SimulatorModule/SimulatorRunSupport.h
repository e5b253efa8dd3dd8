// Steps run inside a simulator window's modal run: the poll waits until the running window shows
// with its simulation, then hands the window's module to the steps once. Start the poll, then the
// command that runs the window.
#pragma once

#include "SimulatorModule/SimulatorModule.h"

#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>

inline void simulatorWhenRunning(QTimer& poll, const std::function<void(SimulatorModule*)>& steps)
{
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&poll, steps] {
        SimulatorModule* module = SimulatorModule::runningModule();
        if (!module || !module->window()->isVisible() || !module->simulator())
            return;
        poll.stop();
        steps(module);
    });
    poll.start();
}

// Whether the real pointer can click on this run's X server: xdotool is installed and the windows
// are on an X server (not the offscreen platform).
inline bool simulatorCanClickWithXdotool()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") &&
           !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

// Runs xdotool with the arguments on this run's X server; whether it ended with success.
inline bool simulatorXdotool(const QStringList& arguments)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    return xdotool.waitForFinished(10000) && xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}

// A left click of the real pointer at the middle of the widget, sent by xdotool once the X server
// shows the widget there (its window raised and active; under a window manager the window's place
// settles a moment after it shows) and the pointer has entered it; whether it was sent. The click is
// handled on a later turn of the event loop: wait for what it does.
inline bool simulatorClickWithXdotool(QWidget* widget)
{
    QWidget* window = widget->window();
    window->raise();
    window->activateWindow();
    const auto middle = [widget] { return widget->mapToGlobal(widget->rect().center()); };
    if (!QTest::qWaitFor([&] { return window->isActiveWindow() && QApplication::widgetAt(middle()) == widget; }, 10000))
        return false;
    const QPoint at = middle();
    if (!simulatorXdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())}) ||
        !QTest::qWaitFor([&] { return widget->underMouse(); }, 10000))
        return false;
    return simulatorXdotool({QStringLiteral("click"), QStringLiteral("1")});
}
