// Steps run inside a simulator window's modal run: the poll waits until the running window shows
// with its simulation, then hands the window's module to the steps once. Start the poll, then the
// command that runs the window.
#pragma once

#include "SimulatorModule/SimulatorModule.h"

#include <QTimer>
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
