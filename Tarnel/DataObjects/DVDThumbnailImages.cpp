#include "DataObjects/DVDThumbnailImages.h"

#include "CoreUtils/ImageUtils/QAVImageRep.h"
#include "Graphics/ImageRep.h"

namespace DVDThumbnailImages {

QImage toQImage(const Platform::Image& image)
{
    std::shared_ptr<QAVImageRep> rep = QAVImageRepExtensions::qavImageRep(image);
    const uint8_t* bitmap = rep ? rep->bitmapData() : nullptr;
    if (!bitmap || rep->pixelsWide() <= 0 || rep->pixelsHigh() <= 0)
        return QImage();
    return QImage(bitmap, rep->pixelsWide(), rep->pixelsHigh(), qsizetype(rep->bytesPerRow()),
                  QImage::Format_ARGB32_Premultiplied)
        .copy();
}

std::shared_ptr<Platform::Image> fromQImage(const QImage& image)
{
    if (image.isNull())
        return nullptr;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return QAVImageRepExtensions::imageWithQAVImageRepWithCopyOfBitmapData(
        argb.constBits(), uint32_t(argb.bytesPerLine()), QSizeF(argb.width(), argb.height()));
}

} // namespace DVDThumbnailImages
