// A text layer of a menu: a video output and the engine's native-text module ("text"), drawn with
// premultiplied alpha. The engine layer is 2 units larger than the text's rectangle on every side, so
// that glyphs and shadows reaching past the rectangle are not cut.
#pragma once

#include "VEZIMenuRendererLayer.h"

class QColor;
class QTextDocument;
class VEZIMenuRendererButton;

class VEZIMenuRendererTextLayer : public VEZIMenuRendererLayer {
public:
    // The button is not owned. The stack is not checked (the factory answers no layer for none).
    static VEZIMenuRendererTextLayer* initAtIndex(int32_t index, SXOpaqueStack stack, const QAVRect& rect,
                                                  VEZIMenuRendererButton* button);
    ~VEZIMenuRendererTextLayer() override;

    void setText(const QTextDocument* text);
    // An invalid colour is ignored.
    void setTextBackgroundColor(const QColor& color);
    void setLayerShadow(const QString& shadow) override;
    VEZIMenuRendererButton* button() const { return m_Button; }
    SXOpaqueModule textModule() const { return mTextModule; }

    // The packed 0xAARRGGBB word of a colour, each component × 255 truncated.
    static uint32_t packedColor(const QColor& color);

private:
    VEZIMenuRendererTextLayer() = default;

    SXOpaqueModule mTextModule = nullptr;
    VEZIMenuRendererButton* m_Button = nullptr;
};
