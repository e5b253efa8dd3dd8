#include "ImageConverters.h"

#include "CoreUtils/ImageUtils/DrellImageRep.h"
#include "DataObjects/DVDModelAssert.h"
#include "Graphics/GraphicsContext.h"

#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
const char* const kImageConvertersSource = "ImageConverters.cpp";
}

RGBImageInfo RGBImageViewOf(const QImage& picture)
{
    RGBImageInfo view;
    view.width = uint32_t(picture.width());
    view.height = uint32_t(picture.height());
    view.bitsPerPixel = 32;
    view.bytesPerPixel = 4;
    view.rowBytes = uint32_t(picture.bytesPerLine());
    view.pixels = const_cast<uint8_t*>(picture.constBits());
    view.dataSize = uint32_t(picture.sizeInBytes());
    return view;
}

CNSImage2RGBConverter::CNSImage2RGBConverter(ImagePtr image) : _image(std::move(image)) {}

CNSImage2RGBConverter::~CNSImage2RGBConverter() { std::free(pixels); }

RGBImageInfo& CNSImage2RGBConverter::GetRGBImageInfo(uint32_t w, uint32_t h, uint32_t bits, uint32_t sourceX,
                                                     uint32_t sourceY, uint32_t sourceHeight, uint32_t sourceWidth)
{
    std::free(pixels);
    pixels = nullptr;
    width = w;
    height = h;
    bitsPerPixel = bits & ~7u;
    bytesPerPixel = bitsPerPixel / 8;
    rowBytes = width * bytesPerPixel;
    const uint64_t size = uint64_t(rowBytes) * height;
    dataSize = size <= UINT32_MAX ? uint32_t(size) : 0;
    if (dataSize)
        pixels = static_cast<uint8_t*>(std::malloc(dataSize));
    DVDModelAssert(pixels != nullptr, kImageConvertersSource);
    if (!pixels) {
        dataSize = 0;
        return *this;
    }
    if (!_image) {
        std::memset(pixels, 0xFF, dataSize);
        return *this;
    }
    // Only 32-bit premultiplied ARGB has a painter-backed form; other depths start cleared.
    std::memset(pixels, 0, dataSize);
    DVDModelAssert(bitsPerPixel == 32, kImageConvertersSource);
    if (bitsPerPixel != 32)
        return *this;

    _image->setDataRetained(true);
    _image->setCacheMode(Platform::Image::CacheBySize);

    const QSizeF imageSize = _image->size();
    QRectF source(QPointF(0, 0), imageSize);
    if (sourceX || sourceY || sourceHeight || sourceWidth) {
        const double sx = imageSize.width() / width;
        const double sy = imageSize.height() / height;
        DVDModelAssert(uint64_t(sourceX) + sourceWidth <= width, kImageConvertersSource);
        DVDModelAssert(uint64_t(sourceY) + sourceHeight <= height, kImageConvertersSource);
        // The rectangle is measured from the bottom left; the painter's origin is the top left.
        const double bottomUpY = sourceY * sy;
        const double h2 = sourceHeight * sy;
        source = QRectF(sourceX * sx, imageSize.height() - bottomUpY - h2, sourceWidth * sx, h2);
    }

    QImage target(pixels, int(width), int(height), int(rowBytes), QImage::Format_ARGB32_Premultiplied);
    auto painter = std::make_shared<QPainter>(&target);
    auto context = Platform::GraphicsContext::initWithDrellworkContext(painter);
    DVDModelAssert(context != nullptr, kImageConvertersSource);
    if (context) {
        Platform::GraphicsContext::saveGraphicsState();
        Platform::GraphicsContext::setCurrentContext(context);
        _image->drawInRect(QRectF(0, 0, width, height), source, Platform::CompositingOperation::Copy, 1.0);
        Platform::GraphicsContext::restoreGraphicsState();
    }
    context.reset();
    painter->end();
    return *this;
}

int CNSImage2RGBConverter::FlipImageBuffer()
{
    if (pixels)
        std::reverse(pixels, pixels + dataSize);
    return 0;
}

ImagePtr CRGB2NSImageConverter::GetNSImage() const
{
    DVDModelAssert(_info && _info->pixels, kImageConvertersSource);
    if (!_info || !_info->pixels || _info->bitsPerPixel != 32 || !_info->width || !_info->height)
        return nullptr;
    // A deep copy: the caller's buffer may go away before the image does.
    const QImage view(_info->pixels, int(_info->width), int(_info->height), int(_info->rowBytes),
                      QImage::Format_ARGB32_Premultiplied);
    auto drawn = std::make_shared<const QImage>(view.copy());
    auto image = std::make_shared<Platform::Image>(QSizeF(_info->width, _info->height));
    if (!QAVImageRepExtensions::lockFocusOnQAVImageRep(*image))
        return nullptr;
    DrellImageRep source(drawn);
    source.setSize(QSizeF(_info->width, _info->height));
    source.drawFromRect(QRectF(0, 0, _info->width, _info->height), QRectF(0, 0, _info->width, _info->height),
                        Platform::CompositingOperation::Copy, 1.0, true, false, true);
    QAVImageRepExtensions::unlockFocusFromQAVImageRep(*image);
    return image;
}

bool CRGB2NSImageConverter::WriteTiff(const QString& path) const { return WriteRGBInfo(_info, path); }

bool CRGB2NSImageConverter::WriteRGBInfo(const RGBImageInfo* info, const QString& path)
{
    const ImagePtr image = CRGB2NSImageConverter(info).GetNSImage();
    return image && WriteNSImage(*image, path);
}

bool CRGB2NSImageConverter::WriteNSImage(const Platform::Image& image, const QString& path)
{
    if (image.size().isEmpty())
        return false;
    QImage picture(image.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    {
        picture.fill(Qt::transparent);
        auto painter = std::make_shared<QPainter>(&picture);
        auto context = Platform::GraphicsContext::initWithDrellworkContext(painter);
        Platform::GraphicsContext::saveGraphicsState();
        Platform::GraphicsContext::setCurrentContext(context);
        const_cast<Platform::Image&>(image).drawInRect(QRectF(QPointF(0, 0), image.size()), QRectF(),
                                                       Platform::CompositingOperation::Copy, 1.0);
        Platform::GraphicsContext::restoreGraphicsState();
        context.reset();
        painter->end();
    }
    QImageWriter writer(path, "tiff");
    return writer.write(picture);
}
