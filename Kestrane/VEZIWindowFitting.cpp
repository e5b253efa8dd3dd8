#include "VEZIWindowFitting.h"
#include <algorithm>

#include "Modules/QAVWindowFrames.h"
#include "SeamDragger.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QMargins>
#include <QScreen>
#include <QWidget>

void VEZIFitWindowsToScreen(const QList<QWidget*>& windows)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || windows.isEmpty())
        return;
    const QRect primary = screen->geometry();
    QList<SeamDragger::SeamWindow> records;
    QList<QMargins> decorations;
    for (QWidget* window : windows) {
        const QRect frame = window->frameGeometry();
        const QRect content = window->geometry();
        decorations << QMargins(content.left() - frame.left(), content.top() - frame.top(),
                                frame.right() - content.right(), frame.bottom() - content.bottom());
        records.append({QRectF(QAVWindowFrames::flipped(frame, primary)),
                        window->minimumSize() != window->maximumSize(), 0});
    }
    SeamDragger dragger(records);
    dragger.resizeToScreen(QRectF(QAVWindowFrames::flipped(screen->availableGeometry(), primary)),
                           [&](int index, const QRectF& frame) {
                               const QRect qtFrame = QAVWindowFrames::flipped(frame.toRect(), primary);
                               windows[index]->setGeometry(qtFrame.marginsRemoved(decorations[index]));
                           });
}

bool VEZIPlaceBesideWindow(QWidget* panel, const QWidget* projectWindow, int gap)
{
    if (!panel || !projectWindow || !projectWindow->isVisible())
        return false;
    const QRect frame = projectWindow->frameGeometry();
    QScreen* screen = projectWindow->screen();
    const QRect room = screen ? screen->availableGeometry() : frame;
    const QSize size = panel->frameGeometry().size().expandedTo(panel->sizeHint());
    QPoint at(frame.right() + 1 + gap, frame.top());
    if (at.x() + size.width() > room.right() + 1) {
        at.setX(frame.left() - gap - size.width());
        if (at.x() < room.left()) {
            const QWidget* content = projectWindow;
            if (const auto* main = qobject_cast<const QMainWindow*>(projectWindow); main && main->centralWidget())
                content = main->centralWidget();
            at = QPoint(frame.right() - size.width() - gap, content->mapToGlobal(QPoint(0, 0)).y() + gap);
        }
    }
    at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height())));
    panel->move(at);
    return true;
}
