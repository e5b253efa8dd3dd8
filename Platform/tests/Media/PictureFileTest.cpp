#include "Media/PictureFile.h"
#include "../Graphics/LayeredPictureWriter.h"
#include "MediaFixtures.h"

#include <QImageWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace TestFixtures;

namespace {

QImage testPicture(QImage::Format format)
{
    QImage image(24, 16, QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
            image.setPixel(x, y, x < 12 ? qRgba(255, 0, 0, 255) : qRgba(0, 0, 255, 255));
    return image.convertToFormat(format);
}

} // namespace

TEST(PictureFile, FlatPicturesWrittenByQtAndFfmpeg)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        const char* writerFormat;
        QImage::Format format;
        uint32_t type;
        int depth;
        bool exact;
    };
    const Case cases[] = {
        {"a.png", "png", QImage::Format_ARGB32, Platform::PictureFile::kTypePNG, 32, true},
        {"rgb.png", "png", QImage::Format_RGB32, Platform::PictureFile::kTypePNG, 24, true},
        {"a.tif", "tiff", QImage::Format_RGB32, Platform::PictureFile::kTypeTIFF, 24, true},
        {"a.bmp", "bmp", QImage::Format_RGB32, Platform::PictureFile::kTypeBMP, 24, true},
        {"a.jpg", "jpeg", QImage::Format_RGB32, Platform::PictureFile::kTypeJPEG, 24, false},
        {"a.gif", "gif", QImage::Format_Indexed8, Platform::PictureFile::kTypeGIF, 8, true},
    };
    for (const Case& c : cases) {
        if (!QImageWriter::supportedImageFormats().contains(c.writerFormat)) {
            // GIF has no writer in Qt; the others must be there (TIFF through the image formats plugins).
            ASSERT_STREQ(c.writerFormat, "gif");
            continue;
        }
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(testPicture(c.format).save(path, c.writerFormat)) << c.name;
        QString error;
        auto picture = Platform::PictureFile::open(path, &error);
        ASSERT_TRUE(picture) << c.name << ": " << error.toStdString();
        EXPECT_EQ(picture->fileType(), c.type) << c.name;
        EXPECT_EQ(picture->width(), 24);
        EXPECT_EQ(picture->height(), 16);
        EXPECT_EQ(picture->bitDepth(), c.depth) << c.name;
        EXPECT_EQ(picture->layerCount(), 0);
        const QImage image = picture->image(&error);
        ASSERT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied) << c.name;
        const QRgb left = image.pixel(2, 8), right = image.pixel(21, 8);
        const int tolerance = c.exact ? 0 : 12;
        EXPECT_NEAR(qRed(left), 255, tolerance) << c.name;
        EXPECT_NEAR(qBlue(right), 255, tolerance) << c.name;
        EXPECT_NEAR(qRed(right), 0, tolerance) << c.name;
    }

    // A TIFF and a GIF from another writer.
    for (const char* name : {"f.tiff", "f.gif"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "color=c=0x00FF00:s=10x6", "-frames:v", "1", path}));
        auto picture = Platform::PictureFile::open(path, nullptr);
        ASSERT_TRUE(picture) << name;
        EXPECT_EQ(picture->fileType(), QByteArray(name).endsWith("gif") ? Platform::PictureFile::kTypeGIF
                                                                        : Platform::PictureFile::kTypeTIFF);
        const QImage image = picture->image(nullptr);
        ASSERT_EQ(image.size(), QSize(10, 6));
        // ffmpeg goes through Y'CbCr on the way: near, not exact.
        const QRgb pixel = image.pixel(5, 3);
        EXPECT_NEAR(qRed(pixel), 0, 4) << name;
        EXPECT_NEAR(qGreen(pixel), 255, 4) << name;
        EXPECT_NEAR(qBlue(pixel), 0, 4) << name;
    }
}

