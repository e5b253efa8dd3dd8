// Render canvases: the surfaces a renderer draws into with OpenGL. A canvas supplies the context and
// makes it current, brackets each frame, tells which way its rows run (orientation), answers its
// rectangle in pixels and hands out the viewing transform that maps content pixels onto it.
//
// Every operation of the base does nothing and answers zero; each kind overrides what applies to it:
// - QAVOpenGLViewCanvas draws into an on-screen view (QAVCanvasHostView) and passes the view's own
//   operations on to it;
// - QAVOffscreenCanvas owns a headless context (a framebuffer object on Mesa's surfaceless EGL) and a
//   viewing transform; QAVVideoMemoryCanvas keeps its pixels in the framebuffer, QAVSystemMemoryCanvas
//   copies them into its own memory at the end of each frame.
//
// Canvases are shared by reference count: the factory answers one reference, every holder (a renderer,
// the canvas render filter) retains and releases its own. Canvases are made by class name through
// QAVRenderCanvasFactory, whose table of names is closed: only the classes registered in this library
// can be made.
#pragma once

#include "CoreUtils/QAVScalingUtilities.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

class QAVCanvasHostView;
class QAVRendererImpl;
class QAVViewingTransform;
class QInputEvent;
class QWidget;
namespace Platform {
class HeadlessGLContext;
}

// The view-related operations the renderers send, which a canvas on a view passes on to its view.
// By default they do nothing.
class QAVCanvasViewOperations {
public:
    virtual ~QAVCanvasViewOperations() = default;

    virtual void setRenderer(QAVRendererImpl* renderer) { (void)renderer; }
    virtual void selectionChanged(const QVariantList& selection) { (void)selection; }
    virtual void setSquarePixelDisplay(bool square) { (void)square; }
    virtual void setNTSC(bool ntsc) { (void)ntsc; }
    virtual void resizeViewToSettings() {}
    virtual void registerHitFor(uint64_t oid, QInputEvent* event)
    {
        (void)oid;
        (void)event;
    }
    virtual QWidget* showSubviewInOverlayWindow(QWidget* view)
    {
        (void)view;
        return nullptr;
    }
    virtual void removeOverlayWindow() {}
    // Invalid: no colour.
    virtual QColor videoBackgroundColor() const { return {}; }
    virtual void selectAdjacentSubtitleClip(bool next) { (void)next; }
    // A null image: nothing to read.
    virtual QImage readFrameBuffer() { return {}; }
};

class QAVRenderCanvas : public QAVCanvasViewOperations {
public:
    // Which way a canvas's rows run, for the renderers that draw into it.
    enum Orientation : int32_t {
        kOrientationBase = 0,
        kOrientationOffscreen = 1, // the menu renderer flips its layer stack vertically
        kOrientationOnScreen = 2,  // the canvas render filter flips its projection
    };

    QAVRenderCanvas();
    QAVRenderCanvas(const QAVRenderCanvas&) = delete;
    QAVRenderCanvas& operator=(const QAVRenderCanvas&) = delete;

    void retain() { m_references.fetch_add(1, std::memory_order_relaxed); }
    // Deletes the canvas with its last reference.
    void release();
    int32_t referenceCount() const { return m_references.load(std::memory_order_acquire); }
    // Whether the address is that of a canvas alive now (for pointers that travel untyped, as the
    // render filter's configuration does).
    static bool isLiveCanvas(const void* address);

    virtual QString className() const { return QStringLiteral("QAVRenderCanvas"); }
    virtual QAVRect frame() const { return {}; }
    virtual void makeCurrent() {}
    // Lets go of the context on the calling thread so that another thread may make it current.
    virtual void doneCurrent() {}
    virtual void beginFrame(uint64_t time) { (void)time; }
    virtual void endFrame() {}
    // The low-level handle of the canvas's OpenGL context (an EGL or GLX context), or none.
    virtual void* _contextAuxiliary() const { return nullptr; }
    virtual int32_t orientation() const { return kOrientationBase; }
    virtual QAVViewingTransform* viewingTransform() const { return nullptr; }
    virtual void onEndOfStream(QAVRendererImpl* renderer) { (void)renderer; }
    virtual void mouseDown(QInputEvent* event) { (void)event; }
    virtual void mouseUp(QInputEvent* event) { (void)event; }
    virtual void writeFrameBuffer(const QImage& image) { (void)image; }
    virtual QAVCanvasHostView* view() const { return nullptr; }
    virtual void setSwapInterval(uint32_t interval) { (void)interval; }
    // Whether the last makeCurrent made a context current; drawing without one is skipped.
    virtual bool hasCurrentContext() const { return false; }
    // Lets go of the context if this thread holds it, and answers whether it did. A thread about to
    // wait for another one that may be waiting for the context gives it back first.
    virtual bool releaseContextHeldByThisThread() { return false; }
    // False while the surface the canvas draws on does not exist yet (an on-screen view not shown
    // yet): a frame then has nowhere to go, and the view asks for one when it can show it.
    virtual bool isReadyToDraw() const { return true; }

protected:
    virtual ~QAVRenderCanvas();

private:
    std::atomic<int32_t> m_references{1};
};

