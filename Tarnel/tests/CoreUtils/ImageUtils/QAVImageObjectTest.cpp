#include "CoreUtils/ImageUtils/QAVImageObject.h"
#include "CoreUtils/ImageUtils/QAVImageRep.h"
#include "Runtime/Log.h"

// Fixtures shared with the platform layer's tests: layered pictures byte by byte, movies by ffmpeg.
#include "../../../../Platform/tests/Graphics/LayeredPictureWriter.h"
#include "../../../../Platform/tests/Media/MediaFixtures.h"

#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

using namespace TestFixtures;
namespace Ext = QAVImageRepExtensions;

namespace {

QRgb wordAt(const uint8_t* bitmap, uint32_t bytesPerRow, int x, int y)
{
    QRgb word;
    std::memcpy(&word, bitmap + size_t(y) * bytesPerRow + size_t(x) * 4, 4);
    return word;
}

// Draws through `draw` into a fresh canvas that is the current context meanwhile.
template <typename Draw>
QImage drawOnCanvas(int width, int height, Draw draw)
{
    QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(0);
    auto painter = std::make_shared<QPainter>(&canvas);
    Platform::GraphicsContext::saveGraphicsState();
    Platform::GraphicsContext::setCurrentContext(Platform::GraphicsContext::initWithDrellworkContext(painter));
    draw();
    Platform::GraphicsContext::restoreGraphicsState();
    painter->end();
    return canvas;
}

class QAVImageObjectTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QUrl url(const char* name) const { return QUrl::fromLocalFile(path(name)); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(QAVImageObjectTest, CreatedBitmapsPadRowsTo64BytesAndKeepASpareRow)
{
    auto rep = QAVImageRep::imageRepByCreatingBitmapDataWithSize(QSizeF(100, 30));
    ASSERT_TRUE(rep);
    EXPECT_EQ(rep->bytesPerRow(), 448u);
    EXPECT_EQ(rep->bytesPerPlane(), 448u * 30u);
    const uint8_t* data = rep->bitmapData();
    ASSERT_TRUE(data);
    for (size_t i = 0; i < 448u * 31u; ++i)
        ASSERT_EQ(data[i], 0) << i;
    EXPECT_TRUE(rep->hasAlpha());
    EXPECT_EQ(rep->bitsPerSample(), 32);
    EXPECT_EQ(rep->bitsPerPixel(), 32);
    EXPECT_EQ(rep->samplesPerPixel(), 3);
    EXPECT_EQ(rep->pixelSize(), QSizeF(100, 30));
    uint8_t* planes[5];
    rep->getBitmapDataPlanes(planes);
    EXPECT_EQ(planes[0], data);
    EXPECT_EQ(planes[4], nullptr);

