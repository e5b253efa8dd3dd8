#include "VEZICompositeManager.h"

#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "DVDUtils/Rendering/QAVRendererImpl.h"
#include "VEZICompositeDrawing.h"
#include "VEZICompositeLayerBase.h"
#include "VEZIDrellLayerStackInfo.h"
#include "VEZIOpenGLStackInfo.h"
#include "VEZIZephronStackInfo.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

std::unique_ptr<VEZICompositeManager> VEZICompositeManager::initWithCanvas(QAVRenderCanvas* canvas,
                                                                           QAVRendererImpl* delegate,
                                                                           int32_t compositeEngine)
{
    if (!canvas)
        return nullptr;
    return std::unique_ptr<VEZICompositeManager>(new VEZICompositeManager(canvas, delegate, compositeEngine));
}

VEZICompositeManager::VEZICompositeManager(QAVRenderCanvas* canvas, QAVRendererImpl* delegate, int32_t compositeEngine)
    : m_canvas(canvas), mBackgroundDelegate(delegate), mCompositeEngine(compositeEngine)
{
    mUseOpenGLForOverlay = true;
}

VEZICompositeManager::~VEZICompositeManager()
{
    // Textures and the display list live in the canvas's context: they go while it is still there.
    if (m_ContextIsInitialized && QAVRenderCanvas::isLiveCanvas(m_canvas)) {
        lock();
        if (m_canvas->hasCurrentContext()) {
            if (mDrawObjectDisplayList != 0)
                glDeleteLists(mDrawObjectDisplayList, 1);
            for (const auto& stackInfo : mOverlayLayerArray)
                stackInfo->removeTexture();
        }
        mDrawObjectDisplayList = 0;
        unlock();
    }
    mOverlayLayerArray.clear();
    mOverlayDrawingObjectsArray.clear();
}

void VEZICompositeManager::movedToWindow() { reshape(); }

void VEZICompositeManager::reshape()
{
    // A view that has not made its context yet (not shown) is sized again once it has one.
    if (!m_canvas->isReadyToDraw())
        return;
    lock();
    const QAVRect frame = m_canvas->frame();
    if (!m_canvas->hasCurrentContext())
        m_canvas->makeCurrent();
    if (m_canvas->hasCurrentContext()) {
        if (!m_ContextIsInitialized) {
            m_canvas->setSwapInterval(1);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
            glColor4f(1, 1, 1, 1);
            m_ContextIsInitialized = true;
        }
        const bool empty = frame.size.width <= 0 || frame.size.height <= 0;
        mViewport[0] = 0;
        mViewport[1] = 0;
        mViewport[2] = empty ? 1 : int32_t(frame.size.width);
        mViewport[3] = empty ? 1 : int32_t(frame.size.height);
        mHasViewport = true;
        applyViewport();
    }
    unlock();
}

void VEZICompositeManager::refreshDrawing() { m_DrawingNeedsRefresh = true; }

bool VEZICompositeManager::takeDrawingLock() const
{
    bool heldContext = false;
    if (mDrawingOwner.load() != std::this_thread::get_id()) {
        // The thread drawing now takes the context under the drawing lock: a hold of it this thread
        // kept from outside a drawing (a make-current during a menu's load) would have each wait for
        // the other. It goes before the wait.
        heldContext = m_canvas->releaseContextHeldByThisThread();
        m_DrawingLock.lock();
        mDrawingOwner = std::this_thread::get_id();
    } else {
        m_DrawingLock.lock();
    }
    ++mLockDepth;
    return heldContext;
}

void VEZICompositeManager::giveDrawingLock() const
{
    if (--mLockDepth == 0)
        mDrawingOwner = std::thread::id();
    m_DrawingLock.unlock();
}

void VEZICompositeManager::lock()
{
    // A hold of the context given up for the wait comes back with the lock.
    const bool heldContext = takeDrawingLock();
    mLockHappenedAfterLastFinish = true;
    // A view whose window let its context go (it is closing) or never made one holds nothing of ours
    // to draw into or to free: what was drawn went with the context.
    // A view that cannot draw now (its window hidden or closing) is not made current again either.
    if (mLockDepth == 1 && m_canvas->isReadyToDraw() && (heldContext || m_ContextIsInitialized)) {
        m_canvas->makeCurrent();
        applyViewport();
    }
}

void VEZICompositeManager::applyViewport()
{
    if (mHasViewport && m_canvas->hasCurrentContext())
        glViewport(mViewport[0], mViewport[1], mViewport[2], mViewport[3]);
}

void VEZICompositeManager::lockAndFinish()
{
    lock();
    if (m_ContextIsInitialized && m_canvas->hasCurrentContext()) {
        glFinish();
        mLockHappenedAfterLastFinish = false;
    }
}

void VEZICompositeManager::unlock()
{
    // The context goes with the last hold, so that the next thread to lock can make it current.
    if (mLockDepth == 1 && m_canvas->hasCurrentContext())
        m_canvas->doneCurrent();
    giveDrawingLock();
}

void VEZICompositeManager::flushOverlay()
{
    // Nowhere to show a frame before the view has made its context: its first paint asks for one.
    if (!m_canvas->isReadyToDraw())
        return;
    lock();
    m_canvas->beginFrame(mBackgroundDelegate ? mBackgroundDelegate->currentTime() : 0);
    applyViewport();
    try {
        if (mBackgroundDelegate)
            mBackgroundDelegate->redraw();
        if (m_canvas->hasCurrentContext())
            drawEditingWidgets();
    } catch (...) {
        // A frame that failed is still closed, and the lock released.
    }
    m_canvas->endFrame();
    unlock();
}

