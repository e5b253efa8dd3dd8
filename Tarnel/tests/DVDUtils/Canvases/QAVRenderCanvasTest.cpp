// Render canvases: the factory's closed table of names, the offscreen choice by preference, sizes and
// orientations, the view canvas's forwarding, and memory canvases drawn on a headless context.
#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "DVDUtils/ViewingTransform/QAVViewingTransform.h"
#include "Runtime/Log.h"
#include "Runtime/UserDefaults.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A hosting view that answers a frame and notes the operations passed to it.
class RecordingView : public QAVCanvasHostView {
public:
    QStringList calls;
    QAVRect viewFrame() const override { return {{10, 20}, {640, 360}}; }
    bool makeViewContextCurrent() override
    {
        calls << "makeCurrent";
        return false;
    }
    void setViewSwapInterval(uint32_t interval) override { calls << QStringLiteral("swap %1").arg(interval); }
    void setNTSC(bool ntsc) override { calls << QStringLiteral("ntsc %1").arg(ntsc); }
    void selectAdjacentSubtitleClip(bool next) override { calls << QStringLiteral("adjacent %1").arg(next); }
    QColor videoBackgroundColor() const override { return Qt::blue; }
    QWidget* showSubviewInOverlayWindow(QWidget* view) override
    {
        calls << "overlay";
        return view;
    }
};

QVariantMap sizeConfig(QVariant width, QVariant height, QVariant rowBytes = {})
{
    QVariantMap config{{"width", width}, {"height", height}};
    if (rowBytes.isValid())
        config.insert("rowBytes", rowBytes);
    return config;
}

QAVRenderCanvasRef make(const QString& name, const QVariantMap& config)
{
    return QAVRenderCanvasRef::adopt(QAVRenderCanvasFactory::createCanvas(name, config));
}

// The user's hardware-renderer preference for one test, removed again at the end.
class HardwarePreference {
public:
    explicit HardwarePreference(std::optional<bool> value)
    {
        if (value)
            VEZIUserPreferences().setUseHardwareRenderer(*value);
        else
            Platform::UserDefaults::standard().removeObjectForKey(kKey);
    }
    ~HardwarePreference() { Platform::UserDefaults::standard().removeObjectForKey(kKey); }

private:
    const QString kKey = QStringLiteral("VEZIDefaultMenuHardwareRenderer");
};

} // namespace

TEST(QAVRenderCanvasFactory, MakesOnlyTheClassesNamedExactly)
{
    RecordingView view;
    const QVariantMap viewConfig{{"view", QVariant::fromValue<QAVCanvasHostView*>(&view)}};
    const QVariantMap size = sizeConfig(64, 32);
    const struct {
        const char* name;
        QVariantMap config;
        const char* made; // null: none
    } cases[] = {
        {"QAVOpenGLViewCanvas", viewConfig, "QAVOpenGLViewCanvas"},
        {"QAVOpenGLViewCanvas", {}, nullptr}, // no view to draw into
        {"QAVVideoMemoryCanvas", size, "QAVVideoMemoryCanvas"},
        {"QAVSystemMemoryCanvas", size, "QAVSystemMemoryCanvas"},
        {"qavsystemmemorycanvas", size, nullptr},
        {"QAVSystemMemoryCanvas ", size, nullptr},
        {"", size, nullptr},
        {"QAVRenderCanvas", size, nullptr},
        {"QAVViewingTransform", size, nullptr},
        // Sizes no framebuffer takes, and rows shorter than the picture.
        {"QAVSystemMemoryCanvas", sizeConfig(0, 32), nullptr},
        {"QAVSystemMemoryCanvas", sizeConfig(-1, 32), nullptr},
        {"QAVVideoMemoryCanvas", sizeConfig(64, 70000), nullptr},
        {"QAVSystemMemoryCanvas", sizeConfig(64, 32, 255), nullptr},
        {"QAVSystemMemoryCanvas", sizeConfig("64", "32"), "QAVSystemMemoryCanvas"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + QVariant(c.config).toString().toStdString());
        QAVRenderCanvasRef canvas = make(c.name, c.config);
        if (!c.made) {
            EXPECT_FALSE(canvas);
            continue;
        }
        ASSERT_TRUE(canvas);
        EXPECT_EQ(QString(c.made), canvas->className());
        EXPECT_EQ(1, canvas->referenceCount()) << "the caller's reference only";
    }
}

