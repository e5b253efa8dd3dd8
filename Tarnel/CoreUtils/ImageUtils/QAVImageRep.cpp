#include "CoreUtils/ImageUtils/QAVImageRep.h"

#include <QUrl>

QAVImageRep::QAVImageRep(std::shared_ptr<QAVImageObject> object, const QSizeF& size)
    : _qavImageObject(std::move(object))
{
    setAlpha(true);
    setBitsPerSample(32);
    setPixelsWide(int(size.width()));
    setPixelsHigh(int(size.height()));
    setSize(size);
    setColorSpaceName(Platform::kDeviceRGBColorSpace);
}

std::shared_ptr<QAVImageRep> QAVImageRep::wrap(std::shared_ptr<QAVImageObject> object, const QSizeF& size)
{
    if (!object)
        return nullptr;
    return std::make_shared<QAVImageRep>(std::move(object), size);
}

std::shared_ptr<QAVImageRep> QAVImageRep::imageRepWithPictureFile(const QString& path)
{
    return imageRepWithPictureURL(QUrl::fromLocalFile(path));
}

std::shared_ptr<QAVImageRep> QAVImageRep::imageRepWithPictureURL(const QUrl& url)
{
    auto object = QAVImageObject::initWithPictureURL(url);
    return object ? wrap(object, object->pixelSize()) : nullptr;
}

std::shared_ptr<QAVImageRep> QAVImageRep::imageRepWithMovieFile(const QString& path, uint64_t time, bool singleField)
{
    return imageRepWithMovieURL(QUrl::fromLocalFile(path), time, singleField);
}

std::shared_ptr<QAVImageRep> QAVImageRep::imageRepWithMovieURL(const QUrl& url, uint64_t time, bool singleField)
{
    auto object = QAVImageObject::initWithMovieURL(url, time, singleField);
    return object ? wrap(object, object->pixelSize()) : nullptr;
}

std::shared_ptr<QAVImageRep> QAVImageRep::imageRepByReferencingBitmapData(void* bitmap, uint32_t bytesPerRow,
                                                                          const QSizeF& size, int32_t alphaInfo)
{
    return wrap(QAVImageObject::initByReferencingBitmapData(bitmap, bytesPerRow, size, alphaInfo), size);
}

std::shared_ptr<QAVImageRep> QAVImageRep::imageRepByCreatingBitmapDataWithBytesPerRow(uint32_t bytesPerRow, const QSizeF& size,
                                                                       int32_t alphaInfo)
{
    return wrap(QAVImageObject::initByCreatingBitmapDataWithBytesPerRow(bytesPerRow, size, alphaInfo), size);
}

std::shared_ptr<QAVImageRep> QAVImageRep::imageRepByCreatingBitmapDataWithSize(const QSizeF& size, int32_t alphaInfo)
{
    if (!(size.width() >= 0) || size.width() > 1e6)
        return nullptr;
    const uint32_t bytesPerRow = (uint32_t(int32_t(size.width())) * 4 + 63) & ~uint32_t(63);
    return imageRepByCreatingBitmapDataWithBytesPerRow(bytesPerRow, size, alphaInfo);
}

std::shared_ptr<QAVImageRep> QAVImageRep::imageRepWithCopyOfBitmapData(const void* bitmap, uint32_t bytesPerRow,
                                                                       const QSizeF& size, int32_t alphaInfo)
{
    return wrap(QAVImageObject::initWithCopyOfBitmapData(bitmap, bytesPerRow, size, alphaInfo), size);
}

std::shared_ptr<Platform::ImageRep> QAVImageRep::copy() const
{
    return std::make_shared<QAVImageRep>(*this);
}

void QAVImageRep::setLayer(int32_t index)
{
    _qavImageObject->setLayer(index);
    // A selection the object refused (flat picture, index outside the set) leaves the size alone.
    if (_qavImageObject->layer() != index)
        return;
    const QRectF bounds = _qavImageObject->boundsAtLayer(index);
    setPixelsWide(int(bounds.width()));
    setPixelsHigh(int(bounds.height()));
    setSize(bounds.size());
}

void QAVImageRep::setPixelSize(const QSizeF& size)
{
    _qavImageObject->setPixelSize(size);
    setPixelsWide(int(size.width()));
    setPixelsHigh(int(size.height()));
    setSize(size);
}

void QAVImageRep::getBitmapDataPlanes(uint8_t* planes[5])
{
    planes[0] = bitmapData();
    for (int i = 1; i < 5; ++i)
        planes[i] = nullptr;
}
