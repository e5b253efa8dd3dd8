#include "QAVTransitionLayer.h"

#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "DVDUtils/ViewingTransform/QAVProjection.h"
#include "DVDUtils/ViewingTransform/QAVViewingTransform.h"
#include "Graphics/HeadlessGLContext.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <EGL/egl.h>
#include <GL/gl.h>
#include <GL/glext.h>

namespace {

// The EGL binding current on this thread, put back when the scope ends (also by an exception).
class CurrentContextRestorer {
public:
    CurrentContextRestorer()
        : m_display(eglGetCurrentDisplay()), m_draw(eglGetCurrentSurface(EGL_DRAW)),
          m_read(eglGetCurrentSurface(EGL_READ)), m_context(eglGetCurrentContext())
    {
    }
    ~CurrentContextRestorer()
    {
        if (m_context != EGL_NO_CONTEXT)
            eglMakeCurrent(m_display, m_draw, m_read, m_context);
        else if (EGLDisplay display = eglGetCurrentDisplay(); display != EGL_NO_DISPLAY)
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    CurrentContextRestorer(const CurrentContextRestorer&) = delete;
    CurrentContextRestorer& operator=(const CurrentContextRestorer&) = delete;

private:
    EGLDisplay m_display;
    EGLSurface m_draw;
    EGLSurface m_read;
    EGLContext m_context;
};

bool isCurrent(const Platform::HeadlessGLContext* context)
{
    return context && context->nativeHandle() && eglGetCurrentContext() == context->nativeHandle();
}

} // namespace

std::shared_ptr<QAVTransitionLayer> QAVTransitionLayer::createStackInfo(VEZICompositeLayerTransition* layer)
{
    return std::make_shared<QAVTransitionLayer>(layer);
}

QAVTransitionLayer::QAVTransitionLayer(VEZICompositeLayerTransition* layer)
    : mTextures(std::make_unique<QAVTransitionTextures>())
{
    mPremultiplied = true;
    mCompositeLayer = layer;
    mDirty = false;
}

QAVTransitionLayer::~QAVTransitionLayer()
{
    TSAssert(!mTextures || !mTextures->generated());
    TSAssert(mFinalTexture == 0);
    TSAssert(mTransitionHandle == nullptr);
    // Whatever is left goes with the scratch context.
    if (mPBuffer && (mTransitionHandle || (mTextures && mTextures->generated()))) {
        inScratchContext([this] {
            if (mTransitionHandle)
                ZTTransition_Delete(mTransitionHandle);
            mTextures->clear();
        });
    } else if (mTransitionHandle) {
        ZTTransition_Delete(mTransitionHandle);
    }
    mTransitionHandle = nullptr;
    mTextures.reset();
    mPBuffer.reset();
}

VEZICompositeLayerTransition* QAVTransitionLayer::transitionLayer() const
{
    return static_cast<VEZICompositeLayerTransition*>(mCompositeLayer);
}

template <typename Work>
void QAVTransitionLayer::inScratchContext(Work&& work)
{
    if (!mPBuffer)
        return;
    CurrentContextRestorer restorer;
    if (!mPBuffer->makeCurrent())
        return;
    work();
}

void QAVTransitionLayer::createTextures()
{
    VEZICompositeLayerTransition* layer = transitionLayer();
    TSAssert(mTextures != nullptr);
    TSAssert(mPBuffer == nullptr);
    TSAssert(mFinalTexture == 0);
    TSAssert(!isCurrent(mPBuffer.get()));
    if (!mTextures || !layer || mPBuffer || mFinalTexture != 0)
        return;
    GLuint name = 0;
    glGenTextures(1, &name);
    mFinalTexture = name;
    const int width = std::max(layer->getSourceImageWidth(), 1);
    const int height = std::max(layer->getSourceImageHeight(), 1);
    {
        CurrentContextRestorer restorer;
        mPBuffer = std::make_unique<Platform::HeadlessGLContext>(width, height,
                                                                 Platform::HeadlessGLContext::ShareWithCurrent {});
    }
    if (!mPBuffer->valid())
        return;
    if (mPBuffer->sharesWithCreator()) {
        // The final texture's picture, made here and drawn into by the scratch context.
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE, &bound);
        glBindTexture(GL_TEXTURE_RECTANGLE, mFinalTexture);
        glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     nullptr);
        glBindTexture(GL_TEXTURE_RECTANGLE, GLuint(bound));
        glFlush();
    }
    inScratchContext([&] {
        if (mPBuffer->sharesWithCreator())
            mDrawsIntoFinalTexture = mPBuffer->drawIntoTexture(GL_TEXTURE_RECTANGLE, mFinalTexture);
        glViewport(0, 0, width, height);
        mTextures->create(*layer, layer->isPowerOfTwoLayer());
    });
}

void QAVTransitionLayer::refresh()
{
    TSAssert(mTextures != nullptr);
    VEZICompositorStackInfo::refresh();
    VEZICompositeLayerTransition* layer = transitionLayer();
    if (!mTextures || !layer || !mDirty || !mTextures->generated())
        return;
    TSAssert(mPBuffer != nullptr);
    inScratchContext([&] {
        while (glGetError() != GL_NO_ERROR) {
        }
        mTextures->refresh(layer->getSourcePixelWidth(), layer->getSourcePixelHeight(), layer->getTargetPixelWidth(),
                           layer->getTargetPixelHeight());
        if (glGetError() == GL_NO_ERROR)
            mDirty = false;
    });
}

