// An image representation over one QAVImageObject, so that pictures, layers and movie frames drop
// into image drawing; and the image helpers that make such images, draw into them and resize them.
#pragma once

#include "CoreUtils/ImageUtils/QAVImageObject.h"
#include "Graphics/ImageRep.h"

#include <QColor>
#include <QString>
#include <memory>

class QAVImageRep : public Platform::ImageRep {
public:
    static constexpr int32_t kDefaultAlphaInfo = QAVImageObject::kAlphaPremultipliedFirst;

    // Each answers null when the image object cannot be made (the initialisers of the same names).
    static std::shared_ptr<QAVImageRep> imageRepWithPictureFile(const QString& path);
    static std::shared_ptr<QAVImageRep> imageRepWithPictureURL(const QUrl& url);
    static std::shared_ptr<QAVImageRep> imageRepWithMovieFile(const QString& path, uint64_t time, bool singleField);
    static std::shared_ptr<QAVImageRep> imageRepWithMovieURL(const QUrl& url, uint64_t time, bool singleField);
    static std::shared_ptr<QAVImageRep> imageRepByReferencingBitmapData(void* bitmap, uint32_t bytesPerRow,
                                                                        const QSizeF& size,
                                                                        int32_t alphaInfo = kDefaultAlphaInfo);
    static std::shared_ptr<QAVImageRep> imageRepByCreatingBitmapDataWithBytesPerRow(uint32_t bytesPerRow, const QSizeF& size,
                                                                     int32_t alphaInfo = kDefaultAlphaInfo);
    // Rows padded to 64 bytes: bytes per row = (width × 4 + 63) rounded down to a multiple of 64.
    static std::shared_ptr<QAVImageRep> imageRepByCreatingBitmapDataWithSize(const QSizeF& size,
                                                                             int32_t alphaInfo = kDefaultAlphaInfo);
    static std::shared_ptr<QAVImageRep> imageRepWithCopyOfBitmapData(const void* bitmap, uint32_t bytesPerRow,
                                                                     const QSizeF& size,
                                                                     int32_t alphaInfo = kDefaultAlphaInfo);

    // initWithSize: over an image object, with alpha, 32 bits per sample, device RGB.
    QAVImageRep(std::shared_ptr<QAVImageObject> object, const QSizeF& size);

    const std::shared_ptr<QAVImageObject>& qavImageObject() const { return _qavImageObject; }

    // copyWithZone: shares the image object.
    std::shared_ptr<Platform::ImageRep> copy() const override;

    bool draw() override { return _qavImageObject->draw(); }
    bool drawFromRect(const QRectF& source, const QRectF& destination, Platform::CompositingOperation operation,
                      double alpha, bool compositing, bool flipped, bool ignoreContext) override
    {
        return _qavImageObject->_drawFromRect(source, destination, operation, alpha, compositing, flipped,
                                              ignoreContext);
    }

    void setLayerSet(const QByteArray& layerSet) { _qavImageObject->setLayerSet(layerSet); }
    QByteArray layerSet() const { return _qavImageObject->layerSet(); }
    int32_t layer() const { return _qavImageObject->layer(); }
    // Selects the layer; the representation takes the layer's size (unless the object refused the layer).
    void setLayer(int32_t index);
    uint8_t* bitmapData() { return _qavImageObject->bitmapData(); }
    void refreshFile() { _qavImageObject->refreshFile(); }
    uint32_t fileType() const { return _qavImageObject->fileType(); }
    int32_t layerCount() const { return _qavImageObject->layerCount(); }
    QStringList layerNames() const { return _qavImageObject->layerNames(); }
    QRectF boundsAtLayer(int32_t index) const { return _qavImageObject->boundsAtLayer(index); }
    uint32_t bytesPerRow() { return _qavImageObject->bytesPerRow(); }
    bool lockFocusOnBitmap() { return _qavImageObject->lockFocusOnBitmap(); }
    void unlockFocusFromBitmap() { _qavImageObject->unlockFocusFromBitmap(); }
    int32_t bitDepth() const { return _qavImageObject->bitDepth(); }
    uint16_t colorMode() const { return _qavImageObject->colorMode(); }

