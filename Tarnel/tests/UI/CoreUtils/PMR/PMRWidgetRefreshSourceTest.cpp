#include "CoreUtils/PMR/Extensions/Paneloft/PMRScreenRefreshController.h"
#include "CoreUtils/PMR/Extensions/Paneloft/PMRScreenRefreshReporter.h"
#include "CoreUtils/PMR/Extensions/Paneloft/PMRWidgetRefreshSource.h"
#include "CoreUtils/PMR/PMR.h"
#include "CoreUtils/PMR/PMRContext.h"
#include "Runtime/Log.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/UserDefaults.h"
#include "UITestSupport.h"

#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <mutex>

TEST(PMRWidgetRefreshSource, ReportsRepaintedAreasOnTheDisplay)
{
    PMRWidgetRefreshSource* source = PMRWidgetRefreshSource::shared();
    ASSERT_NE(source, nullptr);
    float width = 0, height = 0;
    ASSERT_TRUE(source->mainDisplaySize(&width, &height));
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);

    QWidget window;
    window.setGeometry(100, 150, 300, 200);
    window.show();
    ASSERT_TRUE(spinUntil([&] { return window.isVisible(); }));
    turnEventLoop();

    std::mutex mutex;
    std::vector<PMRScreenRect> seen;
    source->start([&](const std::vector<PMRScreenRect>& rects) {
        std::lock_guard lock(mutex);
        seen.insert(seen.end(), rects.begin(), rects.end());
    });
    window.update(QRect(10, 20, 50, 40));
    EXPECT_TRUE(spinUntil([&] {
        std::lock_guard lock(mutex);
        return !seen.empty();
    }));
    source->stop();
    {
        std::lock_guard lock(mutex);
        ASSERT_FALSE(seen.empty());
        const PMRScreenRect& r = seen.front();
        EXPECT_GE(r.width, 50);
        EXPECT_GE(r.height, 40);
        EXPECT_GE(r.x, 0);
        EXPECT_LT(r.x, width);
        seen.clear();
    }
    window.update();
    turnEventLoop();
    EXPECT_TRUE(seen.empty()); // stopped: nothing more arrives
}

TEST(PMRWidgetRefreshSource, ControllerMeasuresAWindowThatSettles)
{
    QTemporaryDir dir;
    Platform::UserDefaults defaults(dir.filePath(QStringLiteral("d.plist")));
    pmrSetUserDefaults(&defaults);
    defaults.setObject(QVariantMap{{QStringLiteral("enable"), QStringLiteral("YES")},
                                   {QStringLiteral("screenRefreshReporterEnabled"), true},
                                   {QStringLiteral("instruments"), QVariantMap{{QStringLiteral("UI"), QStringLiteral("Console")}}}},
                       QStringLiteral("PMR"));
    pmrInit(nullptr);
    PMRScreenRefreshReporter::setRefreshSource(nullptr); // the controller finds the windows' source itself
    PMRScreenRefreshReporter::setTimeout(0.3f);
    QStringList log;
    Platform::setLogSink([&](const QString& text) { log << text; });

    QWidget window;
    window.setGeometry(200, 200, 320, 240);
    PMRScreenRefreshController* controller = PMRScreenRefreshController::sharedInstance();
    ASSERT_NE(controller, nullptr);
    controller->startWatchingForInstrument(QStringLiteral("UI"), QStringLiteral("Open Window"), QStringLiteral("seconds"));
    window.show();
    const bool done = spinUntil([&] { return !log.filter(QStringLiteral("UI\tOpen Window\t")).isEmpty(); }, 30000);
    Platform::setLogSink({});
    EXPECT_TRUE(done) << log.join("\n").toStdString();
    EXPECT_EQ(PMRScreenRefreshReporter::refreshSource(), PMRWidgetRefreshSource::shared());

    PMRScreenRefreshReporter::setRefreshSource(nullptr);
    PMRScreenRefreshReporter::setTimeout(15);
    const QVariantMap off{{QStringLiteral("enable"), QStringLiteral("NO")}};
    pmrInit(&off);
    pmrSetUserDefaults(nullptr);
}
