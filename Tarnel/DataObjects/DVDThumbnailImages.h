// Thumbnails travel as the system's images (a bitmap representation of 32-bit premultiplied ARGB words)
// and, where the disc's cache interface or a file writer wants them, as QImages: the two conversions.
#pragma once

#include <QImage>
#include <memory>

namespace Platform {
class Image;
}

namespace DVDThumbnailImages {
// A copy of the image's bitmap; a null QImage for an image without one.
QImage toQImage(const Platform::Image& image);
// A new image holding a copy of the pixels; none for a null QImage.
std::shared_ptr<Platform::Image> fromQImage(const QImage& image);
} // namespace DVDThumbnailImages
