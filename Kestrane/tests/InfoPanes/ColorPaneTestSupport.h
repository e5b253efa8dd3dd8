// What the colour-settings tests do as a user would: pop-up choices with the pointer, clicks, typed
// fields, and the turn's queued work run between steps.
#pragma once

#include "Runtime/MainThread.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QIcon>
#include <QImage>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace ColorPaneTest {

inline void drainTurn()
{
    QCoreApplication::processEvents();
    for (int i = 0; i < 8 && Platform::EndOfTurnQueue::instance().pendingCount(); ++i)
        Platform::EndOfTurnQueue::instance().drain();
}

// The pointer moving over a widget with no button held, delivered to the widget as the window
// system would (QTest's own move warps the display's pointer, whose move arrives late or never).
inline void hover(QWidget* widget, QPoint pos)
{
    QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// Chooses item index of a pop-up the way a user does: click it open, move the pointer down the
// list to the item, click it. The list takes a release only after the pointer has moved away from
// where it was opened (or after a double-click interval), so the move is part of the gesture.
inline void choose(QComboBox* popUp, int index)
{
    ASSERT_GT(popUp->count(), index);
    // A click on a window makes it the active one first, as the window manager does for the user.
    // The test's own X server runs none: when a panel of the program closes (the font panel), the
    // input focus goes back to the root window, not to the window the panel served, and a moment
    // later (the X platform's wait for a focus-in of its own) the application becomes inactive,
    // which closes every open pop-up. A pop-up opened in that moment closed again before it was
    // shown. Its window is made active before the click, and the wait is for that state.
    QWidget* window = popUp->window();
    if (QWindow* handle = window->windowHandle(); handle && !handle->isActive()) {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([handle] { return handle->isActive(); }, 30000))
            << "the pop-up's window became the active one";
    }
    QTest::mouseClick(popUp, Qt::LeftButton, {}, popUp->rect().center());
    QAbstractItemView* list = popUp->view();
    ASSERT_TRUE(list->isVisible()) << "the click opened the pop-up";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    ASSERT_TRUE(list->isVisible()) << "the pop-up stayed open until it was shown";
    const QModelIndex item = list->model()->index(index, 0);
    list->scrollTo(item);
    // Across another row first, so the pointer leaves the opening point even for the shown item.
    const QModelIndex other = list->model()->index(index == 0 ? 1 : index - 1, 0);
    hover(list->viewport(), list->visualRect(other).center());
    hover(list->viewport(), list->visualRect(item).center());
    ASSERT_EQ(list->currentIndex(), item) << "the list follows the pointer";
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
    drainTurn();
    ASSERT_FALSE(list->isVisible()) << "the click chose an item and closed the pop-up";
}

// Chooses the item showing text, as choose() does.
inline void chooseText(QComboBox* popUp, const QString& text)
{
    const int index = popUp->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    choose(popUp, index);
}

inline void click(QAbstractButton* button)
{
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    drainTurn();
}

inline void typeInto(QLineEdit* field, const QString& value)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, value);
    QTest::keyClick(field, Qt::Key_Return);
    drainTurn();
}

// A matrix of alignment cells shows a picture in each cell, each picture its own, and the cell's
// word only as its tool tip.
inline void expectPictureCells(const QButtonGroup* matrix, const QStringList& words)
{
    ASSERT_NE(matrix, nullptr);
    const QList<QAbstractButton*> cells = matrix->buttons();
    ASSERT_EQ(cells.size(), words.size());
    QList<QImage> pictures;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const QIcon icon = cells[i]->icon();
        EXPECT_FALSE(icon.isNull()) << words[i].toStdString();
        EXPECT_TRUE(cells[i]->text().isEmpty()) << words[i].toStdString() << ": a picture, not a word";
        EXPECT_EQ(cells[i]->toolTip(), words[i]);
        const QImage picture = icon.pixmap(cells[i]->iconSize()).toImage();
        EXPECT_FALSE(pictures.contains(picture)) << words[i].toStdString() << ": each cell its own picture";
        pictures << picture;
    }
}

} // namespace ColorPaneTest
