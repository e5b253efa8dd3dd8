// Submenus three deep in the program's windows, opened near the screen's right edge where the first
// submenu has no room on the right: each one opens beside its parent on the side away from the menus
// before it, never on top of one of them.
#include "ProgramWindowFixture.h"

#include "Application/VEZIAppDelegate.h"
#include "DVDUI/DVDChoiceListMenu.h"
#include "DVDUI/DVDPopupButton.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "InfoPanes/VEZIInfoPaneControllerModule.h"
#include "VEZIProjectDocument.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace {

class ProgramSubmenus : public ProgramWindowFixture {
protected:
    bool needsFfmpeg() const override { return false; }
};

} // namespace

TEST_F(ProgramSubmenus, ASubmenuOfASubmenuNeverOpensOverTheMenusBeforeIt)
{
    const QRect room = window->screen()->availableGeometry();
    // A pop-up of the project window with four levels, each of long names, like a jump target's
    // title sets, tracks and chapters.
    QMenu top(window);
    std::vector<QMenu*> levels{&top};
    for (int level = 1; level < 4; ++level) {
        QMenu* sub = levels.back()->addMenu(QStringLiteral("Level %1 with a long enough name to be wide").arg(level));
        levels.back()->addAction(QStringLiteral("Another item of level %1").arg(level - 1));
        levels.push_back(sub);
    }
    levels.back()->addAction(QStringLiteral("The last level's own item with a long name"));
    for (const int x : {room.right() - 150, room.left() + 40}) {
        SCOPED_TRACE(x);
        top.popup(QPoint(x, room.top() + 200));
        ASSERT_TRUE(programWaitFor([&] { return top.isVisible(); }));
        for (size_t level = 0; level + 1 < levels.size(); ++level) {
            QMenu* menu = levels[level];
            menu->setActiveAction(levels[level + 1]->menuAction());
            QTest::keyClick(menu, Qt::Key_Right);
            ASSERT_TRUE(programWaitFor([&] { return levels[level + 1]->isVisible(); })) << "level " << level + 1 << " opens";
            programRunUntilIdle();
        }
        QString places;
        for (QMenu* menu : levels)
            places += QStringLiteral("%1..%2 ").arg(menu->geometry().left()).arg(menu->geometry().right());
        for (size_t level = 1; level < levels.size(); ++level)
            for (size_t before = 0; before < level; ++before)
                // Side by side, a menu's edge may touch the one before it.
                EXPECT_LE(levels[level]->geometry().intersected(levels[before]->geometry()).width(), 2)
                    << "level " << level << " over level " << before << ": " << places.toStdString();
        for (QMenu* menu : levels)
            EXPECT_TRUE(room.contains(menu->geometry())) << places.toStdString();
        top.close();
        for (QMenu* menu : levels)
            menu->hide();
        programRunUntilIdle();
    }
}

