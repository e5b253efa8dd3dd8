#include "Runtime/MainThread.h"

#include <QCoreApplication>
#include <QTimer>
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

} // namespace
