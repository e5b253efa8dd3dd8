#include "Graphics/LayeredPicture.h"
#include "LayeredPictureWriter.h"
#include "../Media/MediaFixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace TestFixtures;

TEST(LayeredPicture, ReadsLayerRecordsPixelsAndMergedImage)
{
    QString error;
    auto picture = Platform::LayeredPicture::fromData(standardLayeredPicture(), &error);
    ASSERT_TRUE(picture) << error.toStdString();
    EXPECT_EQ(picture->width(), 100);
    EXPECT_EQ(picture->height(), 100);
    EXPECT_EQ(picture->colorMode(), Platform::LayeredPicture::RGB);
    EXPECT_EQ(picture->bitsPerChannel(), 8);
    EXPECT_TRUE(picture->hasAlpha());
    ASSERT_EQ(picture->layers().size(), 2u);

    const auto& background = picture->layers()[0];
    EXPECT_EQ(background.name, QStringLiteral("Background"));
    EXPECT_EQ(background.bounds, QRect(0, 0, 100, 100));
    EXPECT_FALSE(background.visible);
    EXPECT_EQ(background.pixels.pixel(50, 50), qRgba(255, 0, 0, 255));

    const auto& green = picture->layers()[1];
    EXPECT_EQ(green.name, QStringLiteral("Grüne Ebene")); // from the Unicode block, not the 8-bit "x"
    EXPECT_EQ(green.bounds, QRect(10, 40, 30, 40));
    EXPECT_TRUE(green.visible);
    EXPECT_EQ(green.pixels.format(), QImage::Format_ARGB32_Premultiplied);
    // Words are premultiplied: half-transparent green is 0x80008000.
    EXPECT_EQ(reinterpret_cast<const QRgb*>(green.pixels.constScanLine(5))[5], 0x80008000u);
    EXPECT_EQ(reinterpret_cast<const QRgb*>(green.pixels.constScanLine(0))[0], 0xFF0000FFu);

    EXPECT_EQ(picture->mergedImage().pixel(0, 0), qRgba(0, 0, 255, 255));
}

TEST(LayeredPicture, CompositesTheChosenLayersBottomToTop)
{
    auto picture = Platform::LayeredPicture::fromData(standardLayeredPicture(), nullptr);
    ASSERT_TRUE(picture);
    struct Case {
        std::vector<bool> set;
        QPoint at;
        QRgb expected; // premultiplied word
    };
    const Case cases[] = {
        {{true, true}, {20, 50}, 0xFF7F8000u},  // green at half alpha over opaque red
        {{true, true}, {5, 5}, 0xFFFF0000u},    // outside the green layer: red only
        {{false, true}, {20, 50}, 0x80008000u}, // green alone stays half transparent
        {{false, true}, {5, 5}, 0x00000000u},
        {{true, false}, {20, 50}, 0xFFFF0000u},
        {{}, {20, 50}, 0x00000000u}, // missing entries count as left out
    };
    for (const Case& c : cases) {
        const QImage composite = picture->composite(c.set);
        ASSERT_EQ(composite.size(), QSize(100, 100));
        const QRgb word = reinterpret_cast<const QRgb*>(composite.constScanLine(c.at.y()))[c.at.x()];
        EXPECT_NEAR(qAlpha(word), qAlpha(c.expected), 1) << c.at.x() << "," << c.at.y();
        EXPECT_NEAR(qRed(word), qRed(c.expected), 1);
        EXPECT_NEAR(qGreen(word), qGreen(c.expected), 1);
        EXPECT_NEAR(qBlue(word), qBlue(c.expected), 1);
    }
}

TEST(LayeredPicture, GreyscaleAndRawMergedImage)
{
    std::vector<TestLayer> layers(1);
    layers[0].name = QStringLiteral("Only");
    layers[0].rect = QRect(2, 3, 4, 5);
    layers[0].pixels = solid(4, 5, qRgba(90, 90, 90, 255));
    layers[0].packBits = true;
    auto picture = Platform::LayeredPicture::fromData(
        writeLayeredPicture(8, 8, layers, solid(8, 8, qRgba(200, 200, 200, 255)), false, true), nullptr);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->colorMode(), Platform::LayeredPicture::Grayscale);
    EXPECT_EQ(picture->mergedImage().pixel(7, 7), qRgba(200, 200, 200, 255));
    EXPECT_EQ(picture->layers()[0].pixels.pixel(3, 4), qRgba(90, 90, 90, 255));
}

// The merged image of our fixture as FFmpeg's own decoder of the format sees it.
TEST(LayeredPicture, MergedImageAgreesWithFfmpeg)
{
    ASSERT_TRUE(haveFfmpeg());
    QTemporaryDir dir;
    std::vector<TestLayer> layers(1);
    layers[0].name = QStringLiteral("L");
    layers[0].rect = QRect(0, 0, 16, 8);
    layers[0].pixels = solid(16, 8, qRgba(1, 2, 3, 255));
    QImage merged(16, 8, QImage::Format_ARGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            merged.setPixel(x, y, qRgba(x * 15, y * 30, (x * y) % 256, 255));
    const QString path = dir.filePath(QStringLiteral("m.psd"));
    ASSERT_TRUE(writeFile(path, writeLayeredPicture(16, 8, layers, merged)));
    const QString raw = dir.filePath(QStringLiteral("m.rgba"));
    ASSERT_TRUE(runFfmpeg({"-i", path, "-f", "rawvideo", "-pix_fmt", "rgba", raw}));
    const QByteArray bytes = readFile(raw);
    ASSERT_EQ(bytes.size(), 16 * 8 * 4);
    auto picture = Platform::LayeredPicture::read(path, nullptr);
    ASSERT_TRUE(picture);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            const QRgb ours = picture->mergedImage().pixel(x, y);
            const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData()) + (y * 16 + x) * 4;
            ASSERT_EQ(ours, qRgba(p[0], p[1], p[2], p[3])) << x << "," << y;
        }
}

