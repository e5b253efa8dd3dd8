// Composes one frame through the compositor into a system-memory canvas and writes it as a PNG: the
// first decoded frame of an MPEG-2 video file as the content (a streaming layer over the decoder's
// '2vuy' buffer, drawn from the decoder's thread), a picture file as an overlay layer at (40, 40) (one
// larger than the frame fitted into it) and a filled yellow overlay rectangle at (400, 300, 200, 100).
//
//   composite-frame picture video.m2v out.png
#include "ToolArguments.h"

#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DataObjects/DVDProject.h"
#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "DVDUtils/Compositing/VEZICompositeDrawing.h"
#include "DVDUtils/Compositing/VEZICompositeLayerYUVStream.h"
#include "DVDUtils/Compositing/VEZICompositeManager.h"
#include "DVDUtils/Compositing/VEZIOpenGLStackInfo.h"
#include "DVDUtils/DecoderUtils/MSDPipelineAdapter.h"
#include "DVDUtils/Rendering/QAVRendererImpl.h"
#include "Graphics/GraphicsContext.h"
#include "Media/PictureFile.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 480;

// The content: the decoder's frame over black.
class StreamContent : public QAVRendererImpl {
public:
    void redraw() override
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, kWidth, kHeight, 0, -1, 1);
        if (stream)
            stream->redraw();
    }
    std::shared_ptr<VEZIOpenGLStackInfo> stream;
};

