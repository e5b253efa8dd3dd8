// An image representation over a 2D-graphics image, so that images made by the drawing code can be
// drawn wherever images are drawn: whole or in part, with an operation, an alpha, a vertical flip and
// alignment on device pixels.
#pragma once

#include "Graphics/ImageRep.h"

class DrellImageRep : public Platform::ImageRep {
public:
    // initWithImageRef: the representation keeps the image for its whole life.
    explicit DrellImageRep(Platform::ImageRef image);

    Platform::ImageRef imageRef() const { return _ref; }
    // copyWithZone: a copy sharing the image.
    std::shared_ptr<Platform::ImageRep> copy() const override;

    // The whole image at the origin, replacing the destination pixels (alpha included).
    bool draw() override;
    void stretchToRect(const QRectF& rect);
    void stretchToRect(const QRectF& rect, Platform::CompositingOperation operation, double alpha, bool flipped);
    // _drawFromRect:toRect:operation:alpha:compositing:flipped:ignoreContext:
    bool drawFromRect(const QRectF& source, const QRectF& destination, Platform::CompositingOperation operation,
                      double alpha, bool compositing, bool flipped, bool ignoreContext) override;
    bool _isValid() const { return true; }

private:
    Platform::ImageRef _ref;
};
