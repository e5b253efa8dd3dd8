#include "DVDUtils/Rendering/QAVRenderer.h"

#include "NorvSupport/ToolSupport/TSDebug.h"

namespace {
constexpr const char* kQAVRendererSource = "Tarnel/DVDUtils/Rendering/QAVRenderer";
}

// The base facade's checked operations report from its own source.
#define QAV_BASE_CHECK(op) checkImpl("QAVRenderer::" #op, __LINE__, kQAVRendererSource)

QAVRenderer::~QAVRenderer()
{
    // The subclasses clear their implementation before; one left over is reported and let go.
    if (mImpl)
        _TSAssertionToLog(TSAssertionObject(this), "dealloc", "QAVRenderer::~QAVRenderer", kQAVRendererSource, __LINE__,
                          QStringLiteral("implementation still set"));
}

bool QAVRenderer::checkImpl(const char* function, int line, const char* file) const
{
    if (mImpl)
        return true;
    _TSAssertionToLog(TSAssertionObject(this), function, function, file ? file : sourceName(), line,
                      QStringLiteral("no implementation"));
    return false;
}

// ---- Forwarded as they are ----

void QAVRenderer::setCanvas(QAVRenderCanvas* canvas)
{
    if (mImpl)
        mImpl->setCanvas(canvas);
}

QAVRenderCanvas* QAVRenderer::canvas() const
{
    return mImpl ? mImpl->canvas() : nullptr;
}

void QAVRenderer::reshape()
{
    if (mImpl)
        mImpl->reshape();
}

void QAVRenderer::setProject(DVDProject* project)
{
    if (mImpl)
        mImpl->setProject(project);
}

DVDProject* QAVRenderer::project() const
{
    return mImpl ? mImpl->project() : nullptr;
}

void QAVRenderer::setDisplayState(int32_t state)
{
    if (mImpl)
        mImpl->setDisplayState(state);
}

void QAVRenderer::setRenderingState(int32_t state)
{
    if (mImpl)
        mImpl->setRenderingState(state);
}

void QAVRenderer::setButtonOutlinesVisible(bool visible)
{
    if (mImpl)
        mImpl->setButtonOutlinesVisible(visible);
}

void QAVRenderer::setOverlayVisible(bool visible)
{
    if (mImpl)
        mImpl->setOverlayVisible(visible);
}

void QAVRenderer::setBackgroundLayersVisible(bool visible)
{
    if (mImpl)
        mImpl->setBackgroundLayersVisible(visible);
}

void QAVRenderer::process()
{
    if (mImpl)
        mImpl->process();
}

void QAVRenderer::render()
{
    if (mImpl)
        mImpl->render();
}

void QAVRenderer::enableOnScreenRendering(bool enable)
{
    if (mImpl)
        mImpl->enableOnScreenRendering(enable);
}

void QAVRenderer::streamReady(const _StreamConfig* config)
{
    if (mImpl)
        mImpl->streamReady(config);
}

void QAVRenderer::beginScrubbing()
{
    if (mImpl)
        mImpl->beginScrubbing();
}

void QAVRenderer::endScrubbing()
{
    if (mImpl)
        mImpl->endScrubbing();
}

void QAVRenderer::setFont(const QFont& font)
{
    if (mImpl)
        mImpl->setFont(font);
}

void QAVRenderer::setColor(const QColor& color)
{
    if (mImpl)
        mImpl->setColor(color);
}

void QAVRenderer::lock()
{
    if (mImpl)
        mImpl->lock();
}

void QAVRenderer::lockAndFinish()
{
    if (mImpl)
        mImpl->lockAndFinish();
}

void QAVRenderer::unlock()
{
    if (mImpl)
        mImpl->unlock();
}

void QAVRenderer::compositeOverlay()
{
    if (mImpl)
        mImpl->compositeOverlay();
}

void QAVRenderer::tintOverlay()
{
    if (mImpl)
        mImpl->tintOverlay();
}

VEZICompositorStackInfo* QAVRenderer::insertOverlayLayer(VEZICompositeLayerBase* layer, VEZICompositeLayerBase* behind)
{
    return mImpl ? mImpl->insertOverlayLayer(layer, behind) : nullptr;
}

void QAVRenderer::removeOverlayLayerByHandler(VEZICompositorStackInfo* handler)
{
    if (mImpl)
        mImpl->removeOverlayLayerByHandler(handler);
}

void QAVRenderer::insertOverlayDrawing(VEZICompositeDrawing* drawing, VEZICompositeDrawing* behind)
{
    if (mImpl)
        mImpl->insertOverlayDrawing(drawing, behind);
}

void QAVRenderer::removeOverlayDrawing(VEZICompositeDrawing* drawing)
{
    if (mImpl)
        mImpl->removeOverlayDrawing(drawing);
}

void QAVRenderer::refreshDrawing()
{
    if (mImpl)
        mImpl->refreshDrawing();
}

void QAVRenderer::flushOverlay()
{
    if (mImpl)
        mImpl->flushOverlay();
}

void QAVRenderer::setSuspendRefresh(bool suspend)
{
    if (mImpl)
        mImpl->setSuspendRefresh(suspend);
}

void QAVRenderer::setButtonActive(uint64_t buttonOID)
{
    if (mImpl)
        mImpl->setButtonActive(buttonOID);
}

void QAVRenderer::setButtonSelect(uint64_t buttonOID)
{
    if (mImpl)
        mImpl->setButtonSelect(buttonOID);
}

QImage QAVRenderer::readFrameBuffer()
{
    return mImpl ? mImpl->readFrameBuffer() : QImage();
}

void QAVRenderer::setDecoder(MSDPipelineAdapter* decoder)
{
    if (mImpl)
        mImpl->setDecoder(decoder);
}

// ---- Checked, then forwarded ----

VEZISize QAVRenderer::size() const
{
    return QAV_BASE_CHECK(size) ? mImpl->size() : VEZISize {};
}

uint64_t QAVRenderer::loopDuration() const
{
    return QAV_BASE_CHECK(loopDuration) ? mImpl->loopDuration() : 0;
}

uint64_t QAVRenderer::duration() const
{
    return QAV_BASE_CHECK(duration) ? mImpl->duration() : 0;
}

int32_t QAVRenderer::getDisplayState() const
{
    return QAV_BASE_CHECK(getDisplayState) ? mImpl->getDisplayState() : 0;
}

int32_t QAVRenderer::getRenderingState() const
{
    return QAV_BASE_CHECK(getRenderingState) ? mImpl->getRenderingState() : 0;
}

bool QAVRenderer::getButtonOutlinesVisible() const
{
    return QAV_BASE_CHECK(getButtonOutlinesVisible) && mImpl->getButtonOutlinesVisible();
}

bool QAVRenderer::getBackgroundLayersVisible() const
{
    return QAV_BASE_CHECK(getBackgroundLayersVisible) && mImpl->getBackgroundLayersVisible();
}

bool QAVRenderer::suspendRefresh() const
{
    return QAV_BASE_CHECK(suspendRefresh) && mImpl->suspendRefresh();
}
