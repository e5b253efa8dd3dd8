// Stream pictures drawn by the track preview offscreen: the track of the stream is loaded into a
// preview on a memory canvas of the track's picture size, the stream chosen (a video stream as the
// angle shown, a subtitle stream as the subtitle shown), the preview scrubbed to the time, and the
// frame read back once the decoder's picture has arrived and settled, then scaled to the size asked.
// Audio streams have no picture.
//
// The preview draws on the main thread: a request from another thread is carried out there while
// the caller waits.
//
//   QAVCompositorThumbnailRenderer::installShared();   // at application start
//   auto image = QAVOffscreenThumbnailRenderer::shared()->getStreamThumbnail(*project, stream, at,
//                                                                             QSizeF(160, 120));
#pragma once

#include "DVDUtils/Thumbnails/QAVThumbnailExporters.h"

#include <QImage>

class QAVCompositorThumbnailRenderer : public QAVOffscreenThumbnailRenderer {
public:
    QAVThumbnailImagePtr getStreamThumbnail(DVDProject& project, DVDOID stream, uint64_t time, QSizeF size) override;

    // The track's frame at the time at its own picture size (upright), with the given video stream
    // and subtitle stream (indices) shown; a null image when there is nothing to draw or no
    // offscreen canvas can be made.
    QImage trackFrame(DVDProject& project, DVDOID track, uint32_t videoStream, int32_t subtitleStream, uint64_t time);

    // How long a frame may take to arrive from the decoder (milliseconds).
    static constexpr int kFrameTimeout = 10000;

    // One renderer for the process, made the shared offscreen renderer.
    static void installShared();
};
