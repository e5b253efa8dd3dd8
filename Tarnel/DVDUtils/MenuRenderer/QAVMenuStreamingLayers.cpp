#include "QAVMenuStreamingLayers.h"

#include "DVDUtils/DecoderUtils/MSDStreamConfig.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <QUrl>

using qav::composition::rendering::ZephronPixelFormat;


QAVMenuRGBALayer* QAVMenuRGBALayer::initWithStreamingData(const _StreamConfig& config, int32_t index,
                                                          SXOpaqueStack stack, const QAVRect& rect,
                                                          const QString& patchFile)
{
    TSAssert(stack != nullptr);
    auto* layer = new QAVMenuRGBALayer;
    layer->mRegion = rect;
    const QUrl patch = VEZIMenuRendererLayerFileURL(patchFile);
    layer->mLayerHandle = CreateMemoryLayer(stack, index, engineRect(rect), config.width, config.height, streamRowBytes(config),
                                            config.buffer, patch.isEmpty() ? nullptr : &patch);
    TSAssert(layer->mLayerHandle != nullptr);
    layer->fetchModules(patch.isEmpty());
    layer->useSmoothing(true);
    return layer;
}

void QAVMenuRGBALayer::setImageLayoutWithBackgroundColor(uint32_t color, float x, float y, float width, float height)
{
    mediaImageLayout(color, x, y, width, height);
}

void QAVMenuRGBALayer::_internalRefresh()
{
    if (mLayerModule)
        SXModule_Media_UpdateMedia(mLayerModule, 0);
}

QAVMenuYUVLayer* QAVMenuYUVLayer::initWithStreamingData(const _StreamConfig& config, int32_t index,
                                                        SXOpaqueStack stack, const QAVRect& rect,
                                                        const QString& patchFile)
{
    TSAssert(stack != nullptr);
    TSAssert(patchFile.isEmpty());
    auto* layer = new QAVMenuYUVLayer;
    layer->mRegion = rect;
    layer->mTextureFormat = QAVStreamConfigReader::textureFormat(config);
    const SXYUVPixelFormat order = ZephronPixelFormat::decode(layer->mTextureFormat) ? 1 : 0;
    layer->mLayerHandle = CreateStreamingMediaLayer(stack, index, engineRect(rect), config.width, config.height,
                                                    streamRowBytes(config), config.buffer, order, nullptr);
    TSAssert(layer->mLayerHandle != nullptr);
    if (layer->mLayerHandle) {
        layer->fetchModules(true);
        layer->m_StreamingLayer = true;
    }
    layer->useSmoothing(true);
    return layer;
}

QAVMenuYUVLayer::~QAVMenuYUVLayer()
{
    TSAssert(m_StreamingLayer || !mLayerHandle);
    detachFrameBuffer();
    m_StreamingLayer = false;
}

void QAVMenuYUVLayer::setImageLayoutWithBackgroundColor(uint32_t color, float x, float y, float width, float height)
{
    (void)color;
    TSAssert(m_StreamingLayer);
    yuvImageLayout(x, y, width, height);
}

void QAVMenuYUVLayer::_internalRefresh()
{
    if (mLayerModule)
        SXModule_YUVImporter_FrameChanged(mLayerModule);
}

bool QAVMenuLayerFactory::isYUVConfiguration(const _StreamConfig& config)
{
    const _ELayerTextureFormat format = QAVStreamConfigReader::textureFormat(config);
    return format == kLayerTextureFormatYUVS || format == kLayerTextureFormat2VUY;
}

VEZIMenuRendererLayer* QAVMenuLayerFactory::newStreamingLayer(const _StreamConfig& config, bool alphaChannel,
                                                              int32_t index, SXOpaqueStack stack,
                                                              const QAVRect& rect, const QString& patchFile) const
{
    if (isYUVConfiguration(config))
        return QAVMenuYUVLayer::initWithStreamingData(config, index, stack, rect, patchFile);
    QAVMenuRGBALayer* layer = QAVMenuRGBALayer::initWithStreamingData(config, index, stack, rect, patchFile);
    layer->setAlphaMode(true, false, alphaChannel);
    layer->setLayerPremultiplied(true);
    return layer;
}
