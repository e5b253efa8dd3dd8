// A streaming layer over the multi-stream decoder's '2vuy' buffer, drawn by the compositor from the
// decoder's callback thread as a renderer does in processFrame, shows the decoded frame: the read-back
// frame compared with ffmpeg's picture of the same frame through the shared PSNR tool; and the
// command-line tool that composes a frame from a picture, a decoded frame and a rectangle.
#include "CompositingTestSupport.h"

#include "../../DataObjects/DataObjectTestSupport.h"
#include "../EncodingBridge/EncodingFixtures.h"
#include "DataObjects/DVDMPEGVideoAsset.h"
#include "DVDUtils/Compositing/VEZICompositeLayerYUVStream.h"
#include "DVDUtils/Compositing/VEZICompositeManager.h"
#include "DVDUtils/Compositing/VEZIOpenGLStackInfo.h"
#include "DVDUtils/DecoderUtils/MSDPipelineAdapter.h"

#include <chrono>
#include <mutex>
#include <thread>

using namespace EncodingFixtures;

namespace {

constexpr uint64_t kFrame = 900900;

// The content: the stream's stack info over black, in canvas pixels with y downwards.
class StreamContent : public ClearingDelegate {
public:
    void redraw() override
    {
        ClearingDelegate::redraw();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 720, 480, 0, -1, 1);
        if (stream)
            stream->redraw();
    }
    std::shared_ptr<VEZIOpenGLStackInfo> stream;
};

// Draws the first frame the decoder reports, on the decoder's thread, and keeps what was read back.
class DrawingTarget : public MSDFrameTarget {
public:
    void processFrame(uint64_t scr) override
    {
        std::lock_guard guard(mutex);
        if (!compositor || !frame.isNull())
            return;
        compositor->lock();
        content->stream->setDirty(true);
        compositor->flushOverlay();
        frame = compositor->readFrameBuffer();
        compositor->unlock();
        time = scr;
    }
    bool drawn()
    {
        std::lock_guard guard(mutex);
        return !frame.isNull();
    }
    std::mutex mutex;
    VEZICompositeManager* compositor = nullptr;
    StreamContent* content = nullptr;
    QImage frame;
    uint64_t time = ~uint64_t(0);
};

class StreamingLayerMedia : public FixtureSuite<StreamingLayerMedia> {
public:
    static bool makeFixtures()
    {
        return ffmpeg(lavfi("testsrc=size=720x480:rate=30000/1001") +
                      QStringList{"-frames:v", "6", "-c:v", "mpeg2video", "-g", "6", "-b:v", "8M", "-maxrate", "9M",
                                  "-bufsize", "1835k", "-aspect", "4:3", path("clip.m2v")}) &&
               ffmpeg({"-i", path("clip.m2v"), "-frames:v", "1", path("ffmpeg0.png")}) &&
               ffmpeg(lavfi("color=c=0x3366CC:size=120x80") + QStringList{"-frames:v", "1", path("picture.png")});
    }

protected:
    std::shared_ptr<DVDMPEGVideoAsset> video()
    {
        auto asset = std::dynamic_pointer_cast<DVDMPEGVideoAsset>(
            DVDAsset::createAsset(f.project.get(), f.disk.get(), path("clip.m2v")));
        if (!asset)
            return nullptr;
        f.disk->createAndAddChildProperty(asset);
        for (int i = 0; i < 4 && asset->getParsingState() != DVDAsset::ePARSESTATE_PARSED && asset->getParsingLevel() != 0; ++i)
            asset->doParse();
        return asset->getParsingState() == DVDAsset::ePARSESTATE_PARSED ? asset : nullptr;
    }
    ProjectFixture f;
};

} // namespace

