// The mouse tracking loop: the order of its actions, the events it keeps, and autoscrolling while
// the pointer is held outside the visible area, with the periodic steps sent by the test.
#include "GraphView/QAVTrackingLoop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include <string>
#include <vector>

namespace {

// A view whose coordinates are the widget's, with (0, 0, 100, 100) visible.
class TrackedWidget : public QWidget, public QAVTrackingView {
public:
    QWidget* trackingWidget() override { return this; }
    QPointF convertPointFromWidget(QPointF p) const override { return p + offset; }
    QRectF visibleRect() const override { return QRectF(0, 0, 100, 100).translated(offset); }
    bool autoscroll(QPointF point) override
    {
        scrolledTowards.push_back(point);
        return true;
    }
    QPointF offset{0, 0};
    std::vector<QPointF> scrolledTowards;
};

// The periodic events are the test's to send.
class ManualTimerLoop : public QAVTrackingLoop {
public:
    using QAVTrackingLoop::QAVTrackingLoop;
    std::vector<std::pair<int, int>> starts;
    int stops = 0;
    bool running = false;

protected:
    void startPeriodicEvents(int delayMs, int periodMs) override
    {
        starts.emplace_back(delayMs, periodMs);
        running = true;
    }
    void stopPeriodicEvents() override
    {
        ++stops;
        running = false;
    }
};

class RecordingTarget : public QAVTrackingTarget {
public:
    bool startTracking(QAVTrackingLoop& loop) override
    {
        log.push_back("start " + point(loop.currentPoint()));
        return startAnswer;
    }
    bool continueTracking(QAVTrackingLoop& loop) override
    {
        log.push_back("continue " + point(loop.currentPoint()));
        return continueAnswers.empty() ? true : next(continueAnswers);
    }
    bool stopTracking(QAVTrackingLoop& loop) override
    {
        log.push_back("stop " + point(loop.currentPoint()));
        return stopAnswer;
    }
    static std::string point(QPointF p) { return std::to_string(int(p.x())) + "," + std::to_string(int(p.y())); }
    static bool next(std::vector<bool>& answers)
    {
        const bool a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    std::vector<std::string> log;
    bool startAnswer = true, stopAnswer = true;
    std::vector<bool> continueAnswers;
};

QMouseEvent mouse(QEvent::Type type, QPointF at, Qt::MouseButtons held)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    return QMouseEvent(type, at, at, button, held, Qt::NoModifier);
}

void send(QWidget& widget, QEvent::Type type, QPointF at)
{
    QMouseEvent event = mouse(type, at, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton);
    QCoreApplication::sendEvent(&widget, &event);
}

class QAVTrackingLoopTest : public ::testing::Test {
protected:
    TrackedWidget view;
    ManualTimerLoop loop{&view, nullptr};
    RecordingTarget target;
};

} // namespace

// A click: start and one continue with the press as current, then the release, whose point the
// stop action sees and whose answer is the result.
TEST_F(QAVTrackingLoopTest, ClickWithoutMovement)
{
    loop.setTarget(&target);
    target.stopAnswer = false;
    bool finished = false, result = true;
    loop.setFinishedHandler([&](bool r) {
        finished = true;
        result = r;
    });
    const QMouseEvent press = mouse(QEvent::MouseButtonPress, {10, 20}, Qt::LeftButton);
    ASSERT_TRUE(loop.trackWithEvent(press));
    EXPECT_TRUE(loop.isTracking());
    EXPECT_EQ(loop.initialPoint(), QPointF(10, 20));
    EXPECT_EQ(loop.previousEvent(), nullptr);
    send(view, QEvent::MouseButtonRelease, {11, 20});
    EXPECT_EQ(target.log, (std::vector<std::string>{"start 10,20", "continue 10,20", "stop 11,20"}));
    EXPECT_TRUE(finished);
    EXPECT_FALSE(result);
    EXPECT_FALSE(loop.lastResult());
    EXPECT_FALSE(loop.isTracking());
    EXPECT_EQ(loop.currentEvent(), nullptr);
    // Once ended, the widget's events are its own again.
    send(view, QEvent::MouseButtonRelease, {11, 20});
    EXPECT_EQ(target.log.size(), 3u);
}

