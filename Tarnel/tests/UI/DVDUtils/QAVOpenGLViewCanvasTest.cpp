// The on-screen canvas in a real window: a test-source frame drawn through the render-canvas renderer
// (on its render thread) into a view canvas stands upright in the window, pixel for pixel.
#include "DVDUtils/Canvases/QAVOpenGLView.h"
#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "UITestSupport.h"
#include "../../DVDUtils/MPLFilters/RenderCanvasTestChain.h"
#include "../../DVDUtils/MediaPipeline/MPLTestWatchdog.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstring>

namespace {

// Rows of the frame that differ from the image (ARGB words, top row first).
int differingRows(const std::vector<unsigned char>& frame, uint32_t rowBytes, const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int rows = 0;
    for (int y = 0; y < argb.height(); ++y)
        if (std::memcmp(argb.constScanLine(y), frame.data() + size_t(y) * rowBytes, size_t(argb.width()) * 4) != 0)
            ++rows;
    return rows;
}

} // namespace

TEST(QAVOpenGLViewCanvas, ShowsATestSourceFrameUpright)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "no display for an OpenGL window";
    constexpr uint32_t kWidth = 320, kHeight = 240;
    Watchdog watchdog("view canvas render of a test frame", 120);
    QAVOpenGLView view;
    view.setFixedSize(int(kWidth), int(kHeight));
    view.show();
    ASSERT_TRUE(spinUntil([&] { return view.isValid() && view.windowHandle() && view.windowHandle()->isExposed(); }))
        << "the view made no OpenGL context";
    turnEventLoop();
    // The render thread makes the widget's context current; the GUI thread must not hold it then.
    QCoreApplication::setAttribute(Qt::AA_DontCheckOpenGLContextThreadAffinity, true);
    view.doneCurrent();

    QAVRenderCanvasRef canvas = QAVRenderCanvasRef::adopt(QAVRenderCanvasFactory::createCanvas(
        "QAVOpenGLViewCanvas", {{"view", QVariant::fromValue<QAVCanvasHostView*>(&view)}}));
    ASSERT_TRUE(canvas);
    EXPECT_EQ(2, canvas->orientation());
    const DrawnFrame drawnFrame = drawFirstFrame(kWidth, kHeight, canvas.get());
    QCoreApplication::setAttribute(Qt::AA_DontCheckOpenGLContextThreadAffinity, false);
    holdOpenGLDriver();
    ASSERT_EQ(1, drawnFrame.renders);
    const std::vector<unsigned char>& frame = drawnFrame.bytes;
    const uint32_t rowBytes = drawnFrame.rowBytes;
    ASSERT_EQ(size_t(rowBytes) * kHeight, frame.size());

    // What the view's framebuffer holds, and what the window shows on the screen.
    const QImage drawn = canvas->readFrameBuffer();
    ASSERT_EQ(QSize(int(kWidth), int(kHeight)), drawn.size());
    EXPECT_EQ(0, differingRows(frame, rowBytes, drawn));
    QImage shown;
    spinUntil([&] {
        shown = view.screen()->grabWindow(view.winId()).toImage();
        return shown.size() == drawn.size() && differingRows(frame, rowBytes, shown) == 0;
    });
    EXPECT_EQ(0, differingRows(frame, rowBytes, shown)) << "the frame on the screen";
    // The black square of the test source at (100..199, 100..199), the picture's top left at the top.
    EXPECT_EQ(QColor(Qt::black), shown.pixelColor(150, 150));
    EXPECT_EQ(QColor(0x7F, 0x7F, 0x7F), shown.pixelColor(10, 10));
}
