// The video output's OpenGL renderer: it probes the output context when the patch starts, sets up the
// camera over the layer plane, clears the background, draws each layer's cached picture as a textured
// quad, finishes the frame with the TV-safe overlay and a flush, picks layers through feedback mode and
// reads the frame back for the client. Every operation does nothing without a context.
#pragma once

#include "GenericRenderer.h"
#include "TexturePlan.h"

#include <memory>

namespace Platform {
class GLContextInterface;
}

namespace Lumivane {

class OpenGLRendererCachedImage;
class OpenGLTransition;
class OpenGLCapturedFrame;

// The two debugging aids of the camera, read once from the user defaults "ZephronVideoOutputDebugScale"
// and "ZephronVideoOutputDebugRotate"; tests set them.
struct RendererDebugFlags {
    bool scale = false;
    bool rotate = false;
};
RendererDebugFlags& DebugFlags();

constexpr int kFeedbackValues = 2000;

class OpenGLRenderer : public GenericRenderer {
public:
    OpenGLRenderer(VideoOutput& output, const ZImageServicesAPI* imageServices, PatchSettings& settings);
    ~OpenGLRenderer() override;

    void UpdateCachedImage(const ImageUpdate& update, CachedImage*& image, bool& uploaded) override;
    void ReleaseCachedImage(CachedImage* image) override;
    float GetAlphaAt(CachedImage* image, float s, float t, bool useImageAlpha, bool pixelCoordinates) override;
    void StartPerforming(COpaqueErrorReporter reporter) override;
    void StopPerforming() override;
    bool BeginFrame(bool& drawLayers) override;
    void SetupView(const float scissorRect[4]) override;
    void EndFrame() override;
    void StartPicking(const float scissorRect[4], const float point[2]) override;
    MLayer2DWithAlpha* StopPicking(bool mouseOver, float point[2]) override;
    void ClearBackground(uint32_t color, bool scissoring) override;
    void DrawImage(CachedImage* image, bool useAlphaChannel, const float color[4], bool scissoring, float aspect,
                   const MTransformationMatrix& transform, float pickId) override;
    void Transition_CaptureNextFrame() override;
    void Transition_Stop() override;
    void Transition_Start(const void* parameters, bool freezeDestination) override;
    void Transition_SetValue(float value) override;
    bool CopyPixels(int32_t width, int32_t height, int32_t rowBytes, void* pixels, bool yCbCr) override;
    bool IsBusy() override { return false; }
    void GetViewportSize(float& width, float& height) override;

    virtual void SetupProjection(const float scissorRect[4], bool picking, const float point[2]);
    virtual void FinishFrame(bool picking);

    const TextureLimits& limits() const { return mLimits; }
    // Tests stand in other limits than the context's.
    void setLimits(const TextureLimits& limits) { mLimits = limits; }
    bool picking() const { return mPicking; }
    bool redrawNeeded() const { return mRedrawNeeded; }
    // The transition state, for tests.
    const OpenGLTransition* currentTransition() const { return mCurrentTransition.get(); }
    const OpenGLCapturedFrame* sourceFrame() const { return mSourceFrame.get(); }
    const OpenGLCapturedFrame* destinationFrame() const { return mDestinationFrame.get(); }
    float transitionValue() const { return mTransitionValue; }
    // Destination captures since the renderer was made.
    int destinationCaptures() const { return mDestinationCaptures; }

private:
    // Makes the context current; false without one.
    bool makeCurrent();
    void drawSafeArea();
    // The end-of-frame transition step and the source capture; answers whether this was the first frame
    // of a transition (which is not flushed).
    bool transitionStep();
    // Frees the transition and both frames, deleting the textures only in the context they were made in.
    void releaseTransition();
    void releaseFrames();

    Platform::GLContextInterface* mContext = nullptr;
    Platform::GLContextInterface* mImageContext = nullptr; // where the cached images' textures live
    VideoOutput& mOutput;
    const ZImageServicesAPI* mImageServices;
    TextureLimits mLimits;
    std::unique_ptr<OpenGLTransition> mCurrentTransition;
    float mTransitionValue = 1.0f;
    std::unique_ptr<OpenGLCapturedFrame> mDestinationFrame;
    std::unique_ptr<OpenGLCapturedFrame> mSourceFrame;
    Platform::GLContextInterface* mFrameContext = nullptr; // where the captured frames' textures live
    bool mCaptureNextFrame = false;
    bool mStartPending = false;
    bool mFreezeDestination = false;
    bool mRedrawNeeded = false;
    int mDestinationCaptures = 0;
    bool mPicking = false;
    std::unique_ptr<float[]> mFeedback;
    PatchSettings& mSettings;
};

} // namespace Lumivane