// A held reference on a canvas (retained on copy, released at the end).
class QAVRenderCanvasRef {
public:
    QAVRenderCanvasRef() = default;
    // Takes over the reference the caller holds (as the factory answers it).
    static QAVRenderCanvasRef adopt(QAVRenderCanvas* canvas)
    {
        QAVRenderCanvasRef ref;
        ref.m_canvas = canvas;
        return ref;
    }
    QAVRenderCanvasRef(const QAVRenderCanvasRef& other) : m_canvas(other.m_canvas)
    {
        if (m_canvas)
            m_canvas->retain();
    }
    QAVRenderCanvasRef(QAVRenderCanvasRef&& other) noexcept : m_canvas(other.m_canvas) { other.m_canvas = nullptr; }
    QAVRenderCanvasRef& operator=(QAVRenderCanvasRef other) noexcept
    {
        std::swap(m_canvas, other.m_canvas);
        return *this;
    }
    ~QAVRenderCanvasRef()
    {
        if (m_canvas)
            m_canvas->release();
    }
    QAVRenderCanvas* get() const { return m_canvas; }
    QAVRenderCanvas* operator->() const { return m_canvas; }
    explicit operator bool() const { return m_canvas != nullptr; }

private:
    QAVRenderCanvas* m_canvas = nullptr;
};

// What a hosting on-screen view offers its canvas: its OpenGL context and the view-related operations
// the renderers send. Each view answers the operations that apply to it; the others do nothing.
class QAVCanvasHostView : public QAVCanvasViewOperations {
public:
    virtual ~QAVCanvasHostView() = default;

    virtual QAVRect viewFrame() const { return {}; }
    // False when the view has no context to make current (not shown yet, or none could be made).
    virtual bool makeViewContextCurrent() { return false; }
    // False until the view has made its context (it has been shown); a view that cannot tell says yes.
    virtual bool viewHasContext() const { return true; }
    virtual void doneViewContextCurrent() {}
    // Whether the calling thread holds the context (a make-current no doneViewContextCurrent followed).
    virtual bool viewContextHeldByThisThread() const { return false; }
    virtual void* viewContextHandle() const { return nullptr; }
    virtual void setViewSwapInterval(uint32_t interval) { (void)interval; }
    virtual QAVViewingTransform* viewViewingTransform() const { return nullptr; }
    virtual void viewMouseDown(QInputEvent* event) { (void)event; }
    virtual void viewMouseUp(QInputEvent* event) { (void)event; }
};

// A canvas on an on-screen view; orientation 2. The view is not retained: it outlives the canvas.
class QAVOpenGLViewCanvas : public QAVRenderCanvas {
public:
    explicit QAVOpenGLViewCanvas(QAVCanvasHostView* view);

    QString className() const override { return QStringLiteral("QAVOpenGLViewCanvas"); }
    QAVRect frame() const override;
    void makeCurrent() override;
    void doneCurrent() override;
    void beginFrame(uint64_t time) override;
    // Returns once OpenGL has finished every command.
    void endFrame() override;
    void* _contextAuxiliary() const override;
    int32_t orientation() const override { return kOrientationOnScreen; }
    QAVViewingTransform* viewingTransform() const override;
    void mouseDown(QInputEvent* event) override;
    void mouseUp(QInputEvent* event) override;
    void setRenderer(QAVRendererImpl* renderer) override;
    void selectionChanged(const QVariantList& selection) override;
    void setSquarePixelDisplay(bool square) override;
    void setNTSC(bool ntsc) override;
    void resizeViewToSettings() override;
    void registerHitFor(uint64_t oid, QInputEvent* event) override;
    QWidget* showSubviewInOverlayWindow(QWidget* view) override;
    void removeOverlayWindow() override;
    QColor videoBackgroundColor() const override;
    void selectAdjacentSubtitleClip(bool next) override;
    QImage readFrameBuffer() override;
    QAVCanvasHostView* view() const override { return m_view; }
    void setSwapInterval(uint32_t interval) override;

