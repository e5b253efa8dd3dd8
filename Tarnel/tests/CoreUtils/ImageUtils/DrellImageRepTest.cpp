#include "CoreUtils/ImageUtils/DrellImageRep.h"
#include "CoreUtils/ImageUtils/DrellPatternColor.h"
#include "Runtime/Exception.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

// A 100 × 100 image whose pixel colour encodes its own coordinates, fully opaque.
Platform::ImageRef coordinateImage()
{
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            image.setPixel(x, y, qRgb(x, y, 7));
    return std::make_shared<const QImage>(image);
}

// A canvas with a current graphics context over it, for the length of a test.
struct Canvas {
    QImage image;
    std::shared_ptr<QPainter> painter;
    std::shared_ptr<Platform::GraphicsContext> context;

    explicit Canvas(int width = 200, int height = 200, const QTransform& transform = QTransform())
        : image(width, height, QImage::Format_ARGB32_Premultiplied)
    {
        image.fill(0);
        painter = std::make_shared<QPainter>(&image);
        painter->setTransform(transform);
        context = Platform::GraphicsContext::initWithDrellworkContext(painter);
        Platform::GraphicsContext::saveGraphicsState();
        Platform::GraphicsContext::setCurrentContext(context);
    }
    ~Canvas()
    {
        Platform::GraphicsContext::restoreGraphicsState();
        painter->end();
    }
    QImage done()
    {
        painter->end();
        return image;
    }
};

} // namespace

TEST(DrellImageRep, TakesItsDescriptionFromTheImage)
{
    auto image = coordinateImage();
    DrellImageRep rep(image);
    EXPECT_TRUE(rep.hasAlpha());
    EXPECT_EQ(rep.bitsPerSample(), 8);
    EXPECT_EQ(rep.pixelsWide(), 100);
    EXPECT_EQ(rep.pixelsHigh(), 100);
    EXPECT_EQ(rep.size(), QSizeF(100, 100));
    auto copy = std::dynamic_pointer_cast<DrellImageRep>(rep.copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->imageRef(), image); // shared, not copied
    DrellImageRep opaque(std::make_shared<const QImage>(QImage(4, 4, QImage::Format_RGB32)));
    EXPECT_FALSE(opaque.hasAlpha());
}

TEST(DrellImageRep, PartialDrawingPlacesTheWholeImageAndClipsToTheDestination)
{
    struct Case {
        QRectF source;
        QPoint imageOffset; // where image pixel (0, 0) lands on the canvas
    };
    const Case cases[] = {
        {QRectF(0, 0, 50, 50), QPoint(10, 10)},
        {QRectF(50, 50, 50, 50), QPoint(-40, -40)},
    };
    for (const Case& c : cases) {
        Canvas canvas;
        DrellImageRep rep(coordinateImage());
        EXPECT_TRUE(rep.drawFromRect(c.source, QRectF(10, 10, 50, 50), Platform::CompositingOperation::Copy, 1.0,
                                     true, false, true));
        const QImage out = canvas.done();
        for (int y = 0; y < 200; y += 3)
            for (int x = 0; x < 200; x += 3) {
                const bool inside = x >= 10 && x < 60 && y >= 10 && y < 60;
                const QRgb expected = inside ? qRgb(x - c.imageOffset.x(), y - c.imageOffset.y(), 7) : 0u;
                ASSERT_EQ(out.pixel(x, y), expected) << x << "," << y;
            }
    }
}

TEST(DrellImageRep, FlippedDrawingMirrorsInsideTheDestination)
{
    Canvas canvas;
    DrellImageRep rep(coordinateImage());
    rep.stretchToRect(QRectF(20, 30, 100, 100), Platform::CompositingOperation::Copy, 1.0, true);
    const QImage out = canvas.done();
    EXPECT_EQ(out.pixel(20, 30), qRgb(0, 99, 7));
    EXPECT_EQ(out.pixel(50, 129), qRgb(30, 0, 7));
    EXPECT_EQ(out.pixel(19, 30), 0u);
    EXPECT_EQ(out.pixel(20, 130), 0u);
}

TEST(DrellImageRep, NegativeVerticalScaleMovesTheSourceOffsetTheOtherWay)
{
    // A context whose y grows upwards (vertical scale −1).
    const QTransform up(1, 0, 0, -1, 0, 200);
    auto draw = [&](bool compositing) {
        Canvas canvas(200, 200, up);
        DrellImageRep rep(coordinateImage());
        rep.drawFromRect(QRectF(0, 20, 100, 50), QRectF(0, 100, 100, 50), Platform::CompositingOperation::Copy, 1.0,
                         compositing, false, true);
        return canvas.done();
    };
    // With compositing the image rectangle starts 20 source units higher in the upward space: it spans
    // user y 120 … 220, device rows −20 … 80, clipped to the destination's device rows 50 … 100.
    const QImage composited = draw(true);
    EXPECT_EQ(composited.pixel(5, 50), qRgb(5, 70, 7));
    EXPECT_EQ(composited.pixel(5, 99), 0u);
    EXPECT_EQ(composited.pixel(5, 79), qRgb(5, 99, 7));
    // Without compositing the offset is taken as given (the image rectangle spans user y 80 … 180).
    const QImage plain = draw(false);
    EXPECT_NE(plain.pixel(5, 60), composited.pixel(5, 60));
}

