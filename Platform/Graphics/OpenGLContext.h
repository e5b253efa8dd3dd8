// What a renderer needs of an OpenGL context it is handed, beyond making it current and showing what
// was drawn: its swap interval, letting go of it on a thread, and sharing by reference count (the
// creator holds the first reference, every holder retains and releases its own).
#pragma once

#include "Zephron/GLContextInterface.h"

#include <atomic>

namespace Platform {

class OpenGLContext : public GLContextInterface {
public:
    // Lets go of the context on the calling thread, so that another thread may make it current.
    virtual void doneCurrent() {}
    virtual void setSwapInterval(int /*interval*/) {}

    void retain() { m_references.fetch_add(1, std::memory_order_relaxed); }
    // Deletes the context with its last reference.
    void release()
    {
        if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

private:
    std::atomic<int> m_references { 1 };
};

// The OpenGL context current on the calling thread (EGL or GLX), as an opaque handle; none without one.
void* currentOpenGLContextHandle();

} // namespace Platform
