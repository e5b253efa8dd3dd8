// A patch's video output: made when the first group node registers, it keeps the output context and
// changes the patch settings. Drawing is not done yet: every frame leaves the context untouched.
#pragma once

#include "SetupData.h"

namespace Lumivane {

class VideoOutput {
public:
    explicit VideoOutput(PatchSettings& settings) : mSettings(settings) {}

    void SetBackgroundColor(uint32_t color) { mSettings.BackgroundColor = color; }
    uint32_t GetBackgroundColor() const { return mSettings.BackgroundColor; }
    void SetClippingEnabled(bool flag) { mSettings.ClippingEnabled = flag ? 1 : 0; }
    void SetScissorRect(float x, float y, float w, float h);
    void SetCameraDistance(float distance) { mSettings.CameraDistance = distance; }
    void SetBackgroundUsesScissoring(bool flag) { mSettings.BackgroundUsesScissoring = flag ? 1 : 0; }
    void SetTVSafeAreaEnabled(bool flag) { mSettings.TVSafeAreaEnabled = flag ? 1 : 0; }

    void SetOutputContext(void* context, float pixelAspect, double frameRate, const ZSize32* size, bool flip,
                          bool noFlush);
    void RequestRedraw() { mRedraw = true; }
    bool redrawRequested() const { return mRedraw; }

    void* context() const { return mContext; }
    double frameRate() const { return mFrameRate; }
    float pixelAspect() const { return mPixelAspect; }

private:
    PatchSettings& mSettings;
    void* mContext = nullptr;
    float mPixelAspect = 1;
    double mFrameRate = 0;
    ZSize32 mSize {0, 0};
    bool mFlip = false;
    bool mNoFlush = false;
    bool mRedraw = false;
};

} // namespace Lumivane
