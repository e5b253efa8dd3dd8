#include "CoreUtils/PMR/Extensions/Paneloft/PMRRunLoopReporter.h"
#include "CoreUtils/PMR/Extensions/Paneloft/PMRScreenRefreshController.h"
#include "CoreUtils/PMR/Extensions/Paneloft/PMRScreenRefreshReporter.h"
#include "CoreUtils/PMR/PMR.h"
#include "CoreUtils/PMR/PMRContext.h"
#include "Runtime/Log.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/UserDefaults.h"
#include "support/ScopedApplication.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

struct CountingDelegate : PMRRunLoopReporterDelegate {
    int begins = 0, ends = 0;
    QStringList order;
    void pmrRunLoopDidBegin() override
    {
        ++begins;
        order << QStringLiteral("begin");
    }
    void pmrRunLoopDidEnd() override
    {
        ++ends;
        order << QStringLiteral("end");
    }
};

// A display of 1920 by 1080 whose redraws the test makes.
struct TestSource : PMRScreenRefreshSource {
    std::atomic<bool> running{false};
    Callback callback;
    std::mutex mutex;
    bool mainDisplaySize(float* w, float* h) override
    {
        *w = 1920;
        *h = 1080;
        return true;
    }
    void start(Callback cb) override
    {
        std::lock_guard lock(mutex);
        callback = std::move(cb);
        running = true;
    }
    void stop() override
    {
        std::lock_guard lock(mutex);
        running = false;
        callback = nullptr;
    }
    void redraw(std::vector<PMRScreenRect> rects)
    {
        Callback cb;
        {
            std::lock_guard lock(mutex);
            cb = callback;
        }
        if (cb)
            cb(rects);
    }
};

