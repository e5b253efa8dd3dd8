// Helpers shared by the window tests.
#pragma once

#include "Runtime/MainThread.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstring>
#include <functional>

#include <dlfcn.h>
#include <link.h>

// Lets the event loop turn until pred holds (or a generous limit passes), draining the end-of-turn
// queue as an idle loop would.
inline bool spinUntil(const std::function<bool()>& pred, int limitMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!pred() && timer.elapsed() < limitMs) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        Platform::EndOfTurnQueue::instance().drain();
    }
    return pred();
}

// One turn of the loop: pending events, then the end-of-turn work.
inline void turnEventLoop()
{
    QApplication::processEvents();
    Platform::EndOfTurnQueue::instance().drain();
}

// Mesa's driver is unloaded with the display when the application ends, before the leak report, which
// then cannot name the driver's own allocations (scripts/lsan.supp): the driver is held open here.
inline void holdOpenGLDriver()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so"))
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD);
            return 0;
        },
        nullptr);
}
