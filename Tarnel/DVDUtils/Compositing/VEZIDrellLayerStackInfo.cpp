#include "VEZIDrellLayerStackInfo.h"

#include "VEZICompositeLayerBase.h"

std::shared_ptr<VEZIDrellLayerStackInfo>
VEZIDrellLayerStackInfo::createStackInfo(const std::shared_ptr<VEZICompositeLayerBase>& layer)
{
    return std::make_shared<VEZIDrellLayerStackInfo>(layer);
}

VEZIDrellLayerStackInfo::VEZIDrellLayerStackInfo(const std::shared_ptr<VEZICompositeLayerBase>& layer) : mLayer(layer)
{
    mCompositeLayer = layer.get();
    const int32_t w = layer ? layer->getPixelWidth() : 0;
    const int32_t h = layer ? layer->getPixelHeight() : 0;
    if (layer) {
        m_info.colorData = layer->getComposedMemory();
        m_info.colorBytesPerRow = layer->getColorBytesPerRow();
    }
    m_info.frame = DrellLayerInfo::Extent{0, w - 1, 0, h - 1};
    m_info.clip = m_info.frame;
    m_anchorX = float(w) / 2;
    m_anchorY = float(h) / 2;
    mOrigWidth = w;
    mVisible = true;
}

void VEZIDrellLayerStackInfo::insertIntoLayerStack(DrellLayerInfo** first, DrellLayerInfo** last)
{
    if (!mVisible || !first || !last)
        return;
    m_info.next = nullptr;
    if (!*first)
        *first = &m_info;
    else if (*last)
        (*last)->next = &m_info;
    *last = &m_info;
}

void VEZIDrellLayerStackInfo::shiftExtents(int32_t dx, int32_t dy)
{
    for (DrellLayerInfo::Extent* e : {&m_info.frame, &m_info.clip, &m_info.opaque}) {
        e->xMin += dx;
        e->xMax += dx;
        e->yMin += dy;
        e->yMax += dy;
    }
}

void VEZIDrellLayerStackInfo::moveBy(float dx, float dy)
{
    m_anchorX += dx;
    m_anchorY += dy;
    shiftExtents(int32_t(dx), int32_t(dy));
}

void VEZIDrellLayerStackInfo::moveTo(float x, float y)
{
    const float anchorX = x + float(mOrigWidth) / 2;
    const float anchorY = y + float(m_info.frame.yMax - m_info.frame.yMin + 1) / 2;
    shiftExtents(int32_t(anchorX - m_anchorX), int32_t(anchorY - m_anchorY));
    m_anchorX = anchorX;
    m_anchorY = anchorY;
}

void VEZIDrellLayerStackInfo::setFade(float fade)
{
    VEZICompositorStackInfo::setFade(fade);
    m_info.fade = fade;
}

void VEZIDrellLayerStackInfo::setClipArea(float, float, float, float) {}
void VEZIDrellLayerStackInfo::removeTexture() {}
void VEZIDrellLayerStackInfo::setOutputRect(const QAVRect&) {}
void VEZIDrellLayerStackInfo::redraw() {}
void VEZIDrellLayerStackInfo::redrawWithViewport(QAVRenderCanvas*) { redraw(); }
