// The error image: its band (black edges, red middle), the two centred lines and their sizes, and
// the limit on a line's length.
#include "../support/ScopedGuiApplication.h"

#include "CoreUtils/QAVErrorImage.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>

namespace {

bool isWhitish(QRgb p) { return qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200; }
} // namespace

TEST(QAVErrorImage, BandIsBlackAtTheEdgesAndRedInTheMiddle)
{
    ScopedGuiApplication app; // text needs the font database
    const QImage image = QAVErrorImage::errorImageForFile("/media/clips/Intro.m2v", QSizeF(160.7, 120.9));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(160, 120)); // sizes truncated
    // Column 0 carries no text: the band alone, opaque everywhere.
    EXPECT_EQ(image.pixel(0, 0), qRgba(0, 0, 0, 255));
    EXPECT_EQ(image.pixel(0, 119), qRgba(0, 0, 0, 255));
    EXPECT_EQ(image.pixel(0, 59), qRgba(255, 0, 0, 255));
    EXPECT_EQ(image.pixel(0, 60), qRgba(255, 0, 0, 255));
    // A quarter of the way down: sin²(π/4) of full red.
    EXPECT_NEAR(qRed(image.pixel(0, 30)), 255 * std::pow(std::sin(M_PI * 30.5 / 120), 2), 1.0);
    for (int y = 0; y < 120; ++y)
        EXPECT_EQ(qAlpha(image.pixel(0, y)), 255) << y;
    const auto c = QAVErrorImage::CalculateShadingColors(0.5f);
    EXPECT_FLOAT_EQ(c[0], 1.f);
    EXPECT_FLOAT_EQ(c[1], 0.f);
    EXPECT_FLOAT_EQ(c[2], 0.f);
    EXPECT_FLOAT_EQ(c[3], 1.f);
    EXPECT_TRUE(QAVErrorImage::errorImageForFile("x", QSizeF(0, 10)).isNull());
}

TEST(QAVErrorImage, LinesAreCentredBoldTextAtTheirSizes)
{
    ScopedGuiApplication app; // text needs the font database
    const auto lines = QAVErrorImage::textLayout(QSizeF(160, 120), "/media/clips/Intro.m2v");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "Missing Asset");
    EXPECT_DOUBLE_EQ(lines[0].fontSize, 14.4);
    EXPECT_DOUBLE_EQ(lines[0].baseline.y(), 60.0);
    EXPECT_EQ(lines[1].text, "Intro.m2v");
    EXPECT_DOUBLE_EQ(lines[1].fontSize, 9.0);
    EXPECT_NEAR(lines[1].baseline.y(), 45.6, 1e-9);

    // The drawn text: white pixels above the first baseline, spread evenly about the middle.
    const QImage image = QAVErrorImage::errorImageForFile("/media/clips/Intro.m2v", QSizeF(160, 120));
    int left = 160, right = -1, below = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            if (isWhitish(image.pixel(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
                if (y > 62)
                    ++below; // the file name's line, under the first one
            }
    ASSERT_GE(right, 0) << "no text drawn";
    EXPECT_NEAR(left + right, 159, 4);
    EXPECT_GT(below, 0);
}

TEST(QAVErrorImage, LongFileNameShowsItsFirst128Characters)
{
    ScopedGuiApplication app; // text needs the font database
    const QString name = QString(200, QChar('a')) + ".m2v";
    const auto lines = QAVErrorImage::textLayout(QSizeF(640, 480), "/tmp/" + name);
    EXPECT_EQ(lines[1].text, name.left(128));
}

TEST(QAVErrorImage, WrittenAsPNGItDecodesElsewhereAsDrawn)
{
    ScopedGuiApplication app; // text needs the font database
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("missing.png"));
    const int w = 320, h = 240;
    ASSERT_TRUE(QAVErrorImage::errorImageForFile("/media/clips/Intro.m2v", QSizeF(w, h)).save(png, "PNG"));

    // ffmpeg's own PNG decoder gives the pixels back as RGBA bytes.
    QProcess decode;
    decode.start(ffmpeg, {"-v", "error", "-i", png, "-f", "rawvideo", "-pix_fmt", "rgba", "-"});
    ASSERT_TRUE(decode.waitForFinished(30000));
    const QByteArray rgba = decode.readAllStandardOutput();
    ASSERT_EQ(rgba.size(), w * h * 4);
    const auto pixel = [&](int x, int y) {
        const auto* p = reinterpret_cast<const uchar*>(rgba.constData()) + (y * w + x) * 4;
        return qRgba(p[0], p[1], p[2], p[3]);
    };
    for (int x = 0; x < w; ++x) {
        EXPECT_EQ(pixel(x, 0), qRgba(0, 0, 0, 255)) << x;
        EXPECT_EQ(pixel(x, h - 1), qRgba(0, 0, 0, 255)) << x;
    }
    // The middle row is red wherever no letter covers it, and the letters sit about the middle.
    int red = 0, left = w, right = -1;
    for (int x = 0; x < w; ++x) {
        red += pixel(x, h / 2) == qRgba(255, 0, 0, 255) ? 1 : 0;
        for (int y = 0; y < h; ++y)
            if (isWhitish(pixel(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    }
    EXPECT_GT(red, w / 2);
    ASSERT_GE(right, 0) << "no text drawn";
    EXPECT_NEAR(left + right, w - 1, 4);
}