TEST(QAVRenderCanvasFactory, OffscreenFollowsTheHardwarePreference)
{
    const struct {
        std::optional<bool> preference;
        const char* made;
    } cases[] = {{std::nullopt, "QAVVideoMemoryCanvas"}, {true, "QAVVideoMemoryCanvas"}, {false, "QAVSystemMemoryCanvas"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.made);
        HardwarePreference preference(c.preference);
        QAVRenderCanvasRef canvas = make("QAVOffscreenCanvas", sizeConfig(720, 576, 3072));
        ASSERT_TRUE(canvas);
        EXPECT_EQ(QString(c.made), canvas->className());
        if (auto* memory = dynamic_cast<QAVSystemMemoryCanvas*>(canvas.get())) {
            EXPECT_EQ(3072u, memory->rowBytes()) << "the same configuration is passed on";
        }
    }
}

TEST(QAVRenderCanvas, RowBytesFramesAndOrientations)
{
    const struct {
        uint32_t width, rowBytes, expected;
    } rows[] = {{720, 0, 2880}, {721, 0, 2896}, {1, 0, 16}, {720, 4096, 4096}};
    for (const auto& r : rows) {
        QAVRenderCanvasRef canvas = QAVRenderCanvasRef::adopt(new QAVSystemMemoryCanvas(r.width, 2, r.rowBytes));
        EXPECT_EQ(r.expected, static_cast<QAVSystemMemoryCanvas*>(canvas.get())->rowBytes()) << r.width;
    }
    EXPECT_EQ(0u, QAVSystemMemoryCanvas::defaultRowBytes(0xFFFFFFFFu)) << "too wide for 32 bits";

    RecordingView view;
    QAVRenderCanvasRef base = QAVRenderCanvasRef::adopt(new QAVRenderCanvas);
    QAVRenderCanvasRef onScreen = QAVRenderCanvasRef::adopt(new QAVOpenGLViewCanvas(&view));
    QAVRenderCanvasRef system = make("QAVSystemMemoryCanvas", sizeConfig(720, 576));
    QAVRenderCanvasRef video = make("QAVVideoMemoryCanvas", sizeConfig(720, 576));
    const struct {
        QAVRenderCanvas* canvas;
        QAVRect frame;
        int32_t orientation;
    } cases[] = {
        {base.get(), {}, 0},
        {onScreen.get(), {{10, 20}, {640, 360}}, 2},
        {system.get(), {{0, 0}, {720, 576}}, 1},
        {video.get(), {{0, 0}, {720, 576}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.canvas->className().toStdString());
        EXPECT_EQ(c.frame, c.canvas->frame());
        EXPECT_EQ(c.orientation, c.canvas->orientation());
    }
    // The memory canvases' transforms are initialised with their frame (offscreen rows run upward).
    for (QAVRenderCanvas* memory : {system.get(), video.get()}) {
        ASSERT_NE(nullptr, memory->viewingTransform());
        const QAVProjectionSpec* projection = memory->viewingTransform()->projection();
        ASSERT_NE(nullptr, projection);
        EXPECT_EQ((QAVRect{{0, 0}, {720, 576}}), memory->viewingTransform()->viewport());
    }
    EXPECT_EQ(nullptr, base->viewingTransform());
    EXPECT_TRUE(base->readFrameBuffer().isNull());
    EXPECT_TRUE(system->readFrameBuffer().isNull());
}

TEST(QAVRenderCanvas, ViewCanvasPassesTheViewOperationsOn)
{
    RecordingView view;
    QAVRenderCanvasRef canvas = QAVRenderCanvasRef::adopt(new QAVOpenGLViewCanvas(&view));
    canvas->setSwapInterval(1);
    canvas->setNTSC(true);
    canvas->selectAdjacentSubtitleClip(false);
    QWidget* overlay = reinterpret_cast<QWidget*>(0x10);
    EXPECT_EQ(overlay, canvas->showSubviewInOverlayWindow(overlay));
    EXPECT_EQ(QColor(Qt::blue), canvas->videoBackgroundColor());
    EXPECT_EQ(&view, canvas->view());
    EXPECT_EQ((QStringList{"swap 1", "ntsc 1", "adjacent 0", "overlay"}), view.calls);
}

// A view or memory canvas without a context reports that once and draws nothing.
TEST(QAVRenderCanvas, WithoutAContextItReportsOnceAndDrawsNothing)
{
    std::vector<QString> log;
    const Platform::LogSink previous = Platform::setLogSink([&](const QString& line) { log.push_back(line); });
    RecordingView view;
    QAVRenderCanvasRef onScreen = QAVRenderCanvasRef::adopt(new QAVOpenGLViewCanvas(&view));
    QAVRenderCanvasRef offscreen = QAVRenderCanvasRef::adopt(new QAVSystemMemoryCanvas(0, 16));
    const size_t beforeFrames = log.size();
    for (QAVRenderCanvas* canvas : {onScreen.get(), offscreen.get()}) {
        for (int frame = 0; frame < 3; ++frame) {
            canvas->beginFrame(uint64_t(frame));
            EXPECT_FALSE(canvas->hasCurrentContext());
            canvas->endFrame();
        }
    }
    Platform::setLogSink(previous);
    EXPECT_EQ(2u, log.size() - beforeFrames) << "one report for each canvas";
    EXPECT_EQ(nullptr, static_cast<QAVSystemMemoryCanvas*>(offscreen.get())->memory());
    EXPECT_EQ(nullptr, offscreen->_contextAuxiliary());
}

// Drawn on the headless context and copied into memory at the end of the frame: the bottom row of
// the framebuffer is the first row in memory, pixels are host-order ARGB words.
TEST(QAVRenderCanvas, SystemMemoryCanvasCopiesItsFrameIntoMemory)
{
    for (uint32_t rowBytes : {0u, 90u}) { // 90: rows that are no whole number of words
        SCOPED_TRACE(rowBytes);
        QAVRenderCanvasRef canvas = make("QAVSystemMemoryCanvas", sizeConfig(20, 10, rowBytes));
        ASSERT_TRUE(canvas);
        auto* memory = static_cast<QAVSystemMemoryCanvas*>(canvas.get());
        canvas->beginFrame(0);
        if (!canvas->hasCurrentContext())
            GTEST_SKIP() << "no headless OpenGL context";
        EXPECT_NE(nullptr, canvas->_contextAuxiliary());
        glDisable(GL_SCISSOR_TEST);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 20, 1); // OpenGL's bottom row
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        canvas->endFrame();
        canvas->doneCurrent();
        const auto word = [&](uint32_t x, uint32_t y) {
            uint32_t w;
            std::memcpy(&w, memory->memory() + size_t(y) * memory->rowBytes() + x * 4, 4);
            return w;
        };
        EXPECT_EQ(0xFF0000FFu, word(0, 0));
        EXPECT_EQ(0xFF0000FFu, word(19, 0));
        EXPECT_EQ(0xFFFF0000u, word(0, 1));
        EXPECT_EQ(0xFFFF0000u, word(19, 9));
    }
}

