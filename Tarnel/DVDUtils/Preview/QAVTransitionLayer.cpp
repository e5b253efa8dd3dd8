#include "QAVTransitionLayer.h"

#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "DVDUtils/ViewingTransform/QAVProjection.h"
#include "DVDUtils/ViewingTransform/QAVViewingTransform.h"
#include "Graphics/HeadlessGLContext.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <QOpenGLContext>

#include <EGL/egl.h>
#include <GL/gl.h>
#include <GL/glext.h>

namespace {

// The framebuffer calls of the context current on this thread: a Qt context's own, else EGL's.
struct FramebufferFunctions {
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC framebufferTexture2D = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;

    FramebufferFunctions()
    {
        QOpenGLContext* qt = QOpenGLContext::currentContext();
        const auto resolve = [qt](const char* name) -> void* {
            if (qt)
                return reinterpret_cast<void*>(qt->getProcAddress(name));
            return reinterpret_cast<void*>(eglGetProcAddress(name));
        };
        genFramebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(resolve("glGenFramebuffers"));
        deleteFramebuffers = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(resolve("glDeleteFramebuffers"));
        bindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(resolve("glBindFramebuffer"));
        framebufferTexture2D = reinterpret_cast<PFNGLFRAMEBUFFERTEXTURE2DPROC>(resolve("glFramebufferTexture2D"));
        checkFramebufferStatus =
            reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSPROC>(resolve("glCheckFramebufferStatus"));
    }
    bool valid() const
    {
        return genFramebuffers && deleteFramebuffers && bindFramebuffer && framebufferTexture2D &&
               checkFramebufferStatus;
    }
};

// The canvas context's state around the transition's work in it: attributes, client pixel storage,
// the three matrices and the framebuffers bound, all as they were when the scope ends.
class CanvasStateKeeper {
public:
    explicit CanvasStateKeeper(const FramebufferFunctions& gl) : m_gl(gl)
    {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_draw);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &m_read);
        glGetIntegerv(GL_MATRIX_MODE, &m_matrixMode);
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
        for (GLenum mode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
            glMatrixMode(mode);
            glPushMatrix();
        }
    }
    ~CanvasStateKeeper()
    {
        for (GLenum mode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
            glMatrixMode(mode);
            glPopMatrix();
        }
        glPopClientAttrib();
        glPopAttrib();
        glMatrixMode(GLenum(m_matrixMode));
        m_gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(m_draw));
        m_gl.bindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(m_read));
    }
    CanvasStateKeeper(const CanvasStateKeeper&) = delete;
    CanvasStateKeeper& operator=(const CanvasStateKeeper&) = delete;

