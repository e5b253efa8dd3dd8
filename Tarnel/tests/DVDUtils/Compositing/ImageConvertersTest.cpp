#include "DVDUtils/Compositing/ImageConverters.h"
#include "DVDUtils/Compositing/JPEGImageRep.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

namespace {

// A 4×4 picture: left half red, right half blue, with a green bottom-right quarter.
ImagePtr quarteredImage(int size = 4)
{
    auto picture = std::make_shared<QImage>(size, size, QImage::Format_ARGB32_Premultiplied);
    picture->fill(qRgb(255, 0, 0));
    QPainter p(picture.get());
    p.fillRect(size / 2, 0, size / 2, size, QColor(0, 0, 255));
    p.fillRect(size / 2, size / 2, size / 2, size / 2, QColor(0, 255, 0));
    p.end();
    auto rep = std::make_shared<DrellImageRep>(std::shared_ptr<const QImage>(picture));
    rep->setSize(QSizeF(size, size));
    auto image = std::make_shared<Platform::Image>(QSizeF(size, size));
    image->addRepresentation(rep);
    return image;
}

QRgb pixelAt(const RGBImageInfo& info, int x, int y)
{
    return reinterpret_cast<const QRgb*>(info.pixels + y * info.rowBytes)[x];
}

TEST(CNSImage2RGBConverter, WithoutAnImageTheBufferIsOpaqueWhite)
{
    CNSImage2RGBConverter converter;
    const RGBImageInfo& info = converter.GetRGBImageInfo(5, 3, 35, 0, 0, 0, 0);
    EXPECT_EQ(info.bitsPerPixel, 32u); // rounded down to whole bytes
    EXPECT_EQ(info.bytesPerPixel, 4u);
    EXPECT_EQ(info.rowBytes, 20u);
    EXPECT_EQ(info.dataSize, 60u);
    for (uint32_t i = 0; i < info.dataSize; ++i)
        ASSERT_EQ(info.pixels[i], 0xFF) << i;
    EXPECT_EQ(&converter.GetRGBImageInfo(), &info);
}

TEST(CNSImage2RGBConverter, RendersTheWholeImageScaled)
{
    CNSImage2RGBConverter converter(quarteredImage());
    const RGBImageInfo& info = converter.GetRGBImageInfo(8, 8, 32, 0, 0, 0, 0);
    EXPECT_EQ(pixelAt(info, 1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(pixelAt(info, 6, 1), qRgb(0, 0, 255));
    EXPECT_EQ(pixelAt(info, 6, 6), qRgb(0, 255, 0));
    EXPECT_EQ(pixelAt(info, 1, 6), qRgb(255, 0, 0));
}

TEST(CNSImage2RGBConverter, SourceRectangleCountsFromTheBottomLeft)
{
    // The bottom-right quarter (x 2, y 0 from the bottom, 2×2 in output pixels of a 4×4 output) is green.
    CNSImage2RGBConverter converter(quarteredImage());
    const RGBImageInfo& info = converter.GetRGBImageInfo(4, 4, 32, 2, 0, 2, 2);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(pixelAt(info, x, y), qRgb(0, 255, 0)) << x << "," << y;
}

TEST(CNSImage2RGBConverter, FlipReversesEveryByte)
{
    CNSImage2RGBConverter converter;
    RGBImageInfo& info = converter.GetRGBImageInfo(2, 1, 32, 0, 0, 0, 0);
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::memcpy(info.pixels, bytes, 8);
    EXPECT_EQ(converter.FlipImageBuffer(), 0);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(info.pixels[i], 8 - i);
}

TEST(CRGB2NSImageConverter, ImageAndTiffCarryTheBufferPixels)
{
    CNSImage2RGBConverter source(quarteredImage());
    const RGBImageInfo& info = source.GetRGBImageInfo(4, 4, 32, 0, 0, 0, 0);

    CRGB2NSImageConverter converter(&info);
    const ImagePtr image = converter.GetNSImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSizeF(4, 4));

    // Round trip: render the new image again and compare with the buffer.
    CNSImage2RGBConverter again(image);
    const RGBImageInfo& back = again.GetRGBImageInfo(4, 4, 32, 0, 0, 0, 0);
    EXPECT_EQ(std::memcmp(back.pixels, info.pixels, info.dataSize), 0);

    QTemporaryDir dir;
    const QString path = dir.filePath("out.tiff");
    ASSERT_TRUE(converter.WriteTiff(path));
    QImageReader reader(path);
    EXPECT_EQ(reader.format(), "tiff");
    const QImage written = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(written.size(), QSize(4, 4));
    EXPECT_EQ(written.pixel(3, 3), qRgb(0, 255, 0));
    EXPECT_EQ(written.pixel(0, 0), qRgb(255, 0, 0));
}

TEST(CRGB2NSImageConverter, RecordWithoutPixelsGivesNoImage)
{
    RGBImageInfo empty;
    EXPECT_FALSE(CRGB2NSImageConverter(&empty).GetNSImage());
    QTemporaryDir dir;
    EXPECT_FALSE(CRGB2NSImageConverter::WriteRGBInfo(&empty, dir.filePath("x.tiff")));
}

QByteArray jpegBytes(QColor colour)
{
    QImage picture(16, 8, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(95);
    EXPECT_TRUE(writer.write(picture));
    return bytes;
}

TEST(JPEGImageRep, DecodesDataAndFilesAndRefusesOtherData)
{
    EXPECT_EQ(JPEGImageRep::imageUnfilteredFileTypes(),
              (QStringList{"jpeg", "JPEG", "jpg", "JPG", "'JPEG'"}));
    EXPECT_TRUE(JPEGImageRep::imageUnfilteredPasteboardTypes().isEmpty());

    const QByteArray bytes = jpegBytes(QColor(0, 0, 200));
    auto rep = JPEGImageRep::imageRepWithData(bytes);
    ASSERT_TRUE(rep);
    EXPECT_EQ(rep->pixelsWide(), 16);
    EXPECT_EQ(rep->pixelsHigh(), 8);
    const QRgb p = rep->imageRef()->pixel(4, 4);
    EXPECT_NEAR(qBlue(p), 200, 4);
    EXPECT_NEAR(qRed(p), 0, 4);

    QTemporaryDir dir;
    const QString path = dir.filePath("a.jpg");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    EXPECT_TRUE(JPEGImageRep::imageRepWithContentsOfFile(path));
    EXPECT_EQ(JPEGImageRep::imageRepsWithContentsOfFile(path).size(), 1u);

    // A PNG, truncated JPEG data and a missing file all give nothing.
    QByteArray png;
    QBuffer pngBuffer(&png);
    pngBuffer.open(QIODevice::WriteOnly);
    QImage(4, 4, QImage::Format_RGB32).save(&pngBuffer, "png");
    EXPECT_FALSE(JPEGImageRep::imageRepWithData(png));
    EXPECT_FALSE(JPEGImageRep::imageRepWithData(bytes.left(20)));
    EXPECT_TRUE(JPEGImageRep::imageRepsWithContentsOfFile(dir.filePath("none.jpg")).empty());
}

} // namespace
