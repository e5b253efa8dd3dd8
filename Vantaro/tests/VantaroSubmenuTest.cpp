// Submenus three deep in the program's windows, opened near the screen's right edge where the first
// submenu has no room on the right: each one opens beside its parent on the side away from the menus
// before it, never on top of one of them.
#include "ProgramWindowFixture.h"

#include "Application/VEZIAppDelegate.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QTest>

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
            programRunLoop(100);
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
        programRunLoop(200);
    }
}
