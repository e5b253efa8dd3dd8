#include "VEZIMenuRendererLayer.h"

#include "DVDUtils/DecoderUtils/MSDStreamConfig.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <QDir>
#include <QUrl>
#include <QVariant>

#include <cmath>
#include <numbers>

using qav::composition::rendering::ZephronMediaImporterHelper;
using qav::composition::rendering::ZephronPixelFormat;

QUrl VEZIMenuRendererLayerFileURL(const QString& path)
{
    if (path.isEmpty())
        return {};
    QString expanded = path;
    if (expanded == QLatin1String("~") || expanded.startsWith(QLatin1String("~/")))
        expanded.replace(0, 1, QDir::homePath());
    return QUrl::fromLocalFile(expanded);
}

namespace {

// The URL and the pointer the factory takes (null for no path).
struct PatchURL {
    explicit PatchURL(const QString& path) : url(VEZIMenuRendererLayerFileURL(path)) {}
    const QUrl* get() const { return url.isEmpty() ? nullptr : &url; }
    QUrl url;
};

} // namespace

VEZIMenuRendererLayer* VEZIMenuRendererLayer::initTVSafeLayerAtIndex(int32_t index, SXOpaqueStack stack,
                                                                     const QAVRect& rect)
{
    if (!stack)
        return nullptr;
    auto* layer = new VEZIMenuRendererLayer;
    layer->mLayerHandle = CreateTVSafeLayer(stack, index, engineRect(rect));
    if (layer->mLayerHandle) {
        layer->mLayerModule = GetImageLayerModule(layer->mLayerHandle);
        layer->mOutputModule = GetLayerOutputModule(layer->mLayerHandle);
    }
    layer->useSmoothing(true);
    return layer;
}

VEZIMenuRendererLayer* VEZIMenuRendererLayer::initWithColor(uint32_t color, int32_t index, SXOpaqueStack stack,
                                                            const QAVRect& rect)
{
    if (!stack)
        return nullptr;
    auto* layer = new VEZIMenuRendererLayer;
    layer->mLayerHandle = CreateColorLayer(stack, index, engineRect(rect), QColor::fromRgba(color));
    layer->mRegion = rect;
    layer->useSmoothing(true);
    return layer;
}

VEZIMenuRendererLayer* VEZIMenuRendererLayer::initSelectionLayerAtIndex(int32_t index, SXOpaqueStack stack,
                                                                        const QAVRect& rect)
{
    if (!stack)
        return nullptr;
    auto* layer = new VEZIMenuRendererLayer;
    layer->mLayerHandle = CreateSelectionLayer(stack, index, engineRect(rect));
    layer->mRegion = rect;
    layer->useSmoothing(true);
    return layer;
}

VEZIMenuRendererLayer* VEZIMenuRendererLayer::initWithPatchFile(const QString& patchFile, int32_t index,
                                                                SXOpaqueStack stack, const QAVRect& rect)
{
    if (!stack)
        return nullptr;
    auto* layer = new VEZIMenuRendererLayer;
    const PatchURL patch(patchFile);
    layer->mLayerHandle = CreatePatchBasedLayer(stack, index, engineRect(rect), patch.get());
    layer->fetchModules(true);
    layer->useSmoothing(true);
    return layer;
}

VEZIMenuRendererLayer* VEZIMenuRendererLayer::initWithFile(const QString& file, int32_t index, SXOpaqueStack stack,
                                                           const QAVRect& rect, const QString& patchFile)
{
    if (!stack)
        return nullptr;
    auto* layer = new VEZIMenuRendererLayer;
    const QUrl media = VEZIMenuRendererLayerFileURL(file);
    const PatchURL patch(patchFile);
    layer->mLayerHandle = CreateFileLayer(stack, index, engineRect(rect), &media, patch.get());
    layer->fetchModules(true);
    layer->useSmoothing(true);
    return layer;
}

