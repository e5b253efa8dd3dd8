// What the colour-settings tests do as a user would: pop-up choices with the pointer, clicks, typed
// fields, and the turn's queued work run between steps.
#pragma once

#include "Runtime/MainThread.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>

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
    QAbstractItemView* list = popUp->view();
    // The click opens the list at once. Work the window system still had queued from earlier steps
    // (a panel's window closing, an activation) can reach the fresh pop-up while it waits to be
    // shown and close it again, as a stray click outside would; on a loaded machine that happens
    // now and then. Then it is clicked open again, as the user would, and said so in the log.
    for (int attempt = 0;; ++attempt) {
        QTest::mouseClick(popUp, Qt::LeftButton, {}, popUp->rect().center());
        ASSERT_TRUE(list->isVisible()) << "the click opened the pop-up";
        const bool exposed = QTest::qWaitForWindowExposed(list->window());
        if (exposed && list->isVisible())
            break;
        ASSERT_LT(attempt, 2) << "the pop-up closed again before it was shown, three times";
        std::fprintf(stderr, "the pop-up closed before it was shown; clicking it open again\n");
        drainTurn();
    }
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

} // namespace ColorPaneTest
