#include "WorkspaceTestSupport.h"

#include "NorvSupport/NorvInterface/NorvWindowController.h"
#include "Runtime/NotificationCenter.h"
#include "QuadSplit/VEZIQuadOverlayView.h"
#include "Tabs/QAVTabAccessoryView.h"

#include <QDir>
#include <QTest>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QElapsedTimer>
#include <QScreen>
#include <QUrl>

namespace {

class TabTest : public WorkspaceFixture {
protected:
    // A 900×600 workspace window whose top-left quadrant holds LogPane and LanguageEditor tabs.
    QWidget* showTwoTabWorkspace()
    {
        makeWorkspace(fourTabWorkspace({QVariantMap{{"Class", "LogPane"}}, QVariantMap{{"Class", "LanguageEditor"}}}));
        QWidget* window = workspace->moduleWindow();
        window->resize(900, 600);
        window->move(0, 0);
        window->show();
        return window;
    }
};

// Runs the event loop until the condition holds or the time is up; whether it holds.
bool runUntil(const std::function<bool()>& condition, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

void send(QWidget* w, QEvent::Type type, const QPoint& global, Qt::MouseButtons buttons)
{
    const QPointF local = w->mapFromGlobal(QPointF(global));
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, QPointF(global), button, buttons, {});
    QCoreApplication::sendEvent(w, &event);
}

// Drags the tab at index of the bar to the global point, the way a hand does: press, leave the
// bar, move, release.
void dragTab(QTabBar* bar, int index, const QPoint& to)
{
    const QPoint from = bar->mapToGlobal(bar->tabRect(index).center());
    send(bar, QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(bar, QEvent::MouseMove, from + QPoint(0, 60), Qt::LeftButton);
    send(bar, QEvent::MouseMove, to, Qt::LeftButton);
    send(bar, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

QList<QString> classesIn(NorvModule* module)
{
    QList<QString> names;
    for (NorvModule* m : module->submodules())
        names << dynamic_cast<QAVModule*>(m)->moduleClassName();
    return names;
}

} // namespace

TEST_F(TabTest, TabsTearOffIntoAFloatingWindowAndDockBack)
{
    QWidget* window = showTwoTabWorkspace();
    QAVTabModule* source = quadrantTabs(2);
    auto* log = module("LogPane");
    ASSERT_EQ(source->submodules().first(), log);
    EXPECT_EQ(source->tabView()->tabBar()->tabText(0), "LogPane");

    // Dropped where no tab view is: a new floating window titled after the module.
    dragTab(source->tabView()->tabBar(), 0, QPoint(1400, 900));
    auto* floating = dynamic_cast<QAVFloatingModule*>(log->supermodule());
    ASSERT_NE(floating, nullptr);
    EXPECT_EQ(floating->supermodule(), workspace.get());
    EXPECT_EQ(QAVTabModule::draggedModule(), nullptr);
    QWidget* floatingWindow = floating->moduleWindow();
    EXPECT_TRUE(floatingWindow->isVisible());
    EXPECT_EQ(floatingWindow->windowTitle(), "LogPane");
    EXPECT_EQ(classesIn(source), QList<QString>{"LanguageEditor"});

    // Its only tab carries the whole window along.
    const QPoint before = floatingWindow->pos();
    dragTab(floating->tabView()->tabBar(), 0, QPoint(1300, 800));
    EXPECT_EQ(log->supermodule(), floating);
    EXPECT_NE(floatingWindow->pos(), before);

    // Dropped on another tab view's bar: docked there; the empty floating window closes and goes.
    QAVTabView* target = quadrantTabs(3)->tabView();
    dragTab(floating->tabView()->tabBar(), 0, target->mapToGlobal(QPoint(5, 5)));
    ASSERT_EQ(log->supermodule(), quadrantTabs(3));
    EXPECT_FALSE(floatingWindow->isVisible());
    EXPECT_FALSE(workspace->submodules().contains(floating));
    Platform::EndOfTurnQueue::instance().drain(); // the floating module is deleted here (ASan watches)

    QCoreApplication::processEvents();
    const QImage shot = window->grab().toImage();
    const QString png = QDir::temp().filePath("vantaro-workspace-tabs.png");
    ASSERT_TRUE(shot.save(png));
    EXPECT_GT(shot.width(), 800);

    // The arrangement survives a configuration round trip: modules per quadrant and their frames.
    const QVariantMap saved = workspace->configurationDictionary();
    QList<QRectF> frames;
    for (int q = 0; q < 4; ++q)
        frames << workspace->quadSplitModule()->quadSplitView()->frameOfQuadrant(q);
    workspace.reset();
    Platform::EndOfTurnQueue::instance().drain();
    makeWorkspace(saved);
    workspace->moduleWindow()->show();
    EXPECT_EQ(workspace->moduleWindow()->size(), QSize(900, 600));
    EXPECT_EQ(classesIn(quadrantTabs(2)), QList<QString>{"LanguageEditor"});
    EXPECT_EQ(classesIn(quadrantTabs(3)).first(), "LogPane");
    for (int q = 0; q < 4; ++q)
        EXPECT_EQ(workspace->quadSplitModule()->quadSplitView()->frameOfQuadrant(q), frames[q]) << q;
}

TEST_F(TabTest, ATabDraggedOverAQuadrantHighlightsItAndDropsIntoIt)
{
    QWidget* window = showTwoTabWorkspace();
    VEZIQuadSplitView* split = workspace->quadSplitModule()->quadSplitView();
    VEZIQuadOverlayView* overlay = split->overlayView();
    ASSERT_NE(overlay, nullptr);
    auto centreOf = [&](int q) { return split->mapToGlobal(split->toWidgetRect(split->frameOfQuadrant(q)).center()); };
    auto* log = module("LogPane");
    QTabBar* bar = quadrantTabs(2)->tabView()->tabBar();
    const qsizetype modulesBefore = workspace->submodules().size(); // with the hidden floating windows

    // Off the bar the quadrant under the mouse lights up; over another tab bar the bar takes the
    // tab instead, and on the dividers nothing does.
    const QPoint from = bar->mapToGlobal(bar->tabRect(0).center());
    send(bar, QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(bar, QEvent::MouseMove, from + QPoint(0, 60), Qt::LeftButton);
    EXPECT_EQ(overlay->highlightQuadrant(), 2);
    send(bar, QEvent::MouseMove, centreOf(1), Qt::LeftButton);
    EXPECT_EQ(overlay->highlightQuadrant(), 1);
    {
        // The highlight frames the quadrant in the selection colour, on top of its content.
        const QImage shot = window->grab().toImage();
        ASSERT_TRUE(shot.save(QDir::temp().filePath("vantaro-quadrant-drop.png")));
        const QRect frame = split->toWidgetRect(split->frameOfQuadrant(1));
        const QPoint edge = split->mapTo(window, QPoint(frame.center().x(), frame.top() + 1));
        const QPoint inside = split->mapTo(window, frame.center());
        const QColor highlight = overlay->palette().color(QPalette::Highlight);
        EXPECT_EQ(shot.pixelColor(edge * shot.devicePixelRatio()).rgb(), highlight.rgb());
        EXPECT_NE(shot.pixelColor(inside * shot.devicePixelRatio()).rgb(), highlight.rgb());
    }
    send(bar, QEvent::MouseMove, quadrantTabs(3)->tabView()->mapToGlobal(QPoint(5, 5)), Qt::LeftButton);
    EXPECT_EQ(overlay->highlightQuadrant(), -1);
    QPointF divider, divider2;
    split->getDividerPositions(&divider, &divider2);
    send(bar, QEvent::MouseMove, split->mapToGlobal(split->toWidgetPoint(divider).toPoint()), Qt::LeftButton);
    EXPECT_EQ(overlay->highlightQuadrant(), -1);
    send(bar, QEvent::MouseMove, centreOf(1), Qt::LeftButton);
    send(bar, QEvent::MouseButtonRelease, centreOf(1), Qt::NoButton);
    ASSERT_EQ(log->supermodule(), quadrantTabs(1));
    EXPECT_EQ(quadrantTabs(1)->visibleSubmodule(), log);
    EXPECT_EQ(overlay->highlightQuadrant(), -1) << "the highlight goes with the drag";
    EXPECT_EQ(QAVTabModule::draggedModule(), nullptr);
    EXPECT_EQ(workspace->submodules().size(), modulesBefore) << "no floating window is left";
    Platform::EndOfTurnQueue::instance().drain();

    // A floating window's only tab dropped on a quadrant docks there and the window goes.
    dragTab(quadrantTabs(1)->tabView()->tabBar(), 0, QPoint(1400, 900));
    auto* floating = dynamic_cast<QAVFloatingModule*>(log->supermodule());
    ASSERT_NE(floating, nullptr);
    QWidget* floatingWindow = floating->moduleWindow();
    dragTab(floating->tabView()->tabBar(), 0, centreOf(0));
    ASSERT_EQ(log->supermodule(), quadrantTabs(0));
    EXPECT_FALSE(floatingWindow->isVisible());
    EXPECT_FALSE(workspace->submodules().contains(floating));
    Platform::EndOfTurnQueue::instance().drain();
}

TEST_F(TabTest, ReorderingAndSelectionFollowTheBar)
{
    Platform::ObserverGroup observers(this);
    auto tabs = std::make_unique<QAVTabModule>();
    QList<NorvModule*> panes;
    for (const QString name : {"A", "B", "C"}) {
        panes << new TestPane(name);
        tabs->addSubmodule(panes.last());
    }
    // Before the view loads the wish is kept; the view then selects it.
    tabs->makeSubmoduleVisible(panes[1]);
    EXPECT_EQ(tabs->visibleSubmodule(), panes[1]);
    tabs->view();
    QAVTabView* view = tabs->tabView();
    EXPECT_EQ(view->selectedModule(), panes[1]);

    QStringList seen;
    observers.add(QString(), tabs.get(), [&](const Platform::Notification& note) {
        auto* m = reinterpret_cast<TestPane*>(note.userInfo.value(QAVTabModuleSubmoduleKey).value<quintptr>());
        seen << note.name.mid(12) + ":" + m->moduleClassName();
    });
    view->tabBar()->setCurrentIndex(2);
    EXPECT_EQ(seen, (QStringList{"WillDeactivate:B", "DidActivate:C"}));
    observers.clear();

    view->tabBar()->moveTab(0, 2); // a drag along the bar
    EXPECT_EQ(tabs->submodules(), (QList<NorvModule*>{panes[1], panes[2], panes[0]}));
    EXPECT_EQ(view->moduleAt(2), panes[0]);

    // "ActiveTab" holds the index; one out of range is ignored.
    EXPECT_EQ(tabs->contentConfigurationDictionary().value("ActiveTab").toInt(), 1);
    tabs->takeContentConfigurationFromDictionary({{"ActiveTab", 2}});
    EXPECT_EQ(tabs->visibleSubmodule(), panes[0]);
    tabs->takeContentConfigurationFromDictionary({{"ActiveTab", 3}});
    EXPECT_EQ(tabs->visibleSubmodule(), panes[0]);

    // A module deleted on its own takes its tab along.
    delete panes[1];
    EXPECT_EQ(view->count(), 2);
    EXPECT_EQ(tabs->submodules().size(), 2);
}

// A pane of two text fields whose first key view is the second (not where the focus chain starts).
class FieldPane : public TestPane {
public:
    explicit FieldPane(const QString& name) : TestPane(name)
    {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(new QLineEdit(name + " top"));
        layout->addWidget(m_field = new QLineEdit(name));
        setView(page);
    }
    QWidget* firstKeyView() override { return m_field; }
    QLineEdit* field() const { return m_field; }

private:
    QLineEdit* m_field;
};

TEST_F(TabTest, TheSelectedTabTakesTheKeyboardFromThePageThatWentButNotFromAnotherPane)
{
    auto tabs = std::make_unique<QAVTabModule>();
    auto* a = new FieldPane("A");
    auto* b = new FieldPane("B");
    tabs->addSubmodule(a);
    tabs->addSubmodule(b);
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    layout->addWidget(tabs->view());
    auto* other = new QLineEdit("other pane");
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QAVTabView* view = tabs->tabView();

    a->field()->setFocus();
    ASSERT_TRUE(a->field()->hasFocus());
    view->tabBar()->setCurrentIndex(1);
    EXPECT_TRUE(b->field()->hasFocus()) << "the keyboard leaves with the page";

    other->setFocus();
    view->tabBar()->setCurrentIndex(0);
    EXPECT_TRUE(other->hasFocus()) << "another pane keeps the keyboard";
    EXPECT_EQ(tabs->visibleSubmodule(), a);
    layout->removeWidget(tabs->view());
    tabs->view()->setParent(nullptr);
}

TEST_F(TabTest, Resting0Point3SecondsOverATabWithAFileSwitchesToIt)
{
    auto tabs = std::make_unique<QAVTabModule>();
    auto other = std::make_unique<QAVTabModule>();
    for (QAVTabModule* t : {tabs.get(), other.get()})
        for (const QString name : {"A", "B", "C"})
            t->addSubmodule(new TestPane(name));
    tabs->view()->resize(400, 300);
    other->view()->resize(400, 300);
    QTabBar* bar = tabs->tabView()->tabBar();
    QTabBar* otherBar = other->tabView()->tabBar();

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/clip.m2v")});
    const auto enter = [&](QTabBar* b, int index) {
        QDragEnterEvent e(b->tabRect(index).center(), Qt::CopyAction, &files, Qt::LeftButton, {});
        QCoreApplication::sendEvent(b, &e);
    };
    const auto move = [&](QTabBar* b, const QPoint& at) {
        QDragMoveEvent e(at, Qt::CopyAction, &files, Qt::LeftButton, {});
        QCoreApplication::sendEvent(b, &e);
        return e.dropAction();
    };

    // Leaving the tab before the time is up switches nothing.
    enter(bar, 1);
    EXPECT_EQ(move(bar, QPoint(-5, -5)), Qt::IgnoreAction); // never takes the drop
    EXPECT_FALSE(runUntil([&] { return bar->currentIndex() != 0; }, 2 * QAVTabView::kDragSelectDelayMs));

    // Resting long enough does; then the view switches at once for the rest of the drag.
    move(bar, bar->tabRect(2).center());
    EXPECT_EQ(bar->currentIndex(), 0);
    EXPECT_TRUE(runUntil([&] { return bar->currentIndex() == 2; }, 10 * QAVTabView::kDragSelectDelayMs));
    move(bar, bar->tabRect(1).center());
    EXPECT_EQ(bar->currentIndex(), 1);

    // Another view must wait its turn for the same drag.
    enter(otherBar, 1);
    EXPECT_EQ(otherBar->currentIndex(), 0);
    EXPECT_TRUE(runUntil([&] { return otherBar->currentIndex() == 1; }, 10 * QAVTabView::kDragSelectDelayMs));

    // Drags of other kinds (a tab's own drag) are left alone.
    QMimeData plain;
    plain.setData("application/x-unknown", "x");
    QDragEnterEvent e(bar->tabRect(0).center(), Qt::MoveAction, &plain, Qt::LeftButton, {});
    QCoreApplication::sendEvent(bar, &e);
    EXPECT_FALSE(e.isAccepted());
}

TEST(TabAccessoryViewTest, NeverNarrowerThanItsFixedGroups)
{
    QAVTabAccessoryView accessory;
    accessory.resize(200, 20);
    auto* left = new QWidget(&accessory);
    left->setGeometry(0, 0, 60, 20);
    auto* right = new QWidget(&accessory);
    right->setGeometry(160, 0, 40, 20);
    QAVTabAccessoryView::setFlexibleLeftMargin(right, true);
    auto* stretch = new QWidget(&accessory);
    stretch->setGeometry(60, 0, 100, 20);
    QAVTabAccessoryView::setFlexibleWidth(stretch, true);

    EXPECT_EQ(accessory.minWidth(), 110);
    accessory.setFrameSize(QSize(50, 20));
    EXPECT_EQ(accessory.width(), 110);
    accessory.setFrameSize(QSize(300, 20));
    EXPECT_EQ(accessory.width(), 300);

    // A new fixed subview or separator width counts again.
    accessory.resize(200, 20);
    (new QWidget(&accessory))->setGeometry(60, 0, 20, 20);
    EXPECT_EQ(accessory.minWidth(), 130);
    accessory.setMinSeparatorWidth(0);
    EXPECT_EQ(accessory.minWidth(), 120);
}

// A window put on its screen: it keeps its size where that fits and shrinks where not (no smaller than
// its least size, then its top-left corner on the screen), and moves in no further than it must.
TEST(FitWindowOnScreenTest, KeepsTheWindowWhollyOnTheScreensAvailableArea)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect a = screen->availableGeometry();
    const struct {
        const char* what;
        QRect before;
        QSize least;
        QRect after;
    } cases[] = {
        {"on the screen already", {a.left() + 10, a.top() + 20, 400, 300}, {}, {a.left() + 10, a.top() + 20, 400, 300}},
        {"past the bottom right", {a.right() - 100, a.bottom() - 50, 400, 300}, {}, {a.right() - 399, a.bottom() - 299, 400, 300}},
        {"past the top left", {a.left() - 50, a.top() - 80, 400, 300}, {}, {a.left(), a.top(), 400, 300}},
        {"wider than the screen", {a.left() + 500, a.top() + 100, a.width() + 200, 300}, {}, {a.left(), a.top() + 100, a.width(), 300}},
        {"taller than the screen", {a.left() + 30, a.top() + 40, 300, a.height() + 10}, {}, {a.left() + 30, a.top(), 300, a.height()}},
        {"least size wider than the screen", {a.left() + 500, a.top(), a.width() + 200, 300}, {a.width() + 100, 0},
         {a.left(), a.top(), a.width() + 100, 300}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        if (c.least.isValid())
            window.setMinimumSize(c.least);
        window.setGeometry(c.before);
        QAVFitWindowOnScreen(&window);
        EXPECT_EQ(window.frameGeometry(), c.after);
    }
}
