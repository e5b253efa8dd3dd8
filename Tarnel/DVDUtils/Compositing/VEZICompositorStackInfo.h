// A stack info shows one composite layer through one drawing technique (OpenGL, the layer engine or
// the 2D layer records). The base gives every operation a neutral default; the back ends override what
// applies to them. VEZICompositorStackInfoProxy stands in for a stack info that changes (the preview
// swaps back ends under it) and keeps the last visibility and output rectangle for the next one.
#pragma once

#include "CoreUtils/QAVScalingUtilities.h"

#include <memory>

class QAVRenderCanvas;
class VEZICompositeLayerBase;

class VEZICompositorStackInfo {
public:
    VEZICompositorStackInfo() = default;
    virtual ~VEZICompositorStackInfo();
    VEZICompositorStackInfo(const VEZICompositorStackInfo&) = delete;
    VEZICompositorStackInfo& operator=(const VEZICompositorStackInfo&) = delete;

    virtual void moveBy(float dx, float dy);
    // Lets go of the back end's texture; call it with the canvas's context current.
    virtual void removeTexture();
    virtual void moveTo(float x, float y);
    virtual void setOutputRect(const QAVRect& rect);
    virtual bool getVisible() const { return mVisible; }
    virtual void setVisible(bool visible) { mVisible = visible; }
    virtual void setFade(float fade) { mFade = fade; }
    virtual void redraw();
    virtual void redrawOnCanvas(QAVRenderCanvas* canvas);
    virtual void redrawWithViewport(QAVRenderCanvas* canvas);
    // Marks the layer's pixels for upload.
    virtual void refresh() { mDirty = true; }
    virtual void setDirty(bool dirty) { mDirty = dirty; }
    virtual void setDoNotInterpolate(bool flag) { m_DoNotInterpolate = flag; }
    virtual void setPremultiplied(bool flag) { mPremultiplied = flag; }
    virtual void reloadParameters();

    VEZICompositeLayerBase* compositeLayer() const { return mCompositeLayer; }
    bool isDirty() const { return mDirty; }
    float fade() const { return mFade; }
    bool doNotInterpolate() const { return m_DoNotInterpolate; }
    bool isPremultiplied() const { return mPremultiplied; }

protected:
    // Set by the back ends; whether it is held depends on the back end.
    VEZICompositeLayerBase* mCompositeLayer = nullptr;
    bool mVisible = false;
    bool mDirty = true;
    float mFade = 1.0f;
    bool m_DoNotInterpolate = false;
    bool mPremultiplied = false;
};

class VEZICompositorStackInfoProxy : public VEZICompositorStackInfo {
public:
    VEZICompositorStackInfoProxy() = default;
    ~VEZICompositorStackInfoProxy() override;

    void removeTexture() override;
    void moveBy(float dx, float dy) override;
    void moveTo(float x, float y) override;
    void redraw() override;
    void redrawOnCanvas(QAVRenderCanvas* canvas) override;
    void redrawWithViewport(QAVRenderCanvas* canvas) override;
    void refresh() override;
    void reloadParameters() override;

    // Stored here first, then passed on to the subject.
    void setOutputRect(const QAVRect& rect) override;
    void setFade(float fade) override;
    void setVisible(bool visible) override;
    void setDirty(bool dirty) override;
    void setDoNotInterpolate(bool flag) override;
    void setPremultiplied(bool flag) override;
    // The proxy's own visibility, whatever the subject says.
    bool getVisible() const override { return mVisible; }

    // A new subject (or none) gets the proxy's visibility and, unless it is the zero rectangle, its
    // output rectangle; the other stored values are not passed on.
    void setSubject(std::shared_ptr<VEZICompositorStackInfo> subject);
    const std::shared_ptr<VEZICompositorStackInfo>& subject() const { return mRealSubject; }
    QAVRect outputRect() const { return mOutputRect; }
    // Configures the present subject again.
    void _createRealSubject();

private:
    void configureSubject();

    std::shared_ptr<VEZICompositorStackInfo> mRealSubject;
    QAVRect mOutputRect;
};
