#include "QAVRenderCanvasRenderFilter.h"

#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "DVDUtils/MediaPipeline/MPLFilterFactory.h"

#include <GL/gl.h>

static MPLFilterRegistration<QAVRenderCanvasRenderFilter>
    myRenderCanvasRenderRegistration("QAVRenderCanvasRenderFilter");

// Canvases are drawn by renderers that keep frames well ahead (exports, previews).
QAVRenderCanvasRenderFilter::QAVRenderCanvasRenderFilter() { m_latency = MPLTimeValue(2000000); }

MPLVideoRenderInputPin* QAVRenderCanvasRenderFilter::createInputPin() { return new QAVRenderCanvasRenderInputPin(this); }

QAVRenderCanvasRenderInputPin::QAVRenderCanvasRenderInputPin(MPLVideoRenderFilter* owner) : OpenGLRenderInputPin(owner)
{
}

QAVRenderCanvasRenderInputPin::~QAVRenderCanvasRenderInputPin()
{
    if (m_canvas)
        m_canvas->release();
}

int QAVRenderCanvasRenderInputPin::initConfiguration()
{
    void* pointer = nullptr;
    auto* filter = dynamic_cast<MPLFilter*>(getOwningFilter());
    if (!filter || !filter->getConfig().getPointer("renderCanvas", pointer) || !QAVRenderCanvas::isLiveCanvas(pointer))
        return -1;
    auto* canvas = static_cast<QAVRenderCanvas*>(pointer);
    if (canvas != m_canvas) {
        canvas->retain();
        if (m_canvas)
            m_canvas->release();
        m_canvas = canvas;
    }
    makeContextCurrent();
    setSwapInterval(1);
    m_left = 0;
    m_right = float(width());
    m_bottom = 0;
    m_top = float(height());
    return 0;
}

void QAVRenderCanvasRenderInputPin::makeContextCurrent()
{
    if (m_canvas)
        m_canvas->makeCurrent();
}

void QAVRenderCanvasRenderInputPin::setSwapInterval(long interval)
{
    if (m_canvas)
        m_canvas->setSwapInterval(uint32_t(interval));
}

void QAVRenderCanvasRenderInputPin::applyGLOrtho()
{
    if (m_canvas && m_canvas->orientation() == QAVRenderCanvas::kOrientationOnScreen)
        glOrtho(m_left, m_right, m_top, m_bottom, -1, 1);
    else
        glOrtho(m_left, m_right, m_bottom, m_top, -1, 1);
}

void QAVRenderCanvasRenderInputPin::beginRender(int, uint64_t compositionTime)
{
    if (m_canvas)
        m_canvas->beginFrame(compositionTime);
}

void QAVRenderCanvasRenderInputPin::render(int command)
{
    if (m_canvas && m_canvas->hasCurrentContext())
        OpenGLRenderInputPin::render(command);
}

void QAVRenderCanvasRenderInputPin::endRender(int)
{
    if (m_canvas)
        m_canvas->endFrame();
}

void QAVRenderCanvasRenderInputPin::processExit()
{
    OpenGLRenderInputPin::processExit();
    // The canvas's owner draws into it from other threads between our runs.
    if (m_canvas)
        m_canvas->doneCurrent();
}
