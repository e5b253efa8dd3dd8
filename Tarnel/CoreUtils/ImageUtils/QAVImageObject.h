// The pixels behind pictures, layered pictures, movie frames and bitmaps the system draws itself.
// A picture or movie is opened through the picture and movie helpers, described at once and turned
// into a 32-bit bitmap on first need; a bitmap in memory is made, copied or referenced. The bitmap
// can be lent as a drawing destination and drawn into the current graphics context.
//
// Bitmaps hold 32-bit premultiplied ARGB words, top row first. One thread at a time uses an object.
#pragma once

#include "Graphics/GraphicsContext.h"

#include <QByteArray>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <QUrl>
#include <cstdint>
#include <memory>

struct QMRPicture;
struct QMRMovie;
class DrellImageRep;
namespace Platform {
class GraphicsContext;
}

class QAVImageObject {
public:
    // Alpha information of bitmaps: premultiplied alpha in the high byte of each word.
    static constexpr int32_t kAlphaPremultipliedFirst = 2;

    // Each answers null when the object cannot be made.
    static std::shared_ptr<QAVImageObject> initWithPictureURL(const QUrl& url);
    static std::shared_ptr<QAVImageObject> initWithMovieURL(const QUrl& url, uint64_t time, bool singleField);
    // Stands for a file that cannot be opened: it draws as the error rectangle.
    static std::shared_ptr<QAVImageObject> initErrorWithURL(const QUrl& url);
    // A zero-filled bitmap of bytesPerRow × (height + 1) bytes (one spare row).
    static std::shared_ptr<QAVImageObject> initByCreatingBitmapDataWithBytesPerRow(uint32_t bytesPerRow, const QSizeF& size,
                                                                    int32_t alphaInfo = kAlphaPremultipliedFirst);
    // The caller's bitmap, used in place; it must outlive the object.
    static std::shared_ptr<QAVImageObject> initByReferencingBitmapData(void* bitmap, uint32_t bytesPerRow,
                                                                       const QSizeF& size,
                                                                       int32_t alphaInfo = kAlphaPremultipliedFirst);
    static std::shared_ptr<QAVImageObject> initWithCopyOfBitmapData(const void* bitmap, uint32_t bytesPerRow,
                                                                    const QSizeF& size,
                                                                    int32_t alphaInfo = kAlphaPremultipliedFirst);
    ~QAVImageObject();
    QAVImageObject(const QAVImageObject&) = delete;
    QAVImageObject& operator=(const QAVImageObject&) = delete;

    QSizeF pixelSize() const { return _pixelSize; }
    void setPixelSize(const QSizeF& size) { _pixelSize = size; }
    int32_t alphaInfo() const { return _alphaInfo; }
    void setAlphaInfo(int32_t alphaInfo) { _alphaInfo = alphaInfo; }
    uint32_t fileType() const { return _fileType; }
    int32_t layerCount() const { return _layerCount; }
    QStringList layerNames() const { return _layerNames; }
    int32_t bitDepth() const { return _bitDepth; }
    uint16_t colorMode() const { return _colorMode; }
    QUrl url() const { return _url; }

    QByteArray layerSet() const { return _layerSet; }
    // Taken only when the object has layers: cut or padded to the layer count; no layer selected.
    void setLayerSet(const QByteArray& layerSet);
    int32_t layer() const { return _layer; }
    // Selects one layer (it alone takes part in the bitmap); an index outside the set changes nothing.
    void setLayer(int32_t index);
    // The layer's rectangle within the pixel size, its y counted from the top; empty otherwise.
    QRectF boundsAtLayer(int32_t index) const;

    // The bitmap (made when needed), or the selected layer's top-left pixel in it; null on failure.
    uint8_t* bitmapData();
    uint32_t bytesPerRow();
    // Reads the file again; failures are logged.
    void refreshFile();

    // Makes the bitmap's drawing context current on this thread; unlock restores the previous one.
    bool lockFocusOnBitmap();
    void unlockFocusFromBitmap();

    // Draws the bitmap at the origin of the current context; a magenta rectangle when it cannot be made.
    bool draw();
    bool _drawFromRect(const QRectF& source, const QRectF& destination, Platform::CompositingOperation operation,
                       double alpha, bool compositing, bool flipped, bool ignoreContext);

private:
    QAVImageObject() = default;

    bool _createBitmapData();
    void _releaseBitmapData();
    bool _createDrellImageRep();
    bool _createDrellContext();
    bool _createNSContext();
    void _drawErrorInRect(const QRectF& rect);
    static void releaseDataProc(void* info);
    // Fields shared by every bitmap initialiser.
    // A layer's rectangle (or the whole bitmap) kept inside the bitmap's real extent.
    QRect bitmapRectAtLayer(int32_t index) const;
    static std::shared_ptr<QAVImageObject> makeBitmapObject(uint32_t bytesPerRow, const QSizeF& size,
                                                            int32_t alphaInfo);

    QSizeF _pixelSize;
    QMRPicture* _picture = nullptr;
    QMRMovie* _movie = nullptr;
    std::unique_ptr<uint8_t[]> _data;
    QUrl _url;
    uint32_t _fileType = 0;
    int32_t _bitDepth = 0;
    uint16_t _colorMode = 0;
    int32_t _layerCount = 0;
    QStringList _layerNames;
    QByteArray _layerBounds;
    QByteArray _layerSet;
    int32_t _layer = -1;
    bool _singleField = false;
    uint64_t _time = 0;
    uint8_t* _bitmapData = nullptr;
    uint32_t _bytesPerRow = 0;
    bool _bitmapFromHelper = false;
    QSize _bitmapExtent; // pixels the bitmap really holds (the pixel size may change after it is made)
    std::shared_ptr<DrellImageRep> _drellImageRep;
    std::shared_ptr<QPainter> _drellContext;
    std::shared_ptr<Platform::GraphicsContext> _nsContext;
    int32_t _alphaInfo = kAlphaPremultipliedFirst;
};
