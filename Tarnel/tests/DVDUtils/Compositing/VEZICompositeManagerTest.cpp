// The compositor on headless canvases: a whole frame of content, two memory layers (one half
// transparent), a stippled and a filled rectangle and a line read back region by region; the
// placement of a layer's quadrilateral; fades; the order of layers and drawings; the display list
// following the drawing list; the read-back and viewport sizes; the drawing lock shared by two
// threads drawing at once; and a view's context handed from a thread that held it outside a drawing
// to a thread waiting for it inside one.
#include "CompositingTestSupport.h"
#include "../MediaPipeline/MPLTestWatchdog.h"

#include "DVDUtils/Compositing/VEZICompositeDrawing.h"
#include "DVDUtils/Compositing/VEZICompositeLayerBase.h"
#include "DVDUtils/Compositing/VEZICompositeManager.h"
#include "DVDUtils/Compositing/VEZIOpenGLStackInfo.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

namespace {

// A layer of one colour (a premultiplied word).
std::shared_ptr<VEZICompositeLayerBase> filledLayer(int32_t width, int32_t height, uint32_t word)
{
    auto layer = std::make_shared<VEZICompositeLayerBase>(width, height);
    for (int32_t y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(layer->getComposedMemory() + size_t(y) * size_t(layer->getColorBytesPerRow()));
        std::fill(row, row + width, word);
    }
    return layer;
}

class CompositorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        canvas = new CompositingTestCanvas(320, 240);
        if (!canvas->valid())
            GTEST_SKIP() << "no headless OpenGL";
        compositor = VEZICompositeManager::initWithCanvas(canvas, &content, VEZICompositeManager::kCompositeEngineOpenGL);
        ASSERT_TRUE(compositor);
        compositor->reshape();
    }
    void TearDown() override
    {
        compositor.reset();
        if (canvas)
            canvas->release();
    }
    VEZICompositorStackInfo* show(const std::shared_ptr<VEZICompositeLayerBase>& layer, float x, float y)
    {
        VEZICompositorStackInfo* info = compositor->insertOverlayLayer(layer, nullptr);
        info->setVisible(true);
        info->moveTo(x, y);
        return info;
    }
    QImage frame()
    {
        compositor->flushOverlay();
        return compositor->readFrameBuffer();
    }

    CompositingTestCanvas* canvas = nullptr;
    ClearingDelegate content;
    std::unique_ptr<VEZICompositeManager> compositor;
};

// A hosting view over a headless context that one thread at a time holds, as an on-screen view's is:
// a make-current waits while another thread holds it. `afterLetGo` runs on the thread that lets go,
// once it has let go, so that a test can choose what the waiting thread does before the let-go returns.
class TakingTurnsView : public QAVCanvasHostView {
public:
    TakingTurnsView() : m_context(new Platform::HeadlessGLContext(64, 64)) {}
    ~TakingTurnsView() override { m_context->release(); }
    bool valid() const { return m_context->valid(); }

    bool makeViewContextCurrent() override
    {
        std::unique_lock lock(m_mutex);
        if (m_holder != std::this_thread::get_id()) {
            ++m_waits;
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return m_holder == std::thread::id(); });
            m_holder = std::this_thread::get_id();
        }
        if (m_context->makeCurrent())
            return true;
        m_holder = std::thread::id();
        m_changed.notify_all();
        return false;
    }
    void doneViewContextCurrent() override
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_holder != std::this_thread::get_id())
                return;
            m_context->doneCurrent();
            m_holder = std::thread::id();
            m_changed.notify_all();
        }
        if (std::function<void()> hook = std::exchange(afterLetGo, {}))
            hook();
    }
    bool viewContextHeldByThisThread() const override
    {
        std::lock_guard lock(m_mutex);
        return m_holder == std::this_thread::get_id();
    }
    bool heldByAnyThread() const
    {
        std::lock_guard lock(m_mutex);
        return m_holder != std::thread::id();
    }
    // Returns once `count` make-currents in all have come to wait for another thread's hold.
    void waitForWaits(int count)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_waits >= count; });
    }

    std::function<void()> afterLetGo;

private:
    Platform::HeadlessGLContext* m_context;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread::id m_holder;
    int m_waits = 0;
};

