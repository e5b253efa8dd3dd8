#include "QuadSplit/VEZIQuadSplitView.h"

#include "Runtime/NotificationCenter.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Mouse events as the window system delivers them to the view.
void sendMouse(QWidget* w, QEvent::Type type, const QPoint& at, Qt::KeyboardModifiers mods = {})
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, buttons, mods);
    QCoreApplication::sendEvent(w, &event);
}
void press(QWidget* w, const QPoint& at, Qt::KeyboardModifiers mods = {})
{
    sendMouse(w, QEvent::MouseButtonPress, at, mods);
}
void move(QWidget* w, const QPoint& at, Qt::KeyboardModifiers mods = {})
{
    sendMouse(w, QEvent::MouseMove, at, mods);
}
void release(QWidget* w, const QPoint& at, Qt::KeyboardModifiers mods = {})
{
    sendMouse(w, QEvent::MouseButtonRelease, at, mods);
}

// A 500 x 400 view with a cross at (250, 200): quadrants built by adding 2, 3, 0, 1.
std::unique_ptr<VEZIQuadSplitView> fourQuadrants()
{
    auto view = std::make_unique<VEZIQuadSplitView>();
    view->resize(500, 400);
    for (int q : {2, 3, 0, 1})
        view->replaceViewInQuadrant(q, new QWidget);
    view->setDividerPositions(QPointF(250, 200), QPointF(250, 200));
    return view;
}

} // namespace

TEST(QuadSplitViewTest, AddedViewsSplitTheirNeighbour)
{
    VEZIQuadSplitView view;
    view.resize(500, 400);
    auto* top = new QWidget;
    EXPECT_EQ(view.replaceViewInQuadrant(2, top), nullptr);
    EXPECT_EQ(view.frameOfQuadrant(2), QRectF(0, 0, 500, 400)) << "the first view takes the whole bounds";
    view.replaceViewInQuadrant(3, new QWidget);
    EXPECT_EQ(view.frameOfQuadrant(2), QRectF(0, 0, 250, 400));
    EXPECT_EQ(view.frameOfQuadrant(3), QRectF(251, 0, 249, 400));
    QPointF p, p2;
    view.getDividerPositions(&p, &p2);
    EXPECT_EQ(p2.x(), 250) << "x2 is quadrant 2's right edge";
    EXPECT_EQ(view.stateOfQuadrant(2), 2);
    EXPECT_EQ(view.stateOfQuadrant(0), 0);
    EXPECT_EQ(view.quadrantOfSubview(top), 2);
    EXPECT_EQ(view.quadrantUnderPoint(QPointF(300, 10)), 3);
    QWidget stray;
    EXPECT_EQ(view.replaceViewInQuadrant(4, &stray), nullptr) << "no such quadrant";
    EXPECT_EQ(stray.parent(), nullptr) << "a refused view stays the caller's";

    // Removing a view hands it back and collapses its quadrant's divider out of the view.
    std::unique_ptr<QWidget> removed(view.replaceViewInQuadrant(3, nullptr));
    EXPECT_EQ(removed.get() != nullptr, true);
    EXPECT_EQ(removed->parent(), nullptr);
    EXPECT_EQ(view.stateOfQuadrant(3), 0);
}

TEST(QuadSplitViewTest, DraggingTheCrossingMovesBothDividersAndNotifies)
{
    auto view = fourQuadrants();
    view->show();
    int will = 0, did = 0;
    auto& center = Platform::NotificationCenter::defaultCenter();
    auto willObservation = center.addObserver(&will, VEZIQuadSplitViewWillResizeSubviewsNotification, view.get(),
                                              [&](const Platform::Notification&) { ++will; });
    auto didObservation = center.addObserver(&did, VEZIQuadSplitViewDidResizeSubviewsNotification, view.get(),
                                             [&](const Platform::Notification&) { ++did; });

    const QPoint crossing = view->toWidgetPoint(QPointF(250, 200)).toPoint();
    press(view.get(), crossing);
    move(view.get(), crossing + QPoint(40, -30));
    release(view.get(), crossing + QPoint(40, -30));
    QPointF p, p2;
    view->getDividerPositions(&p, &p2);
    EXPECT_EQ(p, QPointF(290, 230));
    EXPECT_EQ(p2, p);
    EXPECT_EQ(view->frameOfQuadrant(0), QRectF(0, 0, 290, 230));
    EXPECT_GE(will, 1);
    EXPECT_EQ(will, did);
    willObservation.reset();
    didObservation.reset();
}

TEST(QuadSplitViewTest, AltDraggedHalfSnapsBackIntoLine)
{
    auto view = fourQuadrants();
    view->show();
    // Grab the vertical divider below the crossing with Alt: only its bottom half (x) moves.
    const QPoint start = view->toWidgetPoint(QPointF(250, 100)).toPoint();
    press(view.get(), start, Qt::AltModifier);
    move(view.get(), start + QPoint(60, 0), Qt::AltModifier);
    QPointF p, p2;
    view->getDividerPositions(&p, &p2);
    EXPECT_EQ(p.x(), 310);
    EXPECT_EQ(p2.x(), 250) << "the top half stays";
    move(view.get(), start + QPoint(7, 0), Qt::AltModifier);
    view->getDividerPositions(&p, &p2);
    EXPECT_EQ(p.x(), 250) << "within 8 points of its partner it snaps back";
    release(view.get(), start + QPoint(7, 0), Qt::AltModifier);
}

TEST(QuadSplitViewTest, MaximisingTwiceRestoresTheLayout)
{
    auto view = fourQuadrants();
    view->maximizeQuadrant(3);
    EXPECT_TRUE(view->isQuadrantMaximized(3));
    EXPECT_EQ(view->stateOfQuadrant(0), 1) << "collapsed, not removed";
    EXPECT_EQ(view->stateOfQuadrant(2), 1);
    view->maximizeQuadrant(3);
    QPointF p, p2;
    view->getDividerPositions(&p, &p2);
    EXPECT_EQ(p, QPointF(250, 200));
    EXPECT_EQ(p2, QPointF(250, 200));
    EXPECT_FALSE(view->isQuadrantMaximized(3));
}

TEST(QuadSplitViewTest, ResizingHalvesThePositions)
{
    auto view = fourQuadrants();
    view->show();
    view->resize(1000, 400);
    view->setDividerPositions(QPointF(400, 200), QPointF(400, 200));
    view->resize(500, 400);
    QPointF p;
    view->getDividerPositions(&p, nullptr);
    EXPECT_EQ(p.x(), 200);
}
