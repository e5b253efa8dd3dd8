// Bridges between platform images and the raw 32-bit ARGB buffers that the still encoder, the
// subpicture coders and the compilers read.
#pragma once

#include "CoreUtils/ImageUtils/QAVImageRep.h"

#include <QString>
#include <cstdint>
#include <memory>

using ImagePtr = std::shared_ptr<Platform::Image>;

// A 32-bit ARGB pixel buffer: host-order premultiplied words 0xAARRGGBB, rows from the top, no gaps.
struct RGBImageInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t reserved1 = 0;
    uint32_t reserved2 = 0;
    uint32_t bitsPerPixel = 0;
    uint32_t bytesPerPixel = 0;
    uint32_t rowBytes = 0;
    uint8_t* pixels = nullptr;
    uint32_t dataSize = 0;
};

class QImage;
// The pixels of a 32-bit image (ARGB32 or its premultiplied form) as a buffer record, without a copy:
// the record is valid while the image lives unchanged.
RGBImageInfo RGBImageViewOf(const QImage& picture);

// Renders a platform image into a buffer it owns.
class CNSImage2RGBConverter : public RGBImageInfo {
public:
    explicit CNSImage2RGBConverter(ImagePtr image = nullptr);
    ~CNSImage2RGBConverter();
    CNSImage2RGBConverter(const CNSImage2RGBConverter&) = delete;
    CNSImage2RGBConverter& operator=(const CNSImage2RGBConverter&) = delete;

    // Allocates width × height × (bits ÷ 8) bytes and draws the image (or the part of it named by the
    // source rectangle, given in output pixels with the origin at the bottom left) scaled into them.
    // Without an image the buffer is opaque white.
    RGBImageInfo& GetRGBImageInfo(uint32_t width, uint32_t height, uint32_t bitsPerPixel, uint32_t sourceX,
                                  uint32_t sourceY, uint32_t sourceHeight, uint32_t sourceWidth);
    RGBImageInfo& GetRGBImageInfo() { return *this; }

    // Reverses the bytes of the whole buffer: the picture turned by 180 degrees, each pixel's bytes reversed.
    int FlipImageBuffer();

private:
    ImagePtr _image;
};

// Turns an ARGB buffer (not owned) back into a platform image or a TIFF file.
class CRGB2NSImageConverter {
public:
    explicit CRGB2NSImageConverter(const RGBImageInfo* info) : _info(info) {}

    // A new image of the record's size; null when the record has no pixels.
    ImagePtr GetNSImage() const;
    bool WriteTiff(const QString& path) const;

    static bool WriteRGBInfo(const RGBImageInfo* info, const QString& path);
    static bool WriteNSImage(const Platform::Image& image, const QString& path);

private:
    const RGBImageInfo* _info;
};
