#include "VEZIWindowFitting.h"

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
