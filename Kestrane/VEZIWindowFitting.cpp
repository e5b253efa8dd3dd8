#include "VEZIWindowFitting.h"

#include "Modules/QAVWindowFrames.h"
#include "SeamDragger.h"

#include <QGuiApplication>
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