// A renderer's thread draws into an offscreen canvas while another thread reads the frame back: each
// thread's "current" is its own. The reader neither takes the drawer's context for current nor, by
// letting go of its own, takes the context from the drawer; once the drawer lets go, the reader gets it.
TEST(QAVRenderCanvas, OffscreenContextIsCurrentOnlyOnTheThreadThatMadeIt)
{
    QAVRenderCanvasRef canvas = make("QAVVideoMemoryCanvas", sizeConfig(8, 8, 0));
    ASSERT_TRUE(canvas);
    canvas->makeCurrent();
    if (!canvas->hasCurrentContext())
        GTEST_SKIP() << "no headless OpenGL context";
    canvas->doneCurrent();
    EXPECT_FALSE(canvas->hasCurrentContext());

    std::mutex lock;
    std::condition_variable changed;
    int step = 0; // 1: the drawer holds the context; 2: the reader has looked; 3: the drawer let go
    bool drawerHeld = false, drawerKept = false, drawerDrew = false;
    const auto waitFor = [&](int wanted) {
        std::unique_lock held(lock);
        changed.wait(held, [&] { return step >= wanted; });
    };
    const auto advance = [&](int to) {
        std::lock_guard held(lock);
        step = to;
        changed.notify_all();
    };
    std::thread drawer([&] {
        canvas->beginFrame(0);
        drawerHeld = canvas->hasCurrentContext();
        advance(1);
        waitFor(2);
        drawerKept = canvas->hasCurrentContext();
        if (drawerKept) {
            glClearColor(0, 1, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            glFinish();
            drawerDrew = glGetError() == GL_NO_ERROR;
        }
        canvas->doneCurrent();
        advance(3);
    });
    waitFor(1);
    EXPECT_FALSE(canvas->hasCurrentContext()) << "the drawer's context is not current here";
    canvas->doneCurrent(); // what a reader does when it is done, here with nothing of its own
    advance(2);
    waitFor(3);
    drawer.join();
    EXPECT_TRUE(drawerHeld);
    EXPECT_TRUE(drawerKept) << "the reader's doneCurrent left the drawer's context alone";
    EXPECT_TRUE(drawerDrew);
    canvas->makeCurrent();
    ASSERT_TRUE(canvas->hasCurrentContext()) << "the reader gets the context the drawer let go";
    GLubyte pixel[4] = {};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(255, pixel[1]) << "the drawer's frame";
    canvas->doneCurrent();
}
