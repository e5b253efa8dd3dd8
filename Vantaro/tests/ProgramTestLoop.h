// Waiting in the program's window tests. The event loop runs as the program's own does: it waits for
// events, so every turn ends and the work queued for the end of a turn (undo groups closed, outline
// reloads, parked floating windows let go) is done. processEvents with a time limit never waits, and
// no turn ends in it.
#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

inline void programRunLoop(int ms = 200)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the loop until done() holds or the milliseconds have passed; whether it holds.
template <class Done>
bool programWaitFor(Done done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        programRunLoop(20);
    return done();
}

// Runs the loop until done() holds or the milliseconds have passed; a failure naming what was awaited
// when it did not come: ASSERT_TRUE(programAwait("the panel shows the menu", [&] { … })).
template <class Done>
::testing::AssertionResult programAwait(const char* what, Done done, int ms = 20000)
{
    if (programWaitFor(done, ms))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "waited " << ms << " ms for: " << what;
}
