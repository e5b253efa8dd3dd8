// The window-test main's watch over a hung run: the run names its case, prints a stack for each of its
// threads and ends, before ctest's time limit would end it without a word.
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// A case that never ends: the main thread and a thread of its own each wait for ever.
TEST(TestHangWatch, DISABLED_WaitsForEver)
{
    std::mutex mutex;
    std::condition_variable never;
    std::thread waiting([&] {
        std::unique_lock lock(mutex);
        never.wait(lock, [] { return false; });
    });
    std::unique_lock lock(mutex);
    never.wait(lock, [] { return false; });
    waiting.join();
}

TEST(TestHangWatch, AHungRunNamesItsCaseAndPrintsTheStackOfEachThread)
{
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VANTARO_TEST_HANG_SECONDS"), QStringLiteral("2"));
    // No X server of its own: the hung case shows no window.
    environment.insert(QStringLiteral("VANTARO_SHARED_DISPLAY"), QStringLiteral("1"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("VANTARO_TEST_WINDOW_MANAGER"));
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=TestHangWatch.DISABLED_WaitsForEver"), QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(run.waitForStarted());
    const qint64 pid = run.processId();
    const bool ended = run.waitForFinished(240000);
    if (!ended) {
        run.kill();
        run.waitForFinished();
    }
    const QString output = QString::fromLocal8Bit(run.readAll());
    ASSERT_TRUE(ended) << "the hung run was not ended\n" << output.toStdString();
    EXPECT_EQ(run.exitStatus(), QProcess::CrashExit) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("The run has gone on for 2 s, in TestHangWatch.DISABLED_WaitsForEver")))
        << output.toStdString();
    // The main thread (its id is the process's) and the waiting thread.
    const auto sections = output.count(QRegularExpression(QStringLiteral("\n--- thread \\d+\n")));
    EXPECT_GE(sections, 2) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("\n--- thread %1\n").arg(pid))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Aborting the hung run"))) << output.toStdString();
}

} // namespace