private:
    const FramebufferFunctions& m_gl;
    GLint m_draw = 0;
    GLint m_read = 0;
    GLint m_matrixMode = GL_MODELVIEW;
};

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
    // Whatever is left goes with the scratch context; in the canvas's context (not current here)
    // nothing can be freed safely.
    if (mPBuffer && (mTransitionHandle || (mTextures && mTextures->generated()))) {
        inRenderContext([this] {
            if (mTransitionHandle)
                ZTTransition_Delete(mTransitionHandle);
            mTextures->clear();
        });
    } else if (mTransitionHandle && mFramebuffer == 0) {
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
void QAVTransitionLayer::inRenderContext(Work&& work)
{
    if (mPBuffer) {
        CurrentContextRestorer restorer;
        if (!mPBuffer->makeCurrent())
            return;
        work();
        return;
    }
    if (mFramebuffer == 0)
        return;
    const FramebufferFunctions gl;
    if (!gl.valid())
        return;
    CanvasStateKeeper keeper(gl);
    gl.bindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
    work();
}

void QAVTransitionLayer::createTextures()
{
    VEZICompositeLayerTransition* layer = transitionLayer();
    TSAssert(mTextures != nullptr);
    TSAssert(mPBuffer == nullptr);
    TSAssert(mFinalTexture == 0);
    TSAssert(mFramebuffer == 0);
    if (!mTextures || !layer || mPBuffer || mFinalTexture != 0 || mFramebuffer != 0)
        return;
    const int width = std::max(layer->getSourceImageWidth(), 1);
    const int height = std::max(layer->getSourceImageHeight(), 1);
    const FramebufferFunctions gl;
    TSAssert(gl.valid());
    if (!gl.valid())
        return;
    GLuint name = 0;
    glGenTextures(1, &name);
    mFinalTexture = name;
    {
        // The final texture's picture, drawn into by the transition in whichever context renders it.
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE, &bound);
        glBindTexture(GL_TEXTURE_RECTANGLE, mFinalTexture);
        glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     nullptr);
        glBindTexture(GL_TEXTURE_RECTANGLE, GLuint(bound));
        glFlush();
    }
    // A headless canvas's context can share its objects with a scratch context of its own kind, which
    // then renders apart from the canvas's state. Any other (a window's Qt context, GLX or EGL) is the
    // one the transition renders in, into a framebuffer of its own over the final texture.
    if (Platform::HeadlessGLContext::canShareWithCurrent()) {
        CurrentContextRestorer restorer;
        auto scratch = std::make_unique<Platform::HeadlessGLContext>(width, height,
                                                                     Platform::HeadlessGLContext::ShareWithCurrent {});
        if (scratch->valid() && scratch->sharesWithCreator() && scratch->makeCurrent() &&
            scratch->drawIntoTexture(GL_TEXTURE_RECTANGLE, mFinalTexture))
            mPBuffer = std::move(scratch);
    }
    if (!mPBuffer) {
        GLint draw = 0, read = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
        GLuint framebuffer = 0;
        gl.genFramebuffers(1, &framebuffer);
        gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, mFinalTexture, 0);
        const bool complete = gl.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw));
        gl.bindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
        TSAssert(complete);
        if (!complete) {
            gl.deleteFramebuffers(1, &framebuffer);
            return;
        }
        mFramebuffer = framebuffer;
    }
    inRenderContext([&] {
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
    TSAssert(mPBuffer != nullptr || mFramebuffer != 0);
    inRenderContext([&] {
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
    // Remade from the layer's parameters at the next draw, in the context that renders it (the canvas's
    // context may not be current now).
    mReloadHandle = true;
}

void QAVTransitionLayer::renderTransition()
{
    VEZICompositeLayerTransition* layer = transitionLayer();
    const int width = std::max(layer->getSourceImageWidth(), 1);
    const int height = std::max(layer->getSourceImageHeight(), 1);
    inRenderContext([&] {
        if (mTransitionHandle && mReloadHandle) {
            ZTTransition_Delete(mTransitionHandle);
            mTransitionHandle = nullptr;
        }
        mReloadHandle = false;
        if (!mTransitionHandle) {
            const QVariantMap parameters = layer->getTransitionParameter();
            mTransitionHandle = ZTTransition_Create(&parameters);
        }
        if (mFramebuffer != 0) {
            // In the canvas's context: a plain state of our own, the canvas's put back afterwards.
            glDisable(GL_SCISSOR_TEST);
            glDisable(GL_BLEND);
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_TEXTURE_2D);
            glDisable(GL_TEXTURE_RECTANGLE);
            glViewport(0, 0, width, height);
            for (GLenum mode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
                glMatrixMode(mode);
                glLoadIdentity();
            }
            glColor4f(1, 1, 1, 1);
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        ZTTransition_Render(mTransitionHandle, mTextures->sourceTransition(), mTextures->targetTransition(),
                            layer->getTransitionAdvance(), 1.0f);
        // The canvas context sees the finished picture once this context's commands are handed on.
        if (mPBuffer)
            glFlush();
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
    inRenderContext([this] {
        if (mTransitionHandle)
            ZTTransition_Delete(mTransitionHandle);
        mTransitionHandle = nullptr;
        mTextures->clear();
    });
    if (mFramebuffer != 0) {
        const FramebufferFunctions gl;
        if (gl.valid())
            gl.deleteFramebuffers(1, &mFramebuffer);
        mFramebuffer = 0;
    }
    if (mFinalTexture != 0) {
        const GLuint name = mFinalTexture;
        glDeleteTextures(1, &name);
        mFinalTexture = 0;
    }
    {
        CurrentContextRestorer restorer;
        mPBuffer.reset();
    }
}

void QAVTransitionLayer::moveBy(float dx, float dy)
{
    mOutputRect.origin.x += dx;
    mOutputRect.origin.y += dy;
}

void QAVTransitionLayer::moveTo(float x, float y) { mOutputRect.origin = VEZIPoint {x, y}; }

void QAVTransitionLayer::setOutputRect(const QAVRect& rect) { mOutputRect = rect; }
