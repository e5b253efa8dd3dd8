// The image helpers of QAVImageRep.
#include "CoreUtils/ImageUtils/QAVImageRep.h"

namespace QAVImageRepExtensions {

void addQAVImageRep(Platform::Image& image, std::shared_ptr<QAVImageRep> representation)
{
    image.addRepresentation(std::move(representation));
    image.setCacheMode(Platform::Image::CacheNever);
    image.setDataRetained(false);
}

std::shared_ptr<QAVImageRep> addQAVImageRepByCreatingBitmapDataWithSize(Platform::Image& image, const QSizeF& size)
{
    auto representation = QAVImageRep::imageRepByCreatingBitmapDataWithSize(size, QAVImageRep::kDefaultAlphaInfo);
    if (representation)
        addQAVImageRep(image, representation);
    return representation;
}

ImagePtr imageWithQAVImageRep(std::shared_ptr<QAVImageRep> representation)
{
    if (!representation)
        return std::make_shared<Platform::Image>();
    auto image = std::make_shared<Platform::Image>(representation->size());
    addQAVImageRep(*image, std::move(representation));
    return image;
}

ImagePtr imageWithQAVImageRepByReferencingBitmapData(void* bitmap, uint32_t bytesPerRow, const QSizeF& size,
                                                     int32_t alphaInfo)
{
    return imageWithQAVImageRep(QAVImageRep::imageRepByReferencingBitmapData(bitmap, bytesPerRow, size, alphaInfo));
}

ImagePtr imageWithQAVImageRepByCreatingBitmapDataWithSize(const QSizeF& size, int32_t alphaInfo)
{
    return imageWithQAVImageRep(QAVImageRep::imageRepByCreatingBitmapDataWithSize(size, alphaInfo));
}

ImagePtr imageWithQAVImageRepByCreatingBitmapDataWithBytesPerRow(uint32_t bytesPerRow, const QSizeF& size,
                                                                 int32_t alphaInfo)
{
    return imageWithQAVImageRep(QAVImageRep::imageRepByCreatingBitmapDataWithBytesPerRow(bytesPerRow, size, alphaInfo));
}

ImagePtr imageWithQAVImageRepWithCopyOfBitmapData(const void* bitmap, uint32_t bytesPerRow, const QSizeF& size,
                                                  int32_t alphaInfo)
{
    return imageWithQAVImageRep(QAVImageRep::imageRepWithCopyOfBitmapData(bitmap, bytesPerRow, size, alphaInfo));
}

ImagePtr imageWithQAVImageRepForFile(const QString& path)
{
    return imageWithQAVImageRep(QAVImageRep::imageRepWithPictureFile(path));
}

ImagePtr imageWithQAVImageRepForFile(const QString& path, const QSizeF& size)
{
    auto representation = QAVImageRep::imageRepWithPictureFile(path);
    if (representation)
        representation->setPixelSize(size);
    return imageWithQAVImageRep(representation);
}

ImagePtr imageWithQAVImageRepForFileWithLayer(const QString& path, int32_t layer)
{
    auto representation = QAVImageRep::imageRepWithPictureFile(path);
    if (representation)
        representation->setLayer(layer);
    return imageWithQAVImageRep(representation);
}

ImagePtr imageWithQAVImageRepForFileWithLayerSet(const QString& path, const QByteArray& layerSet)
{
    auto representation = QAVImageRep::imageRepWithPictureFile(path);
    if (representation)
        representation->setLayerSet(layerSet);
    return imageWithQAVImageRep(representation);
}

ImagePtr imageWithQAVImageRepForFile(const QString& path, uint64_t time, bool singleField)
{
    return imageWithQAVImageRep(QAVImageRep::imageRepWithMovieFile(path, time, singleField));
}

ImagePtr imageWithQAVImageRepForFile(const QString& path, uint64_t time, bool singleField, const QSizeF& size)
{
    auto representation = QAVImageRep::imageRepWithMovieFile(path, time, singleField);
    if (representation)
        representation->setPixelSize(size);
    return imageWithQAVImageRep(representation);
}

std::shared_ptr<QAVImageRep> qavImageRep(const Platform::Image& image)
{
    for (const auto& representation : image.representations())
        if (auto rep = std::dynamic_pointer_cast<QAVImageRep>(representation))
            return rep;
    return nullptr;
}

std::shared_ptr<QAVImageRep> lockFocusOnQAVImageRep(Platform::Image& image)
{
    auto representation = qavImageRep(image);
    const size_t count = image.representations().size();
    if (!representation)
        representation = addQAVImageRepByCreatingBitmapDataWithSize(image, image.size());
    if (!representation || !representation->lockFocusOnBitmap())
        return representation;
    if (count > 0) {
        const QRectF whole(QPointF(0, 0), image.size());
        image.drawInRect(whole, whole, Platform::CompositingOperation::Copy, 1.0);
    }
    return representation;
}

void unlockFocusFromQAVImageRep(Platform::Image& image)
{
    if (auto representation = qavImageRep(image))
        representation->unlockFocusFromBitmap();
}

namespace {

ImagePtr resized(Platform::Image& image, const QSizeF& size, const QRectF& toRect, const QRectF& fromRect,
                 const QColor* background)
{
    auto result = imageWithQAVImageRepByCreatingBitmapDataWithSize(size);
    if (!qavImageRep(*result))
        return result;
    if (!lockFocusOnQAVImageRep(*result))
        return result;
    const auto context = Platform::GraphicsContext::currentContext();
    if (background && context) {
        QPainter* painter = context->drellworkPort();
        painter->save();
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->fillRect(QRectF(QPointF(0, 0), size), *background);
        painter->restore();
    }
    image.drawInRect(toRect, fromRect,
                     background ? Platform::CompositingOperation::SourceOver : Platform::CompositingOperation::Copy,
                     1.0);
    unlockFocusFromQAVImageRep(*result);
    return result;
}

} // namespace

ImagePtr resizedImageWithQAVImageRepWithSize(Platform::Image& image, const QSizeF& size)
{
    return resized(image, size, QRectF(QPointF(0, 0), size), QRectF(), nullptr);
}

ImagePtr resizedImageWithQAVImageRepWithSize(Platform::Image& image, const QSizeF& size, const QColor& background)
{
    return resized(image, size, QRectF(QPointF(0, 0), size), QRectF(), &background);
}

ImagePtr resizedImageWithQAVImageRepWithSize(Platform::Image& image, const QSizeF& size, const QRectF& toRect,
                                             const QColor& background)
{
    return resized(image, size, toRect, QRectF(), &background);
}

ImagePtr resizedImageWithQAVImageRepWithSize(Platform::Image& image, const QSizeF& size, const QRectF& toRect,
                                             const QRectF& fromRect, const QColor& background)
{
    return resized(image, size, toRect, fromRect, &background);
}

} // namespace QAVImageRepExtensions
