// The layers that show a decoded video stream, and the factory that picks one for a stream's pixel
// format: 4:2:2 frames ("2vuy", "yuvs") go to a QAVMenuYUVLayer whose importer reads the decoder's
// buffer in place; anything else (32-bit ARGB from movies with alpha or patch-based content) to a
// QAVMenuRGBALayer that re-reads the whole buffer as a premultiplied picture on every refresh.
#pragma once

#include "VEZIMenuRendererLayer.h"

class QAVMenuRGBALayer : public VEZIMenuRendererLayer {
public:
    // A memory layer over the frame buffer, inside the patch file when one is given. A null stack
    // or a failed build is reported; the object is made all the same.
    static QAVMenuRGBALayer* initWithStreamingData(const _StreamConfig& config, int32_t index, SXOpaqueStack stack,
                                                   const QAVRect& rect, const QString& patchFile = QString());
    void setImageLayoutWithBackgroundColor(uint32_t color, float x, float y, float width, float height) override;

protected:
    void _internalRefresh() override;

private:
    QAVMenuRGBALayer() = default;
};

class QAVMenuYUVLayer : public VEZIMenuRendererLayer {
public:
    // Always a streaming layer; a patch file is reported and ignored.
    static QAVMenuYUVLayer* initWithStreamingData(const _StreamConfig& config, int32_t index, SXOpaqueStack stack,
                                                  const QAVRect& rect, const QString& patchFile = QString());
    ~QAVMenuYUVLayer() override;
    void setImageLayoutWithBackgroundColor(uint32_t color, float x, float y, float width, float height) override;

protected:
    void _internalRefresh() override;

private:
    QAVMenuYUVLayer() = default;
};

class QAVMenuLayerFactory {
public:
    // The caller owns the layer. alphaChannel: the content is shaped (RGBA layers only).
    VEZIMenuRendererLayer* newStreamingLayer(const _StreamConfig& config, bool alphaChannel, int32_t index,
                                             SXOpaqueStack stack, const QAVRect& rect,
                                             const QString& patchFile = QString()) const;
    // A configuration of the 4:2:2 formats.
    static bool isYUVConfiguration(const _StreamConfig& config);
};
