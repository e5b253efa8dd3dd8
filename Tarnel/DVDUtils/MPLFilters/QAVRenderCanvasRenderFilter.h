// The OpenGL video renderer that draws into a render canvas instead of a context of its own: the canvas
// (a QAVRenderCanvas* under "renderCanvas" in the filter's configuration) supplies the context, the
// frame bracketing and the orientation. An on-screen canvas (orientation 2) gets the projection flipped
// vertically, so that the picture stands upright in its view.
#pragma once

#include "DVDUtils/MediaPipeline/OpenGLRenderFilter.h"

class QAVRenderCanvas;

class QAVRenderCanvasRenderInputPin : public OpenGLRenderInputPin {
public:
    explicit QAVRenderCanvasRenderInputPin(MPLVideoRenderFilter* owner);
    ~QAVRenderCanvasRenderInputPin() override;

    QAVRenderCanvas* canvas() const { return m_canvas; }

protected:
    // Holds the configured canvas (a pointer that names no live canvas is refused with -1), makes it
    // current, sets the swap interval to 1 and the drawing bounds to the connection's size.
    int initConfiguration() override;
    void beginRender(int command, uint64_t compositionTime) override;
    // Nothing is drawn while the canvas has no current context.
    void render(int command) override;
    void endRender(int command) override;
    void processExit() override;
    void makeContextCurrent() override;
    void applyGLOrtho() override;
    void setSwapInterval(long interval) override;

private:
    QAVRenderCanvas* m_canvas = nullptr;
    float m_left = 0, m_right = 0, m_bottom = 0, m_top = 0;
};

class QAVRenderCanvasRenderFilter : public OpenGLRenderFilter {
public:
    QAVRenderCanvasRenderFilter();
    MPLVideoRenderInputPin* createInputPin() override;
};