// The view's canvas, telling when one thread's doneCurrent has returned.
class NotifyingViewCanvas : public QAVOpenGLViewCanvas {
public:
    using QAVOpenGLViewCanvas::QAVOpenGLViewCanvas;
    void doneCurrent() override
    {
        QAVOpenGLViewCanvas::doneCurrent();
        if (std::this_thread::get_id() != notifiedThread)
            return;
        if (std::function<void()> hook = std::exchange(afterDone, {}))
            hook();
    }
    std::thread::id notifiedThread;
    std::function<void()> afterDone;
};

// Steps two threads go through in turn.
class Steps {
public:
    void advance(int to)
    {
        std::lock_guard lock(m_mutex);
        m_step = to;
        m_changed.notify_all();
    }
    void waitFor(int step)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_step >= step; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_step = 0;
};

} // namespace

// One thread holds the view's context from outside a drawing (a make-current of the layers' set-up)
// while a render thread, inside a frame, has the drawing lock and waits for the context. The holder
// comes to the drawing lock and lets go of the context first; the render thread has it before that
// let-go has returned (the order a loaded machine may take). The render thread's frame is still its
// own to draw and to end: its unlock gives the context back, and the first thread then gets the lock
// and the context. A frame that took its context for not current kept it for good, and the first
// thread waited for it under the drawing lock, which the render thread's next frame waited for.
TEST(VEZICompositeManager, AContextHandedToAThreadWaitingInsideAFrameIsThatThreadsToEnd)
{
    Watchdog watchdog("the view's context handed to a render thread inside a frame", 120);
    TakingTurnsView view;
    if (!view.valid())
        GTEST_SKIP() << "no headless OpenGL";
    auto* canvas = new NotifyingViewCanvas(&view);
    ClearingDelegate content;
    auto compositor = VEZICompositeManager::initWithCanvas(canvas, &content, VEZICompositeManager::kCompositeEngineOpenGL);
    ASSERT_TRUE(compositor);
    compositor->reshape();
    ASSERT_FALSE(view.heldByAnyThread()) << "the set-up's drawing let go";

    canvas->makeCurrent(); // the hold from outside a drawing
    ASSERT_TRUE(canvas->hasCurrentContext());
    enum { kRenderInFrame = 1, kHolderLetGo, kRenderDone };
    Steps steps;
    bool renderHeldInFrame = false, renderKeptAfterFrame = true;
    std::thread render([&] {
        compositor->lock(); // the drawing lock, then a wait for the context
        steps.advance(kRenderInFrame);
        steps.waitFor(kHolderLetGo);
        renderHeldInFrame = canvas->hasCurrentContext();
        compositor->unlock();
        renderKeptAfterFrame = view.viewContextHeldByThisThread();
        if (renderKeptAfterFrame)
            view.doneViewContextCurrent(); // so that the test goes on to report it
        steps.advance(kRenderDone);
    });
    view.waitForWaits(1);
    bool holderSawTheRenderThreadsContext = true;
    view.afterLetGo = [&] {
        steps.waitFor(kRenderInFrame);
        holderSawTheRenderThreadsContext = canvas->hasCurrentContext();
    };
    canvas->notifiedThread = std::this_thread::get_id();
    canvas->afterDone = [&] { steps.advance(kHolderLetGo); };
    compositor->lock();
    EXPECT_TRUE(canvas->hasCurrentContext()) << "the context comes back with the drawing lock";
    compositor->unlock();
    EXPECT_FALSE(view.heldByAnyThread()) << "and goes with it";
    steps.waitFor(kRenderDone);
    render.join();
    EXPECT_FALSE(holderSawTheRenderThreadsContext) << "another thread's hold is not current here";
    EXPECT_TRUE(renderHeldInFrame) << "the render thread's frame has the context it waited for";
    EXPECT_FALSE(renderKeptAfterFrame) << "the render thread's frame let go of the context";
    compositor.reset();
    canvas->release();
}

TEST(VEZICompositeManager, NoCanvasNoCompositor)
{
    ClearingDelegate content;
    EXPECT_FALSE(VEZICompositeManager::initWithCanvas(nullptr, &content, 2));
}