TEST_F(StreamingLayerMedia, ADecodedFrameDrawnFromTheDecodersThreadMatchesFfmpeg)
{
    auto asset = video();
    ASSERT_TRUE(asset);
    QAVRenderCanvasRef canvas = QAVRenderCanvasRef::adopt(QAVRenderCanvasFactory::createCanvas(
        QStringLiteral("QAVVideoMemoryCanvas"), {{QStringLiteral("width"), 720}, {QStringLiteral("height"), 480}}));
    ASSERT_TRUE(canvas);
    if (!dynamic_cast<QAVOffscreenCanvas*>(canvas.get())->hasContext())
        GTEST_SKIP() << "no headless OpenGL";
    StreamContent content;
    content.background = Qt::black;
    auto compositor = VEZICompositeManager::initWithCanvas(canvas.get(), &content, 2);
    compositor->reshape();

    DrawingTarget target;
    auto adapter = MSDPipelineAdapter::createMultiStreamDecoder(0, &target, MSDPipelineAdapter::kModeFrameStepping, 0);
    int32_t index = -1;
    ASSERT_EQ(0, adapter->AttachVideoStreamWithAttributes(asset, QSize(720, 480), false,
                                                          MSDPipelineAdapter::kPixelFormat2vuy, 0, &index));
    const _StreamConfig* streams = nullptr;
    ASSERT_EQ(1, adapter->getStreamConfigArray(&streams));
    auto layer = QAVStreamingLayer::initWithStreamConfig(&streams[0]);
    ASSERT_TRUE(layer);
    EXPECT_EQ(5, layer->getTextureFormat());
    EXPECT_TRUE(layer->isYUVLayer());
    content.stream = VEZIOpenGLStackInfo::createStackInfo(layer.get());
    content.stream->setVisible(true);
    content.stream->setDoNotInterpolate(true);
    layer->addStackInfo(content.stream);
    {
        std::lock_guard guard(target.mutex);
        target.compositor = compositor.get();
        target.content = &content;
    }
    adapter->setPlaybackResolution(asset->getResolutionSpec().get(), 2 * kFrame);
    ASSERT_EQ(0, adapter->startDecoderAtSCR(0));
    ASSERT_EQ(0, adapter->configInitDone());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!target.drawn() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    adapter->StopDecoder();
    {
        std::lock_guard guard(target.mutex);
        target.compositor = nullptr;
    }
    ASSERT_TRUE(target.drawn()) << "no frame was drawn";
    EXPECT_EQ(0u, target.time);
    ASSERT_EQ(QSize(720, 480), target.frame.size());

    const QString mine = path("ours0.png");
    ASSERT_TRUE(target.frame.convertToFormat(QImage::Format_RGB32).save(mine));
    const double value = picturePSNR(mine, path("ffmpeg0.png"));
    // The decoder's own tests hold its pictures to 50 dB against ffmpeg's.
    EXPECT_GT(value, 50.0) << "PSNR " << value;

    compositor->lock();
    content.stream->removeTexture();
    compositor->unlock();
    layer->removeStackInfo(content.stream.get());
}

#ifdef COMPOSITE_FRAME_TOOL
TEST_F(StreamingLayerMedia, TheToolComposesAPictureADecodedFrameAndARectangleIntoAPNG)
{
    const QString out = path("composed.png");
    QByteArray output;
    ASSERT_TRUE(run(QStringLiteral(COMPOSITE_FRAME_TOOL), {path("picture.png"), path("clip.m2v"), out}, &output))
        << output.toStdString();
    const QImage composed(out);
    ASSERT_EQ(QSize(720, 480), composed.size());
    const QColor pictureColour = QImage(path("picture.png")).pixelColor(0, 0);
    EXPECT_TRUE(regionIs(composed, QRect(40, 40, 120, 80), pictureColour, 0, "the picture"));
    EXPECT_NE(pictureColour, composed.pixelColor(39, 60)) << "the picture starts at x 40";
    EXPECT_NE(pictureColour, composed.pixelColor(100, 120)) << "and ends above y 120";
    EXPECT_TRUE(regionIs(composed, QRect(400, 300, 200, 100), QColor(255, 255, 0), 0, "the rectangle"));
    // Everything else is the decoded frame: compare a band of it with ffmpeg's picture.
    const QImage reference = QImage(path("ffmpeg0.png")).convertToFormat(QImage::Format_RGB32);
    const QImage band = composed.copy(0, 200, 720, 80).convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(band.save(path("band-ours.png")));
    ASSERT_TRUE(reference.copy(0, 200, 720, 80).save(path("band-ffmpeg.png")));
    const double value = picturePSNR(path("band-ours.png"), path("band-ffmpeg.png"));
    EXPECT_GT(value, 50.0) << "PSNR " << value;
}

// A 48-megapixel photo, past what Qt decodes at once by default, is read fitted into the frame.
TEST_F(StreamingLayerMedia, TheToolReadsALargePhotoFittedIntoTheFrame)
{
    ASSERT_TRUE(ffmpeg(lavfi("color=c=0xCC3366:size=8000x6000") + QStringList{"-frames:v", "1", path("photo.jpg")}));
    const QString out = path("composed-photo.png");
    QByteArray output;
    ASSERT_TRUE(run(QStringLiteral(COMPOSITE_FRAME_TOOL), {path("photo.jpg"), path("clip.m2v"), out}, &output))
        << output.toStdString();
    const QImage composed(out);
    ASSERT_EQ(QSize(720, 480), composed.size());
    // Fitted into 720 x 480 at its shape: 640 x 480 from (40, 40), so it covers the frame's right part.
    const QColor photo = composed.pixelColor(300, 300);
    EXPECT_GT(photo.red(), 150) << photo.name().toStdString();
    EXPECT_LT(photo.green(), 100) << photo.name().toStdString();
    EXPECT_EQ(composed.pixelColor(679, 300), photo) << "the photo reaches x 680";
}
#endif
