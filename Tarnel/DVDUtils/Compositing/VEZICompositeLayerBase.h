// A composite layer: a picture in memory that the compositor shows through one or more stack infos.
// A layer made by size owns a zeroed 32-bit bitmap that callers draw into through its painter; a movie
// layer has a movie draw its frames into that bitmap; the stream layers (VEZICompositeLayerYUVStream.h)
// wrap a decoder's buffer instead. Pixels are host-order 0xAARRGGBB words, premultiplied, rows from
// the top, each row rounded up to a multiple of 16 pixels.
#pragma once

#include "Pellador/Vimo.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <vector>

class QColor;
class QPainter;
class VEZICompositorStackInfo;
namespace Platform {
class GraphicsContext;
}

// The drawing surfaces over a layer's memory.
struct CLB_ComposedContext {
    // The memory as an image (not premultiplied), for readers.
    QImage mImage;
    // The memory as the bitmap that mNSContext draws into (premultiplied).
    QImage mContext;
    std::shared_ptr<Platform::GraphicsContext> mNSContext;
    uint8_t* mMemory = nullptr;
    int32_t mColorBytesPerRow = 0;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
};

class VEZICompositeLayerBase {
public:
    // An empty layer: no memory, not visible.
    VEZICompositeLayerBase();
    // A zeroed bitmap of width × height; not visible until setVisible.
    VEZICompositeLayerBase(int32_t width, int32_t height);
    // A layer of width × height that the movie (or none) draws into, visible; none when the drawing
    // world cannot be made. The movie stays the caller's and must outlive the layer.
    static std::shared_ptr<VEZICompositeLayerBase> initWithMovie(QAVVimoMovie movie, int32_t width, int32_t height,
                                                                 bool scaleMovie);
    virtual ~VEZICompositeLayerBase();
    VEZICompositeLayerBase(const VEZICompositeLayerBase&) = delete;
    VEZICompositeLayerBase& operator=(const VEZICompositeLayerBase&) = delete;

    // New zeroed memory and drawing surfaces of width × height (x and y are not used).
    void _setArea(int32_t x, int32_t y, int32_t width, int32_t height);

    void eraseWithWhite();
    void eraseWithBlack();
    // Fills the whole layer with the colour's red, green and blue, opaque.
    void eraseWithColor(const QColor& color);

    // Passed on to every stack info, from the last to the first.
    void moveBy(float dx, float dy);
    void moveTo(float x, float y);
    void setFade(float fade);

    bool getVisible() const { return mVisible; }
    void setVisible(bool visible) { mVisible = visible; }

    const QImage& getComposedImage() const { return mContext.mImage; }
    // The bitmap over the memory (null for a stream layer).
    QImage* getDrellContext() { return mContext.mContext.isNull() ? nullptr : &mContext.mContext; }
    uint8_t* getComposedMemory() const { return mContext.mMemory; }
    const std::shared_ptr<Platform::GraphicsContext>& getNSGraphicsContext() const { return mContext.mNSContext; }
    int32_t getPixelWidth() const { return mContext.mWidth; }
    int32_t getPixelHeight() const { return mContext.mHeight; }
    int32_t getColorBytesPerRow() const { return mContext.mColorBytesPerRow; }

    virtual bool isStreamingMediaLayer() const { return false; }
    virtual bool isYUVLayer() const { return m_IsYUV; }
    // A _ELayerTextureFormat code: the layer's own bitmap.
    virtual int32_t getTextureFormat() const;

    // Attaches a movie (or none): the memory is cleared and the movie draws into the layer's world,
    // stretched over the layer with scale, else at its own size (reduced to fit) and centred.
    void setMovie(QAVVimoMovie movie, bool scaleMovie);
    QAVVimoMovie movie() const { return m_Movie; }
    // The movie's box in the layer: top, left, bottom, right.
    QAVVimoRect movieBox() const;
    // A 27 MHz time added to every time before conversion.
    void setStartOffsetTime(uint64_t offset) { m_StartOffset = offset; }
    // Shows the movie at the 27 MHz time.
    void setCurrentTime(uint64_t time);
    // The movie time last shown, in movie units.
    int32_t currentFrame() const { return m_CurrentFrame; }
    void _redrawLayer();

    void addStackInfo(const std::shared_ptr<VEZICompositorStackInfo>& stackInfo);
    void removeStackInfo(const VEZICompositorStackInfo* stackInfo);
    const std::vector<std::shared_ptr<VEZICompositorStackInfo>>& stackInfos() const { return mStackInfoArray; }

protected:
    // Makes the image, bitmap and painter over mContext.mMemory.
    void makeContexts();
    void releaseContexts();

    std::vector<std::shared_ptr<VEZICompositorStackInfo>> mStackInfoArray;
    CLB_ComposedContext mContext;
    bool mVisible = false;
    QAVVimoMovie m_Movie = nullptr;
    QAVVimoRect m_MovieBounds;
    QAVVimoGWorld m_MovieGWorld = nullptr;
    uint64_t m_MovieScale = 0;
    int32_t m_CurrentFrame = 0;
    uint64_t m_StartOffset = 0;
    bool m_IsYUV = false;

private:
    std::unique_ptr<uint8_t[]> mOwnedMemory;
    std::shared_ptr<QPainter> mPainter;
};
