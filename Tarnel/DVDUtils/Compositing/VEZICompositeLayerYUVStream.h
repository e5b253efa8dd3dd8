// Composite layers over a decoder's stream buffer (a _StreamConfig): no bitmap of their own and no
// drawing surfaces; the memory stays the decoder's and is never freed here. VEZICompositeLayerYUVStream
// always counts as a Y'CbCr layer; QAVStreamingLayer only when its format is "yuvs" or "2vuy".
#pragma once

#include "VEZICompositeLayerBase.h"

struct _StreamConfig;

class VEZICompositeLayerYUVStream : public VEZICompositeLayerBase {
public:
    // None without a configuration, or for one whose size or buffer cannot describe a picture (a
    // height of 0, rows shorter than the width needs, no buffer).
    static std::shared_ptr<VEZICompositeLayerYUVStream> initWithStreamConfig(const _StreamConfig* config);

    bool isStreamingMediaLayer() const override { return true; }
    bool isYUVLayer() const override { return true; }
    int32_t getTextureFormat() const override { return mTextureFormat; }

protected:
    // Takes the configuration's size, row bytes, buffer and texture format; false when it is unusable.
    bool takeStreamConfig(const _StreamConfig& config);

    int32_t mTextureFormat = 0;
};

class QAVStreamingLayer : public VEZICompositeLayerYUVStream {
public:
    static std::shared_ptr<QAVStreamingLayer> initWithStreamConfig(const _StreamConfig* config);

    bool isYUVLayer() const override { return m_IsYUV; }
};
