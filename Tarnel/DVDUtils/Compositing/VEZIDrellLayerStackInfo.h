// The 2D-graphics back end: keeps a layer record (bitmap, fade and extents in layer pixels) for a
// layer compositor that chains such records; it draws nothing itself. No renderer chooses this back
// end; the records are kept correct for whoever chains them. The composite layer is held for the
// stack info's lifetime.
#pragma once

#include "VEZICompositorStackInfo.h"

#include <cstdint>

// One layer of a chain of layer records. Extents are inclusive pixel ranges; an opaque extent with
// its minimum above its maximum is empty.
struct DrellLayerInfo {
    struct Extent {
        int32_t xMin = 0, xMax = 0, yMin = 0, yMax = 0;
        bool operator==(const Extent&) const = default;
    };
    int32_t version = 1;
    DrellLayerInfo* next = nullptr;
    uint8_t* colorData = nullptr;
    int32_t colorBytesPerRow = 0;
    int32_t alphaBytesPerRow = 0;
    void* customData = nullptr;
    uint32_t flags = 0;
    int32_t bitmapType = 10;
    float fade = 1.0f;
    Extent frame;
    Extent clip;
    Extent opaque{1, 0, 1, 0};
};

class VEZIDrellLayerStackInfo : public VEZICompositorStackInfo {
public:
    static std::shared_ptr<VEZIDrellLayerStackInfo> createStackInfo(const std::shared_ptr<VEZICompositeLayerBase>& layer);
    explicit VEZIDrellLayerStackInfo(const std::shared_ptr<VEZICompositeLayerBase>& layer);

    // A visible stack info appends its record to the chain (first and last are the chain's ends);
    // an invisible one leaves the chain as it is.
    void insertIntoLayerStack(DrellLayerInfo** first, DrellLayerInfo** last);
    const DrellLayerInfo& getLayerInfo() const { return m_info; }
    VEZIPoint getAnchorPoint() const { return VEZIPoint{m_anchorX, m_anchorY}; }

    void moveBy(float dx, float dy) override;
    void moveTo(float x, float y) override;
    void setFade(float fade) override;
    void setClipArea(float x, float y, float width, float height);
    void removeTexture() override;
    void setOutputRect(const QAVRect& rect) override;
    void redraw() override;
    void redrawWithViewport(QAVRenderCanvas* canvas) override;

private:
    void shiftExtents(int32_t dx, int32_t dy);

    DrellLayerInfo m_info;
    float m_anchorX = 0;
    float m_anchorY = 0;
    int32_t mOrigWidth = 0;
    std::shared_ptr<VEZICompositeLayerBase> mLayer;
};
