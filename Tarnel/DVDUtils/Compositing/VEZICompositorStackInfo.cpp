#include "VEZICompositorStackInfo.h"

#include "NorvSupport/ToolSupport/TSDebug.h"

VEZICompositorStackInfo::~VEZICompositorStackInfo() = default;

void VEZICompositorStackInfo::moveBy(float, float) {}
void VEZICompositorStackInfo::removeTexture() {}
void VEZICompositorStackInfo::moveTo(float, float) {}
void VEZICompositorStackInfo::setOutputRect(const QAVRect&) {}
void VEZICompositorStackInfo::redraw() {}
void VEZICompositorStackInfo::redrawOnCanvas(QAVRenderCanvas*) {}
void VEZICompositorStackInfo::redrawWithViewport(QAVRenderCanvas*) {}
void VEZICompositorStackInfo::reloadParameters() {}

// ---- VEZICompositorStackInfoProxy ---------------------------------------------------------------

VEZICompositorStackInfoProxy::~VEZICompositorStackInfoProxy() { setSubject(nullptr); }

void VEZICompositorStackInfoProxy::removeTexture()
{
    if (mRealSubject)
        mRealSubject->removeTexture();
}

void VEZICompositorStackInfoProxy::moveBy(float dx, float dy)
{
    if (mRealSubject)
        mRealSubject->moveBy(dx, dy);
}

void VEZICompositorStackInfoProxy::moveTo(float x, float y)
{
    if (mRealSubject)
        mRealSubject->moveTo(x, y);
}

void VEZICompositorStackInfoProxy::redraw()
{
    if (mRealSubject)
        mRealSubject->redraw();
}

void VEZICompositorStackInfoProxy::redrawOnCanvas(QAVRenderCanvas* canvas)
{
    if (mRealSubject)
        mRealSubject->redrawOnCanvas(canvas);
}

void VEZICompositorStackInfoProxy::redrawWithViewport(QAVRenderCanvas* canvas)
{
    if (mRealSubject)
        mRealSubject->redrawWithViewport(canvas);
}

void VEZICompositorStackInfoProxy::refresh()
{
    if (mRealSubject)
        mRealSubject->refresh();
}

void VEZICompositorStackInfoProxy::reloadParameters()
{
    if (mRealSubject)
        mRealSubject->reloadParameters();
}

void VEZICompositorStackInfoProxy::setOutputRect(const QAVRect& rect)
{
    mOutputRect = rect;
    if (mRealSubject)
        mRealSubject->setOutputRect(rect);
}

void VEZICompositorStackInfoProxy::setFade(float fade)
{
    mFade = fade;
    if (mRealSubject)
        mRealSubject->setFade(fade);
}

void VEZICompositorStackInfoProxy::setVisible(bool visible)
{
    mVisible = visible;
    if (mRealSubject)
        mRealSubject->setVisible(visible);
}

void VEZICompositorStackInfoProxy::setDirty(bool dirty)
{
    mDirty = dirty;
    if (mRealSubject)
        mRealSubject->setDirty(dirty);
}

void VEZICompositorStackInfoProxy::setDoNotInterpolate(bool flag)
{
    m_DoNotInterpolate = flag;
    if (mRealSubject)
        mRealSubject->setDoNotInterpolate(flag);
}

void VEZICompositorStackInfoProxy::setPremultiplied(bool flag)
{
    mPremultiplied = flag;
    if (mRealSubject)
        mRealSubject->setPremultiplied(flag);
}

void VEZICompositorStackInfoProxy::setSubject(std::shared_ptr<VEZICompositorStackInfo> subject)
{
    mRealSubject = std::move(subject);
    if (mRealSubject)
        configureSubject();
}

void VEZICompositorStackInfoProxy::_createRealSubject() { configureSubject(); }

void VEZICompositorStackInfoProxy::configureSubject()
{
    if (!mRealSubject) {
        _TSAssertionToLog(this, "_configureRealSubject", __PRETTY_FUNCTION__, __FILE__, __LINE__,
                          QStringLiteral("Assertion failed: %s"), "mRealSubject");
        return;
    }
    mRealSubject->setVisible(mVisible);
    if (!(mOutputRect == QAVRect{}))
        mRealSubject->setOutputRect(mOutputRect);
}
