// A patch's video output: it keeps the output context the client hands over, owns the renderer, holds the
// engine's time manager and image services, marks redraws when the patch settings change, forwards mouse,
// transition and pixel-copy requests, and numbers and draws the frames.
#pragma once

#include "GenericRenderer.h"
#include "SetupData.h"

#include <memory>

namespace Lumivane {

class PatchData;
struct OutputFormat;

class VideoOutput {
public:
    // call is the engine call during which the output is made: the services are looked up through it.
    VideoOutput(ZModuleCall* call, PatchData* patch, PatchSettings& settings, COpaqueErrorReporter reporter);
    ~VideoOutput();
    VideoOutput(const VideoOutput&) = delete;
    VideoOutput& operator=(const VideoOutput&) = delete;

    void SetBackgroundColor(uint32_t color);
    uint32_t GetBackgroundColor() const { return mSettings.BackgroundColor; }
    void SetClippingEnabled(bool flag);
    void SetScissorRect(float x, float y, float w, float h);
    void SetCameraDistance(float distance);
    void SetBackgroundUsesScissoring(bool flag);
    void SetTVSafeAreaEnabled(bool flag);

    void SetOutputContext(void* context, float pixelAspect, double frameRate, const ZSize32* size, bool flip,
                          bool noFlush);
    void RequestRedraw() { mRedraw = true; }
    void ProcessMouse(float x, float y, int32_t buttonState);
    bool CopyOutputPixels(int32_t width, int32_t height, int32_t rowBytes, void* pixels, int32_t flag);
    // The engine group of the layer under (x, y) of the unit square (y from the top): the layer's own
    // group when innermost, else the group just below the top group; null when nothing is hit. tag, s
    // and t (the point in the layer's picture pixels) may be null.
    ZGroup* FindHitLayer(float x, float y, bool mouseOver, bool innermost, uint32_t* tag, float* s, float* t);
    void Transition_CaptureNextFrame();
    void Transition_Stop();
    void Transition_Start(const void* parameters, bool freezeDestination);
    void Transition_SetValue(float value);

    void PerformStart(COpaqueErrorReporter reporter);
    void PerformStop();
    // One engine frame: draws when the frame moved on, something changed or a redraw was asked for.
    void Perform();

    // The output's size for the layer hierarchy: the calculation size where one is set, else the viewport.
    void GetOutputParameters(OutputFormat& format) const;

    bool redrawRequested() const { return mRedraw; }
    void* context() const { return mContext; }
    double frameRate() const { return mFrameRate; }
    float pixelAspect() const { return mPixelAspect; }
    bool flipVertical() const { return mFlip; }
    bool noFlush() const { return mNoFlush; }
    int64_t frameNumber() const { return mFrameNumber; }
    GenericRenderer* renderer() const { return mRenderer.get(); }
    const ZPatchTimeManagerAPI* timeManager() const { return mTimeManager; }

private:
    void drawFrame(bool forced);
    // Prepares the layers for the frame; answers whether anything changed.
    bool updateLayers(double time, bool& needsBackground);

    PatchSettings& mSettings;
    PatchData* mPatch;
    void* mContext = nullptr;
    float mPixelAspect = 0;
    double mFrameRate = 0;
    ZSize32 mSize {0, 0};
    bool mFlip = false;
    bool mNoFlush = false;
    std::unique_ptr<GenericRenderer> mRenderer;
    int64_t mFrameNumber;
    bool mRedraw = false;
    const ZPatchTimeManagerAPI* mTimeManager = nullptr;
    const ZImageServicesAPI* mImageServices = nullptr;
};

} // namespace Lumivane
