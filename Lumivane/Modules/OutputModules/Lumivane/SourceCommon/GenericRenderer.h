// What the video output and its layers ask of a renderer: cached layer pictures, the frame's steps,
// picking, transitions and pixel copies. The OpenGL renderer implements it; tests record the calls.
#pragma once

#include "SetupData.h"

#include <memory>

namespace Lumivane {

class MLayer2DWithAlpha;
class VideoOutput;

// A layer's picture as the renderer keeps it; owned through the renderer.
class CachedImage {
public:
    virtual ~CachedImage() = default;
};

// Everything a layer hands over when it refreshes its cached picture.
struct ImageUpdate {
    void* picture = nullptr;
    void* pictureDescription = nullptr;
    bool noClientStorage = false;
    bool useAlphaChannel = false;
    bool premultiplied = false;
    bool mipMapping = false;
    void* mask = nullptr;
    void* maskDescription = nullptr;
    const float* color = nullptr; // alpha, red, green, blue
    const MTransformationMatrix* transform = nullptr;
    bool nearestFiltering = false;
};

class GenericRenderer {
public:
    virtual ~GenericRenderer() = default;

    // Creates image when it is null, else refreshes it; uploaded tells whether pixels went up.
    virtual void UpdateCachedImage(const ImageUpdate& update, CachedImage*& image, bool& uploaded) = 0;
    virtual void ReleaseCachedImage(CachedImage* image) = 0;
    // 1.0 for a null image.
    virtual float GetAlphaAt(CachedImage* image, float s, float t, bool useImageAlpha, bool pixelCoordinates) = 0;
    virtual void StartPerforming(COpaqueErrorReporter reporter) = 0;
    virtual void StopPerforming() = 0;
    // Answers whether the renderer itself needs a redraw; drawLayers whether layers are to be drawn.
    virtual bool BeginFrame(bool& drawLayers) = 0;
    virtual void SetupView(const float scissorRect[4]) = 0;
    virtual void EndFrame() = 0;
    virtual void StartPicking(const float scissorRect[4], const float point[2]) = 0;
    virtual MLayer2DWithAlpha* StopPicking(bool mouseOver, float point[2]) = 0;
    virtual void ClearBackground(uint32_t color, bool scissoring) = 0;
    virtual void DrawImage(CachedImage* image, bool useAlphaChannel, const float color[4], bool scissoring,
                           float aspect, const MTransformationMatrix& transform, float pickId) = 0;
    virtual void Transition_CaptureNextFrame() = 0;
    virtual void Transition_Stop() = 0;
    virtual void Transition_Start(const void* parameters, bool freezeDestination) = 0;
    virtual void Transition_SetValue(float value) = 0;
    virtual bool CopyPixels(int32_t width, int32_t height, int32_t rowBytes, void* pixels, bool yCbCr) = 0;
    virtual bool IsBusy() = 0;
    // The viewport of the output context in pixels; zeros without a context.
    virtual void GetViewportSize(float& width, float& height) = 0;
};

// Makes the renderer of a new video output; null when it cannot.
using RendererFactory = std::unique_ptr<GenericRenderer> (*)(VideoOutput& output, const ZImageServicesAPI* imageServices,
                                                            PatchSettings& settings);
// The factory that CreateRenderer uses from now on; null restores the built-in one. Returns the previous one.
RendererFactory SetRendererFactory(RendererFactory factory);
std::unique_ptr<GenericRenderer> CreateRenderer(VideoOutput& output, const ZImageServicesAPI* imageServices,
                                                PatchSettings& settings);

} // namespace Lumivane