void QAVTransitionLayer::reloadParameters()
{
    VEZICompositeLayerTransition* layer = transitionLayer();
    const auto reload = [&] {
        if (mTransitionHandle)
            ZTTransition_Delete(mTransitionHandle);
        mTransitionHandle = nullptr;
        if (layer) {
            const QVariantMap parameters = layer->getTransitionParameter();
            mTransitionHandle = ZTTransition_Create(&parameters);
        }
    };
    // Without a scratch context yet the handle holds no OpenGL resources.
    if (mPBuffer)
        inScratchContext(reload);
    else
        reload();
}

void QAVTransitionLayer::renderTransition()
{
    VEZICompositeLayerTransition* layer = transitionLayer();
    const int width = std::max(layer->getSourceImageWidth(), 1);
    const int height = std::max(layer->getSourceImageHeight(), 1);
    inScratchContext([&] {
        if (!mTransitionHandle) {
            const QVariantMap parameters = layer->getTransitionParameter();
            mTransitionHandle = ZTTransition_Create(&parameters);
        }
        ZTTransition_Render(mTransitionHandle, mTextures->sourceTransition(), mTextures->targetTransition(),
                            layer->getTransitionAdvance(), 1.0f);
        // The canvas context sees the finished picture once this context's commands are handed on.
        glFlush();
        if (mDrawsIntoFinalTexture)
            return;
        mPixels.assign(size_t(width) * size_t(height), 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        // OpenGL's rows, the bottom row first: the texture's row 0 is the picture's bottom.
        glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, mPixels.data());
    });
}

void QAVTransitionLayer::drawIntoCanvas(QAVRenderCanvas* canvas)
{
    canvas->makeCurrent();
    TSAssert(!isCurrent(mPBuffer.get()));
    VEZICompositeLayerTransition* layer = transitionLayer();
    const int w = int(mTextures->sourceTextureWidth() > 1 ? mTextures->sourceTextureWidth()
                                                          : float(layer->getSourceImageWidth()));
    const int h = int(mTextures->sourceTextureHeight() > 1 ? mTextures->sourceTextureHeight()
                                                           : float(layer->getSourceImageHeight()));
    const int width = std::max(layer->getSourceImageWidth(), 1);
    const int height = std::max(layer->getSourceImageHeight(), 1);

    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT | GL_TRANSFORM_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    double left = 0, right = width, bottom = height, top = 0, znear = -1, zfar = 1;
    if (QAVViewingTransform* transform = canvas->viewingTransform())
        if (const QAVProjectionSpec* projection = transform->projection())
            projection->orthoLeft(&left, &right, &bottom, &top, &znear, &zfar);
    if (canvas->orientation() == QAVRenderCanvas::kOrientationOnScreen)
        glOrtho(left, right, bottom, top, -1, 1);
    else
        glOrtho(left, right, top, bottom, -1, 1);
    glMatrixMode(GL_MODELVIEW);

    glDisable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_RECTANGLE);
    glBindTexture(GL_TEXTURE_RECTANGLE, mFinalTexture);
    const GLint filter = m_DoNotInterpolate ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The pixel buffer's colour becomes the bound texture's image: drawn there by the scratch
    // context, or read back from it.
    if (!mDrawsIntoFinalTexture) {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     mPixels.data());
    }
    glDisable(GL_BLEND);

    const float x = float(int(mOutputRect.origin.x));
    const float y = float(int(mOutputRect.origin.y));
    const float ow = float(int(mOutputRect.size.width));
    const float oh = float(int(mOutputRect.size.height));
    glColor4f(1, 1, 1, mFade);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(x, y);
    glTexCoord2f(float(w), 0);
    glVertex2f(x + ow, y);
    glTexCoord2f(float(w), float(h));
    glVertex2f(x + ow, y + oh);
    glTexCoord2f(0, float(h));
    glVertex2f(x, y + oh);
    glEnd();

    glDisable(GL_TEXTURE_RECTANGLE);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
}

void QAVTransitionLayer::redrawOnCanvas(QAVRenderCanvas* canvas)
{
    if (!getVisible() || !canvas || !transitionLayer())
        return;
    if (!mTextures->generated())
        createTextures();
    else if (mDirty)
        refresh();
    if (!mTextures->generated())
        return;
    renderTransition();
    drawIntoCanvas(canvas);
}

void QAVTransitionLayer::removeTexture()
{
    TSAssert(!isCurrent(mPBuffer.get()));
    if (mFinalTexture != 0) {
        const GLuint name = mFinalTexture;
        glDeleteTextures(1, &name);
        mFinalTexture = 0;
    }
    inScratchContext([this] {
        if (mTransitionHandle)
            ZTTransition_Delete(mTransitionHandle);
        mTransitionHandle = nullptr;
        mTextures->clear();
    });
    {
        CurrentContextRestorer restorer;
        mPBuffer.reset();
    }
    mDrawsIntoFinalTexture = false;
    mPixels.clear();
}

void QAVTransitionLayer::moveBy(float dx, float dy)
{
    mOutputRect.origin.x += dx;
    mOutputRect.origin.y += dy;
}

void QAVTransitionLayer::moveTo(float x, float y) { mOutputRect.origin = VEZIPoint {x, y}; }

void QAVTransitionLayer::setOutputRect(const QAVRect& rect) { mOutputRect = rect; }