TEST_F(CompositorTest, AFrameOfContentLayersAndDrawingsMatchesRegionByRegion)
{
    const QColor background(0, 0, 64);
    // Half-transparent green inserted first, so that it ends on top of the opaque red.
    auto green = filledLayer(80, 60, 0x80008000u);
    auto red = filledLayer(80, 60, 0xFFFF0000u);
    show(green, 60, 50);
    show(red, 20, 20);
    auto stippled = std::make_shared<VEZICompositeRect>(QAVRect{{150, 20}, {100, 80}}, 1.0f, Qt::white);
    stippled->setLinePattern(0x00FF);
    compositor->insertOverlayDrawing(stippled, nullptr);
    compositor->insertOverlayDrawing(
        std::make_shared<VEZICompositeRect>(QAVRect{{150, 140}, {60, 40}}, 0.0f, QColor(255, 0, 255)), nullptr);
    compositor->insertOverlayDrawing(
        std::make_shared<VEZICompositeLine>(VEZIPoint{20, 200.5f}, VEZIPoint{120, 200.5f}, 3.0f, QColor(0, 255, 255)),
        nullptr);
    compositor->refreshDrawing();

    const QImage image = frame();
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(QSize(320, 240), image.size());
    const struct {
        const char* name;
        QRect region;
        QColor colour;
    } regions[] = {
        {"background", QRect(0, 0, 320, 15), background},
        {"red alone", QRect(22, 22, 36, 26), QColor(255, 0, 0)},
        {"green over red", QRect(62, 52, 36, 26), QColor(127, 128, 0)},
        {"green over background", QRect(102, 82, 36, 26), QColor(0, 128, 32)},
        {"inside the outline", QRect(153, 23, 94, 74), background},
        {"filled rectangle", QRect(150, 140, 60, 40), QColor(255, 0, 255)},
        {"line", QRect(22, 200, 96, 1), QColor(0, 255, 255)},
        {"above the line", QRect(22, 196, 96, 2), background},
        {"below the line", QRect(22, 204, 96, 2), background},
    };
    for (const auto& r : regions)
        EXPECT_TRUE(regionIs(image, r.region, r.colour, 1, r.name));

    // The outline's left edge runs in dashes of 8 pixels: about half of the column is white.
    int white = 0;
    for (int y = 24; y < 96; ++y)
        for (int x = 148; x <= 151; ++x)
            if (image.pixel(x, y) == 0xFFFFFFFFu)
                ++white;
    EXPECT_GT(white, 72 / 4) << "the outline is drawn";
    EXPECT_LT(white, 72 * 3 / 4) << "the outline is stippled";
    EXPECT_EQ((std::vector<uint64_t>{0}), canvas->beginTimes);
}

TEST_F(CompositorTest, AnOutputRectangleIsTruncatedAndFadesBlendByThePremultipliedRule)
{
    auto white = filledLayer(50, 50, 0xFFFFFFFFu);
    VEZICompositorStackInfo* info = compositor->insertOverlayLayer(white, nullptr);
    info->setVisible(true);
    info->setOutputRect(QAVRect{{10.7f, 20.2f}, {100.6f, 50.9f}});
    content.background = Qt::black;
    QImage image = frame();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(regionIs(image, QRect(10, 20, 100, 50), Qt::white, 1, "quadrilateral"));
    EXPECT_TRUE(regionIs(image, QRect(9, 20, 1, 50), Qt::black, 1, "left of it"));
    EXPECT_TRUE(regionIs(image, QRect(110, 20, 1, 50), Qt::black, 1, "right of it"));
    EXPECT_TRUE(regionIs(image, QRect(10, 19, 100, 1), Qt::black, 1, "above it"));
    EXPECT_TRUE(regionIs(image, QRect(10, 70, 100, 1), Qt::black, 1, "below it"));

    // Half faded: the colour's alpha scales the source, which counts as not premultiplied. Half of
    // 255 is a tie that rasterisers round and blend in 8 bits their own way, a step or two either side.
    info->setFade(0.5f);
    image = frame();
    EXPECT_TRUE(regionIs(image, QRect(10, 20, 100, 50), QColor(128, 128, 128), 3, "half faded"));
    info->setVisible(false);
    image = frame();
    EXPECT_TRUE(regionIs(image, QRect(10, 20, 100, 50), Qt::black, 0, "hidden"));
}