VEZIMenuRendererLayer* VEZIMenuRendererLayer::initWithImage(const void* pixels, int32_t imageWidth,
                                                            int32_t imageHeight, int32_t rowBytes, int32_t index,
                                                            SXOpaqueStack stack, const QAVRect& rect,
                                                            const QString& patchFile)
{
    if (!stack)
        return nullptr;
    auto* layer = new VEZIMenuRendererLayer;
    const PatchURL patch(patchFile);
    layer->mLayerHandle =
        CreateMemoryLayer(stack, index, engineRect(rect), imageWidth, imageHeight, rowBytes, pixels, patch.get());
    layer->mRegion = rect;
    layer->fetchModules(!patch.get());
    layer->useSmoothing(true);
    return layer;
}

VEZIMenuRendererLayer* VEZIMenuRendererLayer::initWithStreamingData(const _StreamConfig& config, int32_t index,
                                                                    SXOpaqueStack stack, const QAVRect& rect,
                                                                    const QString& patchFile)
{
    if (!stack)
        return nullptr;
    auto* layer = new VEZIMenuRendererLayer;
    const PatchURL patch(patchFile);
    const int32_t rowBytes = streamRowBytes(config);
    layer->mTextureFormat = QAVStreamConfigReader::textureFormat(config);
    layer->mRegion = rect;
    if (patch.get()) {
        // Inside a patch the frame buffer is shown as a picture, re-read on every refresh.
        layer->mLayerHandle = CreateMemoryLayer(stack, index, engineRect(rect), config.width, config.height, rowBytes,
                                                config.buffer, patch.get());
        layer->fetchModules(false);
    } else {
        const SXYUVPixelFormat order = ZephronPixelFormat::decode(layer->mTextureFormat) ? 1 : 0;
        layer->mLayerHandle = CreateStreamingMediaLayer(stack, index, engineRect(rect), config.width, config.height,
                                                        rowBytes, config.buffer, order, nullptr);
        layer->fetchModules(true);
        layer->m_StreamingLayer = true;
    }
    layer->useSmoothing(true);
    return layer;
}

int32_t VEZIMenuRendererLayer::streamRowBytes(const _StreamConfig& config)
{
    return config.height > 0 ? config.bufferSize / config.height : 0;
}

void VEZIMenuRendererLayer::fetchModules(bool alpha)
{
    if (!mLayerHandle)
        return;
    mLayerModule = GetImageLayerModule(mLayerHandle);
    mOutputModule = GetLayerOutputModule(mLayerHandle);
    mMaskModule = GetMaskLayerModule(mLayerHandle);
    if (alpha) {
        mAlphaModule = GetAlphaLayerModule(mLayerHandle);
        if (mAlphaModule)
            enableLayerMask(false);
    }
}

void VEZIMenuRendererLayer::detachFrameBuffer()
{
    if (mLayerModule)
        SXModule_YUVImporter_SetYUVFrameBuffer(mLayerModule, nullptr, 0, 0, 0,
                                               ZephronPixelFormat::decode(mTextureFormat) ? 1 : 0);
}

VEZIMenuRendererLayer::~VEZIMenuRendererLayer()
{
    if (m_StreamingLayer)
        detachFrameBuffer();
    if (mLayerModule)
        SXModule_Delete(mLayerModule);
    mLayerModule = nullptr;
    // The layer ends the other module handles with it.
    if (mLayerHandle)
        SXLayer_Delete(mLayerHandle);
    mLayerHandle = nullptr;
}

int32_t VEZIMenuRendererLayer::getLayerIndex() const { return mLayerHandle ? SXLayer_GetIndex(mLayerHandle) : 0; }

void VEZIMenuRendererLayer::setLayerIndex(int32_t index)
{
    if (mLayerHandle)
        SXLayer_SetIndex(mLayerHandle, index);
}

void VEZIMenuRendererLayer::setPosition(float x, float y)
{
    mRegion.origin = {x, y};
    if (mLayerHandle)
        SXLayer_SetPosition(mLayerHandle, x, y);
}

bool VEZIMenuRendererLayer::getPosition(float* x, float* y) const
{
    return mLayerHandle && SXLayer_GetPosition(mLayerHandle, x, y) != 0;
}

