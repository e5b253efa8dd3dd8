// The on-screen canvas in a real window: a test-source frame drawn through the render-canvas renderer
// (on its render thread) into a view canvas stands upright in the window, pixel for pixel. A renderer
// drawing on its thread while the window paints, resizes and composes the view never shares a context
// with the GUI thread, and what it drew is what the view reads back.
#include "DVDUtils/Canvases/QAVOpenGLView.h"
#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "UITestSupport.h"
#include "../../DVDUtils/MPLFilters/RenderCanvasTestChain.h"
#include "../../DVDUtils/MediaPipeline/MPLTestWatchdog.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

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

// Qt makes the widget's own context current on the GUI thread whenever it paints, resizes or composes
// the window (the composition without telling the view first). The driver cannot take one context
// current on two threads: a renderer must draw with a context of its own.
TEST(QAVOpenGLView, RenderersDrawWithTheirOwnContextWhileTheWindowComposes)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "no display for an OpenGL window";
    Watchdog watchdog("a renderer drawing while the window composes", 300);
    QAVOpenGLView view;
    view.resize(160, 120);
    view.show();
    ASSERT_TRUE(spinUntil([&] { return view.isValid() && view.windowHandle() && view.windowHandle()->isExposed(); }));
    turnEventLoop();

    // A frame in a colour of its own for each number.
    const auto colour = [](int frame) { return QColor::fromHsv(frame * 37 % 360, 255, 200); };
    const auto draw = [&](int frame, QOpenGLContext** used) {
        if (!view.makeViewContextCurrent())
            return false;
        QOpenGLContext* current = QOpenGLContext::currentContext();
        if (used)
            *used = current;
        const QColor c = colour(frame);
        current->functions()->glClearColor(c.redF(), c.greenF(), c.blueF(), 1);
        current->functions()->glClear(GL_COLOR_BUFFER_BIT);
        view.doneViewContextCurrent();
        return true;
    };

    constexpr int kFrames = 120;
    std::atomic<int> drawn{0};
    std::atomic<bool> failed{false}, sharedTheWidgetsContext{false};
    std::thread renderer([&] {
        for (int frame = 1; frame <= kFrames; ++frame) {
            QOpenGLContext* used = nullptr;
            if (!draw(frame, &used))
                failed = true;
            if (used == view.context())
                sharedTheWidgetsContext = true;
            drawn = frame;
        }
    });
    // Meanwhile the window paints, composes and is resized (which makes the widget's texture again).
    for (int i = 0; drawn < kFrames && i < 100000; ++i) {
        if (i % 40 == 20)
            view.resize(i % 80 == 20 ? 200 : 160, 120);
        view.update();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    renderer.join();
    EXPECT_FALSE(failed) << "the view had no context to draw with";
    EXPECT_FALSE(sharedTheWidgetsContext) << "a renderer drew with the widget's own context";

    // A resize handled after the renderer's last frame gives the widget a new, empty texture, as a resize
    // does: once the window has settled the renderer draws its last frame again.
    turnEventLoop();
    std::thread settled([&] {
        if (!draw(kFrames, nullptr))
            failed = true;
    });
    settled.join();
    EXPECT_FALSE(failed) << "the view had no context to draw with once the window settled";

    // What the last frame drew is what the view shows, read on the GUI thread and by a renderer.
    QImage shown = view.readFrameBuffer();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2).rgb(), colour(kFrames).rgb());
    QImage readByRenderer;
    std::thread reader([&] {
        if (view.makeViewContextCurrent()) {
            readByRenderer = view.readFrameBuffer();
            view.doneViewContextCurrent();
        }
    });
    reader.join();
    EXPECT_EQ(readByRenderer.convertToFormat(QImage::Format_RGB32), shown.convertToFormat(QImage::Format_RGB32));

    // After a resize the renderer draws into the widget's new texture, at its new size.
    view.resize(240, 100);
    ASSERT_TRUE(spinUntil([&] { return view.readFrameBuffer().size() == QSize(240, 100) * view.devicePixelRatio(); }));
    std::thread last([&] { draw(kFrames + 1, nullptr); });
    last.join();
    shown = view.readFrameBuffer();
    EXPECT_EQ(shown.pixelColor(shown.width() - 2, shown.height() - 2).rgb(), colour(kFrames + 1).rgb());
    holdOpenGLDriver();
}

// The window's composition waits for a renderer's frame, but a renderer that waits for the GUI thread
// while it holds the view (for the window to be composed, here) does not stop the window.
TEST(QAVOpenGLView, TheWindowComposesWhileARendererHoldingTheViewWaitsForIt)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "no display for an OpenGL window";
    Watchdog watchdog("a composition while a renderer holds the view", 300);
    QAVOpenGLView view;
    view.resize(160, 120);
    view.show();
    ASSERT_TRUE(spinUntil([&] { return view.isValid() && view.windowHandle() && view.windowHandle()->isExposed(); }));
    turnEventLoop();
    std::atomic<int> compositions{0};
    QObject::connect(&view, &QOpenGLWidget::frameSwapped, [&] { ++compositions; });

    std::atomic<bool> holding{false}, composedMeanwhile{false}, finished{false};
    std::thread renderer([&] {
        if (view.makeViewContextCurrent()) {
            holding = true;
            const int before = compositions;
            QElapsedTimer waited;
            waited.start();
            while (compositions == before && waited.elapsed() < 20000)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            composedMeanwhile = compositions != before;
            view.doneViewContextCurrent();
        }
        finished = true;
    });
    ASSERT_TRUE(spinUntil([&] { return holding || finished; }));
    EXPECT_TRUE(spinUntil([&] {
        view.update();
        return finished.load();
    }, 60000));
    renderer.join();
    EXPECT_TRUE(holding) << "the view had no context to draw with";
    EXPECT_TRUE(composedMeanwhile) << "the window was not composed while the renderer waited for it";
    holdOpenGLDriver();
}