TEST(PictureFile, LayeredPicturesDescribeTheirLayers)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("l.psd"));
    ASSERT_TRUE(writeFile(path, standardLayeredPicture()));
    auto picture = Platform::PictureFile::open(path, nullptr);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->fileType(), Platform::PictureFile::kTypeLayered);
    EXPECT_EQ(picture->bitDepth(), 32);
    EXPECT_EQ(picture->colorMode(), Platform::PictureFile::RGB);
    EXPECT_EQ(picture->layerCount(), 2);
    EXPECT_EQ(picture->layerNames(), (QStringList{QStringLiteral("Background"), QStringLiteral("Grüne Ebene")}));
    EXPECT_EQ(picture->layerRects()[1], QRect(10, 40, 30, 40));
    EXPECT_EQ(picture->layerVisibility(), (std::vector<bool>{false, true}));
    EXPECT_EQ(picture->image(nullptr).pixel(50, 50), qRgb(0, 0, 255));
    EXPECT_EQ(picture->layers({true, false}, nullptr).pixel(50, 50), qRgb(255, 0, 0));
}

TEST(PictureFile, DamagedPicturesGiveAReason)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("a.png"));
    ASSERT_TRUE(testPicture(QImage::Format_RGB32).save(png, "png"));
    const QByteArray whole = readFile(png);

    struct Case {
        const char* name;
        QByteArray data;
    };
    QByteArray noise(300, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 131) & 0xFF);
    const Case unopenable[] = {
        {"empty.png", QByteArray()},
        {"noise.jpg", noise},
        {"cut.png", whole.left(12)},
        {"bad.psd", standardLayeredPicture().left(100)},
        {"text.tif", QByteArray("II*\0not really a tiff", 21)},
    };
    for (const Case& c : unopenable) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(writeFile(path, c.data));
        QString error;
        auto picture = Platform::PictureFile::open(path, &error);
        if (picture) {
            // Some damage only shows when the pixels are decoded.
            EXPECT_TRUE(picture->image(&error).isNull()) << c.name;
        }
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
    // A header intact but the pixels cut off: the description opens, the decode fails clearly.
    QImage noisy(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            noisy.setPixel(x, y, qRgb((x * 37 + y * 11) & 0xFF, (x * y * 13) & 0xFF, (x ^ y) * 4 & 0xFF));
    const QString big = dir.filePath(QStringLiteral("big.png"));
    ASSERT_TRUE(noisy.save(big, "png"));
    const QByteArray bigData = readFile(big);
    const QString cut = dir.filePath(QStringLiteral("cut-data.png"));
    ASSERT_TRUE(writeFile(cut, bigData.left(bigData.size() / 2)));
    auto picture = Platform::PictureFile::open(cut, nullptr);
    ASSERT_TRUE(picture);
    QString error;
    EXPECT_TRUE(picture->image(&error).isNull());
    EXPECT_FALSE(error.isEmpty());

    // A JPEG cut short: the JPEG decoder may fill in the missing rows, so either a clear failure or a
    // picture of the described size.
    ASSERT_TRUE(noisy.save(dir.filePath(QStringLiteral("n.jpg")), "jpeg"));
    const QByteArray jpeg = readFile(dir.filePath(QStringLiteral("n.jpg")));
    for (qsizetype cutAt : {jpeg.size() / 2, jpeg.size() - 3, qsizetype(700)}) {
        const QString cutJpeg = dir.filePath(QStringLiteral("cut.jpg"));
        ASSERT_TRUE(writeFile(cutJpeg, jpeg.left(cutAt)));
        QString reason;
        if (auto p = Platform::PictureFile::open(cutJpeg, &reason)) {
            const QImage image = p->image(&reason);
            EXPECT_TRUE(image.isNull() ? !reason.isEmpty() : image.size() == QSize(64, 64)) << cutAt;
        } else {
            EXPECT_FALSE(reason.isEmpty());
        }
    }

    EXPECT_FALSE(Platform::PictureFile::open(dir.filePath(QStringLiteral("missing.png")), &error));
    EXPECT_FALSE(error.isEmpty());
}