void VEZIMenuRendererLayer::setSize(float width, float height)
{
    mRegion.size = {width, height};
    if (mLayerHandle)
        SXLayer_SetSize(mLayerHandle, width, height, 1);
}

bool VEZIMenuRendererLayer::getSize(float* width, float* height) const
{
    return mLayerHandle && SXLayer_GetSize(mLayerHandle, width, height) != 0;
}

void VEZIMenuRendererLayer::setBounds(const QAVRect& bounds)
{
    const bool resized = bounds.size != mRegion.size;
    mRegion = bounds;
    if (!mLayerHandle)
        return;
    SXLayer_SetPosition(mLayerHandle, bounds.origin.x, bounds.origin.y);
    if (resized)
        SXLayer_SetSize(mLayerHandle, bounds.size.width, bounds.size.height, 1);
}

void VEZIMenuRendererLayer::setRotation(float turns)
{
    if (mLayerHandle)
        SXLayer_SetRotation2(mLayerHandle, 0, 0, float(-turns * 2 * std::numbers::pi));
}

void VEZIMenuRendererLayer::setAlphaMode(bool useAlphaLayer, bool useAlphaController, bool useAlphaChannel)
{
    if (mOutputModule)
        SXModule_VideoOutput_SetLayerAlphaMode(mOutputModule, 0, useAlphaLayer, useAlphaController, useAlphaChannel);
}

void VEZIMenuRendererLayer::setAlpha(float alpha)
{
    if (mLayerHandle)
        SXLayer_SetConstantColor(mLayerHandle, alpha, 1, 1, 1);
}

void VEZIMenuRendererLayer::setLayerPremultiplied(bool premultiplied)
{
    if (mOutputModule)
        SXModule_VideoOutput_SetLayerPremultipliedAlpha(mOutputModule, 0, premultiplied);
}

void VEZIMenuRendererLayer::setUseClientStorage(bool clientStorage)
{
    if (mOutputModule)
        SXModule_VideoOutput_SetLayerTextureClientStorage(mOutputModule, 0, clientStorage);
}

void VEZIMenuRendererLayer::useSmoothing(bool smoothing)
{
    if (mOutputModule)
        SXModule_VideoOutput_SetLayerUseNearestFiltering(mOutputModule, 0, !smoothing);
}

void VEZIMenuRendererLayer::setUseBicubicResampling(bool bicubic)
{
    if (mLayerModule)
        SXModule_Media_SetUseBicubicResampling(mLayerModule, bicubic);
}

void VEZIMenuRendererLayer::setVisible(bool visible)
{
    if (mLayerHandle)
        SXLayer_SetVisible(mLayerHandle, visible);
}

bool VEZIMenuRendererLayer::isVisible() const { return mLayerHandle && SXLayer_GetVisible(mLayerHandle) != 0; }

void VEZIMenuRendererLayer::enableLayerMask(bool enable)
{
    m_LayerMaskEnabled = enable;
    if (!mAlphaModule) {
        m_LayerMaskEnabled = false;
        return;
    }
    const QString key = QStringLiteral("byps");
    const QVariant bypass(!enable);
    SXModule_SetParameter(mAlphaModule, &key, &bypass);
}

void VEZIMenuRendererLayer::setLayerMask(const QAVLayerMaskImage* mask)
{
    if (!mask) {
        _TSAssertionToLog(TSAssertionObject(this), nullptr, __PRETTY_FUNCTION__, __FILE__, __LINE__,
                          QStringLiteral("no mask image"));
        return;
    }
    if (mMaskModule) {
        const VEZISize size = mask->size();
        ZephronMediaImporterHelper(mMaskModule)
            .insertFromImage(int32_t(uint32_t(size.width)), int32_t(uint32_t(size.height)),
                             int32_t(mask->bytesPerRow()), mask->pixels(), mask->isBigEndian());
    }
    if (mOutputModule)
        SXModule_VideoOutput_SetLayerAlphaMode(mOutputModule, 0, 1, 0, 1);
}

void VEZIMenuRendererLayer::refresh()
{
    _internalRefresh();
    mDirty = false;
}

