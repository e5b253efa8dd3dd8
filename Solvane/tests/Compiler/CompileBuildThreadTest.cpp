// The build thread shared by the DVD-Video and HD DVD controllers, with the progress buffer the
// entry objects put between the build's threads and the sheet. Plain C++ over Qt Core: the same
// file runs under ThreadSanitizer in a build of its own (CompileThreadTests).
#include "RecordingProgressDisplay.h"

#include "Compiler/CompileBuildThread.h"
#include "UDFBridge/UI/BufferedProgressDisplay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(CompileBuildThread, ReportsFromTwoThreadsAndACancel)
{
    CompileBuildThread run;
    BufferedProgressDisplay buffer;
    std::atomic<int> reports{0};
    // The build thread and an asset thread report until the stop request reaches them.
    const auto body = [&] {
        run.Begin();
        std::thread asset([&] {
            for (int i = 0; !run.StopRequested(); ++i) {
                buffer.setTextOfField_2(QStringLiteral("asset %1").arg(i));
                reports.fetch_add(1);
                std::this_thread::yield();
            }
        });
        for (int i = 0; !run.StopRequested(); ++i) {
            buffer.setTextOfField_1(QStringLiteral("build"));
            buffer.setProgress(i % 100, 100);
            reports.fetch_add(1);
            std::this_thread::yield();
        }
        asset.join();
        run.End(CompileBuildThread::kStatusCancelled);
    };
    ASSERT_EQ(run.Start(body), 0u);
    RecordingProgressDisplay display;
    while (reports.load() < 200) // the main thread applies what the reports left meanwhile
        buffer.applyTo(display);
    EXPECT_FALSE(run.SignalStop());
    run.Join();
    EXPECT_TRUE(run.IsFinished());
    EXPECT_EQ(run.Status(), CompileBuildThread::kStatusCancelled);
    EXPECT_FALSE(run.StopRequested()); // cleared by the end

    buffer.applyTo(display);
    EXPECT_EQ(display.field1, QStringLiteral("build"));
    EXPECT_TRUE(display.field2.startsWith(QStringLiteral("asset ")));
    EXPECT_EQ(display.total, 100);
    // Nothing new: nothing is applied again.
    const int updates = display.updates;
    buffer.applyTo(display);
    EXPECT_EQ(display.updates, updates);

    // A finished build has nothing to stop and does not start again until it is reset.
    EXPECT_TRUE(run.SignalStop());
    EXPECT_FALSE(run.StopRequested());
    bool ranAgain = false;
    EXPECT_EQ(run.Start([&] { ranAgain = true; }), 0u);
    EXPECT_FALSE(run.HasThread());
    run.Reset();
    EXPECT_EQ(run.Status(), CompileBuildThread::kStatusIdle);
    EXPECT_FALSE(run.IsFinished());
    ASSERT_EQ(run.Start([&] {
        run.Begin();
        ranAgain = true;
        run.End(CompileBuildThread::kStatusFinished);
    }),
              0u);
    run.Join();
    EXPECT_TRUE(ranAgain);
    EXPECT_EQ(run.Status(), CompileBuildThread::kStatusFinished);
}
