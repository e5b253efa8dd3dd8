#include "Runtime/MainThread.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

using namespace Platform;

namespace {

TEST(EndOfTurnQueue, RunsInOrderOnceTheLoopIsIdle)
{
    int argc = 1;
    char arg0[] = "test";
    char* argv[] = {arg0, nullptr};
    QCoreApplication app(argc, argv);

    QStringList ran;
    int target = 0;
    auto& q = EndOfTurnQueue::instance();
    q.perform([&] { ran << "late"; }, 10);
    q.perform([&] { ran << "early"; }, 1);
    q.perform([&] { ran << "early-2"; }, 1);
    q.perform([&] { ran << "keyed"; }, 5, &target, QStringLiteral("recalc"));
    q.perform([&] { ran << "keyed-dup"; }, 5, &target, QStringLiteral("recalc")); // coalesced
    const auto cancelled = q.perform([&] { ran << "cancelled"; }, 0);
    q.cancel(cancelled);
    // An entry that queues more work: the new work runs at the next turn, not in this drain.
    q.perform([&] { q.perform([&] { ran << "next-turn"; }, -100); }, 20);
    EXPECT_TRUE(q.isPending(&target, QStringLiteral("recalc")));
    EXPECT_TRUE(ran.isEmpty()); // nothing runs before the loop turns

    QTimer::singleShot(50, &app, [&] { app.quit(); });
    app.exec();
    EXPECT_EQ(ran, (QStringList{"early", "early-2", "keyed", "late", "next-turn"}));
    EXPECT_EQ(q.pendingCount(), 0u);
}

TEST(EndOfTurnQueue, DrainsUnderEachNewApplicationObject)
{
    // Work queued under one application object, then under a second one made after the first ended:
    // each loop drains it (the second would otherwise wait for ever on a quit queued at the turn's end).
    int argc = 1;
    char arg0[] = "test";
    char* argv[] = {arg0, nullptr};
    auto& q = EndOfTurnQueue::instance();
    for (int round = 0; round < 2; ++round) {
        QCoreApplication app(argc, argv);
        bool ran = false;
        bool timedOut = false;
        QTimer::singleShot(0, &app, [&] {
            q.perform([&] { ran = true; }, 1);
            q.perform([&] { app.quit(); }, 2);
        });
        QTimer::singleShot(5000, &app, [&] {
            timedOut = true;
            app.quit();
        });
        app.exec();
        EXPECT_TRUE(ran) << round;
        EXPECT_FALSE(timedOut) << round;
    }
}

TEST(EndOfTurnQueue, EarlierEntryMayCancelALaterOne)
{
    auto& q = EndOfTurnQueue::instance();
    int target = 0;
    QStringList ran;
    q.perform([&] { ran << "first"; q.cancel(&target); }, 0);
    q.perform([&] { ran << "second"; }, 1, &target, QStringLiteral("k"));
    q.drain();
    EXPECT_EQ(ran, QStringList{"first"});
}

TEST(MainThread, WorkerHandsOffToTheMainThread)
{
    int argc = 1;
    char arg0[] = "test";
    char* argv[] = {arg0, nullptr};
    QCoreApplication app(argc, argv);
    std::thread::id ranOn;
    bool workerSawMain = true;
    std::thread worker([&] {
        workerSawMain = isMainThread();
        performOnMainThread([&] { ranOn = std::this_thread::get_id(); }, /*wait=*/true);
        performOnMainThread([&] { app.quit(); });
    });
    app.exec();
    worker.join();
    EXPECT_FALSE(workerSawMain);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

// What Qt told the message handler while an application object was made (TestProcessMainThread).
QStringList g_testProcessQtMessages;

// A thread reaches Qt first and leaves the global pool behind, then the main thread makes an application
// object; ends the process with 0 when the main thread stayed Qt's and Qt did not complain, else with 1
// after saying why on stderr. At exit the leak check runs too: a main thread whose Qt data was dropped
// shows there.
[[noreturn]] void reachQtFromAnotherThreadFirstAndExit()
{
    std::thread first([] { QThreadPool::globalInstance(); });
    first.join();
    QThread* const mainThread = QThread::currentThread();
    g_testProcessQtMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { g_testProcessQtMessages << text; });
    bool appOnMainThread = false;
    {
        int argc = 1;
        char arg0[] = "test";
        char* argv[] = {arg0, nullptr};
        QCoreApplication app(argc, argv);
        appOnMainThread = app.thread() == mainThread;
    }
    qInstallMessageHandler(previous);
    bool ok = appOnMainThread && QThread::currentThread() == mainThread;
    if (!appOnMainThread)
        std::fprintf(stderr, "the application object did not take the main thread for Qt's\n");
    if (QThread::currentThread() != mainThread)
        std::fprintf(stderr, "the main thread's Qt thread changed\n");
    for (const QString& text : g_testProcessQtMessages)
        if (text.contains(QStringLiteral("main() thread"))) {
            std::fprintf(stderr, "Qt said: %s\n", qPrintable(text));
            ok = false;
        }
    if (ok)
        std::fprintf(stderr, "the main thread stayed Qt's\n");
    std::exit(ok ? 0 : 1);
}

// A thread that reaches Qt before the main thread has asked it anything, and leaves an object of its own
// behind (the global thread pool, as an image conversion does), does not become Qt's main thread in a
// test program: an application object made afterwards on the main thread takes it for the main thread
// (Qt warns otherwise), and the main thread keeps its own Qt thread data when the application object
// deletes that pool (had the other thread been taken for the main thread, the main thread's data would be
// dropped then and reported as leaked at exit). It runs in a fresh start of this test program (the
// death test's re-execution), where nothing but the program's start has touched Qt, whatever cases ran
// before in this process.
TEST(TestProcessMainThread, AThreadReachingQtFirstLeavesTheMainThreadQts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(reachQtFromAnotherThreadFirstAndExit(), ::testing::ExitedWithCode(0), "the main thread stayed Qt's");
}

} // namespace
