// Helpers shared by the window tests.
#pragma once

#include "Runtime/MainThread.h"

#include <QApplication>
#include <QElapsedTimer>
#include <functional>

// Lets the event loop turn until pred holds (or a generous limit passes), draining the end-of-turn
// queue as an idle loop would.
inline bool spinUntil(const std::function<bool()>& pred, int limitMs = 5000)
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
