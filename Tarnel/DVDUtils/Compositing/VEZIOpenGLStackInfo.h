// The OpenGL back end: uploads the layer's memory into a rectangle texture and draws it as a textured
// quadrilateral at the output rectangle (canvas units, y downwards: the memory's first row at the top).
// Every renderer uses it. The texture is made on the first visible redraw and uploaded again while the
// stack info is dirty; its owner calls removeTexture with the canvas's context current before letting
// it go. The layer is not held: it must outlive the stack info.
//
// 32-bit layers go up as host-order 0xAARRGGBB words; Y'CbCr stream layers ("2vuy", "yuvs") are turned
// into such words on the way up, as the pipeline's video renderers do.
#pragma once

#include "VEZICompositorStackInfo.h"

#include <cstdint>
#include <vector>

class VEZIOpenGLStackInfo : public VEZICompositorStackInfo {
public:
    // The Y'CbCr 4:2:2 format and its two byte orders, as the texture describes the layer's pixels.
    static constexpr uint32_t kYCbCr422Format = 0x85B9;
    static constexpr uint32_t kUnsigned88Type = 0x85BA;         // "2vuy"
    static constexpr uint32_t kUnsigned88ReversedType = 0x85BB; // "yuvs"

    static std::shared_ptr<VEZIOpenGLStackInfo> createStackInfo(VEZICompositeLayerBase* layer, bool clientStorage = true,
                                                                bool useAlpha = true);
    VEZIOpenGLStackInfo(VEZICompositeLayerBase* layer, bool clientStorage = true, bool useAlpha = true);
    ~VEZIOpenGLStackInfo() override;

    void moveBy(float dx, float dy) override;
    void moveTo(float x, float y) override;
    void setOutputRect(const QAVRect& rect) override;
    void redraw() override;
    void redrawOnCanvas(QAVRenderCanvas* canvas) override;
    void redrawWithViewport(QAVRenderCanvas* canvas) override;
    // Uploads the layer's pixels again; the stack info stays dirty when OpenGL reports an error.
    void refresh() override;
    void removeTexture() override;

    const QAVRect& outputRect() const { return mOutputRect; }
    const QAVRect& textureRect() const { return mTextureRect; }
    uint32_t textureName() const { return mTextureName; }
    uint32_t textureRowLength() const { return mTextureRowLength; }
    uint32_t textureBytesPerPixel() const { return mTextureBytesPerPixel; }
    uint32_t textureInternalFormat() const { return mTextureInternalFormat; }
    uint32_t textureFormat() const { return mTextureFormat; }
    uint32_t textureType() const { return mTextureType; }
    bool isYUVTexture() const { return mIsYUVTexture; }
    // The rectangle the quadrilateral covers: the output rectangle's values each truncated.
    static QAVRect drawnRect(const QAVRect& outputRect);

private:
    void createTexture();
    // Sets the unpack state and hands out the pixels to upload (converted for Y'CbCr layers); null
    // when the layer has none or its rows are too short for its width.
    const void* pixelsForUpload();

    QAVRect mTextureRect;
    QAVRect mOutputRect;
    uint32_t mTextureWidth = 0;
    uint32_t mTextureHeight = 0;
    uint32_t mTextureBytesPerRow = 0;
    uint32_t mTextureRowLength = 0;
    uint32_t mTextureInternalFormat = 0;
    uint32_t mTextureBytesPerPixel = 0;
    uint32_t mTextureFormat = 0;
    uint32_t mTextureType = 0;
    int32_t mTextureCount = 1;
    const uint8_t* mTexturePixels = nullptr;
    uint32_t mTextureName = 0;
    uint32_t mEnvMode = 0;
    uint32_t mClientStorage = 0;
    bool mTextureCreated = false;
    bool mIsYUVTexture = false;
    // ARGB words of a Y'CbCr layer's current frame.
    std::vector<uint32_t> mConverted;
};