    // Copies and references.
    std::vector<uint32_t> pixels(4 * 2, 0xFF112233u);
    auto copied = QAVImageObject::initWithCopyOfBitmapData(pixels.data(), 16, QSizeF(4, 2));
    auto referenced = QAVImageObject::initByReferencingBitmapData(pixels.data(), 16, QSizeF(4, 2));
    ASSERT_TRUE(copied && referenced);
    pixels[0] = 0xFF445566u;
    EXPECT_EQ(wordAt(copied->bitmapData(), 16, 0, 0), 0xFF112233u);
    EXPECT_EQ(wordAt(referenced->bitmapData(), 16, 0, 0), 0xFF445566u);
    // A row shorter than its pixels is refused rather than drawn past.
    EXPECT_FALSE(QAVImageObject::initByCreatingBitmapDataWithBytesPerRow(10, QSizeF(4, 2)));
    EXPECT_FALSE(QAVImageObject::initByReferencingBitmapData(nullptr, 16, QSizeF(4, 2)));
}

TEST_F(QAVImageObjectTest, PictureIsDescribedAndDrawn)
{
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(qRgb(0, 128, 255));
    picture.setPixel(0, 0, qRgb(255, 0, 0));
    ASSERT_TRUE(picture.save(path("p.tif"), "tiff"));
    auto rep = QAVImageRep::imageRepWithPictureFile(path("p.tif"));
    ASSERT_TRUE(rep);
    EXPECT_EQ(rep->fileType(), 0x54494646u);
    EXPECT_EQ(rep->pixelSize(), QSizeF(20, 10));
    EXPECT_EQ(rep->layerCount(), 0);
    EXPECT_EQ(rep->layer(), -1);
    const QImage out = drawOnCanvas(30, 20, [&] { EXPECT_TRUE(rep->draw()); });
    EXPECT_EQ(out.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(out.pixel(19, 9), qRgb(0, 128, 255));
    EXPECT_EQ(out.pixel(20, 9), 0u);

    // Made at another pixel size.
    auto image = Ext::imageWithQAVImageRepForFile(path("p.tif"), QSizeF(40, 20));
    auto big = Ext::qavImageRep(*image);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->bytesPerRow(), 160u); // 40 pixels of 4 bytes, a multiple of 16
    EXPECT_EQ(wordAt(big->bitmapData(), big->bytesPerRow(), 39, 19), 0xFF0080FFu);

    // A flat picture has no layers to choose.
    rep->setLayer(0);
    EXPECT_EQ(rep->layer(), -1);
    EXPECT_EQ(rep->pixelSize(), QSizeF(20, 10));
    rep->setLayerSet(QByteArray("\1", 1));
    EXPECT_TRUE(rep->layerSet().isEmpty());
}

TEST_F(QAVImageObjectTest, LayersBoundsSetsAndSelection)
{
    std::vector<TestLayer> layers(3);
    layers[0].name = QStringLiteral("Background");
    layers[0].rect = QRect(0, 0, 100, 100);
    layers[0].pixels = solid(100, 100, qRgba(255, 0, 0, 255));
    layers[1].name = QStringLiteral("Square");
    layers[1].rect = QRect(10, 40, 30, 40); // (10, 20, 30, 40) counted from the bottom
    QImage square = solid(30, 40, qRgba(0, 255, 0, 255));
    square.setPixel(0, 0, qRgba(0, 0, 255, 255));
    layers[1].pixels = square;
    layers[2].name = QStringLiteral("Corner");
    layers[2].rect = QRect(90, 90, 20, 20); // reaches beyond the picture
    layers[2].pixels = solid(20, 20, qRgba(255, 255, 0, 255));
    layers[2].hidden = true;
    ASSERT_TRUE(writeFile(path("l.psd"), writeLayeredPicture(100, 100, layers, solid(100, 100, qRgba(9, 9, 9, 255)))));

    auto object = QAVImageObject::initWithPictureURL(url("l.psd"));
    ASSERT_TRUE(object);
    EXPECT_EQ(object->layerCount(), 3);
    EXPECT_EQ(object->layerNames(), (QStringList{"Background", "Square", "Corner"}));
    EXPECT_EQ(object->layerSet(), QByteArray("\1\1\0", 3));
    EXPECT_EQ(object->boundsAtLayer(1), QRectF(10, 40, 30, 40));
    EXPECT_EQ(object->boundsAtLayer(2), QRectF(90, 90, 10, 10));
    EXPECT_EQ(object->boundsAtLayer(3), QRectF());
    EXPECT_EQ(object->boundsAtLayer(-1), QRectF());

    // Sets are cut or padded to the layer count; an index outside the set changes nothing.
    object->setLayerSet(QByteArray("\1", 1));
    EXPECT_EQ(object->layerSet(), QByteArray("\1\0\0", 3));
    object->setLayerSet(QByteArray("\0\1\1\1\1", 5));
    EXPECT_EQ(object->layerSet(), QByteArray("\0\1\1", 3));
    object->setLayer(3);
    object->setLayer(-1);
    EXPECT_EQ(object->layer(), -1);
    EXPECT_EQ(object->layerSet(), QByteArray("\0\1\1", 3));

    // The selected layer: alone in the set, and the bitmap starts at its top-left pixel.
    object->setLayer(1);
    EXPECT_EQ(object->layer(), 1);
    EXPECT_EQ(object->layerSet(), QByteArray("\0\1\0", 3));
    const uint8_t* layerStart = object->bitmapData();
    ASSERT_TRUE(layerStart);
    EXPECT_EQ(wordAt(layerStart, object->bytesPerRow(), 0, 0), 0xFF0000FFu);
    EXPECT_EQ(wordAt(layerStart, object->bytesPerRow(), 1, 1), 0xFF00FF00u);
    // Made with the set of that moment: the background is not in it.
    object->setLayer(0);
    EXPECT_EQ(wordAt(object->bitmapData(), object->bytesPerRow(), 0, 0), 0u);

    // A representation of one layer takes the layer's size and draws just the layer.
    auto image = Ext::imageWithQAVImageRepForFileWithLayer(path("l.psd"), 1);
    auto rep = Ext::qavImageRep(*image);
    ASSERT_TRUE(rep);
    EXPECT_EQ(rep->pixelSize(), QSizeF(30, 40));
    const QImage out = drawOnCanvas(40, 50, [&] { rep->draw(); });
    EXPECT_EQ(out.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(out.pixel(29, 39), qRgb(0, 255, 0));
    EXPECT_EQ(out.pixel(30, 39), 0u);

    // A chosen set composites those layers only.
    auto setImage = Ext::imageWithQAVImageRepForFileWithLayerSet(path("l.psd"), QByteArray("\1\0\1", 3));
    auto setRep = Ext::qavImageRep(*setImage);
    ASSERT_TRUE(setRep);
    EXPECT_EQ(wordAt(setRep->bitmapData(), setRep->bytesPerRow(), 20, 50), 0xFFFF0000u);
    EXPECT_EQ(wordAt(setRep->bitmapData(), setRep->bytesPerRow(), 95, 95), 0xFFFFFF00u);
}

TEST_F(QAVImageObjectTest, MovieFrameThroughTheImageHelpers)
{
    ASSERT_TRUE(haveFfmpeg());
    ASSERT_TRUE(makeIndexMovie(path("idx.mp4"), 20));
    auto image = Ext::imageWithQAVImageRepForFile(path("idx.mp4"), 9u * 900900u, false);
    auto rep = Ext::qavImageRep(*image);
    ASSERT_TRUE(rep);
    EXPECT_EQ(image->size(), QSizeF(64, 48));
    const QRgb word = wordAt(rep->bitmapData(), rep->bytesPerRow(), 30, 20);
    EXPECT_EQ(frameIndexForGrey(qGreen(word)), 9);

    auto half = Ext::imageWithQAVImageRepForFile(path("idx.mp4"), 4u * 900900u, true, QSizeF(32, 24));
    auto halfRep = Ext::qavImageRep(*half);
    ASSERT_TRUE(halfRep);
    EXPECT_EQ(halfRep->pixelSize(), QSizeF(32, 24));
    EXPECT_EQ(frameIndexForGrey(qGreen(wordAt(halfRep->bitmapData(), halfRep->bytesPerRow(), 31, 23))), 4);
}

TEST_F(QAVImageObjectTest, FilesThatCannotBeOpenedOrDecoded)
{
    ASSERT_TRUE(writeFile(path("junk.png"), QByteArray("\x89PNG\r\n\x1a\n broken", 16)));
    ASSERT_TRUE(writeFile(path("junk.psd"), standardLayeredPicture().left(300)));
    ASSERT_TRUE(writeFile(path("junk.mov"), QByteArray(500, '\x42')));
    EXPECT_FALSE(QAVImageRep::imageRepWithPictureFile(path("junk.png")));
    EXPECT_FALSE(QAVImageRep::imageRepWithPictureFile(path("junk.psd")));
    EXPECT_FALSE(QAVImageRep::imageRepWithPictureFile(path("missing.png")));
    EXPECT_FALSE(QAVImageRep::imageRepWithMovieFile(path("junk.mov"), 0, false));
    auto image = Ext::imageWithQAVImageRepForFile(path("junk.png"));
    EXPECT_TRUE(image->representations().empty());

    // A stand-in for a file that cannot be opened draws as magenta and lends no bitmap.
    auto error = QAVImageObject::initErrorWithURL(url("junk.png"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->bitmapData(), nullptr);
    EXPECT_EQ(error->bytesPerRow(), 0u);
    EXPECT_FALSE(error->lockFocusOnBitmap());
    error->setPixelSize(QSizeF(4, 3));
    bool drawn = true;
    const QImage out = drawOnCanvas(6, 6, [&] { drawn = error->draw(); });
    EXPECT_FALSE(drawn);
    EXPECT_EQ(out.pixel(3, 2), qRgb(255, 0, 255));
    EXPECT_EQ(out.pixel(4, 3), 0u);

    // A picture whose pixels are damaged after a sound header: magenta, never a crash.
    QImage noisy(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            noisy.setPixel(x, y, qRgb((x * 37 + y * 11) & 0xFF, (x * y * 13) & 0xFF, (x ^ y) * 4 & 0xFF));
    ASSERT_TRUE(noisy.save(path("n.png"), "png"));
    const QByteArray whole = readFile(path("n.png"));
    ASSERT_TRUE(writeFile(path("n.png"), whole.left(whole.size() / 2)));
    auto damaged = QAVImageObject::initWithPictureURL(url("n.png"));
    ASSERT_TRUE(damaged);
    // An empty source draws nothing and needs no bitmap.
    const QImage none = drawOnCanvas(8, 8, [&] {
        EXPECT_TRUE(damaged->_drawFromRect(QRectF(0, 0, 0, 0), QRectF(0, 0, 8, 8),
                                           Platform::CompositingOperation::Copy, 1.0, true, false, true));
    });
    EXPECT_EQ(none.pixel(1, 1), 0u);
    const QImage magenta = drawOnCanvas(8, 8, [&] { EXPECT_FALSE(damaged->draw()); });
    EXPECT_EQ(magenta.pixel(1, 1), qRgb(255, 0, 255));
    EXPECT_EQ(damaged->bitmapData(), nullptr);
}

TEST_F(QAVImageObjectTest, FailedRefreshIsLogged)
{
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    ASSERT_TRUE(picture.save(path("r.png"), "png"));
    auto object = QAVImageObject::initWithPictureURL(url("r.png"));
    ASSERT_TRUE(object);
    QStringList lines;
    auto previous = Platform::setLogSink([&](const QString& text) { lines << text; });
    object->refreshFile();
    EXPECT_TRUE(lines.isEmpty());
    QFile::remove(path("r.png"));
    object->refreshFile();
    Platform::setLogSink(previous);
    EXPECT_TRUE(lines.contains(QStringLiteral("QMRPicture_RefreshFile failed")));
}

TEST_F(QAVImageObjectTest, ChangingThePixelSizeAfterTheBitmapStaysInsideIt)
{
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(qRgb(1, 2, 3));
    ASSERT_TRUE(picture.save(path("s.png"), "png"));
    auto object = QAVImageObject::initWithPictureURL(url("s.png"));
    ASSERT_TRUE(object);
    ASSERT_TRUE(object->bitmapData());
    object->setPixelSize(QSizeF(400, 400));
    const QImage out = drawOnCanvas(20, 20, [&] { object->draw(); });
    EXPECT_EQ(out.pixel(7, 7), qRgb(1, 2, 3));
    EXPECT_EQ(out.pixel(8, 8), 0u);
    ASSERT_TRUE(object->lockFocusOnBitmap());
    Platform::GraphicsContext::currentContext()->drellworkPort()->fillRect(QRect(0, 0, 400, 400), Qt::white);
    object->unlockFocusFromBitmap();
}

TEST_F(QAVImageObjectTest, DrawingIntoImagesAndResizedCopies)
{
    // An image without representations gets one at its size; nothing is drawn into it first.
    Platform::Image blank(QSizeF(10, 10));
    auto rep = Ext::lockFocusOnQAVImageRep(blank);
    ASSERT_TRUE(rep);
    EXPECT_EQ(Ext::qavImageRep(blank), rep);
    EXPECT_EQ(blank.cacheMode(), Platform::Image::CacheNever);
    EXPECT_FALSE(blank.dataRetained());
    Platform::GraphicsContext::currentContext()->drellworkPort()->fillRect(QRect(2, 2, 3, 3), QColor(0, 0, 255));
    Ext::unlockFocusFromQAVImageRep(blank);
    EXPECT_EQ(Platform::GraphicsContext::currentContext(), nullptr);
    EXPECT_EQ(wordAt(rep->bitmapData(), rep->bytesPerRow(), 3, 3), 0xFF0000FFu);
    EXPECT_EQ(wordAt(rep->bitmapData(), rep->bytesPerRow(), 0, 0), 0u);

    // Locking again keeps the picture (it starts from what is there).
    Ext::lockFocusOnQAVImageRep(blank);
    Ext::unlockFocusFromQAVImageRep(blank);
    EXPECT_EQ(wordAt(rep->bitmapData(), rep->bytesPerRow(), 3, 3), 0xFF0000FFu);

    // Half-transparent red (premultiplied 0x80800000) resized: copied as it is, or blended over blue.
    std::vector<uint32_t> red(4 * 4, 0x80800000u);
    auto source = Ext::imageWithQAVImageRepWithCopyOfBitmapData(red.data(), 16, QSizeF(4, 4));
    ASSERT_FALSE(source->representations().empty());
    auto copy = Ext::resizedImageWithQAVImageRepWithSize(*source, QSizeF(8, 8));
    auto copyRep = Ext::qavImageRep(*copy);
    ASSERT_TRUE(copyRep);
    EXPECT_EQ(copy->size(), QSizeF(8, 8));
    EXPECT_EQ(wordAt(copyRep->bitmapData(), copyRep->bytesPerRow(), 7, 7), 0x80800000u);

    auto blended = Ext::resizedImageWithQAVImageRepWithSize(*source, QSizeF(8, 8), QColor(0, 0, 255));
    const QRgb over = wordAt(Ext::qavImageRep(*blended)->bitmapData(), Ext::qavImageRep(*blended)->bytesPerRow(), 4, 4);
    EXPECT_EQ(qAlpha(over), 255);
    EXPECT_NEAR(qRed(over), 128, 1);
    EXPECT_NEAR(qBlue(over), 127, 1);

    // Into a part of the new image: the rest shows the background.
    auto placed = Ext::resizedImageWithQAVImageRepWithSize(*source, QSizeF(8, 8), QRectF(4, 4, 4, 4), QColor(0, 255, 0));
    auto placedRep = Ext::qavImageRep(*placed);
    EXPECT_EQ(wordAt(placedRep->bitmapData(), placedRep->bytesPerRow(), 1, 1), 0xFF00FF00u);
    EXPECT_NEAR(qRed(wordAt(placedRep->bitmapData(), placedRep->bytesPerRow(), 5, 5)), 128, 1);

    // From a part of the source.
    std::vector<uint32_t> halves(4 * 4, 0xFFFF0000u);
    for (int y = 0; y < 4; ++y)
        for (int x = 2; x < 4; ++x)
            halves[size_t(y * 4 + x)] = 0xFF0000FFu;
    auto two = Ext::imageWithQAVImageRepWithCopyOfBitmapData(halves.data(), 16, QSizeF(4, 4));
    auto right = Ext::resizedImageWithQAVImageRepWithSize(*two, QSizeF(4, 4), QRectF(0, 0, 4, 4), QRectF(2, 0, 2, 4),
                                                          QColor(Qt::black));
    auto rightRep = Ext::qavImageRep(*right);
    EXPECT_EQ(wordAt(rightRep->bitmapData(), rightRep->bytesPerRow(), 0, 0), 0xFF0000FFu);
    EXPECT_EQ(wordAt(rightRep->bitmapData(), rightRep->bytesPerRow(), 3, 3), 0xFF0000FFu);

    // Without a representation there is nothing to wrap.
    EXPECT_TRUE(Ext::imageWithQAVImageRep(nullptr)->representations().empty());
}