TEST_F(QAVTrackingLoopTest, RefusalsEndTheTracking)
{
    const QMouseEvent press = mouse(QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
    EXPECT_FALSE(loop.trackWithEvent(press)); // no target
    loop.setTarget(&target);
    target.startAnswer = false;
    EXPECT_FALSE(loop.trackWithEvent(press));
    EXPECT_EQ(target.log, (std::vector<std::string>{"start 10,10"}));
    send(view, QEvent::MouseButtonRelease, {10, 10});
    EXPECT_EQ(target.log.size(), 1u);
    // A continue action that says no ends the tracking at once, through the stop action.
    target.log.clear();
    target.startAnswer = true;
    target.continueAnswers = {true, false};
    ASSERT_TRUE(loop.trackWithEvent(press));
    send(view, QEvent::MouseMove, {30, 30});
    EXPECT_FALSE(loop.isTracking());
    EXPECT_EQ(target.log, (std::vector<std::string>{"start 10,10", "continue 10,10", "continue 30,30", "stop 30,30"}));
    QAVTrackingLoop viewless(nullptr, nullptr);
    viewless.setTarget(&target);
    EXPECT_FALSE(viewless.trackWithEvent(press));
}

// Held outside, the view scrolls every period towards the last real point, which stays current;
// back inside, the steps stop. Points are in the view's coordinates.
TEST_F(QAVTrackingLoopTest, AutoscrollWhileHeldOutside)
{
    view.offset = {1000, 0};
    loop.setTarget(&target);
    loop.setAutoscrollsView(true);
    ASSERT_TRUE(loop.trackWithEvent(mouse(QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton)));
    send(view, QEvent::MouseMove, {50, 60});
    EXPECT_TRUE(loop.starts.empty());
    send(view, QEvent::MouseMove, {150, 60});
    ASSERT_EQ(loop.starts.size(), 1u);
    EXPECT_EQ(loop.starts[0], std::make_pair(100, 100));
    EXPECT_TRUE(loop.isAutoscrolling());
    EXPECT_EQ(loop.previousPoint(), QPointF(1050, 60));
    target.log.clear();
    for (int i = 0; i < 3; ++i)
        loop.periodicEvent();
    EXPECT_EQ(view.scrolledTowards, std::vector<QPointF>(3, QPointF(1150, 60)));
    EXPECT_EQ(target.log, std::vector<std::string>(3, "continue 1150,60"));
    EXPECT_EQ(loop.currentPoint(), QPointF(1150, 60));
    // Moving outside again restarts the steps from the new point.
    send(view, QEvent::MouseMove, {-20, 60});
    EXPECT_EQ(loop.starts.size(), 2u);
    loop.periodicEvent();
    EXPECT_EQ(view.scrolledTowards.back(), QPointF(980, 60));
    // Back inside: stopped; a late step scrolls nothing.
    send(view, QEvent::MouseMove, {40, 40});
    EXPECT_FALSE(loop.running);
    EXPECT_FALSE(loop.isAutoscrolling());
    loop.periodicEvent();
    EXPECT_EQ(view.scrolledTowards.size(), 4u);
    send(view, QEvent::MouseButtonRelease, {40, 40});
    EXPECT_FALSE(loop.running);
    EXPECT_EQ(target.log.back(), "stop 1040,40");

    // Without autoscrolling no periodic events start.
    ManualTimerLoop still(&view, nullptr);
    still.setTarget(&target);
    ASSERT_TRUE(still.trackWithEvent(mouse(QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton)));
    send(view, QEvent::MouseMove, {400, 400});
    still.periodicEvent();
    EXPECT_TRUE(still.starts.empty());
    EXPECT_EQ(view.scrolledTowards.size(), 4u);
    send(view, QEvent::MouseButtonRelease, {400, 400});
}

// A tracking started by a drag starts where the drag began.
TEST_F(QAVTrackingLoopTest, InitialPointOfADragIsWhereItBegan)
{
    loop.setTarget(&target);
    const QMouseEvent drag = mouse(QEvent::MouseMove, {40, 45}, Qt::LeftButton);
    ASSERT_TRUE(loop.trackWithEvent(drag, QPointF(30, 35)));
    EXPECT_EQ(loop.initialPoint(), QPointF(30, 35));
    EXPECT_EQ(loop.currentPoint(), QPointF(40, 45));
    send(view, QEvent::MouseButtonRelease, {40, 45});
}