TEST(LayeredPicture, DamagedFilesGiveAReasonNeverACrash)
{
    const QByteArray good = standardLayeredPicture();
    auto withByte = [&](int offset, char value) {
        QByteArray data = good;
        data[offset] = value;
        return data;
    };
    struct Case {
        const char* what;
        QByteArray data;
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"other signature", withByte(0, 'X')},
        {"version 2", withByte(5, 2)},
        {"16 bits", withByte(23, 16)},
        {"CMYK", withByte(25, 4)},
        {"no channels", withByte(13, 0)},
        {"huge width", withByte(18, char(0x7F))},
        {"cut in the header", good.left(20)},
        {"cut in the layer records", good.left(60)},
        {"cut in the merged image", good.left(good.size() - 10)},
    };
    for (const Case& c : cases) {
        QString error, checked;
        EXPECT_FALSE(Platform::LayeredPicture::fromData(c.data, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        EXPECT_FALSE(Platform::LayeredPicture::checkData(c.data, &checked)) << c.what;
        EXPECT_EQ(checked, error) << c.what;
    }
    // Every truncation and every single damaged length byte is refused or read, never overrun
    // (the sanitizer build checks the reads); the check without decoding says the same.
    for (qsizetype n = 0; n < good.size(); n += 7)
        EXPECT_EQ(bool(Platform::LayeredPicture::fromData(good.left(n), nullptr)),
                  Platform::LayeredPicture::checkData(good.left(n), nullptr)) << n;
    for (qsizetype i = 26; i < 200 && i < good.size(); ++i)
        EXPECT_EQ(bool(Platform::LayeredPicture::fromData(withByte(int(i), char(0xFF)), nullptr)),
                  Platform::LayeredPicture::checkData(withByte(int(i), char(0xFF)), nullptr)) << i;
    EXPECT_TRUE(Platform::LayeredPicture::checkData(good, nullptr));
}

// A few hundred bytes may declare thousands of layers of 64 M pixels each: the file as a whole is held
// to one budget of pixels, and to what its own size can hold, before a pixel is allocated (the
// sanitizer build would otherwise take gigabytes and abort on the last cases).
TEST(LayeredPicture, TheWholeFileIsHeldToOnePixelBudget)
{
    struct Case {
        const char* what;
        QByteArray data;
        const char* says;
    };
    const Case refused[] = {
        {"848 bytes, 2 layers of 8192 x 8192", declaredLayersPicture(2, 8192, 848), "more than the 134217728"},
        {"1018 bytes, 7 layers of 8000 x 8000", declaredLayersPicture(7, 8000, 1018), "more than the 134217728"},
        {"4214 bytes, 100 layers of 8192 x 8192", declaredLayersPicture(100, 8192, 4214), "its 100 layers"},
        {"32767 layers of 8192 x 8192", declaredLayersPicture(32767, 8192, 0), "its 32767 layers"},
        {"1 KB, one layer of 4000 x 4000", declaredLayersPicture(1, 4000, 1024), "more than a file of 1024 bytes"},
        {"1 MB, 3 layers of 7000 x 7000", declaredLayersPicture(3, 7000, 1 << 20), "more than the 134217728"},
        {"one layer of 9000 x 9000", declaredLayersPicture(1, 9000, 1 << 20), "a layer of 9000 x 9000 pixels"},
    };
    ASSERT_EQ(refused[0].data.size(), 848);
    ASSERT_EQ(refused[1].data.size(), 1018);
    ASSERT_EQ(refused[2].data.size(), 4214);
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        QString error, checked;
        EXPECT_FALSE(Platform::LayeredPicture::fromData(c.data, &error));
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.says))) << error.toStdString();
        EXPECT_FALSE(Platform::LayeredPicture::checkData(c.data, &checked));
        EXPECT_EQ(checked, error);
    }

    // Within the budget: a layer that lists no channels (opaque black, no alpha channel), and real PackBits pictures of
    // one colour, which compress about as far as the format goes, greyscale and RGB.
    QString error;
    auto empty = Platform::LayeredPicture::fromData(declaredLayersPicture(1, 100, 1024), &error);
    ASSERT_TRUE(empty) << error.toStdString();
    ASSERT_EQ(empty->layers().size(), 1u);
    EXPECT_EQ(empty->layers()[0].pixels.size(), QSize(100, 100));
    EXPECT_EQ(empty->layers()[0].pixels.pixel(50, 50), qRgba(0, 0, 0, 255));
    for (const bool grey : {true, false}) {
        SCOPED_TRACE(grey ? "grey" : "RGB");
        std::vector<TestLayer> layers(1);
        layers[0] = {QStringLiteral("Solid"), QRect(0, 0, 2000, 500), solid(2000, 500, qRgba(200, 200, 200, 255))};
        layers[0].packBits = true;
        const QByteArray data = writeLayeredPicture(2000, 500, layers, solid(2000, 500, qRgba(200, 200, 200, 255)), true, grey);
        EXPECT_GT(2 * 2000 * 500 / data.size(), grey ? 20 : 10) << "pixels per byte of the file";
        EXPECT_TRUE(Platform::LayeredPicture::checkData(data, &error)) << error.toStdString();
        auto picture = Platform::LayeredPicture::fromData(data, &error);
        ASSERT_TRUE(picture) << error.toStdString();
        EXPECT_EQ(picture->layers()[0].pixels.pixel(1999, 499), qRgba(200, 200, 200, 255));
        EXPECT_EQ(picture->mergedImage().pixel(1000, 250), qRgba(200, 200, 200, 255));
    }
}