TEST_F(CompositorTest, TheFirstLayerEndsOnTopAndDrawingsLieBelowLayers)
{
    auto a = filledLayer(40, 40, 0xFFFF0000u);
    auto b = filledLayer(40, 40, 0xFF0000FFu);
    VEZICompositorStackInfo* infoA = show(a, 0, 0);
    VEZICompositorStackInfo* infoB = show(b, 0, 0);
    EXPECT_EQ(0, compositor->_getLayerStackInfoPairIndexForLayer(a.get()));
    EXPECT_EQ(1, compositor->_getLayerStackInfoPairIndexForLayer(infoB));
    EXPECT_EQ(-1, compositor->_getLayerStackInfoPairIndexForLayer(&content));
    compositor->insertOverlayDrawing(std::make_shared<VEZICompositeRect>(QAVRect{{0, 0}, {80, 80}}, 0.0f, Qt::green),
                                     nullptr);
    compositor->refreshDrawing();
    QImage image = frame();
    EXPECT_TRUE(regionIs(image, QRect(0, 0, 40, 40), Qt::red, 0, "A over B"));
    EXPECT_TRUE(regionIs(image, QRect(45, 45, 30, 30), Qt::green, 0, "the drawing beside the layers"));

    // A layer inserted behind A takes A's place in the list and so lies over it.
    auto c = filledLayer(40, 40, 0xFFFFFF00u);
    VEZICompositorStackInfo* infoC = compositor->insertOverlayLayer(c, a.get());
    infoC->setVisible(true);
    EXPECT_EQ(0, compositor->_getLayerStackInfoPairIndexForLayer(infoC));
    image = frame();
    EXPECT_TRUE(regionIs(image, QRect(0, 0, 40, 40), Qt::yellow, 0, "the new first entry"));

    compositor->removeOverlayLayerByStackInfo(infoC);
    compositor->removeOverlayLayerByStackInfo(infoA);
    EXPECT_EQ(1u, compositor->overlayLayerCount());
    image = frame();
    EXPECT_TRUE(regionIs(image, QRect(0, 0, 40, 40), Qt::blue, 0, "B alone"));
}

TEST_F(CompositorTest, TheDisplayListFollowsTheDrawingList)
{
    auto rect = std::make_shared<VEZICompositeRect>(QAVRect{{10, 10}, {20, 20}}, 0.0f, Qt::white);
    auto under = std::make_shared<VEZICompositeRect>(QAVRect{{15, 15}, {20, 20}}, 0.0f, Qt::red);
    compositor->insertOverlayDrawing(rect, nullptr);
    compositor->insertOverlayDrawing(under, rect.get());
    compositor->refreshDrawing();
    QImage image = frame();
    EXPECT_NE(0u, compositor->drawObjectDisplayList());
    EXPECT_TRUE(regionIs(image, QRect(16, 16, 14, 14), Qt::white, 0, "inserted before: drawn under"));
    EXPECT_TRUE(regionIs(image, QRect(31, 31, 4, 4), Qt::red, 0, "the lower drawing"));

    // Without refreshDrawing the old list keeps being drawn.
    compositor->removeOverlayDrawing(rect.get());
    compositor->removeOverlayDrawing(under.get());
    image = frame();
    EXPECT_TRUE(regionIs(image, QRect(16, 16, 14, 14), Qt::white, 0, "not yet rebuilt"));
    compositor->refreshDrawing();
    image = frame();
    EXPECT_EQ(0u, compositor->drawObjectDisplayList());
    EXPECT_TRUE(regionIs(image, QRect(10, 10, 30, 30), content.background, 0, "no drawings"));
}

