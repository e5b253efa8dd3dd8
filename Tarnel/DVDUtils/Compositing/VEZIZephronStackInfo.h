// The layer-engine back end: makes one layer of a layer-engine stack over the composite layer's memory
// through the layer factory (a streaming layer over a stream layer's buffer, else a memory layer) and
// drives it through the client library. The engine draws the stack itself, so redraw does nothing.
// Without an engine layer (the factory failed) every engine call is skipped and queries answer false
// or 0. The composite layer is held for the stack info's lifetime.
#pragma once

#include "VEZICompositorStackInfo.h"

#include <cstdint>

// The client library's handles (Stratel.h), declared here so that users need not see the engine.
typedef struct SXOpaqueStackRec* SXOpaqueStack;
typedef struct SXOpaqueLayerRec* SXOpaqueLayer;
typedef struct SXOpaqueModuleRec* SXOpaqueModule;

class VEZIZephronStackInfo : public VEZICompositorStackInfo {
public:
    // The layer goes at the index of the stack's order (below 0 or past the end: appended).
    static std::shared_ptr<VEZIZephronStackInfo> createStackInfo(const std::shared_ptr<VEZICompositeLayerBase>& layer,
                                                                 SXOpaqueStack stack, int32_t index);
    VEZIZephronStackInfo(const std::shared_ptr<VEZICompositeLayerBase>& layer, SXOpaqueStack stack, int32_t index);
    ~VEZIZephronStackInfo() override;

    bool getVisible() const override;
    void setVisible(bool visible) override;
    void setFade(float fade) override;
    void moveTo(float x, float y) override;
    void moveBy(float dx, float dy) override;
    void setOutputRect(const QAVRect& rect) override;
    void removeTexture() override;
    void redraw() override;

    bool getPosition(float* x, float* y) const;
    // The mask applies unless bypassed; without an alpha module it cannot be enabled.
    void enableLayerMask(bool enable);
    bool isLayerMaskEnabled() const { return m_LayerMaskEnabled; }
    // 32-bit mask pixels (the caller's, kept alive while the layer shows them).
    void setLayerMask(const void* pixels, int32_t width, int32_t height, int32_t rowBytes);
    int32_t getLayerIndex() const;
    SXOpaqueModule getLayerModule() const { return mLayerModule; }
    SXOpaqueLayer layerHandle() const { return mLayerHandle; }
    void stopTime();
    void resumeTime();
    void setTimeInSeconds(double seconds);
    bool timeIsRunning() const { return mTimeIsRunning; }
    const QAVRect& outputRect() const { return mOutputRect; }

private:
    SXOpaqueStack mStackHandle = nullptr;
    SXOpaqueLayer mLayerHandle = nullptr;
    bool mTimeIsRunning = false;
    SXOpaqueModule mLayerModule = nullptr;
    SXOpaqueModule mOutputModule = nullptr;
    SXOpaqueModule mMaskModule = nullptr;
    SXOpaqueModule mAlphaModule = nullptr;
    QAVRect mOutputRect;
    bool m_StreamingLayer = false;
    bool m_LayerMaskEnabled = false;
    std::shared_ptr<VEZICompositeLayerBase> mLayer;
};
