// Plays a track headless through the track preview: a project of one NTSC track holding the given
// MPEG-2 stream, shown in an offscreen canvas, played for 3 s, then the frames at three SCRs (27 MHz
// counts) written as PNGs into the folder.
//
//   preview-track clip.m2v folder scr1 scr2 scr3
//
// Prints the time reached after playing and one line per frame written.
#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "DVDUtils/Preview/VEZISubtitleEditorCompositor.h"
#include "OneClipTrackProject.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>

#include <cstdio>

namespace {

// Runs the main thread's events for a while (the frame ticks and the decoder's hand-offs).
void runFor(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

int fail(const char* text)
{
    std::fprintf(stderr, "preview-track: %s\n", text);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 6) {
        std::fprintf(stderr, "usage: preview-track clip.m2v folder scr1 scr2 scr3\n");
        return 2;
    }
    const QString clipPath = QString::fromLocal8Bit(argv[1]);
    const QDir folder(QString::fromLocal8Bit(argv[2]));
    uint64_t times[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        times[i] = QByteArray(argv[3 + i]).toULongLong(&ok);
        if (!ok)
            return fail("an SCR is not a whole number");
    }
    if (!QDir().mkpath(folder.path()))
        return fail("cannot make the folder");

    const OneClipTrackProject made = makeOneClipTrackProject(clipPath);
    if (!made.track)
        return fail(made.error);
    DVDProject* project = made.project.get();
    DVDTrack* track = made.track;

    QAVRenderCanvasRef canvas = QAVRenderCanvasRef::adopt(QAVRenderCanvasFactory::createCanvas(
        QStringLiteral("QAVVideoMemoryCanvas"), {{QStringLiteral("width"), 720}, {QStringLiteral("height"), 480}}));
    if (!canvas)
        return fail("no offscreen canvas");

    {
        VEZISubtitleEditorCompositor preview(canvas.get());
        preview.setProject(project);
        preview.setOID(track->getID(), 0);
        std::printf("track of %.3f s\n", double(preview.endTime()) / 27000000.0);

        preview.playFromSCR(0);
        runFor(3000);
        std::printf("played to %llu (%.3f s), %llu ticks\n", (unsigned long long)preview.currentTime(),
                    double(preview.currentTime()) / 27000000.0, (unsigned long long)preview.frameCount());
        preview.stop();

        for (uint64_t scr : times) {
            preview.beginScrubbing();
            preview.setCurrentTime(scr);
            runFor(1500);
            // An offscreen canvas holds its picture bottom row first.
            const QImage frame = preview.readFrameBuffer().mirrored(false, true);
            preview.endScrubbing();
            const QString path = folder.filePath(QStringLiteral("frame-%1.png").arg(scr));
            if (frame.isNull() || !frame.convertToFormat(QImage::Format_RGB32).save(path))
                return fail("a frame could not be written");
            std::printf("%s\n", qPrintable(path));
        }
    }
    Platform::EndOfTurnQueue::instance().drain();
    return 0;
}
