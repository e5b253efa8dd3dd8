// The compositor a renderer owns for its canvas. It draws one frame in a fixed order: the renderer's
// own content (its redraw), then the overlay drawings compiled into one display list, then the overlay
// layers, each through a stack info of the back end chosen at creation (the first in the list ends on
// top). It owns the canvas's OpenGL set-up and viewport and reads the finished frame back.
//
// One recursive drawing lock guards every frame, the overlay lists and all OpenGL work; a renderer
// holds it (lock, lockAndFinish) around its own changes and may call any operation meanwhile. The
// canvas's context follows the lock: it is made current when the lock is first taken (once the
// context is set up) and let go when the last hold is released, so that the main thread and the
// decoder's callback thread can draw in turn. The drawing lock always comes before the context: a
// thread that holds the context from outside a drawing (a make-current during a menu's load) lets
// go of it before it waits for the drawing lock, and makes it current again once it has the lock.
#pragma once

#include <QImage>

#include <cstdint>
#include <memory>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

class QAVRenderCanvas;
class QAVRendererImpl;
class VEZICompositeDrawing;
class VEZICompositeLayerBase;
class VEZICompositorStackInfo;
// The layer-engine stack handle (Stratel.h), declared here so that users need not see the engine.
typedef struct SXOpaqueStackRec* SXOpaqueStack;

class VEZICompositeManager {
public:
    enum CompositeEngine : int32_t {
        kCompositeEngineDrell = 0,
        kCompositeEngineZephron = 1,
        kCompositeEngineOpenGL = 2,
    };

    // None without a canvas. Neither the canvas nor the delegate is held.
    static std::unique_ptr<VEZICompositeManager> initWithCanvas(QAVRenderCanvas* canvas, QAVRendererImpl* delegate,
                                                                int32_t compositeEngine);
    ~VEZICompositeManager();
    VEZICompositeManager(const VEZICompositeManager&) = delete;
    VEZICompositeManager& operator=(const VEZICompositeManager&) = delete;

    void movedToWindow();
    // OpenGL set-up (the first time) and the viewport.
    void reshape();
    // The drawings' display list is rebuilt before the next frame.
    void refreshDrawing();
    void lock();
    // lock, then waits for OpenGL to finish every command.
    void lockAndFinish();
    void unlock();
    // Draws one frame.
    void flushOverlay();
    // The finished frame, top row first (RGBA bytes, premultiplied); null on an OpenGL error or
    // without a context.
    QImage readFrameBuffer();

    // Appends the drawing, or puts it at the position of `behind` (under it).
    void insertOverlayDrawing(const std::shared_ptr<VEZICompositeDrawing>& drawing, const VEZICompositeDrawing* behind);
    void removeOverlayDrawing(const VEZICompositeDrawing* drawing);
    // Makes the layer's stack info of the compositor's back end and appends it, or puts it at the
    // position of `behind`'s stack info. The answer is the handle that removes it again; the
    // compositor keeps it alive until then. None for an engine without a back end.
    VEZICompositorStackInfo* insertOverlayLayer(const std::shared_ptr<VEZICompositeLayerBase>& layer,
                                                const VEZICompositeLayerBase* behind);
    void removeOverlayLayerByStackInfo(VEZICompositorStackInfo* stackInfo);
    // The index of the stack info, or of the first stack info of the layer, in the overlay list; -1
    // when it is not there.
    int32_t _getLayerStackInfoPairIndexForLayer(const void* object) const;

    // The layer-engine stack of back end 1 (none unless set).
    void setStackHandle(SXOpaqueStack stack) { m_StackHandle = stack; }
    int32_t compositeEngine() const { return mCompositeEngine; }
    bool contextIsInitialized() const { return m_ContextIsInitialized; }
    uint32_t drawObjectDisplayList() const { return mDrawObjectDisplayList; }
    size_t overlayLayerCount() const;

private:
    VEZICompositeManager(QAVRenderCanvas* canvas, QAVRendererImpl* delegate, int32_t compositeEngine);
    void drawEditingWidgets();
    // Sets reshape's viewport again: a canvas may reset it when it makes its context current.
    void applyViewport();
    // The drawing lock, taken and given back; takeDrawingLock answers whether this thread held the
    // context from outside a drawing and let go of it for the wait.
    bool takeDrawingLock() const;
    void giveDrawingLock() const;

    QAVRenderCanvas* m_canvas;
    std::vector<std::shared_ptr<VEZICompositorStackInfo>> mOverlayLayerArray;
    QAVRendererImpl* mBackgroundDelegate;
    std::vector<std::shared_ptr<VEZICompositeDrawing>> mOverlayDrawingObjectsArray;
    bool mUseOpenGLForOverlay = true;
    bool m_ContextIsInitialized = false;
    int32_t mCompositeEngine;
    SXOpaqueStack m_StackHandle = nullptr;
    uint32_t mDrawObjectDisplayList = 0;
    bool m_DrawingNeedsRefresh = false;
    mutable std::recursive_mutex m_DrawingLock;
    bool mLockHappenedAfterLastFinish = false;
    // Holds of the lock by its present owner, and whether the lock made the context current.
    mutable int32_t mLockDepth = 0;
    // The thread holding the drawing lock, none while it is free.
    mutable std::atomic<std::thread::id> mDrawingOwner{};
    // The viewport reshape chose (x, y, width, height).
    int32_t mViewport[4] = {0, 0, 0, 0};
    bool mHasViewport = false;
};
