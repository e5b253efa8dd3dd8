#include "VEZICompositeLayerYUVStream.h"

#include "DVDUtils/DecoderUtils/MSDStreamConfig.h"
#include "DVDUtils/Rendering/QAVLayerFactory.h"

namespace {

// The smallest row a pixel format needs for a width; 0 for a format no layer can show.
int64_t minimumRowBytes(int32_t textureFormat, int32_t width)
{
    switch (textureFormat) {
    case kLayerTextureFormatRGB24: return int64_t(width) * 3;
    case kLayerTextureFormatARGB32: return int64_t(width) * 4;
    case kLayerTextureFormatYUVS:
    case kLayerTextureFormat2VUY: return int64_t(width) * 2;
    default: return 0;
    }
}

} // namespace

std::shared_ptr<VEZICompositeLayerYUVStream> VEZICompositeLayerYUVStream::initWithStreamConfig(const _StreamConfig* config)
{
    auto layer = std::make_shared<VEZICompositeLayerYUVStream>();
    return config && layer->takeStreamConfig(*config) ? layer : nullptr;
}

bool VEZICompositeLayerYUVStream::takeStreamConfig(const _StreamConfig& config)
{
    // The row length is the buffer divided by the height: a height of 0 describes no picture.
    if (config.width <= 0 || config.height <= 0 || config.bufferSize <= 0 || !config.buffer)
        return false;
    const int32_t textureFormat = QAVStreamConfigReader::textureFormat(config);
    const int32_t rowBytes = config.bufferSize / config.height;
    if (rowBytes < minimumRowBytes(textureFormat, config.width))
        return false;
    mContext.mWidth = config.width;
    mContext.mHeight = config.height;
    mContext.mColorBytesPerRow = rowBytes;
    mContext.mMemory = config.buffer;
    mTextureFormat = textureFormat;
    m_IsYUV = textureFormat == kLayerTextureFormatYUVS || textureFormat == kLayerTextureFormat2VUY;
    return true;
}

std::shared_ptr<QAVStreamingLayer> QAVStreamingLayer::initWithStreamConfig(const _StreamConfig* config)
{
    auto layer = std::make_shared<QAVStreamingLayer>();
    return config && layer->takeStreamConfig(*config) ? layer : nullptr;
}