void VEZICompositeManager::drawEditingWidgets()
{
    const QAVRect frame = m_canvas->frame();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The drawings are in the canvas's own units, y growing downwards, whatever the canvas's place
    // in its parent (the frame's origin): the viewport is the canvas's own rectangle.
    glOrtho(0, frame.size.width, frame.size.height, 0, -1, 1);
    glActiveTexture(GL_TEXTURE1);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_RECTANGLE);
    glActiveTexture(GL_TEXTURE0);
    glColor4f(1, 1, 1, 1);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_RECTANGLE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (m_DrawingNeedsRefresh) {
        if (mDrawObjectDisplayList != 0) {
            glDeleteLists(mDrawObjectDisplayList, 1);
            mDrawObjectDisplayList = 0;
        }
        if (!mOverlayDrawingObjectsArray.empty()) {
            mDrawObjectDisplayList = glGenLists(1);
            glNewList(mDrawObjectDisplayList, GL_COMPILE);
            for (const auto& drawing : mOverlayDrawingObjectsArray)
                drawing->draw();
            glEndList();
            m_DrawingNeedsRefresh = false;
        }
    }
    if (mDrawObjectDisplayList != 0)
        glCallList(mDrawObjectDisplayList);
    glColor4f(1, 1, 1, 1);
    for (auto it = mOverlayLayerArray.rbegin(); it != mOverlayLayerArray.rend(); ++it)
        (*it)->redraw();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_RECTANGLE);
}

QImage VEZICompositeManager::readFrameBuffer()
{
    lock();
    const QAVRect frame = m_canvas->frame();
    const int width = int(frame.size.width);
    const int height = int(frame.size.height);
    if (!m_canvas->hasCurrentContext())
        m_canvas->makeCurrent();
    if (width <= 0 || height <= 0 || !m_canvas->hasCurrentContext()) {
        unlock();
        return {};
    }
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull()) {
        unlock();
        return {};
    }
    // An error left by earlier drawing is not the read's.
    while (glGetError() != GL_NO_ERROR) {
    }
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    glPopClientAttrib();
    const GLenum error = glGetError();
    unlock();
    if (error != GL_NO_ERROR)
        return {};
    // OpenGL's rows run upwards.
    return image.mirrored();
}

void VEZICompositeManager::insertOverlayDrawing(const std::shared_ptr<VEZICompositeDrawing>& drawing,
                                                const VEZICompositeDrawing* behind)
{
    if (!drawing)
        return;
    lock();
    auto position = std::find_if(mOverlayDrawingObjectsArray.begin(), mOverlayDrawingObjectsArray.end(),
                                 [behind](const auto& entry) { return behind && entry.get() == behind; });
    mOverlayDrawingObjectsArray.insert(position, drawing);
    unlock();
}

void VEZICompositeManager::removeOverlayDrawing(const VEZICompositeDrawing* drawing)
{
    lock();
    std::erase_if(mOverlayDrawingObjectsArray, [drawing](const auto& entry) { return entry.get() == drawing; });
    unlock();
}

VEZICompositorStackInfo* VEZICompositeManager::insertOverlayLayer(const std::shared_ptr<VEZICompositeLayerBase>& layer,
                                                                  const VEZICompositeLayerBase* behind)
{
    if (!layer)
        return nullptr;
    lock();
    std::shared_ptr<VEZICompositorStackInfo> stackInfo;
    switch (mCompositeEngine) {
    case kCompositeEngineDrell: stackInfo = VEZIDrellLayerStackInfo::createStackInfo(layer); break;
    case kCompositeEngineZephron:
        stackInfo = VEZIZephronStackInfo::createStackInfo(layer, m_StackHandle, -1);
        break;
    case kCompositeEngineOpenGL: {
        auto openGL = VEZIOpenGLStackInfo::createStackInfo(layer.get());
        openGL->setDoNotInterpolate(true);
        stackInfo = openGL;
        break;
    }
    default: break;
    }
    if (stackInfo) {
        const int32_t index = behind ? _getLayerStackInfoPairIndexForLayer(behind) : -1;
        if (index >= 0)
            mOverlayLayerArray.insert(mOverlayLayerArray.begin() + index, stackInfo);
        else
            mOverlayLayerArray.push_back(stackInfo);
    }
    unlock();
    return stackInfo.get();
}

void VEZICompositeManager::removeOverlayLayerByStackInfo(VEZICompositorStackInfo* stackInfo)
{
    if (!stackInfo)
        return;
    lock();
    stackInfo->removeTexture();
    std::erase_if(mOverlayLayerArray, [stackInfo](const auto& entry) { return entry.get() == stackInfo; });
    unlock();
}

int32_t VEZICompositeManager::_getLayerStackInfoPairIndexForLayer(const void* object) const
{
    const bool heldContext = takeDrawingLock();
    int32_t index = -1;
    for (size_t i = 0; i < mOverlayLayerArray.size() && index < 0; ++i)
        if (mOverlayLayerArray[i].get() == object || mOverlayLayerArray[i]->compositeLayer() == object)
            index = int32_t(i);
    giveDrawingLock();
    if (heldContext && m_canvas->isReadyToDraw())
        m_canvas->makeCurrent();
    return index;
}

size_t VEZICompositeManager::overlayLayerCount() const
{
    const bool heldContext = takeDrawingLock();
    const size_t count = mOverlayLayerArray.size();
    giveDrawingLock();
    if (heldContext && m_canvas->isReadyToDraw())
        m_canvas->makeCurrent();
    return count;
}
