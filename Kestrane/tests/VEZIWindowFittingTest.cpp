#include "VEZIWindowFitting.h"
#include "Palettes/VEZIThemePaletteController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

namespace {

// On an X server the windows' places come back from the server a while after they were asked for (an
// answer to an earlier request can even arrive after a later one): the events are taken until the
// places asked for have come back, and a little longer.
void settleFittedWindows(const std::function<bool()>& placed)
{
    QElapsedTimer waited;
    waited.start();
    while (!placed() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QTest::qWait(50);
}

} // namespace

TEST(WindowFittingTest, SideBySideWindowsWidenToTheScreenEdge)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget left, right, fixed;
    for (QWidget* w : {&left, &right, &fixed}) {
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    }
    left.setGeometry(area.x() + 60, area.y() + 40, 200, 300);
    settleFittedWindows([&] { return left.geometry() == QRect(area.x() + 60, area.y() + 40, 200, 300); });
    // The right window's frame starts where the left one's ends; a fixed-size one sits below the left.
    const QPoint beside(left.frameGeometry().right() + 1, left.frameGeometry().top());
    right.move(beside);
    right.resize(150, 300);
    fixed.setFixedSize(120, 80);
    const QPoint below(left.frameGeometry().left(), left.frameGeometry().bottom() + 1);
    fixed.move(below);
    settleFittedWindows([&] { return right.frameGeometry().topLeft() == beside && right.size() == QSize(150, 300) && fixed.frameGeometry().topLeft() == below; });

    VEZIFitWindowsToScreen({&left, &right, &fixed});
    settleFittedWindows([&] { return left.frameGeometry().topLeft() == area.topLeft() && right.frameGeometry().right() == area.right(); });
    EXPECT_EQ(left.frameGeometry().topLeft(), area.topLeft());
    EXPECT_EQ(right.frameGeometry().right(), area.right());
    EXPECT_EQ(right.frameGeometry().left(), left.frameGeometry().right() + 1); // still edge to edge
    EXPECT_EQ(right.frameGeometry().bottom(), left.frameGeometry().bottom());
    EXPECT_EQ(fixed.size(), QSize(120, 80)); // moved with the seam above it, never resized
    EXPECT_EQ(fixed.frameGeometry().top(), left.frameGeometry().bottom() + 1);
}

// Window > Themes opens the palette beside the project window, as the inspector opens, not over the
// outline at the screen's corner; once the user has moved it, it opens where they left it.
TEST(WindowFittingTest, TheThemesPaletteOpensBesideTheProjectWindowOnce)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget project;
    project.setGeometry(area.x() + 20, area.y() + 30, 500, 400);
    project.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&project));
    settleFittedWindows([&] { return project.geometry() == QRect(area.x() + 20, area.y() + 30, 500, 400); });
    VEZIThemePaletteController& themes = VEZIThemePaletteController::sharedThemePaletteController();
    themes.showWindowBeside(&project);
    QWidget* palette = themes.window();
    settleFittedWindows([&] { return palette->isVisible() && palette->frameGeometry().left() == project.frameGeometry().right() + 1 + 8; });
    ASSERT_TRUE(palette->isVisible());
    EXPECT_EQ(palette->frameGeometry().left(), project.frameGeometry().right() + 1 + 8);
    EXPECT_EQ(palette->frameGeometry().top(), project.frameGeometry().top());

    palette->move(area.x() + 700, area.y() + 60);
    settleFittedWindows([&] { return palette->pos() == QPoint(area.x() + 700, area.y() + 60); });
    palette->hide();
    themes.showWindowBeside(&project);
    settleFittedWindows([&] { return palette->isVisible() && palette->pos() == QPoint(area.x() + 700, area.y() + 60); });
    EXPECT_EQ(palette->pos(), QPoint(area.x() + 700, area.y() + 60)) << "where the user left it";
    palette->hide();
}
