#include "Media/PictureFile.h"
#include "../Graphics/LayeredPictureWriter.h"
#include "ExifJpeg.h"
#include "MediaFixtures.h"

#include <QBuffer>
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

// Where the pixel (x, y) of the picture shown upright comes from in the stored one of w x h, for each
// EXIF orientation (1 as stored, 2 mirrored, 3 turned half, 4 flipped, 5 transposed, 6 turned a
// quarter clockwise, 7 transversed, 8 turned a quarter counter-clockwise).
QPoint storedPoint(int orientation, int x, int y, int w, int h)
{
    switch (orientation) {
    case 2: return {w - 1 - x, y};
    case 3: return {w - 1 - x, h - 1 - y};
    case 4: return {x, h - 1 - y};
    case 5: return {y, x};
    case 6: return {y, h - 1 - x};
    case 7: return {w - 1 - y, h - 1 - x};
    case 8: return {w - 1 - y, x};
    default: return {x, y};
    }
}

// A stored picture of four flat quarters, each its own colour.
QColor quarterColour(int x, int y, int w, int h)
{
    static const QColor colours[4] = {QColor(230, 30, 30), QColor(30, 200, 30), QColor(30, 30, 230), QColor(240, 240, 240)};
    return colours[(x < w / 2 ? 0 : 1) + (y < h / 2 ? 0 : 2)];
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

// A photo is described and decoded upright whatever the EXIF orientation its camera wrote: the size
// is that shown (sides swapped for a quarter turn), and each quarter of the stored picture lands where
// the orientation puts it, whole and at a size asked for (the decoder scales as stored, then turns).
TEST(PictureFile, ExifOrientationsAreReadUpright)
{
    QTemporaryDir dir;
    constexpr int w = 64, h = 32;
    QImage stored(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            stored.setPixel(x, y, quarterColour(x, y, w, h).rgb());
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        ASSERT_TRUE(stored.save(&buffer, "jpeg", 95));
    }
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(testing::Message() << "orientation " << orientation);
        const QString path = dir.filePath(QStringLiteral("o%1.jpg").arg(orientation));
        ASSERT_TRUE(writeFile(path, jpegWithExifOrientation(jpeg, orientation)));
        QString error;
        auto picture = Platform::PictureFile::open(path, &error);
        ASSERT_TRUE(picture) << error.toStdString();
        const bool quarter = orientation >= 5;
        const QSize upright = quarter ? QSize(h, w) : QSize(w, h);
        EXPECT_EQ(QSize(picture->width(), picture->height()), upright);
        for (const QSize asked : {QSize(), upright / 2}) {
            const QImage image = picture->image(&error, asked);
            ASSERT_FALSE(image.isNull()) << error.toStdString();
            ASSERT_EQ(image.size(), asked.isValid() ? asked : upright);
            // The middle of each quarter of the upright picture, away from the edges' ringing.
            for (const auto& [fx, fy] : {std::pair{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}}) {
                const int x = int(fx * image.width()), y = int(fy * image.height());
                const QPoint from = storedPoint(orientation, int(fx * upright.width()), int(fy * upright.height()), w, h);
                const QColor want = quarterColour(from.x(), from.y(), w, h);
                const QColor got = QColor(image.pixel(x, y));
                EXPECT_NEAR(got.red(), want.red(), 24) << x << "," << y << " at " << image.width() << " x " << image.height();
                EXPECT_NEAR(got.green(), want.green(), 24) << x << "," << y;
                EXPECT_NEAR(got.blue(), want.blue(), 24) << x << "," << y;
            }
        }
    }
}
