#include "VEZIMenuRendererTextLayer.h"

#include <QColor>

VEZIMenuRendererTextLayer* VEZIMenuRendererTextLayer::initAtIndex(int32_t index, SXOpaqueStack stack,
                                                                  const QAVRect& rect, VEZIMenuRendererButton* button)
{
    auto* layer = new VEZIMenuRendererTextLayer;
    layer->mTimeIsRunning = false;
    const SXRect grown{rect.origin.x - 2, rect.origin.y - 2, rect.size.width + 4, rect.size.height + 4};
    layer->mLayerHandle = CreateTextLayer(stack, index, grown);
    if (layer->mLayerHandle) {
        layer->mTextModule = GetTextLayerModule(layer->mLayerHandle);
        layer->mOutputModule = GetLayerOutputModule(layer->mLayerHandle);
        layer->setLayerPremultiplied(true);
        if (layer->mTextModule)
            SXModule_KorrelText_SetPremultipliedOutput(layer->mTextModule, 1);
    }
    layer->m_Button = button;
    return layer;
}

VEZIMenuRendererTextLayer::~VEZIMenuRendererTextLayer()
{
    if (mTextModule)
        SXModule_Delete(mTextModule);
    mTextModule = nullptr;
}

void VEZIMenuRendererTextLayer::setText(const QTextDocument* text)
{
    if (mTextModule)
        SXModule_KorrelText_SetText(mTextModule, text);
}

uint32_t VEZIMenuRendererTextLayer::packedColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return uint32_t(int(rgb.alphaF() * 255)) << 24 | uint32_t(int(rgb.redF() * 255)) << 16 |
           uint32_t(int(rgb.greenF() * 255)) << 8 | uint32_t(int(rgb.blueF() * 255));
}

void VEZIMenuRendererTextLayer::setTextBackgroundColor(const QColor& color)
{
    if (!color.isValid() || !mTextModule)
        return;
    SXModule_KorrelText_SetBackgroundColor(mTextModule, packedColor(color));
}

void VEZIMenuRendererTextLayer::setLayerShadow(const QString& shadow)
{
    if (mTextModule)
        SXModule_KorrelText_SetShadow(mTextModule, &shadow);
}
