// The drawing context that a canvas hands to the layer engine's video output as its output context. The
// engine and the client pass it through untouched; the video output's renderer makes it current before
// each operation that draws and flushes it at the end of a frame.
#pragma once

namespace Platform {

class GLContextInterface {
public:
    virtual ~GLContextInterface() = default;
    // False when the context cannot be made current (no surface, lost context): nothing is drawn then.
    virtual bool makeCurrent() = 0;
    virtual void flush() = 0;
};

} // namespace Platform
