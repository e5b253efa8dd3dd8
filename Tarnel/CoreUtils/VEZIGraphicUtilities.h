// VEZIGraphicUtilities: turns a rendered 32-bit image in place into a blurred, coloured shadow of
// its coverage; the menu renderer uses it for button-shape shadows.
//
// Pixels are premultiplied ARGB words (0xAARRGGBB in host order, QImage's
// Format_ARGB32_Premultiplied): the coverage is each word's alpha, and every word is rewritten
// with the shadow colour premultiplied by the blurred coverage times the opacity.
#pragma once

#include <cstdint>

// The shadow colour's components, 0.0 to 1.0 (its own alpha is not used).
struct VEZIShadowColor {
    double red = 0;
    double green = 0;
    double blue = 0;
};

class VEZIGraphicUtilities {
public:
    // pixels: height rows of width words, bytesPerRow bytes apart. radius: the tent blur's radius
    // in pixels (0: no blur). opacity: 0.0 to 1.0. color: null means black.
    static void renderShadow(uint32_t* pixels, uint32_t width, uint32_t height, uint32_t bytesPerRow, int radius,
                             double opacity, const VEZIShadowColor* color);

    // The same with any colour object that answers redF(), greenF() and blueF() (QColor).
    template <class Color>
    static void renderShadow(uint32_t* pixels, uint32_t width, uint32_t height, uint32_t bytesPerRow, int radius,
                             double opacity, const Color* color)
    {
        if (!color) {
            renderShadow(pixels, width, height, bytesPerRow, radius, opacity, static_cast<const VEZIShadowColor*>(nullptr));
            return;
        }
        const VEZIShadowColor c{double(color->redF()), double(color->greenF()), double(color->blueF())};
        renderShadow(pixels, width, height, bytesPerRow, radius, opacity, &c);
    }

    // The triangle-weighted blur of an 8-bit coverage buffer in place (rows rowBytes apart);
    // outside the buffer counts as no coverage.
    static void tentBlur(uint8_t* coverage, uint32_t width, uint32_t height, uint32_t rowBytes, int radius);
};
