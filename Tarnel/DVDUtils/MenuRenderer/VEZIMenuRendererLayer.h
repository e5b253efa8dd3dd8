// One layer of a menu's layer-engine stack: the engine layer and client handles on the modules inside
// it, found by tag ("mdia" the picture, medium or YUV importer, "vout" the video output, "mask" the
// mask importer, "alfa" the alpha controller). Each operation is one or two calls of the layer-engine
// client library; an operation whose handle is missing does nothing (getters answer 0, false or an
// empty value), so a layer the factory could not build is still safe to use.
//
// The stack must outlive its layers. Layers are driven from the renderer's thread; refresh() may also
// come from the decoder's callback thread with the renderer's compositor lock held.
#pragma once

#include "CoreUtils/QAVScalingUtilities.h"
#include "DVDUtils/Rendering/QAVLayerFactory.h"

#include <QString>

#include <cstdint>

struct _StreamConfig;

// What a layer mask is made from: a picture of 32-bit words (QAVZephronShapeMaskImage is the one the
// buttons use).
class QAVLayerMaskImage {
public:
    virtual ~QAVLayerMaskImage() = default;
    virtual VEZISize size() const = 0;
    virtual const uint32_t* pixels() const = 0;
    virtual uint32_t bytesPerRow() const = 0;
    virtual bool isBigEndian() const = 0;
};

class VEZIMenuRendererLayer {
public:
    // The initialisers. A null stack gives no object (the factories below answer null); otherwise the
    // object always exists, with or without an engine layer. Paths may start with "~".
    static VEZIMenuRendererLayer* initTVSafeLayerAtIndex(int32_t index, SXOpaqueStack stack, const QAVRect& rect);
    static VEZIMenuRendererLayer* initWithColor(uint32_t color, int32_t index, SXOpaqueStack stack,
                                                const QAVRect& rect);
    static VEZIMenuRendererLayer* initSelectionLayerAtIndex(int32_t index, SXOpaqueStack stack, const QAVRect& rect);
    static VEZIMenuRendererLayer* initWithPatchFile(const QString& patchFile, int32_t index, SXOpaqueStack stack,
                                                    const QAVRect& rect);
    static VEZIMenuRendererLayer* initWithFile(const QString& file, int32_t index, SXOpaqueStack stack,
                                               const QAVRect& rect, const QString& patchFile = QString());
    // The pixels stay the caller's and must outlive the layer.
    static VEZIMenuRendererLayer* initWithImage(const void* pixels, int32_t imageWidth, int32_t imageHeight,
                                                int32_t rowBytes, int32_t index, SXOpaqueStack stack,
                                                const QAVRect& rect, const QString& patchFile = QString());
    // The decoder's frame buffer stays the decoder's; the layer stops reading it when it goes.
    static VEZIMenuRendererLayer* initWithStreamingData(const _StreamConfig& config, int32_t index,
                                                        SXOpaqueStack stack, const QAVRect& rect,
                                                        const QString& patchFile = QString());

    virtual ~VEZIMenuRendererLayer();
    VEZIMenuRendererLayer(const VEZIMenuRendererLayer&) = delete;
    VEZIMenuRendererLayer& operator=(const VEZIMenuRendererLayer&) = delete;

    int32_t getLayerIndex() const;
    void setLayerIndex(int32_t index);
    void setPosition(float x, float y);
    bool getPosition(float* x, float* y) const;
    virtual void setSize(float width, float height);
    bool getSize(float* width, float* height) const;
    // Moves the layer; resizes (with a restart) only when the size differs from the stored one.
    void setBounds(const QAVRect& bounds);
    QAVRect getBounds() const { return mRegion; }
    // In turns, clockwise on the screen.
    void setRotation(float turns);
    void setAlphaMode(bool useAlphaLayer, bool useAlphaController, bool useAlphaChannel);
    void setAlpha(float alpha);
    void setLayerPremultiplied(bool premultiplied);
    void setUseClientStorage(bool clientStorage);
    void useSmoothing(bool smoothing);
    void setUseBicubicResampling(bool bicubic);
    void setVisible(bool visible);
    bool isVisible() const;
    void enableLayerMask(bool enable);
    bool isLayerMaskEnabled() const { return m_LayerMaskEnabled; }
    void setLayerMask(const QAVLayerMaskImage* mask);
    void refresh();
    void markAsDirty() { mDirty = true; }
    bool isDirty() const { return mDirty; }
    void _clearDirtyFlag() { mDirty = false; }
    void restart();
    virtual void setLayerShadow(const QString& shadow);
    void stopTime();
    void resumeTime();
    bool timeIsRunning() const { return mTimeIsRunning; }
    void setFreezeFrame(bool freeze);
    void setTimeInSeconds(double seconds);
    void setMediaStartFrameInSeconds(double seconds);
    void setMediaDurationInSeconds(double seconds);
    SXOpaqueModule getLayerModule() const { return mLayerModule; }
    void removeMedia();
    // Appends a medium over the caller's 32-bit big-endian pixels (they must outlive the layer).
    void insertMedia(const void* pixels, int32_t imageWidth, int32_t imageHeight, int32_t rowBytes);
    virtual void setImageLayoutWithBackgroundColor(uint32_t color, float x, float y, float width, float height);
    void setFieldMode(int32_t fieldMode);
    // The field mode last set (0 until one is).
    int32_t fieldMode() const { return mFieldMode; }
    bool pointInLayer(const VEZIPoint& point) const;
    // Compares the engine layer's own size, not the stored region.
    bool fillsArea(const VEZISize& size) const;

    SXOpaqueLayer layerHandle() const { return mLayerHandle; }
    bool isStreamingLayer() const { return m_StreamingLayer; }
    _ELayerTextureFormat textureFormat() const { return mTextureFormat; }
    bool hasAlphaController() const { return mAlphaModule != nullptr; }

    // A rectangle as the engine takes it; the row bytes of a stream's frame buffer.
    static SXRect engineRect(const QAVRect& rect)
    {
        return {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
    }
    static int32_t streamRowBytes(const _StreamConfig& config);

protected:
    VEZIMenuRendererLayer() = default;
    virtual void _internalRefresh();
    // Handles of the modules by tag; alfa only when asked.
    void fetchModules(bool alpha);
    void yuvImageLayout(float x, float y, float width, float height);
    void mediaImageLayout(uint32_t color, float x, float y, float width, float height);
    // Hands the importer a null buffer so that the engine stops reading the decoder's memory.
    void detachFrameBuffer();

    SXOpaqueLayer mLayerHandle = nullptr;
    bool mTimeIsRunning = true;
    SXOpaqueModule mLayerModule = nullptr;
    SXOpaqueModule mOutputModule = nullptr;
    SXOpaqueModule mMaskModule = nullptr;
    SXOpaqueModule mAlphaModule = nullptr;
    QAVRect mRegion;
    bool m_StreamingLayer = false;
    bool m_LayerMaskEnabled = false;
    bool mDirty = false;
    _ELayerTextureFormat mTextureFormat = kLayerTextureFormatUnknown;
    int32_t mFieldMode = 0;
};

// A path as the layer factory takes it: "~" expanded, as a file URL; empty for no path.
QUrl VEZIMenuRendererLayerFileURL(const QString& path);
