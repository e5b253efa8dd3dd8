// What a renderer needs of an OpenGL context it is handed: make it current on the drawing thread,
// set its swap interval, show what was drawn. Shared by reference count: the creator holds the
// first reference, every holder retains and releases its own.
#pragma once

#include <atomic>

namespace Platform {

class OpenGLContext {
public:
    virtual ~OpenGLContext() = default;
    virtual bool makeCurrent() = 0;
    // Lets go of the context on the calling thread, so that another thread may make it current.
    virtual void doneCurrent() {}
    virtual void setSwapInterval(int /*interval*/) {}
    virtual void flushBuffer() = 0;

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

} // namespace Platform
