// A layer's picture (and mask) as OpenGL textures: one rectangle texture addressed in pixels, or a grid
// of power-of-two tiles with the mask premultiplied into them or kept as tiles of its own. Pixels go up
// again only when the engine's change seed of picture or mask moved.
#pragma once

#include "GenericRenderer.h"
#include "TexturePlan.h"

#include <memory>
#include <vector>

namespace Lumivane {

// The rectangle-texture target and its size query as the context's extension string names them.
constexpr uint32_t kTextureRectangleTarget = 0x84F5;
constexpr uint32_t kMaxRectangleTextureSize = 0x84F8;

// Writes one "LMV: " line on standard output.
void LogLine(const char* text);

// A reference of the image services to a frame's pixels, released with the holder.
class HeldFrame {
public:
    explicit HeldFrame(const ZImageServicesAPI* services) : mServices(services) {}
    ~HeldFrame() { release(); }
    HeldFrame(const HeldFrame&) = delete;
    HeldFrame& operator=(const HeldFrame&) = delete;

    void hold(ZFrame* frame);
    const ZPixelMap* map() const;
    const ZImageServicesAPI* services() const { return mServices; }

private:
    void release();
    const ZImageServicesAPI* mServices;
    ZBitmapRef* mRef = nullptr;
};

class OpenGLRendererTexture {
public:
    OpenGLRendererTexture(const ZImageServicesAPI* services, uint32_t target);
    ~OpenGLRendererTexture();
    OpenGLRendererTexture(const OpenGLRendererTexture&) = delete;
    OpenGLRendererTexture& operator=(const OpenGLRendererTexture&) = delete;

    struct Options {
        bool premultiplied = false;
        bool useAlpha = false;
        bool alphaOnly = false;
        bool mipMap = false;
        bool nearest = false;
    };
    // Takes the frame's pixels unless its seed is the one last uploaded; true when pixels went up.
    bool Upload(ZFrame* frame, const Options& options);
    // Uploads pixels the caller owns (a tile); premultiplied is stored as given.
    void UploadPixels(const ZPixelMap& map, const Options& options);
    void Bind() const;

    uint32_t target;
    uint32_t name = 0;
    uint32_t seed = 0; // 0: nothing uploaded yet
    bool premultiplied = false;
    float extentS = 0;
    float extentT = 0;
    HeldFrame held;
};

class OpenGLRendererCachedImage : public CachedImage {
public:
    virtual bool IsRectangle() const = 0;
    // Picture opacity times mask opacity at (s, t): fractions of the picture, or its pixels.
    virtual float GetAlphaAt(float s, float t, bool useImageAlpha, bool pixelCoordinates) const = 0;
    // rect: top, left, bottom, right; color: alpha, red, green, blue.
    virtual void Draw(const double rect[4], const float color[4], bool picking) = 0;
    virtual void Update(const ImageUpdate& update, bool& uploaded) = 0;
    // The textures' names are let go without deleting them: their context is not current any more.
    virtual void ForgetTextures() = 0;
};

class OpenGLRendererCachedImageRectangle : public OpenGLRendererCachedImage {
public:
    OpenGLRendererCachedImageRectangle(const ZImageServicesAPI* services, bool withMask, bool rage128Mode,
                                       bool noClientStorage);
    bool IsRectangle() const override { return true; }
    float GetAlphaAt(float s, float t, bool useImageAlpha, bool pixelCoordinates) const override;
    void Draw(const double rect[4], const float color[4], bool picking) override;
    void Update(const ImageUpdate& update, bool& uploaded) override;
    void ForgetTextures() override;

    OpenGLRendererTexture picture;
    std::unique_ptr<OpenGLRendererTexture> mask;
    bool rage128Mode;
    bool noClientStorage; // kept: the driver has no client storage
};

// The two tiled kinds share their grid, their buffers and their drawing.
class OpenGLRendererCachedImagePowerOfTwo : public OpenGLRendererCachedImage {
public:
    OpenGLRendererCachedImagePowerOfTwo(const ZImageServicesAPI* services, const CachedImagePlan& plan,
                                        const ZPixelMap& pictureDescription, bool separateMask);
    bool IsRectangle() const override { return false; }
    float GetAlphaAt(float s, float t, bool useImageAlpha, bool pixelCoordinates) const override;
    void Draw(const double rect[4], const float color[4], bool picking) override;
    void Update(const ImageUpdate& update, bool& uploaded) override;
    void ForgetTextures() override;

    HeldFrame pictureBuffer;
    uint32_t pictureSeed = 0;
    HeldFrame maskBuffer;
    uint32_t maskSeed = 0;
    CachedImagePlan plan;
    uint32_t width; // of the picture the grid was made for
    uint32_t height;
    int32_t format;
    bool separateMask; // the unmasked kind: a mask tile beside each picture tile
    std::vector<std::unique_ptr<OpenGLRendererTexture>> tiles;     // column + row × columns
    std::vector<std::unique_ptr<OpenGLRendererTexture>> maskTiles; // the unmasked kind only
    bool warned = false; // a premask failure is written once

private:
    // Answers whether any tile went up.
    bool fillTiles(const ImageUpdate& update, const ZPixelMap& picture, const ZPixelMap* mask);
};

} // namespace Lumivane