// Runs the main thread's events until cond holds (the bound only stops a broken test).
template <typename Cond>
bool spinUntil(Cond cond)
{
    QElapsedTimer timer;
    timer.start();
    while (!cond()) {
        if (timer.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

struct ScreenFixture : ::testing::Test {
    ScopedApplication app; // the notifications are posted on the main thread
    QTemporaryDir dir;
    std::unique_ptr<Platform::UserDefaults> defaults;
    TestSource source;
    QStringList log;
    int noMoreDrawing = 0, firstDrawing = 0;

    void SetUp() override
    {
        defaults = std::make_unique<Platform::UserDefaults>(dir.filePath(QStringLiteral("d.plist")));
        pmrSetUserDefaults(defaults.get());
        const QVariantMap p{{QStringLiteral("enable"), QStringLiteral("YES")},
                            {QStringLiteral("screenRefreshReporterEnabled"), true},
                            {QStringLiteral("instruments"), QVariantMap{{QStringLiteral("Screen"), QStringLiteral("Console")}}}};
        defaults->setObject(p, QStringLiteral("PMR"));
        pmrInit(nullptr);
        PMRScreenRefreshReporter::setRefreshSource(&source);
        PMRScreenRefreshReporter::setTimeout(15);
        PMRScreenRefreshReporter::setEmergencyTimeout(600);
        m_observers.add(PMRScreenRefreshReporterNoMoreDrawing, nullptr,
                        [this](const Platform::Notification&) { ++noMoreDrawing; });
        m_observers.add(PMRScreenRefreshReporterFirstDrawing, nullptr,
                        [this](const Platform::Notification&) { ++firstDrawing; });
        Platform::setLogSink([this](const QString& text) { log << text; });
    }
    void TearDown() override
    {
        PMRScreenRefreshReporter::endWatchingNow();
        spinUntil([] { return !PMRScreenRefreshReporter::sharedInstance().isTiming(); });
        spinUntil([this] { return !source.running; });
        Platform::setLogSink({});
        m_observers.clear();
        PMRScreenRefreshReporter::setRefreshSource(nullptr);
        PMRScreenRefreshReporter::setTimeout(15);
        PMRScreenRefreshReporter::setEmergencyTimeout(600);
        const QVariantMap off{{QStringLiteral("enable"), QStringLiteral("NO")}};
        pmrInit(&off);
        pmrSetUserDefaults(nullptr);
    }
    QStringList measurements() const { return log.filter(QRegularExpression(QStringLiteral("^Screen\t"))); }
    Platform::ObserverGroup m_observers{this};
};

} // namespace

TEST(PMRRunLoopReporter, ReportsWakingAndWaitingOnly)
{
    CountingDelegate delegate;
    PMRRunLoopReporter reporter(&delegate);
    for (auto a : {PMRRunLoopReporter::Entry, PMRRunLoopReporter::BeforeTimers, PMRRunLoopReporter::BeforeSources,
                   PMRRunLoopReporter::Exit})
        reporter.callback(a);
    EXPECT_EQ(delegate.begins + delegate.ends, 0);
    reporter.callback(PMRRunLoopReporter::AfterWaiting);
    reporter.callback(PMRRunLoopReporter::BeforeWaiting);
    EXPECT_EQ(delegate.order, (QStringList{"begin", "end"}));
}

TEST(PMRRunLoopReporter, FollowsTheRealEventLoop)
{
    ScopedApplication app;
    CountingDelegate delegate;
    {
        PMRRunLoopReporter reporter(&delegate);
        ASSERT_TRUE(reporter.isObserving());
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit); // the loop has to wait for it
        loop.exec();
    }
    EXPECT_GE(delegate.ends, 1);
    EXPECT_GE(delegate.begins, 1);
    const int before = delegate.begins + delegate.ends;
    QCoreApplication::processEvents(); // the reporter is gone: nothing more arrives
    EXPECT_EQ(delegate.begins + delegate.ends, before);

    // A thread without an event loop has nothing to observe.
    bool observing = true;
    std::thread([&] {
        PMRRunLoopReporter plain(&delegate);
        observing = plain.isObserving();
    }).join();
    EXPECT_FALSE(observing);
}

TEST_F(ScreenFixture, ControllerExistsOnlyWhenSwitchedOn)
{
    EXPECT_NE(PMRScreenRefreshController::sharedInstance(), nullptr);
    for (const QVariant& v : {QVariant(false), QVariant(), QVariant(QStringLiteral("maybe"))}) {
        QVariantMap p = defaults->dictionaryForKey(QStringLiteral("PMR"));
        if (v.isValid())
            p.insert(QStringLiteral("screenRefreshReporterEnabled"), v);
        else
            p.remove(QStringLiteral("screenRefreshReporterEnabled"));
        defaults->setObject(p, QStringLiteral("PMR"));
        EXPECT_EQ(PMRScreenRefreshController::sharedInstance(), nullptr) << v.toString().toStdString();
    }
    EXPECT_FALSE(PMRScreenRefreshReporter::sharedInstance().isTiming());
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(ScreenFixture, OnlySignificantRedrawsExtendTheQuietPeriod)
{
    PMRScreenRefreshReporter& reporter = PMRScreenRefreshReporter::sharedInstance();
    PMRScreenRefreshController::sharedInstance()->startWatchingForInstrument(QStringLiteral("Screen"), QStringLiteral("Zoom"),
                                                                             QStringLiteral("seconds"));
    ASSERT_TRUE(reporter.isTiming());
    ASSERT_TRUE(spinUntil([&] { return source.running.load(); }));

    struct Case {
        PMRScreenRect rect;
        bool significant;
    } cases[] = {
        {{100, 200, 3, 50}, false},   // 3 pixels wide
        {{100, 0, 400, 50}, false},   // at y = 0
        {{100, 1030, 400, 20}, false}, // starts 50 pixels above the bottom
        {{1920, 200, 400, 50}, false}, // right of the display
        {{960, 540, 4, 4}, true},     // 4 pixels wide in the middle
        {{0, 980, 400, 20}, true},    // exactly 100 above the bottom still counts
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PMRScreenRefreshReporter::isSignificant(c.rect), c.significant) << c.rect.x << "," << c.rect.y;
        const auto before = reporter.quietDeadline();
        source.redraw({c.rect});
        if (c.significant) {
            EXPECT_GT(reporter.quietDeadline(), before);
            EXPECT_GE(reporter.quietDeadline() - std::chrono::steady_clock::now(), std::chrono::seconds(14));
        } else {
            EXPECT_EQ(reporter.quietDeadline(), before);
        }
    }
    EXPECT_EQ(firstDrawing, 1); // the first significant redraw only
    PMRScreenRefreshReporter::endWatchingNow();
    ASSERT_TRUE(spinUntil([&] { return noMoreDrawing == 1; }));
    EXPECT_FALSE(reporter.isTiming());
    EXPECT_EQ(measurements().size(), 1);
}

TEST_F(ScreenFixture, MeasuresUntilTheScreenSettlesAndRefusesASecondStart)
{
    PMRScreenRefreshReporter::setTimeout(0.2f);
    PMRScreenRefreshController* controller = PMRScreenRefreshController::sharedInstance();
    controller->startWatchingForInstrument(QStringLiteral("Screen"), QStringLiteral("Open Document"), QStringLiteral("seconds"));
    controller->startWatchingForInstrument(QStringLiteral("Screen"), QStringLiteral("Close Document"), QStringLiteral("seconds"));
    EXPECT_TRUE(log.contains(QStringLiteral(
        "Warning: Screen refresh reporter already in use by Open Document. Timing for Close Document will not be recorded.")));
    ASSERT_TRUE(spinUntil([&] { return source.running.load(); }));
    source.redraw({{500, 500, 300, 200}});
    ASSERT_TRUE(spinUntil([&] { return noMoreDrawing == 1; }));

    const QStringList lines = measurements();
    ASSERT_EQ(lines.size(), 1);
    const QStringList fields = lines[0].split(QLatin1Char('\t'));
    ASSERT_EQ(fields.size(), 4);
    EXPECT_EQ(fields[1], QStringLiteral("Open Document"));
    EXPECT_EQ(fields[3], QStringLiteral("seconds"));
    const double value = fields[2].toDouble();
    EXPECT_GT(value, -0.2); // from the start to the last redraw; the quiet period is not counted
    EXPECT_LT(value, 30.0);
    const double drawing = PMRScreenRefreshReporter::sharedInstance().timeSpentDrawing();
    EXPECT_GE(drawing, -0.01);
    EXPECT_FALSE(PMRScreenRefreshReporter::sharedInstance().endedByEmergencyTimeOut());
}

TEST_F(ScreenFixture, EmergencyTimeOutEndsAPersistentAnimation)
{
    PMRScreenRefreshReporter::setTimeout(60);
    PMRScreenRefreshReporter::setEmergencyTimeout(0.2);
    PMRScreenRefreshController::sharedInstance()->startWatchingForInstrument(QStringLiteral("Screen"), QStringLiteral("Zoom"),
                                                                             QString());
    ASSERT_TRUE(spinUntil([&] { return noMoreDrawing == 1; }));
    EXPECT_TRUE(PMRScreenRefreshReporter::sharedInstance().endedByEmergencyTimeOut());
    EXPECT_TRUE(log.contains(QStringLiteral("**Emergency time out triggered**\nCheck for persistent animation on screen")));
    EXPECT_EQ(measurements().size(), 1);
}

TEST_F(ScreenFixture, WithoutRefreshNoticesNothingIsMeasured)
{
    PMRScreenRefreshReporter::setRefreshSource(nullptr); // headless
    PMRScreenRefreshController::sharedInstance()->startWatchingForInstrument(QStringLiteral("Screen"), QStringLiteral("Zoom"),
                                                                             QString());
    EXPECT_FALSE(PMRScreenRefreshReporter::sharedInstance().isTiming());
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].contains(QStringLiteral("Timing for Zoom will not be recorded")));
    EXPECT_TRUE(measurements().isEmpty());
}
