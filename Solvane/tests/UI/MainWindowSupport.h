// The application's main window with a floating window (one that cannot be main, as a floating
// module) active in front of it, and a record of the windows that sheets of one kind are shown on:
// for the tests that a run's sheets and alerts belong to the main window, not to the active one.
#pragma once

#include "Glaze/Glaze.h"

#include "../Compiler/OpenProjectTestSupport.h"

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QWidget>

namespace MainWindowTest {

struct MainAndFloatingWindows {
    QWidget main;
    QWidget floating;
    // Shows both, the floating one last and active; answers whether the main window stayed main.
    bool open()
    {
        main.resize(640, 420);
        main.show();
        main.activateWindow();
        if (!CompilerTest::turnUntil([&] { return Glaze::mainWindow() == &main; }, 10))
            return false;
        Glaze::setCanBecomeMainWindow(&floating, false);
        floating.resize(300, 200);
        floating.show();
        floating.activateWindow();
        if (!CompilerTest::turnUntil([&] { return QApplication::activeWindow() == &floating; }, 10))
            return false;
        return Glaze::mainWindow() == &main;
    }
};

// The parent of every Sheet shown while it lives.
template <class Sheet>
struct SheetParents : QObject {
    SheetParents() { qApp->installEventFilter(this); }
    ~SheetParents() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* sheet = dynamic_cast<Sheet*>(watched))
                parents << sheet->parentWidget();
        return false;
    }
    QList<QWidget*> parents;
};

} // namespace MainWindowTest
