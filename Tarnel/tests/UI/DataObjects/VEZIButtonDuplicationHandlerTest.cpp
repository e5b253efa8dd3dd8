// The duplicating drag of a menu button, watched in a real window: a release without a drag, drags
// just inside and just beyond the threshold on either axis, the side the copy goes to, and a
// handler without an event or view.
#include "DataObjects/adapter/VEZIButtonDuplicationHandler.h"
#include "UITestSupport.h"

#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Counts the mouse events that reach it.
class CountingView : public QWidget {
public:
    int releases = 0;
    int moves = 0;

protected:
    void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
    void mouseMoveEvent(QMouseEvent*) override { ++moves; }
};

const QPointF kStart(100, 100);

QMouseEvent pressAtButton()
{
    return QMouseEvent(QEvent::MouseButtonPress, kStart, kStart, Qt::LeftButton, Qt::LeftButton, Qt::AltModifier);
}

void postDrag(QWidget& view, QPointF to)
{
    QCoreApplication::postEvent(&view, new QMouseEvent(QEvent::MouseMove, to, view.mapToGlobal(to), Qt::NoButton,
                                                       Qt::LeftButton, Qt::AltModifier));
}

void postRelease(QWidget& view, QPointF at)
{
    QCoreApplication::postEvent(&view, new QMouseEvent(QEvent::MouseButtonRelease, at, view.mapToGlobal(at),
                                                       Qt::LeftButton, Qt::NoButton, Qt::AltModifier));
}

struct Window {
    Window()
    {
        view.resize(300, 300);
        view.show();
        spinUntil([&] { return view.isVisible(); });
    }
    CountingView view;
};

TEST(VEZIButtonDuplicationHandler, ReleaseWithoutDragDoesNotDuplicate)
{
    Window w;
    const QMouseEvent start = pressAtButton();
    VEZIButtonDuplicationHandler handler(&start, &w.view);
    postRelease(w.view, kStart);
    EXPECT_FALSE(handler.duplicationIsNeeded());
    // The release is left for the view: it comes once the caller has done with the press, not
    // while the caller is still asking.
    EXPECT_EQ(w.view.releases, 0);
    turnEventLoop();
    EXPECT_EQ(w.view.releases, 1);
    EXPECT_EQ(handler.duplicationOffset(), QPointF(10, 10));
}

TEST(VEZIButtonDuplicationHandler, DragsBeyondFourUnitsDuplicate)
{
    struct Case {
        QPointF move;
        bool duplicates;
        QPointF offset;
    };
    for (const Case c : {Case{{4.0, 4.0}, false, {10, 10}}, Case{{-4.0, -4.0}, false, {-10, -10}},
                         Case{{-4.5, 4.5}, true, {-10, 10}}, Case{{4.5, -1.0}, true, {10, -10}},
                         Case{{0.0, 4.5}, true, {10, 10}}}) {
        Window w;
        const QMouseEvent start = pressAtButton();
        VEZIButtonDuplicationHandler handler(&start, &w.view);
        // Halfway first, then the full move, then the button goes up.
        postDrag(w.view, kStart + c.move / 2);
        postDrag(w.view, kStart + c.move);
        postRelease(w.view, kStart + c.move);
        EXPECT_EQ(handler.duplicationIsNeeded(), c.duplicates) << c.move.x() << "," << c.move.y();
        EXPECT_EQ(handler.duplicationOffset(), c.offset) << c.move.x() << "," << c.move.y();
        // The drags it looked at are its own; the release goes on to the view.
        turnEventLoop();
        EXPECT_EQ(w.view.moves, 0);
        EXPECT_EQ(w.view.releases, 1);
    }
}

TEST(VEZIButtonDuplicationHandler, WithoutEventOrViewNeverDuplicates)
{
    VEZIButtonDuplicationHandler empty;
    EXPECT_FALSE(empty.duplicationIsNeeded());
    EXPECT_EQ(empty.duplicationOffset(), QPointF(10, 10));
    const QMouseEvent start = pressAtButton();
    VEZIButtonDuplicationHandler noView(&start, nullptr);
    EXPECT_FALSE(noView.duplicationIsNeeded());
    EXPECT_EQ(noView.duplicationOffset(), QPointF(10, 10));
}

} // namespace
