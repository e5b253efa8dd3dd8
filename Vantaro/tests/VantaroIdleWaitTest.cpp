// The window tests' wait for an idle program (programRunUntilIdle): it returns only once the work
// already set off is done, however long it takes, and says so when the program never comes to rest.

#include "ProgramWindowFixture.h"

#include "Runtime/MainThread.h"

#include <QApplication>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <xcb/xcb.h>

#include <functional>
#include <memory>

namespace {

// A chain of steps, each started by the one before it in the way the case names; steps counts them.
struct Chain {
    const char* kind;
    std::function<void(std::shared_ptr<int>, int)> start;
};

void postedChain(std::shared_ptr<int> steps, int left)
{
    ++*steps;
    if (left > 1)
        QMetaObject::invokeMethod(qApp, [steps, left] { postedChain(steps, left - 1); }, Qt::QueuedConnection);
}

void endOfTurnChain(std::shared_ptr<int> steps, int left)
{
    ++*steps;
    if (left > 1)
        Platform::EndOfTurnQueue::instance().perform([steps, left] { endOfTurnChain(steps, left - 1); }, 0);
}

// Each step of a turn's end posts the next as an event, which queues the next at the end of its turn.
void mixedChain(std::shared_ptr<int> steps, int left)
{
    ++*steps;
    if (left <= 1)
        return;
    if (left % 2)
        QMetaObject::invokeMethod(qApp, [steps, left] { mixedChain(steps, left - 1); }, Qt::QueuedConnection);
    else
        Platform::EndOfTurnQueue::instance().perform([steps, left] { mixedChain(steps, left - 1); }, 0);
}

TEST(ProgramIdleWait, WaitsOutEveryStepOfWorkAlreadySetOff)
{
    const Chain chains[] = {
        {"events posted one by another", [](std::shared_ptr<int> steps, int n) { postedChain(steps, n); }},
        {"work queued for the ends of turns", [](std::shared_ptr<int> steps, int n) {
             Platform::EndOfTurnQueue::instance().perform([steps, n] { endOfTurnChain(steps, n); }, 0);
         }},
        {"posted events and ends of turns in turn", [](std::shared_ptr<int> steps, int n) { mixedChain(steps, n); }},
        {"a zero-time timer's ticks", [](std::shared_ptr<int> steps, int n) {
             auto* timer = new QTimer(qApp);
             timer->setInterval(0);
             QObject::connect(timer, &QTimer::timeout, timer, [timer, steps, n] {
                 if (++*steps == n)
                     timer->deleteLater();
             });
             timer->start();
         }},
    };
    for (const Chain& chain : chains) {
        SCOPED_TRACE(chain.kind);
        auto steps = std::make_shared<int>(0);
        chain.start(steps, 300);
        ASSERT_TRUE(programIdle());
        EXPECT_EQ(*steps, 300);
    }
}

TEST(ProgramIdleWait, SaysSoWhenTheProgramNeverRests)
{
    QTimer busy;
    busy.setInterval(0);
    int ticks = 0;
    QObject::connect(&busy, &QTimer::timeout, [&] { ++ticks; });
    busy.start();
    const ::testing::AssertionResult idle = programIdle(300);
    busy.stop();
    EXPECT_FALSE(idle);
    EXPECT_GT(ticks, 0);
    EXPECT_NE(std::string(idle.message()).find("QTimer"), std::string::npos) << idle.message();
    // A timer of an interval ticks whether or not work is left: the program is idle between its ticks.
    QTimer clock;
    clock.start(5);
    EXPECT_TRUE(programIdle());
}

TEST(ProgramIdleWait, KeysSentWithXdotoolAreHandledOnceIdle)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    QLineEdit field;
    field.resize(300, 30);
    field.show();
    field.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&field));
    field.setFocus();
    ASSERT_TRUE(programAwait("the field has the keyboard", [&] { return field.hasFocus(); }));
    // Each word sent, then looked at once: no wait but the idle one between them.
    for (const QString word : {QStringLiteral("idle"), QStringLiteral("wait"), QStringLiteral("typed")}) {
        field.clear();
        ASSERT_TRUE(programXdotool({"type", "--delay", "0", word}));
        programRunUntilIdle();
        EXPECT_EQ(field.text(), word);
    }
}

TEST(ProgramIdleWait, WaitsForTheXServersAnswer)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    // Another client holds the server: nothing the program sends is answered until it lets go.
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(other), 0);
    xcb_grab_server(other);
    std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
    const ::testing::AssertionResult held = programIdle(300);
    xcb_ungrab_server(other);
    xcb_flush(other);
    EXPECT_FALSE(held) << "idle while the server could not answer";
    EXPECT_NE(std::string(held.message()).find("X server"), std::string::npos) << held.message();
    EXPECT_TRUE(programIdle()) << "idle once it answers";
    xcb_disconnect(other);
}

} // namespace