void VEZIMenuRendererLayer::_internalRefresh()
{
    if (!mLayerModule)
        return;
    if (m_StreamingLayer)
        SXModule_YUVImporter_FrameChanged(mLayerModule);
    else
        SXModule_Media_UpdateMedia(mLayerModule, 0);
}

void VEZIMenuRendererLayer::restart()
{
    if (mLayerHandle)
        SXLayer_Restart(mLayerHandle);
}

void VEZIMenuRendererLayer::setLayerShadow(const QString& shadow) { (void)shadow; }

void VEZIMenuRendererLayer::stopTime()
{
    if (mLayerHandle)
        SXLayer_StopTime(mLayerHandle);
    mTimeIsRunning = false;
}

void VEZIMenuRendererLayer::resumeTime()
{
    if (mLayerHandle)
        SXLayer_StartTime(mLayerHandle);
    mTimeIsRunning = true;
}

void VEZIMenuRendererLayer::setFreezeFrame(bool freeze)
{
    if (!mLayerHandle)
        return;
    SXLayer_SetFreezeFrame(mLayerHandle, freeze);
    if (freeze || !mTimeIsRunning)
        SXLayer_StopTime(mLayerHandle);
    else
        SXLayer_StartTime(mLayerHandle);
}

void VEZIMenuRendererLayer::setTimeInSeconds(double seconds)
{
    if (mLayerHandle)
        SXLayer_SetTime(mLayerHandle, seconds);
}

void VEZIMenuRendererLayer::setMediaStartFrameInSeconds(double seconds)
{
    if (mLayerModule)
        SXModule_Media_SetMediaStartFrame(mLayerModule, 0, seconds);
}

void VEZIMenuRendererLayer::setMediaDurationInSeconds(double seconds)
{
    if (mLayerModule)
        SXModule_Media_SetMediaDuration(mLayerModule, 0, seconds);
}

void VEZIMenuRendererLayer::removeMedia()
{
    if (mLayerModule)
        SXModule_Media_RemoveMedia(mLayerModule, 0);
}

void VEZIMenuRendererLayer::insertMedia(const void* pixels, int32_t imageWidth, int32_t imageHeight, int32_t rowBytes)
{
    if (mLayerModule)
        ZephronMediaImporterHelper(mLayerModule).insertFromImage(imageWidth, imageHeight, rowBytes, pixels, true);
}

void VEZIMenuRendererLayer::yuvImageLayout(float x, float y, float width, float height)
{
    if (mLayerModule)
        SXModule_YUVImporter_SetImageLayout(mLayerModule, x, y, width, height);
    restart();
}

void VEZIMenuRendererLayer::mediaImageLayout(uint32_t color, float x, float y, float width, float height)
{
    if (mLayerModule) {
        SXModule_Media_SetImageLayout(mLayerModule, x, y, width, height, color, 0);
        SXModule_Media_UpdateMedia(mLayerModule, SXModule_Media_GetCurrentMedia(mLayerModule));
    }
    restart();
}

void VEZIMenuRendererLayer::setImageLayoutWithBackgroundColor(uint32_t color, float x, float y, float width,
                                                              float height)
{
    if (m_StreamingLayer)
        yuvImageLayout(x, y, width, height);
    else
        mediaImageLayout(color, x, y, width, height);
}

void VEZIMenuRendererLayer::setFieldMode(int32_t fieldMode)
{
    mFieldMode = fieldMode;
    if (mLayerModule)
        SXModule_Media_SetPlayHints(mLayerModule, 1, fieldMode);
    if (mMaskModule)
        SXModule_Media_SetPlayHints(mMaskModule, 1, fieldMode);
    restart();
}

bool VEZIMenuRendererLayer::pointInLayer(const VEZIPoint& point) const
{
    return point.x >= mRegion.origin.x && point.x < mRegion.origin.x + mRegion.size.width &&
           point.y >= mRegion.origin.y && point.y < mRegion.origin.y + mRegion.size.height;
}

bool VEZIMenuRendererLayer::fillsArea(const VEZISize& size) const
{
    float width = 0, height = 0;
    if (!getSize(&width, &height))
        return false;
    return width == size.width && height == size.height;
}
