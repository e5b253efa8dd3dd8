// The background performer: the order of its steps over objects and arguments, the reports on the
// main thread and their contents, a second start, a stop that ends a run at its next step, and the
// performing flag after the thread ends.
#include "DVDUtils/Thumbnails/QAVBackgroundPerformer.h"
#include "support/ScopedApplication.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <thread>
#include <gtest/gtest.h>

namespace {

struct Recorder : QAVBackgroundPerformerDelegate {
    void performerWillBeginPerforming(QAVBackgroundPerformer&) override
    {
        begins++;
        onMain = onMain && QThread::currentThread() == QCoreApplication::instance()->thread();
    }
    void performerDidPerformSelector(const Platform::Notification& n) override
    {
        EXPECT_EQ(n.name, QAVDidPerformSelectorNotification);
        EXPECT_FALSE(ended) << "a step report after the end report";
        onMain = onMain && QThread::currentThread() == QCoreApplication::instance()->thread();
        reports.push_back(n.userInfo);
    }
    void performerDidEndPerforming(QAVBackgroundPerformer&) override
    {
        ended = true;
        ends++;
    }
    int begins = 0, ends = 0;
    bool ended = false;
    bool onMain = true;
    std::vector<QVariantMap> reports;
};

// Runs the main thread's events until the run has ended (or ten seconds have passed).
void waitForEnd(Recorder& r)
{
    QElapsedTimer clock;
    clock.start();
    while (!r.ended && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Late step reports were queued before the end report; let them all through.
    QCoreApplication::processEvents();
}

QString pair(const QVariantMap& report)
{
    return report.value(QAVTarget).toString() + report.value(QAVArgument).toString();
}

// The selector joins receiver and argument, so every report shows which step it was.
QVariant join(const QVariant& receiver, const QVariant* argument)
{
    return receiver.toString() + (argument ? argument->toString() : QString());
}

} // namespace

TEST(QAVBackgroundPerformer, StepsCoverEveryObjectWithEveryArgumentInOrder)
{
    ScopedApplication app;
    struct Case {
        QStringList objects, arguments;
        QStringList expected;
    } cases[] = {
        {{"o"}, {"1", "2", "3"}, {"o1", "o2", "o3"}},
        {{"a", "b", "c"}, {"1", "2"}, {"a1", "a2", "b1", "b2", "c1", "c2"}},
        // Fewer objects than arguments: the arguments are the outer loop.
        {{"a", "b"}, {"1", "2", "3"}, {"a1", "b1", "a2", "b2", "a3", "b3"}},
    };
    for (const Case& c : cases) {
        Recorder r;
        auto performer = QAVBackgroundPerformer::create(QVariantList(c.objects.begin(), c.objects.end()),
                                                        QVariantList(c.arguments.begin(), c.arguments.end()), join, &r);
        performer->start();
        waitForEnd(r);
        QStringList steps;
        for (const QVariantMap& report : r.reports) {
            steps << pair(report);
            EXPECT_EQ(report.value(QAVValue).toString(), pair(report));
            EXPECT_EQ(report.keys(), (QStringList{QAVArgument, QAVTarget, QAVValue}));
        }
        EXPECT_EQ(steps, c.expected);
        EXPECT_EQ(r.begins, 1);
        EXPECT_EQ(r.ends, 1);
        EXPECT_TRUE(r.onMain);
    }
}

TEST(QAVBackgroundPerformer, ReportsLeaveOutWhatAStepDidNotHave)
{
    ScopedApplication app;
    // Without arguments: one step per object, reports with the receiver (and the value) only.
    Recorder plain;
    auto a = performSelectorOnSeparateThread(QVariantList{QString("x"), QString("y")}, join, &plain);
    waitForEnd(plain);
    ASSERT_EQ(plain.reports.size(), 2u);
    EXPECT_EQ(plain.reports[0].keys(), (QStringList{QAVTarget, QAVValue}));
    EXPECT_EQ(plain.reports[1].value(QAVTarget).toString(), QString("y"));

    // A step that answers nothing: receiver and argument only.
    Recorder nothing;
    auto b = performSelectorOnSeparateThread(
        QVariant(QString("r")), [](const QVariant&, const QVariant*) { return QVariant(); },
        QVariantList{QString("1")}, &nothing);
    waitForEnd(nothing);
    ASSERT_EQ(nothing.reports.size(), 1u);
    EXPECT_EQ(nothing.reports[0].keys(), (QStringList{QAVArgument, QAVTarget}));
}

TEST(QAVBackgroundPerformer, ASecondStartWhilePerformingRunsNoSecondThread)
{
    ScopedApplication app;
    Recorder r;
    std::atomic<int> calls{0};
    auto performer = QAVBackgroundPerformer::create(
        QVariantList{1}, std::nullopt,
        [&](const QVariant&, const QVariant*) {
            ++calls;
            return QVariant();
        },
        &r);
    performer->start();
    performer->start();
    EXPECT_TRUE(performer->isPerforming());
    waitForEnd(r);
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(r.begins, 1);
    // The thread has ended: the performer no longer claims to perform, and can run again.
    QElapsedTimer clock;
    clock.start();
    while (performer->isPerforming() && clock.elapsed() < 5000)
        QThread::msleep(5);
    EXPECT_FALSE(performer->isPerforming());
    r.ended = false;
    performer->start();
    waitForEnd(r);
    EXPECT_EQ(calls.load(), 2);
}

TEST(QAVBackgroundPerformer, StopWaitsForTheStepUnderWayAndEndsTheRunAtTheNextStep)
{
    ScopedApplication app;
    Recorder r;
    // The step holds until released; the main thread keeps serving the performer's reports meanwhile.
    std::atomic<bool> inStep{false}, release{false};
    std::atomic<int> calls{0};
    auto performer = QAVBackgroundPerformer::create(
        QVariantList{1, 2, 3, 4}, std::nullopt,
        [&](const QVariant& v, const QVariant*) {
            ++calls;
            inStep = true;
            while (!release)
                QThread::msleep(2);
            return v;
        },
        &r);
    performer->start();
    QElapsedTimer clock;
    clock.start();
    while (!inStep && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(inStep.load());
    // The first step holds the termination lock; stop waits until it has finished.
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        performer->stop();
        stopped = true;
    });
    QThread::msleep(50);
    EXPECT_FALSE(stopped.load());
    release = true;
    stopper.join();
    EXPECT_FALSE(performer->isPerforming());
    waitForEnd(r);
    EXPECT_EQ(calls.load(), 1);
    EXPECT_LE(r.reports.size(), 1u);
    EXPECT_EQ(r.ends, 1);
}
