// The drop palette: its geometry for one and five choices, one palette at a time, the highlight moving
// between its targets, closing when the drag leaves it, on Escape and after the mouse button is let go,
// and a drop on a target handing the target's operation to its drop manager as the delayed action.
#include "../WorkspaceTestSupport.h"
#include "MenuEditorTestSupport.h"

#include "MenuEditor/VEZIDropTargetManager.h"
#include "Utilities/VEZIDragNDropManager.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDir>
#include <QMimeData>
#include <QTest>
#include <QUrl>

namespace {

// A drop manager that records the operations it runs.
class DropPaletteRecordingManager : public VEZIDragNDropManager {
public:
    explicit DropPaletteRecordingManager(VEZIProject& project) : VEZIDragNDropManager(0, project) {}
    static std::shared_ptr<DropPaletteRecordingManager> make(VEZIProject& project)
    {
        return std::shared_ptr<DropPaletteRecordingManager>(new DropPaletteRecordingManager(project));
    }
    QStringList ran;
};

class DropPaletteTest : public WorkspaceFixture {
protected:
    std::vector<VEZIDropTargetChoice> choices(const std::shared_ptr<DropPaletteRecordingManager>& receiver,
                                              const QStringList& texts)
    {
        std::vector<VEZIDropTargetChoice> made;
        for (const QString& text : texts)
            made.push_back({{[text](VEZIDragNDropManager& m) { static_cast<DropPaletteRecordingManager&>(m).ran << text; }},
                            receiver, text, text + QStringLiteral(" (sub)")});
        return made;
    }
    // A drop manager holding a dragged file, as the menu's drop target manager does when it offers the palette.
    std::shared_ptr<DropPaletteRecordingManager> receiverWithDrag()
    {
        auto receiver = DropPaletteRecordingManager::make(*document->project());
        QImage picture(32, 24, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        const QString file = path("Backdrop.png");
        EXPECT_TRUE(picture.save(file));
        QMimeData drag;
        drag.setUrls({QUrl::fromLocalFile(file)});
        receiver->setDraggedItemsArrayAndPayloadType(drag);
        return receiver;
    }
};

} // namespace

TEST_F(DropPaletteTest, OneOrFiveChoicesGiveThePalettesSizeAndTheTargetsStandFortyOnePointsApart)
{
    EXPECT_EQ(VEZIDropTargetManager::_determineWellWidth({"A", "B"}), 176.0f) << "short texts keep the least width";
    EXPECT_EQ(VEZIDropTargetManager::paletteSize(176, 1), QSize(198, 67));
    // A main text of 300 points: W = 314.
    EXPECT_EQ(VEZIDropTargetManager::paletteSize(314, 5), QSize(336, 231));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(VEZIDropTargetManager::targetRect(314, i), QRect(11, 7 + 41 * i, 314, 36)) << i;
    const float wide = VEZIDropTargetManager::_determineWellWidth({"Set", QString(60, QLatin1Char('W'))});
    EXPECT_GT(wide, 176.0f) << "a long main text widens every target";
}

TEST_F(DropPaletteTest, ThePaletteOpensUnderThePointerOnceAndItsHighlightFollowsTheDrag)
{
    VEZIDropTargetManager manager;
    auto receiver = receiverWithDrag();
    const QPoint location(400, 300);
    manager.showDropTargetWindowWithLocation(location, choices(receiver, {"Set Background", "Create Button", "Set Asset"}));
    ASSERT_TRUE(manager.windowIsShowing());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(manager.window()));
    const QRect frame = manager.dropTargetWindowFrame();
    EXPECT_EQ(frame.size(), VEZIDropTargetManager::paletteSize(176, 3));
    EXPECT_EQ(frame.topLeft(), location - QPoint(30, 30));
    std::vector<VEZIDropTargetView*> targets = manager.targets();
    ASSERT_EQ(targets.size(), 3u);
    EXPECT_TRUE(targets[0]->isDefault() && targets[0]->highlightState()) << "choice 0 is the default, highlighted";
    EXPECT_FALSE(targets[1]->isDefault() || targets[1]->highlightState());
    EXPECT_TRUE(QRect(targets[0]->mapToGlobal(QPoint(0, 0)), targets[0]->size()).contains(location))
        << "the pointer lies over the default choice";
    EXPECT_TRUE(manager.destructionTimerIsRunning());

