// An OpenGL context without a display: Mesa's surfaceless EGL platform, a compatibility-profile
// context (fixed-function GL), and a framebuffer object of the requested size to draw into. For
// renders that run on a worker thread or in tests, where no window and no Qt context exist.
#pragma once

#include "Graphics/OpenGLContext.h"

#include <QPointer>

#include <cstdint>
#include <thread>
#include <vector>

class QObject;
class QOpenGLContext;
class QSurface;

namespace Platform {

class HeadlessGLContext : public OpenGLContext {
public:
    // Check valid(): without Mesa's surfaceless platform there is no context.
    HeadlessGLContext(int width, int height);
    // A context that shares textures and buffers with `shareWith` (none: shares nothing), so that
    // a second thread can read what the first draws.
    HeadlessGLContext(int width, int height, const HeadlessGLContext* shareWith);
    // A context that shares textures and buffers with the context current on the calling thread when
    // that is a context of this kind (surfaceless EGL), so that its drawing can land in a texture the
    // current context draws with; otherwise one that shares nothing. sharesWithCreator() tells which.
    struct ShareWithCurrent {};
    HeadlessGLContext(int width, int height, ShareWithCurrent);
    // Whether the context current on the calling thread is of this kind, one a new context can share with.
    static bool canShareWithCurrent();
    ~HeadlessGLContext() override;
    HeadlessGLContext(const HeadlessGLContext&) = delete;
    HeadlessGLContext& operator=(const HeadlessGLContext&) = delete;

    bool valid() const { return m_framebuffer != 0; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // The EGL context itself (an EGLContext), for callers that hand the low-level handle on.
    void* nativeHandle() const { return m_context; }
    bool sharesWithCreator() const { return m_sharing; }

    // Makes the context current on the calling thread with its framebuffer bound; false when that fails.
    // A window's context that the toolkit made current on the thread (a window that painted an OpenGL
    // view leaves its context current on the GUI thread) is let go of through the toolkit first (the
    // driver takes no second kind of context on a thread that holds one) and made current again by
    // doneCurrent, so that the toolkit's idea of what is current stays true.
    bool makeCurrent() override;
    void doneCurrent() override;
    // Whether the context is current on the calling thread (another thread may hold it meanwhile).
    bool isCurrent() const;
    // Hands the queued drawing to OpenGL (the framebuffer is not shown anywhere).
    void flush() override;
    // Draws into `texture` (a texture of the context this one shares with, of `target` — 2D or
    // rectangle — and of this context's size) instead of its own colour buffer, so that the other
    // context draws with the picture without copying it; the context must be current. False, with the
    // own colour buffer kept, when the framebuffer cannot take the texture.
    bool drawIntoTexture(unsigned target, unsigned texture);
    // The framebuffer's pixels as host-order ARGB words, top row first; the context must be current.
    std::vector<uint32_t> readPixels();

private:
    // The toolkit's context current on the calling thread, let go of while a context of this kind is
    // current there and made current again afterwards (if it and its surface still exist).
    struct ToolkitBinding {
        QPointer<QOpenGLContext> context;
        QSurface* surface = nullptr;
        QPointer<QObject> surfaceObject; // the window or offscreen surface behind `surface`
        std::thread::id thread;

        // Lets go of the toolkit's context current on this thread, remembering it.
        void setAside();
        // Makes the remembered context current again on the thread that set it aside.
        void restore();
    };

    // Makes the context and its framebuffer; a refused share leaves no context unless aloneWhenRefused.
    void create(void* shareContext, bool aloneWhenRefused);

    void* m_display = nullptr;
    void* m_context = nullptr;
    unsigned m_framebuffer = 0;
    unsigned m_colour = 0;
    unsigned m_depth = 0;
    int m_width;
    int m_height;
    bool m_sharing = false;
    ToolkitBinding m_setAside; // by makeCurrent, for doneCurrent
};

} // namespace Platform