TEST_F(CompositorTest, ContentTimeViewportAndAFailingFrame)
{
    content.time = 27027000;
    compositor->flushOverlay();
    EXPECT_EQ(27027000u, canvas->beginTimes.back());

    const struct {
        QAVRect frame;
        std::array<GLint, 4> viewport;
    } cases[] = {{{{0, 0}, {0, 0}}, {0, 0, 1, 1}}, {{{0, 0}, {200.9f, 100.5f}}, {0, 0, 200, 100}}};
    for (const auto& c : cases) {
        canvas->setFrame(c.frame);
        compositor->reshape();
        compositor->lock();
        std::array<GLint, 4> viewport{};
        glGetIntegerv(GL_VIEWPORT, viewport.data());
        compositor->unlock();
        EXPECT_EQ(c.viewport, viewport);
    }
    EXPECT_TRUE(compositor->readFrameBuffer().size() == QSize(200, 100));
    canvas->setFrame(QAVRect{});
    EXPECT_TRUE(compositor->readFrameBuffer().isNull());

    // A content that throws: the frame is closed and the lock free for another thread.
    content.throwing = true;
    compositor->flushOverlay();
    auto other = std::async(std::launch::async, [&] {
        compositor->lock();
        compositor->unlock();
        return true;
    });
    ASSERT_EQ(std::future_status::ready, other.wait_for(std::chrono::seconds(30)));
    EXPECT_TRUE(other.get());
}

TEST(VEZICompositeManager, ReadFrameBufferAnswersTheCanvasSizeUpright)
{
    QAVRenderCanvasRef canvas = QAVRenderCanvasRef::adopt(QAVRenderCanvasFactory::createCanvas(
        QStringLiteral("QAVVideoMemoryCanvas"), {{QStringLiteral("width"), 720}, {QStringLiteral("height"), 480}}));
    ASSERT_TRUE(canvas);
    if (!dynamic_cast<QAVOffscreenCanvas*>(canvas.get())->hasContext())
        GTEST_SKIP() << "no headless OpenGL";
    ClearingDelegate content;
    auto compositor = VEZICompositeManager::initWithCanvas(canvas.get(), &content, 2);
    compositor->reshape();
    auto top = filledLayer(720, 10, 0xFFFFFFFFu);
    VEZICompositorStackInfo* info = compositor->insertOverlayLayer(top, nullptr);
    info->setVisible(true);
    compositor->flushOverlay();
    const QImage image = compositor->readFrameBuffer();
    ASSERT_EQ(QSize(720, 480), image.size());
    EXPECT_EQ(2880, image.bytesPerLine());
    EXPECT_TRUE(regionIs(image, QRect(0, 0, 720, 10), Qt::white, 0, "the layer's first rows at the top"));
    EXPECT_TRUE(regionIs(image, QRect(0, 10, 720, 470), content.background, 0, "the rest"));
}

TEST_F(CompositorTest, TwoThreadsDrawInTurnWithoutTornFrames)
{
    auto layer = filledLayer(320, 240, 0xFF000000u);
    VEZICompositorStackInfo* info = show(layer, 0, 0);
    // Each thread paints the layer its own colour and reads the frame back while it holds the lock.
    const auto drawFrames = [&](uint32_t base) {
        int torn = 0;
        for (uint32_t i = 0; i < 40; ++i) {
            const uint32_t word = 0xFF000000u | base | (i << 1);
            compositor->lock();
            for (int32_t y = 0; y < layer->getPixelHeight(); ++y) {
                auto* row = reinterpret_cast<uint32_t*>(layer->getComposedMemory() +
                                                        size_t(y) * size_t(layer->getColorBytesPerRow()));
                std::fill(row, row + layer->getPixelWidth(), word);
            }
            info->setDirty(true);
            compositor->flushOverlay();
            const QImage image = compositor->readFrameBuffer().convertToFormat(QImage::Format_ARGB32);
            compositor->unlock();
            for (int y = 0; y < image.height(); y += 7)
                for (int x = 0; x < image.width(); x += 5)
                    if (image.pixel(x, y) != word)
                        ++torn;
            if (image.isNull())
                ++torn;
        }
        return torn;
    };
    auto decoder = std::async(std::launch::async, drawFrames, 0x00FF0000u);
    const int tornHere = drawFrames(0x000000FFu);
    ASSERT_EQ(std::future_status::ready, decoder.wait_for(std::chrono::seconds(120))) << "deadlock";
    EXPECT_EQ(0, decoder.get());
    EXPECT_EQ(0, tornHere);
}