    // Whether this canvas made the view's context current on the calling thread. A render thread and
    // the GUI thread take turns with it: one thread's answer, or its doneCurrent, must not stand for
    // another's (a thread that let go and found the context taken meanwhile would mark the new
    // holder's context as not current, and that holder would then never let go).
    bool hasCurrentContext() const override { return m_currentThread.load() == std::this_thread::get_id(); }
    bool releaseContextHeldByThisThread() override;
    bool isReadyToDraw() const override { return m_view && m_view->viewHasContext(); }

private:
    QAVCanvasHostView* m_view;
    // The thread the canvas made the context current on; set once the view has given it, cleared
    // before the view is told to let go.
    std::atomic<std::thread::id> m_currentThread{};
    std::atomic<bool> m_reported{false};
};

// An offscreen canvas: its own headless context and viewing transform; orientation 1. A canvas whose
// context could not be made reports that once (an assertion in the log) and draws nothing.
class QAVOffscreenCanvas : public QAVRenderCanvas {
public:
    QString className() const override { return QStringLiteral("QAVOffscreenCanvas"); }
    void makeCurrent() override;
    void doneCurrent() override;
    void beginFrame(uint64_t time) override;
    void* _contextAuxiliary() const override;
    int32_t orientation() const override { return kOrientationOffscreen; }
    QAVViewingTransform* viewingTransform() const override { return m_viewingTransform.get(); }

    bool hasContext() const;
    // Whether the context is current on the calling thread. A renderer's thread and the thread that
    // reads the frame back take turns with it: one thread's answer, or its doneCurrent, must not stand
    // for another's.
    bool hasCurrentContext() const override;

protected:
    // Makes the context (a framebuffer of width × height) and the transform of the class's name.
    QAVOffscreenCanvas(const QString& className, uint32_t width, uint32_t height);
    ~QAVOffscreenCanvas() override;
    // The frame (0, 0, width, height) for the transform.
    void initTransformWithFrame(uint32_t width, uint32_t height);

    Platform::HeadlessGLContext* m_context = nullptr;
    std::unique_ptr<QAVViewingTransform> m_viewingTransform;

private:
    std::atomic<bool> m_reported = false;
};

// An offscreen canvas whose pixels stay in video memory (the framebuffer).
class QAVVideoMemoryCanvas : public QAVOffscreenCanvas {
public:
    QAVVideoMemoryCanvas(uint32_t width, uint32_t height);

    QString className() const override { return QStringLiteral("QAVVideoMemoryCanvas"); }
    QAVRect frame() const override;
    uint32_t width() const { return m_width; }
    uint32_t height() const { return m_height; }

private:
    uint32_t m_width;
    uint32_t m_height;
};

// An offscreen canvas over a block of main memory: rowBytes × height bytes (not cleared when made),
// rows as OpenGL gives them (the bottom row first), pixels host-order 0xAARRGGBB words. The frame is
// copied into the memory when it ends.
class QAVSystemMemoryCanvas : public QAVOffscreenCanvas {
public:
    // Row bytes 0: width × 4 rounded up to a multiple of 16.
    QAVSystemMemoryCanvas(uint32_t width, uint32_t height, uint32_t rowBytes = 0);
    ~QAVSystemMemoryCanvas() override;

    QString className() const override { return QStringLiteral("QAVSystemMemoryCanvas"); }
    QAVRect frame() const override;
    void endFrame() override;

    uint32_t width() const { return m_width; }
    uint32_t height() const { return m_height; }
    uint32_t rowBytes() const { return m_rowBytes; }
    const unsigned char* memory() const { return m_memory.get(); }

    // The default row bytes for a width (0 when they do not fit in 32 bits).
    static uint32_t defaultRowBytes(uint32_t width);

private:
    uint32_t m_width;
    uint32_t m_height;
    uint32_t m_rowBytes;
    std::unique_ptr<unsigned char[]> m_memory;
};

class QAVRenderCanvasFactory {
public:
    using Maker = std::function<QAVRenderCanvas*(const QVariantMap& config)>;

    // A new canvas of the class named exactly (one reference, the caller's), or none for a name that
    // is not registered or a configuration the class refuses. Keys:
    // "QAVOpenGLViewCanvas": "view" (a QAVCanvasHostView*);
    // "QAVOffscreenCanvas": asked again for "QAVVideoMemoryCanvas" when the user preference for the
    //   hardware renderer is on (also when it was never set), else for "QAVSystemMemoryCanvas";
    // "QAVVideoMemoryCanvas": "width", "height" (unsigned 32-bit);
    // "QAVSystemMemoryCanvas": "width", "height", optional "rowBytes" (0 or absent: the default).
    static QAVRenderCanvas* createCanvas(const QString& className, const QVariantMap& config);

    // For canvas classes of this library that live elsewhere (media-pipeline, full-screen); a name
    // already registered keeps its maker.
    static bool registerCanvasClass(const QString& className, Maker maker);
};

Q_DECLARE_METATYPE(QAVCanvasHostView*)
