#include "CoreUtils/PMR/PMRContext.h"
#include "CoreUtils/PMR/PMRPrivate.h"
#include "DVDUtils/MenuRenderer/QAVMenuRendererPerformanceMonitor.h"
#include "DVDUtils/Preview/QAVPreviewRendererPerformanceMonitor.h"
#include "DVDUtils/Rendering/QAVRenderingPerformanceMonitor.h"
#include "Runtime/Log.h"
#include "Runtime/NotificationCenter.h"
#include "support/RecordingInstrument.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

using qav::rendering::perf::recorder;

namespace {

// A clock the test moves by hand.
double gNow = 1000.0;
double testClock() { return gNow; }

struct ManualClock {
    ManualClock() { pmr_private::setClock(&testClock); }
    ~ManualClock() { pmr_private::setClock(nullptr); }
};

const char* const kKeys[19] = {"Total Render Operations", "Max Render Time (seconds)", "Min Render Time (seconds)",
                               "Avg Render Time (seconds)", "Total Overlay Operations", "Max Overlay Time (seconds)",
                               "Min Overlay Time (seconds)", "Avg Overlay Time (seconds)",
                               "Total Background Thumbnail Operations", "Max Background Thumbnail Time (seconds)",
                               "Min Background Thumbnail Time (seconds)", "Avg Background Thumbnail Time (seconds)",
                               "Total Button Thumbnail Operations", "Max Button Thumbnail Time (seconds)",
                               "Min Button Thumbnail Time (seconds)", "Avg Button Thumbnail Time (seconds)",
                               "Total Frames Rendered in Play Mode", "Frames per Second",
                               "Number of Temporally Unique Render Operations"};

} // namespace

TEST(RendererRecorder, LogsNineteenFiguresInOrderWithZeroForMissingSamples)
{
    recorder r;
    r.recordRenderTime(0.5);
    r.recordRenderTime(0.1);
    r.recordBackgroundThumbnailTime(2.0);
    RecordingInstrument out;
    r.logResults(&out);
    ASSERT_EQ(out.measurements.size(), 19);
    for (int i = 0; i < 19; ++i) {
        EXPECT_EQ(out.measurements[i].key, QString::fromLatin1(kKeys[i]));
        const bool isCount = i % 4 == 0 || i == 16 || i == 18;
        EXPECT_EQ(out.measurements[i].type, isCount && i != 17 ? QStringLiteral("uint32") : QStringLiteral("double")) << kKeys[i];
        EXPECT_TRUE(out.measurements[i].comment.isNull());
    }
    EXPECT_EQ(out.measurements[0].number, 2);
    EXPECT_DOUBLE_EQ(out.measurements[1].number, 0.5);
    EXPECT_DOUBLE_EQ(out.measurements[2].number, 0.1);
    EXPECT_DOUBLE_EQ(out.measurements[3].number, 0.3);
    for (int i = 4; i < 8; ++i) // never an overlay: all four are 0, not the sentinels
        EXPECT_EQ(out.measurements[i].number, 0.0) << kKeys[i];
    EXPECT_EQ(out.measurements[9].number, 2.0);
    EXPECT_EQ(out.measurements[10].number, 2.0);
    EXPECT_EQ(out.measurements[17].number, 0.0); // no play-mode time

    r.reset(); // render and overlay only
    out.measurements.clear();
    r.logResults(&out);
    EXPECT_EQ(out.measurements[0].number, 0);
    EXPECT_EQ(out.measurements[8].number, 1);
}

TEST(RendererRecorder, FramesPerSecondCountsOnlyPlayModeTime)
{
    ManualClock clock;
    recorder r;
    uint64_t frameTime = 0;
    r.markPlaybackStart();
    for (int i = 0; i < 60; ++i) { // 60 frames over 2 s
        r.frameRendered(frameTime += 900900);
        gNow += 2.0 / 60;
    }
    r.markPlaybackStop();
    gNow += 10; // idle
    r.markPlaybackStart();
    for (int i = 0; i < 30; ++i) { // 30 frames over 1 s
        r.frameRendered(frameTime += 900900);
        gNow += 1.0 / 30;
    }
    r.markPlaybackStop();
    gNow += 5;
    r.markPlaybackStop(); // a second stop adds no idle time
    r.markPlaybackStart();
    r.markPlaybackStop(); // nor does a start without frames
    const auto stats = r.playbackStats();
    EXPECT_EQ(stats.total(), 90u);
    EXPECT_NEAR(stats.framesPerSecond(), 30.0, 1e-6);
}

TEST(RendererRecorder, RepeatedFrameTimesAreOneUniqueOperation)
{
    recorder r;
    r.frameRendered(100);
    r.frameRendered(100); // a redraw while paused
    r.frameRendered(200);
    {
        const auto stats = r.playbackStats();
        EXPECT_EQ(pmrCounter_count(&stats.mRenderOpCounter), 2u);
    }
    EXPECT_EQ(r.playbackStats().total(), 0u); // not playing
    r.markPlaybackStart();
    r.frameRendered(300);
    r.frameRendered(300);
    const auto stats = r.playbackStats();
    EXPECT_EQ(pmrCounter_count(&stats.mRenderOpCounter), 3u);
    EXPECT_EQ(r.playbackStats().total(), 2u); // both count as frames rendered
}

TEST(RendererRecorder, FeedsFromManyThreads)
{
    recorder r;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                r.recordRenderTime(0.001);
                r.frameRendered(uint64_t(i));
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(r.renderStats().total(), 4000u);
}

TEST(RendererMonitors, OneEachLoggedToTheirInstrumentsAtWillTerminate)
{
    auto* menu = QAVMenuRendererPerformanceMonitor::getTheMonitor();
    auto* preview = QAVPreviewRendererPerformanceMonitor::getTheMonitor();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(QAVMenuRendererPerformanceMonitor::getTheMonitor(), menu);
    EXPECT_EQ(gMenuPerformanceMonitor, menu);
    EXPECT_EQ(gPerformanceMonitor, preview);
    EXPECT_NE(static_cast<void*>(menu), static_cast<void*>(preview));
    menu->getRecorder().recordOverlayTime(0.25);

    // Console instruments under the two names show which monitor logged.
    QStringList lines;
    Platform::setLogSink([&](const QString& text) { lines << text; });
    const QVariantMap p{{QStringLiteral("enable"), QStringLiteral("YES")},
                        {QStringLiteral("instruments"), QVariantMap{{QStringLiteral("MenuRenderer"), QStringLiteral("Console")},
                                                                    {QStringLiteral("PreviewRenderer"), QStringLiteral("Console")}}}};
    pmrInit(&p);
    Platform::NotificationCenter::defaultCenter().postNotification(kPMRApplicationWillTerminateNotification);
    const QVariantMap off{{QStringLiteral("enable"), QStringLiteral("NO")}};
    pmrInit(&off);
    Platform::setLogSink({});
    EXPECT_EQ(lines.filter(QStringLiteral("MenuRenderer\t")).size(), 19);
    EXPECT_EQ(lines.filter(QStringLiteral("PreviewRenderer\t")).size(), 19);
    EXPECT_TRUE(lines.contains(QStringLiteral("MenuRenderer\tMax Overlay Time (seconds)\t0.250000\t(null)")));
}
