// A plain on-screen OpenGL view that hosts a QAVOpenGLViewCanvas: renderers draw into the widget's
// framebuffer between the canvas's beginFrame and endFrame (on their render thread or the GUI
// thread), and the widget shows what was drawn when the canvas lets go of its context. The editors'
// own views answer the view-related operations of the canvas; this one answers the drawing ones.
//
// Renderers never use the widget's own context: Qt makes that one current on the GUI thread whenever
// it needs to (a paint, a resize, the window's composition of the widget, which makes it current
// without asking before it announces itself), and one context current on two threads at once is what
// the driver cannot take (Mesa draws into the wrong framebuffer, then crashes or hangs). They draw
// with a context of the view's own that shares the widget's objects, into a framebuffer of that
// context over the widget's framebuffer texture. The GUI thread makes both contexts on the widget's
// own uses; a renderer only makes its context current on its thread.
//
// One thread at a time draws into the texture: a renderer from makeViewContextCurrent (which a thread
// may call again while it holds it) to doneViewContextCurrent, the GUI thread while the widget
// paints, resizes or reads its framebuffer back, after which it lets go again. A paint that comes
// while a renderer on another thread holds it is skipped: the texture keeps the renderer's frame,
// and the renderer's doneViewContextCurrent asks for the repaint that shows it. The window's
// composition of the texture (between aboutToCompose and frameSwapped, on the GUI thread) holds it
// too, waiting a while for the renderer's frame to end (kComposeWait): a renderer that holds it
// longer, or waits for the GUI thread while it holds it, costs one composition that may show its
// frame half drawn, never a window that stops.
#pragma once

#include "QAVRenderCanvas.h"

#include <QOpenGLWidget>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

class QAVOpenGLView : public QOpenGLWidget, public QAVCanvasHostView {
public:
    explicit QAVOpenGLView(QWidget* parent = nullptr);
    ~QAVOpenGLView() override;

    QAVRect viewFrame() const override;
    // False until the widget has made its context (it is shown). Waits while another thread holds it.
    bool makeViewContextCurrent() override;
    bool viewHasContext() const override { return isValid(); }
    // Lets go of the context and schedules the widget's repaint with what was drawn.
    void doneViewContextCurrent() override;
    bool viewContextHeldByThisThread() const override { return holdsContext(); }
    // The renderers' context (a QOpenGLContext), none before the widget is shown.
    void* viewContextHandle() const override;
    // Takes effect for a view not shown yet.
    void setViewSwapInterval(uint32_t interval) override;
    QColor videoBackgroundColor() const override { return Qt::black; }
    QImage readFrameBuffer() override;

protected:
    void paintGL() override {}
    // Moving the widget to another window or screen, and showing it, make QOpenGLWidget destroy or
    // remake its context and framebuffer: that waits while a renderer holds the context (the driver
    // can hang when a context current on another thread is destroyed).
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct DrawTarget;

    bool holdsContext() const { return m_holder.load() == std::this_thread::get_id(); }
    // Runs a use of the widget's own on the GUI thread under the context's lock (waiting for it, or
    // skipping the use when `wait` is false and another thread holds it), then lets go of the context.
    template <class Use>
    void useContext(bool wait, Use use);
    // GUI thread, under the lock, after a use of the widget's own: follows the widget's context and
    // framebuffer texture with the renderers' context and framebuffer.
    void followWidgetFramebuffer();
    // GUI thread: lets go of the context the window's composition holds, if it holds it.
    void endComposeHold();
    // Makes the renderers' context current on this thread with its framebuffer bound; false without one.
    bool makeDrawContextCurrent();

    static constexpr std::chrono::milliseconds kComposeWait{200};

    std::timed_mutex m_contextLock;
    std::atomic<std::thread::id> m_holder{}; // the renderer's thread that holds the context
    bool m_composing = false; // GUI thread only: the window composes and holds the context
    bool m_guiUses = false;   // GUI thread only: a use of the widget's own holds it
    std::unique_ptr<DrawTarget> m_draw; // under m_contextLock
    std::atomic<void*> m_drawContextHandle{nullptr}; // m_draw's context, for viewContextHandle
};