// The disc's First Play picker in the inspector, its menus opened a level after the other (Tracks and
// Stories, the track, its chapters) with the inspector standing at places from the screen's right
// edge leftwards: however much room each side leaves, no submenu covers a menu before its parent,
// and it covers its own parent only by what the screen lacks beside it.
TEST_F(ProgramSubmenus, TheFirstPlayPickersSubmenusOpenBesideTheirParentsWhereverTheInspectorStands)
{
    VEZIProject& project = *document->project();
    const DVDOID disc = DVDDiskInterface(project).getDiskID();
    ASSERT_NO_FATAL_FAILURE(clickInOutline(disc, false));
    VEZIInspectorControllerModule& inspector = VEZIInspectorControllerModule::sharedInstance();
    // Window > Inspector.
    for (QAction* top : window->menuBar()->actions())
        for (QAction* item : top->menu() ? top->menu()->actions() : QList<QAction*>())
            if (item->property("action").toString() == QStringLiteral("toggleInspectorPanel:") && !inspector.isVisible())
                item->trigger();
    ASSERT_TRUE(programWaitFor([&] { return inspector.isVisible(); }));
    QWidget* panel = inspector.window();
    DVDPopupButton* picker = nullptr;
    ASSERT_TRUE(programWaitFor([&] {
        picker = panel->findChild<DVDPopupButton*>(QStringLiteral("FirstPlay"));
        return picker && picker->isVisible() && picker->parentID() == disc;
    })) << "the inspector shows the disc's First Play";
    const QRect room = panel->screen()->availableGeometry();
    const QString tracksTitle = QStringLiteral("Tracks and Stories");

    for (int step = 0; step < 9; ++step) {
        const int right = room.right() - step * 50;
        panel->move(right - panel->frameGeometry().width() + 1, room.top() + 120);
        ASSERT_TRUE(programWaitFor([&] { return std::abs(panel->frameGeometry().right() - right) <= 2; }))
            << "the inspector stands at " << right;
        SCOPED_TRACE(testing::Message() << "inspector's right edge at " << right);
        std::vector<QRect> places;
        bool opened = false, read = false;
        // The picker's menu runs its own loop: the levels are opened and read from inside it, once it
        // shows (looked for from that loop: a wait nested in an event the click handles would hold it up).
        QTimer reader;
        QObject::connect(&reader, &QTimer::timeout, window, [&] {
            QMenu* top = picker->menu();
            if (!top || !top->isVisible())
                return;
            reader.stop();
            read = true;
            std::vector<QMenu*> levels{top};
            QString title = tracksTitle;
            for (int level = 1; level < 3; ++level) {
                QMenu* from = levels.back();
                QMenu* next = nullptr;
                for (QAction* item : from->actions())
                    if (item->menu() && (title.isEmpty() || item->text() == title))
                        next = next ? next : item->menu();
                if (!next)
                    break;
                from->setActiveAction(next->menuAction());
                QTest::keyClick(from, Qt::Key_Right);
                if (!programWaitFor([&] { return next->isVisible(); }, 5000))
                    break;
                programRunUntilIdle();
                levels.push_back(next);
                title.clear(); // the track, whatever its name
            }
            for (QMenu* m : levels)
                places.push_back(m->geometry());
            opened = levels.size() == 3;
            for (auto it = levels.rbegin(); it != levels.rend(); ++it)
                (*it)->close();
        });
        reader.start(20);
        QTest::mouseClick(picker, Qt::LeftButton, {}, picker->rect().center());
        ASSERT_TRUE(programAwait("the picker's menu opens and is read", [&] { return read; }));
        programRunUntilIdle();
        ASSERT_TRUE(opened) << "three levels opened";
        QString shown;
        for (const QRect& r : places)
            shown += QStringLiteral("%1..%2 ").arg(r.left()).arg(r.right());
        for (size_t level = 1; level < places.size(); ++level) {
            const QRect& menu = places[level];
            const QRect& parent = places[level - 1];
            EXPECT_TRUE(room.contains(menu)) << shown.toStdString();
            for (size_t before = 0; before + 1 < level; ++before)
                EXPECT_LE(menu.intersected(places[before]).width(), 2)
                    << "level " << level << " over level " << before << ": " << shown.toStdString();
            // Beside its parent where a side has room that leaves the menus before it uncovered, else
            // against the screen's edge.
            const auto free = [&](int x) {
                const QRect there(QPoint(x, menu.top()), menu.size());
                bool uncovered = there.left() >= room.left() && there.right() <= room.right();
                for (size_t before = 0; before + 1 < level; ++before)
                    uncovered = uncovered && there.intersected(places[before]).width() <= 2;
                return uncovered;
            };
            const bool beside = free(parent.right() + 1) || free(parent.left() - menu.width());
            // What the screen lacks beside the parent in the direction the menus went.
            const bool rightward = level < 2 || parent.center().x() >= places[level - 2].center().x();
            const int lacking = beside ? 0
                                : rightward ? parent.right() + menu.width() - room.right()
                                            : room.left() - (parent.left() - menu.width());
            EXPECT_LE(menu.intersected(parent).width(), std::max(2, lacking))
                << "level " << level << " over its parent: " << shown.toStdString();
        }
    }
}
