#include "Graphics/HeadlessGLContext.h"

// Qt's headers before X11's (which define names Qt uses); the GL prototypes before either.
#define GL_GLEXT_PROTOTYPES 1
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QWindow>

#include <utility>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>

namespace Platform {

void HeadlessGLContext::ToolkitBinding::setAside()
{
    QOpenGLContext* current = QOpenGLContext::currentContext();
    if (!current)
        return;
    context = current;
    surface = current->surface();
    surfaceObject = nullptr;
    if (surface && surface->surfaceClass() == QSurface::Window)
        surfaceObject = static_cast<QWindow*>(surface);
    else if (surface && surface->surfaceClass() == QSurface::Offscreen)
        surfaceObject = static_cast<QOffscreenSurface*>(surface);
    thread = std::this_thread::get_id();
    current->doneCurrent();
}

void HeadlessGLContext::ToolkitBinding::restore()
{
    const QPointer<QOpenGLContext> previous = std::exchange(context, nullptr);
    QSurface* previousSurface = std::exchange(surface, nullptr);
    const bool alive = previous && previousSurface && surfaceObject;
    surfaceObject = nullptr;
    if (alive && thread == std::this_thread::get_id() && !QOpenGLContext::currentContext())
        previous->makeCurrent(previousSurface);
    thread = std::thread::id();
}

void* currentOpenGLContextHandle()
{
    if (EGLContext context = eglGetCurrentContext(); context != EGL_NO_CONTEXT)
        return context;
    return glXGetCurrentContext();
}

HeadlessGLContext::HeadlessGLContext(int width, int height) : HeadlessGLContext(width, height, nullptr) {}

namespace {
// Mesa's surfaceless display, initialised; every call answers the same one.
EGLDisplay headlessContextDisplay()
{
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
        return EGL_NO_DISPLAY;
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
        return EGL_NO_DISPLAY;
    return display;
}
} // namespace

HeadlessGLContext::HeadlessGLContext(int width, int height, const HeadlessGLContext* shareWith)
    : m_width(width), m_height(height)
{
    create(shareWith ? shareWith->m_context : nullptr, false);
}

bool HeadlessGLContext::canShareWithCurrent()
{
    // Only a context of the same display can share; a Qt or GLX context of a window cannot.
    return eglGetCurrentContext() != EGL_NO_CONTEXT && eglGetCurrentDisplay() == headlessContextDisplay();
}

HeadlessGLContext::HeadlessGLContext(int width, int height, ShareWithCurrent) : m_width(width), m_height(height)
{
    const bool headless = width > 0 && height > 0 && canShareWithCurrent();
    create(headless ? eglGetCurrentContext() : nullptr, true);
}

void HeadlessGLContext::create(void* shareContext, bool aloneWhenRefused)
{
    if (m_width <= 0 || m_height <= 0)
        return;
    const int width = m_width;
    const int height = m_height;
    EGLDisplay display = headlessContextDisplay();
    if (display == EGL_NO_DISPLAY)
        return;
    m_display = display;
    eglBindAPI(EGL_OPENGL_API);
    const EGLint attributes[] = { EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE };
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, shareContext ? shareContext : EGL_NO_CONTEXT,
                                          attributes);
    // Where the caller allows it, a context the driver will not share with still draws: on its own.
    if (context == EGL_NO_CONTEXT && shareContext && aloneWhenRefused)
        context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    else
        m_sharing = shareContext != nullptr;
    if (context == EGL_NO_CONTEXT) {
        m_sharing = false;
        return;
    }
    m_context = context;
    ToolkitBinding toolkit;
    toolkit.setAside();
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        toolkit.restore();
        return;
    }
    glGenRenderbuffers(1, &m_colour);
    glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
    // A depth buffer as a window's drawable has one, for renders that test depth.
    glGenRenderbuffers(1, &m_depth);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        m_framebuffer = framebuffer;
    else
        glDeleteFramebuffers(1, &framebuffer);
    glViewport(0, 0, width, height);
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    toolkit.restore();
}

HeadlessGLContext::~HeadlessGLContext()
{
    // Still current here: what makeCurrent set aside comes back once the context is gone.
    ToolkitBinding toolkit = std::exchange(m_setAside, ToolkitBinding());
    if (!isCurrent())
        toolkit.setAside();
    if (m_context && eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context)) {
        if (m_framebuffer)
            glDeleteFramebuffers(1, &m_framebuffer);
        if (m_colour)
            glDeleteRenderbuffers(1, &m_colour);
        if (m_depth)
            glDeleteRenderbuffers(1, &m_depth);
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (m_context)
        eglDestroyContext(m_display, m_context);
    // The display stays initialised: EGL hands every caller the same one, and terminating it under
    // another live context would end that one too.
    eglReleaseThread();
    toolkit.restore();
}

bool HeadlessGLContext::makeCurrent()
{
    if (!valid())
        return false;
    // Made current again (a frame after a frame): what was set aside the first time stays so.
    if (!isCurrent())
        m_setAside.setAside();
    if (!eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context)) {
        m_setAside.restore();
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glViewport(0, 0, m_width, m_height);
    return true;
}

bool HeadlessGLContext::isCurrent() const { return m_context && eglGetCurrentContext() == m_context; }

void HeadlessGLContext::doneCurrent()
{
    if (m_display)
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    // Also frees the thread's EGL state: a render thread that ends would otherwise leave it behind.
    eglReleaseThread();
    m_setAside.restore();
}

void HeadlessGLContext::flush() { glFlush(); }

bool HeadlessGLContext::drawIntoTexture(unsigned target, unsigned texture)
{
    if (!valid() || texture == 0)
        return false;
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, texture, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        return true;
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
    return false;
}

std::vector<uint32_t> HeadlessGLContext::readPixels()
{
    std::vector<uint32_t> pixels(size_t(m_width) * size_t(m_height));
    if (!valid())
        return pixels;
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // OpenGL's rows go upward; the image's downward.
    for (int row = 0; row < m_height; ++row)
        glReadPixels(0, m_height - 1 - row, m_width, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     pixels.data() + size_t(row) * size_t(m_width));
    return pixels;
}

} // namespace Platform