// Draws the first decoded frame and keeps the canvas's pixels.
class FirstFrameTarget : public MSDFrameTarget {
public:
    void processFrame(uint64_t) override
    {
        std::lock_guard lock(mutex);
        if (done || !compositor || !canvas)
            return;
        compositor->lock();
        content->stream->setDirty(true);
        compositor->flushOverlay();
        // The canvas holds the framebuffer's rows bottom first.
        frame = QImage(canvas->memory(), int(canvas->width()), int(canvas->height()), int(canvas->rowBytes()),
                       QImage::Format_ARGB32_Premultiplied)
                    .mirrored();
        compositor->unlock();
        done = true;
    }
    std::mutex mutex;
    bool done = false;
    VEZICompositeManager* compositor = nullptr;
    QAVSystemMemoryCanvas* canvas = nullptr;
    StreamContent* content = nullptr;
    QImage frame;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const auto arg = [argv](int i) { return QString::fromLocal8Bit(argv[i]); };
    if (argc >= 4 && ToolArguments::refusesOutputs("composite-frame", {arg(1), arg(2)}, {arg(3)}))
        return 2;
    if (argc < 4) {
        std::fprintf(stderr, "usage: composite-frame picture video.m2v out.png\n");
        return 2;
    }
    // A picture larger than the frame is read fitted into it (a large photo's JPEG at that size as it loads).
    QString reason;
    const auto file = Platform::PictureFile::open(arg(1), &reason);
    const QSize own = file ? QSize(file->width(), file->height()) : QSize();
    const QSize fitted = own.boundedTo(QSize(kWidth, kHeight)) == own ? own : own.scaled(kWidth, kHeight, Qt::KeepAspectRatio);
    QImage picture = file ? file->image(&reason, fitted) : QImage();
    if (picture.isNull()) {
        std::fprintf(stderr, "composite-frame: cannot read the picture %s: %s\n", argv[1], qPrintable(reason));
        return 1;
    }
    picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);

    auto project = DVDProject::createProject();
    auto disk = DVDDisk::createDVDDisk(project.get());
    project->setDVDDisk(disk);
    auto video = std::dynamic_pointer_cast<DVDMPEGVideoAsset>(
        DVDAsset::createAsset(project.get(), disk.get(), QString::fromLocal8Bit(argv[2])));
    for (int i = 0; video && i < 4 && video->getParsingState() != DVDAsset::ePARSESTATE_PARSED && video->getParsingLevel() != 0; ++i)
        video->doParse();
    if (!video || video->getParsingState() != DVDAsset::ePARSESTATE_PARSED) {
        std::fprintf(stderr, "composite-frame: %s did not become a parsed MPEG video asset\n", argv[2]);
        return 1;
    }

    QAVRenderCanvasRef canvasRef = QAVRenderCanvasRef::adopt(QAVRenderCanvasFactory::createCanvas(
        QStringLiteral("QAVSystemMemoryCanvas"), {{QStringLiteral("width"), kWidth}, {QStringLiteral("height"), kHeight}}));
    auto* canvas = dynamic_cast<QAVSystemMemoryCanvas*>(canvasRef.get());
    if (!canvas || !canvas->hasContext() || !canvas->memory()) {
        std::fprintf(stderr, "composite-frame: no headless OpenGL canvas\n");
        return 1;
    }
    StreamContent content;
    auto compositor = VEZICompositeManager::initWithCanvas(canvas, &content, VEZICompositeManager::kCompositeEngineOpenGL);
    compositor->reshape();

    auto pictureLayer = std::make_shared<VEZICompositeLayerBase>(picture.width(), picture.height());
    if (auto context = pictureLayer->getNSGraphicsContext()) {
        QPainter* painter = context->drellworkPort();
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->drawImage(0, 0, picture);
    }
    VEZICompositorStackInfo* overlay = compositor->insertOverlayLayer(pictureLayer, nullptr);
    overlay->setVisible(true);
    overlay->moveTo(40, 40);
    compositor->insertOverlayDrawing(
        std::make_shared<VEZICompositeRect>(QAVRect{{400, 300}, {200, 100}}, 0.0f, QColor(255, 255, 0)), nullptr);
    compositor->refreshDrawing();

    FirstFrameTarget target;
    auto adapter = MSDPipelineAdapter::createMultiStreamDecoder(0, &target, MSDPipelineAdapter::kModeFrameStepping, 0);
    int32_t index = 0;
    const _StreamConfig* streams = nullptr;
    if (adapter->AttachVideoStreamWithAttributes(video, QSize(kWidth, kHeight), false, MSDPipelineAdapter::kPixelFormat2vuy,
                                                 0, &index) != 0 ||
        adapter->getStreamConfigArray(&streams) < 1) {
        std::fprintf(stderr, "composite-frame: the video could not be attached\n");
        return 1;
    }
    auto streamLayer = QAVStreamingLayer::initWithStreamConfig(&streams[0]);
    if (!streamLayer) {
        std::fprintf(stderr, "composite-frame: the decoder's stream cannot be shown\n");
        return 1;
    }
    content.stream = VEZIOpenGLStackInfo::createStackInfo(streamLayer.get());
    content.stream->setVisible(true);
    content.stream->setDoNotInterpolate(true);
    streamLayer->addStackInfo(content.stream);
    {
        std::lock_guard lock(target.mutex);
        target.compositor = compositor.get();
        target.canvas = canvas;
        target.content = &content;
    }
    const uint64_t perFrame = MSDPipelineAdapter::getDVDTimePerFrameFromAsset(video.get());
    adapter->setPlaybackResolution(video->getResolutionSpec().get(), perFrame);
    adapter->startDecoderAtSCR(0);
    int status = 1;
    if (adapter->configInitDone() == 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < deadline) {
            {
                std::lock_guard lock(target.mutex);
                if (target.done)
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    adapter->StopDecoder();
    {
        std::lock_guard lock(target.mutex);
        if (!target.done)
            std::fprintf(stderr, "composite-frame: no frame was decoded\n");
        else if (!target.frame.save(QString::fromLocal8Bit(argv[3])))
            std::fprintf(stderr, "composite-frame: cannot write %s\n", argv[3]);
        else
            status = 0;
        target.compositor = nullptr;
    }
    // The texture goes with the canvas's context current.
    compositor->lock();
    content.stream->removeTexture();
    compositor->unlock();
    streamLayer->removeStackInfo(content.stream.get());
    adapter.reset();
    compositor.reset();
    return status;
}
