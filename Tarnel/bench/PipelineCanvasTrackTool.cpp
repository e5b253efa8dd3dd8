// Plays a track through the media-pipeline canvas into a file: a project of one NTSC track holding the
// given MPEG-2 stream, drawn by the track preview into a 720 x 480 pipeline canvas whose source filter
// feeds the pipeline's file dump. Playing stops once the preview reaches the given number of seconds;
// the file then holds the raw frames, 720 x 480 host-order ARGB words (ffmpeg's "bgra" on this byte
// order), rows as OpenGL reads the framebuffer, where the canvas's transform puts the picture's top row
// first.
//
//   pipeline-canvas-track clip.m2v out.raw seconds
//
// Prints the number of frames written and the frame size.
#include "DVDUtils/Canvases/QAVMediaPipelineCanvas.h"
#include "DVDUtils/MediaPipeline/MPLFileDumpFilter.h"
#include "DVDUtils/MediaPipeline/QAVMediaPipeline.h"
#include "DVDUtils/Preview/VEZISubtitleEditorCompositor.h"
#include "OneClipTrackProject.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <cstdio>

namespace {

constexpr uint32_t kWidth = 720;
constexpr uint32_t kHeight = 480;

int fail(const char* text)
{
    std::fprintf(stderr, "pipeline-canvas-track: %s\n", text);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: pipeline-canvas-track clip.m2v out.raw seconds\n");
        return 2;
    }
    const QString clipPath = QString::fromLocal8Bit(argv[1]);
    const QString outPath = QString::fromLocal8Bit(argv[2]);
    bool ok = false;
    const double seconds = QByteArray(argv[3]).toDouble(&ok);
    if (!ok || seconds <= 0 || seconds > 3600)
        return fail("the length is not a number of seconds");

    const OneClipTrackProject made = makeOneClipTrackProject(clipPath);
    if (!made.track)
        return fail(made.error);
    DVDProject* project = made.project.get();
    DVDTrack* track = made.track;

    QAVMediaPipeline pipeline;
    if (!pipeline.createFilter(QStringLiteral("MPLFileDumpFilter"), {{QStringLiteral("fileName"), outPath}},
                               QStringLiteral("dump")))
        return fail("no file dump");
    QAVRenderCanvasRef canvas = QAVRenderCanvasRef::adopt(QAVRenderCanvasFactory::createCanvas(
        QStringLiteral("QAVMediaPipelineCanvas"),
        {{QStringLiteral("width"), kWidth},
         {QStringLiteral("height"), kHeight},
         {QStringLiteral("pipeline"), QVariant::fromValue(static_cast<void*>(&pipeline))},
         {QStringLiteral("connectToFilter"), QStringLiteral("dump")}}));
    auto* pipelineCanvas = dynamic_cast<QAVMediaPipelineCanvas*>(canvas.get());
    if (!pipelineCanvas || !pipelineCanvas->hasFrames())
        return fail("no pipeline canvas (no headless OpenGL?)");
    auto* dump = dynamic_cast<MPLFileDumpFilter*>(pipeline.graph().getFilter("dump"));
    if (!dump || !pipeline.graph().getFilter("QAVMediaPipelineCanvasSourceFilter"))
        return fail("the canvas's source filter is not in the pipeline");

    bool ended = false;
    {
        VEZISubtitleEditorCompositor preview(canvas.get());
        preview.setProject(project);
        preview.setOID(track->getID(), 0);
        if (!pipeline.setPlayState(QAVMediaPipeline::kRunning))
            return fail("the pipeline does not run");
        const uint64_t end = uint64_t(seconds * 27000000.0);
        preview.playFromSCR(0);
        QElapsedTimer timer;
        timer.start();
        // Generous: the drawing runs under the sanitizers too.
        while (preview.currentTime() < end && timer.elapsed() < 60000 + qint64(seconds * 20000)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(2);
        }
        // Stopping the preview ends the canvas's stream after the frames queued so far.
        preview.stop();
        ended = dump->inputPin()->waitForEndOfStream(60000);
    }
    pipeline.setPlayState(QAVMediaPipeline::kStopped);
    Platform::EndOfTurnQueue::instance().drain();
    if (!ended)
        return fail("the stream did not end");
    const qint64 bytes = QFileInfo(outPath).size();
    const qint64 frameBytes = qint64(kWidth) * kHeight * 4;
    std::printf("frames %lld\nframe %ux%u bgra\n", bytes / frameBytes, kWidth, kHeight);
    return bytes % frameBytes == 0 ? 0 : fail("the file holds a partial frame");
}