    // Makes the picture or frame at this size.
    void setPixelSize(const QSizeF& size);
    QSizeF pixelSize() const { return QSizeF(pixelsWide(), pixelsHigh()); }

    size_t bytesPerPlane() { return size_t(bytesPerRow()) * size_t(pixelsHigh()); }
    // Plane 0 is the bitmap, planes 1 to 4 null.
    void getBitmapDataPlanes(uint8_t* planes[5]);
    bool isPlanar() const { return false; }
    int samplesPerPixel() const { return 3; }
    int bitsPerPixel() const { return 32; }
    int numberOfPlanes() const { return 1; }

private:
    static std::shared_ptr<QAVImageRep> wrap(std::shared_ptr<QAVImageObject> object, const QSizeF& size);

    std::shared_ptr<QAVImageObject> _qavImageObject;
};

// Image helpers for QAVImageRep (images made of, drawn into and resized through such representations).
namespace QAVImageRepExtensions {

using ImagePtr = std::shared_ptr<Platform::Image>;

// Adds the representation and turns off caching and data retention.
void addQAVImageRep(Platform::Image& image, std::shared_ptr<QAVImageRep> representation);
std::shared_ptr<QAVImageRep> addQAVImageRepByCreatingBitmapDataWithSize(Platform::Image& image, const QSizeF& size);
// An image of the representation's size holding it; without one, an image without representations.
ImagePtr imageWithQAVImageRep(std::shared_ptr<QAVImageRep> representation);

ImagePtr imageWithQAVImageRepByReferencingBitmapData(void* bitmap, uint32_t bytesPerRow, const QSizeF& size,
                                                     int32_t alphaInfo = QAVImageRep::kDefaultAlphaInfo);
ImagePtr imageWithQAVImageRepByCreatingBitmapDataWithSize(const QSizeF& size,
                                                          int32_t alphaInfo = QAVImageRep::kDefaultAlphaInfo);
ImagePtr imageWithQAVImageRepByCreatingBitmapDataWithBytesPerRow(uint32_t bytesPerRow, const QSizeF& size,
                                                                 int32_t alphaInfo = QAVImageRep::kDefaultAlphaInfo);
ImagePtr imageWithQAVImageRepWithCopyOfBitmapData(const void* bitmap, uint32_t bytesPerRow, const QSizeF& size,
                                                  int32_t alphaInfo = QAVImageRep::kDefaultAlphaInfo);
ImagePtr imageWithQAVImageRepForFile(const QString& path);
ImagePtr imageWithQAVImageRepForFile(const QString& path, const QSizeF& size);
ImagePtr imageWithQAVImageRepForFileWithLayer(const QString& path, int32_t layer);
ImagePtr imageWithQAVImageRepForFileWithLayerSet(const QString& path, const QByteArray& layerSet);
ImagePtr imageWithQAVImageRepForFile(const QString& path, uint64_t time, bool singleField);
ImagePtr imageWithQAVImageRepForFile(const QString& path, uint64_t time, bool singleField, const QSizeF& size);

// The image's first QAVImageRep, or null.
std::shared_ptr<QAVImageRep> qavImageRep(const Platform::Image& image);
// Makes the image's bitmap the current drawing destination (adding a bitmap representation when it
// has none); an image that had representations starts from its current picture.
std::shared_ptr<QAVImageRep> lockFocusOnQAVImageRep(Platform::Image& image);
void unlockFocusFromQAVImageRep(Platform::Image& image);

// New images of the given size: the image copied into it, or drawn over a background colour.
ImagePtr resizedImageWithQAVImageRepWithSize(Platform::Image& image, const QSizeF& size);
ImagePtr resizedImageWithQAVImageRepWithSize(Platform::Image& image, const QSizeF& size, const QColor& background);
ImagePtr resizedImageWithQAVImageRepWithSize(Platform::Image& image, const QSizeF& size, const QRectF& toRect,
                                             const QColor& background);
ImagePtr resizedImageWithQAVImageRepWithSize(Platform::Image& image, const QSizeF& size, const QRectF& toRect,
                                             const QRectF& fromRect, const QColor& background);

} // namespace QAVImageRepExtensions
