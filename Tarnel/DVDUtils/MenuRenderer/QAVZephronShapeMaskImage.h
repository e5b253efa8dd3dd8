// A button's shape mask as a layer's mask module takes it: host-order ARGB words, rows padded to whole
// 16-pixel blocks.
#pragma once

#include "VEZIMenuRendererLayer.h"

#include <vector>

class DVDProject;

class QAVZephronShapeMaskImage : public QAVLayerMaskImage {
public:
    QAVZephronShapeMaskImage(uint64_t shapeOID, DVDProject* project);

    VEZISize size() const override { return mRect.size; }
    const uint32_t* pixels() const override { return mPixels.empty() ? nullptr : mPixels.data(); }
    uint32_t bytesPerRow() const override { return mBytesPerRow; }
    bool isBigEndian() const override { return false; }
    QAVRect rect() const { return mRect; }
    // No pixel of the mask lets anything through: an empty rectangle or a fully transparent picture.
    bool isEmpty() const;

    // 4 × the width rounded up to a multiple of 16 pixels.
    static uint32_t bytesPerRowForWidth(float width);

private:
    QAVRect mRect;
    std::vector<uint32_t> mPixels;
    uint32_t mBytesPerRow = 0;
};
