#include "DVDUtils/Thumbnails/QAVCompositorThumbnailRenderer.h"

#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "DVDUtils/Preview/VEZISubtitleEditorCompositor.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDThumbnailImages.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/DVDVisualContentInterface.h"
#include "Runtime/MainThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace {

constexpr int kSettleStep = 200; // milliseconds between two read-backs
constexpr int kFirstFrameWait = 800; // milliseconds a moved decoder takes at least to show the frame

void runEventsFor(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(5);
    } while (timer.elapsed() < milliseconds);
}

// The stream's index among the track's streams of its kind; -1 when it is not one of them.
int32_t streamIndex(DVDTrackInterface& tracks, DVDOID track, DVDOID stream, bool video)
{
    for (uint32_t i = 0; i < 32; ++i) {
        const DVDOID at = video ? tracks.getTrackVideoStreamID(track, i) : tracks.getTrackSubtitleStreamID(track, i);
        if (at == stream)
            return int32_t(i);
        if (!at)
            break;
    }
    return -1;
}

} // namespace

QImage QAVCompositorThumbnailRenderer::trackFrame(DVDProject& project, DVDOID track, uint32_t videoStream,
                                                  int32_t subtitleStream, uint64_t time)
{
    QImage frame;
    Platform::performOnMainThread(
        [&] {
            const DVDResolutionSpecPtr spec = DVDVisualContentInterface(project).getResolutionSpec(track);
            if (!spec || spec->width() <= 0 || spec->height() <= 0)
                return;
            QAVRenderCanvasRef canvas = QAVRenderCanvasRef::adopt(QAVRenderCanvasFactory::createCanvas(
                QStringLiteral("QAVVideoMemoryCanvas"),
                {{QStringLiteral("width"), int(spec->width())}, {QStringLiteral("height"), int(spec->height())}}));
            auto* offscreen = dynamic_cast<QAVOffscreenCanvas*>(canvas.get());
            if (!offscreen || !offscreen->hasContext())
                return;

            VEZISubtitleEditorCompositor preview(canvas.get());
            preview.setProject(&project);
            preview.setOID(track, 0);
            if (!preview._hasValidContent())
                return;
            if (videoStream != 0)
                preview.setPreferredAngle(videoStream);
            if (subtitleStream >= 0)
                preview.setPreferredSubPictureStream(uint32_t(subtitleStream));
            if (preview.endTime() != VEZISubtitleEditorCompositor::kAllOnes && time >= preview.endTime())
                return;

            // Stopped, the time only moves; scrubbing then primes the paused decoder there, and
            // moving to the time asks it for the frame.
            preview.setCurrentTime(time);
            preview.beginScrubbing();
            preview.setCurrentTime(time);
            // Pictures and rendered transitions are drawn at once; decoded video arrives from the
            // decoder's thread and is taken once two read-backs in a row agree.
            const bool decoded = preview.virtualVideoAsset() && !preview._containsRenderedTransitionOrPictureContent();
            QImage last = preview.readFrameBuffer();
            if (decoded) {
                QElapsedTimer waited;
                waited.start();
                bool settled = false;
                while (!settled && waited.elapsed() < kFrameTimeout) {
                    runEventsFor(kSettleStep);
                    const QImage now = preview.readFrameBuffer();
                    settled = waited.elapsed() >= kFirstFrameWait && !now.isNull() && now == last;
                    last = now;
                }
            }
            preview.endScrubbing();
            // An offscreen canvas holds its picture bottom row first.
            if (!last.isNull())
                frame = last.mirrored(false, true).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        },
        true);
    return frame;
}

QAVThumbnailImagePtr QAVCompositorThumbnailRenderer::getStreamThumbnail(DVDProject& project, DVDOID stream,
                                                                        uint64_t time, QSizeF size)
{
    if (!(size.width() > 0) || !(size.height() > 0))
        return nullptr;
    const Tarnelobject* object = project.getObjectByID(stream);
    if (!object)
        return nullptr;
    const int32_t classID = object->getClassID();
    if (classID != eDVDVideoStream_CLASSID && classID != eDVDSubtitleStream_CLASSID)
        return nullptr;
    const DVDOID track = DVDStreamInterface(project).getStreamParentTrack(stream);
    if (!isValidOID(track))
        return nullptr;
    DVDTrackInterface tracks(project);
    const bool video = classID == eDVDVideoStream_CLASSID;
    const int32_t index = streamIndex(tracks, track, stream, video);
    if (index < 0)
        return nullptr;
    const QImage frame = trackFrame(project, track, video ? uint32_t(index) : 0, video ? -1 : index, time);
    if (frame.isNull())
        return nullptr;
    const QSize wanted = size.toSize();
    const QImage scaled = frame.size() == wanted
                              ? frame
                              : frame.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return DVDThumbnailImages::fromQImage(scaled);
}

void QAVCompositorThumbnailRenderer::installShared()
{
    static QAVCompositorThumbnailRenderer renderer;
    QAVOffscreenThumbnailRenderer::setShared(&renderer);
}
