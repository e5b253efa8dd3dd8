// Button-shape shadows: a rendered picture turned in place into a blurred, coloured shadow of its
// coverage.
#pragma once

#include <QColor>
#include <cstdint>

class VEZIGraphicUtilities {
public:
    // Pixels are 32-bit premultiplied ARGB words, width × height, rows bytesPerRow apart. Each pixel's
    // alpha is its coverage; the coverage is tent-blurred over radius, then every pixel becomes the
    // colour (black when invalid; its own alpha is ignored) at coverage × opacity, premultiplied.
    static void renderShadow(void* pixels, int32_t width, int32_t height, uint32_t bytesPerRow, int32_t radius,
                             double opacity, const QColor& color = QColor());
};
