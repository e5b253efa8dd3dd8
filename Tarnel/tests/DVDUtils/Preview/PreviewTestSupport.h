// Waiting for a headless preview's decoded picture.
#pragma once

#include "DVDUtils/Preview/VEZISubtitleEditorCompositor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>

// The paused decoder delivers its frames on its own thread: the picture once it has settled (the
// same twice in a row, a second at least after the move, the probe pixel not black), or a null
// picture after 30 s.
inline QImage settledPreviewPicture(VEZISubtitleEditorCompositor& preview, QPoint probe)
{
    QImage last;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 30000) {
        QCoreApplication::processEvents();
        QThread::msleep(250);
        const QImage frame = preview.readFrameBuffer();
        if (waited.elapsed() > 1000 && !frame.isNull() && frame == last &&
            (frame.pixel(probe) & 0xFFFFFF) != 0)
            return frame;
        last = frame;
    }
    return QImage();
}
