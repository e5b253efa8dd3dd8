// An offscreen canvas drawn on the GUI thread while a window's OpenGL context is current there (as
// it is after the window painted an OpenGL view): the canvas has its context and draws, and the
// window's context is the toolkit's to make current again afterwards, so that the window keeps
// drawing its own picture.
#include "DVDUtils/Canvases/QAVOpenGLView.h"
#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "UITestSupport.h"

#include <GL/gl.h>

#include <QGuiApplication>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstring>

namespace {

// A view that paints itself one colour through its own context.
class ColourView : public QAVOpenGLView {
protected:
    void paintGL() override
    {
        QOpenGLFunctions* gl = context()->functions();
        gl->glClearColor(0.0f, 0.5f, 1.0f, 1.0f);
        gl->glClear(GL_COLOR_BUFFER_BIT);
    }
};

// Draws one frame of a solid colour into a memory canvas; its first pixel (ARGB), 0 when nothing drew.
uint32_t drawIntoMemoryCanvas(QAVSystemMemoryCanvas& canvas)
{
    canvas.beginFrame(0);
    if (!canvas.hasCurrentContext())
        return 0;
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    canvas.endFrame();
    canvas.doneCurrent();
    uint32_t pixel = 0;
    if (canvas.memory())
        std::memcpy(&pixel, canvas.memory(), sizeof pixel);
    return pixel;
}

} // namespace

TEST(OffscreenCanvasBesideWindow, DrawsWhileTheWindowContextIsCurrentAndLeavesTheWindowDrawing)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "no display for an OpenGL window";
    ColourView view;
    view.setFixedSize(160, 120);
    view.show();
    ASSERT_TRUE(spinUntil([&] { return view.isValid() && view.windowHandle() && view.windowHandle()->isExposed(); }))
        << "the view made no OpenGL context";
    turnEventLoop();

    // Both ways a canvas meets the window's context: made while it is current, and drawn while it is.
    for (const bool madeBeside : {true, false}) {
        SCOPED_TRACE(madeBeside ? "made while the window's context is current" : "drawn while it is current");
        std::unique_ptr<QAVSystemMemoryCanvas> canvas;
        if (!madeBeside)
            canvas = std::make_unique<QAVSystemMemoryCanvas>(64, 48);
        view.makeCurrent();
        ASSERT_EQ(QOpenGLContext::currentContext(), view.context());
        if (madeBeside)
            canvas = std::make_unique<QAVSystemMemoryCanvas>(64, 48);
        ASSERT_TRUE(canvas->hasContext());
        EXPECT_EQ(drawIntoMemoryCanvas(*canvas), 0xFFFF0000u);
        canvas.reset();
        // What the toolkit takes as current is what the driver has current.
        EXPECT_EQ(QOpenGLContext::currentContext(), view.context());

        // The window's picture is its own, read through its context.
        const QImage shown = view.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(shown.isNull());
        EXPECT_EQ(shown.pixel(80, 60), qRgb(0, 128, 255)) << std::hex << shown.pixel(80, 60);
        EXPECT_EQ(shown.pixel(2, 2), qRgb(0, 128, 255)) << std::hex << shown.pixel(2, 2);
    }
}