    // What the author sees.
    const QString shots = QCoreApplication::applicationDirPath() + QStringLiteral("/../test-output");
    QDir().mkpath(shots);
    EXPECT_TRUE(manager.window()->grab().save(shots + QStringLiteral("/drop-palette.png")));

    // A second palette is not opened, even with other choices.
    manager.showDropTargetWindowWithLocation(QPoint(10, 10), choices(receiver, {"Create Standard Menu"}));
    EXPECT_EQ(manager.dropTargetWindowFrame(), frame);
    EXPECT_EQ(manager.targets().size(), 3u);

    // From target 0 to target 1 inside the palette (the leave, then the enter): the highlight moves,
    // the closing check stops, and once the events are handled the palette is still up.
    targets[0]->dragExited(targets[1]->mapToGlobal(QPoint(20, 10)));
    targets[1]->dragEntered();
    EXPECT_FALSE(targets[0]->highlightState());
    EXPECT_TRUE(targets[1]->highlightState());
    EXPECT_FALSE(manager.destructionTimerIsRunning());
    QCoreApplication::processEvents();
    EXPECT_TRUE(manager.windowIsShowing());

    // Leaving the palette closes it.
    targets[1]->dragExited(frame.bottomRight() + QPoint(40, 40));
    EXPECT_FALSE(manager.windowIsShowing());
    EXPECT_EQ(manager.dropTargetWindowFrame(), QRect());
    EXPECT_TRUE(receiver->ran.isEmpty());
}

TEST_F(DropPaletteTest, ADropOnATargetRunsItsOperationAfterTheDropAndOneBetweenTargetsRunsNothing)
{
    VEZIDropTargetManager manager;
    auto receiver = receiverWithDrag();
    manager.showDropTargetWindowWithLocation(QPoint(300, 200), choices(receiver, {"Set Background", "Create Button"}));
    ASSERT_EQ(manager.targets().size(), 2u);
    manager.targets()[1]->performDrop();
    EXPECT_FALSE(manager.windowIsShowing()) << "the palette closes first";
    EXPECT_TRUE(receiver->ran.isEmpty()) << "the operation runs after the drop returned";
    EXPECT_TRUE(menuEditorWaitFor([&] { return !receiver->ran.isEmpty(); }, 5000));
    EXPECT_EQ(receiver->ran, QStringList{"Create Button"});

    // Between two targets the drop lands on the background: the palette closes, nothing runs.
    receiver->ran.clear();
    manager.showDropTargetWindowWithLocation(QPoint(300, 200), choices(receiver, {"Set Background", "Create Button"}));
    auto* background = dynamic_cast<VEZIDropTargetWindowContentView*>(manager.targets()[0]->parentWidget());
    ASSERT_NE(background, nullptr);
    background->performDrop();
    EXPECT_FALSE(manager.windowIsShowing());
    QTest::qWait(100);
    EXPECT_TRUE(receiver->ran.isEmpty());
}

