#include "CoreUtils/QAVErrorImage.h"

#include "CoreUtils/ImageUtils/QAVImageRep.h"
#include "Runtime/Bundle.h"

#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>
#include <numbers>

namespace {
// 72 dots per inch: one point is one pixel, so the font sizes below are pixel sizes.
constexpr int kDotsPerMeterAt72dpi = 2835;

QString missingAssetText()
{
    static Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Tarnel"));
    return bundle.localizedString(QStringLiteral("MissingAssetKey"), QString(), QStringLiteral("ErrorMessages"));
}

QFont boldSystemFont(double size)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setBold(true);
    font.setPointSizeF(size);
    return font;
}

double textWidth(const QString& text, const QFont& font)
{
    QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    probe.setDotsPerMeterX(kDotsPerMeterAt72dpi);
    probe.setDotsPerMeterY(kDotsPerMeterAt72dpi);
    return QFontMetricsF(font, &probe).horizontalAdvance(text);
}
} // namespace

std::array<float, 4> QAVErrorImage::CalculateShadingColors(float t)
{
    const float s = float(std::sin(std::numbers::pi * double(t)));
    std::array<float, 4> out{};
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = kColorsInShading[i] * s;
    return out;
}

std::vector<QAVErrorImage::Line> QAVErrorImage::textLayout(QSizeF size, const QString& path)
{
    const double w = std::trunc(size.width());
    const double h = std::trunc(size.height());
    std::vector<Line> lines{
        {missingAssetText().left(kMaxLineLength), h * 0.12, {}},
        {QFileInfo(path).fileName().left(kMaxLineLength), h * 0.075, {}},
    };
    const double ys[] = {h * 0.5, h * 0.5 - h * 0.12};
    for (size_t i = 0; i < lines.size(); ++i) {
        const double width = lines[i].fontSize > 0 ? textWidth(lines[i].text, boldSystemFont(lines[i].fontSize)) : 0;
        lines[i].baseline = QPointF(w * 0.5 - width * 0.5, ys[i]);
    }
    return lines;
}

QImage QAVErrorImage::_errorBitmapImageRepWithRect(QSizeF size, const QString& path)
{
    const int w = int(size.width());
    const int h = int(size.height());
    if (w <= 0 || h <= 0)
        return QImage();
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return QImage();
    image.setDotsPerMeterX(kDotsPerMeterAt72dpi);
    image.setDotsPerMeterY(kDotsPerMeterAt72dpi);
    // The band over opaque black, row by row: the shading's colour (red and alpha s) laid over
    // black leaves red s² at full opacity.
    for (int y = 0; y < h; ++y) {
        const float t = (float(y) + 0.5f) / float(h);
        const std::array<float, 4> c = CalculateShadingColors(t);
        const int red = int(std::lround(255.0 * double(c[0]) * double(c[3])));
        const QRgb pixel = qRgba(std::clamp(red, 0, 255), 0, 0, 255);
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::fill(row, row + w, pixel);
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::white);
    for (const Line& line : textLayout(size, path)) {
        if (line.fontSize <= 0 || line.text.isEmpty())
            continue;
        painter.setFont(boldSystemFont(line.fontSize));
        // The layout counts from the bottom edge; the painter from the top.
        painter.drawText(QPointF(line.baseline.x(), h - line.baseline.y()), line.text);
    }
    painter.end();
    return image;
}

QImage QAVErrorImage::errorImageForFile(const QString& path, QSizeF size)
{
    return _errorBitmapImageRepWithRect(size, path);
}

std::shared_ptr<Platform::Image> QAVErrorImage::platformImage(const QImage& image)
{
    if (image.isNull())
        return nullptr;
    const QImage premultiplied = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return QAVImageRepExtensions::imageWithQAVImageRepWithCopyOfBitmapData(
        premultiplied.constBits(), uint32_t(premultiplied.bytesPerLine()), QSizeF(premultiplied.size()));
}

std::shared_ptr<Platform::Image> QAVErrorImage::errorPlatformImageForFile(const QString& path, QSizeF size)
{
    return platformImage(errorImageForFile(path, size));
}
