#include "VEZIZephronStackInfo.h"

#include "DVDUtils/Rendering/QAVLayerFactory.h"
#include "VEZICompositeLayerBase.h"

#include <QString>
#include <QVariant>

using qav::composition::rendering::ZephronMediaImporterHelper;
using qav::composition::rendering::ZephronPixelFormat;

std::shared_ptr<VEZIZephronStackInfo>
VEZIZephronStackInfo::createStackInfo(const std::shared_ptr<VEZICompositeLayerBase>& layer, SXOpaqueStack stack,
                                      int32_t index)
{
    return std::make_shared<VEZIZephronStackInfo>(layer, stack, index);
}

VEZIZephronStackInfo::VEZIZephronStackInfo(const std::shared_ptr<VEZICompositeLayerBase>& layer, SXOpaqueStack stack,
                                           int32_t index)
    : mStackHandle(stack), mLayer(layer)
{
    mCompositeLayer = layer.get();
    if (!layer)
        return;
    const int32_t width = layer->getPixelWidth();
    const int32_t height = layer->getPixelHeight();
    const SXRect rect{0, 0, float(width), float(height)};
    if (layer->isStreamingMediaLayer()) {
        // The importer reads the buffer in the layer's own 4:2:2 byte order.
        const SXYUVPixelFormat order = ZephronPixelFormat::decode(layer->getTextureFormat()) ? 1 : 0;
        mLayerHandle = CreateStreamingMediaLayer(stack, index, rect, width, height, layer->getColorBytesPerRow(),
                                                 layer->getComposedMemory(), order, nullptr);
        m_StreamingLayer = true;
    } else {
        mLayerHandle = CreateMemoryLayer(stack, index, rect, width, height, layer->getColorBytesPerRow(),
                                         layer->getComposedMemory(), nullptr);
    }
    if (!mLayerHandle)
        return;
    SXLayer_SetUserPtr(mLayerHandle, this);
    mLayerModule = GetImageLayerModule(mLayerHandle);
    mOutputModule = GetLayerOutputModule(mLayerHandle);
    mMaskModule = GetMaskLayerModule(mLayerHandle);
    mAlphaModule = GetAlphaLayerModule(mLayerHandle);
    enableLayerMask(false);
}

VEZIZephronStackInfo::~VEZIZephronStackInfo()
{
    if (!mLayerHandle)
        return;
    // The decoder's buffer must not be read once the layer is going.
    if (m_StreamingLayer)
        SXModule_YUVImporter_SetFrameBuffer(mLayerModule, nullptr, 0, 0, 0);
    if (mLayerModule)
        SXModule_Delete(mLayerModule);
    // Ends the other module handles with it.
    SXLayer_Delete(mLayerHandle);
}

bool VEZIZephronStackInfo::getVisible() const { return mLayerHandle && SXLayer_GetVisible(mLayerHandle) != 0; }

void VEZIZephronStackInfo::setVisible(bool visible)
{
    mVisible = visible;
    if (mLayerHandle)
        SXLayer_SetVisible(mLayerHandle, visible ? 1 : 0);
}

void VEZIZephronStackInfo::setFade(float fade)
{
    mFade = fade;
    if (mLayerHandle)
        SXLayer_SetConstantColor(mLayerHandle, fade, 1, 1, 1);
}

void VEZIZephronStackInfo::moveTo(float x, float y)
{
    mOutputRect.origin = VEZIPoint{x, y};
    if (mLayerHandle)
        SXLayer_SetPosition(mLayerHandle, x, y);
}

void VEZIZephronStackInfo::moveBy(float dx, float dy)
{
    float x = 0, y = 0;
    if (getPosition(&x, &y))
        moveTo(x + dx, y + dy);
}

void VEZIZephronStackInfo::setOutputRect(const QAVRect& rect)
{
    mOutputRect = rect;
    if (!mLayerHandle)
        return;
    SXLayer_SetSize(mLayerHandle, rect.size.width, rect.size.height, 1);
    moveTo(rect.origin.x, rect.origin.y);
}

void VEZIZephronStackInfo::removeTexture() {}

void VEZIZephronStackInfo::redraw() {}

bool VEZIZephronStackInfo::getPosition(float* x, float* y) const
{
    return mLayerHandle && SXLayer_GetPosition(mLayerHandle, x, y) != 0;
}

void VEZIZephronStackInfo::enableLayerMask(bool enable)
{
    m_LayerMaskEnabled = enable;
    if (mAlphaModule) {
        const QString key = QStringLiteral("byps");
        const QVariant bypass(!enable);
        SXModule_SetParameter(mAlphaModule, &key, &bypass);
    } else {
        m_LayerMaskEnabled = false;
    }
}

void VEZIZephronStackInfo::setLayerMask(const void* pixels, int32_t width, int32_t height, int32_t rowBytes)
{
    if (mMaskModule)
        ZephronMediaImporterHelper(mMaskModule).insertFromImage(width, height, rowBytes, pixels, true);
    if (mOutputModule)
        SXModule_VideoOutput_SetLayerAlphaMode(mOutputModule, 0, 1, 0, 1);
}

int32_t VEZIZephronStackInfo::getLayerIndex() const { return mLayerHandle ? SXLayer_GetIndex(mLayerHandle) : 0; }

void VEZIZephronStackInfo::stopTime()
{
    if (mLayerHandle)
        SXLayer_StopTime(mLayerHandle);
    mTimeIsRunning = false;
}

void VEZIZephronStackInfo::resumeTime()
{
    if (mLayerHandle)
        SXLayer_StartTime(mLayerHandle);
    mTimeIsRunning = true;
}

void VEZIZephronStackInfo::setTimeInSeconds(double seconds)
{
    if (mLayerHandle)
        SXLayer_SetTime(mLayerHandle, seconds);
}
