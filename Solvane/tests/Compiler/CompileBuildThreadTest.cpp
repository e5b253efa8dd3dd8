// The build thread shared by the DVD-Video and HD DVD controllers, with the progress buffer the
// entry objects put between the build's threads and the sheet. Plain C++ over Qt Core: the same
// file runs under ThreadSanitizer in a build of its own (CompileThreadTests).
#include "RecordingProgressDisplay.h"

#include "Compiler/CompileBuildThread.h"
#include "Compiler/CompileSteps.h"
#include "UDFBridge/UI/BufferedProgressDisplay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

TEST(CompileBuildThread, ReportsFromTwoThreadsAndACancel)
{
    CompileBuildThread run;
    BufferedProgressDisplay buffer;
    std::atomic<int> buildReports{0};
    std::atomic<int> assetReports{0};
    // The build thread and an asset thread report until the stop request reaches them.
    const auto body = [&] {
        run.Begin();
        std::thread asset([&] {
            for (int i = 0; !run.StopRequested(); ++i) {
                buffer.setTextOfField_2(QStringLiteral("asset %1").arg(i));
                assetReports.fetch_add(1);
                std::this_thread::yield();
            }
        });
        for (int i = 0; !run.StopRequested(); ++i) {
            buffer.setTextOfField_1(QStringLiteral("build"));
            buffer.setProgress(i % 100, 100);
            buildReports.fetch_add(1);
            std::this_thread::yield();
        }
        asset.join();
        run.End(CompileBuildThread::kStatusCancelled);
    };
    ASSERT_EQ(run.Start(body), 0u);
    RecordingProgressDisplay display;
    // The main thread applies what the reports left meanwhile, until both threads have reported:
    // the asset thread may not get a turn before the build thread has reported many times.
    while (buildReports.load() < 100 || assetReports.load() < 100)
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

// A stop ends the build before its next step, also inside a phase; once the output is in place a
// stop comes too late: it is refused and the build runs to its end.
TEST(CompileBuildThread, AStopEndsTheBuildBeforeItsNextStepUntilTheOutputIsInPlace)
{
    struct Case {
        const char* stopIn; // the step during which the stop arrives
        const char* ran;    // the steps that ran
        bool committed;
        bool stopTaken;
    } cases[] = {
        {"precompile", "precompile", false, true},
        {"encode", "precompile encode", false, true}, // the phase's second step does not run
        {"write", "precompile encode mux write", false, true},
        {"commit", "precompile encode mux write commit", false, true}, // before the commit itself
        {"layout", "precompile encode mux write commit layout jacket", true, false},
        {"jacket", "precompile encode mux write commit layout jacket", true, false},
    };
    for (const Case& c : cases) {
        CompileBuildThread run;
        QStringList ran;
        bool committed = false;
        bool refused = false;
        auto step = [&](const char* name, std::function<void()> work = nullptr) -> CompileStep {
            return [&, name, work] {
                ran << QLatin1String(name);
                if (qstrcmp(name, c.stopIn) == 0)
                    refused = run.SignalStop();
                if (work)
                    work();
                return 0u;
            };
        };
        uint32_t error = 0;
        RunCompileSteps(error,
                        {{step("precompile")},
                         {step("encode"), step("mux")},
                         {step("write"), step("commit", [&] { committed = run.PassPointOfNoReturn(); }),
                          step("layout"), step("jacket")}},
                        [&] { return run.StopRequested(); });
        EXPECT_EQ(ran.join(u' '), QLatin1String(c.ran)) << c.stopIn;
        EXPECT_EQ(committed, c.committed) << c.stopIn;
        EXPECT_EQ(!refused, c.stopTaken) << c.stopIn;
        EXPECT_EQ(run.StopRequested(), c.stopTaken) << c.stopIn;
        EXPECT_EQ(run.Stoppable(), !c.committed) << c.stopIn;
        EXPECT_EQ(error, 0u);
    }

    // The first failure wins over a stop and ends the build as well.
    CompileBuildThread run;
    uint32_t error = 0;
    int steps = 0;
    RunCompileSteps(error, {{[&] { ++steps; run.SignalStop(); return 7u; }, [&] { ++steps; return 0u; }}},
                    [&] { return run.StopRequested(); });
    EXPECT_EQ(error, 7u);
    EXPECT_EQ(steps, 1);
}

// The buffer's change notice: one is out at a time, however many reports come from however many
// threads, and the next goes out only once the main thread has applied what changed; a text set again
// to what was applied is no change.
TEST(BufferedProgressDisplay, OneChangeNoticeIsOutUntilTheChangesAreApplied)
{
    BufferedProgressDisplay buffer;
    RecordingProgressDisplay display;
    std::atomic<int> notices{0};
    buffer.setChangeNotice([&] { notices.fetch_add(1); });
    buffer.setProgress(1, 10);
    buffer.setProgress(2, 10);
    buffer.setTextOfField_1(QStringLiteral("a"));
    EXPECT_EQ(notices.load(), 1);
    buffer.applyTo(display);
    buffer.setTextOfField_1(QStringLiteral("a"));
    EXPECT_EQ(notices.load(), 1) << "the text shown already";
    buffer.setProgress(3, 10);
    EXPECT_EQ(notices.load(), 2);

    buffer.applyTo(display);
    std::atomic<bool> done{false};
    int applies = 0;
    std::thread other([&] {
        for (int i = 0; i < 2000; ++i)
            buffer.setTextOfField_2(QStringLiteral("asset %1").arg(i));
    });
    std::thread build([&] {
        for (int i = 0; i < 2000; ++i)
            buffer.setProgress(i, 2000);
        done = true;
    });
    while (!done.load()) {
        buffer.applyTo(display);
        ++applies;
        EXPECT_LE(notices.load(), applies + 3); // each apply lets one more out
    }
    other.join();
    build.join();
    buffer.applyTo(display);
    EXPECT_EQ(display.part, 1999);
    EXPECT_EQ(display.field2, QStringLiteral("asset 1999"));

    buffer.setChangeNotice({});
    const int before = notices.load();
    buffer.setProgress(5, 10);
    EXPECT_EQ(notices.load(), before) << "no notice once it is taken away";
}

// The report gate, a seam only tests install, holds the reporting thread after the report has gone
// the program's own way: the change notice has gone out, and the main thread's apply shows the line
// and the bar while the report is still held.
TEST(BufferedProgressDisplay, AReportHeldAtTheGateReachesTheDisplayThroughTheChangeNotice)
{
    BufferedProgressDisplay buffer;
    RecordingProgressDisplay display;
    std::atomic<bool> pending{false};
    buffer.setChangeNotice([&] { pending = true; });
    std::mutex mutex;
    std::condition_variable changed;
    bool release = false;
    std::atomic<bool> held{false};
    QString heldLine;
    int32_t heldPart = -1, heldTotal = -1;
    BufferedProgressDisplay::setReportGate([&](const QString& line, int32_t part, int32_t total) {
        std::unique_lock lock(mutex);
        heldLine = line;
        heldPart = part;
        heldTotal = total;
        held = true;
        changed.wait(lock, [&] { return release; });
        held = false;
    });
    std::thread build([&] {
        buffer.setProgress(3, 10);
        buffer.setTextOfField_1(QStringLiteral("Encoding"));
    });
    // The main thread applies on each notice, as the sheet's queued apply does.
    bool shownWhileHeld = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!shownWhileHeld && std::chrono::steady_clock::now() < deadline) {
        if (pending.exchange(false))
            buffer.applyTo(display);
        shownWhileHeld = held.load() && display.field1 == QStringLiteral("Encoding") && display.part == 3;
        std::this_thread::yield();
    }
    {
        const std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    build.join();
    BufferedProgressDisplay::setReportGate({});
    EXPECT_TRUE(shownWhileHeld) << "the held report is on the display";
    EXPECT_EQ(heldLine, QStringLiteral("Encoding"));
    EXPECT_EQ(heldPart, 3);
    EXPECT_EQ(heldTotal, 10);
}
