#include "VEZIWindowFitting.h"
#include "Palettes/VEZIThemePaletteController.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

TEST(WindowFittingTest, SideBySideWindowsWidenToTheScreenEdge)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget left, right, fixed;
    for (QWidget* w : {&left, &right, &fixed})
        w->show();
    left.setGeometry(area.x() + 60, area.y() + 40, 200, 300);
    QCoreApplication::processEvents();
    // The right window's frame starts where the left one's ends; a fixed-size one sits below the left.
    right.move(left.frameGeometry().right() + 1, left.frameGeometry().top());
    right.resize(150, 300);
    fixed.setFixedSize(120, 80);
    fixed.move(left.frameGeometry().left(), left.frameGeometry().bottom() + 1);
    QCoreApplication::processEvents();

    VEZIFitWindowsToScreen({&left, &right, &fixed});
    QCoreApplication::processEvents();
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
    QCoreApplication::processEvents();
    VEZIThemePaletteController& themes = VEZIThemePaletteController::sharedThemePaletteController();
    themes.showWindowBeside(&project);
    QCoreApplication::processEvents();
    QWidget* palette = themes.window();
    ASSERT_TRUE(palette->isVisible());
    EXPECT_EQ(palette->frameGeometry().left(), project.frameGeometry().right() + 1 + 8);
    EXPECT_EQ(palette->frameGeometry().top(), project.frameGeometry().top());

    palette->move(area.x() + 700, area.y() + 60);
    palette->hide();
    themes.showWindowBeside(&project);
    QCoreApplication::processEvents();
    EXPECT_EQ(palette->pos(), QPoint(area.x() + 700, area.y() + 60)) << "where the user left it";
    palette->hide();
}