TEST(DrellImageRep, EmptySourceAndOperations)
{
    Canvas canvas(10, 10);
    canvas.painter->fillRect(QRect(0, 0, 10, 10), QColor(0, 0, 255));
    QImage half(10, 10, QImage::Format_ARGB32_Premultiplied);
    half.fill(qRgba(128, 0, 0, 128)); // premultiplied half-transparent red
    DrellImageRep rep(std::make_shared<const QImage>(half));
    EXPECT_TRUE(rep.drawFromRect(QRectF(0, 0, 0, 5), QRectF(0, 0, 10, 10), Platform::CompositingOperation::Copy, 1.0,
                                 true, false, true));
    rep.stretchToRect(QRectF(0, 0, 5, 10)); // source-over
    rep.drawFromRect(QRectF(0, 0, 10, 10), QRectF(5, 0, 5, 10), Platform::CompositingOperation::Copy, 1.0, true,
                     false, true);
    const QImage out = canvas.done();
    EXPECT_EQ(out.pixel(2, 2), qRgb(128, 0, 127));          // blended over blue
    EXPECT_EQ(qAlpha(out.pixel(7, 2)), 128);                   // replaced, alpha included
}

TEST(DrellPatternColor, EqualityDescriptionAndColourSpaces)
{
    auto image = coordinateImage();
    auto samePixels = std::make_shared<const QImage>(image->copy());
    DrellPatternColor a(image), b(image), c(samePixels);
    EXPECT_TRUE(a.isEqual(&a));
    EXPECT_TRUE(a.isEqual(&b));
    EXPECT_FALSE(a.isEqual(&c));
    EXPECT_FALSE(a.isEqual(nullptr));
    EXPECT_EQ(a.description(), QStringLiteral("DrellPatternColor: (100x100) PatternColorSpace"));
    EXPECT_EQ(a.colorUsingColorSpaceName(a.colorSpaceName()), &a);
    EXPECT_EQ(a.colorUsingColorSpaceName(Platform::kCalibratedRGBColorSpace), nullptr);
    EXPECT_EQ(a.alpha(), 1.0f);
    EXPECT_EQ(a.patternImage()->size(), QSizeF(100, 100));
    EXPECT_TRUE(a.patternImage()->representations().empty());
    try {
        a.encodeWithCoder();
        FAIL();
    } catch (const Platform::Exception& e) {
        EXPECT_EQ(e.reason(), QStringLiteral("** Illegal attempt to archive DrellPatternColor **"));
    }
    try {
        DrellPatternColor::initWithCoder();
        FAIL();
    } catch (const Platform::Exception& e) {
        EXPECT_EQ(e.reason(), QStringLiteral("** Illegal attempt to unarchive DrellPatternColor **"));
    }
}

TEST(DrellPatternColor, FillsTileTheImage)
{
    QImage tile(2, 2, QImage::Format_ARGB32_Premultiplied);
    tile.setPixel(0, 0, qRgb(255, 0, 0));
    tile.setPixel(1, 0, qRgb(0, 255, 0));
    tile.setPixel(0, 1, qRgb(0, 0, 255));
    tile.setPixel(1, 1, qRgb(255, 255, 255));
    DrellPatternColor colour(std::make_shared<const QImage>(tile));
    Canvas canvas(8, 8);
    colour.set();
    canvas.painter->setPen(Qt::NoPen);
    canvas.painter->drawRect(QRect(0, 0, 8, 8));
    const QImage out = canvas.done();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(out.pixel(x, y), tile.pixel(x % 2, y % 2)) << x << "," << y;
    // The screen pattern is made once and kept.
    EXPECT_EQ(&colour.pattern(), &colour.pattern());
}

TEST(DrellPatternColor, PrintingUsesTheBaseTransformWithoutItsTranslation)
{
    QImage tile(2, 1, QImage::Format_ARGB32_Premultiplied);
    tile.setPixel(0, 0, qRgb(255, 0, 0));
    tile.setPixel(1, 0, qRgb(0, 0, 255));
    DrellPatternColor colour(std::make_shared<const QImage>(tile));
    colour.setAlpha(0.5f);
    Canvas canvas(8, 2);
    canvas.context->setDrawingToScreen(false);
    canvas.context->setPrintBaseTransform(QTransform(2, 0, 0, 2, 5, 7)); // page points to device pixels
    colour.set();
    EXPECT_EQ(canvas.painter->opacity(), 1.0); // the colour's alpha is not used in print
    canvas.painter->setPen(Qt::NoPen);
    canvas.painter->drawRect(QRect(0, 0, 8, 2));
    const QImage out = canvas.done();
    // Each tile pixel covers 2 × 2 device pixels, starting at the origin (no translation).
    const QRgb expected[8] = {qRgb(255, 0, 0), qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 0, 255),
                              qRgb(255, 0, 0), qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 0, 255)};
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(out.pixel(x, 1), expected[x]) << x;
}