TEST_F(DropPaletteTest, EscapeOrTheMouseButtonLetGoClosesThePalette)
{
    VEZIDropTargetManager manager;
    auto receiver = receiverWithDrag();
    manager.showDropTargetWindowWithLocation(QPoint(300, 200), choices(receiver, {"Set Background"}));
    ASSERT_TRUE(manager.windowIsShowing());
    QWidget other;
    other.show();
    QTest::keyClick(&other, Qt::Key_Escape);
    EXPECT_TRUE(menuEditorWaitFor([&] { return !manager.windowIsShowing(); }, 5000)) << "Escape closes it";

    // The closing check: nothing while the button is held; once it is up the palette closes a moment later.
    Qt::MouseButtons buttons = Qt::LeftButton;
    manager.setMouseButtonsProvider([&] { return buttons; });
    manager.showDropTargetWindowWithLocation(QPoint(300, 200), choices(receiver, {"Set Background"}));
    manager.destroyTargetWindowIfNotDragging();
    EXPECT_TRUE(manager.windowIsShowing());
    EXPECT_TRUE(manager.destructionTimerIsRunning());
    buttons = Qt::NoButton;
    EXPECT_TRUE(menuEditorWaitFor([&] { return !manager.windowIsShowing(); }, 5000)) << "the repeating check closes it";
    EXPECT_FALSE(manager.destructionTimerIsRunning());

    // The leave test of the background: the frame inset by 3 and 6 points and moved up by 2.
    EXPECT_EQ(VEZIDropTargetWindowContentView::leaveBounds(QRect(100, 100, 198, 67)), QRect(103, 104, 192, 55));
}

// A drag that ends over the palette without a drop on it (cancelled from the source, or let go where
// nothing takes it) reaches the target under the pointer as a leave that no enter follows: the
// palette closes. Moving on to another target or onto the background between targets keeps it.
TEST_F(DropPaletteTest, ADragThatEndsOverThePaletteClosesIt)
{
    VEZIDropTargetManager manager;
    // The button is held throughout the drag: the closing check never closes the palette here.
    manager.setMouseButtonsProvider([] { return Qt::LeftButton; });
    auto receiver = receiverWithDrag();
    manager.showDropTargetWindowWithLocation(QPoint(300, 200), choices(receiver, {"Set Background", "Create Button"}));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(manager.window()));
    const std::vector<VEZIDropTargetView*> targets = manager.targets();
    ASSERT_EQ(targets.size(), 2u);
    QWidget* background = targets[0]->parentWidget();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path("Backdrop.png"))});
    const auto enter = [&](QWidget* view, QPoint local) {
        QCursor::setPos(view->mapToGlobal(local));
        QDragEnterEvent event(local, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(view, &event);
        EXPECT_TRUE(event.isAccepted());
    };
    const auto leave = [&](QWidget* view) {
        QDragLeaveEvent event;
        QCoreApplication::sendEvent(view, &event);
    };

    // Target 0, the gap below it, target 1: the leave of each comes with the enter of the next.
    enter(targets[0], QPoint(20, 10));
    leave(targets[0]);
    enter(background, targets[0]->geometry().bottomLeft() + QPoint(20, 2));
    QCoreApplication::processEvents();
    ASSERT_TRUE(manager.windowIsShowing());
    leave(background);
    enter(targets[1], QPoint(20, 10));
    QCoreApplication::processEvents();
    ASSERT_TRUE(manager.windowIsShowing());
    EXPECT_TRUE(targets[1]->highlightState());

    // The drag ends over target 1: its leave is the last event.
    leave(targets[1]);
    EXPECT_TRUE(menuEditorWaitFor([&] { return !manager.windowIsShowing(); }, 5000)) << "the palette closes";
    EXPECT_TRUE(receiver->ran.isEmpty()) << "nothing runs";

    // The same over the background between two targets.
    manager.showDropTargetWindowWithLocation(QPoint(300, 200), choices(receiver, {"Set Background", "Create Button"}));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(manager.window()));
    background = manager.targets()[0]->parentWidget();
    enter(background, manager.targets()[0]->geometry().bottomLeft() + QPoint(20, 2));
    leave(background);
    EXPECT_TRUE(menuEditorWaitFor([&] { return !manager.windowIsShowing(); }, 5000));
    EXPECT_TRUE(receiver->ran.isEmpty());
}
